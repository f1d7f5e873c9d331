#pragma once
// Grouping faces into people. Only free faces (with an identity vector and
// no membership) are looked at: each is first proposed to the closest
// existing person when close enough, the others are clustered by average
// linkage and every cluster of two or more becomes a proposed person. Faces
// left alone but somewhat close to a person or another group come back as
// suggestions. Grouping only adds proposals; it never confirms, names,
// deletes or moves an existing membership.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::people {

class IndexPersonnes;

// Free faces grouped in one call at most: the most recent (highest face
// ids); the others wait for the next call. The similarity triangle of
// 20,000 faces takes 800 MB.
inline constexpr int32_t kMaxVisagesRegroupes = 20000;

struct OptionsRegroupement {
    float seuil = 0.5f;              // one person from this similarity on
    float seuilSuggestion = 0.363f;  // suggestions from here up to seuil (excluded)
    int32_t maxVisages = kMaxVisagesRegroupes;  // free faces taken by one proposerGroupes
};

struct GroupeVoisin {
    int64_t groupe = 0;      // index into Regroupement::groupes
    int64_t autre = 0;       // the most similar other group
    float similarite = 0;    // their average similarity
};

struct Regroupement {
    // Input indices ascending in each group; larger groups first, equal
    // sizes by smallest index.
    std::vector<std::vector<int64_t>> groupes;
    // Groups whose most similar other group lies in [seuilSuggestion, seuil).
    std::vector<GroupeVoisin> voisins;
};

struct SuggestionVisage {
    int64_t visage = 0;       // the free face
    int64_t personne = 0;     // the person it resembles, or 0
    int64_t autreVisage = 0;  // without a person: the first face of the group it resembles
    float similarite = 0;
};

struct BilanRegroupement {
    int32_t visagesLibres = 0;       // free faces with a vector at the start
    int32_t rattaches = 0;           // proposed to an existing person
    int32_t nouvellesPersonnes = 0;  // proposed people created
    int32_t isoles = 0;              // left alone in a group of one
    std::vector<SuggestionVisage> suggestions;  // toward people first, then between free faces
    int32_t laisses = 0;             // free faces beyond the limit, left for the next call
    bool annule = false;             // stopped on the flag: nothing written
    std::string message;             // faces left over, memory short, or the index's failure
};

// The cosine of two vectors, each normalised in double precision (a zero,
// or non-finite, vector counts as zeros); 0 when the first is empty or the
// lengths differ.
float similariteCosinus(const std::vector<float>& a, const std::vector<float>& b);

// Average-linkage clustering of the vectors (nearest-neighbour chain over the
// condensed similarity triangle, n (n - 1) / 2 floats), cut at options.seuil.
// Empty when there is no input, when `arret` (read between merges) is set,
// or when the memory cannot be had. Pure; any thread.
Regroupement regrouper(const std::vector<std::vector<float>>& vecteurs, const OptionsRegroupement& options,
                       const std::atomic<bool>* arret = nullptr);

// Attaches and groups the index's free faces; every write in one
// transaction, rolled back when `arret` is set before the end (then
// `annule`) or when anything fails (then `message`). The thread of the
// index's connection.
BilanRegroupement proposerGroupes(IndexPersonnes& index, const OptionsRegroupement& options,
                                  const std::atomic<bool>* arret = nullptr);

}  // namespace vantorel::people
