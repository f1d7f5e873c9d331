/*
 * Follows a backdrop from the source image to the stretched pixmap painted under the host. The
 * image is reduced, padded and blurred on a background pool, delivered to the interface thread by
 * a queued call, toned for the theme, then scaled a little larger than the host. A key identifies
 * each image in the cache, and a ticket tells the latest request from outdated ones, so tests must
 * let the pool finish and then run the event loop before they look at a result. Other cases
 * inspect the repainting of registered surfaces, the application filter and the destruction of a
 * backdrop during a blur.
 */
#include "tests/ui/shell/widgets/application_de_test.h"
#include "tests/ui/shell/widgets/flou_reference.h"

#include "ui/shell/widgets/fond_verre.h"
#include "ui/tasks/taches.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include "tests/support/attente_evenements.h"

using vantorel::FondVerre;
namespace fv = vantorel::fondverre;

namespace {

QImage uniformeFv(int w, int h, QColor couleur) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(couleur);
    return image;
}

// A photo-like gradient, so that blurs of different sizes differ.
QImage degradeFv(int w, int h, int graine) {
    // The seed shifts red and fills blue, so images made with different seeds stay different after
    // blurring: seeds 20 and 30 keep a uniform blue of 20 and 30.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 255 / w + graine) & 255, y * 255 / h, graine & 255));
    return image;
}


} // namespace

