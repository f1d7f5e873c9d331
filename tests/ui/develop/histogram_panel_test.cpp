/*
 * Checks the histogram panel at two levels: the static functions that turn an image into clipping
 * counts, bins, lamp states and curves, and the live panel that computes them in the background.
 * With a live panel, an image goes in through setImage, and the results are read once
 * histogrammeChange has fired or calculEnCours has turned false. Images of a single colour put all
 * their pixels in one bin per curve, which lets the expected values be worked out by hand. The
 * later cases cover what happens when images overlap, the photo changes or the panel dies during a
 * computation, then the texts, the mouse areas and the animation.
 */
#include "tests/ui/develop/core_support.h"

#include "ui/develop/histogram_panel.h"
#include "ui/shell/widgets/theme.h"
#include "platform/fenetre_native.h"

#include <QImage>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <numeric>

namespace vantorel {
namespace {

using H = HistogramPanel;

QImage uniHisto(int w, int h, QColor c, QImage::Format f = QImage::Format_RGB888) {
    // The constructor leaves the pixels uninitialised, so the fill is required.
    QImage im(w, h, f);
    im.fill(c);
    return im;
}

// The type of the starting value is the type of the sum: quint64(0) keeps the addition in 64 bits.
quint64 somme(const std::array<quint32, 256>& a) { return std::accumulate(a.begin(), a.end(), quint64(0)); }

// The counts read pixel by pixel through QImage::pixel.
H::ClipCounts comptesDeReference(const QImage& image) {
    H::ClipCounts c;
    c.total = quint64(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixel() converts from whatever format the image has, which makes this count
            // independent of the memory layout that countClipping has to handle.
            const QRgb p = image.pixel(x, y);
            const int v[3] = {qRed(p), qGreen(p), qBlue(p)};
            for (int k = 0; k < 3; ++k) {
                // Only the exact ends count, each channel on its own: a pixel (0, 100, 255) adds
                // one to shadows[0] and one to highlights[2].
                c.shadows[k] += v[k] == 0;
                c.highlights[k] += v[k] == 255;
            }
        }
    return c;
}

class HistogrammeTest : public arl_dev::DevTest {};

TEST_F(HistogrammeTest, ClippingCountsMatchAPixelByPixelCountInEveryFormat) {
    // Odd widths leave padded rows and pixels after the last full block.
    for (QSize taille : {QSize(1, 1), QSize(5, 3), QSize(17, 4), QSize(333, 7), QSize(1000, 3)}) {
        QImage source(taille, QImage::Format_RGB32);
        // Seeded by the width, so a given size draws from the same number sequence on every run
        // and a failure can be repeated.
        QRandomGenerator alea(taille.width());
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                // Ends are common, so every lane sees some.
                auto canal = [&] {
                    // One draw in four gives 0 and one in four gives 255; the rest are uniform
                    // over 0 to 255. Uniform draws alone would leave the smallest images almost
                    // without clipped pixels.
                    const quint32 r = alea.bounded(4);
                    return r == 0 ? 0 : r == 1 ? 255 : int(alea.bounded(256));
                };
                source.setPixel(x, y, qRgb(canal(), canal(), canal()));
            }
        for (QImage::Format f : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32,
                                 QImage::Format_RGBA8888, QImage::Format_Grayscale8}) {
            const QImage image = source.convertToFormat(f);
            SCOPED_TRACE(std::to_string(taille.width()) + " " + std::to_string(int(f)));
            // The reference is taken from the converted image, not from the source, so rounding in
            // the conversion to grey cannot cause a difference.
            const H::ClipCounts attendu = comptesDeReference(image), lu = H::countClipping(image);
            EXPECT_EQ(lu.total, attendu.total);
            EXPECT_EQ(lu.shadows, attendu.shadows);
            EXPECT_EQ(lu.highlights, attendu.highlights);
        }
    }
    EXPECT_EQ(H::countClipping(QImage()).total, 0u);
}

