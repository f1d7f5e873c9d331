// The main window offscreen: status routing and bubble states, job cards,
// catalogue opening, refusal, corruption and switch, teardown order, the
// filter drawer's lists, chips and visual search, list generations,
// navigation and targets, the appearance chooser and glass backdrop, and the
// start-up lines.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_zone_etat.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/tasks/taches.h"
#include "ui/shell/main_window_p.h"
#include "tests/ui/shell/main_window/import_present.h"
#include "ui/shell/service_import.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "ui/shell/widgets/theme.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "tests/support/chemin_construction.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Runs the real main window against small catalogues written to temporary folders and checks what
// the user would see and what the window holds. Tests reach private state through this access
// class and otherwise call the window's own controllers, so checks cover the normal paths of
// control. Listings, bubble fades and keyword writes finish later, so a test triggers an action,
// lets the event loop run until a condition holds, and then compares. The fixture clears the
// stored settings before each test. Modal boxes block their caller, so their answers are scheduled
// before the call that opens them.
class MainWindowTestAccess {
public:
    static QFrame* bulle(MainWindow& f) { return prive(f).etat->statusBubble; }
    static QLabel* discret(MainWindow& f) { return prive(f).etat->statusDiscret; }
    static int genre(MainWindow& f) { return prive(f).etat->bulle.genre(); }
    // This reads the bubble's own state, not the widget's. It turns false as soon as a close
    // begins, while the frame returned by bulle can stay visible until its fade ends.
    static bool affichee(MainWindow& f) { return prive(f).etat->bulle.visible(); }
    static QTimer* minuterie(MainWindow& f) { return prive(f).etat->minuterieBulle; }
    // Puts one import with default options in the queue. The opening test counts on this entry
    // being enough for a catalogue switch to be refused.
    static void mettreEnFile(MainWindow& f) { prive(f).imports->serie.mettreEnFile(ImportOptions{}); }
    static int ligneDev(MainWindow& f) { return prive(f).developpement->photo.ligne(); }
    static FilterDrawer* tiroir(MainWindow& f) { return prive(f).bibliotheque->filterDrawer; }
    static QWidget* entete(MainWindow& f) { return prive(f).bibliotheque->libraryHeader; }
    static QWidget* barreCriteres(MainWindow& f) { return prive(f).bibliotheque->criteriaBar; }
    static QToolButton* boutonFiltre(MainWindow& f) { return prive(f).coquille.filterButton; }
    static QComboBox* modeRecherche(MainWindow& f) { return prive(f).coquille.searchModeCombo; }
    static QLineEdit* champRecherche(MainWindow& f) { return prive(f).coquille.searchField; }
    static QAction* actionImport(MainWindow& f) { return prive(f).coquille.importAction; }
    static bool aReparer(MainWindow& f) { return bool(prive(f).catalogueAReparer); }
    // Callers pass requestList's result as the generation, so the listing is already requested
    // when these two fields are written. They must be set before control returns to the event
    // loop, or the awaited list could arrive with no callback recorded.
    static void attendreListe(MainWindow& f, quint64 generation, std::function<void()> rappel) {
        prive(f).bibliotheque->generationAttendue = generation;
        prive(f).bibliotheque->rappelApresListe = std::move(rappel);
    }
    // The rank must name an existing card, because the pointer is used directly. The detail comes
    // back as a copy, so a copy taken before etatImport changes the state keeps its old values;
    // call again to see the new ones.
    static DetailTravail carte(MainWindow& f, int rang) { return prive(f).pileTravaux->parRang(rang)->detail(); }
    // Writes the import state straight into the fields the card is built from, with no import
    // running. The counts are fixed at 3 new and 1 duplicate, which is why the card test can
    // expect a text starting with "3 nouvelles". The three flags are, in order, sorting shown,
    // stop possible and cancel already asked.
    static void etatImport(MainWindow& f, bool tri, bool annulable, bool annulation) {
        prive(f).imports->texteImport = QStringLiteral("Import de 12 photos");
        prive(f).imports->nouvellesImport = 3;
        prive(f).imports->doublonsImport = 1;
        prive(f).imports->triImportAffiche = tri;
        prive(f).imports->arretImportPossible = annulable;
        prive(f).imports->importAnnule = annulation;
    }
    static QMenu* menuTheme(MainWindow& f) { return prive(f).bibliotheque->themeMenu; }
    static SourcesPanel* volet(MainWindow& f) { return prive(f).bibliotheque->sourcesPanel; }
    static QAbstractButton* boutonTheme(MainWindow& f) { return prive(f).bibliotheque->themeButton; }
    // Both scene accessors return references to the window's own members, so a caller that wants
    // to compare before and after majScene has to take a copy first.
    static const QImage& scene(MainWindow& f) { return prive(f).bibliotheque->sceneBiblio; }
    static const QString& cleScene(MainWindow& f) { return prive(f).bibliotheque->cleSceneBiblio; }
    static void majScene(MainWindow& f) { f.espaceBibliotheque().majSceneBiblio(); }
    // Gives the window a running batch worker whose end is recorded.
    static void poserTravailleur(MainWindow& f, QObject* travailleur, std::atomic<bool>* annulation) {
        prive(f).lotThread_.commencer(travailleur, QStringLiteral("lot")).demarrer({});
        // The window borrows this flag and does not own it. It must outlive the window, whose
        // teardown sets it to true to ask the worker to stop.
        prive(f).lotThread_.annulation = annulation;
    }
};

