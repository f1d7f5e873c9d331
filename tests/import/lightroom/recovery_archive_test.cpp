/*
 * Checks how a recovery archive is reserved, written and restored, on small catalogues built in
 * code. The first test looks at the names, modes and refusals of the reservation. The others share
 * a fixture that publishes a look into a store, builds a catalogue naming it and records that
 * catalogue's digest as the reference state. From there a test archives the catalogue, changes
 * either the catalogue or the archive set, and restores. Success means the digest is back to the
 * reference; a refusal is checked by its message and by a catalogue, store or temporary folder
 * left as it was.
 */
#include "import/lightroom/recovery_archive.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "catalog/resources/resource_files.h"
#include "import/lightroom/look_recovery.h"
#include "tests/import/lightroom/recovery_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
namespace looks = engine::looks;
using json = nlohmann::json;
using namespace testrec;

// Formats t in local time the way the folder names carry it, for instance "20240305-140709". The
// result has 15 characters, the shape that \d{8}-\d{6} matches in the test below.
std::string raTampon(std::time_t t) {
    std::tm local {};
    ::localtime_r(&t, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

TEST(LrRecoveryArchive, ReservationNamesAndRefusals) {
    testlr::DossierTest d;
    CatalogueTest c(d.chemin(), {});
    // With no mask, the 0700 checked further down can only come from the reservation itself. The
    // mask belongs to the whole process, so it is put back right after the two calls.
    const mode_t ancien = ::umask(0);
    std::string erreur;
    const std::string a = reserveRecoveryArchivePath(*c.cat, "", &erreur);
    const std::string b = reserveRecoveryArchivePath(*c.cat, "", &erreur);
    ::umask(ancien);
    // Group 1 is the second of the reservation, group 2 the counter that separates two
    // reservations made within that second.
    const std::regex forme(R"(Atelier avant import Lightroom (\d{8}-\d{6})-([0-9]+))");
    std::smatch ma, mb;
    const std::string da = fs::path(a).parent_path().filename().string();
    const std::string db = fs::path(b).parent_path().filename().string();
    ASSERT_TRUE(std::regex_match(da, ma, forme)) << a;
    ASSERT_TRUE(std::regex_match(db, mb, forme)) << b;
    EXPECT_EQ(fs::path(a).filename(), "Atelier.vtcat");
    // The expected side goes through canonical because the reservation returns a resolved path; a
    // test folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(fs::path(a).parent_path().parent_path(), fs::canonical(d.chemin()) / "Archives avant import Lightroom");
    if (ma[1] == mb[1]) {  // the same second: the next number
        EXPECT_EQ(ma[2], "1");
        EXPECT_EQ(mb[2], "2");
    }
    EXPECT_EQ(modeDe(fs::path(a).parent_path()), 0700u);
    EXPECT_FALSE(fs::exists(a));  // reserved, not written

    // A catalogue without an extension gets ".vtcat".
    CatalogueTest sans(d.chemin() / "sans", {}, false, "Bibliotheque");
    EXPECT_EQ(fs::path(reserveRecoveryArchivePath(*sans.cat, (d.chemin() / "x").string(), &erreur)).filename(),
              "Bibliotheque.vtcat");

    // An archive root that is a file.
    ecrire(d.chemin() / "fichier", "");
    EXPECT_EQ(reserveRecoveryArchivePath(*c.cat, (d.chemin() / "fichier").string(), &erreur), "");
    // rfind with position 0 tests for a prefix. The rest of the message is the system's own text,
    // so only its presence is checked, by the size.
    EXPECT_EQ(erreur.rfind("dossier d'archive impossible : ", 0), 0u) << erreur;
    EXPECT_GT(erreur.size(), std::string("dossier d'archive impossible : ").size());

    // A file in the place of the first name stops the reservation.
    const fs::path racine = d.chemin() / "racine";
    fs::create_directories(racine);
    // The clock may tick before the reservation reads it. Blocking the "-1" name of now and of the
    // two following seconds makes the call meet a file whichever second it sees; with now alone
    // blocked, a tick would let it succeed.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 2; ++t)
        ecrire(racine / ("Atelier avant import Lightroom " + raTampon(t) + "-1"), "");
    // A folder already holding the name leads to the next number, as a and b showed above. A plain
    // file there is an error instead, and the system's reason ends the message.
    EXPECT_EQ(reserveRecoveryArchivePath(*c.cat, racine.string(), &erreur), "");
    EXPECT_EQ(erreur, "reservation de l'archive impossible : File exists");
}

// A catalogue whose photos name the built-in look, a store look, a film
// simulation, a depth map and a DCP profile; the default look store and the
// temporary folder moved into the test's folder.
class LrArchiveRestore : public ::testing::Test {
protected:
    // The look is published first because the settings of photo p1 need the id this returns. The
    // digest is taken last, once the photos and their history steps are in the catalogue.
    void SetUp() override {
        std::string erreur;
        ASSERT_TRUE(magasin.publier(looks::testlook::lookRgb(), &idMagasin, &erreur)) << erreur;
        // One entry per photo, p0 to p3 in this order. The tests rely on these positions, both in
        // the file names they expect and in the indexes into photos and etats.
        reglages = {{{"profilLook", {{"id", "ardelune"}}}, {"exposition", 0.3}},
                    {{"profilLook", {{"id", idMagasin}}}},
                    {{"filmSim", {{"clut", "films/Kodak.png"}}}},
                    {{"flouObjectif", {{"carte", "/cartes/p3.png"}}}, {"camera", {{"dcp", "/profils/x.dcp"}}}}};
        source = std::make_unique<CatalogueTest>(d.chemin() / "cat", reglages, true);
        avant = source->cat->logicalDataDigest(&erreur);
        // An empty digest means a failure. Accepted here, it would equal the empty digest of a
        // later failure and make the comparisons pass for nothing.
        ASSERT_FALSE(avant.empty()) << erreur;
    }
    // The temporary folder holds nothing the restore left.
    void temporaireVide() { EXPECT_EQ(contenu(temp), std::vector<std::string>{}); }
    // A failure is reported but the function still returns, with an empty path: gtest's ASSERT
    // macros cannot be used in a function that returns a value. A caller that must not go on
    // checks the path itself.
    std::string archiver(std::vector<std::string>* hors = nullptr) {
        std::string erreur;
        const std::string a = createRecoveryArchive(*source->cat, "", &erreur, hors);
        EXPECT_FALSE(a.empty()) << erreur;
        return a;
    }
    // Applies f to the manifest as it stands on disk and writes it again with
    // recoveryManifestText, so the form stays the writer's and the edit is the only difference.
    // Removing the file first means the write needs rights on the folder only, not on the old
    // file.
    void reecrireManifeste(const std::string& archive, const std::function<void(json&)>& f) {
        const fs::path p = fs::path(archive).parent_path() / "look-manifeste.json";
        json m = json::parse(testlr::lireOctets(p));
        f(m);
        fs::remove(p);
        ecrire(p, recoveryManifestText(m));
    }

    // The order of these members matters. The test folder exists before the paths, TMPDIR and
    // store settings derived from it, and source, declared last, is destroyed first, while all of
    // these are still in place.
    testlr::DossierTest d;
    fs::path temp = d.chemin() / "tmp";
    TemporaireDedie tmpdir{temp};
    MagasinParDefaut defaut{d.chemin() / "magasin"};
    looks::ProfilLookStore magasin{d.chemin() / "magasin"};
    std::string idMagasin, avant;
    std::vector<json> reglages;
    std::unique_ptr<CatalogueTest> source;
};

TEST_F(LrArchiveRestore, RoundTripKeepsOutsideFileReferences) {
    // Receives one "photo: key" line per file reference the archive does not hold: the clut of p2,
    // then the dcp and the depth map of p3. The looks of p0 and p1 are not listed.
    std::vector<std::string> hors;
    const std::string archive = archiver(&hors);
    ASSERT_FALSE(archive.empty());
    // The import would have been refused before: now it names what stays outside.
    EXPECT_EQ(hors, (std::vector<std::string>{"p2.jpg: clut", "p3.jpg: dcp", "p3.jpg: carte"}));
    const json m = json::parse(testlr::lireOctets(fs::path(archive).parent_path() / "look-manifeste.json"));
    EXPECT_EQ(m["format"], "ardelune-look-recovery-v2");
    // The digest comes from the external sha256sum tool, so the manifest is compared with
    // something other than the program's own hashing.
    EXPECT_EQ(m["databaseSha256"], sha256sum(archive));

    // The import changes the catalogue; both restores bring it back.
    ASSERT_TRUE(source->cat->setDevelopParams(source->photos[0], R"({"exposition":2})"));
    ASSERT_TRUE(source->cat->setDevelopParams(source->photos[3], "{}"));
    std::string erreur;
    // Without this check, a change that left the digest alone would make the equality after the
    // restore prove nothing.
    ASSERT_NE(source->cat->logicalDataDigest(&erreur), avant);
    // The first pass uses the short entry point, the second names the store and passes a callback
    // run during the restore. The second starts from the catalogue the first brought back, so
    // restoring again must change nothing.
    for (int fois = 0; fois < 2; ++fois) {
        SCOPED_TRACE(fois);
        std::vector<std::string> pendant;
        const looks::ProfilLookStore store(d.chemin() / "magasin");
        const bool ok = fois == 0 ? restoreRecoveryArchive(*source->cat, archive, &erreur)
                                  : restoreLookRecovery(*source->cat, archive, store, &erreur,
                                                        [&] { pendant = restesTemporaires("ardelune-restore-snapshot-"); });
        ASSERT_TRUE(ok) << erreur;
        EXPECT_EQ(source->cat->logicalDataDigest(&erreur), avant);
        if (fois == 1) EXPECT_EQ(pendant.size(), 1u);  // the private snapshot existed while checked
        temporaireVide();
    }
    const auto etats = source->etats();
    // Both sides are compared as parsed JSON, so spacing and key order do not count.
    EXPECT_EQ(json::parse(etats[3].params), reglages[3]);  // the DCP and map references as they stood
}

TEST_F(LrArchiveRestore, MissingArchiveTouchesNothing) {
    std::string erreur;
    const std::string absent = (d.chemin() / "nulle-part" / "Atelier.vtcat").string();
    EXPECT_FALSE(restoreRecoveryArchive(*source->cat, absent, &erreur));
    EXPECT_EQ(erreur, "archive introuvable : " + absent);
    EXPECT_EQ(source->cat->logicalDataDigest(&erreur), avant);
}

TEST_F(LrArchiveRestore, RestoreRefusesAnIncoherentSet) {
    const std::string archive = archiver();
    // The store names a look's file by its id without the first 12 characters, followed by
    // ".json".
    const std::string fichierMagasin = idMagasin.substr(12) + ".json";
    struct Cas {
        const char* nom;
        std::function<void(json&)> manifeste;
        const char* attendu;  // nullptr: the JSON library's message
    } cas[] = {
        {"version 3", [](json& m) { m["format"] = "ardelune-look-recovery-v3"; },
         "Archive ou manifeste de récupération incohérent"},
        {"complete false", [](json& m) { m["complete"] = false; }, "Archive ou manifeste de récupération incohérent"},
        {"complete as text", [](json& m) { m["complete"] = "true"; }, "Archive ou manifeste de récupération incohérent"},
        {"complete missing", [](json& m) { m.erase("complete"); }, nullptr},
        {"same id twice", [](json& m) { m["resources"].push_back(m["resources"][0]); },
         "Référence de ressource d'archive invalide"},
        {"file of another look", [](json& m) { m["resources"][1]["file"] = "builtin-ardelune.json"; },
         "Référence de ressource d'archive invalide"},
        {"before as a number", [](json& m) { m["resources"][0]["before"] = 1; },
         "Indicateurs de ressource de récupération incohérents"},
        {"state digest", [](json& m) { m["states"][0]["paramsSha256"] = std::string(64, '0'); },
         "Fermeture des états restaurables différente du manifeste"},
        {"incoming duplicate",
         [](json& m) {
             // The digest matches the JSON text and the references are empty, so each entry is
             // valid alone and the repetition is what gets refused.
             const json e = {{"scope", "incoming"}, {"id", 1}, {"json", "{}"},
                             {"paramsSha256", resources::sha256("{}")}, {"references", json::array()}};
             m["incomingStates"] = json::array({e, e});
         },
         "État entrant d'archive dupliqué"},
        {"incoming union", [](json& m) { m["incomingReferences"] = json::array({"ardelune"}); },
         "Fermeture entrante différente du manifeste"},
    };
    const fs::path manifestePath = fs::path(archive).parent_path() / "look-manifeste.json";
    // The edits start from the manifest on disk, so these bytes are put back after each case.
    // Otherwise one case's fault would still be there in the next and could be the one refused.
    const std::string original = testlr::lireOctets(manifestePath);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        reecrireManifeste(archive, c.manifeste);
        std::string erreur;
        EXPECT_FALSE(restoreRecoveryArchive(*source->cat, archive, &erreur));
        if (c.attendu) EXPECT_EQ(erreur, c.attendu);
        else EXPECT_FALSE(erreur.empty());
        fs::remove(manifestePath);
        ecrire(manifestePath, original);
        temporaireVide();
    }

    // A built-in look archived by a program whose text differs: nothing published.
    const fs::path builtin = fs::path(archive).parent_path() / "look-resources" / "builtin-ardelune.json";
    const std::string texte = testlr::lireOctets(builtin);
    fs::remove(builtin);
    std::string autre = texte;
    // The text gains a single space before its last character. The manifest then receives the
    // digest of the new text, so the refusal comes from the comparison with the program's own look
    // and not from a wrong digest.
    autre.insert(autre.size() - 1, " ");
    ecrire(builtin, autre);
    reecrireManifeste(archive, [&](json& m) { m["resources"][0]["sha256"] = resources::sha256(autre); });
    // SetUp published the look here. With the store gone, the file can exist afterwards only if
    // the refused restore wrote it.
    fs::remove_all(d.chemin() / "magasin");
    std::string erreur;
    EXPECT_FALSE(restoreRecoveryArchive(*source->cat, archive, &erreur));
    EXPECT_EQ(erreur, "Profil livré différent de l'archive, restauration refusée");
    EXPECT_FALSE(fs::exists(d.chemin() / "magasin" / fichierMagasin));
    fs::remove(builtin);
    ecrire(builtin, texte);
    fs::remove(manifestePath);
    ecrire(manifestePath, original);

    // A corrupt store file stops the restore with the store's message.
    ecrire(d.chemin() / "magasin" / fichierMagasin, "{}");
    EXPECT_FALSE(restoreRecoveryArchive(*source->cat, archive, &erreur));
    EXPECT_FALSE(erreur.empty());
    // The damaged file is neither repaired nor overwritten by the restore.
    EXPECT_EQ(testlr::lireOctets(d.chemin() / "magasin" / fichierMagasin), "{}");
    fs::remove(d.chemin() / "magasin" / fichierMagasin);

    // A "-shm" appearing before publication.
    const looks::ProfilLookStore store(d.chemin() / "magasin");
    // The callback creates the companion in the middle of the restore, after an archive that had
    // none was accepted. The refusal shows that companions are looked for after the callback too,
    // and still before the store receives anything.
    EXPECT_FALSE(restoreLookRecovery(*source->cat, archive, store, &erreur,
                                     [&] { ecrire(archive + "-shm", ""); }));
    EXPECT_EQ(erreur, "Compagnon inattendu dans une archive autonome");
    EXPECT_FALSE(fs::exists(d.chemin() / "magasin" / fichierMagasin));
    EXPECT_EQ(source->cat->logicalDataDigest(&erreur), avant);
    temporaireVide();
}

}  // namespace
}  // namespace vantorel::lrcat
