// The justified grid's painting: the background, each visible cell through
// the shared cell painter with the name strip of square cells, the rounded
// outer corners of the whole grid, the hover overlay, the selection badge
// and the rubber band; and the cell record and hit zones shared with input.

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QScrollBar>

#include <cmath>

#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

namespace vantorel {

namespace {

// Returned by reference to the shared tokens, so each paint reads the colours in force at that
// moment.
const theme::Jetons& peintureJetons() { return theme::detail::gJetons; }

// The image box: the area, or in square cells the photo fitted inside it.
QRect peintureBoite(const QRect& aire, bool carree, const QSize& pixmap) {
    if (!carree || !pixmap.isValid() || pixmap.isEmpty()) return aire;
    const QSize s = pixmap.scaled(std::max(aire.width() - 2, 1), std::max(aire.height() - 2, 1), Qt::KeepAspectRatio);
    const int w = s.width(), h = s.height();
    const int gauche = (aire.left() + aire.right()) / 2 - w / 2;
    const int bas = (aire.top() + aire.bottom()) / 2 + (h - h / 2) - 1;
    return QRect(QPoint(gauche, bas - h + 1), QPoint(gauche + w - 1, bas));
}

// A rectangle with some corners rounded by a quadratic curve of `r` pixels.
QPainterPath peintureCoins(const QRectF& c, double r, bool hg, bool hd, bool bg, bool bd) {
    // The outline runs clockwise from the top left. A square corner gets an offset of 0, so its
    // two edges meet at the point; a rounded one uses that point as the curve's control point.
    QPainterPath p;
    const double l = c.left(), t = c.top(), rr = c.right(), b = c.bottom();
    p.moveTo(l + (hg ? r : 0), t);
    p.lineTo(rr - (hd ? r : 0), t);
    if (hd) p.quadTo(rr, t, rr, t + r);
    p.lineTo(rr, b - (bd ? r : 0));
    if (bd) p.quadTo(rr, b, rr - r, b);
    p.lineTo(l + (bg ? r : 0), b);
    if (bg) p.quadTo(l, b, l, b - r);
    p.lineTo(l, t + (hg ? r : 0));
    if (hg) p.quadTo(l, t, l + r, t);
    p.closeSubpath();
    return p;
}

}  // namespace

// One record serves the painting, the press and the tooltip, so they agree on what the cell holds.
// Without a model it keeps its default values.
detail::DonneesCellule JustifiedGridView::buildCellData(const QAbstractItemModel* model,
                                                        const QItemSelectionModel* selection, int item, bool hovered) {
    detail::DonneesCellule d;
    if (model == nullptr) return d;
    const QModelIndex i = model->index(item, 0);
    const QVariant deco = i.data(Qt::DecorationRole);
    // Another type of decoration leaves the pixmap null; its empty size then makes the zones fall
    // back on the whole image area.
    if (deco.typeId() == QMetaType::QPixmap) d.pixmap = deco.value<QPixmap>();
    d.nomCopie = i.data(LibraryModel::CopyNameRole).toString();
    d.etiquette = i.data(LibraryModel::ColorLabelRole).toString();
    d.note = i.data(LibraryModel::RatingRole).toInt();
    d.drapeau = i.data(LibraryModel::FlagRole).toInt();
    d.echec = i.data(LibraryModel::ThumbFailureRole).toInt();
    d.jumeauJpeg = i.data(LibraryModel::HasJpegRole).toBool();
    d.generatif = i.data(LibraryModel::GenerativeRole).toBool();
    d.selectionnee = selection != nullptr && selection->isSelected(i);
    // A selected cell counts as hovered in the record even when the mouse is elsewhere.
    d.survolee = hovered || d.selectionnee;
    d.sansFond = verreflottant::actif();
    d.superpositions = true;
    return d;
}

// Derives the overlay's places from the box the photo really fills, so in a square cell the stars
// and the flag sit on the photo and not on the empty margins. The badge follows the cell itself.
JustifiedGridView::ZonesCellule JustifiedGridView::cellZones(const QRect& R, bool carree, const QSize& pixmapSize) {
    ZonesCellule z;
    z.image = carree ? R.adjusted(0, 24, 0, 0) : R;
    const QRect boite = peintureBoite(z.image, carree, pixmapSize);
    // The 44 pixels withheld leave room for the flag. A box 120 wide gives stars over 76 pixels,
    // offsets 6 to 81, and the flag from 90 to 113. At 44 or less the star zone has a width of 0
    // and can neither be drawn nor clicked.
    const int s = boite.width() > 44 ? std::min(boite.width() - 44, 100) : 0;
    z.etoiles = QRect(QPoint(boite.left() + 6, boite.bottom() - 28), QPoint(boite.left() + 5 + s, boite.bottom() - 5));
    z.drapeau = QRect(QPoint(boite.right() - 29, boite.bottom() - 28), QPoint(boite.right() - 6, boite.bottom() - 5));
    const int m = carree ? 2 : 8;
    // The badge is 20 pixels square; an offset of 2 keeps it within the 24 pixels of a square
    // cell's name strip.
    z.badge = QRect(QPoint(R.right() - 24, R.top() + m), QPoint(R.right() - 5, R.top() + m + 19));
    return z;
}

// Gives the rectangle handed to the cell painter. The tooltip and taillePeinte call it too, so a
// change here moves the mark's hit zone and the expected thumbnail size along with the drawing.
QRect JustifiedGridView::cibleCellule(const QRect& R, bool carree, const QSize& pixmapSize) {
    const QRect aire = carree ? R.adjusted(0, 24, 0, 0) : R;
    if (!carree || !pixmapSize.isValid() || pixmapSize.isEmpty()) return aire;
    return peintureBoite(aire, true, pixmapSize).adjusted(-1, -1, 1, 1);
}

void JustifiedGridView::peindreBandeNom(QPainter& p, const QRect& R, int item) const {
    QFont police = font();
    police.setPixelSize(10);
    p.setFont(police);
    p.setPen(peintureJetons().txtdim);
    const QString nom = model_->index(item, 0).data(Qt::DisplayRole).toString();
    const int point = nom.lastIndexOf(QLatin1Char('.'));
    const QString ext = point >= 0 ? nom.mid(point + 1).toUpper() : QString();
    const QFontMetrics fm(police);
    const int E = fm.horizontalAdvance(ext);
    // The width passed equals that of the rectangle drawn into: from left + 2 to right - E - 38
    // there are width - E - 40 pixels. The extension's own rectangle stops at right - 25, just
    // before the badge.
    const QString elide = fm.elidedText(nom, Qt::ElideMiddle, std::max(R.width() - E - 40, 0));
    p.drawText(QRect(QPoint(R.left() + 2, R.top()), QPoint(R.right() - E - 38, R.top() + 23)),
               Qt::AlignLeft | Qt::AlignVCenter, elide);
    p.drawText(QRect(QPoint(R.right() - E - 36, R.top()), QPoint(R.right() - 25, R.top() + 23)), Qt::AlignCenter, ext);
}

void JustifiedGridView::peindreSurvol(QPainter& p, const ZonesCellule& z, const detail::DonneesCellule& d) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 175));
    p.drawRoundedRect(QRectF(z.etoiles.adjusted(-2, 0, 2, 0)), 5, 5);
    p.drawRoundedRect(QRectF(z.drapeau), 5, 5);

    const int W = z.etoiles.width();
    QFont police = font();
    police.setPixelSize(14);
    p.setFont(police);
    if (W > 0) {
        // Each bound is computed from the whole width, so rounding does not build up: a width of
        // 76 gives cells starting at 0, 15, 30, 45 and 60, the last one ending on pixel 75.
        for (int i = 0; i < 5; ++i) {
            const QRect case_(QPoint(z.etoiles.left() + W * i / 5, z.etoiles.top()),
                              QPoint(z.etoiles.left() + W * (i + 1) / 5 - 1, z.etoiles.bottom()));
            const bool pleine = i < d.note;
            p.setPen(pleine ? QColor(Qt::white) : QColor(220, 220, 220));
            p.drawText(case_, Qt::AlignCenter, QString(QChar(pleine ? 0x2605 : 0x2606)));
        }
    }
    const double fx = z.drapeau.left(), fy = z.drapeau.top();
    p.setPen(QPen(d.drapeau != 0 ? QColor(Qt::white) : QColor(220, 220, 220), 1.3));
    p.setBrush(d.drapeau == 1 ? QBrush(Qt::white) : QBrush(Qt::transparent));
    p.drawLine(QPointF(fx + 6, fy + 4), QPointF(fx + 6, fy + 20));
    p.drawRect(QRectF(QPointF(fx + 6, fy + 4), QPointF(fx + 16, fy + 11)));
    // The same outline serves the three states: filled for 1, empty for 0, and crossed by two
    // strokes for -1.
    if (d.drapeau == -1) {
        p.drawLine(QPointF(fx + 6, fy + 4), QPointF(fx + 17, fy + 12));
        p.drawLine(QPointF(fx + 17, fy + 4), QPointF(fx + 6, fy + 12));
    }
}

