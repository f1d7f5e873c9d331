// The live language switch, offscreen: its refusals (work running or queued,
// a read-only catalogue, a modal dialog that will not close), the hook that
// posts it, and the new window brought back to what the user was looking at,
// with the services of the window it replaces.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_developpement.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/seconde_fenetre.h"
#include "ui/shell/service_livre.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/langue.h"

#include <QAction>
#include <QDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Reaches the window's private parts through prive(f), so the tests can read its status, create
// the work that blocks a switch and look at menu actions.
class LangueTestAccess {
public:
    // Joins the status message and the discreet status's accessible name, so a contains() check
    // succeeds whichever of the two carries the text.
    static QString etat(MainWindow& f) {
        return prive(f).etat->statusMessage->text() + QLatin1Char('|') + prive(f).etat->statusDiscret->accessibleName();
    }
    // A queued import is enough to block the switch, with nothing running yet; viderFileImports
    // takes the obstacle away again.
    static void mettreImportEnFile(MainWindow& f) { prive(f).imports->serie.mettreEnFile(ImportOptions{}); }
    static void viderFileImports(MainWindow& f) { prive(f).imports->serie.abandonnerSerie(); }
    // The task counts as running for as long as the caller holds the token; resetting it ends the
    // task.
    static RegistreTaches::Jeton ouvrirTache(MainWindow& f, const QString& nom) {
        return prive(f).tachesFenetre.ouvrir(nom);
    }
    static QAction* actionSecondeFenetre(MainWindow& f) { return prive(f).menus->secondeFenetreAction; }
    static QAction* aPropos(MainWindow& f) { return prive(f).menus->aProposAction; }
    static QAction* livre(MainWindow& f) { return prive(f).menus->livreAction; }
};

namespace {

using LA = LangueTestAccess;

// These three are functions rather than constants because tr() answers in the language installed
// at the moment of the call: the same check expects French before a switch and English after it.
QString travailEnCours() { return MainWindow::tr("un import, un lot, un export ou une sauvegarde est en cours"); }
QString plusTard(const QString& raison) { return MainWindow::tr("La langue changera au prochain lancement (%1)").arg(raison); }
QString changee() { return MainWindow::tr("Langue de l'interface changée"); }

QStringList titresMenus(MainWindow& f) {
    QStringList titres;
    for (QAction* a : f.menuBar()->actions()) titres << a->text();
    return titres;
}

// The title of the info panel's keyword section.
QString titreMotsCles(MainWindow& f) {
    // Looked up by id, which does not depend on the language, unlike the title being read. Without
    // such a section the result is an empty string.
    for (const CollapsibleSection* s : f.findChildren<CollapsibleSection*>())
        if (s->id() == QLatin1String("infos-keywords")) return s->titre();
    return {};
}

// A dialog that refuses to go: its reject does nothing and it ignores closing.
class DialogueTetu : public QDialog {
public:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// The window lives in f, and a successful switch puts another one there. Whatever a test took from
// the old window (model, selection, scroll bar) must be fetched again through f afterwards; ids
// and copied values stay usable.
class BasculeLangue : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // Cleared before any window is built, so that settings kept by an earlier test do not
        // shape this one.
        QSettings().clear();
        langue::installer(QStringLiteral("fr"));
    }
    void TearDown() override {
        // The hook holds the address of f, so it is emptied before the window goes; a request
        // still queued then finds nothing to act on. French comes back last because the
        // application object outlives the test.
        MainWindow::brancherBasculeLangue(nullptr);
        f.reset();
        langue::installer(QStringLiteral("fr"));
    }

