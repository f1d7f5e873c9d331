/*
 * Checks the preparation service from its texts and budget up to the child process that does the
 * work. The in-process tests share one service object and swap the real work for a preparation
 * held on a barrier, so a run's start and end are under the test's control. The process tests
 * start a helper program and read its exit code: 64 for a refused command line, 75 for a budget
 * overrun, 76 for a wrong or lost parent. The last test joins both halves by preparing a real
 * graph through the helper.
 */
#include "ai/installation/service_preparation.h"

#include "ai/model_catalogue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ai/installation/preparation_retenue.h"
#include "tests/support/attente_gtest.h"
#include "tests/support/chemin_construction.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <vector>

namespace vantorel {
namespace {

TEST(ServicePreparation, TheSwitchAllowsOnlyOne) {
    applicationPreparation();
    ASSERT_TRUE(QGuiApplication::platformName().contains("offscreen"));
    // Exactly "1" switches preparation on. An empty value, another word and an unset variable all
    // leave it off, so forgetting the variable can never start work.
    const struct {
        const char* valeur;  // null: unset
        bool autorisee;
    } cas[] = {{"0", false}, {"mot", false}, {"1", true}, {nullptr, false}, {"", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur ? c.valeur : "(absente)");
        if (c.valeur) qputenv("ARL_PREPARATION", c.valeur);
        else qunsetenv("ARL_PREPARATION");
        EXPECT_EQ(ServicePreparation::autorisee(), c.autorisee);
    }
    qunsetenv("ARL_PREPARATION");
}

TEST(ServicePreparation, BudgetsFromTheMachinesMemory) {
    // The budget is an eighth of the memory, held between 64 MiB and 4 GiB. 16 GiB gives 2 GiB; 64
    // GiB would give 8 GiB and is cut to 4 GiB; 256 MiB would give 32 MiB and is raised to 64 MiB.
    // A memory of 0 does not take the floor but gets 512 MiB.
    const struct {
        std::uint64_t memoire, budget;
    } cas[] = {{0, 536870912ULL},
               {268435456ULL, 67108864ULL},
               {536870911ULL, 67108864ULL},
               {536870912ULL, 67108864ULL},
               {17179869184ULL, 2147483648ULL},
               {68719476736ULL, 4294967296ULL}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.memoire);
        EXPECT_EQ(budgetPreparation(c.memoire), c.budget);
    }
    EXPECT_GT(memoirePhysique(), 0u);
    EXPECT_GT(empreintePhysique(), 0u);
}

namespace service_preparation_test {

// VmRSS + VmSwap of /proc/self/status, in bytes.
std::uint64_t selonStatus() {
    // This second reading of the same figure gives the test something independent to compare with.
    // A file that can't be opened gives 0, which then fails the comparison.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    std::uint64_t ko = 0;
    // A line such as "VmRSS:   1234 kB" is cut after the colon and trimmed, and its first word,
    // 1234, is added. The sum is in units of 1024 bytes, hence the final product.
    for (const QByteArray& ligne : f.readAll().split('\n'))
        if (ligne.startsWith("VmRSS:") || ligne.startsWith("VmSwap:"))
            ko += ligne.mid(ligne.indexOf(':') + 1).trimmed().split(' ').first().toULongLong();
    return ko * 1024;
}

}  // namespace service_preparation_test

TEST(ServicePreparation, TheFootprintIsTheResidentAndSwappedBytes) {
    // The larger value must come first, as an unsigned difference below zero would wrap to a huge
    // number.
    const auto ecart = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
    const std::uint64_t avant = empreintePhysique();
    // The two readings are taken one after the other, so they may differ a little; 4 MiB is the
    // slack allowed.
    EXPECT_LT(ecart(avant, service_preparation_test::selonStatus()), 4u << 20);
    // 64 MiB touched page by page count in full.
    std::vector<char> bloc(64 << 20);
    // One write in each 4096-byte step makes 16384 writes over the block, enough to make its pages
    // resident where pages have that size or more.
    for (std::size_t i = 0; i < bloc.size(); i += 4096) bloc[i] = 1;
    const std::uint64_t apres = empreintePhysique();
    // The 4 MiB missing from the 64 leave room for other pages the process may give back
    // meanwhile.
    EXPECT_GE(apres, avant + (60u << 20));
    EXPECT_LT(ecart(apres, service_preparation_test::selonStatus()), 4u << 20);
}

// Minutes are rounded up, so the wait is not understated: 61 s reads as 2 min and 125 s as 3 min.
// Below 60 s both texts drop the number.
TEST(ServicePreparation, WaitingAndRemainingTexts) {
    applicationPreparation();
    EXPECT_EQ(ServicePreparation::texteAttente(59), QStringLiteral("Prêt dans moins d'une minute"));
    EXPECT_EQ(ServicePreparation::texteAttente(60), QStringLiteral("Prêt dans 1 min"));
    EXPECT_EQ(ServicePreparation::texteAttente(61), QStringLiteral("Prêt dans 2 min"));
    EXPECT_EQ(ServicePreparation::texteRestant(125), QStringLiteral("environ 3 min"));
    EXPECT_EQ(ServicePreparation::texteRestant(30), QStringLiteral("moins d'une minute"));
}

TEST(ServicePreparation, NothingIsLockedBeforeTheFirstEvaluation) {
    applicationPreparation();
    ServicePreparation* s = ServicePreparation::instance();
    // A tool that has not been evaluated must read as usable, and progress as complete, or the
    // interface would show locks and a bar with no run behind them.
    for (int o = 0; o <= 10; ++o) {
        EXPECT_EQ(s->etat(ai::OutilIA(o)), 4);
        EXPECT_FALSE(s->bloque(ai::OutilIA(o)));
    }
    EXPECT_FALSE(s->enCours());
    EXPECT_EQ(s->progression(), 1.0);
}

// The factory ignores its key and its preparer and makes every preparation wait on the same
// barrier. It keeps the bare pointer, so the barrier must outlive every preparation made through
// this setup.
void installerRetenue(Barriere* b) {
    SoclePreparation s;
    s.ordre = {ai::OutilIA::Visage};
    s.cle = [](ai::OutilIA) { return "visage"; };
    s.creer = [b](const std::string&, PreparateurOutil) -> std::unique_ptr<PreparationPilotee> {
        return std::make_unique<PreparationRetenue>(b);
    };
    installerSoclePreparation(std::move(s));
}

// A supervisor allowed to run, whose first run is held.
class SuperviseurRetenu : public ::testing::Test {
protected:
    // Order matters here: the permission and the held factory must be in place before the start,
    // and the spy before any end signal can be sent. The final wait guarantees that each test
    // begins with exactly one run under way.
    void SetUp() override {
        applicationPreparation();
        qputenv("ARL_PREPARATION", "1");
        installerRetenue(&b);
        fins = std::make_unique<QSignalSpy>(s, &ServicePreparation::terminee);
        s->demarrer(QString());
        // The lock is taken anew for each poll and released between polls, so the run can get the
        // mutex to count itself.
        QTRY_VERIFY([&] { std::lock_guard v(b.m); return b.runs == 1; }());
    }
    // Only the permission is withdrawn here. Stopping the service is left to the test bodies, and
    // both call arreter().
    void TearDown() override { qunsetenv("ARL_PREPARATION"); }
    Barriere b;
    ServicePreparation* s = ServicePreparation::instance();
    std::unique_ptr<QSignalSpy> fins;
};

// Requests made during a run merge into one. The held run plus two restarts gives two end signals
// and two runs, not three; the later idle restart brings both counts to 3.
TEST_F(SuperviseurRetenu, TwoRestartsDuringARunGiveOneMoreRun) {
    EXPECT_TRUE(s->enCours());
    EXPECT_TRUE(s->bloque(ai::OutilIA::Visage));
    s->relancer();
    s->relancer();
    {
        std::lock_guard v(b.m);
        b.libre = true;
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once and see the
    // flag.
    b.cv.notify_all();
    QTRY_COMPARE(fins->count(), 2);
    EXPECT_EQ(b.runs, 2);
    EXPECT_FALSE(s->bloque(ai::OutilIA::Visage));
    // Idle, a restart runs at once.
    s->relancer();
    QTRY_COMPARE(fins->count(), 3);
    EXPECT_EQ(b.runs, 3);
    s->arreter();
}

TEST_F(SuperviseurRetenu, AfterStopNothingStarts) {
    s->arreter();  // cancels the held run
    // A cancelled run still announces its end, so code waiting for the signal is not left hanging.
    QTRY_COMPARE(fins->count(), 1);
    // Each of the three ways to start is tried after the stop. The run count must stay at 1, the
    // run begun in SetUp.
    s->relancer();
    s->demarrer(QString());
    s->demarrerAvec(std::make_unique<PreparationRetenue>(&b));
    EXPECT_FALSE(s->enCours());
    EXPECT_EQ(b.runs, 1);
}

// ---- The child

struct FinEnfant {
    // Kept beside the code because an exit code means something only after a normal exit, not
    // after a crash.
    QProcess::ExitStatus statut;
    int code;
    qint64 ms;
};

// Runs the helper to its end and times it, start-up included. The checks are EXPECT because ASSERT
// can't be used in a function that returns a value; after a 30 s timeout the test therefore goes
// on and reports what it has.
FinEnfant enfant(const QStringList& arguments) {
    QProcess p;
    const auto debut = std::chrono::steady_clock::now();
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_ENFANT_PREPARATION), arguments);
    EXPECT_TRUE(p.waitForStarted());
    EXPECT_TRUE(p.waitForFinished(30000));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
    return {p.exitStatus(), p.exitCode(), ms};
}

