#pragma once
// The display aids of the develop canvas: the clipping overlay (J and the
// histogram's request), the focus heat map, the threshold view of a
// tone-slider drag, and the EDR display switch. The overlays' state, tasks
// and fades are the canvas's (CalquesDeveloppement); this tool turns them on
// and off over the displayed render and owns the EDR controls, which always
// report the HDR preview as unavailable. UI thread.

#include <QImage>

#include <functional>

#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/shell/widgets/ecretage.h"

class QCheckBox;
class QLabel;
class QWidget;

namespace vantorel {

class ControlesEdr;
struct HoteOutils;

class OutilAidesAffichage : public OutilDeveloppement {
    Q_OBJECT

public:
    // What the EDR switch needs of the view; a link left empty does nothing
    // (or answers false).
    struct Liens {
        // The view is writing its controls: a toggle is not the user's.
        std::function<bool()> synchronisation;
        // The window whose native layer is asked for extended range.
        std::function<QWidget*()> fenetre;
        // A new preview render of the settings.
        std::function<void()> rendre;
        // Zoomed beyond fit outside crop mode: the 1:1 render is asked again.
        std::function<bool()> zoomHorsRecadrage;
        std::function<void()> demanderPleineResolution;
    };

    // The overlays are `calques`'s; the displayed render is read from the
    // context's scheduler (none: the overlays are cleared).
    OutilAidesAffichage(const ContexteOutil& contexte, CalquesDeveloppement& calques, QObject* parent = nullptr);
    ~OutilAidesAffichage() override;

    QString identifiant() const override { return QStringLiteral("display"); }
    void poserLiens(Liens liens) { liens_ = std::move(liens); }
    // Links the aids to the page's window, zoom and crop tool.
    void relier(const HoteOutils& hote);

    // ---- Clipping overlay, remembered in "affichage/ecretage"
    // Flips it (computed on the displayed render when it comes on); emits
    // ecretageChange.
    void basculerEcretage();
    bool ecretageActif() const;
    // Starts its task on the displayed render (or clears it when off).
    void lancerEcretage();

    // ---- Focus overlay
    void poserFocus(bool actif);
    bool focusActif() const;
    void lancerFocus();
    // The sharpness map the focus overlay lays over the photo (null: none,
    // the overlay stays empty); the next overlay computed uses it.
    void poserCarteNettete(calques::CarteNettete carte);

    // ---- Threshold view while a tone slider is dragged
    void poserCoteGeste(ecretage::Cote cote);
    // The view of the displayed render for the current side, cached on the
    // render and the side; null without side or render.
    const QImage& masqueGeste();

    // ---- EDR display
    ControlesEdr& edr() const { return *edr_; }
    // On, and the settings' render version can show it.
    bool edrActif() const;
    // The edit panel hands its EDR controls over (either may be null).
    void poserControles(QCheckBox* caseEdr, QLabel* note);
    void mettreAJourEdr();
    void activerAffichageNatif();

signals:
    void ecretageChange(bool actif);

private:
    // The EDR check box's handler: the state is taken, then refused again.
    void basculerEdr(bool actif);
    QImage imageAffichee() const;

    CalquesDeveloppement& calques_;
    ControlesEdr* edr_ = nullptr;
    Liens liens_;
};

}  // namespace vantorel
