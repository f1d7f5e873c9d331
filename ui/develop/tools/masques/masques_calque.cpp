// The selected mask over the photo: field with its fade, outline and
// handles, the handle under the pointer, and the tool aim circle.

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/shell/widgets/calque_bandes.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/develop/tools/masques/champ_masque.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Type = engine::LocalMask::Type;

// The shape whose outline and handles are shown: the selected component,
// else the mask itself.
struct Forme {
    // Positions and radii are fractions of the frame: x values count in its width, y values in its
    // height. A round shape on a wide photo therefore needs rx smaller than ry.
    Type type = Type::Linear;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 1, cx = 0.5, cy = 0.5, rx = 0.3, ry = 0.3, feather = 0.5;
};

// Takes the mask itself or one of its components, which carry the same field names. The braces
// fill Forme by position, so the order here must follow its declaration.
template <typename T>
Forme formeDe(const T& f) {
    return {f.type, f.x1, f.y1, f.x2, f.y2, f.cx, f.cy, f.rx, f.ry, f.feather};
}

// A radial shape in the units of the frame rectangle, worked out in one place so that painting and
// hit testing agree on where the handles are.
struct Radiale {
    QPointF c;
    QPointF a;  // half-axes
    // Size of the inner ring relative to the outer one: 1 without feather, 0 at full feather.
    double k = 1;
    QPointF f;  // feather point
};

// In a 1000 x 500 frame at the origin, the defaults of Forme give c = (500, 250), a = (300, 150),
// k = 0.5 and f = (650, 250).
Radiale radiale(const Forme& s, const QRect& r) {
    Radiale g;
    g.c = QPointF(r.left() + s.cx * r.width(), r.top() + s.cy * r.height());
    g.a = QPointF(s.rx * r.width(), s.ry * r.height());
    g.k = 1.0 - std::clamp(s.feather, 0.0, 1.0);
    // The feather point rides on the longer half-axis, to the right or upwards, where it has the
    // most travel; equal axes choose the right. Without feather it falls exactly on that side's
    // radius handle, at full feather on the centre.
    g.f = g.a.y() <= g.a.x() ? QPointF(g.c.x() + g.k * g.a.x(), g.c.y()) : QPointF(g.c.x(), g.c.y() - g.k * g.a.y());
    return g;
}

