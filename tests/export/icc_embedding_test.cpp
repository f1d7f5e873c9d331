/*
 * Checks how ICC profiles are embedded in exported image files and read back, for JPEG, TIFF, PNG,
 * WebP and AVIF, together with the TIFF header and ISOBMFF box parsers. Small builders and walkers
 * at the top assemble or split container bytes by hand, so results are compared with bytes laid
 * out independently of the exporter. Most embedding tests encode or build an image, write it in a
 * temporary folder, embed a profile, then compare the structure, the profile read back and the
 * untouched image data. Refusal tests also check the message and that the file kept its bytes.
 * External tools add a second opinion when they are installed, and tests of the shared fixture are
 * skipped when the two system profiles are missing.
 */
#include "export/icc_embedding.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <utility>

#include <QDir>
#include <QImageReader>

#include "export/webp_chunks.h"
#include "tests/export/export_test_support.h"

namespace vantorel::exporter {
namespace {

using namespace vantorel::testexport;

struct Segment {
    uint8_t marqueur;
    QByteArray octets;  // the whole segment, marker included
};

// JPEG segments up to the start of scan.
std::vector<Segment> segmentsJpeg(const QByteArray& f) {
    // Starts after the two-byte start-of-image marker. The walk ends at the scan marker 0xDA, at a
    // byte that is not 0xFF where a marker is due, or when fewer than four bytes remain.
    std::vector<Segment> s;
    qsizetype pos = 2;
    while (pos + 4 <= f.size() && uint8_t(f[pos]) == 0xFF && uint8_t(f[pos + 1]) != 0xDA) {
        // The length field is big-endian and counts its own two bytes but not the marker, hence
        // the 2 + l for a whole segment. A segment that overruns the data is cut short by mid()
        // and ends the loop.
        const int l = uint8_t(f[pos + 2]) << 8 | uint8_t(f[pos + 3]);
        s.push_back({uint8_t(f[pos + 1]), f.mid(pos, 2 + l)});
        pos += 2 + l;
    }
    return s;
}

// Decoded pixels as bytes (a read never converts colours).
QByteArray pixels(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray b;
    // Copies width * 3 bytes per row, not bytesPerLine(), because QImage pads rows to four bytes.
    // A row 5 pixels wide has 15 useful bytes in 16, and the padding byte would make the
    // comparison unreliable.
    for (int y = 0; y < rgb.height(); ++y) b.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    return b;
}

// Returns everything from the scan marker to the end of the file, that is the scan header and the
// compressed data. It hops over segments by their length as segmentsJpeg does, and gives an empty
// array when no scan is met.
QByteArray debutScan(const QByteArray& f) {
    qsizetype pos = 2;
    while (pos + 4 <= f.size() && uint8_t(f[pos + 1]) != 0xDA) pos += 2 + (uint8_t(f[pos + 2]) << 8 | uint8_t(f[pos + 3]));
    return f.mid(pos);
}

// Builds the APP2 segment expected for one piece of a profile, with pieces numbered from 1. Tests
// compare it byte for byte with the exporter's output.
QByteArray segmentIcc(int sequence, int total, const QByteArray& morceau) {
    QByteArray s("\xFF\xE2", 2);
    // The 16 extra bytes are the length field (2), the signature with its NUL (12), the sequence
    // number (1) and the total (1). A 16-bit length therefore leaves at most 65535 - 16 = 65519
    // profile bytes in a segment.
    const int l = int(morceau.size()) + 16;
    s += char(l >> 8);
    s += char(l & 0xFF);
    // The explicit size keeps the terminating NUL, which is part of the signature; the plain
    // constructor would stop before it.
    s += QByteArray("ICC_PROFILE\0", 12);
    s += char(sequence);
    s += char(total);
    return s + morceau;
}

// Builds a complete PNG chunk: big-endian length, type, data, CRC. The length counts the data
// alone.
QByteArray chunkPng(const char* type, const QByteArray& donnees) {
    QByteArray c;
    const uint32_t n = uint32_t(donnees.size());
    for (int i = 3; i >= 0; --i) c += char((n >> (8 * i)) & 0xFF);
    c += QByteArray(type, 4) + donnees;
    // The CRC covers the type and the data but not the length, so the first four bytes are
    // skipped.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(c.constData() + 4), uInt(c.size() - 4));
    for (int i = 3; i >= 0; --i) c += char((crc >> (8 * i)) & 0xFF);
    return c;
}

// Lists the chunk types in file order, starting after the 8-byte signature. Each step adds 12
// bytes to the data length, for the length, type and CRC fields.
std::vector<QByteArray> typesPng(const QByteArray& f) {
    std::vector<QByteArray> t;
    qsizetype pos = 8;
    while (pos + 12 <= f.size()) {
        const uint32_t l = uint32_t(uint8_t(f[pos])) << 24 | uint8_t(f[pos + 1]) << 16 | uint8_t(f[pos + 2]) << 8 |
                           uint8_t(f[pos + 3]);
        t.push_back(f.mid(pos + 4, 4));
        pos += 12 + l;
    }
    return t;
}

QByteArray zlibNiveau(const QByteArray& brut, int niveau = 9) {
    // compressBound gives the worst-case size for the buffer; compress2 then replaces n with the
    // size really written, and the resize cuts the array to it.
    uLongf n = compressBound(uLong(brut.size()));
    QByteArray z(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(brut.constData()),
              uLong(brut.size()), niveau);
    z.resize(qsizetype(n));
    return z;
}

// Level-9 streams of n and of n + 1 bytes 'A', from one pass over the n
// bytes: the state is copied before the end of each.
std::pair<QByteArray, QByteArray> zlibDeA(qsizetype n) {
    const QByteArray a(n, 'A');
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK) return {};
    // Sized for n + 1 bytes because both streams finish in a copy of this buffer, and the longer
    // one must fit without a second call to deflate.
    QByteArray tete(qsizetype(deflateBound(&z, uLong(n) + 1)), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(a.constData()));
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef*>(tete.data());
    z.avail_out = uInt(tete.size());
    // Z_NO_FLUSH leaves the stream open, and all the input must be consumed here: the two endings
    // only supply what comes after these n bytes.
    const bool lu = deflate(&z, Z_NO_FLUSH) == Z_OK && z.avail_in == 0;
    const qsizetype ecrits = tete.size() - qsizetype(z.avail_out);
    z_stream copie{};
    // Copies the whole compressor state, including the window and output still pending inside it,
    // so that either stream can be ended without affecting the other.
    const bool copiee = lu && deflateCopy(&copie, &z) == Z_OK;
    // Ends one of the two streams in its own copy of the common output, resuming at offset ecrits.
    // It also frees the stream's state, so it must be called once for each.
    auto finir = [&](z_stream& s, const char* fin, uInt nFin) {
        QByteArray sortie = tete;
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(fin));
        s.avail_in = nFin;
        s.next_out = reinterpret_cast<Bytef*>(sortie.data()) + ecrits;
        s.avail_out = uInt(sortie.size() - ecrits);
        // Z_STREAM_END shows that the trailer was written, and total_in that no input byte was
        // lost. Otherwise an empty array is returned.
        const bool fini = deflate(&s, Z_FINISH) == Z_STREAM_END && s.total_in == uLong(n) + nFin;
        sortie.resize(sortie.size() - qsizetype(s.avail_out));
        deflateEnd(&s);
        return fini ? sortie : QByteArray();
    };
    if (!copiee) {
        // finir has not run on this path, so the state of z has to be released here.
        deflateEnd(&z);
        return {};
    }
    const QByteArray juste = finir(z, nullptr, 0);
    const QByteArray plus = finir(copie, "A", 1);
    return {juste, plus};
}

