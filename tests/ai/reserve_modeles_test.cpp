// The AI tools' lists and graphs, the factory seam and the pool that keeps
// what the factory hands out. Also built under ThreadSanitizer.

#include "ai/reserve_modeles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/activite_ia.h"
#include "ai/detoureur.h"
#include "ai/face_models.h"
#include "ai/image_tools.h"
#include "ai/segmenteur.h"

namespace vantorel::ai {
namespace {

// Succeeds without writing to the list of faces: the tests compare which detector the pool hands
// out, not what it finds.
class DetecteurDouble final : public DetecteurVisage {
public:
    bool detecter(const PlanF32&, std::vector<Visage>*, std::string*, int) override { return true; }
};

// Reports whichever model it was built with, so a test can hand the pool a cut-out that does not
// match the store's choice.
class DetoureurDouble final : public Detoureur {
public:
    explicit DetoureurDouble(ModelId m) : m_(m) {}
    ModelId modele() const override { return m_; }

private:
    ModelId m_;
};

// Makes face detectors, segmenters (two graphs each) and cut-outs, counting
// them; can hold each creation until let go; opens raw graphs by name.
class FabriqueDouble final : public FabriqueOutilsIA {
public:
    // entrer() comes before the root check, so a refused creation is counted and can be held like
    // a successful one.
    std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore& store, std::string* erreur,
                                                     const std::atomic<bool>*) override {
        entrer();
        if (store.racine() == "/refuse") {
            *erreur = "graphe illisible";
            return nullptr;
        }
        return std::make_shared<DetecteurDouble>();
    }
    std::shared_ptr<Segmenteur> segmenteur(const ModelStore&, std::string*, const std::atomic<bool>*) override {
        entrer();
        // Added after entrer() returns, so the count stays at 0 while the creation is held. Two
        // loads instead of one would leave 4.
        grapheOuverts += 2;  // encoder and decoder
        return std::make_shared<Segmenteur>();
    }
    // The last argument is ignored here, so a flag that has changed after a call through the pool
    // was changed by the pool, not by this double.
    std::shared_ptr<Detoureur> detoureur(const ModelStore&, std::string*, const std::atomic<bool>*,
                                         std::atomic<bool>*) override {
        entrer();
        return std::make_shared<DetoureurDouble>(modeleDetoureur);
    }
    // Does not go through entrer(): preparing by this path leaves creations unchanged and is not
    // held by retenir. Tools other than these two fail with a fixed message that tests can
    // recognise.
    bool preparer(OutilIA outil, const ModelStore&, const std::atomic<bool>*, std::string* erreur, bool) override {
        if (outil == OutilIA::Debruitage || outil == OutilIA::Deflou) return true;
        *erreur = "non";
        return false;
    }
    // Counts the attempt before looking at the path, so a failed open shows in the total. The root
    // is part of the path, which is how a store at "/casse" makes its graphs fail.
    std::shared_ptr<void> ouvrirGraphe(const std::string& chemin, const GrapheOutil& g, std::string* erreur) override {
        ++grapheOuverts;
        if (chemin.find("casse") != std::string::npos) {
            *erreur = "graphe " + std::to_string(g.modele) + " illisible";
            return nullptr;
        }
        // A shared_ptr<void> made from a shared_ptr<int> keeps the right deleter; callers need
        // nothing more than a non-null handle to hold.
        return std::make_shared<int>(g.modele);
    }
    // Answers from the root and the id alone, without touching the disk, so "/m" need not exist.
    bool present(const ModelStore& store, ModelId id) const override { return store.racine() == "/m" && id == 8; }
    // Deflou is the weightless tool of the ceiling test; the others weigh poids, so two held tools
    // make 200.
    uint64_t octetsPoids(OutilIA outil, const ModelStore&) const override {
        return outil == OutilIA::Deflou ? 0 : poids;
    }

