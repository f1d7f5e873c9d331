// The tool factory seam and the pool that keeps what the factory hands out.

#include "ai/reserve_modeles.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "ai/face_models.h"
#include "ai/image_tools.h"

namespace vantorel::ai {
namespace {

class DetecteurDouble final : public DetecteurVisage {
public:
    bool detecter(const PlanF32&, std::vector<Visage>*, std::string*, int) override { return true; }
};

// Makes face detectors, counting them; can hold each creation until let go.
class FabriqueDouble final : public FabriqueOutilsIA {
public:
    std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>*) override {
        std::unique_lock<std::mutex> l(m);
        ++creations;
        entrees.notify_all();
        libere.wait(l, [&] { return !retenir; });
        if (store.racine() == "/refuse") {
            *erreur = "graphe illisible";
            return nullptr;
        }
        return std::make_shared<DetecteurDouble>();
    }
    bool preparer(OutilIA outil, const ModelStore&, const std::atomic<bool>*, std::string* erreur, bool) override {
        if (outil == OutilIA::Debruitage) return true;
        *erreur = "non";
        return false;
    }
    bool present(const ModelStore& store, ModelId id) const override { return store.racine() == "/m" && id == 8; }

    void attendreCreations(int n) {
        std::unique_lock<std::mutex> l(m);
        entrees.wait(l, [&] { return creations >= n; });
    }
    void lacher() {
        std::lock_guard<std::mutex> l(m);
        retenir = false;
        libere.notify_all();
    }

    std::mutex m;
    std::condition_variable entrees, libere;
    int creations = 0;
    bool retenir = false;
};

class Reserve : public testing::Test {
protected:
    void SetUp() override { installerFabriqueOutilsIA(&fabrique_); }
    void TearDown() override { installerFabriqueOutilsIA(nullptr); }
    FabriqueDouble fabrique_;
    ReserveModeles reserve_;
};

TEST(ReserveIntegree, EveryToolSaysItsModelIsAbsent) {
    ReserveModeles reserve;
    const ModelStore store("/m");
    std::string erreur;
    EXPECT_EQ(reserve.profondeur(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
    erreur.clear();
    EXPECT_EQ(reserve.segmenteur(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_EQ(reserve.paysage(store, nullptr, nullptr), nullptr);
    std::atomic<bool> enCours{false};
    EXPECT_EQ(reserve.detoureur(store, &erreur, nullptr, &enCours), nullptr);
    EXPECT_FALSE(enCours.load());
    EXPECT_EQ(reserve.detecteurVisage(store, &erreur, nullptr), nullptr);
    erreur.clear();
    EXPECT_FALSE(reserve.preparer(OutilIA::Debruitage, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_FALSE(reserve.pret(OutilIA::Visage, "/m"));
    EXPECT_FALSE(store.present(8));
    EXPECT_EQ(ReserveModeles::instance(), ReserveModeles::instance());
}

TEST_F(Reserve, KeepsWhatTheFactoryGavePerRootUntilReleased) {
    const ModelStore m("/m"), n("/n");
    EXPECT_TRUE(m.present(8));  // the factory says so
    EXPECT_FALSE(n.present(8));
    std::string erreur;
    auto a = reserve_.detecteurVisage(m, &erreur, nullptr);
    ASSERT_NE(a, nullptr) << erreur;
    EXPECT_EQ(reserve_.detecteurVisage(m, &erreur, nullptr), a);
    EXPECT_EQ(fabrique_.creations, 1);
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Profondeur, "/m"));
    // Another root drops the held one and loads afresh.
    auto b = reserve_.detecteurVisage(n, &erreur, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(fabrique_.creations, 2);
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/m"));
    reserve_.liberer(OutilIA::Visage);
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_NE(reserve_.detecteurVisage(n, &erreur, nullptr), b);
    EXPECT_EQ(fabrique_.creations, 3);
    reserve_.liberer();
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    // A failed creation holds nothing and passes its message on.
    EXPECT_EQ(reserve_.detecteurVisage(ModelStore("/refuse"), &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, "graphe illisible");
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/refuse"));
}

TEST_F(Reserve, CallersOfOneToolShareOneLoad) {
    fabrique_.retenir = true;
    const ModelStore m("/m");
    std::shared_ptr<DetecteurVisage> premier, second;
    std::thread t1([&] { premier = reserve_.detecteurVisage(m, nullptr, nullptr); });
    fabrique_.attendreCreations(1);
    std::thread t2([&] { second = reserve_.detecteurVisage(m, nullptr, nullptr); });
    // A third caller that gives up while waiting.
    std::atomic<bool> abandon{true};
    std::string erreur;
    EXPECT_EQ(reserve_.detecteurVisage(m, &erreur, &abandon), nullptr);
    EXPECT_EQ(erreur, "chargement du modèle abandonné");
    fabrique_.lacher();
    t1.join();
    t2.join();
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(second, premier);
    EXPECT_EQ(fabrique_.creations, 1);
}

TEST_F(Reserve, AReleaseDuringALoadKeepsNothingWhenNobodyWaits) {
    fabrique_.retenir = true;
    const ModelStore m("/m");
    std::shared_ptr<DetecteurVisage> obtenu;
    std::thread t([&] { obtenu = reserve_.detecteurVisage(m, nullptr, nullptr); });
    fabrique_.attendreCreations(1);
    reserve_.liberer(OutilIA::Visage);
    fabrique_.lacher();
    t.join();
    EXPECT_NE(obtenu, nullptr);  // the caller has its detector
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/m"));
}

TEST_F(Reserve, Preparation) {
    const ModelStore m("/m");
    std::string erreur;
    EXPECT_FALSE(reserve_.preparer(OutilIA::Visuel, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "la recherche visuelle ne passe pas par la réserve");
    std::atomic<bool> annule{true};
    erreur.clear();
    EXPECT_FALSE(reserve_.preparer(OutilIA::Visage, m, &annule, &erreur, false));
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(fabrique_.creations, 0);
    // Through the accessor for the tools that have one, through the factory otherwise.
    EXPECT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false)) << erreur;
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    EXPECT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false));
    EXPECT_EQ(fabrique_.creations, 1);
    EXPECT_TRUE(reserve_.preparer(OutilIA::Debruitage, m, nullptr, &erreur, false));
    EXPECT_TRUE(reserve_.pret(OutilIA::Debruitage, "/m"));
    EXPECT_FALSE(reserve_.preparer(OutilIA::Generatif, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "non");
    EXPECT_FALSE(reserve_.pret(OutilIA::Generatif, "/m"));
    EXPECT_FALSE(reserve_.preparer(OutilIA::Profondeur, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    reserve_.liberer(OutilIA::Debruitage);
    EXPECT_FALSE(reserve_.pret(OutilIA::Debruitage, "/m"));
}

}  // namespace
}  // namespace vantorel::ai
