/*
 * Tests how the looks, film simulations and depth maps named in develop settings are found, and
 * how they are gathered into a recovery folder around a copy of the catalogue. The first tests
 * pass JSON settings straight to the reference walkers. The fixture tests build a catalogue, back
 * it up into a set folder, read the states back from that copy and hand them to the completion,
 * which refuses if they differ from what the copy holds. Without closure options the set is
 * version two and outside files stay where they are; with them it is version three and carries
 * those files.
 */
#include "import/lightroom/look_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "catalog/resources/resource_files.h"
#include "tests/import/lightroom/recovery_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
namespace looks = engine::looks;
using json = nlohmann::json;
using namespace testrec;

TEST(LrLookReferences, WalkOfDevelopSettings) {
    // A store look's id is this prefix followed by 64 hexadecimal digits.
    const std::string idMagasin = "look-sha256:" + std::string(64, 'a');
    struct Cas {
        const char* nom;
        json reglages;
        // Whether outside files are to be gathered into the set. It changes the verdict on a film
        // simulation's clut: accepted when true, refused when false if no list of kept files is
        // passed. A clut elsewhere, a dcp or a key ending in "Path" is refused even when true.
        bool fermeture;
        const char* attendu;  // nullptr: accepted
    } cas[] = {
        {"profilLook null", {{"profilLook", nullptr}}, false, "Référence de profil Look mal formée"},
        {"profilLook string", {{"profilLook", "ardelune"}}, true, "Référence de profil Look mal formée"},
        {"no id", {{"profilLook", json::object()}}, false, nullptr},
        {"empty id", {{"profilLook", {{"id", ""}}}}, false, nullptr},
        {"path-like id", {{"profilLook", {{"id", "monlook"}}}}, true,
         "Profil Look externe à chemin non restaurable, archive refusée\u00a0: monlook"},
        {"path inside profilLook", {{"profilLook", {{"id", "ardelune"}, {"path", "/l.json"}}}}, true,
         "Dépendance externe non autonome, archive refusée\u00a0: path"},
        {"film clut in a closure", {{"filmSim", {{"clut", "a.png"}}}}, true, nullptr},
        {"film clut without closure", {{"filmSim", {{"clut", "a.png"}}}}, false,
         "Dépendance externe non autonome, archive refusée\u00a0: clut"},
        {"dcp", {{"camera", {{"dcp", "/p.dcp"}}}}, true, "Dépendance externe non autonome, archive refusée\u00a0: dcp"},
        {"key ending in Path", {{"lutPath", "/l.cube"}}, true,
         "Dépendance externe non autonome, archive refusée\u00a0: lutPath"},
        {"key Path", {{"x", {{"Path", "/l"}}}}, true, "Dépendance externe non autonome, archive refusée\u00a0: Path"},
        {"clut elsewhere", {{"masques", {{{"clut", "b.png"}}}}}, true,
         "Dépendance externe non autonome, archive refusée\u00a0: clut"},
        {"empty and non-string values", {{"dcp", ""}, {"lutPath", 3}, {"carte", nullptr}}, false, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh set for each case, so ids gathered before a refusal cannot reach the next one.
        std::set<std::string> ids;
        EXPECT_EQ(message([&] { collectLookReferences(c.reglages, ids, "", c.fermeture); }),
                  c.attendu ? c.attendu : "");
    }
    std::set<std::string> ids;
    // The extra braces under "a" make an array of two objects, so ids have to be found inside
    // arrays and nested objects as well as at the top level.
    collectLookReferences({{"a", {{{"profilLook", {{"id", idMagasin}}}}, {{"profilLook", {{"id", "ardelune-rgb"}}}}}},
                           {"profilLook", {{"id", "ardelune"}}}},
                          ids, "", false);
    EXPECT_EQ(ids, (std::set<std::string>{"ardelune", "ardelune-rgb", idMagasin}));

    // Without a closure, outside files are kept where they stand, by pointer
    // (RFC 6901 segments); "path" stays refused.
    std::vector<std::string> gardes;
    // In a pointer segment "~" is written ~0 and "/" is written ~1, so the key a/b~c gives
    // /a~1b~0c, and array elements appear by index. The pointers come out in key order because
    // nlohmann's default object is sorted.
    collectLookReferences({{"a/b~c", {{"dcp", "/p.dcp"}}}, {"filmSim", {{"clut", "x.png"}}},
                           {"flouObjectif", {{"carte", "/c.png"}}}, {"liste", {{{"maskPath", "/m.png"}}}}},
                          ids, "", false, &gardes);
    EXPECT_EQ(gardes, (std::vector<std::string>{"/a~1b~0c/dcp", "/filmSim/clut", "/flouObjectif/carte",
                                                "/liste/0/maskPath"}));
    EXPECT_EQ(message([&] { collectLookReferences({{"profilLook", {{"path", "/l"}}}}, ids, "", false, &gardes); }),
              "Dépendance externe non autonome, archive refusée\u00a0: path");
}

TEST(LrLookReferences, DeeplyNestedSettingsAreRefusedNotWalked) {
    Catalog::DevelopState s;
    s.kind = "current";
    s.rowId = 1;
    // A recursive walk 100000 levels deep could exhaust the stack, so the depth has to be refused
    // first. The clut at the centre keeps the text from being skipped as naming no file.
    s.params = std::string(100000, '[') + R"({"filmSim":{"clut":"a.png"}})" + std::string(100000, ']');
    EXPECT_EQ(message([&] { collectStateReferences({s}, nullptr, false); }), "Texte JSON de récupération trop imbriqué");
    EXPECT_EQ(message([&] { collectExternalReferences({s}, false); }), "Texte JSON de récupération trop imbriqué");
    // Texts are skipped unparsed only when no key that names a file can be in them.
    s.params = R"({"profil\u004cook":null})";
    EXPECT_EQ(message([&] { collectStateReferences({s}, nullptr, false); }), "Référence de profil Look mal formée");
    s.params = R"({"masques":[{"points":[0.5,1e-3,2]}],"cartePath2":"x"})";
    // "cartePath2" contains "Path" but does not end with it, so it names no outside file.
    EXPECT_EQ(message([&] { collectStateReferences({s}, nullptr, true); }), "");
}

TEST(LrLookReferences, FileNamesOfLooks) {
    EXPECT_EQ(lookResourceFileName("ardelune"), "builtin-ardelune.json");
    EXPECT_EQ(lookResourceFileName("ardelune-rgb"), "builtin-ardelune-rgb.json");
    // The prefix is dropped and the digest alone names the file.
    EXPECT_EQ(lookResourceFileName("look-sha256:" + std::string(64, 'b')), std::string(64, 'b') + ".json");
    EXPECT_TRUE(isBuiltinLookId("ardelune-rgb"));
    // The id must match in full; starting with a built-in id is not enough.
    EXPECT_FALSE(isBuiltinLookId("ardelune-rgb2"));
    EXPECT_EQ(builtinLookJson("ardelune-rgb"), looks::jsonProfilArdeluneRgb());
    EXPECT_EQ(builtinLookJson("ardelune"), looks::jsonProfilArdelune());
}

// A catalogue whose photos name the built-in look, a store look, a film
// simulation and a depth map, copied beside it as a set would hold it.
class LrLookRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so a missing test image does not count as a
        // failure.
        if (!fs::exists(haldReel())) GTEST_SKIP() << "Hald de test absent";
        fs::create_directories(d.chemin() / "films");
        fs::copy_file(haldReel(), d.chemin() / "films" / "identite.png");
        ecrire(d.chemin() / "carte.png", carteProfondeur());
        std::string erreur;
        // Publishing comes before the catalogue is built because it yields the id that the second
        // photo's settings contain.
        ASSERT_TRUE(magasin.publier(looks::testlook::lookRgb(), &idMagasin, &erreur)) << erreur;
        // The film simulation is named by a path relative to the test folder, the depth map by an
        // absolute one.
        source = std::make_unique<CatalogueTest>(
            d.chemin(), std::vector<json>{{{"profilLook", {{"id", "ardelune"}}}},
                                          {{"profilLook", {{"id", idMagasin}}}},
                                          {{"filmSim", {{"clut", "films/identite.png"}}}},
                                          {{"flouObjectif", {{"carte", (d.chemin() / "carte.png").string()}}}}});
        fs::create_directories(ensemble);
        // The set folder has to exist before the backup, and the guard states are read from the
        // finished copy, so that they match what the completion finds there.
        ASSERT_TRUE(source->cat->backupTo(copie.string(), &erreur)) << erreur;
        garde = etatsDe(copie);
        // This root lets the relative "films/identite.png" be resolved. It takes effect only in
        // tests that pass these options on.
        fermeture.filmSimRoots = {d.chemin()};
    }
    json manifeste() const { return json::parse(testlr::lireOctets(ensemble / "look-manifeste.json")); }

    // Declared first because the stores and paths below are built from it. Members are destroyed
    // in reverse order, so the catalogue is gone before its folder is removed.
    testlr::DossierTest d;
    looks::ProfilLookStore magasin{d.chemin() / "magasin"};
    // A second store that starts empty: the version three test publishes into it, and the refusal
    // test uses it as a store that lacks the look.
    looks::ProfilLookStore publication{d.chemin() / "publication"};
    std::string idMagasin;
    std::unique_ptr<CatalogueTest> source;
    fs::path ensemble = d.chemin() / "ensemble";
    fs::path copie = ensemble / "Atelier.vtcat";
    std::vector<Catalog::DevelopState> garde;
    ResourceClosureOptions fermeture;
};

