// The main window's side of the second window: "Seconde fenêtre" opens and
// closes it, its own closing unchecks the entry, the move entry follows the
// window and the screens, the develop view's image reaches it, and a library
// reset under another catalogue closes it.
#include <QAction>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/seconde_fenetre_support.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/seconde_fenetre.h"
#include "ui/shell/services.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

class SecondeFenetrePrincipaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        // The detail page renders nothing here (the files do not exist).
        services.renduSecondeFenetre = [](const PhotoRecord&, int generation, auto& promesse) {
            SecondeFenetre::ResultatDetail r;
            r.generation = generation;
            r.erreur = QStringLiteral("absent");
            promesse.envoyer(r);
        };
    }

    QString catalogue(const char* nom, int n) {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        EXPECT_TRUE(c) << erreur;
        if (c && n > 0)
            EXPECT_TRUE(
                c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3),
                                  &erreur)
                    .ok)
                << erreur;
        return chemin;
    }
    static QAction* action(MainWindow& f, const QString& texte) {
        for (QAction* a : f.menuBar()->findChildren<QAction*>())
            if (a->text() == texte) return a;
        return nullptr;
    }
    void ouvrir(MainWindow& f, const QString& chemin, int lignes) {
        f.resize(1200, 800);
        f.show();
        ASSERT_TRUE(f.openCatalogPath(chemin));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == lignes; }, 5000));
        entree = action(f, QStringLiteral("Seconde fenêtre"));
        deplacer = action(f, QStringLiteral("Déplacer la seconde fenêtre sur l'écran suivant"));
        ASSERT_NE(entree, nullptr);
        ASSERT_NE(deplacer, nullptr);
    }

    QTemporaryDir dossier;
    // The services of the windows the test makes.
    Services services;
    QAction* entree = nullptr;
    QAction* deplacer = nullptr;
};

TEST_F(SecondeFenetrePrincipaleTest, TheEntryOpensAndClosesTheWindowAndTheMoveEntryFollows) {
    MainWindow f(services);
    ouvrir(f, catalogue("a.vtcat", 5), 5);
    const bool deuxEcrans = QGuiApplication::screens().size() >= 2;
    EXPECT_TRUE(entree->isEnabled());
    EXPECT_TRUE(entree->isCheckable());
    EXPECT_FALSE(deplacer->isEnabled()) << "no second window yet";

    entree->setChecked(true);
    QPointer<SecondeFenetre> seconde = f.secondeFenetreOuverte();
    ASSERT_FALSE(seconde.isNull());
    EXPECT_TRUE(seconde->isVisible());
    EXPECT_EQ(seconde->isFullScreen(), deuxEcrans);
    EXPECT_EQ(deplacer->isEnabled(), deuxEcrans);
    // Opening again shows the same window.
    f.setSecondScreenEnabled(true);
    EXPECT_EQ(f.secondeFenetreOuverte(), seconde.data());

    // Linked to the main grid.
    f.grille()->setCurrentIndex(f.modele()->index(2, 0));
    EXPECT_EQ(seconde->ligneCourante(), 2);

    entree->setChecked(false);
    EXPECT_EQ(f.secondeFenetreOuverte(), nullptr);
    EXPECT_FALSE(deplacer->isEnabled());
    QTRY_VERIFY(seconde.isNull());
}

TEST_F(SecondeFenetrePrincipaleTest, ClosingTheWindowItselfUnchecksTheEntryWithoutRunningIt) {
    MainWindow f(services);
    ouvrir(f, catalogue("a.vtcat", 3), 3);
    entree->setChecked(true);
    QPointer<SecondeFenetre> seconde = f.secondeFenetreOuverte();
    ASSERT_FALSE(seconde.isNull());
    QSignalSpy bascules(entree, &QAction::toggled);
    seconde->findChild<QAbstractButton*>(QStringLiteral("secondeFenetre.fermer"))->click();
    EXPECT_FALSE(entree->isChecked());
    EXPECT_EQ(bascules.size(), 0);
    EXPECT_EQ(f.secondeFenetreOuverte(), nullptr);
    EXPECT_FALSE(deplacer->isEnabled());
    QTRY_VERIFY(seconde.isNull());
    // And it opens again from the entry.
    entree->setChecked(true);
    EXPECT_NE(f.secondeFenetreOuverte(), nullptr);
}

