/*
 * Checks the curve plot alone: its geometry, the mouse gestures that add, move and remove points,
 * and the scaling of its histograms. Events are sent straight to the widget at positions computed
 * by toScreen, and two signal spies count what comes out. During a gesture edited reports live
 * changes at a limited rate, and committed reports the end of a gesture that changed something.
 * Points set by code emit neither signal.
 */
#include "tests/ui/develop/core_support.h"

#include "ui/develop/curve_plot.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

using engine::CurvePoint;
using Points = std::vector<CurvePoint>;

// Gives each test a shown plot with four points, the inner ones at indices 1 and 2, and with both
// spies at zero.
class CourbeTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        plot = std::make_unique<CurvePlot>();
        plot->resize(256, 236);  // becomes square: 256 x 256, a 236-pixel plot
        plot->show();
        // The height follows the width through layout and resize events. Waiting for exposure lets
        // the geometry settle before positions are computed from it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        plot->setPoints({{0, 0}, {64, 80}, {128, 128}, {255, 255}});
        edites = std::make_unique<QSignalSpy>(plot.get(), &CurvePlot::edited);
        valides = std::make_unique<QSignalSpy>(plot.get(), &CurvePlot::committed);
    }
    // Fills in the button fields as Qt does: a press or double-click has its button in both, a
    // move has it only among those held, and a release has it as the cause but no longer held.
    void envoyer(QEvent::Type type, QPointF pos, Qt::MouseButton bouton = Qt::LeftButton) {
        const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(bouton);
        QMouseEvent e(type, pos, plot->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : bouton, boutons,
                      Qt::NoModifier);
        QApplication::sendEvent(plot.get(), &e);
    }
    QPointF ecran(double x, double y) const { return plot->toScreen(x, y); }
    std::unique_ptr<CurvePlot> plot;
    // Declared after the plot, so the spies are destroyed before the object they watch.
    std::unique_ptr<QSignalSpy> edites, valides;
};

TEST_F(CourbeTest, GeometryKeepsASquareWithTenPixelMargins) {
    EXPECT_EQ(plot->height(), 256);
    EXPECT_EQ(plot->plotRect(), QRectF(10, 10, 236, 236));
    // Screen y grows downwards, so input 0, output 0 is the bottom left corner: 10 + 236 = 246.
    EXPECT_EQ(ecran(0, 0), QPointF(10, 246));
    EXPECT_EQ(ecran(255, 255), QPointF(246, 10));
    EXPECT_EQ(ecran(-40, 400), QPointF(10, 10));  // clamped
    // Pixel 128 is 118 pixels into a plot of 236, exactly half, hence 127.5. Positions outside the
    // plot are clamped to its edge, as the next check shows.
    EXPECT_EQ(plot->fromScreen(QPointF(128, 128)), QPointF(127.5, 127.5));
    EXPECT_EQ(plot->fromScreen(QPointF(-50, 500)), QPointF(0, 0));
    // Widening the panel makes the plot taller by as much.
    QWidget panneau;
    auto* l = new QVBoxLayout(&panneau);
    l->setContentsMargins(0, 0, 0, 0);
    auto* dans = new CurvePlot;
    l->addWidget(dans);
    panneau.resize(300, 400);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    // The layout reacts through events, so the height is polled until it follows the width instead
    // of being read once.
    QTRY_COMPARE(dans->height(), 300);
    panneau.resize(340, 400);
    QTRY_COMPARE(dans->height(), 340);
    EXPECT_EQ(dans->plotRect(), QRectF(10, 10, 320, 320));
    // The size hint stays at 236 however large the plot has become, so the column can shrink
    // again.
    EXPECT_EQ(dans->sizeHint(), QSize(236, 236));
}

TEST_F(CourbeTest, FewerThanTwoPointsBecomeTheIdentity) {
    plot->setPoints({{30, 40}});
    EXPECT_EQ(plot->points(), (Points{{0, 0}, {255, 255}}));
    EXPECT_EQ(edites->count(), 0);
}

