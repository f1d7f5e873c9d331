// The copy for an outside editor: a real export beside the original, read
// back by libtiff's and ExifTool's own readers, and its catalogue record.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "catalog/catalog.h"
#include "engine/proxy/proxy_store.h"
#include "export/external_edit.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::externaledit {
namespace {

using namespace testexport;

// Drives prepareForExternalEdit with a real 120 x 80 JPEG in a temporary folder and a fresh
// catalogue, then judges the outcome by the files on disk, by outside tools and by the catalogue
// record. SetUp() lays out the folder, the photo and the catalogue before each test; photo() gives
// the record to pass in and copieAttendue() the path the TIFF must take. A result has three parts
// to check together: ok with its error text, the TIFF path, and the record id. The tests cover a
// full success and a repeat of it, a refusal before anything is written, and a TIFF written
// without a record.
class ExternalEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        applicationGraphique();
        ASSERT_TRUE(dossier_.isValid());
        ASSERT_TRUE(QDir().mkpath(dossier_.filePath("Photos/2024")));
        original_ = dossier_.filePath("Photos/2024/IMG_0042.jpg");
        ecrirePhotoJpeg(original_, 120, 80);
        // The same moment as captured_at in photo(), in EXIF's colon form, so that file and record
        // agree.
        poserMetadonnees(original_, {{"Exif.Photo.DateTimeOriginal", "2024:05:06 12:34:56"}});
        std::string erreur;
        catalogue_ = Catalog::open(dossier_.filePath("cat.vtcat").toStdString(), &erreur);
        ASSERT_TRUE(catalogue_) << erreur;
    }

    PhotoRecord photo() const {
        PhotoRecord p = recordDe(original_);
        p.captured_at = "2024-05-06T12:34:56";
        return p;
    }
    QString copieAttendue() const { return dossier_.filePath("Photos/2024/IMG_0042-modif.tif"); }

    // Declared before catalogue_, so it is destroyed after it: the catalogue closes before its
    // folder is deleted.
    QTemporaryDir dossier_;
    QString original_;
    std::unique_ptr<Catalog> catalogue_;
};

TEST_F(ExternalEditTest, SixteenBitAdobeRgbTiffBesideTheOriginalCataloguedOnce) {
    const PrepareResult r = prepareForExternalEdit(catalogue_.get(), photo(), nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.tiffPath, copieAttendue());
    EXPECT_FALSE(r.alreadyInCatalog);
    ASSERT_GT(r.photoId, 0);

    const QImage image = lireImage(r.tiffPath);
    EXPECT_EQ(image.size(), QSize(120, 80));
    // Without tiffinfo this block is passed over and the rest of the test still counts.
    if (const QString tiffinfo = outil("tiffinfo"); !tiffinfo.isEmpty()) {
        const Sortie s = lancer(tiffinfo, {r.tiffPath});
        ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
        EXPECT_TRUE(s.sortie.contains("Bits/Sample: 16")) << s.sortie.toStdString();
    }
    if (const QString exiftool = outil("exiftool"); !exiftool.isEmpty()) {
        const Sortie s = lancer(exiftool, {"-s", "-ProfileDescription", "-XResolution", "-YResolution",
                                           "-ResolutionUnit", "-Make", r.tiffPath});
        ASSERT_EQ(s.code, 0) << s.erreurs.toStdString();
        const QString texte = QString::fromUtf8(s.sortie);
        EXPECT_TRUE(texte.contains("Adobe RGB")) << texte.toStdString();
        // The line break right after 300 makes the match exact: 3000 or 300.5 would fail.
        EXPECT_TRUE(texte.contains(QRegularExpression("XResolution\\s*: 300\\n"))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QRegularExpression("YResolution\\s*: 300\\n"))) << texte.toStdString();
        EXPECT_TRUE(texte.contains(QRegularExpression("ResolutionUnit\\s*: inches"))) << texte.toStdString();
        EXPECT_TRUE(texte.contains("Ardelune Essais")) << "all metadata: " << texte.toStdString();
    }

    const std::optional<PhotoRecord> ligne = catalogue_->photoById(r.photoId);
    ASSERT_TRUE(ligne);
    // The path is compared in the file system's byte encoding, the form the record holds.
    EXPECT_EQ(ligne->file_path, QFile::encodeName(copieAttendue()).toStdString());
    EXPECT_EQ(ligne->file_name, "IMG_0042-modif.tif");
    EXPECT_EQ(ligne->ext, "tif");
    EXPECT_EQ(ligne->file_size, QFileInfo(r.tiffPath).size());
    EXPECT_EQ(ligne->camera_make, "Ardelune Essais");
    EXPECT_EQ(ligne->captured_at, "2024-05-06T12:34:56");

    // Again: nothing rendered (the outside program may have changed the
    // file), the same record found.
    const QDateTime avant = QFileInfo(r.tiffPath).lastModified();
    // Time and bytes are both taken before the second call. A new render with identical bytes
    // would still move the time, and changed bytes would show even if the time did not move.
    const QByteArray octets = lireOctets(r.tiffPath);
    const PrepareResult encore = prepareForExternalEdit(catalogue_.get(), photo(), nullptr);
    ASSERT_TRUE(encore.ok) << encore.error.toStdString();
    EXPECT_EQ(encore.tiffPath, r.tiffPath);
    EXPECT_EQ(encore.photoId, r.photoId);
    EXPECT_TRUE(encore.alreadyInCatalog);
    EXPECT_EQ(QFileInfo(r.tiffPath).lastModified(), avant);
    EXPECT_EQ(lireOctets(r.tiffPath), octets);
    // The exact listing also catches a second copy or a leftover temporary file.
    EXPECT_EQ(fichiersDe(dossier_.filePath("Photos/2024")), (QStringList{"IMG_0042-modif.tif", "IMG_0042.jpg"}));
}

