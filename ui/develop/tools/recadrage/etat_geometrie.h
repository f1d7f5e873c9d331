#pragma once
// What the develop view keeps of its line analyses: the automatic
// straightening and the upright analysis running as window tasks, the
// analysis held for one photo and orientation, and the guides' magnifier.
// Interface thread only; the tasks work on their own copies.

#include <QRect>

#include <memory>

#include "engine/model/detail_groups.h"
#include "engine/model/develop_params.h"
#include "engine/ops/geometry/upright.h"
#include "ui/tasks/taches.h"

namespace vantorel {

struct EtatGeometrie {
    // A newer straightening supersedes the running one.
    std::unique_ptr<taches::DerniereTache> tacheRedressement;
    quint64 photoRedressement = 0;       // photo generation when straightening started
    quint64 relectureRedressement = 0;   // re-read generation then

    std::unique_ptr<taches::DerniereTache> tacheUpright;
    int modeUprightDemande = 0;
    quint64 photoDemandeUpright = 0;
    int orientationDemandeUpright = -1;
    engine::ops::UprightResult analyseUpright;
    bool analyseUprightValide = false;
    quint64 photoAnalyseUpright = 0;
    int orientationAnalyseUpright = -1;
    int analysesUpright = 0;  // analyses started, for the tests

    QRect rectLoupe;
};

// quarterTurns + 4 flipH + 8 flipV: an analysis holds for one key.
inline int cleOrientation(const engine::DevelopParams::Geometry& g) {
    return g.quarterTurns + (g.flipH ? 4 : 0) + (g.flipV ? 8 : 0);
}

}  // namespace vantorel
