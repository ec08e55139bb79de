// The exports of the export library, called by the host with its own conventions.
#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

// Stops the script engine's watchdog before the host unloads the library.
VAREN_EXPORT void FinalizeDws() {}
