/*
 * Checks the fine calibration from its JSON text down to single pixels. Settings are read into
 * EtalonnageFinBoitier, prepared once as EtalonnageFinPrepare, then applied through three forms:
 * appliquer, the double formula taken as reference; appliquerRapide, its single-precision
 * counterpart, held to a tolerance; and appliquerLigne, held mostly to the bits of
 * appliquerRapide. The image stage is checked against the same chain, starting from the text
 * carried by a CameraProfile. A last test covers the comparison that tells whether two profiles
 * differ only in downstream settings. Random inputs use fixed seeds, so a failure can be replayed.
 */
#include "engine/ops/camera/fine_calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace vantorel::engine::ops {
namespace {

using json = nlohmann::json;

// Returns the reader's error text, or an empty string when the object is accepted. Only
// std::runtime_error is caught: an exception of the JSON library's own types does not derive from
// it, so it would escape and fail the test instead of passing for a reader message.
std::string messageLu(const json& o) {
    try {
        lireEtalonnageFin(o);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(FineCalibration, ReaderMessages) {
    const json base{{"format", "ardelune-etalonnage-fin-v1"}};
    // Sets one key on a copy of the valid base, replacing it if present. Each case thus keeps a
    // correct format unless it targets the format itself, and the reader gets as far as the key
    // under test.
    auto avec = [&](const char* cle, json v) {
        json o = base;
        o[cle] = std::move(v);
        return o;
    };
    struct Cas {
        json objet;
        // An empty message marks an object that the reader must accept.
        const char* message;
    };
    // The two range cases fix the limits: -100 is accepted, so the bounds are inclusive, while
    // 100.0000001 is refused, so a value is neither rounded nor clamped into range.
    const Cas cas[] = {
        {json::array(), "Étalonnage fin : objet attendu pour etalonnageFin"},
        {avec("autre", 1), "Étalonnage fin : clé inconnue « autre » dans etalonnageFin"},
        {json{{"ombresTeinte", 1}}, "Étalonnage fin : format attendu ardelune-etalonnage-fin-v1"},
        {avec("format", "v2"), "Étalonnage fin : format attendu ardelune-etalonnage-fin-v1"},
        {avec("ombresTeinte", "10"), "Étalonnage fin : « ombresTeinte » n'est pas un nombre"},
        {avec("primaires", json{{"vert", {{"teinte", nullptr}}}}), "Étalonnage fin : « teinte » n'est pas un nombre"},
        {avec("primaires", json{{"vert", {{"teinte", 100.0000001}}}}), "Étalonnage fin : « teinte » hors de [-100, 100]"},
        {avec("primaires", json{{"rouge", {{"teinte", -100}}}}), ""},
        {avec("primaires", 3), "Étalonnage fin : objet attendu pour primaires"},
        {avec("primaires", json{{"bleu", 1}}), "Étalonnage fin : objet attendu pour bleu"},
        {avec("primaires", json{{"bleu", {{"luminance", 1}}}}), "Étalonnage fin : clé inconnue « luminance » dans bleu"},
        {avec("teintes", json{{"cyan", json::object()}}), "Étalonnage fin : clé inconnue « cyan » dans teintes"},
        {avec("teintes", json{{"orange", {{"luminance", "x"}}}}), "Étalonnage fin : « luminance » n'est pas un nombre"},
    };
    for (const Cas& c : cas) EXPECT_EQ(messageLu(c.objet), c.message) << c.objet.dump();
}

// Settings left at zero are not written: a default object gives the format key alone, and reading
// that back must prepare as neutral. The values set below touch the first and last hue ranges,
// fractions, negatives and the upper bound.
TEST(FineCalibration, WriteReadRoundTripAndNeutral) {
    EtalonnageFinBoitier e;
    EXPECT_EQ(ecrireEtalonnageFin(e), (json{{"format", "ardelune-etalonnage-fin-v1"}}));
    EXPECT_TRUE(EtalonnageFinPrepare(lireEtalonnageFin(ecrireEtalonnageFin(e))).neutre);
    e.ombresTeinte = -12.5;
    e.primaires[1][1] = 40;
    e.plages[5][2] = 100;
    e.plages[0][0] = -3;
    const json ecrit = ecrireEtalonnageFin(e);
    // Omission works at both levels: an untouched primary has no object at all, and a touched one
    // lists only its non-zero settings. The reader must restore the absent ones as zero for the
    // final equality to hold.
    EXPECT_FALSE(ecrit["primaires"].contains("rouge"));
    EXPECT_FALSE(ecrit["primaires"]["vert"].contains("teinte"));
    EXPECT_EQ(lireEtalonnageFin(ecrit), e);
}

TEST(FineCalibration, PrimariesMatrix) {
    EtalonnageFinBoitier e;
    e.primaires[0][1] = -100;  // red collapses to its grey weight before normalising rows
    const EtalonnageFinPrepare p(e);
    EXPECT_TRUE(p.primairesActives);
    EXPECT_FALSE(p.teintesActives);
    // Column 0 is (w, w, w) and columns 1, 2 the unit vectors; row r sums to 0.2126 + 1 (r > 0) or 0.2126.
    EXPECT_NEAR(p.matricePrimaires[0], 1.0, 1e-12);
    // Row 1 starts as (0.2126, 1, 0) and sums to 1.2126, so dividing gives about 0.1753 and
    // 0.8247. Row 0 is (0.2126, 0, 0) and becomes (1, 0, 0).
    EXPECT_NEAR(p.matricePrimaires[3], 0.2126 / 1.2126, 1e-12);
    EXPECT_NEAR(p.matricePrimaires[4], 1.0 / 1.2126, 1e-12);
    // A hue rotation keeps rows summing to one and greys grey.
    EtalonnageFinBoitier h;
    h.primaires[2][0] = 60;
    const EtalonnageFinPrepare q(h);
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(q.matricePrimaires[r * 3] + q.matricePrimaires[r * 3 + 1] + q.matricePrimaires[r * 3 + 2], 1.0, 1e-12);
    // With rows summing to one, equal channels stay equal: each output is 0.5 times its row's sum.
    const auto gris = q.appliquer({0.5, 0.5, 0.5});
    EXPECT_NEAR(gris[0], gris[2], 1e-6);
    // Shadow tint: positive pushes dark greys towards magenta, nothing at 18 % and above.
    EtalonnageFinBoitier t;
    t.ombresTeinte = 100;
    const EtalonnageFinPrepare o(t);
    const auto sombre = o.appliquer({0.1, 0.1, 0.1});
    EXPECT_GT(sombre[0], sombre[1]);
    // 0.7 encoded is about 0.45 linear, well past the 18 % limit, whereas the 0.1 above is about
    // 0.01 linear and takes the tint.
    const auto clair = o.appliquer({0.7, 0.7, 0.7});
    EXPECT_NEAR(clair[0], clair[1], 1e-6);
}

TEST(FineCalibration, HueRangeWeights) {
    // Encoded colours of hue 120° and 180° in the opponent plane.
    auto couleur = [](double degres) {
        // The coefficients undo the opponent projection at a fixed radius of 0.2 and leave the
        // Rec. 709 luma at 0.5 for every angle. 120° gives about (0.357, 0.557, 0.357), a pure
        // green hue, and 180° about (0.343, 0.543, 0.543), a cyan.
        const double x = 0.2 * std::cos(degres * M_PI / 180), y = 0.2 * std::sin(degres * M_PI / 180), yc = 0.5;
        return std::array<double, 3>{yc + 0.7874 * x - 0.3712362230889294 * y, yc - 0.2126 * x + 0.2061140461006964 * y,
                                     yc - 0.2126 * x - 0.9485864922785552 * y};
    };
    // Prepares a luminance setting on one hue range, and on a second one when autre is not
    // negative. All other settings stay at zero, so any change comes from the range weights.
    auto avecLuminance = [](int plage, double v, int autre = -1, double w = 0) {
        EtalonnageFinBoitier e;
        e.plages[plage][2] = v;
        if (autre >= 0) e.plages[autre][2] = w;
        return EtalonnageFinPrepare(e);
    };
    const auto c120 = couleur(120);
    const auto a = avecLuminance(3, 40).appliquer(c120);
    const auto b = avecLuminance(3, 40, 4, -100).appliquer(c120);  // bleu weighs 0 at 120°
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9);
    EXPECT_GT(a[1], c120[1]);
    const auto c180 = couleur(180);
    // 180° lies between ranges 3 and 4, which must weigh the same there. With a half each, 40 on
    // one range gives 40 * 0.5 = 20, and 20 on both gives 10 + 10 = 20.
    const auto moitie = avecLuminance(3, 40).appliquer(c180);
    const auto partage = avecLuminance(3, 20, 4, 20).appliquer(c180);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(moitie[i], partage[i], 1e-9);
    // Greys only get clamped.
    const auto g = avecLuminance(0, 100).appliquer({1.2, 1.2, 1.2});
    // Compared exactly: a grey has no hue, so even a luminance of 100 must leave no trace beyond
    // the clamp from 1.2 to 1.
    EXPECT_EQ(g, (std::array<double, 3>{1, 1, 1}));
}

// Red rises and blue falls along x while green rises with y, so neighbouring pixels and rows all
// differ and a misplaced pixel or row shows up in the comparisons.
ImageF32 imageEssai(int w, int h) {
    ImageF32 img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = img.row(y) + 3 * x;
            p[0] = 0.05f + 0.9f * x / w;
            p[1] = 0.3f + 0.5f * y / h;
            p[2] = 0.6f - 0.4f * x / w;
        }
    return img;
}

TEST(FineCalibration, ImageStageRunsTheSinglePrecisionFormWithinToleranceOfTheFormula) {
    CameraProfile neutre;
    neutre.boitierTramevoile = R"({"model":"X","etalonnageFin":{"format":"ardelune-etalonnage-fin-v1"}})";
    const ImageF32 avant = imageEssai(17, 9);
    ImageF32 img = avant;
    appliquerEtalonnageFinBoitier(img, neutre);
    // A block holding only its format is neutral, and the image must keep its exact bits: a round
    // trip through the transfers would already alter some of them.
    EXPECT_EQ(std::memcmp(img.data.data(), avant.data.data(), avant.data.size() * sizeof(float)), 0);
    // Without the quoted key the text is never parsed, even when it is not JSON.
    CameraProfile sansCle;
    sansCle.boitierTramevoile = "{not json etalonnageFin";
    EXPECT_NO_THROW(appliquerEtalonnageFinBoitier(img, sansCle));
    CameraProfile casse;
    casse.boitierTramevoile = R"({"etalonnageFin":{"format":"x"}})";
    EXPECT_THROW(appliquerEtalonnageFinBoitier(img, casse), std::runtime_error);

    CameraProfile actif;
    actif.boitierTramevoile =
        R"({"etalonnageFin":{"format":"ardelune-etalonnage-fin-v1","ombresTeinte":30,"teintes":{"bleu":{"teinte":50}}}})";
    // Prepared straight from the same text, without going through the stage, to give an
    // independent reference for the pixels below.
    const EtalonnageFinPrepare p(lireEtalonnageFin(json::parse(actif.boitierTramevoile)["etalonnageFin"]));
    ImageF32 tout = avant;
    appliquerEtalonnageFinBoitier(tout, actif);
    for (int y = 0; y < avant.height; ++y) {
        // Each row is also processed as an image of its own. Equal bits show that a row's result
        // depends neither on its neighbours nor on how the stage shares out the rows.
        ImageF32 ligne(avant.width, 1);
        std::memcpy(ligne.row(0), avant.row(y), sizeof(float) * 3 * avant.width);
        appliquerEtalonnageFinBoitier(ligne, actif);
        EXPECT_EQ(std::memcmp(ligne.row(0), tout.row(y), sizeof(float) * 3 * avant.width), 0) << y;
        const float* a = avant.row(y) + 3 * 5;
        float rapide[3] = {a[0], a[1], a[2]};
        p.appliquerRapide(rapide);
        // Offset 15 is the red of column 5, the pixel copied above, at three floats per pixel.
        EXPECT_EQ(std::memcmp(tout.row(y) + 15, rapide, sizeof rapide), 0) << y;
        const auto attendu = p.appliquer({a[0], a[1], a[2]});
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rapide[c], attendu[c], 2e-6) << y;
    }
}

