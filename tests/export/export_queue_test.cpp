// The export queue driven through a real event loop, with real exports of
// small JPEG originals and of the colour-chart DNG of the test material.

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "catalog/catalog.h"
#include "export/export_queue.h"
#include "tests/export/export_photo_support.h"
#include "tests/support/dossier_rapide.h"

namespace vantorel {
namespace {

using namespace testexport;
using exporter::Etape;
using exporter::ExportSettings;

// U+00A0, the no-break space that stands between a file name and the colon in failure and warning
// lines. It prints like a plain space but compares as different, so expected strings are built
// with this constant.
const QChar kNbspFile(0x00A0);
// ARL_TESTDATA_DIR has to be defined as a string literal: it is joined to the path by literal
// concatenation at compile time.
const QString kDngCharte = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");

// Every signal of a queue in the order the UI thread received it.
struct Evenement {
    QString signal;
    // Meaning depends on `signal`: for progress, a is the photos done and b the total; for
    // finished, a is the exported count and b the skipped count; for etapeChangee, a is the stage;
    // for lotDemarre, a is the size of the job.
    int a = 0, b = 0;
    QString texte;
    QList<QString> liste;
};

// Records a queue's signals as one ordered list, so tests can check order across different
// signals. It is declared after the queue in each test and therefore destroyed first, which cuts
// the connections before the queue's own destructor runs.
class JournalFile {
public:
    // contexte_ is the receiver of each connection, so the lambdas run on the thread that built
    // the journal. A signal from a pool thread is queued and shows up once events are processed;
    // one emitted on this thread is recorded at once.
    explicit JournalFile(ExportQueue& q) {
        QObject::connect(&q, &ExportQueue::lotDemarre, &contexte_, [this](int n) { noter({"lotDemarre", n}); });
        QObject::connect(&q, &ExportQueue::progress, &contexte_,
                         [this](int d, int t, const QString& f) { noter({"progress", d, t, f}); });
        // The argument order is swapped here: the stage goes into a and the file name into texte,
        // with 0 filling b.
        QObject::connect(&q, &ExportQueue::etapeChangee, &contexte_,
                         [this](const QString& f, int e) { noter({"etapeChangee", e, 0, f}); });
        QObject::connect(&q, &ExportQueue::finished, &contexte_,
                         [this](int e, int s, const QList<QString>& l) { noter({"finished", e, s, {}, l}); });
        QObject::connect(&q, &ExportQueue::outputsReady, &contexte_,
                         [this](const QList<QString>& l) { noter({"outputsReady", 0, 0, {}, l}); });
        QObject::connect(&q, &ExportQueue::avertissements, &contexte_,
                         [this](const QList<QString>& l) { noter({"avertissements", 0, 0, {}, l}); });
    }
    // A reference to the live list: another recorded event can reallocate it, so iterators and
    // element references hold only while no events are processed.
    const std::vector<Evenement>& tous() const { return evenements_; }
    int compte(const QString& signal) const {
        return int(std::count_if(evenements_.begin(), evenements_.end(),
                                 [&](const Evenement& e) { return e.signal == signal; }));
    }
    // Returns copies, which stay valid when more signals arrive, unlike references into tous().
    std::vector<Evenement> de(const QString& signal) const {
        std::vector<Evenement> r;
        for (const Evenement& e : evenements_)
            if (e.signal == signal) r.push_back(e);
        return r;
    }
    // Runs the event loop until `n` finished signals arrived; false after 120 s.
    bool attendreFins(int n) {
        const QDeadlineTimer limite(120000);
        // The count runs from the construction of the journal, so n is a total and not a number of
        // further signals: a second job on the same queue is awaited with 2. The 50 ms limit lets
        // the deadline be checked again between passes.
        while (compte("finished") < n && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // One more pass records whatever is already queued behind the last finished, so a stray
        // extra signal becomes visible to the checks.
        QCoreApplication::processEvents();
        return compte("finished") >= n;
    }

private:
    // Needs no lock, because every connection delivers on the thread of contexte_.
    void noter(Evenement e) { evenements_.push_back(std::move(e)); }
    QObject contexte_;
    std::vector<Evenement> evenements_;
};

// Gives each test its own temporary folder and a known parallelism setting. The helpers build
// originals and destinations inside that folder, so tests share no files.
class ExportQueueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        applicationGraphique();
        // Static so that the folder outlives every test of the suite. User settings are redirected
        // into it, which keeps the tests from reading or changing the real ones.
        static QTemporaryDir reglages;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, reglages.path());
    }
    void SetUp() override {
        ASSERT_TRUE(dossier_.isValid());
        // Two tasks is the starting point; tests that depend on another number set it again before
        // they enqueue.
        poserParallelisme(2);
    }
    // Removes the key so that a value set by one test cannot reach the next.
    void TearDown() override { QSettings().remove(QStringLiteral("export/parallelisme")); }

