// Import runs of the main window, offscreen, with scripted workers: the
// texts of a run, a series of queued runs with their progress lines, the
// stop menu that empties the queue, a refused queued run ending the series,
// the error banner, the "Dernier import" view, the command-line options and
// the assisted sorting handed the new photos.
#include "tests/ui/shell/main_window/options_support.h"
#include "tests/support/catalog_generator.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/main_window/service_prete.h"

#include "catalog/catalog.h"
#include "ui/library/library_model.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/controleur_espace_imports.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/service_import.h"
#include "ui/shell/service_tri.h"
#include "ui/shell/surveillance_dossiers.h"
#include "ui/shell/textes_import.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Runs the window's import controller against a real catalogue file, with workers the test holds
// at a gate. ImportDouble creates a TravailleurScripte for a run; it writes synthetic photos,
// reports them, then waits on the shared counter `ouverts`. The usual order is runImport(),
// enCours() to see the run under way, then ouverts = 1 to let one run finish, then a wait with
// attendreQue(), because the worker's signals reach the window through its event loop. Assisted
// sorting is tested apart, with TriDouble recording the analyses it is asked to start.
class ImportsTestAccess {
public:
    // Place of the current run in its series, counted from 1; it falls back to 0, as total() does,
    // once the series is over.
    static int rang(MainWindow& f) { return prive(f).imports->serie.rang(); }
    static int total(MainWindow& f) { return prive(f).imports->serie.total(); }
    static int enFile(MainWindow& f) { return prive(f).imports->serie.enAttente(); }
    static const QString& texte(MainWindow& f) { return prive(f).imports->texteImport; }
    // Tells whether a run has its thread now. Runs still waiting are seen through enFile().
    static bool actif(MainWindow& f) { return prive(f).imports->filImport != nullptr; }
    static QWidget* banniere(MainWindow& f) { return prive(f).bibliotheque->importErrorsBanner; }
    static QLabel* banniereTexte(MainWindow& f) { return prive(f).bibliotheque->importErrorsLabel; }
    static const RestrictionVolet& restriction(MainWindow& f) { return *prive(f).bibliotheque->restrictionVolet; }
    static QString bulle(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
    static QString discret(MainWindow& f) { return prive(f).etat->statusDiscret->text(); }
    static void arreter(MainWindow& f) { f.espaceImports().onImportCancelRequested(); }
    // Installs a bare pointer. The tests pass a double that lives on their stack, so they must set
    // this back to null before it goes out of scope.
    static void tri(MainWindow& f, ImportTriAssiste* t) { prive(f).imports->importTriAssiste = t; }
    static void lancerTri(MainWindow& f, const QList<qint64>& ids) { f.espaceImports().lancerTriImport(ids); }
    static void triSuivant(MainWindow& f) { f.espaceImports().declencherTriSuivant(); }
    // Flag of each analysed photo as it was when the sorting started, by photo id.
    // FirstPassRejectsOnlyPhotosLeftAloneInTheSameCatalogue relies on it to tell untouched photos
    // from those the user has changed.
    static const QHash<qint64, int>& drapeaux(MainWindow& f) { return prive(f).imports->drapeauxAvantTri; }
    static bool triAffiche(MainWindow& f) { return prive(f).imports->triImportAffiche; }
    static void premierPassage(MainWindow& f, const QList<qint64>& ids) { f.espaceImports().premierPassageTriImport(ids); }
    static void phase(MainWindow& f, const QString& t) { f.espaceImports().phaseTriImport(t); }
    static bool arretPossible(MainWindow& f) { return prive(f).imports->arretImportPossible; }
};

namespace {

using IA = ImportsTestAccess;

// Adds `n` photos to the catalogue it was given, between two gates the test
// opens, and reports as the import does.
class TravailleurScripte : public ImportWorker {
public:
    // The base class is initialised first and takes copies; only then are the arguments moved into
    // the members. `premier` gives the run its own numbering, so that two runs do not write the
    // same photos.
    TravailleurScripte(std::shared_ptr<Catalog> c, ImportOptions o, int n, int premier, std::atomic<int>* ouverts)
        : ImportWorker(c, o), catalogue_(std::move(c)), options_(std::move(o)), n_(n), premier_(premier), ouverts_(ouverts) {}
    QList<QString> erreurs;

