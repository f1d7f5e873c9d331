/*
 * Checks the lens corrections that RAW files carry: DNG opcode lists, Fujifilm tables and Sony
 * tables, all brought to one CorrectionObjectifFichier with radial polynomials, a centre and a
 * radius. The first tests call the converters directly with built tables; the last two read whole
 * files, hand-made or real, and also compare the line of text that reports the outcome. The source
 * field says where a correction came from: 1 Fujifilm, 2 Sony, 3 DNG, 0 none. A refused correction
 * has to equal a default-built struct, so no coefficient is left behind.
 */
#include "engine/decode/raw/embedded_lens_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "tests/engine/decode/tiff_builder.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;
using testtiff::Builder;
using testtiff::Ifd;
using testtiff::Opcode;
using testtiff::Tag;

using Plan = std::array<double, 6>;
// One plane for all colours: four radial terms, then two tangential ones. With kr0 = 1 the corner
// reads from radius 1 - 0.02 + 0.004 = 0.984, inside the picture.
Opcode warp(double kr0, double kt = 0, double cx = 0.5, double cy = 0.5) {
    return testtiff::warpRectilinear({Plan{kr0, -0.02, 0.004, 0, kt, 0}}, cx, cy);
}
// The gain is 1 + 0.3 r^2 - 0.1 r^4 + 0.02 r^6, so 1.22 at the corner. The 0.3 is what the tests
// look for to recognise this opcode.
Opcode vignette(double cx = 0.5, double cy = 0.5) {
    return testtiff::fixVignetteRadial({0.3, -0.1, 0.02, 0, 0}, cx, cy);
}
std::vector<uint8_t> liste(std::vector<Opcode> ops) { return testtiff::opcodeList(ops); }