TEST(ServicePreparation, RefusedCommandLines) {
    QTemporaryDir d;
    const QString parent = QString::number(qint64(getpid()));
    // Each row spoils one thing in an otherwise valid line. 67108863 is one byte under the 64 MiB
    // floor and 4294967297 one byte over the 4 GiB ceiling, while "+67108864" has a value in range
    // but a sign that is not accepted.
    const struct {
        const char* quoi;
        QStringList args;
    } cas[] = {
        {"four", {"--prepare-ai-model-vide", "visage", d.path(), "67108864"}},
        {"six", {"--prepare-ai-model-vide", "visage", d.path(), "67108864", parent, "x"}},
        {"budget bas", {"--prepare-ai-model-vide", "visage", d.path(), "67108863", parent}},
        {"budget haut", {"--prepare-ai-model-vide", "visage", d.path(), "4294967297", parent}},
        {"budget signe", {"--prepare-ai-model-vide", "visage", d.path(), "+67108864", parent}},
        {"parent 0", {"--prepare-ai-model-vide", "visage", d.path(), "67108864", "0"}},
        {"parent mot", {"--prepare-ai-model-vide", "visage", d.path(), "67108864", "abc"}},
        {"racine relative", {"--prepare-ai-model-vide", "visage", "modeles", "67108864", parent}},
        {"recherche visuelle", {"--prepare-ai-model-vide", "visuel", d.path(), "67108864", parent}},
        {"outil inconnu", {"--prepare-ai-model-vide", "rien", d.path(), "67108864", parent}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const FinEnfant f = enfant(c.args);
        EXPECT_EQ(f.statut, QProcess::NormalExit);
        EXPECT_EQ(f.code, 64);
    }
    // The same line with this process as its parent is accepted.
    const FinEnfant ok = enfant({"--prepare-ai-model-vide", "visage", d.path(), "67108864", parent});
    // This run ties each refusal above to its altered argument: with nothing spoilt, the same mode
    // and tool end with 0.
    EXPECT_EQ(ok.code, 0);
}

// The id passed is that of this test's own parent, well formed but not the process that started
// the child. The line therefore passes the syntax checks, which would give 64, and fails the
// comparison with the real parent, giving 76.
TEST(ServicePreparation, AWrongParentEndsTheChildAtOnce) {
    QTemporaryDir d;
    const FinEnfant f = enfant({"--prepare-ai-model-vide", "visage", d.path(), "67108864",
                                QString::number(qint64(getppid()))});
    EXPECT_EQ(f.code, 76);
}

// The child gets the smallest budget allowed. A normal exit with 75 shows that it ended itself,
// rather than being killed by a signal.
TEST(ServicePreparation, PastItsBudgetTheChildEnds) {
    QTemporaryDir d;
    const FinEnfant f = enfant({"--prepare-ai-model-gourmand", "visage", d.path(), "67108864",
                                QString::number(qint64(getpid()))});
    EXPECT_EQ(f.statut, QProcess::NormalExit);
    EXPECT_EQ(f.code, 75);
}

namespace service_preparation_test {

// The guard thread's time on a processor (ns) and its number of turns on
// one, from /proc/<pid>/task/<tid>/schedstat; false until it exists.
bool tempsDeLaGarde(qint64 pid, std::uint64_t* ns, std::uint64_t* tours) {
    const QString dossier = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(dossier).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile nom(dossier + QLatin1Char('/') + tid + QStringLiteral("/comm"));
        // A prefix is compared because the kernel cuts thread names to 15 characters and ends the
        // file with a newline. A thread may also vanish between the listing and the opening, in
        // which case the search moves on.
        if (!nom.open(QIODevice::ReadOnly) || !nom.readAll().startsWith("garde-prepara")) continue;
        QFile stat(dossier + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        // The three fields are time run, time spent waiting for a processor, and number of turns.
        // The middle one is not used.
        const QList<QByteArray> champs = stat.readAll().simplified().split(' ');
        if (champs.size() < 3) return false;
        *ns = champs[0].toULongLong();
        *tours = champs[2].toULongLong();
        return true;
    }
    return false;
}

}  // namespace service_preparation_test

// The figure of the guard's cost: its processor time over 20 of its turns
// (one every 100 ms) of a child that waits without end (the time a turn
// takes is the kernel's count, the same over 20 turns as over more).
TEST(ServicePreparation, TheGuardCostsLittleOfACore) {
    applicationPreparation();
    QTemporaryDir d;
    QProcess p;
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_ENFANT_PREPARATION),
            {"--prepare-ai-model-attente", "visage", d.path(), "67108864", QString::number(qint64(getpid()))});
    ASSERT_TRUE(p.waitForStarted());
    std::uint64_t ns0 = 0, tours0 = 0, ns = 0, tours = 0;
    // This first reading is the baseline. Subtracting it keeps the thread's start-up cost out of
    // the figure.
    QTRY_VERIFY(service_preparation_test::tempsDeLaGarde(p.processId(), &ns0, &tours0));
    // Twenty turns of 100 ms need about 2 s; the 20 s limit leaves room for a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(service_preparation_test::tempsDeLaGarde(p.processId(), &ns, &tours) && tours >= tours0 + 20,
                             20000);
    // This child never ends by itself, so it has to be killed before its exit is awaited.
    p.kill();
    p.waitForFinished();
    // Each turn is one 100 ms period.
    const double pourcent = double(ns - ns0) / double(tours - tours0) / 1e8 * 100.0;
    std::printf("garde de l'enfant : %.3f %% d'un cœur (%.1f µs par tour)\n", pourcent,
                double(ns - ns0) / double(tours - tours0) / 1e3);
    // Half a percent of a 100 ms period is 500 µs per turn. A guard that used 50 µs would show as
    // 0.05 %.
    EXPECT_LT(pourcent, 0.5);
}

