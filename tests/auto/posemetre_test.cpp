// The metered Auto: the meter, the corrections of a test render, the warmth
// conversions, and the whole pass on built pictures and on a real RAW file.
#include "auto/posemetre.h"

#include "auto/image_stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "tests/auto/apercus_test_support.h"

namespace vantorel::autoedit {
namespace {

TEST(Posemetre, TheMeter) {
    struct Cas {
        double mediane, ecretes, ev;
    };
    const Cas cas[] = {
        {0.30, 0, 0},     {0.15, 0, 0.76},    {0.5, 0, -0.39},  {0.7, 0, -0.65}, {0.15, 0.01, 0.38},
        {0.15, 0.02, 0},  {0.15, 0.5, 0},     {0.11, 0, 0},     {0.11, 0.3, 0},  {0.12, 0, 0.98},
        {1.0, 0, -0.94},  {0, 0, 0},          {std::nan(""), 0, 0},
        {0.15, -0.2, 0.76}, {0.15, std::nan(""), 0.76}, {0.15, std::numeric_limits<double>::infinity(), 0.76},
    };
    for (const Cas& c : cas)
        EXPECT_DOUBLE_EQ(expositionPosemetre(c.mediane, c.ecretes), c.ev) << c.mediane << " " << c.ecretes;
    for (double m = 0; m <= 1.0; m += 0.001)
        for (double e : {0.0, 0.004, 0.05}) {
            const double ev = expositionPosemetre(m, e);
            EXPECT_GE(ev, -1.5);
            EXPECT_LE(ev, 1.5);
            EXPECT_DOUBLE_EQ(ev * 100, std::round(ev * 100));
        }

    // Calibrated on a reference: the user's deviation from the meter there,
    // within half a stop.
    EXPECT_DOUBLE_EQ(expositionCalee(0.0, 0.5, 0.3, 0), 0.39);       // the meter said -0.39 there, 0 was chosen
    EXPECT_DOUBLE_EQ(expositionCalee(2.0, 0.5, 0.3, 0), 0.5);        // deviation held at +0.5
    EXPECT_DOUBLE_EQ(expositionCalee(-2.0, 0.3, 1.0, 0), -1.44);     // and at -0.5
    EXPECT_DOUBLE_EQ(expositionCalee(std::nan(""), 0.5, 0.15, 0), 0.76);
    EXPECT_DOUBLE_EQ(expositionCalee(1.4, 0.3, 0.12, 0), 1.48);
    EXPECT_DOUBLE_EQ(expositionCalee(0.2, 0.05, 0.3, 0), 0.2);       // an unmetered reference: its own exposure
}

TEST(Posemetre, CorrectionsOfATestRender) {
    PercentilesAffichage n{true, 0.01, 0.02, 0.05, 0.3, 0.6, 0.9, 0.95, 0.0};
    PercentilesAffichage f = n;
    f.p5 = 0.03;
    f.p25 = 0.1;
    CorrectionsMesurees c = correctionsDepuisMesures(n, f, false);
    EXPECT_DOUBLE_EQ(c.ombres, 4.5);
    EXPECT_EQ(c.hautesLumieres, 0);
    f.p25 = 0.001;
    EXPECT_EQ(correctionsDepuisMesures(n, f, false).ombres, 0);
    n.p25 = 0.01;  // crushed already in the neutral render
    f.p25 = 0.1;
    EXPECT_EQ(correctionsDepuisMesures(n, f, false).ombres, 0);

    n = {true, 0.05, 0.1, 0.2, 0.4, 0.6, 0.8, 0.9, 0.001};
    f = {true, 0.05, 0.1, 0.2, 0.4, 0.7, 0.95, 0.99, 0.04};
    c = correctionsDepuisMesures(n, f, false);
    EXPECT_DOUBLE_EQ(c.hautesLumieres, -12);
    f.partEcretee = 0.2;
    EXPECT_EQ(correctionsDepuisMesures(n, f, false).hautesLumieres, -18);
    n.partEcretee = 0.002;  // clipped in the neutral render: left alone
    EXPECT_EQ(correctionsDepuisMesures(n, f, false).hautesLumieres, 0);
    n.partEcretee = 0;
    EXPECT_EQ(correctionsDepuisMesures(n, f, true).hautesLumieres, 0);
    f.valide = false;
    EXPECT_EQ(correctionsDepuisMesures(n, f, false).hautesLumieres, 0);
}

TEST(Posemetre, WarmthConversions) {
    struct Borne {
        int k, attendu;
    };
    for (const Borne& b : {Borne{-24, 0}, Borne{25, 50}, Borne{1530, 1500}, Borne{-26, -50}, Borne{1234, 1250},
                           Borne{-99999, -1500}, Borne{75, 100}, Borne{-75, -100}})
        EXPECT_EQ(chaleurBornee(b.k), b.attendu) << b.k;
    EXPECT_EQ(chaleurDepuisAncienCran(7), 750);
    EXPECT_EQ(chaleurDepuisAncienCran(2), 300);
    EXPECT_EQ(chaleurDepuisAncienCran(-9), -750);

    EXPECT_EQ(temperaturePourChaleur(0, 5500), 0);
    EXPECT_EQ(temperaturePourChaleur(500, 1800), 0);
    EXPECT_EQ(temperaturePourChaleur(500, 26000), 0);
    EXPECT_EQ(temperaturePourChaleur(500, std::nan("")), 0);
    EXPECT_NEAR(temperaturePourChaleur(-1500, 2000), (500 - 1e6 / 1500) / 0.9, 1e-9);  // K2 below 1500 K
    EXPECT_NEAR(temperaturePourChaleur(500, 5000), (200 - 1e6 / 5500) / 0.9, 1e-9);
    EXPECT_GT(temperaturePourChaleur(300, 5500), 0);  // warmer
    EXPECT_LT(temperaturePourChaleur(-300, 5500), 0);
    EXPECT_NEAR(temperaturePourChaleur(1500, 2000), (500 - 1e6 / 3500) / 0.9, 1e-9);
}

TEST(Posemetre, DisplayMeasurements) {
    testauto::Octets o;
    o.remplir(40, 30, 128, 128, 128);
    PercentilesAffichage m = mesurerAffichage(o.rgb.data(), o.largeur, o.hauteur);
    ASSERT_TRUE(m.valide);
    const double gris = std::round(affichageDepuisLineaire(lineaireDepuisAffichage(128 / 255.0)) * 1023) / 1023;
    for (double p : {m.p1, m.p5, m.p25, m.p50, m.p75, m.p95, m.p99}) EXPECT_DOUBLE_EQ(p, gris);
    EXPECT_EQ(m.partEcretee, 0);
    // A quarter of white.
    for (int i = 0; i < 300; ++i) o.rgb[std::size_t(3 * i)] = o.rgb[std::size_t(3 * i + 1)] = o.rgb[std::size_t(3 * i + 2)] = 255;
    m = mesurerAffichage(o.rgb.data(), o.largeur, o.hauteur);
    EXPECT_DOUBLE_EQ(m.partEcretee, 0.25);
    EXPECT_EQ(m.p99, 1.0);
    EXPECT_EQ(m.p50, gris);
    EXPECT_FALSE(mesurerAffichage(nullptr, 4, 4).valide);
    EXPECT_FALSE(mesurerAffichage(o.rgb.data(), 0, 4).valide);
    EXPECT_EQ(lineaireDepuisAffichage(2), 1);
    EXPECT_EQ(affichageDepuisLineaire(-1), 0);
}

// The counted bin and clipping of every byte triple against the encoding
// itself, luma taken as the measurement takes it.
TEST(Posemetre, DisplayBinsOfEveryPixel) {
    const std::array<float, 256>& lin = tableLineaire();
    std::size_t differents = 0, ecretes = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const double luma = 0.2126 * lin[std::size_t(r)] + 0.7152 * lin[std::size_t(g)] + 0.0722 * lin[std::size_t(b)];
                const double d = affichageDepuisLineaire(luma);
                const int attendu = std::clamp(int(d * 1023.0 + 0.5), 0, 1023);
                bool e = false;
                const int bin = binAffichage(uint8_t(r), uint8_t(g), uint8_t(b), &e);
                differents += bin != attendu || e != (d >= 0.99) ? 1 : 0;
                ecretes += e ? 1 : 0;
            }
    EXPECT_EQ(differents, 0u);
    EXPECT_GT(ecretes, 0u);
    bool e = true;
    EXPECT_EQ(binAffichage(0, 0, 0, &e), 0);
    EXPECT_FALSE(e);
    EXPECT_EQ(binAffichage(255, 255, 255, nullptr), 1023);
}

// A linear sRGB picture: a share `sombre` of dark pixels (display about
// 0.03 at neutral) and the rest at the display value `clair`.
ImageBuffer image(double sombre, double clair) {
    ImageBuffer b;
    b.width = 64;
    b.height = 48;
    b.pixels.resize(std::size_t(64 * 48 * 3));
    const auto q = [](double affichage) { return uint16_t(std::lround(lineaireDepuisAffichage(affichage) * 65535)); };
    for (int i = 0; i < 64 * 48; ++i) {
        const uint16_t v = i < int(sombre * 64 * 48) ? q(0.03) : q(clair);
        b.pixels[std::size_t(3 * i)] = b.pixels[std::size_t(3 * i + 1)] = b.pixels[std::size_t(3 * i + 2)] = v;
    }
    return b;
}

TEST(Posemetre, TheMeteredPass) {
    const ImageBuffer sombre = image(0.35, 0.55);
    engine::DevelopParams courants;
    courants.shadows = 5;
    courants.temperature = 11;
    courants.cameraProfile.baselineExposure = 0.25;
    engine::DevelopParams out;
    ResultatAuto r = appliquerAuto(sombre, courants, nullptr, nullptr, 0, &out);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.mesureNeutre.valide);
    EXPECT_DOUBLE_EQ(r.exposition, expositionPosemetre(r.mesureNeutre.p50, r.mesureNeutre.partEcretee));
    EXPECT_LT(r.exposition, 0);
    EXPECT_EQ(out.exposure, r.exposition);
    EXPECT_EQ(out.temperature, 11);  // the white balance is the caller's
    EXPECT_TRUE(r.mesureFinale.valide);
    // The dark third measured crushed after the exposure: a lift, taken
    // over the current 5 and reported as the change made.
    ASSERT_GT(out.shadows, 5);
    EXPECT_DOUBLE_EQ(r.ombres, out.shadows - 5);
    EXPECT_FALSE(r.presetApplique);
    EXPECT_FALSE(r.referenceUtilisee);

