/*
 * Tests a watchdog that logs freezes of the interface thread, and the record of the last point
 * noted by the program. Timed freezes happen in helper processes, started together by the first
 * test that asks for a log; a test then waits for its child and matches the log against patterns
 * and time ranges. Options, switching off, log rotation and construction on another thread are
 * tested in this process. They share its environment variables and armed flag, so the tests that
 * change these put them back.
 */
#include "diag/sentinelle_fil_ui.h"

#include "diag/options_sentinelle.h"
#include "diag/passage.h"
#include "tests/diag/aide_diag.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

namespace vantorel {
namespace {

// Qt keeps references to argc and argv for the life of the application object, so they are static.
// An existing application is reused, since Qt allows one at a time.
QCoreApplication& application() {
    static int argc = 1;
    static char nom[] = "vt_diag_tests";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                 : new QCoreApplication(argc, argv);
    return *app;
}

// A missing file and an empty one both give an empty string, so a log can be polled before it
// exists.
QString lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The watchdog at half its times (a 500 ms period, 2 s, 5 s): the freezes
// below are halved too.
constexpr int kPeriode = 250;
constexpr int kSeuil = 1000;
constexpr int kPile = 2500;

// The freezes the tests below read, each in a child program of its own, all
// started at the first read: the children mostly wait, so they overlap.
constexpr int kGels[] = {1500, 3500, 500, 800, 800, 800};

class Gels {
public:
    static Gels& lances() {
        static Gels gels;
        return gels;
    }
    // The log of the `rang`-th freeze of `ms` in kGels, once its child ended.
    QString journal(int ms, int rang = 0) {
        // rang goes down on entries of the right length alone, since && tests the length first.
        // For journal(800, 1), the first 800 is passed over with rang at 1, and the next finds it
        // at 0 and is read.
        for (const auto& e : enfants_)
            if (e->ms == ms && rang-- == 0) return fin(*e);
        ADD_FAILURE() << "no freeze of " << ms << " ms";
        return QString();
    }
    ~Gels() {
        // Children that no test read, as when a filter selects a few tests, are waited for before
        // their folders are deleted.
        for (const auto& e : enfants_) e->p.waitForFinished(60000);
    }

private:
    struct Enfant {
        int ms = 0;
        // Declared before the process, so destroyed after it: the folder must outlast the child
        // that writes in it.
        QTemporaryDir dossier;
        QProcess p;
    };
    Gels() {
        for (int ms : kGels) {
            auto e = std::make_unique<Enfant>();
            e->ms = ms;
            e->p.setProcessChannelMode(QProcess::SeparateChannels);
            e->p.start(testsupport::cheminConstruitQt(ARL_AIDE_DIAG),
                       {"gel", e->dossier.filePath("gel.log"), QString::number(ms), QString::number(kSeuil),
                        QString::number(kPile), QString::number(kPeriode)});
            enfants_.push_back(std::move(e));
        }
    }
    static QString fin(Enfant& e) {
        // waitForFinished also returns false for a process already seen to end, so a child's log
        // is to be read once. After a timeout the child is killed and waited for again, and what
        // it logged is still returned.
        if (!e.p.waitForFinished(60000)) {
            e.p.kill();
            e.p.waitForFinished();
            ADD_FAILURE() << "le programme d'aide n'a pas fini";
        }
        EXPECT_EQ(e.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(e.p.exitCode(), 0);
        return lire(e.dossier.filePath("gel.log"));
    }
    std::vector<std::unique_ptr<Enfant>> enfants_;
};

// Without a match the result is -1, below the lower bounds the tests set, so a changed line format
// fails as a time out of range.
double secondesDe(const QString& texte, const QString& motif) {
    const QRegularExpressionMatch m = QRegularExpression(motif).match(texte);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

const QString kNbsp = QStringLiteral("\u00a0");

TEST(Sentinelle, AThreeSecondFreezeGivesOneLineAndItsRecovery) {
    const QString journal = Gels::lances().journal(1500);
    EXPECT_EQ(journal.count("gel en cours depuis"), 1) << journal.toStdString();
    EXPECT_EQ(journal.count("  reprise  gel="), 1) << journal.toStdString();
    EXPECT_FALSE(journal.contains("pile du fil"));
    const double enCours = secondesDe(journal, R"(gel en cours depuis (\d+\.\d{3}) s  passage="essai\x{a0}: avant le blocage" \(posé \d+\.\d{3} s plus tôt\)\n)");
    // The line cannot come before the 1 s threshold; the upper bound leaves three periods of 250
    // ms for the watchdog to notice.
    EXPECT_GE(enCours, 1.0);
    EXPECT_LE(enCours, 1.75);
    const double reprise = secondesDe(journal, R"(  reprise  gel=(\d+\.\d{3}) s  passage="essai\x{a0}: avant le blocage")");
    // Measured from the last round that saw progress: one period's
    // granularity either way (the heartbeat posted just before the block
    // may still run), plus a loaded machine's late wake-ups.
    EXPECT_GE(reprise, 1.15);
    EXPECT_LE(reprise, 2.35);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}  gel en cours)").match(journal).hasMatch());
}

TEST(Sentinelle, ASevenSecondFreezeAddsTheStackOfTheBlockingFunction) {
    const QString journal = Gels::lances().journal(3500);
    EXPECT_EQ(journal.count("gel en cours depuis"), 1);
    EXPECT_EQ(journal.count("  reprise  gel="), 1);
    EXPECT_EQ(journal.count("pile du fil d'interface (gel de "), 1) << journal.toStdString();
    const double pile = secondesDe(journal, R"(pile du fil d'interface \(gel de (\d+\.\d{3}) s\), passage="essai\x{a0}: avant le blocage"\x{a0}:\n)");
    EXPECT_GE(pile, 2.5);
    EXPECT_LE(pile, 3.25);
    EXPECT_TRUE(QRegularExpression(R"(#0  0x[0-9a-f]+  \S.*  \(.+\)\n)").match(journal).hasMatch());
    // The helper blocks in this function, so its readable name in the log shows that the stack is
    // the blocked thread's, not the watching one's.
    EXPECT_TRUE(journal.contains("bloquerFilInterface(int)+")) << journal.toStdString();
    EXPECT_FALSE(journal.contains("non capturée"));
}

TEST(Sentinelle, AOneSecondFreezeLeavesNoLine) {
    // 500 ms plus a period of 250 ms stays under the 1000 ms threshold. An empty result may also
    // mean no file at all; fin() checks that the child ended normally.
    EXPECT_EQ(Gels::lances().journal(500), QString());
}

// A freeze just past the threshold's reach never gets a recovery line
// without the line that announced it.
TEST(Sentinelle, ARecoveryLineOnlyFollowsAnAnnouncedFreeze) {
    for (int essai = 0; essai < 3; ++essai) {
        SCOPED_TRACE(essai);
        const QString journal = Gels::lances().journal(800, essai);
        // 800 ms plus one period can reach 1050 ms, so crossing the threshold depends on timing.
        // Both counts may be 0 or both 1; a difference fails.
        EXPECT_EQ(journal.count("  reprise  gel="), journal.count("gel en cours depuis")) << journal.toStdString();
    }
}

TEST(Sentinelle, ThresholdsOnlyFromPositive32BitDecimals) {
    // 4294967296 is 2^32 and would wrap to 0 in 32 bits; 2147483648 is one more than the largest
    // int. Both give the default.
    const struct {
        const char* texte;
        int attendu;
    } cas[] = {{"abc", 2000}, {"0", 2000}, {"-5", 2000}, {"4294967296", 2000}, {"2147483648", 2000},
               {"", 2000},    {"12x", 2000}, {"1500", 1500}, {"2147483647", 2147483647}, {"1", 1}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(diag::entierPositifOuDefaut(QByteArray(c.texte), 2000), c.attendu);
    }
    qputenv("ARL_DIAG_GEL_SEUIL_MS", "lettres");
    qputenv("ARL_DIAG_GEL_PILE_MS", "750");
    // A bad value affects its own option alone, and a stack time of 750 is kept although it is
    // under the threshold of 2000.
    const diag::OptionsSentinelle o = diag::lireOptionsSentinelle();
    EXPECT_EQ(o.seuilMs, 2000);
    EXPECT_EQ(o.pileMs, 750);
    qunsetenv("ARL_DIAG_GEL_SEUIL_MS");
    qunsetenv("ARL_DIAG_GEL_PILE_MS");
    // Unset: the times the freeze tests above run at half.
    const diag::OptionsSentinelle defauts = diag::lireOptionsSentinelle();
    EXPECT_EQ(defauts.seuilMs, 2 * kSeuil);
    EXPECT_EQ(defauts.pileMs, 2 * kPile);
}

TEST(Sentinelle, OnlyExactlyZeroTurnsItOff) {
    application();
    QTemporaryDir d;
    qputenv("ARL_DIAG_GEL_LOG", d.filePath("x/gel.log").toLocal8Bit());
    const struct {
        const char* valeur;  // null: unset
        bool cree;
    } cas[] = {{nullptr, true}, {"", true}, {"00", true}, {"1", true}, {"0", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.valeur ? c.valeur : "(absente)");
        if (c.valeur) qputenv("ARL_DIAG_GEL", c.valeur);
        else qunsetenv("ARL_DIAG_GEL");
        // Destroyed at the end of each round, which must disarm it. The "0" case comes last, so
        // its check also fails if the round before left the flag up.
        std::unique_ptr<SentinelleFilUi> s(SentinelleFilUi::creerSiDemandee(nullptr));
        EXPECT_EQ(s != nullptr, c.cree);
        EXPECT_EQ(diag::sentinelleArmee(), c.cree);
    }
    qunsetenv("ARL_DIAG_GEL");
    qunsetenv("ARL_DIAG_GEL_LOG");
    EXPECT_FALSE(diag::sentinelleArmee());
    EXPECT_TRUE(SentinelleFilUi::cheminLogParDefaut().endsWith("/Ardelune/Ardelune Studio/Logs/gel.log"));
}

TEST(Sentinelle, ALogPastTwoMebibytesIsMovedAside) {
    application();
    const struct {
        qint64 taille;
        bool deplace;
    } cas[] = {{2097152, false}, {2097153, true}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.taille);
        QTemporaryDir d;
        const QString journal = d.filePath("gel.log");
        const QString ancien = d.filePath("gel-ancien.log");
        {
            QFile f(journal);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(c.taille, 'a'));
            QFile a(ancien);
            ASSERT_TRUE(a.open(QIODevice::WriteOnly));
            a.write("copie précédente");
        }
        { SentinelleFilUi s(journal, 500, 2000, 5000); }
        // After a move, the earlier copy is replaced and gel.log is absent: a watchdog that saw no
        // freeze creates no log.
        EXPECT_EQ(QFileInfo(ancien).size(), c.deplace ? c.taille : qint64(QByteArray("copie précédente").size()));
        EXPECT_EQ(QFileInfo::exists(journal), !c.deplace);
    }
}

