// Library hooks and proof runs, offscreen: the hooks read at each catalogue
// adoption (labels, sections, filters, selection), the refusal of the hooks
// that write the catalogue outside proof and isolated runs, the batch proof
// on real photos, the job-stack proof and its layout report, and the proof
// armed by the program itself.
#include "tests/ui/shell/main_window/options_support.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "tests/ui/shell/main_window/fusions_acces.h"
#include "tests/support/delai_evenement.h"

#include "tests/ui/shell/main_window/auto_mode_doubles.h"

#include "engine/model/develop_json.h"
#include "ui/develop/develop_view.h"
#include "ui/library/views/filter_drawer.h"
#include "tests/ui/shell/preuves/preuves_fenetre.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "tests/support/chemin_construction.h"

#include <QFile>
#include <QFrame>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QStackedWidget>
#include <QToolButton>

#include <iostream>
#include <sstream>
#include "tests/support/attente_evenements.h"
#include "tests/support/jpegs_reduits.h"

namespace vantorel {

// Reaches the window's private parts through prive(), so that the tests below can read widgets and
// pending work that MainWindow doesn't expose. The pointers returned still belong to the window
// and die with it.
class PreuvesTestAccess {
public:
    // A callback held for the end of the listing means the hooks have not finished; it converts to
    // false once it is empty.
    static bool crochetsEnAttente(MainWindow& f) { return bool(prive(f).bibliotheque->rappelApresListe); }
    static FilterDrawer* tiroir(MainWindow& f) { return prive(f).bibliotheque->filterDrawer; }
    static QFrame* popupFiltres(MainWindow& f) { return prive(f).bibliotheque->filterPopup; }
    static CollapsibleSection* sectionDossiers(MainWindow& f) {
        return qobject_cast<CollapsibleSection*>(prive(f).bibliotheque->sectionSourcesDossiers);
    }
    static QToolButton* infos(MainWindow& f) { return prive(f).coquille.infosButton; }
    static BarreChargement* barreImport(MainWindow& f) { return prive(f).etat->barreImport; }
    static QFrame* bulle(MainWindow& f) { return prive(f).etat->statusBubble; }
    static QWidget* actionsBulle(MainWindow& f) { return prive(f).etat->statusBubbleActions; }
    static void capturer(MainWindow& f, const QString& prefixe, const QString& nom) {
        PreuvesFenetre(f).capturerPreuveLot(prefixe, nom);
    }
};

namespace {

using PA = PreuvesTestAccess;
using FA = FusionsTestAccess;

// Sets (or, with null, removes) one variable for the life of the guard.
class Variable {
public:
    // A null value removes the variable instead of setting it to an empty string, which lets a
    // table of cases include "not set".
    Variable(const char* nom, const char* valeur) : nom_(nom) {
        if (valeur != nullptr)
            qputenv(nom, valeur);
        else
            qunsetenv(nom);
        // The window's options are read again after each change of the environment, here and in
        // the destructor, so that code run under the guard sees the new value.
        testsfenetre::relireOptionsFenetre();
    }
    ~Variable() {
        // The variable ends up unset whatever it held before the guard, so two live guards on the
        // same name don't nest.
        qunsetenv(nom_);
        testsfenetre::relireOptionsFenetre();
    }
    // A copy would unset the variable when it died, while the first guard was still meant to hold
    // it.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the callers pass string
    // literals.
    const char* nom_;
};

// Standard error of the window, kept while the guard lives.
class ErreurCapturee {
public:
    // rdbuf() installs the new buffer and returns the old one in one step. flux_ is declared
    // before ancien_ and is therefore built by the time its buffer is handed over; keep that
    // order.
    ErreurCapturee() : ancien_(std::cerr.rdbuf(flux_.rdbuf())) {}
    // The old buffer goes back before flux_ is destroyed, otherwise std::cerr would point at a
    // dead buffer.
    ~ErreurCapturee() { std::cerr.rdbuf(ancien_); }
    // Reading doesn't empty the buffer: each call returns everything written since the guard was
    // made, which is why the tests can poll it in a wait.
    QString texte() const { return QString::fromLocal8Bit(flux_.str().c_str()); }

private:
    std::ostringstream flux_;
    std::streambuf* ancien_;
};

// Gives each test a window on a temporary catalogue with the writing hooks allowed. A test sets
// its Variable guards first, then calls adopter(), which builds the catalogue, opens it in the
// window and returns once the hooks and their writes are done.
class PreuvesTest : public testsfusions::FenetreCatalogue {
protected:
    void SetUp() override {
        FenetreCatalogue::SetUp();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
        MainWindow::autoriserCrochetsEcriture(true);
    }
    void TearDown() override {
        // The window goes first, so it never runs with the permission already withdrawn. The
        // permission is static and would otherwise carry over to the next test.
        f.reset();
        MainWindow::autoriserCrochetsEcriture(false);
    }

