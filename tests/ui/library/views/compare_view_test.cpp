/*
 * Drives a CompareView through its public calls, keys and mouse, and checks the state and picture
 * of its two sides. A side waits (EnAttente), may show a preview read ahead (Apercu), then ends
 * with its full render (Complet) or as Indisponible. Renders finish in the background, so the
 * tests wait with attendreQue before they look at results. Tests of previews first store one in a
 * temporary pyramid cache, call prechargerApercu and wait for apercuEnReserve before the step that
 * should use it. Image cache keys tell whether a picture was kept or replaced.
 */
#include "ui/library/views/compare_view.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/resources/catalog_resources.h"
#include "engine/preview/faithful_preview.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/services_vignettes.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// Writes a plain JPEG named after the id and returns a record for it. Calling again with the same
// id overwrites the file, which the pan test relies on. A failed write marks the test as failed,
// yet the record is still returned.
PhotoRecord compareJpeg(const QTemporaryDir& dossier, qint64 id, int w, int h) {
    const QString chemin = dossier.filePath(QStringLiteral("c%1.jpg").arg(id));
    EXPECT_TRUE(uni(w, h, qRgb(90, 120, 150)).save(chemin, "JPG", 90));
    PhotoRecord r;
    r.id = id;
    r.file_path = chemin.toStdString();
    r.file_name = "c" + std::to_string(id) + ".jpg";
    r.width = w;
    r.height = h;
    return r;
}

class CompareTest : public VuesTest {
protected:
    // Waits until neither side has a render under way. It says nothing about success: a side can
    // be at rest as Complet, Indisponible or, in review mode, EnAttente.
    static bool repos(const CompareView& vue) {
        return arl_attente::attendreQue([&] { return !vue.renduEnCours(0) && !vue.renduEnCours(1); }, 120000);
    }
    // GoogleTest builds a new fixture for each test, so files with the same id in different tests
    // do not meet.
    QTemporaryDir dossier;
};

// Stepping from pair (A, B) to (A, C): A, settled, keeps its full render and
// starts nothing; C, whose faithful preview was read ahead, shows it at once
// and its full render then replaces it. A preview read ahead for other
// settings than the photo's is not shown.
TEST_F(CompareTest, APairStepKeepsTheSideThatStaysAndShowsAPreviewReadAhead) {
    QTemporaryDir cache;
    // Kept in a variable of its own because the options receive only its bare pointer; the bytes
    // must outlive that line.
    const QByteArray dossierCache = QFile::encodeName(cache.path());
    const engine::testopt::Variables options{{"ARL_CACHE_APERCUS", dossierCache.constData()}};
    installerServicesVignettes();
    const PhotoRecord a = compareJpeg(dossier, 1, 320, 240);
    const PhotoRecord b = compareJpeg(dossier, 2, 320, 240);
    PhotoRecord c;
    c.id = 3;
    c.file_path = std::string(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG");
    c.file_name = "Olympus_C-5050_PB180005.JPG";
    const QImage photo(QString::fromStdString(c.file_path));
    ASSERT_FALSE(photo.isNull());
    PreviewPyramid::Config conf;
    conf.cacheDir = cache.path();
    // The preview goes to the same folder as the option names, under the photo's path, so that the
    // view's read ahead can find it.
    PreviewPyramid(conf).storeRenderedPreview(QString::fromStdString(c.file_path), photo.scaledToWidth(1600));

    CompareView vue;
    vue.resize(1000, 800);
    vue.setPhotos(a, b);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(0) == CompareView::Complet; }, 120000));
    // Side 0 being complete says nothing about side 1, whose render of b may still be running.
    ASSERT_TRUE(repos(vue));
    // The cache key identifies the image data. Equal keys after the step prove that the picture
    // was kept and not rendered again to the same pixels.
    const qint64 imageA = vue.cote(0).image.cacheKey();
    vue.prechargerApercu(c);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.apercuEnReserve(c.id); }, 120000));

    vue.setPhotos(a, c);
    EXPECT_EQ(vue.cote(0).image.cacheKey(), imageA);
    EXPECT_EQ(vue.etatCote(0), CompareView::Complet);
    EXPECT_FALSE(vue.renduEnCours(0));
    EXPECT_EQ(vue.etatCote(1), CompareView::Apercu);
    // Remembered to show later that the full render replaced the preview.
    const qint64 apercu = vue.cote(1).image.cacheKey();
    EXPECT_EQ(vue.cote(1).image.width(), 1280);  // the pyramid's level for the compare view's side
    EXPECT_TRUE(vue.renduEnCours(1));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(1) == CompareView::Complet; }, 120000));
    EXPECT_NE(vue.cote(1).image.cacheKey(), apercu);

    // Other settings: the preview read ahead is not theirs.
    PhotoRecord c2 = c;
    // Same id and same file as c, but with an exposure of 1: the id alone must not be enough to
    // match a preview.
    c2.develop_params = std::string(R"({"exposure":1})");
    vue.setPhotos(b, c2);
    EXPECT_EQ(vue.etatCote(1), CompareView::EnAttente);
    ASSERT_TRUE(repos(vue));
    installerServicesApercus({});
}

