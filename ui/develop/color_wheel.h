#pragma once
// The small hue circle of the colour-grading columns: the handle's angle
// picks a hue (counter-clockwise from three o'clock, red at the right), its
// distance from the centre an amount 0..100. A left drag edits (changed()
// at each move, committed() at the release); a double click takes the
// amount back to zero. The disc picture used to answer what colour lies
// under the handle is made once per size. Interface thread.

#include <QImage>
#include <QWidget>

namespace vantorel {

class ColorWheel : public QWidget {
    Q_OBJECT

public:
    explicit ColorWheel(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // Hue wrapped into [0, 360), amount clamped to [0, 100]; no signal.
    void setValues(double teinte, double saturation);
    double teinte() const { return teinte_; }
    double saturation() const { return saturation_; }
    bool enGlissement() const { return glisse_ != 0; }

    QRectF boite() const;
    double rayonDisque() const;
    QPointF positionPoint() const;
    // The mean colour of the disc picture around a point (radius < 0: 2).
    QColor couleurSous(const QPointF& point, int rayon) const;
    QColor couleurSelectionnee(int rayon) const;
    // The cached disc picture at the widget's size.
    const QImage& imageDisque() const;
    void peindreDisque(QPainter& p) const;
    // Hue and amount from a widget position; repaints, emits changed().
    void setFromPos(const QPointF& pos);

signals:
    void changed();
    void committed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double teinte_ = 0;
    double saturation_ = 0;
    int glisse_ = 0;
    mutable QImage disque_;
};

}  // namespace vantorel