    // A new catalogue of n photos adopted by the window, once its hooks ran.
    void adopter(int n, const QString& nom) {
        // The path is kept in the fixture so that a test can open the same catalogue through a
        // second connection.
        chemin = dossier.filePath(nom);
        std::string erreur;
        {
            // The inner block closes this handle before the window opens the same path.
            auto c = Catalog::open(chemin.toStdString(), &erreur);
            ASSERT_TRUE(c) << erreur;
            // With n = 0 the catalogue is left empty, without asking for an empty batch.
            if (n > 0)
                ASSERT_TRUE(
                    c->addPhotosBatch(testsupport::syntheticPhotoRecords(n, 0, dossier.path().toStdString() + "/p", 3),
                                      &erreur)
                        .ok);
        }
        fenetre();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        attendreCrochets();
    }
    // Makes the window on the first call only; later adoptions reuse it, along with its page,
    // sections and filters. A test that changes services has to do so before this call, or reset
    // f.
    void fenetre() {
        if (f) return;
        f = std::make_unique<MainWindow>(services);
        // The proofs are connected before any catalogue is opened, so the first adoption already
        // runs the hooks.
        PreuvesFenetre::brancher(*f);
        f->resize(1100, 700);
        f->show();
    }
    // The order of the two waits matters: a write may be queued only when the pending callback
    // runs, so looking for writes first could find none and return too early.
    void attendreCrochets() {
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !PA::crochetsEnAttente(*f); }, 5000));
        // The hooks' writes land on the catalogue's writer.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 15000));
    }
    // Takes the order from the model's rows but the labels from the catalogue, so a label shown
    // and never written would not count.
    QStringList etiquettes() {
        QStringList l;
        for (int i = 0; i < f->modele()->rowCount(); ++i)
            l << QString::fromStdString(cat().photoById(ligne(i).id)->color_label.str());
        return l;
    }
    QList<int> lignesChoisies() {
        QList<int> l;
        for (const QModelIndex& i : f->grille()->selectionModel()->selectedIndexes()) l << i.row();
        // selectedIndexes() promises no order, so the rows are sorted to compare with a fixed
        // list.
        std::sort(l.begin(), l.end());
        return l;
    }
};

// The count is tried unset, in range, unreadable and too large. With "2" on four photos rows 0 and
// 1 turn red and the others stay blank; "abc" and 4294967296 label no row at all rather than
// falling back to the default.
TEST_F(PreuvesTest, LabelHookCountsRowsAsAskedAndWritesOnlyWhenAllowed) {
    Variable etiquette("ARL_SET_LABEL", "red");
    const struct {
        bool autorise;
        const char* nombre;
        QStringList attendu;
        bool refus;
    } cas[] = {
        {true, nullptr, {"red", "red", "red", "red"}, false},  // default 6, more than the rows
        {true, "2", {"red", "red", "", ""}, false},
        {true, "abc", {"", "", "", ""}, false},
        {true, "4294967296", {"", "", "", ""}, false},  // does not fit in 32 bits
        {false, "2", {"", "", "", ""}, true},
    };
    int rang = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(testing::Message() << k.autorise << " " << (k.nombre ? k.nombre : "(unset)"));
        // Set on every turn because the window and the static permission outlive it; the last case
        // withdraws what SetUp granted.
        MainWindow::autoriserCrochetsEcriture(k.autorise);
        Variable nombre("ARL_SET_LABEL_COUNT", k.nombre);
        // Made before the adoption, since the refusal is printed while the hooks run.
        ErreurCapturee erreur;
        // Every adoption applies the hooks afresh.
        adopter(4, QStringLiteral("etiquettes%1.vtcat").arg(rang++));
        EXPECT_EQ(etiquettes(), k.attendu);
        // Checked both ways: the refusal must appear in the forbidden case and must be absent from
        // the others, even from those where a bad count wrote nothing.
        EXPECT_EQ(erreur.texte().contains(
                      QStringLiteral("ARL_SET_LABEL ignore : reserve aux preuves et aux reglages isoles\n")),
                  k.refus)
            << erreur.texte().toStdString();
    }
}