TEST_F(CompareTest, SideRectanglesInBothLayouts) {
    struct Case {
        const char* nom;
        bool une;
        int reserve;
        QRect cote0, cote1;
    };
    // Without a reserve, each side takes (1000 - 2) / 2 = 499 pixels, with a 2-pixel gap at x 499
    // and 500. With panels the widths add up to 28 + 467 + 10 + 467 + 28 = 1000. The review
    // rectangle is centred, with 135 pixels on either side.
    const Case cases[] = {
        {"plain, two photos", false, 0, QRect(QPoint(0, 0), QPoint(498, 799)), QRect(QPoint(501, 0), QPoint(999, 799))},
        {"panels, two photos", false, 100, QRect(28, 100, 467, 500), QRect(505, 100, 467, 500)},
        {"panel, review", true, 100, QRect(135, 65, 730, 570), QRect()},
    };
    const PhotoRecord p = compareJpeg(dossier, 1, 64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        CompareView vue;
        vue.resize(1000, 800);
        // The reserve is set before the photos so that the view is laid out with it from the
        // start.
        vue.reserveBas = c.reserve;
        vue.poserPhotos(p, p, c.une);
        EXPECT_EQ(vue.halfRect(0), c.cote0);
        // In review mode there is no second side to check, and the empty rectangle of that case is
        // not compared.
        if (!c.une) EXPECT_EQ(vue.halfRect(1), c.cote1);
        // Lets the renders end before the view goes out of scope and the next case starts.
        ASSERT_TRUE(repos(vue));
    }
}

TEST_F(CompareTest, PanLimitsFollowTheLargerImage) {
    // The limits fit half the excess of the image over the side plus 40, in whole numbers and not
    // below 0. For 3000 x 2000: 2533 / 2 + 40 = 1306 and 1500 / 2 + 40 = 790. For 400 x 300: -67 /
    // 2 + 40 = 7, and -200 / 2 + 40 is negative, so 0.
    struct Case {
        QSize image;
        QPoint limite;
    };
    // Sides of 467 x 500 (panel layout in 1000 x 800 with a 100 px reserve);
    // the fast decode of the full render halves the files.
    const Case cases[] = {{{3000, 2000}, {1306, 790}}, {{400, 300}, {7, 0}}};
    for (const Case& c : cases) {
        CompareView vue;
        vue.resize(1000, 800);
        vue.reserveBas = 100;
        const PhotoRecord a = compareJpeg(dossier, 1, 2 * c.image.width(), 2 * c.image.height());
        vue.setPhotos(a, a);
        ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(0) == CompareView::Complet; }, 120000));
        // The expected limits hold only for this decoded size, so another size must stop the test
        // here.
        ASSERT_EQ(vue.cote(0).image.size(), c.image);
        // Far beyond the limits, with opposite signs, so that one call checks the positive bound
        // across and the negative one down.
        vue.poserDecalage(QPoint(100000, -100000));
        vue.clampPan();
        EXPECT_EQ(vue.decalage(), QPoint(c.limite.x(), -c.limite.y()));
        ASSERT_TRUE(repos(vue));
    }
}

