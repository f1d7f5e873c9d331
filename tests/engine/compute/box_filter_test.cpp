#include "engine/compute/box_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

using boite::Arrondi;
using boite::Bord;
using boite::Cumul;
using boite::Regle;

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

template <class R>
std::vector<float> ligneBande(const std::vector<float>& in, int r) {
    std::vector<float> out(in.size());
    boite::bande<R, 1>(in.data(), out.data(), int(in.size()), 1, boite::Fenetre(r));
    return out;
}

// Each rule's mean of one window sum, (v0 + v1) + v2 over three: the three
// lines were picked where one rounding parts from the others, so a caller
// handed the wrong rule (or a rule that quietly changed) shows here.
TEST(BoxFilter, RoundingRulesGiveTheirOwnBits) {
    struct Case {
        float v[3];
        float flottant, produit, sommeArrondie, inverseFloat;
    } const cases[] = {
        {{0x1.388f0ap-4f, 0x1.d19726p-3f, 0x1.8f5184p-1f}, 0x1.71db76p-2f, 0x1.71db74p-2f, 0x1.71db76p-2f,
         0x1.71db76p-2f},
        {{0x1.3b67b2p-2f, 0x1.13b5bcp-1f, 0x1.0e3428p-2f}, 0x1.7b027p-2f, 0x1.7b027p-2f, 0x1.7b027p-2f,
         0x1.7b0272p-2f},
        {{0x1.0092dcp-1f, 0x1.634d16p-4f, 0x1.271f16p-4f}, 0x1.c2808p-3f, 0x1.c28082p-3f, 0x1.c28084p-3f,
         0x1.c28082p-3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v[0]);
        const std::vector<float> ligne(c.v, c.v + 3);
        // Ends counting as zero: output 1 sums the three values in order.
        EXPECT_TRUE(sameBits(ligneBande<Regle<Cumul::Float, Arrondi::Produit, Bord::Zero>>(ligne, 1)[1], c.flottant));
        EXPECT_TRUE(sameBits(ligneBande<Regle<Cumul::Double, Arrondi::Produit, Bord::Zero>>(ligne, 1)[1], c.produit));
        EXPECT_TRUE(sameBits(ligneBande<Regle<Cumul::Double, Arrondi::SommeArrondie, Bord::Zero>>(ligne, 1)[1],
                             c.sommeArrondie));
        EXPECT_TRUE(sameBits(ligneBande<Regle<Cumul::Double, Arrondi::InverseFloat, Bord::Zero>>(ligne, 1)[1],
                             c.inverseFloat));
    }
    // The edge rules: ends repeated, or zero past the ends (still over 2 r + 1).
    const std::vector<float> ligne = {3, 6, 9, 12};
    const std::vector<float> repete = ligneBande<Regle<Cumul::Double>>(ligne, 1);
    const std::vector<float> zero = ligneBande<Regle<Cumul::Double, Arrondi::Produit, Bord::Zero>>(ligne, 1);
    const float attenduRepete[] = {4, 6, 9, 11}, attenduZero[] = {3, 6, 9, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(repete[i], attenduRepete[i]) << i;
        EXPECT_FLOAT_EQ(zero[i], attenduZero[i]) << i;
    }
}

