/*
 * Paints a tool icon into a rectangle, either from a system symbol or from a vector drawing made
 * here. paintToolIcon is the way in: theme 0 goes straight to the drawings, while the other themes
 * first ask symboleSf for a usable symbol name and fall back to the drawing when it returns an
 * empty one. The icon's number is both the row in the symbol table and the case in outilDessiner,
 * so the table must keep the order of the enum. Chosen names and rendered images are kept in
 * static hashes with no lock, so calls must stay on one thread.
 */
#include "ui/shell/widgets/tool_rail.h"

#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"

#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// System symbols by icon, preferred first.
constexpr const char* kSymbolesOutils[ToolRail::kNombreIcones][2] = {
    {"slider.horizontal.3", nullptr},
    {"crop", nullptr},
    {"bandage", nullptr},
    {"circle.dashed.inset.filled", "circle.dashed"},
    {"clock.arrow.circlepath", nullptr},
    {"camera.filters", nullptr},
    {"pencil.and.scribble", "pencil.tip"},
    {"square.bottomhalf.filled", "rectangle.bottomhalf.filled"},
    {"circle.circle", nullptr},
    {"paintbrush.pointed", nullptr},
    {"circle.lefthalf.filled", nullptr},
    {"swatchpalette", "paintpalette"},
    {"eyedropper", nullptr},
    {"rotate.left", nullptr},
    {"rotate.right", nullptr},
    {"arrow.left.and.right.righttriangle.left.righttriangle.right", nullptr},
    {"arrow.up.and.down.righttriangle.up.righttriangle.down", nullptr},
    {"cursorarrow", nullptr},
    {"hand.raised", nullptr},
    {"rotate.right", nullptr},
    {"plus.square.dashed", nullptr},
    {"eraser", nullptr},
    {"circle.righthalf.filled.inverse", "circle.righthalf.filled"},
    {"cube.transparent", nullptr},
    {"paintbrush.pointed.fill", nullptr},
    {"person.2.crop.square.stack", "person.2"},
    {"square.dashed.inset.filled", "square.dashed"},
    {"rectangle.grid.3x2", nullptr},
    {"square.grid.2x2", nullptr},
    {"rectangle.split.2x1", nullptr},
    {"plus.magnifyingglass", nullptr},
    {"bandage", nullptr},
    {"square.on.square", nullptr},
    {"circle.hexagongrid", nullptr},
    {"square.dashed.inset.filled", "square.dashed"},
    {"square.and.arrow.up", nullptr},
    {"sun.max", nullptr},
    {"moon", nullptr},
    {"wand.and.rays", nullptr},
    {"aqi.medium", "circle.dotted"},
    {"arrow.up.left.and.arrow.down.right", nullptr},
    {"person.2", nullptr},
    {"film", nullptr},
    {"camera.aperture", nullptr},
    {"printer", nullptr},
    {"magnifyingglass", nullptr},
    {"checkmark.rectangle.stack", nullptr},
    {"face.smiling", nullptr},
    {"sun.horizon", nullptr},
    {"cloud.fog", nullptr},
    {"person.and.background.dotted", "person.crop.rectangle"},
    {"rectangle.inset.filled.and.person.filled", "photo"},
    {"mountain.2", nullptr},
    {"waveform.path", nullptr},
    {"dot.circle.viewfinder", nullptr},
    {"dial.medium", nullptr},
    {"aqi.low", "circle.dotted"},
    {"square.3.layers.3d", nullptr},
    {"square.grid.2x2", nullptr},
    {"arrow.up.arrow.down", nullptr},
    {"lock", nullptr},
    {"level", nullptr},
    {"cloud", nullptr},
    {"square.and.arrow.down", nullptr},
    {"plus", nullptr},
    {"arrow.counterclockwise", nullptr},
    {"scribble.variable", "scribble"},
    {"arrow.left", nullptr},
};

// Guards the table lookup: the icon's number is used directly as a row index, so it has to be
// tested before kSymbolesOutils is read.
bool outilValide(int icon) { return icon >= 0 && icon < ToolRail::kNombreIcones; }