TEST_F(CompareTest, KeysInPairAndReviewModes) {
    CompareView vue;
    vue.resize(800, 600);
    const PhotoRecord a = compareJpeg(dossier, 1, 300, 200), b = compareJpeg(dossier, 2, 200, 300);
    vue.setPhotos(a, b);
    QSignalSpy navigation(&vue, &CompareView::navigationDemandee), notes(&vue, &CompareView::ratingRequested),
        drapeaux(&vue, &CompareView::flagRequested), fermee(&vue, &CompareView::closed);
    // With two photos the arrows choose the active side, and the rating and flag keys then apply
    // to that side's photo.
    QTest::keyClick(&vue, Qt::Key_Right);
    EXPECT_EQ(vue.coteActif(), 1);
    QTest::keyClick(&vue, Qt::Key_2);
    QTest::keyClick(&vue, Qt::Key_U);
    // Checked with an assertion because indexing an empty spy would abort the program.
    ASSERT_EQ(notes.size(), 1);
    // The signal carries the photo's id, then the rating: photo 2 gets 2.
    EXPECT_EQ(notes[0], (QList<QVariant>{qint64(2), 2}));
    EXPECT_EQ(drapeaux[0], (QList<QVariant>{qint64(2), 0}));
    EXPECT_TRUE(navigation.isEmpty());
    // Space twice: back to fitted with the pan reset; a drag in fitted mode does not pan.
    QTest::keyClick(&vue, Qt::Key_Space);
    EXPECT_FALSE(vue.ajuste());
    // A pan that is not zero, so that the reset by the second Space can be seen.
    vue.poserDecalage(QPoint(5, 5));
    QTest::keyClick(&vue, Qt::Key_Space);
    EXPECT_TRUE(vue.ajuste());
    EXPECT_EQ(vue.decalage(), QPoint());
    // The press lands in the left half and so makes side 0 active, even though the drag that
    // follows moves nothing.
    QTest::mousePress(&vue, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&vue, QPoint(160, 130));
    QTest::mouseRelease(&vue, Qt::LeftButton, {}, QPoint(160, 130));
    EXPECT_EQ(vue.decalage(), QPoint());
    EXPECT_EQ(vue.coteActif(), 0);
    ASSERT_TRUE(repos(vue));

    // Review mode with a single photo: the arrows now ask for the previous or next photo, as -1 or
    // 1, and the active side stays 0.
    vue.setPhoto(b);
    EXPECT_TRUE(vue.unePhoto());
    QTest::keyClick(&vue, Qt::Key_Left);
    QTest::keyClick(&vue, Qt::Key_Right);
    ASSERT_EQ(navigation.size(), 2);
    EXPECT_EQ(navigation[0][0].toInt(), -1);
    EXPECT_EQ(navigation[1][0].toInt(), 1);
    EXPECT_EQ(vue.coteActif(), 0);
    QTest::keyClick(&vue, Qt::Key_G);
    EXPECT_EQ(fermee.size(), 1);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(0) == CompareView::Complet; }, 120000));
    ASSERT_TRUE(repos(vue));
    EXPECT_EQ(vue.etatCote(1), CompareView::EnAttente) << "review mode never loads side 1";
    // The same photo with a new rating: the side must take the rating over from the record.
    PhotoRecord change = b;
    change.rating = 5;
    vue.updatePhoto(change);
    EXPECT_EQ(vue.cote(0).note, 5);
}

