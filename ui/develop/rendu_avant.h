#pragma once
// The before and reference renders of the develop page as background work:
// the result they deliver (the quick preview's too) and the work each runs
// on a pool thread through the engine entry points of the page's jobs
// (rendu::MoteurRendu, taken when the work is made).

#include <QImage>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"

namespace vantorel {

namespace resources {
class CatalogResources;
}

// Result of the quick preview and of the before and reference renders: the
// image or the engine's error, the photo generation and refusal epoch it was
// asked under, and the restored resources it was bound to with their
// generation then.
struct ResultatImageLook {
    QImage image;
    std::string erreur;
    quint64 photoGen = 0;
    quint64 epoqueRefus = 0;
    std::shared_ptr<const resources::CatalogResources> ressources;
    quint64 generationRessources = 0;
};

namespace rendu {

using TravailImageLook = std::function<ResultatImageLook(const CancelToken&)>;

// The before image of `photo`: `base` developed with `avant`, or without it
// with the photo's blank settings, bound to `demande.ressources`. The result
// is `demande` with the image or the error ("Mémoire insuffisante" when the
// engine runs out of memory).
TravailImageLook travailAvant(std::shared_ptr<ImageBuffer> base, std::optional<engine::DevelopParams> avant,
                              PhotoRecord photo, ResultatImageLook demande);

// Another photo as the before image: its file decoded and developed with
// `reglages` (its blank settings when `vierges`), which must already be bound
// to its resources; its look prepared first. The result is `demande` with the
// image or the reference's error.
TravailImageLook travailReference(engine::DevelopParams reglages, bool vierges, PhotoRecord reference,
                                  ResultatImageLook demande);

}  // namespace rendu
}  // namespace vantorel