    // Writes n synthetic photos into a catalogue file in the temporary folder. The local handle
    // closes on return, before the window opens the same file by its path.
    void creerCatalogue(int n) {
        chemin = dossier.filePath(QStringLiteral("langue.vtcat"));
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 5),
                                      &erreur)
                        .ok);
    }
    // A shown window over a new catalogue of n photos, listed.
    void ouvrir(int n) {
        creerCatalogue(n);
        fenetre();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        // The rows may arrive after openCatalogPath has returned, so the event loop runs until all
        // n are listed, for at most five seconds.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == n; }, 5000));
    }
    void fenetre(Services services = {}) {
        f = std::make_unique<MainWindow>(std::move(services));
        f->resize(1100, 700);
        f->show();
    }
    qint64 idLigne(int l) { return f->modele()->recordAt(l)->id; }
    // Ids rather than rows, and sorted: selectedIndexes() promises no order, and the lists
    // compared come from two different windows.
    QList<qint64> idsChoisis() {
        QList<qint64> ids;
        for (const QModelIndex& i : f->grille()->selectionModel()->selectedIndexes()) ids << f->modele()->recordAt(i.row())->id;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Asks for the switch through the hook and waits for the new window with
    // its list applied.
    void basculerParLeCrochet(const QString& code) {
        MainWindow::brancherBasculeLangue(&f);
        QPointer<MainWindow> ancienne(f.get());  // the new one may take the old one's address
        ASSERT_TRUE(langue::demanderBascule(code));
        EXPECT_FALSE(ancienne.isNull()) << "the switch waits for the event loop";
        ASSERT_TRUE(arl_attente::attendreQue([&] { return ancienne.isNull() && f && f->isVisible(); }, 5000));
        // With a catalogue, the message comes once the list is applied, so from here selection and
        // scrolling can be read. chemin is empty when the test opened no catalogue, and there is
        // then no list to wait for.
        if (!chemin.isEmpty())
            ASSERT_TRUE(arl_attente::attendreQue([&] { return LA::etat(*f).contains(changee()); }, 5000)) << LA::etat(*f).toStdString();
    }

    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<MainWindow> f;
};

TEST_F(BasculeLangue, WorkAndReadOnlyCataloguesPostponeTheLanguage) {
    ouvrir(4);
    EXPECT_TRUE(f->obstacleBascule().isEmpty());
    // Each case sets one obstacle and hands back the function that removes it, so the loop can
    // check that the refusal ends with its cause.
    struct Cas {
        const char* nom;
        std::function<std::function<void()>()> poser;  // returns the undo
    };
    const Cas cas[] = {
        {"import en file", [&] { LA::mettreImportEnFile(*f); return std::function<void()>([&] { LA::viderFileImports(*f); }); }},
        {"tache en cours",
         [&] {
             // std::function needs a copyable callable; the shared pointer provides that and keeps
             // the token, and so the task, alive until the undo resets it.
             auto jeton = std::make_shared<RegistreTaches::Jeton>(LA::ouvrirTache(*f, QStringLiteral("synchronisation")));
             return std::function<void()>([jeton] { jeton->reset(); });
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::function<void()> defaire = c.poser();
        MainWindow* avant = f.get();
        QString raison;
        EXPECT_FALSE(MainWindow::basculerLangue(f, QStringLiteral("en"), &raison));
        // A refusal leaves the very same window in place, and the language property checked below
        // is still French.
        EXPECT_EQ(f.get(), avant);
        EXPECT_EQ(raison, travailEnCours());
        EXPECT_TRUE(LA::etat(*f).contains(plusTard(travailEnCours()))) << LA::etat(*f).toStdString();
        EXPECT_EQ(qApp->property("arlLangueInterface").toString(), QStringLiteral("fr"));
        defaire();
        EXPECT_TRUE(f->obstacleBascule().isEmpty());
    }

    // A catalogue opened read-only refuses; running work is named first.
    {
        std::string erreur;
        std::unique_ptr<Catalog> lecture = Catalog::openReadOnly(chemin.toStdString(), &erreur);
        ASSERT_TRUE(lecture) << erreur;
        f->adoptCatalog(std::shared_ptr<Catalog>(std::move(lecture)), chemin);
    }
    const QString lectureSeule = MainWindow::tr("le catalogue est ouvert en lecture seule");
    EXPECT_EQ(f->obstacleBascule(), lectureSeule);
    // Both obstacles now exist at once, which shows their order; after the reset the read-only
    // catalogue is again the sole reason.
    auto jeton = LA::ouvrirTache(*f, QStringLiteral("fusion"));
    EXPECT_EQ(f->obstacleBascule(), travailEnCours());
    jeton.reset();

    // Through the preferences' path, with the hook installed.
    QPointer<MainWindow> avant(f.get());
    MainWindow::brancherBasculeLangue(&f);
    f->demanderLangue(QStringLiteral("en"));
    EXPECT_TRUE(LA::etat(*f).contains(plusTard(lectureSeule))) << LA::etat(*f).toStdString();
    // Lets the event loop turn, so that a switch posted in spite of the refusal would have had
    // time to replace the window.
    QTest::qWait(50);
    EXPECT_FALSE(avant.isNull());
}

TEST_F(BasculeLangue, WithoutTheHookTheLanguageWaitsForTheNextLaunch) {
    fenetre();
    // With no hook installed the request is turned down at once, and demanderLangue falls back to
    // the message about the next launch, without a reason in brackets.
    EXPECT_FALSE(langue::demanderBascule(QStringLiteral("en")));
    f->demanderLangue(QStringLiteral("en"));
    EXPECT_TRUE(LA::etat(*f).contains(MainWindow::tr("La langue changera au prochain lancement"))) << LA::etat(*f).toStdString();

    // A request still queued when the hook is emptied does nothing.
    MainWindow::brancherBasculeLangue(&f);
    QPointer<MainWindow> avant(f.get());
    // Accepted, but merely queued: the hook is emptied before the event loop runs, so the request
    // must find it gone.
    ASSERT_TRUE(langue::demanderBascule(QStringLiteral("en")));
    MainWindow::brancherBasculeLangue(nullptr);
    QTest::qWait(50);
    EXPECT_FALSE(avant.isNull());
    EXPECT_EQ(qApp->property("arlLangueInterface").toString(), QStringLiteral("fr"));
}

TEST_F(BasculeLangue, ModalDialogsAreClosedOrTheSwitchGivesUp) {
    fenetre();
    MainWindow::brancherBasculeLangue(&f);

    // One that closes on reject: the switch goes on once it is gone.
    QPointer<QMessageBox> boite = new QMessageBox(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("?"),
                                                  QMessageBox::Ok | QMessageBox::Cancel, f.get());
    // Deletion on close turns boite null, which is how the test sees that the switch closed it.
    boite->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, where exec() would block the test in its own loop.
    boite->open();
    ASSERT_EQ(QApplication::activeModalWidget(), boite.data());
    QPointer<MainWindow> ancienne(f.get());
    ASSERT_TRUE(langue::demanderBascule(QStringLiteral("en")));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return ancienne.isNull() && f; }, 5000));
    EXPECT_TRUE(boite.isNull());
    EXPECT_TRUE(LA::etat(*f).contains(changee()));

    // One that never closes: twenty turns, then the refusal.
    DialogueTetu tetu;
    // Modality has to be set before the dialog is shown to take effect. The dialog has no parent,
    // so it does not depend on the window being switched.
    tetu.setWindowModality(Qt::ApplicationModal);
    tetu.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &tetu);
    ancienne = f.get();
    ASSERT_TRUE(langue::demanderBascule(QStringLiteral("fr")));
    // Built after the first switch, so this is the English wording, the one the window shows since
    // the refused return to French leaves English installed.
    const QString refus = plusTard(MainWindow::tr("un dialogue est ouvert"));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return LA::etat(*f).contains(refus); }, 5000)) << LA::etat(*f).toStdString();
    EXPECT_EQ(f.get(), ancienne.data());
    EXPECT_EQ(qApp->property("arlLangueInterface").toString(), QStringLiteral("en"));
    // hide() does not go through closeEvent or reject, the two ways this dialog blocks.
    tetu.hide();
}

