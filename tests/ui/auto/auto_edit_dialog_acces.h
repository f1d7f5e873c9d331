#pragma once
// The tests' way into the private state of the "Mode auto" page: one
// accessor per member, by the member's name. Include it from any test of
// the page; define nothing else under this name.
#include "auto/style_profile.h"
#include "ui/auto/auto_edit_dialog.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace vantorel {

struct AutoEditDialogAcces {
#define ARL_ACCES(membre) \
    static auto& membre(AutoEditDialog& d) { return d.membre; }
    ARL_ACCES(catalog)
    ARL_ACCES(profil)
    ARL_ACCES(lotIds_)
    ARL_ACCES(suitLaSelection)
    ARL_ACCES(compteSansCatalogue)
    ARL_ACCES(depuisDeveloppement)
    ARL_ACCES(nbProtegees)
    ARL_ACCES(nbRetouchees)
    ARL_ACCES(nbRetoucheesPlafonne)
    ARL_ACCES(majEnCours)
    ARL_ACCES(apercuAffiche)
    ARL_ACCES(listePresets)
    ARL_ACCES(dossierPresets)
    ARL_ACCES(aideApercu)
    ARL_ACCES(aideRetour)
    ARL_ACCES(generationApercu)
    ARL_ACCES(generationVignettes)
    ARL_ACCES(filApprentissage)
    ARL_ACCES(travailleurApprentissage)
    ARL_ACCES(filApercu)
    ARL_ACCES(travailleurApercu)
    ARL_ACCES(contexteTravaux)
    ARL_ACCES(menuPresets)
#undef ARL_ACCES
    static void arreterFil(AutoEditDialog& d, taches::FilOuvrier*& fil, AutoEditWorker*& travailleur) {
        d.arreterFil(fil, travailleur);
    }
    static void majEtats(AutoEditDialog& d) { d.majEtats(); }
    static void refreshFromProfile(AutoEditDialog& d) { d.refreshFromProfile(); }
    static int indexPreset(const std::vector<presets::LightroomPreset>& liste, const std::string& nom) {
        return AutoEditDialog::indexPreset(liste, nom);
    }
};

// Shared by the page's tests.
namespace essais_mode_auto {

// The application, once, with its settings in a private folder.
inline void application() {
    static bool fait = false;
    if (fait) return;
    fait = true;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    static QTemporaryDir reglages;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        static int argc = 1;
        static char nom[] = "vt_ui_auto_tests";
        static char* argv[] = {nom, nullptr};
        new QApplication(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneEssais"));
    QCoreApplication::setApplicationName(QStringLiteral("mode-auto"));
}

inline QJsonObject json(const QString& texte) { return QJsonDocument::fromJson(texte.toUtf8()).object(); }
inline QString texteProfil(const autoedit::StyleProfile& p) { return QString::fromStdString(autoedit::toJson(p)); }

}  // namespace essais_mode_auto

}  // namespace vantorel
