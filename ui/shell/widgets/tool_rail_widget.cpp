// The rail widget: cells, hit tests, press and drag, tooltip, painting in the
// three looks, and its accessibility tree (a tool bar of checkable buttons).

#include "ui/shell/widgets/tool_rail.h"

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>

namespace vantorel {

namespace {

// The vertical layout is built on 31 px square cells: 37 less a 3 px margin on either side,
// repeated every 45 px. cellRect, indexAt, clampedIndexAt, sizeHint and the drop marker in
// paintEvent each spell out these numbers, so they must change together.
constexpr int kLargeurVerticale = 37;
constexpr int kHauteurHorizontale = 36;

// Colour k of the current token table, in declaration order.
QColor jeton(int k) {
    // The table holds addresses into the live token set and is rebuilt on each call, so a theme
    // change shows at the next paint. The index is not checked: k must be 0 to 31, and inserting
    // or moving an entry shifts the meaning of the numbers passed by the paint methods.
    const theme::Jetons& j = theme::detail::gJetons;
    const QColor* const table[] = {&j.fond,     &j.deep,     &j.panel,     &j.island,    &j.raised,   &j.input,
                                   &j.hoverbg,  &j.pressbg,  &j.champalt,  &j.bord,      &j.bordhi,   &j.bordsect,
                                   &j.txt,      &j.txtdim,   &j.txtlab,    &j.txtdis,    &j.acc,      &j.acchi,
                                   &j.accmix,   &j.brand,    &j.brandhi,   &j.accpoint,  &j.subp,     &j.accfocus,
                                   &j.poignee,  &j.piste,    &j.handledis, &j.groovedis, &j.subpdis,  &j.verre,
                                   &j.accencre, &j.fondalt};
    return *table[k];
}

QColor avecAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

QColor couleurLigne(int t) {
    // Theme 0 takes its line from the token table; theme 1 gets a faint white line and other
    // values a faint black one, both at alpha 23 so that the surface below shows through.
    if (t == 0) return jeton(9);
    return t == 1 ? QColor(255, 255, 255, 23) : QColor(0, 0, 0, 23);
}

// Rectangle of the icon in a horizontal cell.
QRectF rectIconeBarre(const QRect& c) {
    // Centres a 20 px square on whole pixels, rounding a half up. QRect::right() is inclusive, so
    // a cell from 3 to 42 gives 22.5 + 0.5 = 23 and the icon spans 13 to 33.
    const int cx = int((c.left() + c.right()) / 2.0 + 0.5);
    const int cy = int((c.top() + c.bottom()) / 2.0 + 0.5);
    return QRectF(cx - 10, cy - 10, 20, 20);
}

// ---- Accessibility

class AccessibleOutilRail : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Stands for a position in the rail, not for a tool: after a reorder the same object reports
    // whichever tool now sits at its index. Screen readers may hold it longer than the rail lives,
    // hence the guarded pointer and the isValid() tests before the rail is read.
    AccessibleOutilRail(ToolRail* rail, int index) : rail_(rail), index_(index) {}
    ~AccessibleOutilRail() override = default;