// The record start-up gave the first window goes to each new one; the About
// title is read again in the new language.
TEST_F(BasculeLangue, TheNewWindowHasTheServicesOfTheOneItReplaces) {
    // Does nothing when called; its presence in the services is what enables the photo-book
    // action.
    struct LivreVide : ServiceLivrePhoto {
        void ouvrir(QWidget*, const QString&, const QList<PhotoRecord>&) override {}
    };
    Services services;
    // A function, not a fixed text: it reads the language when called, so the first window gets
    // "fr" and its successor "en".
    services.titreAPropos = [] {
        return QStringLiteral("À propos, %1").arg(qApp->property("arlLangueInterface").toString());
    };
    services.livre = std::make_shared<LivreVide>();
    fenetre(services);
    EXPECT_EQ(LA::aPropos(*f)->text(), QStringLiteral("À propos, fr"));
    EXPECT_TRUE(LA::livre(*f)->isEnabled());
    QPointer<MainWindow> ancienne(f.get());
    basculerParLeCrochet(QStringLiteral("en"));
    ASSERT_TRUE(ancienne.isNull());
    EXPECT_EQ(LA::aPropos(*f)->text(), QStringLiteral("À propos, en"));
    EXPECT_TRUE(LA::livre(*f)->isEnabled()) << "the photo-book service came along";
}

