/*
 * Drives the slideshow dialog through its public calls and its named child widgets, and compares
 * the project, the French texts, the preview pixels and the exported files with what is expected.
 * Photos are records without a real file; a fake image source paints each in a colour derived from
 * its id, so a pixel tells which photo is on screen. That source runs on the dialog's preview
 * threads, can hold chosen photos and counts its calls, which lets tests fix the order of events.
 * Results reach the dialog through the event loop, so tests poll for them with a deadline. The
 * preview cache is shared by all dialogs and is emptied before each test.
 */
#include "ui/diaporama/diaporama_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "diaporama/diaporama_fichiers.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

// The no-break space that French puts before a colon. It goes in through arg(), since it would
// look like a plain space in the expected texts.
const QChar kNbspDialogue(0x00A0);
// None of these is black, the colour shown when there is no next view, so a rendered preview
// cannot be mistaken for an empty one.
const QRgb kTeintes[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 0), qRgb(0, 255, 255)};

// Creates the application once for the whole test program and leaves it alive to the end. An
// application that already exists is kept, along with its locale.
void applicationDiaporama() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) return;
    // The platform is read when QApplication is constructed, so the variable has to be set before
    // that; a platform chosen by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both must
    // outlast this function.
    static int argc = 1;
    static char nom[] = "vt_ui_diaporama_tests";
    static char* argv[] = {nom, nullptr};
    new QApplication(argc, argv);
    // The expected texts depend on this locale: durations read "4,0 s", with a comma.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

// Polls the condition while the event loop runs, until it holds or the
// deadline passes (QTRY_* would report to QtTest, not to GoogleTest).
bool attendreQue(const std::function<bool()>& condition, int ms = 10000) {
    QDeadlineTimer echeance(ms);
    // The condition is tested before the deadline, so one that already holds succeeds without
    // running the event loop at all.
    while (!condition()) {
        if (echeance.hasExpired()) return false;
        QTest::qWait(5);
    }
    return true;
}

// The path leads to no real file: images come from the source set on the dialog. The size differs
// per id, and a project entry meant to match must repeat it, such as 5001 for photo 1.
PhotoRecord photo(int id) {
    PhotoRecord p;
    p.id = id;
    p.file_path = "/photos/p" + std::to_string(id) + ".jpg";
    p.file_name = "p" + std::to_string(id) + ".jpg";
    p.file_size = 5000 + id;
    return p;
}

// Ids run from 1 to n while rows count from 0, so row 2 holds photo 3.
QList<PhotoRecord> photos(int n) {
    QList<PhotoRecord> l;
    for (int i = 1; i <= n; ++i) l.append(photo(i));
    return l;
}

// A plain colour per photo id; photos in `retenues` wait until released (at
// most 10 s), and every call is counted.
struct Source {
    std::mutex verrou;
    std::condition_variable reveil;
    // Guarded by verrou. Once true it stays true, so later calls for held photos pass straight
    // through.
    bool libere = false;
    // Filled by the tests before the source is given to a dialog, then just read by the render
    // threads.
    QList<std::int64_t> retenues;
    // Atomic because render threads add to it without taking verrou while the test thread reads
    // it.
    std::atomic<int> appels{0};

    // The returned function keeps a pointer to this Source, so the Source must outlive the dialog
    // that uses it. Tests declare it before the dialog, which makes it the last of the two to be
    // destroyed.
    diaporama::SourceImages fonction() {
        return [this](const PhotoRecord& r, int cote, QString*, const CancelToken* jeton) {
            // Counted on entry, before any holding, so a test can tell that a render has begun
            // while its image is still held back.
            ++appels;
            {
                // The lock covers just the waiting, and wait_for gives it up while asleep, so
                // other photos can be painted while one is held.
                std::unique_lock<std::mutex> l(verrou);
                if (retenues.contains(r.id)) {
                    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    // Three things end the wait: release, cancellation or the ten seconds.
                    // Cancelling does not signal reveil, so the wait goes in slices of 20 ms to
                    // notice it soon.
                    while (!libere && !cancelRequested(jeton) && std::chrono::steady_clock::now() < fin)
                        reveil.wait_for(l, std::chrono::milliseconds(20));
                }
            }
            // A 16:9 image whose width is the side asked for: 1920 gives 1920 × 1080.
            QImage im(cote, cote * 9 / 16, QImage::Format_RGB32);
            // Photo 1 is red, photo 2 blue, photo 5 cyan; photo 6 would be red again.
            im.fill(kTeintes[(r.id - 1) % 5]);
            return im;
        };
    }
    void liberer() {
        std::lock_guard<std::mutex> l(verrou);
        libere = true;
        reveil.notify_all();
    }
};

class DiaporamaDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applicationDiaporama(); }
    void SetUp() override {
        ASSERT_TRUE(dossier_.isValid());
        // The cache outlives a dialog, and photo(1) has the same key in every test. A preview left
        // by an earlier test would be shown without a render and upset the call counts.
        DiaporamaDialog::viderCacheApercus();
    }
    template <typename T>
    static T* enfant(QWidget* w, const char* nom) {
        // Gives null when no child has that type and object name. The helpers below use the result
        // unchecked, so a widget renamed in the dialog must be renamed here too.
        return w->findChild<T*>(QLatin1String(nom));
    }
    static QString etat(DiaporamaDialog& d) { return enfant<QLabel>(&d, "diaporamaEtat")->text(); }
    static QRgb centre(DiaporamaDialog& d, const char* nom) {
        const QPixmap p = enfant<QLabel>(&d, nom)->pixmap();
        // Alpha is forced to opaque so that the value compares equal to a qRgb() colour. A missing
        // pixmap gives 0, which differs even from opaque black, 0xFF000000.
        return p.isNull() ? 0 : p.toImage().pixel(124, 69) | 0xFF000000;
    }
    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }
    QTemporaryDir dossier_;
};

TEST_F(DiaporamaDialogTest, FivePhotosAreListedWithTheirDurationsAndTheSummary) {
    DiaporamaDialog d;
    d.setContexte(QStringLiteral("/Photos/Famille.vtcat"), photos(5));
    auto* liste = enfant<QListWidget>(&d, "diaporamaListe");
    ASSERT_EQ(liste->count(), 5);
    EXPECT_EQ(liste->item(0)->text(), QStringLiteral("1. p1.jpg · 4,0 s"));
    EXPECT_EQ(liste->item(4)->text(), QStringLiteral("5. p5.jpg · 4,0 s"));
    EXPECT_EQ(d.vueCourante(), 0);
    // Five views of 4 s make 20 s, less four transitions of 0.5 s during which two views overlap:
    // 18 s, or 540 images at 30 per second.
    EXPECT_EQ(etat(d), QStringLiteral("5 vues · 18,0 s · 540 images"));
    EXPECT_EQ(d.dossierProjets(), QStringLiteral("/Photos/Famille.diaporamas"));
    EXPECT_EQ(enfant<QLineEdit>(&d, "diaporamaNom")->text(), QStringLiteral("Diaporama sans titre"));

    // A single view has no transition to subtract: 4 s × 30 = 120 images.
    d.setContexte(QString(), photos(1));
    EXPECT_EQ(etat(d), QStringLiteral("1 vue · 4,0 s · 120 images"));
    // Without a catalogue path there is no folder to derive, so projects go to the user's
    // documents.
    EXPECT_EQ(d.dossierProjets(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    d.setContexte(QString(), {});
    EXPECT_EQ(etat(d), QStringLiteral("Aucune photo%1: ouvrez un projet ou relancez le diaporama depuis une sélection de photos.")
                           .arg(kNbspDialogue));
}

TEST_F(DiaporamaDialogTest, ASoundtrackIsNamedAndEnablesListeningAndRemoving) {
    DiaporamaDialog d;
    d.setContexte(QString(), photos(2));
    auto* ecouter = enfant<QPushButton>(&d, "diaporamaEcouter");
    auto* retirer = enfant<QPushButton>(&d, "diaporamaRetirer");
    EXPECT_FALSE(ecouter->isEnabled());
    // Choosing a track enables the buttons without the file having to exist; it is ecouter() that
    // looks at the file itself.
    d.choisirAudio(QStringLiteral("/musique/t.wav"));
    EXPECT_TRUE(etat(d).endsWith(QStringLiteral(" · avec piste sonore")));
    EXPECT_EQ(enfant<QLabel>(&d, "diaporamaNomPiste")->text(), QStringLiteral("t.wav"));
    EXPECT_TRUE(ecouter->isEnabled());
    EXPECT_TRUE(retirer->isEnabled());
    retirer->click();
    EXPECT_FALSE(etat(d).contains(QStringLiteral("piste")));
    EXPECT_FALSE(ecouter->isEnabled());
    EXPECT_FALSE(retirer->isEnabled());
    EXPECT_EQ(enfant<QLabel>(&d, "diaporamaNomPiste")->text(), QStringLiteral("Aucune piste sonore choisie"));
}

// A path from a project file reaches the desktop opener only when it is a
// sound file: a script, a missing file or a folder is refused.
TEST_F(DiaporamaDialogTest, ListeningRefusesWhatIsNotASoundFile) {
    const QString script = chemin(QStringLiteral("lanceur.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    // A folder with a sound file's extension: the name alone must not be enough to pass.
    const QString dossierWav = chemin(QStringLiteral("dossier.wav"));
    ASSERT_TRUE(QDir().mkpath(dossierWav));
    DiaporamaDialog d;
    d.setContexte(QString(), photos(1));
    // The wrong type, a folder and a missing file all end in the same message, which names the
    // path.
    for (const QString& c : {script, dossierWav, chemin(QStringLiteral("absent.mp3"))}) {
        SCOPED_TRACE(c.toStdString());
        d.choisirAudio(c);
        d.ecouter();
        EXPECT_EQ(etat(d), QStringLiteral("Fichier audio introuvable%1: %2").arg(kNbspDialogue, c));
    }
}

TEST_F(DiaporamaDialogTest, DurationsFollowTheTransition) {
    DiaporamaDialog d;
    d.setContexte(QString(), photos(3));
    auto* transition = enfant<QDoubleSpinBox>(&d, "diaporamaTransition");
    auto* duree = enfant<QDoubleSpinBox>(&d, "diaporamaDuree");
    auto* liste = enfant<QListWidget>(&d, "diaporamaListe");
    transition->setValue(1.0);
    d.choisirVue(1);
    // A view cannot be shorter than the transition: 0.5 s is asked for under a transition of 1 s,
    // so the project and the list hold 1.0 s, while the field keeps the 0.5 that was typed.
    duree->setValue(0.5);
    EXPECT_EQ(d.projet().entrees[1].duree_s, 1.0);
    EXPECT_EQ(liste->item(1)->text(), QStringLiteral("2. p2.jpg · 1,0 s"));
    EXPECT_EQ(duree->value(), 0.5);

    d.appliquerDureeAToutes(2);
    // Raising the transition also lifts durations already set: all three views go from 2 s to 3 s.
    transition->setValue(3.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.projet().entrees[i].duree_s, 3.0);
        EXPECT_TRUE(liste->item(i)->text().endsWith(QStringLiteral("· 3,0 s")));
    }
}

TEST_F(DiaporamaDialogTest, ViewsMoveUpAndDown) {
    DiaporamaDialog d;
    d.setContexte(QString(), photos(4));
    // setContexte() has selected row 0.
    d.monterVue();  // first row: nothing
    EXPECT_EQ(d.projet().entrees[0].id, 1);
    d.choisirVue(3);
    d.descendreVue();  // last row: nothing
    EXPECT_EQ(d.projet().entrees[3].id, 4);
    d.choisirVue(2);
    d.projet();
    // Photo 3 gets a duration of its own, so that the move can be seen to carry the duration and
    // the selection along with the photo.
    enfant<QDoubleSpinBox>(&d, "diaporamaDuree")->setValue(6);
    d.monterVue();
    EXPECT_EQ(d.projet().entrees[1].id, 3);
    EXPECT_EQ(d.projet().entrees[2].id, 2);
    EXPECT_EQ(d.vueCourante(), 1);
    EXPECT_EQ(enfant<QDoubleSpinBox>(&d, "diaporamaDuree")->value(), 6);
    EXPECT_EQ(enfant<QListWidget>(&d, "diaporamaListe")->item(1)->text(), QStringLiteral("2. p3.jpg · 6,0 s"));
}

TEST_F(DiaporamaDialogTest, OtherSizesShowAsAnExtraFormat) {
    diaporama::DiaporamaProjet p;
    p.nom = QStringLiteral("Petit");
    p.largeur = 1280;
    p.hauteur = 720;
    // Id, size, path and name repeat those of photo(1), so the project finds its photo in the
    // context set below.
    p.entrees = {{1, 5001, QStringLiteral("/photos/p1.jpg"), QStringLiteral("p1.jpg"), 4}};
    const QString fichier = chemin(QStringLiteral("petit.json"));
    ASSERT_TRUE(diaporama::diaporamaEnregistrer(p, fichier, nullptr));
    DiaporamaDialog d;
    d.setContexte(QString(), photos(1));
    ASSERT_TRUE(d.ouvrirDepuis(fichier));
    auto* format = enfant<QComboBox>(&d, "diaporamaFormat");
    EXPECT_EQ(format->currentText(), QStringLiteral("Autre (1280 × 720)"));
    // The two standard formats, plus the one added for this project's size.
    EXPECT_EQ(format->count(), 3);
    format->setCurrentIndex(0);
    EXPECT_EQ(d.projet().largeur, 1920);
    // The size is now a standard one, so rebuilding the panel drops the extra entry.
    d.rechargerPanneau();
    EXPECT_EQ(format->count(), 2);
    EXPECT_EQ(format->currentIndex(), 0);
}

TEST_F(DiaporamaDialogTest, OnlyTheLastSelectionsPreviewsShow) {
    Source source;
    source.retenues = {1};
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(5));  // row 0: photo 1 held
    ASSERT_TRUE(attendreQue([&] { return source.appels == 1; }));  // its render has begun
    d.choisirVue(2);
    // Photo 1 is still held at this point: the new selection's previews must not wait for the old
    // one's render.
    ASSERT_TRUE(attendreQue([&] { return centre(d, "diaporamaApercuCourant") == kTeintes[2]; }, 10000));
    ASSERT_TRUE(attendreQue([&] { return centre(d, "diaporamaApercuSuivant") == kTeintes[3]; }, 10000));
    EXPECT_FALSE(enfant<AttenteRonde>(&d, "diaporamaAttenteApercu")->isVisible());
    source.liberer();
    // The first selection's image still reaches the cache (its next view,
    // cancelled, is not rendered), but not the screen.
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() == 3; }, 10000));
    // The cache now holds photos 3, 4 and 1. Asking for photo 1 therefore adds no call, while
    // photo 2, whose render was cancelled, costs one more.
    int appels = source.appels;
    EXPECT_EQ(d.rendreApercu(photo(1)).pixel(124, 69) | 0xFF000000, kTeintes[0]);
    EXPECT_EQ(source.appels, appels);
    EXPECT_EQ(centre(d, "diaporamaApercuCourant"), kTeintes[2]);
    d.rendreApercu(photo(2));
    EXPECT_EQ(source.appels, ++appels);

    // Cached previews show at once, without a render.
    d.choisirVue(0);
    // Checked straight after the selection, without running the event loop, so these pixels can
    // come from nowhere but the cache.
    EXPECT_EQ(centre(d, "diaporamaApercuCourant"), kTeintes[0]);
    EXPECT_EQ(centre(d, "diaporamaApercuSuivant"), kTeintes[1]);
    EXPECT_EQ(source.appels, appels);
    d.choisirVue(4);
    // The last view has no next one: its preview is opaque black.
    EXPECT_EQ(centre(d, "diaporamaApercuSuivant"), qRgb(0, 0, 0));
}

