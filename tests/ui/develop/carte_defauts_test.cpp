// The defects map: its blur, its amplification, and how the view shows it.

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

QImage uni(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// One channel is enough on a map whose three channels are equal, which the noise test checks pixel
// by pixel.
int gris(const QImage& m, int x, int y) { return qRed(m.pixel(x, y)); }

// The map computed the slow way: each box mean summed afresh.
QImage carteDirecte(const QImage& source, double seuil) {
    // The radius comes from the tested code, so this reference checks the blur and the
    // amplification; the radius has its own test.
    const int w = source.width(), h = source.height(), r = rayonCarteDefauts(w);
    std::vector<double> l(size_t(w) * h), t(l.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = source.pixel(x, y);
            // The weights add up to 1, so a grey pixel keeps its level: 100 gives 100.
            l[size_t(y) * w + x] = 0.2126f * qRed(p) + 0.7152f * qGreen(p) + 0.0722f * qBlue(p);
        }
    std::vector<double> m = l;
    // Passes go across, down, across, down. Two box means in a direction make a tent that reaches
    // 2r pixels each way.
    for (int passe = 0; passe < 4; ++passe) {
        const bool horizontale = passe % 2 == 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double s = 0;
                for (int k = -r; k <= r; ++k) {
                    // Past an edge the border pixel is repeated, so each sum has 2r + 1 terms and
                    // the divisor stays right at the borders.
                    const int xx = horizontale ? std::clamp(x + k, 0, w - 1) : x;
                    const int yy = horizontale ? y : std::clamp(y + k, 0, h - 1);
                    s += m[size_t(yy) * w + xx];
                }
                t[size_t(y) * w + x] = s / (2 * r + 1);
            }
        // A pass must read only the finished result of the one before, hence two buffers swapped;
        // l stays unblurred for the final difference.
        m.swap(t);
    }
    // The deviation that shows as white: 1.5 levels at threshold 0, 12.75 at 50, 24 at 100. A
    // threshold of 150 is clamped and also gives 24.
    const double echelle = std::clamp(seuil, 0.0, 100.0) * 0.225 + 1.5;
    QImage sortie(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Capped before the conversion, then truncated: at threshold 0 a deviation of 0.75
            // gives 127.5, stored as 127.
            const int v = int(std::min(std::fabs(l[size_t(y) * w + x] - m[size_t(y) * w + x]) / echelle * 255, 255.0));
            sortie.setPixel(x, y, qRgb(v, v, v));
        }
    return sortie;
}

TEST(CarteDefauts, RadiusFollowsTheWidth) {
    // The values match width / 200 held between 2 and 12: 1000 gives 5, while 4000 would give 20
    // and stops at 12.
    const std::pair<int, int> cas[] = {{4, 2}, {399, 2}, {400, 2}, {1000, 5}, {2400, 12}, {4000, 12}};
    for (const auto& [largeur, rayon] : cas) EXPECT_EQ(rayonCarteDefauts(largeur), rayon) << largeur;
}

TEST(CarteDefauts, MatchesTheDirectBoxMeansOnNoise) {
    // A fixed seed gives the same noise on each run, so a failure can be reproduced.
    QRandomGenerator alea(7);
    // 5,000 columns go in bands of columns: their edges must not show; a
    // map of more than 4 MB is written past the caches, by four pixels at
    // a time after an unaligned start.
    const std::pair<int, int> tailles[] = {{37, 23}, {812, 23}, {5000, 23}, {2101, 520}};
    // At 4 bytes a pixel, 2101 x 520 makes 4,370,080 bytes, over the 4 MB mark; the 23-row images
    // stay far below it.
    for (const auto& [w, h] : tailles) {
        SCOPED_TRACE(w);
        QImage source(w, h, QImage::Format_RGB32);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < w; ++x) source.setPixel(x, y, qRgb(alea.bounded(256), alea.bounded(256), alea.bounded(256)));
        // The direct map reads 4 * (2r + 1) values per pixel, which is slow on the tall image, so
        // that one gets a single threshold. On the others, 150 covers the clamp above 100.
        const std::vector<double> seuils = h > 100 ? std::vector<double>{37.0} : std::vector<double>{0, 37, 100, 150};
        for (const double seuil : seuils) {
            const QImage a = carteDefauts(source, seuil);
            const QImage b = carteDirecte(source, seuil);
            ASSERT_EQ(a.size(), source.size());
            EXPECT_EQ(a.format(), QImage::Format_RGB32);
            int ecart = 0;
            int teintes = 0;  // pixels not an opaque grey
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < w; ++x) {
                    ecart = std::max(ecart, std::abs(gris(a, x, y) - gris(b, x, y)));
                    const QRgb p = a.pixel(x, y);
                    teintes += qGreen(p) != qRed(p) || qBlue(p) != qRed(p) || qAlpha(p) != 255;
                }
            // One level is allowed because truncation turns a tiny rounding difference into a
            // whole step, such as 127.999 against 128.
            EXPECT_LE(ecart, 1) << seuil;
            EXPECT_EQ(teintes, 0) << seuil;
        }
    }
}

