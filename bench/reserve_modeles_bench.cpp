// The model pool and the preparation's signatures: a hit on a held tool,
// the signatures and weights read from the graph files, and a waiting
// caller's cancel while another loads.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ai/face_models.h"
#include "ai/model_catalogue.h"
#include "ai/reserve_modeles.h"
#include "ai/runtime/preparation_modeles.h"

namespace banc_reserve_modeles {

namespace {

using namespace vantorel::ai;

class DetecteurBanc final : public DetecteurVisage {
public:
    // Does no work and leaves its outputs untouched, so the timings hold the pool's own cost and
    // no inference.
    bool detecter(const PlanF32&, std::vector<Visage>*, std::string*, int) override { return true; }
};

// Face detectors on demand; can hold a creation until let go.
class FabriqueBanc final : public FabriqueOutilsIA {
public:
    // Announces its entry through entre, then blocks while retenir is set. The wait gives up m,
    // which lets the benchmark thread see entre and later open the gate. With retenir false it
    // returns at once. The cancel flag is ignored, so a held creation ends only when the gate
    // opens.
    std::shared_ptr<DetecteurVisage> detecteurVisage(const ModelStore&, std::string*,
                                                     const std::atomic<bool>*) override {
        std::unique_lock<std::mutex> l(m);
        entre = true;
        cv.notify_all();
        cv.wait(l, [&] { return !retenir; });
        return std::make_shared<DetecteurBanc>();
    }
    uint64_t octetsPoids(OutilIA, const ModelStore&) const override { return 1; }
    std::mutex m;
    std::condition_variable cv;
    // Both are read and written under m; a change to either needs a notify on cv to be seen by a
    // waiter.
    bool retenir = false, entre = false;
};

// A store with a small graph file for every model of the catalogue.
struct MagasinBanc {
    // The process id in the name keeps two runs at the same time from sharing, and deleting, one
    // directory.
    MagasinBanc() : racine(std::filesystem::temp_directory_path() / ("arl-banc-reserve-" + std::to_string(::getpid()))) {
        const ModelStore store(racine.string());
        // Ids 0 to 18 get a 4096-byte file each; a model with a higher id would have none. The
        // directory is created first because ofstream does not create missing parents, and the
        // temporary stream closes the file at the end of its statement.
        for (ModelId id = 0; id < 19; ++id) {
            const std::filesystem::path p = store.cheminAmont(id);
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << std::string(4096, 'g');
        }
    }
    ~MagasinBanc() { std::filesystem::remove_all(racine); }
    std::filesystem::path racine;
};

void BM_ReserveTenue(benchmark::State& state) {
    FabriqueBanc fabrique;
    // The factory is registered by address and lives on this stack frame, so it must be
    // unregistered before the function returns.
    installerFabriqueOutilsIA(&fabrique);
    ReserveModeles reserve;
    const ModelStore store("/banc");
    // The first request creates the detector outside the timing; the loop then asks for the one
    // already held.
    reserve.detecteurVisage(store, nullptr, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(reserve.detecteurVisage(store, nullptr, nullptr));
    installerFabriqueOutilsIA(nullptr);
}
BENCHMARK(BM_ReserveTenue);

void BM_SignaturesDesOnzeOutils(benchmark::State& state) {
    const MagasinBanc magasin;
    const ModelStore store(magasin.racine.string());
    std::size_t vides = 0;
    // One iteration covers all the tools, so the reported time is for the full set and not per
    // tool.
    for (auto _ : state)
        for (OutilIA o : tousLesOutils()) {
            const std::string s = signatureDeLOutil(store, o);
            vides += s.empty();
            benchmark::DoNotOptimize(s.data());
        }
    // Empty signatures per pass: 200 over 100 passes reports 2, and 0 means every tool got one.
    state.counters["vides"] = double(vides) / double(state.iterations());
}
BENCHMARK(BM_SignaturesDesOnzeOutils)->Unit(benchmark::kMillisecond);

void BM_PoidsDeLOutil(benchmark::State& state) {
    const MagasinBanc magasin;
    const ModelStore store(magasin.racine.string());
    const OutilIA outil = static_cast<OutilIA>(state.range(0));
    int64_t poids = 0;
    // The assignment keeps the last result for the counter below, which shows the size beside the
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(poids = poidsDeLOutil(store, outil));
    state.counters["octets"] = double(poids);
    state.SetLabel(nomDeLOutil(outil));
}
BENCHMARK(BM_PoidsDeLOutil)->Arg(int(OutilIA::Generatif))->Arg(int(OutilIA::Objet))->Unit(benchmark::kMicrosecond);

// From the cancel flag raised to the waiting caller's return, while the
// loader goes on.
void BM_AnnulationDUneAttente(benchmark::State& state) {
    FabriqueBanc fabrique;
    installerFabriqueOutilsIA(&fabrique);
    double pire = 0;
    // Indexes the delay before the cancel: tour % 10 runs from 0 to 9, giving 5, 15 and so on up
    // to 95 ms.
    int tour = 0;
    for (auto _ : state) {
        // The flag raised at every point of the 100 ms wait step.
        const auto delai = std::chrono::milliseconds(5 + 10 * (tour++ % 10));
        // A new pool each round, so the loader has to create its detector instead of finding the
        // last round's.
        ReserveModeles reserve;
        const ModelStore store("/banc");
        {
            // Closes the gate and clears entre before the loader starts; a leftover entre would
            // let the wait below pass too early.
            std::lock_guard<std::mutex> l(fabrique.m);
            fabrique.retenir = true;
            fabrique.entre = false;
        }
        std::thread chargeur([&] { reserve.detecteurVisage(store, nullptr, nullptr); });
        {
            std::unique_lock<std::mutex> l(fabrique.m);
            // Once the loader is inside the creation, the request made below has to wait for it.
            fabrique.cv.wait(l, [&] { return fabrique.entre; });
        }
        std::atomic<bool> annule{false};
        std::chrono::steady_clock::time_point leve;
        std::thread declencheur([&] {
            std::this_thread::sleep_for(delai);
            // Written before the flag is raised and read only after the join, so the two threads
            // never touch it at the same time.
            leve = std::chrono::steady_clock::now();
            annule = true;
        });
        std::string erreur;
        const bool nul = reserve.detecteurVisage(store, &erreur, &annule) == nullptr;
        // Taken before the join, so the end of the trigger thread is not counted.
        const auto fin = std::chrono::steady_clock::now();
        declencheur.join();
        // Must be read while the gate is still closed: true shows that the cancel released the
        // waiter and left the loader running.
        const bool encore = reserve.enConstruction();
        const double secondes = std::chrono::duration<double>(fin - leve).count();
        pire = std::max(pire, secondes);
        // Manual time reports the cancel latency alone, without the delay or the thread setup.
        state.SetIterationTime(secondes);
        {
            std::lock_guard<std::mutex> l(fabrique.m);
            fabrique.retenir = false;
            // Without this release the loader would stay blocked and the join below would never
            // return.
            fabrique.cv.notify_all();
        }
        chargeur.join();
        // Checked after both joins, so a failed round leaves no running thread behind.
        if (!nul || !encore) state.SkipWithError("the waiting caller did not give up alone");
    }
    state.counters["pire_ms"] = pire * 1000;
    installerFabriqueOutilsIA(nullptr);
}
// Ten iterations match the ten delays, so each is tried once; pire_ms keeps the slowest.
BENCHMARK(BM_AnnulationDUneAttente)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
BENCHMARK_MAIN();

}  // namespace banc_reserve_modeles
