// The cached render: premierEtageAffecte per group, snapshots and their
// eviction, and a property test that the cached render always gives the
// bytes of a full render.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/model/image_buffer.h"
#include "engine/render/output_primaries.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "engine/render/stages.h"
#include "tests/engine/ops/dcp_test_support.h"

namespace vantorel::engine {
namespace {

ImageBuffer cacheSource(int w = 40, int h = 28) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                src.pixels[(std::size_t(y) * w + x) * 3 + c] =
                    uint16_t((x * 1543 + y * 2311 + c * 9001 + (x * y % 7) * 3000) % 60000 + 800);
    return src;
}

// A camera profile with the real DCP that carries a look table.
CameraProfile cacheCameraDcp(const std::string& path = dcptest::kProfilDoubleLook) {
    CameraProfile c;
    c.dcp = path;
    for (int i = 0; i < 9; ++i) c.camToSrgb[std::size_t(i)] = kMatRec2020ToSrgb[std::size_t(i)];
    c.wbMul = {2.1, 1.0, 1.4};
    return c;
}

DevelopParams cacheVersion(int rv) {
    DevelopParams p;
    p.renderVersion = rv;
    return p;
}

RenderOutput cacheFull(const ImageBuffer& src, const DevelopParams& p, float iso = 0) {
    return render(src, p, nullptr, iso, PrimairesSortie::Srgb, false, nullptr, nullptr);
}

RenderOutput cacheRendu(const ImageBuffer& src, const DevelopParams& p, RenderCache& cache, float iso = 0,
                        unsigned long long sig = 1) {
    return renderCached(src, p, cache, sig, nullptr, iso, nullptr, nullptr);
}

std::vector<int> cacheEtages(const RenderCache& c) {
    std::vector<int> v;
    for (const NoeudCache& n : c.noeuds) v.push_back(n.etage);
    std::sort(v.begin(), v.end());
    return v;
}

TEST(StageCache, OneSettingPerGroupReturnsItsStage) {
    struct Case {
        const char* what;
        std::function<void(DevelopParams&)> change;
        Etage expected;
    };
    LocalMask brume;
    brume.effets.atmosphere.densite = 20;
    LocalMask deflou;
    deflou.effets.deflou.actif = true;
    const Case cases[] = {
        {"render version", [](DevelopParams& p) { p.renderVersion = 9; }, Etage::ProfilAppareil},
        {"camera profile", [](DevelopParams& p) { p.cameraProfile.baselineExposure = 0.5; }, Etage::ProfilAppareil},
        {"flat field", [](DevelopParams& p) { p.lcc.enabled = true; }, Etage::LccFlatfield},
        {"negative", [](DevelopParams& p) { p.negative.mode = 1; }, Etage::Negatif},
        {"white balance", [](DevelopParams& p) { p.tint = 4; }, Etage::BalanceBlancs},
        {"lens", [](DevelopParams& p) { p.lens.distortion = false; }, Etage::Optique},
        {"heals", [](DevelopParams& p) { p.heals.emplace_back(); }, Etage::Correcteur},
        {"capture sharpening", [](DevelopParams& p) { p.captureSharpenRadius = 1.5; }, Etage::NetteteCapture},
        {"exposure", [](DevelopParams& p) { p.exposure = 0.3; }, Etage::Exposition},
        {"dehaze", [](DevelopParams& p) { p.dehaze = 10; }, Etage::Dehaze},
        {"look", [](DevelopParams& p) { p.profilLookIntensite = 50; }, Etage::Dehaze},
        {"atmosphere mask", [&](DevelopParams& p) { p.masks.push_back(brume); }, Etage::Dehaze},
        {"tone mapper", [](DevelopParams& p) { p.renderCurveMode = 1; }, Etage::CourbeRendu},
        {"sigmoid skew", [](DevelopParams& p) { p.sigmoidSkew = 0.2; }, Etage::CourbeRendu},
        {"detail", [](DevelopParams& p) { p.detail = DetailSettings{}, p.detail.sharpenAmount = 30; }, Etage::Detail},
        {"deblur mask", [&](DevelopParams& p) { p.masks.push_back(deflou); }, Etage::Detail},
        {"defringe", [](DevelopParams& p) { p.defringe.amount = 5; }, Etage::Defringe},
        {"tone", [](DevelopParams& p) { p.blacks = -5; }, Etage::Tons},
        {"curves", [](DevelopParams& p) { p.blue = {{0, 10}, {255, 255}}; }, Etage::Courbes},
        {"calibration", [](DevelopParams& p) { p.greenHue = 3; }, Etage::Calibration},
        {"mixer", [](DevelopParams& p) { p.hsl[3].sat = 10; }, Etage::MelangeCouleur},
        {"targeted colour", [](DevelopParams& p) { p.targetedColors.emplace_back(); }, Etage::CouleurCiblee},
        {"grading", [](DevelopParams& p) { p.splitToning.balance = 10; }, Etage::Grading},
        {"match look", [](DevelopParams& p) { p.matchLook.enabled = true; }, Etage::AccordModele},
        {"film simulation", [](DevelopParams& p) { p.filmSim.strength = 40; }, Etage::SimulationFilm},
        {"clarity", [](DevelopParams& p) { p.clarity = 20; }, Etage::TextureClarte},
        {"plain mask", [](DevelopParams& p) { p.masks.emplace_back(); }, Etage::Masques},
        {"relief", [](DevelopParams& p) { p.relief.force = 10; }, Etage::Masques},
        {"generative fill", [](DevelopParams& p) { p.genFills.emplace_back(); }, Etage::RemplissageGeneratif},
        {"geometry", [](DevelopParams& p) { p.geometry.rotation = 2; }, Etage::Geometrie},
        {"halation", [](DevelopParams& p) { p.halation.amount = 10; }, Etage::Halation},
        {"diffusion", [](DevelopParams& p) { p.diffusion.amount = 10; }, Etage::Diffusion},
        {"grain", [](DevelopParams& p) { p.grain.amount = 10; }, Etage::Grain},
        {"vignette", [](DevelopParams& p) { p.vignette.amount = -10; }, Etage::Vignette},
    };
    const DevelopParams base = cacheVersion(11);
    EXPECT_EQ(premierEtageAffecte(base, base), kNombreEtages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams b = base;
        c.change(b);
        EXPECT_EQ(premierEtageAffecte(base, b), static_cast<int>(c.expected));
        EXPECT_EQ(premierEtageAffecte(b, base), static_cast<int>(c.expected));
    }
    // Versions above 13 render as 11 does.
    EXPECT_EQ(premierEtageAffecte(cacheVersion(11), cacheVersion(14)), kNombreEtages);
}

// Version 12 decides on what the stages run: without a usable profile it
// renders as 9, and its tone mapper moves the look table between stages.
TEST(StageCache, Version12DecidesOnTheEffectiveRendering) {
    DevelopParams reel = cacheVersion(12);
    reel.cameraProfile = cacheCameraDcp();
    DevelopParams absent = reel;
    absent.cameraProfile.dcp = "/nonexistent/profile.dcp";
    DevelopParams v9 = absent;
    v9.renderVersion = 9;
    EXPECT_EQ(premierEtageAffecte(absent, v9), kNombreEtages) << "both render as version 9";
    DevelopParams sigmoide = reel;
    sigmoide.renderCurveMode = 1;
    EXPECT_EQ(premierEtageAffecte(reel, sigmoide), 0);

    // A node taken in front of the exposure stage must not serve the switch.
    const ImageBuffer src = cacheSource();
    RenderCache cache;
    ASSERT_EQ(cacheRendu(src, reel, cache).rgb, cacheFull(src, reel).rgb);
    DevelopParams expose = reel;
    expose.exposure = 0.4;
    ASSERT_EQ(cacheRendu(src, expose, cache).rgb, cacheFull(src, expose).rgb);
    ASSERT_EQ(cacheEtages(cache), (std::vector<int>{0, 7, 24}));
    sigmoide.exposure = 0.4;
    const RenderOutput full = cacheFull(src, sigmoide);
    ASSERT_FALSE(full.rgb.empty());
    EXPECT_EQ(cacheRendu(src, sigmoide, cache).rgb, full.rgb);
}

TEST(StageCache, SnapshotsFollowTheChanges) {
    const ImageBuffer src = cacheSource();
    DevelopParams p = cacheVersion(11);
    RenderCache cache;
    cacheRendu(src, p, cache);
    EXPECT_EQ(cache.rates, 1u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 24}));

    p.grain.amount = 30;
    EXPECT_EQ(cacheRendu(src, p, cache).rgb, cacheFull(src, p).rgb);
    EXPECT_EQ(cache.succes, 1u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 24, 29}));

    p.exposure = 0.5;
    EXPECT_EQ(cacheRendu(src, p, cache).rgb, cacheFull(src, p).rgb);
    EXPECT_EQ(cache.succes, 2u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 7, 24, 29}));
    for (const NoeudCache& n : cache.noeuds) {
        if (n.etage != 29) { EXPECT_TRUE(noeudValide(n, p, 0)) << n.etage; }
    }

    // Another ISO: nodes from stage 14 on are stale, the one before 7 is not.
    for (const NoeudCache& n : cache.noeuds) EXPECT_EQ(noeudValide(n, p, 400), n.etage < 14) << n.etage;

    // Another source signature drops every node.
    cacheRendu(src, p, cache, 0, 2);
    EXPECT_EQ(cache.rates, 2u);

    // A budget below one snapshot keeps none: every render is a miss.
    RenderCache petit(1000);
    cacheRendu(src, p, petit);
    p.grain.amount = 10;
    EXPECT_EQ(cacheRendu(src, p, petit).rgb, cacheFull(src, p).rgb);
    EXPECT_TRUE(petit.noeuds.empty());
    EXPECT_EQ(petit.rates, 2u);
    EXPECT_EQ(petit.succes, 0u);
}

