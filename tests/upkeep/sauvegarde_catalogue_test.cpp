// Catalogue backups: names, pruning, the cadence, the recorded state, the
// texts and the worker.
#include "upkeep/sauvegarde_catalogue.h"

#include "catalog/catalog.h"
#include "tests/support/catalog_generator.h"
#include "tests/upkeep/outils_upkeep.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

namespace vantorel {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using upkeep_tests::readAll;
using upkeep_tests::writeText;
using S = SauvegardeCatalogue;

// QCoreApplication keeps a reference to argc and uses argv for its whole life, so these stand at
// namespace scope and outlive the application built from them.
int gArgc = 1;
char gArg0[] = "vt_upkeep_tests";
char* gArgv[2] = {gArg0, nullptr};

// Builds the one application object on the first call and returns the same one later, as Qt allows
// a single instance per process. The settings are redirected to a temporary folder before any
// QSettings object exists, so the tests neither read nor change the settings of the user who runs
// them.
QCoreApplication& application() {
    static QCoreApplication* app = [] {
        // Static, so that the folder lasts until the process ends. As a plain local it would be
        // deleted when the lambda returns, and the settings path would point at nothing.
        static QTemporaryDir reglages;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, reglages.path());
        auto* a = new QCoreApplication(gArgc, gArgv);
        // A QSettings built without arguments takes its file from these two names, so they must be
        // set before the first QSettings() in the fixture.
        a->setOrganizationName(QStringLiteral("ArdeluneTests"));
        a->setApplicationName(QStringLiteral("sauvegardes"));
        return a;
    }();
    return *app;
}

// The no-break space that the displayed texts put before units and colons. As it is a QString, a
// chain such as "9" + kNbsp + "h" builds a QString instead of adding to a char pointer.
const QString kNbsp = QString(QChar(0x00A0));

// Gives each test its own temporary folder and cleared settings. The application and its ini file
// are shared by the tests of the process, so whatever a test stores there has to be wiped between
// two tests.
class SauvegardesCatalogue : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        application();
        QSettings().clear();
        // The language is a property of the shared application and outlives a test. Texts leaves
        // it at "en", so it is put back to French here before the messages are compared.
        qApp->setProperty("arlLangueInterface", QStringLiteral("fr"));
    }
    void TearDown() override { QSettings().clear(); }

    // Opens the named catalogue in the test's folder, creating it if needed. A failure is reported
    // with its reason and gives a null pointer; ASSERT_TRUE cannot be used here because it returns
    // without a value.
    std::unique_ptr<Catalog> catalogue(const std::string& name) {
        std::string error;
        auto cat = Catalog::open(dir.file(name), &error);
        EXPECT_TRUE(cat) << error;
        return cat;
    }
    QString backups() const { return QString::fromStdString(dir.file("backups")); }
    // Lists the backups folder, side files included, in sorted order. With the error_code overload
    // a folder that does not exist yet gives an empty set instead of an exception.
    std::set<std::string> names() const {
        std::set<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir.path() / "backups", ec)) out.insert(e.path().filename().string());
        return out;
    }
    // A file in the backups folder, dated `age` seconds before `now`.
    void oldFile(const std::string& name, const QDateTime& now, qint64 age) {
        fs::create_directories(dir.path() / "backups");
        const fs::path p = dir.path() / "backups" / name;
        writeText(p, name);
        QFile f(QString::fromStdString(p.string()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The date is set after the content is written, because writing would renew the
        // modification time. The name and the file time are thus independent, which lets a test
        // give a file an old name and a recent date.
        ASSERT_TRUE(f.setFileTime(now.addSecs(-age), QFileDevice::FileModificationTime));
    }
};

// The SHA-256 of a file, hashed as it is read, a megabyte at a time.
std::string digest(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    std::vector<char> block(1 << 20);
    // The last block is usually short: read() then fails, yet gcount() still holds the bytes
    // obtained. For 1.5 MiB the passes hash 1,048,576 and 524,288 bytes, and a third one reads 0
    // and ends the loop. Testing read() alone would lose the tail.
    while (f.read(block.data(), std::streamsize(block.size())) || f.gcount() > 0)
        EVP_DigestUpdate(ctx, block.data(), std::size_t(f.gcount()));
    unsigned char d[SHA256_DIGEST_LENGTH];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, d, &n);
    EVP_MD_CTX_free(ctx);
    // The 32 raw bytes, not hexadecimal text: fit for comparing two digests but not for printing.
    return std::string(reinterpret_cast<const char*>(d), n);
}

