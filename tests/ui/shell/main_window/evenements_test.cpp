// The window's event handlers, offscreen: LUT files dragged and dropped, the
// closing question while an import runs or waits, the full-screen action kept
// in step without its handler, the state-change diagnostic line and the
// appearance timing hook.
#include "tests/ui/shell/main_window/options_support.h"
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"
#include "tests/ui/shell/main_window/service_prete.h"

#include "ui/shell/libelle_bulle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/options_fenetre.h"
#include "ui/shell/service_simulations.h"
#include "ui/shell/widgets/modes_apparence.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include "tests/support/attente_evenements.h"

namespace vantorel {

// Sends the window the events a user or the window system would cause, namely drags, drops,
// closing and state changes, then checks both the reply and its side effects. EvenementsTestAccess
// reads and sets private import state, so an import can appear queued or running without copying
// anything. The LUT service is a double handed over when the window is built; it records its
// calls. Closing may open a modal question, so its answer is queued before the close is requested.
// Diagnostics and timing are switched on through environment variables, which are unset again
// after use.
class EvenementsTestAccess {
public:
    // Default options are enough, since only the presence of a queued run matters to the closing
    // question.
    static void mettreEnFile(MainWindow& f) { prive(f).imports->serie.mettreEnFile(ImportOptions{}); }
    static void viderFile(MainWindow& f) { prive(f).imports->serie.abandonnerSerie(); }
    static void travailleur(MainWindow& f, ImportWorker* t) { prive(f).imports->travailleurImport = t; }
    static bool vider(MainWindow& f) { return prive(f).imports->viderFileImports; }
    static bool annule(MainWindow& f) { return prive(f).imports->importAnnule; }
    static QAction* pleinEcran(MainWindow& f) { return prive(f).menus->pleinEcranAction; }
    static QString etat(MainWindow& f) { return prive(f).etat->statusMessage->text(); }
    static void mesurer(MainWindow& f, int n) { f.mesurerBasculeTheme(n); }
    static int mesures() { return optionsFenetre().mesuresTheme; }
};

namespace {

using EA = EvenementsTestAccess;

// A worker that never runs: only its stop flag is read.
class TravailleurImmobile : public ImportWorker {
public:
    TravailleurImmobile() : ImportWorker(nullptr, ImportOptions{}) {}
    void run() override {}
};

class SimulationsDouble : public ServiceSimulations {
public:
    QList<QStringList> appels;
    int invalidations = 0;
    // The number of LUTs the next import claims to have brought in; setting it to 0 plays an
    // import that yields nothing.
    int importees = 2;
    // Keeps the file list of each call and returns a summary that the window is expected to show
    // word for word.
    ResultatImportLuts importerPresetsEtLooks(const QStringList& fichiers) override {
        appels << fichiers;
        return {importees, QStringLiteral("%1 LUT importées").arg(importees)};
    }
    void invalidateEngineCache() override { ++invalidations; }
};

class EvenementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
    }
    // The window's services: the film-simulation library double.
    Services services() {
        // The double is a member of the fixture, so it outlives the windows that the tests create
        // in their bodies.
        Services s;
        s.simulations = testsfenetre::prete(service);
        return s;
    }

    // Creates the file for real because a path that does not exist is refused. One header line is
    // enough: the double never opens it.
    QString fichier(const QString& nom) {
        QFile f(dossier.filePath(nom));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LUT_3D_SIZE 2\n");
        return f.fileName();
    }
    // The caller owns the result. Drag and drop events keep only a pointer to it, so it has to
    // live longer than the event.
    static QMimeData* donnees(const QList<QUrl>& urls) {
        auto* d = new QMimeData;
        d->setUrls(urls);
        return d;
    }

    QTemporaryDir dossier;
    SimulationsDouble service;
};

