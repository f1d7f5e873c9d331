// The tones' running sums against the plain walk they stand for, over
// lengths that cover the lanes and their remainders, and runs continued from
// earlier sums (run once per vector level with the other kernels).

#include "engine/compute/sommes_tons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

// sommerTons reads both tables through raw pointers: the 256 byte values scaled to 0..1, and the
// saturation of each pair of largest and smallest channel.
struct Tables {
    std::array<double, 256> unites{};
    std::vector<double> saturations;
};

// Built at the first call; the static local lives until the program ends, so the pointers handed
// to the kernel stay valid.
const Tables& tables() {
    static const Tables t = [] {
        Tables x;
        for (int i = 0; i < 256; ++i) x.unites[std::size_t(i)] = i / 255.0;
        // One entry for each pair bas <= haut, row after row: row haut starts at haut * (haut + 1)
        // / 2, so (3, 1) is at 6 + 1 = 7 and (255, 255) at 32895, the last.
        x.saturations.resize(256 * 257 / 2);
        for (int haut = 0; haut < 256; ++haut)
            for (int bas = 0; bas <= haut; ++bas) {
                // Up to haut = 10 (10 / 255 = 0.039) the last factor makes the saturation 0; the
                // max keeps the division defined at haut = 0.
                const double mx = haut / 255.0, mn = bas / 255.0;
                x.saturations[std::size_t(haut) * (haut + 1) / 2 + std::size_t(bas)] =
                    (mx - mn) / std::max(mx, 0.04) * double(mx > 0.04);
            }
        return x;
    }();
    return t;
}

// Double additions taken in another order can round differently, so equal bits are what shows that
// the kernel kept the order of the walk.
bool memesBitsTons(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SimdSommesTons, AddEachSampleInOrderAsThePlainWalk) {
    const Tables& t = tables();
    std::mt19937 gen(41);
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 256u, 1001u})
        for (int sorte = 0; sorte < 3; ++sorte) {
            SCOPED_TRACE(testing::Message() << n << " samples, kind " << sorte);
            std::vector<uint32_t> octets(n);
            for (uint32_t& o : octets) {
                uint32_t r = gen() & 0xff, g = gen() & 0xff, b = gen() & 0xff;
                // Greys of 0 to 7 or 244 to 255, on both sides of the limits 6 and 249 used below;
                // their saturation is 0.
                if (sorte == 1) r = g = b = gen() % 12 < 6 ? gen() % 8 : 244 + gen() % 12;  // at the mid-tone bounds
                if (sorte == 2) b = 0;
                o = r | g << 8 | b << 16 | (gen() & 0xff) << 24;  // the top byte is not read
            }
            // Continued from earlier sums, as the walk over a row's halves.
            SommesTons s{0.5, 1.25, 2.0 / 3.0, 3.0, 0.1, 0.2};
            // Copied before the call, since sommerTons adds into s itself.
            double saturation = s.saturation, r = s.r, g = s.g, b = s.b, qr = s.quartR, qb = s.quartB;
            for (const uint32_t o : octets) {
                const int p[3] = {int(o & 0xff), int(o >> 8 & 0xff), int(o >> 16 & 0xff)};
                const int haut = std::max({p[0], p[1], p[2]}), bas = std::min({p[0], p[1], p[2]});
                saturation += t.saturations[std::size_t(haut) * (haut + 1) / 2 + std::size_t(bas)];
                // The largest channel alone decides for the whole sample: (250, 100, 100) adds its
                // saturation but nothing to the colour sums.
                if (haut >= 6 && haut <= 249) {
                    r += p[0] / 255.0;
                    g += p[1] / 255.0;
                    b += p[2] / 255.0;
                    qr += p[0] / 255.0;
                    qb += p[2] / 255.0;
                }
            }
            sommerTons(octets.data(), n, t.unites.data(), t.saturations.data(), s);
            EXPECT_TRUE(memesBitsTons(s.saturation, saturation)) << s.saturation << " " << saturation;
            EXPECT_TRUE(memesBitsTons(s.r, r)) << s.r << " " << r;
            EXPECT_TRUE(memesBitsTons(s.g, g)) << s.g << " " << g;
            EXPECT_TRUE(memesBitsTons(s.b, b)) << s.b << " " << b;
            EXPECT_TRUE(memesBitsTons(s.quartR, qr)) << s.quartR << " " << qr;
            EXPECT_TRUE(memesBitsTons(s.quartB, qb)) << s.quartB << " " << qb;
        }
}

}  // namespace
}  // namespace vantorel::engine