    void run() override {
        // This first report puts " / " into the progress text, which enCours() waits for.
        emit progress(0, n_);
        std::string e;
        // Photos, and below them the keywords, are in the catalogue before any signal announces
        // them, so a window that reads on the signal finds them there.
        const catalog_records::BatchInsertResult r =
            catalogue_->addPhotosBatch(testsupport::syntheticPhotoRecords(n_, premier_, "/import/lot", 5), &e);
        QList<qint64> ids;
        for (const catalog_records::BatchInsertItem& i : r.items) ids << i.id;
        // The import's keywords, as the worker writes them.
        std::vector<std::string> mots;
        for (const QString& m : options_.keywords) mots.push_back(m.toStdString());
        if (!mots.empty()) catalogue_->assignKeywordsBatch(std::vector<std::int64_t>(ids.begin(), ids.end()), mots);
        emit photosAjoutees(ids);
        emit comptesValides(n_, 0, 0);
        emit batchCommitted(n_);
        emit progress(n_ / 2, n_);
        // Held here until the test lets this run end (or stops it).
        while (ouverts_->load() <= 0 && !annulationDemandee.load()) QThread::msleep(2);
        // Uses up one opening: with ouverts = 1 the current run ends and the next one waits at 0.
        // A stopped run also subtracts, which can leave -1, so tests assign the counter and do not
        // add to it.
        ouverts_->fetch_sub(1);
        if (!erreurs.isEmpty()) emit importErrors(erreurs);
        if (annulationDemandee.load()) emit cancelled();
        // Sent after a stop too, so it marks the end in both cases. A stopped run of 4 reports 2
        // photos, although all 4 were written before the gate.
        emit finished(annulationDemandee.load() ? n_ / 2 : n_, 0, n_);
    }

private:
    std::shared_ptr<Catalog> catalogue_;
    ImportOptions options_;
    int n_, premier_;
    // Belongs to ImportDouble, which must therefore outlive the worker; TearDown() waits for the
    // runs to end for that reason.
    std::atomic<int>* ouverts_;
};

class ImportDouble : public ServiceImport {
public:
    // Grows when a run starts, not when it is queued. Its size therefore tells how many runs
    // really began.
    std::vector<ImportOptions> demandes;
    // Weak, so that this record does not keep a catalogue open after the window has let it go.
    std::vector<std::weak_ptr<Catalog>> catalogues;
    std::atomic<int> ouverts{0};
    QList<QString> erreurs;
    // Number of photos the next worker adds. It is read when the worker is created, so it must be
    // set before the run starts.
    int parRun = 4;
    ImportWorker* creerTravailleur(std::shared_ptr<Catalog> c, const ImportOptions& o) override {
        demandes.push_back(o);
        catalogues.push_back(c);
        // The request is already in the list, so the first run is numbered from 100, the second
        // from 200, and so on. With a few photos per run the ranges do not meet.
        auto* t = new TravailleurScripte(std::move(c), o, parRun, int(demandes.size()) * 100, &ouverts);
        t->erreurs = erreurs;
        return t;
    }
    // The leading 13 is the value the tests look for in versionRendu, to check that the window
    // completes a request with these settings.
    ReglagesNouveauxImports reglagesNouveauxImports() override { return {13, QStringLiteral("vng"), 0.5, QStringLiteral("Adobe"), true}; }
    // The dialog answers with one card folder.
    bool demander(QWidget*, const std::shared_ptr<Catalog>& c, ImportRequest* d) override {
        // Keeps the catalogue the dialog was opened on, so that the test can compare it with the
        // window's. This is a strong reference and holds that catalogue until it is replaced or
        // the double is destroyed.
        dialogueSur = c;
        d->files = {QStringLiteral("/cartes/e/1.nef"), QStringLiteral("/cartes/e/2.nef")};
        d->sourceFolder = QStringLiteral("/cartes/e");
        d->trierApres = true;
        return true;
    }
    std::shared_ptr<Catalog> dialogueSur;
};

class TriDouble : public ImportTriAssiste {
public:
    using ImportTriAssiste::ImportTriAssiste;
    bool occupeVal = false;
    bool accepte = true;
    // Counts down by one per refused start, so a value of 1 refuses the next analysis and accepts
    // the one after.
    int refusesAVenir = 0;  // the next starts refused
    std::vector<std::vector<tri::PhotoATrier>> lances;
    bool lancer(const QString&, std::vector<tri::PhotoATrier> photos) override {
        if (!accepte) return false;
        if (refusesAVenir > 0) {
            --refusesAVenir;
            return false;
        }
        // Reached by accepted starts alone: refused ones leave no trace in `lances`.
        lances.push_back(std::move(photos));
        return true;
    }
    bool occupe() const override { return occupeVal; }
};

TEST(TextesImport, ProgressRemainingTimeAndEndTexts) {
    testsfenetre::application();
    const QString nb = QString(QChar(0x00A0));
    // The arguments are files done, files in all, place in the series, length of the series and
    // folders still waiting. A series of one shows no place, and an empty queue adds no ending.
    EXPECT_EQ(texteProgressionImport(4, 20, 1, 3, 2), "Import 1/3" + nb + ": 4 / 20, 2 dossiers en attente");
    EXPECT_EQ(texteProgressionImport(4, 20, 2, 3, 1), "Import 2/3" + nb + ": 4 / 20, 1 dossier en attente");
    EXPECT_EQ(texteProgressionImport(4, 20, 3, 3, 0), "Import 3/3" + nb + ": 4 / 20");
    EXPECT_EQ(texteProgressionImport(4, 20, 1, 1, 0), "Import" + nb + ": 4 / 20");

    // Minutes are rounded up: 60000 ms is 1 minute, 60001 ms is already 2. From 60 minutes the
    // text turns to hours with two-digit minutes: 5460000 ms is 91 minutes, shown as 1 h 31. A
    // negative time gives no text.
    struct Cas {
        qint64 ms;
        QString attendu;
    } cas[] = {{-1, {}},
               {59999, QString::fromUtf8("moins d'une minute restante")},
               {60000, "environ 1" + nb + "min restante"},
               {60001, "environ 2" + nb + "min restantes"},
               {3540000, "environ 59" + nb + "min restantes"},
               {3600000, "environ 1" + nb + "h" + nb + "00 restantes"},
               {5460000, "environ 1" + nb + "h" + nb + "31 restantes"}};
    for (const Cas& c : cas) EXPECT_EQ(texteTempsRestantImport(c.ms), c.attendu) << c.ms;

    // No estimate before 3 files and 2 s; then the elapsed rate.
    EXPECT_EQ(ligneProgressionImport(2, 20, 1, 1, 0, 10000), "Import" + nb + ": 2 / 20");
    EXPECT_EQ(ligneProgressionImport(5, 20, 1, 1, 0, 1999), "Import" + nb + ": 5 / 20");
    // 5 files in 20 s is 4 s per file; the 15 left need 60 s, hence 1 minute. The case above has
    // enough files but stops 1 ms short of the 2 s needed.
    EXPECT_EQ(ligneProgressionImport(5, 20, 1, 1, 0, 20000),
              "Import" + nb + ": 5 / 20 \u00b7 environ 1" + nb + "min restante");
    EXPECT_EQ(ligneProgressionImport(20, 20, 1, 1, 0, 20000), "Import" + nb + ": 20 / 20");

    // The arguments are new photos, photos already in the catalogue, files in all and whether the
    // run was stopped. A zero second value leaves out the parenthesis, and the noun follows the
    // number.
    EXPECT_EQ(texteFinImport(1, 0, 3, false), QString::fromUtf8("Import terminé") + nb + ": 1 nouvelle photo sur 3 fichiers");
    EXPECT_EQ(texteFinImport(2, 5, 7, true),
              QString::fromUtf8("Import annulé") + nb + QString::fromUtf8(": 2 nouvelles photos conservées sur 7 fichiers "
                                                                       "(5 déjà au catalogue)"));
    EXPECT_EQ(texteBilanFinImport(3, false), QString::fromUtf8("Import terminé") + nb + ": 3 nouvelles photos");
    EXPECT_EQ(texteBilanFinImport(1, true), QString::fromUtf8("Import annulé") + nb + QString::fromUtf8(": 1 photo conservée"));
    EXPECT_EQ(texteViderFileImport(1), QString::fromUtf8("Arrêter et vider la file (1 dossier en attente)"));
}

class ImportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // Clears stored settings before the window is built, so that nothing kept by an earlier
        // test shapes this one.
        QSettings().clear();
        chemin = dossier.filePath(QStringLiteral("imports.vtcat"));
        {
            // Fills the file through a handle that closes at the end of this block, before the
            // window opens the same path. These three photos are the ones the sorting tests call
            // 1, 2 and 3.
            std::string e;
            auto c = Catalog::open(chemin.toStdString(), &e);
            ASSERT_TRUE(c) << e;
            ASSERT_TRUE(c->addPhotosBatch(testsupport::syntheticPhotoRecords(3, 0, "/deja", 3), &e).ok) << e;
        }
        Services services;
        services.import = testsfenetre::prete(service);
        f = std::make_unique<MainWindow>(services);
        f->resize(1100, 700);
        f->show();
        ASSERT_TRUE(f->openCatalogPath(chemin));
        // The grid may fill after openCatalogPath() has returned; tests start from a window that
        // already shows its three photos.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == 3; }, 5000));
    }
    void TearDown() override {
        // Opens the gate wide enough for whatever a failed test left running or queued. The window
        // is destroyed only once no run remains, because a worker still reads the counter held by
        // this fixture.
        service.ouverts = 1000;
        arl_attente::attendreQue([&] { return !IA::actif(*f) && IA::enFile(*f) == 0; }, 5000);
        f.reset();
    }
    static ImportOptions dossierOptions(const char* d) {
        ImportOptions o;
        o.sourceFolder = QString::fromUtf8(d);
        return o;
    }
    // Waits until the running run has reported its first progress.
    bool enCours(int rang) {
        // Checking the place as well as the text keeps a progress line left by the previous run
        // from passing for the new one.
        return arl_attente::attendreQue([&] { return IA::actif(*f) && IA::rang(*f) == rang && IA::texte(*f).contains(" / "); },
                               5000);
    }

