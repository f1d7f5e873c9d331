#pragma once
// The status area of the main window: the bubble (confirmations, errors and
// their actions), the discreet line, the job stack's bars and the texts of
// their cards. The window builds the widgets and draws the bubble; the
// bubble's rules are `bulle`. Owned by the window's private side
// (main_window_p.h). Interface thread only.

#include "ui/shell/controleur_etat.h"

#include <QString>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

namespace vantorel {

class BarreChargement;
class FonduSurface;
class LibelleBulle;

struct ZoneEtat {
    // ---- the bubble
    QFrame* statusBubble = nullptr;
    LibelleBulle* statusMessage = nullptr;
    QWidget* statusBubbleActions = nullptr;
    QToolButton* statusBubbleFermer = nullptr;
    QTimer* minuterieBulle = nullptr;
    FonduSurface* fonduBulle = nullptr;
    ControleurEtat bulle;  // the bubble's kind, countdown and waiting confirmation
    // ---- the discreet line
    QLabel* statusDiscret = nullptr;
    FonduSurface* fonduDiscret = nullptr;
    QTimer* minuterieDiscret = nullptr;
    // ---- the job stack's bars and card texts
    BarreChargement* barreImport = nullptr;
    BarreChargement* statusExportProgression = nullptr;
    BarreChargement* statusGalerieProgression = nullptr;
    BarreChargement* statusConstructionApercus = nullptr;
    BarreChargement* statusEtapeSynchrone = nullptr;
    QTimer* minuterieRetourConstruction = nullptr;
    bool retourConstructionAffiche = false;
    QString libelleExport;
    bool annulationExportDemandee = false;
    QString texteGalerie;
    bool galerieIndeterminee = false;
    bool galerieAnnulee = false;
    QString etapeGalerie;
    QString libelleEtapeSynchrone;
    QString echecSauvegardeTexte;
};

}  // namespace vantorel
