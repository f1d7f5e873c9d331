// Preset store and Camera Raw tools on one thread:
// - LoadAll: PresetStore::loadAll of 1,000 preset files (default settings,
//   three report entries), and, in the same run, Python's json module reading
//   the same files the way the store does (each file, then its "params"
//   printed and read again): counters python_s and ratio;
// - HoverPreview: retirerPreset then superposerPreset on a default record and
//   on one with 20 local masks;
// - ValiderSidecar: validerNombresLightroomXmp of a real Lightroom sidecar;
// - Tint: lightroomTintFromXy.
//
//   taskset -c 0 build/bench/arl_bench_presets presets

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "presets/photo_context.h"
#include "presets/preset_arithmetic.h"
#include "presets/preset_store.h"
#include "presets/xmp_text.h"

namespace banc_presets {

namespace {

namespace fs = std::filesystem;
using vantorel::engine::DevelopParams;
using vantorel::presets::LightroomPreset;
using vantorel::presets::PresetStore;

// The Python peer: best of five passes over the folder, in seconds.
constexpr const char* kPythonPair = R"PY(
import json, os, sys, time
root = sys.argv[1]
def load():
    out = []
    for d, _, files in os.walk(root):
        for f in files:
            if not f.endswith('.json'):
                continue
            with open(os.path.join(d, f), 'rb') as fh:
                o = json.loads(fh.read())
            text = json.dumps(o['params'], separators=(',', ':'), sort_keys=True, ensure_ascii=False)
            o['params'] = json.loads(text)
            out.append(o)
    return out
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    n = len(load())
    best = min(best, time.perf_counter() - t)
print(n, best)
)PY";

struct PresetsBenchFolder {
    fs::path root;
    PresetsBenchFolder() {
        char modele[] = "/tmp/arl-bench-presets-XXXXXX";
        root = ::mkdtemp(modele);
        const PresetStore store(root);
        for (int i = 0; i < 1000; ++i) {
            LightroomPreset p;
            p.name = "Preset " + std::to_string(i);
            p.group = "Groupe " + std::to_string(i % 10);
            p.report.mapped = {"Exposure2012"};
            p.report.approximated = {"Clarity2012"};
            p.report.ignored = {"Name"};
            store.save(p);
        }
        std::ofstream(root / "peer.py.txt") << kPythonPair;
    }
    ~PresetsBenchFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Runs the Python peer on the folder; its time in seconds, or -1.
double presetsBenchPython(const fs::path& root) {
    const std::string commande = "/usr/bin/python3 '" + (root / "peer.py.txt").string() + "' '" + root.string() + "'";
    FILE* f = ::popen(commande.c_str(), "r");
    if (!f) return -1;
    int n = 0;
    double secondes = -1;
    if (std::fscanf(f, "%d %lf", &n, &secondes) != 2 || n != 1000) secondes = -1;
    ::pclose(f);
    return secondes;
}

void LoadAll(benchmark::State& state) {
    static PresetsBenchFolder dossier;
    const PresetStore store(dossier.root);
    std::size_t n = 0;
    double meilleur = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto presets = store.loadAll();
        meilleur = std::min(meilleur, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        n = presets.size();
        benchmark::DoNotOptimize(presets.data());
    }
    if (n != 1000) state.SkipWithError("not every preset was read");
    const double python = presetsBenchPython(dossier.root);
    state.counters["best_s"] = meilleur;
    state.counters["python_s"] = python;
    if (python > 0) state.counters["ratio"] = meilleur / python;
}
BENCHMARK(LoadAll)->Unit(benchmark::kMillisecond)->Iterations(10);

DevelopParams presetsBenchMasques(int n) {
    DevelopParams p;
    for (int i = 0; i < n; ++i) {
        vantorel::engine::LocalMask m;
        m.name = "Masque " + std::to_string(i);
        m.adjust.exposure = 0.1 * i;
        m.components.resize(2);
        p.masks.push_back(std::move(m));
    }
    return p;
}

void HoverPreview(benchmark::State& state) {
    DevelopParams photo = presetsBenchMasques(int(state.range(0)));
    photo.exposure = 0.4;
    DevelopParams applique, suivant;
    applique.contrast = 20;
    applique.vignette.amount = -10;
    suivant.vibrance = 15;
    suivant.master = {{0, 10}, {128, 135}, {255, 245}};
    const DevelopParams apres = vantorel::presets::superposerPreset(photo, applique);
    for (auto _ : state) {
        const DevelopParams sans = vantorel::presets::retirerPreset(apres, photo, apres);
        benchmark::DoNotOptimize(vantorel::presets::superposerPreset(sans, suivant));
    }
}
BENCHMARK(HoverPreview)->Arg(0)->Arg(20)->Unit(benchmark::kMicrosecond);

void ValiderSidecar(benchmark::State& state) {
    std::ifstream f(fs::path(ARL_BENCH_TESTDATA) / "sidecars" / "IMG_5910.xmp", std::ios::binary);
    const std::string xmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (xmp.empty()) return state.SkipWithError("testdata absent");
    for (auto _ : state) benchmark::DoNotOptimize(vantorel::presets::validerNombresLightroomXmp(xmp));
    if (!vantorel::presets::validerNombresLightroomXmp(xmp)) state.SkipWithError("sidecar refused");
}
BENCHMARK(ValiderSidecar)->Unit(benchmark::kMicrosecond);

void Tint(benchmark::State& state) {
    double x = 0.3127;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vantorel::presets::lightroomTintFromXy(x, 0.3290));
        x = x < 0.33 ? x + 1e-4 : 0.3127;
    }
}
BENCHMARK(Tint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_presets
