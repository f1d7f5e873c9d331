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
#include "engine/color/output_primaries.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "engine/render/stages.h"
#include "engine/ops/effects/film_sim.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/catalog/resources/test_png.h"
#include "tests/engine/ops/camera/dcp_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine {
namespace {

// Checks the cache by comparison: helpers build a synthetic image, a DevelopParams and a
// RenderCache, then the same settings go through the uncached path (cacheFull) and the cached one
// (cacheRendu) and the rgb bytes must match. The first tests fix which stage a settings change
// first touches, since that stage decides how far back a cached render resumes. The next ones
// follow the state that lives in the RenderCache between calls: its nodes, its hit and miss
// counters and its valid flag. So the order of the renders inside a test matters, each one
// starting from what the last left in the cache. The final test drives both paths through seeded
// random mutations.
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

// Everything but the version stays at its default, so two results of this helper differ in
// renderVersion alone.
DevelopParams cacheVersion(int rv) {
    DevelopParams p;
    p.renderVersion = rv;
    return p;
}

// The reference side of the comparisons. It takes no cache, so nothing carries over from one call
// to the next through a RenderCache. Its iso must be the one given to cacheRendu, or the two
// outputs are not comparable.
RenderOutput cacheFull(const ImageBuffer& src, const DevelopParams& p, float iso = 0) {
    return render(src, p, nullptr, iso, PrimairesSortie::Srgb, false, nullptr, nullptr);
}

// `sig` stands for the identity of the source. Its constant default lets successive calls on one
// cache reuse nodes; a caller that wants the source treated as new must pass another value, as
// SnapshotsFollowTheChanges does with 2.
RenderOutput cacheRendu(const ImageBuffer& src, const DevelopParams& p, RenderCache& cache, float iso = 0,
                        unsigned long long sig = 1) {
    return renderCached(src, p, cache, sig, nullptr, iso, nullptr, nullptr);
}

// Sorting makes the result independent of the order in which nodes are stored. Duplicates are
// kept, so two nodes at one stage would break the expected lists instead of being hidden.
std::vector<int> cacheEtages(const RenderCache& c) {
    std::vector<int> v;
    for (const NoeudCache& n : c.noeuds) v.push_back(n.etage);
    std::sort(v.begin(), v.end());
    return v;
}

// Each case changes one setting on a copy of the same base and names the first stage that must run
// again. A new settings group needs its own row here.
TEST(StageCache, OneSettingPerGroupReturnsItsStage) {
    struct Case {
        const char* what;
        std::function<void(DevelopParams&)> change;
        Etage expected;
    };
    // These two masks carry an effect that acts earlier than masks do. An empty mask maps to
    // Masques, but one with `densite` 20 must pull the restart back to Dehaze, and one with
    // `deflou` active to Detail. A resume at Masques would leave the effect out of the picture.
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
    // Equal settings give kNombreEtages, the value that means no stage is affected, and not 0,
    // which means that everything must run again.
    EXPECT_EQ(premierEtageAffecte(base, base), kNombreEtages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams b = base;
        c.change(b);
        EXPECT_EQ(premierEtageAffecte(base, b), static_cast<int>(c.expected));
        // The comparison must give the same stage both ways: removing a setting invalidates as
        // much as adding it does.
        EXPECT_EQ(premierEtageAffecte(b, base), static_cast<int>(c.expected));
    }
    // Versions above 13 render as 11 does.
    EXPECT_EQ(premierEtageAffecte(cacheVersion(11), cacheVersion(14)), kNombreEtages);
}

// Version 12 decides on what the stages run: without a usable profile it
// renders as 9, and its tone mapper moves the look table between stages.
TEST(StageCache, Version12DecidesOnTheEffectiveRendering) {
    // Three settings are derived from one another: `reel` has the real DCP, `absent` differs from
    // it only by the path, and `v9` differs from `absent` only by the version number. The
    // comparison of the last two therefore isolates the version.
    DevelopParams reel = cacheVersion(12);
    reel.cameraProfile = cacheCameraDcp();
    DevelopParams absent = reel;
    absent.cameraProfile.dcp = "/nonexistent/profile.dcp";
    DevelopParams v9 = absent;
    v9.renderVersion = 9;
    EXPECT_EQ(premierEtageAffecte(absent, v9), kNombreEtages) << "both render as version 9";
    DevelopParams sigmoide = reel;
    sigmoide.renderCurveMode = 1;
    // Unlike the "tone mapper" row at version 11, which restarts at CourbeRendu, the same switch
    // at version 12 with a real profile goes back to stage 0.
    EXPECT_EQ(premierEtageAffecte(reel, sigmoide), 0);

    // A node taken in front of the exposure stage must not serve the switch.
    const ImageBuffer src = cacheSource();
    // Two renders prepare the trap. The first leaves nodes at 0 and 24, and the exposure change
    // adds one at 7. That node at 7 is the tempting but wrong resume point for the switch that
    // follows.
    RenderCache cache;
    ASSERT_EQ(cacheRendu(src, reel, cache).rgb, cacheFull(src, reel).rgb);
    DevelopParams expose = reel;
    expose.exposure = 0.4;
    ASSERT_EQ(cacheRendu(src, expose, cache).rgb, cacheFull(src, expose).rgb);
    // Guards the setup: without a node at 7, the last comparison would pass without having tested
    // anything.
    ASSERT_EQ(cacheEtages(cache), (std::vector<int>{0, 7, 24}));
    // Takes the exposure of the previous render, so that the curve mode is the only difference
    // between the two.
    sigmoide.exposure = 0.4;
    const RenderOutput full = cacheFull(src, sigmoide);
    // Two failed renders would both give empty bytes and compare equal, so the reference must be
    // shown to hold a picture first.
    ASSERT_FALSE(full.rgb.empty());
    EXPECT_EQ(cacheRendu(src, sigmoide, cache).rgb, full.rgb);
}

TEST(StageCache, SnapshotsFollowTheChanges) {
    const ImageBuffer src = cacheSource();
    DevelopParams p = cacheVersion(11);
    RenderCache cache;
    cacheRendu(src, p, cache);
    // `rates` counts misses and `succes` counts hits. The first render has nothing to resume from,
    // so it is a miss.
    EXPECT_EQ(cache.rates, 1u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 24}));

    // Grain first affects stage 29. The render resumes from the node at 24, the latest one in
    // front of that stage, and leaves a new node at 29, so that a further grain change can restart
    // right there.
    p.grain.amount = 30;
    EXPECT_EQ(cacheRendu(src, p, cache).rgb, cacheFull(src, p).rgb);
    EXPECT_EQ(cache.succes, 1u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 24, 29}));

    // Exposure acts at stage 7, so the nodes at 24 and 29 no longer fit and only the one at 0 can
    // serve. It is still a hit, and the run records a node at 7.
    p.exposure = 0.5;
    EXPECT_EQ(cacheRendu(src, p, cache).rgb, cacheFull(src, p).rgb);
    EXPECT_EQ(cache.succes, 2u);
    EXPECT_EQ(cacheEtages(cache), (std::vector<int>{0, 7, 24, 29}));
    for (const NoeudCache& n : cache.noeuds) {
        // The node at 24 was taken again during this run and matches the new exposure. The one at
        // 29 is left out of the check because it may still date from the earlier exposure: being
        // listed in the cache does not make a node usable, noeudValide decides that.
        if (n.etage != 29) { EXPECT_TRUE(noeudValide(n, p, 0)) << n.etage; }
    }

    // Another ISO: nodes from stage 14 on are stale, the one before 7 is not.
    for (const NoeudCache& n : cache.noeuds) EXPECT_EQ(noeudValide(n, p, 400), n.etage < 14) << n.etage;

    // Another source signature drops every node.
    cacheRendu(src, p, cache, 0, 2);
    // The settings have not changed since the last render, so the signature alone causes this
    // second miss.
    EXPECT_EQ(cache.rates, 2u);

    // A budget below one snapshot keeps none: every render is a miss.
    RenderCache petit(1000);
    // At three channels of four bytes, a 40 x 28 snapshot takes 40 * 28 * 3 * 4 = 13440 bytes, far
    // above the budget of 1000. The render must still succeed, just without leaving a node.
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
    // Size in bytes of one snapshot of the 8 x 4 source: three channels of four bytes per pixel,
    // 384 in all. The budget of twice that, 768, holds exactly two nodes, and a third would need
    // 1152. Changing the source size means changing this product too.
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
    CancelToken cancel(true);
    // The token is cancelled from the start and the settings match the previous render, so the
    // call finds a node and meets the cancellation inside the run. The result is empty and the
    // nodes go with it.
    EXPECT_TRUE(renderCached(src, p, cache, 1, &cancel, 0, nullptr, nullptr).rgb.empty());
    EXPECT_FALSE(cache.valide);
    EXPECT_TRUE(cache.noeuds.empty());

    // Cancelled before the run (a miss, seen after the conversion): kept.
    RenderCache petit(1000);
    // The tiny budget keeps no node, so the next call has to take the miss path even though the
    // settings are the same. That is what separates this case from the one above.
    cacheRendu(src, p, petit);
    EXPECT_TRUE(renderCached(src, p, petit, 1, &cancel, 0, nullptr, nullptr).rgb.empty());
    EXPECT_TRUE(petit.valide);
    // The cancelled call has already been counted as a miss by the time it stops.
    EXPECT_EQ(petit.rates, 2u);

    // A refused look context clears the cache.
    looks::LookPrepare autre = looks::preparerLook(cacheVersion(9), looks::ProfilLookStore("/nonexistent"), nullptr, {});
    // The context was prepared for version 9 while `p` is at version 11, and this mismatch is what
    // gets it refused. The message is compared in full, so rewording it in the engine breaks this
    // test.
    const RenderOutput refus = renderCached(src, p, cache, 1, nullptr, 0, nullptr, &autre);
    EXPECT_EQ(refus.error, "Contexte Look préparé pour d'autres réglages");
    EXPECT_FALSE(cache.valide);
    EXPECT_TRUE(cache.noeuds.empty());

    // A refused source leaves it untouched.
    cacheRendu(src, p, cache);
    // A default ImageBuffer holds no picture. The cache was filled again just before, so that its
    // valid flag is true going in and the check after the call means something.
    ImageBuffer vide;
    EXPECT_TRUE(cacheRendu(vide, p, cache).rgb.empty());
    EXPECT_TRUE(cache.valide);
}