    ImportDouble service;
    QTemporaryDir dossier;
    QString chemin;
    std::unique_ptr<MainWindow> f;
};

TEST_F(ImportsTest, QueuedRunsCarryTheirPlaceInTheSeriesAndTheLastShowsItsPhotos) {
    f->espaceImports().runImport(dossierOptions("/cartes/a"));
    ASSERT_TRUE(enCours(1));
    f->espaceImports().runImport(dossierOptions("/cartes/b"));
    // The run in progress is not counted: with a running and b queued, one folder waits.
    EXPECT_EQ(IA::bulle(*f), QString::fromUtf8("Import ajouté à la file (1 dossier en attente)."));
    f->espaceImports().runImport(dossierOptions("/cartes/c"));
    EXPECT_EQ(IA::bulle(*f), QString::fromUtf8("Import ajouté à la file (2 dossiers en attente)."));
    EXPECT_TRUE(f->importEnCours());

    const QString nb = QString(QChar(0x00A0));
    QStringList lignes;
    for (int rang = 1; rang <= 3; ++rang) {
        ASSERT_TRUE(enCours(rang));
        // Sets the progress by hand, so the line does not depend on which of the worker's own
        // reports has arrived. It is read at once, with no event handled in between that could
        // replace it.
        f->espaceImports().onImportProgress(2, 4);
        lignes << IA::texte(*f);
        service.ouverts = 1;
        // Opening the gate ends this run and the series moves on by itself: either the next place
        // is reached or, after the third, no run is left.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !IA::actif(*f) || IA::rang(*f) > rang; }, 5000));
    }
    EXPECT_EQ(lignes, (QStringList{"Import 1/3" + nb + ": 2 / 4, 2 dossiers en attente",
                                   "Import 2/3" + nb + ": 2 / 4, 1 dossier en attente", "Import 3/3" + nb + ": 2 / 4"}));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    EXPECT_EQ(IA::rang(*f), 0);
    EXPECT_EQ(IA::total(*f), 0);
    // Every worker was given the window's catalogue handle.
    ASSERT_EQ(service.catalogues.size(), 3u);
    // lock() would give null for a catalogue already closed, so the comparison also shows that the
    // handle is still alive.
    for (const auto& c : service.catalogues) EXPECT_EQ(c.lock(), f->catalogue());

    // Runs from runImport do not show their photos: no "Dernier import" and
    // a discreet summary line.
    EXPECT_EQ(IA::restriction(*f).genre, 0);
    EXPECT_EQ(IA::discret(*f), QString::fromUtf8("Import terminé") + nb + ": 4 nouvelles photos");

    // A run from the import dialog shows them.
    f->importFolder();
    ASSERT_TRUE(enCours(1));
    EXPECT_EQ(service.dialogueSur, f->catalogue());
    EXPECT_EQ(service.demandes.back().files.size(), 2);
    EXPECT_TRUE(service.demandes.back().trierApres);
    // The dialog double sets neither this value nor afficherApres below: the window adds them to
    // the request it got back.
    EXPECT_EQ(service.demandes.back().versionRendu, 13);
    EXPECT_TRUE(service.demandes.back().afficherApres);
    service.ouverts = 1;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    const RestrictionVolet& r = IA::restriction(*f);
    EXPECT_EQ(r.genre, 6);
    EXPECT_EQ(r.cle, QStringLiteral("derniere-seance"));
    ASSERT_TRUE(r.ids.has_value());
    EXPECT_EQ(r.ids->size(), 4);
    // Earlier runs of this test added photos too, so 4 rows show that the grid is limited to the
    // last run.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return f->modele()->rowCount() == 4; }, 5000));
}

