/*
 * Checks the command that switches the photos of a catalogue to render version 13 with a camera
 * profile. Some tests call runPoserRenduBoitier inside the test process; others start the program
 * itself, where a separate process, a change midway or another user matters. They work on the
 * closed three-photo catalogue built by basculeCatalogue and compare exit codes, messages and file
 * contents. The order they pin down is: check the file and who holds it, prepare the photos, stop
 * on a refusal or a changed file, back up, then write.
 */
#include "app/poser_rendu_boitier.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "engine/model/develop_json.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

struct BasculeRun {
    // Codes met in these tests: 0 success, 2 unsuitable file, 3 photos refused, 4 catalogue held
    // elsewhere, journal with data or file changed midway, 5 openings that could not be checked.
    int code;
    std::string out, err;
};

// essai asks for a dry run. The command runs in the test's own process, so a descriptor the test
// holds on the catalogue does not count as another process's.
BasculeRun basculeTest(const std::string& catalogue, bool essai) {
    std::ostringstream out, err;
    const int code = demarrage::runPoserRenduBoitier(QString::fromStdString(catalogue), essai, out, err);
    return {code, out.str(), err.str()};
}

// SHA-256 of the whole file in hexadecimal: equal values before and after show that the content
// did not change. "<absent>" cannot be mistaken for a digest.
std::string basculeEmpreinte(const std::string& chemin) {
    QFile f(QString::fromStdString(chemin));
    if (!f.open(QIODevice::ReadOnly)) return "<absent>";
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

// The search resumes one character after the last hit, so overlapping hits count too: "aa" is
// found twice in "aaa".
int basculeCompter(const std::string& texte, const std::string& motif) {
    int n = 0;
    for (std::size_t p = texte.find(motif); p != std::string::npos; p = texte.find(motif, p + 1)) ++n;
    return n;
}

// A closed catalogue of three photos, each a copy of `original`, with
// version-9 settings (and an exposure, and a member the switch must keep).
std::string basculeCatalogue(const TempFolder& dir, const std::filesystem::path& original, int courbe = 0) {
    const std::string chemin = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat = Catalog::open(chemin);
    EXPECT_NE(cat, nullptr);
    for (int i = 0; i < 3; ++i) {
        // The copy keeps the original's extension; r.ext below stores it without the dot, "dng"
        // for ".dng".
        const std::filesystem::path copie = dir.path() / ("photo" + std::to_string(i) + original.extension().string());
        std::filesystem::copy_file(original, copie, std::filesystem::copy_options::overwrite_existing);
        engine::DevelopParams p;
        p.renderVersion = 9;
        // 0, 0.25 and 0.5: the values differ so that settings swapped between photos would be
        // noticed.
        p.exposure = 0.25 * i;
        // Only the middle photo gets the requested curve, which is why a catalogue built with
        // courbe 1 yields one refusal out of three.
        p.renderCurveMode = i == 1 ? courbe : 0;
        PhotoRecord r;
        r.file_path = copie.string();
        r.file_name = copie.filename().string();
        r.ext = original.extension().string().substr(1);
        r.camera_model = "Modele";
        r.develop_params = engine::toJson(p);
        std::string erreur;
        const std::optional<std::int64_t> id = cat->addPhoto(r, &erreur);
        EXPECT_TRUE(id.has_value()) << erreur;
        if (id) EXPECT_TRUE(cat->setDevelopParams(*id, engine::toJson(p)));
    }
    // Closes the catalogue before its path is handed out. A connection left open could keep data
    // in the SQLite journal, and the command refuses a journal that is not empty.
    cat.reset();
    return chemin;
}

std::filesystem::path basculeColorchart() { return testdecode::testdata() / "raw/colorchart.dng"; }

TEST(PoserRenduBoitier, RefusesLinksHardLinksAndJournalsWithData) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    const std::string lien = dir.file("lien.vtcat");
    // The link leads to a valid catalogue, so the refusal is due to the link alone.
    std::filesystem::create_symlink(cat, lien);
    BasculeRun r = basculeTest(lien, true);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Le catalogue doit être un fichier existant, sans alias symbolique.\n");
    r = basculeTest(dir.file("absent.vtcat"), true);
    EXPECT_EQ(r.code, 2);

    // The command still receives the catalogue's first name: a second name anywhere for the same
    // file is enough to refuse.
    std::filesystem::create_hard_link(cat, dir.file("second.vtcat"));
    r = basculeTest(cat, true);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "Identité du catalogue non vérifiée ou lien dur\u00a0: bascule refusée.\n");
    // Back to a single name, otherwise the hard link refusal would come before the journal checks
    // below.
    std::filesystem::remove(dir.file("second.vtcat"));

    // An empty WAL does not block; one holding data does.
    std::ofstream(cat + "-wal").close();
    r = basculeTest(cat, true);
    EXPECT_EQ(r.code, 0) << r.err;
    std::ofstream(cat + "-wal") << "donnees";
    r = basculeTest(cat, true);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "Journal SQLite non vide\u00a0: une copie consolidée est nécessaire avant la bascule.\n");
    // The refusal comes before any photo is listed.
    EXPECT_EQ(r.out, "");
}

