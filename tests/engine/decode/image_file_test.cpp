/*
 * Reads small pictures made on the spot, and larger ones from the test data, through
 * lireImageFichier and lireImageMemoire, then compares size, colour model, colour space,
 * orientation and samples. A TiffFixture describes one TIFF and imageFileTestTiff writes it, while
 * imageFileTestJpeg writes a picture whose four quarters show how it was turned. Files made here
 * go into a TempFolder and are read back by path, or as bytes through imageFileTestBytes. The
 * tests on stored photos and CLUTs begin with ARL_REQUIRE_TESTDATA.
 */
#include "engine/decode/image_file.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/compute/row_cancel.h"
#include "engine/compute/row_pool.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

// The defaults describe a 6 x 4 interleaved 8-bit RGB picture stored as scanlines, so a test sets
// only what it varies.
struct TiffFixture {
    int width = 6;
    int height = 4;
    int spp = 3;
    int bits = 8;
    int photometric = PHOTOMETRIC_RGB;
    bool planar = false;
    bool tiled = false;
    // Goes with bits = 32: a float sample always takes 4 bytes when written, while the buffers are
    // sized from bits.
    bool floats = false;
    int orientation = 1;
    std::vector<uint8_t> icc;
    // Called with stored coordinates, before any orientation, and with the channel number even
    // when planes are separate. Left unset, every sample is 0.5. Integer formats need the result
    // within 0 to 1, because it is scaled to the full range of the type.
    std::function<double(int x, int y, int c)> value;  // 0 to 1
};

// Writes the picture f describes and returns false when the file cannot be opened or a write
// fails. Tiles and scanlines share one sample writer, so both layouts hold the same values for the
// same fixture.
bool imageFileTestTiff(const std::string& path, const TiffFixture& f) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t == nullptr) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, f.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, f.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, f.spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, f.bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, f.floats ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, f.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, f.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, f.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (f.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    // This tag takes a byte count followed by a pointer. An empty profile leaves the tag out
    // altogether, which is how a picture without a colour space is made.
    if (!f.icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, uint32_t(f.icc.size()), f.icc.data());
    // Separate planes mean one pass per channel with one sample per pixel, interleaved means one
    // pass with all of them: for RGB, 3 passes of 1 or 1 pass of 3. The buffers and loops below
    // follow from these two numbers.
    const int plans = f.planar ? f.spp : 1;
    const int parPixel = f.planar ? 1 : f.spp;
    const int octets = f.bits / 8;
    // Stores channel c of pixel (x, y) as sample number i of the buffer. i counts samples and not
    // bytes, so each branch multiplies it by its own sample size.
    auto remplir = [&](std::vector<uint8_t>& buf, int x, int y, int c, size_t i) {
        const double v = f.value ? f.value(x, y, c) : 0.5;
        if (f.floats) {
            const float fv = float(v);
            std::memcpy(buf.data() + i * 4, &fv, 4);
        } else if (f.bits == 16) {
            // 0.5 becomes 32768 here and 128 in 8 bits. The layout test rounds the same way, which
            // lets it compare integer samples exactly.
            const uint16_t w = uint16_t(std::lround(v * 65535));
            std::memcpy(buf.data() + i * 2, &w, 2);
        } else {
            buf[i] = uint8_t(std::lround(v * 255));
        }
    };
    bool ok = true;
    if (f.tiled) {
        // TIFF requires tile sides that are multiples of 16. A 37 x 21 picture therefore takes 3
        // columns and 2 rows of tiles, the last ones partly outside the picture.
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(size_t(16) * 16 * parPixel * octets);
        for (int p = 0; p < plans && ok; ++p)
            for (int ty = 0; ty < f.height && ok; ty += 16)
                for (int tx = 0; tx < f.width && ok; tx += 16) {
                    // The buffer is reused, so without this the part of an edge tile outside the
                    // picture would keep samples of the previous tile.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < 16; ++y)
                        for (int x = 0; x < 16; ++x)
                            for (int c = 0; c < parPixel; ++c)
                                if (tx + x < f.width && ty + y < f.height)
                                    remplir(tile, tx + x, ty + y, f.planar ? p : c, size_t(y * 16 + x) * parPixel + c);
                    // The position is given in pixels of the picture and not as a tile number, and
                    // the last argument selects the plane.
                    ok = TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) >= 0;
                }
    } else {
        std::vector<uint8_t> row(size_t(f.width) * parPixel * octets);
        // Planes form the outer loop and rows go from top to bottom, because compressed scanlines
        // have to be written in order within each plane.
        for (int p = 0; p < plans && ok; ++p)
            for (int y = 0; y < f.height && ok; ++y) {
                for (int x = 0; x < f.width; ++x)
                    for (int c = 0; c < parPixel; ++c) remplir(row, x, y, f.planar ? p : c, size_t(x) * parPixel + c);
                ok = TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p)) == 1;
            }
    }
    // Reached after a failed write as well, so the file is closed in both cases.
    TIFFClose(t);
    return ok;
}