class FondVerreTest : public arl_test::ApparenceTest {
protected:
    void SetUp() override {
        ApparenceTest::SetUp();
        hote = std::make_unique<QWidget>();
        hote->resize(200, 100);
        // The host owns the backdrop as its Qt parent; the raw pointer must not be used once the
        // host is gone.
        fond = new FondVerre(hote.get());
    }
    void TearDown() override {
        // Let late background results land while the objects still exist.
        QThreadPool::globalInstance()->waitForDone();
        // Waiting for the pool ends the jobs, but their results are queued calls that are
        // delivered here, before the host is reset.
        QCoreApplication::processEvents();
        hote.reset();
        ApparenceTest::TearDown();
    }
    // Waits until the background blurs are back and delivered.
    void attendreCalculs() {
        // The blurs run on this pool. Its end only guarantees that the results are queued, hence
        // the event turn that follows.
        vantorel::taches::pool(vantorel::taches::Pool::RendusInteractifs).waitForDone();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> hote;
    FondVerre* fond = nullptr;
};

TEST_F(FondVerreTest, ToneTableMapsBlackAndWhiteByTheme) {
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    // Three different channels show that each goes through the table on its own; the next pixel,
    // with alpha 40, must come out opaque.
    image.setPixel(2, 0, qRgba(100, 10, 1, 255));
    image.setPixel(3, 0, qRgba(200, 200, 200, 40));
    struct Cas {
        bool clair;
        int noir, blanc, cent, dix, un, deuxCents;
    };
    // The light theme squeezes 0 to 255 into 165 to 254, the dark one into 0 to 115. For example,
    // 200 becomes 235 in light and 90 in dark.
    for (const Cas& c : {Cas{true, 165, 254, 200, 169, 165, 235}, Cas{false, 0, 115, 45, 5, 0, 90}}) {
        SCOPED_TRACE(c.clair);
        const QImage ton = fv::tonner(image, c.clair);
        EXPECT_EQ(ton.format(), QImage::Format_RGB32);
        EXPECT_EQ(ton.pixel(0, 0), qRgb(c.noir, c.noir, c.noir));
        EXPECT_EQ(ton.pixel(1, 0), qRgb(c.blanc, c.blanc, c.blanc));
        EXPECT_EQ(ton.pixel(2, 0), qRgb(c.cent, c.dix, c.un));
        EXPECT_EQ(qAlpha(ton.pixel(3, 0)), 255);
    }
    EXPECT_TRUE(fv::tonner(QImage(), true).isNull());
}

TEST_F(FondVerreTest, BackdropBlurScalesPadsAndBlursAsSpecified) {
    // The longer side is brought to 192, so 400 x 200 becomes 192 x 96. The pad is 0.18 x 192 =
    // 34.56, rounded to 35 on each side: 192 + 70 = 262 and 96 + 70 = 166.
    const QImage source = degradeFv(400, 200, 3);
    const QImage flou = fv::flouter(source);
    ASSERT_EQ(flou.size(), QSize(262, 166));  // 192 x 96 plus a pad of 35
    EXPECT_EQ(flou.format(), QImage::Format_RGB32);

    const QImage petit = source.scaled(192, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    // The expected input of the blur, rebuilt by hand. The pad repeats the nearest edge pixel:
    // column 0 clamps to 0, and column 261 gives 226, clamped to 191.
    QImage borde(262, 166, QImage::Format_RGB32);
    for (int y = 0; y < 166; ++y)
        for (int x = 0; x < 262; ++x)
            borde.setPixel(x, y, petit.pixel(std::clamp(x - 35, 0, 191), std::clamp(y - 35, 0, 95)));
    // Radius 16 is a window of 33 samples, run three times. The comparison is exact, so a fast
    // blur that rounds differently fails.
    EXPECT_EQ(flou, arl_test::flouBoiteReference(borde, 16, 3));

    // Portrait, and a pad rounded half away from zero: 108 x 192 -> 0.18 x 192 = 34.56 -> 35.
    EXPECT_EQ(fv::flouter(degradeFv(90, 160, 1)).size(), QSize(108 + 70, 192 + 70));
    EXPECT_TRUE(fv::flouter(QImage()).isNull());
}

TEST_F(FondVerreTest, ShowBlursInTheBackgroundOnceAndCachesTheResult) {
    QSignalSpy change(fond, &FondVerre::fondChange);
    fond->montrer(1, degradeFv(300, 200, 1));
    // The count rises when the job is launched, not when it ends, so it can be read before the
    // event loop runs.
    EXPECT_EQ(fond->calculsLances(), 1);
    EXPECT_EQ(fond->cleEnCours(), 1);
    fond->montrer(1, degradeFv(300, 200, 1));  // already being computed
    EXPECT_EQ(fond->calculsLances(), 1);
    // The wait runs the event loop, without which the queued result would never arrive.
    ASSERT_TRUE(change.wait(5000));
    EXPECT_EQ(fond->cleAffichee(), 1);
    EXPECT_EQ(fond->cleEnCours(), -1);
    EXPECT_TRUE(fond->enCache(1));
    EXPECT_EQ(fond->flou(), fv::flouter(degradeFv(300, 200, 1)));
    EXPECT_EQ(fond->ton(), fv::tonner(fond->flou(), false));

    fond->montrer(1, degradeFv(300, 200, 1));  // the key shown: nothing
    EXPECT_EQ(fond->calculsLances(), 1);
    EXPECT_EQ(change.count(), 1);

    // Clears what is shown but keeps the cache, which is why key 1 can come back below without a
    // new job.
    fond->aucune();
    EXPECT_EQ(fond->cleAffichee(), -1);
    EXPECT_TRUE(fond->flou().isNull());
    EXPECT_FALSE(fond->couleurMoyenne().isValid());
    EXPECT_EQ(change.count(), 2);
    fond->aucune();  // nothing shown: no signal
    EXPECT_EQ(change.count(), 2);

    // A cached key comes back at once, without a background job, even with a null image.
    fond->montrer(1, QImage());
    EXPECT_EQ(change.count(), 3);
    EXPECT_EQ(fond->cleAffichee(), 1);
    EXPECT_EQ(fond->calculsLances(), 1);

    // Forcing always starts a blur, but not for a null image.
    fond->montrer(1, QImage(), true);
    EXPECT_EQ(fond->calculsLances(), 1);
    // Forced on a key both shown and cached: the new image has to replace the old result.
    fond->montrer(1, degradeFv(300, 200, 2), true);
    EXPECT_EQ(fond->calculsLances(), 2);
    attendreCalculs();
    EXPECT_EQ(fond->flou(), fv::flouter(degradeFv(300, 200, 2)));

    fond->montrer(9, QImage());  // unknown key, nothing to blur
    EXPECT_EQ(fond->calculsLances(), 2);
}

TEST_F(FondVerreTest, OnlyTheLatestOfTwoQuickRequestsIsShownBothAreCached) {
    QSignalSpy change(fond, &FondVerre::fondChange);
    fond->montrer(2, degradeFv(300, 200, 20));
    fond->montrer(3, degradeFv(300, 200, 30));
    EXPECT_EQ(fond->calculsLances(), 2);
    attendreCalculs();
    // Both jobs finish, but the first carries an outdated ticket when it lands, so it fills the
    // cache without emitting the signal.
    EXPECT_EQ(change.count(), 1);
    EXPECT_EQ(fond->cleAffichee(), 3);
    EXPECT_EQ(fond->flou(), fv::flouter(degradeFv(300, 200, 30)));
    EXPECT_TRUE(fond->enCache(2));
    EXPECT_TRUE(fond->enCache(3));

    // An outdated ticket only fills the cache; a null result is dropped.
    fond->adopter(fond->jeton() - 1, 4, degradeFv(10, 10, 4));
    EXPECT_TRUE(fond->enCache(4));
    EXPECT_EQ(fond->cleAffichee(), 3);
    fond->adopter(fond->jeton(), 5, QImage());
    EXPECT_FALSE(fond->enCache(5));
    EXPECT_EQ(change.count(), 1);
}

TEST_F(FondVerreTest, CacheKeepsTheTwentyFourMostRecentBackdrops) {
    // Thirty keys for 24 places: 0 to 5 are evicted and 6 is the oldest one kept.
    for (long long cle = 0; cle < 30; ++cle) fond->adopter(fond->jeton(), cle, uniformeFv(4, 4, Qt::gray));
    EXPECT_EQ(fond->tailleCache(), 24);
    EXPECT_FALSE(fond->enCache(5));
    EXPECT_TRUE(fond->enCache(6));
    EXPECT_TRUE(fond->enCache(29));
}

TEST_F(FondVerreTest, BackdropIsTonedForTheThemeAndRetonedOnRefresh) {
    QSignalSpy change(fond, &FondVerre::fondChange);
    fond->poserFlou(uniformeFv(8, 8, QColor(200, 200, 200)));
    EXPECT_FALSE(fond->clair());
    // The dark tone of 200, as in the tone table test.
    EXPECT_EQ(fond->couleurMoyenne(), QColor(90, 90, 90));
    // The first backdrop has nothing to fade from, so it is fully visible at once.
    EXPECT_DOUBLE_EQ(fond->opacite(), 1.0);
    EXPECT_FALSE(fond->fonduEnCours());

    // Writing the theme variable notifies nobody; actualiser is what makes the backdrop take it
    // into account.
    vantorel::theme::detail::gTheme = 2;
    fond->actualiser();
    EXPECT_TRUE(fond->clair());
    // 235 is the light tone of the original 200. Toning the already darkened 90 again would give
    // another value, so the blurred image must be kept beside the toned one.
    EXPECT_EQ(fond->couleurMoyenne(), QColor(235, 235, 235));
    EXPECT_EQ(fond->flou(), uniformeFv(8, 8, QColor(200, 200, 200)));
    EXPECT_EQ(change.count(), 2);
}

TEST_F(FondVerreTest, StretchCoversTheHostAndIsRebuiltOnlyOutsideItsRange) {
    fond->poserFlou(degradeFv(60, 40, 5));
    QImage vu = fond->fondSousHote();
    ASSERT_EQ(vu.size(), QSize(200, 100));
    // 115 % of the host: 200 x 100 gives 230 x 115. The margin lets the host grow a little before
    // a new scaling is needed.
    EXPECT_EQ(fond->tailleEtirement(), QSize(230, 115));

    QPixmap pixmap;
    // An impossible size, so the first call has to build the pixmap.
    QSize taille(-1, -1);
    const QImage ton = fond->ton();
    fond->etire(ton, pixmap, taille);
    EXPECT_EQ(pixmap.size(), QSize(230, 115));
    // A copied QPixmap shares this key until its content is replaced, so equal keys below mean
    // that nothing was rebuilt.
    const qint64 cle = pixmap.cacheKey();

    struct Cas {
        QSize hote;
        bool garde;
    };
    // Kept while w <= 230 <= 1.5 w and h <= 115 <= 1.5 h.
    for (const Cas& c : {Cas{{220, 110}, true}, Cas{{154, 77}, true}, Cas{{152, 100}, false}, Cas{{240, 100}, false},
                         Cas{{200, 116}, false}}) {
        SCOPED_TRACE(std::to_string(c.hote.width()) + "x" + std::to_string(c.hote.height()));
        // Each case starts from copies of the 230 x 115 stretch, so a rebuild in one case does not
        // affect the next. At 154 wide, 1.5 x 154 = 231 still covers 230; at 152 the limit is 228
        // and the stretch is rebuilt.
        QPixmap p = pixmap;
        QSize t = taille;
        hote->resize(c.hote);
        fond->etire(ton, p, t);
        EXPECT_EQ(p.cacheKey() == cle, c.garde);
        // Integer division truncates: 152 x 115 / 100 = 174.
        EXPECT_EQ(t, c.garde ? QSize(230, 115) : QSize(c.hote.width() * 115 / 100, c.hote.height() * 115 / 100));
        EXPECT_EQ(p.size(), t);
    }

    fond->etire(QImage(), pixmap, taille);
    EXPECT_TRUE(pixmap.isNull());
    fond->poserFlou(QImage());
    EXPECT_TRUE(fond->fondSousHote().isNull());
}

TEST_F(FondVerreTest, StretchedBackdropIsTheCentreOfTheScaledImage) {
    // Left half black, right half white: the host sees the middle of it.
    QImage source(100, 50, QImage::Format_RGB32);
    source.fill(Qt::black);
    for (int y = 0; y < 50; ++y)
        for (int x = 50; x < 100; ++x) source.setPixel(x, y, qRgb(255, 255, 255));
    hote->resize(100, 50);
    QPixmap p;
    QSize t;
    fond->etire(source, p, t);
    const QImage etire = p.toImage();
    // 50 x 115 / 100 = 57.5, truncated to 57.
    EXPECT_EQ(etire.size(), QSize(115, 57));
    // Both samples lie far from the black and white boundary near column 57, where smooth scaling
    // could mix the two.
    EXPECT_EQ(qRed(etire.pixel(5, 28)), 0);
    EXPECT_EQ(qRed(etire.pixel(110, 28)), 255);
}

TEST_F(FondVerreTest, SurfacesAreRepaintedSparingTheirChildrenWhereAsked) {
    class Surface : public QWidget {
    public:
        QRegion derniere;

    protected:
        // Records the exact region Qt asks to repaint, which is how the test sees whether the
        // child's area was spared.
        void paintEvent(QPaintEvent* e) override { derniere = e->region(); }
    };
    hote->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hote.get()));
    auto* surface = new Surface;
    surface->setParent(hote.get());
    surface->setGeometry(0, 0, 100, 50);
    auto* enfant = new QWidget(surface);
    enfant->setGeometry(10, 10, 20, 20);
    surface->show();
    enfant->show();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !surface->derniere.isEmpty(); }, 2000));  // first paint done

    fond->inscrire(surface, true);
    EXPECT_TRUE(fond->surfaceInscrite(surface));
    // Emptied so that the wait below ends on the new paint and not on the one already recorded.
    surface->derniere = QRegion();
    fond->repeindreSurfaces();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !surface->derniere.isEmpty(); }, 2000));
    // (20, 20) lies inside the child, which covers 10 to 29 in both directions; (50, 40) lies on
    // the bare surface.
    EXPECT_FALSE(surface->derniere.contains(QPoint(20, 20)));
    EXPECT_TRUE(surface->derniere.contains(QPoint(50, 40)));

    fond->inscrire(surface, false);  // overwritten
    surface->derniere = QRegion();
    fond->repeindreSurfaces();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !surface->derniere.isEmpty(); }, 2000));
    EXPECT_TRUE(surface->derniere.contains(QPoint(20, 20)));

    delete surface;
    // A deleted surface must leave the register by itself, or the repaint below would reach a
    // dangling pointer.
    EXPECT_FALSE(fond->surfaceInscrite(surface));
    fond->inscrire(nullptr, true);
    fond->repeindreSurfaces();  // nothing left to repaint
}

