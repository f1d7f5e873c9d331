// Sidecar names, packet wrapping, the safe replacement of a file and the GPS
// and rational text forms.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "metadata/sidecar.h"
#include "tests/metadata/metadata_fixture.h"

namespace vantorel::metadata {
namespace {

using testmeta::readBytes;
using testmeta::TempDir;
using testmeta::writeBytes;
namespace fs = std::filesystem;

// The table fixes what counts as an extension: the text after the last dot of the file name, with
// folder names left out of the search. "/a/archive.tar.gz" loses ".gz" alone, "/a.b/photo" has no
// extension, and the leading dot of ".hidden" starts a name. Images that differ in extension alone
// share one sidecar, a case the XmpSync run test settles.
TEST(SidecarPath, ReplacesTheLastExtensionWithLowerCaseXmp) {
    const struct {
        const char* image;
        const char* sidecar;
    } cases[] = {
        {"/a/IMG_0001.CR2", "/a/IMG_0001.xmp"}, {"/a/photo", "/a/photo.xmp"},
        {"/a/archive.tar.gz", "/a/archive.tar.xmp"}, {"/a/.hidden", "/a/.hidden.xmp"},
        {"/a/IMG.xmp", "/a/IMG.xmp"}, {"/a/photo.JPG", "/a/photo.xmp"},
        {"", ".xmp"}, {"/a.b/photo", "/a.b/photo.xmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(sidecarPathFor(c.image), c.sidecar) << c.image;
}

TEST(SidecarLayout, PacketWrapperAndEmptyDocument) {
    const std::string empty = wrapXmpPacket("");
    // The wrapper itself is 75 bytes: a 54-byte header line, with the byte order mark counted as
    // three bytes, and a 21-byte trailer that starts with the newline separating it from the body.
    ASSERT_EQ(empty.size(), 75u);
    EXPECT_EQ(empty, std::string("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                                 "\n<?xpacket end=\"w\"?>\n"));
    const std::string doc = wrapXmpPacket(std::string(kEmptyXmpDocument));
    EXPECT_EQ(doc.size(), 245u);
    // Offset 54 is the header's length and 170 the document's own, so 54 + 170 + 21 gives the 245
    // bytes checked above.
    EXPECT_EQ(doc.substr(54, 170), kEmptyXmpDocument);
    EXPECT_EQ(kEmptyXmpDocument.substr(0, 37), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n");
    // The document ends without a newline; the wrapper supplies the one before the trailer.
    EXPECT_EQ(kEmptyXmpDocument.substr(kEmptyXmpDocument.size() - 12), "</x:xmpmeta>");
}

TEST(GpsText, FormatsDegreesAndDecimalMinutes) {
    // Minutes are rounded to six decimals before the degrees are settled, so a rounding up to 60
    // has to carry: 10.99999999999 has 59.9999999994 minutes and becomes "11,0.000000N", not
    // "10,60.000000N". The letter carries the sign, and negative zero counts as north.
    const struct {
        double degrees;
        bool latitude;
        const char* text;
    } cases[] = {
        {48.8566, true, "48,51.396000N"},   {-122.4194, false, "122,25.164000W"},
        {10.99999999999, true, "11,0.000000N"}, {0, true, "0,0.000000N"},
        {-0.5, false, "0,30.000000W"},      {-0.0, true, "0,0.000000N"},
        {-33.5, true, "33,30.000000S"},     {179.999999999, false, "180,0.000000E"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatXmpGpsCoordinate(c.degrees, c.latitude), c.text) << c.degrees;
    // NaN has no text form; the empty string it gives is one that the parser refuses.
    EXPECT_EQ(formatXmpGpsCoordinate(std::nan(""), true), "");
}

TEST(GpsText, ParsesTheThreeFormsAndRefusesTheRest) {
    // Minutes may be decimal or followed by seconds: 48,51,23.76 is 51 + 23.76/60 = 51.396
    // minutes, the same place as the first case. A sign is refused because the hemisphere letter
    // gives the direction, and "7e" is seven degrees east while "1e5" is not read as an exponent.
    // Outer white space is trimmed, but a space before the letter is an error.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"48,51.396000N", 48.8566}, {"48,51,23.76N", 48.8566}, {"  2.5 \t\r\n", 2.5},
        {"122,25.164000W", -122.4194}, {"33,30s", -33.5}, {"7e", 7},
        {"-2.35", std::nullopt}, {"N", std::nullopt}, {"1,2,3,4", std::nullopt},
        {"48,,N", std::nullopt}, {"48 N", std::nullopt}, {"", std::nullopt},
        {" \t", std::nullopt}, {"1e5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = parseXmpGpsCoordinate(c.text);
        // Stops the test on a mismatch, since the comparison below dereferences both optionals.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-9) << c.text;
        }
    }
    // Formatting and reading back agree within the micro-minute of the text.
    for (double d : {0.0, 1e-7, 45.123456789, -89.999999, 179.5, -179.25}) {
        // Longitude is used for each value because 179.5 and -179.25 lie outside the range of a
        // latitude.
        const auto back = parseXmpGpsCoordinate(formatXmpGpsCoordinate(d, false));
        ASSERT_TRUE(back) << d;
        // One micro-minute is 1e-6/60 of a degree, about 1.7e-8. Rounding loses at most half of
        // that, so even 1e-7 degrees, written as 0.000006 minutes, comes back within the
        // tolerance.
        EXPECT_NEAR(*back, d, 1.0 / 60e6) << d;
    }
}

TEST(RationalText, UnsignedDecimalsAndFractions) {
    // Digits may be missing on one side of the point but not on both, so "12." and ".5" pass while
    // "." fails. Signs, exponents and spaces are refused, as is a zero denominator. The
    // thirty-digit number is far beyond a 64-bit integer and must still be read, to the precision
    // of a double.
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12346/1000", 12.346}, {"7", 7}, {"12.", 12}, {"12.5", 12.5}, {".5", 0.5},
        {"5/0", std::nullopt}, {"1/2/3", std::nullopt}, {"-1/2", std::nullopt},
        {"", std::nullopt}, {".", std::nullopt}, {"+1", std::nullopt}, {"1e3", std::nullopt},
        {" 1", std::nullopt}, {"1..2", std::nullopt}, {"/2", std::nullopt},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        const auto v = parseXmpRational(c.text);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            // The tolerance is relative because the values run from 0.5 to about 1.2e29, where
            // neighbouring doubles are already more than 1e13 apart.
            EXPECT_NEAR(*v, *c.value, std::fabs(*c.value) * 1e-12) << c.text;
        }
    }
}

// Files in the folder other than `keep`: a temporary left behind shows here.
std::set<std::string> namesIn(const fs::path& dir) {
    // Links and folders are listed too, without descending into them, and the set makes the
    // comparison independent of directory order.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(WriteFileAtomic, ReplacesInOneStepAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir.file("a.xmp");
    // A marker text shows that a successful write leaves the caller's error string alone.
    std::string error = "unchanged";
    ASSERT_TRUE(writeFileAtomic(path, "first", &error));
    EXPECT_EQ(error, "unchanged");
    ASSERT_TRUE(writeFileAtomic(path, "second, longer", &error));
    EXPECT_EQ(readBytes(path), "second, longer");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.xmp"});
}

TEST(WriteFileAtomic, UnwritableFolderFailsAndLeavesNothing) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const fs::path locked = dir.path() / "locked";
    fs::create_directory(locked);
    writeBytes(locked / "a.xmp", "old");
    // Without write permission on the folder no entry can be created or renamed in it, though
    // a.xmp can still be read. The mode of a.xmp itself is not changed, so the refusal comes from
    // the folder.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    std::string error;
    EXPECT_FALSE(writeFileAtomic((locked / "a.xmp").string(), "new", &error));
    EXPECT_EQ(error, "ecriture du sidecar impossible (" + (locked / "a.xmp").string() + ")");
    // Access is restored before the checks so that the folder's contents can be deleted again. The
    // checks above use EXPECT, which lets this line run even when they fail.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(readBytes(locked / "a.xmp"), "old");
    EXPECT_EQ(namesIn(locked), std::set<std::string>{"a.xmp"});
}

TEST(WriteFileAtomic, MissingFolderFailsWithTheOpenMessage) {
    TempDir dir;
    const std::string path = dir.file("missing/a.xmp");
    std::string error;
    // The writer does not create the folder; it reports the same message as for a locked one.
    EXPECT_FALSE(writeFileAtomic(path, "x", &error));
    EXPECT_EQ(error, "ecriture du sidecar impossible (" + path + ")");
}

TEST(WriteFileAtomic, PlantedLinksAtTheFixedTemporaryNameAreNotFollowed) {
    TempDir dir;
    const std::string path = dir.file("a.xmp");
    const std::string victim = dir.file("victim.txt");
    writeBytes(victim, "precious");
    writeBytes(path, "old");
    // Once the writer's fixed temporary name: a link there must not redirect
    // the write, and a stale temporary does not stop it.
    ASSERT_EQ(::symlink(victim.c_str(), (path + ".iiotmp").c_str()), 0);
    std::string error;
    ASSERT_TRUE(writeFileAtomic(path, "new", &error)) << error;
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(readBytes(victim), "precious");
    // The link survives because the write went through another temporary name, and because
    // "a.xmp.iiotmp" lacks the eight-character part by which stale temporaries are recognised.
    EXPECT_TRUE(fs::is_symlink(path + ".iiotmp"));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.xmp", "a.xmp.iiotmp", "victim.txt"}));
}

// Temporaries of killed writes go at the first write into their folder;
// young ones may be another process's write in progress, and links,
// folders and other names are never ours.
TEST(WriteFileAtomic, FirstWriteIntoAFolderRemovesStaleTemporariesOfItsOwnNaming) {
    TempDir dir;
    writeBytes(dir.file("victim.txt"), "precious");
    enum Kind { File, Link, Folder };
    // A name qualifies when a target name, a dot, eight letters or digits and ".iiotmp" follow
    // each other, so a short part, a hyphen or an empty target name rules it out. The b.xmp entry
    // shows that the cleaning covers the folder and not just the file being written. The age limit
    // lies between 60 and 7200 seconds.
    const struct {
        const char* name;
        Kind kind;
        int age;
        bool removed;
    } cases[] = {
        {"a.xmp.AbCd3f12.iiotmp", File, 7200, true},
        {"b.xmp.Qq11Ww22.iiotmp", File, 7200, true},
        {"a.xmp.ZzYy0011.iiotmp", File, 60, false},
        {"c.xmp.Ll00Kk99.iiotmp", Link, 7200, false},
        {"d.xmp.Mm00Nn99.iiotmp", Folder, 7200, false},
        {"a.xmp.short.iiotmp", File, 7200, false},
        {"a.xmp.Ab-d3f12.iiotmp", File, 7200, false},
        {".AbCd3f12.iiotmp", File, 7200, false},
        {"a.xmp.AbCd3f12.tmp", File, 7200, false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        if (c.kind == Link) ASSERT_EQ(::symlink(dir.file("victim.txt").c_str(), path.c_str()), 0);
        else if (c.kind == Folder) fs::create_directory(path);
        else writeBytes(path, "partial");
        const timespec times[2] = {{::time(nullptr) - c.age, 0}, {::time(nullptr) - c.age, 0}};
        // AT_SYMLINK_NOFOLLOW ages the link itself. Otherwise victim.txt would be aged and the
        // link would stay young, so its survival would prove nothing about links.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.name;
    }
    std::string error;
    // The stale files must be in place before this call, as the cleaning belongs to the first
    // write into a folder.
    ASSERT_TRUE(writeFileAtomic(dir.file("a.xmp"), "new", &error)) << error;
    EXPECT_EQ(readBytes(dir.file("a.xmp")), "new");
    EXPECT_EQ(readBytes(dir.file("victim.txt")), "precious");
    // symlink_status looks at the link and not at its target, so a link counts as present whatever
    // it points to.
    for (const auto& c : cases) EXPECT_EQ(!fs::exists(fs::symlink_status(dir.file(c.name))), c.removed) << c.name;
}

TEST(WriteFileAtomic, RenameFailureKeepsTheTargetAndNamesTheReason) {
    TempDir dir;
    const fs::path target = dir.path() / "a.xmp";
    // A file cannot be renamed over a directory, so the temporary is written normally and the
    // failure comes at the last step.
    fs::create_directory(target);
    writeBytes(target / "inside", "x");
    std::string error;
    EXPECT_FALSE(writeFileAtomic(target.string(), "new", &error));
    // rfind with position 0 tests for a prefix. The reason after it is system text that may vary,
    // so the next check asks just that it is not empty.
    EXPECT_EQ(error.rfind("remplacement du sidecar impossible (" + target.string() + ") : ", 0), 0u) << error;
    EXPECT_GT(error.size(), ("remplacement du sidecar impossible (" + target.string() + ") : ").size());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"a.xmp"});
}

TEST(WriteFileAtomic, KeepsPermissionBitsOfAReplacedFileAndTheUmaskForANewOne) {
    TempDir dir;
    const std::string kept = dir.file("kept.xmp");
    writeBytes(kept, "old");
    // 0640 differs from the 0600 that mkstemp gives and from the 0644 of a common umask, so
    // finding it afterwards points to the old file's mode.
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomic(kept, "new", nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A new file gets 0666 without the umask bits: 0666 & ~027 = 0640.
    const mode_t old = ::umask(027);
    // The umask belongs to the whole process, so the result is kept and asserted after the old
    // mask is back; a failing ASSERT would otherwise leave 027 to later tests.
    const bool made = writeFileAtomic(dir.file("new.xmp"), "x", nullptr);
    ::umask(old);
    ASSERT_TRUE(made);
    ASSERT_EQ(::stat(dir.file("new.xmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace vantorel::metadata
