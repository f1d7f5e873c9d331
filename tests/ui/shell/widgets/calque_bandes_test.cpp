// Overlays in bands: fills and blends cut in bands of rows give the pixels of
// the single call, the cells of a layer hold every pixel it drew, and a kept
// layer paints what drawing it straight paints.

#include <gtest/gtest.h>

#include "tests/ui/shell/widgets/application_de_test.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPicture>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <tuple>
#include <vector>

#include "ui/shell/widgets/calque_bandes.h"

namespace vantorel::bandes {
namespace {

// An opaque backdrop whose channels change along x, along y and along both. A shift of one column
// changes red by 5 modulo 256, so a misplaced copy shows up in a comparison.
QImage fond(int w, int h) {
    QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* l = reinterpret_cast<QRgb*>(i.scanLine(y));
        for (int x = 0; x < w; ++x) l[x] = qRgb((x * 5) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    return i;
}

// The largest difference on any channel of any pixel, 0 for identical pictures. It walks the size
// of a, so b must be at least as large.
int ecart(const QImage& a, const QImage& b) {
    int e = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            e = std::max({e, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                          std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    return e;
}

TEST(CalqueBandes, BandedFillsAreTheSingleFill) {
    struct Cas {
        QRectF r;
        QPointF translation;
        // An antialiased edge covers its pixels in part, so cutting such a fill at a row between
        // pixels would blend that row twice.
        bool lisse;  // antialiased: filled whole
    };
    // The rectangles have fractional edges, which decide by rounding which rows are painted. One
    // has a negative height and so extends upward from its y, and one is 0.4 high and may cover no
    // row at all.
    const Cas cas[] = {
        {QRectF(10.3, 7.6, 200.2, 300.49), {0, 0}, false},  {QRectF(0, 0, 320, 400), {0, 0}, false},
        {QRectF(5.5, 63.5, 100, 65), {0.25, 0.5}, false},   {QRectF(40, 350, 10, -200.7), {3, -2}, false},
        {QRectF(12.7, 3.2, 150.1, 280.3), {0.5, 0.5}, true}, {QRectF(1, 1, 50, 0.4), {0, 0}, false},
    };
    for (const Cas& k : cas) {
        QImage a = fond(320, 400), b = a;
        // The veil is translucent on purpose: a row painted by two bands would come out darker and
        // a row missed between them lighter, where an opaque fill would hide the first.
        const QColor voile(0, 0, 0, 150);
        {
            // The painter ends with its block, so the drawing is finished before the images are
            // compared.
            QPainter p(&a);
            p.setRenderHint(QPainter::Antialiasing, k.lisse);
            p.translate(k.translation);
            p.fillRect(k.r, voile);
        }
        {
            QPainter p(&b);
            p.setRenderHint(QPainter::Antialiasing, k.lisse);
            p.translate(k.translation);
            remplir(p, k.r, voile);
        }
        EXPECT_EQ(a, b) << k.r.top() << " " << k.r.height();
    }
}

TEST(CalqueBandes, BandedBlendsAreTheSingleBlend) {
    // A copy of an opaque picture and a blend of a translucent one, tall
    // zones cut in bands, with smoothing set on the painter.
    QImage opaque(300, 500, QImage::Format_RGB32);
    opaque.fill(qRgb(20, 200, 90));
    QImage voile = fond(300, 500);
    for (int y = 0; y < voile.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(voile.scanLine(y));
        for (int x = 0; x < voile.width(); ++x) {
            // The alpha cycles along the diagonals, and the channels are scaled by a / 255 because
            // a premultiplied pixel may not have a channel above its alpha.
            const int a = (x + y) % 256;
            l[x] = qRgba(qRed(l[x]) * a / 255, qGreen(l[x]) * a / 255, qBlue(l[x]) * a / 255, a);
        }
    }
    for (const QImage* source : {&opaque, &voile}) {
        // Zones are rectangles of the source, and each lands at the origin plus its own corner.
        // They leave gaps such as row 200, which must stay untouched, and the last one is a single
        // row high.
        const QList<QRect> zones = {QRect(0, 0, 300, 200), QRect(10, 230, 120, 270), QRect(200, 201, 99, 1)};
        QImage a = fond(320, 520), b = a;
        {
            QPainter p(&a);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            for (const QRect& z : zones) p.drawImage(QPointF(7, 11) + z.topLeft(), *source, z);
        }
        {
            QPainter p(&b);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            melanger(p, QPointF(7, 11), *source, zones);
            EXPECT_TRUE(p.testRenderHint(QPainter::SmoothPixmapTransform)) << "the painter's hints are kept";
        }
        EXPECT_EQ(a, b);
    }
}

TEST(CalqueBandes, CellsHoldEveryPixelDrawnAndLittleElse) {
    QImage i(500, 300, QImage::Format_ARGB32_Premultiplied);
    i.fill(Qt::transparent);
    EXPECT_TRUE(cellulesNonVides(i).isEmpty());
    {
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(255, 255, 255, 200), 2));
        // A long diagonal and a nearly vertical line pass through all the bands while touching
        // little of each, the case where keeping cells instead of the whole picture pays.
        p.drawLine(QPointF(3.3, 290.2), QPointF(496.1, 4.7));
        p.drawLine(QPointF(250.5, 0), QPointF(251.5, 300));
    }
    // Alpha 1 must count as paint, so the search may not use a threshold. The corner also tests
    // the last cells, which may be cut short by the image's edge.
    i.setPixel(499, 299, qRgba(0, 0, 0, 1));  // a lone faint pixel in a corner
    const QList<QRect> zones = cellulesNonVides(i);
    // One mark per pixel, set as the zones are walked, so that overlaps and gaps can both be
    // found.
    std::vector<char> couvert(size_t(i.width() * i.height()), 0);
    const auto case_ = [&](int x, int y) -> char& { return couvert[size_t(y * i.width() + x)]; };
    std::int64_t aire = 0;
    for (const QRect& z : zones) {
        EXPECT_TRUE(i.rect().contains(z));
        EXPECT_LE(z.height(), kHauteurCellule);
        // QRect::bottom() is the last row inside the rectangle, so equal quotients mean that the
        // zone does not straddle two bands.
        EXPECT_EQ(z.top() / kHauteurCellule, z.bottom() / kHauteurCellule) << "within one band";
        aire += std::int64_t(z.width()) * z.height();
        for (int y = z.top(); y <= z.bottom(); ++y)
            for (int x = z.left(); x <= z.right(); ++x) {
                EXPECT_EQ(case_(x, y), 0) << "zones do not overlap";
                case_(x, y) = 1;
            }
    }
    int manques = 0;
    // A pixel is missed when it is not zero and no zone marked it.
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x) manques += i.pixel(x, y) != 0 && case_(x, y) == 0;
    EXPECT_EQ(manques, 0);
    // The zones must stay below 37500 of the 150000 pixels; returning the whole image would pass
    // the checks above but not this one.
    EXPECT_LT(aire, i.width() * i.height() / 4);
    // Other formats: the whole image.
    const QImage rgb = i.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(cellulesNonVides(rgb).size(), 1);
    EXPECT_EQ(cellulesNonVides(rgb).first(), rgb.rect());
}

TEST(CalqueBandes, AKeptLayerPaintsWhatDrawingItStraightPaints) {
    // The same function draws straight onto the picture and into the layer, so a difference can
    // only come from the layer.
    const auto dessin = [](QPainter& q) {
        q.setRenderHint(QPainter::Antialiasing, true);
        q.setPen(QPen(QColor(0, 0, 0, 115), 2));
        q.drawLine(QPointF(-50, 10.5), QPointF(400.3, 290.1));
        QPen blanc(QColor(255, 255, 255), 1);
        // A cosmetic pen keeps its width in device pixels under the 1.25 scale. The line begins at
        // x = -50, outside the picture, so the dashes must enter it at the same phase both ways.
        blanc.setCosmetic(true);
        blanc.setDashPattern({6, 4});
        q.setPen(blanc);
        q.drawLine(QPointF(-50, 10.5), QPointF(400.3, 290.1));
        q.drawEllipse(QPointF(150, 120), 60, 40);
    };
    for (double dpr : {1.0, 2.0}) {
        const QTransform t = QTransform::fromScale(1.25, 1.25);
        QImage a = fond(int(320 * dpr), int(240 * dpr)), b = a;
        a.setDevicePixelRatio(dpr);
        b.setDevicePixelRatio(dpr);
        {
            QPainter p(&a);
            p.setTransform(t);
            dessin(p);
        }
        CalqueBandes calque;
        // A key is stable from the second time in a row it is asked for: the first call with 7
        // says no and the second yes. Stable does not mean ready, since pret stays false until the
        // layer is drawn for that key.
        EXPECT_FALSE(calque.stable(7));
        EXPECT_TRUE(calque.stable(7));
        EXPECT_FALSE(calque.pret(7));
        calque.dessiner(7, QPointF(0, 0), QSize(int(320 * dpr), int(240 * dpr)), dpr, t, dessin);
        EXPECT_TRUE(calque.pret(7));
        EXPECT_FALSE(calque.peintAuDernier());
        EXPECT_FALSE(calque.pret(8));
        EXPECT_GT(calque.pixelsGardes(), 0);
        // At ratio 1 fewer than 38400 of the 76800 pixels may be kept, so the empty parts are not
        // stored.
        EXPECT_LT(calque.pixelsGardes(), std::int64_t(a.width()) * a.height() / 2);
        {
            QPainter p(&b);
            p.setTransform(t);
            calque.peindre(p);
            EXPECT_EQ(p.transform(), t) << "the painter's transform is kept";
        }
        EXPECT_TRUE(calque.peintAuDernier());
        // Drawing on a transparent layer and then blending that layer rounds twice where direct
        // drawing rounds once per stroke, hence one level of tolerance.
        EXPECT_LE(ecart(a, b), 1) << dpr;
        // Asking for another key is not stable on the first call, and it also clears the record of
        // the last painting.
        EXPECT_FALSE(calque.stable(8));
        EXPECT_FALSE(calque.peintAuDernier());
        calque.oublier();
        EXPECT_FALSE(calque.pret(7));
        EXPECT_TRUE(calque.vide());
    }
}

TEST(CalqueBandes, TheFillColourOfAPremultipliedPixelIsThatPixel) {
    // Every premultiplied value of every alpha, filled onto transparent
    // pixels (where the fill is the colour itself) and over opaque ones
    // (where it must be the blend of that pixel).
    for (int a = 1; a < 256; ++a) {
        // A premultiplied channel runs from 0 to its alpha, so alpha a needs a + 1 columns.
        const int n = a + 1;
        QImage source(n, 1, QImage::Format_ARGB32_Premultiplied);
        // For this format setPixel stores the value as given, already premultiplied. The three
        // channels c, a - c and c / 2 all stay within a.
        for (int c = 0; c < n; ++c) source.setPixel(c, 0, qRgba(c, a - c, c / 2, a));
        QImage vide(n, 1, QImage::Format_ARGB32_Premultiplied);
        vide.fill(Qt::transparent);
        QImage rempli = fond(n, 2), melange = rempli;
        {
            // Three painters may be open together because each has its own image.
            QPainter p(&vide), q(&rempli), r(&melange);
            for (int c = 0; c < n; ++c) {
                // fillRect takes a colour that is not premultiplied and Qt multiplies it by alpha
                // again, so the conversion must be chosen to come back to exactly the starting
                // bytes.
                const QColor couleur = couleurDePremultiplie(source.pixel(c, 0));
                p.fillRect(QRect(c, 0, 1, 1), couleur);
                q.fillRect(QRect(c, 0, 1, 2), couleur);
            }
            r.drawImage(0, 0, source);
            r.drawImage(0, 1, source);
        }
        // Compares the stored bytes, with four per pixel.
        ASSERT_EQ(std::memcmp(vide.constScanLine(0), source.constScanLine(0), size_t(n) * 4), 0) << "alpha " << a;
        ASSERT_EQ(ecart(rempli, melange), 0) << "alpha " << a;
    }
}

// Test fields: a linear ramp between two lines (any angle, any width, flat
// on both sides), a flat tint, a dithered one, a tint left and right of an
// empty middle, and an empty image.
QImage rampe(int w, int h, double angle, double x0, double largeur, int haut, int bas) {
    QImage i(w, h, QImage::Format_ARGB32_Premultiplied);
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < h; ++y) {
        auto* l = reinterpret_cast<QRgb*>(i.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // t is the distance from the image centre along the angle, less x0, as a share of the
            // width: 0 and below gives haut, 1 and above gives bas. With w = 300, angle 0, x0 = 0,
            // width 60 and alphas 0 to 80, column 150 gets 0, column 180 gets 40 and column 210
            // gets 80. The minimum width avoids a division by zero and makes a hard step.
            const double t = ((x - w / 2.0) * c + (y - h / 2.0) * s - x0) / std::max(largeur, 1e-9);
            const int a = int(std::lround(haut + (bas - haut) * std::clamp(t, 0.0, 1.0)));
            // Premultiplied with the same call as in teinteRampe, so each pixel equals the table
            // entry at its alpha. The coverage tests need that equality to be exact.
            l[x] = qPremultiply(qRgba(74, 122, 143, a));
        }
    }
    return i;
}

// The tint of the test fields at each alpha, and any colour at each alpha.
std::array<QRgb, 256> teinteRampe() {
    std::array<QRgb, 256> t{};
    for (int a = 0; a < 256; ++a) t[size_t(a)] = qPremultiply(qRgba(74, 122, 143, a));
    return t;
}
std::array<QRgb, 256> teinteQuelconque() {
    // The seed is fixed, so a failure can be repeated.
    std::mt19937 aleas(88);
    std::array<QRgb, 256> t{};
    for (int a = 1; a < 256; ++a) {
        // Taken modulo a + 1, a channel never exceeds its alpha. The loop starts at 1 and leaves
        // entry 0 fully transparent.
        const auto c = [&] { return int(aleas() % unsigned(a + 1)); };
        t[size_t(a)] = qRgba(c(), c(), c(), a);
    }
    // Sets the channels to both extremes, 0 and 255, at full alpha.
    t[255] = qRgba(255, 0, 255, 255);
    return t;
}
QImage deTeinte(const std::array<QRgb, 256>& t, const QImage& alphas) {
    QImage i(alphas.size(), QImage::Format_ARGB32_Premultiplied);
    // Builds the picture from its alphas by table lookup, which is what a coverage stands for: one
    // alpha per pixel and one colour per alpha.
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x)
            reinterpret_cast<QRgb*>(i.scanLine(y))[x] = t[alphas.constScanLine(y)[x]];
    i.setDevicePixelRatio(alphas.devicePixelRatio());
    return i;
}

