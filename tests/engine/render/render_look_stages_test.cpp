// The dispatcher's look and finishing stages: each calls its operation with
// the settings and seeds of the render version.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/ops/effects/film_sim.h"
#include "engine/ops/effects/grain.h"
#include "engine/ops/effects/match_look.h"
#include "engine/ops/tone_color/negative_film.h"
#include "engine/ops/effects/post_crop_vignette.h"
#include "engine/ops/tone_color/targeted_color.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"

namespace vantorel::engine {
namespace {

// The 162 samples are multiples of 37 modulo 101, divided by 100: scattered, repeatable and
// between 0 and 1. The 9 x 6 size also enters the version 3 grain seed below, so the two must
// change together.
ImageF32 lookStagesImage() {
    ImageF32 img(9, 6);
    for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = static_cast<float>((i * 37) % 101) / 100.0f;
    return img;
}

// Equality is bit for bit; 4 is the size of a float.
bool lookStagesSame(const ImageF32& a, const ImageF32& b) {
    return a.data.size() == b.data.size() && std::memcmp(a.data.data(), b.data.data(), a.data.size() * 4) == 0;
}

// Every grid point maps to (1, 0, 0.5).
std::shared_ptr<const Clut3D> lookStagesFlatTable() {
    // Two points per axis make eight entries. Since they are all equal, interpolation gives the
    // same colour for any input in the grid, and the expected values need no lookup arithmetic.
    auto t = std::make_shared<Clut3D>();
    t->size = 2;
    for (int i = 0; i < 8; ++i) t->values.insert(t->values.end(), {1.0f, 0.0f, 0.5f});
    return t;
}

ImageF32 lookStagesPixel() {
    ImageF32 img(1, 1);
    img.data = {0.2f, 0.6f, 0.4f};
    return img;
}

// Each case fills the settings through set, runs one stage, and applies expected to a second copy
// of the same image. The two must agree bit for bit, which also checks the arguments that the
// stage passes on.
TEST(RenderLookStages, EachStageRunsItsOperation) {
    // The film simulation cache outlives a test, so it is emptied before and after to keep tables
    // from reaching another one.
    filmsim::clearCache();
    filmsim::put("flat", lookStagesFlatTable());
    struct Case {
        const char* what;
        Etage stage;
        std::function<void(DevelopParams&)> set;
        std::function<void(ImageF32&)> expected;
    };
    using namespace ops;
    TargetedColor tc;
    tc.refR = 0.8, tc.refG = 0.3, tc.refB = 0.2, tc.hueShift = 40;
    MatchLook ml;
    ml.enabled = true, ml.srcMean = {50, 0, 0}, ml.srcStd = {20, 10, 10}, ml.refMean = {55, 5, -5},
    ml.refStd = {25, 12, 8};
    NegativeConversion neg;
    neg.mode = 1, neg.baseR = 0.8, neg.baseG = 0.5, neg.baseB = 0.3, neg.filmType = "portra";
    const Grain grain{40, 30, 60, 20, 50};
    const PostCropVignette vig{-60, 40, 60, 20, 30};
    // The version 3 seed combines the height 6 with the width 9 times a constant, while version 4
    // uses one seed for any size. The absent film expects an unchanged image and still a
    // successful stage.
    const Case cases[] = {
        {"negative", Etage::Negatif, [&](DevelopParams& p) { p.negative = neg; },
         [&](ImageF32& im) { applyNegativeFilm(im, neg); }},
        {"targeted colour with its selection shown", Etage::CouleurCiblee,
         [&](DevelopParams& p) { p.targetedColors = {tc, tc}, p.targetedIsolation = 1; },
         [&](ImageF32& im) { applyTargetedColor(im, {tc, tc}, 1); }},
        {"match look", Etage::AccordModele, [&](DevelopParams& p) { p.matchLook = ml; },
         [&](ImageF32& im) { applyMatchLook(im, ml); }},
        {"film simulation at full strength", Etage::SimulationFilm, [](DevelopParams& p) { p.filmSim = {"flat", 100}; },
         [](ImageF32& im) { applyFilmSim(im, {"flat", 100}, lookStagesFlatTable().get()); }},
        {"unknown film simulation", Etage::SimulationFilm, [](DevelopParams& p) { p.filmSim = {"absent", 100}; },
         [](ImageF32&) {}},
        {"grain v3: absolute, seeded by the size", Etage::Grain,
         [&](DevelopParams& p) { p.renderVersion = 3, p.grain = grain; },
         [&](ImageF32& im) { applyGrain(im, grain, 6u ^ (9u * 0x9E3779B1u), false); }},
        {"grain v4: relative, fixed seed", Etage::Grain, [&](DevelopParams& p) { p.renderVersion = 4, p.grain = grain; },
         [&](ImageF32& im) { applyGrain(im, grain, 0x41524131u, true); }},
        {"vignette", Etage::Vignette, [&](DevelopParams& p) { p.vignette = vig; },
         [&](ImageF32& im) { applyPostCropVignette(im, vig); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DevelopParams p;
        c.set(p);
        ImageF32 viaStage = lookStagesImage(), direct = lookStagesImage();
        ASSERT_TRUE(applyStage(static_cast<int>(c.stage), viaStage, p, nullptr, 0, PrimairesSortie::Srgb, false,
                               nullptr));
        c.expected(direct);
        EXPECT_TRUE(lookStagesSame(viaStage, direct));
        // An operation has to change the image, otherwise two calls doing nothing would pass. Film
        // simulation is exempt because its absent case leaves the image alone.
        EXPECT_FALSE(lookStagesSame(viaStage, lookStagesImage()) && c.stage != Etage::SimulationFilm);
    }
    filmsim::clearCache();
}

// The stored strength of the film simulation weakens it; 100 is the table alone.
TEST(RenderLookStages, FilmSimulationUsesTheStoredStrength) {
    filmsim::clearCache();
    filmsim::put("flat", lookStagesFlatTable());
    for (const double strength : {100.0, 50.0, 0.0}) {
        SCOPED_TRACE(strength);
        DevelopParams p;
        p.filmSim = {"flat", strength};
        ImageF32 img = lookStagesPixel();
        ASSERT_TRUE(applyStage(static_cast<int>(Etage::SimulationFilm), img, p, nullptr, 0, PrimairesSortie::Srgb,
                               false, nullptr));
        // At strength 50, k = 0.5 and the pixel (0.2, 0.6, 0.4) goes halfway to (1, 0, 0.5),
        // giving (0.6, 0.3, 0.45).
        const float k = static_cast<float>(strength / 100);
        EXPECT_FLOAT_EQ(img.data[0], 0.2f + k * (1.0f - 0.2f));
        EXPECT_FLOAT_EQ(img.data[1], 0.6f + k * (0.0f - 0.6f));
        EXPECT_FLOAT_EQ(img.data[2], 0.4f + k * (0.5f - 0.4f));
    }
    filmsim::clearCache();
}

// A record bound to catalogue resources takes the table prepared with them,
// not the cache's.
TEST(RenderLookStages, FilmSimulationTakesThePreparedTableWithResources) {
    filmsim::clearCache();
    filmsim::put("flat", lookStagesFlatTable());
    looks::PreparationRessources prepared;
    // A non-null pointer marks the record as bound to resources. It refers to a local variable, so
    // the deleter does nothing.
    prepared.ressources = std::shared_ptr<const resources::CatalogResources>(
        reinterpret_cast<const resources::CatalogResources*>(&prepared), [](const resources::CatalogResources*) {});
    DevelopParams p;
    p.filmSim = {"flat", 100};
    ImageF32 img = lookStagesPixel();
    ASSERT_TRUE(applyStage(static_cast<int>(Etage::SimulationFilm), img, p, nullptr, 0, PrimairesSortie::Srgb, false,
                           &prepared));
    EXPECT_FLOAT_EQ(img.data[0], 0.2f);  // no prepared table: unchanged
    auto own = std::make_shared<Clut3D>(*lookStagesFlatTable());
    // Zeroing red in a copy tells the three outcomes apart: 0 for the prepared table, 1 for the
    // cached one, 0.2 for an unchanged pixel.
    for (std::size_t i = 0; i < own->values.size(); i += 3) own->values[i] = 0.0f;
    prepared.clut = own;
    ASSERT_TRUE(applyStage(static_cast<int>(Etage::SimulationFilm), img, p, nullptr, 0, PrimairesSortie::Srgb, false,
                           &prepared));
    EXPECT_FLOAT_EQ(img.data[0], 0.0f);
    filmsim::clearCache();
}

}  // namespace
}  // namespace vantorel::engine