TEST_F(CourbeTest, AClickAddsAPointDraggedUntilTheRelease) {
    envoyer(QEvent::MouseButtonPress, ecran(200, 100));
    ASSERT_EQ(plot->points().size(), 5u);
    // One pixel spans 255/236, about 1.08 units. The tolerance of 0.6 thus allows a little over
    // half a pixel.
    EXPECT_NEAR(plot->points()[3].x, 200, 0.6);
    EXPECT_NEAR(plot->points()[3].y, 100, 0.6);
    EXPECT_EQ(plot->pointActif(), 3);
    // The press itself adds the point and reports an edit. The commit waits for the release, so
    // adding and then dragging a point make one step.
    EXPECT_EQ(edites->count(), 1);
    EXPECT_EQ(valides->count(), 0);
    envoyer(QEvent::MouseButtonRelease, ecran(200, 100));
    EXPECT_EQ(valides->count(), 1);
    EXPECT_EQ(plot->pointActif(), -1);
}

TEST_F(CourbeTest, EndPointsMoveVerticallyAndInnerPointsStayBetweenTheirNeighbours) {
    envoyer(QEvent::MouseButtonPress, ecran(0, 0));
    envoyer(QEvent::MouseMove, ecran(90, 30));
    // The pointer went to x = 90, but an end point follows only its height. The curve thus keeps
    // covering inputs 0 to 255.
    EXPECT_EQ(plot->points()[0].x, 0);
    EXPECT_NEAR(plot->points()[0].y, 30, 0.6);
    envoyer(QEvent::MouseButtonRelease, ecran(90, 30));
    envoyer(QEvent::MouseButtonPress, ecran(255, 255));
    envoyer(QEvent::MouseMove, ecran(100, 200));
    EXPECT_EQ(plot->points()[3].x, 255);
    envoyer(QEvent::MouseButtonRelease, ecran(100, 200));
    envoyer(QEvent::MouseButtonPress, ecran(64, 80));
    envoyer(QEvent::MouseMove, ecran(250, 10));
    // The neighbour is at 128, so a drag to 250 stops at 127. The gap of one unit keeps the inputs
    // strictly increasing and the points in order.
    EXPECT_EQ(plot->points()[1].x, 127);  // next input - 1
    envoyer(QEvent::MouseMove, ecran(0, 10));
    EXPECT_EQ(plot->points()[1].x, plot->points()[0].x + 1);
    envoyer(QEvent::MouseButtonRelease, ecran(0, 10));
    // One commit for each of the three gestures, even the last one with its two moves.
    EXPECT_EQ(valides->count(), 3);
}

TEST_F(CourbeTest, GesturesThatChangeNothingEmitNothing) {
    // A click on a point released without moving.
    envoyer(QEvent::MouseButtonPress, ecran(64, 80));
    EXPECT_EQ(plot->pointActif(), 1);
    envoyer(QEvent::MouseButtonRelease, ecran(64, 80));
    // A click between points one apart.
    plot->setPoints({{0, 0}, {100, 90}, {101, 120}, {255, 255}});
    // Aimed at the bottom edge, far below the heights 90 and 120, so that the press does not
    // simply grab one of the two points.
    envoyer(QEvent::MouseButtonPress, QPointF(ecran(100.5, 200).x(), ecran(0, 200).y()));
    envoyer(QEvent::MouseButtonRelease, QPointF(ecran(100.5, 200).x(), ecran(0, 200).y()));
    EXPECT_EQ(plot->points().size(), 4u);
    // A two-point curve loses no point.
    plot->setPoints({});
    envoyer(QEvent::MouseButtonPress, ecran(0, 0), Qt::RightButton);
    envoyer(QEvent::MouseButtonDblClick, ecran(255, 255));
    EXPECT_EQ(plot->points().size(), 2u);
    // The spies are never cleared in this test, so the zeros cover all the gestures above.
    EXPECT_EQ(edites->count(), 0);
    EXPECT_EQ(valides->count(), 0);
}

TEST_F(CourbeTest, ARightPressOrADoubleClickRemovesAnInnerPoint) {
    // The nearest inner point, however far.
    envoyer(QEvent::MouseButtonPress, ecran(250, 5), Qt::RightButton);
    EXPECT_EQ(plot->points(), (Points{{0, 0}, {64, 80}, {255, 255}}));
    EXPECT_EQ(edites->count(), 1);
    // A removal is complete on the press: the edit and the commit come together, without a
    // release.
    EXPECT_EQ(valides->count(), 1);
    envoyer(QEvent::MouseButtonDblClick, ecran(64, 80));
    EXPECT_EQ(plot->points(), (Points{{0, 0}, {255, 255}}));
    EXPECT_EQ(valides->count(), 2);
    // End points are never removed by a double-click.
    envoyer(QEvent::MouseButtonDblClick, ecran(0, 0));
    EXPECT_EQ(plot->points().size(), 2u);
}

