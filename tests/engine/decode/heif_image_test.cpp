/*
 * Checks the HEIF reader on one real phone picture and on small files encoded on the spot with
 * libheif. heifTestFichier turns a HeifFixture into file bytes, which the tests pass to
 * lireImageMemoire before probing a few pixels through heifTestEchantillon. The picture is red on
 * one side and blue on the other, so a single sample tells both the orientation and the channel
 * order. Tests that need an encoded file skip themselves when it comes back empty, since HEVC
 * encoding is optional in libheif.
 */
#include "engine/decode/heif_image.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/decode/image_file.h"
#include "engine/decode/rendered_image.h"
#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

struct HeifFixture {
    int width = 64;
    int height = 32;
    int bits = 8;                     // 8 or 10
    heif_orientation orientation = heif_orientation_normal;
    int exifOrientation = 0;          // 0: no EXIF block
    int primaries = 0;                // nclx colour primaries; 0: libheif's default box
};

// Write callback for libheif: appends each block it receives to the vector passed as userdata, so
// the output stays whole even if it comes in several calls.
heif_error heifTestEcrire(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    const auto* d = static_cast<const uint8_t*>(data);
    out->insert(out->end(), d, d + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A HEIC whose left half is red and right half blue, as displayed before the
// orientation; empty when no HEVC encoder is there.
std::vector<uint8_t> heifTestFichier(const HeifFixture& f) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return {};
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encodeur = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encodeur);
    heif_encoder_set_lossy_quality(encodeur, 95);
    heif_image* image = nullptr;
    // Above 8 bits, libheif's interleaved layout takes two bytes per channel, low byte first.
    const bool seize = f.bits > 8;
    heif_image_create(f.width, f.height, heif_colorspace_RGB,
                      seize ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, f.width, f.height, f.bits);
    // The row stride in bytes, filled in by libheif. It can exceed the width times the pixel size,
    // so rows are addressed through it.
    int pas = 0;
    uint8_t* plan = heif_image_get_plane(image, heif_channel_interleaved, &pas);
    // Full scale for the depth: 255 for 8 bits, 1023 for 10.
    const int maxi = (1 << f.bits) - 1;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const bool gauche = x < f.width / 2;
            const int rvb[3] = {gauche ? maxi : 0, 0, gauche ? 0 : maxi};
            for (int c = 0; c < 3; ++c) {
                if (seize) {
                    // At 10 bits, full scale 1023 is stored as 0xFF then 0x03.
                    plan[size_t(y) * pas + (size_t(x) * 3 + c) * 2] = uint8_t(rvb[c] & 0xFF);
                    plan[size_t(y) * pas + (size_t(x) * 3 + c) * 2 + 1] = uint8_t(rvb[c] >> 8);
                } else {
                    plan[size_t(y) * pas + size_t(x) * 3 + c] = uint8_t(rvb[c]);
                }
            }
        }
    heif_color_profile_nclx* nclx = nullptr;
    if (f.primaries != 0) {
        nclx = heif_nclx_color_profile_alloc();
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(f.primaries));
        heif_nclx_color_profile_set_transfer_characteristics(nclx, heif_transfer_characteristic_IEC_61966_2_1);
        heif_nclx_color_profile_set_matrix_coefficients(nclx, heif_matrix_coefficients_ITU_R_BT_601_6);
        nclx->full_range_flag = 1;
        heif_image_set_nclx_color_profile(image, nclx);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = f.orientation;
    // Stays null when primaries is 0, which leaves the choice of colour box to libheif.
    options->output_nclx_profile = nclx;
    // With this workaround on, libheif may leave out the nclx box that the colour space cases
    // depend on.
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    heif_image_handle* poignee = nullptr;
    heif_context_encode_image(ctx, image, encodeur, options, &poignee);
    if (f.exifOrientation != 0) {
        // The "Exif" marker and two zeros, then a big-endian TIFF: its first IFD is at offset 8
        // and holds one entry, tag 0x0112 (orientation), type SHORT, count 1. The value sits in
        // the first two bytes of the value field, high byte first.
        const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12,
                                0, 3, 0, 0, 0, 1, 0, uint8_t(f.exifOrientation), 0, 0, 0, 0, 0, 0, 0, 0};
        heif_context_add_exif_metadata(ctx, poignee, exif, int(sizeof exif));
    }
    std::vector<uint8_t> out;
    heif_writer ecrivain{1, &heifTestEcrire};
    heif_context_write(ctx, &ecrivain, &out);
    heif_image_handle_release(poignee);
    heif_encoding_options_free(options);
    // The options only point to this profile, so it is freed separately, once encoding is over.
    if (nclx != nullptr) heif_nclx_color_profile_free(nclx);
    heif_image_release(image);
    heif_encoder_release(encodeur);
    heif_context_free(ctx);
    // Some libheif versions reset the EXIF orientation when they write the
    // rotation boxes; a phone's file keeps both.
    if (f.exifOrientation != 0) {
        // The entry up to the high byte of its value, nine bytes in all, so the byte at offset 9
        // is the orientation itself. If the pattern is not found, the file is left as written.
        const uint8_t entree[] = {0x01, 0x12, 0, 3, 0, 0, 0, 1, 0};
        auto it = std::search(out.begin(), out.end(), std::begin(entree), std::end(entree));
        if (it != out.end()) *(it + 9) = uint8_t(f.exifOrientation);
    }
    return out;
}