// The keyword tree lists what an import brought, the first time it is opened.
// Records what the window tells the watched-folders service.
class SurveillanceTemoin : public SurveillanceDossiers {
public:
    using SurveillanceDossiers::SurveillanceDossiers;
    // Watches no folder, so that the batches come from the test alone.
    void demarrer() override {}
    void importTermine(const QStringList& importes) override { termines << importes; }
    QList<QStringList> termines;
};

// A watched-folders batch started through the window hears which of its files
// went in: all of them when every file was taken, else only those the new
// photos reference (none of the scripted worker's).
TEST_F(ImportsTest, AWatchedFolderBatchHearsWhichOfItsFilesWentIn) {
    // With 4 photos for 4 files everything went in and the whole list is expected. With 2 photos
    // some files were not taken, so the new photos' paths decide; the worker's lie under
    // /import/lot, none matches, and the list is empty.
    struct Cas {
        int photos;
        bool toutes;
    };
    for (const Cas& c : {Cas{4, true}, Cas{2, false}}) {
        SCOPED_TRACE(c.photos);
        // The service belongs to the window's side and can be replaced when a catalogue is opened.
        // A QPointer turns null when its object is deleted, so the test cannot follow a dead one.
        QPointer<SurveillanceTemoin> temoin;
        // Must be in place before openCatalogPath(), which is when the window creates the service.
        // It is removed right after, because the lambda refers to a local variable of this loop
        // turn.
        SurveillanceDossiers::definirFabrique([&temoin](const QString&, QObject* parent) {
            auto* s = new SurveillanceTemoin(parent);
            temoin = s;
            return s;
        });
        ASSERT_TRUE(f->openCatalogPath(chemin));
        SurveillanceDossiers::definirFabrique({});
        ASSERT_FALSE(temoin.isNull());
        // The window fills in this function; it is how the service asks for a batch, and how the
        // window knows the run is the service's.
        ASSERT_TRUE(bool(temoin->lancerImport));
        service.parRun = c.photos;
        ImportOptions o;
        o.sourceFolder = QStringLiteral("/surveille");
        o.files = {"/surveille/1.jpg", "/surveille/2.jpg", "/surveille/3.jpg", "/surveille/4.jpg"};
        temoin->lancerImport(o);
        ASSERT_TRUE(IA::actif(*f));
        service.ouverts = 1;
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !temoin.isNull() && temoin->termines.size() == 1; }, 5000));
        EXPECT_EQ(temoin->termines.front(), c.toutes ? o.files : QStringList{});
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
        // A run that is not the service's tells it nothing.
        f->espaceImports().runImport(dossierOptions("/cartes/a"));
        service.ouverts = 1;
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
        // Still the one entry from the batch: the run started through runImport() reported nothing
        // here.
        EXPECT_EQ(temoin->termines.size(), 1);
    }
}

