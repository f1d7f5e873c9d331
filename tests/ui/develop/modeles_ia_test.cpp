// When the develop view loads its AI models ahead of use and lets them go:
// the delayed low-priority preload, the idle release and its journal line,
// the release of everything, and one memory-pressure source for every view.
// The models are doubles: a factory that counts what it is asked.

#include "tests/ui/develop/core_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "ai/activite_ia.h"
#include "ai/estimateur_profondeur.h"
#include "ai/reserve_modeles.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/pression_memoire.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {
namespace {

int niceDuFil() { return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid))); }

class EstimateurNeutre final : public ai::EstimateurProfondeur {
public:
    bool estimer(const ai::PlanF32&, ai::CarteProfondeur*, ai::MesureProfondeur*, ai::ArretProfondeur*,
                 std::atomic<int>*, std::string*) override {
        return false;
    }
};

// Counts the tools asked for, with when and at which nice value.
class FabriqueComptee final : public ai::FabriqueOutilsIA {
public:
    struct Appel {
        qint64 ms;
        int nice;
    };
    mutable std::mutex verrou;
    std::vector<Appel> appels;
    QElapsedTimer horloge;
    std::atomic<std::size_t> sessions{0};

    FabriqueComptee() { horloge.start(); }
    // With `retenir`, each call waits until its stop flag is raised (at
    // most 20 s), as a model that takes long to load.
    void noter(const std::atomic<bool>* arret) {
        {
            std::lock_guard<std::mutex> l(verrou);
            appels.push_back({horloge.elapsed(), niceDuFil()});
        }
        QElapsedTimer attente;
        attente.start();
        while (retenir && arret != nullptr && !arret->load() && attente.elapsed() < 20000) QThread::msleep(2);
        if (retenir && arret != nullptr && arret->load()) ++arretes;
    }
    std::atomic<bool> retenir{false};
    std::atomic<int> arretes{0};
    std::size_t nombre() const {
        std::lock_guard<std::mutex> l(verrou);
        return appels.size();
    }
    std::shared_ptr<ai::EstimateurProfondeur> profondeur(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>* arret) override {
        noter(arret);
        return std::make_shared<EstimateurNeutre>();
    }
    std::shared_ptr<ai::Segmenteur> segmenteur(const ai::ModelStore&, std::string*, const std::atomic<bool>* arret) override {
        noter(arret);
        return nullptr;
    }
    std::shared_ptr<ai::DetecteurVisage> detecteurVisage(const ai::ModelStore&, std::string*,
                                                         const std::atomic<bool>* arret) override {
        noter(arret);
        return nullptr;
    }
    std::shared_ptr<ai::SegmenteurSemantique> paysage(const ai::ModelStore&, std::string*,
                                                      const std::atomic<bool>* arret) override {
        noter(arret);
        return nullptr;
    }
    std::shared_ptr<ai::Detoureur> detoureur(const ai::ModelStore&, std::string*, const std::atomic<bool>* arret,
                                             std::atomic<bool>*) override {
        noter(arret);
        return nullptr;
    }
    bool preparer(ai::OutilIA, const ai::ModelStore&, const std::atomic<bool>* arret, std::string*, bool) override {
        noter(arret);
        return true;
    }
    uint64_t octetsPoids(ai::OutilIA, const ai::ModelStore&) const override { return 1000; }
    std::size_t sessionsEnCache() const override { return sessions; }
    void viderSessions() override { sessions = 0; }
};