// The copy carries the keywords the catalogue gives the photo.
TEST_F(ExternalEditTest, TheCopyCarriesTheCataloguesKeywords) {
    if (outil("exiftool").isEmpty()) GTEST_SKIP() << "exiftool absent (libimage-exiftool-perl)";
    PhotoRecord p = photo();
    std::string erreur;
    // The photo is added first because keywords attach to its id. That id is then put in the
    // record, which is how the copy can find them.
    const std::optional<std::int64_t> id = catalogue_->addPhoto(p, &erreur);
    ASSERT_TRUE(id) << erreur;
    ASSERT_TRUE(catalogue_->assignKeywordsBatch({*id}, {"Voyage/Italie/Rome", "Famille"}, &erreur)) << erreur;
    p.id = *id;
    const PrepareResult r = prepareForExternalEdit(catalogue_.get(), p, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonObject e = exiftool(r.tiffPath);
    // The flat list takes only the last part of each path, so Voyage/Italie/Rome gives Rome. The
    // hierarchical list below keeps the whole path with bars for slashes. Both come out with
    // Famille first, although it was assigned second.
    EXPECT_EQ(texteJson(e, "XMP-dc:Subject"), QStringLiteral("Famille|Rome"));
    const QJsonArray chemins = e.value(QStringLiteral("XMP-lr:HierarchicalSubject")).toArray();
    ASSERT_EQ(chemins.size(), 2);
    EXPECT_EQ(chemins[0].toString(), QStringLiteral("Famille"));
    EXPECT_EQ(chemins[1].toString(), QStringLiteral("Voyage|Italie|Rome"));
}

TEST_F(ExternalEditTest, RefusalsLeaveTheDiskAndTheCatalogueAlone) {
    const PrepareResult sansCatalogue = prepareForExternalEdit(nullptr, photo(), nullptr);
    EXPECT_FALSE(sansCatalogue.ok);
    EXPECT_EQ(sansCatalogue.error, "Aucun catalogue ouvert.");
    EXPECT_TRUE(sansCatalogue.tiffPath.isEmpty());
    EXPECT_EQ(sansCatalogue.photoId, -1);

    // Built already cancelled, so the call meets the cancellation from its start.
    const CancelToken annule(true);
    const PrepareResult annulee = prepareForExternalEdit(catalogue_.get(), photo(), &annule);
    EXPECT_FALSE(annulee.ok);
    EXPECT_FALSE(annulee.error.isEmpty());
    EXPECT_TRUE(annulee.tiffPath.isEmpty());

    // Checked once after both calls, so it covers the null catalogue and the cancellation
    // together.
    EXPECT_EQ(fichiersDe(dossier_.filePath("Photos/2024")), QStringList{"IMG_0042.jpg"});
    EXPECT_FALSE(catalogue_->photoById(1).has_value());
}

TEST_F(ExternalEditTest, TiffThatCannotBeCataloguedKeepsItsPathAndSaysWhy) {
    std::string erreur;
    // A read-only handle on the file that SetUp created: the TIFF can be written, but its record
    // cannot be added.
    const auto lecture = Catalog::openReadOnly(dossier_.filePath("cat.vtcat").toStdString(), &erreur);
    ASSERT_TRUE(lecture) << erreur;
    const PrepareResult r = prepareForExternalEdit(lecture.get(), photo(), nullptr);
    EXPECT_FALSE(r.ok);
    // Here ok is false and the path is still filled in, unlike a refusal, where it is empty. A
    // caller can therefore tell the user where the file is.
    EXPECT_EQ(r.tiffPath, copieAttendue());
    EXPECT_EQ(r.photoId, -1);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("TIFF créé (%1) mais impossible de l'ajouter au catalogue")
                                       .arg(copieAttendue()) +
                                   QChar(0x00A0) + QStringLiteral(": ")))
        << r.error.toStdString();
    // The colon and the space take two characters. With the colon at index n, a message that
    // stopped there would have size n + 2 and fail this strict comparison.
    EXPECT_GT(r.error.size(), r.error.indexOf(':') + 2) << "the catalogue's reason follows";
    EXPECT_TRUE(QFileInfo::exists(copieAttendue())) << "the TIFF is left for the user";
}

