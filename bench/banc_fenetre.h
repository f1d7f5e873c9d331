#pragma once
// The main() of the window benchmarks: offscreen, settings in a temporary
// folder, the benchmarks run inside an application of type App (a plain
// QApplication, or one that times its events) named `nom`. `fin` runs after
// the benchmarks, while the application still stands (the fixtures holding
// widgets go there).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>

namespace arlbench {

template <class App = QApplication>
int executerBancFenetre(int argc, char** argv, const char* nom, const std::function<void(App&)>& prete = {},
                        const std::function<void()>& fin = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    App application(argc, argv);
    application.setOrganizationName(QStringLiteral("ArdeluneBanc"));
    application.setApplicationName(QString::fromUtf8(nom));
    if (prete) prete(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (fin) fin();
    benchmark::Shutdown();
    return 0;
}

// Runs the event loop until `fini` holds, polling it every 200 µs: a
// thread the measured work shares its cores with. False after `ms`.
inline bool attendreEnSondant(const std::function<bool()>& fini, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!fini()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(200);
    }
    return true;
}

// Runs the event loop until `fini` holds, asleep between events as the
// program's own loop is: a loop that polls takes, on two cores, a share of
// the time the measured work needs. A timer wakes it every `pasMs` for what
// other threads change without sending an event. False after `ms`.
inline bool attendreEvenements(const std::function<bool()>& fini, int ms = 60000, int pasMs = 2) {
    QElapsedTimer t;
    t.start();
    QTimer reveil;
    reveil.start(pasMs);
    while (!fini()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace arlbench
