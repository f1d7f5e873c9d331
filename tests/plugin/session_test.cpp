/*
 * Runs real shell scripts as plug-ins and checks each stage of a session with the host. The
 * plug-in says hello, answers a ping with id 1, then answers one request with id 2 and waits for
 * bye. Scripts leave files in their own folder, which the tests read to learn what was received or
 * whether the program ran at all. Settings and environment variables are shared by the process, so
 * the fixture and the tests put them back. Several tests depend on time, memory or processes of
 * the system, and their limits leave some margin.
 */
#include "tests/plugin/plugin_test_support.h"

#include "platform/processus_confine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

using namespace vantorel::plugin;
using namespace arl_plugin;

// The host is a member and so is built before SetUp() sets the search folder, which works because
// discover() reads the variable when called. It is declared after the folder, so it is destroyed
// before the folder is removed.
class PluginSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dossier.isValid());
        QSettings().clear();
        qputenv("ARL_PLUGINS_DIR", dossier.path().toUtf8());
    }
    void TearDown() override { qunsetenv("ARL_PLUGINS_DIR"); }

    // A plug-in `id` running `script`, discovered, enabled and granted what
    // it asks for.
    void installer(const QString& id, const QByteArray& script, const QStringList& permissions = {}) {
        // The order matters: the files must exist before discovery, and the switch needs a
        // discovered record to take effect in this host.
        creerPlugin(dossier.path(), id, manifeste(id, permissions), script);
        hote.discover();
        hote.setEnabled(id, true);
        // The optional is dereferenced without a test, so each name passed must belong to the
        // known permissions.
        for (const QString& p : permissions) hote.grant(id, *permissionFromString(p));
    }
    // Reads a file that the script left in its folder. The result is null when there is none,
    // which shows that a program never ran.
    QByteArray lire(const QString& id, const char* nom) {
        QFile f(dossier.path() + "/" + id + "/" + nom);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool confine() { return vantorel::plateforme::confinementPossible().disponible; }

    QTemporaryDir dossier;
    Host hote;
};

namespace {

// Peak resident memory of this process in KiB, or -1 if the line is missing. The label is six
// characters long, and stol skips the blanks after it and stops at the unit. A peak never goes
// down, so the difference between two readings bounds what a call added.
long vmHwmKo() {
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind("VmHWM:", 0) == 0) return std::stol(l.substr(6));
    return -1;
}

// Looks for the text in whole command lines, as pgrep -f does, and exit code 0 means at least one
// match. The text must be unique to this run, or another process would be taken for the plug-in's.
bool processusVivant(const QString& motif) {
    QProcess p;
    p.start("pgrep", {"-f", motif});
    p.waitForFinished(5000);
    return p.exitCode() == 0;
}

}  // namespace

TEST_F(PluginSession, RefusalsStartNothingAndOnlyAnInvalidManifestCountsAsAFailure) {
    creerPlugin(dossier.path(), "invalide", manifeste("invalide"));
    // The script creates the file "lance" if it is ever started, so its absence at the end proves
    // that the refusal came first.
    creerPlugin(dossier.path(), "eteint", manifeste("eteint"), "touch lance\n");
    creerPlugin(dossier.path(), "reseau", manifeste("reseau", {"reseau"}), "touch lance\n");
    hote.discover();
    hote.setEnabled("reseau", true);
    // The plug-in "reseau" is called twice and lacks its grant both times. The undeclared
    // extension point is reported first, so that check comes before the permissions. Only the
    // invalid manifest moves the state to 2.
    struct Cas {
        const char* id;
        const char* methode;
        const char* erreur;
        int etat;
    } cas[] = {
        {"inconnu", "export-post", "plugin inconnu : inconnu", 0},
        {"invalide", "export-post", "manifeste invalide : exécutable « run.sh » introuvable", 2},
        {"eteint", "export-post", "plugin désactivé", 0},
        {"reseau", "metadonnees", "point d'extension « metadonnees » non déclaré par le plugin", 0},
        {"reseau", "export-post", "permission « reseau » non accordée", 0},
    };
    for (const Cas& c : cas) {
        const CallResult r = hote.call(c.id, c.methode, {});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.toStdString(), c.erreur);
        EXPECT_TRUE(r.log.isEmpty());
        EXPECT_EQ(hote.state(c.id), c.etat) << c.id;
        EXPECT_TRUE(hote.log(c.id).isEmpty());
    }
    EXPECT_TRUE(lire("eteint", "lance").isNull());
    EXPECT_TRUE(lire("reseau", "lance").isNull());
    QString e;
    EXPECT_FALSE(hote.probe("invalide", &e, nullptr));
    EXPECT_EQ(e, "manifeste invalide : exécutable « run.sh » introuvable");
}

