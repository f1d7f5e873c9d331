#pragma once
// The develop view's loading indicator: a small spinning ring whose tooltip
// is the stage in progress, the "Annuler" button that stops a download from
// the cloud, and the one-second timer that refreshes the stage text while a
// stage runs. The view decides what it shows and where; the indicator only
// shows it. Interface thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

class QAbstractButton;
class QProgressBar;
class QPushButton;
class QRect;
class QTimer;

namespace vantorel {

class IndicateurChargement : public QWidget {
    Q_OBJECT

public:
    // Built hidden, its stop button too; the timer is idle.
    explicit IndicateurChargement(QWidget* parent);

    QWidget* rond() const { return rond_; }
    QPushButton* boutonStop() const { return boutonStop_; }

    // ---- The timer (1 s, repeating; its ticks are `tic`).
    void armerMinuteur();
    void arreterMinuteur();
    bool minuteurActif() const;
    void poserIntervalleMinuteur(int ms);

    // A new photo: the stop button hidden and enabled again, the stages on
    // display forgotten.
    void nouvellePhoto();
    // Shows the indicator with `texte` as the tooltip of the ring, of its
    // host and its own; with `nuage` (a download from the cloud) the stop
    // button, whose tooltip gives the file's `taille` in bytes (0: unknown).
    void montrer(const QString& texte, bool nuage, qint64 taille);
    // Hides the indicator and its stop button.
    void cacher();
    // The stop button was pressed: it stays disabled, "Annulation en cours…".
    void marquerArretDemande();
    // Places the indicator in the widest gap of `barre` (the floating tool
    // bar, a sibling) from its right end, centred on it; without a shown bar,
    // at the top right corner of `zone`.
    void placer(const QWidget* barre, const QRect& zone);

    // Demonstration mode of the proofs ("nuage", "nuage-annule"...; empty in
    // normal use): the indicator is shown with a made-up stage.
    const QString& modeDemo() const { return modeDemo_; }

    // The spinner of a compute button: a 14 x 14 ring at the current angle
    // as `bouton`'s icon.
    void peindreRondCalcul(QAbstractButton* bouton) const;
    // The ring's angle in degrees (the view turns it for its busy buttons).
    void poserAngleRondCalcul(double degres) { angleRondCalcul_ = degres; }
    double angleRondCalcul() const { return angleRondCalcul_; }

    // A model download's progress on `barre` (busy while the total is
    // unknown), its accessible name the download text; nothing without a bar.
    static void poserAvancement(QProgressBar* barre, qint64 recus, qint64 total);

signals:
    void tic();
    void arretDemande();

private:
    QTimer* minuteur_ = nullptr;
    QWidget* rond_ = nullptr;
    QPushButton* boutonStop_ = nullptr;
    int etapeAffichee_[2] = {-1, -1};
    QList<std::pair<int, int>> changementsObserves_;
    QString modeDemo_;
    double angleRondCalcul_ = 0.0;
};

}  // namespace vantorel
