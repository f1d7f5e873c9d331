/*
 * Builds small DNG files with JPEG XL tiles, has reecrireDngJxl turn them into uncompressed ones,
 * and checks the tags and samples that come out. The samples are read back through LibRaw and
 * compared with values computed here from the same generator, or the whole file goes through
 * RawDecoder and is compared with another decode. Damaged or unsupported files are judged by the
 * exact text of the exception. The files lie in one folder per process under fixed names, so a
 * case has to finish with its file before the next one takes the same name.
 */
#include "engine/decode/dng_jxl.h"

#include <gtest/gtest.h>
#include <libraw/libraw.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/proxy/develop_loading.h"
#include "engine/decode/raw/raw_decoder.h"
#include "tests/engine/decode/dng_writer.h"
#include "tests/engine/decode/dng_jxl_writer.h"
#include "tests/engine/decode/tiff_builder.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;
using testtiff::Builder;
using testtiff::Ifd;
using testtiff::Tag;
using testdngjxl::CodageJxl;
using testdngjxl::DngJxl;
using testdngjxl::ajouterTagsCamera;
using testdngjxl::ecrireDngJxl;
using testdngjxl::ifdImage;

// The process id keeps test programs running side by side apart; within one process, the same name
// gives the same path. An existing folder is no error for create_directories.
fs::path fichierTemp(const std::string& nom) {
    const fs::path dir = fs::temp_directory_path() / ("arl_dngjxl_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / nom;
}

// Gives the text of the exception thrown by the rewriting, or an empty string when it goes
// through, so a case that must be accepted expects "".
std::string messageReecriture(const std::vector<uint8_t>& octets) {
    const fs::path p = fichierTemp("cas.dng");
    Builder::save(p.string(), octets);
    try {
        reecrireDngJxl(p.string());
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Samples of the rewritten file as LibRaw reads them after unpack.
std::vector<uint16_t> echantillonsLibRaw(TamponDng& octets, int& w, int& h) {
    // On the heap because a LibRaw object is large. It reads from the caller's buffer without
    // taking a copy, so octets has to outlive it.
    auto raw = std::make_unique<LibRaw>(0);
    EXPECT_EQ(raw->open_buffer(octets.data(), octets.size()), LIBRAW_SUCCESS);
    EXPECT_EQ(raw->unpack(), LIBRAW_SUCCESS);
    w = raw->imgdata.sizes.raw_width;
    h = raw->imgdata.sizes.raw_height;
    std::vector<uint16_t> v(size_t(w) * h * 3);
    const auto& rd = raw->imgdata.rawdata;
    // LibRaw fills one of the two layouts, with three or four values a pixel; the fourth is
    // dropped. With neither present the result is all zeros and the check after the loop fails.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c)
            v[i * 3 + c] = rd.color3_image ? rd.color3_image[i][c] : rd.color4_image ? rd.color4_image[i][c] : 0;
    EXPECT_TRUE(rd.color3_image != nullptr || rd.color4_image != nullptr);
    return v;
}

TEST(DngJxl, LosslessTilesBecomeLevelledSamplesInBothByteOrders) {
    // The cases without levels must give back the stored samples exactly; those with levels also
    // go through black, white and the polynomials.
    struct Case {
        const char* nom;
        bool be;
        bool niveaux;
    } cases[] = {{"II identity", false, false}, {"MM identity", true, false},
                 {"II levels+opcodes", false, true}, {"MM levels+opcodes", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        DngJxl d;
        d.be = k.be;
        Builder b(k.be);
        // The same blacks as the rationals written below: 1000/1, 4000/2 and 9000/3. Denominators
        // other than 1 show that the division is done.
        const double noir[3] = {1000, 2000, 3000};
        if (k.niveaux) {
            // The first polynomial covers rows 4 to 19 and columns 8 to 29 of green only. The
            // second starts at row and column 100 and has no part in the expected values, so it
            // must change nothing.
            d.extra = {b.rationals(50714, {1000, 1, 4000, 2, 9000, 3}), b.shorts(50717, {60000}),
                       b.shorts(50713, {1, 1}),
                       Builder::bytes(51009, testtiff::opcodeList(
                                                 {testtiff::mapPolynomial(4, 8, 20, 30, 1, 1, {0.1, 0.5, 0.2}),
                                                  testtiff::mapPolynomial(100, 100, 200, 200, 0, 3, {0.5})}))};
        }
        std::vector<uint8_t> octets = ecrireDngJxl(d);
        const fs::path p = fichierTemp(k.be ? "mm.dng" : "ii.dng");
        ASSERT_TRUE(Builder::save(p.string(), octets));
        // Not const, because the LibRaw helper takes the buffer by non-const reference.
        TamponDng copie = reecrireDngJxl(p.string());

        // The tags now describe an uncompressed image with neutral levels.
        const IfdDng ifd = lireIfd(copie, k.be, k.be ? uint32_t(copie[4]) << 24 | uint32_t(copie[5]) << 16 |
                                                            uint32_t(copie[6]) << 8 | copie[7]
                                                      : uint32_t(copie[7]) << 24 | uint32_t(copie[6]) << 16 |
                                                            uint32_t(copie[5]) << 8 | copie[4]);
        EXPECT_EQ(lireValeursTag(copie, k.be, ifd.at(259))[0], 1u);
        // DNGVersion and DNGBackwardVersion (1.7 in the file) both say 1.4.
        for (uint16_t tag : {uint16_t(50706), uint16_t(50707)})
            EXPECT_EQ(std::vector<uint8_t>(copie.begin() + long(ifd.at(tag).position),
                                           copie.begin() + long(ifd.at(tag).position) + 4),
                      (std::vector<uint8_t>{1, 4, 0, 0}))
                << tag;
        // The samples already carry the levels and polynomials, so the opcode list may not stay
        // under 51009, where a reader would apply it a second time. White becomes the full 16-bit
        // range for the same reason.
        if (k.niveaux) {
            EXPECT_EQ(ifd.count(51009), 0u);
            EXPECT_EQ(ifd.count(65000), 1u);
            EXPECT_EQ(lireValeursTag(copie, k.be, ifd.at(50717))[0], 65535u);
        }

        int w = 0, h = 0;
        const std::vector<uint16_t> v = echantillonsLibRaw(copie, w, h);
        ASSERT_EQ(w, d.width);
        ASSERT_EQ(h, d.height);
        // Counts the samples out of tolerance; the first five are printed, so that a broken decode
        // does not flood the log.
        int ecarts = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t s = d.sample(x, y, c);
                    uint16_t attendu = s;
                    if (k.niveaux) {
                        // Each channel loses its own black, but all three share the range 60000 -
                        // 2000, where 2000 is the mean of the blacks. Red 30000 gives 29000 /
                        // 58000 = 0.5, stored as about 32768. The passage through float follows
                        // samples held in single precision.
                        double lv = (double(float(s / 65535.0)) * 65535.0 - noir[c]) / (60000.0 - 2000.0);
                        // The polynomial takes the levelled value before any clamp: green at 0.5
                        // gives 0.1 + 0.25 + 0.05 = 0.4, stored as 26214.
                        if (c == 1 && y >= 4 && y < 20 && x >= 8 && x < 30) lv = 0.1 + 0.5 * lv + 0.2 * lv * lv;
                        attendu = uint16_t(std::round(std::clamp(lv, 0.0, 1.0) * 65535.0));
                    }
                    const int got = v[(size_t(y) * w + x) * 3 + c];
                    // One step of tolerance with levels, for rounding, and none without. The
                    // counter moves only on a mismatch, since && evaluates it last.
                    if (std::abs(got - int(attendu)) > (k.niveaux ? 1 : 0) && ecarts++ < 5)
                        ADD_FAILURE() << "x=" << x << " y=" << y << " c=" << c << " got " << got << " want " << attendu;
                }
        EXPECT_EQ(ecarts, 0);
    }
}

TEST(DngJxl, XybStreamsAreLinearisedThenReencodedAndPqIsRefused) {
    DngJxl d;
    d.width = 32;  // LibRaw opens nothing under 22 pixels
    d.height = 32;
    d.mode = CodageJxl::XybP3;
    // A smooth ramp from 8000 to 53650, clear of both ends of the range, so that clipping cannot
    // hide or add an error in this lossy mode.
    d.sample = [](int x, int y, int c) { return uint16_t(8000 + x * 700 + y * 450 + c * 5000); };
    std::vector<uint8_t> octets = ecrireDngJxl(d);
    const fs::path p = fichierTemp("xyb.dng");
    ASSERT_TRUE(Builder::save(p.string(), octets));
    TamponDng copie = reecrireDngJxl(p.string());
    int w = 0, h = 0;
    const std::vector<uint16_t> v = echantillonsLibRaw(copie, w, h);
    // The largest error as a fraction of full scale: the bound of 0.02 is about 1311 steps of
    // 65535.
    double pire = 0;
    ASSERT_EQ(w, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            for (int c = 0; c < 3; ++c)
                pire = std::max(pire, std::fabs(double(v[(size_t(y) * 32 + x) * 3 + c]) - d.sample(x, y, c)) / 65535.0);
    EXPECT_LT(pire, 0.02);  // left linear, mid-tones would be off by about 0.2

    // Only the colour encoding changes from the file accepted above, so the refusal comes from it;
    // transfer 16 is PQ in libjxl's numbering.
    d.mode = CodageJxl::XybPq;
    EXPECT_EQ(messageReecriture(ecrireDngJxl(d)), "encodage JXL non couvert primaires=11 blanc=1 transfert=16 gamma=0.000000");
}

TEST(DngJxl, LargestQualifyingIfdIsRewrittenEqualAreasKeepIfd0) {
    // Both images have the same height, so the width decides: 48 makes the SubIFD the larger one,
    // while 40 makes the areas equal and the first IFD must win.
    for (int sousLargeur : {48, 40}) {
        SCOPED_TRACE(sousLargeur);
        Builder b(false);
        DngJxl d0;
        DngJxl d1;
        d1.width = sousLargeur;
        Ifd ifd0 = ifdImage(b, d0);
        ajouterTagsCamera(b, ifd0);
        Ifd ifd1 = ifdImage(b, d1);
        const fs::path p = fichierTemp("sub.dng");
        ASSERT_TRUE(Builder::save(p.string(), b.write({ifd0, ifd1})));
        const TamponDng copie = reecrireDngJxl(p.string());
        // Offset of the first IFD, little-endian in bytes 4 to 7 of the header. The cast on the
        // top byte keeps the shift out of the sign bit of int.
        const IfdDng i0 = lireIfd(copie, false, copie[4] | copie[5] << 8 | copie[6] << 16 | uint32_t(copie[7]) << 24);
        // Tag 330 holds the offsets of the SubIFDs; the first is that of d1.
        const IfdDng i1 = lireIfd(copie, false, lireValeursTag(copie, false, i0.at(330))[0]);
        // 52546 is the JPEG XL compression and 1 means uncompressed. Checking both IFDs shows that
        // one was rewritten and the other left as it was.
        EXPECT_EQ(lireValeursTag(copie, false, i0.at(259))[0], sousLargeur > 40 ? 52546u : 1u);
        EXPECT_EQ(lireValeursTag(copie, false, i1.at(259))[0], sousLargeur > 40 ? 1u : 52546u);
    }
}

TEST(DngJxl, EachIfdIsReadOnceAndTheirEntriesAreBounded) {
    // IFD0 and `copies` SubIFDs of `tags` entries; `uneSeule` makes every
    // SubIFDs value point at the first of them.
    struct Case {
        const char* nom;
        int copies, tags;
        bool uneSeule;
        const char* message;
    } cases[] = {
        {"one large IFD referenced 17 times", 17, 4000, true, ""},
        {"17 large distinct IFDs", 17, 4000, false, "IFD trop nombreux"},
        {"70,000 empty IFDs", 70000, 0, false, "IFD trop nombreux"},
    };
    // Read once, the shared IFD costs 4000 entries and is accepted; 17 distinct ones make 68,000
    // and are refused. The 70,000 empty ones hold no entry at all, so the IFDs themselves have to
    // count towards the bound too.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.nom);
        Builder b(false);
        DngJxl d;
        Ifd ifd0 = ifdImage(b, d);
        ajouterTagsCamera(b, ifd0);
        Ifd sous;
        // Tags rise from 1000, one by one, which keeps the entries in the ascending order TIFF
        // asks for.
        for (int t = 0; t < k.tags; ++t) sous.tags.push_back(b.shorts(uint16_t(1000 + t), {1}));
        std::vector<Ifd> ifds(std::size_t(k.copies) + 1, sous);
        ifds[0] = ifd0;
        std::vector<uint8_t> octets = b.write(ifds);
        const IfdDng lu = lireIfd(octets, false, octets[4] | octets[5] << 8 | octets[6] << 16 | uint32_t(octets[7]) << 24);
        const EntreeIfd& e = lu.at(330);
        if (k.uneSeule) {
            // Writes the first offset over each later one, byte by byte in little-endian order.
            // The 17 offsets take 68 bytes, too many for the entry's own field, so they are
            // reached through e.position.
            const uint32_t premiere = lireValeursTag(octets, false, e)[0];
            for (uint32_t i = 1; i < e.compte; ++i)
                for (int o = 0; o < 4; ++o) octets[e.position + 4 * i + uint32_t(o)] = uint8_t(premiere >> (8 * o));
        }
        EXPECT_EQ(messageReecriture(octets), k.message);
    }
}

TEST(DngJxl, HalfSizeDecodesHalveTheImageAndItsGeometry) {
    // Odd sides: the last column and row of the half image mean fewer samples.
    DngJxl d;
    d.width = 61;
    d.height = 47;
    // The x * y % 7 term adds steps between neighbours, so that a half image made by skipping
    // pixels would differ from one made by averaging.
    d.sample = [](int x, int y, int c) { return uint16_t(1000 + x * 100 + y * 80 + c * 500 + (x * y % 7) * 200); };
    Builder b(false);
    // Active area (top, left, bottom, right), crop origin and crop size, all with odd values where
    // rounding matters.
    d.extra = {b.longs(50829, {0, 0, 47, 61}), b.shorts(50719, {1, 1}), b.shorts(50720, {59, 45})};
    const fs::path p = fichierTemp("demi.dng");
    ASSERT_TRUE(Builder::save(p.string(), ecrireDngJxl(d)));

    // With true, sizes and the ends of the active area round up (61 to 31, 47 to 24), so the last
    // odd column and row are kept. Crop origin and size round down: 1 to 0, 59 to 29, 45 to 22.
    const TamponDng copie = reecrireDngJxl(p.string(), true);
    const IfdDng ifd = lireIfd(copie, false, copie[4] | copie[5] << 8 | copie[6] << 16 | uint32_t(copie[7]) << 24);
    EXPECT_EQ(lireValeursTag(copie, false, ifd.at(256)), std::vector<uint32_t>{31});
    EXPECT_EQ(lireValeursTag(copie, false, ifd.at(257)), std::vector<uint32_t>{24});
    EXPECT_EQ(lireValeursTag(copie, false, ifd.at(50829)), (std::vector<uint32_t>{0, 0, 24, 31}));
    EXPECT_EQ(lireValeursTag(copie, false, ifd.at(50719)), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(lireValeursTag(copie, false, ifd.at(50720)), (std::vector<uint32_t>{29, 22}));

    DecodeOptions o;
    o.halfSize = false;
    std::string err;
    const auto entiere = RawDecoder::decode(p.string(), o, &err);
    ASSERT_TRUE(entiere) << err;
    // The decoded width is that of the whole image, not the 59 of the crop.
    ASSERT_EQ(entiere->width, 61);
    o.halfSize = true;
    const auto demi = RawDecoder::decode(p.string(), o, &err);
    ASSERT_TRUE(demi) << err;
    ASSERT_EQ(demi->width, 31);
    ASSERT_EQ(demi->height, 24);
    // LibRaw's processing is linear here: the half image is the mean of the
    // whole one, to rounding.
    int pire = 0;
    // Mean of the 2 x 2 block behind each half-size pixel. The min cuts the block at the odd
    // edges: x = 30 has column 60 alone, and the corner (30, 23) a single sample, so n goes from 4
    // down to 2 or 1.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 31; ++x)
            for (int c = 0; c < 3; ++c) {
                int somme = 0, n = 0;
                for (int v = 2 * y; v < std::min(2 * y + 2, 47); ++v)
                    for (int u = 2 * x; u < std::min(2 * x + 2, 61); ++u, ++n)
                        somme += entiere->pixels[(std::size_t(v) * 61 + u) * 3 + c];
                // The integer division drops up to one step, which the tolerance of 3 takes in.
                pire = std::max(pire, std::abs(int(demi->pixels[(std::size_t(y) * 31 + x) * 3 + c]) - somme / n));
            }
    EXPECT_LE(pire, 3);
}

TEST(DngJxl, EveryRefusalGivesItsMessage) {
    using Muter = std::function<void(DngJxl&, const Builder&)>;
    using Abimer = std::function<void(std::vector<uint8_t>&)>;
    // Wraps opcodes into the raw bytes of tag 51009, for the cases whose list is well formed but
    // has unacceptable content.
    auto opcodes = [](std::vector<testtiff::Opcode> ops) { return Builder::bytes(51009, testtiff::opcodeList(ops)); };
    // A case spoils the file in one of two ways: muter changes the description before writing,
    // abimer the finished bytes. The text must match exactly, so each case has to pass all the
    // checks made before its own. "map::at" is the text libstdc++ gives when std::map::at finds no
    // key, here for the missing tag 322.
    struct Case {
        const char* message;
        Muter muter;
        // The damage to the header works in both byte orders: 43 in byte 2 reads as 43 or as
        // 0x2B2A, neither being 42, and the changed IFD offset reads as 0x00FFFFF0 or 0xF0FFFF00,
        // both far beyond the file.
        Abimer abimer;
    } cases[] = {
        {"taille", nullptr, [](auto& o) { o.resize(4); }},
        {"endian", nullptr, [](auto& o) { o[0] = 'X'; }},
        {"TIFF classique requis", nullptr, [](auto& o) { o[2] = 43; }},
        {"borne", nullptr, [](auto& o) { o[4] = 0xF0; o[5] = 0xFF; o[6] = 0xFF; o[7] = 0; }},
        {"RAW lineaire JXL absent ou trop grand", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(259, {1})}; }, nullptr},
        {"RAW lineaire JXL absent ou trop grand",
         [](DngJxl& d, const Builder& b) { d.extra = {b.longs(256, {20000}), b.longs(257, {7000})}; }, nullptr},
        {"16 bits RGB requis", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(258, {8, 8, 8})}; }, nullptr},
        {"taille tuile", [](DngJxl& d, const Builder& b) { d.extra = {b.longs(322, {5000})}; }, nullptr},
        {"compte tuiles", [](DngJxl& d, const Builder& b) { d.extra = {b.longs(323, {8})}; }, nullptr},
        {"map::at", [](DngJxl& d, const Builder&) { d.without = {322}; }, nullptr},
        {"type/compte", [](DngJxl& d, const Builder& b) { d.extra = {b.ascii(258, "16")}; }, nullptr},
        {"DNG avec niveaux/opcodes additionnels non couverts", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(50712, {0, 65535})}; }, nullptr},
        {"DNG avec niveaux/opcodes additionnels non couverts", [](DngJxl& d, const Builder& b) { d.extra = {b.srationals(50715, {0})}; }, nullptr},
        {"DNG avec niveaux/opcodes additionnels non couverts", [](DngJxl& d, const Builder& b) { d.extra = {b.srationals(50716, {0})}; }, nullptr},
        {"DNG avec niveaux/opcodes additionnels non couverts", [](DngJxl& d, const Builder&) { d.extra = {Builder::bytes(51008, {0, 0, 0, 0})}; }, nullptr},
        {"DNG avec niveaux/opcodes additionnels non couverts", [](DngJxl& d, const Builder&) { d.extra = {Builder::bytes(51022, {0, 0, 0, 0})}; }, nullptr},
        {"Motif noir DNG non couvert", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(50713, {2, 2})}; }, nullptr},
        {"Niveau noir DNG non couvert", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(50714, {100})}; }, nullptr},
        {"Niveau noir DNG non couvert", [](DngJxl& d, const Builder& b) { d.extra = {b.rationals(50714, {1, 1, 2, 1})}; }, nullptr},
        {"Niveau noir DNG invalide", [](DngJxl& d, const Builder& b) { d.extra = {b.rationals(50714, {1, 0})}; }, nullptr},
        {"Blanc DNG invalide", [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(50717, {100, 100})}; }, nullptr},
        {"Plage DNG invalide",
         [](DngJxl& d, const Builder& b) { d.extra = {b.shorts(50717, {1000}), b.rationals(50714, {2000, 1})}; }, nullptr},
        {"Plage DNG invalide", [](DngJxl& d, const Builder& b) { d.extra = {b.longs(50717, {70000})}; }, nullptr},
        {"opcode tronque", [](DngJxl& d, const Builder&) { d.extra = {Builder::bytes(51009, {0, 0})}; }, nullptr},
        {"opcode tronque", [](DngJxl& d, const Builder&) { d.extra = {Builder::bytes(51009, {0, 0, 0, 1, 0, 0, 0, 8})}; }, nullptr},
        {"opcodes", [&](DngJxl& d, const Builder&) { d.extra = {opcodes(std::vector<testtiff::Opcode>(33, testtiff::mapPolynomial(0, 0, 1, 1, 0, 1, {0, 1})))}; }, nullptr},
        {"opcode non pris en charge", [&](DngJxl& d, const Builder&) { d.extra = {opcodes({testtiff::Opcode{1, std::vector<uint8_t>(68)}})}; }, nullptr},
        {"degre", [&](DngJxl& d, const Builder&) { d.extra = {opcodes({testtiff::mapPolynomial(0, 0, 1, 1, 0, 1, std::vector<double>(10, 0.0))})}; }, nullptr},
        {"coefficient", [&](DngJxl& d, const Builder&) { d.extra = {opcodes({testtiff::mapPolynomial(0, 0, 1, 1, 0, 1, {NAN, 1})})}; }, nullptr},
        {"zone opcode", [&](DngJxl& d, const Builder&) { d.extra = {opcodes({testtiff::mapPolynomial(0, 0, 1, 1, 0, 1, {0, 1}, 2)})}; }, nullptr},
        {"en-tete JXL", [](DngJxl& d, const Builder&) { d.jxlWidthOverride = 20; }, nullptr},
        {"pixel non fini", [&](DngJxl& d, const Builder&) { d.extra = {opcodes({testtiff::mapPolynomial(0, 0, 99, 99, 0, 3, {1e308, 1e308})})}; }, nullptr},
    };
    for (bool be : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.message) + (be ? " MM" : " II"));
            DngJxl d;
            d.be = be;
            // Narrower than LibRaw accepts, which does not matter here because the refusal comes
            // before any decoding by LibRaw.
            d.width = 20;
            d.height = 16;
            Builder b(be);
            // An empty std::function throws when called, hence the test before each of the two.
            if (k.muter) k.muter(d, b);
            std::vector<uint8_t> octets = ecrireDngJxl(d);
            if (k.abimer) k.abimer(octets);
            EXPECT_EQ(messageReecriture(octets), k.message);
        }
}