TEST_F(PluginSession, AWellBehavedCallGetsTheGrantedPermissionsInPlaceOfTheCallersOwn) {
    installer("p", sage(), {"lecture-photos"});
    // The caller claims a permission of its own. The request that the plug-in receives must carry
    // the list granted in the host in its place.
    const CallResult r = hote.call("p", "export-post",
                                   QJsonObject{{"fichier", "/x/y.jpg"}, {"permissions", QJsonArray{"reseau"}}});
    ASSERT_TRUE(r.ok) << r.error.toStdString() << " " << r.log.join("\n").toStdString();
    EXPECT_EQ(r.result, (QJsonObject{{"vu", 1}}));
    // The whole line can be compared as text because QJsonObject keeps its keys sorted. The id is
    // 2 since the ping took 1.
    EXPECT_EQ(lire("p", "request.json").trimmed().toStdString(),
              R"({"id":2,"method":"export-post","params":{"fichier":"/x/y.jpg","permissions":["lecture-photos"]},"type":"request"})");
    EXPECT_EQ(hote.state("p"), 1);
    EXPECT_TRUE(hote.lastError("p").isEmpty());

    // Nothing granted: an empty array.
    installer("q", sage());
    ASSERT_TRUE(hote.call("q", "export-post", {{"fichier", "f"}}).ok);
    EXPECT_EQ(lire("q", "request.json").trimmed().toStdString(),
              R"({"id":2,"method":"export-post","params":{"fichier":"f","permissions":[]},"type":"request"})");

    QString e;
    QStringList log;
    EXPECT_TRUE(hote.probe("q", &e, &log)) << e.toStdString();
}

