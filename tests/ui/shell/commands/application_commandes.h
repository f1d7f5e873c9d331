#pragma once
// One QApplication for the commands tests (offscreen unless the caller chose
// a platform), with the settings in a temporary INI store and a fixed
// XDG_CONFIG_HOME, emptied before and after each test.

#include "tests/ui/shell/temporaire_en_memoire.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace arl_commandes {

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir dossier;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dossier.path() + QStringLiteral("/config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossier.path()));
        QDir().mkpath(dossier.path() + QStringLiteral("/config"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossier.path() + QStringLiteral("/config"));
        static int argc = 1;
        static char arg0[] = "vt_ui_shell_commands_tests";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("commandes"));
        return a;
    }();
    return *app;
}

// Empty settings and the classic tokens for each test.
class CommandesTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
        vantorel::theme::detail::gTheme = 0;
        vantorel::theme::detail::gJetons = vantorel::theme::jetonsClassiques();
    }
    void TearDown() override { QSettings().clear(); }
};

} // namespace arl_commandes
