/*
 * Exercises the publication of a PDF through publierPdfProtege and the preparation of the photo
 * resources that it checks. A writer callback fills a hidden temporary file beside the
 * destination, and the destination changes only if the writer succeeds, the file looks like a
 * complete PDF, the resources are still valid and nobody has cancelled. The tests break one of
 * these conditions at a time and then look for the old destination bytes and for leftover hidden
 * files. Two of them catch the copy under way by reading descriptor positions in /proc, so they
 * need Linux.
 */
#include "print/ressources_impression.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/print/print_test_support.h"

namespace vantorel::print {
namespace {

using namespace test;

const QString kIllisible = QStringLiteral("PDF écrit illisible.");
// Not a PDF at all, so a destination that was replaced cannot be mistaken for one left alone.
const QString kAncien = QStringLiteral("ancien contenu du PDF");

// A real PDF of `pages` pages written by Qt.
bool ecrirePdfReel(const QString& chemin, int pages, QString* erreur) {
    QPdfWriter w(chemin);
    // At 72 dpi one painter unit is one point, so the text position (50, 50) is in points.
    w.setResolution(72);
    QPainter p;
    if (!p.begin(&w)) {
        *erreur = "begin";
        return false;
    }
    for (int i = 0; i < pages; ++i) {
        // The writer opens with its first page ready, so three pages take two calls to newPage.
        if (i > 0) w.newPage();
        p.drawText(QPointF(50, 50), QString("Page %1").arg(i + 1));
    }
    // Ending the painter completes the document, so its result is the success reported to the
    // caller.
    return p.end();
}

// "%PDF-1.4" then comment lines up to `taille` bytes, ending with "%%EOF".
QByteArray pdfRembourre(qint64 taille) {
    QByteArray octets("%PDF-1.4\n");
    // Each line is 1024 bytes with its newline, and one is added only while the total stays below
    // taille. For 4000, three lines follow the 9-byte header (3081 bytes) and the 6-byte end makes
    // 3087; a fourth would pass the limit.
    const QByteArray ligne = QByteArray(1023, '%') + '\n';
    while (octets.size() + ligne.size() + 7 < taille) octets += ligne;
    octets += "%%EOF\n";
    return octets;
}

// Starts each test with a destination that already holds old content, so a refused publication has
// something to damage.
class PublicationImpression : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dossier.isValid());
        destination = dossier.filePath("sortie.pdf");
        ASSERT_TRUE(ecrireOctets(destination, kAncien.toUtf8()));
    }
    // A refusal must both keep the old bytes and remove the hidden files it created.
    void expectIntact() {
        EXPECT_EQ(lireOctets(destination), kAncien.toUtf8());
        EXPECT_TRUE(fichiersCaches(dossier.path()).isEmpty()) << fichiersCaches(dossier.path()).join(",").toStdString();
    }
    QTemporaryDir dossier;
    QString destination;
    // Bound to no photo. Publication accepts it as constructed, without a call to preparer.
    RessourcesImpression vide;
};

TEST_F(PublicationImpression, ARealThreePagePdfIsPublished) {
    QString erreur;
    ASSERT_TRUE(vide.preparer({}, &erreur)) << erreur.toStdString();
    QString vu;
    ASSERT_TRUE(publierPdfProtege(destination, vide,
                                  [&](const QString& t, QString* e) {
                                      // The temporary path is kept so that its disappearance can
                                      // be checked after publication.
                                      vu = t;
                                      EXPECT_TRUE(QFileInfo(t).fileName().startsWith(".ar-print-"));
                                      EXPECT_TRUE(t.endsWith(".pdf"));
                                      EXPECT_EQ(QFileInfo(t).absolutePath(), QFileInfo(destination).absolutePath());
                                      return ecrirePdfReel(t, 3, e);
                                  },
                                  &erreur, nullptr))
        << erreur.toStdString();
    EXPECT_TRUE(lireOctets(destination).startsWith("%PDF-"));
    EXPECT_FALSE(QFileInfo::exists(vu));
    EXPECT_TRUE(fichiersCaches(dossier.path()).isEmpty());
    // The checks above have already run at this point; only those that need the external tools are
    // skipped.
    if (outil("pdfinfo").isEmpty() || outil("qpdf").isEmpty()) GTEST_SKIP() << "pdfinfo or qpdf not installed";
    EXPECT_EQ(pagesPdf(destination), 3);
    const Sortie check = lancer(outil("qpdf"), {"--check", destination});
    // qpdf exits with 3 when it has only warnings, so 0 rules those out as well.
    EXPECT_EQ(check.code, 0) << check.sortie.toStdString();
    EXPECT_TRUE(check.sortie.contains("No syntax or stream encoding errors")) << check.sortie.toStdString();
}

