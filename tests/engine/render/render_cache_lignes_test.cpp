// The resumed render in one pass over the rows: its bytes and snapshots are
// those of the stage loop (a real RAW and extreme pixels), its working
// block reused from frame to frame carries nothing over, and each stage's
// row form gives the bits of its whole-image pass and of its one-pixel
// road, NaN and infinities included.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "catalog/photo_record.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/pipeline.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "tests/engine/render/etage_par_etage.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

const std::string kChart = std::string(ARL_TESTDATA_DIR) + "/raw/colorchart.dng";

// The gesture preview's settings of the chart without stored settings.
DevelopParams lignesReglagesChart() {
    PhotoRecord photo;
    photo.file_path = kChart;
    photo.file_name = "colorchart.dng";
    photo.develop_params = "{}";
    return dragPreviewParams(reglagesEffectifsVierges(photo, nullptr).params);
}

const ImageBuffer& lignesChart() {
    static const ImageBuffer base = [] {
        std::string erreur;
        std::optional<ImageBuffer> demi = loadLinearForDevelop(kChart, true, &erreur, DecodeOptions::Auto, false, nullptr);
        return demi ? reduireAuGrandCote(*demi, 640) : ImageBuffer{};
    }();
    return base;
}

// A source of extreme samples: black, white, saturated primaries and
// secondaries, one-channel spikes and a ramp.
ImageBuffer lignesExtremes() {
    ImageBuffer src;
    src.width = 67;
    src.height = 9;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(src.width) * src.height * 3);
    const uint16_t m = 65535;
    const uint16_t motifs[][3] = {{0, 0, 0}, {m, m, m}, {m, 0, 0}, {0, m, 0}, {0, 0, m},  {m, m, 0},
                                  {0, m, m}, {m, 0, m}, {1, 0, 0}, {m, 1, 1}, {m, m, 1}, {20000, 0, m}};
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            uint16_t* p = &src.pixels[(std::size_t(y) * src.width + x) * 3];
            if ((x + y) % 2 == 0) {
                std::memcpy(p, motifs[(x / 2 + 3 * y) % 12], 3 * sizeof(uint16_t));
            } else {
                for (int c = 0; c < 3; ++c) p[c] = uint16_t((x * 977 + y * 7919 + c * 15013) % 65536);
            }
        }
    return src;
}

RenderOutput lignesPlein(const ImageBuffer& src, const DevelopParams& p) {
    return render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
}

// render() up to its quantisation: the float picture.
ImageF32 lignesFlottant(const ImageBuffer& src, const DevelopParams& p) {
    ContexteRendu contexte;
    std::string message;
    ImageF32 out;
    EXPECT_TRUE(contexteLookRendu(p, PrimairesSortie::Srgb, nullptr, nullptr, contexte, message)) << message;
    EXPECT_TRUE(renderFloat(src, contexte, nullptr, 0, PrimairesSortie::Srgb, false, SectionGpu{}, out, &message))
        << message;
    return out;
}

bool memesBits(const ImageF32& a, const ImageF32& b) {
    return a.width == b.width && a.height == b.height && a.data.size() == b.data.size() &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
}

const NoeudCache* lignesNoeud(const RenderCache& c, Etage e) {
    for (const NoeudCache& n : c.noeuds)
        if (n.etage == static_cast<int>(e)) return &n;
    return nullptr;
}

