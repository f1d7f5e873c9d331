// The window's task library: latest request wins, deliveries only on the
// receiver's thread while it and the task live, destructors wait, the
// compressor runs its action once.
#include "ui/tasks/taches.h"
#include "tests/support/apres_minuteur.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vantorel::taches {
namespace {

// The application object is made on the first call and reused by later ones. QCoreApplication
// keeps references to argc and argv, so both are static and outlive this function. The tests call
// it before anything else because deliveries posted to a QObject need an application whose events
// get processed.
void assurerApplication() {
    static int argc = 1;
    static char nom[] = "taches";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);  // kept, as test programs do
}

// Runs the event loop until `fait` holds or two seconds pass.
template <typename Predicat>
bool attendreQue(Predicat fait) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds costs no pass.
    // Deliveries to a receiver on this thread run inside processEvents, so waiting without it
    // would never see them.
    while (!fait() && t.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns as soon as nothing is pending, so this short sleep keeps the loop
        // from spinning while other threads work.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is read once more, so one that became true during the last pass still counts
    // as success.
    return fait();
}

// A gate the work waits at until the test opens it.
struct Barriere {
    // Guards `ouverte`. Once open the gate stays open, so a work that reaches it late goes
    // straight through.
    std::mutex m;
    std::condition_variable cv;
    bool ouverte = false;
    void ouvrir() {
        {
            std::lock_guard<std::mutex> g(m);
            ouverte = true;
        }
        // Several works may wait at the same gate, so all are woken, after the lock is released so
        // that they can take it at once.
        cv.notify_all();
    }
    void attendre() {
        std::unique_lock<std::mutex> g(m);
        // The predicate covers both spurious wake-ups and a gate opened before the wait began.
        cv.wait(g, [this] { return ouverte; });
    }
};

TEST(Taches, OnlyTheNewestRequestDeliversAndTheOlderTokensAreRaised) {
    assurerApplication();
    QObject receveur;
    DerniereTache tache(&receveur);
    auto barriere = std::make_shared<Barriere>();
    std::vector<int> livres;
    // Works may run on several threads at once, hence the atomic; `livres` needs no lock, as
    // deliveries are expected on this thread alone.
    std::atomic<int> annulees{0};
    const QThread* filLivraison = nullptr;
    for (int i = 0; i < 5; ++i) {
        tache.lancer(
            [barriere, i, &annulees](const CancelToken& jeton) {
                barriere->attendre();
                if (jeton.cancelled()) ++annulees;
                return i;
            },
            [&livres, &filLivraison](int v) {
                livres.push_back(v);
                filLivraison = QThread::currentThread();
            });
    }
    // The gate is still closed, so no work can have finished: all five requests are counted while
    // the first four are already superseded.
    EXPECT_EQ(tache.generation(), 5u);
    barriere->ouvrir();
    // This waits for the works, not for their deliveries, which run in the event loop turned by
    // the next line.
    tache.attendre();
    ASSERT_TRUE(attendreQue([&] { return !livres.empty(); }));
    // One more pass gives a wrongly queued older result the chance to show up before the exact
    // comparison with {4}.
    QCoreApplication::processEvents();
    EXPECT_EQ(livres, std::vector<int>{4});
    EXPECT_EQ(filLivraison, receveur.thread());
    // Work that started before being superseded saw its token raised; work
    // superseded before it started never ran.
    EXPECT_LE(annulees.load(), 4);
}

