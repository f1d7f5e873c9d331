// Metadata embedded into exported files: what the original holds, what the
// catalogue holds and the export's own facts, read back by libexiv2 and,
// where installed, by exiftool, exiv2 and webpinfo.

#include "export/metadata_embedding.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "export/assemblage_octets.h"
#include "export/export_photo.h"
#include "export/iptc_iim.h"
#include "export/webp_chunks.h"
#include "metadata/embedding.h"
#include "tests/export/metadata_test_support.h"

namespace vantorel::exporter {
namespace {

using namespace vantorel::testexport;

// The datasets of an IPTC block: (record, dataset, value).
struct Dataset {
    int record, dataset;
    std::string valeur;
};
// Walks the block by hand, so that the tests check the bytes and not libexiv2's reading of them.
// The first 26 bytes are the Photoshop header: 14 for the signature, 4 for 8BIM, 2 for the
// resource number, 2 for an empty name and 4 for the length. A shorter block gives no dataset.
std::vector<Dataset> datasets(const std::string& bloc) {
    std::vector<Dataset> out;
    if (bloc.size() < 26) return out;
    // The payload length is big-endian in bytes 22 to 25. Each byte goes through uint8_t first,
    // since a signed char above 0x7F would spread its sign bit over the sum.
    const std::size_t n = (std::size_t(uint8_t(bloc[22])) << 24) | (std::size_t(uint8_t(bloc[23])) << 16) |
                          (std::size_t(uint8_t(bloc[24])) << 8) | uint8_t(bloc[25]);
    std::size_t at = 26;
    // A dataset needs its five header bytes both within the announced length and within the block.
    // Bounding by n keeps a padding byte after the payload out of the walk, and any byte other
    // than the 0x1C marker ends it.
    while (at + 5 <= 26 + n && at + 5 <= bloc.size() && bloc[at] == 0x1C) {
        // Only the plain two-byte length is understood. The "Titre" dataset is 1C 02 05 00 05 and
        // five bytes of text, so len is 5 and the walk moves on by 10.
        const std::size_t len = (std::size_t(uint8_t(bloc[at + 3])) << 8) | uint8_t(bloc[at + 4]);
        out.push_back({uint8_t(bloc[at + 1]), uint8_t(bloc[at + 2]), bloc.substr(at + 5, len)});
        at += 5 + len;
    }
    return out;
}

// Decoding replaces a malformed sequence with U+FFFD, so encoding the result again gives other
// bytes. A value cut in the middle of "é" therefore fails the comparison.
bool utf8Valide(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUtf8() == QByteArray(s.data(), qsizetype(s.size()));
}

// What libexiv2 reads in a file: every key and its text.
std::map<std::string, std::string> lireTout(const QString& chemin) {
    // One map serves the three families because their keys start with Exif, Iptc or Xmp. A key
    // that occurs several times, such as an IPTC keyword, keeps only its last value here, so tests
    // on keyword lists use exiftool instead. Callers read with at(), which throws on an absent key
    // and so fails the test.
    std::map<std::string, std::string> m;
    // Held until the function returns, so opening, parsing and reading all happen under the lock
    // that serialises the use of libexiv2.
    auto lock = metadata::lockExiv2();
    auto image = Exiv2::ImageFactory::open(chemin.toStdString());
    image->readMetadata();
    for (const auto& d : image->exifData()) m[d.key()] = d.toString();
    for (const auto& d : image->iptcData()) m[d.key()] = d.toString();
    for (const auto& d : image->xmpData()) m[d.key()] = d.toString();
    return m;
}

// Develop settings with one generative fill, as the JSON a catalogue record holds. The list must
// not be empty: the tests also check that an empty genFills does not count as a fill.
std::string developAvecRemplissage() {
    engine::DevelopParams p;
    engine::DevelopParams::GenFill g;
    g.side = 2;
    g.px.assign(12, 100);
    g.wx = 0.1, g.wy = 0.1, g.ws = 0.2;
    g.model = "modele";
    p.genFills.push_back(g);
    return engine::toJson(p);
}

// Gives each test a folder of its own, an original rich in metadata and a catalogue record that
// contradicts part of it. The title differs on both sides, the make and the position exist only in
// the original, the caption and the creator only in the catalogue, so each value read back tells
// where it came from.
class Incrustation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // A skip in SetUp also skips the test body, so the tests of this fixture may count on a
        // JPEG writer. Other formats are checked where they are used.
        if (!qtEcrit("jpeg")) GTEST_SKIP() << "pas d'écrivain JPEG dans Qt";
        original_ = dir_.filePath("IMG_0042.jpg");
        // 320 by 240 on purpose: the outputs have other sizes, so a dimension copied from the
        // original would show.
        ecrireOctets(original_, jpegQt(320, 240));
        // The place is given in several forms, as GPS coordinates, as IIM city and country code,
        // and as XMP state, country and location, so that removing the location can be checked on
        // each of them.
        poserMetadonnees(original_, {{"Exif.Image.Make", "Fabricant"},
                                     {"Exif.Image.Model", "Boitier X1"},
                                     {"Exif.Photo.DateTimeOriginal", "2023:07:14 10:20:30"},
                                     {"Exif.Photo.FNumber", "28/10"},
                                     {"Exif.Photo.LensModel", "Objectif 35"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                     {"Exif.GPSInfo.GPSLatitude", "45/1 45/1 0/1"},
                                     {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                     {"Exif.GPSInfo.GPSLongitude", "4/1 49/1 0/1"},
                                     {"Iptc.Application2.City", "Lyon"},
                                     {"Iptc.Application2.CountryCode", "FR"},
                                     {"Xmp.dc.title", "Titre d'origine"},
                                     {"Xmp.dc.subject", "montagne"},
                                     {"Xmp.photoshop.State", "Rhone"},
                                     {"Xmp.photoshop.Country", "France"},
                                     {"Xmp.iptc.Location", "Fourviere"}});
        photo_.file_path = original_.toStdString();
        photo_.file_name = "IMG_0042.jpg";
        photo_.title = "Titre catalogue";
        photo_.caption = "Légende du soir";
        photo_.copyright = "© 2024 Ana";
        photo_.creator = "Ana Lumière";
        reglages_.resolutionPpp = 300;
    }

    // A fresh JPEG written by Qt, as the export writes its temporary file.
    QString sortieJpeg(const char* nom = "IMG_0042.jpg.arl-tmp", int w = 600, int h = 400) {
        // The default name ends in the export's temporary suffix, so its extension does not say
        // JPEG.
        const QString chemin = dir_.filePath(QString::fromUtf8(nom));
        ecrireOctets(chemin, jpegQt(w, h));
        return chemin;
    }

    // Declared first, hence destroyed last: the folder and its files outlive the other members.
    QTemporaryDir dir_;
    QString original_;
    PhotoRecord photo_;
    ExportSettings reglages_;
};

TEST_F(Incrustation, JpegGetsTheCatalogueTheOriginalAndTheExportsFacts) {
    const QString sortie = sortieJpeg();
    const std::string avant = enChaine(lireOctets(sortie));
    // The detail function takes the generative flag as its last argument, whereas
    // incrusterMetadonnees takes none and the tests drive it through develop_params. An empty
    // string means success; otherwise the text is the message for the user.
    EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 600, 400, false), QString());
    const std::string apres = enChaine(lireOctets(sortie));
    // Only the compressed scan is compared, since the header segments are meant to change. Equal
    // bytes show that the picture was not decoded and encoded again.
    EXPECT_EQ(scanJpeg(apres), scanJpeg(avant)) << "the picture is copied as it is";
    EXPECT_EQ(marqueursJpeg(apres).front(), 0xE0) << "JFIF stays first";
    // The new content is prepared beside the output under this suffix and then takes its place;
    // nothing of it may remain after success.
    EXPECT_FALSE(QFile::exists(sortie + ".iiometa"));

