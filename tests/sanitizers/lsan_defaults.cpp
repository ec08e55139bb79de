// Allocations that Firebird's client and engine (and Qt's font set-up) keep for the life
// of the process. Built into every program of a sanitizer build, so that a program run
// by hand passes the leak check as it does under ctest.
#if defined(__GNUC__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n"
           "leak:libEngine12.so\n"
           "leak:libfbintl.so\n"
           "leak:libSrp.so\n"
           "leak:libLegacy_Auth.so\n"
           "leak:libtommath.so\n"
           "leak:gconv\n"
           "leak:libfontconfig\n"
           // Held only in thread-local storage, which one test program does not scan
           // (VAREN_LSAN_SANS_TLS, see tests/CMakeLists.txt).
           "leak:libglib-2.0.so\n"
           "leak:_dl_map_object_deps\n";
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
#ifdef VAREN_LSAN_SANS_TLS
    return "print_suppressions=0:use_tls=0";
#else
    return "print_suppressions=0";
#endif
}
#endif
