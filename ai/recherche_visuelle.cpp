#include "ai/recherche_visuelle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace vantorel {

namespace {

std::atomic<visuel::MoteurVisuel*> gMoteurVisuel{nullptr};

bool visuelEchec(std::string* erreur, const std::string& message) {
    if (erreur) *erreur = message;
    return false;
}

visuel::MoteurVisuel* visuelMoteur() { return gMoteurVisuel.load(std::memory_order_acquire); }

}  // namespace

namespace ai {

std::string racineMagasinVisuel() {
    if (const char* v = std::getenv("ARL_VISUEL_MAGASIN"); v != nullptr && v[0] != '\0') return v;
    return ModelStore::racineParDefaut();
}

std::string messageModeleVisuelAbsent() {
    return "Le modèle de ressemblance visuelle n'est pas installé. Il se télécharge une fois, par le bouton "
           "Installer le modèle.";
}

std::unique_ptr<EncodeurClip> EncodeurClip::creer(const ModelStore& store, std::string* erreur) {
    if (!store.present(kModeleClipImage) || !store.present(kModeleClipTexte)) {
        visuelEchec(erreur, messageModeleVisuelAbsent());
        return nullptr;
    }
    visuel::MoteurVisuel* moteur = visuelMoteur();
    if (!moteur) {
        visuelEchec(erreur, messageModeleVisuelAbsent());
        return nullptr;
    }
    return moteur->creerEncodeur(store, erreur);
}

}  // namespace ai

namespace visuel {

void installerMoteurVisuel(MoteurVisuel* moteur) { gMoteurVisuel.store(moteur, std::memory_order_release); }

IndexVisuel::IndexVisuel() = default;
IndexVisuel::~IndexVisuel() = default;

std::string IndexVisuel::cheminPourCatalogue(const std::string& catalogue) { return catalogue + ".visuel.sqlite"; }

bool IndexVisuel::supprimerIndex(const std::string& chemin, std::string* erreur) {
    for (const char* suffixe : {"", "-wal", "-shm"}) {
        const std::filesystem::path fichier = chemin + suffixe;
        std::error_code ec;
        std::filesystem::remove(fichier, ec);
        if (ec) {
            return visuelEchec(erreur, "suppression impossible : " + fichier.filename().string() + " (" + ec.message() +
                                           ")");
        }
    }
    return true;
}

bool IndexVisuel::ouvrir(const std::string& chemin, std::string* erreur) {
    connexion_.reset();
    MoteurVisuel* moteur = visuelMoteur();
    if (!moteur) return visuelEchec(erreur, "ouverture impossible");
    connexion_ = moteur->ouvrir(chemin, false, erreur);
    return connexion_ != nullptr;
}

bool IndexVisuel::ouvrirLecture(const std::string& chemin, std::string* erreur) {
    connexion_.reset();
    std::error_code ec;
    if (!std::filesystem::exists(chemin, ec)) return visuelEchec(erreur, "index visuel absent");
    MoteurVisuel* moteur = visuelMoteur();
    if (!moteur) return visuelEchec(erreur, "ouverture impossible");
    connexion_ = moteur->ouvrir(chemin, true, erreur);
    return connexion_ != nullptr;
}

bool IndexVisuel::fixerModele(const std::string& modele, int dimension, std::string* erreur) {
    if (!connexion_) return visuelEchec(erreur, "index visuel fermé");
    return connexion_->fixerModele(modele, dimension, erreur);
}

std::unordered_set<long long> IndexVisuel::photosIndexees() const {
    return connexion_ ? connexion_->photosIndexees() : std::unordered_set<long long>{};
}

BilanIndexation IndexeurVisuel::indexer(const std::vector<EntreeVisuelle>& entrees,
                                        const std::function<void(int, int)>& progression) {
    arret.store(false);
    MoteurVisuel* moteur = visuelMoteur();
    BilanIndexation bilan;
    if (entrees.empty()) return bilan;
    if (!moteur || !index_.connexion()) {
        bilan.erreurs.push_back("index visuel fermé");
        return bilan;
    }
    return moteur->indexer(*index_.connexion(), source_, entrees, progression, arret);
}

SourceVisuelle AnalyseurVisuel::source() {
    MoteurVisuel* moteur = visuelMoteur();
    return moteur ? moteur->source(encodeur_, proxys_) : SourceVisuelle{};
}

std::vector<ResultatVisuel> classer(const std::vector<float>& requete, const std::vector<VecteurPhoto>& photos,
                                    const OptionsRecherche& options, const std::unordered_set<long long>* candidats) {
    std::vector<ResultatVisuel> out;
    for (const VecteurPhoto& p : photos) {
        if (candidats && !candidats->count(p.photoId)) continue;
        if (p.vecteur.size() != requete.size() || requete.empty()) continue;
        float produit = 0;
        for (std::size_t i = 0; i < requete.size(); ++i) produit += requete[i] * p.vecteur[i];
        if (produit >= options.seuil) out.push_back({p.photoId, produit});
    }
    std::sort(out.begin(), out.end(), [](const ResultatVisuel& a, const ResultatVisuel& b) {
        return a.similarite != b.similarite ? a.similarite > b.similarite : a.photoId < b.photoId;
    });
    if (options.limite >= 0 && out.size() > std::size_t(options.limite)) out.resize(std::size_t(options.limite));
    return out;
}

bool rechercher(const std::string& description, const EncodeurTexte& encodeur, const std::string& cheminIndex,
                const std::string& modeleAttendu, const OptionsRecherche& options,
                const std::unordered_set<long long>* candidats, std::vector<ResultatVisuel>* resultats,
                std::string* erreur) {
    if (resultats) resultats->clear();
    if (description.find_first_not_of(" \t\n\r") == std::string::npos) return visuelEchec(erreur, "description vide");
    if (!encodeur) return visuelEchec(erreur, "aucun encodeur de texte");
    IndexVisuel index;
    if (!index.ouvrirLecture(cheminIndex, erreur)) return false;
    if (!modeleAttendu.empty() && index.connexion()->modele() != modeleAttendu) {
        return visuelEchec(erreur, "index calculé avec un autre modèle : relancer l'indexation");
    }
    std::vector<float> requete;
    if (!encodeur(description, &requete, erreur)) return false;
    std::vector<VecteurPhoto> photos;
    if (!index.connexion()->vecteurs(&photos, erreur)) return false;
    if (resultats) *resultats = classer(requete, photos, options, candidats);
    return true;
}

}  // namespace visuel
}  // namespace vantorel