TEST_F(HistogrammeTest, LampsLightAboveOneThousandthOfThePixels) {
    QImage image = uniHisto(1000, 1000, QColor(120, 120, 120));
    // One full row is 1000 pixels out of 1000000, exactly the 0.001 limit. The comparison is
    // strict, so the lamp waits for the 1001st pixel, added below.
    for (int x = 0; x < 1000; ++x) image.setPixelColor(x, 0, QColor(255, 120, 120));
    H::ClipState e = H::clipState(H::countClipping(image), 0.001);
    EXPECT_FALSE(e.anyHighlights);  // exactly 0.1 %: off
    image.setPixelColor(0, 1, QColor(255, 120, 120));
    e = H::clipState(H::countClipping(image), 0.001);
    EXPECT_TRUE(e.anyHighlights);
    // Flags are kept per channel: only red reaches 255, green stays at 120.
    EXPECT_TRUE(e.highlights[0]);
    EXPECT_FALSE(e.highlights[1]);
    EXPECT_FALSE(e.anyShadows);
    EXPECT_FALSE(H::clipState(H::ClipCounts(), 0.001).anyShadows);  // no pixel, no verdict

    // The histogram form counts its luminance pixels.
    const H::Histogram noir = H::computeHistogram(uniHisto(4, 4, Qt::black));
    const H::ClipState n = H::clipState(noir, 0.001);
    EXPECT_TRUE(n.anyShadows);
    // Luminance has no channels of its own, so its verdict is copied to all three flags.
    EXPECT_EQ(n.shadows, (std::array<bool, 3>{true, true, true}));
    EXPECT_FALSE(n.anyHighlights);
    // The limit becomes 0 pixels, and the 16 black ones exceed it.
    EXPECT_TRUE(H::clipState(noir, -1.0).anyShadows);  // a negative fraction counts as 0
}

TEST_F(HistogrammeTest, CurvesShareOneScaleSetByTheInnerBins) {
    // All black: every curve zero but the end bin, capped at 1.
    H::Trace t = H::traceNormalisee(H::computeHistogram(uniHisto(4, 4, Qt::black)));
    // No inner bin is filled here, so the scale has nothing to come from; the end bin must still
    // show at full height.
    EXPECT_EQ(t.red[0], 1.0);
    EXPECT_EQ(t.luma[0], 1.0);
    EXPECT_EQ(std::accumulate(t.green.begin() + 1, t.green.end(), 0.0), 0.0);
    // Uniform mid grey: height 1 at bin 128.
    t = H::traceNormalisee(H::computeHistogram(uniHisto(3, 3, QColor(128, 128, 128))));
    EXPECT_EQ(t.red[128], 1.0);
    EXPECT_EQ(t.luma[128], 1.0);
    EXPECT_EQ(t.blue[127], 0.0);
    // A huge end bin does not flatten the inner curve.
    H::Histogram h;
    h.red[255] = 1000000;
    h.red[10] = 40;
    h.green[20] = 10;
    // The tallest inner bin of all the curves, 40, sets the scale: red[10] = 40 / 40 = 1,
    // green[20] = 10 / 40 = 0.25, and red[255] = 1000000 / 40 is capped at 1. A scale per curve
    // would draw green at full height as well.
    t = H::traceNormalisee(h);
    EXPECT_EQ(t.red[255], 1.0);
    EXPECT_EQ(t.red[10], 1.0);
    EXPECT_EQ(t.green[20], 0.25);
    // An empty histogram must give flat curves, not the NaN of 0 / 0.
    EXPECT_EQ(H::traceNormalisee(H::Histogram()).luma[0], 0.0);
}

