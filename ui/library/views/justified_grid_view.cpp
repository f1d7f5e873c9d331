// The justified grid's data, layout, model connections and scrolling.

#include "ui/library/views/justified_grid_view.h"

#include <QAbstractItemModel>
#include <QCursor>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "ui/library/library_model.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Keeps a ratio within what the layout is given: 12000 by 1000 pixels gives 12, held to 10. Zero,
// a negative or a NaN fails the comparison and becomes 1.5.
double grilleBorner(double r) { return r > 0.0 ? std::clamp(r, 0.1, 10.0) : 1.5; }

}  // namespace

JustifiedGridView::JustifiedGridView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and the hover overlay
    // could not follow the mouse.
    viewport()->setMouseTracking(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::All, QPalette::Window, theme::detail::gJetons.fond);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    viewport()->installEventFilter(this);
}

// Withdraws the view from the library model, which setModel had given it to as thumbnail target;
// another kind of model was never given it.
JustifiedGridView::~JustifiedGridView() {
    if (auto* bibliotheque = qobject_cast<LibraryModel*>(model_.data())) bibliotheque->retirerCibleVignettes(this);
}

// Works out the size at which a photo's thumbnail is painted, through the same cibleCellule as the
// painter. An empty size means no answer: an unknown photo, another kind of model, or a relayout
// still pending, when the rectangles in rows_ are out of date. The vertical scroll is left out
// because only the size counts.
QSize JustifiedGridView::taillePeinte(qint64 photoId, const QSize& source) const {
    auto* bibliotheque = qobject_cast<LibraryModel*>(model_.data());
    if (bibliotheque == nullptr || relayoutPending_) return {};
    const int item = bibliotheque->rowForId(photoId);
    const int rangee = rowOfItem(item);
    if (rangee < 0 || rangee >= int(rows_.size()) || item >= int(items_.size())) return {};
    const justify::ItemSpan& s = items_[size_t(item)];
    const QRect R(s.x, rows_[size_t(rangee)].y, s.width, rows_[size_t(rangee)].height);
    const QRect T = detail::zoneVignette(cibleCellule(R, disposition_ == Disposition::Carree, source));
    double ratio = viewport()->devicePixelRatioF();
    if (ratio <= 0.0) ratio = 1.0;
    return detail::tailleCouverture(source, T, ratio);
}

// The image becomes a QPixmap here, which ties this call to the GUI thread.
void JustifiedGridView::garderReduite(const QPixmap& dessinee, const QSize& taille, const QImage& reduite) {
    detail::garderVignetteALEchelle(dessinee, taille, Qt::KeepAspectRatioByExpanding, QPixmap::fromImage(reduite));
}

int JustifiedGridView::itemCount() const { return model_ ? model_->rowCount() : 0; }

void JustifiedGridView::setModel(QAbstractItemModel* model) {
    if (model == model_) return;
    // The old model is released while model_ still points to it; after the assignment below there
    // would be nothing left to withdraw from.
    if (auto* bibliotheque = qobject_cast<LibraryModel*>(model_.data())) bibliotheque->retirerCibleVignettes(this);
    if (model_) disconnect(model_, nullptr, this, nullptr);
    if (selectionModel_ != nullptr) {
        disconnect(selectionModel_, nullptr, this, nullptr);
        selectionModel_->deleteLater();
        selectionModel_ = nullptr;
    }
    model_ = model;
    // These are keyed by row number, which means nothing in another model.
    measuredRatios_.clear();
    unmeasuredRows_.clear();
    if (model != nullptr) {
        selectionModel_ = new QItemSelectionModel(model, this);
        connect(selectionModel_, &QItemSelectionModel::selectionChanged, viewport(),
                qOverload<>(&QWidget::update));
        connect(selectionModel_, &QItemSelectionModel::currentChanged, viewport(), qOverload<>(&QWidget::update));
        connect(model, &QAbstractItemModel::modelReset, this, &JustifiedGridView::onModelReset);
        connect(model, &QAbstractItemModel::rowsInserted, this, &JustifiedGridView::onRowsChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &JustifiedGridView::onRowsChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &JustifiedGridView::onRowsChanged);
        connect(model, &QAbstractItemModel::dataChanged, this, &JustifiedGridView::onDataChanged);
        if (auto* bibliotheque = qobject_cast<LibraryModel*>(model)) bibliotheque->poserCibleVignettes(this);
    }
    anchorItem_ = -1;
    hoverItem_ = -1;
    rebuildRatios();
    recomputeLayout();
    updateScrollBars();
    viewport()->update();
}