// Gives the file tests a temporary folder, removed with the fixture, and two real profiles. The
// helpers write a file there and check it after a successful or a refused embedding.
class IccFichiers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dossier_.isValid());
        adobe_ = profilSysteme("AdobeRGB1998.icc");
        prophoto_ = profilSysteme("ProPhotoRGB.icc");
        // Skipping in SetUp keeps the test body from running, so the bodies can use both profiles
        // without checking them for emptiness.
        if (adobe_.isEmpty() || prophoto_.isEmpty()) GTEST_SKIP() << "profils de colord-data absents";
    }
    QString fichier(const char* nom, const QByteArray& octets) {
        const QString c = dossier_.filePath(QString::fromUtf8(nom));
        ecrireOctets(c, octets);
        return c;
    }
    // exiftool gives back exactly the bytes embedded.
    static void verifierExiftool(const QString& chemin, const QByteArray& profil) {
        const QString exiftool = outil("exiftool");
        if (exiftool.isEmpty()) {
            std::cout << "exiftool absent : vérification externe sautée\n";
            return;
        }
        const Sortie s = lancer(exiftool, {"-icc_profile", "-b", chemin});
        EXPECT_EQ(s.sortie, profil) << s.erreurs.toStdString();
    }
    // A file whose embedding fails keeps its bytes, with the message given.
    void verifierRefus(const char* nom, const QByteArray& octets, ExportSettings::Format format, const char* message,
                       const QByteArray& profil = QByteArray("P", 1)) {
        SCOPED_TRACE(nom);
        const QString c = fichier(nom, octets);
        QString erreur;
        EXPECT_FALSE(incorporerProfilIcc(c, format, profil, &erreur));
        EXPECT_EQ(erreur.toStdString(), message);
        // Reading the file again proves that a refusal leaves nothing half written on disk.
        EXPECT_EQ(lireOctets(c), octets);
    }
    QTemporaryDir dossier_;
    QByteArray adobe_, prophoto_;
};

TEST_F(IccFichiers, JpegFromQtGetsExactlyTheNewPiecesAfterItsLeadingSegments) {
    QImage image = imageEssai(64, 48);
    image.setColorSpace(QColorSpace::SRgb);  // Qt's writer embeds an sRGB profile
    const QByteArray original = encoderQt(image, "jpeg", 90);
    ASSERT_FALSE(original.isEmpty());
    // Makes sure that there is an old profile to replace; without it the count of 0xE2 segments
    // further down would prove nothing about removal.
    ASSERT_FALSE(detail::profilIccDepuisOctets(original, ExportSettings::Jpeg).isEmpty());
    const QString c = fichier("qt.jpg", original);
    QString erreur;
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Jpeg, adobe_, &erreur)) << erreur.toStdString();
    const QByteArray apres = lireOctets(c);
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Jpeg), adobe_);
    const std::vector<Segment> s = segmentsJpeg(apres);
    std::vector<uint8_t> marqueurs;
    for (const Segment& x : s) marqueurs.push_back(x.marqueur);
    // JFIF first, then the one new piece, then the tables and the frame.
    ASSERT_GE(marqueurs.size(), 3u);
    EXPECT_EQ(marqueurs[0], 0xE0);
    // Comparing the whole segment checks the marker, length, signature, numbering and profile
    // bytes at once. It expects adobe_ to fit in one piece.
    EXPECT_EQ(s[1].octets, segmentIcc(1, 1, adobe_));
    EXPECT_EQ(std::count(marqueurs.begin(), marqueurs.end(), 0xE2), 1);
    // Equality from the scan onward shows that the compressed image data was copied, not encoded
    // again. The pixel comparison also covers the tables placed before the scan.
    EXPECT_EQ(debutScan(apres), debutScan(original));
    EXPECT_EQ(pixels(QImage::fromData(apres)), pixels(QImage::fromData(original)));
    verifierExiftool(c, adobe_);
    // An empty profile only removes the pieces.
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Jpeg, QByteArray(), nullptr));
    EXPECT_TRUE(profilIccIncorpore(c, ExportSettings::Jpeg).isEmpty());
}

