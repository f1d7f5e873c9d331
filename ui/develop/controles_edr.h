#pragma once
// The EDR (extended dynamic range) display controls of the develop view: the
// edit panel's check box and note, the state they set and the headroom, and
// the request for extended range content on a macOS window layer. A RAW
// render never goes past the sensor's white, so the box reports the HDR
// preview as unavailable and turns itself off again. Interface thread only.

#include <QObject>

class QCheckBox;
class QLabel;
class QWidget;

namespace vantorel {

class SliderRow;

class ControlesEdr : public QObject {
    Q_OBJECT

public:
    explicit ControlesEdr(QObject* parent = nullptr);

    // The state the box last set (before the render version is considered).
    bool actif() const { return actif_; }
    void poserActif(bool actif) { actif_ = actif; }
    // Headroom above SDR white, in linear units (1: none).
    double marge() const { return marge_; }

    // The headroom row "Réserve (IL)" (disabled with the box) and the
    // headroom in stops it sets (1 until moved).
    void poserReserve(SliderRow* reserve) { reserveEdr_ = reserve; }
    void poserReserveIL(double il) { reserveIL_ = il; }
    double reserveIL() const { return reserveIL_; }

    // The edit panel hands its controls over (either may be null): the box
    // gets its tooltip and its toggles become basculeDemandee.
    void poserControles(QCheckBox* caseEdr, QLabel* note);
    // Disables the box, turns it (and the state) off without a signal, and
    // writes the note and the tooltip that explain why.
    void mettreAJour();
    // Asks the native layer of `fenetre` for extended range content, and
    // logs the answer; nothing outside a macOS window.
    void activerAffichageNatif(QWidget* fenetre);
    // Info lines the native request logged.
    int nombreInfos() const { return infos_; }

signals:
    void basculeDemandee(bool actif);

private:
    bool actif_ = false;
    double marge_ = 1.0;
    double reserveIL_ = 1.0;
    QCheckBox* caseEdr_ = nullptr;
    // The headroom row belongs to the edit panel's slider rows; the panel
    // disables it with the box.
    SliderRow* reserveEdr_ = nullptr;
    QLabel* noteEdr_ = nullptr;
    int infos_ = 0;
};

}  // namespace vantorel
