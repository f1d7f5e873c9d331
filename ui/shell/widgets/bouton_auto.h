#pragma once
// The Auto button: a tool button that also opens a menu on a long press
// (450 ms), a right click, the Menu key or Shift+F10. Interface thread only.

#include <QToolButton>

#include <functional>

class QMenu;
class QTimer;

namespace vantorel {

class BoutonAuto : public QToolButton {
    Q_OBJECT
public:
    explicit BoutonAuto(QWidget* parent = nullptr);
    ~BoutonAuto() override;

    // The menu to show; may return null. Empty by default.
    std::function<QMenu*()> fournisseurMenu;

    bool appuiLong() const { return appuiLong_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Pops the provided menu up under the button; false without one.
    bool ouvrirMenu();

    QTimer* minuterie_ = nullptr;
    bool appuiLong_ = false;
};

} // namespace vantorel