// The label hook writes on the catalogue's writer: while another program
// holds the catalogue's write lock the window goes on handling its events,
// and the hooks that follow (a filter on that label) wait for the labels.
TEST_F(PreuvesTest, LabelHookWaitsForAnotherProgramsLockWithoutHoldingTheWindow) {
    // Adopted before the variables are set, so this adoption applies no label; the hooks are then
    // run by hand once the lock is held.
    adopter(3, QStringLiteral("etiquettes-verrou.vtcat"));
    Variable etiquette("ARL_SET_LABEL", "red");
    Variable nombre("ARL_SET_LABEL_COUNT", "2");
    Variable couleur("ARL_GRID_FILTER_COLOR", "red");
    ErreurCapturee erreur;
    {
        testsupport::RawDb autre(chemin.toStdString());
        std::string message;
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first write, so
        // the window's own write is blocked from here until the COMMIT.
        ASSERT_TRUE(autre.exec("BEGIN IMMEDIATE;", &message)) << message;
        PreuvesFenetre(*f).appliquerCrochets();
        // The labels' write is queued once the listing is back.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->ecrituresEnCours(); }, 5000));
        const qint64 delai = testsupport::delaiEvenement(f.get());
        EXPECT_GE(delai, 0);
        EXPECT_LT(delai, 100) << "an event posted now is handled within 100 ms";
        // Checked after the delay was measured: the write is still pending, so the quick answer
        // was obtained during the block and not after it.
        EXPECT_TRUE(f->ecrituresEnCours());
        // Read through the connection that holds the lock; no label has reached the database yet.
        EXPECT_EQ(autre.text("SELECT COUNT(*) FROM photos WHERE color_label = 'red';"), "0");
        EXPECT_TRUE(PA::tiroir(*f)->filter().colorLabel.isEmpty()) << "the filter waits for the labels";
        // Releases the lock, which lets the labels land and then the filter that waits for them.
        ASSERT_TRUE(autre.exec("COMMIT;", &message)) << message;
    }
    attendreCrochets();
    EXPECT_EQ(PA::tiroir(*f)->filter().colorLabel, QStringLiteral("red"));
    int rouges = 0;
    // Counted over the whole catalogue with an empty filter, since the grid itself is now filtered
    // on red. Two of the three photos must match.
    for (const PhotoRecord& r : cat().listPhotos(PhotoFilter())) rouges += r.color_label.str() == "red";
    EXPECT_EQ(rouges, 2);
    EXPECT_FALSE(erreur.texte().contains(QStringLiteral("ecriture impossible"))) << erreur.texte().toStdString();
    f->espaceBibliotheque().hideFilterPopup();
}

// Both tables run on one window, so each case starts from the state the previous one left. The
// case that must open nothing therefore comes first, while the section is still closed.
TEST_F(PreuvesTest, GridHooksClampTheRatingSelectTheFirstRowsAndOpenSections) {
    const struct {
        const char* dossiers;
        const char* infos;
        const char* selection;
        bool deplie;
        bool coche;
        QList<int> choisies;
    } cas[] = {
        {"yes", "oui", "abc", false, false, {}},  // only "1" counts; a bad count selects nothing
        {"1", "1", "3", true, true, {0, 1}},      // 3 on two photos selects both
    };
    fenetre();
    // Closed without storing the state, so that an open section can only be the hook's doing and
    // the stored-state check below keeps its meaning.
    PA::sectionDossiers(*f)->setExpandedSansPersister(false);
    int rang = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.dossiers);
        Variable dossiers("ARL_FOLDERS_TAB", k.dossiers);
        Variable infos("ARL_GRID_INFOS", k.infos);
        Variable selection("ARL_GRID_SELECT", k.selection);
        adopter(2, QStringLiteral("grille%1.vtcat").arg(rang++));
        EXPECT_EQ(PA::sectionDossiers(*f)->isExpanded(), k.deplie);
        EXPECT_FALSE(PA::sectionDossiers(*f)->aUnEtatPersiste()) << "the user's stored state stays";
        EXPECT_EQ(PA::infos(*f)->isChecked(), k.coche);
        EXPECT_EQ(lignesChoisies(), k.choisies);
        // The current row must be the first one selected, not the last one added.
        if (!k.choisies.isEmpty()) EXPECT_EQ(f->grille()->currentIndex().row(), 0);
    }
    const struct {
        const char* note;
        // The rating is held within 0 to 5: "9" gives 5 and "-2" gives 0. Text that isn't a number
        // also gives 0, and "3" passes unchanged.
        int attendue;
    } notes[] = {{"9", 5}, {"-2", 0}, {"x", 0}, {"3", 3}};
    for (const auto& k : notes) {
        SCOPED_TRACE(k.note);
        Variable note("ARL_GRID_FILTER_RATING", k.note);
        adopter(2, QStringLiteral("notes%1.vtcat").arg(rang++));
        EXPECT_EQ(PA::tiroir(*f)->filter().rating, k.attendue);
        // A criterion opens the filter pop-up once the window shows.
        EXPECT_TRUE(arl_attente::attendreQue([&] { return PA::popupFiltres(*f)->isVisible(); }, 3000));
        // Hidden again so that the next turn has to see the pop-up open afresh. Even the cases
        // that end at rating 0 are expected to open it.
        f->espaceBibliotheque().hideFilterPopup();
    }
}

// The first folder holds all three synthetic photos, the second matches none and gives an empty
// grid, and the last case sets no folder and so lists everything. Its unknown space name must end
// on the grid although the turn before left the window on the galleries page.
TEST_F(PreuvesTest, FolderAndSpaceHooksListTheFolderAndOpenThePage) {
    const struct {
        QString dossier;
        int lignes;
        const char* espace;
        int page;
    } cas[] = {
        {dossier.path() + QStringLiteral("/p/2015-01-01 Reportage 0000/"), 3, "albums", MainWindow::PageAlbums},
        {QStringLiteral("/nulle/part/"), 0, "galeries", MainWindow::PageGaleries},
        {QString(), 3, "rien", MainWindow::PageGrille},
    };
    fenetre();
    PA::sectionDossiers(*f)->setExpandedSansPersister(false);
    int rang = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.espace);
        // Held in a named variable so that the pointer from constData() is still valid when the
        // guard reads it. An empty folder becomes null and leaves the variable unset.
        const QByteArray valeur = k.dossier.toLocal8Bit();
        Variable dossiers("ARL_FOLDER_SELECT", k.dossier.isEmpty() ? nullptr : valeur.constData());
        Variable espace("ARL_ESPACE", k.espace);
        adopter(3, QStringLiteral("espace%1.vtcat").arg(rang++));
        EXPECT_EQ(f->modele()->rowCount(), k.lignes);
        if (!k.dossier.isEmpty()) EXPECT_TRUE(PA::sectionDossiers(*f)->isExpanded());
        EXPECT_EQ(f->pileDePages()->currentIndex(), k.page);
    }
}

// An auto-edit page whose advanced section sits far down its scroll area.
class ServicePageLongue : public auto_doubles::ServiceDouble {
public:
    // Keeps the double's page and adds a scroll area to it. The object names given here are the
    // ones the test searches for, so both sides must change together.
    PageModeAuto* creerPage(std::shared_ptr<Catalog> c, const QString& profil, int n, QWidget* parent) override {
        PageModeAuto* page = ServiceDouble::creerPage(std::move(c), profil, n, parent);
        auto* defilement = new QScrollArea(page);
        defilement->setObjectName(QStringLiteral("autoEditScroll"));
        defilement->setWidgetResizable(true);
        auto* contenu = new QWidget;
        auto* pile = new QVBoxLayout(contenu);
        auto* haut = new QWidget;
        // A filler of 2000 pixels in a window 700 high puts the section below the visible part, so
        // revealing it needs a real scroll.
        haut->setMinimumHeight(2000);
        pile->addWidget(haut);
        auto* avancees = new CollapsibleSection(QStringLiteral("preuve.avancees"), QStringLiteral("Avancées"), contenu);
        avancees->setObjectName(QStringLiteral("autoEditAvancees"));
        pile->addWidget(avancees);
        // The scroll area takes ownership of the content here, which is why it was created without
        // a parent.
        defilement->setWidget(contenu);
        (new QVBoxLayout(page))->addWidget(defilement);
        return page;
    }
};

