// The assisted-culling dock on catalogues built in code: its widgets and
// state texts, the candidate rows, the decisions and their undo, and the
// two-pass analysis run with its texts, stop and teardown.
#include "auto/vues/tri_assiste_dock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "auto/tri/magasin_tri.h"
#include "catalog/resources/catalog_resources.h"
#include "catalog/resources/resource_files.h"
#include "engine/model/develop_json.h"
#include "engine/preview/faithful_preview.h"
#include "people/indexation.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using essaisvues::CatalogueEssai;
using essaisvues::chargeurNettetes;

// A loader whose first photo waits for the test's word before it is measured.
struct Barriere {
    std::mutex verrou;
    std::condition_variable cv;
    // Both flags are guarded by verrou and go from false to true once. After liberer() the later
    // photos pass straight through, so a barrier holds back a single photo.
    bool entre = false;
    bool libre = false;
    std::atomic<int> enCours{0};
    // Returns at once if the loader has already entered, so it doesn't matter which thread gets
    // there first. It must follow a launch, or nothing would ever set entre.
    void attendreEntree() {
        std::unique_lock<std::mutex> l(verrou);
        cv.wait(l, [this] { return entre; });
    }
    void liberer() {
        std::lock_guard<std::mutex> l(verrou);
        libre = true;
        cv.notify_all();
    }
    // Wraps the loader suite behind the barrier. The returned function keeps a pointer to this
    // object, so the barrier must live as long as a run can call it.
    TriAssisteDock::Chargeur chargeur(TriAssisteDock::Chargeur suite) {
        return [this, suite](const tri::PhotoATrier& p, QString* s, QString* e) {
            ++enCours;
            {
                // The inner block gives the mutex back before suite runs, so the measuring itself
                // is done without holding it.
                std::unique_lock<std::mutex> l(verrou);
                entre = true;
                cv.notify_all();
                cv.wait(l, [this] { return libre; });
            }
            QImage image = suite(p, s, e);
            --enCours;
            return image;
        };
    }
};

class TriAssisteDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        essaisvues::application();
        // A fatal failure here skips the test body, which would otherwise work with a model folder
        // that does not exist.
        ASSERT_TRUE(modeles.isValid());
    }

    // A dock over `c` whose selection is `selection` (all photos when empty).
    std::unique_ptr<TriAssisteDock> dockSur(CatalogueEssai& c, QList<qint64> selection = {}) {
        // An empty selection stands for all photos, so a test that wants a truly empty one assigns
        // the member selection after the dock is made.
        if (selection.isEmpty())
            for (qint64 id : c.ids) selection << id;
        ouvert = c.catalogue;
        this->selection = selection;
        ContexteTriAssiste ctx;
        // The callbacks read the fixture's members at each call rather than copying them now. A
        // test can thus switch the catalogue or the selection under a living dock by assigning
        // ouvert or selection.
        ctx.catalogue = [this] { return ouvert; };
        ctx.selection = [this] { return this->selection; };
        // Each notification is appended as one list, so the number of calls and the ids of each
        // call can both be checked.
        ctx.drapeauxModifies = [this](const QList<qint64>& ids) { modifies << ids; };
        auto dock = std::make_unique<TriAssisteDock>(std::move(ctx));
        dock->setRacineModeles(modeles.path());
        // The cache lies inside the temporary model folder, so it disappears with the fixture and
        // no thumbnail passes from one test to the next.
        dock->setDossierCache(modeles.filePath(QStringLiteral("cache")));
        return dock;
    }

    // Runs an analysis to its end (its finished handling included).
    static bool analyser(TriAssisteDock& dock) {
        // The spy is connected before the launch so that the end of a very short run is not
        // missed.
        QSignalSpy fin(&dock, &TriAssisteDock::analyseTerminee);
        if (!dock.lancerAnalyse()) return false;
        if (!fin.wait(20000)) return false;
        // The end signal is emitted while the run still counts as active, so events are pumped
        // until analyseEnCours() turns false. Without this a second call right after the first
        // could be refused. False is returned for a refused launch and for either time-out of 20
        // seconds.
        QDeadlineTimer limite(20000);
        while (dock.analyseEnCours() && !limite.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return !dock.analyseEnCours();
    }

    static int drapeau(Catalog& c, qint64 id) { return c.photoById(id)->flag; }
    // Finds a child by type and object name together, and gives nullptr when either differs. Many
    // callers use the result directly, so a renamed widget ends the test there.
    template <typename T>
    static T* enfant(QWidget& w, const char* nom) {
        return w.findChild<T*>(QString::fromLatin1(nom));
    }

    QTemporaryDir modeles;  // an empty model store: no face model
    // What the dock sees as the open catalogue; null plays the part of a window with none.
    std::shared_ptr<Catalog> ouvert;
    QList<qint64> selection;
    QList<QList<qint64>> modifies;
};

// Checks the dock as made by its factory, with a context whose callbacks are all unset: building
// it must not call them.
TEST_F(TriAssisteDockTest, BuildsItsWidgetsAndTellsItsStateBeforeAnyAnalysis) {
    CatalogueEssai c({"a.jpg"});
    QMainWindow fenetre;
    ContexteTriAssiste ctx;
    TriAssisteDock* dock = creerDockTriAssiste(&fenetre, std::move(ctx));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->parent(), &fenetre);
    EXPECT_EQ(fenetre.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_TRUE(dock->isHidden());
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Tri assisté"));
    EXPECT_EQ(dock->objectName(), QStringLiteral("dockTriAssiste"));
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetFloatable);
    // These object names are how the other tests reach the widgets, so renaming one breaks them as
    // well.
    for (const char* nom : {"triAssiste", "tri.modele", "tri.analyser", "tri.arreter", "tri.progression", "tri.etat",
                            "tri.liste", "tri.lignes", "tri.vide", "tri.rejeterCoches", "tri.annuler"})
        EXPECT_NE(dock->findChild<QWidget*>(QString::fromLatin1(nom)), nullptr) << nom;
    EXPECT_EQ(enfant<QPushButton>(*dock, "tri.analyser")->text(), QStringLiteral("Analyser la sélection"));
    EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.arreter")->property("arAnnuler").toBool());
    EXPECT_TRUE(enfant<QLabel>(*dock, "tri.vide")->isHidden());
    EXPECT_TRUE(enfant<QLabel>(*dock, "tri.etat")->isHidden());
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.rejeterCoches")->isEnabled());
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.annuler")->isEnabled());
    EXPECT_TRUE(enfant<QProgressBar>(*dock, "tri.progression")->isHidden());

    dock->setRacineModeles(modeles.path());
    // The model folder is empty, so the dock says that the eyes are not evaluated. Setting a
    // detector is enough to empty that text and hide its label.
    EXPECT_EQ(dock->texteModele(), tri::texteYeuxNonEvalues());
    dock->setDetecteur([](const ai::PlanF32&, std::vector<ai::Visage>* v, std::string*) {
        v->clear();
        return true;
    });
    EXPECT_TRUE(dock->texteModele().isEmpty());
    EXPECT_TRUE(enfant<QLabel>(*dock, "tri.modele")->isHidden());
}