// Diagonal strokes from upper right to lower left inside `chemin`, one of
// them starting at `origineX`.
void outilHachurer(QPainter& p, const QPainterPath& chemin, double m, const QColor& couleur, double origineX) {
    // An empty box, such as that of two shapes that do not meet, leaves nothing to hatch.
    const QRectF boite = chemin.boundingRect();
    if (boite.isEmpty()) return;
    p.save();
    // Intersecting keeps a clip that the caller has already set, instead of replacing it.
    p.setClipPath(chemin, Qt::IntersectClip);
    QPen stylo(couleur, std::max(0.045 * m, 1.2), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(stylo);
    p.setBrush(Qt::NoBrush);
    // The floor keeps strokes apart in small icons: at m = 18, 0.13 * 18 = 2.34 gives way to 4.2,
    // and the proportion takes over from about m = 32.3. The pen width above works the same way
    // with its floor of 1.2.
    const double pas = std::max(0.13 * m, 4.2);
    const double h = boite.height();
    // Steps back from the origin by whole spacings to the first stroke at or before the left edge.
    // With origin 10, left edge 3 and spacing 4.2, ceil(7 / 4.2) = 2, so x starts at 10 - 8.4 =
    // 1.6.
    double x = origineX - std::ceil((origineX - boite.left()) / pas) * pas;
    // A stroke ends h further left than it begins, so the lower right corner is only reached by
    // strokes that start up to h beyond the right edge.
    for (; x <= boite.right() + h; x += pas) p.drawLine(QPointF(x, boite.top()), QPointF(x - h, boite.top() + h));
    p.restore();
}

QColor avecAlphaOutil(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// A filled shape with no stroke (arrow heads, sparkles).
void outilRemplir(QPainter& p, const QPolygonF& forme, const QColor& couleur) {
    // The caller's outline pen has to survive this call: Invert goes on stroking lines after its
    // first arrow head.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(couleur);
    p.drawPolygon(forme);
    p.restore();
}

// The vector drawings; false for an icon that has none.
bool outilDessiner(QPainter& p, int icon, const QRectF& r, const QColor& c) {
    // Drawings use fractions of the rectangle: in an 18 by 18 rectangle at (16, 5), pt(0.5, 0.5)
    // is (25, 14). Fractions a little outside 0 to 1 are allowed. Lengths based on m, the shorter
    // side, keep circles round in a rectangle that is not square. The painter must arrive with the
    // outline pen set and no brush, and may be left with either changed, so the caller has to
    // restore it or discard it.
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const double m = std::min(w, h);
    auto pt = [&](double a, double b) { return QPointF(x + a * w, y + b * h); };
    switch (icon) {
    case ToolRail::Edit: {
        const double hauteurs[3] = {0.25, 0.5, 0.75};
        const double boutons[3] = {0.30, 0.62, 0.46};
        for (int k = 0; k < 3; ++k) {
            p.setBrush(Qt::NoBrush);
            p.drawLine(pt(0.12, hauteurs[k]), pt(0.88, hauteurs[k]));
            p.setBrush(c);
            // The knob radius is fixed, so unlike the positions it does not grow with the icon.
            p.drawEllipse(pt(boutons[k], hauteurs[k]), 2.4, 2.4);
        }
        return true;
    }
    case ToolRail::LinearGradient: {
        const QRectF cadre(pt(0.12, 0.24), QSizeF(0.58 * w, 0.5 * h));
        QPainterPath forme;
        forme.addRoundedRect(cadre, 0.05 * w, 0.05 * w);
        QPainterPath bas, haut;
        bas.addRect(QRectF(cadre.left(), cadre.center().y(), cadre.width(), cadre.height() / 2));
        haut.addRect(QRectF(cadre.left(), cadre.top(), cadre.width(), cadre.height() / 2));
        // The two halves share one frame and one stroke origin; the lower takes the full colour
        // and the upper the same colour at alpha 95, which gives the fade from bottom to top.
        outilHachurer(p, forme.intersected(bas), m, c, cadre.left());
        outilHachurer(p, forme.intersected(haut), m, avecAlphaOutil(c, 95), cadre.left());
        p.drawPath(forme);
        p.drawLine(QPointF(cadre.left(), cadre.bottom() + 0.07 * h), QPointF(cadre.right(), cadre.bottom() + 0.07 * h));
        // Has to be a copy: pen() returns a reference to the painter's current pen, which the
        // setPen below replaces.
        const QPen stylo = p.pen();
        QPen pale = stylo;
        pale.setColor(avecAlphaOutil(c, 110));
        pale.setWidthF(1.8);
        p.setPen(pale);
        p.drawLine(QPointF(cadre.left(), cadre.top() - 0.07 * h), QPointF(cadre.right(), cadre.top() - 0.07 * h));
        p.setPen(stylo);
        // The shaft stops at 0.32, just inside the head, whose base lies at 0.34, so no gap shows
        // between them.
        p.drawLine(pt(0.84, 0.78), pt(0.84, 0.32));
        outilRemplir(p, QPolygonF({pt(0.84, 0.14), pt(0.72, 0.34), pt(0.96, 0.34)}), c);
        return true;
    }
    case ToolRail::RadialGradient: {
        const QPointF centre = pt(0.5, 0.5);
        QPainterPath anneau;
        anneau.addEllipse(centre, 0.38 * m, 0.38 * m);
        anneau.addEllipse(centre, 0.15 * m, 0.15 * m);
        // Under the odd-even rule a point inside both circles counts as outside, so the hatching
        // fills only the band between radii 0.15 and 0.38 and leaves the centre free for the dot.
        anneau.setFillRule(Qt::OddEvenFill);
        outilHachurer(p, anneau, m, c, anneau.boundingRect().left());
        p.drawEllipse(centre, 0.38 * m, 0.38 * m);
        p.setBrush(c);
        // At m = 18 the proportion gives 1.08, so the floor of 1.6 keeps the dot visible.
        const double point = std::max(0.06 * m, 1.6);
        p.drawEllipse(centre, point, point);
        p.setBrush(Qt::NoBrush);
        return true;
    }
    case ToolRail::Brush: {
        p.drawLine(pt(0.88, 0.12), pt(0.62, 0.38));
        const QPen stylo = p.pen();
        QPen virole = stylo;
        // A short, thick stroke stands for a filled band across the handle. The flat cap keeps its
        // ends square, where the round cap of the current pen would lengthen it by half its width
        // at each end.
        virole.setWidthF(std::max(0.11 * w, 2.6));
        virole.setCapStyle(Qt::FlatCap);
        p.setPen(virole);
        p.drawLine(pt(0.53, 0.47), pt(0.66, 0.34));
        p.setPen(stylo);
        QPainterPath poils;
        poils.addPolygon(QPolygonF({pt(0.44, 0.48), pt(0.60, 0.64), pt(0.18, 0.84)}));
        // addPolygon leaves the outline open; without this, drawPath would not stroke the side
        // from the last point back to the first.
        poils.closeSubpath();
        outilHachurer(p, poils, m, c, poils.boundingRect().left());
        p.drawPath(poils);
        return true;
    }
    case ToolRail::LuminanceRange: {
        const double rayon = 0.24 * m;
        const QPointF a = pt(0.4, 0.5), b = pt(0.6, 0.5);
        QPainterPath gauche, droite;
        gauche.addEllipse(a, rayon, rayon);
        droite.addEllipse(b, rayon, rayon);
        // The gradient runs down the left disc only, from alpha 20 at its top to 150 at its
        // bottom. The hatching then marks the lens shared by both discs, which in a square spans
        // 0.36 to 0.64 of the width.
        QLinearGradient degrade(QPointF(a.x(), a.y() - rayon), QPointF(a.x(), a.y() + rayon));
        degrade.setColorAt(0, avecAlphaOutil(c, 20));
        degrade.setColorAt(1, avecAlphaOutil(c, 150));
        p.fillPath(gauche, degrade);
        outilHachurer(p, gauche.intersected(droite), m, c, gauche.intersected(droite).boundingRect().left());
        p.drawPath(gauche);
        p.drawPath(droite);
        return true;
    }
    case ToolRail::ColourRange: {
        const QPointF centre = pt(0.5, 0.5);
        const double grand = 0.38 * m, petit = 0.16 * m;
        const QRectF exterieur(centre.x() - grand, centre.y() - grand, 2 * grand, 2 * grand);
        const QRectF interieur(centre.x() - petit, centre.y() - petit, 2 * petit, 2 * petit);
        QPainterPath secteur;
        // Traces the ring sector in one loop: the outer arc runs from 20 to 120 degrees, the inner
        // arc returns from 120 to 20, arcTo adds the straight edge between them and closeSubpath
        // the other one. The negative sweep is what brings the path back without crossing itself.
        secteur.arcMoveTo(exterieur, 20);
        secteur.arcTo(exterieur, 20, 100);
        secteur.arcTo(interieur, 120, -100);
        secteur.closeSubpath();
        outilHachurer(p, secteur, m, c, secteur.boundingRect().left());
        p.drawEllipse(centre, grand, grand);
        p.drawEllipse(centre, petit, petit);
        for (double angle : {20.0, 120.0}) {
            const double t = angle * M_PI / 180;
            // Angles turn counterclockwise as in arcTo, but y grows downwards, hence the minus
            // sign: 20 degrees gives about (0.94, -0.34), up and to the right. The two lines
            // therefore fall on the straight edges of the hatched sector.
            const QPointF u(std::cos(t), -std::sin(t));
            p.drawLine(centre + petit * u, centre + grand * u);
        }
        return true;
    }
    case ToolRail::Invert: {
        const QRectF cadre(pt(0.26, 0.26), QSizeF(0.48 * w, 0.48 * h));
        QPainterPath forme;
        forme.addRoundedRect(cadre, 0.04 * w, 0.04 * w);
        QPainterPath triangle;
        // The half of the frame above its falling diagonal. Intersecting it with the rounded shape
        // keeps the hatching inside the rounded corners.
        triangle.addPolygon(QPolygonF({cadre.topLeft(), cadre.topRight(), cadre.bottomRight()}));
        triangle.closeSubpath();
        outilHachurer(p, forme.intersected(triangle), m, c, cadre.left());
        p.drawPath(forme);
        p.drawLine(cadre.topLeft(), cadre.bottomRight());
        p.drawLine(pt(0.09, 0.74), pt(0.09, 0.36));
        // This head reaches -0.02 of the width and the one below 1.02, both outside the rectangle;
        // the margin around the cached image in paintToolIcon leaves room for them.
        outilRemplir(p, QPolygonF({pt(0.09, 0.2), pt(-0.02, 0.38), pt(0.2, 0.38)}), c);
        p.drawLine(pt(0.91, 0.26), pt(0.91, 0.64));
        outilRemplir(p, QPolygonF({pt(0.91, 0.8), pt(0.8, 0.62), pt(1.02, 0.62)}), c);
        return true;
    }
    case ToolRail::SmartSelect: {
        QPainterPath tete;
        tete.addEllipse(pt(0.47, 0.25), 0.13 * w, 0.13 * h);
        outilHachurer(p, tete, m, c, tete.boundingRect().left());
        p.drawPath(tete);
        QPainterPath epaules(pt(0.16, 0.86));
        epaules.cubicTo(pt(0.16, 0.58), pt(0.30, 0.46), pt(0.47, 0.46));
        epaules.cubicTo(pt(0.64, 0.46), pt(0.78, 0.58), pt(0.78, 0.86));
        epaules.closeSubpath();
        outilHachurer(p, epaules, m, c, epaules.boundingRect().left());
        p.drawPath(epaules);
        const QPointF centre = pt(0.84, 0.18);
        const double rayon = 0.11 * w;
        QPolygonF etincelle;
        // Eight points 45 degrees apart alternate between the full radius and 0.3 of it, which
        // makes a star with four tips. At w = 18 the radii are 1.98 and about 0.59.
        for (int k = 0; k < 8; ++k) {
            const double t = k * M_PI / 4;
            const double r = k % 2 == 0 ? rayon : 0.3 * rayon;
            etincelle << centre + QPointF(r * std::cos(t), -r * std::sin(t));
        }
        outilRemplir(p, etincelle, c);
        return true;
    }
    case ToolRail::LensBlur: {
        p.setBrush(c);
        p.drawEllipse(pt(0.2, 0.62), 0.07 * w, 0.07 * h);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(pt(0.42, 0.52), 0.12 * w, 0.12 * h);
        const QPen stylo = p.pen();
        QPen pointille = stylo;
        pointille.setStyle(Qt::DotLine);
        // Only the largest circle is dotted; the saved pen is put back after it.
        p.setPen(pointille);
        p.drawEllipse(pt(0.7, 0.4), 0.19 * w, 0.19 * h);
        p.setPen(stylo);
        return true;
    }
    case ToolRail::Layout: {
        const double rayon = 0.05 * w;
        const double ecart = 0.06 * w;
        const double gauche = x + 0.1 * w, droite = x + 0.9 * w;
        // The cut falls at 0.1 + 0.62 * 0.8 = 0.596 of the width, and the gap of 0.06 is centred
        // on it, so the upper cells end at 0.566 and resume at 0.626.
        const double coupe = gauche + 0.62 * (droite - gauche);
        const double haut = y + 0.2 * h, milieu = y + 0.48 * h;
        p.drawRoundedRect(QRectF(QPointF(gauche, haut), QPointF(coupe - ecart / 2, milieu)), rayon, rayon);
        p.drawRoundedRect(QRectF(QPointF(coupe + ecart / 2, haut), QPointF(droite, milieu)), rayon, rayon);
        p.drawRoundedRect(QRectF(QPointF(gauche, milieu + ecart), QPointF(droite, y + 0.8 * h)), rayon, rayon);
        return true;
    }
    case ToolRail::Grid: {
        const double cote = 0.3 * w, ecart = 0.08 * w, rayon = 0.05 * w;
        // Two cells and their gap take 0.68 of the width, which leaves 0.16 on each side. The
        // sizes all come from the width, so the cells stay square and the block is centred
        // vertically on its own.
        const double bloc = 2 * cote + ecart;
        const double x0 = x + (w - bloc) / 2, y0 = y + (h - bloc) / 2;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRoundedRect(QRectF(x0 + i * (cote + ecart), y0 + j * (cote + ecart), cote, cote), rayon, rayon);
        return true;
    }
    case ToolRail::BeforeAfter: {
        const double rayon = 0.05 * w;
        QPainterPath avant;
        avant.addRoundedRect(QRectF(pt(0.08, 0.24), pt(0.4, 0.76)), rayon, rayon);
        outilHachurer(p, avant, m, c, avant.boundingRect().left());
        p.drawPath(avant);
        p.drawRoundedRect(QRectF(pt(0.6, 0.24), pt(0.92, 0.76)), rayon, rayon);
        p.drawLine(pt(0.5, 0.12), pt(0.5, 0.88));
        return true;
    }
    case ToolRail::Loupe: {
        const QPointF centre = pt(0.62, 0.6);
        const double rayonLentille = 0.17 * w;
        p.save();
        QPainterPath zone;
        // The clip is the rectangle less a disc around the lens. That disc has radius 0.23 against
        // 0.17 for the lens, so the frame breaks off 0.06 of the width before it. The 2 units
        // added outside keep the clip from trimming strokes at the border.
        zone.addRect(r.adjusted(-2, -2, 2, 2));
        QPainterPath trou;
        trou.addEllipse(centre, 0.23 * w, 0.23 * w);
        p.setClipPath(zone.subtracted(trou), Qt::IntersectClip);
        p.drawRoundedRect(QRectF(pt(0.08, 0.18), pt(0.74, 0.7)), 0.05 * w, 0.05 * w);
        p.restore();
        p.drawEllipse(centre, rayonLentille, rayonLentille);
        // The offset along each axis to the point of the circle at 45 degrees, so the handle
        // starts on the rim and not at the centre.
        const double d = rayonLentille / std::sqrt(2.0);
        p.drawLine(centre + QPointF(d, d), pt(0.9, 0.88));
        return true;
    }
    case ToolRail::Moon: {
        // A crescent: a disc less a disc shifted up and right.
        QPainterPath disque, ombre;
        disque.addEllipse(pt(0.5, 0.5), 0.36 * w, 0.36 * h);
        ombre.addEllipse(pt(0.68, 0.36), 0.3 * w, 0.3 * h);
        // The subtraction yields a single outline, so the part of the disc under the shadow is not
        // stroked.
        p.drawPath(disque.subtracted(ombre));
        return true;
    }
    case ToolRail::Sort: {
        // Up and down arrows side by side.
        p.drawLine(pt(0.34, 0.82), pt(0.34, 0.18));
        p.drawLine(pt(0.34, 0.18), pt(0.18, 0.34));
        p.drawLine(pt(0.34, 0.18), pt(0.5, 0.34));
        p.drawLine(pt(0.66, 0.18), pt(0.66, 0.82));
        p.drawLine(pt(0.66, 0.82), pt(0.5, 0.66));
        p.drawLine(pt(0.66, 0.82), pt(0.82, 0.66));
        return true;
    }
    case ToolRail::BackToGrid: {
        // A 2 x 2 grid of rounded cells.
        for (double a : {0.16, 0.54})
            for (double b : {0.16, 0.54}) p.drawRoundedRect(QRectF(pt(a, b), pt(a + 0.3, b + 0.3)), 0.05 * m, 0.05 * m);
        return true;
    }
    case ToolRail::Pointer: {
        // An arrow cursor.
        const QPointF fleche[7] = {pt(0.3, 0.12), pt(0.3, 0.8), pt(0.45, 0.65), pt(0.57, 0.88),
                                   pt(0.67, 0.83), pt(0.55, 0.61), pt(0.76, 0.61)};
        // drawPolygon joins the seventh point back to the first, which closes the left side of the
        // cursor.
        p.drawPolygon(fleche, 7);
        return true;
    }
    case ToolRail::Hand: {
        // Four fingers, a thumb and the palm.
        const double doigts[4][2] = {{0.32, 0.26}, {0.45, 0.16}, {0.58, 0.18}, {0.71, 0.28}};
        for (const auto& d : doigts) p.drawLine(pt(d[0], 0.52), pt(d[0], d[1]));
        p.drawLine(pt(0.26, 0.66), pt(0.14, 0.5));
        QPainterPath paume;
        paume.moveTo(pt(0.26, 0.5));
        paume.lineTo(pt(0.26, 0.7));
        paume.quadTo(pt(0.3, 0.88), pt(0.5, 0.88));
        paume.quadTo(pt(0.74, 0.88), pt(0.77, 0.66));
        // The path stays open at the top, where the fingers run down into the palm.
        paume.lineTo(pt(0.77, 0.45));
        p.drawPath(paume);
        return true;
    }
    case ToolRail::Crop: {
        // Two interlocking corners.
        const QPointF a[3] = {pt(0.28, 0.1), pt(0.28, 0.72), pt(0.9, 0.72)};
        const QPointF b[3] = {pt(0.1, 0.28), pt(0.72, 0.28), pt(0.72, 0.9)};
        p.drawPolyline(a, 3);
        p.drawPolyline(b, 3);
        return true;
    }
    case ToolRail::Rotate: {
        // Most of a circle ending in an arrow head.
        const QRectF cercle(pt(0.18, 0.18), pt(0.82, 0.82));
        QPainterPath arc;
        arc.arcMoveTo(cercle, 90);
        // Starts at the top and turns 290 degrees counterclockwise, ending at 380, that is 20
        // degrees, on the upper right. The 70 degrees left over form the gap.
        arc.arcTo(cercle, 90, 290);
        p.drawPath(arc);
        // Taking the end from the path keeps the arrow head attached if the sweep is changed.
        const QPointF bout = arc.currentPosition();
        p.drawLine(bout, bout + QPointF(-0.16 * w, -0.02 * h));
        p.drawLine(bout, bout + QPointF(0.0, -0.16 * h));
        return true;
    }
    case ToolRail::Eyedropper: {
        // The tube, its collar and the bulb.
        p.drawLine(pt(0.18, 0.82), pt(0.6, 0.4));
        p.drawLine(pt(0.18, 0.82), pt(0.26, 0.82));
        p.drawLine(pt(0.48, 0.3), pt(0.7, 0.52));
        p.drawEllipse(pt(0.7, 0.3), 0.12 * w, 0.12 * h);
        return true;
    }
    case ToolRail::Heal: {
        // A plaster across the square, its pad in the middle.
        p.save();
        // With the origin moved to the centre, the plaster is described as lying flat around (0,
        // 0) and the rotation tilts it. Its sizes use m, so the tilted shape keeps its proportions
        // in any rectangle.
        p.translate(pt(0.5, 0.5));
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-0.42 * m, -0.15 * m, 0.84 * m, 0.3 * m), 0.12 * m, 0.12 * m);
        p.drawRect(QRectF(-0.13 * m, -0.15 * m, 0.26 * m, 0.3 * m));
        p.restore();
        return true;
    }
    case ToolRail::Add: {
        // A horizontal and a vertical stroke crossing at the centre.
        p.drawLine(pt(0.2, 0.5), pt(0.8, 0.5));
        p.drawLine(pt(0.5, 0.2), pt(0.5, 0.8));
        return true;
    }
    case ToolRail::Back: {
        p.drawLine(pt(0.82, 0.5), pt(0.2, 0.5));
        p.drawLine(pt(0.2, 0.5), pt(0.44, 0.26));
        p.drawLine(pt(0.2, 0.5), pt(0.44, 0.74));
        return true;
    }
    // An icon with no case draws nothing, so the image that paintToolIcon keeps for it stays
    // transparent.
    default:
        return false;
    }
}

}  // namespace