TEST_F(ImportsTest, KeywordsAnImportBroughtAreInTheKeywordTree) {
    auto* panneau = f->findChild<KeywordsPanel*>();
    ASSERT_NE(panneau, nullptr);
    EXPECT_EQ(panneau->arbre()->topLevelItemCount(), 0);
    ImportOptions o = dossierOptions("/cartes/mots");
    // A slash makes a level. "Voyage/Italie" also brings its parent "Voyage", which gives three
    // completions but two roots in the tree, Famille and Voyage.
    o.keywords = {QStringLiteral("Voyage/Italie"), QStringLiteral("Famille")};
    f->espaceImports().runImport(o);
    ASSERT_TRUE(enCours(1));
    service.ouverts = 1;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    EXPECT_EQ(panneau->completions(), (QStringList{QStringLiteral("Famille"), QStringLiteral("Voyage"),
                                                   QStringLiteral("Voyage/Italie")}));
    EXPECT_EQ(panneau->arbre()->topLevelItemCount(), 2);
}

TEST_F(ImportsTest, StoppingAndEmptyingTheQueueEndsTheSeries) {
    // The first call starts a run and the other three queue. After one opening, run 2 is held at
    // the gate and two folders wait.
    for (const char* d : {"/a", "/b", "/c", "/d"}) f->espaceImports().runImport(dossierOptions(d));
    ASSERT_TRUE(enCours(1));
    service.ouverts = 1;
    ASSERT_TRUE(enCours(2));
    EXPECT_EQ(IA::enFile(*f), 2);

    // The stop menu: closing it without a choice leaves the run going.
    QTimer::singleShot(50, [] {
        if (QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) m->close();
    });
    IA::arreter(*f);
    EXPECT_TRUE(IA::actif(*f));
    EXPECT_EQ(service.demandes.size(), 2u);

    QStringList entrees;
    QTimer::singleShot(50, [&] {
        if (QMenu* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : m->actions()) entrees << a->text();
            // Picks the last entry by keyboard, the one that also empties the queue. The labels
            // are copied first, while the menu still exists.
            m->setActiveAction(m->actions().last());
            QTest::keyClick(m, Qt::Key_Return);
        }
    });
    IA::arreter(*f);
    EXPECT_EQ(entrees, (QStringList{QString::fromUtf8("Arrêter l'import en cours (la file continue)"),
                                    QString::fromUtf8("Arrêter et vider la file (2 dossiers en attente)")}));
    // The gate stays closed here: the run ends because the worker sees the stop request in its
    // waiting loop.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    EXPECT_EQ(service.demandes.size(), 2u);  // runs 3 and 4 never started
    EXPECT_EQ(IA::rang(*f), 0);
    EXPECT_EQ(IA::total(*f), 0);
    EXPECT_TRUE(IA::discret(*f).startsWith(QString::fromUtf8("Import annulé"))) << IA::discret(*f).toStdString();
}

