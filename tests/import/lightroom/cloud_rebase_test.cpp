/*
 * Checks that rebaseToRenderV9 brings stored develop settings up to render version 9. Settings go
 * in as JSON, and any rewritten JSON is parsed again before its values are compared. An empty json
 * result means nothing is to be written, and parsed and fadedPreset tell the reasons apart.
 */
#include "import/lightroom/cloud_rebase.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"

namespace vantorel::lrcat {
namespace {

TEST(CloudRebase, OlderRendersReachVersionNine) {
    // Below version 8 an exposure of 0.3, within a small tolerance, becomes 0; 0.5 is kept, and so
    // is 0.3 at version 8. Saturation -12 with vibrance -10 is flagged and not rewritten, while
    // -12 alone is converted normally.
    const struct {
        int version;
        double exposure;
        double saturation;
        double vibrance;
        bool fane;
        int versionAttendue;  // 0: nothing written
        double expositionAttendue;
    } cas[] = {
        {5, 0.3, 0, 0, false, 9, 0},
        {7, 0.3 + 1e-12, 0, 0, false, 9, 0},
        {7, 0.5, 0, 0, false, 9, 0.5},
        {8, 0.3, 0, 0, false, 9, 0.3},
        {9, 0.3, 0, 0, false, 0, 0},
        {5, 0.3, -12, -10, true, 0, 0},
        {5, 0.3, -12, 0, false, 9, 0},
    };
    for (const auto& c : cas) {
        engine::DevelopParams p;
        p.renderVersion = c.version;
        p.exposure = c.exposure;
        p.saturation = c.saturation;
        p.vibrance = c.vibrance;
        const CloudRebase r = rebaseToRenderV9(engine::toJson(p));
        const std::string contexte = std::to_string(c.version) + " " + std::to_string(c.exposure);
        EXPECT_TRUE(r.parsed) << contexte;
        EXPECT_EQ(r.fadedPreset, c.fane) << contexte;
        if (c.versionAttendue == 0) {
            EXPECT_TRUE(r.json.empty()) << contexte;
            // Parsing the empty string would fail the assertion below and end the test before the
            // remaining rows.
            continue;
        }
        engine::DevelopParams apres;
        std::string erreur;
        ASSERT_TRUE(engine::fromJson(r.json, &apres, &erreur)) << erreur;
        EXPECT_EQ(apres.renderVersion, c.versionAttendue) << contexte;
        EXPECT_DOUBLE_EQ(apres.exposure, c.expositionAttendue) << contexte;
        EXPECT_EQ(apres.saturation, c.saturation) << contexte;
    }
}

TEST(CloudRebase, NeverDevelopedAndUnreadableSettings) {
    // An empty object still counts as parsed and comes back with version 9 written in, whereas the
    // truncated text further down yields no JSON at all.
    const CloudRebase neuve = rebaseToRenderV9("{}");
    EXPECT_TRUE(neuve.parsed);
    engine::DevelopParams apres;
    ASSERT_TRUE(engine::fromJson(neuve.json, &apres, nullptr));
    EXPECT_EQ(apres.renderVersion, 9);

    const CloudRebase r = rebaseToRenderV9("{\"renderVersion\": ");
    EXPECT_FALSE(r.parsed);
    EXPECT_TRUE(r.json.empty());
}

}  // namespace
}  // namespace vantorel::lrcat