    // An invalid QVariant stands for "no setting" and removes the key, which is how the default
    // value gets tested.
    static void poserParallelisme(const QVariant& valeur) {
        QSettings s;
        if (valeur.isValid()) s.setValue(QStringLiteral("export/parallelisme"), valeur);
        else s.remove(QStringLiteral("export/parallelisme"));
        s.sync();
    }
    QString chemin(const QString& relatif) const { return dossier_.filePath(relatif); }
    // Small JPEG originals under `sous`, named "<prefixe>N.jpg", in one colour each.
    QList<PhotoRecord> photos(const QString& sous, int n, const QString& prefixe = QStringLiteral("P")) {
        QDir().mkpath(chemin(sous));
        QList<PhotoRecord> r;
        for (int i = 0; i < n; ++i) {
            const QString f = chemin(sous + QStringLiteral("/%1%2.jpg").arg(prefixe).arg(i));
            // Steps of 47 degrees give neighbouring photos clearly different hues, and the modulo
            // keeps the hue below 360: photo 1 gets 47, photo 8 gets 376 - 360 = 16.
            ecrirePhotoJpeg(f, 48, 32, QColor::fromHsv((i * 47) % 360, 200, 200));
            r.append(recordDe(f));
        }
        return r;
    }
    // Creates the destination too, so a test may put files there before the export or list it when
    // nothing was exported.
    ExportSettings reglagesVers(const QString& sous) {
        QDir().mkpath(chemin(sous));
        ExportSettings s;
        s.destinationDir = chemin(sous);
        // 0 copies no metadata; the keyword test raises it to 1 for its first job.
        s.metadata = 0;
        return s;
    }
    QList<PhotoRecord> chartes(int n) {
        // An empty list means the chart is absent, and the callers then skip their test instead of
        // failing.
        if (!QFileInfo::exists(kDngCharte)) return {};
        QDir().mkpath(chemin(QStringLiteral("raw")));
        QList<PhotoRecord> r;
        for (int i = 0; i < n; ++i) {
            const QString f = chemin(QStringLiteral("raw/charte%1.dng").arg(i));
            // Each copy has its own name, so the photos of a job have distinct output names as
            // well. QFile::copy does not overwrite, which is no obstacle in the fresh folder of a
            // test.
            QFile::copy(kDngCharte, f);
            r.append(recordDe(f));
        }
        return r;
    }

    // In memory when /dev/shm is writable: the queue's many small writes and
    // their syncs.
    QTemporaryDir dossier_{
        QString::fromStdString((testsupport::dossierTemporaireRapide() / "arl-export-XXXXXX").string())};
};

TEST_F(ExportQueueTest, TaskCountFollowsTheSettingCappedByPhotosAndFour) {
    // Setting, photo count, expected tasks. A setting of 3 with 1 photo is limited by the photos
    // to 1, and 8 with 10 photos by the ceiling to 4. Zero, negative and non-numeric values give
    // 1, a missing key gives 2, and numeric text counts as its number.
    struct Cas {
        QVariant valeur;
        int photos;
        int attendu;
    } cas[] = {{3, 1, 1}, {8, 10, 4}, {0, 5, 1}, {-5, 5, 1}, {QStringLiteral("beaucoup"), 5, 1},
               {QVariant(), 5, 2}, {QStringLiteral("3"), 10, 3}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur.toString().toStdString() + " / " + std::to_string(c.photos));
        poserParallelisme(c.valeur);
        EXPECT_EQ(ExportQueue::taskCount(c.photos), c.attendu);
    }
}

