#pragma once
// The tool rail: a self-painted strip of tool cells (an icon each, one
// active tool, a hover highlight, a tooltip with the shortcut, drag-and-drop
// to reorder), vertical or horizontal, announcing clicks and new orders; it
// stores nothing itself. Assistive technologies see it as a tool bar of
// checkable buttons.
//
// Its static painters are the tool icon set of the editing screens and the
// library's view buttons: 68 icons, each painted into any rectangle in any
// colour. In the studio themes an icon shows the system symbol that stands
// for it when one exists; otherwise, and always in the classic theme, it is
// drawn as thin vector strokes scaled to the rectangle. Interface thread only.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QPainter;

namespace vantorel {

class ToolRail : public QWidget {
    Q_OBJECT

public:
    enum Icon : std::int32_t {
        Edit, Crop, Heal, Masks, History, Presets, Annotate, LinearGradient, RadialGradient, Brush,
        LuminanceRange, ColourRange, Eyedropper, RotateLeft, RotateRight, FlipHorizontal, FlipVertical, Pointer,
        Hand, Rotate, NewMask, Eraser, Invert, SmartSelect, BrushAdd, Faces, Selection, Layout, Grid, BeforeAfter,
        Loupe, HealSpot, Copy, Grain, Area, Export, Sun, Moon, Auto, Denoise, Upscale, People, Film, LensBlur,
        Print, Search, Cull, Portrait, Horizon, Haze, Subject, Background, Landscape, Texture, Deblur, Relight,
        Dust, Layers, BackToGrid, Sort, Lock, Level, Sky, Import, Add, Reset, Scribble, Back,
    };
    static constexpr int kNombreIcones = 68;

    // Paints the icon in `rect` in `colour`; the painter's state is kept. A
    // value outside the set paints nothing. Render hints are the caller's.
    static void paintToolIcon(QPainter& painter, Icon icon, const QRectF& rect, const QColor& colour);
    // The system symbols that stand for the icon, preferred first; empty
    // outside the set.
    static QStringList symbolesSf(Icon icon);
    // The first of those the symbol set knows, empty when none; asked once per icon.
    static QString symboleSf(Icon icon);
    // Paints a named symbol centred in `rect` (at 0.78 of its smaller side,
    // fitted inside it), through a cache of rendered images.
    static void peindreSymboleSf(QPainter& painter, const QString& nom, const QRectF& rect, const QColor& colour);

    struct Tool {
        QString id;        // what the signals carry and setActive names
        QString label;     // tooltip and accessible name
        QString shortcut;  // display text ("E"), may be empty
        Icon icon = Edit;
    };

    // Vertical, 37 px wide, no tools, no active tool.
    explicit ToolRail(QWidget* parent = nullptr);
    ~ToolRail() override;

    void setHorizontal(bool horizontal);
    bool isHorizontal() const { return horizontal_; }
    // Clears the active id when a non-empty list lacks it.
    void setTools(const QList<Tool>& tools);
    const QList<Tool>& tools() const { return tools_; }
    // Marks a tool active (an unknown id shows none); emits nothing.
    void setActive(const QString& id);
    const QString& activeId() const { return activeId_; }
    int count() const { return int(tools_.size()); }

    QSize sizeHint() const override;
    // Geometry of cell i (unchecked), the cell under a point (-1 for none),
    // the drop index under a point (-1 only for an empty rail).
    QRect cellRect(int i) const;
    int indexAt(const QPoint& p) const;
    int clampedIndexAt(const QPoint& p) const;
    // Fields of tool i; empty out of range.
    QString idAt(int i) const;
    QString labelAt(int i) const;
    QString shortcutAt(int i) const;
    QStringList orderedIds() const;
    // The drop position while a drag runs, else -1.
    int dropIndex() const { return dropIndex_; }

signals:
    // A cell was pressed (also the already active one).
    void toolSelected(const QString& id);
    // A drag moved a cell; the ids after the move.
    void orderChanged(const QStringList& ids);

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void peindreBarre(QPainter& p);
    void peindreBarreStudio(QPainter& p);

    bool horizontal_ = false;
    QList<Tool> tools_;
    QString activeId_;
    int hoverIndex_ = -1;
    int pressIndex_ = -1;
    int dropIndex_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
};

}  // namespace vantorel
