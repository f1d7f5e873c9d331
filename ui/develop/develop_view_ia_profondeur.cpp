// Masks from depth: the three depth planes cut from the stored map.

#include "ui/develop/develop_view.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "ai/model_store.h"
#include "engine/model/depth_map.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/tools/masques/etat_masques.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Turns one band of the photo's stored depth map into a new raster mask. ajouterMasqueProfondeur
// reads and checks the map, has rasterPlanProfondeur weigh its pixels against one row of kPlans,
// then appends, selects and commits the mask. Without a usable map no mask is made: the method
// starts an estimate or says the model is missing, and the user has to pick the range again. bas
// and haut are bounds on depth rescaled to 0..1, with 0 the nearest.
struct PlanProfondeur {
    double bas;
    double haut;
    const char* nom;
};

// Indexed by the plan argument. The outer bounds lie far outside 0..1 so that their ramps touch no
// real depth: the nearest pixel keeps full weight in the first plane and the farthest in the last.
// Neighbours must share their inner bound, or a gap or an overlap opens between them.
constexpr PlanProfondeur kPlans[3] = {
    {-1.0, 0.33, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: premier plan")},
    {0.33, 0.66, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: plan moyen")},
    {0.66, 2.0, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: arrière-plan")},
};

double lisse(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

}  // namespace

// Each bound gets a smooth ramp 0.08 wide centred on it, and two neighbours use the same ramp, one
// falling and one rising, so their weights add up to full. A depth of 0.31 gives 215 in the
// foreground and 40 in the middle plane. valeurs must hold largeur times hauteur floats; null or
// an empty size returns an empty mask.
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
    // The floor avoids a division by zero on a flat map, where t is 0 everywhere and the whole
    // picture falls in the foreground.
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

void DevelopView::ajouterMasqueProfondeur(int plan) {
    if (!session_.photo()) return;
    const QString chemin = profondeur().cheminCarteFlouAttendu();
    ai::CarteProfondeur carte;
    // The count of values must match the stated size, because rasterPlanProfondeur reads that many
    // without checking. A file that fails any test here is treated like a missing one.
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
        masques_->deplierMasque(index);
        masques_->majRepliReglagesMasque();
        masques_->reloadMaskList();
        masques_->syncMaskControls();
        scheduleRender();
        masques_->commitMasque(tr(kPlans[p].nom));
        masques_->pulseMaskField();
        update();
        return;
    }
    if (ai::ModelStore(racineMagasinProfondeur()).present(14)) {
        rendus_->messageRendu() =
            tr("Plage de profondeur%1: estimation de la profondeur en cours, choisissez de nouveau la plage ensuite.")
                .arg(theme::kNbsp);
        profondeur().lancerEstimationProfondeur();
    } else {
        rendus_->messageRendu() =
            QCoreApplication::translate("AideModelesIA",
                                        "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le "
                                        "depuis la section Flou d'objectif, une fois (92 Mo).");
    }
    update();
}

}  // namespace vantorel
