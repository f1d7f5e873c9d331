// The mask field's weights at chosen pixels, its tint, and the key under
// which the overlay keeps it.

#include "ui/develop/tools/masques/champ_masque.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace vantorel::champ {
namespace {

using Type = LocalMask::Type;
using Op = LocalMask::ComponentOp;

// Planes are stored row by row, so pixel (x, y) sits at y * w + x. EXPECT_TRUE does not stop the
// test: after a failed call the plane comes back as it was left, and the caller's own checks still
// run on it. A null e stands for a picture with no samples yet.
std::vector<float> poids(const LocalMask& m, int w, int h, const Echantillons* e = nullptr) {
    std::vector<float> p;
    EXPECT_TRUE(poidsChamp(m, w, h, e, p));
    return p;
}

// The weight rises from 0 at (x1, y1) to 1 at (x2, y2). Both points are fractions of the field, so
// they may lie outside 0..1.
LocalMask lineaire(double x1, double y1, double x2, double y2) {
    LocalMask m;
    m.type = Type::Linear;
    m.x1 = x1, m.y1 = y1, m.x2 = x2, m.y2 = y2;
    return m;
}

// The product copies one byte into the three channels: 51 becomes 0x333333. It holds for 0 to 255
// only; a larger value would carry into the next channel.
std::uint32_t gris(int o) { return std::uint32_t(o) * 0x010101u; }

// The defaults describe a hard, full-strength painting dab. Position and radius are fractions, the
// radius counted in field widths.
LocalMask::BrushDab dab(double x, double y, double r, double durete = 1, double flux = 1, double densite = 1,
                        bool gomme = false) {
    LocalMask::BrushDab d;
    d.x = x, d.y = y, d.radius = r, d.hardness = durete, d.flow = flux, d.density = densite, d.erase = gomme;
    return d;
}

TEST(ChampMasque, LinearAndRadialShapesAtPixelCentres) {
    // 4 x 2: pixel centres u = 0.125, 0.375, 0.625, 0.875.
    const std::vector<float> l = poids(lineaire(0.25, 0, 0.75, 0), 4, 2);
    // The ramp is straight, not smoothed: u = 0.375 gives (0.375 - 0.25) / 0.5 = 0.25, and u =
    // 0.125 gives -0.25, which clamps to 0.
    const float attendu[] = {0, 0.25f, 0.75f, 1};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(l[size_t(x)], attendu[x], 1e-6) << x;
        // Both ends have the same y, so the second row must repeat the first.
        EXPECT_NEAR(l[size_t(4 + x)], attendu[x], 1e-6) << x;
    }
    // Coinciding ends: empty, and full once inverted.
    LocalMask nul = lineaire(0.5, 0.5, 0.5, 0.5);
    for (float v : poids(nul, 8, 8)) EXPECT_EQ(v, 0.0f);
    nul.inverted = true;
    for (float v : poids(nul, 8, 8)) EXPECT_EQ(v, 1.0f);

    // Radial, 100 x 100, centre 0.5, radius 0.3: hard edge with feather 0.
    LocalMask r;
    r.type = Type::Radial;
    r.cx = r.cy = 0.5, r.rx = r.ry = 0.3, r.feather = 0;
    const std::vector<float> dur = poids(r, 100, 100);
    EXPECT_EQ(dur[50 * 100 + 50], 1.0f);
    EXPECT_EQ(dur[50 * 100 + 78], 1.0f);  // r = 0.285
    EXPECT_EQ(dur[50 * 100 + 81], 0.0f);  // r = 0.315
    // Feather 1: full only at the centre, falling off outwards.
    r.feather = 1;
    const std::vector<float> doux = poids(r, 100, 100);
    // Not compared with 1 exactly: the centre of pixel 50 is at 0.505, slightly off the middle of
    // the ellipse on both axes.
    EXPECT_GT(doux[50 * 100 + 50], 0.99f);
    EXPECT_GT(doux[50 * 100 + 60], doux[50 * 100 + 70]);
    EXPECT_GT(doux[50 * 100 + 70], 0.0f);
    // Pixel 85 is centred at 0.855, so 0.355 from the middle and beyond the radius of 0.3.
    EXPECT_EQ(doux[50 * 100 + 85], 0.0f);
    // A negative feather counts as 0.
    r.feather = -0.5;
    EXPECT_EQ(poids(r, 100, 100), dur);
}

