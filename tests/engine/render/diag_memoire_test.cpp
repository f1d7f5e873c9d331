/*
 * Checks the diagnostic lines written around a photo's export: which calls produce a line, in what
 * order, and under which thread number and photo name. Each test runs its scenario in a death-test
 * child, because the options, the redirected standard error and the exit belong to a whole
 * process. The child leaves its lines in files named after the parent's process id; the parent
 * reads them back once the exit code has been checked, compares them and deletes them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/compute/diag_export.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::diag {
namespace {

// A file that cannot be opened gives an empty list, just as an empty file does, so a count of zero
// alone does not prove that the file exists.
std::vector<std::string> diagMemoireLignes(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Files named after the test process: the child that runs a death-test
// statement finds them through getppid.
std::string diagMemoireFichier(pid_t processus, const char* nom) {
    // The parent passes getpid() and the child getppid(), which are the same number, so both build
    // the same path.
    return testing::TempDir() + "diag-memoire-" + std::to_string(processus) + "-" + nom;
}

// In the child: the diagnostics switched on, lines to `journal` (or to the
// standard error when it is null), the standard error kept in a file.
void diagMemoireEnfant(const char* valeur, const char* journal) {
    // The options are set before any traced call of the scenario, so its first line already obeys
    // them.
    engine::setEngineOptions(
        engine::testopt::optionsWith({{"ARL_DIAG_EXPORT", valeur}, {"ARL_DIAG_EXPORT_FICHIER", journal}}));
    // Mode "w" empties whatever an earlier run left. A failed redirection exits with 3, which
    // fails the expected code 0 instead of passing for a silent standard error.
    const std::string erreurs = diagMemoireFichier(getppid(), "stderr");
    if (!std::freopen(erreurs.c_str(), "w", stderr)) std::exit(3);
}

// Reads the number that follows `cle`; atof stops at the next space, so "empreinte_mo=12
// pic_resident_mo=40" gives 12 for "empreinte_mo=". A missing key gives -1e9, low enough to fail
// the lower bounds set on a single value.
double diagMemoireValeur(const std::string& ligne, const char* cle) {
    const std::size_t i = ligne.find(cle);
    return i == std::string::npos ? -1e9 : std::atof(ligne.c_str() + i + std::strlen(cle));
}

TEST(DiagMemoireDeathTest, OnePhotoExportInOrderOnItsThread) {
    // In this style the child starts the test binary again and runs the test from its top, so
    // getpid() there differs from the parent's; the statement therefore rebuilds its path from
    // getppid().
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string journal = diagMemoireFichier(getpid(), "journal");
    const std::string erreurs = diagMemoireFichier(getpid(), "stderr");
    { std::ofstream(journal) << "ligne existante\n"; }
    EXPECT_EXIT(
        {
            const std::string journal = diagMemoireFichier(getppid(), "journal");
            diagMemoireEnfant("1", journal.c_str());
            tracerMemoire("hors_export");             // no photo: nothing
            ChronoEtape avant("avant_portee");        // started without a photo
            {
                PorteePhoto portee("IMG_0042.CR3");
                engine::finChronometrage(avant);       // never runs, even with a photo now
                {
                    PorteePhoto interne("autre.jpg");  // the outermost scope names the photo
                    ChronoEtape decodage("decodage");
                    std::vector<char> tampon(96u << 20, 1);  // 96 MiB, touched
                    tracerMemoire("apres_decodage");
                    tracerExport("taille=%zu", tampon.size() >> 20);
                }
                tracerExport("%s", std::string(700, 'x').c_str());  // cut at 511
            }
            tracerExport("apres_portee");             // the photo is gone
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // One line was there before and seven are added: the opening memory reading, the reading after
    // decoding, the size, the decoding timer, the long message, the closing reading and the total.
    // The calls made outside the scope and the inner scope itself add none.
    const auto lignes = diagMemoireLignes(journal);
    ASSERT_EQ(lignes.size(), 8u);
    EXPECT_EQ(lignes[0], "ligne existante");  // appended
    // Requiring this photo name on each added line also proves that the inner scope did not rename
    // the photo.
    const std::regex prefixe(R"(\[diag-export\] t=[0-9]+\.[0-9] fil=1 photo=IMG_0042\.CR3 (.*))");
    std::vector<std::string> messages;
    for (std::size_t i = 1; i < lignes.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lignes[i], m, prefixe)) << lignes[i];
        messages.push_back(m[1]);
    }
    const std::regex memoire(R"(memoire=(\w+) empreinte_mo=[0-9]+ pic_resident_mo=[0-9]+)");
    EXPECT_TRUE(std::regex_match(messages[0], std::regex("memoire=debut .*"))) << messages[0];
    EXPECT_TRUE(std::regex_match(messages[1], std::regex("memoire=apres_decodage .*"))) << messages[1];
    EXPECT_EQ(messages[2], "taille=96");
    // The timer is declared after the inner scope and ends at the same brace, so its line follows
    // the size message and precedes the long one.
    EXPECT_TRUE(std::regex_match(messages[3], std::regex(R"(etage=decodage ms=[0-9]+\.[0-9] cpu_ms=-?[0-9]+)")))
        << messages[3];
    EXPECT_EQ(messages[4], std::string(511, 'x'));
    EXPECT_TRUE(std::regex_match(messages[5], std::regex("memoire=fin .*"))) << messages[5];
    EXPECT_TRUE(std::regex_match(messages[6], std::regex(R"(etage=total_photo ms=[0-9]+\.[0-9])"))) << messages[6];
    for (int i : {0, 1, 5}) EXPECT_TRUE(std::regex_match(messages[i], memoire)) << messages[i];
    // Mebibytes: the 96 MiB buffer shows in the footprint and the peak.
    EXPECT_GT(diagMemoireValeur(messages[0], "empreinte_mo="), 0.0);
    // The buffer is 96 MiB; a bound of 90 leaves 6 for rounding and for other memory given back in
    // between.
    EXPECT_GE(diagMemoireValeur(messages[1], "empreinte_mo=") - diagMemoireValeur(messages[0], "empreinte_mo="), 90.0);
    EXPECT_GE(diagMemoireValeur(messages[1], "pic_resident_mo="), 96.0);
    // The buffer is freed by the closing reading, yet a peak must not go down.
    EXPECT_GE(diagMemoireValeur(messages[5], "pic_resident_mo="), diagMemoireValeur(messages[1], "pic_resident_mo="));
    EXPECT_EQ(diagMemoireLignes(erreurs).size(), 0u);  // nothing on the standard error
    std::remove(journal.c_str());
    std::remove(erreurs.c_str());
}

TEST(DiagMemoireDeathTest, ThreadsNamesAndStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string erreurs = diagMemoireFichier(getpid(), "stderr");
    EXPECT_EXIT(
        {
            // A journal in a missing folder: lines go to the standard error.
            diagMemoireEnfant("1", "/dossier-absent-arl/journal.log");
            {
                PorteePhoto sansNom("");
                tracerExport("nom");
            }
            std::thread autre([] {
                // The photo belongs to the thread that opened the scope, and the join before the
                // next block keeps the order of the lines fixed.
                PorteePhoto p("fil2.dng");
                tracerExport("second");
            });
            autre.join();
            try {
                // Unwinding destroys the scope before the handler runs, so the closing lines are
                // expected even for an interrupted photo.
                PorteePhoto p("exception.nef");
                throw std::runtime_error("interrompu");
            } catch (const std::runtime_error&) {
            }
            tracerExport("apres_exception");  // the scope was closed by the unwinding
            {
                PorteePhoto p("efface.arw");
                ChronoEtape chrono("efface");
                detail::photoCourante().clear();  // photo gone before the timer ends
            }
            std::exit(detail::photoCourante().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const auto lignes = diagMemoireLignes(erreurs);
    std::vector<std::string> attendu;
    std::vector<std::string> vu;
    // Keeps the thread number, the photo and the first word of the message, dropping times and
    // sizes that vary: a line ending in "fil=2 photo=fil2.dng memoire=debut empreinte_mo=12"
    // becomes "2 fil2.dng memoire=debut".
    const std::regex forme(R"(\[diag-export\] t=[0-9]+\.[0-9] fil=([0-9]+) photo=(\S+) (\S+).*)");
    for (const std::string& l : lignes) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, forme)) << l;
        vu.push_back(std::string(m[1]) + " " + std::string(m[2]) + " " + std::string(m[3]));
    }
    // An empty name is shown as "?". The last photo has only its opening line: once its name is
    // cleared, neither the timer nor the end of the scope writes.
    const std::vector<std::string> attendus = {
        "1 ? memoire=debut",
        "1 ? nom",
        "1 ? memoire=fin",
        "1 ? etage=total_photo",
        "2 fil2.dng memoire=debut",
        "2 fil2.dng second",
        "2 fil2.dng memoire=fin",
        "2 fil2.dng etage=total_photo",
        "1 exception.nef memoire=debut",
        "1 exception.nef memoire=fin",
        "1 exception.nef etage=total_photo",
        "1 efface.arw memoire=debut",
    };
    EXPECT_EQ(vu, attendus);
    std::remove(erreurs.c_str());
}

TEST(DiagMemoireDeathTest, OffWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Values such as "11" and "1 " catch a test on the first character or one that trims spaces.
    for (const char* valeur : {"0", "11", "1 ", ""}) {
        SCOPED_TRACE(valeur);
        const std::string erreurs = diagMemoireFichier(getpid(), "stderr");
        // The exit code carries the check made in the child: 0 only if no photo is left current
        // after the scope.
        EXPECT_EXIT(
            {
                diagMemoireEnfant(valeur, nullptr);
                {
                    PorteePhoto p("photo.cr2");
                    ChronoEtape c("etape");
                    tracerMemoire("point");
                    tracerExport("message");
                }
                std::exit(detail::photoCourante().empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
        EXPECT_EQ(diagMemoireLignes(erreurs).size(), 0u);
        std::remove(erreurs.c_str());
    }
}

}  // namespace
}  // namespace vantorel::diag
