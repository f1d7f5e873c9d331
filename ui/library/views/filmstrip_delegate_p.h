#pragma once
// The filmstrip's cell: sized from the photo's ratio at the strip's height,
// painted with the thumbnail (brightened when that display is on, dimmed
// when rejected) or a placeholder with the file's state, the hover
// magnification, an optional capture strip and a thin frame for the current
// and selected photos. It reads the strip's state through the addresses it
// was given. Interface thread only.

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace vantorel {

class ThumbDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ThumbDelegate(const int* ligneCourante, const int* hauteurVignette, const bool* bandeauExif,
                  const QHash<int, double>* grossissements, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Width over height of a row: measured on its thumbnail, else the model's
    // ratio clamped to 0.25..4, else 1.5.
    double rapport(const QModelIndex& index) const;
    // Forgets the measured ratios (the model was reset: every row is new).
    void oublierRapports();
    // Forgets the ratios of rows that no longer exist.
    void elaguerRapports();
    int nombreRapports() const { return int(rapports_.size()); }

private:
    const int* ligneCourante_;
    const int* hauteurVignette_;
    const bool* bandeauExif_;
    const QHash<int, double>* grossissements_;
    mutable QHash<QPersistentModelIndex, double> rapports_;
};

}  // namespace vantorel
