/*
 * Takes a camera-raw RGB profile from conversion through publication in a look store to a JSON
 * provenance record, then checks that record against the stored profile. publierProfil is the
 * common first step: it yields the id the writer needs and, on request, the stored profile the
 * reader compares with. The writer signals a refusal by returning empty text, while the reader
 * returns false and gives a message. Tests start with adobeRgbTables off and use a store inside
 * their own temporary folder, so entries published by one test are not there for the next.
 */
#include "presets/rgb_provenance.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/compute/engine_options.h"

#include <stdlib.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/compute/row_pool.h"
#include "engine/looks/look_prepare.h"
#include "engine/looks/look_store.h"
#include "engine/render/render.h"
#include "tests/presets/foreign_look_fixtures.h"
#include "tests/presets/presets_test_support.h"

namespace vantorel::presets {
namespace {

using namespace lookfix;
using engine::looks::ProfilLookStore;

class ProvenanceRgb : public testing::Test {
protected:
    // The options start as a copy of the current ones so that nothing but adobeRgbTables changes.
    // They sit in a std::optional because the scoped object has to be built here and ended in
    // TearDown, not when the fixture is constructed.
    void SetUp() override {
        engine::EngineOptions o = engine::engineOptions();
        o.adobeRgbTables = false;
        options_.emplace(o);
    }
    void TearDown() override { options_.reset(); }
    std::optional<engine::ScopedEngineOptions> options_;

    // Converts and publishes; the stored profile comes back in *stocke.
    std::string publierProfil(const std::string& xmp, ProfilRgbAutonome& p,
                              std::shared_ptr<const engine::looks::ProfilLookDonnees>* stocke = nullptr) {
        // EXPECT is used because gtest's ASSERT macros need a function returning void. A failure
        // is recorded but the helper carries on, so a caller that dereferences *stocke has to
        // assert that it is not null first.
        std::string erreur, id;
        EXPECT_TRUE(convertirProfilRgbCameraRaw(xmp, &p, &erreur)) << erreur;
        EXPECT_TRUE(store.publier(p, &id, &erreur)) << erreur;
        // The profile is read back from the store by its id, so callers compare against what the
        // store returns and not against the p they passed in.
        if (stocke != nullptr) {
            *stocke = store.charger(id, &erreur);
            EXPECT_NE(*stocke, nullptr) << erreur;
        }
        return id;
    }