// Asking again for the view whose render is under way keeps that render: a
// second one of the same photo would hold another preview thread.
TEST_F(DiaporamaDialogTest, ASecondAskForTheViewInFlightDoesNotRenderItAgain) {
    Source source;
    source.retenues = {1};
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(5));
    ASSERT_TRUE(attendreQue([&] { return source.appels == 1; }));
    // The context is set anew while the first render is blocked; starting over would raise the
    // count to 3 by the end.
    d.setContexte(QString(), photos(5));  // the same first view, photo 1 still held
    source.liberer();
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() == 2; }, 10000));
    EXPECT_EQ(source.appels, 2);  // photos 1 and 2, once each
    EXPECT_EQ(centre(d, "diaporamaApercuCourant"), kTeintes[0]);
    EXPECT_EQ(centre(d, "diaporamaApercuSuivant"), kTeintes[1]);
}

// A photo edited in the develop view is rendered again: its settings are part
// of the key.
TEST_F(DiaporamaDialogTest, AReEditedPhotoIsNotServedItsOldPreview) {
    PhotoRecord avant = photo(1), apres = photo(1);
    // Only the develop settings differ between the two records; id, path and size stay the same.
    apres.develop_params = std::string(R"({"exposure": 1})");
    EXPECT_NE(DiaporamaDialog::cleApercu(avant), DiaporamaDialog::cleApercu(apres));
    EXPECT_EQ(DiaporamaDialog::cleApercu(avant), DiaporamaDialog::cleApercu(photo(1)));
    Source source;
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), {avant});
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() == 1; }, 10000));
    const int appels = source.appels;
    d.setContexte(QString(), {apres});
    // The old preview is not replaced: the new settings give a second key, hence two entries for
    // one photo.
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() == 2; }, 10000));
    EXPECT_EQ(source.appels, appels + 1);
}

