// Render version 13: the camera-rendering stages inside the pipeline.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/camera/fine_calibration.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

using nlohmann::json;

// The knots run from x = 1/16 to x = 2 in 32 steps, with y climbing to 0.98 at the last one. The
// crop keeps 0.75 of each dimension (0.125 to 0.875, 0.25 to 1.0), so the tests below expect 16 x
// 8 to become 12 x 6 and 24 x 12 to become 18 x 9.
json texteCamera() {
    json knots = json::array();
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 16.0, 0.98 * std::pow(i / 32.0, 0.8)});
    return json{{"version", 13},
                {"model", "TEST-RENDU"},
                {"matrix", {{1.1, -0.05, -0.05}, {0.02, 0.95, 0.03}, {0, -0.08, 1.08}}},
                {"entree", {{0.9, 0.1, 0}, {0.05, 0.9, 0.05}, {0, 0.1, 0.9}}},
                {"tone", {{"knots", knots}}},
                {"crop", {0.125, 0.25, 0.875, 1.0}},
                {"gainRouge", 1.05},
                {"gainBleu", 0.95},
                {"equilibreRouges", 0.3},
                {"saturation", 6}};
}

// The profile carries the rendering as serialised text. Keys are dumped in sorted order, so two
// texts differ only where a test changed a value.
DevelopParams reglagesV13(const json& texte) {
    DevelopParams p;
    p.renderVersion = 13;
    p.cameraProfile.boitierTramevoile = texte.dump();
    return p;
}

// Red rises with x, green with y, and blue falls with x, all staying between 0.05 and 0.95. The
// pixels depend only on the size, so a second call with the same size gives an untouched
// reference.
ImageF32 imageCamera(int w, int h) {
    ImageF32 im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = im.row(y) + 3 * x;
            p[0] = 0.05f + 0.9f * x / w;
            p[1] = 0.1f + 0.6f * y / h;
            p[2] = 0.7f - 0.5f * x / w + 0.1f * y / h;
        }
    return im;
}

// Comparing bits rather than values lets a NaN match the same NaN and tells 0 from -0, which the
// extreme colours below need. Sizes are checked first so that memcmp is not asked to read past a
// smaller buffer.
bool memes(const ImageF32& a, const ImageF32& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
}

TEST(RenderCameraStages, StagesRunTheCameraRendering) {
    const DevelopParams p = [] {
        DevelopParams r = reglagesV13(texteCamera());
        r.exposure = 1.5;
        return r;
    }();
    const CameraProfile& cp = p.cameraProfile;
    const auto etage = [&](Etage e, ImageF32& im, const DevelopParams& r, PrimairesSortie prim) {
        applyStage(static_cast<int>(e), im, r, nullptr, 0.0f, prim, false, nullptr);
    };

    ImageF32 a = imageCamera(16, 8), b = a;
    etage(Etage::ProfilAppareil, a, p, PrimairesSortie::Srgb);
    ops::appliquerCouleurBoitier(b, cp);
    EXPECT_EQ(a.width, 12);  // cropped to the camera's frame
    EXPECT_EQ(a.height, 6);
    EXPECT_TRUE(memes(a, b));

    ImageF32 c = imageCamera(10, 4), d = c;
    etage(Etage::CourbeBase, c, p, PrimairesSortie::Srgb);
    ops::appliquerTonBoitier(d, cp, 1.5);
    EXPECT_TRUE(memes(c, d));
    // With curve mode 1 the stage must leave its input as it is, even though the profile still
    // holds a tone curve.
    DevelopParams sigmoide = p;
    sigmoide.renderCurveMode = 1;
    ImageF32 e = imageCamera(10, 4);
    etage(Etage::CourbeBase, e, sigmoide, PrimairesSortie::Srgb);
    EXPECT_TRUE(memes(e, imageCamera(10, 4)));  // the sigmoid replaces the camera tone

    // The display end runs row by row in one pass: the bits of its steps run
    // one after the other on the whole image, with every finishing step of
    // the profile, colours out of gamut and not finite, rows of 29 pixels
    // (the lanes' groups and their remainders), every output primaries.
    json complet = texteCamera();
    // One triple for each of the 9 x 13 x 13 = 1521 nodes announced by shape. The periods 7, 5 and
    // 3 make neighbouring nodes differ: node 8 holds (-1, 0.4, 0.3).
    json delta = json::array();
    for (int i = 0; i < 9 * 13 * 13; ++i) delta.push_back({(i % 7) * 0.5 - 1.5, (i % 5) * 0.4 - 0.8, (i % 3) * 0.3 - 0.3});
    complet["correctionResiduelleExports"] = {{"format", "ardelune-exports-residuel-lab-v1"}, {"model", "TEST-RENDU"},
                                              {"shape", {9, 13, 13}}, {"origin", {0, -96, -96}},
                                              {"step", {12.5, 16, 16}}, {"delta", delta}};
    ops::EtalonnageFinBoitier fin;
    fin.ombresTeinte = 8;
    fin.primaires[0] = {5, -10};
    fin.plages[1] = {6, 10, -5};
    fin.plages[4] = {-8, 12, 4};
    complet["etalonnageFin"] = ops::ecrireEtalonnageFin(fin);
    complet["contraste"] = 4;
    complet["hautesLumieres"] = -10;
    complet["blancs"] = 5;
    complet["vibrance"] = 12;
    DevelopParams riche = reglagesV13(complet);
    riche.exposure = 1.5;
    ImageF32 source = imageCamera(29, 5);
    const float extremes[] = {-0.4f, 1.6f, 0.0f, 1e-40f, std::nanf(""), INFINITY, 3.0f, -0.0f};
    // A stride of 11 floats is not a multiple of 3, so the values fall on blue, green and red in
    // turn: indices 2, 13, 24 and so on up to 79. They stay below 29 x 3 = 87, hence in the first
    // row.
    for (std::size_t i = 0; i < std::size(extremes); ++i) source.data[11 * i + 2] = extremes[i];
    // The finishing's steps one at a time over the whole image: the gains
    // alone, tone, vibrance and saturation, then the two tables alone.
    json seulsGains = complet, seulesTables = complet;
    for (const char* cle : {"contraste", "hautesLumieres", "blancs", "vibrance", "saturation"})
        seulsGains[cle] = 0, seulesTables[cle] = 0;
    seulsGains.erase("correctionResiduelleExports");
    seulsGains.erase("etalonnageFin");
    // The gains are neutral at 1, not at 0, so the loop above cannot reset them.
    seulesTables["gainRouge"] = 1, seulesTables["gainBleu"] = 1;
    const DevelopParams gains = reglagesV13(seulsGains), tables = reglagesV13(seulesTables);
    // The literals repeat the JSON: contraste 4, hautesLumieres -10, blancs 5, vibrance 12, and
    // saturation 6 from texteCamera. Changing one there without changing it here breaks the
    // comparison.
    const auto etapeParEtape = [&](ImageF32& g) {
        ops::appliquerSoupconBoitier(g, gains.cameraProfile, true, 1.5);
        ops::applyTone(g, {4, -10, 0, 5, 0, false, false, false, false});
        ops::applyVibranceSaturation(g, 12, 6);
        ops::appliquerSoupconBoitier(g, tables.cameraProfile, true, 1.5);
    };
    // &p points to const and &riche does not; the cast gives the braced list a single element
    // type.
    for (const DevelopParams* r : {&p, static_cast<const DevelopParams*>(&riche)}) {
        for (PrimairesSortie prim : {PrimairesSortie::Srgb, PrimairesSortie::DisplayP3, PrimairesSortie::AdobeRgb,
                                     PrimairesSortie::ProPhoto}) {
            SCOPED_TRACE(static_cast<int>(prim));
            ImageF32 f = source, g = f;
            etage(Etage::VersAffichage, f, *r, prim);
            ops::versAffichageBoitier(g);
            linearToDisplay(g);
            if (r == &p)
                ops::appliquerSoupconBoitier(g, r->cameraProfile, true, 1.5);
            else
                etapeParEtape(g);
            // The output primaries come last, after the finishing, so the finishing works on the
            // same values whatever prim is.
            ops::convertirAffichageBoitier(g, prim);
            EXPECT_TRUE(memes(f, g));
        }
    }
}