TEST_F(LrLookRecovery, VersionTwoSetKeepsOutsideFilesAsTheyStand) {
    // With the mask cleared, the modes checked below are those the code asks for, not ones
    // narrowed by the process. It is restored before the first assertion, since a failing ASSERT
    // returns at once and would leave it cleared for later tests.
    const mode_t ancien = ::umask(0);
    std::string erreur;
    const bool ok = completeLookRecovery(copie.string(), garde, {}, magasin, {}, &erreur);
    ::umask(ancien);
    ASSERT_TRUE(ok) << erreur;

    const std::string texte = testlr::lireOctets(ensemble / "look-manifeste.json");
    const json m = json::parse(texte);
    // Parsing the manifest and writing it again must give the same bytes, which fixes its key
    // order and indentation.
    EXPECT_EQ(texte, recoveryManifestText(m));
    EXPECT_EQ(texte.rfind("{\n  \"beforeReferences\": [\n    \"ardelune\",", 0), 0u) << texte.substr(0, 80);
    EXPECT_NE(texte.back(), '\n');
    std::vector<std::string> membres;
    // Parsing sorts the keys, so this list checks which members exist, not their order in the
    // file. The version three members must be absent.
    for (const auto& [k, v] : m.items()) membres.push_back(k);
    EXPECT_EQ(membres, (std::vector<std::string>{"beforeReferences", "complete", "database", "databaseSha256",
                                                 "format", "incomingReferences", "incomingStates", "resources",
                                                 "states"}));
    EXPECT_EQ(m["format"], "ardelune-look-recovery-v2");
    EXPECT_EQ(m["database"], "Atelier.vtcat");
    EXPECT_EQ(m["databaseSha256"], sha256sum(copie));
    EXPECT_EQ(m["beforeReferences"], json({"ardelune", idMagasin}));
    EXPECT_EQ(m["states"].size(), garde.size());
    // A state is recorded by its kind, row id and a digest of its settings, not by the settings
    // themselves.
    EXPECT_EQ(m["states"][0], json({{"scope", garde[0].kind}, {"id", garde[0].rowId},
                                    {"paramsSha256", resources::sha256(garde[0].params)}}));
    // Four photos give two resources: the built-in look and the store look. The film simulation
    // and the depth map are not copied in this version.
    ASSERT_EQ(m["resources"].size(), 2u);
    // The two flags tell which side names the look: states already in the catalogue, or incoming
    // ones. No incoming states are passed here.
    EXPECT_EQ(m["resources"][0], json({{"id", "ardelune"}, {"file", "builtin-ardelune.json"},
                                       {"sha256", resources::sha256(looks::jsonProfilArdelune())},
                                       {"before", true}, {"incoming", false}}));
    EXPECT_EQ(testlr::lireOctets(ensemble / "look-resources" / "builtin-ardelune.json"), looks::jsonProfilArdelune());
    // substr(12) removes "look-sha256:", which is 12 characters long.
    EXPECT_EQ(contenu(ensemble), (std::vector<std::string>{"Atelier.vtcat", "look-manifeste.json", "look-resources",
                                                           "look-resources/" + idMagasin.substr(12) + ".json",
                                                           "look-resources/builtin-ardelune.json"}));
    EXPECT_EQ(modeDe(ensemble / "look-resources"), 0700u);
    EXPECT_EQ(modeDe(ensemble / "look-manifeste.json"), 0600u);
    EXPECT_EQ(modeDe(ensemble / "look-resources" / "builtin-ardelune.json"), 0600u);

    // A second completion of the same folder changes nothing.
    EXPECT_FALSE(completeLookRecovery(copie.string(), garde, {}, magasin, {}, &erreur));
    EXPECT_EQ(erreur, "Dossier de ressources déjà présent ou impossible à créer");
    EXPECT_EQ(testlr::lireOctets(ensemble / "look-manifeste.json"), texte);
}

