#pragma once
// The welcome emblem: a dark rounded tile holding a pale disc sprinkled with
// dark grains and a faint highlight bar, drawn with vector primitives at any
// size; the same drawing at every paint. Interface thread.

#include <QWidget>

namespace vantorel {

class EmblemeArdelune : public QWidget {
public:
    // taille: edge length all geometry follows (not the widget's size).
    explicit EmblemeArdelune(int taille, QWidget* parent = nullptr);
    int taille() const { return taille_; }
    // Draws the emblem with edge s at the painter's origin.
    static void peindre(QPainter& p, int s);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int taille_;
};

}  // namespace vantorel
