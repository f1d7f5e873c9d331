#pragma once
// The local masks of the develop page: the mask mode, the selected mask and
// component, the handle a press holds, the overlay switch and the pointing
// mode that picks a mask under a click. The view edits the masks (list,
// gradients, handles, strokes) and keeps this state here. The owner shows
// the page named by pageDemandee and repaints on repeindre. UI thread.

#include <QObject>
#include <QPointF>
#include <QString>

namespace vantorel {

class DevelopSession;

class OutilMasques : public QObject {
    Q_OBJECT

public:
    // The handle a press holds: 0 none, 1 and 2 linear ends, 3 radial
    // centre, 4 to 7 radial edges, 8 brush, 9 radial feather.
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
    // Cancels pointing, hides the overlay, drops the
    // press, then the "edit" page and a repaint.
    void quitterMode();

    // ---- Selection (indexes into the session's masks, -1 none)
    int selectionne() const { return selectionne_; }
    void selectionner(int index) { selectionne_ = index; }
    int composantSelectionne() const { return composantSelectionne_; }
    void selectionnerComposant(int index) { composantSelectionne_ = index; }
    // In mask mode with a selection inside the session's mask list.
    bool masqueValideSelectionne() const;
    // The shape tool armed on the page, 0 none.
    int outil() const { return outil_; }
    // The drag kind a scenario asked for, 0 none.
    int glissement() const { return glissement_; }
    void poserGlissement(int genre) { glissement_ = genre; }

    // ---- Overlay of the selected mask
    bool superposition() const { return superposition_; }
    // Flips it when a valid mask is selected; false (and nothing changed) otherwise.
    bool basculerSuperposition();
    void poserSuperposition(bool montree) { superposition_ = montree; }

    // ---- Pointing: the kind of mask a click on the photo makes, 0 off
    bool pointageActif() const { return pointage_ != 0; }
    int pointage() const { return pointage_; }
    void armerPointage(int genre) { pointage_ = genre; }
    // Ends pointing: pointageChange, pointageTermine (the owner puts its
    // cursor back), a repaint; only pointageChange when it was not on.
    void annulerPointage();

    // ---- The handle held by a press on the selected shape
    int partie() const { return partie_; }
    void poserPartie(int partie) { partie_ = partie; }
    // A press on the shape is held (in mask mode).
    bool appuiEnCours() const { return modeActif_ && partie_ != Aucune; }
    // Drops the press in progress (a new photo is opening).
    void oublierGeste();
    // The photo changed: no selection, tool, overlay or press.
    void oublierPhoto();

signals:
    void pageDemandee(const QString& id);
    void repeindre();
    // The mode was switched on: the owner leaves the modes it excludes.
    void modeOuvert();
    void pointageTermine();
    // The page's pointing buttons and hint are to follow the kind.
    void pointageChange();

private:
    DevelopSession& session_;
    bool modeActif_ = false;
    int selectionne_ = -1;
    int composantSelectionne_ = -1;
    int outil_ = 0;
    bool superposition_ = false;
    int glissement_ = 0;
    int partie_ = Aucune;
    int pointage_ = 0;
};

}  // namespace vantorel
