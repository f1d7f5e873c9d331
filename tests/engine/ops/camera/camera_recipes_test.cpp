/*
 * Checks what the recipe and override functions do to a camera's prepared JSON object, and the
 * lines they print to stderr. A test sets or clears the engine options with Variable, writes any
 * files it needs into a Dossier, builds a new object with objetPrepare, calls the function and
 * compares the object with its expected form. Recipes come from the fixed texts of recettesTest,
 * whose tags show which text supplied a member. The memory of lines already printed belongs to the
 * process, so tests that expect a line call reinitialiserLignesBoitier first. dureeDebloquee runs
 * a call that might block on a FIFO.
 */
#include "engine/ops/camera/camera_recipes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine::ops {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Sets (or clears, with null) a variable of the engine options for one scope.
class Variable {
public:
    Variable(const char* nom, const char* valeur) : variables_{{nom, valeur}} {}

private:
    // Holds the setting for as long as this object lives. Where two objects name the same
    // variable, the one declared later takes effect and is destroyed first, so declaration order
    // matters.
    testopt::Variables variables_;
};

// Owns one new temporary folder and deletes it with all its contents on destruction. Keep a single
// object per folder, declared before anything that uses its paths.
class Dossier {
public:
    Dossier() {
        // mkdtemp overwrites the six X's in place with a unique suffix, so it needs this writable
        // local string; a literal or a const string would not do.
        std::string modele = (fs::temp_directory_path() / "arl-recettes-XXXXXX").string();
        chemin_ = ::mkdtemp(modele.data());
    }
    ~Dossier() { fs::remove_all(chemin_); }
    std::string ecrire(const std::string& nom, const std::string& texte) const {
        const fs::path p = chemin_ / nom;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned. A file of the same name is replaced.
        std::ofstream(p, std::ios::binary) << texte;
        return p.string();
    }
    std::string chemin() const { return chemin_.string(); }

private:
    fs::path chemin_;
};

// Gives a new object on each call, so a test can change one and compare it with a second,
// untouched one. The starting values show up changes: a contraste still at 3 or a vibrance still
// at 21 means that no recipe touched it.
json objetPrepare(const std::string& modele) {
    return json{{"version", 13},    {"model", modele},     {"origine", "ajustement-jpeg"}, {"contraste", 3},
                {"vibrance", 21},   {"saturation", 0},     {"gainRouge", 1.0},             {"gainVert", 1.0},
                {"gainBleu", 1.0}, {"dro", -1}};
}

