/*
 * Two descriptors run the healing and generative fill lists on the image. An empty list leaves its
 * stage inactive, and a comparison covers the whole list.
 */
#include "engine/stages/retouch_stages.h"

#include "engine/ops/retouch/gen_fill.h"
#include "engine/ops/retouch/heal.h"

namespace vantorel::engine::ops {

constinit const DescripteurEtage kEtageCorrecteur{
    .nom = "correcteur",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return !p.heals.empty(); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return a.heals != b.heals; },
    .executer = [](const EntreeEtage& e) {
        // The full list is replayed on the stage's input, so editing one entry recomputes the
        // others too.
        applyHeal(e.image, e.reglages.heals, e.cancel);
        return true;
    },
};

constinit const DescripteurEtage kEtageRemplissageGeneratif{
    .nom = "remplissage_generatif",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return !p.genFills.empty(); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return a.genFills != b.genFills; },
    .executer = [](const EntreeEtage& e) {
        applyGenFills(e.image, e.reglages.genFills, e.cancel);
        return true;
    },
};

}  // namespace vantorel::engine::ops
