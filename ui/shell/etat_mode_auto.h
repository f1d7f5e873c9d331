#pragma once
// The main window's Auto space: the Auto menu, the auto-edit page and the
// running job's dialog, the develop view's Auto part, the Auto docks and the
// review bar, and the review of an Auto run (its way back once it ends).
// Owned by the window's private side (main_window_p.h). Interface thread only.

#include "ui/shell/service_auto_edition.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDockWidget;
class QMenu;
class QProgressDialog;
class QTimer;
class QWidget;

namespace vantorel {

class PanneauAuto;

struct EtatModeAuto {
    // ---- docks and buttons
    PanneauAuto* panneauAuto = nullptr;
    QDockWidget* dockTriAssiste = nullptr;
    QDockWidget* dockPanneauAuto = nullptr;
    QWidget* barreRevueAuto = nullptr;
    QTimer* minuterieBoutonsAuto = nullptr;
    // ---- the review of an Auto run
    QString catalogueReferenceAuto;
    std::function<void()> rappelRevueAuto;
    std::function<void()> retourRevueAuto;
    // ---- auto mode
    QMenu* menuAuto_ = nullptr;
    QPointer<PageModeAuto> pageAuto;
    QProgressDialog* progressionModeAuto = nullptr;  // the running job's, until its end
    QString catalogueCalageAuto;
    std::unique_ptr<AutoDeveloppement> autoDeveloppement;
};

}  // namespace vantorel