TEST_F(PublicationImpression, IncompleteOrForeignFilesAreRefused) {
    struct Case {
        const char* nom;
        QByteArray octets;
    };
    // Every writer here reports success, so the refusal has to come from reading the file. The
    // 16-byte case has a correct header and end but is too short. The foreign one swaps the first
    // six bytes and keeps length and end, and "fin lointaine" puts 2000 spaces after the end
    // marker.
    const Case cases[] = {
        {"16 octets", QByteArray("%PDF-1.4\n%%EOF\n\n")},
        {"vide", QByteArray()},
        {"autre format", QByteArray("<html>") + pdfRembourre(4000).mid(6)},
        {"fin lointaine", pdfRembourre(4000) + QByteArray(2000, ' ')},
        {"sans fin", pdfRembourre(4000).replace("%%EOF", "%%EOG")},
    };
    ASSERT_EQ(cases[0].octets.size(), 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QString erreur;
        EXPECT_FALSE(publierPdfProtege(destination, vide,
                                       [&](const QString& t, QString*) { return ecrireOctets(t, c.octets); }, &erreur,
                                       nullptr));
        EXPECT_EQ(erreur, kIllisible);
        expectIntact();
    }
    // A FIFO or a link put at the writer's name is refused at once, never
    // waited on nor read through; the decoy behind the link stays.
    const QString leurre = dossier.filePath("leurre.pdf");
    // The decoy has an acceptable header and end, so following the link would find nothing to
    // refuse in its content.
    ASSERT_TRUE(ecrireOctets(leurre, pdfRembourre(4000)));
    for (const char* quoi : {"fifo", "lien"}) {
        SCOPED_TRACE(quoi);
        QString erreur;
        EXPECT_FALSE(publierPdfProtege(destination, vide,
                                       [&](const QString& t, QString*) {
                                           // mkfifo and symlink fail on a name that exists, so the
                                           // name is freed first. The result of unlink does not
                                           // matter, since the name may be free already.
                                           const QByteArray nom = QFile::encodeName(t);
                                           ::unlink(nom.constData());
                                           return std::string(quoi) == "fifo"
                                                      ? ::mkfifo(nom.constData(), 0600) == 0
                                                      : ::symlink(QFile::encodeName(leurre).constData(),
                                                                  nom.constData()) == 0;
                                       },
                                       &erreur, nullptr));
        EXPECT_EQ(erreur, kIllisible);
        expectIntact();
    }
    EXPECT_EQ(lireOctets(leurre), pdfRembourre(4000));
    // The same end 1,000 bytes before the end is accepted.
    QString erreur;
    // The marker starts 1006 bytes before the end of the file here, against 2006 in the refused
    // case, so the accepted distance lies between the two.
    const QByteArray proche = pdfRembourre(4000) + QByteArray(1000, ' ');
    EXPECT_TRUE(publierPdfProtege(destination, vide, [&](const QString& t, QString*) { return ecrireOctets(t, proche); },
                                  &erreur, nullptr))
        << erreur.toStdString();
    // The published bytes are exactly those written, trailing spaces included.
    EXPECT_EQ(lireOctets(destination), proche);
}

