// The tether tests' application (offscreen, private settings) and helpers.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace arl_tether {

inline int gArgc = 1;
inline char gArg0[] = "vt_tether_tests";
inline char* gArgv[2] = {gArg0, nullptr};

inline QCoreApplication& application() {
    static QCoreApplication* app = [] {
        if (QCoreApplication::instance() != nullptr) return QCoreApplication::instance();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        QCoreApplication* a = new QGuiApplication(gArgc, gArgv);  // kept to the end, as test programs do
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("tether"));
        return a;
    }();
    return *app;
}

// Waits until spy holds at least n signals (also those emitted before the
// call, which QSignalSpy::wait would miss).
inline bool auMoins(QSignalSpy& spy, int n, int ms) {
    QDeadlineTimer limite(ms);
    while (spy.count() < n && !limite.hasExpired()) spy.wait(static_cast<int>(std::max<qint64>(1, std::min<qint64>(50, limite.remainingTime()))));
    return spy.count() >= n;
}

// Polls cond, handling events, until it holds or ms have passed. (QTRY_*
// report to QTest, not to GoogleTest.)
template <class F>
bool attendreQue(F cond, int ms) {
    QDeadlineTimer limite(ms);
    while (!cond()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace arl_tether