    // Announces the creation before blocking, so a test can wait for a load to be inside the
    // factory and act while it is stuck there. With retenir false the predicate holds at once and
    // the call passes straight through.
    void entrer() {
        std::unique_lock<std::mutex> l(m);
        ++creations;
        entrees.notify_all();
        libere.wait(l, [&] { return !retenir; });
    }
    // The count is cumulative over the test, not the number of loads under way: after one finished
    // creation, waiting for the next takes n = 2. With retenir set, the awaited creation is still
    // blocked on return.
    void attendreCreations(int n) {
        std::unique_lock<std::mutex> l(m);
        entrees.wait(l, [&] { return creations >= n; });
    }
    // Lets every held creation go and leaves later ones unheld until a test sets retenir again. A
    // test has to call this before joining a held thread, or the join blocks for good.
    void lacher() {
        std::lock_guard<std::mutex> l(m);
        retenir = false;
        libere.notify_all();
    }
    int nombreCreations() {
        std::lock_guard<std::mutex> l(m);
        return creations;
    }

    // Guards creations and retenir once threads run; tests set retenir directly only before
    // starting the threads that read it. grapheOuverts is atomic because it is raised outside this
    // lock.
    std::mutex m;
    std::condition_variable entrees, libere;
    int creations = 0;
    bool retenir = false;
    std::atomic<int> grapheOuverts{0};
    uint64_t poids = 100;
    ModelId modeleDetoureur = kModeleDetourageIsnet;
};

// Uses a pool of its own rather than the shared instance, so no tool is carried from one test to
// the next. Members are destroyed in reverse order, so the pool goes before the factory that
// filled it.
class Reserve : public testing::Test {
protected:
    void SetUp() override { installerFabriqueOutilsIA(&fabrique_); }
    // The installed pointer is global and would outlive fabrique_; clearing it also gives the
    // tests without this fixture a program with no factory.
    void TearDown() override { installerFabriqueOutilsIA(nullptr); }
    FabriqueDouble fabrique_;
    ReserveModeles reserve_;
};

TEST(OutilsIA, ListsNamesAndGraphs) {
    // Enum values in the order the list must keep: a permutation of 0 to 10, so a tool added, lost
    // or moved fails here. The retouching list below is simply 0 to 7.
    const std::vector<int> tous = {1, 6, 5, 4, 9, 0, 7, 2, 3, 8, 10};
    ASSERT_EQ(tousLesOutils().size(), tous.size());
    for (std::size_t i = 0; i < tous.size(); ++i) EXPECT_EQ(static_cast<int>(tousLesOutils()[i]), tous[i]);
    ASSERT_EQ(outilsDeRetouche().size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(static_cast<int>(outilsDeRetouche()[i]), i);
    // 11 and -1 lie just outside the enum's range and must give "?" rather than read past a table.
    const std::pair<int, const char*> noms[] = {{0, "débruitage"}, {2, "masque d'objet"}, {3, "repères du visage"},
                                                {8, "identité du visage"}, {10, "Moebius"}, {11, "?"}, {-1, "?"}};
    for (const auto& [v, nom] : noms) EXPECT_STREQ(nomDeLOutil(static_cast<OutilIA>(v)), nom) << v;

    // model, backend, threads, warm-up size of each graph, in order.
    struct Cas {
        OutilIA outil;
        std::vector<std::tuple<ModelId, Backend, int, int>> graphes;
    };
    const Cas cas[] = {
        {OutilIA::Detourage, {{15, Backend::CoreMl, 0, 1024}}},
        {OutilIA::Objet, {{3, Backend::CoreMl, 1, 1024}, {4, Backend::CoreMl, 1, 0}}},
        {OutilIA::Visage, {{8, Backend::Cpu, 1, 128}, {9, Backend::Cpu, 1, 256}}},
        {OutilIA::Profondeur, {{14, Backend::Cpu, 0, 518}}},
        {OutilIA::Paysage, {{11, Backend::Cpu, 0, 800}}},
        {OutilIA::Identite, {{10, Backend::Cpu, 1, 112}}},
        {OutilIA::Visuel, {{12, Backend::Cpu, 1, 224}, {13, Backend::Cpu, 1, 77}}},
    };
    for (const Cas& c : cas) {
        const std::vector<GrapheOutil> g = graphesDeLOutil(c.outil);
        // Fatal on a wrong size, because the loop below indexes both lists with the same i.
        ASSERT_EQ(g.size(), c.graphes.size()) << nomDeLOutil(c.outil);
        for (std::size_t i = 0; i < g.size(); ++i) {
            const auto& [modele, backend, fils, taille] = c.graphes[i];
            EXPECT_EQ(g[i].modele, modele) << nomDeLOutil(c.outil);
            EXPECT_EQ(g[i].backend, backend) << nomDeLOutil(c.outil) << " " << modele;
            EXPECT_EQ(g[i].fils, fils) << nomDeLOutil(c.outil) << " " << modele;
            EXPECT_EQ(g[i].tailleFactice, taille) << nomDeLOutil(c.outil) << " " << modele;
            EXPECT_EQ(g[i].unites, "ALL");
            EXPECT_FALSE(g[i].rapide);
        }
    }
    // The restoration tools take the catalogue's load settings.
    const std::vector<GrapheOutil> deb = graphesDeLOutil(OutilIA::Debruitage);
    // The index 0 reads below need this to be fatal.
    ASSERT_EQ(deb.size(), 1u);
    EXPECT_EQ(deb[0].modele, 0);
    EXPECT_EQ(deb[0].backend, Backend::CoreMl);
    EXPECT_EQ(deb[0].fils, 1);
    EXPECT_TRUE(deb[0].mlProgram);
    EXPECT_EQ(deb[0].unites, "CPUAndGPU");
    EXPECT_EQ(deb[0].tailleFactice, 768);
    const std::vector<GrapheOutil> agr = graphesDeLOutil(OutilIA::Agrandissement);
    ASSERT_EQ(agr.size(), 2u);
    EXPECT_EQ(agr[0].modele, 1);
    EXPECT_EQ(agr[1].modele, 2);
    EXPECT_EQ(agr[1].tailleFactice, 256);
    const std::vector<GrapheOutil> gen = graphesDeLOutil(OutilIA::Generatif);
    ASSERT_EQ(gen.size(), 3u);
    // Graphs 5, 6 and 7 in that order, all with a warm-up size of 0 and 0 threads.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gen[i].modele, 5 + i);
        EXPECT_EQ(gen[i].tailleFactice, 0);
        EXPECT_EQ(gen[i].fils, 0);
    }
    ASSERT_EQ(graphesDeLOutil(OutilIA::Deflou).size(), 1u);
    EXPECT_EQ(graphesDeLOutil(OutilIA::Deflou)[0].modele, kModeleDeflou);
    // A value outside the enum yields no graphs, which is also why its weight is 0 in the next
    // test.
    EXPECT_TRUE(graphesDeLOutil(static_cast<OutilIA>(11)).empty());
}

TEST(OutilsIA, WeightIsTheGraphFilesOrNothing) {
    const std::filesystem::path racine =
        std::filesystem::temp_directory_path() / ("arl-poids-" + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id would otherwise add files to the
    // weights.
    std::filesystem::remove_all(racine);
    const ModelStore store(racine.string());
    EXPECT_EQ(poidsDeLOutil(store, OutilIA::Objet), 0);
    const auto ecrire = [&](ModelId id, std::size_t n) {
        const std::filesystem::path p = store.cheminAmont(id);
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file before the weight is read.
        std::ofstream(p, std::ios::binary) << std::string(n, 'x');
    };
    ecrire(3, 1000);
    EXPECT_EQ(poidsDeLOutil(store, OutilIA::Objet), 0);  // the decoder is missing
    ecrire(4, 234);
    // 1000 + 234: the sum appears only once both graphs are there, since a partial weight would
    // understate the tool.
    EXPECT_EQ(poidsDeLOutil(store, OutilIA::Objet), 1234);
    EXPECT_EQ(poidsDeLOutil(store, OutilIA::Visuel), 0);
    EXPECT_EQ(poidsDeLOutil(store, static_cast<OutilIA>(11)), 0);
    std::filesystem::remove_all(racine);

    const int64_t plafond = plafondParDefaut();
    EXPECT_GT(plafond, 0);
    // 1610612736 is 1.5 × 1024³, so the default may be lower but not above 1.5 GiB.
    EXPECT_LE(plafond, int64_t(1610612736));
    EXPECT_EQ(ReserveModeles().plafond(), plafond);
}

// Runs without the fixture, so no factory is installed: accessors, preparation and raw sessions
// must all end in the same message instead of dereferencing a null factory.
TEST(ReserveIntegree, EveryToolSaysItsModelIsAbsent) {
    ReserveModeles reserve;
    const ModelStore store("/m");
    std::string erreur;
    EXPECT_EQ(reserve.profondeur(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
    erreur.clear();
    EXPECT_EQ(reserve.segmenteur(store, &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, messageModeleAbsent());
    // A null message pointer must be accepted on the failure path too.
    EXPECT_EQ(reserve.paysage(store, nullptr, nullptr), nullptr);
    std::atomic<bool> enCours{false};
    EXPECT_EQ(reserve.detoureur(store, &erreur, nullptr, &enCours), nullptr);
    EXPECT_FALSE(enCours.load());
    EXPECT_EQ(reserve.detecteurVisage(store, &erreur, nullptr), nullptr);
    erreur.clear();
    EXPECT_FALSE(reserve.preparer(OutilIA::Debruitage, store, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    erreur.clear();
    EXPECT_FALSE(reserve.chargerSessionsDeLOutil(OutilIA::Debruitage, store, graphesDeLOutil(OutilIA::Debruitage), 1,
                                                 nullptr, &erreur));
    EXPECT_EQ(erreur, messageModeleAbsent());
    EXPECT_FALSE(reserve.pret(OutilIA::Visage, "/m"));
    // The fixture's factory says yes to this same root and id; without a factory the answer is no.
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
    // Same pointer and still one creation: the second call was served from the pool.
    EXPECT_EQ(reserve_.detecteurVisage(m, &erreur, nullptr), a);
    EXPECT_EQ(fabrique_.creations, 1);
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Profondeur, "/m"));
    EXPECT_EQ(reserve_.octetsTenus(), 100);
    // Another root drops the held one and loads afresh.
    auto b = reserve_.detecteurVisage(n, &erreur, nullptr);
    // a is still owned by the test, so its address cannot be reused and a different pointer really
    // means a new object. The same holds for b after the release further down.
    EXPECT_NE(b, a);
    EXPECT_EQ(fabrique_.creations, 2);
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/m"));
    // 100 and not 200: the weight of the detector for "/m" left the total with it.
    EXPECT_EQ(reserve_.octetsTenus(), 100);
    reserve_.liberer(OutilIA::Visage);
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    EXPECT_EQ(reserve_.octetsTenus(), 0);
    EXPECT_NE(reserve_.detecteurVisage(n, &erreur, nullptr), b);
    EXPECT_EQ(fabrique_.creations, 3);
    reserve_.liberer();
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/n"));
    // A failed creation holds nothing and passes its message on.
    EXPECT_EQ(reserve_.detecteurVisage(ModelStore("/refuse"), &erreur, nullptr), nullptr);
    EXPECT_EQ(erreur, "graphe illisible");
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/refuse"));
}

TEST_F(Reserve, TwoThreadsShareOneSegmenterOfTwoGraphs) {
    // Set before any thread starts, so the plain write cannot race with the wait in entrer().
    fabrique_.retenir = true;
    const ModelStore m("/m");
    std::shared_ptr<Segmenteur> premier, second;
    std::thread t1([&] { premier = reserve_.segmenteur(m, nullptr, nullptr); });
    // Makes sure the first thread is the one loading before the second asks. The second needs no
    // such care: whether it arrives during the load or after it, it must get the same segmenter.
    fabrique_.attendreCreations(1);
    EXPECT_TRUE(reserve_.enConstruction());
    std::thread t2([&] { second = reserve_.segmenteur(m, nullptr, nullptr); });
    // A third caller that gives up while waiting returns within a wait step;
    // the load goes on.
    std::atomic<bool> abandon{false};
    std::string erreur;
    std::thread t3([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        abandon = true;
    });
    // Called on the main thread while the creation is held, so it can return only by giving up; t3
    // raises the flag after 20 ms.
    EXPECT_EQ(reserve_.segmenteur(m, &erreur, &abandon), nullptr);
    EXPECT_EQ(erreur, "chargement du modèle abandonné");
    t3.join();
    EXPECT_TRUE(reserve_.enConstruction());
    fabrique_.lacher();
    t1.join();
    t2.join();
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(second, premier);
    EXPECT_EQ(fabrique_.nombreCreations(), 1);
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 2);  // not 4
    EXPECT_FALSE(reserve_.enConstruction());
}

TEST_F(Reserve, AReleaseDuringALoadKeepsNothingWhenNobodyWaits) {
    fabrique_.retenir = true;
    const ModelStore m("/m");
    std::shared_ptr<Segmenteur> obtenu;
    std::thread t([&] { obtenu = reserve_.segmenteur(m, nullptr, nullptr); });
    // Without this the release could come before the load had begun and would test nothing.
    fabrique_.attendreCreations(1);
    reserve_.liberer(OutilIA::Objet);
    fabrique_.lacher();
    t.join();
    EXPECT_NE(obtenu, nullptr);  // the caller has its segmenter
    EXPECT_FALSE(reserve_.pret(OutilIA::Objet, "/m"));
    EXPECT_EQ(reserve_.octetsTenus(), 0);
}

TEST_F(Reserve, AReleaseDuringALoadStillServesItsWaiters) {
    fabrique_.retenir = true;
    const ModelStore m("/m");
    std::shared_ptr<Segmenteur> premier, second;
    std::thread t1([&] { premier = reserve_.segmenteur(m, nullptr, nullptr); });
    fabrique_.attendreCreations(1);
    std::thread t2([&] { second = reserve_.segmenteur(m, nullptr, nullptr); });
    // Let the second caller reach its wait before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Differs from the previous test only by the waiting second caller. Its demand outlives the
    // release: it gets the segmenter already being loaded, no second creation is made, and the
    // result stays in the pool.
    reserve_.liberer(OutilIA::Objet);
    fabrique_.lacher();
    t1.join();
    t2.join();
    EXPECT_EQ(second, premier);
    EXPECT_EQ(fabrique_.nombreCreations(), 1);
    EXPECT_TRUE(reserve_.pret(OutilIA::Objet, "/m"));
}

TEST_F(Reserve, TheCutOutFollowsTheChosenModel) {
    const ModelStore m("/m");  // nothing installed: the general model is the choice
    // Starts true so that finding it false afterwards proves the call wrote it.
    std::atomic<bool> enCours{true};
    // The factory hands out a model other than the store's choice. The first caller still receives
    // it, but the next request sees the mismatch and reloads; from then on model and choice agree
    // and the third call reuses b. Hence two creations for three calls.
    fabrique_.modeleDetoureur = kModeleDetourageFin;
    auto a = reserve_.detoureur(m, nullptr, nullptr, &enCours);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(enCours.load());
    fabrique_.modeleDetoureur = kModeleDetourageIsnet;
    auto b = reserve_.detoureur(m, nullptr, nullptr, nullptr);
    EXPECT_NE(b, a);  // the held one was of another model
    EXPECT_EQ(reserve_.detoureur(m, nullptr, nullptr, nullptr), b);
    EXPECT_EQ(fabrique_.nombreCreations(), 2);
}

TEST_F(Reserve, RawSessionsOpenInOrderUnderTheSlot) {
    const ModelStore m("/m");
    std::vector<GrapheOutil> graphes = graphesDeLOutil(OutilIA::Generatif);
    std::string erreur;
    // The 700 is the weight stated by the caller; it is counted as given, not taken from the
    // factory's 100.
    EXPECT_TRUE(reserve_.chargerSessionsDeLOutil(OutilIA::Generatif, m, graphes, 700, nullptr, &erreur)) << erreur;
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 3);
    EXPECT_TRUE(reserve_.pret(OutilIA::Generatif, "/m"));
    EXPECT_EQ(reserve_.octetsTenus(), 700);
    // Held: nothing opened again.
    EXPECT_TRUE(reserve_.chargerSessionsDeLOutil(OutilIA::Generatif, m, graphes, 700, nullptr, &erreur));
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 3);
    // Another root whose graphs do not open: stops at the first, holds nothing.
    const ModelStore casse("/casse");
    EXPECT_FALSE(reserve_.chargerSessionsDeLOutil(OutilIA::Generatif, casse, graphes, 700, nullptr, &erreur));
    // 3 + 1: the failed first open is counted, and the remaining two graphs are not tried.
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 4);
    EXPECT_NE(erreur.find("illisible"), std::string::npos) << erreur;
    // Asking for another root gave up the sessions of "/m" before the new ones were known to open,
    // so the failure leaves the slot empty and the total at 0.
    EXPECT_FALSE(reserve_.pret(OutilIA::Generatif, "/m"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Generatif, "/casse"));
    EXPECT_EQ(reserve_.octetsTenus(), 0);
    // Cancelled: false without a message.
    std::atomic<bool> annule{true};
    erreur.clear();
    EXPECT_FALSE(reserve_.chargerSessionsDeLOutil(OutilIA::Generatif, m, graphes, 700, &annule, &erreur));
    EXPECT_EQ(erreur, "");
    // Still 4: the cancellation was seen before any graph was opened.
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 4);
}