TEST_F(FondVerreTest, ExclusionsAndTheApplicationFilterLetEverythingPass) {
    fond->exclure(hote.get(), [] { return QRect(0, 0, 10, 10); });
    EXPECT_EQ(fond->nombreExclusions(), 1);
    fond->suivreLesSurgissantes();
    fond->suivreLesSurgissantes();  // once
    auto* champ = new QLineEdit(hote.get());
    fond->inscrire(champ, true);
    hote->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hote.get()));
    // The typed keys cross the application filter, and the field is a registered surface too;
    // neither may swallow them.
    QTest::keyClicks(champ, "ab");
    EXPECT_EQ(champ->text(), "ab");
    delete fond;  // removes the application filter
    // The host no longer owns a backdrop, so the fixture's pointer is cleared to keep it from
    // dangling.
    fond = nullptr;
    QTest::keyClicks(champ, "c");
    EXPECT_EQ(champ->text(), "abc");
}

TEST_F(FondVerreTest, ResultForADestroyedBackdropIsDropped) {
    auto* autre = new FondVerre(hote.get());
    autre->montrer(7, degradeFv(300, 200, 7));
    // Deleted before the event loop runs, so the result cannot have been delivered yet, whether or
    // not the blur has ended.
    delete autre;
    attendreCalculs();  // the queued call finds no object and does nothing
    // The fixture's own backdrop must not receive the other one's result, neither on display nor
    // in its cache.
    EXPECT_EQ(fond->cleAffichee(), -1);
    EXPECT_EQ(fond->tailleCache(), 0);
}
