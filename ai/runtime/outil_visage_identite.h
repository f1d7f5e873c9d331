#pragma once
// The program's identity encoder: the catalogue's identity graph, accepted
// only when its file carries the reference digest, run on the CPU.

#include <memory>
#include <string>
#include <vector>

#include "ai/identite.h"
#include "ai/model_store.h"

namespace vantorel::ai {

class Session;

inline constexpr ModelId kModeleIdentite = 10;

// The SHA-256 an identity graph must carry (64 lower-case hex digits; the
// catalogue's graph digest of the identity record, set from
// ARL_EMPREINTES_MODELES, empty when none is known, and then every graph is
// refused). Any thread.
std::string empreinteReferenceIdentite();
// Replaces it; for tests, before other threads create encoders.
void poserEmpreinteReferenceIdentite(const std::string& empreinte);
// Drops the one set above: the catalogue's gives it again.
void oublierEmpreinteReferenceIdentite();

class EncodeurIdentiteOnnx final : public EncodeurIdentite {
public:
    // No session: encoder fails.
    EncodeurIdentiteOnnx();
    ~EncodeurIdentiteOnnx() override;
    EncodeurIdentiteOnnx(const EncodeurIdentiteOnnx&) = delete;
    EncodeurIdentiteOnnx& operator=(const EncodeurIdentiteOnnx&) = delete;

    // The graph at `chemin`, refused unless it is a regular file with the
    // reference digest; null with a French message otherwise.
    static std::unique_ptr<EncodeurIdentiteOnnx> creerDepuisFichier(const std::string& chemin, std::string* erreur);
    // ARL_PERSONNES_MODELE when set and not empty, else the store's identity
    // model (null with the package's warning or the not-installed message
    // when it is missing).
    static std::unique_ptr<EncodeurIdentiteOnnx> creer(const ModelStore& store, std::string* erreur);

    using EncodeurIdentite::encoder;
    bool encoder(const PlanF32& visage, std::vector<float>* vecteur, std::string* erreur) override;

private:
    struct Prive;
    std::unique_ptr<Prive> p_;
};

}  // namespace vantorel::ai
