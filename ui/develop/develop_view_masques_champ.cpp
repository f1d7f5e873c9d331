// The selected mask's field over the photo, its key, and the thumbnails of
// the mask list.

#include <QColor>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/tools/masques/champ_masque.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {

// Works on the selected mask only, for a size in logical pixels, and returns a null image when
// there is no valid selection, a side is below 1 or the weights cannot be computed. Callers that
// want another mask must select it first, as vignettesMasques does.
QImage DevelopView::rasterizeMaskField(const QSize& taille) const {
    if (!maskSelValid() || taille.width() < 1 || taille.height() < 1) return {};
    const engine::LocalMask& m = session_.params().masks[size_t(maskSel())];
    const double dpr = devicePixelRatioF();
    const int w0 = std::max(1, int(std::lround(taille.width() * dpr)));
    const int h0 = std::max(1, int(std::lround(taille.height() * dpr)));
    // The longer side is capped at 1536 with the proportions kept, and small fields are not
    // enlarged. A 2000 x 1000 size at ratio 2 gives 4000 x 2000, so s is 0.384 and the field is
    // 1536 x 768.
    const double s = std::min(1536.0 / std::max(w0, h0), 1.0);
    const int w = std::max(2, int(std::lround(s * w0)));
    const int h = std::max(2, int(std::lround(s * h0)));

    // Scratch planes kept between calls (UI thread): no page faults per field.
    static thread_local champ::Echantillons e;
    static thread_local std::vector<float> poids;
    // Empties what the previous mask left. If samples are needed but no picture is rendered yet, e
    // is still passed on, and must then be empty rather than stale.
    e.px.clear();
    e.dedans.clear();
    const bool besoin = champ::besoinEchantillons(m);
    if (besoin && !rendus_->image().isNull()) {
        int sw = rendus_->image().width();
        int sh = rendus_->image().height();
        // The geometry is computed on the base's dimensions when it has at least 2 pixels each
        // way, else on the displayed image's; the pixels themselves come from the displayed image
        // in both cases.
        if (const auto& base = rendus_->base(); base && base->width >= 2 && base->height >= 2) {
            sw = base->width;
            sh = base->height;
        }
        const QImage& affichee = rendus_->image();
        // The sampler reads raw 32-bit pixels, so other formats are converted first. RGB32 and
        // ARGB32 share the same channel layout and are used as they are. The stride is passed in
        // pixels, hence the division by 4.
        const QImage img = (affichee.format() == QImage::Format_RGB32 || affichee.format() == QImage::Format_ARGB32)
                               ? affichee
                               : affichee.convertToFormat(QImage::Format_RGB32);
        // pointRenduDepuisTrameLibre with its matrix and crop prepared once.
        const engine::ops::TrameVersRendu versRendu(session_.params().geometry, sw, sh);
        champ::echantillonner(reinterpret_cast<const std::uint32_t*>(img.constBits()), img.width(), img.height(),
                              int(img.bytesPerLine() / 4), w, h,
                              [&versRendu](double u, double v, double* x, double* y) {
                                  return versRendu.libre(u, v, x, y);
                              }, e);
    }
    if (!champ::poidsChamp(m, w, h, besoin ? &e : nullptr, poids)) return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    champ::teinter(poids, m.opacity, reinterpret_cast<std::uint32_t*>(image.bits()), w, h,
                   int(image.bytesPerLine() / 4));
    return image;
}

