// The inference facade over ONNX Runtime and its session cache, on the
// graphs the build writes.

#include "ai/runtime/session.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "ai/options_ia.h"
#include "ai/runtime/cache_sessions.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

using essai::DossierTemporaire;
using essai::Environnement;
using essai::graphe;
namespace fs = std::filesystem;

// Expected inside the message of a failed CoreML request, so these tests assume a runtime built
// without that provider.
constexpr const char* kCoreMlAbsent = "CoreML execution provider is not supported in this build.";

// Covers the plain helpers that need no graph: tensor counts, backend names, and the text from
// which option suffixes and session keys are made.
TEST(Session, TensorsBackendsAndOptionSuffixes) {
    // valeurs is how many values the tensor really holds, elements what its shape alone announces;
    // coherent means the two agree.
    struct CasTenseur {
        std::vector<int64_t> forme;
        std::size_t valeurs;
        int64_t elements;
        bool coherent;
    };
    // An empty shape is a scalar and announces 1 element, so it is incoherent with no value. A
    // negative dimension announces 0 elements rather than -2, so {2, -1} agrees with an empty
    // tensor.
    for (const CasTenseur& c : {CasTenseur{{}, 0, 1, false}, CasTenseur{{}, 1, 1, true}, CasTenseur{{2, 0}, 0, 0, true},
                                CasTenseur{{2, 3}, 6, 6, true}, CasTenseur{{2, -1}, 0, 0, true},
                                CasTenseur{{2, 3}, 5, 6, false}}) {
        TensorF32 t{c.forme, std::vector<float>(c.valeurs)};
        EXPECT_EQ(t.nombreElements(), c.elements);
        EXPECT_EQ(t.coherent(), c.coherent);
    }
    EXPECT_STREQ(nomDuBackend(Backend::Cpu), "cpu");
    EXPECT_STREQ(nomDuBackend(Backend::CoreMl), "coreml");
    // A value outside the enumeration still gets a printable name.
    EXPECT_STREQ(nomDuBackend(static_cast<Backend>(7)), "inconnu");
    EXPECT_EQ(OptionsGraphe{}.suffixe(), "");
    // Pinned dimensions appear in the order given, then the flag. Default options give no suffix
    // at all.
    EXPECT_EQ((OptionsGraphe{{{"batch", 1}, {"h", 512}}, true}.suffixe()), "-batch1-h512-sansqdq");
    EXPECT_EQ((OptionsGraphe{{}, true}.suffixe()), "-sansqdq");
    // One field per line, so neighbouring fields cannot run together. The two flags become words:
    // true and false here give mlprogram and specialisation-defaut, false and true below give
    // neuralnetwork and fastprediction.
    EXPECT_EQ(cleDeSession("/g/m.onnx", {123, -5}, Backend::CoreMl, 2, true, false, "ALL\n-batch1"),
              "/g/m.onnx\n123\n-5\ncoreml\n2\nmlprogram\nspecialisation-defaut\nALL\n-batch1");
    EXPECT_EQ(cleDeSession("m", {}, Backend::Cpu, 0, false, true, ""),
              "m\n0\n0\ncpu\n0\nneuralnetwork\nfastprediction\n");
}