    courants.shadows = -20;  // below the lift's range: kept
    r = appliquerAuto(sombre, courants, nullptr, nullptr, 0, &out);
    EXPECT_EQ(out.shadows, -20);
    EXPECT_EQ(r.ombres, 0);

    // A preset: its groups, its exposure added, the lift added to its shadows.
    engine::DevelopParams preset;
    preset.exposure = 0.3;
    preset.shadows = 14;
    preset.vibrance = 40;
    preset.cameraProfile.baselineExposure = 2;
    preset.temperature = -40;
    courants.shadows = 0;
    r = appliquerAuto(sombre, courants, &preset, nullptr, 0, &out);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.presetApplique);
    EXPECT_EQ(out.vibrance, 40);
    EXPECT_EQ(out.temperature, 11);
    EXPECT_EQ(out.cameraProfile.baselineExposure, 0.25);
    EXPECT_DOUBLE_EQ(out.exposure,
                     std::round(std::clamp(0.3 + expositionPosemetre(r.mesureNeutre.p50, r.mesureNeutre.partEcretee),
                                           -1.5, 1.5) * 100) / 100);
    EXPECT_DOUBLE_EQ(out.shadows, 14 + r.ombres);

    // The reference photo itself: its own exposure, beyond the meter's
    // range, and no correction.
    ReferenceTons ref;
    ref.valide = true;
    ref.memePhoto = true;
    ref.exposition = 2.345;
    ref.medianeNeutre = 0.4;
    ref.temperature = -8;
    ref.tint = 3;
    ref.reglages.contrast = 25;
    ref.reglages.geometry.cropLeft = 0.3;
    r = appliquerAuto(sombre, courants, &preset, &ref, 0, &out);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.referenceUtilisee);
    EXPECT_FALSE(r.presetApplique);
    EXPECT_DOUBLE_EQ(out.exposure, 2.35);
    EXPECT_EQ(r.ombres, 0);
    EXPECT_EQ(out.temperature, -8);
    EXPECT_EQ(out.tint, 3);
    EXPECT_EQ(out.contrast, 25);
    EXPECT_EQ(out.geometry.cropLeft, 0);  // geometry is not passed on
    ref.memePhoto = false;
    r = appliquerAuto(sombre, courants, nullptr, &ref, 0, &out);
    EXPECT_DOUBLE_EQ(out.exposure, expositionCalee(2.345, 0.4, r.mesureNeutre.p50, r.mesureNeutre.partEcretee));

    // Refusals leave the output as it was.
    engine::DevelopParams intact;
    intact.exposure = 4;
    ImageBuffer courte = sombre;
    courte.pixels.pop_back();
    EXPECT_FALSE(appliquerAuto(courte, courants, nullptr, nullptr, 0, &intact).ok);
    EXPECT_EQ(intact.exposure, 4);
    EXPECT_FALSE(appliquerAuto(sombre, courants, nullptr, nullptr, 0, nullptr).ok);
    ImageBuffer rec2020 = sombre;
    rec2020.colorState = ImageBuffer::LinearRec2020;  // not a default render's source
    EXPECT_FALSE(appliquerAuto(rec2020, courants, nullptr, nullptr, 0, &intact).ok);
    EXPECT_EQ(intact.exposure, 4);
}

