/*
 * Lets the standard delegate draw the row, then paints the shortcut and alias over its right side
 * from the two item roles. Rows with neither get no extra painting.
 */
#include "ui/shell/commands/command_delegate.h"

#include "ui/shell/widgets/theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace vantorel {

void CommandDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const QString raccourci = index.data(kRoleRaccourci).toString();
    const QString alias = index.data(kRoleAlias).toString();
    if (raccourci.isEmpty() && alias.isEmpty()) return;

    using theme::detail::gJetons;
    painter->save();
    const bool selectionne = option.state & QStyle::State_Selected;
    // In theme 0 a selected row switches to the deep colour; every other case uses the dim text
    // colour.
    painter->setPen(theme::detail::gTheme == 0 && selectionne ? gJetons.deep : gJetons.txtdim);
    const QRect zone = option.rect.adjusted(0, 0, -12, 0);
    if (!alias.isEmpty()) {
        // pixelSize() is -1 for a font sized in points, hence the fallback. The alias is 3 pixels
        // smaller, never below 9: a 14-pixel font gives 11.
        const int taille = option.font.pixelSize() > 0 ? option.font.pixelSize() : std::max(gJetons.fontpetite, 12);
        QFont petite = painter->font();
        petite.setPixelSize(std::max(taille, 12) - 3);
        QRect zoneAlias = zone;
        // Reserves the shortcut's width plus a 16-pixel gap: a shortcut 60 pixels wide ends the
        // alias area 76 pixels before the zone's right edge.
        if (!raccourci.isEmpty())
            zoneAlias.setRight(zone.right() - (QFontMetrics(option.font).horizontalAdvance(raccourci) + 16));
        const QFont avant = painter->font();
        painter->setFont(petite);
        const QString coupe =
            QFontMetrics(petite).elidedText(alias, Qt::ElideRight, std::max(0, zoneAlias.width()));
        painter->drawText(zoneAlias, Qt::AlignRight | Qt::AlignVCenter, coupe);
        painter->setFont(avant);
    }
    if (!raccourci.isEmpty()) {
        painter->setFont(option.font);
        painter->drawText(zone, Qt::AlignRight | Qt::AlignVCenter, raccourci);
    }
    painter->restore();
}

QSize CommandDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize taille = QStyledItemDelegate::sizeHint(option, index);
    if (taille.height() < 30) taille.setHeight(30);
    return taille;
}

} // namespace vantorel

#include "moc_command_delegate.cpp"