TEST_F(EvenementsTest, OnlyDragsMadeWholeOfLocalCubeFilesAreLuts) {
    const QUrl a = QUrl::fromLocalFile(fichier("A.CUBE")), b = QUrl::fromLocalFile(fichier("b.cube"));
    const QUrl jpg = QUrl::fromLocalFile(fichier("b.jpg"));
    QDir(dossier.path()).mkdir("dossier.cube");
    const QUrl repertoire = QUrl::fromLocalFile(dossier.filePath("dossier.cube"));
    const QUrl absent = QUrl::fromLocalFile(dossier.filePath("absent.cube"));
    const QUrl distant(QStringLiteral("https://example.org/c.cube"));
    // Null data is accepted and gives an empty list.
    EXPECT_TRUE(MainWindow::lutsCubeDeposees(nullptr).isEmpty());
    std::unique_ptr<QMimeData> d(donnees({a, b}));
    EXPECT_EQ(MainWindow::lutsCubeDeposees(d.get()), (QStringList{a.toLocalFile(), b.toLocalFile()}));
    // Each list breaks one condition: a wrong extension, a directory with the right name, a
    // missing file, a remote address, and no URL at all. One bad entry empties the whole result,
    // even beside a valid file. The accepted pair above includes A.CUBE, so the extension is
    // matched whatever its case.
    for (const QList<QUrl>& refusee : {QList<QUrl>{a, jpg}, QList<QUrl>{repertoire}, QList<QUrl>{a, absent},
                                      QList<QUrl>{distant, b}, QList<QUrl>{}}) {
        std::unique_ptr<QMimeData> r(donnees(refusee));
        EXPECT_TRUE(MainWindow::lutsCubeDeposees(r.get()).isEmpty()) << refusee.size();
    }
}

TEST_F(EvenementsTest, DroppedLutsAreImportedAndAMixedDropIsRefusedWhole) {
    MainWindow f(services());
    f.show();
    const QUrl a = QUrl::fromLocalFile(fichier("A.CUBE")), b = QUrl::fromLocalFile(fichier("b.cube"));
    const QUrl jpg = QUrl::fromLocalFile(fichier("b.jpg"));

    std::unique_ptr<QMimeData> melange(donnees({a, jpg}));
    QDragEnterEvent entreeRefusee(QPoint(10, 10), Qt::CopyAction, melange.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &entreeRefusee);
    EXPECT_FALSE(entreeRefusee.isAccepted());
    QDropEvent depotRefuse(QPointF(10, 10), Qt::CopyAction, melange.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &depotRefuse);
    EXPECT_TRUE(service.appels.isEmpty());

    std::unique_ptr<QMimeData> luts(donnees({a, b}));
    QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction, luts.get(), Qt::LeftButton, Qt::NoModifier);
    // The accepted drag has to precede the drop, because QApplication passes a drop on to the
    // widget that accepted the drag.
    QApplication::sendEvent(&f, &entree);
    EXPECT_TRUE(entree.isAccepted());
    QDropEvent depot(QPointF(10, 10), Qt::CopyAction, luts.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &depot);
    ASSERT_EQ(service.appels.size(), 1);
    EXPECT_EQ(service.appels[0], (QStringList{a.toLocalFile(), b.toLocalFile()}));
    // One invalidation for two files: the cache is dropped once per import, not once per LUT.
    EXPECT_EQ(service.invalidations, 1);
    EXPECT_EQ(EA::etat(f), QStringLiteral("2 LUT importées"));

    // Nothing imported: the engine's LUT cache stays; the summary still shows.
    service.importees = 0;
    f.importerLutsCube({b.toLocalFile()});
    EXPECT_EQ(service.invalidations, 1);
    EXPECT_EQ(EA::etat(f), QStringLiteral("0 LUT importées"));
    f.importerLutsCube({});
    // Still two calls, the drop and the import that yielded nothing: an empty list does not reach
    // the service.
    EXPECT_EQ(service.appels.size(), 2);
}

TEST_F(EvenementsTest, WithoutTheFilmSimulationLibraryLutDragsAreRefused) {
    // Built without services(), so a valid local .cube file is refused here for want of the
    // library alone.
    MainWindow f;
    const QUrl a = QUrl::fromLocalFile(fichier("a.cube"));
    std::unique_ptr<QMimeData> luts(donnees({a}));
    QDragEnterEvent entree(QPoint(10, 10), Qt::CopyAction, luts.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &entree);
    EXPECT_FALSE(entree.isAccepted());
}