    // Must stay declared before store, whose initializer calls dossier.chemin(). Members are
    // destroyed in reverse order, so the store also goes before the folder object.
    testsupport::DossierTemporaire dossier;
    ProfilLookStore store{dossier.chemin() / "looks"};
};

// A 16 x 8 grey ramp in linear Rec. 2020.
ImageBuffer rampeProvenance() {
    ImageBuffer src;
    src.width = 16;
    src.height = 8;
    src.colorState = ImageBuffer::LinearRec2020;
    src.pixels.resize(std::size_t(16 * 8 * 3));
    // The three channels of a pixel are equal. Values run from 1000 at x = 0, y = 0 to 1000 + 15 *
    // 3000 + 7 * 400 = 48800, which fits in uint16_t, so the cast never wraps.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) src.pixels[std::size_t((y * 16 + x) * 3 + c)] = uint16_t(1000 + x * 3000 + y * 400);
    return src;
}

// Follows one profile along the whole path: convert, publish, load, write the record, verify it,
// then render with and without the look. The render at the end shows that the id kept in the
// record also works as profilLookId.
TEST_F(ProvenanceRgb, ConvertedProfilePublishedRecordedVerifiedAndRendered) {
    const TableRgbFix t = tableRgbFix(4000);
    struct Case {
        const char* what;
        std::string xmp;
        const char* recette;
    };
    // The first case shows that Sharpness alone keeps the plain recipe. The second adds tone,
    // saturation, parametric and curve settings, which move the profile to the recipe with
    // settings.
    const Case cases[] = {
        {"plain operator", profilFix(t, "crs:Sharpness=\"40\""), "rgb-operator-v1"},
        {"with hidden settings",
         profilFix(t,
                   "crs:Contrast2012=\"+20\" crs:Highlights2012=\"-15\" crs:Saturation=\"-10\" "
                   "crs:ParametricShadows=\"5\" crs:ParametricDarks=\"-5\" crs:ParametricLights=\"8\" "
                   "crs:ParametricHighlights=\"-8\" crs:ParametricShadowSplit=\"20\" "
                   "crs:ParametricMidtoneSplit=\"50\" crs:ParametricHighlightSplit=\"80\" crs:Shadows2012=\"0\" "
                   "crs:HueAdjustmentRed=\"0\" crs:ColorGradeBlending=\"50\"",
                   altFix("Name", "Punch") +
                       courbeFix("ToneCurvePV2012",
                                 "<rdf:li>0, 0</rdf:li><rdf:li>128, 140</rdf:li><rdf:li>255, 255</rdf:li>") +
                       courbeFix("ToneCurvePV2012Red") +
                       courbeFix("ToneCurvePV2012Blue", "<rdf:li>0, 10</rdf:li><rdf:li>255, 245</rdf:li>")),
         "rgb-operator-reglages-v1"},
    };
    engine::RowPool pool{2};
    // Declared after pool so that it is destroyed first; the scope must end while the pool it
    // refers to still exists.
    engine::ScopedRowPool portee{pool};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfilRgbAutonome p;
        std::shared_ptr<const engine::looks::ProfilLookDonnees> stocke;
        const std::string id = publierProfil(c.xmp, p, &stocke);
        ASSERT_NE(stocke, nullptr);
        // The id handed back by publication equals the one computed from the profile alone, so an
        // id can be recomputed without asking the store.
        EXPECT_EQ(id, ProfilLookStore::identifiant(p));
        EXPECT_EQ(stocke->recette, c.recette);

        // The import names the profile after its file when it has no name:
        // the content id does not change.
        p.nom = "fichier";
        // The writer accepts the renamed profile with the old id because the name does not enter
        // the id. A changed recette, by contrast, is refused in WriterRefusals.
        const std::string fiche = ecrireProvenanceRgb(p, id);
        ASSERT_FALSE(fiche.empty());
        // Both strings start with old text so that the checks below prove two things: success
        // fills in the id, and it also clears an earlier error message.
        std::string lu = "ancien", erreur = "ancien";
        EXPECT_TRUE(verifierProvenanceRgb(fiche, *stocke, &lu, &erreur));
        EXPECT_EQ(lu, id);
        EXPECT_EQ(erreur, "");

        // A render through the store applies the look.
        engine::DevelopParams sans;
        sans.renderVersion = 9;
        // avec differs from sans in profilLookId alone, so a difference between the two renders
        // comes from the look.
        engine::DevelopParams avec = sans;
        avec.profilLookId = id;
        const engine::looks::LookPrepare prep = engine::looks::preparerLook(avec, store, nullptr, {});
        ASSERT_EQ(prep.erreur, "");
        ASSERT_NE(prep.profil, nullptr);
        // The baseline is prepared through the same call, without a profile id, so that both
        // renders receive a prepared look and take the same arguments otherwise.
        const engine::looks::LookPrepare nu = engine::looks::preparerLook(sans, store, nullptr, {});
        const ImageBuffer src = rampeProvenance();
        const engine::RenderOutput a = engine::render(src, sans, nullptr, 0, engine::PrimairesSortie::Srgb, false, nullptr, &nu);
        const engine::RenderOutput b = engine::render(src, avec, nullptr, 0, engine::PrimairesSortie::Srgb, false, nullptr, &prep);
        // The loop below indexes both buffers with the same i, so a size mismatch has to stop the
        // test here.
        ASSERT_EQ(a.rgb.size(), b.rgb.size());
        ASSERT_FALSE(b.rgb.empty());
        // The table raises red only.
        long rouge = 0, bleu = 0;
        // Steps over one pixel at a time, red at i and blue at i + 2. Differences are signed, so a
        // sample that drops counts against the sum.
        for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
            rouge += long(b.rgb[i]) - long(a.rgb[i]);
            bleu += long(b.rgb[i + 2]) - long(a.rgb[i + 2]);
        }
        // There are three samples per pixel, so the bound asks for an average red rise of more
        // than three output levels per pixel. For a 16 x 8 output the sum must exceed 384.
        EXPECT_GT(rouge, long(a.rgb.size()));
        // Blue is compared exactly for the plain operator alone; the other case carries its own
        // blue curve and contrast, which may move that channel.
        if (std::string(c.recette) == "rgb-operator-v1") EXPECT_EQ(bleu, 0);
    }
}

