#pragma once
// The sources tree: a tree widget whose preferred height follows its visible
// rows up to a cap, and which takes photo-id drags of this running program
// onto manual collections. Interface thread only.

#include <QList>
#include <QTreeWidget>

#include <functional>

class QMimeData;

namespace vantorel {

class CollectionTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    ~CollectionTree() override;

    // Called with the collection id and the dropped photo ids (never empty).
    std::function<void(qint64 collectionId, const QList<qint64>& photoIds)> photoDropHandler;
    // Largest preferred height in pixels; 0 for none.
    int heightCap = 0;

    // The model index of an item (the calendar roots the tree on one).
    QModelIndex indexDe(QTreeWidgetItem* item) const { return indexFromItem(item); }
    // Rows not hidden whose ancestors are all expanded.
    int lignesVisibles() const;
    // Width of the standard hint; visible rows x 43 + 6, down to heightCap, at least 116.
    QSize sizeHint() const override;
    // Width of the standard hint; 116 pixels high.
    QSize minimumSizeHint() const override;

    // A photo-id payload that this process made: its own format plus this
    // process's origin mark. Payloads of other processes are refused.
    static bool portePhotosDeCetteApplication(const QMimeData* donnees);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The manual collection under a viewport position, else null.
    QTreeWidgetItem* collectionManuelleEn(const QPoint& position) const;
};

} // namespace vantorel
