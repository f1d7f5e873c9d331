// The batch writer over a real catalogue file: progress cadence, statuses,
// cancellation, failed writes told apart from photos edited meanwhile, and
// the worker object on a thread of its own.
#include "auto/batch_develop_worker.h"
#include "auto/lot.h"

#include "catalog/catalog.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/catalog_generator.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace vantorel {
namespace {

// Returns the process's one QCoreApplication, making it on the first call unless another test
// already has. Qt keeps references to argc and argv for as long as the application lives, so both
// are static rather than locals of the lambda.
QCoreApplication& lotApplication() {
    static QCoreApplication* app = [] {
        if (QCoreApplication::instance() != nullptr) return QCoreApplication::instance();
        static int argc = 1;
        static char nom[] = "vt_auto_tests";
        static char* argv[] = {nom, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

// A catalogue of n photos whose develop texts are "{\"k\":<i>}".
struct CatalogueDeLot {
    // Declaration order matters: chemin is initialised from dossier, and members are destroyed in
    // reverse, so the fixture lets go of the catalogue before the folder object goes.
    testsupport::TempDir dossier;
    std::string chemin = dossier.file("lot.vtcat");
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;

    explicit CatalogueDeLot(int n) {
        std::string erreur;
        catalogue = Catalog::open(chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        const auto lignes = testsupport::syntheticPhotoRecords(n, 0, dossier.path().string() + "/p", 3);
        const auto r = catalogue->addPhotosBatch(lignes, &erreur);
        EXPECT_TRUE(r.ok) << erreur;
        for (const auto& item : r.items) {
            ids.push_back(item.id);
            // The id is pushed first, so numbering starts at 1: ids[0] holds {"k":1}, and ids[i]
            // holds texte(i + 1) throughout the tests.
            EXPECT_TRUE(catalogue->setDevelopParams(item.id, texte(int(ids.size()))));
        }
    }
    static std::string texte(int k) { return "{\"k\":" + std::to_string(k) + "}"; }
    // Reads the row afresh from the catalogue. A missing photo gives "<absente>", which no
    // settings text here equals, so a comparison fails plainly instead of dereferencing an empty
    // result.
    std::string stocke(int64_t id) const {
        const auto r = catalogue->photoById(id);
        return r ? r->develop_params.str() : std::string("<absente>");
    }
    // Pairs each id with the text stored at the moment of the call. Tests that change a photo
    // during the batch take this list first, because the batch recognises an edit by the stored
    // text no longer matching it.
    std::vector<lot::Element> elements() const {
        std::vector<lot::Element> e;
        for (int64_t id : ids) e.push_back({id, stocke(id)});
        return e;
    }
    // Number of history steps of a photo. It starts at 0, as the constructor's setDevelopParams
    // adds no step; a step therefore shows that the batch wrote.
    int pas(int64_t id) const { return int(catalogue->developHistory(id, -1).size()); }
};

// Appends "!" to the settings: a visible, checkable change.
lot::Calcul marquer(const std::string& json) { return {0, json + "!", 1}; }

TEST(Lot, VingtPhotosEcritesAvecProgressionTousLesHuitEtHistorique) {
    CatalogueDeLot c(20);
    std::vector<std::pair<int, int>> progres;
    std::vector<long long> ecrites;
    // The three callbacks are, in order, the cancellation question (empty here: never cancelled),
    // the progress report and the notice of a written photo.
    const lot::Bilan b = lot::executer(
        *c.catalogue, c.elements(), marquer, "Réglages collés", {},
        [&](int fait, int total) { progres.emplace_back(fait, total); },
        [&](long long id) { ecrites.push_back(id); });
    // Reports come at each multiple of eight and once at the end: 8, 16, then 20 for the remaining
    // four.
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{8, 20}, {16, 20}, {20, 20}}));
    ASSERT_EQ(b.ids, c.ids);
    // The callback passes long long while ids holds int64_t, which can be a different type of the
    // same width, so the vector is rebuilt before comparing.
    EXPECT_EQ(std::vector<int64_t>(ecrites.begin(), ecrites.end()), c.ids);
    EXPECT_EQ(b.total, 20);
    EXPECT_FALSE(b.annule);
    // ids, avant and apres are parallel: position i describes the same photo in all three.
    for (size_t i = 0; i < c.ids.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.avant[i], CatalogueDeLot::texte(int(i) + 1));
        EXPECT_EQ(b.apres[i], b.avant[i] + "!");
        EXPECT_EQ(c.stocke(c.ids[i]), b.apres[i]);
        const auto pas = c.catalogue->developHistory(c.ids[i], 1);
        ASSERT_EQ(pas.size(), 1u);
        EXPECT_EQ(pas[0].label, "Réglages collés");
        EXPECT_EQ(pas[0].params_json, b.apres[i]);
    }
}

TEST(Lot, ListeVideCalculVideEtAnnulationAvantLaPremiere) {
    CatalogueDeLot c(3);
    // One counter serves all three runs, so the final check for 0 covers the empty list, the empty
    // function and the cancelled batch together.
    int progres = 0;
    auto compter = [&](int, int) { ++progres; };
    lot::Bilan b = lot::executer(*c.catalogue, {}, marquer, "x", {}, compter, {});
    EXPECT_TRUE(b.ids.empty());
    b = lot::executer(*c.catalogue, c.elements(), lot::FonctionCalcul(), "x", {}, compter, {});
    EXPECT_TRUE(b.ids.empty());
    int appels = 0;
    b = lot::executer(
        *c.catalogue, c.elements(),
        [&](const std::string& j) {
            ++appels;
            return marquer(j);
        },
        "x", [] { return true; }, compter, {});
    EXPECT_TRUE(b.annule);
    EXPECT_TRUE(b.ids.empty());
    // The cancellation question is put before the settings are computed, so a batch cancelled at
    // once never calls the function.
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(progres, 0);
    for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(c.stocke(c.ids[i]), CatalogueDeLot::texte(int(i) + 1));
}

TEST(Lot, StatutsZeroUnDeuxEtEcritureRefusee) {
    CatalogueDeLot c(4);
    // The catalogue refuses any write of the fourth photo's settings.
    {
        // The trigger is installed after the fixture has stored its texts, since it would refuse
        // those writes too. The inner block closes this connection before the batch starts.
        testsupport::RawDb brut(c.chemin);
        ASSERT_TRUE(brut.exec("CREATE TRIGGER refus BEFORE UPDATE OF develop_params ON photos WHEN OLD.id = " +
                              std::to_string(c.ids[3]) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    }
    const int statuts[] = {0, 1, 2, 0};
    // k picks the status, so this relies on the function being called once per element, in list
    // order.
    int k = 0;
    std::vector<std::pair<int, int>> progres;
    int ecrites = 0;
    const lot::Bilan b = lot::executer(
        *c.catalogue, c.elements(),
        [&](const std::string& j) { return lot::Calcul{statuts[k++], j + "!", 5}; }, "x", {},
        [&](int f, int t) { progres.emplace_back(f, t); }, [&](long long) { ++ecrites; });
    EXPECT_EQ(b.ids, std::vector<int64_t>{c.ids[0]});
    // Four photos give one id, one ecartee and one echec. The refused write is the echec, so one
    // of the statuses 1 and 2 appears in no counter: the counters need not add up to the length of
    // the list.
    EXPECT_EQ(b.ecartees, 1);
    // Each result carries 5, yet the total is 5 and not 20: only the photo really written counts.
    EXPECT_EQ(b.total, 5);
    EXPECT_EQ(b.echecs, 1);
    EXPECT_EQ(b.retouchees, 0);
    EXPECT_EQ(ecrites, 1);
    // Progress counts the elements dealt with, not those written: one write out of four still ends
    // at 4 of 4.
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{4, 4}}));
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(c.stocke(c.ids[size_t(i)]), CatalogueDeLot::texte(i + 1));
        // The refused fourth photo has no step either: settings and history are written together
        // or not at all.
        EXPECT_EQ(c.pas(c.ids[size_t(i)]), 0) << i;
    }
}

