#pragma once
// The pad of the depth-light block: the photo's depth map lit by the depth
// light, a grid of dots whose brightness follows the light's weight, and a
// round handle at the light's position. Dragging (anywhere in the pad), the
// arrow keys (0.02, 0.1 with Shift) and a double-click (recentre) move the
// light; each move and each commit is signalled, the settings stay with the
// owner, which hands them back. The preview is recomputed at once on every
// move (the depth per preview pixel is kept while the size and map hold).
// Interface thread only.

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include <memory>
#include <vector>

#include "engine/model/depth_map.h"
#include "engine/model/develop_params.h"

namespace vantorel {

class PaveLumiere : public QWidget {
    Q_OBJECT

public:
    using Carte = engine::ops::CarteFlou;
    using Reglage = engine::DevelopParams::LumiereProfondeur;

    explicit PaveLumiere(QWidget* parent = nullptr);
    ~PaveLumiere() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    // w clamped to 120..320.
    int heightForWidth(int w) const override;

    // A map without cells or with a value count other than width x height
    // counts as none; the same map does nothing.
    void setCarte(std::shared_ptr<const Carte> c);
    // Keeps a copy; the light follows it except during a drag, which keeps
    // the position under the pointer.
    void setReglage(const Reglage& r);
    // Moves the light to p (clamped to 0..1) and signals the move, not a commit.
    void deplacerVers(const QPointF& p);

    const std::shared_ptr<const Carte>& carte() const { return carte_; }
    const Reglage& reglage() const { return reglage_; }
    QPointF source() const { return source_; }
    const QImage& vignette() const { return vignette_; }
    bool glisse() const { return glisse_; }
    bool focusClavier() const { return focusClavier_; }

    // Width over height of the map, 1.5 without one.
    double aspect() const;
    // The largest rectangle of that aspect centred in (1, 1, W - 2, H - 2).
    QRectF rectImageCourant() const;

    // The largest rectangle of `aspect` centred in r (r itself without a
    // positive aspect or size).
    static QRectF rectImage(const QRectF& r, double aspect);
    // Pad point to normalised image point, clamped; (0.5, 0.5) in an empty r.
    static QPointF versImage(const QRectF& r, const QPointF& p);
    static QPointF versPave(const QRectF& r, const QPointF& p);
    // Mean of the 3 x 3 cells around the cell under p (cut at the edges);
    // -1 for an unusable map.
    static double profondeurEn(const Carte& m, const QPointF& p);

signals:
    void sourceDeplacee(double x, double y, double profondeur);
    void sourceValidee();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reconstruireApercu();

    std::shared_ptr<const Carte> carte_;
    Reglage reglage_;
    QPointF source_{0.5, 0.5};
    std::vector<float> profondeurs_;
    QSize tailleCache_{-1, -1};
    QImage vignette_;
    bool glisse_ = false;
    bool focusClavier_ = false;
};

} // namespace vantorel
