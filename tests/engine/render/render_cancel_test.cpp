// A render cancelled from another thread while one of its stages runs: the
// model runner of the neural denoise holds the render inside the detail
// stage until the test thread has (or has not) raised the token.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "ai/image_tools.h"
#include "engine/compute/diag_export.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/render/render.h"
#include "tests/engine/support/test_images.h"
#include "tests/ai/presence_executeur.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine {
namespace {

class ModeleQuiAttend final : public ai::ExecuteurModeles {
public:
    std::promise<void> entre;          // the render reached the model
    std::shared_future<void> reprise;  // the test lets the model return
    const CancelToken* tokenVu = nullptr;

    bool present(const ai::ModelStore&, ai::ModelId) const override { return true; }
    bool executer(const ai::ModelStore&, ai::ModelId, const ai::PlanF32& input, ai::PlanF32* output, std::string*,
                  const CancelToken* cancel) override {
        tokenVu = cancel;
        entre.set_value();
        reprise.wait();
        *output = input;
        return true;
    }
};

class RenderCancel : public testing::Test {
protected:
    void TearDown() override { arl_test::installerExecuteurEtPresence(nullptr); }

    // Renders on a thread of its own with `token`; raises the token from this
    // thread once the render is inside the model when `raise` is set.
    RenderOutput renderHeldInTheModel(CancelToken& token, bool raise) {
        ops::viderCacheDebruitage();
        ModeleQuiAttend modele;
        std::promise<void> go;
        modele.reprise = go.get_future().share();
        arl_test::installerExecuteurEtPresence(&modele);
        std::future<void> entre = modele.entre.get_future();
        RenderOutput out;
        std::thread rendu([&] { out = render(src, params, &token, 0, PrimairesSortie::Srgb, true, nullptr, nullptr); });
        entre.wait();
        if (raise) token.cancel();
        go.set_value();
        rendu.join();
        arl_test::installerExecuteurEtPresence(nullptr);
        EXPECT_EQ(modele.tokenVu, &token) << "the model is handed the render's token";
        return out;
    }

    const ImageBuffer src = testimg::uni16(64, 48, 9000, 12000, 15000);
    const DevelopParams params = [] {
        DevelopParams p;
        p.detail.neuralNoise = true;
        p.exposure = 0.5;
        return p;
    }();
};

TEST_F(RenderCancel, TokenRaisedFromAnotherThreadDuringAStageStopsTheRender) {
    CancelToken quiet;
    const RenderOutput complete = renderHeldInTheModel(quiet, false);
    ASSERT_EQ(complete.width, 64);
    ASSERT_EQ(complete.rgb.size(), 64u * 48u * 3u);

    CancelToken token;
    const RenderOutput cancelled = renderHeldInTheModel(token, true);
    EXPECT_EQ(cancelled.width, 0);
    EXPECT_TRUE(cancelled.rgb.empty());
    EXPECT_TRUE(cancelled.error.empty()) << "a cancellation carries no message";

    // The same token lowered again serves a new render, which completes.
    token.reset();
    EXPECT_EQ(renderHeldInTheModel(token, false).rgb, complete.rgb);
}

// A render whose token is already raised converts nothing: the float copy of
// a half-size base costs as much as a stage, on cores a newer render needs.
TEST(RenderCancelBeforeStart, TheBaseIsNotConverted) {
    const std::string journal = testing::TempDir() + "rendu-annule-" + std::to_string(getpid()) + ".log";
    std::remove(journal.c_str());
    const ImageBuffer src = testimg::uni16(64, 48, 9000, 12000, 15000);
    {
        const testopt::Variables diag({{"ARL_DIAG_EXPORT", "1"}, {"ARL_DIAG_EXPORT_FICHIER", journal.c_str()}});
        const diag::PorteePhoto photo("essai");
        const CancelToken leve(true);
        const RenderOutput annule = render(src, DevelopParams{}, &leve, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
        EXPECT_TRUE(annule.rgb.empty());
        EXPECT_TRUE(annule.error.empty()) << "a cancellation carries no message";
        const CancelToken calme;
        EXPECT_EQ(render(src, DevelopParams{}, &calme, 0, PrimairesSortie::Srgb, false, nullptr, nullptr).rgb.size(),
                  64u * 48u * 3u);
    }
    std::ifstream in(journal);
    int conversions = 0;
    for (std::string ligne; std::getline(in, ligne);)
        if (ligne.find("etage=moteur.vers_flottant ") != std::string::npos) ++conversions;
    EXPECT_EQ(conversions, 1) << "only the render that ran converted its base";
    std::remove(journal.c_str());
}

}  // namespace
}  // namespace vantorel::engine
