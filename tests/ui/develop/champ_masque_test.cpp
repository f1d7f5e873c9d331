// The mask field's weights at chosen pixels, its tint, and the key under
// which the overlay keeps it.

#include "ui/develop/champ_masque.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel::champ {
namespace {

using Type = LocalMask::Type;
using Op = LocalMask::ComponentOp;

std::vector<float> poids(const LocalMask& m, int w, int h, const Echantillons* e = nullptr) {
    std::vector<float> p;
    EXPECT_TRUE(poidsChamp(m, w, h, e, p));
    return p;
}

LocalMask lineaire(double x1, double y1, double x2, double y2) {
    LocalMask m;
    m.type = Type::Linear;
    m.x1 = x1, m.y1 = y1, m.x2 = x2, m.y2 = y2;
    return m;
}

std::uint32_t gris(int o) { return std::uint32_t(o) * 0x010101u; }

LocalMask::BrushDab dab(double x, double y, double r, double durete = 1, double flux = 1, double densite = 1,
                        bool gomme = false) {
    LocalMask::BrushDab d;
    d.x = x, d.y = y, d.radius = r, d.hardness = durete, d.flow = flux, d.density = densite, d.erase = gomme;
    return d;
}

TEST(ChampMasque, LinearAndRadialShapesAtPixelCentres) {
    // 4 x 2: pixel centres u = 0.125, 0.375, 0.625, 0.875.
    const std::vector<float> l = poids(lineaire(0.25, 0, 0.75, 0), 4, 2);
    const float attendu[] = {0, 0.25f, 0.75f, 1};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(l[size_t(x)], attendu[x], 1e-6) << x;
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
    EXPECT_GT(doux[50 * 100 + 50], 0.99f);
    EXPECT_GT(doux[50 * 100 + 60], doux[50 * 100 + 70]);
    EXPECT_GT(doux[50 * 100 + 70], 0.0f);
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
    EXPECT_EQ(p[size_t(50) * 200 + 100 + 18], 1.0f);
    EXPECT_EQ(p[size_t(50 + 18) * 200 + 100], 1.0f);
    EXPECT_EQ(p[size_t(50 + 22) * 200 + 100], 0.0f);
}

TEST(ChampMasque, ComponentsCombineInListOrder) {
    LocalMask::Component gauche;  // full on the right half
    gauche.type = Type::Linear;
    gauche.x1 = 0.49, gauche.y1 = 0, gauche.x2 = 0.51, gauche.y2 = 0;
    LocalMask::Component bas = gauche;  // full on the lower half
    bas.x1 = bas.x2 = 0, bas.y1 = 0.49, bas.y2 = 0.51;
    struct Cas {
        Op premier;
        Op second;
        bool inverserSecond;
        float hautDroit, basDroit, basGauche;
    };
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
        EXPECT_NEAR(p[1 * 10 + 8], c.hautDroit, 1e-6);
        EXPECT_NEAR(p[8 * 10 + 8], c.basDroit, 1e-6);
        EXPECT_NEAR(p[8 * 10 + 1], c.basGauche, 1e-6);
    }
}

TEST(ChampMasque, ImageShapesReadTheSamplesAndWeighNothingOffThePicture) {
    LocalMask lum;
    lum.type = Type::Luminance;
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
    e.dedans = {1, 1, 1, 0};
    std::vector<float> p = poids(lum, 4, 1, &e);
    EXPECT_EQ(p, (std::vector<float>{0, 1, 1, 0}));
    lum.inverted = true;
    p = poids(lum, 4, 1, &e);
    EXPECT_EQ(p, (std::vector<float>{1, 0, 0, 0}));

    // A colour range around red, and the luminance limit of a linear mask.
    LocalMask coul;
    coul.type = Type::Color;
    coul.hueDeg = 0, coul.hueRange = 30, coul.satMin = 0.1;
    Echantillons c;
    c.px = {0xFF0000u, 0x00FF00u, gris(128)};
    p = poids(coul, 3, 1, &c);
    EXPECT_NEAR(p[0], 1.0f, 1e-6);
    EXPECT_EQ(p[1], 0.0f);  // green
    EXPECT_EQ(p[2], 0.0f);  // grey: no saturation
    LocalMask borne = lineaire(-1, 0, -0.5, 0);  // full everywhere
    borne.rangeLumMax = 0.6;
    Echantillons g;
    for (int v : {51, 128, 230}) g.px.push_back(gris(v));
    p = poids(borne, 3, 1, &g);
    EXPECT_NEAR(p[0], 1.0f, 1e-6);
    EXPECT_NEAR(p[1], 1.0f, 1e-6);
    EXPECT_EQ(p[2], 0.0f);
}

TEST(ChampMasque, TintAlphaFollowsWeightAndClampedOpacity) {
    struct Cas {
        float poids;
        double opacite;
        int alpha;
    };
    const Cas cas[] = {{1, 100, 80}, {0.5f, 100, 40}, {1, 150, 80}, {1, 50, 40}, {1, -20, 0}, {2, 100, 80},
                       {-1, 100, 0}, {0.25f, 100, 20}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.poids << " " << c.opacite);
        std::uint32_t px = 0xDEADBEEF;
        teinter({c.poids}, c.opacite, &px, 1, 1, 1);
        EXPECT_EQ(int(px >> 24), c.alpha);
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
    LocalMask nom = m;
    nom.name = "Ciel";
    nom.visible = false;
    nom.adjust.exposure = 1.5;
    EXPECT_EQ(empreinteMasque(nom, 0), k);
    EXPECT_NE(empreinteMasque(m, 1), k);  // the selection is part of it
    // A refined selection: same size, one byte changed.
    LocalMask affine = m;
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

}  // namespace
}  // namespace vantorel::champ