namespace {

using A = MainWindowTestAccess;

QApplication& fenetreApplication() { return testsfenetre::application(); }

// A catalogue of `n` photos (files that do not exist) in `dossier`.
QString fenetreCatalogue(const QTemporaryDir& dossier, const char* nom, int n) {
    const QString chemin = dossier.filePath(QString::fromLatin1(nom));
    std::string erreur;
    // The catalogue is held by this local alone, so it closes when the function returns. The
    // window then opens a file that this helper no longer has open.
    auto c = Catalog::open(chemin.toStdString(), &erreur);
    EXPECT_TRUE(c) << erreur;
    // With n at 0 the file is still created, but as an empty catalogue. A failed open is reported
    // by the expectation above and skips the insertion instead of using a null pointer.
    if (c && n > 0)
        EXPECT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 7), &erreur).ok)
            << erreur;
    return chemin;
}

// Answers the next modal box with its default and keeps its text.
// Answers the next modal box; its title lands in `titre`.
void fenetreRepondreBoite(QString* titre) {
    // A zero timer fires at the next turn of the event loop. The caller then enters the blocking
    // call, whose modal box runs its own loop, and the answer is delivered there. This must
    // therefore be called before the action that opens the box, and titre must live until that
    // action returns.
    QTimer::singleShot(0, [titre] {
        if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *titre = b->windowTitle();
            // Ends the box with the Cancel result whichever buttons it shows. One call answers one
            // box, and if another kind of widget is modal at that moment, or none, titre keeps its
            // former value.
            b->done(QMessageBox::Cancel);
        }
    });
}

class FenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The application comes first because a QSettings built without arguments takes its
        // organisation and application names from it.
        fenetreApplication();
        // Settings outlive a window, so a last catalogue or a theme choice stored by one test
        // would otherwise reach the next.
        QSettings().clear();
    }
};

TEST_F(FenetreTest, StatusRoutingAndBubbleStates) {
    MainWindow f;
    f.resize(900, 600);
    // Children of a window that was not shown report isVisible as false, so the visibility checks
    // below need this call even offscreen.
    f.show();
    // An ordinary text goes to the discreet line, a failure word to the bubble.
    f.zoneEtat().updateStatus(QStringLiteral("Trois photos notées"));
    EXPECT_TRUE(A::discret(f)->isVisible());
    EXPECT_FALSE(A::bulle(f)->isVisible());
    f.zoneEtat().updateStatus(QStringLiteral("Écriture XMP : Échec sur 2 fichiers"));
    EXPECT_TRUE(A::bulle(f)->isVisible());
    // A failure word in an ordinary status gives kind 0. Kind 1 is reserved in these checks for
    // montrerErreur and for a relayed message of duration 0, both of which stay on screen.
    EXPECT_EQ(A::genre(f), 0);

    // An error stays through its timer and an empty status; a confirmation
    // waits behind it and comes 180 ms after the error is closed.
    f.zoneEtat().montrerErreur(QStringLiteral("Sauvegarde impossible"), {}, {}, {});
    EXPECT_EQ(A::genre(f), 1);
    // Restarts the bubble's own timer at 1 ms so that it expires during the 20 ms wait. The error
    // must still be displayed afterwards, which shows that expiry alone does not close it.
    A::minuterie(f)->start(1);
    QTest::qWait(20);
    f.zoneEtat().updateStatus(QString());
    EXPECT_TRUE(A::affichee(f));
    // Both confirmations are asked for while the error is up. One place is kept for a waiting
    // message, so the second replaces the first, and "seconde" is the text that appears once the
    // error is closed.
    f.zoneEtat().montrerConfirmation(QStringLiteral("première"), {}, true);
    f.zoneEtat().montrerConfirmation(QStringLiteral("seconde"), {}, true);
    EXPECT_EQ(A::bulle(f)->findChild<LibelleBulle*>()->text(), QStringLiteral("Sauvegarde impossible"));
    f.zoneEtat().fermerNotification();
    EXPECT_FALSE(A::affichee(f));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return A::affichee(f); }, 2000));
    EXPECT_EQ(A::bulle(f)->findChild<LibelleBulle*>()->text(), QStringLiteral("seconde"));
    // The earlier start(1) also changed the timer's interval to 1, so finding 6120 here shows that
    // the confirmation set its own duration when it appeared.
    EXPECT_EQ(A::minuterie(f)->interval(), 6120);

    // An empty status fades a plain confirmation out.
    f.zoneEtat().updateStatus(QString());
    // The state drops at once, while the frame is still fading. That is why the widget's
    // visibility is awaited on the next line instead of being checked immediately.
    EXPECT_FALSE(A::affichee(f));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !A::bulle(f)->isVisible(); }, 2000));

    // Relays: another window's widget is declined; a duration of 0 stays as an error.
    QWidget ailleurs;
    // The widget has no parent, so it lies outside this window's tree. The grid in the following
    // call belongs to the window, and its message is accepted.
    EXPECT_FALSE(f.zoneEtat().relayerBulleInfo(&ailleurs, QStringLiteral("x"), 2000));
    EXPECT_TRUE(f.zoneEtat().relayerBulleInfo(f.grille(), QStringLiteral("reste"), 0));
    EXPECT_EQ(A::genre(f), 1);
}

