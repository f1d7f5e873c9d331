// Masks from depth: the three depth planes cut from the stored map, handed
// to the masks tool as raster masks.

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "ai/model_store.h"
#include "engine/model/depth_map.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// One depth plane, bounded on a scale where 0 is the smallest value of the map and 1 the largest.
struct PlanProfondeur {
    double bas;
    double haut;
    const char* nom;
};

// The outer bounds lie well beyond 0 and 1, so the first and last planes have no fade at the ends
// of the scale. Neighbours share 0.33 and 0.66, which makes their fades complementary.
constexpr PlanProfondeur kPlans[3] = {
    {-1.0, 0.33, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: premier plan")},
    {0.33, 0.66, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: plan moyen")},
    {0.66, 2.0, QT_TRANSLATE_NOOP("vantorel::DevelopView", "Profondeur\u00a0: arrière-plan")},
};

// Smooth step from 0 to 1, flat at both ends and clamped outside: 0.25 gives 0.15625 and 0.5 gives
// 0.5.
double lisse(double t) { return t <= 0 ? 0 : t >= 1 ? 1 : t * t * (3 - 2 * t); }

}  // namespace

// Stretches the map to its own range, then weights each pixel by its plane. Null values or a
// dimension of zero or less give an empty mask; a plan outside 0 to 2 is brought to the nearest
// one.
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
    // The floor avoids a division by zero on a flat map. Each t is then 0 and the whole photo
    // falls in the first plane at 255.
    const double echelle = 1.0 / std::max(double(hi) - double(lo), 1e-6);
    // Each fade is 0.08 wide and centred on its bound: at t = 0.33 the first and second planes
    // both weigh one half, and across the fade they add up to 1 before rounding.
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

// Adds the mask at once when the stored map can be read and its size is consistent. Otherwise it
// starts an estimation or asks for the model; the chosen plane is not remembered, hence the
// request to choose again.
void OutilProfondeur::ajouterMasqueProfondeur(int plan) {
    if (!session().photo()) return;
    const QString chemin = cheminCarteFlouAttendu();
    ai::CarteProfondeur carte;
    if (!chemin.isEmpty() && QFileInfo(chemin).isFile() &&
        ai::lireCarteProfondeurPng(chemin.toStdString(), &carte, nullptr) && carte.largeur > 0 && carte.hauteur > 0 &&
        carte.valeurs.size() == size_t(carte.largeur) * size_t(carte.hauteur)) {
        const int p = std::clamp(plan, 0, 2);
        if (liens_.ajouterMasque)
            liens_.ajouterMasque(tr(kPlans[p].nom),
                                 rasterPlanProfondeur(carte.valeurs.data(), carte.largeur, carte.hauteur, p));
        return;
    }
    // This local reference hides the member of the same name, which lancerEstimationProfondeur
    // clears; the text set here goes to the render message, or to the fallback when there is no
    // scheduler.
    QString& message = rendus() != nullptr ? rendus()->messageRendu() : messageSansRendus_;
    if (ai::ModelStore(racineMagasinProfondeur()).present(14)) {
        message =
            tr("Plage de profondeur%1: estimation de la profondeur en cours, choisissez de nouveau la plage ensuite.")
                .arg(theme::kNbsp);
        lancerEstimationProfondeur();
    } else {
        message = QCoreApplication::translate("AideModelesIA",
                                              "Le modèle d'estimation de la profondeur n'est pas installé. Installez-le "
                                              "depuis la section Flou d'objectif, une fois (92 Mo).");
    }
    if (liens_.repeindre) liens_.repeindre();
}

}  // namespace vantorel
