#pragma once
// A stack of settings pages that takes the size of the page shown, not of its
// largest page, so the layout around it follows each page switch (a long page
// hidden behind a short one leaves no blank space). Interface thread only.

#include <QStackedWidget>

namespace vantorel {

class PileReglages : public QStackedWidget {
    Q_OBJECT

public:
    explicit PileReglages(QWidget* parent = nullptr);
    ~PileReglages() override;

    // Those of the current page; an invalid size, -1 or false without one.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int largeur) const override;
    bool hasHeightForWidth() const override;
};

}  // namespace vantorel
