// The hostile files of the shared test material, and forged headers made here:
// each gives a clear error or a correct picture, never a crash or a buffer
// sized from a header alone.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <string>

#include "catalog/smart_rules.h"
#include "engine/decode/raw/camera_data.h"
#include "engine/decode/image_file.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/looks/look_profile.h"
#include "engine/model/develop_json.h"
#include "engine/decode/dcp_file.h"
#include "engine/decode/raw/embedded_lens_correction.h"
#include "engine/ops/camera/fine_calibration.h"
#include "engine/decode/lut_files.h"
#include "engine/proxy/proxy_file.h"
#include "engine/render/render.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using engine::PrimairesSortie;

// Feeds stored and forged inputs to the image, RAW, proxy, look, LUT, DCP and JSON readers, and
// asserts that each gives a precise result or message, with limits on time and memory where they
// matter. Inputs are read whole from the hostile folder of the test data or built here by the PNG,
// JPEG and nested-text helpers. Costly calls run inside hostileMesurer, whose figures
// hostileDansLesBornes then checks. Tables of cases drive most tests, with function objects
// bringing different readers under one signature. Tests that use stored files begin with
// ARL_REQUIRE_TESTDATA.
std::vector<uint8_t> hostileRead(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A file that cannot be opened gives an empty vector rather than a failure, because the stream's
// iterators are equal at once. A test that could pass on empty input has to check for it.
std::vector<uint8_t> hostileBytes(const std::string& name) { return hostileRead(testdecode::testdata() / "hostile" / name); }

// Interpretation is tried once per entry. The CMYK test below keeps its own shorter list, because
// sRGB takes another path there.
constexpr PrimairesSortie kHostileToutesPrimaires[] = {PrimairesSortie::Srgb, PrimairesSortie::DisplayP3,
                                                      PrimairesSortie::AdobeRgb, PrimairesSortie::ProPhoto};

// A named pipe where a photo was: every reader of originals refuses it at
// once instead of waiting in open() for a writer that never comes.
TEST(HostileFiles, NamedPipesNamedLikePhotosNeverHoldAReader) {
    testdecode::TempFolder dossier;
    const struct {
        const char* quoi;
        std::function<bool(const std::string&)> lire;  // true when it read something
    } lecteurs[] = {
        {"lireImageFichier", [](const std::string& p) { return lireImageFichier(p, nullptr).has_value(); }},
        {"decode", [](const std::string& p) { return RawDecoder::decode(p, DecodeOptions{}, nullptr).has_value(); }},
        {"decode half",
         [](const std::string& p) {
             DecodeOptions o;
             o.halfSize = true;
             return RawDecoder::decode(p, o, nullptr).has_value();
         }},
        {"readMetadata", [](const std::string& p) { return RawDecoder::readMetadata(p, nullptr).has_value(); }},
        {"extractEmbeddedJpeg", [](const std::string& p) { return RawDecoder::extractEmbeddedJpeg(p, nullptr).has_value(); }},
        {"isRawFile", [](const std::string& p) { return RawDecoder::isRawFile(p) && RawDecoder::identifiesAsRaw(p); }},
        {"lireCouleurBoitier", [](const std::string& p) { return lireCouleurBoitier(p, nullptr).has_value(); }},
        {"compensationBlancDecodeur", [](const std::string& p) { return compensationBlancDecodeur(p).has_value(); }},
        {"lireCorrectionObjectifEmbarquee",
         [](const std::string& p) {
             std::string diagnostic;
             engine::ops::lireCorrectionObjectifEmbarquee(p, &diagnostic);
             // Returns false whatever the reader found: this row checks that the call comes back,
             // since its result is a correction and not a yes or no.
             return false;
         }},
    };
    // The names mix rendered-picture and RAW extensions, so a reader that chooses its path by
    // extension is tried on both sides.
    for (const char* nom : {"tube.jpg", "tube.tif", "tube.nef", "tube.dng", "tube.heic", "tube.kdc"}) {
        const std::string tube = dossier.file(nom);
        // Fatal on failure: without the pipe the readers would meet an absent file and return
        // false for the wrong reason.
        ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
        for (const auto& l : lecteurs) {
            SCOPED_TRACE(std::string(nom) + " " + l.quoi);
            // The reader runs on its own thread so that a blocked open() can be noticed from here.
            // Capturing l and tube by reference holds because the loop below does not end before
            // the reader has finished.
            auto lecture = std::async(std::launch::async, [&] { return l.lire(tube); });
            // Stays true once set. The first wait allows 5 seconds and later ones 1 second, and
            // the check after the loop still reports the stall although the reader was let go in
            // the end.
            bool bloque = false;
            // A stuck reader is let go by a writer that closes at once.
            while (lecture.wait_for(std::chrono::seconds(bloque ? 1 : 5)) != std::future_status::ready) {
                bloque = true;
                // With O_NONBLOCK a write-only open of a FIFO fails at once when nobody is
                // reading, so this thread cannot get stuck itself. When a reader is waiting, the
                // open succeeds and releases it, and the close then gives it an end of file.
                const int ecrivain = ::open(tube.c_str(), O_WRONLY | O_NONBLOCK);
                if (ecrivain >= 0) ::close(ecrivain);
            }
            EXPECT_FALSE(bloque) << "the reader waited on the FIFO";
            // The future is ready by now, so get() does not wait. It would also rethrow an
            // exception that left the reader.
            EXPECT_FALSE(lecture.get());
        }
    }
}

TEST(HostileFiles, PicturesGiveAnImageInEveryPrimaries) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        const char* file;
        const char* description;  // of the interpreted picture's profile
    } cases[] = {
        // CMYK without a profile: its sRGB fall-back once called itself for ever.
        {"image_cmyk_noprofile_recursion.jpg", "sRGB (suppose)"},
        // IFD offset 0xFFFFFFFF: the orientation walk must stay inside the segment.
        {"image_exif_ifd_offset_wrap.jpg", nullptr},
        // A colour-space field no enum names: the profile is not used.
        {"image_icc_bad_colorspace.jpg", "sRGB (suppose)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const auto image = lireImageMemoire(hostileBytes(c.file), &error);
        ASSERT_TRUE(image) << error;
        EXPECT_FALSE(image->vide());
        // The picture is decoded once and interpreted four times from the same const object, so a
        // failure here belongs to one set of primaries and not to the decoding.
        for (PrimairesSortie p : kHostileToutesPrimaires) {
            SCOPED_TRACE(int(p));
            const auto r = interpreterImageRendue(*image, p, {}, &error);
            ASSERT_TRUE(r) << error;
            EXPECT_EQ(r->image.width, image->width);
            // A null description leaves the profile unchecked: that case is only about the picture
            // being read and interpreted.
            if (c.description != nullptr) { EXPECT_EQ(r->descriptionProfil, c.description); }
        }
    }
}