    bool isValid() const override { return !rail_.isNull() && index_ < rail_->count(); }
    // A cell is no QObject, so Qt cannot find this interface through an object;
    // AccessibleToolRail::child registers it by hand instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        if (rail_.isNull()) return nullptr;
        const QWidget* haut = rail_->window();
        return haut != nullptr ? haut->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return rail_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(rail_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return rail_->labelAt(index_);
        if (t == QAccessible::Accelerator) return rail_->shortcutAt(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect c = rail_->cellRect(index_);
        // Accessibility wants screen coordinates, while cellRect answers in those of the rail.
        return QRect(rail_->mapToGlobal(c.topLeft()), c.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.checkable = true;
        s.checked = rail_->idAt(index_) == rail_->activeId();
        s.invisible = !rail_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // Emits the same signal as a mouse press but leaves the active id alone, so the checked
        // state follows only when setActive is called.
        if (action == pressAction() && isValid()) emit rail_->toolSelected(rail_->idAt(index_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<ToolRail> rail_;
    int index_;
};

class AccessibleToolRail : public QAccessibleWidget {
public:
    explicit AccessibleToolRail(ToolRail* rail) : QAccessibleWidget(rail, QAccessible::ToolBar) {}
    ~AccessibleToolRail() override {
        // The cells were registered by child() and have no QObject whose destruction would remove
        // them, so their interfaces are deleted here by id.
        for (QAccessible::Id id : std::as_const(enfants_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return rail()->count(); }
    // Creates a cell's interface on first request and then returns the same one, so clients see a
    // stable identity. Entries past the end stay in the hash when the tool list shrinks: they
    // report themselves invalid and serve again if the list grows back.
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= rail()->count()) return nullptr;
        auto it = enfants_.constFind(i);
        if (it != enfants_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* enfant = new AccessibleOutilRail(rail(), i);
        enfants_.insert(i, QAccessible::registerAccessibleInterface(enfant));
        return enfant;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point arrives in screen coordinates. A point in the gap between two vertical cells
        // hits no child.
        const int i = rail()->indexAt(rail()->mapFromGlobal(QPoint(x, y)));
        return i < 0 ? nullptr : child(i);
    }
    // Finds only cells that child() has already created; other interfaces give -1.
    int indexOfChild(const QAccessibleInterface* enfant) const override {
        for (auto it = enfants_.constBegin(); it != enfants_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == enfant) return it.key();
        return -1;
    }

private:
    ToolRail* rail() const { return static_cast<ToolRail*>(widget()); }
    mutable QHash<int, QAccessible::Id> enfants_;
};

QAccessibleInterface* fabriqueAccessible(const QString& classe, QObject* objet) {
    // Qt offers each class name to the installed factories; null passes the request on. Taking the
    // name from the meta-object keeps the namespace prefix right without spelling it out.
    if (classe != QLatin1String(ToolRail::staticMetaObject.className())) return nullptr;
    auto* rail = qobject_cast<ToolRail*>(objet);
    return rail != nullptr ? new AccessibleToolRail(rail) : nullptr;
}

}  // namespace

ToolRail::ToolRail(QWidget* parent) : QWidget(parent) {
    // The static initialiser runs once per process, when the first rail is built, so all rails
    // share one factory.
    static const bool fabrique = [] {
        QAccessible::installFactory(fabriqueAccessible);
        return true;
    }();
    (void)fabrique;
    setFixedWidth(kLargeurVerticale);
    // Without tracking, move events would come only while a button is held, and the hover
    // highlight would not follow the free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Outils de retouche"));
}

ToolRail::~ToolRail() = default;

void ToolRail::setHorizontal(bool horizontal) {
    if (horizontal == horizontal_) return;
    // Must be set before the size calls below, because sizeHint() reads it to choose the layout.
    horizontal_ = horizontal;
    if (horizontal_) {
        // The vertical mode pinned both the minimum and the maximum width to 37; both have to be
        // released before a layout can stretch the bar.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(kHauteurHorizontale);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(kLargeurVerticale);
        setFixedHeight(sizeHint().height());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    updateGeometry();
    update();
}

void ToolRail::setTools(const QList<Tool>& tools) {
    tools_ = tools;
    // Only the vertical rail grows with its tools: 5 tools give 45 * 5 - 2 = 223 px. The
    // horizontal bar keeps its height and divides its width anew.
    if (!horizontal_) setFixedHeight(sizeHint().height());
    // An empty list leaves the active id in place, so a rail that is emptied and then refilled
    // shows the same tool active again.
    if (!tools_.isEmpty() &&
        std::none_of(tools_.cbegin(), tools_.cend(), [this](const Tool& t) { return t.id == activeId_; }))
        activeId_.clear();
    updateGeometry();
    update();
}

void ToolRail::setActive(const QString& id) {
    if (id == activeId_) return;
    // The id is stored unchecked and compared with the tools at paint time, so it can be set while
    // the rail is still empty; setTools then keeps it if the new list holds it.
    activeId_ = id;
    update();
}

QSize ToolRail::sizeHint() const {
    // An empty rail still asks for the room of one cell. The vertical height leaves 6 px above the
    // first cell and 6 below the last: with one tool the cell covers rows 6 to 36 of 43.
    const int n = std::max(count(), 1);
    return horizontal_ ? QSize(40 * n + 6, kHauteurHorizontale) : QSize(kLargeurVerticale, 45 * n - 2);
}

// Both QRect corners are inclusive. Horizontal cells touch each other and share out the rounding
// remainder: at width 106 with 3 tools they span 3 to 35, 36 to 68 and 69 to 102. Multiplying
// before dividing is what keeps one cell's right edge next to the following left edge.
QRect ToolRail::cellRect(int i) const {
    const int n = std::max(count(), 1);
    const int w = width();
    if (horizontal_) return QRect(QPoint(i * (w - 6) / n + 3, 3), QPoint((i + 1) * (w - 6) / n + 2, height() - 4));
    return QRect(QPoint(3, 45 * i + 6), QPoint(w - 4, 45 * i + 36));
}

int ToolRail::indexAt(const QPoint& p) const {
    if (p.x() < 0 || p.x() >= width()) return -1;
    if (!horizontal_) {
        // Integer division truncates towards zero, so heights from -38 to 5 all yield cell 0 and
        // are turned down by the contains() test below. Anything higher up would yield a negative
        // index, which this line stops.
        if (p.y() < -38) return -1;
        const int k = (p.y() - 6) / 45;
        if (k >= count()) return -1;
        // The division assigns the 14 px gap to the cell above it; contains() takes it back out.
        // At y = 40, (40 - 6) / 45 is 0, but cell 0 ends at 36, so the result is -1.
        return cellRect(k).contains(p) ? k : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (cellRect(i).contains(p)) return i;
    return -1;
}

int ToolRail::clampedIndexAt(const QPoint& p) const {
    // Also protects the clamp at the end, whose upper bound would be -1 for an empty rail.
    if (tools_.isEmpty()) return -1;
    int k = 0;
    if (horizontal_)
        k = count() * (p.x() - 3) / (std::max(width(), 7) - 6);
    else
        k = p.y() < -38 ? 0 : (p.y() - 6) / 45;
    // Unlike indexAt, gaps count here and points beyond an end fall on the first or last cell, so
    // a drag that leaves the rail keeps a target.
    return std::clamp(k, 0, count() - 1);
}

QString ToolRail::idAt(int i) const { return i >= 0 && i < count() ? tools_[i].id : QString(); }
QString ToolRail::labelAt(int i) const { return i >= 0 && i < count() ? tools_[i].label : QString(); }
QString ToolRail::shortcutAt(int i) const { return i >= 0 && i < count() ? tools_[i].shortcut : QString(); }

QStringList ToolRail::orderedIds() const {
    QStringList ids;
    for (const Tool& t : tools_) ids << t.id;
    return ids;
}

bool ToolRail::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    auto* aide = static_cast<QHelpEvent*>(e);
    const int i = indexAt(aide->pos());
    if (i < 0) {
        // An empty text hides a tip still showing from the previous cell.
        QToolTip::showText(aide->globalPos(), QString());
        return true;
    }
    QString texte = tools_[i].label;
    if (!tools_[i].shortcut.isEmpty()) texte += QStringLiteral(" (") + tools_[i].shortcut + QLatin1Char(')');
    // Passing the cell's rectangle makes Qt hide the tip as soon as the pointer leaves that cell.
    // A label "Crop" with shortcut "C" reads "Crop (C)".
    QToolTip::showText(aide->globalPos(), texte, this, cellRect(i));
    return true;
}

void ToolRail::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int i = indexAt(p);
    if (i >= 0) {
        // A copy, so that the id stays valid for the signal even if a receiver replaces the tool
        // list. The active id changes before the emission, so receivers reading activeId() already
        // get the new one.
        const QString id = tools_[i].id;
        if (activeId_ != id) {
            activeId_ = id;
            update();
        }
        emit toolSelected(id);
        // Arms a possible drag; mouseMoveEvent decides whether the press becomes one.
        pressIndex_ = i;
        pressPos_ = p;
        dragging_ = false;
    }
    QWidget::mousePressEvent(e);
}

void ToolRail::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int survol = indexAt(p);
    if (survol != hoverIndex_) {
        hoverIndex_ = survol;
        update();
    }
    if (pressIndex_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        // The distance is the sum of the horizontal and vertical moves since the press: with a
        // threshold of 10, 6 px across and 4 down start the drag. Once started it lasts until
        // release, even if the pointer comes back.
        if (!dragging_ &&
            std::abs(p.x() - pressPos_.x()) + std::abs(p.y() - pressPos_.y()) >= QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_) {
            const int d = clampedIndexAt(p);
            if (d != dropIndex_) {
                dropIndex_ = d;
                update();
            }
        }
    }
    QWidget::mouseMoveEvent(e);
}

void ToolRail::mouseReleaseEvent(QMouseEvent* e) {
    const bool glisse = dragging_;
    // A drop on the starting cell changes nothing and emits nothing. The test against count()
    // covers a list that became shorter during the drag.
    if (dragging_ && pressIndex_ >= 0 && dropIndex_ >= 0 && pressIndex_ != dropIndex_ && pressIndex_ < count()) {
        const Tool t = tools_.takeAt(pressIndex_);
        // The drop index is the final position, so it needs no correction for the removed cell.
        // Dragging A from 0 to 2 in A B C D leaves B C D, then inserts at 2: B C A D.
        tools_.insert(dropIndex_, t);
        emit orderChanged(orderedIds());
    }
    pressIndex_ = -1;
    dropIndex_ = -1;
    dragging_ = false;
    // Clears the drop marker and the dimmed icon even when the order stayed the same; the flag was
    // saved above because it has just been reset.
    if (glisse) update();
    QWidget::mouseReleaseEvent(e);
}

void ToolRail::leaveEvent(QEvent* e) {
    if (hoverIndex_ != -1) {
        // No more moves arrive once the pointer is outside, so the last cell would otherwise stay
        // highlighted.
        hoverIndex_ = -1;
        update();
    }
    QWidget::leaveEvent(e);
}

void ToolRail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (horizontal_) {
        peindreBarre(p);
        return;
    }
    const int t = theme::detail::gTheme;
    const int w = width();
    const int h = height();
    p.setPen(QPen(couleurLigne(t), 1));
    p.setBrush(t != 0 && !verre::detail::gOpaque ? jeton(29) : jeton(2));
    // The half-pixel offset puts the 1 px outline on pixel centres, which keeps it sharp under
    // antialiasing.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 12, 12);
    for (int i = 0; i < count(); ++i) {
        const QRect c = cellRect(i);
        const QRectF cf(c);
        const bool actif = tools_[i].id == activeId_;
        const bool survole = i == hoverIndex_;
        // The dragged cell gives up its highlight and has its icon faded to alpha 90, while
        // staying in its old place until the drop.
        const bool tire = dragging_ && i == pressIndex_;
        QColor couleurActive;
        p.setPen(Qt::NoPen);
        if (t != 0) {
            if (!tire && (actif || survole)) {
                p.setBrush(actif ? jeton(6) : jeton(3));
                p.drawRoundedRect(cf, 4, 4);
            }
            couleurActive = jeton(17);
        } else {
            if (!tire && actif) {
                p.setBrush(avecAlpha(jeton(16), 32));
                p.drawRoundedRect(cf, 8, 8);
            } else if (!tire && survole) {
                p.setBrush(QColor(255, 255, 255, 14));
                p.drawRoundedRect(cf, 8, 8);
            }
            couleurActive = jeton(16);
        }
        QColor icone = actif ? couleurActive : survole ? jeton(12) : jeton(13);
        if (tire) icone.setAlpha(90);
        // Integer halves keep the icon on whole pixels: a cell from 3 to 33 has its centre at 18
        // and its icon starts at 6.
        const QRectF rectIcone((c.left() + c.right()) / 2 - 12, (c.top() + c.bottom()) / 2 - 12, 24, 24);
        paintToolIcon(p, tools_[i].icon, rectIcone, icone);
    }
    if (dragging_ && dropIndex_ >= 0) {
        // The marker shows the side on which the cell will land: the lower edge of the target when
        // moving down, the upper edge otherwise. From 0 to 2 it is at 45 * 2 + 36 = 126, from 3 to
        // 1 at 51.
        const int y = pressIndex_ < dropIndex_ ? 45 * dropIndex_ + 36 : 45 * dropIndex_ + 6;
        if (t != 0) {
            p.fillRect(QRect(QPoint(4, y), QPoint(w - 5, y)), jeton(16));
        } else {
            p.setPen(QPen(jeton(16), 2));
            p.drawLine(QPointF(4, y), QPointF(w - 4, y));
        }
    }
}

void ToolRail::peindreBarre(QPainter& p) {
    if (theme::detail::gTheme != 0) {
        peindreBarreStudio(p);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(jeton(0));
    p.drawRoundedRect(QRectF(0, 0, width(), height()), 9, 9);
    for (int i = 0; i < count(); ++i) {
        const QRect c = cellRect(i);
        const bool actif = tools_[i].id == activeId_;
        const bool tire = dragging_ && i == pressIndex_;
        if (actif && !tire) {
            p.setPen(Qt::NoPen);
            p.setBrush(jeton(6));
            // Horizontal cells touch, so the highlight is drawn 1 px in on the left and right to
            // stay apart from its neighbours; it keeps the full cell height.
            p.drawRoundedRect(QRectF(c.left() + 1, c.top(), c.right() - c.left() - 1, c.bottom() - c.top() + 1), 6, 6);
        }
        QColor icone = actif || i == hoverIndex_ ? jeton(12) : jeton(13);
        if (tire) icone.setAlpha(90);
        paintToolIcon(p, tools_[i].icon, rectIconeBarre(c), icone);
    }
    if (dragging_ && dropIndex_ >= 0) {
        const QRect d = cellRect(dropIndex_);
        // Same rule as in the vertical rail, turned sideways: the right edge of the target when
        // moving right, else its left edge. The marker is two columns wide.
        const int x = pressIndex_ < dropIndex_ ? d.right() : d.left();
        p.fillRect(QRect(QPoint(x, 6), QPoint(x + 1, height() - 7)), jeton(16));
    }
}

void ToolRail::peindreBarreStudio(QPainter& p) {
    const int t = theme::detail::gTheme;
    const QColor ligne = couleurLigne(t);
    const QRectF r(0.5, 0.5, width() - 1, height() - 1);
    p.setPen(QPen(ligne, 1));
    p.setBrush(t == 1 ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 15));
    // A radius of half the height turns the bar into a capsule.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const bool verre = verreflottant::actif();
    for (int i = 0; i < count(); ++i) {
        const QRect c = cellRect(i);
        // The capsule is 3 px narrower than its cell, which leaves 3 px between neighbours, and
        // lies on half pixels for a sharp outline. A cell from 3 to 35 gives 4.5 to 34.5.
        const QRectF capsule(c.left() + 1.5, c.top() + 0.5, c.right() - c.left() + 1 - 3, c.bottom() - c.top() + 1 - 1);
        const double rayon = capsule.height() / 2;
        const bool actif = tools_[i].id == activeId_;
        const bool survole = i == hoverIndex_;
        const bool tire = dragging_ && i == pressIndex_;
        if (actif && !tire) {
            p.setPen(QPen(ligne, 1));
            // On floating glass the fill is translucent so that the blurred scene stays visible
            // through the active cell; otherwise it is a theme token.
            p.setBrush(verre ? QColor(255, 255, 255, 42) : jeton(4));
            p.drawRoundedRect(capsule, rayon, rayon);
            p.setPen(QPen(t == 2 ? QColor(255, 255, 255, 128) : QColor(255, 255, 255, 15), 1));
            // A light line just under the top edge, shortened by the radius at both ends so that
            // it stays on the straight part of the capsule.
            p.drawLine(QPointF(capsule.x() + rayon, capsule.y() + 1),
                       QPointF(capsule.x() + capsule.width() - rayon, capsule.y() + 1));
        } else if (survole && !tire) {
            p.setPen(Qt::NoPen);
            p.setBrush(t == 2 ? QColor(0, 0, 0, 13) : QColor(255, 255, 255, 13));
            p.drawRoundedRect(capsule, rayon, rayon);
        }
        QColor icone = actif || survole ? jeton(12) : jeton(13);
        if (tire) icone.setAlpha(90);
        paintToolIcon(p, tools_[i].icon, rectIconeBarre(c), icone);
    }
    if (dragging_ && dropIndex_ >= 0) {
        const QRect d = cellRect(dropIndex_);
        const int x = pressIndex_ < dropIndex_ ? d.right() : d.left();
        p.fillRect(QRect(QPoint(x, 6), QPoint(x + 1, height() - 7)), jeton(16));
    }
}

}  // namespace vantorel
