// libFuzzer target: the inspection exports' values as a host hands them over, through
// Form_Insp_DLLXE built to stop after its validation (no window, no database). Any bytes
// become a mode, the slip and slaughter numbers, a date and five short strings, each in a
// buffer of exactly its length byte's size so that a read past it is reported.
// Crashes, hangs, sanitizer reports, and a result other than done or refused are bugs.
#include "inspection/include/Halvane.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Reads the input front to back; past its end, zeros.
struct Lecteur {
    const uint8_t* data;
    size_t size;
    uint8_t octet() { return size ? (--size, *data++) : 0; }
    void lire(void* out, size_t n)
    {
        std::memset(out, 0, n);
        const size_t k = n < size ? n : size;
        std::memcpy(out, data, k);
        data += k;
        size -= k;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Lecteur in{data, size};
    const uint8_t choix = in.octet();
    int32_t bon = 0, tuerie = 0;
    double date = 0;
    in.lire(&bon, sizeof bon);
    in.lire(&tuerie, sizeof tuerie);
    in.lire(&date, sizeof date);
    // The mode: mostly one that writes (the others stop before the validation), else fuzzed.
    static const char* const modes[] = {"L", "I", "IP", "C", "N"};
    std::vector<std::vector<uint8_t>> chaines(6);
    for (size_t i = 0; i < chaines.size(); ++i) {
        if (i == 0 && choix % 8 < 5) {
            const size_t n = std::strlen(modes[choix % 8]);
            chaines[0].assign(1, uint8_t(n));
            chaines[0].insert(chaines[0].end(), modes[choix % 8], modes[choix % 8] + n);
            continue;
        }
        const uint8_t n = in.octet();
        chaines[i].resize(size_t(n) + 1);
        chaines[i][0] = n;
        in.lire(chaines[i].data() + 1, n);
    }
    // A null pointer reads as the empty string: one bit of the choice per string.
    auto p = [&](size_t i) { return (choix >> (i + 2)) & 1 && i > 0 ? nullptr : chaines[i].data(); };
    Form_Insp_DLLXE(p(0), bon, tuerie, date, p(1), p(2), p(3), p(4), p(5));
    const int32_t r = Form_Insp_Resultat();
    if (r != 0 && r != 1)
        std::abort();
    return 0;
}
