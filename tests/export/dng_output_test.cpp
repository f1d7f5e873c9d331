// The DNG outputs of an export, read back by LibRaw's own tools and
// exiftool: the linear DNG of a rendered photo and the mosaic DNG copied from
// a RAW file's sensor.
#include <gtest/gtest.h>

#include <filesystem>

#include "export/dng_output.h"
#include "export/metadata_embedding.h"
#include "metadata/embedding.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter {
namespace {

using namespace testexport;

// Exports photos as linear and mosaic DNG into temporary folders and checks the result from
// outside, through LibRaw's tools, exiftool and exiv2. Linear DNGs come from a rendered picture,
// mosaic ones from the sensor data of a RAW file, and each has its own refusals and warnings.
// Checks that depend on a tool or on the test RAW file are passed over when it is absent. A
// recording callback shows which stages an export reached, so an empty record proves that a
// refusal came before any work.
const QString kDngCouleurs = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");

ExportSettings dngVers(const QString& dossier, ExportSettings::Format format) {
    ExportSettings s;
    s.destinationDir = dossier;
    s.format = format;
    return s;
}

// raw-identify's report and dcraw_emu's decode of a DNG (copied so that the
// decoded file lands beside it): whether LibRaw reads and develops it.
void verifierAvecLibRaw(const QString& dng, const char* camera) {
    const QString identifier = outil("raw-identify"), developper = outil("dcraw_emu");
    if (identifier.isEmpty() || developper.isEmpty()) return;  // libraw-bin absent
    const Sortie id = lancer(identifier, {"-v", dng});
    EXPECT_EQ(id.code, 0) << id.erreurs.toStdString();
    EXPECT_TRUE(QString::fromUtf8(id.sortie).contains(QString("Camera: %1").arg(camera))) << id.sortie.toStdString();
    // The picture that dcraw_emu writes goes into this folder, which is deleted on return, so the
    // export folder keeps just the files whose list the tests compare.
    QTemporaryDir copie;
    const QString chemin = copie.filePath("copie.dng");
    ASSERT_TRUE(QFile::copy(dng, chemin));
    lancer(developper, {chemin});  // exits 0 even when it fails: its file says
    // The size of a file that does not exist is 0, so this one comparison catches both a missing
    // picture and one that is nearly empty.
    EXPECT_GT(QFileInfo(chemin + ".ppm").size(), 1000) << "dcraw_emu did not develop " << dng.toStdString();
}

TEST(ExportDng, LinearDngOfARenderedPhoto) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 96, 64);
    PhotoRecord record = recordDe(photo);
    record.camera_make = "Ardelune Essais";
    record.camera_model = "Boitier 7";
    // EXIF holds the ISO as a whole number, so the value is rounded: 199.5 is expected back as
    // 200.
    record.iso = 199.5f;
    record.captured_at = "2024-05-06T07:08:09";
    ExportSettings s = dngVers(dossier.filePath("sortie"), ExportSettings::DngLineaire);
    s.auteur = "Camille";
    // The photo is 96 x 64; a longest edge of 48 halves it to 48 x 32, the size read back from the
    // DNG below.
    s.resizeMode = 1;
    s.resizeEdge = 48;
    std::vector<Etape> etapes;
    const RappelEtape rappel = [&](Etape e) { etapes.push_back(e); };
    const ExportResult r = exportPhoto(record, s, nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputPath, dossier.filePath("sortie/IMG_0042.dng"));
    EXPECT_EQ(etapes, (std::vector<Etape>{Etape::Rendu, Etape::Ecriture}));
    EXPECT_EQ(fichiersDe(s.destinationDir), QStringList{"IMG_0042.dng"});
    verifierAvecLibRaw(r.outputPath, "Ardelune Essais Boitier 7");
    const QJsonObject meta = exiftool(r.outputPath);
    // An empty reading means that exiftool gave nothing, for instance because it is not installed;
    // the tag checks are then left out instead of failing.
    if (!meta.isEmpty()) {
        EXPECT_EQ(texteJson(meta, "IFD0:UniqueCameraModel"), "Ardelune Linear DNG");
        EXPECT_EQ(texteJson(meta, "IFD0:Software"), "Ardelune Studio");
        EXPECT_EQ(texteJson(meta, "IFD0:ImageWidth"), "48");
        EXPECT_EQ(texteJson(meta, "IFD0:ImageHeight"), "32");
        EXPECT_EQ(texteJson(meta, "IFD0:BitsPerSample"), "16 16 16");
        EXPECT_EQ(texteJson(meta, "IFD0:Artist"), "Camille");
        EXPECT_EQ(texteJson(meta, "ExifIFD:ISO"), "200");
        EXPECT_EQ(texteJson(meta, "ExifIFD:DateTimeOriginal"), "2024:05:06 07:08:09");
        // No generative tool took part in this export, so the file must not declare such a source.
        EXPECT_TRUE(texteJson(meta, "XMP-iptcExt:DigitalSourceType").isEmpty());
    }

    // Without metadata: make and model stay, no EXIF, artist or copyright;
    // a taken name gets the next number.
    s.metadata = 0;
    s.copyright = "droits";
    const ExportResult sans = exportPhoto(record, s, nullptr, nullptr);
    ASSERT_TRUE(sans.ok) << sans.error.toStdString();
    EXPECT_EQ(sans.outputPath, dossier.filePath("sortie/IMG_0042-2.dng"));
    const QJsonObject nue = exiftool(sans.outputPath);
    if (!nue.isEmpty()) {
        EXPECT_EQ(texteJson(nue, "IFD0:Make"), "Ardelune Essais");
        EXPECT_TRUE(texteJson(nue, "IFD0:Artist").isEmpty());
        EXPECT_TRUE(texteJson(nue, "IFD0:Copyright").isEmpty());
        EXPECT_TRUE(texteJson(nue, "ExifIFD:ISO").isEmpty());
    }

    // A custom ICC profile is refused before any rendering.
    s.profile = 4;
    // The file does not exist, yet the expected message is about the choice of profile: the
    // refusal comes before any attempt to read it.
    s.fichierIcc = dossier.filePath("absent.icc");
    // The record still holds the stages of the first export and is emptied so that the last check
    // speaks of this call alone.
    etapes.clear();
    const ExportResult perso = detail::exportRendered(record, s, sourceRampe(8, 8), engine::DevelopParams(), nullptr,
                                                      &rappel);
    EXPECT_EQ(perso.error, "Le DNG linéaire se déclare dans l'un des quatre profils prédéfinis (sRVB, Display P3, "
                           "Adobe RVB, ProPhoto RVB)\u00a0: choisissez l'un d'eux.");
    EXPECT_TRUE(etapes.empty());
}