// The decoded sample (0 to 1) at (x, y), channel c.
double heifTestEchantillon(const ImageLue& img, int x, int y, int c) {
    // Rows are packed without padding: in a 32-wide image, (16, 8) channel 2 is at (8 * 32 + 16) *
    // 3 + 2 = 818.
    const size_t i = (size_t(y) * img.width + x) * 3 + c;
    return img.bits == 16 ? img.mots[i] / 65535.0 : img.octets[i] / 255.0;
}

TEST(HeifImageTest, ReadsThePhonesFileAtFullAndReducedSize) {
    ARL_REQUIRE_TESTDATA();
    const std::string chemin = (testdecode::testdata() / "jpeg" / "Apple_iPhone_XR_IMG_3578.HEIC").string();
    std::string erreur;
    const auto img = lireImageFichier(chemin, &erreur);
    ASSERT_TRUE(img) << erreur;
    EXPECT_EQ(img->width, 4032);
    EXPECT_EQ(img->height, 3024);
    EXPECT_EQ(img->bits, 8);
    EXPECT_EQ(img->espace, ImageLue::Icc);
    EXPECT_FALSE(img->orientationPropre);
    // 512 bounds the longer side and the ratio is kept: 3024 * 512 / 4032 = 384.
    const auto petite = lireImageFichier(chemin, &erreur, 512);
    ASSERT_TRUE(petite) << erreur;
    EXPECT_EQ(petite->width, 512);
    EXPECT_EQ(petite->height, 384);
    // Its Display P3 profile is honoured, not taken for sRGB.
    const auto rendue = decoderImageRendue(chemin, engine::PrimairesSortie::Srgb, &erreur);
    ASSERT_TRUE(rendue) << erreur;
    EXPECT_TRUE(rendue->profilValide);
    EXPECT_NE(rendue->descriptionProfil.find("Display P3"), std::string::npos) << rendue->descriptionProfil;
}

// libheif turns the picture by its rotation boxes; the EXIF orientation that
// repeats them must not turn it a second time.
TEST(HeifImageTest, OrientationIsAppliedOnce) {
    HeifFixture f;
    // Both settings describe the same quarter turn clockwise: EXIF value 6 is what the rotation
    // box already says.
    f.orientation = heif_orientation_rotate_90_cw;
    f.exifOrientation = 6;
    const std::vector<uint8_t> octets = heifTestFichier(f);
    if (octets.empty()) GTEST_SKIP() << "no HEVC encoder";
    ASSERT_TRUE(estImageHeif(octets.data(), octets.size()));
    std::string erreur;
    const auto img = lireImageMemoire(octets, &erreur);
    ASSERT_TRUE(img) << erreur;
    // One quarter turn makes 64 x 32 into 32 x 64; a second one would bring back 64 x 32 and fail
    // here.
    ASSERT_EQ(img->width, 32);
    ASSERT_EQ(img->height, 64);
    EXPECT_TRUE(img->orientationPropre);
    // Turned clockwise: the red left half is now on top.
    EXPECT_GT(heifTestEchantillon(*img, 16, 8, 0), 0.8);
    EXPECT_LT(heifTestEchantillon(*img, 16, 8, 2), 0.2);
    // The colour boundary is now at y = 32. Rows 8 and 56 lie far from it, out of reach of the
    // blur that lossy coding leaves around the edge.
    EXPECT_GT(heifTestEchantillon(*img, 16, 56, 2), 0.8);
    EXPECT_LT(heifTestEchantillon(*img, 16, 56, 0), 0.2);
}