TEST(ChampMasque, BrushMaxModeAndAccumulation) {
    LocalMask b;
    b.type = Type::Brush;
    // Two hard dabs overlapping at the centre: the simple mode keeps the maximum.
    b.dabs = {dab(0.45, 0.5, 0.1), dab(0.55, 0.5, 0.1)};
    std::vector<float> p = poids(b, 100, 100);
    EXPECT_EQ(p[50 * 100 + 50], 1.0f);
    EXPECT_EQ(p[50 * 100 + 5], 0.0f);
    // One dab of density 0.5 switches the whole stroke to accumulation: no
    // pixel builds past the densities it was painted with.
    b.dabs.push_back(dab(0.5, 0.5, 0.05, 1, 1, 0.5));
    b.dabs[0].density = 1;
    p = poids(b, 100, 100);
    // The centre already holds 1 when the dab of density 0.5 arrives. That dab must not pull it
    // down to its own density.
    EXPECT_EQ(p[50 * 100 + 50], 1.0f);
    LocalMask seul;
    seul.type = Type::Brush;
    seul.dabs = {dab(0.5, 0.5, 0.1, 1, 0.5, 0.5)};
    p = poids(seul, 100, 100);
    EXPECT_NEAR(p[50 * 100 + 50], 0.25f, 1e-6);  // 0 + 0.5 * 1 * (0.5 - 0)
    // An erasing dab clears what was painted under it.
    seul.dabs = {dab(0.5, 0.5, 0.1), dab(0.5, 0.5, 0.05, 1, 1, 1, true)};
    p = poids(seul, 100, 100);
    EXPECT_EQ(p[50 * 100 + 50], 0.0f);
    EXPECT_EQ(p[50 * 100 + 42], 1.0f);
    // Dabs are circles on the picture: on a 200 x 100 field, a radius of 0.1
    // widths reaches 20 pixels across and 20 pixels down.
    LocalMask large;
    large.type = Type::Brush;
    large.dabs = {dab(0.5, 0.5, 0.1)};
    p = poids(large, 200, 100);
    // Pixel centres add half a pixel: 18 steps away means 18.5 pixels, inside the radius of 20,
    // and 22 steps means 22.5, outside it.
    EXPECT_EQ(p[size_t(50) * 200 + 100 + 18], 1.0f);
    EXPECT_EQ(p[size_t(50 + 18) * 200 + 100], 1.0f);
    EXPECT_EQ(p[size_t(50 + 22) * 200 + 100], 0.0f);
}

TEST(ChampMasque, ComponentsCombineInListOrder) {
    LocalMask::Component gauche;  // full on the right half
    gauche.type = Type::Linear;
    // The ramp is narrower than a pixel of the 10 x 10 field, whose centres fall at 0.45 and 0.55
    // around it. Weights are therefore 0 or 1, and the cases below read like a truth table.
    gauche.x1 = 0.49, gauche.y1 = 0, gauche.x2 = 0.51, gauche.y2 = 0;
    LocalMask::Component bas = gauche;  // full on the lower half
    bas.x1 = bas.x2 = 0, bas.y1 = 0.49, bas.y2 = 0.51;
    // One case gives the two operations, whether the second component is inverted, and the weights
    // expected at three points. The upper left corner is not probed.
    struct Cas {
        Op premier;
        Op second;
        bool inverserSecond;
        float hautDroit, basDroit, basGauche;
    };
    // Components work on a plane that starts at 0. For Inter then Add, the first product leaves 0
    // everywhere and the maximum with the lower half gives 0, 1, 1. For Add then an inverted
    // Inter, the right half is multiplied by 1 minus the lower half, which gives 1, 0, 0.
    const Cas cas[] = {
        {Op::Add, Op::Add, false, 1, 1, 1},
        {Op::Add, Op::Sub, false, 1, 0, 0},
        {Op::Add, Op::Inter, false, 0, 1, 0},
        {Op::Add, Op::Inter, true, 1, 0, 0},
        {Op::Sub, Op::Inter, false, 0, 0, 0},  // a first subtraction leaves nothing to work on
        {Op::Inter, Op::Add, false, 0, 1, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << int(c.premier) << int(c.second) << c.inverserSecond);
        LocalMask m;
        m.type = Type::Radial;  // the mask's own shape no longer counts
        m.components = {gauche, bas};
        m.components[0].op = c.premier;
        m.components[1].op = c.second;
        m.components[1].invert = c.inverserSecond;
        const std::vector<float> p = poids(m, 10, 10);
        // Row 1, column 8 is the upper right. The next two lines read the lower right and the
        // lower left.
        EXPECT_NEAR(p[1 * 10 + 8], c.hautDroit, 1e-6);
        EXPECT_NEAR(p[8 * 10 + 8], c.basDroit, 1e-6);
        EXPECT_NEAR(p[8 * 10 + 1], c.basGauche, 1e-6);
    }
}

