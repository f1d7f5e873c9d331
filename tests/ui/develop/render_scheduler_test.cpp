// The render scheduler without the view: a render kind's one-at-a-time jobs,
// their replay, interruption and staleness, the base loads, the preview
// stores at its end, the refusal epoch, the debounce delays, and the
// canvas's zoom and focus arithmetic.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {
namespace {

using arl_dev::attendre;

// The constructor runs before each test body, so the application is set up before any scheduler,
// timer or signal spy is created.
class Ordonnanceur : public ::testing::Test {
protected:
    Ordonnanceur() { arl_dev::application(); }
};

// A job that runs until its cancel flag is raised (or `libere` is set) and
// says which of the two ended it.
std::function<SortieRendu(const CancelToken*)> travailBloque(std::atomic<bool>* demarre, std::atomic<bool>* libere) {
    // Both pointers are captured by value, so the two flags have to outlive the job that reads
    // them.
    return [demarre, libere](const CancelToken* jeton) {
        demarre->store(true);
        // The loop is bounded: 5000 sleeps of 1 ms end a job that nobody stops after about five
        // seconds, so a failed interruption gives a wrong result instead of a hung run.
        for (int i = 0; i < 5000 && !cancelRequested(jeton) && !libere->load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SortieRendu s;
        // The token is read again after the loop, so an interruption wins if both flags are up. A
        // loop that simply ran out also says "fini".
        s.erreur = cancelRequested(jeton) ? "interrompu" : "fini";
        return s;
    };
}

// `libere` stays false throughout, so the job can only end early through its cancel flag. An
// "interrompu" result therefore proves that differer() raised it.
TEST_F(Ordonnanceur, ARequestDuringAJobInterruptsItsFlagAndReplaysOnceItsResultCame) {
    RenderScheduler ordo;
    VoieRendu<SortieRendu>& voie = ordo.apercu();
    EXPECT_FALSE(voie.differer(true)) << "nothing runs: the caller starts a job";

    std::atomic<bool> demarre{false}, libere{false};
    std::vector<std::pair<std::string, bool>> livres;
    // The callback writes a plain vector which the waiting loop reads, so the test relies on
    // delivery happening on its own thread. The flags written by the job itself are atomic.
    voie.lancer(travailBloque(&demarre, &libere), [&](SortieRendu s, bool perime) { livres.push_back({s.erreur, perime}); });
    EXPECT_TRUE(voie.enCours());
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));

    EXPECT_TRUE(voie.differer(true));
    EXPECT_TRUE(voie.differer(true)) << "a second request still asks for one replay";
    ASSERT_TRUE(attendre([&] { return !livres.empty(); }, 5000));
    ASSERT_EQ(livres.size(), 1u);
    EXPECT_EQ(livres[0].first, "interrompu") << "the interrupted job's result still comes";
    // Interrupted is not the same as stale: the second value turns true when the photo changes, as
    // a later test shows, not when a newer request cuts the job short.
    EXPECT_FALSE(livres[0].second);
    EXPECT_FALSE(voie.enCours());
    EXPECT_TRUE(voie.prendreRejeu());
    EXPECT_FALSE(voie.prendreRejeu()) << "taken once";
}

TEST_F(Ordonnanceur, ARequestThatDoesNotInterruptLetsTheJobFinish) {
    RenderScheduler ordo;
    VoieRendu<ResultatGeste>& voie = ordo.geste();
    std::atomic<bool> demarre{false}, libere{false};
    // Starts as true so that the final false can only come from the job having run and received a
    // null token.
    bool jetonPresent = true;
    bool livre = false;
    // The trailing false starts the job without a cancel flag, so the loop watches `libere` alone
    // and nothing else can end it.
    voie.lancer(
        [&](const CancelToken* jeton) {
            jetonPresent = jeton != nullptr;
            demarre.store(true);
            while (!libere.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return ResultatGeste{};
        },
        [&](ResultatGeste, bool) { livre = true; }, false);
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));
    EXPECT_FALSE(voie.annulable()) << "started without a cancel flag";
    voie.interrompre();  // no flag: nothing to raise
    // Asks for the replay without interrupting. The job is released only afterwards, so the
    // request is certain to arrive while it is still running.
    voie.demanderRejeu();
    libere.store(true);
    ASSERT_TRUE(attendre([&] { return livre; }, 5000));
    EXPECT_FALSE(jetonPresent);
    EXPECT_TRUE(voie.prendreRejeu());
}