TEST_F(FenetreTest, FailureWords) {
    // The classifier is called directly, without a window. The cases cover a plural after a
    // number, the typographic apostrophe and an English message, next to two plain successes that
    // must not match. Texts are UTF-8 and are decoded as such before the call.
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
    // The stored path names a real catalogue, so the empty start-up path checked below comes from
    // this switch and not from a missing file.
    QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    MainWindow f;
    EXPECT_TRUE(f.catalogueDeDemarrage().isEmpty());
    EXPECT_EQ(A::discret(f)->accessibleName(), QStringLiteral("Créez ou ouvrez un catalogue pour commencer"));

    ASSERT_TRUE(f.openCatalogPath(a));
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_EQ(QSettings().value(QStringLiteral("catalog/last")).toString(), a);
    // A raw pointer is enough to recognise the same catalogue later, and it adds no holder that
    // would keep the catalogue open.
    Catalog* avant = f.catalogue().get();

    // A file that is not a catalogue: the box, and the open catalogue stays.
    QFile faux(dossier.filePath(QStringLiteral("faux.vtcat")));
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly));
    faux.write(QByteArray(4096, 'x'));
    // Closing flushes the bytes, so the window finds 4096 bytes of content and not an empty file,
    // which would be another case.
    faux.close();
    QString titre;
    fenetreRepondreBoite(&titre);
    EXPECT_FALSE(f.openCatalogPath(faux.fileName()));
    EXPECT_EQ(f.catalogue().get(), avant);
    // Either title is accepted, since the test asks for a box and an unchanged catalogue, not for
    // a particular classification of the damaged content.
    EXPECT_TRUE(titre == QStringLiteral("Catalogue") || titre == QStringLiteral("Catalogue corrompu")) << titre.toStdString();

    // A queued import refuses any switch.
    A::mettreEnFile(f);
    // The same variable receives the second title. Had no box appeared, it would still hold the
    // first one and the comparison with "Travail en cours" would fail.
    fenetreRepondreBoite(&titre);
    // The path is that of the catalogue already open, so the refusal covers even a reopening of
    // the same file.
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
    // A weak pointer watches the first catalogue without keeping it alive. With a shared pointer
    // here the expiry check further down could not succeed.
    std::weak_ptr<Catalog> ancien = f.catalogue();
    // A listing of A is in flight when B is adopted.
    f.listeur()->requestList(f.espaceBibliotheque().baseFilter());
    ASSERT_TRUE(f.openCatalogPath(b));
    EXPECT_NE(f.catalogue().get(), ancien.lock().get());
    // Every listing ends; A closes with its last holder, and the grid shows B.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    // The counter can reach zero while queued events are still pending. Processing them lets late
    // results be dropped and the last references go before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ancien.expired());
    // Catalogue A has 40 photos and B has 5, so rows from the late listing of A would show up at
    // once in this count.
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
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 12; }, 5000));
    LibraryModel* m = f.modele();
    QItemSelectionModel* sel = f.grille()->selectionModel();

    // Targets are the selection only, whatever the current row.
    sel->setCurrentIndex(m->index(7), QItemSelectionModel::NoUpdate);
    EXPECT_TRUE(f.espaceBibliotheque().targetRows().isEmpty());
    for (int r : {2, 3, 4, 8}) sel->select(m->index(r), QItemSelectionModel::Select);
    EXPECT_EQ(f.espaceBibliotheque().selectedRecords().size(), 4);

    // A reload keeps the selection, as ranges, and the current row.
    f.espaceBibliotheque().rechargerGrilleEnGardantEtat();
    QList<int> lignes;
    for (const QModelIndex& i : sel->selectedIndexes()) lignes << i.row();
    // selectedIndexes promises no order, so the rows are sorted before being compared with the
    // expected list.
    std::sort(lignes.begin(), lignes.end());
    EXPECT_EQ(lignes, (QList<int>{2, 3, 4, 8}));
    EXPECT_EQ(sel->currentIndex().row(), 7);
    // Rows 2, 3 and 4 form one range and row 8 another, hence 2. Selecting row by row after the
    // reload would leave four ranges for the same rows.
    EXPECT_EQ(sel->selection().size(), 2);

    // The develop page: stepping stops at both ends; leaving comes back to the grid.
    f.espaceDeveloppement().showDetailForRow(11);
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));
    // Row 11 is the last of twelve, so a step forward stays there and does not wrap to 0. The step
    // back from row 0 is checked the same way below.
    f.espaceDeveloppement().navigateDetail(1);
    EXPECT_EQ(A::ligneDev(f), 11);
    // On the develop page the target is the photo shown, even though rows 2, 3, 4 and 8 were
    // selected in the grid.
    EXPECT_EQ(f.espaceBibliotheque().targetRows(), QList<int>{11});
    f.espaceDeveloppement().showDetailForRow(0);
    f.espaceDeveloppement().navigateDetail(-1);
    EXPECT_EQ(A::ligneDev(f), 0);
    // From row 0 this step reaches row 1, and the grid's current row follows at once. Leaving the
    // page then brings the user back to the photo last seen, not to the one first opened.
    f.espaceDeveloppement().navigateDetail(1);
    EXPECT_EQ(f.grille()->currentIndex().row(), 1);
    f.espaceDeveloppement().leaveDetail();
    EXPECT_EQ(f.pileDePages()->currentIndex(), int(MainWindow::PageGrille));
    EXPECT_EQ(f.grille()->currentIndex().row(), 1);
}

TEST_F(FenetreTest, ImportJobCardFollowsTheRunAndTheSorting) {
    MainWindow f;
    // An import that may be cancelled offers it; once asked, it no longer does.
    A::etatImport(f, false, true, false);
    DetailTravail d = A::carte(f, 1);
    EXPECT_EQ(d.titre, QStringLiteral("Import de 12 photos"));
    EXPECT_TRUE(d.etat.startsWith(QStringLiteral("3 nouvelles"))) << d.etat.toStdString();
    EXPECT_TRUE(d.annulable);
    EXPECT_FALSE(d.ininterruptible);
    A::etatImport(f, false, true, true);
    EXPECT_FALSE(A::carte(f, 1).annulable);
    // The sorting that follows an import cannot be stopped and shows no counts.
    A::etatImport(f, true, true, false);
    // The stop flag passed just above is true, yet the card offers no cancel: the sorting state
    // takes precedence over it.
    d = A::carte(f, 1);
    EXPECT_FALSE(d.annulable);
    EXPECT_TRUE(d.ininterruptible);
    EXPECT_TRUE(d.etat.isEmpty());
    // The preview and synchronous-step cards wait without a cancel.
    for (int rang : {4, 5}) {
        SCOPED_TRACE(rang);
        EXPECT_TRUE(A::carte(f, rang).attente);
        EXPECT_TRUE(A::carte(f, rang).ininterruptible);
    }
}

TEST_F(FenetreTest, CorruptCatalogueOpensReadOnlyOrGoesToRepair) {
    QTemporaryDir dossier;
    const QString sain = fenetreCatalogue(dossier, "sain.vtcat", 2);
    const QString abime = fenetreCatalogue(dossier, "abime.vtcat", 3000);
    // The file length is turned into a count of 4096-byte pages so that the damage can be placed
    // in the middle. A file of 819200 bytes has 200 pages, and the damage would start from page
    // 100. The 3000 photos make the file large enough for this.
    const auto pages = int(QFileInfo(abime).size() / 4096);
    ASSERT_TRUE(testsupport::zeroPages(abime.toStdString(), pages / 2, 6, nullptr));

    struct Cas {
        const char* bouton;
        bool ouvert;
    } cas[] = {{"Annuler", false}, {"Réparer…", false}, {"Ouvrir en lecture seule", true}};
    // The import is offered on a writable catalogue when the program has one.
    Services avecImport;
    avecImport.import = std::make_shared<testsfenetre::ImportPresent>();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.bouton);
        MainWindow f(avecImport);
        ASSERT_TRUE(f.openCatalogPath(sain));
        Catalog* avant = f.catalogue().get();
        const QString texte = QString::fromUtf8(c.bouton);
        // Scheduled before the opening because the box blocks it. The button is found by its
        // displayed text, so the texts in the table above must match the box's buttons exactly,
        // accents and ellipsis included.
        QTimer::singleShot(0, [texte] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (b == nullptr) return;
            for (QAbstractButton* bouton : b->buttons())
                if (bouton->text() == texte) bouton->click();
        });
        // "Réparer…" asks for the destination: the user cancels.
        bool destinationDemandee = false;
        // The file dialog appears at an unknown moment after the first box is answered, so a
        // repeating timer looks for it every 5 ms. A single shot could fire too early and leave
        // the dialog blocking the test.
        QTimer repondeur;
        repondeur.setInterval(5);
        QObject::connect(&repondeur, &QTimer::timeout, [&destinationDemandee] {
            // A message box is a QDialog too. The class name tells the two apart, so this timer
            // does not reject the corruption box before its button is clicked.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                d != nullptr && d->inherits("QFileDialog")) {
                destinationDemandee = true;
                d->reject();
            }
        });
        repondeur.start();
        EXPECT_EQ(f.openCatalogPath(abime), c.ouvert);
        repondeur.stop();
        // The dialog must appear for the repair choice and must not appear for the other two, so
        // the check works in both directions.
        EXPECT_EQ(destinationDemandee, texte == QStringLiteral("Réparer…"));
        if (c.ouvert) {
            // Read-only: adopted, no import, not remembered as the last one.
            EXPECT_NE(f.catalogue().get(), avant);
            EXPECT_TRUE(f.catalogue()->refuseIfReadOnly());
            EXPECT_FALSE(A::actionImport(f)->isEnabled());
            // The healthy catalogue was opened first in each case, so its path is the one stored.
            // A read-only opening must leave it there.
            EXPECT_EQ(QSettings().value(QStringLiteral("catalog/last")).toString(), sain);
        } else {
            EXPECT_EQ(f.catalogue().get(), avant);
            EXPECT_TRUE(A::actionImport(f)->isEnabled());
        }
        // A cancelled destination lets the held source go.
        EXPECT_FALSE(A::aReparer(f));
    }
    // The counterpart of the cases above: the same healthy, writable catalogue leaves the action
    // disabled when the window is given no import service.
    MainWindow sansImport;
    ASSERT_TRUE(sansImport.openCatalogPath(sain));
    EXPECT_FALSE(A::actionImport(sansImport)->isEnabled());
}

// Records its end: the worker's deletion, then the catalogue's closing and
// the model's destruction, in the order they happen.
class TravailleurEnregistreur : public QObject {
public:
    explicit TravailleurEnregistreur(QStringList* journal) : journal_(journal) {}
    // Writes its own entry alone. The entries for the catalogue and the model come from the
    // deleter and the destroyed signal set up in the test below. The journal is borrowed and must
    // outlive the worker.
    ~TravailleurEnregistreur() override { *journal_ << QStringLiteral("travailleur"); }

private:
    QStringList* journal_;
};

