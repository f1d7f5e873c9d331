/*
 * Runs the program with --importer-profil and checks its exit code, its two output streams and the
 * profile file it stores. Each run gets a temporary folder as its home, so the store is created
 * there, and two runs given the same folder share it. The empty list is tested by calling
 * runImporterProfils directly, with string streams in place of the standard ones.
 */
#include "app/importer_profils.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/engine/decode/decode_test_support.h"
#include "tests/presets/foreign_look_fixtures.h"
#include "tests/support/chemin_construction.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

struct ImportRun {
    int code;
    std::string out, err;
};

ImportRun importTestProgramme(const TempFolder& dir, const QStringList& args) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // With these variables inherited, the store could lie outside the temporary home, and the path
    // expected by the test would be wrong.
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "ARL_LOOK_STORE_ROOT"})
        e.remove(QString::fromLatin1(v));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("HOME", QString::fromStdString(dir.path().string()));
    e.insert("TMPDIR", QString::fromStdString(dir.path().string()));
    QProcess p;
    p.setProcessEnvironment(e);
    p.start(vantorel::testsupport::cheminConstruitQt(ARL_APP_BINARY), args);
    p.waitForFinished(120000);
    // A crash gives -1, which matches neither of the codes the tests expect, 0 and 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput().toStdString(),
            p.readAllStandardError().toStdString()};
}

TEST(ImporterProfils, OneLinePerImportedProfileAndTheFailuresOnStandardError) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string bon = dir.file("sources/Vivid.xmp");
    std::filesystem::create_directories(dir.path() / "sources");
    // The folder must exist before the stream opens the file. The temporary stream closes at the
    // end of this statement, so the program reads a complete file.
    std::ofstream(bon) << presets::lookfix::profilFix(presets::lookfix::tableRgbFix());
    // A develop preset, not a look profile.
    const std::string mauvais = (testdecode::testdata() / "presets/xmp/peva3_Exposure +0.30.xmp").string();
    const std::string absent = dir.file("absent.xmp");
    const ImportRun r = importTestProgramme(
        dir, {"--importer-profil", QString::fromStdString(bon), "--importer-profil", QString::fromStdString(mauvais),
              "--importer-profil", QString::fromStdString(absent)});
    // One good file among three doesn't save the run: the code is 1, yet the good profile is still
    // stored and printed.
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string racine = (dir.path() / ".local/share/Ardelune Studio/look-store/v2").string();
    std::smatch m;
    // regex_match must cover the whole output, so a second line would fail. The groups are the
    // printed hash, the store folder and the file's base name; the hash and the base name must be
    // equal.
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex("Vivid\\.xmp\tlook-sha256:([0-9a-f]{64})\t(.*)/([0-9a-f]{64})\\.json\n")))
        << r.out;
    EXPECT_EQ(m[1], m[3]);
    EXPECT_EQ(m[2], racine);
    EXPECT_TRUE(std::filesystem::is_regular_file(racine + "/" + m[1].str() + ".json"));
    // Each failing path says so on standard error, the good one not at all.
    EXPECT_NE(r.err.find("peva3_Exposure +0.30.xmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("absent.xmp"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Vivid.xmp"), std::string::npos) << r.err;

    // Alone, the good file ends with 0.
    const ImportRun seul = importTestProgramme(dir, {"--importer-profil", QString::fromStdString(bon)});
    // This run uses the same home, so the profile is already stored; it must still succeed and
    // print the same line.
    EXPECT_EQ(seul.code, 0) << seul.err;
    EXPECT_EQ(seul.out, r.out) << "the same content gives the same stored profile";
}

TEST(ImporterProfils, AnEmptyListImportsNothing) {
    std::ostringstream out, err;
    EXPECT_EQ(demarrage::runImporterProfils({}, out, err), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace vantorel
