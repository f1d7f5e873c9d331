// The crop tool's operations on the canvas: the image dragged under the
// fixed frame, the ratio fitted to the frame, the format and overlay cycles,
// the straightening from a ruler line, and the geometry reset.

#include "ui/develop/develop_view.h"
#include "ui/develop/pages_outils.h"

#include <QComboBox>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {

namespace {

using Geometrie = engine::DevelopParams::Geometry;

constexpr double kRapports[5] = {0.0, 1.5, 4.0 / 3.0, 16.0 / 9.0, 1.0};

}  // namespace

QPoint DevelopView::decalageImageGlisser(const QRect& cadre) const {
    // Only an inside drag moves the image, by what the crop moved against it.
    if (!recadrage_->actif() || recadrage_->partieGlissee() != 1) return {};
    const Geometrie& g = recadrage_->brouillon();
    const Geometrie& d = recadrage_->brouillonAppui();
    return {int(std::lround((d.cropLeft - g.cropLeft) * cadre.width())),
            int(std::lround((d.cropTop - g.cropTop) * cadre.height()))};
}

const QImage& DevelopView::imageVoilee(const QImage& image) const {
    if (image.cacheKey() == cleImageVoilee_ && imageVoilee_.size() == image.size()) return imageVoilee_;
    // Black at kVoileRecadrage / 255 over each pixel, as the veil's fill.
    QImage sombre = image.convertToFormat(QImage::Format_RGB32);
    const uint gain = 255 - kVoileRecadrage;
    for (int y = 0; y < sombre.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(sombre.scanLine(y));
        for (int x = 0; x < sombre.width(); ++x) {
            const QRgb c = l[x];
            l[x] = qRgb(int((qRed(c) * gain + 127) / 255), int((qGreen(c) * gain + 127) / 255),
                        int((qBlue(c) * gain + 127) / 255));
        }
    }
    imageVoilee_ = std::move(sombre);
    cleImageVoilee_ = image.cacheKey();
    return imageVoilee_;
}

double DevelopView::rapportDuCadre() const {
    const QSize repere = recadrage_->tailleRepereRecadrage();
    const Geometrie& g = recadrage_->brouillon();
    const double bas = (g.cropBottom - g.cropTop) * repere.height();
    return bas > 0.0 ? (g.cropRight - g.cropLeft) * repere.width() / bas : 0.0;
}

void DevelopView::appliquerRapportAuCadre() {
    const ControlesRecadrage& pg = recadrage_->page();
    double rapport = 0.0;
    if (pg.choixRapport >= 1 && pg.choixRapport <= 4) {
        rapport = kRapports[pg.choixRapport];
        if (cadrePortrait()) rapport = 1.0 / rapport;
    } else if (pg.rapportVerrouille && pg.rapportFige > 0.0) {
        rapport = pg.rapportFige;
    }
    if (!(rapport > 0.0)) return;
    const QSize repere = recadrage_->tailleRepereRecadrage();
    const double W = repere.width(), H = repere.height();
    if (W <= 0.0 || H <= 0.0) return;
    // The largest rectangle of that ratio in the frame, centred on the draft.
    const double w = W / rapport <= H ? W : rapport * H;
    const double h = W / rapport <= H ? W / rapport : H;
    const double gx = w / W / 2.0, gy = h / H / 2.0;
    Geometrie& g = recadrage_->brouillon();
    const double cx = (g.cropLeft + g.cropRight) / 2.0, cy = (g.cropTop + g.cropBottom) / 2.0;
    const double l = std::clamp(cx - gx, 0.0, std::max(0.0, 1.0 - 2.0 * gx));
    const double t = std::clamp(cy - gy, 0.0, std::max(0.0, 1.0 - 2.0 * gy));
    g.cropLeft = l;
    g.cropTop = t;
    g.cropRight = l + 2.0 * gx;
    g.cropBottom = t + 2.0 * gy;
    recadrage_->majEtatVerrouRapport();
    recadrage_->majRatioActuelLabel();
    recadrage_->majLibellesFormat();
    scheduleRender();
}

void DevelopView::cyclerFormatRecadrage() {
    ControlesRecadrage& pg = recadrage_->page();
    pg.choixRapport = (pg.choixRapport + 1) % 5;
    if (pg.comboRapport != nullptr) pg.comboRapport->setCurrentIndex(pg.choixRapport);
    appliquerRapportAuCadre();
    recadrage_->limiterCadreSiDemande();
    validerGesteGeometrie(tr("Format"));
    update();
}

void DevelopView::cycleCropOverlay() {
    ControlesRecadrage& pg = recadrage_->page();
    pg.choixSuperposition = (pg.choixSuperposition + 1) % 5;
    if (pg.comboSuperposition != nullptr) pg.comboSuperposition->setCurrentIndex(pg.choixSuperposition);
    QSettings().setValue(QStringLiteral("recadrage/superposition"), pg.choixSuperposition);
    update();
}

void DevelopView::applyRulerSegment(const QPointF& debut, const QPointF& fin) {
    const double dx = fin.x() - debut.x(), dy = fin.y() - debut.y();
    if (std::hypot(dx, dy) < 8.0 || !recadrage_->actif()) return;
    // The line's angle on screen (y downwards), folded into -90..90.
    double t = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (t > 90.0) t -= 180.0;
    if (t < -90.0) t += 180.0;
    const double correction = std::abs(t) <= 45.0 ? -t : (t > 0.0 ? 90.0 - t : -90.0 - t);
    Geometrie& g = recadrage_->brouillon();
    g.angleDeg = std::clamp(g.angleDeg + correction, -45.0, 45.0);
    recadrage_->limiterCadreSiDemande();
    if (recadrage_->page().redressement != nullptr) {
        const bool avant = synchronisationControles_;
        synchronisationControles_ = true;
        recadrage_->page().redressement->setValue(g.angleDeg);
        synchronisationControles_ = avant;
    }
    validerGesteGeometrie(tr("Redressement"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

void DevelopView::reinitialiserGeometrie() {
    if (!recadrage_->actif()) enterCropMode();
    if (!recadrage_->actif()) return;
    Geometrie& g = recadrage_->brouillon();
    const bool limiter = g.limiterCadre;
    g = Geometrie();
    g.limiterCadre = limiter;
    recadrage_->poserOutilGuides(false);
    recadrage_->page().messageUpright.clear();
    recadrage_->page().guideSaisi = -1;
    recadrage_->limiterCadreSiDemande();
    syncCropControlsFromDraft();
    validerGesteGeometrie(tr("Réinitialiser le recadrage"));
    scheduleRender();
    scheduleDragPreview();
    update();
}

}  // namespace vantorel