class ModelesIA : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        ai::ReserveModeles::instance()->liberer();
        ai::installerFabriqueOutilsIA(&fabrique);
        // The levels come from the tests, not from this machine's memory.
        SourcePressionMemoire::instance()->minuteur()->stop();
    }
    void TearDown() override {
        for (auto& v : vues) {
            v->hide();
            arl_dev::attendre([&] {
                return !v->outil<OutilSelectionsIA>().modelesIA().prechargementEnCours();
            });
        }
        vues.clear();
        ai::installerFabriqueOutilsIA(nullptr);
        ai::ReserveModeles::instance()->liberer();
        SourcePressionMemoire::instance()->poserNiveau(SourcePressionMemoire::Normal);
        for (const char* v : {"ARL_PRECHARGEMENT", "ARL_IA_INACTIVITE_S", "ARL_IA_JOURNAL"}) qunsetenv(v);
    }
    DevelopView& vue() {
        vues.push_back(std::make_unique<DevelopView>());
        vues.back()->resize(900, 600);
        return *vues.back();
    }
    // The time since the last inference reaches the idle threshold.
    static bool passeLeSeuil() {
        return arl_dev::attendre([] { return ai::secondesDepuisActiviteIA() >= seuilInactiviteIA(); }, 5000);
    }
    static bool tenu(ai::OutilIA outil) {
        return ai::ReserveModeles::instance()->pret(outil, ai::ModelStore::racineParDefaut());
    }
    static void preparer(ai::OutilIA outil) {
        std::string erreur;
        ASSERT_TRUE(ai::ReserveModeles::instance()->preparer(outil, ai::ModelStore(ai::ModelStore::racineParDefaut()),
                                                             nullptr, &erreur, false))
            << erreur;
    }

    FabriqueComptee fabrique;
    std::vector<std::unique_ptr<DevelopView>> vues;
};

TEST_F(ModelesIA, IdleThresholdAndJournalLine) {
    const std::pair<const char*, int> cas[] = {{nullptr, 180}, {"0", 180}, {"-5", 180}, {"abc", 180},
                                               {"12s", 180},   {"45", 45}, {"+7", 7}};
    for (const auto& [valeur, seuil] : cas) {
        SCOPED_TRACE(valeur ? valeur : "(unset)");
        if (valeur)
            qputenv("ARL_IA_INACTIVITE_S", valeur);
        else
            qunsetenv("ARL_IA_INACTIVITE_S");
        EXPECT_EQ(seuilInactiviteIA(), seuil);
    }
    EXPECT_EQ(ligneJournalLiberation(3, 200.4, 4096, 2, true),
              "liberation par inactivite n\u00b0 3 : 200 s sans inference, 4096 octets de poids dans la reserve, 2 "
              "sessions au cache, copies des cartes : oui");
    EXPECT_EQ(ligneJournalLiberation(1, 0.6, 0, 0, false),
              "liberation par inactivite n\u00b0 1 : 1 s sans inference, 0 octets de poids dans la reserve, 0 "
              "sessions au cache, copies des cartes : non");
}

TEST_F(ModelesIA, IdleCheckReleasesOnlyWhatIsThereAfterTheThreshold) {
    DevelopView& v = vue();
    qputenv("ARL_IA_INACTIVITE_S", "1");
    qputenv("ARL_IA_JOURNAL", "1");
    ai::signalerActiviteIA();
    preparer(ai::OutilIA::Debruitage);
    // Below the threshold: kept.
    v.outil<OutilSelectionsIA>().libererModelesInactifs();
    EXPECT_TRUE(tenu(ai::OutilIA::Debruitage));
    ASSERT_TRUE(passeLeSeuil());
    // Past it with nothing held anywhere: no release, no line, no count.
    ai::ReserveModeles::instance()->liberer();
    testing::internal::CaptureStderr();
    v.outil<OutilSelectionsIA>().libererModelesInactifs();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(v.outil<OutilSelectionsIA>().modelesIA().liberationsInactivite, 0);
    // A tool in the pool and two sessions: released, counted, journalled.
    preparer(ai::OutilIA::Debruitage);
    fabrique.sessions = 2;
    testing::internal::CaptureStderr();
    v.outil<OutilSelectionsIA>().libererModelesInactifs();
    const std::string journal = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.outil<OutilSelectionsIA>().modelesIA().liberationsInactivite, 1);
    EXPECT_FALSE(tenu(ai::OutilIA::Debruitage));
    EXPECT_EQ(fabrique.sessions.load(), 0u);
    EXPECT_EQ(journal.rfind("liberation par inactivite n\u00b0 1 : ", 0), 0u) << journal;
    EXPECT_NE(journal.find(" 1000 octets de poids dans la reserve, 2 sessions au cache, copies des cartes : non\n"),
              std::string::npos)
        << journal;
}