// Test recipe sets; each object carries a "tag" naming where it came from.
const RecettesBoitier& recettesTest() {
    // Static like r below, so the texts live as long as the sets built from them. Both are built
    // once, on the first call.
    static const std::string textes[] = {
        // exports calibrations
        R"({"format":"ardelune-exports-polynome-v1","model":"ILCE-7CM2","tag":"exports-7CM2"})",
        R"({"format":"ardelune-exports-polynome-v1","model":"EOS 5D Mark III","tag":"exports-5D3"})",
        R"({"format":"ardelune-exports-polynome-v1","model":"ILCE-7RM3","tag":"exports-7RM3"})",
        R"({"format":"ardelune-exports-polynome-v1","model":"ILCE-7CR","tag":"exports-7CR"})",
        // validated recipes
        R"({"model":"ILCE-7CM2","calibrationExports":{"tag":"valide-7CM2"},"correctionResiduelleExports":{"model":"ILCE-7CM2","tag":"valide-7CM2"}})",
        R"({"model":"EOS 5D Mark III","calibrationExports":{"tag":"valide-5D3"},"correctionResiduelleExports":{"model":"EOS 5D Mark III","tag":"valide-5D3"}})",
        R"({"model":"ILCE-7RM3","calibrationExports":{"tag":"valide-7RM3"},"correctionResiduelleExports":{"model":"ILCE-7RM3","tag":"valide-7RM3"}})",
        // transposed recipes
        R"({"model":"ILCE-7CM2","calibrationExports":{"tag":"transpose-7CM2"},"correctionResiduelleExports":{"tag":"transpose-7CM2"}})",
        R"({"model":"ILCE-7RM3","calibrationExports":{"tag":"transpose-7RM3"},"correctionResiduelleExports":{"model":"ILCE-7RM3","tag":"transpose-7RM3"}})",
        R"({"model":"ILCE-7RM4","correctionResiduelleExports":{"tag":"transpose-7RM4"}})",
        // residual corrections
        R"({"format":"ardelune-exports-residuel-lab-v1","model":"ILCE-7CM2","tag":"residu-7CM2"})",
        R"({"format":"ardelune-exports-residuel-lab-v1","model":"EOS 5D Mark III","tag":"residu-5D3"})",
        R"({"format":"ardelune-exports-residuel-lab-v1","model":"X-S10","tag":"residu-XS10"})",
        // loop recipes: a blank after the brace, and a text that begins with
        // X-S10 but names another model, are both passed over
        R"({ "model":"X-S10","contraste":90})",
        R"({"model":"X-S10","model":"X-T4","contraste":91})",
        R"({"model":"X-S10","contraste":7})",
        R"({"model":"ILCE-7CM2","contraste":92})",
        R"({"model":"ILCE-7CR","vibrance":null,"contraste":5,"boucle":"ignored","correctionResiduelleExports":{"model":"ILCE-7CR","tag":"boucle-7CR"}})",
        // colour-match recipes
        R"({"model":"ILCE-7CM2","gainRouge":1.5})",
        R"({"model":"ILCE-7CR","gainRouge":1.1,"saturation":null,"vibrance":30})",
    };
    // The groups go by position: texts 0-3 are exports calibrations, 4-6 validated, 7-9
    // transposed, 10-12 residual, 13-17 loop and 18-19 colour match. A text inserted above shifts
    // all later indexes, which must then be renumbered here.
    static const RecettesBoitier r{{textes[0], textes[1], textes[2], textes[3]},
                                   {textes[4], textes[5], textes[6]},
                                   {textes[7], textes[8], textes[9]},
                                   {textes[10], textes[11], textes[12]},
                                   {textes[13], textes[14], textes[15], textes[16], textes[17]},
                                   {textes[18], textes[19]}};
    return r;
}

// Tells three states apart: "" when the member is absent, "?" when it is there without a tag,
// otherwise its tag. An expected "" therefore fails on an untagged member too.
std::string tag(const json& o, const char* cle) { return o.contains(cle) ? o.at(cle).value("tag", std::string("?")) : ""; }