    const auto m = lireTout(sortie);
    // libexiv2 prints a language alternative with its language in front, hence the prefix. The
    // catalogue's title has replaced "Titre d'origine".
    EXPECT_EQ(m.at("Xmp.dc.title"), "lang=\"x-default\" Titre catalogue");
    EXPECT_EQ(m.at("Xmp.dc.creator"), "Ana Lumière");
    EXPECT_EQ(m.at("Exif.Image.Make"), "Fabricant");
    EXPECT_EQ(m.at("Exif.Photo.LensModel"), "Objectif 35");
    EXPECT_EQ(m.at("Exif.Photo.DateTimeOriginal"), "2023:07:14 10:20:30");
    // The original sets no orientation; this value comes from the export, as do the 300 of the
    // resolution settings and the 600 of the output's width.
    EXPECT_EQ(m.at("Exif.Image.Orientation"), "1");
    EXPECT_EQ(m.at("Exif.Image.XResolution"), "300/1");
    EXPECT_EQ(m.at("Exif.Photo.PixelXDimension"), "600");
    EXPECT_EQ(m.at("Exif.Photo.ColorSpace"), "1");
    // The four IIM texts come from the merged metadata. This is why the catalogue's title appears
    // here although the original's own IIM data had only a city and a country code.
    EXPECT_EQ(m.at("Iptc.Application2.ObjectName"), "Titre catalogue");
    EXPECT_EQ(m.at("Iptc.Application2.Byline"), "Ana Lumière");
    EXPECT_EQ(m.at("Iptc.Application2.Caption"), "Légende du soir");
    EXPECT_EQ(m.at("Iptc.Application2.Copyright"), "© 2024 Ana");
    EXPECT_EQ(m.count("Exif.GPSInfo.GPSLatitude"), 1u) << "metadata 1 keeps the position";
    EXPECT_EQ(m.count("Iptc.Application2.City"), 0u) << "the original's IIM block is never copied";

    // The object is empty where exiftool is not installed. The checks are then left out rather
    // than failed, and those made with libexiv2 still count.
    const QJsonObject e = exiftool(sortie);
    if (!e.isEmpty()) {
        EXPECT_EQ(texteJson(e, "XMP-dc:Title"), QStringLiteral("Titre catalogue"));
        EXPECT_EQ(texteJson(e, "XMP-dc:Description"), QStringLiteral("Légende du soir"));
        EXPECT_EQ(texteJson(e, "XMP-dc:Rights"), QStringLiteral("© 2024 Ana"));
        EXPECT_EQ(texteJson(e, "XMP-dc:Creator"), QStringLiteral("Ana Lumière"));
        EXPECT_EQ(texteJson(e, "IPTC:ObjectName"), QStringLiteral("Titre catalogue"));
        EXPECT_EQ(texteJson(e, "IPTC:By-line"), QStringLiteral("Ana Lumière"));
        EXPECT_EQ(texteJson(e, "IPTC:Caption-Abstract"), QStringLiteral("Légende du soir"));
        // The escape sequence that declares UTF-8 in IIM. Without it a reader may take the
        // accented texts for another character set.
        EXPECT_EQ(texteJson(e, "IPTC:CodedCharacterSet"), QStringLiteral("\x1B%G"));
        EXPECT_EQ(texteJson(e, "IFD0:XResolution"), QStringLiteral("300"));
        EXPECT_EQ(texteJson(e, "IFD0:Orientation"), QStringLiteral("1"));
        EXPECT_EQ(texteJson(e, "ExifIFD:ExifImageWidth"), QStringLiteral("600"));
        EXPECT_EQ(texteJson(e, "ExifIFD:ExifImageHeight"), QStringLiteral("400"));
        // This subject is the original's, since the record built in SetUp has no keyword.
        EXPECT_EQ(texteJson(e, "XMP-dc:Subject"), QStringLiteral("montagne"));
        EXPECT_TRUE(e.contains(QStringLiteral("ICC_Profile:ProfileDescription"))) << "the writer's profile stays";
        EXPECT_FALSE(e.contains(QStringLiteral("ExifTool:Warning"))) << texteJson(e, "ExifTool:Warning").toStdString();
    }
    const QString x = exiv2Texte(sortie);
    if (!x.isEmpty()) {
        EXPECT_TRUE(x.contains(QStringLiteral("Titre catalogue")));
        EXPECT_TRUE(x.contains(QStringLiteral("Iptc.Application2.ObjectName")));
    }
}

TEST_F(Incrustation, AnEmptyCatalogueTitleKeepsTheOriginalsInXmpAndIptc) {
    photo_.title.clear();
    const QString sortie = sortieJpeg();
    EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 600, 400, false), QString());
    const auto m = lireTout(sortie);
    EXPECT_EQ(m.at("Xmp.dc.title"), "lang=\"x-default\" Titre d'origine");
    // The original has no IIM title, so this value shows that the IPTC block is built after the
    // merge, from the XMP title that was kept.
    EXPECT_EQ(m.at("Iptc.Application2.ObjectName"), "Titre d'origine");
}

TEST_F(Incrustation, WithoutLocationNoPositionAndNoPlaceNameSurvives) {
    // Choice 2 keeps the metadata but drops the location; the request expresses it as stripGps
    // without noMetadata.
    reglages_.metadata = 2;
    const QString sortie = sortieJpeg();
    EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 600, 400, false), QString());
    for (const auto& [cle, valeur] : lireTout(sortie)) {
        SCOPED_TRACE(cle);
        // Matching parts of key names covers the coordinates, the pointer to the GPS directory and
        // the place names of IPTC and XMP at once, without a list of tags to maintain.
        for (const char* interdit : {"GPS", "City", "State", "Country", "Location"})
            EXPECT_EQ(cle.find(interdit), std::string::npos);
    }
    // A second reader goes over the same file, because exiftool may report a tag that libexiv2
    // does not show. FNumber was set as 28/10, which it prints as 2.8.
    const QJsonObject e = exiftool(sortie);
    if (!e.isEmpty()) {
        for (const QString& cle : e.keys()) {
            SCOPED_TRACE(cle.toStdString());
            for (const char* interdit : {"GPS", "City", "State", "Country", "Location"})
                EXPECT_FALSE(cle.contains(QString::fromUtf8(interdit)));
        }
        EXPECT_EQ(texteJson(e, "IFD0:Make"), QStringLiteral("Fabricant")) << "other EXIF data stays";
        EXPECT_EQ(texteJson(e, "ExifIFD:FNumber"), QStringLiteral("2.8"));
    }
}

TEST_F(Incrustation, WithoutMetadataOrGenerativeFillTheFileIsUntouched) {
    reglages_.metadata = 0;
    const QString sortie = sortieJpeg();
    const QByteArray avant = lireOctets(sortie);
    // The public function is called here, since the decision to do nothing is part of what is
    // tested. The whole file is compared, not only its scan.
    EXPECT_EQ(incrusterMetadonnees(photo_, reglages_, sortie, 600, 400), QString());
    EXPECT_EQ(lireOctets(sortie), avant);
    // Develop settings that exist but hold no fill must not trigger the mention either.
    photo_.develop_params = R"({"genFills":[]})";
    EXPECT_EQ(incrusterMetadonnees(photo_, reglages_, sortie, 600, 400), QString());
    EXPECT_EQ(lireOctets(sortie), avant);
}

TEST_F(Incrustation, AGenerativeFillWithoutMetadataAddsOnlyTheMention) {
    reglages_.metadata = 0;
    photo_.develop_params = developAvecRemplissage();
    const QString sortie = sortieJpeg();
    const std::string avant = enChaine(lireOctets(sortie));
    EXPECT_EQ(incrusterMetadonnees(photo_, reglages_, sortie, 600, 400), QString());
    const std::string apres = enChaine(lireOctets(sortie));
    EXPECT_EQ(scanJpeg(apres), scanJpeg(avant));
    const auto marqueurs = marqueursJpeg(apres);
    // 0xED is APP13, the segment that carries the IPTC block. The mention travels in XMP alone.
    EXPECT_EQ(std::count(marqueurs.begin(), marqueurs.end(), 0xED), 0) << "no IPTC block";
    const auto m = lireTout(sortie);
    EXPECT_EQ(m.at("Xmp.iptcExt.DigitalSourceType"), kSourceGenerative);
    for (const auto& [cle, valeur] : m) {
        SCOPED_TRACE(cle);
        // Exif entries are tolerated, whatever their key, as long as the original's make is not
        // among them; in XMP the mention must stand alone, and no Iptc key passes.
        EXPECT_TRUE(cle == "Xmp.iptcExt.DigitalSourceType" || cle.rfind("Exif.", 0) == 0);
        EXPECT_NE(cle, "Exif.Image.Make");
    }
    const QJsonObject e = exiftool(sortie);
    if (!e.isEmpty()) {
        EXPECT_EQ(texteJson(e, "XMP-iptcExt:DigitalSourceType"), QString::fromUtf8(kSourceGenerative));
        EXPECT_FALSE(e.contains(QStringLiteral("XMP-dc:Title")));
    }
    // With metadata, the mention joins everything else.
    reglages_.metadata = 1;
    // A fresh file, so that the mention read back cannot be left over from the first embedding.
    const QString autre = sortieJpeg("autre.jpg");
    EXPECT_EQ(incrusterMetadonnees(photo_, reglages_, autre, 600, 400), QString());
    const auto m2 = lireTout(autre);
    EXPECT_EQ(m2.at("Xmp.iptcExt.DigitalSourceType"), kSourceGenerative);
    EXPECT_EQ(m2.at("Iptc.Application2.ObjectName"), "Titre catalogue");
}