TEST(Taches, NothingIsDeliveredOnceTheReceiverOrTheTaskIsGone) {
    assurerApplication();
    // Shared by the three cases and declared outside them, so a stray delivery from any one is
    // counted in the final check.
    std::atomic<int> livraisons{0};
    {
        // The receiver goes while the work runs: its delivery is dropped.
        auto receveur = std::make_unique<QObject>();
        auto barriere = std::make_shared<Barriere>();
        DerniereTache tache(receveur.get());
        tache.lancer([barriere](const CancelToken&) { barriere->attendre(); }, [&livraisons] { ++livraisons; });
        // The gate is still closed, so the receiver is gone before the work can return and have
        // something to deliver.
        receveur.reset();
        barriere->ouvrir();
        tache.attendre();
        QCoreApplication::processEvents();
    }
    {
        // The delivery is already queued when the task object goes.
        QObject receveur;
        auto tache = std::make_unique<DerniereTache>(&receveur);
        tache->lancer([](const CancelToken&) { return 7; }, [&livraisons](int) { ++livraisons; });
        // The work has ended, but this thread has processed no events since, so the result cannot
        // have been delivered yet. Destroying the task before processEvents is what puts the
        // pending delivery to the test.
        tache->attendre();
        tache.reset();
        QCoreApplication::processEvents();
    }
    {
        // Cancelled by hand.
        QObject receveur;
        GroupeTaches groupe(&receveur);
        auto barriere = std::make_shared<Barriere>();
        groupe.lancer([barriere](const CancelToken&) { barriere->attendre(); }, [&livraisons] { ++livraisons; });
        // Cancelling comes before the gate opens; the other way round, the work could end
        // uncancelled and its delivery would be legitimate.
        groupe.annuler();
        barriere->ouvrir();
        groupe.attendre();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(livraisons.load(), 0);
}

TEST(Taches, TheDestructorRaisesTheTokenAndWaitsForTheWork) {
    assurerApplication();
    QObject receveur;
    std::atomic<bool> commencee{false};
    std::atomic<bool> finie{false};
    std::atomic<bool> vuAnnulee{false};
    auto tenu = std::make_shared<int>(1);
    // The only strong reference moves into the work's closure below, so this expires exactly when
    // that closure is destroyed.
    std::weak_ptr<int> temoin = tenu;
    {
        DerniereTache tache(&receveur);
        tache.lancer(
            [&, tenu = std::move(tenu)](const CancelToken& jeton) {
                // The test leaves the inner scope only after seeing this flag. Otherwise the
                // destructor could meet a work that had not started, and the wait would not be
                // exercised.
                commencee = true;
                while (!jeton.cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                vuAnnulee = true;
                // The work goes on for 50 ms after seeing its token raised, so a destructor that
                // raised the token without waiting would return with `finie` still false.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finie = true;
            },
            [] {});
        while (!commencee.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(vuAnnulee.load());
    EXPECT_TRUE(finie.load());
    // What the work held (a catalogue handle) went with it.
    EXPECT_TRUE(temoin.expired());
}

TEST(Taches, AGroupDeliversEveryResultOnTheReceiversThread) {
    assurerApplication();
    QObject receveur;
    GroupeTaches groupe(&receveur, Pool::Requetes);
    std::vector<int> livres;
    bool surLeBonFil = true;
    for (int i = 0; i < 8; ++i)
        groupe.lancer([i](const CancelToken&) { return i * i; },
                      [&](int v) {
                          livres.push_back(v);
                          surLeBonFil = surLeBonFil && QThread::currentThread() == receveur.thread();
                      });
    ASSERT_TRUE(attendreQue([&] { return livres.size() == 8; }));
    // The works may finish in any order, so the results are sorted before being compared with the
    // squares of 0 to 7.
    std::sort(livres.begin(), livres.end());
    EXPECT_EQ(livres, (std::vector<int>{0, 1, 4, 9, 16, 25, 36, 49}));
    EXPECT_TRUE(surLeBonFil);
    // The last work may still be ending on its thread when its result arrives.
    EXPECT_TRUE(attendreQue([&] { return !groupe.enCours(); }));
}

// Each of the three works takes another way out: 0 returns its value, 1 throws a std::exception
// whose text must arrive intact, and 2 throws an int, which must arrive as a std::exception with
// the text "exception".
TEST(Taches, AWorkThatThrowsIsReportedOnTheReceiversThread) {
    assurerApplication();
    QObject receveur;
    GroupeTaches groupe(&receveur, Pool::Requetes);
    std::vector<int> livres;
    QStringList echecs;
    bool surLeBonFil = true;
    for (int i = 0; i < 3; ++i)
        groupe.lancerAvecEchec(
            [i](const CancelToken&) {
                if (i == 1) throw std::runtime_error("disque plein");
                if (i == 2) throw 42;  // not a std::exception
                return i;
            },
            [&livres](int v) { livres.push_back(v); },
            [&](const std::exception& e) {
                echecs << QString::fromUtf8(e.what());
                surLeBonFil = surLeBonFil && QThread::currentThread() == receveur.thread();
            });
    // The sum reaches 3 once each work has ended in one of the two callbacks: one value and two
    // failures.
    ASSERT_TRUE(attendreQue([&] { return livres.size() + std::size_t(echecs.size()) == 3; }));
    EXPECT_EQ(livres, std::vector<int>{0});
    // The two failures may arrive in either order; sorted, "disque plein" comes before
    // "exception".
    echecs.sort();
    EXPECT_EQ(echecs, (QStringList{QStringLiteral("disque plein"), QStringLiteral("exception")}));
    EXPECT_TRUE(surLeBonFil);
}

// The interactive renders' pool starts all its threads at its first use,
// from one of them, and keeps them: none is started by the interface thread
// in the middle of a gesture.
TEST(Taches, TheInteractivePoolHasAllItsThreadsFromItsFirstUseAndKeepsThem) {
    assurerApplication();
    QThreadPool& p = pool(Pool::RendusInteractifs);
    // For QThreadPool, a negative expiry timeout means that idle threads do not expire.
    EXPECT_EQ(p.expiryTimeout(), -1);
    // Counts this process's threads by name: Linux lists one directory per thread under
    // /proc/self/task, whose `comm` file holds the name. The kernel keeps at most 15 characters of
    // it, which is the length of the string compared here.
    const auto fils = [] {
        int n = 0;
        for (const auto& d : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream nom(d.path() / "comm");
            std::string s;
            std::getline(nom, s);
            if (s == "rendus interact") ++n;
        }
        return n;
    };
    EXPECT_TRUE(attendreQue([&] { return fils() == p.maxThreadCount(); })) << fils() << " of " << p.maxThreadCount();
    // The pool must be idle before the second count; busy threads would be there whether or not
    // idle ones are kept.
    EXPECT_TRUE(attendreQue([&] { return p.activeThreadCount() == 0; }));
    EXPECT_EQ(fils(), p.maxThreadCount()) << "idle threads are kept";
}

TEST(Taches, NamedPoolsAreDistinctAndWritesRunOneAtATime) {
    assurerApplication();
    EXPECT_NE(&pool(Pool::RendusInteractifs), &pool(Pool::Vignettes));
    EXPECT_EQ(&pool(Pool::Ecritures), &pool(Pool::Ecritures));
    std::atomic<int> enMemeTemps{0};
    std::atomic<int> pic{0};
    for (int i = 0; i < 6; ++i)
        lancer(Pool::Ecritures, [&] {
            // `n` counts the works inside this section, itself included. The loop below raises
            // `pic` to it: a failed exchange reloads `p`, so if `n` is 2 and another thread has
            // just stored 3, the loop stops and keeps 3.
            const int n = ++enMemeTemps;
            int p = pic.load();
            while (n > p && !pic.compare_exchange_weak(p, n)) {
            }
            // Holding the section for 5 ms gives a second write, if the pool allowed one, time to
            // overlap and raise the peak.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --enMemeTemps;
        });
    // The works capture locals by reference, so they have to end before the test does.
    EXPECT_TRUE(attendreTout(5000));
    EXPECT_EQ(pic.load(), 1);
}

TEST(Taches, TheDecodePoolRunsThreeAtOnceAndThePreviewWritesOneAtATimeApartFromTheOtherWrites) {
    assurerApplication();
    EXPECT_NE(&pool(Pool::Ecritures), &pool(Pool::EcrituresApercus));
    EXPECT_NE(&pool(Pool::Decodages), &pool(Pool::RendusInteractifs));
    // Each pool is paired with the width it must have; the same nine works then run on each in
    // turn.
    for (const auto& [nom, largeur] : {std::pair{Pool::Decodages, 3}, std::pair{Pool::EcrituresApercus, 1}}) {
        SCOPED_TRACE(int(nom));
        EXPECT_EQ(pool(nom).maxThreadCount(), largeur);
        std::atomic<int> enMemeTemps{0};
        std::atomic<int> pic{0};
        std::atomic<int> finis{0};
        for (int i = 0; i < 9; ++i)
            lancer(nom, [&] {
                const int n = ++enMemeTemps;
                int p = pic.load();
                while (n > p && !pic.compare_exchange_weak(p, n)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                --enMemeTemps;
                ++finis;
            });
        EXPECT_TRUE(attendreTout(5000));
        EXPECT_EQ(finis.load(), 9) << "attendreTout waits for this pool too";
        // An upper bound, since nothing forces three decodes to overlap. For the width of 1 it
        // amounts to equality, as any work that ran left a peak of at least 1.
        EXPECT_LE(pic.load(), largeur);
    }
}

TEST(Taches, WaitingForOnePoolEndsWithItsWorkAndNotWithTheOtherPools) {
    assurerApplication();
    // Works left by earlier tests would distort the counts read by `occupes` below, so the pools
    // are emptied first.
    ASSERT_TRUE(attendreTout(5000));
    // Two gates, so that the decodes can be released while the write stays held.
    Barriere decodages, ecriture;
    std::atomic<int> finis{0};
    std::atomic<bool> ecritureFinie{false};
    for (int i = 0; i < 2; ++i)
        lancer(Pool::Decodages, [&] {
            decodages.attendre();
            ++finis;
        });
    lancer(Pool::Ecritures, [&] {
        ecriture.attendre();
        ecritureFinie = true;
    });
    // All three works must be on their pools before the zero-bound wait, or it could succeed
    // simply because nothing had been counted yet.
    ASSERT_TRUE(attendreQue([] { return occupes(Pool::Decodages) == 2 && occupes(Pool::Ecritures) == 1; }));
    EXPECT_FALSE(attendrePool(Pool::Decodages, 0)) << "its work still runs";
    decodages.ouvrir();
    EXPECT_TRUE(attendrePool(Pool::Decodages, 5000));
    EXPECT_EQ(finis.load(), 2);
    EXPECT_EQ(occupes(Pool::Decodages), 0);
    EXPECT_FALSE(ecritureFinie.load()) << "the other pool's work is not waited for";
    EXPECT_EQ(occupes(Pool::Ecritures), 1);
    // The write cannot end before its gate opens, so this has to precede the wait on its pool.
    ecriture.ouvrir();
    EXPECT_TRUE(attendrePool(Pool::Ecritures));
    EXPECT_TRUE(ecritureFinie.load());
}

TEST(Taches, ALatestWinsTaskLimitedToOneRunsTheNewestAfterTheRunningOne) {
    assurerApplication();
    QObject receveur;
    auto barriere = std::make_shared<Barriere>();
    std::mutex m;
    std::vector<int> executees;
    std::vector<int> livrees;
    std::atomic<int> enMemeTemps{0};
    std::atomic<int> pic{0};
    DerniereTache tache(&receveur, Pool::Requetes);
    tache.limiter(1);
    for (int i = 0; i < 4; ++i) {
        tache.lancer(
            [&, barriere, i](const CancelToken&) {
                const int c = ++enMemeTemps;
                int p = pic.load();
                while (c > p && !pic.compare_exchange_weak(p, c)) {
                }
                barriere->attendre();
                {
                    // The works run on pool threads, so the list is locked here; the test reads it
                    // only after waiting for the task.
                    std::lock_guard<std::mutex> g(m);
                    executees.push_back(i);
                }
                --enMemeTemps;
                return i;
            },
            [&livrees](int v) { livrees.push_back(v); });
        // The first work must be running before the second request. If it were still waiting it
        // would be replaced like the others and `executees` would be {3}. With 0 held at the gate,
        // 1 waits, 2 takes its place, then 3 does, which leaves 0 and 3 to run.
        if (i == 0) ASSERT_TRUE(attendreQue([&] { return enMemeTemps.load() == 1; }));
    }
    barriere->ouvrir();
    tache.attendre();
    ASSERT_TRUE(attendreQue([&] { return !livrees.empty(); }));
    QCoreApplication::processEvents();
    // The first ran (its answer dropped), the two between were replaced
    // before they started, the newest ran after it.
    EXPECT_EQ(executees, (std::vector<int>{0, 3}));
    EXPECT_EQ(livrees, std::vector<int>{3});
    EXPECT_EQ(pic.load(), 1);
}

TEST(Taches, AWorkHandsOverResultsAsItGoesWhileItIsTheNewest) {
    assurerApplication();
    QObject receveur;
    DerniereTache tache(&receveur, Pool::RendusInteractifs);
    std::vector<int> recus;
    // The type of the results is given explicitly, as the work returns nothing and hands its
    // values over through `envois`.
    tache.lancerParEtapes<int>(
        [](const CancelToken&, const Envois<int>& envois) {
            envois.envoyer(1);  // a provisional answer
            envois.envoyer(2);  // the final one
        },
        [&recus](int v) { recus.push_back(v); });
    tache.attendre();
    ASSERT_TRUE(attendreQue([&] { return recus.size() == 2; }));
    EXPECT_EQ(recus, (std::vector<int>{1, 2}));

    // Superseded between its two answers: the second one never arrives.
    recus.clear();
    auto barriere = std::make_shared<Barriere>();
    std::atomic<bool> premierEnvoye{false};
    std::atomic<bool> vuAnnule{false};
    tache.lancerParEtapes<int>(
        [&, barriere](const CancelToken&, const Envois<int>& envois) {
            envois.envoyer(10);
            premierEnvoye = true;
            barriere->attendre();
            // Read after the gate, which the test opens once the newer request is in, so the work
            // must see itself superseded here.
            vuAnnule = envois.annule();
            envois.envoyer(11);
        },
        [&recus](int v) { recus.push_back(v); });
    // The 10 must have been delivered before the next request; superseded earlier, it could be
    // dropped too and the list would be empty.
    ASSERT_TRUE(attendreQue([&] { return premierEnvoye.load() && recus.size() == 1; }));
    // This request exists only to supersede the one at the gate; its own result is ignored.
    tache.lancer([](const CancelToken&) { return 0; }, [](int) {});
    barriere->ouvrir();
    tache.attendre();
    // Several passes give the superseded 11 time to appear if it had been queued.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(recus, std::vector<int>{10});
    EXPECT_TRUE(vuAnnule.load());
}

TEST(Taches, ATaskToldNotToWaitLetsItsWorkEndOnItsOwn) {
    assurerApplication();
    QObject receveur;
    // The gate and the counters are shared pointers copied into the works, because these works
    // outlive the task object and the scope that launched them.
    auto barriere = std::make_shared<Barriere>();
    auto finie = std::make_shared<std::atomic<int>>(0);
    auto livrees = std::make_shared<std::atomic<int>>(0);
    auto commencee = std::make_shared<std::atomic<bool>>(false);
    {
        DerniereTache tache(&receveur, Pool::RendusInteractifs);
        tache.attendreALaFin(false);
        tache.lancer(
            [barriere, finie, commencee](const CancelToken&) {
                *commencee = true;
                barriere->attendre();
                *finie = 1;
            },
            [livrees] { ++*livrees; });
        ASSERT_TRUE(attendreQue([&] { return commencee->load(); }));
        // One more, held behind the first by the limit: not started yet.
        tache.limiter(1);
        tache.lancer(
            [finie](const CancelToken&) {
                // Writes 2 only if the first work has already written 1, so `finie` going 0, 1, 2
                // proves both that the held work ran and that it ran second.
                if (finie->load()) *finie = 2;
            },
            [livrees] { ++*livrees; });
    }  // returns with the work still held at the gate
    // Still 0 with the gate closed: the destructor came back without waiting for the running work.
    EXPECT_EQ(finie->load(), 0);
    barriere->ouvrir();
    // The held work starts after its task object is gone, so the limit's queue has to survive that
    // object.
    ASSERT_TRUE(attendreQue([&] { return finie->load() == 2; }));
    EXPECT_TRUE(attendreTout(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(livrees->load(), 0);
}

TEST(Taches, PiecesInParallelAllRunOnceEvenOnABusyPool) {
    assurerApplication();
    for (const bool occupe : {false, true}) {
        QObject receveur;
        auto barriere = std::make_shared<Barriere>();
        GroupeTaches occupants(&receveur, Pool::Requetes);
        std::atomic<int> occupes{0};
        // In the first round no thread is held, so the wait for `occupes` succeeds at once with 0;
        // in the second, one work per pool thread fills the pool.
        const int fils = occupe ? pool(Pool::Requetes).maxThreadCount() : 0;
        for (int i = 0; i < fils; ++i)
            occupants.lancer([barriere, &occupes](const CancelToken&) {
                ++occupes;
                barriere->attendre();
            });
        ASSERT_TRUE(attendreQue([&] { return occupes.load() == fils; }));
        std::vector<std::atomic<int>> passages(9);
        // On a pool whose threads are all held, the caller runs every piece.
        enParallele(Pool::Requetes, 9, [&](int i) { ++passages[std::size_t(i)]; });
        // Exactly 1 for each of the nine pieces: 0 would be a piece left out, 2 a piece run twice.
        for (const auto& n : passages) EXPECT_EQ(n.load(), 1);
        // Opened only after enParallele has returned, so in the busy round no pool thread can have
        // helped.
        barriere->ouvrir();
    }
}

TEST(Taches, TheCompressorRunsOnceAfterTheLastRequest) {
    assurerApplication();
    QObject parent;
    int executions = 0;
    // The delay is 30 ms; the five requests that follow come in a tight loop and must lead to a
    // single run.
    Compresseur c(&parent, 30, [&executions] { ++executions; });
    for (int i = 0; i < 5; ++i) c.demander();
    EXPECT_TRUE(c.enAttente());
    ASSERT_TRUE(attendreQue([&] { return executions > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(executions, 1);

    c.demander();
    c.vider();  // runs now, and only once
    // One run from the timer plus one from `vider` makes 2, and the total must still be 2 after
    // the request dropped below.
    EXPECT_EQ(executions, 2);
    EXPECT_FALSE(c.enAttente());
    c.demander();
    c.abandonner();
    EXPECT_FALSE(c.enAttente());
    ASSERT_TRUE(arl_attente::apresMinuteur(30, Qt::CoarseTimer)) << "the dropped action would have run by now";
    EXPECT_EQ(executions, 2);
}

TEST(Taches, WorkNotStartedIsDroppedAndNeverRuns) {
    assurerApplication();
    QObject receveur;
    auto barriere = std::make_shared<Barriere>();
    std::atomic<int> executees{0};
    std::atomic<int> livrees{0};
    {
        // One work on the pool at a time: the other four wait in the group.
        GroupeTaches groupe(&receveur, Pool::Vignettes);
        groupe.limiter(1);
        for (int i = 0; i < 5; ++i)
            groupe.lancer(
                [barriere, &executees](const CancelToken&) {
                    barriere->attendre();
                    ++executees;
                },
                [&livrees] { ++livrees; });
        // Of the five works, one has gone to the pool and four wait behind the limit. The gate is
        // still closed, so the first cannot end and let another start before this count.
        EXPECT_EQ(groupe.retirerEnAttente(), 4);
        barriere->ouvrir();
        groupe.attendre();
        ASSERT_TRUE(attendreQue([&] { return livrees.load() == 1; }));
        EXPECT_EQ(executees.load(), 1);
    }
    {
        // Work queued on a busy pool is taken back from the pool's queue:
        // the destructor does not wait for it to reach a thread.
        auto barriere2 = std::make_shared<Barriere>();
        const int fils = pool(Pool::Requetes).maxThreadCount();
        GroupeTaches occupants(&receveur, Pool::Requetes);
        std::atomic<int> occupes{0};
        for (int i = 0; i < fils; ++i)
            occupants.lancer([barriere2, &occupes](const CancelToken&) {
                ++occupes;
                barriere2->attendre();
            });
        ASSERT_TRUE(attendreQue([&] { return occupes.load() == fils; }));
        std::atomic<int> jamais{0};
        {
            GroupeTaches groupe(&receveur, Pool::Requetes);
            for (int i = 0; i < 3; ++i) groupe.lancer([&jamais](const CancelToken&) { ++jamais; });
            // Nothing of this group has started, yet queued work counts as being in progress.
            EXPECT_TRUE(groupe.enCours());
        }
        // Opened only after the inner group is destroyed: a destructor that waited for its three
        // works to get a thread would hang, since all the threads are held.
        barriere2->ouvrir();
        occupants.attendre();
        EXPECT_EQ(jamais.load(), 0);
    }
}

TEST(Taches, AGroupsLimitKeepsItsWorkOffTheOtherThreadsAndFollowsPriorities) {
    assurerApplication();
    QObject receveur;
    {
        auto barriere = std::make_shared<Barriere>();
        std::atomic<int> enMemeTemps{0};
        std::atomic<int> pic{0};
        GroupeTaches groupe(&receveur, Pool::Vignettes);
        groupe.limiter(2);
        EXPECT_EQ(groupe.limite(), 2);
        for (int i = 0; i < 6; ++i)
            groupe.lancer([&, barriere](const CancelToken&) {
                const int c = ++enMemeTemps;
                int p = pic.load();
                while (c > p && !pic.compare_exchange_weak(p, c)) {
                }
                barriere->attendre();
                --enMemeTemps;
            });
        // The pool's other threads stay free for other work.
        std::atomic<bool> autre{false};
        GroupeTaches autres(&receveur, Pool::Vignettes);
        autres.lancer([&autre](const CancelToken&) { autre = true; });
        // This returns while the first group is still held at its gate, which shows that its limit
        // left a thread free.
        autres.attendre();
        EXPECT_TRUE(autre.load());
        ASSERT_TRUE(attendreQue([&] { return enMemeTemps.load() == 2; }));
        barriere->ouvrir();
        groupe.attendre();
        // An exact peak this time: the gate kept two works inside together, and the limit must
        // have kept a third out.
        EXPECT_EQ(pic.load(), 2);
    }
    {
        // One at a time: the held ones leave by priority, in order within one.
        auto barriere = std::make_shared<Barriere>();
        std::mutex m;
        std::vector<int> ordre;
        GroupeTaches groupe(&receveur, Pool::Vignettes);
        groupe.limiter(1);
        // Builds a work that waits at the gate and then records its number, so `ordre` shows the
        // order in which the works ran.
        auto travail = [&, barriere](int n) {
            return [&, barriere, n](const CancelToken&) {
                barriere->attendre();
                std::lock_guard<std::mutex> g(m);
                ordre.push_back(n);
            };
        };
        // The group is empty, so this one starts without competing on priority; the others are
        // queued while it is held. Then 7 leaves first, 2 and 3 follow at the default priority in
        // the order they were launched, and -5 comes last.
        groupe.lancer(travail(0));
        groupe.lancer(travail(-5), -5);
        groupe.lancer(travail(7), 7);
        groupe.lancer(travail(2));
        groupe.lancer(travail(3));
        barriere->ouvrir();
        groupe.attendre();
        EXPECT_EQ(ordre, (std::vector<int>{0, 7, 2, 3, -5}));
    }
}

}  // namespace
}  // namespace vantorel::taches