// Follows one catalogue through four copies made at the same fixed time, so that the names can be
// predicted to the second and the collision suffixes must appear.
TEST_F(SauvegardesCatalogue, CopiesTakeDatedNamesAndAreWholeCatalogues) {
    auto cat = catalogue("Studio.2024.vtcat");
    const QDateTime maintenant(QDate(2025, 3, 14), QTime(9, 26, 53));
    const S::Resultat r = S::executer(*cat, S::Fermeture, maintenant);
    ASSERT_TRUE(r.reussie) << r.message.toStdString();
    // Only the final extension is taken off the stem: the dot inside "Studio.2024" stays, and 14
    // March 2025 at 09:26:53 becomes 20250314-092653.
    EXPECT_EQ(r.chemin, backups() + QStringLiteral("/Studio.2024-20250314-092653.vtcat"));
    EXPECT_EQ(r.catalogue, QString::fromStdString(dir.file("Studio.2024.vtcat")));
    EXPECT_EQ(r.date, maintenant);
    EXPECT_EQ(r.taille, QFileInfo(r.chemin).size());
    EXPECT_GT(r.taille, 0);
    // The result carries the fingerprint of the source catalogue, not of the copy; the session
    // check later compares it with the source's current state.
    EXPECT_EQ(r.empreinte.tailleCatalogue, QFileInfo(r.catalogue).size());
    struct stat st {};
    ASSERT_EQ(::stat(r.chemin.toLocal8Bit().constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type. 0600 means that the owner alone
    // can read and write the copy.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        // The copy is first examined through a raw connection, which checks the SQLite structure
        // by itself. The block ends that connection before the same file is opened as a catalogue
        // below.
        testsupport::RawDb copy(r.chemin.toStdString(), SQLITE_OPEN_READONLY);
        ASSERT_TRUE(copy.ok());
        EXPECT_EQ(copy.text("PRAGMA integrity_check"), "ok");
    }
    std::string error;
    EXPECT_TRUE(Catalog::open(r.chemin.toStdString(), &error)) << error;

    // Within the same second: -2, then -3; a session copy has its own stem.
    EXPECT_TRUE(S::executer(*cat, S::Manuelle, maintenant).chemin.endsWith(QStringLiteral("/Studio.2024-20250314-092653-2.vtcat")));
    EXPECT_TRUE(S::executer(*cat, S::Manuelle, maintenant).chemin.endsWith(QStringLiteral("/Studio.2024-20250314-092653-3.vtcat")));
    EXPECT_TRUE(S::executer(*cat, S::Session, maintenant).chemin.endsWith(QStringLiteral("/Studio.2024-session-20250314-092653.vtcat")));
    for (const std::string& n : names()) EXPECT_EQ(n.find(".partiel"), std::string::npos) << n;
    // One closing copy, two manual ones and one session copy. The count covers everything in the
    // folder, so a temporary or side file left by the copying, or by opening the first copy above,
    // would make it five.
    EXPECT_EQ(names().size(), 4u);
}

// The two kinds have separate quotas, five regular copies and three session copies, and a copy of
// one kind prunes that kind alone. Age comes from the file time, not from the date in the name.
TEST_F(SauvegardesCatalogue, PruningKeepsTheNewestOfEachKindAndNeverTouchesOthers) {
    auto cat = catalogue("Photos.vtcat");
    const QDateTime now = QDateTime::currentDateTime();
    // Names and ages run in opposite directions: 20240101 is 1,000 s old and 20240107 is 7,000 s
    // old. Pruning by name would therefore keep the wrong files, and the checks below would show
    // it.
    for (int i = 0; i < 7; ++i) oldFile("Photos-2024010" + std::to_string(i + 1) + "-000000.vtcat", now, 1000 * (i + 1));
    for (int i = 0; i < 4; ++i) oldFile("Photos-session-2024020" + std::to_string(i + 1) + "-000000.vtcat", now, 1000 * (i + 1));
    // Near misses of the name pattern: a word instead of a date, the stem of a catalogue called
    // Photos-2, an unknown suffix, a date without a time, a session name without a date, another
    // catalogue, and an extension in capitals.
    const std::vector<std::string> others = {"Photos-ancien.vtcat", "Photos-2-20230101-000000.vtcat",
                                             "Photos-20230101-000000.vtcat.partiel2", "Photos-20230101.vtcat",
                                             "Photos-session-x.vtcat", "Autre-20230101-000000.vtcat",
                                             "Photos-20230101-000000.VTCAT"};
    // Older than the dated copies above, so these would be the first to go if pruning counted
    // them.
    for (const std::string& n : others) oldFile(n, now, 100000);
    ASSERT_TRUE(S::executer(*cat, S::Fermeture, now).reussie);
    std::set<std::string> left = names();
    for (const std::string& n : others) EXPECT_TRUE(left.count(n)) << n;
    int regulieres = 0, session = 0;
    for (const std::string& n : left) {
        if (n.rfind("Photos-session-2024", 0) == 0) ++session;
        // Counts the 2024 names and the copy just made, which bears today's date. The single
        // condition keeps a name that fits both prefixes from being counted twice, and the 2023
        // names fit neither.
        if (n.rfind("Photos-2024", 0) == 0 || n.rfind("Photos-" + now.toString("yyyyMMdd").toStdString(), 0) == 0) ++regulieres;
    }
    // Seven old copies and the new one make eight. The five newest are the new one and those aged
    // 1,000 to 4,000 s, so 20240104 is the last one kept and 20240105 goes.
    EXPECT_EQ(regulieres, 5);
    // Still four, one above the session quota: the closing copy did not prune the session copies.
    EXPECT_EQ(session, 4);
    EXPECT_TRUE(left.count("Photos-20240104-000000.vtcat"));
    EXPECT_FALSE(left.count("Photos-20240105-000000.vtcat"));

    ASSERT_TRUE(S::executer(*cat, S::Session, now).reussie);
    left = names();
    session = 0;
    for (const std::string& n : left) session += n.rfind("Photos-session-", 0) == 0 && n != "Photos-session-x.vtcat";
    // Four old session copies and the new one make five; the new one, 20240201 and 20240202 stay.
    // The name without a date is left out of the count because pruning does not own it.
    EXPECT_EQ(session, 3);
    EXPECT_TRUE(left.count("Photos-session-20240201-000000.vtcat"));
    EXPECT_TRUE(left.count("Photos-session-20240202-000000.vtcat"));
    EXPECT_FALSE(left.count("Photos-session-20240203-000000.vtcat"));
    EXPECT_TRUE(left.count("Photos-20240104-000000.vtcat"));
    for (const std::string& n : others) EXPECT_TRUE(left.count(n)) << n;
}

// Checks the rule as a plain function of its arguments: the time, the dates and the "modified"
// flag are passed in, so each boundary can be hit to the second without files or waiting.
TEST_F(SauvegardesCatalogue, DecisionRule) {
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0));
    const QDateTime none;
    struct Case {
        const char* name;
        S::Raison raison;
        const char* cadence;
        int heures;
        // The last copy and the start of the session. An invalid QDateTime, `none` below, stands
        // for a date that is not known.
        QDateTime derniere, debut;
        bool modifie, due;
    };
    // Limits are inclusive: 86,399 s is too early for a daily copy and 86,400 s is due, as 604,800
    // s is for a weekly one. Session hours run from the later of session start and last copy: with
    // 4 hours, a copy 3,600 s old holds the next one back although the session began a day ago.
    // Zero hours turns session copies off, and "jamais" does not stop a manual copy.
    const Case cases[] = {
        {"daily 86,399 s", S::Fermeture, "quotidien", 2, now.addSecs(-86399), none, true, false},
        {"daily 86,400 s", S::Fermeture, "quotidien", 2, now.addSecs(-86400), none, true, true},
        {"daily, no copy", S::Fermeture, "quotidien", 2, none, none, true, true},
        {"other text as daily", S::Fermeture, "mensuel", 2, now.addSecs(-86399), none, true, false},
        {"weekly 604,799 s", S::Fermeture, "hebdo", 2, now.addSecs(-604799), none, true, false},
        {"weekly 604,800 s", S::Fermeture, "hebdo", 2, now.addSecs(-604800), none, true, true},
        {"every closing", S::Fermeture, "fermeture", 2, now.addSecs(-1), none, true, true},
        {"never", S::Fermeture, "jamais", 2, none, none, true, false},
        {"manual under never", S::Manuelle, "jamais", 0, now, now, false, true},
        {"session off", S::Session, "quotidien", 0, none, none, true, false},
        {"session unchanged", S::Session, "quotidien", 2, now.addDays(-10), now.addDays(-10), false, false},
        {"session, session start too recent", S::Session, "quotidien", 2, now.addDays(-10), now.addSecs(-7199), true, false},
        {"session, hours after start", S::Session, "quotidien", 2, now.addDays(-10), now.addSecs(-7200), true, true},
        {"session, last copy after start", S::Session, "quotidien", 4, now.addSecs(-3600), now.addDays(-1), true, false},
        {"session, nothing known", S::Session, "quotidien", 1, none, none, true, true},
        {"unknown reason", S::Raison(7), "fermeture", 2, none, none, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S::doitSauvegarder(c.raison, QString::fromUtf8(c.cadence), c.heures, c.derniere, c.debut, now, c.modifie), c.due);
    }
}