TEST_F(ImportsTest, AQueuedRunThatCannotStartEndsTheSeriesAndSaysSo) {
    f->espaceImports().runImport(dossierOptions("/a"));
    ASSERT_TRUE(enCours(1));
    f->espaceImports().runImport(dossierOptions("/b"));
    f->espaceImports().runImport(dossierOptions("/c"));
    // The catalogue refuses writes when the next run would start.
    const std::shared_ptr<void> suspension = f->catalogue()->suspendWritesForImport();
    service.ouverts = 1;
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    EXPECT_EQ(IA::enFile(*f), 0);
    EXPECT_EQ(IA::total(*f), 0);
    // Two folders were waiting: b was taken to be started and refused, and the text counts c, the
    // one left behind it.
    EXPECT_EQ(IA::bulle(*f), QString::fromUtf8("Import impossible\u00a0: 1 dossier de la file abandonné."));
}

TEST_F(ImportsTest, ErrorBannerShowsThreeLinesAndTheTooltipFifty) {
    // 4 is the first count that goes past the three lines of the banner, and 51 the first that
    // goes past the fifty of the tooltip.
    for (int n : {4, 51}) {
        service.erreurs.clear();
        for (int i = 1; i <= n; ++i) service.erreurs << QStringLiteral("ligne %1").arg(i);
        f->espaceImports().runImport(dossierOptions("/a"));
        ASSERT_TRUE(enCours(1));
        EXPECT_FALSE(IA::banniere(*f)->isVisible());  // a new run hides the last one's
        service.ouverts = 1;
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
        ASSERT_TRUE(IA::banniere(*f)->isVisible());
        const QStringList texte = IA::banniereTexte(*f)->text().split('\n');
        const QStringList bulle = IA::banniereTexte(*f)->toolTip().split('\n');
        EXPECT_EQ(texte.first(), QString::fromUtf8("Import\u00a0: %1 problèmes signalés.").arg(n));
        // One heading, three error lines and the line that counts the rest, for 4 errors as for
        // 51.
        EXPECT_EQ(texte.size(), 5);
        // The marker %2 stands twice, so one argument sets both plurals: 4 errors leave "1 autre
        // erreur", 51 leave "48 autres erreurs".
        EXPECT_EQ(texte.last(), QString::fromUtf8("… et %1 autre%2 erreur%2").arg(n - 3).arg(n - 3 > 1 ? "s" : ""));
        // 4 errors give 4 lines. 51 give the first 50 and a closing line, so 51 again.
        EXPECT_EQ(bulle.size(), std::min(n, 50) + (n > 50 ? 1 : 0));
        if (n > 50) EXPECT_EQ(bulle.last(), QString::fromUtf8("… et 1 autre erreur"));
    }
}

