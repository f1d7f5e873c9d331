// The assisted sort of an import: its sequence of signals, its counts, a
// store that cannot be opened and a stop.
#include "auto/vues/tri_apres_import.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "auto/tri/magasin_tri.h"
#include "people/indexation.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using essaisvues::CatalogueEssai;
using essaisvues::chargeurNettetes;

// Builds the run's input in the order of c.ids, so index i of the list is photo i of the test.
// Every id must still have a record in the catalogue, since the looked-up value is read without a
// check; the file itself may be gone, because the path is merely copied.
std::vector<tri::PhotoATrier> photosDe(const CatalogueEssai& c) {
    std::vector<tri::PhotoATrier> photos;
    for (qint64 id : c.ids) {
        const std::optional<PhotoRecord> p = c.catalogue->photoById(id);
        photos.push_back({id, QString::fromStdString(p->file_path.str()), p->develop_params.str(),
                          QString::fromStdString(p->captured_at.str()), p->resources});
    }
    return photos;
}

// What the object emitted, in order, as its receiver on this thread saw it.
struct Journal {
    // One string per signal, in order of arrival, so a single comparison checks both the content
    // and the sequence of a whole run.
    std::vector<QString> evenements;
    QList<qint64> premiers;
    // Starting at -1 tells a count of zero apart from a termine that did not arrive.
    int retenues = -1, rejetees = -1, sansAvis = -1;
    QList<qint64> idsRetenues, idsRejetees;
    bool fini = false;
    void suivre(TriApresImport& tri) {
        // The object is also the context of each connection, so the lambdas run on the thread it
        // lives in, even when a signal is emitted from another one. They hold a pointer to this
        // journal, which must stay in place while signals can still arrive; hence the tests wait
        // for actif() to turn false.
        QObject::connect(&tri, &TriApresImport::phaseChangee, &tri,
                         [this](const QString& p) { evenements.push_back(QStringLiteral("phase ") + p); });
        QObject::connect(&tri, &TriApresImport::progression, &tri, [this](int f, int t) {
            evenements.push_back(QStringLiteral("progression %1/%2").arg(f).arg(t));
        });
        QObject::connect(&tri, &TriApresImport::premierPassage, &tri, [this](const QList<qint64>& ids) {
            premiers = ids;
            evenements.push_back(QStringLiteral("premier"));
        });
        QObject::connect(&tri, &TriApresImport::termine, &tri,
                         [this](int r, int j, int s, const QList<qint64>& ir, const QList<qint64>& ij) {
                             retenues = r;
                             rejetees = j;
                             sansAvis = s;
                             idsRetenues = ir;
                             idsRejetees = ij;
                             // Set in the same slot as the counts and the id lists, so a test that
                             // sees fini true finds them filled.
                             fini = true;
                             evenements.push_back(QStringLiteral("termine"));
                         });
    }
};

class TriApresImportTest : public ::testing::Test {
protected:
    void SetUp() override { essaisvues::application(); }
    QTemporaryDir modeles;
};

TEST_F(TriApresImportTest, AnEmptyListStartsNothing) {
    TriApresImport tri;
    QSignalSpy termine(&tri, &TriApresImport::termine);
    // The empty list is what gets refused here. Events are processed before the count is read, so
    // a queued termine would show up.
    EXPECT_FALSE(tri.lancer(QStringLiteral("/tmp/x.vtcat"), {}));
    EXPECT_FALSE(tri.actif());
    QCoreApplication::processEvents();
    EXPECT_EQ(termine.count(), 0);
}

