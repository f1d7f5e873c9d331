// The loader's requests, caches, failure records and delivery, driven with
// an injected clock and thumbnail maker.

#include "ui/library/thumbnail_loader.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "engine/preview/faithful_preview.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/thumbnail_loader_p.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

// A thumbnail maker that the test opens and scripts: it waits until opened
// (or until its token is cancelled), then answers by photo.
class Fabrique {
public:
    // What the maker hands back for one photo. A null image plays a maker that got nothing out of
    // the file; raison then decides whether the loader reports a plain failure (empty) or a
    // refusal (filled).
    struct Reponse {
        QImage image;
        QString raison;
    };

    // The returned closure holds this, so the Fabrique must outlive the loader it is given to. It
    // runs on the loader's threads, several at a time, which is why every map and counter is read
    // and written under m_.
    ThumbnailLoader::Generateur generateur() {
        return [this](qint64 id, const QString&, int, const ThumbnailLoader::JetonRequete& jeton, QString* raison) {
            std::unique_lock<std::mutex> verrou(m_);
            // Counted on entry, before the wait: a maker still blocked, or later cancelled, is
            // already one call.
            ++appels_[id];
            ++enCours_;
            garderVu_[id] = jeton.garderEnMemoire;
            // Wakes attendreEnCours, which waits on the same condition variable as the makers.
            cv_.notify_all();
            // Cancellation comes without a notification: look again now and then.
            while (!cv_.wait_for(verrou, std::chrono::milliseconds(5), [&] { return ouverte_ || jeton.annule.cancelled(); })) {
            }
            // Reached with the mutex held again, after an opening or a cancellation. Nobody is
            // notified, since attendreEnCours waits only for the count to rise.
            --enCours_;
            // count() comes first because operator[] alone would insert an empty Reponse, and an
            // unscripted photo would then fail instead of getting its 36 x 24 image.
            const Reponse r = reponses_.count(id) ? reponses_[id] : Reponse{imagePhoto(36, 24), {}};
            if (raison != nullptr) *raison = r.raison;
            return r.image;
        };
    }
    void ouvrir() {
        std::lock_guard<std::mutex> verrou(m_);
        ouverte_ = true;
        cv_.notify_all();
    }
    // A blocked maker reads ouverte_ again on waking, so an opening followed at once by a closing
    // can pass unnoticed. A test that closes again must first wait for the results of the opening.
    void fermer() {
        std::lock_guard<std::mutex> verrou(m_);
        ouverte_ = false;
    }
    void repondre(qint64 id, Reponse r) {
        std::lock_guard<std::mutex> verrou(m_);
        reponses_[id] = std::move(r);
    }
    // A photo never made reads as 0, because operator[] inserts a zero count.
    int appels(qint64 id) {
        std::lock_guard<std::mutex> verrou(m_);
        return appels_[id];
    }
    bool garderVu(qint64 id) {
        std::lock_guard<std::mutex> verrou(m_);
        return garderVu_[id];
    }
    // Waits until n makers are running.
    bool attendreEnCours(int n) {
        // Call it only while closed. When open, a maker finds its predicate true and never lets go
        // of the mutex between ++enCours_ and --enCours_, so the rise cannot be seen here and the
        // wait runs out after ten seconds with false.
        std::unique_lock<std::mutex> verrou(m_);
        return cv_.wait_for(verrou, std::chrono::seconds(10), [&] { return enCours_ >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    // Open from the start, so a test that does not care about timing gets its answers without any
    // call.
    bool ouverte_ = true;
    int enCours_ = 0;
    std::map<qint64, int> appels_;
    std::map<qint64, bool> garderVu_;
    std::map<qint64, Reponse> reponses_;
};

// Gives each test a loader with its own cache folder, a scripted maker and a clock that stands
// still until the test moves it, so waits of seconds or hours cost no real time.
class ThumbnailLoaderTest : public VignettesTest {
protected:
    void SetUp() override {
        VignettesTest::SetUp();
        chargeur = std::make_unique<ThumbnailLoader>(nullptr, 2, cache.chemin());
        chargeur->definirHorloge([this] { return horloge.load(); });
        chargeur->definirGenerateur(fabrique.generateur());
        photo = photos.fichier(QStringLiteral("p.jpg"));
        // A real, readable JPEG: the scripted maker ignores its content, but the class of a
        // failure depends on the file at this path.
        ASSERT_TRUE(ecrireJpeg(photo, 48, 32));
    }
    void TearDown() override {
        // Opening first lets blocked makers return. The loader then goes before the base class
        // cleans up; reset() does nothing when a test has already destroyed it.
        fabrique.ouvrir();
        chargeur.reset();
        VignettesTest::TearDown();
    }

    // Declaration order matters: members are destroyed in reverse, so the loader would still go
    // before the clock, the maker and the folders it uses, even without TearDown.
    Dossier photos, cache;
    Fabrique fabrique;
    std::atomic<qint64> horloge{100000};
    std::unique_ptr<ThumbnailLoader> chargeur;
    QString photo;
};

TEST_F(ThumbnailLoaderTest, KeysAndNames) {
    EXPECT_EQ(ThumbnailLoader::renderedKeyFor(42, 977, 360), QStringLiteral("42:977:360"));
    // The photo number is written signed and the hash unsigned: all 64 bits set must give
    // 18446744073709551615, not -1.
    EXPECT_EQ(ThumbnailLoader::renderedKeyFor(-1, ~quint64(0), 1152), QStringLiteral("-1:18446744073709551615:1152"));
    // A missing photo still has a name: size 0 and an empty time.
    const QString texte = QStringLiteral("/Photos/absente.nef#0##vign360#ph123#rv4");
    // The name is the hex SHA-1 of the whole text, so changing any part of it (path, file size,
    // time, thumbnail size, hash or the last suffix) leads to another file. Altering the format
    // makes the thumbnails already on disk unreachable.
    EXPECT_EQ(ThumbnailLoader::cheminVignetteRendue(QStringLiteral("/cache"), QStringLiteral("/Photos/absente.nef"), 123, 360),
              QStringLiteral("/cache/") +
                  QString::fromLatin1(QCryptographicHash::hash(texte.toUtf8(), QCryptographicHash::Sha1).toHex()) +
                  QStringLiteral(".jpg"));
    EXPECT_TRUE(chargeur->cheminVignetteRendue(photo, 5, 360).startsWith(cache.chemin() + QStringLiteral("/")));
    EXPECT_EQ(ThumbnailLoader::cheminRessourcesLook(QStringLiteral("/r")), QStringLiteral("/r/look-resources"));
}

TEST_F(ThumbnailLoaderTest, FailureClasses) {
    const QString vide = photos.fichier(QStringLiteral("vide.jpg"));
    ASSERT_TRUE(ecrire(vide, QByteArray()));
    const QString tube = photos.fichier(QStringLiteral("tube.jpg"));
    // Opening a FIFO for reading blocks until a writer comes. Its .jpg name does not give it away,
    // so a classification that simply opened the path would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    struct Case {
        QString chemin;
        // 1 for a missing file or an empty path, 2 for something present that cannot be a picture
        // (folder, empty file, FIFO), 3 for a regular file with content. Class 4, a refusal,
        // depends on the maker or the settings and not on the path.
        int classe;
    };
    for (const Case& c : {Case{photos.fichier(QStringLiteral("absente.jpg")), 1}, Case{QString(), 1},
                          Case{photos.chemin(), 2}, Case{vide, 2}, Case{tube, 2}, Case{photo, 3}}) {
        SCOPED_TRACE(c.chemin.toStdString());
        EXPECT_EQ(ThumbnailLoader::classerEchec(c.chemin), c.classe);
    }
}

TEST_F(ThumbnailLoaderTest, OneDeliveryPerPhotoInFlight) {
    QSignalSpy versionnee(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReady);
    // Closed so that the first request is surely still running when its twin arrives; otherwise
    // the second could find a finished thumbnail and the test would prove nothing about joining.
    fabrique.fermer();
    chargeur->request(7, photo, 360, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(fabrique.attendreEnCours(1));
    chargeur->request(7, photo, 360, QStringLiteral("{}"), nullptr);
    fabrique.ouvrir();
    ASSERT_TRUE(prete.wait(5000));
    vider();
    // The wait above ends at the first signal; the counts are read only after vider(), so that a
    // wrong second delivery would show.
    EXPECT_EQ(prete.size(), 1);
    ASSERT_EQ(versionnee.size(), 1);
    EXPECT_EQ(fabrique.appels(7), 1);
    const quint64 hash = empreinteReglages("{}", nullptr);
    EXPECT_EQ(versionnee[0][2].toULongLong(), hash);
    EXPECT_EQ(versionnee[0][3].toULongLong(), 0u);
    EXPECT_EQ(versionnee[0][4].toInt(), 360);
    EXPECT_EQ(prete[0][2].toULongLong(), hash);
}

TEST_F(ThumbnailLoaderTest, RequestCancelsAQueuedPreloadAndAdoptsARunningOne) {
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReady);
    QSignalSpy fini(chargeur.get(), &ThumbnailLoader::prechargementFini);
    // Every pool thread busy: the next preload waits in the queue.
    fabrique.fermer();
    // One blocked maker per decoding thread. With fewer, photo 1's preload would start at once and
    // be adopted instead of cancelled.
    const int n = chargeur->threadsDecodage();
    for (int i = 0; i < n; ++i) chargeur->request(100 + i, photo, 360, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(fabrique.attendreEnCours(n));
    chargeur->precharger(1, photo, 360, QStringLiteral("{}"), nullptr, true, 55);
    chargeur->request(1, photo, 360, QStringLiteral("{}"), nullptr);
    fabrique.ouvrir();
    // n deliveries for the blocking requests plus one for photo 1, whose preload must also report
    // its end.
    ASSERT_TRUE(attendre([&] { return prete.size() == n + 1 && fini.size() == 1; }));
    vider();
    EXPECT_EQ(fini[0][0].toLongLong(), 1);
    // The last argument given to precharger comes back with the end signal, so a caller can tell
    // which preload ended.
    EXPECT_EQ(fini[0][1].toULongLong(), 55u);
    EXPECT_EQ(fini[0][2].toInt(), 3);  // superseded
    EXPECT_EQ(fabrique.appels(1), 1);  // made once, by the request

    // A running preload is adopted: its image reaches the views.
    prete.clear();
    fini.clear();
    fabrique.fermer();
    chargeur->precharger(2, photo, 360, QStringLiteral("{}"), nullptr, false, 56);
    ASSERT_TRUE(fabrique.attendreEnCours(1));
    // Photo 2's maker is already running, so this request starts no second one: the preload ends
    // normally with state 0 and its image is also delivered as the request's answer.
    chargeur->request(2, photo, 360, QStringLiteral("{}"), nullptr);
    fabrique.ouvrir();
    ASSERT_TRUE(attendre([&] { return prete.size() == 1 && fini.size() == 1; }));
    vider();
    EXPECT_EQ(prete.size(), 1);
    EXPECT_EQ(prete[0][0].toLongLong(), 2);
    EXPECT_EQ(fini[0][2].toInt(), 0);
    EXPECT_EQ(fabrique.appels(2), 1);
}

TEST_F(ThumbnailLoaderTest, MissingFilesAreRetriedWithGrowingWaits) {
    QSignalSpy echecs(chargeur.get(), &ThumbnailLoader::echecVignette);
    const QString absente = photos.fichier(QStringLiteral("absente.jpg"));
    // A null image without a reason, for a path that does not exist: class 1, the kind that is
    // tried again.
    fabrique.repondre(9, {QImage(), {}});
    auto demander = [&] {
        chargeur->request(9, absente, 360, QStringLiteral("{}"), nullptr);
        vider();
    };
    auto attendreEchecs = [&](int n) { return attendre([&] { return echecs.size() == n; }); };
    demander();
    ASSERT_TRUE(attendreEchecs(1));
    EXPECT_EQ(echecs[0][1].toInt(), 1);
    // The wait doubles after each failure: the sixth would be 32000 ms and is cut to 30000, where
    // it stays.
    const qint64 attentes[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Stops one millisecond short. After the first failure at 100000, the request at 100999
        // must do nothing and the one at 101000 must run the maker. The early request must not
        // restart the wait, or the next one would be refused too.
        horloge += attentes[i] - 1;
        demander();
        // Real time, not the injected clock: a maker started by mistake needs a moment to be
        // counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        vider();
        EXPECT_EQ(echecs.size(), i + 1);  // too early: nothing
        EXPECT_EQ(fabrique.appels(9), i + 1);
        horloge += 1;
        demander();
        ASSERT_TRUE(attendreEchecs(i + 2));
        EXPECT_EQ(fabrique.appels(9), i + 2);
    }
}

TEST_F(ThumbnailLoaderTest, ReadableFilesThatGiveNothingAreNotRetried) {
    QSignalSpy echecs(chargeur.get(), &ThumbnailLoader::echecVignette);
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    fabrique.repondre(3, {QImage(), {}});
    chargeur->request(3, photo, 360, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(echecs.wait(5000));
    EXPECT_EQ(echecs[0][1].toInt(), 3);
    // One hour, far past the longest wait of 30 seconds: a class 3 failure is not a matter of
    // time.
    horloge += 3600000;
    chargeur->request(3, photo, 360, QStringLiteral("{}"), nullptr);
    vider();
    EXPECT_EQ(fabrique.appels(3), 1);
    // A preload meeting the record answers "failed" at once.
    QSignalSpy fini(chargeur.get(), &ThumbnailLoader::prechargementFini);
    chargeur->precharger(3, photo, 360, QStringLiteral("{}"), nullptr, true, 8);
    // QSignalSpy::wait sees only signals emitted after it starts, so this also requires the answer
    // to come through the event loop and not from inside precharger.
    ASSERT_TRUE(fini.wait(5000));
    EXPECT_EQ(fini[0][2].toInt(), 2);
    // Forgetting the catalogue also forgets failures, so the next request runs the maker a second
    // time.
    chargeur->oublierCatalogue();
    chargeur->request(3, photo, 360, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(attendre([&] { return echecs.size() == 2; }));
    EXPECT_EQ(fabrique.appels(3), 2);
    // Both failures came without a reason, and so neither was announced as a refusal.
    EXPECT_EQ(refus.size(), 0);
}

TEST_F(ThumbnailLoaderTest, RefusalsCarryTheirReason) {
    QSignalSpy echecs(chargeur.get(), &ThumbnailLoader::echecVignette);
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    // Settings that do not parse are refused before the maker is reached, hence no call for photo
    // 4 below.
    chargeur->request(4, photo, 360, QStringLiteral("{pas du json"), nullptr);
    ASSERT_TRUE(attendre([&] { return refus.size() == 1 && echecs.size() == 1; }));
    EXPECT_EQ(refus[0][1].toString(), QStringLiteral("Réglages du profil Look illisibles"));
    EXPECT_EQ(echecs[0][1].toInt(), 4);
    EXPECT_EQ(chargeur->generationDependance(4), 1u);
    EXPECT_EQ(fabrique.appels(4), 0);

    // The same null image as a class 3 failure, but with a reason: it becomes class 4 and the text
    // reaches the signal unchanged.
    fabrique.repondre(5, {QImage(), QStringLiteral("Profil absent")});
    chargeur->request(5, photo, 360, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(attendre([&] { return refus.size() == 2; }));
    EXPECT_EQ(refus[1][1].toString(), QStringLiteral("Profil absent"));
    EXPECT_EQ(echecs[1][1].toInt(), 4);
}

TEST_F(ThumbnailLoaderTest, MemoryCacheBudgetAndForgetting) {
    // Cost is width x height x 4 bytes in KB: 16 x 16 x 4 = 1024 bytes, or 1 KB, and 64 x 64 x 4 =
    // 16384 bytes, or 16 KB. The pixels are never set, as only the size counts.
    const QImage petite(16, 16, QImage::Format_RGB32);  // 1 KB
    const QImage grande(64, 64, QImage::Format_RGB32);  // 16 KB
    chargeur->insererRendu(ThumbnailLoader::renderedKeyFor(1, 9, 16), petite);
    chargeur->insererRendu(ThumbnailLoader::renderedKeyFor(2, 9, 64), grande);
    EXPECT_EQ(chargeur->memoireVignettesKo(), 17);
    EXPECT_TRUE(chargeur->hasRendered(2, 9, 64));
    // Hash 8 instead of 9: a thumbnail made with other settings is not returned.
    EXPECT_TRUE(chargeur->vignetteEnMemoire(1, 8, 16).isNull());
    EXPECT_FALSE(chargeur->vignetteEnMemoire(1, 9, 16).isNull());  // now the most recently used

    // Down to 1 KB: the least recently used go first.
    chargeur->definirMemoireVignettesKo(0);
    EXPECT_EQ(chargeur->memoireVignettesKo(), 1);
    EXPECT_FALSE(chargeur->hasRendered(2, 9, 64));
    // An image costlier than the capacity is not kept and evicts its key.
    chargeur->insererRendu(ThumbnailLoader::renderedKeyFor(1, 9, 16), grande);
    EXPECT_EQ(chargeur->memoireVignettesKo(), 0);
    EXPECT_TRUE(chargeur->vignetteEnMemoire(1, 9, 16).isNull());

    // Room for everything again, so the empty lookup below can only come from forgetting the
    // catalogue.
    chargeur->definirMemoireVignettesKo(65536);
    chargeur->insererRendu(ThumbnailLoader::renderedKeyFor(1, 9, 16), petite);
    chargeur->oublierCatalogue();
    EXPECT_TRUE(chargeur->vignetteEnMemoire(1, 9, 16).isNull());
}

TEST_F(ThumbnailLoaderTest, FastPreviewOfAFormerCatalogueIsDropped) {
    QSignalSpy apercus(chargeur.get(), &ThumbnailLoader::apercuRapide);
    chargeur->demanderApercuRapide(1, photo, 32, 0, false);
    ASSERT_TRUE(apercus.wait(5000));
    EXPECT_EQ(apercus[0][1].value<QImage>().width(), 32);
    EXPECT_EQ(apercus[0][2].toULongLong(), 0u);

    // No wait before forgetting: the preview may be unstarted, running or finished but
    // undelivered, and must be dropped in each case.
    chargeur->demanderApercuRapide(1, photo, 32, 0, false);
    chargeur->oublierCatalogue();
    // The work has to end before the count is read; otherwise an unchanged count could merely mean
    // that the preview was late.
    ASSERT_TRUE(taches::attendreTout(5000)) << "the request's work ended";
    vider();
    EXPECT_EQ(apercus.size(), 1);
}

TEST_F(ThumbnailLoaderTest, DroppedWorkEndsSilently) {
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReady);
    QSignalSpy echecs(chargeur.get(), &ThumbnailLoader::echecVignette);
    QSignalSpy fini(chargeur.get(), &ThumbnailLoader::prechargementFini);
    QSignalSpy jetees(chargeur.get(), &ThumbnailLoader::demandesJetees);
    fabrique.fermer();
    const int n = chargeur->threadsDecodage();
    // One thread is left for the preload of photo 300, so that both kinds of work are running when
    // the queue is dropped.
    for (int i = 0; i < n - 1; ++i) chargeur->request(200 + i, photo, 360, QStringLiteral("{}"), nullptr);
    chargeur->precharger(300, photo, 360, QStringLiteral("{}"), nullptr, true, 1);
    ASSERT_TRUE(fabrique.attendreEnCours(n));
    chargeur->request(301, photo, 360, QStringLiteral("{}"), nullptr);    // queued
    chargeur->precharger(302, photo, 360, QStringLiteral("{}"), nullptr, true, 2);  // queued
    chargeur->jeterDemandesEnAttente();
    // Checked without running the event loop: the signal is emitted during the call itself.
    EXPECT_EQ(jetees.size(), 1);
    fabrique.ouvrir();
    ASSERT_TRUE(attendre([&] { return fini.size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    vider();
    EXPECT_EQ(fini.size(), 1);
    EXPECT_EQ(fini[0][0].toLongLong(), 300);
    // The running preload may end as superseded or as done, depending on how far it got. The
    // queued one, 302, reports nothing at all.
    EXPECT_TRUE(fini[0][2].toInt() == 3 || fini[0][2].toInt() == 0);
    EXPECT_EQ(prete.size(), 0);
    EXPECT_EQ(echecs.size(), 0);
    EXPECT_EQ(fabrique.appels(301), 0);
    EXPECT_EQ(fabrique.appels(302), 0);
}

TEST_F(ThumbnailLoaderTest, DestructionWaitsForRunningWorkAndEmitsNothingAfter) {
    fabrique.fermer();  // makers end only when their token is cancelled
    int apres = 0;
    // As the connections' context, temoin has the slots run in this thread, queued if a worker
    // emits, so a plain int is enough for the count.
    QObject temoin;
    QObject::connect(chargeur.get(), &ThumbnailLoader::thumbnailReady, &temoin, [&] { ++apres; });
    QObject::connect(chargeur.get(), &ThumbnailLoader::echecVignette, &temoin, [&] { ++apres; });
    QObject::connect(chargeur.get(), &ThumbnailLoader::prechargementFini, &temoin, [&] { ++apres; });
    chargeur->request(1, photo, 360, QStringLiteral("{}"), nullptr);
    chargeur->precharger(2, photo, 360, QStringLiteral("{}"), nullptr, true, 1);
    ASSERT_TRUE(fabrique.attendreEnCours(2));
    const auto debut = std::chrono::steady_clock::now();
    chargeur.reset();
    // A maker looks at its token every 5 ms, so two seconds is ample when destruction cancels the
    // work. Without cancellation the closed makers would never return.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(2));
    // Runs whatever was posted before the loader went, so a late delivery would be counted.
    vider();
    EXPECT_EQ(apres, 0);
}

TEST(PlacesDeDecodageTest, PreloadsNeverTakeASlotAForegroundThreadWaitsFor) {
    PlacesDeDecodage places(1);
    ASSERT_TRUE(places.lock({}));  // the only slot, held
    std::atomic<int> ordre{0};
    std::atomic<int> premierPlan{-1}, prechargement{-1};
    std::thread fond([&] {
        // Marks this thread as a preloading one for as long as the object lives; it must exist
        // before lock() is called.
        PlacesDeDecodage::FilPrechargement marque;
        EXPECT_TRUE(places.lock({}));
        // Taken while holding the only slot, so the numbers give the order in which the threads
        // obtained it.
        prechargement = ordre++;
        places.unlock();
    });
    std::thread avant([&] {
        EXPECT_TRUE(places.lock({}));
        premierPlan = ordre++;
        places.unlock();
    });
    while (places.attentePremierPlan() == 0) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the preload thread tries meanwhile
    // Released only once the foreground thread is known to wait: it must get the slot even if the
    // preload thread asked first.
    places.unlock();
    fond.join();
    avant.join();
    EXPECT_EQ(premierPlan.load(), 0);
    EXPECT_EQ(prechargement.load(), 1);

    // A waiter gives up when asked to.
    ASSERT_TRUE(places.lock({}));
    std::atomic<bool> abandon{false};
    std::thread attente([&] { EXPECT_FALSE(places.lock([&] { return abandon.load(); })); });
    // Nothing wakes the waiter, so lock() must look at the condition again by itself. This thread
    // still holds the slot, so the only way out for the waiter is to return false.
    abandon = true;
    attente.join();
    places.unlock();
}

TEST(AttentesApresEchec, DoubleUpToThirtySeconds) {
    // Failures are counted from 1: attendu[0] is the wait after the first, and from the sixth on
    // the limit applies.
    const qint64 attendu[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(attenteApresEchec(n), attendu[n - 1]) << n;
}

}  // namespace
}  // namespace vantorel