TEST(CorrectionDng, OpcodeListsGiveTheirCorrectionOrTheReason) {
    // The planes are red, green, blue with kr0 of 1.01, 1.0 and 0.99, so the expected 1.0 shows
    // that the green one was kept.
    const Opcode troisPlans = testtiff::warpRectilinear(
        {Plan{1.01, -0.03, 0, 0, 0, 0}, Plan{1.0, -0.02, 0.004, 0, 0, 0}, Plan{0.99, -0.01, 0, 0, 0, 0}}, 0.5, 0.5);
    Opcode vignetteCourte = vignette();
    // The opcode needs five coefficients and two centre coordinates, 7 x 8 = 56 bytes; 48 is one
    // number short.
    vignetteCourte.params.resize(48);
    // Coefficients no lens gives: once an all-white picture.
    const Opcode warpEnorme = testtiff::warpRectilinear({Plan{1.0, 1e300, 0, 0, 0, 0}}, 0.5, 0.5);
    // The corner's source radius is 1 + 16 = 17, finite but far outside any picture.
    const Opcode warpFort = testtiff::warpRectilinear({Plan{1.0, 0, 0, 16, 0, 0}}, 0.5, 0.5);
    const Opcode vignetteEnorme = testtiff::fixVignetteRadial({1e300, 0, 0, 0, 0}, 0.5, 0.5);
    // The gain at the corner is 1 - 2 = -1, which would turn the samples negative.
    const Opcode vignetteNegative = testtiff::fixVignetteRadial({-2, 0, 0, 0, 0}, 0.5, 0.5);
    struct Case {
        const char* nom;
        // An absent value means that the file has no such list, which differs from a list with
        // zero opcodes; both end with the same message.
        std::optional<std::vector<uint8_t>> l2, l3;
        int w;
        bool distorsion, vignetage;
        const char* message;
        double kr0;
    } cases[] = {
        {"tiny image", std::nullopt, liste({warp(1.0)}), 1, false, false, "dimensions invalides", 0},
        {"short list", std::vector<uint8_t>{0, 0, 1}, liste({warp(1.0)}), 64, false, false, "liste d'opcodes DNG illisible", 0},
        {"opcode past the end", std::nullopt, std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1}, 64, false, false, "liste d'opcodes DNG illisible", 0},
        {"vignette of 48 bytes", std::nullopt, liste({vignetteCourte}), 64, false, false, "liste d'opcodes DNG illisible", 0},
        {"warp in list 2 only", liste({warp(1.0)}), std::nullopt, 64, false, false, "aucun opcode de correction d'objectif", 0},
        {"warp in list 3", std::nullopt, liste({warp(1.0)}), 64, true, false, "", 1.0},
        {"empty lists", liste({}), liste({}), 64, false, false, "aucun opcode de correction d'objectif", 0},
        {"three planes keep green", std::nullopt, liste({troisPlans}), 64, true, false,
         "plans par canal : geometrie du vert, AC laterale non corrigee", 1.0},
        {"vignette list 2, warp list 3", liste({vignette()}), liste({warp(1.0)}), 64, true, true, "", 1.0},
        {"vignette after the warp", std::nullopt, liste({warp(1.0), vignette()}), 64, true, false,
         "FixVignetteRadial apres la deformation ou d'un autre centre", 1.0},
        {"vignette of another centre", liste({vignette(0.5, 0.6)}), liste({warp(1.0)}), 64, true, false,
         "FixVignetteRadial apres la deformation ou d'un autre centre", 1.0},
        {"kr0 at 0.5", std::nullopt, liste({warp(0.5)}), 64, false, false, "WarpRectilinear hors limites", 0},
        {"kr0 at 0.5 keeps a vignette", liste({vignette()}), liste({warp(0.5)}), 64, false, true, "WarpRectilinear hors limites", 0},
        {"centre outside", std::nullopt, liste({warp(1.0, 0, 1.2)}), 64, false, false, "WarpRectilinear hors limites", 0},
        {"tangential 1e-9", std::nullopt, liste({warp(1.0, 1e-9)}), 64, true, false, "", 1.0},
        {"tangential 2e-9", std::nullopt, liste({warp(1.0, 2e-9)}), 64, false, false, "WarpRectilinear tangentiel non pris en charge", 0},
        {"warp term of 1e300", std::nullopt, liste({warpEnorme}), 64, false, false, "WarpRectilinear hors limites", 0},
        {"corner moved 17 radii", std::nullopt, liste({warpFort}), 64, false, false, "WarpRectilinear hors limites", 0},
        {"vignette of 1e300", std::nullopt, liste({vignetteEnorme}), 64, false, false, "FixVignetteRadial hors limites", 0},
        {"vignette of 1e300 beside a warp", liste({vignetteEnorme}), liste({warp(1.0)}), 64, true, false,
         "FixVignetteRadial hors limites", 1.0},
        {"gain below zero", std::nullopt, liste({vignetteNegative}), 64, false, false, "FixVignetteRadial hors limites", 0},
    };
    // Refusals work at two levels. An unreadable list drops everything, even a good warp in the
    // other list, while an opcode out of limits costs just its own correction and leaves the other
    // one in place. The tangential limit is inclusive: 1e-9 passes and 2e-9 does not.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        std::string message;
        // The optionals become pointers, with null for an absent list. The height is always 48, so
        // the "tiny image" case fails on its width of 1 alone.
        const CorrectionObjectifFichier c =
            correctionDng(k.l2 ? &*k.l2 : nullptr, k.l3 ? &*k.l3 : nullptr, k.w, 48, message);
        // The message is compared for accepted corrections too: empty if all was taken, otherwise
        // naming what was left out.
        EXPECT_EQ(message, k.message);
        EXPECT_EQ(c.avecDistorsion, k.distorsion);
        EXPECT_EQ(c.avecVignetage, k.vignetage);
        EXPECT_EQ(c.source, k.distorsion || k.vignetage ? 3 : 0);
        // Where no distortion is expected, the kr0 column is just a filler and is not compared.
        if (k.distorsion) { EXPECT_DOUBLE_EQ(c.distorsion[0], k.kr0); }
        if (k.vignetage) { EXPECT_DOUBLE_EQ(c.vignetage[0], 0.3); }
        if (!k.distorsion && !k.vignetage) { EXPECT_EQ(c, CorrectionObjectifFichier{}); }
    }
}