TEST_F(FenetreTest, TeardownStopsWorkersThenViewsLetGoThenTheCatalogueCloses) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 4);
    QStringList journal;
    std::atomic<bool> annulation{false};
    std::weak_ptr<Catalog> garde;
    {
        auto* f = new MainWindow;
        std::string erreur;
        // Ownership is taken from the opener with release and given to a shared pointer whose
        // deleter writes to the journal. The entry therefore marks the moment the last holder lets
        // go, not the moment the window is deleted.
        std::shared_ptr<Catalog> c(Catalog::open(a.toStdString(), &erreur).release(), [&journal](Catalog* cat) {
            journal << QStringLiteral("catalogue");
            delete cat;
        });
        ASSERT_TRUE(c) << erreur;
        f->adoptCatalog(c, a);
        garde = c;
        // The test gives up its own share, keeping the weak pointer to observe the end. Otherwise
        // the catalogue would stay open after the window and the expected order could not occur.
        c.reset();
        QObject::connect(f->modele(), &QObject::destroyed, [&journal] { journal << QStringLiteral("modele"); });
        A::poserTravailleur(*f, new TravailleurEnregistreur(&journal), &annulation);
        // The thumbnail preloader's listing holds the catalogue to its own end,
        // as any task may, in any of the named pools: let them all finish so
        // only the window's holders remain.
        ASSERT_TRUE(taches::attendreTout());
        delete f;
        QThreadPool::globalInstance()->waitForDone();
    }
    EXPECT_TRUE(annulation.load());
    EXPECT_TRUE(garde.expired());
    // The catalogue's entry comes before the model's, so the model gave up its share before being
    // destroyed. The worker comes first, since it must have ended while what it may use still
    // exists.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("travailleur"), QStringLiteral("catalogue"), QStringLiteral("modele")}));
}

TEST_F(FenetreTest, FilterDrawerListsKeepsSelectionAndShowsItsCriteria) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 10);
    {
        std::string erreur;
        auto c = Catalog::open(a.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        // The new catalogue numbers its photos from 1. Photos 1 to 6 get three stars and 7 to 10
        // get one, so a minimum of three stars will leave 6 rows out of 10.
        for (std::int64_t id = 1; id <= 10; ++id) ASSERT_TRUE(c->setRating(id, id <= 6 ? 3 : 1));
    }
    MainWindow f;
    f.resize(1100, 750);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(a));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 10; }, 5000));
    EXPECT_FALSE(A::entete(f)->isVisible());
    EXPECT_EQ(A::boutonFiltre(f)->toolTip(), QStringLiteral("Filtres"));

    // Three selected photos; a rating criterion drops one of them.
    QItemSelectionModel* sel = f.grille()->selectionModel();
    QList<qint64> choisis;
    for (int r = 0; r < f.modele()->rowCount() && choisis.size() < 3; ++r) {
        const PhotoRecord* rec = f.modele()->recordAt(r);
        // Two three-star rows are taken first, then a single one-star row. The count check after
        // the loop stops the test if the rows do not offer them in that order.
        if ((choisis.size() < 2 && rec->rating == 3) || (choisis.size() == 2 && rec->rating == 1)) {
            choisis << rec->id;
            sel->select(f.modele()->index(r), QItemSelectionModel::Select);
        }
    }
    ASSERT_EQ(choisis.size(), 3);
    auto* note = A::tiroir(f)->findChild<QComboBox*>(QStringLiteral("filterdrawer.rating"));
    ASSERT_NE(note, nullptr);
    note->setCurrentIndex(3);  // three stars and more
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 6; }, 5000));
    QList<qint64> restes;
    for (const PhotoRecord& r : f.espaceBibliotheque().selectedRecords()) restes << r.id;
    // The remaining ids are sorted while choisis keeps the row order, so the comparison relies on
    // the ids of the first two chosen rows rising.
    std::sort(restes.begin(), restes.end());
    EXPECT_EQ(restes, (QList<qint64>{choisis[0], choisis[1]}));

    // The chips bar and the library header show; the button counts it.
    EXPECT_TRUE(A::barreCriteres(f)->isVisible());
    EXPECT_TRUE(A::entete(f)->isVisible());
    EXPECT_NE(A::boutonFiltre(f)->toolTip(), QStringLiteral("Filtres"));
    EXPECT_TRUE(A::boutonFiltre(f)->toolTip().contains(QLatin1Char('1')));

    // The filter pop-up holds the drawer and a press outside closes it.
    f.espaceBibliotheque().showFilterPopup();
    QWidget* popup = f.findChild<QWidget*>(QStringLiteral("filterPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->isAncestorOf(A::tiroir(f)));
    QTest::mouseClick(f.grille()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());

    // Clearing everything lists the whole library again and hides the bar.
    A::tiroir(f)->clearAll();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 10; }, 5000));
    EXPECT_FALSE(A::entete(f)->isVisible());
}