TEST_F(Ordonnanceur, ANewPhotoMakesTheRunningResultStaleAndDropsPendingRequests) {
    RenderScheduler ordo;
    ordo.changerDelais(30, 30);
    QSignalSpy apercuDu(&ordo, &RenderScheduler::apercuDu);
    QSignalSpy pleineResDue(&ordo, &RenderScheduler::pleineResDue);

    std::atomic<bool> demarre{false}, libere{false};
    // An optional separates "not delivered yet" from "delivered as not stale", which a plain bool
    // could not do in the wait below.
    std::optional<bool> perime;
    std::string erreur;
    ordo.pleineRes().lancer(travailBloque(&demarre, &libere), [&](SortieRendu s, bool p) {
        erreur = s.erreur;
        perime = p;
    });
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));
    // Both requests are still waiting out their 30 ms delay when nouvellePhoto() is called, so it
    // has a running job and two pending requests to deal with at once.
    ordo.demanderApercu();
    ordo.demanderPleineRes();
    ordo.nouvellePhoto();
    ASSERT_TRUE(attendre([&] { return perime.has_value(); }, 5000));
    EXPECT_TRUE(*perime);
    EXPECT_EQ(erreur, "interrompu");
    // The pending requests went with the photo: nothing is left to fire.
    EXPECT_FALSE(ordo.apercuEnAttente());
    EXPECT_FALSE(ordo.pleineResEnAttente());
    // Lets a signal that was already queued arrive before the spies are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(apercuDu.count(), 0);
    EXPECT_EQ(pleineResDue.count(), 0);
}

TEST_F(Ordonnanceur, StoppingCancelsWaitsAndDeliversNothing) {
    RenderScheduler ordo;
    std::atomic<bool> demarre{false}, libere{false};
    bool livre = false;
    ordo.apercu().lancer(travailBloque(&demarre, &libere), [&](SortieRendu, bool) { livre = true; });
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));
    // Left alone, the job would last at least 5000 x 1 ms, so a stop that takes under two seconds
    // shows that arreter() raised the flag and did not wait for the loop to run out.
    QElapsedTimer t;
    t.start();
    ordo.arreter();
    EXPECT_LT(t.elapsed(), 2000) << "the job stopped at its flag";
    EXPECT_FALSE(ordo.apercuEnCours());
    // Runs the event loop for a while, so a delivery still queued at the stop would have time to
    // reach the callback and fail the test.
    QTest::qWait(50);
    EXPECT_FALSE(livre);
}

TEST_F(Ordonnanceur, OnlyTheNewestBaseLoadDeliversAndStoppingDeliversNone) {
    RenderScheduler ordo;
    // The two buffers are equally empty; they are told apart by their address when the delivered
    // one is compared.
    const auto premiere = std::make_shared<ImageBuffer>();
    const auto seconde = std::make_shared<ImageBuffer>();
    std::vector<std::shared_ptr<ImageBuffer>> livrees;
    const auto garder = [&](std::shared_ptr<ImageBuffer> b) { livrees.push_back(std::move(b)); };
    std::atomic<bool> demarre{false}, interrompue{false};
    ordo.chargerBase(
        [&](const CancelToken& jeton) {
            demarre.store(true);
            for (int i = 0; i < 5000 && !jeton.cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            interrompue.store(jeton.cancelled());
            return premiere;
        },
        garder);
    EXPECT_TRUE(ordo.chargementBaseEnCours());
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));
    ordo.chargerBase([&](const CancelToken&) { return seconde; }, garder);
    ASSERT_TRUE(attendre([&] { return !ordo.chargementBaseEnCours(); }, 5000));
    // The first job sets this flag after its own loop, possibly later than the delivery of the
    // second load, so it has to be waited for and not read at once.
    ASSERT_TRUE(attendre([&] { return interrompue.load(); }, 5000)) << "the newer load raised the running one's token";
    ASSERT_EQ(livrees.size(), 1u);
    EXPECT_EQ(livrees[0], seconde);

    // A load running when the scheduler stops is cancelled, waited for and
    // never delivered.
    demarre.store(false);
    // This load hands back `premiere`, so a delivery after the stop would show as a second entry
    // in `livrees`.
    ordo.chargerBase(
        [&](const CancelToken& jeton) {
            demarre.store(true);
            for (int i = 0; i < 5000 && !jeton.cancelled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return premiere;
        },
        garder);
    ASSERT_TRUE(attendre([&] { return demarre.load(); }, 5000));
    QElapsedTimer t;
    t.start();
    ordo.arreter();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_FALSE(ordo.chargementBaseEnCours());
    QCoreApplication::processEvents();
    EXPECT_EQ(livrees.size(), 1u);
}

TEST_F(Ordonnanceur, TheSchedulerGoesOnlyOnceThePreviewStoresQueuedAreWritten) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    PreviewPyramid::Config c;
    c.cacheDir = dossier.path() + "/apercus";
    // With one thread the four stores queue behind each other, so some should still be waiting
    // when the scheduler is destroyed.
    c.threads = 1;
    c.budgetBytes = int64_t(1) << 30;
    auto pyramide = std::make_shared<PreviewPyramid>(c);
    QImage image(600, 400, QImage::Format_RGB888);
    image.fill(qRgb(90, 120, 150));
    QStringList chemins;
    {
        // The inner block destroys the scheduler while `pyramide` keeps the store alive. The
        // levels are checked right after it without any wait, so the destructor itself must have
        // let the writes finish.
        RenderScheduler ordo;
        ordo.pyramide() = pyramide;
        for (int i = 0; i < 4; ++i) {
            chemins << dossier.path() + QStringLiteral("/photo%1.dng").arg(i);
            ordo.stockerApercu(chemins.back(), image);
        }
    }
    for (const QString& p : chemins) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_TRUE(pyramide->isCached(p, PreviewPyramid::Half));
        EXPECT_TRUE(pyramide->isCached(p, PreviewPyramid::Eighth));
    }
}

