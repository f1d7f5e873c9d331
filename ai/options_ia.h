#pragma once
// The AI tools' switches, in one place. Each is read at each call: tests
// and proofs change them while the program runs. A switch that is unset
// reads as std::nullopt where being set to an empty text means something.

#include <optional>
#include <string>

namespace vantorel::ai {

struct OptionsIA {
    std::optional<std::string> cacheModeles;      // ARL_CACHE_MODELES: the models' cache folder
    std::optional<std::string> modelesEmbarques;  // ARL_MODELES_EMBARQUES: the shipped packages' folder
    std::optional<std::string> modelesIntegres;   // ARL_MODELES_INTEGRES: the built-in models' folder
    std::string sourceModeles;                    // ARL_SOURCE_MODELES: a base address for every package
    std::optional<std::string> delaisEssaisMs;    // ARL_DELAIS_ESSAIS_MS: the retry delays, comma-separated
    std::string modeleDeflou;                     // ARL_MODELE_DEFLOU: a deblur graph used instead
    std::string modeleNafnet;                     // ARL_MODELE_NAFNET: a denoise graph used instead
    std::string visuelMagasin;                    // ARL_VISUEL_MAGASIN: the visual search's model store
    std::optional<std::string> deflouProcesseur;  // ARL_DEFLOU_PROCESSEUR: "1" source graph, "0" derived
    std::string personnesModele;                  // ARL_PERSONNES_MODELE: an identity graph used instead
    std::string coremlUnites;                     // ARL_COREML_UNITS: the CoreML compute units
    std::string cacheCoreml;                      // ARL_CACHE_COREML: the compiled models' folder
    bool ortVerbeux = false;                      // ARL_ORT_VERBOSE: the runtime's verbose log
    bool coremlPlan = false;                      // ARL_COREML_PLAN: the compute plan's profile
    bool coremlAccuFp16 = false;                  // ARL_COREML_ACCU_FP16: half-precision accumulation
};

OptionsIA lireOptionsIA();

// The processors the process may run on (its CPU affinity, as taskset sets
// it), at least 1: the ONNX Runtime thread count of a session that asks for
// none. Read once, at the first call; any thread.
int processeursPermisIA();

}  // namespace vantorel::ai