// A baseline JPEG of flat colour, optionally with an EXIF orientation.
bool imageFileTestJpeg(const std::string& path, int w, int h, int orientation) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs the input colour space and component count set just above, and must come before the
    // quality call, whose tables it would otherwise replace.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (orientation > 0) {
        // "Exif\0\0", little-endian TIFF header, one IFD entry: Orientation.
        const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0,
                                1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
        // Markers written by hand are accepted only between jpeg_start_compress and the first
        // scanline. APP1 is the segment where EXIF data live.
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif, sizeof exif);
    }
    std::vector<uint8_t> row(size_t(w) * 3);
    while (c.next_scanline < c.image_height) {
        // Only the stored top-left quarter is strong in both red (220) and blue (200). The others
        // drop to 20 in red, 30 in blue or both, so finding that quarter in the result tells which
        // way the picture was turned.
        for (int x = 0; x < w; ++x) {
            row[size_t(x) * 3] = uint8_t(x < w / 2 ? 220 : 20);  // left half red-ish: shows turns
            row[size_t(x) * 3 + 1] = 60;
            row[size_t(x) * 3 + 2] = uint8_t(c.next_scanline < unsigned(h) / 2 ? 200 : 30);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
    return true;
}

std::vector<uint8_t> imageFileTestBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(ImageFileTest, TiffLayouts) {
    TempFolder dir;
    // Gives multiples of 1/16 from 0 to 1. The steps 3, 7 and 11 are not multiples of 17, so
    // neighbours in x, y and channel differ, and a swapped channel or shifted row shows up. For x
    // = 5, y = 3, c = 1: 47 % 17 = 13, so 0.8125, stored as 207 in 8 bits.
    auto motif = [](int x, int y, int c) { return (x * 3 + y * 7 + c * 11) % 17 / 16.0; };
    struct Case {
        const char* name;
        TiffFixture f;
        ImageLue::Modele modele;
        int bits;
    };
    std::vector<Case> cases;
    cases.push_back({"rgb 8 strips", {}, ImageLue::Rvb, 8});
    cases.push_back({"rgb 16 tiles", {}, ImageLue::Rvb, 16});
    cases.back().f.bits = 16;
    cases.back().f.tiled = true;
    // Neither side is a multiple of 16, so the right and bottom tiles are cut by the edge of the
    // picture.
    cases.back().f.width = 37;
    cases.back().f.height = 21;
    cases.push_back({"rgb 8 planar", {}, ImageLue::Rvb, 8});
    cases.back().f.planar = true;
    cases.push_back({"rgba drops alpha", {}, ImageLue::Rvb, 8});
    // Four samples are stored and three expected back. The index below then steps by 3, so an
    // alpha left in the buffer would shift every pixel after the first.
    cases.back().f.spp = 4;
    cases.push_back({"grey 16", {}, ImageLue::Gris, 16});
    cases.back().f.spp = 1;
    cases.back().f.bits = 16;
    cases.back().f.photometric = PHOTOMETRIC_MINISBLACK;
    cases.push_back({"cmyk 8", {}, ImageLue::Cmjn, 8});
    cases.back().f.spp = 4;
    cases.back().f.photometric = PHOTOMETRIC_SEPARATED;
    cases.push_back({"rgb float", {}, ImageLue::Rvb, 32});
    cases.back().f.bits = 32;
    cases.back().f.floats = true;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.f.value = motif;
        const std::string path = dir.file(std::string(c.name) + ".tif");
        ASSERT_TRUE(imageFileTestTiff(path, c.f));
        std::string error;
        auto img = lireImageFichier(path, &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->width, c.f.width);
        EXPECT_EQ(img->height, c.f.height);
        EXPECT_EQ(img->modele, c.modele);
        EXPECT_EQ(img->bits, c.bits);
        EXPECT_FALSE(img->vide());
        // None of these fixtures sets a profile, so the reader must report that no colour space
        // was given instead of assuming one.
        EXPECT_EQ(img->espace, ImageLue::Aucun);
        // The model's numeric value is used as the number of channels in the decoded buffer.
        const int ch = int(c.modele);
        for (int y = 0; y < c.f.height; y += 3)
            for (int x = 0; x < c.f.width; x += 5)
                for (int k = 0; k < ch; ++k) {
                    // Decoded samples are expected interleaved and without row padding, whatever
                    // the file's layout, planar and tiled included.
                    const size_t i = (size_t(y) * c.f.width + x) * ch + k;
                    const double v = motif(x, y, k);
                    if (c.bits == 8) {
                        EXPECT_EQ(img->octets[i], std::lround(v * 255));
                    } else if (c.bits == 16) {
                        EXPECT_EQ(img->mots[i], std::lround(v * 65535));
                    } else {
                        EXPECT_FLOAT_EQ(img->flottants[i], float(v));
                    }
                }
    }
}

