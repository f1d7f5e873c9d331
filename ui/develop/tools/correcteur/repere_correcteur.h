#pragma once
// Where the heal tool's spots are on the canvas: the geometry of the picture
// shown, the base image's size and the target rectangle, read once per paint
// or gesture. Base: 0..1 over the develop base image, before geometry, where
// spots and dust candidates live; screen: widget pixels. The mappings fail
// (false) without a base image or for points outside the image.

#include <QPointF>
#include <QRect>

#include "engine/model/develop_params.h"
#include "engine/ops/geometry/geometry.h"

namespace vantorel {

// What every mapping needs, read once per paint or gesture.
struct RepereCorrecteur {
    engine::DevelopParams::Geometry geometrie;
    int largeur = 0;  // base image
    int hauteur = 0;
    QRect rect;                             // heal target rectangle
    engine::ops::TrameVersRendu versRendu;  // prepared from the three above

    bool base() const { return largeur > 1 && hauteur > 1; }
    double aspect() const { return base() ? double(hauteur) / double(largeur) : 1.0; }

    bool versBase(const QPointF& p, QPointF* q) const {
        if (!base() || q == nullptr || rect.isEmpty() || !rect.contains(p.toPoint())) return false;
        const double u = (p.x() - rect.left()) / rect.width();
        const double v = (p.y() - rect.top()) / rect.height();
        double x = 0.0, y = 0.0;
        if (!engine::ops::pointTrameDepuisRendu(geometrie, largeur, hauteur, u, v, &x, &y)) return false;
        *q = QPointF(x, y);
        return true;
    }
    bool versEcran(const QPointF& q, QPointF* p) const {
        if (!base() || p == nullptr || rect.isEmpty()) return false;
        double u = 0.0, v = 0.0;
        if (!versRendu.dansUnite(q.x(), q.y(), &u, &v)) return false;
        *p = QPointF(rect.left() + u * rect.width(), rect.top() + v * rect.height());
        return true;
    }
    bool cercle(const QPointF& c, double rayon, QPointF* centre, double* rayonEcran) const {
        if (!base() || centre == nullptr || rayonEcran == nullptr || rect.isEmpty()) return false;
        double u = 0.0, v = 0.0, r = 0.0;
        if (!versRendu.cercle(c.x(), c.y(), rayon, rect.width(), rect.height(), &u, &v, &r)) return false;
        *centre = QPointF(rect.left() + u * rect.width(), rect.top() + v * rect.height());
        *rayonEcran = r;
        return true;
    }
};

}  // namespace vantorel
