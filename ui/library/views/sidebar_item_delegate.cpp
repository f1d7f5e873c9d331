/*
 * Draws the rows of a tree view and handles presses on their chevrons, choosing between heading,
 * entry and ordinary row from the model's roles. paint works from left to right, moving x past
 * each part it draws, sets the count at the right edge, then elides the label to the space left
 * between them. editorEvent reacts in the 30 pixel strip where paint puts the chevron, so the two
 * must keep the same width and the same test for foldable rows. Colours and theme come from global
 * state read at each paint.
 */
#include "ui/library/views/sidebar_item_delegate.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/symboles_sf.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// True for theme 1 with gVerre set and gOpaque clear; paint then lays translucent white behind a
// selected or hovered row instead of an opaque colour.
bool deleguePlateVerre() {
    using namespace theme::detail;
    return gTheme == 1 && gVerre && !verre::detail::gOpaque;
}

// Used by the themes other than 0; an unknown key falls back to the photo symbol, as it falls back
// to the four squares in theme 0.
QString delegueSymbole(const QString& cle) {
    if (cle == QLatin1String("imports")) return QStringLiteral("square.and.arrow.down");
    if (cle == QLatin1String("rejetees")) return QStringLiteral("flag.slash");
    if (cle == QLatin1String("personnes")) return QStringLiteral("person.crop.circle");
    if (cle == QLatin1String("retouches")) return QStringLiteral("slider.horizontal.3");
    if (cle == QLatin1String("calendrier")) return QStringLiteral("calendar");
    if (cle == QLatin1String("introuvables")) return QStringLiteral("exclamationmark.triangle");
    return QStringLiteral("photo.on.rectangle");
}

} // namespace

// Qt tooltips interpret text that looks like HTML. Such text is escaped, so that "<b>x</b>" shows
// its tags literally, and put in a pre-wrap paragraph so that its line breaks and repeated spaces
// survive; other text passes unchanged.
QString infobulleTexteBrut(const QString& texte) {
    if (!Qt::mightBeRichText(texte)) return texte;
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(texte.toHtmlEscaped());
}

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // A 31 pixel cover centred in the 43 pixel entry row leaves 6 pixels above and below.
    return {base.width(), index.data(rolesvolet::Entree).toBool() ? 43 : 29};
}