TEST_F(DiaporamaDialogTest, AMissingPhotoIsDrawnInTheThemesErrorColour) {
    diaporama::DiaporamaProjet p;
    // Photo 77 is not in the context, which holds photo 1 alone. The project still opens, and the
    // status names the photo that was not found.
    p.entrees = {{77, 1, QStringLiteral("/ailleurs/x.jpg"), QStringLiteral("x.jpg"), 4}};
    const QString fichier = chemin(QStringLiteral("perdu.json"));
    ASSERT_TRUE(diaporama::diaporamaEnregistrer(p, fichier, nullptr));
    DiaporamaDialog d;
    d.setContexte(QString(), photos(1));
    ASSERT_TRUE(d.ouvrirDepuis(fichier));
    EXPECT_EQ(etat(d), QStringLiteral("Projet rouvert. Photos introuvables dans le catalogue%1: x.jpg (/ailleurs/x.jpg)")
                           .arg(kNbspDialogue));
    // The theme is a global shared with the other tests, so it is put back below.
    const int ancien = theme::detail::gTheme;
    // Renders the preview of an empty record and returns its strongest red. The maximum is taken
    // because not every pixel of the drawing carries the error colour.
    const auto rougeMax = [&] {
        const QImage im = d.rendreApercu(PhotoRecord{});
        int m = 0;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) m = std::max(m, qRed(im.pixel(x, y)));
        return m;
    };
    theme::detail::gTheme = 0;
    EXPECT_NEAR(rougeMax(), 196, 3);
    theme::detail::gTheme = 1;
    EXPECT_NEAR(rougeMax(), 255, 3);
    theme::detail::gTheme = ancien;
    // An error picture is not cached; if it were, the second theme would have been served the
    // first one's red.
    EXPECT_EQ(DiaporamaDialog::nombreApercusEnCache(), 0);
}

