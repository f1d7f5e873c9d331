#pragma once
// The main() of the window benchmarks: offscreen, settings in a temporary
// folder, the benchmarks run inside an application of type App (a plain
// QApplication, or one that times its events) named `nom`. `fin` runs after
// the benchmarks, while the application still stands (the fixtures holding
// widgets go there).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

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

}  // namespace arlbench
