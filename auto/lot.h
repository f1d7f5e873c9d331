#pragma once
// Shapes of a selection batch: one develop computation applied to many
// photos, and the outcome that lets the whole batch be undone.

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::lot {

// One photo of a batch.
struct Element {
    int64_t id = 0;
    std::string json;  // the photo's develop settings when the batch was built
};

// The per-photo function's answer.
struct Calcul {
    int statut = 0;    // 0: write json; 2: leave the photo, count it in ecartees; other: leave it
    std::string json;  // the new settings, read only when statut is 0
    int compte = 0;    // added to Bilan::total when the photo is written
};

// The outcome of a batch; ids, avant and apres are parallel.
struct Bilan {
    std::vector<int64_t> ids;        // photos written, in processing order
    std::vector<std::string> avant;  // their settings before
    std::vector<std::string> apres;  // the settings written
    int ecartees = 0;                // answers with statut 2
    int total = 0;                   // sum of compte over the written photos
    bool annule = false;             // stopped on a cancellation
};

// Next value of the process-wide gesture counter (the first is 1). Undo
// entries of the develop view and recorded batches draw from it, so a larger
// number is always the more recent gesture. UI thread only.
int64_t prochainNumeroGeste();

}  // namespace vantorel::lot
