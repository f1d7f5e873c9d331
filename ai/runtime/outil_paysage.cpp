// The landscape segmenter over the panoptic graph, run through the
// inference session on the CPU with run options a stop can terminate.

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/runtime/analyse_paysage.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/session.h"
#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {

namespace {

using HorlogePaysage = std::chrono::steady_clock;

bool echecPaysage(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

class SegmenteurSemantiqueOnnx final : public SegmenteurSemantique {
public:
    explicit SegmenteurSemantiqueOnnx(std::unique_ptr<Session> session) : session_(std::move(session)) {
        masque_.forme = {1, 64, 64};
        masque_.valeurs.assign(64 * 64, 1);
    }

    bool analyser(const PlanF32& image, AnalyseSemantique* analyse, ArretSemantique* arret,
                  std::atomic<int>* progression, std::string* erreur) override;

private:
    std::unique_ptr<Session> session_;
    TensorI64 masque_;  // "pixel_mask": read by every run, never written
};

bool SegmenteurSemantiqueOnnx::analyser(const PlanF32& image, AnalyseSemantique* analyse, ArretSemantique* arret,
                                        std::atomic<int>* progression, std::string* erreur) {
    if (erreur != nullptr) erreur->clear();
    if (analyse == nullptr) return echecPaysage(erreur, "sortie nulle");
    *analyse = AnalyseSemantique{};
    if (image.width < 1 || image.height < 1 || image.channels != 3 ||
        image.data.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return echecPaysage(erreur, "image incohérente (RGB attendu)");
    const auto arrete = [arret] { return arret != nullptr && arret->demande(); };
    if (progression != nullptr) progression->store(1);
    // An image that fits is read in place rather than copied.
    PlanF32 reduite;
    if (std::max(image.width, image.height) > 1024) reduite = reduireAuGrandCote(image, 1024);
    const PlanF32& travail = reduite.width > 0 ? reduite : image;
    const int W = travail.width, H = travail.height;
    if (arrete()) return false;

    const std::size_t n = std::size_t(W) * std::size_t(H);
    TensorF32 entree;
    entree.forme = {1, 3, H, W};
    entree.valeurs.resize(n * 3);
    constexpr float kMoyennes[3] = {0.485f, 0.456f, 0.406f}, kEcarts[3] = {0.229f, 0.224f, 0.225f};
    for (int c = 0; c < 3; ++c) {
        float* d = entree.valeurs.data() + n * std::size_t(c);
        const float* s = travail.data.data() + c;
        const float m = kMoyennes[c], e = kEcarts[c];
        for (std::size_t i = 0; i < n; ++i) d[i] = (s[i * 3] - m) / e;
    }
    const HorlogePaysage::time_point debut = HorlogePaysage::now();
    ArretExecution arretExecution;
    if (arret != nullptr) {
        arretExecution.inscrire = [arret](std::function<void()> terminer) {
            return arret->enregistrerExecution(std::move(terminer));
        };
        arretExecution.retirer = [arret] { arret->retirerExecution(); };
    }
    if (progression != nullptr) progression->store(2);
    std::vector<TensorF32> sorties;
    std::string message;
    const bool ok = session_->executerArretable({{"pixel_values", &entree}}, {{"pixel_mask", &masque_}},
                                                {"logits", "pred_masks"}, &sorties, arretExecution, &message);
    analyse->dureeMs = double(std::chrono::duration_cast<std::chrono::nanoseconds>(HorlogePaysage::now() - debut).count()) / 1e6;
    if (!ok) return arrete() ? false : echecPaysage(erreur, "inférence du modèle des éléments du paysage : " + message);
    if (arrete()) return false;
    if (progression != nullptr) progression->store(3);
    const TensorF32& logits = sorties[0];
    const TensorF32& masques = sorties[1];
    if (logits.forme.size() != 3 || logits.forme[2] != 251 || masques.forme.size() != 4 ||
        masques.forme[1] != logits.forme[1] || masques.forme[2] < 1 || masques.forme[3] < 1 ||
        !logits.coherent() || !masques.coherent() || logits.forme[0] != 1 || masques.forme[0] != 1)
        return echecPaysage(erreur, "sorties du modèle des éléments du paysage inattendues");
    remplirAnalyseSemantique(logits.valeurs.data(), masques.valeurs.data(), int(logits.forme[1]),
                             int(masques.forme[3]), int(masques.forme[2]), W, H, analyse);
    return true;
}

}  // namespace

std::unique_ptr<SegmenteurSemantique> SegmenteurSemantique::creer(const ModelStore& magasin, std::string* erreur) {
    if (!magasin.present(kModelePaysage)) {
        echecPaysage(erreur, messageModelePaysageAbsent());
        return nullptr;
    }
    return creerDepuisFichier(magasin.chemin(kModelePaysage), erreur);
}

std::unique_ptr<SegmenteurSemantique> SegmenteurSemantique::creerDepuisFichier(const std::string& cheminGraphe,
                                                                                std::string* erreur) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(cheminGraphe, ec)) {
        echecPaysage(erreur, messageModelePaysageAbsent());
        return nullptr;
    }
    const ModelInfo* info = infoDuModele(kModelePaysage);
    const std::string reference = info != nullptr ? info->empreinteGraphe : std::string();
    const std::string empreinte = empreinteMemorisee(cheminGraphe);
    if (reference.size() != 64 || empreinte != reference) {
        echecPaysage(erreur, "Le modèle des éléments du paysage est refusé (empreinte inattendue pour " + cheminGraphe +
                          "). Réinstallez-le depuis ce menu.");
        return nullptr;
    }
    std::string message;
    std::unique_ptr<Session> session = Session::charger(cheminGraphe, Backend::Cpu, &message, 0);
    if (!session) {
        echecPaysage(erreur, "chargement du modèle des éléments du paysage : " + message);
        return nullptr;
    }
    if (session->nomsEntree().size() != 2 || session->nomsSortie().size() != 3) {
        echecPaysage(erreur, "graphe du modèle des éléments du paysage inattendu");
        return nullptr;
    }
    return std::make_unique<SegmenteurSemantiqueOnnx>(std::move(session));
}

std::shared_ptr<SegmenteurSemantique> FabriqueOutilsOnnx::paysage(const ModelStore& store, std::string* erreur,
                                                                  const std::atomic<bool>* annule) {
    if (annule != nullptr && annule->load()) return nullptr;
    return SegmenteurSemantique::creer(store, erreur);
}

}  // namespace vantorel::ai
