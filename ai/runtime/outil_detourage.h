#pragma once
// The matting tool on the inference session: the contract file a matting
// graph may carry beside it, and the loaded graph that mattes a photo.

#include <atomic>
#include <memory>
#include <string>

#include "ai/detoureur.h"

namespace vantorel::ai {

class Session;

// The largest input side a contract may name (a bigger square would not fit
// the memory its input takes).
inline constexpr int32_t kTailleEntreeDetourageMax = 4096;

// Reads a contract file: the defaults when no regular file is there; false
// with "config.json du modèle de détourage : " + the reason when it is not
// a JSON object (comments refused) or a field is wrong. `contrat` (may be
// null) is written only on success.
bool lireContratDetourage(const std::string& cheminConfig, ContratDetourage* contrat, std::string* erreur);
// The same on "config.json" in the graph's folder.
bool contratDuModele(const std::string& cheminGraphe, ContratDetourage* contrat, std::string* erreur);

// A matting graph loaded through the session. Stateless between runs: calls
// on one instance may overlap on several threads.
class DetoureurOnnx final : public Detoureur {
public:
    ~DetoureurOnnx() override;

    // The model modeleDetourageAUtiliser(store, fin) chooses, refused unless
    // its graph's memoised digest is the reference one. Null with a message.
    static std::unique_ptr<DetoureurOnnx> creer(const ModelStore& store, bool fin, std::string* erreur,
                                                Backend backend = Backend::CoreMl);
    static std::unique_ptr<DetoureurOnnx> creer(const ModelStore& store, std::string* erreur,
                                                Backend backend = Backend::CoreMl);
    // Loads a graph and its contract without the digest check.
    static std::unique_ptr<DetoureurOnnx> chargerSansEmpreinte(const std::string& cheminGraphe, Backend backend,
                                                               std::string* erreur);

    ModelId modele() const override { return modele_; }
    const ContratDetourage& contrat() const { return contrat_; }
    bool detourer(const PlanF32& image, MasqueDetourage* masque, const ArretDetourage* arret,
                  std::atomic<int>* progression, std::string* erreur) override;

private:
    DetoureurOnnx(std::unique_ptr<Session> session, ContratDetourage contrat, std::size_t indiceSortie);

    std::unique_ptr<Session> session_;
    ContratDetourage contrat_;
    ModelId modele_ = kModeleDetourageIsnet;
    std::size_t indiceSortie_ = 0;
};

}  // namespace vantorel::ai
