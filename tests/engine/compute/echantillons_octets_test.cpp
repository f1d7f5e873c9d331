// The sample row kernel of the statistics against the formulas it stands
// for, over row lengths that cover the lanes and their remainders (run once
// per vector level with the other kernels).

#include "engine/compute/echantillons_octets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace vantorel::engine {
namespace {

// log2 of two byte ratios, 0 where a byte is 0, as the statistics' table.
const std::vector<float>& rapports() {
    // Built on the first call and shared by later ones. The entry at b * 256 + a holds 0.8 *
    // log2(a / b), so the divisor picks the row: a = 2, b = 1 gives 0.8, and equal bytes give 0.
    static const std::vector<float> t = [] {
        std::vector<float> v(256 * 256, 0.0f);
        // Both loops start at 1, which keeps log2 away from 0 and the division away from a zero
        // divisor; those entries keep their initial 0.
        for (int a = 1; a < 256; ++a)
            for (int b = 1; b < 256; ++b) v[std::size_t(b) * 256 + std::size_t(a)] = float(std::log2(double(a) / b) * 0.8);
        return v;
    }();
    return t;
}

// One row to feed the kernel: `pas` is the distance in bytes between two samples' first bytes, and
// columns from `droite` on count in moyens[1], those before it in moyens[0].
struct Ligne {
    std::vector<uint8_t> octets;
    std::size_t pas = 3, colonnes = 0, droite = 0;
};

// The finite values fit u = x / (|x| + 0.125) and a column of 32 + 32u rounded down, held to
// 0..63: 0.125 gives u = 1/2 and column 48, while -0.001 gives 31.7 and column 31.
TEST(SimdEchantillonsOctets, GridColumnsAreFinestNearNeutral) {
    EXPECT_EQ(colonneGrilleChroma(0.0f), 32);
    EXPECT_EQ(colonneGrilleChroma(-0.0f), 32);
    EXPECT_EQ(colonneGrilleChroma(0.125f), 48);   // u = 1/2
    EXPECT_EQ(colonneGrilleChroma(-0.125f), 16);  // u = -1/2
    EXPECT_EQ(colonneGrilleChroma(0.001f), 32);
    EXPECT_EQ(colonneGrilleChroma(-0.001f), 31);
    EXPECT_EQ(colonneGrilleChroma(1e30f), 63);
    EXPECT_EQ(colonneGrilleChroma(-1e30f), 0);
    EXPECT_EQ(colonneGrilleChroma(std::numeric_limits<float>::infinity()), 0);  // inf / inf
    EXPECT_EQ(colonneGrilleChroma(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(SimdEchantillonsOctets, GiveTheFormulasPointsCellsHistogramAndCounts) {
    // The fixed seed makes each run draw the same bytes; a draw added or removed here shifts all
    // rows built after it.
    std::mt19937 gen(23);
    std::vector<Ligne> lignes;
    for (std::size_t colonnes : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 13u, 64u, 513u})
        for (std::size_t pas : {3u, 6u, 9u})
            for (int sorte = 0; sorte < 4; ++sorte) {
                Ligne l;
                l.pas = pas;
                l.colonnes = colonnes;
                // The split also falls at the row's end or past it: with sorte 3, one column gives
                // droite = 1 and no columns give droite = 1 too, so nothing lands on the right
                // side.
                l.droite = colonnes / 2 + (sorte == 3 ? 1 : 0);
                // Exactly as long as the last sample needs: a read past it would show.
                l.octets.resize(colonnes == 0 ? 0 : (colonnes - 1) * pas + 3);
                // Steps by 3 rather than by `pas`, so the bytes between samples are random as
                // well, and a kernel that used them would give wrong results.
                for (std::size_t i = 0; i < l.octets.size(); i += 3) {
                    uint8_t r = uint8_t(gen()), g = uint8_t(gen()), b = uint8_t(gen());
                    // Equal blue and green make y = 0, which puts the point on the border between
                    // two sectors.
                    if (sorte == 1) b = g;                                   // on a line
                    // No sample of this kind is kept: a blue of 0 fails the zero test, and a blue
                    // of 255 makes the largest channel 1, above 0.95.
                    if (sorte == 2) b = uint8_t(gen() % 3 == 0 ? 0 : 255);  // zeros and whites
                    // Offsets of -4 to 4 around green straddle the radius 0.1: with g = 40 and b =
                    // g, r = 43 gives x of about 0.083 and r = 44 about 0.110.
                    if (sorte == 3) {                                        // near grey, near the circle
                        r = uint8_t(std::clamp(int(g) + int(gen() % 9) - 4, 0, 255));
                        b = uint8_t(std::clamp(int(g) + int(gen() % 9) - 4, 0, 255));
                    }
                    for (std::size_t k = 0; k < 3 && i + k < l.octets.size(); ++k) l.octets[i + k] = k == 0 ? r : k == 1 ? g : b;
                }
                lignes.push_back(std::move(l));
            }
    // Every byte in every channel, at both steps: the luma's quotients of
    // each byte.
    for (std::size_t pas : {3u, 6u})
        for (int rotation = 0; rotation < 3; ++rotation) {
            Ligne l;
            l.pas = pas;
            l.colonnes = 256;
            l.droite = 100;
            l.octets.assign(255 * pas + 3, 0);
            // The multipliers 5, 7 and 9 are odd, so the other two channels also run through all
            // 256 bytes, in another order: i = 40, k = 2 gives 422 & 0xff = 166.
            for (std::size_t i = 0; i < 256; ++i)
                for (std::size_t k = 0; k < 3; ++k)
                    l.octets[i * pas + k] = uint8_t(k == std::size_t(rotation) ? i : (i * (5 + 2 * k) + 31 * k) & 0xff);
            lignes.push_back(std::move(l));
        }
    // Bytes whose luma lies on a threshold or on a bin's border (2126 r +
    // 7152 g + 722 b a multiple of 159375, or 153000, 20000, 2500000), among
    // others, at both steps.
    {
        std::vector<std::array<uint8_t, 3>> bords;
        // Luma times 2550000 (10000 * 255) is a whole number, so borders can be hit exactly:
        // 153000 is 0.06, 20000 is 2/255, 2500000 is 250/255, and 159375 * m is m/16, a border of
        // both the 128 and the 2048 bins.
        std::vector<int> cibles = {153000, 20000, 2500000};
        for (int m = 1; m <= 16; ++m) cibles.push_back(159375 * m);
        for (const int y : cibles)
            for (int g = 0, trouves = 0; g < 256 && trouves < 3; ++g)
                for (int b = 0; b < 256 && trouves < 3; ++b) {
                    // Solves for red once green and blue are chosen; it must come out whole and
                    // fit a byte. For y = 2550000 with g = b = 255, the rest is 542130 = 2126 *
                    // 255, so red is 255.
                    const int reste = y - 7152 * g - 722 * b;
                    if (reste >= 0 && reste % 2126 == 0 && reste / 2126 < 256) {
                        bords.push_back({uint8_t(reste / 2126), uint8_t(g), uint8_t(b)});
                        ++trouves;
                    }
                }
        ASSERT_GE(bords.size(), 20u);
        for (std::size_t pas : {3u, 6u}) {
            Ligne l;
            l.pas = pas;
            // Border bytes sit at columns 1, 4, 7 and so on. The extra last column has i % 3 == 0,
            // so i / 3 stays inside `bords` whenever it is used, and a period of 3 moves the
            // border bytes through all four histograms.
            l.colonnes = 3 * bords.size() + 1;
            l.droite = l.colonnes / 3;
            l.octets.assign((l.colonnes - 1) * pas + 3, 0);
            for (std::size_t i = 0; i < l.colonnes; ++i) {
                const std::array<uint8_t, 3> o = i % 3 == 1 ? bords[i / 3] : std::array<uint8_t, 3>{uint8_t(gen()), uint8_t(gen()), uint8_t(gen())};
                for (std::size_t k = 0; k < 3; ++k) l.octets[i * pas + k] = o[k];
            }
            lignes.push_back(std::move(l));
        }
    }
    const float* const t = rapports().data();
    std::size_t marquesVues = 0, gardesVues = 0;
    for (const Ligne& l : lignes) {
        SCOPED_TRACE(testing::Message() << l.colonnes << " samples, step " << l.pas);
        // The packed outputs with sentinels past their room: a write past it would show.
        constexpr std::size_t kSentinelles = 8;
        // No table value reaches -7: the largest magnitude is 0.8 * log2(255), about 6.4.
        const std::array<float, 2> sentinelle{-7.0f, -7.0f};
        std::vector<std::array<float, 2>> points(l.colonnes + kSentinelles, sentinelle);
        std::vector<uint16_t> grille(l.colonnes + kSentinelles, 0xbeef);
        std::vector<uint16_t> cellules(l.colonnes);
        std::vector<uint32_t> octets(l.colonnes);
        std::vector<uint32_t> histogrammes(4 * 2048, 0), attendu(4 * 2048, 0);
        ComptesEchantillons c;
        c.noirs = 1;  // added to
        SortiesEchantillons sorties;
        sorties.cellules = cellules.data();
        sorties.octets = octets.data();
        sorties.histogrammes = histogrammes.data();
        sorties.pointsGardes = points.data();
        sorties.grilleGardes = grille.data();
        const ResultatLigne resultat =
            echantillonnerLigne(l.octets.data(), l.pas, l.colonnes, l.droite, t, sorties, c);
        const std::size_t marques = resultat.reprises;
        std::size_t gardes = 0;
        ComptesEchantillons e;
        e.noirs = 1;
        std::size_t marquesAttendues = 0;
        for (std::size_t i = 0; i < l.colonnes; ++i) {
            const uint8_t* p = l.octets.data() + i * l.pas;
            const double luma = 0.2126 * (p[0] / 255.0) + 0.7152 * (p[1] / 255.0) + 0.0722 * (p[2] / 255.0);
            const double mx = std::max({p[0], p[1], p[2]}) / 255.0;
            // The table gives 0 for a zero byte, the same as for a neutral ratio, so zeros have to
            // be told apart from the bytes themselves.
            const bool sansZero = p[0] && p[1] && p[2];
            const float x = t[p[1] * 256 + p[0]], y = t[p[1] * 256 + p[2]];
            EXPECT_EQ(octets[i], uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) << i;
            if (luma >= 0.06 && mx <= 0.95 && sansZero) {
                // The kept samples in order.
                EXPECT_EQ(points[gardes][0], x) << i;
                EXPECT_EQ(points[gardes][1], y) << i;
                // Row from y, column from x; the largest value is 63 * 64 + 63 = 4095.
                EXPECT_EQ(grille[gardes], colonneGrilleChroma(y) * 64 + colonneGrilleChroma(x)) << i;
                ++gardes;
            }
            // Luma 1 would give bin 128, hence the clamp. Each bin has seven cells, sector 0 to 6,
            // so the last cell is 127 * 7 + 6 = 895.
            const int bin = std::clamp(int(luma * 128), 0, 127);
            // A marked cell holds its bin with sector 0 plus the mark. The test doesn't require a
            // mark near a border, but an unmarked cell must then have the exact sector.
            if (cellules[i] & kSecteurAReprendre) {
                ++marquesAttendues;
                EXPECT_TRUE(sansZero);
                EXPECT_EQ(cellules[i] & ~kSecteurAReprendre, bin * 7) << i;
                // Only within rounding of the circle or a line.
                const double angle = std::atan2(double(y), double(x)) * 3 / std::numbers::pi;
                // In units of 60 degrees the sector borders are whole numbers, so the distance to
                // the nearest integer is the distance to a line.
                const bool pres = std::fabs(std::hypot(double(x), double(y)) - 0.1) < 1e-6 ||
                                  std::fabs(angle - std::round(angle)) < 1e-6;
                EXPECT_TRUE(pres) << x << " " << y;
            } else {
                // Sector 0 takes points inside the circle and samples with a zero byte; the others
                // get 1 to 6 by angle from -pi. For y = 0 and x > 0, the angle 0 gives 1 + 3 = 4.
                int secteur = 0;
                if (sansZero && std::hypot(double(x), double(y)) >= 0.1)
                    secteur = 1 + std::clamp(int((std::atan2(double(y), double(x)) + std::numbers::pi) /
                                                 (2 * std::numbers::pi) * 6.0),
                                             0, 5);
                EXPECT_EQ(cellules[i], bin * 7 + secteur) << i << " " << x << " " << y;
            }
            // Sample i belongs to histogram i % 4, and the four are compared separately, so a
            // kernel that spread samples differently would fail even with equal sums.
            ++attendu[(i % 4) * 2048 + std::size_t(std::clamp(int(luma * 2048), 0, 2047))];
            e.noirs += luma <= 2.0 / 255.0 ? 1 : 0;
            e.blancs += luma >= 250.0 / 255.0 ? 1 : 0;
            e.satures += mx > 0.04 ? 1 : 0;
            e.moyens[i >= l.droite ? 1 : 0] += mx >= 0.02 && mx <= 0.98 ? 1 : 0;
        }
        marquesVues += marques;
        gardesVues += gardes;
        EXPECT_EQ(marques, marquesAttendues);
        EXPECT_EQ(resultat.gardes, gardes);
        // Starts at the column count, not at `gardes`: the slots between them are left unchecked,
        // so the kernel may write there.
        for (std::size_t k = l.colonnes; k < points.size(); ++k) {
            EXPECT_EQ(points[k], sentinelle) << k;
            EXPECT_EQ(grille[k], 0xbeef) << k;
        }
        EXPECT_EQ(histogrammes, attendu);
        EXPECT_EQ(c.noirs, e.noirs);
        EXPECT_EQ(c.blancs, e.blancs);
        EXPECT_EQ(c.satures, e.satures);
        EXPECT_EQ(c.moyens[0], e.moyens[0]);
        EXPECT_EQ(c.moyens[1], e.moyens[1]);
    }
    // The lines and the borders were met.
    EXPECT_GT(marquesVues, 100u);
    EXPECT_GT(gardesVues, 1000u);
}

}  // namespace
}  // namespace vantorel::engine
