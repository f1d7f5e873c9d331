#include "engine/render/render_residency.h"

#include <algorithm>

#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

bool residenceMasqueVisible(const DevelopParams& p, bool (*effet)(const LocalMask::Effets&)) {
    return std::any_of(p.masks.begin(), p.masks.end(),
                       [&](const LocalMask& m) { return m.visible && m.opacity > 0 && effet(m.effets); });
}

bool residenceGradingNeutre(const DevelopParams& p) {
    const ColorGrading& g = p.colorGrading;
    for (const ColorGradeWheel* w : {&g.shadows, &g.midtones, &g.highlights, &g.global})
        if (w->hue != 0 || w->sat != 0 || w->lum != 0) return false;
    const SplitToning& s = p.splitToning;
    return g.blending == 50 && g.balance == 0 && s.highlightHue == 0 && s.highlightSaturation == 0 &&
           s.shadowHue == 0 && s.shadowSaturation == 0 && s.balance == 0;
}

}  // namespace

bool residenceDoitAttendre(int stage, const DevelopParams& e, bool neural, bool composition,
                           const compute::Backend& backend) {
    const int rv = e.renderVersion;
    switch (static_cast<Etage>(stage)) {
        case Etage::Dehaze: {
            const LumiereProfondeurSettings& lp = e.lumiereProfondeur;
            return e.dehaze != 0 || lp.intensite > 0 || lp.avant != 0 || lp.arriere != 0 || lp.chaleurAvant != 0 ||
                   e.atmosphere.densite > 0 || e.accent.intensite > 0 ||
                   residenceMasqueVisible(e, [](const LocalMask::Effets& f) { return f.atmosphere.densite > 0; });
        }
        case Etage::CourbeBase:
            return rv == 5 || (e.renderCurveMode == 0 && rv > 7) || (rv == 13 && e.renderCurveMode != 1) ||
                   !e.profilLookId.empty();
        case Etage::ProfilLookRgb:
            return !e.profilLookId.empty();
        case Etage::VersAffichage:
            return rv >= 2;
        case Etage::Detail:
            return neural &&
                   (e.detail.neuralNoise || e.detail.neuralDeblur ||
                    residenceMasqueVisible(e, [](const LocalMask::Effets& f) {
                        return f.deflou.actif && f.deflou.force > 0;
                    }));
        case Etage::Defringe:
            return e.defringe.amount > 0;
        case Etage::Tons:
            return composition || (rv >= 5 && !backend.supportsToneShoulders()) ||
                   (rv == 7 && !backend.supportsToneV7());
        case Etage::Courbes:
        case Etage::MelangeCouleur:
            return composition;
        case Etage::Calibration:
            return e.shadowTint != 0 || e.redHue != 0 || e.redSaturation != 0 || e.greenHue != 0 ||
                   e.greenSaturation != 0 || e.blueHue != 0 || e.blueSaturation != 0;
        case Etage::CouleurCiblee:
            return !e.targetedColors.empty() || e.accent.intensite > 0;
        case Etage::Grading:
            return !residenceGradingNeutre(e);
        case Etage::AccordModele:
            return e.matchLook.enabled;
        case Etage::SimulationFilm:
            return !e.filmSim.clut.empty();
        default:
            return false;
    }
}

}  // namespace vantorel::engine
