/*
 * Turns an aligned face into a vector of unit length by running one graph on the CPU, provided the
 * file's digest equals a reference. The reference comes from the catalogue unless another has been
 * set, and a mutex guards that setting. creer chooses the path, from the options first and the
 * store second, and hands it to creerDepuisFichier, which compares digests before it opens a
 * session. encoder needs that session: it lays the pixels out in planes, runs the graph and
 * normalises the result.
 */
#include "ai/runtime/outil_visage_identite.h"
#include "ai/options_ia.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"


namespace vantorel::ai {

namespace {

std::mutex& verrouEmpreinteIdentite() {
    static std::mutex m;
    return m;
}

// Set by poserEmpreinteReferenceIdentite; else the catalogue's reference.
std::optional<std::string>& empreinteIdentite() {
    // No value means no override. That differs from an override holding an empty string, which
    // wins over the catalogue and makes creerDepuisFichier refuse the graph.
    static std::optional<std::string> e;
    return e;
}

// Returns false so that a caller can set the message and fail in one statement; erreur may be
// null.
bool echecIdentite(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

std::string empreinteReferenceIdentite() {
    std::lock_guard<std::mutex> l(verrouEmpreinteIdentite());
    if (empreinteIdentite()) return *empreinteIdentite();
    const ModelInfo* info = infoDuModele(kModeleIdentite);
    return info != nullptr ? info->empreinteGraphe : std::string();
}

void poserEmpreinteReferenceIdentite(const std::string& empreinte) {
    std::lock_guard<std::mutex> l(verrouEmpreinteIdentite());
    empreinteIdentite() = empreinte;
}

void oublierEmpreinteReferenceIdentite() {
    std::lock_guard<std::mutex> l(verrouEmpreinteIdentite());
    empreinteIdentite().reset();
}

struct EncodeurIdentiteOnnx::Prive {
    std::unique_ptr<Session> session;
};

EncodeurIdentiteOnnx::EncodeurIdentiteOnnx() : p_(std::make_unique<Prive>()) {}
EncodeurIdentiteOnnx::~EncodeurIdentiteOnnx() = default;

std::unique_ptr<EncodeurIdentiteOnnx> EncodeurIdentiteOnnx::creerDepuisFichier(const std::string& chemin,
                                                                             std::string* erreur) {
    std::error_code ec;
    // The error_code overload returns false where the other would throw, so a path that can't be
    // examined ends in the same message as an absent file.
    if (chemin.empty() || !std::filesystem::is_regular_file(chemin, ec)) {
        echecIdentite(erreur, "modèle d'identité non installé (" + chemin + " absent)");
        return nullptr;
    }
    std::string message;
    const std::string empreinte = empreinteMemorisee(chemin, &message);
    const std::string reference = empreinteReferenceIdentite();
    // Two empty strings would compare equal, so emptiness is tested first: no digest and no
    // reference must not count as a match.
    if (empreinte.empty() || reference.empty() || empreinte != reference) {
        echecIdentite(erreur, "modèle d'identité refusé : empreinte inattendue pour " + chemin + " (" +
                                  (empreinte.empty() ? message : empreinte) + ")");
        return nullptr;
    }
    auto e = std::make_unique<EncodeurIdentiteOnnx>();
    e->p_->session = Session::charger(chemin, Backend::Cpu, erreur, 1, false, false, "ALL", {});
    if (!e->p_->session) return nullptr;
    return e;
}

std::unique_ptr<EncodeurIdentiteOnnx> EncodeurIdentiteOnnx::creer(const ModelStore& store, std::string* erreur) {
    // A path forced by the options skips the store's presence test but still goes through the
    // digest comparison.
    if (const std::string force = lireOptionsIA().personnesModele; !force.empty()) return creerDepuisFichier(force, erreur);
    if (!store.present(kModeleIdentite)) {
        const FichierFourni f = paquetEmbarque(kModeleIdentite);
        echecIdentite(erreur, !f.message.empty() ? f.message
                                                 : "Le modèle de reconnaissance des personnes n'est pas installé. "
                                                   "Il se télécharge une fois, depuis le volet Personnes.");
        return nullptr;
    }
    return creerDepuisFichier(store.chemin(kModeleIdentite), erreur);
}

bool EncodeurIdentiteOnnx::encoder(const PlanF32& visage, std::vector<float>* vecteur, std::string* erreur) {
    if (vecteur == nullptr) return echecIdentite(erreur, "sortie nulle");
    // Cleared before the other checks and filled after the last one, so a failed call leaves an
    // empty vector and not the previous face's numbers.
    vecteur->clear();
    constexpr int n = kCoteVisageAligne;
    if (visage.width != n || visage.height != n || visage.channels != 3 ||
        visage.data.size() != std::size_t(n) * n * 3)
        return echecIdentite(erreur, "visage aligné incohérent (112 x 112 RGB attendu)");
    if (!p_->session) return echecIdentite(erreur, "session non chargee");
    TensorF32 entree;
    entree.forme = {1, 3, n, n};
    entree.valeurs.resize(std::size_t(3) * n * n);
    const std::size_t plan = std::size_t(n) * n;
    // Interleaved RGB becomes three consecutive planes, scaled by 255. With a side of 112 a plane
    // holds 12544 values, so the green of pixel 1 moves from data[4] to valeurs[12545].
    for (std::size_t i = 0; i < plan; ++i)
        for (std::size_t k = 0; k < 3; ++k) entree.valeurs[k * plan + i] = visage.data[3 * i + k] * 255.0f;
    TensorF32 sortie;
    if (!p_->session->executer(entree, &sortie, erreur)) return false;
    if (sortie.valeurs.size() != std::size_t(kTailleVecteurIdentite))
        return echecIdentite(erreur, "sortie du modèle d'identité inattendue");
    double s = 0;
    for (float v : sortie.valeurs) s += double(v) * double(v);
    // Written as !(s > 0) so that a NaN sum is refused as well as a zero one, which would divide
    // by zero below.
    if (!(s > 0) || !std::isfinite(s)) return echecIdentite(erreur, "vecteur d'identité nul");
    // An output of (3, 4, 0, ...) gives s = 25 and becomes (0.6, 0.8, 0, ...), so the dot product
    // of two results is their cosine.
    const double inverse = 1.0 / std::sqrt(s);
    vecteur->resize(sortie.valeurs.size());
    for (std::size_t k = 0; k < sortie.valeurs.size(); ++k) (*vecteur)[k] = float(double(sortie.valeurs[k]) * inverse);
    return true;
}

std::shared_ptr<EncodeurIdentite> FabriqueOutilsOnnx::identite(const ModelStore& store, std::string* erreur,
                                                               const std::atomic<bool>*) {
    return EncodeurIdentiteOnnx::creer(store, erreur);
}

}  // namespace vantorel::ai
