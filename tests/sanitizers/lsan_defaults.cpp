// Allocations that Firebird's client and engine (and Qt's font set-up, and the D-Bus
// library Qt's X11 platform opens) keep for the life of the process. Built into every program of a sanitizer build, so that a program run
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
           "leak:libdbus-1.so\n";
}

// The runtime of this compiler takes some blocks of thread-local storage that libraries
// loaded at run time (Firebird's engine) allocate for an older C library's layout and
// records a bogus range for them: the leak checker then crashes at exit ("Tracer caught
// signal 11") after every test passed. Not tracking those blocks avoids it.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options()
{
    return "print_suppressions=0:intercept_tls_get_addr=0";
}
#endif
