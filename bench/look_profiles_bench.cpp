// Look profiles: the RGB and HSV tables over a 6000 x 4000 image (argument:
// row-pool participants; pin with taskset -c 0,1), and the look services
// around a render: acquisition, store load and publication, the look text
// reader, composition and preparation.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/compute/row_pool.h"
#include "engine/looks/look_cache.h"
#include "engine/looks/look_prepare.h"
#include "engine/render/look_table.h"

namespace banc_look_profiles {

namespace {

using namespace vantorel::engine;
using namespace vantorel::engine::looks;

// Measures the look tables and the services that supply looks, on made-up data. imageLp and
// tableLp give the same values at each run, lookLp wraps such a table in a look, and racineLp
// gives each benchmark that publishes its own folder under one parent named after the process. The
// two table benchmarks restore the image off the clock before each pass, since the tables are
// applied in place and a second pass would otherwise start from the first one's result.
constexpr int kLpW = 6000;
constexpr int kLpH = 4000;

ImageF32 imageLp() {
    ImageF32 im(kLpW, kLpH);
    uint32_t s = 99u;
    for (std::size_t i = 0; i < im.data.size(); ++i) {
        // The sequence wraps modulo 2^32 and starts from the same seed at each call. The top 24
        // bits divided by 2^24 give values from 0 up to but not including 1, each exact in a
        // float.
        s = s * 1664525u + 1013904223u;
        im.data[i] = float(s >> 8) * (1.0f / 16777216.0f);
    }
    return im;
}

TableRgb3D tableLp(int decalage) {
    TableRgb3D t;
    t.divisions = 32;
    for (uint32_t r = 0; r < 32; ++r)
        for (uint32_t g = 0; g < 32; ++g)
            for (uint32_t b = 0; b < 32; ++b) {
                // Step 1 of 31 gives (65535 + 16) / 31 = 2114 and step 31 gives 65535. The shifted
                // red is held at 65535 before the cast: with 3000, step 30 would be 66421, which a
                // uint16_t would wrap to 885. decalage must not be negative: the sum is unsigned,
                // and a result below 0 would end at 65535.
                t.samples.push_back(uint16_t(std::min(65535u, (r * 65535 + 16) / 31 + decalage)));
                t.samples.push_back(uint16_t((g * 65535 + 16) / 31));
                t.samples.push_back(uint16_t((b * 65535 + 16) / 31 / 2));
            }
    calculerEmpreintesRgb(t);
    return t;
}

ProfilLookDonnees lookLp(int decalage) {
    ProfilLookDonnees d;
    d.typeTable = 1;
    d.recette = "rgb-operator-v1";
    d.parametresNatifs = R"({"attributs":{},"autres":[],"courbes":{}})";
    d.tableRgb = tableLp(decalage);
    return d;
}

std::filesystem::path racineLp(const char* nom) {
    const auto p = std::filesystem::temp_directory_path() / ("arl-bench-looks-" + std::to_string(::getpid())) / nom;
    std::filesystem::create_directories(p);
    std::filesystem::permissions(p.parent_path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
    return p;
}

void BM_AppliquerRgbTable(benchmark::State& state) {
    // The calling thread counts as a participant, so the pool gets one worker less: 0 for an
    // argument of 1.
    RowPool pool(int(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    const ImageF32 base = imageLp();
    ImageF32 im = base;
    const TableRgb3D t = tableLp(3000);
    DoseRgb d;
    preparerDoseRgb(t, 0.8, &d, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        im = base;
        state.ResumeTiming();
        if (!appliquerRgbTable(im, t, d)) state.SkipWithError("refused");
    }
    state.counters["MP/s"] = benchmark::Counter(double(kLpW) * kLpH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AppliquerTableHsv(benchmark::State& state) {
    RowPool pool(int(state.range(0)) - 1);
    ScopedRowPool scope(pool);
    const ImageF32 base = imageLp();
    ImageF32 im = base;
    ProfilLookDonnees look;
    lireJson(jsonProfilArdelune(), &look, nullptr);
    // Only the first value of each triple changes; it runs through 0, 3, 6, 2, 5, 1, 4 and starts
    // again, so neighbouring entries differ.
    for (std::size_t i = 0; i < look.table.donnees.size(); i += 3) look.table.donnees[i] = float(i % 7);
    for (auto _ : state) {
        state.PauseTiming();
        im = base;
        state.ResumeTiming();
        appliquerTable(im, look, 0.8);
    }
    state.counters["MP/s"] = benchmark::Counter(double(kLpW) * kLpH / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AcquireHit(benchmark::State& state) {
    acquire(kIdArdelune);
    for (auto _ : state) benchmark::DoNotOptimize(acquire(kIdArdelune));
}

void BM_StoreCharger(benchmark::State& state) {
    const ProfilLookStore store(racineLp("charger"));
    std::string id;
    store.publier(lookLp(1000), &id, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(store.charger(id, nullptr));
}

void BM_StorePublier(benchmark::State& state) {
    const ProfilLookStore store(racineLp("publier"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // n shifts the red samples, so each turn publishes a look whose content differs from the
        // earlier ones.
        const ProfilLookDonnees d = lookLp(++n);
        state.ResumeTiming();
        std::string id;
        if (!store.publier(d, &id, nullptr)) state.SkipWithError("refused");
    }
}

void BM_LireJsonIntegre(benchmark::State& state) {
    const std::string texte = jsonProfilArdelune();
    for (auto _ : state) {
        ProfilLookDonnees d;
        benchmark::DoNotOptimize(lireJson(texte, &d, nullptr));
    }
}

void BM_Composer(benchmark::State& state) {
    const auto look = acquire(kIdArdelune);
    DevelopParams p;
    p.contrast = 10;
    p.master = {{0, 0}, {100, 120}, {255, 255}};
    for (auto _ : state) benchmark::DoNotOptimize(composer(p, *look, 0.7));
}

void BM_PreparerLookSans(benchmark::State& state) {
    DevelopParams p;
    const ProfilLookStore store("");
    for (auto _ : state) benchmark::DoNotOptimize(preparerLook(p, store, nullptr, {}));
}

void BM_PreparerLookMagasin(benchmark::State& state) {
    const ProfilLookStore store(racineLp("preparer"));
    DevelopParams p;
    p.renderVersion = 9;
    // publier writes the new id straight into p, so it has to run before the loop: preparerLook
    // then gets the id of a published look.
    store.publier(lookLp(2000), &p.profilLookId, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(preparerLook(p, store, nullptr, {}));
}

}  // namespace

BENCHMARK(BM_AppliquerRgbTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppliquerTableHsv)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AcquireHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreCharger)->Unit(benchmark::kMillisecond);
// A fixed count bounds the looks written and avoids trial runs, in which n would start again at 1
// and publish the same looks into the same folder.
BENCHMARK(BM_StorePublier)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LireJsonIntegre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Composer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreparerLookSans)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreparerLookMagasin)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::error_code ec;
    // The parent name must stay the one racineLp builds, or the folders are left behind.
    std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("arl-bench-looks-" + std::to_string(::getpid())), ec);
    return 0;
}

}  // namespace banc_look_profiles