QModelIndex JustifiedGridView::currentIndex() const {
    return selectionModel_ != nullptr ? selectionModel_->currentIndex() : QModelIndex();
}

void JustifiedGridView::setCurrentIndex(const QModelIndex& index) {
    if (selectionModel_ == nullptr || !index.isValid()) return;
    selectionModel_->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    anchorItem_ = index.row();
    ensureItemVisible(index.row());
}

QModelIndex JustifiedGridView::indexAt(const QPoint& point) const {
    const int i = itemAtViewportPos(point);
    return i >= 0 && model_ ? model_->index(i, 0) : QModelIndex();
}

QRect JustifiedGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const QRect c = cellContentRect(index.row());
    return c.isNull() ? QRect() : c.translated(0, -scrollY());
}

void JustifiedGridView::scrollTo(const QModelIndex& index) {
    if (index.isValid()) ensureItemVisible(index.row());
}

int JustifiedGridView::scrollY() const { return verticalScrollBar()->value(); }

void JustifiedGridView::setTargetRowHeight(int height) {
    height = std::clamp(height, 80, 480);
    if (height == targetRowHeight_) return;
    targetRowHeight_ = height;
    // The bounds passed to the justified layout follow the target: 200 gives 120 and 320. The
    // floor of 64 matters for small targets, since 0.6 of 80 would be 48.
    minRowHeight_ = std::max(64, int(std::lround(0.6 * height)));
    maxRowHeight_ = int(std::lround(1.6 * height));
    recomputeLayout();
    updateScrollBars();
    viewport()->update();
}

void JustifiedGridView::setDisposition(Disposition d) {
    if (d == disposition_) return;
    // Read before the layout changes, as the same scroll value shows other items afterwards. The
    // current item is kept in view if it was displayed; otherwise the first displayed item is
    // brought back to the top.
    const auto [premier, dernier] = plageAffichee();
    disposition_ = d;
    recomputeLayout();
    updateScrollBars();
    const QModelIndex courant = currentIndex();
    if (courant.isValid() && courant.row() >= premier && courant.row() <= dernier) {
        ensureItemVisible(courant.row());
    } else if (premier <= dernier) {
        const QRect c = cellContentRect(premier);
        if (!c.isNull()) verticalScrollBar()->setValue(c.y());
    }
    rafraichirSurvolDepuisCurseur();
    viewport()->update();
}

// First and last items of the rows on screen, both included. With nothing displayed the pair is 0
// and -1, so a test of first against last fails and loops over the range do not run.
std::pair<int, int> JustifiedGridView::plageAffichee() const {
    if (rows_.empty()) return {0, -1};
    const int valeur = scrollY();
    const int bas = valeur + viewport()->height();
    int premier = -1;
    int dernier = -1;
    for (size_t r = size_t(std::max(firstVisibleRow(), 0)); r < rows_.size(); ++r) {
        const justify::Row& rang = rows_[r];
        if (rang.y > bas) break;
        if (premier < 0) premier = rang.firstItem;
        dernier = rang.firstItem + rang.count - 1;
    }
    return premier < 0 ? std::pair<int, int>{0, -1} : std::pair<int, int>{premier, dernier};
}

// The ratio given by the model wins over one measured on a thumbnail. A result of 0 means that
// neither is known yet, which rebuildRatios turns into a provisional 1.5.
double JustifiedGridView::ratioForRow(int row) const {
    if (!model_) return 1.5;
    const double role = model_->index(row, 0).data(LibraryModel::AspectRole).toDouble();
    if (role > 0.0) return std::clamp(role, 0.1, 10.0);
    const auto it = measuredRatios_.constFind(row);
    if (it == measuredRatios_.constEnd()) return 0.0;
    return grilleBorner(it.value());
}

// Rows of unknown shape are laid out at 1.5 and remembered in unmeasuredRows_, so that
// onDataChanged can correct them once a thumbnail arrives. ratios_ then has one entry for each row
// of the model.
void JustifiedGridView::rebuildRatios() {
    const int n = itemCount();
    ratios_.assign(size_t(n), 1.5);
    unmeasuredRows_.clear();
    for (int i = 0; i < n; ++i) {
        const double r = ratioForRow(i);
        if (r > 0.0)
            ratios_[size_t(i)] = r;
        else
            unmeasuredRows_.insert(unmeasuredRows_.end(), i);
    }
}