TEST_F(ImportsTest, CommandLineFolderReadsTheImportVariables) {
    // Environment on one side, expected options on the other. With nothing set, subfolders are
    // read and nothing is copied. "a,b" yields no keywords in the case without a copy destination.
    // In the last case "mer,, ciel " loses its empty part but keeps the spaces around "ciel".
    struct Cas {
        std::vector<std::pair<const char*, const char*>> env;
        bool sousDossiers, copier, ranger;
        QString destination;
        QStringList motsCles;
    } cas[] = {
        {{}, true, false, true, {}, {}},
        {{{"ARL_IMPORT_RECURSIVE", "0"}, {"ARL_IMPORT_KEYWORDS", "a,b"}}, false, false, true, {}, {}},
        {{{"ARL_IMPORT_COPY_DEST", "/dest"}, {"ARL_IMPORT_ORGANIZE", "0"}, {"ARL_IMPORT_KEYWORDS", "mer,, ciel "}},
         true, true, false, "/dest", {"mer", " ciel "}},
    };
    const char* variables[] = {"ARL_IMPORT_RECURSIVE", "ARL_IMPORT_COPY_DEST", "ARL_IMPORT_ORGANIZE", "ARL_IMPORT_KEYWORDS"};
    for (const Cas& c : cas) {
        // Starts from a bare environment, so that a case does not inherit the variables of the one
        // before.
        for (const char* v : variables) qunsetenv(v);
        for (const auto& [k, v] : c.env) qputenv(k, v);
        // The window's options are read again after the environment changes; without this call the
        // run would use values read earlier.
        testsfenetre::relireOptionsFenetre();
        f->espaceImports().importFolderPath(QStringLiteral("/photos"));
        ASSERT_TRUE(enCours(1));
        const ImportOptions& o = service.demandes.back();
        EXPECT_EQ(o.sourceFolder, QStringLiteral("/photos"));
        EXPECT_EQ(o.recursive, c.sousDossiers);
        EXPECT_EQ(o.copyFiles, c.copier);
        EXPECT_EQ(o.organizeByDate, c.ranger);
        EXPECT_EQ(o.destination, c.destination);
        EXPECT_EQ(o.keywords, c.motsCles);
        // A run from the command line asks for nothing to be shown, corrected or sorted
        // afterwards, unlike the one from the dialog.
        EXPECT_FALSE(o.afficherApres || o.ouvrirAutoApres || o.trierApres);
        EXPECT_EQ(o.versionRendu, 13);
        service.ouverts = 1;
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->importEnCours(); }, 5000));
    }
    for (const char* v : variables) qunsetenv(v);
    testsfenetre::relireOptionsFenetre();
}

