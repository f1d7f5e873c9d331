/*
 * Exercises making an experimental bench copy of a catalogue and continuing it into a second
 * folder, judged by the files, manifest and error text left on disk. Each test starts from a small
 * source catalogue in its own folder, asks for a copy, then reads the new folder back and compares
 * it with the source. Without options the copy is plain (format v1); with the fixture's options it
 * is portable (v2) and can be continued from its archive. Refusals are checked for the exact
 * message and for what remains in the target folder.
 */
#include "import/lightroom/bench_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/resources/catalog_resources.h"
#include "tests/import/lightroom/recovery_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
namespace looks = engine::looks;
using json = nlohmann::json;
using namespace testrec;

class LrBenchCopy : public ::testing::Test {
protected:
    void SetUp() override {
        source = std::make_unique<CatalogueTest>(
            d.chemin() / "cat", std::vector<json>{{{"profilLook", {{"id", "ardelune"}}}}, {{"exposition", 0.7}}});
        // Canonical form, because the manifest's source field is compared with this string
        // character by character.
        chemin = fs::canonical(source->chemin).string();
        options.lookStoreRoot = (d.chemin() / "magasin").string();
    }
    // Passes when the temporary folder lists no entry. Called after successes and refusals alike,
    // so work files left behind by either path fail the test.
    void temporaireVide() { EXPECT_EQ(contenu(temp), std::vector<std::string>{}); }
    json manifeste(const fs::path& banc) {
        return json::parse(testlr::lireOctets(banc / "copie-manifeste.json"));
    }

    testlr::DossierTest d;
    fs::path temp = d.chemin() / "tmp";
    TemporaireDedie tmpdir{temp};
    std::unique_ptr<CatalogueTest> source;
    std::string chemin;
    ExperimentalBenchCopyOptions options;
};

// The source stays open through source->cat during the copy, and no options are passed, which
// selects the plain format.
TEST_F(LrBenchCopy, PlainCopyOfACatalogueInUse) {
    const fs::path banc = d.chemin() / "banc";
    looks::ContexteBancRgb contexte;
    // Starts with old text so that the empty string expected after the call proves that a success
    // clears it.
    std::string erreur = "ancien";
    ASSERT_TRUE(createExperimentalBenchCopy(chemin, banc.string(), &contexte, &erreur)) << erreur;
    EXPECT_EQ(erreur, "");
    temporaireVide();
    EXPECT_EQ(contenu(banc), (std::vector<std::string>{"copie-manifeste.json", "copie.vtcat"}));
    EXPECT_EQ(modeDe(banc), 0700u);
    const json m = manifeste(banc);
    EXPECT_EQ(m["format"], "ardelune-rgb-bench-copy-v1");
    EXPECT_EQ(m["source"], chemin);
    EXPECT_EQ(m["sourceSha256"], sha256sum(chemin));
    EXPECT_EQ(m["initialCopySha256"], sha256sum(banc / "copie.vtcat"));
    // A different inode shows a real second file, which a hard link to the source would not be.
    EXPECT_NE(m["copyInode"], m["sourceInode"]);
    EXPECT_EQ(contexte.catalogue(), fs::canonical(banc) / "copie.vtcat");
    EXPECT_FALSE(contexte.portable());
    EXPECT_TRUE(contexte.verifier(&erreur)) << erreur;
    // The copy holds what the source holds (its WAL included).
    EXPECT_EQ(Catalog::openReadOnly((banc / "copie.vtcat").string())->logicalDataDigest(),
              source->cat->logicalDataDigest());

    // Continuing a plain copy has nothing to carry forward, and says so.
    EXPECT_FALSE(continueExperimentalBenchCopy(contexte, (d.chemin() / "banc2").string(),
                                               (banc / "copie.vtcat").string(), nullptr, &erreur));
    EXPECT_EQ(erreur, "Copie de banc simple sans ensemble de récupération à poursuivre");
    EXPECT_FALSE(fs::exists(d.chemin() / "banc2"));
}