// The single-precision form against the double formula, every setting active,
// on random colours in and around [0, 1] and on edge values: within one
// 16-bit level (strong primaries settings amplify the transfer's 1e-6).
TEST(FineCalibration, SinglePrecisionFormWithinOneSixteenBitLevelOfTheFormula) {
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> reglage(-100, 100);
    std::uniform_real_distribution<float> canal(-0.05f, 1.05f);
    const float inf = std::numeric_limits<float>::infinity();
    // Covers zero, a subnormal, the sRGB breakpoint 0.04045, and values far outside [0, 1],
    // infinities included.
    const std::vector<float> bords = {0.0f, 1e-40f, 1.0f, 0.04045f, 0.5f, 1e30f, inf, -inf, -1.0f};
    for (int essai = 0; essai < 12; ++essai) {
        EtalonnageFinBoitier e;
        e.ombresTeinte = reglage(gen);
        for (auto& p : e.primaires)
            for (double& v : p) v = reglage(gen);
        for (auto& p : e.plages)
            for (double& v : p) v = reglage(gen);
        // One setting group alone as well as all together.
        if (essai == 1) e.plages = {};
        // Run 1 leaves only the primaries and the shadow tint, run 2 only the hue ranges; the
        // other ten keep everything active.
        if (essai == 2) e.primaires = {}, e.ombresTeinte = 0;
        const EtalonnageFinPrepare p(e);
        for (int i = 0; i < 20000; ++i) {
            float c[3] = {canal(gen), canal(gen), canal(gen)};
            if (i % 97 == 0) c[i % 3] = bords[(i / 97) % bords.size()];
            // Done after the edge value is placed, so a grey can carry one: at i = 8633, a
            // multiple of both 97 and 89, blue receives -1 and the whole pixel becomes a grey of
            // -1.
            if (i % 89 == 0) c[0] = c[1] = c[2];  // greys
            const auto attendu = p.appliquer({c[0], c[1], c[2]});
            float r[3] = {c[0], c[1], c[2]};
            p.appliquerRapide(r);
            // NaN passes only when both forms give it. Two equal infinities would fail, since
            // their difference is NaN, so the outputs must otherwise be finite.
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE((std::isnan(r[k]) && std::isnan(attendu[k])) || std::fabs(r[k] - attendu[k]) <= 1.0 / 65535)
                    << essai << ": " << c[0] << " " << c[1] << " " << c[2] << " gives " << r[k] << " for " << attendu[k];
        }
        // A NaN must come out as NaN: a clamp built on minimum and maximum can silently turn it
        // into a bound, depending on operand order.
        float nan[3] = {std::nanf(""), 0.5f, 0.5f};
        p.appliquerRapide(nan);
        EXPECT_TRUE(std::isnan(nan[0])) << essai;
    }
}

