// The merge dialog offscreen: its texts and option states, the requests it
// builds, the preview's picture and summary, a real preview on generated
// DNG brackets, its cancel, a superseded run and a close during a preview.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include "tests/support/attente_gtest.h"
#include "tests/support/application_essai.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

#include "merge/dng_fusion.h"
#include "ui/merge/merge_dialog.h"
#include "ui/merge/merge_preview_worker.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace merge_dialog_test {

namespace fs = std::filesystem;

// Finds a child widget by type and object name, so the names in these tests must match those the
// dialog sets. It uses EXPECT and not ASSERT because gtest's fatal macros need a void function; a
// missing child is reported with its name and comes back as null.
template <class T>
T* enfant(QWidget* w, const char* nom) {
    T* t = w->findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(nullptr, t) << nom;
    return t;
}

// Ids and file names count from 1, the numbering bracket() gives its files, so photos(3, folder)
// lists exactly the three DNGs written there. The default folder "/p" serves the tests that look
// at requests and widgets without starting a preview.
QList<PhotoRecord> photos(int n, const std::string& dossier = "/p") {
    QList<PhotoRecord> liste;
    for (int i = 1; i <= n; ++i) {
        PhotoRecord p;
        p.id = i;
        p.file_name = std::to_string(i) + ".dng";
        p.file_path = dossier + "/" + std::to_string(i) + ".dng";
        liste << p;
    }
    return liste;
}

// Builds the paths that photos() gives with its default folder, from the photo numbers:
// chemins({4, 5}) is "/p/4.dng", "/p/5.dng". The two helpers must keep the same pattern or the
// request comparisons fail.
std::vector<std::string> chemins(std::initializer_list<int> numeros) {
    std::vector<std::string> c;
    for (int i : numeros) c.push_back("/p/" + std::to_string(i) + ".dng");
    return c;
}

// Owns a fresh temporary folder for the life of a test. The tests declare it before the dialog, so
// the dialog is destroyed first and its merge has ended before the source files are removed.
struct Dossier {
    fs::path chemin;
    Dossier() {
        // mkdtemp writes the chosen name over the six X's, so it needs this writable string and
        // not a constant.
        std::string modele = (fs::temp_directory_path() / "dialogue-fusion-XXXXXX").string();
        chemin = ::mkdtemp(modele.data());
    }
    ~Dossier() {
        // With an error code, a failed removal is not thrown out of the destructor.
        std::error_code ec;
        fs::remove_all(chemin, ec);
    }
};

// A textured scene and its bracket ×0.25, ×1, ×4 (clipped), as float DNGs.
void bracket(const fs::path& dossier, int w, int h) {
    merge::MergeImage scene;
    scene.width = w;
    scene.height = h;
    scene.pixels.resize(std::size_t(w) * h * 3);
    // The fixed seed gives the same noise at each call, so the tests that use this scene merge the
    // same pixels on a given platform.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> bruit(0.0f, 0.05f);
    // A ramp along x, modulated by a sine along y whose phase shifts with the channel, plus noise.
    // Values run from 0.02 to below 0.02 + 0.9 + 0.05 = 0.97, so the ×1 exposure never clips,
    // while the ×4 one clips wherever the scene exceeds 0.25.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                scene.pixels[(std::size_t(y) * w + x) * 3 + c] =
                    0.02f + 0.9f * float(x) / float(w) * (0.5f + 0.5f * float(std::sin(y * 0.3 + c))) + bruit(gen);
    const float poses[3] = {0.25f, 1.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        merge::MergeImage e = scene;
        // A scene value of 0.5 becomes 0.125, 0.5 and 1.0 in the three files, the last cut down
        // from 2.0.
        for (float& v : e.pixels) v = std::min(1.0f, v * poses[k]);
        // Files are named 1.dng to 3.dng, from darkest to brightest. ASSERT is allowed here
        // because the function returns void.
        ASSERT_TRUE(merge::writeLinearFloatDng((dossier / (std::to_string(k + 1) + ".dng")).string(), e, {}, nullptr));
    }
}

