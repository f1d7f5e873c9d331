#pragma once
// The capsule behind a segmented tab bar (the side panel's "Standard" and
// "Effets" switch, the depth-light block's pages): it only paints; its owner
// lays the segments out in it. Interface thread only.

#include <QWidget>

namespace vantorel {

class BarreOnglets : public QWidget {
    Q_OBJECT

public:
    // Fixed height 26.
    explicit BarreOnglets(QWidget* parent = nullptr);
    ~BarreOnglets() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantorel
