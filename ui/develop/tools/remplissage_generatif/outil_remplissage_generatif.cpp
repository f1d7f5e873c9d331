// The generative fill's mode, zone strokes, brush and overlay.

#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/zoom_toile.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/apercus_ia/outil_apercus_ia.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/hote_outils.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilRemplissageGeneratif::OutilRemplissageGeneratif(DevelopSession& session, QObject* parent)
    : OutilDeveloppement(session, parent) {
    // Both constructors make this same call, so a change to the set-up done there reaches the tool
    // whichever way it is built.
    initialiserCalcul();
}

OutilRemplissageGeneratif::OutilRemplissageGeneratif(const ContexteOutil& contexte, QObject* parent)
    : OutilDeveloppement(contexte, parent) {
    initialiserCalcul();
}

OutilRemplissageGeneratif::~OutilRemplissageGeneratif() {
    // The run and the preparation stop; their tasks wait for them.
    if (e_.annulation) e_.annulation->cancel();
    if (annulationPreparation_) annulationPreparation_->cancel();
}

bool OutilRemplissageGeneratif::calculVisible() const {
    // A callback given through poserCalcul replaces the tool's own run state entirely; the two are
    // not combined.
    if (calcul_) return calcul_();
    // A cancelled run stops counting at once, although calculLance may still be true: started and
    // cancelled gives false, so the zone can be painted again. A relaunch waiting for that run's
    // end turns the answer back to true.
    return (e_.calculLance && !e_.annulationDemandee) || e_.relanceEnAttente;
}

// Emits nothing, so callers that need a render or a repaint ask for it themselves, as quitterMode
// does.
void OutilRemplissageGeneratif::poserActif(bool actif) {
    actif_ = actif;
    traitEnCours_ = false;
    survolDedans_ = false;
}

void OutilRemplissageGeneratif::quitterMode() {
    if (!actif_) return;
    poserActif(false);
    // The strokes stay while a fill computes; a cancelled run with no relaunch waiting does not
    // keep them.
    if (!calculVisible()) traits_.clear();
    emit renduDemande();
    emit repeindre();
}

void OutilRemplissageGeneratif::commencerTrait(const QPointF& p) {
    if (calculVisible()) return;
    // The stroke opens with its first point, so a click without a move already paints a disc. The
    // radius is copied in, so turning the wheel later leaves this stroke's size alone.
    traits_.append(TraitGenFill{{p}, rayon_});
    traitEnCours_ = true;
    emit etatChange();
    emit repeindre();
}

void OutilRemplissageGeneratif::prolongerTrait(const QPointF& p) {
    // The list is tested as well as the flag because viderTraits empties it without touching the
    // flag, and last() needs an element.
    if (!traitEnCours_ || traits_.isEmpty()) return;
    TraitGenFill& t = traits_.last();
    if (!t.points.isEmpty()) {
        const QPointF d = p - t.points.last();
        // Thins out dense pointer moves. With a radius of 0.02 the limit is about 0.0067, so on a
        // target 1000 px wide a horizontal move under about 6.7 px adds no point.
        if (std::hypot(d.x(), d.y()) < t.rayon / 3.0) return;
    }
    t.points.append(p);
    emit repeindre();
}

void OutilRemplissageGeneratif::terminerTrait() {
    traitEnCours_ = false;
    emit etatChange();
    emit repeindre();
}

void OutilRemplissageGeneratif::poserRayon(double rayon) {
    // std::clamp would let a NaN through, and the radius would then spoil every later product; NaN
    // and infinities fall back to the default instead.
    rayon_ = std::clamp(std::isfinite(rayon) ? rayon : kRayonDefaut, kRayonMin, kRayonMax);
}

void OutilRemplissageGeneratif::molette(int pas) {
    // The power makes steps symmetric: +1 takes 0.02 to 0.0224 and -1 brings it back, unless a
    // bound was hit in between.
    poserRayon(rayon_ * std::pow(1.12, pas));
    emit rayonChange(rayon_);
    emit repeindre();
}

bool OutilRemplissageGeneratif::masquePeint() const {
    return std::any_of(traits_.begin(), traits_.end(), [](const TraitGenFill& t) { return !t.points.isEmpty(); });
}

void OutilRemplissageGeneratif::effacerMasque() {
    if (calculVisible()) return;
    traits_.clear();
    traitEnCours_ = false;
    emit etatChange();
    emit repeindre();
}

namespace {

// The rectangle must not be empty, since its sides are divisors; both callers check first. Nothing
// is clamped: with a left edge of 100 and a width of 800, x = 500 gives 0.5 and x = 20 gives -0.1.
QPointF normaliseRemplissage(const QPointF& p, const QRectF& r) {
    return QPointF((p.x() - r.left()) / r.width(), (p.y() - r.top()) / r.height());
}

}  // namespace

