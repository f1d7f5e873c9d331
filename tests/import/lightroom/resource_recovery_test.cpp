/*
 * Takes a catalogue through archive, recovery manifest and restore, then damages the archive in
 * chosen ways and compares the refusal messages. The fixture publishes a look, backs the catalogue
 * up into a set and completes that set with its resources; both tests restore from it to a new
 * destination. One archive serves a whole test, so a step that alters a file puts the former bytes
 * back before the next check. A dedicated temp folder is watched as well: it must be empty after a
 * restore, whether it succeeded or was refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "import/lightroom/look_recovery.h"
#include "tests/import/lightroom/recovery_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
namespace looks = engine::looks;
using json = nlohmann::json;
using namespace testrec;

// A version 3 set of a catalogue naming the built-in look, a store look, a
// real Hald CLUT and a depth map made in code.
class LrResourceRecovery : public ::testing::Test {
protected:
    // The order matters: the CLUT, the map and the published look have to exist before the
    // catalogue that names them, and idMagasin is empty until publier fills it in.
    void SetUp() override {
        if (!fs::exists(haldReel())) GTEST_SKIP() << "Hald de test absent";
        fs::create_directories(d.chemin() / "films");
        fs::copy_file(haldReel("Kodak_T-Max_400.png"), d.chemin() / "films" / "tmax.png");
        ecrire(d.chemin() / "carte.png", carteProfondeur());
        std::string erreur;
        ASSERT_TRUE(magasin.publier(looks::testlook::lookRgb(), &idMagasin, &erreur)) << erreur;
        // Local to SetUp, so the source catalogue object is gone when a test body runs; the tests
        // work from the archive alone.
        CatalogueTest c(d.chemin(), {{{"profilLook", {{"id", "ardelune"}}}},
                                     {{"profilLook", {{"id", idMagasin}}}, {"filmSim", {{"clut", "films/tmax.png"}}}},
                                     {{"flouObjectif", {{"carte", (d.chemin() / "carte.png").string()}}}}});
        fs::create_directories(ensemble);
        ASSERT_TRUE(c.cat->backupTo(archive.string(), &erreur)) << erreur;
        ResourceClosureOptions o;
        // The catalogue names the CLUT by the relative path films/tmax.png, which needs this root
        // to be found; the map is named by its absolute path.
        o.filmSimRoots = {d.chemin()};
        ASSERT_TRUE(completeLookRecovery(archive.string(), etatsDe(archive), {}, magasin, {}, &erreur, {}, nullptr, &o))
            << erreur;
    }
    // Edits the manifest on disk through f and writes it back with recoveryManifestText, so that a
    // refusal comes from the edited field and not from a different text layout.
    void reecrireManifeste(const std::function<void(json&)>& f) {
        const fs::path p = ensemble / "look-manifeste.json";
        json m = json::parse(testlr::lireOctets(p));
        f(m);
        fs::remove(p);
        ecrire(p, recoveryManifestText(m));
    }
    // Uses EXPECT because gtest's ASSERT macros cannot stand in a function that returns a value.
    // The message goes back to the caller to compare; avantEcriture is handed on to the restore,
    // which runs it between validation and writing.
    std::string refus(const fs::path& dest, const std::function<void()>& avantEcriture = {}) {
        std::string erreur;
        EXPECT_EQ(restoreResourceRecovery(archive.string(), dest.string(), &erreur, avantEcriture), nullptr);
        EXPECT_EQ(contenu(temp), std::vector<std::string>{});
        return erreur;
    }

    testlr::DossierTest d;
    // Members are initialised in declaration order: temp needs d, tmpdir needs temp, and archive
    // needs ensemble. Moving one above its source would read an object not yet built.
    fs::path temp = d.chemin() / "tmp";
    TemporaireDedie tmpdir{temp};
    looks::ProfilLookStore magasin{d.chemin() / "magasin"};
    std::string idMagasin;
    fs::path ensemble = d.chemin() / "archive";
    fs::path archive = ensemble / "snapshot.vtcat";
};

TEST_F(LrResourceRecovery, RestoresTheExactLayoutWithItsBinding) {
    const fs::path dest = d.chemin() / "Restauré.ar-recovery";
    std::string erreur;
    const json m = json::parse(testlr::lireOctets(ensemble / "look-manifeste.json"));
    {
        // The inner block releases the restored catalogue before the temp folder is listed and
        // catalogue.vtcat is hashed below.
        auto cat = restoreResourceRecovery(archive.string(), dest.string(), &erreur);
        ASSERT_NE(cat, nullptr) << erreur;
        EXPECT_EQ(cat->logicalDataDigest(&erreur), m["databaseLogicalSha256"]);
    }
    EXPECT_EQ(contenu(temp), std::vector<std::string>{});  // the private clone went with the restore
    // Resource files are named by the SHA-256 of their bytes, so the expected names are worked out
    // from the source files.
    const std::string clut = resources::sha256(testlr::lireOctets(haldReel("Kodak_T-Max_400.png")));
    const std::string carte = resources::sha256(carteProfondeur());
    // An exact listing: an extra file fails it as much as a lost one. substr(12) drops as many
    // characters as "look-sha256:" has, leaving the part of the id that names the look's file.
    EXPECT_EQ(contenu(dest), (std::vector<std::string>{
                                 "COMPLETE", "catalogue.vtcat", "external-resources",
                                 "external-resources/clut-" + clut + ".png", "external-resources/depth-" + carte + ".png",
                                 "look-resources", "look-resources/" + idMagasin.substr(12) + ".json",
                                 "look-resources/builtin-ardelune.json", "ressources-liaison.json"}));
    for (const char* p : {"", "look-resources", "external-resources"}) EXPECT_EQ(modeDe(dest / p), 0700u) << p;
    EXPECT_EQ(modeDe(dest / "COMPLETE"), 0600u);

    const std::string liaison = testlr::lireOctets(dest / "ressources-liaison.json");
    const json b = json::parse(liaison);
    // Parsing and serialising again must give the same bytes, which shows the binding is written
    // in the manifest's own text form.
    EXPECT_EQ(liaison, recoveryManifestText(b));
    EXPECT_EQ(b["format"], "ardelune-resource-context-v1");
    // The binding embeds the whole manifest and also pins the archive's two files by hash, so it
    // can be matched to one exact archive.
    EXPECT_EQ(b["archiveProof"], m);
    EXPECT_EQ(b["archiveDatabaseSha256"], sha256sum(archive));
    EXPECT_EQ(b["archiveManifestSha256"], sha256sum(ensemble / "look-manifeste.json"));
    EXPECT_EQ(b["externalResources"], m["externalResources"]);
    const std::string initial = sha256sum(dest / "catalogue.vtcat");
    EXPECT_EQ(b["initialCatalogueSha256"], initial);
    // Compared as raw text, so key order and the absence of blanks count too. COMPLETE ties the
    // set together: it holds the hash of the catalogue and that of the binding.
    EXPECT_EQ(testlr::lireOctets(dest / "COMPLETE"),
              R"({"format":"ardelune-resource-context-complete-v1","initialCatalogueSha256":")" + initial +
                  R"(","manifestSha256":")" + resources::sha256(liaison) + "\"}");

    // The catalogue resources take the new set.
    std::string chemin = (dest / "catalogue.vtcat").string();
    const auto r = resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_NE(r, nullptr) << erreur;
    EXPECT_TRUE(r->validateAllContents(&erreur)) << erreur;
    EXPECT_EQ(r->committedSha256("clut", "films/tmax.png"), clut);
}

TEST_F(LrResourceRecovery, RefusesBeforeWritingAnything) {
    // The trailing slash leaves an empty last path component, so this gets the same message as a
    // wrong extension.
    EXPECT_EQ(refus(d.chemin() / "n.ar-recovery/"), "La destination neuve doit être un ensemble .ar-recovery");
    EXPECT_EQ(refus(d.chemin() / "n.recovery"), "La destination neuve doit être un ensemble .ar-recovery");
    fs::create_directories(d.chemin() / "existe.ar-recovery");
    EXPECT_EQ(refus(d.chemin() / "existe.ar-recovery"), "Destination de restauration préexistante ou inaccessible");
    // Shared by the refusals below. Had one of them created it, the next would fail with the
    // message for an existing destination.
    const fs::path dest = d.chemin() / "neuf.ar-recovery";
    // The whole set is checked before a parent folder is found missing.
    EXPECT_EQ(refus(d.chemin() / "absent" / "n.ar-recovery"), "Création exclusive de l'ensemble restauré impossible");

    // A map replaced between validation and writing: no destination made.
    const json m = json::parse(testlr::lireOctets(ensemble / "look-manifeste.json"));
    // Entry 1 has to be the depth map, since it is overwritten with one map and put back from
    // carteProfondeur().
    const fs::path fichierCarte = ensemble / m["externalResources"][1]["file"].get<std::string>();
    EXPECT_EQ(refus(dest, [&] {
                  fs::remove(fichierCarte);
                  ecrire(fichierCarte, carteProfondeur(5));
              }),
              "Ressource externe remplacée avant restitution");
    EXPECT_FALSE(fs::exists(dest));
    fs::remove(fichierCarte);
    ecrire(fichierCarte, carteProfondeur());

    const fs::path look = ensemble / "look-resources" / "builtin-ardelune.json";
    const std::string texte = testlr::lireOctets(look);
    fs::remove(look);
    // One added space leaves the JSON's meaning alone but changes its bytes, so the look's
    // identity is shown to depend on the exact text.
    ecrire(look, texte + " ");
    EXPECT_EQ(refus(dest), "Identité Look d'archive différente");
    fs::remove(look);
    ecrire(look, texte);

    const std::string original = testlr::lireOctets(ensemble / "look-manifeste.json");
    // Each case spoils one thing in a manifest that is otherwise valid, so the expected message
    // points to a single check.
    struct Cas {
        const char* nom;
        std::function<void(json&)> modifier;
        const char* attendu;
    } cas[] = {
        {"version 2", [](json& m) { m["format"] = "ardelune-look-recovery-v2"; }, "Format de récupération externe invalide"},
        {"before as a number", [](json& m) { m["resources"][0]["before"] = 1; }, "Indicateurs Look contradictoires"},
        {"logical digest", [](json& m) { m["databaseLogicalSha256"] = std::string(64, '0'); },
         "Tables ou blobs de l'archive incohérents"},
        {"one occurrence dropped", [](json& m) { m["occurrences"].erase(0); }, "Occurrence externe retirée ou ajoutée"},
        {"incoming reference without state", [](json& m) { m["incomingReferences"] = json::array({"ardelune"}); },
         "Union entrante Look incohérente"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        reecrireManifeste(c.modifier);
        EXPECT_EQ(refus(dest), c.attendu);
        // reecrireManifeste starts from the file on disk; without this the changes of one case
        // would pile up in the next.
        fs::remove(ensemble / "look-manifeste.json");
        ecrire(ensemble / "look-manifeste.json", original);
    }
    EXPECT_FALSE(fs::exists(dest));
}

}  // namespace
}  // namespace vantorel::lrcat
