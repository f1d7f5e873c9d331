/*
 * Supplies the icon of a toggle button from its object name. iconeDeBascule draws the picture by
 * hand in theme 0 and otherwise asks for a symbol in the theme's colour. Colours and theme are
 * read at the time of the call, so an icon must be requested again after a theme change.
 */
#include "ui/shell/widgets/icones_bascule.h"

#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <cmath>

namespace vantorel::theme {

namespace {

// Radial strokes from r0 to r1 around (10, 10), every 45 degrees from straight up.
void basculeRayons(QPainter& p, double r0, double r1) {
    for (int i = 0; i < 8; ++i) {
        const double a = qDegreesToRadians(45.0 * i);
        // The y axis points down, hence the minus sign: i = 0 gives (0, -1), straight up, and i =
        // 2 gives (1, 0), to the right.
        const double dx = std::sin(a), dy = -std::cos(a);
        p.drawLine(QPointF(10 + r0 * dx, 10 + r0 * dy), QPointF(10 + r1 * dx, 10 + r1 * dy));
    }
}

QIcon basculeClassique(const QString& nom) {
    QPixmap pixmap(40, 40);
    // 40 pixels at ratio 2 give a drawing area of 20 x 20 units with its centre at (10, 10), which
    // the coordinates below rely on. The ratio has to be set before the painter opens the pixmap.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(detail::gJetons.txtdim, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (nom == QLatin1String("topSearchToggle")) {
        p.drawEllipse(QRectF(3, 3, 10, 10));
        p.drawLine(QPointF(12, 12), QPointF(17, 17));
    } else if (nom == QLatin1String("appearanceTheme")) {
        p.drawEllipse(QRectF(6, 6, 8, 8));
        basculeRayons(p, 7, 9);
    } else if (nom == QLatin1String("volet.reglages")) {
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawEllipse(QRectF(7, 7, 6, 6));
        basculeRayons(p, 6, 8);
    } else if (nom == QLatin1String("volet.dossiers")) {
        QPainterPath dossier;
        dossier.moveTo(2, 6);
        dossier.lineTo(2, 4);
        dossier.lineTo(8, 4);
        dossier.lineTo(10, 6);
        dossier.lineTo(18, 6);
        dossier.lineTo(18, 16);
        dossier.lineTo(2, 16);
        dossier.closeSubpath();
        p.drawPath(dossier);
    } else if (nom == QLatin1String("topPanel")) {
        p.drawRoundedRect(QRectF(2, 3, 16, 14), 2, 2);
        p.drawLine(QPointF(7, 3), QPointF(7, 17));
    } else {
        // Taken for volet.sourcesGaleries and for any unknown name, so the icon is never empty.
        p.drawRoundedRect(QRectF(3, 3, 14, 14), 2, 2);
        p.drawLine(QPointF(3, 8), QPointF(17, 8));
        p.drawLine(QPointF(9, 8), QPointF(9, 17));
    }
    // Painting ends before the pixmap is handed to the icon, while the painter object is still in
    // scope.
    p.end();
    return QIcon(pixmap);
}

QString basculeSymbole(const QString& nom) {
    if (nom == QLatin1String("topSearchToggle")) return QStringLiteral("magnifyingglass");
    if (nom == QLatin1String("appearanceTheme"))
        return detail::gTheme == 2 ? QStringLiteral("moon") : QStringLiteral("sun.max");
    if (nom == QLatin1String("volet.reglages")) return QStringLiteral("gearshape");
    if (nom == QLatin1String("volet.dossiers")) return QStringLiteral("folder");
    if (nom == QLatin1String("topPanel")) return QStringLiteral("sidebar.left");
    // Any other name gets the photo stack, or the plain stack when that symbol does not exist.
    return sf::symboleExiste(QStringLiteral("photo.stack")) ? QStringLiteral("photo.stack")
                                                            : QStringLiteral("rectangle.stack");
}

} // namespace

QIcon iconeDeBascule(const QString& nomObjet) {
    if (detail::gTheme == 0) return basculeClassique(nomObjet);
    // Among the names listed below, volet.dossiers and volet.sourcesGaleries take the accent
    // colour; the others are dimmed.
    const bool accent =
        nomObjet.startsWith(QLatin1String("volet.")) && nomObjet != QLatin1String("volet.reglages");
    const QColor couleur = accent ? detail::gJetons.acc : detail::gJetons.txtdim;
    return sf::iconeSf(basculeSymbole(nomObjet), 15, sf::Graisse::Regular, couleur);
}

const QStringList& nomsDesBascules() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid between calls.
    static const QStringList noms{QStringLiteral("topPanel"),        QStringLiteral("volet.reglages"),
                                  QStringLiteral("volet.dossiers"),  QStringLiteral("topSearchToggle"),
                                  QStringLiteral("appearanceTheme"), QStringLiteral("volet.sourcesGaleries")};
    return noms;
}

} // namespace vantorel::theme