TEST_F(ExportQueueTest, EmptyJobEndsAtOnceWhenIdleAndIsIgnoredWhenBusy) {
    ExportQueue q;
    JournalFile j(q);
    EXPECT_TRUE(q.enqueue({}, reglagesVers("vide")));
    // Emitted on this thread before enqueue returned.
    ASSERT_EQ(j.tous().size(), 1u);
    EXPECT_EQ(j.tous()[0].signal, "finished");
    EXPECT_EQ(j.tous()[0].a, 0);
    EXPECT_EQ(j.tous()[0].b, 0);
    EXPECT_TRUE(j.tous()[0].liste.isEmpty());
    EXPECT_FALSE(q.isRunning());

    ASSERT_TRUE(q.enqueue(photos("a", 3), reglagesVers("sortie-a")));
    EXPECT_TRUE(q.isRunning());
    // False also covers a job that is dropped: pendingCount stays at 0, whereas a waiting job
    // would raise it.
    EXPECT_FALSE(q.enqueue({}, reglagesVers("vide")));
    EXPECT_EQ(q.pendingCount(), 0);
    // Two in total: one from the empty job at the top and one from the three photos. The ignored
    // job adds none.
    ASSERT_TRUE(j.attendreFins(2));
    EXPECT_EQ(j.compte("lotDemarre"), 0);
    EXPECT_EQ(j.compte("outputsReady"), 1);
    EXPECT_FALSE(q.isRunning());
}

TEST_F(ExportQueueTest, WaitingJobStartsAfterTheRunningOneWithLotDemarre) {
    ExportQueue q;
    JournalFile j(q);
    ASSERT_TRUE(q.enqueue(photos("a", 2, "A"), reglagesVers("sortie-a")));
    // Here false means accepted but waiting, as the pending count of 1 shows.
    EXPECT_FALSE(q.enqueue(photos("b", 3, "B"), reglagesVers("sortie-b")));
    EXPECT_EQ(q.pendingCount(), 1);
    ASSERT_TRUE(j.attendreFins(2));
    EXPECT_EQ(q.pendingCount(), 0);
    EXPECT_FALSE(q.isRunning());

    const auto& ev = j.tous();
    const auto premiereFin = std::find_if(ev.begin(), ev.end(), [](const Evenement& e) { return e.signal == "finished"; });
    const auto lot = std::find_if(ev.begin(), ev.end(), [](const Evenement& e) { return e.signal == "lotDemarre"; });
    // Fatal because `lot` is dereferenced next; without a lotDemarre it would be the end iterator.
    ASSERT_EQ(j.compte("lotDemarre"), 1);
    EXPECT_EQ(lot->a, 3);
    // Both distances are positions in the journal, so this says that the first job's finished came
    // before the second job's start.
    EXPECT_LT(premiereFin - ev.begin(), lot - ev.begin());
    EXPECT_EQ(premiereFin->a, 2);
    // Nothing of the second job before its lotDemarre.
    for (auto it = ev.begin(); it != lot; ++it)
        if (it->signal == "progress" && !it->texte.isEmpty()) EXPECT_TRUE(it->texte.startsWith('A')) << it->texte.toStdString();
    // Progress signals with an empty name are left out: they mark the end of a job and belong to
    // no photo.
    for (auto it = lot; it != ev.end(); ++it)
        if (it->signal == "progress" && !it->texte.isEmpty()) EXPECT_TRUE(it->texte.startsWith('B')) << it->texte.toStdString();
    EXPECT_EQ(j.de("finished").back().a, 3);
    EXPECT_EQ(fichiersDe(chemin("sortie-b")).size(), 3);
}