TEST_F(FenetreTest, SearchFollowsTheDrawersVisualSearch) {
    // The drawer's own edits announce themselves through filterChanged.
    MainWindow f;
    FilterDrawer::Filter critere = A::tiroir(f)->filter();
    critere.visualEnabled = true;
    critere.visualText = QStringLiteral("coucher de soleil");
    A::tiroir(f)->setFilter(critere);
    // The signal is emitted by hand to play a user's edit, since the test changes the drawer
    // through setFilter. The drawer and the signal carry the same criteria, so both sources agree.
    emit A::tiroir(f)->filterChanged(critere);
    EXPECT_EQ(A::modeRecherche(f)->currentIndex(), 1);
    EXPECT_EQ(A::champRecherche(f)->text(), QStringLiteral("coucher de soleil"));
    // In visual mode the text is no search of names.
    EXPECT_TRUE(f.espaceBibliotheque().baseFilter().searchText.empty());
    // visualEnabled stays true here. Emptying the text is enough to bring the search mode back to
    // 0.
    critere.visualText.clear();
    A::tiroir(f)->setFilter(critere);
    emit A::tiroir(f)->filterChanged(critere);
    EXPECT_EQ(A::modeRecherche(f)->currentIndex(), 0);
    EXPECT_TRUE(A::champRecherche(f)->text().isEmpty());
    // Choosing the text mode turns the drawer's visual search off.
    A::modeRecherche(f)->setCurrentIndex(1);
    A::champRecherche(f)->setText(QStringLiteral("plage"));
    // The word typed in visual mode stays in the field. Going back to text mode turns it into a
    // search of names, and the drawer must lose its visual text so that both searches do not apply
    // together.
    A::modeRecherche(f)->setCurrentIndex(0);
    EXPECT_TRUE(A::tiroir(f)->filter().visualText.isEmpty());
    EXPECT_FALSE(A::tiroir(f)->filter().visualEnabled);
    EXPECT_EQ(f.espaceBibliotheque().baseFilter().searchText, "plage");
}

// A search the catalogue cannot compare is refused with its reason, never
// shown as an empty library without a word.
TEST_F(FenetreTest, ASearchTooLongToCompareIsRefusedWithItsReason) {
    MainWindow f;
    const auto bulle = [&] { return A::bulle(f)->findChild<LibelleBulle*>()->text(); };
    QString termes;
    // Builds 3000 distinct words, from mot0 to mot2999, so repeated terms cannot be merged into a
    // shorter search.
    for (int i = 0; i < 3000; ++i) termes += QStringLiteral("mot%1 ").arg(i);
    A::champRecherche(f)->setText(termes);
    f.espaceBibliotheque().applyFiltersNow();
    EXPECT_TRUE(bulle().contains(QStringLiteral("recherche trop longue"))) << bulle().toStdString();
    f.zoneEtat().updateStatus(QStringLiteral("-"));
    A::champRecherche(f)->setText(QStringLiteral("plage soleil"));
    f.espaceBibliotheque().applyFiltersNow();
    EXPECT_FALSE(bulle().contains(QStringLiteral("recherche trop longue")));
}

TEST_F(FenetreTest, SourcesPanelRestrictionNarrowsTheGridAndClearingRestoresIt) {
    // Twelve photos: four taken in 2019, three others rejected.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("r.vtcat"));
    QList<qint64> rejetees;
    {
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        auto photos = testsupport::syntheticPhotoRecords(12, 0, dossier.path().toStdString() + "/p", 7);
        for (int i = 0; i < 4; ++i) photos[size_t(i)].captured_at = "2019-06-10T10:00:00";
        ASSERT_TRUE(c->addPhotosBatch(photos, &erreur).ok) << erreur;
        // rfind with position 0 tests for a prefix, so the rejected photos are taken from outside
        // 2019. The two groups do not overlap: a restriction to rejected photos gives 3 rows and
        // one to 2019 gives 4.
        for (const PhotoRecord& r : c->listPhotos(PhotoFilter{}))
            if (r.captured_at.str().rfind("2019", 0) != 0 && rejetees.size() < 3) {
                ASSERT_TRUE(c->setFlag(r.id, -1));
                rejetees << r.id;
            }
    }
    MainWindow f;
    f.resize(1100, 750);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 12; }, 5000));
    SourcesPanel* volet = A::volet(f);
    ASSERT_NE(volet, nullptr);
    EXPECT_TRUE(volet->isVisible());
    EXPECT_EQ(volet->catalogue(), f.catalogue());

    // One rejected and one kept photo selected; the rejected entry keeps only
    // the rejected photos, and the selection that still has a row.
    QItemSelectionModel* sel = f.grille()->selectionModel();
    qint64 garde = -1;
    for (int r = 0; r < f.modele()->rowCount(); ++r) {
        const qint64 id = f.modele()->recordAt(r)->id;
        // Selects the first rejected photo and the first one that is not rejected; garde at -1
        // means that none has been kept yet. After the restriction the second has no row left, so
        // one selected record must remain.
        if (id == rejetees[0] || (garde < 0 && !rejetees.contains(id))) {
            if (id != rejetees[0]) garde = id;
            sel->select(f.modele()->index(r), QItemSelectionModel::Select);
        }
    }
    ASSERT_TRUE(volet->choisirEntree(QStringLiteral("rejetees")));
    // The row count alone could be right while a further listing is still running, so the test
    // also waits until none is in progress.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 3 && f.listeur()->enCours() == 0; }, 5000));
    EXPECT_TRUE(f.espaceBibliotheque().restrictionVoletActive());
    for (int r = 0; r < f.modele()->rowCount(); ++r) EXPECT_EQ(f.modele()->recordAt(r)->flag, -1);
    QList<qint64> choisis;
    for (const PhotoRecord& r : f.espaceBibliotheque().selectedRecords()) choisis << r.id;
    EXPECT_EQ(choisis, QList<qint64>{rejetees[0]});

    // A restriction the catalogue query does not carry (a capture year) is
    // applied again, once, after the model lists on its own.
    emit volet->restrictionChoisie(volet->restrictionPour(QStringLiteral("calendrier:2019")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 4 && f.listeur()->enCours() == 0; }, 5000));
    f.modele()->reload();
    // The model's own reload is immediate and knows nothing of the year, so all 12 photos show for
    // a moment. The window then applies the restriction again, and the next wait sees the count
    // return to 4.
    EXPECT_EQ(f.modele()->rowCount(), 12);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 4; }, 5000));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(f.modele()->recordAt(r)->captured_at.str().substr(0, 4), "2019");

    // The whole library again: every photo, rejected ones included.
    ASSERT_TRUE(volet->choisirEntree(QStringLiteral("toutes")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 12 && f.listeur()->enCours() == 0; }, 5000));
    EXPECT_FALSE(f.espaceBibliotheque().restrictionVoletActive());
    EXPECT_EQ(f.espaceBibliotheque().baseFilter().rejectedView, 0);
}

