/*
 * Checks how environment texts become an EngineOptions record and how the process holds its own.
 * The parsing tests go through optionsOf, which answers lookups from a map, so they neither read
 * nor change the real environment. The last test does work on the process's environment and
 * record, and has to put both back for the tests that follow.
 */
#include "engine/compute/engine_options.h"
#include "engine/compute/simd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace vantorel::engine {
namespace {

// The options of an environment that holds exactly `variables`.
EngineOptions optionsOf(const std::map<std::string, std::string>& variables) {
    // An absent name gives null and a present one its text, even when empty, which is what lets
    // the tests tell unset from empty. The pointers lead into the caller's map, which outlives the
    // call.
    return readEngineOptions([&variables](const char* name) -> const char* {
        const auto it = variables.find(name);
        return it != variables.end() ? it->second.c_str() : nullptr;
    });
}

TEST(EngineOptions, SwitchesOnAtOneTakeExactlyTheTextOne) {
    struct Case {
        const char* name;
        // A pointer to member lets one loop check each variable against its own field, so a new
        // switch of this kind needs only a new row.
        bool EngineOptions::*field;
    };
    const Case cases[] = {
        {"ARL_TIMING", &EngineOptions::timing},
        {"ARL_TIMING_GPU", &EngineOptions::timingGpu},
        {"ARL_DIAG_EXPORT", &EngineOptions::diagExport},
        {"ARL_EXPORT16_SANS_SECTION", &EngineOptions::export16WithoutSection},
        {"ARL_MEMBRANE_LINEAR", &EngineOptions::membraneLinear},
        {"ARL_HEAL_TRACE", &EngineOptions::healTrace},
        {"ARL_RGB_ADOBE_EXPERIMENTAL", &EngineOptions::adobeRgbTables},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(optionsOf({}).*c.field);
        EXPECT_TRUE(optionsOf({{c.name, "1"}}).*c.field);
        for (const char* off : {"", "0", "01", "1 ", " 1", "true", "oui"})
            EXPECT_FALSE(optionsOf({{c.name, off}}).*c.field) << '"' << off << '"';
    }
}

// "Set" switches take any text, the empty one included; folders keep an
// empty text apart from an unset variable where the engine tells them apart.
TEST(EngineOptions, PresenceSwitchesAndTexts) {
    const EngineOptions none = optionsOf({});
    EXPECT_FALSE(none.referenceTrameVoile || none.extractProxy || none.cameraDiagnostic || none.gpuVeto);
    EXPECT_FALSE(none.cameraModelFolder || none.calibrationExports || none.gpuHorizontalPass);
    EXPECT_FALSE(none.detailLuminanceThreshold);
    EXPECT_TRUE(none.home.empty() && none.lookStoreRoot.empty() && none.previewCache.empty());

    const EngineOptions set = optionsOf({{"ARL_REFERENCE_TRAMEVOILE", ""},
                                         {"ARL_EXTRAIRE_PROXY", "0"},
                                         {"ARL_DIAGNOSTIC_BOITIER", "non"},
                                         {"ARL_PROFILS_BOITIER", ""},
                                         {"ARL_CALIBRATION_EXPORTS", "/calibrations"},
                                         {"ARL_GPU5_SEGMENTS", "8"},
                                         {"ARL_GAINS_RVB_BOITIER", "1,1,1"},
                                         {"ARL_CACHE_APERCUS", "/cache"},
                                         {"HOME", "/maison"},
                                         {"XDG_DATA_HOME", "/donnees"}});
    EXPECT_TRUE(set.referenceTrameVoile && set.extractProxy && set.cameraDiagnostic);
    // Compared with an optional holding "", since an empty optional would mean the variable was
    // unset.
    EXPECT_EQ(set.cameraModelFolder, std::optional<std::string>(""));
    EXPECT_EQ(set.calibrationExports, std::optional<std::string>("/calibrations"));
    EXPECT_EQ(set.gpuSegments, std::optional<std::string>("8"));
    EXPECT_FALSE(set.gpuTranspose);
    EXPECT_EQ(set.cameraRgbGains, "1,1,1");
    EXPECT_EQ(set.previewCache, "/cache");
    EXPECT_EQ(set.home, "/maison");
    EXPECT_EQ(set.xdgDataHome, "/donnees");

    // Only the first text expects a veto; "00" and the spaced zeros would pass if the value were
    // parsed as a number.
    for (const char* text : {"0", "00", " 0", "0 ", "", "false"})
        EXPECT_EQ(optionsOf({{"ARL_GPU", text}}).gpuVeto, std::string(text) == "0") << '"' << text << '"';
}

// ARL_SIMD names a vector level by its exact text; anything else leaves the
// level to the processor.
TEST(EngineOptions, VectorLevelTakesItsExactNames) {
    using simd::Niveau;
    // Tests that no level is held, which differs from holding Niveau::scalaire.
    EXPECT_FALSE(optionsOf({}).simdLevel);
    EXPECT_EQ(optionsOf({{"ARL_SIMD", "scalaire"}}).simdLevel, Niveau::scalaire);
    EXPECT_EQ(optionsOf({{"ARL_SIMD", "sse"}}).simdLevel, Niveau::sse);
    EXPECT_EQ(optionsOf({{"ARL_SIMD", "avx2"}}).simdLevel, Niveau::avx2);
    for (const char* other : {"", "AVX2", "avx512", "scalar", " sse", "0", "1"})
        EXPECT_FALSE(optionsOf({{"ARL_SIMD", other}}).simdLevel) << '"' << other << '"';
}

TEST(EngineOptions, ProcessRecordIsReadOnceAndReplacedOnlyOnRequest) {
    // This copy comes before setenv on purpose: the call makes sure the record has been read,
    // otherwise the changed variable could be what the first read finds.
    const EngineOptions first = engineOptions();
    const char* before = std::getenv("ARL_TIMING");
    // Copied into a string because setenv may invalidate the pointer getenv returned; `before`
    // then serves only to tell set from unset.
    const std::string kept = before != nullptr ? before : "";
    ::setenv("ARL_TIMING", first.timing ? "0" : "1", 1);
    EXPECT_EQ(engineOptions().timing, first.timing) << "the environment is not read again";
    if (before != nullptr) ::setenv("ARL_TIMING", kept.c_str(), 1);
    else ::unsetenv("ARL_TIMING");

    // Starts from the current record so that only two fields differ, each from its present value.
    EngineOptions other = first;
    other.timing = !first.timing;
    other.previewCache = "/ailleurs";
    {
        // Replaces the record until the closing brace; the checks after it show that the
        // destructor brought the former values back.
        const ScopedEngineOptions scope(other);
        EXPECT_EQ(engineOptions().timing, !first.timing);
        EXPECT_EQ(engineOptions().previewCache, "/ailleurs");
    }
    EXPECT_EQ(engineOptions().timing, first.timing);
    EXPECT_EQ(engineOptions().previewCache, first.previewCache);
}

}  // namespace
}  // namespace vantorel::engine
