/*
 * Checks the film simulation step and the cache that feeds it. The image tests build small tables
 * in memory, run applyFilmSim, and compare the result with a double-precision trilinear reference,
 * with the untouched input, or with the same rows processed alone. The cache tests go through
 * acquire, put and clearCache with a counting loader, so a hit, an eviction and a remembered
 * failure can be told apart by how often the loader ran. The last test joins both halves: a Hald
 * image is loaded through the cache and applied to noise.
 */
#include "engine/ops/effects/film_sim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "engine/decode/image_file.h"
#include "tests/engine/ops/point_test_support.h"

namespace vantorel::engine {
namespace {

using namespace pointtest;

// A table of size n whose grid point (r, g, b) holds f(r, g, b) / (n - 1).
template <class F>
Clut3D filmTable(uint32_t n, const F& f) {
    // Red varies fastest, then green, then blue, so point (r, g, b) starts at ((b * n + g) * n +
    // r) * 3. With n = 5, point (1, 2, 3) starts at float 258. filmReference reads with the same
    // formula, so the loop order and that index must change together.
    Clut3D t;
    t.size = n;
    for (uint32_t b = 0; b < n; ++b)
        for (uint32_t g = 0; g < n; ++g)
            for (uint32_t r = 0; r < n; ++r) {
                const std::array<float, 3> v = f(float(r), float(g), float(b));
                for (float x : v) t.values.push_back(x / float(n - 1));
            }
    return t;
}

// Each grid point holds its own coordinates: with n = 17, red index 4 stores 4 / 16 = 0.25.
Clut3D filmIdentity(uint32_t n) {
    return filmTable(n, [](float r, float g, float b) { return std::array<float, 3>{r, g, b}; });
}

// Trilinear sampling written as the sum of the eight weighted corners.
std::array<double, 3> filmReference(const Clut3D& t, const float* px) {
    const int n = static_cast<int>(t.size);
    double pos[3];
    int lo[3];
    for (int c = 0; c < 3; ++c) {
        const double v = std::clamp(static_cast<double>(px[c]), 0.0, 1.0) * (n - 1);
        // The cap at n - 2 keeps the upper corner inside the table. With n = 5 an input of 1.0
        // gives v = 4, so the cell is 3 and the fraction 1, not cell 4 with a neighbour past the
        // end. This needs n of at least 2.
        lo[c] = std::min(n - 2, static_cast<int>(v));
        pos[c] = v - lo[c];
    }
    std::array<double, 3> out{};
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 picks the upper red neighbour, bit 1 green, bit 2 blue: corner 5 is upper red,
        // lower green, upper blue. The eight weights sum to 1.
        const int dr = corner & 1, dg = (corner >> 1) & 1, db = corner >> 2;
        const double w = (dr ? pos[0] : 1 - pos[0]) * (dg ? pos[1] : 1 - pos[1]) * (db ? pos[2] : 1 - pos[2]);
        const float* v = t.values.data() + (((lo[2] + db) * n + lo[1] + dg) * n + lo[0] + dr) * 3;
        for (int c = 0; c < 3; ++c) out[c] += w * v[c];
    }
    return out;
}

TEST(FilmSim, NeutralCasesLeaveTheImageBitForBit) {
    const Clut3D good = filmIdentity(3);
    // The size now disagrees with the 81 values kept from the 3-point table; the next table has
    // the opposite mismatch, 80 values for size 3.
    Clut3D one = good;
    one.size = 1;
    Clut3D shortValues = good;
    shortValues.values.pop_back();
    struct Case {
        const char* what;
        FilmSimulation sim;
        const Clut3D* table;
    };
    const Case cases[] = {
        {"strength 0", {"id", 0}, &good},         {"negative strength", {"id", -5}, &good},
        {"NaN strength", {"id", std::nan("")}, &good}, {"empty id", {"", 100}, &good},
        {"null table", {"id", 100}, nullptr},     {"size 1", {"id", 100}, &one},
        {"value count", {"id", 100}, &shortValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageF32 before = awkwardImage();
        ImageF32 img = before;
        ops::applyFilmSim(img, c.sim, c.table);
        EXPECT_TRUE(sameBytes(img, before));
    }
}

TEST(FilmSim, TrilinearSamplingBlendedByStrength) {
    // A table that is far from linear, so the interpolation order shows.
    const Clut3D t = filmTable(5, [](float r, float g, float b) {
        // All three outputs stay within 0 to 4, so after the division by n - 1 = 4 the table stays
        // within 0 to 1.
        return std::array<float, 3>{std::sin(r + 2 * g) * 2 + 2, g * b / 4, std::fmod(r * 7 + b * 3, 4.0f)};
    });
    for (const double strength : {100.0, 40.0, 250.0}) {
        SCOPED_TRACE(strength);
        const ImageF32 before = noiseImage(9, 7, -0.2f, 1.2f);
        ImageF32 img = before;
        ops::applyFilmSim(img, {"x", strength}, &t);
        // Strength 40 gives k = 0.4, while 250 is capped and must act like 100.
        const double k = std::min(strength, 100.0) / 100.0;
        for (std::size_t p = 0; p < img.data.size(); p += 3) {
            const std::array<double, 3> ref = filmReference(t, &before.data[p]);
            for (int c = 0; c < 3; ++c) {
                // The blend starts from the clamped input, not the raw one: a sample of -0.1
                // counts as 0 at any strength. The noise runs from -0.2 to 1.2 to reach both
                // sides.
                const double in = std::clamp(static_cast<double>(before.data[p + c]), 0.0, 1.0);
                EXPECT_NEAR(img.data[p + c], std::clamp(in + k * (ref[c] - in), 0.0, 1.0), 2e-6);
            }
        }
    }
}

TEST(FilmSim, IdentityTableKeepsTheImageAndClampsOutside) {
    const Clut3D id = filmIdentity(17);
    ImageF32 img = pixels(4, 1, {0.0f, 0.25f, 1.0f, 0.333f, 0.5f, 0.999f, -0.5f, 1.5f, 0.7f, kNaN, 0.2f, 0.9f});
    ops::applyFilmSim(img, {"id", 100}, &id);
    // The out-of-range samples -0.5 and 1.5 become 0 and 1, and NaN becomes 0.
    const float expected[] = {0.0f, 0.25f, 1.0f, 0.333f, 0.5f, 0.999f, 0.0f, 1.0f, 0.7f, 0.0f, 0.2f, 0.9f};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(img.data[i], expected[i], 1e-6f) << i;
}

TEST(FilmSim, RowsInParallelMatchOneRowAtATime) {
    const Clut3D t = filmTable(6, [](float r, float g, float b) { return std::array<float, 3>{g, b * 0.5f, r}; });
    const ImageF32 before = noiseImage(33, 40, -0.1f, 1.1f);
    ImageF32 whole = before;
    {
        // The pool lasts only for this block, so the single-row runs below do not use it.
        RowPool pool(3);
        ScopedRowPool scope(pool);
        ops::applyFilmSim(whole, {"x", 70}, &t);
    }
    for (int y = 0; y < before.height; ++y) {
        ImageF32 row(before.width, 1);
        std::copy(before.row(y), before.row(y) + before.width * 3, row.data.begin());
        ops::applyFilmSim(row, {"x", 70}, &t);
        EXPECT_EQ(std::memcmp(row.data.data(), whole.row(y), before.width * 3 * sizeof(float)), 0) << y;
    }
}

// The cache is process-wide: each test starts it empty with its own loader.
class FilmSimCache : public ::testing::Test {
protected:
    void SetUp() override {
        filmsim::clearCache();
        // The loader captures this fixture, which is why TearDown must remove it before the
        // fixture is destroyed. Identifiers starting with "bad" stand for failed loads.
        filmsim::setLoader([this](const std::string& id) -> std::shared_ptr<const Clut3D> {
            ++loads[id];
            if (id.rfind("bad", 0) == 0) return nullptr;
            return std::make_shared<const Clut3D>(filmIdentity(2));
        });
    }
    void TearDown() override {
        filmsim::setLoader({});
        filmsim::clearCache();
    }
    // Loader calls per identifier. The map has no lock, so the threaded test installs a loader
    // that does not touch it.
    std::map<std::string, int> loads;
};

TEST_F(FilmSimCache, KeepsTheFourMostRecentlyUsedTables) {
    const auto first = filmsim::acquire("a");
    ASSERT_NE(first, nullptr);
    for (const char* id : {"b", "c", "d"}) filmsim::acquire(id);
    EXPECT_EQ(filmsim::acquire("a"), first);  // cached, and now most recent
    filmsim::acquire("e");                     // evicts b, the least recently used
    EXPECT_EQ(loads, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}}));
    for (const char* id : {"a", "c", "d", "e"}) filmsim::acquire(id);
    // b has been evicted but not asked for again, so its count is still 1. The hits above leave
    // the order a, c, d, e from oldest to newest.
    EXPECT_EQ(loads["b"], 1);
    filmsim::acquire("b");
    EXPECT_EQ(loads["b"], 2);
    // A table dropped from the cache lives on in its holder.
    for (const char* id : {"f", "g", "h", "i"}) filmsim::acquire(id);
    EXPECT_EQ(first->size, 2u);
    // Holding first keeps its memory in use, so a reloaded table cannot reuse the address and the
    // pointers must differ.
    EXPECT_NE(filmsim::acquire("a"), first);
    EXPECT_EQ(loads["a"], 2);
}

