// The 16-bit TIFF written in one pass: the file Qt's writer and the metadata
// rewrite made before it, tag for tag and pixel for pixel, for every
// metadata choice and picture shape; its refusals.

#include "export/tiff_writer.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <vector>

#include "export/export_photo.h"
#include "export/icc_embedding.h"
#include "export/metadata_embedding.h"
#include "export/output_render.h"
#include "export/transfert_sortie.h"
#include "metadata/embedding.h"
#include "tests/export/metadata_test_support.h"

namespace vantorel::exporter {
namespace {

using namespace vantorel::testexport;

// One entry of a first directory: type, count and value bytes.
struct EntreeTiff {
    uint16_t type = 0;
    uint32_t nombre = 0;
    std::string valeur;
    bool operator==(const EntreeTiff&) const = default;
};

uint32_t tuLu32(const std::string& s, std::size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t tuLu16(const std::string& s, std::size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// The first directory of a little-endian TIFF, by tag.
std::map<uint16_t, EntreeTiff> repertoireTiff(const std::string& f) {
    std::map<uint16_t, EntreeTiff> m;
    if (f.size() < 8 || f.compare(0, 2, "II") != 0) return m;
    const std::size_t ifd = tuLu32(f, 4);
    const uint16_t n = tuLu16(f, ifd);
    for (uint16_t i = 0; i < n; ++i) {
        const std::size_t at = ifd + 2 + 12 * std::size_t(i);
        EntreeTiff e{tuLu16(f, at + 2), tuLu32(f, at + 4), {}};
        static const std::map<uint16_t, std::size_t> tailles = {{1, 1}, {2, 1}, {3, 2}, {4, 4}, {5, 8}, {7, 1}};
        const std::size_t octets = tailles.at(e.type) * e.nombre;
        e.valeur = octets <= 4 ? f.substr(at + 8, octets) : f.substr(tuLu32(f, at + 8), octets);
        m[tuLu16(f, at)] = e;
    }
    return m;
}

// The values of a SHORT or LONG entry.
std::vector<uint32_t> valeursTiff(const EntreeTiff& e) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < e.nombre; ++i) v.push_back(e.type == 3 ? tuLu16(e.valeur, 2 * i) : tuLu32(e.valeur, 4 * i));
    return v;
}

// The strips' bytes end to end.
std::string pixelsTiff(const std::string& f) {
    const auto d = repertoireTiff(f);
    if (!d.count(273) || !d.count(279)) return {};
    const std::vector<uint32_t> offsets = valeursTiff(d.at(273)), comptes = valeursTiff(d.at(279));
    std::string p;
    for (std::size_t i = 0; i < offsets.size() && i < comptes.size(); ++i) p += f.substr(offsets[i], comptes[i]);
    return p;
}

// Same tags, types, counts and values but for the strip offsets, and the
// same pixels.
void memeTiff(const std::string& attendu, const std::string& obtenu) {
    auto a = repertoireTiff(attendu), b = repertoireTiff(obtenu);
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(b.count(273), 1u);
    EXPECT_EQ(a.at(273).nombre, b.at(273).nombre);
    EXPECT_EQ(pixelsTiff(attendu), pixelsTiff(obtenu));
    EXPECT_EQ(pixelsTiff(obtenu).size(), std::size_t(6) * tuLu16(a.at(256).valeur, 0) * tuLu16(a.at(257).valeur, 0));
    // The offsets of the strips and of the EXIF and GPS directories move
    // with the layout; what they point at counts (and is compared by the
    // callers through libexiv2).
    for (auto* m : {&a, &b})
        for (uint16_t tag : {273, 34665, 34853}) m->erase(tag);
    for (const auto& [tag, e] : a) {
        const auto it = b.find(tag);
        if (it == b.end())
            ADD_FAILURE() << "tag " << tag << " manque";
        else
            EXPECT_TRUE(it->second == e) << "tag " << tag << " : type " << it->second.type << " au lieu de " << e.type
                                         << ", " << it->second.nombre << " valeurs au lieu de " << e.nombre;
    }
    for (const auto& [tag, _] : b)
        if (a.count(tag) == 0) ADD_FAILURE() << "tag " << tag << " en trop";
}

// What libexiv2 reads in a file: every key and its text.
std::map<std::string, std::string> lireToutTiff(const QString& chemin) {
    std::map<std::string, std::string> m;
    auto lock = metadata::lockExiv2();
    auto image = Exiv2::ImageFactory::open(chemin.toStdString());
    image->readMetadata();
    for (const auto& d : image->exifData()) m[d.key()] = d.toString();
    for (const auto& d : image->iptcData()) m[d.key()] = d.toString();
    for (const auto& d : image->xmpData()) m[d.key()] = d.toString();
    return m;
}

// The same keys with the same texts, each difference named.
void memesCles(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    for (const auto& [cle, texte] : a) {
        const auto it = b.find(cle);
        if (it == b.end())
            ADD_FAILURE() << cle << " manque";
        else
            EXPECT_EQ(it->second, texte) << cle;
    }
    for (const auto& [cle, _] : b)
        if (a.count(cle) == 0) ADD_FAILURE() << cle << " en trop";
}

// A 16-bit picture with every sample distinct across rows and channels.
QImage image16Essai(int w, int h) {
    QImage im(w, h, QImage::Format_RGBX64);
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<uint16_t*>(im.scanLine(y));
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = uint16_t(x * 37 + y * 11);
            p[1] = uint16_t(65535 - x * 13 - y);
            p[2] = uint16_t((x ^ y) * 257);
            p[3] = 0xFFFF;
        }
    }
    im.setColorSpace(QColorSpace::AdobeRgb);
    return im;
}

