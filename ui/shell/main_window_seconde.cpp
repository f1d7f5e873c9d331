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
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/seconde_fenetre.h"

namespace vantorel {

SecondeFenetre* MainWindow::secondeFenetreOuverte() const { return secondeFenetre.data(); }

void MainWindow::brancherSecondeFenetre() {
    connect(secondeFenetreAction, &QAction::toggled, this, &MainWindow::setSecondScreenEnabled);
    connect(deplacerSecondeFenetreAction, &QAction::triggered, this, [this] {
        if (secondeFenetre != nullptr) secondeFenetre->deplacerSurEcranSuivant();
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &MainWindow::majDeplacerSecondeFenetre);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &MainWindow::majDeplacerSecondeFenetre);
    majDeplacerSecondeFenetre();
}

void MainWindow::majDeplacerSecondeFenetre() {
    if (deplacerSecondeFenetreAction == nullptr) return;
    deplacerSecondeFenetreAction->setEnabled(secondeFenetre != nullptr && QGuiApplication::screens().size() >= 2);
}

void MainWindow::setSecondScreenEnabled(bool active) {
    if (!active) {
        if (SecondeFenetre* f = secondeFenetre.data()) {
            secondeFenetre = nullptr;
            f->close();
        }
        majDeplacerSecondeFenetre();
        return;
    }
    if (secondeFenetre != nullptr) {
        secondeFenetre->show();
        secondeFenetre->raise();
        secondeFenetre->activateWindow();
        return;
    }
    auto* f = new SecondeFenetre(libraryModel, grid != nullptr ? grid->selectionModel() : nullptr, this);
    secondeFenetre = f;

    connect(f, &SecondeFenetre::fermee, this, [this, f] {
        if (secondeFenetre == nullptr || secondeFenetre.data() == f) secondeFenetre = nullptr;
        if (secondeFenetreAction != nullptr && secondeFenetreAction->isChecked()) {
            const QSignalBlocker bloque(secondeFenetreAction);
            secondeFenetreAction->setChecked(false);
        }
        if (deplacerSecondeFenetreAction != nullptr) deplacerSecondeFenetreAction->setEnabled(false);
    });

    if (developView != nullptr) {
        DevelopView* vue = developView;
        connect(vue, &DevelopView::displayImageChanged, f, [f, vue](const QImage& image) {
            f->recevoirRenduDeveloppement(vue->idPhotoAffichee().value_or(-1), image);
        });
        f->recevoirRenduDeveloppement(vue->idPhotoAffichee().value_or(-1), vue->imageAffichee());
    }

    // The catalogue the window opened over, held by its shared handle: a
    // catalogue freed and another made at the same address still differs.
    if (libraryModel != nullptr) {
        auto tenu = std::make_shared<std::shared_ptr<Catalog>>(catalog);
        LibraryModel* modele = libraryModel;
        connect(modele, &QAbstractItemModel::modelReset, f, [tenu, modele, f] {
            const std::shared_ptr<Catalog> courant = modele->catalogue();
            if (!*tenu) *tenu = courant;
            if (*tenu != courant) f->close();
        });
    }

    f->placerALOuverture();
    majDeplacerSecondeFenetre();
}

}  // namespace vantorel
