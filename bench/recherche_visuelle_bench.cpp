// The visual search's hot paths beside their peers in the same run: ranking
// 100,000 vectors of 512 floats, limit 200 (peer: numpy's matrix product and
// argpartition of the same matrix, loaded once), searching a 100,000-photo
// index file with a fixture text encoder (2,000 photos above the drawer's
// threshold), warm (peer: the sqlite3 shell
// reading the same blobs, `SELECT vecteur FROM vecteurs`), the central
// square of a 448 x 299 proxy, and an indexing run over 1,000 photos
// already indexed. A peer that is not installed is skipped. The files go
// under ARL_BANC_VISUEL (default: /dev/shm, which leaves the disk out).
//
//   taskset -c 0,1 build/bench/arl_bench_recherche_visuelle

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "people/index_visuel.h"
#include "people/recherche_visuelle.h"
#include "people/source_visuelle.h"

namespace banc_recherche_visuelle {

namespace {

namespace fs = std::filesystem;
using namespace vantorel::visuel;

// Times ranking and searching over synthetic unit vectors, and an indexing pass over unchanged
// files, beside numpy and the sqlite3 shell on the same data. The query, the photo vectors, the
// index file and the working folder are function-local statics built on first call, so a filtered
// run builds just what it needs. Benchmarks that use them ask for them before their timed loop,
// which keeps the building off the clock.
constexpr int kPhotosBanc = 100000;
// The numpy script below repeats this 512 in its reshape, so the two have to change together.
constexpr int kDimensionBanc = 512;

// Never destroyed, so that the removal at exit still knows it.
const fs::path& dossierBancVisuel() {
    static const fs::path* d = [] {
        const char* racine = std::getenv("ARL_BANC_VISUEL");
        // An empty variable counts as unset.
        const fs::path base = racine != nullptr && *racine ? fs::path(racine)
                              : fs::is_directory("/dev/shm")   ? fs::path("/dev/shm")
                                                               : fs::temp_directory_path();
        // mkdtemp replaces the six X in place, so it needs a writable string, and the path is
        // built from that string afterwards.
        std::string modele = (base / "arl-banc-visuel-XXXXXX").string();
        if (::mkdtemp(modele.data()) == nullptr) std::abort();
        auto* chemin = new fs::path(modele);
        // Registered once the folder exists, so a failed creation leaves nothing to remove. The
        // error_code overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(dossierBancVisuel(), ec);
        });
        return chemin;
    }();
    return *d;
}

// Goes through a shell, so a builtin such as `command -v` works too. Only a zero exit status
// counts as present.
bool presentVisuel(const std::string& commande) { return std::system((commande + " >/dev/null 2>&1").c_str()) == 0; }

// Normal draws have no preferred direction, so scaling them to length 1 spreads the vectors evenly
// over the sphere. Between unit vectors the dot product is the cosine similarity. The squares are
// summed in double to keep rounding small over 512 terms.
std::vector<float> unitaire(std::mt19937& gen) {
    std::normal_distribution<float> n;
    std::vector<float> v(kDimensionBanc);
    double s = 0;
    for (float& x : v) {
        x = n(gen);
        s += double(x) * x;
    }
    for (float& x : v) x = float(x / std::sqrt(s));
    return v;
}

const std::vector<float>& requeteBanc() {
    static const std::vector<float> q = [] {
        // Fixed seeds repeat the same data from run to run; this one differs from the photos'
        // seed, so the query is not one of their draws.
        std::mt19937 gen(99);
        return unitaire(gen);
    }();
    return q;
}

// Random unit vectors, one in fifty near the query (a similarity near 0.9,
// where the others stay near 0 +- 0.05).
const std::vector<VecteurPhoto>& photosBanc() {
    static const std::vector<VecteurPhoto> p = [] {
        std::mt19937 gen(17);
        std::vector<VecteurPhoto> v;
        for (int i = 0; i < kPhotosBanc; ++i) {
            std::vector<float> x = unitaire(gen);
            // 100,000 / 50 gives the 2,000 photos above the threshold, with ids 1, 51, 101 and so
            // on.
            if (i % 50 == 0) {
                double s = 0;
                for (int k = 0; k < kDimensionBanc; ++k) {
                    // The random part is nearly orthogonal to the query, so the sum has a length
                    // near sqrt(1 + 0.25) = 1.118 and a similarity near 1 / 1.118 = 0.89. The
                    // other photos spread around 0 by about 1 / sqrt(512) = 0.044, far below 0.26.
                    x[std::size_t(k)] = requeteBanc()[std::size_t(k)] + 0.5f * x[std::size_t(k)];
                    s += double(x[std::size_t(k)]) * x[std::size_t(k)];
                }
                for (float& e : x) e = float(e / std::sqrt(s));
            }
            v.push_back({i + 1, std::move(x)});
        }
        return v;
    }();
    return p;
}

void BM_Classer(benchmark::State& state) {
    // Building the photos also builds the query, so neither falls inside the loop.
    const auto& photos = photosBanc();
    for (auto _ : state) benchmark::DoNotOptimize(classer(requeteBanc(), photos, {0.26f, 200}, nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * kPhotosBanc);
}
BENCHMARK(BM_Classer)->Unit(benchmark::kMillisecond)->UseRealTime();

// numpy's time for the same matrix (loaded before the clock) as a manual
// time: the median of 20 runs of (M @ q), argpartition, and the 200 sorted.
void BM_PairNumpyArgpartition(benchmark::State& state) {
    if (!presentVisuel("/usr/bin/python3 -c 'import numpy'")) {
        state.SkipWithError("numpy absent");
        return;
    }
    const fs::path matrice = dossierBancVisuel() / "matrice.f32";
    const fs::path requete = dossierBancVisuel() / "requete.f32";
    // Written once and reused if the library calls this function again. The files are bare native
    // floats without a header, as np.fromfile reads them: 100,000 x 512 x 4 bytes, about 205 MB.
    if (!fs::exists(matrice)) {
        std::ofstream m(matrice, std::ios::binary);
        for (const auto& p : photosBanc()) m.write(reinterpret_cast<const char*>(p.vecteur.data()), kDimensionBanc * 4);
        std::ofstream(requete, std::ios::binary)
            .write(reinterpret_cast<const char*>(requeteBanc().data()), kDimensionBanc * 4);
    }
    const fs::path script = dossierBancVisuel() / "pair_numpy.py";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before python starts. argpartition leaves the best 200 unordered, hence the sort after it.
    std::ofstream(script) << "import sys, time\nimport numpy as np\n"
                             "m = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 512)\n"
                             "q = np.fromfile(sys.argv[2], dtype=np.float32)\n"
                             "t = []\n"
                             "for _ in range(20):\n"
                             "    a = time.perf_counter()\n"
                             "    s = m @ q\n"
                             "    i = np.argpartition(s, -200)[-200:]\n"
                             "    i = i[np.argsort(-s[i], kind='stable')]\n"
                             "    t.append(time.perf_counter() - a)\n"
                             "print(sorted(t)[len(t) // 2])\n";
    // A current numpy is slowed by the OpenBLAS core settings of this machine.
    const std::string commande = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 '" + script.string() +
                                 "' '" + matrice.string() + "' '" + requete.string() + "'";
    for (auto _ : state) {
        FILE* f = ::popen(commande.c_str(), "r");
        // Stays negative when the process does not start or prints no number, which the test below
        // turns into a skip.
        double secondes = -1;
        if (f == nullptr || std::fscanf(f, "%lf", &secondes) != 1) secondes = -1;
        if (f != nullptr) ::pclose(f);
        if (secondes < 0) {
            state.SkipWithError("numpy en échec");
            return;
        }
        state.SetIterationTime(secondes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPhotosBanc);
}
// The count is fixed because the manual time hides python's start, the load and the other 19 runs;
// a count chosen from that small time would take far longer than it seems.
BENCHMARK(BM_PairNumpyArgpartition)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

const std::string& indexBanc() {
    static const std::string chemin = [] {
        const std::string c = (dossierBancVisuel() / "banc.vtcat.visuel.sqlite").string();
        IndexVisuel index;
        std::string erreur;
        // synchronous=OFF spares the waits for the disk while filling; the file is temporary and
        // needs no durability.
        if (!index.ouvrir(c, &erreur) || !index.fixerModele(std::string(64, 'a'), kDimensionBanc, &erreur) ||
            !index.exec("PRAGMA synchronous=OFF", &erreur))
            std::abort();
        for (const auto& p : photosBanc()) {
            char e[65];
            std::snprintf(e, sizeof e, "%064lld", static_cast<long long>(p.photoId));
            if (!index.enregistrer(p.photoId, "/photos/x.jpg", e, p.vecteur, "image", &erreur)) std::abort();
        }
        // Moves what a write-ahead log holds into the main file and empties the log, so the timed
        // readers find the rows in one place.
        index.exec("PRAGMA wal_checkpoint(TRUNCATE)", &erreur);
        return c;
    }();
    return chemin;
}

// The drawer's options (threshold 0.26, limit 200: 2,000 photos reach the
// threshold), then every photo above a threshold of -1.
void BM_Rechercher(benchmark::State& state) {
    // A cosine does not go below -1, so the second case makes all 100,000 photos compete for the
    // 200 places, against 2,000 in the first.
    const OptionsRecherche options{state.range(0) == 0 ? 0.26f : -1.0f, 200};
    const std::string& chemin = indexBanc();
    // Ignores the text and hands back the fixed query, so no text model is timed.
    const EncodeurTexte encodeur = [](const std::string&, std::vector<float>* v, std::string*) {
        *v = requeteBanc();
        return true;
    };
    std::vector<ResultatVisuel> r;
    std::string erreur;
    rechercher("une plage", encodeur, chemin, "", options, nullptr, &r, &erreur);  // warm
    for (auto _ : state)
        if (!rechercher("une plage", encodeur, chemin, "", options, nullptr, &r, &erreur))
            state.SkipWithError(erreur.c_str());
    // Both cases have more than 200 candidates, so a shorter list means the timed search did not
    // do the full work.
    if (r.size() != 200) state.SkipWithError("classement incomplet");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPhotosBanc);
}
BENCHMARK(BM_Rechercher)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairSqlite3SelectVecteur(benchmark::State& state) {
    if (!presentVisuel("command -v sqlite3")) {
        state.SkipWithError("sqlite3 absent");
        return;
    }
    const std::string commande = "sqlite3 '" + indexBanc() + "' 'SELECT vecteur FROM vecteurs' >/dev/null";
    std::system(commande.c_str());  // warm
    for (auto _ : state)
        if (std::system(commande.c_str()) != 0) state.SkipWithError("sqlite3 en échec");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPhotosBanc);
}
// The work happens in a child process, which this process's CPU time would leave out; hence the
// wall clock.
BENCHMARK(BM_PairSqlite3SelectVecteur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CarreCentral448x299(benchmark::State& state) {
    vantorel::ai::PlanF32 p;
    p.width = 448;
    p.height = 299;
    p.channels = 3;
    p.data.resize(448 * 299 * 3);
    std::mt19937 gen(3);
    // Values run from 0 to 1 inclusive.
    for (float& v : p.data) v = float(gen() % 1000) / 999.0f;
    for (auto _ : state) benchmark::DoNotOptimize(carreCentral(p, 224));
}
BENCHMARK(BM_CarreCentral448x299)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_IndexerMilleDejaIndexees(benchmark::State& state) {
    const fs::path dossier = dossierBancVisuel() / "mille";
    fs::create_directories(dossier);
    std::vector<EntreeVisuelle> entrees;
    std::mt19937 gen(5);
    for (int i = 1; i <= 1000; ++i) {
        const fs::path f = dossier / ("IMG_" + std::to_string(i) + ".jpg");
        std::string octets(16384, '\0');
        // Random bytes give each file its own content, and the fixed seed gives the same content
        // on a later call.
        for (char& c : octets) c = char(gen());
        std::ofstream(f, std::ios::binary) << octets;
        entrees.push_back({i, f.string()});
    }
    IndexVisuel index;
    std::string erreur;
    if (!index.ouvrir((dossier / "mille.visuel.sqlite").string(), &erreur) ||
        !index.fixerModele(std::string(64, 'b'), kDimensionBanc, &erreur)) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    // Fingerprints come from the real function, while the analysis is a stub that returns the
    // query, so no image model weighs on the figures.
    SourceVisuelle source;
    source.empreinte = [](const EntreeVisuelle& e, std::string* erreur) {
        return empreinteVisuelle(e, nullptr, erreur);
    };
    source.analyser = [](const EntreeVisuelle&, std::vector<float>* v, std::string* s, std::string*) {
        *v = requeteBanc();
        *s = "image";
        return true;
    };
    IndexeurVisuel indexeur(index, source);
    const BilanIndexation initial = indexeur.indexer(entrees, {});
    // The index file outlives a call of this function, so on a later call some photos may already
    // be up to date; both counts together must cover the 1,000.
    if (initial.calculees + initial.aJour != 1000) {
        state.SkipWithError(("indexation initiale en échec : " +
                             (initial.erreurs.empty() ? std::string() : initial.erreurs.front())).c_str());
        return;
    }
    for (auto _ : state) {
        const BilanIndexation b = indexeur.indexer(entrees, {});
        // A photo that is not up to date would go through the stub analysis and a write, which is
        // not the path being timed.
        if (b.aJour != 1000) state.SkipWithError("photos pas à jour");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_IndexerMilleDejaIndexees)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_recherche_visuelle
