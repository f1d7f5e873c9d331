/*
 * Checks the naming and file helpers behind an import: the pattern and date functions through
 * tables of inputs and expected strings, the others on real files in temporary folders.
 * plannedPath says where a copy should go, uniquePath turns that into a free name, and
 * renommerSansEcraser moves a finished copy there without replacing what holds the name.
 * sha256File is compared with the system's own tool. Failure shows as an empty string or false, so
 * the tests look for those as closely as for the good results.
 */
#include "import/import_logic.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QSet>

#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include "tests/import/import_test_support.h"

using namespace vantorel;
using namespace vantorel::import_logic;

namespace {

// Creates the file or empties an existing one; its folder must be there already. A failed ASSERT
// leaves only this helper, and the calling test goes on with its next line.
void ecrireFichier(const QString& chemin, const QByteArray& contenu) {
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << chemin.toStdString();
    ASSERT_EQ(f.write(contenu), contenu.size());
}

// A file that cannot be opened and an empty one both give an empty array, so callers compare with
// contents that are not empty.
QByteArray lireFichier(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// The width is a minimum: 7 gives "007" at width 3 and "7" at width 0, while 1234 keeps its four
// digits at width 3. Tokens are matched by exact case, and an unknown one stays as written. A
// blank pattern means the original name, yet the spaces around a pattern that has text are kept.
TEST(ImportNaming, PatternTokens) {
    const struct {
        const char* motif;
        const char* orig;
        int seq;
        int largeur;
        const char* attendu;
    } cas[] = {
        {"   ", "IMG_0001", 7, 3, "IMG_0001"},
        {"", "IMG_0001", 7, 3, "IMG_0001"},
        {"photo-{date}-{seq}", "IMG_0001", 7, 3, "photo-20240102-007"},
        {"photo-{date}-{seq}", "IMG_0001", 7, 0, "photo-20240102-7"},
        {"{Orig}-{SEQ}-{nom}-{orig}", "IMG_0001", 7, 3, "{Orig}-{SEQ}-{nom}-IMG_0001"},
        {"x{seq}", "a", 1234, 3, "x1234"},
        {"{orig}{orig}", "ab", 1, 3, "abab"},
        // Tokens are replaced one pass after another: a name holding {date}
        // or {seq} has them replaced by the later passes.
        {"{orig}", "IMG_{date}_{seq}", 5, 2, "IMG_20240102_05"},
        {" trip-{seq} ", "DSC", 3, 3, " trip-003 "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.motif);
        EXPECT_EQ(applyPattern(QString::fromUtf8(c.motif), QString::fromUtf8(c.orig), QStringLiteral("20240102"),
                               c.seq, c.largeur),
                  QString::fromUtf8(c.attendu));
    }
}

// A date that cannot be read, or one with month 13, falls back on the file's own date, and without
// that on zeros. The case with +02:00 keeps the day as written, with no shift to another time
// zone.
TEST(ImportNaming, CaptureDatesAndTheirFallback) {
    const QDateTime fichier(QDate(2021, 6, 30), QTime(23, 10, 0));
    const struct {
        const char* capture;
        QDateTime repli;
        const char* compact;
        const char* dossier;
    } cas[] = {
        {"2024:01:02 10:11:12", fichier, "20240102", "2024/01/02"},
        {"2024-01-02T10:11:12", fichier, "20240102", "2024/01/02"},
        {"2024-01-02T10:11:12+02:00", fichier, "20240102", "2024/01/02"},
        {"", fichier, "20210630", "2021/06/30"},
        {"hier soir", fichier, "20210630", "2021/06/30"},
        {"2024:13:40 10:11:12", fichier, "20210630", "2021/06/30"},
        {"", QDateTime(), "00000000", "0000/00/00"},
        {"pas une date", QDateTime(), "00000000", "0000/00/00"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.capture);
        EXPECT_EQ(compactDate(QString::fromUtf8(c.capture), c.repli), QString::fromUtf8(c.compact));
        EXPECT_EQ(dateFolder(QString::fromUtf8(c.capture), c.repli), QString::fromUtf8(c.dossier));
    }
}

// Without copying, the source path comes back untouched, whatever the pattern and the date option
// say. When copying, the suffix is added after the pattern, the number is padded to three digits
// (12 gives "012"), and the destination is tidied: "/D//x/../y/" becomes "/D/y".
TEST(ImportNaming, PlannedPaths) {
    const QDateTime fichier(QDate(2023, 3, 4), QTime(8, 0, 0));
    PlanOptions copie;
    copie.copyFiles = true;
    copie.destination = QStringLiteral("/D/");
    const struct {
        const char* source;
        const char* capture;
        int seq;
        bool copier;
        bool parDate;
        const char* motif;
        const char* destination;
        const char* attendu;
    } cas[] = {
        {"/carte/DCIM/DSC01.NEF", "2024:01:02 10:00:00", 12, true, true, "trip-{seq}", "/D", "/D/2024/01/02/trip-012.NEF"},
        {"/carte/DSC01.NEF", "", 12, true, true, "trip-{seq}", "/D", "/D/2023/03/04/trip-012.NEF"},
        {"/carte/README", "", 1, true, false, "{orig}-{seq}", "/D", "/D/README-001"},
        {"/carte/IMG.tar.gz", "", 2, true, false, "", "/D//x/../y/", "/D/y/IMG.tar.gz"},
        {"/carte/IMG_1.JPG", "", 2, true, false, "   ", "/D", "/D/IMG_1.JPG"},
        {"/carte/IMG_1.JPG", "", 2, false, true, "trip-{seq}", "/D", "/carte/IMG_1.JPG"},
        {"/carte/IMG_1.JPG", "", 2, true, false, "{vide}", "/D", "/D/{vide}.JPG"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendu);
        PlanOptions p;
        p.copyFiles = c.copier;
        p.organizeByDate = c.parDate;
        p.renamePattern = QString::fromUtf8(c.motif);
        p.destination = QString::fromUtf8(c.destination);
        EXPECT_EQ(plannedPath(QString::fromUtf8(c.source), QString::fromUtf8(c.capture), fichier, c.seq, p),
                  QString::fromUtf8(c.attendu));
    }
}

TEST(ImportNaming, UniquePathTakesTheNextFreeNumberAndGivesUpAtTheLimit) {
    // In memory when it can be: the limit takes 100,000 files.
    QTemporaryDir dossier(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                              ? QStringLiteral("/dev/shm/arl-import-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/arl-import-XXXXXX"));
    const QString d = dossier.path();
    EXPECT_EQ(uniquePath(d + QStringLiteral("/a.jpg")), d + QStringLiteral("/a.jpg"));
    for (const char* nom : {"a.jpg", "a-1.jpg", "a-2.jpg", "sans", "sans-1"})
        ecrireFichier(d + QLatin1Char('/') + QString::fromLatin1(nom), "x");
    // The number goes before the suffix, or at the end of a name without one. With a, a-1 and a-2
    // taken, the next is a-3.
    EXPECT_EQ(uniquePath(d + QStringLiteral("/a.jpg")), d + QStringLiteral("/a-3.jpg"));
    EXPECT_EQ(uniquePath(d + QStringLiteral("/sans")), d + QStringLiteral("/sans-2"));
    // A dangling link holds its name too.
    ASSERT_EQ(::symlink("/nulle/part", QFile::encodeName(d + QStringLiteral("/lien.jpg")).constData()), 0);
    // QFile::exists follows links and would call this name free, since the target is missing. The
    // check has to look at the directory entry itself.
    EXPECT_EQ(uniquePath(d + QStringLiteral("/lien.jpg")), d + QStringLiteral("/lien-1.jpg"));

    // Every number taken: no name rather than the taken one.
    QDir().mkpath(d + QStringLiteral("/plein"));
    ecrireFichier(d + QStringLiteral("/plein/p.raw"), "x");
    // Each taken name a hard link to the one file where the file system
    // takes that many (a name like any other, without a file of its own),
    // else a file.
    const QByteArray premier = QFile::encodeName(d + QStringLiteral("/plein/p.raw"));
    // The plain name and the numbers 1 to 99999 make 100,000 names taken, which is the limit under
    // test.
    for (int n = 1; n < 100000; ++n) {
        const QByteArray nom = QFile::encodeName(d + QStringLiteral("/plein/p-%1.raw").arg(n));
        if (::link(premier.constData(), nom.constData()) == 0) continue;
        // EMLINK means the file has reached the most links its file system allows. Any other error
        // ends the test, since a gap in the numbers would leave uniquePath a free name.
        ASSERT_EQ(errno, EMLINK) << nom.constData();
        const int fd = ::open(nom.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_TRUE(uniquePath(d + QStringLiteral("/plein/p.raw")).isEmpty());
    QString final, erreur;
    ecrireFichier(d + QStringLiteral("/plein/.tmp"), "nouvelle");
    // With no name left the move has to fail whole: an error text, the old file unchanged and the
    // new one still under its temporary name, as the next lines check.
    EXPECT_FALSE(renommerSansEcraser(d + QStringLiteral("/plein/.tmp"), d + QStringLiteral("/plein/p.raw"), &final,
                                     &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_EQ(lireFichier(d + QStringLiteral("/plein/p.raw")), QByteArray("x"));
    EXPECT_EQ(lireFichier(d + QStringLiteral("/plein/.tmp")), QByteArray("nouvelle"));
}

TEST(ImportNaming, RenameNeverReplacesAFile) {
    QTemporaryDir dossier;
    const QString d = dossier.path();
    ecrireFichier(d + QStringLiteral("/a.jpg"), "ancienne");
    ecrireFichier(d + QStringLiteral("/.ardelune-copie-1"), "nouvelle");
    QString final, erreur;
    ASSERT_TRUE(renommerSansEcraser(d + QStringLiteral("/.ardelune-copie-1"), d + QStringLiteral("/a.jpg"), &final,
                                    &erreur))
        << erreur.toStdString();
    EXPECT_EQ(final, d + QStringLiteral("/a-1.jpg"));
    EXPECT_EQ(lireFichier(d + QStringLiteral("/a.jpg")), QByteArray("ancienne"));
    EXPECT_EQ(lireFichier(final), QByteArray("nouvelle"));
    EXPECT_FALSE(QFile::exists(d + QStringLiteral("/.ardelune-copie-1")));

    // Many movers racing for one name: each file keeps its own.
    constexpr int kCopies = 40;
    for (int i = 0; i < kCopies; ++i) ecrireFichier(d + QStringLiteral("/t%1").arg(i), QByteArray::number(i));
    // Sized before the threads start, so that each one writes to its own element without a lock
    // and the vector never moves its storage.
    std::vector<QString> finals(kCopies);
    std::vector<std::thread> fils;
    for (int i = 0; i < kCopies; ++i)
        fils.emplace_back([&, i] {
            QString e;
            renommerSansEcraser(d + QStringLiteral("/t%1").arg(i), d + QStringLiteral("/b.jpg"), &finals[i], &e);
        });
    for (auto& f : fils) f.join();
    // Contents alone would not show two movers being given the same path. Forty different paths,
    // each with its own number inside, show that no file was replaced.
    QSet<QString> noms;
    for (int i = 0; i < kCopies; ++i) {
        ASSERT_FALSE(finals[i].isEmpty()) << i;
        EXPECT_EQ(lireFichier(finals[i]), QByteArray::number(i));
        noms.insert(finals[i]);
    }
    EXPECT_EQ(noms.size(), kCopies);
}

TEST(ImportNaming, Sha256MatchesSha256sum) {
    QTemporaryDir dossier;
    const QString vide = dossier.path() + QStringLiteral("/vide");
    ecrireFichier(vide, {});
    // An empty file has a digest of its own, which keeps it apart from a file that cannot be read:
    // that one gives an empty string.
    EXPECT_EQ(sha256File(vide), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_TRUE(sha256File(dossier.path() + QStringLiteral("/absent")).isEmpty());
    EXPECT_TRUE(sha256File(dossier.path()).isEmpty());  // a folder cannot be read
    // A FIFO is refused at once, a link to a device never read without end.
    const QString tube = dossier.path() + QStringLiteral("/tube.jpg"), zero = dossier.path() + QStringLiteral("/zero.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // here. The kind of file has to be known before any read.
    EXPECT_TRUE(sha256File(tube).isEmpty());
    EXPECT_TRUE(sha256File(zero).isEmpty());
    // Root can read a file whatever its permissions, so this check would fail for that user.
    if (::geteuid() != 0) {
        const QString prive = dossier.path() + QStringLiteral("/prive");
        ecrireFichier(prive, "secret");
        QFile::setPermissions(prive, QFileDevice::WriteOwner);
        EXPECT_TRUE(sha256File(prive).isEmpty());
    }

    const QString photo = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Canon_EOS_RP__MG_0633.JPG");
    // The checks above have run by now; only the comparison with sha256sum needs a real photo.
    if (!QFile::exists(photo)) GTEST_SKIP() << "no test photos";
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {photo});
    ASSERT_TRUE(p.waitForFinished());
    // sha256sum prints the digest, then spaces and the file name, so the part before the first
    // space is kept. The size check catches a run that printed no digest.
    const QString attendu = QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(attendu.size(), 64);
    EXPECT_EQ(sha256File(photo), attendu);
}

TEST(ImportNaming, UserNameAndPlaceholders) {
    arl_import::application();
    struct passwd* compte = ::getpwuid(::getuid());
    ASSERT_NE(compte, nullptr);
    // The first comma-separated field of the account's gecos entry holds the full name; the login
    // name stands in when that field is blank. The test derives its expectation from the account
    // it runs under, so it holds on any machine.
    QString attendu = QString::fromLocal8Bit(compte->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    if (attendu.isEmpty()) attendu = QString::fromLocal8Bit(compte->pw_name);
    EXPECT_EQ(systemUserFullName(), attendu);

    EXPECT_EQ(creatorPlaceholder(QStringLiteral("  Alice Martin ")), QStringLiteral("Alice Martin"));
    // A blank name and a null string both give "Votre nom"; a real name only loses the spaces
    // around it.
    EXPECT_EQ(creatorPlaceholder(QStringLiteral("   ")), QStringLiteral("Votre nom"));
    EXPECT_EQ(copyrightPlaceholder(2025, QStringLiteral(" Alice ")), QStringLiteral("© 2025 Alice"));
    EXPECT_EQ(copyrightPlaceholder(2025, QString()), QStringLiteral("© 2025 Votre nom"));
}
