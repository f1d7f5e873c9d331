/*
 * Checks RAW reading from recognising a file to its pixels, metadata and embedded JPEG, on real
 * camera files and on small DNGs written into a temporary folder. Decoded pictures are compared
 * with values worked out by hand, with LibRaw driven directly, or with another road through the
 * decoder. The budget tests change state shared by the whole process: each holds a BudgetFixe for
 * its scope. Those that install an admission hook clear it before they can return, because the
 * hook refers to their local variables.
 */
#include "engine/decode/raw/raw_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

#include <libraw/libraw.h>

#include "engine/decode/decode_budget.h"
#include "engine/decode/raw/bayer/bayer_mosaic.h"
#include "engine/render/display_srgb.h"
#include "tests/engine/decode/decode_budget_support.h"
#include "tests/engine/decode/decode_test_support.h"
#include "tests/engine/decode/dng_writer.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// Fixes everything but size, demosaic and primaries, so that two decodes in a test differ only in
// what the test names. Full size with Menon takes the own Bayer road; the default, AHD, takes
// LibRaw's.
DecodeOptions rawTestOptions(bool half, DecodeOptions::Demosaic d = DecodeOptions::Ahd,
                         DecodeOptions::Primaries p = DecodeOptions::SRGB) {
    DecodeOptions o;
    o.halfSize = half;
    o.useCameraWb = true;
    o.demosaic = d;
    o.primaries = p;
    o.highlightRecovery = true;
    o.lateralCa = false;
    return o;
}

// Points at the red sample of a pixel, with green and blue behind it: (32, 20) in a picture 64
// wide starts at sample (20 x 64 + 32) x 3 = 3936. There is no range check, so tests assert the
// size first, and the pointer lasts no longer than the image's own buffer.
const uint16_t* rawTestPixel(const ImageBuffer& img, int x, int y) {
    return img.pixels.data() + (size_t(y) * img.width + x) * 3;
}

// Varied rows (no two neighbours alike) around a mid grey.
uint16_t rawTestTexture(int x, int y) { return uint16_t(4000 + (x * 37 + y * 101) % 211); }

TEST(RawDecoderTest, RecognisesRawFilesByExtension) {
    struct Case {
        const char* path;
        bool raw;
    };
    // Case does not matter and only the last extension of the file name counts: "photo.dng.bak"
    // and a file without extension in a folder named "d.dng" are refused. "photo.crw" is refused
    // too, although LibRaw opens real CRW files: that extension is not on the list, so the content
    // has to decide, and here there is none.
    const Case cases[] = {
        {"photo.ARW", true},      {"photo.arw", true},        {"/a/b/IMG_1.Cr3", true},
        {"x.raf", true},          {"x.dng", true},            {"x.cr2", true},
        {"x.nef", true},          {"x.nrw", true},            {"x.orf", true},
        {"x.rw2", true},          {"x.pef", true},            {"x.srw", true},
        {"x.x3f", true},          {"x.srf", true},            {"x.sr2", true},
        {"photo.jpg", false},     {"photo", false},           {"photo.dng.bak", false},
        {"/d.dng/photo", false},  {"photo.", false},          {"photo.crw", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RawDecoder::hasRawExtension(c.path), c.raw);
        // None of these paths exists: beyond the extension, nothing is a RAW.
        EXPECT_EQ(RawDecoder::isRawFile(c.path), c.raw);
    }
}

// Every camera file LibRaw opens is a RAW, whatever its extension; rendered
// pictures never are, even under a RAW-like or missing extension.
TEST(RawDecoderTest, RecognisesEveryRealFileByLibRawsIdentification) {
    ARL_REQUIRE_TESTDATA();
    namespace fs = std::filesystem;
    // The copies go to a folder of their own, so the test material stays as it is.
    TempFolder dossier;
    int raws = 0, rendues = 0;
    for (const char* sous : {"raw", "jpeg"}) {
        for (const auto& entree : fs::directory_iterator(testdecode::testdata() / sous)) {
            // The iterator does not go down into subfolders, so the truncated, unsupported and
            // metadata-only files under "raw" are passed over here and do not count as expected
            // RAWs. Notes in .md files are left out as well.
            if (!entree.is_regular_file() || entree.path().extension() == ".md") continue;
            const std::string chemin = entree.path().string();
            // The folder alone gives the expected answer: a rendered picture put into "raw", or a
            // camera file put into "jpeg", fails the test.
            const bool attendu = std::string(sous) == "raw";
            SCOPED_TRACE(chemin);
            EXPECT_EQ(RawDecoder::isRawFile(chemin), attendu);
            EXPECT_EQ(RawDecoder::identifiesAsRaw(chemin), attendu);
            // The same bytes without an extension and under a foreign one.
            const std::string nu = dossier.file(entree.path().stem().string());
            // Both copies are named after the stem, and copy_file throws when its target exists.
            // Two files with the same stem, even one in each folder, would therefore end the test
            // with an exception.
            const std::string etranger = dossier.file(entree.path().stem().string() + ".kdc");
            fs::copy_file(entree.path(), nu);
            fs::copy_file(entree.path(), etranger);
            EXPECT_EQ(RawDecoder::isRawFile(nu), attendu);
            EXPECT_EQ(RawDecoder::isRawFile(etranger), attendu);
            (attendu ? raws : rendues)++;
        }
    }
    // Without these minimum counts, empty or half-filled folders would let the loop pass having
    // checked little or nothing.
    EXPECT_GE(raws, 7);
    EXPECT_GE(rendues, 8);
    // A rendered suffix is never a RAW, and LibRaw is not asked.
    const std::string kdcEnJpeg = dossier.file("kdc.JPG");
    // The bytes are those of a real camera file, so only the suffix can bring about the refusal.
    fs::copy_file(testdecode::testdata() / "raw" / "Kodak_DC50_DC0008L.KDC", kdcEnJpeg);
    EXPECT_FALSE(RawDecoder::isRawFile(kdcEnJpeg));
    // Other files of the test material are no camera RAW either.
    for (const char* autre : {"hostile/orig_tiff_xmp_20k_props.tif", "hostile/image_png_60000x60000_header.png",
                              "icc/ocio_icc-test-1.icc", "gpx/gpxpy_route.gpx"})
        EXPECT_FALSE(RawDecoder::identifiesAsRaw((testdecode::testdata() / autre).string())) << autre;
    // Damaged and foreign files are identified without harm; the GoPro GPR,
    // which LibRaw cannot open, is no RAW it can decode.
    for (const char* sous : {"raw/metadata-only", "raw/truncated", "raw/unsupported", "hostile"})
        for (const auto& entree : fs::directory_iterator(testdecode::testdata() / sous))
            RawDecoder::identifiesAsRaw(entree.path().string());
    EXPECT_FALSE(RawDecoder::identifiesAsRaw(
        (testdecode::testdata() / "raw" / "unsupported" / "GoPro_HERO8_Black.GPR").string()));
}

