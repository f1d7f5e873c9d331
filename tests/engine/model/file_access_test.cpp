/*
 * Checks on real files in a throwaway folder how a regular file is read, opened and replaced. Each
 * test builds its own folder, fills it with files, pipes, links or folders, calls the function
 * under test by path and then looks at the result with plain system calls. Reading and opening
 * share one set of outcomes and must refuse pipes, devices and folders without blocking. Replacing
 * must swap the name itself, leave link targets alone and clean up after a failure.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/model/file_access.h"

namespace vantorel::engine {
namespace {

namespace fs = std::filesystem;

// Temporary folder owned for the length of one test and removed with its content by the
// destructor, also when a failed ASSERT leaves the test early.
class DossierAcces {
public:
    DossierAcces() {
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // that ends with them.
        std::string modele = (fs::temp_directory_path() / "arl-acces-XXXXXX").string();
        chemin_ = ::mkdtemp(modele.data());
    }
    ~DossierAcces() {
        std::error_code ec;
        fs::remove_all(chemin_, ec);
    }
    std::string operator/(const std::string& nom) const { return (chemin_ / nom).string(); }
    const fs::path& chemin() const { return chemin_; }

private:
    fs::path chemin_;
};

void ecrireAcces(const std::string& chemin, const std::string& texte) { std::ofstream(chemin, std::ios::binary) << texte; }

std::string lireAcces(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Uses lstat so that a link is reported as a link and not as its target; the S_ISREG checks below
// depend on that. A failed call gives 0, which is no regular file.
mode_t modeAcces(const std::string& chemin) {
    struct stat st {};
    return ::lstat(chemin.c_str(), &st) == 0 ? st.st_mode : 0;
}

TEST(FileAccess, ReadsRegularFilesWithinTheBoundOnly) {
    DossierAcces d;
    ecrireAcces(d / "dix", "0123456789");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    ecrireAcces(d / "creux", "");
    // 3 << 30 is 3221225472 bytes, far over the 64 MiB limit of the case below. The cast comes
    // first because the shift would overflow a 32-bit int.
    fs::resize_file(d / "creux", std::uintmax_t(3) << 30);  // sparse
    struct Case {
        std::string chemin;
        std::size_t max;
        LectureFichier attendu;
        std::string contenu;
    } const cases[] = {
        {d / "dix", 10, LectureFichier::ok, "0123456789"},
        {d / "dix", 9, LectureFichier::tropGrand, ""},
        {d / "fifo", 100, LectureFichier::illisible, ""},  // at once, never waiting for a writer
        {d.chemin().string(), 100, LectureFichier::illisible, ""},
        {d / "absent", 100, LectureFichier::illisible, ""},
        {"/dev/zero", 100, LectureFichier::illisible, ""},
        {d / "creux", std::size_t(64) << 20, LectureFichier::tropGrand, ""},  // by its size, unread
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin + " " + std::to_string(c.max));
        // Old content must be gone after a refusal too: the refused cases expect an empty string,
        // not "ancien".
        std::string contenu = "ancien";
        std::string raison;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(lireFichierRegulier(c.chemin, c.max, contenu, nullptr, &raison), c.attendu);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        EXPECT_EQ(contenu, c.contenu);
        EXPECT_EQ(raison.empty(), c.attendu == LectureFichier::ok) << raison;
        if (c.attendu == LectureFichier::tropGrand) EXPECT_EQ(raison, "fichier trop grand");
    }
    struct stat st {};
    std::string contenu;
    ASSERT_EQ(lireFichierRegulier(d / "dix", 10, contenu, &st), LectureFichier::ok);
    EXPECT_EQ(st.st_size, 10);
}

TEST(FileAccess, OpensARegularFileBlockingAndLinksOnlyWhenAllowed) {
    DossierAcces d;
    ecrireAcces(d / "dix", "0123456789");
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((d / "dix").c_str(), (d / "lien").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (d / "zero.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((d / "fifo").c_str(), (d / "fifo.jpg").c_str()), 0);
    struct Case {
        std::string chemin;
        std::uint64_t max;
        LiensSymboliques liens;
        LectureFichier attendu;
    } const cases[] = {
        {d / "dix", 10, LiensSymboliques::refuses, LectureFichier::ok},
        {d / "dix", 9, LiensSymboliques::suivis, LectureFichier::tropGrand},
        {d / "lien", 10, LiensSymboliques::suivis, LectureFichier::ok},
        {d / "lien", 10, LiensSymboliques::refuses, LectureFichier::illisible},
        {d / "zero.jpg", 100, LiensSymboliques::suivis, LectureFichier::illisible},
        {d / "fifo", 100, LiensSymboliques::suivis, LectureFichier::illisible},
        {d / "fifo.jpg", 100, LiensSymboliques::suivis, LectureFichier::illisible},
        {d / "absent", 100, LiensSymboliques::suivis, LectureFichier::illisible},
        {d.chemin().string(), 100, LiensSymboliques::suivis, LectureFichier::illisible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin);
        // Starts as ok, so a refused case passes only if the call really writes its outcome.
        LectureFichier etat = LectureFichier::ok;
        std::string raison;
        const auto t0 = std::chrono::steady_clock::now();
        FichierRegulier f = ouvrirFichierRegulier(c.chemin, c.max, &etat, &raison, c.liens);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
        EXPECT_EQ(etat, c.attendu);
        EXPECT_EQ(f.ouvert(), c.attendu == LectureFichier::ok);
        EXPECT_EQ(raison.empty(), c.attendu == LectureFichier::ok) << raison;
        if (!f.ouvert()) continue;
        EXPECT_EQ(f.taille(), 10u);
        EXPECT_EQ(::fcntl(f.descripteur(), F_GETFL) & O_NONBLOCK, 0);  // ordinary reads from here on
        char octets[16] = {};
        EXPECT_EQ(::read(f.descripteur(), octets, sizeof octets), 10);
        EXPECT_EQ(std::string(octets, 10), "0123456789");
    }
    // Given away, the descriptor outlives the object.
    FichierRegulier f = ouvrirFichierRegulier(d / "dix", 10);
    ASSERT_TRUE(f.ouvert());
    FichierRegulier deplace = std::move(f);
    EXPECT_FALSE(f.ouvert());
    const int fd = deplace.liberer();
    // Assigning an empty object drops whatever deplace still held. After liberer that must not
    // include fd: fcntl would return -1 on a closed descriptor. Closing it is now up to the test.
    deplace = FichierRegulier();
    EXPECT_EQ(::fcntl(fd, F_GETFD) >= 0, true);
    ::close(fd);
}

TEST(FileAccess, ReplacingNeverWritesThroughALink) {
    DossierAcces d;
    ecrireAcces(d / "victime", "intact");
    fs::create_symlink(d / "victime", d / "p.arpx");
    std::string raison;
    ASSERT_EQ(remplacerFichier(d / "p.arpx", "neuf", 4, &raison), EcritureFichier::ok) << raison;
    EXPECT_EQ(lireAcces(d / "victime"), "intact");
    EXPECT_TRUE(S_ISREG(modeAcces(d / "p.arpx")));
    EXPECT_EQ(lireAcces(d / "p.arpx"), "neuf");
    // A dangling link is replaced as well, never created through.
    fs::create_symlink(d / "ailleurs", d / "q.arpx");
    ASSERT_EQ(remplacerFichier(d / "q.arpx", "x", 1, &raison), EcritureFichier::ok) << raison;
    EXPECT_FALSE(fs::exists(d / "ailleurs"));
    EXPECT_TRUE(S_ISREG(modeAcces(d / "q.arpx")));
    // Only the two files and the victim: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 3);
}

TEST(FileAccess, FoldersAreMadeClosedToOthersWhateverTheUmask) {
    DossierAcces d;
    ::chmod(d.chemin().c_str(), 0775);
    // This mask would leave group write on: 0777 becomes 0775 and 0666 becomes 0664. The expected
    // 0755 and 0644 therefore show that the modes do not come from the umask alone.
    const mode_t avant = ::umask(002);
    std::string raison;
    // The result is kept and checked after the umask is restored, because the mask belongs to the
    // whole process and a failed ASSERT leaves the test at once.
    const EcritureFichier r = remplacerFichier(d / "a/b/p.arpx", "abc", 3, &raison);
    ::umask(avant);
    ASSERT_EQ(r, EcritureFichier::ok) << raison;
    EXPECT_EQ(modeAcces(d / "a") & 0777, 0755u);
    EXPECT_EQ(modeAcces(d / "a/b") & 0777, 0755u);
    EXPECT_EQ(modeAcces(d / "a/b/p.arpx") & 0777, 0644u);
    // Below a private folder: private.
    ::chmod(d.chemin().c_str(), 0700);
    ASSERT_EQ(remplacerFichier(d / "c/p.arpx", "abc", 3, &raison), EcritureFichier::ok) << raison;
    // The new folder follows its parent: 0700 gives 0700 for the folder and 0600 for the file,
    // where 0775 above gave 0755 and 0644.
    EXPECT_EQ(modeAcces(d / "c") & 0777, 0700u);
    EXPECT_EQ(modeAcces(d / "c/p.arpx") & 0777, 0600u);
}

TEST(FileAccess, FailuresLeaveNothingBehind) {
    DossierAcces d;
    ecrireAcces(d / "fichier", "x");
    std::string raison;
    // A regular file stands where a folder is needed; the reason is the system's own text for
    // ENOTDIR.
    EXPECT_EQ(remplacerFichier(d / "fichier/p.arpx", "abc", 3, &raison), EcritureFichier::creationImpossible);
    EXPECT_EQ(raison, "Not a directory");
    // A folder at the name: the new file cannot replace it.
    fs::create_directory(d / "dossier.arpx");
    EXPECT_EQ(remplacerFichier(d / "dossier.arpx", "abc", 3, &raison), EcritureFichier::ecritureImpossible);
    EXPECT_TRUE(fs::is_directory(d / "dossier.arpx"));
    // The two entries are fichier and dossier.arpx; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(d.chemin()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace vantorel::engine
