#pragma once
// Shared by the selection-batch tests of the main window: the application,
// a catalogue file of numbered photos, the window on it with its rows
// selected, and the status texts.

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "tests/ui/shell/main_window/service_prete.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/services.h"
#include "ui/shell/source_liste.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include "tests/support/attente_evenements.h"

namespace vantorel::lots_test {

inline QApplication& application() { return testsfenetre::application(); }

// A catalogue file of n photos (files that need not exist).
inline QString catalogue(const QTemporaryDir& dossier, const char* nom, int n) {
    const QString chemin = dossier.filePath(QString::fromLatin1(nom));
    std::string erreur;
    auto c = Catalog::open(chemin.toStdString(), &erreur);
    EXPECT_TRUE(c) << erreur;
    if (c && n > 0)
        EXPECT_TRUE(
            c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 7), &erreur)
                .ok)
            << erreur;
    return chemin;
}

// The window on a catalogue, shown, its grid filled.
struct Fenetre {
    bool applicationPrete = (application(), true);  // before the window
    QTemporaryDir dossier;
    MainWindow f;
    explicit Fenetre(int n, const char* nom = "lots.vtcat") : Fenetre(n, Services{}, nom) {}
    // The window with the services given.
    Fenetre(int n, Services services, const char* nom = "lots.vtcat") : f(std::move(services)) {
        f.resize(1000, 700);
        f.show();
        EXPECT_TRUE(f.openCatalogPath(catalogue(dossier, nom, n)));
        EXPECT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == n; }, 5000));
    }
    Catalog& cat() { return *f.catalogue(); }
    std::vector<int64_t> ids() {
        std::vector<int64_t> r;
        for (int i = 0; i < f.modele()->rowCount(); ++i) r.push_back(f.modele()->recordAt(i)->id);
        return r;
    }
    // Sets the stored texts (in row order) and reloads the grid.
    void poser(const std::vector<std::string>& textes) {
        const std::vector<int64_t> lignes = ids();
        for (size_t i = 0; i < textes.size(); ++i) EXPECT_TRUE(cat().setDevelopParams(lignes[i], textes[i]));
        f.modele()->reload();
    }
    std::string stocke(int64_t id) {
        const auto r = cat().photoById(id);
        return r ? r->develop_params.str() : std::string("<absente>");
    }
    // Selects the given rows (all of them when empty), replacing the selection.
    void choisir(std::vector<int> lignes = {}) {
        if (lignes.empty())
            for (int i = 0; i < f.modele()->rowCount(); ++i) lignes.push_back(i);
        QItemSelectionModel* sel = f.grille()->selectionModel();
        sel->clearSelection();
        for (int l : lignes) sel->select(f.modele()->index(l), QItemSelectionModel::Select);
    }
    // The batch has ended, the window's queued catalogue writes are back and
    // the library listed again after them.
    bool attendreFin(int ms = 10000) {
        const bool fini = arl_attente::attendreQue(
            [&] { return !f.lotEnCours() && !f.ecrituresEnCours() && f.listeur()->enCours() == 0; }, ms);
        QCoreApplication::processEvents();
        return fini;
    }
    void effacerEtat() {
        for (QLabel* l : f.findChildren<QLabel*>())
            if (l->objectName() == QLatin1String("statusMessage") || l->objectName() == QLatin1String("statusDiscret"))
                l->clear();
    }
    // The status texts shown (bubble and discreet line), joined by "|".
    QString etat() {
        QStringList textes;
        for (QLabel* l : f.findChildren<QLabel*>())
            if ((l->objectName() == QLatin1String("statusMessage") ||
                 l->objectName() == QLatin1String("statusDiscret")) &&
                !l->text().isEmpty())
                textes << l->text();
        return textes.join(QLatin1Char('|'));
    }
};

}  // namespace vantorel::lots_test
