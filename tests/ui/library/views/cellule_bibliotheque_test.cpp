/*
 * Paints library cells into images and checks their pixels, the places of their badges and the
 * cache of scaled thumbnails. The tests fill a DonneesCellule, pass it through peindre to
 * detail::peindreCellule, then read single pixels or search a zone for a colour. One test goes
 * through LibraryItemDelegate instead, with the data coming from model roles. Expected colours are
 * mostly read from theme::detail::gJetons, so they must be read again after poserTheme. The last
 * test compares two ways of filling the cell, byte for byte.
 */
#include "ui/library/views/cellule_bibliotheque.h"

#include <cstring>

#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>

#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/library_item_delegate.h"
#include "ui/shell/widgets/couleurs_etiquettes.h"

namespace vantorel {
namespace {

using namespace arl_vues;
using detail::DonneesCellule;

// The cell painted alone on a transparent image of `taille` at `ratio`.
QImage peindre(const DonneesCellule& d, QSize taille = {200, 200}, double ratio = 1.0) {
    // The image has taille times ratio device pixels while the painter keeps logical coordinates:
    // 200 x 200 at ratio 2 gives 400 x 400. Callers read the result in device pixels, so the
    // centre is then at (200, 200).
    QImage image(taille * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    detail::peindreCellule(p, QRect(QPoint(0, 0), taille), d);
    return image;
}

// True at the first opaque pixel whose three channels are each within tolerance of c. The zone is
// in device pixels, includes its last row and column, and must lie inside the image.
bool contientCouleur(const QImage& image, const QRect& zone, const QColor& c, int tolerance = 8) {
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) <= tolerance && std::abs(p.green() - c.green()) <= tolerance &&
                std::abs(p.blue() - c.blue()) <= tolerance && p.alpha() == 255)
                return true;
        }
    return false;
}

class CelluleTest : public VuesTest {};

TEST_F(CelluleTest, ThumbnailAreaAndBadgeStack) {
    EXPECT_EQ(detail::zoneVignette(QRect(0, 0, 200, 200)), QRect(1, 1, 198, 198));
    DonneesCellule d;
    EXPECT_TRUE(detail::zoneMarqueGenerative(QRect(0, 0, 200, 200), d).isNull());
    d.generatif = true;
    // The mark covers x 179 to 193 and y 5 to 19, which leaves 6 pixels to the right edge of the
    // cell.
    EXPECT_EQ(detail::zoneMarqueGenerative(QRect(0, 0, 200, 200), d), QRect(179, 5, 15, 15));
    d.jumeauJpeg = true;
    d.flou = true;
    // Each badge shown before the mark pushes it down by 19 pixels, so with two of them its top
    // goes from 5 to 43.
    EXPECT_EQ(detail::zoneMarqueGenerative(QRect(0, 0, 200, 200), d).top(), 5 + 19 + 19);
    // The blur badge sits 19 pixels below the twin badge and carries its text in the deep colour.
    const QImage image = peindre(d);
    // Rows 24 to 38 are the second place of the stack, 5 + 19 and 15 pixels high. The mark is in
    // the third place and cannot supply the colour.
    EXPECT_TRUE(contientCouleur(image, QRect(150, 24, 45, 15), theme::detail::gJetons.acc, 40));
}

// The "+J" badge and the generative mark are dark: their ink stays light in
// the studio light theme, whose text colour is dark.
TEST_F(CelluleTest, DarkBadgesKeepALightInkInTheLightTheme) {
    poserTheme(2);
    DonneesCellule d;
    // A thumbnail of grey 40 keeps the search honest: with a tolerance of 60 a pixel needs 195 or
    // more in each channel, which the picture under the badges cannot give.
    d.pixmap = QPixmap::fromImage(uni(400, 400, qRgb(40, 40, 40)));
    d.jumeauJpeg = true;
    d.generatif = true;
    const QImage image = peindre(d);
    EXPECT_TRUE(contientCouleur(image, QRect(168, 5, 26, 15), QColor(255, 255, 255), 60));
    EXPECT_TRUE(contientCouleur(image, detail::zoneMarqueGenerative(QRect(0, 0, 200, 200), d), QColor(255, 255, 255), 60));
}

TEST_F(CelluleTest, FailureTextsAndBackground) {
    const QColor fond = theme::detail::gJetons.deep;
    DonneesCellule d;
    // This failure code leaves a plain fill: the whole image is searched for the text colour, with
    // a tolerance of only 2 so that a neighbouring shade does not count.
    d.echec = 4;
    const QImage sans = peindre(d);
    EXPECT_EQ(sans.pixelColor(100, 100), fond);
    EXPECT_FALSE(contientCouleur(sans, sans.rect(), theme::detail::gJetons.txtdis, 2));
    // Code 2 does paint a text, looked for in a band around the middle of the cell.
    d.echec = 2;
    const QImage texte = peindre(d);
    EXPECT_TRUE(contientCouleur(texte, QRect(20, 80, 160, 40), theme::detail::gJetons.txtdis, 2));
    // With no fill, no failure and no thumbnail, nothing covers the centre and the transparent
    // image shows through.
    d.sansFond = true;
    d.echec = 0;
    EXPECT_EQ(peindre(d).pixelColor(100, 100).alpha(), 0);
}