TEST_F(Incrustation, WebpGetsItsXmpChunk) {
    if (!qtEcrit("webp")) GTEST_SKIP() << "pas d'écrivain WebP dans Qt (qt6-image-formats-plugins)";
    const QString sortie = dir_.filePath(QStringLiteral("IMG_0042.webp.arl-tmp"));
    ecrireOctets(sortie, encoderQt(imageEssai(300, 200), "webp", 80));
    EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 300, 200, false), QString());
    std::vector<ChunkWebP> chunks;
    ASSERT_TRUE(lireChunksWebP(enChaine(lireOctets(sortie)), chunks, nullptr));
    // A WebP chunk name has four characters, so the space at the end of "XMP " belongs to it.
    const auto xmp = std::find_if(chunks.begin(), chunks.end(), [](const ChunkWebP& c) { return c.fourcc == "XMP "; });
    ASSERT_NE(xmp, chunks.end());
    EXPECT_NE(xmp->donnees.find("Titre catalogue"), std::string::npos);
    // The make was an Exif value in the original. Finding it in the XMP chunk shows that the
    // capture data are written there too.
    EXPECT_NE(xmp->donnees.find("Fabricant"), std::string::npos);
    const QString webpinfo = outil("webpinfo");
    if (!webpinfo.isEmpty()) {
        // webpinfo checks the container on its own terms: an exit code of 0 means that the chunk
        // sizes and flags still agree after the insertion.
        const Sortie s = lancer(webpinfo, {sortie});
        EXPECT_EQ(s.code, 0) << s.sortie.toStdString();
        EXPECT_TRUE(s.sortie.contains("Chunk XMP")) << s.sortie.toStdString();
    }
}

TEST_F(Incrustation, TiffAndPngKeepTheirPixels) {
    for (const char* format : {"tiff", "png"}) {
        SCOPED_TRACE(format);
        const QString sortie = dir_.filePath(QStringLiteral("sortie.%1").arg(QString::fromUtf8(format)));
        QImage image = imageEssai(200, 120);
        // A space other than sRGB, matched by the profile setting below. The Exif ColorSpace must
        // then be 65535, uncalibrated, where the sRGB export has 1.
        image.setColorSpace(QColorSpace::DisplayP3);
        ecrireOctets(sortie, encoderQt(image, format));
        // Decoded before the embedding rewrites the file under the same name; loaded later, it
        // would be compared with itself.
        const QImage avant(sortie);
        reglages_.profile = 1;
        EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 200, 120, false), QString());
        const QImage apres(sortie);
        EXPECT_EQ(apres, avant);
        // Checked apart from the pixels, because a file can keep its sample values and lose its
        // profile, which changes how they look.
        EXPECT_EQ(apres.colorSpace(), avant.colorSpace());
        const auto m = lireTout(sortie);
        EXPECT_EQ(m.at("Xmp.dc.title"), "lang=\"x-default\" Titre catalogue");
        EXPECT_EQ(m.at("Exif.Photo.ColorSpace"), "65535") << "not sRGB";
        EXPECT_EQ(m.count("Iptc.Application2.ObjectName"), 0u) << "the IIM block is for JPEG";
        if (std::string(format) == "tiff") {
            // In a TIFF, the tags that describe the image share their directory with the Exif
            // data. Losing them to the original's tags would make the file unreadable.
            EXPECT_EQ(m.at("Exif.Image.ImageWidth"), "200");
        }
    }
}

// A file completed in memory before it is written is the file completed on
// disk, byte for byte, for every format it serves and every metadata choice;
// a failure leaves the writer's bytes as they were, with the same reason.
TEST_F(Incrustation, InMemoryTheFileGetsTheBytesOfTheRewriteOnDisk) {
    // One way of writing the file. The flag is passed straight to both functions, so no develop
    // settings are needed, and choice 0 appears only with a fill.
    struct Cas {
        const char* ecrivain;
        ExportSettings::Format format;
        int32_t metadata;
        bool generative;
    };
    const std::vector<Cas> cas = {
        {"tiff", ExportSettings::Tiff, 1, false},  {"tiff", ExportSettings::Tiff, 2, false},
        {"tiff", ExportSettings::Tiff, 0, true},   {"tiff", ExportSettings::Tiff, 1, true},
        {"jpeg", ExportSettings::Jpeg, 1, false},  {"png", ExportSettings::Png, 2, true},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.ecrivain) + " metadata " + std::to_string(c.metadata) +
                     (c.generative ? " generative" : ""));
        // A missing Qt plugin leaves out its cases and not the whole test.
        if (!qtEcrit(c.ecrivain)) continue;
        QImage image = imageEssai(96, 64);
        image.setColorSpace(QColorSpace::AdobeRgb);
        const QByteArray ecrit = encoderQt(image, c.ecrivain, 80);
        const QString surDisque = dir_.filePath(QStringLiteral("disque%1.arl-tmp").arg(n));
        // The counter moves on here, after both names have used it. The two names differ, so equal
        // bytes also show that the output path does not end up in the file.
        const QString enMemoire = dir_.filePath(QStringLiteral("memoire%1.arl-tmp").arg(n++));
        ecrireOctets(surDisque, ecrit);
        reglages_.format = c.format;
        reglages_.metadata = c.metadata;
        reglages_.profile = 2;
        const QString avisDisque =
            detail::incrusterMetadonneesDansFichier(photo_, reglages_, surDisque, 96, 64, c.generative);
        // A copy, because the function replaces the buffer with the completed file. The array from
        // the encoder stays as the reference for the last check.
        std::string octets(ecrit.constData(), std::size_t(ecrit.size()));
        EXPECT_EQ(detail::incrusterMetadonneesEnMemoire(photo_, reglages_, enMemoire, 96, 64, c.generative, octets),
                  avisDisque);
        EXPECT_EQ(avisDisque, QString());
        EXPECT_EQ(QByteArray::fromStdString(octets), lireOctets(surDisque));
        // Without this, two functions that both did nothing would pass the comparison above.
        EXPECT_NE(QByteArray::fromStdString(octets), ecrit) << "the metadata were written";
    }

    reglages_.format = ExportSettings::Tiff;
    reglages_.metadata = 1;
    const std::string pasUneImage = "pas une image";
    // An input the in-memory path must turn down: the bytes, the original to read and the reason
    // expected in the message.
    struct Refus {
        const char* nom;
        std::string octets;
        std::string original;
        const char* attendu;
    };
    const std::vector<Refus> refus = {
        {"non image", pasUneImage, photo_.file_path, "format de sortie inconnu"},
        {"vide", std::string(), photo_.file_path, "fichier exporté illisible"},
        {"original absent", encoderQt(imageEssai(8, 8), "tiff").toStdString(),
         dir_.filePath("absent.jpg").toStdString(), "original illisible"},
    };
    for (const Refus& r : refus) {
        SCOPED_TRACE(r.nom);
        PhotoRecord photo = photo_;
        photo.file_path = r.original;
        std::string octets = r.octets;
        EXPECT_EQ(detail::incrusterMetadonneesEnMemoire(photo, reglages_, dir_.filePath("refus.tif"), 8, 8, false, octets),
                  QString::fromStdString(std::string("Métadonnées non recopiées\u00a0: ") + r.attendu + "."));
        // The caller may still write the buffer after a refusal, so it must hold the picture
        // exactly as the encoder left it.
        EXPECT_EQ(octets, r.octets);
    }
}