// Compares the whole text, so key order, two-space indentation, unescaped accents, escaped quotes
// and the lack of a final newline are all fixed. A change to any of them alters the records users
// would get.
TEST_F(ProvenanceRgb, WrittenRecordText) {
    const TableRgbFix t = tableRgbFix();
    ProfilRgbAutonome p;
    const std::string id = publierProfil(
        profilFix(t, "crs:SharpenDetail=\"25.0\" crs:Sharpness=\"40\"",
                  altFix("Name", "Vif \"Été\"") + altFix("Group", "Créatif")),
        p);
    // The id and hashes are spliced in because they depend on the fixture's content. The external
    // reference is the upper-case form of the internal md5 and still counts as concordant, and a
    // reserve keeps its value as written, 25.0 and not 25.
    const std::string attendu = "{\n"
                                "  \"contrat\": \"srgb-public\",\n"
                                "  \"format\": \"ardelune-profil-look-provenance\",\n"
                                "  \"groupe\": \"Créatif\",\n"
                                "  \"id\": \"" + id + "\",\n"
                                "  \"identiteInterne\": {\n"
                                "    \"md5\": \"" + t.md5 + "\",\n"
                                "    \"sha256\": \"" + t.sha256 + "\"\n"
                                "  },\n"
                                "  \"nom\": \"Vif \\\"Été\\\"\",\n"
                                "  \"referenceConcordante\": true,\n"
                                "  \"referenceExterne\": \"" + t.MD5() + "\",\n"
                                "  \"reserves\": [\n"
                                "    \"SharpenDetail=25.0\",\n"
                                "    \"Sharpness=40\"\n"
                                "  ],\n"
                                "  \"uuid\": \"0F1E2D3C4B5A69788796A5B4C3D2E1F0\",\n"
                                "  \"version\": 1,\n"
                                "  \"xmpSha256\": \"" + p.xmpSha256 + "\"\n"
                                "}";
    EXPECT_EQ(ecrireProvenanceRgb(p, id), attendu);

    ProfilRgbAutonome sansReserve;
    const std::string id2 = publierProfil(profilFix(t), sansReserve);
    // With no reserves the key is still written, as an empty array on one line. The newlines in
    // the searched text make sure that it stands alone on that line.
    EXPECT_NE(ecrireProvenanceRgb(sansReserve, id2).find("\n  \"reserves\": [],\n"), std::string::npos);
}

TEST_F(ProvenanceRgb, AdobeRgbContract) {
    engine::EngineOptions ouvert = engine::engineOptions();
    ouvert.adobeRgbTables = true;
    // Nested inside the fixture's own scoped options. It is local to the test body, so it ends
    // before TearDown resets options_, and the two scopes close in reverse order. Conversion and
    // publication have to happen while it is alive.
    const engine::ScopedEngineOptions verrouOuvert(ouvert);
    EnteteRgbTest adobe;
    adobe.primaires = 1;
    adobe.gamma = 3;
    ProfilRgbAutonome p;
    const std::string id = publierProfil(profilFix(tableRgbFix(900, adobe)), p);
    EXPECT_NE(ecrireProvenanceRgb(p, id).find("\"contrat\": \"adobe-rgb-experimental\""), std::string::npos);
}