// Written, skipped by resume, failed, with and without warnings; the end signals in order.
TEST_F(ExportQueueTest, JobEndReportsCountsLinesAndPathsInOrder) {
    ExportQueue q;
    JournalFile j(q);
    QList<PhotoRecord> liste = photos("src", 3);
    const QString absent = chemin("src/absente.jpg");
    // The list is now P0, P1, absente, P2, with the missing file in the middle, so the job also
    // has to carry on after a failure.
    liste.insert(2, recordDe(absent));
    // PNG with a transparent background: each written photo warns that it has no cut-out subject.
    ExportSettings s = reglagesVers("sortie");
    s.format = ExportSettings::Png;
    s.fondTransparent = true;
    s.reprise = true;
    // Stands for an output of an earlier run. The bytes are no PNG, so finding them unchanged
    // later proves that the photo was skipped and not written again.
    ecrireOctets(chemin("sortie/P1.png"), "deja");

    ASSERT_TRUE(q.enqueue(liste, s));
    ASSERT_TRUE(j.attendreFins(1));
    const auto& ev = j.tous();
    // Guards the unsigned n - 4 below against wrapping around.
    ASSERT_GE(ev.size(), 4u);
    const std::size_t n = ev.size();
    EXPECT_EQ(ev[n - 4].signal, "progress");
    EXPECT_EQ(ev[n - 4].a, 4);
    EXPECT_EQ(ev[n - 4].b, 4);
    EXPECT_TRUE(ev[n - 4].texte.isEmpty());
    EXPECT_EQ(ev[n - 3].signal, "outputsReady");
    EXPECT_EQ(ev[n - 2].signal, "avertissements");
    EXPECT_EQ(ev[n - 1].signal, "finished");

    // A set, because two tasks report at once and the order of arrival is not fixed. The values
    // run from 0 to 3 as they count the photos done so far; the 4 belongs to the closing progress,
    // which the loop bound leaves out.
    std::set<int> faits;
    for (std::size_t i = 0; i + 4 < n; ++i)
        if (ev[i].signal == "progress") {
            EXPECT_EQ(ev[i].b, 4);
            faits.insert(ev[i].a);
        }
    EXPECT_EQ(faits, (std::set<int>{0, 1, 2, 3}));

    const Evenement& fin = ev[n - 1];
    // The four photos split into 2 written (P0 and P2), 1 skipped (P1) and 1 failed, which is
    // counted in neither number and appears as a line in the list.
    EXPECT_EQ(fin.a, 2);
    EXPECT_EQ(fin.b, 1);
    ASSERT_EQ(fin.liste.size(), 1);
    EXPECT_TRUE(fin.liste[0].startsWith(QStringLiteral("absente.jpg") + kNbspFile + QStringLiteral(": ")))
        << fin.liste[0].toStdString();
    // The prefix is 14 characters long with either kind of space, so a longer line means that a
    // reason follows the colon.
    EXPECT_GT(fin.liste[0].size(), QStringLiteral("absente.jpg : ").size());

    QList<QString> sorties = ev[n - 3].liste;
    // Tasks may end in any order, so the paths are sorted before the comparison.
    std::sort(sorties.begin(), sorties.end());
    EXPECT_EQ(sorties, (QList<QString>{chemin("sortie/P0.png"), chemin("sortie/P2.png")}));
    EXPECT_EQ(lireOctets(chemin("sortie/P1.png")), QByteArray("deja"));
    const QList<QString> lignes = ev[n - 2].liste;
    // Two lines, for P0 and P2: neither the skipped photo nor the failed one adds a warning.
    ASSERT_EQ(lignes.size(), 2);
    for (const QString& l : lignes) {
        EXPECT_TRUE(l.startsWith(QStringLiteral("P0.jpg") + kNbspFile + QStringLiteral(": Fond transparent non appliqué")) ||
                    l.startsWith(QStringLiteral("P2.jpg") + kNbspFile + QStringLiteral(": Fond transparent non appliqué")))
            << l.toStdString();
    }

    // Without warnings there is no avertissements signal.
    ASSERT_TRUE(q.enqueue(photos("src2", 2), reglagesVers("sortie2")));
    ASSERT_TRUE(j.attendreFins(2));
    // Still the 1 from the first job, since the journal covers both.
    EXPECT_EQ(j.compte("avertissements"), 1);
    EXPECT_EQ(j.de("finished").back().a, 2);
}

