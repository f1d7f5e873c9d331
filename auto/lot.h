#pragma once
// Shapes of a selection batch: one develop computation applied to many
// photos, and the outcome that lets the whole batch be undone; the batch
// writer that walks the photos and stores each result.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/develop_text.h"

namespace vantorel {

class Catalog;

namespace lot {

// One photo of a batch.
struct Element {
    int64_t id = 0;
    // The photo's develop settings when the batch was built; a listed
    // record's text may still be owed by its listing and is then read on the
    // batch's thread. The writer never parses it.
    DevelopText json;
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
    int retouchees = 0;              // stored text no longer the element's (edited or deleted since): left alone
    int echecs = 0;                  // writes the catalogue refused or failed, text unchanged
};

using FonctionCalcul = std::function<Calcul(const std::string&)>;

// Walks the elements in order: before each one, stops with annule set when
// annulation answers true; asks calcul for the photo's new text; for statut 0
// stores it with its history step (libelle), and only while the stored text
// is still the element's text. A photo changed since stays as it is and is
// counted in retouchees; a failed write in echecs. The writes of a few
// consecutive photos share one transaction (a few milliseconds of work, 64
// photos at most), each photo in its own savepoint; a cancellation commits
// the photos computed before it. Reports (done, total) after every eighth
// element and the last one, and each written id through ecrite, once the
// writes up to that element are committed. Empty annulation, progres and
// ecrite are allowed; an empty calcul returns an empty Bilan. Calcul runs
// without the catalogue's lock. Any thread; the catalogue serialises its own
// access.
Bilan executer(Catalog& catalogue, const std::vector<Element>& elements, const FonctionCalcul& calcul,
               const std::string& libelle, const std::function<bool()>& annulation,
               const std::function<void(int, int)>& progres, const std::function<void(long long)>& ecrite);

// Next value of the process-wide gesture counter (the first is 1). Undo
// entries of the develop view and recorded batches draw from it, so a larger
// number is always the more recent gesture. UI thread only.
int64_t prochainNumeroGeste();

}  // namespace lot
}  // namespace vantorel
