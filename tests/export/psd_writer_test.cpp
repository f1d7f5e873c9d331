/*
 * Checks the PSD writer by reading its output back with an independent strict parser and comparing
 * pixels, names, flags and metadata with the input. A byte cursor feeds the parser, which fills a
 * plain document structure that the file tests inspect. The row compressor is compared with a
 * simple reference encoder and decoded again. File tests share a fixture that owns a temporary
 * folder and checks for leftover temporary files. Size limits, dates, XML escaping and failed
 * writes have their own tests, and a last test asks external tools to read a file when they are
 * installed.
 */
#include "export/psd_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <map>
#include <cstdlib>
#include <ctime>
#include <random>

#include "engine/compute/row_pool.h"
#include "export/formater_compte.h"
#include "tests/export/export_test_support.h"

namespace vantorel::psd {
namespace {

using namespace vantorel::testexport;

// ---- a strict reader of the written bytes -------------------------------

struct PsdCalqueLu {
    std::string nom;
    // Starts at 0xFF, which is neither the 0 expected for a visible layer nor the 2 expected for a
    // hidden one, so a flag that was never read cannot pass for a valid one.
    uint8_t drapeaux = 0xFF;
    std::size_t tailleEnregistrement = 0;  // bytes of the layer record
    std::vector<uint8_t> rgba;
};

// Filled by psdTLire. A document can be passed in again: the layers and the composite are resized
// and rewritten, but resource ids absent from the second file keep their earlier bytes.
struct PsdLu {
    int largeur = 0, hauteur = 0;
    std::size_t tailleRessources = 0;  // after the 4-byte length
    // Raw block contents by resource id, without the padding byte that follows an odd length. If
    // an id occurs twice, the last block wins.
    std::map<int, std::string> ressources;
    std::vector<PsdCalqueLu> calques;
    std::vector<uint8_t> composite;  // RGB interleaved
};

// Reads big-endian fields from a string it only refers to, so the string must outlive the cursor.
// Reading past the end does not throw: it sets a failure flag that stays set, and the caller finds
// out through echec() or through a later mismatch.
class PsdCurseur {
public:
    explicit PsdCurseur(const std::string& o) : o_(o) {}
    bool reste(std::size_t n) const { return i_ + n <= o_.size(); }
    // Past the end this returns 0 without moving. A zero read here is therefore not proof that a
    // zero byte was present, which is why the parser also compares positions with the announced
    // lengths.
    uint32_t u8() { return reste(1) ? uint8_t(o_[i_++]) : (echec_ = true, 0); }
    uint32_t u16() { return (u8() << 8) | u8(); }
    uint32_t u32() { return (u16() << 16) | u16(); }
    // All or nothing: a request longer than what remains returns an empty string, consumes nothing
    // and sets the failure flag.
    std::string octets(std::size_t n) {
        if (!reste(n)) {
            echec_ = true;
            return {};
        }
        std::string s = o_.substr(i_, n);
        i_ += n;
        return s;
    }
    std::size_t position() const { return i_; }
    void aller(std::size_t i) { i_ = i; }
    bool echec() const { return echec_ || i_ > o_.size(); }

private:
    const std::string& o_;
    std::size_t i_ = 0;
    bool echec_ = false;
};

// PackBits of one row back to `largeur` bytes; false on any overrun.
bool psdTDepaqueter(const std::string& paquets, std::size_t largeur, std::vector<uint8_t>& ligne) {
    ligne.clear();
    std::size_t i = 0;
    while (i < paquets.size()) {
        // The header byte is signed. From 0 to 127 it announces h + 1 literal bytes, from -127 to
        // -1 it announces 1 - h copies of the next byte, and -128 is skipped without output. For
        // example 0xFE is -2, so the byte after it is repeated 3 times.
        const int8_t h = int8_t(uint8_t(paquets[i++]));
        if (h >= 0) {
            if (i + std::size_t(h) + 1 > paquets.size()) return false;
            ligne.insert(ligne.end(), paquets.begin() + long(i), paquets.begin() + long(i) + h + 1);
            i += std::size_t(h) + 1;
        } else if (h != -128) {
            if (i >= paquets.size()) return false;
            ligne.insert(ligne.end(), std::size_t(1 - h), uint8_t(paquets[i++]));
        }
    }
    // Packets that decode without overrun are still refused if the row comes out shorter or longer
    // than the width, since a row must end exactly on a packet boundary.
    return ligne.size() == largeur;
}

// Reads the planes of `canaux` channels stored as one compressed block
// (composite layout) or one channel (layer layout: canaux 1).
bool psdTPlans(PsdCurseur& c, int largeur, int hauteur, int canaux, std::vector<std::vector<uint8_t>>& plans) {
    // Compression code 1 stands for PackBits. The packed length of every row of every channel
    // comes first, then the rows themselves. A 1 × 1 composite is thus the code, three counts of 2
    // and three two-byte packets, 2 + 6 + 6 = 14 bytes.
    if (c.u16() != 1) return false;
    std::vector<uint32_t> comptes(std::size_t(hauteur * canaux));
    for (uint32_t& n : comptes) n = c.u16();
    plans.assign(std::size_t(canaux), {});
    std::vector<uint8_t> ligne;
    for (int k = 0; k < canaux; ++k)
        for (int y = 0; y < hauteur; ++y) {
            // The counts run channel by channel, so row y of channel k is entry k * hauteur + y.
            // If a count runs past the end, octets returns an empty string, which unpacks to zero
            // bytes and fails the width check.
            if (!psdTDepaqueter(c.octets(comptes[std::size_t(k * hauteur + y)]), std::size_t(largeur), ligne))
                return false;
            plans[std::size_t(k)].insert(plans[std::size_t(k)].end(), ligne.begin(), ligne.end());
        }
    return !c.echec();
}

// Parses a whole document; every length must match what follows exactly.
void psdTLire(const std::string& o, PsdLu& doc) {
    // The ASSERT macros return from this function only, which is why it returns void and why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE. Without that wrapper a test would go on with a
    // half-filled document.
    PsdCurseur c(o);
    ASSERT_EQ(c.octets(4), "8BPS");
    ASSERT_EQ(c.u16(), 1u);
    ASSERT_EQ(c.octets(6), std::string(6, '\0'));
    ASSERT_EQ(c.u16(), 3u);
    // The format stores the height before the width. Swapping the two reads would go unnoticed on
    // a square canvas, but not on the 3 × 1, 1003 × 517 and 40 × 24 ones.
    doc.hauteur = int(c.u32());
    doc.largeur = int(c.u32());
    ASSERT_EQ(c.u16(), 8u);
    ASSERT_EQ(c.u16(), 3u);
    ASSERT_EQ(c.u32(), 0u);  // colour mode data
    doc.tailleRessources = c.u32();
    const std::size_t finRessources = c.position() + doc.tailleRessources;
    while (c.position() < finRessources) {
        ASSERT_EQ(c.octets(4), "8BIM");
        const int id = int(c.u16());
        ASSERT_EQ(c.u16(), 0u);  // empty name
        const uint32_t n = c.u32();
        doc.ressources[id] = c.octets(n);
        // A block of odd length is followed by one zero byte that its own length does not count.
        // Leaving it unread would shift the next signature by one byte.
        if (n & 1) ASSERT_EQ(c.u8(), 0u);
    }
    ASSERT_EQ(c.position(), finRessources);

    const uint32_t section = c.u32();
    const std::size_t finSection = c.position() + section;
    const uint32_t info = c.u32();
    // The section length covers the info length field, the info itself and the empty global mask
    // length, hence 4 + info + 4. In the one-pixel file these are 100 for the info and 108 for the
    // section.
    ASSERT_EQ(section, info + 8);
    ASSERT_EQ(info % 2, 0u);
    const std::size_t finInfo = c.position() + info;
    const int n = int(c.u16());
    ASSERT_GT(n, 0);
    // Channel lengths are announced in the layer records, while the pixel data follows after the
    // last record. They are kept here until the second loop can compare them with the bytes really
    // used.
    std::vector<std::array<uint32_t, 4>> longueurs(static_cast<std::size_t>(n));
    doc.calques.resize(std::size_t(n));
    for (int l = 0; l < n; ++l) {
        const std::size_t debut = c.position();
        EXPECT_EQ(c.u32(), 0u);
        EXPECT_EQ(c.u32(), 0u);
        EXPECT_EQ(int(c.u32()), doc.hauteur);
        EXPECT_EQ(int(c.u32()), doc.largeur);
        ASSERT_EQ(c.u16(), 4u);
        // Red, green and blue are channels 0, 1 and 2. Transparency is -1, which reads as 0xFFFF
        // in an unsigned 16-bit field. It is stored last here, so the planes already come in RGBA
        // order.
        const uint32_t ids[4] = {0, 1, 2, 0xFFFF};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(c.u16(), ids[k]);
            longueurs[std::size_t(l)][std::size_t(k)] = c.u32();
        }
        EXPECT_EQ(c.octets(8), "8BIMnorm");
        EXPECT_EQ(c.u8(), 255u);
        EXPECT_EQ(c.u8(), 0u);
        doc.calques[std::size_t(l)].drapeaux = uint8_t(c.u8());
        EXPECT_EQ(c.u8(), 0u);
        const uint32_t extra = c.u32();
        const std::size_t finExtra = c.position() + extra;
        EXPECT_EQ(c.u32(), 0u);
        EXPECT_EQ(c.u32(), 0u);
        const uint32_t longueurNom = c.u8();
        doc.calques[std::size_t(l)].nom = c.octets(longueurNom);
        // What is left of the extra data after the name is padding. The length byte counts towards
        // the alignment, so it is length byte, name and padding together that must be a multiple
        // of 4.
        EXPECT_EQ((1 + longueurNom + (finExtra - c.position())) % 4, 0u);
        EXPECT_EQ(c.octets(finExtra - c.position()), std::string(finExtra - c.position(), '\0'));
        doc.calques[std::size_t(l)].tailleEnregistrement = c.position() - debut;
    }
    for (int l = 0; l < n; ++l) {
        std::vector<std::vector<uint8_t>> canaux(4);
        for (int k = 0; k < 4; ++k) {
            const std::size_t debut = c.position();
            std::vector<std::vector<uint8_t>> plan;
            ASSERT_TRUE(psdTPlans(c, doc.largeur, doc.hauteur, 1, plan)) << "calque " << l << " canal " << k;
            // The announced length includes the compression code and the row counts as well as the
            // packets. For one pixel that is 2 + 2 + 2 = 6, not 2.
            ASSERT_EQ(c.position() - debut, longueurs[std::size_t(l)][std::size_t(k)]);
            canaux[std::size_t(k)] = plan[0];
        }
        std::vector<uint8_t>& rgba = doc.calques[std::size_t(l)].rgba;
        rgba.resize(std::size_t(doc.largeur) * std::size_t(doc.hauteur) * 4);
        for (std::size_t p = 0; p < rgba.size() / 4; ++p)
            for (int k = 0; k < 4; ++k) rgba[4 * p + std::size_t(k)] = canaux[std::size_t(k)][p];
    }
    // The info length was checked to be even, so channel data of odd total size leaves one zero
    // byte here. More than one spare byte fails the position check that follows.
    if (c.position() < finInfo) ASSERT_EQ(c.u8(), 0u);
    ASSERT_EQ(c.position(), finInfo);
    ASSERT_EQ(c.u32(), 0u);  // global layer mask
    ASSERT_EQ(c.position(), finSection);

