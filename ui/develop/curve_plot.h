#pragma once
// The square plot of one tone curve over a histogram, whose point curve the
// user edits with the mouse: a left press adds or takes a point, a drag moves
// it (the end points vertically only), a right press or a double-click
// removes an inner point. The plot edits its own copy of the points and tells
// its owner through edited() (at most once per 16 ms while dragging) and
// committed() (once per finished gesture); the owner reads points() back.
// Curve coordinates are on the 0..255 scale, output growing upwards.
// Interface thread only.

#include "engine/model/tone_groups.h"
#include "engine/ops/tone_color/curve_tables.h"

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

class QPainter;
class QPen;

#include <array>
#include <memory>
#include <vector>

namespace vantorel {

class CurvePlot : public QWidget {
    Q_OBJECT

public:
    // A reference curve drawn over the main one.
    struct CourbeSuperposee {
        std::vector<engine::CurvePoint> points;
        QColor couleur;
    };

    explicit CurvePlot(QWidget* parent = nullptr);
    ~CurvePlot() override;

    QSize sizeHint() const override;

    // Copies the points (fewer than two: the identity pair); no signal.
    void setPoints(const std::vector<engine::CurvePoint>& points);
    const std::vector<engine::CurvePoint>& points() const { return points_; }
    // The curve's colour; an invalid one draws in the ink colour.
    void setChannelColor(const QColor& couleur);
    // Bin heights normalised by the largest inner bin, capped at 1.
    void definirHistogramme(const std::vector<float>& histogramme);
    // The red, green and blue histograms, normalised together.
    void definirHistogrammesCouleur(const std::array<std::vector<float>, 3>& histogrammes);
    void definirCourbesSuperposees(std::vector<CourbeSuperposee> courbes);

    // The square drawing area, 10 px in from the sides of a plot at least
    // 100 px wide.
    QRectF plotRect() const;
    // Curve coordinates to widget pixels, and back (clamped to 0..255).
    QPointF toScreen(double x, double y) const;
    QPointF fromScreen(const QPointF& p) const;
    // The first point within 9 px, or -1.
    int hitTestPoint(const QPointF& p) const;
    // The nearest inner point (not the first or the last), or -1.
    int pointInterieurLePlusProche(const QPointF& p) const;
    QColor couleurTrace() const;
    // The zone background (design token 1) and a readable ink over a colour.
    static QColor fondZone();
    static QColor encreOpposee(const QColor& fond);
    // edited() now, or once 16 ms after the last one.
    void emettreEditionCoalescee();

    // The stored histograms, normalised (read by the tests).
    const std::vector<float>& histogramme() const { return histogramme_; }
    const std::array<std::vector<float>, 3>& histogrammesCouleur() const { return histogrammesCouleur_; }
    // The point being dragged, or -1 (read by the tests and the captures).
    int pointActif() const { return actif_; }
    bool enGlissement() const { return glisse_; }

signals:
    void edited();
    void committed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tables;
    void peindreCalque(QImage& calque) const;
    void peindreDessus(QPainter& p, QImage& dessus) const;
    void peindreCourbeEchantillonnee(QPainter& p, const engine::CurveLut& table, const QPen& stylo) const;
    QPolygonF courbeEchantillonnee(const engine::CurveLut& table) const;
    void pointsChanges();
    void retirer(int index);

    std::vector<engine::CurvePoint> points_;
    QColor couleurCanal_;
    std::vector<float> histogramme_;
    std::vector<CourbeSuperposee> superposees_;
    std::array<std::vector<float>, 3> histogrammesCouleur_;
    int actif_ = -1;
    bool glisse_ = false;
    bool deplace_ = false;
    QElapsedTimer horlogeEdition_;
    bool editionEnAttente_ = false;
    // The 4096-entry tables of the main curve and the overlays, built when
    // their points change, not at every paint.
    std::unique_ptr<Tables> tables_;
};

}  // namespace vantorel
