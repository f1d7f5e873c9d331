#pragma once
// The visual indexing run, which computes a vector once per file content
// and links every photo of that content to it, and the search of a typed
// description among the indexed photos, ranked by similarity.

#include <atomic>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "ai/recherche_visuelle.h"
#include "people/index_visuel.h"

namespace vantorel::visuel {

// Brings photos into an open index, on the caller's thread and connection.
// `arret` may be set from any thread: the run ends before its next entry.
class IndexeurVisuel {
public:
    // The index must outlive the indexer.
    IndexeurVisuel(IndexVisuel& index, SourceVisuelle source) : index_(index), source_(std::move(source)) {}

    // Clears `arret`, then for each entry in order: its fingerprint; nothing
    // when its row already holds it (aJour); a link when the vector is
    // stored (rattachees); else the source's vector stored (calculees). A
    // failed entry adds "<path> : <reason>" and the run goes on.
    // `progression` (when set) gets (entry number from 1, total) after each.
    BilanIndexation indexer(const std::vector<EntreeVisuelle>& entrees,
                            const std::function<void(int, int)>& progression);

    std::atomic<bool> arret{false};

private:
    IndexVisuel& index_;
    SourceVisuelle source_;
};

// The dot product, each product and the running sum in double precision in
// index order, as a float; 0 when `a` is empty or the lengths differ.
float similariteCosinus(const std::vector<float>& a, const std::vector<float>& b);

// The photos (those of `filtre` only, none when it is given but empty)
// whose vector has the query's length and a similarity of at least
// options.seuil (a NaN one never), most similar first, equal similarities
// by increasing id, the first options.limite of them (all when negative).
// Only the best `limite` are kept while ranking, in bands of the list on the
// processors the calling thread may use. Any thread.
std::vector<ResultatVisuel> classer(const std::vector<float>& requete, const std::vector<VecteurPhoto>& photos,
                                    const OptionsRecherche& options, const std::unordered_set<long long>* filtre);

// The description's ranking among the photos of the index at
// `cheminIndex`, opened read-only for the search: classer's result over the
// stored vectors, read one row at a time. False with "description vide"
// (blanks only: the index is not opened), "aucun encodeur de texte", the
// opening's message ("index visuel absent"...), "index calculé avec un autre
// modèle : relancer l'indexation" when a non-empty `modeleAttendu` differs
// from the index's, or the encoder's message.
bool rechercher(const std::string& texte, const EncodeurTexte& encodeur, const std::string& cheminIndex,
                const std::string& modeleAttendu, const OptionsRecherche& options,
                const std::unordered_set<long long>* filtre, std::vector<ResultatVisuel>* resultats,
                std::string* erreur);

}  // namespace vantorel::visuel