std::string ecrireTiffEssai(const QImage& image, const std::string& bloc, const QString& chemin) {
    const int fd = ::open(chemin.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    QString raison;
    EXPECT_TRUE(detail::ecrireTiff16(fd, image, bloc, &raison)) << raison.toStdString();
    ::close(fd);
    return enChaine(lireOctets(chemin));
}

class TiffUnePasse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (!qtEcrit("jpeg") || !qtEcrit("tiff")) GTEST_SKIP() << "pas d'écrivain JPEG ou TIFF dans Qt";
        original_ = dir_.filePath("IMG_0042.jpg");
        ecrireOctets(original_, jpegQt(64, 48));
        poserMetadonnees(original_, {{"Exif.Image.Make", "Fabricant"},
                                     {"Exif.Image.Model", "Boitier X1"},
                                     {"Exif.Image.Software", "Firmware 1.2"},
                                     {"Exif.Photo.DateTimeOriginal", "2023:07:14 10:20:30"},
                                     {"Exif.Photo.FNumber", "28/10"},
                                     {"Exif.Photo.ExposureTime", "1/250"},
                                     {"Exif.Photo.LensModel", "Objectif 35"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                     {"Exif.GPSInfo.GPSLatitude", "45/1 45/1 0/1"},
                                     {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                     {"Exif.GPSInfo.GPSLongitude", "4/1 49/1 0/1"},
                                     {"Iptc.Application2.City", "Lyon"},
                                     {"Xmp.dc.subject", "montagne"},
                                     {"Xmp.photoshop.Country", "France"}});
        photo_.file_path = original_.toStdString();
        photo_.file_name = "IMG_0042.jpg";
        photo_.title = "Titre catalogue";
        photo_.caption = "Légende du soir";
        photo_.copyright = "© 2024 Ana";
        photo_.creator = "Ana Lumière";
        reglages_.format = ExportSettings::Tiff;
        reglages_.depth = 16;
        reglages_.profile = 2;
        reglages_.resolutionPpp = 300;
    }

    QTemporaryDir dir_;
    QString original_;
    PhotoRecord photo_;
    ExportSettings reglages_;
};

// The former road: Qt's TIFF, then its metadata rewritten in memory; the
// new one: the block, then the writer. Same file content, same warnings.
TEST_F(TiffUnePasse, TheFileOfQtsWriterAndTheRewrite) {
    struct Cas {
        const char* nom;
        int32_t metadata;
        bool generative;
        bool originalAbsent;
        bool gps;  // GPS directory expected
    };
    const std::vector<Cas> cas = {
        {"tout", 1, false, false, true},
        {"sans lieux", 2, false, false, false},
        {"rien", 0, false, false, false},
        {"rien, retouche generative", 0, true, false, false},
        {"tout, retouche generative", 1, true, false, true},
        {"original absent", 1, false, true, false},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        PhotoRecord photo = photo_;
        if (c.originalAbsent) photo.file_path = dir_.filePath("absent.jpg").toStdString();
        reglages_.metadata = c.metadata;
        QImage image = image16Essai(97, 41);
        detail::poserResolution(image, reglages_.resolutionPpp);
        const QString chemin = dir_.filePath(QStringLiteral("sortie%1.tif.arl-tmp").arg(n++));

        std::string ancien = enChaine(encoderQt(image, "tiff"));
        QString avisAncien;
        if (c.metadata != 0 || c.generative)
            avisAncien = detail::incrusterMetadonneesEnMemoire(photo, reglages_, chemin, 97, 41, c.generative, ancien);

        std::string bloc;
        const QString avis = detail::blocMetadonneesTiff(photo, reglages_, chemin, 97, 41, c.generative, bloc);
        EXPECT_EQ(avis, avisAncien);
        EXPECT_EQ(bloc.empty(), (c.metadata == 0 && !c.generative) || c.originalAbsent);
        const std::string nouveau = ecrireTiffEssai(image, bloc, chemin);
        memeTiff(ancien, nouveau);

        // What a reader of metadata finds: the same keys and texts.
        ecrireOctets(chemin + ".ancien", enOctets(ancien));
        std::map<std::string, std::string> a = lireToutTiff(chemin + ".ancien"), b = lireToutTiff(chemin);
        for (const char* decalage : {"Exif.Image.StripOffsets", "Exif.Image.ExifTag", "Exif.Image.GPSTag"}) {
            EXPECT_EQ(a.count(decalage), b.count(decalage)) << decalage;
            a.erase(decalage);
            b.erase(decalage);
        }
        memesCles(a, b);
        EXPECT_EQ(b.count("Exif.GPSInfo.GPSLatitude"), c.gps ? 1u : 0u);
        if (c.generative) {
            EXPECT_EQ(b["Xmp.iptcExt.DigitalSourceType"], kSourceGenerative);
        }
        if (c.metadata == 1 && !c.originalAbsent) {
            EXPECT_EQ(b["Exif.Image.Make"], "Fabricant");
            EXPECT_EQ(b["Exif.Photo.FNumber"], "28/10");
            EXPECT_EQ(b["Xmp.dc.format"], "image/tiff");
        }
        // libtiff and Qt read it as the picture written.
        const QImage relu(chemin, "tiff");
        ASSERT_FALSE(relu.isNull());
        EXPECT_EQ(relu.convertToFormat(QImage::Format_RGBX64), image);
        EXPECT_EQ(relu.colorSpace(), image.colorSpace());
    }
}

// Without metadata: the tags Qt's writer sets, for strips of one row or
// many, byte counts that fit shorts or not, and every resolution unit.
TEST_F(TiffUnePasse, TheTagsOfQtsWriterForEveryShape) {
    struct Cas {
        int w, h, dpm;
        uint32_t lignesParBande;
    };
    const std::vector<Cas> cas = {
        {1, 1, 11811, 1365},     // one strip of one row, libtiff's height kept
        {70, 45, 11811, 19},     // several rows a strip, a short last strip
        {1365, 3, 10000, 1},     // 8190-byte rows: one a strip; dots per centimetre
        {11000, 2, 3780, 1},     // 66000-byte strips: their counts are longs
        {3, 2000, 0, 455},       // a zero resolution
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        QImage image = image16Essai(c.w, c.h);
        image.setDotsPerMeterX(c.dpm);
        image.setDotsPerMeterY(c.dpm);
        EXPECT_EQ(detail::lignesParBandeTiff(std::size_t(c.w) * 6), c.lignesParBande);
        const std::string qt = enChaine(encoderQt(image, "tiff"));
        const std::string nous = ecrireTiffEssai(image, {}, dir_.filePath("forme.tif"));
        memeTiff(qt, nous);
        EXPECT_EQ(valeursTiff(repertoireTiff(nous).at(278)), std::vector<uint32_t>{c.lignesParBande});
    }
}

// A custom profile replaces the written one afterwards, as in any TIFF:
// the pixels and the metadata stay where the reader finds them.
TEST_F(TiffUnePasse, ACustomProfileReplacesTheWrittenOne) {
    reglages_.metadata = 1;
    QImage image = image16Essai(33, 17);
    std::string bloc;
    ASSERT_EQ(detail::blocMetadonneesTiff(photo_, reglages_, dir_.filePath("icc.tif"), 33, 17, false, bloc), QString());
    const QByteArray ecrit = enOctets(ecrireTiffEssai(image, bloc, dir_.filePath("icc.tif")));
    EXPECT_EQ(detail::profilIccDepuisOctets(ecrit, ExportSettings::Tiff), image.colorSpace().iccProfile());
    const QByteArray profil = profilFactice(3001, 5);
    QByteArray apres;
    ASSERT_TRUE(detail::incorporerProfilIccOctets(ecrit, ExportSettings::Tiff, profil, &apres, nullptr));
    EXPECT_EQ(detail::profilIccDepuisOctets(apres, ExportSettings::Tiff), profil);
    EXPECT_EQ(pixelsTiff(enChaine(apres)), pixelsTiff(enChaine(ecrit)));
    ecrireOctets(dir_.filePath("icc2.tif"), apres);
    const auto m = lireToutTiff(dir_.filePath("icc2.tif"));
    EXPECT_EQ(m.at("Exif.Image.Make"), "Fabricant");
    EXPECT_EQ(m.at("Xmp.dc.title"), "lang=\"x-default\" Titre catalogue");
}

// The consuming write gives the file the same bytes; a picture it alone
// holds keeps its size and format, a shared one its pixels too.
TEST_F(TiffUnePasse, TheConsumingWriteGivesTheSameBytesAndSparesASharedPicture) {
    // 11200-byte rows: several bands and several 2 MiB spans.
    const QImage modele = image16Essai(1400, 1100);
    const std::string attendu = ecrireTiffEssai(modele, {}, dir_.filePath("modele.tif"));
    const auto consommer = [&](QImage& image, const QString& nom) {
        const int fd = ::open(dir_.filePath(nom).toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                              0644);
        EXPECT_GE(fd, 0);
        QString raison;
        EXPECT_TRUE(detail::ecrireTiff16Consommant(fd, image, {}, &raison)) << raison.toStdString();
        ::close(fd);
        return enChaine(lireOctets(dir_.filePath(nom)));
    };
    QImage seule = image16Essai(1400, 1100);
    ASSERT_TRUE(seule.isDetached());
    EXPECT_EQ(consommer(seule, QStringLiteral("seule.tif")), attendu);
    EXPECT_EQ(seule.size(), modele.size());
    EXPECT_EQ(seule.format(), QImage::Format_RGBX64);

    QImage partagee = modele;
    EXPECT_EQ(consommer(partagee, QStringLiteral("partagee.tif")), attendu);
    EXPECT_EQ(partagee, image16Essai(1400, 1100)) << "a shared picture keeps its pixels";
}

// A float render written as it is quantised gives the bytes of the file of
// its quantised picture, with and without a change of transfer function; a
// render of another size than the header's is refused.
TEST_F(TiffUnePasse, ARenderQuantisedAsItIsWrittenGivesThePicturesBytes) {
    // 16800-byte float rows: several bands and several 2 MiB spans.
    const int w = 1400, h = 1100;
    engine::ImageF32 rendu(w, h);
    for (std::size_t i = 0; i < rendu.data.size(); ++i)
        rendu.data[i] = i % 9973 == 0 ? std::nanf("") : float(int(i % 70001) - 2000) / 65000.0f;
    const QColorSpace rendue(QColorSpace::Primaries::AdobeRgb, QColorSpace::TransferFunction::SRgb);
    const QColorSpace nommee(QColorSpace::AdobeRgb);
    std::vector<uint16_t> table;
    ASSERT_TRUE(tableTransfert16(rendue, nommee, table));
    for (const bool avecTable : {false, true}) {
        SCOPED_TRACE(avecTable);
        QImage image = detail::imageDepuisRendu16(engine::ImageF32(rendu), avecTable ? table.data() : nullptr);
        ASSERT_FALSE(image.isNull());
        image.setColorSpace(avecTable ? nommee : rendue);
        detail::poserResolution(image, 300);
        const std::string attendu = ecrireTiffEssai(image, {}, dir_.filePath("image.tif"));
        detail::EnteteTiff16 e;
        e.largeur = w;
        e.hauteur = h;
        e.dpmX = image.dotsPerMeterX();
        e.dpmY = image.dotsPerMeterY();
        const QByteArray icc = image.colorSpace().iccProfile();
        e.icc = std::string_view(icc.constData(), std::size_t(icc.size()));
        const QString chemin = dir_.filePath("rendu.tif");
        const int fd = ::open(chemin.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        QString raison;
        EXPECT_TRUE(detail::ecrireTiff16DepuisRendu(fd, engine::ImageF32(rendu), avecTable ? table.data() : nullptr, e,
                                                    &raison))
            << raison.toStdString();
        ::close(fd);
        EXPECT_TRUE(enChaine(lireOctets(chemin)) == attendu);

        e.hauteur = h - 1;
        const int autre = ::open(chemin.toLocal8Bit().constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(autre, 0);
        EXPECT_FALSE(detail::ecrireTiff16DepuisRendu(autre, engine::ImageF32(rendu), nullptr, e, &raison));
        EXPECT_FALSE(raison.isEmpty());
        ::close(autre);
    }
}

// A picture of several bands (each written while the next is converted):
// every band lands in order, and a write that fails on a band past the first
// fails the file with its error, nothing written after it.
TEST_F(TiffUnePasse, APictureOfSeveralBandsIsWrittenInOrderAndALateFailureIsReported) {
    // 8400-byte rows, bands of 499 rows: three bands, the last one short.
    const QImage image = image16Essai(1400, 1100);
    const std::string bon = ecrireTiffEssai(image, {}, dir_.filePath("bandes.tif"));
    std::string attendu;
    attendu.reserve(std::size_t(1400) * 1100 * 6);
    for (int y = 0; y < image.height(); ++y) {
        const auto* p = reinterpret_cast<const char*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, p += 8) attendu.append(p, 6);
    }
    EXPECT_EQ(pixelsTiff(bon), attendu);
    const QImage relu(dir_.filePath("bandes.tif"), "tiff");
    ASSERT_FALSE(relu.isNull());
    EXPECT_EQ(relu.convertToFormat(QImage::Format_RGBX64), image);

    // A file that cannot grow past the middle of the last band.
    const std::size_t limite = bon.size() - std::size_t(8400) * 50;
    const int fd = ::memfd_create("bandes", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(limite)), 0);
    ASSERT_EQ(::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW), 0);
    QString raison;
    EXPECT_FALSE(detail::ecrireTiff16(fd, image, {}, &raison));
    EXPECT_EQ(raison, QString::fromLocal8Bit(std::strerror(EPERM)));
    std::string ecrit(limite, '\0');
    ASSERT_EQ(::pread(fd, ecrit.data(), limite, 0), ssize_t(limite));
    const auto ecart = std::mismatch(ecrit.begin(), ecrit.end(), bon.begin()).first - ecrit.begin();
    // The kernel may refuse the failing write whole: the two bands before
    // it at least are there, in order.
    EXPECT_GE(std::size_t(ecart), bon.size() - std::size_t(8400) * 102) << "the bands before the failure, in order";
    ::close(fd);
}

