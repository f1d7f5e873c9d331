#pragma once
// Reading zip archives (classic layout: no Zip64, no encryption, one
// volume): the central directory, entry names that stay inside their target
// folder, and one entry extracted (stored or deflate) with its size and
// CRC-32 checked. No state; one FILE* serves one call at a time.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::zip {

struct Entree {
    std::string nom;  // bytes as stored, "/" separators, trailing "/" for a folder
    std::uint16_t methode = 0;  // 0 stored, 8 deflate
    std::uint32_t crc = 0;
    std::uint64_t tailleCompressee = 0;
    std::uint64_t tailleDecompressee = 0;
    std::uint64_t decalageEnTete = 0;  // local header offset
};

// The central directory, found from the end record in the last 66,000
// bytes. `entrees` is cleared only once the directory is read; on a failing
// entry the entries before it stay. False with a short French message.
bool lireRepertoire(std::FILE* f, std::vector<Entree>* entrees, std::string* erreur = nullptr);
inline bool lireRepertoire(std::FILE* f, std::vector<Entree>& entrees, std::string* erreur = nullptr) {
    return lireRepertoire(f, &entrees, erreur);
}

// True when the name is not empty, does not begin with "/" or "\", holds no
// ":" and has no ".." component (split on "/").
bool nomDEntreeSur(const std::string& nom);

// Writes the entry into `cible` (missing parents created), checking size and
// CRC-32. `annuler` (may be empty) is asked before each 256 KiB block; a
// cancel gives false with an empty message. On every failure after the
// target was opened it is removed.
bool extraireEntree(std::FILE* f, const Entree& entree, const std::filesystem::path& cible,
                    const std::function<bool()>& annuler = {}, std::string* erreur = nullptr);

}  // namespace vantorel::zip
