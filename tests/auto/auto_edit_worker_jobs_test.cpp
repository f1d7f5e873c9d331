// The automatic editing worker's jobs on a real catalogue of small generated
// JPEGs, each worker on its own thread: the batch in its three modes, its
// undo, the progress cadences, letting go of the catalogue in the middle of
// a read, the preview and learning from references.
#include "auto/auto_edit_worker.h"

#include "auto/reference_auto.h"
#include "auto/style_learning.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/auto/application_test.h"
#include "tests/support/catalog_generator.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel {
namespace {

// A scene of its own per photo: a gradient, a bright patch and a tint.
void ecrireJpeg(const std::string& chemin, int k) {
    // The picture depends on k alone: the red offset repeats every 60, the blue one every 40 and
    // the patch position every 30, so two photos share a picture only when their k differ by a
    // multiple of 120.
    QImage image(160, 120, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Runs from 0 to 253 across the width: at x = 159, 159 * 255 / 160 gives 253.
            const int v = (x * 255) / image.width();
            // qRgb keeps the low 8 bits of each channel, so without the clamp a bright red would
            // wrap to dark: at k = 4 the offset is 52, and 253 + 52 = 305 would come out as 49.
            image.setPixel(x, y, qRgb(std::min(255, v + (k * 13) % 60), std::min(255, (v * 3) / 4 + y / 3),
                                      std::min(255, v / 2 + (k * 7) % 40)));
        }
    QPainter p(&image);
    // The patch starts between x = 20 and x = 49 and is 30 wide, so it stays inside the 160 pixels
    // for any k >= 0.
    p.fillRect(20 + k % 30, 30, 30, 30, QColor(250, 248, 240));
    // Painting is closed before the image is read back for saving; the painter must not still be
    // active on it.
    p.end();
    // A failed save ends only this helper, since ASSERT returns from the function it stands in;
    // the caller goes on with the test already marked as failed.
    ASSERT_TRUE(image.save(QString::fromStdString(chemin), "JPG", 90));
}

// n photos in a catalogue file, each a real JPEG; `texte(k)` gives the
// develop text of photo k (0-based), empty keeps the catalogue's default.
struct CatalogueAuto {
    // Declared first because the path below is built from it, and members are initialised in
    // declaration order. Destruction runs the other way, so the catalogue handle is dropped before
    // the directory object goes.
    testsupport::TempDir dossier;
    std::string chemin = dossier.file("auto.vtcat");
    std::shared_ptr<Catalog> catalogue;
    std::vector<int64_t> ids;

    // Failures are reported with EXPECT because the ASSERT macros return a value-less result,
    // which a constructor does not allow. The function texte is called twice for a photo that gets
    // a text, so it must give the same answer for the same k.
    explicit CatalogueAuto(int n, const std::function<std::string(int)>& texte = {}) {
        std::string erreur;
        catalogue = Catalog::open(chemin, &erreur);
        EXPECT_TRUE(catalogue) << erreur;
        for (int k = 0; k < n; ++k) {
            const std::string nom = "p" + std::to_string(k) + ".jpg";
            ecrireJpeg(dossier.file(nom), k);
            PhotoRecord r;
            r.file_path = dossier.file(nom);
            r.file_name = nom;
            r.ext = "jpg";
            r.iso = 100;
            r.focal_len = 35;
            r.width = 160;
            r.height = 120;
            const auto id = catalogue->addPhoto(r, &erreur);
            EXPECT_TRUE(id) << erreur;
            // A failed insert still takes a slot (-1), so ids[k] stays the photo of file pk.jpg
            // and the tests can index by k.
            ids.push_back(id.value_or(-1));
            // Setting the text this way adds no history step; the tests count on it when they
            // expect exactly one step after a batch.
            if (texte && !texte(k).empty()) EXPECT_TRUE(catalogue->setDevelopParams(ids.back(), texte(k)));
        }
    }
    // The marker for a missing photo is no settings text, so a comparison with an expected text
    // fails visibly instead of matching by chance.
    std::string stocke(int64_t id) const {
        const auto r = catalogue->photoById(id);
        return r ? r->develop_params.str() : std::string("<absente>");
    }
    // Entry 0 is the newest step: after a batch and its undo, the undo's step is the one at index
    // 0.
    std::vector<Catalog::DevelopHistoryEntry> historique(int64_t id) const { return catalogue->developHistory(id, -1); }
};

// Runs one job of the worker on a thread of its own and waits for its end.
class Fil {
public:
    // The worker changes thread before anything is started, so the job connected in lancer runs on
    // the new thread. From here until that thread ends, the test must not delete the worker.
    explicit Fil(AutoEditWorker* w) : ouvrier(w) { ouvrier->moveToThread(&fil); }
    // A QThread destroyed while still running aborts the program, so leaving the scope, even
    // through a failed ASSERT, first waits for the thread, this time with no time limit.
    ~Fil() {
        fil.quit();
        fil.wait();
    }
    // Fin is a template parameter because the end signals differ in their arguments; quit takes
    // none, and Qt lets a slot ignore what the signal carries.
    template <typename Fin>
    void lancer(void (AutoEditWorker::*job)(), Fin fin) {
        QObject::connect(&fil, &QThread::started, ouvrier, job);
        // The QThread object itself belongs to the test's thread, which sits in attendre and runs
        // no event loop. A queued quit would never be delivered there, so quit is called directly
        // from the emitting thread. A job that does not emit this signal leaves its thread
        // running.
        QObject::connect(ouvrier, fin, &fil, &QThread::quit, Qt::DirectConnection);
        // Started last: with the connections made afterwards, a short job could be missed or end
        // without stopping the thread.
        fil.start();
    }
    // False when the job has not ended after 60 seconds, so that a stuck job shows up as a failed
    // check.
    bool attendre() { return fil.wait(QDeadlineTimer(60000)); }
    QThread fil;
    AutoEditWorker* ouvrier;
};

// A settings text in the catalogue's form, with one slider moved.
std::string reglagesAvec(double exposition, double contraste = 0) {
    // Built by the engine's own serialiser, so the result can be compared byte for byte with what
    // the worker stores or normalises.
    engine::DevelopParams p;
    p.exposure = exposition;
    p.contrast = contraste;
    return engine::toJson(p);
}

// One job to its end, then the worker goes.
template <typename Fin>
void executerPuisDetruire(AutoEditWorker* w, void (AutoEditWorker::*job)(), Fin fin) {
    {
        // The inner scope ends the thread before the delete below: a QObject must not be deleted
        // from another thread while its own is still running. Results have to be taken through
        // direct connections made beforehand, as the worker is gone on return.
        Fil fil(w);
        fil.lancer(job, fin);
        EXPECT_TRUE(fil.attendre());
    }
    delete w;
}

// The factory profile counts as base only and gives the label "Base automatique"; with that flag
// cleared the batch takes it as a learned profile and writes "Retouche auto".
std::string profilAppris() {
    autoedit::StyleProfile p = autoedit::factoryProfile();
    p.baseSeule = false;
    return autoedit::toJson(p);
}

// The application object has to exist before the first worker is made, so it is set up once for
// the suite, along with the list type that the signals carry inside QVariant.
class AutoEditJobsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        autoedit::testauto::assurerApplication();
        qRegisterMetaType<QList<qlonglong>>("QList<qlonglong>");
    }
    // The hook is static and shared by all workers, and the tests give it lambdas that capture
    // their locals by reference. Clearing it after each test keeps the next one from calling into
    // variables that no longer exist.
    void TearDown() override { AutoEditWorker::definirAttenteAvantLecture({}); }
};

