// The white balance's temperature estimate.

#include "ui/develop/tools/outil_balance_blancs.h"

#include "ui/develop/develop_session.h"

namespace vantorel {

OutilBalanceBlancs::OutilBalanceBlancs(DevelopSession& session, QObject* parent) : QObject(parent), session_(session) {}

OutilBalanceBlancs::~OutilBalanceBlancs() = default;

void OutilBalanceBlancs::oublierEstimation() {
    temperatureEstimee_ = 0.0;
    estimationValide_ = false;
    estimationEnCours_ = false;
}

}  // namespace vantorel