TEST(CameraRecipes, RecipesInOrderWithTheirLabels) {
    // Both are cleared because either one, if set, would change which recipes apply, as the next
    // test shows.
    Variable a("ARL_CALIBRATION_EXPORTS", nullptr), b("ARL_REFERENCE_TRAMEVOILE", nullptr);
    struct Cas {
        const char* modele;
        const char* reference;
        // When true, recipes are looked up under reference instead of modele, and the object must
        // name that reference in "parentCapteur".
        bool mappe;
        const char* calibration;  // tag of "calibrationExports", "" when absent
        const char* correction;   // tag of "correctionResiduelleExports"
        json etiquettes;          // expected members; null: absent
    };
    // Null stands for "must be absent". Starting from these five nulls, a case that lists only
    // "renduValide" still checks that the four other labels were not added.
    const json sansEtiquette{{"renduValide", nullptr}, {"champLocal", nullptr}, {"boucle", nullptr},
                             {"colorMatch", nullptr},  {"parentCapteur", nullptr}};
    // update replaces the nulls of the keys given and adds new keys, such as "contraste", to the
    // checks.
    auto avec = [&](json changes) {
        json e = sansEtiquette;
        e.update(changes);
        return e;
    };
    // Order shows in the results. In the case tagged boucle-7CR, vibrance starts at 21, the loop
    // recipe's null removes it and the colour match sets it to 30; contraste goes from 3 to the
    // loop's 5. In the first case the texts with contraste 92 and gainRouge 1.5 exist but must be
    // ignored, so 3 and 1.0 remain.
    const Cas cas[] = {
        // Exports calibration and validated recipe; transposed, loop and
        // colour-match recipes are not for this model even when a text exists.
        {"ILCE-7CM2", "ILCE-7CM2", false, "valide-7CM2", "valide-7CM2",
         avec({{"origine", "calibration-exports"}, {"renduValide", "couleurs11-20261031"}, {"equilibreRouges", 0.22},
               {"equilibreVerts", 0.4}, {"contraste", 3}, {"gainRouge", 1.0}})},
        {"ILCE-7M4", "ILCE-7CM2", true, "valide-7CM2", "valide-7CM2",
         avec({{"origine", "calibration-exports"}, {"renduValide", "couleurs11-20261031"}, {"parentCapteur", "ILCE-7CM2"}})},
        // Validated then residual composed over it.
        {"EOS 5D Mark III", "EOS 5D Mark III", false, "valide-5D3", "residu-5D3",
         avec({{"renduValide", "couleurs11-20261031"}, {"champLocal", "comparatif-0111-compose-sur-couleurs11"}})},
        // The transposed recipe replaces the validated one.
        {"ILCE-7RM3", "ILCE-7RM3", false, "transpose-7RM3", "transpose-7RM3",
         avec({{"renduValide", "recette-a7cii-20261109"}, {"origine", "calibration-exports"}})},
        // A transposed recipe without calibration, on a model without one: nothing.
        {"ILCE-7RM4", "ILCE-7RM4", false, "", "", avec({{"origine", "ajustement-jpeg"}, {"equilibreRouges", nullptr}})},
        // Residual correction alone, then the loop recipe found by its exact head.
        {"X-S10", "X-S10", false, "", "residu-XS10",
         avec({{"champLocal", "comparatif-0111"}, {"boucle", "boucle-20261113"}, {"contraste", 7}, {"origine", "ajustement-jpeg"}})},
        // Loop then colour match: null removes, a value replaces, other keys stay out.
        {"ILCE-7CR", "ILCE-7CR", false, "exports-7CR", "boucle-7CR",
         avec({{"champLocal", "boucle-1311"}, {"boucle", "boucle-20261113"}, {"colorMatch", "color-match-20261115"},
               {"contraste", 5}, {"vibrance", 30}, {"saturation", nullptr}, {"gainRouge", 1.1}})},
        // A mapped camera without any recipe still names its parent sensor.
        {"ILCE-7M3", "ILCE-7C", true, "", "", avec({{"parentCapteur", "ILCE-7C"}, {"origine", "ajustement-jpeg"}})},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.modele);
        json o = objetPrepare(c.modele);
        appliquerRecettesBoitier(o, c.modele, c.reference, c.mappe, recettesTest());
        EXPECT_EQ(tag(o, "calibrationExports"), c.calibration);
        EXPECT_EQ(tag(o, "correctionResiduelleExports"), c.correction);
        for (const auto& [cle, valeur] : c.etiquettes.items()) {
            if (valeur.is_null()) {
                EXPECT_FALSE(o.contains(cle)) << cle;
            } else {
                // value with a null default makes a missing key an ordinary failed comparison
                // instead of an exception that would end the test.
                EXPECT_EQ(o.value(cle, json()), valeur) << cle;
            }
        }
        // A correction must name the camera being rendered, even when its text came from the
        // reference: the valide-7CM2 text used for a mapped camera has to be relabelled. The
        // contains test comes first because operator[] would insert the missing member.
        if (o.contains("correctionResiduelleExports") && (c.mappe || o.contains("boucle"))) {
            EXPECT_EQ(o["correctionResiduelleExports"]["model"], c.modele);
        }
    }
    // The compiled-in sets need no data to run: a camera without texts keeps its object.
    json o = objetPrepare("NIKON Z 8");
    appliquerRecettesBoitier(o, "NIKON Z 8", "NIKON Z 8", false);
    EXPECT_EQ(o, objetPrepare("NIKON Z 8"));
}

