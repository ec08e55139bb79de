#include "inspection/IS_post_mod.h"

#include "inspection/ContexteInspection.h"

namespace varen::insp {

TDM::TDM(AppelInspection& appel) : appel_(appel) {}

TDM::~TDM() = default;

}  // namespace varen::insp
