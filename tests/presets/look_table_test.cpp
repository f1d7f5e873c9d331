/*
 * Checks the text form of HSV look tables in both directions: base-85 digits carry a length word
 * and a zlib stream, which holds a block of header words, float samples and an optional encoding
 * word. Blocks are assembled word by word and turned to text by the fixtures' own writer, and
 * decoderTableLook, serialiserTableLook and encoderTableLook are held to those bytes. Samples are
 * compared as bit patterns, because the tables may hold NaN and negative zero. The fingerprint is
 * taken over the normalised block, so equal tables agree however they were written.
 */
#include "presets/look_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "presets/base85.h"
#include "tests/presets/look_test_support.h"

namespace vantorel::presets {
namespace {

using engine::dcp::TableHsv;
using namespace looktest;

// An HSV block: kind, version, divisions, sample bit patterns, optional
// encoding word.
std::string blocHsvTest(uint32_t type, uint32_t version, uint32_t h, uint32_t s, uint32_t v,
                        const std::vector<uint32_t>& echantillons, std::optional<uint32_t> encodage) {
    std::string o;
    u32Test(o, type);
    u32Test(o, version);
    u32Test(o, h);
    u32Test(o, s);
    u32Test(o, v);
    for (const uint32_t e : echantillons) u32Test(o, e);
    // Left out altogether when absent, which makes the block 4 bytes shorter: 6 samples give 20 +
    // 24 = 44 bytes without the word and 48 with it.
    if (encodage) u32Test(o, *encodage);
    return o;
}

std::vector<uint32_t> motifsHsvTest(std::size_t n, uint32_t graine) {
    std::mt19937 g(graine);
    std::vector<uint32_t> m(n);
    for (uint32_t& x : m) x = uint32_t(g());
    return m;
}

std::vector<uint32_t> bitsHsvTest(const TableHsv& t) {
    std::vector<uint32_t> b(t.donnees.size());
    // An empty vector may hand out a null pointer, which memcpy does not accept even for zero
    // bytes.
    if (!b.empty()) std::memcpy(b.data(), t.donnees.data(), b.size() * 4);
    return b;
}

TEST(LookTable, Base85DigitOrder) {
    // The first digit is the least significant, so the word 1 gives "10000". A last group of r
    // bytes takes r + 1 digits: "abc" takes 4 and a lone zero byte 2. The explicit lengths keep
    // the zero bytes, at which a plain literal would end.
    const struct {
        std::string octets, texte;
    } cas[] = {
        {std::string("\x01\x00\x00\x00", 4), "10000"},
        {"\xFF\xFF\xFF\xFF", "0cSn%"},
        {"abc", "DFPa"},
        {"", ""},
        {std::string("\x00", 1), "00"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        std::string ecrit;
        ajouterBase85(ecrit, reinterpret_cast<const uint8_t*>(c.octets.data()), c.octets.size());
        EXPECT_EQ(ecrit, c.texte);
        EXPECT_EQ(base85Test(c.octets), c.texte);  // the fixtures' writer agrees
        const std::vector<uint8_t> souple = lireBase85Souple(c.texte);
        EXPECT_EQ(std::string(souple.begin(), souple.end()), c.octets);
        std::vector<uint8_t> strict;
        std::string erreur;
        EXPECT_TRUE(lireBase85Strict(c.texte, strict, &erreur)) << erreur;
        EXPECT_EQ(std::string(strict.begin(), strict.end()), c.octets);
    }
    // Lenient reading keeps the low 32 bits of "#####" and drops one left-over digit.
    const std::vector<uint8_t> bas = lireBase85Souple("#####7");
    // '#' is digit 84, so five of them make 85^5 - 1 = 4437053124, which is past 32 bits; less
    // 2^32, the four bytes hold 142085828.
    const uint64_t v = 84ull * (1 + 85 + 85 * 85 + 85 * 85 * 85 + 85ull * 85 * 85 * 85);
    EXPECT_EQ(bas, (std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}));
}

TEST(LookTable, RemplacerEntitesXml) {
    // One pass only: the text a replacement produces is not read again, so a doubly escaped
    // character loses one level and stops there. Entity names are case-sensitive and need their
    // semicolon, and numeric references stay as they are.
    const struct {
        std::string in, out;
    } cas[] = {
        {"&amp;lt;", "&lt;"},
        {"&quot;&apos;&lt;&gt;&amp;", "\"'<>&"},
        {"&amp;amp;", "&amp;"},
        {"&lt&gt;;", "&lt>;"},
        {"&#65;&AMP;", "&#65;&AMP;"},
        {"a&b", "a&b"},
        {"", ""},
    };
    for (const auto& c : cas) EXPECT_EQ(remplacerEntitesXml(c.in), c.out) << c.in;
}

TEST(LookTable, DecodeRefusals) {
    // With the encoding word this block is 48 bytes, so announced lengths of 47 and 49 each
    // disagree with the stream by one byte, while 19 is less than the 20 bytes of the header words
    // alone.
    const std::vector<uint32_t> deux = motifsHsvTest(6, 1);  // 1 x 2 x 1 entries
    const struct {
        const char* nom;
        std::string texte;
        std::string message;
    } cas[] = {
        {"empty", "", "table de profil vide"},
        {"nine digits", "012345678", "table de profil vide"},
        {"nine digits among blanks", " 0 1 2 3 4 5 6 7 8 ~~", "table de profil vide"},
        {"length 19", texteTableTest(blocHsvTest(0, 1, 1, 2, 1, deux, 0), 19), "table de profil illisible"},
        {"length 64 MiB + 1", texteTableTest(blocHsvTest(0, 1, 1, 2, 1, deux, 0), 67108865),
         "table de profil illisible"},
        {"length above the stream", texteTableTest(blocHsvTest(0, 1, 1, 2, 1, deux, 0), 49),
         "table de profil illisible (compression)"},
        {"length below the stream", texteTableTest(blocHsvTest(0, 1, 1, 2, 1, deux, 0), 47),
         "table de profil illisible (compression)"},
        {"not zlib", base85Test(std::string("\x30\0\0\0", 4) + "not a zlib stream at all"),
         "table de profil illisible (compression)"},
        {"rgb kind", texteTableTest(blocHsvTest(1, 1, 1, 2, 1, deux, 0)), "profil à table RVB, non pris en charge"},
        {"kind 2", texteTableTest(blocHsvTest(2, 1, 1, 2, 1, deux, 0)), "type de table de profil inconnu"},
        {"hue 0", texteTableTest(blocHsvTest(0, 1, 0, 2, 1, deux, 0)), "dimensions de la table de profil invalides"},
        {"hue 361", texteTableTest(blocHsvTest(0, 1, 361, 2, 1, deux, 0)),
         "dimensions de la table de profil invalides"},
        {"saturation 1", texteTableTest(blocHsvTest(0, 1, 1, 1, 1, deux, 0)),
         "dimensions de la table de profil invalides"},
        {"saturation 257", texteTableTest(blocHsvTest(0, 1, 1, 257, 1, deux, 0)),
         "dimensions de la table de profil invalides"},
        {"value 0", texteTableTest(blocHsvTest(0, 1, 1, 2, 0, deux, 0)), "dimensions de la table de profil invalides"},
        {"value 257", texteTableTest(blocHsvTest(0, 1, 1, 2, 257, deux, 0)),
         "dimensions de la table de profil invalides"},
        {"one sample short", texteTableTest(blocHsvTest(0, 1, 1, 2, 1, {1, 2, 3, 4, 5}, std::nullopt)),
         "table de profil tronquée"},
        // Each division within its range, the product beyond any 64 MiB block.
        {"360 x 256 x 256", texteTableTest(blocHsvTest(0, 1, 360, 256, 256, deux, 0)), "table de profil tronquée"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TableHsv t;
        // Marks the output so that a refusal can be seen to leave the table as it was; only the
        // error text is replaced, and both pointers may be null.
        t.teintes = 7;
        std::string erreur = "avant";
        EXPECT_FALSE(decoderTableLook(c.texte, &t, &erreur));
        EXPECT_EQ(erreur, c.message);
        EXPECT_EQ(t.teintes, 7u);
        EXPECT_TRUE(t.donnees.empty());
        EXPECT_FALSE(decoderTableLook(c.texte, nullptr, nullptr));
    }
}

TEST(LookTable, DecodeBlockForms) {
    const std::vector<uint32_t> m = motifsHsvTest(3 * 4 * 2 * 3, 2);
    const struct {
        const char* nom;
        std::string bloc;
        bool srgb;
    } cas[] = {
        {"no encoding word", blocHsvTest(0, 1, 4, 2, 3, m, std::nullopt), false},
        {"encoding 1", blocHsvTest(0, 1, 4, 2, 3, m, 1), true},
        {"encoding 2", blocHsvTest(0, 1, 4, 2, 3, m, 2), false},
        {"any version, bytes after the encoding word", blocHsvTest(0, 77, 4, 2, 3, m, 1) + "trailing", true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        TableHsv t;
        std::string erreur = "inchangé";
        ASSERT_TRUE(decoderTableLook(texteTableTest(c.bloc), &t, &erreur));
        EXPECT_EQ(erreur, "inchangé");
        EXPECT_EQ(t.teintes, 4u);
        EXPECT_EQ(t.saturations, 2u);
        EXPECT_EQ(t.valeurs, 3u);
        // Of the forms tried, only the encoding value 1 reads as sRGB: a missing word and the
        // value 2 both give false, so their fingerprints match that of a block with 0.
        EXPECT_EQ(t.encodageSrgb, c.srgb);
        EXPECT_EQ(bitsHsvTest(t), m);
        // The fingerprint is that of the normalised block.
        EXPECT_EQ(empreinteTableLook(t), QByteArray::fromStdString(md5Test(blocHsvTest(0, 1, 4, 2, 3, m, c.srgb ? 1 : 0)))
                                             .toUpper()
                                             .toStdString());
    }
}

TEST(LookTable, ForeignCharactersAndEntitiesDoNotChangeTheResult) {
    TableHsv t;
    t.teintes = 90;
    t.saturations = 30;
    t.valeurs = 1;
    for (const uint32_t b : motifsHsvTest(90 * 30 * 3, 3)) {
        float f;
        std::memcpy(&f, &b, 4);
        t.donnees.push_back(f);
    }
    const std::string texte = encoderTableLook(t);
    // Without an apostrophe in the text the second variant would equal the original and check
    // nothing.
    ASSERT_NE(texte.find('\''), std::string::npos);
    std::string bruite, apos;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        bruite += texte[i];
        if (i % 7 == 3) bruite += "\r\n \t~\x01\xC3\xA9;,\"<>_";
        // The letters of the entity are base-85 digits themselves, so it has to be turned back
        // before foreign characters are skipped, or four false digits would shift the stream.
        apos += texte[i] == '\'' ? std::string("&apos;") : std::string(1, texte[i]);
    }
    for (const std::string& variante : {bruite, apos}) {
        TableHsv d;
        ASSERT_TRUE(decoderTableLook(variante, &d, nullptr));
        EXPECT_EQ(bitsHsvTest(d), bitsHsvTest(t));
        EXPECT_EQ(empreinteTableLook(d), empreinteTableLook(t));
    }
}

TEST(LookTable, RandomTablesRoundTrip) {
    std::mt19937 g(48);
    for (int essai = 0; essai < 40; ++essai) {
        TableHsv t;
        // Ranges stay within what the decoder accepts: hue from 1, saturation from 2. A value
        // count of 0 holds as many samples as 1, which is why n uses the maximum.
        t.teintes = 1 + g() % 40;
        t.saturations = 2 + g() % 20;
        t.valeurs = g() % 6;  // 0 is written as 1
        t.encodageSrgb = g() % 2 == 1;
        const std::size_t n = std::size_t(t.teintes) * t.saturations * std::max<uint32_t>(t.valeurs, 1) * 3;
        for (uint32_t b : motifsHsvTest(n, uint32_t(g()))) {
            if (b % 11 == 0) b = 0x7FC00001u | (b & 0x80000000u);  // NaN payloads survive
            if (b % 13 == 0) b = 0x80000000u;                       // negative zero
            float f;
            std::memcpy(&f, &b, 4);
            t.donnees.push_back(f);
        }
        SCOPED_TRACE(testing::Message() << t.teintes << "x" << t.saturations << "x" << t.valeurs);
        TableHsv d;
        ASSERT_TRUE(decoderTableLook(encoderTableLook(t), &d, nullptr));
        EXPECT_EQ(d.teintes, t.teintes);
        EXPECT_EQ(d.saturations, t.saturations);
        EXPECT_EQ(d.valeurs, std::max<uint32_t>(t.valeurs, 1));
        EXPECT_EQ(d.encodageSrgb, t.encodageSrgb);
        EXPECT_EQ(bitsHsvTest(d), bitsHsvTest(t));
        // Holds even where t says 0 value divisions and d says 1, because serialising writes 1 for
        // both.
        EXPECT_EQ(serialiserTableLook(d), serialiserTableLook(t));
    }
}

TEST(LookTable, EncoderWritesTheLengthWordThenTheStream) {
    TableHsv t;
    t.teintes = 1;
    t.saturations = 2;
    t.valeurs = 1;
    t.encodageSrgb = true;
    t.donnees = {0.5f, -1.f, 2.f, 0.f, 1e-30f, 3.f};
    // 5 header words, 6 samples and the encoding word: 12 x 4 = 48 bytes, and 48 is the digit M.
    const std::string bloc = blocHsvTest(0, 1, 1, 2, 1, bitsHsvTest(t), 1);
    const std::vector<uint8_t> serie = serialiserTableLook(t);
    EXPECT_EQ(std::string(serie.begin(), serie.end()), bloc);
    EXPECT_EQ(encoderTableLook(t), texteTableTest(bloc));  // 48 bytes: "M0000" then zlib's default level
    EXPECT_EQ(encoderTableLook(t).substr(0, 5), "M0000");
    EXPECT_EQ(empreinteTableLook(t), QByteArray::fromStdString(md5Test(bloc)).toUpper().toStdString());
    EXPECT_EQ(empreinteTableLook(t).size(), 32u);

    TableHsv signe = t;
    // -0 equals 0 as a float but not as bits, and the fingerprint follows the bits.
    signe.donnees[3] = -0.f;
    EXPECT_NE(empreinteTableLook(signe), empreinteTableLook(t));
}

TEST(LookTable, LargestBlockIsRead) {
    // 64 MiB exactly: 360 x 256 x 60 entries and zero padding after the encoding word.
    std::string bloc = blocHsvTest(0, 1, 360, 256, 60, {}, std::nullopt);
    // The header takes 20 bytes and the samples 360 x 256 x 60 x 12 = 66355200; the zeros added
    // here serve as samples, as encoding word 0 and as padding up to 67108864.
    bloc.resize(kTailleMaxBlocTableLook, '\0');
    const std::string texte = texteTableTest(bloc, std::nullopt, 1);
    TableHsv t;
    std::string erreur;
    ASSERT_TRUE(decoderTableLook(texte, &t, &erreur)) << erreur;
    EXPECT_EQ(t.donnees.size(), std::size_t(360) * 256 * 60 * 3);
    EXPECT_FALSE(t.encodageSrgb);
}

}  // namespace
}  // namespace vantorel::presets
