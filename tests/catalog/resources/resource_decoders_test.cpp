/*
 * Checks the PNG structure inspection and the two decoders built for Hald tables and depth maps.
 * Small images are assembled chunk by chunk, so a case can break one part of the format and keep
 * the rest valid. Decoded values are compared exactly as floats, which works only because the
 * expected values use the same arithmetic as the decoders. Real Hald files and images written by
 * Qt serve as input that the test helpers did not produce; tests that need missing files are
 * skipped.
 */
#include <cmath>
#include <filesystem>

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "catalog/resources/resource_files.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/catalog/resources/test_png.h"

namespace vantorel::resources {
namespace {

namespace png = testpng;

// Every structural refusal gives this one text, so the SCOPED_TRACE name is what identifies a
// failing case.
constexpr const char* kPngStructureMsg = "Structure ou CRC PNG invalide";

// Only the four samples are passed; the filter byte that starts each PNG row is not part of this
// list.
std::string pngSmallGrey8() { return png::png(2, 2, 8, 0, {0, 64, 128, 255}); }

TEST(ResourcePng, InspectAcceptsValidAndReportsHeader) {
    PngInfo info;
    std::string error;
    // A Hald image of level L is L * L * L pixels wide and high, so level 2 gives 8 x 8.
    ASSERT_TRUE(inspectPng(png::identityHald(2), &info, &error)) << error;
    EXPECT_EQ(info.width, 8u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(info.bitDepth, 8);
    EXPECT_EQ(info.colorType, 2);
    // Both output pointers are optional.
    EXPECT_TRUE(inspectPng(pngSmallGrey8(), nullptr, nullptr));
    // Unknown ancillary chunks are skipped; several IDAT chunks are fine.
    const std::string idat = png::zlibCompress(std::string("\0\x01\x02\0\x03\x04", 6));
    // The raw data is two rows of a zero filter byte and two samples. Cutting after three
    // compressed bytes puts the chunk border inside the zlib stream, which PNG permits.
    const std::string split = png::signature() + png::ihdr(2, 2, 8, 0) + png::chunk("tEXt", "k\0v") +
                              png::chunk("IDAT", idat.substr(0, 3)) + png::chunk("IDAT", idat.substr(3)) +
                              png::chunk("IEND", "");
    EXPECT_TRUE(inspectPng(split, nullptr, &error)) << error;
}

TEST(ResourcePng, InspectRefusesBrokenStructure) {
    const std::string good = pngSmallGrey8();
    // Six bytes are the raw data of a 2 x 2 grey image at 8 bits: two rows of one filter byte and
    // two samples.
    const std::string idat = png::chunk("IDAT", png::zlibCompress(std::string(6, '\0')));
    const std::string sig = png::signature();
    // Two cases rest on the number 33: 8 signature bytes plus an IHDR chunk of 4 + 4 + 13 + 4 =
    // 25. Cutting at 32 loses the last CRC byte; cutting at 33 leaves room for a chunk that claims
    // 0xfffffff0 bytes, a length so near 2^32 that adding 16 in 32 bits would wrap to 0.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"32 bytes", good.substr(0, 32)},
        {"text file", std::string("this is a text file, not a PNG image at all")},
        {"trailing byte after IEND", good + "x"},
        {"IEND before any IDAT", sig + png::ihdr(2, 2, 8, 0) + png::chunk("IEND", "") + idat},
        {"4097 pixels wide", sig + png::ihdr(4097, 1, 8, 0) + idat + png::chunk("IEND", "")},
        {"zero height", sig + png::ihdr(1, 0, 8, 0) + idat + png::chunk("IEND", "")},
        {"interlaced", sig + png::ihdr(2, 2, 8, 0, 1) + idat + png::chunk("IEND", "")},
        {"bad CRC", sig + png::ihdr(2, 2, 8, 0) + png::chunk("IDAT", "abc", 1) + png::chunk("IEND", "")},
        {"first chunk not IHDR", sig + idat + png::ihdr(2, 2, 8, 0) + png::chunk("IEND", "")},
        {"second IHDR", sig + png::ihdr(2, 2, 8, 0) + png::ihdr(2, 2, 8, 0) + idat + png::chunk("IEND", "")},
        {"IEND with data", sig + png::ihdr(2, 2, 8, 0) + idat + png::chunk("IEND", "x")},
        {"no IEND", sig + png::ihdr(2, 2, 8, 0) + idat + idat},
        {"truncated", good.substr(0, good.size() - 5)},
        {"length beyond the data", good.substr(0, 33) + std::string("\xff\xff\xff\xf0IDAT", 8) + std::string(8, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngInfo info;
        std::string error;
        EXPECT_FALSE(inspectPng(c.bytes, &info, &error));
        EXPECT_EQ(error, kPngStructureMsg);
        // The header is handed over only on success, so a caller's value is not half filled by a
        // refused image.
        EXPECT_EQ(info.width, 0u);  // untouched on failure
    }
}

TEST(ResourceHald, DecodesIdentityLevelFour) {
    std::string error;
    const auto table = decodeHald(png::identityHald(4), &error);
    ASSERT_TRUE(table) << error;
    // The edge of the table is the level squared, 4 * 4 = 16, and 16 * 16 * 16 entries of three
    // floats make 12288 values.
    EXPECT_EQ(table->size, 16u);
    ASSERT_EQ(table->values.size(), 12288u);
    // Entry (r, g, b) at ((b * 16 + g) * 16 + r) * 3 holds (r, g, b) * 17 / 255.
    for (int i : {0, 1, 17, 255, 4095}) {
        SCOPED_TRACE(i);
        // Multiplying by 1.0f / 255.0f is not the same as dividing by 255.0f in the last bit, so
        // the expected value has to be formed this way for an exact match.
        EXPECT_EQ(table->values[3 * i + 0], float(i % 16 * 17) * (1.0f / 255.0f));
        EXPECT_EQ(table->values[3 * i + 1], float(i / 16 % 16 * 17) * (1.0f / 255.0f));
        EXPECT_EQ(table->values[3 * i + 2], float(i / 256 * 17) * (1.0f / 255.0f));
    }
    EXPECT_EQ(table->values.back(), 1.0f);
}

TEST(ResourceHald, RefusesWrongImages) {
    const std::string corrompu = std::string(ARL_TESTDATA_DIR) + "/hostile/res_hald_png_longjmp_leak.png";
    // 16 x 16 is square and 8 bits deep, but a side must be a cube and 16 lies between 8 and 27.
    // This gets the level message, while wrong depth or shape gets the general one.
    std::vector<uint8_t> rgb16x16(16 * 16 * 3, 100);
    // Six bytes per pixel: three samples of two bytes each.
    std::vector<uint8_t> rgb16bit(8 * 8 * 6, 7);
    std::vector<uint8_t> rect(8 * 4 * 3, 1);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"16 x 16 is no Hald level", png::png(16, 16, 8, 2, rgb16x16), "Niveau Hald PNG invalide"},
        {"16-bit samples", png::png(8, 8, 16, 2, rgb16bit), "CLUT Hald PNG invalide"},
        {"not square", png::png(8, 4, 8, 2, rect), "CLUT Hald PNG invalide"},
        {"text instead of PNG", "hello", "CLUT Hald PNG invalide"},
        {"1 x 1 is level 1", png::png(1, 1, 8, 2, {1, 2, 3}), "Niveau Hald PNG invalide"},
        // Valid chunks around a corrupt IDAT: libpng leaves by longjmp in the
        // middle of the rows (LeakSanitizer sees what that jump skips).
        {"corrupt IDAT", testres::readFile(corrompu), "CLUT Hald PNG invalide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(decodeHald(c.bytes, &error));
        EXPECT_EQ(error, c.message);
    }
    // Asked after the loop so that the other cases run even without the file. In that case the
    // jump out of libpng has not been exercised, and the skip makes this visible.
    if (!std::filesystem::exists(corrompu)) GTEST_SKIP() << "test material absent, corrupt IDAT row untested: " << corrompu;
}

TEST(ResourceHald, RealHaldImages) {
    const std::string dir = std::string(ARL_TESTDATA_DIR) + "/luts/haldclut/";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "test material absent: " << dir;
    std::string error;
    const auto identity = decodeHald(testres::readFile(dir + "Hald_CLUT_Identity_12.png"), &error);
    ASSERT_TRUE(identity) << error;
    // Level 12 gives an edge of 12 * 12 = 144.
    ASSERT_EQ(identity->size, 144u);
    ASSERT_EQ(identity->values.size(), std::size_t(144) * 144 * 144 * 3);
    // Entry i = (r, g, b) holds round(c * 255 / 143) / 255 per component.
    for (std::size_t i : {std::size_t(0), std::size_t(143), std::size_t(144), std::size_t(2985983),
                          std::size_t(1234567)}) {
        SCOPED_TRACE(i);
        const std::size_t comp[3] = {i % 144, i / 144 % 144, i / (144 * 144)};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(identity->values[3 * i + k], float(std::lround(comp[k] * 255.0 / 143.0)) * (1.0f / 255.0f));
    }
    // A grey Hald is expanded to equal red, green and blue.
    const auto grey = decodeHald(testres::readFile(dir + "Kodak_T-Max_400.png"), &error);
    ASSERT_TRUE(grey) << error;
    EXPECT_EQ(grey->size, 144u);
    // The step is a multiple of 3, so i always lands on a red value. 9973 shares no factor with
    // 144, so the roughly 300 samples do not keep to one column of the table.
    for (std::size_t i = 0; i < grey->values.size(); i += 3 * 9973) {
        EXPECT_EQ(grey->values[i], grey->values[i + 1]);
        EXPECT_EQ(grey->values[i], grey->values[i + 2]);
    }
}

TEST(ResourceDepth, Decodes16BitGreyWithMedianAndFingerprint) {
    const std::vector<uint16_t> samples = {0, 65535, 32768, 1000, 50000, 7};
    const std::string bytes = png::greyPng16(3, 2, samples, {4, 1});
    std::string error;
    const auto map = decodeDepth(bytes, &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->largeur, 3);
    EXPECT_EQ(map->hauteur, 2);
    ASSERT_EQ(map->profondeurs.size(), 6u);
    // Depth samples are divided by 65535, unlike the Hald values, which are multiplied by a
    // reciprocal.
    for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(map->profondeurs[i], float(samples[i]) / 65535.0f);
    // Sorted, the samples are 0, 7, 1000, 32768, 50000, 65535; index 6 / 2 = 3 gives 32768.
    EXPECT_EQ(map->mediane, 32768.0f / 65535.0f);  // upper median of six values
    // The fingerprint covers the encoded file, so the same depths in another encoding would give
    // another one.
    EXPECT_EQ(map->empreinte, fnv64(bytes));
}

TEST(ResourceDepth, RefusesNonGreyAndPassesReaderMessages) {
    std::string error;
    EXPECT_FALSE(decodeDepth(png::identityHald(2), &error));
    EXPECT_EQ(error, "Carte de profondeur PNG invalide");
    // The next call expects the same text, so a message left over from the first call would hide a
    // missing one.
    error.clear();
    EXPECT_FALSE(decodeDepth(png::png(2, 2, 8, 0, {0, 0, 0, 0}).substr(0, 20), &error));
    EXPECT_EQ(error, "Carte de profondeur PNG invalide");

    // Structurally sound but the image data is one row short: the depth
    // reader's own message comes through.
    const std::string shortData = png::signature() + png::ihdr(2, 2, 8, 0) +
                                  png::chunk("IDAT", png::zlibCompress(std::string("\0\x01\x02", 3))) +
                                  png::chunk("IEND", "");
    error.clear();
    EXPECT_FALSE(decodeDepth(shortData, &error));
    EXPECT_EQ(error, "carte illisible (données) : contenu contrôlé");
}

// Qt's PNG writer (libpng, adaptive filters) is an independent encoder: the
// depth reader must give back exactly its samples.
TEST(ResourceDepth, AgreesWithQtEncodedImages) {
    for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Grayscale16}) {
        SCOPED_TRACE(int(format));
        QImage image(61, 37, format);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The x * y term makes each row step differently, so swapped or shifted rows are
                // noticed. At x = 60, y = 36 the sum 78456 wraps to 12920, and the 8-bit image
                // stores 12920 >> 8 = 50.
                const unsigned v = (x * 977u + y * 131u + x * y * 7u) % 65536u;
                if (format == QImage::Format_Grayscale8)
                    image.scanLine(y)[x] = uchar(v >> 8);
                else
                    reinterpret_cast<quint16*>(image.scanLine(y))[x] = quint16(v);
            }
        }
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
        std::string error;
        const auto map = decodeDepth(encoded.toStdString(), &error);
        ASSERT_TRUE(map) << error;
        ASSERT_EQ(map->largeur, 61);
        ASSERT_EQ(map->hauteur, 37);
        // Qt pads its rows to multiples of four bytes, so the image is read through constScanLine,
        // while the decoded map is packed at 61 values per row.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const float expected = format == QImage::Format_Grayscale8
                                           ? float(image.constScanLine(y)[x]) / 255.0f
                                           : float(reinterpret_cast<const quint16*>(image.constScanLine(y))[x]) / 65535.0f;
                // ASSERT stops at the first wrong pixel instead of reporting up to 2257 of them.
                ASSERT_EQ(map->profondeurs[std::size_t(y) * 61 + x], expected) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace vantorel::resources