TEST_F(HistogrammeTest, LuminanceIsRoundedFromTheChannelWeights) {
    // The values fit weights of about 0.2126, 0.7152 and 0.0722. For (10, 20, 30) that is 2.13 +
    // 14.30 + 2.17 = 18.6, so 19; truncating would give 18. White and (2, 2, 2) check that the
    // weights add up to one, so greys keep their level.
    const std::pair<QColor, int> cas[] = {{QColor(255, 0, 0), 54},   {QColor(0, 255, 0), 182},
                                          {QColor(0, 0, 255), 18},   {QColor(255, 255, 255), 255},
                                          {QColor(10, 20, 30), 19},  {QColor(2, 2, 2), 2}};
    for (const auto& [couleur, l] : cas) {
        SCOPED_TRACE(couleur.name().toStdString());
        const H::Histogram h = H::computeHistogram(uniHisto(1, 1, couleur, QImage::Format_ARGB32));
        EXPECT_EQ(h.luma[l], 1u);
        EXPECT_EQ(h.red[couleur.red()], 1u);
    }
}

TEST_F(HistogrammeTest, TheHistogramComesFromAtMost512PixelsAndTheCountsFromTheWholeImage) {
    H panneau;
    QSignalSpy change(&panneau, &H::histogrammeChange);
    QImage image = uniHisto(4000, 3000, QColor(30, 60, 90));
    // One clipped blue pixel in twelve million: the reduced image could lose it, but the counts
    // must not.
    image.setPixelColor(0, 0, QColor(30, 60, 255));
    panneau.setImage(image);
    // wait() only notices a signal emitted while it runs, so this also requires the result to come
    // after setImage has returned.
    ASSERT_TRUE(change.wait(10000));
    EXPECT_TRUE(panneau.hasData);
    // The longer side is brought to 512 and the other follows: 3000 × 512 / 4000 = 384.
    EXPECT_EQ(somme(panneau.histogram.luma), 512u * 384u);
    // Over the highlight lamp: the click help and every channel's count.
    const QString aide = panneau.toolTipAt(panneau.highlightLampRect().center());
    EXPECT_EQ(aide, H::aideClic(false) + "\nHautes lumières, sur 12\u00a0000\u00a0000 pixels de l'image affichée\n"
                                         "0 pixel à 255 sur le canal rouge\n0 pixel à 255 sur le canal vert\n"
                                         "1 pixel à 255 sur le canal bleu");
    EXPECT_EQ(panneau.filsRestants(), 1);
    panneau.setImage(image);  // prunes the finished thread
    ASSERT_TRUE(change.wait(10000));
}

TEST_F(HistogrammeTest, ImagesArrivingDuringAComputationGiveOneResultForTheLast) {
    H panneau;
    QSignalSpy change(&panneau, &H::histogrammeChange);
    panneau.setImage(uniHisto(6000, 4000, QColor(10, 10, 10)));  // long enough for the next four
    for (int v : {40, 80, 120, 200}) panneau.setImage(uniHisto(600, 400, QColor(v, v, v)));
    ASSERT_TRUE(arl_dev::attendre([&] { return !panneau.calculEnCours(); }));
    // Lets events still queued run, so that a surplus signal would be counted by the next line.
    QCoreApplication::processEvents();
    // The four earlier images, including the one already being computed, must not produce a signal
    // of their own.
    ASSERT_EQ(change.count(), 1);
    // 400 × 512 / 600 = 341.3, so 341 rows.
    EXPECT_EQ(panneau.histogram.luma[200], 512u * 341u);
    EXPECT_EQ(panneau.filsRestants() <= 2, true);
}

