#pragma once
// One QApplication for the whole test program (offscreen unless the caller
// chose a platform), with the settings in a temporary INI store that each
// test empties, and the appearance globals back to their first values.

#include "tests/ui/shell/temporaire_en_memoire.h"
#include "ui/shell/widgets/theme.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace arl_test {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_shell_widgets_tests";
inline char* gArgv[8] = {gArg0, nullptr};

// The process's settings folder and runtime folder.
inline QTemporaryDir& dossierReglages() {
    static QTemporaryDir dossier;
    return dossier;
}
inline QTemporaryDir& dossierExecution() {
    static QTemporaryDir execution;
    return execution;
}

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Painted images go to the runtime folder: one per test process, so
        // processes running side by side with other accents do not share them.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dossierExecution().path()));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dossierReglages().path());
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("widgets"));
        return a;
    }();
    return *app;
}

// Ends a death test's child at once, with its process's folders removed: its
// static objects, which would remove them, are not destroyed.
[[noreturn]] inline void sortirSansDossiers(int code) {
    dossierReglages().remove();
    dossierExecution().remove();
    std::_Exit(code);
}

// Extra command-line arguments seen by QCoreApplication::arguments() while
// the object lives (the application keeps references to argc and argv).
class Arguments {
public:
    explicit Arguments(std::vector<const char*> extra) {
        application();
        for (const char* a : extra) {
            if (gArgc >= 7) break;
            gArgv[gArgc++] = const_cast<char*>(a);
        }
        gArgv[gArgc] = nullptr;
    }
    ~Arguments() {
        gArgc = 1;
        gArgv[1] = nullptr;
    }
};

// Fresh settings and appearance state for each test.
class ApparenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
        using namespace vantorel::theme::detail;
        gTheme = 0;
        gNuit = 0;
        gVerre = false;
        gModeSession = -1;
        gAccentSysteme = QColor(0, 122, 255);
        gSystemeSombre = true;
        gJetons = vantorel::theme::jetonsClassiques();
    }
    void TearDown() override { QSettings().clear(); }
};

} // namespace arl_test