TEST(DngJxl, TileOutsideTheFileAndShortOffsetsAreRefused) {
    DngJxl d;
    d.width = 16;
    d.height = 16;
    Builder b(false);
    Ifd ifd = ifdImage(b, d);
    ajouterTagsCamera(b, ifd);
    std::vector<uint8_t> octets = b.write({ifd});
    const IfdDng i0 = lireIfd(octets, false, octets[4] | octets[5] << 8 | octets[6] << 16 | uint32_t(octets[7]) << 24);
    // Tag 325 holds the tile byte counts. An IFD entry is 12 bytes: tag at 0, type at 2, count at
    // 4, value at 8. A single LONG sits in the value field itself, so it can be changed in place.
    const EntreeIfd e = i0.at(325);
    std::vector<uint8_t> abime = octets;
    // Raises the length of the tile to at least 65,535 bytes, more than this small file has after
    // the tile's start.
    abime[e.positionEntree + 8] = 0xFF;
    abime[e.positionEntree + 9] = 0xFF;
    EXPECT_EQ(messageReecriture(abime), "tuile hors fichier");
    // TileOffsets as a SHORT: the value still fits in its field.
    abime = octets;
    const EntreeIfd o = i0.at(324);
    const uint32_t off = octets[o.positionEntree + 8] | octets[o.positionEntree + 9] << 8;
    ASSERT_LT(off, 65536u);
    // Type 3 is SHORT. In little-endian order the low two bytes come first, so the offset reads
    // the same and only its type can cause the refusal.
    abime[o.positionEntree + 2] = 3;
    EXPECT_EQ(messageReecriture(abime), "offsets LONG requis");
}

