#include "ui/develop/trace_calque.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel {
namespace {

using tracecalque::Polyligne;
using tracecalque::remplirColonnes;

// A layer with something already in it: translucent, varying pixels.
QImage fondVarie(int w, int h, double ratio = 1.0) {
    QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
    im.setDevicePixelRatio(ratio);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixel(x, y, qPremultiply(qRgba((x * 37) & 255, (y * 11) & 255, (x ^ y) & 255, (x * 5 + y * 3) & 255)));
    return im;
}

QImage transparente(int w, int h, double ratio = 1.0) {
    QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
    im.setDevicePixelRatio(ratio);
    im.fill(Qt::transparent);
    return im;
}

long sommeAlpha(const QImage& im) {
    long s = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) s += qAlpha(im.pixel(x, y));
    return s;
}

// Heights that land on, below and above half pixels, none, and past the top.
double hauteurDe(double x) {
    const int i = int(x);
    const double table[] = {0, 10.3, 10.5, 10.7, 0.4, 0.5, 0.6, 47.9, 60, -3, 1, 25.25};
    return table[i % 12] + (i / 12) * 0.01;
}

TEST(TraceCalque, ColumnsComposeAsQPaintersFillRectDoes) {
    for (const QColor couleur : {QColor(224, 86, 82, 96), QColor(96, 148, 236, 64), QColor(10, 200, 30)}) {
        SCOPED_TRACE(couleur.name(QColor::HexArgb).toStdString());
        QImage nous = fondVarie(60, 50), qt = nous;
        remplirColonnes(nous, 3, 57, 48, hauteurDe, couleur);
        {
            QPainter p(&qt);
            for (int x = 3; x < 57; ++x) {
                const double h = hauteurDe(x + 0.5);
                if (h > 0) p.fillRect(QRectF(x, 48 - h, 1, h), couleur);
            }
        }
        ASSERT_EQ(nous, qt);
    }
}

TEST(TraceCalque, ColumnsAtRatioTwoAreRoundedInDevicePixels) {
    QImage calque = transparente(40, 40, 2.0);
    remplirColonnes(calque, 2, 18, 15, [](double) { return 5.3; }, Qt::white);
    // Device columns 4 to 35, rows round(9.7 * 2) = 19 to 29.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool dedans = x >= 4 && x < 36 && y >= 19 && y < 30;
            ASSERT_EQ(qAlpha(calque.pixel(x, y)), dedans ? 255 : 0) << x << "," << y;
        }
}

TEST(TraceCalque, ARoundedFrameCutsTheCornersAsQtDraws) {
    const QRectF cadre(10.5, 10.5, 40, 40);
    QImage nous = transparente(60, 60), qt = transparente(60, 60);
    remplirColonnes(nous, 0, 60, 60, [](double) { return 60.0; }, Qt::white, cadre, 5);
    {
        QPainter p(&qt);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(cadre, 5, 5);
    }
    EXPECT_EQ(qAlpha(nous.pixel(30, 30)), 255);
    EXPECT_EQ(qAlpha(nous.pixel(30, 5)), 0);
    EXPECT_EQ(qAlpha(nous.pixel(11, 11)), 0);   // outside the corner's arc
    EXPECT_EQ(qAlpha(nous.pixel(30, 10)), 128);  // half of the pixel under the edge
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_NEAR(qAlpha(nous.pixel(x, y)), qAlpha(qt.pixel(x, y)), 40) << x << "," << y;
    EXPECT_NEAR(double(sommeAlpha(nous)), double(sommeAlpha(qt)), 0.005 * double(sommeAlpha(qt)));
}

// Columns of every height inside the rounded frame, at both ratios: each
// pixel a column reaches is the whole frame's pixel there, the others keep
// what the layer held.
TEST(TraceCalque, ColumnsInARoundedFrameAreCutAsTheWholeFrame) {
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        const QRectF cadre(10.5 / ratio, 10.5 / ratio, 40 / ratio, 40 / ratio);
        const auto hauteur = [ratio](double x) { return hauteurDe(x * ratio) / ratio; };
        const QColor couleur(96, 148, 236, 64);
        const QImage fond = fondVarie(60, 60, ratio);
        QImage nous = fond, entier = fond, portee = transparente(60, 60, ratio);
        remplirColonnes(nous, 0, 60 / ratio, 60 / ratio, hauteur, couleur, cadre, 5 / ratio);
        remplirColonnes(entier, 0, 60 / ratio, 60 / ratio, [ratio](double) { return 60 / ratio; }, couleur, cadre,
                        5 / ratio);
        remplirColonnes(portee, 0, 60 / ratio, 60 / ratio, hauteur, Qt::white);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                ASSERT_EQ(nous.pixel(x, y), qAlpha(portee.pixel(x, y)) == 255 ? entier.pixel(x, y) : fond.pixel(x, y))
                    << x << "," << y;
    }
}

TEST(TraceCalque, APolylineCoversItsWidthOnceWhateverItsJoins) {
    Polyligne trait;
    {
        // On a pixel row's centre: that row only; between two rows: half each.
        QImage calque = transparente(40, 20);
        trait.tracer(calque, QPolygonF({QPointF(5, 10.5), QPointF(35, 10.5)}), 1, true, Qt::white);
        EXPECT_EQ(qAlpha(calque.pixel(20, 10)), 255);
        EXPECT_EQ(qAlpha(calque.pixel(20, 9)), 0);
        EXPECT_EQ(qAlpha(calque.pixel(20, 11)), 0);
        QImage entre = transparente(40, 20);
        trait.tracer(entre, QPolygonF({QPointF(5, 10), QPointF(35, 10)}), 1, true, Qt::white);
        EXPECT_NEAR(qAlpha(entre.pixel(20, 9)), 128, 1);
        EXPECT_NEAR(qAlpha(entre.pixel(20, 10)), 128, 1);
    }
    // A line as ragged as a photo's histogram, translucent: no pixel is
    // composed twice at the joins, and it is as heavy as Qt's stroke of the
    // same width.
    QPolygonF zigzag;
    for (int i = 0; i <= 76; ++i) zigzag << QPointF(5 + i * 1.15, 40 + 20 * std::sin(i * 0.9) + (i * 37) % 11);
    const QColor encre(255, 255, 255, 100);
    for (const double largeur : {1.0, 1.2}) {
        SCOPED_TRACE(largeur);
        QImage nous = transparente(100, 80), qt = transparente(100, 80);
        trait.tracer(nous, zigzag, largeur, false, encre);
        {
            QPainter p(&qt);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(encre, largeur));
            p.drawPolyline(zigzag);
        }
        int plusFort = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) plusFort = std::max(plusFort, qAlpha(nous.pixel(x, y)));
        EXPECT_EQ(plusFort, 100);
        EXPECT_NEAR(double(sommeAlpha(nous)), double(sommeAlpha(qt)), 0.12 * double(sommeAlpha(qt)));
    }
}

}  // namespace
}  // namespace vantorel