TEST_F(FilmSimCache, FailuresAreNotRetriedUntilClearedOrPut) {
    EXPECT_EQ(filmsim::acquire(""), nullptr);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(filmsim::acquire("bad1"), nullptr);
    EXPECT_EQ(filmsim::acquire("bad1"), nullptr);
    EXPECT_EQ(loads["bad1"], 1);
    auto table = std::make_shared<const Clut3D>(filmIdentity(3));
    // A put table replaces the remembered failure without calling the loader. Putting null below
    // records a failure again, so the count stays at 1.
    filmsim::put("bad1", table);
    EXPECT_EQ(filmsim::acquire("bad1"), table);
    filmsim::put("bad1", nullptr);
    EXPECT_EQ(filmsim::acquire("bad1"), nullptr);
    EXPECT_EQ(loads["bad1"], 1);
    filmsim::clearCache();
    EXPECT_EQ(filmsim::acquire("bad1"), nullptr);
    EXPECT_EQ(loads["bad1"], 2);
    // Sixteen later failures push the oldest out: it is tried again.
    for (int i = 0; i < 16; ++i) filmsim::acquire("bad-" + std::to_string(i));
    filmsim::acquire("bad1");
    EXPECT_EQ(loads["bad1"], 3);
    // Without a loader every new identifier fails.
    filmsim::setLoader({});
    // The identifier must be one not seen before, so that null comes from the missing loader and
    // not from a cached entry.
    EXPECT_EQ(filmsim::acquire("fresh"), nullptr);
}