// What a finished batch said, in the order it said it.
struct Lot {
    // One row per emission. A progres row is {done, total}; an ecritures row is {ids, texts
    // before, texts written}, three parallel lists; a fin row is {written, skipped, unreadable or
    // refused, flagged ids, flagged names, flag reasons, cancelled}. The tests read these by
    // index.
    QList<QList<QVariant>> progres, ecritures, fin;
    std::vector<std::string> ordre;
};

// Runs one batch on its own thread and returns once that thread has ended and the worker is
// deleted. The caller's function fills in the mode and the ids before anything starts.
Lot appliquer(CatalogueAuto& c, const std::function<void(AutoEditWorker&)>& remplir) {
    auto* w = new AutoEditWorker(c.catalogue);
    remplir(*w);
    Lot lot;
    // This recorder and the two below run on the worker's thread, inside the emit. They need no
    // lock on lot, because the test's thread reads it only after the worker's thread has finished.
    QObject::connect(w, &AutoEditWorker::progress, w, [&lot](int f, int t) { lot.progres.append({f, t}); },
                     Qt::DirectConnection);
    QObject::connect(
        w, &AutoEditWorker::ecrituresFaites, w,
        [&lot](const QList<qlonglong>& i, const QStringList& a, const QStringList& e) {
            lot.ordre.push_back("ecritures");
            lot.ecritures.append({QVariant::fromValue(i), a, e});
        },
        Qt::DirectConnection);
    QObject::connect(
        w, &AutoEditWorker::applyFinished, w,
        [&lot](int ap, int sk, int un, const QList<qlonglong>& fi, const QStringList& fn, const QStringList& fr,
               bool ca) {
            lot.ordre.push_back("fin");
            lot.fin.append({ap, sk, un, QVariant::fromValue(fi), fn, fr, ca});
        },
        Qt::DirectConnection);
    executerPuisDetruire(w, &AutoEditWorker::runApply, &AutoEditWorker::applyFinished);
    return lot;
}

