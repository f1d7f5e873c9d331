// Neural denoise and deblur with a fake model runner installed: when the
// model runs, its cached result, the blend and the counters.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ai/image_tools.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "engine/render/render_cache.h"
#include "tests/ai/presence_executeur.h"

namespace vantorel::engine::ops {
namespace {

// Copies the input to the output, which gives the output matching dimensions, then overwrites it
// with a constant so that blends can be worked out by hand. The retouche hook runs last and can
// still spoil a sample or the size.
class NeuralFactice final : public ai::ExecuteurModeles {
public:
    // Calls to executer, including those that then fail.
    int appels = 0;
    bool installe = true;
    bool echoue = false;
    std::function<void(ai::PlanF32&)> retouche;  // changes the output (default: every sample 0.5)

    bool present(const ai::ModelStore&, ai::ModelId) const override { return installe; }
    bool executer(const ai::ModelStore&, ai::ModelId, const ai::PlanF32& input, ai::PlanF32* output,
                  std::string* error, const CancelToken*) override {
        // Counted before the failure branch, so a failed attempt is still visible to a test.
        ++appels;
        if (echoue) {
            if (error != nullptr) *error = "échec du modèle";
            return false;
        }
        *output = input;
        std::fill(output->data.begin(), output->data.end(), 0.5f);
        if (retouche) retouche(*output);
        return true;
    }
};

class NeuralDetail : public testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps ownership of the fake; only its address is handed over.
        arl_test::installerExecuteurEtPresence(&fake);
        // Tests here reuse the same image content. A result left over from an earlier test could
        // be served from the cache, and the expected number of calls would be wrong.
        viderCacheDebruitage();
        viderCacheDeflou();
    }
    // Must happen before the fixture is destroyed, because the registered pointer refers to its
    // member.
    void TearDown() override { arl_test::installerExecuteurEtPresence(nullptr); }
    // Fifteen pixels, 45 samples, stepping from v to v + 0.06 and repeating every seven samples.
    // Sample 0 is exactly v, and two calls with the same v give identical content, which the cache
    // test relies on.
    static ImageF32 image(float v = 0.1f) {
        ImageF32 img(5, 3);
        for (std::size_t i = 0; i < img.data.size(); ++i) img.data[i] = v + 0.01f * float(i % 7);
        return img;
    }
    NeuralFactice fake;
};

TEST_F(NeuralDetail, CachedResultServesOtherStrengthsOfTheSameInput) {
    DetailSettings d;
    d.neuralNoise = true;
    // SetUp does not reset this counter, so the checks compare it with its value on entry.
    const uint64_t avant = inferencesDebruitage();
    ImageF32 a = image();
    ASSERT_TRUE(applyDenoiseNeural(a, d, nullptr, nullptr));
    EXPECT_EQ(a.data[0], 0.5f);
    EXPECT_EQ(inferencesDebruitage(), avant + 1);

    d.neuralStrength = 50;
    // The first call overwrote its image, so a fresh copy of the same input is needed to hit the
    // cache. The changed strength must not count as a changed input.
    ImageF32 b = image();
    ASSERT_TRUE(applyDenoiseNeural(b, d, nullptr, nullptr));
    EXPECT_FLOAT_EQ(b.data[0], 0.3f);  // halfway from 0.1 to 0.5
    EXPECT_EQ(fake.appels, 1);
    EXPECT_EQ(inferencesDebruitage(), avant + 1);

    ImageF32 c = image();
    c.data[4] = 0.9f;  // one sample changed: the model runs again
    ASSERT_TRUE(applyDenoiseNeural(c, d, nullptr, nullptr));
    EXPECT_EQ(fake.appels, 2);

    d.neuralStrength = 0;  // nothing asked
    // The value 2.0 lies outside the displayable range on purpose: at strength 0 it comes back as
    // it is, without the clamp that a blend applies.
    ImageF32 e = image(2.0f);
    ASSERT_TRUE(applyDenoiseNeural(e, d, nullptr, nullptr));
    EXPECT_EQ(e.data[0], 2.0f);
    EXPECT_EQ(fake.appels, 2);
}

TEST_F(NeuralDetail, BlendKeepsTheInputWhereTheModelGaveNothingAndClamps) {
    // One sample becomes NaN. Its input is 1.5 + 0.01 = 1.51, so falling back to the input and
    // then clamping gives exactly 1.
    fake.retouche = [](ai::PlanF32& p) { p.data[1] = std::nanf(""); };
    DetailSettings d;
    d.neuralDeblur = true;
    d.neuralDeblurStrength = 150;  // acts as 100
    ImageF32 img = image(1.5f);
    ASSERT_TRUE(applyDeblurNeural(img, d, nullptr, nullptr));
    EXPECT_EQ(img.data[0], 0.5f);
    EXPECT_EQ(img.data[1], 1.0f);  // the input, clamped

    // A tiny strength leaves the blend close to the input: about 1.5 + 0.001 * (0.5 - 1.5) =
    // 1.499, which must still be clamped to 1.
    d.neuralDeblurStrength = 0.1;
    fake.retouche = nullptr;
    // The input is the same as above, so without this the stored result, NaN included, would be
    // used and the cleared hook would have no effect.
    viderCacheDeflou();
    ImageF32 haut = image(1.5f);
    ASSERT_TRUE(applyDeblurNeural(haut, d, nullptr, nullptr));
    EXPECT_EQ(haut.data[0], 1.0f);
    EXPECT_EQ(fake.appels, 2) << "after emptying the cache the model runs again";
}

