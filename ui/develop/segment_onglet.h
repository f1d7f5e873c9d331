#pragma once
// One segment of a segmented tab bar: checkable and exclusive among its
// siblings, painted as a capsule when checked; its focus ring shows only when
// the focus came from the keyboard (Tab or Backtab). Interface thread only.

#include <QAbstractButton>
#include <QString>

namespace vantorel {

class SegmentOnglet : public QAbstractButton {
    Q_OBJECT

public:
    // Checkable, auto-exclusive, fixed height 26, pointing hand, tab focus.
    explicit SegmentOnglet(const QString& texte, QWidget* parent = nullptr);
    ~SegmentOnglet() override;

    bool survol() const { return survol_; }
    bool focusClavier() const { return focusClavier_; }

    // Text advance in the widget font plus 32, by 26.
    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool survol_ = false;
    bool focusClavier_ = false;
};

} // namespace vantorel
