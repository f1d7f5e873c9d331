/*
 * Four stage descriptors hook the detail operators into the render, each pairing an activity test
 * and a comparison of two settings with an executer that works on the stage's image. A comparison
 * has to cover the settings its executer reads, or a change to one would go unnoticed. The detail
 * stage is the involved one: when AI is allowed, the neural passes run first and may hand the
 * classic pass a changed copy of the settings. The GPU test of that stage therefore looks at the
 * same AI switches as its executer.
 */
#include "engine/stages/detail_stages.h"

#include <algorithm>

#include "engine/compute/compute_backend.h"
#include "engine/ops/detail/capture_sharpen.h"
#include "engine/ops/detail/defringe.h"
#include "engine/ops/detail/detail.h"
#include "engine/ops/detail/neural_detail.h"
#include "engine/ops/detail/texture_clarity.h"
#include "engine/model/setting_fields.h"
#include "engine/ops/masks/local_masks.h"

namespace vantorel::engine::ops {

namespace {

// One list serves both the activity test and the comparison, so the two cannot drift apart on
// which fields matter.
constexpr const SettingField* kChampsEtageTextureClarte[] = {&champReglage("texture"), &champReglage("clarity")};

// A mask with the switch on but a force of 0 does not count, so it neither invalidates the detail
// stage nor keeps it off the GPU.
bool etagesDetailDeflouMasque(const LocalMask::Effets& e) { return e.deflou.actif && e.deflou.force > 0; }

// The AI part of the detail stage, ahead of its classic part: neural denoise,
// deblur, then the deblur inside masks that carry one (at the mask's
// strength). Points `reglages` at a copy whose classic noise reduction is off
// after a successful denoise and whose neural switches are spent.
void etagesDetailNeuronal(const EntreeEtage& e, DevelopParams& copie, const DevelopParams*& reglages) {
    const DevelopParams& effective = e.reglages;
    const DetailSettings& d = effective.detail;
    const auto deflouMasques = [&] {
        appliquerEffetsMasques(
            e.image, effective.masks, EtageEffetMasque::Deflou,
            [&](ImageF32& im, const LocalMask::Effets& m) {
                // The mask starts from the photo's detail settings and replaces only the switch
                // and the strength, so it deblurs even where the photo's own deblur is off.
                DetailSettings masque = d;
                masque.neuralDeblur = true;
                masque.neuralDeblurStrength = m.deflou.force;
                applyDeblurNeural(im, masque, e.cancel, nullptr);
            },
            e.cancel, e.ressources.carteMasques());
    };
    // With no photo-wide AI pass there is nothing to spend: the copy stays unfilled and the
    // classic part keeps reading the stage's own settings.
    if (!d.neuralNoise && !d.neuralDeblur) {
        deflouMasques();
        return;
    }
    copie = effective;
    // The classic noise fields are cleared only if the denoise reports success. A luminanceNoise
    // of 30 becomes 0 then, but stays 30 after a failure, so the classic pass still reduces the
    // noise.
    if (d.neuralNoise && applyDenoiseNeural(e.image, d, e.cancel, nullptr)) {
        copie.detail.luminanceNoise = 0;
        copie.detail.colorNoise = 0;
        // The automatic mode must go off too, or its ISO floor would bring noise reduction back
        // over the zeroed amounts.
        copie.detail.autoNoise = false;
        copie.detail.profiledNoise = false;
    }
    if (d.neuralDeblur) applyDeblurNeural(e.image, d, e.cancel, nullptr);
    if (!e.annule()) deflouMasques();
    copie.detail.neuralNoise = false;
    copie.detail.neuralDeblur = false;
    // The copy belongs to the executer, so this pointer outlives the function and stays good for
    // the classic pass.
    reglages = &copie;
}

}  // namespace

constinit const DescripteurEtage kEtageNetteteCapture{
    .nom = "nettete_capture",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return captureSharpenOf(p).amount > 0; },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return champsDifferent(kChampsNetteteCapture, a, b);
    },
    .executer = [](const EntreeEtage& e) {
        applyCaptureSharpen(e.image, captureSharpenOf(e.reglages), e.traits.luma, e.traits.margeHautes);
        return true;
    },
};

constinit const DescripteurEtage kEtageDetail{
    .nom = "detail",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        if (!(a.detail == b.detail)) return true;
        // Both sides are asked because removing the last masked deblur leaves it only in the older
        // settings. Other mask edits do not count here.
        return a.masks != b.masks && (unMasqueAvec(a, etagesDetailDeflouMasque) ||
                                      unMasqueAvec(b, etagesDetailDeflouMasque));
    },
    .executer = [](const EntreeEtage& e) {
        DevelopParams copie;
        const DevelopParams* reglages = &e.reglages;
        if (e.neural) etagesDetailNeuronal(e, copie, reglages);
        applyDetail(e.image, detailALIso(reglages->detail, e.iso), e.suite);
        return true;
    },
    // The AI tools run on the CPU.
    .gpuPrend = [](const ContexteResidence& c) {
        const DetailSettings& d = c.reglages.detail;
        // A neural switch left on while AI is not allowed does not hold the stage back, since the
        // executer then skips the neural part.
        return !(c.neural && (d.neuralNoise || d.neuralDeblur || unMasqueAvec(c.reglages, etagesDetailDeflouMasque)));
    },
    .litIso = true,
    .prendSuite = [](const DevelopParams&, const TraitsVersion&) { return true; },
};

constinit const DescripteurEtage kEtageDefringe{
    .nom = "defringe",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return p.defringe.amount > 0; },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsDefringe, a, b); },
    .executer = [](const EntreeEtage& e) {
        applyDefringe(e.image, e.reglages.defringe);
        return true;
    },
};

constinit const DescripteurEtage kEtageTextureClarte{
    .nom = "texture_clarte",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return champsActifs(kChampsEtageTextureClarte, p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return champsDifferent(kChampsEtageTextureClarte, a, b);
    },
    .executer = [](const EntreeEtage& e) {
        applyTextureClarity(e.image, e.reglages.texture, e.reglages.clarity, e.suite);
        return true;
    },
    .gpuPrend = gpuPrendTout,
    .prendSuite = [](const DevelopParams&, const TraitsVersion&) { return true; },
};

}  // namespace vantorel::engine::ops
