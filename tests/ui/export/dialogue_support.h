#pragma once
// Shared by the export dialog's tests: one offscreen QApplication with the
// settings in a temporary INI store cleared before each test, the modal
// dialogs answered by the test, and photos pointing at real test files.

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "catalog/photo_record.h"
#include "ui/export/export_dialog.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "tests/support/attente_evenements.h"

namespace arl_export {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_export_tests";
inline char* gArgv[2] = {gArg0, nullptr};

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        static QTemporaryDir donnees;
        static QTemporaryDir execution;
        // The model store and the Pictures folder stay inside the test's folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execution.path()));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("export"));
        return a;
    }();
    return *app;
}

// Runs the event loop until `fait` holds or `ms` ran out; true when it held.
inline bool attendre(const std::function<bool()>& fait, int ms = 20000) {
    return arl_attente::attendreQue(fait, ms);
}

// One no-break space (U+00A0).
inline const QString kNb = QString::fromUtf8("\u00a0");

// Makes the item carrying `valeur` current.
inline void choisir(QComboBox* c, int valeur) { c->setCurrentIndex(c->findData(valeur)); }

inline QString testdata(const char* relatif) { return QStringLiteral(ARL_TESTDATA_DIR "/") + QString::fromUtf8(relatif); }

inline vantorel::PhotoRecord photoDe(const QString& chemin, int largeur, int hauteur, qint64 id = 1) {
    vantorel::PhotoRecord p;
    p.id = id;
    p.file_path = chemin.toStdString();
    p.file_name = QFileInfo(chemin).fileName().toStdString();
    p.ext = QFileInfo(chemin).suffix().toLower().toStdString();
    p.width = largeur;
    p.height = hauteur;
    return p;
}

// Plays the user: each modal dialog that appears goes to the next answer.
class Repondeur : public QObject {
public:
    using Reponse = std::function<void(QWidget*)>;
    std::deque<Reponse> reponses;

    Repondeur() {
        minuterie_.setInterval(5);
        QObject::connect(&minuterie_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w == traite_ || reponses.empty() || !w->isVisible()) return;
            traite_ = w;
            Reponse r = std::move(reponses.front());
            reponses.pop_front();
            r(w);
        });
        minuterie_.start();
    }
    bool toutRepondu() const { return reponses.empty(); }
    // The next modal dialog may be the one answered last (kept open).
    void oublier() { traite_ = nullptr; }

private:
    QTimer minuterie_;
    QPointer<QWidget> traite_;
};

// An installation that ends at once without a source: nothing is fetched.
inline vantorel::ai::RapportInstallation installationSansSource(vantorel::ai::ModelId, const vantorel::ai::ModelStore&,
                                                                const vantorel::ai::ProgressionInstallation&,
                                                                const std::function<bool()>&) {
    vantorel::ai::RapportInstallation r;
    r.etat = vantorel::ai::EtatInstallation::SourceIndisponible;
    r.message = "aucune source dans ce test";
    return r;
}

class DialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
        vantorel::CollapsibleSection::oublierBasculesDeLaSession();
        vantorel::ExportDialog::poserHauteurMaximale(0);
        vantorel::identite::demandeurCourant() = nullptr;
        vantorel::ModelInstaller::remplacerInstallateur(installationSansSource);
        ASSERT_TRUE(vantorel::ai::poserEmpreintesDeReference({{"upscale-realplksr.dtmodel", std::string(64, 'a')}}));
    }
    void TearDown() override {
        vantorel::ExportDialog::poserHauteurMaximale(0);
        vantorel::identite::demandeurCourant() = nullptr;
        vantorel::ModelInstaller::remplacerInstallateur({});
        vantorel::ai::poserEmpreintesDeReference({});
    }
    template <typename T>
    static T* enfant(QWidget& w, const char* nom) {
        T* t = w.findChild<T*>(QString::fromLatin1(nom));
        EXPECT_NE(t, nullptr) << nom;
        return t;
    }
};

}  // namespace arl_export
