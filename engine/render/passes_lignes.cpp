/*
 * Decides for each render stage whether it can run one row at a time, needs the whole image, or
 * changes nothing. formeEtage reads the effective settings and version traits, builds the row
 * passes with their tables prepared once, and appends them to the caller's list in working order.
 * The passes own most of their state through shared pointers or captured functions, so they can be
 * copied and kept after the call. formeEchantillons narrows the question to functions over bare
 * samples, and relies on formeEtage for every stage but exposure.
 */
#include "engine/render/passes_lignes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/color/output_primaries.h"
#include "engine/looks/look_prepare.h"
#include "engine/ops/camera/camera_rendering_stages.h"
#include "engine/ops/detail/detail.h"
#include "engine/ops/detail/relief.h"
#include "engine/ops/effects/glow.h"
#include "engine/ops/effects/grain.h"
#include "engine/ops/effects/lens_blur.h"
#include "engine/ops/effects/paysage.h"
#include "engine/ops/effects/post_crop_vignette.h"
#include "engine/ops/masks/local_masks.h"
#include "engine/ops/retouch/portrait.h"
#include "engine/ops/tone_color/color_grading.h"
#include "engine/ops/tone_color/curve_tables.h"
#include "engine/ops/tone_color/exposure.h"
#include "engine/ops/tone_color/hsl_mixer.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "engine/render/look_table.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

// A pass over a row's samples (3 w of them) as a row pass.
PasseLigne passesSurEchantillons(std::function<void(float*, std::size_t)> f) {
    // An empty function gives an empty pass, which ajouter drops, so the stage ends up Neutre. The
    // row number is discarded: only work that ignores position may go through here.
    if (!f) return {};
    return [f = std::move(f)](float* ligne, int, std::size_t w) { f(ligne, 3 * w); };
}

}  // namespace