// The texts of the runs that start nothing, table of cases.
TEST_F(TriAssisteDockTest, RunsThatStartNothingSayWhy) {
    CatalogueEssai c({"a.jpg", "b.jpg"});
    // Flag -1 is the rejected state, the same value that the dock writes when it rejects a photo.
    ASSERT_TRUE(c.catalogue->setFlag(c.ids[0], -1));
    const std::optional<std::int64_t> copie = c.catalogue->createVirtualCopy(c.ids[1]);
    ASSERT_TRUE(copie);
    struct Cas {
        const char* nom;
        bool catalogue;
        QList<qint64> selection;
        QString texte;
    };
    // The last case mixes a rejected photo, a virtual copy and 999, an id with no photo here. All
    // three are left out, and the unknown id does not change the text.
    const Cas cas[] = {
        {"sans catalogue", false, {c.ids[1]}, QStringLiteral("Aucun catalogue ouvert.")},
        {"sans sélection", true, {}, QStringLiteral("Sélectionnez des photos dans la grille, puis relancez l'analyse.")},
        {"rejetées et copies", true, {c.ids[0], *copie, 999},
         QStringLiteral("Aucune photo à analyser\u00a0: la sélection ne contient que des photos rejetées ou des copies "
                        "virtuelles.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The dock is made with a non-empty selection because an empty one would be replaced by
        // all photos; the case's own values are then put in place and read at the launch.
        auto dock = dockSur(c, {c.ids[1]});
        ouvert = k.catalogue ? c.catalogue : nullptr;
        selection = k.selection;
        EXPECT_FALSE(dock->lancerAnalyse());
        EXPECT_EQ(dock->texteEtat(), k.texte);
        EXPECT_FALSE(dock->analyseEnCours());
        EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.analyser")->isEnabled());
    }
}

// Follows a whole run without a face model, from the locked controls at its start to the row, the
// texts and the check box of its single candidate.
TEST_F(TriAssisteDockTest, AnalysisShowsTheBlurredPhotoCheckedWithItsTexts) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "flou.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    std::vector<QString> ordre;
    QObject::connect(dock.get(), &TriAssisteDock::premierPassage, dock.get(),
            [&ordre](int n) { ordre.push_back(QStringLiteral("premier %1").arg(n)); });
    QObject::connect(dock.get(), &TriAssisteDock::analyseTerminee, dock.get(),
            [&ordre](int n, bool annulee, const QString& erreur) {
                // The boolean is formatted as 0 or 1 and the error comes last, so a normal end
                // with one candidate reads as fin, 1, 0 and a trailing space.
                ordre.push_back(QStringLiteral("fin %1 %2 %3").arg(n).arg(annulee).arg(erreur));
            });
    QSignalSpy progression(dock.get(), &TriAssisteDock::progressionAnalyse);
    ASSERT_TRUE(dock->lancerAnalyse());
    // The refused second launch must leave the first run untouched; the counts below would show a
    // restart.
    EXPECT_FALSE(dock->lancerAnalyse()) << "one run at a time";
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.analyser")->isEnabled());
    EXPECT_FALSE(enfant<QProgressBar>(*dock, "tri.progression")->isHidden());
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Analyse de 5 photos…"));
    QTRY_VERIFY_WITH_TIMEOUT(!dock->analyseEnCours(), 20000);
    // Without a face model the quick report is the final one.
    ASSERT_EQ(ordre.size(), 2u);
    // The two signals carry different numbers: 5 for the photos of the quick pass, 1 for the
    // candidates at the end.
    EXPECT_EQ(ordre[0], QStringLiteral("premier 5"));
    EXPECT_EQ(ordre[1], QStringLiteral("fin 1 0 "));
    // One progression per photo: without a detector there is no second pass to add five more.
    EXPECT_EQ(progression.count(), 5);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("1 candidat sur 5 photos analysées."));
    const qint64 flou = c.ids[4];
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({flou}));
    ASSERT_NE(dock->candidat(flou), nullptr);
    EXPECT_TRUE(dock->candidat(flou)->rejetRecommande);
    EXPECT_EQ(dock->candidat(c.ids[0]), nullptr);
    EXPECT_EQ(dock->ligneDe(c.ids[0]), nullptr);
    QWidget* ligne = dock->ligneDe(flou);
    ASSERT_NE(ligne, nullptr);
    EXPECT_EQ(ligne->objectName(), QStringLiteral("tri.candidat.%1").arg(flou));
    // A row whose rejection is recommended starts checked, and the widget has to agree with the
    // dock's own state.
    EXPECT_TRUE(dock->estCoche(flou));
    EXPECT_TRUE(enfant<QCheckBox>(*ligne, "tri.coche")->isChecked());
    for (const char* nom : {"tri.vignette", "tri.motif", "tri.confiance", "tri.rejeter", "tri.garder", "tri.plusTard"})
        EXPECT_NE(ligne->findChild<QWidget*>(QString::fromLatin1(nom)), nullptr) << nom;
    EXPECT_EQ(enfant<QLabel>(*ligne, "tri.motif")->text(), dock->candidat(flou)->motif);
    EXPECT_TRUE(enfant<QLabel>(*ligne, "tri.confiance")->text().endsWith(tri::texteYeuxNonEvalues()));
    EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.rejeterCoches")->isEnabled());
    EXPECT_TRUE(enfant<QLabel>(*dock, "tri.vide")->isHidden());

    // The thumbnail of a file that cannot be decoded keeps the placeholder.
    QTRY_VERIFY_WITH_TIMEOUT(!dock->vignettesEnCours(), 20000);
    EXPECT_FALSE(enfant<QLabel>(*ligne, "tri.vignette")->pixmap().isNull());

    // setCoche sets the box with its handler silent; an unknown id is unchecked.
    QCheckBox* boite = enfant<QCheckBox>(*ligne, "tri.coche");
    // The spy on toggled tells the two paths apart: setCoche changes the box without the signal,
    // whereas the click below goes through it. The check on signalsBlocked() makes sure that the
    // silence ends with the call.
    QSignalSpy bascule(boite, &QCheckBox::toggled);
    dock->setCoche(flou, false);
    EXPECT_FALSE(boite->isChecked());
    EXPECT_FALSE(dock->estCoche(flou));
    EXPECT_EQ(bascule.count(), 0);
    EXPECT_FALSE(boite->signalsBlocked());
    EXPECT_FALSE(dock->estCoche(424242));
    boite->click();
    EXPECT_TRUE(dock->estCoche(flou)) << "the box's own handler keeps its state";
}