TEST_F(CompareTest, AnUnreadableFileIsUnavailableWithItsReason) {
    CompareView vue;
    vue.resize(800, 600);
    const QString faux = dossier.filePath(QStringLiteral("faux.jpg"));
    QFile f(faux);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Plain text under a .jpg name: the file exists and can be read, but does not decode as an
    // image.
    f.write("pas une image");
    f.close();
    PhotoRecord r;
    r.id = 7;
    r.file_path = faux.toStdString();
    r.file_name = "faux.jpg";
    // The develop settings are not valid JSON either, so this record has both a bad file and bad
    // settings.
    r.develop_params = "{ pas du json";
    const PhotoRecord bonne = compareJpeg(dossier, 8, 120, 80);
    vue.setPhotos(r, bonne);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(1) == CompareView::Complet; }, 120000));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(0) == CompareView::Indisponible; }, 120000));
    EXPECT_FALSE(vue.cote(0).erreur.isEmpty());
    EXPECT_TRUE(vue.cote(0).image.isNull());
    // Looked at again after side 0 has failed: one side's failure must not disturb the other.
    EXPECT_EQ(vue.etatCote(1), CompareView::Complet);
    // Alone, its reason stays the view's tooltip (a full render elsewhere
    // puts the help back).
    vue.setPhoto(r);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(0) == CompareView::Indisponible; }, 120000));
    EXPECT_EQ(vue.toolTip(), vue.cote(0).erreur);
    EXPECT_EQ(CompareView::texteDeRepli(CompareView::Indisponible), QStringLiteral("Rendu indisponible"));
    // Painting must also work for a side that has no image at all.
    EXPECT_FALSE(vue.grab().isNull());
}

// A preview read ahead comes with its copy at the side's drawn size, made
// off the UI thread, and the paint copies that copy's pixels into place.
TEST_F(CompareTest, ASidesPictureIsScaledOnceForItsPlaceAndCopiedThere) {
    QTemporaryDir cache;
    const QByteArray dossierCache = QFile::encodeName(cache.path());
    const engine::testopt::Variables options{{"ARL_CACHE_APERCUS", dossierCache.constData()}};
    installerServicesVignettes();
    const PhotoRecord a = compareJpeg(dossier, 1, 320, 240);
    PhotoRecord c;
    c.id = 3;
    c.file_path = std::string(ARL_TESTDATA_DIR "/jpeg/Olympus_C-5050_PB180005.JPG");
    c.file_name = "Olympus_C-5050_PB180005.JPG";
    const QImage photo(QString::fromStdString(c.file_path));
    ASSERT_FALSE(photo.isNull());
    PreviewPyramid::Config conf;
    conf.cacheDir = cache.path();
    PreviewPyramid(conf).storeRenderedPreview(QString::fromStdString(c.file_path), photo.scaledToWidth(1600));

    CompareView vue;
    vue.resize(1000, 800);
    vue.setPhotos(a, a);
    ASSERT_TRUE(repos(vue));
    vue.prechargerApercu(c);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.apercuEnReserve(c.id); }, 120000));
    vue.setPhotos(a, c);
    ASSERT_EQ(vue.etatCote(1), CompareView::Apercu);
    const QRect cote = vue.halfRect(1);
    // The size the picture takes in its side with its proportions kept: a 1280 x 960 image in a
    // side of 499 x 800 would become 499 x 374.
    const QSize taille = vue.cote(1).image.size().scaled(cote.size(), Qt::KeepAspectRatio);
    const QImage dessinee = vue.imageDessinee(1);
    // In device pixels, at the screen's ratio.
    const qreal dpr = vue.devicePixelRatioF();
    // The copy is made for device pixels: the same 499 x 374 at ratio 2 would need 998 x 748.
    const QSize pixels = (QSizeF(taille) * dpr).toSize();
    ASSERT_EQ(dessinee.size(), pixels);
    EXPECT_EQ(dessinee.devicePixelRatio(), dpr);
    // The same smooth scaling and format as the view must use, or the pixels would differ slightly
    // and the comparison would fail.
    EXPECT_EQ(dessinee, vue.cote(1)
                            .image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32));

    // The grab makes the view paint itself although it is not shown.
    const QImage ecran = vue.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(vue.imageDessinee(1).cacheKey(), dessinee.cacheKey());  // drawn as made, not scaled again
    // The picture is centred in its side, with whole-number halves. An error of one pixel here
    // would show in the comparison below, whose columns include both edges of the picture.
    const QPoint origine(cote.left() + (cote.width() - taille.width()) / 2,
                         cote.top() + (cote.height() - taille.height()) / 2);
    const QPoint depart = (QPointF(origine) * dpr).toPoint();
    // Rows above the caption band, across the whole width of the picture.
    for (int y : {0, pixels.height() / 3, pixels.height() / 2})
        for (int x : {0, 1, pixels.width() / 2, pixels.width() - 1})
            EXPECT_EQ(ecran.pixel(depart + QPoint(x, y)), dessinee.pixel(x, y)) << x << ", " << y;

    // Hidden, the view starts the full render at once.
    EXPECT_FALSE(vue.completDiffere(1));
    // The full render comes with its own copy at the same place.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(1) == CompareView::Complet; }, 120000));
    // The full render can have another size than the preview, so the expected size is worked out
    // again from the current image.
    EXPECT_EQ(vue.imageDessinee(1).size(),
              (QSizeF(vue.cote(1).image.size().scaled(cote.size(), Qt::KeepAspectRatio)) * dpr).toSize());
    EXPECT_NE(vue.imageDessinee(1).cacheKey(), dessinee.cacheKey());
}

