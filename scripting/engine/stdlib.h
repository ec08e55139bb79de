#pragma once
// The standard unit, registered through the same Unit interface as host units.
// One file per family of functions.
namespace varen::script {

class Unit;

void registerCoreTypes(Unit& unit);  // types, TObject, Exception family, intrinsics
void registerStringFunctions(Unit& unit);
void registerMathFunctions(Unit& unit);
void registerDateFunctions(Unit& unit);
void registerConversionFunctions(Unit& unit);  // IntToStr, Format, VarToStr...

}  // namespace varen::script