TEST_F(AutoEditJobsTest, MeteredBatchOverTenIdsOfWhichTwoAreUnknown) {
    CatalogueAuto c(8);
    // The fifth and the last ids are not in the catalogue.
    std::vector<int64_t> ids(c.ids.begin(), c.ids.begin() + 4);
    // The list becomes four known ids, 9999, four known ids, 9998: ten in all, with the unknown
    // ones at positions 5 and 10.
    ids.push_back(9999);
    ids.insert(ids.end(), c.ids.begin() + 4, c.ids.end());
    ids.push_back(9998);
    std::vector<std::string> avant;
    // Read before the batch, as the reference for the "before" texts that the worker announces.
    for (int64_t id : c.ids) avant.push_back(c.stocke(id));

    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = ids;
        w.includeEdited = true;
        w.avecReglagesAuto = true;
    });
    // The written texts must be announced before the end signal, which is what stops the thread;
    // whoever offers the undo has them by then.
    ASSERT_EQ(lot.ordre, (std::vector<std::string>{"ecritures", "fin"}));
    const QList<QVariant>& fin = lot.fin[0];
    // Each known photo falls into exactly one of the three counts, and the two unknown ids fall
    // into none: the sum is 8, not 10.
    EXPECT_EQ(fin[0].toInt() + fin[1].toInt() + fin[2].toInt(), 8);
    EXPECT_EQ(fin[0].toInt(), 8);
    EXPECT_FALSE(fin[6].toBool());
    EXPECT_TRUE(fin[3].value<QList<qlonglong>>().isEmpty());  // the metered Auto flags nothing
    // 4 and 8 exist; the tenth does not, yet the count ends at 10 of 10, once.
    EXPECT_EQ(lot.progres, (QList<QList<QVariant>>{{4, 10}, {8, 10}, {10, 10}}));

    const auto ecritsIds = lot.ecritures[0][0].value<QList<qlonglong>>();
    const QStringList avantListe = lot.ecritures[0][1].toStringList();
    const QStringList ecritsListe = lot.ecritures[0][2].toStringList();
    ASSERT_EQ(ecritsIds.size(), 8);
    ASSERT_EQ(avantListe.size(), 8);
    ASSERT_EQ(ecritsListe.size(), 8);
    // Read back from disk through the catalogue's path, so this checks what was saved and not what
    // the worker held in memory.
    const RendusAuto rendus = RendusAuto::charger(QString::fromStdString(c.chemin));
    // Only the form is pinned, 40 lowercase hexadecimal digits; the value itself depends on the
    // rendering.
    const QRegularExpression hex(QStringLiteral("^[0-9a-f]{40}$"));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ecritsIds[i], c.ids[size_t(i)]);
        EXPECT_EQ(avantListe[i].toStdString(), avant[size_t(i)]);
        // The announced text must equal the stored one exactly, since the undo later compares the
        // two to tell whether a photo was touched in between.
        EXPECT_EQ(ecritsListe[i].toStdString(), c.stocke(c.ids[size_t(i)]));
        const auto h = c.historique(c.ids[size_t(i)]);
        ASSERT_EQ(h.size(), 1u);
        EXPECT_EQ(h[0].label, "Auto");
        EXPECT_EQ(h[0].params_json, c.stocke(c.ids[size_t(i)]));
        EXPECT_TRUE(hex.match(rendus.rendus.value(c.ids[size_t(i)])).hasMatch()) << i;
    }
    // The unknown ids leave no entry behind.
    EXPECT_EQ(rendus.rendus.size(), 8);
}

// A damaged renders file is kept as it is and said once for the catalogue,
// however many photos and batches meet it; the photos are still written.
TEST_F(AutoEditJobsTest, ADamagedRendersFileIsSaidOnceAndLeftAsItIs) {
    CatalogueAuto c(3);
    const std::string rendus = RendusAuto::cheminPourCatalogue(QString::fromStdString(c.chemin)).toStdString();
    {
        std::FILE* f = std::fopen(rendus.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // This is well-formed JSON, yet it must count as unreadable: an array at the top level is
        // not the shape expected, and the file must not be taken for an empty one and overwritten.
        std::fputs("[]", f);
        std::fclose(f);
    }
    QStringList phases;
    std::vector<int> ecrites;
    testing::internal::CaptureStderr();
    // A new worker is made for each round, so the memory of having given the warning has to
    // outlive a single worker for the counts of 1 below to hold.
    for (int lot = 0; lot < 2; ++lot) {
        auto* w = new AutoEditWorker(c.catalogue);
        w->ids = c.ids;
        w->includeEdited = true;
        w->avecReglagesAuto = true;
        QObject::connect(w, &AutoEditWorker::phase, w, [&](const QString& p) { phases << p; }, Qt::DirectConnection);
        QObject::connect(
            w, &AutoEditWorker::applyFinished, w,
            [&](int ap, int, int, const QList<qlonglong>&, const QStringList&, const QStringList&, bool) {
                ecrites.push_back(ap);
            },
            Qt::DirectConnection);
        executerPuisDetruire(w, &AutoEditWorker::runApply, &AutoEditWorker::applyFinished);
    }
    const std::string sortie = testing::internal::GetCapturedStderr();
    // The unreadable file costs nothing in the photos themselves: both batches write all three.
    EXPECT_EQ(ecrites, (std::vector<int>{3, 3}));
    EXPECT_EQ(phases.count(RendusAuto::texteRendusIllisibles()), 1) << phases.join('|').toStdString();
    EXPECT_FALSE(phases.contains(QStringLiteral("Provenance du rendu Auto non enregistrée")));
    const QString texte = QString::fromStdString(sortie);
    // The first count pins the whole line with its path; the second, on the ending alone, makes
    // sure no other file was named in a similar line.
    EXPECT_EQ(texte.count(QString::fromStdString(rendus + " illisible, laissé tel quel\n")), 1) << sortie;
    EXPECT_EQ(texte.count(QStringLiteral("illisible, laissé tel quel")), 1) << sortie;
    EXPECT_FALSE(texte.contains(QStringLiteral("provenance Auto impossible"))) << sortie;
    std::FILE* f = std::fopen(rendus.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Larger than the two bytes expected, so that anything appended to the file would show in the
    // comparison.
    char lu[8] = {};
    const std::size_t n = std::fread(lu, 1, sizeof lu, f);
    std::fclose(f);
    EXPECT_EQ(std::string(lu, n), "[]");
}

// Ten photos make 4 + 4 + 2: the last report comes from reaching the end, as 10 is no multiple of
// four.
TEST_F(AutoEditJobsTest, ProgressEveryFourPhotosAndTheLast) {
    CatalogueAuto c(10);
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.baseOnly = true;
    });
    EXPECT_EQ(lot.progres, (QList<QList<QVariant>>{{4, 10}, {8, 10}, {10, 10}}));
    EXPECT_EQ(lot.fin[0][0].toInt(), 10);
}

