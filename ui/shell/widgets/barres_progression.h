#pragma once
// Progress bars across the application: the thin bar and waiting-ring
// painters, and the application-wide treatment of plain QProgressBars (fixed
// thin height, no text, painted bar or turning ring). Loading bars paint
// themselves. Interface thread only.

#include <QElapsedTimer>
#include <QObject>
#include <QRectF>
#include <QTimer>

class QColor;
class QPainter;
class QProgressBar;

namespace vantorel::theme {

// A thin rounded bar (track at most 4 px, centred in `zone`) in the tokens
// bord (track) and txt (fill), filled to `fraction` clamped to 0..1.
void peindreBarreProgression(QPainter& p, const QRectF& zone, double fraction);

// The waiting ring inside `zone` (inset by half the thickness): a full circle
// in `piste`, and an arc of 270 degrees in `arc` starting at 90 - `angle`
// degrees and running clockwise. The painter's state is left as it was.
void peindreRondAttente(QPainter& p, const QRectF& zone, const QColor& piste, const QColor& arc, double angle,
                        double epaisseur);

// Application event filter, child of the application named "arlFiltreBarres":
// prepares every progress bar on polish and show. Never consumes an event.
class FiltreBarresProgression : public QObject {
    Q_OBJECT
public:
    explicit FiltreBarresProgression(QObject* parent);
    bool eventFilter(QObject* objet, QEvent* evenement) override;
};

// The painter of one plain progress bar, its child named
// "arlAttenteProgression" and its event filter: the thin bar for a measured
// or corner bar, a ring turning once per 1.5 s for a busy one.
class AttenteProgression : public QObject {
    Q_OBJECT
public:
    explicit AttenteProgression(QProgressBar* barre);
    bool eventFilter(QObject* objet, QEvent* evenement) override;

    bool tourne() const { return minuteur_.isActive(); }
    // The ring's angle at the last paint, degrees.
    double angle() const { return angle_; }

private:
    void pas();

    QProgressBar* barre_;
    QTimer minuteur_;
    QElapsedTimer chrono_;
    double angle_ = 0.0;
};

namespace detail {
// Installs the filter once per application and prepares the existing bars.
void installerFiltreBarres();
// Hides the text, fixes the height (10 px for a corner passenger, property
// "arPassagerCoin", else 18 px) and attaches the painter. Loading bars
// (class name ending in "BarreChargement") are left alone.
void preparerBarreProgression(QProgressBar* barre);
} // namespace detail

} // namespace vantorel::theme