void JustifiedGridView::peindreBadgeSelection(QPainter& p, const QRect& zone, bool selectionnee) const {
    const theme::Jetons& j = peintureJetons();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel centres the 1 pixel pen on the pixel grid, and 19 pixels plus the pen fill
    // the 20 of the zone.
    const QRectF cercle(zone.left() + 0.5, zone.top() + 0.5, 19, 19);
    p.setPen(QPen(selectionnee ? j.acc : j.txtdim, 1));
    p.setBrush(selectionnee ? j.acc : j.panel);
    p.drawEllipse(cercle);
    if (selectionnee) {
        QPen coche(j.accencre, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(coche);
        p.setBrush(Qt::NoBrush);
        const double x = zone.left(), y = zone.top();
        const QPointF points[3] = {{x + 5, y + 10}, {x + 9, y + 14}, {x + 15, y + 6}};
        p.drawPolyline(points, 3);
    }
    p.restore();
}

void JustifiedGridView::paintEvent(QPaintEvent* event) {
    const bool verre = verreflottant::actif();
    const theme::Jetons& j = peintureJetons();
    // The opaque fill below covers the whole update: the widget's own
    // background would only be painted over (one write of the screen less).
    const bool fondQt = !verre && j.deep.alpha() < 255;
    if (viewport()->autoFillBackground() != fondQt) viewport()->setAutoFillBackground(fondQt);
    QPainter p(viewport());
    if (!verre) p.fillRect(event->rect(), j.deep);
    if (!model_ || rows_.empty()) return;

    if (auto* bibliotheque = qobject_cast<LibraryModel*>(model_.data())) {
        double ratio = devicePixelRatioF();
        if (ratio <= 0.0) ratio = 1.0;
        // The level follows the device pixels a row needs, with half as much again: a ratio of 2
        // and a target of 200 give 600, hence level 720. Beyond 720 the level is 1152, whatever
        // the need.
        const int palier = int(std::ceil(ratio * targetRowHeight_ * 1.5));
        bibliotheque->definirPalierVignette(palier <= 360 ? 360 : palier <= 720 ? 720 : 1152);
    }

    const bool carree = disposition_ == Disposition::Carree;
    const int valeur = scrollY();
    const int bas = valeur + viewport()->height();
    const int n = model_->rowCount();
    const int derniereRangee = int(rows_.size()) - 1;
    // Starts at the first row still showing below the top edge and stops at the first one past the
    // bottom, so the cost depends on the visible rows and not on the library.
    for (int r = firstVisibleRow(); r <= derniereRangee; ++r) {
        const justify::Row& rang = rows_[size_t(r)];
        if (rang.y > bas) break;
        for (int pos = 0; pos < rang.count; ++pos) {
            const int k = rang.firstItem + pos;
            const justify::ItemSpan& s = items_[size_t(k)];
            const QRect R(s.x, rang.y - valeur, s.width, rang.height);
            const detail::DonneesCellule d = buildCellData(model_, selectionModel_, k, k == hoverItem_);
            const ZonesCellule z = cellZones(R, carree, d.pixmap.size());
            p.save();
            // The cell lies on the fill above, untouched since: cells and
            // what each paints stay inside their own rectangles.
            if (carree) peindreBandeNom(p, R, k);
            const QRect cible = cibleCellule(R, carree, d.pixmap.size());
            const bool premiere = r == 0, derniere = r == derniereRangee;
            const bool gauche = pos == 0, droite = pos == rang.count - 1;
            // Only the grid's own corners are rounded. With a single row, its first cell gets both
            // left corners and its last both right ones; a lone cell gets all four.
            if ((premiere || derniere) && (gauche || droite)) {
                const QRectF c(cible.x(), cible.y(), cible.width() + 1, cible.height() + 1);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setClipPath(peintureCoins(c, 10, premiere && gauche, premiere && droite, derniere && gauche,
                                            derniere && droite),
                              Qt::IntersectClip);
            }
            // The copy has its overlays switched off because this view draws its own afterwards;
            // `d` keeps them for the calls below.
            detail::DonneesCellule dessin = d;
            dessin.superpositions = false;
            detail::peindreCellule(p, cible, dessin);
            p.setClipping(false);
            // The rows come from the last layout while n is the model's present count, hence the
            // second test before drawing the overlay.
            if (k == hoverItem_ && k < n) peindreSurvol(p, z, d);
            p.restore();
            if (d.selectionnee || k == hoverItem_) peindreBadgeSelection(p, z.badge, d.selectionnee);
        }
    }
    if (rubberBanding_ && !rubberRect_.isNull()) {
        QColor fond = j.acc;
        fond.setAlpha(48);
        p.fillRect(rubberRect_, fond);
        p.setPen(QPen(j.acc, 1));
        p.setBrush(Qt::NoBrush);
        // A 1 pixel outline drawn on a rectangle extends one pixel past its right and bottom
        // edges; the adjustment keeps it within the fill.
        p.drawRect(rubberRect_.adjusted(0, 0, -1, -1));
    }
}

}  // namespace vantorel
