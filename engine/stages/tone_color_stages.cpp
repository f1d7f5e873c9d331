/*
 * These descriptors carry the image through the tone and colour operators, choosing between
 * variants of an operator by the traits of the render version. Several settings cross stage
 * borders: the accent has one part in the dehaze stage and another with the targeted colours, and
 * masks can bring their own atmosphere into the dehaze stage. Activity tests, comparisons, GPU
 * tests and executers therefore have to agree on the same conditions, and shared field lists and
 * small predicates keep them in step. The table builder for dehaze answers only where it can stand
 * for the whole stage.
 */
#include "engine/stages/tone_color_stages.h"

#include <cmath>

#include "engine/compute/compute_backend.h"
#include "engine/decode/carte_flou.h"
#include "engine/model/setting_fields.h"
#include "engine/ops/effects/accent.h"
#include "engine/ops/effects/depth_light.h"
#include "engine/ops/masks/local_masks.h"
#include "engine/ops/tone_color/calibration.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/dehaze.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/negative_film.h"
#include "engine/ops/tone_color/targeted_color.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::engine::ops {

namespace {

// Shared by the dehaze stage's activity test, its comparison and the dehaze-only test, so all
// three agree on which masks bring an atmosphere.
bool etagesTonsAtmosphereMasque(const LocalMask::Effets& e) { return e.atmosphere.densite > 0; }

// Depth light, atmosphere and the per-mask atmospheres, with the maps the
// render prepared when it has them.
void etagesTonsProfondeur(const EntreeEtage& e) {
    const DevelopParams& p = e.reglages;
    const RessourcesEtages& r = e.ressources;
    // A prepared map is used only when valid; otherwise the operator variant without a map is
    // called.
    if (carteFlouValide(r.lumiere))
        appliquerLumiereProfondeurAvecCarte(e.image, p.lumiereProfondeur, *r.lumiere, e.cancel);
    else
        appliquerLumiereProfondeur(e.image, p.lumiereProfondeur, e.cancel);
    // Cancellation is tested between the steps, so a cancelled render does not start the next one;
    // what is already applied stays in the image.
    if (e.annule()) return;
    if (carteFlouValide(r.atmosphere))
        appliquerAtmosphereAvecCarte(e.image, p.atmosphere, *r.atmosphere, e.cancel);
    else
        appliquerAtmosphere(e.image, p.atmosphere, e.cancel);
    if (e.annule()) return;
    // The masks have their own map, apart from the photo's atmosphere map. It may be null, and the
    // flag passed along with it tells the operator so.
    const CarteFlou* carte = r.carteAtmosphereMasques();
    appliquerEffetsMasques(
        e.image, p.masks, EtageEffetMasque::Atmosphere,
        [&](ImageF32& im, const LocalMask::Effets& m) {
            appliquerAtmosphereMasque(im, m.atmosphere, p, carte, carte != nullptr, e.cancel);
        },
        e.cancel, r.carteMasques());
}

// Dehaze alone in its stage: depth light, atmosphere, the masks'
// atmospheres and the scene accent leave the image as it is.
bool etagesTonsDehazeSeul(const DevelopParams& p, const TraitsVersion&) {
    const LumiereProfondeurSettings& lp = p.lumiereProfondeur;
    // These are the conditions of the stage's activity test without the dehaze amount, negated; a
    // new effect in the stage must be added to both. Offsets count with either sign, so avant at
    // -10 alone gives false, while intensite, densite and the accent count only above 0.
    return !(lp.intensite > 0 || lp.avant != 0 || lp.arriere != 0 || lp.chaleurAvant != 0 ||
             p.atmosphere.densite > 0 || p.accent.intensite > 0 || unMasqueAvec(p, etagesTonsAtmosphereMasque));
}

// The comparison is exact and on every field. A wheel with hue 30 and saturation 0 is already not
// neutral, so the stage runs for it.
bool etagesTonsGradingNeutre(const DevelopParams& p) {
    const ColorGrading& g = p.colorGrading;
    for (const ColorGradeWheel* w : {&g.shadows, &g.midtones, &g.highlights, &g.global})
        if (w->hue != 0 || w->sat != 0 || w->lum != 0) return false;
    const SplitToning& s = p.splitToning;
    // The resting value of the grading's blending is 50, not 0; the balances rest at 0.
    return g.blending == 50 && g.balance == 0 && s.highlightHue == 0 && s.highlightSaturation == 0 &&
           s.shadowHue == 0 && s.shadowSaturation == 0 && s.balance == 0;
}

// A render with a composition keeps the curves and the colour mix off the GPU.
bool etagesTonsSansComposition(const ContexteResidence& c) { return !c.composition; }

constexpr const SettingField* kChampsEtageExposition[] = {&champReglage("exposure")};
// The same five fields are handed to the tone operator by the executer; one added there must be
// added here, or its changes would be missed.
constexpr const SettingField* kChampsEtageTons[] = {&champReglage("contrast"), &champReglage("highlights"),
                                                    &champReglage("shadows"), &champReglage("whites"),
                                                    &champReglage("blacks")};

}  // namespace