    std::vector<std::vector<uint8_t>> rgb;
    // The composite differs from the layers: its three channels share one compression code and one
    // table of counts, and it has no alpha. It must also end exactly at the end of the file.
    ASSERT_TRUE(psdTPlans(c, doc.largeur, doc.hauteur, 3, rgb));
    ASSERT_EQ(c.position(), o.size());
    doc.composite.resize(std::size_t(doc.largeur) * std::size_t(doc.hauteur) * 3);
    for (std::size_t p = 0; p < doc.composite.size() / 3; ++p)
        for (int k = 0; k < 3; ++k) doc.composite[3 * p + std::size_t(k)] = rgb[std::size_t(k)][p];
}

// IPTC record-2 datasets by number.
std::map<int, std::string> psdTIptc(const std::string& r) {
    std::map<int, std::string> d;
    std::size_t i = 0;
    // Each dataset has a five-byte header: the marker 0x1C, the record number, the dataset number
    // and a 16-bit big-endian length. A truncated value or a few stray bytes at the end leave i
    // different from the size, which the check after the loop reports.
    while (i + 5 <= r.size()) {
        EXPECT_EQ(uint8_t(r[i]), 0x1C);
        EXPECT_EQ(uint8_t(r[i + 1]), 2);
        const int ds = uint8_t(r[i + 2]);
        const std::size_t n = std::size_t(uint8_t(r[i + 3])) << 8 | uint8_t(r[i + 4]);
        d[ds] = r.substr(i + 5, n);
        i += 5 + n;
    }
    EXPECT_EQ(i, r.size());
    return d;
}

// A slow, obvious PackBits encoder following the rules word for word.
std::vector<uint8_t> psdTPackBitsReference(const std::vector<uint8_t>& r) {
    std::vector<uint8_t> o;
    std::size_t i = 0;
    const std::size_t n = r.size();
    while (i < n) {
        // A last byte standing alone has no neighbour to compare with, so it becomes a literal of
        // one. This branch must come first, because the next one reads r[i + 1].
        if (i + 1 == n) {
            o.push_back(0);
            o.push_back(r[i]);
            ++i;
        } else if (r[i + 1] == r[i]) {
            std::size_t k = 1;
            while (i + k < n && k < 128 && r[i + k] == r[i]) ++k;
            // A run of k bytes is written as 1 - k: 3 gives -2, or 0xFE, and the longest run of
            // 128 gives -127, or 0x81. Capping k at 128 keeps the header from reaching -128, which
            // the decoder skips.
            o.push_back(uint8_t(int8_t(1 - int(k))));
            o.push_back(r[i]);
            i += k;
        } else {
            std::size_t k = 1;
            while (k < 128 && i + k < n) {
                // A literal stops just before two equal bytes so that they can open a run. With 1
                // 2 2 2 it stops after the 1, giving 00 01 and then FE 02.
                if (i + k + 1 < n && r[i + k] == r[i + k + 1]) break;
                ++k;
            }
            o.push_back(uint8_t(k - 1));
            o.insert(o.end(), r.begin() + long(i), r.begin() + long(i + k));
            i += k;
        }
    }
    return o;
}

// A canvas of a real photo (or a generated one without test data).
std::vector<uint8_t> psdTPhoto(int w, int h) {
    QImage image;
    const char* dossier = std::getenv("ARL_TESTDATA_DIR");
    const QString racine = QString::fromUtf8(dossier != nullptr ? dossier : ARL_TESTDATA_DIR);
    image.load(racine + QStringLiteral("/jpeg/Pentax_xist_DL_IMGP6675.JPG"));
    if (image.isNull()) image = imageEssai(w, h);
    // The aspect ratio is ignored so that the picture has exactly w × h pixels, whatever the
    // source. The buffer must hold w * h * 4 bytes without gaps to be usable as layer data.
    image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y) std::memcpy(rgba.data() + std::size_t(y) * std::size_t(w) * 4, image.constScanLine(y), std::size_t(w) * 4);
    return rgba;
}

