/*
 * Covers depth maps on disk: decoding grey PNG files into floats between 0 and 1, encoding them
 * back, taking a median, and deriving the paths and fingerprints that identify a map or its photo.
 * Reader tests build their PNG bytes with the testpng helpers, so broken variants can be assembled
 * chunk by chunk. Writer tests rebuild the expected file with zlib and compare it byte for byte,
 * then feed it to the reader. Fingerprints are recomputed here with a small hash of their own, and
 * files live in temporary folders that are removed afterwards.
 */
#include "engine/model/depth_map.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "tests/catalog/resources/test_png.h"

namespace vantorel::ai {
namespace {

namespace png = testpng;

// Gives the full text expected from the reader, in which only the reason in parentheses varies.
std::string depthIllisible(const char* reason) { return std::string("carte illisible (") + reason + ") : contenu contrôlé"; }

TEST(DepthPngReader, ReadsEveryRowFilterAtBothDepths) {
    // 5 x 6 samples spread over the range; rows cycle through filters 0..4
    // (and 4 once more) so each filter meets both a zero and a real row above.
    std::vector<uint16_t> samples;
    // The modulo scatters the values over both bytes of a sample: index 9 gives 73782, stored as
    // 8246.
    for (int i = 0; i < 30; ++i) samples.push_back(uint16_t((i * 7919 + i * i * 31) % 65536));
    CarteProfondeur map;
    std::string error;
    ASSERT_TRUE(lireCarteProfondeurPngOctets(png::greyPng16(5, 6, samples, {0, 1, 2, 3, 4, 4}), &map, &error)) << error;
    ASSERT_EQ(map.largeur, 5);
    ASSERT_EQ(map.hauteur, 6);
    ASSERT_EQ(map.valeurs.size(), 30u);
    // Exact equality is intended: the reader must do this same single-precision division.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(map.valeurs[i], float(samples[i]) / 65535.0f) << i;

    std::vector<uint8_t> bytes;
    // Shifts by five and keeps the low eight bits, so 7950 becomes 248 and 8246 becomes 1.
    for (int i = 0; i < 30; ++i) bytes.push_back(uint8_t(samples[i] >> 5));
    // Puts each of the five filters on the top row in turn, where there is no row above and the
    // predictor must use zeros.
    for (int first : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(lireCarteProfondeurPngOctets(png::png(5, 6, 8, 0, bytes, {first, 4, 3, 2, 1, 0}), &map, &error));
        for (int i = 0; i < 30; ++i) EXPECT_EQ(map.valeurs[i], float(bytes[i]) / 255.0f) << i;
    }
}

TEST(DepthPngReader, RefusesWithReasonAndClearsTheMap) {
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const std::string good = png::png(2, 2, 8, 0, four);
    const std::string sig = png::signature();
    // Two rows, each a filter byte 0 followed by two samples. The explicit length 6 is needed
    // because the literal contains zero bytes that would otherwise end the string.
    const std::string idat = png::chunk("IDAT", png::zlibCompress(std::string("\0\x01\x02\0\x03\x04", 6)));
    const std::string iend = png::chunk("IEND", "");
    std::string badFilter = std::string("\0\x01\x02\x05\x03\x04", 6);
    // Each case breaks one property and leaves the others plausible, so the reason shows which
    // check fired. Cutting 13 bytes from the good file removes the 12-byte IEND chunk and the last
    // byte of the chunk before it; "missing a row" declares three rows over data for two.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"text file", "not a png", "signature"},
        {"seven bytes", sig.substr(0, 7), "signature"},
        {"chunk longer than the data", good.substr(0, good.size() - 13), "bloc tronqué"},
        {"altered CRC", sig + png::ihdr(2, 2, 8, 0) + png::chunk("IDAT", "x", 1) + iend, "somme de contrôle"},
        {"short header", sig + png::chunk("IHDR", std::string(12, '\0')) + idat + iend, "en-tête"},
        {"RGB", sig + png::ihdr(2, 2, 8, 2) + idat + iend, "format"},
        {"interlaced", sig + png::ihdr(2, 2, 8, 0, 1) + idat + iend, "format"},
        {"4-bit", sig + png::ihdr(2, 2, 4, 0) + idat + iend, "profondeur"},
        {"20000 x 10 at 16 bits", sig + png::ihdr(20000, 10, 16, 0) + idat + iend, "dimensions"},
        {"no IEND", sig + png::ihdr(2, 2, 8, 0) + idat, "structure"},
        {"no IHDR", sig + idat + iend, "structure"},
        {"missing a row", sig + png::ihdr(2, 3, 8, 0) + idat + iend, "données"},
        {"not zlib", sig + png::ihdr(2, 2, 8, 0) + png::chunk("IDAT", "garbage") + iend, "données"},
        {"filter 5", sig + png::ihdr(2, 2, 8, 0) + png::chunk("IDAT", png::zlibCompress(badFilter)) + iend, "filtre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a filled map, so a refusal that left old values behind would be seen.
        CarteProfondeur map{3, 1, {1, 2, 3}};
        std::string error;
        EXPECT_FALSE(lireCarteProfondeurPngOctets(c.bytes, &map, &error));
        EXPECT_EQ(error, depthIllisible(c.reason));
        EXPECT_EQ(map.largeur, 0);
        EXPECT_TRUE(map.valeurs.empty());
    }
    std::string error;
    // A null map is refused without any message, even for valid bytes, and a null error pointer is
    // accepted as well.
    EXPECT_FALSE(lireCarteProfondeurPngOctets(good, nullptr, &error));
    EXPECT_EQ(error, "");
    CarteProfondeur map;
    EXPECT_FALSE(lireCarteProfondeurPngOctets("x", &map, nullptr));
}

// The median is the element at index n / 2 after sorting: for 0.1, 0.2, 0.3, 0.4 that is index 2,
// hence 0.3. A map that is empty or whose sizes disagree yields the neutral 0.5.
TEST(DepthMedian, UpperMedianAndGuards) {
    struct Case {
        CarteProfondeur map;
        float median;
    } cases[] = {
        {{1, 1, {0.25f}}, 0.25f},
        {{3, 1, {0.9f, 0.1f, 0.5f}}, 0.5f},
        {{2, 2, {0.4f, 0.1f, 0.3f, 0.2f}}, 0.3f},  // upper of the two middle values
        {{2, 1, {0.8f, 0.2f}}, 0.8f},
        {{2, 2, {0.1f, 0.2f}}, 0.5f},  // count differs from width x height
        {{0, 0, {}}, 0.5f},
        {{-1, 1, {0.1f}}, 0.5f},
        {{3, 1, {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.1f}}, 0.2f},  // NaN sorts last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map.valeurs.size());
        EXPECT_EQ(medianeProfondeur(c.map), c.median);
    }
}

TEST(DepthFiles, PathAndFingerprint) {
    EXPECT_EQ(cheminCarteProfondeur("/a/b.vtcat", 7, "00ff00ff00ff00ff"), "/a/b.vtcat.profondeur/7-00ff00ff00ff00ff.png");

    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/arl-depth-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path dir(pattern);
    auto write = [&](const char* name, const std::string& bytes) {
        // The stream is a temporary destroyed at the end of the statement, so the file is flushed
        // and closed before its path is returned for hashing.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    // An empty file yields the hash's starting value, which keeps it distinct from the empty
    // string returned for a file that cannot be read.
    EXPECT_EQ(empreinteCarteProfondeur(write("empty.png", "")), "cbf29ce484222325");
    EXPECT_EQ(empreinteCarteProfondeur(write("abc.png", "abc")), "e71fa2190541574b");
    // Longer than one 64 KiB read: the hash runs across block boundaries.
    std::string big(200000, '\0');
    // A period of 251 does not divide 65536: the second block starts at value 25 instead of 0, so
    // a lost or repeated block alters the hash.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i % 251);
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : big) h = (h ^ c) * 0x100000001b3ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    EXPECT_EQ(empreinteCarteProfondeur(write("big.png", big)), hex);
    EXPECT_EQ(empreinteCarteProfondeur((dir / "none.png").string()), "");
    EXPECT_EQ(empreinteCarteProfondeur(dir.string()), "");  // a folder cannot be read
    std::filesystem::remove_all(dir);
}


// FNV-1a over 64 bits. Taking the running hash as a parameter lets a caller continue from an
// earlier result. The unsigned loop variable matters, as a negative char would be sign-extended
// and flip the upper bits.
uint64_t fnv(uint64_t h, const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
    return h;
}

// Padding keeps leading zeros, so the text is 16 digits long; the seventeenth char holds the
// terminator.
std::string hex16(uint64_t h) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Reads a big-endian number, as PNG stores them. Each byte goes through uint8_t first so values
// from 0x80 up are not sign-extended; at + 3 must lie inside the string.
uint32_t be32(const std::string& s, std::size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owns one fresh folder for the length of a test. The destructor also runs when an ASSERT leaves
// the test early, so nothing stays behind inside it.
struct TempDir {
    std::filesystem::path dir;
    TempDir() {
        char pattern[] = "/tmp/arl-depthw-XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(dir); }
    // Only joins the names; neither the file nor any folder in between is created.
    std::string operator/(const char* name) const { return (dir / name).string(); }
};

TEST(DepthPngWriter, FileIsTheSpecifiedPngByteForByte) {
    // 3 x 2 map with the clamping and rounding cases.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CarteProfondeur map{3, 2, {0.5f, -0.2f, 1.7f, nan, 0.25f, 1.0f / 65535.0f}};
    // Values are limited to 0..1, scaled by 65535 and rounded: 0.5 gives 32767.5, stored as
    // 0x8000, and 0.25 gives 16383.75, stored as 16384. NaN becomes 0.
    const uint16_t samples[6] = {0x8000, 0, 65535, 0, 16384, 1};
    TempDir t;
    const std::string path = t / "m.png";
    std::string error;
    ASSERT_TRUE(ecrireCarteProfondeurPng(path, map, &error, false)) << error;
    const std::string f = slurp(path);

    // Filtered rows computed here: filter byte 1 (Sub), then byte - byte two before.
    std::string filtered;
    for (int y = 0; y < 2; ++y) {
        std::string raw;
        for (int x = 0; x < 3; ++x) raw += {char(samples[y * 3 + x] >> 8), char(samples[y * 3 + x] & 0xff)};
        filtered += char(1);
        // The distance of two is the size of one 16-bit sample, and the subtraction wraps at 256.
        // Row 0 is 80 00 00 00 ff ff, so after its filter byte it becomes 80 00 80 00 ff ff.
        for (std::size_t i = 0; i < raw.size(); ++i) filtered += char(uint8_t(raw[i]) - (i >= 2 ? uint8_t(raw[i - 2]) : 0));
    }
    uLongf zsize = compressBound(uLong(filtered.size()));
    std::string z(zsize, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &zsize, reinterpret_cast<const Bytef*>(filtered.data()),
                        uLong(filtered.size()), 6),
              Z_OK);
    // The buffer was sized for the worst case; zsize now holds the length really used.
    z.resize(zsize);

    // A chunk's checksum covers its type and data but not its length field, hence offsets that
    // start at the type.
    auto crcOf = [&](std::size_t at, std::size_t n) {
        return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(f.data() + at), uInt(n)));
    };
    // The fixed part is 8 bytes of signature, 25 for IHDR, 12 around the IDAT data and 12 for
    // IEND. The later offsets rely on this size, so the test stops if it is wrong.
    ASSERT_EQ(f.size(), 57 + z.size());
    EXPECT_EQ(f.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(be32(f, 8), 13u);
    EXPECT_EQ(f.substr(12, 4), "IHDR");
    EXPECT_EQ(be32(f, 16), 3u);
    EXPECT_EQ(be32(f, 20), 2u);
    EXPECT_EQ(f.substr(24, 5), std::string("\x10\0\0\0\0", 5));
    EXPECT_EQ(be32(f, 29), crcOf(12, 17));
    EXPECT_EQ(be32(f, 33), z.size());
    EXPECT_EQ(f.substr(37, 4), "IDAT");
    EXPECT_EQ(f.substr(41, z.size()), z);  // level 6 of the Sub-filtered rows
    EXPECT_EQ(uint8_t(f[41]), 0x78);
    EXPECT_EQ(uint8_t(f[42]), 0x9c);
    EXPECT_EQ(be32(f, 41 + z.size()), crcOf(37, 4 + z.size()));
    EXPECT_EQ(be32(f, 45 + z.size()), 0u);
    EXPECT_EQ(f.substr(49 + z.size(), 4), "IEND");
    EXPECT_EQ(be32(f, 53 + z.size()), 0xAE426082u);

    CarteProfondeur back;
    ASSERT_TRUE(lireCarteProfondeurPng(path, &back, &error)) << error;
    ASSERT_EQ(back.valeurs.size(), 6u);
    // The values read back are the rounded samples, not the original floats: -0.2 returns as 0 and
    // 1.7 as 1.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.valeurs[i], float(samples[i]) / 65535.0f) << i;
    // Writing goes through a neighbouring file with this suffix, which must be gone once the map
    // is in place.
    EXPECT_FALSE(std::filesystem::exists(path + ".ecriture"));
    EXPECT_EQ(encoderCarteProfondeurPng(map), f);
}

TEST(DepthPngWriter, ModesAndFailures) {
    TempDir t;
    const CarteProfondeur one{1, 1, {0.5f}};
    std::string error;
    // Normal mode makes the missing folders and replaces an earlier map.
    const std::string nested = (t.dir / "cat.vtcat.profondeur" / "deeper" / "7-x.png").string();
    ASSERT_TRUE(ecrireCarteProfondeurPng(nested, CarteProfondeur{2, 1, {0.f, 1.f}}, &error, false)) << error;
    // The second map is smaller than the first, so the width read back shows which one survived.
    ASSERT_TRUE(ecrireCarteProfondeurPng(nested, one, &error, false)) << error;
    CarteProfondeur back;
    ASSERT_TRUE(lireCarteProfondeurPng(nested, &back, nullptr));
    EXPECT_EQ(back.largeur, 1);

    // Exclusive mode: created 0600, and never over what exists or through a link.
    const std::string fresh = t / "carte.png";
    ASSERT_TRUE(ecrireCarteProfondeurPng(fresh, one, &error, true)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Taken after the replacement, as the reference for proving that the failures below leave the
    // existing map intact, including through the link.
    const std::string before = slurp(nested);
    ASSERT_EQ(::symlink(nested.c_str(), (t / "lien.png").c_str()), 0);
    // Exclusive mode neither creates folders nor follows links, and reports one message for these
    // refusals. In normal mode the message tells apart a bad map, a failed write of the temporary
    // file and a failed rename.
    struct Case {
        const char* name;
        std::string path;
        CarteProfondeur map;
        bool exclusive;
        std::string message;
    } cases[] = {
        {"exists", nested, CarteProfondeur{2, 1, {0.f, 1.f}}, true, "Création exclusive de la carte impossible"},
        {"symlink", t / "lien.png", one, true, "Création exclusive de la carte impossible"},
        {"missing folder", t / "absent/carte.png", one, true, "Création exclusive de la carte impossible"},
        {"empty map", t / "e.png", CarteProfondeur{}, false, "carte de profondeur invalide"},
        {"short values", t / "e.png", CarteProfondeur{2, 2, {0.f}}, false, "carte de profondeur invalide"},
        {"folder in the way", t.dir.string(), one, false, "renommage impossible : " + t.dir.string()},
        {"unwritable", "/proc/nope/carte.png", one, false, "écriture impossible : /proc/nope/carte.png.ecriture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        EXPECT_FALSE(ecrireCarteProfondeurPng(c.path, c.map, &error, c.exclusive));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(slurp(nested), before);
    // For the folder case the temporary file sits beside the folder, outside what TempDir removes,
    // so the writer has to delete it after the rename fails.
    EXPECT_FALSE(std::filesystem::exists(t.dir.string() + ".ecriture"));
}

TEST(DepthFiles, PhotoFingerprintAndFolder) {
    EXPECT_EQ(dossierCartesProfondeur("/Photos/Bibliotheque.vtcat"), "/Photos/Bibliotheque.vtcat.profondeur");
    TempDir t;
    const std::string photo = t / "IMG_1.dng";
    std::ofstream(photo, std::ios::binary) << "raw bytes";
    struct stat st {};
    ASSERT_EQ(::stat(photo.c_str(), &st), 0);
    // Spells out eight bytes, lowest first, so the expected hash does not depend on the machine's
    // byte order: a size of 9 gives 09 followed by seven zeros.
    auto le8 = [](uint64_t v) {
        std::string b;
        for (int i = 0; i < 8; ++i) b += char((v >> (8 * i)) & 0xff);
        return b;
    };
    const int64_t ns = int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // The hash runs over the size, the modification time in nanoseconds and then the path, in that
    // order; the photo's own bytes do not enter it.
    const uint64_t expected = fnv(0xcbf29ce484222325ULL, le8(uint64_t(st.st_size)) + le8(uint64_t(ns)) + photo);
    EXPECT_EQ(empreintePhotoProfondeur(photo), hex16(expected));
    // Another time or another name gives another fingerprint.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {st.st_mtim.tv_sec - 10, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, photo.c_str(), times, 0), 0);
    EXPECT_NE(empreintePhotoProfondeur(photo), hex16(expected));
    EXPECT_EQ(empreintePhotoProfondeur(t / "missing.dng"), "");
    EXPECT_EQ(empreintePhotoProfondeur(""), "");
}

}  // namespace
}  // namespace vantorel::ai