TEST(ExportDng, IdentityAndCaptureFields) {
    PhotoRecord p;
    p.file_path = "/photos/a.jpg";
    p.camera_make = "M";
    // A half is rounded up, to 3; rounding to the nearest even number would give 2.
    p.iso = 2.5f;
    p.captured_at = "2024-05-06T07:08";  // shorter than 19: no date
    ExportSettings s;
    s.auteur = "auteur des reglages";
    s.copyright = "droits des reglages";
    // The last argument tells whether generative content is in the picture; true fills the source
    // type, false leaves it empty.
    merge::DngExif e = detail::exifDng(p, s, true);
    EXPECT_EQ(e.iso, 3);
    EXPECT_TRUE(e.dateOriginale.empty());
    EXPECT_EQ(e.auteur, "auteur des reglages");
    EXPECT_EQ(e.droitAuteur, "droits des reglages");
    EXPECT_EQ(e.typeSource, std::string(kSourceGenerative));
    EXPECT_TRUE(e.avecMetadonnees);
    p.creator = "Camille";
    p.copyright = "(c) Camille";
    s.metadata = 0;
    e = detail::exifDng(p, s, false);
    EXPECT_EQ(e.auteur, "Camille");
    EXPECT_EQ(e.droitAuteur, "(c) Camille");
    EXPECT_FALSE(e.avecMetadonnees);
    EXPECT_TRUE(e.typeSource.empty());

    // Linearisation: sRGB's curve, and Adobe RGB's own gamma.
    const std::vector<uint16_t> srgb = detail::tableLinearisation(0), adobe = detail::tableLinearisation(2);
    // One entry for each 16-bit code, so that a sample can serve directly as the index.
    ASSERT_EQ(srgb.size(), 65536u);
    EXPECT_EQ(srgb[0], 0);
    EXPECT_EQ(srgb[65535], 65535);
    // Half of the range tells the two curves apart: sRGB gives about 14027 and Adobe RGB about
    // 14271, far more than the tolerance of 2. The end points alone would be the same for both.
    EXPECT_NEAR(srgb[32768], 0.21404 * 65535, 2);
    EXPECT_NEAR(adobe[32768], std::pow(32768 / 65535.0, 2.19921875) * 65535, 2);
}

