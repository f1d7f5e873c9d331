/*
 * Paints one library cell into a rectangle from a plain record, and keeps the scaled thumbnails
 * that this needs. peindreCellule works from back to front: background, picture or failure text,
 * label strip, badges, rating and flag overlay, then the frame. The picture goes through
 * celluleVignette, which asks vignetteALEchelle for a copy scaled to cover the cell. Those copies
 * live in one shared cache, which garderVignetteALEchelle can fill in advance with copies scaled
 * elsewhere. Such a copy is found again only if its size was computed as tailleCouverture computes
 * it, since the size is part of the key.
 */
#include "ui/library/views/cellule_bibliotheque.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "ui/library/renfort.h"
#include "ui/shell/widgets/couleurs_etiquettes.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel::detail {

namespace {

const QColor& celluleJeton(QColor theme::Jetons::*champ) { return theme::detail::gJetons.*champ; }

QColor celluleAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QColor celluleFondSombre() { return QColor(0, 0, 0, 165); }

// Ink on the dark badges: the text colour, except in the studio light
// theme, whose dark text would vanish on them.
QColor celluleEncreSurSombre() {
    return theme::detail::gTheme == 2 ? theme::detail::gJetons.accencre : theme::detail::gJetons.txt;
}

QColor celluleRejet() {
    switch (theme::detail::gTheme) {
    case 1:
        return QColor(255, 69, 58);
    case 2:
        return QColor(255, 59, 48);
    default:
        return QColor(210, 75, 75);
    }
}

QColor celluleChoix() {
    switch (theme::detail::gTheme) {
    case 1:
        return QColor(50, 215, 75);
    case 2:
        return QColor(40, 205, 65);
    default:
        return QColor(96, 176, 108);
    }
}

// Starts from the painter's current font, so the family and whatever else was set last carry over.
// A weight of 0 or less leaves the current weight alone.
QFont cellulePolice(const QPainter& p, double points, int graisse = -1) {
    QFont f = p.font();
    f.setPointSizeF(points);
    if (graisse > 0) f.setWeight(QFont::Weight(graisse));
    return f;
}

// Device pixels per logical pixel, with 1 standing in when there is no device or its ratio is not
// positive, so that callers can multiply by it freely.
double celluleRatio(const QPainter& p) {
    const QPaintDevice* d = p.device();
    const double r = d != nullptr ? d->devicePixelRatioF() : 1.0;
    return r > 0.0 ? r : 1.0;
}

// A cosmetic line on the outermost device pixels of T.
void celluleContourFin(QPainter& p, const QRect& T, const QColor& couleur) {
    // Half a device pixel is converted to logical units so that the line's centre falls in the
    // middle of the outermost device pixel. At a scale of 2 the inset is 0.25 logical pixel. The
    // tiny lower bound keeps the divisions finite under a degenerate transform.
    const QTransform t = p.deviceTransform();
    const double sx = std::max(std::abs(t.m11()), 0.000001);
    const double sy = std::max(std::abs(t.m22()), 0.000001);
    const double hx = 0.5 / sx, hy = 0.5 / sy;
    // Width 0 makes the pen cosmetic: one device pixel wide whatever the scale.
    QPen stylo(couleur, 0);
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(T.left() + hx, T.top() + hy, T.width() - 2 * hx, T.height() - 2 * hy));
}

// The thumbnail covering T, its centre kept.
void celluleVignette(QPainter& p, const QRect& T, const QPixmap& source) {
    if (source.isNull() || T.isEmpty()) return;
    const double r = celluleRatio(p);
    // W and H are the area in device pixels, rounded exactly as in tailleCouverture and never
    // below 1.
    const int W = std::max(1, int(std::lround(r * T.width())));
    const int H = std::max(1, int(std::lround(r * T.height())));
    const QSize couvre = tailleCouverture(source.size(), T, r);
    const QPixmap pm = vignetteALEchelle(source, couvre, Qt::KeepAspectRatioByExpanding, r);
    // Crops the overhang equally on both sides. A 300 x 200 source covering 100 x 100 at ratio 1
    // is scaled to 150 x 100, and the crop then starts at x = 25 and is 100 wide.
    const QRect src(std::max(0, (pm.width() - W) / 2), std::max(0, (pm.height() - H) / 2), std::min(pm.width(), W),
                    std::min(pm.height(), H));
    p.drawPixmap(QRectF(T), pm, QRectF(src));
}