void OutilRemplissageGeneratif::appuyer(const QPointF& p) {
    const QRectF r = rectCible();
    if (r.isEmpty()) return;
    commencerTrait(normaliseRemplissage(p, r));
}

void OutilRemplissageGeneratif::survoler(const QPointF& p) {
    const QRectF r = rectCible();
    if (r.isEmpty()) return;
    survol_ = normaliseRemplissage(p, r);
    // Both edges count as inside. This flag only decides whether the brush ring shows; a stroke in
    // progress goes on past the photo's border.
    survolDedans_ = survol_.x() >= 0.0 && survol_.x() <= 1.0 && survol_.y() >= 0.0 && survol_.y() <= 1.0;
    if (traitEnCours_) prolongerTrait(survol_);
    emit repeindre();
}

bool OutilRemplissageGeneratif::relacher() {
    if (!traitEnCours_) return false;
    terminerTrait();
    return true;
}

void OutilRemplissageGeneratif::dessiner(QPainter& p, const QRect& cible) const {
    if (cible.width() <= 0 || cible.height() <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double l = cible.left(), t = cible.top(), w = cible.width(), h = cible.height();
    QPainterPath zone;
    // Neighbouring discs overlap, and the default odd-even rule would leave holes where they do.
    zone.setFillRule(Qt::WindingFill);
    for (const TraitGenFill& trait : traits_) {
        // Both axes scale the radius by the width, so the discs stay round on a photo that is not
        // square.
        const double r = trait.rayon * w;
        for (const QPointF& q : trait.points) zone.addEllipse(QPointF(l + q.x() * w, t + q.y() * h), r, r);
    }
    if (!zone.isEmpty()) {
        // Merging the discs into one shape makes the pen below follow the zone's outer contour
        // instead of every single circle.
        const QPainterPath unie = zone.simplified();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 70, 70, 110));
        p.drawPath(unie);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 92, 92), 1.5));
        p.drawPath(unie);
    }
    if (survolDedans_ && !calculVisible()) {
        const QPointF c(l + survol_.x() * w, t + survol_.y() * h);
        const double r = rayon_ * w;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 190), 1.5));
        p.drawEllipse(c, r, r);
        p.setPen(QPen(QColor(0, 0, 0, 110), 1.0));
        // A dark ring one pixel outside the light one keeps the brush visible on bright and dark
        // photos alike.
        p.drawEllipse(c, r + 1, r + 1);
    }
    p.restore();
}

void OutilRemplissageGeneratif::oublierPhoto() {
    poserActif(false);
    // Unlike quitterMode, this drops the strokes even while a fill computes.
    traits_.clear();
}

void OutilRemplissageGeneratif::arreter() {
    // Only the preparation's token is cancelled here; the run's own token is left to annuler or
    // the destructor.
    if (annulationPreparation_) annulationPreparation_->cancel();
}

// ---- Links to the page

void OutilRemplissageGeneratif::relier(const HoteOutils& hote) {
    // The lambdas here and below capture copies of the host's links and call them at each use, so
    // the tools are looked up when needed rather than now.
    poserCible([correcteur = hote.correcteur] { return correcteur().healTargetRect(); });
    poserLiens({.quitterPages =
                    [terminer = hote.terminerPages, curseurs = hote.curseurs] {
                        terminer();
                        curseurs().quitterMain();
                    },
                .quitterAutresOutils =
                    [h = hote] {
                        // Leaving crop and, at the end, hiding the mask overlay are asked for
                        // unconditionally; the calls between them run only when the tool concerned
                        // reports its mode on.
                        h.rail().quitterRecadrage(true);
                        if (h.correcteur().actif()) h.curseurs().quitterCorrecteur();
                        if (h.masques().modeActif()) h.curseurs().quitterMasques();
                        if (h.annotations().actif()) h.curseurs().quitterAnnotations(true);
                        if (h.pipettes().blancs()) h.curseurs().basculerBlancs();
                        if (h.selections().designationArmee()) h.selections().desarmerSegDesignation();
                        h.masques().poserSuperposition(false);
                    },
                .choisirPage = [rail = hote.rail](const QString& id) { rail().montrer(id); },
                .annoncerCurseur = [curseurs = hote.curseurs] { curseurs().annoncer(); },
                .valider = [this](const QString& libelle) { session().commit(libelle); },
                .installateur = [apercus = hote.apercusIA]() -> ModelInstaller*& { return apercus().installateurModeles(); },
                .recadrageActif = [recadrage = hote.recadrage] { return recadrage().actif(); },
                .avantMontre = hote.montreAvant,
                .zoneImage = [zoom = hote.zoom] { return zoom != nullptr ? zoom->imageZone() : QRect(); }});
}

}  // namespace vantorel

#include "moc_outil_remplissage_generatif.cpp"
