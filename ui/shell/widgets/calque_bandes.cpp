#include "ui/shell/widgets/calque_bandes.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vantorel::bandes {

void melanger(QPainter& p, const QPointF& origine, const QImage& image, const QList<QRect>& zones) {
    const double dpr = image.devicePixelRatio();
    // Pixel for pixel, smoothing changes nothing but keeps Qt off its direct
    // blend (onto a span path at about half its speed).
    const QTransform t = p.deviceTransform();
    const QPointF o = t.map(origine);
    const bool direct = t.type() <= QTransform::TxTranslate && o.x() == std::floor(o.x()) && o.y() == std::floor(o.y());
    const bool lisse = direct && p.testRenderHint(QPainter::SmoothPixmapTransform);
    if (lisse) p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& z : zones)
        for (int y = z.top(); y <= z.bottom(); y += kRangeesBande) {
            const QRect b(z.left(), y, z.width(), std::min(kRangeesBande, z.bottom() - y + 1));
            p.drawImage(origine + QPointF(b.left() / dpr, b.top() / dpr), image, b);
        }
    if (lisse) p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void remplir(QPainter& p, const QRectF& r, const QColor& couleur) {
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || p.testRenderHint(QPainter::Antialiasing)) {
        p.fillRect(r, couleur);
        return;
    }
    // The rows an aliased fill covers: its edges rounded, as Qt does.
    const QRectF n = r.normalized();
    const int haut = qRound(n.top() + t.dy()), bas = qRound(n.bottom() + t.dy());
    for (int y = haut; y < bas; y += kRangeesBande) {
        const int h = std::min(kRangeesBande, bas - y);
        p.fillRect(QRectF(n.left(), y - t.dy(), n.width(), h), couleur);
    }
}

QList<QRect> cellulesNonVides(const QImage& image) {
    QList<QRect> zones;
    if (image.isNull()) return zones;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) {
        zones.append(image.rect());
        return zones;
    }
    const int w = image.width(), h = image.height();
    const int cellules = (w + kLargeurCellule - 1) / kLargeurCellule;
    std::vector<int> premiere(static_cast<size_t>(cellules)), derniere(static_cast<size_t>(cellules));
    for (int y0 = 0; y0 < h; y0 += kHauteurCellule) {
        const int y1 = std::min(h, y0 + kHauteurCellule);
        std::fill(premiere.begin(), premiere.end(), INT_MAX);
        std::fill(derniere.begin(), derniere.end(), -1);
        for (int y = y0; y < y1; ++y) {
            const auto* ligne = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int c = 0; c < cellules; ++c) {
                const int x0 = c * kLargeurCellule, x1 = std::min(w, x0 + kLargeurCellule);
                std::uint32_t ou = 0;
                for (int x = x0; x < x1; ++x) ou |= ligne[x];
                if (ou != 0) {
                    premiere[size_t(c)] = std::min(premiere[size_t(c)], y);
                    derniere[size_t(c)] = y;
                }
            }
        }
        for (int c = 0; c < cellules;) {
            if (derniere[size_t(c)] < 0) {
                ++c;
                continue;
            }
            int haut = premiere[size_t(c)], bas = derniere[size_t(c)];
            int fin = c + 1;
            for (; fin < cellules && derniere[size_t(fin)] >= 0; ++fin) {
                haut = std::min(haut, premiere[size_t(fin)]);
                bas = std::max(bas, derniere[size_t(fin)]);
            }
            const int x0 = c * kLargeurCellule, x1 = std::min(w, fin * kLargeurCellule);
            zones.append(QRect(x0, haut, x1 - x0, bas - haut + 1));
            c = fin;
        }
    }
    return zones;
}

bool CalqueBandes::stable(std::uint64_t cle) {
    const bool meme = cle == derniere_;
    derniere_ = cle;
    peint_ = false;
    return meme;
}

void CalqueBandes::dessiner(std::uint64_t cle, const QPointF& origine, const QSize& pixels, double dpr,
                            const QTransform& t, const std::function<void(QPainter&)>& dessin) {
    oublier();
    if (pixels.isEmpty()) return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter q(&image);
        q.setTransform(t * QTransform::fromTranslate(-origine.x(), -origine.y()));
        dessin(q);
    }
    for (const QRect& z : cellulesNonVides(image)) {
        Bande b;
        b.image = image.copy(z);
        b.image.setDevicePixelRatio(dpr);
        b.position = origine + QPointF(z.left() / dpr, z.top() / dpr);
        bandes_.push_back(std::move(b));
    }
    cle_ = cle;
    pret_ = true;
}

void CalqueBandes::peindre(QPainter& p) {
    peint_ = true;
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Bande& b : bandes_) p.drawImage(b.position, b.image);
    p.restore();
}

void CalqueBandes::oublier() {
    bandes_.clear();
    pret_ = false;
}

std::int64_t CalqueBandes::pixelsGardes() const {
    std::int64_t n = 0;
    for (const Bande& b : bandes_) n += std::int64_t(b.image.width()) * b.image.height();
    return n;
}

}  // namespace vantorel::bandes
