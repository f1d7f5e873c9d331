// The window's before/after entries and its proofing entry reach the develop
// view; the view's proof button and the proofing entry follow each other.
#include <QApplication>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// Follows a path of visible texts down from the menu bar, one level per text, as in "Photo", then
// "Avant/Après", then the entry. Texts must match exactly, so renaming a menu means changing the
// paths here. A text not found gives null, as does a path that goes on below an entry without a
// submenu, because the next level is then empty.
QAction* avantEntree(MainWindow& f, std::initializer_list<const char*> chemin) {
    QList<QAction*> niveau = f.menuBar()->actions();
    QAction* trouve = nullptr;
    for (const char* texte : chemin) {
        trouve = nullptr;
        for (QAction* a : niveau)
            if (a->text() == QString::fromUtf8(texte)) trouve = a;
        if (trouve == nullptr) return nullptr;
        niveau = trouve->menu() != nullptr ? trouve->menu()->actions() : QList<QAction*>();
    }
    return trouve;
}

// Gives each test its own temporary folder and empty settings, so neither a catalogue nor a stored
// choice carries over from one test to the next.
class AvantEpreuvageFenetre : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
    }
    // Runs once the test's locals, the window included, are gone but while the temporary folder
    // still exists. Tasks left in the global pool thus finish before their files are removed.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
    // Writes a catalogue of n synthetic records and returns its path for the window to open. The
    // records name photos under the temporary folder, but no image is written there. The checks
    // are EXPECT because ASSERT needs a function returning void.
    QString catalogue(int n) {
        const QString chemin = dossier.filePath(QStringLiteral("a.vtcat"));
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        EXPECT_TRUE(c) << erreur;
        if (c)
            EXPECT_TRUE(c->addPhotosBatch(
                             testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3), &erreur)
                            .ok);
        return chemin;
    }
    QTemporaryDir dossier;
};

// No catalogue is opened here: the entry, the button and the tool stay in step even without a
// photo.
TEST_F(AvantEpreuvageFenetre, TheProofingEntryAndTheViewsButtonFollowEachOther) {
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    QAction* action = f.findChild<QAction*>(QStringLiteral("epreuvageAction"));
    ASSERT_NE(action, nullptr);
    QToolButton* bouton = vue->findChild<QToolButton*>(QStringLiteral("epreuvageEcran"));
    ASSERT_NE(bouton, nullptr);

    // Starts from the menu side: checking the entry must turn on both the tool and the button. The
    // click then goes the other way and must turn off the tool and the entry.
    action->setChecked(true);
    EXPECT_TRUE(vue->outil<vantorel::OutilEpreuvage>().actif());
    EXPECT_TRUE(bouton->isChecked());
    bouton->click();
    EXPECT_FALSE(vue->outil<vantorel::OutilEpreuvage>().actif());
    EXPECT_FALSE(action->isChecked()) << "the entry follows the button";
}

TEST_F(AvantEpreuvageFenetre, BeforeAfterEntriesActOnTheOpenPhoto) {
    const QString chemin = catalogue(3);
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    // The rows may arrive after openCatalogPath has returned, and showing row 0 needs them, so the
    // test waits for all three.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 3; }, 5000));
    DevelopView* vue = f.vueDeveloppement();
    f.espaceDeveloppement().showDetailForRow(0);
    ASSERT_TRUE(vue->idPhotoAffichee().has_value());
    // The open photo's own (failing) load ends first, so its report comes before.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !vue->scheduler().chargementBaseEnCours(); }, 30000));
    // Delivers what the finished load may still have queued, so that a late report cannot replace
    // the message checked at the end.
    QCoreApplication::processEvents();

    avantEntree(f, {"Photo", "Avant/Après", "Copier l'état courant vers Avant"})->trigger();
    EXPECT_TRUE(vue->outil<OutilAvantApres>().reglagesAvant().has_value());

    // The selected photo becomes the reference; its file is missing, which is
    // reported without leaving the open photo.
    f.grille()->selectionModel()->select(f.modele()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    // The count is read before the trigger and the wait is for a higher one: from 0, it ends at 1.
    // Read afterwards, it could already include the arrival, and the wait would expect another
    // that never comes.
    const quint64 recus = vue->outil<OutilAvantApres>().recus();
    avantEntree(f, {"Photo", "Avant/Après", "Utiliser comme référence Avant (vue Détails)"})->trigger();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue->outil<OutilAvantApres>().recus() > recus; }, 30000));
    // Compares just the start of the message, leaving the rest free to give the details of the
    // failure.
    EXPECT_TRUE(vue->scheduler().messageRendu().startsWith(QStringLiteral("Avant indisponible")))
        << vue->scheduler().messageRendu().toStdString();
    EXPECT_EQ(vue->idPhotoAffichee(), f.modele()->recordAt(0)->id);
}

}  // namespace
}  // namespace vantorel