// passes grows only when the answer is Lignes; every path to Image or Neutre leaves it as
// received. A new case must decide on Image before its first ajouter, or the list would hold part
// of a stage that is also to be run whole.
FormeEtage formeEtage(int s, const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural,
                      int width, int height, std::vector<PasseLigne>& passes) {
    const DevelopParams& p = *contexte.effective;
    const ops::TraitsVersion& t = contexte.traits;
    const looks::LookPrepare* record = contexte.look;
    // The list may already hold the passes of earlier stages, so forme compares sizes instead of
    // testing for empty: 4 before and 4 after is Neutre, 5 after is Lignes.
    const std::size_t avant = passes.size();
    const auto ajouter = [&](PasseLigne passe) {
        if (passe) passes.push_back(std::move(passe));
    };
    const auto forme = [&] { return passes.size() > avant ? FormeEtage::Lignes : FormeEtage::Neutre; };
    // A stage without a row form: whole when it changes the image.
    const auto entiereSiActive = [&] {
        return descripteurEtage(s).actif(p, t) ? FormeEtage::Image : FormeEtage::Neutre;
    };
    switch (static_cast<Etage>(s)) {
    case Etage::Exposition:
        ajouter(passesSurEchantillons(ops::exposureEnLignes(p.exposure, t.margeHautes)));
        return forme();
    case Etage::CourbeBase: {
        if (!descripteurEtage(s).actif(p, t)) return FormeEtage::Neutre;
        // The CPU forms of the stage's camera road and of its plain road.
        const looks::ProfilLookDonnees* look = t.rec2020 && record != nullptr ? record->profil.get() : nullptr;
        // A percentage turned into a factor: 150 gives 1.5, 250 is held to 2.0, and a negative
        // value becomes 0, which drops the table just below.
        const double intensite = std::clamp(p.profilLookIntensite / 100.0, 0.0, 2.0);
        // Establishes what LignesTableLook requires, a valid table and an intensity above 0. Looks
        // with typeTable 1 are left to the ProfilLookRgb stage.
        const bool avecTable = look != nullptr && look->typeTable == 0 && intensite > 0 && look->table.valide();
        const bool standard = p.renderCurveMode == 0;
        // These roads have no row form here. With t.boitier set only t.courbeDeBase leads to
        // Image; without it, the other two traits do so only while renderCurveMode is 0.
        if (t.courbeDeBase || (!t.boitier && ((t.adobeStandard && standard) || (t.renduBase && standard))))
            return FormeEtage::Image;
        // The tone is added before the look table, so the table works on toned pixels. Either may
        // be absent: with renderCurveMode 1 and no usable table nothing is added, and an active
        // stage still answers Neutre.
        if (t.boitier && p.renderCurveMode != 1) {
            auto ton = std::make_shared<const ops::TonBoitierEnLignes>(p.cameraProfile, p.exposure);
            ajouter([ton](float* ligne, int, std::size_t w) { ton->ligne(ligne, w); });
        }
        if (avecTable) {
            // The pass shares ownership of the prepared rows but not of the look data, which
            // belongs to the record's profile; that profile must live as long as the passes.
            auto table = std::make_shared<const looks::LignesTableLook>(*look, intensite);
            ajouter([table](float* ligne, int, std::size_t w) { table->ligne(ligne, w); });
        }
        return forme();
    }
    case Etage::ProfilLookRgb:
        if (record != nullptr && record->profil != nullptr && record->profil->typeTable == 1) return FormeEtage::Image;
        return FormeEtage::Neutre;
    case Etage::VersAffichage: {
        if (!t.boitier) {
            // The soft clip to the output primaries, then the display encoding.
            const bool rec2020 = t.rec2020;
            // The clip has to precede the encoding, since it works on linear values. It takes w
            // pixels, while the encoder takes 3 w samples. Without Rec. 2020 only the encoding
            // remains, so this stage is never Neutre.
            ajouter([rec2020, primaries](float* ligne, int, std::size_t w) {
                if (rec2020) rec2020VersCibleEcretageDouxLigne(ligne, w, primaries);
                encoderAffichageLigne(ligne, 3 * w);
            });
            return forme();
        }
        auto finition = std::make_shared<const ops::FinitionBoitier>(p.cameraProfile, p.exposure, primaries);
        // The finish is split around the encoding, one half on linear values and the other on
        // encoded ones. Keeping the three calls in one pass holds them in that order for each row.
        ajouter([finition](float* ligne, int, std::size_t w) {
            finition->avantEncodage(ligne, w);
            encoderAffichageLigne(ligne, 3 * w);
            finition->apresEncodage(ligne, w);
        });
        return forme();
    }
    case Etage::Tons: {
        const ops::ToneSettings reglages{p.contrast, p.highlights,     p.shadows,      p.whites,      p.blacks,
                                         t.tonsModeleV4, t.tonsEpauleV5, t.tonsEpauleV6, t.tonsModeleV7};
        // Built before the choice is made, because the object itself tells whether it is neutral
        // and whether it works point by point.
        auto ton = std::make_shared<const ops::ToneEnLignes>(reglages);
        if (ton->neutre()) return FormeEtage::Neutre;
        // The version-7 knees are measured on the whole picture.
        if (!ton->ponctuel()) return FormeEtage::Image;
        ajouter([ton](float* ligne, int, std::size_t w) { ton->appliquer(ligne, 3 * w); });
        return forme();
    }
    case Etage::Courbes:
        ajouter(passesSurEchantillons(curvesEnLignes(p)));
        return forme();
    case Etage::MelangeCouleur: {
        // Black and white has no row form here, so it takes the whole stage even when the mixer,
        // vibrance and saturation are at rest.
        if (p.bwEnabled) return FormeEtage::Image;
        ajouter(passesSurEchantillons(ops::hslMixerVibranceEnLignes(p.hsl, p.vibrance, p.saturation)));
        return forme();
    }
    case Etage::Optique:
        // Switched off, the lens corrections leave the image as it is.
        return p.lens.enabled ? FormeEtage::Image : FormeEtage::Neutre;
    // Neutrality is judged on the settings after their adjustment for ISO, so the same sliders may
    // give a different answer at another iso.
    case Etage::Detail:
        // The AI tools may run whatever the classic settings.
        if (neural || !ops::detailNeutre(ops::detailALIso(p.detail, iso))) return FormeEtage::Image;
        return FormeEtage::Neutre;
    case Etage::Masques:
        // One active group among the four is enough to need the whole image.
        if (!ops::portraitNeutre(p.portrait) || !ops::reliefNeutre(p.relief) || !ops::paysageNeutre(p.paysage) ||
            !ops::masquesNeutres(p.masks))
            return FormeEtage::Image;
        return FormeEtage::Neutre;
    case Etage::Geometrie:
        // Lens blur and background settings belong to this stage as well, so an untouched geometry
        // alone does not make it neutral.
        if (!ops::flouEtFondNeutres(p.flouObjectif, p.detourage) || !(p.geometry == DevelopParams::Geometry{}))
            return FormeEtage::Image;
        return FormeEtage::Neutre;
    // The masks' own effects of these stages are left to the whole stage.
    case Etage::Halation:
        // The list of masks is only tested for being empty: a single mask forces the whole stage
        // even if it carries no halation. Diffusion and grain follow the same rule.
        if (!p.masks.empty() || !ops::halationNeutre(p.halation)) return FormeEtage::Image;
        return FormeEtage::Neutre;
    case Etage::Diffusion:
        if (!p.masks.empty() || !ops::diffusionNeutre(p.diffusion)) return FormeEtage::Image;
        return FormeEtage::Neutre;
    case Etage::Grain: {
        if (!p.masks.empty()) return FormeEtage::Image;
        if (ops::grainNeutre(p.grain)) return FormeEtage::Neutre;
        // The stage's seed: the picture's size below version 4.
        const bool relative = t.grainRelatif;
        // Below version 4 the seed depends on width and height, so they must be those of the image
        // being rendered; another size gives another grain pattern.
        const std::uint32_t seed = relative ? ops::kGrainSeedRelative : ops::grainSeedAbsolute(width, height);
        auto grain = std::make_shared<const ops::GrainEnLignes>(p.grain, seed, relative, width, height);
        // Grain and vignette are the only passes that read y. It must be the row's index in the
        // full picture, not in a band of it, or the pattern would restart with each band.
        ajouter([grain](float* ligne, int y, std::size_t w) { grain->ligne(ligne, y, static_cast<int>(w)); });
        return forme();
    }
    case Etage::Vignette: {
        // Width and height are fixed at construction, so a pass built for one size must not be
        // reused for another.
        auto vignette = std::make_shared<const ops::VignetteEnLignes>(p.vignette, width, height);
        if (vignette->neutre()) return FormeEtage::Neutre;
        ajouter([vignette](float* ligne, int y, std::size_t w) { vignette->ligne(ligne, y, static_cast<int>(w)); });
        return forme();
    }
    case Etage::Grading:
        ajouter(passesSurEchantillons(ops::gradingEnLignes(p.colorGrading, p.splitToning)));
        return forme();
    default:
        return entiereSiActive();
    }
}

// True means that fonctions now covers the stage completely, which includes a stage with nothing
// to do. False means it needs more than bare samples: an active vignette answers Lignes in
// formeEtage and so gives false here, while a neutral one gives true and appends nothing.
bool formeEchantillons(int s, const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural,
                       int width, int height, std::vector<std::function<void(float*, std::size_t)>>& fonctions) {
    if (static_cast<Etage>(s) == Etage::Exposition) {
        const DevelopParams& p = *contexte.effective;
        if (auto f = ops::exposureEnLignes(p.exposure, contexte.traits.margeHautes)) fonctions.push_back(std::move(f));
        // Also true when no function was added, as exposure then leaves the samples alone.
        return true;
    }
    // Serves only to ask the question; passes built on the way are dropped, even when they work on
    // plain samples, as the curves do.
    std::vector<PasseLigne> passes;
    return formeEtage(s, contexte, primaries, iso, neural, width, height, passes) == FormeEtage::Neutre;
}

}  // namespace vantorel::engine