TEST(MergeDialog, TextsAndDefaults) {
    arl_essai::application();
    MergeDialog d(photos(3), merge::MergeMode::Hdr);
    EXPECT_EQ(QStringLiteral("Fusionner les photos"), d.windowTitle());
    QLabel* entete = enfant<QLabel>(&d, "fusionEntete");
    EXPECT_EQ(QStringLiteral("<b>3 photos</b> sélectionnées."), entete->text());
    EXPECT_EQ(QStringLiteral("La fusion crée un DNG empilé avec les originaux, dans leur dossier."), entete->toolTip());
    // One photo takes the singular in both words of the header.
    MergeDialog une(photos(1), merge::MergeMode::Hdr);
    EXPECT_EQ(QStringLiteral("<b>1 photo</b> sélectionnée."), enfant<QLabel>(&une, "fusionEntete")->text());
    EXPECT_EQ(QStringLiteral("Aperçu non calculé"), enfant<QLabel>(&d, "fusionApercu")->text());
    auto* annuler = enfant<QPushButton>(&d, "fusionApercuAnnuler");
    EXPECT_TRUE(annuler->property("arAnnuler").toBool());
    EXPECT_EQ(QStringLiteral("Arrête le calcul de l'aperçu après l'étape en cours."), annuler->toolTip());
    // This dialog is never shown, so isVisible() would be false for all its children;
    // isVisibleTo(&d) tells whether the button itself is hidden.
    EXPECT_FALSE(annuler->isVisibleTo(&d));
    EXPECT_EQ(QStringLiteral("Fusionner"), enfant<QPushButton>(&d, "fusionFusionner")->text());
    // The stitcher is planar only: "Cylindrique" is shown but cannot be chosen.
    auto* projection = enfant<QComboBox>(&d, "fusionProjection");
    // Enabling or disabling a single combo entry goes through its item model, and the cast gives
    // null if the combo uses another kind of model.
    auto* modele = qobject_cast<QStandardItemModel*>(projection->model());
    ASSERT_NE(nullptr, modele);
    EXPECT_EQ(QStringLiteral("Cylindrique"), modele->item(1)->text());
    EXPECT_FALSE(modele->item(1)->isEnabled());
    EXPECT_EQ(QStringLiteral("projection cylindrique absente de cette version"), modele->item(1)->toolTip());
    EXPECT_EQ(0, projection->currentIndex());
    EXPECT_EQ(3, enfant<QSpinBox>(&d, "fusionPoses")->value());
}

TEST(MergeDialog, DemoIsAnHdrDialogOnFivePlaceholders) {
    arl_essai::application();
    // The demo dialog has no parent, so the caller owns it, here through the unique_ptr. The
    // listed paths are compared as text and no preview is started.
    std::unique_ptr<MergeDialog> d(MergeDialog::demo());
    EXPECT_EQ(nullptr, d->parent());
    EXPECT_EQ(merge::MergeMode::Hdr, d->mode());
    EXPECT_EQ((std::vector<std::string>{"/tmp/IMG_1000.ARW", "/tmp/IMG_1001.ARW", "/tmp/IMG_1002.ARW",
                                        "/tmp/IMG_1003.ARW", "/tmp/IMG_1004.ARW"}),
              d->request().paths);
    EXPECT_EQ(QStringLiteral("<b>5 photos</b> sélectionnées."), enfant<QLabel>(d.get(), "fusionEntete")->text());
}