// Stored settings can hold anything, so the readers accept a known list of values and fall back to
// the default, "quotidien" or 2 hours, for the rest.
TEST_F(SauvegardesCatalogue, SettingsReadAsTheirKnownValues) {
    EXPECT_EQ(S::cleCadenceFermeture(), "catalogue/sauvegarde");
    EXPECT_EQ(S::cleSessionHeures(), "catalogue/sauvegardeSessionHeures");
    EXPECT_EQ(S::cadenceFermeture(), "quotidien");
    EXPECT_EQ(S::sessionHeures(), 2);
    QSettings s;
    for (const char* c : {"hebdo", "jamais", "fermeture"}) {
        // QSettings objects on the same file in one process see each other's changes at once, so
        // the static reader gets this value without a sync() in between.
        s.setValue(S::cleCadenceFermeture(), c);
        EXPECT_EQ(S::cadenceFermeture(), c);
    }
    // The match is case sensitive: "Hebdo" is not "hebdo" and reads as the daily default.
    s.setValue(S::cleCadenceFermeture(), "Hebdo");
    EXPECT_EQ(S::cadenceFermeture(), "quotidien");
    // 0, 1, 2 and 4 are accepted as they are. 3, -1 and a text become 2, so a damaged setting does
    // not switch session copies off, which is what 0 means.
    const std::pair<QVariant, int> heures[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {3, 2}, {-1, 2}, {"x", 2}};
    for (const auto& [stored, read] : heures) {
        s.setValue(S::cleSessionHeures(), stored);
        EXPECT_EQ(S::sessionHeures(), read) << stored.toString().toStdString();
    }
}

