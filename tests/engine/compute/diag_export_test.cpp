#include "engine/compute/diag_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/support/engine_options_support.h"

namespace vantorel::diag {
namespace {

std::vector<std::string> linesOf(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(DiagExportDeathTest, StageTimerWritesOneLinePerStageForTheCurrentPhoto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named after the test process: the child that runs the statement is
    // started by it, so it finds the name through getppid.
    auto logPath = [](pid_t testProcess) {
        return testing::TempDir() + "diag-export-" + std::to_string(testProcess) + ".log";
    };
    const std::string path = logPath(getpid());
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            const std::string path = logPath(getppid());
            const engine::testopt::Variables diag({{"ARL_DIAG_EXPORT", "1"}, {"ARL_DIAG_EXPORT_FICHIER", path.c_str()}});
            {
                ChronoEtape none("sans_photo");  // no photo yet: never runs
            }
            detail::photoCourante() = "IMG_0001.CR3";
            ChronoEtape chrono("moteur.essai");
            engine::finChronometrage(chrono);
            engine::finChronometrage(chrono);  // ends once
            tracerExport("valeur=%d", 42);
            detail::photoCourante().clear();
            tracerExport("perdu");
            std::exit(exportActif() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const auto lines = linesOf(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\[diag-export\] t=[0-9]+\.[0-9] fil=1 photo=IMG_0001\.CR3 etage=moteur\.essai ms=[0-9]+\.[0-9] cpu_ms=-?[0-9]+)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\[diag-export\] t=[0-9.]+ fil=1 photo=IMG_0001\.CR3 valeur=42)")))
        << lines[1];
    std::remove(path.c_str());
}

// A FIFO or a link at the file's name is never waited on nor written
// through: the lines go to standard error instead.
TEST(DiagExportDeathTest, AFifoOrALinkAtTheFileNameSendsTheLinesToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Named by process: each death test's child runs this set-up again. A
    // folder left by an earlier process of the same number goes first.
    const std::string dir = testing::TempDir() + "diag-export-pieges-" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string decoy = dir + "/leurre.log";
    std::ofstream(decoy) << "leurre\n";
    const std::string fifo = dir + "/fifo.log", link = dir + "/lien.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(decoy.c_str(), link.c_str()), 0);
    for (const std::string& path : {fifo, link}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(
            {
                const engine::testopt::Variables diag(
                    {{"ARL_DIAG_EXPORT", "1"}, {"ARL_DIAG_EXPORT_FICHIER", path.c_str()}});
                detail::photoCourante() = "IMG_0002.CR3";
                tracerExport("valeur=%d", 7);
                std::filesystem::remove_all(dir);  // the child's own set-up
                std::exit(0);
            },
            testing::ExitedWithCode(0), R"(\[diag-export\] t=[0-9.]+ fil=1 photo=IMG_0002\.CR3 valeur=7)");
    }
    EXPECT_EQ(linesOf(decoy), std::vector<std::string>{"leurre"});
    struct stat st {};
    EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    for (const std::string& p : {fifo, link, decoy}) std::remove(p.c_str());
    ::rmdir(dir.c_str());
}

TEST(DiagExport, OnlyTheExactTextOneSwitchesItOn) {
    for (const char* value : {"0", "11", "1 ", "oui", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(value != nullptr ? value : "(unset)");
        const engine::testopt::Variables diag{{"ARL_DIAG_EXPORT", value}};
        EXPECT_FALSE(exportActif());
    }
    const engine::testopt::Variables diag{{"ARL_DIAG_EXPORT", "1"}};
    EXPECT_TRUE(exportActif());
}

}  // namespace
}  // namespace vantorel::diag
