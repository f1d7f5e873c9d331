// HDR alignment and fusion on scenes built from one real photo (a Canon
// PowerShot G2 RAW decoded at half size): shifted copies for the alignment,
// exposure-scaled and clipped copies for the brackets, with the photo itself
// as the radiance truth; small synthetic scenes for the edge rules.

#include "merge/hdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vantorel::merge {
namespace hdr_essai {

std::string materiel(const char* relatif) { return std::string(ARL_TESTDATA_DIR) + "/" + relatif; }

// The decode runs once, on first use, and every test that calls this shares the result. ASSERT
// macros cannot be used in a function that returns a value, so a failed decode records a failure
// and leaves an empty exposure. Tests that index into the pixels check isValid first.
const DecodedExposure& photo() {
    static const DecodedExposure source = [] {
        std::string error;
        std::optional<DecodedExposure> d = decodeSource(materiel("raw/Canon_PowerShot_G2_CRW_0305.CRW"), true, &error);
        EXPECT_TRUE(d.has_value()) << error;
        return d ? *d : DecodedExposure{};
    }();
    return source;
}

// The photo brightened so its median sits near mid-grey: the radiance truth.
MergeImage truth() {
    // Works on a copy, since photo() hands out the shared instance.
    MergeImage t = photo().image;
    std::vector<float> l;
    // Green alone stands for brightness here: i steps pixel by pixel and i + 1 is the green
    // sample.
    for (std::size_t i = 0; i < t.pixels.size(); i += 3) l.push_back(t.pixels[i + 1]);
    std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
    // A green median of 0.06 gives k = 5 and lands on 0.3. The 1e-4 floor keeps k at 3000 or less
    // for an almost black photo. Nothing is clamped afterwards, so highlights may pass 1, which is
    // what makes the brighter bracket frames clip.
    const float k = 0.3f / std::max(l[l.size() / 2], 1e-4f);
    for (float& v : t.pixels) v *= k;
    return t;
}

// Simulates one frame of a bracket: radiance times exposure, cut to 0..1 as a sensor would. A
// radiance of 0.5 becomes 0.125 at exposure 0.25 and can be divided back to 0.5, but at exposure 4
// it would be 2.0 and is stored as 1, so that frame has lost it.
DecodedExposure bracket(const MergeImage& radiance, double exposure) {
    DecodedExposure e;
    e.image = radiance;
    for (float& v : e.image.pixels) v = std::clamp(static_cast<float>(v * exposure), 0.0f, 1.0f);
    e.exposure = exposure;
    e.exposureKnown = true;
    e.shutter = static_cast<float>(exposure);
    return e;
}

MergeImage flat(int w, int h, float v) {
    MergeImage m;
    m.width = w;
    m.height = h;
    // The cast comes first so that the product is computed in size_t and not in int.
    m.pixels.assign(std::size_t(w) * h * 3, v);
    return m;
}

TEST(HdrSource, RealRawDecodesToUnitRangeWithItsMetadata) {
    const DecodedExposure& p = photo();
    // Must stop the test on a bad decode, because the iterators found below are dereferenced.
    ASSERT_TRUE(isValid(p.image));
    const auto [lo, hi] = std::minmax_element(p.image.pixels.begin(), p.image.pixels.end());
    EXPECT_GE(*lo, 0.0f);
    EXPECT_LE(*hi, 1.0f);
    // Guards against a decode that is in range only because it is black.
    EXPECT_GT(*hi, 0.1f);
    EXPECT_EQ(p.make, "Canon");
    EXPECT_EQ(p.exposureKnown, p.shutter > 0);
}

TEST(HdrSource, JpegIsRefusedNamingThePath) {
    const std::string path = materiel("jpeg/Nikon_D90_DSC_0010.JPG");
    std::string error;
    EXPECT_FALSE(decodeSource(path, true, &error).has_value());
    EXPECT_EQ(error, "source non reconnue comme RAW (formats geres : ARW, DNG, CR2/CR3, NEF, RAF...) : " + path);
}

// The rule is shutter times ISO/100 divided by the squared aperture: 0.01 × 2 / 16 = 0.00125 in
// the first row. A zero ISO or aperture drops its factor, so the third row keeps 0.5, while a zero
// or negative shutter gives 0, meaning unknown.
TEST(HdrSource, ExposureFromShutterIsoAperture) {
    struct Cas {
        float shutter, iso, aperture;
        double attendu;
    };
    for (const Cas& c : {Cas{0.01f, 200, 4, 0.01 * 2 / 16}, Cas{0, 200, 4, 0}, Cas{0.5f, 0, 0, 0.5},
                         Cas{-1, 100, 2, 0}}) {
        // Below 1 the tolerance is absolute: 0.01f is about 2e-10 away from 0.01, which 1e-9
        // absorbs.
        EXPECT_NEAR(exposureOf(c.shutter, c.iso, c.aperture), c.attendu, 1e-9 * std::max(1.0, c.attendu))
            << c.shutter << " " << c.iso << " " << c.aperture;
    }
}

// One 64-bit value carries both offsets, y in the high half and x in the low half.
TEST(HdrAlign, PackedOffsetsKeepSignedHalves) {
    const int64_t p = packShift(-10, -3);
    EXPECT_EQ(shiftX(p), -10);
    EXPECT_EQ(shiftY(p), -3);
    // With x negative, its sign bits must not spill upwards: an x widened with its sign and merged
    // in would turn the high half into 0xFFFFFFFF and lose y = -3.
    EXPECT_EQ(static_cast<uint64_t>(p) >> 32, 0xFFFFFFFDu);
    EXPECT_EQ(static_cast<uint64_t>(p) & 0xFFFFFFFFu, 0xFFFFFFF6u);
    // Other tests rely on this when they compare a packed offset with plain 0.
    EXPECT_EQ(packShift(0, 0), 0);
}

TEST(HdrAlign, RecoversShiftsOfTheRealPhotoExactly) {
    const MergeImage& ref = photo().image;
    ASSERT_TRUE(isValid(ref));
    struct Cas {
        int contentDx, contentDy;
    };
    for (const Cas c : {Cas{10, 3}, Cas{-40, 25}, Cas{0, 0}}) {
        // The moving frame's content lies contentDx right and contentDy below.
        const MergeImage moving = shiftImage(ref, c.contentDx, c.contentDy);
        const int64_t s = alignMTB(ref, moving, 6);
        // The result is the move that brings the second frame back onto the first, so its sign is
        // opposite to the content's displacement: content 10 to the right gives -10.
        EXPECT_EQ(shiftX(s), -c.contentDx);
        EXPECT_EQ(shiftY(s), -c.contentDy);
    }
}

TEST(HdrAlign, SmallImagesAlignAtFullSizeOnly) {
    MergeImage ref = flat(16, 16, 0.1f);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            for (int c = 0; c < 3; ++c) ref.pixels[(std::size_t(y) * 16 + x) * 3 + c] = 0.9f;
    // The bright square really moved by 3 pixels on each axis, yet the answer is a single pixel
    // towards it. At this size there is no coarser level to start from, and the full-size step
    // reaches only one pixel.
    const int64_t s = alignMTB(ref, shiftImage(ref, 3, 3), 6);
    EXPECT_EQ(shiftX(s), -1);
    EXPECT_EQ(shiftY(s), -1);
    // Frames of different sizes, or an empty one, give 0 and no error, so a zero offset does not
    // prove that two frames were compared.
    EXPECT_EQ(alignMTB(ref, flat(8, 8, 0.5f), 6), 0);
    EXPECT_EQ(alignMTB(MergeImage{}, ref, 6), 0);
}

TEST(HdrAlign, ShiftRepeatsTheEdges) {
    MergeImage m = flat(5, 4, 0);
    // Each red sample encodes its own position as 10y + x, so a wrong source pixel shows up in the
    // value.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) m.pixels[(std::size_t(y) * 5 + x) * 3] = float(10 * y + x);
    const MergeImage s = shiftImage(m, -2, -1);
    // Output (x, y) reads source (x + 2, y + 1), held at the last column and row. Output (0, 0)
    // gives 12, and output (3, 3) would read column 5 of row 4 but repeats the corner, 34.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(s.pixels[(std::size_t(y) * 5 + x) * 3], float(10 * std::min(y + 1, 3) + std::min(x + 2, 4)));
}

TEST(HdrFusion, BracketOfTheRealPhotoGivesItsRadiance) {
    const MergeImage t = truth();
    std::vector<DecodedExposure> poses;
    poses.push_back(bracket(t, 0.25));
    poses.push_back(bracket(t, 1.0));
    // Frame three is shifted by (10, 3), as a hand-held bracket would be.
    DecodedExposure tiree = bracket(t, 4.0);
    // Shifted after clipping, so the frame holds the same values as an unshifted one, only
    // displaced.
    tiree.image = shiftImage(tiree.image, 10, 3);
    poses.push_back(std::move(tiree));
    HdrOptions options;
    // Leaves the result in the units of the truth, so the samples below compare directly.
    options.normalise = false;
    std::vector<std::string> etapes;
    const HdrMergeResult r = mergeHdr(std::move(poses), options,
                                      [&](const std::string& s, int32_t, int32_t) { etapes.push_back(s); }, nullptr);
    ASSERT_TRUE(r.ok) << r.error;
    // The truth's median is near 0.3, so the frames have medians of about 0.075, 0.3 and 1
    // (clipped). The one closest to 0.45 is the middle frame, and its exposure of 1 makes radiance
    // equal to the truth.
    EXPECT_EQ(r.referenceIndex, 1);
    ASSERT_EQ(r.offsets.size(), 3u);
    EXPECT_EQ(r.offsets[0], 0);
    EXPECT_EQ(r.offsets[1], 0);
    EXPECT_EQ(shiftX(r.offsets[2]), -10);
    EXPECT_EQ(shiftY(r.offsets[2]), -3);
    EXPECT_EQ(etapes.front(), "Alignement des poses");
    EXPECT_EQ(etapes.back(), "Fusion HDR terminee");
    // Away from the repeated edges, every sample one exposure saw unclipped.
    std::size_t compte = 0, mauvais = 0;
    // Undoing the shift reads frame three at (x + 10, y + 3), so the last 10 columns and 3 rows
    // would compare against repeated edge pixels.
    for (int y = 0; y < t.height - 3; ++y)
        for (int x = 0; x < t.width - 10; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (std::size_t(y) * t.width + x) * 3 + c;
                const float v = t.pixels[i];
                // At 3.9 the darkest frame still records 0.975 and is unclipped; at 0.002 the
                // brightest one records 0.008.
                if (v < 0.002f || v > 3.9f) continue;
                ++compte;
                if (std::fabs(r.image.pixels[i] - v) > 0.03f * v) ++mauvais;
            }
    // Without a minimum count, an empty selection would pass the ratio test for no reason.
    ASSERT_GT(compte, 1000u);
    EXPECT_LT(double(mauvais) / compte, 0.001) << mauvais << " of " << compte;
}

TEST(HdrFusion, WeightsFollowTheMidToneCurve) {
    // One pixel, two exposures of scale 1 and 2: the blend of the radiances
    // with exp(-(m - 0.5)^2 / 0.23).
    DecodedExposure a, b;
    a.image = flat(1, 1, 0.2f);
    b.image = flat(1, 1, 0.6f);
    a.exposureKnown = b.exposureKnown = true;
    a.exposure = 1;
    b.exposure = 2;
    HdrOptions o;
    o.align = false;
    o.normalise = false;
    const HdrMergeResult r = mergeHdr({a, b}, o, {}, nullptr);
    ASSERT_TRUE(r.ok);
    // Medians 0.2 and 0.6: 0.6 is closer to 0.45, so exposure b is the reference.
    EXPECT_EQ(r.referenceIndex, 1);
    // The squared distances from 0.5 are 0.09 and 0.01, giving weights of about 0.676 and 0.957.
    const double wa = std::exp(-0.09 / 0.23), wb = std::exp(-0.01 / 0.23);
    // Exposures are taken relative to the reference, 1/2 for a and 1 for b, so the radiances are
    // 0.4 and 0.6 and the blend comes to about 0.517.
    const double ta = 0.2 / 0.5, tb = 0.6 / 1.0;
    EXPECT_NEAR(r.image.pixels[0], (wa * ta + wb * tb) / (wa + wb), 1e-5);
}

TEST(HdrFusion, GhostIsSuppressed) {
    const MergeImage t = truth();
    std::vector<DecodedExposure> poses{bracket(t, 0.25), bracket(t, 1.0), bracket(t, 4.0)};
    // Something walked through the brightest frame: a dark block there only.
    // With two usable frames or fewer nothing tells the ghost apart, so the
    // check covers the samples both honest frames saw.
    const int x0 = t.width / 3, y0 = t.height / 3, cote = 40;
    // The value 0.05 in the frame of exposure 4 claims a radiance of 0.0125, far below most of
    // what the two other frames report there.
    for (int y = y0; y < y0 + cote; ++y)
        for (int x = x0; x < x0 + cote; ++x)
            for (int c = 0; c < 3; ++c) poses[2].image.pixels[(std::size_t(y) * t.width + x) * 3 + c] = 0.05f;
    HdrOptions o;
    o.normalise = false;
    // The three frames already coincide, so the measured error comes from the fusion alone.
    o.align = false;
    // Mean relative error inside the block. It returns a value, so the sample count is checked
    // with EXPECT, and the division is guarded separately against n = 0.
    const auto ecart = [&](const HdrMergeResult& r) {
        double somme = 0;
        std::size_t n = 0;
        for (int y = y0; y < y0 + cote; ++y)
            for (int x = x0; x < x0 + cote; ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::size_t i = (std::size_t(y) * t.width + x) * 3 + c;
                    const float v = t.pixels[i];
                    if (v < 0.01f || v > 0.98f) continue;  // both honest frames usable
                    somme += std::fabs(r.image.pixels[i] - v) / v;
                    ++n;
                }
        EXPECT_GT(n, 100u);
        return somme / double(std::max<std::size_t>(n, 1));
    };
    const HdrMergeResult avec = mergeHdr(poses, o, {}, nullptr);
    ASSERT_TRUE(avec.ok);
    EXPECT_LT(ecart(avec), 0.10) << ecart(avec);
    // Zero switches the suppression off. The same poses and the same 0.10 limit are used again, so
    // the two runs differ in this one option.
    o.deghost = 0;
    const HdrMergeResult sans = mergeHdr(poses, o, {}, nullptr);
    ASSERT_TRUE(sans.ok);
    EXPECT_GT(ecart(sans), 0.10) << ecart(sans);  // the block does show without the suppression
}

TEST(HdrFusion, DynamicRangeOfAKnownScene) {
    // A log ramp from 2^-10 to 2^1 seen at x1/4, x1 and x4.
    const int w = 512, h = 64;
    MergeImage t = flat(w, h, 0);
    std::vector<float> lum;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Column 0 holds 1/1024 and column 511 holds 2. Even 2 stays unclipped in the darkest
            // frame, where it is recorded as 0.5.
            const float v = std::exp2(-10.0f + 11.0f * float(x) / float(w - 1));
            for (int c = 0; c < 3; ++c) t.pixels[(std::size_t(y) * w + x) * 3 + c] = v;
            lum.push_back(v);
        }
    std::sort(lum.begin(), lum.end());
    // The range is the log2 ratio between the 99.5 % and 0.1 % ranks. With 64 equal rows, rank
    // 32603 falls in column 509 and rank 32 in column 0, so about 10.96 stops are expected.
    const double attendu = std::log2(lum[std::size_t((lum.size() - 1) * 0.995)] /
                                     lum[std::size_t((lum.size() - 1) * 0.001)]);
    // Normalising multiplies both ranks by the same factor, so the ratio has to stay the same.
    for (bool normalise : {true, false}) {
        HdrOptions o;
        o.normalise = normalise;
        const HdrMergeResult r = mergeHdr({bracket(t, 0.25), bracket(t, 1.0), bracket(t, 4.0)}, o, {}, nullptr);
        ASSERT_TRUE(r.ok);
        EXPECT_NEAR(r.dynamicRangeEv, attendu, 0.2);
    }
    // On an even scene the two ranks are equal and log2(1) is exactly 0.
    const HdrMergeResult plat = mergeHdr({bracket(flat(8, 8, 0.4f), 1), bracket(flat(8, 8, 0.4f), 2)}, {}, {}, nullptr);
    ASSERT_TRUE(plat.ok);
    EXPECT_EQ(plat.dynamicRangeEv, 0.0f);
}

