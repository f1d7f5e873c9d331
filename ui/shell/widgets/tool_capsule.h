#pragma once
// A small self-painted strip of tool cells that floats over the develop image:
// an icon per tool, a highlight under the pointer, the active tool in the
// accent colour, an optional drop-down arrow opening a menu attached to the
// cell, and thin separators between groups. It never changes its active tool
// by itself: the owner answers toolSelected and calls setActive. Interface
// thread only.

#include "ui/shell/widgets/tool_rail.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace vantorel {

class ToolCapsule : public QWidget {
    Q_OBJECT

public:
    struct Tool {
        QString id;
        QString label;
        QString shortcut;  // display text, may be empty
        ToolRail::Icon icon = ToolRail::Pointer;
        bool hasMenu = false;         // 50 pixels wide, ends with an arrow zone
        bool separatorAfter = false;  // a rule at the right edge when a cell follows
    };

    explicit ToolCapsule(QWidget* parent = nullptr);

    // Replaces the cells; attached menus are forgotten. An active id no tool
    // carries any more is cleared (an empty list keeps it).
    void setTools(const QList<Tool>& tools);
    void setActive(const QString& id);
    // Attaches a menu (not owned; null clears) to every tool with this id.
    void setMenu(const QString& id, QMenu* menu);

    QString activeId() const { return activeId_; }
    int hoverIndex() const { return hoverIndex_; }
    int cellWidth(int i) const;
    QRect cellRect(int i) const;
    int indexAt(const QPoint& point) const;
    QString idAt(int i) const;
    // The cell of the first tool with that id, without its arrow zone; a null
    // rectangle for an unknown id.
    QRect rectOutil(const QString& id) const;
    QSize sizeHint() const override;

signals:
    void toolSelected(const QString& id);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ouvrirMenu(int index);
    void poserSurvol(int index);

    QList<Tool> tools_;
    QList<QPointer<QMenu>> menus_;
    QString activeId_;
    int hoverIndex_ = -1;
};

}  // namespace vantorel
