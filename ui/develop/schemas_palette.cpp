// Palette scheme names and icons.

#include "ui/develop/schemas_palette.h"

#include "ui/shell/widgets/theme.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace vantorel {

namespace {

// Drawing takes place on a 20 x 20 grid. The ring spans 2.5 to 17.5, and its 1.6 stroke reaches
// 1.7 and 18.3, so it stays inside the pixmap.
constexpr QPointF kCentre(10.0, 10.0);
constexpr double kRayon = 7.5;

// Degrees run clockwise from the top, because y grows downwards: 0 gives (10, 2.5), 90 gives
// (17.5, 10) and 120 about (16.5, 13.75).
QPointF pointAngle(double degres) {
    const double a = (degres - 90.0) * std::numbers::pi / 180.0;
    return kCentre + kRayon * QPointF(std::cos(a), std::sin(a));
}

QPixmap peindreSchemaPalette(engine::SchemaPalette schema, int echelle) {
    QPixmap pix(20 * echelle, 20 * echelle);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(echelle, echelle);
    // Theme colours are read at painting time and fixed in the pixmap, so an icon made earlier
    // keeps its colours when the theme changes.
    const QColor encre = theme::detail::gJetons.txt;
    const QColor secondaire = theme::detail::gJetons.txtdim;
    QColor anneau = secondaire;
    anneau.setAlpha(80);
    p.setPen(QPen(anneau, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2.5, 2.5, 15, 15));

    const QPen styloRayon(encre, 1.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Each helper sets its own pen and brush, since point leaves the painter without a pen and a
    // line drawn next would not show.
    auto rayon = [&](const QPointF& q) {
        p.setPen(styloRayon);
        p.setBrush(Qt::NoBrush);
        p.drawLine(kCentre, q);
    };
    // An invalid colour, the default, stands for encre.
    auto point = [&](const QPointF& q, double r = 2.1, const QColor& c = QColor()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.isValid() ? c : encre);
        p.drawEllipse(q, r, r);
    };
    auto rayonsEtPoints = [&](std::initializer_list<double> angles) {
        for (double a : angles) rayon(pointAngle(a));
        // Dots come after the lines so that each covers the end of its ray.
        for (double a : angles) point(pointAngle(a));
    };
    auto polygone = [&](std::initializer_list<double> angles) {
        QPolygonF poly;
        for (double a : angles) poly << pointAngle(a);
        p.setPen(styloRayon);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(poly, Qt::OddEvenFill);
        for (const QPointF& q : poly) point(q);
    };
    // The numbers must keep the same meaning as in nomSchemaPalette. A value missing here still
    // gets the bare ring, while there it gets an empty name.
    switch (schema) {
        case 0:
            point(kCentre + QPointF(-3.2, -2.6));
            point(kCentre + QPointF(3.0, -1.4));
            point(kCentre + QPointF(-0.4, 3.4));
            break;
        case 1:
            rayon(kCentre + QPointF(7.5, 0));
            // Dots on one ray grow outwards, with radii 1.2, 1.6 and 2.1 at distances 1.8, 4.7 and
            // 7.5; the last sits on the ring.
            point(kCentre + QPointF(1.8, 0), 1.2);
            point(kCentre + QPointF(4.7, 0), 1.6);
            point(kCentre + QPointF(7.5, 0), 2.1);
            break;
        case 2:
            rayon(kCentre + QPointF(7.5, 0));
            point(kCentre + QPointF(7.5, 0));
            break;
        case 3: rayonsEtPoints({-30, 0, 30}); break;
        case 5: rayonsEtPoints({0, 150, 210}); break;
        case 4:
            p.setPen(styloRayon);
            // One line across the full diameter, from (10, 2.5) to (10, 17.5), instead of two
            // rays.
            p.drawLine(pointAngle(0), kCentre + QPointF(0, 7.5));
            point(pointAngle(0));
            point(kCentre + QPointF(0, 7.5));
            break;
        case 6: polygone({0, 120, 240}); break;
        case 7: polygone({45, 135, 225, 315}); break;
        case 8:
            rayon(pointAngle(0));
            rayon(pointAngle(150));
            rayon(pointAngle(210));
            point(pointAngle(0));
            point(pointAngle(150));
            // The angles are those of case 5; only this dimmer third dot tells the two icons
            // apart.
            point(pointAngle(210), 2.1, secondaire);
            break;
        default: break;
    }
    p.end();
    // Set after the drawing: a painter opened on a pixmap with ratio 2 scales by itself, and
    // p.scale would then double that. At echelle 2 the 40 x 40 pixels still count as 20 x 20.
    pix.setDevicePixelRatio(echelle);
    return pix;
}

}  // namespace

QString nomSchemaPalette(engine::SchemaPalette schema) {
    const char* texte = nullptr;
    switch (schema) {
        // QT_TRANSLATE_NOOP only marks the literal for extraction. The lookup happens in the
        // translate call below, whose context must stay the same as here or the text comes out
        // untranslated.
        case 0: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Aucune"); break;
        case 1: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Monochrome"); break;
        case 2: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Nuances"); break;
        case 3: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Analogue"); break;
        case 4: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Complémentaire"); break;
        case 5: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Complémentaire divisée"); break;
        case 6: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Triade"); break;
        case 7: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Carré"); break;
        case 8: texte = QT_TRANSLATE_NOOP("vantorel::ColorPanel", "Composé"); break;
        // Returns before the lookup, so translate never receives the null texte.
        default: return {};
    }
    return QCoreApplication::translate("vantorel::ColorPanel", texte);
}

// Holds the drawing at 20 and at 40 pixels, letting QIcon pick the sharper one on a high-density
// screen instead of enlarging the small one.
QIcon iconeSchemaPalette(engine::SchemaPalette schema) {
    QIcon icone;
    icone.addPixmap(peindreSchemaPalette(schema, 1), QIcon::Normal, QIcon::Off);
    icone.addPixmap(peindreSchemaPalette(schema, 2), QIcon::Normal, QIcon::Off);
    return icone;
}

}  // namespace vantorel