TEST_F(ModelesIA, ReleaseDropsTheViewsHandlesButNotATasksOwn) {
    DevelopView& v = vue();
    std::string erreur;
    std::shared_ptr<ai::EstimateurProfondeur> tache =
        ai::ReserveModeles::instance()->profondeur(ai::ModelStore(ai::ModelStore::racineParDefaut()), &erreur, nullptr);
    ASSERT_TRUE(tache);
    v.outil<OutilProfondeur>().estimateur = tache;
    const std::weak_ptr<ai::EstimateurProfondeur> suivi = tache;
    // A handle held by the view counts even with an empty pool.
    ai::ReserveModeles::instance()->liberer();
    qputenv("ARL_IA_INACTIVITE_S", "1");
    ai::signalerActiviteIA();
    ASSERT_TRUE(passeLeSeuil());
    v.outil<OutilSelectionsIA>().libererModelesInactifs();
    EXPECT_EQ(v.outil<OutilSelectionsIA>().modelesIA().liberationsInactivite, 1);
    EXPECT_FALSE(v.outil<OutilProfondeur>().estimateur);
    // The running task's handle keeps its model alive.
    EXPECT_FALSE(suivi.expired());
    tache.reset();
    EXPECT_TRUE(suivi.expired());
}

TEST_F(ModelesIA, OneSourceReleasesEveryLiveViewOnAChangeOfLevel) {
    DevelopView& a = vue();
    DevelopView& b = vue();
    a.show();
    b.show();
    QCoreApplication::processEvents();
    SourcePressionMemoire* source = SourcePressionMemoire::instance();
    source->minuteur()->stop();
    for (DevelopView* v : {&a, &b}) v->outil<OutilProfondeur>().estimateur = std::make_shared<EstimateurNeutre>();
    preparer(ai::OutilIA::Deflou);
    QSignalSpy changements(source, &SourcePressionMemoire::niveauChange);
    source->poserNiveau(SourcePressionMemoire::Avertissement);
    EXPECT_EQ(changements.count(), 1);
    EXPECT_FALSE(a.outil<vantorel::OutilProfondeur>().estimateur);
    EXPECT_FALSE(b.outil<vantorel::OutilProfondeur>().estimateur);
    EXPECT_FALSE(tenu(ai::OutilIA::Deflou));
    // Same level again: no signal, nothing released.
    preparer(ai::OutilIA::Deflou);
    source->poserNiveau(SourcePressionMemoire::Avertissement);
    EXPECT_EQ(changements.count(), 1);
    EXPECT_TRUE(tenu(ai::OutilIA::Deflou));
    // Critical releases again; back to normal releases nothing.
    source->poserNiveau(SourcePressionMemoire::Critique);
    EXPECT_FALSE(tenu(ai::OutilIA::Deflou));
    preparer(ai::OutilIA::Deflou);
    source->poserNiveau(SourcePressionMemoire::Normal);
    EXPECT_TRUE(tenu(ai::OutilIA::Deflou));
    // A destroyed view leaves the list.
    vues.erase(vues.begin());
    source->poserNiveau(SourcePressionMemoire::Avertissement);
    EXPECT_FALSE(tenu(ai::OutilIA::Deflou));
}

