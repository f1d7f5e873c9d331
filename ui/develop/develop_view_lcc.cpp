// The optics tool's links to the view, and heal spots added from the flat
// field's dust or the revealed defects.

#include "ui/develop/develop_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ops/geometry/geometry.h"
#include "engine/ops/retouch/heal.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/presets/film_sim_panel.h"

namespace vantorel {

namespace {

// Ties the optics tool to the view and turns detected defects into heal spots.
// proposeRevealedDefects splits the revealed map into components, spotDepuisComposante maps each
// one it keeps to a spot on the base image, and ajouterRetouches appends the lot and commits it as
// one edit. The optics tool reaches ajouterRetouches too, through the links set in lierOptique.
// This cap bounds how many components one click turns into spots.
constexpr int kDefautsRetenus = 40;

}  // namespace

// The links read the view's members when they are called, not when they are set, so the tool sees
// the current panel and synchronisation flag. creerLigne and ajouterSection use the panel without
// a null test, so it must exist by the time the tool calls them. The initialisers have to follow
// the order in which the struct declares its fields.
void DevelopView::lierOptique() {
    optique_->poserLiens(
        {.panneau = [this] { return panneau_.get(); },
         .creerLigne = [this](const char* id) { return panneau_->creerLigneEdition(id); },
         .ajouterSection = [this](const QString& id, const QString& titre,
                                  const QList<QWidget*>& widgets) { panneau_->ajouterSection(id, titre, widgets); },
         .synchronisationEnCours = [this] { return synchronisationControles_; },
         .modifier = [this] { onParamsEdited(); },
         .valider = [this](const QString& libelle) { onParamsCommitted(libelle); },
         .synchroniser = [this] { syncSlidersFromParams(); },
         .rendre = [this] { scheduleRender(); },
         .ajouterRetouches = [this](const std::vector<engine::HealSpot>& spots,
                                    const QString& libelle) { ajouterRetouches(spots, libelle); },
         .invites = [this] { return pages_->invites.get(); },
         .hote = [this]() -> QWidget* { return this; },
         .rafraichir = [this] { update(); }});
}

void DevelopView::ajouterRetouches(const std::vector<engine::HealSpot>& spots, const QString& label) {
    std::vector<engine::HealSpot>& heals = session_.params().heals;
    // Taken before the insertion, it is the index of the first new spot: with 3 spots present and
    // 2 added, spot 3 becomes the selected one. This holds only for a non-empty spots, which
    // proposeRevealedDefects checks before calling.
    const int premier = int(heals.size());
    heals.insert(heals.end(), spots.begin(), spots.end());
    correcteur_->selectionner(premier);
    correcteur_->reloadHealList();
    correcteur_->syncHealControls();
    // While the controls are being synchronised the sliders may not match the parameters yet, so
    // they are not read back and no render is asked for. The commit below happens in both cases.
    if (!synchronisationControles_) {
        collectParamsFromSliders();
        session_.paramsApercu().reset();
        if (panneau_ != nullptr && panneau_->film.films != nullptr) panneau_->film.films->differerVignettes(1500);
        scheduleRender();
        scheduleDragPreview();
    }
    onParamsCommitted(label);
}

// The spot's centre is the component's weighted centroid, carried from map pixels to the displayed
// picture and then back through the geometry to the base. zone is the part of the picture the map
// covers, in 0..1 units. Returns false, with spot untouched, for a component without weight, an
// empty map or a centre that does not map to the base.
bool DevelopView::spotDepuisComposante(const ComposanteDefaut& c, const QSize& carte, const QRectF& zone,
                                       engine::HealSpot* spot) const {
    if (c.sommeR <= 0 || carte.width() < 1 || carte.height() < 1) return false;
    const std::shared_ptr<ImageBuffer>& base = rendus_->base();
    // Without a base image the map's own size stands in, which still gives the geometry a width
    // and a height to work with.
    const int wb = base ? base->width : carte.width();
    const int hb = base ? base->height : carte.height();
    const engine::DevelopParams::Geometry geometrie = effectiveRenderParams().geometry;
    // A map pixel (its centre) to the base, normalised.
    auto versBase = [&](double px, double py, double* x, double* y) {
        // Half a pixel is added because indices name pixel corners: on a map 100 wide covering the
        // whole picture, px 49.5 gives u 0.5.
        const double u = zone.x() + (px + 0.5) / carte.width() * zone.width();
        const double v = zone.y() + (py + 0.5) / carte.height() * zone.height();
        *x = *y = std::numeric_limits<double>::quiet_NaN();
        return engine::ops::pointTrameDepuisRendu(geometrie, wb, hb, u, v, x, y);
    };
    const double mx = c.sommeXR / c.sommeR;
    const double my = c.sommeYR / c.sommeR;
    double x = 0, y = 0;
    if (!versBase(mx, my, &x, &y)) return false;
    // The radius through the same mapping: the base distance to a map point
    // one radius away.
    const double rayonCarte = 1.6 * std::sqrt(double(c.pixels) / M_PI);
    double x2 = 0, y2 = 0;
    engine::ops::pointTrameDepuisRendu(geometrie, wb, hb, zone.x() + (mx + rayonCarte + 0.5) / carte.width() * zone.width(),
                                       zone.y() + (my + 0.5) / carte.height() * zone.height(), &x2, &y2);
    // Expressed as a fraction of the picture's width: 8 map pixels on a map 400 wide, covering the
    // whole picture, give 0.02.
    double rayon = rayonCarte / carte.width() * zone.width();
    if (std::isfinite(x2) && std::isfinite(y2)) rayon = std::hypot((x2 - x) * wb, (y2 - y) * hb) / wb;
    *spot = OutilOptique::retouchePoussiere(base.get(), x, y, rayon);
    return true;
}

void DevelopView::proposeRevealedDefects() {
    if (!session_.photo()) return;
    const QImage& carte = toile_.masqueDefauts();
    // The map must be on display as well as present, since the button acts on what the user sees
    // revealed.
    if (!calques_->defautsActifs() || carte.isNull()) {
        rendus_->messageRendu() =
            tr("Cochez d'abord «\u00a0" "Afficher les défauts\u00a0»\u00a0: le bouton retouche ce que la révélation montre.");
        update();
        return;
    }
    if (carte.width() <= 3 || carte.height() <= 3) return;
    const std::vector<ComposanteDefaut> composantes = composantesDefauts(carte);
    if (composantes.empty()) {
        rendus_->messageRendu() = tr("Aucun défaut révélé au seuil courant\u00a0: rien à retoucher.");
        update();
        return;
    }
    // The map is computed from the whole displayed picture.
    const QRectF zone(0, 0, 1, 1);
    std::vector<engine::HealSpot> spots;
    // Components are taken in the order composantesDefauts returns them. The closing message calls
    // the kept ones the most marked, so that order has to be strongest first. A component that
    // cannot be mapped still uses up one of the 40 places.
    for (size_t i = 0; i < composantes.size() && i < size_t(kDefautsRetenus); ++i) {
        engine::HealSpot s;
        if (spotDepuisComposante(composantes[i], carte.size(), zone, &s)) spots.push_back(s);
    }
    if (spots.empty()) {
        rendus_->messageRendu() = tr("Aucun défaut révélé au seuil courant\u00a0: rien à retoucher.");
        update();
        return;
    }
    ajouterRetouches(spots, tr("Défauts révélés"));
    const int n = int(spots.size());
    QString texte = tr("%1 %2 au correcteur").arg(compteEtNom(n, tr("défaut")), accorderAdjectif(n, tr("ajouté")));
    // Said only when the cap left some out: 55 components add the mention of 40 out of 55, while
    // 40 or fewer add nothing.
    if (composantes.size() > size_t(kDefautsRetenus))
        texte += tr(" (les %1 plus marqués sur %2 révélés)").arg(kDefautsRetenus).arg(composantes.size());
    rendus_->messageRendu() = texte;
    update();
}

}  // namespace vantorel