TEST_F(LrBenchCopy, PortableCopyAndItsContinuation) {
    const fs::path banc = d.chemin() / "banc";
    looks::ContexteBancRgb contexte;
    std::string erreur;
    // The same call with options, whose lookStoreRoot SetUp has filled: the catalogue now sits in
    // a recovery set with its look resources, and an archive is kept beside it.
    ASSERT_TRUE(createExperimentalBenchCopy(chemin, banc.string(), &contexte, &erreur, &options)) << erreur;
    temporaireVide();
    EXPECT_TRUE(contexte.portable());
    const json m = manifeste(banc);
    EXPECT_EQ(m["format"], "ardelune-rgb-bench-copy-v2");
    EXPECT_EQ(m["catalogue"], "ensemble.ar-recovery/catalogue.vtcat");
    EXPECT_EQ(m["magasin"], "ensemble.ar-recovery/look-resources");
    EXPECT_EQ(m["resourceContextSha256"], sha256sum(banc / "ensemble.ar-recovery" / "ressources-liaison.json"));
    EXPECT_TRUE(fs::exists(banc / "archive-current" / "look-manifeste.json"));
    EXPECT_TRUE(fs::exists(banc / "ensemble.ar-recovery" / "COMPLETE"));
    EXPECT_EQ(Catalog::openReadOnly(contexte.catalogue().string())->logicalDataDigest(),
              source->cat->logicalDataDigest());

    // An archive outside the bench folder, or reached through "..", is refused.
    const fs::path archive = banc / "archive-current" / "snapshot.vtcat";
    fs::create_directories(d.chemin() / "dehors");
    fs::copy_file(archive, d.chemin() / "dehors" / "snapshot.vtcat");
    // Both paths lead to the same bytes as the genuine archive, so the location alone causes the
    // refusal. The second starts with the bench folder's own path and would pass a plain prefix
    // test.
    for (const fs::path& a : {d.chemin() / "dehors" / "snapshot.vtcat",
                              banc / ".." / "dehors" / "snapshot.vtcat"}) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(continueExperimentalBenchCopy(contexte, (d.chemin() / "banc2").string(), a.string(), nullptr,
                                                   &erreur));
        EXPECT_EQ(erreur, "Archive remplacée avant restitution");
    }
    looks::ContexteBancRgb suite;
    ASSERT_TRUE(continueExperimentalBenchCopy(contexte, (d.chemin() / "banc2").string(), archive.string(), &suite,
                                              &erreur))
        << erreur;
    temporaireVide();
    const json m2 = manifeste(d.chemin() / "banc2");
    EXPECT_EQ(m2["retainedEnsemble"], "retained.ar-recovery");
    EXPECT_EQ(m2["retainedArchiveManifestSha256"], sha256sum(banc / "archive-current" / "look-manifeste.json"));
    EXPECT_EQ(m2["retainedDatabaseSha256"], sha256sum(d.chemin() / "banc2" / "retained.ar-recovery" / "catalogue.vtcat"));
    EXPECT_TRUE(suite.verifier(&erreur)) << erreur;

    // Options that name another binding than the source's.
    std::string lie = (banc / "ensemble.ar-recovery" / "catalogue.vtcat").string();
    ExperimentalBenchCopyOptions autre = options;
    // These resources are opened for the restored catalogue inside the first bench folder, while
    // the copy below is asked of the original source.
    autre.closure.resources = resources::CatalogResources::openForCatalog(&lie, &erreur);
    ASSERT_NE(autre.closure.resources, nullptr) << erreur;
    EXPECT_FALSE(createExperimentalBenchCopy(chemin, (d.chemin() / "banc3").string(), nullptr, &erreur, &autre));
    EXPECT_EQ(erreur, "Contexte de ressources restaurées obligatoire");
    EXPECT_FALSE(fs::exists(d.chemin() / "banc3"));
    temporaireVide();
}

TEST_F(LrBenchCopy, SourceChangesAndFoldersRefused) {
    source->cat.reset();  // no WAL left beside the file
    const fs::path banc = d.chemin() / "banc";
    // avant runs before the copy starts; apresClone is handed over as the afterClone option and
    // runs during it. An empty function means no step at that point.
    struct Cas {
        const char* nom;
        std::function<void()> avant;
        std::function<void()> apresClone;
        const char* attendu;
    } cas[] = {
        {"a rollback journal", [&] { ecrire(chemin + "-journal", ""); }, {},
         "Journal de rollback source présent ou inaccessible, copie refusée"},
        {"an existing bench folder", [&] { fs::create_directories(banc); }, {},
         "Le dossier de banc doit être neuf et exclusif"},
        {"a WAL appearing during the copy", {}, [&] { ecrire(chemin + "-wal", ""); }, "Catalogue source modifié pendant la copie de banc"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.avant) c.avant();
        ExperimentalBenchCopyOptions o = options;
        o.afterClone = c.apresClone;
        std::string erreur;
        EXPECT_FALSE(createExperimentalBenchCopy(chemin, banc.string(), nullptr, &erreur, &o));
        EXPECT_EQ(erreur, c.attendu);
        temporaireVide();
        // The folder made by the second case may remain, but nothing may have been written into
        // it.
        EXPECT_TRUE(!fs::exists(banc) || fs::is_empty(banc));
        // Undoes the case: a journal, WAL or folder left here would make the next case fail for
        // the wrong reason.
        for (const char* s : {"-journal", "-wal"}) fs::remove(chemin + s);
        fs::remove_all(banc);
    }
}

}  // namespace
}  // namespace vantorel::lrcat
