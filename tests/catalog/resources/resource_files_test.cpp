/*
 * Checks the file primitives beneath the restored sets: digests, bounded reads, fingerprints,
 * relative paths and exclusive writes. The readers throw, and resThrownBy turns the exception into
 * text for comparison; the writers return false and fill an optional error. Two refusals recur for
 * single files, one when the name cannot be opened as a file of its own, one when what was opened
 * is not a regular file of the stated size within the bound. Each test works in its own temporary
 * folder.
 */
#include "catalog/resources/resource_files.h"

#include <stdexcept>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/catalog/resources/resources_fixture.h"

namespace vantorel::resources {
namespace {

namespace fs = std::filesystem;
using testres::TempDir;
using testres::writeFile;

constexpr const char* kResAbsent = "Ressource absente ou lien refusé";
constexpr const char* kResIrregular = "Ressource irrégulière, trop grande ou modifiée pendant sa lecture";

// The message a throwing reader gives, or "" when it does not throw.
template <typename F>
std::string resThrownBy(F&& f) {
    // Only std::runtime_error is turned into text. Another kind of exception passes through and
    // fails the test, so a wrong type cannot look like a wrong message.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(ResourceDigests, KnownValues) {
    EXPECT_EQ(fnv64("abc"), "e71fa2190541574b");
    // Empty input leaves the FNV start value unchanged, which is the number expected here.
    EXPECT_EQ(fnv64(""), "cbf29ce484222325");
    EXPECT_EQ(sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Longer than the 1 MiB feeding piece: one million 'a' (FIPS 180-2 test vector).
    EXPECT_EQ(sha256(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // 3 MiB takes several feeding pieces. No known digest is used, so this shows only that the
    // result is repeatable.
    EXPECT_EQ(sha256(std::string(3u << 20, 'x')), sha256(std::string(3u << 20, 'x')));
}

TEST(ResourceDigests, StreamedPiecesGiveTheWholeDigest) {
    std::string content(3u << 20, '\0');
    // The product is formed first, then shifted, then cut to one byte. Varied content matters:
    // with equal bytes throughout, a piece fed twice or out of order could go unnoticed.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 2654435761u >> 13);
    // Uneven pieces, one of them empty and one larger than the feeding piece.
    Sha256Stream h;
    std::size_t at = 0;
    // The offsets run 0, 1, 1, 65536 and 2162688. The update after the loop feeds the remaining
    // 983040 bytes of the 3145728.
    for (const std::size_t n : {std::size_t(1), std::size_t(0), std::size_t(65535), std::size_t(1) << 21})
        h.update(content.data() + at, n), at += n;
    h.update(content.data() + at, content.size() - at);
    EXPECT_EQ(h.hex(), sha256(content));
    // A stream that never received data must still give the digest of empty input.
    Sha256Stream vide;
    EXPECT_EQ(vide.hex(), sha256(""));
}

TEST(ResourceReads, ExactlyTheSizeThenTheEnd) {
    TempDir t;
    const fs::path p = t.path() / "cinq";
    writeFile(p, "12345");
    writeFile(t.path() / "vide", "");
    const struct {
        const char* file;
        std::size_t asked;
        bool ok;
    } cases[] = {{"cinq", 5, true}, {"cinq", 4, false} /* a byte beyond */, {"cinq", 6, false} /* short */,
                 {"vide", 0, true}, {"vide", 1, false}};
    // Success needs both halves: the buffer is filled and the next read meets the end. Asking 4 of
    // "12345" fills the buffer but leaves a byte, asking 6 ends early, and asking 0 of the empty
    // file succeeds.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.asked));
        const int fd = ::open((t.path() / c.file).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string buf(c.asked, '\0');
        EXPECT_EQ(readExactlyToEnd(fd, buf.data(), buf.size()), c.ok);
        // After a failure nothing is promised about the buffer, so it is compared only on success.
        if (c.ok) {
            EXPECT_EQ(buf, std::string("12345").substr(0, c.asked));
        }
        ::close(fd);
    }
    char b = 0;
    // A bad descriptor is a lasting error: the retrying read has to hand it back rather than try
    // again without end.
    EXPECT_LT(readRetrying(-1, &b, 1), 0);
}

TEST(ResourceDiagnostic, ReturnsSourceTextWithoutTranslator) {
    EXPECT_EQ(diagnostic("Ressource restaurée absente ou altérée"), "Ressource restaurée absente ou altérée");
}

TEST(ResourceReadStable, ReadsWholeFileWithIdentity) {
    TempDir t;
    const fs::path p = t.path() / "a.bin";
    // The length is given because the content starts with a zero byte; built from the bare
    // literal, the string would be empty.
    writeFile(p, std::string("\0\x01\xff", 3));
    const StableFile f = readStable(p, 3);
    EXPECT_EQ(f.bytes, std::string("\0\x01\xff", 3));
    EXPECT_EQ(f.sha256, sha256(f.bytes));
    EXPECT_EQ(f.size, 3);
    struct ::stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(f.device, int64_t(st.st_dev));
    EXPECT_EQ(f.inode, uint64_t(st.st_ino));
    EXPECT_EQ(f.identity, stableIdentity(st));
    // Six colons separate the seven fields of an identity, the form that tests with invented
    // identities imitate.
    EXPECT_EQ(std::count(f.identity.begin(), f.identity.end(), ':'), 6);
    EXPECT_EQ(readStable(p, 3).identity, f.identity);  // untouched file, same identity

    const fs::path empty = t.path() / "empty";
    writeFile(empty, "");
    // The bound is inclusive, so an empty file passes with a bound of 0.
    const StableFile e = readStable(empty, 0);
    EXPECT_TRUE(e.bytes.empty());
    EXPECT_EQ(e.sha256, sha256(""));
}

TEST(ResourceReadStable, RefusesWhatIsNotAStableRegularFile) {
    TempDir t;
    const fs::path file = t.path() / "f";
    writeFile(file, "12345");
    fs::create_symlink(file, t.path() / "link");
    fs::create_directory(t.path() / "dir");
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that opened it in blocking mode would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((t.path() / "pipe").c_str(), 0600), 0);

    // The messages separate two stages: a missing name or a link fails at the opening, while a
    // folder, a pipe or a wrong size is found on what was opened.
    struct Case {
        const char* name;
        fs::path path;
        uint64_t bound;
        const char* message;
    } cases[] = {
        {"size above the bound", file, 4, kResIrregular},
        {"missing file", t.path() / "none", 100, kResAbsent},
        {"symbolic link", t.path() / "link", 100, kResAbsent},
        {"folder", t.path() / "dir", 100, kResIrregular},
        {"named pipe, without blocking", t.path() / "pipe", 100, kResIrregular},
        // Its status says 0 bytes but reading finds content: the end-of-file
        // read must see nothing more.
        {"content beyond the stated size", "/proc/self/status", 1 << 20, kResIrregular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resThrownBy([&] { readStable(c.path, c.bound); }), c.message);
    }
    EXPECT_EQ(readStable(file, 5).bytes, "12345");  // size equal to the bound passes
}

TEST(ResourceFingerprint, StreamsWithoutKeepingBytes) {
    TempDir t;
    const fs::path p = t.path() / "big.raw";
    std::string content(200000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7);
    writeFile(p, content);
    // No bound is passed, unlike readStable: the content is hashed as it streams by and bytes
    // stays empty, so large originals need not fit in memory.
    const StableFile f = fingerprint(p);
    EXPECT_TRUE(f.bytes.empty());
    EXPECT_EQ(f.sha256, sha256(content));
    EXPECT_EQ(f.size, 200000);
    // Both readers must form the same identity, or a file read by one and checked by the other
    // would seem changed.
    EXPECT_EQ(f.identity, readStable(p, 1 << 20).identity);

    fs::create_symlink(p, t.path() / "link");
    EXPECT_EQ(resThrownBy([&] { fingerprint(t.path() / "link"); }), kResAbsent);
    EXPECT_EQ(resThrownBy([&] { fingerprint("/proc/self/status"); }), kResIrregular);
}

TEST(ResourcePaths, SafeRelativePath) {
    // Each component must be a real name: empty ones, "." and ".." are refused even where the path
    // would stay inside, as in "a/./b" or "a/..".
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {{"a/b.png", true}, {"a", true},     {"", false},     {"/a", false},   {"a//b", false},
                 {"a/./b", false},   {"../a", false}, {"a/..", false}, {".", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(isSafeRelativePath(c.path), c.safe);
    }
}

TEST(ResourcePaths, ReadRelativeRefusesUnsafePathsAndLinks) {
    TempDir t;
    writeFile(t.path() / "real" / "x.png", "png");
    writeFile(t.path() / "b", "b");
    fs::create_directory_symlink(t.path() / "real", t.path() / "linked");

    EXPECT_EQ(readRelative(t.path(), "real/x.png", 10).bytes, "png");
    // "b" exists under the root, so the refusal comes from the form of the path and not from a
    // missing file.
    EXPECT_EQ(resThrownBy([&] { readRelative(t.path(), "a/../b", 10); }), "Chemin relatif de ressource invalide");
    // Joining an absolute path to a root with operator/ discards the root, so absolute paths have
    // to be refused beforehand.
    EXPECT_EQ(resThrownBy([&] { readRelative(t.path(), t.path() / "b", 10); }), "Chemin relatif de ressource invalide");
    // The link leads to a folder within the same root and is refused all the same: below the root
    // no component may be a link.
    EXPECT_EQ(resThrownBy([&] { readRelative(t.path(), "linked/x.png", 10); }), "Lien ou ressource restaurée absente");
    EXPECT_EQ(resThrownBy([&] { readRelative(t.path(), "real/none.png", 10); }), "Lien ou ressource restaurée absente");
    // The root itself may be reached through a link.
    EXPECT_EQ(readRelative(t.path() / "linked", "x.png", 10).bytes, "png");
}

TEST(ResourceWrite, WritesExclusivelyWithPrivatePermissions) {
    TempDir t;
    const fs::path p = t.path() / "new.png";
    std::string error;
    ASSERT_TRUE(writeExclusive(p, "content", &error)) << error;
    EXPECT_EQ(testres::readFile(p), "content");
    struct ::stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The mask removes the file type bits and leaves the permissions, here read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Empty content must still create the file, although there is no byte to write.
    ASSERT_TRUE(writeExclusive(t.path() / "empty", "", &error)) << error;
    EXPECT_EQ(fs::file_size(t.path() / "empty"), 0u);
    EXPECT_TRUE(syncDirectory(t.path(), &error)) << error;
}

TEST(ResourceWrite, RefusesExistingNamesAndLinkedFolders) {
    TempDir t;
    const fs::path existing = t.path() / "old.png";
    writeFile(existing, "keep me");
    fs::create_directory(t.path() / "real");
    fs::create_directory_symlink(t.path() / "real", t.path() / "linked");
    // The target does not exist, so a creation that followed the link would make a new file there;
    // the check on "nowhere" below would catch it.
    fs::create_symlink(t.path() / "nowhere", t.path() / "dangling");

    struct Case {
        const char* name;
        fs::path path;
        const char* message;
    } cases[] = {
        {"existing file", existing, "Création exclusive de ressource impossible"},
        {"dangling link as the name", t.path() / "dangling", "Création exclusive de ressource impossible"},
        {"folder reached through a link", t.path() / "linked" / "x.png", "Dossier de ressources inaccessible"},
        {"missing folder", t.path() / "none" / "x.png", "Dossier de ressources inaccessible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writeExclusive(c.path, "new", &error));
        EXPECT_EQ(error, c.message);
        // The error pointer is optional, and a refusal without it must behave the same.
        EXPECT_FALSE(writeExclusive(c.path, "new", nullptr));
    }
    // A refusal leaves no trace: the old content stays, the link's target is not created and
    // nothing appears in the folder behind the linked one.
    EXPECT_EQ(testres::readFile(existing), "keep me");
    EXPECT_FALSE(fs::exists(t.path() / "nowhere"));
    EXPECT_TRUE(fs::is_empty(t.path() / "real"));

    std::string error;
    // Here the folder itself may not be a link, whereas readRelative accepts a root reached
    // through one.
    EXPECT_FALSE(syncDirectory(t.path() / "linked", &error));
    EXPECT_EQ(error, "Dossier de ressources inaccessible");
}

}  // namespace
}  // namespace vantorel::resources