// A rounded badge of `fond` with the text centred in `encre`.
void celluleBadge(QPainter& p, const QRect& boite, const QColor& fond, const QString& texte, const QColor& encre,
                  const QFont& police) {
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(QRectF(boite), 4, 4);
    p.setPen(encre);
    p.setFont(police);
    p.drawText(boite, Qt::AlignCenter, texte);
}

// The no-break space keeps the question mark on the same line as its word.
QString celluleTexteFlou() { return QCoreApplication::translate("vantorel::LibraryItemDelegate", "flou\u00a0?"); }

// Codes other than 1 to 3 give an empty text, which peindreCellule takes as nothing to draw.
QString celluleTexteEchec(int echec) {
    switch (echec) {
    case 1:
        return QCoreApplication::translate("EtatFichierPhoto", "Fichier introuvable");
    case 2:
        return QCoreApplication::translate("EtatFichierPhoto", "Fichier indisponible");
    case 3:
        return QCoreApplication::translate("EtatFichierPhoto", "Aperçu impossible");
    default:
        return {};
    }
}

}  // namespace

QRect zoneVignette(const QRect& R) { return R.adjusted(1, 1, -1, -1); }

QRect zoneMarqueGenerative(const QRect& R, const DonneesCellule& d) {
    if (!d.generatif) return {};
    const QRect T = zoneVignette(R);
    // Each badge above takes 15 rows and a gap of 4, hence 19. With both the twin and the blur
    // badge shown, the mark starts 4 + 19 + 19 = 42 pixels below the top of the area. These steps
    // must follow the badge positions in peindreCellule.
    const int haut = T.top() + 4 + (d.jumeauJpeg ? 19 : 0) + (d.flou ? 19 : 0);
    return QRect(T.right() - 5 - 14, haut, 15, 15);
}

QCache<QString, QPixmap>& vignettesALEchelle() {
    // A cost unit is 256 pixels, which is 1 KiB at four bytes a pixel, so 98304 units make 96 MiB.
    // A 512 x 512 copy costs 1024.
    static QCache<QString, QPixmap> cache(98304);
    return cache;
}

namespace {

// The device pixel ratio is deliberately absent from the key: the same pixels serve every ratio,
// and the reader sets the ratio on its own copy.
QString cleALEchelle(const QPixmap& source, const QSize& taille, Qt::AspectRatioMode mode) {
    return QStringLiteral("%1:%2x%3:%4").arg(source.cacheKey()).arg(taille.width()).arg(taille.height()).arg(int(mode));
}

}  // namespace

QSize tailleCouverture(const QSize& source, const QRect& T, double ratio) {
    const int W = std::max(1, int(std::lround(ratio * T.width())));
    const int H = std::max(1, int(std::lround(ratio * T.height())));
    // For a 300 x 200 source, an area of 98 x 98 and ratio 2, the box is 196 x 196 and the result
    // 294 x 196.
    return source.scaled(W, H, Qt::KeepAspectRatioByExpanding);
}

void garderVignetteALEchelle(const QPixmap& source, const QSize& taille, Qt::AspectRatioMode mode,
                             const QPixmap& reduite) {
    if (source.isNull() || taille.isEmpty() || reduite.isNull()) return;
    // The product is taken in 64 bits so that large pictures cannot overflow it, and the minimum
    // of 1 makes even tiny copies count towards the limit.
    const int cout = std::max(1, int(qint64(reduite.width()) * reduite.height() / 256));
    // An entry dearer than the whole cache would be deleted on insertion, so it is not even
    // allocated. The cache owns the inserted pixmap and replaces an earlier one under the same
    // key.
    if (cout <= vignettesALEchelle().maxCost())
        vignettesALEchelle().insert(cleALEchelle(source, taille, mode), new QPixmap(reduite), cout);
}

QPixmap vignetteALEchelle(const QPixmap& source, const QSize& taille, Qt::AspectRatioMode mode, double ratio) {
    if (source.isNull() || taille.isEmpty()) return {};
    const QString cle = cleALEchelle(source, taille, mode);
    if (const QPixmap* p = vignettesALEchelle().object(cle)) {
        // Works on a copy: the cached object belongs to the cache, and changing the ratio here
        // must not alter it.
        QPixmap sortie = *p;
        sortie.setDevicePixelRatio(ratio);
        return sortie;
    }
    QPixmap sortie = source.scaled(taille, mode, Qt::SmoothTransformation);
    sortie.setDevicePixelRatio(ratio);
    const int cout = std::max(1, int(qint64(sortie.width()) * sortie.height() / 256));
    if (cout <= vignettesALEchelle().maxCost()) vignettesALEchelle().insert(cle, new QPixmap(sortie), cout);
    return sortie;
}