TEST(CameraRecipes, ReferenceRenderingAndExportsFiles) {
    Variable a("ARL_CALIBRATION_EXPORTS", nullptr);
    {
        // With this set, no recipe text may reach the object, although both models have some under
        // their reference. The one change allowed is "parentCapteur" for the mapped camera. The
        // block ends the setting before the file cases.
        Variable b("ARL_REFERENCE_TRAMEVOILE", "1");
        for (const auto& [modele, reference, mappe] :
             {std::tuple{"ILCE-7CR", "ILCE-7CR", false}, std::tuple{"ILCE-7M4", "ILCE-7CM2", true}}) {
            json o = objetPrepare(modele);
            appliquerRecettesBoitier(o, modele, reference, mappe, recettesTest());
            json attendu = objetPrepare(modele);
            if (mappe) attendu["parentCapteur"] = reference;
            EXPECT_EQ(o, attendu) << modele;
        }
    }
    Variable b("ARL_REFERENCE_TRAMEVOILE", nullptr);
    const Dossier d;
    const std::string modele = "NIKON Z 6_2";
    const json fichier{{"format", "ardelune-exports-polynome-v1"}, {"model", modele}, {"powers", {{1, 0, 0}}}};
    struct Cas {
        const char* quoi;
        std::string texte;  // empty: no file
        std::string erreur; // empty: success
    };
    std::string grand = fichier.dump();
    // Trailing spaces are valid JSON whitespace, so the padded text still parses to the same value
    // as fichier. 1048576 bytes must be accepted and the same text with one more space refused,
    // which makes the limit inclusive.
    grand.resize(1048576, ' ');
    const Cas cas[] = {
        {"file at the size limit", grand, ""},
        {"no file", "", "Calibration exports absente pour NIKON Z 6_2"},
        {"one byte too large", grand + " ", "Calibration exports trop grande"},
        {"another camera", json{{"model", "NIKON Z 8"}}.dump(), "Boîtier calibration différent"},
        {"no model", json{{"format", "x"}}.dump(), "key 'model' not found"},
    };
    Variable c("ARL_CALIBRATION_EXPORTS", d.chemin().c_str());
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        // Removes the previous case's file, otherwise "no file" would read the one left by the
        // first case. The name is the model with its spaces turned into underscores. Removing a
        // file that does not exist is no error.
        fs::remove(d.chemin() + "/NIKON_Z_6_2.json");
        if (!k.texte.empty()) d.ecrire("NIKON_Z_6_2.json", k.texte);
        // Mapped to a reference that has built-in texts: the file disables them.
        json o = objetPrepare(modele);
        std::string erreur;
        try {
            // The reference has a residual text and a loop text in the test sets, so their absence
            // from the result shows that the file took the place of the built-in recipes.
            appliquerRecettesBoitier(o, modele, "X-S10", true, recettesTest());
        } catch (const std::exception& e) {
            erreur = e.what();
        }
        if (k.erreur.empty()) {
            EXPECT_EQ(erreur, "");
            EXPECT_EQ(o["calibrationExports"], fichier);
            EXPECT_EQ(o["origine"], "calibration-exports");
            EXPECT_FALSE(o.contains("correctionResiduelleExports"));
            EXPECT_FALSE(o.contains("boucle"));
            EXPECT_EQ(o["parentCapteur"], "X-S10");
        } else {
            // Searches for a part of the message because the JSON library puts its own prefix
            // before "key 'model' not found".
            EXPECT_NE(erreur.find(k.erreur), std::string::npos) << erreur;
        }
    }
}

