#pragma once
// The two docks that work on the library for the window: the assisted-culling
// dock and the Auto panel. Supplied by the Auto code in the window's Services
// record, read when the window builds its menus; without it neither dock
// exists.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

// What the culling dock reads of the window and tells it.
#include "auto/vues/contexte_tri_assiste.h"
// What the Auto panel reads of the window and tells it.
#include "auto/vues/contexte_panneau_auto.h"

class QDockWidget;
class QMainWindow;
class QWidget;

namespace vantorel {

class Catalog;

// The window's answers to the Auto panel's signals, which the panel's code
// connects; an empty one is not called.
struct ReponsesPanneauAuto {
    std::function<void()> albumRejeteesActualise;
    std::function<void()> revueDemandee;
    std::function<void()> revueQuittee;
    std::function<void()> referenceCalee;
    std::function<void()> defautRetabli;
    std::function<void()> sensibiliteCullingChanged;
};

struct PanneauAutoCree {
    QDockWidget* dock = nullptr;  // docked on the right, hidden
    QWidget* barreRevue = nullptr;  // "autoRevueBibliotheque", for the window to place
};

class ServiceDocksAuto {
public:
    virtual ~ServiceDocksAuto() = default;
    // Docked on the right of the window, hidden.
    virtual QDockWidget* creerDockTriAssiste(QMainWindow* fenetre, ContexteTriAssiste contexte) = 0;
    // The panel with its automatic-crop presets seeded and its crop editing mode.
    virtual PanneauAutoCree creerPanneauAuto(QMainWindow* fenetre, ContextePanneauAuto contexte,
                                             ReponsesPanneauAuto reponses) = 0;
};

}  // namespace vantorel
