// The selected mask's field over the photo, its key, and the thumbnails of
// the mask list.

#include <QColor>

#include <algorithm>
#include <cmath>

#include "engine/ops/geometry/geometry.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/champ_masque.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/mask_layers_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/outil_masques.h"

namespace vantorel {

namespace {

// The display image read at each field pixel's place on the rendered
// picture. The free-frame to render mapping is taken exactly at grid nodes
// 8 pixels apart and interpolated linearly between them (the mapping is
// smooth; the error stays well under a field pixel).
champ::Echantillons echantillonner(const QImage& affichee, const engine::DevelopParams::Geometry& g, int sw, int sh,
                                   int w, int h) {
    champ::Echantillons e;
    if (affichee.isNull()) return e;
    const QImage img = (affichee.format() == QImage::Format_RGB32 || affichee.format() == QImage::Format_ARGB32)
                           ? affichee
                           : affichee.convertToFormat(QImage::Format_RGB32);
    constexpr int kPas = 8;
    const int gw = (w - 1 + kPas - 1) / kPas + 1;
    const int gh = (h - 1 + kPas - 1) / kPas + 1;
    std::vector<double> nx(size_t(gw) * gh), ny(size_t(gw) * gh);
    const auto noeud = [&](int k, int n) { return std::min(k * kPas, n - 1); };
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const double u = (noeud(i, w) + 0.5) / w;
            const double v = (noeud(j, h) + 0.5) / h;
            double x = 0, y = 0;
            if (!engine::ops::pointRenduDepuisTrameLibre(g, sw, sh, u, v, &x, &y)) x = y = -1e9;
            nx[size_t(j) * gw + i] = x;
            ny[size_t(j) * gw + i] = y;
        }
    const size_t n = size_t(w) * h;
    e.rgb.resize(n * 3);
    e.dedans.assign(n, 0);
    const int iw = img.width();
    const int ih = img.height();
    for (int y = 0; y < h; ++y) {
        const int j0 = std::min(y / kPas, gh - 1);
        const int j1 = std::min(j0 + 1, gh - 1);
        const int ya = noeud(j0, h), yb = noeud(j1, h);
        const double ty = yb > ya ? double(y - ya) / (yb - ya) : 0.0;
        for (int x = 0; x < w; ++x) {
            const int i0 = std::min(x / kPas, gw - 1);
            const int i1 = std::min(i0 + 1, gw - 1);
            const int xa = noeud(i0, w), xb = noeud(i1, w);
            const double tx = xb > xa ? double(x - xa) / (xb - xa) : 0.0;
            const auto mix = [&](const std::vector<double>& t) {
                const double a = t[size_t(j0) * gw + i0] * (1 - tx) + t[size_t(j0) * gw + i1] * tx;
                const double b = t[size_t(j1) * gw + i0] * (1 - tx) + t[size_t(j1) * gw + i1] * tx;
                return a * (1 - ty) + b * ty;
            };
            const double rx = mix(nx);
            const double ry = mix(ny);
            const size_t k = size_t(y) * w + x;
            if (!(rx >= 0 && rx < 1 && ry >= 0 && ry < 1)) {
                e.rgb[k * 3] = e.rgb[k * 3 + 1] = e.rgb[k * 3 + 2] = 0.0f;
                continue;
            }
            const int px = std::min(int(rx * iw), iw - 1);
            const int py = std::min(int(ry * ih), ih - 1);
            const QRgb c = reinterpret_cast<const QRgb*>(img.constScanLine(py))[px];
            e.rgb[k * 3] = float(qRed(c)) / 255.0f;
            e.rgb[k * 3 + 1] = float(qGreen(c)) / 255.0f;
            e.rgb[k * 3 + 2] = float(qBlue(c)) / 255.0f;
            e.dedans[k] = 1;
        }
    }
    return e;
}

}  // namespace

QImage DevelopView::rasterizeMaskField(const QSize& taille) const {
    if (!maskSelValid() || taille.width() < 1 || taille.height() < 1) return {};
    const engine::LocalMask& m = session_.params().masks[size_t(maskSel())];
    const double dpr = devicePixelRatioF();
    const int w0 = std::max(1, int(std::lround(taille.width() * dpr)));
    const int h0 = std::max(1, int(std::lround(taille.height() * dpr)));
    const double s = std::min(1536.0 / std::max(w0, h0), 1.0);
    const int w = std::max(2, int(std::lround(s * w0)));
    const int h = std::max(2, int(std::lround(s * h0)));

    champ::Echantillons e;
    const bool besoin = champ::besoinEchantillons(m);
    if (besoin && !rendus_->image().isNull()) {
        int sw = rendus_->image().width();
        int sh = rendus_->image().height();
        if (const auto& base = rendus_->base(); base && base->width >= 2 && base->height >= 2) {
            sw = base->width;
            sh = base->height;
        }
        e = echantillonner(rendus_->image(), session_.params().geometry, sw, sh, w, h);
    }
    std::vector<float> poids;
    if (!champ::poidsChamp(m, w, h, besoin ? &e : nullptr, poids)) return {};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    champ::teinter(poids, m.opacity, reinterpret_cast<std::uint32_t*>(image.bits()), w, h,
                   int(image.bytesPerLine() / 4));
    return image;
}

quint64 DevelopView::maskFieldFingerprint() const {
    if (!maskSelValid()) return champ::kGraine;
    const engine::LocalMask& m = session_.params().masks[size_t(maskSel())];
    std::uint64_t h = champ::empreinteMasque(m, maskSel());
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

bool DevelopView::maskFieldVisible() const {
    if (!maskSelValid()) return false;
    if (session_.params().masks[size_t(maskSel())].type == engine::LocalMask::Type::Depth) return false;
    return maskOverlayShown() || maskPulse() || maskDragHandle() != 0 || calques_->fonduMaskField().valeur() > 0.004;
}

QList<QImage> DevelopView::vignettesMasques() {
    QList<QImage> sortie;
    const int sauvee = masques_->selectionne();
    const auto& masks = session_.params().masks;
    QList<EtatMasquesVue::Vignette> cache;
    for (int i = 0; i < int(masks.size()); ++i) {
        masques_->selectionner(i);
        std::uint64_t cle = maskFieldFingerprint();
        cle = champ::plier(cle, devicePixelRatioF());
        if (masks[size_t(i)].type == engine::LocalMask::Type::Depth) {
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.map))));
            cle = champ::plier(cle, double(qHash(QByteArray::fromStdString(masks[size_t(i)].depth.mapHash))));
        }
        QImage vignette;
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
                        d[x] = qRgba(244, 244, 244, a < 80 ? a * 255 / 80 : 255);
                    }
                }
            }
        }
        cache.append({cle, vignette});
        sortie.append(vignette);
    }
    masques_->selectionner(sauvee);
    masquesVue_->vignettes = cache;
    return sortie;
}

void DevelopView::actualiserVignettesMasques() {
    if (MaskLayersPanel* panneau = masquesVue_->controles.panneau) panneau->setThumbnails(vignettesMasques());
}

}  // namespace vantorel
