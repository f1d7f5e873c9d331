/*
 * Lays out, hit-tests and paints a row of tool cells. Both the pointer handlers and the painting
 * take positions from cellRect, which adds up the widths before a cell, so a click lands on the
 * cell that is drawn. The tool list and the menu list run in parallel by index, which is why
 * setTools has to come before setMenu. Hover is kept as an index, while choosing a tool emits
 * toolSelected and leaves the active id unchanged.
 */
#include "ui/shell/widgets/tool_capsule.h"

#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace vantorel {

namespace {
constexpr int kMarge = 5;
constexpr int kLargeur = 40;
constexpr int kLargeurMenu = 50;
constexpr int kZoneFleche = 11;
constexpr int kHauteur = 30;
}  // namespace

ToolCapsule::ToolCapsule(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void ToolCapsule::setTools(const QList<Tool>& tools) {
    tools_ = tools;
    // One null pointer per tool: setMenu and ouvrirMenu use the tool's index here, so both lists
    // must change together.
    menus_ = QList<QPointer<QMenu>>(tools_.size());
    if (!tools_.isEmpty()) {
        bool present = false;
        for (const Tool& t : tools_) present = present || t.id == activeId_;
        if (!present) activeId_.clear();
    }
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void ToolCapsule::setActive(const QString& id) {
    if (id == activeId_) return;
    activeId_ = id;
    update();
}

void ToolCapsule::setMenu(const QString& id, QMenu* menu) {
    for (int i = 0; i < tools_.size(); ++i)
        if (tools_[i].id == id) menus_[i] = menu;
}

int ToolCapsule::cellWidth(int i) const {
    if (i < 0 || i >= tools_.size()) return kLargeur;
    return tools_[i].hasMenu ? kLargeurMenu : kLargeur;
}

// The x is the margin plus the widths before the cell: after a 40 and a 50 pixel cell, the third
// starts at 5 + 40 + 50 = 95.
QRect ToolCapsule::cellRect(int i) const {
    int x = kMarge;
    for (int k = 0; k < i && k < tools_.size(); ++k) x += cellWidth(k);
    return QRect(x, 3, cellWidth(i), 24);
}

int ToolCapsule::indexAt(const QPoint& point) const {
    for (int i = 0; i < tools_.size(); ++i)
        if (cellRect(i).contains(point)) return i;
    // The side margins and the 3 pixel bands above and below the cells belong to no tool.
    return -1;
}

QString ToolCapsule::idAt(int i) const { return i >= 0 && i < tools_.size() ? tools_[i].id : QString(); }

QRect ToolCapsule::rectOutil(const QString& id) const {
    for (int i = 0; i < tools_.size(); ++i) {
        if (tools_[i].id != id) continue;
        const QRect r = cellRect(i);
        return QRect(r.x(), r.y(), kLargeur, r.height());
    }
    return QRect(0, 0, 0, 0);
}

QSize ToolCapsule::sizeHint() const {
    int largeur = 2 * kMarge;
    for (int i = 0; i < tools_.size(); ++i) largeur += cellWidth(i);
    return QSize(largeur, kHauteur);
}

void ToolCapsule::ouvrirMenu(int index) {
    // value() gives a null pointer for an index out of range, and a QPointer turns null when its
    // menu is destroyed, so both cases end at the test below.
    QMenu* menu = menus_.value(index);
    if (menu == nullptr) return;
    menu->popup(mapToGlobal(QPoint(cellRect(index).x(), kHauteur)));
}

void ToolCapsule::poserSurvol(int index) {
    if (index == hoverIndex_) return;
    hoverIndex_ = index;
    update();
}

bool ToolCapsule::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* aide = static_cast<QHelpEvent*>(event);
    const int i = indexAt(aide->pos());
    if (i < 0) {
        QToolTip::hideText();
    } else {
        QString texte = tools_[i].label;
        if (!tools_[i].shortcut.isEmpty()) texte += QStringLiteral(" (") + tools_[i].shortcut + QLatin1Char(')');
        // Given the cell's rectangle, Qt hides the tip once the pointer leaves that cell.
        QToolTip::showText(aide->globalPos(), texte, this, cellRect(i));
    }
    return true;
}

void ToolCapsule::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int i = indexAt(point);
    if (i < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QRect cellule = cellRect(i);
    if (event->button() == Qt::RightButton) {
        ouvrirMenu(i);
    } else if (tools_[i].hasMenu && point.x() >= cellule.x() + cellule.width() - kZoneFleche) {
        // In a 50 pixel cell at x 5 the arrow zone begins at 5 + 50 - 11 = 44.
        ouvrirMenu(i);
    } else {
        emit toolSelected(tools_[i].id);
    }
    event->accept();
}

// Accepted over a cell, as the press is, so that the event does not travel on to the parent
// widget.
void ToolCapsule::mouseReleaseEvent(QMouseEvent* event) {
    if (indexAt(event->position().toPoint()) >= 0) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ToolCapsule::mouseMoveEvent(QMouseEvent* event) {
    poserSurvol(indexAt(event->position().toPoint()));
    event->accept();
}

void ToolCapsule::leaveEvent(QEvent* event) {
    poserSurvol(-1);
    QWidget::leaveEvent(event);
}

void ToolCapsule::paintEvent(QPaintEvent*) {
    using theme::detail::gJetons;
    using theme::detail::gTheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool verre = verreflottant::actif();
    // The glass surface goes first, since the cells are painted over it.
    if (verre) verreflottant::peindreSurface(p, this, -1);
    for (int i = 0; i < tools_.size(); ++i) {
        const Tool& outil = tools_[i];
        const int x = cellRect(i).x();
        const int w = cellWidth(i);
        const bool actif = outil.id == activeId_;
        const bool survole = i == hoverIndex_;
        if (survole && !actif) {
            QColor fond = gJetons.hoverbg;
            if (verre) fond = gTheme == 2 ? QColor(0, 0, 0, 14) : QColor(255, 255, 255, 22);
            p.setPen(Qt::NoPen);
            p.setBrush(fond);
            p.drawRoundedRect(QRectF(x + 1, 4, w - 2, 22), gJetons.rayonpetit, gJetons.rayonpetit);
        }
        const QColor encre = actif ? gJetons.acc : survole ? gJetons.txt : gJetons.txtdim;
        ToolRail::paintToolIcon(p, outil.icon, QRectF(x + 11, 5, 18, 18), encre);
        if (outil.hasMenu) {
            // In a cell 50 wide the arrow is centred at x + 40, clear of the icon, which ends at x
            // + 29.
            const double a = x + w - 10;
            QPen stylo(encre, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            p.setPen(stylo);
            p.setBrush(Qt::NoBrush);
            const QPointF fleche[3] = {{a - 2.5, 12.5}, {a, 15.5}, {a + 2.5, 12.5}};
            p.drawPolyline(fleche, 3);
        }
        if (outil.separatorAfter && i + 1 < tools_.size()) {
            const QColor trait = gTheme == 2   ? QColor(0, 0, 0, 23)
                                 : gTheme == 1 ? QColor(255, 255, 255, 23)
                                               : gJetons.bord;
            p.setPen(QPen(trait, 1, Qt::SolidLine, Qt::SquareCap));
            // Half a pixel in from the edge centres the 1 pixel line on the cell's last column.
            p.drawLine(QPointF(x + w - 0.5, 2), QPointF(x + w - 0.5, height() - 2));
        }
    }
}

}  // namespace vantorel

#include "moc_tool_capsule.cpp"