// One way of filling the worker and the history label it must lead to; nom only names the case in
// a failure message.
struct CasMode {
    const char* nom;
    std::function<void(AutoEditWorker&)> remplir;
    std::string libelle;
};

TEST_F(AutoEditJobsTest, EachModeWritesItsHistoryLabel) {
    const std::vector<CasMode> cas = {
        {"appris",
         [](AutoEditWorker& w) { w.profileJson = QString::fromStdString(profilAppris()); }, "Retouche auto"},
        {"base", [](AutoEditWorker& w) { w.baseOnly = true; }, "Base automatique"},
        {"profil de base seule",
         [](AutoEditWorker& w) { w.profileJson = QString::fromStdString(autoedit::toJson(autoedit::factoryProfile())); },
         "Base automatique"},
        {"mesure",
         [](AutoEditWorker& w) {
             w.avecReglagesAuto = true;
             w.includeEdited = true;
         },
         "Auto"},
    };
    for (const CasMode& m : cas) {
        SCOPED_TRACE(m.nom);
        // A fresh catalogue for each case: the history must hold this mode's step alone, and a
        // photo edited by the previous case would be skipped in the modes that leave includeEdited
        // off.
        CatalogueAuto c(2);
        const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
            w.ids = c.ids;
            m.remplir(w);
        });
        ASSERT_EQ(lot.fin.size(), 1);
        EXPECT_EQ(lot.fin[0][0].toInt(), 2);
        for (int64_t id : c.ids) {
            const auto h = c.historique(id);
            ASSERT_EQ(h.size(), 1u);
            EXPECT_EQ(h[0].label, m.libelle);
        }
    }
}

TEST_F(AutoEditJobsTest, NoUsableProfileWritesNothing) {
    CatalogueAuto c(2);
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.profileJson = QStringLiteral("pas du json");
    });
    // The end signal still comes, or the thread would not stop, but no list of writes is
    // announced. lot.ecritures is therefore empty here and must not be indexed.
    ASSERT_EQ(lot.ordre, std::vector<std::string>{"fin"});
    EXPECT_EQ(lot.fin[0][0].toInt(), 0);
    for (int64_t id : c.ids) EXPECT_TRUE(c.historique(id).empty());
}

TEST_F(AutoEditJobsTest, EditedPhotoSkippedUnlessIncluded) {
    // Only the second photo carries a setting of its own, so it alone counts as edited: two
    // written plus one skipped make the three.
    CatalogueAuto c(3, [](int k) { return k == 1 ? reglagesAvec(1.2) : std::string(); });
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.baseOnly = true;
    });
    EXPECT_EQ(lot.fin[0][0].toInt(), 2);
    EXPECT_EQ(lot.fin[0][1].toInt(), 1);
    EXPECT_EQ(c.stocke(c.ids[1]), reglagesAvec(1.2));
    EXPECT_TRUE(c.historique(c.ids[1]).empty());
}

TEST_F(AutoEditJobsTest, RefusedWriteCountsAsUnreadableAndIsNotListed) {
    CatalogueAuto c(3);
    {
        testsupport::RawDb brut(c.chemin);
        // The trigger lives in the database file, so it also applies to the catalogue's own
        // connection. It aborts the update of the settings for one photo only, and the history
        // must then stay empty too: the settings and their step are written together or not at
        // all.
        ASSERT_TRUE(brut.exec("CREATE TRIGGER refus BEFORE UPDATE OF develop_params ON photos WHEN OLD.id = " +
                              std::to_string(c.ids[1]) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    }
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.baseOnly = true;
    });
    EXPECT_EQ(lot.fin[0][0].toInt(), 2);
    EXPECT_EQ(lot.fin[0][2].toInt(), 1);
    const auto ecrits = lot.ecritures[0][0].value<QList<qlonglong>>();
    // A refused photo is left out of the announced list, so an undo has nothing to restore for it.
    EXPECT_EQ(ecrits, (QList<qlonglong>{c.ids[0], c.ids[2]}));
    EXPECT_TRUE(c.historique(c.ids[1]).empty());
}

TEST_F(AutoEditJobsTest, PhotoEditedDuringItsComputationIsLeftAndSkipped) {
    CatalogueAuto c(3);
    const std::string main = reglagesAvec(0.7);
    const QString cible = QString::fromStdString(c.dossier.file("p1.jpg"));
    // The user edits the second photo while the batch reads its file.
    AutoEditWorker::definirAttenteAvantLecture([&](const QString& chemin) {
        // Called on the worker's thread just before it reads the file, after the batch has
        // started; the path tells which photo is being handled.
        if (chemin == cible) EXPECT_TRUE(c.catalogue->setDevelopParams(c.ids[1], main));
    });
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.avecReglagesAuto = true;
        w.includeEdited = true;
    });
    EXPECT_EQ(lot.fin[0][0].toInt(), 2);
    // The skip is due to the change made during the computation, not to the photo being edited:
    // includeEdited is on, which would otherwise let it be written.
    EXPECT_EQ(lot.fin[0][1].toInt(), 1);
    EXPECT_EQ(c.stocke(c.ids[1]), main);
    EXPECT_TRUE(c.historique(c.ids[1]).empty());
    EXPECT_EQ(lot.ecritures[0][0].value<QList<qlonglong>>(), (QList<qlonglong>{c.ids[0], c.ids[2]}));
}