double dist(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

const QColor kAccent(74, 122, 143);

// The point is mapped first and the transform dropped afterwards, so a handle keeps its size at
// any zoom while still following the shape.
void poignee(QPainter& p, const QPointF& point, bool anneau, bool chaude) {
    const QPointF e = p.transform().map(point);
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (anneau) {
        const double r = 8.5 / 2;
        p.setBrush(Qt::NoBrush);
        // The dark stroke is 1 wider than the coloured one drawn over it, which leaves a 0.5 rim
        // on both sides and keeps the ring readable on a bright photo.
        p.setPen(QPen(QColor(0, 0, 0, 140), 2.5));
        p.drawEllipse(e, r, r);
        p.setPen(QPen(chaude ? kAccent : QColor(255, 255, 255), 1.5));
        p.drawEllipse(e, r, r);
    } else {
        p.setPen(QPen(chaude ? QColor(255, 255, 255) : QColor(0, 0, 0, 140), 1));
        p.setBrush(chaude ? kAccent : QColor(255, 255, 255));
        p.drawEllipse(e, 5.0, 5.0);
    }
    p.restore();
}

// The device's rect in painter coordinates without transform (images and
// pixmaps count device pixels, widgets their own units); empty when unknown.
QRectF etendueAppareil(const QPainter& p) {
    const QPaintDevice* d = p.device();
    if (d == nullptr) return QRectF();
    // Width and height of an image or pixmap are divided by its ratio: 2000 pixels at ratio 2 span
    // 1000 painter units.
    if (d->devType() == QInternal::Image || d->devType() == QInternal::Pixmap) {
        const double r = d->devicePixelRatioF();
        return QRectF(0, 0, d->width() / r, d->height() / r);
    }
    if (d->devType() == QInternal::Widget) return QRectF(0, 0, d->width(), d->height());
    return QRectF();
}

QPen stylo(const QColor& c, double largeur, bool tirets) {
    QPen s(c, largeur);
    // A cosmetic pen ignores the painter's scale, so lines stay equally thin when the photo is
    // zoomed.
    s.setCosmetic(true);
    s.setCapStyle(Qt::FlatCap);
    s.setJoinStyle(Qt::RoundJoin);
    // Dash lengths count in pen widths. Width 2 with {3, 2} and width 1 with {6, 4} both give 6 on
    // and 4 off, so the white dashes lie exactly on their shadows.
    if (tirets) s.setDashPattern(largeur >= 2 ? QVector<qreal>{3, 2} : QVector<qreal>{6, 4});
    return s;
}

// The outline pens: white over a soft shadow, solid and dashed.
struct Stylos {
    QPen trait = stylo(QColor(255, 255, 255), 1, false);
    QPen traitTirets = stylo(QColor(255, 255, 255), 1, true);
    QPen ombre = stylo(QColor(0, 0, 0, 115), 2, false);
    QPen ombreTirets = stylo(QColor(0, 0, 0, 115), 2, true);
};

// A radial shape's rings (kept in `contour` once unchanged) and handles.
void peindreRadiale(QPainter& p, const Forme& s, const QRect& r, bandes::CalqueBandes& contour, const Stylos& st,
                    int chaud, int handle, const QPointF& pointeur) {
    const Radiale g = radiale(s, r);
    const QPointF b = g.a * g.k;
    // The inner ring is left out when it would shrink to a dot at the centre or, with a feather of
    // 0.005 or less, merge with the outer ring.
    const bool interieure = b.x() > 1.5 && b.y() > 1.5 && g.k < 0.995;
    // Both shadows go down before both white lines; otherwise the inner ring's shadow could darken
    // the outer line where the two run close together.
    const auto anneaux = [&](QPainter& q) {
        q.setPen(st.ombre);
        q.drawEllipse(g.c, g.a.x(), g.a.y());
        if (interieure) {
            q.setPen(st.ombreTirets);
            q.drawEllipse(g.c, b.x(), b.y());
        }
        q.setPen(st.trait);
        q.drawEllipse(g.c, g.a.x(), g.a.y());
        if (interieure) {
            q.setPen(st.traitTirets);
            q.drawEllipse(g.c, b.x(), b.y());
        }
    };
    // Wide antialiased strokes cost milliseconds on a large ellipse: an
    // outline that stays the same is drawn once into device pixels and
    // then only blended, through the parts it covers. While it changes
    // (a drag) it is drawn straight.
    const QTransform t = p.worldTransform();
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    std::uint64_t cle = champ::kGraine;
    // The key folds in the values the rings depend on: geometry, transform and pixel ratio. The
    // pens are constant and stay out. Anything new that alters the drawing has to be added here,
    // or an outdated outline would be blended.
    for (double v : {g.c.x(), g.c.y(), g.a.x(), g.a.y(), g.k, t.m11(), t.m12(), t.m13(), t.m21(), t.m22(),
                     t.m23(), t.m31(), t.m32(), t.m33(), dpr})
        cle = champ::plier(cle, v);
    const bool stable = contour.stable(cle);
    // The margin leaves room for the stroke width and its antialiased edge, which reach beyond the
    // ellipse itself.
    const QRectF etendue = t.mapRect(QRectF(g.c - g.a, g.c + g.a)).adjusted(-4, -4, 4, 4);
    const QSize pixels(int(std::ceil(etendue.width() * dpr)), int(std::ceil(etendue.height() * dpr)));
    // The stored pixels are used only without rotation or shear, at a whole pixel ratio and up to
    // 8192 pixels a side; other cases draw the rings directly.
    if (stable && t.type() <= QTransform::TxScale && dpr == std::floor(dpr) && pixels.width() <= 8192 &&
        pixels.height() <= 8192 && !pixels.isEmpty()) {
        if (!contour.pret(cle)) {
            const QPointF origine(std::floor(etendue.left()), std::floor(etendue.top()));
            // Flooring the origin can shift the buffer by almost one unit, so one unit of pixels
            // is added. With left 10.6, width 100 and ratio 2, the buffer starts at 10 and has 202
            // pixels: it ends at 111, past the right edge at 110.6.
            contour.dessiner(cle, origine, pixels + QSize(int(dpr), int(dpr)), dpr, t, [&](QPainter& q) {
                q.setRenderHint(QPainter::Antialiasing, true);
                q.setBrush(Qt::NoBrush);
                anneaux(q);
            });
        }
        contour.peindre(p);
    } else {
        // Drawn with the painter's current brush and hints, so paintMaskOverlay must have set no
        // brush and antialiasing beforehand.
        anneaux(p);
    }
    // hitTestMask answers 3 for the whole inside of the ellipse. The centre handle lights up only
    // while it is dragged or when the pointer is really near it.
    const bool centreChaud = chaud == 3 && (handle == 3 || dist(pointeur, g.c) <= 9);
    poignee(p, g.c, false, centreChaud);
    // The numbers compared with chaud from here on are the part codes returned by hitTestMask; the
    // two must change together.
    poignee(p, QPointF(g.c.x() - g.a.x(), g.c.y()), false, chaud == 4);
    poignee(p, QPointF(g.c.x() + g.a.x(), g.c.y()), false, chaud == 5);
    poignee(p, QPointF(g.c.x(), g.c.y() - g.a.y()), false, chaud == 6);
    poignee(p, QPointF(g.c.x(), g.c.y() + g.a.y()), false, chaud == 7);
    poignee(p, g.f, true, chaud == 9);
}

// A linear gradient's lines (kept in `calque` once unchanged) and handles.
void peindreLineaire(QPainter& p, const Forme& s, const QRect& r, bandes::CalqueBandes& calque, const Stylos& st,
                     int chaud) {
    const QPointF p1(r.left() + s.x1 * r.width(), r.top() + s.y1 * r.height());
    const QPointF p2(r.left() + s.x2 * r.width(), r.top() + s.y2 * r.height());
    const double l = dist(p1, p2);
    // The frame's diagonal, used as the reach on either side of a point: from a point inside the
    // frame, a line that long crosses it completely at any angle.
    const double d = std::hypot(double(r.width()), double(r.height()));
    const auto lignes = [&](QPainter& q) {
        for (int passe = 0; passe < 2; ++passe) {
            q.setPen(passe == 0 ? st.ombre : st.trait);
            q.drawLine(p1, p2);
            // With both ends on one spot there is no direction, and the division by l would fail;
            // only the line between the ends is drawn.
            if (l > 0.001) {
                const QPointF u = (p1 - p2) / l;
                const QPointF perp(-u.y(), u.x());
                const QPointF n = perp * d;
                q.drawLine(p1 - n, p1 + n);
                q.drawLine(p2 - n, p2 + n);
                // The two strokes form an arrow head with its tip at p1. For p1 = (0, 0) and p2 =
                // (0, 100), u is (0, -1) and perp is (1, 0), so they end at (6, 12) and (-6, 12).
                q.drawLine(p1, p1 - 12 * u + 6 * perp);
                q.drawLine(p1, p1 - 12 * u - 6 * perp);
                const QPointF milieu = (p1 + p2) / 2;
                // The dashed pen stays set until the next pass picks its solid one, so the midline
                // must remain the last thing drawn in a pass.
                q.setPen(passe == 0 ? st.ombreTirets : st.traitTirets);
                q.drawLine(milieu - n, milieu + n);
            }
        }
    };
    // The lines cross the frame: unchanged, they are drawn once into the
    // device pixels they can show in (the device within the clip) and
    // then only blended through the thin cells along them. While they
    // change (a drag) they are drawn straight.
    const QTransform t = p.worldTransform();
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QRectF limites = etendueAppareil(p);
    // The clip is known in the painter's logical coordinates and has to be mapped before it can be
    // intersected with the device's rectangle.
    if (p.hasClipping()) limites &= t.mapRect(p.clipBoundingRect());
    const QRect etendue = limites.toAlignedRect();
    std::uint64_t cle = champ::kGraine;
    // The visible extent belongs to the key as well: the buffer holds only that part of the lines,
    // so a moved clip or a resized device needs a new drawing.
    for (double v : {p1.x(), p1.y(), p2.x(), p2.y(), d, t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(),
                     t.m31(), t.m32(), t.m33(), dpr, double(etendue.left()), double(etendue.top()),
                     double(etendue.width()), double(etendue.height())})
        cle = champ::plier(cle, v);
    const QSize pixels(int(std::lround(etendue.width() * dpr)), int(std::lround(etendue.height() * dpr)));
    // An unknown device gives an empty extent, hence empty pixels, and the lines are then drawn
    // directly.
    if (calque.stable(cle) && t.type() <= QTransform::TxScale && dpr == std::floor(dpr) && !pixels.isEmpty() &&
        pixels.width() <= 8192 && pixels.height() <= 8192) {
        if (!calque.pret(cle))
            calque.dessiner(cle, QPointF(etendue.topLeft()), pixels, dpr, t, [&](QPainter& q) {
                q.setRenderHint(QPainter::Antialiasing, true);
                q.setBrush(Qt::NoBrush);
                lignes(q);
            });
        calque.peindre(p);
    } else {
        lignes(p);
    }
    poignee(p, p1, true, chaud == 1);
    poignee(p, p2, false, chaud == 2);
}

}  // namespace

