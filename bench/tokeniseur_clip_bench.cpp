// The CLIP tokeniser on the test files' CLIP-shaped vocabulary: loading the
// vocabulary and merges, and encoding a 60-word description.
//
//   taskset -c 0,1 build/bench/arl_bench_tokeniseur_clip

#include <benchmark/benchmark.h>

#include <string>

#include "ai/runtime/tokeniseur_clip.h"
#include "tests/support/chemin_construction.h"

namespace banc_tokeniseur_clip {

namespace {

using vantorel::ai::TokeniseurClip;

// Times two separate costs: building the tokeniser from its two files, and encoding one fixed text
// with a tokeniser that is already built. Both benchmarks read these paths, which are put together
// once during static initialisation, so building the strings is not measured.
const std::string kVocabulaireBanc = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_CLIP) + "/vocab.json";
const std::string kFusionsBanc = vantorel::testsupport::cheminConstruit(ARL_BENCH_GRAPHES_CLIP) + "/merges.txt";

void BM_ChargerTokeniseur(benchmark::State& state) {
    std::string erreur;
    for (auto _ : state) {
        auto t = TokeniseurClip::charger(kVocabulaireBanc, kFusionsBanc, &erreur);
        // A failed load marks the run as an error with the loader's message. The rest of this pass
        // still runs, but the null result is only kept alive, never dereferenced.
        if (!t) state.SkipWithError(erreur.c_str());
        benchmark::DoNotOptimize(t);
    }
}
// Wall time is reported, so time spent waiting for the disk counts as well.
BENCHMARK(BM_ChargerTokeniseur)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncoderSoixanteMots(benchmark::State& state) {
    std::string erreur;
    const auto t = TokeniseurClip::charger(kVocabulaireBanc, kFusionsBanc, &erreur);
    // The loop below dereferences t without a test, so a failed load has to leave here.
    if (!t) {
        state.SkipWithError(erreur.c_str());
        return;
    }
    // 60 words, some known whole, some cut into pieces, accents included.
    const std::string texte =
        "Une plage de sable blanc au soleil couchant, la mer calme et un chien rouge qui court vers "
        "l'église du village ; au loin la montagne, le ciel bleu sans nuage, une ville endormie, "
        "des bateaux de pêche colorés, un portrait de famille souriante devant la photo d'un phare "
        "ancien, les mouettes au-dessus des vagues, un chat noir sur le muret de pierre sèche et "
        "quelques promeneurs en 2024";
    for (auto _ : state) benchmark::DoNotOptimize(t->encoder(texte));
}
BENCHMARK(BM_EncoderSoixanteMots)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

}  // namespace banc_tokeniseur_clip
