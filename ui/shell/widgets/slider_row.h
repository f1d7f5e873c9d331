#pragma once
// The labelled adjustment row of every develop panel and editing screen: a
// label, a horizontal track and a numeric value box showing one value. The
// user's drags, clicks, keys and typed values become valueChanged (every
// intermediate value, for a live preview) and editingFinished (once per
// finished gesture that moved the value, for a commit). The row also tints a
// value away from its default, resets on a double-click of its label or
// track, shortens long labels, can carry a colour dot and a tool before the
// label, lets the standard undo and redo keys reach the window from its box,
// and, for tone sliders, asks for a clipping view while dragged with Alt.
//
// The value is the one given to setValue (clamped) until the user changes
// the row: the box and the track only round it for display, so a value the
// row cannot show exactly is never stored back rounded.
//
// Interface thread only.

#include "ui/shell/widgets/ecretage.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>

class QFontMetrics;
class QLabel;
class QLineEdit;
class QTimer;

namespace vantorel {

class SignedSpin;
class TrackSlider;

class SliderRow : public QWidget {
    Q_OBJECT

public:
    // The track works in hundredths of the value; the box shows two decimals
    // when step < 1, none otherwise. The initial value is the clamped
    // default; nothing is emitted.
    SliderRow(const QString& label, double minimum, double maximum, double defaultValue, double step,
              QWidget* parent = nullptr);
    ~SliderRow() override;

    // The row's value: the exact clamped value given by setValue (or the
    // default) until the user changes the row, then the box's value.
    double value() const;
    // Clamps, shows on box and track, refreshes the tint; no signal. An open
    // gesture stays open.
    void setValue(double v);

    // The label as shown (possibly shortened), and the full label.
    QString displayedLabel() const;
    const QString& fullLabel() const { return labelText; }
    void setLabel(const QString& text);
    // A tool widget (an eyedropper...) before the dot and the label; null is
    // ignored.
    void poserOutilAvantLibelle(QWidget* tool);
    // A colour dot before the label; an invalid colour hides it.
    void setBandColor(const QColor& colour);
    // Colour stops (positions 0 to 1) painted along the track; empty: a plain
    // bar with its value fill.
    void setTrackGradient(const QList<std::pair<double, QColor>>& stops);
    QList<std::pair<double, QColor>> trackGradient() const;
    void setDefaultValue(double v);
    // The user's reset: to the default as one gesture (valueChanged, then
    // editingFinished); nothing when already there.
    void resetToDefault();

    // Opens a gesture starting at `start` (the current value for the second
    // form). With flushFirst an open gesture is committed first. Opening
    // commits the other rows of the window that still wait for theirs.
    void beginUserGestureAt(bool flushFirst, double start);
    void beginUserGesture(bool flushFirst);
    // Closes the open gesture now: editingFinished when the value moved.
    void flushPendingCommit();
    void finishUserGesture();
    // Drops the open gesture without a signal.
    void cancelPendingCommit();
    // (Re)starts the 600 ms deferred commit of key steps.
    void armDeferredCommit();

    // The clipping side this row asks for while its track is dragged with
    // Alt held (Aucun: never).
    void setEcretageAuGeste(ecretage::Cote side);
    // Re-evaluates that request now (also every 40 ms during a drag).
    void majOptionGeste();
    // Where the Alt poll reads the keyboard; empty: the platform's state
    // (QGuiApplication::queryKeyboardModifiers).
    void poserLecteurModificateurs(std::function<Qt::KeyboardModifiers()> lecteur);

    // The track has focus from the keyboard and draws its focus ring.
    bool focusRingVisible() const;

    void refreshValueTint();
    void applyLabelText();
    void refreshLabelToolTip();
    void refreshAccessibility();
    // The track's value-change handler (position in hundredths).
    void syncFromSlider(int position);
    // A box value copied to the track and announced (valueChanged), without
    // opening or closing a gesture.
    void syncFromSpin(double v);

    // `text` shortened to fit `width` pixels: the known short forms, then
    // initials of the leading words, then three-letter forms from the last
    // word, then an elided text.
    static QString abbreviate(const QString& text, int width, const QFontMetrics& metrics);

signals:
    void valueChanged(double value);
    void editingFinished();
    void apercuEcretageGeste(vantorel::ecretage::Cote cote);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double borner(double v) const;
    int position(double v) const;
    // Shows `v` as the row's value in the box, signals blocked (the track is
    // left alone).
    void montrerSansSignal(double v);
    void changementBoite(double v);
    void commitDesAutresRangees();
    void inscrire();
    void desinscrireSiLibre();
    bool toucheAnnulerRetablir(QObject* watched, QEvent* event);

    QColor tint;
    QWidget* labelArea = nullptr;
    QLabel* dot = nullptr;
    QLabel* label = nullptr;
    TrackSlider* track = nullptr;
    SignedSpin* spin = nullptr;
    QLineEdit* spinEdit = nullptr;
    QTimer* commitTimer = nullptr;
    bool gestureOpen = false;
    double gestureStart = 0.0;
    // The row's value (see value()); the box shows it rounded.
    double valeur = 0.0;
    QString labelText;
    double minimum = 0.0;
    double maximum = 0.0;
    double defaultValue = 0.0;
    double step = 0.0;
    bool syncing = false;
    ecretage::Cote clipSide = ecretage::Aucun;
    bool clipPreviewShown = false;
    QTimer* clipPollTimer = nullptr;
    std::function<Qt::KeyboardModifiers()> lecteurModificateurs;
    // Listed with the window's rows whose commit is pending.
    bool inscrite = false;
    QPointer<QWidget> fenetreInscrite;
};

}  // namespace vantorel