TEST_F(LrLookRecovery, VersionThreeSetCarriesTheExternalFiles) {
    std::string erreur;
    // The same inputs are checked first without a copy path, so a set that cannot be completed is
    // known before any file is created.
    ASSERT_TRUE(validateLookRecovery(garde, {}, magasin, &erreur, {}, nullptr, &fermeture)) << erreur;
    EXPECT_EQ(contenu(ensemble), std::vector<std::string>{"Atelier.vtcat"});  // a dry run writes nothing
    // The looks are published into the first store, while the second one, near the end, supplies
    // them. The closure options in last place make this a version three set.
    ASSERT_TRUE(completeLookRecovery(copie.string(), garde, {}, publication, {}, &erreur, {}, &magasin, &fermeture))
        << erreur;
    const json m = manifeste();
    EXPECT_EQ(m["format"], "ardelune-look-recovery-v3");
    EXPECT_EQ(m["filmSimRoots"], json({d.chemin().string()}));
    EXPECT_EQ(m["sourceOriginalRoot"], "");
    std::string e2;
    // Version three records a digest of the catalogue's data, where version two hashes the bytes
    // of the file.
    EXPECT_EQ(m["databaseLogicalSha256"], Catalog::openReadOnly(copie.string())->logicalDataDigest(&e2));
    // Two files, each named by one photo, give two resources and two occurrences.
    ASSERT_EQ(m["externalResources"].size(), 2u);
    ASSERT_EQ(m["occurrences"].size(), 2u);
    for (const json& e : m["externalResources"]) {
        // File names in the manifest are relative to the set folder.
        const fs::path f = ensemble / e["file"].get<std::string>();
        EXPECT_EQ(resources::sha256(testlr::lireOctets(f)), e["sha256"]);
    }
    EXPECT_EQ(modeDe(ensemble / "external-resources"), 0700u);
    // The store look was taken from the incoming store and published.
    std::string e3;
    EXPECT_NE(publication.charger(idMagasin, &e3), nullptr) << e3;
    ExternalClosure relu;
    // Checks the finished set again from its manifest and the files on disk, as a later reader
    // would.
    validateExternalClosure(m, garde, ensemble, &relu);
    EXPECT_EQ(relu.files.size(), 2u);
}