// Here the date of the last copy comes from the files in the backups folder. Nothing has been
// recorded in the settings, so the answers change as files are placed there.
TEST_F(SauvegardesCatalogue, ClosingCheckUsesTheNewestRegularCopy) {
    auto cat = catalogue("Photos.vtcat");
    const QString chemin = QString::fromStdString(dir.file("Photos.vtcat"));
    S service;
    const QDateTime now = QDateTime::currentDateTime();
    // There is no backups folder yet. That counts as having no copy, so one is due.
    EXPECT_TRUE(service.faut(S::Fermeture, chemin, now));
    oldFile("Photos-session-20240101-000000.vtcat", now, 10);  // not a regular copy
    EXPECT_TRUE(service.faut(S::Fermeture, chemin, now));
    // The name says January 2024, but the file is dated 86,399 s before now. The daily copy is
    // therefore one second short here and due with the extra second two lines below.
    oldFile("Photos-20240101-000000.vtcat", now, 86399);
    EXPECT_FALSE(service.faut(S::Fermeture, chemin, now));
    EXPECT_TRUE(service.faut(S::Fermeture, chemin, now.addSecs(1)));
    QSettings().setValue(S::cleCadenceFermeture(), "jamais");
    EXPECT_FALSE(service.faut(S::Fermeture, chemin, now.addDays(30)));
    // A manual copy is due whatever the cadence, and the catalogue need not exist for this answer;
    // a missing file is reported when the copy is attempted.
    EXPECT_TRUE(service.faut(S::Manuelle, QStringLiteral("/absent.vtcat"), now));
    EXPECT_FALSE(service.faut(S::Fermeture, QString::fromStdString(dir.file("absent.vtcat")), now));
}

// A session copy needs two things: enough hours since the session start or the last copy, and a
// catalogue whose fingerprint differs from the one recorded with the last success.
TEST_F(SauvegardesCatalogue, SessionCheckFollowsTheFingerprint) {
    auto cat = catalogue("Photos.vtcat");
    const QString chemin = QString::fromStdString(dir.file("Photos.vtcat"));
    S service;
    const QDateTime start = QDateTime::currentDateTime();
    // The first session copy is not due before the session hours have passed.
    EXPECT_FALSE(service.faut(S::Session, chemin, start.addSecs(3600)));
    // The cleared settings give 2 hours, which is 7,200 s. The five extra seconds leave room for a
    // session start noted slightly after `start`.
    EXPECT_TRUE(service.faut(S::Session, chemin, start.addSecs(2 * 3600 + 5)));

    const S::Resultat r = service.sauvegarderMaintenant(S::Session, *cat);
    ASSERT_TRUE(r.reussie) << r.message.toStdString();
    // Unchanged since the recorded copy: never due.
    EXPECT_FALSE(service.faut(S::Session, chemin, start.addDays(30)));
    // A write that only grows the log changes the fingerprint.
    const S::Empreinte avant = S::Empreinte::lire(chemin);
    PhotoRecord p;
    p.file_path = "/x/a.nef";
    p.file_name = "a.nef";
    std::string error;
    ASSERT_TRUE(cat->addPhoto(p, &error)) << error;
    // The new row may still be in the write-ahead log while the main file is unchanged, so the
    // fingerprint has to cover the log too. Watching the main file alone would miss this edit.
    EXPECT_NE(S::Empreinte::lire(chemin), avant);
    EXPECT_TRUE(service.faut(S::Session, chemin, start.addDays(30)));
    // The catalogue has changed, but the last copy is about a minute old at that time, far less
    // than the 2 hours.
    EXPECT_FALSE(service.faut(S::Session, chemin, QDateTime::currentDateTime().addSecs(60)));

    // Recorded for another catalogue: the copies on disk give the date.
    auto other = catalogue("Autre.vtcat");
    // The settings hold one last success, so this copy replaces the record of Photos.vtcat. With
    // no fingerprint of its own left to compare, Photos.vtcat counts as modified.
    ASSERT_TRUE(service.sauvegarderMaintenant(S::Manuelle, *other).reussie);
    EXPECT_TRUE(service.faut(S::Session, chemin, start.addDays(30)));
    EXPECT_FALSE(service.faut(S::Session, chemin, QDateTime::currentDateTime().addSecs(60)));
}