TEST(MergeDialog, OptionsFollowTheMode) {
    arl_essai::application();
    // In each case, poses stands for the alignment and ghost-removal boxes, options for the
    // projection and edge combos, and pano for the count of exposures per position. Only the HDR
    // panorama needs all three.
    struct Cas {
        merge::MergeMode mode;
        bool poses, options, pano;
    };
    for (const Cas& k : {Cas{merge::MergeMode::Hdr, true, false, false}, Cas{merge::MergeMode::Panorama, false, true, false},
                         Cas{merge::MergeMode::HdrPanorama, true, true, true}}) {
        MergeDialog d(photos(4), k.mode);
        EXPECT_EQ(k.mode, d.mode());
        EXPECT_EQ(k.poses, enfant<QCheckBox>(&d, "fusionRecaler")->isEnabled());
        EXPECT_EQ(k.poses, enfant<QCheckBox>(&d, "fusionAntiFantomes")->isEnabled());
        EXPECT_EQ(k.options, enfant<QComboBox>(&d, "fusionProjection")->isEnabled());
        EXPECT_EQ(k.options, enfant<QComboBox>(&d, "fusionBords")->isEnabled());
        EXPECT_EQ(k.pano, enfant<QSpinBox>(&d, "fusionPoses")->isVisibleTo(&d));
    }
    // Changing the mode in the combo applies it and resets the preview.
    MergeDialog d(photos(4), merge::MergeMode::Hdr);
    // Puts a stale summary in place by hand, so finding it empty after the mode change proves the
    // reset without running a preview.
    enfant<QLabel>(&d, "fusionResume")->setText(QStringLiteral("ancien"));
    enfant<QComboBox>(&d, "fusionMode")->setCurrentIndex(1);
    EXPECT_EQ(merge::MergeMode::Panorama, d.mode());
    EXPECT_FALSE(enfant<QCheckBox>(&d, "fusionRecaler")->isEnabled());
    EXPECT_TRUE(enfant<QLabel>(&d, "fusionResume")->text().isEmpty());
}

TEST(MergeDialog, RequestsGroupTheHdrPanoramaByPosition) {
    arl_essai::application();
    struct Cas {
        int photos;
        int parPosition;
        std::vector<std::vector<std::string>> groupes;
    };
    // The photos are cut in list order into runs of parPosition, and the last group keeps what is
    // left: 7 photos by 3 give groups of 3, 3 and 1. An incomplete group is kept, not dropped.
    for (const Cas& k : {Cas{7, 3, {chemins({1, 2, 3}), chemins({4, 5, 6}), chemins({7})}},
                         Cas{6, 3, {chemins({1, 2, 3}), chemins({4, 5, 6})}},
                         Cas{5, 2, {chemins({1, 2}), chemins({3, 4}), chemins({5})}}}) {
        MergeDialog d(photos(k.photos), merge::MergeMode::HdrPanorama);
        enfant<QSpinBox>(&d, "fusionPoses")->setValue(k.parPosition);
        const merge::MergeRequest r = d.request();
        EXPECT_EQ(merge::MergeMode::HdrPanorama, r.mode);
        EXPECT_EQ(k.groupes, r.groups) << k.photos;
        // An HDR panorama carries its photos in groups alone; the plain panorama below does the
        // reverse, with paths filled and groups empty.
        EXPECT_TRUE(r.paths.empty());
    }
    MergeDialog d(photos(3), merge::MergeMode::Panorama);
    // Entry 1 of the edge combo turns stretching on and cropping off, as the checks on
    // stretchEdges and cropInscribed below show.
    enfant<QComboBox>(&d, "fusionBords")->setCurrentIndex(1);
    const merge::MergeRequest finale = d.request();
    // The preview request is built from the same widgets as the final one; the test expects the
    // same paths and a different preview flag.
    const merge::MergeRequest apercu = d.buildRequest(true);
    EXPECT_FALSE(finale.preview);
    EXPECT_TRUE(apercu.preview);
    EXPECT_EQ(chemins({1, 2, 3}), finale.paths);
    EXPECT_EQ(finale.paths, apercu.paths);
    EXPECT_TRUE(finale.groups.empty());
    EXPECT_FALSE(finale.pano.cropInscribed);
    EXPECT_TRUE(finale.pano.stretchEdges);
    EXPECT_EQ(0, finale.pano.projection);
    EXPECT_EQ(3.0, finale.pano.ransacThreshold);
    EXPECT_TRUE(finale.hdr.align);
    EXPECT_EQ(1.0f, finale.hdr.deghost);
    // request() reads the boxes when it is called, so the requests below see the change while
    // finale keeps its earlier values. The ghost-removal box maps to a strength, 1.0 when checked
    // and 0.0 when not.
    enfant<QCheckBox>(&d, "fusionAntiFantomes")->setChecked(false);
    enfant<QCheckBox>(&d, "fusionRecaler")->setChecked(false);
    EXPECT_EQ(0.0f, d.request().hdr.deghost);
    EXPECT_FALSE(d.request().hdr.align);
}

