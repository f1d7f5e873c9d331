// The program's hair matting: the head-crop passes of ai/cheveux.h over the
// point-and-box selector the pool holds, so the selector's weights are loaded
// once for the click selections, the face masks and the portrait analysis.

#include <memory>
#include <string>

#include "ai/cheveux.h"
#include "ai/runtime/restauration.h"

namespace vantorel::ai {

std::shared_ptr<SegmenteurCheveux> FabriqueOutilsOnnx::cheveux(const ModelStore& store, std::string* erreur,
                                                               const std::atomic<bool>* annule) {
    std::shared_ptr<Segmenteur> selecteur = ReserveModeles::instance()->segmenteur(store, erreur, annule);
    if (!selecteur) return nullptr;
    return std::make_shared<SegmenteurCheveuxSam>(std::move(selecteur));
}

}  // namespace vantorel::ai
