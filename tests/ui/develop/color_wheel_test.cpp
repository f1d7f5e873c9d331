/*
 * Checks how the colour wheel turns positions into a hue and an amount, and how it turns them back
 * into a handle position and a colour. Values can be set silently with setValues, or by the mouse
 * and setFromPos, which emit changed; releasing a drag or double-clicking also emits committed.
 * Angles run anticlockwise from the right, and the amount is the distance from the centre as a
 * percentage of the disc's radius. Colours are read from a disc image that is cached until the
 * widget's size changes.
 */
#include "tests/ui/develop/core_support.h"

#include "ui/develop/color_wheel.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace vantorel {
namespace {

class ColorWheelTest : public arl_dev::DevTest {};

// Hues are reduced to the range from 0 up to 360 and amounts held between 0 and 100. Thus -30
// gives 330, 720 gives 0, and 1e9 + 15 gives 295, which a loop adding or removing one turn at a
// time would reach only slowly.
TEST_F(ColorWheelTest, SetValuesWrapsTheHueAndClampsTheAmountSilently) {
    ColorWheel roue;
    QSignalSpy changes(&roue, &ColorWheel::changed);
    struct Cas {
        double h, s, hAttendu, sAttendu;
    } cas[] = {{-30, 150, 330, 100}, {720, -5, 0, 0}, {359.5, 42, 359.5, 42}, {-720, 0, 0, 0}, {1e9 + 15, 10, std::fmod(1e9 + 15, 360.0), 10}};
    for (const Cas& c : cas) {
        roue.setValues(c.h, c.s);
        EXPECT_DOUBLE_EQ(roue.teinte(), c.hAttendu) << c.h;
        EXPECT_DOUBLE_EQ(roue.saturation(), c.sAttendu) << c.s;
    }
    EXPECT_EQ(changes.count(), 0);
}

// The widget is 104 pixels wide, so its centre is at 52 and the radius of 49 leaves 3 pixels of
// margin. A point 24.5 pixels from the centre is at 24.5 / 49, an amount of 50.
TEST_F(ColorWheelTest, PressesSetHueAndAmountFromThePosition) {
    ColorWheel roue;
    ASSERT_EQ(roue.size(), QSize(104, 104));
    const double r = roue.rayonDisque();
    EXPECT_DOUBLE_EQ(r, 49);
    struct Cas {
        QPointF pos;
        double h, s;
    } cas[] = {
        {{52, 52}, 0, 0},         // centre
        {{52 + 49, 52}, 0, 100},  // right rim
        {{52, 52 - 49}, 90, 100}, // top of the rim
        {{52 - 24.5, 52}, 180, 50},
        {{52, 52 + 24.5}, 270, 50},
        {{52 + 200, 52 + 200}, 315, 100},  // far outside: held at 100
    };
    for (const Cas& c : cas) {
        // A new spy for each position, so that exactly one signal per call can be checked, even at
        // the centre.
        QSignalSpy changes(&roue, &ColorWheel::changed);
        roue.setFromPos(c.pos);
        EXPECT_NEAR(roue.teinte(), c.h, 1e-9) << c.pos.x() << "," << c.pos.y();
        EXPECT_NEAR(roue.saturation(), c.s, 1e-9);
        EXPECT_EQ(changes.count(), 1);
        // The handle sits back where it was put (inside the disc).
        if (c.s < 100 || std::abs(std::hypot(c.pos.x() - 52, c.pos.y() - 52) - r) < 1e-9) {
            // positionPoint is the inverse of setFromPos. The far outside point is left out,
            // because its amount was held at 100 and its handle sits on the rim instead.
            EXPECT_NEAR(roue.positionPoint().x(), c.pos.x(), 1e-9);
            EXPECT_NEAR(roue.positionPoint().y(), c.pos.y(), 1e-9);
        }
    }
}

// Sends a right click, a drag that leaves the widget, a move with no button held and a double
// click, counting changed and committed after each.
TEST_F(ColorWheelTest, DragDoubleClickAndOtherButtons) {
    ColorWheel roue;
    QSignalSpy changes(&roue, &ColorWheel::changed);
    QSignalSpy fins(&roue, &ColorWheel::committed);
    QTest::mousePress(&roue, Qt::RightButton, {}, QPoint(90, 52));
    QTest::mouseRelease(&roue, Qt::RightButton, {}, QPoint(90, 52));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(fins.count(), 0);
    QTest::mousePress(&roue, Qt::LeftButton, {}, QPoint(52, 20));
    EXPECT_TRUE(roue.enGlissement());
    // Leaving the widget keeps updating, the amount held at 100.
    QMouseEvent sortie(QEvent::MouseMove, QPointF(-300, 52), roue.mapToGlobal(QPointF(-300, 52)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&roue, &sortie);
    // The point at x = -300 is level with the centre and to its left, so the hue is 180 although
    // the distance is far beyond the radius.
    EXPECT_NEAR(roue.teinte(), 180, 1e-9);
    EXPECT_DOUBLE_EQ(roue.saturation(), 100);
    EXPECT_EQ(changes.count(), 2);
    QTest::mouseRelease(&roue, Qt::LeftButton, {}, QPoint(-300, 52));
    EXPECT_FALSE(roue.enGlissement());
    EXPECT_EQ(fins.count(), 1);
    // A move without a drag does nothing.
    QMouseEvent libre(QEvent::MouseMove, QPointF(80, 80), roue.mapToGlobal(QPointF(80, 80)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&roue, &libre);
    EXPECT_EQ(changes.count(), 2);

    // The counters restart here so that the double click is measured by itself.
    changes.clear();
    fins.clear();
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(60, 60), roue.mapToGlobal(QPointF(60, 60)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&roue, &dbl);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fins.count(), 1);
    // A double click clears the amount but keeps the hue: the position 60, 60 would give 315, and
    // the wheel still says 180.
    EXPECT_DOUBLE_EQ(roue.saturation(), 0);
    EXPECT_NEAR(roue.teinte(), 180, 1e-9);
}

// Reads the colour at several handle positions, then checks when the disc image is rebuilt. Bounds
// are loose because the colour comes from drawn pixels.
TEST_F(ColorWheelTest, ColourUnderTheHandleAndDiscCacheAfterAResize) {
    ColorWheel roue;
    roue.setValues(0, 0);
    const QColor centre = roue.couleurSelectionnee(2);
    EXPECT_GT(centre.red(), 245);
    EXPECT_GT(centre.green(), 245);
    EXPECT_GT(centre.blue(), 245);
    roue.setValues(0, 95);  // near the rim at the right: red
    // A negative radius must still give the colour at the handle and not an empty or invalid one.
    QColor rouge = roue.couleurSelectionnee(-1);
    EXPECT_GT(rouge.red(), 200);
    EXPECT_LT(rouge.green(), 90);
    roue.setValues(180, 95);  // cyan at the left
    const QColor cyan = roue.couleurSelectionnee(2);
    EXPECT_LT(cyan.red(), 90);
    EXPECT_GT(cyan.green(), 200);
    EXPECT_GT(cyan.blue(), 200);
    roue.setValues(120, 95);  // green, up and to the left
    EXPECT_GT(roue.couleurSelectionnee(2).green(), 200);
    EXPECT_LT(roue.couleurSelectionnee(2).red(), 90);

    const QImage* avant = &roue.imageDisque();
    EXPECT_EQ(avant->size(), QSize(104, 104));
    // QImage's cache key changes when the image is replaced or modified, so an equal key means the
    // same disc was reused.
    const qint64 cle = roue.imageDisque().cacheKey();
    roue.update();
    EXPECT_EQ(roue.imageDisque().cacheKey(), cle);  // not rebuilt per request
    roue.setFixedSize(64, 64);
    roue.resize(64, 64);
    roue.setValues(0, 95);
    rouge = roue.couleurSelectionnee(2);
    // After the resize the disc must match the new size and carry a new key; a stale 104 pixel
    // image would put the wrong colour under the handle.
    EXPECT_EQ(roue.imageDisque().size(), QSize(64, 64));
    EXPECT_NE(roue.imageDisque().cacheKey(), cle);
    EXPECT_GT(rouge.red(), 200);
    EXPECT_LT(rouge.green(), 90);
}

}  // namespace
}  // namespace vantorel