TEST(CalqueBandes, TheCoverageBlendIsQtsBlendOfEveryAlphaOverEveryByte) {
    // Field pixel (i, y) has alpha y + i and lies over canvas bytes i on all
    // four channels (three on an opaque canvas): every alpha over every
    // destination byte, blocks mixing low and high alphas, at opacities
    // around Qt's rounding steps, from aligned and unaligned starts; by the
    // painter road and by the portable rows.
    for (const auto& [nomTeinte, teinte] : {std::pair{"tint", teinteRampe()}, std::pair{"any", teinteQuelconque()}})
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
            for (const double opacite : {1.0, 0.999, 0.75, 0.5, 0.31, 0.004, 0.0039, 0.0})
                for (const int ox : {0, 3}) {
                    SCOPED_TRACE(::testing::Message() << nomTeinte << " format " << int(format) << " opacity "
                                                      << opacite << " offset " << ox);
                    // The 5 extra columns make rows of 261 pixels, so a row does not divide evenly
                    // into blocks of 4 or 8 and the leftover pixels are tested too.
                    QImage alphas(256 + 5, 256, QImage::Format_Alpha8);
                    // The sum wraps at 256: in row 255, column 1 has alpha 0. Any one column
                    // therefore meets all 256 alphas over its fixed canvas byte.
                    for (int y = 0; y < 256; ++y)
                        for (int i = 0; i < alphas.width(); ++i) alphas.scanLine(y)[i] = std::uint8_t(y + i);
                    const QImage image = deTeinte(teinte, alphas);
                    const Couverture c = couvertureDe(image, teinte);
                    ASSERT_FALSE(c.vide());
                    // The canvas has ox spare columns on both sides of the field. Whole rows are
                    // compared below, so a write outside the field is caught.
                    QImage toile(256 + 2 * ox + 5, 256, format);
                    for (int y = 0; y < 256; ++y)
                        for (int x = 0; x < toile.width(); ++x) {
                            const auto b = std::uint32_t((x - ox) & 255);
                            // Multiplying repeats the byte in each channel: 0x20 becomes 0x202020,
                            // or 0x20202020 with alpha. The alpha equals the channels there, which
                            // keeps the pixel validly premultiplied.
                            reinterpret_cast<QRgb*>(toile.scanLine(y))[x] =
                                format == QImage::Format_RGB32 ? 0xff000000u | b * 0x010101u : b * 0x01010101u;
                        }
                    QImage qt = toile, nous = toile;
                    {
                        QPainter p(&qt);
                        p.setOpacity(opacite);
                        melanger(p, QPointF(ox, 0), image, {image.rect()});
                    }
                    {
                        QPainter p(&nous);
                        p.setOpacity(opacite);
                        // The return value tells whether the blend was done. False would mean that
                        // nothing was painted and the comparison below would be pointless.
                        ASSERT_TRUE(melangerCouverture(p, QPointF(ox, 0), c, {image.rect()}));
                    }
                    QImage portable = toile;
                    // The opacity becomes a whole number of 256ths, rounded down: 0.999 gives 255,
                    // 0.31 gives 79, 0.004 gives 1 and 0.0039 gives 0. The last two lie on either
                    // side of the step where the field disappears.
                    const NoyauCouverture noyau(c.teinte, int(opacite * 256));
                    for (int y = 0; y < 256; ++y)
                        noyau.lignePortable(c.alphas.constScanLine(y), alphas.width(),
                                            reinterpret_cast<std::uint32_t*>(portable.scanLine(y)) + ox);
                    for (int y = 0; y < 256; ++y) {
                        ASSERT_EQ(std::memcmp(qt.constScanLine(y), nous.constScanLine(y), size_t(qt.width()) * 4), 0)
                            << "row " << y;
                        ASSERT_EQ(std::memcmp(qt.constScanLine(y), portable.constScanLine(y), size_t(qt.width()) * 4),
                                  0)
                            << "portable, row " << y;
                    }
                }
}