json champFichier(const char* modele) {
    json delta = json::array();
    // The number of entries must match "shape": 9 × 13 × 13 = 1521. Each push_back adds one array
    // of three numbers.
    for (int i = 0; i < 1521; ++i) delta.push_back({0.5, -0.25, 0.0});
    json f{{"format", "ardelune-exports-residuel-lab-v1"},
           {"shape", {9, 13, 13}},
           {"origin", {0, -96, -96}},
           {"step", {12.5, 16, 16}},
           {"delta", delta},
           {"note", "not copied"}};
    // With null the file names no camera, which is accepted; the function under test then fills in
    // the model it was called with.
    if (modele) f["model"] = modele;
    return f;
}

TEST(CameraRecipes, LocalFieldOverrideAndItsLineOncePerProcess) {
    const Dossier d;
    Variable s("ARL_SURCHARGE_BOITIER", nullptr);
    // An earlier test in the same process may already have used up the line, so its memory is
    // cleared before the first pass.
    reinitialiserLignesBoitier();
    const std::string bon = d.ecrire("champ.json", champFichier(nullptr).dump());
    {
        Variable v("ARL_CHAMP_LOCAL_BOITIER", bon.c_str());
        // The second pass must apply the field again but print nothing: only the line is limited
        // to once per process, not the override.
        for (int passage = 0; passage < 2; ++passage) {
            json o = objetPrepare("X-S10");
            testing::internal::CaptureStderr();
            appliquerSurchargesBoitier(o, "X-S10");
            const std::string lignes = testing::internal::GetCapturedStderr();
            // The expected member is the file's content without the unknown "note" and with the
            // camera's name added.
            json attendu = champFichier(nullptr);
            attendu.erase("note");
            attendu["model"] = "X-S10";
            EXPECT_EQ(o["correctionResiduelleExports"], attendu);
            EXPECT_EQ(o["champLocal"], "diagnostic-ARL_CHAMP_LOCAL_BOITIER");
            EXPECT_EQ(lignes, passage == 0 ? "boitier-champ-local ARL_CHAMP_LOCAL_BOITIER=" + bon + " posé pour X-S10\n" : "");
        }
    }
    json sansDelta = champFichier("X-S10");
    sansDelta.erase("delta");
    json deltaCourt = champFichier("X-S10");
    // Leaves 1520 entries for a shape that needs 1521.
    deltaCourt["delta"].erase(0);
    std::string trop = champFichier(nullptr).dump();
    // One byte more than 4 MiB (4194304). The padding is spaces, so the text stays valid JSON and
    // size is the only ground for refusal.
    trop.resize(4194305, ' ');
    struct Cas {
        const char* quoi;
        std::string chemin;
        std::string erreur;
    };
    const Cas cas[] = {
        {"missing file", d.chemin() + "/absent.json", "fichier illisible"},
        {"too large", d.ecrire("trop.json", trop), "fichier trop grand"},
        {"not an object", d.ecrire("tableau.json", "[1,2]"), "objet json attendu"},
        {"another camera", d.ecrire("xt4.json", champFichier("X-T4").dump()), "model \"X-T4\" différent du RAW (X-S10)"},
        {"missing member", d.ecrire("sans-delta.json", sansDelta.dump()), "key 'delta' not found"},
        {"short field", d.ecrire("court.json", deltaCourt.dump()), "Taille champ résiduel invalide"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Without this, a line printed by an earlier case could keep this one silent.
        reinitialiserLignesBoitier();
        Variable v("ARL_CHAMP_LOCAL_BOITIER", c.chemin.c_str());
        json o = objetPrepare("X-S10");
        testing::internal::CaptureStderr();
        appliquerSurchargesBoitier(o, "X-S10");
        const std::string lignes = testing::internal::GetCapturedStderr();
        // A refused file must leave the object exactly as prepared, with no member half applied
        // and no exception reaching the caller.
        EXPECT_EQ(o, objetPrepare("X-S10"));
        const std::string debut = "boitier-champ-local ARL_CHAMP_LOCAL_BOITIER=" + c.chemin + " invalide (";
        // rfind with position 0 tests only the start of the text, so this means "begins with
        // debut".
        EXPECT_EQ(lignes.rfind(debut, 0), 0u) << lignes;
        EXPECT_NE(lignes.find(c.erreur), std::string::npos) << lignes;
        const std::string finLigne = "), ignorée\n";
        // The min keeps the subtraction from wrapping when the output is shorter than the ending:
        // with no output it gives substr(0), and the check fails instead of throwing.
        EXPECT_EQ(lignes.substr(lignes.size() - std::min(lignes.size(), finLigne.size())), finLigne);
    }
    // Unset or empty: nothing read, nothing printed.
    reinitialiserLignesBoitier();
    // Empty is not the same setting as null, yet must have the same effect here.
    Variable vide("ARL_CHAMP_LOCAL_BOITIER", "");
    json o = objetPrepare("X-S10");
    testing::internal::CaptureStderr();
    appliquerSurchargesBoitier(o, "X-S10");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(o, objetPrepare("X-S10"));
}

TEST(CameraRecipes, PerModelOverrides) {
    const Dossier d;
    Variable c("ARL_CHAMP_LOCAL_BOITIER", nullptr);
    // Names another camera on purpose: the override must replace "autre" with the model being
    // prepared.
    const json correction{{"format", "ardelune-exports-residuel-lab-v1"}, {"model", "autre"}};
    const std::string fichier =
        d.ecrire("surcharge.json", json{{"ILCE-7M3", {{"vibrance", nullptr}, {"gainRouge", 1.2}, {"boucle", "not an override key"},
                                                      {"correctionResiduelleExports", correction}}},
                                        {"ILCE-7C", 5},
                                        {"ILCE-7CM2", {{"contraste", 50}}},
                                        {"X-E4", {{"correctionResiduelleExports", 5}}}}
                                       .dump());
    Variable v("ARL_SURCHARGE_BOITIER", fichier.c_str());
    const std::string tete = "boitier-surcharge ARL_SURCHARGE_BOITIER=" + fichier;
    struct Cas {
        const char* modele;
        // Compared as a prefix, so a case may leave out a reason it does not fix. Empty means that
        // nothing at all may be printed.
        std::string ligne;
        bool change;
    };
    const Cas cas[] = {
        {"ILCE-7M3", tete + " posée pour ILCE-7M3\n", true},
        {"ILCE-7C", tete + " invalide (entrée du modèle non objet), ignorée\n", false},
        {"X-T4", tete + " sans entrée pour X-T4\n", false},
        {"ILCE-7CM2", "", false},  // this camera's overrides are never read
        {"X-E4", tete + " invalide (", false},  // a correction that is not an object
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.modele);
        reinitialiserLignesBoitier();
        json o = objetPrepare(k.modele);
        testing::internal::CaptureStderr();
        appliquerSurchargesBoitier(o, k.modele);
        const std::string lignes = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lignes.substr(0, k.ligne.size()), k.ligne);
        // An empty prefix matches any output, so silence needs its own check.
        if (k.ligne.empty()) {
            EXPECT_EQ(lignes, "");
        }
        if (!k.change) {
            EXPECT_EQ(o, objetPrepare(k.modele));
            continue;
        }
        EXPECT_FALSE(o.contains("vibrance"));
        EXPECT_EQ(o["gainRouge"], 1.2);
        EXPECT_FALSE(o.contains("boucle"));
        EXPECT_EQ(o["correctionResiduelleExports"]["model"], "ILCE-7M3");
        EXPECT_EQ(o["surcharge"], "diagnostic-ARL_SURCHARGE_BOITIER");
        // Once per process: the next preparation is silent.
        json encore = objetPrepare(k.modele);
        testing::internal::CaptureStderr();
        appliquerSurchargesBoitier(encore, k.modele);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Silence must not mean that the overrides were skipped: the second object has to equal
        // the first.
        EXPECT_EQ(encore, o);
    }
}