// An original on a disk that is not mounted: no copy from the reduced proxy,
// no folder re-created where the disk should be.
TEST_F(ExternalEditTest, MissingOriginalIsRefusedEvenWithAProxy) {
    // This subfolder plays the removable disk, and deleting it later plays the unmounting.
    const QString volume = dossier_.filePath("Volume");
    ASSERT_TRUE(QDir().mkpath(volume + "/2023"));
    const QString absent = volume + "/2023/IMG_0050.jpg";
    ecrirePhotoJpeg(absent, 600, 400);
    const std::string catalogue = dossier_.filePath("cat.vtcat").toStdString();
    std::string erreur;
    // The proxy has to be built while the original still exists. Its id, 50, is the one given to
    // the record below, so a proxy is there to be found when the copy is asked for.
    ASSERT_TRUE(proxy::magasinPourCatalogue(catalogue)->construire(50, absent.toStdString(), 6, &erreur, nullptr, 300))
        << erreur;
    proxy::definirMagasinActif(catalogue);
    ASSERT_TRUE(QDir(volume).removeRecursively());
    PhotoRecord p = recordDe(absent);
    p.id = 50;

    const PrepareResult r = prepareForExternalEdit(catalogue_.get(), p, nullptr);
    // The active store is not part of the fixture, so it is reset here rather than left for the
    // next test.
    proxy::definirMagasinActif("");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("Original introuvable") + QChar(0x00A0) +
                           QStringLiteral(": impossible de préparer une copie d'édition de IMG_0050.jpg."));
    EXPECT_TRUE(r.tiffPath.isEmpty());
    // The copy belongs beside the original, so a careless write would have to create this folder
    // first.
    EXPECT_FALSE(QFileInfo::exists(volume)) << "the missing disk's folder must not be created";
    EXPECT_FALSE(catalogue_->photoById(1).has_value());
}

}  // namespace
}  // namespace vantorel::externaledit
