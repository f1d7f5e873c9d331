// A task still on Qt's global pool when the last test ends is waited for
// before the program's static objects are destroyed.
#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vantorel {
namespace {

// Destroyed with the program's statics; a task that finds it gone would be
// reading freed memory, and says so by aborting the program.
struct TemoinStatique {
    std::atomic<bool> detruit{false};
    std::atomic<bool> tacheEnCours{false};
    ~TemoinStatique() {
        detruit = true;
        // A task still running looks within its next step, and aborts.
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (tacheEnCours.load() && std::chrono::steady_clock::now() < limite)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

TemoinStatique& temoin() {
    static TemoinStatique t;
    return t;
}

TEST(FinDesTaches, ATaskStillRunningWhenTheTestsEndFinishesBeforeStaticsGo) {
    static int argc = 1;
    static char nom[] = "fin_des_taches";
    static char* argv[] = {nom, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);  // kept, as test programs do
    TemoinStatique& t = temoin();
    t.tacheEnCours = true;
    QThreadPool::globalInstance()->start([&t] {
        struct Fin {
            TemoinStatique& t;
            ~Fin() { t.tacheEnCours = false; }
        } fin_{t};
        const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < fin) {
            if (t.detruit.load()) {
                std::fputs("a pool task outlived the program's statics\n", stderr);
                std::abort();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    SUCCEED();
}

}  // namespace
}  // namespace vantorel
