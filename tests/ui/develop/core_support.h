#pragma once
// Shared by the develop view's core tests: one offscreen QApplication with
// the settings in a temporary INI store, a settings reset before each test,
// and catalogues built in code with photos pointing at real test files.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"

namespace arl_dev {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_develop_tests";
inline char* gArgv[2] = {gArg0, nullptr};

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        static QTemporaryDir execution;
        static QTemporaryDir cache;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execution.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("developpement"));
        return a;
    }();
    return *app;
}

// Runs the event loop until `fait` holds or `ms` ran out; true when it held.
inline bool attendre(const std::function<bool()>& fait, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!fait()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline std::string testdata(const std::string& relatif) { return std::string(ARL_TESTDATA_DIR) + "/" + relatif; }

class DevTest : public ::testing::Test {
protected:
    DevTest() { application(); }
    void SetUp() override { QSettings().clear(); }

    // A new catalogue file in the fixture's folder.
    std::shared_ptr<vantorel::Catalog> catalogue(const std::string& nom = "c.vtcat") {
        std::string erreur;
        std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(dossier.file(nom), &erreur);
        EXPECT_TRUE(c) << erreur;
        return c;
    }

    vantorel::testsupport::TempDir dossier;
};

}  // namespace arl_dev