TEST(MergePreviewWorker, PictureIsSrgbEncodedAndClamped) {
    merge::MergeImage m;
    m.width = 5;
    m.height = 1;
    // Five RGB pixels, 15 values: some below 0 or above 1 to test the clamp, and some on both
    // sides of 0.0031308, where the sRGB curve passes from its linear part to its power part.
    m.pixels = {0.5f, 1.0f, 1.5f, -0.2f, 0.0f, 0.002f, 0.0031308f, 0.18f, 0.25f, 0.75f, 0.9f, 0.99f, 2.0f, 0.5f, -1.0f};
    const QImage q = MergePreviewWorker::toImage(m);
    ASSERT_EQ(QSize(5, 1), q.size());
    const uchar* l = q.constScanLine(0);
    for (int i = 0; i < 15; ++i) {
        const double v = std::clamp(double(m.pixels[std::size_t(i)]), 0.0, 1.0);
        // The sRGB curve worked out again here in double, then rounded to the nearest byte. For
        // 0.5 it gives about 0.7354, times 255 is 187.5, and adding 0.5 before the cut gives 188,
        // the value also checked as a constant below. The constants guard against an error shared
        // by this formula and the code under test.
        const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        EXPECT_EQ(int(e * 255 + 0.5), int(l[i])) << i;
    }
    EXPECT_EQ(188, l[0]);
    EXPECT_EQ(255, l[1]);
    EXPECT_EQ(255, l[2]);
    EXPECT_EQ(0, l[3]);
    EXPECT_EQ(0, l[14]);
    merge::MergeImage bancale = m;
    // With 14 values left for 5 × 1 × 3 = 15, the buffer no longer matches the stated size, and
    // toImage() must return a null image and not read past the end.
    bancale.pixels.pop_back();
    EXPECT_TRUE(MergePreviewWorker::toImage(bancale).isNull());
}

TEST(MergePreviewWorker, SummaryPerMode) {
    merge::MergeOutput o;
    o.image.width = 1200;
    o.image.height = 800;
    // Two entries mean two seams, and the summary adds their points: 120 + 80 = 200. The error is
    // shown with four decimals, 0.123456 as 0.1235, and the range with one, 9.96 as 10.0.
    o.seamInliers = {120, 80};
    o.seamError = 0.123456;
    o.dynamicRangeEv = 9.96;
    EXPECT_EQ(QStringLiteral("plage dynamique ≈ 10.0 IL"), MergePreviewWorker::summary(o, merge::MergeMode::Hdr));
    EXPECT_EQ(QStringLiteral("Panorama 1200×800, 2 raccords (200 points), écart 0.1235"),
              MergePreviewWorker::summary(o, merge::MergeMode::Panorama));
    // The HDR panorama joins both texts, the panorama part first.
    EXPECT_EQ(QStringLiteral("Panorama 1200×800, 2 raccords (200 points), écart 0.1235, plage dynamique ≈ 10.0 IL"),
              MergePreviewWorker::summary(o, merge::MergeMode::HdrPanorama));
}

