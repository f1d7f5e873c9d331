/*
 * Runs the program's self-test inside the test process and checks its exit code, its two text
 * streams and the PNG it writes. The helper turns plain strings into the call's arguments and
 * gathers the result, with string streams standing for standard output and error. The tests cover
 * a half-size decode with a PNG, a full-size one without, and two failures, at decoding and at
 * writing. The expected texts are exact, so a change of wording in the report has to be carried
 * over here.
 */
#include "app/self_test.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <sstream>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

struct SelfTestRun {
    int code;
    std::string out, err;
};

SelfTestRun selfTestRun(const std::string& raw, const std::string& png, bool full) {
    std::ostringstream out, err;
    // The call has to finish before out.str() and err.str() are read, hence its own statement.
    const int code = demarrage::runSelfTest(QString::fromStdString(raw), QString::fromStdString(png), full, out, err);
    return {code, out.str(), err.str()};
}

TEST(SelfTest, DecodesAndWritesThePng) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string raw = (testdecode::testdata() / "raw/colorchart.dng").string();
    const std::string png = dir.file("autotest.png");
    const SelfTestRun r = selfTestRun(raw, png, false);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The report is compared by its start and its end, because the decoding time between them
    // changes from run to run.
    const std::string debut = "Ardelune Studio autotest\nfichier : " + raw +
                              "\nia : ONNX Runtime 1.31.1, processeur\nboitier : Canon EOS Kiss X4\nobjectif : \n"
                              "expo : ISO 0  f/1.0  1.00000s  0mm\n"
                              "dimensions : 1734x1156  orientation EXIF 1\ndate : \ndecode demi-taille en ";
    EXPECT_EQ(r.out.substr(0, debut.size()), debut);
    // Half of 1734x1156 is 867x578, the size the written PNG must also have.
    const std::string fin = " ms -> 867x578\nPNG ecrit : " + png + "\nAUTOTEST OK\n";
    // Without this check, a report shorter than `fin` would make the unsigned subtraction below
    // wrap round.
    ASSERT_GE(r.out.size(), fin.size());
    EXPECT_EQ(r.out.substr(r.out.size() - fin.size()), fin);
    const QImage lue(QString::fromStdString(png));
    EXPECT_EQ(lue.width(), 867);
    EXPECT_EQ(lue.height(), 578);
}

TEST(SelfTest, FullSizeWithoutPng) {
    ARL_REQUIRE_TESTDATA();
    // The empty PNG path asks for no file, so the report goes straight from the size to its last
    // line.
    const SelfTestRun r = selfTestRun((testdecode::testdata() / "raw/colorchart.dng").string(), "", true);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("decode pleine taille en "), std::string::npos);
    EXPECT_NE(r.out.find(" ms -> 1734x1156\nAUTOTEST OK\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PNG"), std::string::npos);
}

TEST(SelfTest, FailuresEndWithCodeOne) {
    ARL_REQUIRE_TESTDATA();
    TempFolder dir;
    const std::string texte = (testdecode::testdata() / "raw/SOURCE.md").string();
    SelfTestRun r = selfTestRun(texte, dir.file("x.png"), false);
    EXPECT_EQ(r.code, 1);
    // Decoding fails before any time is printed, so the whole report can be compared.
    EXPECT_EQ(r.out, "Ardelune Studio autotest\nfichier : " + texte +
                         "\nia : ONNX Runtime 1.31.1, processeur\nmetadonnees illisibles\n");
    EXPECT_EQ(r.err, "ECHEC du decodage : ouverture impossible\u00a0: Unsupported file format or not RAW file\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));

    // A PNG path that cannot be written: decoded, then refused.
    const std::string png = dir.file("absent/x.png");
    r = selfTestRun((testdecode::testdata() / "raw/colorchart.dng").string(), png, false);
    EXPECT_EQ(r.code, 1);
    // The decoding line shows that the failure came after the decode, at the write into a folder
    // that does not exist.
    EXPECT_NE(r.out.find("decode demi-taille en "), std::string::npos);
    EXPECT_EQ(r.out.find("AUTOTEST OK"), std::string::npos);
    EXPECT_EQ(r.err, "ECHEC de l'ecriture PNG : " + png + "\n");
}

}  // namespace
}  // namespace vantorel