// dc:format names the written file, never the original: even where the
// settings name another format, what was written wins.
TEST_F(Incrustation, DcFormatIsTheTypeOfTheWrittenFile) {
    // The original claims a RAW type. A plain copy of its XMP would carry that claim into each
    // export.
    poserMetadonnees(original_, {{"Xmp.dc.format", "image/x-canon-cr2"}});
    struct Cas {
        const char* ecrivain;
        ExportSettings::Format format;
        const char* attendu;
    };
    const std::vector<Cas> cas = {
        {"jpeg", ExportSettings::Jpeg, "image/jpeg"},
        {"png", ExportSettings::Png, "image/png"},
        {"tiff", ExportSettings::Tiff, "image/tiff"},
        {"webp", ExportSettings::WebP, "image/webp"},
        {"png", ExportSettings::Jpeg, "image/png"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.ecrivain) + " " + c.attendu);
        if (!qtEcrit(c.ecrivain)) continue;
        // The neutral suffix gives no hint of the type. In the last case a PNG is written while
        // the settings say JPEG, and image/png must win, so the type has to come from the bytes.
        const QString sortie = dir_.filePath(QStringLiteral("sortie%1.arl-tmp").arg(n++));
        ecrireOctets(sortie, encoderQt(imageEssai(64, 48), c.ecrivain, 80));
        reglages_.format = c.format;
        EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 64, 48, false), QString());
        const auto lu = metadata::readOriginalMetadata(sortie.toStdString(), nullptr);
        ASSERT_TRUE(lu);
        metadata::MetadataTree arbre;
        ASSERT_TRUE(metadata::parseXmpPacket(lu->xmpPacket, arbre.xmp));
        EXPECT_EQ(metadata::readXmpText(arbre.xmp, "dc:format"), c.attendu);
    }
    // AVIF takes its packet before the file exists: the settings name it.
    reglages_.format = ExportSettings::Avif;
    // The path names no existing file. The packet is made beforehand and handed to the encoder, so
    // there are no bytes to examine and the setting decides.
    const QByteArray paquet =
        detail::paquetXmpAvif(detail::demandeIncrustation(photo_, reglages_, QStringLiteral("x.avif"), 64, 48), nullptr);
    metadata::MetadataTree arbre;
    ASSERT_TRUE(metadata::parseXmpPacket(paquet.toStdString(), arbre.xmp));
    EXPECT_EQ(metadata::readXmpText(arbre.xmp, "dc:format"), "image/avif");
    for (auto [format, mime] : {std::pair{ExportSettings::DngLineaire, "image/x-adobe-dng"},
                                {ExportSettings::Format(42), "image/jpeg"}})
        EXPECT_EQ(detail::typeMimeDeSortie(format), mime);
}

TEST_F(Incrustation, AFileThatFailsKeepsItsImageAndNamesTheReason) {
    const QString sortie = sortieJpeg();
    // Starts from a valid request and spoils one field, so that each message can be tied to a
    // single cause.
    struct Cas {
        const char* nom;
        std::function<void(metadata::EmbedRequest&)> changer;
        const char* attendu;
    };
    const QString texte = dir_.filePath(QStringLiteral("texte.jpg"));
    ecrireOctets(texte, "pas une image");
    const std::vector<Cas> cas = {
        {"original absent", [&](auto& d) { d.originalPath = dir_.filePath("absent.jpg").toStdString(); }, "original illisible"},
        {"chemin vide", [](auto& d) { d.targetPath.clear(); }, "chemin invalide"},
        {"sortie absente", [&](auto& d) { d.targetPath = dir_.filePath("absente.jpg").toStdString(); }, "fichier exporté illisible"},
        {"sortie non image", [&](auto& d) { d.targetPath = texte.toStdString(); }, "format de sortie inconnu"},
    };
    const metadata::EmbedBackend* dorsale = dorsaleMetadonneesPour(metadata::BackendKind::ImageIO);
    ASSERT_NE(dorsale, nullptr);
    // A value that matches no back end gives null, which the caller has to test before use.
    EXPECT_EQ(dorsaleMetadonneesPour(static_cast<metadata::BackendKind>(3)), nullptr);
    const QByteArray avant = lireOctets(sortie);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Built anew for each case; otherwise the path spoiled by one case would still be wrong in
        // the next.
        metadata::EmbedRequest d = detail::demandeIncrustation(photo_, reglages_, sortie, 600, 400);
        c.changer(d);
        std::string erreur;
        EXPECT_FALSE(dorsale->embed(d, &erreur, nullptr));
        EXPECT_EQ(erreur, std::string("Métadonnées non recopiées\u00a0: ") + c.attendu + ".");
    }
    // The first case is the one that really aims at this file: its original is absent but its
    // target is good. The text file below is the target of the last case and must be just as
    // untouched.
    EXPECT_EQ(lireOctets(sortie), avant);
    EXPECT_EQ(lireOctets(texte), QByteArray("pas une image"));
}

TEST_F(Incrustation, TheRequestTakesTheSettingsWhereTheCatalogueHasNothing) {
    // Only these two fields are emptied, as they are the ones with a fallback here: the
    // catalogue's value wins where there is one, the setting fills in where there is none.
    photo_.copyright.clear();
    photo_.creator.clear();
    reglages_.copyright = QStringLiteral("© Réglages");
    reglages_.auteur = QStringLiteral("Auteur Réglages");
    reglages_.metadata = 2;
    const metadata::EmbedRequest d = detail::demandeIncrustation(photo_, reglages_, QStringLiteral("/x/é.jpg"), 30, 20);
    EXPECT_EQ(d.rights, "© Réglages");
    EXPECT_EQ(d.creator, "Auteur Réglages");
    // The accent checks that the path crosses from QString to std::string as UTF-8.
    EXPECT_EQ(d.targetPath, "/x/é.jpg");
    EXPECT_TRUE(d.stripGps);
    EXPECT_FALSE(d.noMetadata);
    EXPECT_EQ(d.resolutionPpp, 300);
    EXPECT_EQ(d.width, 30);
}

// A rename that fails must leave the exported image as it was: the new
// content replaces it in one step or not at all.
TEST_F(Incrustation, AFailedReplacementLeavesTheOutputWhole) {
    const QString sortie = sortieJpeg();
    const QByteArray avant = lireOctets(sortie);
    {
        // Lives only within these braces. While it does, the replacement of a file by its
        // neighbour with this suffix fails; once it is gone, renames work again, as the last
        // insertion of this test requires.
        RenommageEchoue echec(".iiometa");
        EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 600, 400, false),
                  QStringLiteral("Métadonnées non recopiées\u00a0: remplacement du fichier impossible."));
    }
    EXPECT_EQ(lireOctets(sortie), avant);
    EXPECT_FALSE(QFile::exists(sortie + ".iiometa"));

    const std::string bloc = blocIptcPhotoshop("Titre", "", "", "");
    std::string message;
    {
        RenommageEchoue echec(".iptctmp");
        EXPECT_FALSE(incrusterIptcJpeg(sortie.toStdString(), bloc, &message));
    }
    // This lower-level function gives the bare reason, without the opening words that the
    // embedding puts in front of its own messages.
    EXPECT_EQ(message, "remplacement du fichier pour l'IPTC impossible");
    EXPECT_EQ(lireOctets(sortie), avant);
    EXPECT_FALSE(QFile::exists(sortie + ".iptctmp"));
    // The same block goes in once the rename works, which shows that the failure above came from
    // the rename and not from the block.
    ASSERT_TRUE(incrusterIptcJpeg(sortie.toStdString(), bloc, &message)) << message;
    EXPECT_EQ(scanJpeg(enChaine(lireOctets(sortie))), scanJpeg(enChaine(avant)));
}