TEST(HdrFusion, IdenticalExposuresGiveTheInputScaled) {
    const MergeImage t = photo().image;
    DecodedExposure e;
    e.image = t;
    // Both frames share this value, so their relative scale is 1. If the absolute exposure were
    // used, the result would be 100 times too bright.
    e.exposure = 0.01;
    e.exposureKnown = true;
    const HdrMergeResult r = mergeHdr({e, e}, {}, {}, nullptr);
    ASSERT_TRUE(r.ok);
    // Equal medians are a tie, and the first frame keeps the role.
    EXPECT_EQ(r.referenceIndex, 0);
    EXPECT_EQ(r.offsets, (std::vector<int64_t>{0, 0}));
    std::vector<float> l;
    for (std::size_t i = 0; i < t.pixels.size(); i += 3)
        l.push_back(0.2126f * t.pixels[i] + 0.7152f * t.pixels[i + 1] + 0.0722f * t.pixels[i + 2]);
    // Default options normalise, so the expected output is the input divided by the luminance at
    // the 99.5 % rank.
    const std::size_t k = std::size_t(std::floor(float(l.size() - 1) * 0.995f));
    std::nth_element(l.begin(), l.begin() + k, l.end());
    // 997 leaves a remainder of 1 when divided by 3, so successive samples go through red, green
    // and blue in turn.
    for (std::size_t i = 0; i < t.pixels.size(); i += 997) {
        const float m = t.pixels[i];
        if (m > 0.002f && m < 0.985f) {
            EXPECT_NEAR(r.image.pixels[i], m / l[k], 1e-4f * (m / l[k]) + 1e-6f);
        }
    }
}