TEST_F(IccFichiers, CameraJpegKeepsExifAheadAndPixelsUntouched) {
    const QByteArray original =
        lireOctets(QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Canon_EOS_RP__MG_0633.JPG"));
    if (original.isEmpty()) GTEST_SKIP() << "ARL_TESTDATA_DIR absent";
    const QString c = fichier("canon.jpg", original);
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Jpeg, prophoto_, nullptr));
    const QByteArray apres = lireOctets(c);
    // Both lists stop at the scan, so they hold only the header segments, where the two files may
    // differ.
    const std::vector<Segment> avant = segmentsJpeg(original), s = segmentsJpeg(apres);
    std::size_t tete = 0;
    // Walks the run of APP0 and APP1 segments, which carry JFIF and Exif, at the head of the
    // camera file. They must keep their place and bytes, and the new piece is expected at the
    // first index after them.
    while (tete < avant.size() && (avant[tete].marqueur == 0xE0 || avant[tete].marqueur == 0xE1)) {
        EXPECT_EQ(s[tete].octets, avant[tete].octets);
        ++tete;
    }
    // Without a leading segment the loop would compare nothing and the placement check would be
    // empty.
    ASSERT_GT(tete, 0u);
    EXPECT_EQ(s[tete].octets, segmentIcc(1, 1, prophoto_));
    EXPECT_EQ(debutScan(apres), debutScan(original));
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Jpeg), prophoto_);
    verifierExiftool(c, prophoto_);
    const QString djpeg = outil("djpeg");
    if (!djpeg.isEmpty()) {
        // The original is written again under another name because c now holds the new profile.
        // Both files go through the same decoder and must give identical output.
        const QString avantPpm = fichier("canon-avant.jpg", original);
        EXPECT_EQ(lancer(djpeg, {avantPpm}).sortie, lancer(djpeg, {c}).sortie);
    }
}

TEST_F(IccFichiers, JpegPiecesAtTheirLimits) {
    const QByteArray jpeg = encoderQt(imageEssai(16, 16), "jpeg", 80);
    struct Case {
        qsizetype taille;
        int pieces;
        int dernierLongueur;  // length field of the last segment
    };
    // A piece holds 65519 bytes. That size fills one segment, 65519 + 16 = 65535; one byte more
    // needs a second segment of length 1 + 16 = 17; three full pieces and 5 bytes give four, the
    // last of length 5 + 16 = 21.
    const Case cases[] = {{65519, 1, 65535}, {65520, 2, 17}, {3 * 65519 + 5, 4, 21}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.taille);
        const QByteArray profil = profilFactice(k.taille);
        QByteArray sortie;
        ASSERT_TRUE(detail::incorporerProfilIccOctets(jpeg, ExportSettings::Jpeg, profil, &sortie, nullptr));
        std::vector<Segment> app2;
        for (const Segment& s : segmentsJpeg(sortie))
            if (s.marqueur == 0xE2) app2.push_back(s);
        ASSERT_EQ(int(app2.size()), k.pieces);
        for (int i = 0; i < k.pieces; ++i) {
            // Offset 16 follows the marker (2), the length (2) and the signature (12): it holds
            // the sequence number, counted from 1, and offset 17 the total.
            EXPECT_EQ(uint8_t(app2[i].octets[16]), i + 1);
            EXPECT_EQ(uint8_t(app2[i].octets[17]), k.pieces);
        }
        const QByteArray& d = app2.back().octets;
        EXPECT_EQ(uint8_t(d[2]) << 8 | uint8_t(d[3]), k.dernierLongueur);
        EXPECT_EQ(detail::profilIccDepuisOctets(sortie, ExportSettings::Jpeg), profil);
    }
    // 255 pieces is the most a JPEG can number.
    QByteArray sortie;
    // 255 * 65519 = 16707345 bytes is the largest profile, since the piece number is a single
    // byte. One byte more would need piece 256 and must be refused.
    EXPECT_TRUE(detail::incorporerProfilIccOctets(jpeg, ExportSettings::Jpeg, profilFactice(16707345), &sortie, nullptr));
    verifierRefus("trop.jpg", jpeg, ExportSettings::Jpeg, "Profil trop volumineux pour un JPEG.", profilFactice(16707346));
}

TEST_F(IccFichiers, JpegPiecesReadInSequenceOrder) {
    const QByteArray jpeg = encoderQt(imageEssai(16, 16), "jpeg", 80);
    // Distinct sizes make a wrong order visible: a + b + c is equal to the result only if the
    // pieces are joined by number and not by position.
    const QByteArray a = profilFactice(300, 1), b = profilFactice(200, 2), c = profilFactice(100, 3);
    // Pieces 3, 1, 2 between the JFIF segment and the rest.
    const QByteArray desordre = jpeg.left(2) + segmentsJpeg(jpeg)[0].octets + segmentIcc(3, 3, c) + segmentIcc(1, 3, a) +
                                segmentIcc(2, 3, b) + jpeg.mid(2 + segmentsJpeg(jpeg)[0].octets.size());
    EXPECT_EQ(detail::profilIccDepuisOctets(desordre, ExportSettings::Jpeg), a + b + c);
    EXPECT_EQ(QImage::fromData(desordre).size(), QSize(16, 16));
    // Rewriting drops all three for the new profile.
    QByteArray sortie;
    ASSERT_TRUE(detail::incorporerProfilIccOctets(desordre, ExportSettings::Jpeg, adobe_, &sortie, nullptr));
    EXPECT_EQ(detail::profilIccDepuisOctets(sortie, ExportSettings::Jpeg), adobe_);
    // A segment running past the end gives no profile.
    EXPECT_TRUE(detail::profilIccDepuisOctets(jpeg.left(2) + segmentIcc(1, 1, a).left(100), ExportSettings::Jpeg).isEmpty());
}

