#pragma once
// The demo data's own generator (splitmix64): the same seed gives the same sequence on
// every compiler and library version, which the standard distributions do not promise.
#include <QtGlobal>
#include <cstdint>
#include <initializer_list>

namespace varen::demo {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 <= result < n (n > 0); the modulo bias is irrelevant at these sizes.
    int below(int n) { return n <= 1 ? 0 : int(next() % std::uint64_t(n)); }
    // lo <= result <= hi.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // True with the given chance in percent.
    bool percent(double p) { return double(next() % 1000000) < p * 10000.0; }
    // A value of [lo, hi] with a fixed number of decimals, so it prints the same way
    // everywhere.
    double decimal(double lo, double hi, int decimals = 1)
    {
        double scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        const auto steps = std::int64_t((hi - lo) * scale + 0.5);
        return (std::int64_t(lo * scale + 0.5) + std::int64_t(next() % std::uint64_t(steps + 1))) / scale;
    }
    // An index chosen with the given weights.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = below(total);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N])
    {
        return items[below(int(N))];
    }

private:
    std::uint64_t state_;
};

}  // namespace varen::demo
