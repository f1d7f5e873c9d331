#pragma once
// Shared by the import dialogs' tests: one offscreen QApplication with the
// settings in a temporary INI store cleared before each test, a temporary
// HOME, the modal boxes answered by the test, the removable volumes fed
// through their seam, and folders made from the real test photos.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "import/bilan_carte.h"
#include "platform/volumes_amovibles.h"
#include "ui/import/import_dialog.h"
#include "ui/import/import_dialog_p.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "tests/support/attente_evenements.h"

namespace arl_import {

inline int gArgc = 1;
inline char gArg0[] = "vt_ui_import_tests";
inline char* gArgv[2] = {gArg0, nullptr};

inline QTemporaryDir& dossierMaison() {
    static QTemporaryDir d;
    return d;
}

inline QApplication& application() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir reglages;
        static QTemporaryDir donnees;
        static QTemporaryDir execution;
        qputenv("HOME", QFile::encodeName(dossierMaison().path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(donnees.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execution.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(reglages.path()));
        qunsetenv("ARL_IMPORT_DIR");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QApplication(gArgc, gArgv);
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("import"));
        return a;
    }();
    return *app;
}

// Runs the event loop until `fait` holds or `ms` ran out; true when it held.
inline bool attendre(const std::function<bool()>& fait, int ms = 30000) {
    return arl_attente::attendreQue(fait, ms);
}

inline const QString kNb = QString::fromUtf8("\u00a0");

inline QString testdata(const char* relatif) { return QStringLiteral(ARL_TESTDATA_DIR "/") + QString::fromUtf8(relatif); }

// Copies the named test files into `dossier` (created); the copies' paths.
inline QStringList copier(const QString& dossier, const QStringList& relatifs, const QString& prefixe = {}) {
    QDir().mkpath(dossier);
    QStringList copies;
    for (const QString& r : relatifs) {
        const QString cible = dossier + QLatin1Char('/') + prefixe + QFileInfo(r).fileName();
        QFile::remove(cible);
        if (QFile::copy(testdata(r.toUtf8().constData()), cible)) copies << cible;
    }
    return copies;
}

// An empty file of `octets` at `chemin` (parents created).
inline QString fichier(const QString& chemin, qint64 octets = 10) {
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(int(octets), 'x'));
    return chemin;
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

private:
    QTimer minuterie_;
    QPointer<QWidget> traite_;
};

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        QSettings().clear();
        vantorel::CollapsibleSection::oublierBasculesDeLaSession();
        vantorel::VolumesAmovibles::poserSource([] { return QList<vantorel::VolumeAmovible>{}; });
        vantorel::poserFormatsLecteurScan({});
        ASSERT_TRUE(dossier.isValid());
    }
    void TearDown() override {
        vantorel::poserFormatsLecteurScan({});
        vantorel::VolumesAmovibles::poserSource([] { return QList<vantorel::VolumeAmovible>{}; });
    }
    QString sous(const QString& nom) const { return dossier.filePath(nom); }
    QTemporaryDir dossier;
};

template <class T>
T* enfant(const QWidget& w, const char* nom) {
    T* e = w.findChild<T*>(QString::fromLatin1(nom));
    EXPECT_NE(e, nullptr) << nom;
    return e;
}

inline QListWidget* grille(const QWidget& w) { return w.findChild<QListWidget*>(QStringLiteral("importGrid")); }

// Waits until the dialog's scans ended and every item has its preview.
inline bool scanFini(vantorel::ImportDialog& d, int attendus) {
    return attendre([&] {
        if (d.scansActifs() != 0 || grille(d)->count() != attendus) return false;
        for (int i = 0; i < grille(d)->count(); ++i)
            if (!grille(d)->item(i)->data(vantorel::roles_import::kEtatNuageConnu).toBool()) return false;
        return true;
    });
}

}  // namespace arl_import

#include "tests/support/texte_qt_gtest.h"
