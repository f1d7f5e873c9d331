// Masks from depth: the depth mask's volume shared with the depth-light
// settings, the three depth planes cut from the stored map, and the map
// reference the atmosphere group keeps while a mask uses fog.

#include "ui/develop/develop_view.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "ai/model_store.h"
#include "engine/model/depth_map.h"
#include "ui/develop/develop_view_ia.h"
#include "ui/develop/develop_view_masques.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/pave_lumiere.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_masques.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

struct PlanProfondeur {
    double bas;
    double haut;
    const char* nom;
};

constexpr PlanProfondeur kPlans[3] = {
    {-1.0, 0.33, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: premier plan")},
    {0.33, 0.66, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: plan moyen")},
    {0.66, 2.0, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: arrière-plan")},
};

double lisse(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

// Rounded to 6 decimals, half away from zero.
double arrondi6(double v) { return std::round(v * 1e6) / 1e6; }

}  // namespace

engine::ops::RasterMaskData rasterPlanProfondeur(const float* valeurs, int largeur, int hauteur, int plan) {
    engine::ops::RasterMaskData r;
    if (valeurs == nullptr || largeur <= 0 || hauteur <= 0) return r;
    const PlanProfondeur& p = kPlans[std::clamp(plan, 0, 2)];
    const size_t n = size_t(largeur) * size_t(hauteur);
    float lo = valeurs[0], hi = valeurs[0];
    for (size_t i = 1; i < n; ++i) {
        lo = std::min(lo, valeurs[i]);
        hi = std::max(hi, valeurs[i]);
    }
    const double echelle = 1.0 / std::max(double(hi) - double(lo), 1e-6);
    const double a = p.bas - 0.04, b = p.haut - 0.04;
    r.width = largeur;
    r.height = hauteur;
    r.weights.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = (double(valeurs[i]) - lo) * echelle;
        const double w = lisse((t - a) / 0.08) * (1 - lisse((t - b) / 0.08));
        r.weights[i] = uint8_t(std::lround(std::clamp(w, 0.0, 1.0) * 255));
    }
    return r;
}

void DevelopView::lireVolumeDepth() {
    const LocalMask* m = maskSelValid() ? &session_.params().masks[size_t(maskSel())] : nullptr;
    if (m == nullptr || m->type != LocalMask::Type::Depth || !(m->depth.volume.radius > 0)) return;
    engine::DevelopParams::LumiereProfondeur& l = session_.params().lumiereProfondeur;
    l.sourceX = m->depth.volume.x;
    l.sourceY = m->depth.volume.y;
    l.sourceProfondeur = arrondi6(std::clamp((m->depth.min + m->depth.max) / 2, 0.0, 1.0));
    l.porteeImage = arrondi6(std::clamp(m->depth.volume.radius * 100, 1.0, 100.0));
    l.porteeProfondeur = arrondi6(std::clamp((m->depth.max - m->depth.min) * 100, 1.0, 100.0));
    const bool avant = synchronisationControles_;
    synchronisationControles_ = true;
    if (auto* ligne = findChild<SliderRow*>(QStringLiteral("lumierePorteeImage"))) ligne->setValue(l.porteeImage);
    if (auto* ligne = findChild<SliderRow*>(QStringLiteral("lumierePorteeProfondeur")))
        ligne->setValue(l.porteeProfondeur);
    if (auto* pave = findChild<PaveLumiere*>()) pave->setReglage(l);
    synchronisationControles_ = avant;
}

void DevelopView::ajouterMasqueProfondeur(int plan) {
    if (!session_.photo()) return;
    const QString chemin = cheminCarteFlouAttendu();
    ai::CarteProfondeur carte;
    if (!chemin.isEmpty() && QFileInfo(chemin).isFile() &&
        ai::lireCarteProfondeurPng(chemin.toStdString(), &carte, nullptr) && carte.largeur > 0 && carte.hauteur > 0 &&
        carte.valeurs.size() == size_t(carte.largeur) * size_t(carte.hauteur)) {
        const int p = std::clamp(plan, 0, 2);
        LocalMask m;
        m.type = LocalMask::Type::Raster;
        m.name = tr(kPlans[p].nom).toStdString();
        LocalMask::Component c;
        c.type = LocalMask::Type::Raster;
        c.op = LocalMask::ComponentOp::Add;
        c.raster = rasterPlanProfondeur(carte.valeurs.data(), carte.largeur, carte.hauteur, p);
        m.components.push_back(std::move(c));
        auto& masks = session_.params().masks;
        masks.push_back(std::move(m));
        const int index = int(masks.size()) - 1;
        masques_->selectionnerComposant(0);
        masques_->selectionner(index);
        masques_->poserModeActif(true);
        correcteur_->poserActif(false);
        deplierMasque(index);
        majRepliReglagesMasque();
        reloadMaskList();
        syncMaskControls();
        scheduleRender();
        commitMasque(tr(kPlans[p].nom));
        pulseMaskField();
        update();
        return;
    }
    if (ai::ModelStore(racineMagasinProfondeur()).present(14)) {
        rendus_->messageRendu() =
            tr("Plage de profondeur%1: estimation de la profondeur en cours, choisissez de nouveau la plage ensuite.")
                .arg(theme::kNbsp);
        lancerEstimationProfondeur();
    } else {
        rendus_->messageRendu() =
            QCoreApplication::translate("AideModelesIA",
                                        "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le "
                                        "depuis la section Flou d'objectif, une fois (92 Mo).");
    }
    update();
}

void DevelopView::assurerCarteAtmosphereMasques() {
    engine::DevelopParams& r = session_.params();
    const bool utilisee = std::any_of(r.masks.begin(), r.masks.end(),
                                      [](const LocalMask& m) { return m.effets.atmosphere.densite > 0; });
    if (utilisee) {
        if (r.atmosphere.carte.empty() && r.lumiereProfondeur.carte.empty() && r.flouObjectif.carte.empty())
            poserCarteProfondeur(&r.atmosphere.carte, &r.atmosphere.empreinteCarte);
        return;
    }
    engine::AtmosphereSettings repos;
    repos.carte = r.atmosphere.carte;
    repos.empreinteCarte = r.atmosphere.empreinteCarte;
    if (r.atmosphere == repos) r.atmosphere = engine::AtmosphereSettings{};
}

}  // namespace vantorel