TEST_F(IccFichiers, JpegRefusals) {
    const QByteArray jpeg = encoderQt(imageEssai(16, 16), "jpeg", 80);
    // Keeps the start marker and all header segments but no scan, so the walk reaches the end of
    // the file without finding image data.
    QByteArray sansScan = jpeg.left(2);
    for (const Segment& s : segmentsJpeg(jpeg)) sansScan += s.octets;
    QByteArray longueurUn = jpeg;
    // Bytes 4 and 5 are the length field of the first segment, after two markers of two bytes. A
    // length of 1 is impossible because the field counts its own two bytes.
    longueurUn[4] = 0;
    longueurUn[5] = 1;
    verifierRefus("png.jpg", encoderQt(imageEssai(8, 8), "png"), ExportSettings::Jpeg, "JPEG illisible.");
    verifierRefus("court.jpg", QByteArray("\xFF\xD8\xFF\xDA\0", 5), ExportSettings::Jpeg, "JPEG illisible.");
    verifierRefus("sans-scan.jpg", sansScan, ExportSettings::Jpeg, "JPEG illisible.");
    verifierRefus("longueur.jpg", longueurUn, ExportSettings::Jpeg, "JPEG illisible.");
    verifierRefus("coupe.jpg", jpeg.left(30), ExportSettings::Jpeg, "JPEG illisible.");
    QString erreur;
    EXPECT_FALSE(incorporerProfilIcc(dossier_.filePath("absent.jpg"), ExportSettings::Jpeg, adobe_, &erreur));
    EXPECT_EQ(erreur, QString::fromUtf8("Fichier exporté illisible."));
    // A failed embedding must not create the file it could not read.
    EXPECT_FALSE(QFileInfo::exists(dossier_.filePath("absent.jpg")));
}

// Runs the same TIFF test once per byte order: true builds a big-endian (MM) file, false a
// little-endian (II) one.
class IccTiff : public IccFichiers, public ::testing::WithParamInterface<bool> {};

TEST_P(IccTiff, NewFirstDirectoryInTheFilesByteOrder) {
    const bool grand = GetParam();
    const QByteArray ancien = profilFactice(77, 9);
    // The added byte makes the size odd, so the exporter has to pad before the profile. The old
    // profile must then vanish from the directory, though its bytes stay where they were.
    const QByteArray original = tiffMain(grand, 5, 3, ancien) + "z";  // odd length, old profile
    ASSERT_EQ(original.size() % 2, 1);
    ASSERT_EQ(detail::profilIccDepuisOctets(original, ExportSettings::Tiff), ancien);
    const QString c = fichier(grand ? "mm.tif" : "ii.tif", original);
    QString erreur;
    const QByteArray profil = adobe_ + "x";  // odd too: padded after
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Tiff, profil, &erreur)) << erreur.toStdString();
    const QByteArray apres = lireOctets(c);

    OrdreOctets ordre{};
    uint32_t ifd0 = 0, n = 0;
    ASSERT_TRUE(lireEnteteTiff(apres, &ordre, &ifd0, &n));
    EXPECT_EQ(ordre, grand ? OrdreOctets::GrandBoutiste : OrdreOctets::PetitBoutiste);
    // One padding byte brings the profile to an even offset. The odd-sized profile needs another
    // after it, which puts the new directory at debutProfil + profil.size() + 1, even again.
    const qsizetype debutProfil = original.size() + 1;
    EXPECT_EQ(apres.mid(debutProfil, profil.size()), profil);
    EXPECT_EQ(qsizetype(ifd0), debutProfil + profil.size() + 1);
    EXPECT_EQ(n, 11u);  // ten entries and one profile entry, the old one gone
    // Read 16-bit and 32-bit values in the byte order of the file under test, without going
    // through the parser being tested.
    auto u16 = [&](qsizetype i) { return grand ? uint8_t(apres[i]) << 8 | uint8_t(apres[i + 1]) : uint8_t(apres[i]) | uint8_t(apres[i + 1]) << 8; };
    auto u32 = [&](qsizetype i) {
        return grand ? uint32_t(u16(i)) << 16 | u16(i + 2) : uint32_t(u16(i)) | uint32_t(u16(i + 2)) << 16;
    };
    int precedent = -1;
    for (uint32_t i = 0; i < n; ++i) {
        // A directory is a 2-byte entry count followed by 12-byte entries: tag at offset 0, type
        // at 2, count at 4, value or offset at 8.
        const qsizetype e = ifd0 + 2 + 12 * i;
        // TIFF wants tags in ascending order. The strict comparison also rejects a duplicate, such
        // as an old profile entry kept beside the new one.
        EXPECT_GT(u16(e), precedent);
        precedent = u16(e);
        // Tag 34675 is the ICC profile. Its type 7 (UNDEFINED) has one-byte elements, so the count
        // equals the profile size in bytes.
        if (u16(e) == 34675) {
            EXPECT_EQ(u16(e + 2), 7);
            EXPECT_EQ(u32(e + 4), uint32_t(profil.size()));
            EXPECT_EQ(u32(e + 8), uint32_t(debutProfil));
        }
    }
    EXPECT_EQ(u32(ifd0 + 2 + 12 * n), 0u);  // the old next-directory offset
    // The directory is the last thing in the file: count, entries and the 4-byte offset of the
    // next directory, with nothing after.
    EXPECT_EQ(apres.size(), ifd0 + 2 + 12 * n + 4);
    // Past the 8-byte header the original is kept byte for byte. Appending this way means that the
    // offsets stored in the old entries remain valid.
    EXPECT_EQ(apres.mid(8, original.size() - 8), original.mid(8));
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Tiff), profil);

    const QString tiffdump = outil("tiffdump"), tiffinfo = outil("tiffinfo");
    if (!tiffdump.isEmpty() && !tiffinfo.isEmpty()) {
        const Sortie d = lancer(tiffdump, {c});
        EXPECT_EQ(d.code, 0);
        EXPECT_TRUE(d.sortie.contains(grand ? "Magic: 0x4d4d" : "Magic: 0x4949")) << d.sortie.toStdString();
        EXPECT_TRUE(d.sortie.contains("ICC Profile (34675) UNDEFINED (7) " + QByteArray::number(profil.size()) + "<"))
            << d.sortie.toStdString();
        const Sortie i = lancer(tiffinfo, {c});
        EXPECT_EQ(i.code, 0) << i.erreurs.toStdString();
        EXPECT_TRUE(i.erreurs.isEmpty()) << i.erreurs.toStdString();
        EXPECT_TRUE(i.sortie.contains("ICC Profile: <present>, " + QByteArray::number(profil.size()) + " bytes"))
            << i.sortie.toStdString();
    } else {
        std::cout << "tiffdump/tiffinfo absents : vérification externe sautée\n";
    }
    verifierExiftool(c, profil);
    EXPECT_EQ(pixels(QImage(c)), pixels(QImage::fromData(original)));
}

