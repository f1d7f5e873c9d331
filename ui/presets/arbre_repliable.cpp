/*
 * A tree that never scrolls by itself: its size hint is the height of its visible rows, and an
 * enclosing scroll area does the scrolling. Folding changes go through memoriserRepli, which
 * refreshes that height and stores the keys of collapsed groups in QSettings, where restaurerRepli
 * reads them back. Wheel and keyboard moves are reported through itemEntered, like a mouse hover.
 * While rechargementEnCours is set, folding is not stored and changes of the current row are not
 * reported.
 */
#include "ui/presets/arbre_repliable.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

QString survolArbre() {
    switch (theme::detail::gTheme) {
    case 1: return theme::rgbaCss(QColor(255, 255, 255), 15.0 / 255.0);
    case 2: return theme::rgbaCss(QColor(0, 0, 0), 15.0 / 255.0);
    default: return QStringLiteral("rgba(255,255,255,0.05)");
    }
}

}  // namespace

// Reads the theme's current colours at each call, which is why the constructor passes the function
// itself and not its text. The four arguments are substituted by number in a single pass, so %3
// may come before %1 in the sheet.
QString feuilleArbreRepliable() {
    using theme::detail::gJetons;
    return QStringLiteral("QTreeWidget{border:none;background:transparent;outline:none;"
                          "selection-background-color:transparent;}"
                          "QTreeWidget::item{padding:3px 2px;border:none;}"
                          "QTreeWidget::item:hover{background:%3;border-radius:%4px;}"
                          "QTreeWidget::item:selected{background:%1;color:%2;border-radius:0px;}")
        .arg(theme::rgbaCss(gJetons.acc, 0.2), gJetons.txt.name(QColor::HexRgb), survolArbre(), QString::number(6));
}