TEST_F(PluginSession, EachOutcomeOfASession) {
    // Reads the ping, answers it, then reads the request and leaves the answer to whatever
    // follows. It serves the case that sage() cannot express, an answer without its line feed.
    const QByteArray pong = "read -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\nread -r l\n";
    // Text that is not JSON is logged and skipped, but a JSON message other than hello ends the
    // session. An "ok" of 1 is not a boolean and counts as a failure. An answer without a line
    // feed is not a message, so the exit is what gets reported. For "long", printf writes 999
    // zeros and a 7, and the log keeps the first 200 characters, all zeros.
    struct Cas {
        const char* id;
        QByteArray script;
        bool ok;
        const char* erreur;
        std::string ligneJournal;  // a line the log must hold, or empty
    } cas[] = {
        {"texte", "echo bonjour\n" + sage(), true, "", "[protocole] ligne stdout non-JSON ignorée : bonjour"},
        {"autre", "printf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\nsleep 1\n", false,
         "premier message inattendu (« hello » attendu)", ""},
        {"sansmanifeste", "printf '%s\\n' '{\"type\":\"hello\"}'\nread -r l\n", false,
         "manifeste « hello » invalide : champ « nom » manquant ou vide", ""},
        {"sanspoint",
         "printf '%s\\n' '{\"type\":\"hello\",\"manifest\":" +
             QJsonDocument(manifeste("x", {}, {"metadonnees"})).toJson(QJsonDocument::Compact) + "}'\nread -r l\n",
         false, "le plugin ne déclare pas « export-post » dans son hello", ""},
        {"okun", sage(R"({"type":"response","id":2,"ok":1})"), false, "échec sans détail", ""},
        {"refus", sage(R"({"type":"response","id":2,"ok":false,"error":"disque plein"})"), false, "disque plein",
         ""},
        {"tableau", sage(R"({"type":"response","id":2,"ok":true,"result":[1,2]})"), true, "", ""},
        {"sansfin", bonjour() + pong + "printf '%s' '{\"type\":\"response\",\"id\":2,\"ok\":true}'\n", false,
         "le plugin s'est terminé avant de répondre (code 0)", ""},
        {"avanthello", "exit 3\n", false, "le plugin s'est terminé avant le handshake (code 3)", ""},
        {"pendantping", bonjour() + "exit 0\n", false, "le plugin s'est terminé pendant le heartbeat", ""},
        {"stderr", "printf 'un\\r\\ndeux\\r\\n\\r\\n' >&2\n" + sage(), true, "", "[stderr] deux"},
        {"long", "printf '%01000d\\n' 7\n" + sage(), true, "",
         "[protocole] ligne stdout non-JSON ignorée : " + std::string(200, '0')},
    };
    for (const Cas& c : cas) {
        // Every case has its own id, since the host and the folder are shared by the loop and the
        // state and log are kept by id.
        installer(c.id, c.script);
        const CallResult r = hote.call(c.id, "export-post", {{"fichier", "f"}});
        const std::string vu = std::string(c.id) + " : " + r.log.join(" | ").toStdString();
        EXPECT_EQ(r.ok, c.ok) << vu;
        EXPECT_EQ(r.error.toStdString(), c.erreur) << vu;
        if (!c.ligneJournal.empty()) {
            EXPECT_TRUE(r.log.contains(QString::fromStdString(c.ligneJournal))) << vu;
        }
        EXPECT_EQ(hote.state(c.id), c.ok ? 1 : 2) << vu;
        // The host holds the same lines as the result because each id has been called only once.
        EXPECT_EQ(hote.log(c.id), r.log) << vu;
        if (!c.ok) {
            EXPECT_EQ(hote.lastError(c.id), r.error) << vu;
        }
    }
    // A result that is an array does not fail the call but is replaced by an empty object.
    EXPECT_EQ(hote.call("tableau", "export-post", {}).result, QJsonObject());
}

// On a host made with a 2 s deadline (10 s by default).
TEST_F(PluginSession, APongWhoseIdIsAStringEndsAtTheDeadline) {
    // The pong carries "1" as text where the number 1 is expected, so it does not count. The
    // script then sleeps well past the deadline, so its exit cannot end the wait.
    installer("p", bonjour() + "read -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":\"1\"}'\nsleep 30\n");
    // A deadline of a second: ended neither at once nor at the default 10 s.
    qputenv("ARL_PLUGINS_DELAI_MS", "1000");
    // The deadline is taken when the host is built. The variable can therefore be unset on the
    // next line, and this host still waits 1000 ms.
    Host court;
    qunsetenv("ARL_PLUGINS_DELAI_MS");
    court.discover();
    court.setEnabled("p", true);
    QElapsedTimer t;
    t.start();
    const CallResult r = court.call("p", "export-post", {});
    EXPECT_EQ(r.error, "délai dépassé sur le heartbeat");
    EXPECT_NEAR(double(t.elapsed()), 1000.0, 500.0);
}

TEST(PluginOptions, SessionDeadlineFromOneToTenThousandMs) {
    // Both ends of the range are accepted. A value outside it, such as 0 or 10001, and text with a
    // unit, such as "2s", fall back to the default and are not adjusted.
    const struct {
        const char* texte;  // null: unset
        int attendu;
    } cas[] = {{nullptr, 10000}, {"1", 1}, {"2000", 2000}, {"10000", 10000}, {"10001", 10000},
               {"0", 10000},     {"-5", 10000}, {"2s", 10000}, {"", 10000}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte ? c.texte : "(unset)");
        if (c.texte) qputenv("ARL_PLUGINS_DELAI_MS", c.texte);
        else qunsetenv("ARL_PLUGINS_DELAI_MS");
        EXPECT_EQ(delaiSessionMs(), c.attendu);
    }
    qunsetenv("ARL_PLUGINS_DELAI_MS");
}

