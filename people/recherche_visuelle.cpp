/*
 * Fills the visual index and ranks photos by similarity to a query. Indexing goes from the
 * cheapest outcome to the dearest: photo up to date, vector known and only linked, vector
 * computed. A text search encodes the description, scores the stored vectors through
 * SimilaritesRetenues, then finds the photos of the retained fingerprints and hands them to
 * Classement, which applies the filter and the limit. classer ranks a list already in memory with
 * Classement alone, in parallel bands. Both helpers refer to the caller's query vector without
 * copying it, so it must be complete before they are built and outlive them.
 */
#include "people/recherche_visuelle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string_view>

#include "ai/par_bandes.h"
#include "engine/compute/produits_scalaires.h"
#include "people/parcours_arretable.h"

namespace vantorel::visuel {

namespace {

// The ranking is memory-bound: two or three readers saturate it.
constexpr int kBandesMaxClassement = 4;
constexpr int kPhotosMinParBande = 16384;

bool rechercheEchec(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// a ranks before b.
bool avantDans(const ResultatVisuel& a, const ResultatVisuel& b) {
    // Equal similarities fall back on the smaller photo id, so the order does not depend on how
    // the photos were read or split: at 0.8, photo 5 comes before photo 9.
    return a.similarite > b.similarite || (a.similarite == b.similarite && a.photoId < b.photoId);
}

// The ranking as vectors come: candidates gathered by eight for the dot
// products, the best `limite` kept in a heap whose top is the worst kept.
class Classement {
public:
    Classement(const std::vector<float>& requete, const OptionsRecherche& options,
               const std::unordered_set<long long>* filtre)
        : requete_(requete), options_(options), filtre_(filtre) {}

    // `v` must stay valid until the results are asked.
    void ajouter(std::int64_t photoId, const float* v, std::size_t n) {
        if (pris(photoId, n)) mettre(photoId, v);
    }

    std::vector<ResultatVisuel> resultats() {
        // Scores the last batch, which may hold fewer than eight vectors. The kept list is then
        // moved out, so this is called once, at the end.
        vider();
        std::sort(gardes_.begin(), gardes_.end(), avantDans);
        return std::move(gardes_);
    }

    static constexpr std::size_t kLot = 8;

    // A similarity computed elsewhere, for a photo of the filter.
    void noter(std::int64_t photoId, float similarite) {
        // A limit of 0 keeps nothing, and a negative one keeps whatever reaches the threshold. A
        // null filter lets any photo through, whereas an empty one lets none through.
        if (options_.limite == 0) return;
        if (filtre_ != nullptr && (filtre_->empty() || filtre_->count(photoId) == 0)) return;
        garder(photoId, similarite);
    }

private:
    void mettre(std::int64_t photoId, const float* v) {
        ids_[attente_] = photoId;
        // Only the pointer is kept until the batch is scored, which can be several calls later.
        vecteurs_[attente_] = v;
        if (++attente_ == kLot) vider();
    }

    bool pris(std::int64_t photoId, std::size_t n) {
        if (options_.limite == 0) return false;
        if (filtre_ != nullptr && (filtre_->empty() || filtre_->count(photoId) == 0)) return false;
        // A vector of another length than the query cannot be compared and is passed over, such as
        // the empty one of a null blob.
        if (n != requete_.size()) return false;
        // Both are empty here: the photo is scored 0 at once, and false keeps it out of the batch.
        if (requete_.empty()) {
            garder(photoId, 0.0f);
            return false;
        }
        return true;
    }

    void vider() {
        std::array<double, kLot> s;
        engine::produitsScalairesDoubles(requete_.data(), requete_.size(), vecteurs_.data(), attente_, s.data());
        // Only the first attente_ entries of `s` are read. Scores are narrowed to float before
        // they meet the threshold, which is a float too.
        for (std::size_t k = 0; k < attente_; ++k) garder(ids_[k], float(s[k]));
        attente_ = 0;
    }

    void garder(std::int64_t photoId, float similarite) {
        // Written as a negation so that a NaN similarity is refused as well.
        if (!(similarite >= options_.seuil)) return;
        const ResultatVisuel r{photoId, similarite};
        if (options_.limite < 0) {
            gardes_.push_back(r);
        } else if (gardes_.size() < std::size_t(options_.limite)) {
            gardes_.push_back(r);
            // The heap uses avantDans as its "less than", so its front is the photo ranked last.
            // With a limit of 2 and 0.9 and 0.5 kept, 0.7 is compared with 0.5 and replaces it; a
            // later 0.6 loses to 0.7 and is dropped.
            std::push_heap(gardes_.begin(), gardes_.end(), avantDans);
        } else if (avantDans(r, gardes_.front())) {
            // Moves the worst result to the back, where it is overwritten; push_heap then restores
            // the heap.
            std::pop_heap(gardes_.begin(), gardes_.end(), avantDans);
            gardes_.back() = r;
            std::push_heap(gardes_.begin(), gardes_.end(), avantDans);
        }
    }

    const std::vector<float>& requete_;
    const OptionsRecherche options_;
    const std::unordered_set<long long>* filtre_;
    std::vector<ResultatVisuel> gardes_;
    std::array<std::int64_t, kLot> ids_{};
    std::array<const float*, kLot> vecteurs_{};
    std::size_t attente_ = 0;
};

// The vector rows whose similarity reaches the threshold, by fingerprint:
// the rows come by eight for the dot products.
class SimilaritesRetenues {
public:
    struct Retenue {
        std::string empreinte;
        float similarite = 0;
    };

    SimilaritesRetenues(const std::vector<float>& requete, float seuil) : requete_(requete), seuil_(seuil) {}

    void prendre(std::string_view empreinte, std::vector<float>& v) {
        if (v.size() != requete_.size()) return;
        if (requete_.empty()) {
            retenir(empreinte, 0.0f);
            return;
        }
        // The name is copied because the view belongs to the row being visited, while the batch
        // spans several rows.
        empreintes_[attente_].assign(empreinte);
        // Takes the floats without copying and leaves the slot's former buffer to the reader for
        // its next row. The pointer must be taken after the swap, since the slot then owns another
        // buffer.
        vecteurs_[attente_].swap(v);
        pointeurs_[attente_] = vecteurs_[attente_].data();
        if (++attente_ == kLot) vider();
    }

    // Flushes the unfinished batch first, so this is asked only after the last row. The reference
    // gives the caller the list itself, which rechercher sorts in place.
    std::vector<Retenue>& retenues() {
        vider();
        return retenues_;
    }

private:
    static constexpr std::size_t kLot = 8;

    void vider() {
        std::array<double, kLot> s;
        engine::produitsScalairesDoubles(requete_.data(), requete_.size(), pointeurs_.data(), attente_, s.data());
        for (std::size_t k = 0; k < attente_; ++k) retenir(empreintes_[k], float(s[k]));
        attente_ = 0;
    }
    void retenir(std::string_view empreinte, float similarite) {
        // Only the threshold is applied at this stage. The limit has to wait for the photos,
        // because one vector may belong to several of them and the filter may exclude some.
        if (similarite >= seuil_) retenues_.push_back({std::string(empreinte), similarite});
    }

    const std::vector<float>& requete_;
    const float seuil_;
    std::vector<Retenue> retenues_;
    std::array<std::string, kLot> empreintes_;
    std::array<std::vector<float>, kLot> vecteurs_;
    std::array<const float*, kLot> pointeurs_{};
    std::size_t attente_ = 0;
};

// Up to this many retained vectors, their photos are looked up one by one;
// past it, the photos are read once in fingerprint order and merged.
constexpr std::size_t kRetenuesUneParUne = 2000;

}  // namespace

BilanIndexation IndexeurVisuel::indexer(const std::vector<EntreeVisuelle>& entrees,
                                        const std::function<void(int, int)>& progression) {
    arret.store(false);
    BilanIndexation bilan;
    // An entry ends in one of aJour, rattachees, calculees or echecs. For two new photos with
    // identical content, the first is computed and the second is linked to its vector; on a second
    // run both are up to date.
    bilan.interrompu = people::parcourirJusquALArret(entrees, arret, progression, [&](const EntreeVisuelle& e) {
        ++bilan.parcourues;
        std::string raison;
        bool echec = false;
        const std::string empreinte = source_.empreinte ? source_.empreinte(e, &raison) : std::string();
        // Tested before the empty fingerprint, which a missing source also produces, so that it
        // gets its own message.
        if (!source_.empreinte) {
            raison = "aucune source";
            echec = true;
        } else if (empreinte.empty()) {
            echec = true;
        } else if (index_.photoAJour(e.photoId, empreinte)) {
            ++bilan.aJour;
        } else if (index_.vecteurConnu(empreinte)) {
            if (index_.rattacher(e.photoId, e.chemin, empreinte, &raison))
                ++bilan.rattachees;
            else
                echec = true;
        } else {
            std::vector<float> vecteur;
            std::string source;
            const auto debut = std::chrono::steady_clock::now();
            const bool analyse = source_.analyser && source_.analyser(e, &vecteur, &source, &raison);
            bilan.secondesAnalyse += std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
            if (!source_.analyser) {
                raison = "aucun analyseur";
                // enregistrer runs only after a successful analysis; whichever of the two fails
                // leaves its reason in `raison`.
                echec = true;
            } else if (!analyse || !index_.enregistrer(e.photoId, e.chemin, empreinte, vecteur, source, &raison)) {
                echec = true;
            } else {
                ++bilan.calculees;
            }
        }
        if (echec) {
            ++bilan.echecs;
            bilan.erreurs.push_back(e.chemin + " : " + raison);
        }
    });
    return bilan;
}

// A plain dot product: no norm is divided out, so it equals the cosine only for vectors of length
// 1. For example (0.6, 0.8) and (1, 0) give 0.6. Empty or unequal lengths give 0.
float similariteCosinus(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.empty() || a.size() != b.size()) return 0.0f;
    const float* v = b.data();
    double s = 0;
    engine::produitsScalairesDoubles(a.data(), a.size(), &v, 1, &s);
    return float(s);
}

std::vector<ResultatVisuel> classer(const std::vector<float>& requete, const std::vector<VecteurPhoto>& photos,
                                    const OptionsRecherche& options, const std::unordered_set<long long>* filtre) {
    // Bands of the list on the processors the thread may use, each keeping
    // its own best: their union holds the best of all.
    std::vector<std::vector<ResultatVisuel>> parBande(kBandesMaxClassement);
    // Hands each band its own slot in parBande, so bands write without a lock. Slots fill in order
    // of completion, which the final sort makes irrelevant.
    std::atomic<int> bandes{0};
    ai::parBandes(
        int(photos.size()), kPhotosMinParBande,
        [&](int debut, int fin) {
            Classement c(requete, options, filtre);
            for (int i = debut; i < fin; ++i) {
                const VecteurPhoto& p = photos[std::size_t(i)];
                c.ajouter(p.photoId, p.vecteur.data(), p.vecteur.size());
            }
            parBande[std::size_t(bandes++)] = c.resultats();
        },
        kBandesMaxClassement);
    // A single band is already sorted and cut to the limit.
    if (bandes == 1) return std::move(parBande.front());
    std::vector<ResultatVisuel> tous;
    for (auto& r : parBande) tous.insert(tous.end(), r.begin(), r.end());
    std::sort(tous.begin(), tous.end(), avantDans);
    // With a limit of 10, four bands bring up to 40 candidates and the first 10 stay. A band can
    // drop what lies beyond its own best 10, since ten better photos already exist there.
    if (options.limite >= 0 && tous.size() > std::size_t(options.limite)) tous.resize(std::size_t(options.limite));
    return tous;
}

bool rechercher(const std::string& texte, const EncodeurTexte& encodeur, const std::string& cheminIndex,
                const std::string& modeleAttendu, const OptionsRecherche& options,
                const std::unordered_set<long long>* filtre, std::vector<ResultatVisuel>* resultats,
                std::string* erreur) {
    // Cleared before the checks, so a failed search leaves an empty list and not that of an
    // earlier one.
    if (resultats != nullptr) resultats->clear();
    if (texte.find_first_not_of(" \t\n\r") == std::string::npos) return rechercheEchec(erreur, "description vide");
    if (!encodeur) return rechercheEchec(erreur, "aucun encodeur de texte");
    IndexVisuel index;
    if (!index.ouvrirLecture(cheminIndex, erreur)) return false;
    // Vectors from different models are not comparable. An empty expected name skips the check. It
    // comes before the encoding, so a refused index costs no encoder call.
    if (!modeleAttendu.empty() && index.modele() != modeleAttendu)
        return rechercheEchec(erreur, "index calculé avec un autre modèle : relancer l'indexation");
    std::vector<float> requete;
    if (!encodeur(texte, &requete, erreur)) return false;
    // Each vector row once, then the photos of those that reach the
    // threshold, in one read transaction.
    Classement c(requete, options, filtre);
    SimilaritesRetenues similarites(requete, options.seuil);
    const bool lu = index.lireEnUneFois(
        [&] {
            // Nothing could be kept, so no row is read; the search still succeeds with an empty
            // list.
            if (options.limite == 0) return true;
            if (!index.parcourirVecteurs(
                    [&](std::string_view e, std::vector<float>& v) { similarites.prendre(e, v); }, erreur))
                return false;
            std::vector<SimilaritesRetenues::Retenue>& retenues = similarites.retenues();
            if (retenues.size() <= kRetenuesUneParUne)
                return index.photosDesEmpreintes(
                    retenues.size(), [&](std::size_t k) { return std::string_view(retenues[k].empreinte); },
                    [&](std::size_t k, std::int64_t id) { c.noter(id, retenues[k].similarite); }, erreur);
            // The merge below needs both sides in the same order. std::string compares bytes as
            // unsigned values, which matches the byte order in which the photos arrive.
            std::sort(retenues.begin(), retenues.end(),
                      [](const auto& a, const auto& b) { return a.empreinte < b.empreinte; });
            // `j` only moves forward and stays put on a match, since several photos may share a
            // fingerprint. With b and d retained and photos at a, b, b, c, d, both b photos are
            // noted, c moves `j` on to d, and the last photo matches it.
            std::size_t j = 0;
            return index.parcourirPhotosParEmpreinte(
                [&](std::int64_t id, std::string_view e) {
                    while (j < retenues.size() && std::string_view(retenues[j].empreinte) < e) ++j;
                    if (j < retenues.size() && std::string_view(retenues[j].empreinte) == e)
                        c.noter(id, retenues[j].similarite);
                },
                erreur);
        },
        erreur);
    if (!lu) return false;
    if (resultats != nullptr) *resultats = c.resultats();
    return true;
}

}  // namespace vantorel::visuel