TEST(ServicePreparation, AChildWhoseParentIsKilledEndsSoon) {
    applicationPreparation();
    // Orphans come back to this process, so their end can be waited for.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    QTemporaryDir d;
    QProcess parent;
    parent.start(vantorel::testsupport::cheminConstruitQt(ARL_ENFANT_PREPARATION),
                 {"parent", "--prepare-ai-model-attente", d.path()});
    ASSERT_TRUE(parent.waitForStarted());
    QTRY_VERIFY(parent.canReadLine() || parent.waitForReadyRead(50));
    // In its "parent" mode the helper prints the id of the child it started as its first line.
    // That child is a grandchild of this test.
    const pid_t petit = pid_t(parent.readLine().trimmed().toLongLong());
    ASSERT_GT(petit, 0);
    // The child runs under its guard: still there.
    EXPECT_EQ(::kill(petit, 0), 0);
    const auto debut = std::chrono::steady_clock::now();
    parent.kill();
    // The grandchild passes to this process only when its parent dies. Before that, waitpid would
    // answer -1 and the loop below would stop at once.
    parent.waitForFinished();
    int statut = 0;
    pid_t fini = 0;
    // WNOHANG returns 0 while the child still runs, so the loop polls every 5 ms and gives up
    // after 5 s instead of blocking the suite.
    while ((fini = waitpid(petit, &statut, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - debut < std::chrono::seconds(5))
        QTest::qWait(5);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
    ASSERT_EQ(fini, petit);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 76);
    // With a guard turn every 100 ms, this allows three periods from the kill to the end of the
    // child.
    EXPECT_LE(ms, 300);
    std::printf("fin de l'enfant orphelin : %lld ms\n", static_cast<long long>(ms));
}

// The program as a container's first process: its children get the parent id 1.
TEST(ServicePreparation, AParentIdOfOneIsAccepted) {
    if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty()) GTEST_SKIP() << "unshare -pf demande root";
    QTemporaryDir d;
    QProcess p;
    // The fork option matters: only a process created after the new namespace gets the id 1 there,
    // and the child then sees 1 as its parent. --kill-child keeps the helper from outliving
    // unshare.
    p.start(QStringLiteral("unshare"),
            {"-pf", "--kill-child", vantorel::testsupport::cheminConstruitQt(ARL_ENFANT_PREPARATION), "parent",
             "--prepare-ai-model-vide", d.path()});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(p.waitForFinished(30000));
    const QList<QByteArray> lignes = p.readAllStandardOutput().trimmed().split('\n');
    // The first line is the child's id, the second the result checked below. On another count, the
    // error output explains why.
    ASSERT_EQ(lignes.size(), 2) << p.readAllStandardError().toStdString();
    EXPECT_EQ(lignes[1].trimmed(), "0");
}