TEST_F(PublicationImpression, WriterFailureCancelAndMissingFolder) {
    QString erreur;
    EXPECT_FALSE(publierPdfProtege(destination, vide,
                                   [](const QString&, QString* e) {
                                       *e = "échec de l'écrivain";
                                       return false;
                                   },
                                   &erreur, nullptr));
    EXPECT_EQ(erreur, "échec de l'écrivain");
    expectIntact();

    // A token raised before the call must stop it before the writer runs; the lambda records any
    // call in appele.
    CancelToken leve(true);
    bool appele = false;
    erreur.clear();
    EXPECT_FALSE(publierPdfProtege(destination, vide, [&](const QString&, QString*) { return appele = true; }, &erreur,
                                   &leve));
    EXPECT_EQ(erreur, "Export annulé.");
    EXPECT_FALSE(appele);

    // Raised while the writer runs: refused after it.
    CancelToken pendant;
    erreur.clear();
    EXPECT_FALSE(publierPdfProtege(destination, vide,
                                   [&](const QString& t, QString*) {
                                       // The writer cancels but still writes an acceptable file
                                       // and returns success, so only a check made after it can
                                       // refuse.
                                       pendant.cancel();
                                       return ecrireOctets(t, pdfRembourre(5000));
                                   },
                                   &erreur, &pendant));
    EXPECT_EQ(erreur, "Export annulé.");
    expectIntact();

    erreur.clear();
    EXPECT_FALSE(publierPdfProtege(dossier.filePath("absent/sortie.pdf"), vide,
                                   [&](const QString&, QString*) { return appele = true; }, &erreur, nullptr));
    EXPECT_FALSE(erreur.isEmpty());
    // The failure must be reported as something other than an unreadable PDF. The exact text is
    // left open.
    EXPECT_NE(erreur, kIllisible);
}