TEST(HeifImageTest, DepthAndNclxColourSpaces) {
    struct Case {
        int bits;
        int primaries;
        int attenduBits;
        ImageLue::Espace espace;
    };
    const Case cases[] = {
        {8, heif_color_primaries_ITU_R_BT_709_5, 8, ImageLue::SrgbNomme},
        {10, heif_color_primaries_ITU_R_BT_709_5, 16, ImageLue::SrgbNomme},
        {8, heif_color_primaries_SMPTE_EG_432_1, 8, ImageLue::Icc},  // Display P3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, primaries " + std::to_string(c.primaries));
        HeifFixture f;
        f.bits = c.bits;
        f.primaries = c.primaries;
        const std::vector<uint8_t> octets = heifTestFichier(f);
        // The skip returns from the whole test, not just from this case.
        if (octets.empty()) GTEST_SKIP() << "no HEVC encoder";
        std::string erreur;
        const auto img = lireImageMemoire(octets, &erreur);
        ASSERT_TRUE(img) << erreur;
        EXPECT_EQ(img->width, 64);
        EXPECT_EQ(img->height, 32);
        // The 10-bit file is expected as 16-bit samples stretched to full range. Left unscaled,
        // 1023 would read as about 0.016 and fail the checks below.
        EXPECT_EQ(img->bits, c.attenduBits);
        EXPECT_EQ(img->espace, c.espace);
        // Full scale whatever the depth: saturated red stays near 1.
        EXPECT_GT(heifTestEchantillon(*img, 8, 16, 0), 0.85);
        EXPECT_GT(heifTestEchantillon(*img, 56, 16, 2), 0.85);
        // In Display P3 primaries, a P3 red stays pure; an sRGB red takes
        // some green.
        const auto rendue = interpreterImageRendue(*img, engine::PrimairesSortie::DisplayP3, {}, &erreur);
        ASSERT_TRUE(rendue) << erreur;
        ASSERT_EQ(rendue->image.width, 64);
        // Pixel (8, 16), inside the red half: index (16 * 64 + 8) * 3 = 3096.
        const uint16_t* rouge = rendue->image.pixels.data() + (size_t(16) * 64 + 8) * 3;
        if (c.espace == ImageLue::Icc) {
            EXPECT_GT(rouge[0] / 65535.0, 0.9);
            EXPECT_LT(rouge[1] / 65535.0, 0.015);
        } else {
            // In linear light, sRGB red is about 0.82 red and 0.033 green in Display P3, which
            // fits these two bounds. If the primaries were ignored, it would stay near 1 and 0.
            EXPECT_LT(rouge[0] / 65535.0, 0.88);
            EXPECT_GT(rouge[1] / 65535.0, 0.02);
        }
    }
}

TEST(HeifImageTest, DamagedFilesGiveClearErrors) {
    HeifFixture f;
    std::vector<uint8_t> octets = heifTestFichier(f);
    if (octets.empty()) GTEST_SKIP() << "no HEVC encoder";
    std::string erreur;
    // The first half still opens with the file type box, so the data is recognised as HEIF and the
    // message has to name that format.
    std::vector<uint8_t> tronque(octets.begin(), octets.begin() + std::ptrdiff_t(octets.size() / 2));
    EXPECT_FALSE(lireImageMemoire(tronque, &erreur));
    EXPECT_NE(erreur.find("HEIF"), std::string::npos) << erreur;
    std::vector<uint8_t> tete(octets.begin(), octets.begin() + 40);
    // Cleared so that the previous message cannot satisfy the check that this failure reports one
    // too.
    erreur.clear();
    EXPECT_FALSE(lireImageMemoire(tete, &erreur));
    EXPECT_FALSE(erreur.empty());
    // An AVIF is no HEIF for this reader.
    const uint8_t avif[] = {0, 0, 0, 28, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f', 0, 0, 0, 0,
                            'a', 'v', 'i', 'f', 'm', 'i', 'f', '1', 'm', 'i', 'a', 'f'};
    // The compatible brands include mif1, which HEIC files can carry as well, so that brand alone
    // must not be enough to accept a file.
    EXPECT_FALSE(estImageHeif(avif, sizeof avif));
}

}  // namespace
}  // namespace vantorel
