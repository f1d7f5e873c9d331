#pragma once
// The geometry of the filter drawer and of the active-criteria bar: a layout
// that flows its items into wrapped rows, a strip of chips whose height
// follows its rows, and a scroll area whose preferred height follows its
// content up to a bound. Interface thread.

#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QWidget>

namespace vantorel {

class FlowLayout : public QLayout {
public:
    static constexpr int kEcart = 6;

    explicit FlowLayout(QWidget* parent);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

    // The height of the rows for a width.
    int hauteurPour(int largeur) const;

private:
    QList<QLayoutItem*> items_;
};

class ZonePastilles : public QWidget {
public:
    explicit ZonePastilles(QWidget* parent);
    ~ZonePastilles() override;
    QSize sizeHint() const override;
    FlowLayout* flow() const { return flow_; }
    // Fixes the height to that of the wrapped rows for the current width.
    void majHauteur();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FlowLayout* flow_;
};

class DefilementBorne : public QScrollArea {
public:
    explicit DefilementBorne(QWidget* parent);
    ~DefilementBorne() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

}  // namespace vantorel