// A fingerprint is four integers stored as text in the settings. Text that does not parse in full
// gives the default fingerprint rather than a partly filled one.
TEST_F(SauvegardesCatalogue, Fingerprints) {
    const S::Empreinte e{1, -2, 3, 4};
    EXPECT_EQ(e.enTexte(), "1/-2/3/4");
    EXPECT_EQ(S::Empreinte::depuisTexte(e.enTexte()), e);
    // Too few or too many parts, a letter, a missing number and a decimal are refused as a whole;
    // "1/x/3/4" does not keep its three readable numbers.
    for (const char* bad : {"1/2/3", "1/2/3/4/5", "1/x/3/4", "1//3/4", "", "1.5/2/3/4"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(S::Empreinte::depuisTexte(QString::fromUtf8(bad)), S::Empreinte());
    }
    writeText(dir.path() / "c.vtcat", "abc");
    // The 3 is the size of "abc" in bytes. The last two numbers describe the log and are -1
    // because there is no -wal file.
    EXPECT_TRUE(S::Empreinte::lire(QString::fromStdString(dir.file("c.vtcat"))).enTexte().endsWith("/3/-1/-1"));
    writeText(dir.path() / "d.vtcat-wal", "log");
    // The log exists but the catalogue does not. The catalogue decides, so the result is the
    // default fingerprint and not one made from the log alone.
    EXPECT_EQ(S::Empreinte::lire(QString::fromStdString(dir.file("d.vtcat"))), S::Empreinte());
}

TEST_F(SauvegardesCatalogue, Texts) {
    struct Case {
        qint64 octets;
        const char* fr;
        const char* en;
    };
    // Units are decimal and the unit is chosen before rounding: 999,999 bytes is still in Ko and
    // rounds to 1000 Ko, while 1,000,000 becomes 1,0 Mo. 1,499 rounds down to 1 and 1,500 up to 2.
    // Zero and negative sizes show as 1 Ko, the smallest size displayed.
    const Case cases[] = {{0, "1 Ko", "1 Ko"},         {1499, "1 Ko", "1 Ko"},         {1500, "2 Ko", "2 Ko"},
                          {999999, "1000 Ko", "1000 Ko"}, {1000000, "1,0 Mo", "1.0 Mo"}, {1234567890, "1234,6 Mo", "1234.6 Mo"},
                          {-5, "1 Ko", "1 Ko"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.octets);
        qApp->setProperty("arlLangueInterface", QStringLiteral("fr"));
        // The table is written with ordinary spaces so that it can be read; they are turned into
        // no-break spaces here to match the displayed text.
        EXPECT_EQ(S::texteTaille(c.octets), QString::fromUtf8(c.fr).replace(' ', kNbsp));
        qApp->setProperty("arlLangueInterface", QStringLiteral("en"));
        EXPECT_EQ(S::texteTaille(c.octets), QString::fromUtf8(c.en).replace(' ', kNbsp));
    }
    qApp->setProperty("arlLangueInterface", QStringLiteral("fr"));
    const QDateTime t(QDate(2025, 3, 4), QTime(9, 5));
    // The hour has no leading zero, but the minutes keep two digits: 09:05 reads "9 h 05".
    EXPECT_EQ(S::texteHeure(t), "9" + kNbsp + "h" + kNbsp + "05");
    S::Resultat r;
    r.reussie = true;
    r.date = t;
    r.taille = 1500;
    EXPECT_EQ(S::texteBarreEtat(r), "Sauvegarde du catalogue faite à 9" + kNbsp + "h" + kNbsp + "05 (2" + kNbsp + "Ko)");
    r.reussie = false;
    r.message = "disque plein";
    // On failure the message takes the place of the time and the size, although both are still set
    // in the result.
    EXPECT_EQ(S::texteBarreEtat(r), "Échec de la sauvegarde du catalogue" + kNbsp + ": disque plein");
    S::Etat e;
    EXPECT_EQ(S::texteDerniereReussite(e), "Aucune sauvegarde réussie enregistrée pour l'instant.");
    EXPECT_EQ(S::texteDernierEchec(e), "Aucun échec de sauvegarde enregistré.");
    e.reussiteDate = t;
    e.reussiteTaille = 2000000;
    e.reussiteChemin = "/x/backups/Photos-20250304-090500.vtcat";
    // The path is cut to its last folder and file name, so /x/backups/... shows as backups/...,
    // and 2,000,000 bytes shows as 2,0 Mo.
    EXPECT_EQ(S::texteDerniereReussite(e), "Dernière sauvegarde réussie" + kNbsp + ": le 4 mars 2025 à 9" + kNbsp + "h" +
                                               kNbsp + "05, 2,0" + kNbsp + "Mo, fichier backups/Photos-20250304-090500.vtcat");
    e.echecDate = t;
    e.echecMessage = "x";
    EXPECT_EQ(S::texteDernierEchec(e), "Dernier échec" + kNbsp + ": le 4 mars 2025 à 9" + kNbsp + "h" + kNbsp + "05, x");
    qApp->setProperty("arlLangueInterface", QStringLiteral("en"));
    EXPECT_TRUE(S::texteDernierEchec(e).contains("4 March 2025"));
}

// Success and failure are stored in separate groups of settings. A failed closing copy must not
// erase what is known of the last good copy, even when it concerns another catalogue.
TEST_F(SauvegardesCatalogue, FailuresAreRecordedBesideTheLastSuccess) {
    auto cat = catalogue("Photos.vtcat");
    S service;
    QSignalSpy etats(&service, &S::etatChange);
    const S::Resultat ok = service.sauvegarderMaintenant(S::Manuelle, *cat);
    ASSERT_TRUE(ok.reussie);
    // The backups folder cannot be made: a file stands in its place.
    TempDir other;
    std::string error;
    auto blocked = Catalog::open(other.file("Bloque.vtcat"), &error);
    ASSERT_TRUE(blocked) << error;
    // A plain file called backups prevents the folder's creation for every user, root included,
    // which removing write permission would not do.
    writeText(other.path() / "backups", "x");
    const S::Resultat ko = service.sauvegarderMaintenant(S::Fermeture, *blocked);
    EXPECT_FALSE(ko.reussie);
    EXPECT_EQ(ko.message, "impossible de créer le dossier backups à côté du catalogue (droits d'écriture ou disque plein" +
                              kNbsp + "?)");
    // One signal per attempt, the failed one included, so whoever displays the state is told about
    // both.
    ASSERT_EQ(etats.count(), 2);
    const S::Etat e = S::lireEtat();
    EXPECT_EQ(e.catalogue, ok.catalogue);
    EXPECT_EQ(e.reussiteChemin, ok.chemin);
    EXPECT_EQ(e.reussiteTaille, ok.taille);
    EXPECT_EQ(e.reussiteEmpreinte, ok.empreinte);
    // The date was stored as text and read back, so the two are compared as instants to the
    // millisecond and not by how each QDateTime represents its time zone.
    EXPECT_EQ(e.reussiteDate.toMSecsSinceEpoch(), ok.date.toMSecsSinceEpoch());
    EXPECT_EQ(e.echecCatalogue, ko.catalogue);
    EXPECT_EQ(e.echecMessage, ko.message);
    // The keys and reason words are spelled out here because they are the stored format. Renaming
    // one in the code would make records already written unreadable.
    EXPECT_EQ(QSettings().value("catalogue/sauvegardeEtat/reussiteRaison").toString(), "manuelle");
    EXPECT_EQ(QSettings().value("catalogue/sauvegardeEtat/echecRaison").toString(), "fermeture");
    EXPECT_EQ(QSettings().value("catalogue/sauvegardeEtat/reussiteDate").toString(), ok.date.toString(Qt::ISODateWithMs));
}

// The worker gets a path, not a catalogue object, and opens its own connection. Its outcome can
// reach this thread through attendre() or through the event loop, and must be recorded once
// whichever comes first.
TEST_F(SauvegardesCatalogue, TheWorkerCopiesOnceAndRecordsOnce) {
    const std::string path = dir.file("Photos.vtcat");
    {
        testsupport::SyntheticLibrary shape;
        shape.photos = 3000;
        std::string error;
        ASSERT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
    }
    auto interface = catalogue("Photos.vtcat");  // the interface's connection stays open
    S service;
    QSignalSpy debuts(&service, &S::sauvegardeCommencee);
    QSignalSpy etats(&service, &S::etatChange);
    ASSERT_TRUE(service.lancer(S::Manuelle, QString::fromStdString(path)));
    EXPECT_TRUE(service.enCours());
    // A second request is refused, not queued, while a copy is running; the count below shows that
    // it does not announce a start either.
    EXPECT_FALSE(service.lancer(S::Session, QString::fromStdString(path)));
    EXPECT_EQ(debuts.count(), 1);
    service.attendre();
    EXPECT_FALSE(service.enCours());
    // No event loop has run since the start, so attendre() itself must have recorded the outcome
    // and sent the signal before returning.
    ASSERT_EQ(etats.count(), 1);
    const auto r = etats.at(0).at(0).value<S::Resultat>();
    EXPECT_TRUE(r.reussie) << r.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(r.chemin));
    // The worker's own notice arrives afterwards and records nothing more.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The queued notice has now been handled. Without a check that the outcome was already taken,
    // it would record the same copy twice.
    EXPECT_EQ(etats.count(), 1);

    // Left to itself, the worker's outcome comes back on this thread.
    ASSERT_TRUE(service.lancer(S::Session, QString::fromStdString(path)));
    // wait() runs the event loop, which the worker's queued notice needs in order to arrive. It
    // returns when the signal comes, or fails after 30 s.
    ASSERT_TRUE(etats.wait(30000));
    EXPECT_FALSE(service.enCours());
    EXPECT_TRUE(etats.at(1).at(0).value<S::Resultat>().chemin.contains("-session-"));
    EXPECT_EQ(S::lireEtat().reussiteChemin, etats.at(1).at(0).value<S::Resultat>().chemin);

    // The start succeeds even though the file is missing: the worker finds that out when it opens
    // the path, so the failure appears in the recorded state and not in the return value.
    ASSERT_TRUE(service.lancer(S::Manuelle, QString::fromStdString(dir.file("absent.vtcat"))));
    service.attendre();
    EXPECT_EQ(S::lireEtat().echecMessage, "le catalogue « absent.vtcat » est introuvable sur le disque");
    EXPECT_FALSE(fs::exists(dir.file("absent.vtcat")));
}