// How long f takes. When it has not returned after two seconds (blocked on
// opening the FIFO), the FIFO is opened for writing so that it ends.
std::chrono::milliseconds dureeDebloquee(const std::string& fifo, const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    std::promise<void> fini;
    std::future<void> attente = fini.get_future();
    // Runs on its own thread because opening a FIFO for reading blocks until a writer appears. f
    // must not let an exception out, since that would terminate the process; callers catch inside
    // their lambda.
    std::thread t([&] {
        f();
        fini.set_value();
    });
    if (attente.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        // O_NONBLOCK keeps this open from blocking in its turn: with no reader waiting it fails at
        // once and fd is negative. When it succeeds, the blocked reader wakes, and the close gives
        // it end of file.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    // The thread uses f and fini by reference, so it must end before they do. A call that had to
    // be released has by then taken at least two seconds.
    t.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
}

TEST(CameraRecipes, FilesOfTheVariablesAreRegularBoundedAndShallow) {
    const Dossier d;
    // 400000 bytes in all, well below the size limits tested above, so the files built from it are
    // refused for their depth and not their size.
    const std::string profond = std::string(200000, '[') + std::string(200000, ']');
    const std::string fifo = d.chemin() + "/fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string gros = d.ecrire("gros.json", "");
    // 3 GiB without writing the data. The cast comes before the shift because 3 << 30 does not fit
    // in a 32-bit int.
    fs::resize_file(gros, std::uintmax_t(3) << 30);  // sparse
    // Built as text: writing a value this deep would overflow the stack here too.
    std::string champ = champFichier("X-S10").dump();
    // The searched text is nine characters long, so the insertion lands just after the opening
    // bracket and the nested arrays become the first entry of "delta". It relies on dump() writing
    // no spaces.
    champ.insert(champ.find("\"delta\":[") + 9, profond + ",");
    const std::string champProfond = d.ecrire("champ-profond.json", champ);
    const std::string surchargeProfonde = d.ecrire("surcharge-profonde.json", R"({"X-S10":{"contraste":)" + profond + "}}");
    struct Cas {
        const char* variable;
        std::string chemin, erreur;
    } const cas[] = {
        {"ARL_CHAMP_LOCAL_BOITIER", fifo, "fichier illisible"},
        {"ARL_CHAMP_LOCAL_BOITIER", gros, "fichier trop grand"},
        {"ARL_CHAMP_LOCAL_BOITIER", champProfond, "json trop imbriqué"},
        {"ARL_SURCHARGE_BOITIER", fifo, "fichier illisible"},
        {"ARL_SURCHARGE_BOITIER", gros, "fichier trop grand"},
        {"ARL_SURCHARGE_BOITIER", surchargeProfonde, "json trop imbriqué"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.variable) + " " + c.chemin);
        // Both are cleared first, then v sets the one under test; v must come after them to take
        // effect.
        Variable a("ARL_CHAMP_LOCAL_BOITIER", nullptr), b("ARL_SURCHARGE_BOITIER", nullptr);
        Variable v(c.variable, c.chemin.c_str());
        reinitialiserLignesBoitier();
        json o = objetPrepare("X-S10");
        testing::internal::CaptureStderr();
        const auto duree = dureeDebloquee(fifo, [&] { appliquerSurchargesBoitier(o, "X-S10"); });
        const std::string lignes = testing::internal::GetCapturedStderr();
        // The bound lies below the two-second wait of dureeDebloquee, so a call that blocked on
        // the FIFO cannot pass.
        EXPECT_LT(duree, std::chrono::seconds(1));
        EXPECT_NE(lignes.find("invalide (" + c.erreur + "), ignorée"), std::string::npos) << lignes;
        EXPECT_EQ(o, objetPrepare("X-S10"));
    }

    // The calibration exports folder: the camera's file under the same rules.
    Variable b("ARL_REFERENCE_TRAMEVOILE", nullptr);
    Variable c("ARL_CALIBRATION_EXPORTS", d.chemin().c_str());
    const std::string fichier = d.chemin() + "/X-S10.json";
    struct CasCalibration {
        const char* quoi;
        // Run just before its case, since the three cases use the same file name for different
        // kinds of file.
        std::function<void()> preparer;
        std::string erreur;
    } const calibrations[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(fichier.c_str(), 0600), 0); }, "Calibration exports absente pour X-S10"},
        {"sparse", [&] { d.ecrire("X-S10.json", ""), fs::resize_file(fichier, std::uintmax_t(3) << 30); },
         "Calibration exports trop grande"},
        {"nested", [&] { d.ecrire("X-S10.json", R"({"model":"X-S10","x":)" + profond + "}"); },
         "Calibration exports trop imbriquée"},
    };
    for (const CasCalibration& k : calibrations) {
        SCOPED_TRACE(k.quoi);
        // Needed before each preparation: mkfifo fails on an existing name, and writing to the
        // FIFO left by the first case would block with no reader.
        fs::remove(fichier);
        k.preparer();
        json o = objetPrepare("X-S10");
        std::string erreur;
        const auto duree = dureeDebloquee(fichier, [&] {
            try {
                appliquerRecettesBoitier(o, "X-S10", "X-S10", false, recettesTest());
            } catch (const std::exception& e) {
                erreur = e.what();
            }
        });
        EXPECT_LT(duree, std::chrono::seconds(1));
        // erreur is written on the other thread, but dureeDebloquee has joined it, so reading it
        // here is ordered. A FIFO must give the same message as a missing file.
        EXPECT_EQ(erreur, k.erreur);
    }
}

