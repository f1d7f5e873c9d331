#pragma once
// The one QApplication of the window tests: offscreen unless a platform is
// set, settings in a temporary INI folder, the program's data (the machine
// identity, ...) and caches (previews, thumbnails) in temporary folders of
// this process too, so that tests run side by side never share them and no
// run finds the caches of an earlier one, and the organisation and program
// names the window's settings live under.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "tests/ui/shell/temporaire_en_memoire.h"

namespace vantorel::testsfenetre {

inline QApplication& application() {
    static QApplication* app = [] {
        if (auto* existante = qobject_cast<QApplication*>(QCoreApplication::instance())) return existante;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        static QTemporaryDir donnees;
        static QTemporaryDir caches;
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(caches.path()));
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