// The worker's source connection reads what the interface's connection has
// not yet folded into the file, writes nothing and holds the writer's lock.
TEST_F(SauvegardesCatalogue, TheCopyOpeningReadsTheWalAndWritesNothing) {
    const std::string path = dir.file("Photos.vtcat");
    {
        testsupport::SyntheticLibrary shape;
        shape.photos = 20;
        std::string error;
        ASSERT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
    }
    auto interface = catalogue("Photos.vtcat");
    const std::vector<PhotoRecord> photos = interface->listPhotos(PhotoFilter{});
    ASSERT_FALSE(photos.empty());
    const std::int64_t id = photos.front().id;
    // Picks a rating that differs from the current one, 2 if it is 4 and 4 otherwise, so the call
    // below is a real change that has to be written.
    const int note = photos.front().rating == 4 ? 2 : 4;
    ASSERT_TRUE(interface->setRating(id, note));
    // This is the condition that gives the test its meaning: with an empty log the copy could be
    // right without the log having been read.
    ASSERT_GT(fs::file_size(path + "-wal"), 0u) << "the rating stays in the WAL";

    QString erreur;
    const std::shared_ptr<Catalog> source = S::ouvrirPourCopie(QString::fromStdString(path), &erreur);
    ASSERT_TRUE(source) << erreur.toStdString();
    EXPECT_FALSE(source->setRating(id, 1)) << "writes refused";
    EXPECT_TRUE(fs::exists(path + ".lock"));
    const std::string copie = dir.file("copie.vtcat");
    std::string error;
    ASSERT_TRUE(source->backupTo(copie, &error)) << error;
    // The copy is opened read-only, so examining it cannot alter it. The rating found there must
    // have come through the log of the source.
    auto lue = Catalog::openReadOnly(copie, &error);
    ASSERT_TRUE(lue) << error;
    ASSERT_TRUE(lue->photoById(id).has_value());
    EXPECT_EQ(lue->photoById(id)->rating, note);
    // The interface still reads its own rating, so the refused write of 1 left no trace.
    EXPECT_EQ(interface->photoById(id)->rating, note);
}