TEST(ImageFileTest, OrientationOfTiffAndJpeg) {
    TempFolder dir;
    // Orientation 6 (turned 90 degrees clockwise): a 6 x 4 picture comes
    // upright as 4 x 6, its top-left pixel at the top right.
    TiffFixture f;
    f.orientation = 6;
    // One white pixel at the stored origin, black elsewhere: where it lands identifies the turn.
    f.value = [](int x, int y, int) { return x == 0 && y == 0 ? 1.0 : 0.0; };
    ASSERT_TRUE(imageFileTestTiff(dir.file("o6.tif"), f));
    std::string error;
    auto tif = lireImageFichier(dir.file("o6.tif"), &error);
    ASSERT_TRUE(tif) << error;
    EXPECT_EQ(tif->width, 4);
    EXPECT_EQ(tif->height, 6);
    EXPECT_TRUE(tif->orientationPropre);
    // Pixel 3 of the first row, the last of the 4 columns, times 3 channels.
    EXPECT_EQ(tif->octets[3 * 3], 255);  // (3, 0)
    EXPECT_EQ(tif->octets[0], 0);

    struct Case {
        int orientation;
        int width, height;
        bool own;
    };
    // 0 writes no EXIF at all and 1 asks for no turn, so both report no orientation of their own.
    // Values 5, 6 and 8 swap the sides, and 3 turns by 180 degrees and keeps them.
    const Case cases[] = {{0, 64, 32, false}, {1, 64, 32, false}, {3, 64, 32, true}, {6, 32, 64, true},
                          {8, 32, 64, true}, {5, 32, 64, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const std::string path = dir.file("o" + std::to_string(c.orientation) + ".jpg");
        ASSERT_TRUE(imageFileTestJpeg(path, 64, 32, c.orientation));
        auto jpg = lireImageFichier(path, &error);
        ASSERT_TRUE(jpg) << error;
        EXPECT_EQ(jpg->width, c.width);
        EXPECT_EQ(jpg->height, c.height);
        EXPECT_EQ(jpg->orientationPropre, c.own);
        // Where the stored top-left corner (strong red, strong blue) went.
        const int cx = c.orientation == 3 || c.orientation == 6 ? c.width - 1 : 0;
        // 3 sends the stored corner to the bottom right, 6 to the top right and 8 to the bottom
        // left. 5 mirrors across the diagonal, which leaves the corner in place.
        const int cy = c.orientation == 3 || c.orientation == 8 ? c.height - 1 : 0;
        const uint8_t* p = jpg->octets.data() + (size_t(cy) * c.width + cx) * 3;
        // The limits lie below the stored 220 and 200 to leave room for JPEG loss, but far above
        // the 20 and 30 of the other quarters.
        EXPECT_GT(p[0], 180);
        EXPECT_GT(p[2], 160);
    }
}

TEST(ImageFileTest, EmbeddedColourSpaces) {
    ARL_REQUIRE_TESTDATA();
    struct Case {
        std::string path;
        ImageLue::Espace espace;
        ImageLue::Modele modele;
    };
    const auto d = testdecode::testdata();
    const Case cases[] = {
        {(d / "jpeg/Apple_iPhone_13_Pro_IMG_8568.JPG").string(), ImageLue::Icc, ImageLue::Rvb},
        {(d / "jpeg/Nikon_D90_DSC_0010.JPG").string(), ImageLue::Aucun, ImageLue::Rvb},
        {(d / "luts/haldclut/Hald_CLUT_Identity_12.png").string(), ImageLue::Icc, ImageLue::Rvb},
        {(d / "luts/haldclut/Polaroid_665_3.png").string(), ImageLue::SrgbNomme, ImageLue::Gris},
        {(d / "luts/haldclut/Kodak_T-Max_400.png").string(), ImageLue::Gamma, ImageLue::Gris},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto img = lireImageFichier(c.path, &error);
        ASSERT_TRUE(img) << error;
        EXPECT_EQ(img->espace, c.espace);
        EXPECT_EQ(img->modele, c.modele);
        // Profile bytes are expected to be kept for Gamma as well as for Icc. Only a named sRGB or
        // no colour space at all leaves them empty.
        EXPECT_EQ(img->icc.empty(), c.espace == ImageLue::Aucun || c.espace == ImageLue::SrgbNomme);
    }
}

TEST(ImageFileTest, ReducedReadingFitsTheLongSide) {
    ARL_REQUIRE_TESTDATA();
    std::string error;
    // 4608 x 3072 stored, turned 270 degrees by its EXIF orientation.
    const std::string nikon = (testdecode::testdata() / "jpeg/Nikon_D3100_DSC_0007.JPG").string();
    auto small = lireImageFichier(nikon, &error, 512);
    ASSERT_TRUE(small) << error;
    // The limit applies to the longer side of the upright picture: 3072 x 512 / 4608 = 341.3,
    // hence 341.
    EXPECT_EQ(small->width, 341);
    EXPECT_EQ(small->height, 512);
    // A limit of 0 asks for the full size.
    auto full = lireImageFichier(nikon, &error, 0);
    ASSERT_TRUE(full) << error;
    EXPECT_EQ(full->width, 3072);
    EXPECT_EQ(full->height, 4608);
}

// A raised row token of the reading thread stops a JPEG decode with
// RowsCancelled (as parallelForRows would); a token left down, or none, reads
// the same picture.
TEST(ImageFileTest, JpegDecodeStopsOnTheThreadsRowToken) {
    ARL_REQUIRE_TESTDATA();
    const std::string nikon = (testdecode::testdata() / "jpeg/Nikon_D3100_DSC_0007.JPG").string();
    std::string error;
    // The reference picture, read with no token installed on this thread.
    const auto free = lireImageFichier(nikon, &error, 0);
    ASSERT_TRUE(free) << error;
    CancelToken down, raised;
    raised.cancel();
    {
        // The token is in force on this thread until the end of the block, so each reading needs
        // its own scope.
        const engine::ScopedRowCancel polled(&down);
        const auto read = lireImageFichier(nikon, &error, 0);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->octets, free->octets);
    }
    {
        const engine::ScopedRowCancel polled(&raised);
        EXPECT_THROW(lireImageFichier(nikon, &error, 0), engine::RowsCancelled);
    }
    // Checked after the exception has left the scope: the raised token must no longer apply, or
    // later work on this thread would be cancelled too.
    EXPECT_FALSE(engine::rowCancelRaised());
}

