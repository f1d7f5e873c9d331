// The main window offscreen: status routing and bubble states, catalogue
// opening, refusal and switch, navigation and targets, and the start-up lines.
#include "ui/shell/main_window.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/libelle_bulle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantorel {

class MainWindowTestAccess {
public:
    static QFrame* bulle(MainWindow& f) { return f.statusBubble; }
    static QLabel* discret(MainWindow& f) { return f.statusDiscret; }
    static int genre(MainWindow& f) { return f.genreBulle; }
    static bool affichee(MainWindow& f) { return f.bulleVisible; }
    static QTimer* minuterie(MainWindow& f) { return f.minuterieBulle; }
    static void mettreEnFile(MainWindow& f) { f.importQueue.push_back(QStringLiteral("/dossier")); }
    static int ligneDev(MainWindow& f) { return f.ligneDeveloppement; }
};

namespace {

using A = MainWindowTestAccess;

QApplication& fenetreApplication() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        static int argc = 1;
        static char nom[] = "vt_ui_shell_tests";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("fenetre"));
        return a;
    }();
    return *app;
}

// A catalogue of `n` photos (files that do not exist) in `dossier`.
QString fenetreCatalogue(const QTemporaryDir& dossier, const char* nom, int n) {
    const QString chemin = dossier.filePath(QString::fromLatin1(nom));
    std::string erreur;
    auto c = Catalog::open(chemin.toStdString(), &erreur);
    EXPECT_TRUE(c) << erreur;
    if (c && n > 0)
        EXPECT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 7), &erreur).ok)
            << erreur;
    return chemin;
}

// Answers the next modal box with its default and keeps its text.
// Answers the next modal box; its title lands in `titre`.
void fenetreRepondreBoite(QString* titre) {
    QTimer::singleShot(0, [titre] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *titre = b->windowTitle();
            b->done(QMessageBox::Cancel);
        }
    });
}

class FenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        fenetreApplication();
        QSettings().clear();
    }
};

TEST_F(FenetreTest, StatusRoutingAndBubbleStates) {
    MainWindow f;
    f.resize(900, 600);
    f.show();
    // An ordinary text goes to the discreet line, a failure word to the bubble.
    f.updateStatus(QStringLiteral("Trois photos notées"));
    EXPECT_TRUE(A::discret(f)->isVisible());
    EXPECT_FALSE(A::bulle(f)->isVisible());
    f.updateStatus(QStringLiteral("Écriture XMP : Échec sur 2 fichiers"));
    EXPECT_TRUE(A::bulle(f)->isVisible());
    EXPECT_EQ(A::genre(f), 0);

    // An error stays through its timer and an empty status; a confirmation
    // waits behind it and comes 180 ms after the error is closed.
    f.montrerErreur(QStringLiteral("Sauvegarde impossible"), {}, {}, {});
    EXPECT_EQ(A::genre(f), 1);
    A::minuterie(f)->start(1);
    QTest::qWait(20);
    f.updateStatus(QString());
    EXPECT_TRUE(A::affichee(f));
    f.montrerConfirmation(QStringLiteral("première"), {}, true);
    f.montrerConfirmation(QStringLiteral("seconde"), {}, true);
    EXPECT_EQ(A::bulle(f)->findChild<LibelleBulle*>()->text(), QStringLiteral("Sauvegarde impossible"));
    f.fermerNotification();
    EXPECT_FALSE(A::affichee(f));
    ASSERT_TRUE(QTest::qWaitFor([&] { return A::affichee(f); }, 2000));
    EXPECT_EQ(A::bulle(f)->findChild<LibelleBulle*>()->text(), QStringLiteral("seconde"));
    EXPECT_EQ(A::minuterie(f)->interval(), 6120);

    // An empty status fades a plain confirmation out.
    f.updateStatus(QString());
    EXPECT_FALSE(A::affichee(f));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !A::bulle(f)->isVisible(); }, 2000));

    // Relays: another window's widget is declined; a duration of 0 stays as an error.
    QWidget ailleurs;
    EXPECT_FALSE(f.relayerBulleInfo(&ailleurs, QStringLiteral("x"), 2000));
    EXPECT_TRUE(f.relayerBulleInfo(f.grille(), QStringLiteral("reste"), 0));
    EXPECT_EQ(A::genre(f), 1);
}

TEST_F(FenetreTest, FailureWords) {
    struct Cas {
        const char* texte;
        bool echec;
    } cas[] = {{"Export terminé", false}, {"Fichier introuvable", true}, {"3 erreurs", true},
               {"n\u2019a pas pu écrire", true}, {"could not open", true}, {"Catalogue ouvert", false}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(classe_message_etat::annonceUnEchec(QString::fromUtf8(c.texte)), c.echec);
    }
}