// What the copy opening refuses, each with its reason, touching nothing.
TEST_F(SauvegardesCatalogue, TheCopyOpeningRefusesWhatIsNotACatalogueToCopy) {
    // Tries an opening that must fail and returns the reason given, so each case can compare the
    // text shown to the user.
    const auto refus = [](const std::string& chemin) {
        QString erreur;
        EXPECT_FALSE(S::ouvrirPourCopie(QString::fromStdString(chemin), &erreur)) << chemin;
        return erreur;
    };
    EXPECT_EQ(refus(dir.file("absent.vtcat")), "le catalogue « absent.vtcat » est introuvable sur le disque");
    EXPECT_FALSE(fs::exists(dir.file("absent.vtcat"))) << "never created";

    fs::create_directories(dir.file("dossier.vtcat"));
    EXPECT_EQ(refus(dir.file("dossier.vtcat")), "« dossier.vtcat » n'est pas un fichier ordinaire");

    writeText(dir.file("texte.vtcat"), std::string(4096, 'x'));
    const std::string texte = digest(dir.file("texte.vtcat"));
    EXPECT_TRUE(refus(dir.file("texte.vtcat")).startsWith(QStringLiteral("« texte.vtcat » n'est pas un catalogue lisible")));
    // SQLite may write to a file it opens, so equal digests before and after show that the refused
    // file was left as it was.
    EXPECT_EQ(digest(dir.file("texte.vtcat")), texte);

    // A database of another program is neither migrated nor taken for one.
    const std::string autre = dir.file("autre.vtcat");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(autre.c_str(), &db), SQLITE_OK);
        // A valid SQLite database without the catalogue's tables: SQLite can read it, so the
        // refusal has to come from looking at its content.
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(t TEXT); INSERT INTO notes VALUES('a');", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        // Closed before the digest is taken, so that the file is complete and no connection of the
        // test holds it during the refused opening.
        sqlite3_close(db);
    }
    const std::string avant = digest(autre);
    EXPECT_EQ(refus(autre), "« autre.vtcat » n'est pas un catalogue Ardelune que ce programme sait lire");
    EXPECT_EQ(digest(autre), avant);
    for (const char* suffixe : {"-wal", "-journal", ".lock"}) EXPECT_FALSE(fs::exists(autre + suffixe)) << suffixe;

    // Another program writing the catalogue refuses it at once, as it refuses
    // a writable opening.
    const std::string tenu = dir.file("Tenu.vtcat");
    // Creates the catalogue and closes it at once. SQLite connections must not be carried across
    // fork(), and the child has to be able to take the writer's lock itself.
    catalogue("Tenu.vtcat").reset();
    // The child reports on `pret` that it holds the catalogue, and the parent says on `fin` that
    // it may leave. These two signals order the steps without any sleep.
    int pret[2], fin[2];
    ASSERT_EQ(::pipe(pret), 0);
    ASSERT_EQ(::pipe(fin), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        // The child makes no gtest assertion, since its failures would not reach the parent. It
        // reports through the byte and its exit code, and leaves by _exit() so that the parent's
        // inherited cleanup and buffers are not run twice.
        auto cat = Catalog::open(tenu);
        const char c = cat ? '1' : '0';
        if (::write(pret[1], &c, 1) != 1) ::_exit(2);
        char attente = 0;
        if (::read(fin[0], &attente, 1) < 0) ::_exit(3);
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its opening. Without this the attempt below could come
    // before the child holds the lock, and would succeed.
    ASSERT_EQ(::read(pret[0], &c, 1), 1);
    EXPECT_EQ(c, '1');
    const QString occupe = refus(tenu);
    // The refusal names the holder: for a child with process number 4242 it contains "(processus
    // 4242 sur ".
    EXPECT_TRUE(occupe.contains(QStringLiteral("(processus %1 sur ").arg(enfant))) << occupe.toStdString();
    ASSERT_EQ(::write(fin[1], "x", 1), 1);
    int statut = 0;
    // The child must have ended before the last opening, because its hold on the catalogue goes
    // with the process.
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0);
    for (int f : {pret[0], pret[1], fin[0], fin[1]}) ::close(f);
    QString erreur;
    EXPECT_TRUE(S::ouvrirPourCopie(QString::fromStdString(tenu), &erreur)) << erreur.toStdString();
}