TEST(HdrFusion, ClippedEverywhereTakesTheSampleNearestMidGrey) {
    DecodedExposure a, b;
    a.image = flat(2, 2, 1.0f);
    b.image = flat(2, 2, 0.99f);
    a.image.pixels[0] = 0.001f;  // black in a, clipped in b: b is nearer mid-grey
    b.exposure = 2;
    a.exposureKnown = b.exposureKnown = true;
    HdrOptions o;
    o.normalise = false;
    o.align = false;
    const HdrMergeResult r = mergeHdr({a, b}, o, {}, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.referenceIndex, 1);  // medians 1.0 and 0.99 (0.988 after the bins)
    // Neither sample is usable, so the one nearer 0.5 is taken alone: 0.001 is 0.499 away and 0.99
    // is 0.49 away. Frame b is the reference, so its value passes through unscaled.
    EXPECT_NEAR(r.image.pixels[0], 0.99f, 1e-6);
    EXPECT_NEAR(r.image.pixels[3], 0.99f, 1e-6);
}

// A single frame without a known exposure puts the whole set on medians; known and estimated
// scales are never mixed.
TEST(HdrFusion, MissingShutterMakesEveryScaleTheMedian) {
    DecodedExposure a, b;
    a.image = flat(4, 4, 0.2f);
    b.image = flat(4, 4, 0.4f);
    a.exposureKnown = true;
    a.exposure = 100;  // ignored: b has no shutter time
    HdrOptions o;
    o.normalise = false;
    const HdrMergeResult r = mergeHdr({a, b}, o, {}, nullptr);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.referenceIndex, 1);
    // Medians come from 255 steps: 0.2 falls on 51 and 0.4 on 102, a ratio of 0.5. Both frames
    // then give a radiance of 0.4. Alignment stays on, which changes nothing for a flat frame with
    // repeated edges.
    const float ma = std::floor(255 * 0.2f + 0.5f) / 255, mb = std::floor(255 * 0.4f + 0.5f) / 255;
    const double wa = std::exp(-0.09 / 0.23), wb = std::exp(-0.01 / 0.23);
    const double ta = 0.2 / (ma / mb), tb = 0.4;
    EXPECT_NEAR(r.image.pixels[5], (wa * ta + wb * tb) / (wa + wb), 1e-5);
}