TEST_F(TriApresImportTest, WithoutTheFaceModelBothPhasesAreAnnouncedAndTheCountsAddUp) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "flou.jpg"});
    TriApresImport tri;
    tri.setRacineModeles(modeles.path());
    // Only flou.jpg is given a low value, 0.1; the four others take the loader's default and come
    // out as kept.
    tri.setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    Journal j;
    j.suivre(tri);
    ASSERT_TRUE(tri.lancer(QString::fromStdString(c.cheminCatalogue()), photosDe(c)));
    EXPECT_TRUE(tri.actif());
    EXPECT_FALSE(tri.lancer(QString::fromStdString(c.cheminCatalogue()), photosDe(c))) << "one run at a time";
    // Both conditions are needed: fini says that the results arrived, actif() that the run itself
    // is over.
    QTRY_VERIFY_WITH_TIMEOUT(j.fini && !tri.actif(), 20000);
    // The expected sequence has nine entries: one phase, five progressions, the first report, the
    // second phase and the end. With no face detector the second phase is announced but adds no
    // progression.
    std::vector<QString> attendu = {QStringLiteral("phase Tri rapide")};
    for (int i = 1; i <= 5; ++i) attendu.push_back(QStringLiteral("progression %1/5").arg(i));
    attendu.push_back(QStringLiteral("premier"));
    attendu.push_back(QStringLiteral("phase Analyse des yeux"));
    attendu.push_back(QStringLiteral("termine"));
    EXPECT_EQ(j.evenements, attendu);
    EXPECT_EQ(j.premiers, QList<qint64>({c.ids[4]}));
    EXPECT_EQ(j.idsRejetees, QList<qint64>({c.ids[4]}));
    EXPECT_EQ(j.idsRetenues, QList<qint64>({c.ids[0], c.ids[1], c.ids[2], c.ids[3]}));
    EXPECT_EQ(j.retenues + j.rejetees + j.sansAvis, 5);
    EXPECT_EQ(j.sansAvis, 0);
}

TEST_F(TriApresImportTest, TheFacePassRunsWithADetectorAndAKeptPhotoIsNeverRejected) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "flou.jpg", "illisible.jpg"});
    // The record stays in the catalogue while its file goes, so the photo is still submitted and
    // must be counted as without opinion.
    std::filesystem::remove(c.catalogue->photoById(c.ids[4])->file_path.str());
    {
        tri::MagasinTri magasin;
        ASSERT_TRUE(magasin.ouvrir(tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(c.cheminCatalogue()))));
        // The choice is stored under the id together with the file's fingerprint, so it has to be
        // taken from the same bytes the run will read.
        ASSERT_TRUE(magasin.garder(
            c.ids[3], people::empreinteFichier(c.catalogue->photoById(c.ids[3])->file_path.str(), nullptr)));
    }
    TriApresImport tri;
    tri.setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    std::atomic<int> appels{0};
    // Returning true with an empty list means the detection worked and found no face, which
    // differs from a failed detection.
    tri.setDetecteur([&appels](const ai::PlanF32&, std::vector<ai::Visage>* v, std::string*) {
        ++appels;
        v->clear();
        return true;
    });
    Journal j;
    j.suivre(tri);
    ASSERT_TRUE(tri.lancer(QString::fromStdString(c.cheminCatalogue()), photosDe(c)));
    QTRY_VERIFY_WITH_TIMEOUT(j.fini && !tri.actif(), 20000);
    EXPECT_EQ(appels.load(), 4) << "the face pass measures every readable photo";
    const long progressions =
        std::count_if(j.evenements.begin(), j.evenements.end(), [](const QString& e) { return e.startsWith("progression"); });
    // Five photos in each of two passes give 10. The unreadable one advances the progress as well,
    // although the detector is called for four photos only.
    EXPECT_EQ(progressions, 10);
    EXPECT_TRUE(j.idsRejetees.isEmpty());
    EXPECT_TRUE(j.idsRetenues.contains(c.ids[3])) << "the photo the user kept stays kept";
    EXPECT_EQ(j.sansAvis, 1) << "the unreadable photo";
    EXPECT_EQ(j.retenues + j.rejetees + j.sansAvis, 5);
}