TEST(HostileFiles, CmykWithAProfileThatDoesNotFitFallsBackOnce) {
    ARL_REQUIRE_TESTDATA();
    // The profile comes from the system and not from the test data, so its absence skips the test
    // instead of failing it.
    if (!std::filesystem::exists("/usr/share/color/icc/sRGB.icc")) GTEST_SKIP() << "icc-profiles-free absent";
    std::string error;
    auto image = lireImageMemoire(hostileBytes("image_cmyk_noprofile_recursion.jpg"), &error);
    ASSERT_TRUE(image) << error;
    // The rest of the test relies on four-channel samples. If the file were read under another
    // model, the RGB profile set below could fit it and the fall-back would not be reached.
    ASSERT_EQ(image->modele, ImageLue::Cmjn);
    // Puts an RGB profile over CMYK samples. The bytes and the espace field must change together,
    // since the field is what says that the picture carries a profile.
    image->icc = hostileRead("/usr/share/color/icc/sRGB.icc");
    image->espace = ImageLue::Icc;
    // Asked in sRGB, an sRGB profile is taken as sRGB whatever the samples.
    for (PrimairesSortie p : {PrimairesSortie::DisplayP3, PrimairesSortie::AdobeRgb, PrimairesSortie::ProPhoto}) {
        SCOPED_TRACE(int(p));
        const auto r = interpreterImageRendue(*image, p, {}, &error);
        ASSERT_TRUE(r) << error;
        // profilValide stays true in this fall-back, so the description is what tells that the
        // embedded profile was not used.
        EXPECT_TRUE(r->profilValide);
        EXPECT_EQ(r->descriptionProfil, "profil inexploitable, sRGB (suppose)");
    }
}

