// The child program of the diagnostics tests: it crashes, freezes its UI
// thread or reports passages as asked, so that the test runner never does.
//   plantage <dossier> <cas>        cas: runtime_error, int, segv, segv-envoye, fpe, abort, deux, aucun
//   gel <journal> <ms> [seuil pile]  blocks the UI thread for ms under a watchdog
//   passage                          prints the marker before, while disarmed and armed
//   repos|repos-sans <ms> <journal>  an idle application's processor time, with or without the watchdog
#include "diag/passage.h"
#include "diag/plantage.h"
#include "diag/sentinelle_fil_ui.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Outside the anonymous namespace: exported, so stacks name them.
volatile int gZero = 0;
volatile std::uintptr_t gAdresseFautive = 0x10;

[[gnu::noinline]] void fauteALAdresse0x10() { *reinterpret_cast<volatile int*>(gAdresseFautive) = 1; }

[[gnu::noinline]] int diviserParZero() {
    volatile int a = 1;
    volatile int b = gZero;
    volatile int c = a / b;
    return c;
}

std::mutex gVerrou;
std::condition_variable gCondition;

// What the freeze log's stack must name.
[[gnu::noinline]] void bloquerFilInterface(int ms) {
    std::unique_lock verrou(gVerrou);
    gCondition.wait_until(verrou, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), [] { return false; });
}

namespace {

int planter(const std::string& dossier, const std::string& cas) {
    const rlimit sansCoeur{0, 0};
    setrlimit(RLIMIT_CORE, &sansCoeur);
    vantorel::plantage::installer(dossier, "9.9.9");
    vantorel::diag::armerSentinelle(true);
    vantorel::diag::noterPassage("essai\u00a0: avant le plantage");
    std::printf("%s\n", vantorel::plantage::cheminRapport().c_str());
    std::fflush(stdout);
    if (cas == "runtime_error") throw std::runtime_error("x");
    if (cas == "int") throw 7;
    if (cas == "segv") fauteALAdresse0x10();
    if (cas == "fpe") return diviserParZero();
    if (cas == "abort") std::raise(SIGABRT);
    if (cas == "segv-envoye") std::raise(SIGSEGV);
    if (cas == "deux") {
        // Several threads fault at the same moment.
        std::atomic<int> prets{0};
        std::vector<std::thread> fils;
        for (int i = 0; i < 4; ++i)
            fils.emplace_back([&] {
                ++prets;
                while (prets.load() < 4) {
                }
                fauteALAdresse0x10();
            });
        for (auto& f : fils) f.join();
    }
    return 0;
}

int geler(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString journal = QString::fromLocal8Bit(argv[2]);
    const int ms = std::atoi(argv[3]);
    const int seuil = argc > 5 ? std::atoi(argv[4]) : 0;
    const int pile = argc > 5 ? std::atoi(argv[5]) : 0;
    const int periode = argc > 6 ? std::atoi(argv[6]) : 500;
    auto* sentinelle = new vantorel::SentinelleFilUi(journal, periode, seuil, pile, &app);
    QTimer::singleShot(0, &app, [&] {
        // Two turns of the loop first, so the freeze starts from a seen heartbeat.
        const QDeadlineTimer limite(10000);
        const std::int64_t t0 = sentinelle->tours();
        // Each turn posts its heartbeat here: the loop sleeps until then.
        while (sentinelle->tours() < t0 + 2 && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        vantorel::diag::noterPassage("essai\u00a0: avant le blocage");
        bloquerFilInterface(ms);
        // The watchdog sees the heartbeats again at its next turns.
        const std::int64_t t1 = sentinelle->tours();
        while (sentinelle->tours() < t1 + 2 && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::quit();
    });
    return app.exec();
}

// The processor time of an idle application over `ms`, with or without the watchdog.
int repos(int argc, char** argv, bool avecSentinelle) {
    QCoreApplication app(argc, argv);
    if (avecSentinelle) new vantorel::SentinelleFilUi(QString::fromLocal8Bit(argv[3]), 500, 0, 0, &app);
    QTimer::singleShot(std::atoi(argv[2]), &app, &QCoreApplication::quit);
    app.exec();
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    const double ms = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    std::printf("cpu_ms=%.1f\n", ms);
    return 0;
}

int passages() {
    std::printf("%s\n", vantorel::diag::dernierPassage());
    vantorel::diag::noterPassage("essai\u00a0: désarmé");
    std::printf("%s\n", vantorel::diag::dernierPassage());
    vantorel::diag::armerSentinelle(true);
    vantorel::diag::noterPassage("essai\u00a0: armé");
    vantorel::diag::armerSentinelle(false);
    vantorel::diag::noterPassage("essai\u00a0: désarmé");
    std::printf("%s\n", vantorel::diag::dernierPassage());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "plantage") == 0) return planter(argv[2], argv[3]);
    if (argc >= 4 && std::strcmp(argv[1], "gel") == 0) return geler(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "passage") == 0) return passages();
    if (argc >= 4 && std::strcmp(argv[1], "repos") == 0) return repos(argc, argv, true);
    if (argc >= 4 && std::strcmp(argv[1], "repos-sans") == 0) return repos(argc, argv, false);
    std::fprintf(stderr, "usage : plantage|gel|passage ...\n");
    return 2;
}
