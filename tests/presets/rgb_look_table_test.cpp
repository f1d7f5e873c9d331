/*
 * Tests the decoding of RGB table texts: base85 digits that hold a length and a zlib stream, which
 * unpacks to a binary block of 32 x 32 x 32 nodes. Helpers build a block from a delta function and
 * a header, wrap it as text, and the tests compare the decoded table with values computed here.
 * Refusals are checked by exact message, which also fixes the order of the checks. Most tests
 * first pin the experimental Adobe RGB switch, so the surrounding environment cannot change the
 * outcome.
 */
#include "presets/rgb_look_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>

#include "tests/presets/look_test_support.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::presets {
namespace {

using engine::looks::TableRgb3D;
using namespace looktest;

// Spreads the grid index 0..31 over 0..65535 in integer arithmetic. The added 16 lifts a remainder
// of 15 or more to the next value: index 15 gives 983041 / 31 = 31711, where plain division would
// give 31710. The ends stay exact at 0 and 65535.
uint16_t identiteRgbTest(int x) { return uint16_t((x * 65535 + 16) / 31); }

// Deltas from a fixed random sequence, one per value.
std::function<uint16_t(int, int, int, int)> deltasRgbTest(uint32_t graine) {
    // The result depends only on the seed and the four indices, so a test can call the function
    // again in any order to recompute what it put in the block. The seed is captured by value,
    // which lets the function outlive this call. Unsigned arithmetic makes the overflowing
    // products well defined.
    return [graine](int i, int j, int k, int c) {
        uint32_t h = graine ^ uint32_t((((i * 32 + j) * 32 + k) * 3 + c) * 2654435761u);
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return uint16_t(h);
    };
}

// Keeps ARL_RGB_ADOBE_EXPERIMENTAL unset (or set) in the engine options for one test.
class VerrouAdobeRgbTest {
public:
    explicit VerrouAdobeRgbTest(const char* valeur) : variables_{{"ARL_RGB_ADOBE_EXPERIMENTAL", valeur}} {}

private:
    engine::testopt::Variables variables_;
};

TEST(RgbLookTable, IdentityGridAndDigests) {
    VerrouAdobeRgbTest verrou(nullptr);
    const std::string bloc = blocRgbTest(nullptr);
    // 32 x 32 x 32 nodes with three 16-bit values take 196608 bytes; the other 44 bytes of the
    // block are not samples.
    ASSERT_EQ(bloc.size(), 196652u);
    TableRgb3D t;
    // Starts non-empty so that the check below proves that success clears an old message.
    std::string erreur = "avant";
    ASSERT_TRUE(decoderContenuTableRgb(texteTableTest(bloc), &t, &erreur));
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(t.divisions, 32u);
    ASSERT_EQ(t.samples.size(), 32u * 32 * 32 * 3);
    // The first index varies slowest and the channel fastest. Node (31, 0, 15) starts at (31744 +
    // 15) * 3 = 95277, and its identity values are 65535, 0 and 31711.
    const std::size_t p = ((31 * 32 + 0) * 32 + 15) * 3;
    EXPECT_EQ(t.samples[p], 65535);
    EXPECT_EQ(t.samples[p + 1], 0);
    EXPECT_EQ(t.samples[p + 2], 31711);
    EXPECT_EQ(t.adobeDigest, md5Test(bloc));
    EXPECT_EQ(t.canonicalSha256, sha256Test(bloc));
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.minAmount, 0.0);
    EXPECT_EQ(t.maxAmount, 1.0);
}

TEST(RgbLookTable, DeltasWrapAndTheStoreRebuildsTheSameBytes) {
    VerrouAdobeRgbTest verrou(nullptr);
    const auto deltas = deltasRgbTest(7);
    EnteteRgbTest e;
    e.maxAmount = 2.0;
    const std::string bloc = blocRgbTest(deltas, e);
    TableRgb3D t;
    std::string erreur;
    ASSERT_TRUE(decoderContenuTableRgb(texteTableTest(bloc), &t, &erreur)) << erreur;
    std::size_t n = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j)
            for (int k = 0; k < 32; ++k) {
                const int idx[3] = {i, j, k};
                // n runs on through all four loops, so the loop order must match the storage
                // order. The expected sum wraps at 16 bits: identity 65535 with a delta of 2 gives
                // 1.
                for (int c = 0; c < 3; ++c, ++n)
                    ASSERT_EQ(t.samples[n], uint16_t((identiteRgbTest(idx[c]) + deltas(i, j, k, c)) % 65536));
            }
    EXPECT_EQ(t.maxAmount, 2.0);
    EXPECT_EQ(t.adobeDigest, md5Test(bloc));
    EXPECT_EQ(t.canonicalSha256, sha256Test(bloc));
    // The look store's canonical bytes of the decoded table are the block itself.
    const std::vector<uint8_t> canon = engine::looks::octetsCanoniquesRgb(t);
    // Equality covers the header as well as the samples, so the maximum amount of 2.0 set above
    // must survive the round trip too.
    EXPECT_EQ(std::string(canon.begin(), canon.end()), bloc);
    EXPECT_TRUE(engine::looks::verifierEmpreintesRgb(t, nullptr));
}

