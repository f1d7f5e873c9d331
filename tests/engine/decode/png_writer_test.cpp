/*
 * Encodes generated pictures with encodePng and decodes them again with lireImageMemoire, so that
 * a sample lost or changed on the way shows up as a mismatch. pngTestSamples makes the samples, as
 * 16-bit values for both depths, and pngVerifier does the reading back and comparing. The other
 * tests require identical bytes under different row pools and row strides, look for the resolution
 * and colour profile in the output, and check that unusable input gives an empty result with a
 * message.
 */
#include "engine/decode/png_writer.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/decode/image_file.h"

namespace vantorel::engine {
namespace {

// Samples with edges, gradients and noise, so that every filter type wins
// somewhere; 16-bit samples use the high byte too.
std::vector<uint16_t> pngTestSamples(int w, int h, int channels, int bits) {
    std::vector<uint16_t> v(std::size_t(w) * h * channels);
    uint32_t etat = 7u;
    const int max = bits == 8 ? 255 : 65535;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                etat = etat * 1664525u + 1013904223u;
                // max / 255 is 1 for 8 bits and 257 for 16, which repeats the byte: 0x12 becomes
                // 0x1212.
                const int base = ((x * 7 + y * 3 + c * 50) % 256) * (max / 255);
                // Noise from -4 to 4, taken from the top byte because the low bits of such a
                // generator repeat after short periods.
                const int bruit = int(etat >> 24) % 9 - 4;
                // A chequerboard of 16-pixel squares, every other one raised by a third of the
                // range (85 for 8 bits), gives the hard edges.
                const int bord = (x / 16 + y / 16) % 2 == 0 ? 0 : max / 3;
                // The sum can leave the range, as in 255 + 4 + 85 = 344 or 0 - 4. Unclamped, it
                // would wrap in the cast.
                v[(std::size_t(y) * w + x) * channels + c] = uint16_t(std::clamp(base + bruit + bord, 0, max));
            }
    return v;
}

// The PNG written, read back with the program's reader, and checked by
// pngcheck where it is installed.
void pngVerifier(const std::vector<uint8_t>& png, const std::vector<uint16_t>& attendu, int w, int h, int channels,
                 int bits) {
    // A failed ASSERT here leaves this helper alone; the calling test carries on with its next
    // case.
    ASSERT_FALSE(png.empty());
    std::string erreur;
    const auto lue = lireImageMemoire(png, &erreur);
    ASSERT_TRUE(lue.has_value()) << erreur;
    ASSERT_EQ(lue->width, w);
    ASSERT_EQ(lue->height, h);
    ASSERT_EQ(lue->bits, bits);
    const int couleurs = channels >= 3 ? 3 : 1;  // the reader drops alpha
    ASSERT_EQ(int(lue->modele), couleurs);
    // Mismatches are counted and reported once, since an expectation per sample could print
    // millions of lines.
    std::size_t faux = 0;
    for (std::size_t p = 0; p < std::size_t(w) * h; ++p)
        for (int c = 0; c < couleurs; ++c) {
            const std::size_t i = p * couleurs + c;
            const uint16_t v = bits == 8 ? lue->octets[i] : lue->mots[i];
            // The two sides advance by different steps when there is alpha: with four channels,
            // red of pixel 10 is sample 30 of the decoded picture but sample 40 of the expected
            // one.
            faux += v != attendu[p * channels + c];
        }
    EXPECT_EQ(faux, 0u);

    if (access("/usr/bin/pngcheck", X_OK) != 0) return;
    // The process id keeps test processes running side by side from overwriting each other's file.
    const auto chemin = std::filesystem::temp_directory_path() / ("arl-png-" + std::to_string(getpid()) + ".png");
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before pngcheck opens it.
    std::ofstream(chemin, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const std::string commande = "/usr/bin/pngcheck -q '" + chemin.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(commande.c_str()), 0) << "pngcheck refuse le fichier";
    std::filesystem::remove(chemin);
}

TEST(PngWriter, DecodesToTheSamePixelsInEveryLayout) {
    struct Case {
        int w, h, channels, bits, level;
    };
    // Rows of a few kilobytes make several strips at every level (0: stored
    // blocks); 1 x 1 and one row the smallest.
    const Case cases[] = {{2000, 700, 3, 8, 4}, {1, 1, 3, 8, 4}, {333, 1, 1, 8, 9},
                          {700, 900, 4, 16, 6}, {3000, 200, 2, 8, 1}, {700, 400, 3, 16, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " c" << k.channels << " b" << k.bits);
        const std::vector<uint16_t> s = pngTestSamples(k.w, k.h, k.channels, k.bits);
        // Narrowing loses nothing for 8-bit cases, whose samples stay within 255. For 16-bit cases
        // this copy isn't used and the samples are passed as they are.
        std::vector<uint8_t> octets(s.begin(), s.end());
        const void* data = k.bits == 8 ? static_cast<const void*>(octets.data()) : s.data();
        std::string erreur;
        const auto png = encodePng({.data = data, .width = k.w, .height = k.h, .channels = k.channels, .bitDepth = k.bits},
                                   {.level = k.level}, &erreur);
        EXPECT_TRUE(erreur.empty()) << erreur;
        pngVerifier(png, s, k.w, k.h, k.channels, k.bits);
    }
}

TEST(PngWriter, SameBytesForAnyParticipantCountAndPaddedRows) {
    const int w = 1500, h = 800;
    const std::vector<uint16_t> s = pngTestSamples(w, h, 3, 8);
    const std::vector<uint8_t> octets(s.begin(), s.end());
    // The same pixels in rows padded to 4600 bytes.
    std::vector<uint8_t> large(std::size_t(4600) * h, 0xAB);
    // Each row has 1500 * 3 = 4500 bytes of pixels and 100 bytes of 0xAB filler. Filler that got
    // into the picture would make the result differ from the unpadded one.
    for (int y = 0; y < h; ++y) std::copy_n(octets.data() + std::size_t(y) * w * 3, w * 3, large.data() + std::size_t(y) * 4600);
    std::vector<uint8_t> un, plusieurs, padded;
    {
        // The pool is declared before the scope that refers to it, so it is destroyed after it.
        // The braces end both before the next pool is set up.
        RowPool pool(0);
        ScopedRowPool scope(pool);
        un = encodePng({.data = octets.data(), .width = w, .height = h});
    }
    {
        RowPool pool(5);
        ScopedRowPool scope(pool);
        plusieurs = encodePng({.data = octets.data(), .width = w, .height = h});
        padded = encodePng({.data = large.data(), .width = w, .height = h, .stride = 4600});
    }
    // Needed before the comparisons, because failed encodings are empty and would compare equal.
    ASSERT_FALSE(un.empty());
    EXPECT_EQ(un, plusieurs);
    EXPECT_EQ(un, padded);
    pngVerifier(un, s, w, h, 3, 8);
}

TEST(PngWriter, WritesResolutionAndProfileChunks) {
    const std::vector<uint8_t> rgb(4 * 4 * 3, 200);
    // A real profile: the reader keeps only what Little CMS accepts.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsUInt32Number taille = 0;
    // With a null buffer the call just reports the size needed; the second call fills the buffer.
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, nullptr, &taille));
    std::vector<uint8_t> icc(taille);
    ASSERT_TRUE(cmsSaveProfileToMem(srgb, icc.data(), &taille));
    cmsCloseProfile(srgb);
    const auto png = encodePng({.data = rgb.data(), .width = 4, .height = 4},
                               {.dotsPerMeterX = 11811, .dotsPerMeterY = 11811, .iccProfile = icc, .iccName = "Test"});
    const std::string texte(png.begin(), png.end());
    const auto phys = texte.find("pHYs");
    ASSERT_NE(phys, std::string::npos);
    // After the four letters of the chunk type come the horizontal resolution in four bytes, high
    // byte first, then the vertical one, then the unit. + 4 + 3 is thus the lowest byte of 11811
    // (0x2E23), that is 0x23, and + 4 + 8 is the unit, where 1 means the metre.
    EXPECT_EQ(static_cast<unsigned char>(texte[phys + 4 + 3]), 11811 & 0xFF);
    EXPECT_EQ(texte[phys + 4 + 8], 1);
    std::string erreur;
    const auto lue = lireImageMemoire(png, &erreur);
    ASSERT_TRUE(lue.has_value()) << erreur;
    EXPECT_EQ(lue->espace, ImageLue::Icc);
    EXPECT_EQ(lue->icc, icc);
}