// Paints the field first and the outline and handles over it. Nothing is drawn without a valid
// selection, a frame of at least 1 x 1 or a fade object, which peindreChamp dereferences
// unchecked.
void OutilMasques::paintMaskOverlay(QPainter& p, const QRect& r) {
    if (!selectionValide() || r.width() < 1 || r.height() < 1 || !fondu()) return;
    const engine::LocalMask& m = session().params().masks[size_t(selectionne())];
    // Cleared at each paint because peindreChamp sets them only on its path through the scaled
    // field; old values would otherwise survive.
    etat_.pixelsAplats = 0;
    etat_.parCouverture = false;
    if (m.type != Type::Depth) peindreChamp(p, r);

    const int handle = partie();
    const QPointF dernier = toile() ? toile()->dernierPointeur() : QPointF();
    const bool pointeurValide = toile() && toile()->pointeurDansZone();
    // A part being dragged stays lit even when the pointer strays from it; otherwise the pointer
    // decides. hitTestMask converts the point itself, so it gets the raw position, not the one
    // converted for the drawing below.
    const int chaud = handle != 0 ? handle : pointeurValide ? hitTestMask(dernier) : 0;
    const QPointF pointeur = versRepereMasques(dernier);

    const engine::LocalMask::Component* k = activeComponent();
    const Forme s = k ? formeDe(*k) : formeDe(m);
    // Range shapes have no geometry to outline or grab; only their field is shown.
    if (s.type == Type::Luminance || s.type == Type::Color) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    const Stylos st;
    p.setBrush(Qt::NoBrush);
    if (s.type == Type::Radial)
        peindreRadiale(p, s, r, etat_.contour, st, chaud, handle, pointeur);
    else if (s.type == Type::Linear)
        peindreLineaire(p, s, r, etat_.lignes, st, chaud);
    // The painter is not saved and restored around the outline: it leaves here with the thin white
    // pen, no brush and antialiasing on.
    p.setPen(st.trait);
    p.setBrush(Qt::NoBrush);
}