TEST(RenduEnLignes, ResumedFramesGiveTheStageLoopsBytesAndSnapshot) {
    const DevelopParams base = lignesReglagesChart();
    struct Cas {
        const char* nom;
        ImageBuffer source;
    } cas[] = {{"colorchart.dng", lignesChart()}, {"extremes", lignesExtremes()}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_GT(c.source.width, 0);
        RenderCache cache;
        DevelopParams p = base;
        ASSERT_TRUE(renderCached(c.source, p, cache, 1, nullptr, 0, nullptr, nullptr).error.empty());
        // The first step of a drag resumes in front of the camera colour
        // through the stage loop and leaves a snapshot in front of the
        // exposure; the next ones resume there, a drag of the exposure
        // down and past the shoulder.
        p.exposure = base.exposure + 0.005;
        ASSERT_TRUE(renderCached(c.source, p, cache, 1, nullptr, 0, nullptr, nullptr).error.empty());
        for (double ev : {0.01, -1.3, 0.7, 2.6}) {
            SCOPED_TRACE(ev);
            p.exposure = base.exposure + ev;
            const uint64_t avant = cache.enLignes;
            const RenderOutput o = renderCached(c.source, p, cache, 1, nullptr, 0, nullptr, nullptr);
            ASSERT_TRUE(o.error.empty()) << o.error;
            EXPECT_EQ(cache.enLignes, avant + 1) << "the frame took the stage loop";
            const RenderOutput plein = lignesPlein(c.source, p);
            ASSERT_EQ(o.width, plein.width);
            ASSERT_EQ(o.height, plein.height);
            EXPECT_TRUE(o.rgb == plein.rgb);
            // The snapshot in front of the masks is the float picture itself.
            const NoeudCache* n = lignesNoeud(cache, Etage::Masques);
            ASSERT_NE(n, nullptr);
            EXPECT_TRUE(memesBits(n->image, lignesFlottant(c.source, p)));
        }
    }
}

// The render takes runs of pointwise stages through each row at once: the
// bytes of the stages run one after another, for the camera rendering of a
// real RAW and the plain road of extreme pixels, with edits that give most
// stages a row form, on one participant and on four.
TEST(RenduEnLignes, RunsOfPointwiseStagesGiveTheBytesOfTheStagesOneByOne) {
    DevelopParams edition;
    edition.exposure = 0.35;
    edition.contrast = 18;
    edition.highlights = -35;
    edition.shadows = 28;
    edition.master = {{0, 0}, {64, 58}, {192, 200}, {255, 255}};
    edition.hsl[0] = {4, 10, -5};
    edition.hsl[5] = {-8, 15, 6};
    edition.vibrance = 12;
    edition.saturation = -7;
    edition.colorGrading.shadows = {220, 12, 0};
    edition.colorGrading.highlights = {45, 10, 0};
    edition.detail.colorNoise = 25;
    edition.vignette.amount = -18;
    edition.grain.amount = 12;
    DevelopParams camera = lignesReglagesChart();
    DevelopParams cameraEditee = camera;
    cameraEditee.contrast = edition.contrast, cameraEditee.shadows = edition.shadows;
    cameraEditee.master = edition.master, cameraEditee.hsl = edition.hsl;
    cameraEditee.vibrance = edition.vibrance, cameraEditee.colorGrading = edition.colorGrading;
    DevelopParams v9 = edition;
    v9.renderVersion = 9;
    // Whole-image stages that hand their rows on: dehaze, detail with its
    // luma steps, texture and clarity.
    DevelopParams voisinages = edition;
    voisinages.dehaze = 10;
    voisinages.detail.luminanceNoise = 20;
    voisinages.detail.sharpenAmount = 45;
    voisinages.texture = 15;
    voisinages.clarity = 12;
    DevelopParams voisinagesV9 = voisinages;
    voisinagesV9.renderVersion = 9;
    struct Cas {
        const char* nom;
        ImageBuffer source;
        DevelopParams p;
    } cas[] = {{"chart, camera rendering", lignesChart(), camera},
               {"chart, camera rendering edited", lignesChart(), cameraEditee},
               {"extremes, version 1", lignesExtremes(), edition},
               {"extremes, version 9", lignesExtremes(), v9},
               {"chart, neighbourhood stages, version 1", lignesChart(), voisinages},
               {"extremes, neighbourhood stages, version 9", lignesExtremes(), voisinagesV9}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_GT(c.source.width, 0);
        const RenderOutput attendu = essais::etageParEtage(c.source, c.p);
        for (int participants : {1, 4}) {
            SCOPED_TRACE(participants);
            RowPool pool(participants - 1);
            const ScopedRowPool portee(pool);
            const RenderOutput o = lignesPlein(c.source, c.p);
            ASSERT_TRUE(o.error.empty()) << o.error;
            EXPECT_TRUE(o.rgb == attendu.rgb);
        }
    }
}