TEST_F(ProvenanceRgb, WriterRefusals) {
    const TableRgbFix t = tableRgbFix();
    ProfilRgbAutonome p, autre;
    const std::string id = publierProfil(profilFix(t), p);
    const std::string idAutre = publierProfil(profilFix(tableRgbFix(300)), autre);
    std::string majuscules = id;
    // Starts at index 12, so the first twelve characters stay as the store wrote them and the case
    // differs from the valid id in letter case alone.
    for (std::size_t i = 12; i < majuscules.size(); ++i)
        if (majuscules[i] >= 'a' && majuscules[i] <= 'f') majuscules[i] = char(majuscules[i] - 'a' + 'A');
    ProfilRgbAutonome change = p;
    // Changed after publication, so the content no longer agrees with the id that was given for
    // it.
    change.recette = "rgb-transport-v1";
    ProfilRgbAutonome refuse;
    // Sharpness 40 converts in the tests above while 41 is refused. The null third argument shows
    // that a caller may decline the error message.
    EXPECT_FALSE(convertirProfilRgbCameraRaw(profilFix(t, "crs:Sharpness=\"41\""), &refuse, nullptr));
    struct Case {
        const char* what;
        const ProfilRgbAutonome* profil;
        std::string id;
    };
    const Case cases[] = {
        {"upper-case id", &p, majuscules},
        {"empty id", &p, ""},
        {"another entry's id", &p, idAutre},
        {"changed after publication", &change, id},
        {"a refused conversion", &refuse, ProfilLookStore::identifiant(refuse)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ecrireProvenanceRgb(*c.profil, c.id), "");
    }
    // The control: the untouched profile with its own id still gets a record, so the refusals
    // above come from the altered inputs.
    EXPECT_FALSE(ecrireProvenanceRgb(p, id).empty());
}

