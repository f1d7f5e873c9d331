// The integrated models' manifest and the digest memo on arbitrary bytes:
// the first byte chooses one, the rest is the file. Never crashes, a manifest
// keeps 64-character digests only, and a memoised digest has 64 characters.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/empreintes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dossier = [] {
        const fs::path d = fs::temp_directory_path() / ("arl-fuzz-empreintes-" + std::to_string(::getpid()));
        fs::create_directories(d / "a");
        fs::create_directories(d / "b");
        std::ofstream(d / "hache", std::ios::binary) << "graphe";
        return d;
    }();
    static unsigned tour = 0;
    if (size < 1) return 0;
    const std::string texte(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        const vantorel::ai::ManifesteIntegre m = vantorel::ai::lireManifesteIntegre(texte);
        for (const auto& [nom, empreinte] : m.fichiers)
            if (nom.empty() || empreinte.size() != 64) std::abort();
        if (m.valide && (m.paquet.empty() || m.fichiers.empty())) std::abort();
        return 0;
    }
    // Another folder each time: the memo is read again.
    const fs::path cache = dossier / (++tour % 2 ? "a" : "b");
    std::ofstream(cache / "empreintes.tsv", std::ios::binary | std::ios::trunc) << texte;
    ::setenv("ARL_CACHE_MODELES", cache.c_str(), 1);
    const std::string digest = vantorel::ai::empreinteMemorisee((dossier / "hache").string());
    if (digest.size() != 64) std::abort();
    return 0;
}