// Appends the most significant byte first, the order PNG uses for its numbers: 20000, which is
// 0x4E20, becomes 00 00 4E 20.
void hostileBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

// Appends one chunk as length, type, body and checksum. The length counts the body alone, while
// the checksum covers type and body but not the length, hence the start noted after the length is
// written. With correct checksums, a refusal comes from what the picture declares and not from a
// damaged chunk.
void hostileChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
    hostileBe32(png, uint32_t(body.size()));
    const size_t debut = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    hostileBe32(png, uint32_t(crc32(0, png.data() + debut, uInt(png.size() - debut))));
}

// A well-formed 8-bit grey PNG whose IDAT holds a few compressed rows only.
std::vector<uint8_t> hostilePngForge(uint32_t w, uint32_t h) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    hostileBe32(ihdr, w);
    hostileBe32(ihdr, h);
    // Bit depth 8, then colour type, compression, filter method and interlace, all 0: greyscale,
    // deflate, standard filtering, not interlaced.
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    hostileChunk(png, "IHDR", ihdr);
    // Each grey row takes one filter byte plus w samples. For w = 20000 the four rows make 80,004
    // bytes, where the header promises 20000 such rows.
    std::vector<uint8_t> rows(size_t(w + 1) * 4, 0);
    // n goes into compress() as the room available and comes out as the size used, so the resize
    // after the call must follow it.
    uLongf n = compressBound(uLong(rows.size()));
    std::vector<uint8_t> idat(n);
    compress(idat.data(), &n, rows.data(), uLong(rows.size()));
    idat.resize(n);
    hostileChunk(png, "IDAT", idat);
    hostileChunk(png, "IEND", {});
    return png;
}

// Encodes a genuine w x h grey JPEG in memory, then overwrites the size in its frame header with
// fauxW x fauxH. The scan data keep their real length, so 16 x 16 declared as 20000 x 20000 gives
// valid markers with almost no picture behind them. Passing the real size as the false one gives
// an ordinary readable file.
std::vector<uint8_t> hostileJpegForge(int w, int h, uint16_t fauxW, uint16_t fauxH) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long taille = 0;
    // Given a null pointer and a zero size, libjpeg allocates and grows the buffer itself and sets
    // both variables when compression finishes. The buffer then belongs to the caller, which
    // copies it and calls free().
    jpeg_mem_dest(&c, &mem, &taille);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(w), 128);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. The same flat row
    // is sent each time.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(mem, mem + taille);
    std::free(mem);
    // The bound keeps i + 8 inside the vector. With i on the marker's FF, the height starts at i +
    // 5 and the width at i + 7, high byte first, so 20000 is stored as 4E 20. Only the first match
    // is rewritten.
    for (size_t i = 0; i + 9 < out.size(); ++i)
        if (out[i] == 0xFF && out[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
            out[i + 5] = uint8_t(fauxH >> 8);
            out[i + 6] = uint8_t(fauxH);
            out[i + 7] = uint8_t(fauxW >> 8);
            out[i + 8] = uint8_t(fauxW);
            break;
        }
    return out;
}