TEST_F(FenetreTest, TheFoldersPageShowsAllFoldersAfterACalendarYear) {
    // Eight photos in two folders, three taken in 2019.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("d.vtcat"));
    {
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        auto photos = testsupport::syntheticPhotoRecords(4, 0, dossier.path().toStdString() + "/a", 7);
        auto autres = testsupport::syntheticPhotoRecords(4, 4, dossier.path().toStdString() + "/b", 7);
        photos.insert(photos.end(), autres.begin(), autres.end());
        // The three photos of 2019 all lie in the first folder, and the other five are split
        // between both. The grid should therefore go from 8 rows to 3 with the year, then back to
        // 8 with the folders page.
        for (int i = 0; i < 8; ++i) photos[size_t(i)].captured_at = i < 3 ? "2019-06-10T10:00:00" : "2021-02-01T09:00:00";
        ASSERT_TRUE(c->addPhotosBatch(photos, &erreur).ok) << erreur;
    }
    MainWindow f;
    f.resize(1100, 750);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 8; }, 5000));
    SourcesPanel* volet = A::volet(f);
    ASSERT_NE(volet, nullptr);
    ASSERT_TRUE(volet->choisirEntree(QStringLiteral("calendrier:2019")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 3 && f.listeur()->enCours() == 0; }, 5000));
    // Back from the calendar to the library page: the year stays chosen.
    volet->revenirALaBibliotheque();
    // Lets any listing result already queued by the page change arrive, so the unchanged count of
    // 3 is not read too early.
    QCoreApplication::processEvents();
    ASSERT_FALSE(volet->sousPageOuverte());
    ASSERT_EQ(f.modele()->rowCount(), 3);

    // The folders page opens on "Tous les dossiers": the grid shows them all,
    // and the page stays open.
    auto* bouton = volet->findChild<QPushButton*>(QStringLiteral("volet.dossiers"));
    ASSERT_NE(bouton, nullptr);
    bouton->click();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 8 && f.listeur()->enCours() == 0; }, 5000));
    EXPECT_FALSE(f.espaceBibliotheque().restrictionVoletActive());
    EXPECT_TRUE(volet->sousPageOuverte());
    FoldersPanel* dossiers = volet->voletDossiers();
    ASSERT_NE(dossiers, nullptr);
    // The folder tree is filled after the page opens. Its current item can be compared once at
    // least one top-level item exists.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return dossiers->arbre()->topLevelItemCount() > 0; }, 5000));
    QTreeWidgetItem* courant = dossiers->arbre()->currentItem();
    ASSERT_NE(courant, nullptr);
    EXPECT_EQ(courant, dossiers->arbre()->topLevelItem(0));  // "Tous les dossiers"
}

TEST_F(FenetreTest, TheInfosColumnAssignsKeywordsToTheSelection) {
    QTemporaryDir dossier;
    const QString chemin = fenetreCatalogue(dossier, "k.vtcat", 3);
    MainWindow f;
    f.resize(1100, 750);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(chemin));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.modele()->rowCount() == 3 && f.listeur()->enCours() == 0; }, 5000));
    auto* infos = f.findChild<QWidget*>(QStringLiteral("infosPanel"));
    ASSERT_NE(infos, nullptr);
    auto* motsCles = infos->findChild<KeywordsPanel*>();
    ASSERT_NE(motsCles, nullptr);
    auto* metadonnees = infos->findChild<MetadataPanel*>();
    ASSERT_NE(metadonnees, nullptr);
    // Selected while the column is hidden: the panels take the selection when it opens.
    f.espaceBibliotheque().setInfosOpen(false);
    QItemSelectionModel* sel = f.grille()->selectionModel();
    sel->select(f.modele()->index(1), QItemSelectionModel::ClearAndSelect);
    f.espaceBibliotheque().setInfosOpen(true);
    EXPECT_TRUE(motsCles->isVisible());
    EXPECT_EQ(motsCles->photoIds(), std::vector<qint64>{f.modele()->recordAt(1)->id});
    EXPECT_EQ(metadonnees->compte()->text(), QStringLiteral("1 photo sélectionnée"));
    // Two photos selected in the grid: the panel takes them.
    sel->select(f.modele()->index(0), QItemSelectionModel::ClearAndSelect);
    sel->select(f.modele()->index(2), QItemSelectionModel::Select);
    EXPECT_EQ(motsCles->photoIds().size(), 2u);
    EXPECT_EQ(metadonnees->compte()->text(), QStringLiteral("2 photos sélectionnées"));
    // Typing into a panel that is not interactive would assign nothing, and the wait below would
    // succeed at once. Stopping here gives the clearer failure.
    ASSERT_TRUE(motsCles->interactive());
    motsCles->champ()->setText(QStringLiteral("Voyage/Italie"));
    QTest::keyClick(motsCles->champ(), Qt::Key_Return);
    // The keyword is written after the key press returns. Both conditions are awaited so the
    // catalogue is read once the writes are done and the panel is idle again.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return motsCles->ecrituresEnCours() == 0 && !motsCles->busy(); }, 5000));
    for (int ligne : {0, 2})
        EXPECT_EQ(f.catalogue()->keywordPathsForPhoto(f.modele()->recordAt(ligne)->id),
                  std::vector<std::string>{"Voyage/Italie"});
    // Row 1 was the selection shown when the column opened. Having no keyword there shows that the
    // panel dropped that earlier target and did not add the new rows to it.
    EXPECT_TRUE(f.catalogue()->keywordPathsForPhoto(f.modele()->recordAt(1)->id).empty());
}