void JustifiedGridView::recomputeLayout() {
    int largeur = viewport()->width();
    // The bar's width is set aside even while it is hidden. Otherwise its appearance would narrow
    // the viewport, change the layout and perhaps remove the need for the bar, over and over.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !verticalScrollBar()->isVisible())
        largeur -= verticalScrollBar()->sizeHint().width();
    largeur = std::max(largeur, 1);
    justify::Layout l = disposition_ == Disposition::Carree
                            ? justify::layoutSquare(int(ratios_.size()), largeur, spacing_, targetRowHeight_)
                            : justify::layoutJustified(ratios_, largeur, spacing_, targetRowHeight_, minRowHeight_,
                                                       maxRowHeight_);
    rows_ = std::move(l.rows);
    items_ = std::move(l.items);
    contentHeight_ = l.totalHeight;
    // Reverse table from item to row, so that rowOfItem answers without a search. It must be
    // refilled whenever rows_ and items_ are replaced.
    itemRow_.assign(items_.size(), 0);
    for (size_t r = 0; r < rows_.size(); ++r)
        std::fill_n(itemRow_.begin() + rows_[r].firstItem, rows_[r].count, int(r));
}

void JustifiedGridView::updateScrollBars() {
    QScrollBar* barre = verticalScrollBar();
    const int page = viewport()->height();
    barre->setPageStep(page);
    barre->setSingleStep(std::max(20, (targetRowHeight_ + spacing_) / 3));
    // The maximum is the scroll value that puts the end of the content at the bottom: 1000 pixels
    // of content in a page of 600 give 400. Content that fits gives 0.
    barre->setRange(0, std::max(0, contentHeight_ - page));
}

void JustifiedGridView::relayout() {
    recomputeLayout();
    updateScrollBars();
    viewport()->update();
}

// Groups the changes of one burst into a single layout: the first call arms a zero delay timer and
// the next ones return until it fires, once control is back in the event loop. Having the view as
// context cancels the timer if the view is destroyed.
void JustifiedGridView::scheduleRelayout() {
    if (relayoutPending_) return;
    relayoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        relayoutPending_ = false;
        relayout();
    });
}

void JustifiedGridView::ensureItemVisible(int item) {
    const QRect c = cellContentRect(item);
    if (c.isNull()) return;
    const justify::Row& rang = rows_[size_t(itemRow_[size_t(item)])];
    const int haut = rang.y;
    const int bas = rang.y + rang.height - 1;
    const int valeur = scrollY();
    const int page = viewport()->height();
    QScrollBar* barre = verticalScrollBar();
    // A row taller than the page cannot be shown whole, so its top is preferred; a row already in
    // view causes no scroll.
    if (haut < valeur || rang.height >= page)
        barre->setValue(haut);
    else if (bas > valeur + page)
        barre->setValue(bas - page);
}

// The search finds the first row starting below y, so the one before it is the only candidate. The
// gap between rows belongs to none: with a row from 0 to 199 and the next at 204, y = 202 gives
// -1. It needs rows_ sorted from top to bottom.
int JustifiedGridView::rowIndexAtContentY(int y) const {
    if (rows_.empty()) return -1;
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), y,
                                     [](int v, const justify::Row& r) { return v < r.y; });
    if (it == rows_.begin()) return -1;
    const auto r = std::prev(it);
    return y < r->y + r->height ? int(r - rows_.begin()) : -1;
}

int JustifiedGridView::itemAtViewportPos(const QPoint& point) const {
    const int r = rowIndexAtContentY(point.y() + scrollY());
    if (r < 0) return -1;
    const justify::Row& rang = rows_[size_t(r)];
    for (int i = rang.firstItem; i < rang.firstItem + rang.count; ++i) {
        const justify::ItemSpan& s = items_[size_t(i)];
        if (s.x <= point.x() && point.x() < s.x + s.width) return i;
    }
    return -1;
}

// Compares with the bottom of each row, so a row partly scrolled off still counts. The result
// equals the number of rows when none reaches below the scroll value, notably when the grid is
// empty; callers must test it before indexing.
int JustifiedGridView::firstVisibleRow() const {
    const int valeur = scrollY();
    const auto it = std::upper_bound(rows_.begin(), rows_.end(), valeur,
                                     [](int v, const justify::Row& r) { return v < r.y + r.height; });
    return int(it - rows_.begin());
}

int JustifiedGridView::rowOfItem(int item) const {
    return item >= 0 && item < int(itemRow_.size()) ? itemRow_[size_t(item)] : -1;
}

QRect JustifiedGridView::cellContentRect(int item) const {
    const int r = rowOfItem(item);
    if (r < 0 || r >= int(rows_.size())) return {};
    const justify::ItemSpan& s = items_[size_t(item)];
    const justify::Row& rang = rows_[size_t(r)];
    return QRect(s.x, rang.y, s.width, rang.height);
}