// Mode 0 switches the stage off, whatever the other negative settings hold; they are still
// compared.
constinit const DescripteurEtage kEtageNegatif{
    .nom = "negatif",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return p.negative.mode != 0; },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return !(a.negative == b.negative); },
    .executer = [](const EntreeEtage& e) {
        applyNegativeFilm(e.image, e.reglages.negative);
        return true;
    },
};

constinit const DescripteurEtage kEtageBalanceBlancs{
    .nom = "balance_blancs",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return champsActifs(kChampsBalanceBlancs, p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return champsDifferent(kChampsBalanceBlancs, a, b);
    },
    .executer = [](const EntreeEtage& e) {
        // The render version picks the adaptation: CAT16 for the versions working in Rec. 2020,
        // the older operator for the others. Both take the same temperature and tint.
        if (e.traits.rec2020)
            applyWhiteBalanceCat16(e.image, e.reglages.temperature, e.reglages.tint);
        else
            applyWhiteBalance(e.image, e.reglages.temperature, e.reglages.tint);
        return true;
    },
};

constinit const DescripteurEtage kEtageExposition{
    .nom = "exposition",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return champsActifs(kChampsEtageExposition, p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        return champsDifferent(kChampsEtageExposition, a, b);
    },
    .executer = [](const EntreeEtage& e) {
        applyExposure(e.image, e.reglages.exposure, e.traits.margeHautes);
        return true;
    },
    .gpuPrend = gpuPrendTout,
};

constinit const DescripteurEtage kEtageDehaze{
    .nom = "dehaze",
    .actif = [](const DevelopParams& p, const TraitsVersion&) {
        const LumiereProfondeurSettings& lp = p.lumiereProfondeur;
        // Dehaze counts with either sign, and the stage also runs at dehaze 0 when depth light,
        // atmosphere, a mask or the accent needs it.
        return p.dehaze != 0 || lp.intensite > 0 || lp.avant != 0 || lp.arriere != 0 || lp.chaleurAvant != 0 ||
               p.atmosphere.densite > 0 || p.accent.intensite > 0 || unMasqueAvec(p, etagesTonsAtmosphereMasque);
    },
    // The look's composed settings feed this stage and those after it.
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        if (a.profilLookId != b.profilLookId || a.profilLookIntensite != b.profilLookIntensite ||
            a.dehaze != b.dehaze || !(a.lumiereProfondeur == b.lumiereProfondeur) || !(a.atmosphere == b.atmosphere) ||
            !(a.accent == b.accent))
            return true;
        // Testing both sides catches the mask whose atmosphere was just removed or set to 0. A
        // mask edit with no atmosphere on either side leaves this stage's result valid.
        return a.masks != b.masks &&
               (unMasqueAvec(a, etagesTonsAtmosphereMasque) || unMasqueAvec(b, etagesTonsAtmosphereMasque));
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        const TraitsVersion& t = e.traits;
        // The local variant takes none of the version's luma, headroom or veil traits. Either
        // variant is called even with an amount of 0, because the stage may be running for its
        // other effects.
        if (t.dehazeLocal)
            applyDehazeLocal(e.image, p.dehaze, true, 0.0f, 0, e.suite);
        else
            applyDehaze(e.image, p.dehaze, t.luma, t.margeHautes, t.voileSurReduction, t.voileDense, e.suite);
        // Depth light and the atmospheres come after dehaze, so it does not work against the haze
        // they add.
        etagesTonsProfondeur(e);
        // The accent also receives the white balance and the colour space flag, so its result
        // depends on more than its own settings.
        appliquerAccentScene(e.image, p.accent, p.temperature, p.tint, t.rec2020, e.cancel);
        return true;
    },
    .prendSuite = etagesTonsDehazeSeul,
};

