#pragma once
// Library-wide switches and references of the export library, set by its entry points.

namespace varen {

class TDM;

// Lot mode: one output line per lot; the sort clause then begins with the lot's key.
extern bool ModeLot;
// The definition module of the current call, null between calls.
extern TDM* DM;

}  // namespace varen