TEST_F(ProvenanceRgb, ReaderChecks) {
    const TableRgbFix t = tableRgbFix();
    ProfilRgbAutonome p, autre;
    std::shared_ptr<const engine::looks::ProfilLookDonnees> stocke;
    const std::string id = publierProfil(profilFix(t), p, &stocke);
    const std::string idAutre = publierProfil(profilFix(tableRgbFix(300)), autre);
    ASSERT_NE(stocke, nullptr);
    const std::string fiche = ecrireProvenanceRgb(p, id);
    const nlohmann::json base = nlohmann::json::parse(fiche);
    // Each call works on a fresh copy of base, so edits do not pile up from one case to the next.
    const auto modifiee = [&](const std::function<void(nlohmann::json&)>& f) {
        nlohmann::json j = base;
        f(j);
        return j.dump(2);
    };
    std::string taillePile = fiche;
    // Trailing spaces are legal after a JSON value, so the padded record stays valid at exactly
    // the size limit. One more space then fails for its length alone.
    taillePile.append(kTailleMaxProvenanceRgb - fiche.size(), ' ');
    std::string referenceMinuscule = t.md5;

    const char* invalide = "Fiche de provenance RGB invalide";
    // The first message covers records that are malformed or contradict themselves, the second
    // well-formed ones that do not match the stored profile. A hash of the wrong type falls in the
    // second group, whereas a missing md5 or an id that is a number falls in the first.
    const char* differente = "Fiche de provenance RGB différente du profil stocké";
    struct Case {
        const char* what;
        std::string texte;
        const char* erreur;  // empty: accepted
    };
    std::vector<Case> cases = {
        {"as written", fiche, ""},
        {"exactly 65,536 bytes", taillePile, ""},
        {"65,537 bytes", taillePile + " ", invalide},
        {"version 1.0", modifiee([](auto& j) { j["version"] = 1.0; }), ""},
        {"lower-case external reference", modifiee([&](auto& j) { j["referenceExterne"] = referenceMinuscule; }), ""},
        {"free members missing or of any type", modifiee([](auto& j) {
             // None of these members is needed to accept a record, and unknown ones are ignored. A
             // new check on one of them would reject records accepted today.
             j.erase("uuid");
             j.erase("nom");
             j.erase("groupe");
             j.erase("xmpSha256");
             j["reserves"] = 3;
             j.erase("contrat");
             j["autre"] = nullptr;
         }),
         ""},
        {"not JSON", "{", invalide},
        {"a comment", "/* x */" + fiche, invalide},
        {"not an object", "[1]", invalide},
        {"version 2", modifiee([](auto& j) { j["version"] = 2; }), invalide},
        {"version as text", modifiee([](auto& j) { j["version"] = "1"; }), invalide},
        {"version true", modifiee([](auto& j) { j["version"] = true; }), invalide},
        {"no version", modifiee([](auto& j) { j.erase("version"); }), invalide},
        {"format off by one character",
         modifiee([](auto& j) { j["format"] = "ardelune-profil-look-provenancE"; }), invalide},
        {"format as a number", modifiee([](auto& j) { j["format"] = 1; }), invalide},
        {"no format", modifiee([](auto& j) { j.erase("format"); }), invalide},
        {"id as a number", modifiee([](auto& j) { j["id"] = 5; }), invalide},
        {"no id", modifiee([](auto& j) { j.erase("id"); }), invalide},
        {"id of another entry", modifiee([&](auto& j) { j["id"] = idAutre; }), differente},
        {"id that is no store id", modifiee([](auto& j) { j["id"] = "ardelune"; }), differente},
        {"internal identity as an array", modifiee([](auto& j) { j["identiteInterne"] = nlohmann::json::array(); }),
         invalide},
        {"internal identity without md5", modifiee([](auto& j) { j["identiteInterne"].erase("md5"); }), invalide},
        {"md5 of another table", modifiee([](auto& j) { j["identiteInterne"]["md5"] = std::string(32, '0'); }),
         differente},
        {"md5 as a number", modifiee([](auto& j) { j["identiteInterne"]["md5"] = 0; }), differente},
        {"sha256 as null", modifiee([](auto& j) { j["identiteInterne"]["sha256"] = nullptr; }), differente},
        {"external reference of 31 digits",
         modifiee([&](auto& j) { j["referenceExterne"] = t.MD5().substr(1); }), invalide},
        {"external reference as a number", modifiee([](auto& j) { j["referenceExterne"] = 7; }), invalide},
        {"concordance flipped", modifiee([](auto& j) { j["referenceConcordante"] = false; }), invalide},
        {"concordance as text", modifiee([](auto& j) { j["referenceConcordante"] = "true"; }), invalide},
        {"no concordance", modifiee([](auto& j) { j.erase("referenceConcordante"); }), invalide},
        {"another reference, still said concordant",
         modifiee([](auto& j) { j["referenceExterne"] = std::string(32, 'A'); }), invalide},
        {"another reference, said discordant", modifiee([](auto& j) {
             // A foreign reference is accepted as long as the flag admits that it differs. The
             // flag is checked against the two references, which is why flipping it alone, or
             // changing the reference alone, is refused above.
             j["referenceExterne"] = std::string(32, 'A');
             j["referenceConcordante"] = false;
         }),
         ""},
    };
    for (const DocumentHostileFix& h : documentsHostilesFix()) cases.push_back({"hostile", h.texte, invalide});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lu = "ancien", erreur = "ancien";
        const bool ok = verifierProvenanceRgb(c.texte, *stocke, &lu, &erreur);
        EXPECT_EQ(ok, std::string(c.erreur).empty());
        EXPECT_EQ(erreur, c.erreur);
        // On failure the id output keeps its old text, while the error output is written in both
        // outcomes.
        EXPECT_EQ(lu, ok ? id : "ancien");
        if (!ok) EXPECT_TRUE(dansCatalogueRgbFix(erreur));
        // Both output pointers may be null, and the verdict must not depend on them.
        EXPECT_EQ(verifierProvenanceRgb(c.texte, *stocke, nullptr, nullptr), ok);
    }
    // The record of one profile against another stored profile.
    EXPECT_FALSE(verifierProvenanceRgb(fiche, autre, nullptr, nullptr));
}

}  // namespace
}  // namespace vantorel::presets