TEST_F(FilmSimCache, ConcurrentAcquiresAgree) {
    std::atomic<int> nulls{0};
    std::vector<std::thread> threads;
    filmsim::setLoader([](const std::string& id) -> std::shared_ptr<const Clut3D> {
        return id.size() % 2 ? std::make_shared<const Clut3D>(filmIdentity(2)) : nullptr;
    });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Lengths run from 1 to 6, and the offset t makes the threads ask for different
                // identifiers at the same step. Odd lengths must give a table, even ones null.
                const std::string id(1 + (i + t) % 6, 'x');
                // Counts a wrong answer in either direction, even when another thread has just
                // cleared the cache.
                if ((filmsim::acquire(id) == nullptr) != (id.size() % 2 == 0)) ++nulls;
                if (i % 50 == 0) filmsim::clearCache();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(nulls.load(), 0);
}

// The film-simulation store reads a square image of d^3 pixels as a Hald
// table of size d^2, 8-bit samples divided by 255.
std::shared_ptr<const Clut3D> filmHaldFromFile(const std::string& path) {
    std::string err;
    const std::optional<ImageLue> img = lireImageFichier(path, &err);
    if (!img || img->bits != 8 || img->width != img->height) return nullptr;
    // Finds d by counting up: a width of 1728 gives d = 12 and a table of size 144. A width that
    // is not a cube, or is below 8, is refused.
    int d = 2;
    while (d * d * d < img->width) ++d;
    if (d * d * d != img->width) return nullptr;
    auto t = std::make_shared<Clut3D>();
    t->size = static_cast<uint32_t>(d * d);
    // The d^6 pixels equal the size^3 grid points, and reading them row by row already gives the
    // red-fastest order, so the samples are copied straight across. A Gris image repeats its one
    // sample in all three channels.
    const std::size_t count = static_cast<std::size_t>(img->width) * img->height;
    t->values.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            t->values[i * 3 + c] = img->octets[i * img->modele + (img->modele == ImageLue::Gris ? 0 : c)] / 255.0f;
    return t;
}

TEST_F(FilmSimCache, HaldIdentityLeavesTheImage) {
    const std::string dir = std::string(ARL_TESTDATA_DIR) + "/luts/haldclut/";
    if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "test material absent";
    filmsim::setLoader([&](const std::string& id) { return filmHaldFromFile(dir + id); });
    const auto table = filmsim::acquire("Hald_CLUT_Identity_12.png");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size, 144u);
    const ImageF32 before = noiseImage(64, 48, 0.0f, 1.0f);
    ImageF32 img = before;
    ops::applyFilmSim(img, {"Hald_CLUT_Identity_12.png", 100}, table.get());
    float worst = 0;
    for (std::size_t i = 0; i < img.data.size(); ++i) worst = std::max(worst, std::fabs(img.data[i] - before.data[i]));
    // Rounding to 8 bits moves a table value by at most 0.5 / 255, about 0.00196, and
    // interpolation only averages such errors.
    EXPECT_LT(worst, 0.002f);
    EXPECT_GT(worst, 0.0f);  // the table's 8-bit rounding is there
}

}  // namespace
}  // namespace vantorel::engine
