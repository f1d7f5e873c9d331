/*
 * These descriptors run the look and finishing effects on the stage's image. Halation, diffusion
 * and grain share one scheme: the photo-wide effect first, then the same operator through the
 * masks, which therefore work on an image that already carries the first pass. Those three do not
 * test their photo-wide amount for activity, since a mask can carry the effect when the photo has
 * none. Match look, film simulation and the vignette have no masked pass and run only when their
 * own settings ask for it.
 */
#include "engine/stages/effects_stages.h"

#include <memory>

#include "engine/ops/effects/film_sim.h"
#include "engine/ops/effects/glow.h"
#include "engine/ops/effects/grain.h"
#include "engine/ops/effects/match_look.h"
#include "engine/ops/effects/post_crop_vignette.h"
#include "engine/model/setting_fields.h"
#include "engine/ops/masks/local_masks.h"

namespace vantorel::engine::ops {

namespace {

// The vignette acts only with an amount; its other fields shape it.
constexpr const SettingField* kChampsEtageVignette[] = {&champReglage("vignette.amount")};

}  // namespace

// The masks' effects of the last stages are compared with the masks stage,
// which comes first.

constinit const DescripteurEtage kEtageAccordModele{
    .nom = "accord_modele",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return p.matchLook.enabled; },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.matchLook == b.matchLook); },
    .executer = [](const EntreeEtage& e) {
        applyMatchLook(e.image, e.reglages.matchLook);
        return true;
    },
};

// The whole group is compared, so a change of strength counts as much as a change of table, while
// activity depends on the table name alone.
constinit const DescripteurEtage kEtageSimulationFilm{
    .nom = "simulation_film",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return !p.filmSim.clut.empty(); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.filmSim == b.filmSim); },
    .executer = [](const EntreeEtage& e) {
        const FilmSimulation& sim = e.reglages.filmSim;
        // Repeats the activity test, so a direct call without a table name leaves the image
        // untouched and looks nothing up.
        if (sim.clut.empty()) return true;
        // The table bound with the catalogue's resources, else the cached one.
        std::shared_ptr<const Clut3D> cache;
        const Clut3D* table = e.ressources.clut;
        // Once resources are bound, their table is used as it is, even when null, and no lookup is
        // made. Otherwise the shared pointer declared outside this block keeps the acquired table
        // alive until the film simulation has been applied through the raw pointer.
        if (!e.ressources.liees) {
            cache = filmsim::acquire(sim.clut);
            table = cache.get();
        }
        // Blended by the stored strength (its default 100 is the table alone).
        applyFilmSim(e.image, sim, table);
        return true;
    },
};

constinit const DescripteurEtage kEtageHalation{
    .nom = "halation",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsHalation, a, b); },
    .executer = [](const EntreeEtage& e) {
        applyHalation(e.image, e.reglages.halation);
        appliquerEffetsMasques(
            e.image, e.reglages.masks, EtageEffetMasque::Halation,
            [](ImageF32& im, const LocalMask::Effets& m) {
                // The values are given by position, so their order must follow the field order of
                // the settings type. The threshold is the mask's own, not the photo's.
                applyHalation(im, {m.halation.amount, m.halation.threshold});
            },
            e.cancel, e.ressources.carteMasques());
        return true;
    },
};

constinit const DescripteurEtage kEtageDiffusion{
    .nom = "diffusion",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsDiffusion, a, b); },
    .executer = [](const EntreeEtage& e) {
        applyDiffusion(e.image, e.reglages.diffusion);
        // The masked pass follows the photo-wide one and reuses the mask maps of the render's
        // resources, with the cancel token passed along.
        appliquerEffetsMasques(
            e.image, e.reglages.masks, EtageEffetMasque::Diffusion,
            [](ImageF32& im, const LocalMask::Effets& m) {
                applyDiffusion(im, {m.diffusion.amount, m.diffusion.threshold});
            },
            e.cancel, e.ressources.carteMasques());
        return true;
    },
};

constinit const DescripteurEtage kEtageGrain{
    .nom = "grain",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsGrain, a, b); },
    .executer = [](const EntreeEtage& e) {
        // The masks' grain is laid out like the photo's: one pattern.
        const bool relative = e.traits.grainRelatif;
        // With relative grain the seed is a constant and does not depend on the picture's size.
        // Otherwise it is derived from the current width and height, so an earlier stage that
        // resizes the image also changes the seed.
        const std::uint32_t seed =
            relative ? kGrainSeedRelative : grainSeedAbsolute(e.image.width, e.image.height);
        applyGrain(e.image, e.reglages.grain, seed, relative);
        appliquerEffetsMasques(
            e.image, e.reglages.masks, EtageEffetMasque::Grain,
            [&](ImageF32& im, const LocalMask::Effets& m) {
                const auto& g = m.grain;
                // Five values by position, in the order amount, size, frequency, tonal, chroma;
                // swapping two of them would still compile if their types agree.
                applyGrain(im, {g.amount, g.size, g.frequency, g.tonal, g.chroma}, seed, relative);
            },
            e.cancel, e.ressources.carteMasques());
        return true;
    },
};

// Activity looks at the amount alone but the comparison uses the wider vignette list, so editing a
// shape field counts as a change even while the amount keeps the stage idle.
constinit const DescripteurEtage kEtageVignette{
    .nom = "vignette",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return champsActifs(kChampsEtageVignette, p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsVignette, a, b); },
    .executer = [](const EntreeEtage& e) {
        applyPostCropVignette(e.image, e.reglages.vignette);
        return true;
    },
};

}  // namespace vantorel::engine::ops