// A job with its catalogue reads each photo's keywords there when it
// exports it, unless no metadata are copied.
TEST_F(ExportQueueTest, AJobWithItsCatalogueWritesEachPhotosKeywords) {
    if (outil("exiftool").isEmpty()) GTEST_SKIP() << "exiftool absent (libimage-exiftool-perl)";
    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(chemin("cat.vtcat").toStdString(), &erreur);
    ASSERT_TRUE(catalogue) << erreur;
    QList<PhotoRecord> liste = photos("src", 2);
    for (PhotoRecord& p : liste) {
        const std::optional<std::int64_t> id = catalogue->addPhoto(p, &erreur);
        ASSERT_TRUE(id) << erreur;
        // The record needs the id given by the catalogue, since the keywords are assigned under
        // that id.
        p.id = *id;
    }
    // The slash separates levels: the flat subject field is expected to hold just the leaf "Lyon",
    // the hierarchical one the path "Lieux|Lyon".
    ASSERT_TRUE(catalogue->assignKeywordsBatch({liste[0].id}, {"Lieux/Lyon"}, &erreur)) << erreur;
    ASSERT_TRUE(catalogue->assignKeywordsBatch({liste[1].id}, {"Mer"}, &erreur)) << erreur;
    ExportQueue q;
    JournalFile j(q);
    ExportSettings s = reglagesVers("avec");
    s.metadata = 1;
    ASSERT_TRUE(q.enqueue(liste, s, catalogue));
    ASSERT_TRUE(j.attendreFins(1));
    EXPECT_EQ(texteJson(exiftool(chemin("avec/P0.jpg")), "XMP-dc:Subject"), QStringLiteral("Lyon"));
    EXPECT_EQ(texteJson(exiftool(chemin("avec/P0.jpg")), "XMP-lr:HierarchicalSubject"), QStringLiteral("Lieux|Lyon"));
    EXPECT_EQ(texteJson(exiftool(chemin("avec/P1.jpg")), "IPTC:Keywords"), QStringLiteral("Mer"));
    // The same photos and catalogue with metadata left at 0: having a catalogue is not enough to
    // get keywords written.
    ASSERT_TRUE(q.enqueue(liste, reglagesVers("sans"), catalogue));
    ASSERT_TRUE(j.attendreFins(2));
    EXPECT_FALSE(exiftool(chemin("sans/P0.jpg")).contains(QStringLiteral("XMP-dc:Subject")));
}

TEST_F(ExportQueueTest, FailureLinesUseANoBreakSpaceAndAnUnknownFailureText) {
    EXPECT_EQ(exporter::detail::ligneEchecExport(QStringLiteral("a.dng"), QStringLiteral("Décodage impossible.")),
              QStringLiteral("a.dng") + kNbspFile + QStringLiteral(": Décodage impossible."));
    // An empty reason is replaced by a fixed text, so the line never ends at the colon.
    EXPECT_EQ(exporter::detail::ligneEchecExport(QStringLiteral("b.jpg"), QString()),
              QStringLiteral("b.jpg") + kNbspFile + QStringLiteral(": échec inconnu"));
}

TEST_F(ExportQueueTest, StageChangesAreReportedOncePerChange) {
    std::vector<Etape> vues;
    const exporter::RappelEtape rappel = exporter::detail::rappelSansRepetition([&](Etape e) { vues.push_back(e); });
    for (Etape e : {Etape::Rendu, Etape::Rendu, Etape::Ecriture, Etape::Ecriture, Etape::Rendu}) rappel(e);
    // Only a repeat of the previous stage is dropped: five calls give three reports, and the
    // return to Rendu counts as a change.
    EXPECT_EQ(vues, (std::vector<Etape>{Etape::Rendu, Etape::Ecriture, Etape::Rendu}));

    // In a real job: per photo, the stages reached, never twice in a row.
    ExportQueue q;
    JournalFile j(q);
    ASSERT_TRUE(q.enqueue(photos("src", 3), reglagesVers("sortie")));
    ASSERT_TRUE(j.attendreFins(1));
    // Grouped by photo, because two tasks interleave their stages in the journal.
    std::map<QString, std::vector<int>> parPhoto;
    for (const Evenement& e : j.de("etapeChangee")) parPhoto[e.texte].push_back(e.a);
    ASSERT_EQ(parPhoto.size(), 3u);
    for (const auto& [photo, etapes] : parPhoto) {
        SCOPED_TRACE(photo.toStdString());
        EXPECT_EQ(etapes, (std::vector<int>{int(Etape::Rendu), int(Etape::Ecriture)}));
    }
}