// The messages separate two refusals. A size above the maximum, such as 60000 x 60000, is refused
// for its size alone. A size within it, such as 20000 x 20000, is refused because the data are too
// short to hold that many pixels.
TEST(HostileFiles, DeclaredSizesBeyondTheDataAreRefusedBeforeAllocating) {
    ARL_REQUIRE_TESTDATA();
    testdecode::TempFolder dir;
    const std::string tiff = dir.file("forge.tif");
    {
        // 20000 x 20000 RGB declared uncompressed, one strip of 64 bytes stored.
        TIFF* t = TIFFOpen(tiff.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 20000);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 20000);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Makes the whole picture one strip, so strip 0 is the only one. Uncompressed it would
        // need 20000 x 20000 x 3 = 1.2 billion bytes.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 20000);
        uint8_t octets[64] = {};
        // The raw call stores the bytes as given, without encoding them or asking for a full
        // strip, which is how 64 bytes can stand for the whole picture.
        TIFFWriteRawStrip(t, 0, octets, sizeof octets);
        // Closing writes the directory to disk, so it must come before the table below reads the
        // file back.
        TIFFClose(t);
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"hostile PNG header", hostileBytes("image_png_60000x60000_header.png"),
         "PNG refusé : 60000 x 60000 pixels dépasse la taille maximale d'image"},
        {"PNG within the maximum, rows missing", hostilePngForge(20000, 20000),
         "PNG tronqué : données trop courtes pour 20000 x 20000 pixels"},
        {"JPEG within the maximum, scan missing", hostileJpegForge(16, 16, 20000, 20000),
         "JPEG tronqué : données trop courtes pour 20000 x 20000 pixels"},
        {"JPEG beyond the maximum", hostileJpegForge(16, 16, 65000, 65000),
         "JPEG refusé : 65000 x 65000 pixels dépasse la taille maximale d'image"},
        {"TIFF within the maximum, strips missing", hostileRead(tiff),
         "TIFF tronqué : données trop courtes pour 20000 x 20000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(lireImageMemoire(c.bytes, &error));
        EXPECT_EQ(error, c.message);
    }
    std::string error;
    EXPECT_FALSE(lireImageFichier(tiff, &error));  // libtiff reading the file itself
    EXPECT_EQ(error, "TIFF tronqué : données trop courtes pour 20000 x 20000 pixels");
    // The forged JPEG's real size still reads.
    EXPECT_TRUE(lireImageMemoire(hostileJpegForge(16, 16, 16, 16), &error)) << error;
}

// What a call cost: its seconds and the peak of resident memory it added, in
// MiB (-1 where the system does not let the peak be reset). The seconds are
// the lesser of the wall time and the process's processor time: a busy
// machine stretches the first, threads the second, a runaway read both.
struct HostileCout {
    double secondes = 0;
    long pointeMio = -1;
};

// Returns the number that follows a key in the process status, in KiB, or -1 when no line starts
// with the key or the file cannot be read. The key must include its colon. atol skips the blanks
// and stops at the unit, so "VmRSS:    2048 kB" gives 2048.
long hostileStatutKio(const char* cle) {
    std::ifstream f("/proc/self/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind(cle, 0) == 0) return std::atol(ligne.c_str() + std::strlen(cle));
    return -1;
}

// Runs f once and reports its cost. The order matters: the peak is reset first, then the starting
// memory and the clocks are read, then f runs, and the clocks are read again before the peak.
// Anything done between the reset and the last reading counts as f's.
template <class F>
HostileCout hostileMesurer(F&& f) {
    HostileCout c;
    // On Linux, writing 5 to clear_refs brings the peak, VmHWM, back down to the current resident
    // size. The temporary stream closes at the end of the statement, so the digit is flushed
    // before VmRSS is read.
    const bool remis = bool(std::ofstream("/proc/self/clear_refs") << "5");
    const long avant = hostileStatutKio("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t p0 = std::clock();
    f();
    const double processeur = double(std::clock() - p0) / CLOCKS_PER_SEC;
    c.secondes = std::min(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), processeur);
    const long pointe = hostileStatutKio("VmHWM:");
    // The field keeps its -1 unless the reset and both readings succeeded, and callers then leave
    // the memory checks out. Growth goes from KiB to MiB: 1,572,864 KiB more than at the start
    // gives 1536.
    if (remis && avant >= 0 && pointe >= 0) c.pointeMio = (pointe - avant) / 1024;
    return c;
}

// Every hostile file of this kind: within 30 s and 2.5 GB (2560 MiB).
void hostileDansLesBornes(const HostileCout& c) {
    EXPECT_LT(c.secondes, 30);
    if (c.pointeMio >= 0) {
        EXPECT_LT(c.pointeMio, 2560);
    }
}

// Builds a repeatable 16-bit linear picture whose neighbouring samples differ. Values stay between
// 8000 and 47999: sample 0 is 8000, sample 1 is 15919, and sample 6 wraps round to 15514. The
// first factor of the size is widened so that the product is not computed in int.
ImageBuffer hostileSource(int w, int h) {
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.channels = 3;
    src.colorState = ImageBuffer::LinearSRGB;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = uint16_t(8000 + (i * 7919) % 40000);
    return src;
}

TEST(HostileFiles, DngWhoseSubIfdsRepeatOneLargeIfdIsRefusedQuickly) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    DecodeOptions o;
    o.halfSize = false;
    const HostileCout c = hostileMesurer([&] {
        // A non-fatal check is used inside the lambda, because a fatal one would only return from
        // the lambda and let the test go on.
        EXPECT_FALSE(RawDecoder::decode((testdecode::testdata() / "hostile" / "dngjxl_subifd_amplification.dng").string(),
                                        o, &error));
    });
    EXPECT_EQ(error, "DNG JPEG XL : RAW lineaire JXL absent ou trop grand");
    hostileDansLesBornes(c);
    if (c.pointeMio >= 0) {
        // Far tighter than the general bound: the refusal has to come before memory is taken for
        // the repeated directories.
        EXPECT_LT(c.pointeMio, 200);
    }
}