// Strokes over transparency, with soft edges: the annotations layer.
std::vector<uint8_t> psdTTraits(int w, int h) {
    std::vector<uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int d = std::abs((x - y * w / std::max(h, 1)) % 97);
            if (d < 6) {
                uint8_t* p = &rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                p[0] = 255, p[1] = 40, p[2] = 20, p[3] = uint8_t(d < 4 ? 255 : 90);
            }
        }
    return rgba;
}

// Gives each file test its own folder, which QTemporaryDir deletes with the fixture. Because the
// folder starts empty, any temporary file found in it was left by a write of the same test.
class PsdFichiers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dossier_.isValid()); }
    std::string chemin(const char* nom) const { return QFile::encodeName(dossier_.filePath(QString::fromUtf8(nom))).toStdString(); }
    static std::string lire(const std::string& c) { return enChaine(lireOctets(QString::fromStdString(c))); }
    static bool existe(const std::string& c) { return QFileInfo::exists(QString::fromStdString(c)); }
    // No temporary file left in the folder.
    void sansTemporaire() const {
        EXPECT_EQ(QDir(dossier_.path()).entryList({"*.arl-tmp"}, QDir::AllEntries | QDir::Hidden), QStringList());
    }
    // Nothing at `c` but what was there, and no temporary file.
    void intact(const std::string& c, const std::string& avant) const {
        sansTemporaire();
        // An empty `avant` means that no file was there before, so the path must still be free.
        // Otherwise the old bytes must be unchanged.
        if (avant.empty()) EXPECT_FALSE(existe(c));
        else EXPECT_EQ(lire(c), avant);
    }
    QTemporaryDir dossier_;
};

// ---- tests ---------------------------------------------------------------

TEST(FormaterCompte, SingularUpToOnePluralFromTwo) {
    EXPECT_EQ(formaterCompte(0, "calque"), "0 calque");
    EXPECT_EQ(formaterCompte(1, "calque"), "1 calque");
    EXPECT_EQ(formaterCompte(2, "calque"), "2 calques");
    EXPECT_EQ(formaterCompte(40, "photo"), "40 photos");
}

// The figures fit seven rows, four for the layer's channels and three for the composite. From
// width 1 to 128 each grows by 127 bytes, and 7 × 127 = 889 = 5535 - 4646. Width 129 adds 14, that
// is 7 × 2: one data byte and one more packet header, since a packet holds at most 128 bytes. A
// zero or negative size must give 0.
TEST(PsdTaille, WorstCaseEstimate) {
    EXPECT_EQ(psdWorstCaseSizeBytes(1, 1, 1), 4646u);
    EXPECT_EQ(psdWorstCaseSizeBytes(128, 1, 1), 5535u);
    EXPECT_EQ(psdWorstCaseSizeBytes(129, 1, 1), 5549u);
    EXPECT_EQ(psdWorstCaseSizeBytes(0, 100, 1), 0u);
    EXPECT_EQ(psdWorstCaseSizeBytes(100, -1, 1), 0u);
    // No 32-bit overflow on the largest canvas.
    EXPECT_GT(psdWorstCaseSizeBytes(30000, 30000, 10), uint64_t(1) << 32);
}