// A run with no candidate shows the label tri.vide and counts one photo in the singular. It also
// leaves a measure that the next run can use.
TEST_F(TriAssisteDockTest, NothingFoundShowsTheEmptyTextWithSingularCounts) {
    CatalogueEssai c({"seule.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({}));
    ASSERT_TRUE(analyser(*dock));
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("0 candidat sur 1 photo analysées."));
    EXPECT_FALSE(enfant<QLabel>(*dock, "tri.vide")->isHidden());
    EXPECT_EQ(enfant<QLabel>(*dock, "tri.vide")->text(), QStringLiteral("Aucun candidat dans la dernière analyse."));

    // A second run reads the stored measure back.
    ASSERT_TRUE(analyser(*dock));
    // The file has not changed since the first run, so its stored measure still applies and is
    // counted as read back, on top of being counted as analysed.
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("0 candidat sur 1 photo analysées, 1 relue du fichier du tri."));
}

TEST_F(TriAssisteDockTest, LeftOutPhotosAndUnreadableOnesAreCountedInTheEndText) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(c.catalogue->setFlag(c.ids[2], -1));
    std::filesystem::remove(c.catalogue->photoById(c.ids[1])->file_path.str());
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({}));
    ASSERT_TRUE(analyser(*dock));
    // The analysed count is 1, not 2: an unreadable photo has its own count and is taken out of
    // the first one.
    EXPECT_EQ(dock->texteEtat(),
              QStringLiteral("0 candidat sur 1 photo analysées, 1 illisible, 1 ignorée (rejetée ou copie virtuelle)."));
}

// Holds the first photo in the loader, asks for the stop, then lets the photo go, so that the stop
// falls at a known point of the run.
TEST_F(TriAssisteDockTest, AStopDuringTheQuickPassKeepsWhatWasMeasured) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg"});
    auto dock = dockSur(c);
    Barriere barriere;
    dock->setChargeur(barriere.chargeur(chargeurNettetes({})));
    QSignalSpy premier(dock.get(), &TriAssisteDock::premierPassage);
    QSignalSpy fin(dock.get(), &TriAssisteDock::analyseTerminee);
    ASSERT_TRUE(dock->lancerAnalyse());
    barriere.attendreEntree();
    // Returns while the loader is still held; the text and the disabled stop button must therefore
    // change at the request, not at the end of the run.
    dock->annulerAnalyse();
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Arrêt demandé\u00a0: la photo en cours se termine…"));
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.arreter")->isEnabled());
    barriere.liberer();
    ASSERT_TRUE(fin.wait(20000));
    EXPECT_EQ(fin.at(0).at(1).toBool(), true);
    // The photo already in the loader is finished and counted, hence 1 of 3; the two others are
    // not begun.
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Analyse arrêtée après 1 sur 3. Les mesures faites sont gardées."));
    // A stopped quick pass gives no first report, only the end signal with its cancelled argument
    // set.
    EXPECT_EQ(premier.count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dock->analyseEnCours(), 20000);
    EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.analyser")->isEnabled());
    // The store is opened by a separate object, so the check covers what was really written and
    // not what the dock remembers.
    tri::MagasinTri magasin;
    ASSERT_TRUE(magasin.ouvrir(tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(c.cheminCatalogue()))));
    int lignesStockees = 0;
    magasin.exec("SELECT 1;");
    // A stored measure is looked up by id and current fingerprint; has_value() adds 1 for each
    // photo that has one, so the sum is the number of measures kept.
    for (qint64 id : c.ids)
        lignesStockees += magasin.analyse(id, people::empreinteFichier(c.catalogue->photoById(id)->file_path.str(), nullptr))
                              .has_value();
    EXPECT_EQ(lignesStockees, 1);
}

// Takes one candidate through rejection, undo and setting aside, checking the flag, the row, the
// text and the notification at each step.
TEST_F(TriAssisteDockTest, RejectAndUndoGiveTheFlagBackAndTheRow) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "flou.jpg"});
    const qint64 flou = c.ids[3];
    // The flag starts at 1 rather than 0, so an undo that merely cleared the rejection would be
    // caught.
    ASSERT_TRUE(c.catalogue->setFlag(flou, 1));
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    ASSERT_TRUE(analyser(*dock));
    ASSERT_EQ(dock->candidatsAffiches(), QList<qint64>({flou}));

    // An id without a row is refused and the state text stays as the analysis left it.
    EXPECT_FALSE(dock->rejeter(c.ids[0])) << "not shown";
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("1 candidat sur 4 photos analysées."));
    enfant<QPushButton>(*dock->ligneDe(flou), "tri.rejeter")->click();
    EXPECT_EQ(drapeau(*c.catalogue, flou), -1);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Photo rejetée. «\u00a0Annuler\u00a0» lui rend son drapeau."));
    EXPECT_TRUE(dock->candidatsAffiches().isEmpty());
    // One notification with one id. The check comes before the undo, which may add its own.
    EXPECT_EQ(modifies, QList<QList<qint64>>({{flou}}));
    EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.annuler")->isEnabled());

    enfant<QPushButton>(*dock, "tri.annuler")->click();
    EXPECT_EQ(drapeau(*c.catalogue, flou), 1);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Rejet annulé, drapeau d'avant rendu."));
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({flou}));
    EXPECT_NE(dock->ligneDe(flou), nullptr);
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.annuler")->isEnabled());
    // The single entry has been used by the click, so there is nothing left to undo and the call
    // says so by returning false.
    EXPECT_FALSE(dock->annulerDernierRejet());

    // "Plus tard" takes the row away, also an id not shown says so.
    dock->plusTard(flou);
    EXPECT_TRUE(dock->candidatsAffiches().isEmpty());
    dock->plusTard(777);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Photo mise de côté jusqu'à la prochaine analyse."));
    EXPECT_FALSE(dock->garder(777));

    // A photo rejected or deleted meanwhile gets no row at the next analysis.
    ASSERT_TRUE(c.catalogue->setFlag(flou, -1));
    ASSERT_TRUE(analyser(*dock));
    EXPECT_TRUE(dock->candidatsAffiches().isEmpty());
}