TEST(CameraRecipes, DiagnosticLines) {
    ProxyBoitier p;
    p.nx = 2;
    p.ny = 1;
    p.capteur = {{0.2, 0.4, 0.6}, {1.0, 0.0, 0.5}};
    p.sature = {0, 1};
    // A diagonal of 2, 1 and 0.5, so the expected "camera" values can be worked out by hand: {0.2,
    // 0.4, 0.6} gives 0.4, 0.4, 0.3 and {1.0, 0.0, 0.5} gives 2.0, 0.0, 0.25.
    const std::array<double, 9> inverse{2, 0, 0, 0, 1, 0, 0, 0, 0.5};
    {
        Variable v("ARL_EXTRAIRE_PROXY", nullptr);
        Variable j("ARL_DIAGNOSTIC_BOITIER", nullptr);
        testing::internal::CaptureStderr();
        diagnostiquerProxyBoitier(p, 6, "X-T4", {2, 1, 1.5}, inverse);
        diagnostiquerJsonBoitier("{}");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    // Being set is enough here, even to an empty text, unlike the override files, where empty
    // counts as unset.
    Variable v("ARL_EXTRAIRE_PROXY", "");
    Variable j("ARL_DIAGNOSTIC_BOITIER", "1");
    testing::internal::CaptureStderr();
    diagnostiquerProxyBoitier(p, 6, "X-T4", {2, 1, 1.5}, inverse);
    diagnostiquerJsonBoitier(R"({"version":13})");
    const std::string lignes = testing::internal::GetCapturedStderr();
    const std::size_t fin = lignes.find('\n');
    // Fatal on failure, because the parse below depends on this 14-character prefix.
    ASSERT_EQ(lignes.rfind("boitier-proxy ", 0), 0u);
    // Takes what lies between the prefix and the line's end. Comparing parsed values leaves key
    // order and spacing free, while the second line is compared as exact text.
    const json proxy = json::parse(lignes.substr(14, fin - 14));
    EXPECT_EQ(proxy, json::parse(R"({"w":2,"h":1,"flip":6,"model":"X-T4","wb":[2.0,1.0,1.5],
                                     "camera":[[0.4,0.4,0.3],[2.0,0.0,0.25]],"clipped":[false,true]})"));
    EXPECT_EQ(lignes.substr(fin + 1), "boitier-json {\"version\":13}\n");
}

}  // namespace
}  // namespace vantorel::engine::ops