// Each path ends in .crw, which is not on the extension list, so isRawFile cannot answer from the
// name and has to look at the file itself.
TEST(RawDecoderTest, IdentificationOpensRegularFilesOnlyAndFollowsChanges) {
    ARL_REQUIRE_TESTDATA();
    namespace fs = std::filesystem;
    TempFolder dossier;
    // A FIFO without a writer would block a plain open for ever.
    const std::string fifo = dossier.file("attente.crw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // If the check opened the FIFO in the plain way, the test would hang here instead of failing.
    EXPECT_FALSE(RawDecoder::isRawFile(fifo));
    EXPECT_FALSE(RawDecoder::identifiesAsRaw(fifo));
    const std::string repertoire = dossier.file("dossier.crw");
    fs::create_directory(repertoire);
    EXPECT_FALSE(RawDecoder::isRawFile(repertoire));
    const std::string vide = dossier.file("vide.crw");
    // Opening for writing creates the file, and closing it at once leaves it with zero bytes.
    std::ofstream(vide).close();
    EXPECT_FALSE(RawDecoder::isRawFile(vide));
    // The kept answer follows the file: a JPEG written over a RAW is no RAW.
    const std::string chemin = dossier.file("change.crw");
    fs::copy_file(testdecode::testdata() / "raw" / "Kodak_DC120_P003913.KDC", chemin);
    EXPECT_TRUE(RawDecoder::isRawFile(chemin));
    // The path stays the same while the content changes, so an answer kept by path alone would
    // still say RAW below. The overwrite option is needed because copy_file otherwise throws on an
    // existing target.
    fs::copy_file(testdecode::testdata() / "jpeg" / "Nikon_D90_DSC_0010.JPG", chemin,
                  fs::copy_options::overwrite_existing);
    EXPECT_FALSE(RawDecoder::isRawFile(chemin));
}

TEST(RawDecoderTest, DecodesTheRealCameraFiles) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        const char* file;
        int width, height, halfWidth, halfHeight;
    };
    // Sizes as dcraw_emu reports them (the Kodak DC120 has non-square pixels).
    const Case cases[] = {
        {"colorchart.dng", 1734, 1156, 867, 578},
        {"Canon_EOS_D30.CRW", 2176, 1448, 1088, 724},
        {"Kodak_DC120_P003913.KDC", 1301, 976, 651, 488},
        {"Kodak_DC50_DC0008L.KDC", 768, 512, 384, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (testdecode::testdata() / "raw" / c.file).string();
        std::string error;
        auto full = RawDecoder::decode(path, rawTestOptions(false), &error);
        ASSERT_TRUE(full) << error;
        EXPECT_EQ(full->width, c.width);
        EXPECT_EQ(full->height, c.height);
        EXPECT_EQ(full->channels, 3);
        EXPECT_EQ(full->colorState, ImageBuffer::LinearSRGB);
        // Checked before the mean is taken: the sum runs over the whole buffer and is divided by
        // its size, so an empty buffer would give no usable number.
        ASSERT_EQ(full->pixels.size(), size_t(c.width) * c.height * 3);
        double mean = 0;
        for (uint16_t v : full->pixels) mean += v;
        mean /= double(full->pixels.size());
        EXPECT_GT(mean, 1000.0);  // a picture, not a black frame
        EXPECT_LT(mean, 60000.0);

        // Auto is used for the half size and AHD for the full size above, so the two decodes
        // differ in demosaic as well as in size.
        auto half = RawDecoder::decode(path, rawTestOptions(true, DecodeOptions::Auto), &error);
        ASSERT_TRUE(half) << error;
        EXPECT_EQ(half->width, c.halfWidth);
        EXPECT_EQ(half->height, c.halfHeight);

        // The header tells the decoded picture's size, non-square pixels included.
        const auto meta = RawDecoder::readMetadata(path, &error);
        ASSERT_TRUE(meta) << error;
        EXPECT_EQ(meta->width, c.width);
        EXPECT_EQ(meta->height, c.height);
    }
}

