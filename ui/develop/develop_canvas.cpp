#include "ui/develop/develop_canvas.h"

#include <QMutexLocker>

#include <chrono>

#include "ui/develop/develop_view_toile_geometrie.h"
#include "ui/develop/develop_view_toile_textes.h"

namespace vantorel {

namespace {

qint64 horlogeMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void EtatChargement::publier(int piste, int etape) {
    QMutexLocker verrouille(&verrou);
    const bool pleine = piste == 1;
    std::atomic<int32_t>& courante = pleine ? etapePleineRes : etapeApercu;
    if (courante.load() == etape) return;
    (pleine ? changementPleineResMs : changementApercuMs).store(horlogeMs());
    courante.store(etape);
    publiees.append({pleine ? 1 : 0, etape});
}

QList<std::pair<int, int>> DevelopCanvas::etapesPubliees() const {
    if (!chargement_) return {};
    QMutexLocker verrouille(&chargement_->verrou);
    QList<std::pair<int, int>> copie;
    for (const auto& [piste, etape] : chargement_->publiees) copie.append({piste, etape});
    return copie;
}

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