// fin holds {restored, left alone, failed, cancelled} in that order.
struct Retour {
    QList<QVariant> fin;
    QList<QList<QVariant>> progres;
};

// The three lists are parallel: entry i gives the photo, the text to put back and the text the
// batch wrote. The last one is the condition: a photo whose settings no longer match it is left as
// it stands.
Retour restaurer(CatalogueAuto& c, const QList<qint64>& ids, const QStringList& avant, const QStringList& ecrits) {
    auto* w = new AutoEditWorker(c.catalogue);
    w->restoreIds = ids;
    w->restoreAvant = avant;
    w->restoreEcrits = ecrits;
    Retour r;
    QObject::connect(w, &AutoEditWorker::progress, w, [&r](int f, int t) { r.progres.append({f, t}); },
                     Qt::DirectConnection);
    QObject::connect(
        w, &AutoEditWorker::restoreFinished, w,
        [&r](int a, int b, int e, bool x) { r.fin = {a, b, e, x}; }, Qt::DirectConnection);
    executerPuisDetruire(w, &AutoEditWorker::runRestore, &AutoEditWorker::restoreFinished);
    return r;
}

TEST_F(AutoEditJobsTest, UndoAfterAHandEditLeavesThatPhoto) {
    // The first photo starts with a contrast of 10, so the undo has to bring back a real earlier
    // text and not just the defaults. It is also why includeEdited is needed for all five to be
    // written.
    CatalogueAuto c(5, [](int k) { return k == 0 ? reglagesAvec(0, 10) : std::string(); });
    std::vector<std::string> avant;
    for (int64_t id : c.ids) avant.push_back(c.stocke(id));
    const Lot lot = appliquer(c, [&](AutoEditWorker& w) {
        w.ids = c.ids;
        w.avecReglagesAuto = true;
        w.includeEdited = true;
    });
    ASSERT_EQ(lot.fin[0][0].toInt(), 5);
    // The user moves one slider of the third photo after the batch.
    ASSERT_TRUE(c.catalogue->setDevelopParams(c.ids[2], reglagesAvec(0.9)));

    QList<qint64> ids;
    for (qlonglong id : lot.ecritures[0][0].value<QList<qlonglong>>()) ids << id;
    const Retour r = restaurer(c, ids, lot.ecritures[0][1].toStringList(), lot.ecritures[0][2].toStringList());
    EXPECT_EQ(r.fin, (QList<QVariant>{4, 1, 0, false}));
    // The photo left alone still counts as handled, so the progress reaches 5 of 5 although only
    // four were restored.
    EXPECT_EQ(r.progres, (QList<QList<QVariant>>{{4, 5}, {5, 5}}));
    for (size_t i = 0; i < c.ids.size(); ++i) {
        SCOPED_TRACE(i);
        const auto h = c.historique(c.ids[i]);
        if (i == 2) {
            EXPECT_EQ(c.stocke(c.ids[i]), reglagesAvec(0.9));
            // Just the batch's step: neither the hand edit nor the undo that passed over this
            // photo added one.
            EXPECT_EQ(h.size(), 1u);
            continue;
        }
        EXPECT_EQ(c.stocke(c.ids[i]), avant[i]);
        // The undo adds a step of its own on top of the batch's and removes nothing, so the
        // history shows both.
        ASSERT_EQ(h.size(), 2u);
        EXPECT_EQ(h[0].label, "Retour avant retouche automatique");
        EXPECT_EQ(h[0].params_json, avant[i]);
    }
}

TEST_F(AutoEditJobsTest, UndoComparesCanonicalTextsAndWritesBracesForAnEmptyBefore) {
    const std::string compact = "{\"v\":1,\"demosaic\":\"menon\",\"tone\":{\"exposure\":0.5}}";
    // The second and third photos start with the same compact text; the third is not part of the
    // undo, whose last id is an unknown one.
    CatalogueAuto c(3, [&](int k) { return k == 0 ? std::string("{}") : compact; });
    const QString defauts = QString::fromStdString(engine::toJson(engine::DevelopParams()));
    // The first holds "{}" while the batch wrote the full defaults; the second
    // holds the written text with its keys in another form; the third is gone.
    const QList<qint64> ids{c.ids[0], c.ids[1], 424242};
    const Retour r = restaurer(c, ids, {QString(), QString::fromStdString(reglagesAvec(0, 5)), QString()},
                               {defauts, QString::fromStdString(reglagesAvec(0.5)), QString()});
    // Two restored, none left alone, one failed: an id missing from the catalogue counts as a
    // failure, not as a photo edited by hand.
    EXPECT_EQ(r.fin, (QList<QVariant>{2, 0, 1, false}));
    EXPECT_EQ(c.stocke(c.ids[0]), "{}");
    const auto h = c.historique(c.ids[0]);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].params_json, "{}");
    EXPECT_EQ(c.stocke(c.ids[1]), reglagesAvec(0, 5));
}