TEST(StageCache, EvictionDropsTheLeastRecentlyUsed) {
    const ImageBuffer src = cacheSource(8, 4);
    DevelopParams p = cacheVersion(11);
    const uint64_t une = 8 * 4 * 3 * 4;
    RenderCache cache(2 * une);
    cacheRendu(src, p, cache);  // nodes 24 then 0
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 24}));
    p.vignette.amount = -20;  // resumes at 24 (stamped), records 30: the node at 0 goes
    cacheRendu(src, p, cache);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{24, 30}));
}

TEST(StageCache, FailuresClearAndCancellationBeforeTheRunKeeps) {
    const ImageBuffer src = cacheSource();
    DevelopParams p = cacheVersion(11);
    RenderCache cache;
    cacheRendu(src, p, cache);
    ASSERT_TRUE(cache.valide);

    // Cancelled inside the run (resumed from a node): cleared.
    bool cancel = true;
    EXPECT_TRUE(renderCached(src, p, cache, 1, &cancel, 0, nullptr, nullptr).rgb.empty());
    EXPECT_FALSE(cache.valide);
    EXPECT_TRUE(cache.noeuds.empty());

    // Cancelled before the run (a miss, seen after the conversion): kept.
    RenderCache petit(1000);
    cacheRendu(src, p, petit);
    EXPECT_TRUE(renderCached(src, p, petit, 1, &cancel, 0, nullptr, nullptr).rgb.empty());
    EXPECT_TRUE(petit.valide);
    EXPECT_EQ(petit.rates, 2u);

    // A refused look context clears the cache.
    looks::LookPrepare autre = looks::preparerLook(cacheVersion(9), looks::ProfilLookStore("/nonexistent"), nullptr, {});
    const RenderOutput refus = renderCached(src, p, cache, 1, nullptr, 0, nullptr, &autre);
    EXPECT_EQ(refus.error, "Contexte Look préparé pour d'autres réglages");
    EXPECT_FALSE(cache.valide);
    EXPECT_TRUE(cache.noeuds.empty());

    // A refused source leaves it untouched.
    cacheRendu(src, p, cache);
    ImageBuffer vide;
    EXPECT_TRUE(cacheRendu(vide, p, cache).rgb.empty());
    EXPECT_TRUE(cache.valide);
}

