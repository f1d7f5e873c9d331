// The white-balance tool on a session, without the view: no temperature
// estimate exists nor runs before its job, and a photo change keeps it so.

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"

namespace vantorel {
namespace {

class OutilBalanceBlancsTest : public arl_dev::DevTest {};

TEST_F(OutilBalanceBlancsTest, NoEstimateBeforeItsJob) {
    DevelopSession session;
    OutilBalanceBlancs outil(session);
    for (int passage = 0; passage < 2; ++passage) {
        SCOPED_TRACE(passage);
        EXPECT_FALSE(outil.estimationValide());
        EXPECT_FALSE(outil.estimationEnCours());
        EXPECT_DOUBLE_EQ(outil.temperatureEstimee(), 0.0);
        outil.oublierEstimation();
    }
}

}  // namespace
}  // namespace vantorel
