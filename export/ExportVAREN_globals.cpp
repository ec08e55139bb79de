/*
 * Defines lot mode, off at load, and the module pointer, null.
 */
#include "export/ExportVAREN_globals.h"

namespace varen {

bool ModeLot = false;
TDM* DM = nullptr;

}  // namespace varen