// The half-size picture is LibRaw's own (its copy made stoppable keeps its
// values) on the real Bayer files, with the program's balance rule: the
// D30 has no as-shot multipliers, and takes LibRaw's daylight ones.
TEST(RawDecoderTest, HalfSizeDecodeIsLibRawsOwn) {
    ARL_REQUIRE_TESTDATA();
    for (const char* file : {"colorchart.dng", "Canon_EOS_D30.CRW", "Canon_PowerShot_G2_CRW_0305.CRW"}) {
        SCOPED_TRACE(file);
        const std::string path = (testdecode::testdata() / "raw" / file).string();
        std::string error;
        // The cancel test is passed but is never true: being able to stop must not change a single
        // value.
        const auto ours = RawDecoder::decode(path, rawTestOptions(true, DecodeOptions::Auto), &error, [] { return false; });
        ASSERT_TRUE(ours) << error;

        // The reference is LibRaw driven by hand with settings that match the options above: 16
        // bits, a gamma of 1 for linear values, no automatic brightening, sRGB primaries and half
        // size. A change to how the decoder sets LibRaw up may need the same change here, or the
        // bytes differ.
        LibRaw raw(0);
        libraw_output_params_t& p = raw.imgdata.params;
        p.output_bps = 16;
        p.gamm[0] = p.gamm[1] = 1.0;
        p.no_auto_bright = 1;
        p.output_color = 1;
        p.use_camera_wb = 1;
        p.half_size = 1;
        ASSERT_EQ(raw.open_file(path.c_str()), LIBRAW_SUCCESS);
        // The camera's multipliers are known once the file is open, and the choice must be made
        // before dcraw_process applies the balance. One multiplier that is zero or negative is
        // enough to turn the as-shot balance off; the negated test also catches a NaN.
        const float* boitier = raw.imgdata.color.cam_mul;
        if (!(boitier[0] > 0 && boitier[1] > 0 && boitier[2] > 0)) p.use_camera_wb = 0;
        ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS);
        ASSERT_EQ(raw.dcraw_process(), LIBRAW_SUCCESS);
        int rc = 0;
        libraw_processed_image_t* m = raw.dcraw_make_mem_image(&rc);
        ASSERT_NE(m, nullptr);
        // The size is settled before any byte is compared: memcmp reads as many bytes as our
        // picture has, and would run past LibRaw's block if that were smaller. The && below stops
        // at the first mismatch.
        const bool memeTaille = int(m->width) == ours->width && int(m->height) == ours->height;
        const bool memesPixels =
            memeTaille && m->bits == 16 &&
            std::memcmp(m->data, ours->pixels.data(), ours->pixels.size() * sizeof(uint16_t)) == 0;
        // LibRaw allocated this block, so LibRaw frees it. The two answers were stored beforehand
        // because m may not be read after this.
        LibRaw::dcraw_clear_mem(m);
        EXPECT_TRUE(memeTaille);
        EXPECT_TRUE(memesPixels);
    }
}

TEST(RawDecoderTest, UnreadableFilesGiveTheDecodersMessage) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        const char* file;
        const char* message;
        const char* orMessage = nullptr;  // where LibRaw's answer depends on its own buffers
    };
    // The start of each message tells how far the decode came: the opening, the reading of the
    // sensor data, or the check that this data is complete. Messages are compared byte for byte,
    // and those of the opening have a non-breaking space before the colon where those of the
    // reading have a plain one.
    const Case cases[] = {
        {"unsupported/GoPro_HERO8_Black.GPR", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"truncated/filetype_Leica-M10_first100000.dng", "ouverture impossible\u00a0: Input/output error"},
        {"truncated/filetype_Sony-ZV-E10_first100000.arw",
         "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"truncated/filetype_first131072.cr3", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"metadata-only/exiftool_CanonRaw.cr2", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"metadata-only/exiftool_FujiFilm.raf", "lecture des donnees RAW impossible : Input/output error"},
        {"metadata-only/exiftool_Minolta.mrw", "lecture des donnees RAW impossible : Input/output error"},
        // Headers without sensor data: LibRaw would hand back a black or
        // stale frame.
        {"metadata-only/exiftool_DNG.dng", "fichier RAW tronqué ou endommagé (données capteur incomplètes)"},
        {"metadata-only/exiftool_Panasonic.rw2", "fichier RAW tronqué ou endommagé (données capteur incomplètes)",
         "lecture des donnees RAW impossible : Input/output error"},
        {"metadata-only/exiftool_Nikon.nef", "fichier RAW tronqué ou endommagé (données capteur incomplètes)"},
        {"metadata-only/exiv2_IMG_1361_iPhone12Pro_linear.dng",
         "fichier RAW tronqué ou endommagé (données capteur incomplètes)"},
        {"SOURCE.md", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"absent.dng", "ouverture impossible\u00a0: Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto img = RawDecoder::decode((testdecode::testdata() / "raw" / c.file).string(),
                                      rawTestOptions(false), &error);
        EXPECT_FALSE(img);
        // Either message is accepted for such a file, but the decode must have failed in both
        // cases, as checked just above.
        if (c.orMessage != nullptr && error == c.orMessage) continue;
        EXPECT_EQ(error, c.message);
    }
    // A null error pointer is allowed.
    EXPECT_FALSE(RawDecoder::decode((testdecode::testdata() / "raw/SOURCE.md").string(), rawTestOptions(true),
                                    nullptr));
}

