#include "ai/generatif.h"

#include <algorithm>
#include <cmath>

#include "ai/model_catalogue.h"

namespace vantorel::ai {

namespace {

bool generatifEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

bool parametresGeneratifDuCatalogue(ParametresGeneratif* parametres) {
    const ModelInfo* info = infoDuModele(kModeleGeneratifDenoiseur);
    if (parametres == nullptr || info == nullptr) return false;
    parametres->cpuSeulement = info->cpuSeulement;
    parametres->mlProgram = info->mlProgram;
    parametres->unites = info->unitesCoreML;
    return true;
}

CheminsGeneratif cheminsGeneratifDuMagasin(const ModelStore& store) {
    return {store.chemin(kModeleGeneratifEncodeur), store.chemin(kModeleGeneratifDenoiseur),
            store.chemin(kModeleGeneratifDecodeur)};
}

std::vector<ModelId> modelesGeneratifManquants(const ModelStore& store) {
    return store.manquants({kModeleGeneratifEncodeur, kModeleGeneratifDenoiseur, kModeleGeneratifDecodeur});
}

bool fenetreDuMasque(const PlanF32& masque, const ParametresGeneratif& parametres, FenetreGeneratif* fenetre,
                     std::string* erreur) {
    if (fenetre == nullptr) return generatifEchec(erreur, "fenetre nulle");
    const int64_t largeur = masque.width;
    const int64_t hauteur = masque.height;
    if (masque.channels != 1 || largeur <= 0 || hauteur <= 0 ||
        masque.data.size() != static_cast<size_t>(largeur * hauteur))
        return generatifEchec(erreur, "masque incoherent : un plan a un canal est attendu");

    int64_t xmin = largeur, xmax = -1, ymin = hauteur, ymax = -1;
    for (int64_t y = 0; y < hauteur; ++y) {
        const float* ligne = masque.data.data() + y * largeur;
        int64_t premier = -1, dernier = -1;
        for (int64_t x = 0; x < largeur; ++x)
            if (ligne[x] >= 0.5f) {
                if (premier < 0) premier = x;
                dernier = x;
            }
        if (premier < 0) continue;
        xmin = std::min(xmin, premier);
        xmax = std::max(xmax, dernier);
        ymin = std::min(ymin, y);
        ymax = y;
    }
    if (xmax < 0) return generatifEchec(erreur, "masque vide : aucun pixel a remplir");

    const int64_t w = xmax - xmin + 1;
    const int64_t h = ymax - ymin + 1;
    const int64_t e = std::max(w, h);
    const double m = std::round(std::max(static_cast<double>(parametres.marge), 0.0) * 1e6) / 1e6;
    int64_t cote = static_cast<int64_t>(std::ceil(static_cast<double>(e) * (1.0 + 2.0 * m) - 1e-9));
    cote = std::max<int64_t>(cote, parametres.coteMinimal);
    cote = std::min(cote, std::min(largeur, hauteur));
    if (cote < e)
        return generatifEchec(erreur, "le masque (" + std::to_string(w) + " x " + std::to_string(h) +
                                          " px) ne tient pas dans une fenetre unique de " + std::to_string(cote) +
                                          " px : le remplissage generatif ne se tuile pas");
    const auto place = [cote](int64_t mini, int64_t maxi, int64_t etendue) {
        const double c = std::round(static_cast<double>(mini + maxi + 1) / 2.0 - static_cast<double>(cote) / 2.0);
        return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(c), 0, etendue - cote));
    };
    fenetre->x = place(xmin, xmax, largeur);
    fenetre->y = place(ymin, ymax, hauteur);
    fenetre->cote = static_cast<int>(cote);
    return true;
}

std::vector<int> pasDeTempsGeneratif(int pas, float force, int* ecart) {
    if (pas <= 0) {
        if (ecart != nullptr) *ecart = 0;
        return {};
    }
    const int espacement = 1000 / pas;
    if (ecart != nullptr) *ecart = espacement;
    const float produit = force * static_cast<float>(pas);
    const int garde = std::isfinite(produit) ? static_cast<int>(std::clamp(produit, -1.0f, static_cast<float>(pas)))
                                             : (produit > 0 ? pas : 0);
    std::vector<int> liste;
    if (garde <= 0) return liste;
    liste.reserve(static_cast<size_t>(garde));
    for (int i = garde - 1; i >= 0; --i) liste.push_back(i * espacement);
    return liste;
}

}  // namespace vantorel::ai
