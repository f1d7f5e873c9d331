/*
 * Checks how the plug-in host finds plug-ins, stores switches and grants, and keeps logs. Each
 * test writes plug-in folders with creerPlugin, calls discover() and reads the records back
 * through find() and the query methods. QSettings, the data folder and ARL_PLUGINS_DIR are shared
 * by the whole process, so the fixture resets them around each test. Changes to folders, to the
 * variable or directly to the settings are followed by a new discover() before the records are
 * checked.
 */
#include "tests/plugin/plugin_test_support.h"

#include <QSettings>
#include <QSignalSpy>

using namespace vantorel::plugin;
using namespace arl_plugin;

class PluginHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(a.isValid() && b.isValid());
        QSettings().clear();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/plugins").removeRecursively();
        // The doubled and the trailing colon make empty entries, which must add no search folder:
        // three folders are expected, the data folder and these two.
        qputenv("ARL_PLUGINS_DIR", (a.path() + "::" + b.path() + ":").toUtf8());
    }
    void TearDown() override { qunsetenv("ARL_PLUGINS_DIR"); }
    QTemporaryDir a, b;
};

TEST_F(PluginHost, SearchOrderDecidesWhichFolderWins) {
    const QString donnees = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/plugins";
    // The same id is written in three folders under different names, so the name tells which copy
    // won. Later folders win: data, then a, then b, which gives "b".
    creerPlugin(donnees, "commun", manifeste("donnees"), "exit 0\n");
    creerPlugin(donnees, "seul", manifeste("seul"), "exit 0\n");
    creerPlugin(a.path(), "commun", manifeste("a"), "exit 0\n");
    creerPlugin(a.path(), "double", manifeste("valide"), "exit 0\n");
    creerPlugin(b.path(), "commun", manifeste("b"), "exit 0\n");
    // An invalid plug-in in a later folder replaces a valid one.
    creerPlugin(b.path(), "double", manifeste("invalide"));
    // Neither of these two folders holds a plugin.json of its own, and x lies one level too deep,
    // so none of them may appear among the ids.
    QDir().mkpath(a.path() + "/sans-manifeste");
    QDir().mkpath(a.path() + "/.cache");
    creerPlugin(a.path() + "/.cache", "x", manifeste("x"), "exit 0\n");

    Host h;
    h.discover();
    EXPECT_EQ(h.searchDirs(), (QStringList{donnees, a.path(), b.path()}));
    QStringList ids;
    for (const PluginInfo& p : h.plugins()) ids.append(p.id);
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"commun", "double", "seul"}));
    EXPECT_EQ(h.find("commun")->manifest.name, "b");
    EXPECT_EQ(h.find("commun")->dir, b.path() + "/commun");
    EXPECT_EQ(h.find("commun")->executable, b.path() + "/commun/run.sh");
    const PluginInfo d = *h.find("double");
    EXPECT_FALSE(d.manifest.valid);
    EXPECT_EQ(d.manifest.error, "exécutable « run.sh » introuvable");
    EXPECT_EQ(d.manifest.name, "invalide");  // its other fields stay
    EXPECT_EQ(d.executable, b.path() + "/double/run.sh");
    EXPECT_FALSE(h.find("absent"));
    EXPECT_FALSE(h.find("commun")->enabled);
    EXPECT_TRUE(h.find("commun")->granted.isEmpty());

    // A folder named by the variable that does not exist adds nothing.
    qputenv("ARL_PLUGINS_DIR", (a.path() + "/nulle-part").toUtf8());
    // A new discovery reads the variable again and drops what is gone. "double" existed only in a
    // and b, so "commun" and "seul" from the data folder remain.
    h.discover();
    EXPECT_EQ(h.searchDirs(), (QStringList{donnees, a.path() + "/nulle-part"}));
    EXPECT_EQ(h.plugins().size(), 2);
}

TEST_F(PluginHost, GrantsAndSwitchesPersistOnceAndSurviveRediscovery) {
    creerPlugin(a.path(), "p", manifeste("p", {"reseau"}), "exit 0\n");
    Host h;
    h.discover();
    h.setEnabled("p", true);
    h.grant("p", Permission::Network);
    h.grant("p", Permission::Network);
    EXPECT_EQ(QSettings().value("plugins/p/permissions").toStringList(), QStringList{"reseau"});
    EXPECT_TRUE(h.isGranted("p", Permission::Network));
    EXPECT_FALSE(h.isGranted("p", Permission::WriteFiles));
    h.setEnabled("p", false);
    EXPECT_FALSE(h.isEnabled("p"));
    h.setEnabled("p", true);
    // A second host shares nothing with the first but the stored settings, so what it sees was
    // really written. The grant also outlived the switch off and on.
    Host autre;
    autre.discover();
    EXPECT_TRUE(autre.isEnabled("p"));
    EXPECT_TRUE(autre.isGranted("p", Permission::Network));

    // A name stored twice leaves entirely; stored names are taken as they are.
    QSettings().setValue("plugins/p/permissions", QStringList{"reseau", "inconnue", "reseau"});
    h.discover();
    EXPECT_EQ(h.find("p")->granted, (QStringList{"reseau", "inconnue", "reseau"}));
    h.revoke("p", Permission::Network);
    EXPECT_EQ(QSettings().value("plugins/p/permissions").toStringList(), QStringList{"inconnue"});
    EXPECT_EQ(h.find("p")->granted, QStringList{"inconnue"});

    // An id never discovered is still written.
    h.setEnabled("fantome", true);
    // The setting is written without a record, but isEnabled() and isGranted() answer false for an
    // id that discovery has not found.
    EXPECT_TRUE(QSettings().value("plugins/fantome/actif").toBool());
    EXPECT_FALSE(h.isEnabled("fantome"));
    EXPECT_FALSE(h.isGranted("fantome", Permission::Network));
}

TEST_F(PluginHost, LogsKeepTheNewestFiveHundredLinesAndOutliveTheRecords) {
    const QString d = creerPlugin(a.path(), "p", manifeste("p"), "exit 0\n");
    Host h;
    h.discover();
    QSignalSpy lignes(&h, &Host::pluginLog);
    QSignalSpy echecs(&h, &Host::pluginFailed);
    QStringList l;
    for (int i = 1; i <= 600; ++i) l.append(QString::number(i));
    h.recordLog("p", l);
    // An empty batch emits nothing, so the count stays at 600, one signal per line.
    h.recordLog("p", {});
    EXPECT_EQ(lignes.count(), 600);
    const QStringList journal = h.log("p");
    ASSERT_EQ(journal.size(), 500);
    // Of 600 lines the oldest 100 are dropped, so the log starts at 101.
    EXPECT_EQ(journal.front(), "101");
    EXPECT_EQ(journal.back(), "600");
    h.setFailed("p", "raison");
    ASSERT_EQ(echecs.count(), 1);
    EXPECT_EQ(echecs.at(0).at(1).toString(), "raison");
    EXPECT_EQ(h.state("p"), 2);
    QDir(d).removeRecursively();
    h.discover();
    // The record goes with its folder, while the log and the last error are kept by id and can
    // still be read.
    EXPECT_FALSE(h.find("p"));
    EXPECT_EQ(h.log("p").size(), 500);
    EXPECT_EQ(h.lastError("p"), "raison");
}
