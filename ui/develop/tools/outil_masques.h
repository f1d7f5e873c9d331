#pragma once
// The local masks of the develop page: the mask mode, the selected mask and
// component, the press on a mask's shape (its handles, a linear gradient
// being laid, a brush stroke), the gradient drawn by a drag, the mask
// overlay and the pointing mode that picks a mask under a click.
//
// The shapes' hit tests, drags and strokes come with the masks page; until
// then they refuse (part 0, false) and change nothing. The owner shows the
// page named by pageDemandee and repaints on repeindre. UI thread.

#include <QObject>
#include <QPointF>
#include <QString>

namespace vantorel {

class DevelopSession;

class OutilMasques : public QObject {
    Q_OBJECT

public:
    // The part of a mask under a press: 0 none, 1 a linear gradient being
    // laid, 8 brush painting; the others are the shape's handles.
    enum Partie : int { Aucune = 0, PoseLineaire = 1, Pinceau = 8 };

    explicit OutilMasques(DevelopSession& session, QObject* parent = nullptr);
    ~OutilMasques() override;

    DevelopSession& session() const { return session_; }

    // ---- Mode
    bool modeActif() const { return modeActif_; }
    // The mode's flag alone, without page or repaint (a scenario that shows
    // the page itself).
    void poserModeActif(bool actif) { modeActif_ = actif; }
    // On: modeOuvert (the owner leaves the modes it excludes), the "masks"
    // page, a repaint. Off: as quitterMode.
    void basculerMode();
    // Cancels pointing and a gradient draw, hides the overlay, drops the
    // press, then the "edit" page and a repaint.
    void quitterMode();

    // ---- Selection (indexes into the session's masks, -1 none)
    int selectionne() const { return selectionne_; }
    void selectionner(int index) { selectionne_ = index; }
    int composantSelectionne() const { return composantSelectionne_; }
    void selectionnerComposant(int index) { composantSelectionne_ = index; }
    // In mask mode with a selection inside the session's mask list.
    bool masqueValideSelectionne() const;
    // The list was replaced: a selection past its end is dropped.
    void rechargerListe();
    // The page's controls follow the selected mask (none yet).
    void synchroniserControles() {}
    // The shape tool armed on the page, 0 none.
    int outil() const { return outil_; }
    // The drag kind a scenario asked for, 0 none.
    int glissement() const { return glissement_; }
    void poserGlissement(int genre) { glissement_ = genre; }

    // ---- Overlay of the selected mask
    bool superposition() const { return superposition_; }
    // Flips it when a valid mask is selected; false (and nothing changed) otherwise.
    bool basculerSuperposition();
    // Briefly shows the mask's field after an edit (the page's animation, none yet).
    void pulserChamp() {}

    // ---- Pointing: a click picks the mask under it
    bool pointageActif() const { return pointageActif_; }
    void pointer(const QPointF&) {}
    // Ends pointing: pointageTermine (the owner puts its cursor back), a
    // repaint; only the page's check box is refreshed when it was not on.
    void annulerPointage();
    // The page's pointing check box and state line (none yet).
    void cocherPointage() {}
    void majPointage() {}

    // ---- Gradient drawn by a drag
    // A gradient tool is armed and a mask can take it (never before the page).
    bool degradeArmeEffectif() const { return false; }
    bool tirageEnCours() const { return tirage_; }
    int degradeEnTirage() const { return degradeEnTirage_; }
    bool commencerTirageDegrade(const QPointF& p);
    void tirerDegradeVers(const QPointF&) {}
    void terminerTirageDegrade(const QPointF& p);
    // `garder`: the gradient drawn so far stays (none is drawn yet).
    void annulerTirageDegrade(bool garder);
    // A press that starts a gradient draw; false when none starts.
    bool appuyerDegrade(const QPointF& p);
    // A release that ends the draw in progress; false when none was.
    bool relacherDegrade(const QPointF& p);

    // ---- Press, drag and release on the selected mask's shape
    int partie() const { return partie_; }
    int hitTest(const QPointF&) const { return Aucune; }
    void glisserVers(const QPointF&) {}
    bool commencerPoseLineaire(const QPointF&) { return false; }
    void annulerPoseLineaire() { poseLineaireEnAttente_ = false; }
    void terminerTrait() {}
    // A left press on the canvas; true when the mask took it.
    bool appuyer(const QPointF& p);
    // A press on the shape is held (in mask mode).
    bool appuiEnCours() const { return modeActif_ && partie_ != Aucune; }
    // A move with that press held.
    void deplacer(const QPointF& p);
    // A left release that was a mere click on a linear pose (within 4 px
    // of its press): the pose is dropped; true then.
    bool relacherPoseCourte(const QPointF& p);
    // A release ending a handle drag or a brush stroke; true then, and the
    // owner commits the edit.
    bool relacher(const QPointF& p);
    // Drops the press and draw in progress (a new photo is opening).
    void oublierGeste();
    // The photo changed: no selection, tool, overlay, drag or draw.
    void oublierPhoto();

signals:
    void pageDemandee(const QString& id);
    void repeindre();
    // The mode was switched on: the owner leaves the modes it excludes.
    void modeOuvert();
    void pointageTermine();

private:
    DevelopSession& session_;
    bool modeActif_ = false;
    int selectionne_ = -1;
    int composantSelectionne_ = -1;
    int outil_ = 0;
    bool superposition_ = false;
    int glissement_ = 0;
    int degradeEnTirage_ = -1;
    int partie_ = Aucune;
    bool poseLineaireEnAttente_ = false;
    bool poseLineaireDeplacee_ = false;
    QPointF appui_;
    bool tirage_ = false;
    bool pointageActif_ = false;
};

}  // namespace vantorel