TEST(Lot, UnTexteInchangeEstEcritQuandMemeAvecSonPas) {
    CatalogueDeLot c(1);
    const lot::Bilan b =
        lot::executer(*c.catalogue, c.elements(), [](const std::string& j) { return lot::Calcul{0, j, 0}; }, "x", {},
                      {}, {});
    // An identical text is not skipped: the photo is listed as written and gains its step, even
    // with 0 to add to the total.
    EXPECT_EQ(b.ids.size(), 1u);
    EXPECT_EQ(c.pas(c.ids[0]), 1);
}

TEST(Lot, UnePhotoRetoucheePendantLeLotResteTelleQuelle) {
    CatalogueDeLot c(4);
    // Taken before the batch, so it still holds the third photo's old text and still names the
    // fourth after its removal.
    const std::vector<lot::Element> elements = c.elements();
    // The develop view commits an edit to the third photo while the batch
    // computes the first; the fourth is removed from the catalogue.
    bool fait = false;
    const lot::Bilan b = lot::executer(
        *c.catalogue, elements,
        [&](const std::string& j) {
            // The function runs for every element; the flag keeps the edit and the removal to the
            // first call.
            if (!fait) {
                fait = true;
                EXPECT_TRUE(c.catalogue->setDevelopParams(c.ids[2], "{\"retouche\":1}"));
                EXPECT_EQ(c.catalogue->removeFromCatalog({c.ids[3]}), 1);
            }
            return marquer(j);
        },
        "x", {}, {}, {});
    EXPECT_EQ(b.ids, (std::vector<int64_t>{c.ids[0], c.ids[1]}));
    // The edited photo and the removed one both count here: neither row matches what the command
    // saw. echecs is kept for writes the catalogue refuses.
    EXPECT_EQ(b.retouchees, 2);
    EXPECT_EQ(b.echecs, 0);
    EXPECT_EQ(c.stocke(c.ids[2]), "{\"retouche\":1}");
    EXPECT_EQ(c.pas(c.ids[2]), 0);
}