bool SidebarItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    // The calendar row is left out because paint gives it no chevron: a press there takes the
    // ordinary path even if the row has children.
    if (model != nullptr && event->type() == QEvent::MouseButtonPress && model->hasChildren(index) &&
        index.data(rolesvolet::CleIcone).toString() != QLatin1String("calendrier")) {
        const auto* souris = static_cast<QMouseEvent*>(event);
        // Rounded to the nearest pixel before the test: in a row starting at 0, a press at 29.4
        // toggles and one at 29.6 falls outside the strip.
        const int x = int(std::lround(souris->position().x()));
        if (souris->button() == Qt::LeftButton && x >= option.rect.left() && x < option.rect.left() + 30) {
            // The style option carries a const widget, while expanding needs a mutable view.
            if (auto* vue = qobject_cast<const QTreeView*>(option.widget))
                const_cast<QTreeView*>(vue)->setExpanded(index, !vue->isExpanded(index));
            // The press counts as handled even when the widget is not a QTreeView and nothing was
            // toggled; the base delegate does not see it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// The open and closed shapes are the same chevron turned about the centre of the zone, so it does
// not shift when the row folds.
void SidebarItemDelegate::peindreChevron(QPainter* painter, const QRectF& zone, const QColor& couleur, bool ouvert) {
    const QPointF c = zone.center();
    painter->save();
    painter->setPen(QPen(couleur, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (ouvert) {
        const QPointF p[] = {{c.x() - 3, c.y() - 1.5}, {c.x(), c.y() + 1.5}, {c.x() + 3, c.y() - 1.5}};
        painter->drawPolyline(p, 3);
    } else {
        const QPointF p[] = {{c.x() - 1.5, c.y() - 3}, {c.x() + 1.5, c.y()}, {c.x() - 1.5, c.y() + 3}};
        painter->drawPolyline(p, 3);
    }
    painter->restore();
}

// The zone only supplies the centre: the triangle keeps its 11 x 9.5 pixel size whatever the row
// height. The mark inside is a short line with a point below it.
void SidebarItemDelegate::peindreTriangle(QPainter* painter, const QRectF& zone) {
    const QPointF c = zone.center();
    painter->save();
    QPainterPath triangle;
    triangle.moveTo(c.x(), c.y() - 5);
    triangle.lineTo(c.x() + 5.5, c.y() + 4.5);
    triangle.lineTo(c.x() - 5.5, c.y() + 4.5);
    triangle.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->fillPath(triangle, theme::detail::gJetons.acc);
    painter->setPen(QPen(theme::detail::gJetons.deep, 1.3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(QPointF(c.x(), c.y() - 1.5), QPointF(c.x(), c.y() + 1.5));
    painter->drawPoint(QPointF(c.x(), c.y() + 3));
    painter->restore();
}

void SidebarItemDelegate::peindreIconeEntree(QPainter* painter, const QString& cle, double x, double haut,
                                             double hauteur) {
    using namespace theme::detail;
    // These themes draw a symbol in a box 20 wide and as high as the row. The return comes before
    // save, so the painter's state stack stays balanced.
    if (gTheme != 0) {
        sf::peindreSf(*painter, delegueSymbole(cle), QRectF(x, haut, 20, hauteur), gJetons.acc, sf::Graisse::Regular,
                      15);
        return;
    }
    painter->save();
    // The drawings below use an 18 x 18 grid. The floor keeps the vertical offset whole: in a 43
    // pixel row, 12.5 becomes 12.
    painter->translate(x, haut + std::floor((hauteur - 18) / 2));
    painter->setPen(QPen(gJetons.txtdim, 1.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    if (cle == QLatin1String("imports")) {
        painter->drawEllipse(QRectF(1, 1, 16, 16));
        painter->drawLine(QPointF(9, 4), QPointF(9, 9));
        painter->drawLine(QPointF(9, 9), QPointF(13, 11));
    } else if (cle == QLatin1String("personnes")) {
        painter->drawEllipse(QRectF(6, 1, 6, 6));
        // Angles count in sixteenths of a degree, so this is the upper half of the circle; its top
        // at y = 7 touches the bottom of the head.
        painter->drawArc(QRectF(2, 7, 14, 14), 0, 180 * 16);
    } else if (cle == QLatin1String("retouches")) {
        ToolRail::paintToolIcon(*painter, ToolRail::Edit, QRectF(0, 0, 18, 18), gJetons.txtdim);
    } else if (cle == QLatin1String("calendrier")) {
        painter->drawRoundedRect(QRectF(2, 3, 14, 13), 2, 2);
        painter->drawLine(QPointF(2, 7), QPointF(16, 7));
        painter->drawLine(QPointF(5, 1), QPointF(5, 5));
        painter->drawLine(QPointF(13, 1), QPointF(13, 5));
    } else if (cle == QLatin1String("introuvables")) {
        QPainterPath page;
        page.moveTo(3, 1);
        page.lineTo(11, 1);
        page.lineTo(15, 5);
        page.lineTo(15, 17);
        page.lineTo(3, 17);
        page.closeSubpath();
        painter->drawPath(page);
        painter->drawLine(QPointF(9, 6), QPointF(9, 11));
        painter->drawPoint(QPointF(9, 14));
    } else {
        for (const QRectF& carre : {QRectF(2, 2, 5, 5), QRectF(11, 2, 5, 5), QRectF(2, 11, 5, 5), QRectF(11, 11, 5, 5)})
            painter->drawRect(carre);
    }
    painter->restore();
}

void SidebarItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    using namespace theme::detail;
    const QRect r = option.rect;
    // QRect::right() is the last column inside the rectangle, hence the 1 added to get the edge.
    const int gauche = r.left(), haut = r.top(), droite = r.right() + 1, h = r.height(), w = r.width();
    const QString cleIcone = index.data(rolesvolet::CleIcone).toString();
    // Must match the condition in editorEvent, or a chevron would be drawn that does not answer,
    // or a press would fold a row that shows none.
    const bool chevron = index.model() != nullptr && index.model()->hasChildren(index) &&
                         cleIcone != QLatin1String("calendrier");
    const auto* arbre = qobject_cast<const QTreeView*>(option.widget);
    const bool ouvert = arbre != nullptr && arbre->isExpanded(index);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const int niveau = index.data(rolesvolet::NiveauEnTete).toInt();
    // Headings end here, without background, icon, cover or count. Level 1 alone shows a chevron;
    // deeper headings have their text at the same indent without one.
    if (niveau >= 1) {
        if (niveau == 1 && chevron) peindreChevron(painter, QRectF(gauche + 6, haut, 24, h), gJetons.txtdim, ouvert);
        // Such a row gets no text from the delegate, just its chevron if it has one. Each early
        // return restores the painter first, to match the save above.
        if (index.data(rolesvolet::EnTeteWidget).toBool()) {
            painter->restore();
            return;
        }
        QFont f = option.font;
        f.setPixelSize(gJetons.fontsect);
        f.setStyle(QFont::StyleNormal);
        f.setWeight(gTheme != 0 ? QFont::DemiBold : QFont::Bold);
        // Capitals come from the font, so the model's text is unchanged.
        if (gTheme == 0) f.setCapitalization(QFont::AllUppercase);
        painter->setFont(f);
        painter->setPen(gTheme != 0 ? gJetons.txtlab : gJetons.txtdim);
        // 30 pixels are kept on the left and 11 on the right; the bound at 0 avoids a negative
        // width in a very narrow column.
        painter->drawText(QRect(gauche + 30, haut, std::max(w - 41, 0), h), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const bool choisi = option.state & QStyle::State_Selected;
    const bool survole = option.state & QStyle::State_MouseOver;
    // Selection wins over hover when both apply. In theme 0 the two differ only in the opacity of
    // the accent colour, 56 against 24 out of 255.
    if (choisi || survole) {
        QColor fond;
        if (gTheme == 0) {
            fond = gJetons.acc;
            fond.setAlpha(choisi ? 56 : 24);
        } else if (choisi) {
            if (deleguePlateVerre())
                fond = QColor(255, 255, 255, 42);
            else if (gTheme == 2)
                fond = QColor(214, 214, 214);
            else
                fond = gNuit == 0 ? QColor(72, 72, 72) : QColor(58, 58, 58);
        } else {
            fond = deleguePlateVerre() ? QColor(255, 255, 255, 18) : gJetons.raised;
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(fond);
        painter->drawRoundedRect(QRectF(gauche + 2, haut + 2, w - 5, h - 4), 6, 6);
    }
    if (chevron)
        peindreChevron(painter, QRectF(gauche + 6, haut, 24, h), choisi ? gJetons.txt : gJetons.txtdim, ouvert);

    // An entry row that folds starts after its chevron, which it would cover.
    double x = gauche + (index.data(rolesvolet::Entree).toBool() && !chevron ? 12 : 30);
    // The triangle is for rows without an icon key; with one, the icon takes this place and the
    // attention flag draws nothing.
    if (index.data(rolesvolet::Attention).toBool() && cleIcone.isEmpty()) {
        peindreTriangle(painter, QRectF(x, haut, 14, h));
        x += 18;
    }
    if (!cleIcone.isEmpty()) {
        peindreIconeEntree(painter, cleIcone, x, haut, h);
        x += 25;
    }
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>()) {
        const QIcon icone = decoration.value<QIcon>();
        // A null icon draws nothing and leaves x where it was, so the label is not indented for an
        // empty space; the cover below follows the same rule.
        if (!icone.isNull()) {
            icone.paint(painter, QRect(int(x), haut + (h - 18) / 2, 18, 18), Qt::AlignCenter, QIcon::Normal,
                        QIcon::Off);
            x += 25;
        }
    }
    const QVariant couverture = index.data(rolesvolet::Couverture);
    if (couverture.canConvert<QPixmap>()) {
        const QPixmap image = couverture.value<QPixmap>();
        if (!image.isNull()) {
            const QRectF cible(x, haut + (h - 31) / 2, 31, 31);
            // Confines the rounded clip to the cover; without the matching restore, the count and
            // label would be clipped away.
            painter->save();
            QPainterPath arrondi;
            arrondi.addRoundedRect(cible, 4, 4);
            painter->setClipPath(arrondi);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            // Scaled to twice the 31 pixel target, which keeps detail on high-density screens,
            // then cropped to the central square: a 300 x 200 image becomes 93 x 62 and loses 15
            // pixels on the left and 16 on the right. This runs at each paint of the row.
            const QPixmap remplie = image.scaled(62, 62, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            const QRect centre((remplie.width() - 62) / 2, (remplie.height() - 62) / 2, 62, 62);
            painter->drawPixmap(cible, remplie, QRectF(centre));
            painter->restore();
            x += 38;
        }
    }

    QFont police = option.font;
    police.setPixelSize(gTheme != 0 ? 13 : gJetons.fontbase);
    police.setStyle(QFont::StyleNormal);
    int limite = droite - 10;
    const QVariant compte = index.data(rolesvolet::Compte);
    // A missing or negative count draws nothing and leaves the label its full width, while 0 is
    // drawn.
    if (compte.isValid() && compte.toLongLong() >= 0) {
        const QString texte = QString::number(compte.toLongLong());
        // Measured and drawn before the weight may change below, so the count stays regular beside
        // a bold label and its width matches what is drawn.
        const int largeur = QFontMetrics(police).horizontalAdvance(texte);
        painter->setFont(police);
        painter->setPen(gJetons.txtdim);
        painter->drawText(QRect(droite - 10 - largeur, haut, largeur, h), Qt::AlignRight | Qt::AlignVCenter, texte);
        // Leaves 10 pixels between label and count: with the edge at 200 and a count 24 wide, the
        // count covers 166 to 190 and the label stops at 156.
        limite = droite - largeur - 20;
    }
    const QVariant graisse = index.data(Qt::FontRole);
    // Only the weight of the model's font is used, not its family or size; a weight of exactly 500
    // stays regular.
    if (graisse.canConvert<QFont>() && graisse.value<QFont>().weight() > 500) police.setWeight(QFont::Bold);
    // Icons and count can use up a narrow row; the width then stops at 0 instead of going
    // negative.
    const int place = std::max(limite - int(x), 0);
    const QString libelle =
        QFontMetrics(police).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, place);
    painter->setFont(police);
    painter->setPen(gJetons.txt);
    painter->drawText(QRect(int(x), haut, place, h), Qt::AlignLeft | Qt::AlignVCenter, libelle);
    painter->restore();
}

} // namespace vantorel

#include "moc_sidebar_item_delegate.cpp"