TEST(StageCacheDeathTest, TimingLinesNameTheResumePoint) {
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which matters when the process may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process whose error output is matched against the pattern. Its
    // cache is out of the parent's reach, so the hit count comes back through the exit code. The
    // variable is set inside the statement, so the other tests do not see it. Two snapshots of
    // 13440 bytes are far below one Mo, hence mem=0 on the second line too.
    EXPECT_EXIT(
        {
            const testopt::Variables timing({{"ARL_TIMING", "1"}});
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

// A 12 x 8 raster mask holding an ellipse of random place and size, its
// edge softened by `bord`.
ops::RasterMaskData cacheRaster(std::mt19937& r, double bord) {
    // The weights are 12 * 8 = 96 values, either 0 or 255, and softening comes only from `bord`.
    ops::RasterMaskData m;
    m.width = 12;
    m.height = 8;
    m.weights.resize(96);
    // The centre falls in 2..9 by 2..5 and the radii in 2..5 by 1..3. No radius can be zero, so
    // the divisions below are defined, and the centre is always inside the raster, so the ellipse
    // is never empty.
    const double cx = 2 + r() % 8, cy = 2 + r() % 4, rx = 2 + r() % 4, ry = 1 + r() % 3;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            // With centre (2, 2) and radii 2 and 1, the pixel (4, 2) gives dx = 1 and is still
            // inside at 255, while (5, 2) gives dx = 1.5 and gets 0.
            m.weights[std::size_t(y) * 12 + x] = dx * dx + dy * dy <= 1 ? 255 : 0;
        }
    m.bord = bord;
    // Runs last, once the size, the weights and `bord` are all in place. A caller that changes one
    // of them afterwards has to prepare the edge again.
    ops::rasterMaskPreparerBord(&m);
    return m;
}

// Random sequences of mutations over every settings group (the look profile
// aside: it needs a published look): the cached render always gives the
// bytes of the full render.
TEST(StageCache, CachedRenderEqualsRenderOverRandomSequences) {
    const ImageBuffer src = cacheSource(48, 32);  // long enough for a lens blur of a pixel
    // A depth map (near on the left, far on the right) for the depth light,
    // the atmosphere, the lens blur and depth masks; a film table.
    testres::TempDir tmp;
    // The file lives in `tmp`, which must stay in scope for the whole test because the renders
    // refer to the map by its path.
    const std::string carte = (tmp.path() / "profondeur.png").string();
    testres::writeFile(carte, testpng::png(3, 1, 8, 0, {30, 128, 230}));
    // Eight entries of three floats, with red varying fastest. Red and green are crossed on
    // purpose of effect: the entry r = 1, g = 0, b = 0 gives {0.1, 0.9, 0.2}, so the table is far
    // from neutral and shows in the picture.
    auto film = std::make_shared<Clut3D>();
    film->size = 2;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                film->values.insert(film->values.end(), {0.1f + 0.8f * g, 0.9f * r, 0.2f + 0.6f * b});
    // Registers the table under the name that the film mutation puts in `clut`.
    filmsim::put("cache-film", film);
    using Mutation = std::function<void(DevelopParams&, std::mt19937&)>;
    auto u = [](std::mt19937& r, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(r); };
    // Version 12 fills three of the nine slots, so it is drawn a third of the time. Its rendering
    // depends on the profile and the tone mapper, which gives the cache more cases to get wrong.
    const int versions[] = {2, 5, 7, 9, 11, 12, 12, 12, 14};
    // The mutations change `p` in place and keep what earlier ones set, so settings pile up along
    // a sequence. Several also clear their group now and then, because going back to neutral must
    // invalidate nodes just as well. They draw only from the generator they are given, which keeps
    // a sequence repeatable.
    const std::vector<Mutation> mutations = {
        [&](DevelopParams& p, std::mt19937& r) { p.renderVersion = versions[r() % std::size(versions)]; },
        [&](DevelopParams& p, std::mt19937&) { p.renderCurveMode = 1 - p.renderCurveMode; },
        [&](DevelopParams& p, std::mt19937& r) {
            // One draw in three points at a missing DCP, so sequences move between usable and
            // unusable profiles.
            p.cameraProfile = r() % 3 == 0 ? cacheCameraDcp("/nonexistent/profile.dcp") : cacheCameraDcp();
        },
        [&](DevelopParams& p, std::mt19937& r) {
            if (r() % 2) p.cameraProfile = cacheCameraDcp();
            p.cameraProfile.baselineExposure = u(r, -0.5, 0.5);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.negative.mode = int(r() % 3);
            p.negative.baseR = u(r, 0.2, 0.6), p.negative.baseG = u(r, 0.2, 0.6), p.negative.baseB = u(r, 0.2, 0.6);
        },
        [&](DevelopParams& p, std::mt19937& r) { p.lcc.enabled = r() % 2, p.lcc.coefR[0] = u(r, -0.2, 0.2); },
        [&](DevelopParams& p, std::mt19937& r) { p.temperature = u(r, -30, 30), p.tint = u(r, -20, 20); },
        [&](DevelopParams& p, std::mt19937& r) {
            p.captureSharpen.amount = u(r, 0, 60), p.captureSharpenRadius = u(r, 0.5, 2.5);
        },
        [&](DevelopParams& p, std::mt19937& r) { p.exposure = u(r, -1.5, 1.5); },
        [&](DevelopParams& p, std::mt19937& r) { p.dehaze = u(r, -40, 40); },
        [&](DevelopParams& p, std::mt19937& r) {
            // Half the draws force curve mode 1; the others leave the mode alone, so the sigmoid
            // values also change while the other mode is active.
            if (r() % 2) p.renderCurveMode = 1;
            p.sigmoidContrast = u(r, 1, 2.5), p.sigmoidSkew = u(r, -0.5, 0.5);
        },
        [&](DevelopParams& p, std::mt19937& r) { p.detail.sharpenAmount = u(r, 0, 80); },
        [&](DevelopParams& p, std::mt19937& r) { p.defringe.amount = u(r, 0, 40), p.defringe.hueDeg = u(r, 0, 360); },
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
        [&](DevelopParams& p, std::mt19937& r) {
            GeometrySettings& g = p.geometry;
            // Starts from neutral each time, so the five cases do not add up and the default case
            // really removes the geometry.
            g = {};
            switch (r() % 5) {
                case 0: g.angleDeg = u(r, -10, 10), g.cropLeft = u(r, 0, 0.2), g.cropBottom = u(r, 0.8, 1); break;
                case 1: g.flipH = r() % 2, g.flipV = r() % 2, g.quarterTurns = int(r() % 4); break;
                case 2: g.perspVert = u(r, -40, 40), g.perspHorz = u(r, -40, 40), g.limiterCadre = r() % 2; break;
                case 3: g.rotation = u(r, -5, 5), g.aspect = u(r, -30, 30), g.echelle = u(r, 80, 120); break;
                default: break;  // back to neutral
            }
        },
        [&](DevelopParams& p, std::mt19937& r) {
            if (r() % 3 == 0) {
                p.masks.clear();
                return;
            }
            LocalMask m;
            const LocalMask::Type types[] = {LocalMask::Type::Radial, LocalMask::Type::Raster, LocalMask::Type::Depth};
            m.type = types[r() % 3];
            // The fields of all three types are filled whatever type was drawn; the type alone
            // selects between them.
            m.depth.map = carte, m.depth.min = u(r, 0, 0.5), m.depth.max = u(r, 0.5, 1);
            m.cx = u(r, 0.2, 0.8), m.cy = u(r, 0.2, 0.8), m.rx = u(r, 0.1, 0.5), m.ry = u(r, 0.1, 0.5);
            m.raster = cacheRaster(r, u(r, 0, 60));
            m.opacity = u(r, 20, 100);
            m.inverted = r() % 4 == 0;
            if (r() % 2) m.adjust.exposure = u(r, -1, 1), m.adjust.saturation = u(r, -50, 50);
            // Draws at most one effect per mask: 0 to 4 pick one, 5 leaves the mask with none.
            // Since the adjustments above are drawn apart, a mask can carry an effect alone,
            // adjustments alone, both or neither.
            switch (r() % 6) {
                case 0: m.effets.halation.amount = u(r, 10, 60); break;
                case 1: m.effets.diffusion.amount = u(r, 10, 60); break;
                case 2: m.effets.grain = {u(r, 10, 80), u(r, 10, 60), 50, 0, u(r, 0, 40)}; break;
                case 3: m.effets.atmosphere.densite = u(r, 10, 60); break;
                case 4: m.effets.deflou.actif = true; break;
                default: break;
            }
            // Keeps the stack at three masks at most. Once it is full, a random one is replaced,
            // which tests a change in the middle of the list and not just at its end.
            if (p.masks.size() < 3) p.masks.push_back(m);
            else p.masks[r() % p.masks.size()] = m;
        },
        [&](DevelopParams& p, std::mt19937& r) {
            if (r() % 3 == 0) {
                p.heals.clear();
                return;
            }
            HealSpot h;
            h.mode = int32_t(r() % 3);
            h.cx = u(r, 0.2, 0.8), h.cy = u(r, 0.2, 0.8), h.radius = u(r, 0.05, 0.15);
            h.dx = u(r, -0.3, 0.3), h.dy = u(r, -0.2, 0.2), h.seed = uint32_t(r());
            if (r() % 3 == 0) h.stroke = {{u(r, 0.2, 0.5), u(r, 0.2, 0.5)}, {u(r, 0.5, 0.8), u(r, 0.5, 0.8)}};
            p.heals.push_back(h);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.lens.embarquee.avecVignetage = r() % 2;
            p.lens.embarquee.vignetage = {u(r, 0, 0.8), 0, 0, 0, 0};
            p.lens.embarquee.avecDistorsion = r() % 2;
            p.lens.embarquee.distorsion = {u(r, -0.05, 0.05), 0, 0, 0};
            p.lens.enabled = r() % 4 != 0;
        },
        [&](DevelopParams& p, std::mt19937& r) {
            PortraitSettings& po = p.portrait;
            po.visages = r() % 4 == 0 ? 0 : 1;
            po.boite = {0.2, 0.2, 0.8, 0.8}, po.echelle = 0.5;
            po.peau = cacheRaster(r, 0), po.visage = cacheRaster(r, 0), po.blancs = cacheRaster(r, 0);
            po.lissage = u(r, 0, 60), po.eclairer = u(r, 0, 60), po.blancYeux = u(r, 0, 60);
            po.imperfections = u(r, 0, 100);
            po.taches = {{u(r, 0.3, 0.7), u(r, 0.3, 0.7), 0.05, 0.1, 0, u(r, 0, 1)}};
        },
        [&](DevelopParams& p, std::mt19937& r) { p.relief.force = u(r, -60, 60), p.relief.epargnerVisages = r() % 2; },
        [&](DevelopParams& p, std::mt19937& r) {
            p.paysage.ciel = u(r, 0, 80), p.paysage.vegetation = u(r, 0, 80), p.paysage.heureDoree = u(r, 0, 60);
            p.paysage.analyse = true;
            p.paysage.masqueCiel = cacheRaster(r, u(r, 0, 40)), p.paysage.masqueVegetation = cacheRaster(r, 0);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            LumiereProfondeurSettings& l = p.lumiereProfondeur;
            l.intensite = u(r, 0, 80), l.avant = u(r, -1, 1), l.arriere = u(r, -1, 1), l.chaleurAvant = u(r, -40, 40);
            l.sourceX = u(r, 0, 1), l.zoneIncluse = r() % 2 ? cacheRaster(r, 0) : ops::RasterMaskData{};
            // An empty path, one draw in four, covers the case with no depth map.
            l.carte = r() % 4 ? carte : std::string();
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.atmosphere.densite = u(r, 0, 70), p.atmosphere.brume = r() % 2, p.atmosphere.teinte = u(r, 0, 360);
            p.atmosphere.carte = r() % 4 ? carte : std::string();
        },
        [&](DevelopParams& p, std::mt19937& r) {
            AccentSettings& a = p.accent;
            a.intensite = u(r, 0, 100), a.analyse = r() % 2;
            a.exposition = u(r, -0.5, 0.5), a.temperature = u(r, -20, 20), a.teinte = u(r, -20, 20);
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.filmSim.strength = u(r, 0, 100);
            // No table, the one registered above, and a name that was never registered.
            const char* tables[] = {"", "cache-film", "absente"};
            p.filmSim.clut = tables[r() % 3];
        },
        [&](DevelopParams& p, std::mt19937& r) {
            if (r() % 3 == 0) {
                p.genFills.clear();
                return;
            }
            GenFillSettings f;
            f.side = 4;
            // Side 4 with three bytes per pixel makes 48 bytes; `side` and the size of `px` have
            // to change together.
            f.px.resize(4 * 4 * 3);
            for (uint8_t& v : f.px) v = uint8_t(r());
            f.wx = u(r, 0, 0.6), f.wy = u(r, 0, 0.6), f.ws = u(r, 0.1, 0.4);
            if (r() % 2) f.mask = cacheRaster(r, u(r, 0, 50));
            p.genFills = {f};
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.detourage.sujet = cacheRaster(r, u(r, 0, 50));
            p.detourage.fond = int32_t(r() % 3), p.detourage.flou = u(r, 0, 80);
            p.detourage.couleur = {u(r, 0, 1), u(r, 0, 1), u(r, 0, 1)};
        },
        [&](DevelopParams& p, std::mt19937& r) {
            p.flouObjectif.actif = r() % 4 != 0, p.flouObjectif.intensite = u(r, 10, 100);
            p.flouObjectif.plan = u(r, -1, 100), p.flouObjectif.pdc = u(r, 0, 30);
            p.flouObjectif.carte = r() % 4 ? carte : "/nonexistent/depth.png";
        },
    };
    // Each mutation reaches the picture from a neutral start within a few
    // draws: one that never does would test nothing.
    const DevelopParams neutre = cacheVersion(12);
    // One reference serves all the mutations, since each attempt below starts again from the same
    // neutral settings.
    const RenderOutput base = cacheFull(src, neutre);
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        std::mt19937 r{uint32_t(i)};
        bool agit = false;
        // A single draw may do nothing, for instance when it clears a list that is already empty.
        // Twenty attempts on fresh copies allow for that, and the loop stops at the first visible
        // change.
        for (int essai = 0; essai < 20 && !agit; ++essai) {
            DevelopParams p = neutre;
            mutations[i](p, r);
            agit = cacheFull(src, p).rgb != base.rgb;
        }
        EXPECT_TRUE(agit) << "mutation " << i << " never changes the picture";
    }

    // The fixed seed repeats the same sequences on every run with a given standard library, so the
    // sequence and step in a failure message are enough to find it again.
    std::mt19937 rng(20261217);
    for (int seq = 0; seq < 200; ++seq) {
        DevelopParams p = cacheVersion(versions[rng() % std::size(versions)]);
        if (rng() % 2) p.cameraProfile = cacheCameraDcp();
        // One cache in four gets 3 * 48 * 32 * 12 = 55296 bytes, room for three snapshots of
        // 18432, so that evictions happen during the sequence. The cache is new for each sequence
        // but shared by its six steps.
        RenderCache cache(rng() % 4 == 0 ? 3 * 48 * 32 * 12 : RenderCache::kBudgetParDefaut);
        for (int step = 0; step < 6; ++step) {
            const int changes = 1 + int(rng() % 2);
            for (int k = 0; k < changes; ++k) mutations[rng() % mutations.size()](p, rng);
            // ISO is not part of DevelopParams, so the cache has to notice its change separately;
            // a switch between 100 and 800 must not reuse a node that depends on it.
            const float iso = rng() % 5 == 0 ? 800.0f : 100.0f;
            const RenderOutput full = cacheFull(src, p, iso);
            const RenderOutput cached = cacheRendu(src, p, cache, iso);
            // Rules out a match between two failed renders before the bytes are compared.
            ASSERT_TRUE(full.error.empty()) << full.error;
            ASSERT_EQ(cached.rgb, full.rgb) << "sequence " << seq << " step " << step << " version "
                                            << p.renderVersion << " mode " << p.renderCurveMode;
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
