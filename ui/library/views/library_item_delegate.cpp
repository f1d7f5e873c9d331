/*
 * Paints library cells without keeping any per-photo state: each paint reads the model's roles
 * into a fresh record and passes it to the shared cell painter. The cell size is the only state,
 * and sizeHint answers with it alone, so the hint is the same for every index.
 */
#include "ui/library/views/library_item_delegate.h"

#include <QPainter>

#include <algorithm>

#include "ui/library/library_model.h"
#include "ui/library/views/cellule_bibliotheque.h"

namespace vantorel {

LibraryItemDelegate::LibraryItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void LibraryItemDelegate::setCellSize(int px) { cellSize_ = std::clamp(px, 120, 480); }

QSize LibraryItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(cellSize_, cellSize_);
}

void LibraryItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    detail::DonneesCellule d;
    const QVariant deco = index.data(Qt::DecorationRole);
    // A decoration of another type, or none, leaves the record's pixmap at its default instead of
    // being converted.
    if (deco.typeId() == QMetaType::QPixmap) d.pixmap = deco.value<QPixmap>();
    d.note = index.data(LibraryModel::RatingRole).toInt();
    d.drapeau = index.data(LibraryModel::FlagRole).toInt();
    d.etiquette = index.data(LibraryModel::ColorLabelRole).toString();
    d.nomCopie = index.data(LibraryModel::CopyNameRole).toString();
    d.jumeauJpeg = index.data(LibraryModel::HasJpegRole).toBool();
    d.flou = index.data(LibraryModel::BlurRole).toBool();
    d.generatif = index.data(LibraryModel::GenerativeRole).toBool();
    d.echec = index.data(LibraryModel::ThumbFailureRole).toInt();
    d.sansFond = false;
    d.superpositions = true;
    d.selectionnee = option.state.testFlag(QStyle::State_Selected);
    // A selected cell counts as hovered even when the pointer is elsewhere.
    d.survolee = d.selectionnee || option.state.testFlag(QStyle::State_MouseOver);
    detail::peindreCellule(*painter, option.rect, d);
}

}  // namespace vantorel

#include "moc_library_item_delegate.cpp"