// Candidate names in order of preference. An icon out of range gives an empty list, and the null
// second slot of a row is skipped.
QStringList ToolRail::symbolesSf(Icon icon) {
    if (!outilValide(icon)) return {};
    QStringList noms;
    for (const char* nom : kSymbolesOutils[icon])
        if (nom != nullptr) noms << QLatin1String(nom);
    return noms;
}

// Settles on the first candidate that exists and remembers it for the rest of the run. For row 3,
// "circle.dashed" is chosen only if "circle.dashed.inset.filled" does not exist.
QString ToolRail::symboleSf(Icon icon) {
    static QHash<int, QString> choisis;
    const auto it = choisis.constFind(int(icon));
    if (it != choisis.constEnd()) return it.value();
    QString choix;
    for (const QString& nom : symbolesSf(icon))
        if (sf::symboleExiste(nom)) {
            choix = nom;
            break;
        }
    // An empty choice is stored too, so an icon with no usable symbol is not looked up again at
    // each paint.
    choisis.insert(int(icon), choix);
    return choix;
}

void ToolRail::peindreSymboleSf(QPainter& painter, const QString& nom, const QRectF& rect, const QColor& colour) {
    static QHash<QString, QImage> images;
    const QPaintDevice* appareil = painter.device();
    const double r = appareil != nullptr ? appareil->devicePixelRatioF() : 2.0;
    const double s = std::min(rect.width(), rect.height());
    // Symbols are rendered at twice the logical size or more, even for a device with ratio 1, and
    // the smooth transform below reduces them.
    const double ratio = std::max(r, 2.0);
    // The key covers what the rendered image depends on, the colour's alpha included. Sizes that
    // agree to two decimals share an image.
    const QString cle = QStringLiteral("%1|%2|%3|%4")
                            .arg(nom, QString::number(s, 'f', 2), QString::number(colour.rgba(), 16),
                                 QString::number(ratio, 'f', 2));
    auto it = images.constFind(cle);
    if (it == images.constEnd()) {
        // Dropping the whole cache bounds its memory without tracking use. It has to happen before
        // the insertion, as clearing afterwards would invalidate the iterator read below.
        if (images.size() > 512) images.clear();
        it = images.insert(cle, sf::imageSf(nom, 0.78 * s, sf::Graisse::Regular, colour, ratio));
    }
    const QImage& image = it.value();
    // A failed rendering is cached as a null image, so it costs one attempt per key and paints
    // nothing.
    if (image.isNull()) return;
    const double dpr = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // Pixels divided by the image's ratio give its logical size. It is only ever reduced: 24 by 12
    // in an 18 by 18 rectangle becomes 18 by 9, while a smaller symbol keeps its size and is
    // centred.
    QSizeF taille = QSizeF(image.size()) / dpr;
    if (taille.width() > rect.width() || taille.height() > rect.height())
        taille.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF cible(rect.center() - QPointF(taille.width() / 2, taille.height() / 2), taille);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(cible, image, QRectF(image.rect()));
    painter.restore();
}