TEST(RawDecoderTest, WhiteBalancedGreyStaysGrey) {
    TempFolder dir;
    testdng::Dng d;
    // AsShotNeutral (0.5, 1, 0.8): a grey at a quarter of the range has
    // camera values t x neutral per channel.
    const double range = 16383 - 512;
    // With a range of 15871, red sites hold 512 + 0.25 x 0.5 x 15871 = 2496, green sites 4480 and
    // blue sites 3686. Balancing divides the neutral out again, so the three channels must meet at
    // a quarter of 65535, about 16384.
    d.sample = [&](int x, int y, int) {
        const float n[3] = {0.5f, 1.0f, 0.8f};
        return uint16_t(std::lround(512 + 0.25 * n[testdng::couleurSite(d, x, y)] * range));
    };
    ASSERT_TRUE(testdng::write(dir.file("grey.dng"), d));
    std::string error;
    auto img = RawDecoder::decode(dir.file("grey.dng"), rawTestOptions(false), &error);
    ASSERT_TRUE(img) << error;
    // The sizes must hold before pixel (32, 20) is addressed. That pixel lies in the middle, away
    // from the borders, where a demosaic has fewer neighbours to work from.
    ASSERT_EQ(img->width, 64);
    ASSERT_EQ(img->height, 40);
    const uint16_t* p = rawTestPixel(*img, 32, 20);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], 0.25 * 65535, 0.01 * 65535) << "channel " << c;
}

TEST(RawDecoderTest, Rec2020OutputKeepsColoursOutsideSrgb) {
    TempFolder dir;
    // A camera whose native RGB is Rec.2020, photographing its own pure green
    // at half range: linear sRGB cannot hold it, Rec.2020 can.
    testdng::Dng d;
    // With this matrix camera values are Rec.2020 values, and the neutral of 1, 1, 1 below keeps
    // the white balance from scaling them.
    d.colorMatrix = testdng::kXyzVersRec2020;
    d.asShotNeutral = std::vector<float>{1, 1, 1};
    d.sample = [&](int x, int y, int) {
        // Green sites hold 512 + 7935 = 8447, half of the range above black; red and blue sites
        // hold the black level itself.
        return uint16_t(testdng::couleurSite(d, x, y) == 1 ? 512 + (16383 - 512) / 2 : 512);
    };
    ASSERT_TRUE(testdng::write(dir.file("green.dng"), d));
    std::string error;
    auto wide = RawDecoder::decode(dir.file("green.dng"), rawTestOptions(false, DecodeOptions::Ahd, DecodeOptions::Rec2020),
                                   &error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->colorState, ImageBuffer::LinearRec2020);
    const uint16_t* w = rawTestPixel(*wide, 32, 20);
    // Red and blue should be near zero, and 400 of 65535 leaves room for rounding in the matrices.
    EXPECT_LT(w[0], 400);
    EXPECT_NEAR(w[1], 32768, 0.02 * 65535);
    EXPECT_LT(w[2], 400);

    // The same file again, with only the output primaries changed.
    auto narrow = RawDecoder::decode(dir.file("green.dng"), rawTestOptions(false), &error);
    ASSERT_TRUE(narrow) << error;
    EXPECT_EQ(narrow->colorState, ImageBuffer::LinearSRGB);
    const uint16_t* n = rawTestPixel(*narrow, 32, 20);
    EXPECT_EQ(n[0], 0);  // clipped: Rec.2020 green has negative sRGB red
    // 1.1329 is the green-to-green factor from linear Rec.2020 to linear sRGB. Half range becomes
    // about 0.566, or 37122 of 65535, still below the ceiling, so green is not clipped while red
    // is.
    EXPECT_NEAR(n[1], 0.5 * 1.1329 * 65535, 0.02 * 65535);
}