TEST(Posemetre, ClippedHighlightsArePulledBack) {
    // Bright enough that the test render clips: pulled back, and the change
    // reported; a current pull stronger than the measured one stays.
    const ImageBuffer clair = image(0.0, 0.9);
    ImageBuffer moitie = clair;
    for (std::size_t i = 0; i < moitie.pixels.size() / 2; ++i) moitie.pixels[i] = uint16_t(moitie.pixels[i] * 0.7);
    engine::DevelopParams courants;
    engine::DevelopParams preset;
    preset.exposure = 1.5;  // pushes the picture into clipping
    engine::DevelopParams out;
    const ResultatAuto r = appliquerAuto(moitie, courants, &preset, nullptr, 0, &out);
    ASSERT_TRUE(r.ok);
    EXPECT_LT(r.hautesLumieres, 0);
    EXPECT_DOUBLE_EQ(out.highlights, r.hautesLumieres);
    EXPECT_TRUE(r.mesureFinale.valide);
    EXPECT_LT(r.mesureFinale.partEcretee, 1.0);
}

TEST(Posemetre, TheColourChartRaw) {
    const std::filesystem::path chemin = testauto::kDossierTests / "raw" / "colorchart.dng";
    if (!std::filesystem::exists(chemin)) GTEST_SKIP() << "test file absent: " << chemin;
    std::string erreur;
    const std::optional<ImageBuffer> base = testauto::lineaireReduit(chemin, 1024, &erreur);
    ASSERT_TRUE(base) << erreur;
    engine::DevelopParams out;
    const ResultatAuto r = appliquerAuto(*base, engine::DevelopParams{}, nullptr, nullptr, 100, &out);
    ASSERT_TRUE(r.ok);
    EXPECT_GE(out.exposure, -1.5);
    EXPECT_LE(out.exposure, 1.5);
    EXPECT_DOUBLE_EQ(out.exposure * 100, std::round(out.exposure * 100));
    EXPECT_TRUE(r.mesureFinale.valide);
    RecordProperty("exposition", std::to_string(out.exposure));
    RecordProperty("medianeNeutre", std::to_string(r.mesureNeutre.p50));
    RecordProperty("medianeFinale", std::to_string(r.mesureFinale.p50));
    // The final render's median closer to the meter's 0.30 than the neutral one.
    EXPECT_LE(std::abs(r.mesureFinale.p50 - 0.3), std::abs(r.mesureNeutre.p50 - 0.3) + 1e-9);
}

}  // namespace
}  // namespace vantorel::autoedit