// "auto" must open the page with the section closed and the view at the top; "auto-options" must
// also expand the section and scroll down to it.
TEST_F(PreuvesTest, AutoSpaceOpensThePageAndOptionsRevealItsAdvancedSection) {
    // Installed before the window exists, because the window receives services when it is
    // constructed.
    services.autoEdition = std::make_shared<ServicePageLongue>();
    Variable selection("ARL_GRID_SELECT", "2");
    const struct {
        const char* espace;
        bool deplie;
    } cas[] = {{"auto", false}, {"auto-options", true}};
    int rang = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.espace);
        // Without this, adopter() would keep the previous window and the second case would start
        // on a page already open.
        f.reset();
        Variable espace("ARL_ESPACE", k.espace);
        adopter(3, QStringLiteral("auto%1.vtcat").arg(rang++));
        QWidget* page = f->pileDePages()->currentWidget();
        ASSERT_EQ(page->objectName(), QStringLiteral("autoPage"));
        auto* avancees = page->findChild<CollapsibleSection*>(QStringLiteral("autoEditAvancees"));
        auto* defilement = page->findChild<QScrollArea*>(QStringLiteral("autoEditScroll"));
        EXPECT_EQ(avancees->isExpanded(), k.deplie);
        // The scroll position is polled because it may follow the expansion only after some
        // events. Past 1000 the view has clearly left the top of the 2000-pixel filler.
        if (k.deplie)
            EXPECT_TRUE(arl_attente::attendreQue([&] { return defilement->verticalScrollBar()->value() > 1000; }, 3000));
        else
            EXPECT_EQ(defilement->verticalScrollBar()->value(), 0);
    }
    f.reset();
}

// Two different reasons to do nothing: with one photo the proof is allowed but has no target, so
// it stays silent; with three photos and no permission it must print the refusal.
TEST_F(PreuvesTest, BatchProofNeedsTwoRowsAndWritesNothingWhenNotAllowed) {
    Variable lot("ARL_PREUVE_LOT", "/tmp/inutilise");
    const struct {
        int photos;
        bool autorise;
        bool refus;
    } cas[] = {{1, true, false}, {3, false, true}};
    int rang = 0;
    for (const auto& k : cas) {
        SCOPED_TRACE(k.photos);
        MainWindow::autoriserCrochetsEcriture(k.autorise);
        ErreurCapturee erreur;
        adopter(k.photos, QStringLiteral("lot%1.vtcat").arg(rang++));
        for (int i = 0; i < k.photos; ++i) {
            // Both traces are checked, since the proof would leave a history step as well as an
            // exposure in the stored settings.
            EXPECT_TRUE(cat().developHistory(ligne(i).id, 10).empty()) << i;
            EXPECT_EQ(cat().photoById(ligne(i).id)->develop_params.str().find("exposure"), std::string::npos) << i;
        }
        EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageGrille));
        EXPECT_EQ(erreur.texte().contains(QStringLiteral("ARL_PREUVE_LOT ignore")), k.refus) << erreur.texte().toStdString();
    }
}

