#pragma once
// The one application of a test program: a QApplication on the offscreen
// platform unless the environment names another, made at the first call and
// kept to the end of the process (Qt wants exactly one). The widget tests of
// a program call it instead of making their own.

#include <QApplication>

#include <cerrno>

namespace arl_essai {

inline QApplication& application() {
    if (auto* deja = qobject_cast<QApplication*>(QCoreApplication::instance())) return *deja;
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = {program_invocation_short_name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace arl_essai
