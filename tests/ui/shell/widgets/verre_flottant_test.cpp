/*
 * Tests the glass panels of the shell: the blur, the theme colours, the on/off rule, and the
 * painting of a panel over a scene. Blur tests compare bit for bit with a plain reference, while
 * painting tests render into an image and compare single pixels with a colour computed here,
 * within a small tolerance. Theme, glass mode, opacity and the published view and scene are global
 * state, so tests set them directly and the fixture puts part of them back afterwards. Dressed
 * widgets take their scene from what was last published, whereas the direct painting tests pass it
 * in.
 */
#include "tests/ui/shell/widgets/application_de_test.h"
#include "tests/ui/shell/widgets/flou_reference.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

#include <memory>
#include "tests/support/attente_evenements.h"

namespace vf = vantorel::verreflottant;

namespace {

// Premultiplied pixels drawn at random (each colour channel at most alpha).
QImage imageAuHasardVf(int w, int h, quint32 graine) {
    // The upper bound of bounded() is exclusive: alpha covers 0 to 255, and a + 1 lets a colour
    // reach alpha but not pass it. With a = 0 the colours can only be 0, which keeps the pixel
    // valid as premultiplied.
    QRandomGenerator gen(graine);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = int(gen.bounded(256));
            image.setPixel(x, y, qRgba(int(gen.bounded(a + 1)), int(gen.bounded(a + 1)), int(gen.bounded(a + 1)), a));
        }
    return image;
}

// Opaque premultiplied colour `dessous` seen through `voile`.
QRgb sousLeVoile(QColor dessous, QColor voile) {
    // Pure green under the dark veil (28, 28, 30, 150): a = 150/255 = 0.588, so red gives 16,
    // green 105 + 16.5 = 121 and blue 18.
    const double a = voile.alphaF();
    auto mix = [a](int bas, int haut) { return int(std::lround(bas * (1 - a) + haut * a)); };
    return qRgb(mix(dessous.red(), voile.red()), mix(dessous.green(), voile.green()), mix(dessous.blue(), voile.blue()));
}

// Compares alpha as well as colour, so a match with a sousLeVoile() result also requires a
// practically opaque pixel.
bool procheVf(QRgb a, QRgb b, int tolerance = 2) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}


} // namespace

class VerreFlottantTest : public arl_test::ApparenceTest {
protected:
    void TearDown() override {
        // The published view and scene outlive a fixture. Without this, the next test would start
        // with the ones left by this test.
        vf::publierScene(nullptr, nullptr);
        vantorel::verre::detail::gOpaque = true;
        ApparenceTest::TearDown();
    }

    // Glass on: studio dark theme in glass mode, transparency allowed.
    static void allumerVerre() {
        // All three values are needed: changing any one of them turns the glass off.
        vantorel::theme::detail::gTheme = 1;
        vantorel::theme::detail::gVerre = true;
        vantorel::verre::detail::gOpaque = false;
    }

