#pragma once
#include <QString>

namespace varen::insp {

// The suffix of the inspection windows' captions: the library's description, two blanks,
// "V(", its version, "(", the build tag, "))".
QString TitreModule();

}  // namespace varen::insp