TEST_F(FenetreTest, OpeningRefusalFailureAndStartupSettings) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 3);
    QSettings().setValue(QStringLiteral("catalog/last"), a);
    QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    MainWindow f;
    EXPECT_TRUE(f.catalogueDeDemarrage().isEmpty());
    EXPECT_EQ(A::discret(f)->accessibleName(), QStringLiteral("Créez ou ouvrez un catalogue pour commencer"));

    ASSERT_TRUE(f.openCatalogPath(a));
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_EQ(QSettings().value(QStringLiteral("catalog/last")).toString(), a);
    Catalog* avant = f.catalogue().get();

    // A file that is not a catalogue: the box, and the open catalogue stays.
    QFile faux(dossier.filePath(QStringLiteral("faux.vtcat")));
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly));
    faux.write(QByteArray(4096, 'x'));
    faux.close();
    QString titre;
    fenetreRepondreBoite(&titre);
    EXPECT_FALSE(f.openCatalogPath(faux.fileName()));
    EXPECT_EQ(f.catalogue().get(), avant);
    EXPECT_TRUE(titre == QStringLiteral("Catalogue") || titre == QStringLiteral("Catalogue corrompu")) << titre.toStdString();

    // A queued import refuses any switch.
    A::mettreEnFile(f);
    fenetreRepondreBoite(&titre);
    EXPECT_FALSE(f.openCatalogPath(a));
    EXPECT_EQ(f.catalogue().get(), avant);
    EXPECT_EQ(titre, QStringLiteral("Travail en cours"));
}

TEST_F(FenetreTest, SwitchLetsRunningListingKeepItsCatalogueAndDropsItsRows) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 40);
    const QString b = fenetreCatalogue(dossier, "b.vtcat", 5);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(a));
    std::weak_ptr<Catalog> ancien = f.catalogue();
    // A listing of A is in flight when B is adopted.
    f.listeur()->requestList(f.baseFilter());
    ASSERT_TRUE(f.openCatalogPath(b));
    EXPECT_NE(f.catalogue().get(), ancien.lock().get());
    // Every listing ends; A closes with its last holder, and the grid shows B.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.listeur()->enCours() == 0; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ancien.expired());
    EXPECT_EQ(f.modele()->rowCount(), 5);
    EXPECT_EQ(f.modele()->catalogue(), f.catalogue());
}

TEST_F(FenetreTest, NavigationTargetsAndReloadKeepingState) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 12);
    MainWindow f;
    f.resize(1000, 700);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(a));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.modele()->rowCount() == 12; }, 5000));
    LibraryModel* m = f.modele();
    QItemSelectionModel* sel = f.grille()->selectionModel();

    // Targets are the selection only, whatever the current row.
    sel->setCurrentIndex(m->index(7), QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(f.targetRows().isEmpty());
    for (int r : {2, 3, 4, 8}) sel->select(m->index(r), QItemSelectionModel::Select);
    EXPECT_EQ(f.selectedRecords().size(), 4);

    // A reload keeps the selection, as ranges, and the current row.
    f.rechargerGrilleEnGardantEtat();
    QList<int> lignes;
    for (const QModelIndex& i : sel->selectedIndexes()) lignes << i.row();
    std::sort(lignes.begin(), lignes.end());
    EXPECT_EQ(lignes, (QList<int>{2, 3, 4, 8}));
    EXPECT_EQ(sel->currentIndex().row(), 7);
    EXPECT_EQ(sel->selection().size(), 2);

    // The develop page: stepping stops at both ends; leaving comes back to the grid.
    f.showDetailForRow(11);
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    f.navigateDetail(1);
    EXPECT_EQ(A::ligneDev(f), 11);
    EXPECT_EQ(f.targetRows(), QList<int>{11});
    f.showDetailForRow(0);
    f.navigateDetail(-1);
    EXPECT_EQ(A::ligneDev(f), 0);
    f.navigateDetail(1);
    EXPECT_EQ(f.grille()->currentIndex().row(), 1);
    f.leaveDetail();
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_EQ(f.grille()->currentIndex().row(), 1);
}

TEST_F(FenetreTest, StartupLinesOfTheProgram) {
    QTemporaryDir dossier;
    const QString neuf = dossier.filePath(QStringLiteral("neuf.vtcat"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ARL_APP_BINARY),
            {QStringLiteral("--catalog"), neuf, QStringLiteral("--snapshot"), dossier.filePath(QStringLiteral("absent/x.png"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("catalogue cree : ") + neuf)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("capture impossible a enregistrer"))) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1);
}

} // namespace
} // namespace vantorel
