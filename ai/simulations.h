#pragma once
// The film-simulation collection: download, check and install a curated set
// of 28 Hald CLUT tables, in a colour group and a black-and-white group, into
// the film-simulation folder, with an attribution file beside them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/transport_paquet.h"

namespace vantorel::simulations {

struct CollectionInfo {
    std::string cle;
    std::string adresse;  // download address, a build setting
    std::string titre;
    std::string licence;
    std::string auteurs;
    std::string source;
    std::string empreinteSha256;  // empty: none known, and nothing is installed
    int64_t tailleAnnoncee = 0;   // the total shown when the transport knows none
};

const std::vector<CollectionInfo>& catalogue();
const CollectionInfo* infoParCle(const std::string& cle);
// (member in the archive, destination under the folder), in installation order.
const std::vector<std::pair<std::string, std::string>>& curation();
// "Couleur" or "Noir et blanc" / brand / file name (" 2.png" dropped); empty
// when the member has no file name or no brand folder.
std::string destinationDuMembre(const std::string& membre);

class MagasinSimulations {
public:
    explicit MagasinSimulations(std::string racine) : racine(std::move(racine)) {}
    // Curated tables present as non-empty regular files.
    int looksPresents() const;
    bool complet() const;
    std::string racine;
};

enum class PhaseInstallation { Telechargement = 0, Verification = 1, Installation = 2 };

enum class EtatInstallation : int32_t {
    Installe = 0,
    Annule = 1,
    CollectionInconnue = 2,
    AuthenticiteInverifiable = 3,
    SourceIndisponible = 4,
    EmpreinteInattendue = 5,
    ArchiveInvalide = 6,
    EcritureImpossible = 7,
};

struct RapportInstallation {
    EtatInstallation etat = EtatInstallation::Installe;
    std::string message;
    int32_t looksInstalles = 0;
};

// Installs a collection. Two installations into one folder are kept apart by
// a lock file in it: the second waits (or ends cancelled).
class InstallateurSimulations {
public:
    InstallateurSimulations(MagasinSimulations magasin, ai::TransportPaquet* transport)
        : magasin_(std::move(magasin)), transport_(transport) {}
    RapportInstallation installer(const std::string& cle,
                                  const std::function<void(PhaseInstallation, long long, long long)>& progression,
                                  const std::function<bool()>& annuler) const;
    RapportInstallation installerCollection(
        const CollectionInfo& info, const std::function<void(PhaseInstallation, long long, long long)>& progression,
        const std::function<bool()>& annuler) const;

private:
    MagasinSimulations magasin_;
    ai::TransportPaquet* transport_;
};

}  // namespace vantorel::simulations