// Shown, a step to a preview read ahead paints it before the side's full
// render starts, so that the two do not share the processors; the render
// then follows on its own.
TEST_F(CompareTest, AShownStepPaintsThePreviewBeforeTheFullRenderStarts) {
    QTemporaryDir cache;
    const QByteArray dossierCache = QFile::encodeName(cache.path());
    const engine::testopt::Variables options{{"ARL_CACHE_APERCUS", dossierCache.constData()}};
    installerServicesVignettes();
    const PhotoRecord a = compareJpeg(dossier, 1, 320, 240);
    const PhotoRecord b = compareJpeg(dossier, 2, 300, 200);
    PreviewPyramid::Config conf;
    conf.cacheDir = cache.path();
    // The photo's own pixels serve as its preview; this test is about the order of the steps and
    // not about the image.
    PreviewPyramid(conf).storeRenderedPreview(QString::fromStdString(b.file_path),
                                              QImage(QString::fromStdString(b.file_path)));
    CompareView vue;
    vue.resize(800, 500);
    // Being visible is what makes the difference: the hidden view of the previous test starts its
    // full render at once.
    vue.show();
    vue.setPhotos(a, a);
    ASSERT_TRUE(repos(vue));
    vue.prechargerApercu(b);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.apercuEnReserve(b.id); }, 120000));
    vue.setPhotos(a, b);
    ASSERT_EQ(vue.etatCote(1), CompareView::Apercu);
    // The full render is put off, yet renduEnCours already counts it. A wait on repos therefore
    // covers a deferred render too.
    EXPECT_TRUE(vue.completDiffere(1));
    EXPECT_TRUE(vue.renduEnCours(1));
    EXPECT_FALSE(vue.completDiffere(0));  // the side that stays has nothing to do
    // repaint paints at once, and the event round after it lets the deferred render start.
    vue.repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(vue.completDiffere(1));
    ASSERT_TRUE(arl_attente::attendreQue([&] { return vue.etatCote(1) == CompareView::Complet; }, 120000));
    EXPECT_FALSE(vue.renduEnCours(1));
}

TEST_F(CompareTest, TheSplitLineStopsUnderTheModeLine) {
    CompareView vue;
    vue.resize(1000, 600);
    const PhotoRecord p = compareJpeg(dossier, 1, 64, 48);
    vue.setPhotos(p, p);
    ASSERT_TRUE(repos(vue));
    const QImage image = vue.grab().toImage();
    const qreal r = image.devicePixelRatio();
    const QColor ligne = theme::detail::gJetons.raised;
    // (1000 - 2) / 2 = 499, the first column of the gap between the sides.
    const int x = (vue.width() - 2) / 2;
    const QRect plaque = vue.rectIndication();
    // The plate must cross the line's column, otherwise the loop at the end would prove nothing.
    ASSERT_TRUE(plaque.contains(x, plaque.center().y()));
    // The line runs below the plate, never through it.
    EXPECT_EQ(image.pixelColor(int(x * r), int((plaque.bottom() + 20) * r)), ligne);
    // Starts and ends 2 pixels inside the plate, which leaves its edge out of the check.
    for (int y = plaque.top() + 2; y <= plaque.bottom() - 2; ++y)
        EXPECT_NE(image.pixelColor(int(x * r), int(y * r)), ligne) << y;
}

}  // namespace
}  // namespace vantorel