TEST_F(EvenementsTest, ClosingDuringAnImportAsksAndStopsOnlyWhenTold) {
    testsfenetre::RepondeurModal repondeur;
    auto* f = new MainWindow(services());
    // With this attribute set, the accepted close would delete the window while the test still has
    // to read its state. The test deletes it itself at the end.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->show();
    TravailleurImmobile travailleur;
    EA::travailleur(*f, &travailleur);
    // Only a queued run, none running: the question still comes.
    EA::mettreEnFile(*f);
    QString texte, defaut;
    // Queues one reply that notes the wording and the default button, then clicks the button
    // bearing the given label. texte and defaut are captured by reference, so each box overwrites
    // them; bouton is copied because the reply runs after this lambda has returned.
    const auto repondre = [&](const char* bouton) {
        repondeur.reponses.push_back([&, bouton](QWidget* w) {
            auto* boite = qobject_cast<QMessageBox*>(w);
            if (boite == nullptr) return false;
            texte = boite->text() + QLatin1Char('|') + boite->informativeText();
            defaut = boite->defaultButton() != nullptr ? boite->defaultButton()->text() : QString();
            for (QAbstractButton* b : boite->buttons())
                if (b->text() == QString::fromUtf8(bouton)) b->click();
            return true;
        });
    };
    repondre("Continuer l'import");
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(texte, QString::fromUtf8("Un import est en cours|Quitter l'arrête. Les photos déjà copiées, vérifiées et "
                                       "cataloguées sont gardées."));
    // The default choice is the one that keeps the import, so pressing Enter by reflex does not
    // stop it.
    EXPECT_EQ(defaut, QStringLiteral("Continuer l'import"));
    // Declining leaves the two window flags and the worker's stop flag untouched; accepting must
    // later set all three.
    EXPECT_FALSE(EA::vider(*f) || EA::annule(*f) || travailleur.annulationDemandee.load());

    repondre("Arrêter et quitter");
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(EA::vider(*f) && EA::annule(*f) && travailleur.annulationDemandee.load());
    EXPECT_TRUE(repondeur.toutRepondu());
    // The worker lives on the stack and the window was lent its address, so it is detached, and
    // the queue emptied, before the window is destroyed.
    EA::travailleur(*f, nullptr);
    EA::viderFile(*f);
    delete f;

    // No import: closes without a question.
    MainWindow libre(services());
    libre.show();
    EXPECT_TRUE(libre.close());
}

