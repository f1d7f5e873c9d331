/*
 * One descriptor chains portrait, relief and landscape work with the local masks, each step
 * receiving the image left by the one before. Changing one group therefore reruns the whole chain.
 */
#include "engine/stages/masks_stages.h"

#include "engine/ops/detail/relief.h"
#include "engine/ops/effects/paysage.h"
#include "engine/ops/masks/local_masks.h"
#include "engine/ops/retouch/portrait.h"

namespace vantorel::engine::ops {

constinit const DescripteurEtage kEtageMasques{
    .nom = "masques",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return !(a.portrait == b.portrait) || !(a.relief == b.relief) || !(a.paysage == b.paysage) ||
               a.masks != b.masks;
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        appliquerPortrait(e.image, p.portrait, e.cancel);
        appliquerRelief(e.image, p.relief, p.portrait.visage, e.cancel);
        appliquerPaysage(e.image, p.paysage, e.cancel);
        // A cancelled render skips the masks but still returns true, so the return value does not
        // tell a cancellation.
        if (e.annule()) return true;
        applyLocalMasks(e.image, p.masks, e.cancel, e.ressources.carteMasques());
        return true;
    },
};

}  // namespace vantorel::engine::ops
