/*
 * Cuts square holes in pictures whose right filling is known, a periodic motif or a flat colour,
 * and checks both fillers, patchMatchFill and patchMatchFillVote, against it. The picture is
 * filled in place, so each run works on a copy or is compared with an untouched reference. The
 * optional record of sources or votes is checked along with the pixels, on refusal as well as on
 * success.
 */
#include "engine/ops/retouch/patch_match.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel::engine::ops {
namespace {

// Stripes of period 5 across, a slower period 7 down: every 7 x 7 patch
// recurs exactly elsewhere.
ImageF32 motifPeriodique(int w, int h) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.row(y) + 3 * x;
            p[0] = 0.1f + 0.15f * float(x % 5);
            p[1] = 0.2f + 0.1f * float(y % 7);
            p[2] = 0.5f;
        }
    return img;
}

// One byte per pixel in row order, 1 where the picture is to be filled. Nothing is clipped, so the
// square must lie inside the picture.
std::vector<uint8_t> trouCarre(int w, int h, int x0, int y0, int cote) {
    std::vector<uint8_t> m(std::size_t(w) * h, 0);
    for (int y = y0; y < y0 + cote; ++y)
        for (int x = x0; x < x0 + cote; ++x) m[std::size_t(y) * w + x] = 1;
    return m;
}

TEST(PatchMatch, FillsOnlyTheHoleFromValidSourcesAndIsDeterministic) {
    const ImageF32 ref = motifPeriodique(64, 64);
    const auto trou = trouCarre(64, 64, 28, 28, 1);
    ImageF32 a = ref, b = ref;
    std::vector<SynthProvenance> prov;
    ASSERT_TRUE(patchMatchFill(a, trou, 7, &prov, nullptr));
    // Same seed but no provenance asked for: recording it must not alter the pixels.
    ASSERT_TRUE(patchMatchFill(b, trou, 7, nullptr, nullptr));
    EXPECT_EQ(a.data, b.data);
    ASSERT_EQ(prov.size(), 1u);
    EXPECT_EQ(prov[0].dx, 28);
    EXPECT_EQ(prov[0].dy, 28);
    // The match is a valid centre (window clear of the hole, inside the image)
    // and the pixel got exactly its colour.
    const auto& s = prov[0];
    // A 7 x 7 window reaches 3 pixels from its centre, so centres run from 3 to 64 - 1 - 3 = 60.
    EXPECT_TRUE(s.sx >= 3 && s.sy >= 3 && s.sx <= 60 && s.sy <= 60);
    // The window touches the hole only when both offsets are at most 3; a centre at (32, 28)
    // covers columns 29 to 35 and is allowed.
    EXPECT_FALSE(std::abs(s.sx - 28) <= 3 && std::abs(s.sy - 28) <= 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.row(28)[28 * 3 + c], ref.row(s.sy)[s.sx * 3 + c]);
    for (std::size_t i = 0; i < a.data.size(); ++i)
        if (i / 3 != std::size_t(28 * 64 + 28)) { ASSERT_EQ(a.data[i], ref.data[i]); }
}

TEST(PatchMatch, PeriodicTextureIsRebuiltAcrossPyramidLevels) {
    // Hole 30 wide: one coarser level is used; the texture recurs exactly.
    for (bool vote : {false, true}) {
        SCOPED_TRACE(vote);
        const ImageF32 ref = motifPeriodique(120, 120);
        ImageF32 img = ref;
        const auto trou = trouCarre(120, 120, 45, 45, 30);
        // The motif's red never exceeds 0.7, so a hole pixel left at 5 would weigh heavily in the
        // error.
        for (int i = 0; i < 30 * 30; ++i) img.row(45 + i / 30)[(45 + i % 30) * 3] = 5.f;
        ASSERT_TRUE(vote ? patchMatchFillVote(img, trou, 3, nullptr, nullptr)
                         : patchMatchFill(img, trou, 3, nullptr, nullptr));
        double err = 0;
        for (std::size_t i = 0; i < img.data.size(); ++i) err += std::fabs(img.data[i] - ref.data[i]);
        // The sum runs over the whole picture but is divided by the hole's 2700 samples, so damage
        // outside the hole counts too.
        EXPECT_LT(err / (30 * 30 * 3), 0.01);
    }
}

TEST(PatchMatch, RefusalsLeaveTheImageUnchanged) {
    const ImageF32 ref = motifPeriodique(40, 40);
    struct Case {
        const char* nom;
        std::vector<uint8_t> trou;
        bool annule;
    };
    const Case cases[] = {
        {"whole image", std::vector<uint8_t>(40 * 40, 1), false},
        {"short mask", std::vector<uint8_t>(40 * 40 - 1, 0), false},
        {"cancelled", trouCarre(40, 40, 10, 10, 5), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nom);
        const CancelToken annule(c.annule);
        for (bool vote : {false, true}) {
            ImageF32 img = ref;
            std::vector<SynthVote> votes(2);
            std::vector<SynthProvenance> prov(2);
            EXPECT_FALSE(vote ? patchMatchFillVote(img, c.trou, 1, &votes, &annule)
                              : patchMatchFill(img, c.trou, 1, &prov, &annule));
            EXPECT_EQ(img.data, ref.data);
            // Both records keep their two entries: a refused call must leave its output vector as
            // it was, like the image.
            EXPECT_EQ(votes.size(), 2u);
            EXPECT_EQ(prov.size(), 2u);
        }
    }
    ImageF32 img = ref;
    std::vector<SynthProvenance> prov(3);
    // An empty hole is a success, not a refusal: the three stale entries are cleared and the image
    // stays the same.
    EXPECT_TRUE(patchMatchFill(img, std::vector<uint8_t>(40 * 40, 0), 0, &prov, nullptr));
    EXPECT_TRUE(prov.empty());
    EXPECT_EQ(img.data, ref.data);
}

TEST(PatchMatch, VoteOnFlatAreaKeepsTheFlatColourWithNormalisedWeights) {
    ImageF32 img(48, 48);
    for (std::size_t i = 0; i < img.data.size(); i += 3) img.data[i] = 0.3f, img.data[i + 1] = 0.6f, img.data[i + 2] = 0.9f;
    const auto trou = trouCarre(48, 48, 20, 18, 6);
    for (std::size_t i = 0; i < trou.size(); ++i)
        if (trou[i]) img.data[i * 3] = 7.f;
    std::vector<SynthVote> votes;
    for (uint32_t seed : {0u, 0xFFFFFFFFu}) {
        ImageF32 copie = img;
        ASSERT_TRUE(patchMatchFillVote(copie, trou, seed, &votes, nullptr));
        // The vector is reused for both seeds, so 36 entries, one per pixel of the 6 x 6 hole,
        // also shows that a call replaces the old votes.
        ASSERT_EQ(votes.size(), 36u);
        EXPECT_EQ(votes[0].dx, 20);
        EXPECT_EQ(votes[0].dy, 18);
        for (const auto& v : votes) {
            double s = 0;
            for (const auto& c : v.contributions) s += c.poids;
            // Weights that sum to 1 keep a constant colour unchanged; any other sum would brighten
            // or darken the filled area.
            EXPECT_NEAR(s, 1.0, 1e-5);
            const float* p = copie.row(v.dy) + 3 * v.dx;
            EXPECT_FLOAT_EQ(p[0], 0.3f);
            EXPECT_FLOAT_EQ(p[1], 0.6f);
            EXPECT_FLOAT_EQ(p[2], 0.9f);
        }
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
