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
#include "ui/develop/tools/correcteur/repere_correcteur.h"
#include "ui/tasks/taches.h"

class QLabel;
class QPushButton;

namespace vantorel {

class EtatCorrecteurVue : public QObject {
public:
    explicit EtatCorrecteurVue(QObject* parent) : QObject(parent) {}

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