TEST(CalqueBandes, TheCoverageBlendKeepsToZonesClipsAndRatios) {
    const std::array<QRgb, 256> teinte = teinteRampe();
    struct Cas {
        const char* nom;
        double dpr;
        QPointF origine;
        QPointF translation;  // the painter's
        QRect clip;           // painter units; empty: none
        QRegion systeme;      // device pixels; empty: none
        double opacite;
    };
    // The cases combine what moves or limits the blend: origin, painter translation, clip, system
    // clip and pixel ratio. Two of the system clips' cases matter for units, since the painter's
    // clip is in its own coordinates while the system clip is in device pixels. One region is made
    // of two separate rectangles, so a single bounding rectangle would paint too much.
    const Cas cas[] = {
        {"plain", 1, {0, 0}, {0, 0}, {}, {}, 1},
        {"offset, translated, faded", 1, {7, 11}, {5, -3}, {}, {}, 0.6},
        {"clipped", 1, {4, 4}, {0, 0}, QRect(20, 30, 150, 100), {}, 1},
        {"clipped, translated", 1, {4, 4}, {9, 2}, QRect(-5, 30, 150, 400), {}, 0.8},
        {"system clip", 1, {2, 0}, {3, 1}, QRect(10, 10, 300, 200),
         QRegion(0, 0, 120, 90) + QRegion(200, 60, 90, 150), 1},
        {"ratio 2", 2, {5, 3}, {0, 0}, QRect(10, 10, 100, 70), {}, 1},
        {"ratio 2, system clip", 2, {5, 3}, {1, 1}, {}, QRegion(40, 20, 300, 200), 0.5},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        QImage image = rampe(300, 200, 0.6, -20, 80, 0, 80);
        image.setDevicePixelRatio(k.dpr);
        const Couverture c = couvertureDe(image, teinte);
        ASSERT_FALSE(c.vide());
        // The zones are in pixels of the image, whatever its ratio.
        const QList<QRect> zones = cellulesNonVides(image);
        const auto peindre = [&](bool couverture) {
            QImage toile = fond(int(360 * k.dpr), int(240 * k.dpr));
            toile.setDevicePixelRatio(k.dpr);
            // Set before the painter is opened, as Qt does for a widget's visible region.
            if (!k.systeme.isEmpty()) toile.paintEngine()->setSystemClip(k.systeme);
            {
                QPainter p(&toile);
                p.translate(k.translation);
                if (!k.clip.isEmpty()) p.setClipRect(k.clip);
                p.setOpacity(k.opacite);
                if (couverture) {
                    EXPECT_TRUE(melangerCouverture(p, k.origine, c, zones));
                } else {
                    melanger(p, k.origine, image, zones);
                }
            }
            // Cleared once the painter has ended, so the returned picture carries no clip.
            toile.paintEngine()->setSystemClip(QRegion());
            return toile;
        };
        const QImage qt = peindre(false);
        EXPECT_EQ(ecart(peindre(true), qt), 0);
        // Proves that the reference really painted something; two untouched backdrops would also
        // be equal.
        EXPECT_GT(ecart(qt, fond(int(360 * k.dpr), int(240 * k.dpr))), 10);
    }

    // A cut painted with its coverage: the bytes of its blends through Qt,
    // its fills unchanged (a ramp, one faded, a tint with a hole).
    QImage trouee = rampe(300, 200, 0, 0, 1, 80, 80);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 170; ++x) trouee.setPixel(x, y, 0);
    for (const auto& [nom, champ, opacite] : {std::tuple{"ramp", rampe(300, 200, 0.6, -20, 80, 0, 80), 1.0},
                                              std::tuple{"faded", rampe(300, 200, 2.2, 0, 70, 80, 12), 0.45},
                                              std::tuple{"hole", trouee, 1.0}}) {
        const Decoupe d = decouperAplats(champ);
        const Couverture c = couvertureDe(champ, teinte);
        ASSERT_FALSE(c.vide()) << nom;
        const auto peindre = [&](const Couverture* k) {
            QImage toile = fond(360, 240);
            QPainter p(&toile);
            p.setOpacity(opacite);
            // The result is true exactly when a coverage was given, so the two pictures compared
            // below come from two different paths.
            EXPECT_EQ(peindreDecoupe(p, QPointF(6, 9), champ, d, true, k), k != nullptr) << nom;
            return toile;
        };
        EXPECT_EQ(ecart(peindre(&c), peindre(nullptr)), 0) << nom;
    }

    // Where the result would be Qt's rounding of something else, nothing is
    // painted and the caller blends through Qt.
    QImage image = rampe(120, 80, 0.6, -20, 80, 0, 80);
    const Couverture c = couvertureDe(image, teinte);
    // Runs one setting that must be refused: poser prepares the painter, the blend has to return
    // false, and the canvas must equal its copy taken before. A null device means the canvas
    // itself.
    const auto refuse = [&](const char* nom, const std::function<void(QPainter&)>& poser, QPaintDevice* appareil) {
        QImage toile = fond(200, 150);
        const QImage avant = toile;
        QPainter p(appareil != nullptr ? appareil : &toile);
        poser(p);
        EXPECT_FALSE(melangerCouverture(p, QPointF(3, 3), c, {image.rect()})) << nom;
        p.end();
        EXPECT_EQ(ecart(toile, avant), 0) << nom;
    };
    // An edge at 10.5 falls inside a pixel, so the clip is no longer a set of whole pixels.
    refuse("clip between pixels", [](QPainter& p) { p.setClipRect(QRectF(10.5, 10, 50, 50)); }, nullptr);
    refuse("round clip", [](QPainter& p) {
        QPainterPath rond;
        rond.addEllipse(QRectF(0, 0, 80, 60));
        p.setClipPath(rond);
    }, nullptr);
    refuse("translated between pixels", [](QPainter& p) { p.translate(0.25, 0); }, nullptr);
    refuse("scaled", [](QPainter& p) { p.scale(1.5, 1.5); }, nullptr);
    // A quarter turn keeps pixels on the grid but swaps rows and columns, so rows of the field no
    // longer match rows of the canvas.
    refuse("turned", [](QPainter& p) { p.rotate(90); }, nullptr);
    refuse("other mode", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }, nullptr);
    // A QPicture records drawing commands and has no pixels to blend with.
    QPicture enregistrement;
    refuse("a recording", [](QPainter&) {}, &enregistrement);
    // This format stores three bytes per pixel, so its rows cannot be treated as 32-bit words.
    QImage rgb888(200, 150, QImage::Format_RGB888);
    refuse("a 24-bit image", [](QPainter&) {}, &rgb888);
}

