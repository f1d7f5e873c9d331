// The crop tool's operations on the draft: the commit of a gesture, the
// ratio fitted to the frame, the format and overlay cycles, the
// straightening from a ruler line, the geometry reset, and the quarter
// turns and mirrors.

#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/model/geometry_turn.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {

namespace {

// QT_TRANSLATE_NOOP only marks a text for extraction; this looks it up at run time. Both must name
// the same context, or Qt finds no translation and returns the French source text.
QString texteOperation(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

// Width over height in landscape, indexed by the page's format choice and in the same order as
// kFormats. Entry 0 means no imposed format.
constexpr double kRapports[5] = {0.0, 1.5, 4.0 / 3.0, 16.0 / 9.0, 1.0};

}  // namespace

// The owner's callback, where set, replaces the tool's own entry. Entering may leave the tool
// inactive, so the operations that then change the draft test the state again.
void OutilRecadrage::entrerParLeProprietaire() {
    if (liens_.entrer)
        liens_.entrer();
    else
        entrer();
}

// The draft reaches the session's parameters only here, followed by a commit under the given
// label. The pending straightening is stopped first, even when the draft turns out equal to the
// parameters and no commit follows.
void OutilRecadrage::validerGesteGeometrie(const QString& libelle) {
    if (!actif_ || !session().photo()) return;
    arreterRedressementEnAttente();
    if (brouillon_ == session().params().geometry) return;
    session().params().geometry = brouillon_;
    session().commit(libelle);
}

// Crop sides are fractions of the image, so they are scaled to pixels before dividing: half the
// width and half the height of 3000 x 2000 give 1500 / 1000 = 1.5. A crop without height gives 0.
double OutilRecadrage::rapportDuCadre() const {
    const QSize repere = tailleRepereRecadrage();
    const Geometrie& g = brouillon_;
    const double bas = (g.cropBottom - g.cropTop) * repere.height();
    return bas > 0.0 ? (g.cropRight - g.cropLeft) * repere.width() / bas : 0.0;
}

// A chosen format comes before the frozen ratio, and is inverted when the draft's crop stands
// upright. With neither, the draft and the labels stay as they are.
void OutilRecadrage::appliquerRapportAuCadre() {
    const ControlesRecadrage& pg = page_;
    double rapport = 0.0;
    if (pg.choixRapport >= 1 && pg.choixRapport <= 4) {
        rapport = kRapports[pg.choixRapport];
        if (cadrePortrait()) rapport = 1.0 / rapport;
    } else if (pg.rapportVerrouille && pg.rapportFige > 0.0) {
        rapport = pg.rapportFige;
    }
    // Written as a negation so that a NaN ratio is refused along with zero and negative ones.
    if (!(rapport > 0.0)) return;
    const QSize repere = tailleRepereRecadrage();
    const double W = repere.width(), H = repere.height();
    if (W <= 0.0 || H <= 0.0) return;
    // The largest rectangle of that ratio in the frame, centred on the draft.
    const double w = W / rapport <= H ? W : rapport * H;
    // For 16:9 in 3000 x 2000, the full width needs a height of 1687.5, which fits, so the
    // rectangle is 3000 x 1687.5 and gy is 0.421875.
    const double h = W / rapport <= H ? W / rapport : H;
    const double gx = w / W / 2.0, gy = h / H / 2.0;
    Geometrie& g = brouillon_;
    const double cx = (g.cropLeft + g.cropRight) / 2.0, cy = (g.cropTop + g.cropBottom) / 2.0;
    // A centre too near an edge slides the frame inwards: cx 0.1 with gx 0.25 gives a left side of
    // 0 and a right side of 0.5. The inner max keeps the upper bound from falling below 0, since
    // std::clamp needs ordered bounds.
    const double l = std::clamp(cx - gx, 0.0, std::max(0.0, 1.0 - 2.0 * gx));
    const double t = std::clamp(cy - gy, 0.0, std::max(0.0, 1.0 - 2.0 * gy));
    g.cropLeft = l;
    g.cropTop = t;
    g.cropRight = l + 2.0 * gx;
    g.cropBottom = t + 2.0 * gy;
    majEtatVerrouRapport();
    majRatioActuelLabel();
    majLibellesFormat();
    emit renduDemande();
}

void OutilRecadrage::cyclerFormatRecadrage() {
    ControlesRecadrage& pg = page_;
    pg.choixRapport = (pg.choixRapport + 1) % 5;
    if (pg.comboRapport != nullptr) pg.comboRapport->setCurrentIndex(pg.choixRapport);
    appliquerRapportAuCadre();
    limiterCadreSiDemande();
    validerGesteGeometrie(texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Format")));
    emit vueARepeindre();
}

void OutilRecadrage::cycleCropOverlay() {
    ControlesRecadrage& pg = page_;
    pg.choixSuperposition = (pg.choixSuperposition + 1) % 5;
    if (pg.comboSuperposition != nullptr) pg.comboSuperposition->setCurrentIndex(pg.choixSuperposition);
    QSettings().setValue(QStringLiteral("recadrage/superposition"), pg.choixSuperposition);
    emit vueARepeindre();
}

void OutilRecadrage::applyRulerSegment(const QPointF& debut, const QPointF& fin) {
    const double dx = fin.x() - debut.x(), dy = fin.y() - debut.y();
    if (std::hypot(dx, dy) < 8.0 || !actif_) return;
    // The line's angle on screen (y downwards), folded into -90..90.
    double t = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (t > 90.0) t -= 180.0;
    if (t < -90.0) t += 180.0;
    // The nearer axis is the target. A line at 10 degrees is corrected by -10 to lie level, one at
    // 80 by +10 and one at -80 by -10 to stand vertical.
    const double correction = std::abs(t) <= 45.0 ? -t : (t > 0.0 ? 90.0 - t : -90.0 - t);
    Geometrie& g = brouillon_;
    g.angleDeg = std::clamp(g.angleDeg + correction, -45.0, 45.0);
    limiterCadreSiDemande();
    poserAnglePage();
    validerGesteGeometrie(texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Redressement")));
    emit renduDemande();
    emit apercuGesteDemande();
    emit vueARepeindre();
}

void OutilRecadrage::reinitialiserGeometrie() {
    if (!actif_) entrerParLeProprietaire();
    if (!actif_) return;
    Geometrie& g = brouillon_;
    // The frame limit is the one draft setting that survives the reset, so it is saved before the
    // whole draft is replaced.
    const bool limiter = g.limiterCadre;
    g = Geometrie();
    g.limiterCadre = limiter;
    poserOutilGuides(false);
    page_.messageUpright.clear();
    page_.guideSaisi = -1;
    // Limiting may move the frame, so it comes before the controls are filled and the draft is
    // committed.
    limiterCadreSiDemande();
    syncCropControlsFromDraft();
    validerGesteGeometrie(texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Réinitialiser le recadrage")));
    emit renduDemande();
    emit apercuGesteDemande();
    emit vueARepeindre();
}

void OutilRecadrage::rotateCrop(int quarts) {
    if (!actif_) entrerParLeProprietaire();
    if (!actif_) return;
    tournerGeometrieQuartDeTour(&brouillon_, quarts);
    // A format ratio follows the frame's orientation by itself.
    if (page_.rapportVerrouille && page_.rapportFige > 0.0 && quarts % 2 != 0) page_.rapportFige = 1.0 / page_.rapportFige;
    // These read the turned draft and the inverted frozen ratio, so they must follow both changes:
    // 1.5 frozen before an odd turn shows as 0.67 after it.
    majEtatVerrouRapport();
    majRatioActuelLabel();
    majLibellesFormat();
    limiterCadreSiDemande();
    syncCropControlsFromDraft();
    validerGesteGeometrie(quarts < 0 ? texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pivoter à gauche")) : texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Pivoter à droite")));
    emit renduDemande();
    emit apercuGesteDemande();
    emit vueARepeindre();
}

void OutilRecadrage::flipCropAxis(bool vertical) {
    if (!actif_) entrerParLeProprietaire();
    if (!actif_) return;
    retournerGeometrie(&brouillon_, vertical);
    syncCropControlsFromDraft();
    validerGesteGeometrie(vertical ? texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retourner verticalement"))
                                   : texteOperation(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retourner horizontalement")));
    emit renduDemande();
    emit apercuGesteDemande();
    emit vueARepeindre();
}

}  // namespace vantorel