TEST(ImageFileTest, SimpleFormatsThroughQt) {
    // A 2 x 1 binary PPM: red, then blue.
    const std::vector<uint8_t> ppm = {'P', '6', '\n', '2', ' ', '1', '\n', '2', '5', '5', '\n', 255, 0, 0, 0, 0, 255};
    std::string error;
    // No file name is passed, so the format has to be recognised from the bytes.
    auto img = lireImageMemoire(ppm, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 2);
    EXPECT_EQ(img->height, 1);
    EXPECT_EQ(img->modele, ImageLue::Rvb);
    // Comparing the whole buffer also shows that the row is exactly 6 bytes, with no padding at
    // its end.
    EXPECT_EQ(img->octets, (std::vector<uint8_t>{255, 0, 0, 0, 0, 255}));
}

// A DNG that LibRaw did not open (a newer camera, a foreign extension) is no
// rendered picture: its first directory is at best the small preview.
TEST(ImageFileTest, DngContainerIsRefusedNotReadAsItsPreview) {
    TempFolder dir;
    const std::string chemin = dir.file("preview.gpr");
    TIFF* t = TIFFOpen(chemin.c_str(), "w");
    ASSERT_NE(t, nullptr);
    const uint8_t version[4] = {1, 4, 0, 0};
    // Marks the directory as a reduced image. It is otherwise a complete 16 x 12 RGB TIFF, which a
    // plain TIFF reader could return as if it were the photo.
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 12);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 12);
    // The DNG version tag is what makes this TIFF a DNG, and with it the readable picture inside
    // must be refused.
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    std::vector<uint8_t> ligne(16 * 3, 128);
    for (uint32_t y = 0; y < 12; ++y) ASSERT_EQ(TIFFWriteScanline(t, ligne.data(), y, 0), 1);
    TIFFClose(t);
    std::string error;
    EXPECT_FALSE(lireImageFichier(chemin, &error));
    EXPECT_EQ(error, "fichier RAW (DNG) non pris en charge : LibRaw ne sait pas le décoder");
    // The same refusal is needed when only the bytes are given and no extension can help.
    EXPECT_FALSE(lireImageMemoire(imageFileTestBytes(chemin), &error));
}

