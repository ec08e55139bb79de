// The exports of the inspection library.
#define VAREN_EXPORT extern "C" __attribute__((visibility("default")))

VAREN_EXPORT int Halvane_Version()
{
    return 1;
}
