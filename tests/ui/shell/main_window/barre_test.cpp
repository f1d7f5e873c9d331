// Pictures of the filmstrip bar in the four appearances and of the copy
// dialog, taken offscreen when ARL_CAPTURES names a folder (else skipped):
//   ARL_CAPTURES=/tmp/captures build/tests/vt_ui_shell_tests --gtest_filter='BarreCaptures.*'
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"

#include "catalog/catalog.h"
#include "platform/fenetre_native.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/barre_filmstrip.h"
#include "ui/shell/copie_reglages_dialog.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

QApplication& barreApplication() { return testsfenetre::application(); }

TEST(BarreCaptures, FilmstripBarInEachAppearanceAndTheCopyDialog) {
    const QString sortie = qEnvironmentVariable("ARL_CAPTURES");
    // The skip comes before the application, the settings and the window are touched, so an
    // ordinary run without the variable does none of this work.
    if (sortie.isEmpty()) GTEST_SKIP() << "ARL_CAPTURES not set";
    barreApplication();
    QSettings().clear();
    QDir().mkpath(sortie);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("barre.vtcat"));
    std::string erreur;
    {
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        const auto r = c->addPhotosBatch(testsupport::syntheticPhotoRecords(4, 0, dossier.path().toStdString() + "/p", 9), &erreur);
        ASSERT_TRUE(r.ok);
        for (const auto& item : r.items) {
            c->setRating(item.id, 3);
            c->setFlag(item.id, 1);
        }
    }
    // Has to come after the settings are cleared, which would erase it, and before the window is
    // built, so that the value is there from the start.
    QSettings().setValue(QStringLiteral("developpement/reglagesCopies"), QStringLiteral("{\"v\":1}"));
    MainWindow f;
    f.resize(1100, 640);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 4; }, 5000));
    f.espaceDeveloppement().showDetailForRow(0);
    struct Mode {
        const char* nom;
        const char* fichier;
    } modes[] = {{"classique", "barre-classique.png"},
                 {"nuit", "barre-studio-sombre.png"},
                 {"jour", "barre-clair.png"},
                 {"verre", "barre-verre.png"}};
    // Each pass stores the mode, has the window apply it, lets the posted changes run and then
    // takes the picture. Grabbing earlier could catch the previous appearance.
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.nom);
        verre::detail::gOpaque = false;
        theme::enregistrerModeApparence(theme::modeDepuisNom(QString::fromLatin1(m.nom)));
        f.appliquerApparence();
        QCoreApplication::processEvents();  // the style and palette changes it posted
        // The bar is asked for again in each pass, after the appearance has been applied, so no
        // pointer is kept across the change.
        BarreFilmstrip* b = f.espaceDeveloppement().barreFilmstrip();
        const QPoint coin = b->mapTo(&f, QPoint(0, 0));
        // Takes the full window width, from 40 pixels above the bar to its bottom edge. A bar at y
        // = 500 with height 100 gives a strip from 460 to 600. The top is held at 0 so that the
        // strip never begins outside the window.
        const QRect zone(0, std::max(coin.y() - 40, 0), f.width(), b->height() + 40);
        EXPECT_TRUE(f.grab(zone).save(QDir(sortie).filePath(QString::fromLatin1(m.fichier))));
    }
    // The loop ends in the "verre" mode, so a fixed appearance is set again to keep the dialog's
    // picture independent of the order of the table.
    verre::detail::gOpaque = true;
    theme::enregistrerModeApparence(theme::modeDepuisNom(QStringLiteral("nuit")));
    f.appliquerApparence();
    // The dialog lives on the stack with the window as its parent. Declared after the window, it
    // is destroyed first, so the parent never tries to delete it.
    CopieReglagesDialog d(QStringLiteral("IMG_2041.CR3"), [] { return 0u; }, 3967, &f);
    d.show();
    // The grab waits until the dialog is exposed, so that it has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.grab().save(QDir(sortie).filePath(QStringLiteral("dialogue-copie.png"))));
}

}  // namespace
}  // namespace vantorel