TEST(PngWriter, RefusesWhatPngCannotHold) {
    // Exactly 2 * 2 * 3 bytes, enough for the valid default layout, so each case below fails
    // through the one thing it changes.
    const std::vector<uint8_t> rgb(12, 0);
    struct Case {
        PngPixels px;
        PngOptions opt;
    };
    // A stride of 3 is shorter than the 6 bytes of a row, level 10 is above the highest of zlib,
    // and PNG allows a profile name of at most 79 bytes.
    const Case cases[] = {
        {{.data = nullptr, .width = 2, .height = 2}, {}},
        {{.data = rgb.data(), .width = 0, .height = 2}, {}},
        {{.data = rgb.data(), .width = 2, .height = 2, .channels = 5}, {}},
        {{.data = rgb.data(), .width = 2, .height = 2, .bitDepth = 12}, {}},
        {{.data = rgb.data(), .width = 2, .height = 2, .stride = 3}, {}},
        {{.data = rgb.data(), .width = 2, .height = 2}, {.level = 10}},
        {{.data = rgb.data(), .width = 2, .height = 2}, {.iccProfile = {1, 2}, .iccName = std::string(80, 'n')}},
    };
    for (const Case& k : cases) {
        std::string erreur;
        EXPECT_TRUE(encodePng(k.px, k.opt, &erreur).empty());
        EXPECT_FALSE(erreur.empty());
    }
}

}  // namespace
}  // namespace vantorel::engine
