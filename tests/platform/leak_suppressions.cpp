// Qt's font set-up keeps fontconfig's caches for the life of the process, which
// the leak checker would report once the widget tests have run. Built in, so the
// program passes when run by hand too, not only under ctest's LSAN_OPTIONS.
#if defined(__GNUC__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
#endif