TEST(CorrectionDng, CentreAndRadiusFollowTheOpcodeCentre) {
    std::string message;
    // In a 101 x 51 image this centre is at 0.25 x 101 = 25.25 and 0.75 x 51 = 38.25, measured
    // from the image edge. Pixel centres lie half a pixel in, hence the - 0.5 and the division by
    // 100 and 50: (0.2475, 0.755).
    const std::vector<uint8_t> l3 = liste({vignette(0.25, 0.75)});
    const CorrectionObjectifFichier c = correctionDng(nullptr, &l3, 101, 51, message);
    ASSERT_TRUE(c.avecVignetage);
    EXPECT_NEAR(c.centre[0], (25.25 - 0.5) / 100, 1e-12);
    EXPECT_NEAR(c.centre[1], (38.25 - 0.5) / 50, 1e-12);
    // The farthest corner, over the half diagonal between pixel centres.
    EXPECT_NEAR(c.rayon, std::hypot(75.75, 38.25) / (std::hypot(100.0, 50.0) / 2), 1e-12);
}

// Bit 1 mirrors x, bit 2 mirrors y and bit 4 swaps the axes, after the mirroring. Flags 6 take
// (0.4, 0.3) to (0.4, 0.7) and then to (0.7, 0.4); swapping first would give another point.
TEST(PlacerCorrection, CentreFollowsZoneAndEveryOrientation) {
    struct Case {
        int flags;
        double cx, cy;
    } cases[] = {{0, 0.4, 0.3}, {1, 0.6, 0.3}, {2, 0.4, 0.7}, {3, 0.6, 0.7},
                 {4, 0.3, 0.4}, {5, 0.3, 0.6}, {6, 0.7, 0.4}, {7, 0.7, 0.6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        CorrectionObjectifFichier c;
        c.source = 1;
        c.avecDistorsion = true;
        // The zone starts at x = 10 and is 61 x 31, so its middle is (10 + 30) / 100 = 0.4 and 15
        // / 50 = 0.3. Its diagonal between pixel centres, hypot(60, 30), is 0.6 of the image's
        // hypot(100, 50), and no orientation changes that.
        placerCorrection(c, 101, 51, ZoneCapteur{10, 0, 61, 31}, k.flags);
        EXPECT_NEAR(c.centre[0], k.cx, 1e-12);
        EXPECT_NEAR(c.centre[1], k.cy, 1e-12);
        EXPECT_NEAR(c.rayon, 0.6, 1e-12);
    }
    CorrectionObjectifFichier c;
    c.avecDistorsion = true;
    // A zone one pixel wide has no extent between pixel centres; the whole correction is cleared.
    placerCorrection(c, 101, 51, ZoneCapteur{0, 0, 1, 31}, 0);
    EXPECT_EQ(c, CorrectionObjectifFichier{});
}

TEST(BoitierFujifilm, ListedModelsOnlyBlanksAroundIgnored) {
    for (const char* m : {"X-T3", "  X-T3\t", std::string_view("GFX100S II\0\0", 12).data(), "X100VI", "XQ2"})
        EXPECT_TRUE(boitierFujifilmValide(m)) << m;
    // The explicit length of 6 hands over both zero bytes after the name, as a fixed-size text
    // field would. A plain C string ends at the first zero.
    EXPECT_TRUE(boitierFujifilmValide(std::string_view("X-T3\0\0", 6)));
    // The whole name has to match, in the same case: a known name with a word after it, lower case
    // and an empty name are refused.
    for (const char* m : {"X-T3 foo", "x-t3", "X-T6", "", "FinePix S5Pro"}) EXPECT_FALSE(boitierFujifilmValide(m)) << m;
}

// A Fujifilm list (step, knots, values) for a zone of w x h, from a curve.
std::vector<double> tableFuji(int w, int h, int noeuds, const std::function<double(double)>& f, double derive = 0) {
    // The first value is the knot spacing in pixels. For 6000 x 4000 the half diagonal is 3605.6,
    // so 20 knots give 180.3. A derive other than 0 stretches this spacing, so that the table no
    // longer belongs to a zone of this size.
    const double k = std::hypot(double(w), double(h)) / 2;
    std::vector<double> v{k / noeuds * (1 + derive)};
    // Knots run from 1 / noeuds to 1, without 0. With the spacing and one value per knot the list
    // has 2 x noeuds + 1 entries, an odd count.
    for (int i = 1; i <= noeuds; ++i) v.push_back(double(i) / noeuds);
    for (int i = 1; i <= noeuds; ++i) v.push_back(f(double(i) / noeuds));
    return v;
}

TEST(CorrectionFujifilm, FitsFollowTheTablesAndRefuseWhatTheyMustNot) {
    const int w = 6000, h = 4000;
    // Distortion in percent of the radius: -3 + 1 = -2 % at the corner.
    auto barillet = [](double r) { return -3 * r * r + r * r * r * r; };
    // Light in percent of the centre: 65 at the corner, which calls for a gain of 100 / 65 = 1.54.
    auto chute = [](double r) { return 100 - 35 * r * r; };
    const std::vector<double> d = tableFuji(w, h, 20, barillet);
    const std::vector<double> v = tableFuji(w, h, 20, chute);
    const CorrectionObjectifFichier c = correctionFujifilm("X-T3", &d, &v, w, h);
    ASSERT_TRUE(c.avecDistorsion);
    ASSERT_TRUE(c.avecVignetage);
    EXPECT_EQ(c.source, 1);
    // s = g R (1 + D(s)/100): the ratio to the output radius is one constant g.
    auto source = [&](double u) { return c.distorsion[0] * u + c.distorsion[1] * std::pow(u, 3) +
                                         c.distorsion[2] * std::pow(u, 5) + c.distorsion[3] * std::pow(u, 7); };
    // Undoes the distortion of the table at the fitted source radius and divides by the output
    // radius. What is left is the scale g, so a good fit gives the same number at each radius even
    // though g itself is not known here.
    auto echelle = [&](double u) { const double s = source(u); return s / (1 + barillet(s) / 100) / u; };
    for (double u : {0.3, 0.6, 0.9}) EXPECT_NEAR(echelle(u), echelle(1.0), 2e-3) << u;
    EXPECT_GT(echelle(1.0), 1.0);  // barrel: the frame is filled, no empty corners
    for (double r : {0.0, 0.5, 0.8}) {
        // Rebuilds the gain from five even powers, r^2 to r^10, on top of 1, and compares it with
        // the inverse of the light falloff.
        double gain = 1;
        for (int k = 0; k < 5; ++k) gain += c.vignetage[k] * std::pow(r, 2 * (k + 1));
        EXPECT_NEAR(gain, 100 / chute(r), 0.03) << r;
    }
    EXPECT_DOUBLE_EQ(c.centre[0], 0.5);
    EXPECT_DOUBLE_EQ(c.rayon, 1.0);

    // Tables that are well formed but correct nothing: 0 % distortion here, 100 % light in the
    // next one. They have to count as no correction.
    const std::vector<double> zeros = tableFuji(w, h, 20, [](double) { return 0.0; });
    const std::vector<double> plat = tableFuji(w, h, 20, [](double) { return 100.0; });
    // A spacing 0.6 % too long is enough for the table to be refused as made for another framing.
    const std::vector<double> recadre = tableFuji(w, h, 20, barillet, 0.006);
    // Dropping one entry leaves 40 values, which cannot be one spacing plus two lists of equal
    // length.
    const std::vector<double> pair = [&] { auto t = d; t.pop_back(); return t; }();
    struct Case {
        const char* nom;
        const char* modele;
        const std::vector<double>* d;
        const std::vector<double>* v;
        bool distorsion, vignetage;
    } cases[] = {
        {"zero distortion keeps vignetting", "X-T3", &zeros, &v, false, true},
        {"flat vignetting keeps distortion", "X-T3", &d, &plat, true, false},
        {"another framing", "X-T3", &recadre, nullptr, false, false},
        {"even count", "X-T3", &pair, nullptr, false, false},
        {"model not listed", "X-T3 foo", &d, &v, false, false},
    };
    // Distortion and vignetting are judged separately, so one unusable table does not cost the
    // other; a model that is not listed loses both.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        const CorrectionObjectifFichier r = correctionFujifilm(k.modele, k.d, k.v, w, h);
        EXPECT_EQ(r.avecDistorsion, k.distorsion);
        EXPECT_EQ(r.avecVignetage, k.vignetage);
        EXPECT_EQ(r.source, k.distorsion || k.vignetage ? 1 : 0);
    }
}