TEST_F(ImportsTest, AssistedSortingSkipsCopiesAndRejectsQueuesWhenBusyAndReportsARefusal) {
    TriDouble tri(f.get());
    IA::tri(*f, &tri);
    Catalog& c = *f->catalogue();
    std::string e;
    // A virtual copy of photo 1. With photo 2 rejected (-1) and photo 3 picked (1), the catalogue
    // holds one case of each kind the sorting must tell apart.
    const std::optional<std::int64_t> copieLue = c.createVirtualCopy(1, &e);
    ASSERT_TRUE(copieLue) << e;
    const qint64 copie = *copieLue;
    ASSERT_TRUE(c.setFlag(2, -1));
    ASSERT_TRUE(c.setFlag(3, 1));

    // Only copies and rejected photos: nothing starts, nothing shows.
    IA::lancerTri(*f, {copie, 2});
    EXPECT_TRUE(tri.lances.empty());
    EXPECT_FALSE(IA::triAffiche(*f));

    IA::lancerTri(*f, {1, 2, 3, copie});
    ASSERT_EQ(tri.lances.size(), 1u);
    std::vector<qint64> ids;
    for (const auto& p : tri.lances[0]) ids.push_back(p.id);
    EXPECT_EQ(ids, (std::vector<qint64>{1, 3}));
    // Holds the flags of the two analysed photos alone: 0 for the unmarked photo 1, 1 for the
    // picked photo 3.
    EXPECT_EQ(IA::drapeaux(*f), (QHash<qint64, int>{{1, 0}, {3, 1}}));
    EXPECT_TRUE(IA::triAffiche(*f));
    EXPECT_EQ(IA::texte(*f), QString::fromUtf8("Tri assisté\u00a0: analyse de 2 photos…"));

    tri.occupeVal = true;
    // The service is busy, so the analysis is queued: the bubble says so and the count of starts
    // stays at 1.
    IA::lancerTri(*f, {1});
    EXPECT_EQ(IA::bulle(*f), QString::fromUtf8("Tri assisté de l'import suivant mis en file."));
    EXPECT_EQ(tri.lances.size(), 1u);
    // Two more wait; the first is refused: the second still starts.
    IA::lancerTri(*f, {2});  // only a rejected photo: starts nothing
    IA::lancerTri(*f, {3});
    tri.occupeVal = false;
    // One refusal to come. Of the waiting analyses, photo 1 is refused, photo 2 has nothing to
    // analyse because it is rejected, and photo 3 must start; it becomes the second entry of
    // `lances`.
    tri.refusesAVenir = 1;
    QStringList bulles;
    QTimer espion;
    // Samples the bubble at each turn of the event loop and keeps the changes, because a later
    // message could replace the refusal before the wait below ends.
    QObject::connect(&espion, &QTimer::timeout, [&] {
        if (bulles.isEmpty() || bulles.last() != IA::bulle(*f)) bulles << IA::bulle(*f);
    });
    espion.start(0);
    IA::triSuivant(*f);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return tri.lances.size() == 2; }, 2000))
        << "the analyses behind a refused or empty one are not lost";
    EXPECT_EQ(tri.lances[1].front().id, 3);
    EXPECT_TRUE(bulles.contains(QString::fromUtf8("Le tri assisté n'a pas pu démarrer."))) << bulles.join('|').toStdString();
    IA::tri(*f, nullptr);
}

TEST_F(ImportsTest, FirstPassRejectsOnlyPhotosLeftAloneInTheSameCatalogue) {
    TriDouble tri(f.get());
    IA::tri(*f, &tri);
    // Refers to the first catalogue through the window's handle; it must not be used once
    // openCatalogPath() has switched to another one.
    Catalog& c = *f->catalogue();
    // Besides starting the analysis, this stores the flags of the three photos, all 0 at this
    // point, and ties them to the open catalogue.
    IA::lancerTri(*f, {1, 2, 3});
    ASSERT_EQ(tri.lances.size(), 1u);
    IA::phase(*f, QString::fromUtf8("Netteté des yeux"));
    EXPECT_EQ(IA::texte(*f), QString::fromUtf8("Netteté des yeux"));
    EXPECT_FALSE(IA::arretPossible(*f));

    // The user picks photo 2 meanwhile, and changes photo 3 and back.
    ASSERT_TRUE(c.setFlag(2, 1));
    ASSERT_TRUE(c.setFlag(3, 1));
    // Photo 3 is back at its stored flag. The comparison is on the value, not on whether it was
    // touched, so the first pass still rejects it.
    ASSERT_TRUE(c.setFlag(3, 0));
    // Photo 1 has not moved and is rejected, photo 2 keeps the user's pick, and 999, which no
    // photo has, must do no harm.
    IA::premierPassage(*f, {1, 2, 3, 999});
    // The flags are written in the background, so they are read only once no write is pending.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    EXPECT_EQ(c.photoById(1)->flag, -1);
    EXPECT_EQ(c.photoById(2)->flag, 1);
    EXPECT_EQ(c.photoById(3)->flag, -1);

    // Another catalogue open: nothing is written into it.
    const QString autre = dossier.filePath(QStringLiteral("autre.vtcat"));
    {
        std::string e;
        auto a = Catalog::open(autre.toStdString(), &e);
        ASSERT_TRUE(a) << e;
        // This catalogue too has photos 1, 2 and 3. Matching by id alone would reject photos that
        // were never analysed, which the flags read at the end rule out.
        ASSERT_TRUE(a->addPhotosBatch(testsupport::syntheticPhotoRecords(3, 0, "/autre", 4), &e).ok) << e;
    }
    ASSERT_TRUE(f->openCatalogPath(autre));
    IA::premierPassage(*f, {1, 2, 3});
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !f->ecrituresEnCours(); }, 10000));
    for (qint64 id : {1, 2, 3}) EXPECT_EQ(f->catalogue()->photoById(id)->flag, 0) << id;
    IA::tri(*f, nullptr);
}

}  // namespace
}  // namespace vantorel
