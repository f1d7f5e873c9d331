#pragma once
// Shared by the library views' tests: one offscreen QApplication with the
// settings in a temporary INI store and the embedded classic face as the
// application font (the same glyphs on every machine), the theme back to
// classic before each test, and a model of photos listed without catalogue.

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/library/chargeur_enregistreur.h"
#include "ui/library/library_model.h"
#include "ui/library/renfort.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "ui/shell/widgets/theme.h"

namespace arl_vues {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_library_views_tests";
inline char* gArgv[4] = {gArg0, nullptr};

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        static QTemporaryDir execution;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execution.path()));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("vues"));
        QFont police(vantorel::theme::detail::familleClassique());
        police.setPixelSize(13);
        QApplication::setFont(police);
        return a;
    }();
    return *app;
}

// "--selftest" among the application's arguments while it lives: animations
// are skipped (the application keeps references to argc and argv).
class ArgumentPreuve {
public:
    ArgumentPreuve() {
        application();
        static char preuve[] = "--selftest";
        gArgv[gArgc++] = preuve;
        gArgv[gArgc] = nullptr;
    }
    ~ArgumentPreuve() {
        gArgv[--gArgc] = nullptr;
    }
};

inline void poserTheme(int theme) {
    using namespace vantorel::theme::detail;
    gModeSession = theme == 2 ? 0 : 1;
    vantorel::theme::poserTheme(theme);
}

class VuesTest : public ::testing::Test {
protected:
    // Before the fixtures' own widgets are made.
    VuesTest() { application(); }
    void SetUp() override {
        application();
        QSettings().clear();
        poserTheme(0);
        vantorel::renfort::etat() = false;
    }
    void TearDown() override {
        poserTheme(0);
        vantorel::renfort::etat() = true;
        QSettings().clear();
    }
};

// Photos without files, with the given sizes (width, height).
inline std::vector<vantorel::PhotoRecord> photos(const std::vector<std::pair<int, int>>& tailles) {
    std::vector<vantorel::PhotoRecord> v;
    for (size_t i = 0; i < tailles.size(); ++i) {
        vantorel::PhotoRecord r;
        r.id = qint64(i) + 1;
        r.file_name = "IMG_" + std::to_string(i + 1) + ".CR3";
        r.file_path = "/photos/" + r.file_name;
        r.width = tailles[i].first;
        r.height = tailles[i].second;
        v.push_back(r);
    }
    return v;
}

inline QImage uni(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

}  // namespace arl_vues