TEST(DngJxl, MemoryBudgetCountsAndRefusesBeyondItsLimit) {
    BudgetJxl b;
    b.limite = 1000;
    void* a = allouerBudgetJxl(&b, 600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b.enUsage, 600u);
    // 600 + 500 passes the limit. The refused request must count for nothing, since the 400 asked
    // for next fits only if usage is still 600, and it also shows that reaching exactly 1000 is
    // allowed.
    EXPECT_EQ(allouerBudgetJxl(&b, 500), nullptr);
    void* c = allouerBudgetJxl(&b, 400);
    ASSERT_NE(c, nullptr);
    // Only the pointer is given back, so the budget has to know the size of the block by itself:
    // 1000 - 600 leaves 400.
    libererBudgetJxl(&b, a);
    EXPECT_EQ(b.enUsage, 400u);
    libererBudgetJxl(&b, c);
    EXPECT_EQ(b.enUsage, 0u);
    // Asked with nothing in use: a few bytes added to this size would wrap round to a small number
    // and seem to fit.
    EXPECT_EQ(allouerBudgetJxl(&b, SIZE_MAX - 4), nullptr);
}

TEST(DngJxl, DecodesThroughTheRawDecoderLikeTheSameUncompressedDng) {
    // Shared by the reference and the JPEG XL files, so that they differ only in how the samples
    // are stored. It peaks at 50800 for the 40 x 24 image.
    auto sample = [](int x, int y, int c) { return uint16_t(6000 + x * 700 + y * 500 + c * 3000); };
    testdng::Dng ref;
    ref.linearRaw = true;
    ref.width = 40;
    ref.height = 24;
    // White 65535 and black 0 leave the samples as they are, like the JPEG XL files below, which
    // carry no level tags.
    ref.white = 65535;
    ref.black = {0};
    ref.sample = sample;
    const fs::path pr = fichierTemp("reference.dng");
    ASSERT_TRUE(testdng::write(pr.string(), ref));
    DecodeOptions o;
    o.halfSize = false;
    std::string err;
    const auto attendu = RawDecoder::decode(pr.string(), o, &err);
    ASSERT_TRUE(attendu) << err;
    for (bool be : {false, true}) {
        SCOPED_TRACE(be ? "MM" : "II");
        DngJxl d;
        d.be = be;
        d.sample = sample;
        const fs::path p = fichierTemp(be ? "decode_mm.dng" : "decode_ii.dng");
        ASSERT_TRUE(Builder::save(p.string(), ecrireDngJxl(d)));
        const auto img = RawDecoder::decode(p.string(), o, &err);
        ASSERT_TRUE(img) << err;
        ASSERT_EQ(img->width, attendu->width);
        ASSERT_EQ(img->height, attendu->height);
        int pire = 0;
        // Sizes were asserted equal just above, so one index serves both images.
        for (size_t i = 0; i < img->pixels.size(); ++i)
            pire = std::max(pire, std::abs(int(img->pixels[i]) - int(attendu->pixels[i])));
        EXPECT_LE(pire, 2);
        // The develop path must accept the rewritten file too; only its success is checked.
        const auto dev = loadLinearForDevelop(p.string(), true, &err, DecodeOptions::Ahd, false, nullptr);
        EXPECT_TRUE(dev) << err;
    }
    DngJxl casse;
    casse.extra = {Builder(false).shorts(50712, {0, 65535})};
    const fs::path pc = fichierTemp("casse.dng");
    ASSERT_TRUE(Builder::save(pc.string(), ecrireDngJxl(casse)));
    // Through the decoder the refusal is no exception: the result is empty and err holds the
    // rewriting's message behind a prefix.
    EXPECT_FALSE(RawDecoder::decode(pc.string(), o, &err));
    EXPECT_EQ(err, "DNG JPEG XL : DNG avec niveaux/opcodes additionnels non couverts");
}

}  // namespace
}  // namespace vantorel::engine::ops
