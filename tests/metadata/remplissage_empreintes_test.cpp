// The background fingerprint filler over catalogues built in code: a run
// fills what is missing (folders with accents included, and nothing is tried
// again), a stop during the start delay is immediate, batches of a stopped
// run or of a replaced catalogue store nothing, and catalogues that refuse
// writes are left alone. Also run under ThreadSanitizer (docs/ARCHITECTURE.md).

#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/quick_fingerprint.h"
#include "metadata/remplissage_empreintes.h"
#include "metadata/retrouver.h"
#include "tests/metadata/catalogue_fixture.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::retrouver {
namespace {

using testmeta::TempDir;
namespace fs = std::filesystem;

// A catalogue of n photos imported before their files existed (no
// fingerprint), the files written afterwards under `dossier`.
std::shared_ptr<Catalog> catalogueSansEmpreintes(const TempDir& dir, int n, const std::string& dossier = "Été",
                                                 const std::string& nom = "catalogue.ardelune") {
    auto cat = testmeta::nouveauCatalogue(dir, nom);
    fs::create_directories(dir.path() / dossier);
    for (int i = 0; i < n; ++i) {
        const std::string chemin = (dir.path() / dossier / ("IMG_" + std::to_string(i) + ".jpg")).string();
        testmeta::ajouterPhoto(*cat, chemin);
        testmeta::writeBytes(chemin, "photo " + std::to_string(i) + " of " + nom);
    }
    return cat;
}

int avecEmpreinte(Catalog& cat) {
    int n = 0;
    for (const EmpreinteContenuEntree& e : cat.empreintesContenu())
        if (!e.unique_hash.empty()) {
            EXPECT_EQ(e.unique_hash, catalog_empreinte::empreinteRapide(e.file_path));
            ++n;
        }
    return n;
}

TEST(RemplissageEmpreintes, FillsWhatIsMissingOnce) {
    testmeta::applicationCoeur();
    TempDir dir;
    auto cat = catalogueSansEmpreintes(dir, 12);
    testmeta::ajouterPhoto(*cat, dir.file("Noël/absent.jpg"));  // never readable: tried at each start
    RemplissageEmpreintes filler(0, 5);
    EXPECT_FALSE(filler.enCours());
    filler.demarrer(cat);
    ASSERT_TRUE(testmeta::attendreQue([&] { return avecEmpreinte(*cat) == 12; }));
    ASSERT_TRUE(testmeta::attendreQue([&] { return !filler.enCours(); }));
    EXPECT_EQ(cheminsSansEmpreinte(*cat).size(), 1u);

    // Started again, it has only the unreadable photo to try.
    filler.demarrer(cat);
    ASSERT_TRUE(testmeta::attendreQue([&] { return !filler.enCours(); }));
    EXPECT_EQ(avecEmpreinte(*cat), 12);
}

// The run shares the catalogue: closed by its other owner meanwhile, it
// stays open until the run is stopped, and the batches still land in it.
TEST(RemplissageEmpreintes, KeepsItsCatalogueUntilStopped) {
    testmeta::applicationCoeur();
    TempDir dir;
    auto cat = catalogueSansEmpreintes(dir, 4);
    const std::weak_ptr<Catalog> suivi = cat;
    RemplissageEmpreintes filler(0, 1);
    filler.demarrer(cat);
    cat.reset();
    ASSERT_TRUE(testmeta::attendreQue([&] {
        const auto c = suivi.lock();
        return c && avecEmpreinte(*c) == 4;
    }));
    EXPECT_FALSE(suivi.expired());
    filler.arreter();
    EXPECT_TRUE(suivi.expired());
}

TEST(RemplissageEmpreintes, StopDuringTheStartDelayIsImmediate) {
    testmeta::applicationCoeur();
    TempDir dir;
    auto cat = catalogueSansEmpreintes(dir, 3);
    RemplissageEmpreintes filler;  // the main window's 5 s delay and batches of 50
    filler.demarrer(cat);
    EXPECT_TRUE(filler.enCours());
    const auto debut = std::chrono::steady_clock::now();
    filler.arreter();
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(150));
    EXPECT_FALSE(filler.enCours());
    testmeta::attendreQue([] { return false; }, 50);
    EXPECT_EQ(avecEmpreinte(*cat), 0);

    // Destroyed in its delay: the same.
    const auto debut2 = std::chrono::steady_clock::now();
    {
        RemplissageEmpreintes autre;
        autre.demarrer(cat);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - debut2, std::chrono::milliseconds(150));
}

// Every batch of a run is posted before the event loop turns: stopped, the
// run stores none of them; restarted on another catalogue, only the new
// run's batches reach the new catalogue.
TEST(RemplissageEmpreintes, LateBatchesOfAStoppedRunStoreNothing) {
    testmeta::applicationCoeur();
    TempDir dir;
    auto cat = catalogueSansEmpreintes(dir, 40);
    {
        RemplissageEmpreintes filler(0, 1);
        filler.demarrer(cat);
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (filler.enCours() && std::chrono::steady_clock::now() < fin) QThread::msleep(5);  // no event loop
        filler.arreter();
        testmeta::attendreQue([] { return false; }, 100);
        EXPECT_EQ(avecEmpreinte(*cat), 0);
    }

    auto autre = catalogueSansEmpreintes(dir, 6, "autre", "autre.ardelune");
    RemplissageEmpreintes filler(0, 2);
    filler.demarrer(cat);
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (filler.enCours() && std::chrono::steady_clock::now() < fin) QThread::msleep(5);
    filler.demarrer(autre);  // the first run's batches are still queued
    ASSERT_TRUE(testmeta::attendreQue([&] { return avecEmpreinte(*autre) == 6; }));
    testmeta::attendreQue([] { return false; }, 100);
    EXPECT_EQ(avecEmpreinte(*cat), 0);
}

TEST(RemplissageEmpreintes, CataloguesThatRefuseWritesAreLeftAlone) {
    testmeta::applicationCoeur();
    TempDir dir;
    auto cat = catalogueSansEmpreintes(dir, 2);
    RemplissageEmpreintes filler(0, 50);
    filler.demarrer(nullptr);
    EXPECT_FALSE(filler.enCours());
    {
        const auto suspension = cat->suspendWritesForImport();
        filler.demarrer(cat);
        EXPECT_FALSE(filler.enCours());
    }
    std::string erreur;
    std::shared_ptr<Catalog> lecture(Catalog::openReadOnly(dir.file("catalogue.ardelune"), &erreur).release());
    ASSERT_TRUE(lecture) << erreur;
    filler.demarrer(lecture);
    EXPECT_FALSE(filler.enCours());

    // Writes refused while the run delivers: those batches are lost, and the
    // photos are taken again by the next start.
    filler.demarrer(cat);
    {
        const auto suspension = cat->suspendWritesForImport();
        ASSERT_TRUE(testmeta::attendreQue([&] { return !filler.enCours(); }));
        testmeta::attendreQue([] { return false; }, 50);
        EXPECT_EQ(avecEmpreinte(*cat), 0);
    }
    filler.demarrer(cat);
    ASSERT_TRUE(testmeta::attendreQue([&] { return avecEmpreinte(*cat) == 2; }));
}

}  // namespace
}  // namespace vantorel::retrouver
