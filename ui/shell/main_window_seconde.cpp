// The main window's side of the second library window: opening and closing
// it from "Seconde fenêtre", the move to the next screen, and what it is
// told: its closing, the develop view's display image, and a library reset
// under another catalogue (which closes it).
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

#include <memory>

#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/seconde_fenetre.h"

namespace vantorel {

// Keeps one extra library window in step with a checkable menu entry. brancherSecondeFenetre ties
// the entry to setSecondScreenEnabled, which creates, brings forward or closes the window. The new
// window works on the main grid's model and selection model, and is fed develop images through
// connections that end with it. Closing can start from the entry or from the window, so the stored
// pointer and the check mark are both reset without setting each other off.
SecondeFenetre* MainWindow::secondeFenetreOuverte() const { return d->secondeFenetre.data(); }

void MainWindow::brancherSecondeFenetre() {
    connect(d->menus->secondeFenetreAction, &QAction::toggled, this, &MainWindow::setSecondScreenEnabled);
    connect(d->menus->deplacerSecondeFenetreAction, &QAction::triggered, this, [this] {
        if (d->secondeFenetre != nullptr) d->secondeFenetre->deplacerSurEcranSuivant();
    });
    // Plugging or unplugging a screen changes whether there is a next screen to move to, so the
    // entry is worked out again each time, and once now for the initial state.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MainWindow::majDeplacerSecondeFenetre);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MainWindow::majDeplacerSecondeFenetre);
    majDeplacerSecondeFenetre();
}

void MainWindow::majDeplacerSecondeFenetre() {
    if (d->menus->deplacerSecondeFenetreAction == nullptr) return;
    // Both conditions count: with the window open on a single screen, 1 >= 2 is false and the
    // entry stays grey.
    d->menus->deplacerSecondeFenetreAction->setEnabled(d->secondeFenetre != nullptr &&
                                                      QGuiApplication::screens().size() >= 2);
}

void MainWindow::setSecondScreenEnabled(bool active) {
    if (!active) {
        if (SecondeFenetre* f = d->secondeFenetre.data()) {
            // Cleared before close(), so that whatever the closing sets off already finds no
            // second window and cannot close it again.
            d->secondeFenetre = nullptr;
            f->close();
        }
        majDeplacerSecondeFenetre();
        return;
    }
    if (d->secondeFenetre != nullptr) {
        d->secondeFenetre->show();
        d->secondeFenetre->raise();
        d->secondeFenetre->activateWindow();
        return;
    }
    auto* f = new SecondeFenetre(d->libraryModel,
                                 d->bibliotheque->grid != nullptr ? d->bibliotheque->grid->selectionModel() : nullptr,
                                 this, d->services.renduSecondeFenetre);
    d->secondeFenetre = f;

    connect(f, &SecondeFenetre::fermee, this, [this, f] {
        if (d->secondeFenetre == nullptr || d->secondeFenetre.data() == f) d->secondeFenetre = nullptr;
        if (d->menus->secondeFenetreAction != nullptr && d->menus->secondeFenetreAction->isChecked()) {
            // Without the blocker, unchecking would emit toggled and call
            // setSecondScreenEnabled(false) from inside the closing.
            const QSignalBlocker bloque(d->menus->secondeFenetreAction);
            d->menus->secondeFenetreAction->setChecked(false);
        }
        if (d->menus->deplacerSecondeFenetreAction != nullptr) d->menus->deplacerSecondeFenetreAction->setEnabled(false);
    });

    if (DevelopView* vue = d->developpement->assurerVueDeveloppement()) {
        connect(vue, &DevelopView::displayImageChanged, f, [f, vue](const QImage& image) {
            f->recevoirRenduDeveloppement(vue->idPhotoAffichee().value_or(-1), image);
        });
        // The signal only reports later changes, so the current image is handed over once by hand.
        // The id -1 stands for no photo displayed.
        f->recevoirRenduDeveloppement(vue->idPhotoAffichee().value_or(-1), vue->scheduler().image());
    }

    // The catalogue the window opened over, held by its shared handle: a
    // catalogue freed and another made at the same address still differs.
    if (d->libraryModel != nullptr) {
        // The outer pointer gives the lambda a handle it can still write to, since its captures
        // are const.
        auto tenu = std::make_shared<std::shared_ptr<Catalog>>(d->catalog);
        LibraryModel* modele = d->libraryModel;
        connect(modele, &QAbstractItemModel::modelReset, f, [tenu, modele, f] {
            const std::shared_ptr<Catalog> courant = modele->catalogue();
            // A window opened without a catalogue adopts the first one a reset brings. Opened over
            // A, a reset still on A changes nothing, while a reset on B closes the window.
            if (!*tenu) *tenu = courant;
            if (*tenu != courant) f->close();
        });
    }

    f->placerALOuverture();
    majDeplacerSecondeFenetre();
}

}  // namespace vantorel