TEST_F(Ordonnanceur, ARefusalMakesEveryEarlierStampStale) {
    RenderScheduler ordo;
    const TamponRendu avant = ordo.tampon(nullptr);
    EXPECT_FALSE(ordo.perime(avant));
    ordo.refuser();
    EXPECT_TRUE(ordo.perime(avant));
    EXPECT_FALSE(ordo.perime(ordo.tampon(nullptr)));
    // One refusal advances the epoch by exactly one, which is what sets the earlier stamp apart
    // from a fresh one.
    EXPECT_EQ(ordo.epoqueRefus(), avant.epoqueRefus + 1);
    EXPECT_FALSE(RenderScheduler::ressourcesPerimees(nullptr, 7)) << "no resources: nothing to go stale";
}

TEST_F(Ordonnanceur, ABurstOfRequestsFiresOnceAfterTheDelayFromTheLast) {
    RenderScheduler ordo;
    EXPECT_EQ(ordo.delaiApercu(), 80);
    EXPECT_EQ(ordo.delaiPleineRes(), 280);
    QSignalSpy apercuDu(&ordo, &RenderScheduler::apercuDu);
    QElapsedTimer depuisDernier;
    for (int i = 0; i < 10; ++i) {
        ordo.demanderApercu();
        // Restarted after each request, so it measures from the last one of the burst.
        depuisDernier.start();
        QTest::qWait(10);
    }
    // Ten requests 10 ms apart span at least 100 ms, more than the 80 ms delay. A delay counted
    // from the first request would already have fired here.
    EXPECT_EQ(apercuDu.count(), 0);
    ASSERT_TRUE(apercuDu.wait(2000));
    // Leaves 5 ms of tolerance under the 80 ms delay.
    EXPECT_GE(depuisDernier.elapsed(), 75);
    // Once fired, nothing else is pending: the burst gave one request.
    EXPECT_FALSE(ordo.apercuEnAttente());
    QCoreApplication::processEvents();
    EXPECT_EQ(apercuDu.count(), 1);
}

TEST(Toile, APanMovesTheFocusByThePointersTravelAtTheZoomFactor) {
    DevelopCanvas toile;
    EXPECT_FALSE(toile.zoomDemande());
    toile.poserZoom(1, 0.0);
    EXPECT_TRUE(toile.zoomDemande());
    // The level gives the factor 1.0, whatever the 0.2 passed in.
    EXPECT_DOUBLE_EQ(toile.facteurZoom(0.2), 1.0);
    toile.poserZoomContinu(2.5);
    EXPECT_DOUBLE_EQ(toile.facteurZoom(0.2), 2.5) << "a continuous factor wins over the level";

    toile.poserFocus(QPointF(0.5, 0.5));
    // The focus moves against the pointer, as a fraction of the image: 60 pixels left on 6000 give
    // 0.51, 30 pixels down on 4000 give 0.4925.
    ASSERT_TRUE(toile.decalerFocus(QPointF(-60, 30), 1.0, QSize(6000, 4000)));
    EXPECT_DOUBLE_EQ(toile.focus().x(), 0.5 + 60.0 / 6000.0);
    EXPECT_DOUBLE_EQ(toile.focus().y(), 0.5 - 30.0 / 4000.0);
    EXPECT_FALSE(toile.decalerFocus(QPointF(10, 10), 1.0, QSize(0, 0))) << "nothing displayed: no move";
    EXPECT_DOUBLE_EQ(toile.focus().x(), 0.5 + 60.0 / 6000.0);
}

TEST(Toile, AClearedTileKeepsItsRevisionAndAForgottenOneDoesNot) {
    DevelopCanvas toile;
    QImage tuile(8, 8, QImage::Format_RGB32);
    tuile.fill(Qt::red);
    toile.poserTuile(tuile, {0.1, 0.2, 0.3, 0.4}, 7, true);
    // Clearing drops the picture only. The revision 7 and the faithful mark stay, whereas
    // oublierTuile() below also takes the revision back to 0.
    toile.effacerTuile();
    EXPECT_TRUE(toile.tuile().isNull());
    EXPECT_EQ(toile.revisionTuile(), 7u);
    EXPECT_TRUE(toile.tuileFidele());
    toile.poserTuile(tuile, {0.1, 0.2, 0.3, 0.4}, 8, false);
    toile.oublierTuile();
    EXPECT_TRUE(toile.tuile().isNull());
    EXPECT_EQ(toile.revisionTuile(), 0u);
}

}  // namespace
}  // namespace vantorel
