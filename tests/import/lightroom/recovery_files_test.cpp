/*
 * Checks the file helpers the recovery archive rests on: identities made of status and digest,
 * bounded reads, folder identity and sync, private work folders, and copies that refuse an
 * existing target. Results are compared with stat and with digests computed separately over the
 * same bytes. Several tests change a file while it is being read, from a second thread or from the
 * copy's own observer, to see the change noticed. Failures are compared by their exact message,
 * which tells the refusals apart. The descriptor count and the copy from /proc need a Linux
 * system.
 */
#include "import/lightroom/recovery_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "catalog/resources/resource_files.h"
#include "platform/clone_exclusive.h"
#include "tests/import/lightroom/lrcat_fixture.h"

namespace vantorel::lrcat {
namespace {

namespace fs = std::filesystem;
using testlr::DossierTest;

// Writes in place: an existing file is truncated and keeps its inode. The parent folder must
// already exist.
void rfEcrire(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// The message of what f throws; empty when it does not throw.
template <class F>
std::string rfMessage(F&& f) {
    // Only std::runtime_error is turned into text. Another kind of exception goes through and
    // fails the test, so the helpers' error type is checked as well.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

// The count includes the descriptor the iteration itself holds open. It is there in each count, so
// two counts can be compared even though neither is exact.
int rfDescripteursOuverts() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(LrRecoveryFiles, IdentityMatchesTheFileAndItsDigest) {
    DossierTest d;
    const fs::path reel = testlr::catalogueReel();
    if (!fs::exists(reel)) GTEST_SKIP() << "catalogue de test absent";
    const fs::path vide = d.chemin() / "vide";
    rfEcrire(vide, "");
    const FileIdentity e = fileIdentity(vide);
    EXPECT_EQ(e.size, 0);
    // The SHA-256 of no bytes at all. The read that follows has a limit of 0, which an empty file
    // still satisfies.
    EXPECT_EQ(e.sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(readVerifiedFile(vide, 0), "");

    // A real file of several 64 KiB pieces: same digest as the whole-file one.
    const FileIdentity r = fileIdentity(reel);
    struct ::stat st {};
    ASSERT_EQ(::stat(reel.c_str(), &st), 0);
    EXPECT_EQ(r.size, st.st_size);
    EXPECT_EQ(r.inode, uint64_t(st.st_ino));
    EXPECT_EQ(r.modified.nanoseconds, st.st_mtim.tv_nsec);
    EXPECT_EQ(r.sha256, resources::sha256(testlr::lireOctets(reel)));
    // A second call gives an equal identity: hashing the file does not alter what the identity
    // records.
    EXPECT_EQ(fileIdentity(reel), r);

    // Large files are read ahead on a second thread: same digest, at any size.
    for (const std::size_t taille : {std::size_t(8) << 20, (std::size_t(9) << 20) + 12345}) {
        // The sizes are 8 MiB exactly and 9 MiB + 12345 = 9449529 bytes. The second ends with a
        // partial piece of 12345 bytes after 144 full pieces of 64 KiB.
        SCOPED_TRACE(taille);
        std::string octets(taille, '\0');
        for (std::size_t i = 0; i < taille; ++i) octets[i] = char((i * 7919) >> 5);
        rfEcrire(d.chemin() / "grand", octets);
        EXPECT_EQ(fileIdentity(d.chemin() / "grand").sha256, resources::sha256(octets));
    }
}

TEST(LrRecoveryFiles, RefusesLinksFoldersPipesAndMissingFiles) {
    DossierTest d;
    const fs::path fichier = d.chemin() / "f";
    rfEcrire(fichier, "abc");
    // The link leads to a valid file, so its refusal is about the link itself and not about what
    // it points to.
    fs::create_symlink(fichier, d.chemin() / "lien");
    ASSERT_EQ(::mkfifo((d.chemin() / "fifo").c_str(), 0600), 0);
    fs::create_directory(d.chemin() / "dossier");
    // A link and a missing name share one message because neither gets opened. The pipe and the
    // folder do open, and are then refused with the message also used for a file that changed.
    struct Cas {
        const char* nom;
        const char* message;
    } cas[] = {
        {"lien", "Ressource absente ou lien symbolique refusé"},
        {"absent", "Ressource absente ou lien symbolique refusé"},
        {"fifo", "Fichier modifié pendant le contrôle"},  // opened without waiting for a writer
        {"dossier", "Fichier modifié pendant le contrôle"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(rfMessage([&] { fileIdentity(d.chemin() / c.nom); }), c.message);
        EXPECT_EQ(rfMessage([&] { readVerifiedFile(d.chemin() / c.nom, 100); }), c.message);
    }
}

TEST(LrRecoveryFiles, VerifiedReadHonoursItsLimitExactly) {
    DossierTest d;
    const fs::path p = d.chemin() / "grand";
    std::string octets(2097152, '\0');
    // The pattern repeats every 251 bytes, which does not divide 64 KiB, so two neighbouring
    // pieces differ and a piece read twice or misplaced would show.
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = char(i * 131 % 251);
    rfEcrire(p, octets);
    // Accepted at 2097152 bytes and refused at 2097153, the constant can only be 2097152, with the
    // limit itself allowed.
    EXPECT_EQ(readVerifiedFile(p, kRecoveryResourceMaxBytes), octets);
    rfEcrire(p, octets + "x");
    EXPECT_EQ(rfMessage([&] { readVerifiedFile(p, kRecoveryResourceMaxBytes); }), "Ressource trop grande");
}

TEST(LrRecoveryFiles, FileGrowingWhileHashedIsRefused) {
    DossierTest d;
    const fs::path p = d.chemin() / "croissant";
    // The 96 MiB keep the hashing busy long enough for appends to land during it.
    rfEcrire(p, std::string(std::size_t(96) << 20, 'a'));
    std::atomic<bool> fin{false};
    std::atomic<int> ajouts{0};
    std::thread ecrivain([&] {
        std::ofstream f(p, std::ios::binary | std::ios::app);
        while (!fin) {
            f << 'b' << std::flush;
            ++ajouts;
        }
    });
    while (ajouts == 0) std::this_thread::yield();
    // By now the writer has its file open and has appended at least once, so the growth is under
    // way when the hashing starts and not still waiting for the thread.
    const std::string message = rfMessage([&] { fileIdentity(p); });
    // The writer is stopped and joined before the check, since destroying a thread that is still
    // joinable ends the process.
    fin = true;
    ecrivain.join();
    EXPECT_EQ(message, "Fichier modifié pendant le contrôle");
}

TEST(LrRecoveryFiles, FileReplacedDuringItsReadIsRefused) {
    DossierTest d;
    const fs::path p = d.chemin() / "cible";
    // Both contents have the same size, so the size alone cannot give a replacement away.
    const std::string a(300000, 'a'), b(300000, 'b');
    rfEcrire(p, a);
    std::atomic<bool> fin{false};
    std::thread remplacant([&] {
        for (int i = 0; !fin; ++i) {
            // Each new file is written in full under t0 or t1 and then renamed over the target.
            // The rename is atomic, so the path leads to a complete file at any moment, and a new
            // inode arrives each time. Round 0 puts b over the initial a, round 1 puts a back, and
            // so on.
            const fs::path t = d.chemin() / ("t" + std::to_string(i % 2));
            rfEcrire(t, i % 2 ? a : b);
            ::rename(t.c_str(), p.c_str());
        }
    });
    // Replaced between the identity pass and the read: "modifiée pendant sa
    // lecture". Replaced during the identity pass, the unlinked file's status
    // changes under the open descriptor: "modifié pendant le contrôle".
    int refus = 0;
    // The loop runs until the refusal made between the identity pass and the read has been seen
    // once, for at most 3000 tries. Clean reads and refusals during the identity pass are allowed
    // but do not end it.
    for (int i = 0; i < 3000 && refus == 0; ++i) {
        std::string lu;
        const std::string message = rfMessage([&] { lu = readVerifiedFile(p, kRecoveryResourceMaxBytes); });
        if (message.empty()) {
            EXPECT_TRUE(lu == a || lu == b);  // never a mix of two files
        } else if (message == "Ressource modifiée pendant sa lecture") {
            ++refus;
        } else {
            EXPECT_EQ(message, "Fichier modifié pendant le contrôle");
        }
    }
    fin = true;
    remplacant.join();
    EXPECT_GT(refus, 0);
}

TEST(LrRecoveryFiles, NoDescriptorLeftAfterFailures) {
    DossierTest d;
    ASSERT_EQ(::mkfifo((d.chemin() / "fifo").c_str(), 0600), 0);
    rfEcrire(d.chemin() / "gros", std::string(200, 'x'));
    fs::create_directory(d.chemin() / "dossier");
    // Counted after the material is made, so a difference at the end comes from the calls in the
    // loop.
    const int avant = rfDescripteursOuverts();
    // Four failing calls per round, 1000 in all, each leaving by a different way: a pipe, 200
    // bytes against a limit of 10, a folder read as a file, and a file synced as a folder.
    for (int i = 0; i < 250; ++i) {
        EXPECT_FALSE(rfMessage([&] { fileIdentity(d.chemin() / "fifo"); }).empty());
        EXPECT_FALSE(rfMessage([&] { readVerifiedFile(d.chemin() / "gros", 10); }).empty());
        EXPECT_FALSE(rfMessage([&] { readVerifiedFile(d.chemin() / "dossier", 10); }).empty());
        EXPECT_FALSE(syncFolder(d.chemin() / "gros"));
    }
    EXPECT_EQ(rfDescripteursOuverts(), avant);
}

TEST(LrRecoveryFiles, CompanionsOfAnArchivedCatalogue) {
    DossierTest d;
    const std::string cat = d / "a.vtcat";
    rfEcrire(cat, "x");
    EXPECT_NO_THROW(checkNoCompanionFiles(cat));
    for (const char* suffixe : {"-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffixe);
        // The suffix goes after the whole name, as SQLite does it: "a.vtcat-wal", with the
        // extension kept.
        const fs::path compagnon = cat + suffixe;
        if (std::string(suffixe) == "-journal") fs::create_directory(compagnon);  // any kind counts
        else rfEcrire(compagnon, "");
        EXPECT_EQ(rfMessage([&] { checkNoCompanionFiles(fs::path(cat)); }),
                  "Compagnon inattendu dans une archive autonome");
        // Removed so that the next suffix is tested alone. fs::remove also takes the empty folder
        // used for "-journal".
        fs::remove(compagnon);
    }
}

TEST(LrRecoveryFiles, FolderIdentityAndSync) {
    DossierTest d;
    const fs::path dossier = d.chemin() / "ensemble";
    fs::create_directory(dossier);
    DirectoryIdentity id;
    ASSERT_TRUE(directoryIdentity(dossier, &id));
    EXPECT_TRUE(sameDirectory(dossier, id));
    std::string erreur;
    EXPECT_TRUE(syncFolder(dossier, &erreur));
    fs::create_directory_symlink(dossier, d.chemin() / "lien");
    // The link resolves to the very folder recorded in id, yet it does not count as the same:
    // links are not followed here, nor by the sync below.
    EXPECT_FALSE(sameDirectory(d.chemin() / "lien", id));
    EXPECT_FALSE(syncFolder(d.chemin() / "lien", &erreur));
    EXPECT_EQ(erreur, "Dossier de ressources inaccessible");
    // Moved away and made again at the same path: another inode (the old
    // folder kept, so the file system cannot hand its inode out again).
    fs::rename(dossier, d.chemin() / "ancien");
    fs::create_directory(dossier);
    EXPECT_FALSE(sameDirectory(dossier, id));
    fs::remove(dossier);
    // A missing folder is simply not the same one; nothing is thrown.
    EXPECT_FALSE(sameDirectory(dossier, id));

    std::string rien = "inchangé";
    // A null pointer is accepted and the message dropped, for callers that want no text. Otherwise
    // the earlier text is replaced, not added to.
    setRecoveryError(nullptr, "x");
    setRecoveryError(&rien, "Ressource trop grande");
    EXPECT_EQ(rien, "Ressource trop grande");
}

TEST(LrRecoveryFiles, PrivateWorkFolderIsOwnerOnlyAndRemoved) {
    // The three folders below draw their numbers from this one counter: f gets 0, g gets 1, and h
    // would get 2.
    static std::atomic<uint64_t> compteur{0};
    // As with any mode check, the mask is cleared so that 0700 is the class's doing and not the
    // environment's.
    const mode_t ancien = ::umask(0);
    fs::path garde;
    {
        PrivateWorkFolder f("arl-test-prive-", compteur, "creation", "protection");
        // Kept outside the block, so the path can still be looked up once the destructor has run.
        garde = f.path();
        struct ::stat st {};
        ASSERT_EQ(::lstat(garde.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(garde.filename().string(), "arl-test-prive-" + std::to_string(::getpid()) + "-0");
        // A name in use (a folder) moves on; a file of the next name refuses.
        PrivateWorkFolder g("arl-test-prive-", compteur, "creation", "protection");
        EXPECT_EQ(g.path().filename().string(), "arl-test-prive-" + std::to_string(::getpid()) + "-1");
        // With a file inside, the removal has to empty the folder before it can delete it.
        rfEcrire(f.path() / "snapshot.vtcat", "x");
    }
    ::umask(ancien);
    EXPECT_FALSE(fs::exists(garde));
    // Takes the name that number 2 will produce. The constructor then throws the caller's third
    // argument, the message for a failed creation.
    const fs::path bloqueur = fs::temp_directory_path() / ("arl-test-prive-" + std::to_string(::getpid()) + "-2");
    rfEcrire(bloqueur, "");
    EXPECT_EQ(rfMessage([&] { PrivateWorkFolder h("arl-test-prive-", compteur, "creation", "protection"); }),
              "creation");
    fs::remove(bloqueur);
}

TEST(LrCloneExclusive, CopiesIntoANewPrivateFileOnly) {
    DossierTest d;
    const fs::path source = d.chemin() / "source";
    std::string octets(3 << 20, '\0');
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = char(i % 253);
    rfEcrire(source, octets);
    const mode_t ancien = ::umask(0);
    std::string erreur;
    const bool ok = platform::cloneOrCopyExclusive(source, d.chemin() / "clone", &erreur);
    ::umask(ancien);
    ASSERT_TRUE(ok) << erreur;
    EXPECT_EQ(testlr::lireOctets(d.chemin() / "clone"), octets);
    struct ::stat a {}, b {};
    ASSERT_EQ(::stat(source.c_str(), &a), 0);
    ASSERT_EQ(::stat((d.chemin() / "clone").c_str(), &b), 0);
    // Another inode shows a separate file and not a hard link, through which later writes to the
    // source would reach the copy.
    EXPECT_NE(a.st_ino, b.st_ino);
    // The source was written under the usual mask and the copy under none, so 0600 is set by the
    // copy itself.
    EXPECT_EQ(b.st_mode & 0777, 0600u);

    // An existing target is never touched; a link source is refused.
    rfEcrire(d.chemin() / "existant", "garde");
    EXPECT_FALSE(platform::cloneOrCopyExclusive(source, d.chemin() / "existant", &erreur));
    EXPECT_NE(erreur.find("copie exclusive impossible"), std::string::npos);
    EXPECT_EQ(testlr::lireOctets(d.chemin() / "existant"), "garde");
    fs::create_symlink(source, d.chemin() / "lien");
    EXPECT_FALSE(platform::cloneOrCopyExclusive(d.chemin() / "lien", d.chemin() / "autre", &erreur));
    EXPECT_FALSE(fs::exists(d.chemin() / "autre"));
    // A link to nothing stands at the target. Opening through it would create "nulle-part", so the
    // last check makes sure the link was not followed.
    fs::create_symlink(d.chemin() / "nulle-part", d.chemin() / "cible-lien");
    EXPECT_FALSE(platform::cloneOrCopyExclusive(source, d.chemin() / "cible-lien", &erreur));
    EXPECT_FALSE(fs::exists(d.chemin() / "nulle-part"));
}

// The byte copy shows the observer each byte once, in order, and reports the
// source's status around the copy and the target's once synced.
TEST(LrCloneExclusive, ObserverSeesTheBytesWrittenAndTheReportTheirFiles) {
    DossierTest d;
    const fs::path source = d.chemin() / "source";
    // Past the writeback window and not a whole number of pieces.
    std::string octets((9 << 20) + 12345, '\0');
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = char(i * 2654435761u >> 11);
    rfEcrire(source, octets);
    // The full size comes first because truncation only goes one way: growing an emptied file
    // again would give zeros, not the original bytes.
    for (const std::size_t taille : {octets.size(), std::size_t(0)}) {
        SCOPED_TRACE(taille);
        ::truncate(source.c_str(), off_t(taille));
        const fs::path cible = d.chemin() / ("clone-" + std::to_string(taille));
        // Appending the pieces in the order of the calls and comparing the whole catches a piece
        // skipped, repeated or out of order.
        std::string vus;
        int appels = 0;
        platform::CopyReport rapport;
        std::string erreur;
        ASSERT_TRUE(platform::cloneOrCopyExclusive(
            source, cible, &erreur, [&](const char* p, std::size_t n) { vus.append(p, n), ++appels; }, &rapport))
            << erreur;
        EXPECT_EQ(testlr::lireOctets(cible), octets.substr(0, taille));
        struct ::stat s {}, c {};
        ASSERT_EQ(::stat(source.c_str(), &s), 0);
        ASSERT_EQ(::stat(cible.c_str(), &c), 0);
        EXPECT_EQ(rapport.sourceBefore.st_ino, s.st_ino);
        EXPECT_EQ(rapport.sourceAfter.st_mtim.tv_nsec, s.st_mtim.tv_nsec);
        EXPECT_EQ(rapport.target.st_ino, c.st_ino);
        EXPECT_EQ(rapport.target.st_size, off_t(taille));
        EXPECT_EQ(rapport.target.st_mtim.tv_nsec, c.st_mtim.tv_nsec);
        // A file-system clone passes no byte through the process.
        EXPECT_EQ(vus, rapport.byteCopy ? octets.substr(0, taille) : std::string());
        if (taille == 0) {
            EXPECT_EQ(appels, 0);
        }
        EXPECT_EQ(identityFromStatus(rapport.target, resources::sha256(vus)), fileIdentity(cible));
    }
}

// The identities of a copy are the ones fileIdentity gives of both files
// afterwards; a copy that fails or whose bytes disagree with the source's
// status is refused with the caller's messages.
TEST(LrCopyWithIdentities, GivesBothIdentitiesOrTheCallersMessages) {
    DossierTest d;
    const fs::path source = d.chemin() / "source";
    std::string octets((8 << 20) + 7, '\0');
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = char(i * 40503u >> 7);
    rfEcrire(source, octets);
    // The last two arguments are the messages to throw: "copie" when the copy cannot be made,
    // "change" when the bytes copied do not agree with the source's status.
    const auto [s, c] = copyWithIdentities(source, d.chemin() / "clone", "copie", "change");
    // fileIdentity reads both files again from disk, so the identities gathered during the copy
    // are held against a separate pass.
    EXPECT_EQ(s, fileIdentity(source));
    EXPECT_EQ(c, fileIdentity(d.chemin() / "clone"));
    EXPECT_EQ(c.sha256, resources::sha256(octets));
    EXPECT_NE(c.inode, s.inode);

    // An existing target; a file whose size says 0 while it reads bytes.
    EXPECT_EQ(rfMessage([&] { copyWithIdentities(source, d.chemin() / "clone", "copie", "change"); }), "copie");
    EXPECT_EQ(rfMessage([&] { copyWithIdentities("/proc/self/status", d.chemin() / "proc", "copie", "change"); }),
              "change");
}

// A source written to during a byte copy shows another status afterwards.
TEST(LrCloneExclusive, ReportShowsASourceChangedDuringTheCopy) {
    DossierTest d;
    const fs::path source = d.chemin() / "source";
    rfEcrire(source, std::string(3 << 20, 'a'));
    platform::CopyReport rapport;
    bool ajoute = false;
    // The copy still succeeds although its source changed. It only reports the two statuses, and
    // judging them is left to the caller. The null error pointer is accepted.
    ASSERT_TRUE(platform::cloneOrCopyExclusive(
        source, d.chemin() / "clone", nullptr,
        [&](const char*, std::size_t) {
            // One append only, at the first piece, so the final size is known: 3145728 bytes
            // before and 3145729 after.
            if (ajoute) return;
            std::ofstream(source, std::ios::binary | std::ios::app) << "b";
            ajoute = true;
        },
        &rapport));
    // A file-system clone never calls the observer, so nothing was appended and there is no change
    // to look for.
    if (!rapport.byteCopy) GTEST_SKIP() << "clone du système de fichiers, aucune copie d'octets";
    EXPECT_TRUE(ajoute);
    EXPECT_EQ(rapport.sourceBefore.st_size, 3 << 20);
    EXPECT_EQ(rapport.sourceAfter.st_size, (3 << 20) + 1);
}

}  // namespace
}  // namespace vantorel::lrcat