TEST_F(DiaporamaDialogTest, ProjectsAreSavedWhereAskedAndReopeningEmptiesTheCache) {
    Source source;
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(3));
    enfant<QLineEdit>(&d, "diaporamaNom")->setText(QStringLiteral("Été"));
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() >= 2; }, 10000));
    // Neither the folder "a" nor an extension exists: saving has to create the folder and keep the
    // name exactly as given, without adding ".json".
    const QString c = chemin(QStringLiteral("a/b"));
    ASSERT_TRUE(d.enregistrerVers(c));
    EXPECT_TRUE(QFileInfo(c).isFile());
    EXPECT_FALSE(QFileInfo::exists(c + QStringLiteral(".json")));
    EXPECT_EQ(etat(d), QStringLiteral("Projet enregistré dans%1: %2").arg(kNbspDialogue, c));
    EXPECT_EQ(d.fichierProjet(), c);

    d.setContexte(QString(), photos(3));
    ASSERT_TRUE(d.ouvrirDepuis(c));
    EXPECT_EQ(enfant<QLineEdit>(&d, "diaporamaNom")->text(), QStringLiteral("Été"));
    EXPECT_EQ(d.projet().entrees.size(), 3);
    // To be checked before the event loop runs again, since the new previews arrive through it.
    EXPECT_EQ(DiaporamaDialog::nombreApercusEnCache(), 0);  // rendered afresh, from the event loop on
    ASSERT_TRUE(attendreQue([&] { return DiaporamaDialog::nombreApercusEnCache() == 2; }));

    const QString faux = chemin(QStringLiteral("faux.json"));
    {
        QFile f(faux);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"version": 3})");
    }
    EXPECT_FALSE(d.ouvrirDepuis(faux));
    EXPECT_EQ(etat(d), QStringLiteral("Version de diaporama inconnue."));
    // A file that is refused leaves the open project as it was.
    EXPECT_EQ(d.projet().nom, QStringLiteral("Été"));
}

// Empty when the program is not on the PATH.
QString ffprobe() { return QStandardPaths::findExecutable(QStringLiteral("ffprobe")); }