TEST(HostileFiles, LargestProxyDecodesIntoThePictureAlone) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    proxy::EnteteProxy entete;
    // Declared outside the measured call so that the decoded picture outlives it and can be
    // checked afterwards.
    std::optional<ImageBuffer> image;
    const HostileCout c = hostileMesurer([&] {
        image = proxy::lireProxy((testdecode::testdata() / "hostile" / "proxy_16384sq_eight_bands.arpx").string(),
                                 &entete, &error);
    });
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 16384);
    EXPECT_EQ(image->height, 16384);
    hostileDansLesBornes(c);
    // The picture's 1.5 GiB and little more (a sanitizer's shadow included):
    // no band's planes beside it, which would double it.
    if (c.pointeMio >= 0) {
        // 16384 x 16384 pixels of three 2-byte samples are exactly 1536 MiB, and 512 more are
        // allowed. A second copy of the samples would need about 3072 and fail.
        EXPECT_LT(c.pointeMio, 1536 + 512) << c.pointeMio;
    }
}

TEST(HostileFiles, DevelopTextsRenderOrAreRefusedWithinTheirBounds) {
    ARL_REQUIRE_TESTDATA();
    auto texte = [](const std::string& nom) {
        const std::vector<uint8_t> b = hostileBytes(nom);
        return std::string(b.begin(), b.end());
    };
    // Writes a develop text with one heal whose stroke has n points, laid out as rows of 500. x
    // runs from 0 to 0.998 along a row and y goes down one step per row while staying below 0.95.
    // With n = 10000 the last point is at x = 0.998, y = 0.86429.
    auto trait = [](std::size_t n, double r) {
        std::string t = R"({"v":1,"heals":[{"mode":"heal","radius":)" + std::to_string(r) + R"(,"dx":0.01,"stroke":[)";
        for (std::size_t i = 0; i < n; ++i) {
            char p[64];
            std::snprintf(p, sizeof p, "%s{\"x\":%.5f,\"y\":%.5f}", i ? "," : "", double(i % 500) / 500,
                          0.05 + 0.9 * double(i / 500) / double(n / 500 + 1));
            t += p;
        }
        return t + "]}]}";
    };
    // Writes a develop text with one brush mask of n dabs. x repeats every 211 dabs and y every
    // 199, and since these share no factor, a position comes back only after 41,989 dabs. The
    // 20,000 used here therefore all have different centres.
    auto touches = [](std::size_t n, double r) {
        std::string t = R"({"v":1,"masks":[{"type":"brush","adjust":{"exposure":1},"dabs":[)";
        for (std::size_t i = 0; i < n; ++i) {
            char p[96];
            std::snprintf(p, sizeof p, R"(%s{"x":%.4f,"y":%.4f,"radius":%g,"flow":0.5})", i ? "," : "",
                          double(i % 211) / 211, double(i % 199) / 199, r);
            t += p;
        }
        return t + "]}]}";
    };
    struct Case {
        const char* nom;
        std::string texte;
        const char* refus;  // nullptr: renders
    } cases[] = {
        // Centre at 1e10: skipped, never converted; the picture renders.
        {"develop_heal_cx_1e10.json", texte("develop_heal_cx_1e10.json"), nullptr},
        {"develop_heal_stroke_30k.json", texte("develop_heal_stroke_30k.json"),
         "parametres de developpement illisibles : plus de 10000 points de trait de correction"},
        // The largest stroke and dab lists allowed: every pixel once measured
        // them all.
        {"10,000-point stroke", trait(10000, 0.002), nullptr},
        {"20,000 dabs", touches(20000, 0.01), nullptr},
    };
    // One source serves every case, so differences in cost come from the develop text and not from
    // the picture.
    const ImageBuffer source = hostileSource(1500, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams p;
        std::string error;
        engine::RenderOutput sortie;
        const HostileCout cout = hostileMesurer([&] {
            // A refused text skips the render and leaves sortie as constructed, with the reason in
            // error. Parsing and rendering are measured together.
            if (!engine::fromJson(c.texte, &p, &error)) return;
            sortie = engine::render(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
        });
        if (c.refus != nullptr) {
            EXPECT_EQ(error, c.refus);
        } else {
            // Checked before the width, so a text refused by mistake shows its message first.
            EXPECT_EQ(error, "");
            EXPECT_EQ(sortie.width, 1500);
            EXPECT_EQ(sortie.error, "");
        }
        hostileDansLesBornes(cout);
        // Stricter than the 30 seconds of the shared bound, and applied to refused texts as well.
        EXPECT_LT(cout.secondes, 20);
    }
}

TEST(HostileFiles, DevelopTextWhoseMasksAmplifyIsRefused) {
    ARL_REQUIRE_TESTDATA();
    const std::vector<uint8_t> bytes = hostileBytes("develop_mask_amplification_3x23170.json");
    const std::string text(bytes.begin(), bytes.end());
    engine::DevelopParams p;
    // A value set beforehand shows whether a refused text has already changed the parameters. 1.5
    // is exact in binary, so it can be compared with plain equality.
    p.exposure = 1.5;
    std::string error;
    EXPECT_FALSE(engine::fromJson(text, &p, &error));
    EXPECT_EQ(error, "parametres de developpement illisibles : masques de plus de 512 Mo une fois decodes");
    EXPECT_EQ(p.exposure, 1.5);  // untouched
}

// Each reader's answer to a file: true when accepted, the message otherwise.
using HostileLecteur = std::function<bool(const std::string& octets, std::string* message)>;

// Passes no destination: only the answer and the message matter here.
bool hostileLook(const std::string& o, std::string* m) { return engine::looks::lireJson(o, nullptr, m); }

// This parser returns a table rather than a yes or no, and a size of 0 stands for refusal.
bool hostileLut(const std::string& o, std::string* m) { return engine::ops::parseCubeLut(o, m).size != 0; }

// The parsed profile is dropped on return. The length travels with the pointer, so zero bytes
// inside the binary file do not end it early.
bool hostileDcp(const std::string& o, std::string* m) {
    engine::dcp::DcpProfile p;
    return engine::dcp::parse(reinterpret_cast<const uint8_t*>(o.data()), o.size(), &p, m);
}

TEST(HostileFiles, ReaderFilesGiveAClearMessageQuickly) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        const char* file;
        HostileLecteur lire;
        const char* message;  // null: accepted
    } cases[] = {
        // "version" nested 200,000 deep: copying it overflowed the stack.
        {"look_hsv_version_deep.json", hostileLook, "profil Look trop imbriqué"},
        // A table size of 1e300, converted to an integer before any check.
        {"look_hsv_teintes_1e300.json", hostileLook, "dimensions de la table incohérentes"},
        // Values beyond float range, once read as infinities.
        {"lut_cube_float_overflow.cube", hostileLut,
         "Ligne 2\u00a0: « 3.5e38 » hors bornes (±3.4e38 au plus)."},
        // 43,000 entries naming one 480 KB table: read once, the first entry wins.
        {"dcp_repeated_tag_quadratic.dcp", hostileDcp, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> octets = hostileBytes(c.file);
        // An absent file would reach the reader as empty text and produce some other message, so
        // the test stops here instead.
        ASSERT_FALSE(octets.empty());
        std::string message;
        const auto t0 = std::chrono::steady_clock::now();
        // Building the string from a range keeps any zero bytes, which a binary profile can
        // contain.
        const bool accepte = c.lire(std::string(octets.begin(), octets.end()), &message);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
        // The case's message doubles as the expected answer: null means the file must be accepted,
        // and any text means it must be refused with exactly that text.
        EXPECT_EQ(accepte, c.message == nullptr) << message;
        if (c.message != nullptr) { EXPECT_EQ(message, c.message); }
    }
}