TEST(ImageFileTest, ReadErrors) {
    TempFolder dir;
    std::string error;
    EXPECT_FALSE(lireImageFichier(dir.file("absent.jpg"), &error));
    EXPECT_EQ(error, "fichier introuvable ou illisible : " + dir.file("absent.jpg"));
    // A directory exists but is no file to read. Only the refusal is checked, not its wording.
    EXPECT_FALSE(lireImageFichier(dir.path().string(), &error));

    ASSERT_TRUE(imageFileTestJpeg(dir.file("ok.jpg"), 64, 32, 0));
    auto bytes = imageFileTestBytes(dir.file("ok.jpg"));
    std::vector<uint8_t> tete(bytes.begin(), bytes.begin() + 40);  // markers cut short
    EXPECT_FALSE(lireImageMemoire(tete, &error));
    // rfind with position 0 tests for a prefix. What follows it comes from the library and is left
    // free.
    EXPECT_EQ(error.rfind("JPEG illisible : ", 0), 0u) << error;

    // The signature and the start of a header chunk that announces 13 bytes and holds none.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    EXPECT_FALSE(lireImageMemoire(png, &error));
    EXPECT_EQ(error.rfind("PNG illisible : ", 0), 0u) << error;

    std::vector<uint8_t> texte = {'b', 'o', 'n', 'j', 'o', 'u', 'r'};
    EXPECT_FALSE(lireImageMemoire(texte, &error));
    EXPECT_EQ(error, "format d'image non pris en charge");
    // The header declares 4 x 4 RGB pixels, which need 48 bytes, and only 2 follow.
    std::vector<uint8_t> ppmCourt = {'P', '6', '\n', '4', ' ', '4', '\n', '2', '5', '5', '\n', 1, 2};
    EXPECT_FALSE(lireImageMemoire(ppmCourt, &error));
    EXPECT_FALSE(error.empty());  // Qt's reader's own text

    // A JPEG cut in its scan still gives the rows it holds (libjpeg pads
    // the rest), as other readers do.
    ASSERT_TRUE(imageFileTestJpeg(dir.file("grand.jpg"), 640, 320, 0));
    const auto grand = imageFileTestBytes(dir.file("grand.jpg"));
    // Keeps the first three quarters of the bytes, which leaves the headers whole and cuts the
    // compressed rows.
    std::vector<uint8_t> moitie(grand.begin(), grand.begin() + std::ptrdiff_t(grand.size() * 3 / 4));
    auto partiel = lireImageMemoire(moitie, &error);
    ASSERT_TRUE(partiel) << error;
    // The declared width must survive the cut. Sample values are not compared, as the missing rows
    // are filled in by the decoder.
    EXPECT_EQ(partiel->width, 640);
}

}  // namespace
}  // namespace vantorel
