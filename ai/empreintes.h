#pragma once
// File digests (SHA-256, memoised per file identity in "empreintes.tsv" of
// the model cache folder) and the models provided with the program: the
// packages of its "modeles" resource folder and the model folders of its
// "models" resource folder with their manifest "EMPREINTES.txt". Any thread.

#include <functional>
#include <map>
#include <string>

#include "ai/model_store.h"

namespace vantorel::ai {

struct ModelInfo;

// The compiled-model folder: ARL_CACHE_MODELES when set (even empty), else
// $XDG_CACHE_HOME (else ~/.cache) joined with "Ardelune/Ardelune
// Studio/modeles"; empty when none can be named.
std::string dossierCacheModeles();

// 64 lower-case hex digits, or empty with "fichier illisible : " or "erreur
// de lecture : " + path.
std::string sha256DuFichier(const std::string& chemin, std::string* erreur = nullptr);
// The same, asking `arreter` between blocks of 1 MiB: empty, with "lecture
// interrompue", once it answers true.
std::string sha256DuFichier(const std::string& chemin, std::string* erreur, const std::function<bool()>& arreter);
// The same digest, memoised by path, size and modification time; files of
// 1 MiB or more are also remembered across processes.
std::string empreinteMemorisee(const std::string& chemin, std::string* erreur = nullptr);
// path TAB size TAB seconds.nanoseconds, from stat; empty when stat fails.
std::string cleDeFichier(const std::string& chemin);

enum class EtatFourni { Absent = 0, Valide = 1, Endommage = 2 };

struct FichierFourni {
    EtatFourni etat = EtatFourni::Absent;
    std::string chemin;   // the file concerned, may be set when Absent
    std::string message;  // user-facing, only when Endommage
};

struct ManifesteIntegre {
    bool valide = false;
    std::string paquet;
    std::map<std::string, std::string> fichiers;  // name -> digest
};
// Parses a manifest text ("paquet <digest>" and "<digest>  <name>" lines).
ManifesteIntegre lireManifesteIntegre(const std::string& texte);

// ARL_MODELES_EMBARQUES when set (even empty), else
// "<program folder>/../share/ardelune-studio/modeles".
std::string dossierModelesEmbarques();
// ARL_MODELES_INTEGRES when set (even empty), else the "models" folder beside
// the default "modeles" folder when it is a directory, else empty.
std::string dossierModelesIntegres();

FichierFourni paquetEmbarque(const ModelInfo& info);
FichierFourni paquetEmbarque(ModelId id);
bool fourniAvecLApplication(ModelId id);

// With `verifier` the graph is hashed (through the memo); without, only a
// digest already memoised is compared.
FichierFourni modeleIntegre(const ModelInfo& info, bool verifier);
FichierFourni modeleIntegre(ModelId id, bool verifier);
bool integreALApplication(ModelId id);

}  // namespace vantorel::ai
