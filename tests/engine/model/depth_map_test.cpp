#include "engine/model/depth_map.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "tests/catalog/resources/test_png.h"

namespace vantorel::ai {
namespace {

namespace png = testpng;

std::string depthIllisible(const char* reason) { return std::string("carte illisible (") + reason + ") : contenu contrôlé"; }

TEST(DepthPngReader, ReadsEveryRowFilterAtBothDepths) {
    // 5 x 6 samples spread over the range; rows cycle through filters 0..4
    // (and 4 once more) so each filter meets both a zero and a real row above.
    std::vector<uint16_t> samples;
    for (int i = 0; i < 30; ++i) samples.push_back(uint16_t((i * 7919 + i * i * 31) % 65536));
    CarteProfondeur map;
    std::string error;
    ASSERT_TRUE(lireCarteProfondeurPngOctets(png::greyPng16(5, 6, samples, {0, 1, 2, 3, 4, 4}), &map, &error)) << error;
    ASSERT_EQ(map.largeur, 5);
    ASSERT_EQ(map.hauteur, 6);
    ASSERT_EQ(map.valeurs.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(map.valeurs[i], float(samples[i]) / 65535.0f) << i;

    std::vector<uint8_t> bytes;
    for (int i = 0; i < 30; ++i) bytes.push_back(uint8_t(samples[i] >> 5));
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
    const std::string idat = png::chunk("IDAT", png::zlibCompress(std::string("\0\x01\x02\0\x03\x04", 6)));
    const std::string iend = png::chunk("IEND", "");
    std::string badFilter = std::string("\0\x01\x02\x05\x03\x04", 6);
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
        CarteProfondeur map{3, 1, {1, 2, 3}};
        std::string error;
        EXPECT_FALSE(lireCarteProfondeurPngOctets(c.bytes, &map, &error));
        EXPECT_EQ(error, depthIllisible(c.reason));
        EXPECT_EQ(map.largeur, 0);
        EXPECT_TRUE(map.valeurs.empty());
    }
    std::string error;
    EXPECT_FALSE(lireCarteProfondeurPngOctets(good, nullptr, &error));
    EXPECT_EQ(error, "");
    CarteProfondeur map;
    EXPECT_FALSE(lireCarteProfondeurPngOctets("x", &map, nullptr));
}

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

    char pattern[] = "/tmp/arl-depth-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::filesystem::path dir(pattern);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    EXPECT_EQ(empreinteCarteProfondeur(write("empty.png", "")), "cbf29ce484222325");
    EXPECT_EQ(empreinteCarteProfondeur(write("abc.png", "abc")), "e71fa2190541574b");
    // Longer than one 64 KiB read: the hash runs across block boundaries.
    std::string big(200000, '\0');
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

}  // namespace
}  // namespace vantorel::ai