// Runs the whole proof: settings are written to row 0, rows 1 and 2 are selected, the develop page
// opens, one screen is saved, the settings are pasted, and a second screen is saved.
TEST_F(PreuvesTest, BatchProofPastesRowZeroOntoTheShownPhotoAndSavesBothScreens) {
    const QString original = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG");
    if (!QFile::exists(original)) GTEST_SKIP() << "no test material at " ARL_TESTDATA_DIR;
    // A real camera file at a long side of 640: the proof renders it on
    // screen, its size plays no part.
    const QString jpeg = testsupport::jpegReduit(original, 640);
    ASSERT_FALSE(jpeg.isEmpty());
    chemin = dossier.filePath(QStringLiteral("reel.vtcat"));
    {
        std::string erreur;
        auto c = Catalog::open(chemin.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        std::vector<PhotoRecord> photos = testsupport::syntheticPhotoRecords(3, 0, dossier.path().toStdString() + "/p", 5);
        // The synthetic records name files that don't exist, so each is pointed at its own copy of
        // the JPEG, giving the develop page something to render.
        for (size_t i = 0; i < photos.size(); ++i) {
            const QString copie = dossier.filePath(QStringLiteral("photo%1.jpg").arg(i));
            ASSERT_TRUE(QFile::copy(jpeg, copie));
            photos[i].file_path = copie.toStdString();
            photos[i].file_name = QFileInfo(copie).fileName().toStdString();
            photos[i].ext = std::string("jpg");
        }
        ASSERT_TRUE(c->addPhotosBatch(photos, &erreur).ok) << erreur;
    }
    const QString prefixe = dossier.filePath(QStringLiteral("preuve"));
    const QByteArray valeur = prefixe.toLocal8Bit();
    Variable lot("ARL_PREUVE_LOT", valeur.constData());
    // Capture starts before the catalogue is opened, so no line of the proof can be missed.
    ErreurCapturee erreur;
    fenetre();
    // Opened directly and not through adopter(), which would build another catalogue of synthetic
    // records only.
    ASSERT_TRUE(f->openCatalogPath(chemin));
    attendreCrochets();

    // Row 0 holds the source settings and their history step at once.
    const std::optional<PhotoRecord> source = cat().photoById(ligne(0).id);
    engine::DevelopParams lus;
    ASSERT_TRUE(engine::fromJson(source->develop_params.str(), &lus, nullptr));
    EXPECT_EQ(lus.exposure, 2.0);
    EXPECT_EQ(lus.contrast, 60);
    EXPECT_EQ(lus.saturation, 45);
    const auto historique = cat().developHistory(ligne(0).id, 10);
    ASSERT_EQ(historique.size(), 1u);
    EXPECT_EQ(historique[0].label, "Preuve\u00a0: source du lot");
    // The source, row 0, is left out of the selection: the rows selected are the targets.
    EXPECT_EQ(lignesChoisies(), QList<int>({1, 2}));
    EXPECT_EQ(f->pileDePages()->currentIndex(), int(MainWindow::PageDeveloppement));

    // The "apres" line is the last one expected, so once it is there both screens have been
    // handled. Rendering runs meanwhile, hence the long limit.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return erreur.texte().contains(QStringLiteral("preuve lot apres")); }, 30000))
        << erreur.texte().toStdString();
    // Matched as a single block, so the two lines must follow each other in this order. The
    // exposure goes from 0.00 before the paste to 2.00 after it.
    const QString attendu = QStringLiteral("preuve lot avant : exposition = 0.00 -> %1-avant.png\n"
                                           "preuve lot apres : exposition = 2.00 -> %1-apres.png\n")
                                .arg(prefixe);
    EXPECT_TRUE(erreur.texte().contains(attendu)) << erreur.texte().toStdString();
    for (const char* nom : {"-avant.png", "-apres.png"}) {
        const QImage image(prefixe + QString::fromLatin1(nom));
        EXPECT_FALSE(image.isNull()) << nom;
        // The saved picture must have the size of the develop view alone, not of the whole window.
        EXPECT_EQ(image.size(), f->vueDeveloppement()->grab().size()) << nom;
    }
    // On the develop page the paste goes to the photo shown, row 1.
    engine::DevelopParams collees;
    const std::string texte = cat().photoById(ligne(1).id)->develop_params.str();
    ASSERT_TRUE(engine::fromJson(texte, &collees, nullptr)) << texte;
    EXPECT_EQ(collees.exposure, 2.0);
    EXPECT_EQ(f->vueDeveloppement()->idPhotoAffichee(), ligne(1).id);
}

TEST_F(PreuvesTest, ScreenThatCannotBeSavedIsNamedOnStandardError) {
    adopter(1, QStringLiteral("capture.vtcat"));
    ErreurCapturee erreur;
    // The folder "absent" is never created, so the save has to fail. The usual line is still
    // printed after the error, with exposure 0.00 because nothing was developed.
    const QString prefixe = dossier.filePath(QStringLiteral("absent/preuve"));
    PA::capturer(*f, prefixe, QStringLiteral("avant"));
    EXPECT_EQ(erreur.texte(), QStringLiteral("capture impossible a enregistrer : %1-avant.png\n"
                                             "preuve lot avant : exposition = 0.00 -> %1-avant.png\n")
                                  .arg(prefixe));
}

// The proof takes its scenario as words separated by spaces; these three fill the five cards and
// the notification. The figures agree with each other: 44 new, 2 duplicates and 1 problem make the
// 47 photos done out of 120.
TEST_F(PreuvesTest, JobStackProofFillsTheCardsAndReportsTheirLayout) {
    adopter(2, QStringLiteral("pile.vtcat"));
    ErreurCapturee erreur;
    PreuvesFenetre(*f).preuvePassagers(QStringLiteral("pile etape notification"));
    PileTravaux* pile = f->pileDesTravaux();
    for (int rang = 1; rang <= 5; ++rang) EXPECT_TRUE(pile->parRang(rang)->montre) << rang;
    const DetailTravail import = pile->parRang(1)->detail();
    EXPECT_EQ(import.titre, QStringLiteral("Import\u00a0: 47 sur 120 photos"));
    EXPECT_EQ(import.etat, QStringLiteral("44 nouvelles, 2 doublons, 1 problème"));
    EXPECT_TRUE(import.annulable);
    EXPECT_EQ(PA::barreImport(*f)->value(), 47);
    EXPECT_EQ(PA::barreImport(*f)->maximum(), 120);
    EXPECT_EQ(pile->parRang(2)->detail().titre, QStringLiteral("Export\u00a0: 12 sur 30 fichiers"));
    EXPECT_EQ(pile->parRang(3)->detail().titre, QStringLiteral("Préparation de la galerie…"));
    EXPECT_TRUE(pile->parRang(3)->detail().attente);
    EXPECT_EQ(pile->parRang(5)->detail().titre, QStringLiteral("Ouverture du catalogue…"));
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Import terminé\u00a0: 44 nouvelles photos"));
    const QList<QAbstractButton*> actions = PA::actionsBulle(*f)->findChildren<QAbstractButton*>();
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.front()->text(), QStringLiteral("Éjecter"));

    // The report is printed some time after the call, so the test waits for its notification line
    // before it splits the text.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return erreur.texte().contains(QStringLiteral("PREUVE notification")); }, 3000))
        << erreur.texte().toStdString();
    const QStringList lignes = erreur.texte().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lignes.isEmpty());
    // The window's line comes first and gives its size; the other positions are relative to its
    // corner at 0,0.
    EXPECT_EQ(lignes.front(), QStringLiteral("PREUVE fenetre 0,0 %1x%2").arg(f->width()).arg(f->height()));
    QStringList traits;
    for (const QString& l : lignes)
        if (l.startsWith(QLatin1String("PREUVE trait "))) traits << l.section(QLatin1Char(' '), 2, 2);
    EXPECT_EQ(traits, QStringList({"statusImportProgression", "statusExportProgression", "statusGalerieProgression",
                                   "statusConstructionApercus", "statusEtapeSynchrone"}));
    // The bubble's corner is converted to window coordinates, the ones the report uses.
    const QRect bulle(PA::bulle(*f)->mapTo(f.get(), QPoint(0, 0)), PA::bulle(*f)->size());
    EXPECT_TRUE(lignes.contains(QStringLiteral("PREUVE notification %1,%2 %3x%4")
                                    .arg(bulle.x()).arg(bulle.y()).arg(bulle.width()).arg(bulle.height())));
    EXPECT_FALSE(erreur.texte().contains(QStringLiteral("PREUVE carte"))) << "no card without \"detail\"";
}