TEST(ChampMasque, ImageShapesReadTheSamplesAndWeighNothingOffThePicture) {
    LocalMask lum;
    lum.type = Type::Luminance;
    // A feather of 0 makes the limits hard, so the weights below can be compared exactly.
    lum.lumMin = 0.4, lum.lumMax = 1.0, lum.lumFeather = 0;
    EXPECT_TRUE(besoinEchantillons(lum));
    EXPECT_FALSE(besoinEchantillons(lineaire(0, 0, 1, 1)));
    // Without samples (before the first render): empty; inverted, everything.
    for (float v : poids(lum, 4, 1)) EXPECT_EQ(v, 0.0f);
    lum.inverted = true;
    for (float v : poids(lum, 4, 1)) EXPECT_EQ(v, 1.0f);
    lum.inverted = false;

    // Grey levels 0.2, 0.5, 0.9, 0.9; the last pixel lies off the picture.
    Echantillons e;
    for (int g : {51, 128, 230, 230}) e.px.push_back(gris(g));
    // A flag of 0 marks a pixel off the picture. Its colour is then ignored: the fourth pixel has
    // the same grey as the third and still weighs 0.
    e.dedans = {1, 1, 1, 0};
    std::vector<float> p = poids(lum, 4, 1, &e);
    EXPECT_EQ(p, (std::vector<float>{0, 1, 1, 0}));
    lum.inverted = true;
    p = poids(lum, 4, 1, &e);
    // The last weight stays 0 although the mask is inverted, so the off-picture rule has to be
    // applied after the inversion.
    EXPECT_EQ(p, (std::vector<float>{1, 0, 0, 0}));

    // A colour range around red, and the luminance limit of a linear mask.
    LocalMask coul;
    coul.type = Type::Color;
    coul.hueDeg = 0, coul.hueRange = 30, coul.satMin = 0.1;
    Echantillons c;
    // The dedans list stays empty here, and red still weighs 1: with no flags the pixels count as
    // on the picture.
    c.px = {0xFF0000u, 0x00FF00u, gris(128)};
    p = poids(coul, 3, 1, &c);
    EXPECT_NEAR(p[0], 1.0f, 1e-6);
    EXPECT_EQ(p[1], 0.0f);  // green
    EXPECT_EQ(p[2], 0.0f);  // grey: no saturation
    // Both ends lie left of the field, so u >= 0 is past the second one and the ramp has reached
    // 1.
    LocalMask borne = lineaire(-1, 0, -0.5, 0);  // full everywhere
    // The grey 128 is 0.502 and passes the limit. The grey 230 is 0.902, past the limit and its
    // falloff, and drops to 0.
    borne.rangeLumMax = 0.6;
    Echantillons g;
    for (int v : {51, 128, 230}) g.px.push_back(gris(v));
    p = poids(borne, 3, 1, &g);
    EXPECT_NEAR(p[0], 1.0f, 1e-6);
    EXPECT_NEAR(p[1], 1.0f, 1e-6);
    EXPECT_EQ(p[2], 0.0f);
}