TEST_F(PublicationImpression, ResourcesThatChangeInTheWriterStopThePublication) {
    Ressources r(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(r.liaison);
    // Only the first photo carries resources, which is why a single look is expected below.
    const QList<PhotoRecord> photos = {photoDe("/photos/a.jpg", 1, r.liaison), photoDe("/photos/b.jpg", 2)};
    RessourcesImpression job;
    QString erreur;
    ASSERT_TRUE(job.preparer(photos, &erreur)) << erreur.toStdString();
    EXPECT_EQ(job.looks.size(), 1u);
    // With true, the match also requires the preparation to be still valid; with false, only the
    // photos are compared. The two answers part further down, once the generation has advanced.
    EXPECT_TRUE(job.correspondA(photos, true));

    EXPECT_FALSE(publierPdfProtege(destination, job,
                                   [&](const QString& t, QString* e) {
                                       // The generation moves while the writer runs, and the
                                       // writer then produces a real PDF, so the refusal can only
                                       // come from checking the resources again afterwards.
                                       r.avancer();
                                       return ecrirePdfReel(t, 1, e);
                                   },
                                   &erreur, nullptr));
    EXPECT_EQ(erreur, "Ressource restaurée modifiée, nouvelle préparation requise");
    expectIntact();
    erreur.clear();
    // The job stays invalid after the refusal and gives the same message, until preparer takes up
    // the current generation.
    EXPECT_FALSE(job.valider(&erreur));
    EXPECT_EQ(erreur, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_FALSE(job.correspondA(photos, true));
    EXPECT_TRUE(job.correspondA(photos, false));
    // A new preparation is valid again.
    ASSERT_TRUE(job.preparer(photos, &erreur));
    EXPECT_TRUE(job.correspondA(photos, true));
}

TEST(RessourcesImpression, PreparationAndMatching) {
    QTemporaryDir dossier;
    Ressources r(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(r.liaison);
    const QList<PhotoRecord> libres = {photoDe("/p/a.jpg", 1), photoDe("/p/b.jpg", 2)};
    RessourcesImpression job;
    // A marker text: a successful preparation must leave the caller's string untouched.
    QString erreur = "inchangé";
    EXPECT_TRUE(job.preparer(libres, &erreur));
    EXPECT_EQ(erreur, "inchangé");
    EXPECT_TRUE(job.looks.empty());
    EXPECT_TRUE(job.preparer({}, &erreur));

    const QList<PhotoRecord> lies = {photoDe("/p/a.jpg", 1, r.liaison), photoDe("/p/b.jpg", 2, r.liaison)};
    ASSERT_TRUE(job.preparer(lies, &erreur));
    EXPECT_EQ(job.looks.size(), 2u);
    struct Case {
        const char* nom;
        std::function<void(QList<PhotoRecord>&)> changer;
    };
    // Each case changes one thing in a copy of the prepared list, and each must break the match
    // under either value of the flag. Order counts as much as content.
    const Case cases[] = {
        {"ordre", [](QList<PhotoRecord>& l) { std::swap(l[0], l[1]); }},
        {"réglages", [](QList<PhotoRecord>& l) { l[1].develop_params = std::string("{\"version\":3}"); }},
        {"chemin", [](QList<PhotoRecord>& l) { l[0].file_path = std::string("/p/c.jpg"); }},
        {"iso", [](QList<PhotoRecord>& l) { l[0].iso = 200; }},
        {"id", [](QList<PhotoRecord>& l) { l[1].id = 9; }},
        {"liaison", [](QList<PhotoRecord>& l) { l[1].resources = nullptr; }},
        {"nombre", [](QList<PhotoRecord>& l) { l.removeLast(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QList<PhotoRecord> autre = lies;
        c.changer(autre);
        EXPECT_FALSE(job.correspondA(autre, false));
        EXPECT_FALSE(job.correspondA(autre, true));
    }

    // Unreadable settings of a bound photo stop the preparation there.
    QList<PhotoRecord> illisibles = lies;
    // Cut-off JSON on the first photo: the two looks of the previous preparation must be gone, not
    // kept beside the error.
    illisibles[0].develop_params = std::string("{\"tone\":");
    erreur.clear();
    EXPECT_FALSE(job.preparer(illisibles, &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(erreur, job.erreur);
    EXPECT_TRUE(job.looks.empty());
    // The failed job still remembers which photos it was prepared for, so the list matches, but
    // not as a valid preparation.
    EXPECT_TRUE(job.correspondA(illisibles, false));
    EXPECT_FALSE(job.correspondA(illisibles, true));
}

// The position of the open descriptor of this process's hidden print file
// once its name is gone (the copy), -1 while there is none.
qint64 positionCopie(pid_t pid) {
    // Linux lists a process's open descriptors here as links. The directory reads as empty once
    // the process is gone, which leads to -1.
    const QString base = QString("/proc/%1/fd").arg(pid);
    const QStringList fds = QDir(base).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& fd : fds) {
        const QString cible = QFileInfo(base + "/" + fd).symLinkTarget();
        // The kernel adds "(deleted)" to the target of a file that has lost its name. This leaves
        // out the writer's file while it is still named.
        if (!cible.contains("/.ar-print-") || !cible.endsWith("(deleted)")) continue;
        QFile info(QString("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        // The descriptor may have been closed since the listing, so a failed open just moves on to
        // the next one.
        if (!info.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& ligne : info.readAll().split('\n'))
            if (ligne.startsWith("pos:")) return ligne.mid(4).trimmed().toLongLong();
    }
    return -1;
}

TEST_F(PublicationImpression, ACancelBetweenChunksLeavesTheDestination) {
    const QByteArray grand = pdfRembourre(qint64(48) << 20);
    bool vuPendantLaCopie = false;
    // Seeing the copy depends on thread timing, so a missed attempt is repeated, up to six times.
    for (int essai = 0; essai < 6 && !vuPendantLaCopie; ++essai) {
        // A missed attempt has published the large PDF, so the old content has to be put back.
        ASSERT_TRUE(ecrireOctets(destination, kAncien.toUtf8()));
        CancelToken jeton;
        std::atomic<bool> fini{false};
        std::atomic<qint64> position{-1};
        std::thread veilleur([&] {
            while (!fini.load()) {
                const qint64 p = positionCopie(getpid());
                // From 1 MiB up to just below the full size, the copy has begun and has not
                // reached its end.
                if (p >= (qint64(1) << 20) && p < grand.size()) {
                    position = p;
                    jeton.cancel();
                    return;
                }
                std::this_thread::yield();
            }
        });
        QString erreur;
        const bool publie = publierPdfProtege(
            destination, vide, [&](const QString& t, QString*) { return ecrireOctets(t, grand); }, &erreur, &jeton);
        // Releases a watcher that saw nothing. The join must come before position is read and
        // before the locals it refers to go away.
        fini = true;
        veilleur.join();
        if (position.load() < 0) continue;  // the copy ended before the watcher saw it
        vuPendantLaCopie = true;
        EXPECT_FALSE(publie);
        EXPECT_EQ(erreur, "Export annulé.");
        expectIntact();
    }
    EXPECT_TRUE(vuPendantLaCopie) << "the copy was never seen under way";
}

// The child of the next test: publishes a large PDF into the folder it is given.
TEST(PublicationEnfant, PublishesALargePdf) {
    // The variable is set only by the parent test, so an ordinary run of the whole program skips
    // this one.
    const QString cible = qEnvironmentVariable("IMPRESSION_TEST_ENFANT");
    if (cible.isEmpty()) GTEST_SKIP() << "run by KilledDuringTheCopy only";
    RessourcesImpression vide;
    QString erreur;
    // 160 MiB makes the copy last long enough to be seen by a parent that looks about every 5 ms.
    const QByteArray grand = pdfRembourre(qint64(160) << 20);
    EXPECT_TRUE(publierPdfProtege(cible, vide, [&](const QString& t, QString*) { return ecrireOctets(t, grand); },
                                  &erreur, nullptr));
}

TEST_F(PublicationImpression, KilledDuringTheCopy) {
    bool tue = false;
    for (int essai = 0; essai < 4 && !tue; ++essai) {
        ASSERT_TRUE(ecrireOctets(destination, kAncien.toUtf8()));
        QProcess enfant;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("IMPRESSION_TEST_ENFANT", destination);
        enfant.setProcessEnvironment(env);
        // Runs this same test program again. The filter limits the child to its one test, so it
        // does not start children of its own.
        enfant.start(QCoreApplication::applicationFilePath().isEmpty() ? QString("/proc/self/exe")
                                                                       : QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=PublicationEnfant.PublishesALargePdf"});
        ASSERT_TRUE(enfant.waitForStarted());
        const pid_t pid = pid_t(enfant.processId());
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The 5 ms wait also serves as the polling interval, and the loop ends by itself if the
        // child finishes first.
        while (!enfant.waitForFinished(5) && std::chrono::steady_clock::now() < limite) {
            // Both -1 (no copy yet) and 0 (nothing copied) keep the loop going.
            if (positionCopie(pid) > 0) {
                ::kill(pid, SIGKILL);
                tue = true;
                break;
            }
        }
        // Waits for the killed child to be gone before the folder is examined.
        enfant.waitForFinished(60000);
        if (!tue) continue;
        // QProcess reports death by a signal as CrashExit, which confirms that the child did not
        // finish normally.
        EXPECT_EQ(enfant.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(lireOctets(destination), kAncien.toUtf8());
        // SIGKILL leaves the child no chance to clean up, so this holds only if neither the
        // writer's file nor the copy has a name any more while the copy runs.
        EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"sortie.pdf"});
    }
    EXPECT_TRUE(tue) << "the child's copy was never seen under way";
}

}  // namespace
}  // namespace vantorel::print
