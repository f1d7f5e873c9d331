#pragma once
// The library cell as an item delegate for Qt item views: reads the library
// model's roles into a cell record and paints it with the shared cell
// painter, in square cells of cellSize. Interface thread only.

#include <QStyledItemDelegate>

namespace vantorel {

class LibraryItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit LibraryItemDelegate(QObject* parent = nullptr);

    // Clamped to 120..480 pixels.
    void setCellSize(int px);
    int cellSize() const { return cellSize_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int cellSize_ = 200;
};

}  // namespace vantorel