INSTANTIATE_TEST_SUITE_P(DeuxOrdres, IccTiff, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "GrandBoutiste" : "PetitBoutiste"; });

TEST_F(IccFichiers, TiffFromQtAndRefusals) {
    if (!qtEcrit("tiff")) GTEST_SKIP() << "pas d'écrivain TIFF dans Qt";
    const QByteArray qt = encoderQt(imageEssai(30, 20), "tiff");
    const QString c = fichier("qt.tif", qt);
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Tiff, prophoto_, nullptr));
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Tiff), prophoto_);
    verifierExiftool(c, prophoto_);
    // A profile of four bytes or less sits in its entry and reads back the same.
    QByteArray court;
    // Three bytes fit in the entry's 4-byte value field, so the reader must take them from the
    // entry instead of following it as an offset.
    ASSERT_TRUE(detail::incorporerProfilIccOctets(qt, ExportSettings::Tiff, "abc", &court, nullptr));
    EXPECT_EQ(detail::profilIccDepuisOctets(court, ExportSettings::Tiff), "abc");

    QByteArray bigTiff = tiffMain(false, 2, 2);
    // Byte 2 is the low byte of the version number in a little-endian file. 43 marks BigTIFF,
    // whose header and entries have another layout, where classic TIFF has 42.
    bigTiff[2] = 43;
    verifierRefus("big.tif", bigTiff, ExportSettings::Tiff, "TIFF illisible (ou BigTIFF).");
    verifierRefus("court.tif", QByteArray("II*\0\x08\0", 6), ExportSettings::Tiff, "TIFF illisible (ou BigTIFF).");
    QByteArray loin = tiffMain(true, 2, 2);
    // In a big-endian file byte 7 is the low byte of the first directory's offset. The change
    // sends it to a place where the directory no longer fits.
    loin[7] = char(0xF0);
    verifierRefus("loin.tif", loin, ExportSettings::Tiff, "TIFF illisible (ou BigTIFF).");
    verifierRefus("coupe.tif", tiffMain(false, 2, 2).chopped(5), ExportSettings::Tiff, "TIFF illisible (ou BigTIFF).");
    // A first directory already full: no room for one more entry.
    QByteArray plein("II*\0\x08\0\0\0\xFF\xFF", 10);
    // The entries are 12 bytes each, with tag 0x0100, type 3, count 1 and value 1. All 65535 are
    // really present, so the header is readable and the 16-bit entry count is what leaves no room.
    for (int i = 0; i < 0xFFFF; ++i) plein += QByteArray("\x00\x01\x03\0\x01\0\0\0\x01\0\0\0", 12);
    plein += QByteArray(4, '\0');
    verifierRefus("plein.tif", plein, ExportSettings::Tiff, "TIFF trop volumineux.");
    const QString tiffcp = outil("tiffcp");
    if (!tiffcp.isEmpty()) {
        const QString big = dossier_.filePath("tiffcp-big.tif");
        // The -8 option makes tiffcp write BigTIFF, which checks the refusal on a real file and
        // not only on a patched header.
        ASSERT_EQ(lancer(tiffcp, {"-8", c, big}).code, 0);
        verifierRefus("tiffcp.tif", lireOctets(big), ExportSettings::Tiff, "TIFF illisible (ou BigTIFF).");
        EXPECT_TRUE(profilIccIncorpore(big, ExportSettings::Tiff).isEmpty());
    }
}

TEST_F(IccFichiers, PngChunkFollowsIhdrAndSrgbGoes) {
    if (!qtEcrit("png")) GTEST_SKIP();
    const QByteArray qt = encoderQt(imageEssai(40, 24), "png");
    // IHDR, sRGB, a text chunk, the data: as many writers lay them out.
    const QByteArray original = qt.left(33) + chunkPng("sRGB", QByteArray(1, '\0')) +
                                chunkPng("tEXt", "Software\0essai") + qt.mid(33);
    const QString c = fichier("srgb.png", original);
    QString erreur;
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Png, adobe_, &erreur)) << erreur.toStdString();
    const QByteArray apres = lireOctets(c);
    std::vector<QByteArray> attendus = typesPng(original);
    // The expected list is the original without sRGB and with iCCP in second place. The PNG
    // standard advises against having both chunks, as they describe the colour space in two ways.
    attendus.erase(std::find(attendus.begin(), attendus.end(), "sRGB"));
    attendus.insert(attendus.begin() + 1, "iCCP");
    EXPECT_EQ(typesPng(apres), attendus);
    // The new chunk starts at 33 with its 4-byte length, so its type is at 37 and its data at 41.
    // pngcheck's offset 0x25 is the same 37.
    EXPECT_EQ(apres.mid(37, 4), "iCCP");
    // Eleven characters of profile name, the NUL that ends it and method byte 0 for deflate make
    // 13 bytes; the compressed profile follows.
    const QByteArray donnees("ICC profile\0\0", 13);
    EXPECT_EQ(apres.mid(41, 13), donnees);
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Png), adobe_);
    const QString pngcheck = outil("pngcheck");
    if (!pngcheck.isEmpty()) {
        const Sortie s = lancer(pngcheck, {"-v", c});
        EXPECT_EQ(s.code, 0) << s.sortie.toStdString();
        EXPECT_TRUE(s.sortie.contains("chunk iCCP at offset 0x00025")) << s.sortie.toStdString();
        EXPECT_FALSE(s.sortie.contains("sRGB"));
        EXPECT_TRUE(s.sortie.contains("No errors detected")) << s.sortie.toStdString();
    } else {
        std::cout << "pngcheck absent : vérification externe sautée\n";
    }
    verifierExiftool(c, adobe_);
    EXPECT_EQ(pixels(QImage(c)), pixels(QImage::fromData(original)));
    // Embedding again replaces the chunk.
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::Png, prophoto_, nullptr));
    const std::vector<QByteArray> types = typesPng(lireOctets(c));
    EXPECT_EQ(std::count(types.begin(), types.end(), "iCCP"), 1);
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Png), prophoto_);
}