TEST(Lot, CatalogueEnLectureSeuleCompteDesEchecs) {
    CatalogueDeLot c(2);
    // Read while the catalogue is still open; after the reset below, c.stocke and c.pas would go
    // through a null pointer.
    const std::vector<lot::Element> elements = c.elements();
    c.catalogue.reset();
    std::shared_ptr<Catalog> lecture(Catalog::openReadOnly(c.chemin));
    ASSERT_TRUE(lecture);
    const lot::Bilan b = lot::executer(*lecture, elements, marquer, "x", {}, {}, {});
    EXPECT_TRUE(b.ids.empty());
    // The stored texts still match the list, so the two refusals are failures and not edits made
    // meanwhile.
    EXPECT_EQ(b.echecs, 2);
    EXPECT_EQ(b.retouchees, 0);
}

TEST(Lot, UnTexteDeListeEncoreDuEstLuSurLeFilDuLot) {
    CatalogueDeLot c(3);
    const std::vector<PhotoRecord> liste = c.catalogue->listPhotos(PhotoFilter());
    ASSERT_EQ(liste.size(), 3u);
    std::vector<lot::Element> elements;
    // Hands over the record's own develop_params rather than a string read through stocke, so a
    // text not yet loaded may first be read on the batch's thread.
    for (const PhotoRecord& r : liste) elements.push_back({r.id, r.develop_params});
    // Written after the listing: the listing keeps the old text, so the row
    // the command saw is no longer the stored one.
    ASSERT_TRUE(c.catalogue->setDevelopParams(liste[1].id, "{\"apres\":1}"));
    lot::Bilan b;
    std::thread fil([&] { b = lot::executer(*c.catalogue, elements, marquer, "x", {}, {}, {}); });
    // b is filled on the other thread; the join must come before any read of it.
    fil.join();
    EXPECT_EQ(b.ids.size(), 2u);
    EXPECT_EQ(b.retouchees, 1);
    EXPECT_EQ(c.stocke(liste[1].id), "{\"apres\":1}");
    // Compared with avant[0] and not with a numbered text, as the listing's order need not be that
    // of c.ids.
    EXPECT_EQ(c.stocke(liste[0].id), b.avant[0] + "!");
}