TEST(CarteDefauts, SmallUniformAndSpotImages) {
    // A side of 3 pixels, in either direction, gives a null map, as does a null source.
    EXPECT_TRUE(carteDefauts(uni(3, 100, qRgb(9, 9, 9)), 0).isNull());
    EXPECT_TRUE(carteDefauts(uni(100, 3, qRgb(9, 9, 9)), 0).isNull());
    EXPECT_TRUE(carteDefauts(QImage(), 0).isNull());
    // The mean of a flat image is its own level, so the map must be exactly black even at
    // threshold 0, the strongest amplification.
    const QImage plat = carteDefauts(uni(50, 40, qRgb(120, 60, 200)), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(plat.pixel(x, y), qRgb(0, 0, 0));

    QImage point = uni(60, 60, qRgb(0, 0, 0));
    point.setPixel(30, 30, qRgb(255, 255, 255));
    const QImage m = carteDefauts(point, 50);
    // With radius 2 the centre keeps 0.2 * 0.2 = 0.04 of the point, a mean of 10.2; the deviation
    // of 244.8 is far above 12.75. Three pixels aside the mean is 255 * 0.08 * 0.2 = 4.08, which
    // gives 81. The blur reaches 4 pixels, so (5, 5) stays black.
    EXPECT_EQ(gris(m, 30, 30), 255);
    EXPECT_GT(gris(m, 33, 30), 0);  // the halo
    EXPECT_LT(gris(m, 33, 30), 255);
    EXPECT_EQ(gris(m, 5, 5), 0);

    // Threshold 0: a deviation of a level and a half is already white.
    QImage faible = uni(60, 60, qRgb(100, 100, 100));
    faible.setPixel(30, 30, qRgb(102, 102, 102));
    // The deviation is 2 * 0.96 = 1.92 levels: above 1.5, hence white, but 1.92 / 24 * 255 gives
    // only 20 at threshold 100.
    EXPECT_EQ(gris(carteDefauts(faible, 0), 30, 30), 255);
    EXPECT_LT(gris(carteDefauts(faible, 100), 30, 30), 30);
}

// Starts each test with the heal tool and the defects view both on and no map asked for yet. The
// view is declared after the catalogue and so is destroyed first.
class VueDefauts : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(photo(*c, dossier.file("a.dng")));
        QImage image = uni(200, 100, qRgb(90, 90, 90));
        image.setPixel(50, 50, qRgb(250, 250, 250));
        arl_dev::poserImageEcran(*vue, image, 1, 1);
        vue->outil<OutilCorrecteur>().poserActif(true);
        vue->calques().poserDefautsActifs(true);
    }
    std::shared_ptr<Catalog> c;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(VueDefauts, TheMapOfTheDisplayedImageIsShownInHealModeOnly) {
    // Both switches are on, yet nothing counts as visible until a map exists.
    EXPECT_FALSE(vue->defectsVisible());
    vue->outil<OutilCorrecteur>().defauts().lancer();
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->canvas().masqueDefauts().isNull(); }));
    // The bright pixel stands about 154 levels above its surroundings, so it is white at any
    // threshold.
    EXPECT_EQ(gris(vue->canvas().masqueDefauts(), 50, 50), 255);
    EXPECT_TRUE(vue->defectsVisible());
    vue->outil<OutilCorrecteur>().poserActif(false);
    EXPECT_FALSE(vue->defectsVisible());
    vue->outil<OutilCorrecteur>().poserActif(true);
    // A source too small keeps the map on screen.
    const QImage avant = vue->canvas().masqueDefauts();
    arl_dev::poserImageEcran(*vue, uni(3, 100, qRgb(1, 1, 1)), 2, 2);
    vue->outil<OutilCorrecteur>().defauts().lancer();
    // The old map stays in place, so waiting for a non-null mask would return at once; equal keys
    // show that the new request was dealt with.
    ASSERT_TRUE(arl_dev::attendre([&] { return vue->calques().cleDefautsAffiches() == vue->calques().cleDefautsDemandes(); }));
    // Equal cache keys mean the very same image data, not just a map that looks alike.
    EXPECT_EQ(vue->canvas().masqueDefauts().cacheKey(), avant.cacheKey());
}

TEST_F(VueDefauts, AMapFinishedAfterTheViewWasSwitchedOffIsDropped) {
    vue->outil<OutilCorrecteur>().defauts().lancer();
    // Switched off before this test processes any events, so the first map's result arrives with
    // the view already off. The second launch is made in that state.
    vue->calques().poserDefautsActifs(false);
    vue->outil<OutilCorrecteur>().defauts().lancer();
    ASSERT_TRUE(taches::attendreTout(10000));
    // The tasks are over, but results may still be queued for this thread; the events are
    // processed twice in case handling one posts another.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vue->canvas().masqueDefauts().isNull());
    EXPECT_EQ(vue->calques().cleDefautsAffiches(), 0);
}

}  // namespace
}  // namespace vantorel
