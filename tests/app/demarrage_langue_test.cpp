// Start-up's live language switch: offered while the window's loop runs,
// never in a snapshot run, and withdrawn when the loop has returned.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "app/startup.h"
#include "ui/shell/main_window.h"
#include "ui/shell/widgets/langue.h"

namespace vantorel {
namespace {

TEST(DemarrageLangue, SwitchOfferedDuringTheLoopExceptInSnapshotRuns) {
    static int argc = 1;
    static char nom[] = "ardelune-studio";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    std::unique_ptr<MainWindow> fenetre;
    for (const bool instantane : {true, false}) {
        SCOPED_TRACE(instantane);
        {
            const demarrage::BasculeLangueDemarrage bascule(fenetre, instantane);
            EXPECT_EQ(bool(langue::gesteBascule()), !instantane);
            // Without a window a request posts a switch that finds nothing.
            EXPECT_EQ(langue::demanderBascule(QStringLiteral("en")), !instantane);
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(langue::gesteBascule());
        EXPECT_FALSE(langue::demanderBascule(QStringLiteral("en")));
    }
}

}  // namespace
}  // namespace vantorel