TEST_F(Incrustation, TheReadAheadIsReadOnceForEveryRecipeOfAPhoto) {
    // A copy, because the test deletes it to prove that nothing reads it again.
    const QString copie = dir_.filePath(QStringLiteral("copie.jpg"));
    ASSERT_TRUE(QFile::copy(original_, copie));
    metadata::EmbedRequest d = detail::demandeIncrustation(photo_, reglages_, QStringLiteral("x"), 10, 10);
    d.originalPath = copie.toStdString();
    // Names the original explicitly when composing. It must be the file of the outer read-ahead
    // for that one to serve.
    const detail::SourceOriginal source{d.originalPath};
    {
        detail::LectureAnticipeeMetadonnees lecture(d.originalPath, true);
        // An inner read-ahead of another file does not take over.
        detail::LectureAnticipeeMetadonnees interieure(original_.toStdString(), true);
        auto premier = detail::composerMetadonnees(d, &source, nullptr);
        ASSERT_TRUE(premier);
        EXPECT_EQ(metadata::readXmpText(premier->xmp, "tiff:Make"), "Fabricant");
        // The first result is released, so the second cannot owe its data to it.
        premier.reset();
        ASSERT_TRUE(QFile::remove(copie));  // the second recipe no longer reads the file
        auto second = detail::composerMetadonnees(d, &source, nullptr);
        ASSERT_TRUE(second);
        EXPECT_EQ(metadata::readXmpText(second->xmp, "tiff:Make"), "Fabricant");
    }
    // Both read-aheads have ended and the file is gone. Composing still gives a tree, with the
    // catalogue's title but no make, so the data kept in memory did not outlive their scope.
    auto sansLecture = detail::composerMetadonnees(d, &source, nullptr);
    ASSERT_TRUE(sansLecture);
    EXPECT_TRUE(metadata::readXmpText(sansLecture->xmp, "tiff:Make").empty());
    EXPECT_EQ(metadata::readXmpText(sansLecture->xmp, "dc:title"), "Titre catalogue");
}

// exiftool's items of a list tag (a single item comes as a plain value).
QStringList listeJson(const QJsonObject& o, const char* cle) {
    const QJsonValue v = o.value(QString::fromUtf8(cle));
    QStringList l;
    if (v.isArray())
        for (const QJsonValue& x : v.toArray()) l << x.toVariant().toString();
    else if (!v.isUndefined())
        l << v.toVariant().toString();
    // An absent tag gives an empty list, which lets the caller compare "no keywords" like any
    // other result. Going through QVariant turns a keyword that exiftool printed as a number back
    // into text.
    return l;
}

// The catalogue's keywords join the original's in every exported format
// when metadata are copied (leaf names as dc:subject and, in a JPEG, IPTC
// keywords; paths as lr:hierarchicalSubject), and none are written without.
TEST_F(Incrustation, EveryMetadataChoiceWritesTheKeywordsOfItsFormats) {
    const QString exiftoolTrouve = outil("exiftool");
    // The whole test is skipped here, since exiftool is its only reader; there would be nothing
    // left to check.
    if (exiftoolTrouve.isEmpty()) GTEST_SKIP() << "exiftool absent (libimage-exiftool-perl)";
    poserMetadonnees(original_, {{"Xmp.lr.hierarchicalSubject", "Nature|montagne"}});
    // The last path repeats what the original already has, in order to test the merge. The request
    // turns each slash into the vertical bar that lr:hierarchicalSubject uses.
    photo_.keyword_paths = {"Lieux/France/Lyon", "Famille", "Lieux/France", "Nature/montagne"};
    photo_.develop_params = std::string("{}");
    struct Cas {
        const char* nom;
        ExportSettings::Format format;
        int32_t depth;
        const char* extension;
    };
    const std::vector<Cas> formats = {
        {"jpeg", ExportSettings::Jpeg, 8, "jpg"}, {"tiff", ExportSettings::Tiff, 8, "tif"},
        {"tiff 16", ExportSettings::Tiff, 16, "tif"}, {"png", ExportSettings::Png, 8, "png"},
        {"webp", ExportSettings::WebP, 8, "webp"}, {"avif", ExportSettings::Avif, 8, "avif"},
    };
    // The original's subject comes first, then the new leaves in catalogue order. The four paths
    // end in Lyon, Famille, France and montagne; the last is already there, so the list has four
    // entries and not five. The paths below follow the same rule with Nature|montagne.
    const QStringList sujets = {"montagne", "Lyon", "Famille", "France"};
    const QStringList chemins = {"Nature|montagne", "Lieux|France|Lyon", "Famille", "Lieux|France"};
    // Every file written first, each in a folder of its own, then read by one
    // run of exiftool.
    struct Ecrit {
        std::string trace;
        ExportSettings::Format format;
        int32_t choix;
        QString chemin;
    };
    std::vector<Ecrit> ecrits;
    int n = 0;
    for (const Cas& f : formats) {
        for (int32_t choix : {1, 2, 0}) {
            SCOPED_TRACE(std::string(f.nom) + " metadata " + std::to_string(choix));
            reglages_.format = f.format;
            reglages_.depth = f.depth;
            reglages_.metadata = choix;
            // A non-empty text is the reason why this build cannot write the format, so its three
            // choices are passed over.
            if (!detail::refusFormat(f.format).isEmpty()) continue;
            // A folder for each export, because the name comes from the photo: the three choices,
            // and the TIFFs of 8 and 16 bits, would otherwise compete for one file.
            reglages_.destinationDir = dir_.filePath(QStringLiteral("sortie%1").arg(n++));
            ASSERT_TRUE(QDir().mkpath(reglages_.destinationDir));
            const ExportResult r = exportPhoto(photo_, reglages_, nullptr, nullptr);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            EXPECT_TRUE(r.outputPath.endsWith(QString::fromUtf8(f.extension))) << r.outputPath.toStdString();
            // A keyword lost on the way to the AVIF would be reported here, so an empty text is
            // part of the result and not a detail.
            EXPECT_EQ(r.warnings, QString()) << r.warnings.toStdString();
            ecrits.push_back({std::string(f.nom) + " metadata " + std::to_string(choix), f.format, choix, r.outputPath});
        }
    }
    QStringList aLire;
    for (const Ecrit& w : ecrits) aLire << w.chemin;
    const QHash<QString, QJsonObject> lus = exiftoolPlusieurs(aLire);
    for (const Ecrit& w : ecrits) {
        SCOPED_TRACE(w.trace);
        const QJsonObject e = lus.value(w.chemin);
        // A file that exiftool did not report gives an empty object. Without this check the lists
        // expected to be empty would match it by accident.
        ASSERT_FALSE(e.isEmpty());
        EXPECT_FALSE(e.contains(QStringLiteral("ExifTool:Warning"))) << texteJson(e, "ExifTool:Warning").toStdString();
        const bool mots = w.choix != 0;
        EXPECT_EQ(listeJson(e, "XMP-dc:Subject"), mots ? sujets : QStringList());
        EXPECT_EQ(listeJson(e, "XMP-lr:HierarchicalSubject"), mots ? chemins : QStringList());
        // IIM keywords exist in the JPEG alone; the other formats carry the same words in XMP.
        const bool iptc = mots && w.format == ExportSettings::Jpeg;
        EXPECT_EQ(listeJson(e, "IPTC:Keywords"), iptc ? sujets : QStringList());
        if (mots) EXPECT_EQ(texteJson(e, "XMP-dc:Title"), QStringLiteral("Titre catalogue"));
    }
}

// Without keywords in the catalogue, the original's stay as they were.
TEST_F(Incrustation, WithoutCatalogueKeywordsTheOriginalsStay) {
    metadata::EmbedRequest d = detail::demandeIncrustation(photo_, reglages_, QStringLiteral("x.jpg"), 10, 10);
    EXPECT_TRUE(d.keywords.empty());
    EXPECT_TRUE(d.hierarchicalKeywords.empty());
    const QString sortie = sortieJpeg();
    EXPECT_EQ(detail::incrusterMetadonneesDansFichier(photo_, reglages_, sortie, 600, 400, false), QString());
    const auto m = lireTout(sortie);
    EXPECT_EQ(m.at("Xmp.dc.subject"), "montagne");
    // The original had this word in XMP only. It reaches IIM because the block is filled from the
    // merged subjects, even when the request brings none.
    EXPECT_EQ(m.at("Iptc.Application2.Keywords"), "montagne");
    EXPECT_EQ(m.count("Xmp.lr.hierarchicalSubject"), 0u);
    // A path's leaf named twice is one subject; each path stays.
    photo_.keyword_paths = {"A/b", "C/b", "montagne"};
    d = detail::demandeIncrustation(photo_, reglages_, QStringLiteral("x.jpg"), 10, 10);
    // Two paths end in b and give one keyword. The word montagne stays in the request although the
    // original has it too: the request knows only the catalogue, and duplicates with the original
    // are dropped at the merge.
    EXPECT_EQ(d.keywords, (std::vector<std::string>{"b", "montagne"}));
    EXPECT_EQ(d.hierarchicalKeywords, (std::vector<std::string>{"A|b", "C|b", "montagne"}));
}