TEST_F(BasculeLangue, AnyOtherCodeGivesEnglishAndTheLibraryComesBack) {
    // Enough photos for the grid to overflow well beyond its viewport; the scroll check below
    // needs a maximum above 400.
    ouvrir(600);
    // Translated now and kept, so that the French title can be looked for in the English menus
    // after the switch.
    const QString francais = MainWindow::tr("Fichier");
    EXPECT_TRUE(titresMenus(*f).contains(QStringLiteral("Fichier")));
    QItemSelectionModel* choix = f->grille()->selectionModel();
    // Isolated rows and a run of neighbours, added one by one with Select so that each keeps the
    // earlier ones.
    for (int l : {3, 40, 41, 42, 300}) choix->select(f->modele()->index(l), QItemSelectionModel::Select);
    // NoUpdate moves the current index without touching the selection, as the two are restored and
    // checked separately.
    choix->setCurrentIndex(f->modele()->index(41), QItemSelectionModel::NoUpdate);
    QScrollBar* barre = f->grille()->verticalScrollBar();
    ASSERT_GT(barre->maximum(), 400);
    // An arbitrary offset off the middle: a maximum of 1000 gives 507. Merely bringing the current
    // photo back into view would be unlikely to land there.
    barre->setValue(barre->maximum() / 2 + 7);
    const int defilement = barre->value();
    const QList<qint64> selection = idsChoisis();
    const qint64 courante = idLigne(41);
    QPointer<MainWindow> ancienne(f.get());
    const QRect place = f->geometry();

    basculerParLeCrochet(QStringLiteral("de"));
    EXPECT_TRUE(ancienne.isNull()) << "the old window is gone";
    EXPECT_EQ(f->geometry(), place);
    EXPECT_EQ(qApp->property("arlLangueInterface").toString(), QStringLiteral("en"));
    EXPECT_TRUE(titresMenus(*f).contains(QStringLiteral("File"))) << titresMenus(*f).join(',').toStdString();
    EXPECT_EQ(titreMotsCles(*f), QStringLiteral("Keywords"));
    EXPECT_FALSE(titresMenus(*f).contains(francais));
    EXPECT_EQ(QString::fromStdString(f->catalogue()->catalogPath()), chemin);
    EXPECT_EQ(f->pileDePages()->currentIndex(), MainWindow::PageGrille);
    EXPECT_EQ(idsChoisis(), selection);
    EXPECT_EQ(f->modele()->recordAt(f->grille()->selectionModel()->currentIndex().row())->id, courante);
    EXPECT_EQ(f->grille()->verticalScrollBar()->value(), defilement);

    // A second switch in a row starts from a restored window, so the selection must survive being
    // saved and restored twice.
    basculerParLeCrochet(QStringLiteral("fr"));
    EXPECT_TRUE(titresMenus(*f).contains(QStringLiteral("Fichier")));
    EXPECT_EQ(idsChoisis(), selection);
}

TEST_F(BasculeLangue, DevelopViewReopensOnItsPhotoUnlessTheFilterHidesIt) {
    ouvrir(12);
    f->grille()->selectionModel()->select(f->modele()->index(6), QItemSelectionModel::ClearAndSelect);
    f->espaceDeveloppement().showDetailForRow(6);
    const qint64 photo = idLigne(6);
    ASSERT_EQ(f->pileDePages()->currentIndex(), MainWindow::PageDeveloppement);
    // The record a switch carries over: espace is 1 while the develop page is displayed, and the
    // photo is kept by id because its row may change.
    const MainWindow::EtatBascule etat = f->etatPourBascule();
    EXPECT_EQ(etat.espace, 1);
    EXPECT_EQ(etat.photoDeveloppement, photo);

    basculerParLeCrochet(QStringLiteral("en"));
    EXPECT_EQ(f->pileDePages()->currentIndex(), MainWindow::PageDeveloppement);
    ASSERT_NE(f->vueDeveloppement(), nullptr);
    // With no photo displayed, -1 makes the comparison fail instead of reading an empty optional.
    EXPECT_EQ(f->vueDeveloppement()->idPhotoAffichee().value_or(-1), photo);

    // The same record on a window whose search hides that photo: the grid stays.
    MainWindow::EtatBascule cache = f->etatPourBascule();
    // Takes the file name of another photo: row 0, or row 1 if the developed photo is itself at
    // row 0. As a search it keeps that other photo and hides this one.
    const QString autre = QFileInfo(QString::fromStdString(f->modele()->recordAt(f->modele()->rowForId(photo) == 0 ? 1 : 0)->file_path)).fileName();
    cache.recherche = autre;
    // The old window goes first; cache is a separate record and outlives it. The new window opens
    // no catalogue itself: restaurerApresBascule does so from the record.
    f.reset();
    fenetre();
    f->restaurerApresBascule(cache);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return LA::etat(*f).contains(changee()); }, 5000)) << LA::etat(*f).toStdString();
    // -1 means the photo is not in the list, so there is nothing to reopen in the develop view.
    EXPECT_EQ(f->modele()->rowForId(photo), -1);
    EXPECT_GE(f->modele()->rowCount(), 1);
    EXPECT_EQ(f->pileDePages()->currentIndex(), MainWindow::PageGrille);
}