TEST(PoserRenduBoitier, AnotherProcessHoldingTheFileIsFoundAndRefused) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    std::ostringstream err;
    // Reference point: with nobody else on the file the answer is 0, so the 4 obtained below can
    // be put down to the child.
    EXPECT_EQ(demarrage::controlerOuverturesCatalogue(cat, err), 0) << err.str();

    // A child that opens the catalogue, says so, and holds it until its input closes.
    QProcess enfant;
    // The "sh" after the script fills $0 and the path becomes $1. Descriptor 3 is opened before
    // "pret" is printed and survives exec, so once that line arrives the file is held, and cat
    // keeps it until its input ends.
    enfant.start("/bin/sh", {"-c", "exec 3<\"$1\"; echo pret; exec cat", "sh", QString::fromStdString(cat)});
    ASSERT_TRUE(enfant.waitForStarted());
    while (!enfant.canReadLine()) ASSERT_TRUE(enfant.waitForReadyRead(30000));
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(demarrage::controlerOuverturesCatalogue(cat, err), 4);
    const auto duree = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
    // A real run, not a dry one: it has to stop on the same check, before any photo is listed.
    BasculeRun r = basculeTest(cat, false);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.err, "Catalogue ouvert par un autre processus, bascule refusée.\n");
    EXPECT_EQ(r.out, "");
    // End of input makes cat exit, which closes descriptor 3 with it.
    enfant.closeWriteChannel();
    ASSERT_TRUE(enfant.waitForFinished(30000));
    // The duration is only recorded with the results; no limit is set on it.
    RecordProperty("scan_ms", int(duree.count()));

    // This process's own descriptors do not count.
    {
        std::ifstream tenu(cat);
        ASSERT_TRUE(tenu.is_open());
        EXPECT_EQ(demarrage::controlerOuverturesCatalogue(cat, err), 0);
    }
    // Three checks wrote to this same stream. A single message means that the first and the last,
    // which answered 0, stayed silent.
    EXPECT_EQ(err.str(), "Catalogue ouvert par un autre processus, bascule refusée.\n");
}