TEST(RenderCameraStages, WholeRenderCropsAndFinishes) {
    ImageBuffer source;
    source.width = 24;
    source.height = 12;
    source.colorState = ImageBuffer::LinearRec2020;
    // The unsigned product wraps modulo 2^32, which scatters the values repeatably between 0 and
    // 49999; i = 1 gives 35761.
    for (int i = 0; i < 24 * 12 * 3; ++i) source.pixels.push_back(static_cast<uint16_t>((i * 2654435761u) % 50000));
    const DevelopParams p = reglagesV13(texteCamera());
    const RenderOutput out = render(source, p, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_TRUE(out.error.empty()) << out.error;
    ASSERT_EQ(out.width, 18);
    ASSERT_EQ(out.height, 9);
    // Neutral develop settings: the camera rendering alone, in pipeline order.
    ImageF32 im = toFloat(source, p);
    // These calls must keep the order of the stages: the first also crops, and each takes the
    // output of the one before it.
    ops::appliquerCouleurBoitier(im, p.cameraProfile);
    ops::appliquerTonBoitier(im, p.cameraProfile, 0);
    ops::versAffichageBoitier(im);
    linearToDisplay(im);
    ops::appliquerSoupconBoitier(im, p.cameraProfile, true, 0);
    EXPECT_EQ(out.rgb, quantize(im).rgb);

    // Without the camera text a version 13 render reports an error instead of falling back to
    // another rendering.
    DevelopParams sansTexte = p;
    sansTexte.cameraProfile.boitierTramevoile.clear();
    EXPECT_EQ(render(source, sansTexte, nullptr, 0.0f, PrimairesSortie::Srgb, false, nullptr, nullptr).error,
              "Rendu v13 sans préparation boîtier");
}

// premierEtageAffecte gives the first stage that a change of settings touches. The finishing keys
// resume at CourbeBase, while the matrix and the crop send the render back to stage 0.
TEST(RenderCameraStages, DownstreamChangesResumeAtTheBaseRendering) {
    const DevelopParams base = reglagesV13(texteCamera());
    struct Cas {
        const char* cle;
        json valeur;
        int etage;
    };
    const Cas cas[] = {
        {"equilibreRouges", 0.5, static_cast<int>(Etage::CourbeBase)},
        {"gainRouge", 1.1, static_cast<int>(Etage::CourbeBase)},
        {"contraste", 8, static_cast<int>(Etage::CourbeBase)},
        {"matrix", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0},
        {"crop", {0, 0, 1, 1}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        json t = texteCamera();
        t[c.cle] = c.valeur;
        DevelopParams autre = reglagesV13(t);
        EXPECT_EQ(premierEtageAffecte(base, autre), c.etage);
        // Toggling lcc touches stage 1, so a CourbeBase case drops to 1. A case already at 0 comes
        // before it and is left out of the check.
        autre.lcc.enabled = !base.lcc.enabled;  // an earlier change still counts first
        if (c.etage != 0) {
            EXPECT_EQ(premierEtageAffecte(base, autre), 1);
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