// With primaries that leave colours as they are, the single-precision form is
// the two sRGB transfers in turn: every 16-bit level of each channel, in every
// octave of both transfers, within 8e-7 relative of the double formula (the
// allowed tolerance of a tabulated power is 1e-5), in the row form too.
TEST(FineCalibration, TransfersOfEverySixteenBitLevelWithinToleranceOfTheFormula) {
    EtalonnageFinBoitier e;
    // Small enough to move the matrix far less than the tolerance, yet not zero, so the settings
    // do not count as neutral and the transfers really run.
    e.primaires[1] = {0, 1e-12};
    const EtalonnageFinPrepare p(e);
    ASSERT_FALSE(p.neutre);
    std::vector<float> ligne;
    for (int v = 0; v <= 65535; ++v) {
        const float c = v / 65535.0f;
        ligne.insert(ligne.end(), {c, 1.0f - c, 0.5f * c});
    }
    // The row is processed in place, so the inputs are kept for the formula and for the failure
    // message.
    const std::vector<float> entree = ligne;
    p.appliquerLigne(ligne.data(), ligne.size() / 3);
    for (std::size_t i = 0; i < entree.size(); i += 3) {
        const auto attendu = p.appliquer({entree[i], entree[i + 1], entree[i + 2]});
        for (int k = 0; k < 3; ++k) {
            const double ecart = std::fabs(ligne[i + k] - attendu[k]);
            // The 1e-9 term keeps the bound usable at an expected value of 0, where a purely
            // relative tolerance would demand equality.
            ASSERT_LE(ecart, 8e-7 * std::fabs(attendu[k]) + 1e-9) << entree[i + k] << " gives " << ligne[i + k];
        }
    }
}