TEST_F(Reserve, RawSessionsOfOneToolLoadOnceForTwoThreads) {
    const ModelStore m("/m");
    const std::vector<GrapheOutil> graphes = graphesDeLOutil(OutilIA::Agrandissement);
    // ouvrirGraphe is not held by retenir, so the threads may overlap or run one after the other.
    // Both orders must give two opens and a weight of 5, not 4 and 10.
    const auto charger = [&] {
        return reserve_.chargerSessionsDeLOutil(OutilIA::Agrandissement, m, graphes, 5, nullptr, nullptr);
    };
    bool a = false, b = false;
    std::thread t1([&] { a = charger(); });
    std::thread t2([&] { b = charger(); });
    t1.join();
    t2.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
    EXPECT_EQ(fabrique_.grapheOuverts.load(), 2);
    EXPECT_EQ(reserve_.octetsTenus(), 5);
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
    // The cancellation is checked before the factory is asked, so not even an attempt is counted.
    EXPECT_EQ(fabrique_.creations, 0);
    // Through the accessor for the tools that have one, through the factory otherwise.
    EXPECT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false)) << erreur;
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    EXPECT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false));
    EXPECT_EQ(fabrique_.creations, 1);
    EXPECT_TRUE(reserve_.preparer(OutilIA::Debruitage, m, nullptr, &erreur, false));
    EXPECT_TRUE(reserve_.pret(OutilIA::Debruitage, "/m"));
    // 100 for the detector and 100 for denoising, although the latter was prepared inside the
    // factory and gave the pool no object through an accessor.
    EXPECT_EQ(reserve_.octetsTenus(), 200);
    EXPECT_FALSE(reserve_.preparer(OutilIA::Generatif, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "non");
    EXPECT_FALSE(reserve_.pret(OutilIA::Generatif, "/m"));
    // Depth has an accessor that the double does not override, hence the absent-model message
    // rather than the "non" of its preparer().
    EXPECT_FALSE(reserve_.preparer(OutilIA::Profondeur, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, messageModeleAbsent());
    // The failure in the middle does not stop the list: the tools before and after it count, which
    // makes 2. With the flag raised, even a held tool is not counted.
    EXPECT_EQ(reserve_.precharger({OutilIA::Visage, OutilIA::Generatif, OutilIA::Debruitage}, m, nullptr), 2);
    EXPECT_EQ(reserve_.precharger({OutilIA::Visage}, m, &annule), 0);
    reserve_.liberer(OutilIA::Debruitage);
    EXPECT_FALSE(reserve_.pret(OutilIA::Debruitage, "/m"));
}

// The rule traced here is held bytes plus the tool's weight against the ceiling, refused when
// above. A tool already held skips the check, and so does a call that passes true as its last
// argument.
TEST_F(Reserve, ACeilingOfZeroRefusesAllButTheHeldAndTheWeightless) {
    const ModelStore m("/m");
    std::string erreur;
    ASSERT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false)) << erreur;
    reserve_.reglerPlafond(0);
    EXPECT_EQ(reserve_.plafond(), 0);
    // Already held: passes.
    EXPECT_TRUE(reserve_.preparer(OutilIA::Visage, m, nullptr, &erreur, false));
    // Weighs something: refused, and what is held stays.
    EXPECT_FALSE(reserve_.preparer(OutilIA::Debruitage, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "plafond mémoire atteint avant débruitage");
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    // Weightless, but 100 bytes already held: refused.
    EXPECT_FALSE(reserve_.preparer(OutilIA::Deflou, m, nullptr, &erreur, false));
    EXPECT_EQ(erreur, "plafond mémoire atteint avant défloutage");
    // Ignoring the ceiling, or weightless with nothing held: passes.
    EXPECT_TRUE(reserve_.preparer(OutilIA::Debruitage, m, nullptr, &erreur, true)) << erreur;
    // Drops the 200 bytes held so far, so that the weightless tool is now judged as 0 + 0 against
    // 0.
    reserve_.liberer();
    EXPECT_EQ(reserve_.octetsTenus(), 0);
    EXPECT_TRUE(reserve_.preparer(OutilIA::Deflou, m, nullptr, &erreur, false)) << erreur;
    // Equality passes.
    reserve_.reglerPlafond(100);
    // The weightless tool is still held, so the sum is 0 + 100 against 100.
    EXPECT_TRUE(reserve_.preparer(OutilIA::Debruitage, m, nullptr, &erreur, false)) << erreur;
    // The accessors load whatever the total.
    EXPECT_NE(reserve_.detecteurVisage(m, nullptr, nullptr), nullptr);
    // Twice the ceiling of 100: the limit binds preparation, not a tool someone asks to use now.
    EXPECT_EQ(reserve_.octetsTenus(), 200);
}