// The normal path: load, read the tensor names, run. One graph goes through the single-tensor
// call, then a three-input graph through both forms of executerMulti().
TEST(Session, RunsAGraphAndNamesItsTensors) {
    EXPECT_TRUE(socleDisponible());
    // The compiled-folder test below expects the same version in its folder name, so both texts
    // change together when the runtime does.
    EXPECT_EQ(versionOrt(), "1.31.1");
    std::string erreur;
    auto s = Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, &erreur, 1);
    ASSERT_TRUE(s) << erreur;
    EXPECT_EQ(s->backendActif(), Backend::Cpu);
    EXPECT_EQ(s->nomEntree(), "x");
    EXPECT_EQ(s->nomSortie(), "y");
    // 1 x 3 x 8 x 8 = 192 values, each different, so an output in the wrong order would not match.
    TensorF32 in{{1, 3, 8, 8}, std::vector<float>(192)};
    for (std::size_t i = 0; i < in.valeurs.size(); ++i) in.valeurs[i] = float(i) * 0.01f;
    TensorF32 out;
    ASSERT_TRUE(s->executer(in, &out, &erreur)) << erreur;
    EXPECT_EQ(out.forme, (std::vector<int64_t>{1, 3, 8, 8}));
    ASSERT_EQ(out.valeurs.size(), 192u);
    for (std::size_t i = 0; i < 192; ++i) EXPECT_FLOAT_EQ(out.valeurs[i], in.valeurs[i] + 1.0f) << i;
    // Loading and running stamp the activity clock, so the value is a real elapsed time and not
    // the -1 of a process that has done neither.
    EXPECT_GE(secondesDepuisActiviteIA(), 0.0);
    EXPECT_LT(secondesDepuisActiviteIA(), 60.0);

    auto trois = Session::charger(graphe("trois_entrees.onnx"), Backend::Cpu, &erreur, 1);
    ASSERT_TRUE(trois) << erreur;
    EXPECT_EQ(trois->nomsEntree(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(trois->nomsSortie(), (std::vector<std::string>{"s", "p"}));
    std::vector<TensorF32> sorties;
    // Inputs are matched to a, b, c by position. s is a + b, 1 + 10 = 11 first, and p is b x c, 40
    // x 0.5 = 20 last; the outputs come in the order of nomsSortie().
    ASSERT_TRUE(trois->executerMulti({{{4}, {1, 2, 3, 4}}, {{4}, {10, 20, 30, 40}}, {{4}, {2, 2, 2, 0.5f}}},
                                     &sorties, &erreur))
        << erreur;
    ASSERT_EQ(sorties.size(), 2u);
    EXPECT_EQ(sorties[0].valeurs, (std::vector<float>{11, 22, 33, 44}));
    EXPECT_EQ(sorties[1].valeurs, (std::vector<float>{20, 40, 60, 20}));

    // Lent inputs give the same outputs and leave the inputs as they were.
    const TensorF32 a{{4}, {1, 2, 3, 4}}, b{{4}, {10, 20, 30, 40}}, c{{4}, {2, 2, 2, 0.5f}};
    // This overload takes pointers to tensors the caller keeps, where the one above takes the
    // tensors themselves.
    std::vector<TensorF32> pretees;
    ASSERT_TRUE(trois->executerMulti(std::vector<const TensorF32*>{&a, &b, &c}, &pretees, &erreur)) << erreur;
    ASSERT_EQ(pretees.size(), 2u);
    EXPECT_EQ(pretees[0].valeurs, sorties[0].valeurs);
    EXPECT_EQ(pretees[1].valeurs, sorties[1].valeurs);
    EXPECT_EQ(a.valeurs, (std::vector<float>{1, 2, 3, 4}));
}

// Separates two kinds of failure: those the facade words itself, compared whole, and those the
// runtime words, for which a non-empty message is enough.
TEST(Session, FailuresAndTheirMessages) {
    std::string erreur;
    EXPECT_FALSE(Session::charger("/absent/graphe.onnx", Backend::Cpu, &erreur));
    // rfind with position 0 is a starts-with test; the text after the prefix is not compared here.
    EXPECT_EQ(erreur.rfind("chargement du modele impossible : ", 0), 0u) << erreur;
    // A plain CPU request has no CoreML attempt to report.
    EXPECT_EQ(erreur.find("CoreML"), std::string::npos) << erreur;
    // CoreML is tried, then the CPU, and both fail on the absent file. The message opens with the
    // common prefix and carries the CoreML reason in brackets, so neither cause is lost.
    EXPECT_FALSE(Session::charger("/absent/graphe.onnx", Backend::CoreMl, &erreur));
    EXPECT_EQ(erreur.rfind("chargement du modele impossible : ", 0), 0u) << erreur;
    EXPECT_NE(erreur.find(std::string(" (CoreML avait aussi echoue : ") + kCoreMlAbsent), std::string::npos)
        << erreur;

    auto deux = Session::charger(graphe("deux_entrees.onnx"), Backend::Cpu, &erreur, 1);
    auto trois = Session::charger(graphe("trois_entrees.onnx"), Backend::Cpu, &erreur, 1);
    auto un = Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, &erreur, 1);
    auto f16 = Session::charger(graphe("float16.onnx"), Backend::Cpu, &erreur, 1);
    auto sortie16 = Session::charger(graphe("sortie_float16.onnx"), Backend::Cpu, &erreur, 1);
    // Checked together before the table, whose lambdas use these sessions without testing them.
    ASSERT_TRUE(deux && trois && un && f16 && sortie16) << erreur;
    TensorF32 out;
    std::vector<TensorF32> outs;
    const TensorF32 quatre{{1, 4}, {1, 2, 3, 4}};
    struct Cas {
        const char* quoi;
        // Returns the call's own result, and captures by reference so that all the cases write to
        // the same out, outs and erreur.
        std::function<bool()> appel;
        std::string message;  // empty: the runtime's own, not empty
    };
    // The incoherent input has 191 values for 192. The wrong shape has 48 for 3 x 4 x 4, so it is
    // coherent and it is the graph, fixed at 8 x 8, that refuses it. A float16 output is refused
    // by the facade, a float16 input by the runtime.
    const Cas cas[] = {
        {"plusieurs tenseurs", [&] { return deux->executer(quatre, &out, &erreur); },
         "ce graphe a plusieurs tenseurs : utiliser executerMulti()"},
        {"sortie nulle", [&] { return un->executer({{1, 3, 8, 8}, std::vector<float>(192)}, nullptr, &erreur); },
         "tenseur de sortie nul"},
        {"entree incoherente", [&] { return un->executer({{1, 3, 8, 8}, std::vector<float>(191)}, &out, &erreur); },
         "tenseur d'entree incoherent : la forme ne correspond pas au nombre de valeurs"},
        {"deux pour trois", [&] { return trois->executerMulti({quatre, quatre}, &outs, &erreur); },
         "le graphe attend 3 entrees, 2 fournies"},
        {"sorties nulles", [&] { return trois->executerMulti({quatre, quatre, quatre}, nullptr, &erreur); },
         "vecteur de sorties nul"},
        {"entree pretee nulle",
         [&] { return trois->executerMulti(std::vector<const TensorF32*>{&quatre, nullptr, &quatre}, &outs, &erreur); },
         "tenseur d'entree incoherent"},
        {"multi incoherent",
         [&] { return trois->executerMulti({quatre, quatre, {{4}, {1, 2}}}, &outs, &erreur); },
         "tenseur d'entree incoherent"},
        {"sortie float16", [&] { return sortie16->executer(quatre, &out, &erreur); },
         "sortie non flottante : type non gere par la facade"},
        {"sortie float16 multi", [&] { return sortie16->executerMulti({quatre}, &outs, &erreur); },
         "sortie non flottante : type non gere"},
        {"mauvaise forme", [&] { return un->executer({{1, 3, 4, 4}, std::vector<float>(48)}, &out, &erreur); }, ""},
        {"entree float16", [&] { return f16->executer(quatre, &out, &erreur); }, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Without this, text left by the case before would satisfy those that ask merely for a
        // non-empty message.
        erreur.clear();
        EXPECT_FALSE(c.appel());
        if (c.message.empty())
            EXPECT_FALSE(erreur.empty());
        else
            EXPECT_EQ(erreur, c.message);
    }
}

// Follows one request through the fallback: CoreML fails, a CPU session is opened in its place,
// and the failure is remembered so that the next request goes straight to that session.
TEST(Session, CoreMlFallsBackToTheCpuOnceAndIsRemembered) {
    // The statistics checked below are absolute counts, so they have to start from zero.
    viderCacheSessions();
    // Attempts are compared with this baseline, as tests run earlier in the process may have made
    // some.
    const uint64_t tentatives = nombreDeTentativesCoreMl();
    DossierTemporaire cacheCoreMl("coreml");
    Environnement env("ARL_CACHE_COREML", cacheCoreMl.chemin().c_str());
    std::string erreur;
    auto a = Session::charger(graphe("plus_un_8.onnx"), Backend::CoreMl, &erreur, 1, true, true, "CPUAndGPU");
    ASSERT_TRUE(a) << erreur;
    EXPECT_EQ(a->backendActif(), Backend::Cpu);
    // With its compile folder, then once more without it.
    EXPECT_EQ(nombreDeTentativesCoreMl(), tentatives + 2);
    // The folder is made before the outcome is known, so it exists although CoreML failed. Its
    // variant is built from the two flags and the compute units of the request.
    EXPECT_TRUE(fs::is_directory(dossierCacheCompilationCoreMl(graphe("plus_un_8.onnx"), "mlprogram-CPUAndGPU-rapide")));
    auto b = Session::charger(graphe("plus_un_8.onnx"), Backend::CoreMl, &erreur, 1, true, true, "CPUAndGPU");
    ASSERT_TRUE(b) << erreur;
    EXPECT_EQ(b->backendActif(), Backend::Cpu);
    EXPECT_EQ(nombreDeTentativesCoreMl(), tentatives + 2);  // no new attempt
    // The state is the CPU one of the same request.
    auto c = Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, &erreur, 1, true, true, "CPUAndGPU");
    ASSERT_TRUE(c);
    // Three requests gave one load, by a, and two reuses, by b and c: the fallback session is
    // filed under the CPU key, not under a key of its own.
    StatistiquesCacheSessions s = statistiquesCacheSessions();
    EXPECT_EQ(s.chargements, 1u);
    EXPECT_EQ(s.reutilisations, 2u);
    EXPECT_EQ(s.sessions, 1u);
    EXPECT_EQ(nombreDeReplisRetenus(), 1u);

    // A CoreML request whose CPU twin is open already takes it after its attempt.
    auto d = Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, &erreur, 1, false, false, "X");
    auto e = Session::charger(graphe("plus_un_8.onnx"), Backend::CoreMl, &erreur, 1, false, false, "X");
    ASSERT_TRUE(d && e) << erreur;
    // a and d were the two loads. e made its CoreML attempt, then took the session of d, and its
    // failure became the second one remembered.
    EXPECT_EQ(statistiquesCacheSessions().chargements, 2u);
    EXPECT_EQ(nombreDeReplisRetenus(), 2u);
}