TEST(RenduEnLignes, TwoRendersInTurnThroughOneCacheEachGiveTheirOwnPixels) {
    const DevelopParams base = lignesReglagesChart();
    const ImageBuffer& src = lignesChart();
    ASSERT_GT(src.width, 0);
    DevelopParams a = base, b = base;
    a.exposure += 0.8;
    b.exposure -= 1.1;
    const RenderOutput seulA = lignesPlein(src, a), seulB = lignesPlein(src, b);
    ASSERT_FALSE(seulA.rgb == seulB.rgb);
    RenderCache cache;
    ASSERT_TRUE(renderCached(src, base, cache, 1, nullptr, 0, nullptr, nullptr).error.empty());
    ASSERT_TRUE(renderCached(src, b, cache, 1, nullptr, 0, nullptr, nullptr).rgb == seulB.rgb);
    for (int tour = 0; tour < 3; ++tour) {
        SCOPED_TRACE(tour);
        EXPECT_TRUE(renderCached(src, a, cache, 1, nullptr, 0, nullptr, nullptr).rgb == seulA.rgb);
        EXPECT_TRUE(renderCached(src, b, cache, 1, nullptr, 0, nullptr, nullptr).rgb == seulB.rgb);
    }
    EXPECT_EQ(cache.enLignes, 6u);
    // Another source of the same size through the same blocks: its own pixels.
    ImageBuffer autre = src;
    for (std::size_t i = 0; i < autre.pixels.size(); ++i) autre.pixels[i] = uint16_t(65535 - autre.pixels[i]);
    ASSERT_TRUE(renderCached(autre, base, cache, 2, nullptr, 0, nullptr, nullptr).error.empty());
    ASSERT_TRUE(renderCached(autre, b, cache, 2, nullptr, 0, nullptr, nullptr).error.empty());
    EXPECT_TRUE(renderCached(autre, a, cache, 2, nullptr, 0, nullptr, nullptr).rgb == lignesPlein(autre, a).rgb);
    EXPECT_EQ(cache.enLignes, 7u);
}

// Rows of extreme samples: NaN, infinities, negatives, values far above 1,
// denormals and a ramp, in every channel position.
ImageF32 lignesEchantillons() {
    ImageF32 im(61, 5);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float speciaux[] = {nan, inf, -inf, -0.5f, -1e-30f, 0.0f, -0.0f, 1e-40f, 0.18f, 0.5f, 1.0f, 1.0001f, 7.5f, 3e38f};
    for (std::size_t i = 0; i < im.data.size(); ++i)
        im.data[i] = i % 5 == 0 ? speciaux[(i / 5) % 14] : float((i * 2654435761u) % 10007) / 4000.0f - 0.4f;
    return im;
}

ImageF32 parLignes(const ImageF32& src, const std::function<void(float*, std::size_t)>& ligne) {
    ImageF32 im = src;
    for (int y = 0; y < im.height; ++y) ligne(im.row(y), std::size_t(im.width));
    return im;
}

