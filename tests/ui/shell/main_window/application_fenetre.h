#pragma once
// The one QApplication of the window tests: offscreen unless a platform is
// set, settings in a temporary INI folder, the organisation and program
// names the window's settings live under.

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace vantorel::testsfenetre {

inline QApplication& application() {
    static QApplication* app = [] {
        if (auto* existante = qobject_cast<QApplication*>(QCoreApplication::instance())) return existante;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        static int argc = 1;
        static char nom[] = "vt_ui_shell_tests";
        static char* argv[] = {nom, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("fenetre"));
        return a;
    }();
    return *app;
}

}  // namespace vantorel::testsfenetre