TEST_F(TriApresImportTest, AStoreThatCannotBeOpenedGivesOnlyNoOpinion) {
    CatalogueEssai c({"a.jpg", "b.jpg"});
    // A directory placed at the store's own path keeps it from being opened as a database file.
    std::filesystem::create_directories(
        tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(c.cheminCatalogue())).toStdString());
    TriApresImport tri;
    tri.setChargeur(chargeurNettetes({}));
    Journal j;
    j.suivre(tri);
    ASSERT_TRUE(tri.lancer(QString::fromStdString(c.cheminCatalogue()), photosDe(c)));
    QTRY_VERIFY_WITH_TIMEOUT(j.fini && !tri.actif(), 20000);
    // The launch was accepted, so the failure is told by termine alone: no phase, no progression,
    // and both photos counted without opinion.
    EXPECT_EQ(j.evenements, std::vector<QString>({QStringLiteral("termine")}));
    EXPECT_EQ(j.retenues, 0);
    EXPECT_EQ(j.rejetees, 0);
    EXPECT_EQ(j.sansAvis, 2);
    EXPECT_TRUE(j.idsRetenues.isEmpty() && j.idsRejetees.isEmpty());
}

// A stop gives no opinion on any photo, neither kept nor rejected.
TEST_F(TriApresImportTest, AStopGivesNoOpinion) {
    // The blurred photo comes first, so the one held in the loader is the one that a finished run
    // would reject.
    std::vector<std::string> noms = {"flou.jpg"};
    for (int i = 0; i < 20; ++i) noms.push_back("p" + std::to_string(i) + ".jpg");
    CatalogueEssai c(noms);
    auto tri = std::make_unique<TriApresImport>();
    std::mutex verrou;
    std::condition_variable cv;
    bool entre = false, libre = false;
    auto suite = chargeurNettetes({{"flou.jpg", 0.1}});
    // The loader reports its entry, then sleeps until libre is set. The flag stays set afterwards,
    // so later photos would pass without waiting.
    tri->setChargeur([&, suite](const tri::PhotoATrier& p, QString* s, QString* e) {
        {
            std::unique_lock<std::mutex> l(verrou);
            entre = true;
            cv.notify_all();
            cv.wait(l, [&] { return libre; });
        }
        return suite(p, s, e);
    });
    tri->setDetecteur([](const ai::PlanF32&, std::vector<ai::Visage>* v, std::string*) {
        v->clear();
        return true;
    });
    int retenues = -1, rejetees = -1, sansAvis = -1;
    std::mutex resultat;
    QObject::connect(tri.get(), &TriApresImport::termine, tri.get(),
                     [&](int r, int j, int s, const QList<qint64>&, const QList<qint64>&) {
                         std::lock_guard<std::mutex> l(resultat);
                         retenues = r;
                         rejetees = j;
                         sansAvis = s;
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(tri->lancer(QString::fromStdString(c.cheminCatalogue()), photosDe(c)));
    {
        std::unique_lock<std::mutex> l(verrou);
        cv.wait(l, [&] { return entre; });
    }
    // The first photo is let go once the stop is under way.
    std::atomic<bool> arret{false};
    // A second thread must open the barrier: reset() blocks this one until the run ends, and the
    // run is itself waiting for libre.
    std::thread liberateur([&] {
        while (!arret.load()) std::this_thread::yield();
        std::lock_guard<std::mutex> l(verrou);
        libre = true;
        cv.notify_all();
    });
    arret.store(true);
    tri.reset();  // stops the run and waits for it
    liberateur.join();
    std::lock_guard<std::mutex> l(resultat);
    EXPECT_EQ(retenues, 0);
    EXPECT_EQ(rejetees, 0);
    // All 21 photos, flou.jpg and the twenty others, are without opinion, even the one whose load
    // had begun.
    EXPECT_EQ(sansAvis, 21);
}

}  // namespace
}  // namespace vantorel