// Leaves the painter's state as it found it on each path, so callers can go on with their own pen,
// brush and transform.
void ToolRail::paintToolIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour) {
    if (!outilValide(icon)) {
        painter.save();
        painter.restore();
        return;
    }
    if (theme::detail::gTheme != 0) {
        const QString nom = symboleSf(icon);
        if (!nom.isEmpty()) {
            peindreSymboleSf(painter, nom, rect, colour);
            return;
        }
    }
    // The width goes into the cache key below, which is how a change between theme 0 and another
    // theme avoids reusing the wrong drawing.
    const double largeurStylo = theme::detail::gTheme == 0 ? 1.8 : 1.5;
    // Shared by the direct and the cached path so that both give the same drawing. It changes the
    // painter's pen and brush, which is why the direct path wraps it in save and restore.
    auto dessiner = [&](QPainter& p, const QRectF& cible) {
        QPen stylo(colour, largeurStylo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(stylo);
        p.setBrush(Qt::NoBrush);
        outilDessiner(p, int(icon), cible, colour);
    };
    // Hatched drawings clip and stroke a lot: each is drawn once per size,
    // colour and sub-pixel position into an image, then copied, unless the
    // painter scales or rotates.
    const QPaintDevice* appareil = painter.device();
    const QTransform monde = painter.worldTransform();
    // Up to TxTranslate the transform is identity or a plain shift, and a copied image still
    // matches the pixel grid. Anything beyond would stretch or turn the copy, so the icon is drawn
    // directly, as it also is without a device.
    if (appareil == nullptr || monde.type() > QTransform::TxTranslate) {
        painter.save();
        dessiner(painter, rect);
        painter.restore();
        return;
    }
    const double ratio = appareil->devicePixelRatioF() > 0 ? appareil->devicePixelRatioF() : 1.0;
    constexpr double kMarge = 4;  // arrow heads and clips reach outside the rectangle
    // Top left corner of the image, margin included, in device pixels. For a rectangle at (16, 5)
    // with ratio 1.5 and no shift it is (18, 1.5), which splits into the whole pixel (18, 1) and
    // the remainder (0, 0.5). floor keeps the remainder within 0 to 1 for negative positions as
    // well.
    const QPointF coin = (rect.topLeft() + QPointF(monde.dx(), monde.dy()) - QPointF(kMarge, kMarge)) * ratio;
    const QPointF entier(std::floor(coin.x()), std::floor(coin.y()));
    const QPointF reste = coin - entier;
    const bool lisse = painter.testRenderHint(QPainter::Antialiasing);
    // Whatever alters the pixels must be in this key, or an icon would reuse an image made for
    // another state. The whole-pixel position is left out on purpose: the same icon at another
    // whole pixel can share the image.
    const QString cle = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                            .arg(int(icon))
                            .arg(rect.width(), 0, 'f', 3)
                            .arg(rect.height(), 0, 'f', 3)
                            .arg(reste.x(), 0, 'f', 3)
                            .arg(reste.y(), 0, 'f', 3)
                            .arg(colour.rgba(), 0, 16)
                            .arg(ratio, 0, 'f', 2)
                            .arg(largeurStylo)
                            .arg(lisse ? 1 : 0);
    static QHash<QString, QImage> dessins;
    auto it = dessins.constFind(cle);
    if (it == dessins.constEnd()) {
        if (dessins.size() > 512) dessins.clear();
        // The extra pixel makes room for the remainder: 18 wide at ratio 1.5 gives (18 + 8) * 1.5
        // + 1 = 40 pixels.
        const QSize taille(int(std::ceil((rect.width() + 2 * kMarge) * ratio + 1)),
                           int(std::ceil((rect.height() + 2 * kMarge) * ratio + 1)));
        QImage image(taille, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that drawing into the image uses the same logical units
        // as drawing on the target.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            // The enclosing block destroys this painter before the image is put in the cache, so
            // painting has ended by the time the image is shared.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, lisse);
            // Puts the remainder back inside the image, in logical units: 0.5 pixel at ratio 1.5
            // is 0.33, so the drawing starts at (4, 4.33) and keeps its exact sub-pixel position.
            const QPointF decalage = reste / ratio + QPointF(kMarge, kMarge);
            dessiner(p, QRectF(decalage, rect.size()));
        }
        it = dessins.insert(cle, image);
    }
    painter.save();
    // The shift is already part of the computed corner, so leaving the transform in place would
    // apply it twice.
    painter.resetTransform();
    // Dividing by the ratio returns to logical units, and the whole-pixel corner lets the image be
    // copied pixel for pixel without blurring.
    painter.drawImage(entier / ratio, it.value());
    painter.restore();
}

}  // namespace vantorel

#include "moc_tool_rail.cpp"
