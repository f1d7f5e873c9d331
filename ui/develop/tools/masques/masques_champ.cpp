// The selected mask's field over the photo, its key, and the thumbnails of
// the mask list.

#include <QColor>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/develop/tools/masques/champ_masque.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {

// Rasterises the selected mask's field at the logical size times the pixel ratio, with the longer
// side capped at 1536. The null image is the one failure signal: it comes back with no valid
// selection, with a side under 1, or when poidsChamp declines the mask, and vignettesMasques tests
// for it.
QImage OutilMasques::rasterizeMaskField(const QSize& taille) const {
    if (!selectionValide() || taille.width() < 1 || taille.height() < 1) return {};
    const engine::LocalMask& m = session().params().masks[size_t(selectionne())];
    const double dpr = ratioPixels();
    const int w0 = std::max(1, int(std::lround(taille.width() * dpr)));
    const int h0 = std::max(1, int(std::lround(taille.height() * dpr)));
    // The cap only shrinks: 2000x1000 at ratio 2 is 4000x2000, s is 0.384 and the field is
    // 1536x768. The minimum of 2 per side below catches very flat sizes, such as 4000x2, whose
    // height would round to 1.
    const double s = std::min(1536.0 / std::max(w0, h0), 1.0);
    const int w = std::max(2, int(std::lround(s * w0)));
    const int h = std::max(2, int(std::lround(s * h0)));

    // Scratch planes kept between calls (UI thread): no page faults per field.
    static thread_local champ::Echantillons e;
    static thread_local std::vector<float> poids;
    // The planes survive from the last call, perhaps for another mask. poidsChamp receives e
    // whenever samples are needed, even if no picture was there to fill it, so old samples must go
    // first.
    e.px.clear();
    e.dedans.clear();
    const bool besoin = champ::besoinEchantillons(m);
    if (besoin && rendus() && !rendus()->image().isNull()) {
        int sw = rendus()->image().width();
        int sh = rendus()->image().height();
        // The geometry mapping is built on the base's size when there is one, since the picture on
        // screen may have other dimensions.
        if (const auto& base = rendus()->base(); base && base->width >= 2 && base->height >= 2) {
            sw = base->width;
            sh = base->height;
        }
        const QImage& affichee = rendus()->image();
        // The sampler reads raw 32-bit words, so other formats are converted first. img also holds
        // a share of the pixels, which keeps constBits valid during the sampling.
        const QImage img = (affichee.format() == QImage::Format_RGB32 || affichee.format() == QImage::Format_ARGB32)
                               ? affichee
                               : affichee.convertToFormat(QImage::Format_RGB32);
        // pointRenduDepuisTrameLibre with its matrix and crop prepared once.
        const engine::ops::TrameVersRendu versRendu(session().params().geometry, sw, sh);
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

// Equal values mean the field need not be drawn again. Anything that changes the raster must be
// folded in here or by the caller, or vignettesMasques would reuse an old thumbnail. With nothing
// selected the bare seed is returned.
quint64 OutilMasques::maskFieldFingerprint() const {
    if (!selectionValide()) return champ::kGraine;
    const engine::LocalMask& m = session().params().masks[size_t(selectionne())];
    std::uint64_t h = champ::empreinteMasque(m, selectionne());
    if (champ::besoinEchantillons(m) && rendus()) {
        // The samples follow the picture on screen and its geometry.
        h = champ::plier(h, double(quint64(rendus()->image().cacheKey()) >> 11));
        const auto& g = session().params().geometry;
        // Every value passes through plier as a double, flags as 1 or 0. The order is part of the
        // key.
        for (double v : {double(g.quarterTurns), g.flipH ? 1.0 : 0.0, g.flipV ? 1.0 : 0.0, g.angleDeg, g.cropLeft,
                         g.cropTop, g.cropRight, g.cropBottom, g.perspVert, g.perspHorz, double(g.upright), g.rotation,
                         g.aspect, g.echelle, g.decalageX, g.decalageY})
            h = champ::plier(h, v);
        for (double v : g.uprightH) h = champ::plier(h, v);
    }
    return h;
}

// Depth masks have no field here. For the others the last condition keeps the field painted while
// its fade runs out, until the value drops to 0.004.
bool OutilMasques::maskFieldVisible() const {
    if (!selectionValide()) return false;
    if (session().params().masks[size_t(selectionne())].type == engine::LocalMask::Type::Depth) return false;
    return superposition() || etat_.pulse || partie() != 0 || (fondu() && fondu()->valeur() > 0.004);
}

// Fingerprint and raster both read the current selection, so the loop selects each mask in turn
// and restores the saved index at the end. Leaving the loop early would leave the user on another
// mask.
QList<QImage> OutilMasques::vignettesMasques() {
    QList<QImage> sortie;
    const int sauvee = selectionne();
    const auto& masks = session().params().masks;
    // Only entries met in this pass are kept, so thumbnails of deleted or changed masks drop out
    // of the cache.
    QList<EtatMasques::Vignette> cache;
    for (int i = 0; i < int(masks.size()); ++i) {
        selectionner(i);
        std::uint64_t cle = maskFieldFingerprint();
        cle = champ::plier(cle, ratioPixels());
        if (masks[size_t(i)].type == engine::LocalMask::Type::Depth) {
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.map))));
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.mapHash))));
        }
        QImage vignette;
        bool trouvee = false;
        for (const auto& v : etat_.vignettes)
            if (v.empreinte == cle) {
                vignette = v.image;
                trouvee = true;
                break;
            }
        // A separate flag is needed because a null thumbnail is a valid cached result; testing
        // isNull would rasterise such a mask on each call.
        if (!trouvee) {
            const QImage champ = rasterizeMaskField(QSize(32, 32));
            if (!champ.isNull()) {
                vignette = QImage(champ.size(), QImage::Format_ARGB32);
                for (int y = 0; y < champ.height(); ++y) {
                    const QRgb* s = reinterpret_cast<const QRgb*>(champ.constScanLine(y));
                    QRgb* d = reinterpret_cast<QRgb*>(vignette.scanLine(y));
                    for (int x = 0; x < champ.width(); ++x) {
                        const int a = qAlpha(s[x]);
                        // Only the tint's alpha is kept, as light grey, and stretched so faint
                        // areas show at this size: 40 becomes 127, and 80 or more becomes 255.
                        d[x] = qRgba(244, 244, 244, a < 80 ? a * 255 / 80 : 255);
                    }
                }
            }
        }
        // Null images are appended too, so position i in the result stays mask i.
        cache.append({cle, vignette});
        sortie.append(vignette);
    }
    selectionner(sauvee);
    etat_.vignettes = cache;
    return sortie;
}

void OutilMasques::actualiserVignettesMasques() {
    if (MaskLayersPanel* panneau = etat_.controles.panneau) panneau->setThumbnails(vignettesMasques());
}

}  // namespace vantorel