TEST(RenduEnLignes, EachRowFormGivesTheBitsOfItsWholePass) {
    const ImageF32 src = lignesEchantillons();
    const DevelopParams chart = lignesReglagesChart();
    std::array<HslBand, 8> bandes{};
    for (int b = 0; b < 8; ++b) bandes[std::size_t(b)] = {double(b * 13 - 40), double(30 - b * 9), double(b * 7 - 20)};
    ColorGrading grading;
    grading.shadows = {210, 40, -20};
    grading.highlights = {45, 25, 10};
    grading.global = {300, 10, 5};
    SplitToning toning;
    toning.highlightHue = 50;
    toning.highlightSaturation = 30;
    toning.shadowSaturation = 20;
    DevelopParams courbes;
    courbes.parametricCurve.shadows = 30;
    courbes.parametricCurve.highlights = -40;
    courbes.master = {{0, 10}, {90, 70}, {255, 240}};
    courbes.red = {{0, 0}, {128, 150}, {255, 255}};
    const auto echantillons = [](std::function<void(float*, std::size_t)> f) {
        return [f](float* p, std::size_t w) { f(p, 3 * w); };
    };
    struct Cas {
        const char* nom;
        std::function<void(ImageF32&)> entiere;
        std::function<void(float*, std::size_t)> ligne;  // w pixels
    };
    const Cas cas[] = {
        {"exposure gain", [](ImageF32& im) { ops::applyExposure(im, 1.37, true); },
         echantillons(ops::exposureEnLignes(1.37, true))},
        {"exposure shoulder", [](ImageF32& im) { ops::applyExposure(im, -0.6, false); },
         echantillons(ops::exposureEnLignes(-0.6, false))},
        {"hsl mixer", [&](ImageF32& im) { ops::applyHslMixer(im, bandes); }, echantillons(ops::hslMixerEnLignes(bandes))},
        {"grading", [&](ImageF32& im) { ops::applyColorGradingAndSplitToning(im, grading, toning); },
         echantillons(ops::gradingEnLignes(grading, toning))},
        {"curves", [&](ImageF32& im) { applyCurves(im, courbes); }, echantillons(curvesEnLignes(courbes))},
        {"vibrance", [](ImageF32& im) { ops::applyVibranceSaturation(im, 40, -15); },
         [](float* p, std::size_t w) { ops::vibranceSaturationLigne(p, 3 * w, 40, -15); }},
        {"camera tone", [&](ImageF32& im) { ops::appliquerTonBoitier(im, chart.cameraProfile, 0.4); },
         [ton = std::make_shared<ops::TonBoitierEnLignes>(chart.cameraProfile, 0.4)](float* p, std::size_t w) {
             ton->ligne(p, w);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(c.ligne);
        ImageF32 entiere = src;
        c.entiere(entiere);
        EXPECT_FALSE(memesBits(entiere, src)) << "the case changes nothing";
        EXPECT_TRUE(memesBits(parLignes(src, c.ligne), entiere));
    }
    // The lane roads (sixteen, eight, four pixels a step) give the bits of
    // the one-pixel road: each pixel alone through the same pass.
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const ImageF32 entiere = parLignes(src, c.ligne);
        ImageF32 seuls = src;
        for (std::size_t i = 0; i < seuls.data.size(); i += 3) c.ligne(&seuls.data[i], 1);
        EXPECT_TRUE(memesBits(seuls, entiere));
    }
    // Settings that change nothing give no pass.
    EXPECT_FALSE(ops::exposureEnLignes(0.0, true));
    EXPECT_FALSE(ops::exposureEnLignes(std::nan(""), false));
    EXPECT_FALSE(ops::hslMixerEnLignes({}));
    EXPECT_FALSE(ops::gradingEnLignes({}, {}));
    EXPECT_FALSE(curvesEnLignes(DevelopParams{}));
}

TEST(RenduEnLignes, EveryLaneRoadOfTheHslMixerGivesTheFourLaneBits) {
    // The chart's float picture (real colours of every hue) and the extreme
    // samples, through each road by rows: sixteen lanes, eight, four.
    const ImageF32 chart = lignesFlottant(lignesChart(), lignesReglagesChart());
    ASSERT_GT(chart.width, 0);
    std::array<HslBand, 8> bandes{};
    for (int b = 0; b < 8; ++b) bandes[std::size_t(b)] = {double(b * 29 - 100), double(60 - b * 17), double(b * 23 - 80)};
    const auto route = [&](simd::Niveau niveau, bool larges) {
        const auto f = ops::hslMixerEnLignesParVoie(bandes, niveau, larges);
        return [f](float* p, std::size_t w) { f(p, 3 * w); };
    };
    const auto quatre = route(simd::Niveau::sse, false);
    const struct {
        const char* nom;
        std::function<void(float*, std::size_t)> ligne;
    } voies[] = {{"sixteen lanes", route(simd::Niveau::avx2, true)}, {"eight lanes", route(simd::Niveau::avx2, false)}};
    const ImageF32 extremes = lignesEchantillons();
    for (const ImageF32* src : {&chart, &extremes}) {
        const ImageF32 ref = parLignes(*src, quatre);
        EXPECT_FALSE(memesBits(ref, *src));
        for (const auto& v : voies) {
            SCOPED_TRACE(v.nom);
            EXPECT_TRUE(memesBits(parLignes(*src, v.ligne), ref));
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