TEST_F(IccFichiers, PngProfileReaderStopsAtItsBound) {
    const QByteArray png = encoderQt(imageEssai(8, 8), "png");
    // Inserts an iCCP chunk after IHDR with the shortest header, a one-letter name, its NUL and
    // method 0. The CRC is computed over the given stream, so a damaged stream still sits in a
    // well-formed chunk.
    auto avecIccp = [&](const QByteArray& flux) {
        return png.left(33) + chunkPng("iCCP", QByteArray("p\0\0", 3) + flux) + png.mid(33);
    };
    // Bigger than the first 1 MiB buffer: read whole.
    const QByteArray grand = profilFactice(3 << 20);
    EXPECT_EQ(detail::profilIccDepuisOctets(avecIccp(zlibNiveau(grand)), ExportSettings::Png), grand);
    // A stream that inflates past 64 MiB reads as no profile (it compresses to ~70 KB).
    const auto [juste, bombe] = zlibDeA(qsizetype(detail::kPngProfilMax));
    ASSERT_FALSE(juste.isEmpty());
    ASSERT_FALSE(bombe.isEmpty());
    ASSERT_LT(bombe.size(), 200000);
    EXPECT_TRUE(detail::profilIccDepuisOctets(avecIccp(bombe), ExportSettings::Png).isEmpty());
    // Exactly 64 MiB still reads.
    EXPECT_EQ(detail::profilIccDepuisOctets(avecIccp(juste), ExportSettings::Png).size(), detail::kPngProfilMax);
    struct Case {
        const char* nom;
        QByteArray fichier;
    };
    // Each case spoils one thing: the end of the stream, its format, the method byte, the name's
    // NUL, the chunk's place, its length against the file size, or the signature. All must read as
    // no profile.
    const Case vides[] = {
        {"tronque", avecIccp(zlibNiveau(adobe_).chopped(10))},
        {"pas-zlib", avecIccp("pas un flux")},
        {"sans-methode", png.left(33) + chunkPng("iCCP", QByteArray("nom\0", 4)) + png.mid(33)},
        {"sans-nul", png.left(33) + chunkPng("iCCP", "nomsansfin") + png.mid(33)},
        {"apres-idat", png + chunkPng("iCCP", QByteArray("p\0\0", 3) + zlibNiveau(adobe_))},
        {"chunk-coupe", avecIccp(zlibNiveau(adobe_)).left(60)},
        {"signature", QByteArray("\x89PNH") + avecIccp(zlibNiveau(adobe_)).mid(4)},
    };
    for (const Case& c : vides) {
        SCOPED_TRACE(c.nom);
        EXPECT_TRUE(detail::profilIccDepuisOctets(c.fichier, ExportSettings::Png).isEmpty());
    }
    // The same chunk undamaged is read whole, which shows that the empty results above come from
    // the damage and not from the way the chunk is built.
    EXPECT_EQ(detail::profilIccDepuisOctets(avecIccp(zlibNiveau(adobe_)), ExportSettings::Png), adobe_);
}

TEST_F(IccFichiers, PngRefusals) {
    const QByteArray png = encoderQt(imageEssai(8, 8), "png");
    QByteArray sansIhdr = png;
    // The type of the first chunk is at offset 12, after the signature (8) and the length (4). The
    // same length with another name leaves a file whose first chunk is not IHDR.
    sansIhdr.replace(12, 4, "IHDX");
    QByteArray chunkLong = png;
    chunkLong[33] = char(0x7F);  // the chunk after IHDR runs past the end
    verifierRefus("court.png", png.left(32), ExportSettings::Png, "PNG illisible.");
    verifierRefus("jpeg.png", encoderQt(imageEssai(8, 8), "jpeg"), ExportSettings::Png, "PNG illisible.");
    verifierRefus("ihdr.png", sansIhdr, ExportSettings::Png, "PNG illisible.");
    verifierRefus("long.png", chunkLong, ExportSettings::Png, "PNG illisible.");
    // Bytes after the last whole chunk are not copied.
    QByteArray sortie;
    ASSERT_TRUE(detail::incorporerProfilIccOctets(png + "reste", ExportSettings::Png, adobe_, &sortie, nullptr));
    EXPECT_FALSE(sortie.endsWith("reste"));
    // IEND has no data and takes 12 bytes, so the output must end with exactly that chunk.
    EXPECT_TRUE(sortie.endsWith(png.right(12)));
}

TEST_F(IccFichiers, WebpThroughItsChunks) {
    if (!qtEcrit("webp")) GTEST_SKIP() << "pas d'écrivain WebP dans Qt";
    const QString c = fichier("profil.webp", encoderQt(imageEssai(20, 20), "webp", 80));
    ASSERT_TRUE(incorporerProfilIcc(c, ExportSettings::WebP, adobe_, nullptr));
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::WebP), adobe_);
    verifierExiftool(c, adobe_);
    // Unlike JPEG, where an empty profile removes the old one, WebP refuses it and leaves the file
    // as it was.
    verifierRefus("vide.webp", lireOctets(c), ExportSettings::WebP, "profil ICC vide", QByteArray());
    verifierRefus("faux.webp", "RIFF", ExportSettings::WebP, "WebP illisible : en-tete RIFF/WEBP absent");
}

// An AVIF-like box tree: ftyp, then meta(hdlr, pitm, iprp(ipco(props), ipma)).
QByteArray boite(const char* type, const QByteArray& charge) {
    QByteArray b;
    // The size field of a box counts its own 8-byte header.
    const uint32_t n = uint32_t(charge.size() + 8);
    for (int i = 3; i >= 0; --i) b += char((n >> (8 * i)) & 0xFF);
    return b + QByteArray(type, 4) + charge;
}

QByteArray be(uint32_t v, int octets) {
    QByteArray b;
    // Writes the low bytes of v in big-endian order. Beyond four bytes it writes zeros, since
    // shifting a 32-bit value by 32 or more is undefined; be(0, 12) thus gives twelve zero bytes.
    for (int i = octets - 1; i >= 0; --i) b += char(i < 4 ? (v >> (8 * i)) & 0xFF : 0);
    return b;
}

