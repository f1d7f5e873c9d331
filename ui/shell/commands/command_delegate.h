#pragma once
// Rows of the command palette: the label on the left and, right-aligned in
// the secondary text colour, the entry's shortcut and, before it in small
// type, its English alias (elided when it does not fit). The shortcut comes
// under Qt::UserRole + 1, the alias under Qt::UserRole + 2. Rows are at least
// 30 pixels high. Interface thread only.

#include <QStyledItemDelegate>

namespace vantorel {

class CommandDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRoleRaccourci = Qt::UserRole + 1;
    static constexpr int kRoleAlias = Qt::UserRole + 2;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace vantorel