TEST_F(Reserve, IdleReleaseWaitsForTheClockAndForLoads) {
    const ModelStore m("/m");
    ASSERT_NE(reserve_.detecteurVisage(m, nullptr, nullptr), nullptr);
    // Marks activity just now, so the long delay asked for next cannot have elapsed.
    signalerActiviteIA();
    EXPECT_FALSE(reserve_.libererSiInactive(3600));
    EXPECT_TRUE(reserve_.pret(OutilIA::Visage, "/m"));
    fabrique_.retenir = true;
    std::thread t([&] { reserve_.segmenteur(m, nullptr, nullptr); });
    // 2 because the detector loaded above was the first creation.
    fabrique_.attendreCreations(2);
    // A delay of 0 rules out the clock as the reason for the refusal.
    EXPECT_FALSE(reserve_.libererSiInactive(0));  // a load is under way
    fabrique_.lacher();
    t.join();
    // With the load finished, the same delay of 0 releases both the detector and the segmenter.
    EXPECT_TRUE(reserve_.libererSiInactive(0));
    EXPECT_FALSE(reserve_.pret(OutilIA::Visage, "/m"));
    EXPECT_FALSE(reserve_.pret(OutilIA::Objet, "/m"));
}

}  // namespace
}  // namespace vantorel::ai
