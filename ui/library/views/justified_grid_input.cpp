// The justified grid under the mouse and the keyboard: click, Shift and
// Command selection with an anchor, keyboard moves between rows by
// horizontal position, rating and flag clicks on the hover overlay, the
// selection badge, the rubber band, the drag of the selection, activations,
// tooltips and the context menu.

#include <QApplication>
#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <cstdlib>

#include "ui/library/generatif.h"
#include "ui/library/library_model.h"
#include "ui/library/views/justified_grid_view.h"

namespace vantorel {

namespace {

// Qt reports the Command key as ControlModifier on macOS by default, and the Ctrl key elsewhere,
// so one constant serves the toggling click and the additive band.
constexpr Qt::KeyboardModifier kCommande = Qt::ControlModifier;

}  // namespace

// Selects the run between two items whichever end comes first: a = 7 and b = 3 gives 3 to 7, both
// included. The current index and the anchor are untouched, so the callers set them afterwards.
void JustifiedGridView::selectRangeSel(int a, int b, QItemSelectionModel::SelectionFlags flags) {
    if (!model_ || selectionModel_ == nullptr) return;
    const int lo = std::min(a, b), hi = std::max(a, b);
    QItemSelection selection(model_->index(lo, 0), model_->index(hi, 0));
    selectionModel_->select(selection, flags);
}

// The selection rule shared by the press, the deferred release and the badge: Command toggles one
// item, Shift takes the run from the anchor, a plain click leaves the item alone selected. Command
// is tested first, so it wins over Shift when both are held.
void JustifiedGridView::handleClick(int item, Qt::KeyboardModifiers modifiers) {
    if (!model_ || selectionModel_ == nullptr) return;
    const bool commande = modifiers & kCommande;
    const bool maj = modifiers & Qt::ShiftModifier;
    if (item < 0) {
        if (!maj && !commande) selectionModel_->clearSelection();
        return;
    }
    const QModelIndex index = model_->index(item, 0);
    if (commande) {
        selectionModel_->setCurrentIndex(index, QItemSelectionModel::Toggle);
        anchorItem_ = item;
    } else if (maj) {
        const int a = anchorItem_ >= 0 ? anchorItem_ : item;
        selectRangeSel(a, item, QItemSelectionModel::ClearAndSelect);
        // NoUpdate moves the current index and leaves the run just selected as it is;
        // ClearAndSelect here would reduce it to a single item.
        selectionModel_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // The anchor stays put from one Shift click to the next: anchored on 4, a click on 9 gives
        // 4 to 9, then a click on 2 gives 2 to 4.
        anchorItem_ = a;
    } else {
        selectionModel_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        anchorItem_ = item;
    }
    ensureItemVisible(item);
}

// Applies a keyboard move with the same anchor rule as a click, except that only Shift counts:
// Command moves like no modifier. An item outside the model changes nothing.
void JustifiedGridView::moveCurrent(int item, Qt::KeyboardModifiers modifiers) {
    if (!model_ || selectionModel_ == nullptr || item < 0 || item >= model_->rowCount()) return;
    if (modifiers & Qt::ShiftModifier) {
        const int a = anchorItem_ >= 0 ? anchorItem_ : item;
        selectRangeSel(a, item, QItemSelectionModel::ClearAndSelect);
        selectionModel_->setCurrentIndex(model_->index(item, 0), QItemSelectionModel::NoUpdate);
        anchorItem_ = a;
    } else {
        selectionModel_->setCurrentIndex(model_->index(item, 0), QItemSelectionModel::ClearAndSelect);
        anchorItem_ = item;
    }
    ensureItemVisible(item);
}

// The item of `rangee` under the horizontal centre of `item`, or the nearest
// by centre (the leftmost on a tie).
int JustifiedGridView::itemSousCentre(int item, int rangee) const {
    // Neither argument is checked here: `rangee` must index rows_ and `item` must index items_.
    // The arrow keys check the row first and the page keys clamp it.
    const justify::Row& cible = rows_[size_t(rangee)];
    if (cible.count <= 0) return cible.firstItem;
    const justify::ItemSpan& s = items_[size_t(item)];
    const int cx = s.x + s.width / 2;
    int meilleur = cible.firstItem;
    int ecart = -1;
    for (int i = cible.firstItem; i < cible.firstItem + cible.count; ++i) {
        const justify::ItemSpan& c = items_[size_t(i)];
        // The span is half open, so two touching cells cannot both match. An item at x 100 and 200
        // wide has its centre at 200, and a cell covering 150 to 299 is returned at once.
        // Distances matter only when the centre falls in a gap or past the row's end.
        if (c.x <= cx && cx < c.x + c.width) return i;
        const int e = std::abs(c.x + c.width / 2 - cx);
        if (ecart < 0 || e < ecart) {
            ecart = e;
            meilleur = i;
        }
    }
    return meilleur;
}

// Gives -1 beyond the first or last row, and for an item the layout does not hold; the arrow keys
// then stay where they are.
int JustifiedGridView::neighborInAdjacentRow(int item, int delta) const {
    const int r = rowOfItem(item);
    if (r < 0) return -1;
    const int cible = r + delta;
    if (cible < 0 || cible >= int(rows_.size())) return -1;
    return itemSousCentre(item, cible);
}

// The band is in content coordinates, like rows_. The selection is rebuilt from nothing at each
// call, so a cell the band has left is deselected again.
void JustifiedGridView::applyRubberBand(const QRect& band) {
    if (!model_ || selectionModel_ == nullptr || rows_.empty()) return;
    std::vector<int> pris;
    for (const justify::Row& rang : rows_) {
        if (rang.y + rang.height <= band.top()) continue;
        if (rang.y >= band.bottom()) break;
        for (int i = rang.firstItem; i < rang.firstItem + rang.count; ++i) {
            const justify::ItemSpan& s = items_[size_t(i)];
            if (s.x < band.right() && s.x + s.width > band.left()) pris.push_back(i);
        }
    }
    QItemSelection selection;
    // Consecutive items are merged into one range, so 3, 4, 5, 9 gives 3 to 5 and 9 alone. This
    // relies on `pris` being in ascending order, which the walk through the rows provides.
    for (size_t k = 0; k < pris.size();) {
        size_t fin = k;
        while (fin + 1 < pris.size() && pris[fin + 1] == pris[fin] + 1) ++fin;
        selection.select(model_->index(pris[k], 0), model_->index(pris[fin], 0));
        k = fin + 1;
    }
    if (rubberAdditive_) {
        // Going back to the selection held at the press, then adding the band, keeps the earlier
        // items and drops those the band no longer covers. Adding alone would keep each cell the
        // band had ever touched.
        selectionModel_->select(rubberBaseSelection_, QItemSelectionModel::ClearAndSelect);
        selectionModel_->select(selection, QItemSelectionModel::Select);
    } else {
        selectionModel_->select(selection, QItemSelectionModel::ClearAndSelect);
    }
}

void JustifiedGridView::startDrag() {
    if (!model_ || selectionModel_ == nullptr) return;
    const QModelIndexList choisis = selectionModel_->selectedIndexes();
    if (choisis.isEmpty()) return;
    QMimeData* donnees = model_->mimeData(choisis);
    if (donnees == nullptr) return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data here, so nothing in this method deletes it.
    drag->setMimeData(donnees);
    if (pressedItem_ >= 0) {
        const QPixmap pm = model_->index(pressedItem_, 0).data(Qt::DecorationRole).value<QPixmap>();
        if (!pm.isNull()) drag->setPixmap(pm.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    drag->exec(Qt::CopyAction);
    rubberBanding_ = false;
    viewport()->update();
}

void JustifiedGridView::keyPressEvent(QKeyEvent* event) {
    if (!model_ || itemCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int n = model_->rowCount();
    const QModelIndex courant = currentIndex();
    const int c = courant.isValid() ? courant.row() : -1;
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (courant.isValid()) emit activated(courant);
        break;
    case Qt::Key_Home:
        moveCurrent(0, mods);
        break;
    case Qt::Key_End:
        moveCurrent(n - 1, mods);
        break;
    case Qt::Key_Left:
        // The test also covers the absence of a current item, where c is -1: the move then goes to
        // the first item.
        moveCurrent(c <= 1 ? 0 : c - 1, mods);
        break;
    case Qt::Key_Right:
        moveCurrent(c < 0 ? 0 : std::min(c + 1, n - 1), mods);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (c < 0) {
            moveCurrent(0, mods);
            break;
        }
        const int voisin = neighborInAdjacentRow(c, event->key() == Qt::Key_Up ? -1 : 1);
        if (voisin >= 0) moveCurrent(voisin, mods);
        break;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int s = std::max(c, 0);
        // The step is counted in rows of the target height, not the real ones: a viewport of 900
        // pixels, a target of 200 and a spacing of 4 give 900 / 205 = 4 rows. The minimum of 1
        // keeps the keys working in a very low viewport.
        const int pas = std::max(1, viewport()->height() / (targetRowHeight_ + spacing_ + 1));
        const int r = rowOfItem(s);
        int cible = s;
        if (r >= 0 && !rows_.empty()) {
            const int rangee =
                std::clamp(r + (event->key() == Qt::Key_PageUp ? -pas : pas), 0, int(rows_.size()) - 1);
            cible = itemSousCentre(s, rangee);
        }
        moveCurrent(cible, mods);
        break;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A press chooses the gesture that the move and release handlers then continue from the state left
// here. Empty ground starts the rubber band, the stars, flag and badge act at once, and the rest
// of a cell selects it or defers the click.
void JustifiedGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    const int h = itemAtViewportPos(p);
    pressPos_ = p;
    pressedItem_ = h;
    clickDeferred_ = false;
    rubberBanding_ = false;
    rubberRect_ = QRect();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (h < 0) {
        rubberBanding_ = true;
        rubberAdditive_ = mods & kCommande;
        rubberBaseSelection_ =
            rubberAdditive_ && selectionModel_ != nullptr ? selectionModel_->selection() : QItemSelection();
        if (!(mods & kCommande) && !(mods & Qt::ShiftModifier) && selectionModel_ != nullptr)
            selectionModel_->clearSelection();
        // Stored in content coordinates, so the band's origin stays on the same cells if the grid
        // scrolls during the drag.
        rubberOrigin_ = QPoint(p.x(), p.y() + scrollY());
        viewport()->update();
        return;
    }
    // The zones come from the same record and the same function as in paintEvent, so the clickable
    // places are those that are drawn.
    const QRect R = visualRect(model_->index(h, 0));
    const detail::DonneesCellule d = buildCellData(model_, selectionModel_, h, h == hoverItem_);
    const ZonesCellule z = cellZones(R, disposition_ == Disposition::Carree, d.pixmap.size());
    // The rating and flag signals carry a value but no item, so the clicked item is made the sole
    // selection before either is emitted.
    auto choisirSeul = [&] {
        if (selectionModel_ == nullptr) return;
        selectionModel_->setCurrentIndex(model_->index(h, 0), QItemSelectionModel::ClearAndSelect);
        anchorItem_ = h;
        ensureItemVisible(h);
    };
    if (notationVisibleForIndex(h) && z.etoiles.width() > 0 && z.etoiles.contains(p)) {
        const int W = z.etoiles.width();
        // The zone is cut into fifths: 45 pixels into a width of 100 gives 225 / 100 = 2, the
        // third star, hence a rating of 3. If the rating is already 3, the request is for 0.
        const int v = std::min((p.x() - z.etoiles.left()) * 5 / W, 4);
        const int note = model_->index(h, 0).data(LibraryModel::RatingRole).toInt();
        choisirSeul();
        emit ratingRequested(note == v + 1 ? 0 : v + 1);
        pressedItem_ = -1;
        event->accept();
        return;
    }
    if (notationVisibleForIndex(h) && z.drapeau.contains(p)) {
        const int drapeau = model_->index(h, 0).data(LibraryModel::FlagRole).toInt();
        choisirSeul();
        // Successive clicks go round from 0 to 1, to -1 and back to 0.
        emit flagRequested(drapeau == 0 ? 1 : drapeau == 1 ? -1 : 0);
        pressedItem_ = -1;
        event->accept();
        return;
    }
    if (z.badge.contains(p)) {
        handleClick(h, kCommande);
        pressedItem_ = -1;
        event->accept();
        return;
    }
    // A plain press on an item already selected waits for the release. Selecting it at once would
    // reduce a selection of several items to one before a drag could carry them all.
    if ((mods & (Qt::ShiftModifier | kCommande)) || selectionModel_ == nullptr)
        handleClick(h, mods);
    else if (selectionModel_->isSelected(model_->index(h, 0)))
        clickDeferred_ = true;
    else
        handleClick(h, mods);
    viewport()->update();
}

void JustifiedGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        mouseInside_ = true;
        const int h = itemAtViewportPos(p);
        if (h != hoverItem_) {
            hoverItem_ = h;
            viewport()->update();
        }
        return;
    }
    // The distance is the sum of both axes: with a threshold of 10, a move of 6 across and 4 down
    // starts the drag. Below it the press remains a click, done at the release.
    if (clickDeferred_ &&
        std::abs(p.x() - pressPos_.x()) + std::abs(p.y() - pressPos_.y()) >= QApplication::startDragDistance()) {
        clickDeferred_ = false;
        startDrag();
        return;
    }
    if (rubberBanding_) {
        const int s = scrollY();
        // The selection needs the band in content coordinates and the painting needs it in the
        // viewport's: an origin at content y 500 with a scroll of 300 is drawn from 200.
        applyRubberBand(QRect(rubberOrigin_, QPoint(p.x(), p.y() + s)).normalized());
        rubberRect_ = QRect(QPoint(rubberOrigin_.x(), rubberOrigin_.y() - s), p).normalized();
        viewport()->update();
    }
}

void JustifiedGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    if (rubberBanding_) {
        rubberBanding_ = false;
        rubberRect_ = QRect();
        viewport()->update();
    } else if (clickDeferred_ && pressedItem_ >= 0) {
        handleClick(pressedItem_, event->modifiers());
    }
    clickDeferred_ = false;
    pressedItem_ = -1;
}

// Qt sends this in place of the second press, so the selection is the one the first click made and
// only the signal is left to emit.
void JustifiedGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int h = itemAtViewportPos(event->position().toPoint());
    if (model_ && h >= 0) emit doubleClicked(model_->index(h, 0));
}