TEST(RgbLookTable, LongFormDigestsLeaveTheFlagsOut) {
    VerrouAdobeRgbTest verrou(nullptr);
    const auto deltas = deltasRgbTest(9);
    EnteteRgbTest avec;
    avec.flags = 0;
    // Both tables come from the same deltas, and only the second header sets the flags, to 0.
    // Equal digests mean that stating this value does not give the table a different identity.
    TableRgb3D court, long_;
    ASSERT_TRUE(decoderContenuTableRgb(texteTableTest(blocRgbTest(deltas)), &court, nullptr));
    ASSERT_TRUE(decoderContenuTableRgb(texteTableTest(blocRgbTest(deltas, avec)), &long_, nullptr));
    EXPECT_EQ(long_.adobeDigest, court.adobeDigest);
    EXPECT_EQ(long_.canonicalSha256, court.canonicalSha256);
    EXPECT_EQ(long_.samples, court.samples);
}

TEST(RgbLookTable, ContractRefusals) {
    const auto deltas = deltasRgbTest(3);
    EnteteRgbTest drapeaux, gamut, adobe, amount, nan;
    drapeaux.flags = 1;
    gamut.gamut = 1;
    adobe.primaires = 1;
    adobe.gamma = 3;
    amount.maxAmount = 1.5;
    // Comparisons with NaN are false, so a range test that only looks for values too small or too
    // large would let it through.
    nan.minAmount = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* nom;
        EnteteRgbTest entete;
        std::string message;
    } cas[] = {
        {"flags", drapeaux, "Caractéristiques RGBTable non prises en charge"},
        {"gamut", gamut, "RGBTable à gamut étendu non qualifiée"},
        {"adobe", adobe, "RGBTable Adobe RGB : rendu expérimental fermé"},
        {"amount", amount, "Caractéristiques RGBTable non prises en charge"},
        {"nan", nan, "Caractéristiques RGBTable non prises en charge"},
    };
    VerrouAdobeRgbTest verrou(nullptr);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        std::string erreur;
        EXPECT_FALSE(decoderContenuTableRgb(texteTableTest(blocRgbTest(deltas, c.entete)), nullptr, &erreur));
        EXPECT_EQ(erreur, c.message);
    }
    // Declared while verrou is still alive, so it has to override it; the two are undone in
    // reverse order. The block refused above as Adobe RGB must now decode.
    VerrouAdobeRgbTest ouvert("1");
    TableRgb3D t;
    std::string erreur;
    EXPECT_TRUE(decoderContenuTableRgb(texteTableTest(blocRgbTest(deltas, adobe)), &t, &erreur)) << erreur;
    EXPECT_EQ(t.primaires, 1u);
    EXPECT_EQ(t.gamma, 3u);
}

