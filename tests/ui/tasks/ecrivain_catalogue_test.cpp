// The catalogue's writer: writes run one after the other in the order they
// were queued, on its own thread, while the caller goes on; refusals and
// throws come back to the receiver's thread; reads behind the queue see
// every write before them; the destructor drains the queue.
#include "tests/ui/tasks/porte_ecrivain.h"
#include "ui/tasks/ecrivain_catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vantorel::taches {
namespace {

void applicationEcrivain() {
    static int argc = 1;
    static char nom[] = "ecrivain";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// Runs the event loop until `fait` holds, at most 30 s (a busy machine).
template <typename Predicat>
bool attendreEcrivain(Predicat fait) {
    QElapsedTimer t;
    t.start();
    while (!fait() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return fait();
}

using testsecrivain::PorteEcrivain;

TEST(EcrivainCatalogue, WritesRunInOrderOnItsThreadAndTheirEndsComeBackInOrder) {
    applicationEcrivain();
    QObject receveur;
    EcrivainCatalogue ecrivain;
    auto porte = std::make_shared<PorteEcrivain>();
    std::mutex m;
    std::vector<int> ecrites;
    std::vector<int> finies;
    std::atomic<bool> surLeFilAppelant{false};
    const std::thread::id appelant = std::this_thread::get_id();
    constexpr int kN = 200;
    for (int i = 0; i < kN; ++i) {
        const std::uint64_t numero = ecrivain.ecrire(
            [&, i, porte] {
                if (i == 0) porte->attendre();
                if (std::this_thread::get_id() == appelant) surLeFilAppelant = true;
                const std::lock_guard<std::mutex> g(m);
                ecrites.push_back(i);
                return std::string();
            },
            &receveur,
            [&, i](const QString& refus) {
                EXPECT_TRUE(refus.isEmpty());
                EXPECT_EQ(QThread::currentThread(), receveur.thread());
                finies.push_back(i);
            });
        EXPECT_EQ(numero, std::uint64_t(i + 1));
    }
    // The first write waits at its gate: the caller went on at once.
    EXPECT_EQ(ecrivain.enAttente(), std::size_t(kN));
    EXPECT_EQ(ecrivain.dernierDemande(), std::uint64_t(kN));
    EXPECT_EQ(ecrivain.dernierTermine(), 0u);
    EXPECT_FALSE(ecrivain.vider(0));
    porte->ouvrir();
    ASSERT_TRUE(ecrivain.vider());
    EXPECT_EQ(ecrivain.enAttente(), 0u);
    EXPECT_EQ(ecrivain.dernierTermine(), std::uint64_t(kN));
    EXPECT_FALSE(surLeFilAppelant);
    {
        const std::lock_guard<std::mutex> g(m);
        ASSERT_EQ(ecrites.size(), std::size_t(kN));
        for (int i = 0; i < kN; ++i) EXPECT_EQ(ecrites[std::size_t(i)], i);
    }
    ASSERT_TRUE(attendreEcrivain([&] { return finies.size() == std::size_t(kN); }));
    for (int i = 0; i < kN; ++i) EXPECT_EQ(finies[std::size_t(i)], i);
}

TEST(EcrivainCatalogue, ARefusalOrAThrowComesBackAndTheQueueGoesOn) {
    applicationEcrivain();
    QObject receveur;
    EcrivainCatalogue ecrivain;
    std::vector<QString> fins;
    const auto noter = [&](const QString& refus) { fins.push_back(refus); };
    ecrivain.ecrire([] { return std::string("catalogue en lecture seule"); }, &receveur, noter);
    ecrivain.ecrire([]() -> std::string { throw std::runtime_error("disque plein"); }, &receveur, noter);
    ecrivain.ecrire([]() -> std::string { throw 42; }, &receveur, noter);
    std::atomic<bool> suivante{false};
    ecrivain.ecrire(
        [&] {
            suivante = true;
            return std::string();
        },
        &receveur, noter);
    ASSERT_TRUE(attendreEcrivain([&] { return fins.size() == 4; }));
    EXPECT_EQ(fins[0], QStringLiteral("catalogue en lecture seule"));
    EXPECT_EQ(fins[1], QStringLiteral("écriture interrompue\u00a0: disque plein"));
    EXPECT_EQ(fins[2], QStringLiteral("écriture interrompue"));
    EXPECT_EQ(fins[3], QString());
    EXPECT_TRUE(suivante);
}

// A receiver that goes before its write ended hears nothing; the write
// still runs, and so does everything queued after it.
TEST(EcrivainCatalogue, AReceiverThatWentHearsNothing) {
    applicationEcrivain();
    EcrivainCatalogue ecrivain;
    auto porte = std::make_shared<PorteEcrivain>();
    std::atomic<int> ecrites{0};
    int entendues = 0;
    auto* parti = new QObject;
    QObject reste;
    ecrivain.ecrire(
        [&, porte] {
            porte->attendre();
            ++ecrites;
            return std::string();
        },
        parti, [&](const QString&) { ++entendues; });
    ecrivain.ecrire(
        [&] {
            ++ecrites;
            return std::string("refus");
        },
        parti, [&](const QString&) { ++entendues; });
    bool resteEntendu = false;
    ecrivain.apres(&reste, [&] { resteEntendu = true; });
    delete parti;
    porte->ouvrir();
    ASSERT_TRUE(attendreEcrivain([&] { return resteEntendu; }));
    EXPECT_EQ(ecrites, 2);
    EXPECT_EQ(entendues, 0);
    // Delivered, then gone: a receiver deleted with ends posted to it.
    auto* ensuite = new QObject;
    ecrivain.ecrire([] { return std::string(); }, ensuite, [&](const QString&) { ++entendues; });
    ASSERT_TRUE(ecrivain.vider());
    delete ensuite;
    bool fin = false;
    ecrivain.apres(&reste, [&] { fin = true; });
    ASSERT_TRUE(attendreEcrivain([&] { return fin; }));
    EXPECT_EQ(entendues, 0);
}

// A read behind the queue sees every write queued before it, and none after.
TEST(EcrivainCatalogue, AReadBehindTheQueueSeesTheWritesBeforeIt) {
    applicationEcrivain();
    QObject receveur;
    EcrivainCatalogue ecrivain;
    auto porte = std::make_shared<PorteEcrivain>();
    auto valeur = std::make_shared<int>(0);  // the writer's thread alone touches it
    ecrivain.ecrire([porte] {
        porte->attendre();
        return std::string();
    });
    for (int i = 1; i <= 10; ++i) ecrivain.ecrire([valeur, i] {
        *valeur = i;
        return std::string();
    });
    std::vector<int> lues;
    ecrivain.lireApres(&receveur, [valeur] { return *valeur; }, [&](int v) { lues.push_back(v); });
    ecrivain.ecrire([valeur] {
        *valeur = 99;
        return std::string();
    });
    ecrivain.lireApres(&receveur, [valeur] { return *valeur; }, [&](int v) { lues.push_back(v); });
    // A read that throws delivers nothing, and the queue goes on.
    ecrivain.lireApres(&receveur, []() -> int { throw std::runtime_error("lecture"); }, [&](int v) { lues.push_back(v); });
    bool fin = false;
    ecrivain.apres(&receveur, [&] { fin = true; });
    porte->ouvrir();
    ASSERT_TRUE(attendreEcrivain([&] { return fin; }));
    EXPECT_EQ(lues, (std::vector<int>{10, 99}));
}

// The destructor waits for every queued write, from any thread but the
// writer's; waiting on its own thread returns at once.
TEST(EcrivainCatalogue, TheEndDrainsTheQueue) {
    applicationEcrivain();
    auto porte = std::make_shared<PorteEcrivain>();
    auto faites = std::make_shared<std::atomic<int>>(0);
    auto ecrivain = std::make_unique<EcrivainCatalogue>();
    std::atomic<int> attenteSurSonFil{-1};
    EcrivainCatalogue* brut = ecrivain.get();
    ecrivain->ecrire([porte, faites, brut, &attenteSurSonFil] {
        porte->attendre();
        attenteSurSonFil = brut->vider(-1) ? 1 : 0;  // its own thread: no wait
        ++*faites;
        return std::string();
    });
    for (int i = 0; i < 100; ++i) ecrivain->ecrire([faites] {
        ++*faites;
        return std::string();
    });
    std::thread ouvreur([porte] { porte->ouvrir(); });
    ecrivain.reset();
    ouvreur.join();
    EXPECT_EQ(*faites, 101);
    EXPECT_EQ(attenteSurSonFil, 0) << "the running write is not waited for by itself";
}

}  // namespace
}  // namespace vantorel::taches
