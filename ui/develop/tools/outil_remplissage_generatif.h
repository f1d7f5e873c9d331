#pragma once
// Generative fill of the develop page: its mode (the photo is then shown
// without geometry, grain and vignette), the mask strokes painted over the
// image, the stroke in progress and the pointer's place over the image.
//
// The painting, the wheel's brush size and the fill's run come with the
// fill's panel; until then they refuse (an empty target, false) and change
// nothing. The owner renders again on renduDemande and repaints on
// repeindre. UI thread.

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <atomic>
#include <memory>

namespace vantorel {

class DevelopSession;

class OutilRemplissageGeneratif : public QObject {
    Q_OBJECT

public:
    explicit OutilRemplissageGeneratif(DevelopSession& session, QObject* parent = nullptr);
    ~OutilRemplissageGeneratif() override;

    DevelopSession& session() const { return session_; }

    // ---- Mode
    bool actif() const { return actif_; }
    // The mode's flag alone, without render or repaint.
    void poserActif(bool actif) { actif_ = actif; }
    // Off: as quitterMode. On, only with a photo open: modeOuvert (the
    // owner leaves the modes it excludes), then a render and a repaint.
    void basculerMode();
    // Ends the mode and its stroke, then a render and a repaint.
    void quitterMode();

    // ---- Mask strokes (normalised to the target rectangle)
    // The image's rectangle on screen the strokes are painted in, empty
    // while the panel is not there.
    QRectF rectCible() const { return {}; }
    const QList<QList<QPointF>>& traits() const { return traits_; }
    bool traitEnCours() const { return traitEnCours_; }
    void commencerTrait(const QPointF&) {}
    void prolongerTrait(const QPointF&) {}
    void terminerTrait() { traitEnCours_ = false; }
    // A wheel notch (+1 or -1) changes the brush size.
    void molette(int) {}
    // The fill's run is shown, the mask has strokes.
    bool calculVisible() const { return false; }
    bool masquePeint() const { return false; }
    void annuler() {}
    void effacerMasque() {}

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

    // Drops the stroke in progress (a new photo is opening).
    void oublierGeste() { traitEnCours_ = false; }
    // The photo changed: no strokes.
    void oublierPhoto() { traits_.clear(); }
    // The owner goes: the preparation of a run is told to stop.
    void arreter();

signals:
    void renduDemande();
    void repeindre();
    void modeOuvert();

private:
    DevelopSession& session_;
    bool actif_ = false;
    QList<QList<QPointF>> traits_;
    bool traitEnCours_ = false;
    QPointF survol_;
    bool survolDedans_ = false;
    std::shared_ptr<std::atomic<bool>> annulationPreparation_;
};

}  // namespace vantorel