TEST(ChampMasque, TintAlphaFollowsWeightAndClampedOpacity) {
    // The expected alpha is 80 * weight * opacity / 100, with the weight held to 0..1 and the
    // opacity to 0..100. A weight of 0.25 at full opacity gives 20, and a NaN weight counts as 0.
    struct Cas {
        float poids;
        double opacite;
        int alpha;
    };
    const Cas cas[] = {{1, 100, 80}, {0.5f, 100, 40}, {1, 150, 80}, {1, 50, 40}, {1, -20, 0}, {2, 100, 80},
                       {-1, 100, 0}, {0.25f, 100, 20}, {NAN, 100, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.poids << " " << c.opacite);
        // The pixel starts out filled, so the test also shows that the tint replaces what was
        // there: at alpha 0 the four bytes must come out as 0.
        std::uint32_t px = 0xDEADBEEF;
        teinter({c.poids}, c.opacite, &px, 1, 1, 1);
        EXPECT_EQ(int(px >> 24), c.alpha);
        // The channels are premultiplied and truncated. At alpha 80 the red is 74 * 80 / 255 = 23.
        EXPECT_EQ(int((px >> 16) & 0xFF), 74 * c.alpha / 255);
        EXPECT_EQ(int((px >> 8) & 0xFF), 122 * c.alpha / 255);
        EXPECT_EQ(int(px & 0xFF), 143 * c.alpha / 255);
    }
}

TEST(ChampMasque, KeyFollowsTheFieldAndRasterContentsButNotNames) {
    LocalMask m;
    m.type = Type::Raster;
    m.raster.width = 4;
    m.raster.height = 4;
    m.raster.weights.assign(16, 100);
    const std::uint64_t k = empreinteMasque(m, 0);
    EXPECT_NE(k, kGraine);
    // None of these three fields changes a weight, so the key must stay the same and the kept
    // field stays usable.
    LocalMask nom = m;
    nom.name = "Ciel";
    nom.visible = false;
    nom.adjust.exposure = 1.5;
    EXPECT_EQ(empreinteMasque(nom, 0), k);
    EXPECT_NE(empreinteMasque(m, 1), k);  // the selection is part of it
    // A refined selection: same size, one byte changed.
    LocalMask affine = m;
    // The key has to follow the bytes of the raster; its size alone would miss this change and
    // leave an outdated field on screen.
    affine.raster.weights[7] = 101;
    EXPECT_NE(empreinteMasque(affine, 0), k);
    // The raster of a component counts too.
    LocalMask comp = lineaire(0, 0, 1, 1);
    comp.components.resize(1);
    comp.components[0].type = Type::Raster;
    comp.components[0].raster = m.raster;
    const std::uint64_t kc = empreinteMasque(comp, 0);
    comp.components[0].raster.weights[3] = 0;
    EXPECT_NE(empreinteMasque(comp, 0), kc);
    // Shape values and dabs.
    LocalMask l = lineaire(0, 0, 1, 1);
    const std::uint64_t kl = empreinteMasque(l, 0);
    l.x2 = 0.9;
    EXPECT_NE(empreinteMasque(l, 0), kl);
}