TEST_F(SecondeFenetrePrincipaleTest, TheMoveEntryFollowsScreensPluggedAndUnplugged) {
    if (QGuiApplication::screens().size() != 2) GTEST_SKIP() << "two screens only";
    MainWindow f(services);
    ouvrir(f, catalogue("a.vtcat", 3), 3);
    entree->setChecked(true);
    QPointer<SecondeFenetre> seconde = f.secondeFenetreOuverte();
    ASSERT_TRUE(deplacer->isEnabled());
    QScreen* avant = seconde->ecranCourant();
    deplacer->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(seconde->ecranCourant(), avant);

    const QJsonObject deux = testsseconde::configurationEcrans();
    QJsonObject un = deux;
    QJsonArray ecrans = un.value(QStringLiteral("screens")).toArray();
    ecrans.removeLast();
    un.insert(QStringLiteral("screens"), ecrans);
    ASSERT_TRUE(testsseconde::changerEcrans(un));
    QCoreApplication::processEvents();
    EXPECT_FALSE(deplacer->isEnabled());
    ASSERT_TRUE(testsseconde::changerEcrans(deux));
    QCoreApplication::processEvents();
    EXPECT_TRUE(deplacer->isEnabled());
}

TEST_F(SecondeFenetrePrincipaleTest, TheDevelopImageOfTheCurrentPhotoReachesTheDetailPage) {
    MainWindow f(services);
    ouvrir(f, catalogue("a.vtcat", 4), 4);
    f.espaceDeveloppement().showDetailForRow(1);
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_TRUE(vue->idPhotoAffichee().has_value());
    f.grille()->setCurrentIndex(f.modele()->index(1, 0));
    // The image on display when the window opens is handed over at once.
    QImage affichee(16, 9, QImage::Format_RGB32);
    affichee.fill(Qt::red);
    arl_dev::poserImageEcran(*vue, affichee, 1, 1);
    entree->setChecked(true);
    SecondeFenetre* seconde = f.secondeFenetreOuverte();
    ASSERT_NE(seconde, nullptr);
    ASSERT_EQ(seconde->mode(), SecondeFenetre::Detail);
    EXPECT_TRUE(seconde->afficheRenduDeveloppement());
    EXPECT_EQ(seconde->imageDetail().pixel(0, 0), QColor(Qt::red).rgb());
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::green);
    emit vue->displayImageChanged(image);
    EXPECT_TRUE(seconde->afficheRenduDeveloppement());
    EXPECT_EQ(seconde->imageDetail().pixel(0, 0), QColor(Qt::green).rgb());
}

TEST_F(SecondeFenetrePrincipaleTest, AResetUnderAnotherCatalogueClosesTheWindowAndLetsTheOldOneGo) {
    MainWindow f(services);
    ouvrir(f, catalogue("a.vtcat", 3), 3);
    entree->setChecked(true);
    QPointer<SecondeFenetre> seconde = f.secondeFenetreOuverte();
    ASSERT_FALSE(seconde.isNull());

    // A reset under the same catalogue keeps it open.
    f.modele()->reload();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.secondeFenetreOuverte(), seconde.data());
    EXPECT_TRUE(seconde->isVisible());

    // The guard holds the catalogue it opened over by its handle: the window
    // closes under the next catalogue whatever address that one takes, and
    // the old catalogue closes once the window is gone.
    std::weak_ptr<Catalog> ancien = f.catalogue();
    ASSERT_TRUE(f.openCatalogPath(catalogue("b.vtcat", 2)));
    QTRY_VERIFY(seconde.isNull());
    EXPECT_EQ(f.secondeFenetreOuverte(), nullptr);
    EXPECT_FALSE(entree->isChecked());
    EXPECT_FALSE(deplacer->isEnabled());
    QTRY_VERIFY(ancien.expired());

    // Opened again over the new catalogue, a reset under it keeps it open.
    entree->setChecked(true);
    seconde = f.secondeFenetreOuverte();
    f.modele()->reload();
    QCoreApplication::processEvents();
    EXPECT_FALSE(seconde.isNull());
}

}  // namespace
}  // namespace vantorel