// Works through the undo history: an empty batch, two single rejections, then a batch of two whose
// undo is refused in part, refused again, and at last completed.
TEST_F(TriAssisteDockTest, RejectCheckedTextsAndPartialAndRefusedUndo) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f1.jpg", "f2.jpg"});
    const qint64 f1 = c.ids[5], f2 = c.ids[6];
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"f1.jpg", 0.1}, {"f2.jpg", 0.12}}));
    ASSERT_TRUE(analyser(*dock));
    ASSERT_EQ(dock->candidatsAffiches().size(), 2);

    // Both rows come checked from the analysis, so they are unchecked first to reach the case of
    // an empty batch. That case leaves no undo entry behind.
    dock->setCoche(f1, false);
    dock->setCoche(f2, false);
    EXPECT_EQ(dock->rejeterCoches(), 0);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Aucun candidat coché."));
    EXPECT_FALSE(enfant<QPushButton>(*dock, "tri.annuler")->isEnabled());

    // The photos are rejected in two calls, f2 and then f1, which makes two separate entries in
    // the history.
    dock->setCoche(f2, true);
    EXPECT_EQ(dock->rejeterCoches(), 1);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("1 photo rejetée. «\u00a0Annuler\u00a0» leur rend leur drapeau."));
    dock->setCoche(f1, true);
    EXPECT_EQ(dock->rejeterCoches(), 1);
    EXPECT_TRUE(dock->candidatsAffiches().isEmpty());

    // Two rejects, two undos: the second undo restores the first reject.
    ASSERT_TRUE(dock->annulerDernierRejet());
    // The last rejection is undone first: f1 comes back alone while f2 waits for the second undo.
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({f1}));
    ASSERT_TRUE(dock->annulerDernierRejet());
    EXPECT_EQ(drapeau(*c.catalogue, f2), 0);
    EXPECT_EQ(dock->candidatsAffiches().size(), 2);
    EXPECT_TRUE(dock->estCoche(f2)) << "a row rejected as checked comes back checked";

    // Both rejected at once; the catalogue refuses one of the two flags back.
    EXPECT_EQ(dock->rejeterCoches(), 2);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("2 photos rejetées. «\u00a0Annuler\u00a0» leur rend leur drapeau."));
    {
        testsupport::RawDb brut(c.cheminCatalogue());
        // The trigger aborts a flag update for the row of f2 alone. The undo thus succeeds for f1
        // and fails for f2 within the same call. It is made over a separate connection, closed at
        // the end of the block.
        ASSERT_TRUE(brut.exec("CREATE TRIGGER refus BEFORE UPDATE OF flag ON photos WHEN NEW.id = " +
                              std::to_string(f2) + " BEGIN SELECT RAISE(ABORT, 'refus'); END;"));
    }
    // A partial undo returns false although f1 got its flag back. The refused flag stays in the
    // history, which is what the retries below rely on.
    EXPECT_FALSE(dock->annulerDernierRejet());
    EXPECT_EQ(dock->texteEtat(),
              QStringLiteral("Annulation partielle\u00a0: 1 drapeau rendus, 1 refusés par le catalogue. Réessayez."));
    EXPECT_EQ(drapeau(*c.catalogue, f1), 0);
    EXPECT_EQ(drapeau(*c.catalogue, f2), -1);

    // Writes suspended: the retry of the refused entry is refused again.
    {
        // The trigger goes first, so that the next refusal can come from the suspended writes
        // alone.
        testsupport::RawDb brut(c.cheminCatalogue());
        ASSERT_TRUE(brut.exec("DROP TRIGGER refus;"));
    }
    {
        // Writes stay suspended for as long as this handle lives; the end of the block lifts the
        // suspension before the last retry.
        const std::shared_ptr<void> suspension = c.catalogue->suspendWritesForImport();
        EXPECT_FALSE(dock->annulerDernierRejet());
        EXPECT_EQ(dock->texteEtat(),
                  QStringLiteral("Annulation refusée par le catalogue\u00a0: 1 drapeau non rendus. Réessayez."));
    }
    ASSERT_TRUE(dock->annulerDernierRejet()) << "only the refused entry is retried";
    // The retry succeeds for the one remaining flag, so the text is that of a full undo and no
    // longer counts refusals.
    EXPECT_EQ(drapeau(*c.catalogue, f2), 0);
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Rejet annulé, drapeau d'avant rendu."));
    // The recommended rows come first, the strong ones first among them.
    ASSERT_EQ(dock->candidatsAffiches().size(), 2);
}

