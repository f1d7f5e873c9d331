/*
 * Flows items left to right into wrapped rows and derives from the same wrapping rule the height
 * those rows need. ZonePastilles asks its layout for the height at its current width and fixes
 * itself to it when shown or resized; the layout then places the items in the rectangle it
 * receives. setGeometry and hauteurPour repeat one row-breaking rule and must change together, or
 * the fixed height no longer matches the rows drawn.
 */
#include "ui/library/views/pastilles_p.h"

#include <QResizeEvent>

#include <algorithm>

namespace vantorel {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// The layout owns the items handed to addItem, and QLayout does not delete them itself.
FlowLayout::~FlowLayout() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

// The largest item rather than their sum, so the strip can narrow until each chip has its own row.
QSize FlowLayout::minimumSize() const {
    if (items_.isEmpty()) return {-1, -1};
    int w = -1;
    int h = -1;
    for (const QLayoutItem* item : items_) {
        const QSize m = item->minimumSize();
        w = std::max(w, m.width());
        h = std::max(h, m.height());
    }
    return {w, h};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int x = rect.left();
    int y = rect.top();
    int rangee = 0;
    for (QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        // The test on rangee keeps an item wider than the whole rectangle on the current empty row
        // instead of leaving a blank row above it. In a width of 100, two items of 47 share a row
        // (53 + 47 = 100) and two of 48 do not (54 + 48 = 102).
        if (rangee > 0 && x + s.width() > rect.left() + rect.width()) {
            x = rect.left();
            y += rangee + kEcart;
            rangee = 0;
        }
        item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + kEcart;
        rangee = std::max(rangee, s.height());
    }
}

int FlowLayout::hauteurPour(int largeur) const {
    if (items_.isEmpty()) return 0;
    int x = 0;
    int rangee = 0;
    int total = 0;
    for (const QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        if (rangee > 0 && x + s.width() > largeur) {
            total += rangee + kEcart;
            x = 0;
            rangee = 0;
        }
        x += s.width() + kEcart;
        rangee = std::max(rangee, s.height());
    }
    // The last row adds no gap: three 40 x 20 items in a width of 100 make two rows, 20 + 6 + 20 =
    // 46.
    return total + rangee;
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::count() const { return int(items_.size()); }

QSize FlowLayout::sizeHint() const {
    if (items_.isEmpty()) return {0, 0};
    int w = 0;
    int h = 0;
    for (const QLayoutItem* item : items_) {
        const QSize s = item->sizeHint();
        w += s.width() + kEcart;
        h = std::max(h, s.height());
    }
    return {w, h};
}

ZonePastilles::ZonePastilles(QWidget* parent) : QWidget(parent), flow_(new FlowLayout(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

ZonePastilles::~ZonePastilles() = default;

QSize ZonePastilles::sizeHint() const {
    const int w = width() > 1 ? width() : 300;
    return {w, flow_->hauteurPour(w)};
}

void ZonePastilles::majHauteur() {
    int w = width();
    if (w <= 1 && parentWidget()) w = parentWidget()->width();
    const int h = flow_->hauteurPour(w < 2 ? 300 : w);
    // Setting the height triggers another resizeEvent, which comes back here; this return ends the
    // loop, since the result depends on the width alone.
    if (h == height() && minimumHeight() == h) return;
    setFixedHeight(h);
}

void ZonePastilles::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size() != event->oldSize()) majHauteur();
}

void ZonePastilles::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    majHauteur();
}

DefilementBorne::DefilementBorne(QWidget* parent) : QScrollArea(parent) {}

DefilementBorne::~DefilementBorne() = default;

QSize DefilementBorne::sizeHint() const {
    const QSize base = QScrollArea::sizeHint();
    if (!widget()) return {base.width(), 200};
    // Content 100 high asks for 102, content 600 high for 440 and then scrolls.
    return {base.width(), std::min(widget()->sizeHint().height(), 438) + 2};
}

QSize DefilementBorne::minimumSizeHint() const { return {QScrollArea::minimumSizeHint().width(), 160}; }

}  // namespace vantorel