TEST(MergeDialog, ARealHdrPreviewShowsItsPictureAndRange) {
    arl_essai::application();
    Dossier dossier;
    bracket(dossier.chemin, 240, 160);
    MergeDialog d(photos(3, dossier.chemin.string()), merge::MergeMode::Hdr);
    d.show();
    auto* calculer = enfant<QPushButton>(&d, "fusionApercuCalculer");
    auto* apercu = enfant<QLabel>(&d, "fusionApercu");
    auto* resume = enfant<QLabel>(&d, "fusionResume");
    calculer->click();
    // Checked before any event is processed, so the click itself must switch the two buttons, not
    // a later report from the worker.
    EXPECT_FALSE(calculer->isEnabled());
    EXPECT_TRUE(enfant<QPushButton>(&d, "fusionApercuAnnuler")->isVisible());
    // The macro keeps processing events while it polls, which lets the worker's queued report
    // reach the dialog. A plain sleep would never deliver it.
    QTRY_VERIFY_WITH_TIMEOUT(!d.previewRunning(), 20000);
    ASSERT_TRUE(resume->text().startsWith(QStringLiteral("plage dynamique ≈ "))) << resume->text().toStdString();
    EXPECT_TRUE(resume->text().endsWith(QStringLiteral(" IL")));
    ASSERT_FALSE(apercu->pixmap().isNull());
    EXPECT_LE(apercu->pixmap().width(), apercu->width());
    EXPECT_LE(apercu->pixmap().height(), apercu->height());
    // The scene is 240 × 160, a ratio of 1.5, which scaling to the label must keep; the tolerance
    // covers rounding to whole pixels.
    EXPECT_NEAR(1.5, double(apercu->pixmap().width()) / apercu->pixmap().height(), 0.02);
    EXPECT_TRUE(calculer->isEnabled());
    EXPECT_FALSE(enfant<QPushButton>(&d, "fusionApercuAnnuler")->isVisible());
}

TEST(MergeDialog, AFailedPreviewShowsTheReason) {
    arl_essai::application();
    // The folder does not exist, so the merge cannot read its sources and must fail.
    MergeDialog d(photos(2, "/nonexistent-dir"), merge::MergeMode::Hdr);
    d.startPreview();
    QTRY_VERIFY_WITH_TIMEOUT(!d.previewRunning(), 20000);
    EXPECT_EQ(QStringLiteral("Aperçu impossible"), enfant<QLabel>(&d, "fusionApercu")->text());
    EXPECT_FALSE(enfant<QLabel>(&d, "fusionResume")->text().isEmpty());
    // A failure must give its own reason and not pass for a cancellation, which uses this text.
    EXPECT_NE(QStringLiteral("Calcul annulé."), enfant<QLabel>(&d, "fusionResume")->text());
}

TEST(MergeDialog, CancellingAPreviewSaysSo) {
    arl_essai::application();
    Dossier dossier;
    bracket(dossier.chemin, 240, 160);
    QThreadPool& pool = taches::pool(taches::Pool::RendusInteractifs);
    // Cancelled at once, before the merge's first checkpoint can pass its
    // sources; and once the merge has ended on its thread, its picture still
    // waiting in the event queue: the cancel wins both times.
    for (const bool apresLaFusion : {false, true}) {
        SCOPED_TRACE(apresLaFusion ? "after the merge ended" : "at once");
        MergeDialog d(photos(3, dossier.chemin.string()), merge::MergeMode::Hdr);
        d.show();
        d.startPreview();
        if (apresLaFusion) {
            // Waits without processing events on purpose: the merge ends on its thread, but its
            // report stays queued for the dialog. QTRY_VERIFY here would deliver the picture
            // before the cancel and test nothing.
            QElapsedTimer t;
            t.start();
            while (pool.activeThreadCount() > 0 && t.elapsed() < 20000) QThread::yieldCurrentThread();
            ASSERT_EQ(pool.activeThreadCount(), 0);
        }
        auto* annuler = enfant<QPushButton>(&d, "fusionApercuAnnuler");
        annuler->click();
        // The button goes grey at once, so a second click has no effect while the cancel is under
        // way. This state is checked before the events that end the run are processed.
        EXPECT_FALSE(annuler->isEnabled());
        EXPECT_EQ(QStringLiteral("Annulation en cours…"), enfant<QLabel>(&d, "fusionApercu")->text());
        QTRY_VERIFY_WITH_TIMEOUT(!d.previewRunning(), 20000);
        EXPECT_EQ(QStringLiteral("Aperçu non calculé"), enfant<QLabel>(&d, "fusionApercu")->text());
        EXPECT_TRUE(enfant<QLabel>(&d, "fusionApercu")->pixmap().isNull());
        EXPECT_EQ(QStringLiteral("Calcul annulé."), enfant<QLabel>(&d, "fusionResume")->text());
        EXPECT_FALSE(annuler->isVisible());
        EXPECT_TRUE(enfant<QPushButton>(&d, "fusionApercuCalculer")->isEnabled());
    }
}