TEST(HostileFiles, LensTablesOutOfRangeAreRefusedWithTheirReason) {
    ARL_REQUIRE_TESTDATA();
    // Warp and vignetting coefficients of 1e300: once an all-white picture.
    const std::string chemin = (testdecode::testdata() / "hostile" / "lens_dng_huge_coefficients.dng").string();
    std::string ligne;
    const engine::CorrectionObjectifFichier c = engine::ops::lireCorrectionObjectifEmbarquee(chemin, &ligne);
    // Equal to a default-constructed correction means that no part of the tables was kept, not
    // even a valid one beside them.
    EXPECT_EQ(c, engine::CorrectionObjectifFichier{});
    // Two fragments are searched for instead of comparing the whole line: one says that nothing
    // was retained, the other gives the reason.
    EXPECT_NE(ligne.find("DNG sans correction retenue"), std::string::npos) << ligne;
    EXPECT_NE(ligne.find("hors limites"), std::string::npos) << ligne;
}

// Opens and closes the same number of arrays, so 2 gives "[[]]". The brackets balance, which makes
// the text valid JSON: a refusal is about its depth and not its syntax.
std::string hostileImbrique(std::size_t niveaux) { return std::string(niveaux, '[') + std::string(niveaux, ']'); }

// Texts nested 200,000 deep: copying, comparing or writing them recursively
// overflows the stack, so every reader refuses them right after parsing.
TEST(HostileFiles, DeeplyNestedTextsAreRefusedByEveryReader) {
    // Shared by the table and by the two camera profiles below. Each text places it under a
    // different key, to reach the depth check from several entry points.
    const std::string profond = hostileImbrique(200000);
    struct Case {
        const char* lecteur;
        std::string texte;
        HostileLecteur lire;
        const char* message;
    } cases[] = {
        {"look text, version", R"({"format":"ardelune-profil-look","version":)" + profond + "}", hostileLook,
         "profil Look trop imbriqué"},
        {"look text, settings", R"({"format":"ardelune-profil-look","reglages":{"x":)" + profond + "}}", hostileLook,
         "profil Look trop imbriqué"},
        {"RGB look text, native settings",
         R"({"format":"ardelune-profil-look","parametresNatifs":)" + profond + "}",
         [](const std::string& t, std::string* m) { return engine::looks::lireJsonRgb(t, nullptr, m); },
         "Profil RGB trop imbriqué"},
        {"RGB native settings", R"({"attributs":{},"courbes":{},"autres":)" + profond + "}",
         [](const std::string& t, std::string* m) { return engine::looks::qualifierParametresRgb(t, nullptr, m); },
         "Paramètres internes trop imbriqués"},
        {"develop text", R"({"v":1,"tone":{"x":)" + profond + "}}",
         [](const std::string& t, std::string* m) {
             engine::DevelopParams p;
             return engine::fromJson(t, &p, m);
         },
         "parametres de developpement illisibles : JSON trop imbrique"},
        {"smart rules", R"({"match":"all","rules":[{"field":"iso","op":"=","value":)" + profond + "}]}",
         [](const std::string& t, std::string* m) { return compileSmartRules(t, m).has_value(); },
         "règles trop imbriquées"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lecteur);
        // Starts empty for each reader, so the exact comparison below proves that this one wrote
        // its own message.
        std::string message;
        EXPECT_FALSE(c.lire(c.texte, &message));
        EXPECT_EQ(message, c.message);
    }
    // Two camera renderings compared key by key: too deep counts as different.
    engine::CameraProfile a, b;
    // The two texts differ in etalonnageFin alone. The deep value under x is the same in both, so
    // a comparison that went down into it would recurse through all 200,000 levels.
    a.boitierTramevoile = R"({"etalonnageFin":1,"x":)" + profond + "}";
    b.boitierTramevoile = R"({"etalonnageFin":2,"x":)" + profond + "}";
    EXPECT_FALSE(engine::ops::renduBoitierDiffereSeulementEnAval(a, b));
}

}  // namespace
}  // namespace vantorel