TEST_F(CelluleTest, RejectedPhotoIsDimmedAndCrossedOnHover) {
    DonneesCellule d;
    d.pixmap = QPixmap::fromImage(uni(400, 400, qRgb(255, 255, 255)));
    // A flag of -1 marks the photo as rejected.
    d.drapeau = -1;
    const QImage repos = peindre(d);
    const int gris = repos.pixelColor(100, 100).red();
    // White drawn at 55 % over the cell's fill: if the red of deep were 20, the result would be
    // 0.55 * 255 + 0.45 * 20 = 149. The margin of 3 absorbs rounding.
    EXPECT_NEAR(gris, int(0.55 * 255 + 0.45 * theme::detail::gJetons.deep.red()), 3);
    EXPECT_FALSE(contientCouleur(repos, QRect(7, 7, 12, 12), QColor(210, 75, 75), 30));
    d.survolee = true;
    // Same data and same zone as before; only the hover makes the red of the cross appear.
    EXPECT_TRUE(contientCouleur(peindre(d), QRect(7, 7, 12, 12), QColor(210, 75, 75), 30));
}

TEST_F(CelluleTest, ColourLabelsAreComparedWithCase) {
    DonneesCellule d;
    d.etiquette = QStringLiteral("red");
    // Row 197 is close to the bottom of the thumbnail area, which ends at row 198, and is where
    // the label's strip is painted.
    EXPECT_EQ(peindre(d).pixelColor(100, 197), couleurEtiquette(QStringLiteral("red")));
    d.etiquette = QStringLiteral("Red");
    // An unknown label paints no strip at all, although couleurEtiquette still returns a fallback
    // colour for it, as the next check shows.
    EXPECT_EQ(peindre(d).pixelColor(100, 197), theme::detail::gJetons.deep);
    EXPECT_EQ(couleurEtiquette(QStringLiteral("Red")), theme::detail::gJetons.txtdim);
    poserTheme(1);
    EXPECT_EQ(couleurEtiquette(QStringLiteral("blue")), QColor(10, 132, 255));
    poserTheme(2);
    EXPECT_EQ(couleurEtiquette(QStringLiteral("yellow")), QColor(255, 204, 0));
}

TEST_F(CelluleTest, SelectionFramePerTheme) {
    DonneesCellule d;
    d.selectionnee = true;
    // Hovered as well as selected: the selection's frame must win. The hover frame appears only at
    // the end, once the selection is removed.
    d.survolee = true;
    // A copy of the colour of the theme in force here; the checks after poserTheme read the token
    // again.
    const QColor acc = theme::detail::gJetons.acc;
    const QImage classique = peindre(d);
    EXPECT_EQ(classique.pixelColor(2, 100), acc);  // 2-pixel frame inside T
    poserTheme(1);
    const QImage studio = peindre(d);
    EXPECT_EQ(studio.pixelColor(1, 100), theme::detail::gJetons.acc);  // one device pixel at T's edge
    EXPECT_NE(studio.pixelColor(3, 100), theme::detail::gJetons.acc);
    d.selectionnee = false;
    EXPECT_EQ(peindre(d).pixelColor(1, 100), theme::detail::gJetons.bordhi);
}

TEST_F(CelluleTest, ScaledThumbnailsAreCachedPerSizeAndRatio) {
    // The cache is shared by the whole program, so it is emptied first to make the sizes below
    // count this test's entries only.
    detail::vignettesALEchelle().clear();
    DonneesCellule d;
    d.pixmap = QPixmap::fromImage(uni(600, 400, qRgb(30, 60, 90)));
    peindre(d);
    peindre(d);
    EXPECT_EQ(detail::vignettesALEchelle().size(), 1);
    // At ratio 2 the thumbnail is scaled for the device pixels: a second entry.
    const QImage double_ = peindre(d, {200, 200}, 2.0);
    EXPECT_EQ(detail::vignettesALEchelle().size(), 2);
    // The key holds the pixmap's cache key, the scaled size and the ratio. The 198-pixel area is
    // 396 device pixels at ratio 2, and 600 x 400 scaled to cover it becomes 594 x 396.
    const QString cle = QStringLiteral("%1:594x396:2").arg(d.pixmap.cacheKey());
    EXPECT_TRUE(detail::vignettesALEchelle().contains(cle));
    EXPECT_EQ(double_.pixelColor(200, 200), QColor(30, 60, 90));
}