TEST(Lot, LeTravailleurSurSonFilSignaleEtSArreteALaDemande) {
    // The polling wait further down processes events, which needs an application object.
    lotApplication();
    CatalogueDeLot c(20);
    // Created without a parent: Qt refuses to move an object that has one to another thread.
    auto* worker = new BatchDevelopWorker(c.catalogue, c.elements(), marquer, QStringLiteral("Pivoter à droite"));
    QThread fil;
    worker->moveToThread(&fil);
    QObject::connect(&fil, &QThread::started, worker, &BatchDevelopWorker::run);
    // Cancelled from the interface thread after the third write: the photo in
    // hand is finished, then the batch stops.
    QObject::connect(worker, &BatchDevelopWorker::photoEcrite, worker,
                     [worker](qint64) {
                         static int n = 0;
                         // The direct connection runs this inside the signal's emission, on the
                         // worker's thread, so the request is in place before the fourth photo is
                         // begun.
                         if (++n == 3) worker->annuler();
                     },
                     Qt::DirectConnection);
    QSignalSpy progres(worker, &BatchDevelopWorker::progress);
    QSignalSpy ecrites(worker, &BatchDevelopWorker::photoEcrite);
    QSignalSpy fin(worker, &BatchDevelopWorker::terminee);
    // The end may come before a wait starts: a flag set on the worker's
    // thread is polled.
    std::atomic<bool> fini{false};
    QObject::connect(worker, &BatchDevelopWorker::terminee, worker, [&fini] { fini = true; }, Qt::DirectConnection);
    fil.start();
    QTRY_VERIFY_WITH_TIMEOUT(fini.load(), 10000);
    // The end of run() does not end the thread, which goes back to its event loop; quit() leaves
    // that loop and wait() returns once the thread has finished. Only then are the spies and
    // bilan() read and the worker deleted from here.
    fil.quit();
    fil.wait();
    EXPECT_EQ(ecrites.count(), 3);
    // Three photos do not reach the first report at eight, and a cancelled batch sends no closing
    // one.
    EXPECT_EQ(progres.count(), 0);
    EXPECT_TRUE(worker->bilan().annule);
    EXPECT_EQ(worker->bilan().ids.size(), 3u);
    EXPECT_EQ(c.catalogue->developHistory(c.ids[0], 1).at(0).label, "Pivoter à droite");
    EXPECT_EQ(c.stocke(c.ids[3]), CatalogueDeLot::texte(4));
    delete worker;

    // Without a catalogue, run() still emits terminee once, so whoever waits for the end is not
    // left waiting. It is called directly here, on the test's own thread.
    BatchDevelopWorker sans(nullptr, c.elements(), marquer, QStringLiteral("x"));
    QSignalSpy finSans(&sans, &BatchDevelopWorker::terminee);
    sans.run();
    EXPECT_EQ(finSans.count(), 1);
    EXPECT_TRUE(sans.bilan().ids.empty());
}