    // A panel of `surface` painted into an image of the surface's size.
    static QImage peindre(QWidget* surface, QWidget* vue, const QImage& scene, double rayon, QRectF rect = {}) {
        QImage image(surface->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory. Starting transparent lets the tests read alpha
        // 0 as "nothing painted here".
        image.fill(Qt::transparent);
        QPainter p(&image);
        vf::peindrePanneau(p, surface, vue, scene, rayon, rect);
        p.end();
        // Back to straight alpha, so pixels compare directly with QColor values. The round trip
        // costs a little: 28 at alpha 150 is stored as 16 and comes back as 27, which the
        // tolerance of procheVf() absorbs.
        return image.convertToFormat(QImage::Format_ARGB32);
    }
};

TEST_F(VerreFlottantTest, BlurMatchesThreeClampedBoxPassesOnFourChannels) {
    // The image is smaller than most windows: radius 30 spans 61 samples over 23 columns and 17
    // rows, so both edges are clamped at once.
    const QImage source = imageAuHasardVf(23, 17, 7);
    // 150: past the 16-bit window sums, the general path.
    for (int rayon : {1, 2, 5, 30, 128, 150}) {
        SCOPED_TRACE(rayon);
        EXPECT_EQ(vf::flouter(source, rayon), arl_test::flouBoiteReference(source, rayon, 3));
    }
    // Full sums at the largest short window: 255 x 257 = 65535 stays 255.
    QImage blanc(40, 9, QImage::Format_ARGB32_Premultiplied);
    blanc.fill(Qt::white);
    EXPECT_EQ(vf::flouter(blanc, 128), blanc);
    // Radius 1: one pass averages 3 samples per axis; a lone pixel spreads
    // over 7 x 7 after three passes.
    QImage point(15, 15, QImage::Format_ARGB32_Premultiplied);
    point.fill(Qt::transparent);
    point.setPixel(7, 7, qRgba(255, 255, 255, 255));
    const QImage etale = vf::flouter(point, 1);
    // Three passes of radius 1 reach three pixels from x = 7, so 4 is the last one touched and 3
    // stays clear. The ideal alpha at 4 is 255 x 1/27 x 7/27, about 2.4, small but still above
    // zero after rounding.
    EXPECT_NE(qAlpha(etale.pixel(4, 7)), 0);
    EXPECT_EQ(qAlpha(etale.pixel(3, 7)), 0);
}

// A real photo at sizes whose rows and columns are neither multiples of four
// nor of sixteen bytes, blurred at the radii the library and develop scenes
// use: every pass and every edge gives the obvious blur's bits.
TEST_F(VerreFlottantTest, BlurOfARealPhotoMatchesTheReferenceAtTheScenesRadii) {
    if (!QFileInfo::exists(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG"))) GTEST_SKIP() << "test material absent: " << qPrintable(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG"));
    const QImage photo(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Nikon_D90_DSC_0010.JPG"));
    ASSERT_FALSE(photo.isNull());
    for (const QSize taille : {QSize(121, 67), QSize(66, 131)}) {
        // Ignoring the aspect ratio gives exactly the requested size. Widths and heights leave
        // remainders of 1, 2 or 3 modulo four, so code working on groups of pixels must also
        // handle its tails.
        const QImage scene = photo.scaled(taille, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int rayon : {9, 15}) {
            SCOPED_TRACE(testing::Message() << taille.width() << "x" << taille.height() << " r" << rayon);
            EXPECT_EQ(vf::flouter(scene, rayon), arl_test::flouBoiteReference(scene, rayon, 3));
        }
    }
}

TEST_F(VerreFlottantTest, BlurConvertsToPremultipliedAndLeavesNoOpCasesAlone) {
    QImage rgb(9, 5, QImage::Format_RGB888);
    rgb.fill(QColor(10, 100, 200));
    // One pixel of another colour gives the blur something to spread; a flat image would come out
    // the same at any radius.
    rgb.setPixel(4, 2, qRgb(250, 0, 0));
    const QImage flou = vf::flouter(rgb, 2);
    EXPECT_EQ(flou.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(flou, arl_test::flouBoiteReference(rgb.convertToFormat(QImage::Format_ARGB32_Premultiplied), 2, 3));

    // QImage equality includes the format, so a zero or negative radius must hand back the RGB888
    // image unconverted.
    EXPECT_EQ(vf::flouter(rgb, 0), rgb);
    EXPECT_EQ(vf::flouter(rgb, -4), rgb);
    EXPECT_TRUE(vf::flouter(QImage(), 5).isNull());
}

TEST_F(VerreFlottantTest, ColoursFollowTheLightTheme) {
    struct Cas {
        int theme;
        QColor voile, lisere, carte;
    };
    const Cas cas[] = {
        {2, QColor(250, 249, 247, 150), QColor(0, 0, 0, 22), QColor(255, 255, 255, 110)},
        {1, QColor(28, 28, 30, 150), QColor(255, 255, 255, 30), QColor(255, 255, 255, 14)},
        {0, QColor(28, 28, 30, 150), QColor(255, 255, 255, 30), QColor(255, 255, 255, 14)},
    };
    for (const Cas& c : cas) {
        // The colours are read from the theme at each call, so switching it between rows is
        // enough. Themes 0 and 1 share one set.
        vantorel::theme::detail::gTheme = c.theme;
        EXPECT_EQ(vf::voile(), c.voile);
        EXPECT_EQ(vf::lisere(), c.lisere);
        EXPECT_EQ(vf::carte(), c.carte);
    }
}

TEST_F(VerreFlottantTest, GlassIsOnOnlyInStudioDarkGlassModeWithTransparency) {
    using namespace vantorel::theme::detail;
    struct Cas {
        int theme;
        bool verre, opaque, actif;
    };
    // The first row is the only one that is on; each other row changes a single input from it.
    for (const Cas& c : {Cas{1, true, false, true}, Cas{1, true, true, false}, Cas{1, false, false, false},
                         Cas{2, true, false, false}, Cas{0, true, false, false}}) {
        gTheme = c.theme;
        gVerre = c.verre;
        vantorel::verre::detail::gOpaque = c.opaque;
        EXPECT_EQ(vf::actif(), c.actif) << c.theme << c.verre << c.opaque;
    }
}

TEST_F(VerreFlottantTest, PanelShowsThePartOfTheSceneBehindItUnderTheVeil) {
    QWidget fenetre;
    fenetre.resize(300, 200);
    auto* vue = new QWidget(&fenetre);
    vue->setGeometry(0, 0, 200, 100);
    auto* surface = new QWidget(&fenetre);
    surface->setGeometry(100, 10, 100, 60);
    // A quarter-size scene: blue on the left half of the view, green on the right.
    QImage scene(50, 25, QImage::Format_ARGB32_Premultiplied);
    scene.fill(QColor(0, 0, 255));
    for (int y = 0; y < 25; ++y)
        for (int x = 25; x < 50; ++x) scene.setPixel(x, y, qRgb(0, 255, 0));

    // Pixel (50, 30) of the surface is (150, 40) in the view, and at a quarter of the size x =
    // 37.5 in the scene, in the green half. Forgetting the surface's offset would read x = 12.5,
    // which is blue.
    const QImage panneau = peindre(surface, vue, scene, 18);
    EXPECT_TRUE(procheVf(panneau.pixel(50, 30), sousLeVoile(Qt::green, vf::voile())));
    EXPECT_EQ(qAlpha(panneau.pixel(1, 1)), 0);  // outside the rounded corner

    // A surface in another top-level window sees only the veil.
    QWidget autre;
    autre.resize(100, 60);
    // With no common window there is no position to map, so the pixel keeps the veil's own alpha
    // of 150 instead of becoming opaque.
    const QImage seul = peindre(&autre, vue, scene, 18);
    const QColor v = vf::voile();
    EXPECT_TRUE(procheVf(seul.pixel(50, 30), qRgba(v.red(), v.green(), v.blue(), v.alpha())));
    // The light border over the dark veil along the top edge.
    EXPECT_GT(qRed(seul.pixel(50, 0)), qRed(seul.pixel(50, 30)));
}

TEST_F(VerreFlottantTest, ZeroRectangleIsTheWholeSurfaceAndNegativeRadiusACapsule) {
    QWidget surface;
    surface.resize(120, 40);
    const QImage entier = peindre(&surface, nullptr, QImage(), 0);
    EXPECT_EQ(entier, peindre(&surface, nullptr, QImage(), 0, QRectF(0, 0, 120, 40)));
    EXPECT_GT(qAlpha(entier.pixel(2, 2)), 0);  // square corners

    // Pixel (3, 3) lies about 23 from the corner's centre, beyond the radius of 19.5, while (20,
    // 3) is already under the straight top edge.
    const QImage capsule = peindre(&surface, nullptr, QImage(), -1);
    EXPECT_EQ(qAlpha(capsule.pixel(3, 3)), 0);   // rounded by half the height
    EXPECT_GT(qAlpha(capsule.pixel(20, 3)), 0);
    EXPECT_EQ(capsule, peindre(&surface, nullptr, QImage(), 19.5));

    const QImage partiel = peindre(&surface, nullptr, QImage(), 4, QRectF(60, 0, 60, 40));
    EXPECT_EQ(qAlpha(partiel.pixel(30, 20)), 0);
    EXPECT_GT(qAlpha(partiel.pixel(90, 20)), 0);

    QImage rien(10, 10, QImage::Format_ARGB32_Premultiplied);
    rien.fill(Qt::transparent);
    QPainter p(&rien);
    // A null surface paints nothing, even with a working painter.
    vf::peindrePanneau(p, nullptr, nullptr, QImage(), 4);
    p.end();
    EXPECT_EQ(qAlpha(rien.pixel(5, 5)), 0);
}

TEST_F(VerreFlottantTest, DressedWidgetPaintsThePublishedSceneOnlyWhileGlassIsOn) {
    QWidget fenetre;
    fenetre.resize(200, 120);
    auto* vue = new QWidget(&fenetre);
    vue->setGeometry(0, 0, 200, 120);
    auto* panneau = new QWidget(&fenetre);
    panneau->setGeometry(20, 20, 100, 60);
    QImage scene(50, 30, QImage::Format_ARGB32_Premultiplied);
    scene.fill(QColor(255, 0, 0));

    vf::habiller(panneau, 12);
    EXPECT_DOUBLE_EQ(panneau->property("verreRayon").toDouble(), 12.0);
    vf::publierScene(vue, &scene);
    EXPECT_EQ(vf::vuePubliee(), vue);

    // grab() renders the widget without showing it. Glass is still off here, so the published
    // scene must not appear; the wider tolerance of 10 makes this negative check stricter.
    const QImage eteint = panneau->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(procheVf(eteint.pixel(50, 30), sousLeVoile(Qt::red, vf::voile()), 10));

    allumerVerre();
    const QImage allume = panneau->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(procheVf(allume.pixel(50, 30), sousLeVoile(Qt::red, vf::voile())));

    // The view goes: surfaces keep only veil and border.
    delete vue;
    // Deleting the view is enough to unpublish it; no call to publierScene() is needed.
    EXPECT_EQ(vf::vuePubliee(), nullptr);
    const QImage sansVue = panneau->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(procheVf(sansVue.pixel(50, 30), sousLeVoile(Qt::red, vf::voile()), 10));

    vf::habiller(nullptr, 3);  // ignored
}

TEST_F(VerreFlottantTest, PublishingRepaintsLiveDressedWidgets) {
    class Compteur : public QWidget {
    public:
        int peints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++peints; }
    };
    auto fenetre = std::make_unique<QWidget>();
    fenetre->resize(100, 100);
    auto* a = new Compteur;
    // Compteur declares no constructor taking a parent, so the parent is set afterwards.
    a->setParent(fenetre.get());
    auto* b = new Compteur;
    b->setParent(fenetre.get());
    vf::habiller(a, 4);
    vf::habiller(b, 4);
    vf::habiller(b, 4);  // listed twice: still fine
    fenetre->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
    QCoreApplication::processEvents();
    // Showing the window already painted the widget. Those events are processed first and the
    // count cleared, so a later paint can be put down to publishing.
    a->peints = 0;
    // b was dressed twice, so publishing must cope with a widget that is gone however often it was
    // listed.
    delete b;  // dead entries are skipped
    QImage scene(10, 10, QImage::Format_ARGB32_Premultiplied);
    vf::publierScene(fenetre.get(), &scene);
    // The repaint may arrive through the event loop, hence a bounded wait rather than an immediate
    // check.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return a->peints > 0; }, 2000));
}