TEST_F(TiffUnePasse, Refusals) {
    std::string sortie, raison;
    detail::EnteteTiff16 e;
    e.largeur = 30000;
    e.hauteur = 30000;  // 5.4 GB of samples
    EXPECT_FALSE(detail::entetesTiff16(e, sortie, &raison));
    EXPECT_EQ(raison, "TIFF trop volumineux");
    e.largeur = e.hauteur = 4;
    for (const std::string& bloc : {std::string("MM\0*\0\0\0\x08", 8), std::string("II*\0\x40\0\0\0", 8),
                                    std::string("II*\0\x08\0\0\0\x09\0", 10), std::string("pas un TIFF")}) {
        e.metadonnees = bloc;
        raison.clear();
        EXPECT_FALSE(detail::entetesTiff16(e, sortie, &raison));
        EXPECT_EQ(raison, "bloc de métadonnées TIFF illisible");
    }

    QString pourquoi;
    const int lecture = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lecture, 0);
    EXPECT_FALSE(detail::ecrireTiff16(lecture, image16Essai(8, 8), {}, &pourquoi));
    EXPECT_EQ(pourquoi, QString::fromLocal8Bit(std::strerror(EBADF)));
    EXPECT_FALSE(detail::ecrireTiff16(lecture, imageEssai(8, 8), {}, &pourquoi)) << "8-bit pictures are not its own";
    ::close(lecture);
}

}  // namespace
}  // namespace vantorel::exporter