TEST(RawDecoderTest, OrientationIsAppliedAndReported) {
    TempFolder dir;
    struct Case {
        int tiffOrientation;
        int width, height, exif;
    };
    // Orientations 6 and 8 are quarter turns and swap the sides, 64 x 40 to 40 x 64; 3 is a half
    // turn and keeps them.
    const Case cases[] = {{1, 64, 40, 1}, {3, 64, 40, 3}, {6, 40, 64, 6}, {8, 40, 64, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tiffOrientation);
        testdng::Dng d;
        d.orientation = c.tiffOrientation;
        d.sample = [](int x, int y, int) { return rawTestTexture(x, y); };
        const std::string path = dir.file("o" + std::to_string(c.tiffOrientation) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        auto img = RawDecoder::decode(path, rawTestOptions(false), &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, c.width);
        EXPECT_EQ(img->height, c.height);
        // The metadata gives the orientation and leaves the size unturned. For orientation 6 the
        // decoded picture is 40 x 64 while the metadata says 64 x 40, so a caller that wants the
        // displayed size has to swap the sides itself.
        auto meta = RawDecoder::readMetadata(path, &error);
        ASSERT_TRUE(meta) << error;
        EXPECT_EQ(meta->orientation, c.exif);
        EXPECT_EQ(meta->width, 64);  // the sensor, not oriented
        EXPECT_EQ(meta->height, 40);
    }
}

// The display picture made from the own road's rows is the display
// conversion of decode()'s image, byte for byte, in every orientation and
// with rebuilt highlights; options and files that road does not take give
// nothing (decode() still decodes them).
TEST(RawDecoderTest, DisplayPictureRowByRowIsTheDecodesConversion) {
    TempFolder dir;
    for (int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        testdng::Dng d;
        d.orientation = orientation;
        d.width = 67;  // a row ends off the four-pixel steps
        d.sample = [](int x, int y, int) {
            // The corner right of column 40 and above row 12 sits at the white level, which gives
            // the highlight recovery something to rebuild. The rest varies between 600 and 9599.
            return x > 40 && y < 12 ? uint16_t(16383) : uint16_t(600 + (x * 37 + y * 101) % 9000);
        };
        const std::string path = dir.file("o" + std::to_string(orientation) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        const DecodeOptions menon = rawTestOptions(false, DecodeOptions::Menon);
        auto affichage = RawDecoder::decodeDisplay8(path, menon);
        ASSERT_TRUE(affichage);
        std::string error;
        auto lineaire = RawDecoder::decode(path, menon, &error);
        ASSERT_TRUE(lineaire) << error;
        EXPECT_EQ(affichage->width, lineaire->width);
        EXPECT_EQ(affichage->height, lineaire->height);
        EXPECT_EQ(affichage->bits, 8);
        EXPECT_FALSE(affichage->isNull());
        // Both sides start from the same file and options, so a difference comes from converting
        // row by row rather than from the decode.
        EXPECT_TRUE(affichage->rgb8 == engine::linearSrgbToDisplay8(*lineaire));
    }
    testdng::Dng d;
    d.sample = [](int x, int y, int) { return rawTestTexture(x, y); };
    ASSERT_TRUE(testdng::write(dir.file("bayer.dng"), d));
    // The first file is already written, so this change reaches only the second one.
    d.cfa[1] = 0;  // two reds: the own road declines
    ASSERT_TRUE(testdng::write(dir.file("two-reds.dng"), d));
    struct Case {
        const char* name;
        const char* file;
        DecodeOptions options;
    } cases[] = {
        {"half size", "bayer.dng", rawTestOptions(true, DecodeOptions::Menon)},
        {"AHD", "bayer.dng", rawTestOptions(false, DecodeOptions::Ahd)},
        {"Rec.2020", "bayer.dng", rawTestOptions(false, DecodeOptions::Menon, DecodeOptions::Rec2020)},
        {"declined file", "two-reds.dng", rawTestOptions(false, DecodeOptions::Menon)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing returned means "not by this road", not a broken file: decode() must still
        // succeed with the same file and options.
        EXPECT_FALSE(RawDecoder::decodeDisplay8(dir.file(c.file), c.options));
        std::string error;
        EXPECT_TRUE(RawDecoder::decode(dir.file(c.file), c.options, &error)) << error;
    }
}

// A sink that keeps no rows gets the bytes of decode()'s image in every
// orientation, on a mosaic wide and tall enough that the planes' memory
// behind the rows read is given back while other rows are still to come.
TEST(RawDecoderTest, RowsOfASinkThatKeepsNoneAreTheDecodesImage) {
    TempFolder dir;
    // Copies each row during the call and keeps no pointer to the samples. A row is placed by its
    // own y, so the rows may come in any order, but begin must come first because it sets the
    // width and the buffer that row relies on.
    class Copie : public BayerRowSink {
    public:
        bool begin(int w, int h) override {
            largeur = w;
            hauteur = h;
            // Starting from zero makes a row that never arrives show up as black in the
            // comparison.
            pixels.assign(std::size_t(w) * std::size_t(h) * 3, 0);
            return true;
        }
        void row(int y, const uint16_t* samples) override {
            std::memcpy(pixels.data() + std::size_t(y) * std::size_t(largeur) * 3, samples,
                        std::size_t(largeur) * 3 * sizeof(uint16_t));
        }
        int largeur = 0, hauteur = 0;
        std::vector<uint16_t> pixels;
    };
    for (int orientation : {1, 3, 6}) {
        SCOPED_TRACE(orientation);
        testdng::Dng d;
        d.orientation = orientation;
        d.width = 1030;
        d.height = 260;
        d.sample = [](int x, int y, int) { return uint16_t(600 + (x * 37 + y * 101) % 9000); };
        const std::string path = dir.file("r" + std::to_string(orientation) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        const DecodeOptions menon = rawTestOptions(false, DecodeOptions::Menon);
        std::string error;
        const auto image = RawDecoder::decode(path, menon, &error);
        ASSERT_TRUE(image) << error;
        // A new sink for each orientation, so no rows of the previous picture can stand in for
        // missing ones.
        Copie copie;
        std::optional<ImageBuffer> repli;
        ASSERT_TRUE(RawDecoder::decodeRows(path, menon, copie, &repli, &error, {})) << error;
        ASSERT_FALSE(repli);  // the own road, row by row
        // The sink is told the size after turning: for orientation 6 the 1030 x 260 mosaic arrives
        // as 260 columns and 1030 rows.
        EXPECT_EQ(copie.largeur, image->width);
        EXPECT_EQ(copie.hauteur, image->height);
        EXPECT_TRUE(copie.pixels == image->pixels);
    }
}

TEST(RawDecoderTest, ConstantEndGuardRefusesRepeatedRowsButNotABlownOutEdge) {
    TempFolder dir;
    struct Case {
        const char* name;
        int height;
        int repeatedRows;  // identical last rows
        uint16_t value;    // their value
        bool decodes;
    };
    // The refusal needs several things at once. Six equal last rows are refused at mid grey and at
    // black, but pass at the white level; four equal rows, which make three equal pairs, pass; and
    // ten equal rows pass in a frame of only 40 rows.
    const Case cases[] = {
        {"varied", 100, 0, 0, true},
        {"repeated mid grey", 100, 6, 3000, false},
        {"repeated black", 100, 6, 0, false},
        {"three identical pairs only", 100, 4, 3000, true},
        // A frame whose bottom is blown out repeats at the white level: a
        // photo, not a truncation.
        {"saturated bottom rows", 100, 6, 16383, true},
        {"short frame", 40, 10, 3000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdng::Dng d;
        d.height = c.height;
        d.sample = [&](int x, int y, int) {
            // With repeatedRows at 0 the condition is never true and the whole frame varies.
            // Otherwise the last rows hold one value throughout: six of 100 means rows 94 to 99.
            return y >= c.height - c.repeatedRows ? c.value : rawTestTexture(x, y);
        };
        const std::string path = dir.file(std::string(c.name) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        auto img = RawDecoder::decode(path, rawTestOptions(false), &error);
        EXPECT_EQ(bool(img), c.decodes) << error;
        if (!c.decodes) {
            EXPECT_EQ(error, "fichier RAW tronqué ou endommagé (fin des données capteur constante)");
        }
    }
}

TEST(RawDecoderTest, FileCutShortFailsCleanly) {
    TempFolder dir;
    struct Case {
        int bits;
        uint32_t white;
    };
    // The same cut is tried with 16-bit and with 12-bit samples, whose rows take up different
    // numbers of bytes in the file.
    const Case cases[] = {{16, 16383}, {12, 4095}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        testdng::Dng d;
        d.bits = c.bits;
        d.white = c.white;
        d.black = {64};
        d.rowsWritten = 30;  // the file stops ten rows early
        // Divided by four, the texture runs from 1000 to 1052, which fits in 12 bits and stays
        // well above the black level of 64.
        d.sample = [](int x, int y, int) { return uint16_t(rawTestTexture(x, y) / 4); };
        const std::string path = dir.file("cut" + std::to_string(c.bits) + ".dng");
        ASSERT_TRUE(testdng::write(path, d));
        std::string error;
        EXPECT_FALSE(RawDecoder::decode(path, rawTestOptions(false), &error));
        // The failure comes from reading the sensor data, after a successful opening: the header
        // is whole and still announces all 40 rows.
        EXPECT_EQ(error, "lecture des donnees RAW impossible : Input/output error");
    }
}

// Both full-size roads: the own Bayer road and LibRaw's AHD.
const DecodeOptions::Demosaic kRoutesPleineTaille[] = {DecodeOptions::Menon, DecodeOptions::Ahd};

TEST(RawDecoderTest, HalfSizeDecodesNeverWaitForTheBudget) {
    TempFolder dir;
    testdng::Dng d;
    d.sample = [](int x, int y, int) { return rawTestTexture(x, y); };
    ASSERT_TRUE(testdng::write(dir.file("lock.dng"), d));
    // One reservation of 1 fills this budget completely, so anything that has to reserve must
    // wait.
    const testdecode::BudgetFixe budget(1);
    for (const DecodeOptions::Demosaic route : kRoutesPleineTaille) {
        SCOPED_TRACE(int(route));
        // Declared before held on purpose. If an assertion returns early, held is destroyed first
        // and frees the budget; the future's destructor, which waits for the async decode, can
        // then come to an end. In the other order it would wait for room that is never given back.
        std::future<bool> full;
        std::optional<engine::ReservationDecodage> held(std::in_place, 1);
        // Runs on this thread while the budget is full: a wait would never end.
        std::string error;
        auto img = RawDecoder::decode(dir.file("lock.dng"), rawTestOptions(true, route), &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, 32);
        EXPECT_EQ(img->height, 20);
        // A full-size decode started meanwhile waits until the budget has
        // room, and finishes then.
        full = std::async(std::launch::async, [&] {
            // The decode runs on another thread, so it gets its own message string instead of
            // sharing error.
            std::string e;
            return RawDecoder::decode(dir.file("lock.dng"), rawTestOptions(false, route), &e).has_value();
        });
        // Waits until the decode really stands in the queue. Releasing the budget earlier could
        // let it through without ever having waited, and the test would prove nothing.
        ASSERT_TRUE(testdecode::attendreQue([] { return testdecode::attentes(1); }));
        // The full-size decode needs far more than 1, yet it must pass once nobody holds anything:
        // an estimate above the whole budget may delay a decode but not block it for good.
        held.reset();
        EXPECT_TRUE(full.get());
    }
}

// Two full-size decodes whose reservations fit are admitted together (each
// waits at its admission for the other's) and give the bits of one alone.
TEST(RawDecoderTest, DecodesThatFitTheBudgetRunTogether) {
    ARL_REQUIRE_TESTDATA();
    const std::string chart = (testdecode::testdata() / "raw/colorchart.dng").string();
    const testdecode::BudgetFixe budget(std::size_t(1) << 40);
    for (const DecodeOptions::Demosaic route : kRoutesPleineTaille) {
        SCOPED_TRACE(int(route));
        std::string error;
        // Decoded before the hook is installed, since a decode on its own would then wait for a
        // partner that does not come.
        const auto seule = RawDecoder::decode(chart, rawTestOptions(false, route), &error);
        ASSERT_TRUE(seule) << error;
        std::atomic<int> admises{0};
        // Clears the highest count of holders, so that neither the decode above nor the previous
        // route counts below.
        engine::remettreDetenteursMax();
        // Each decode pauses right after its admission until the other is admitted too, so both
        // hold their reservations at one moment. The answer of attendreQue is not looked at here;
        // detenteursMax gives the verdict below.
        engine::surAdmissionDecodage([&] {
            ++admises;
            testdecode::attendreQue([&] { return admises.load() >= 2; });
        });
        std::optional<ImageBuffer> images[2];
        std::thread fils[2];
        // Each thread writes only its own slot, with i taken by value because the loop goes on
        // changing it. The error pointer is null so that the threads share no string.
        for (int i = 0; i < 2; ++i)
            fils[i] = std::thread([&, i] { images[i] = RawDecoder::decode(chart, rawTestOptions(false, route), nullptr); });
        for (std::thread& f : fils) f.join();
        // Cleared only after both threads have joined, because the hook refers to admises, which
        // ends with this pass of the loop.
        engine::surAdmissionDecodage({});
        EXPECT_EQ(engine::etatBudgetDecodage().detenteursMax, 2);
        for (const auto& image : images) {
            ASSERT_TRUE(image);
            EXPECT_TRUE(image->pixels == seule->pixels);
        }
    }
}

// A decode reserves its estimated peak before its demosaic: the 16-bit
// image's, or the larger one of rows converted into a float base beside the
// planes.
TEST(RawDecoderTest, TheRowsRoadReservesTheFloatBasesPeak) {
    ARL_REQUIRE_TESTDATA();
    const std::string chart = (testdecode::testdata() / "raw/colorchart.dng").string();
    const testdecode::BudgetFixe budget(std::size_t(1) << 40);
    // Takes every row and drops it: only the reservation matters here, not the pixels.
    class Lignes : public BayerRowSink {
    public:
        bool begin(int, int) override { return true; }
        void row(int, const uint16_t*) override {}
    };
    std::string error;
    std::size_t reserve = 0;
    // Notes what is reserved at the moment of admission. Afterwards the reservation is given back,
    // so reading it once the decode has returned would be too late.
    engine::surAdmissionDecodage([&] { reserve = engine::etatBudgetDecodage().reserve; });
    const auto seule = RawDecoder::decode(chart, rawTestOptions(false, DecodeOptions::Menon), &error);
    // Saved now because the second decode overwrites reserve through the same hook.
    const std::size_t image = reserve;
    // ASSERT_TRUE returns from the test on failure, and the hook would then outlive the local
    // variable it writes to.
    if (!seule) engine::surAdmissionDecodage({});
    ASSERT_TRUE(seule) << error;
    Lignes lignes;
    std::optional<ImageBuffer> repli;
    const bool parLignes =
        RawDecoder::decodeRows(chart, rawTestOptions(false, DecodeOptions::Menon), lignes, &repli, &error, {});
    engine::surAdmissionDecodage({});
    ASSERT_TRUE(parLignes) << error;
    const int64_t pixels = int64_t(seule->width) * seule->height;
    // The plain decode reserves the 16-bit image's estimate, and the rows road a fixed number of
    // bytes per pixel. The last check keeps the two apart: were they equal, the test could not
    // tell which one had been reserved.
    EXPECT_EQ(image, engine::picDecodageEstime(seule->width, seule->height));
    EXPECT_EQ(reserve, std::size_t(pixels) * engine::kOctetsDecodageBaseParPixel);
    EXPECT_GT(reserve, image);
}

// An exception thrown while a decode holds its reservation gives it back:
// the own road drops it and LibRaw's road lets it through; a decode that
// follows is not held back.
TEST(RawDecoderTest, ExceptionInADecodeGivesItsReservationBack) {
    TempFolder dir;
    testdng::Dng d;
    d.sample = [](int x, int y, int) { return rawTestTexture(x, y); };
    ASSERT_TRUE(testdng::write(dir.file("echec.dng"), d));
    const testdecode::BudgetFixe budget(1);
    for (const DecodeOptions::Demosaic route : kRoutesPleineTaille) {
        SCOPED_TRACE(int(route));
        int admissions = 0;
        // The hook throws at the moment the reservation is already held, which is when a missing
        // release would do harm.
        engine::surAdmissionDecodage([&] {
            ++admissions;
            throw std::runtime_error("echec");
        });
        std::string error;
        EXPECT_THROW(RawDecoder::decode(dir.file("echec.dng"), rawTestOptions(false, route), &error),
                     std::runtime_error);
        engine::surAdmissionDecodage({});
        // With Menon the own road is admitted and its exception dropped; LibRaw's road then tries,
        // is admitted in turn and lets the exception out, which makes two. AHD goes straight to
        // LibRaw's road, which makes one.
        EXPECT_EQ(admissions, route == DecodeOptions::Menon ? 2 : 1);
        EXPECT_EQ(engine::etatBudgetDecodage().reserve, 0u);
        EXPECT_EQ(engine::etatBudgetDecodage().detenteurs, 0);
        // With a budget of 1, anything left over from the failed decode would keep this one
        // waiting.
        EXPECT_TRUE(RawDecoder::decode(dir.file("echec.dng"), rawTestOptions(false, route), &error)) << error;
    }
}

TEST(RawDecoderTest, ReadsCaptureMetadata) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    auto d30 = RawDecoder::readMetadata((testdecode::testdata() / "raw/Canon_EOS_D30.CRW").string(), &error);
    ASSERT_TRUE(d30) << error;
    EXPECT_EQ(d30->make, "Canon");
    EXPECT_EQ(d30->model, "EOS D30");
    EXPECT_FLOAT_EQ(d30->iso, 100);
    EXPECT_NEAR(d30->aperture, 5.6, 0.05);
    EXPECT_NEAR(d30->shutter, 5.0, 0.1);
    EXPECT_EQ(d30->width, 2176);
    EXPECT_EQ(d30->height, 1448);
    EXPECT_DOUBLE_EQ(d30->pixelAspect, 1.0);
    EXPECT_TRUE(d30->cameraWbMissing) << "the D30 records no white balance of its own";
    // Only the form is checked, as in 2001-02-03T04:05:06, not the moment itself.
    EXPECT_TRUE(std::regex_match(d30->captureTime, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
        << d30->captureTime;

    // No usable EXIF: a zero timestamp gives an empty capture time.
    auto chart = RawDecoder::readMetadata((testdecode::testdata() / "raw/colorchart.dng").string(), &error);
    ASSERT_TRUE(chart) << error;
    EXPECT_EQ(chart->make, "Canon");
    EXPECT_EQ(chart->model, "EOS Kiss X4");
    EXPECT_EQ(chart->captureTime, "");
    EXPECT_EQ(chart->orientation, 1);
    EXPECT_FALSE(chart->cameraWbMissing);

    // Non-square pixels: 848 sensor columns make a picture 1301 wide.
    auto dc120 = RawDecoder::readMetadata((testdecode::testdata() / "raw/Kodak_DC120_P003908.KDC").string(), &error);
    ASSERT_TRUE(dc120) << error;
    // The aspect is about 1.534; 848 columns times that give the 1301 reported as the width.
    EXPECT_NEAR(dc120->pixelAspect, 1301.0 / 848, 0.001);
    EXPECT_EQ(dc120->width, 1301);
    EXPECT_EQ(dc120->height, 976);

    // A file that is no RAW fails with the same message as in decode().
    EXPECT_FALSE(RawDecoder::readMetadata((testdecode::testdata() / "raw/SOURCE.md").string(), &error));
    EXPECT_EQ(error, "ouverture impossible\u00a0: Unsupported file format or not RAW file");
}

TEST(RawDecoderTest, ExtractsTheEmbeddedJpeg) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        const char* file;
        bool jpeg;
        const char* message;
    };
    // Three ways to have no JPEG, each with its own message: a preview in another format, no
    // preview at all, and a file that cannot be opened as RAW.
    const Case cases[] = {
        {"Canon_EOS_D30.CRW", true, ""},
        {"Canon_PowerShot_G2_CRW_0305.CRW", true, ""},
        {"Kodak_DC50_DC0008L.KDC", false, "apercu integre non JPEG"},
        {"colorchart.dng", false, "pas d'apercu integre : No thumbnail in file"},
        {"SOURCE.md", false, "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto bytes = RawDecoder::extractEmbeddedJpeg((testdecode::testdata() / "raw" / c.file).string(), &error);
        // Must stop the test on a mismatch, since bytes is dereferenced just below when a JPEG is
        // expected.
        ASSERT_EQ(bool(bytes), c.jpeg) << error;
        if (c.jpeg) {
            ASSERT_GT(bytes->size(), 4u);
            // FF D8 is the marker every JPEG stream starts with.
            EXPECT_EQ((*bytes)[0], 0xFF);
            EXPECT_EQ((*bytes)[1], 0xD8);
        } else {
            EXPECT_EQ(error, c.message);
        }
    }
}

}  // namespace
}  // namespace vantorel