// The drawer's criteria come back and the new window lists what the old one did.
TEST_F(BasculeLangue, DrawerCriteriaListTheSameRowsAfterwards) {
    ouvrir(10);
    for (int l : {2, 5, 7}) ASSERT_TRUE(f->catalogue()->setRating(idLigne(l), 4));
    // Read before filtering: the list shrinks from ten rows to three, and row 7 then no longer
    // exists.
    const qint64 notee = idLigne(7);
    auto* tiroir = f->findChild<FilterDrawer*>();
    ASSERT_NE(tiroir, nullptr);
    FilterDrawer::Filter quatre;
    quatre.rating = 4;
    tiroir->setFilter(quatre);
    f->espaceBibliotheque().applyFilters();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == 3; }, 5000));
    // Left in list order, unlike idsChoisis, so the final comparison covers the order of the rows
    // as well as their content.
    const QList<qint64> avant = [&] {
        QList<qint64> ids;
        for (int r = 0; r < f->modele()->rowCount(); ++r) ids << f->modele()->recordAt(r)->id;
        return ids;
    }();
    ASSERT_EQ(avant.size(), 3);
    ASSERT_TRUE(avant.contains(notee));

    basculerParLeCrochet(QStringLiteral("en"));
    // Searched for again, since the first drawer belonged to the window that was replaced.
    auto* nouveau = f->findChild<FilterDrawer*>();
    ASSERT_NE(nouveau, nullptr);
    EXPECT_EQ(nouveau->filter().rating, 4);
    QList<qint64> apres;
    for (int r = 0; r < f->modele()->rowCount(); ++r) apres << f->modele()->recordAt(r)->id;
    EXPECT_EQ(apres, avant);
}

TEST_F(BasculeLangue, SecondWindowIsClosedThenReopened) {
    ouvrir(5);
    f->setSecondScreenEnabled(true);
    QPointer<SecondeFenetre> seconde(f->secondeFenetreOuverte());
    ASSERT_FALSE(seconde.isNull());
    // Visible before the switch, so that its return afterwards is a restoration of what was on
    // screen.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return seconde->isVisible(); }, 2000));
    basculerParLeCrochet(QStringLiteral("en"));
    EXPECT_TRUE(seconde.isNull());
    ASSERT_NE(f->secondeFenetreOuverte(), nullptr);
    EXPECT_TRUE(f->secondeFenetreOuverte()->isVisible());
    // The menu's check mark must agree with the reopened window.
    EXPECT_TRUE(LA::actionSecondeFenetre(*f)->isChecked());
}

TEST_F(BasculeLangue, WithoutCatalogueOnlyTheLayoutComesBack) {
    fenetre();
    WorkspaceLayout disposition = f->menus().captureLayout();
    // Both panels are flipped from whatever the defaults are, so a new window that merely kept its
    // defaults would fail the checks below.
    disposition.sidebar = !disposition.sidebar;
    disposition.infos = !disposition.infos;
    f->menus().applyLayout(disposition);
    MainWindow::brancherBasculeLangue(&f);
    // Called directly instead of through the hook: the switch is complete on return and f already
    // holds the new window, hence no waiting.
    ASSERT_TRUE(MainWindow::basculerLangue(f, QStringLiteral("en")));
    EXPECT_EQ(f->catalogue(), nullptr);
    EXPECT_TRUE(LA::etat(*f).contains(changee())) << "said at once";
    EXPECT_EQ(f->menus().captureLayout().sidebar, disposition.sidebar);
    EXPECT_EQ(f->menus().captureLayout().infos, disposition.infos);
}

}  // namespace
}  // namespace vantorel