TEST_F(CelluleTest, DelegateReadsTheRolesAndClampsItsSize) {
    LibraryItemDelegate delegue;
    delegue.setCellSize(50);
    // Sizes are held between 120 and 480, and the hint needs neither a real option nor a valid
    // index.
    EXPECT_EQ(delegue.sizeHint({}, {}), QSize(120, 120));
    delegue.setCellSize(1000);
    EXPECT_EQ(delegue.sizeHint({}, {}), QSize(480, 480));

    QStandardItemModel modele(1, 1);
    modele.setData(modele.index(0, 0), QPixmap::fromImage(uni(100, 100, qRgb(255, 255, 255))), Qt::DecorationRole);
    modele.setData(modele.index(0, 0), -1, LibraryModel::FlagRole);
    modele.setData(modele.index(0, 0), QStringLiteral("green"), LibraryModel::ColorLabelRole);
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    // The only source of the hover in this test; without it the cross checked at the end would not
    // be painted.
    option.state = QStyle::State_MouseOver;
    {
        QPainter p(&image);
        delegue.paint(&p, option, modele.index(0, 0));
    }
    // The strip is 3 pixels above the cell's bottom, as row 197 is in a cell of 200.
    EXPECT_EQ(image.pixelColor(60, 117), couleurEtiquette(QStringLiteral("green")));
    EXPECT_TRUE(contientCouleur(image, QRect(7, 7, 12, 12), QColor(210, 75, 75), 30));
}

// A cell painted over an opaque thumbnail fills only the frame the thumbnail
// leaves: every pixel equals the cell painted on a fill of the whole cell,
// whatever the thumbnail, opacity, clip, position and pixel ratio.
TEST_F(CelluleTest, FillUnderTheThumbnailLeavesTheSamePixels) {
    // Colours change from pixel to pixel, so a thumbnail shifted or resampled differently would
    // show in the comparison.
    QImage gradient(300, 180, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x % 256, y, (x + y) % 256));
    QImage transparente(300, 180, QImage::Format_ARGB32_Premultiplied);
    // The raw value is premultiplied, so a blue of 60 at alpha 60 stands for full blue at about 24
    // % opacity; a channel may not exceed the alpha.
    transparente.fill(qRgba(0, 0, 60, 60));
    struct Cas {
        const char* nom;
        QImage vignette;
        int drapeau;
        double ratio;
        QPointF decalage;
        bool clip;
    };
    const Cas cas[] = {
        {"opaque", gradient, 0, 1.0, {}, false},
        {"opaque, picked, ratio 2", gradient, 1, 2.0, {}, false},
        {"opaque, ratio 1.5", gradient, 0, 1.5, {}, false},
        {"opaque, half-pixel offset", gradient, 0, 1.0, {0.5, 0.25}, false},
        {"opaque, whole-pixel offset", gradient, 0, 1.0, {3, 7}, false},
        {"opaque, rounded clip", gradient, 0, 1.0, {}, true},
        {"rejected: drawn at 55 %", gradient, -1, 1.0, {}, false},
        {"translucent thumbnail", transparente, 0, 1.0, {}, false},
        {"no thumbnail", QImage(), 0, 1.0, {}, false},
    };
    // Away from the origin, not square and with an odd height, so that errors of offset or of
    // rounding are not hidden by symmetry.
    const QRect R(4, 6, 150, 97);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DonneesCellule d;
        if (!c.vignette.isNull()) d.pixmap = QPixmap::fromImage(c.vignette);
        d.drapeau = c.drapeau;
        d.etiquette = QStringLiteral("red");
        // With fondEntier the whole cell is filled first and then painted without its own fill,
        // which gives the reference; otherwise the cell fills what it needs itself.
        auto peindreSur = [&](bool fondEntier) {
            QImage image(QSize(170, 120) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            // An opaque colour unlike the fill, so that a gap left around the thumbnail changes
            // the result.
            image.fill(qRgba(200, 30, 90, 255));
            QPainter p(&image);
            p.translate(c.decalage);
            if (c.clip) {
                QPainterPath coins;
                coins.addRoundedRect(QRectF(R), 10, 10);
                p.setClipPath(coins);
            }
            // A copy, so that sansFond set for the reference does not reach the second drawing.
            DonneesCellule dessin = d;
            if (fondEntier) {  // as the cell fills: antialiased
                p.setRenderHint(QPainter::Antialiasing, true);
                p.fillRect(R, theme::detail::gJetons.deep);
                dessin.sansFond = true;
            }
            detail::peindreCellule(p, R, dessin);
            // The painter must be finished before the image it draws on is handed back.
            p.end();
            return image;
        };
        const QImage attendue = peindreSur(true);
        const QImage obtenue = peindreSur(false);
        // Must stop the test on a mismatch, since the loop below reads both images with the height
        // and row length of the first.
        ASSERT_EQ(attendue.size(), obtenue.size());
        int differents = 0;
        // Counts the rows that differ, not the pixels. Whole rows can be compared because a 32-bit
        // format has no padding bytes at their end.
        for (int y = 0; y < attendue.height(); ++y)
            differents += std::memcmp(attendue.constScanLine(y), obtenue.constScanLine(y),
                                      std::size_t(attendue.bytesPerLine())) != 0;
        EXPECT_EQ(differents, 0);
    }
}

}  // namespace
}  // namespace vantorel