// A copy cut short by the end of the program leaves the older copies whole
// and at most its temporary file, which the next copy removes.
TEST_F(SauvegardesCatalogue, AKilledCopyLeavesTheOlderCopiesAndItsTemporaryFileGoesNext) {
    const std::string path = dir.file("Photos.vtcat");
    {
        testsupport::SyntheticLibrary shape;
        // The more photos there are, the longer the temporary file exists, and the better the
        // chance that the polling loop sees it before the copy is finished.
        shape.photos = 20000;
        std::string error;
        ASSERT_TRUE(testsupport::generateCatalog(path, shape, &error)) << error;
        auto cat = catalogue("Photos.vtcat");
        const QDateTime t(QDate(2025, 1, 1), QTime(8, 0));
        ASSERT_TRUE(S::executer(*cat, S::Fermeture, t).reussie);
        // One second later, so the two copies get distinct dated names, 080000 and 080001, without
        // a suffix.
        ASSERT_TRUE(S::executer(*cat, S::Fermeture, t.addSecs(1)).reussie);
    }
    std::map<std::string, std::string> before;
    for (const std::string& n : names()) before[n] = digest(dir.path() / "backups" / n);
    ASSERT_EQ(before.size(), 2u);

    // The fast style forks and runs the statement from this point, with the folder and copies
    // already made. The threadsafe style would run the test again from its start in a new process,
    // with another temporary folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            std::string error;
            auto cat = Catalog::open(path, &error);
            std::atomic<bool> fini{false};
            std::thread copie([&] {
                // The copy runs in its own thread so that the main thread of the child can watch
                // the folder and kill the process in the middle of it.
                S::executer(*cat, S::Manuelle, QDateTime::currentDateTime());
                fini = true;
            });
            // Killed as soon as the temporary copy shows, or after the copy.
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            bool vu = false;
            while (!vu && !fini && std::chrono::steady_clock::now() < limite)
                for (const auto& e : fs::directory_iterator(dir.path() / "backups"))
                    vu |= e.path().string().find(".partiel") != std::string::npos;
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    std::set<std::string> left = names();
    int temporaires = 0;
    for (const std::string& n : left) {
        if (before.count(n)) {
            EXPECT_EQ(digest(dir.path() / "backups" / n), before[n]) << n;
        } else if (n.find(".partiel") != std::string::npos) {
            // The ending is 8 characters long. Only the temporary copy itself is counted; SQLite
            // side files such as .partiel-journal may also be there and do not count.
            temporaires += n.size() > 8 && n.compare(n.size() - 8, 8, ".partiel") == 0;
        } else {
            // The copy may have been finished before the end came.
            EXPECT_EQ(left.size(), 3u) << n;
        }
    }
    // Zero is allowed, because the copy may have ended before the signal; two would mean that one
    // copy used more than one temporary file.
    EXPECT_LE(temporaires, 1);
    RecordProperty("temporaires", temporaires);
    auto cat = catalogue("Photos.vtcat");
    ASSERT_TRUE(S::executer(*cat, S::Manuelle, QDateTime::currentDateTime()).reussie);
    for (const std::string& n : names()) EXPECT_EQ(n.find(".partiel"), std::string::npos) << n;
    // There are at most four regular copies now, below the five that pruning keeps, so both older
    // ones must still be there and unchanged.
    for (const auto& [n, d] : before) EXPECT_EQ(digest(dir.path() / "backups" / n), d) << n;
}

// A temporary copy left by an earlier run is removed by the next copy;
// another catalogue's is not.
TEST_F(SauvegardesCatalogue, LeftoverTemporaryCopiesOfThisCatalogueGo) {
    auto cat = catalogue("Photos.vtcat");
    const QDateTime now = QDateTime::currentDateTime();
    for (const char* n : {"Photos-20240101-000000.vtcat.partiel", "Photos-20240101-000000.vtcat.partiel-journal",
                          "Photos-session-20240101-000000-2.vtcat.partiel-wal", "Photos-2-20240101-000000.vtcat.partiel",
                          "Photos-ancien.vtcat.partiel"})
        oldFile(n, now, 10);
    // A manual copy also clears the leftovers of session copies. They are only 10 s old, so a
    // recent date does not protect a temporary file.
    ASSERT_TRUE(S::executer(*cat, S::Manuelle, now).reussie);
    const std::set<std::string> left = names();
    EXPECT_FALSE(left.count("Photos-20240101-000000.vtcat.partiel"));
    EXPECT_FALSE(left.count("Photos-20240101-000000.vtcat.partiel-journal"));
    EXPECT_FALSE(left.count("Photos-session-20240101-000000-2.vtcat.partiel-wal"));
    // This belongs to a catalogue called Photos-2, which might be copying at this moment. The next
    // name has no date, so it does not fit the pattern of a temporary copy either.
    EXPECT_TRUE(left.count("Photos-2-20240101-000000.vtcat.partiel"));
    EXPECT_TRUE(left.count("Photos-ancien.vtcat.partiel"));
}

}  // namespace
}  // namespace vantorel
