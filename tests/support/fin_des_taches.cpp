// Linked into every test program: once all tests have run, the tasks still
// on the named pools and on Qt's global pool are waited for before the
// program exits. A test program keeps its application object to the end and
// never destroys it, so nothing else would wait for them; a task still
// running while static objects are destroyed (a look cache, a settings text)
// would free them twice.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "ui/tasks/taches.h"

namespace {

class FinDesTaches : public ::testing::Environment {
public:
    void TearDown() override {
        if (QCoreApplication::instance() == nullptr) return;
        // Bounded: a task that waits on the interface thread would never end.
        vantorel::taches::attendreTout(60000);
    }
};

[[maybe_unused]] ::testing::Environment* const kFinDesTaches = ::testing::AddGlobalTestEnvironment(new FinDesTaches);

}  // namespace