// Gives a per-table form of the dehaze stage, or null when the stage does more than such a table
// can express. Dehaze 30 alone yields a table; dehaze 30 with avant at 5 yields null, and so does
// dehaze -20. Callers must be ready for null.
std::shared_ptr<const DehazeParTable> dehazeParTable(const DevelopParams& p, const TraitsVersion& t,
                                                     const SourceParTable& source) {
    // The executer's road: applyDehaze of a positive amount, nothing after it.
    if (t.dehazeLocal || !(p.dehaze > 0.0) || !std::isfinite(p.dehaze) || !kEtageDehaze.actif(p, t) ||
        !etagesTonsDehazeSeul(p, t))
        return nullptr;
    return std::make_shared<const DehazeParTable>(source, p.dehaze, t.luma, t.margeHautes, t.voileSurReduction);
}

constinit const DescripteurEtage kEtageCourbeRendu{
    .nom = "courbe_rendu",
    .actif = [](const DevelopParams& p, const TraitsVersion& t) {
        // The executer repeats this choice, so both must change together. Mode 0 follows
        // epauleStandard, mode 1 always runs, and a mode of 2 follows margeHautes.
        return p.renderCurveMode == 1 || (p.renderCurveMode == 0 ? t.epauleStandard : t.margeHautes);
    },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        // The sigmoid fields are compared in every mode, so editing them outside mode 1 costs a
        // rerun but cannot leave a stale image.
        return a.renderCurveMode != b.renderCurveMode || a.sigmoidContrast != b.sigmoidContrast ||
               a.sigmoidSkew != b.sigmoidSkew;
    },
    // Mode 1 is the sigmoid; the shoulder belongs to versions 3 to 7 in
    // standard mode, and to every version above 2 in an unknown mode.
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        if (p.renderCurveMode == 1)
            applySigmoid(e.image, {p.sigmoidContrast, p.sigmoidSkew});
        else if (p.renderCurveMode == 0 ? e.traits.epauleStandard : e.traits.margeHautes)
            applyEpauleAffichage(e.image);
        return true;
    },
    .gpuPrend = gpuPrendTout,
};

constinit const DescripteurEtage kEtageTons{
    .nom = "tons",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsEtageTons, a, b); },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        const TraitsVersion& t = e.traits;
        // Filled by position: the five amounts, then the version flags from oldest to newest. The
        // order must match the fields of the settings type, since neighbouring values could be
        // swapped without a compile error.
        const ToneSettings reglages{p.contrast, p.highlights,     p.shadows,      p.whites,      p.blacks,
                                   t.tonsModeleV4, t.tonsEpauleV5, t.tonsEpauleV6, t.tonsModeleV7};
        // A tile at version 7 takes the whole picture's knees.
        if (e.genouxImposes != nullptr && t.tonsModeleV7)
            applyTone(e.image, reglages, *e.genouxImposes);
        else
            applyTone(e.image, reglages);
        return true;
    },
    .gpuPrend = [](const ContexteResidence& c) {
        const TraitsVersion& t = c.traits;
        // Each tone model asks for its own backend support. With both flags set, a backend that
        // has the shoulders but not version 7 is still refused, and a composition refuses the GPU
        // in every case.
        return !c.composition && !(t.tonsEpauleV5 && !c.backend.supportsToneShoulders()) &&
               !(t.tonsModeleV7 && !c.backend.supportsToneV7());
    },
};

