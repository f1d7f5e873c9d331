// The depth estimator over the depth graph, run through the inference
// session on the CPU with run options a stop can terminate.

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "ai/empreintes.h"
#include "ai/estimateur_profondeur.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {

namespace {

using HorlogeProfondeur = std::chrono::steady_clock;

bool echecProfondeur(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// The session is the only state kept between calls; buffers and measurements are locals of
// estimer.
class EstimateurProfondeurOnnx final : public EstimateurProfondeur {
public:
    explicit EstimateurProfondeurOnnx(std::unique_ptr<Session> session) : session_(std::move(session)) {}

    bool estimer(const PlanF32& image, CarteProfondeur* carte, MesureProfondeur* mesure, ArretProfondeur* arret,
                 std::atomic<int>* progression, std::string* erreur) override;

private:
    std::unique_ptr<Session> session_;
};

// The map has the size of the working image, so a source with a side over 1024 gets a map at the
// reduced size, not its own. A stop returns false with erreur empty, which sets it apart from the
// failures that carry a message.
bool EstimateurProfondeurOnnx::estimer(const PlanF32& image, CarteProfondeur* carte, MesureProfondeur* mesure,
                                       ArretProfondeur* arret, std::atomic<int>* progression, std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    if (carte == nullptr) return echecProfondeur(erreur, "sortie nulle");
    *carte = CarteProfondeur{};
    // Each factor is widened before multiplying: 40000 x 40000 x 3 is 4.8 billion, beyond a 32-bit
    // int.
    if (image.width < 1 || image.height < 1 || image.channels != 3 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return echecProfondeur(erreur, "image incohérente (RGB attendu)");
    const auto arrete = [arret] { return arret != nullptr && arret->demande(); };
    if (progression != nullptr) progression->store(1, std::memory_order_release);
    // An image that fits is read in place rather than copied.
    PlanF32 reduite;
    if (std::max(image.width, image.height) > 1024) reduite = reduireAuGrandCote(image, 1024);
    // A width of 0 marks that no reduction took place, so travail then refers to the caller's own
    // image.
    const PlanF32& travail = reduite.width > 0 ? reduite : image;
    const int W = travail.width, H = travail.height;
    int w = 0, h = 0;
    tailleEntreeProfondeur(W, H, &w, &h);
    if (arrete()) return false;

    // Resampled to the input size, then planar and normalised.
    const std::size_t n = std::size_t(w) * std::size_t(h);
    std::vector<float> entrelace(n * 3);
    reechantillonnerBilineaire(travail.data.data(), W, H, 3, entrelace.data(), w, h);
    TensorF32 entree;
    entree.forme = {1, 3, h, w};
    entree.valeurs.resize(n * 3);
    constexpr float kMoyennes[3] = {0.485f, 0.456f, 0.406f}, kEcarts[3] = {0.229f, 0.224f, 0.225f};
    for (int c = 0; c < 3; ++c) {
        // Each channel fills its own run of n values, while the source interleaves them: value i
        // of channel 1 is read at i * 3 + 1 and written at n + i.
        float* d = entree.valeurs.data() + n * std::size_t(c);
        const float m = kMoyennes[c], e = kEcarts[c];
        // A red value of 1.0 becomes (1 - 0.485) / 0.229, about 2.249.
        for (std::size_t i = 0; i < n; ++i) d[i] = (entrelace[i * 3 + std::size_t(c)] - m) / e;
    }
    if (arrete()) return false;

    const HorlogeProfondeur::time_point debut = HorlogeProfondeur::now();
    ArretExecution arretExecution;
    // Without a stop object both callbacks stay empty. With one, it receives the function that
    // ends the run in progress, which polling between steps could not interrupt.
    if (arret != nullptr) {
        arretExecution.inscrire = [arret](std::function<void()> terminer) {
            return arret->enregistrerExecution(std::move(terminer));
        };
        arretExecution.retirer = [arret] { arret->retirerExecution(); };
    }
    if (progression != nullptr) progression->store(2, std::memory_order_release);
    std::vector<TensorF32> sorties;
    std::string message;
    const bool ok = session_->executerArretable({{"pixel_values", &entree}}, {}, {"predicted_depth"}, &sorties,
                                                arretExecution, &message);
    const HorlogeProfondeur::time_point fin = HorlogeProfondeur::now();
    // The stop is tested before ok because a terminated run also fails, and would otherwise be
    // reported as an inference error.
    if (arrete()) return false;
    if (!ok) return echecProfondeur(erreur, "inférence du modèle de profondeur : " + message);
    if (progression != nullptr) progression->store(3, std::memory_order_release);
    const TensorF32& sortie = sorties.front();
    // The map is read as h rows of w values, so both sides and the total count must match before
    // the raw pointer is passed on.
    if (sortie.forme.size() != 3 || sortie.forme[1] != h || sortie.forme[2] != w || sortie.valeurs.size() != n)
        return echecProfondeur(erreur, "sortie du modèle de profondeur inattendue");
    MesureProfondeur locale;
    locale.largeurEntree = w;
    locale.hauteurEntree = h;
    // Counting in nanoseconds keeps the fraction: 12,345,678 ns gives 12.345678 ms. Resampling and
    // normalisation are outside the interval.
    locale.dureeMs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(fin - debut).count()) / 1e6;
    const CarteProfondeur aLEntree = normaliserDisparite(sortie.valeurs.data(), w, h, &locale);
    *carte = redimensionnerCarte(aLEntree, W, H);
    if (carte->largeur < 1) return false;
    // The measurement is copied out only on success; on any failure the caller's mesure is left as
    // it was.
    if (mesure != nullptr) *mesure = locale;
    return true;
}

}  // namespace

std::unique_ptr<EstimateurProfondeur> EstimateurProfondeur::creer(const ModelStore& magasin, std::string* erreur) {
    if (!magasin.present(kModeleProfondeur)) {
        echecProfondeur(erreur, messageModeleProfondeurAbsent());
        return nullptr;
    }
    return creerDepuisFichier(magasin.chemin(kModeleProfondeur), erreur);
}

std::unique_ptr<EstimateurProfondeur> EstimateurProfondeur::creerDepuisFichier(const std::string& cheminGraphe,
                                                                                std::string* erreur) {
    std::error_code ec;
    // The error_code overload turns a filesystem error into false instead of an exception, so an
    // unreadable path gives the same message as a missing file.
    if (!std::filesystem::is_regular_file(cheminGraphe, ec)) {
        echecProfondeur(erreur, messageModeleProfondeurAbsent());
        return nullptr;
    }
    const ModelInfo* info = infoDuModele(kModeleProfondeur);
    const std::string reference = info != nullptr ? info->empreinteGraphe : std::string();
    const std::string empreinte = empreinteMemorisee(cheminGraphe);
    // A model without a catalogue record has an empty reference. The length test refuses it, where
    // equality alone would accept an empty digest.
    if (reference.size() != 64 || empreinte != reference) {
        echecProfondeur(erreur, "Le modèle d'estimation de la profondeur est refusé (empreinte inattendue pour " +
                          cheminGraphe + "). Réinstallez-le depuis cette section.");
        return nullptr;
    }
    std::string message;
    std::unique_ptr<Session> session = Session::charger(cheminGraphe, Backend::Cpu, &message, 0);
    if (!session) {
        echecProfondeur(erreur, "chargement du modèle de profondeur : " + message);
        return nullptr;
    }
    // estimer feeds one tensor and asks for one back, so a graph of another shape is turned away
    // here rather than at the first estimate.
    if (session->nomsEntree().size() != 1 || session->nomsSortie().size() != 1) {
        echecProfondeur(erreur, "graphe du modèle de profondeur inattendu");
        return nullptr;
    }
    return std::make_unique<EstimateurProfondeurOnnx>(std::move(session));
}

std::shared_ptr<EstimateurProfondeur> FabriqueOutilsOnnx::profondeur(const ModelStore& store, std::string* erreur,
                                                                     const std::atomic<bool>* annule) {
    // The flag is read once, before the load starts; a cancel gives null and leaves erreur
    // untouched.
    if (annule != nullptr && annule->load()) return nullptr;
    return EstimateurProfondeur::creer(store, erreur);
}

}  // namespace vantorel::ai
