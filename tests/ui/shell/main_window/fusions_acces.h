/*
 * Fills a catalogue file through a handle of its own, lets that handle go, then opens the file in
 * a real window and waits until the model holds the expected number of rows. The window is kept
 * between openings unless it is rebuilt, so a second opening is a catalogue switch inside the same
 * window. The helpers that select rows or read records use that window, so a catalogue has to be
 * opened first. The accessors read the window's private state live at each call.
 */
#pragma once
// What the merge, removal, label, gallery, publication and Auto-dock tests
// read of the window, and their shared fixture: a shown window on a
// catalogue of synthetic photos, listed.

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/services.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// The pointers returned still belong to the window: fetch them again after refaire, which destroys
// the window they came from.
class FusionsTestAccess {
public:
    // The discreet line (ordinary texts) and the bubble (failures).
    static QString etat(MainWindow& f) { return prive(f).etat->statusDiscret->accessibleName(); }
    static QString bulle(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
    static QMenu* menuLibelles(MainWindow& f) { return prive(f).menus->menuLibelleCouleur; }
    static QAction* rechercheDoublons(MainWindow& f) { return prive(f).menus->rechercheDoublonsAction; }
    static const QList<QAction*>& fusions(MainWindow& f) { return prive(f).menus->actionsFusion; }
    static QDockWidget* dockAuto(MainWindow& f) { return prive(f).modeAuto->dockPanneauAuto; }
    static QDockWidget* dockTri(MainWindow& f) { return prive(f).modeAuto->dockTriAssiste; }
    static QLineEdit* recherche(MainWindow& f) { return prive(f).coquille.searchField; }
    static RestrictionVolet* restriction(MainWindow& f) { return prive(f).bibliotheque->restrictionVolet.get(); }
    static bool doublonsEnCours(MainWindow& f) { return prive(f).doublonsThread_.fil != nullptr; }
};

namespace testsfusions {

class FenetreCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // Settings outlive a test, so values left by an earlier one would change how the window
        // starts.
        QSettings().clear();
    }

    // A window shown, active, on a new catalogue of n photos, listed.
    void ouvrir(int n, const QString& nom = QStringLiteral("fenetre.vtcat")) {
        chemin = dossier.filePath(nom);
        std::string erreur;
        {
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            // With n at 0 the catalogue stays empty, and the wait below is for zero rows.
            if (n > 0)
                ASSERT_TRUE(
                    c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3),
                                      &erreur)
                        .ok);
        }
        // Services are read only when the window is made: changing them before a second call has
        // no effect, refaire is needed.
        if (!f) {
            f = std::make_unique<MainWindow>(services);
            f->resize(1100, 700);
            f->show();
        }
        ASSERT_TRUE(f->openCatalogPath(chemin));
        attendreLignes(n);
    }
    // The window made again with other services, on the same catalogue.
    void refaire(Services autres) {
        // Read before the reset, because the model goes away with the window.
        const int n = f->modele()->rowCount();
        f.reset();
        services = std::move(autres);
        f = std::make_unique<MainWindow>(services);
        f->resize(1100, 700);
        f->show();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        attendreLignes(n);
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The count alone is
    // compared, not which photos are listed.
    void attendreLignes(int n) {
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == n; }, 5000))
            << f->modele()->rowCount() << " rows, " << n << " awaited";
    }
    void choisir(std::initializer_list<int> lignes) {
        QItemSelectionModel* sel = f->grille()->selectionModel();
        sel->clearSelection();
        for (int l : lignes) sel->select(f->modele()->index(l), QItemSelectionModel::Select);
    }
    const PhotoRecord& ligne(int l) { return *f->modele()->recordAt(l); }
    Catalog& cat() { return *f->catalogue(); }

    // Declared before the window, so destroyed after it: the folder is removed once the window is
    // gone.
    QTemporaryDir dossier;
    QString chemin;
    // The services of the window that ouvrir makes.
    Services services;
    std::unique_ptr<MainWindow> f;
};

}  // namespace testsfusions
}  // namespace vantorel
