// Brush strokes: dabs evenly spaced along the path whatever the pointer
// events, the first and last dab, the aspect of the target, clamping, and
// the straight interpolation with its cap.

#include "ui/develop/tools/masques/trait_pinceau.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel {
namespace {

double ecart(const BrushDab& a, const BrushDab& b, double aspect = 1) {
    return std::hypot(b.x - a.x, (b.y - a.y) * aspect);
}

BrushDab modele(double rayon = 0.05) {
    BrushDab d;
    d.radius = rayon;
    d.hardness = 0.7;
    d.flow = 0.4;
    return d;
}

TEST(TraitPinceau, StraightDragsPlaceDabsOneSpacingApartWhateverTheEvents) {
    // The same segment from (0.1, 0.5) to (0.6, 0.5), cut into 1, 7 or 200 moves.
    for (int pas : {1, 7, 200}) {
        SCOPED_TRACE(pas);
        TraitPinceau t;
        std::vector<BrushDab> dabs;
        debuterTraitPinceau(t, dabs, modele(), 0.1, 0.5, 0.0125, 1.0);
        for (int i = 1; i <= pas; ++i) prolongerTraitPinceau(t, dabs, 0.1 + 0.5 * i / pas, 0.5);
        terminerTraitPinceau(t, dabs);
        EXPECT_FALSE(t.enCours);
        ASSERT_GE(dabs.size(), 40u);
        EXPECT_DOUBLE_EQ(dabs.front().x, 0.1);
        for (size_t i = 1; i + 1 < dabs.size(); ++i) {
            EXPECT_NEAR(ecart(dabs[i - 1], dabs[i]), 0.0125, 1e-9) << i;
            EXPECT_NEAR(dabs[i].y, 0.5, 1e-12);
        }
        // The last dab lies on the release point, at most one spacing after the one before.
        EXPECT_NEAR(dabs.back().x, 0.6, 1e-9);
        EXPECT_LE(ecart(dabs[dabs.size() - 2], dabs.back()), 0.0125 + 1e-9);
        EXPECT_DOUBLE_EQ(dabs.back().flow, 0.4);
        EXPECT_DOUBLE_EQ(dabs.back().hardness, 0.7);
    }
}

TEST(TraitPinceau, PressAndReleaseOnOnePointLeavesOneDab) {
    TraitPinceau t;
    std::vector<BrushDab> dabs;
    debuterTraitPinceau(t, dabs, modele(), 0.3, 0.4, 0.01, 1.0);
    prolongerTraitPinceau(t, dabs, 0.3, 0.4);
    terminerTraitPinceau(t, dabs);
    ASSERT_EQ(dabs.size(), 1u);
    EXPECT_DOUBLE_EQ(dabs[0].x, 0.3);
    EXPECT_DOUBLE_EQ(dabs[0].y, 0.4);
    // A finished stroke takes no more moves.
    prolongerTraitPinceau(t, dabs, 0.9, 0.9);
    terminerTraitPinceau(t, dabs);
    EXPECT_EQ(dabs.size(), 1u);
}

TEST(TraitPinceau, VerticalDistancesCountInImageWidths) {
    // A portrait target (H / W = 1.5): a vertical stroke of 0.1 is 0.15 widths.
    TraitPinceau t;
    std::vector<BrushDab> dabs;
    debuterTraitPinceau(t, dabs, modele(), 0.5, 0.2, 0.015, 1.5);
    prolongerTraitPinceau(t, dabs, 0.5, 0.3);
    terminerTraitPinceau(t, dabs);
    ASSERT_EQ(dabs.size(), 11u);  // the first, nine steps of 0.015 and the release point
    for (size_t i = 1; i + 1 < dabs.size(); ++i) EXPECT_NEAR(ecart(dabs[i - 1], dabs[i], 1.5), 0.015, 1e-9);
    EXPECT_NEAR(dabs.back().y, 0.3, 1e-9);
}

TEST(TraitPinceau, CornersAreRoundedAndStoredPositionsClamped) {
    TraitPinceau t;
    std::vector<BrushDab> dabs;
    debuterTraitPinceau(t, dabs, modele(), 0.2, 0.2, 0.01, 1.0);
    prolongerTraitPinceau(t, dabs, 0.8, 0.2);
    prolongerTraitPinceau(t, dabs, 0.8, 0.8);
    prolongerTraitPinceau(t, dabs, 1.3, 0.8);  // leaves the photo
    terminerTraitPinceau(t, dabs);
    bool coinTouche = false;
    for (const BrushDab& d : dabs) {
        EXPECT_GE(d.x, 0.0);
        EXPECT_LE(d.x, 1.0);
        if (std::abs(d.x - 0.8) < 1e-6 && std::abs(d.y - 0.2) < 1e-6) coinTouche = true;
    }
    EXPECT_FALSE(coinTouche);  // the path runs through the midpoints, not the corner
    EXPECT_DOUBLE_EQ(dabs.back().x, 1.0);
    EXPECT_NEAR(dabs.back().y, 0.8, 1e-9);
    // The stroke itself kept the unclamped position.
    EXPECT_DOUBLE_EQ(t.dernierDab.x, 1.3);
}

TEST(TraitPinceau, SpacingHasAFloorAndLongPiecesACap) {
    TraitPinceau t;
    std::vector<BrushDab> dabs;
    debuterTraitPinceau(t, dabs, modele(), 0, 0.5, 0, 0);
    EXPECT_DOUBLE_EQ(t.espacement, 0.0001);
    EXPECT_DOUBLE_EQ(t.rapportAspect, 1.0);
    prolongerTraitPinceau(t, dabs, 1, 0.5);
    // Half the segment at most 1024 steps of L / 1024.
    EXPECT_LE(dabs.size(), 1026u);
    EXPECT_GE(dabs.size(), 1000u);
}

TEST(TraitPinceau, StraightInterpolationFromTheLastDab) {
    struct Cas {
        double depart;  // x of an existing dab, < 0: none
        double x;
        double espacement;
        size_t ajoutes;
        double premierEcart;
    };
    const Cas cas[] = {
        {-1, 0.25, 0.01, 1, 0},          // no dab yet: the model at the point, as given
        {0.0, 0.005, 0.01, 0, 0},        // nearer than one spacing: nothing
        {0.0, 0.5, 0.0625, 8, 0.0625},   // eight steps
        {0.0, 1.0, 0.001, 256, 1.0 / 256},  // capped at 256, spread over the distance
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.x);
        std::vector<BrushDab> dabs;
        if (c.depart >= 0) {
            BrushDab d;
            d.x = c.depart;
            d.y = 0.5;
            dabs.push_back(d);
        }
        const size_t avant = dabs.size();
        appendBrushDabsInterpoles(dabs, modele(), c.x, 0.5, c.espacement);
        ASSERT_EQ(dabs.size() - avant, c.ajoutes);
        if (c.depart < 0) {
            EXPECT_DOUBLE_EQ(dabs[0].x, c.x);
            EXPECT_DOUBLE_EQ(dabs[0].flow, 0.4);
        } else if (c.ajoutes > 0) {
            EXPECT_NEAR(dabs[1].x - dabs[0].x, c.premierEcart, 1e-12);
            EXPECT_NEAR(dabs.back().x, c.x, 1e-9);
        }
    }
}

}  // namespace
}  // namespace vantorel
