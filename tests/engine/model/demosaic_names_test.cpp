/*
 * Pins the mapping between demosaic setting texts and the DecodeOptions methods in both
 * directions. Reading a text yields two independent answers, the method and a lateral-correction
 * flag, while writing starts from the method alone.
 */
#include <gtest/gtest.h>

#include "engine/model/demosaic_names.h"

namespace vantorel::engine {
namespace {

// Several texts share one method: "amaze" and "rcd" both select Menon. The flag depends on the
// "-ca" ending and not on a known name, so "x-ca" gives Auto with the flag set, yet "-ca" with
// nothing before it leaves the flag off.
TEST(DemosaicNames, TextsMapToMethods) {
    struct Case {
        const char* text;
        DecodeOptions::Demosaic method;
        bool lateralCa;
    };
    const Case cases[] = {
        {"auto", DecodeOptions::Auto, false},   {"linear", DecodeOptions::Linear, false},
        {"vng", DecodeOptions::Vng, false},     {"ppg", DecodeOptions::Ppg, false},
        {"ahd", DecodeOptions::Ahd, false},     {"dcb", DecodeOptions::Dcb, false},
        {"dht", DecodeOptions::Dht, false},     {"aahd", DecodeOptions::Aahd, false},
        {"menon", DecodeOptions::Menon, false}, {"menon-ca", DecodeOptions::Menon, true},
        {"amaze", DecodeOptions::Menon, false}, {"rcd", DecodeOptions::Menon, false},
        {"amaze-ca", DecodeOptions::Menon, true}, {"rcd-ca", DecodeOptions::Menon, true},
        // Exact and case-sensitive; unknown texts are the application's choice.
        {"Menon", DecodeOptions::Auto, false},  {"menon ", DecodeOptions::Auto, false},
        {"", DecodeOptions::Auto, false},       {"vng-ca", DecodeOptions::Auto, true},
        {"x-ca", DecodeOptions::Auto, true},    {"-ca", DecodeOptions::Auto, false},
        {"menon-CA", DecodeOptions::Auto, false}, {"menon_ca", DecodeOptions::Auto, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(demosaicFromString(c.text), c.method);
        EXPECT_EQ(demosaicLateralCa(c.text), c.lateralCa);
    }
}

TEST(DemosaicNames, MethodsMapToTextsAndBack) {
    struct Case {
        // Held as int so the table can include 9 and -1, which fall back to "auto".
        int method;
        const char* text;
    };
    const Case cases[] = {{0, "auto"}, {1, "linear"}, {2, "vng"},  {3, "ppg"},  {4, "ahd"},  {5, "dcb"},
                          {6, "dht"},  {7, "aahd"},   {8, "menon"}, {9, "auto"}, {-1, "auto"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const auto method = static_cast<DecodeOptions::Demosaic>(c.method);
        EXPECT_EQ(demosaicToString(method), c.text);
        // Only the named methods can return to themselves; aliases are lost on the way, as "rcd"
        // becomes Menon and is written as "menon".
        if (c.method >= 0 && c.method <= 8) {
            EXPECT_EQ(demosaicFromString(demosaicToString(method)), method);
        }
    }
}

}  // namespace
}  // namespace vantorel::engine
