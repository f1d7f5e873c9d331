/*
 * Exercises the RGB table: which tables are accepted, how the requested amount becomes a dose, how
 * colours pass through the table, and which bytes its digests cover. A dose is prepared from a
 * table first, then given with that table to the evaluation of one pixel or of a whole image.
 * Expected values are worked out separately, from closed formulas, a pixel by pixel reference or a
 * second byte writer. Tables that need the experimental lock are tried with it closed and open.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/compute/row_pool.h"
#include "engine/looks/look_profile.h"
#include "engine/ops/camera/base_rendering.h"
#include "tests/engine/looks/look_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine::looks {
namespace {

using testlook::tableChaude;
using testlook::tableIdentite;

// Sets the lock variable for as long as the object lives. Null stands for an absent variable,
// which leaves the lock closed.
struct VerrouAdobe {
    explicit VerrouAdobe(const char* v) : variables{{"ARL_RGB_ADOBE_EXPERIMENTAL", v}} {}
    testopt::Variables variables;
};

TEST(RgbTable, ContractsAndRefusalReasons) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(TableRgb3D&);
        bool strict;
        int contrat;
        const char* motif;
    };
    // The contract is 0 for an unsupported table, 1 for an ordinary one and 2 for one that depends
    // on the lock. Strict mode accepts 32 divisions and refuses 31. For the maximum amount 2 is
    // accepted and 1.5 is not, so the field is not a free range.
    const Case cases[] = {
        {"32 divisions", [](TableRgb3D&) {}, true, 1, ""},
        {"33 divisions", [](TableRgb3D& t) { t = tableIdentite(2); t.divisions = 33; }, false, 0,
         "Caractéristiques RGBTable non prises en charge"},
        {"extended gamut", [](TableRgb3D& t) { t.gamut = 1; }, false, 0, "RGBTable à gamut étendu non qualifiée"},
        {"flags", [](TableRgb3D& t) { t.flags = 2; }, false, 0, "Caractéristiques RGBTable non prises en charge"},
        {"minAmount", [](TableRgb3D& t) { t.minAmount = 0.1; }, false, 0, "Caractéristiques RGBTable non prises en charge"},
        {"maxAmount 1.5", [](TableRgb3D& t) { t.maxAmount = 1.5; }, false, 0, "Caractéristiques RGBTable non prises en charge"},
        {"maxAmount 2", [](TableRgb3D& t) { t.maxAmount = 2; }, false, 1, ""},
        {"31 divisions strict", [](TableRgb3D& t) { t = tableIdentite(31); }, true, 0,
         "Caractéristiques RGBTable non prises en charge"},
        {"31 divisions", [](TableRgb3D& t) { t = tableIdentite(31); }, false, 1, ""},
        {"sample count", [](TableRgb3D& t) { t.samples.pop_back(); }, false, 0, "Caractéristiques RGBTable non prises en charge"},
        {"Adobe RGB, lock closed", [](TableRgb3D& t) { t.primaires = 1; t.gamma = 3; }, false, 2,
         "RGBTable Adobe RGB : rendu expérimental fermé"},
        {"Adobe primaries, sRGB curve", [](TableRgb3D& t) { t.primaires = 1; }, false, 0,
         "Caractéristiques RGBTable non prises en charge"},
    };
    VerrouAdobe ferme(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableRgb3D t = tableIdentite(32);
        // The digests are not recomputed after the change. The table with a maximum of 2 still
        // gets contract 1, so the contract judges the characteristics and the sample count, not
        // the content.
        c.change(t);
        EXPECT_EQ(t.contrat(c.strict), c.contrat);
        EXPECT_EQ(motifRefusContratRgb(t, c.strict), c.motif);
        // While the lock is closed, contract 2 is no more usable than contract 0; only the reason
        // given differs.
        EXPECT_EQ(t.utilisable(c.strict), c.contrat == 1);
    }
}

TEST(RgbTable, AdobeLockOpensOnlyOnExactlyOne) {
    TableRgb3D t = tableIdentite(4);
    t.primaires = 1;
    t.gamma = 3;
    // The value must be exactly "1". A leading zero, a trailing space, a word or an empty value
    // keeps the lock closed.
    for (const char* v : {"01", "1 ", "true", ""}) {
        VerrouAdobe verrou(v);
        EXPECT_FALSE(verrouAdobeRgbOuvert()) << v;
        EXPECT_FALSE(t.utilisable(false)) << v;
    }
    VerrouAdobe ouvert("1");
    EXPECT_TRUE(t.utilisable(false));
    EXPECT_EQ(motifRefusContratRgb(t, false), "");
}

TEST(RgbTable, DoseRoundsAndClamps) {
    struct Case {
        double quantite, max;
        bool ok;
        double appliquee;
        bool ajustee;
    };
    // The amount is rounded to two decimals: 0.456 gives 0.46, which does not count as an
    // adjustment. 1.5 on a table limited to 1 is brought down to 1 and flagged. 2.0001 would round
    // to 2.00 but is refused, so the range is checked on the value as given. Negative zero passes,
    // -0.1 does not.
    const Case cases[] = {{0.456, 1, true, 0.46, false}, {1.5, 1, true, 1, true},    {1.5, 2, true, 1.5, false},
                          {2.0001, 2, false, 0, false},  {-0.1, 1, false, 0, false}, {-0.0, 1, true, 0, false},
                          {std::nan(""), 1, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantite);
        TableRgb3D t = tableIdentite(2);
        t.maxAmount = c.max;
        DoseRgb d;
        std::string e;
        EXPECT_EQ(preparerDoseRgb(t, c.quantite, &d, &e), c.ok);
        if (!c.ok) {
            EXPECT_EQ(e, "Quantité RGBTable invalide ou table non prise en charge");
            // After a refusal the dose is not examined.
            continue;
        }
        EXPECT_DOUBLE_EQ(d.appliquee, c.appliquee);
        EXPECT_EQ(d.ajustee, c.ajustee);
        // Compares bits because -0.0 == 0.0 is true: demandee must keep the caller's value
        // unrounded and with its sign.
        EXPECT_EQ(std::memcmp(&d.demandee, &c.quantite, sizeof(double)), 0);
    }
}

TEST(RgbTable, CurvesAndMatrices) {
    // Curves against their closed forms.
    for (float x : {0.0f, 0.002f, 0.05f, 0.18f, 0.5f, 1.0f}) {
        // The sRGB curve is linear up to 0.0031308, so of the inputs above 0 only 0.002 tests that
        // part.
        const double enc = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
        EXPECT_NEAR(encoderGammaRgb(x), enc, 2e-4) << x;
        EXPECT_NEAR(decoderGammaRgb(encoderGammaRgb(x)), x, 1e-3) << x;
        EXPECT_NEAR(decoderGammaAdobeRgbExperimental(encoderGammaAdobeRgbExperimental(x)), x, 1e-3) << x;
    }
    EXPECT_NEAR(encoderGammaAdobeRgbExperimental(0.5f), std::pow(0.5, 1 / 2.2), 1e-4);
    // NaN has to come out as NaN; turning it into an ordinary colour would hide a bad pixel.
    EXPECT_TRUE(std::isnan(encoderGammaRgb(std::nanf(""))));
    // Three rows of three, one per output channel. Each row sums to 1, for example 2.034289 -
    // 0.727308 - 0.306981, so a neutral colour stays neutral.
    const float attendu[9] = {2.034289f, -0.727308f, -0.306981f, -0.228925f, 1.231717f,
                              -0.002792f, -0.008469f, -0.153326f, 1.161795f};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(proPhotoVersSrgbTable()[i], attendu[i], 2e-5) << i;
}

TEST(RgbTable, IdentityTableKeepsInGamutColoursAndClipsOthers) {
    const TableRgb3D t = tableIdentite();
    // Both ends of the amount are tried because clipping to sRGB must happen even at 0, where the
    // table has no weight.
    for (double q : {0.0, 1.0}) {
        DoseRgb d;
        ASSERT_TRUE(preparerDoseRgb(t, q, &d, nullptr));
        // A mid grey in ProPhoto (inside sRGB).
        float p[3] = {0.2f, 0.2f, 0.2f};
        ASSERT_TRUE(evaluerPixelProPhoto(t, d, p));
        for (float v : p) EXPECT_NEAR(v, 0.2f, 2e-3);
        // Saturated ProPhoto green: outside sRGB, comes back clipped.
        float s[3] = {0.05f, 0.8f, 0.05f};
        // The pixel is replaced in place. Before it, the sRGB red of this green is about 2.034 x
        // 0.05 - 0.727 x 0.8 - 0.307 x 0.05 = -0.50; afterwards no channel may lie below zero by
        // more than the tolerance.
        ASSERT_TRUE(evaluerPixelProPhoto(t, d, s));
        float back[3];
        for (int k = 0; k < 3; ++k)
            back[k] = proPhotoVersSrgbTable()[3 * k] * s[0] + proPhotoVersSrgbTable()[3 * k + 1] * s[1] +
                      proPhotoVersSrgbTable()[3 * k + 2] * s[2];
        for (float v : back) EXPECT_GE(v, -2e-3);
        // Above 1 comes out clamped.
        float hi[3] = {4, 4, 4};
        ASSERT_TRUE(evaluerPixelProPhoto(t, d, hi));
        for (float v : hi) EXPECT_LE(v, 1.0f);
    }
}

TEST(RgbTable, ImageMatchesPixelEvaluationAndRefusesNonFinite) {
    const TableRgb3D t = tableChaude();
    DoseRgb d;
    ASSERT_TRUE(preparerDoseRgb(t, 0.75, &d, nullptr));
    // 37 x 9 pixels make 999 floats. The pattern spans roughly -0.11 to 1.31 before scaling;
    // multiples of 7 are then multiplied by 10,000, and the other multiples of 11 by a millionth.
    ImageF32 img(37, 9);
    // Negatives, values above 1 and far above (every seventh), tiny values.
    for (std::size_t i = 0; i < img.data.size(); ++i)
        img.data[i] = (float((i * 7919) % 1000) - 80.0f) / 700.0f * (i % 7 == 0 ? 1e4f : i % 11 == 0 ? 1e-6f : 1.0f);
    ImageF32 ref = img;
    // The reference goes from Rec. 2020 to ProPhoto, through the table and back, one pixel at a
    // time. The comparison below is exact, so the order of the products and sums here matters: a
    // rearranged formula could differ in the last bit.
    for (std::size_t i = 0; i < ref.data.size(); i += 3) {
        float* px = ref.data.data() + i;
        float p[3];
        const auto& m = ops::kRec2020VersProPhoto;
        const auto& r = ops::kProPhotoVersRec2020;
        for (int k = 0; k < 3; ++k) p[k] = m[3 * k] * px[0] + m[3 * k + 1] * px[1] + m[3 * k + 2] * px[2];
        evaluerPixelProPhoto(t, d, p);
        for (int k = 0; k < 3; ++k) px[k] = r[3 * k] * p[0] + r[3 * k + 1] * p[1] + r[3 * k + 2] * p[2];
    }
    ImageF32 serial = img;
    {
        // The inner scope puts a pool of one in force for this call only; the next call runs with
        // the usual pool. Both must match the reference exactly, so the result may not depend on
        // how the rows are shared out.
        RowPool un(1);
        ScopedRowPool s(un);
        ASSERT_TRUE(appliquerRgbTable(serial, t, d));
    }
    ASSERT_TRUE(appliquerRgbTable(img, t, d));
    EXPECT_EQ(img.data, ref.data);
    EXPECT_EQ(serial.data, ref.data);

    for (float bad : {std::numeric_limits<float>::infinity(), std::nanf(""), -std::numeric_limits<float>::infinity()}) {
        ImageF32 b(5, 4);
        std::fill(b.data.begin(), b.data.end(), 0.3f);
        // 5 x 4 x 3 = 60 floats, so index 58 is the green of the last pixel. An implementation
        // that wrote as it went would already have changed the others.
        b.data[b.data.size() - 2] = bad;  // the last pixel: nothing before it may change
        const ImageF32 avant = b;
        EXPECT_FALSE(appliquerRgbTable(b, t, d)) << bad;
        // Compared as bytes, since NaN is not equal to itself and an unchanged image would
        // otherwise look different.
        EXPECT_EQ(std::memcmp(b.data.data(), avant.data.data(), b.data.size() * 4), 0);
    }
    // Finite pixels whose table-space values overflow are refused too.
    ImageF32 grand(3, 2);
    std::fill(grand.data.begin(), grand.data.end(), 0.3f);
    std::fill(grand.data.end() - 3, grand.data.end(), 3.4e38f);
    const ImageF32 grandAvant = grand;
    EXPECT_FALSE(appliquerRgbTable(grand, t, d));
    EXPECT_EQ(std::memcmp(grand.data.data(), grandAvant.data.data(), grand.data.size() * 4), 0);
    // Filled in by hand, this dose never went through preparerDoseRgb, so appliquerRgbTable has to
    // check its range itself.
    DoseRgb horsBornes;
    horsBornes.appliquee = 1.5;
    EXPECT_FALSE(appliquerRgbTable(img, t, horsBornes));
}

// Canonical bytes written out independently of the code under test.
std::vector<uint8_t> octetsAttendus(const TableRgb3D& t) {
    std::vector<uint8_t> o;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i))); };
    auto f64 = [&](double d) { uint64_t v; std::memcpy(&v, &d, 8); for (int i = 0; i < 8; ++i) o.push_back(uint8_t(v >> (8 * i))); };
    // Four 32-bit words open the record, the last being the number of divisions; integers and
    // doubles are written low byte first.
    u32(1); u32(1); u32(3); u32(t.divisions);
    const uint32_t n = t.divisions;
    for (uint32_t i = 0; i < n * n * n * 3; ++i) {
        const uint32_t point = i / 3, canal = i % 3;
        // Red varies slowest and blue fastest. With 32 divisions, point 1024 is the first one with
        // red index 1.
        const uint32_t idx = canal == 0 ? point / (n * n) : canal == 1 ? (point / n) % n : point % n;
        // Samples are stored as their distance from the identity grid, modulo 65536, so a value
        // below the identity wraps instead of going negative. The grid uses integer rounding: with
        // 32 divisions, index 1 gives (65535 + 16) / 31 = 2114.
        const uint16_t v = uint16_t(t.samples[i] - (idx * 65535 + n / 2) / (n - 1));
        o.push_back(uint8_t(v)); o.push_back(uint8_t(v >> 8));
    }
    u32(t.primaires); u32(t.gamma); u32(t.gamut); f64(t.minAmount); f64(t.maxAmount);
    return o;
}

std::string hexDigest(const EVP_MD* md, const std::vector<uint8_t>& o) {
    // 64 bytes hold the largest digest OpenSSL produces; n receives the real length, 16 for MD5
    // and 32 for SHA-256.
    unsigned char d[64]; unsigned n = 0;
    EVP_Digest(o.data(), o.size(), d, &n, md, nullptr);
    std::string s; char b[3];
    for (unsigned i = 0; i < n; ++i) { std::snprintf(b, 3, "%02x", d[i]); s += b; }
    return s;
}

TEST(RgbTable, CanonicalBytesAndDigests) {
    // Samples equal to the canonical identity: only zeros between the header
    // and the trailer.
    TableRgb3D id = tableIdentite();
    // The grid from tableIdentite is not used as it stands because its rounding differs in places.
    // At index 15 it gives 31710, whereas (15 x 65535 + 16) / 31 is 31711, and a difference of 1
    // would leave nonzero bytes.
    for (std::size_t i = 0; i < id.samples.size(); ++i) {
        const uint32_t point = uint32_t(i / 3), canal = uint32_t(i % 3);
        const uint32_t idx = canal == 0 ? point / 1024 : canal == 1 ? (point / 32) % 32 : point % 32;
        id.samples[i] = uint16_t((idx * 65535 + 16) / 31);
    }
    // The samples have changed, so the digests must be computed again or verifierEmpreintesRgb
    // would reject the table.
    calculerEmpreintesRgb(id);
    const auto o = octetsCanoniquesRgb(id);
    // 16 header bytes, 98,304 samples of 2 bytes and a trailer of 28: three 32-bit words and two
    // doubles.
    ASSERT_EQ(o.size(), 196652u);
    EXPECT_TRUE(std::all_of(o.begin() + 16, o.end() - 28, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(o, octetsAttendus(id));
    for (uint32_t n : {2u, 5u, 32u}) {
        TableRgb3D t = tableChaude(n);
        // A maximum other than the default makes the comparison cover the trailer's doubles as
        // well.
        t.maxAmount = 2;
        EXPECT_EQ(octetsCanoniquesRgb(t), octetsAttendus(t)) << n;
    }
    EXPECT_EQ(id.adobeDigest, hexDigest(EVP_md5(), o));
    EXPECT_EQ(id.canonicalSha256, hexDigest(EVP_sha256(), o));
    EXPECT_EQ(sha256LookBytes(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256LookBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    TableRgb3D flags = id;
    flags.flags = 1;
    EXPECT_TRUE(octetsCanoniquesRgb(flags).empty());  // contract 0
    TableRgb3D max2 = id;
    max2.maxAmount = 2;
    // The maximum amount is part of the hashed bytes, so two tables with equal samples but
    // different limits have different digests.
    EXPECT_NE(octetsCanoniquesRgb(max2), o);

    std::string e;
    EXPECT_TRUE(verifierEmpreintesRgb(id, &e));
    // Each fault is applied to a copy without recomputing the digests. An upper-case digest is
    // refused although it denotes the same number, and flipping the lowest bit of one sample is
    // enough. An unsupported table has no canonical bytes and gets the same message.
    const std::pair<const char*, void (*)(TableRgb3D&)> fautes[] = {
        {"upper-case md5", [](TableRgb3D& t) { for (char& c : t.adobeDigest) c = char(std::toupper(c)); }},
        {"one sample", [](TableRgb3D& t) { t.samples[100] ^= 1; }},
        {"sha256", [](TableRgb3D& t) { t.canonicalSha256[0] = t.canonicalSha256[0] == 'a' ? 'b' : 'a'; }},
        {"contract 0", [](TableRgb3D& t) { t.gamut = 1; }},
    };
    for (const auto& [what, change] : fautes) {
        SCOPED_TRACE(what);
        TableRgb3D t = id;
        change(t);
        e.clear();
        EXPECT_FALSE(verifierEmpreintesRgb(t, &e));
        EXPECT_EQ(e, "Empreintes du contenu RGBTable incohérentes");
    }
}

}  // namespace
}  // namespace vantorel::engine::looks