// Keeps one candidate normally, then tries the other while a second connection holds the store,
// and checks which of the two choices lasts into the next run.
TEST_F(TriAssisteDockTest, KeepIsRecordedOrRefusedWhenTheStoreIsLocked) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "f1.jpg", "f2.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"f1.jpg", 0.1}, {"f2.jpg", 0.1}}));
    ASSERT_TRUE(analyser(*dock));
    ASSERT_EQ(dock->candidatsAffiches().size(), 2);
    const qint64 f1 = c.ids[3], f2 = c.ids[4];
    EXPECT_TRUE(dock->garder(f1));
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("Photo gardée\u00a0: elle ne sera plus proposée."));
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({f2}));
    {
        testsupport::RawDb autre(
            tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(c.cheminCatalogue())).toStdString());
        // The exclusive transaction locks the store's file against every other connection, so the
        // dock's write cannot go through. The row must then stay, since removing it would suggest
        // a choice that was not recorded.
        ASSERT_TRUE(autre.exec("BEGIN EXCLUSIVE;"));
        EXPECT_FALSE(dock->garder(f2));
        EXPECT_EQ(dock->texteEtat(),
                  QStringLiteral("Le choix n'a pas pu être enregistré (fichier du tri assisté verrouillé\u00a0?)"));
        EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({f2}));
        // Ends the lock before the next analysis, which needs the store itself.
        autre.exec("ROLLBACK;");
    }
    // The kept photo is not proposed again.
    ASSERT_TRUE(analyser(*dock));
    // The file of f1 is as blurred as before, yet the stored choice keeps it out; f2, whose choice
    // failed, is proposed again.
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({f2}));
}

// A photo taken out of the catalogue while the run reads it gets no row,
// though its measure makes it a candidate.
TEST_F(TriAssisteDockTest, APhotoDeletedDuringARunIsFilteredFromTheCandidates) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "f1.jpg", "f2.jpg"});
    const qint64 f1 = c.ids[3], f2 = c.ids[4];
    // The path is taken now because the record of f1 can no longer be looked up once it is
    // removed.
    const std::string fichier = c.catalogue->photoById(f1)->file_path.str();
    auto dock = dockSur(c);
    Barriere barriere;
    dock->setChargeur(barriere.chargeur(chargeurNettetes({{"f1.jpg", 0.1}, {"f2.jpg", 0.1}})));
    QSignalSpy fin(dock.get(), &TriAssisteDock::analyseTerminee);
    ASSERT_TRUE(dock->lancerAnalyse());
    barriere.attendreEntree();
    std::string erreur;
    // Removed while the first photo is held in the loader, thus after the run took its list of
    // photos and before it ended.
    ASSERT_EQ(c.catalogue->removeFromCatalog({f1}, &erreur), 1) << erreur;
    barriere.liberer();
    ASSERT_TRUE(fin.wait(20000));
    ASSERT_TRUE(std::filesystem::exists(fichier)) << "the file itself is still read and measured";
    EXPECT_EQ(dock->candidatsAffiches(), QList<qint64>({f2}));
    EXPECT_EQ(dock->candidat(f1), nullptr);
    EXPECT_EQ(dock->ligneDe(f1), nullptr);
    // The count stays at 5 because the removed photo was still measured; the filter acts on the
    // candidates alone, leaving 1 of 2.
    EXPECT_EQ(dock->texteEtat(), QStringLiteral("1 candidat sur 5 photos analysées."));
}

// The progress bar's help text counts the photos read of the quick pass.
TEST_F(TriAssisteDockTest, TheProgressBarTellsHowManyPhotosAreRead) {
    std::vector<std::string> noms;
    for (int i = 0; i < 8; ++i) noms.push_back("p" + std::to_string(i) + ".jpg");
    CatalogueEssai c(noms);
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({}));
    QProgressBar* barre = enfant<QProgressBar>(*dock, "tri.progression");
    ASSERT_NE(barre, nullptr);
    QString aide, description;
    int valeur = -1, maximum = -1;
    QObject::connect(dock.get(), &TriAssisteDock::progressionAnalyse, dock.get(), [&](int faites, int) {
        // Only the third of eight signals is sampled. The bar is read inside the slot, so its
        // texts and value must already be up to date when the signal is emitted.
        if (faites != 3) return;
        aide = barre->toolTip();
        description = barre->accessibleDescription();
        valeur = barre->value();
        maximum = barre->maximum();
    });
    ASSERT_TRUE(analyser(*dock));
    EXPECT_EQ(aide, QStringLiteral("Analyse des photos\u00a0: 3 sur 8"));
    // The accessible description repeats the tooltip, so a screen reader gets the same count.
    EXPECT_EQ(description, aide);
    EXPECT_EQ(valeur, 3);
    EXPECT_EQ(maximum, 8);
}

// The run's end is handled (rows, texts, signal) while the run still counts
// as active; it is marked finished only afterwards.
TEST_F(TriAssisteDockTest, TheEndIsHandledBeforeTheRunIsMarkedFinished) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "flou.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    // A vector rather than one boolean, so its size also shows that the end was signalled exactly
    // once.
    std::vector<bool> actifALaFin;
    QList<qint64> lignesALaFin;
    QString texteALaFin;
    QObject::connect(dock.get(), &TriAssisteDock::analyseTerminee, dock.get(), [&](int, bool, const QString&) {
        // All three values are read inside the slot. Read after the wait, they could not tell
        // whether the rows and the text were ready before the signal or filled in later.
        actifALaFin.push_back(dock->analyseEnCours());
        lignesALaFin = dock->candidatsAffiches();
        texteALaFin = dock->texteEtat();
    });
    ASSERT_TRUE(dock->lancerAnalyse());
    QTRY_VERIFY_WITH_TIMEOUT(!dock->analyseEnCours(), 20000);
    ASSERT_EQ(actifALaFin.size(), 1u);
    EXPECT_TRUE(actifALaFin[0]) << "finished before its end was handled";
    EXPECT_EQ(lignesALaFin, QList<qint64>({c.ids[3]}));
    EXPECT_EQ(texteALaFin, QStringLiteral("1 candidat sur 4 photos analysées."));
    EXPECT_TRUE(enfant<QPushButton>(*dock, "tri.analyser")->isEnabled());
}

// What a tooltip shows: rich text when Qt takes it for rich text, else the
// characters themselves.
QString texteVuDeLAide(const QString& aide) {
    // An escaped note is turned back into its characters, whereas an unescaped one loses its tags
    // here, so comparing the result with the raw name tells the two apart.
    return Qt::mightBeRichText(aide) ? QTextDocumentFragment::fromHtml(aide).toPlainText() : aide;
}