// With "etape" present the card of rank 5, the step, is opened; "detail" alone opens rank 1, the
// import.
TEST_F(PreuvesTest, DetailWordOpensThePinnedCardOfTheStepOrOfTheImport) {
    const struct {
        const char* scenario;
        int carte;
    } cas[] = {{"detail etape", 5}, {"detail", 1}};
    adopter(2, QStringLiteral("carte.vtcat"));
    for (const auto& k : cas) {
        SCOPED_TRACE(k.scenario);
        // A new capture each turn, otherwise the wait would be satisfied at once by the previous
        // turn's lines.
        ErreurCapturee erreur;
        PreuvesFenetre(*f).preuvePassagers(QString::fromLatin1(k.scenario));
        ASSERT_TRUE(arl_attente::attendreQue([&] { return erreur.texte().contains(QStringLiteral("PREUVE traits")); }, 10000));
        EXPECT_EQ(f->pileDesTravaux()->ouvert(), k.carte);
        EXPECT_TRUE(f->pileDesTravaux()->epinglee());
        EXPECT_TRUE(erreur.texte().contains(QStringLiteral("PREUVE carte "))) << erreur.texte().toStdString();
        // Closes the pinned card so that the second scenario starts with none open.
        f->pileDesTravaux()->fermerDetail();
    }
}