TEST(Lot, TroisCentsPhotosEnGroupesChacuneVisibleAvantSonEcrite) {
    CatalogueDeLot c(300);
    // Another connection to the file: what it reads is committed.
    testsupport::RawDb autre(c.chemin, SQLITE_OPEN_READONLY);
    std::vector<long long> ecrites;
    // Mismatches are collected and compared once with an empty list, so a failure names every
    // photo that was announced too early.
    std::vector<std::string> invisibles;
    int progres = 0, dernier = 0;
    const lot::Bilan b = lot::executer(
        *c.catalogue, c.elements(), marquer, "Réglages collés", {},
        [&](int fait, int) {
            ++progres;
            dernier = fait;
            // Every element up to fait is committed.
            const int64_t id = c.ids[size_t(fait - 1)];
            if (autre.text("SELECT develop_params FROM photos WHERE id=" + std::to_string(id)) !=
                CatalogueDeLot::texte(fait) + "!")
                invisibles.push_back("progres " + std::to_string(fait));
        },
        [&](long long id) {
            ecrites.push_back(id);
            const std::string k = std::to_string(ecrites.size());
            // The id has just been pushed, so the size is the photo's number: the first call
            // expects {"k":1}!, provided the notices follow list order.
            if (autre.text("SELECT develop_params FROM photos WHERE id=" + std::to_string(id)) !=
                    CatalogueDeLot::texte(int(ecrites.size())) + "!" ||
                autre.integer("SELECT COUNT(*) FROM develop_history WHERE photo_id=" + std::to_string(id)) != 1)
                invisibles.push_back("ecrite " + k);
        });
    EXPECT_EQ(invisibles, std::vector<std::string>{});
    ASSERT_EQ(b.ids, c.ids);
    EXPECT_EQ(std::vector<int64_t>(ecrites.begin(), ecrites.end()), c.ids);
    EXPECT_EQ(b.total, 300);
    // 300 photos hold 37 full eights, up to 296, and the closing report at 300 makes 38.
    EXPECT_EQ(progres, 38);
    EXPECT_EQ(dernier, 300);
    for (size_t i = 0; i < c.ids.size(); ++i) {
        EXPECT_EQ(b.apres[i], CatalogueDeLot::texte(int(i) + 1) + "!") << i;
        EXPECT_EQ(c.pas(c.ids[i]), 1) << i;
    }
}