TEST_F(AutoEditJobsTest, CanonicalFormOfSettingsTexts) {
    const std::string defauts = engine::toJson(engine::DevelopParams());
    // An empty text, "{}" and the full defaults share one canonical form, which is what lets the
    // undo treat them as the same settings.
    EXPECT_EQ(AutoEditWorker::normaliserReglages(QString()), defauts);
    EXPECT_EQ(AutoEditWorker::normaliserReglages(QStringLiteral("{}")), defauts);
    EXPECT_EQ(AutoEditWorker::normaliserReglages(QStringLiteral("{\"v\":1,\"demosaic\":\"menon\",\"tone\":{\"exposure\":0.5}}")),
              reglagesAvec(0.5));
    // A text that does not parse comes back unchanged, so it still compares equal to itself and to
    // nothing else.
    EXPECT_EQ(AutoEditWorker::normaliserReglages(QStringLiteral("pas du json")), "pas du json");
}

TEST_F(AutoEditJobsTest, LearningProgressEveryEightPhotos) {
    CatalogueAuto c(20);
    auto* w = new AutoEditWorker(c.catalogue);
    QList<QList<QVariant>> progres;
    QStringList phases;
    QObject::connect(w, &AutoEditWorker::progress, w, [&](int f, int t) { progres.append({f, t}); },
                     Qt::DirectConnection);
    QObject::connect(w, &AutoEditWorker::phase, w, [&](const QString& p) { phases << p; }, Qt::DirectConnection);
    // The spy records on the emitting thread; its contents are read only after attendre has
    // returned.
    QSignalSpy fin(w, &AutoEditWorker::learnFinished);
    {
        Fil fil(w);
        fil.lancer(&AutoEditWorker::runLearn, &AutoEditWorker::learnFinished);
        ASSERT_TRUE(fil.attendre());
    }
    // No photo holds global edits: the second pass has nothing to measure.
    EXPECT_EQ(progres, (QList<QList<QVariant>>{{8, 20}, {16, 20}, {20, 20}}));
    EXPECT_EQ(phases, (QStringList{QStringLiteral("Recherche des photos retouchées"),
                                   QStringLiteral("Analyse des aperçus")}));
    ASSERT_EQ(fin.count(), 1);
    // Failure is told by the first argument, with a message in the second and nothing in the
    // third.
    EXPECT_FALSE(fin[0][0].toBool());
    EXPECT_FALSE(fin[0][1].toString().isEmpty());
    EXPECT_TRUE(fin[0][2].toString().isEmpty());
    delete w;
}

TEST_F(AutoEditJobsTest, LettingGoOfTheCatalogueDuringABlockedRead) {
    CatalogueAuto c(3);
    // Compared as a difference, so workers alive elsewhere in the program do not disturb the
    // check.
    const int avant = AutoEditWorker::instancesVivantes();
    std::mutex verrou;
    std::condition_variable cv;
    bool dansLecture = false, relache = false;
    // Stops the worker just before its first read and reports that it got there. The wait gives up
    // the mutex, so the test can take it meanwhile; once relache is true, any later read passes
    // straight through.
    AutoEditWorker::definirAttenteAvantLecture([&](const QString&) {
        std::unique_lock<std::mutex> l(verrou);
        dansLecture = true;
        cv.notify_all();
        cv.wait(l, [&] { return relache; });
    });
    auto* w = new AutoEditWorker(c.catalogue);
    EXPECT_EQ(AutoEditWorker::instancesVivantes(), avant + 1);
    w->ids = c.ids;
    w->avecReglagesAuto = true;
    w->includeEdited = true;
    QSignalSpy fin(w, &AutoEditWorker::applyFinished);
    QSignalSpy ecritures(w, &AutoEditWorker::ecrituresFaites);
    {
        Fil fil(w);
        fil.lancer(&AutoEditWorker::runApply, &AutoEditWorker::applyFinished);
        {
            std::unique_lock<std::mutex> l(verrou);
            // The predicate covers the case where the worker entered the read before this wait
            // began; the notification alone would have been missed.
            ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(30), [&] { return dansLecture; }));
        }
        // Called from the test's thread while the job is still blocked: it must take effect at
        // once, without waiting for the read to end.
        w->lacherCatalogue();
        // The worker holds no handle any more: ours is the only one.
        EXPECT_EQ(c.catalogue.use_count(), 1);
        {
            // The flag changes under the mutex; otherwise the change could fall between the
            // worker's check and its sleep, and the wake-up would be lost.
            std::lock_guard<std::mutex> l(verrou);
            relache = true;
        }
        cv.notify_all();
        ASSERT_TRUE(fil.attendre());
    }
    ASSERT_EQ(fin.count(), 1);
    EXPECT_EQ(fin[0][0].toInt(), 0);
    EXPECT_TRUE(fin[0][6].toBool());
    // Unlike a batch without a usable profile, an interrupted one still announces its writes, here
    // as an empty list, and says in the last argument of the end signal that it was cancelled.
    ASSERT_EQ(ecritures.count(), 1);
    EXPECT_TRUE(ecritures[0][0].value<QList<qlonglong>>().isEmpty());
    for (int64_t id : c.ids) {
        EXPECT_TRUE(c.historique(id).empty());
        EXPECT_EQ(c.stocke(id), "{}");
    }
    delete w;
    EXPECT_EQ(AutoEditWorker::instancesVivantes(), avant);
}