TEST(Sentinelle, BuiltOffTheUiThreadItWritesWhyThereIsNoStack) {
    application();
    QTemporaryDir d;
    const QString journal = d.filePath("gel.log");
    bool vu = false;
    std::thread autre([&] {
        // This thread runs no event loop: its heartbeats never run.
        SentinelleFilUi s(journal, 50, 100, 200);
        // The line is due after about 200 ms; the 10 s limit turns a missing line into a failure
        // instead of an endless wait.
        const QDeadlineTimer limite(10000);
        while (!lire(journal).contains("pile non capturée") && !limite.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        vu = lire(journal).contains("pile non capturée" + kNbsp + ": sentinelle construite hors du fil d'interface (gel de ");
    });
    autre.join();
    EXPECT_TRUE(vu) << lire(journal).toStdString();
}

TEST(Passage, BeforeAnyPassageAndWhileDisarmedItIsNone) {
    // The noted passage belongs to the whole process and other tests set it, so a new child is
    // needed to see it before the first note.
    const arl_diag::FinEnfant fin = arl_diag::lancerAide({"passage"});
    EXPECT_EQ(fin.code, 0);
    EXPECT_EQ(QString::fromUtf8(fin.sortie), "(aucun)\n(aucun)\nessai" + kNbsp + ": armé\n");
}

TEST(Passage, OneOfTheTextsOfManyThreadsWithItsTime) {
    diag::armerSentinelle(true);
    static const char* const textes[] = {"a\u00a0: un", "a\u00a0: deux", "a\u00a0: trois", "a\u00a0: quatre"};
    const std::int64_t avant = diag::maintenantMs();
    std::vector<std::thread> fils;
    for (const char* t : textes)
        fils.emplace_back([t] {
            for (int j = 0; j < 1000; ++j) diag::noterPassage(t);
        });
    for (auto& f : fils) f.join();
    const char* dernier = diag::dernierPassage();
    // Compares pointers, not characters: the result must be one of the very literals passed in,
    // not a copy.
    EXPECT_TRUE(std::find(std::begin(textes), std::end(textes), dernier) != std::end(textes));
    EXPECT_GE(diag::instantDernierPassageMs(), avant);
    EXPECT_LE(diag::instantDernierPassageMs(), diag::maintenantMs());
    diag::armerSentinelle(false);
}

}  // namespace
}  // namespace vantorel
