/*
 * Tests a style that answers tooltip delays and the clear button's icon, and a guard that decides
 * whether and where a tooltip appears. The guard is driven by hand: the tests build press, leave
 * and help events and pass them straight to its eventFilter, so their order is exact.
 * BandeInfobulles supplies the small and the large button that the rules tell apart, and
 * placeInfobulle is called on its own with global coordinates. The visible tooltip is state shared
 * by the whole application, so it is hidden before the next check that expects none.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/infobulles.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

using vantorel::infobulles::Garde;
using vantorel::infobulles::Style;

TEST(Infobulles, StyleAnswersItsOwnTooltipDelays) {
    arl_test::application();
    Style style(QStyleFactory::create("Fusion"));
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay), 2000);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_FallAsleepDelay), 0);
    // A bare Fusion style is the reference: a hint that Style does not answer itself has to come
    // from its base unchanged. The factory hands over ownership, hence the delete.
    QStyle* fusion = QStyleFactory::create("Fusion");
    EXPECT_EQ(style.styleHint(QStyle::SH_Slider_AbsoluteSetButtons), fusion->styleHint(QStyle::SH_Slider_AbsoluteSetButtons));
    delete fusion;
}

namespace {

// A horizontal strip of small tool buttons and a large button, shown.
struct BandeInfobulles {
    QWidget fenetre;
    QWidget* barre;
    QToolButton* petit;
    QPushButton* grand;
    BandeInfobulles() {
        fenetre.resize(400, 300);
        barre = new QWidget(&fenetre);
        // The strip is ten times wider than tall. The small button sits 3 pixels inside it, so it
        // starts at (10 + 3, 10 + 3) = (13, 13) in the window.
        barre->setGeometry(10, 10, 300, 30);
        petit = new QToolButton(barre);
        petit->setGeometry(3, 3, 24, 24);
        petit->setToolTip("petit");
        grand = new QPushButton(&fenetre);
        grand->setGeometry(10, 100, 200, 100);
        grand->setToolTip("grand");
        fenetre.show();
    }
};

// True means that the guard took the event over, not that nothing was shown: it also returns true
// when it shows the tooltip itself. Callers therefore check QToolTip::isVisible as well.
bool aideConsommee(Garde& garde, QWidget* w, QPoint local) {
    QHelpEvent e(QEvent::ToolTip, local, w->mapToGlobal(local));
    return garde.eventFilter(w, &e);
}

void appuyer(Garde& garde, QWidget* w, QPoint local) {
    QMouseEvent e(QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    garde.eventFilter(w, &e);
}

// The clear button of a line edit shows Qt's own icon without Qt asking every
// image plug-in to read it (each test runs in its own process under ctest).
TEST(Infobulles, TheClearButtonShowsQtsIconWithoutLoadingImagePlugIns) {
    arl_test::application();
    const auto greffonsImages = [] {
        // On Linux this lists each file mapped into the process, so a loaded plug-in shows up by
        // its path.
        QFile cartes(QStringLiteral("/proc/self/maps"));
        EXPECT_TRUE(cartes.open(QIODevice::ReadOnly));
        QStringList noms;
        for (const QByteArray& ligne : cartes.readAll().split('\n'))
            if (ligne.contains("/imageformats/")) noms << QString::fromLatin1(ligne.mid(ligne.lastIndexOf('/') + 1));
        // One library is mapped in several segments and so appears on several lines.
        noms.removeDuplicates();
        return noms.join(QLatin1Char(' ')).toStdString();
    };
    // Taken before the style and the field exist, so plug-ins loaded earlier do not count.
    const std::string avant = greffonsImages();
    auto* style = new Style(QStyleFactory::create(QStringLiteral("Fusion")));
    {
        // setStyle does not take ownership, so the field lives in an inner block and is gone
        // before the style is deleted.
        QLineEdit champ;
        champ.setStyle(style);
        champ.setClearButtonEnabled(true);
        // The clear button stays hidden while the field is empty, and without this text its icon
        // would never be drawn.
        champ.setText(QStringLiteral("texte"));
        champ.show();
        QCoreApplication::processEvents();
        (void)champ.grab();
    }
    EXPECT_EQ(greffonsImages(), avant) << "no image plug-in loaded by the clear button";
    const QImage notre = style->standardIcon(QStyle::SP_LineEditClearButton).pixmap(16).toImage();
    const QImage qt = style->baseStyle()->standardIcon(QStyle::SP_LineEditClearButton).pixmap(16).toImage();
    // Two null images compare equal, so the comparison below would prove nothing without this
    // check.
    ASSERT_FALSE(notre.isNull());
    // QImage equality also compares the pixel format, so both sides are brought to the same one
    // first.
    EXPECT_EQ(notre.convertToFormat(QImage::Format_ARGB32), qt.convertToFormat(QImage::Format_ARGB32));
    delete style;
}

} // namespace

TEST(Infobulles, GuardKeepsTooltipsOffAJustClickedControl) {
    arl_test::application();
    BandeInfobulles b;
    Garde garde(nullptr);
    // Small button: no tooltip after a click, wherever the pointer is.
    appuyer(garde, b.petit, {5, 5});
    // The request is 15 pixels away on both axes, about 21 in all. That is beyond the 16 allowed
    // on a large button, yet a small one stays silent.
    EXPECT_TRUE(aideConsommee(garde, b.petit, {20, 20}));
    EXPECT_FALSE(QToolTip::isVisible());
    // Large button: suppressed within 16 pixels of the press, shown beyond.
    appuyer(garde, b.grand, {50, 50});
    // The offset (8, 7) is about 11 pixels, inside the limit; (70, 50) below is 20 pixels away and
    // outside it.
    EXPECT_TRUE(aideConsommee(garde, b.grand, {58, 57}));
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(aideConsommee(garde, b.grand, {70, 50}));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "grand");
    QToolTip::hideText();
    // Leaving the pressed widget forgets it.
    appuyer(garde, b.petit, {5, 5});
    QEvent quitte(QEvent::Leave);
    // The next request is one pixel from the press and would be suppressed if the guard still
    // remembered it.
    garde.eventFilter(b.petit, &quitte);
    EXPECT_TRUE(aideConsommee(garde, b.petit, {6, 6}));
    EXPECT_TRUE(QToolTip::isVisible());
    QToolTip::hideText();
}

TEST(Infobulles, CompactControlsPlaceTheirTooltipBesideTheirStrip) {
    arl_test::application();
    BandeInfobulles b;
    const QRect barre(b.barre->mapToGlobal(QPoint(0, 0)), b.barre->size());
    const QRect dispo = b.petit->screen()->availableGeometry();
    const QSize etiquette(60, 20);
    const QPoint pointeur = b.petit->mapToGlobal(QPoint(12, 12));
    // Below the strip, not under the pointer.
    EXPECT_EQ(Garde::placeInfobulle(b.petit, pointeur, etiquette, {}),
              QPoint(std::max(b.petit->mapToGlobal(QPoint(0, 0)).x(), pointeur.x() - 8), barre.bottom() + 1 + 5));
    // Near the bottom of the screen: above it.
    b.fenetre.move(b.fenetre.x(), dispo.bottom() - 45);
    // Measured again, because the move made the first rectangle stale. Without a window frame the
    // last row is at dispo.bottom() - 45 + 10 + 29, 6 pixels above the edge, too close for a label
    // 20 high.
    const QRect basse(b.barre->mapToGlobal(QPoint(0, 0)), b.barre->size());
    // The window system may place the window elsewhere, so the check runs only if the label really
    // would not fit below.
    if (basse.bottom() + 1 + 5 + etiquette.height() > dispo.bottom() + 1)
        EXPECT_EQ(Garde::placeInfobulle(b.petit, b.petit->mapToGlobal(QPoint(12, 12)), etiquette, {}).y(),
                  basse.top() - etiquette.height() - 4);
    // Large widgets keep the standard place.
    EXPECT_EQ(Garde::placeInfobulle(b.grand, {}, etiquette, QPoint(7, 9)), QPoint(7, 9));
}

// The strip is 30 wide and 300 high, so the label goes beside it instead of below. The pointer is
// 10 pixels into the button, which puts y at the button's top + 2; nearer the top edge, the
// button's own top would be the limit.
TEST(Infobulles, TallStripsPutTheTooltipToTheirRight) {
    arl_test::application();
    QWidget fenetre;
    fenetre.resize(300, 400);
    auto* colonne = new QWidget(&fenetre);
    colonne->setGeometry(20, 20, 30, 300);
    auto* bouton = new QToolButton(colonne);
    bouton->setGeometry(3, 40, 24, 24);
    fenetre.show();
    const QRect c(colonne->mapToGlobal(QPoint(0, 0)), colonne->size());
    const QPoint pointeur = bouton->mapToGlobal(QPoint(10, 10));
    const QPoint place = Garde::placeInfobulle(bouton, pointeur, QSize(50, 18), {});
    EXPECT_EQ(place.x(), c.right() + 1 + 5);
    EXPECT_EQ(place.y(), std::max(bouton->mapToGlobal(QPoint(0, 0)).y(), pointeur.y() - 8));
}