// The row form runs several pixels per vector, and two vectors side by side:
// each pixel must come out with the one-pixel form's very bits, whatever its
// place in the row (paired groups, a single group or the tail), for every
// group of settings and for edge values.
TEST(FineCalibration, RowFormGivesTheOnePixelFormsBits) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> reglage(-100, 100);
    std::uniform_real_distribution<float> canal(-0.05f, 1.05f);
    const float inf = std::numeric_limits<float>::infinity();
    // Both zeros and NaN are included because the comparison below is on bits: it tells -0 from 0
    // and one NaN pattern from another.
    const std::vector<float> bords = {0.0f, -0.0f, 1e-40f, 1.0f, 0.04045f, 0.0031308f, 0.5f, 1e30f, inf, -inf, -1.0f,
                                      std::nanf("")};
    for (int essai = 0; essai < 8; ++essai) {
        EtalonnageFinBoitier e;
        e.ombresTeinte = reglage(gen);
        for (auto& p : e.primaires)
            for (double& v : p) v = reglage(gen);
        for (auto& p : e.plages)
            for (double& v : p) v = reglage(gen);
        if (essai == 1) e.plages = {};
        if (essai == 2) e.primaires = {}, e.ombresTeinte = 0;
        if (essai == 3) e.ombresTeinte = 0;
        const EtalonnageFinPrepare p(e);
        // 31 = 16 + 8 + 4 + 3: two eight-lane groups side by side, one alone, four lanes, then one at a time;
        // 59 = 32 + 16 + 8 + 3: four groups side by side first.
        for (const std::size_t n : {std::size_t(1), std::size_t(7), std::size_t(8), std::size_t(13), std::size_t(31),
                                    std::size_t(59), std::size_t(4099)}) {
            // 1 and 7 never fill an eight-lane group, 13 = 8 + 4 + 1 has no paired groups, and
            // 4099 = 8 * 512 + 3 is a long row with a tail.
            std::vector<float> ligne(3 * n);
            for (std::size_t i = 0; i < ligne.size(); ++i) {
                ligne[i] = canal(gen);
                // The step counts floats, not pixels. As 31 shares no factor with the 24 floats of
                // eight pixels, a long row brings edge values to every channel and lane position.
                if (i % 31 == 0) ligne[i] = bords[(i / 31) % bords.size()];
            }
            for (std::size_t i = 0; i + 3 <= ligne.size(); i += 3 * 11) ligne[i + 1] = ligne[i + 2] = ligne[i];  // greys
            std::vector<float> attendu = ligne;
            // The reference comes from a copy taken before the row form overwrites its input.
            for (std::size_t i = 0; i < n; ++i) p.appliquerRapide(attendu.data() + 3 * i);
            p.appliquerLigne(ligne.data(), n);
            ASSERT_EQ(std::memcmp(ligne.data(), attendu.data(), ligne.size() * sizeof(float)), 0) << essai << " " << n;
        }
    }
}

