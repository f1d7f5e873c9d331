/*
 * Paints back to front: tile, disc, grains clipped to the disc, then the bar. The widget's paint
 * handler only forwards to the static peindre, which can also serve another painter. The grains
 * come from a small generator restarted from a fixed seed at each call, so no state is kept
 * between paints.
 */
#include "ui/library/views/embleme_ardelune.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel {

namespace {
// Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
std::uint32_t emblemePas(std::uint32_t g) { return g * 1664525u + 1013904223u; }
// Keeps the top 24 bits, as the low bits of such a generator repeat quickly; the result lies in
// [0, 1).
double emblemeU(std::uint32_t v) { return double(v >> 8) / 16777216.0; }
}  // namespace

EmblemeArdelune::EmblemeArdelune(int taille, QWidget* parent) : QWidget(parent), taille_(taille) {
    setFixedSize(taille, taille);
    setAttribute(Qt::WA_TranslucentBackground);
}

void EmblemeArdelune::paintEvent(QPaintEvent*) {
    QPainter p(this);
    peindre(p, taille_);
}

void EmblemeArdelune::peindre(QPainter& p, int s) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const double c = s / 2.0, r = 0.365 * s;
    QLinearGradient tuile(0.5, 0.5, 0.5, s - 0.5);
    tuile.setColorAt(0, QColor(0x1d, 0x1e, 0x23));
    tuile.setColorAt(1, QColor(0x0e, 0x0f, 0x12));
    p.setPen(QPen(QColor(0x33, 0x34, 0x3c), 1));
    p.setBrush(tuile);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), 0.225 * s, 0.225 * s);
    QRadialGradient disque(QPointF(c - 0.28 * r, c - 0.4 * r), 1.9 * r);
    disque.setColorAt(0, QColor(0xf4, 0xf5, 0xf8));
    disque.setColorAt(0.5, QColor(0xc8, 0xcc, 0xd5));
    disque.setColorAt(0.85, QColor(0x8b, 0x8f, 0x9a));
    disque.setColorAt(1, QColor(0x70, 0x74, 0x7f));
    p.setPen(QPen(QColor(0x6b, 0x6f, 0x79), 1));
    p.setBrush(disque);
    p.drawEllipse(QPointF(c, c), r, r);
    p.setPen(Qt::NoPen);
    QPainterPath clip;
    clip.addEllipse(QPointF(c, c), 0.96 * r, 0.96 * r);
    p.setClipPath(clip, Qt::ReplaceClip);
    // Grain radii do not scale with s: they run from 0.35 up to 1.25 above 55, up to 0.95
    // otherwise.
    const double k = s > 55 ? 0.9 : 0.6;
    std::uint32_t g = 0x41524E31u;
    for (int i = 0; i < 34; ++i) {
        const std::uint32_t a = emblemePas(g), b = emblemePas(a), e = emblemePas(b), d = emblemePas(e);
        g = d;
        // The square root spreads the grains evenly over the disc's area; without it they would
        // crowd the centre.
        const double theta = emblemeU(a) * 6.2831853, l = r * std::sqrt(emblemeU(b)) * 0.94;
        const double rho = 0.35 + emblemeU(e) * k;
        QColor grain(0x0e, 0x0e, 0x11);
        grain.setAlphaF(float(0.3 + 0.4 * emblemeU(d)));
        p.setBrush(grain);
        p.drawEllipse(QPointF(c + l * std::cos(theta), c + l * std::sin(theta)), rho, rho);
    }
    // The grain clip would hide the bar: at s = 200 it ends near y = 170, while the bar starts at
    // 173.
    p.setClipping(false);
    QLinearGradient barre(0.3 * s, 0, 0.7 * s, 0);
    QColor reflet(0x9a, 0xa0, 0xac);
    reflet.setAlphaF(0);
    barre.setColorAt(0, reflet);
    reflet.setAlphaF(0.55f);
    barre.setColorAt(0.5, reflet);
    reflet.setAlphaF(0);
    barre.setColorAt(1, reflet);
    p.setBrush(barre);
    p.drawRoundedRect(QRectF(0.3 * s, 0.865 * s, 0.4 * s, std::max(0.012 * s, 1.0)), 1, 1);
    p.restore();
}

}  // namespace vantorel