// A widget painting a field over its background, as the canvas does.
class ToileChamp : public QWidget {
public:
    // The field is copied, but the coverage is kept as a bare pointer and must outlive the widget.
    // A null pointer makes the widget paint through Qt.
    ToileChamp(const QImage& champ, const Couverture* c, QWidget* parent) : QWidget(parent), champ_(champ), c_(c) {
        d_ = decouperAplats(champ_);
    }
    bool parCouverture = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, fond(width(), height()));
        p.setOpacity(0.8);
        // Remembers which path painted, for the test to read after the render.
        parCouverture = peindreDecoupe(p, QPointF(3, 5), champ_, d_, true, c_);
    }

private:
    QImage champ_;
    const Couverture* c_;
    Decoupe d_;
};

TEST(CalqueBandes, TheCoverageBlendPaintsAWidgetAsQtDoes) {
    // A child widget away from its parent's corner, rendered whole and
    // through part of it: the same bytes as through Qt, nothing outside
    // the part repainted.
    arl_test::application();
    const QImage champ = rampe(300, 200, 0.6, -20, 80, 0, 80);
    const Couverture c = couvertureDe(champ, teinteRampe());
    // An empty region asks render() for the whole widget. The second one is two separate
    // rectangles.
    for (const QRegion& partie : {QRegion(), QRegion(40, 30, 200, 90) + QRegion(250, 100, 60, 80)}) {
        const auto rendre = [&](const Couverture* k, bool* par) {
            QWidget parent;
            parent.resize(400, 300);
            ToileChamp toile(champ, k, &parent);
            // Away from the corner, the widget's origin is not the image's, so a blend that writes
            // to the image directly must add the offset of 25, 17 and stay within the widget.
            toile.setGeometry(25, 17, 320, 230);
            QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
            image.fill(qRgba(10, 20, 30, 255));
            // With DrawChildren alone the parent's background is not painted, so the solid colour
            // remains wherever the child did not paint and stray pixels stand out.
            parent.render(&image, QPoint(), partie, QWidget::DrawChildren);
            *par = toile.parCouverture;
            return image;
        };
        // Each starts at the opposite of what is expected, so neither check can pass unless rendre
        // wrote its flag.
        bool parQt = true, parNous = false;
        const QImage qt = rendre(nullptr, &parQt);
        const QImage nous = rendre(&c, &parNous);
        EXPECT_FALSE(parQt);
        EXPECT_TRUE(parNous);
        EXPECT_EQ(ecart(nous, qt), 0) << partie.rectCount();
    }
}