// The selected mask's field, faded in while shown, pulsed or dragged.
void OutilMasques::peindreChamp(QPainter& p, const QRect& r) {
    EtatMasques& e = etat_;
    FonduSuperposition& fondu = *this->fondu();
    bool dessiner = true;
    // The target is compared before an animation is started, so repaints during a fade do not
    // restart it. When the field is no longer wanted it is still drawn until its value has dropped
    // to 0.004.
    if (superposition() || etat_.pulse || partie() != 0) {
        if (fondu.cible() != 1.0) fondu.animerVers(120, 1.0);
    } else if (fondu.valeur() > 0.004) {
        if (fondu.cible() != 0.0) fondu.animerVers(350, 0.0);
    } else {
        dessiner = false;
    }
    if (dessiner) {
        const quint64 f = maskFieldFingerprint();
        // The field is computed again when its fingerprint or the frame size changes, and also on
        // every drawn paint as long as no image could be made.
        const bool neuf = e.champ.isNull() || f != e.champEmpreinte || r.size() != e.champTaille;
        if (neuf) {
            e.champ = rasterizeMaskField(r.size());
            e.champEmpreinte = f;
            e.champTaille = r.size();
        }
        if (!e.champ.isNull() && fondu.valeur() > 0.004) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            // Multiplied into the opacity already set, so a caller's own fade is kept.
            p.setOpacity(p.opacity() * fondu.valeur());
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // A field that stays the same is scaled once to the device
            // pixels it covers and then only blended; while it changes
            // (a drag) it is drawn scaled at each paint.
            const QTransform t = p.worldTransform();
            const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
            const QRect cible = t.mapRect(QRectF(r)).toAlignedRect();
            const QSize pixels(std::max(1, int(std::lround(cible.width() * dpr))),
                               std::max(1, int(std::lround(cible.height() * dpr))));
            // After a change, two paints go straight: the first has neuf set, the second still
            // finds champNeuf set by the first. The third, if nothing changed meanwhile, scales
            // the field once and later ones reuse it. During a drag the costly smooth scale is
            // thus not repeated for each step.
            if (t.type() <= QTransform::TxScale && !neuf && !e.champNeuf && pixels.width() <= 8192 &&
                pixels.height() <= 8192) {
                // A flipped photo's frame scales by a negative factor:
                // the scaled field is flipped the same way.
                const bool miroirH = t.m11() < 0, miroirV = t.m22() < 0;
                const int miroir = (miroirH ? 1 : 0) | (miroirV ? 2 : 0);
                // The scaled copy is tied to the source image's cache key, its pixel size and the
                // flip (1 horizontal, 2 vertical, 3 both); a difference in one of them makes it
                // again.
                if (e.champEchelleSource != e.champ.cacheKey() || e.champEchelle.size() != pixels ||
                    e.champEchelleMiroir != miroir) {
                    e.champEchelle = e.champ.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                    if (miroir != 0) e.champEchelle = e.champEchelle.mirrored(miroirH, miroirV);
                    // One tint at the scaled coverage (the smooth scale
                    // rounds each channel apart), kept as one byte a pixel.
                    static const std::array<QRgb, 256> teinte = [] {
                        std::array<QRgb, 256> t{};
                        for (std::uint32_t a = 0; a < 256; ++a) t[a] = champ::pixelTeinte(a);
                        return t;
                    }();
                    for (int y = 0; y < e.champEchelle.height(); ++y) {
                        auto* l = reinterpret_cast<QRgb*>(e.champEchelle.scanLine(y));
                        // The top byte of a pixel is its alpha, used as the index into the table;
                        // this relies on the field having 32 bits a pixel.
                        for (int x = 0; x < e.champEchelle.width(); ++x) l[x] = teinte[l[x] >> 24];
                    }
                    e.champEchelle.setDevicePixelRatio(dpr);
                    e.champCouverture = bandes::couvertureDe(e.champEchelle, teinte);
                    e.champEchelleMiroir = miroir;
                    e.champEchelleSource = e.champ.cacheKey();
                    // The cutting comes after the pixels were replaced from the table: equal
                    // coverage then means equal pixels, which the search for runs of one tint
                    // needs.
                    e.champDecoupe = bandes::decouperAplats(e.champEchelle);
                }
                // The copy is already at device size and flipped, so the transform must go or both
                // would be applied twice. The clip set above stays in force.
                p.resetTransform();
                // Fully transparent pixels change nothing: with whole
                // device pixels per unit, only the tinted parts are
                // painted, the runs of one tint (a gradient's far side)
                // filled, the rest blended.
                if (dpr == std::floor(dpr)) {
                    e.parCouverture =
                        bandes::peindreDecoupe(p, cible.topLeft(), e.champEchelle, e.champDecoupe, e.aplats,
                                               e.couverture ? &e.champCouverture : nullptr);
                    e.pixelsAplats = e.aplats ? e.champDecoupe.pixelsAplats() : 0;
                } else {
                    p.drawImage(cible.topLeft(), e.champEchelle);
                }
            } else {
                p.drawImage(QRectF(r), e.champ);
            }
            // Recorded after the test above has used the previous paint's value.
            e.champNeuf = neuf;
            p.restore();
        }
    }
}