// The memory of failed CoreML requests holds 32 entries. The next one empties it before being
// added, which bounds its size at the cost of trying CoreML again for the requests forgotten.
TEST(Session, TheFallbackMemoryStartsAfreshAtItsThirtyThirdEntry) {
    viderCacheSessions();
    DossierTemporaire cacheCoreMl("coreml33");
    Environnement env("ARL_CACHE_COREML", cacheCoreMl.chemin().c_str());
    std::string erreur;
    // The graph stays the same and the units differ, U1, U2 and so on, which is enough to make
    // separate entries.
    const auto demander = [&](int k) {
        return Session::charger(graphe("plus_un_8.onnx"), Backend::CoreMl, &erreur, 1, false, false,
                                "U" + std::to_string(k)) != nullptr;
    };
    for (int k = 1; k <= 32; ++k) ASSERT_TRUE(demander(k)) << erreur;
    // All 32 are remembered although the session cache holds four sessions: the two are bounded
    // separately.
    EXPECT_EQ(nombreDeReplisRetenus(), 32u);
    ASSERT_TRUE(demander(33));
    // Not 33, nor 32 as it would be if one old entry made room: the count restarts with the
    // newcomer.
    EXPECT_EQ(nombreDeReplisRetenus(), 1u);
    const uint64_t avant = nombreDeTentativesCoreMl();
    // Asked before request 1, whose own failure will add an entry.
    ASSERT_TRUE(demander(33));
    EXPECT_EQ(nombreDeTentativesCoreMl(), avant);  // still remembered
    ASSERT_TRUE(demander(1));
    EXPECT_GT(nombreDeTentativesCoreMl(), avant);  // forgotten: CoreML is tried again
    // Request 1 joins request 33.
    EXPECT_EQ(nombreDeReplisRetenus(), 2u);
}

