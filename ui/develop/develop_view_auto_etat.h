#pragma once
// The state of the develop view's automatic edits on the open photo (the
// learned mode and base, the Auto, its calibration) and of the accent's
// analysis, with the tasks they run on. UI thread.

#include <QObject>
#include <QString>

#include <limits>

#include "ui/tasks/taches.h"

namespace vantorel {

// What the accent's analysis found: the automatic base's exposure,
// temperature and tint.
struct ResultatAnalyseAccent {
    bool ok = false;
    double exposition = 0;
    double temperature = 0;
    double teinte = 0;
};

class EtatAutoVue : public QObject {
public:
    explicit EtatAutoVue(QObject* parent) : QObject(parent), tacheModeAuto(this), tacheAccent(this) {}

    // The learned mode or base.
    bool modeAutoBaseSeule = false;
    bool modeAutoEnCours = false;
    quint64 photoModeAuto = 0;
    quint64 relueModeAuto = 0;
    // The Auto.
    bool autoEnCours = false;
    quint64 photoAuto = 0;
    quint64 relueAuto = 0;
    int relancesAuto = 0;
    // The calibration.
    bool calageEnCours = false;
    quint64 photoCalage = 0;
    quint64 catalogueCalageGen = 0;
    QString catalogueCalage;
    // The accent's analysis.
    bool analyseAccentEnCours = false;
    quint64 generationAnalyseAccent = 0;
    quint64 echecAnalyseAccent = std::numeric_limits<quint64>::max();

    // Declared last: destroyed first, their work cancelled and waited for
    // while the state above still exists.
    taches::DerniereTache tacheModeAuto;
    taches::DerniereTache tacheAccent;
};

// The Auto and calibration tasks of every view: two at most at once, in the
// whole process. Their results reach the application's thread; each task
// delivers to its view only while that view lives.
taches::GroupeTaches& groupeTachesAuto();

}  // namespace vantorel
