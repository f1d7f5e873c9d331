// A cut-out model's config.json on arbitrary bytes: never crashes, and an
// accepted contract has a usable input side and positive deviations.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/runtime/outil_detourage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string chemin =
        (std::filesystem::temp_directory_path() / ("arl-fuzz-contrat-" + std::to_string(::getpid()) + ".json")).string();
    {
        std::ofstream out(chemin, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    vantorel::ai::ContratDetourage contrat;
    std::string erreur;
    if (vantorel::ai::lireContratDetourage(chemin, &contrat, &erreur)) {
        if (contrat.tailleEntree < 1 || contrat.tailleEntree > 4096) std::abort();
        for (float s : contrat.ecartType)
            if (!(s > 0)) std::abort();
    } else if (erreur.empty()) {
        std::abort();
    }
    return 0;
}