TEST_F(CourbeTest, ADragEmitsAtMostOneEditPer16Ms) {
    envoyer(QEvent::MouseButtonPress, ecran(128, 128));
    EXPECT_EQ(edites->count(), 0);
    // The events are delivered directly and no event loop runs in between, so a delayed edit has
    // no chance to go out before the count is read.
    for (int i = 0; i < 40; ++i) envoyer(QEvent::MouseMove, ecran(128, 100 + i));
    EXPECT_EQ(edites->count(), 1);  // the first at once, the others wait
    envoyer(QEvent::MouseButtonRelease, ecran(128, 139));
    EXPECT_EQ(valides->count(), 1);
    ASSERT_TRUE(edites->wait(500));  // the pending one, after the commit
    // The moves held back are merged into one signal, so 40 moves give two edits in all. A
    // listener must cope with an edited that arrives after committed.
    EXPECT_EQ(edites->count(), 2);
    EXPECT_FALSE(edites->wait(100));
}

TEST_F(CourbeTest, HistogramsAreScaledByTheirInnerBins) {
    std::vector<float> h(256, 0.f);
    // A huge count in the last bin, as clipped highlights give. It is left out of the scale, which
    // comes from the 50 in bin 100, so 25 becomes 0.5.
    h[255] = 1e6f;
    h[100] = 50.f;
    h[101] = 25.f;
    plot->definirHistogramme(h);
    ASSERT_EQ(plot->histogramme().size(), 256u);
    EXPECT_EQ(plot->histogramme()[100], 1.f);
    EXPECT_EQ(plot->histogramme()[101], 0.5f);
    EXPECT_EQ(plot->histogramme()[255], 1.f);  // drawn clipped at the top
    plot->definirHistogramme({0.f, 4.f});      // two bins: by the largest
    EXPECT_EQ(plot->histogramme(), (std::vector<float>{0.f, 1.f}));
    // A single bin has no width to draw and all-zero bins give no scale to divide by. Both leave
    // the histogram empty.
    plot->definirHistogramme({7.f});
    EXPECT_TRUE(plot->histogramme().empty());
    plot->definirHistogramme(std::vector<float>(10, 0.f));
    EXPECT_TRUE(plot->histogramme().empty());

    // The colour histograms share one scale.
    std::vector<float> r(256, 0.f), g(256, 0.f), b(256, 0.f);
    // The largest inner count over the three channels is 40, in green, so red's 10 gives 0.25.
    // Blue's 1000 is in an edge bin: it does not set the scale and is cut to 1.
    r[50] = 10.f;
    g[60] = 40.f;
    b[0] = 1000.f;
    plot->definirHistogrammesCouleur({r, g, b});
    EXPECT_EQ(plot->histogrammesCouleur()[0][50], 0.25f);
    EXPECT_EQ(plot->histogrammesCouleur()[1][60], 1.f);
    EXPECT_EQ(plot->histogrammesCouleur()[2][0], 1.f);
}

TEST_F(CourbeTest, InkIsLightOnDarkBackgroundsAndDarkOnLightOnes) {
    EXPECT_EQ(CurvePlot::encreOpposee(QColor(22, 22, 21)), QColor(240, 237, 230));
    EXPECT_EQ(CurvePlot::encreOpposee(QColor(244, 244, 244)), QColor(22, 34, 63));
    // Grey 117 has a relative luminance of 0.1776, grey 118 of 0.1812.
    EXPECT_EQ(CurvePlot::encreOpposee(QColor(117, 117, 117)), QColor(240, 237, 230));
    // These neighbouring greys enclose the luminance at which the ink switches, so a small shift
    // of the threshold makes one of the two checks fail.
    EXPECT_EQ(CurvePlot::encreOpposee(QColor(118, 118, 118)), QColor(22, 34, 63));
    // Until a channel colour is set, the curve is drawn in the ink that contrasts with the plot's
    // background.
    EXPECT_EQ(plot->couleurTrace(), CurvePlot::encreOpposee(CurvePlot::fondZone()));
    plot->setChannelColor(QColor(224, 90, 92));
    EXPECT_EQ(plot->couleurTrace(), QColor(224, 90, 92));
}

}  // namespace
}  // namespace vantorel