TEST(PsdPackBits, RunsAndLiterals) {
    struct Cas {
        const char* nom;
        std::vector<uint8_t> ligne;
        std::vector<uint8_t> attendu;
    };
    // 130 distinct bytes do not fit in one literal packet. The first takes 128 of them under
    // header 127, and the second takes the last two under header 1.
    std::vector<uint8_t> cent30(130);
    for (int i = 0; i < 130; ++i) cent30[std::size_t(i)] = uint8_t(i);
    std::vector<uint8_t> attendu130 = {127};
    attendu130.insert(attendu130.end(), cent30.begin(), cent30.begin() + 128);
    attendu130.insert(attendu130.end(), {1, 128, 129});
    // The 200 equal bytes split into 128 and 72: 1 - 128 = -127 is 0x81 and 1 - 72 = -71 is 0xB9.
    const Cas cas[] = {
        {"200 identical bytes", std::vector<uint8_t>(200, 9), {0x81, 9, 0xB9, 9}},
        {"1 2 2 2", {1, 2, 2, 2}, {0x00, 0x01, 0xFE, 0x02}},
        {"one byte", {7}, {0, 7}},
        {"two equal bytes are a run", {5, 5}, {0xFF, 5}},
        {"literal to the row end", {1, 2, 3}, {2, 1, 2, 3}},
        {"literal then last byte", {1, 2, 3, 3, 4}, {1, 1, 2, 0xFF, 3, 0, 4}},
        {"130 distinct bytes", cent30, attendu130},
        {"empty row", {}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<uint8_t> sortie = {0xAA};  // appends after what is there
        packBitsRow(c.ligne.data(), c.ligne.size(), sortie);
        std::vector<uint8_t> attendu = {0xAA};
        attendu.insert(attendu.end(), c.attendu.begin(), c.attendu.end());
        EXPECT_EQ(sortie, attendu);
    }
}

TEST(PsdPackBits, MatchesTheObviousEncoderOnRandomRowsAndStaysInItsBound) {
    // The fixed seed gives the same rows on each run, so a failing trial number can be reproduced.
    std::mt19937 gen(12345);
    for (int essai = 0; essai < 3000; ++essai) {
        const std::size_t n = std::size_t(gen() % 700);
        std::vector<uint8_t> ligne(n);
        // Short alphabets and bursts give runs of every length and pairs everywhere.
        const unsigned alphabet = 1 + gen() % (essai % 3 == 0 ? 3 : 256);
        for (std::size_t i = 0; i < n;) {
            // About one draw in four asks for a burst of 1 to 300 equal bytes. Bursts above 128
            // force a run to be split, and the test on i cuts a burst at the end of the row.
            const std::size_t rafale = gen() % 4 == 0 ? 1 + gen() % 300 : 1;
            const uint8_t v = uint8_t(gen() % alphabet);
            for (std::size_t k = 0; k < rafale && i < n; ++k) ligne[i++] = v;
        }
        std::vector<uint8_t> sortie;
        packBitsRow(ligne.data(), ligne.size(), sortie);
        ASSERT_EQ(sortie, psdTPackBitsReference(ligne)) << "essai " << essai;
        // The alternating pattern tested below costs n + n / 3, so n + n / 2 leaves room. The
        // extra 2 is needed for short rows: a single byte packs to 2, and the limit is then 1 + 0
        // + 2 = 3.
        ASSERT_LE(sortie.size(), n + n / 2 + 2);
        std::vector<uint8_t> retour;
        ASSERT_TRUE(psdTDepaqueter(enChaine(QByteArray(reinterpret_cast<const char*>(sortie.data()), qsizetype(sortie.size()))), n, retour));
        ASSERT_EQ(retour, ligne);
    }
    // The worst case: a lone byte before each pair, 4 bytes for 3.
    std::vector<uint8_t> pire;
    // Neighbouring triples never join: 2i + 1 is followed by 2i + 2, which stays different when
    // the values wrap from 255 to 0. The 900 bytes give 300 one-byte literals and 300 pairs, each
    // packed to 2 bytes, so 1200.
    for (int i = 0; i < 300; ++i) pire.insert(pire.end(), {uint8_t(2 * i), uint8_t(2 * i + 1), uint8_t(2 * i + 1)});
    std::vector<uint8_t> sortie;
    packBitsRow(pire.data(), pire.size(), sortie);
    EXPECT_EQ(sortie.size(), 1200u);
}

TEST_F(PsdFichiers, OnePixelDocumentByteForByte) {
    const std::string c = chemin("un.psd");
    // The message is preset to show that a successful write leaves the caller's string alone.
    std::string erreur = "inchangé";
    ASSERT_TRUE(writeRgba8Psd(c, 1, 1, {PsdLayer{"Image", true, {10, 20, 30, 255}}}, &erreur));
    EXPECT_EQ(erreur, "inchangé");
    // The explicit lengths are needed because the pieces contain zero bytes, at which a plain
    // literal would end. The split before 8BIM stops the hex escape \x1C from swallowing the 8.
    // The parts add up to 26 + 4 + 32 + 112 + 14 = 188 bytes, and the layer info is 2 for the
    // count, 74 for the record and 4 × 6 for the channels, so 100.
    const std::string attendu = std::string("8BPS\0\x01", 6) + std::string(6, '\0') + std::string("\0\x03\0\0\0\x01\0\0\0\x01\0\x08\0\x03", 14) +
                                std::string(4, '\0') +                                                   // colour mode data
                                std::string("\0\0\0\x1C" "8BIM\x03\xED\0\0\0\0\0\x10", 16) +             // resources, 1005
                                std::string("\0\x48\0\0\0\x01\0\x01\0\x48\0\0\0\x01\0\x01", 16) +
                                std::string("\0\0\0\x6C\0\0\0\x64\0\x01", 10) +                          // L + 8, L 100, 1 layer
                                std::string("\0\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x01\0\x04", 18) +          // bounds, 4 channels
                                std::string("\0\0\0\0\0\x06\0\x01\0\0\0\x06\0\x02\0\0\0\x06\xFF\xFF\0\0\0\x06", 24) +
                                std::string("8BIMnorm\xFF\0\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\x05" "Image\0\0", 32) +
                                std::string("\0\x01\0\x02\0\x0A", 6) + std::string("\0\x01\0\x02\0\x14", 6) +
                                std::string("\0\x01\0\x02\0\x1E", 6) + std::string("\0\x01\0\x02\0\xFF", 6) +
                                std::string(4, '\0') +                                                   // global mask
                                std::string("\0\x01\0\x02\0\x02\0\x02\0\x0A\0\x14\0\x1E", 14);           // composite
    const std::string ecrit = lire(c);
    EXPECT_EQ(ecrit.size(), 188u);
    EXPECT_EQ(ecrit, attendu);
    sansTemporaire();
}

TEST_F(PsdFichiers, RefusalsTouchNothing) {
    struct Cas {
        const char* nom;
        int w, h;
        std::size_t calques;
        std::string message;
    };
    const std::string tailleCalque = "taille de calque incohérente avec les dimensions (width*height*4 octets attendus)";
    // Two layers and the composite make 2 × 4 + 3 = 11 planes. 13917 × 13917 × 11 is 2130511779
    // bytes of pixels, so close to 2^31 = 2147483648 that packet headers and row counts decide the
    // outcome. The neighbouring sizes 13916 and 13917 pin the guard from both sides. Cases
    // expecting the layer-size message show that the earlier checks let them through.
    const Cas cas[] = {
        {"width 0 beats a height above 30000", 0, 40000, 1, "dimensions PSD invalides (largeur et hauteur > 0 requises)"},
        {"negative height", 5, -1, 1, "dimensions PSD invalides (largeur et hauteur > 0 requises)"},
        {"width 30001", 30001, 1, 1, "dimensions trop grandes pour un PSD (max 30000 px ; format PSB requis au-dela)"},
        {"width 30000 passes the dimension check", 30000, 1, 1, tailleCalque},
        {"no layer", 4, 4, 0, "aucun calque à écrire dans le PSD"},
        {"more layers than the 16-bit count holds", 1, 1, 32768, "trop de calques pour un PSD (32767 au plus)"},
        {"two layers of 13916 pass the size guard", 13916, 13916, 2, tailleCalque},
        {"two layers of 13917 fail it", 13917, 13917, 2,
         "PSD trop volumineux (2,0 Go pour 13917 \u00D7 13917 px et 2 calques), un fichier PSD ne peut pas dépasser 2 Go, "
         "le format PSB serait requis. Réduisez la taille d'export."},
        {"one layer of 30000 × 30000", 30000, 30000, 1,
         "PSD trop volumineux (5,9 Go pour 30000 \u00D7 30000 px et 1 calque), un fichier PSD ne peut pas dépasser 2 Go, "
         "le format PSB serait requis. Réduisez la taille d'export."},
    };
    const std::string c = chemin("refus.psd");
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Wrong-sized layers: a passed check reaches the layer-size message without allocating.
        const std::vector<PsdLayer> calques(k.calques, PsdLayer{"x", true, {1, 2, 3, 4}});
        std::string erreur;
        EXPECT_FALSE(writeRgba8Psd(c, k.w, k.h, calques, &erreur));
        EXPECT_EQ(erreur, k.message);
        // The error pointer is optional, and a refusal without it must still return false.
        EXPECT_FALSE(writeRgba8Psd(c, k.w, k.h, calques, nullptr));
        intact(c, {});
    }
}

