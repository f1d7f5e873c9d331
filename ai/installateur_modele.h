#pragma once
// Installing one model package into the store: from the copy provided with
// the program or through an injected transport, resuming a partial
// download, retrying on a schedule over several sources, checking the
// package's reference digest before anything is extracted, extracting only
// the model's folder of the archive into a staging folder and swapping it in
// while the previous version waits aside until the new one is verified. The
// whole installation of a model runs under its lock (journal_magasin.h).

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "ai/model_catalogue.h"
#include "ai/model_store.h"
#include "ai/transport_paquet.h"

namespace vantorel::ai {

enum class EtatInstallation {
    Installe = 0,
    Annule = 1,
    ModeleInconnu = 2,
    AuthenticiteInverifiable = 3,
    SourceIndisponible = 4,
    EmpreinteInattendue = 5,
    PaquetInvalide = 6,
    EcritureImpossible = 7,
    MagasinRefuse = 8,
};

enum class PhaseInstallation { Telechargement = 0, Verification = 1, Installation = 2 };

struct RapportInstallation {
    EtatInstallation etat = EtatInstallation::Installe;
    std::string message;  // for the user; empty on a plain success and on a cancel
    int essais = 0;       // transfer calls made
};

using ProgressionInstallation = std::function<void(PhaseInstallation, long long, long long)>;

// Copies a package provided with the program; it never resumes.
class TransportEmbarque final : public TransportPaquet {
public:
    explicit TransportEmbarque(std::string chemin) : chemin_(std::move(chemin)) {}
    ~TransportEmbarque() override;
    bool transfererComplet(const std::string& source, const std::string& destination,
                           const std::function<void(long long, long long)>& progression,
                           const std::function<bool()>& annuler, std::string* message) override;

private:
    std::string chemin_;
};

class InstallateurModele {
public:
    InstallateurModele(ModelStore magasin, TransportPaquet* transport);

    ModelStore magasin;
    TransportPaquet* transport = nullptr;  // not owned, may be null
    std::vector<int> delais;               // ms between download rounds
    // The folder renames of the swap (set aside, staging into place); a
    // failing one can be injected.
    std::function<void(const std::filesystem::path&, const std::filesystem::path&, std::error_code&)> renommer;

    RapportInstallation installer(ModelId id, const ProgressionInstallation& progression,
                                  const std::function<bool()>& annuler) const;
    RapportInstallation installerPaquet(const ModelInfo& info, const ProgressionInstallation& progression,
                                        const std::function<bool()>& annuler) const;
    RapportInstallation extraireDuPaquetEmbarque(ModelId id) const;
    RapportInstallation extraireDuPaquetEmbarque(const ModelInfo& info) const;

private:
    RapportInstallation installerInterne(const ModelInfo& info, const ProgressionInstallation& progression,
                                         const std::function<bool()>& annuler, bool embarqueSeulement) const;
};

// The store's extraction of provided packages through the installer (for
// installerExtracteurPaquetEmbarque).
bool extraireAvecInstallateur(const ModelStore& magasin, ModelId id, std::string* erreur);

}  // namespace vantorel::ai