TEST(FineCalibration, DownstreamOnlyComparison) {
    auto profil = [](const std::string& texte) {
        CameraProfile p;
        p.boitierTramevoile = texte;
        return p;
    };
    struct Cas {
        const char* a;
        const char* b;
        bool aval;
    };
    // A difference in contraste, or inside calibrationExports, counts as downstream, but
    // calibrationExports present on one side only does not, even when empty. Text that is not a
    // JSON object gives false, including two identical arrays.
    const Cas cas[] = {
        {R"({"model":"X","contraste":10})", R"({"model":"X","contraste":20})", true},
        {R"({"model":"X","contraste":10,"calibrationExports":{}})", R"({"model":"X","contraste":20})", false},
        {R"({"model":"X","calibrationExports":{"a":1}})", R"({"model":"X","calibrationExports":{"a":2}})", true},
        {R"({"model":"X","tone":1})", R"({"model":"X","tone":2})", false},
        {R"({"model":"X"})", "not json", false},
        {R"({"model":"X"})", "", false},
        {"[1]", "[1]", false},
    };
    for (const Cas& c : cas) {
        EXPECT_EQ(renduBoitierDiffereSeulementEnAval(profil(c.a), profil(c.b)), c.aval) << c.a << " / " << c.b;
        // The same pair is asked again, so an answer kept from the first call must agree with a
        // computed one.
        EXPECT_EQ(renduBoitierDiffereSeulementEnAval(profil(c.a), profil(c.b)), c.aval) << "remembered " << c.a;
    }
    CameraProfile a = profil(R"({"contraste":1})"), b = profil(R"({"contraste":2})");
    // The texts alone would give true, as only contraste differs; a change in a field outside the
    // text must still turn the answer to false.
    b.wbMul[1] = 1.01;
    EXPECT_FALSE(renduBoitierDiffereSeulementEnAval(a, b));
}

}  // namespace
}  // namespace vantorel::engine::ops