TEST(ExportDng, MosaicDngCopiesTheSensorOfARawFile) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString jpeg = dossier.filePath("IMG_1.jpg");
    ecrirePhotoJpeg(jpeg, 32, 24);
    std::vector<Etape> etapes;
    const RappelEtape rappel = [&](Etape e) { etapes.push_back(e); };
    // A JPEG has no sensor mosaic to copy. The empty record below shows that this is found before
    // the first stage is reported.
    const ExportResult pasRaw =
        exportPhoto(recordDe(jpeg), dngVers(dossier.filePath("a"), ExportSettings::DngMosaique), nullptr, &rappel);
    EXPECT_EQ(pasRaw.error, "Le DNG mosaïque se fait depuis un fichier RAW\u00a0: IMG_1.jpg n'en est pas un.");
    EXPECT_TRUE(etapes.empty());

    // The skip comes after the refusal above, so that part is still checked when the test RAW file
    // is absent.
    if (!QFileInfo::exists(kDngCouleurs)) GTEST_SKIP() << "absent: " << kDngCouleurs.toStdString();
    const QString raw = dossier.filePath("colorchart.dng");
    ASSERT_TRUE(QFile::copy(kDngCouleurs, raw));
    ExportSettings s = dngVers(dossier.filePath("b"), ExportSettings::DngMosaique);
    s.suffix = "-capteur";
    // The resize would only enlarge the sensor picture: no option is in play.
    s.resizeMode = 1;
    s.resizeEdge = 100000;
    const ExportResult r = exportPhoto(recordDe(raw), s, nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.toStdString();
    EXPECT_EQ(r.outputPath, dossier.filePath("b/colorchart-capteur.dng"));
    // The refused export left the record empty, so it holds the stages of this export alone, in
    // order.
    EXPECT_EQ(etapes, (std::vector<Etape>{Etape::Rendu, Etape::Ecriture}));
    verifierAvecLibRaw(r.outputPath, "Canon EOS Kiss X4");

    // Edits and shaping options are named, apart or together.
    s.watermarkText = "©";
    // The exposure edit and the watermark each bring their own warning, and the two are joined by
    // " | ". The export still succeeds, because the sensor data is copied regardless. The name of
    // the first export is taken, so this one gets "-2".
    const ExportResult deux = exportPhoto(recordDe(raw, R"({"exposure":1})"), s, nullptr, nullptr);
    ASSERT_TRUE(deux.ok) << deux.error.toStdString();
    EXPECT_EQ(deux.warnings,
              "colorchart.dng\u00a0: réglages de développement non appliqués, le DNG mosaïque recopie les données du "
              "capteur. | colorchart.dng\u00a0: taille, netteté, filigrane et agrandissement ne s'appliquent pas au DNG "
              "mosaïque.");
    EXPECT_EQ(fichiersDe(s.destinationDir), (QStringList{"colorchart-capteur-2.dng", "colorchart-capteur.dng"}));

    // Cancelled during the sensor read: nothing written.
    CancelToken annule;
    // The token is cancelled from inside the callback, so the export has already begun when it
    // meets the cancellation; a token cancelled beforehand would test another path.
    const RappelEtape annuler = [&](Etape e) {
        if (e == Etape::Rendu) annule.cancel();
    };
    s.destinationDir = dossier.filePath("c");
    const ExportResult arrete = exportPhoto(recordDe(raw), s, &annule, &annuler);
    EXPECT_EQ(arrete.error, "Export annulé.");
    // The watermark is still set and would bring a warning on success; a cancelled export reports
    // the cancellation alone.
    EXPECT_TRUE(arrete.warnings.isEmpty());
    EXPECT_TRUE(fichiersDe(s.destinationDir).isEmpty());
}