TEST(MergeDialog, ASupersededPreviewIsNeverShown) {
    arl_essai::application();
    Dossier dossier;
    bracket(dossier.chemin, 240, 160);
    MergeDialog d(photos(3, dossier.chemin.string()), merge::MergeMode::Hdr);
    // The first run is in HDR and the second in panorama, so the summary tells which one was
    // shown: an HDR summary starts with "plage dynamique", a panorama summary does not.
    d.startPreview();
    // The second run stitches the same frames: only its report may show.
    enfant<QComboBox>(&d, "fusionMode")->setCurrentIndex(1);
    d.startPreview();
    QTRY_VERIFY_WITH_TIMEOUT(!d.previewRunning(), 20000);
    const QString resume = enfant<QLabel>(&d, "fusionResume")->text();
    EXPECT_FALSE(resume.startsWith(QStringLiteral("plage dynamique"))) << resume.toStdString();
    // Nothing of the first run arrives later either.
    QCoreApplication::processEvents();
    // The text must stay as it was after the remaining events, so a late report from the first run
    // cannot overwrite the second one's.
    EXPECT_EQ(resume, enfant<QLabel>(&d, "fusionResume")->text());
}

TEST(MergeDialog, APreviewOfTheModeLeftIsNeverShown) {
    arl_essai::application();
    Dossier dossier;
    bracket(dossier.chemin, 240, 160);
    MergeDialog d(photos(3, dossier.chemin.string()), merge::MergeMode::Hdr);
    d.show();
    d.startPreview();
    // No second preview is started here: leaving the mode must be enough to discard the running
    // one, and the dialog then ends in its idle state, with no picture, no summary and no
    // cancellation message.
    enfant<QComboBox>(&d, "fusionMode")->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(!d.previewRunning(), 20000);
    auto* apercu = enfant<QLabel>(&d, "fusionApercu");
    EXPECT_EQ(QStringLiteral("Aperçu non calculé"), apercu->text());
    EXPECT_TRUE(apercu->pixmap().isNull());
    EXPECT_TRUE(enfant<QLabel>(&d, "fusionResume")->text().isEmpty());
    EXPECT_TRUE(enfant<QPushButton>(&d, "fusionApercuCalculer")->isEnabled());
    EXPECT_FALSE(enfant<QPushButton>(&d, "fusionApercuAnnuler")->isVisible());
}

TEST(MergeDialog, ClosingDuringAPreviewWaitsForItsMerge) {
    arl_essai::application();
    Dossier dossier;
    // 480 × 320 has four times the pixels of the brackets in the other tests, which leaves more of
    // the merge to run when the dialog closes.
    bracket(dossier.chemin, 480, 320);
    QThreadPool& pool = taches::pool(taches::Pool::RendusInteractifs);
    // Closed as soon as started, and once its first stage is shown: the
    // destructor cancels and waits, so nothing of the run outlives it.
    for (bool apresUneEtape : {false, true}) {
        // Held on the heap so that reset() below sets the exact moment of destruction, in the
        // middle of the run.
        auto d = std::make_unique<MergeDialog>(photos(3, dossier.chemin.string()), merge::MergeMode::Hdr);
        d->show();
        d->startPreview();
        // The wait also accepts a run that has already ended, so a merge too fast for its stage
        // text to be seen does not time out.
        if (apresUneEtape)
            QTRY_VERIFY_WITH_TIMEOUT(
                !d->previewRunning() ||
                    enfant<QLabel>(d.get(), "fusionApercu")->text() != QStringLiteral("Calcul de l'aperçu…"),
                20000);
        else
            EXPECT_TRUE(d->previewRunning());
        d.reset();
        // The pool's thread leaves its bookkeeping just after the work.
        QTRY_COMPARE_WITH_TIMEOUT(pool.activeThreadCount(), 0, 5000);
        QCoreApplication::processEvents();  // any report left queued finds no dialog
    }
}

}  // namespace merge_dialog_test
}  // namespace vantorel
