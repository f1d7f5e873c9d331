#pragma once
// One QApplication for the preferences tests (offscreen), with the settings
// in an INI store under XDG_CONFIG_HOME, XDG_CACHE_HOME and XDG_DATA_HOME of
// a temporary folder, emptied before and after each test.

#include "ui/shell/preferences/options_preferences.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace arl_preferences {

inline QTemporaryDir& dossier() {
    static QTemporaryDir d;
    return d;
}

inline QApplication& application() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString racine = dossier().path();
        for (const char* sous : {"/config", "/cache", "/data"}) QDir().mkpath(racine + QLatin1String(sous));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(racine + QStringLiteral("/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(racine + QStringLiteral("/cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(racine + QStringLiteral("/data")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(racine));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, racine + QStringLiteral("/config"));
        static int argc = 1;
        static char arg0[] = "vt_ui_preferences_tests";
        static char* argv[] = {arg0, nullptr};
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("preferences"));
        return a;
    }();
    return *app;
}

inline QString u8(const char* t) { return QString::fromUtf8(t); }

// The child of that object name, a test failure when there is none.
template <class T>
T* enfantNomme(QObject& parent, const char* nom) {
    T* w = parent.findChild<T*>(QString::fromUtf8(nom));
    EXPECT_NE(w, nullptr) << nom;
    return w;
}

// The settings file of the test store.
inline QString fichierReglages() { return QSettings().fileName(); }

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
        QSettings().sync();
        qApp->setProperty("arlLangueInterface", QVariant());
        vantorel::poserOptionsPreferences({});
        vantorel::theme::detail::gTheme = 0;
        vantorel::theme::detail::gNuit = 0;
        vantorel::theme::detail::gVerre = false;
        vantorel::theme::detail::gJetons = vantorel::theme::jetonsClassiques();
    }
    void TearDown() override {
        QSettings().clear();
        QSettings().sync();
    }
};

}  // namespace arl_preferences