TEST_F(LrLookRecovery, RefusalsBeforeAnythingIsWritten) {
    Catalog::DevelopState entrant;
    entrant.kind = "incoming";
    entrant.rowId = 1;
    entrant.params = json({{"profilLook", {{"id", "ardelune-rgb"}}}}).dump();
    // Changing the settings of one state is enough to make the guard differ from the copy.
    std::vector<Catalog::DevelopState> autreGarde = garde;
    autreGarde[0].params = "{}";
    const looks::ProfilLookDonnees look = looks::testlook::lookRgb(looks::testlook::tableIdentite(8));
    struct Cas {
        const char* nom;
        std::function<bool(std::string*)> appel;
        // Here nullptr means that the call must fail with some message, whatever its wording; in
        // the table of the first test it means accepted.
        const char* attendu;
    } cas[] = {
        {"incoming id twice",
         [&](std::string* e) { return completeLookRecovery(copie.string(), garde, {}, magasin, {}, e, {entrant, entrant}); },
         "État entrant d'archive invalide"},
        {"incoming look without a state",
         [&](std::string* e) {
             // The incoming state names ardelune-rgb, so nothing refers to this look and it is
             // refused.
             return completeLookRecovery(copie.string(), garde, {{looks::ProfilLookStore::identifiant(look), look}},
                                         magasin, {}, e, {entrant});
         },
         "Profil entrant sans état entrant référent"},
        {"guard differs from the copy",
         [&](std::string* e) { return completeLookRecovery(copie.string(), autreGarde, {}, magasin, {}, e); },
         "États SQLite de l'archive différents de la garde"},
        {"look missing from the store",
         [&](std::string* e) { return completeLookRecovery(copie.string(), garde, {}, publication, {}, e); }, nullptr},
        {"cancelled",
         [&](std::string* e) { return completeLookRecovery(copie.string(), garde, {}, magasin, [] { return true; }, e); },
         "Import interrompu pendant les dépendances"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string erreur;
        EXPECT_FALSE(c.appel(&erreur));
        if (c.attendu) EXPECT_EQ(erreur, c.attendu);
        else EXPECT_FALSE(erreur.empty());
        // The cases share one set folder, so a refusal that left files behind would also disturb
        // the next case.
        EXPECT_EQ(contenu(ensemble), std::vector<std::string>{"Atelier.vtcat"});
    }
    // SQLite keeps recent changes in a "-wal" file, so a copy with one beside it may not be
    // complete by itself. Even an empty one is refused. This comes last because the file stays in
    // the folder and would upset the cases above.
    ecrire(copie.string() + "-wal", "");
    std::string erreur;
    EXPECT_FALSE(completeLookRecovery(copie.string(), garde, {}, magasin, {}, &erreur));
    EXPECT_EQ(erreur, "Compagnon inattendu dans une archive autonome");
    EXPECT_FALSE(fs::exists(ensemble / "look-resources"));
}

}  // namespace
}  // namespace vantorel::lrcat