TEST(CorrectionSony, TwoModelsWithTheirFramingAndSetting) {
    std::array<int16_t, 16> t{};
    // Falls from 0 to -8 x 225 = -1800, which fits in 16 bits; the negative values describe a
    // barrel.
    for (int j = 0; j < 16; ++j) t[j] = int16_t(-8 * j * j);
    std::array<int16_t, 16> zeros{};
    const ZoneCapteur image{0, 0, 9728, 6656};
    // Ends at 9604 x 6486, inside the 9728 x 6656 image. The case "crop past the image" keeps the
    // size but starts at (300, 400) and would end at 9804 x 6736.
    const ZoneCapteur cadrage7cr{100, 150, 9504, 6336};
    const ZoneCapteur image4a{0, 0, 9600, 6376};
    const ZoneCapteur cadrage4a{24, 20, 9504, 6336};
    struct Case {
        const char* nom;
        const char* modele;
        const std::array<int16_t, 16>* table;
        // Absent when the file has no setting. The 7CR needs one and refuses 0 and absence, while
        // 1 and 17 both pass; the 7RM4A case passes with 0.
        std::optional<int> reglage;
        ZoneCapteur image, cadrage;
        bool mosaique, ok;
    } cases[] = {
        {"7CR", "ILCE-7CR", &t, 1, image, cadrage7cr, true, true},
        {"7CR setting 17", "ILCE-7CR", &t, 17, image, cadrage7cr, true, true},
        {"7CR setting 0", "ILCE-7CR", &t, 0, image, cadrage7cr, true, false},
        {"7CR no setting", "ILCE-7CR", &t, std::nullopt, image, cadrage7cr, true, false},
        {"7CR other crop", "ILCE-7CR", &t, 1, image, ZoneCapteur{0, 0, 9000, 6000}, true, false},
        {"7CR crop past the image", "ILCE-7CR", &t, 1, image, ZoneCapteur{300, 400, 9504, 6336}, true, false},
        {"7RM4A ignores the setting", "ILCE-7RM4A", &t, 0, image4a, cadrage4a, true, true},
        {"7RM4A 4:3 crop", "ILCE-7RM4A", &t, 0, image4a, ZoneCapteur{0, 0, 8000, 6000}, true, false},
        {"zero table", "ILCE-7RM4A", &zeros, 0, image4a, cadrage4a, true, false},
        {"no mosaic", "ILCE-7RM4A", &t, 0, image4a, cadrage4a, false, false},
        {"other model", "ILCE-7RM4", &t, 0, image4a, cadrage4a, true, false},
        {"no table", "ILCE-7CR", nullptr, 1, image, cadrage7cr, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        // The refused 9000 x 6000 crop has the 3:2 shape of the accepted 9504 x 6336, so for the
        // 7CR the shape alone is not enough.
        const CorrectionObjectifFichier c = correctionSony(k.modele, k.table, k.reglage, k.image, k.cadrage, k.mosaique);
        EXPECT_EQ(c.avecDistorsion, k.ok);
        EXPECT_FALSE(c.avecVignetage);
        EXPECT_EQ(c.source, k.ok ? 2 : 0);
        if (k.ok) {
            // Barrel table: the source radius stays inside the frame at the corner.
            const double coin = c.distorsion[0] + c.distorsion[1] + c.distorsion[2] + c.distorsion[3];
            EXPECT_GT(coin, 0.8);
            EXPECT_LE(coin, 1.0 + 1e-3);
        }
    }
}

// ---- whole files -------------------------------------------------------------------

struct CfaDng {
    // The cases below fill these fields by position, so their order matters: a new field belongs
    // at the end.
    bool be = false;
    int orientation = 1;
    std::string model = "Banc";
    std::vector<Tag> extra;
    bool previewWithList2 = false;
    int w = 64, h = 48;
};

// Writes a small but complete CFA DNG, with the wanted tags added, in either byte order. The
// layout is made first with a strip offset of 0; the pixels are then appended and the offset
// patched in the finished bytes.
fs::path ecrireCfa(const CfaDng& d, const std::string& nom) {
    Builder b(d.be);
    const int w = d.w, h = d.h;
    Ifd ifd;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < w * h; ++i) b.put16(pixels, 2000 + (i * 37) % 3000);
    std::vector<double> m{3.24, -1.54, -0.50, -0.97, 1.88, 0.04, 0.06, -0.20, 1.06};
    ifd.tags = {b.longs(254, {0}), b.longs(256, {uint32_t(w)}), b.longs(257, {uint32_t(h)}), b.shorts(258, {16}),
                b.shorts(259, {1}), b.shorts(262, {32803}), b.ascii(271, "Ardelune"), b.ascii(272, d.model),
                b.shorts(274, {uint32_t(d.orientation)}), b.shorts(277, {1}), b.longs(278, {uint32_t(h)}),
                b.longs(279, {uint32_t(pixels.size())}), b.shorts(33421, {2, 2}),
                Builder::bytes(33422, {0, 1, 1, 2}, 1), Builder::bytes(50706, {1, 4, 0, 0}, 1),
                b.srationals(50721, m), b.shorts(50778, {21}), b.longs(273, {0})};
    // Added last so that a case can override a basic tag as well as add one.
    for (const Tag& t : d.extra) Builder::replace(ifd, t);
    // Strip data right after the header: the offset is known before layout.
    std::vector<Ifd> ifds{ifd};
    // A second IFD, an 8 x 8 RGB preview of 8 x 8 x 3 = 192 bytes, that carries its own opcode
    // list 2. With a list 3 in the main IFD, the lists are then spread over two IFDs.
    if (d.previewWithList2) {
        Ifd apercu;
        apercu.tags = {b.longs(254, {1}), b.longs(256, {8}), b.longs(257, {8}), b.shorts(258, {8, 8, 8}),
                       b.shorts(259, {1}), b.shorts(262, {2}), b.shorts(277, {3}), b.longs(273, {8}),
                       b.longs(279, {192}), Builder::bytes(51009, liste({vignette()}))};
        ifds.push_back(apercu);
    }
    std::vector<uint8_t> octets = b.write(ifds);
    // Append the strip and point StripOffsets at it.
    const uint32_t pos = uint32_t(octets.size());
    octets.insert(octets.end(), pixels.begin(), pixels.end());
    // Reads the bytes back in the file's own order, as the patch has to work for both kinds of
    // file.
    auto lire32 = [&](size_t p) {
        return d.be ? uint32_t(octets[p]) << 24 | uint32_t(octets[p + 1]) << 16 | uint32_t(octets[p + 2]) << 8 | octets[p + 3]
                    : uint32_t(octets[p + 3]) << 24 | uint32_t(octets[p + 2]) << 16 | uint32_t(octets[p + 1]) << 8 | octets[p];
    };
    auto lire16 = [&](size_t p) { return d.be ? uint32_t(octets[p]) << 8 | octets[p + 1] : uint32_t(octets[p + 1]) << 8 | octets[p]; };
    // Bytes 4 to 7 of a TIFF header hold the offset of the first IFD, which is the CFA image
    // because it was put first in the vector.
    const uint32_t ifd0 = lire32(4);
    const uint32_t n = lire16(ifd0);
    for (uint32_t i = 0; i < n; ++i) {
        // An IFD is a 2-byte entry count followed by 12-byte entries. A single LONG is stored in
        // the entry itself, 8 bytes in, after the tag, type and count.
        const size_t e = ifd0 + 2 + 12 * i;
        if (lire16(e) == 273) {
            std::vector<uint8_t> v;
            b.put32(v, pos);
            std::copy(v.begin(), v.end(), octets.begin() + long(e + 8));
        }
    }
    // The process number keeps test processes that run side by side from overwriting each other's
    // files. Within one process a repeated name replaces the earlier file.
    const fs::path dir = fs::temp_directory_path() / ("arl_objectif_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path p = dir / nom;
    Builder::save(p.string(), octets);
    return p;
}

TEST(LireCorrectionObjectifEmbarquee, HandMadeFilesGiveTheirCorrectionAndLine) {
    // Two builders, because tag values have to be encoded in the byte order of the file they go
    // into. The opcode lists need no such choice: DNG stores them big-endian in both kinds of
    // file.
    Builder le(false), gb(true);
    auto l3 = [](std::vector<Opcode> ops) { return Builder::bytes(51022, liste(ops)); };
    auto l2 = [](std::vector<Opcode> ops) { return Builder::bytes(51009, liste(ops)); };
    // The half diagonal of 64 x 48 is 40, so ten knots are 4 pixels apart.
    const std::vector<double> fuji = tableFuji(64, 48, 10, [](double r) { return -2 * r * r; });
    auto fujiTag = [&](const Builder& b, uint16_t type) {
        std::vector<int64_t> p;
        // Each number becomes a fraction over one million. Type 10 is the signed rational that
        // negative distortions need; type 5, the unsigned one, is there to be refused.
        for (double v : fuji) p.insert(p.end(), {int64_t(std::llround(v * 1e6)), 1000000});
        return b.rationals(0xF00B, p, type);
    };
    // The first entry is the count, 16, and the values follow from index 1. The case with 16
    // entries in all is one short and is refused.
    std::array<int16_t, 17> sony{16};
    for (int j = 0; j < 16; ++j) sony[j + 1] = int16_t(-8 * j * j);
    // Type 8 is a signed short. Going through uint32_t turns -8 into 0xFFFFFFF8, whose low 16 bits
    // are still -8.
    auto sonyTag = [&](const Builder& b) { return b.shorts(0x7037, std::vector<uint32_t>(sony.begin(), sony.end()), 8); };
    // The line prints flip codes, not TIFF orientations: 1 gives 0, 8 gives 5, while 3 and 6 keep
    // their number. For the portrait case the opcode centre is (0.297, 0.398) on the sensor; flip
    // 6 mirrors y and swaps the axes, giving (0.602, 0.297). The Sony files are 66 x 44 because
    // that table needs a 3:2 picture, which 64 x 48 is not.
    struct Case {
        const char* nom;
        CfaDng d;
        const char* ligne;
        int source;
        double cx, cy;
    } cases[] = {
        {"warp and vignette, portrait", CfaDng{false, 6, "Banc", {l3({vignette(0.3, 0.4), warp(1.0, 0, 0.3, 0.4)})}},
         "Banc : DNG, distorsion et vignettage, orientation 6", 3, 1 - (0.4 * 48 - 0.5) / 47, (0.3 * 64 - 0.5) / 63},
        {"big-endian, vignette in list 2", CfaDng{true, 3, "Banc", {l2({vignette()}), l3({warp(1.0)})}},
         "Banc : DNG, distorsion et vignettage, orientation 3", 3, 0.5, 0.5},
        {"three planes", CfaDng{false, 1, "Banc", {l3({testtiff::warpRectilinear({Plan{1.0, 0, 0, 0, 0, 0}, Plan{1.0, 0.01, 0, 0, 0, 0}, Plan{1.0, 0, 0, 0, 0, 0}}, 0.5, 0.5)})}},
         "Banc : DNG, distorsion, orientation 0, plans par canal : geometrie du vert, AC laterale non corrigee", 3, 0.5, 0.5},
        {"warp refused", CfaDng{false, 1, "Banc", {l3({warp(0.5)})}},
         "DNG sans correction retenue (Banc) : WarpRectilinear hors limites", 0, 0.5, 0.5},
        {"lists in two IFDs", CfaDng{false, 1, "Banc", {l3({warp(1.0)})}, true},
         "listes d'opcodes DNG dans plusieurs IFD, aucune retenue (Banc)", 0, 0.5, 0.5},
        {"Fujifilm table", CfaDng{false, 1, "X-T3", {fujiTag(le, 10)}}, "X-T3 : distorsion, zone 64x48+0+0, orientation 0", 1, 0.5, 0.5},
        {"Fujifilm table big-endian", CfaDng{true, 8, "X-T3", {fujiTag(gb, 10)}}, "X-T3 : distorsion, zone 64x48+0+0, orientation 5", 1, 0.5, 0.5},
        {"Fujifilm table, other model", CfaDng{false, 1, "Banc", {fujiTag(le, 10)}},
         "tables presentes mais non retenues (boitier non valide, format, cadrage ou reglage) : Banc", 0, 0.5, 0.5},
        {"Fujifilm table as RATIONAL", CfaDng{false, 1, "X-T3", {fujiTag(le, 5)}},
         "table de correction d'objectif hors du format compris (X-T3)", 0, 0.5, 0.5},
        {"Sony table, other model", CfaDng{false, 1, "Banc", {sonyTag(le)}},
         "tables presentes mais non retenues (boitier non valide, format, cadrage ou reglage) : Banc", 0, 0.5, 0.5},
        {"Sony table", CfaDng{false, 1, "ILCE-7RM4A", {sonyTag(le), le.shorts(0x7036, {0}, 8)}, false, 66, 44},
         "ILCE-7RM4A : distorsion, zone 66x44+0+0, orientation 0", 2, 0.5, 0.5},
        {"Sony table big-endian", CfaDng{true, 1, "ILCE-7RM4A", {sonyTag(gb)}, false, 66, 44},
         "ILCE-7RM4A : distorsion, zone 66x44+0+0, orientation 0", 2, 0.5, 0.5},
        {"Sony table of 16 values", CfaDng{false, 1, "ILCE-7RM4A", {le.shorts(0x7037, std::vector<uint32_t>(16, 16), 8)}, false, 66, 44},
         "table de correction d'objectif hors du format compris (ILCE-7RM4A)", 0, 0.5, 0.5},
        {"nothing", CfaDng{false, 1, "Banc", {}}, "aucune table de correction d'objectif dans le fichier (Banc)", 0, 0.5, 0.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        const fs::path p = ecrireCfa(k.d, "cas.dng");
        // Starts with old text so that a reader which leaves the line alone, or appends to it, is
        // noticed.
        std::string ligne = "ancienne";
        const CorrectionObjectifFichier c = lireCorrectionObjectifEmbarquee(p.string(), &ligne);
        EXPECT_EQ(ligne, k.ligne);
        EXPECT_EQ(c.source, k.source);
        if (k.source != 0) {
            EXPECT_NEAR(c.centre[0], k.cx, 1e-9);
            EXPECT_NEAR(c.centre[1], k.cy, 1e-9);
        } else {
            // A refusal shows in the line; the struct itself goes back to its defaults.
            EXPECT_EQ(c, CorrectionObjectifFichier{});
        }
    }
}

TEST(LireCorrectionObjectifEmbarquee, RealFilesGiveTheirExactLine) {
    const fs::path raw = fs::path(ARL_TESTDATA_DIR) / "raw";
    // The real files are optional, so without their folder the test is skipped and does not fail.
    if (!fs::is_directory(raw)) GTEST_SKIP() << "no test data";
    struct Case {
        const char* fichier;
        const char* ligne;
    } cases[] = {
        {"colorchart.dng", "aucune table de correction d'objectif dans le fichier (EOS Kiss X4)"},
        {"Canon_EOS_D30.CRW", "aucune table de correction d'objectif dans le fichier (EOS D30)"},
        {"Kodak_DC50_DC0008L.KDC", "aucune table de correction d'objectif dans le fichier (DC50)"},
        {"metadata-only/exiftool_FujiFilm.raf", "aucune table de correction d'objectif dans le fichier (S5Pro)"},
        {"metadata-only/exiftool_DNG.dng", "aucune table de correction d'objectif dans le fichier (EOS 350D)"},
        {"metadata-only/exiv2_IMG_1361_iPhone12Pro_linear.dng",
         "aucune table de correction d'objectif dans le fichier (iPhone13,3 back camera)"},
        {"metadata-only/exiftool_Sigma.x3f", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"unsupported/GoPro_HERO8_Black.GPR", "ouverture impossible\u00a0: Unsupported file format or not RAW file"},
        {"truncated/filetype_Leica-M10_first100000.dng", "ouverture impossible\u00a0: Input/output error"},
        {"absent.dng", "ouverture impossible\u00a0: Input/output error"},
    };
    // None of these files gives a correction, but the line tells apart a file that was read and
    // has no table from one that could not be opened. The metadata-only DNG, whose sensor data are
    // incomplete, still belongs to the first kind, while a file cut short and an absent one share
    // one message.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fichier);
        std::string ligne;
        const CorrectionObjectifFichier c = lireCorrectionObjectifEmbarquee((raw / k.fichier).string(), &ligne);
        EXPECT_EQ(ligne, k.ligne);
        EXPECT_EQ(c, CorrectionObjectifFichier{});
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