TEST_F(ExportQueueTest, CancelDropsWaitingJobsAndKeepsItsAnswerUntilTheNextJob) {
    const QList<PhotoRecord> raws = chartes(6);
    if (raws.isEmpty()) GTEST_SKIP() << "colorchart.dng absent de ARL_TESTDATA_DIR";
    // With a single task the six raw files are exported one after another, which leaves photos
    // undone when cancel arrives.
    poserParallelisme(1);
    ExportQueue q;
    JournalFile j(q);
    q.cancel();  // idle: nothing to drop, nothing to answer
    EXPECT_FALSE(q.cancelRequested());

    ASSERT_TRUE(q.enqueue(raws, reglagesVers("sortie")));
    EXPECT_FALSE(q.enqueue(photos("b", 2), reglagesVers("sortie-b")));
    EXPECT_FALSE(q.enqueue(photos("c", 2), reglagesVers("sortie-c")));
    EXPECT_EQ(q.pendingCount(), 2);
    q.cancel();
    EXPECT_EQ(q.pendingCount(), 0);
    EXPECT_TRUE(q.cancelRequested());
    // A cancelled job still ends with its finished signal, so waiting for it works as for any
    // other job.
    ASSERT_TRUE(j.attendreFins(1));
    // Give a wrongly chained job every chance to start.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(j.compte("lotDemarre"), 0);
    EXPECT_EQ(j.compte("finished"), 1);
    EXPECT_EQ(j.compte("outputsReady"), 1);
    const Evenement fin = j.de("finished").back();
    EXPECT_LT(fin.a, 6);
    EXPECT_TRUE(fin.liste.isEmpty()) << "a cancelled photo is not a failure";
    EXPECT_FALSE(q.isRunning());
    // The end of the job does not clear the answer; the next enqueue does, as checked further
    // down.
    EXPECT_TRUE(q.cancelRequested());
    EXPECT_TRUE(fichiersDe(chemin("sortie-b")).isEmpty());
    EXPECT_TRUE(fichiersDe(chemin("sortie-c")).isEmpty());
    // A leftover with this suffix would be a partly written output.
    for (const QString& f : fichiersDe(chemin("sortie"))) EXPECT_FALSE(f.endsWith(".arl-tmp")) << f.toStdString();

    ASSERT_TRUE(q.enqueue(photos("d", 1), reglagesVers("sortie-d")));
    EXPECT_FALSE(q.cancelRequested());
    ASSERT_TRUE(j.attendreFins(2));
    EXPECT_EQ(j.de("finished").back().a, 1);
}