TEST(HdrFusion, Failures) {
    struct Cas {
        std::vector<DecodedExposure> poses;
        const char* texte;
    };
    DecodedExposure petit, grand, vide;
    petit.image = flat(4, 4, 0.5f);
    grand.image = flat(5, 4, 0.5f);
    std::vector<Cas> cas;
    cas.push_back({{}, "la fusion HDR demande au moins deux poses"});
    cas.push_back({{petit}, "la fusion HDR demande au moins deux poses"});
    cas.push_back({{petit, grand}, "les poses n'ont pas toutes les memes dimensions (bracketing incoherent)"});
    // An empty image is caught by the size comparison and has no message of its own.
    cas.push_back({{petit, vide}, "les poses n'ont pas toutes les memes dimensions (bracketing incoherent)"});
    for (Cas& c : cas) {
        const MergeOutput o = fuseHdr(std::move(c.poses), {}, {}, nullptr);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.texte);
        EXPECT_TRUE(o.image.pixels.empty());
    }
}

TEST(HdrFusion, CancelAtEachStepGivesAnnule) {
    const MergeImage t = truth();
    // The token is raised from the progress report of each step in turn.
    for (const char* etape : {"Alignement des poses", "Fusion des expositions"}) {
        // A new token for each step, since one already raised would stop the second run before it
        // reached its step.
        CancelToken jeton;
        const MergeOutput o = fuseHdr({bracket(t, 0.25), bracket(t, 1), bracket(t, 4)}, {},
                                      [&](const std::string& s, int32_t, int32_t) {
                                          if (s == etape) jeton.cancel();
                                      },
                                      &jeton);
        EXPECT_FALSE(o.ok) << etape;
        EXPECT_EQ(o.error, "annule") << etape;
    }
}

TEST(HdrFusion, FuseHdrKeepsTheFirstSourcesMetadata) {
    DecodedExposure a = bracket(flat(8, 8, 0.3f), 1), b = bracket(flat(8, 8, 0.3f), 2);
    a.make = "Canon";
    a.model = "G2";
    b.make = "Autre";
    const MergeOutput o = fuseHdr({a, b}, {}, {}, nullptr);
    ASSERT_TRUE(o.ok) << o.error;
    // Metadata follows the order of the list, whichever frame serves as exposure reference.
    EXPECT_EQ(o.reference.make, "Canon");
    EXPECT_EQ(o.reference.model, "G2");
    EXPECT_EQ(o.image.width, 8);
}

}  // namespace hdr_essai
}  // namespace vantorel::merge
