#pragma once
// Shared by the develop view's core tests: one offscreen QApplication with
// the settings in a temporary INI store, a settings reset before each test,
// and catalogues built in code with photos pointing at real test files.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "catalog/catalog.h"
#include "tests/ui/develop/attente_support.h"
#include "tests/support/catalog_generator.h"
#include "ui/develop/develop_session.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace arl_dev {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_develop_tests";
inline char* gArgv[3] = {gArg0, nullptr, nullptr};

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // In memory when it can be: every test rewrites the settings file.
        static vantorel::testsupport::TempDir reglages;
        static vantorel::testsupport::TempDir execution;
        static vantorel::testsupport::TempDir cache;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString(execution.path().string())));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString(cache.path().string())));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(reglages.path().string()));
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("developpement"));
        return a;
    }();
    return *app;
}

inline std::string testdata(const std::string& relatif) { return std::string(ARL_TESTDATA_DIR) + "/" + relatif; }

// Waits until every write queued to the session's catalogue writer ended,
// then hands the session their ends (queued calls only: no timer runs, no
// render starts meanwhile); a catalogue read after it sees them.
inline bool ecrituresFaites(const vantorel::DevelopSession& s, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    do {
        if (s.ecrivain() && !s.ecrivain()->vider(std::max(0, ms - int(t.elapsed())))) return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (s.ecrituresEnAttente() == 0 && (!s.ecrivain() || s.ecrivain()->enAttente() == 0)) return true;
    } while (t.elapsed() < ms);
    return false;
}

class DevTest : public ::testing::Test {
protected:
    DevTest() { application(); }
    void SetUp() override { QSettings().clear(); }

    // A new catalogue file in the fixture's folder: a copy of an empty
    // catalogue migrated once per run (an existing file is opened as it is).
    std::shared_ptr<vantorel::Catalog> catalogue(const std::string& nom = "c.vtcat") {
        std::string erreur;
        std::error_code ec;
        if (!std::filesystem::exists(dossier.file(nom), ec)) {
            const std::string& vide = vantorel::testsupport::emptyCurrentCatalog();
            EXPECT_FALSE(vide.empty());
            EXPECT_TRUE(std::filesystem::copy_file(vide, dossier.file(nom), ec)) << ec.message();
        }
        std::shared_ptr<vantorel::Catalog> c = vantorel::Catalog::open(dossier.file(nom), &erreur);
        EXPECT_TRUE(c) << erreur;
        return c;
    }

    // Adds a photo to the catalogue and reads it back as the view gets it.
    vantorel::PhotoRecord photo(vantorel::Catalog& c, const std::string& chemin, const std::string& reglages = "{}",
                                const std::string& modele = "", float iso = 100) {
        vantorel::PhotoRecord r;
        r.file_path = chemin;
        r.file_name = chemin.substr(chemin.find_last_of('/') + 1);
        r.camera_make = modele.empty() ? "" : "Marque";
        r.camera_model = modele;
        r.lens = modele.empty() ? "" : "Objectif 50";
        r.iso = iso;
        r.aperture = 2.8f;
        r.focal_len = 50.f;
        std::string erreur;
        const std::optional<std::int64_t> id = c.addPhoto(r, &erreur);
        EXPECT_TRUE(id) << erreur;
        if (!id) return r;
        if (reglages != "{}") {
            EXPECT_TRUE(c.setDevelopParams(*id, reglages));
        }
        std::optional<vantorel::PhotoRecord> lu = c.photoById(*id);
        EXPECT_TRUE(lu);
        return lu ? *lu : r;
    }
    std::string stocke(vantorel::Catalog& c, std::int64_t id) { return c.photoById(id)->develop_params.str(); }

    vantorel::testsupport::TempDir dossier;
    const std::string colorchart = testdata("raw/colorchart.dng");
    // Skips the calling test when the real test files are not there.
    bool sansFichiersDeTest() const { return !QFile::exists(QString::fromStdString(colorchart)); }
};

}  // namespace arl_dev