TEST_F(ExportQueueTest, DestroyingTheQueueWaitsForItsTasks) {
    const QList<PhotoRecord> raws = chartes(4);
    if (raws.isEmpty()) GTEST_SKIP() << "colorchart.dng absent de ARL_TESTDATA_DIR";
    // Shared between this test and the lambdas, so the flags live as long as either needs them;
    // atomic because pool threads write them while this thread reads.
    auto fini = std::make_shared<std::atomic<bool>>(false);
    auto commence = std::make_shared<std::atomic<bool>>(false);
    auto q = std::make_unique<ExportQueue>();
    // Direct: set on the pool threads, by the first photo handed out and by
    // the last task just before it ends.
    QObject::connect(q.get(), &ExportQueue::progress, q.get(), [commence] { commence->store(true); },
                     Qt::DirectConnection);
    // A queued connection would not do here: no event loop runs before the queue is gone, so its
    // call would be lost.
    QObject::connect(q.get(), &ExportQueue::finished, q.get(), [fini] { fini->store(true); }, Qt::DirectConnection);
    ASSERT_TRUE(q->enqueue(raws, reglagesVers("sortie")));
    EXPECT_FALSE(q->enqueue(photos("b", 1), reglagesVers("sortie-b")));
    // Waits until a photo has been handed out, so the queue is destroyed with work under way; the
    // limit keeps a job that never starts from hanging the test.
    const QDeadlineTimer limite(30000);
    while (!commence->load() && !limite.hasExpired()) QThread::yieldCurrentThread();
    q.reset();
    // The flag can be read right after reset() because the destructor returns after the last task
    // has emitted finished.
    EXPECT_TRUE(fini->load());
    for (const QString& f : fichiersDe(chemin("sortie"))) EXPECT_FALSE(f.endsWith(".arl-tmp")) << f.toStdString();
    // The waiting job is dropped at destruction, not run to its end.
    EXPECT_TRUE(fichiersDe(chemin("sortie-b")).isEmpty());
    QCoreApplication::processEvents();  // queued signals of the dead queue are dropped
}

// The end signals leave the last task with the job's mutex held: a receiver
// that asks the queue and hands it a job from its slot must neither block
// nor start that job before the running one has finished.
TEST_F(ExportQueueTest, ReceiverMayAskAndEnqueueFromItsSlots) {
    ExportQueue q;
    JournalFile j(q);
    // Lives on the test's thread, so its slots run there from the event loop, one at a time, and
    // `reponses` needs no lock.
    QObject recepteur;
    std::vector<std::pair<bool, int>> reponses;  // enqueue's answer, pendingCount after it
    bool premier = true;
    QObject::connect(&q, &ExportQueue::progress, &recepteur, [&](int, int, const QString& f) {
        // Acts on the first named progress alone; otherwise each photo would enqueue another job.
        if (!premier || f.isEmpty()) return;
        premier = false;
        const bool ok = q.enqueue(photos("b", 2, "B"), reglagesVers("sortie-b"));
        reponses.push_back({ok, q.pendingCount()});
    });
    // Runs at the end of all three jobs, so `reponses` grows beyond the three entries checked
    // below.
    QObject::connect(&q, &ExportQueue::outputsReady, &recepteur,
                     [&](const QList<QString>&) { reponses.push_back({q.isRunning(), q.pendingCount()}); });
    bool troisieme = false;
    QObject::connect(&q, &ExportQueue::finished, &recepteur, [&](int, int, const QList<QString>&) {
        // Just the first finished adds a job; without this the chain would never end.
        if (troisieme) return;
        troisieme = true;
        const bool ok = q.enqueue(photos("c", 3, "C"), reglagesVers("sortie-c"));
        reponses.push_back({ok, q.pendingCount()});
    });
    ASSERT_TRUE(q.enqueue(photos("a", 4, "A"), reglagesVers("sortie-a")));
    ASSERT_TRUE(j.attendreFins(3));

    ASSERT_GE(reponses.size(), 3u);
    EXPECT_EQ(reponses[0], std::make_pair(false, 1));  // from progress: queued behind the running job
    EXPECT_EQ(reponses[1], std::make_pair(true, 1));   // from outputsReady: still running
    // B is still waiting when A's finished is delivered, and C joins it, which makes 2.
    EXPECT_EQ(reponses[2], std::make_pair(false, 2));  // from finished: behind the job about to start
    const std::vector<Evenement> lots = j.de("lotDemarre");
    ASSERT_EQ(lots.size(), 2u);
    EXPECT_EQ(lots[0].a, 2);
    EXPECT_EQ(lots[1].a, 3);
    // Each job's photos only between its start and its finished.
    QChar lotCourant = 'A';
    for (const Evenement& e : j.tous()) {
        // The first job sends no lotDemarre, hence the start at 'A'. Later jobs are told apart by
        // size: 2 photos is B, 3 is C.
        if (e.signal == "lotDemarre") lotCourant = e.a == 2 ? 'B' : 'C';
        if (e.signal == "progress" && !e.texte.isEmpty()) EXPECT_EQ(e.texte[0], lotCourant) << e.texte.toStdString();
    }
    const std::vector<Evenement> fins = j.de("finished");
    EXPECT_EQ(fins[0].a, 4);
    EXPECT_EQ(fins[1].a, 2);
    EXPECT_EQ(fins[2].a, 3);
}