TEST(PoserRenduBoitier, ADryRunListsEveryPhotoAndWritesNothing) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    const std::string avant = basculeEmpreinte(cat);
    const BasculeRun r = basculeTest(cat, true);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(basculeCompter(r.out, "PRÉVUE "), 3) << r.out;
    // The id is left open because the catalogue assigns it; the file name and camera model are
    // those given by basculeCatalogue.
    EXPECT_TRUE(std::regex_search(r.out, std::regex("PRÉVUE \\d+ : photo0\\.dng \\(Modele\\)\n"))) << r.out;
    EXPECT_NE(r.out.find("BILAN : 3 photos, 0 déjà en v13, 0 refus, essai sans écriture du catalogue\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("v13 :"), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(basculeEmpreinte(cat), avant);
}

TEST(PoserRenduBoitier, RefusalsStopTheWrite) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        std::filesystem::path original;
        int courbe;
        // Number of photos refused: 3 when all the copies are truncated, 1 when only the middle
        // photo carries the curve.
        int refus;
        std::string ligne;
    };
    const Case cases[] = {
        // The camera rendering cannot be placed on a truncated file.
        {testdecode::testdata() / "raw/truncated/filetype_Leica-M10_first100000.dng", 0, 3, " : Ouverture capteur"},
        // A sigmoid render curve is not switched.
        {basculeColorchart(), 1, 1, " : original absent, non RAW ou courbe incompatible\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.original.string());
        TempFolder dir;
        const std::string cat = basculeCatalogue(dir, c.original, c.courbe);
        const std::string avant = basculeEmpreinte(cat);
        // A real run: in the curve case one refused photo has to keep the two others from being
        // written as well.
        const BasculeRun r = basculeTest(cat, false);
        EXPECT_EQ(r.code, 3) << r.err;
        EXPECT_EQ(basculeCompter(r.err, c.ligne), c.refus) << r.err;
        EXPECT_NE(r.out.find("BILAN : 3 photos, 0 déjà en v13, " + std::to_string(c.refus) + " refus\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("SAUVEGARDE"), std::string::npos);
        EXPECT_EQ(basculeEmpreinte(cat), avant);
        // The four entries are c.vtcat and the three photos; a backup or a journal file would
        // raise the count.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 4) << "no backup left";
    }
}

// The develop texts by photo id.
std::map<std::int64_t, nlohmann::json> basculeTextes(const std::string& cat) {
    std::map<std::int64_t, nlohmann::json> textes;
    std::unique_ptr<Catalog> c = Catalog::openReadOnly(cat);
    EXPECT_NE(c, nullptr);
    // The failure is already recorded; an empty map lets the caller go on to its own comparison
    // instead of using a null pointer.
    if (!c) return textes;
    // The texts are parsed, so a different member order or spacing is not taken for a change when
    // two maps are compared.
    for (const PhotoRecord& p : c->listPhotos(PhotoFilter{}))
        textes[p.id] = nlohmann::json::parse(p.develop_params.str());
    return textes;
}

TEST(PoserRenduBoitier, TheSwitchWritesAfterAVerifiedBackupAndOnlyOnce) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    // Taken before the program starts; it serves twice, against the backup and against the members
    // the switch must leave alone.
    const auto avant = basculeTextes(cat);
    // The program itself, with nobody else holding the file.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", QString::fromStdString(dir.path().string()));
    e.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    p.setProcessEnvironment(e);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
            {"--poser-rendu-boitier", QString::fromStdString(cat)});
    ASSERT_TRUE(p.waitForFinished(300000));
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    ASSERT_EQ(p.exitCode(), 0) << err << out;
    EXPECT_EQ(basculeCompter(out, "PRÉPARATION "), 3) << out;
    EXPECT_NE(out.find("BILAN : 3 photos, 0 déjà en v13, 0 refus\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ÉCRITURE : 3/3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("BASCULE : 3 posées, 0 déjà en v13\n"), std::string::npos) << out;
    std::smatch m;
    // Captures the full path of the backup, which is opened below. Its name adds to the
    // catalogue's a fixed word, a time stamp of eight digits, T, nine digits and Z, then 32
    // hexadecimal digits.
    ASSERT_TRUE(std::regex_search(out, m, std::regex("SAUVEGARDE : (.*\\.avant-rendu-boitier-\\d{8}T\\d{9}Z-[0-9a-f]{32})\n")))
        << out;
    {
        std::unique_ptr<Catalog> copie = Catalog::openReadOnly(m[1].str());
        ASSERT_NE(copie, nullptr);
        EXPECT_TRUE(copie->checkIntegrity());
        const auto textesCopie = basculeTextes(m[1].str());
        EXPECT_EQ(textesCopie, avant) << "the backup holds the catalogue before the switch";
    }

    const auto apres = basculeTextes(cat);
    ASSERT_EQ(apres.size(), 3u);
    for (const auto& [id, texte] : apres) {
        EXPECT_EQ(texte.at("renderVersion"), 13);
        EXPECT_TRUE(texte.at("cameraProfile").is_object());
        // Both copies lose the two members the switch may change; what remains, the exposure
        // included, has to be equal. erase does nothing when the key is absent, so an earlier text
        // without cameraProfile is fine.
        nlohmann::json a = avant.at(id), b = texte;
        for (const char* cle : {"renderVersion", "cameraProfile"}) {
            a.erase(cle);
            b.erase(cle);
        }
        EXPECT_EQ(a, b) << "photo " << id;
        // value() gives null when the earlier text has no cameraProfile; in both situations the
        // profile must differ afterwards.
        EXPECT_NE(avant.at(id).value("cameraProfile", nlohmann::json()), texte.at("cameraProfile"));
    }

    // The WAL kept beside the catalogue holds nothing once closed.
    std::error_code ec;
    // An absent WAL counts as 0 bytes. If the size cannot be read, file_size returns the largest
    // possible value and the check fails.
    EXPECT_EQ(std::filesystem::exists(cat + "-wal") ? std::filesystem::file_size(cat + "-wal", ec) : 0u, 0u);
    // Again: every photo is at version 13 already.
    const BasculeRun encore = basculeTest(cat, false);
    // Having nothing left to switch is a success, and no second backup is made for it.
    EXPECT_EQ(encore.code, 0) << encore.err;
    EXPECT_NE(encore.out.find("BILAN : 3 photos, 3 déjà en v13, 0 refus\n"), std::string::npos) << encore.out;
    EXPECT_EQ(encore.out.find("SAUVEGARDE"), std::string::npos);
}

// HOME and TMPDIR point into the test's folder, so the program does not pick up the settings found
// in the user's home.
QProcessEnvironment basculeEnvironnement(const TempFolder& dir) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", QString::fromStdString(dir.path().string()));
    e.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    return e;
}

TEST(PoserRenduBoitier, ACatalogueChangedDuringThePreparationIsNotWritten) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    QProcess p;
    p.setProcessEnvironment(basculeEnvironnement(dir));
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY),
            {"--poser-rendu-boitier", QString::fromStdString(cat)});
    // At the first photo's line its placement, and two more, are still to run.
    std::string out;
    // The output is accumulated because one read may end in the middle of the word. Waiting for it
    // places the change below after the start of the preparation and before its end.
    while (out.find("PRÉPARATION ") == std::string::npos) {
        ASSERT_TRUE(p.waitForReadyRead(120000)) << out;
        out += p.readAllStandardOutput().toStdString();
    }
    // Another modification time, the same bytes.
    const std::string avant = basculeEmpreinte(cat);
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to a fixed second. The content stays the same, so the refusal rests on the
    // file's dates alone.
    const struct timespec dates[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cat.c_str(), dates, 0), 0);
    ASSERT_TRUE(p.waitForFinished(300000));
    out += p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 4) << err << out;
    EXPECT_NE(err.find("Le catalogue a changé pendant la préparation.\n"), std::string::npos) << err;
    // The preparation still runs through to its summary; the refusal comes after it and before the
    // backup.
    EXPECT_NE(out.find("BILAN : 3 photos, 0 déjà en v13, 0 refus\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("SAUVEGARDE"), std::string::npos);
    EXPECT_EQ(basculeEmpreinte(cat), avant);
}

TEST(PoserRenduBoitier, AProcessThatCannotBeInspectedRefusesTheSwitch) {
    ARL_REQUIRE_TESTDATA();
    // Changing user with setpriv, as done below, takes the administrator's rights.
    if (::geteuid() != 0) GTEST_SKIP() << "needs processes this user cannot inspect on demand";
    TempFolder dir;
    const std::string cat = basculeCatalogue(dir, basculeColorchart());
    // Run as another user, the administrator's processes (this test among
    // them) keep their descriptors to themselves.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    QProcess p;
    p.setProcessEnvironment(basculeEnvironnement(dir));
    // Runs the program under user and group 65534 with no extra groups. The control of openings
    // applies to a dry run too, hence --essai.
    p.start("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                 vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), "--poser-rendu-boitier",
                                 QString::fromStdString(cat), "--essai"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string err = p.readAllStandardError().toStdString();
    // 5 and not 4: being unable to tell who holds the file is reported apart from knowing that it
    // is held, and refuses just as firmly.
    EXPECT_EQ(p.exitCode(), 5) << err;
    EXPECT_NE(err.find("Contrôle des ouvertures du catalogue impossible.\n"), std::string::npos) << err;
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
}

}  // namespace
}  // namespace vantorel