// The two words lead to different places: a plain message goes to the status text, an error to the
// notification bubble.
TEST_F(PreuvesTest, MessageAndErrorWordsReachTheirSurfaces) {
    adopter(1, QStringLiteral("surfaces.vtcat"));
    PreuvesFenetre(*f).preuvePassagers(QStringLiteral("message"));
    EXPECT_EQ(FA::etat(*f), QStringLiteral("Réglages collés sur 1 photo"));
    PreuvesFenetre(*f).preuvePassagers(QStringLiteral("erreur"));
    EXPECT_EQ(FA::bulle(*f), QStringLiteral("Export\u00a0: 2 fichiers en échec"));
}

// The program arms the proof 9 s after its window is made, and a proof run
// honours the label hook.
TEST(PreuvesProgramme, ProofRunReportsTheJobStackAndLabelsPhotos) {
    testsfenetre::application();
    QTemporaryDir donnees;
    const QString catalogue = donnees.filePath(QStringLiteral("deux.vtcat"));
    {
        std::string erreur;
        auto c = Catalog::open(catalogue.toStdString(), &erreur);
        ASSERT_TRUE(c) << erreur;
        ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(2, 0, donnees.path().toStdString() + "/p", 3),
                                      &erreur)
                        .ok);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The proof 1.5 s after the window is made (9 s by default), the
    // picture 2 s later.
    env.insert(QStringLiteral("ARL_SNAPSHOT_DELAI"), QStringLiteral("3500"));
    env.insert(QStringLiteral("ARL_LANGUE"), QStringLiteral("fr"));
    env.insert(QStringLiteral("ARL_PREUVE_PASSAGERS"), QStringLiteral("pile notification"));
    env.insert(QStringLiteral("ARL_PREUVE_PASSAGERS_DELAI"), QStringLiteral("1500"));
    env.insert(QStringLiteral("ARL_SET_LABEL"), QStringLiteral("green"));
    env.insert(QStringLiteral("ARL_SET_LABEL_COUNT"), QStringLiteral("1"));
    // Data and settings go to the temporary folder, so the child neither reads nor changes the
    // user's own.
    env.insert(QStringLiteral("XDG_DATA_HOME"), donnees.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), donnees.filePath(QStringLiteral("config")));
    p.setProcessEnvironment(env);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_PREUVES_BINARY),
            {QStringLiteral("--catalog"), catalogue, QStringLiteral("--snapshot"),
             donnees.filePath(QStringLiteral("x.png"))});
    // Standard error is read only after the process has ended, so the report is complete and the
    // catalogue is no longer in use.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // The leading line break requires the word to start a line and not merely appear inside
    // another message.
    EXPECT_TRUE(err.contains(QStringLiteral("\nPREUVE fenetre 0,0 "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\nPREUVE trait statusImportProgression "))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("\nPREUVE notification "))) << err.toStdString();
    std::string erreur;
    auto c = Catalog::open(catalogue.toStdString(), &erreur);
    ASSERT_TRUE(c) << erreur;
    // Exactly one of the two photos must be green, which shows that the count was honoured as well
    // as the label.
    int vertes = 0;
    for (const PhotoRecord& r : c->listPhotos(PhotoFilter())) vertes += r.color_label.str() == "green" ? 1 : 0;
    EXPECT_EQ(vertes, 1);
}

}  // namespace
}  // namespace vantorel
