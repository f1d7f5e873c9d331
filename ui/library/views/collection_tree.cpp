/*
 * Sizes the sources tree by its visible rows and handles photo drags onto it. The three drag
 * handlers first look for the photo-id format: drags without it go to the base class, and those
 * with it must come from this process. Entering accepts such a drag anywhere, while moving and
 * dropping also need a manual collection under the pointer. A drop ends in photoDropHandler, which
 * does the actual work.
 */
#include "ui/library/views/collection_tree.h"

#include "ui/library/library_model.h"
#include "ui/library/origine_glisser.h"
#include "ui/library/views/sidebar_item_delegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>

namespace vantorel {

CollectionTree::~CollectionTree() = default;

bool CollectionTree::portePhotosDeCetteApplication(const QMimeData* donnees) {
    return donnees != nullptr && donnees->hasFormat(LibraryModel::photoIdsMime()) &&
           vientDeCetteApplication(donnees);
}

int CollectionTree::lignesVisibles() const {
    int lignes = 0;
    for (QTreeWidgetItemIterator it(const_cast<CollectionTree*>(this)); *it; ++it) {
        const QTreeWidgetItem* item = *it;
        if (item->isHidden()) continue;
        bool montre = true;
        // Walks up to the root, since a closed or hidden ancestor at any level hides the row.
        for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) {
            if (!p->isExpanded() || p->isHidden()) {
                montre = false;
                break;
            }
        }
        if (montre) ++lignes;
    }
    return lignes;
}

QSize CollectionTree::sizeHint() const {
    // Five visible rows give 221 pixels. The floor of 116 is applied after the cap, so it wins
    // over a smaller heightCap.
    int hauteur = lignesVisibles() * 43 + 6;
    if (heightCap > 0) hauteur = std::min(hauteur, heightCap);
    return {QTreeWidget::sizeHint().width(), std::max(hauteur, 116)};
}

QSize CollectionTree::minimumSizeHint() const { return {QTreeWidget::minimumSizeHint().width(), 116}; }

QTreeWidgetItem* CollectionTree::collectionManuelleEn(const QPoint& position) const {
    QTreeWidgetItem* item = itemAt(position);
    if (item == nullptr) return nullptr;
    // Both conditions are needed: genre 0 and an id that is not negative.
    return item->data(0, rolesvolet::Genre).toInt() == 0 && item->data(0, rolesvolet::Id).toLongLong() >= 0 ? item
                                                                                                           : nullptr;
}

void CollectionTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(LibraryModel::photoIdsMime())) {
        if (portePhotosDeCetteApplication(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    QAbstractItemView::dragEnterEvent(event);
}

void CollectionTree::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(LibraryModel::photoIdsMime())) {
        QTreeView::dragMoveEvent(event);
        return;
    }
    QTreeWidgetItem* cible =
        portePhotosDeCetteApplication(event->mimeData()) ? collectionManuelleEn(event->position().toPoint()) : nullptr;
    if (cible == nullptr) {
        event->ignore();
        return;
    }
    // Making the row current shows the user where the photos would land.
    setCurrentItem(cible);
    event->acceptProposedAction();
}

void CollectionTree::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(LibraryModel::photoIdsMime())) {
        QTreeWidget::dropEvent(event);
        return;
    }
    // Checked afresh at the drop position rather than relying on the last move.
    QTreeWidgetItem* cible =
        portePhotosDeCetteApplication(event->mimeData()) ? collectionManuelleEn(event->position().toPoint()) : nullptr;
    if (cible == nullptr) {
        event->ignore();
        return;
    }
    const QList<qint64> ids = LibraryModel::decodePhotoIds(event->mimeData()->data(LibraryModel::photoIdsMime()));
    if (photoDropHandler && !ids.isEmpty()) photoDropHandler(cible->data(0, rolesvolet::Id).toLongLong(), ids);
    event->acceptProposedAction();
}

} // namespace vantorel