TEST_F(FenetreTest, AfterListCallbackRunsOnlyForItsGeneration) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 6);
    MainWindow f;
    ASSERT_TRUE(f.openCatalogPath(a));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    int appels = 0;
    // Awaited and delivered: runs once.
    A::attendreListe(f, f.listeur()->requestList(f.espaceBibliotheque().baseFilter()), [&] { ++appels; });
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    EXPECT_EQ(appels, 1);
    // A second list, not awaited by anyone, must leave the count at 1: the callback is consumed by
    // its first run.
    f.espaceBibliotheque().applyFilters();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    EXPECT_EQ(appels, 1);
    // A later list arrives first: the callback is dropped unrun.
    A::attendreListe(f, f.listeur()->requestList(f.espaceBibliotheque().baseFilter()), [&] { ++appels; });
    // Requests a newer list before the awaited one can be delivered. The last applyFilters then
    // checks that the dropped callback does not come back with a later list.
    f.espaceBibliotheque().applyFilters();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    f.espaceBibliotheque().applyFilters();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f.listeur()->enCours() == 0; }, 5000));
    EXPECT_EQ(appels, 1);
}

TEST_F(FenetreTest, AppearanceChooserAndGlassBackdrop) {
    QTemporaryDir dossier;
    const QString a = fenetreCatalogue(dossier, "a.vtcat", 3);
    MainWindow f;
    f.resize(1000, 700);
    f.show();
    ASSERT_TRUE(f.openCatalogPath(a));
    // The call returns with the menu open, so its actions can be read directly. The test has to
    // hide it before going on.
    f.ouvrirSelecteurTheme();
    QMenu* menu = A::menuTheme(f);
    ASSERT_NE(menu, nullptr);
    QStringList entrees;
    for (QAction* act : menu->actions()) entrees << act->data().toString();
    EXPECT_EQ(entrees, (QStringList{"blanc", "noir", "gris", "verre"}));
    menu->hide();
    // Each choice lands in the theme and in the button's words.
    struct Cas {
        const char* cle;
        int theme;
        const char* mot;
    } cas[] = {{"gris", 1, "Gris"}, {"blanc", 2, "Blanc"}, {"noir", 1, "Noir"}, {"verre", 1, "Verre"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.cle);
        f.choisirFondVolet(QString::fromLatin1(c.cle));
        // Grey, black and glass all give theme 1 and white alone gives 2, so the theme cannot tell
        // the first three apart. The button's words and the checked menu entry do.
        EXPECT_EQ(theme::detail::gTheme, c.theme);
        EXPECT_TRUE(A::boutonTheme(f)->toolTip().endsWith(QString::fromLatin1(c.mot))) << A::boutonTheme(f)->toolTip().toStdString();
        f.ouvrirSelecteurTheme();
        // The menu is opened again so that its marks are brought up to date, and the pointer from
        // the first opening is used again. Exactly the entry of the current choice must be
        // checked.
        for (QAction* act : menu->actions()) EXPECT_EQ(act->isChecked(), act->data().toString() == QLatin1String(c.cle));
        menu->hide();
    }
    // Glass: one window-sized backdrop a quarter of the size, published, and
    // rebuilt only when the window's size changes.
    verre::detail::gOpaque = false;
    ASSERT_TRUE(verreflottant::actif());
    A::majScene(f);
    EXPECT_EQ(A::scene(f).size(), QSize(f.width() / 4, f.height() / 4));
    EXPECT_EQ(verreflottant::vuePubliee(), &f);
    // Copied by value, because the accessor returns a reference to the member. A reference would
    // follow the rebuild, and the last comparison would set the key against itself.
    const QString cle = A::cleScene(f);
    A::majScene(f);
    EXPECT_EQ(A::cleScene(f), cle);
    f.resize(1200, 760);
    A::majScene(f);
    EXPECT_NE(A::cleScene(f), cle);
    // A width of 1200 divided by 4 gives 300, where the first scene was 250 wide for 1000.
    EXPECT_EQ(A::scene(f).width(), 300);
    verre::detail::gOpaque = true;
    f.choisirFondVolet(QStringLiteral("noir"));
}

TEST_F(FenetreTest, StartupLinesOfTheProgram) {
    QTemporaryDir dossier;
    const QString neuf = dossier.filePath(QStringLiteral("neuf.vtcat"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    // Runs the built program as a separate process. The catalogue path does not exist yet, so it
    // must be created, while the snapshot goes into a folder that is not there, so saving it must
    // fail. One run thus yields both lines and the exit code of 1.
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
            {QStringLiteral("--catalog"), neuf, QStringLiteral("--snapshot"),
             dossier.filePath(QStringLiteral("absent/x.png"))});
    // Waits up to a minute for the program to end. Its error output and exit code are read after
    // that, when both are complete.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("catalogue cree : ") + neuf)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("capture impossible a enregistrer"))) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1);
}

} // namespace
} // namespace vantorel
