#pragma once
// What the develop view keeps of the heal tool beyond the tool's own state
// (ui/develop/tools/correcteur/outil_correcteur.h): the source attempts, and the sensor
// dust detection with its candidates and the heal page's dust section.

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

#include <limits>
#include <vector>

#include "engine/model/retouch_groups.h"
#include "engine/ops/geometry/geometry.h"
#include "ui/develop/develop_view.h"
#include "ui/tasks/taches.h"

class QLabel;
class QPushButton;

namespace vantorel {

// What every mapping needs, read once per paint or gesture.
struct DevelopView::RepereCorrecteur {
    engine::DevelopParams::Geometry geometrie;
    int largeur = 0;  // base image
    int hauteur = 0;
    QRect rect;       // heal target rectangle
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
        if (!versRendu.cercle(c.x(), c.y(), rayon, rect.width(), rect.height(), &u, &v, &r))
            return false;
        *centre = QPointF(rect.left() + u * rect.width(), rect.top() + v * rect.height());
        *rayonEcran = r;
        return true;
    }
};

class EtatCorrecteurVue : public QObject {
public:
    explicit EtatCorrecteurVue(QObject* parent) : QObject(parent) {}

    // Incremented before each source refresh, reset when a stroke is added.
    int essaisSource = 0;

    // ---- Dust
    static constexpr quint64 kAucune = std::numeric_limits<quint64>::max();
    // The detection, one at a time: a request made while one runs is ignored.
    taches::DerniereTache detection{this};
    quint64 generationDetection = kAucune;  // photo generation of the last detection started
    quint64 generationResultats = kAucune;  // photo generation the candidates belong to
    std::vector<engine::HealSpot> candidats;
    std::vector<bool> gardes;
    QString info;
    DevelopView::DetecteurPoussieres detecteur;
    QPushButton* boutonDetecter = nullptr;
    QPushButton* boutonAppliquer = nullptr;
    QLabel* libelleInfo = nullptr;
};

}  // namespace vantorel