TEST_F(PluginSession, APluginIgnoringByeIsStoppedAndTheCallSucceeds) {
    // After a correct answer the script ignores SIGTERM and loops, so neither bye nor a polite
    // stop ends it. The answer was already received, so the call still succeeds.
    installer("p", sage() + "trap '' TERM\nwhile :; do sleep 1; done\n");
    QElapsedTimer t;
    t.start();
    const CallResult r = hote.call("p", "export-post", {});
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_LT(t.elapsed(), 3500 + 1000);
}

TEST_F(PluginSession, TwoFilesWithAFailureOnTheFirst) {
    // The script chooses its answer by the file name in the request: un.jpg fails and any other
    // succeeds. Each run serves one request and ends, so the second call starts a new process.
    installer("p", bonjour() +
                       "read -r l\nprintf '%s\\n' '{\"type\":\"pong\",\"id\":1}'\nread -r l\n"
                       "case \"$l\" in *un.jpg*) printf '%s\\n' '{\"type\":\"response\",\"id\":2,\"ok\":false}';;\n"
                       "*) printf '%s\\n' '{\"type\":\"response\",\"id\":2,\"ok\":true}';; esac\nread -r l\n");
    EXPECT_FALSE(hote.call("p", "export-post", {{"fichier", "/t/un.jpg"}}).ok);
    EXPECT_EQ(hote.state("p"), 2);
    // A failure changes the state but leaves the plug-in switched on, so the next file is still
    // tried. A success then clears the last error.
    EXPECT_TRUE(hote.isEnabled("p"));
    EXPECT_TRUE(hote.call("p", "export-post", {{"fichier", "/t/deux.jpg"}}).ok);
    EXPECT_EQ(hote.state("p"), 1);
    EXPECT_TRUE(hote.lastError("p").isEmpty());
}

TEST_F(PluginSession, WhatAPluginStartsEndsWithItsSession) {
    // The process id makes the mark unique, so a run going on beside this one is not matched.
    const QByteArray marque = "arl-reste-" + QByteArray::number(QCoreApplication::applicationPid());
    // The child is put in the background and outlives the script unless the host ends it. The
    // command after sleep keeps the shell from being replaced by sleep, so the mark stays visible
    // in its command line.
    installer("p", "sh -c 'sleep 100; : " + marque + "' &\n" + sage());
    ASSERT_TRUE(hote.call("p", "export-post", {}).ok);
    QElapsedTimer t;
    t.start();
    while (processusVivant(marque) && t.elapsed() < 5000) QThread::yieldCurrentThread();
    EXPECT_FALSE(processusVivant(marque));
}

TEST_F(PluginSession, OutputWithoutLineFeedsIsBounded) {
    // A hundred million bytes come without a line feed, about 97,656 KiB. Growth is held to 40,960
    // KiB, so a host that kept the whole line in memory would fail.
    installer("p", "head -c 100000000 /dev/zero | tr '\\0' a\n" + sage());
    const long avant = vmHwmKo();
    const CallResult r = hote.call("p", "export-post", {});
    EXPECT_EQ(r.error, "premier message inattendu (« hello » attendu)");
    EXPECT_LE(vmHwmKo() - avant, 40 * 1024) << "pic avant " << avant << " Kio";
    // The same on standard error, after the hello.
    installer("q", bonjour() + "head -c 100000000 /dev/zero | tr '\\0' a >&2\nsleep 30\n");
    // Measured again, as the first call may already have raised the peak.
    const long avantErreur = vmHwmKo();
    const CallResult e = hote.call("q", "export-post", {});
    EXPECT_EQ(e.error, "délai dépassé sur le heartbeat");
    EXPECT_LE(vmHwmKo() - avantErreur, 40 * 1024) << "pic avant " << avantErreur << " Kio";
}

