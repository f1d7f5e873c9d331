#pragma once
// The thin loading bar of every long operation. A QProgressBar that paints
// itself: it starts waiting (range 0..0), shows a turning ring when at least
// 18 px tall and not docked in a corner (property "arPassagerCoin"), and moves
// forward from a real range and value or from a floor raised by relever.
// Shown progress never recedes between two starts. Interface thread only.

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <functional>

namespace vantorel {

class BarreChargement : public QProgressBar {
    Q_OBJECT
public:
    // `hauteur` in px (1 at least); `dureeAttendue` in ms (1000 at least) is
    // kept for the caller, nothing reads it here.
    BarreChargement(const QString& libelle, QWidget* parent, int dureeAttendue, int hauteur);
    ~BarreChargement() override;

    void definirDureeAttendue(int ms);
    // Label, tooltip and accessible name.
    void definirLibelle(const QString& libelle);
    // Run at the beginning of every restart; an empty function removes it.
    void definirAuDemarrage(std::function<void(BarreChargement&)> f);
    // Restart each time the bar goes from hidden to shown (default true).
    void definirRedemarrageALAffichage(bool oui);

    // Back to waiting with an empty fill; the ring keeps its angle.
    void demarrer();
    void demarrer(const QString& libelle, int dureeAttendue);
    // Full fill; later values and floors change nothing until a restart.
    void terminer();
    // Raises the floor to `fraction` (clamped to 0..1); NaN and infinities
    // are ignored. A floor above 0 ends the waiting state.
    void relever(double fraction);
    // One step: the fill follows the range, the value and the floor; the ring
    // turns by `ms` x 360 / 1500 degrees while waiting.
    void avancerDe(int ms);
    // Timer step: real time since the previous step, at most 250 ms.
    void pas();
    // Starts the ring's timer when there is a ring to turn.
    void lancerMinuteur();

    bool enAttente() const;
    bool duCoin() const;
    static bool animationReduite();

    QString libelle() const { return libelle_; }
    int dureeAttendue() const { return dureeAttendue_; }
    double affiche() const { return affiche_; }
    double plancher() const { return plancher_; }
    double angle() const { return angle_; }
    bool termine() const { return termine_; }
    bool minuteurActif() const { return minuteur_.isActive(); }

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;
    void hideEvent(QHideEvent* evenement) override;

private:
    void redemarrer();

    QString libelle_;
    int dureeAttendue_ = 1000;
    double affiche_ = 0.0;
    double plancher_ = 0.0;
    double angle_ = 0.0;
    bool termine_ = false;
    bool redemarrageALAffichage_ = true;
    std::function<void(BarreChargement&)> auDemarrage_;
    QTimer minuteur_;
    QElapsedTimer chrono_;
};

// Restarts a loading bar, or puts a plain QProgressBar in its busy state
// (range 0..0, value 0). A null pointer does nothing.
void demarrerChargement(QProgressBar* barre);

} // namespace vantorel