// Traces the least-recently-used order through exact counters, so the requests below must keep
// their order: each one changes which graph leaves next.
TEST(Session, TheCacheHoldsFourGraphsAndFollowsTheirFiles) {
    viderCacheSessions();
    DossierTemporaire dossier("cache");
    std::vector<std::string> chemins;
    for (int k = 0; k < 5; ++k) {
        // Five copies with the same bytes: the cache tells graphs apart by path and file state,
        // not by content.
        chemins.push_back(dossier / ("g" + std::to_string(k) + ".onnx"));
        essai::copierGraphe("plus_un_8.onnx", chemins.back());
    }
    std::string erreur;
    // Loaded first, so it is the oldest entry when a fifth graph arrives; the pointer keeps the
    // session alive after the cache lets it go.
    auto garde = Session::charger(chemins[1], Backend::Cpu, &erreur, 1);  // held by the caller throughout
    ASSERT_TRUE(garde) << erreur;
    // g1, g0, g2 and g3 fill the four places, then g4 pushes out g1.
    for (int k : {0, 2, 3, 4}) ASSERT_TRUE(Session::charger(chemins[k], Backend::Cpu, &erreur, 1)) << erreur;
    StatistiquesCacheSessions s = statistiquesCacheSessions();
    EXPECT_EQ(s.sessions, 4u);
    EXPECT_EQ(s.chargements, 5u);
    EXPECT_EQ(s.evictions, 1u);  // g1, least recently used
    // Evicted but still held: found again and counted as a reuse.
    ASSERT_TRUE(Session::charger(chemins[1], Backend::Cpu, &erreur, 1));
    // No new load: the cache still finds a session that someone holds. Taking g1 back in costs a
    // place, and g0 is now the oldest; g2, g3, g4 and g1 remain.
    s = statistiquesCacheSessions();
    EXPECT_EQ(s.chargements, 5u);
    EXPECT_EQ(s.reutilisations, 1u);
    EXPECT_EQ(s.evictions, 2u);  // g0 went to make room
    // g0 was released when evicted: a new load.
    ASSERT_TRUE(Session::charger(chemins[0], Backend::Cpu, &erreur, 1));
    EXPECT_EQ(statistiquesCacheSessions().chargements, 6u);
    // Touching a file (new write time) loads it again.
    fs::last_write_time(chemins[4], fs::last_write_time(chemins[4]) + std::chrono::seconds(5));
    ASSERT_TRUE(Session::charger(chemins[4], Backend::Cpu, &erreur, 1));
    EXPECT_EQ(statistiquesCacheSessions().chargements, 7u);
    // Other options are another entry.
    ASSERT_TRUE(Session::charger(chemins[4], Backend::Cpu, &erreur, 1, false, false, {}, {{}, true}));
    // Same file and same state; the option flag alone changes the key.
    EXPECT_EQ(statistiquesCacheSessions().chargements, 8u);

    viderCacheSessions();
    // Emptying the cache also resets the counters and the remembered fallbacks, which the other
    // tests rely on for their absolute counts.
    s = statistiquesCacheSessions();
    EXPECT_EQ(s.sessions, 0u);
    EXPECT_EQ(s.chargements + s.reutilisations + s.evictions, 0u);
    EXPECT_EQ(nombreDeReplisRetenus(), 0u);
    // A graph still held stays usable after the cache is emptied.
    TensorF32 out;
    ASSERT_TRUE(garde->executer({{1, 3, 8, 8}, std::vector<float>(192, 0.5f)}, &out, &erreur)) << erreur;
    EXPECT_FLOAT_EQ(out.valeurs[7], 1.5f);
}