TEST(IptcIim, TheBlockHoldsItsDatasetsInOrder) {
    const std::string bloc = blocIptcPhotoshop("Titre", "Légende", "Droits", "Auteur");
    ASSERT_GE(bloc.size(), 26u);
    // The explicit length is needed because the expected header contains zero bytes, at which a
    // plain literal would stop.
    EXPECT_EQ(bloc.substr(0, 26).substr(0, 22), std::string("Photoshop 3.0\0" "8BIM\x04\x04\0\0", 22));
    // Photoshop resources are padded to an even size, so a payload of odd length is followed by
    // one more byte.
    EXPECT_EQ(bloc.size() % 2, 0u);
    const auto d = datasets(bloc);
    ASSERT_EQ(d.size(), 6u);
    // Two service datasets lead: 1:90 declares the character set and 2:0 the record version. Then
    // come title, by-line, rights and caption by rising number, which is not the order of the
    // arguments: title, caption, rights, creator.
    const std::vector<std::pair<int, int>> ordre = {{1, 90}, {2, 0}, {2, 5}, {2, 80}, {2, 116}, {2, 120}};
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(std::make_pair(d[i].record, d[i].dataset), ordre[i]);
    EXPECT_EQ(d[0].valeur, "\x1B%G");
    EXPECT_EQ(d[1].valeur, std::string("\0\x04", 2));
    EXPECT_EQ(d[3].valeur, "Auteur");
    EXPECT_EQ(d[5].valeur, "Légende");
    // Without any text there is no block at all, not one reduced to its two leading datasets. One
    // text gives three datasets, as the next line checks.
    EXPECT_TRUE(blocIptcPhotoshop("", "", "", "").empty());
    EXPECT_EQ(datasets(blocIptcPhotoshop("", "", "Droits", "")).size(), 3u) << "empty values are left out";
}

TEST(IptcIim, ALongCaptionIsCutToTheDatasetLimit) {
    const std::string legende(40000, 'a');
    const auto d = datasets(blocIptcPhotoshop("T", legende, "", ""));
    ASSERT_EQ(d.size(), 4u);
    // 32767 is the most a plain dataset length can say, since its top bit marks an extended one.
    EXPECT_EQ(d[3].valeur, std::string(32767, 'a'));
    // A cut never splits a character.
    std::string accents;
    while (accents.size() < 40000) accents += "é";
    const auto e = datasets(blocIptcPhotoshop("", accents, "", ""));
    ASSERT_EQ(e.size(), 3u);
    // "é" takes two bytes in UTF-8. The limit of 32767 would fall in the middle of one, so the cut
    // goes back a byte.
    EXPECT_EQ(e[2].valeur.size(), 32766u);
    EXPECT_TRUE(utf8Valide(e[2].valeur));
}

// Four long values together cannot fit one APP13 segment: the longest give
// way, on character boundaries, until the block fits.
TEST(IptcIim, ABlockTooLongForOneSegmentIsCutToFit) {
    std::string accents;
    while (accents.size() < 30000) accents += "é";
    const std::string courte = "Titre court";
    // Three texts of about 30000 bytes each make some 90000 bytes, while a JPEG segment holds
    // 65533 after its own two length bytes.
    const std::string bloc = blocIptcPhotoshop(courte, accents, accents + "zz", accents);
    EXPECT_LE(bloc.size(), kChargeSegmentJpegMax);
    // The lower bound keeps the cut from being wasteful. The few bytes allowed cover cuts moved
    // back to a character boundary and the even size.
    EXPECT_GE(bloc.size(), kChargeSegmentJpegMax - 8);
    const auto d = datasets(bloc);
    ASSERT_EQ(d.size(), 6u);
    EXPECT_EQ(d[2].valeur, courte) << "the short value is whole";
    for (const Dataset& x : d) EXPECT_TRUE(utf8Valide(x.valeur));
    // A return and not a skip: the checks on the block itself have already run and should count.
    if (!qtEcrit("jpeg")) return;
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("long.jpg"));
    ecrireOctets(chemin, jpegQt(64, 48));
    std::string message;
    ASSERT_TRUE(incrusterIptcJpeg(chemin.toStdString(), bloc, &message)) << message;
    EXPECT_FALSE(QImage(chemin).isNull());
    const QJsonObject e = exiftool(chemin);
    if (!e.isEmpty()) {
        EXPECT_EQ(texteJson(e, "IPTC:ObjectName"), QString::fromStdString(courte));
        EXPECT_FALSE(e.contains(QStringLiteral("ExifTool:Warning"))) << texteJson(e, "ExifTool:Warning").toStdString();
    }
}

// Over-long values share the segment: each one above a common length is cut
// to it, so no field vanishes and the short ones stay whole.
TEST(IptcIim, EveryFieldKeepsItsShareOfAFullSegment) {
    std::string accents;
    while (accents.size() < 40000) accents += "é";
    const std::string a40(40000, 'a'), a25(25000, 'b');
    struct Cas {
        // The texts are in the order of the block's arguments, with a name for the trace.
        const char* nom;
        std::string titre, legende, droits, auteur;
    };
    const std::vector<Cas> cas = {
        {"four 40 KB values", a40, a40, a40, a40},
        {"four accented values", accents, accents, accents, accents},
        {"one short, three long", "Titre", a40, accents, a25},
        {"two long, two short", a40, "Légende", "Droits", accents},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string bloc = blocIptcPhotoshop(c.titre, c.legende, c.droits, c.auteur);
        EXPECT_LE(bloc.size(), kChargeSegmentJpegMax);
        // With 65533 bytes, minus 26 for the header, 30 for six dataset headers and 5 for the two
        // leading values, 65472 remain. Four long texts then get about 16368 bytes each.
        EXPECT_GE(bloc.size(), kChargeSegmentJpegMax - 16) << "the segment is used, not wasted";
        const auto d = datasets(bloc);
        ASSERT_EQ(d.size(), 6u) << "every field survives";
        // In dataset order: title, by-line, rights, caption.
        const std::string* source[4] = {&c.titre, &c.auteur, &c.droits, &c.legende};
        std::size_t niveau = 0;
        // The longest text left in the block stands for the common length. Where two are short, as
        // "Légende" with 8 bytes and "Droits" with 6, the long ones share the remainder and reach
        // about 32729.
        for (int i = 0; i < 4; ++i) niveau = std::max(niveau, d[2 + i].valeur.size());
        for (int i = 0; i < 4; ++i) {
            const std::string& v = d[2 + i].valeur;
            EXPECT_TRUE(utf8Valide(v));
            // A text is cut at its end only, so what remains must be the beginning of the source.
            EXPECT_EQ(v, source[i]->substr(0, v.size()));
            // A value is whole, or cut to within one character of the common length.
            if (v.size() != source[i]->size()) EXPECT_GE(v.size() + 3, niveau) << "dataset " << d[2 + i].dataset;
        }
    }
    // Read back from a written file: all four IPTC fields are there.
    if (!qtEcrit("jpeg")) return;
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("quatre.jpg"));
    ecrireOctets(chemin, jpegQt(64, 48));
    std::string message;
    ASSERT_TRUE(incrusterIptcJpeg(chemin.toStdString(), blocIptcPhotoshop(a40, accents, a40, a40), &message)) << message;
    const auto lu = lireTout(chemin);
    for (const char* cle : {"Iptc.Application2.ObjectName", "Iptc.Application2.Byline", "Iptc.Application2.Copyright",
                            "Iptc.Application2.Caption"}) {
        SCOPED_TRACE(cle);
        ASSERT_TRUE(lu.count(cle));
        // Just under the 16368 bytes or so of an equal share, so a field sacrificed to the others
        // would fail here.
        EXPECT_GT(lu.at(cle).size(), 16000u);
    }
}

