#pragma once
// The 19 models this program knows: a key, the package that carries each one
// and the graph inside it, titles, licences and credits, reference digests,
// the geometry and load settings the tools feed them with, and where a
// package is downloaded from. The records are compiled in; only the reference
// digests can be set, by test and demonstration builds.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ai/model_store.h"

namespace vantorel::ai {

struct ModelInfo {
    ModelId id = -1;
    std::string cle;              // stable key, unique
    std::string paquet;           // package file (".dtmodel"); records may share one
    std::string fichier;          // graph file inside the package and the model's folder
    std::string titre;            // French, plain ASCII
    std::string licence;          // "MIT" or "Apache-2.0"
    std::string credits;          // one line
    std::string empreintePaquet;  // SHA-256 of the package, 64 lower-case hex digits; empty: none known
    int32_t cote = 0;             // input side in pixels (the text model: tokens); 0: no image
    int32_t facteur = 1;          // output size / input size
    int32_t canauxEntree = 3;
    int32_t canauxSortie = 3;     // or the length of the output vector
    bool cpuSeulement = false;
    bool conserverMoyenne = false;
    bool mlProgram = false;
    std::string fichierDerive;     // half-precision graph beside the graph; empty: none
    std::string empreinteDerivee;  // its SHA-256; empty: none known
    std::string empreinteGraphe;   // SHA-256 of the graph file the tools check at loading; empty: none known
    std::string unitesCoreML;      // "ALL" or "CPUAndGPU"
    std::vector<std::string> adresses;  // explicit download addresses, tried first
    uint32_t alternative = 0;      // non-zero: installed only on its own request
};

// The table, in its fixed order (ids 0 to 14, 18, 15, 17, 16). Built on
// first use, read-only afterwards; any thread.
const std::vector<ModelInfo>& catalogue();

// The record of an id or of a key (exact bytes), or null. The pointer stays
// valid for the life of the process. Any thread.
const ModelInfo* infoDuModele(ModelId id);
const ModelInfo* infoParCle(const std::string& cle);

// The release tag of the packages served by the outside project.
const char* releaseAmont();
// The upstream download address of the record's package.
std::string urlAmontDuPaquet(const ModelInfo& info);
// The addresses to try, in order: the record's own, else the one base of
// ARL_SOURCE_MODELES, else the upstream address and, for the three packages
// the outside project also serves by asset number, that asset's address.
std::vector<std::string> adressesAmontDuPaquet(const ModelInfo& info);
// Milliseconds between download attempts: 2000, 8000, 30000, or the list of
// ARL_DELAIS_ESSAIS_MS (items split on ",", empty ones skipped, atoi, below 1
// counts as 0).
std::vector<int> delaisEntreEssaisParDefaut();
// The announced size of a package file in bytes; 0 for a name not in the table.
int64_t tailleAnnonceeDuPaquet(const std::string& paquet);

// Sets the reference digests by file name: a package file name gives the
// digest of every record of that package, the name of a derived graph gives
// that record's derived digest, the name of a graph file the digest the
// tools check that graph against; names not listed are cleared. False, and
// nothing changed, when a digest is not 64 lower-case hex digits or a name
// is unknown. Builds fill the table from ARL_EMPREINTES_MODELES at start;
// tests call this before other threads read the catalogue.
bool poserEmpreintesDeReference(const std::map<std::string, std::string>& parNom);

}  // namespace vantorel::ai
