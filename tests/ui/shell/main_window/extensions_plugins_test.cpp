// The window over the real plug-in host: a shell plug-in in a folder of
// ARL_PLUGINS_DIR is listed by Fichier › Extensions with its network request,
// switched on there, then called by the export's last step, which appends the
// exported path to a file of its folder.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_sorties.h"
#include "ui/shell/controleur_espace_synchro.h"
#include "tests/ui/shell/main_window/repondeur_modal.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>

#include "plugin/host.h"
#include "ui/shell/hote_extensions_plugins.h"
#include "tests/support/attente_evenements.h"

using namespace vantorel;
using namespace vantorel::lots_test;
using namespace vantorel::testsfenetre;

namespace {

// Returns void because ASSERT_TRUE can only be used in such a function. The executable flag gives
// the owner the right to run the file, which the script needs to be started as a program.
void ecrire(const QString& chemin, const QByteArray& octets, bool executable = false) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(octets);
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace

TEST(ExtensionsPlugins, ADialogSwitchOnThenAnExportCallsTheShellPlugin) {
    QTemporaryDir racine;
    const QString dossier = racine.filePath("copie");
    QDir().mkpath(dossier);
    // Kept on one line, as the script embeds it in its hello message and each message is one line.
    const QByteArray manifeste =
        R"({"nom":"Copie des chemins","version":"1.0","entree":"run.sh","apiVersion":1,)"
        R"("permissions":["reseau"],"pointsExtension":["export-post"]})";
    ecrire(dossier + "/plugin.json", manifeste);
    // Sends hello, answers the first line with pong, then takes one call: sed cuts out the value
    // of "fichier", which is appended to chemins.txt. The reply ids are fixed at 1 and 2 and there
    // is a single append, so each run serves one file and two exported files take two runs.
    ecrire(dossier + "/run.sh",
           "#!/bin/sh\n"
           "printf '%s\\n' '{\"type\":\"hello\",\"manifest\":" + manifeste + "}'\n"
           "read -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\n"
           "read -r l\n"
           "f=$(printf '%s' \"$l\" | sed 's/.*\"fichier\":\"\\([^\"]*\\)\".*/\\1/')\n"
           "printf '%s\\n' \"$f\" >> chemins.txt\n"
           "printf '%s\\n' '{\"type\":\"response\",\"id\":2,\"ok\":true}'\n"
           "read -r l\n",
           true);
    // Set before the window asks for its host, so that the search covers only this temporary
    // folder.
    qputenv("ARL_PLUGINS_DIR", racine.path().toUtf8());
    // Drops an activation stored by an earlier run, so that the switch-on can only come from the
    // dialog.
    QSettings().remove(QStringLiteral("plugins/copie"));

    Services services;
    services.hoteExtensions = creerHoteExtensionsPlugins;
    Fenetre w(1, services);
    RepondeurModal repondeur;
    QString ligne;
    repondeur.reponses.push_back([&](QWidget* dialogue) {
        auto* liste = dialogue->findChild<QListWidget*>(QStringLiteral("extensionsListe"));
        auto* boutons = dialogue->findChild<QDialogButtonBox*>();
        if (liste == nullptr || boutons == nullptr || liste->count() != 1) return false;
        // Copied before Ok is clicked, since the dialog and its list may be gone when the text is
        // compared.
        ligne = liste->item(0)->text();
        liste->item(0)->setCheckState(Qt::Checked);
        boutons->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    w.f.espaceSynchro().openPluginsDialog();
    ASSERT_TRUE(repondeur.toutRepondu());
    EXPECT_EQ(ligne, QStringLiteral("Copie des chemins 1.0, export-post  ·  réseau demandé"));
    EXPECT_TRUE(QSettings().value(QStringLiteral("plugins/copie/actif")).toBool());
    // Confirming the dialog stores the permission requested by the manifest along with the
    // activation.
    EXPECT_EQ(QSettings().value(QStringLiteral("plugins/copie/permissions")).toStringList(), QStringList{"reseau"});

    w.effacerEtat();
    w.f.sorties().runExportPostPlugins({QStringLiteral("/x/un.jpg"), QStringLiteral("/x/deux.jpg")});
    // Allows 30 seconds because real processes are started here.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.etat().contains(QStringLiteral("Extensions export")); }, 30000));
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Extensions export\u00a0: 2 appels réussis"))) << w.etat().toStdString();
    QFile chemins(dossier + "/chemins.txt");
    ASSERT_TRUE(chemins.open(QIODevice::ReadOnly));
    // One line per path, in the order of the export. The images do not exist: the plug-in is given
    // their paths, and the relative file name lands in its own folder.
    EXPECT_EQ(chemins.readAll(), QByteArray("/x/un.jpg\n/x/deux.jpg\n"));
    EXPECT_TRUE(arl_attente::attendreQue([&] { return w.f.tachesEnCours().isEmpty(); }, 5000));
    qunsetenv("ARL_PLUGINS_DIR");
    QSettings().remove(QStringLiteral("plugins/copie"));
}
