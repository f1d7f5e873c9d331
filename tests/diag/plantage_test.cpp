/*
 * Checks the crash reports and the session marker that reveals an abrupt end. Crashes happen in a
 * child program, because a fatal signal would take the test runner with it; the parent then
 * examines the exit status, the printed path and the report. The marker tests run in this process:
 * ouvrirSession writes session-en-cours, fermerSession removes it, and sessionPrecedenteBrutale
 * judges a marker left behind, returning its text and saving it under a fermeture-brutale name if
 * one is free.
 */
#include "diag/plantage.h"

#include "tests/diag/aide_diag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <fstream>

namespace vantorel::plantage {
namespace {

// A file that cannot be opened reads as empty, so a missing report shows up as failed text checks
// in the callers.
QString lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList rapports(const QTemporaryDir& d) {
    return QDir(d.path()).entryList({QStringLiteral("plantage-*")}, QDir::Files);
}

// One way to crash: cas is passed to the child as its argument, and signal is the number expected
// back as its exit code.
struct CasPlantage {
    const char* cas;
    int signal;
    QStringList lignes;       // present, in this order
    QStringList absentes;     // nowhere in the report
    const char* fonction = nullptr;  // named in the stack (the helper is linked with -rdynamic)
};

TEST(Plantage, EachFatalEndLeavesOneWholeReport) {
    // The reports put a no-break space before the colon, so the expected lines are assembled
    // around it; an ordinary space would not match.
    const QString nbsp = QStringLiteral("\u00a0");
    // An uncaught exception ends in SIGABRT too. The first two cases therefore demand a terminate
    // cause and no signal cause, while a raised SIGABRT demands the reverse. The address 0x10 is
    // the one the child writes to.
    const CasPlantage cas[] = {
        {"runtime_error", SIGABRT, {"cause" + nbsp + ": terminate", "exception" + nbsp + ": x"}, {"cause" + nbsp + ": signal"}},
        {"int", SIGABRT, {"cause" + nbsp + ": terminate", "exception" + nbsp + ": (exception qui ne dérive pas de std::exception)"}, {"cause" + nbsp + ": signal"}},
        {"segv", SIGSEGV, {"cause" + nbsp + ": signal SIGSEGV (11), si_code 1", "adresse fautive" + nbsp + ": 0x10"}, {}},
        // Sent, not raised by a fault: no address to tell.
        {"segv-envoye", SIGSEGV, {"cause" + nbsp + ": signal SIGSEGV (11), si_code -6"}, {"adresse fautive"}},
        {"fpe", SIGFPE, {"cause" + nbsp + ": signal SIGFPE (8), si_code "}, {"adresse fautive"}, "diviserParZero"},
        {"abort", SIGABRT, {"cause" + nbsp + ": signal SIGABRT (6), si_code "}, {"adresse fautive", "terminate"}},
    };
    for (const CasPlantage& c : cas) {
        SCOPED_TRACE(c.cas);
        QTemporaryDir d;
        const arl_diag::FinEnfant fin = arl_diag::lancerAide({"plantage", d.path(), c.cas});
        EXPECT_EQ(fin.statut, QProcess::CrashExit);
        EXPECT_EQ(fin.code, c.signal);
        const QStringList noms = rapports(d);
        ASSERT_EQ(noms.size(), 1);
        EXPECT_TRUE(noms[0].endsWith(QStringLiteral("-pid%1.log").arg(fin.pid))) << noms[0].toStdString();
        // The child prints the path before it crashes, so the name is settled in advance and the
        // report must land exactly there.
        EXPECT_EQ(QString::fromUtf8(fin.sortie).trimmed(), d.filePath(noms[0]));
        const QString texte = lire(d.filePath(noms[0]));
        QStringList attendues = {"Ardelune Studio" + nbsp + ": rapport de plantage", "version" + nbsp + ": 9.9.9",
                                 "lancement" + nbsp + ": ", QStringLiteral("pid") + nbsp + ": " + QString::number(fin.pid)};
        attendues << c.lignes;
        attendues << "fil d'interface" + nbsp + ": oui" << "dernier passage" + nbsp + ": essai" + nbsp + ": avant le plantage"
                  << "pile" + nbsp + ":";
        // Each search starts where the previous line was found, which enforces the order. After a
        // miss the position stays put, so the remaining lines are still checked.
        qsizetype depuis = 0;
        for (const QString& l : attendues) {
            const qsizetype i = texte.indexOf(l, depuis);
            EXPECT_GE(i, 0) << l.toStdString() << "\n" << texte.toStdString();
            if (i >= 0) depuis = i;
        }
        for (const QString& l : c.absentes) EXPECT_FALSE(texte.contains(l)) << l.toStdString();
        // The name must come after the stack heading. If it is missing, indexOf gives -1 and the
        // comparison fails.
        if (c.fonction != nullptr)
            EXPECT_GT(texte.indexOf(QLatin1String(c.fonction)), texte.indexOf("pile" + nbsp + ":")) << texte.toStdString();
        // A second cause would mean that a second handler also wrote into the report. The closing
        // line below shows that the writing reached its end.
        EXPECT_EQ(texte.count(QStringLiteral("cause") + nbsp), 1);
        EXPECT_TRUE(texte.endsWith(QStringLiteral("fin du rapport\n")));
    }
}

TEST(Plantage, ThreadsFaultingTogetherGiveOneWholeReport) {
    const QString nbsp = QStringLiteral("\u00a0");
    // Four child threads wait for one another and then fault together. How they overlap depends on
    // timing, hence several rounds. The report says "non" for the interface thread because the
    // faults happen in worker threads.
    for (int essai = 0; essai < 5; ++essai) {
        SCOPED_TRACE(essai);
        QTemporaryDir d;
        const arl_diag::FinEnfant fin = arl_diag::lancerAide({"plantage", d.path(), "deux"});
        EXPECT_EQ(fin.statut, QProcess::CrashExit);
        EXPECT_EQ(fin.code, SIGSEGV);
        const QStringList noms = rapports(d);
        ASSERT_EQ(noms.size(), 1);
        const QString texte = lire(d.filePath(noms[0]));
        EXPECT_EQ(texte.count(QStringLiteral("cause") + nbsp), 1);
        EXPECT_TRUE(texte.contains("fil d'interface" + nbsp + ": non"));
        EXPECT_TRUE(texte.endsWith(QStringLiteral("fin du rapport\n"))) << texte.toStdString();
    }
}

TEST(Plantage, NoCrashNoReport) {
    QTemporaryDir d;
    // The child installs the handlers, matches no crash case and returns 0, so installing alone
    // must not leave a report file behind.
    const arl_diag::FinEnfant fin = arl_diag::lancerAide({"plantage", d.path(), "aucun"});
    EXPECT_EQ(fin.statut, QProcess::NormalExit);
    EXPECT_EQ(fin.code, 0);
    EXPECT_TRUE(rapports(d).isEmpty());
}

// ---- The run marker

void ecrire(const std::string& chemin, const std::string& texte) { std::ofstream(chemin, std::ios::binary) << texte; }

// Sorted by name, so that tests can compare the whole list.
QStringList finsBrutales(const QTemporaryDir& d) {
    QStringList l = QDir(d.path()).entryList({QStringLiteral("fermeture-brutale-*")}, QDir::Files, QDir::Name);
    return l;
}

TEST(SessionMarker, UnreadableOrDeadOrOwnIdsCountAsAbruptEnds) {
    // None of these names another running process: zero, missing, not a number, negative, and this
    // process's own id, which an earlier run can have had only if the system reused the number.
    const std::string contenus[] = {"pid 0\nversion 1\n", "version 1\n", "pid abc\n", "pid -4\n",
                                    "pid " + std::to_string(getpid()) + "\n"};
    for (const std::string& contenu : contenus) {
        SCOPED_TRACE(contenu);
        QTemporaryDir d;
        const std::string dossier = d.path().toStdString();
        ecrire(dossier + "/session-en-cours", contenu);
        const std::optional<std::string> r = sessionPrecedenteBrutale(dossier);
        ASSERT_TRUE(r.has_value());
        // The text comes back unchanged, and the same bytes are saved in the fermeture-brutale
        // file.
        EXPECT_EQ(*r, contenu);
        EXPECT_FALSE(QFile::exists(d.filePath("session-en-cours")));
        const QStringList fins = finsBrutales(d);
        ASSERT_EQ(fins.size(), 1);
        EXPECT_EQ(lire(d.filePath(fins[0])).toStdString(), contenu);
    }
}

TEST(SessionMarker, AMarkerThatIsNoRegularFileWithinItsBoundGoesAtOnceAndIsWrittenAnew) {
    // faire puts the odd marker at marqueur and reports success; leurre is the target file used by
    // the last case alone.
    struct Cas {
        const char* nom;
        std::function<bool(const std::string& marqueur, const std::string& leurre)> faire;
    };
    const Cas cas[] = {
        // No writer nor reader ever opens the pipe: waiting on it never ends.
        {"FIFO", [](const std::string& m, const std::string&) { return ::mkfifo(m.c_str(), 0600) == 0; }},
        {"link to /dev/zero", [](const std::string& m, const std::string&) { return ::symlink("/dev/zero", m.c_str()) == 0; }},
        {"100 KB", [](const std::string& m, const std::string&) {
             ecrire(m, "");
             // Grows the empty file to 100 × 1024 = 102400 bytes, which is beyond what a marker
             // may hold.
             return ::truncate(m.c_str(), 100 << 10) == 0;
         }},
        {"link to another file", [](const std::string& m, const std::string& l) {
             ecrire(l, "pid 1\n");
             return ::symlink(l.c_str(), m.c_str()) == 0;
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir d;
        const std::string dossier = d.path().toStdString(), marqueur = dossier + "/session-en-cours",
                          leurre = dossier + "/leurre";
        ASSERT_TRUE(c.faire(marqueur, leurre));
        // True only in the last case, the one that creates leurre.
        const bool lien = QFileInfo(QString::fromStdString(leurre)).exists();
        // A link to a regular file is followed for reading: pid 1 still runs.
        EXPECT_FALSE(sessionPrecedenteBrutale(dossier).has_value());
        EXPECT_TRUE(finsBrutales(d).isEmpty());
        // The pipe, the link to /dev/zero and the oversized file are removed at once. The link to
        // a regular file stays, since the process it names is running.
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(marqueur)), lien);
        ouvrirSession(dossier, "2.0");
        const QFileInfo info(QString::fromStdString(marqueur));
        // Opening a session must replace the link by a file of its own. Writing through it would
        // overwrite leurre, whose text is checked below.
        EXPECT_TRUE(info.isFile() && !info.isSymLink());
        EXPECT_TRUE(lire(info.filePath()).startsWith(QStringLiteral("pid %1\nversion 2.0\n").arg(getpid())));
        if (lien) EXPECT_EQ(lire(QString::fromStdString(leurre)), QStringLiteral("pid 1\n"));
        fermerSession();
    }
}

TEST(SessionMarker, AMarkerOfARunningProcessStaysAndIsOverwritten) {
    QTemporaryDir d;
    const std::string dossier = d.path().toStdString();
    // The parent process serves as the other running instance: its id is at hand and differs from
    // ours.
    ecrire(dossier + "/session-en-cours", "pid " + std::to_string(getppid()) + "\nversion 1\n");
    EXPECT_FALSE(sessionPrecedenteBrutale(dossier).has_value());
    EXPECT_TRUE(QFile::exists(d.filePath("session-en-cours")));
    EXPECT_TRUE(finsBrutales(d).isEmpty());
    ouvrirSession(dossier, "2.0");
    const QString texte = lire(d.filePath("session-en-cours"));
    EXPECT_TRUE(texte.startsWith(QStringLiteral("pid %1\nversion 2.0\nlancement ").arg(getpid()))) << texte.toStdString();
    fermerSession();
    EXPECT_FALSE(QFile::exists(d.filePath("session-en-cours")));
}

TEST(SessionMarker, NoMarkerNoValue) {
    QTemporaryDir d;
    EXPECT_FALSE(sessionPrecedenteBrutale(d.path().toStdString()).has_value());
}

// Formats a time as the saved files do, in local time: eight digits, a dash and six digits, 15
// characters that fit the buffer with their NUL.
std::string tampon(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y%m%d-%H%M%S", &tm);
    return b;
}

TEST(SessionMarker, TwoDetectionsInOneSecondGetThePlainNameAndTwo) {
    for (int essai = 0; essai < 5; ++essai) {
        QTemporaryDir d;
        const std::string dossier = d.path().toStdString();
        const std::time_t avant = std::time(nullptr);
        ecrire(dossier + "/session-en-cours", "pid 0\n");
        ASSERT_TRUE(sessionPrecedenteBrutale(dossier).has_value());
        ecrire(dossier + "/session-en-cours", "pid 0\n");
        ASSERT_TRUE(sessionPrecedenteBrutale(dossier).has_value());
        // An unchanged clock after both calls proves that they fell in the same second, so avant
        // gives the stamp of both names.
        if (std::time(nullptr) != avant) continue;  // a second went by: once more
        const QString base = QStringLiteral("fermeture-brutale-") + QString::fromStdString(tampon(avant));
        // "-2.log" comes first because the dash sorts before the dot.
        EXPECT_EQ(finsBrutales(d), (QStringList{base + "-2.log", base + ".log"}));
        return;
    }
    FAIL() << "aucune paire de détections dans la même seconde";
}

TEST(SessionMarker, AllNamesOfTheSecondTakenDropsTheMarker) {
    QTemporaryDir d;
    const std::string dossier = d.path().toStdString();
    const std::time_t t = std::time(nullptr);
    // Fills the names of three seconds, as the clock may move on while the files are written. A
    // second has 99 names: the plain one and -2 to -99.
    for (std::time_t s = t; s <= t + 2; ++s) {
        const std::string base = dossier + "/fermeture-brutale-" + tampon(s);
        ecrire(base + ".log", "");
        for (int n = 2; n <= 99; ++n) ecrire(base + "-" + std::to_string(n) + ".log", "");
    }
    const int avant = int(finsBrutales(d).size());
    ecrire(dossier + "/session-en-cours", "pid 0\nversion 1\n");
    const std::optional<std::string> r = sessionPrecedenteBrutale(dossier);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "pid 0\nversion 1\n");
    // The marker goes even though its text could not be saved, so the next start does not report
    // the same end again. The unchanged count shows that no file was added.
    EXPECT_FALSE(QFile::exists(d.filePath("session-en-cours")));
    EXPECT_EQ(int(finsBrutales(d).size()), avant);
}

TEST(SessionMarker, ClosingWithoutOrTwiceDoesNothing) {
    QTemporaryDir d;
    const std::string dossier = d.path().toStdString();
    ecrire(dossier + "/autre", "x");
    // No session is open yet: closing must leave the folder alone.
    fermerSession();
    ouvrirSession(dossier, "1");
    EXPECT_TRUE(QFile::exists(d.filePath("session-en-cours")));
    fermerSession();
    EXPECT_FALSE(QFile::exists(d.filePath("session-en-cours")));
    ecrire(dossier + "/session-en-cours", "pid 0\n");  // another run's marker now
    // The first close must have forgotten the session. If it still held the path, this call would
    // delete a marker that is not its own.
    fermerSession();
    EXPECT_TRUE(QFile::exists(d.filePath("session-en-cours")));
    EXPECT_TRUE(QFile::exists(d.filePath("autre")));
}

TEST(SessionMarker, TheLogFolderFollowsXdgState) {
    // A null result means unset, which differs from set but empty; the end of the test uses this
    // to restore the variable as it was for the rest of the process.
    const QByteArray avant = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/var/etat");
    EXPECT_EQ(dossierParDefaut(), "/var/etat/Ardelune/Ardelune Studio/Logs");
    // The XDG rules accept only absolute paths, so a relative value is ignored and the folder
    // falls back to .local/state under HOME.
    qputenv("XDG_STATE_HOME", "relatif");
    EXPECT_EQ(dossierParDefaut(), qgetenv("HOME").toStdString() + "/.local/state/Ardelune/Ardelune Studio/Logs");
    if (avant.isNull()) qunsetenv("XDG_STATE_HOME");
    else qputenv("XDG_STATE_HOME", avant);
}

}  // namespace
}  // namespace vantorel::plantage