TEST_F(AutoEditJobsTest, PreviewOfABatchOfFiftyWithTwoUnreadable) {
    CatalogueAuto c(50);
    // The first two files are no pictures.
    for (int k = 0; k < 2; ++k) {
        std::string erreur;
        // Overwrites the JPEG after the photo was added, so the catalogue still lists it and only
        // the decoding fails.
        ASSERT_TRUE(testsupport::writeFile(c.dossier.file("p" + std::to_string(k) + ".jpg"), "pas une image", &erreur));
    }
    auto* w = new AutoEditWorker(c.catalogue);
    w->ids = c.ids;
    w->baseOnly = true;
    QSignalSpy fin(w, &AutoEditWorker::previewFinished);
    {
        Fil fil(w);
        fil.lancer(&AutoEditWorker::runPreview, &AutoEditWorker::previewFinished);
        ASSERT_TRUE(fil.attendre());
    }
    ASSERT_EQ(fin.count(), 1);
    // The samples are the first three readable photos: p0 and p1 are passed over and replaced by
    // later ones.
    EXPECT_EQ(fin[0][0].toStringList(), (QStringList{"p2.jpg", "p3.jpg", "p4.jpg"}));
    EXPECT_EQ(fin[0][1].toStringList().size(), 3);
    EXPECT_EQ(fin[0][2].toInt(), 50);
    // The total covers the whole batch, including the 2 unreadable files counted in the next
    // argument.
    EXPECT_EQ(fin[0][3].toInt(), 2);
    EXPECT_EQ(fin[0][4].toStringList().size(), 3);
    EXPECT_EQ(fin[0][5].toStringList().size(), 3);
    // The settings the photos hold now, beside the proposed ones checked below: a preview proposes
    // and must not store.
    EXPECT_EQ(fin[0][6].toStringList(), (QStringList{"{}", "{}", "{}"}));
    EXPECT_EQ(fin[0][7].toStringList(), (QStringList{"100", "100", "100"}));
    // Ties two of the lists together: each proposed text, parsed again, must give a summary line
    // that was also sent.
    for (const QString& j : fin[0][5].toStringList()) {
        engine::DevelopParams p;
        std::string erreur;
        EXPECT_TRUE(engine::fromJson(j.toStdString(), &p, &erreur)) << erreur;
        EXPECT_TRUE(fin[0][1].toStringList().contains(AutoEditWorker::resumeProposition(p)));
    }
    delete w;
}

TEST_F(AutoEditJobsTest, SummaryLineOfAProposal) {
    engine::DevelopParams p;
    // Sliders are rounded to whole numbers, halves away from zero: 3.6 gives +4, -12.5 gives -13,
    // 7.49 gives +7 and -7.5 gives -8. A negative value that rounds to zero loses its sign, so
    // -0.4 gives 0.
    p.temperature = 3.6;
    p.tint = -0.4;
    p.exposure = 0.3;
    p.highlights = -12.5;
    p.shadows = 0;
    p.whites = 7.49;
    p.blacks = -7.5;
    EXPECT_EQ(AutoEditWorker::resumeProposition(p),
              QString::fromUtf8("temp. +4 · teinte 0 · expo +0,3\u00a0IL · hautes lumières -13 · ombres 0 · blancs +7 · "
                                "noirs -8"));
    p.exposure = -0.7;
    // The plus sign follows the value before rounding: 0.2 is shown as +0, while an exact 0 has no
    // sign. The exposure keeps one decimal, with a comma.
    p.tint = 0.2;
    EXPECT_TRUE(AutoEditWorker::resumeProposition(p).contains(QString::fromUtf8("teinte +0 · expo -0,7\u00a0IL")));
}

TEST_F(AutoEditJobsTest, FlagReasonsWithTheFrenchComma) {
    autoedit::Suggestion s;
    s.mixedLight = true;
    s.extremeExposure = true;
    // One decimal and no plus sign: 2.14 gives 2,1. With both flags set, the two reasons are
    // joined by "et".
    s.requestedExposure = 2.14;
    EXPECT_EQ(AutoEditWorker::raisonSignalement(s),
              QString::fromUtf8("lumière mixte et exposition extrême (2,1\u00a0IL demandés)"));
    s.mixedLight = false;
    // 1.75 is exact in binary, so this is a true half and is rounded away from zero, to -1,8.
    s.requestedExposure = -1.75;
    EXPECT_EQ(AutoEditWorker::raisonSignalement(s), QString::fromUtf8("exposition extrême (-1,8\u00a0IL demandés)"));
}

TEST_F(AutoEditJobsTest, ReferencesNoneReadable) {
    CatalogueAuto c(1);
    auto* w = new AutoEditWorker(c.catalogue);
    // None of these is the catalogue's single photo, so all three fail and the message must give
    // their number.
    w->referenceIds = {777, 778, 779};
    QSignalSpy fin(w, &AutoEditWorker::learnFinished);
    QList<QList<QVariant>> progres;
    QObject::connect(w, &AutoEditWorker::progress, w, [&](int f, int t) { progres.append({f, t}); },
                     Qt::DirectConnection);
    {
        Fil fil(w);
        fil.lancer(&AutoEditWorker::runLearnFromReferences, &AutoEditWorker::learnFinished);
        ASSERT_TRUE(fil.attendre());
    }
    ASSERT_EQ(fin.count(), 1);
    EXPECT_FALSE(fin[0][0].toBool());
    EXPECT_EQ(fin[0][1].toString(),
              QString::fromUtf8("Aucune référence lisible sur 3\u00a0: le profil précédent est conservé."));
    EXPECT_TRUE(fin[0][2].toString().isEmpty());
    // One report of 0 of 0 and nothing else: no photo was left to measure.
    EXPECT_EQ(progres, (QList<QList<QVariant>>{{0, 0}}));
    delete w;
}