// Returns the part under a canvas point, 0 for none: 1 and 2 the ends of a gradient, 3 the centre
// or inside of an ellipse, 4 to 7 its left, right, top and bottom, 8 the brush surface, 9 the
// feather point. The reach of 9 is measured in the masks' frame, after conversion.
int OutilMasques::hitTestMask(const QPointF& point) const {
    const QPointF q = versRepereMasques(point);
    if (!selectionValide()) return 0;
    const QRect r = maskTargetRect();
    const engine::LocalMask& m = session().params().masks[size_t(selectionne())];
    const engine::LocalMask::Component* k = activeComponent();
    const Forme s = k ? formeDe(*k) : formeDe(m);
    switch (s.type) {
    case Type::Linear: {
        const QPointF p1(r.left() + s.x1 * r.width(), r.top() + s.y1 * r.height());
        const QPointF p2(r.left() + s.x2 * r.width(), r.top() + s.y2 * r.height());
        if (dist(q, p1) <= 9) return 1;
        if (dist(q, p2) <= 9) return 2;
        return 0;
    }
    case Type::Radial: {
        const Radiale g = radiale(s, r);
        // The order settles overlaps. Without feather this point coincides with the right or top
        // handle and wins over it; the centre and the inside come last, so they do not hide the
        // handles of a small ellipse.
        if (dist(q, g.f) <= 9) return 9;
        if (dist(q, QPointF(g.c.x() - g.a.x(), g.c.y())) <= 9) return 4;
        if (dist(q, QPointF(g.c.x() + g.a.x(), g.c.y())) <= 9) return 5;
        if (dist(q, QPointF(g.c.x(), g.c.y() - g.a.y())) <= 9) return 6;
        if (dist(q, QPointF(g.c.x(), g.c.y() + g.a.y())) <= 9) return 7;
        if (dist(q, g.c) <= 9) return 3;
        // Half-axes below 1 count as 1, which avoids dividing by zero on a flattened ellipse. With
        // centre (500, 250) and half-axes (300, 150), the point (650, 325) gives 0.25 + 0.25 =
        // 0.5, which is inside.
        const double dx = (q.x() - g.c.x()) / std::max(g.a.x(), 1.0);
        const double dy = (q.y() - g.c.y()) / std::max(g.a.y(), 1.0);
        return dx * dx + dy * dy <= 1 ? 3 : 0;
    }
    case Type::Brush: return r.contains(q.toPoint()) ? 8 : 0;
    default: return 0;
    }
}