TEST_F(HistogrammeTest, AResultArrivingAfterANewPhotoIsDropped) {
    H panneau;
    QSignalSpy change(&panneau, &H::histogrammeChange);
    panneau.setImage(uniHisto(3000, 2000, Qt::white));
    // Called while the white image is still being computed; the panel must notify at once, without
    // waiting for that work.
    panneau.preparerNouvellePhoto();
    EXPECT_EQ(change.count(), 1);  // the new photo's own notice
    ASSERT_TRUE(arl_dev::attendre([&] { return !panneau.calculEnCours(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(change.count(), 1);
    EXPECT_FALSE(panneau.hasData);
    // The white image would have filled this bin, so zero shows that its result was not stored.
    EXPECT_EQ(panneau.histogram.luma[255], 0u);
    EXPECT_TRUE(panneau.toolTipAt(panneau.shadowLampRect().center()).isEmpty());

    // A null image empties the panel.
    panneau.setImage(uniHisto(20, 20, Qt::gray));
    ASSERT_TRUE(change.wait(5000));
    EXPECT_TRUE(panneau.courbesAffichees());
    panneau.setImage(QImage());
    // Read without a wait: a null image has nothing to compute and clears the panel inside
    // setImage.
    EXPECT_FALSE(panneau.courbesAffichees());
    EXPECT_FALSE(panneau.hasData);
}

TEST_F(HistogrammeTest, DestroyedWhileComputingItWaitsForItsThreadAndNothingArrivesLater) {
    // Declared outside the block so that the lambda's reference outlives the panel.
    bool recu = false;
    {
        auto panneau = std::make_unique<H>();
        QObject::connect(panneau.get(), &H::histogrammeChange, [&] { recu = true; });
        panneau->setImage(uniHisto(6000, 4000, QColor(250, 250, 250)));
        // Gives the event loop a short turn, then the panel goes out of scope with the large image
        // most likely still in work.
        QTest::qWait(1);
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(recu);
}

TEST_F(HistogrammeTest, SixtyImagesASecondForTwoSecondsEndOnTheLastWithNoThreadLeft) {
    auto panneau = std::make_unique<H>();
    QSignalSpy change(panneau.get(), &H::histogrammeChange);
    int envoyees = 0;
    QTimer cadence;
    // 16 ms between images is about 62 a second, so 120 images take roughly 1.9 seconds.
    cadence.setInterval(16);
    QObject::connect(&cadence, &QTimer::timeout, [&] {
        const int v = envoyees % 250;
        panneau->setImage(uniHisto(2560, 1707, QColor(v, v, v)));
        EXPECT_LE(panneau->filsRestants(), 1);  // one worker, reused for every image
        if (++envoyees == 120) cadence.stop();
    });
    cadence.start();
    // Both conditions are needed: between two images the panel may be idle although more are to
    // come.
    ASSERT_TRUE(arl_dev::attendre([&] { return envoyees == 120 && !panneau->calculEnCours(); }, 20000));
    QCoreApplication::processEvents();
    // The counter runs from 0 to 119, so the last image has level 119; the modulo only matters
    // beyond 250 images.
    const int dernier = 119 % 250;
    EXPECT_EQ(panneau->histogram.luma[dernier], 512u * 341u);
    // Intermediate results must get through during the stream; a panel that restarted on every
    // image would report only once, at the end.
    EXPECT_GE(change.count(), 2);
    EXPECT_LE(panneau->filsRestants(), 1);  // the last one, deleted at the next image or with the panel
    panneau.reset();                        // waits for it
}

// Its opaque background lets a repaint stop at the panel; over glass the view
// under it shows through, so Qt paints it first.
TEST_F(HistogrammeTest, OnlyAnOpaqueBackgroundSparesTheRepaintUnderThePanel) {
    // The appearance lives in globals shared by the whole program. They are saved here and put
    // back at the end, otherwise later tests would run with glass on.
    const int theme = theme::detail::gTheme;
    const bool verreAvant = theme::detail::gVerre, opaqueAvant = verre::detail::gOpaque;
    const theme::Jetons jetons = theme::detail::gJetons;
    const auto verreActif = [](bool actif) {
        theme::detail::gTheme = 1;
        theme::detail::gJetons = theme::jetonsStudioSombre(0);
        theme::detail::gVerre = actif;
        verre::detail::gOpaque = false;
    };
    // Must come before the panel is made, because the constructor already sets the attribute from
    // the current theme.
    verreActif(false);
    {
        H panneau;
        EXPECT_TRUE(panneau.testAttribute(Qt::WA_OpaquePaintEvent));
        // Glass turned on before the appearance pass reached the panel: its
        // next paint gives the view under it back.
        verreActif(true);
        // Gives the panel a real area, so that grab() runs its paint code; that paint is what
        // corrects the attribute.
        panneau.resize(200, 128);
        (void)panneau.grab();
        EXPECT_FALSE(panneau.testAttribute(Qt::WA_OpaquePaintEvent));
    }
    {
        H panneau;
        EXPECT_FALSE(panneau.testAttribute(Qt::WA_OpaquePaintEvent)) << "made over glass";
    }
    // The checks above are EXPECT, not ASSERT: an ASSERT would leave the function on failure and
    // skip this restoring.
    theme::detail::gTheme = theme;
    theme::detail::gVerre = verreAvant;
    verre::detail::gOpaque = opaqueAvant;
    theme::detail::gJetons = jetons;
}

TEST_F(HistogrammeTest, TooltipsGroupCountsAndFollowSingularAndPlural) {
    H::ClipCounts c;
    c.total = 1234567;
    c.shadows = {1, 0, 1234567};
    c.highlights = {2, 1000, 0};
    // The last argument picks a channel, 0 to 2 for red, green and blue; -1 gives the heading with
    // all three lines. As French requires, 0 and 1 take the singular and the plural starts at 2.
    EXPECT_EQ(H::clipToolTip(c, false, 0), "1 pixel à 0 sur le canal rouge");
    EXPECT_EQ(H::clipToolTip(c, false, 1), "0 pixel à 0 sur le canal vert");
    // Thousands are grouped with a no-break space, which the comparison tells apart from an
    // ordinary one.
    EXPECT_EQ(H::clipToolTip(c, false, 2), "1\u00a0234\u00a0567 pixels à 0 sur le canal bleu");
    EXPECT_EQ(H::clipToolTip(c, true, 1), "1\u00a0000 pixels à 255 sur le canal vert");
    EXPECT_EQ(H::clipToolTip(c, false, -1), "Noirs, sur 1\u00a0234\u00a0567 pixels de l'image affichée\n"
                                            "1 pixel à 0 sur le canal rouge\n0 pixel à 0 sur le canal vert\n"
                                            "1\u00a0234\u00a0567 pixels à 0 sur le canal bleu");
    EXPECT_EQ(H::aideClic(true), "Clic\u00a0: masque l'écrêtage affiché sur la photo (J).");
    EXPECT_EQ(H::aideClic(false), "Clic\u00a0: noirs bouchés en bleu, hautes lumières brûlées en rouge, sur la photo (J).");
}

TEST_F(HistogrammeTest, TheMarkTooltipOfOneBlackRedPixelIsSingular) {
    H panneau;
    // The size is fixed because the points tested below are absolute positions: x = 10 and x = 290
    // fall on the lamps only at about this width.
    panneau.resize(297, 123);
    QSignalSpy change(&panneau, &H::histogrammeChange);
    QImage image = uniHisto(50, 50, QColor(100, 100, 100));
    image.setPixelColor(3, 3, QColor(0, 100, 100));
    panneau.setImage(image);
    ASSERT_TRUE(change.wait(5000));
    const QPoint repere = panneau.channelMarkRect(false, 0).center();
    EXPECT_EQ(panneau.toolTipAt(repere), "1 pixel à 0 sur le canal rouge");
    EXPECT_TRUE(panneau.toolTipAt(QPoint(150, 60)).isEmpty());  // the plot: the panel's own tooltip
    // 0 is the left lamp, 1 the right one, -1 neither, even at the same height between them.
    EXPECT_EQ(panneau.lampAt(QPoint(10, 10)), 0);
    EXPECT_EQ(panneau.lampAt(QPoint(290, 10)), 1);
    EXPECT_EQ(panneau.lampAt(QPoint(150, 10)), -1);
}

TEST_F(HistogrammeTest, ShootingDataLine) {
    // Zero or negative values print a dash. ISO and focal length round to whole numbers (99.5
    // gives 100, 23.6 gives 24), while aperture keeps one decimal only if needed. An aperture of
    // 1.45 prints as 1,4 because the nearest double lies just below 1.45. Exposures under a second
    // become fractions, longer ones decimals.
    const struct {
        double iso, focale, ouverture, pose;
        const char* attendu;
    } cas[] = {
        {100, 35, 2.8, 1.0 / 250, "ISO 100 · 35 mm · f/2,8 · 1/250 s"},
        {0, 0, 0, 0, "ISO \u2014 · \u2014 mm · f/\u2014 · \u2014 s"},
        {6400, 23.6, 8.0, 2.5, "ISO 6400 · 24 mm · f/8 · 2,5 s"},
        {99.5, 200, 11, 1.0 / 3, "ISO 100 · 200 mm · f/11 · 1/3 s"},
        {-1, 50, 1.45, 30, "ISO \u2014 · 50 mm · f/1,4 · 30 s"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(H::formatExif(c.iso, c.focale, c.ouverture, c.pose), QString::fromUtf8(c.attendu)) << c.attendu;
}

TEST_F(HistogrammeTest, ALampClickAsksForTheClippingDisplayOnlyWithData) {
    H panneau;
    panneau.resize(297, 123);
    QSignalSpy demandes(&panneau, &H::clippingToggleRequested);
    QTest::mouseClick(&panneau, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(demandes.count(), 0);
    QSignalSpy change(&panneau, &H::histogrammeChange);
    // All black, so no highlight is clipped; the right lamp must still answer a click, since
    // having data is enough.
    panneau.setImage(uniHisto(10, 10, Qt::black));
    ASSERT_TRUE(change.wait(5000));
    QTest::mouseClick(&panneau, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(&panneau, Qt::LeftButton, Qt::NoModifier, QPoint(290, 10));
    QTest::mouseClick(&panneau, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    // One request per lamp; the third click lands on the plot and asks for nothing.
    EXPECT_EQ(demandes.count(), 2);
}

TEST_F(HistogrammeTest, ANewHistogramSlidesInFromTheOldCurvesWhenShown) {
    // This test program runs with animations (neither proof mode nor reduced
    // motion); a hidden panel replaces its curves at once.
    H panneau;
    panneau.resize(297, 123);
    QSignalSpy change(&panneau, &H::histogrammeChange);
    panneau.setImage(uniHisto(10, 10, QColor(50, 50, 50)));
    ASSERT_TRUE(change.wait(5000));
    panneau.setImage(uniHisto(10, 10, QColor(60, 60, 60)));
    ASSERT_TRUE(change.wait(5000));
    // Read straight after the signal: with no animation, the old peak at 50 is already gone.
    EXPECT_EQ(panneau.traceAffichee().luma[60], 1.0);
    EXPECT_EQ(panneau.traceAffichee().luma[50], 0.0);

    panneau.show();
    // The slide depends on the panel being visible, so the next image waits until the window is
    // really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    panneau.setImage(uniHisto(10, 10, QColor(70, 70, 70)));
    ASSERT_TRUE(change.wait(5000));
    // The signal comes when the new data is in, not when the slide ends: the peak at 70 is still
    // rising and the one at 60 still falling.
    EXPECT_LT(panneau.traceAffichee().luma[70], 1.0);  // from the old curves
    EXPECT_GT(panneau.traceAffichee().luma[60], 0.0);
    // Exact equality is intended: the animation must finish on the target values themselves, which
    // also brings bin 60 to exactly 0.
    ASSERT_TRUE(arl_dev::attendre([&] { return panneau.traceAffichee().luma[70] == 1.0; }, 2000));
    EXPECT_EQ(panneau.traceAffichee().luma[60], 0.0);
}

}  // namespace
}  // namespace vantorel