// The stars and the flag can be clicked only on the hovered cell, the one where paintEvent draws
// them.
bool JustifiedGridView::notationVisibleForIndex(int item) const {
    return item >= 0 && model_ && item < model_->rowCount() && item == hoverItem_;
}

// Scrolling or a new layout can move cells under a still mouse without any move event, so the
// hovered item is looked up again from the cursor's position.
void JustifiedGridView::rafraichirSurvolDepuisCurseur() {
    int survol = -1;
    if (mouseInside_ && model_) {
        const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
        if (viewport()->rect().contains(p)) survol = itemAtViewportPos(p);
    }
    if (survol != hoverItem_) {
        hoverItem_ = survol;
        viewport()->update();
    }
}

void JustifiedGridView::onModelReset() {
    measuredRatios_.clear();
    anchorItem_ = -1;
    hoverItem_ = -1;
    rebuildRatios();
    recomputeLayout();
    updateScrollBars();
    // Comes after the range is updated, so the new content is shown from its top.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// An insertion, a removal or a sort shifts row numbers, so the measured ratios no longer match
// their keys and are dropped. Those rows go back to 1.5 until a thumbnail measures them again.
void JustifiedGridView::onRowsChanged() {
    measuredRatios_.clear();
    rebuildRatios();
    recomputeLayout();
    updateScrollBars();
    viewport()->update();
}

// Works in two passes. The first takes the ratios the model now gives for the changed rows; the
// second measures the thumbnails of rows still without one. A layout is scheduled only if a ratio
// was set, otherwise a repaint is enough.
void JustifiedGridView::onDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles) {
    if (!model_) return;
    // A row's shape changes with its settings (a turn, a crop), which its
    // refreshed record or the text its thumbnail read now tells.
    bool mesure = false;
    if (roles.isEmpty() || roles.contains(LibraryModel::AspectRole) || roles.contains(Qt::DecorationRole)) {
        const int fin = std::min(br.row(), int(ratios_.size()) - 1);
        for (int ligne = std::max(tl.row(), 0); ligne <= fin; ++ligne) {
            const double role = model_->index(ligne, 0).data(LibraryModel::AspectRole).toDouble();
            if (role <= 0.0) continue;
            const double r = grilleBorner(role);
            // The tolerance keeps a mere refresh of a record, with the same shape, from causing a
            // new layout.
            if (std::abs(r - ratios_[size_t(ligne)]) > 1e-9) {
                ratios_[size_t(ligne)] = r;
                measuredRatios_.remove(ligne);
                unmeasuredRows_.erase(ligne);
                mesure = true;
            }
        }
    }
    if (unmeasuredRows_.empty() || (!roles.isEmpty() && !roles.contains(Qt::DecorationRole))) {
        if (mesure) scheduleRelayout();
        viewport()->update();
        return;
    }
    // Only the changed rows that are also on screen are measured: a change of 0 to 500 with 40 to
    // 75 displayed looks at 40 to 75. The others stay in unmeasuredRows_ for a later signal.
    const auto [premier, dernier] = plageAffichee();
    const int debut = std::max(tl.row(), premier);
    const int fin = std::min(br.row(), dernier);
    for (auto it = unmeasuredRows_.lower_bound(debut); it != unmeasuredRows_.end() && *it <= fin;) {
        const int ligne = *it;
        const QPixmap pm = model_->index(ligne, 0).data(Qt::DecorationRole).value<QPixmap>();
        if (!pm.isNull() && pm.height() >= 1) {
            const double r = grilleBorner(double(pm.width()) / double(pm.height()));
            measuredRatios_.insert(ligne, r);
            if (ligne < int(ratios_.size())) ratios_[size_t(ligne)] = r;
            // erase gives the next element; advancing the erased iterator instead would be
            // undefined.
            it = unmeasuredRows_.erase(it);
            mesure = true;
        } else {
            ++it;
        }
    }
    if (mesure) scheduleRelayout();
    viewport()->update();
}

void JustifiedGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The width decides how items are shared among rows, so the layout comes first and the scroll
    // range follows from its height.
    recomputeLayout();
    updateScrollBars();
    viewport()->update();
}

// The base class is not called, so no pixels are shifted: the whole viewport is repainted at the
// new scroll value.
void JustifiedGridView::scrollContentsBy(int, int) {
    rafraichirSurvolDepuisCurseur();
    viewport()->update();
}

}  // namespace vantorel

#include "moc_justified_grid_view.cpp"