// The threads of this process, by id.
std::set<int> filsDuProcessus() {
    // Linux lists one entry per thread here, named by its id; the dot entries are skipped. The set
    // stays empty if the folder cannot be opened.
    std::set<int> ids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ids.insert(std::atoi(e->d_name));
        ::closedir(d);
    }
    return ids;
}

// A session that asks for no thread count takes one per processor the
// process may use, and its threads stay on those processors (the runtime's
// own choice pins one thread to each core of the machine).
TEST(Session, ItsDefaultThreadsStayOnTheProcessorsAllowed) {
    // Process id 0 means the calling thread, whose mask stands for the process here.
    cpu_set_t permis;
    CPU_ZERO(&permis);
    ASSERT_EQ(sched_getaffinity(0, sizeof(permis), &permis), 0);
    EXPECT_EQ(processeursPermisIA(), CPU_COUNT(&permis));
    DossierTemporaire dossier("fils");
    // A copy at a path of its own cannot be found in the session cache, so the load below has to
    // create a new session and start its threads.
    const std::string chemin = dossier / "g.onnx";
    essai::copierGraphe("plus_un_8.onnx", chemin);
    std::string erreur;
    // The runtime's own threads start with its first session.
    ASSERT_TRUE(Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, &erreur, 1)) << erreur;
    // Taken after the first session, so the difference with a later list leaves out the threads
    // that belong to the runtime as a whole.
    const std::set<int> avant = filsDuProcessus();
    // 0 asks for no particular thread count.
    auto s = Session::charger(chemin, Backend::Cpu, &erreur, 0);
    ASSERT_TRUE(s) << erreur;
    TensorF32 out;
    ASSERT_TRUE(s->executer({{1, 3, 8, 8}, std::vector<float>(192, 0.5f)}, &out, &erreur)) << erreur;
    int nouveaux = 0;
    for (int id : filsDuProcessus()) {
        if (avant.count(id) != 0) continue;
        ++nouveaux;
        cpu_set_t jeu, hors;
        CPU_ZERO(&jeu);
        if (sched_getaffinity(id, sizeof(jeu), &jeu) != 0) continue;  // ended meanwhile
        // XOR then AND leaves what is in jeu but not in permis. With jeu {0, 1, 2} and permis {0,
        // 1}, XOR gives {2} and AND keeps {2}: one processor too many. With jeu {0}, XOR gives {1}
        // and AND leaves nothing, so a narrower mask is accepted.
        CPU_XOR(&hors, &jeu, &permis);
        CPU_AND(&hors, &hors, &jeu);
        EXPECT_EQ(CPU_COUNT(&hors), 0) << "thread " << id << " may run outside the process's processors";
    }
    // One fewer than the processors because the calling thread does its share of the work; with a
    // single processor no thread may be added.
    EXPECT_LE(nouveaux, CPU_COUNT(&permis) - 1);
}

