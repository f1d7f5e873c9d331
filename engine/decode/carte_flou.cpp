#include "engine/decode/carte_flou.h"

#include <sys/stat.h>

#include <list>
#include <mutex>

namespace vantorel::engine::ops {

namespace {

struct CarteFlouEntree {
    std::string chemin;
    int64_t taille = 0;
    int64_t modification = 0;
    std::shared_ptr<const CarteFlou> carte;
};

struct CarteFlouCache {
    std::mutex mutex;
    std::list<CarteFlouEntree> entrees;  // most recently used first
};

constexpr std::size_t kCarteFlouEntrees = 3;

CarteFlouCache& carteFlouCache() {
    static CarteFlouCache cache;
    return cache;
}

}  // namespace

bool carteFlouValide(const CarteFlou* carte) {
    return carte != nullptr && carte->largeur > 0 && carte->hauteur > 0 &&
           carte->profondeurs.size() == std::size_t(carte->largeur) * std::size_t(carte->hauteur);
}

std::shared_ptr<const CarteFlou> chargerCarteFlou(const std::string& chemin) {
    if (chemin.empty()) return {};
    // stat opens nothing, so a FIFO named here cannot block.
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    const int64_t taille = int64_t(st.st_size);
    const int64_t modification = int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
    CarteFlouCache& cache = carteFlouCache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto it = cache.entrees.begin(); it != cache.entrees.end(); ++it) {
            if (it->chemin == chemin && it->taille == taille && it->modification == modification) {
                cache.entrees.splice(cache.entrees.begin(), cache.entrees, it);
                return cache.entrees.front().carte;
            }
        }
    }
    // The bytes are read once: the values and the fingerprint come from the
    // same bytes even when the file is replaced meanwhile, and the entry is
    // keyed by the size and time of the file that was actually read.
    ai::FichierCarteProfondeur fichier;
    if (!ai::lireFichierCarteProfondeur(chemin, &fichier)) return {};
    ai::CarteProfondeur lue;
    if (!ai::lireCarteProfondeurPngOctets(fichier.octets, &lue, nullptr) || lue.largeur < 1 || lue.hauteur < 1 ||
        lue.valeurs.size() != std::size_t(lue.largeur) * std::size_t(lue.hauteur))
        return {};
    auto carte = std::make_shared<CarteFlou>();
    carte->largeur = lue.largeur;
    carte->hauteur = lue.hauteur;
    carte->mediane = ai::medianeProfondeur(lue);
    carte->profondeurs = std::move(lue.valeurs);
    carte->empreinte = ai::empreinteCarteProfondeurOctets(fichier.octets);
    std::shared_ptr<const CarteFlou> partagee = std::move(carte);
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.entrees.push_front({chemin, fichier.taille, fichier.modification, partagee});
    while (cache.entrees.size() > kCarteFlouEntrees) cache.entrees.pop_back();
    return partagee;
}

}  // namespace vantorel::engine::ops