ArbreRepliable::ArbreRepliable(const QString& cleReglages, QWidget* parent) : QTreeWidget(parent), cle_(cleReglages) {
    setHeaderHidden(true);
    setMouseTracking(true);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(14);
    setAnimated(false);
    setExpandsOnDoubleClick(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed vertical policy makes the layout give exactly the height of sizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    theme::reappliquerApparence(this, feuilleArbreRepliable);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { memoriserRepli(item, false); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { memoriserRepli(item, true); });
    // Rows added or removed change the content's height; updateGeometry makes the layout ask for
    // the hint again. Folding does the same through memoriserRepli.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { updateGeometry(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateGeometry(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

// Walks the rows on display: a hidden row is skipped with its whole subtree, and a collapsed one
// counts without its children. With rows of 20, an open group of three children, one of them
// hidden, plus a closed group give 20 + 40 + 20 = 80.
int ArbreRepliable::hauteurContenu() const {
    int total = 0;
    const QAbstractItemModel* m = model();
    std::function<void(const QModelIndex&)> parcourir = [&](const QModelIndex& parent) {
        const int lignes = m->rowCount(parent);
        for (int r = 0; r < lignes; ++r) {
            if (isRowHidden(r, parent)) continue;
            const QModelIndex index = m->index(r, 0, parent);
            total += indexRowSizeHint(index);
            if (isExpanded(index)) parcourir(index);
        }
    };
    parcourir(QModelIndex());
    return total;
}

QSize ArbreRepliable::sizeHint() const {
    const QMargins vue = viewportMargins();
    const QMargins contenu = contentsMargins();
    return {QAbstractScrollArea::sizeHint().width(),
            hauteurContenu() + vue.top() + vue.bottom() + contenu.top() + contenu.bottom()};
}

// The same height as sizeHint: squeezed below it, the tree would cut off rows that no scroll bar
// could reach.
QSize ArbreRepliable::minimumSizeHint() const {
    const QMargins vue = viewportMargins();
    const QMargins contenu = contentsMargins();
    return {QAbstractScrollArea::minimumSizeHint().width(),
            hauteurContenu() + vue.top() + vue.bottom() + contenu.top() + contenu.bottom()};
}

// The fragment follows the base sheet, so its rules win over base rules of equal specificity.
void ArbreRepliable::ajouterStyle(const QString& fragment) {
    theme::reappliquerApparence(this, [fragment] { return feuilleArbreRepliable() + fragment; });
}

// The settings list the collapsed groups, so a group not yet known opens. This only expands, and
// so expects a freshly filled tree whose groups are closed. Items without a key keep their state,
// but their children are still visited.
void ArbreRepliable::restaurerRepli() {
    const QStringList replies = QSettings().value(cle_).toStringList();
    std::function<void(QTreeWidgetItem*)> parcourir = [&](QTreeWidgetItem* item) {
        const QString cle = item->data(0, kRoleCleGroupe).toString();
        if (!cle.isEmpty() && !replies.contains(cle)) item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i) parcourir(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i) parcourir(topLevelItem(i));
}

void ArbreRepliable::memoriserRepli(QTreeWidgetItem* item, bool replie) {
    // Comes before the early returns, since the height changes even during a reload or for an item
    // without a key.
    updateGeometry();
    if (rechargementEnCours || item == nullptr) return;
    const QString cle = item->data(0, kRoleCleGroupe).toString();
    if (cle.isEmpty()) return;
    QSettings reglages;
    QStringList replies = reglages.value(cle_).toStringList();
    // Removing first keeps each key unique: from [A, B], collapsing A gives [B, A], and expanding
    // it then gives [B].
    replies.removeAll(cle);
    if (replie) replies << cle;
    reglages.setValue(cle_, replies);
}

void ArbreRepliable::wheelEvent(QWheelEvent* event) {
    // No scroll bars here: the column's scroll area scrolls, then the row
    // now under the pointer is reported as hovered.
    event->ignore();
    const QPointer<ArbreRepliable> garde(this);
    // The ignored event reaches the scroll area only after this handler returns. The zero timer
    // waits for that; looked up at once, the row would be the one from before the scroll.
    QTimer::singleShot(0, this, [garde] {
        if (garde == nullptr) return;
        const QPoint position = garde->viewport()->mapFromGlobal(QCursor::pos());
        if (!garde->viewport()->rect().contains(position)) return;
        if (QTreeWidgetItem* item = garde->itemAt(position)) emit garde->itemEntered(item, 0);
    });
}

// Enter on a childless row acts as a click on it; groups and other keys keep the standard
// handling.
void ArbreRepliable::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* courant = currentItem();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && courant != nullptr &&
        courant->childCount() == 0) {
        emit itemClicked(courant, 0);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ArbreRepliable::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    // Without focus the change did not come from the user's keyboard in this tree, so the view
    // must not jump.
    if (!hasFocus() || rechargementEnCours) return;
    QTreeWidgetItem* item = itemFromIndex(current);
    if (item == nullptr) return;
    const QRect rect = visualRect(current);
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        auto* zone = qobject_cast<QScrollArea*>(w);
        if (zone == nullptr || zone->widget() == nullptr) continue;
        // mapTo requires its target to be an ancestor of the viewport.
        if (zone->widget()->isAncestorOf(viewport())) {
            const QPoint centre = viewport()->mapTo(zone->widget(), rect.center());
            // A vertical margin of one row height around the centre shows the full row and some
            // surroundings: for a height of 20 centred at 500, the span from 480 to 520.
            zone->ensureVisible(centre.x(), centre.y(), 0, rect.height());
        }
        break;
    }
    emit itemEntered(item, 0);
}

void ArbreRepliable::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    if (!model()->hasChildren(index)) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen stylo(theme::detail::gJetons.txtdim, theme::detail::gTheme == 0 ? 1.4 : 1.25, Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
    painter->setPen(stylo);
    painter->setBrush(Qt::NoBrush);
    const int retrait = indentation();
    // rect covers the indentation of all levels, and the arrow belongs in the last slot. At the
    // second level with an indentation of 14, right() is 27: the slot starts at 27 - 14 + 1 = 14
    // and its centre is 21.
    const double cx = rect.right() - retrait + 1 + retrait * 0.5;
    const double cy = rect.top() + (rect.bottom() - rect.top() + 1) * 0.5;
    QPainterPath trait;
    if (isExpanded(index)) {
        trait.moveTo(cx - 3, cy - 1.5);
        trait.lineTo(cx, cy + 1.5);
        trait.lineTo(cx + 3, cy - 1.5);
    } else {
        trait.moveTo(cx - 1.5, cy - 3);
        trait.lineTo(cx + 1.5, cy);
        trait.lineTo(cx - 1.5, cy + 3);
    }
    painter->drawPath(trait);
    painter->restore();
}

}  // namespace vantorel