TEST(Session, PinnedDimensionsAndWarmUpShapes) {
    std::string erreur;
    // The names are those of the graph's free dimensions; pinning them at load fixes the input to
    // 1 x 3 x 8 x 8.
    OptionsGraphe huit{{{"batch", 1}, {"c", 3}, {"h", 8}, {"w", 8}}, false};
    // The same file is opened twice, and the options in the key keep the two sessions apart.
    auto epingle = Session::charger(graphe("dimensions_libres.onnx"), Backend::Cpu, &erreur, 1, false, false, {}, huit);
    auto libre = Session::charger(graphe("dimensions_libres.onnx"), Backend::Cpu, &erreur, 1);
    ASSERT_TRUE(epingle && libre) << erreur;
    TensorF32 out;
    EXPECT_TRUE(epingle->executer({{1, 3, 8, 8}, std::vector<float>(192, 1.0f)}, &out, &erreur)) << erreur;
    EXPECT_FLOAT_EQ(out.valeurs[0], 2.0f);
    // 48 values agree with 3 x 4 x 4, so the refusal is due to the pinned size. The free session
    // below takes even a batch of 2 with one channel.
    EXPECT_FALSE(epingle->executer({{1, 3, 4, 4}, std::vector<float>(48, 1.0f)}, &out, &erreur));
    EXPECT_TRUE(libre->executer({{2, 1, 4, 4}, std::vector<float>(32, 1.0f)}, &out, &erreur)) << erreur;

    // The warm-up runs only when its shapes are the ones the rule gives:
    // the graphs reshape to 3 x 1024 x 1024, 77 x 77 and 1 values (the
    // second dimension of a two-dimensional input is 1 whatever the size).
    struct Cas {
        // taille is the size given to the warm-up for free dimensions, passe whether the run must
        // succeed.
        const char* graphe;
        int taille;
        bool passe;
    };
    // At 1024 the 4d graph receives the 3 x 1024 x 1024 values it reshapes to; at 512 it receives
    // a quarter of them and fails. The 3d graph needs 77 in the same way. Sizes 0, -4 and 9 change
    // nothing for two dimensions, nor does the size for a fixed shape. The float16 graph, which
    // refuses executer() with float values, still reports success here.
    for (const Cas& c : {Cas{"libre_4d.onnx", 1024, true}, Cas{"libre_4d.onnx", 512, false},
                         Cas{"libre_3d.onnx", 77, true}, Cas{"libre_3d.onnx", 0, false}, Cas{"libre_2d.onnx", 0, true},
                         Cas{"libre_2d.onnx", -4, true}, Cas{"libre_2d.onnx", 9, true},
                         Cas{"forme_fixe.onnx", 0, true}, Cas{"forme_fixe.onnx", 999, true},
                         Cas{"float16.onnx", 64, true}}) {
        SCOPED_TRACE(std::string(c.graphe) + " " + std::to_string(c.taille));
        auto s = Session::charger(graphe(c.graphe), Backend::Cpu, &erreur, 1);
        ASSERT_TRUE(s) << erreur;
        erreur.clear();
        EXPECT_EQ(s->executerFactice(c.taille, &erreur), c.passe) << erreur;
        // A message is left exactly when the warm-up fails.
        EXPECT_EQ(erreur.empty(), c.passe);
    }
}