// The capture data of an exported DNG as exiv2 reads it back (numbers to
// four significant digits).
std::map<std::string, std::string> priseDeVue(const QString& dng) {
    std::map<std::string, std::string> m;
    const auto lu = metadata::readOriginalMetadata(QFile::encodeName(dng).toStdString(), nullptr);
    // An unreadable file gives an empty map, which differs from the expected ones and so fails the
    // comparison.
    if (!lu) return m;
    auto verrou = metadata::lockExiv2();
    for (const char* cle : {"Exif.Photo.ExposureTime", "Exif.Photo.FNumber", "Exif.Photo.FocalLength",
                            "Exif.Photo.ISOSpeedRatings", "Exif.Image.Model"}) {
        const auto it = lu->exif.findKey(Exiv2::ExifKey(cle));
        // A missing tag leaves no entry. Comparing whole maps therefore also fails on a tag that
        // should be absent.
        if (it == lu->exif.end()) continue;
        // Text is kept as it is; rationals and integers go through a float, so 1/250 reads "0.004"
        // and 28/10 reads "2.8" however the fraction was stored.
        m[cle] = it->typeId() == Exiv2::asciiString ? it->value().toString()
                                                    : QString::number(it->toFloat(0), 'g', 4).toStdString();
    }
    return m;
}

// A RAW file whose EXIF gives exposure, f-number, focal length and ISO as 0
// (unknown) yields DNGs without those tags, not LibRaw's 1 s and f/1.0 read
// from the APEX values; the same file with real values keeps them.
TEST(ExportDng, CaptureValuesTheSourceGivesAsZeroAreLeftOut) {
    applicationGraphique();
    if (!QFileInfo::exists(kDngCouleurs)) GTEST_SKIP() << "absent: " << kDngCouleurs.toStdString();
    QTemporaryDir dossier;
    const QString reel = dossier.filePath("reel.dng");
    ASSERT_TRUE(QFile::copy(kDngCouleurs, reel));
    // `QFile::copy` carries the permissions over, and the test material may be read-only; exiv2
    // has to write into this copy.
    QFile::setPermissions(reel, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The block ends the lock before the exports run and before `priseDeVue` takes it again.
        auto verrou = metadata::lockExiv2();
        auto image = Exiv2::ImageFactory::open(reel.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        image->exifData()["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        image->exifData()["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
        image->exifData()["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
        image->writeMetadata();
    }
    struct Cas {
        QString source;
        ExportSettings::Format format;
        std::map<std::string, std::string> attendu;
    };
    // Just the model is expected when the values are unknown: an exposure, aperture, focal length
    // or ISO tag in the file would make the maps differ.
    const std::map<std::string, std::string> inconnu = {{"Exif.Image.Model", "EOS Kiss X4"}};
    const std::map<std::string, std::string> connu = {{"Exif.Image.Model", "EOS Kiss X4"},
                                                      {"Exif.Photo.ExposureTime", "0.004"},
                                                      {"Exif.Photo.FNumber", "2.8"},
                                                      {"Exif.Photo.ISOSpeedRatings", "200"},
                                                      {"Exif.Photo.FocalLength", "50"}};
    const std::vector<Cas> cas = {
        {kDngCouleurs, ExportSettings::DngMosaique, inconnu},
        {kDngCouleurs, ExportSettings::DngLineaire, inconnu},
        {reel, ExportSettings::DngMosaique, connu},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.source.toStdString() + (c.format == ExportSettings::DngMosaique ? " mosaic" : " linear"));
        // Each case gets its own numbered folder, since the first two export the same source to
        // the same file name.
        ExportSettings s = dngVers(dossier.filePath(QString::number(n++)), c.format);
        s.resizeMode = 1;
        s.resizeEdge = 256;  // the linear render stays small; the mosaic copies the sensor whole
        const ExportResult r = exportPhoto(recordDe(c.source), s, nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(priseDeVue(r.outputPath), c.attendu);
    }
}

}  // namespace
}  // namespace vantorel::exporter
