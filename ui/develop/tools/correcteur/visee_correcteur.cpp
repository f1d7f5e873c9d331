// The heal tool's mapping of the picture shown, the radius of new spots,
// the aim drawn at the tool pointer and the mode toggle.

#include <algorithm>

#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

// Links the pointer on screen to positions and sizes in the base image, and draws the aim from
// that link. repereAffiche gathers the geometry in force, the image size and the target rectangle;
// the aim methods map the pointer through it and get a radius in pixels, where 0 means no aim. A
// crop draft has priority over the plain geometry used during generative fill, which has priority
// over the preview or the settings. The draft's crop is opened to the whole frame. Without a base
// image the sizes stay 0 and the mappings fail. versRendu is prepared last, since it depends on
// the final geometry and sizes.
RepereCorrecteur OutilCorrecteur::repereAffiche() const {
    RepereCorrecteur r;
    if (rendus() != nullptr) {
        if (const std::shared_ptr<ImageBuffer>& base = rendus()->base()) {
            r.largeur = base->width;
            r.hauteur = base->height;
        }
    }
    // The geometry of the picture shown, without copying the whole settings.
    r.geometrie = session().paramsApercu() ? session().paramsApercu()->geometry : session().params().geometry;
    if (operations_.remplissageActif && operations_.remplissageActif()) r.geometrie = engine::DevelopParams().geometry;
    if (const engine::DevelopParams::Geometry* brouillon =
            operations_.brouillonRecadrage ? operations_.brouillonRecadrage() : nullptr) {
        r.geometrie = *brouillon;
        r.geometrie.cropLeft = 0.0;
        r.geometrie.cropTop = 0.0;
        r.geometrie.cropRight = 1.0;
        r.geometrie.cropBottom = 1.0;
    }
    r.rect = healTargetRect().toRect();
    r.versRendu = engine::ops::TrameVersRendu(r.geometrie, r.largeur, r.hauteur);
    return r;
}

// The selected spot's own radius comes first, then the size slider, then 0.05 before the page is
// built. The slider is in percent, so 5 also gives 0.05.
double OutilCorrecteur::healToolRadius() const {
    const auto& spots = session().params().heals;
    if (selection_ >= 0 && selection_ < int(spots.size())) return spots[size_t(selection_)].radius;
    if (page_.tailleRetouche != nullptr) return page_.tailleRetouche->value() / 100.0;
    return 0.05;
}

// A position held by the tool itself wins over the canvas's last one. surImage must not be null,
// as it is written on every path.
QPointF OutilCorrecteur::pointeurVisee(bool* surImage) const {
    if (pointeurPresent_) {
        *surImage = true;
        return pointeur_;
    }
    if (toile() == nullptr) {
        *surImage = false;
        return {};
    }
    *surImage = toile()->pointeurDansZone();
    return toile()->dernierPointeur();
}

double OutilCorrecteur::healAimRadiusOnScreen() const {
    bool surImage = false;
    const QPointF position = pointeurVisee(&surImage);
    const bool cachee = operations_.viseeCachee && operations_.viseeCachee();
    if (!actif_ || !surImage || cachee || !session().photo() || partie_ != 0) return 0.0;
    const RepereCorrecteur r = repere();
    QPointF q, c;
    double rayon = 0.0;
    // Goes from screen to base and back, so the circle has the size a spot placed there would
    // show, with zoom and geometry included.
    if (!r.versBase(position, &q) || !r.cercle(q, healToolRadius(), &c, &rayon)) return 0.0;
    return rayon;
}

bool OutilCorrecteur::viseeCorrecteur(double* exterieur, double* interieur) const {
    if (partie_ != 0) return false;
    *exterieur = healAimRadiusOnScreen();
    if (*exterieur <= 0.0) return false;
    // The edge setting is the share of the radius given to the soft rim: an outer radius of 40
    // with an edge of 25 leaves an inner one of 30. At 0 the circles coincide, and at 100 the
    // inner one shrinks to nothing.
    const double bord = page_.contourRetouche != nullptr ? page_.contourRetouche->value() / 100.0 : 0.5;
    *interieur = *exterieur * (1.0 - std::clamp(bord, 0.0, 1.0));
    return true;
}

// One drawing serves two tools: the heal sizes when heal mode is on, otherwise the mask brush's,
// if it has an aim at the pointer.
void OutilCorrecteur::peindreVisee(QPainter& p, const QRect& zone, const OutilMasques& masques) const {
    bool surImage = false;
    const QPointF pointeur = pointeurVisee(&surImage);
    const bool cachee = operations_.viseeCachee && operations_.viseeCachee();
    if (!surImage || cachee || !session().photo() || zone.isEmpty() || !zone.contains(pointeur.toPoint())) return;
    double exterieur = 0.0, interieur = 0.0;
    if (actif_) {
        if (!viseeCorrecteur(&exterieur, &interieur)) return;
    } else if (!masques.viseePinceau(pointeur, &exterieur, &interieur)) {
        return;
    }
    masques.paintAimCircle(p, pointeur, exterieur, interieur);
}

// Leaving heal mode comes first, then toggling an active fill. If fill is active but has no toggle
// callback, nothing happens; the page is not opened instead.
void OutilCorrecteur::basculerMode() {
    if (actif_) {
        quitter();
    } else if (operations_.remplissageActif && operations_.remplissageActif()) {
        if (operations_.basculerRemplissage) operations_.basculerRemplissage();
    } else if (operations_.ouvrir) {
        operations_.ouvrir();
    }
}

}  // namespace vantorel
