// The zip reader on any bytes: the central directory, then every entry with
// a safe name extracted into a private folder (stored or deflate, size and
// CRC checked).

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/zip_lecture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dossier = [] {
        std::string m = (std::filesystem::temp_directory_path() / "arl-fuzz-zip-XXXXXX").string();
        return ::mkdtemp(m.data()) ? m : std::string();
    }();
    if (dossier.empty()) return 0;
    std::FILE* f = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!f) return 0;
    std::vector<vantorel::zip::Entree> entrees;
    std::string erreur;
    if (vantorel::zip::lireRepertoire(f, entrees, &erreur)) {
        int n = 0;
        for (const auto& e : entrees) {
            if (!vantorel::zip::nomDEntreeSur(e.nom) || e.tailleDecompressee > (1u << 24) || ++n > 8) continue;
            const std::filesystem::path cible = std::filesystem::path(dossier) / "sortie";
            vantorel::zip::extraireEntree(f, e, cible, {}, &erreur);
            std::error_code ec;
            std::filesystem::remove(cible, ec);
        }
    }
    std::fclose(f);
    return 0;
}
