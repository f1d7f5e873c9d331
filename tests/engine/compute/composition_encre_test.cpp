#include "engine/compute/composition_encre.h"

#include "engine/compute/simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

// Channel c of a word.
std::uint32_t canal(std::uint32_t w, int c) { return (w >> (8 * c)) & 0xffu; }

// One channel times a / 255 in QPainter's rounding.
std::uint32_t foisCanal(std::uint32_t x, std::uint32_t a) {
    const std::uint32_t t = x * a;
    return (t + (t >> 8) + 128) >> 8;
}

// The same channel by channel.
std::uint32_t fois(std::uint32_t x, std::uint32_t a) {
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c) r |= foisCanal(canal(x, c), a) << (8 * c);
    return r;
}

// Source over, the plain way: the source added as a word to the pixel scaled
// by what the source leaves.
std::uint32_t par(std::uint32_t dessous, std::uint32_t s) { return s + fois(dessous, 255 - (s >> 24)); }

std::uint32_t premultiplie(std::mt19937& alea, std::uint32_t alpha) {
    std::uint32_t w = alpha << 24;
    for (int c = 0; c < 3; ++c) w |= (alpha == 0 ? 0 : std::uint32_t(alea()) % (alpha + 1)) << (8 * c);
    return w;
}

const simd::Niveau kNiveaux[] = {simd::Niveau::scalaire, simd::Niveau::sse, simd::Niveau::avx2};

// Spans around the four- and eight-pixel blocks, inks of every kind of alpha,
// coverages all off, all on, mixed, and pixels below that are valid
// premultiplied words or any bytes at all (where the sum carries between
// channels): every level gives the plain form's bytes.
TEST(CompositionEncre, EveryLevelGivesThePlainBytesOnSpansInksAndCoverages) {
    std::mt19937 alea(11);
    enum class Couverture { Nulle, Pleine, Melee, Alternee };
    for (int n : {0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 33, 300}) {
        for (std::uint32_t alpha : {0u, 1u, 41u, 127u, 128u, 254u, 255u}) {
            for (Couverture cv : {Couverture::Nulle, Couverture::Pleine, Couverture::Melee, Couverture::Alternee}) {
                for (bool valides : {true, false}) {
                    SCOPED_TRACE(testing::Message() << n << " pixels, alpha " << alpha << ", coverage " << int(cv)
                                                    << (valides ? ", premultiplied" : ", any bytes"));
                    const std::uint32_t encre = premultiplie(alea, alpha);
                    std::vector<std::uint8_t> k(std::size_t(n) + 1, 255);
                    // The word past the span is left as it is.
                    std::vector<std::uint32_t> dessous(std::size_t(n) + 1, 0xdeadbeefu);
                    for (int i = 0; i < n; ++i) {
                        const std::size_t u = std::size_t(i);
                        k[u] = cv == Couverture::Nulle    ? 0
                               : cv == Couverture::Pleine ? 255
                               : cv == Couverture::Melee  ? std::uint8_t(alea() % 3 == 0 ? 0 : alea())
                                                          : std::uint8_t(i % 2 ? 255 : 0);
                        dessous[u] = valides ? (alea() % 5 == 0 ? 0 : premultiplie(alea, alea() % 256)) : std::uint32_t(alea());
                    }
                    std::vector<std::uint32_t> attendu = dessous;
                    for (int i = 0; i < n; ++i) {
                        const std::size_t u = std::size_t(i);
                        attendu[u] = par(dessous[u], fois(encre, k[u]));
                    }
                    for (simd::Niveau niveau : kNiveaux) {
                        std::vector<std::uint32_t> p = dessous;
                        composerEncre(p.data(), k.data(), n, encre, niveau);
                        EXPECT_EQ(p, attendu) << "level " << int(niveau);
                    }
                    std::vector<std::uint32_t> p = dessous;
                    composerEncre(p.data(), k.data(), n, encre);
                    EXPECT_EQ(p, attendu) << "default level";
                }
            }
        }
    }
}

// A layer over another: transparent runs (skipped in blocks), opaque and
// translucent pixels; both layers valid premultiplied, or of any bytes (where
// sums carry between channels).
TEST(CompositionEncre, LayerOverLayerGivesThePlainBytesAtEveryLevel) {
    std::mt19937 alea(5);
    for (int n : {0, 1, 4, 6, 8, 11, 16, 23, 64, 301}) {
        for (bool valides : {true, false}) {
            SCOPED_TRACE(testing::Message() << n << " pixels" << (valides ? ", premultiplied" : ", any bytes"));
            std::vector<std::uint32_t> dessus(static_cast<std::size_t>(n)), dessous(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                const std::size_t u = std::size_t(i);
                // Runs of eight transparent pixels now and then.
                const bool vide = (i / 8) % 3 == 1 || alea() % 4 == 0;
                const std::uint32_t a = alea() % 3 == 0 ? 255 : alea() % 256;
                dessus[u] = vide ? 0 : valides ? premultiplie(alea, a) : std::uint32_t(alea());
                dessous[u] = valides ? premultiplie(alea, alea() % 256) : std::uint32_t(alea());
            }
            std::vector<std::uint32_t> attendu(static_cast<std::size_t>(n));
            for (std::size_t u = 0; u < std::size_t(n); ++u) attendu[u] = par(dessous[u], dessus[u]);
            for (simd::Niveau niveau : kNiveaux) {
                std::vector<std::uint32_t> p = dessous;
                composerPixels(p.data(), dessus.data(), n, niveau);
                EXPECT_EQ(p, attendu) << "level " << int(niveau);
            }
        }
    }
}

// Every channel value at every factor, at each level: the channel's rounding,
// never more than one level from the exact quotient.
TEST(CompositionEncre, EveryChannelAndFactorRoundsAsQPainter) {
    std::vector<std::uint32_t> dessous(256);
    for (std::uint32_t x = 0; x < 256; ++x) dessous[x] = x;  // alpha 0 below: only the factor matters
    const std::vector<std::uint8_t> pleine(256, 255);
    for (simd::Niveau niveau : kNiveaux) {
        for (std::uint32_t a = 0; a < 256; ++a) {
            // An ink of alpha 255 - a leaves each pixel scaled by a.
            const std::uint32_t encre = (255 - a) << 24;
            std::vector<std::uint32_t> p = dessous;
            composerEncre(p.data(), pleine.data(), 256, encre, niveau);
            for (std::uint32_t x = 0; x < 256; ++x) {
                ASSERT_EQ(p[x], encre + foisCanal(x, a)) << "level " << int(niveau) << ", " << x << " x " << a;
                ASSERT_LE(std::abs(double(p[x] - encre) - x * a / 255.0), 1.0) << x << " x " << a;
            }
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