TEST_F(PsdFichiers, HiddenLayerAndBlendOfTheComposite) {
    // 3 × 1: opaque, half-covered and uncovered pixels.
    const PsdLayer fond{"Image", true, {10, 20, 30, 255, 10, 20, 30, 255, 0, 0, 0, 0}};
    // The last pixel has colour 99 under alpha 0. It must not reach the composite, yet the layer
    // itself must keep the 99 when read back.
    const PsdLayer dessus{"Annotations", true, {200, 100, 50, 128, 200, 100, 50, 255, 99, 99, 99, 0}};
    PsdLayer cache = dessus;
    cache.visible = false;
    struct Cas {
        const char* nom;
        std::vector<PsdLayer> calques;
        std::vector<uint8_t> composite;
        // Expected flag byte of each layer: 0 when visible, 2 when hidden.
        std::vector<uint8_t> drapeaux;
    };
    const Cas cas[] = {
        // (127 × 10 + 128 × 200 + 127) ÷ 255 = 105 ...; alpha 0 leaves black.
        {"both visible", {fond, dessus}, {105, 60, 40, 200, 100, 50, 0, 0, 0}, {0, 0}},
        {"hidden top layer", {fond, cache}, {10, 20, 30, 10, 20, 30, 0, 0, 0}, {0, 2}},
        {"only a hidden layer", {cache}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {2}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const std::string c = chemin("calques.psd");
        ASSERT_TRUE(writeRgba8Psd(c, 3, 1, k.calques, nullptr));
        PsdLu doc;
        ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
        EXPECT_EQ(doc.composite, k.composite);
        ASSERT_EQ(doc.calques.size(), k.calques.size());
        for (std::size_t i = 0; i < k.calques.size(); ++i) {
            EXPECT_EQ(doc.calques[i].drapeaux, k.drapeaux[i]);
            EXPECT_EQ(doc.calques[i].rgba, k.calques[i].rgba);  // hidden layers are written too
        }
    }
}

TEST_F(PsdFichiers, LayerNamesAreCutAt255BytesAndPaddedToFour) {
    const std::string long300(300, 'n');
    const std::vector<uint8_t> px = {1, 2, 3, 4};
    const std::string c = chemin("noms.psd");
    ASSERT_TRUE(writeRgba8Psd(c, 1, 1, {{"Image", true, px}, {"Annotations", true, px}, {long300, false, px}, {"", true, px}}, nullptr));
    PsdLu doc;
    ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
    ASSERT_EQ(doc.calques.size(), 4u);
    EXPECT_EQ(doc.calques[0].nom, "Image");
    // The fixed part of a record is 66 bytes: 16 for the bounds, 2 for the channel count, 4 × 6
    // for the channels, 8 for signature and blend mode, 4 for opacity to filler, 4 for the extra
    // length and 2 × 4 for the two empty blocks before the name.
    EXPECT_EQ(doc.calques[0].tailleEnregistrement, 66u + 8u);  // 1 + 5 + 2
    EXPECT_EQ(doc.calques[1].nom, "Annotations");
    EXPECT_EQ(doc.calques[1].tailleEnregistrement, 66u + 12u);  // 1 + 11 + 0
    EXPECT_EQ(doc.calques[2].nom, long300.substr(0, 255));
    // 1 + 255 is 256, already a multiple of 4, so the longest name needs no padding.
    EXPECT_EQ(doc.calques[2].tailleEnregistrement, 66u + 256u);
    EXPECT_EQ(doc.calques[3].nom, "");
    // An empty name still takes its length byte and three bytes of padding.
    EXPECT_EQ(doc.calques[3].tailleEnregistrement, 66u + 4u);
}

TEST_F(PsdFichiers, PhotoSizedLayersReadBackExactlyWhateverTheThreadCount) {
    const int w = 1003, h = 517;  // odd sizes: rows end mid-packet, blocks end mid-canvas
    std::vector<PsdLayer> calques = {{"Image", true, psdTPhoto(w, h)}, {"Annotations", true, psdTTraits(w, h)}};
    const std::string c = chemin("photo.psd");
    ASSERT_TRUE(writeRgba8Psd(c, w, h, calques, nullptr));
    const std::string parallele = lire(c);
    PsdLu doc;
    ASSERT_NO_FATAL_FAILURE(psdTLire(parallele, doc));
    ASSERT_EQ(doc.calques.size(), 2u);
    EXPECT_TRUE(doc.calques[0].rgba == calques[0].rgba);
    EXPECT_TRUE(doc.calques[1].rgba == calques[1].rgba);
    // Composite: the photo under the strokes.
    std::size_t faux = 0;
    for (std::size_t p = 0; p < std::size_t(w) * std::size_t(h); ++p)
        for (int k = 0; k < 3; ++k) {
            uint32_t v = 0;
            for (const PsdLayer& l : calques) {
                const uint32_t a = l.rgba[4 * p + 3];
                // Layers are mixed from the bottom up over black, in integers, with 127 added so
                // that the division rounds to nearest. A photo value of 100 under a soft edge of
                // alpha 90 and red 255 gives (165 × 100 + 90 × 255 + 127) / 255 = 155. The writer
                // must use the same arithmetic, since no difference is tolerated.
                v = ((255 - a) * v + a * l.rgba[4 * p + std::size_t(k)] + 127) / 255;
            }
            faux += doc.composite[3 * p + std::size_t(k)] != v;
        }
    EXPECT_EQ(faux, 0u);
    // Writes the same layers again under a pool built with 0 and expects identical bytes. The
    // scope object is declared after the pool, so it is destroyed first and never refers to a dead
    // pool.
    engine::RowPool seul(0);
    engine::ScopedRowPool portee(seul);
    ASSERT_TRUE(writeRgba8Psd(c, w, h, calques, nullptr));
    EXPECT_TRUE(lire(c) == parallele);
}

TEST_F(PsdFichiers, MetadataInIptcAndXmp) {
    PsdMetadata m;
    m.title = "<a&b>";
    m.creator = "Zoé \"Z\" L'Hôte";
    m.copyright = "© 2024 Zoé";
    m.description = std::string("ligne 1\nligne\x01 2\ttab\x1F");
    m.dateCreated = "2024-05-01T10:20:30";
    const std::string c = chemin("meta.psd");
    ASSERT_TRUE(writeRgba8Psd(c, 2, 2, {{"Image", true, std::vector<uint8_t>(16, 200)}}, nullptr, m));
    PsdLu doc;
    ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
    ASSERT_EQ(doc.ressources.count(1028), 1u);
    const auto iptc = psdTIptc(doc.ressources[1028]);
    EXPECT_EQ(iptc.at(0), std::string("\0\x04", 2));
    EXPECT_EQ(iptc.at(5), "<a&b>");  // unescaped in IPTC
    EXPECT_EQ(iptc.at(55), "20240501");
    // Only the clock digits are compared. The date text has no offset, so the part after them
    // depends on the time zone of the machine running the test.
    EXPECT_EQ(iptc.at(60).substr(0, 6), "102030");
    EXPECT_EQ(iptc.at(80), m.creator);
    EXPECT_EQ(iptc.at(116), m.copyright);
    EXPECT_EQ(iptc.count(120), 1u);

    const std::string& xmp = doc.ressources[1060];
    EXPECT_EQ(xmp.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n", 0), 0u);
    EXPECT_EQ(xmp.substr(xmp.size() - 19), "<?xpacket end=\"w\"?>");
    EXPECT_NE(xmp.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">&lt;a&amp;b&gt;</rdf:li>"), std::string::npos);
    EXPECT_NE(xmp.find("<rdf:li>Zoé &quot;Z&quot; L&apos;Hôte</rdf:li>"), std::string::npos);
    EXPECT_NE(xmp.find("<photoshop:DateCreated>2024-05-01T10:20:30</photoshop:DateCreated>"), std::string::npos);
    EXPECT_NE(xmp.find("<xmp:CreateDate>2024-05-01T10:20:30</xmp:CreateDate>"), std::string::npos);
    // Control bytes are dropped: the packet stays well-formed XML.
    EXPECT_NE(xmp.find("ligne 1\nligne 2\ttab</rdf:li>"), std::string::npos);
    QXmlStreamReader lecteur(QByteArray::fromStdString(xmp));
    QString titre;
    // atEnd() also becomes true on a parse error, so malformed XML ends the loop and is reported
    // by the hasError() check after it. From the title element, two steps down pass the rdf:Alt
    // and reach the rdf:li that holds the text.
    while (!lecteur.atEnd()) {
        lecteur.readNext();
        if (lecteur.isStartElement() && lecteur.name() == QStringLiteral("title")) {
            lecteur.readNextStartElement();
            lecteur.readNextStartElement();
            titre = lecteur.readElementText();
        }
    }
    EXPECT_FALSE(lecteur.hasError()) << lecteur.errorString().toStdString();
    EXPECT_EQ(titre, QStringLiteral("<a&b>"));
}

TEST_F(PsdFichiers, WithoutMetadataOnlyTheResolutionBlock) {
    const std::string c = chemin("nue.psd");
    PsdMetadata m;
    ASSERT_TRUE(writeRgba8Psd(c, 1, 1, {{"Image", true, {0, 0, 0, 255}}}, nullptr, m));
    PsdLu doc;
    ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
    // 4 for the signature, 2 for the id, 2 for the empty name, 4 for the length and 16 bytes of
    // resolution data make 28.
    EXPECT_EQ(doc.tailleRessources, 28u);
    EXPECT_EQ(doc.ressources.size(), 1u);
    // An invalid date alone still writes the record version and an XMP packet without dates.
    m.dateCreated = "01/05/2024";
    ASSERT_TRUE(writeRgba8Psd(c, 1, 1, {{"Image", true, {0, 0, 0, 255}}}, nullptr, m));
    ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
    EXPECT_EQ(psdTIptc(doc.ressources[1028]).size(), 1u);
    EXPECT_EQ(doc.ressources[1060].find("Date"), std::string::npos);
}

// Sets TZ for the scope of a test.
class PsdFuseau {
public:
    // Changes the environment of the whole process, including tools started meanwhile. The old
    // value is copied before setenv, which may invalidate the pointer from getenv, and tzset makes
    // the C library take up the new zone.
    explicit PsdFuseau(const char* tz) {
        const char* avant = std::getenv("TZ");
        if (avant != nullptr) ancien_ = avant, avait_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~PsdFuseau() {
        if (avait_) ::setenv("TZ", ancien_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string ancien_;
    // Tells a TZ that was set to an empty string from one that was not set, as the two must be
    // restored differently.
    bool avait_ = false;
};

TEST(PsdDates, IptcDateAndLocalTimeWithItsOwnOffset) {
    struct Cas {
        const char* fuseau;
        const char* texte;
        bool valide;
        const char* date;
        const char* heure;
    };
    // POSIX zone rules: no zone database needed.
    const char* paris = "CET-1CEST,M3.5.0,M10.5.0/3";
    const char* newYork = "EST5EDT,M3.2.0,M11.1.0";
    // POSIX zone strings count hours west of UTC as positive, so IST-5:30 must come out as +0530
    // and EST5EDT in May as -0400. Fractions of a second are dropped. A missing or incomplete time
    // keeps the date and leaves the time empty, while a month of one digit makes the whole text
    // invalid.
    const Cas cas[] = {
        {paris, "2024-05-01T10:20:30", true, "20240501", "102030+0200"},  // summer time
        {paris, "2024-01-15 08:00:00", true, "20240115", "080000+0100"},
        {newYork, "2024-05-01T10:20:30.25-04:00", true, "20240501", "102030-0400"},
        {"UTC0", "2024-05-01T10:20:30", true, "20240501", "102030+0000"},
        {"IST-5:30", "2024-05-01T10:20:30", true, "20240501", "102030+0530"},
        {paris, "2024-05-01", true, "20240501", ""},
        {paris, "2024-05-01 10:20", true, "20240501", ""},
        {paris, "01/05/2024", false, "", ""},
        {paris, "2024-5-01", false, "", ""},
        {paris, "", false, "", ""},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        PsdFuseau fuseau(k.fuseau);
        // The time starts as "x" so that the cases expecting an empty time prove it was cleared,
        // not just left alone. The date is compared only for valid texts.
        std::string date, heure = "x";
        EXPECT_EQ(iptcDateTime(k.texte, &date, &heure), k.valide);
        if (k.valide) EXPECT_EQ(date, k.date);
        EXPECT_EQ(heure, k.heure);
    }
}

TEST(PsdXml, EscapesAndDropsControlBytes) {
    EXPECT_EQ(xmlEscape("a&b<c>\"d\"'e'"), "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;");
    // Bytes below 0x20 go, except tab, carriage return and line feed, which XML 1.0 allows. 0x7F
    // and the two UTF-8 bytes of é pass through unchanged.
    EXPECT_EQ(xmlEscape(std::string("x\x01y\x1F\x7F\tz\r\n\xC3\xA9", 11)), "xy\x7F\tz\r\n\xC3\xA9");
    // The length of 1 matters: built from the bare literal, the string would be empty and the zero
    // byte would never be tried.
    EXPECT_EQ(xmlEscape(std::string("\0", 1)), "");
}

TEST_F(PsdFichiers, FailedWritesLeaveThePreviousFile) {
    const std::vector<PsdLayer> calques = {{"Image", true, psdTPhoto(64, 64)}};
    // A folder that does not exist.
    const std::string absent = chemin("absent/x.psd");
    std::string erreur;
    EXPECT_FALSE(writeRgba8Psd(absent, 64, 64, calques, &erreur));
    EXPECT_EQ(erreur, "impossible de créer le fichier PSD (disque plein ou dossier en lecture seule ?)");
    EXPECT_FALSE(QFileInfo::exists(dossier_.filePath("absent")));

    // A short write (the file-size limit stands in for a full disk).
    const std::string c = chemin("ancien.psd");
    ASSERT_TRUE(writeRgba8Psd(c, 1, 1, {{"Ancien", true, {1, 2, 3, 255}}}, nullptr));
    const std::string ancien = lire(c);
    {
        struct rlimit avant {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &avant), 0);
        // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with EFBIG instead and the writer can report it.
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit petit = avant;
        // 1000 bytes cannot hold this file: 7 planes of 64 rows need 896 bytes of row counts and
        // at least 2 bytes of packets per row, 1792 in all. Only the soft limit is lowered, so it
        // can be raised again without privileges.
        petit.rlim_cur = 1000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &petit), 0);
        // The result is kept and checked only after the limit and the signal handler are back, so
        // that a failed expectation does not leave them changed or run into the limit while
        // reporting.
        const bool ok = writeRgba8Psd(c, 64, 64, calques, &erreur);
        ::setrlimit(RLIMIT_FSIZE, &avant);
        std::signal(SIGXFSZ, signal);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(erreur, std::string("échec d'écriture du PSD : ") + std::strerror(EFBIG));
    intact(c, ancien);

    // A folder in the way of the final name.
    const std::string dossier = chemin("dossier.psd");
    // A folder that is not empty occupies the target path, so the failure comes at the last step,
    // when the finished file should take its name. The temporary file must be removed on that path
    // too.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dossier + "/plein")));
    EXPECT_FALSE(writeRgba8Psd(dossier, 64, 64, calques, &erreur));
    EXPECT_EQ(erreur, "échec de finalisation du fichier PSD");
    sansTemporaire();

    // And a successful write replaces the previous file.
    ASSERT_TRUE(writeRgba8Psd(c, 64, 64, calques, nullptr));
    EXPECT_NE(lire(c), ancien);
    sansTemporaire();
}

TEST_F(PsdFichiers, OutsideToolsReadLayersCompositeAndMetadata) {
    const int w = 40, h = 24;
    std::vector<PsdLayer> calques = {{"Image", true, psdTPhoto(w, h)}, {"Annotations", true, psdTTraits(w, h)}};
    for (std::size_t p = 3; p < calques[0].rgba.size(); p += 4) calques[0].rgba[p] = 255;  // an opaque photo
    PsdMetadata m;
    m.title = "<a&b>";
    m.creator = "Zoé";
    m.dateCreated = "2024-05-01T10:20:30";
    const std::string c = chemin("outils.psd");
    // Must be set before writing, because the date has no offset of its own and the +02:00
    // expected at the end comes from this zone's summer time.
    PsdFuseau fuseau("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(writeRgba8Psd(c, w, h, calques, nullptr, m));
    PsdLu doc;
    ASSERT_NO_FATAL_FAILURE(psdTLire(lire(c), doc));
    const QString fichier = QString::fromStdString(c);

    const QString identify = outil("identify"), convert = outil("convert");
    if (identify.isEmpty() || convert.isEmpty()) {
        std::cout << "ImageMagick absent : lecture du PSD par identify sautée\n";
    } else {
        // ImageMagick lists the composite first, without a label, and then the layers from the
        // bottom up. Index 0 is therefore the composite and layer l is index l + 1.
        const Sortie s = lancer(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %l|"), fichier});
        ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
        EXPECT_EQ(s.sortie.toStdString(), "40 24 |40 24 Image|40 24 Annotations|");
        // The composite and each layer's pixels as ImageMagick decodes them.
        const Sortie comp = lancer(convert, {fichier + QStringLiteral("[0]"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
        ASSERT_EQ(comp.code, 0) << comp.erreurs.toStdString();
        EXPECT_TRUE(comp.sortie == QByteArray(reinterpret_cast<const char*>(doc.composite.data()), qsizetype(doc.composite.size())));
        for (int l = 0; l < 2; ++l) {
            const Sortie cal = lancer(convert, {fichier + QStringLiteral("[%1]").arg(l + 1), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
            ASSERT_EQ(cal.code, 0) << cal.erreurs.toStdString();
            // This must stop the test on a size mismatch, because the loop below reads the output
            // through a raw pointer.
            ASSERT_EQ(cal.sortie.size(), w * h * 4);
            // Colour under full transparency is not kept by every reader: compare alpha and visible colour.
            std::size_t faux = 0;
            for (std::size_t p = 0; p < std::size_t(w * h); ++p) {
                const uint8_t* a = &calques[std::size_t(l)].rgba[4 * p];
                const uint8_t* b = reinterpret_cast<const uint8_t*>(cal.sortie.constData()) + 4 * p;
                // Adds at most 1 per pixel: either the alpha differs, or the pixel is visible and
                // one of its colours does.
                faux += a[3] != b[3] || (a[3] != 0 && (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]));
            }
            EXPECT_EQ(faux, 0u) << "calque " << l;
        }
    }

    const QString exiftool = outil("exiftool");
    if (exiftool.isEmpty()) {
        std::cout << "exiftool absent : lecture des métadonnées sautée\n";
        return;
    }
    // -j prints a JSON array with one object per file, and -G1 puts the group name before each
    // tag, which gives keys such as XMP-dc:Title.
    const Sortie s = lancer(exiftool, {QStringLiteral("-j"), QStringLiteral("-G1"), QStringLiteral("-IPTC:all"), QStringLiteral("-XMP:all"), fichier});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(s.sortie).array().at(0).toObject();
    EXPECT_EQ(o.value(QStringLiteral("IPTC:ObjectName")).toString(), QStringLiteral("<a&b>")) << s.sortie.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("XMP-dc:Title")).toString(), QStringLiteral("<a&b>"));
    EXPECT_EQ(o.value(QStringLiteral("IPTC:DateCreated")).toString(), QStringLiteral("2024:05:01"));
    // The offset shows that the time was written with the summer rule of the zone set above. The
    // XMP date keeps the text without an offset.
    EXPECT_EQ(o.value(QStringLiteral("IPTC:TimeCreated")).toString(), QStringLiteral("10:20:30+02:00"));
    EXPECT_EQ(o.value(QStringLiteral("XMP-photoshop:DateCreated")).toString(), QStringLiteral("2024:05:01 10:20:30"));
    // IPTC without a coded character set reads as Latin-1: XMP carries the UTF-8 name.
    EXPECT_EQ(o.value(QStringLiteral("XMP-dc:Creator")).toString(), QStringLiteral("Zoé"));
}

}  // namespace
}  // namespace vantorel::psd