// Keywords are datasets 2:25, in order after the title, each cut to the IIM
// limit on a character boundary; many of them share the segment with long
// texts, keeping at least half of it.
TEST(IptcIim, KeywordsAreDatasetsOfTheirOwnWithinTheSegment) {
    std::string long70;
    while (long70.size() < 70) long70 += "é";
    // Seven datasets: the two leading ones, the title, three keywords and the by-line. The empty
    // keyword is dropped, not written with length zero.
    const auto d = datasets(blocIptcPhotoshop("Titre", "", "", "Auteur", {"mer", "", long70, "ciel"}));
    ASSERT_EQ(d.size(), 7u);
    const std::vector<std::pair<int, int>> ordre = {{1, 90}, {2, 0}, {2, 5}, {2, 25}, {2, 25}, {2, 25}, {2, 80}};
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_EQ(std::make_pair(d[i].record, d[i].dataset), ordre[i]);
    EXPECT_EQ(d[3].valeur, "mer");
    // 35 times "é" is 70 bytes; the IIM limit for a keyword is 64, which holds exactly 32 of them.
    EXPECT_EQ(d[4].valeur.size(), 64u);
    EXPECT_TRUE(utf8Valide(d[4].valeur));
    EXPECT_EQ(d[5].valeur, "ciel");
    EXPECT_EQ(datasets(blocIptcPhotoshop("", "", "", "", {"seul"})).size(), 3u) << "keywords alone make a block";
    // Empty keywords count as none, so they do not make a block on their own.
    EXPECT_TRUE(blocIptcPhotoshop("", "", "", "", {"", ""}).empty());

    std::vector<std::string> milliers;
    // Together these take about 100000 bytes with their headers, more than any segment holds. Some
    // must be left out in both cases below.
    for (int i = 0; i < 6000; ++i) milliers.push_back("mot-cle-" + std::to_string(i));
    const std::string a40(40000, 'a');
    struct Cas {
        const char* nom;
        std::string legende;
        std::size_t motsMin;  // bytes of 2:25 datasets at least
    };
    // The margin of 80 covers the other datasets, 60 bytes with these short texts, and a last
    // keyword that no longer fits, at most 17 bytes. The long caption leaves keywords half of the
    // payload, with the same margin.
    for (const Cas& c : {Cas{"short texts", "Légende", kChargeSegmentJpegMax - 26 - 80},
                         Cas{"a long caption", a40, (kChargeSegmentJpegMax - 26) / 2 - 80}}) {
        SCOPED_TRACE(c.nom);
        const std::string bloc = blocIptcPhotoshop("Titre", c.legende, "Droits", "Auteur", milliers);
        EXPECT_LE(bloc.size(), kChargeSegmentJpegMax);
        const auto e = datasets(bloc);
        std::size_t mots = 0, octetsMots = 0;
        for (const Dataset& x : e)
            if (x.dataset == 25) {
                // The index grows with each keyword found, so one skipped in the middle would
                // shift the comparison and fail at once.
                EXPECT_EQ(x.valeur, milliers[mots]) << "in order, none skipped";
                ++mots, octetsMots += 5 + x.valeur.size();
            }
        EXPECT_GE(octetsMots, c.motsMin);
        EXPECT_LT(mots, milliers.size());
        // The caption has the highest number and comes last. The keywords must not push it out,
        // even when it is the text that gives way.
        EXPECT_EQ(e.back().dataset, 120) << "the caption keeps a part";
        EXPECT_FALSE(e.back().valeur.empty());
    }
}

TEST(IptcIim, AnExistingPhotoshopBlockIsKeptAsItIs) {
    if (!qtEcrit("jpeg")) GTEST_SKIP() << "pas d'écrivain JPEG dans Qt";
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("ps.jpg"));
    ecrireOctets(chemin, jpegQt(64, 48));
    std::string message;
    ASSERT_TRUE(incrusterIptcJpeg(chemin.toStdString(), blocIptcPhotoshop("Premier", "", "", ""), &message));
    const QByteArray avant = lireOctets(chemin);
    // Returns true although nothing is written: finding a block already there is an accepted
    // outcome and not an error. The bytes and the single APP13 below prove that "Second" went
    // nowhere.
    EXPECT_TRUE(incrusterIptcJpeg(chemin.toStdString(), blocIptcPhotoshop("Second", "", "", ""), &message));
    EXPECT_EQ(lireOctets(chemin), avant);
    const auto marqueurs = marqueursJpeg(enChaine(avant));
    EXPECT_EQ(std::count(marqueurs.begin(), marqueurs.end(), 0xED), 1);
}

TEST(IptcIim, InsertionRefusals) {
    detail::Assemblage sortie;
    std::string message;
    struct Cas {
        std::string jpeg;
        const char* attendu;
    };
    const std::vector<Cas> cas = {
        {"", "le fichier exporté n'est pas un JPEG"},
        {"\xFF\xD8\xFF", "le fichier exporté n'est pas un JPEG"},
        {"GIF89a.....", "le fichier exporté n'est pas un JPEG"},
        {std::string("\xFF\xD8\xFF\xE0\x40\x00\x00\x00", 8), "structure JPEG inattendue pour l'IPTC"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.attendu);
        // The last case announces a segment of 0x4000 bytes in a file of 8, so the walk would
        // leave the file. The others lack the start of a JPEG or are too short to have one.
        EXPECT_EQ(detail::insererIptcJpeg(c.jpeg, "bloc", sortie, &message), detail::InsertionIptc::Echec);
        EXPECT_EQ(message, c.attendu);
    }
    // Right after SOI when nothing leads.
    const std::string nu = std::string("\xFF\xD8\xFF\xDB\x00\x02rest", 10);
    ASSERT_EQ(detail::insererIptcJpeg(nu, "BL", sortie, &message), detail::InsertionIptc::Inseree);
    // The segment length is 4: its own two bytes and the two of "BL". The literal is split before
    // "BL" because B is a hexadecimal digit and would be taken into the escape. The result also
    // shows that the refused cases left nothing in the shared output.
    EXPECT_EQ(sortie.enChaine(), std::string("\xFF\xD8\xFF\xED\x00\x04" "BL" "\xFF\xDB\x00\x02rest", 16));
    // A segment length below 2 ends the walk: the block goes before it, never inside it.
    detail::Assemblage avantCasse;
    // SOI takes 2 bytes and the JFIF segment 18, which places the APP1 with the impossible length
    // 1 at offset 20. The new segment is expected exactly there.
    const std::string casse = std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xE1\x00\x01zz", 26);
    ASSERT_EQ(detail::insererIptcJpeg(casse, "BL", avantCasse, &message), detail::InsertionIptc::Inseree);
    EXPECT_EQ(avantCasse.enChaine().substr(20, 4), std::string("\xFF\xED\x00\x04", 4));
    // The path does not exist, so success proves that an empty block returns before the file is
    // opened. The next call has content and must fail on reading.
    EXPECT_TRUE(incrusterIptcJpeg("/nulle/part.jpg", "", &message)) << "an empty block does nothing";
    EXPECT_FALSE(incrusterIptcJpeg("/nulle/part.jpg", "bloc", &message));
    EXPECT_EQ(message, "fichier exporté illisible pour l'IPTC");
}