TEST_F(AutoEditJobsTest, LearningWithoutCatalogue) {
    // Without a catalogue the job must still emit its end signal; returning silently would leave
    // the thread running until the time limit.
    auto* w = new AutoEditWorker(nullptr);
    QSignalSpy fin(w, &AutoEditWorker::learnFinished);
    {
        Fil fil(w);
        fil.lancer(&AutoEditWorker::runLearn, &AutoEditWorker::learnFinished);
        ASSERT_TRUE(fil.attendre());
    }
    ASSERT_EQ(fin.count(), 1);
    EXPECT_EQ(fin[0][1].toString(), QStringLiteral("Aucun catalogue ouvert."));
    delete w;
}

// The batch of the killed-batch test, in a process of its own (this test
// program started again on this test alone, with the catalogue's path).
TEST_F(AutoEditJobsTest, ChildBatchForTheKillTest) {
    // In a normal run the variable is not set and the test is skipped; only the process started by
    // the kill test has it.
    const char* chemin = std::getenv("VT_AUTO_LOT_ENFANT");
    if (chemin == nullptr) GTEST_SKIP() << "run by KilledBatchLeavesEachPhotoWholeOrUntouched";
    std::shared_ptr<Catalog> cat = Catalog::open(chemin, nullptr);
    ASSERT_TRUE(cat);
    AutoEditWorker w(cat);
    for (const PhotoRecord& r : cat->listPhotos(PhotoFilter())) w.ids.push_back(r.id);
    w.baseOnly = true;
    // Called directly, on this process's main thread: no other thread is needed, and the parent
    // follows the batch through the database.
    w.runApply();
}

// A batch killed with SIGKILL part way: every photo is either untouched
// (no history) or holds the written settings with their history step.
TEST_F(AutoEditJobsTest, KilledBatchLeavesEachPhotoWholeOrUntouched) {
    CatalogueAuto c(200);
    const std::string chemin = c.chemin;
    const std::vector<int64_t> ids = c.ids;
    // Closes this process's handle before the child opens the file; the path and ids were copied
    // out, and c itself stays alive to keep the directory.
    c.catalogue.reset();
    const std::string variable = "VT_AUTO_LOT_ENFANT=" + chemin;
    const std::string filtre = "--gtest_filter=AutoEditJobsTest.ChildBatchForTheKillTest";
    char* argv[] = {const_cast<char*>("vt_auto_tests"), const_cast<char*>(filtre.c_str()), nullptr};
    // This replaces the child's whole environment, so it sees these two variables alone. The
    // offscreen platform lets it run without a display.
    char* envp[] = {const_cast<char*>(variable.c_str()), const_cast<char*>("QT_QPA_PLATFORM=offscreen"), nullptr};
    pid_t enfant = -1;
    // On Linux this path names the running program itself, so the child is the same binary
    // whatever directory or name it was started from.
    ASSERT_EQ(posix_spawn(&enfant, "/proc/self/exe", nullptr, nullptr, argv, envp), 0);
    // Kill it once some photos are written.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int ecrites = 0;
    while (std::chrono::steady_clock::now() < limite) {
        // Opened again on every turn and read-only, so each count sees what is committed by then
        // and the poll cannot alter the batch's data. One history row stands for one photo
        // written.
        testsupport::RawDb brut(chemin, SQLITE_OPEN_READONLY);
        ecrites = int(brut.integer("SELECT COUNT(*) FROM develop_history"));
        if (ecrites >= 20) break;
        std::this_thread::yield();
    }
    // Sent before any check, even when the time limit ran out, so that no failed assertion leaves
    // the child running.
    kill(enfant, SIGKILL);
    int statut = 0;
    // Waits until the child is really gone, with its file locks, before the catalogue is opened
    // again.
    waitpid(enfant, &statut, 0);
    ASSERT_GE(ecrites, 20);
    // The kill landed inside the batch, not after its end.
    ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << "the batch ended before the kill";

    // Opening and reading the database lets SQLite discard whatever transaction the kill cut
    // short.
    std::shared_ptr<Catalog> rouvert = Catalog::open(chemin, nullptr);
    ASSERT_TRUE(rouvert);
    int entieres = 0;
    for (int64_t id : ids) {
        const auto r = rouvert->photoById(id);
        ASSERT_TRUE(r);
        const auto h = rouvert->developHistory(id, -1);
        // Only two states are accepted: no step and untouched settings, or one step equal to the
        // stored settings. Settings without a step, or a step without its settings, fail.
        if (h.empty()) {
            EXPECT_EQ(r->develop_params.str(), "{}") << id;
        } else {
            ASSERT_EQ(h.size(), 1u);
            EXPECT_EQ(h[0].params_json, r->develop_params.str()) << id;
            EXPECT_NE(r->develop_params.str(), "{}");
            ++entieres;
        }
    }
    // May exceed the number counted above, as the child went on writing until the signal reached
    // it. Staying below 200 shows that untouched photos were checked as well.
    EXPECT_GE(entieres, 20);
    EXPECT_LT(entieres, 200);
}

}  // namespace
}  // namespace vantorel