// Covers where compiled models go. ARL_CACHE_COREML decides first, then a coreml folder under the
// models cache, then a coreml-cache folder beside the graph when the models cache is turned off.
TEST(Session, CompiledModelFolders) {
    DossierTemporaire d("dossiers");
    // The folder name matters as much as the file's: both appear in the name of the compiled
    // folder, so graphs all called model.onnx stay distinct.
    const std::string g = d / "modeles/denoise-nafnet/model.onnx";
    essai::copierGraphe("plus_un_8.onnx", g);
    {
        // Set but empty turns the models cache off. That differs from an unset variable, for which
        // the last block expects a folder under XDG_CACHE_HOME or HOME.
        Environnement a("ARL_CACHE_MODELES", "");
        EXPECT_EQ(dossierCacheModeles(), "");
        Environnement b("ARL_CACHE_COREML", nullptr);
        const std::string f = dossierCacheCompilationCoreMl(g, "neuralnetwork-ALL");
        const EtatFichier e = etatDuFichier(g);
        // Graph folder, file stem, variant, size, write time and runtime version, in that order. A
        // change in one of them leads to another folder, so a model compiled from an older file or
        // by another runtime is not taken up.
        EXPECT_EQ(f, (d.chemin() / "modeles/denoise-nafnet/coreml-cache" /
                      ("denoise-nafnet-model-neuralnetwork-ALL-" + std::to_string(e.taille) + "-" +
                       std::to_string(e.ecriture) + "-ort1.31.1"))
                         .string());
        EXPECT_TRUE(fs::is_directory(f));
        Environnement c("ARL_CACHE_COREML", (d / "coreml").c_str());
        EXPECT_EQ(fs::path(dossierCacheCompilationCoreMl(g)).parent_path(), d.chemin() / "coreml");
        // With no variant given, the name says defaut.
        EXPECT_NE(fs::path(dossierCacheCompilationCoreMl(g)).filename().string().find("-model-defaut-"),
                  std::string::npos);
        // Missing or empty graphs name nothing and make nothing.
        std::ofstream(d / "vide.onnx").close();
        EXPECT_EQ(dossierCacheCompilationCoreMl(d / "vide.onnx"), "");
        EXPECT_EQ(dossierCacheCompilationCoreMl(d / "absent.onnx"), "");
        // The two calls on g above share one folder, and the empty and absent graphs added none.
        // The neuralnetwork-ALL folder lies beside the graph, outside this count.
        EXPECT_EQ(std::distance(fs::directory_iterator(d / "coreml"), fs::directory_iterator{}), 1);
        // A touched graph lands in a new folder.
        const std::string avant = dossierCacheCompilationCoreMl(g);
        // The bytes and the size stay the same; the write time alone makes the new name.
        fs::last_write_time(g, fs::last_write_time(g) + std::chrono::seconds(3));
        EXPECT_NE(dossierCacheCompilationCoreMl(g), avant);
    }
    {
        Environnement a("ARL_CACHE_MODELES", (d / "m").c_str());
        EXPECT_EQ(dossierCacheModeles(), d / "m");
        Environnement b("ARL_CACHE_COREML", nullptr);
        // ARL_CACHE_COREML is unset here, so the models cache chooses the place even though the
        // graph lies elsewhere.
        EXPECT_EQ(fs::path(dossierCacheCompilationCoreMl(g)).parent_path(), d.chemin() / "m" / "coreml");
    }
    {
        Environnement a("ARL_CACHE_MODELES", nullptr);
        Environnement b("XDG_CACHE_HOME", "/x/cache");
        // XDG_CACHE_HOME is used as the base when set; without it, the base is .cache under HOME.
        EXPECT_EQ(dossierCacheModeles(), "/x/cache/Ardelune/Ardelune Studio/modeles");
        Environnement c("XDG_CACHE_HOME", nullptr);
        Environnement h("HOME", "/home/u");
        EXPECT_EQ(dossierCacheModeles(), "/home/u/.cache/Ardelune/Ardelune Studio/modeles");
    }
}