constinit const DescripteurEtage kEtageCourbes{
    .nom = "courbes",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        // The executer passes the complete settings to the curve operator, so this list has to
        // name what that operator reads; the call itself does not show it.
        return !(a.parametricCurve == b.parametricCurve) || a.master != b.master || a.red != b.red ||
               a.green != b.green || a.blue != b.blue;
    },
    .executer = [](const EntreeEtage& e) {
        applyCurves(e.image, e.reglages);
        return true;
    },
    .gpuPrend = etagesTonsSansComposition,
};

constinit const DescripteurEtage kEtageCalibration{
    .nom = "calibration",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return champsActifs(kChampsCalibration, p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) { return champsDifferent(kChampsCalibration, a, b); },
    .executer = [](const EntreeEtage& e) {
        applyCalibration(e.image, calibrationOf(e.reglages));
        return true;
    },
};

constinit const DescripteurEtage kEtageMelangeCouleur{
    .nom = "melange_couleur",
    .actif = etageToujoursActif,
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        // Black and white and colour fields are all compared whichever mode is on, so an edit to
        // the idle side also counts as a change.
        return a.bwEnabled != b.bwEnabled || a.bwMix != b.bwMix || a.hsl != b.hsl || a.vibrance != b.vibrance ||
               a.saturation != b.saturation;
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        // Black and white replaces the colour mix altogether: hsl, vibrance and saturation are not
        // read while it is on.
        if (p.bwEnabled) {
            applyBwMix(e.image, p.bwMix);
        } else if (e.annule()) {
            // After a cancellation only the HSL mix is applied, without vibrance and saturation.
            applyHslMixer(e.image, p.hsl);
        } else {
            // HSL, vibrance and saturation go through one combined operator.
            applyHslMixerVibrance(e.image, p.hsl, p.vibrance, p.saturation);
        }
        return true;
    },
    .gpuPrend = etagesTonsSansComposition,
};

constinit const DescripteurEtage kEtageCouleurCiblee{
    .nom = "couleur_ciblee",
    .actif = [](const DevelopParams& p, const TraitsVersion&) {
        // The accent alone is enough to run this stage, as its display part is applied here even
        // when no colour is targeted.
        return !p.targetedColors.empty() || p.accent.intensite > 0;
    },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        if (a.targetedColors != b.targetedColors || a.targetedIsolation != b.targetedIsolation) return true;
        // The accent's own settings are compared by the dehaze stage. Here only the portrait and
        // landscape fields its display part reads are added, and only if the accent is on in
        // either settings: with intensite 0 on both sides, a new peau value changes nothing.
        return (a.accent.intensite > 0 || b.accent.intensite > 0) &&
               (!(a.portrait.peau == b.portrait.peau) || !(a.paysage.masqueCiel == b.paysage.masqueCiel));
    },
    .executer = [](const EntreeEtage& e) {
        const DevelopParams& p = e.reglages;
        applyTargetedColor(e.image, p.targetedColors, p.targetedIsolation);
        // The accent comes second and so works on colours the targeted adjustments have already
        // moved.
        appliquerAccentAffichage(e.image, p.accent, p.exposure, p.portrait.peau, p.paysage.masqueCiel, e.cancel);
        return true;
    },
};

constinit const DescripteurEtage kEtageGrading{
    .nom = "grading",
    .actif = [](const DevelopParams& p, const TraitsVersion&) { return !etagesTonsGradingNeutre(p); },
    .differe = [](const DevelopParams& a, const DevelopParams& b) {
        // Both groups are compared because one operator applies grading and split toning together;
        // neither can be rerun alone.
        return !(a.colorGrading == b.colorGrading) || !(a.splitToning == b.splitToning);
    },
    .executer = [](const EntreeEtage& e) {
        applyColorGradingAndSplitToning(e.image, e.reglages.colorGrading, e.reglages.splitToning);
        return true;
    },
};

}  // namespace vantorel::engine::ops