// A thumbnail's note naming a file like markup shows that name as it is.
TEST_F(TriAssisteDockTest, TheThumbnailsTooltipShowsANoteLikeMarkupAsText) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "<b>x.jpg"}, "essai.vtcat", "<b>x");
    for (qint64 id : c.ids) {
        const std::string chemin = c.catalogue->photoById(id)->file_path.str();
        // The generated file is replaced by a real JPEG so that a thumbnail can be made from it.
        // The old file goes first because copy_file refuses an existing target by default.
        std::filesystem::remove(chemin);
        std::filesystem::copy_file(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG", chemin);
    }
    // A look missing from the store gives the cache's diagnostic as the note,
    // through the localisation that the program lends the cache.
    engine::DevelopParams reglages;
    reglages.profilLookId = "look-sha256:" + std::string(64, 'e');
    ASSERT_TRUE(c.catalogue->setDevelopParams(c.ids[3], engine::toJson(reglages)));
    ServicesApercus services;
    // The hook ignores the diagnostic it is given and returns a fixed text with tags and an
    // ampersand, so the expected tooltip does not depend on the real wording.
    services.localiserDiagnosticRgb = [](const std::string&) { return std::string("<b>x.jpg & <i>y</i>"); };
    installerServicesApercus(services);
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"<b>x.jpg", 0.1}}));
    const bool fini = analyser(*dock);
    QTRY_VERIFY_WITH_TIMEOUT(!dock->vignettesEnCours(), 20000);
    // The services are put back before fini is asserted, so a failed analysis does not leave the
    // hook installed for later tests.
    installerServicesApercus({});
    ASSERT_TRUE(fini);
    QWidget* ligne = dock->ligneDe(c.ids[3]);
    ASSERT_NE(ligne, nullptr);
    QLabel* vignette = enfant<QLabel>(*ligne, "tri.vignette");
    EXPECT_FALSE(vignette->pixmap().isNull());
    EXPECT_EQ(texteVuDeLAide(vignette->toolTip()), QStringLiteral("<b>x.jpg & <i>y</i>"));
    // A row made again takes the same tooltip.
    dock->reconstruireListe();
    EXPECT_EQ(texteVuDeLAide(enfant<QLabel>(*dock->ligneDe(c.ids[3]), "tri.vignette")->toolTip()),
              QStringLiteral("<b>x.jpg & <i>y</i>"));
    dock->attendreFils();
}