TEST(RgbLookTable, StrictReadingRefusals) {
    VerrouAdobeRgbTest verrou(nullptr);
    const std::string bloc = blocRgbTest(deltasRgbTest(5));
    const std::string bon = texteTableTest(bloc);
    const std::string groupes = bon.substr(0, bon.size() - bon.size() % 5);  // full groups only
    std::string flux;
    // flux and zlib are kept apart so that a case can cut or extend the compressed stream while
    // the stated length stays correct.
    u32Test(flux, 196652);
    const std::string zlib = deflateTest(bloc);
    EnteteRgbTest type2, version2, dims2, divisions16;
    type2.type = 2;
    version2.version = 2;
    dims2.dimensions = 2;
    divisions16.divisions = 16;
    std::string unDePlus = bloc + "x";
    // Each case breaks one layer: text, digits, length, stream or header. The first pads with
    // spaces, which are otherwise skipped, so the size limit counts raw characters. The second
    // argument of texteTableTest states a length that differs from the real one, here 196652 for
    // 196653 or 196651 bytes.
    const struct {
        const char* nom;
        std::string contenu;
        std::string message;
    } cas[] = {
        {"over 1 MiB", bon + std::string(kTailleMaxContenuTableRgb + 1 - bon.size(), ' '),
         "Taille RGBTable non prise en charge"},
        {"semicolon", bon.substr(0, 100) + ";" + bon.substr(100), "Caractère base85 inconnu"},
        {"entity", bon.substr(0, 100) + "&apos;" + bon.substr(100), "Caractère base85 inconnu"},
        {"control character", bon.substr(0, 10) + "\x0b" + bon.substr(10), "Caractère base85 inconnu"},
        {"non-ASCII byte", "\xC3\xA9" + bon, "Caractère base85 inconnu"},
        {"group above 2^32 - 1", "#####" + bon, "Groupe base85 impossible"},
        {"one left-over digit", groupes + "0", "Groupe base85 tronqué"},
        {"last group too large", groupes + "###", "Dernier groupe base85 hors limites"},
        {"seven bytes", base85Test(std::string("\x2c\x00\x03\x00\x78\x9c\x01", 7)), "Taille RGBTable non prise en charge"},
        {"length 196653", texteTableTest(unDePlus), "Taille RGBTable non prise en charge"},
        {"stream one byte longer", texteTableTest(unDePlus, 196652), "Flux RGBTable zlib tronqué ou résiduel"},
        {"stream one byte shorter", texteTableTest(bloc.substr(0, 196651), 196652),
         "Flux RGBTable zlib tronqué ou résiduel"},
        {"stream cut", base85Test(flux + zlib.substr(0, zlib.size() - 9)), "Flux RGBTable zlib tronqué ou résiduel"},
        {"bytes after the stream", base85Test(flux + zlib + "zz"), "Flux RGBTable zlib tronqué ou résiduel"},
        {"not zlib", base85Test(flux + "plain text, not zlib"), "Flux RGBTable zlib tronqué ou résiduel"},
        {"kind 2", texteTableTest(blocRgbTest(nullptr, type2)), "Format RGBTable non pris en charge"},
        {"version 2", texteTableTest(blocRgbTest(nullptr, version2)), "Format RGBTable non pris en charge"},
        {"two dimensions", texteTableTest(blocRgbTest(nullptr, dims2)), "Format RGBTable non pris en charge"},
        {"16 divisions", texteTableTest(blocRgbTest(nullptr, divisions16)), "Format RGBTable non pris en charge"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TableRgb3D t;
        // A marker value: a refused text must leave the caller's table untouched.
        t.divisions = 5;
        std::string erreur = "avant";
        EXPECT_FALSE(decoderContenuTableRgb(c.contenu, &t, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(t.divisions, 5u);
        EXPECT_TRUE(t.samples.empty());
    }
    // Blanks and line breaks anywhere are skipped.
    std::string espace;
    // Puts a space and a tab after indices 0, 9, 18 and so on, and a line break after index 75,
    // then every 76 characters, so blanks also fall inside groups of five digits.
    for (std::size_t i = 0; i < bon.size(); ++i) espace += bon[i] + std::string(i % 76 == 75 ? "\r\n" : i % 9 == 0 ? " \t" : "");
    TableRgb3D a, b;
    ASSERT_TRUE(decoderContenuTableRgb(bon, &a, nullptr));
    ASSERT_TRUE(decoderContenuTableRgb(espace, &b, nullptr));
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.adobeDigest, b.adobeDigest);
}

TEST(RgbLookTable, ReferenceChecks) {
    VerrouAdobeRgbTest verrou(nullptr);
    const std::string bloc = blocRgbTest(deltasRgbTest(11));
    const std::string contenu = texteTableTest(bloc);
    const std::string md5 = md5Test(bloc);
    // The reference is accepted in capitals, while the decoded table keeps its digest in lower
    // case.
    const std::string majuscules = QByteArray::fromStdString(md5).toUpper().toStdString();
    TableRgb3D t;
    std::string erreur = "avant";
    ASSERT_TRUE(decoderTableRgb(contenu, majuscules, &t, &erreur));
    EXPECT_EQ(erreur, "");
    EXPECT_EQ(t.adobeDigest, md5);

    std::string autre = md5;
    // Changes one digit yet keeps 32 valid hexadecimal ones, so only the comparison with the
    // digest can refuse it.
    autre[0] = autre[0] == '0' ? '1' : '0';
    // The form of the reference and the content size are checked before decoding, the digest after
    // it. The same undecodable text therefore gives the reference message with 31 digits and the
    // base85 message with a well-formed reference.
    const struct {
        const char* nom;
        std::string contenu, reference, message;
    } cas[] = {
        {"31 digits", contenu, md5.substr(1), "Référence RGBTable invalide"},
        {"33 digits", contenu, md5 + "0", "Référence RGBTable invalide"},
        {"a g", contenu, "g" + md5.substr(1), "Référence RGBTable invalide"},
        {"checked before decoding", "not base 85;", md5.substr(1), "Référence RGBTable invalide"},
        {"content over 1 MiB", std::string(kTailleMaxContenuTableRgb + 1, '0'), md5, "Référence RGBTable invalide"},
        {"decoding first", "not base 85;", md5, "Caractère base85 inconnu"},
        {"other digest", contenu, autre, "Empreinte Adobe RGBTable différente"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TableRgb3D u;
        u.divisions = 3;
        std::string e = "avant";
        EXPECT_FALSE(decoderTableRgb(c.contenu, c.reference, &u, &e));
        EXPECT_EQ(e, c.message);
        EXPECT_EQ(u.divisions, 3u);
    }
}

TEST(RgbLookTable, CondenseHex) {
    EXPECT_EQ(condenseHex("abc", AlgorithmeCondense::Md5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(condenseHex("abc", AlgorithmeCondense::Sha256),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The explicit length keeps the zero byte; built from the bare literal, the string would be
    // empty.
    EXPECT_EQ(condenseHex(std::string("\0\xff", 2), AlgorithmeCondense::Md5), md5Test(std::string("\0\xff", 2)));
}

}  // namespace
}  // namespace vantorel::presets