// Draws the outer circle, the dotted inner one and a small cross at the centre, in untransformed
// sizes of the painter it is given. A radius below 1 draws nothing, not even the cross.
void OutilMasques::paintAimCircle(QPainter& p, const QPointF& c, double rayon, double interieur) const {
    if (rayon < 1) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    const auto pen = [](const QColor& couleur, double largeur, Qt::PenStyle style = Qt::SolidLine) {
        QPen s(couleur, largeur, style, Qt::SquareCap, Qt::BevelJoin);
        return s;
    };
    p.setPen(pen(QColor(0, 0, 0, 170), 3));
    p.drawEllipse(c, rayon, rayon);
    p.setPen(pen(QColor(255, 255, 255, 235), 1.3));
    p.drawEllipse(c, rayon, rayon);
    // The inner circle is drawn only where it stands apart from both the centre and the outer
    // circle by more than 1.
    if (interieur > 1 && interieur < rayon - 1) {
        p.setPen(pen(QColor(255, 255, 255, 120), 1, Qt::DotLine));
        p.drawEllipse(c, interieur, interieur);
    }
    for (int passe = 0; passe < 2; ++passe) {
        p.setPen(passe == 0 ? pen(QColor(0, 0, 0, 150), 3) : pen(QColor(255, 255, 255, 235), 1.2));
        p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 5), QPointF(c.x(), c.y() + 5));
    }
    p.restore();
}

}  // namespace vantorel

namespace vantorel {

// The radius as a fraction of the frame's width: a slider at 12 gives 0.12, or 120 in a frame 1000
// wide. Without a slider it is 0.05.
double OutilMasques::brushToolRadius() const {
    const SliderRow* taille = etat_.controles.taillePinceau;
    return taille != nullptr ? taille->value() / 100.0 : 0.05;
}

// Both results are written only when the answer is true, and neither pointer is tested for null.
// The selected component's type takes precedence over the mask's.
bool OutilMasques::viseePinceau(const QPointF& pointeur, double* exterieur, double* interieur) const {
    if (!modeActif() || !selectionValide()) return false;
    const LocalMask& m = session().params().masks[size_t(selectionne())];
    const LocalMask::Component* k = activeComponent();
    if ((k != nullptr ? k->type : m.type) != LocalMask::Type::Brush) return false;
    // The radius is known in the masks' frame but the circle is drawn around the pointer. A point
    // one radius to the side is converted back and its distance measured, so the view's scale is
    // included: if the view doubles lengths, a radius of 50 becomes 100.
    const QPointF bord =
        depuisRepereMasques(versRepereMasques(pointeur) + QPointF(brushToolRadius() * maskTargetRect().width(), 0.0));
    *exterieur = std::hypot(pointeur.x() - bord.x(), pointeur.y() - bord.y());
    // Hardness sets the inner circle as a share of the outer one, held between 0 and 1: 80 on an
    // outer radius of 100 gives 80, a missing slider gives 50.
    const SliderRow* durete = etat_.controles.duretePinceau;
    *interieur = *exterieur * std::clamp(durete != nullptr ? durete->value() / 100.0 : 0.5, 0.0, 1.0);
    return true;
}

}  // namespace vantorel
