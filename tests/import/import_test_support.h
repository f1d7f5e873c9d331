#pragma once
// The one application of the import tests, its settings in a folder of its
// own, made at first use.

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace arl_import {

inline QGuiApplication& application() {
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        static int argc = 1;
        static char arg0[] = "vt_import_tests";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QGuiApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("import"));
        return a;
    }();
    return *app;
}

}  // namespace arl_import
