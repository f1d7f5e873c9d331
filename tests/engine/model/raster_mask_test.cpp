#include "engine/model/raster_mask.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/model/base64.h"

#if defined(__SANITIZE_ADDRESS__)
#define RASTER_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RASTER_TEST_SANITIZED 1
#endif
#endif

namespace vantorel::engine::ops {
namespace {

using ArrmBytes = std::vector<uint8_t>;

uint32_t arrmNaiveFnv(const ArrmBytes& bytes) {
    uint32_t h = 0x811C9DC5u;
    for (const uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

void arrmAppendVarint(ArrmBytes& out, uint64_t v) {
    while (v >= 128) {
        out.push_back(uint8_t(v | 128));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

void arrmAppendLe32(ArrmBytes& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}

// "ARRM", version, sides; the caller appends runs and the hash.
ArrmBytes arrmHeader(uint64_t w, uint64_t h, uint8_t version = 1) {
    ArrmBytes b = {'A', 'R', 'R', 'M', version};
    arrmAppendVarint(b, w);
    arrmAppendVarint(b, h);
    return b;
}

std::string arrmText(const ArrmBytes& b) { return base64Encode(b.data(), b.size()); }

RasterMaskData arrmGrid(int w, int h, ArrmBytes weights) {
    RasterMaskData m;
    m.width = w;
    m.height = h;
    m.weights = std::move(weights);
    return m;
}

RasterMaskData arrmFilledDestination() {
    RasterMaskData m = arrmGrid(2, 1, {1, 2});
    RasterRustine r;
    r.rect = {0, 0, 0.5, 0.5};
    r.width = 1;
    r.height = 1;
    r.weights = {9};
    m.rustines.push_back(r);
    m.bord = 40;
    rasterMaskPreparerBord(&m);
    return m;
}

void arrmExpectEmpty(const RasterMaskData& m) {
    EXPECT_EQ(m.width, 0);
    EXPECT_EQ(m.height, 0);
    EXPECT_TRUE(m.weights.empty());
    EXPECT_TRUE(m.rustines.empty());
    EXPECT_EQ(m.bord, 0);
    EXPECT_EQ(m.bordPrepare, 0);
    EXPECT_TRUE(m.weightsFlous.empty());
    EXPECT_TRUE(m.rustinesFloues.empty());
}

TEST(RasterMaskCodec, WritesTheByteFormat) {
    // 3 x 2 grid 10 10 10 20 30 30: deltas 10 0 0 10 10 0 give the runs
    // (1, 10) (2, 0) (2, 10) (1, 0); FNV-1a of the six weights is 0x653BB2B3.
    const ArrmBytes small = {'A', 'R', 'R', 'M', 1, 3, 2, 0, 10, 1, 0, 1, 10, 0, 0, 0xB3, 0xB2, 0x3B, 0x65};
    // 130 x 1 grid of 129 zeros and a 5: two-byte varints for the width
    // (0x82 0x01) and for the run of 129 (length - 1 = 128: 0x80 0x01).
    const ArrmBytes wide = {'A', 'R', 'R', 'M', 1, 0x82, 1, 1, 0x80, 1, 0, 0, 5, 0xEE, 0xB9, 0x71, 0xCE};
    ArrmBytes wideWeights(130, 0);
    wideWeights.back() = 5;
    struct Case {
        const char* name;
        RasterMaskData mask;
        ArrmBytes bytes;
        const char* base64;
    } cases[] = {
        {"3x2", arrmGrid(3, 2, {10, 10, 10, 20, 30, 30}), small, "QVJSTQEDAgAKAQABCgAAs7I7ZQ=="},
        {"130x1", arrmGrid(130, 1, wideWeights), wide, "QVJSTQGCAQGAAQAABe65cc4="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeRasterMask(c.mask), c.base64);
        EXPECT_EQ(arrmText(c.bytes), c.base64);
        RasterMaskData back;
        ASSERT_TRUE(decodeRasterMask(c.base64, &back, 0));
        EXPECT_EQ(back, c.mask);
    }
}

TEST(RasterMaskCodec, EncodesNothingForAnInvalidGrid) {
    EXPECT_EQ(encodeRasterMask(RasterMaskData{}), "");
    EXPECT_EQ(encodeRasterMask(arrmGrid(2, 2, {1, 2, 3})), "");
    EXPECT_EQ(encodeRasterMask(arrmGrid(0, 1, {})), "");
    EXPECT_EQ(encodeRasterMask(arrmGrid(-1, -1, {1})), "");
}

// Long runs take the hash's jump path; the hash must still be FNV-1a of the
// raw weights, checked here against the byte-by-byte definition.
TEST(RasterMaskCodec, RoundTripsAndHashesTheRawWeights) {
    std::mt19937 rng(7);
    const auto noise = [&](size_t n) {
        ArrmBytes b(n);
        for (auto& v : b) v = uint8_t(rng());
        return b;
    };
    const auto ramp = [](size_t n, uint8_t start, uint8_t step) {
        ArrmBytes b(n);
        for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + i * step);
        return b;
    };
    // A subject mask: 0 outside, 255 inside a disc, a soft edge between.
    const auto disc = [](int w, int h) {
        ArrmBytes b(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = std::hypot(x - w / 2.0, y - h / 2.0) - h / 3.0;
                b[size_t(y) * w + x] = uint8_t(std::clamp(127.5 - d * 40.0, 0.0, 255.0));
            }
        return b;
    };
    struct Case {
        const char* name;
        int w, h;
        ArrmBytes weights;
    } cases[] = {
        {"single byte", 1, 1, {200}},
        {"all zero", 700, 500, ArrmBytes(350000, 0)},
        {"all 255", 1000, 300, ArrmBytes(300000, 255)},
        {"all 7", 4096, 1, ArrmBytes(4096, 7)},
        {"ramp step 1", 1000, 300, ramp(300000, 3, 1)},
        {"ramp step 2", 1000, 140, ramp(140000, 0, 2)},
        {"ramp step 128", 100, 90, ramp(9000, 1, 128)},
        {"noise", 61, 37, noise(61 * 37)},
        {"disc", 640, 427, disc(640, 427)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterMaskData m = arrmGrid(c.w, c.h, c.weights);
        const std::string t = encodeRasterMask(m);
        ArrmBytes raw;
        ASSERT_TRUE(base64Decode(t, &raw));
        ASSERT_GE(raw.size(), 4u);
        const uint32_t stored = uint32_t(raw[raw.size() - 4]) | uint32_t(raw[raw.size() - 3]) << 8 |
                                uint32_t(raw[raw.size() - 2]) << 16 | uint32_t(raw[raw.size() - 1]) << 24;
        EXPECT_EQ(stored, arrmNaiveFnv(c.weights));
        RasterMaskData back;
        ASSERT_TRUE(decodeRasterMask(t, &back, 0));
        EXPECT_EQ(back, m);
    }
}

TEST(RasterMaskCodec, RunsAreMaximal) {
    // 10000 equal bytes are one run: a text of a few characters.
    const std::string t = encodeRasterMask(arrmGrid(100, 100, ArrmBytes(10000, 255)));
    ArrmBytes expected = arrmHeader(100, 100);
    expected.push_back(0);  // run 1: the first byte, delta 255
    expected.push_back(255);
    arrmAppendVarint(expected, 9998);  // run 2: 9999 deltas of 0
    expected.push_back(0);
    arrmAppendLe32(expected, arrmNaiveFnv(ArrmBytes(10000, 255)));
    EXPECT_EQ(t, arrmText(expected));
}

TEST(RasterMaskCodec, RefusesMalformedTexts) {
    const ArrmBytes weights = {0, 255};
    ArrmBytes valid = arrmHeader(2, 1);
    valid.insert(valid.end(), {0, 0, 0, 255});
    arrmAppendLe32(valid, arrmNaiveFnv(weights));
    const std::string good = arrmText(valid);
    ASSERT_EQ(encodeRasterMask(arrmGrid(2, 1, weights)), good);

    const auto withRuns = [&](uint64_t w, uint64_t h, ArrmBytes runs, uint32_t hash, uint8_t version = 1) {
        ArrmBytes b = arrmHeader(w, h, version);
        b.insert(b.end(), runs.begin(), runs.end());
        arrmAppendLe32(b, hash);
        return arrmText(b);
    };
    const uint32_t hash = arrmNaiveFnv(weights);
    ArrmBytes badHash = valid;
    badHash.back() ^= 1;
    ArrmBytes longVarint = {'A', 'R', 'R', 'M', 1};
    for (int i = 0; i < 10; ++i) longVarint.push_back(0x80);
    longVarint.push_back(1);
    arrmAppendLe32(longVarint, 0);
    ArrmBytes cutVarint = arrmHeader(2, 1);
    cutVarint.push_back(0x80);  // run length that runs into the hash
    arrmAppendLe32(cutVarint, hash);

    struct Case {
        const char* name;
        std::string text;
        int largestSide;
    } cases[] = {
        {"empty", "", 0},
        {"length 5", good.substr(0, 5), 0},
        {"length not a multiple of 4", good + "A", 0},
        {"space", std::string(good).replace(4, 1, " "), 0},
        {"line break", std::string(good).replace(4, 1, "\n"), 0},
        {"outside the alphabet", std::string(good).replace(4, 1, "-"), 0},
        {"padding inside", "QQ==" + good, 0},
        {"fewer than 11 bytes", arrmText({'A', 'R', 'R', 'M', 1, 1, 1, 0, 0, 0}), 0},
        {"wrong magic", arrmText({'A', 'R', 'R', 'X', 1, 1, 1, 0, 7, 0, 0, 0, 0}), 0},
        {"version 2", withRuns(2, 1, {0, 0, 0, 255}, hash, 2), 0},
        {"width 0", withRuns(0, 1, {0, 0}, arrmNaiveFnv({})), 0},
        {"height 0", withRuns(1, 0, {0, 0}, arrmNaiveFnv({})), 0},
        {"width 65537", withRuns(65537, 1, {0x80, 0x80, 0x04, 0}, arrmNaiveFnv(ArrmBytes(65537, 0))), 0},
        {"2000 x 10 above largest side 1024", withRuns(2000, 10, {0x9F, 0x9C, 0x01, 0}, arrmNaiveFnv(ArrmBytes(20000, 0))),
         1024},
        {"varint shift beyond 63 bits", arrmText(longVarint), 0},
        {"varint runs into the hash", arrmText(cutVarint), 0},
        {"run overshoots", withRuns(2, 1, {0, 0, 1, 255}, hash), 0},
        {"runs stop short", withRuns(2, 1, {0, 0}, hash), 0},
        {"one byte too many", withRuns(2, 1, {0, 0, 0, 255, 0}, hash), 0},
        {"delta byte missing", withRuns(2, 1, {0, 0, 0}, hash), 0},
        {"hash changed", arrmText(badHash), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterMaskData m = arrmFilledDestination();
        EXPECT_FALSE(decodeRasterMask(c.text, &m, c.largestSide));
        arrmExpectEmpty(m);
    }
    EXPECT_FALSE(decodeRasterMask(good, nullptr, 0));
}

TEST(RasterMaskCodec, LargestSide) {
    const std::string side1024 = encodeRasterMask(arrmGrid(1024, 1, ArrmBytes(1024, 3)));
    const std::string side1025 = encodeRasterMask(arrmGrid(1, 1025, ArrmBytes(1025, 3)));
    RasterMaskData m;
    EXPECT_TRUE(decodeRasterMask(side1024, &m, 1024));
    EXPECT_FALSE(decodeRasterMask(side1025, &m, 1024));
    EXPECT_TRUE(decodeRasterMask(side1025, &m, 0));
    EXPECT_TRUE(decodeRasterMask(side1025, &m, -5));
    EXPECT_EQ(m.height, 1025);
}

// FNV-1a of n zero bytes: each byte only multiplies by the prime.
uint32_t arrmFnvOfZeros(uint64_t n) {
    uint32_t result = 0x811C9DC5u, base = 16777619u;
    for (; n != 0; n >>= 1, base *= base)
        if (n & 1) result *= base;
    return result;
}

TEST(RasterMaskCodec, RefusesGridsAboveTheMemoryBound) {
    // A well-formed 65536 x 65536 grid of zeros fits in 28 characters but
    // would need 4 GiB.
    ArrmBytes runs;
    arrmAppendVarint(runs, (uint64_t(1) << 32) - 1);
    runs.push_back(0);
    ArrmBytes b = arrmHeader(65536, 65536);
    b.insert(b.end(), runs.begin(), runs.end());
    arrmAppendLe32(b, arrmFnvOfZeros(uint64_t(1) << 32));
    RasterMaskData m;
    EXPECT_FALSE(decodeRasterMask(arrmText(b), &m, 0));
    arrmExpectEmpty(m);

    // The same identity checked on a size that does decode.
    ArrmBytes small = arrmHeader(4000, 3000);
    arrmAppendVarint(small, 12000000 - 1);
    small.push_back(0);
    arrmAppendLe32(small, arrmFnvOfZeros(12000000));
    ASSERT_TRUE(decodeRasterMask(arrmText(small), &m, 0));
    EXPECT_EQ(m.weights, ArrmBytes(12000000, 0));
}

// Child of a death test: limits the address space to 128 MiB above its
// current size, then exits 0 when the text is refused without running out.
[[noreturn]] void arrmDecodeUnderAddressLimit(const std::string& t) {
    long pages = 0;
    long resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) std::_Exit(3);
    std::fclose(f);
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(128) << 20);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) std::_Exit(4);
    RasterMaskData m;
    std::_Exit(decodeRasterMask(t, &m, 0) ? 1 : 0);
}

// A short text that declares a huge grid its runs do not cover must fail
// without reserving the grid: run under an address-space limit far below it.
TEST(RasterMaskCodec, ShortTextDeclaringAHugeGridAllocatesNothing) {
#ifdef RASTER_TEST_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with sanitizer shadow memory";
#else
    ArrmBytes b = arrmHeader(23000, 23000);  // 529 M weights, under the memory bound
    b.insert(b.end(), {9, 0});       // one run of 10 zeros
    arrmAppendLe32(b, arrmNaiveFnv(ArrmBytes(10, 0)));
    const std::string t = arrmText(b);
    ASSERT_LT(t.size(), 40u);
    EXPECT_EXIT(arrmDecodeUnderAddressLimit(t), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(RasterMaskValidity, RectsAndRustines) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        RasterRect rect;
        bool valid;
    } rects[] = {
        {{0, 0, 1, 1}, true},        {{0.2, 0.3, 0.4, 0.5}, true}, {{0.5, 0, 0.5, 1}, false},
        {{0, 0.5, 1, 0.5}, false},   {{0.6, 0, 0.5, 1}, false},    {{-0.1, 0, 1, 1}, false},
        {{0, 0, 1.01, 1}, false},    {{0, 0, 1, 1.5}, false},      {{nan, 0, 1, 1}, false},
        {{0, 0, inf, 1}, false},     {{0, -inf, 1, 1}, false},
    };
    for (const Case& c : rects) {
        SCOPED_TRACE(testing::Message() << c.rect.x0 << ' ' << c.rect.y0 << ' ' << c.rect.x1 << ' ' << c.rect.y1);
        EXPECT_EQ(rasterRectValide(c.rect), c.valid);
    }

    const auto rustine = [](int w, int h, size_t bytes) {
        RasterRustine r;
        r.rect = {0, 0, 1, 1};
        r.width = w;
        r.height = h;
        r.weights.assign(bytes, 1);
        return r;
    };
    EXPECT_TRUE(rasterRustineValide(rustine(1, 1, 1)));
    EXPECT_TRUE(rasterRustineValide(rustine(1024, 1024, 1024 * 1024)));
    EXPECT_FALSE(rasterRustineValide(rustine(1025, 1, 1025)));
    EXPECT_FALSE(rasterRustineValide(rustine(0, 1, 0)));
    EXPECT_FALSE(rasterRustineValide(rustine(2, 2, 3)));
    RasterRustine flat = rustine(2, 2, 4);
    flat.rect.x1 = 0;
    EXPECT_FALSE(rasterRustineValide(flat));

    EXPECT_TRUE(rasterMaskVide(RasterMaskData{}));
    EXPECT_TRUE(rasterMaskVide(arrmGrid(0, 3, {1, 2, 3})));
    EXPECT_TRUE(rasterMaskVide(arrmGrid(3, 1, {})));
    EXPECT_FALSE(rasterMaskVide(arrmGrid(1, 1, {0})));
}

TEST(RasterMaskRustines, AFifthDropsTheOldestAndClearsTheCaches) {
    RasterMaskData m = arrmGrid(4, 4, ArrmBytes(16, 100));
    for (uint8_t i = 0; i < 5; ++i) {
        RasterRustine r;
        r.rect = {0, 0, 0.5, 0.5};
        r.width = 1;
        r.height = 1;
        r.weights = {i};
        m.bord = 30;
        rasterMaskPreparerBord(&m);
        rasterMaskAjouterRustine(&m, r);
        EXPECT_EQ(m.bordPrepare, 0);
        EXPECT_TRUE(m.weightsFlous.empty());
    }
    ASSERT_EQ(m.rustines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(m.rustines[i].weights[0], i + 1);
    rasterMaskAjouterRustine(nullptr, RasterRustine{});
}

// A vertical or horizontal step from 0 to 255 at the middle of the plane.
ArrmBytes arrmStepPlane(int w, int h, bool alongX) {
    ArrmBytes b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b[size_t(y) * w + x] = (alongX ? x >= w / 2 : y >= h / 2) ? 255 : 0;
    return b;
}

// The softened step must follow the Gaussian edge 255 * Phi(t / sigma) to
// within the error of three box passes.
void arrmExpectGaussianStep(const ArrmBytes& plane, int w, int h, bool alongX, double sigma) {
    ASSERT_EQ(plane.size(), size_t(w) * h);
    const int n = alongX ? w : h;
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5 - n / 2) / sigma;
        const double expected = 255.0 * 0.5 * std::erfc(-t / std::sqrt(2.0));
        const int x = alongX ? i : w / 3, y = alongX ? h / 3 : i;
        EXPECT_NEAR(plane[size_t(y) * w + x], expected, 4.0) << "at " << i;
    }
    // Rows (or columns) across the edge are all the same.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(plane[size_t(y) * w + x], alongX ? plane[size_t(0) * w + x] : plane[size_t(y) * w]);
}

TEST(RasterMaskBord, SoftensLikeAGaussianOfTheGivenRadius) {
    struct Case {
        int w, h;
        bool alongX;
        double bord, sigma;
    } cases[] = {
        {400, 120, true, 100, 8.0},   // 0.02 x 400
        {90, 300, false, 50, 3.0},    // 0.5 x 0.02 x 300
        {300, 90, true, 250, 6.0},    // above 100 acts as 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bord " << c.bord);
        RasterMaskData m = arrmGrid(c.w, c.h, arrmStepPlane(c.w, c.h, c.alongX));
        m.bord = c.bord;
        rasterMaskPreparerBord(&m);
        EXPECT_EQ(m.bordPrepare, c.bord);
        EXPECT_DOUBLE_EQ(m.rayonAdoucissement, c.sigma);
        arrmExpectGaussianStep(m.weightsFlous, c.w, c.h, c.alongX, c.sigma);
        EXPECT_EQ(m.weights, arrmStepPlane(c.w, c.h, c.alongX));  // the stored plane is untouched
    }
}

TEST(RasterMaskBord, KeepsUniformPlanesAndExtremes) {
    // Edge clamping and the division must not drift: flat planes stay flat,
    // even when the window is far wider than the plane.
    for (const uint8_t v : {uint8_t(0), uint8_t(1), uint8_t(128), uint8_t(254), uint8_t(255)}) {
        SCOPED_TRACE(int(v));
        RasterMaskData m = arrmGrid(37, 5, ArrmBytes(37 * 5, v));
        m.bord = 100;
        RasterRustine r;
        r.rect = {0.1, 0.1, 0.1001, 0.2};  // tiny rect: sigma clamped to the plane's side
        r.width = 1024;
        r.height = 3;
        r.weights.assign(1024 * 3, v);
        m.rustines.push_back(r);
        rasterMaskPreparerBord(&m);
        EXPECT_EQ(m.weightsFlous, m.weights);
        ASSERT_EQ(m.rustinesFloues.size(), 1u);
        EXPECT_EQ(m.rustinesFloues[0], r.weights);
    }
    RasterMaskData one = arrmGrid(1, 1, {77});
    one.bord = 100;
    rasterMaskPreparerBord(&one);
    EXPECT_EQ(one.weightsFlous, ArrmBytes{77});
}

TEST(RasterMaskBord, RustinesUseTheirOwnScale) {
    RasterMaskData m = arrmGrid(50, 50, ArrmBytes(2500, 0));
    m.bord = 100;
    RasterRustine fine;  // 200 patch pixels over a quarter of the width: 800 per image width
    fine.rect = {0.25, 0.5, 0.5, 0.75};
    fine.width = 200;
    fine.height = 60;
    fine.weights = arrmStepPlane(200, 60, true);
    RasterRustine invalid = fine;
    invalid.width = 1025;
    for (int i = 0; i < 4; ++i) m.rustines.push_back(i == 1 ? invalid : fine);
    m.rustines.push_back(fine);  // a fifth is never looked at
    rasterMaskPreparerBord(&m);
    ASSERT_EQ(m.rustinesFloues.size(), 4u);
    EXPECT_TRUE(m.rustinesFloues[1].empty());
    EXPECT_DOUBLE_EQ(m.rayonAdoucissement, 1.0);
    arrmExpectGaussianStep(m.rustinesFloues[0], 200, 60, true, 0.02 * 800);
    EXPECT_EQ(m.rustinesFloues[3], m.rustinesFloues[0]);
}

// The softening by exact integer arithmetic: three clamped box passes along
// the rows, then three down the columns, kept as window sums (no division
// between passes). The value is N / D with D = (d1 d2 d3)^2; `ambigu` marks
// where it lies within 1e-4 of a half, where float passes may round either
// way.
struct ArrmExact {
    ArrmBytes bytes;
    std::vector<bool> ambigu;
};

ArrmExact arrmExactSoftening(const ArrmBytes& plane, int w, int h, double sigma) {
    sigma = std::min(sigma, double(std::max(w, h)));
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const double m = std::round((12.0 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9.0) / (-4.0 * wl - 4.0));
    std::vector<int64_t> v(plane.begin(), plane.end()), t(v.size());
    int64_t d3 = 1;
    const auto pass = [&](int r, bool rows) {
        const int n = rows ? w : h, lines = rows ? h : w;
        const size_t step = rows ? 1 : size_t(w), lineStep = rows ? size_t(w) : 1;
        for (int l = 0; l < lines; ++l) {
            const int64_t* src = v.data() + size_t(l) * lineStep;
            int64_t* dst = t.data() + size_t(l) * lineStep;
            const auto at = [&](int i) { return src[size_t(std::clamp(i, 0, n - 1)) * step]; };
            int64_t sum = 0;
            for (int k = -r; k <= r; ++k) sum += at(k);
            for (int i = 0; i < n; ++i) {
                dst[size_t(i) * step] = sum;
                sum += at(i + r + 1) - at(i - r);
            }
        }
        v.swap(t);
    };
    for (const bool rows : {true, false})
        for (int i = 0; i < 3; ++i) {
            const int d = double(i) < m ? wl : wu;
            if (d <= 2) continue;
            pass((d - 1) / 2, rows);
            if (rows) d3 *= d;
        }
    const int64_t den = d3 * d3;
    ArrmExact out{ArrmBytes(plane.size()), std::vector<bool>(plane.size())};
    for (size_t i = 0; i < v.size(); ++i) {
        const int64_t k = (2 * v[i] + den) / (2 * den);  // N / D rounded
        out.bytes[i] = uint8_t(std::min<int64_t>(255, k));
        const int64_t versDemi = std::min(std::abs(2 * v[i] - (2 * k - 1) * den), std::abs(2 * v[i] - (2 * k + 1) * den));
        out.ambigu[i] = double(versDemi) < 2e-4 * double(den);
    }
    return out;
}

// Bytes equal to the exact ones but where the exact value is a hair from a
// half, and there within one.
void arrmExpectExact(const ArrmBytes& got, const ArrmExact& exact, int w) {
    ASSERT_EQ(got.size(), exact.bytes.size());
    int worst = 0, worstRow = -1;
    size_t differ = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(int(got[i]) - int(exact.bytes[i]));
        if (d == 0 || (d == 1 && exact.ambigu[i])) continue;
        ++differ;
        if (d > worst) worst = d, worstRow = int(i / size_t(w));
    }
    EXPECT_EQ(differ, 0u) << "largest difference " << worst << " on row " << worstRow;
}

// A mask with hard shapes touching every border, a grey ramp and noise.
ArrmBytes arrmShapes(int w, int h) {
    std::mt19937 rng(17);
    ArrmBytes b(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = (x + 0.5) / w, v = (y + 0.5) / h;
            uint8_t val = 0;
            if ((u - 0.45) * (u - 0.45) + (v - 0.55) * (v - 0.55) < 0.06) val = 255;  // a disc
            if (u < 0.2 && v < 0.3) val = 255;                                       // top left corner
            if (u > 0.9) val = 200;                                                  // right edge band
            if (v > 0.93 && u < 0.6) val = uint8_t(255 * u);                         // ramp on the bottom rows
            if (u > 0.6 && u < 0.8 && v > 0.1 && v < 0.3) val = uint8_t(rng() % 256); // noise
            b[size_t(y) * w + x] = val;
        }
    return b;
}

// Every softening radius, small or large, gives the very bytes of the three
// exact box passes, border rows and columns included.
TEST(RasterMaskBord, MatchesTheExactBoxPassesAtEveryRadius) {
    const struct Case {
        int w, h;
        double bord, sigma;
    } cases[] = {
        {250, 180, 100, 5.0}, {300, 200, 100, 6.0}, {1500, 1000, 100, 30.0}, {7500, 240, 100, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        RasterMaskData m = arrmGrid(c.w, c.h, arrmShapes(c.w, c.h));
        m.bord = c.bord;
        rasterMaskPreparerBord(&m);
        ASSERT_DOUBLE_EQ(m.rayonAdoucissement, c.sigma);
        arrmExpectExact(m.weightsFlous, arrmExactSoftening(m.weights, c.w, c.h, c.sigma), c.w);
    }
    // A patch softened at its own scale, far beyond its side.
    RasterMaskData m = arrmGrid(8, 8, ArrmBytes(64, 0));
    m.bord = 100;
    RasterRustine r;
    r.rect = {0.5, 0.25, 0.75, 0.3};  // 300 rows over 0.05 of the height: 6000 per image height
    r.width = 160;
    r.height = 300;
    r.weights = arrmShapes(160, 300);
    m.rustines.push_back(r);
    rasterMaskPreparerBord(&m);
    ASSERT_EQ(m.rustinesFloues.size(), 1u);
    const double sigma = 0.02 * std::max(160 / (r.rect.x1 - r.rect.x0), 300 / (r.rect.y1 - r.rect.y0));
    arrmExpectExact(m.rustinesFloues[0], arrmExactSoftening(r.weights, 160, 300, sigma), 160);
}

// On noise, at a small and a larger sigma: shifting the plane shifts the
// softened plane exactly away from the edges, and transposing it transposes
// the result to within one level (only the order of the roundings differs).
TEST(RasterMaskBord, FollowsShiftsAndTransposes) {
    constexpr int w = 640, h = 200;
    std::mt19937 rng(11);
    ArrmBytes noise(size_t(w) * h);
    for (auto& v : noise) v = uint8_t(rng() % 256);
    struct Case {
        double bord;
        int dx, dy, margin;
    } cases[] = {{19.53125, 3, 5, 16}, {93.75, 8, 12, 64}};  // sigma 2.5 and 12 on a 640 side
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bord);
        ArrmBytes shifted(noise.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                shifted[size_t(y) * w + x] = noise[size_t((y - c.dy + h) % h) * w + size_t((x - c.dx + w) % w)];
        ArrmBytes transposed(noise.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) transposed[size_t(x) * h + y] = noise[size_t(y) * w + x];
        RasterMaskData a = arrmGrid(w, h, noise), b = arrmGrid(w, h, shifted), t = arrmGrid(h, w, transposed);
        for (RasterMaskData* m : {&a, &b, &t}) {
            m->bord = c.bord;
            rasterMaskPreparerBord(m);
            ASSERT_EQ(m->weightsFlous.size(), noise.size());
        }
        int mismatches = 0;
        for (int y = c.dy + c.margin; y < h - c.margin; ++y)
            for (int x = c.dx + c.margin; x < w - c.margin; ++x)
                mismatches += b.weightsFlous[size_t(y) * w + x] !=
                              a.weightsFlous[size_t(y - c.dy) * w + size_t(x - c.dx)];
        EXPECT_EQ(mismatches, 0);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                worst = std::max(worst, std::abs(int(t.weightsFlous[size_t(x) * h + y]) -
                                                 int(a.weightsFlous[size_t(y) * w + x])));
        EXPECT_LE(worst, 1);
        // Noise averages out: the softened plane stays near its mean.
        EXPECT_NEAR(a.weightsFlous[size_t(h / 2) * w + w / 2], 127.5, 40);
    }
}

// A mostly flat mask is softened only around its detail: the result must be
// the one of the whole plane. The second mask adds noise far below, enough
// to be softened as a whole; the rows above the noise's reach must agree.
TEST(RasterMaskBord, FlatPartsGiveTheWholePlaneResult) {
    constexpr int w = 1024, h = 768;
    std::mt19937 rng(5);
    ArrmBytes sparse(size_t(w) * h, 0);
    for (int y = 90; y < 260; ++y)
        for (int x = 100; x < 300; ++x) sparse[size_t(y) * w + x] = uint8_t(rng() % 256);
    for (int y = 0; y < 100; ++y)
        for (int x = 900; x < w; ++x) sparse[size_t(y) * w + x] = 255;  // flat, another value
    ArrmBytes busy = sparse;
    for (int y = 600; y < h; ++y)
        for (int x = 0; x < w; ++x) busy[size_t(y) * w + x] = uint8_t(rng() % 256);
    for (int y = 0; y < 600; ++y)
        for (int x = 300; x < 700; x += 7) busy[size_t(y) * w + x] = uint8_t(rng() % 256);
    RasterMaskData a = arrmGrid(w, h, sparse), b = arrmGrid(w, h, busy);
    for (RasterMaskData* m : {&a, &b}) {
        m->bord = 23.4375;  // sigma 4.8
        rasterMaskPreparerBord(m);
    }
    int mismatches = 0;
    for (int y = 0; y < 560; ++y)
        for (int x = 0; x < 280; ++x)
            mismatches += a.weightsFlous[size_t(y) * w + x] != b.weightsFlous[size_t(y) * w + x];
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(a.weightsFlous[size_t(450) * w + 50], 0);
    EXPECT_EQ(a.weightsFlous[size_t(20) * w + 1000], 255);
    EXPECT_GT(a.weightsFlous[size_t(175) * w + 200], 60);
}

// Planes narrower or shorter than the vector widths and the tiles, with the
// softening window wider than the plane: results stay within the input's
// range and transpose with the plane.
TEST(RasterMaskBord, SmallAndThinPlanes) {
    const std::pair<int, int> sizes[] = {{2, 3}, {7, 9}, {9, 7}, {17, 1}, {1, 17}, {33, 5}, {130, 3}, {300, 131}};
    std::mt19937 rng(3);
    for (const auto& [w, h] : sizes) {
        for (const double bord : {10.0, 100.0}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " bord " << bord);
            ArrmBytes plane(size_t(w) * h);
            for (auto& v : plane) v = uint8_t(60 + rng() % 100);
            ArrmBytes transposed(plane.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) transposed[size_t(x) * h + y] = plane[size_t(y) * w + x];
            RasterMaskData a = arrmGrid(w, h, plane), t = arrmGrid(h, w, transposed);
            a.bord = t.bord = bord;
            rasterMaskPreparerBord(&a);
            rasterMaskPreparerBord(&t);
            ASSERT_EQ(a.weightsFlous.size(), plane.size());
            ASSERT_EQ(t.weightsFlous.size(), plane.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = a.weightsFlous[size_t(y) * w + x];
                    ASSERT_GE(v, 60);
                    ASSERT_LE(v, 159);
                    ASSERT_LE(std::abs(v - int(t.weightsFlous[size_t(x) * h + y])), 1);
                }
        }
    }
}

TEST(RasterMaskBord, NoSofteningLeavesNoCaches) {
    for (const double bord : {0.0, -40.0, -250.0, double(NAN), double(INFINITY)}) {
        SCOPED_TRACE(bord);
        RasterMaskData m = arrmGrid(8, 8, arrmStepPlane(8, 8, true));
        m.bord = 60;
        rasterMaskPreparerBord(&m);
        ASSERT_FALSE(m.weightsFlous.empty());
        m.bord = bord;
        rasterMaskPreparerBord(&m);
        EXPECT_EQ(m.bordPrepare, 0);
        EXPECT_EQ(m.rayonAdoucissement, 0);
        EXPECT_TRUE(m.weightsFlous.empty());
        EXPECT_TRUE(m.rustinesFloues.empty());
    }
    rasterMaskPreparerBord(nullptr);
}

TEST(RasterMaskData, EqualityIgnoresTheCaches) {
    RasterMaskData a = arrmGrid(8, 8, arrmStepPlane(8, 8, true));
    a.bord = 50;
    RasterMaskData b = a;
    rasterMaskPreparerBord(&a);
    EXPECT_EQ(a, b);
    b.bord = 51;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace vantorel::engine::ops
