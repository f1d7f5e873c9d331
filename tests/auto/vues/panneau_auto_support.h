#pragma once
// The Auto panel's tests: settings in a private folder cleared before each
// test, an empty Auto preset folder and a context over a catalogue built in
// code.

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "auto/auto_edit_worker.h"
#include "auto/vues/panneau_auto.h"
#include "tests/auto/vues/tri_vues_support.h"

#include <ostream>

#include "tests/support/texte_qt_gtest.h"

namespace vantorel {

namespace essaispanneau {

// The application with settings in a private folder; each call empties them
// and points the Auto presets at an empty folder.
inline void preparer() {
    static QTemporaryDir reglages;
    static QTemporaryDir presets;
    static bool fait = false;
    if (!fait) {
        fait = true;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        essaisvues::application();
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneEssais"));
        QCoreApplication::setApplicationName(QStringLiteral("panneau-auto"));
    }
    QSettings().clear();
    QSettings().sync();
    AutoEditWorker::definirDossierPresetsAuto(presets.path());
}

// A context over a catalogue: the selection and the displayed photos are
// the given lists.
struct Contexte {
    std::shared_ptr<Catalog> catalogue;
    QList<qint64> selection, affichees, seance;
    QStringList messages;

    ContextePanneauAuto fabriquer() {
        ContextePanneauAuto c;
        c.catalogue = [this] { return catalogue.get(); };
        c.selection = [this] { return selection; };
        c.photosListees = [this] { return affichees; };
        c.dernierImport = [this] { return seance; };
        c.message = [this](const QString& m) { messages << m; };
        return c;
    }
};

// A generated catalogue of n photos without masks, keywords or stacks
// (ids 1 to n); false with the reason otherwise.
inline bool genererCatalogue(const std::string& chemin, int n, std::string* erreur) {
    testsupport::SyntheticLibrary forme;
    forme.photos = n;
    forme.maskPercent = 0;
    forme.keywordLinks = 0;
    forme.stacks = 0;
    return testsupport::generateCatalog(chemin, forme, erreur);
}

}  // namespace essaispanneau
}  // namespace vantorel