// A catalogue restored in a recovery set: its photos carry the set's
// resources, whose change between a thumbnail's read and its showing makes
// that thumbnail stale.
TEST_F(TriAssisteDockTest, AThumbnailReadBeforeTheResourcesChangedIsDroppedWithItsNote) {
    testsupport::TempDir dossier;
    // The originals stay in one folder and the set, with its catalogue, in another; the manifest
    // ties them together by naming the first as the root of the originals.
    const std::filesystem::path source = dossier.path() / "DCIM";
    const std::filesystem::path ensemble = dossier.path() / "Carte.ar-recovery";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(ensemble);
    const std::string liaison =
        "{\n  \"archiveProof\": {\n    \"resources\": []\n  },\n  \"complete\": true,\n"
        "  \"externalResources\": [],\n  \"format\": \"ardelune-resource-context-v1\",\n"
        "  \"occurrences\": [],\n  \"sourceOriginalRoot\": \"" + source.string() + "\"\n}";
    const std::string marque = "{\"format\":\"ardelune-resource-context-complete-v1\","
                               "\"initialCatalogueSha256\":\"\",\"manifestSha256\":\"" +
                               resources::sha256(liaison) + "\"}";
    ASSERT_TRUE(testsupport::writeFile((ensemble / "ressources-liaison.json").string(), liaison, nullptr));
    ASSERT_TRUE(testsupport::writeFile((ensemble / "COMPLETE").string(), marque, nullptr));
    const std::string fichier = (ensemble / "catalogue.vtcat").string();
    ASSERT_TRUE(testsupport::createCatalogAtVersion(fichier, 20, nullptr));
    std::string erreur;
    // The folder of the set is opened, not the database file in it; the next check makes sure that
    // the resources came with it.
    std::shared_ptr<Catalog> catalogue = Catalog::open(ensemble.string(), &erreur);
    ASSERT_TRUE(catalogue) << erreur;
    ASSERT_TRUE(catalogue->catalogResources());
    QList<qint64> ids;
    int i = 0;
    for (const char* nom : {"a.jpg", "b.jpg", "c.jpg", "flou.jpg"}) {
        const std::string chemin = (source / nom).string();
        std::filesystem::copy_file(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG", chemin);
        // Appends the digits 0 to 3, one per copy, so that no two files have the same bytes. The
        // temporary stream closes at the end of the line, before the photo is added.
        std::ofstream(chemin, std::ios::app) << i;
        PhotoRecord r;
        r.file_path = SharedText(chemin);
        r.file_name = SharedText(nom);
        // The counter moves on here, after its use above, which gives capture times one second
        // apart, from 10:00:01 to 10:00:04.
        r.captured_at = SharedText("2024-05-01T10:00:0" + std::to_string(++i));
        const std::optional<std::int64_t> id = catalogue->addPhoto(r, &erreur);
        ASSERT_TRUE(id) << erreur;
        ids << *id;
    }
    const qint64 flou = ids[3];
    // The case depends on this: a photo without resources would have no generation to compare.
    ASSERT_TRUE(catalogue->photoById(flou)->resources);

    // The cache's lookup of a preview folder comes after the read of the
    // resources' generation: there, while asked, the set's marker is
    // written anew (another file, same bytes), which is a change. A new
    // list may start a second load that drops the first one's results: each
    // read is followed by a change.
    std::atomic<bool> changer{false};
    // Both variables are atomic because the hook may be called from a loading thread while this
    // one reads or sets them.
    std::atomic<int> lectures{0};
    ServicesApercus services;
    services.pyramide = [&](const std::string&) -> std::shared_ptr<PyramideApercus> {
        ++lectures;
        if (changer.load()) {
            const std::filesystem::path neuf = ensemble / "COMPLETE.neuf";
            // The new marker is written beside the old one and then renamed over it, so the file
            // is replaced in one step and a reader does not find it half written.
            testsupport::writeFile(neuf.string(), marque, nullptr);
            std::filesystem::rename(neuf, ensemble / "COMPLETE");
        }
        // No preview folder is offered, so the hook serves only as a point in time at which to
        // make the change.
        return nullptr;
    };
    installerServicesApercus(services);
    ContexteTriAssiste ctx;
    // The callbacks hold copies of the catalogue pointer and of the ids, so they do not depend on
    // these locals.
    ctx.catalogue = [catalogue] { return catalogue; };
    ctx.selection = [ids] { return ids; };
    auto dock = std::make_unique<TriAssisteDock>(std::move(ctx));
    dock->setRacineModeles(modeles.path());
    dock->setDossierCache(modeles.filePath(QStringLiteral("cache")));
    dock->setChargeur(chargeurNettetes({{"flou.jpg", 0.1}}));
    const QString perimee = QStringLiteral("Les ressources du catalogue ont changé. Relancez l’aperçu.");

    // Unchanged resources: the thumbnail (none cached) keeps no note.
    bool fini = analyser(*dock);
    QTRY_VERIFY_WITH_TIMEOUT(!dock->vignettesEnCours(), 20000);
    ASSERT_TRUE(fini);
    ASSERT_EQ(dock->candidatsAffiches(), QList<qint64>({flou}));
    // Kept so that the second run can be shown to have reached the hook again; otherwise a
    // thumbnail not read at all would go unnoticed.
    const int lecturesAvant = lectures.load();
    EXPECT_GE(lecturesAvant, 1);
    EXPECT_EQ(catalogue->catalogResources()->generation(), 0u);
    EXPECT_TRUE(enfant<QLabel>(*dock->ligneDe(flou), "tri.vignette")->toolTip().isEmpty());

    // Raised between the two runs, with no thumbnail loading, so every lookup from here on
    // replaces the marker.
    changer = true;
    fini = analyser(*dock);
    QTRY_VERIFY_WITH_TIMEOUT(!dock->vignettesEnCours(), 20000);
    changer = false;
    // The hook refers to local variables, so it is taken out before an assertion can leave the
    // test.
    installerServicesApercus({});
    ASSERT_TRUE(fini);
    EXPECT_GT(lectures.load(), lecturesAvant);
    EXPECT_GT(catalogue->catalogResources()->generation(), 0u);
    QLabel* vignette = enfant<QLabel>(*dock->ligneDe(flou), "tri.vignette");
    // The stale result is replaced by the notice to start again, and the label falls back to the
    // placeholder image.
    EXPECT_EQ(texteVuDeLAide(vignette->toolTip()), perimee);
    EXPECT_FALSE(vignette->pixmap().isNull()) << "the placeholder";
    dock->attendreFils();
}

// The analysed catalogue is the only one written: a switch during a run
// leaves both untouched.
TEST_F(TriAssisteDockTest, ACatalogueSwitchDuringARunWritesIntoNeither) {
    CatalogueEssai a({"a.jpg", "b.jpg", "c.jpg", "flou.jpg"});
    // The second catalogue has the same file names under another catalogue name, so a write into
    // the wrong one could easily find a photo to change.
    CatalogueEssai b({"a.jpg", "b.jpg", "c.jpg", "flou.jpg"}, "autre.vtcat");
    auto dock = dockSur(a);
    Barriere barriere;
    dock->setChargeur(barriere.chargeur(chargeurNettetes({{"flou.jpg", 0.1}})));
    QSignalSpy fin(dock.get(), &TriAssisteDock::analyseTerminee);
    ASSERT_TRUE(dock->lancerAnalyse());
    barriere.attendreEntree();
    // The switch happens while the first photo is held, so the run begins on a and ends with b
    // open.
    ouvert = b.catalogue;  // the window switched
    std::weak_ptr<Catalog> ancien = a.catalogue;
    barriere.liberer();
    ASSERT_TRUE(fin.wait(20000));
    // Null once the open catalogue is no longer the one analysed. The candidate row is still
    // listed, but there is nothing left that it may write to.
    EXPECT_EQ(dock->catalogueDeLAnalyse(), nullptr);
    ASSERT_EQ(dock->candidatsAffiches().size(), 1);
    const qint64 id = dock->candidatsAffiches().front();
    // Both ways of rejecting are tried, by id and by check box, since each has to make the same
    // comparison of catalogues.
    EXPECT_FALSE(dock->rejeter(id));
    EXPECT_EQ(dock->rejeterCoches(), 0);
    for (CatalogueEssai* c : {&a, &b})
        for (qint64 i : c->ids) EXPECT_EQ(drapeau(*c->catalogue, i), 0);
    EXPECT_TRUE(modifies.isEmpty());
    EXPECT_FALSE(ancien.expired());
}

// A long list makes its first rows at once and the others as it is
// scrolled towards its end; every candidate stays listed meanwhile.
TEST_F(TriAssisteDockTest, ALongListMakesItsRowsAsItIsScrolled) {
    std::vector<tri::PhotoATrier> photos;
    // Ready-made results are handed to the dock directly, without a run, a catalogue or callbacks.
    // Of the 240 photos 120 become candidates, more than the rows made at once.
    const tri::BilanTri bilan = essaisvues::serieMesuree(240, &photos);
    TriAssisteDock dock({});
    // The dock needs a size and must be shown, so that the scroll area has a real height to fill
    // and a range to scroll.
    dock.resize(360, 600);
    dock.show();
    dock.poserCandidats(bilan, photos);
    dock.reconstruireListe();
    const QList<qint64> ids = dock.candidatsAffiches();
    ASSERT_EQ(ids.size(), 120);
    EXPECT_NE(dock.ligneDe(ids.front()), nullptr);
    // The last candidate is listed but has no row yet, which separates the list of ids from the
    // widgets made for it.
    EXPECT_EQ(dock.ligneDe(ids.back()), nullptr);
    auto* zone = dock.findChild<QScrollArea*>(QStringLiteral("tri.liste"));
    ASSERT_NE(zone, nullptr);
    // Each attempt goes to the maximum again, because newly made rows push the end of the list
    // further down. The macro below repeats it, with events processed in between, until the last
    // row exists.
    const auto auBasLaDerniereFaite = [&] {
        zone->verticalScrollBar()->setValue(zone->verticalScrollBar()->maximum());
        return dock.ligneDe(ids.back()) != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(auBasLaDerniereFaite(), 10000);
    EXPECT_EQ(dock.candidatsAffiches(), ids);
    // Made rows keep the list's order.
    const auto* disposition = zone->widget()->layout();
    // Item i of the layout must be the row of ids[i], so rows made late are added after the
    // earlier ones, with nothing in between.
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(disposition->itemAt(i)->widget(), dock.ligneDe(ids[i])) << i;
    dock.attendreFils();
}

// The rows' captions carry no sheet of their own (a style each would make a
// long list slow) and still take the theme's colours when it changes.
TEST_F(TriAssisteDockTest, RowCaptionsFollowTheThemeWithoutASheetOfTheirOwn) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"d.jpg", 0.1}}));
    ASSERT_TRUE(analyser(*dock));
    QWidget* ligne = dock->ligneDe(c.ids[3]);
    ASSERT_NE(ligne, nullptr);
    auto* motif = ligne->findChild<QLabel*>(QStringLiteral("tri.motif"));
    auto* confiance = ligne->findChild<QLabel*>(QStringLiteral("tri.confiance"));
    ASSERT_NE(motif, nullptr);
    ASSERT_NE(confiance, nullptr);
    // ensurePolished() makes the style apply its colours before the palette is read; otherwise a
    // label not yet painted could still give the old ones.
    const auto couleurs = [&] {
        motif->ensurePolished();
        confiance->ensurePolished();
        return std::pair(motif->palette().color(QPalette::WindowText), confiance->palette().color(QPalette::WindowText));
    };
    EXPECT_TRUE(motif->styleSheet().isEmpty());
    EXPECT_TRUE(confiance->styleSheet().isEmpty());
    // Copied by value, because the theme change below rewrites the global tokens.
    const theme::Jetons avant = theme::detail::gJetons;
    EXPECT_EQ(couleurs(), std::pair(avant.txt, avant.txtdim));
    theme::poserTheme(1);
    theme::rafraichirApparence(false);
    const theme::Jetons studio = theme::detail::gJetons;
    // A guard: if both themes had the same text colour, the comparison that follows would prove
    // nothing.
    ASSERT_NE(studio.txt, avant.txt);
    EXPECT_EQ(couleurs(), std::pair(studio.txt, studio.txtdim));
    // Going back to theme 0 checks the change in the other direction and leaves later tests with
    // that theme.
    theme::poserTheme(0);
    theme::rafraichirApparence(false);
    EXPECT_EQ(couleurs(), std::pair(theme::detail::gJetons.txt, theme::detail::gJetons.txtdim));
}

