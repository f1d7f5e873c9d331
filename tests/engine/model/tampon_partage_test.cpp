#include "engine/model/tampon_partage.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "engine/model/raster_mask.h"
#include "engine/model/retouch_groups.h"

namespace vantorel::engine {
namespace {

TEST(TamponPartage, CopiesShareUntilOneWritesAndTheOtherKeepsItsBytes) {
    OctetsPartages a = std::vector<uint8_t>{1, 2, 3};
    OctetsPartages b = a;
    EXPECT_TRUE(a.memePlan(b));
    EXPECT_EQ(std::as_const(a).data(), std::as_const(b).data());

    b[1] = 9;  // a non-const access makes b's plane its own
    EXPECT_FALSE(a.memePlan(b));
    EXPECT_EQ(a, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(b, (std::vector<uint8_t>{1, 9, 3}));

    // Sole owner: written in place, no copy.
    const uint8_t* avant = std::as_const(b).data();
    b.resize(3, 0);
    b.modifier()[0] = 7;
    EXPECT_EQ(std::as_const(b).data(), avant);

    std::vector<uint8_t> sortie = b.extraire();
    EXPECT_EQ(sortie, (std::vector<uint8_t>{7, 9, 3}));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a.size(), 3u);
}

TEST(TamponPartage, EqualityIsByContentAndEmptyPlanesAreEqual) {
    const OctetsPartages a = std::vector<uint8_t>(1000, 4);
    const OctetsPartages b = std::vector<uint8_t>(1000, 4);
    OctetsPartages c = b;
    EXPECT_FALSE(a.memePlan(b));
    EXPECT_EQ(a, b);
    c[999] = 5;
    EXPECT_FALSE(a == c);
    EXPECT_EQ(OctetsPartages(), OctetsPartages(std::vector<uint8_t>{}));
    EXPECT_TRUE(OctetsPartages().lire().empty());
}

// The render thread reads its copy while the window edits its own: each
// thread's plane stays what it was given (ThreadSanitizer sees no race).
TEST(TamponPartage, ACopyReadOnAnotherThreadIsNeverWrittenThrough) {
    ops::RasterMaskData fenetre;
    fenetre.width = 256;
    fenetre.height = 256;
    fenetre.weights = std::vector<uint8_t>(256 * 256, 10);
    const ops::RasterMaskData rendu = fenetre;
    unsigned somme = 0;
    std::thread lecteur([&] {
        for (int n = 0; n < 20; ++n)
            for (uint8_t w : rendu.weights) somme += w;
    });
    for (int n = 0; n < 20; ++n) fenetre.weights[size_t(n)] = 200;
    lecteur.join();
    EXPECT_EQ(somme, 20u * 256u * 256u * 10u);
    EXPECT_EQ(rendu.weights[0], 10);
    EXPECT_EQ(fenetre.weights[0], 200);
}

// Settings that carry masks and fill patches copy by reference, and the copy
// compares equal without reading the planes again.
TEST(TamponPartage, HeavySettingsCopyWithoutTheirPlanes) {
    GenFillSettings f;
    f.side = 512;
    f.px = std::vector<uint8_t>(size_t(512) * 512 * 3, 3);
    const GenFillSettings g = f;
    EXPECT_TRUE(g.px.memePlan(f.px));
    EXPECT_EQ(g, f);
    f.px[0] = 4;
    EXPECT_FALSE(g == f);
    EXPECT_EQ(g.px[0], 3);
}

}  // namespace
}  // namespace vantorel::engine
