/*
 * Checks a raster mask of 8-bit weights, read at positions from 0 to 1, through three readers that
 * must agree: sampleRasterMask for one point, a prepared RasterEchantillonneur, and its ligne for
 * a run of pixels in a row. The one-point reader is pinned to hand-worked numbers, then serves as
 * the exact reference for the other two. Masks are built in a fixed order: grid, patches, bord,
 * then rasterMaskPreparerBord, because a positive bord acts through a blurred copy which that last
 * step makes. The last test covers the mixing of two weights and the varint writer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "engine/ops/masks/raster_mask_sample.h"

namespace vantorel::engine::ops {
namespace {

// Does not compare the byte count with w * h, so a test can also build a mask whose sizes and
// bytes disagree.
RasterMaskData rmsGrid(int w, int h, std::vector<uint8_t> bytes) {
    RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights = std::move(bytes);
    return m;
}

// The patch holds one value throughout, so a sample inside rect gives v whatever the interpolation
// does. The corners in rect are x0, y0, x1, y1 as fractions of the image.
RasterRustine rmsPatch(RasterRect rect, uint8_t v, int side = 2) {
    RasterRustine r;
    r.rect = rect;
    r.width = side;
    r.height = side;
    r.weights.assign(std::size_t(side) * side, v);
    return r;
}

TEST(RasterMaskSample, BilinearPlanes) {
    const uint8_t ramp[4] = {0, 255, 0, 255};  // 2 x 2, 0 left and 255 right
    struct Case {
        float x, y, expected;
    } cases[] = {
        {0.25f, 0.5f, 0.0f},   // first centre
        {0.75f, 0.5f, 1.0f},   // last centre
        {0.5f, 0.5f, 0.5f},    // half way
        {0.0f, 0.0f, 0.0f},    // edges repeat
        {1.0f, 1.0f, 1.0f},
        {-3.0f, 9.0f, 0.0f},   // outside clamps
    };
    // On a grid 2 wide, x = 0.25 falls at 0.25 * 2 - 0.5 = 0, the centre of column 0, and x = 0.5
    // falls at 0.5, an even mix of 0 and 255.
    for (const auto& c : cases) EXPECT_NEAR(samplePlan8(ramp, 2, 2, c.x, c.y), c.expected, 1e-6) << c.x;
    // Without bytes, or with a zero side, the result is weight 0 rather than a read.
    EXPECT_EQ(samplePlan8(nullptr, 2, 2, 0.5f, 0.5f), 0.0f);
    EXPECT_EQ(samplePlan8(ramp, 0, 2, 0.5f, 0.5f), 0.0f);

    // With a single cell, the neighbours on both sides clamp to it, so an off-centre position
    // still gives the full weight.
    EXPECT_FLOAT_EQ(sampleRasterMask(rmsGrid(1, 1, {255}), 0.9f, 0.1f), 1.0f);
    EXPECT_EQ(sampleRasterMask(rmsGrid(2, 2, {255, 255, 255}), 0.5f, 0.5f), 0.0f);  // wrong byte count
    EXPECT_EQ(sampleRasterMask(RasterMaskData{}, 0.5f, 0.5f), 0.0f);
}

TEST(RasterMaskSample, PatchesReplaceTheMainGrid) {
    RasterMaskData m = rmsGrid(1, 1, {200});
    // The two rectangles overlap from 0.25 to 0.5 both ways. The 200 of the main grid must show
    // wherever neither patch reaches.
    ASSERT_TRUE(rasterMaskAjouterRustine(&m, rmsPatch({0.0, 0.0, 0.5, 0.5}, 50)));
    ASSERT_TRUE(rasterMaskAjouterRustine(&m, rmsPatch({0.25, 0.25, 0.75, 0.75}, 100)));
    struct Case {
        float x, y;
        uint8_t byte;
    } cases[] = {
        {0.1f, 0.1f, 50},    // first patch only, even though the grid is larger
        {0.3f, 0.3f, 100},   // overlap: the larger
        {0.5f, 0.1f, 200},   // x = x1 lies outside the first patch
        {0.25f, 0.6f, 100},  // x = x0 lies inside the second
        {0.9f, 0.9f, 200},
    };
    for (const auto& c : cases) EXPECT_NEAR(sampleRasterMask(m, c.x, c.y), c.byte / 255.0f, 1e-6) << c.x;
    // Overlap does not merge patches: both are counted.
    EXPECT_EQ(rasterMaskRustinesRendues(m), 2);
}

TEST(RasterMaskSample, PatchLimitAndRefusals) {
    RasterMaskData m = rmsGrid(1, 1, {0});
    // A patch added to a full list is accepted and the oldest one leaves from the front. After
    // values 1 to 5 the list holds 2, 3, 4, 5.
    for (uint8_t i = 1; i <= 5; ++i) ASSERT_TRUE(rasterMaskAjouterRustine(&m, rmsPatch({0, 0, 1, 1}, i)));
    ASSERT_EQ(m.rustines.size(), 4u);
    EXPECT_EQ(m.rustines[0].weights[0], 2);  // the first was pushed out
    RasterRustine wide = rmsPatch({0, 0, 1, 1}, 9);
    wide.width = 1025;
    // The byte count agrees with 1025 x 2, so the width is the one thing left to refuse.
    wide.weights.assign(1025 * 2, 9);
    // x0 equals x1, so the rectangle has no area.
    RasterRustine flat = rmsPatch({0.5, 0, 0.5, 1}, 9);
    RasterRustine shortBytes = rmsPatch({0, 0, 1, 1}, 9);
    shortBytes.weights.pop_back();
    for (const RasterRustine& bad : {wide, flat, shortBytes}) {
        // The list is full here. A refused patch must not push out the oldest one first, which
        // comparing the whole mask would reveal.
        const RasterMaskData before = m;
        EXPECT_FALSE(rasterMaskAjouterRustine(&m, bad));
        EXPECT_EQ(m, before);
    }
    EXPECT_FALSE(rasterMaskAjouterRustine(nullptr, rmsPatch({0, 0, 1, 1}, 1)));
}

TEST(RasterMaskSample, EdgeSofteningAndHardening) {
    // 8 x 1: four 0 then four 255.
    RasterMaskData m = rmsGrid(8, 1, {0, 0, 0, 0, 255, 255, 255, 255});
    // 0.4375 * 8 - 0.5 = 3, the exact centre of column 3, so no neighbour is mixed in and the byte
    // itself is read.
    const float raw = sampleRasterMask(m, 0.4375f, 0.5f);  // the last 0
    EXPECT_EQ(raw, 0.0f);
    // Setting bord does not build the blurred copy. Until it is prepared, sampling falls back to
    // the grid's own bytes.
    m.bord = 50;
    EXPECT_FALSE(rasterMaskFlouPret(m));
    EXPECT_EQ(sampleRasterMask(m, 0.4375f, 0.5f), 0.0f);  // not prepared: raw bytes
    rasterMaskPreparerBord(&m);
    EXPECT_TRUE(rasterMaskFlouPret(m));
    // The position is still the centre of column 3, so the sample equals that one byte of the
    // blurred copy.
    EXPECT_NEAR(sampleRasterMask(m, 0.4375f, 0.5f), m.weightsFlous[3] / 255.0f, 1e-6);
    m.bord = 60;  // changed after preparing: raw again
    EXPECT_FALSE(rasterMaskFlouPret(m));
    EXPECT_EQ(sampleRasterMask(m, 0.4375f, 0.5f), 0.0f);
    // The patch is pushed straight into the list, past the function that adds patches, so nothing
    // but the readiness check itself can notice the change.
    m.rustines.push_back(rmsPatch({0.9, 0.9, 1, 1}, 1));
    rasterMaskPreparerBord(&m);
    m.rustines.push_back(rmsPatch({0.9, 0.9, 1, 1}, 1));  // a count change is noticed
    EXPECT_FALSE(rasterMaskFlouPret(m));

    // Hardening: the logit times 8 at bord -100.
    RasterMaskData h = rmsGrid(4, 1, {0, 128, 200, 255});
    // A negative bord needs no preparing: the curve is applied while sampling, and the blur is
    // reported as not ready.
    h.bord = -100;
    EXPECT_FALSE(rasterMaskFlouPret(h));
    struct Case {
        float x, expected, tolerance;
    } cases[] = {{0.125f, 0.0f, 0}, {0.375f, 0.5157f, 1e-4f}, {0.625f, 0.99997f, 1e-5f}, {0.875f, 1.0f, 0}};
    // The positions are the four column centres. For byte 128 the logit is ln(128 / 127) =
    // 0.00784, times 8 is 0.0627, and the sigmoid of that is 0.5157. Bytes 0 and 255 have infinite
    // logits and must come out as exactly 0 and 1, hence their zero tolerance.
    for (const auto& c : cases) EXPECT_NEAR(sampleRasterMask(h, c.x, 0.5f), c.expected, c.tolerance) << c.x;
    // Each thread keeps its own table: another bord on another thread at the
    // same time gives the other curve.
    RasterMaskData soft = h;
    // A weaker hardening moves byte 128 less, so its result must fall strictly between the raw 128
    // / 255 = 0.502 and the 0.5157 of bord -100.
    soft.bord = -10;
    float other = 0;
    std::thread t([&] { other = sampleRasterMask(soft, 0.375f, 0.5f); });
    const float here = sampleRasterMask(h, 0.375f, 0.5f);
    // The thread writes to other by reference, so it may be read only after the join.
    t.join();
    EXPECT_NEAR(here, 0.5157f, 1e-4);
    EXPECT_LT(other, here);
    EXPECT_GT(other, 128 / 255.0f);
}

TEST(RasterMaskSample, ThePreparedSamplerGivesTheSameValues) {
    std::vector<uint8_t> bytes(12 * 7);
    // 37 is odd, so the 84 bytes are all different and a read from a wrong cell changes the value.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 37) % 256);
    std::vector<RasterMaskData> masks;
    // The list has no softening, softening, hardening, one value beyond 100 on either side, and
    // NaN. Results are compared with ==, so a NaN bord must not turn into a NaN weight.
    for (double bord : {0.0, 30.0, -50.0, -150.0, 250.0, double(NAN)}) {
        for (bool patch : {false, true}) {
            for (bool prepare : {false, true}) {
                RasterMaskData m = rmsGrid(12, 7, bytes);
                if (patch) {
                    ASSERT_TRUE(rasterMaskAjouterRustine(&m, rmsPatch({0.2, 0.3, 0.6, 0.9}, 90, 3)));
                }
                m.bord = bord;
                // The unprepared masks matter too: with a positive bord, the sampler has to take
                // the same fallback to raw bytes as the one-point function.
                if (prepare) rasterMaskPreparerBord(&m);
                masks.push_back(m);
            }
        }
    }
    // An empty mask must construct a sampler without trouble and read 0 like the one-point
    // function.
    masks.push_back(RasterMaskData{});
    for (const RasterMaskData& m : masks) {
        const RasterEchantillonneur e(m);
        // The range starts below 0 and ends above 1 to include clamped positions, and the uneven
        // steps keep clear of a regular pattern of cell centres.
        for (float y = -0.05f; y < 1.05f; y += 0.0371f) {
            for (float x = -0.05f; x < 1.05f; x += 0.0293f) {
                ASSERT_EQ(e(x, y), sampleRasterMask(m, x, y)) << m.bord;
            }
        }
    }
}

TEST(RasterMaskSample, RowSamplingMatchesThePixelSampler) {
    struct Grid {
        int w, h;
    } grids[] = {{1, 1}, {1, 5}, {5, 1}, {12, 7}, {256, 3}};
    struct Row {
        int width, height;  // the image sampled
    } rows[] = {{1, 1}, {3, 2}, {13, 7}, {1000, 9}, {6001, 5}};
    for (const Grid& g : grids) {
        std::vector<uint8_t> bytes(std::size_t(g.w) * g.h);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 151 + 7) % 256);
        for (double bord : {0.0, 40.0, -60.0}) {
            for (bool patch : {false, true}) {
                RasterMaskData m = rmsGrid(g.w, g.h, bytes);
                if (patch) {
                    ASSERT_TRUE(rasterMaskAjouterRustine(&m, rmsPatch({0.1, 0.2, 0.55, 0.7}, 200, 3)));
                }
                m.bord = bord;
                // Prepared after the patch and bord are set, since changing either one makes the
                // blurred copy out of date.
                rasterMaskPreparerBord(&m);
                const RasterEchantillonneur e(m);
                for (const Row& r : rows) {
                    // The whole row, its last pixels and a piece from the middle.
                    const int spans[3][2] = {{0, r.width}, {std::max(0, r.width - 3), std::min(3, r.width)},
                                             {r.width / 3, r.width / 2}};
                    // ligne writes its run from out[0], wherever the run starts in the row. At
                    // width 13 the runs are columns 0 to 12, 10 to 12 and 4 to 9; at width 1 the
                    // middle run is empty.
                    std::vector<float> out(std::size_t(r.width));
                    // First, middle and last row; for an image one row high all three are row 0.
                    for (int y : {0, r.height / 2, r.height - 1}) {
                        const float v = (float(y) + 0.5f) / float(r.height);
                        for (const auto& sp : spans) {
                            e.ligne(sp[0], sp[1], r.width, v, out.data());
                            for (int j = 0; j < sp[1]; ++j) {
                                // Same float expression as a caller sampling pixel centres would
                                // use. The comparison is exact, so computing u in double or in
                                // another order could change the last bit.
                                const float u = (float(sp[0] + j) + 0.5f) / float(r.width);
                                ASSERT_EQ(out[std::size_t(j)], sampleRasterMask(m, u, v))
                                    << g.w << "x" << g.h << " bord " << bord << " width " << r.width << " x "
                                    << sp[0] + j << " y " << y;
                            }
                        }
                    }
                }
            }
        }
    }
    // Filled with 9 so that a slot ligne leaves untouched cannot pass for a weight of 0.
    float none[4] = {9, 9, 9, 9};
    RasterEchantillonneur(RasterMaskData{}).ligne(0, 4, 4, 0.5f, none);
    for (float v : none) EXPECT_EQ(v, 0.0f);
}

// The row sampler keeps each thread's last row pieces: every row of an image
// read in pieces, two samplers interleaved, on several threads, and a new
// sampler over a mask whose bytes changed in place, all give the pixel
// sampler's values.
TEST(RasterMaskSample, KeptRowPiecesNeverServeStaleValues) {
    std::vector<uint8_t> bytes(17 * 11);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t((i * 97 + 13) % 256);
    struct Case {
        double bord;
        bool patch;
    } cases[] = {{0.0, false}, {35.0, false}, {-70.0, false}, {0.0, true}, {-20.0, true}};
    const int W = 301, H = 97;
    // The first three pieces cover columns 0 to 300 without a gap. The last one, columns 5 to 11,
    // lies inside the first, so it asks again for columns already read on that row.
    const int pieces[][2] = {{0, 128}, {128, 128}, {256, W - 256}, {5, 7}};
    // Returns a result instead of asserting, so a worker thread can store it as a bool. It stops
    // at the first pixel that differs and names its row.
    auto verifier = [&](const RasterEchantillonneur& e, const RasterMaskData& m, int y0, int y1) {
        std::vector<float> out(static_cast<std::size_t>(W));
        for (int y = y0; y < y1; ++y) {
            const float v = (float(y) + 0.5f) / float(H);
            for (const auto& p : pieces) {
                e.ligne(p[0], p[1], W, v, out.data());
                for (int j = 0; j < p[1]; ++j) {
                    const float u = (float(p[0] + j) + 0.5f) / float(W);
                    if (out[std::size_t(j)] != sampleRasterMask(m, u, v)) return testing::AssertionFailure() << y;
                }
            }
        }
        return testing::AssertionSuccess();
    };
    for (const Case& c : cases) {
        // Same bytes in two shapes, 17 x 11 and 11 x 17: a piece kept for one mask and served for
        // the other would give wrong values.
        RasterMaskData a = rmsGrid(17, 11, bytes), b = rmsGrid(11, 17, bytes);
        for (RasterMaskData* m : {&a, &b}) {
            if (c.patch) {
                ASSERT_TRUE(rasterMaskAjouterRustine(m, rmsPatch({0.3, 0.25, 0.7, 0.6}, 240, 4)));
            }
            m->bord = c.bord;
            rasterMaskPreparerBord(m);
        }
        {
            // The inner block ends the life of both samplers before the bytes of a are changed
            // below.
            const RasterEchantillonneur ea(a), eb(b);
            std::vector<float> oa(static_cast<std::size_t>(W)), ob(static_cast<std::size_t>(W));
            for (int y = 0; y < H; ++y) {
                const float v = (float(y) + 0.5f) / float(H);
                for (const auto& p : pieces) {
                    ea.ligne(p[0], p[1], W, v, oa.data());
                    // Asks for the same columns and row as the call just above, on the same
                    // thread, so position alone cannot identify a kept piece.
                    eb.ligne(p[0], p[1], W, v, ob.data());
                    for (int j = 0; j < p[1]; ++j) {
                        const float u = (float(p[0] + j) + 0.5f) / float(W);
                        ASSERT_EQ(oa[std::size_t(j)], sampleRasterMask(a, u, v)) << c.bord << " y " << y;
                        ASSERT_EQ(ob[std::size_t(j)], sampleRasterMask(b, u, v)) << c.bord << " y " << y;
                    }
                }
            }
            // Four threads, each its own band of rows, on the same samplers.
            std::vector<std::thread> threads;
            // A plain array gives each thread a bool of its own to write; the packed elements of a
            // std::vector<bool> would share memory between threads.
            bool ok[4] = {};
            // With H = 97 the bands are rows 0-23, 24-47, 48-71 and 72-96. Multiplying before
            // dividing makes them meet without a gap.
            for (int t = 0; t < 4; ++t)
                threads.emplace_back([&, t] { ok[t] = verifier(ea, a, t * H / 4, (t + 1) * H / 4); });
            for (std::thread& t : threads) t.join();
            for (bool v : ok) EXPECT_TRUE(v) << c.bord;
        }
        // Same mask object, bytes changed in place, a new sampler.
        for (uint8_t& v : a.weights) v = uint8_t(255 - v);
        // For the positive bord the blurred copy comes from the old bytes, so it has to be rebuilt
        // before the new sampler is made.
        rasterMaskPreparerBord(&a);
        // The mask has the same address, sizes and bord as before, so none of these can prove that
        // a kept piece is still current.
        const RasterEchantillonneur nouveau(a);
        EXPECT_TRUE(verifier(nouveau, a, 0, H)) << c.bord;
    }
}

TEST(RasterMaskSample, CombineAndVarint) {
    struct Case {
        float a, b;
        RasterCombineOp op;
        float expected;
    } cases[] = {
        {0.8f, 0.5f, RasterCombineOp::Subtract, 0.4f}, {0.3f, 0.6f, RasterCombineOp::Union, 0.6f},
        {0.5f, 0.5f, RasterCombineOp::Intersect, 0.25f}, {1.5f, -2.0f, RasterCombineOp::Union, 1.0f},
        {-1.0f, 0.5f, RasterCombineOp::Subtract, 0.0f}, {0.7f, 0.1f, RasterCombineOp(7), 0.7f},
    };
    // Subtract gives 0.8 * (1 - 0.5) = 0.4, Intersect is the product, and Union is the larger
    // weight. Inputs or results outside 0 to 1 end up clamped, and an unknown operation returns
    // the first weight.
    for (const auto& c : cases) EXPECT_NEAR(combineMaskWeight(c.a, c.b, c.op), c.expected, 1e-6);

    std::vector<uint8_t> out;
    ajouterVarint(out, 0);
    ajouterVarint(out, 127);
    ajouterVarint(out, 128);
    ajouterVarint(out, 300);
    // Seven bits per byte, lowest first, with the high bit set when more follow. 300 = 2 * 128 +
    // 44 gives 44 + 128 = 0xac, then 0x02. The calls append to the same vector.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x00, 0x7f, 0x80, 0x01, 0xac, 0x02}));
}

}  // namespace
}  // namespace vantorel::engine::ops