// The image shapes as plainly as they can be written: a byte table, fmod,
// branches, one pixel at a time.
float octet(std::uint32_t c, int d) {
    // The table is filled once, on the first call. The shift d picks the channel: 16 for red, 8
    // for green, 0 for blue.
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = float(i) / 255.0f;
        return t;
    }();
    return table[(c >> d) & 0xFF];
}
// The order of the terms is part of the formula: results are compared bit by bit below, and
// regrouping the sum can change the last bit.
float lum(std::uint32_t c) { return 0.2126f * octet(c, 16) + 0.7152f * octet(c, 8) + 0.0722f * octet(c, 0); }
float doux(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// The product of two edges: one rises from lo - fe to lo, the other falls from hi to hi + fe. With
// lo = 0.3 and fe = 0.1, a luminance of 0.25 is halfway up and weighs 0.5.
float luminanceRef(std::uint32_t px, float lo, float hi, float fe) {
    const float l = lum(px);
    // Without feather the formula below would divide by 0. The range is half open: l == lo weighs
    // 1, l == hi weighs 0.
    if (fe == 0.0f) return (l < lo ? 0.0f : 1.0f) * (1.0f - (l < hi ? 0.0f : 1.0f));
    return doux((l - (lo - fe)) / fe) * (1.0f - doux((l - hi) / fe));
}
// Hue and saturation come from the largest and smallest channel. The weight is 1 at hue h0, falls
// to 0 at hr degrees from it, and fades out as the saturation goes from sm down to 0.
float couleurRef(std::uint32_t px, float h0, float hr, float sm) {
    const float R = octet(px, 16), G = octet(px, 8), B = octet(px, 0);
    const float M = std::max({R, G, B}), m = std::min({R, G, B}), delta = M - m;
    const float s = M > 1e-6f ? delta / M : 0.0f;
    float teinte = 0.0f;
    // A grey has no hue and keeps 0 here. Its weight is 0 all the same, because its saturation is
    // 0.
    if (delta > 1e-6f) {
        if (M == R)
            teinte = std::fmod((G - B) / delta, 6.0f);
        else if (M == G)
            teinte = (B - R) / delta + 2.0f;
        else
            teinte = (R - G) / delta + 4.0f;
        teinte *= 60.0f;
        // fmod keeps the sign of its first argument: a red leaning to blue with (G - B) / delta =
        // -0.5 gives -30 degrees, brought back to 330.
        if (teinte < 0) teinte += 360.0f;
    }
    // The distance goes the short way round the circle: 5 and 350 are 345 apart by subtraction, 15
    // by this rule.
    float dd = std::abs(teinte - h0);
    if (dd > 180.0f) dd = 360.0f - dd;
    return (1.0f - doux(dd / hr)) * doux(s / sm);
}

// Samples over a plane large enough to run on several threads, with a width
// that leaves a tail past the vector lanes: greys, primaries, and hashed colours.
Echantillons melange(int w, int h) {
    Echantillons e;
    e.px.resize(size_t(w) * h);
    e.dedans.resize(e.px.size());
    for (size_t i = 0; i < e.px.size(); ++i) {
        // The unsigned product wraps modulo 2^32, so the colours look scattered but are the same
        // on each run, and a failure can be repeated.
        const std::uint32_t k = std::uint32_t(i) * 2654435761u;
        // The first 256 samples run through the grey levels and the next six hold the pure
        // primaries, two of each. The plane needs at least 262 pixels to contain them.
        e.px[i] = i < 256 ? gris(int(i)) : i < 262 ? (0xFFu << (8 * (i % 3))) : (k ^ (k >> 13)) & 0xFFFFFFu;
        e.dedans[i] = (k >> 7) % 5 != 0;
    }
    return e;
}

// The comparison is by bits: 0 and -0 count as different, and two NaN with the same bits as equal.
// Planes of different sizes never give 0.
size_t differences(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return n;
}

TEST(ChampMasque, ImageShapesGiveTheBitsOfThePlainFormulas) {
    const int w = 509, h = 263;
    const Echantillons e = melange(w, h);
    struct Cas {
        Type type;
        double a, b, c;  // lumMin, lumMax, lumFeather or hueDeg, hueRange, satMin
        double plageMin = 0, plageMax = 1;
        bool inverse = false;
    };
    // The cases include the special ones: no feather, the widest feather, a saturation limit below
    // its floor, a hue range crossing 360 degrees, and the narrowest hue range.
    const Cas cas[] = {{Type::Luminance, 0.3, 0.8, 0.1},      {Type::Luminance, 0.4, 1.0, 0.0, 0, 1, true},
                       {Type::Luminance, 0.0, 0.5, 0.5},      {Type::Color, 20, 40, 0.1},
                       {Type::Color, 0, 30, 0.0005},          {Type::Color, 355, 90, 0.6, 0.2, 0.7},
                       {Type::Color, 180, 1, 0.1, 0, 1, true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.a << " " << c.b << " " << c.c);
        LocalMask m;
        m.type = c.type;
        m.lumMin = c.a, m.lumMax = c.b, m.lumFeather = c.c;
        m.hueDeg = c.a, m.hueRange = c.b, m.satMin = c.c;
        m.rangeLumMin = c.plageMin, m.rangeLumMax = c.plageMax;
        m.inverted = c.inverse;
        std::vector<float> ref(e.px.size());
        // The reference applies the bounds that the fields are held to: a saturation limit of
        // 0.0005 counts as 0.001, and a hue range is at least 1 degree.
        const float lo = std::clamp(float(c.a), 0.0f, 1.0f), hi = std::clamp(float(c.b), 0.0f, 1.0f);
        const float fe = std::clamp(float(c.c), 0.0f, 0.5f);
        const float h0 = std::clamp(float(c.a), 0.0f, 360.0f), hr = std::max(float(c.b), 1.0f);
        const float sm = std::max(float(c.c), 0.001f);
        const float plo = float(c.plageMin), phi = float(c.plageMax);
        for (size_t i = 0; i < ref.size(); ++i) {
            float v = c.type == Type::Luminance ? luminanceRef(e.px[i], lo, hi, fe) : couleurRef(e.px[i], h0, hr, sm);
            // The extra luminance limit counts only when it is narrower than 0..1. Its falloff is
            // fixed: for 0.2 to 0.7, it rises from 0.15 and is back to 0 at 0.75.
            if (c.plageMin > 0 || c.plageMax < 1) {
                const float l = lum(e.px[i]);
                v *= doux((l - (plo - 0.05f)) / 0.05f) * (1.0f - doux((l - phi) / 0.05f));
            }
            if (c.inverse) v = 1.0f - v;
            if (!e.dedans[i]) v = 0.0f;
            ref[i] = v;
        }
        EXPECT_EQ(differences(poids(m, w, h, &e), ref), 0u);
    }
}

TEST(ChampMasque, ComponentsCombineOnEveryThreadAsOnOne) {
    // Large enough for the row pool: each combination against the planes
    // of its components combined pixel by pixel.
    const int w = 600, h = 250;
    const Echantillons e = melange(w, h);
    LocalMask m;
    m.type = Type::Linear;
    LocalMask::Component lin;
    lin.type = Type::Linear;
    lin.x1 = 0.1, lin.y1 = 0.2, lin.x2 = 0.8, lin.y2 = 0.6;
    LocalMask::Component rad;
    rad.type = Type::Radial;
    rad.cx = 0.4, rad.cy = 0.5, rad.rx = 0.3, rad.ry = 0.4, rad.feather = 0.5;
    LocalMask::Component coul;
    coul.type = Type::Color;
    coul.hueDeg = 200, coul.hueRange = 60, coul.satMin = 0.2;
    for (Op op : {Op::Add, Op::Sub, Op::Inter})
        for (bool inv : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(op) << inv);
            m.components = {lin, rad, coul};
            m.components[1].op = op;
            // The third operation differs from the second, so an error in the second plane cannot
            // be hidden by a repeat of the same operation.
            m.components[2].op = op == Op::Add ? Op::Inter : Op::Add;
            m.components[2].invert = inv;
            std::vector<float> ref(size_t(w) * h, 0.0f), plan(ref.size());
            for (const auto& k : m.components) {
                // The plane holds the bare shape; the inversion and the operation are applied in
                // the loop below.
                poidsForme(k, w, h, &e, plan.data());
                for (size_t i = 0; i < ref.size(); ++i) {
                    const float v = k.invert ? 1.0f - plan[i] : plan[i];
                    // With 0.6 in place and v = 0.5, Add keeps 0.6, while Sub and Inter both give
                    // 0.3.
                    ref[i] = k.op == Op::Add ? std::max(ref[i], v) : k.op == Op::Sub ? ref[i] * (1.0f - v) : ref[i] * v;
                }
            }
            // Off-picture pixels are cleared once, after the last component. Cleared earlier, an
            // inverted component could fill them again.
            for (size_t i = 0; i < ref.size(); ++i)
                if (!e.dedans[i]) ref[i] = 0.0f;
            EXPECT_EQ(differences(poids(m, w, h, &e), ref), 0u);
        }
}

