// The AI runtime's hot paths, on a real graph and on the build's test graphs:
// - Session::executerMulti on the real BlazeFace graph of the test material
//   (../shared/testdata/onnx, input [1,128,128,3]) against a bare C API run of
//   the same graph in this binary, at 1 and 2 intra-operation threads (the
//   facade's overhead is their difference), and beside a C API run whose
//   input and outputs are bound once (an IoBinding);
// - Session::charger when the graph is in the session cache;
// - appliquerParTuiles with an identity processing over 6000 x 4000 x 3 at
//   cote 768 (margin 48), its phases as counters, beside the floor of a
//   plain copy of the same plane into a new one;
// - restaurerAvecModele with the nearest x4 graph over 1500 x 1000 at cote
//   256, its phases as counters: inference_s (sum of the session runs) and
//   tuilage_pct (what the rest of the run adds to it, loading excluded), and
//   pic_Mo (peak resident growth during the first run, over the output).
// Run pinned: taskset -c 0,1 build/bench/arl_bench_ai ai_runtime

#include <benchmark/benchmark.h>
#include <onnxruntime_c_api.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "tests/support/chemin_construction.h"

namespace banc_ai_runtime {

namespace {

using namespace vantorel;

const std::string kBlazeFace = std::string(ARL_BENCH_TESTDATA) + "/onnx/face_detection_front_128x128_barracuda.onnx";
const std::string kGraphes = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_ONNX);

std::vector<float> entreeBlazeFace() {
    std::vector<float> v(128 * 128 * 3);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = float((i * 2654435761u) % 1000) / 500.0f - 1.0f;
    return v;
}

void BM_SessionBlazeFace(benchmark::State& state) {
    std::string erreur;
    auto s = ai::Session::charger(kBlazeFace, ai::Backend::Cpu, &erreur, int(state.range(0)));
    if (!s) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    const std::vector<ai::TensorF32> entrees{{{1, 128, 128, 3}, entreeBlazeFace()}};
    std::vector<ai::TensorF32> sorties;
    for (auto _ : state) {
        if (!s->executerMulti(entrees, &sorties, &erreur)) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(sorties.data());
    }
}
BENCHMARK(BM_SessionBlazeFace)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument 2 at 1: the input and the four outputs bound once (an IoBinding
// over buffers made beforehand, in the outputs' fixed shapes), each run
// writing in place: the floor of what binding could take off a run.
void BM_CApiBlazeFace(benchmark::State& state) {
    const bool liee = state.range(1) == 1;  // else the plain run, as the facade does
    const OrtApi* api = OrtGetApiBase()->GetApi(ORT_API_VERSION);
    const auto ok = [&](OrtStatus* s) {
        if (s == nullptr) return true;
        state.SkipWithError(api->GetErrorMessage(s));
        api->ReleaseStatus(s);
        return false;
    };
    OrtEnv* env = nullptr;
    OrtSessionOptions* o = nullptr;
    OrtSession* session = nullptr;
    OrtMemoryInfo* mem = nullptr;
    if (!ok(api->CreateEnv(ORT_LOGGING_LEVEL_WARNING, "banc", &env)) || !ok(api->CreateSessionOptions(&o)) ||
        !ok(api->SetIntraOpNumThreads(o, int(state.range(0)))) || !ok(api->SetInterOpNumThreads(o, 1)) ||
        !ok(api->SetSessionGraphOptimizationLevel(o, ORT_ENABLE_ALL)) ||
        !ok(api->CreateSession(env, kBlazeFace.c_str(), o, &session)) ||
        !ok(api->CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &mem)))
        return;
    std::vector<float> donnees = entreeBlazeFace();
    const int64_t forme[] = {1, 128, 128, 3};
    const char* entrees[] = {"input:0"};
    const char* sorties[] = {"Identity:0", "Identity_1:0", "Identity_2:0", "Identity_3:0"};
    OrtIoBinding* lien = nullptr;
    OrtValue* entreeLiee = nullptr;
    OrtValue* sortiesLiees[4] = {};
    std::vector<std::vector<float>> tampons(4);
    if (liee) {
        bool pret = ok(api->CreateIoBinding(session, &lien)) &&
                    ok(api->CreateTensorWithDataAsOrtValue(mem, donnees.data(), donnees.size() * sizeof(float), forme,
                                                           4, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &entreeLiee)) &&
                    ok(api->BindInput(lien, entrees[0], entreeLiee));
        for (std::size_t i = 0; pret && i < 4; ++i) {
            OrtTypeInfo* type = nullptr;
            const OrtTensorTypeAndShapeInfo* info = nullptr;
            std::size_t dims = 0, n = 0;
            pret = ok(api->SessionGetOutputTypeInfo(session, i, &type)) &&
                   ok(api->CastTypeInfoToTensorInfo(type, &info)) && ok(api->GetDimensionsCount(info, &dims));
            std::vector<int64_t> f(dims);
            pret = pret && ok(api->GetDimensions(info, f.data(), dims)) &&
                   ok(api->GetTensorShapeElementCount(info, &n));
            if (type != nullptr) api->ReleaseTypeInfo(type);
            tampons[i].resize(n);
            pret = pret && ok(api->CreateTensorWithDataAsOrtValue(mem, tampons[i].data(), n * sizeof(float), f.data(),
                                                                  dims, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT,
                                                                  &sortiesLiees[i])) &&
                   ok(api->BindOutput(lien, sorties[i], sortiesLiees[i]));
        }
    }
    for (auto _ : state) {
        if (lien != nullptr) {
            if (!ok(api->RunWithBinding(session, nullptr, lien))) break;
            benchmark::DoNotOptimize(tampons[0].data());
            continue;
        }
        OrtValue* in = nullptr;
        OrtValue* out[4] = {};
        if (!ok(api->CreateTensorWithDataAsOrtValue(mem, donnees.data(), donnees.size() * sizeof(float), forme, 4,
                                                    ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &in)))
            break;
        const OrtValue* ins[] = {in};
        const bool ran = ok(api->Run(session, nullptr, entrees, ins, 1, sorties, 4, out));
        float* p = nullptr;
        if (ran)
            if (OrtStatus* st = api->GetTensorMutableData(out[0], reinterpret_cast<void**>(&p))) api->ReleaseStatus(st);
        benchmark::DoNotOptimize(p);
        for (OrtValue* v : out)
            if (v != nullptr) api->ReleaseValue(v);
        api->ReleaseValue(in);
        if (!ran) break;
    }
    for (OrtValue* v : sortiesLiees)
        if (v != nullptr) api->ReleaseValue(v);
    if (entreeLiee != nullptr) api->ReleaseValue(entreeLiee);
    if (lien != nullptr) api->ReleaseIoBinding(lien);
    api->ReleaseMemoryInfo(mem);
    api->ReleaseSession(session);
    api->ReleaseSessionOptions(o);
    api->ReleaseEnv(env);
}
BENCHMARK(BM_CApiBlazeFace)
    ->ArgNames({"fils", "liee"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ChargerEnCache(benchmark::State& state) {
    std::string erreur;
    auto garde = ai::Session::charger(kBlazeFace, ai::Backend::Cpu, &erreur, 1);
    if (!garde) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    for (auto _ : state) {
        auto s = ai::Session::charger(kBlazeFace, ai::Backend::Cpu, &erreur, 1);
        benchmark::DoNotOptimize(s.get());
    }
}
BENCHMARK(BM_ChargerEnCache)->Unit(benchmark::kMicrosecond);

ai::PlanF32 plan(int w, int h) {
    ai::PlanF32 p{w, h, 3, std::vector<float>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < p.data.size(); ++i) p.data[i] = float((i * 7919) % 1024) / 1024.0f;
    return p;
}

void BM_TuilesIdentite24Mpx(benchmark::State& state) {
    const ai::PlanF32 src = plan(6000, 4000);
    ai::OptionsTuilage o{768, 48, 1, false};
    const ai::TraitementPlan identite = [](const ai::PlanF32& t, ai::PlanF32* r, std::string*) {
        *r = t;
        return true;
    };
    ai::RelevePhasesRestauration r;
    o.releve = &r;
    for (auto _ : state) {
        ai::PlanF32 d;
        if (!ai::appliquerParTuiles(src, o, identite, &d, nullptr)) state.SkipWithError("echec");
        benchmark::DoNotOptimize(d.data.data());
    }
    const double n = double(state.iterations());
    state.counters["decoupe_s"] = r.decoupe / n;
    state.counters["traitement_s"] = r.traitement / n;
    state.counters["assemblage_s"] = r.assemblage / n;
}
BENCHMARK(BM_TuilesIdentite24Mpx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor under any tiled pass: the destination made and the source read
// into it once.
void BM_PlancherCopie24Mpx(benchmark::State& state) {
    const ai::PlanF32 src = plan(6000, 4000);
    for (auto _ : state) {
        ai::PlanF32 d = src;
        benchmark::DoNotOptimize(d.data.data());
    }
}
BENCHMARK(BM_PlancherCopie24Mpx)->Unit(benchmark::kMillisecond)->UseRealTime();

long residentKo() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void BM_RestaurerX4(benchmark::State& state) {
    const ai::PlanF32 src = plan(1500, 1000);
    ai::ParametresRestauration p;
    ai::parametresDuCatalogue(ai::kModeleAgrandissement4x, &p);
    p.cpuSeulement = true;
    p.fils = 1;
    ai::RelevePhasesRestauration r;
    ai::PlanF32 d;
    std::string erreur;
    double premierPic = -1;
    for (auto _ : state) {
        const long avant = residentKo();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const long picAvant = u.ru_maxrss;
        ai::PlanF32 sortie;
        if (!ai::restaurerAvecModele(kGraphes + "/plus_proche_x4_256.onnx", p, src, &sortie, &erreur, nullptr, &r))
            state.SkipWithError(erreur.c_str());
        getrusage(RUSAGE_SELF, &u);
        if (premierPic < 0 && u.ru_maxrss > picAvant)
            premierPic = double(u.ru_maxrss - avant) / 1024.0 - double(sortie.data.size() * sizeof(float)) / 1048576.0;
        d = std::move(sortie);
    }
    const double total = r.decoupe + r.traitement + r.assemblage;  // the whole tiled run, loading apart
    state.counters["inference_s"] = r.inference / double(state.iterations());
    state.counters["tuilage_pct"] = 100.0 * (total - r.inference) / r.inference;
    state.counters["pic_Mo"] = premierPic;
}
BENCHMARK(BM_RestaurerX4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_ai_runtime
