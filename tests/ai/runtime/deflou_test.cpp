// The motion deblur through the runtime, on a small graph shaped like
// NAFNet: the two parameter sets, the derived graph's name, the choice of
// the served graph, the derivation's failures and leftovers, and the tiled
// run behind the program's runner.

#include "ai/runtime/outil_deflou.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "ai/avancement_deflou.h"
#include "ai/runtime/restauration.h"
#include "tests/ai/runtime/graphes_test_support.h"

namespace vantorel::ai {
namespace {

namespace fs = std::filesystem;
using essai::DossierTemporaire;
using essai::Environnement;
using essai::graphe;

// The deblur graph named through ARL_MODELE_DEFLOU, the model cache in a
// scratch folder.
struct BancDeflou {
    // The folder comes first because the members below build their paths from it, and members are
    // initialised in declaration order. Destruction runs the other way, so the folder outlives
    // both environment settings.
    DossierTemporaire d{"deflou"};
    std::string source = d / "nafnet.onnx";
    Environnement cache{"ARL_CACHE_MODELES", (d.chemin() / "cache").c_str()};
    Environnement modele{"ARL_MODELE_DEFLOU", source.c_str()};
    ModelStore store{(d.chemin() / "magasin").string()};
    // The body runs after all members are initialised, so both variables already name their paths
    // when the graph is copied to `source`.
    BancDeflou(const std::string& graphe = "deflou_nafnet.onnx") { essai::copierGraphe(graphe, source); }
    fs::path derives() const { return d.chemin() / "cache" / "derives"; }
    // The error_code overload turns a missing folder into an empty list instead of an exception,
    // which lets a test ask for the derived files before anything was derived. Directory order is
    // unspecified, hence the sort before comparing.
    std::vector<std::string> fichiersDerives() const {
        std::vector<std::string> n;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(derives(), ec)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

// A smooth image with values between 0.2 and 0.8, away from both ends of the range. Each channel
// is the same wave shifted by two pixels, so the three channels differ and a mix-up between them
// would change the data.
PlanF32 imageFloue(int w, int h) {
    PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p.data[(std::size_t(y) * w + x) * 3 + c] =
                    0.5f + 0.3f * std::sin(0.05f * float(x + 2 * c)) * std::cos(0.031f * float(y));
    return p;
}

// Both sets must agree with the catalogue on the tiling fields. They part on where the graph runs:
// the first set asks for CoreML on CPU and GPU with fixed dimensions, the second stays on the
// processor and leaves the graph as installed.
TEST(Deflou, TheTwoParameterSets) {
    const ParametresRestauration a = parametresDeflou();
    const ParametresRestauration p = parametresDeflouProcesseur();
    ParametresRestauration catalogue;
    ASSERT_TRUE(parametresDuCatalogue(kModeleDeflou, &catalogue));
    for (const ParametresRestauration* q : {&a, &p}) {
        EXPECT_EQ(q->cote, catalogue.cote);
        EXPECT_EQ(q->facteur, catalogue.facteur);
        EXPECT_EQ(q->recouvrement, catalogue.recouvrement);
        EXPECT_TRUE(q->conserverMoyenne);
        EXPECT_EQ(q->fils, 0);
        EXPECT_TRUE(q->borner);
        EXPECT_FALSE(q->rapide);
    }
    EXPECT_FALSE(a.cpuSeulement);
    EXPECT_TRUE(a.mlProgram);
    EXPECT_EQ(a.unites, "CPUAndGPU");
    // The suffix carries the tile side twice, as height and width. A side of 512 would give
    // "-batch_size1-height512-width512-sansqdq".
    EXPECT_EQ(a.graphe.suffixe(), "-batch_size1-height" + std::to_string(a.cote) + "-width" +
                                      std::to_string(a.cote) + "-sansqdq");
    EXPECT_TRUE(p.cpuSeulement);
    EXPECT_EQ(p.mlProgram, catalogue.mlProgram);
    EXPECT_EQ(p.unites, catalogue.unites);
    EXPECT_TRUE(p.graphe.dimensionsLibres.empty());
    EXPECT_FALSE(p.graphe.sansQdq);
}

TEST(Deflou, DerivedNameFollowsTheSourceVersion) {
    BancDeflou b;
    struct stat st {};
    ASSERT_EQ(::stat(b.source.c_str(), &st), 0);
    // The name is built from the source's size and its modification time in nanoseconds. A file of
    // 1000 bytes modified at 2 s and 5 ns gives "deflou-1000-2000000005-global-fp16.onnx". The
    // seconds are widened to 64 bits before the multiplication.
    const std::string attendu = (b.derives() / ("deflou-" + std::to_string(st.st_size) + "-" +
                                                std::to_string(int64_t(st.st_mtim.tv_sec) * 1000000000 +
                                                               st.st_mtim.tv_nsec) +
                                                "-global-fp16.onnx"))
                                    .string();
    EXPECT_EQ(cheminModeleDeflouAccelere(b.source), attendu);
    EXPECT_EQ(cheminModeleDeflouAccelere(b.d / "absent.onnx"), "");
    EXPECT_EQ(cheminModeleDeflouAccelere(""), "");
    {
        // With the cache variable set to nothing there is no place for a derived graph: the name
        // is empty, and the preparation fails with its reason and clears the path it was given,
        // here "x".
        Environnement sansCache("ARL_CACHE_MODELES", "");
        EXPECT_EQ(cheminModeleDeflouAccelere(b.source), "");
        std::string e, c = "x";
        EXPECT_FALSE(preparerModeleDeflouAccelere(b.source, &c, &e));
        EXPECT_EQ(e, "pas de dossier de cache pour le graphe accelere");
        EXPECT_EQ(c, "");
    }
    // Prepared once, found again; a touched source gets a new name and the
    // old derived graph goes at the next preparation.
    std::string premier, e;
    ASSERT_TRUE(preparerModeleDeflouAccelere(b.source, &premier, &e)) << e;
    EXPECT_EQ(premier, attendu);
    EXPECT_TRUE(fs::is_regular_file(premier));
    // The second preparation finds the file of the first, and both output pointers may be null.
    EXPECT_TRUE(preparerModeleDeflouAccelere(b.source, nullptr, nullptr));
    // Only the time moves, the size stays the same, so the new name comes from the time part
    // alone.
    fs::last_write_time(b.source, fs::last_write_time(b.source) + std::chrono::seconds(3));
    std::string second;
    ASSERT_TRUE(preparerModeleDeflouAccelere(b.source, &second, &e)) << e;
    EXPECT_NE(second, premier);
    // Exactly one file is left, so the older derived graph is gone and no temporary file remains
    // beside the new one.
    EXPECT_EQ(b.fichiersDerives(), std::vector<std::string>{fs::path(second).filename().string()});
}

TEST(Deflou, ServedGraphFollowsTheProcessorSwitch) {
    ParametresRestauration p;
    // An impossible side used as a marker: when no model is found the parameters must come back
    // untouched.
    p.cote = -1;
    {
        DossierTemporaire vide("deflou-vide");
        Environnement sans("ARL_MODELE_DEFLOU", nullptr);
        EXPECT_EQ(cheminModeleDeflouServi(ModelStore(vide.chemin().string()), &p), "");
        EXPECT_EQ(p.cote, -1);
    }
    struct Cas {
        const char* valeur;
        bool accelere;
    };
    // Without a CoreML provider the installed graph runs on the processor
    // unless "0" asks for the derived one.
    const bool coreMl = fournisseurCoreMlDisponible();
    // Only "1" and "0" force a choice. Another word such as "oui" counts like an absent variable,
    // and the answer then depends on whether CoreML is available.
    const Cas cas[] = {{"1", false}, {nullptr, coreMl}, {"oui", coreMl}, {"0", true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur != nullptr ? c.valeur : "(absent)");
        // A new bench for each case gives an empty cache, which the "nothing derived" check below
        // relies on.
        BancDeflou b;
        Environnement choix("ARL_DEFLOU_PROCESSEUR", c.valeur);
        const std::string servi = cheminModeleDeflouServi(b.store, &p);
        if (c.accelere) {
            EXPECT_EQ(servi, cheminModeleDeflouAccelere(b.source));
            EXPECT_FALSE(p.cpuSeulement);
            EXPECT_EQ(p.unites, "CPUAndGPU");
        } else {
            EXPECT_EQ(servi, b.source);
            EXPECT_TRUE(p.cpuSeulement);
            EXPECT_TRUE(b.fichiersDerives().empty());  // nothing derived
        }
    }
}

TEST(Deflou, FailedDerivationIsRememberedAndLeavesNothing) {
    BancDeflou b("plus_un_64.onnx");  // no local mean to replace
    Environnement choix("ARL_DEFLOU_PROCESSEUR", "0");
    std::string e;
    EXPECT_FALSE(preparerModeleDeflouAccelere(b.source, nullptr, &e));
    EXPECT_EQ(e, "aucune moyenne locale a remplacer");
    // The second call gives another message, which shows that the failure was remembered and the
    // derivation was not run again.
    EXPECT_FALSE(preparerModeleDeflouAccelere(b.source, nullptr, &e));
    EXPECT_EQ(e, "derivation deja tentee sans succes");
    EXPECT_TRUE(b.fichiersDerives().empty());
    ParametresRestauration p;
    // Even with "0" asking for the derived graph, the served path falls back to the installed one,
    // and the parameters switch to the processor set with it.
    EXPECT_EQ(cheminModeleDeflouServi(b.store, &p), b.source);
    EXPECT_TRUE(p.cpuSeulement);
}

TEST(Deflou, LeftoversOfOthersAreSortedOut) {
    BancDeflou b;
    const std::string derive = cheminModeleDeflouAccelere(b.source);
    fs::create_directories(b.derives());
    // A pid that cannot be alive, and this process's parent, which is.
    const std::string mort = ".deflou-tmp-2147483646-0-" + fs::path(derive).filename().string() + ".fp16";
    const std::string vivant = ".deflou-tmp-" + std::to_string(::getppid()) + "-0-x.fp16";
    // Four leftovers: a temporary file of a dead process, one of a live process, a derived graph
    // of another source version, and a file with an unrelated name.
    for (const std::string& n : {mort, vivant, std::string("deflou-1-2-global-fp16.onnx"), std::string("autre")})
        std::ofstream(b.derives() / n) << "x";
    ASSERT_TRUE(preparerModeleDeflouAccelere(b.source, nullptr, nullptr));
    // The dead process's file and the outdated graph are removed. The live process may still be
    // writing, so its file stays, as does the unrelated one. The list is in byte order: "." sorts
    // before "a", and "a" before "d".
    EXPECT_EQ(b.fichiersDerives(),
              (std::vector<std::string>{vivant, "autre", fs::path(derive).filename().string()}));
}

// A derived graph cut short (a crash while it was written by an older
// build) is dropped, and the run falls back to the installed graph.
TEST(Deflou, TruncatedDerivedGraphStillDeblurs) {
    BancDeflou b;
    Environnement choix("ARL_DEFLOU_PROCESSEUR", "0");
    const std::string derive = cheminModeleDeflouAccelere(b.source);
    fs::create_directories(b.derives());
    {
        std::ifstream in(b.source, std::ios::binary);
        std::string octets((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Half of the bytes are written under the exact name expected for this source, so the file
        // passes for an existing derived graph until it is loaded.
        std::ofstream(derive, std::ios::binary) << octets.substr(0, octets.size() / 2);
    }
    const PlanF32 source = imageFloue(700, 600);
    PlanF32 attendu;
    std::string e;
    ASSERT_TRUE(restaurerAvecModele(b.source, parametresDeflouProcesseur(), source, &attendu, &e, nullptr, nullptr))
        << e;

    ExecuteurOnnx executeur;
    installerExecuteurModeles(&executeur);
    PlanF32 sortie;
    const bool ok = deflouter(b.store, source, &sortie, &e, nullptr);
    // The executor is a local object, so it is uninstalled before the assertion, which would
    // otherwise leave the test early with the global pointer still aimed at it.
    installerExecuteurModeles(nullptr);
    ASSERT_TRUE(ok) << e;
    // Exact equality with a direct run on the installed graph shows that the fallback took the
    // processor parameters as well as the path.
    EXPECT_EQ(sortie.data, attendu.data);
    EXPECT_FALSE(fs::exists(derive));
    // Dropping the broken file also counts as a failed attempt, so the derivation is not tried
    // again for this source.
    EXPECT_FALSE(preparerModeleDeflouAccelere(b.source, nullptr, &e));
    EXPECT_EQ(e, "derivation deja tentee sans succes");
    // Starting from -1 proves that the call writes both counters, which are back to zero once the
    // run is over.
    int faites = -1, total = -1;
    avancementDeflou(&faites, &total);
    EXPECT_EQ(faites, 0);
    EXPECT_EQ(total, 0);
}

TEST(Deflou, RunsTileByTileWithTheCounters) {
    BancDeflou b;
    const PlanF32 source = imageFloue(700, 600);
    for (const char* valeur : {"1", "0"}) {
        SCOPED_TRACE(valeur);
        Environnement choix("ARL_DEFLOU_PROCESSEUR", valeur);
        PlanF32 sortie;
        std::string e;
        ASSERT_TRUE(executerDeflou(b.store, source, &sortie, &e, nullptr)) << e;
        ASSERT_EQ(sortie.width, 700);
        ASSERT_EQ(sortie.height, 600);
        double ecart = 0;
        for (std::size_t i = 0; i < sortie.data.size(); ++i) {
            // A NaN fails both comparisons, so this check refuses it along with values out of
            // range.
            ASSERT_TRUE(sortie.data[i] >= 0.0f && sortie.data[i] <= 1.0f);
            ecart = std::max(ecart, double(std::abs(sortie.data[i] - source.data[i])));
        }
        EXPECT_GT(ecart, 1e-3);  // the graph changed the image
        int faites = -1, total = -1;
        avancementDeflou(&faites, &total);
        EXPECT_EQ(total, 0);
        EXPECT_EQ(faites, 0);
    }
    const CancelToken leve(true);
    // A small plane with known values: a cancelled run must leave the caller's output as it was.
    PlanF32 intacte{1, 1, 3, {1, 2, 3}};
    std::string e;
    EXPECT_FALSE(executerDeflou(b.store, source, &intacte, &e, &leve));
    EXPECT_EQ(e, "traitement annule");
    EXPECT_EQ(intacte.data, (std::vector<float>{1, 2, 3}));
    {
        DossierTemporaire vide("deflou-sans");
        // The bench still names a graph through this variable, so it has to be hidden for the
        // empty store to count as having no model.
        Environnement sans("ARL_MODELE_DEFLOU", nullptr);
        EXPECT_FALSE(executerDeflou(ModelStore(vide.chemin().string()), source, &intacte, &e, nullptr));
        EXPECT_EQ(e, messageModeleDeflouAbsent());
    }
}

}  // namespace
}  // namespace vantorel::ai