TEST(CalqueBandes, ACoverageIsKeptOnlyForAFieldOfOneTint) {
    const std::array<QRgb, 256> teinte = teinteRampe();
    const QImage image = rampe(90, 40, 0.3, -10, 30, 0, 80);
    const Couverture c = couvertureDe(image, teinte);
    ASSERT_FALSE(c.vide());
    ASSERT_EQ(c.alphas.format(), QImage::Format_Alpha8);
    ASSERT_EQ(c.alphas.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(c.alphas.constScanLine(y)[x], qAlpha(image.pixel(x, y))) << x << "," << y;
    // A pixel of another colour at its alpha, another format, a table that
    // is not premultiplied or tints alpha 0: no coverage.
    QImage autre = image;
    // Flips one bit of green and leaves alpha alone. The pixel is at the image centre, where t =
    // 10 / 30 and alpha is 27, so it is a visible pixel that no longer matches its table entry.
    reinterpret_cast<QRgb*>(autre.scanLine(20))[45] ^= 0x000100u;
    EXPECT_TRUE(couvertureDe(autre, teinte).vide());
    EXPECT_TRUE(couvertureDe(image.convertToFormat(QImage::Format_ARGB32), teinte).vide());
    std::array<QRgb, 256> fausse = teinte;
    // Red 220 above alpha 200 cannot be premultiplied. The image has no alpha above 80, so the
    // table is judged as a whole and not just by the entries in use.
    fausse[200] = qRgba(220, 0, 0, 200);
    EXPECT_TRUE(couvertureDe(image, fausse).vide());
    fausse = teinte;
    // Entry 0 has to be an empty pixel, or the field's transparent parts would be tinted.
    fausse[0] = qRgba(1, 1, 1, 1);
    EXPECT_TRUE(couvertureDe(image, fausse).vide());
    EXPECT_TRUE(couvertureDe(QImage(), teinte).vide());
}

TEST(CalqueBandes, ACutPaintsWhatBlendingItsPixelsPaints) {
    struct Cas {
        const char* nom;
        QImage image;
        double dpr;
        QPointF origine;
        double opacite;
        // A lower bound: without it a cut that filled nothing and blended everything would satisfy
        // all the pixel checks.
        double partAplats;  // the least share of the image filled (the flat tinted side, less its edge cells)
    };
    QImage tramee(300, 200, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tramee.height(); ++y)
        for (int x = 0; x < tramee.width(); ++x)
            tramee.setPixel(x, y, qPremultiply(qRgba(74, 122, 143, 79 + ((x * 7 + y * 3) % 3))));
    QImage trouee = rampe(300, 200, 0, 0, 1, 80, 80);
    for (int y = 0; y < 200; ++y)
        for (int x = 100; x < 170; ++x) trouee.setPixel(x, y, 0);
    QImage vide(300, 200, QImage::Format_ARGB32_Premultiplied);
    vide.fill(Qt::transparent);
    // The ramp lies far to the left of the image and both its alphas are 80, so each pixel has the
    // same value.
    QImage plein = rampe(300, 200, 0, -1000, 1, 80, 80);
    // In the case with lines off the image, x0 = 400 is more than the 180 or so pixels from centre
    // to corner, so t stays below 0 and the whole field is flat at 80.
    const Cas cas[] = {
        {"diagonal", rampe(300, 200, 0.6, -20, 80, 0, 80), 1, {0, 0}, 1, 0.1},
        {"steep, offset", rampe(300, 200, 1.4, 10, 40, 80, 0), 1, {7, 11}, 1, 0.3},
        {"vertical lines", rampe(300, 200, 0, 0, 60, 0, 80), 1, {0, 0}, 1, 0.2},
        {"horizontal lines", rampe(300, 200, M_PI / 2, 0, 30, 80, 0), 1, {0, 0}, 1, 0.4},
        {"no transition", rampe(300, 200, 0.3, 0, 1e-6, 0, 80), 1, {0, 0}, 1, 0.3},
        {"lines off the image", rampe(300, 200, 0.8, 400, 50, 80, 0), 1, {0, 0}, 1, 0.99},
        {"inverted, faded", rampe(300, 200, 2.2, 0, 70, 80, 12), 1, {3, 4}, 0.45, 0.3},
        {"ratio 2", rampe(300, 200, 0.6, -20, 80, 0, 80), 2, {5, 3}, 1, 0.1},
        {"flat", plein, 1, {0, 0}, 1, 0.99},
        {"flat, faded", plein, 1, {0, 0}, 0.7, 0.99},
        {"dithered", tramee, 1, {0, 0}, 1, 0},
        {"hole", trouee, 1, {0, 0}, 1, 0.5},
        {"empty", vide, 1, {0, 0}, 1, 0},
    };
    for (const Cas& k : cas) {
        QImage image = k.image;
        image.setDevicePixelRatio(k.dpr);
        const Decoupe d = decouperAplats(image);
        // The fills and the blends hold every non-zero pixel, once.
        QImage compte(image.size(), QImage::Format_Grayscale8);
        compte.fill(0);
        // Adds one to the count of each pixel in the rectangle, for fills and blends alike, so the
        // two lists are checked against each other as well.
        const auto marquer = [&](const QRect& z) {
            for (int y = z.top(); y <= z.bottom(); ++y)
                for (int x = z.left(); x <= z.right(); ++x) compte.scanLine(y)[x] += 1;
        };
        // A fill is valid only if its whole zone holds one stored value, compared here as the raw
        // premultiplied word.
        for (const auto& a : d.aplats) {
            marquer(a.zone);
            for (int y = a.zone.top(); y <= a.zone.bottom(); ++y)
                for (int x = a.zone.left(); x <= a.zone.right(); ++x)
                    ASSERT_EQ(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x], a.couleur) << k.nom;
        }
        for (const QRect& z : d.zones) marquer(z);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int n = compte.constScanLine(y)[x];
                // Two visits would blend a translucent pixel twice. An empty pixel may still lie
                // in a blended zone, since blending it changes nothing.
                ASSERT_LE(n, 1) << k.nom << " " << x << "," << y;
                if (reinterpret_cast<const QRgb*>(image.constScanLine(y))[x] != 0) {
                    ASSERT_EQ(n, 1) << k.nom;
                }
            }
        const double part = double(d.pixelsAplats()) / (image.width() * image.height());
        EXPECT_GE(part, k.partAplats) << k.nom;
        // A share of at least 0 holds for any cut, so the dithered and empty cases need this
        // stricter check that nothing was filled.
        if (k.partAplats == 0) {
            EXPECT_EQ(part, 0) << k.nom;
        }

        // Painted: the pixels of blending every non-zero pixel, exactly at
        // full opacity, within a level when faded.
        const auto peindre = [&](bool aplats) {
            QImage toile = fond(int(360 * k.dpr), int(240 * k.dpr));
            toile.setDevicePixelRatio(k.dpr);
            QPainter p(&toile);
            p.setOpacity(k.opacite);
            if (aplats) {
                peindreDecoupe(p, k.origine, image, d);
            } else {
                melanger(p, k.origine, image, cellulesNonVides(image));
            }
            return toile;
        };
        const QImage attendue = peindre(false);
        const QImage obtenue = peindre(true);
        // Fading a fill scales one colour while fading a blend scales each pixel, and the two may
        // round a level apart. At full opacity there is nothing to scale, so the match must be
        // exact.
        EXPECT_LE(ecart(obtenue, attendue), k.opacite == 1 ? 0 : 1) << k.nom;
        // With false as the last argument the same cut must match the full blend exactly, even
        // when faded, where the call above is allowed one level.
        const QImage reference = [&] {
            QImage toile = fond(int(360 * k.dpr), int(240 * k.dpr));
            toile.setDevicePixelRatio(k.dpr);
            QPainter p(&toile);
            p.setOpacity(k.opacite);
            peindreDecoupe(p, k.origine, image, d, false);
            return toile;
        }();
        EXPECT_EQ(ecart(reference, attendue), 0) << k.nom;
    }
    // Another format: drawn whole, nothing filled.
    const QImage rgb(40, 40, QImage::Format_RGB32);
    // The result depends on the format and size alone, so the pixels of rgb are never set.
    const Decoupe d = decouperAplats(rgb);
    EXPECT_TRUE(d.aplats.empty());
    ASSERT_EQ(d.zones.size(), 1);
    EXPECT_EQ(d.zones.first(), rgb.rect());
}

}  // namespace
}  // namespace vantorel::bandes