// Chooses the field widths of the built file. Version 0 of pitm or ipma stores item numbers on 2
// bytes and the other version on 4, so a primary such as 70000 needs version 1 in both.
struct AvifForme {
    int versionPitm = 0;
    int versionIpma = 0;
    bool indices16 = false;
    uint32_t primaire = 1;
};

QByteArray avifFactice(const AvifForme& f, const QByteArray& profil) {
    const QByteArray pitm = boite("pitm", be(uint32_t(f.versionPitm) << 24, 4) + be(f.primaire, f.versionPitm ? 4 : 2));
    // Properties: 1 ispe, 2 colr nclx, 3 colr prof.
    const QByteArray ipco = boite("ipco", boite("ispe", be(0, 4) + be(64, 4) + be(48, 4)) +
                                              boite("colr", QByteArray("nclx") + be(0x00010001, 4) + be(0x0600, 2)) +
                                              boite("colr", QByteArray("prof") + profil));
    auto index = [&](uint32_t i, bool essentiel) {
        // The top bit marks a property as essential and the rest is its index, counted from 1.
        // Essential property 3 is 0x83 on one byte and 0x8003 on two, so a reader has to mask the
        // bit off.
        return f.indices16 ? be(i | (essentiel ? 0x8000u : 0), 2) : be(i | (essentiel ? 0x80u : 0), 1);
    };
    const int tailleItem = f.versionIpma ? 4 : 2;
    QByteArray entrees = be(7, tailleItem) + be(1, 1) + index(3, false);  // another item's profile first
    // The primary item has three associations: the size, an nclx colour box without a profile,
    // then the profile. A reader that stops at the first colr box would miss it.
    entrees += be(f.primaire, tailleItem) + be(3, 1) + index(1, true) + index(2, false) + index(3, true);
    // The version takes the top byte and the flags the low three; flag 1 announces 2-byte property
    // indices.
    const QByteArray ipma = boite("ipma", be(uint32_t(f.versionIpma) << 24 | (f.indices16 ? 1 : 0), 4) + be(2, 4) + entrees);
    const QByteArray meta =
        boite("meta", be(0, 4) + boite("hdlr", be(0, 4) + be(0, 4) + "pict" + be(0, 12) + QByteArray(1, '\0')) + pitm +
                          boite("iprp", ipco + ipma));
    return boite("ftyp", QByteArray("avif") + be(0, 4) + "mif1avif") + meta + boite("mdat", "donnees");
}

TEST_F(IccFichiers, AvifProfileOfThePrimaryItem) {
    // The four forms cover every pairing of the pitm and ipma versions, with both index widths.
    const AvifForme formes[] = {{0, 0, false, 1}, {1, 1, true, 70000}, {0, 1, false, 2}, {1, 0, true, 3}};
    for (const AvifForme& f : formes) {
        SCOPED_TRACE(::testing::Message() << f.versionPitm << f.versionIpma << f.indices16 << f.primaire);
        EXPECT_EQ(detail::profilIccDepuisOctets(avifFactice(f, adobe_), ExportSettings::Avif), adobe_);
    }
    // No pitm, another primary, a profile index beyond the properties.
    QByteArray sansPitm = avifFactice({}, adobe_);
    // Renaming the box keeps all sizes correct, so only the missing primary item number can
    // explain the empty result.
    sansPitm.replace(sansPitm.indexOf("pitm"), 4, "xitm");
    EXPECT_TRUE(detail::profilIccDepuisOctets(sansPitm, ExportSettings::Avif).isEmpty());
    QByteArray autrePrimaire = avifFactice({}, adobe_);
    // After the type come 4 bytes of version and flags, then the 2-byte item number, whose low
    // byte is at +9. Item 9 has no entry in ipma, which lists only items 7 and 1.
    autrePrimaire[autrePrimaire.indexOf("pitm") + 9] = 9;
    EXPECT_TRUE(detail::profilIccDepuisOctets(autrePrimaire, ExportSettings::Avif).isEmpty());
    // The mdat box takes 15 bytes, so cutting 30 also removes the last 15 bytes of meta, whose
    // size then runs past the end.
    EXPECT_TRUE(detail::profilIccDepuisOctets(avifFactice({}, adobe_).chopped(30), ExportSettings::Avif).isEmpty());

    const QString c = fichier("factice.avif", avifFactice({}, prophoto_));
    EXPECT_EQ(profilIccIncorpore(c, ExportSettings::Avif), prophoto_);
    // The file does hold a profile, as the line above shows, yet the DNG formats must answer with
    // none.
    for (ExportSettings::Format dng : {ExportSettings::DngLineaire, ExportSettings::DngMosaique})
        EXPECT_TRUE(profilIccIncorpore(c, dng).isEmpty());
    // Never added afterwards: refused before the file is even opened.
    QString erreur;
    for (int format : {4, 5, 6, 12}) {
        // The file does not exist, but the message is about the format, which shows that the
        // format is tested first.
        EXPECT_FALSE(incorporerProfilIcc(dossier_.filePath("absent.avif"), ExportSettings::Format(format), adobe_, &erreur));
        EXPECT_EQ(erreur, QString::fromUtf8("En AVIF, le profil ICC n'est écrit que par le module d'encodage, il ne peut "
                                            "pas être ajouté après."));
    }
    const QString avifenc = outil("avifenc");
    if (!avifenc.isEmpty()) {
        const QString png = fichier("source.png", encoderQt(imageEssai(32, 24), "png"));
        const QString icc = fichier("adobe.icc", adobe_);
        const QString avif = dossier_.filePath("avifenc.avif");
        const Sortie s = lancer(avifenc, {"--icc", icc, "-s", "10", png, avif});
        ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
        EXPECT_EQ(profilIccIncorpore(avif, ExportSettings::Avif), adobe_);
    } else {
        std::cout << "avifenc absent : vérification externe sautée\n";
    }
}

