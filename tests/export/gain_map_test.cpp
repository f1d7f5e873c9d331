// HDR gain-map JPEG containers, their reader, and the two pictures of an
// HDR render.

#include "export/gain_map.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QFile>
#include <QFloat16>
#include <QTemporaryDir>

#include <csignal>
#include <cmath>

#include "export/hdr_images.h"
#include "tests/export/metadata_test_support.h"

namespace vantorel::exporter {
namespace {

using namespace vantorel::testexport;
using gainmap::InfoConteneur;
using gainmap::Metadonnees;

// Builds JPEG files that hold a photo followed by its HDR gain map, and checks them both by
// walking the raw bytes with be32() and segments() and by reading them back through
// gainmap::analyserConteneur and ExifTool. exemple() and carteGrise() supply the usual metadata
// and map. assemblerConteneur works on bytes in memory, while ecrireGainMapDansJpeg rewrites a
// file on disk, so the latter is also tested for what a failed write leaves behind. The ImagesHdr
// tests are separate: they turn small renders, made by sortieHdr() or by hand, into an
// extended-range linear picture and a clipped sRGB one.
uint32_t be32(const QByteArray& b, qsizetype i) {
    return (uint32_t(uint8_t(b[i])) << 24) | (uint32_t(uint8_t(b[i + 1])) << 16) | (uint32_t(uint8_t(b[i + 2])) << 8) |
           uint8_t(b[i + 3]);
}

// Header segments: marker, position and payload.
struct Seg {
    // Second byte of the marker, without its 0xFF. Exif and XMP share 0xE1, and the ISO and MPF
    // blocks share 0xE2, so the start of the payload has to tell them apart.
    int marqueur;
    // Offset of the 0xFF in the whole array, even when the walk began at a later JPEG. The payload
    // starts 4 bytes further on.
    qsizetype position;
    QByteArray charge;
};
// Walks the header of the JPEG whose SOI is at debut, which lets the same code read the gain map
// behind the primary. It stops at SOS (0xDA), because the compressed data after it has no segment
// lengths to follow.
std::vector<Seg> segments(const QByteArray& j, qsizetype debut = 0) {
    std::vector<Seg> s;
    qsizetype at = debut + 2;
    while (at + 4 <= j.size() && uint8_t(j[at]) == 0xFF && uint8_t(j[at + 1]) != 0xDA) {
        // The stored length counts its own two bytes but not the marker. A length of 16 means 14
        // bytes of payload and a next segment 18 bytes on.
        const qsizetype l = (qsizetype(uint8_t(j[at + 2])) << 8) | uint8_t(j[at + 3]);
        s.push_back({uint8_t(j[at + 1]), at, j.mid(at + 4, l - 2)});
        at += 2 + l;
    }
    return s;
}

// The size is given because the identifier ends with a NUL: 28 characters and the NUL make 29.
// Built from the literal alone, the array would stop before it.
const QByteArray kXmpNs("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray kIso("urn:iso:std:iso:ts:21496:-1\0", 28);

int compterXmp(const std::vector<Seg>& s) {
    return int(std::count_if(s.begin(), s.end(), [](const Seg& x) { return x.marqueur == 0xE1 && x.charge.startsWith(kXmpNs); }));
}

// The fractions are exact multiples of 1/65536, the step of the ISO block: 0.015625 is 1024/65536.
// A round trip therefore need not lose anything to rounding.
Metadonnees exemple() { return {-0.5f, 2.75f, 1.0f, 0.015625f, 0.015625f, 0.0f, 3.0f, false}; }

// A sloping pattern that wraps at 256, so the map is not flat: at x = 39, y = 29 the sum is 273 +
// 87 = 360, stored as 104.
QByteArray carteGrise(int w = 40, int h = 30) {
    QImage g(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.scanLine(y)[x] = uchar((x * 7 + y * 3) & 0xFF);
    return encoderQt(g, "jpeg", 85);
}

class GainMap : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests can count on the encoder.
        if (!qtEcrit("jpeg")) GTEST_SKIP() << "pas d'écrivain JPEG dans Qt";
        ASSERT_TRUE(dir_.isValid());
    }
    QTemporaryDir dir_;
};

TEST_F(GainMap, NewSegmentsGoAfterJfifAndExifOrRightAfterSoi) {
    const QString chemin = dir_.filePath(QStringLiteral("p.jpg"));
    ecrireOctets(chemin, jpegQt(160, 120));
    poserMetadonnees(chemin, {{"Exif.Image.Make", "Fabricant"}});
    const QByteArray avecExif = lireOctets(chemin);
    const auto avant = segments(avecExif);
    ASSERT_GE(avant.size(), 2u);
    ASSERT_EQ(avant[0].marqueur, 0xE0);
    ASSERT_TRUE(avant[1].marqueur == 0xE1 && avant[1].charge.startsWith("Exif"));
    // Without JFIF: SOI followed straight by the quantisation tables.
    const QByteArray nu = QByteArray("\xFF\xD8", 2) + avecExif.mid(avant[2].position);

    for (const QByteArray& primaire : {avecExif, nu}) {
        QByteArray sortie;
        QString erreur;
        ASSERT_TRUE(gainmap::assemblerConteneur(primaire, carteGrise(), exemple(), &sortie, &erreur)) << erreur.toStdString();
        const auto s = segments(sortie);
        // Number of segments that must stay in front of the new ones: JFIF and Exif for the first
        // primary, none for the bare one.
        const std::size_t n = primaire == nu ? 0 : 2;
        ASSERT_GT(s.size(), n + 3);
        EXPECT_TRUE(s[n].marqueur == 0xE1 && s[n].charge.startsWith(kXmpNs));
        // In the primary the ISO block is only the identifier and four zero bytes. The values
        // themselves are in the map's own block.
        EXPECT_TRUE(s[n + 1].marqueur == 0xE2 && s[n + 1].charge == kIso + QByteArray(4, '\0'));
        EXPECT_TRUE(s[n + 2].marqueur == 0xE2 && s[n + 2].charge.startsWith(QByteArray("MPF\0", 4)));
        // Marker and length take 4 bytes and "MPF" with its NUL another 4. The MP header up to the
        // entries takes 50, and two entries of 16 take 32: 90 in all.
        EXPECT_EQ(s[n + 2].charge.size() + 4, 90);
        EXPECT_EQ(compterXmp(s), 1);
        // The MP header and the gain map it points at.
        const qsizetype entete = s[n + 2].position + 8;
        // Entries begin 50 bytes into the MP header and take 16 bytes each, with the image size at
        // +4 and its offset at +8. The first entry is the primary, the second the map.
        const uint32_t tailleP = be32(sortie, entete + 50 + 4);
        const uint32_t tailleG = be32(sortie, entete + 50 + 16 + 4);
        const uint32_t offsetG = be32(sortie, entete + 50 + 16 + 8);
        EXPECT_EQ(qsizetype(tailleP), sortie.size() - qsizetype(tailleG));
        // The map's offset counts from the MP header, not from the start of the file, so entete is
        // added before comparing it with the end of the primary.
        EXPECT_EQ(entete + qsizetype(offsetG), qsizetype(tailleP));
        EXPECT_EQ(uint8_t(sortie[entete + offsetG]), 0xFF);
        EXPECT_EQ(uint8_t(sortie[entete + offsetG + 1]), 0xD8);
        // The XMP directory states the map's size a second time. Readers may follow either index,
        // so the two must agree.
        EXPECT_TRUE(s[n].charge.contains("Item:Length=\"" + QByteArray::number(tailleG) + "\""));
    }
}

TEST_F(GainMap, TheReaderGivesBackWhatWasWritten) {
    const Metadonnees m = exemple();
    QByteArray sortie;
    ASSERT_TRUE(gainmap::assemblerConteneur(jpegQt(160, 120), carteGrise(), m, &sortie, nullptr));
    InfoConteneur info;
    QString erreur;
    ASSERT_TRUE(gainmap::analyserConteneur(sortie, &info, &erreur)) << erreur.toStdString();
    EXPECT_TRUE(info.indexMpf && info.isoPrimaire && info.isoGainMap && info.repertoireXmp && info.xmpGainMap);
    EXPECT_EQ(info.largeurPrimaire, 160);
    EXPECT_EQ(info.hauteurPrimaire, 120);
    EXPECT_EQ(info.largeurGainMap, 40);
    EXPECT_EQ(info.hauteurGainMap, 30);
    // The map starts where the primary ends and runs to the last byte, with no gap and no trailing
    // data.
    EXPECT_EQ(info.positionGainMap + info.tailleGainMap, sortie.size());
    EXPECT_EQ(info.taillePrimaire, info.positionGainMap);
    // One step of the fixed-point values, whose denominator is 65536.
    const double eps = 1.0 / 65536;
    EXPECT_NEAR(info.metadonnees.gainMapMin, m.gainMapMin, eps);
    EXPECT_NEAR(info.metadonnees.gainMapMax, m.gainMapMax, eps);
    EXPECT_NEAR(info.metadonnees.gamma, m.gamma, eps);
    EXPECT_NEAR(info.metadonnees.offsetSdr, m.offsetSdr, eps);
    EXPECT_NEAR(info.metadonnees.offsetHdr, m.offsetHdr, eps);
    EXPECT_NEAR(info.metadonnees.hdrCapacityMax, 3.0, eps);
    EXPECT_EQ(info.metadonnees.hdrCapacityMin, 0.0f);
    EXPECT_FALSE(info.metadonnees.baseRenditionIsHdr);
}

TEST_F(GainMap, TheIsoBlockEncodesHeadroomsSignsAndNineDigits) {
    Metadonnees m = exemple();
    m.gamma = -2.0f;
    // 0.1 has no exact binary form, so it shows how each of the two encodings rounds.
    m.gainMapMin = 0.1f;
    QByteArray sortie;
    ASSERT_TRUE(gainmap::assemblerConteneur(jpegQt(64, 48), carteGrise(), m, &sortie, nullptr));
    InfoConteneur info;
    ASSERT_TRUE(gainmap::analyserConteneur(sortie, &info, nullptr));
    // Walks the second JPEG only, because the primary has an ISO block and an XMP packet of its
    // own.
    const auto carte = segments(sortie, info.positionGainMap);
    const auto iso = std::find_if(carte.begin(), carte.end(), [](const Seg& s) { return s.charge.startsWith(kIso); });
    ASSERT_NE(iso, carte.end());
    const QByteArray& b = iso->charge;
    // 28 bytes of identifier, 4 of version and 1 of flags bring the first value to offset 33.
    // Fourteen 4-byte fields follow, as numerator and denominator pairs: 33 + 56 = 89.
    ASSERT_EQ(b.size(), 89);
    EXPECT_EQ(uint8_t(b[28 + 4]), 0x02);
    EXPECT_EQ(be32(b, 33), 0u) << "SDR base: no base headroom";
    // The alternate headroom is 3.0, written as 196608 over the 65536 found at offset 45.
    EXPECT_EQ(be32(b, 41), 3u * 65536u);
    EXPECT_EQ(be32(b, 45), 65536u);
    // 0.1 x 65536 = 6553.6 is rounded to 6554, which reads back as about 0.100006. The XMP text
    // checked below keeps nine digits instead.
    EXPECT_EQ(be32(b, 49), uint32_t(std::lround(0.1f * 65536.0)));
    EXPECT_EQ(int32_t(be32(b, 65)), 0) << "a negative gamma is written as 0";
    const QByteArray xmp = std::find_if(carte.begin(), carte.end(), [](const Seg& s) { return s.charge.startsWith(kXmpNs); })->charge;
    EXPECT_TRUE(xmp.contains("hdrgm:GainMapMin=\"0.100000001\"")) << xmp.toStdString();
    EXPECT_TRUE(xmp.contains("hdrgm:BaseRenditionIsHDR=\"False\""));

    // Now the sign: the minimum may go below zero and must come back exactly, whereas the negative
    // gamma still comes back as 0.
    m.gainMapMin = -1.5f;
    ASSERT_TRUE(gainmap::assemblerConteneur(jpegQt(64, 48), carteGrise(), m, &sortie, nullptr));
    ASSERT_TRUE(gainmap::analyserConteneur(sortie, &info, nullptr));
    EXPECT_FLOAT_EQ(info.metadonnees.gainMapMin, -1.5f);
    EXPECT_FLOAT_EQ(info.metadonnees.gamma, 0.0f);
    // An HDR base swaps the headrooms.
    m.baseRenditionIsHdr = true;
    ASSERT_TRUE(gainmap::assemblerConteneur(jpegQt(64, 48), carteGrise(), m, &sortie, nullptr));
    ASSERT_TRUE(gainmap::analyserConteneur(sortie, &info, nullptr));
    EXPECT_TRUE(info.metadonnees.baseRenditionIsHdr);
    // The reader has to undo the swap made by the writer. If only one side swapped, this would
    // read 0, the minimum of exemple(), and not 3.
    EXPECT_FLOAT_EQ(info.metadonnees.hdrCapacityMax, 3.0f);
}

// The photo's metadata step has already written an XMP packet into the
// primary: the directory goes into that packet, not into a second one that
// most readers would never see.
TEST_F(GainMap, APrimaryWithXmpKeepsOnePacketHoldingTheDirectory) {
    const QString chemin = dir_.filePath(QStringLiteral("photo.jpg"));
    ecrireOctets(chemin, jpegQt(320, 200));
    poserMetadonnees(chemin, {{"Exif.Image.Make", "Fabricant"}, {"Xmp.dc.title", "lang=x-default Titre"}});
    // Makes sure there is one packet to merge into. Without it, the count of one after the rewrite
    // would prove nothing.
    ASSERT_EQ(compterXmp(segments(lireOctets(chemin))), 1);
    QString erreur;
    ASSERT_TRUE(gainmap::ecrireGainMapDansJpeg(chemin, QImage::fromData(carteGrise(80, 50)), exemple(), 85, &erreur))
        << erreur.toStdString();
    const QByteArray fichier = lireOctets(chemin);
    const auto s = segments(fichier);
    ASSERT_EQ(compterXmp(s), 1);
    const QByteArray paquet = std::find_if(s.begin(), s.end(), [](const Seg& x) { return x.charge.startsWith(kXmpNs); })->charge;
    EXPECT_TRUE(paquet.contains("Container:Directory"));
    EXPECT_TRUE(paquet.contains("hdrgm:Version=\"1.0\""));
    // The title was in the packet before the directory, so the merge must extend the packet and
    // not replace it.
    EXPECT_TRUE(paquet.contains("Titre"));
    InfoConteneur info;
    ASSERT_TRUE(gainmap::analyserConteneur(fichier, &info, &erreur)) << erreur.toStdString();
    EXPECT_TRUE(info.repertoireXmp && info.xmpGainMap && info.isoGainMap);
    EXPECT_EQ(info.positionGainMap, info.taillePrimaire);
    EXPECT_EQ(info.positionGainMap + info.tailleGainMap, fichier.size());
    // The length in the packet has to be that of the map as encoded, which is only known once the
    // map is a JPEG.
    EXPECT_TRUE(paquet.contains("Item:Length=\"" + QByteArray::number(info.tailleGainMap) + "\""));
    EXPECT_FALSE(QFile::exists(chemin + ".gainmap-tmp"));

    const QJsonObject e = exiftool(chemin);
    // An empty object, as when ExifTool gives no answer, skips only these outside checks. The byte
    // checks above have already run.
    if (!e.isEmpty()) {
        EXPECT_EQ(texteJson(e, "XMP-dc:Title"), QStringLiteral("Titre"));
        EXPECT_EQ(texteJson(e, "XMP-hdrgm:Version").toDouble(), 1.0);
        EXPECT_EQ(texteJson(e, "XMP-Container:DirectoryItemLength"), QString::number(info.tailleGainMap));
        EXPECT_EQ(texteJson(e, "MPImage2:MPImageStart"), QString::number(info.positionGainMap));
        EXPECT_EQ(texteJson(e, "MPF0:NumberOfImages"), QStringLiteral("2"));
        EXPECT_FALSE(e.contains(QStringLiteral("ExifTool:Warning"))) << texteJson(e, "ExifTool:Warning").toStdString();
    }
}

TEST_F(GainMap, ExiftoolExtractsTheMapWithItsValues) {
    const QString exiftoolProg = outil("exiftool");
    if (exiftoolProg.isEmpty()) GTEST_SKIP() << "exiftool absent (libimage-exiftool-perl)";
    const QString chemin = dir_.filePath(QStringLiteral("hdr.jpg"));
    ecrireOctets(chemin, jpegQt(400, 300));
    // A colour-format picture with equal channels, which must come out of the container as a grey
    // map.
    QImage carte(100, 75, QImage::Format_RGB32);
    carte.fill(QColor(90, 90, 90));
    Metadonnees m{0.0f, 2.5f, 1.0f, 0.0f, 0.0f, 0.0f, 2.5f, false};
    QString erreur;
    ASSERT_TRUE(gainmap::ecrireGainMapDansJpeg(chemin, carte, m, 85, &erreur)) << erreur.toStdString();
    // With -b ExifTool writes the raw bytes of the second image to its output. Saved as a file,
    // they must open as a complete JPEG with its own XMP.
    const Sortie s = lancer(exiftoolProg, {"-b", "-MPImage2", chemin});
    ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
    const QString extrait = dir_.filePath(QStringLiteral("carte.jpg"));
    ecrireOctets(extrait, s.sortie);
    const QImage decodee(extrait);
    ASSERT_FALSE(decodee.isNull());
    EXPECT_EQ(decodee.size(), QSize(100, 75));
    EXPECT_TRUE(decodee.isGrayscale());
    const QJsonObject e = exiftool(extrait);
    EXPECT_EQ(texteJson(e, "XMP-hdrgm:GainMapMax"), QStringLiteral("2.5"));
    EXPECT_EQ(texteJson(e, "XMP-hdrgm:HDRCapacityMax"), QStringLiteral("2.5"));
    EXPECT_EQ(texteJson(e, "XMP-hdrgm:BaseRenditionIsHDR"), QStringLiteral("false"));
    EXPECT_EQ(texteJson(e, "XMP-hdrgm:Gamma"), QStringLiteral("1"));
}

// The rewrite goes through a file beside the JPEG: a write that fails part
// way (here the file-size limit) or a refused rename leaves the SDR JPEG.
TEST_F(GainMap, AFailedRewriteLeavesTheSdrJpeg) {
    const QString chemin = dir_.filePath(QStringLiteral("sdr.jpg"));
    ecrireOctets(chemin, jpegQt(400, 300));
    const QByteArray avant = lireOctets(chemin);
    const QImage carte = QImage::fromData(carteGrise(200, 150));
    QString erreur;
    {
        // The refusal lasts as long as this object, so the block ends it before the next rewrite.
        RenommageEchoue echec(".gainmap-tmp");
        EXPECT_FALSE(gainmap::ecrireGainMapDansJpeg(chemin, carte, exemple(), 85, &erreur));
    }
    EXPECT_EQ(erreur, QStringLiteral("Gain map : réécriture impossible de %1.").arg(chemin));
    EXPECT_EQ(lireOctets(chemin), avant);

    struct rlimit ancienne {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ancienne), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error that the code under test can handle.
    const auto signalAvant = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = ancienne;
    // Room for the old JPEG and 100 bytes more, too little for the added map, so the write stops
    // part way. Only the soft limit is lowered, which lets the process raise it again.
    limite.rlim_cur = rlim_t(avant.size() + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    const bool ok = gainmap::ecrireGainMapDansJpeg(chemin, carte, exemple(), 85, &erreur);
    ::setrlimit(RLIMIT_FSIZE, &ancienne);
    // The signal is put back after the limit, so no write can meet the low limit with the default
    // action in force. Both are restored before the checks below.
    std::signal(SIGXFSZ, signalAvant);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lireOctets(chemin), avant);
    EXPECT_FALSE(QImage(chemin).isNull());
    EXPECT_FALSE(QFile::exists(chemin + ".gainmap-tmp"));

    EXPECT_FALSE(gainmap::ecrireGainMapDansJpeg(dir_.filePath(QStringLiteral("absent.jpg")), carte, exemple(), 85, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Gain map : lecture impossible de %1.").arg(dir_.filePath(QStringLiteral("absent.jpg"))));
    EXPECT_FALSE(gainmap::ecrireGainMapDansJpeg(chemin, QImage(), exemple(), 85, &erreur));
    // Only the beginning is compared, because the reason in the brackets varies.
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("Gain map : encodage JPEG de la carte impossible ("))) << erreur.toStdString();
    ecrireOctets(dir_.filePath(QStringLiteral("texte.jpg")), "pas un jpeg");
    EXPECT_FALSE(gainmap::ecrireGainMapDansJpeg(dir_.filePath(QStringLiteral("texte.jpg")), carte, exemple(), 85, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Gain map : l'une des deux images n'est pas un JPEG valide."));
    // An input that is not a JPEG is refused with its bytes unchanged.
    EXPECT_EQ(lireOctets(dir_.filePath(QStringLiteral("texte.jpg"))), QByteArray("pas un jpeg"));
}

TEST(GainMapLecture, RefusalsNameWhatIsWrong) {
    if (!qtEcrit("jpeg")) GTEST_SKIP() << "pas d'écrivain JPEG dans Qt";
    QByteArray bon;
    ASSERT_TRUE(gainmap::assemblerConteneur(jpegQt(64, 48), carteGrise(), exemple(), &bon, nullptr));
    InfoConteneur info;
    const qsizetype entete = bon.indexOf(QByteArray("MPF\0", 4)) + 4;
    // A search that finds nothing returns -1, which would make entete 3, so this also proves the
    // index is there.
    ASSERT_GT(entete, 4);
    // Copies the good container and overwrites the second entry's offset, highest byte first,
    // leaving all other bytes alone.
    auto avecOffset = [&](uint32_t offset) {
        QByteArray b = bon;
        for (int i = 0; i < 4; ++i) b[entete + 50 + 16 + 8 + i] = char((offset >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    // The unaltered container must pass, or the refusals below would prove nothing. The call also
    // fills in the map position used for the cut.
    ASSERT_TRUE(gainmap::analyserConteneur(bon, &info, nullptr));
    // The map cut after its first 300 bytes: its headers only.
    QByteArray nonDecodable = bon.left(info.positionGainMap + 300);
    // Writes 0x012C, which is 300, as the map's size. The index then agrees with the shortened
    // file, and the refusal comes from decoding and not from the bounds check.
    for (int i = 4; i < 8; ++i) nonDecodable[entete + 50 + 16 + i] = char(i == 6 ? 0x01 : i == 7 ? 0x2C : 0);
    struct Cas {
        QByteArray fichier;
        const char* attendu;
    };
    // Ordered by how far the reader gets: signature, index, offsets, target, decoding. An offset
    // equal to the file size is already outside, since it counts from the MP header, and an offset
    // of 100 stays inside but does not land on a JPEG.
    const std::vector<Cas> cas = {
        {QByteArray("GIF89a"), "Le fichier n'est pas un JPEG."},
        {QByteArray("\xFF\xD8\xFF", 3), "Le fichier n'est pas un JPEG."},
        {QByteArray("\xFF\xD8\xFF\xE0\x00", 5), "Index MPF absent ou illisible : pas de gain map liée."},
        {jpegQt(16, 16), "Index MPF absent ou illisible : pas de gain map liée."},
        {avecOffset(0), "Offsets MPF hors du fichier (gain map introuvable)."},
        {avecOffset(uint32_t(bon.size())), "Offsets MPF hors du fichier (gain map introuvable)."},
        {avecOffset(100), "La donnée pointée par l'index MPF n'est pas un JPEG."},
        {nonDecodable, "Une des deux images du conteneur ne se décode pas."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        QString erreur;
        EXPECT_FALSE(gainmap::analyserConteneur(c.fichier, &info, &erreur));
        EXPECT_EQ(erreur, QString::fromUtf8(c.attendu));
    }
    EXPECT_FALSE(gainmap::analyserConteneur(bon, nullptr, nullptr));
    QString erreur;
    EXPECT_FALSE(gainmap::assemblerConteneur(bon, carteGrise(), exemple(), nullptr, &erreur));
    // A null output is refused without a message.
    EXPECT_TRUE(erreur.isEmpty());
    // Filled beforehand, to show that a failed assembly empties the output and leaves no old bytes
    // in it.
    QByteArray sortie("reste");
    EXPECT_FALSE(gainmap::assemblerConteneur(bon, QByteArray("\xFF\xD8", 2), exemple(), &sortie, &erreur));
    EXPECT_EQ(erreur, QStringLiteral("Gain map : l'une des deux images n'est pas un JPEG valide."));
    EXPECT_TRUE(sortie.isEmpty());
}

// Interleaved 8-bit colour and one gain per pixel. Every third gain is exactly 1, the value for
// which the display byte is kept as it is; the others go up to 1 + 96/16 = 7.
engine::RenderOutputHdr sortieHdr(int w, int h) {
    engine::RenderOutputHdr r;
    r.width = w, r.height = h;
    r.rgb.resize(std::size_t(w * h * 3));
    r.gain.resize(std::size_t(w * h));
    for (int i = 0; i < w * h; ++i) {
        r.rgb[std::size_t(3 * i)] = uint8_t(i % 256);
        r.rgb[std::size_t(3 * i + 1)] = uint8_t((i * 7) % 256);
        r.rgb[std::size_t(3 * i + 2)] = uint8_t(255 - i % 256);
        r.gain[std::size_t(i)] = i % 3 == 0 ? 1.0f : 1.0f + float(i % 97) / 16.0f;
    }
    return r;
}

TEST(ImagesHdr, EdrKeepsTheExtendedRangeAndTheDisplayImageClips) {
    engine::RenderOutputHdr r = sortieHdr(2, 1);
    r.rgb = {255, 255, 255, 10, 128, 200};
    // White with a gain of 4 lies beyond the display range, and the second pixel with a gain of 1
    // lies inside it.
    r.gain = {4.0f, 1.0f};
    const QImage edr = imageEdrDepuisHdr(r);
    ASSERT_FALSE(edr.isNull());
    EXPECT_EQ(edr.format(), QImage::Format_RGBX16FPx4);
    EXPECT_EQ(edr.colorSpace(), QColorSpace(QColorSpace::SRgbLinear));
    const auto* px = reinterpret_cast<const qfloat16*>(edr.constScanLine(0));
    EXPECT_EQ(float(px[0]), 4.0f);
    // Four half floats per pixel: index 3 is the filler, which must be 1, and index 5 is the green
    // of the second pixel.
    EXPECT_EQ(float(px[3]), 1.0f);
    EXPECT_NEAR(float(px[5]), detail::tableSrgbVersLineaire()[128], 1e-3);
    const QImage affichage = imageAffichageDepuisHdr(r);
    ASSERT_FALSE(affichage.isNull());
    EXPECT_EQ(affichage.colorSpace(), QColorSpace(QColorSpace::SRgb));
    const uchar* a = affichage.constScanLine(0);
    // White times 4 clips to 255 here, while the linear picture above keeps 4.0. The second pixel
    // comes through byte for byte.
    EXPECT_EQ(a[0], 255);
    EXPECT_EQ(a[3], 10);
    EXPECT_EQ(a[4], 128);
    EXPECT_EQ(a[5], 200);
}

TEST(ImagesHdr, UnusableRendersGiveNullImages) {
    engine::RenderOutputHdr erreur = sortieHdr(4, 4);
    // The pixels are complete, so only the error text can cause the refusal.
    erreur.error = "refusé";
    engine::RenderOutputHdr vide;
    engine::RenderOutputHdr courte = sortieHdr(4, 4);
    // 15 gains for 16 pixels, and below 49 colour bytes where 48 are due: a size too small or too
    // large is refused alike.
    courte.gain.pop_back();
    engine::RenderOutputHdr octets = sortieHdr(4, 4);
    octets.rgb.push_back(0);
    for (const engine::RenderOutputHdr* r : {&erreur, &vide, &courte, &octets}) {
        EXPECT_TRUE(imageEdrDepuisHdr(*r).isNull());
        EXPECT_TRUE(imageAffichageDepuisHdr(*r).isNull());
    }
}

// The display conversion against the formula, pixel by pixel, on rows run
// in parallel.
TEST(ImagesHdr, TheDisplayImageMatchesTheFormula) {
    // A row takes 257 x 3 = 771 bytes, which QImage pads to 772, so code that ignored the row
    // stride would drift.
    const engine::RenderOutputHdr r = sortieHdr(257, 61);
    const QImage affichage = imageAffichageDepuisHdr(r);
    ASSERT_FALSE(affichage.isNull());
    int ecarts = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = std::size_t(y * r.width + x);
                const uint8_t b = r.rgb[3 * i + std::size_t(c)];
                int attendu = b;
                if (r.gain[i] != 1.0f) {
                    // For byte 128 and a gain of 2, the linear value 0.2159 becomes 0.4317, which
                    // encodes to 0.6884 and gives 176.
                    double v = std::clamp(double(r.gain[i]) * double(detail::tableSrgbVersLineaire()[b]), 0.0, 1.0);
                    v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
                    attendu = std::clamp(int(v * 255 + 0.5), 0, 255);
                }
                const int obtenu = affichage.constScanLine(y)[3 * x + c];
                EXPECT_LE(std::abs(obtenu - attendu), 1);
                // Counted apart from the one-level tolerance: a conversion that was off by one in
                // many places would pass the line above and fail the total.
                ecarts += obtenu != attendu;
            }
    EXPECT_LE(ecarts, 2) << "only exact ties may differ";
    // Each of the 256 bytes must survive the trip to linear and back.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(detail::octetSrgb(detail::tableSrgbVersLineaire()[b]), b);
}

}  // namespace
}  // namespace vantorel::exporter
