#include "ui/develop/develop_canvas.h"

#include "ui/develop/develop_view_toile_geometrie.h"
#include "ui/develop/develop_view_toile_textes.h"

namespace vantorel {

double DevelopCanvas::facteurZoom(double ajuste) const { return toile::facteurZoom(niveau_, continu_, ajuste); }

QString DevelopCanvas::libelleZoom() const { return toile::libelleZoom(niveau_, continu_); }

bool DevelopCanvas::decalerFocus(QPointF d, double facteur, QSize reference) {
    if (!(facteur * reference.width() > 0.0 && facteur * reference.height() > 0.0)) return false;
    focusX_ -= d.x() / (facteur * reference.width());
    focusY_ -= d.y() / (facteur * reference.height());
    return true;
}

QRectF DevelopCanvas::rectZoom(double facteur, const QRect& libre, QSize reference) const {
    return toile::rectZoom(facteur, libre, QPointF(focusX_, focusY_), reference);
}

void DevelopCanvas::poserTuile(const QImage& tuile, const std::array<double, 4>& rect, quint64 revision,
                               bool fidele) {
    tuile_ = tuile;
    rectTuile_ = rect;
    revisionTuile_ = revision;
    tuileFidele_ = fidele;
}

}  // namespace vantorel