TEST(ChampMasque, SamplesInterpolateTheNodesAndReadNothingOffThePicture) {
    // A picture with padded rows; a turned, shrunk mapping that leaves part
    // of the field off the picture and has no answer on its right edge.
    const int iw = 640, ih = 480, pas = 650;
    std::vector<std::uint32_t> image(size_t(pas) * ih, 0xFF000000u);
    // The ten padding pixels of a row stay black, so stepping by iw instead of pas would shift the
    // rows and show. The largest value, 639 * 977 + 479 * 131 = 687052, fits in the 24 colour
    // bits.
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) image[size_t(y) * pas + x] = 0xFF000000u | std::uint32_t(x * 977 + y * 131);
    // Atomic, so that the count stays exact if the mapping is called from several threads.
    std::atomic<int> appels{0};
    const auto versRendu = [&](double u, double v, double* x, double* y) {
        ++appels;
        if (u > 0.93) return false;
        const double a = 0.3;
        *x = 0.5 + 1.1 * (std::cos(a) * (u - 0.5) - std::sin(a) * (v - 0.5));
        *y = 0.5 + 1.1 * (std::sin(a) * (u - 0.5) + std::cos(a) * (v - 0.5));
        return true;
    };
    // The two small fields have a single column or a single row, where there is no second node to
    // interpolate with.
    for (const auto& [w, h] : {std::pair{301, 517}, std::pair{1, 9}, std::pair{17, 1}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        appels = 0;
        Echantillons e;
        echantillonner(image.data(), iw, ih, pas, w, h, versRendu, e);
        const int gw = (w - 1 + 7) / 8 + 1, gh = (h - 1 + 7) / 8 + 1;
        // The mapping is asked once per node, not per pixel. For 301 x 517 that is 39 * 66 calls.
        // The check comes before the reference makes its own calls, which count too.
        EXPECT_EQ(appels.load(), gw * gh);
        // Nodes at min(8k, n - 1), straight steps between them, nearest pixel.
        const auto noeud = [](int k, int n) { return std::min(k * 8, n - 1); };
        std::vector<float> nx(size_t(gw) * gh), ny(nx.size());
        for (int j = 0; j < gh; ++j)
            for (int i = 0; i < gw; ++i) {
                double x = 0, y = 0;
                const bool ok = versRendu((noeud(i, w) + 0.5) / w, (noeud(j, h) + 0.5) / h, &x, &y);
                // A node without an answer becomes NaN, which spreads through the interpolation
                // and fails the range test further down.
                nx[size_t(j) * gw + i] = ok ? float(x) : NAN;
                ny[size_t(j) * gw + i] = ok ? float(y) : NAN;
            }
        size_t faux = 0, dehors = 0;
        for (int y = 0; y < h; ++y) {
            const int j0 = std::min(y / 8, gh - 1), j1 = std::min(j0 + 1, gh - 1);
            const int ya = noeud(j0, h), yb = noeud(j1, h);
            // The last step can be shorter than 8: for a width of 301 the last nodes are 296 and
            // 300, so the real distance is used. Coinciding nodes give 0 instead of a division by
            // 0.
            const float ty = yb > ya ? float(y - ya) / float(yb - ya) : 0.0f;
            for (int x = 0; x < w; ++x) {
                const auto ligne = [&](const std::vector<float>& n, int i) {
                    return n[size_t(j0) * gw + i] * (1 - ty) + n[size_t(j1) * gw + i] * ty;
                };
                float rx = ligne(nx, 0), ry = ligne(ny, 0);
                if (gw > 1) {
                    const int i = std::min(x / 8, gw - 2), xa = noeud(i, w), xb = noeud(i + 1, w);
                    const float t = xb > xa ? float(x - xa) / float(xb - xa) : 0.0f;
                    // Across, the form is a + (b - a) * t; down, it is a * (1 - t) + b * t. They
                    // round differently, and a coordinate at a pixel edge could then pick the
                    // neighbour.
                    rx = ligne(nx, i) + (ligne(nx, i + 1) - ligne(nx, i)) * t;
                    ry = ligne(ny, i) + (ligne(ny, i + 1) - ligne(ny, i)) * t;
                }
                // The picture covers 0 up to but not including 1 on both axes. NaN fails these
                // comparisons and counts as off.
                const bool sur = rx >= 0.0f && rx < 1.0f && ry >= 0.0f && ry < 1.0f;
                std::uint32_t attendu = 0;
                if (sur)
                    attendu = image[size_t(std::min(int(ry * float(ih)), ih - 1)) * pas +
                                    size_t(std::min(int(rx * float(iw)), iw - 1))] &
                              0xFFFFFFu;
                const size_t k = size_t(y) * w + x;
                // Off the picture both the colour and the flag must be 0; on it the top byte is
                // cleared.
                faux += e.px[k] != attendu || e.dedans[k] != (sur ? 1 : 0);
                dehors += !sur;
            }
        }
        EXPECT_EQ(faux, 0u);
        if (w > 100) {
            EXPECT_GT(dehors, size_t(w) * h / 20);  // the test reaches off the picture
        }
    }
}

}  // namespace
}  // namespace vantorel::champ