// The real preparation, in the child, on a graph the build writes as the
// denoise model; a tool whose graphs are missing fails with the child's words.
TEST(ServicePreparation, TheIsolatedPreparerPreparesARealGraphInTheChild) {
    applicationPreparation();
    SoclePreparation socleEssai;
    socleEssai.cle = [](ai::OutilIA o) { return o == ai::OutilIA::Debruitage ? "debruitage" : "visage"; };
    installerSoclePreparation(socleEssai);
    QTemporaryDir d;
    const ai::ModelStore magasin(d.filePath("modeles").toStdString());
    const std::filesystem::path cible = magasin.cheminAmont(ai::kModeleDebruitage);
    // copy_file does not create missing directories, so the model's folder has to exist first.
    std::filesystem::create_directories(cible.parent_path());
    std::filesystem::copy_file(vantorel::testsupport::cheminConstruit(ARL_GRAPHES_ONNX_DIR) + "/plus_un_64.onnx",
                               cible);
    const PreparateurOutil preparer =
        preparateurIsole(vantorel::testsupport::cheminConstruitQt(ARL_ENFANT_PREPARATION));
    std::atomic<bool> annulation{false};
    std::string erreur;
    EXPECT_TRUE(preparer(ai::OutilIA::Debruitage, magasin, &annulation, &erreur)) << erreur;
    // Cleared so that the text checked next can only come from the second call.
    erreur.clear();
    EXPECT_FALSE(preparer(ai::OutilIA::Visage, magasin, &annulation, &erreur));
    // rfind with position 0 tests the start of the string only. What follows the prefix is the
    // child's own message and is not fixed here.
    EXPECT_EQ(erreur.rfind("processus de préparation en échec\u00a0: ", 0), 0u) << erreur;
    // Cancelled before it starts: no child, no message.
    annulation = true;
    erreur.clear();
    // The same tool and graph succeeded above, so this failure can only come from the flag.
    EXPECT_FALSE(preparer(ai::OutilIA::Debruitage, magasin, &annulation, &erreur));
    EXPECT_TRUE(erreur.empty());
}

}  // namespace
}  // namespace vantorel