// Photos of one name from several folders, exported at once into one
// folder: every export gets a name of its own and no file is lost or mixed.
TEST_F(ExportQueueTest, SameNamesFromSeveralFoldersNeverClashInOneDestination) {
    struct Cas {
        int parallelisme;
        int dossiers;
    } cas[] = {{2, 2}, {4, 2}, {4, 4}};
    // Indexed by folder number and far apart from each other, so the small shifts of JPEG
    // compression cannot turn one into another. A case may use at most four folders.
    const QColor couleurs[] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30), QColor(230, 230, 40)};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.parallelisme) + " tâches, " + std::to_string(c.dossiers) + " dossiers");
        poserParallelisme(c.parallelisme);
        QList<PhotoRecord> liste;
        for (int d = 0; d < c.dossiers; ++d) {
            // The folder count is part of the name; the two cases with 2 folders reuse the same
            // paths and rewrite them with the same colours.
            const QString sous = QStringLiteral("meme-nom-%1-%2").arg(c.dossiers).arg(d);
            QDir().mkpath(chemin(sous));
            const QString f = chemin(sous + QStringLiteral("/IMG_0001.jpg"));
            ecrirePhotoJpeg(f, 40, 30, couleurs[d]);
            liste.append(recordDe(f));
        }
        const ExportSettings s = reglagesVers("commune");
        // A new queue and journal for each case, so the finished count starts again from zero.
        ExportQueue q;
        JournalFile j(q);
        // A clash depends on how the threads happen to interleave, so each case is repeated 50
        // times.
        for (int lot = 0; lot < 50; ++lot) {
            SCOPED_TRACE("lot " + std::to_string(lot));
            // Starting from an empty folder makes the file count below that of this round alone,
            // and has the photos compete for the same free name each time.
            QDir(chemin("commune")).removeRecursively();
            QDir().mkpath(chemin("commune"));
            ASSERT_TRUE(q.enqueue(liste, s));
            ASSERT_TRUE(j.attendreFins(lot + 1));
            const Evenement fin = j.de("finished").back();
            ASSERT_EQ(fin.a, c.dossiers);
            ASSERT_EQ(fin.b, 0);
            ASSERT_TRUE(fin.liste.isEmpty()) << fin.liste.join('\n').toStdString();
            const QStringList fichiers = fichiersDe(chemin("commune"));
            ASSERT_EQ(fichiers.size(), c.dossiers) << fichiers.join(' ').toStdString();
            // Each file is the photo of a different folder (its nearest colour).
            std::set<int> vues;
            for (const QString& f : fichiers) {
                const QImage im = lireImage(chemin("commune/" + f));
                ASSERT_FALSE(im.isNull()) << f.toStdString();
                const QColor centre = im.pixelColor(im.width() / 2, im.height() / 2);
                int proche = 0, ecartMin = INT_MAX;
                // The distance is the sum of the channel differences. A centre of (218, 32, 31) is
                // 2 + 2 + 1 = 5 from the red and 188 + 2 + 189 = 379 from the blue, so it belongs
                // to folder 0.
                for (int d = 0; d < c.dossiers; ++d) {
                    const int ecart = std::abs(centre.red() - couleurs[d].red()) +
                                      std::abs(centre.green() - couleurs[d].green()) +
                                      std::abs(centre.blue() - couleurs[d].blue());
                    if (ecart < ecartMin) ecartMin = ecart, proche = d;
                }
                vues.insert(proche);
            }
            // Catches what the file count misses: two files with different names but the same
            // photo give fewer colours than folders.
            ASSERT_EQ(int(vues.size()), c.dossiers) << "un fichier en a remplacé un autre";
        }
    }
}

}  // namespace
}  // namespace vantorel