TEST_F(ModelesIA, OnePreloadOneAndAHalfSecondsAfterTheSecondShowAtLowPriority) {
    qputenv("ARL_PRECHARGEMENT", "1");
    DevelopView& v = vue();
    v.show();
    QCoreApplication::processEvents();
    // A third of the delay gone, the view is shown again: the delay starts over.
    QTimer* delai = v.outil<OutilSelectionsIA>().modelesIA().minuteurPrechargement;
    ASSERT_NE(delai, nullptr);
    ASSERT_TRUE(delai->isActive());
    ASSERT_TRUE(arl_dev::attendre([&] { return delai->remainingTime() <= 1000; }, 5000));
    v.hide();
    v.show();
    const qint64 secondAffichage = fabrique.horloge.elapsed();
    ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.nombre() >= ai::outilsDeRetouche().size(); }));
    ASSERT_NE(v.outil<OutilSelectionsIA>().modelesIA().prechargement, nullptr);
    ASSERT_TRUE(arl_dev::attendre([&] { return !v.outil<OutilSelectionsIA>().modelesIA().prechargementEnCours(); }));
    // Nothing left to start another: the delay is spent and no preload runs.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delai->isActive());
    // Every editing tool once: one preload, after the delay from the second show.
    ASSERT_EQ(fabrique.nombre(), ai::outilsDeRetouche().size());
    EXPECT_GE(fabrique.appels.front().ms - secondAffichage, 1400);
    // Lowered to 10, never raised: a test run already lower stays where it is.
    for (const auto& a : fabrique.appels) EXPECT_EQ(a.nice, std::max(10, niceDuFil()));
    // The lowered priority stays with the preload's own thread.
    EXPECT_EQ(QtConcurrent::run([] { return niceDuFil(); }).result(), niceDuFil());
    EXPECT_TRUE(tenu(ai::OutilIA::Debruitage));
}

TEST_F(ModelesIA, HidingOrClosingTheViewStopsARunningPreload) {
    fabrique.retenir = true;
    for (const bool fermer : {false, true}) {
        SCOPED_TRACE(fermer ? "closed" : "hidden");
        const std::size_t avant = fabrique.nombre();
        const int arretesAvant = fabrique.arretes;
        DevelopView& v = vue();
        v.show();
        QCoreApplication::processEvents();
        v.outil<OutilSelectionsIA>().lancerPrechargementModeles(true);
        ASSERT_TRUE(v.outil<OutilSelectionsIA>().modelesIA().prechargementEnCours());
        ASSERT_TRUE(arl_dev::attendre([&] { return fabrique.nombre() == avant + 1; }));
        // A second request while one runs starts nothing.
        v.outil<OutilSelectionsIA>().lancerPrechargementModeles(true);
        if (fermer) {
            // The view goes: its state stops the held load and waits for it.
            vues.pop_back();
        } else {
            v.hide();
            ASSERT_TRUE(arl_dev::attendre([&] { return !v.outil<OutilSelectionsIA>().modelesIA().prechargementEnCours(); }));
        }
        EXPECT_EQ(fabrique.arretes, arretesAvant + 1);
        // Stopped at its first model: no other tool was asked for.
        EXPECT_EQ(fabrique.nombre(), avant + 1);
    }
}

TEST_F(ModelesIA, NoPreloadWhenHiddenDuringTheDelayOrNotAsked) {
    qputenv("ARL_PRECHARGEMENT", "1");
    DevelopView& v = vue();
    v.show();
    QCoreApplication::processEvents();
    ASSERT_NE(v.outil<OutilSelectionsIA>().modelesIA().minuteurPrechargement, nullptr);
    ASSERT_TRUE(v.outil<OutilSelectionsIA>().modelesIA().minuteurPrechargement->isActive());
    v.hide();
    // Hidden: the delay is stopped, so no preload can follow.
    EXPECT_FALSE(v.outil<OutilSelectionsIA>().modelesIA().minuteurPrechargement->isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(v.outil<OutilSelectionsIA>().modelesIA().prechargement, nullptr);
    EXPECT_EQ(fabrique.nombre(), 0u);
    // Visible, but the variable is not exactly "1".
    qputenv("ARL_PRECHARGEMENT", "yes");
    v.show();
    v.outil<OutilSelectionsIA>().lancerPrechargementModeles(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(v.outil<OutilSelectionsIA>().modelesIA().prechargement, nullptr);
}

}  // namespace
}  // namespace vantorel
