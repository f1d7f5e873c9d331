#pragma once
// Generative fill of the develop page: its mode (the photo is then shown
// without geometry, grain and vignette), the zone's brush strokes painted
// over the image, the brush radius and its wheel control, the pointer's place
// over the image and the overlay that draws the zone and the brush ring.
//
// The owner gives the target rectangle and says when a fill computes (the
// zone is then frozen); it renders again on renduDemande, repaints on
// repeindre and refreshes its panel on etatChange. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>

#include "engine/model/cancel_token.h"

class QPainter;

namespace vantorel {

class DevelopSession;

// One stroke of the zone: its points normalised to the target rectangle and
// the brush radius it began with, a fraction of the image width.
struct TraitGenFill {
    QList<QPointF> points;
    double rayon = 0.02;
};

class OutilRemplissageGeneratif : public QObject {
    Q_OBJECT

public:
    static constexpr double kRayonDefaut = 0.02;
    static constexpr double kRayonMin = 0.004;
    static constexpr double kRayonMax = 0.12;

    explicit OutilRemplissageGeneratif(DevelopSession& session, QObject* parent = nullptr);
    ~OutilRemplissageGeneratif() override;

    DevelopSession& session() const { return session_; }
    void poserCible(std::function<QRectF()> cible) { cible_ = std::move(cible); }
    void poserCalcul(std::function<bool()> calcul) { calcul_ = std::move(calcul); }

    // ---- Mode
    bool actif() const { return actif_; }
    // The mode's flag alone, without render or repaint; the stroke and the
    // pointer's place over the image are dropped.
    void poserActif(bool actif);
    // Ends the mode and its stroke, keeping the zone while a fill computes;
    // then a render and a repaint.
    void quitterMode();

    // ---- Zone strokes (normalised to the target rectangle)
    // The rectangle the photo is drawn in on screen; empty without a target.
    QRectF rectCible() const { return cible_ ? cible_() : QRectF(); }
    const QList<TraitGenFill>& traits() const { return traits_; }
    bool traitEnCours() const { return traitEnCours_; }
    // Ignored while a fill computes.
    void commencerTrait(const QPointF& p);
    // A point closer than a third of the stroke's radius to the last is dropped.
    void prolongerTrait(const QPointF& p);
    void terminerTrait();
    // The brush radius, within kRayonMin to kRayonMax; a wheel step (+1 or
    // -1) scales it by 1.12.
    double rayon() const { return rayon_; }
    void poserRayon(double rayon);
    void molette(int pas);
    // A fill computes; the zone has a stroke with a point.
    bool calculVisible() const { return calcul_ && calcul_(); }
    bool masquePeint() const;
    // Ignored while a fill computes.
    void effacerMasque();
    // The zone dropped after its fill was stored.
    void viderTraits() { traits_.clear(); }

    // ---- Canvas input, in widget coordinates
    // A left press in the mode: a stroke starts inside a target.
    void appuyer(const QPointF& p);
    // A move in the mode: the pointer's place, and the stroke goes on.
    void survoler(const QPointF& p);
    // A release ending a stroke; false when none was in progress.
    bool relacher();
    // The pointer's normalised place over the target, and whether it is inside.
    const QPointF& survol() const { return survol_; }
    bool survolDedans() const { return survolDedans_; }

    // The zone in red and, with the pointer over the photo and nothing
    // computing, the brush ring; `cible` is the target rectangle.
    void dessiner(QPainter& p, const QRect& cible) const;

    // Drops the stroke in progress (a new photo is opening).
    void oublierGeste() { traitEnCours_ = false; }
    // The photo changed or closed: the mode's flags off and no strokes.
    void oublierPhoto();
    // The owner goes: the preparation of a run is told to stop.
    void arreter();
    void poserAnnulationPreparation(std::shared_ptr<CancelToken> a) { annulationPreparation_ = std::move(a); }

signals:
    void renduDemande();
    void repeindre();
    void etatChange();
    void rayonChange(double rayon);

private:
    DevelopSession& session_;
    std::function<QRectF()> cible_;
    std::function<bool()> calcul_;
    bool actif_ = false;
    QList<TraitGenFill> traits_;
    bool traitEnCours_ = false;
    double rayon_ = kRayonDefaut;
    QPointF survol_;
    bool survolDedans_ = false;
    std::shared_ptr<CancelToken> annulationPreparation_;
};

}  // namespace vantorel
