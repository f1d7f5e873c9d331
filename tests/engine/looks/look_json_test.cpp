/*
 * Checks the strict number reader and the JSON form of look profiles, in both directions. The
 * refusal cases pin the exact message and require the caller's record to stay untouched, while the
 * lenient case shows which odd sizes and base64 text are still accepted. Tables travel as base64
 * of raw floats, so b64Floats builds them and the tests splice them into the JSON text. The
 * built-in texts go through the same lireJson, and one of them must also match the output of
 * ecrireJson exactly.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

#include "engine/looks/look_cache.h"
#include "engine/looks/look_profile.h"
#include "engine/model/base64.h"
#include "engine/model/develop_json.h"
#include "engine/model/strict_number.h"

namespace vantorel::engine::looks {
namespace {

using json = nlohmann::json;

TEST(StrictNumber, WholeRangeOnly) {
    const std::pair<const char*, bool> cases[] = {
        {"12", true},   {"-1.5", true}, {"+.5", true}, {"3.", true},  {"1e3", true}, {"2E-2", true},
        {"", false},    {".", false},   {"+", false},  {" 1", false}, {"1 ", false}, {"1e", false},
        {"1e+", false}, {"0x10", false}, {"nan", false}, {"inf", false}, {"1e999", false}, {"15%", false},
    };
    for (const auto& [t, ok] : cases) {
        // A marker that no case parses to, so a refused text that still wrote to v would show.
        double v = -7;
        EXPECT_EQ(presets::lireNombreStrict(t, std::strlen(t), v), ok) << t;
        if (!ok) { EXPECT_EQ(v, -7) << t; }
    }
    double v = 0;
    ASSERT_TRUE(presets::lireNombreStrict("-2.5e1", 6, v));
    EXPECT_EQ(v, -25);
    ASSERT_TRUE(presets::lireNombreStrict("12345", 2, v));  // only the range counts
    EXPECT_EQ(v, 12);
}

// Encodes the floats as they lie in memory, four bytes each: twelve floats are 48 bytes, or 64
// characters with no padding.
std::string b64Floats(const std::vector<float>& f) {
    return base64Encode(reinterpret_cast<const uint8_t*>(f.data()), f.size() * 4);
}

TEST(LookJson, RefusalsInOrder) {
    // Twelve floats fill exactly 1 x 2 x 2 cells of three floats. With valeurs at 3 they fall
    // short of the 18 needed. In the 2^32 + 1 case a size wrapped to 1 would match the data, so
    // only the range check can refuse it.
    const std::string table2x2 = b64Floats(std::vector<float>(12, 1.0f));
    struct Case {
        std::string texte, message;
    };
    // In the raw strings \t is a JSON escape, so the base64 reader meets a real tab and refuses
    // it. "AAAA" is valid base64 but decodes to three bytes, less than one float. A table with
    // teintes but no data is refused for its dimensions, not as unreadable.
    const Case cases[] = {
        {"{\"format\": ", "le fichier n'est pas un JSON lisible"},
        {"// c\n{}", "le fichier n'est pas un JSON lisible"},
        {"[1]", "ce n'est pas un profil Look de Ardelune"},
        {R"({"format":"autre"})", "ce n'est pas un profil Look de Ardelune"},
        {R"({"format":3})", "ce n'est pas un profil Look de Ardelune"},
        {R"({"format":"ardelune-profil-look","version":3})", "version du profil Look inconnue"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":1,"saturations":2,"donnees":"AA\tAA"}})",
         "table du profil illisible"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":1,"saturations":2,"donnees":"AAAA"}})",
         "table du profil illisible"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":36}})", "dimensions de la table incohérentes"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":1,"saturations":2,"valeurs":3,"donnees":")" +
             table2x2 + R"("}})",
         "dimensions de la table incohérentes"},
        // Sizes are range-checked as numbers: 2^32 + 1 must not wrap to a valid 1.
        {R"({"format":"ardelune-profil-look","table":{"teintes":4294967297.0,"saturations":2,"valeurs":2,"donnees":")" +
             table2x2 + R"("}})",
         "dimensions de la table incohérentes"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":1e300,"saturations":2,"valeurs":2,"donnees":")" +
             table2x2 + R"("}})",
         "dimensions de la table incohérentes"},
        {R"({"format":"ardelune-profil-look","table":{"teintes":1,"saturations":-1e300,"valeurs":2,"donnees":")" +
             table2x2 + R"("}})",
         "dimensions de la table incohérentes"},
        {R"({"format":"ardelune-profil-look","reglages":{"tone":{"contrast":"fort"}}})",
         "réglages du profil illisibles : parametres de developpement illisibles : un champ n'a pas le type attendu"},
        {R"({"format":"ardelune-profil-look","version":2})", "JSON RGB v2 illisible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texte);
        ProfilLookDonnees d;
        // A refused read must leave the record as it was, so a caller can keep using it.
        d.nom = "intact";
        std::string e;
        EXPECT_FALSE(lireJson(c.texte, &d, &e));
        EXPECT_EQ(e, c.message);
        EXPECT_EQ(d.nom, "intact");
    }
}

TEST(LookJson, LenientTableTextAndDefaults) {
    std::string b64 = b64Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The later position goes first, so that the insertion at 4 does not shift it. The doubled
    // backslashes leave JSON escapes, which parse to a newline and a carriage return. The reader
    // has to skip both, the space and the "=" in mid-text, or the last float would not come out as
    // 12.
    b64.insert(8, "\\n ");
    b64.insert(4, "=\\r");
    // These three spellings stand for a single level: 2 x 2 x 1 cells of three floats are the
    // twelve given. The 2.9 for teintes is cut to 2.
    for (const char* valeurs : {"0", "1", "true"}) {
        const std::string texte = std::string(R"({"format":"ardelune-profil-look","nom":"A","table":{"teintes":2.9,"saturations":2,"valeurs":)") +
                                  valeurs + R"(,"donnees":")" + b64 + R"("},"reglages":{"tone":{"contrast":10}}})";
        ProfilLookDonnees d;
        std::string e;
        ASSERT_TRUE(lireJson(texte, &d, &e)) << e;
        EXPECT_EQ(d.table.teintes, 2u);
        EXPECT_EQ(d.table.donnees[11], 12.0f);
        EXPECT_EQ(d.reglages.contrast, 10);
        EXPECT_TRUE(d.intensiteReglable);
    }
    ProfilLookDonnees d;
    // An empty table object is accepted and leaves the look without a usable table. The long name
    // is read as the short one, and the error pointer may be null.
    ASSERT_TRUE(lireJson(R"({"format":"ardelune-profil-look","table":{},"nom":"Ardelune RGB LUT profil 1"})", &d, nullptr));
    EXPECT_FALSE(d.table.valide());
    EXPECT_EQ(d.nom, "Ardelune RGB");
    EXPECT_EQ(std::strlen(kNomOrigineArdeluneRgb), 25u);
}

TEST(LookJson, WriteReadRoundTripAndLayout) {
    ProfilLookDonnees d;
    d.nom = "Été doré";
    d.origine = "essai";
    d.intensiteReglable = false;
    d.table.teintes = 2;
    d.table.saturations = 2;
    // Zero counts as one level, so the twelve floats below fit 2 x 2.
    d.table.valeurs = 0;
    d.table.encodageSrgb = true;
    d.table.donnees = {0.1f, 1.0f, 1.0f, -3.5f, 0.9f, 1.2f, 1e-20f, 1, 1, 179.9f, 0.5f, 0.7f};
    d.reglages.shadows = 12;
    d.reglages.master = {{0, 10}, {255, 240}};
    const std::string texte = ecrireJson(d);
    EXPECT_NE(texte.find("\"nom\": \"Été doré\""), std::string::npos);
    // The writer puts format before intensiteReglable and reglages before table, and starts a new
    // line with an indent after the brace.
    EXPECT_LT(texte.find("\"format\""), texte.find("\"intensiteReglable\""));
    EXPECT_LT(texte.find("\"reglages\""), texte.find("\"table\""));
    EXPECT_EQ(texte.substr(0, 3), "{\n ");
    ProfilLookDonnees r;
    std::string e;
    ASSERT_TRUE(lireJson(texte, &r, &e)) << e;
    EXPECT_EQ(r.nom, d.nom);
    EXPECT_EQ(r.origine, d.origine);
    EXPECT_EQ(r.intensiteReglable, false);
    // 48 bytes are the twelve floats, compared bit for bit: values such as 0.1f and 1e-20f would
    // reveal any rounding on the way.
    EXPECT_EQ(std::memcmp(r.table.donnees.data(), d.table.donnees.data(), 48), 0);
    EXPECT_TRUE(r.table.encodageSrgb);
    EXPECT_EQ(toJson(r.reglages), toJson(d.reglages));

    // Eleven floats no longer match the dimensions, so the writer drops the table and the text
    // still reads. r holds a valid table from the read above, so this also shows that a new read
    // clears it.
    d.table.donnees.pop_back();  // unusable: left out
    ASSERT_TRUE(lireJson(ecrireJson(d), &r, nullptr));
    EXPECT_FALSE(r.table.valide());
}

TEST(LookJson, BuiltInTextsRead) {
    for (const char* t : {jsonProfilArdelune(), jsonProfilArdeluneRgb(), jsonProfilArdeluneRgbHistorique()}) {
        ProfilLookDonnees d;
        std::string e;
        ASSERT_TRUE(lireJson(t, &d, &e)) << e;
        EXPECT_EQ(d.table.teintes, 36u);
        EXPECT_EQ(d.table.saturations, 16u);
        EXPECT_EQ(d.table.valeurs, 16u);
        // 36 x 16 x 16 cells of three floats are 27648.
        EXPECT_EQ(d.table.donnees.size(), 27648u);
    }
    const std::string a = jsonProfilArdelune();
    // This text has table before reglages, the reverse of what ecrireJson writes, so it cannot be
    // compared with the writer's output as the RGB text is below.
    EXPECT_LT(a.find("\"version\""), a.find("\"nom\""));
    EXPECT_LT(a.find("\"table\""), a.find("\"reglages\""));
    ProfilLookDonnees rgb, hist;
    lireJson(jsonProfilArdeluneRgb(), &rgb, nullptr);
    lireJson(jsonProfilArdeluneRgbHistorique(), &hist, nullptr);
    EXPECT_EQ(rgb.nom, "Ardelune RGB");
    // This saturation tells the two RGB texts apart: -2 here, 3 in the other.
    EXPECT_EQ(rgb.reglages.hsl[1].sat, -2);
    EXPECT_EQ(hist.reglages.hsl[1].sat, 3);
    // Byte for byte, so a change to the writer's key order, indentation or number format fails
    // here.
    EXPECT_EQ(jsonProfilArdeluneRgb(), ecrireJson(rgb));
    EXPECT_TRUE(estCopieDuProfilArdeluneRgbHistorique(hist));
    // The check must not take one RGB look for the other, although their tables have the same
    // dimensions.
    EXPECT_FALSE(estCopieDuProfilArdeluneRgbHistorique(rgb));
}

}  // namespace
}  // namespace vantorel::engine::looks
