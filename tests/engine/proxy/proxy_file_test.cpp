/*
 * Checks the proxy file format from both sides: what the writer puts on disk, byte by byte, and
 * what the readers accept or refuse. The helpers make seeded noise images, read and write whole
 * files, and assemble headers and band records by hand, so that a test can declare sizes the data
 * does not have. Valid images go through ecrireProxy and back through lireProxy, while lireEntete
 * reads the header alone. Damaged files are then given to both readers to pin which of them
 * refuses and with what message.
 */
#include "engine/proxy/proxy_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/engine/decode/decode_test_support.h"

namespace vantorel::proxy {
namespace {

using testdecode::TempFolder;

// The same size and seed give the same pixels, so a failure can be repeated. Each sample keeps the
// low 16 bits of one generator draw, which covers the full range and gives the predictor no
// pattern to follow.
ImageBuffer pfBruit(int w, int h, uint32_t graine, ImageBuffer::ColorState etat = ImageBuffer::LinearSRGB) {
    ImageBuffer im;
    im.width = w;
    im.height = h;
    im.colorState = etat;
    im.pixels.resize(size_t(w) * h * 3);
    std::mt19937 g(graine);
    for (auto& v : im.pixels) v = uint16_t(g());
    return im;
}

// Holds just the fields a caller supplies. The format version, the stored size, the colour state
// and the path are left alone, because the tests expect the writer or the reader to fill them in.
EnteteProxy pfEntete() {
    EnteteProxy e;
    e.versionRecette = 1;
    e.photoId = 42;
    e.empreinte = "abcdef0123456789abcdef";
    e.cheminOriginal = "/Photos/été/a.nef";
    e.largeurOrigine = 6000;
    e.hauteurOrigine = 4000;
    e.orientation = 6;
    e.versionRendu = 2;
    e.construitLe = "2026-01-02T03:04:05Z";
    return e;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> pfOctets(const std::string& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void pfEcrire(const std::string& chemin, const std::vector<uint8_t>& o) {
    std::ofstream(chemin, std::ios::binary).write(reinterpret_cast<const char*>(o.data()), std::streamsize(o.size()));
}

// Goes through memcpy because the offset may be any byte: the JSON header has no padding, so the
// integers after it need not be aligned. The bytes are taken in the host's order. The caller makes
// sure that four bytes exist at the offset.
int32_t pfI32(const std::vector<uint8_t>& o, size_t at) {
    int32_t v;
    std::memcpy(&v, o.data() + at, 4);
    return v;
}

// Overwrites four bytes in place and does not grow the vector, so the offset must leave room for
// them.
void pfPoserI32(std::vector<uint8_t>& o, size_t at, int32_t v) { std::memcpy(o.data() + at, &v, 4); }

void pfAjouterI32(std::vector<uint8_t>& o, int32_t v) {
    o.resize(o.size() + 4);
    pfPoserI32(o, o.size() - 4, v);
}

// A file whose header is `json` followed by the given band bytes.
std::vector<uint8_t> pfFichier(const std::string& json, const std::vector<uint8_t>& bandes) {
    // The fixed part takes 12 bytes: the magic, the version and the JSON length. The JSON
    // therefore starts at offset 12 and the band count right after it, which is where the tests
    // look for them.
    std::vector<uint8_t> o = {'A', 'R', 'P', 'X'};
    pfAjouterI32(o, 1);
    pfAjouterI32(o, int32_t(json.size()));
    o.insert(o.end(), json.begin(), json.end());
    o.insert(o.end(), bandes.begin(), bandes.end());
    return o;
}

// The extra text goes in just before the closing brace, so it can repeat a key already given. The
// refusal tests use this: adding "canaux":4 after "canaux":3 must make the reader see 4.
std::string pfJson(int w, int h, const std::string& extra = "") {
    return "{\"canaux\":3,\"codec\":\"median-zigzag-plans-zlib\",\"etatCouleur\":\"LinearSRGB\",\"hauteur\":" +
           std::to_string(h) + ",\"largeur\":" + std::to_string(w) + ",\"photoId\":\"7\"" + extra + "}";
}

// One band record of rows [y0, y0 + rows) holding `plans` deflated.
void pfBande(std::vector<uint8_t>& o, int y0, int rows, const std::vector<uint8_t>& plans, uint32_t declare) {
    // compressBound gives the largest size the output can take; compress2 then lowers n to the
    // size really used, and only that many bytes are copied into the record.
    uLongf n = compressBound(uLong(plans.size()));
    std::vector<uint8_t> z(n);
    compress2(z.data(), &n, plans.data(), uLong(plans.size()), 6);
    pfAjouterI32(o, y0);
    pfAjouterI32(o, rows);
    // The record's length counts the four bytes of the declared size as well as the deflated data.
    pfAjouterI32(o, int32_t(4 + n));
    // The declared size is written most significant byte first, unlike the integers around it,
    // which follow the host's order. It is a separate argument from the data so that a test can
    // state a false size.
    for (int s = 24; s >= 0; s -= 8) o.push_back(uint8_t(declare >> s));
    o.insert(o.end(), z.begin(), z.begin() + long(n));
}

TEST(ProxyFileTest, RoundTripsSampleForSample) {
    TempFolder dir;
    struct Case {
        int w, h;
        ImageBuffer::ColorState etat;
    };
    // The sizes cover a single pixel, the longest allowed side in each direction, and heights such
    // as 9 and 23 that do not divide evenly into eight bands.
    const Case cases[] = {{1, 1, ImageBuffer::LinearSRGB},      {5, 9, ImageBuffer::DisplaySRGB},
                          {16384, 1, ImageBuffer::LinearRec2020}, {1, 16384, ImageBuffer::LinearSRGB},
                          {37, 23, ImageBuffer::LinearSRGB},     {300, 200, ImageBuffer::DisplaySRGB}};
    uint32_t graine = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ImageBuffer im = pfBruit(c.w, c.h, graine++, c.etat);
        // Every case writes to the same name, so from the second one on this also covers replacing
        // an existing proxy.
        const std::string f = dir.file("sous/dossier/p.arpx");
        std::string err;
        ASSERT_TRUE(ecrireProxy(f, pfEntete(), im, &err)) << err;
        EnteteProxy lu;
        auto back = lireProxy(f, &lu, &err);
        ASSERT_TRUE(back) << err;
        EXPECT_EQ(*back, im);
        // What went in must come back unchanged. The five fields set below are the ones the writer
        // takes from the image or the format, or the reader from the path it was given.
        EnteteProxy attendu = pfEntete();
        attendu.versionFormat = 1;
        attendu.largeur = c.w;
        attendu.hauteur = c.h;
        attendu.etatCouleur = c.etat;
        attendu.chemin = f;
        EXPECT_EQ(lu, attendu);
        // The header-only reader must agree with the full reader on every field.
        auto seul = lireEntete(f, &err);
        ASSERT_TRUE(seul);
        EXPECT_EQ(*seul, attendu);
    }
    // Smooth ramps and the extreme values go through the predictor's edges.
    ImageBuffer rampe = pfBruit(64, 40, 9);
    // Index 0 gives 65535, 11 gives 0 and 1 gives 37. The ramp also wraps past 16 bits: index 1772
    // gives 65564, which is stored as 28, so neighbouring samples jump between the two ends of the
    // range.
    for (size_t i = 0; i < rampe.pixels.size(); ++i)
        rampe.pixels[i] = uint16_t(i % 7 == 0 ? 65535 : i % 11 == 0 ? 0 : i * 37);
    ASSERT_TRUE(ecrireProxy(dir.file("r.arpx"), {}, rampe, nullptr));
    EXPECT_EQ(*lireProxy(dir.file("r.arpx"), nullptr, nullptr), rampe);
}

TEST(ProxyFileTest, ByteLayout) {
    TempFolder dir;
    ImageBuffer un;
    un.width = un.height = 1;
    un.pixels = {5, 65535, 0x8000};
    EnteteProxy e = pfEntete();
    e.versionFormat = 7;  // always written as 1
    ASSERT_TRUE(ecrireProxy(dir.file("un.arpx"), e, un, nullptr));
    const auto o = pfOctets(dir.file("un.arpx"));
    ASSERT_GT(o.size(), 16u);
    EXPECT_EQ(std::string(o.begin(), o.begin() + 4), "ARPX");
    EXPECT_EQ(pfI32(o, 4), 1);
    // The JSON is compared byte for byte: keys in alphabetical order, no spaces, and photoId as a
    // string. The stored width and height come from the image, since the header passed in does not
    // set them.
    const int32_t L = pfI32(o, 8);
    EXPECT_EQ(std::string(o.begin() + 12, o.begin() + 12 + L),
              "{\"canaux\":3,\"cheminOriginal\":\"/Photos/été/a.nef\",\"codec\":\"median-zigzag-plans-zlib\","
              "\"construitLe\":\"2026-01-02T03:04:05Z\",\"empreinte\":\"abcdef0123456789abcdef\","
              "\"etatCouleur\":\"LinearSRGB\",\"hauteur\":1,\"hauteurOrigine\":4000,\"largeur\":1,"
              "\"largeurOrigine\":6000,\"orientation\":6,\"photoId\":\"42\",\"versionFormat\":1,"
              "\"versionRecette\":1,\"versionRendu\":2}");
    // After the JSON come the band count and then the records. Each record has its first row, its
    // number of rows and its data length, four bytes each, followed by the data. With a single
    // band the data therefore starts 16 bytes after the JSON, and it must end exactly at the end
    // of the file.
    size_t at = 12 + size_t(L);
    EXPECT_EQ(pfI32(o, at), 1);
    EXPECT_EQ(pfI32(o, at + 4), 0);
    EXPECT_EQ(pfI32(o, at + 8), 1);
    const int32_t C = pfI32(o, at + 12);
    ASSERT_EQ(at + 16 + size_t(C), o.size());
    const uint8_t* band = o.data() + at + 16;
    // One pixel of three samples at two bytes each makes 6 bytes before compression.
    EXPECT_EQ(band[0] << 24 | band[1] << 16 | band[2] << 8 | band[3], 6);
    // With nothing to predict from, the residuals are the samples, folded.
    uint8_t plans[6];
    uLongf n = 6;
    ASSERT_EQ(uncompress(plans, &n, band + 4, uLong(C - 4)), Z_OK);
    // Folding moves the sign into the lowest bit, so small differences of either sign become small
    // numbers. 5 becomes 10; 65535, read as -1, becomes 1; 0x8000, read as -32768, becomes 65535.
    const uint8_t attendus[6] = {0x00, 0x00, 0xFF, 0x0A, 0x01, 0xFF};  // folded 10, 1, 65535: high bytes, then low
    EXPECT_EQ(std::vector<uint8_t>(plans, plans + 6), std::vector<uint8_t>(attendus, attendus + 6));

    // Nine rows: eight bands of 2, 2, 2, 2, 1, 0, 0, 0 rows.
    ASSERT_TRUE(ecrireProxy(dir.file("neuf.arpx"), e, pfBruit(4, 9, 3), nullptr));
    const auto p = pfOctets(dir.file("neuf.arpx"));
    at = 12 + size_t(pfI32(p, 8));
    ASSERT_EQ(pfI32(p, at), 8);
    at += 4;
    // Nine rows over eight bands round up to 2 rows each. Band i starts at row 2i, held at 9, so
    // the last three bands start past the final row and are empty.
    const int premiers[8] = {0, 2, 4, 6, 8, 9, 9, 9}, lignes[8] = {2, 2, 2, 2, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pfI32(p, at), premiers[i]);
        EXPECT_EQ(pfI32(p, at + 4), lignes[i]);
        // A record takes 12 bytes for its three integers plus its data. Stepping this way must
        // land on the end of the file, which shows that nothing follows the last band.
        at += 12 + size_t(pfI32(p, at + 8));
    }
    EXPECT_EQ(at, p.size());
}

TEST(ProxyFileTest, WriterRefusals) {
    TempFolder dir;
    // Sixteen samples are the right number for a 4 x 4 image of one channel, so this one is
    // refused for its channel count and not for its length.
    ImageBuffer gris = pfBruit(4, 4, 1);
    gris.channels = 1;
    gris.pixels.resize(16);
    // 47 samples where 4 x 4 x 3 = 48 are needed.
    ImageBuffer court = pfBruit(4, 4, 1);
    court.pixels.pop_back();
    struct Case {
        ImageBuffer image;
        std::string message;
    };
    const std::string trop = "image trop grande pour un aperçu (16384 pixels au plus par côté)";
    const Case cases[] = {{ImageBuffer{}, "tampon vide ou non RVB"},
                          {gris, "tampon vide ou non RVB"},
                          {court, "tampon vide ou non RVB"},
                          // Larger sides could never be read back.
                          {pfBruit(16385, 1, 2), trop},
                          {pfBruit(1, 16385, 2), trop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_FALSE(ecrireProxy(dir.file("x.arpx"), {}, c.image, &err));
        EXPECT_EQ(err, c.message);
        // A refusal must come before anything is created on disk.
        EXPECT_FALSE(std::filesystem::exists(dir.file("x.arpx")));
    }
    // A folder that cannot be made: the device's text; an old file stays.
    pfEcrire(dir.file("fichier"), {1, 2, 3});
    std::string err;
    EXPECT_FALSE(ecrireProxy(dir.file("fichier/p.arpx"), {}, pfBruit(2, 2, 3), &err));
    // Only the start of the text is fixed, because the reason in the parentheses comes from the
    // system. The next check makes sure it is that reason and not the general guess about a full
    // disk.
    EXPECT_EQ(err.rfind("écriture de l'aperçu impossible (", 0), 0u) << err;
    EXPECT_NE(err, "écriture de l'aperçu impossible (disque plein ?)");
}

TEST(ProxyFileTest, ReaderMessagesOnCraftedFiles) {
    TempFolder dir;
    const std::string f = dir.file("p.arpx");
    ASSERT_TRUE(ecrireProxy(f, pfEntete(), pfBruit(6, 5, 4), nullptr));
    // Good bytes that the cases below alter. finEntete is the offset of the band count and bande0
    // that of the first record, whose first row is at bande0, row count at +4, data length at +8
    // and data at +12.
    const auto bon = pfOctets(f);
    const size_t L = size_t(pfI32(bon, 8));
    const size_t finEntete = 12 + L;
    const size_t bande0 = finEntete + 4;

    // Works on a copy, so each case differs from the good file by its own change only.
    auto modifie = [&](auto change) {
        auto o = bon;
        change(o);
        return o;
    };
    const std::string tronque = "aperçu tronqué", incoherent = "en-tête d'aperçu incohérent",
                      corrompu = "aperçu corrompu (décompression)";
    // Eight bytes, magic and version, with no header length after them. The reader reports this as
    // a version problem, not as a truncated file.
    std::vector<uint8_t> unMot = {'A', 'R', 'P', 'X'};
    pfAjouterI32(unMot, 1);
    struct Case {
        std::string nom;
        std::vector<uint8_t> octets;
        std::string messageEntete;  // empty: the header reads
        std::string message;
    };
    // The cases follow the reading order. Damage up to the end of the JSON gives the same message
    // from both readers. Damage after it is seen by lireProxy alone, because lireEntete stops at
    // the header. Some values sit just past a limit: 6 bands for 5 rows, or a side of 16385. The
    // zlib case changes bytes beyond the 4-byte size and the 2-byte zlib header, so it is the
    // deflated data itself that is wrong.
    const Case cases[] = {
        {"vide", {}, "fichier d'aperçu non reconnu", "fichier d'aperçu non reconnu"},
        {"magie", modifie([](auto& o) { o[3] = 'Y'; }), "fichier d'aperçu non reconnu", "fichier d'aperçu non reconnu"},
        {"version 2", modifie([](auto& o) { pfPoserI32(o, 4, 2); }), "version d'aperçu non prise en charge",
         "version d'aperçu non prise en charge"},
        {"sans longueur", unMot, "version d'aperçu non prise en charge", "version d'aperçu non prise en charge"},
        {"longueur 0", modifie([](auto& o) { pfPoserI32(o, 8, 0); }), incoherent, incoherent},
        {"longueur 65537", modifie([](auto& o) { pfPoserI32(o, 8, 65537); }), incoherent, incoherent},
        {"en-tête coupé", std::vector<uint8_t>(bon.begin(), bon.begin() + 40), tronque, tronque},
        {"tableau", pfFichier("[1,2]", {}), "en-tête d'aperçu illisible", "en-tête d'aperçu illisible"},
        {"json cassé", pfFichier("{\"largeur\":", {}), "en-tête d'aperçu illisible", "en-tête d'aperçu illisible"},
        {"canaux 4", pfFichier(pfJson(6, 5, ",\"canaux\":4"), {}), incoherent, incoherent},
        {"largeur 16385", pfFichier(pfJson(16385, 5), {}), incoherent, incoherent},
        {"hauteur 0", pfFichier(pfJson(6, 0), {}), incoherent, incoherent},
        {"largeur non entière", pfFichier(pfJson(1, 1, ",\"largeur\":6.5"), {}), incoherent, incoherent},
        {"codec", pfFichier("{\"canaux\":3,\"codec\":\"png\",\"etatCouleur\":\"LinearSRGB\",\"hauteur\":1,\"largeur\":1}", {}),
         incoherent, incoherent},
        {"état", pfFichier("{\"canaux\":3,\"codec\":\"median-zigzag-plans-zlib\",\"etatCouleur\":\"sRGB\",\"hauteur\":1,\"largeur\":1}", {}),
         incoherent, incoherent},
        {"coupé après l'en-tête", std::vector<uint8_t>(bon.begin(), bon.begin() + long(finEntete)), "", tronque},
        {"zéro bande", modifie([&](auto& o) { pfPoserI32(o, finEntete, 0); }), "", tronque},
        {"bandes > hauteur", modifie([&](auto& o) { pfPoserI32(o, finEntete, 6); }), "", tronque},
        {"premier rang", modifie([&](auto& o) { pfPoserI32(o, bande0, 1); }), "", tronque},
        {"longueur hors fichier", modifie([&](auto& o) { pfPoserI32(o, bande0 + 8, int32_t(o.size())); }), "", tronque},
        {"bande coupée", std::vector<uint8_t>(bon.begin(), bon.end() - 3), "", tronque},
        {"zlib abîmé", modifie([&](auto& o) { o[bande0 + 12 + 6] ^= 0x55; o[bande0 + 12 + 9] ^= 0xAA; }), "", corrompu},
        // The declared length must be exactly the band's two planes.
        {"longueur déclarée", modifie([&](auto& o) { o[bande0 + 12 + 3] ^= 1; }), "", corrompu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        pfEcrire(f, c.octets);
        std::string err;
        const auto e = lireEntete(f, &err);
        if (c.messageEntete.empty()) {
            EXPECT_TRUE(e) << err;
        } else {
            EXPECT_FALSE(e);
            EXPECT_EQ(err, c.messageEntete);
        }
        // Cleared so that the text checked next can only come from lireProxy.
        err.clear();
        EXPECT_FALSE(lireProxy(f, nullptr, &err));
        EXPECT_EQ(err, c.message);
    }

    std::string err;
    EXPECT_FALSE(lireEntete(dir.file("absent.arpx"), &err));
    EXPECT_EQ(err, "aperçu illisible (No such file or directory)");
    // photoId as a JSON number reads back as -1; missing orientation as 1.
    pfEcrire(f, pfFichier("{\"canaux\":3,\"codec\":\"median-zigzag-plans-zlib\",\"etatCouleur\":\"LinearSRGB\","
                          "\"hauteur\":1,\"largeur\":1,\"photoId\":7}",
                          {}));
    const auto e = lireEntete(f, nullptr);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->photoId, -1);
    EXPECT_EQ(e->orientation, 1);
    // The field is read from the JSON, where it is missing, and not from the version word in
    // front, which is 1 here.
    EXPECT_EQ(e->versionFormat, 0);
}

TEST(ProxyFileTest, DeclaredSizesCostNothingBeforeTheyAreChecked) {
    TempFolder dir;
    const std::string f = dir.file("p.arpx");
    // A tiny file declaring a 16384 x 16384 image in one band: refused before
    // the 1.6 GB image or its planes are allocated.
    std::vector<uint8_t> bandes;
    pfAjouterI32(bandes, 1);
    // Eight zero bytes are packed while the declared size is 2 x 16384 x 16384 x 3 =
    // 1,610,612,736. That is the right size for such a band, so comparing the declaration with the
    // image size alone would not reveal the lie.
    pfBande(bandes, 0, 16384, std::vector<uint8_t>(8, 0), 2u * 16384u * 16384u * 3u);
    pfEcrire(f, pfFichier(pfJson(16384, 16384), bandes));
    ASSERT_LT(pfOctets(f).size(), 200u);
    rusage avant{};
    // ru_maxrss is the highest memory use of the process so far and does not go down again, so the
    // difference counts only growth beyond the earlier peak.
    getrusage(RUSAGE_SELF, &avant);
    std::string err;
    EXPECT_FALSE(lireProxy(f, nullptr, &err));
    EXPECT_EQ(err, "aperçu corrompu (décompression)");
    rusage apres{};
    getrusage(RUSAGE_SELF, &apres);
    // 64 MiB leaves room for ordinary allocations and is still far below the image's 1.6 GB.
    EXPECT_LT(apres.ru_maxrss - avant.ru_maxrss, 64 * 1024);  // KiB

    // Many declared bands are decoded on a bounded pool, and correctly.
    ImageBuffer colonne = pfBruit(1, 3000, 5);
    bandes.clear();
    pfAjouterI32(bandes, 3000);
    for (int y = 0; y < 3000; ++y) {
        std::vector<uint8_t> plans(6);
        for (int c = 0; c < 3; ++c) {
            // Each band holds one row of one pixel, so a sample has no neighbour to be predicted
            // from and its residual is the sample itself. This holds for every row because the
            // prediction starts afresh in each band.
            const uint16_t v = colonne.pixels[size_t(y) * 3 + c];
            // The same folding as the writer's, done by hand. For 5 it gives 10. For 0x8000 the
            // shift gives 0x10000 as an int, the exclusive or gives 0x1FFFF, and the cast keeps
            // 0xFFFF.
            const uint16_t z = uint16_t((v << 1) ^ ((v & 0x8000) ? 0xFFFF : 0));
            // The high bytes of the three channels come first, at 0 to 2, then their low bytes at
            // 3 to 5.
            plans[size_t(c)] = uint8_t(z >> 8);
            plans[size_t(3 + c)] = uint8_t(z);
        }
        pfBande(bandes, y, 1, plans, 6);
    }
    pfEcrire(f, pfFichier(pfJson(1, 3000), bandes));
    auto lu = lireProxy(f, nullptr, &err);
    ASSERT_TRUE(lu) << err;
    EXPECT_EQ(*lu, colonne);
}

}  // namespace
}  // namespace vantorel::proxy