TEST(StageCacheDeathTest, TimingLinesNameTheResumePoint) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ARL_TIMING", "1", 1);
            const ImageBuffer src = cacheSource();
            DevelopParams p = cacheVersion(11);
            RenderCache cache;
            cacheRendu(src, p, cache);
            p.grain.amount = 20;
            cacheRendu(src, p, cache);
            std::exit(cache.succes == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0),
        "\\[ARL_TIMING\\] cache_noeud miss reprise=debut noeuds=0 mem=0 Mo hits=0 rates=1\n"
        "(.|\n)*\\[ARL_TIMING\\] cache_noeud hit  reprise=masques noeuds=2 mem=0 Mo hits=1 rates=1\n");
}

// Random sequences of mutations over every group: the cached render always
// gives the bytes of the full render.
TEST(StageCache, CachedRenderEqualsRenderOverRandomSequences) {
    const ImageBuffer src = cacheSource(24, 16);
    using Mutation = std::function<void(DevelopParams&, std::mt19937&)>;
    auto u = [](std::mt19937& r, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(r); };
    const int versions[] = {2, 5, 7, 9, 11, 12, 12, 12, 14};
    const std::vector<Mutation> mutations = {
        [&](DevelopParams& p, std::mt19937& r) { p.renderVersion = versions[r() % std::size(versions)]; },
        [&](DevelopParams& p, std::mt19937&) { p.renderCurveMode = 1 - p.renderCurveMode; },
        [&](DevelopParams& p, std::mt19937& r) {
            p.cameraProfile = r() % 3 == 0 ? cacheCameraDcp("/nonexistent/profile.dcp") : cacheCameraDcp();
        },
        [&](DevelopParams& p, std::mt19937& r) { p.cameraProfile.baselineExposure = u(r, -0.5, 0.5); },
        [&](DevelopParams& p, std::mt19937& r) { p.negative.mode = int(r() % 3), p.negative.baseR = u(r, 0, 0.5); },
        [&](DevelopParams& p, std::mt19937& r) { p.lcc.enabled = r() % 2, p.lcc.coefR[0] = u(r, -0.2, 0.2); },
        [&](DevelopParams& p, std::mt19937& r) { p.temperature = u(r, -30, 30), p.tint = u(r, -20, 20); },
        [&](DevelopParams& p, std::mt19937& r) { p.captureSharpen.amount = u(r, 0, 60); },
        [&](DevelopParams& p, std::mt19937& r) { p.exposure = u(r, -1.5, 1.5); },
        [&](DevelopParams& p, std::mt19937& r) { p.dehaze = u(r, -40, 40); },
        [&](DevelopParams& p, std::mt19937& r) { p.sigmoidContrast = u(r, 1, 2.5), p.sigmoidSkew = u(r, -0.5, 0.5); },
        [&](DevelopParams& p, std::mt19937& r) { p.detail.sharpenAmount = u(r, 0, 80); },
        [&](DevelopParams& p, std::mt19937& r) { p.defringe.amount = u(r, 0, 20); },
        [&](DevelopParams& p, std::mt19937& r) {
            p.contrast = u(r, -50, 50), p.highlights = u(r, -60, 60), p.shadows = u(r, -60, 60);
            p.whites = u(r, -30, 30), p.blacks = u(r, -30, 30);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.master = {{0, u(r, 0, 30)}, {128, u(r, 100, 160)}, {255, 255}};
            p.parametricCurve.darks = u(r, -30, 30);
        },
        [&](DevelopParams& p, std::mt19937& r) { p.redHue = u(r, -30, 30), p.blueSaturation = u(r, -30, 30); },
        [&](DevelopParams& p, std::mt19937& r) {
            p.hsl[r() % 8] = {u(r, -30, 30), u(r, -50, 50), u(r, -30, 30)};
            p.vibrance = u(r, -40, 40), p.saturation = u(r, -40, 40);
        },
        [&](DevelopParams& p, std::mt19937& r) { p.bwEnabled = r() % 4 == 0, p.bwMix[r() % 8] = u(r, -50, 50); },
        [&](DevelopParams& p, std::mt19937& r) {
            if (r() % 2) {
                p.targetedColors.clear();
                return;
            }
            TargetedColor t;
            t.refR = u(r, 0, 1), t.hueShift = u(r, -40, 40), t.satShift = u(r, -40, 40);
            p.targetedColors = {t};
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.colorGrading.midtones = {u(r, 0, 360), u(r, 0, 60), u(r, -20, 20)};
            p.splitToning.shadowSaturation = u(r, 0, 40), p.splitToning.shadowHue = u(r, 0, 360);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.matchLook.enabled = r() % 2, p.matchLook.strength = u(r, 0, 100);
            p.matchLook.srcMean = {0.4, 0.5, 0.45}, p.matchLook.srcStd = {0.2, 0.2, 0.25};
            p.matchLook.refMean = {u(r, 0.3, 0.6), 0.5, 0.4}, p.matchLook.refStd = {0.25, 0.2, 0.2};
        },
        [&](DevelopParams& p, std::mt19937& r) { p.texture = u(r, -50, 50), p.clarity = u(r, -50, 50); },
        [&](DevelopParams& p, std::mt19937& r) { p.halation.amount = u(r, 0, 40), p.diffusion.amount = u(r, 0, 40); },
        [&](DevelopParams& p, std::mt19937& r) { p.grain.amount = u(r, 0, 60), p.grain.size = u(r, 10, 60); },
        [&](DevelopParams& p, std::mt19937& r) { p.vignette.amount = u(r, -60, 60); },
    };
    std::mt19937 rng(20261217);
    for (int seq = 0; seq < 200; ++seq) {
        DevelopParams p = cacheVersion(versions[rng() % std::size(versions)]);
        if (rng() % 2) p.cameraProfile = cacheCameraDcp();
        RenderCache cache(rng() % 4 == 0 ? 3 * 24 * 16 * 12 : RenderCache::kBudgetParDefaut);
        for (int step = 0; step < 6; ++step) {
            const int changes = 1 + int(rng() % 2);
            for (int k = 0; k < changes; ++k) mutations[rng() % mutations.size()](p, rng);
            const float iso = rng() % 5 == 0 ? 800.0f : 100.0f;
            const RenderOutput full = cacheFull(src, p, iso);
            const RenderOutput cached = cacheRendu(src, p, cache, iso);
            ASSERT_TRUE(full.error.empty()) << full.error;
            ASSERT_EQ(cached.rgb, full.rgb) << "sequence " << seq << " step " << step << " version "
                                            << p.renderVersion << " mode " << p.renderCurveMode;
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
