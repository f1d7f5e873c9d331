#pragma once
// Reading zip archives: the central directory (no Zip64), entry names that
// stay inside their target folder, and one entry extracted (stored or
// deflate), its size and CRC-32 checked. No state; any thread, one FILE* per
// thread.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::zip {

struct Entree {
    std::string nom;  // bytes as stored
    std::uint16_t methode = 0;  // 0 stored, 8 deflate
    std::uint16_t drapeaux = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t tailleCompressee = 0;
    std::uint64_t tailleDecompressee = 0;
    std::uint64_t decalageEnTete = 0;  // local header offset
};

// The central directory, found from the end record in the last 66,000
// bytes. False with "archive illisible", "archive tronquee", "ce fichier
// n'est pas une archive valide", "repertoire central illisible",
// "repertoire central tronque", "repertoire central corrompu", "archive au
// format Zip64, non pris en charge" or "entree au format Zip64, non pris en
// charge : " + name.
bool lireRepertoire(std::FILE* f, std::vector<Entree>& entrees, std::string* erreur = nullptr);

// True when the name is not empty, does not begin with "/" or "\", holds no
// ":" and has no ".." component.
bool nomDEntreeSur(const std::string& nom);

// Writes the entry into cible (missing parents created), checking size and
// CRC-32; false with the reason, the partly written target removed. annuler
// may be empty.
bool extraireEntree(std::FILE* f, const Entree& entree, const std::filesystem::path& cible,
                    const std::function<bool()>& annuler = {}, std::string* erreur = nullptr);

}  // namespace vantorel::zip
