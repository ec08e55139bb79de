// The exports of the export library, called by the host with its own conventions.
#include "scripting/host/UExpE_ExecDwsExport.h"

#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

// Before the host unloads the library. The engine keeps no thread of its own, so what
// goes is what the scripts kept: their compiled programs. A second call does nothing.
VAREN_EXPORT void FinalizeDws() { varen::finaliserScripts(); }
