/*
 * Passes the stored elements, calculation and label to lot::executer, whose callbacks read the
 * cancel flag and become signals, then keeps the outcome for the owner to collect after terminee.
 */
#include "auto/batch_develop_worker.h"

#include "catalog/catalog.h"

#include <unordered_map>
#include <utility>

namespace vantorel {

BatchDevelopWorker::BatchDevelopWorker(std::shared_ptr<Catalog> catalog_, std::vector<lot::Element> elements_,
                                       lot::FonctionCalcul calcul_, QString libelle_, QObject* parent)
    : QObject(parent),
      catalog(std::move(catalog_)),
      elements(std::move(elements_)),
      calcul(std::move(calcul_)),
      libelle(std::move(libelle_)) {}

// Matches by id and replaces only the text. If an id occurs twice in lus, the first one counts,
// because emplace does not overwrite.
void BatchDevelopWorker::reprendreTextes(const std::vector<lot::Element>& lus) {
    std::unordered_map<std::int64_t, const lot::Element*> parId;
    parId.reserve(lus.size());
    for (const lot::Element& l : lus) parId.emplace(l.id, &l);
    for (lot::Element& e : elements)
        if (const auto it = parId.find(e.id); it != parId.end()) e.json = it->second->json;
}

void BatchDevelopWorker::run() {
    // Without a catalogue the outcome stays as constructed, but terminee is still emitted for
    // owners waiting on it.
    if (!catalog) {
        emit terminee();
        return;
    }
    bilan_ = lot::executer(
        *catalog, elements, calcul, libelle.toStdString(), [this] { return annule.load(); },
        [this](int fait, int total) { emit progress(fait, total); },
        [this](long long id) { emit photoEcrite(qint64(id)); });
    // The inputs go with this thread, not with the owner's.
    std::vector<lot::Element>().swap(elements);
    calcul = nullptr;
    emit terminee();
}

}  // namespace vantorel