// Returns true even when there is nothing to show, which ends the event here; any tip still on
// screen is hidden first.
bool JustifiedGridView::toolTipEvent(QHelpEvent* event) {
    const int h = itemAtViewportPos(event->pos());
    if (h < 0 || !model_) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QModelIndex index = model_->index(h, 0);
    const QRect R = visualRect(index);
    const detail::DonneesCellule d = buildCellData(model_, selectionModel_, h, false);
    QString texte;
    // The mark's zone is taken where the painter draws it, in the fitted
    // photo of a square cell as in a justified one.
    const QRect cible = cibleCellule(R, disposition_ == Disposition::Carree, d.pixmap.size());
    const QRect marque = detail::zoneMarqueGenerative(cible, d);
    if (!marque.isNull() && marque.contains(event->pos()))
        texte = QString::fromUtf8(kLibelleRetoucheGenerative);
    else
        texte = index.data(Qt::ToolTipRole).toString();
    if (texte.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), texte, viewport(), R);
    return true;
}

bool JustifiedGridView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::Enter:
            mouseInside_ = true;
            break;
        case QEvent::Leave:
            mouseInside_ = false;
            if (hoverItem_ != -1) {
                hoverItem_ = -1;
                viewport()->update();
            }
            break;
        case QEvent::ContextMenu:
            if (contextMenuPolicy() == Qt::CustomContextMenu) {
                emit customContextMenuRequested(static_cast<QContextMenuEvent*>(event)->pos());
                // The position sent is relative to the viewport, as indexAt expects. Returning
                // true keeps the event from going any further.
                return true;
            }
            break;
        case QEvent::ToolTip:
            return toolTipEvent(static_cast<QHelpEvent*>(event));
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace vantorel
