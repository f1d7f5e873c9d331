/*
 * Checks how ICC profiles are loaded, compared and applied, and how a linear image becomes display
 * bytes. The loaders for export and for proofing get the same files and must accept or refuse them
 * with exact French messages. The conversion tests then pass raw profile bytes and small pictures
 * through convertirVersProfil and look at the samples. Most tests read profiles installed on the
 * system and skip when these are absent; damaged or unusual ones are written to a temporary
 * folder.
 */
#include "engine/color/color_transform.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel {
namespace {

using testdecode::TempFolder;

const std::string kColord = "/usr/share/color/icc/colord/";
const std::string kGhostscript = "/usr/share/color/icc/ghostscript/";
const std::string kIccFree = "/usr/share/color/icc/";

// A file that cannot be opened gives an empty vector and no error, which is why the tests check
// that the profiles are installed before calling this.
std::vector<uint8_t> colorTestRead(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed when the function returns, so the loader called next sees the
// complete file.
void colorTestWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bytes of a profile built with Little CMS and given another class, or
// an empty RGB display profile without any tag.
std::vector<uint8_t> colorTestCrafted(cmsProfileClassSignature classe, bool empty = false) {
    // The sRGB profile is a sound base: once its class is changed, only the class can cause a
    // refusal. The placeholder carries no tags.
    cmsHPROFILE h = empty ? cmsCreateProfilePlaceholder(nullptr) : cmsCreate_sRGBProfile();
    cmsSetDeviceClass(h, classe);
    if (empty) {
        // The placeholder must still declare RGB and XYZ, so that it passes the checks on class
        // and colour space and is refused only because no conversion can be built from it.
        cmsSetColorSpace(h, cmsSigRgbData);
        cmsSetPCS(h, cmsSigXYZData);
    }
    cmsUInt32Number n = 0;
    // Called twice: with a null buffer Little CMS only reports the size needed, then the second
    // call fills a buffer of that size.
    cmsSaveProfileToMem(h, nullptr, &n);
    std::vector<uint8_t> out(n);
    cmsSaveProfileToMem(h, out.data(), &n);
    cmsCloseProfile(h);
    return out;
}

// A single file stands for the whole set, although the tests also read the ghostscript folder and
// the plain icc folder.
bool colorTestProfilesInstalled() { return std::filesystem::exists(kColord + "sRGB.icc"); }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on.
#define ARL_REQUIRE_PROFILES() \
    if (!colorTestProfilesInstalled()) GTEST_SKIP() << "Debian colour profiles absent (colord-data)"

TEST(ColorTransformTest, ProfileLoaderRefusals) {
    ARL_REQUIRE_PROFILES();
    TempFolder dir;
    // An ICC file starts with a 128-byte header and a 4-byte tag count, so 131 bytes is one short
    // of the smallest possible profile.
    std::vector<uint8_t> trunc131(131, 0);
    colorTestWrite(dir.file("court.icc"), trunc131);
    // The first four bytes hold the profile size, high byte first. Here they announce 300 bytes in
    // a file of 200.
    std::vector<uint8_t> declare300(200, 0);
    declare300[2] = 0x01;  // 300 = 0x12C
    declare300[3] = 0x2C;
    colorTestWrite(dir.file("annonce.icc"), declare300);
    // The size field says 200, the true length, so the size check passes and the refusal must come
    // from the contents, where the header signature is missing.
    std::vector<uint8_t> garbage(200, 'x');
    garbage[0] = garbage[1] = garbage[2] = 0;
    garbage[3] = 200;
    colorTestWrite(dir.file("texte.icc"), garbage);
    colorTestWrite(dir.file("scanner.icc"), colorTestCrafted(cmsSigInputClass));
    colorTestWrite(dir.file("liaison.icc"), colorTestCrafted(cmsSigLinkClass));
    colorTestWrite(dir.file("vide.icc"), colorTestCrafted(cmsSigDisplayClass, true));
    ASSERT_EQ(::mkfifo(dir.file("tube.icc").c_str(), 0600), 0);  // refused at once, never waited on
    // /dev/zero never ends, so a loader that read up to the end of the file would not return. The
    // link must be refused for what it points to.
    ASSERT_EQ(::symlink("/dev/zero", dir.file("zero.icc").c_str()), 0);

    struct Case {
        std::string path;
        std::string exportMessage;  // empty: accepted
        std::string proofMessage;
    };
    // The two loaders share the messages for unreadable files and end differently where the
    // purpose is named. They part on colour space: CMYK and grey profiles are refused for export
    // but accepted for proofing, hence the empty third field. Lab and XYZ are refused by both, and
    // the last case is accepted by both.
    const Case cases[] = {
        {"", "Aucun fichier de profil ICC n'a été choisi.", "Aucun fichier de profil ICC n'a été choisi."},
        {dir.file("absent.icc"), "Le profil absent.icc est introuvable ou illisible.",
         "Le profil absent.icc est introuvable ou illisible."},
        {dir.file("tube.icc"), "Le profil tube.icc est introuvable ou illisible.",
         "Le profil tube.icc est introuvable ou illisible."},
        {dir.file("zero.icc"), "Le profil zero.icc est introuvable ou illisible.",
         "Le profil zero.icc est introuvable ou illisible."},
        {dir.path().string(), "Le profil " + dir.path().filename().string() + " est introuvable ou illisible.",
         "Le profil " + dir.path().filename().string() + " est introuvable ou illisible."},
        {dir.file("court.icc"), "Le profil court.icc est tronqué ou corrompu, il ne peut pas servir à l'export.",
         "Le profil court.icc est tronqué ou corrompu, il ne peut pas servir à l'épreuvage."},
        {dir.file("annonce.icc"), "Le profil annonce.icc est tronqué ou corrompu, il ne peut pas servir à l'export.",
         "Le profil annonce.icc est tronqué ou corrompu, il ne peut pas servir à l'épreuvage."},
        {dir.file("texte.icc"), "texte.icc n'est pas un profil ICC valide (fichier corrompu ou d'un autre type).",
         "texte.icc n'est pas un profil ICC valide (fichier corrompu ou d'un autre type)."},
        {dir.file("scanner.icc"),
         "scanner.icc est un profil d'entrée. Seul un profil d'écran ou de sortie peut servir à l'export.",
         "scanner.icc est un profil d'entrée. Seul un profil d'écran ou de sortie peut servir à l'épreuvage."},
        {dir.file("liaison.icc"),
         "liaison.icc est un profil de liaison. Seul un profil d'écran ou de sortie peut servir à l'export.",
         "liaison.icc est un profil de liaison. Seul un profil d'écran ou de sortie peut servir à l'épreuvage."},
        {kIccFree + "CineLogCurve.icc",
         "CineLogCurve.icc est un profil abstrait. Seul un profil d'écran ou de sortie peut servir à l'export.",
         "CineLogCurve.icc est un profil abstrait. Seul un profil d'écran ou de sortie peut servir à l'épreuvage."},
        {kColord + "Crayons.icc",
         "Crayons.icc est un profil de couleurs nommées. Seul un profil d'écran ou de sortie peut servir à l'export.",
         "Crayons.icc est un profil de couleurs nommées. Seul un profil d'écran ou de sortie peut servir à "
         "l'épreuvage."},
        {kIccFree + "ITULab.icc",
         "ITULab.icc est un profil d'espace colorimétrique. Seul un profil d'écran ou de sortie peut servir à "
         "l'export.",
         "ITULab.icc est un profil d'espace colorimétrique. Seul un profil d'écran ou de sortie peut servir à "
         "l'épreuvage."},
        {kGhostscript + "default_cmyk.icc",
         "default_cmyk.icc décrit un espace CMJN. L'export écrit des fichiers RGB, ce profil est refusé.", ""},
        {kIccFree + "Gray.icc",
         "Gray.icc décrit un espace en niveaux de gris. L'export écrit des fichiers RGB, ce profil est refusé.", ""},
        {kIccFree + "LCMSLABI.ICM",
         "LCMSLABI.ICM décrit un espace Lab. L'export écrit des fichiers RGB, ce profil est refusé.",
         "LCMSLABI.ICM décrit un espace Lab. L'épreuvage accepte les profils RGB, CMJN ou en niveaux de gris."},
        {kIccFree + "LCMSXYZI.ICM",
         "LCMSXYZI.ICM décrit un espace autre que RGB. L'export écrit des fichiers RGB, ce profil est refusé.",
         "LCMSXYZI.ICM décrit un espace autre que RGB. L'épreuvage accepte les profils RGB, CMJN ou en niveaux de "
         "gris."},
        {dir.file("vide.icc"),
         "Le profil vide.icc est incomplet ou corrompu, aucune conversion ne peut en être tirée.",
         "Le profil vide.icc est incomplet ou corrompu, aucune conversion ne peut en être tirée."},
        {kColord + "AdobeRGB1998.icc", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto sortie = ColorTransform::lireProfilSortie(c.path, &error);
        EXPECT_EQ(bool(sortie), c.exportMessage.empty());
        // The message is compared only for a refusal; after a success the content of error is not
        // looked at.
        EXPECT_EQ(c.exportMessage.empty() ? "" : error, c.exportMessage);
        // Cleared so that a message left by the export loader cannot pass for one from the
        // proofing loader.
        error.clear();
        auto epreuve = ColorTransform::lireProfilEpreuve(c.path, &error);
        EXPECT_EQ(bool(epreuve), c.proofMessage.empty());
        EXPECT_EQ(c.proofMessage.empty() ? "" : error, c.proofMessage);
    }
}

TEST(ColorTransformTest, ProfileWithAnAccentedNameLoadsFromItsBytes) {
    ARL_REQUIRE_PROFILES();
    TempFolder dir;
    // Linux keeps names as they were written (here composed): the profile
    // must be read as named, not through a decomposed spelling.
    const std::string name = dir.file("Écran calibré – café.icc");
    // The content is copied from an installed profile, so only the file name is unusual and a
    // failure points to the path handling.
    const auto bytes = colorTestRead(kColord + "SwappedRedAndGreen.icc");
    colorTestWrite(name, bytes);
    std::string error;
    auto p = ColorTransform::lireProfilSortie(name, &error);
    ASSERT_TRUE(p) << error;
    // The loaded profile keeps the bytes of the file unchanged, not a version saved again by the
    // colour library.
    EXPECT_EQ(p->octets, bytes);
    EXPECT_EQ(p->description, "Rouge et vert inversés");

    auto adobe = ColorTransform::lireProfilEpreuve(kColord + "AdobeRGB1998.icc", &error);
    ASSERT_TRUE(adobe) << error;
    // The description comes from inside the profile, not from its file name. French text is
    // expected for the two colord profiles and English for the ghostscript one.
    EXPECT_EQ(adobe->description, "Compatible avec Adobe RVB (1998)");
    auto cmyk = ColorTransform::lireProfilEpreuve(kGhostscript + "default_cmyk.icc", &error);
    ASSERT_TRUE(cmyk) << error;
    EXPECT_EQ(cmyk->description, "Artifex CMYK SWOP Profile");
}

TEST(ColorTransformTest, GamutInclusion) {
    ARL_REQUIRE_PROFILES();
    const auto srgb = colorTestRead(kColord + "sRGB.icc");
    const auto prophoto = colorTestRead(kColord + "ProPhotoRGB.icc");
    const auto adobe = colorTestRead(kColord + "AdobeRGB1998.icc");
    // The first profile is the one that must fit inside the second, so swapping the arguments
    // changes the answer: sRGB fits in ProPhoto, but not the reverse.
    EXPECT_TRUE(ColorTransform::gamutContenu(srgb, prophoto, 0.001));
    EXPECT_TRUE(ColorTransform::gamutContenu(srgb, adobe, 0.001));
    EXPECT_FALSE(ColorTransform::gamutContenu(prophoto, srgb, 0.001));
    EXPECT_FALSE(ColorTransform::gamutContenu(adobe, srgb, 0.001));
    // A gamut counts as contained in itself; equal borders are not a failure.
    EXPECT_TRUE(ColorTransform::gamutContenu(srgb, srgb, 0.001));
    // Bytes that are not a profile give false on either side. A false result therefore does not
    // prove that the gamut is larger.
    EXPECT_FALSE(ColorTransform::gamutContenu({}, srgb, 0.001));
    EXPECT_FALSE(ColorTransform::gamutContenu(srgb, std::vector<uint8_t>(200, 7), 0.001));
}

ImageRgb colorTestPicture(int w, int h) {
    ImageRgb img;
    img.width = w;
    img.height = h;
    // The cast comes first so that the whole product is computed as size_t rather than int.
    img.rgb8.resize(size_t(w) * h * 3);
    // A fixed pattern that differs between neighbouring samples, starting 0, 7, 14, 22, so that a
    // shifted pixel or row shows up in the comparisons.
    for (size_t i = 0; i < img.rgb8.size(); ++i) img.rgb8[i] = uint8_t((i * 7 + i / 3) % 256);
    // The two resolutions differ, so exchanging the axes would be noticed.
    img.dotsPerMeterX = 11811;
    img.dotsPerMeterY = 5906;
    return img;
}

TEST(ColorTransformTest, ConversionAppliesTheSourceProfile) {
    ARL_REQUIRE_PROFILES();
    const auto srgb = colorTestRead(kColord + "sRGB.icc");
    const auto swapped = colorTestRead(kColord + "SwappedRedAndGreen.icc");
    ImageRgb rouge;
    rouge.width = 2;
    rouge.height = 1;
    // One pure red pixel and one mid grey: the red shows which primaries were used, and the grey
    // must stay neutral under either profile.
    rouge.rgb8 = {255, 0, 0, 128, 128, 128};
    std::string error;
    // A deliberately wrong profile: its red lands on sRGB green.
    ImageRgb out = ColorTransform::convertirVersProfil(rouge, swapped, srgb, ColorTransform::RelativeCompensee, 8, &error);
    ASSERT_FALSE(out.isNull()) << error;
    // The margins of two levels allow for rounding in the conversion. If the source profile were
    // ignored, red would stay in the first channel.
    EXPECT_LE(out.rgb8[0], 2);
    EXPECT_GE(out.rgb8[1], 253);
    EXPECT_LE(out.rgb8[2], 2);
    EXPECT_NEAR(out.rgb8[3], 128, 1);

    // Converting from a profile to itself may move a sample by one level at most.
    ImageRgb same = ColorTransform::convertirVersProfil(rouge, srgb, srgb, ColorTransform::Perceptuelle, 8, &error);
    ASSERT_FALSE(same.isNull()) << error;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(same.rgb8[i], rouge.rgb8[i], 1) << i;

    // 7 is not one of the named intents used in these tests; the conversion must still succeed
    // with it.
    ImageRgb wide = ColorTransform::convertirVersProfil(rouge, srgb, srgb, ColorTransform::IntentionRendu(7), 16, &error);
    ASSERT_FALSE(wide.isNull()) << error;
    EXPECT_EQ(wide.bits, 16);
    // 16-bit output has four samples per pixel, so two pixels take 8. The fourth, at indexes 3 and
    // 7, is filled with 65535, and code that walks the buffer must step by 4, not by 3.
    ASSERT_EQ(wide.rgbx16.size(), 8u);
    EXPECT_EQ(wide.rgbx16[3], 65535);
    EXPECT_EQ(wide.rgbx16[7], 65535);
    EXPECT_GE(wide.rgbx16[0], 65400);

    // 16-bit input converts back to 8 bits.
    ImageRgb back = ColorTransform::convertirVersProfil(wide, srgb, srgb, ColorTransform::RelativeCompensee, 8, &error);
    ASSERT_FALSE(back.isNull()) << error;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(back.rgb8[i], rouge.rgb8[i], 1) << i;
}

TEST(ColorTransformTest, ConversionRefusals) {
    ARL_REQUIRE_PROFILES();
    const auto srgb = colorTestRead(kColord + "sRGB.icc");
    const auto cmyk = colorTestRead(kGhostscript + "default_cmyk.icc");
    std::string error;
    // Both profiles are valid here, so the refusal can only come from the empty image.
    EXPECT_TRUE(ColorTransform::convertirVersProfil(ImageRgb{}, srgb, srgb, ColorTransform::Perceptuelle, 8, &error)
                    .isNull());
    EXPECT_EQ(error, "Image vide.");
    const ImageRgb img = colorTestPicture(3, 2);
    // An unreadable source and an unreadable destination give the same message, so the text does
    // not tell which profile was at fault.
    EXPECT_TRUE(ColorTransform::convertirVersProfil(img, {}, srgb, ColorTransform::Perceptuelle, 8, &error).isNull());
    EXPECT_EQ(error, "Profil illisible par lcms2.");
    EXPECT_TRUE(ColorTransform::convertirVersProfil(img, srgb, std::vector<uint8_t>(300, 1),
                                                    ColorTransform::Perceptuelle, 8, &error)
                    .isNull());
    EXPECT_EQ(error, "Profil illisible par lcms2.");
    // The CMYK profile opens correctly, but its four channels do not fit an RGB result. The
    // failure thus comes at the next stage, building the conversion, with its own message.
    EXPECT_TRUE(ColorTransform::convertirVersProfil(img, srgb, cmyk, ColorTransform::Perceptuelle, 8, &error).isNull());
    EXPECT_EQ(error, "La conversion vers ce profil n'a pas pu être construite.");
}

TEST(ColorTransformTest, ParallelConversionMatchesRowByRow) {
    ARL_REQUIRE_PROFILES();
    const auto adobe = colorTestRead(kColord + "AdobeRGB1998.icc");
    const auto srgb = colorTestRead(kColord + "sRGB.icc");
    // Making this picture smaller could leave the threaded path untested.
    const ImageRgb big = colorTestPicture(700, 160);  // above the threaded threshold
    std::string error;
    const ImageRgb all = ColorTransform::convertirVersProfil(big, adobe, srgb, ColorTransform::Perceptuelle, 16, &error);
    ASSERT_FALSE(all.isNull()) << error;
    // The conversion must carry the resolution over to the new image.
    EXPECT_EQ(all.dotsPerMeterX, 11811);
    EXPECT_EQ(all.dotsPerMeterY, 5906);
    // Steps of 37 sample rows 0, 37, 74, 111 and 148, which keeps the test quick while reaching
    // well down the image.
    for (int y = 0; y < big.height; y += 37) {
        ImageRgb row;
        row.width = big.width;
        row.height = 1;
        // Cuts out row y at three bytes per pixel; the output below is addressed at four samples
        // per pixel.
        row.rgb8.assign(big.rgb8.begin() + size_t(y) * big.width * 3, big.rgb8.begin() + size_t(y + 1) * big.width * 3);
        const ImageRgb one = ColorTransform::convertirVersProfil(row, adobe, srgb, ColorTransform::Perceptuelle, 16, &error);
        ASSERT_FALSE(one.isNull()) << error;
        // Equality is exact: the way rows are shared between threads must not change a single
        // sample.
        EXPECT_TRUE(std::equal(one.rgbx16.begin(), one.rgbx16.end(), all.rgbx16.begin() + size_t(y) * big.width * 4))
            << "row " << y;
    }
}

TEST(ColorTransformTest, LinearToDisplaySrgb) {
    ImageBuffer img;
    img.width = 3;
    img.height = 1;
    img.channels = 3;
    // Black, linear 0.2140 (sRGB 0.5), white.
    img.pixels = {0, 0, 0, 14027, 14027, 14027, 65535, 65535, 65535};
    img.colorState = ImageBuffer::LinearSRGB;
    // 14027 / 65535 is 0.2140, which the sRGB curve encodes as 0.5, that is 127.5 of 255, hence
    // 128 give or take one.
    const auto bytes = ColorTransform::linearToDisplaySRGB(img);
    ASSERT_EQ(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_NEAR(bytes[3], 128, 1);
    EXPECT_EQ(bytes[8], 255);

    // Only pixels tagged as linear sRGB are accepted. Any other state tried here gives an empty
    // result instead of bytes with wrong colours.
    for (auto state : {ImageBuffer::DisplaySRGB, ImageBuffer::LinearRec2020}) {
        ImageBuffer other = img;
        other.colorState = state;
        EXPECT_TRUE(ColorTransform::linearToDisplaySRGB(other).empty());
    }
    // Eight samples where width, height and channels call for nine: the size must be checked
    // before the pixels are read.
    ImageBuffer shortBuffer = img;
    shortBuffer.pixels.pop_back();
    EXPECT_TRUE(ColorTransform::linearToDisplaySRGB(shortBuffer).empty());
    ImageBuffer empty;
    EXPECT_TRUE(ColorTransform::linearToDisplaySRGB(empty).empty());
}

}  // namespace
}  // namespace vantorel