TEST_F(PluginSession, ConfinementHidesTheTokenAndHoldsTheNetworkToItsGrant) {
    // The test needs bwrap to work on this machine. Without it sessions run unconfined, and the
    // checks below would not hold.
    if (!confine()) GTEST_SKIP() << "bwrap ne peut pas confiner ici : " << vantorel::plateforme::confinementPossible().raison.toStdString();
    // Only listens and never accepts: the system completes a loopback connection from its queue,
    // so the script can connect while this thread is busy in call().
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost));
    const QByteArray port = QByteArray::number(serveur.serverPort());
    // Tries to copy the token and then to open a connection, writing the results to files. The
    // /dev/tcp path is a feature of bash, which is why this part is a separate file run by bash
    // and not part of run.sh.
    const QByteArray essai = "cat '" + Environnement::jeton().toUtf8() +
                             "' > jeton-lu 2>/dev/null\n"
                             "if (exec 3<>/dev/tcp/127.0.0.1/" + port +
                             ") 2>/dev/null; then echo oui > net; else echo non > net; fi\n";
    // The file is written after installer(), which creates the folder, and before the call, which
    // is when the script reads it.
    const auto avecEssai = [&](const QString& id, const QStringList& permissions) {
        installer(id, "bash ./essai.bash\n" + sage(), permissions);
        QFile f(dossier.path() + "/" + id + "/essai.bash");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(essai);
    };
    avecEssai("sans", {});
    ASSERT_TRUE(hote.call("sans", "export-post", {}).ok);
    EXPECT_EQ(lire("sans", "net").trimmed(), "non");
    EXPECT_TRUE(lire("sans", "jeton-lu").isEmpty());
    avecEssai("avec", {"reseau"});
    ASSERT_TRUE(hote.call("avec", "export-post", {}).ok);
    EXPECT_EQ(lire("avec", "net").trimmed(), "oui");
    // The network grant opens the connection but must not reveal the token.
    EXPECT_TRUE(lire("avec", "jeton-lu").isEmpty());
}

TEST_F(PluginSession, WithoutBubblewrapTheSessionRunsUnconfinedAndSaysSo) {
    installer("p", sage());
    const QByteArray chemin = qgetenv("PATH");
    // Hides bwrap from the search. The plug-in still runs because its shell is given by an
    // absolute path and the script uses only shell built-ins. PATH is put back before the checks,
    // so a failed one cannot leave it changed.
    qputenv("PATH", "/nulle-part");
    const CallResult r = hote.call("p", "export-post", {});
    qputenv("PATH", chemin);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.log.contains("[confinement] indisponible : bwrap introuvable")) << r.log.join("|").toStdString();
}

TEST_F(PluginSession, DiscoveryDuringCallsIsSafe) {
    installer("p", sage());
    // 200 calls on this thread while another discovers and switches the
    // plug-in on again as often.
    std::thread decouvertes([&] {
        // Both methods change the table that call() reads on the main thread, so this puts the
        // host's locking under load.
        for (int i = 0; i < 200; ++i) {
            hote.discover();
            hote.setEnabled("p", true);
        }
    });
    int reussis = 0;
    for (int i = 0; i < 200; ++i) {
        const CallResult r = hote.call("p", "export-post", {});
        // A call may meet the table between a discovery and the switch again.
        if (r.ok)
            ++reussis;
        else
            EXPECT_EQ(r.error, "plugin désactivé");
    }
    // The thread uses the fixture's host and must end before the test does.
    decouvertes.join();
    // Refusals are accepted in the loop, so without this the test would pass even if no call ever
    // ran.
    EXPECT_GT(reussis, 0);
}