TEST(SessionDeathTest, TheActivityClockStartsUnstamped) {
    // This style starts the test program again for the child instead of merely forking, so the
    // child does not inherit a clock already stamped by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: never stamped, then stamped by a load.
    EXPECT_EXIT(
        {
            const bool avant = secondesDepuisActiviteIA() == -1.0;
            const bool charge = Session::charger(graphe("plus_un_8.onnx"), Backend::Cpu, nullptr, 1) != nullptr;
            const double apres = secondesDepuisActiviteIA();
            std::exit(avant && charge && apres >= 0.0 && apres < 60.0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A fresh process whose first question comes from a thread held to one
// processor: the count is still the process's.
TEST(SessionDeathTest, TheProcessorsAreTheProcesssWhicheverThreadAsksFirst) {
    // Needed for the same reason as above: a count already asked for in this process would hide
    // which thread asked first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cpu_set_t permis;
    CPU_ZERO(&permis);
    ASSERT_EQ(sched_getaffinity(0, sizeof(permis), &permis), 0);
    // With one processor, the pinned thread's count and the process's would both be 1 and the test
    // could not fail.
    if (CPU_COUNT(&permis) < 2) GTEST_SKIP() << "one processor: nothing to tell apart";
    EXPECT_EXIT(
        {
            int lu = 0;
            std::thread fil([&] {
                // Read first as the thread's own mask, then rebuilt with its lowest processor
                // alone. A running thread has at least one processor, so the search below ends.
                cpu_set_t un;
                CPU_ZERO(&un);
                sched_getaffinity(0, sizeof(un), &un);
                int premier = 0;
                while (!CPU_ISSET(premier, &un)) ++premier;
                CPU_ZERO(&un);
                CPU_SET(premier, &un);
                // On a machine with 8 processors allowed, a count read from the calling thread's
                // mask would give 1 instead of 8. If the pinning fails, lu stays 0, which cannot
                // equal a count of 2 or more, so the child exits with 1.
                if (sched_setaffinity(0, sizeof(un), &un) == 0) lu = processeursPermisIA();
            });
            fil.join();
            std::exit(lu == CPU_COUNT(&permis) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantorel::ai