TEST_F(NeuralDetail, FailuresLeaveTheImageAndCount) {
    // The flags choose the stage and set up the fake and the token. A null message means that some
    // error text is required but its wording is not checked.
    struct Case {
        const char* what;
        bool deblur, installe, echoue, annule, tailleFausse;
        const char* message;
    };
    // Kept in a named string because the table stores only its c_str pointer, which must stay
    // valid through the loop.
    const std::string absent = ai::messageModeleDeflouAbsent();
    const Case cases[] = {
        {"denoise cancelled", false, true, false, true, false, "traitement annule"},
        {"denoise failing", false, true, true, false, false, "échec du modèle"},
        {"denoise not installed", false, false, false, false, false, nullptr},
        {"denoise wrong size", false, true, false, false, true, "le debruitage a change les dimensions de l'image"},
        {"deblur cancelled", true, true, false, true, false, "traitement annule"},
        {"deblur not installed", true, false, false, false, false, absent.c_str()},
        {"deblur wrong size", true, true, false, false, true, "le défloutage a changé les dimensions de l'image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One fake serves all the cases, so each of its switches is set again every time.
        fake.installe = c.installe;
        fake.echoue = c.echoue;
        // Only the width field shrinks; the samples stay, so the stage has to notice the mismatch
        // from the dimensions.
        fake.retouche = c.tailleFausse ? [](ai::PlanF32& p) { p.width -= 1; } : std::function<void(ai::PlanF32&)>();
        DetailSettings d;
        d.neuralNoise = !c.deblur;
        d.neuralDeblur = c.deblur;
        // Read again for each case: a failure must add one to the counter of its own stage and
        // nothing to the other.
        const uint64_t fil = echecsDebruitageSurCeFil(), deflou = echecsDeflou();
        // When annule is set, the token is already cancelled before the stage starts.
        const CancelToken annuler(c.annule);
        ImageF32 img = image();
        const ImageF32 avant = img;
        std::string erreur;
        const bool ok = c.deblur ? applyDeblurNeural(img, d, &annuler, &erreur)
                                 : applyDenoiseNeural(img, d, &annuler, &erreur);
        EXPECT_FALSE(ok);
        EXPECT_EQ(img.data, avant.data);
        if (c.message != nullptr) { EXPECT_EQ(erreur, c.message); }
        EXPECT_FALSE(erreur.empty());
        EXPECT_EQ(echecsDebruitageSurCeFil(), fil + (c.deblur ? 0 : 1));
        EXPECT_EQ(echecsDeflou(), deflou + (c.deblur ? 1 : 0));
    }
}

TEST_F(NeuralDetail, RendersRunTheModelsOnlyWhenAllowed) {
    ImageBuffer src;
    src.width = 6;
    src.height = 4;
    src.pixels.assign(6 * 4 * 3, 20000);
    DevelopParams p;
    p.detail.neuralNoise = true;
    // The sixth argument is what allows the models. With false, the denoise setting stays on but
    // the fake is not called.
    const RenderOutput sans = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_EQ(fake.appels, 0);
    RenderCache cache;
    // The cached render must give the same pixels as the render without models, and must not call
    // the fake either.
    EXPECT_EQ(renderCached(src, p, cache, 1, nullptr, 0, nullptr, nullptr).rgb, sans.rgb);
    EXPECT_EQ(fake.appels, 0);
    const RenderOutput avec = render(src, p, nullptr, 0, PrimairesSortie::Srgb, true, nullptr, nullptr);
    EXPECT_EQ(fake.appels, 1);
    EXPECT_NE(avec.rgb, sans.rgb);  // every sample became 0.5 in front of the detail stage
    // 0.5 * 255 = 127.5, which rounds to 128.
    EXPECT_EQ(avec.rgb[0], 128);
}

TEST_F(NeuralDetail, MasksCarryingADeblurRunItAtTheirStrength) {
    ImageBuffer src;
    src.width = 6;
    src.height = 4;
    src.pixels.assign(6 * 4 * 3, 20000);
    DevelopParams p;
    LocalMask m;  // the whole picture
    m.effets.deflou.actif = true;
    m.effets.deflou.force = 100;
    p.masks.push_back(m);
    // The baseline has the mask's deblur active but the models not allowed, so it shows the
    // picture without any deblur.
    const RenderOutput sans = render(src, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_EQ(fake.appels, 0);
    const uint64_t avant = inferencesDeflou();
    const RenderOutput avec = render(src, p, nullptr, 0, PrimairesSortie::Srgb, true, nullptr, nullptr);
    EXPECT_EQ(fake.appels, 1);
    EXPECT_EQ(inferencesDeflou(), avant + 1);
    EXPECT_NE(avec.rgb, sans.rgb);
    // Moved towards the model's 0.5 (128) through the mask's weights.
    EXPECT_LT(std::abs(int(avec.rgb[0]) - 128), std::abs(int(sans.rgb[0]) - 128));

    // Strength 0 keeps the picture; the cached result serves it without a new run.
    p.masks[0].effets.deflou.force = 0;
    // Equality with the baseline shows that a mask at strength 0 adds nothing, even with the
    // models allowed.
    EXPECT_EQ(render(src, p, nullptr, 0, PrimairesSortie::Srgb, true, nullptr, nullptr).rgb, sans.rgb);
    EXPECT_EQ(fake.appels, 1);
}

}  // namespace
}  // namespace vantorel::engine::ops