TEST(Lot, UnEchecUneRetoucheOuUnCommitRateNeTouchentQueLeursPhotos) {
    CatalogueDeLot c(12);
    {
        testsupport::RawDb brut(c.chemin);
        // The catalogue refuses the fifth photo's write; the tenth's step
        // leaves a deferred key violation that fails its group's commit.
        ASSERT_TRUE(brut.exec("CREATE TRIGGER refus BEFORE UPDATE OF develop_params ON photos WHEN OLD.id = " +
                              std::to_string(c.ids[4]) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
        // Photo -1 does not exist, but the deferred key lets the insert pass and is checked only
        // at COMMIT. The tenth photo's own write thus succeeds, and the whole group fails
        // afterwards.
        ASSERT_TRUE(brut.exec("CREATE TABLE renvoi(photo INTEGER REFERENCES photos(id) DEFERRABLE INITIALLY DEFERRED);"
                              "CREATE TRIGGER renvoi AFTER INSERT ON develop_history WHEN NEW.photo_id = " +
                              std::to_string(c.ids[9]) + " BEGIN INSERT INTO renvoi VALUES(-1); END;"));
    }
    const std::vector<lot::Element> elements = c.elements();
    std::vector<long long> ecrites;
    int k = 0;
    const lot::Bilan b = lot::executer(
        *c.catalogue, elements,
        [&](const std::string& j) {
            // The develop view commits an edit to the sixth photo while the
            // batch computes the fourth, in the same group.
            if (++k == 4) {
                EXPECT_TRUE(c.catalogue->setDevelopParams(c.ids[5], "{\"retouche\":1}"));
            }
            return marquer(j);
        },
        "x", {}, {}, [&](long long id) { ecrites.push_back(id); });
    EXPECT_EQ(b.retouchees, 1);
    // Each photo lands in exactly one of the three. With full groups that is 5 written, 6 failed
    // (the fifth, and the eighth to the twelfth) and 1 edited.
    EXPECT_EQ(int(b.ids.size()) + b.echecs + b.retouchees, 12);
    // A notice goes out only for a photo whose group was committed; those lost with the failed
    // commit are never announced.
    EXPECT_EQ(std::vector<int64_t>(ecrites.begin(), ecrites.end()), b.ids);
    // Groups end at the first, third and seventh photos; the eighth to the
    // twelfth fall with the failed commit (more photos may be written when a
    // slow machine cut that group short, never the tenth).
    const std::vector<int64_t> ecrits(b.ids.begin(), b.ids.begin() + std::min<std::ptrdiff_t>(5, b.ids.size()));
    // Index 6 follows index 3 because the fifth photo was refused and the sixth edited; neither
    // stops the seventh, in the same group, from being written.
    EXPECT_EQ(ecrits, (std::vector<int64_t>{c.ids[0], c.ids[1], c.ids[2], c.ids[3], c.ids[6]}));
    for (size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const auto at = std::find(b.ids.begin(), b.ids.end(), c.ids[i]);
        if (at != b.ids.end()) {
            EXPECT_EQ(c.stocke(c.ids[i]), elements[i].json.str() + "!");
            EXPECT_EQ(b.apres[size_t(at - b.ids.begin())], elements[i].json.str() + "!");
            EXPECT_EQ(c.pas(c.ids[i]), 1);
        } else {
            // Index 6 is left out on purpose: the seventh photo must be written however the later
            // groups were cut.
            EXPECT_TRUE(i == 4 || i == 5 || i >= 7);
            EXPECT_EQ(c.stocke(c.ids[i]), i == 5 ? "{\"retouche\":1}" : elements[i].json.str());
            EXPECT_EQ(c.pas(c.ids[i]), 0);
        }
    }
    // The row that broke the key went away with its group, as did the settings and steps written
    // beside it.
    EXPECT_EQ(testsupport::RawDb(c.chemin).integer("SELECT COUNT(*) FROM renvoi;"), 0);
}

TEST(Lot, UneAnnulationAuMilieuDUnGroupeGardeExactementCeQuiEstEcrit) {
    CatalogueDeLot c(20);
    const std::vector<lot::Element> elements = c.elements();
    // Asked before each element: the tenth is in the group of the eighth to
    // the fifteenth.
    int questions = 0;
    std::vector<std::pair<int, int>> progres;
    // The question answers true only the tenth time, so a single yes must be enough to stop the
    // batch for good.
    const lot::Bilan b = lot::executer(
        *c.catalogue, elements, marquer, "x", [&] { return ++questions == 10; },
        [&](int f, int t) { progres.emplace_back(f, t); }, {});
    EXPECT_TRUE(b.annule);
    // The eighth and ninth photos were already written in the unfinished group; cancelling commits
    // them instead of rolling them back.
    ASSERT_EQ(b.ids, std::vector<int64_t>(c.ids.begin(), c.ids.begin() + 9));
    // The eighth photo is reported; the ninth falls short of sixteen, and cancelling drops the
    // closing report.
    EXPECT_EQ(progres, (std::vector<std::pair<int, int>>{{8, 20}}));
    // Reads through a second connection, so the texts compared below are those committed to the
    // file, not what the batch's own connection sees.
    testsupport::RawDb autre(c.chemin);
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const std::string attendu = elements[i].json.str() + (i < 9 ? "!" : "");
        if (i < 9) {
            EXPECT_EQ(b.avant[i], elements[i].json.str());
            EXPECT_EQ(b.apres[i], attendu);
        }
        EXPECT_EQ(autre.text("SELECT develop_params FROM photos WHERE id=" + std::to_string(c.ids[i])), attendu);
        EXPECT_EQ(c.pas(c.ids[i]), i < 9 ? 1 : 0);
    }
    // Nothing is left open: another connection takes the write lock.
    EXPECT_TRUE(autre.exec("BEGIN IMMEDIATE; ROLLBACK;"));
}

TEST(Lot, NumerosDeGesteCroissants) {
    const int64_t a = lot::prochainNumeroGeste();
    const int64_t b = lot::prochainNumeroGeste();
    // Only a lower bound, as other code in the same process may already have drawn numbers; the
    // next draw must then be exactly one more.
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
}

}  // namespace
}  // namespace vantorel