// Every form of the filter (one line, eight rows side by side with their
// AVX2 form, four-lane bundles, columns, whole planes on any number of
// participants, in place) gives the bits of the one-line pass, for every
// rule, on odd widths and radii past the plane's size; and that pass is the
// window mean.
template <class R>
void formesIdentiques(int W, int H, int r) {
    SCOPED_TRACE(::testing::Message() << W << "x" << H << " r " << r << " cumul " << int(R::cumul) << " arrondi "
                                      << int(R::arrondi) << " bord " << int(R::bord));
    std::mt19937 gen(W * 131 + H * 7 + r);
    std::uniform_real_distribution<float> d(-1.0f, 4.0f);
    const std::size_t n = std::size_t(W) * H;
    std::vector<float> plan(n);
    for (float& v : plan) v = d(gen);
    const boite::Fenetre f(r);

    // The reference: each row on its own, then each column of that.
    std::vector<float> lignes(n), attendu(n);
    for (int y = 0; y < H; ++y) {
        const std::vector<float> ligne(plan.begin() + std::ptrdiff_t(y) * W, plan.begin() + std::ptrdiff_t(y + 1) * W);
        const std::vector<float> m = ligneBande<R>(ligne, r);
        std::copy(m.begin(), m.end(), lignes.begin() + std::ptrdiff_t(y) * W);
        for (int x = 0; x < W; ++x) {
            double s = 0;
            for (int k = x - r; k <= x + r; ++k) {
                if (k >= 0 && k < W) s += ligne[std::size_t(k)];
                else if (R::bord == Bord::Repete) s += ligne[std::size_t(std::clamp(k, 0, W - 1))];
            }
            ASSERT_NEAR(m[std::size_t(x)], s / (2 * r + 1), R::cumul == Cumul::Float ? 2e-3 : 1e-5) << x;
        }
    }
    for (int x = 0; x < W; ++x) {
        std::vector<float> col(static_cast<std::size_t>(H)), m(static_cast<std::size_t>(H));
        for (int y = 0; y < H; ++y) col[std::size_t(y)] = lignes[std::size_t(y) * W + x];
        boite::bande<R, 1>(col.data(), m.data(), H, 1, f);
        for (int y = 0; y < H; ++y) attendu[std::size_t(y) * W + x] = m[std::size_t(y)];
    }

    // Rows: G rows together (G = 8 takes the AVX2 form with repeated ends).
    for (int g = 1; g <= 8; ++g) {
        std::vector<float> out(n);
        for (int y = 0; y < H; y += g) {
            const int k = std::min(g, H - y);
            const float* src[8];
            float* dst[8];
            for (int j = 0; j < k; ++j) {
                src[j] = plan.data() + std::size_t(y + j) * W;
                dst[j] = out.data() + std::size_t(y + j) * W;
            }
            boite::lignes<R>(src, dst, k, W, f);
        }
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(sameBits(out[i], lignes[i])) << "rows by " << g << " at " << i;
    }
    // Four-lane bundles: columns as lanes of a row-major plane.
    {
        std::vector<float> out(n);
        int x = 0;
        for (; x + 4 <= W; x += 4) boite::bande<R, 4>(lignes.data() + x, out.data() + x, H, W, f);
        for (; x < W; ++x) boite::bande<R, 1>(lignes.data() + x, out.data() + x, H, W, f);
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(sameBits(out[i], attendu[i])) << "bundles at " << i;
    }
    // Whole planes on one participant and on many, and in place.
    for (const int participants : {1, 0}) {
        const ParallelOptions options{.maxThreads = participants};
        std::vector<float> tmp(n), out(n), enPlace = plan;
        boite::flou<R>(plan.data(), tmp.data(), out.data(), W, H, f, options);
        boite::flou<R>(enPlace.data(), tmp.data(), enPlace.data(), W, H, f, options);
        // The column pass alone over the row means.
        std::vector<float> colonnes(n);
        boite::passeColonnes<R>(
            lignes.data(), W, H, f,
            [&](int y, int x0, int m, const float* moy) {
                std::copy(moy, moy + m, colonnes.begin() + std::ptrdiff_t(y) * W + x0);
            },
            options);
        // And with its means written straight to the plane.
        std::vector<float> vers(n);
        boite::passeColonnesVers<R>(lignes.data(), vers.data(), W, H, f, options);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(sameBits(vers[i], attendu[i])) << "columns to the plane at " << i;
            ASSERT_TRUE(sameBits(out[i], attendu[i])) << "plane, participants " << participants << " at " << i;
            ASSERT_TRUE(sameBits(enPlace[i], attendu[i])) << "in place at " << i;
            ASSERT_TRUE(sameBits(colonnes[i], attendu[i])) << "columns at " << i;
        }
    }
    // In bands of rows through the ring: to a plane, in place, to a sink.
    {
        std::vector<float> out(n), enPlace = plan, puits(n, -1.0f);
        boite::flouEnBandes<R>(plan.data(), out.data(), W, H, f);
        boite::flouEnBandes<R>(enPlace.data(), enPlace.data(), W, H, f);
        boite::flouEnBandesPar<R>(plan.data(), W, H, f, [&](int y, int x0, int m, const float* moy) {
            std::copy(moy, moy + m, puits.begin() + std::ptrdiff_t(y) * W + x0);
        });
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(sameBits(out[i], attendu[i])) << "bands at " << i;
            ASSERT_TRUE(sameBits(enPlace[i], attendu[i])) << "bands in place at " << i;
            ASSERT_TRUE(sameBits(puits[i], attendu[i])) << "bands to a sink at " << i;
        }
    }
}

TEST(BoxFilter, EveryFormGivesTheBitsOfOneLine) {
    struct Taille {
        int w, h, r;
    } const tailles[] = {{37, 29, 3}, {600, 21, 5}, {9, 5, 7}, {1, 3, 1}, {70, 40, 0}, {70, 300, 4}, {1030, 170, 2},
                      {300, 20, 37}, {203, 17, 60}};
    for (const Taille& t : tailles) {
        formesIdentiques<Regle<Cumul::Float>>(t.w, t.h, t.r);
        formesIdentiques<Regle<Cumul::Double, Arrondi::Produit>>(t.w, t.h, t.r);
        formesIdentiques<Regle<Cumul::Double, Arrondi::SommeArrondie>>(t.w, t.h, t.r);
        formesIdentiques<Regle<Cumul::Double, Arrondi::InverseFloat>>(t.w, t.h, t.r);
        formesIdentiques<Regle<Cumul::Double, Arrondi::Produit, Bord::Zero>>(t.w, t.h, t.r);
        formesIdentiques<Regle<Cumul::Float, Arrondi::Produit, Bord::Zero>>(t.w, t.h, t.r);
    }
}

// The window cut at the plane's edges: means over the values inside only.
TEST(BoxFilter, ReducedWindowAtTheEdges) {
    const std::vector<float> plan = {1, 2, 3, 4, 5, 6};  // 3 x 2
    std::vector<float> out(6);
    boite::moyenneReduite(plan.data(), out.data(), 3, 2, 1);
    const float attendu[] = {3, 3.5f, 4, 3, 3.5f, 4};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[std::size_t(i)], attendu[i]) << i;
}

}  // namespace
}  // namespace vantorel::engine