// "Quitter" closes through the window's own close, so a running import still
// asks; a window that closed keeps its size and position for the next one.
TEST_F(EvenementsTest, QuitClosesThroughTheImportQuestionAndTheNextWindowKeepsTheGeometry) {
    testsfenetre::RepondeurModal repondeur;
    auto* f = new MainWindow(services());
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    QAction* quitter = nullptr;
    for (QAction* a : f->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Quitter")) quitter = a;
    ASSERT_NE(quitter, nullptr);
    EXPECT_EQ(quitter->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    // Deliberately different from the default 1280 by 800, so that a restored size cannot be
    // mistaken for the default.
    f->setGeometry(QRect(70, 60, 1010, 690));
    EA::mettreEnFile(*f);
    repondeur.reponses.push_back([](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        if (boite == nullptr) return false;
        for (QAbstractButton* b : boite->buttons())
            if (b->text() == QStringLiteral("Continuer l'import")) b->click();
        return true;
    });
    quitter->trigger();
    EXPECT_TRUE(repondeur.toutRepondu());
    EXPECT_TRUE(f->isVisible());
    // A refused close writes no geometry. The fixture emptied the settings, so the key is still
    // absent.
    EXPECT_TRUE(QSettings().value(QString::fromLatin1(MainWindow::kCleGeometrie)).isNull());

    // With the queue empty the same action closes the window without a question, and only now is
    // the geometry stored.
    EA::viderFile(*f);
    quitter->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(QSettings().value(QString::fromLatin1(MainWindow::kCleGeometrie)).toByteArray().isEmpty());
    const QSize taille = f->size();
    delete f;

    MainWindow suivante(services());
    EXPECT_EQ(suivante.size(), taille);
    EXPECT_EQ(taille, QSize(1010, 690));

    // A stored value the window cannot read leaves the default size.
    QSettings().setValue(QString::fromLatin1(MainWindow::kCleGeometrie), QByteArray("illisible"));
    MainWindow defaut(services());
    EXPECT_EQ(defaut.size(), QSize(1280, 800));
}

TEST_F(EvenementsTest, FullScreenActionFollowsTheWindowWithoutItsHandlerAndDiagnosticsDescribeIt) {
    MainWindow f(services());
    f.resize(900, 600);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QAction* action = EA::pleinEcran(f);
    ASSERT_NE(action, nullptr);
    // toggled() also fires on setChecked(), so a count of zero means that the window silences the
    // action while updating it. Otherwise a state change would call the handler, which changes the
    // state in turn.
    int basculesDemandees = 0;
    QObject::connect(action, &QAction::toggled, &f, [&] { ++basculesDemandees; });

    // Set once the window exists and unset before the second change: the variable is consulted at
    // the state change itself, not at construction.
    qputenv("ARL_DIAG_FENETRE", "1");
    testing::internal::CaptureStderr();
    // setWindowState() delivers its change event before returning, so the line is already captured
    // without running the event loop.
    f.setWindowState(Qt::WindowFullScreen);
    const std::string journal = testing::internal::GetCapturedStderr();
    qunsetenv("ARL_DIAG_FENETRE");
    EXPECT_TRUE(action->isChecked());
    EXPECT_NE(journal.find("Qt, changement d'etat"), std::string::npos) << journal;
    EXPECT_NE(journal.find("qt_plein_ecran=1 qt_fenetre=("), std::string::npos) << journal;
    EXPECT_NE(journal.find("marge_gauche="), std::string::npos) << journal;

    testing::internal::CaptureStderr();
    f.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // diagnostics off: nothing
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(basculesDemandees, 0);
}

TEST_F(EvenementsTest, ThemeTimingHookCountsAndEachSwitchFlipsLightAndDark) {
    // Surrounding spaces are ignored, while negative numbers, words and an empty value count as 0.
    for (const auto& [valeur, attendu] : std::initializer_list<std::pair<const char*, int>>{
             {"3", 3}, {" 2 ", 2}, {"0", 0}, {"-1", 0}, {"trois", 0}, {"", 0}}) {
        qputenv("ARL_MESURE_THEME", valeur);
        // The options are kept in a shared object, so a changed variable has no effect until they
        // are read again. The same is done after unsetting it, so that later tests do not inherit
        // a count.
        testsfenetre::relireOptionsFenetre();
        EXPECT_EQ(EA::mesures(), attendu) << valeur;
    }
    qunsetenv("ARL_MESURE_THEME");
    testsfenetre::relireOptionsFenetre();

    MainWindow f(services());
    f.show();
    theme::enregistrerModeApparence(1);
    testing::internal::CaptureStderr();
    // The argument is the number printed for the switch, not how many to make. The first call goes
    // from mode 1 to 0; the second, given 2, makes a single switch back to 1, where two would have
    // ended at 0.
    EA::mesurer(f, 1);
    EXPECT_EQ(theme::lireModeApparence(), 0);
    EA::mesurer(f, 2);
    EXPECT_EQ(theme::lireModeApparence(), 1);
    const std::string lignes = testing::internal::GetCapturedStderr();
    // Only the fixed parts of the line are matched, since the durations between them vary from run
    // to run.
    EXPECT_NE(lignes.find("[ARL_MESURE_THEME] bascule 1 vers clair : application "), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("[ARL_MESURE_THEME] bascule 2 vers sombre : application "), std::string::npos) << lignes;
    EXPECT_NE(lignes.find(" ms, premier affichage "), std::string::npos);
    EXPECT_NE(lignes.find(" ms, widgets cachés à jour "), std::string::npos);
}

}  // namespace
}  // namespace vantorel