// True when celluleVignette will write every pixel of T opaquely: an opaque
// thumbnail at full opacity, no clip (rounded corners blend their edges), T
// on whole device pixels (an integral ratio, a whole-pixel translation).
bool celluleCouvre(const QPainter& p, const QRect& T, const QPixmap& vignette, const DonneesCellule& d) {
    // A rejected photo is drawn at reduced opacity, so the fill has to lie beneath it.
    if (vignette.isNull() || vignette.hasAlphaChannel() || T.isEmpty() || d.drapeau == -1) return false;
    if (p.opacity() < 1.0 || p.hasClipping() || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform& t = p.deviceTransform();
    // Rotation, shear or unequal scales would blend the edges of the picture with what is below.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22()) return false;
    const auto entier = [](double v) { return v == std::floor(v); };
    // At a ratio of 1.5, for instance, an odd coordinate lands on half a device pixel, so the cell
    // takes the full fill instead.
    return t.m11() >= 1.0 && entier(t.m11()) && entier(t.dx()) && entier(t.dy());
}

// The order of the steps decides what lies on top, so the frame comes last. Each step sets the
// pen, brush and font it uses, and the outer save and restore hand the painter back unchanged.
void peindreCellule(QPainter& p, const QRect& R, const DonneesCellule& d) {
    using theme::Jetons;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect T = zoneVignette(R);
    // Brightened once, before the coverage test, so that the test judges the very pixmap that gets
    // drawn.
    const QPixmap vignette = d.pixmap.isNull() ? QPixmap() : renfort::renforcerPixmap(d.pixmap);
    if (!d.sansFond) {
        if (celluleCouvre(p, T, vignette, d)) {
            // The thumbnail covers T with opaque pixels: only the frame
            // around it shows the fill (one write of the cell less).
            const QColor fond = celluleJeton(&Jetons::deep);
            // The top and bottom bands span the full width and the side bands only the height of
            // T, so no corner is filled twice.
            p.fillRect(QRect(R.left(), R.top(), R.width(), T.top() - R.top()), fond);
            p.fillRect(QRect(R.left(), T.bottom() + 1, R.width(), R.bottom() - T.bottom()), fond);
            p.fillRect(QRect(R.left(), T.top(), T.left() - R.left(), T.height()), fond);
            p.fillRect(QRect(T.right() + 1, T.top(), R.right() - T.right(), T.height()), fond);
        } else {
            p.fillRect(R, celluleJeton(&Jetons::deep));
        }
    }

    // The test is on the record's own pixmap: without one, the failure text takes the place of the
    // picture.
    if (d.pixmap.isNull()) {
        const QString texte = celluleTexteEchec(d.echec);
        if (!texte.isEmpty()) {
            p.setPen(celluleJeton(&Jetons::txtdis));
            p.setFont(cellulePolice(p, 9.5));
            p.drawText(T, Qt::AlignCenter | Qt::TextWordWrap, texte);
        }
    } else {
        // Only the picture is dimmed. The opacity goes back to 1 before the strip and the badges
        // are drawn.
        p.setOpacity(d.drapeau == -1 ? 0.55 : 1.0);
        celluleVignette(p, T, vignette);
        p.setOpacity(1.0);
    }

    // Only these keys get a strip, the lowest three rows of T; any other label draws nothing.
    static const QString kCles[] = {QStringLiteral("red"), QStringLiteral("yellow"), QStringLiteral("green"),
                                    QStringLiteral("blue"), QStringLiteral("purple")};
    if (std::find(std::begin(kCles), std::end(kCles), d.etiquette) != std::end(kCles))
        p.fillRect(QRect(QPoint(T.left(), T.bottom() - 2), QPoint(T.right(), T.bottom())), couleurEtiquette(d.etiquette));

    if (!d.nomCopie.isEmpty()) {
        const QFont police = cellulePolice(p, 8.5);
        // Rounded up so that the text is not cut. The badge is w + 10 pixels wide, which leaves 5
        // on each side.
        const int w = int(std::ceil(QFontMetricsF(police).horizontalAdvance(d.nomCopie)));
        celluleBadge(p, QRect(QPoint(T.left() + 4, T.top() + 4), QPoint(T.left() + w + 13, T.top() + 18)),
                     celluleAlpha(celluleJeton(&Jetons::acc), 220), d.nomCopie, celluleJeton(&Jetons::deep), police);
    }
    if (d.jumeauJpeg)
        celluleBadge(p, QRect(QPoint(T.right() - 30, T.top() + 4), QPoint(T.right() - 5, T.top() + 18)),
                     celluleFondSombre(), QStringLiteral("+J"), celluleEncreSurSombre(), cellulePolice(p, 8.5));
    if (d.flou) {
        const QFont police = cellulePolice(p, 8, 700);
        const QString texte = celluleTexteFlou();
        const int w = int(std::ceil(QFontMetricsF(police).horizontalAdvance(texte)));
        // Below the twin badge when that shows: 4 + 15 rows + a gap of 4 = 23.
        const int y0 = T.top() + (d.jumeauJpeg ? 23 : 4);
        celluleBadge(p, QRect(QPoint(T.right() - w - 16, y0), QPoint(T.right() - 5, y0 + 14)),
                     celluleAlpha(celluleJeton(&Jetons::acc), 220), texte, celluleJeton(&Jetons::deep), police);
    }
    if (d.generatif) {
        // Taken from zoneMarqueGenerative, so that the place drawn and the place reported to
        // callers cannot drift apart.
        const QRectF boite(zoneMarqueGenerative(R, d));
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(celluleFondSombre());
        p.drawRoundedRect(boite, 4, 4);
        const QColor encre = celluleEncreSurSombre();
        QPen tirets(encre, 1);
        tirets.setDashPattern({1.5, 1.5});
        p.setPen(tirets);
        p.setBrush(Qt::NoBrush);
        // In the 15-pixel box, the inset of 3.5 gives a dashed square of 8 x 8, and the inset of 6
        // below a solid centre of 3 x 3.
        p.drawRect(boite.adjusted(3.5, 3.5, -3.5, -3.5));
        p.fillRect(boite.adjusted(6, 6, -6, -6), encre);
        p.restore();
    }

    if (d.survolee && d.superpositions) {
        if (d.note > 0) {
            // The band is 18 rows high and ends just above the three rows of the label strip, so
            // both stay visible.
            const QRect bande(QPoint(T.left(), T.bottom() - 20), QPoint(T.right(), T.bottom() - 3));
            p.fillRect(bande, QColor(0, 0, 0, 120));
            p.setPen(celluleJeton(&Jetons::acc));
            p.setFont(cellulePolice(p, 10));
            p.drawText(bande.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QString(std::min(d.note, 5), QChar(0x2605)));
        }
        if (d.drapeau == -1) {
            p.setPen(QPen(celluleRejet(), 2, Qt::SolidLine, Qt::SquareCap));
            p.drawLine(QPoint(T.left() + 7, T.top() + 7), QPoint(T.left() + 17, T.top() + 17));
            p.drawLine(QPoint(T.left() + 17, T.top() + 7), QPoint(T.left() + 7, T.top() + 17));
        } else if (d.drapeau == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(celluleChoix());
            p.drawEllipse(QRectF(T.left() + 7, T.top() + 7, 10, 10));
        }
    }

    // Theme 0 frames the selection with a 2-pixel line and shows no hover frame. The other themes
    // use a line one device pixel wide for both, and selection wins over hover.
    const bool studio = theme::detail::gTheme != 0;
    if (d.selectionnee) {
        if (studio) {
            celluleContourFin(p, T, celluleJeton(&Jetons::acc));
        } else {
            p.setPen(QPen(celluleJeton(&Jetons::acc), 2));
            p.setBrush(Qt::NoBrush);
            // The pen straddles its path, so the inset keeps the stroke inside T. With T covering
            // 0 to 98, the path runs from 1 to 97 and the stroke covers 0 to 2 and 96 to 98.
            p.drawRect(QRect(QPoint(T.left() + 1, T.top() + 1), QPoint(T.right() - 1, T.bottom() - 1)));
        }
    } else if (d.survolee && studio) {
        celluleContourFin(p, T, celluleJeton(&Jetons::bordhi));
    }
    p.restore();
}

}  // namespace vantorel::detail
