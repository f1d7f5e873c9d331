// Linked into every test program: once all tests have run, the tasks still
// on Qt's global pool are waited for before the program exits. A test
// program keeps its application object to the end and never destroys it,
// so nothing else would wait for them; a task still running while static
// objects are destroyed (a look cache, a settings text) would free them
// twice.
#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

class FinDesTaches : public ::testing::Environment {
public:
    void TearDown() override {
        if (QCoreApplication::instance() == nullptr) return;
        // Bounded: a task that waits on the interface thread would never end.
        QThreadPool::globalInstance()->waitForDone(60000);
    }
};

[[maybe_unused]] ::testing::Environment* const kFinDesTaches = ::testing::AddGlobalTestEnvironment(new FinDesTaches);

}  // namespace