TEST_F(IccFichiers, ProfileRefusalByFormat) {
    const QString texte = QString::fromUtf8(
        "Ce profil ICC ne peut pas être incorporé en AVIF, le module d'encodage ne le transmet pas. Choisissez JPEG, "
        "PNG, TIFF ou WebP.");
    // The first four formats accept any bytes here, even ones that are no profile. For AVIF the
    // answer depends on the profile: both system ones pass and the made-up one does not.
    for (int format : {0, 1, 2, 3}) EXPECT_TRUE(refusProfilIccPourFormat(ExportSettings::Format(format), "rien").isEmpty());
    EXPECT_TRUE(refusProfilIccPourFormat(ExportSettings::Avif, adobe_).isEmpty());
    EXPECT_TRUE(refusProfilIccPourFormat(ExportSettings::Avif, prophoto_).isEmpty());
    EXPECT_EQ(refusProfilIccPourFormat(ExportSettings::Avif, profilFactice(500)), texte);
    EXPECT_EQ(refusProfilIccPourFormat(ExportSettings::DngLineaire, adobe_), texte);
}

TEST(IccConteneurs, TiffHeaders) {
    QByteArray big = tiffMain(false, 1, 1);
    big[2] = 43;
    QByteArray loin = tiffMain(false, 1, 1);
    // Little-endian this time, so byte 4 is the low byte of the directory's offset.
    loin[4] = char(0xFF);
    struct Case {
        const char* nom;
        QByteArray octets;
        bool lu;
    };
    // The refused cases are a header one byte short of 8, a version of 43, a mixed byte-order
    // mark, a misplaced directory and one missing its last byte. A directory with zero entries is
    // valid: 8 bytes of header, 2 of count and 4 of next offset.
    const Case cases[] = {
        {"II", tiffMain(false, 2, 1), true},
        {"MM", tiffMain(true, 2, 1), true},
        {"sept", QByteArray("II*\0\x08\0\0", 7), false},
        {"magie", big, false},
        {"ordre", QByteArray("IM*\0\x08\0\0\0\0\0\0\0\0\0", 14), false},
        {"offset", loin, false},
        {"entrees", tiffMain(false, 1, 1).chopped(1), false},
        {"vide", QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        OrdreOctets ordre{};
        uint32_t offset = 0, n = 99;
        EXPECT_EQ(lireEnteteTiff(c.octets, &ordre, &offset, &n), c.lu);
        // The 14-byte empty directory is left out because the checks below expect ten entries.
        if (c.lu && c.octets.size() > 14) {
            EXPECT_EQ(ordre, c.octets.startsWith("MM") ? OrdreOctets::GrandBoutiste : OrdreOctets::PetitBoutiste);
            EXPECT_EQ(n, 10u);
            // The built file ends with its directory, which takes 2 + 12 * 10 + 4 = 126 bytes.
            EXPECT_EQ(qsizetype(offset), c.octets.size() - 2 - 12 * 10 - 4);
        }
    }
    // No entry at all: no profile.
    EXPECT_TRUE(detail::profilIccDepuisOctets(QByteArray("II*\0\x08\0\0\0\0\0\0\0\0\0", 14), ExportSettings::Tiff).isEmpty());
}

TEST(IccConteneurs, IsobmffBoxes) {
    const QByteArray deux = boite("ftyp", "avif") + boite("mdat", "xyz");
    QList<BoiteIsobmff> b = boitesIsobmff(deux, 0, deux.size());
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].type, "ftyp");
    EXPECT_EQ(b[0].debutCharge, 8);
    // fin is the offset just past the box: ftyp spans 0 to 12 with its payload at 8, and mdat
    // spans 12 to 23 with its payload at 20.
    EXPECT_EQ(b[0].fin, 12);
    EXPECT_EQ(b[1].debutCharge, 20);
    EXPECT_EQ(b[1].fin, 23);
    // 64-bit size, size 0 to the end, a tail of under 8 bytes.
    const QByteArray large = be(1, 4) + "uuid" + be(0, 4) + be(20, 4) + "abcd" + be(0, 4) + "free" + "reste" + "1234567";
    b = boitesIsobmff(large + "ab", 0, large.size() + 2);
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].debutCharge, 16);
    EXPECT_EQ(b[0].fin, 20);
    EXPECT_EQ(b[1].type, "free");
    EXPECT_EQ(b[1].fin, large.size() + 2);
    // Seven bytes cannot hold a box header, so they are ignored and do not make the list invalid.
    EXPECT_EQ(boitesIsobmff(deux + "1234567", 0, deux.size() + 7).size(), 2);
    // The end is clamped to the bytes; a start inside them lists from there.
    EXPECT_EQ(boitesIsobmff(deux, 12, 1 << 30).size(), 1);
    struct Case {
        const char* nom;
        QByteArray octets;
    };
    // One bad box empties the whole list, even after a good one. In "depasse" the shortened ftyp
    // absorbs one digit to reach its 12 bytes, and the next digits are then read as a huge size. A
    // 64-bit size must be at least 16, its own header length, and the largest value must not wrap
    // the end computation.
    const Case vides[] = {
        {"petite", be(7, 4) + "free" + be(0, 8)},
        {"depasse", boite("ftyp", "avif").chopped(1) + "1234567890"},
        {"64-sans-place", be(1, 4) + "uuid" + "1234"},
        {"64-petite", be(1, 4) + "uuid" + be(0, 4) + be(15, 4)},
        {"64-enorme", be(1, 4) + "uuid" + be(0xFFFFFFFF, 4) + be(0xFFFFFFFF, 4)},
        {"seconde-mauvaise", boite("ftyp", "avif") + be(3, 4) + "free"},
    };
    for (const Case& c : vides) {
        SCOPED_TRACE(c.nom);
        EXPECT_TRUE(boitesIsobmff(c.octets, 0, c.octets.size()).isEmpty());
    }
    // A negative start gives an empty list; unlike the end, it is not clamped.
    EXPECT_TRUE(boitesIsobmff(deux, -1, deux.size()).isEmpty());
}

}  // namespace
}  // namespace vantorel::exporter
