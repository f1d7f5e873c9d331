/*
 * Checks the limits on how much work a develop record may ask for, in masks, brush dabs and spot
 * corrections. Small builders make dabs and spots of a chosen size, and a table sets each bound
 * first at its limit and then one step past it. The records go straight to
 * travailDeveloppementBorne; a further test passes one through toJson and fromJson to show that
 * the reader applies the same limits.
 */
#include "engine/model/develop_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/model/develop_json.h"

namespace vantorel::engine {
namespace {

// The prefix comes before each reason, so the tests compare the complete message.
const std::string kRefus = "parametres de developpement illisibles : ";

// n dabs of radius r spread over the picture.
std::vector<LocalMask::BrushDab> limitesDabs(std::size_t n, double r) {
    std::vector<LocalMask::BrushDab> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Positions stay in the range 0 to just under 1. As 97 and 89 share no factor, a pair
        // repeats only after 8633 dabs.
        v[i].x = double(i % 97) / 97;
        v[i].y = double(i % 89) / 89;
        v[i].radius = r;
    }
    return v;
}

HealSpot limitesTache(int mode, double r, std::size_t points = 0) {
    HealSpot h;
    h.mode = mode;
    h.radius = r;
    // Points run along a horizontal line from 0.1 to just under 0.9. With zero points the loop is
    // skipped, so the stroke stays empty and nothing is divided by zero.
    for (std::size_t i = 0; i < points; ++i) h.stroke.push_back({0.1 + 0.8 * double(i) / double(points), 0.5});
    return h;
}

TEST(DevelopLimits, EachBoundTakesItsLimitAndRefusesOneMore) {
    using Poser = std::function<void(DevelopParams&, bool)>;  // bool: one more than the limit
    struct Case {
        const char* raison;
        Poser poser;
    } cases[] = {
        {"plus de 100 masques", [](DevelopParams& p, bool plus) { p.masks.resize(plus ? 101 : 100); }},
        {"plus de 256 composants de masque",
         [](DevelopParams& p, bool plus) {
             // Components are summed over all masks: 200 + 56 is 256, and 200 + 57 is one too
             // many.
             p.masks.resize(2);
             p.masks[0].components.resize(200);
             p.masks[1].components.resize(plus ? 57 : 56);
         }},
        {"plus de 16 effets de masque",
         [](DevelopParams& p, bool plus) {
             // Four masks with four effects each make 16; switching on deflou in the last adds the
             // seventeenth.
             p.masks.resize(4);
             for (LocalMask& m : p.masks) {
                 m.effets.grain.amount = 10;
                 m.effets.halation.amount = 10;
                 m.effets.diffusion.amount = 10;
                 m.effets.atmosphere.densite = 10;
             }
             p.masks[3].effets.deflou.actif = plus;
         }},
        {"plus de 20000 touches de pinceau",
         [](DevelopParams& p, bool plus) {
             p.masks.resize(1);
             // Dabs of the mask and of its component count together, 15000 + 5000. The tiny radius
             // keeps the covered area far from its own limit.
             p.masks[0].dabs = limitesDabs(15000, 0.001);
             p.masks[0].components.resize(1);
             p.masks[0].components[0].dabs = limitesDabs(plus ? 5001 : 5000, 0.001);
         }},
        {"touches de pinceau couvrant plus de 32 fois l'image",
         [](DevelopParams& p, bool plus) {
             p.masks.resize(1);
             // A dab weighs its enclosing square, (2 x 0.0625) squared, or 1/64. So 2048 of them
             // make exactly 32, with no rounding because 1/64 is exact in binary.
             p.masks[0].dabs = limitesDabs(plus ? 2049 : 2048, 0.0625);  // 1/64 of the picture each
         }},
        {"plus de 1000 corrections de taches",
         [](DevelopParams& p, bool plus) { p.heals.assign(plus ? 1001 : 1000, limitesTache(1, 0.001)); }},
        {"plus de 16 taches resynthetisees",
         [](DevelopParams& p, bool plus) { p.heals.assign(plus ? 17 : 16, limitesTache(2, 0.01)); }},
        {"corrections de taches couvrant plus de 4 fois l'image",
         [](DevelopParams& p, bool plus) { p.heals.assign(plus ? 5 : 4, limitesTache(0, 0.5)); }},
        {"plus de 10000 points de trait de correction",
         [](DevelopParams& p, bool plus) {
             // Points add up over spots of different modes. The radius matters too: 10000 points
             // pass at 0.001, while the last case is refused at 2778 points with radius 0.1.
             p.heals = {limitesTache(0, 0.001, 6000), limitesTache(1, 0.001, plus ? 4001 : 4000)};
         }},
        {"traits de correction trop denses pour leur rayon",
         [](DevelopParams& p, bool plus) { p.heals = {limitesTache(0, 0.1, plus ? 2778 : 2777)}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raison);
        for (bool plus : {false, true}) {
            DevelopParams p;
            c.poser(p, plus);
            std::string message = "inchange";
            EXPECT_EQ(travailDeveloppementBorne(p, &message), !plus);
            // An accepted record leaves the message alone. As the exact reason is compared, a new
            // case must exceed its own bound and no other one that is reported earlier.
            EXPECT_EQ(message, plus ? kRefus + c.raison : "inchange");
        }
    }
}

TEST(DevelopLimits, TheReaderRefusesARecordBeyondThemAndLeavesTheOutputAlone) {
    DevelopParams p;
    // The writer does not apply the limits, so it can produce the oversized text that the reader
    // must refuse.
    p.heals.assign(17, limitesTache(2, 0.01));
    DevelopParams lu;
    lu.exposure = 1.5;
    std::string message;
    EXPECT_FALSE(fromJson(toJson(p), &lu, &message));
    EXPECT_EQ(message, kRefus + "plus de 16 taches resynthetisees");
    EXPECT_EQ(lu.exposure, 1.5);
    // Spots whose numbers are not numbers weigh nothing but their count.
    p.heals.assign(16, limitesTache(2, std::nan("")));
    // This makes 17 spots, but only 16 are of mode 2, so that count is just at its limit. The NaN
    // and infinite radii must not spoil the area sums.
    p.heals.push_back(limitesTache(1, INFINITY, 10));
    EXPECT_TRUE(travailDeveloppementBorne(p, nullptr));
}

}  // namespace
}  // namespace vantorel::engine