TEST_F(DiaporamaDialogTest, TheSynchronousExportWritesAFileFfprobeReads) {
    Source source;
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(2));
    d.changerFormat(QStringLiteral("hd"));
    const QString c = chemin(QStringLiteral("film.mp4"));
    ASSERT_TRUE(d.exporterVideoVers(c)) << d.dernierExport().message.toStdString();
    // Two views of 4 s less one transition of 0.5 s: 7.5 s × 30 = 225 images.
    EXPECT_EQ(d.dernierExport().imagesAttendues, 225);
    // Skipped just here, so the export itself is still tested on a machine without ffprobe.
    if (ffprobe().isEmpty()) GTEST_SKIP() << "ffprobe absent";
    QProcess p;
    p.start(ffprobe(), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                        QStringLiteral("stream=width,height"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), c});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("1920,1080"));
}

TEST_F(DiaporamaDialogTest, EscapeInTheProgressDialogCancelsTheExport) {
    Source source;
    // Holding photo 1 blocks the export on its first image, so it cannot finish before Escape is
    // pressed.
    source.retenues = {1};
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(2));
    d.show();
    const QString c = chemin(QStringLiteral("annule.mp4"));
    d.lancerExportVideo(c);
    auto* progression = enfant<QProgressDialog>(&d, "diaporamaProgressionExport");
    ASSERT_NE(progression, nullptr);
    EXPECT_TRUE(d.exportEnCours());
    // While an export runs, the synchronous call reports a refusal by returning false; the
    // asynchronous one below simply does nothing.
    EXPECT_FALSE(d.exporterVideoVers(chemin(QStringLiteral("autre.mp4"))));
    d.lancerExportVideo(chemin(QStringLiteral("autre.mp4")));  // one at a time: nothing
    QTest::keyClick(progression, Qt::Key_Escape);
    // Escape only asks for the cancellation. The label changes at once, but the export counts as
    // running until its end is handled in the event loop, which is why the next check still
    // expects it.
    EXPECT_EQ(progression->labelText(), QStringLiteral("Annulation en cours…"));
    EXPECT_TRUE(d.exportEnCours());
    ASSERT_TRUE(attendreQue([&] { return !d.exportEnCours(); }, 20000));
    EXPECT_EQ(etat(d), QStringLiteral("Export annulé."));
    EXPECT_EQ(d.dernierExport().message, QStringLiteral("Export annulé."));
    source.liberer();  // the preview of photo 1
    EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_FALSE(QFileInfo::exists(chemin(QStringLiteral("autre.mp4"))));
    // The progress dialog may outlive the export for a moment, so its removal is waited for
    // separately.
    ASSERT_TRUE(attendreQue([&] { return enfant<QProgressDialog>(&d, "diaporamaProgressionExport") == nullptr; }, 10000));
}

TEST_F(DiaporamaDialogTest, ASuccessfulExportReportsThePathAndTheChecks) {
    Source source;
    DiaporamaDialog d;
    d.setSourceImages(source.fonction());
    d.setContexte(QString(), photos(2));
    d.changerFormat(QStringLiteral("hd"));
    // Two views of 1 s less the 0.5 s transition leave 45 images to encode instead of 225.
    d.appliquerDureeAToutes(1.0);  // the report, not the length, is checked here
    d.show();
    const QString c = chemin(QStringLiteral("fin.mp4"));
    d.lancerExportVideo(c);
    ASSERT_TRUE(attendreQue([&] { return !d.exportEnCours(); }, 60000));
    ASSERT_TRUE(d.dernierExport().ok) << d.dernierExport().message.toStdString();
    QMessageBox* bilan = nullptr;
    // The report opens after the export has ended, so it needs a wait of its own; the condition
    // keeps the pointer it finds.
    ASSERT_TRUE(attendreQue([&] { return (bilan = enfant<QMessageBox>(&d, "diaporamaBilanExport")) != nullptr; }, 10000));
    const QStringList lignes = bilan->text().split(QLatin1Char('\n'));
    // The path, then the export's four checks, of which the soundtrack is the last.
    ASSERT_EQ(lignes.size(), 5);
    EXPECT_EQ(lignes[0], QStringLiteral("Vidéo exportée dans%1: %2").arg(kNbspDialogue, c));
    EXPECT_EQ(lignes.mid(1), d.dernierExport().controles);
    EXPECT_EQ(lignes[4], QStringLiteral("Piste sonore%1: aucune").arg(kNbspDialogue));
    bilan->close();
}

}  // namespace
}  // namespace vantorel