TEST_F(Incrustation, AvifWarningNamesWhatTheFileLostInOrder) {
    const QString avifenc = outil("avifenc");
    if (avifenc.isEmpty()) GTEST_SKIP() << "avifenc absent (libavif-bin)";
    const QString png = dir_.filePath(QStringLiteral("source.png"));
    ecrireOctets(png, encoderQt(imageEssai(64, 48), "png"));
    // A complete packet around the given properties, so that the files differ in those properties
    // and in nothing else.
    auto paquetAvec = [](const char* proprietes) {
        return QByteArray(
                   "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                   "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">") +
               proprietes + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    };
    const QByteArray titre = "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">T</rdf:li></rdf:Alt></dc:title>";
    const QByteArray tout = titre + "<dc:creator><rdf:Seq><rdf:li>Ana</rdf:li></rdf:Seq></dc:creator>"
                                    "<dc:subject><rdf:Bag><rdf:li>mer</rdf:li></rdf:Bag></dc:subject>";
    // Makes a real AVIF with avifenc. The packet file is reused by each call, which is fine
    // because the encoder has finished when the call returns.
    auto avifAvec = [&](const QByteArray& paquet, const char* nom) {
        const QString xmp = dir_.filePath(QStringLiteral("p.xmp"));
        ecrireOctets(xmp, paquet);
        const QString avif = dir_.filePath(QString::fromUtf8(nom));
        const Sortie s = lancer(avifenc, {"--xmp", xmp, png, avif});
        EXPECT_EQ(s.code, 0) << s.erreurs.toStdString();
        return avif;
    };
    const QString pauvre = avifAvec(paquetAvec(titre), "pauvre.avif");
    const QString riche = avifAvec(paquetAvec(tout), "riche.avif");
    // The first argument is what was asked for, the second is the file examined. The poor file has
    // only the title, so creator and subject are named, in a fixed order and in the user's words.
    EXPECT_EQ(avertissementMetadonneesAvif(paquetAvec(tout), pauvre),
              QStringLiteral("Métadonnées non appliquées dans le fichier AVIF\u00a0: auteur, mots-clés."));
    EXPECT_EQ(avertissementMetadonneesAvif(paquetAvec(tout), riche), QString());
    // With an empty packet, or one that is not XMP, nothing was asked for and nothing can be
    // missing.
    EXPECT_EQ(avertissementMetadonneesAvif(QByteArray(), pauvre), QString());
    EXPECT_EQ(avertissementMetadonneesAvif("pas du XMP", pauvre), QString());
    // A file that cannot be read counts as having lost all that the packet asked for, here the
    // title.
    EXPECT_EQ(avertissementMetadonneesAvif(paquetAvec(titre), dir_.filePath(QStringLiteral("absent.avif"))),
              QStringLiteral("Métadonnées non appliquées dans le fichier AVIF\u00a0: titre."));
}

TEST_F(Incrustation, TheAvifPacketCarriesTheRequest) {
    metadata::EmbedRequest d = detail::demandeIncrustation(photo_, reglages_, QStringLiteral("x.avif"), 600, 400);
    // Set by hand, since building the request from the photo and settings takes no generative
    // flag.
    d.digitalSourceType = kSourceGenerative;
    QString message;
    const QByteArray paquet = detail::paquetXmpAvif(d, &message);
    ASSERT_FALSE(paquet.isEmpty()) << message.toStdString();
    EXPECT_TRUE(paquet.startsWith("<?xpacket begin="));
    for (const char* attendu : {"Titre catalogue", "Ana Lumière", "Fabricant", "compositeWithTrainedAlgorithmicMedia"})
        EXPECT_TRUE(paquet.contains(attendu)) << attendu;
    d.originalPath = dir_.filePath(QStringLiteral("absent.cr2")).toStdString();
    EXPECT_TRUE(detail::paquetXmpAvif(d, &message).isEmpty());
    // The bare reason again, and an empty packet with it.
    EXPECT_EQ(message, QStringLiteral("original illisible"));
    // With noMetadata the absent original no longer matters: the packet is made without it and
    // carries the mention alone.
    d.noMetadata = true;
    message.clear();
    const QByteArray mention = detail::paquetXmpAvif(d, &message);
    EXPECT_TRUE(mention.contains("compositeWithTrainedAlgorithmicMedia"));
    EXPECT_FALSE(mention.contains("Titre catalogue"));
}

// For a RAW file libexiv2 cannot open, LibRaw's capture data stand in.
TEST(IncrustationRaw, LibRawGivesTheCaptureDataOfARaw) {
    const std::string crw = ARL_TESTDATA_DIR "/raw/Canon_EOS_D30.CRW";
    if (!QFile::exists(QString::fromStdString(crw))) GTEST_SKIP() << "test material absent: " << crw;
    const auto lu = detail::metadonneesRaw(crw);
    ASSERT_TRUE(lu);
    const auto arbre = metadata::treeFromOriginal(*lu);
    EXPECT_EQ(metadata::readXmpText(arbre->xmp, "tiff:Make"), "Canon");
    EXPECT_EQ(metadata::readXmpText(arbre->xmp, "tiff:Model"), "EOS D30");
    // LibRaw gives plain numbers, written here as fractions in tenths: 56/10 is f/5.6 and 50/10 is
    // five seconds.
    EXPECT_EQ(metadata::readXmpText(arbre->xmp, "exif:FNumber"), "56/10");
    EXPECT_EQ(metadata::readXmpText(arbre->xmp, "exif:ExposureTime"), "50/10");
    // A file that is not a RAW gives no value, rather than an empty set of metadata.
    EXPECT_FALSE(detail::metadonneesRaw(ARL_TESTDATA_DIR "/raw/SOURCE.md"));
    // A CR3 whose boxes libexiv2 refuses still gives LibRaw's capture data.
    const std::string cr3 = ARL_TESTDATA_DIR "/raw/metadata-only/exiftool_CanonRaw.cr3";
    if (QFile::exists(QString::fromStdString(cr3))) {
        // The condition that makes the case useful: if libexiv2 could open this file, the fallback
        // to LibRaw would not be exercised.
        ASSERT_FALSE(metadata::readOriginalMetadata(cr3, nullptr));
        const auto parLibRaw = detail::lireMetadonneesOriginal(cr3);
        ASSERT_TRUE(parLibRaw);
        EXPECT_EQ(metadata::readXmpText(metadata::treeFromOriginal(*parLibRaw)->xmp, "tiff:Model"), "EOS M50");
    }
    // libexiv2 reads this one itself, CIFF maker notes included.
    const auto complet = detail::lireMetadonneesOriginal(crw);
    ASSERT_TRUE(complet);
    // More entries than LibRaw alone supplies, which shows that libexiv2 is preferred whenever it
    // can read the file.
    EXPECT_GT(complet->exif.count(), lu->exif.count());
}

// Export tasks embed at once, each with its read-ahead (also run under
// ThreadSanitizer, see docs/ARCHITECTURE.md).
TEST_F(Incrustation, FourTasksEmbedFiftyFilesEachWithReadAhead) {
    constexpr int kTaches = 4, kFichiers = 50;
    const QByteArray jpeg = jpegQt(96, 64);
    std::vector<QString> originaux;
    for (int t = 0; t < kTaches; ++t) {
        originaux.push_back(dir_.filePath(QStringLiteral("orig-%1.jpg").arg(t)));
        // An original for each task, so that a read-ahead picked up by the wrong thread would be
        // for another file.
        ASSERT_TRUE(QFile::copy(original_, originaux.back()));
    }
    // The threads only count their failures; the check is made once, after the join.
    std::atomic<int> echecs{0};
    std::vector<std::thread> taches;
    for (int t = 0; t < kTaches; ++t)
        taches.emplace_back([&, t] {
            for (int i = 0; i < kFichiers; ++i) {
                PhotoRecord p = photo_;
                p.file_path = originaux[std::size_t(t)].toStdString();
                // Unique in the whole run: a title from another task or another turn is recognised
                // when the files are read back.
                p.title = "Titre " + std::to_string(t) + "-" + std::to_string(i);
                const QString sortie = dir_.filePath(QStringLiteral("s-%1-%2.jpg").arg(t).arg(i));
                QFile f(sortie);
                if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size()) ++echecs;
                // Closed before embedding, because the bytes may still be in the file's buffer
                // until then.
                f.close();
                // A new one for each file, alive until the end of the turn, so the 200 embeddings
                // also create and end 200 read-aheads across the threads.
                detail::LectureAnticipeeMetadonnees lecture(p.file_path, true);
                if (!detail::incrusterMetadonneesDansFichier(p, reglages_, sortie, 96, 64, false).isEmpty()) ++echecs;
            }
        });
    for (std::thread& t : taches) t.join();
    EXPECT_EQ(echecs.load(), 0);
    for (int t = 0; t < kTaches; ++t)
        for (int i = 0; i < kFichiers; i += 7) {
            const auto m = lireTout(dir_.filePath(QStringLiteral("s-%1-%2.jpg").arg(t).arg(i)));
            EXPECT_EQ(m.at("Iptc.Application2.ObjectName"), "Titre " + std::to_string(t) + "-" + std::to_string(i));
            EXPECT_EQ(m.at("Exif.Image.Make"), "Fabricant");
        }
}

}  // namespace
}  // namespace vantorel::exporter