// Serves as the cache key of vignettesMasques, so whatever changes the look of the field has to be
// folded in, or an old thumbnail would be reused. The requested size is not part of it, and the
// pixel ratio is added by the caller.
quint64 DevelopView::maskFieldFingerprint() const {
    if (!maskSelValid()) return champ::kGraine;
    const engine::LocalMask& m = session_.params().masks[size_t(maskSel())];
    std::uint64_t h = champ::empreinteMasque(m, maskSel());
    // A mask that needs no samples keeps its key when the picture changes. For the others, the
    // shift by 11 cuts the 64-bit image key to 53 bits, which a double holds exactly.
    if (champ::besoinEchantillons(m)) {
        // The samples follow the picture on screen and its geometry.
        h = champ::plier(h, double(quint64(rendus_->image().cacheKey()) >> 11));
        const auto& g = session_.params().geometry;
        for (double v : {double(g.quarterTurns), g.flipH ? 1.0 : 0.0, g.flipV ? 1.0 : 0.0, g.angleDeg, g.cropLeft,
                         g.cropTop, g.cropRight, g.cropBottom, g.perspVert, g.perspHorz, double(g.upright), g.rotation,
                         g.aspect, g.echelle, g.decalageX, g.decalageY})
            h = champ::plier(h, v);
        for (double v : g.uprightH) h = champ::plier(h, v);
    }
    return h;
}

// A depth mask is excluded whatever the overlay state. For the others one reason is enough,
// including a fade that has not yet run out.
bool DevelopView::maskFieldVisible() const {
    if (!maskSelValid()) return false;
    if (session_.params().masks[size_t(maskSel())].type == engine::LocalMask::Type::Depth) return false;
    return maskOverlayShown() || maskPulse() || maskDragHandle() != 0 || calques_->fonduMaskField().valeur() > 0.004;
}

QList<QImage> DevelopView::vignettesMasques() {
    QList<QImage> sortie;
    // Both the fingerprint and the rasterizer read the current selection, so the loop selects each
    // mask in turn; the saved index has to be put back before returning.
    const int sauvee = masques_->selectionne();
    const auto& masks = session_.params().masks;
    QList<EtatMasquesVue::Vignette> cache;
    for (int i = 0; i < int(masks.size()); ++i) {
        masques_->selectionner(i);
        std::uint64_t cle = maskFieldFingerprint();
        // The thumbnail is 32 logical pixels wide, so 64 real ones at ratio 2: moving to another
        // screen density needs a new image.
        cle = champ::plier(cle, devicePixelRatioF());
        if (masks[size_t(i)].type == engine::LocalMask::Type::Depth) {
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.map))));
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.mapHash))));
        }
        QImage vignette;
        // A separate flag rather than a null test, because a failed field is cached as a null
        // image too and is not recomputed until its key changes.
        bool trouvee = false;
        for (const auto& v : masquesVue_->vignettes)
            if (v.empreinte == cle) {
                vignette = v.image;
                trouvee = true;
                break;
            }
        if (!trouvee) {
            const QImage champ = rasterizeMaskField(QSize(32, 32));
            if (!champ.isNull()) {
                vignette = QImage(champ.size(), QImage::Format_ARGB32);
                for (int y = 0; y < champ.height(); ++y) {
                    const QRgb* s = reinterpret_cast<const QRgb*>(champ.constScanLine(y));
                    QRgb* d = reinterpret_cast<QRgb*>(vignette.scanLine(y));
                    for (int x = 0; x < champ.width(); ++x) {
                        const int a = qAlpha(s[x]);
                        // Turns the tint into a light grey whose alpha is stretched so faint masks
                        // stay readable at this size: 40 becomes 127, and 80 or more becomes 255.
                        d[x] = qRgba(244, 244, 244, a < 80 ? a * 255 / 80 : 255);
                    }
                }
            }
        }
        cache.append({cle, vignette});
        sortie.append(vignette);
    }
    masques_->selectionner(sauvee);
    // The new cache holds only the masks just walked through, so entries of deleted or changed
    // masks drop out.
    masquesVue_->vignettes = cache;
    return sortie;
}

void DevelopView::actualiserVignettesMasques() {
    // The thumbnails are computed only if the list panel exists.
    if (MaskLayersPanel* panneau = masquesVue_->controles.panneau) panneau->setThumbnails(vignettesMasques());
}

}  // namespace vantorel