// Every label of the dock and of its rows shows its text as plain text.
TEST_F(TriAssisteDockTest, NamesLikeMarkupAreShownAsText) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "<b>x.jpg"}, "essai.vtcat", "<b>x");
    ASSERT_EQ(c.ids.size(), 4u);
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"<b>x.jpg", 0.1}}));
    ASSERT_TRUE(analyser(*dock));
    ASSERT_NE(dock->ligneDe(c.ids[3]), nullptr);
    const QList<QLabel*> labels = dock->findChildren<QLabel*>();
    // Three labels of the dock (tri.modele, tri.etat, tri.vide) and three of its single row
    // (tri.vignette, tri.motif, tri.confiance) make 6. A label added to either changes this
    // number.
    EXPECT_EQ(labels.size(), 6);
    for (QLabel* label : labels) EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// Each run keeps the files of its own photos only (and of the rows an undo
// may bring back).
TEST_F(TriAssisteDockTest, ThePhotoTablesHoldTheLastRunOnly) {
    CatalogueEssai c({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "f.jpg"});
    auto dock = dockSur(c);
    dock->setChargeur(chargeurNettetes({{"f.jpg", 0.1}}));
    ASSERT_TRUE(analyser(*dock));
    EXPECT_EQ(dock->photosTenues(), 5);
    // Rejecting takes the row away but leaves an undo entry, which still needs the photo's file
    // should the row come back.
    ASSERT_TRUE(dock->rejeter(c.ids[4]));
    // The callback reads this member at the launch, so the same dock now analyses two photos only.
    selection = {c.ids[0], c.ids[1]};
    ASSERT_TRUE(analyser(*dock));
    // 2 photos of the new run plus 1 held for the undo give 3; the two others of the first run are
    // dropped.
    EXPECT_EQ(dock->photosTenues(), 3) << "the two analysed and the rejected row";
}

// Destroys the dock in the middle of a free-running analysis and checks that its destructor waits
// for the loader and that no write follows.
TEST_F(TriAssisteDockTest, DestroyingTheDockDuringARunStopsItWithoutLateWrites) {
    std::vector<std::string> noms;
    for (int i = 0; i < 12; ++i) noms.push_back("p" + std::to_string(i) + ".jpg");
    CatalogueEssai c(noms);
    auto dock = dockSur(c);
    std::atomic<int> enCours{0};
    auto suite = chargeurNettetes({});
    dock->setChargeur([&enCours, suite](const tri::PhotoATrier& p, QString* s, QString* e) {
        // The counter is raised on entry and lowered just before the return, so any value but 0
        // means that a call is still under way.
        ++enCours;
        QImage i = suite(p, s, e);
        --enCours;
        return i;
    });
    QSignalSpy progression(dock.get(), &TriAssisteDock::progressionAnalyse);
    ASSERT_TRUE(dock->lancerAnalyse());
    // Waiting for one progression makes sure that the run has really begun, with up to eleven of
    // the twelve photos still to come.
    ASSERT_TRUE(progression.wait(20000));
    dock.reset();
    EXPECT_EQ(enCours.load(), 0) << "the run ended with the dock";
    tri::MagasinTri magasin;
    ASSERT_TRUE(magasin.ouvrir(tri::MagasinTri::cheminPourCatalogue(QString::fromStdString(c.cheminCatalogue()))));
    // Counts the stored measures through a store object of the test's own, since the dock is gone
    // by now.
    auto compter = [&] {
        int n = 0;
        for (qint64 id : c.ids)
            n += magasin.analyse(id, people::empreinteFichier(c.catalogue->photoById(id)->file_path.str(), nullptr)).has_value();
        return n;
    };
    // Counted right after the destruction. How many photos were measured by then depends on
    // timing, so the two counts are compared with each other and not with a fixed number.
    const int avant = compter();
    QCoreApplication::processEvents();
    // Delivers whatever was still queued, so a write left behind by the run would show as a higher
    // count.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(compter(), avant);
}

}  // namespace
}  // namespace vantorel
