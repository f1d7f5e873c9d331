// The Auto preview dialog: navigation, its states while a photo computes,
// failures and their texts, the crop frame, closing during a computation,
// and previews of real photos through the real engine.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "auto/vues/apercu_auto_dialog.h"
#include "engine/compute/render_types.h"
#include "engine/model/develop_params.h"
#include "export/tiff_writer.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/dng_make_dng.h"
#include "tests/support/texte_qt_gtest.h"

namespace vantorel {
namespace apercudialogtest {
namespace {

// A computation that waits, once entered, until it is let go.
struct Verrou {
    std::mutex m;
    std::condition_variable cv;
    // Held from the start. A test that wants the gate open sets this to false before it builds the
    // dialog, when no other thread can see it yet.
    bool retenu = true;
    // Counts arrivals and does not go down when a computation leaves. Guarded by m, like retenu.
    int entrees = 0;

    // The count rises before the wait, so a test that reads 1 from entreesVues() knows the
    // computation is inside its callback and, while the gate is held, stays there. The predicate
    // is checked under the lock: a lacher() that came first is not lost, and the caller walks
    // straight through. Once released, the gate stays open for later callers too.
    void attendreLacher() {
        std::unique_lock<std::mutex> l(m);
        ++entrees;
        cv.notify_all();
        cv.wait(l, [this] { return !retenu; });
    }
    void lacher() {
        {
            std::lock_guard<std::mutex> l(m);
            retenu = false;
        }
        // Notified after the lock is dropped, so a woken thread can take the mutex at once.
        cv.notify_all();
    }
    // Polled from the test's thread while a computation may be raising the count, hence the lock.
    int entreesVues() {
        std::lock_guard<std::mutex> l(m);
        return entrees;
    }
};

// A 16-bit RGB TIFF of a horizontal ramp, w x h, in `dossier`.
PhotoRecord photoTiff(const QString& dossier, const QString& nom, int w = 96, int h = 64) {
    // Sixteen bits per channel, to match the writer. Red follows x/w, blue follows y/h and green
    // stays at 0.4, so in a 96 x 64 image the pixel (48, 32) is (0.5, 0.4, 0.5).
    QImage image(w, h, QImage::Format_RGBX64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor::fromRgbF(float(x) / w, 0.4f, float(y) / h));
    const QString chemin = QDir(dossier).filePath(nom);
    // The descriptor is opened and closed here; the writer just fills it. O_TRUNC lets a name be
    // used again, as the failure cases do with f.tif.
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    QString raison;
    EXPECT_TRUE(exporter::detail::ecrireTiff16(fd, image, {}, &raison)) << raison.toStdString();
    ::close(fd);
    PhotoRecord r;
    // Each photo made here has id 1, so tests with two of them tell them apart by file name or
    // index.
    r.id = 1;
    r.file_path = SharedText(chemin.toStdString());
    r.file_name = SharedText(nom.toStdString());
    r.develop_params = std::string("{}");
    return r;
}

// Points at an existing file without copying it. The caller picks the id, so that several photos
// in one list can differ.
PhotoRecord photoFichier(const std::filesystem::path& chemin, int64_t id) {
    PhotoRecord r;
    r.id = id;
    r.file_path = SharedText(chemin.string());
    r.file_name = SharedText(chemin.filename().string());
    r.develop_params = std::string("{}");
    return r;
}

// Adds one stop, on top of whatever exposure the photo already has, and reports success. It leaves
// no note, so the dialog falls back to its own "ready" text.
bool exposer(const PhotoRecord&, engine::DevelopParams* p, QList<QString>*) {
    p->exposure += 1.0;
    return true;
}

// A missing label gives "<absent>" and not an empty string; otherwise a check for empty text would
// pass on a label that does not exist.
QString texte(const QWidget& w, const char* nom) {
    auto* l = w.findChild<QLabel*>(QLatin1String(nom));
    return l != nullptr ? l->text() : QStringLiteral("<absent>");
}

// A missing widget and a property that was not set both read as false, so a true result proves
// that the view exists and holds an image.
bool prete(const QWidget& w, const char* nom) {
    QWidget* v = w.findChild<QWidget*>(QLatin1String(nom));
    return v != nullptr && v->property("imagePrete").toBool();
}

// Reads false while the property is unset. Tests poll it with QTRY_VERIFY, which keeps the event
// loop turning so that the result can reach the dialog.
bool termine(const QWidget& w) { return w.property("apercuTermine").toBool(); }

// Rec. 709 weights applied to the encoded 8-bit values, without linearising, so the result lies
// between 0 and 255. One pixel (10, 20, 30) gives 2.126 + 14.304 + 2.166 = 18.596. The image must
// have pixels, since the sum is divided by their number.
double luminanceMoyenne(const QImage& image) {
    const QImage i = image.convertToFormat(QImage::Format_RGB888);
    double somme = 0;
    for (int y = 0; y < i.height(); ++y) {
        // Fetched row by row because QImage pads its lines to four bytes: an RGB888 row of 5
        // pixels takes 16 bytes, not 15.
        const uchar* l = i.constScanLine(y);
        for (int x = 0; x < i.width(); ++x) somme += 0.2126 * l[3 * x] + 0.7152 * l[3 * x + 1] + 0.0722 * l[3 * x + 2];
    }
    return somme / (double(i.width()) * i.height());
}

class ApercuAutoDialogTest : public ::testing::Test {
protected:
    // Runs before the test body builds a dialog, since Qt widgets need an application object.
    void SetUp() override {
        essaisvues::application();
        ASSERT_TRUE(dossier.isValid());
    }
    // A computation can outlive its dialog. Waiting here keeps one from being counted by the next
    // test's calculsActifs(), and from reading the temporary folder after the fixture has removed
    // it.
    void TearDown() override { EXPECT_TRUE(ApercuAutoDialog::attendreCalculs(30000)); }
    QTemporaryDir dossier;
};

TEST_F(ApercuAutoDialogTest, AnEmptyListComputesNothing) {
    std::atomic<int> appels{0};
    ApercuAutoDialog d({}, [&](const PhotoRecord&, engine::DevelopParams*, QList<QString>*) { return ++appels > 0; },
                       false, QStringLiteral("vide"), nullptr);
    EXPECT_EQ(d.objectName(), QStringLiteral("autoApercuDialogue"));
    EXPECT_EQ(d.size(), QSize(1000, 650));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Aperçu du rendu"));
    EXPECT_FALSE(d.findChild<QToolButton*>("autoApercuPrecedente")->isEnabled());
    EXPECT_FALSE(d.findChild<QToolButton*>("autoApercuSuivante")->isEnabled());
    EXPECT_EQ(texte(d, "autoApercuNom"), QString());
    EXPECT_FALSE(d.calculEnCours());
    // Index 0 is already out of range for an empty list; the request has to be dropped without
    // starting a computation or calling the callback.
    d.afficherPhoto(0);
    EXPECT_FALSE(d.calculEnCours());
    EXPECT_EQ(ApercuAutoDialog::calculsActifs(), 0);
    EXPECT_EQ(appels.load(), 0);
}

TEST_F(ApercuAutoDialogTest, RightIsIgnoredWhilePhotoComputesThenMovesOn) {
    // Shared with the callback by value, so the gate lives as long as the last computation that
    // may still use it.
    auto verrou = std::make_shared<Verrou>();
    ApercuAutoDialog d({photoTiff(dossier.path(), "a.tif"), photoTiff(dossier.path(), "b.tif")},
                       [verrou](const PhotoRecord& r, engine::DevelopParams* p, QList<QString>* n) {
                           // Holds the first photo alone; the second computes freely, so the later
                           // wait for it can end.
                           if (r.file_name.str() == "a.tif") verrou->attendreLacher();
                           return exposer(r, p, n);
                       },
                       false, QStringLiteral("Essai"), nullptr);
    d.show();
    auto* precedent = d.findChild<QToolButton*>("autoApercuPrecedente");
    auto* suivant = d.findChild<QToolButton*>("autoApercuSuivante");
    EXPECT_EQ(texte(d, "autoApercuNom"), QStringLiteral("a.tif (1/2)"));
    EXPECT_EQ(texte(d, "autoApercuDescription"), QStringLiteral("Essai"));
    // From here the first photo is known to be inside its callback, and the "computing" states
    // below cannot change until lacher().
    QTRY_VERIFY(verrou->entreesVues() == 1);
    EXPECT_TRUE(d.calculEnCours());
    EXPECT_FALSE(termine(d));
    EXPECT_FALSE(precedent->isEnabled());
    EXPECT_FALSE(suivant->isEnabled());
    EXPECT_EQ(texte(d, "autoApercuEtat"), QStringLiteral("Calcul de l’aperçu…"));
    EXPECT_FALSE(d.findChild<QWidget*>("autoApercuAttente")->isHidden());
    // Both ways of moving on are tried while the photo is held, the key and the direct call.
    // Neither may change the index, nor be remembered for later: after the release the dialog is
    // still on a.tif.
    QTest::keyClick(&d, Qt::Key_Right);
    d.afficherPhoto(1);
    EXPECT_EQ(d.indexAffiche(), 0);
    verrou->lacher();
    QTRY_VERIFY(termine(d));
    EXPECT_EQ(texte(d, "autoApercuEtat"), QStringLiteral("Aperçu prêt."));
    EXPECT_TRUE(d.findChild<QWidget*>("autoApercuAttente")->isHidden());
    EXPECT_TRUE(prete(d, "autoApercuAvant"));
    EXPECT_TRUE(prete(d, "autoApercuApres"));
    // The buttons come back according to position: on photo 1 of 2 there is nothing before it, and
    // on 2 of 2 nothing after.
    EXPECT_FALSE(precedent->isEnabled());
    EXPECT_TRUE(suivant->isEnabled());
    QTest::keyClick(&d, Qt::Key_Right);
    EXPECT_EQ(d.indexAffiche(), 1);
    EXPECT_EQ(texte(d, "autoApercuNom"), QStringLiteral("b.tif (2/2)"));
    QTRY_VERIFY(termine(d));
    EXPECT_TRUE(precedent->isEnabled());
    EXPECT_FALSE(suivant->isEnabled());
}

TEST_F(ApercuAutoDialogTest, EmptyObjectSettingsRenderFromTheDefaults) {
    PhotoRecord r = photoTiff(dossier.path(), "vide.tif");
    r.develop_params = std::string("{}");
    ApercuAutoDialog d({r}, exposer, false, QString(), nullptr);
    QTRY_VERIFY(termine(d));
    EXPECT_EQ(d.resultat().erreur, QString());
    EXPECT_FALSE(d.resultat().avant.isNull());
    EXPECT_FALSE(d.resultat().apres.isNull());
    // The preview's longer side is capped at 1200 pixels, whichever side that is.
    EXPECT_LE(std::max(d.resultat().avant.width(), d.resultat().avant.height()), 1200);
}

TEST_F(ApercuAutoDialogTest, ACropPreviewShowsTheProposedFrameOverTheUncroppedRender) {
    ApercuAutoDialog d({photoTiff(dossier.path(), "cadre.tif", 200, 100)},
                       [](const PhotoRecord&, engine::DevelopParams* p, QList<QString>* notes) {
                           // Crop values are edge positions as fractions of the image, while the
                           // expected frame is a position and a size: width 0.75 - 0.25 = 0.5 and
                           // height 0.9 - 0.1 = 0.8. On this 200 x 100 photo that is 100 x 80
                           // pixels starting at (50, 10).
                           p->geometry.cropLeft = 0.25;
                           p->geometry.cropTop = 0.1;
                           p->geometry.cropRight = 0.75;
                           p->geometry.cropBottom = 0.9;
                           // A note left by a successful callback takes the place of the "ready"
                           // text in the state label, as checked below.
                           notes->append(QStringLiteral("Sujet centré"));
                           return true;
                       },
                       true, QStringLiteral("Recadrage"), nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Aperçu du recadrage"));
    auto* caseCadre = d.findChild<QCheckBox*>("autoApercuCadre");
    ASSERT_NE(caseCadre, nullptr);
    EXPECT_TRUE(caseCadre->isChecked());
    EXPECT_FALSE(caseCadre->isHidden());
    QTRY_VERIFY(termine(d));
    const ResultatApercu& r = d.resultat();
    EXPECT_EQ(texte(d, "autoApercuEtat"), QStringLiteral("Sujet centré"));
    EXPECT_NEAR(r.cadre.x(), 0.25, 1e-9);
    EXPECT_NEAR(r.cadre.y(), 0.1, 1e-9);
    EXPECT_NEAR(r.cadre.width(), 0.5, 1e-9);
    EXPECT_NEAR(r.cadre.height(), 0.8, 1e-9);
    ASSERT_FALSE(r.apresSansRecadrage.isNull());
    // The crop keeps half the width, so equal widths would mean that the crop was applied to both
    // renders or to neither.
    EXPECT_GT(r.apresSansRecadrage.width(), r.apres.width());
    EXPECT_EQ(texte(d, "autoApercuLegendeAvant"), QStringLiteral("Cadre proposé"));
    // The frame is drawn white on black over the uncropped render.
    d.show();
    QWidget* avant = d.findChild<QWidget*>("autoApercuAvant");
    const QImage vue = avant->grab().toImage();
    // Repeats the view's layout: the render is fitted with its proportions kept, then centred. For
    // a 400 x 400 view and a 2:1 render the target is 400 x 200, so the frame's left edge falls at
    // x0 = 0 + 0.25 * 400 = 100, and the probe at y = 100 + 0.5 * 200 = 200.
    const QSizeF cible = QSizeF(r.apresSansRecadrage.size()).scaled(QSizeF(avant->size()), Qt::KeepAspectRatio);
    const double x0 = (avant->width() - cible.width()) / 2 + 0.25 * cible.width();
    const int y = int((avant->height() - cible.height()) / 2 + 0.5 * cible.height());
    // grab() returns device pixels while the positions above are in logical ones; at a ratio of 2,
    // x = 100 is read at 200.
    const qreal echelle = vue.devicePixelRatio();
    // Probes the left edge at mid-height, a point on the frame's side and well away from its
    // corners.
    EXPECT_EQ(vue.pixelColor(int(x0 * echelle), int(y * echelle)), QColor(Qt::white));
    // Checked without any waiting: unticking the box must swap the caption at once, with an image
    // still in the view.
    caseCadre->setChecked(false);
    EXPECT_EQ(texte(d, "autoApercuLegendeAvant"), QStringLiteral("Avant"));
    EXPECT_TRUE(prete(d, "autoApercuAvant"));
}

TEST_F(ApercuAutoDialogTest, ARetouchingPreviewNeverShowsTheFrameBox) {
    ApercuAutoDialog d({photoTiff(dossier.path(), "r.tif")}, exposer, false, QString(), nullptr);
    EXPECT_TRUE(d.findChild<QCheckBox*>("autoApercuCadre")->isHidden());
    QTRY_VERIFY(termine(d));
    // The uncropped render exists to carry the crop frame, so a retouching preview leaves it null.
    EXPECT_TRUE(d.resultat().apresSansRecadrage.isNull());
    EXPECT_EQ(texte(d, "autoApercuLegendeAvant"), QStringLiteral("Avant"));
}

TEST_F(ApercuAutoDialogTest, FailuresShowTheirTextsAndBlankViews) {
    // One way for a preview to fail, with the text expected in the state label. The cases share
    // the checks at the end of the loop, so a new one needs no more than a row in the table.
    struct Cas {
        const char* nom;
        std::string reglages;
        // When set, the record's path is turned to a file that does not exist, after the photo has
        // been written under its normal name.
        bool fichierAbsent;
        ApercuAutoDialog::Calcul calcul;
        QString attendu;  // empty: any non-empty text
    };
    const std::vector<Cas> cas = {
        {"notes", "{}", false,
         [](const PhotoRecord&, engine::DevelopParams*, QList<QString>* n) {
             // Two notes, to show that they are joined by a line break in the order they were
             // added.
             n->append(QStringLiteral("Pas de visage"));
             n->append(QStringLiteral("Horizon introuvable"));
             return false;
         },
         QStringLiteral("Pas de visage\nHorizon introuvable")},
        {"sans notes", "{}", false, [](const PhotoRecord&, engine::DevelopParams*, QList<QString>*) { return false; },
         QStringLiteral("L\u2019aperçu n\u2019a pas pu être calculé.")},
        {"exception", "{}", false,
         [](const PhotoRecord&, engine::DevelopParams*, QList<QString>*) -> bool {
             // Thrown inside the computation. It has to be caught there and shown as a fixed text;
             // the exception's own message does not reach the label.
             throw std::runtime_error("calcul");
         },
         QStringLiteral("Le calcul de l\u2019aperçu a échoué.")},
        {"illisibles", "{\"exposure\": ", false, exposer, QStringLiteral("Les réglages de cette photo sont illisibles.")},
        {"original absent", "{}", true, exposer, QString()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        PhotoRecord r = photoTiff(dossier.path(), QStringLiteral("f.tif"));
        // The "illisibles" case stops in the middle of a JSON object, so parsing fails and the
        // preview ends in an error even though its callback would have succeeded.
        r.develop_params = c.reglages;
        if (c.fichierAbsent) r.file_path = SharedText(dossier.filePath("absent.tif").toStdString());
        // Built in crop mode on purpose: a failure has no frame to show, so the caption must read
        // "Avant" and not "Cadre proposé".
        ApercuAutoDialog d({r}, c.calcul, true, QString(), nullptr);
        QTRY_VERIFY(termine(d));
        if (c.attendu.isEmpty())
            EXPECT_FALSE(texte(d, "autoApercuEtat").isEmpty());
        else
            EXPECT_EQ(texte(d, "autoApercuEtat"), c.attendu);
        // The label and the result must carry the same text, so code that reads either one learns
        // the same reason.
        EXPECT_EQ(d.resultat().erreur, texte(d, "autoApercuEtat"));
        EXPECT_FALSE(prete(d, "autoApercuAvant"));
        EXPECT_FALSE(prete(d, "autoApercuApres"));
        EXPECT_EQ(texte(d, "autoApercuLegendeAvant"), QStringLiteral("Avant"));
    }
}

TEST_F(ApercuAutoDialogTest, FileNamesAndReasonsAreShownAsPlainText) {
    // Markup is planted in the three texts that come from outside the dialog: the file name, the
    // callback's note and the description.
    ApercuAutoDialog d({photoTiff(dossier.path(), "<b>gras<b>.tif")},
                       [](const PhotoRecord&, engine::DevelopParams*, QList<QString>* n) {
                           n->append(QStringLiteral("<i>raison</i>"));
                           return false;
                       },
                       false, QStringLiteral("<u>x</u>"), nullptr);
    QTRY_VERIFY(termine(d));
    // A QLabel left on automatic format would interpret these tags, hiding them and changing the
    // look of the text; PlainText shows them as typed.
    for (const char* nom : {"autoApercuNom", "autoApercuEtat", "autoApercuDescription"})
        EXPECT_EQ(d.findChild<QLabel*>(nom)->textFormat(), Qt::PlainText) << nom;
    EXPECT_EQ(texte(d, "autoApercuNom"), QStringLiteral("<b>gras<b>.tif (1/1)"));
}

TEST_F(ApercuAutoDialogTest, ClosingDuringAComputationNeitherBlocksNorRendersFurther) {
    auto verrou = std::make_shared<Verrou>();
    QElapsedTimer chrono;
    qint64 fermeture = -1;
    {
        ApercuAutoDialog d({photoTiff(dossier.path(), "a.tif")},
                           [verrou](const PhotoRecord& r, engine::DevelopParams* p, QList<QString>* n) {
                               verrou->attendreLacher();
                               return exposer(r, p, n);
                           },
                           false, QString(), nullptr);
        // exec() blocks, so the closing is queued first and runs inside its event loop. It waits
        // until the computation is held in the callback, then rejects the dialog.
        QTimer::singleShot(0, &d, [&] {
            QTRY_VERIFY(verrou->entreesVues() == 1);
            d.reject();
        });
        d.exec();
        // Started once exec() has returned, so what gets measured is the dialog's destruction, the
        // place where a join on the computation would show.
        chrono.start();
    }
    fermeture = chrono.elapsed();
    // The computation is still held: the dialog went without waiting for it.
    EXPECT_LT(fermeture, 1000);
    // The dialog is gone but its computation still counts as active, which proves that it was
    // really running during the close.
    EXPECT_EQ(ApercuAutoDialog::calculsActifs(), 1);
    // Must come before the wait: a held computation cannot finish, and attendreCalculs would use
    // up its whole delay.
    verrou->lacher();
    EXPECT_TRUE(ApercuAutoDialog::attendreCalculs(30000));
}

TEST_F(ApercuAutoDialogTest, ClosingWhileABigRawIsPreviewedReturnsAtOnceAndTheWorkStops) {
    const std::filesystem::path source = std::filesystem::path(ARL_TESTDATA_DIR) / "jpeg/Nikon_D3100_DSC_0007.JPG";
#ifdef ARL_DNG_NIKON_24MPX
    static const std::filesystem::path dng = testsupport::copierDngConstruit(ARL_DNG_NIKON_24MPX, "apercu-24mpx");
    (void)source;
#else
    static const std::filesystem::path dng = testsupport::ecrireDngMakeDng(source, "6000x4000", "apercu-24mpx");
#endif
    // An empty path means that no DNG could be made; the test is skipped, not failed.
    if (dng.empty()) GTEST_SKIP() << "make-dng absent";
    auto verrou = std::make_shared<Verrou>();
    // The gate is open here and serves as a signal: it tells when the callback was reached without
    // holding the work back.
    verrou->retenu = false;
    QElapsedTimer chrono;
    qint64 fermeture = -1;
    {
        ApercuAutoDialog d({photoFichier(dng, 1)},
                           [verrou](const PhotoRecord& r, engine::DevelopParams* p, QList<QString>* n) {
                               verrou->attendreLacher();
                               return exposer(r, p, n);
                           },
                           false, QString(), nullptr);
        QTimer::singleShot(0, &d, [&] {
            QTRY_VERIFY(verrou->entreesVues() == 1);
            // Started before reject(), unlike in the test above, so the time covers the rejection,
            // the return of exec() and the destruction together.
            chrono.start();
            d.reject();
        });
        d.exec();
    }
    fermeture = chrono.elapsed();
    EXPECT_LT(fermeture, 200);
    // The work notices the cancellation (before, during or after the decode) and ends soon after.
    EXPECT_TRUE(ApercuAutoDialog::attendreCalculs(2000));
    RecordProperty("fermeture_ms", int(fermeture));
    // The clock was not restarted, so this figure also counts from the rejection and includes the
    // closing time.
    RecordProperty("fin_du_calcul_ms", int(chrono.elapsed()));
}

TEST(RenderOutputToQImage, KeepsThePixelsAndRefusesFailedRenders) {
    engine::RenderOutput o;
    o.width = 2;
    o.height = 1;
    // Three bytes per pixel, left to right: 2 x 1 pixels need exactly 6.
    o.rgb = {10, 20, 30, 200, 100, 50};
    const QImage i = renderOutputToQImage(o);
    ASSERT_FALSE(i.isNull());
    EXPECT_EQ(i.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(i.pixelColor(1, 0), QColor(200, 100, 50));
    engine::RenderOutput court = o;
    // Five bytes for a size that needs six: the conversion must refuse, since reading on would run
    // past the buffer.
    court.rgb.pop_back();
    EXPECT_TRUE(renderOutputToQImage(court).isNull());
    engine::RenderOutput erreur = o;
    // The pixels are complete here; the error text alone must be enough to refuse them.
    erreur.error = "refus";
    EXPECT_TRUE(renderOutputToQImage(erreur).isNull());
    EXPECT_TRUE(renderOutputToQImage(engine::RenderOutput()).isNull());
}

TEST_F(ApercuAutoDialogTest, RealPhotosComeOutBrighterForOneStopMore) {
    const std::filesystem::path donnees(ARL_TESTDATA_DIR);
    const std::vector<std::filesystem::path> fichiers = {donnees / "raw/colorchart.dng",
                                                         donnees / "jpeg/Nikon_D3100_DSC_0007.JPG",
                                                         donnees / "jpeg/Canon_EOS_RP__MG_0633.JPG"};
    for (const auto& f : fichiers)
        if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " absent";
    std::vector<PhotoRecord> photos;
    for (std::size_t i = 0; i < fichiers.size(); ++i) photos.push_back(photoFichier(fichiers[i], int64_t(i + 1)));
    ApercuAutoDialog d(photos, exposer, false, QString(), nullptr);
    for (std::size_t i = 0; i < fichiers.size(); ++i) {
        SCOPED_TRACE(fichiers[i].filename().string());
        // The first photo starts with the dialog. Later ones are requested after the previous wait
        // has ended, because a request made during a computation is ignored.
        if (i > 0) d.afficherPhoto(int(i));
        // The index is tested along with the end flag, so that a finished state left by the
        // previous photo cannot pass for this one. The long delay leaves room for real decoding.
        QTRY_VERIFY_WITH_TIMEOUT(termine(d) && d.indexAffiche() == int(i), 60000);
        const ResultatApercu& r = d.resultat();
        ASSERT_EQ(r.erreur, QString());
        ASSERT_FALSE(r.avant.isNull());
        EXPECT_LE(std::max(r.avant.width(), r.avant.height()), 1200);
        // The margin, 5 on a scale of 0 to 255, keeps a mere rounding difference between the two
        // renders from passing as one stop more.
        EXPECT_GT(luminanceMoyenne(r.apres), luminanceMoyenne(r.avant) + 5.0);
    }
}

}  // namespace
}  // namespace apercudialogtest
}  // namespace vantorel
