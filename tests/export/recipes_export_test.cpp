// Exports through recipes (one decode for every recipe, each recipe failing
// alone) and the in-memory proof of a recipe.
#include <gtest/gtest.h>

#include <QImageWriter>
#include <QtEndian>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>

#include "engine/color/color_transform.h"
#include "export/recipes_export.h"
#include "export/source_decoding.h"
#include "tests/engine/decode/decode_budget_support.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter {
namespace {

using namespace testexport;

// Builds a recipe whose settings differ from the defaults only in format, suffix, metadata and
// destination. Metadata is 0 so that no test depends on what the source photo carries.
ExportRecipe recetteDe(const char* nom, const char* sousDossier, ExportSettings::Format format,
                       const char* suffixe = "") {
    ExportRecipe r;
    r.name = QString::fromUtf8(nom);
    r.subfolder = QString::fromUtf8(sousDossier);
    r.settings.format = format;
    r.settings.suffix = QString::fromUtf8(suffixe);
    r.settings.metadata = 0;
    // A folder that must stay unused: recipe exports go under the root passed to
    // exportPhotoRecipes, and the proof writes no file. The path checks below would fail if this
    // value were followed.
    r.settings.destinationDir = "/ne/sert/jamais";
    return r;
}

// The order of calls matters here: the first call leaves Web/IMG_0042-web.jpg and IMG_0042.tif on
// disk, and the resumed exports of the second half rely on finding them.
TEST(ExportRecipes, EachRecipeInItsFolderAndRefusalsAlone) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 48, 32);
    // Results come back in recipe order, one per recipe, so the indexes below match this list. The
    // three refused recipes sit between two good ones, which shows that a refusal does not stop
    // what follows.
    const QList<ExportRecipe> recettes = {
        recetteDe("web", "Web", ExportSettings::Jpeg, "-web"),
        recetteDe("absolu", "/tmp/ailleurs", ExportSettings::Png),
        recetteDe("remonte", "Web/../../ailleurs", ExportSettings::Png),
        recetteDe("suffixe", "", ExportSettings::Png, "a/b"),
        recetteDe("ici", "", ExportSettings::Tiff),
    };
    const QString racine = dossier.filePath("sortie");
    // The two booleans are overwrite, then resume; both are off for this first export into an
    // empty root.
    const QList<ExportResult> r = exportPhotoRecipes(recordDe(photo), recettes, racine, false, false, nullptr, nullptr);
    ASSERT_EQ(r.size(), 5);
    EXPECT_TRUE(r[0].ok) << r[0].error.toStdString();
    // The path is root, subfolder, the photo's base name, the suffix, then the extension of the
    // format.
    EXPECT_EQ(r[0].outputPath, racine + "/Web/IMG_0042-web.jpg");
    EXPECT_EQ(r[1].error, "Sous-dossier de recette refusé : /tmp/ailleurs");
    EXPECT_EQ(r[2].error, "Sous-dossier de recette refusé : Web/../../ailleurs");
    EXPECT_EQ(r[3].error, "Suffixe de nom de fichier refusé : a/b");
    EXPECT_TRUE(r[4].ok) << r[4].error.toStdString();
    EXPECT_EQ(r[4].outputPath, racine + "/IMG_0042.tif");
    // From the root "sortie", "Web/../../ailleurs" climbs out to this very path, so its absence
    // shows the refusal came before any folder was made.
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath("ailleurs")));
    EXPECT_EQ(fichiersDe(racine), QStringList{"IMG_0042.tif"});
    EXPECT_TRUE(exportPhotoRecipes(recordDe(photo), {}, racine, false, false, nullptr, nullptr).isEmpty());

    // Through exportPhoto: the first written path, every error, the warnings.
    ExportSettings s;
    s.destinationDir = racine;
    // With resume on, the two good recipes already have their files, so the refused one alone
    // decides the outcome: a single error makes the combined result fail.
    s.recipes = {recettes[1], recettes[0], recettes[4]};
    s.reprise = true;
    const ExportResult plie = exportPhoto(recordDe(photo), s, nullptr, nullptr);
    EXPECT_FALSE(plie.ok);
    EXPECT_EQ(plie.error, "Sous-dossier de recette refusé : /tmp/ailleurs");
    // Two recipes are skipped and one is written. The combined result is then not skipped, and its
    // path is that of the new file although it comes last in the list.
    s.recipes = {recettes[0], recettes[4], recetteDe("nouveau", "N", ExportSettings::Png)};
    const ExportResult suite = exportPhoto(recordDe(photo), s, nullptr, nullptr);
    ASSERT_TRUE(suite.ok) << suite.error.toStdString();
    EXPECT_FALSE(suite.skipped);
    EXPECT_EQ(suite.outputPath, racine + "/N/IMG_0042.png");
    // With nothing left to write, the result counts as skipped and the path falls back to the
    // first recipe's existing file.
    s.recipes = {recettes[0], recettes[4]};
    const ExportResult toutes = exportPhoto(recordDe(photo), s, nullptr, nullptr);
    EXPECT_TRUE(toutes.ok && toutes.skipped);
    EXPECT_EQ(toutes.outputPath, racine + "/Web/IMG_0042-web.jpg");
}

TEST(ExportRecipes, ResumeAndCancelDecodeNothing) {
    applicationGraphique();
    QTemporaryDir dossier;
    // Not a photo at all: any decode would fail.
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrireOctets(photo, "pas une photo");
    const QString racine = dossier.filePath("sortie");
    // The existing files must bear exactly the names the two recipes produce, since resume
    // recognises finished work by its output path.
    QDir().mkpath(racine + "/Web");
    ecrireOctets(racine + "/Web/IMG_0042-web.jpg", "deja");
    ecrireOctets(racine + "/IMG_0042.tif", "deja");
    const QList<ExportRecipe> recettes = {recetteDe("web", "Web", ExportSettings::Jpeg, "-web"),
                                          recetteDe("ici", "", ExportSettings::Tiff)};
    const QList<ExportResult> reprise = exportPhotoRecipes(recordDe(photo), recettes, racine, false, true, nullptr, nullptr);
    ASSERT_EQ(reprise.size(), 2);
    for (const ExportResult& r : reprise) EXPECT_TRUE(r.ok && r.skipped) << r.error.toStdString();
    EXPECT_EQ(reprise[1].outputPath, racine + "/IMG_0042.tif");
    // With overwrite, resume plays no part: the decode is tried and fails for each.
    const QList<ExportResult> ecrase = exportPhotoRecipes(recordDe(photo), recettes, racine, true, true, nullptr, nullptr);
    for (const ExportResult& r : ecrase) EXPECT_TRUE(r.error.startsWith("Décodage impossible : ")) << r.error.toStdString();
    // The token is cancelled from the start. The other arguments are those of the first resumed
    // call, which skipped both recipes, so cancelling takes precedence over skipping.
    CancelToken annule(true);
    const QList<ExportResult> arrete = exportPhotoRecipes(recordDe(photo), recettes, racine, false, true, &annule, nullptr);
    for (const ExportResult& r : arrete) EXPECT_EQ(r.error, "Export annulé.");
    // Checked last so that it covers the failed overwrite as well as the cancelled run: neither
    // touched the file already in place.
    EXPECT_EQ(lireOctets(racine + "/IMG_0042.tif"), "deja");
}

TEST(ExportRecipes, MosaicDngNeedsNoDecode) {
    applicationGraphique();
    const QString source = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(source)) GTEST_SKIP() << "absent: " << source.toStdString();
    QTemporaryDir dossier;
    const QString raw = dossier.filePath("colorchart.dng");
    ASSERT_TRUE(QFile::copy(source, raw));
    // Settings that no decode accepts: the JPEG fails, the mosaic DNG does not.
    const PhotoRecord photo = recordDe(raw, "{pas du json");
    const QList<ExportRecipe> recettes = {recetteDe("jpeg", "", ExportSettings::Jpeg),
                                          recetteDe("capteur", "", ExportSettings::DngMosaique)};
    const QString racine = dossier.filePath("sortie");
    const QList<ExportResult> r = exportPhotoRecipes(photo, recettes, racine, false, false, nullptr, nullptr);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].error, "Réglages du profil Look illisibles");
    ASSERT_TRUE(r[1].ok) << r[1].error.toStdString();
    EXPECT_EQ(r[1].outputPath, racine + "/colorchart.dng");

    // Mosaic DNGs alone decode nothing: a decode of the RAW file would wait
    // for room in the decode budget, all held here.
    const testdecode::BudgetFixe budget(1);
    // Held in an optional so that the reservation can be released by hand before the end of the
    // scope, while the worker may still be waiting for it.
    std::optional<engine::ReservationDecodage> tenue(std::in_place, 1);
    // The async policy forces a real thread; a deferred task would not start until get(), and
    // wait_for would never report it ready.
    auto seules = std::async(std::launch::async, [&] {
        const QList<ExportRecipe> mosaiques = {recettes[1], recetteDe("aussi", "B", ExportSettings::DngMosaique)};
        // This record has no broken settings, unlike the one above, so a decode attempted here
        // would block on the budget instead of failing early.
        QList<ExportResult> l =
            exportPhotoRecipes(recordDe(raw), mosaiques, dossier.filePath("seules"), false, false, nullptr, nullptr);
        ExportSettings s;
        s.destinationDir = dossier.filePath("unique");
        s.format = ExportSettings::DngMosaique;
        // The same must hold for a plain export without recipes.
        l.append(exportPhoto(recordDe(raw), s, nullptr, nullptr));
        return l;
    });
    const bool fini = seules.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    // Released before get(): a worker stuck on the budget can then finish, and the test fails with
    // a message instead of hanging.
    tenue.reset();
    EXPECT_TRUE(fini) << "a mosaic DNG export waited for the decode budget";
    for (const ExportResult& un : seules.get()) EXPECT_TRUE(un.ok) << un.error.toStdString();
}

TEST(ProofRecipe, EncodedInMemoryAndReadBack) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 64, 40);
    ExportRecipe png = recetteDe("png", "", ExportSettings::Png);
    png.settings.resolutionPpp = 300;
    RecipeProof p = proofRecipe(recordDe(photo), png, nullptr);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    EXPECT_EQ(p.formatName, "PNG");
    EXPECT_EQ(QSize(p.width, p.height), QSize(64, 40));
    EXPECT_EQ(p.image.size(), QSize(64, 40));
    EXPECT_GT(p.encodedBytes, 100);
    // 300 dots per inch is 300 / 0.0254 = 11811.02 dots per metre, stored as 11811.
    EXPECT_EQ(p.image.dotsPerMeterX(), 11811);
    EXPECT_TRUE(fichiersDe(dossier.path()) == QStringList{"IMG_0042.jpg"});

    // A DNG recipe is proofed as a JPEG; quality out of range is clamped.
    ExportRecipe dng = recetteDe("dng", "", ExportSettings::DngLineaire);
    dng.settings.quality = 150;
    const RecipeProof jpeg = proofRecipe(recordDe(photo), dng, nullptr);
    ASSERT_TRUE(jpeg.ok) << jpeg.error.toStdString();
    EXPECT_EQ(jpeg.formatName, "JPEG");
    dng.settings.quality = 100;
    // Quality 150 and quality 100 give the same encoded size, which shows the upper clamp at 100.
    EXPECT_EQ(proofRecipe(recordDe(photo), dng, nullptr).encodedBytes, jpeg.encodedBytes);

    // Runs only where Qt has no AVIF writer. The format name and the width are still filled in,
    // since the picture is rendered before encoding fails; only the byte count stays 0.
    if (!QImageWriter::supportedImageFormats().contains("avif")) {
        const RecipeProof avif = proofRecipe(recordDe(photo), recetteDe("avif", "", ExportSettings::Avif), nullptr);
        EXPECT_FALSE(avif.ok);
        EXPECT_EQ(avif.error, "Format AVIF non disponible dans cette installation (plugin d'image manquant).");
        EXPECT_EQ(avif.formatName, "AVIF");
        EXPECT_EQ(avif.width, 64);
        EXPECT_EQ(avif.encodedBytes, 0);
    }
    CancelToken annule(true);
    EXPECT_EQ(proofRecipe(recordDe(photo), png, &annule).error, "Export annulé.");
    // The prefix is 22 characters long, its final space included; the reason that follows is left
    // out of the comparison.
    EXPECT_EQ(proofRecipe(recordDe(dossier.filePath("absente.jpg")), png, nullptr).error.left(22),
              "Décodage impossible : ");
}

TEST(ProofRecipe, CustomProfilesShownOnScreen) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 32, 24);
    ExportRecipe r = recetteDe("perso", "", ExportSettings::Png);
    // Profile 4 selects the custom profile, read from fichierIcc.
    r.settings.profile = 4;

    r.settings.fichierIcc = dossier.filePath("absent.icc");
    RecipeProof p = proofRecipe(recordDe(photo), r, nullptr);
    // A profile that does not read stops the render itself.
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.error.startsWith("Export impossible avec ce profil ICC.")) << p.error.toStdString();

    const QString srgb = "/usr/share/color/icc/colord/sRGB.icc";
    if (!QFileInfo::exists(srgb)) GTEST_SKIP() << "colord-data absent";
    r.settings.fichierIcc = srgb;
    p = proofRecipe(recordDe(photo), r, nullptr);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    // Qt reads this profile itself, so the picture is shown without conversion and without a note.
    EXPECT_EQ(p.displayConversion, 0);
    EXPECT_TRUE(p.displayNote.isEmpty());

    // A profile Qt does not take but Little CMS converts (no media white
    // point tag: Qt refuses it, Little CMS takes D50): converted for display.
    QByteArray sansBlanc = lireOctets(srgb);
    // An ICC file has a 128-byte header, then a big-endian tag count, then 12-byte entries from
    // offset 132 that each begin with a four-letter signature. Entry 2, for instance, starts at
    // 132 + 24 = 156.
    const int etiquettes = qFromBigEndian<quint32>(sansBlanc.constData() + 128);
    // Renaming the signature hides the tag while keeping the length of the file, so the offsets of
    // the other tags stay valid.
    for (int i = 0; i < etiquettes; ++i)
        if (sansBlanc.mid(132 + 12 * i, 4) == "wtpt") sansBlanc.replace(132 + 12 * i, 4, "zzzz");
    // Guards the premise: if Qt accepted the altered profile, the conversion checked below would
    // not be exercised.
    ASSERT_FALSE(QColorSpace::fromIccProfile(sansBlanc).isValid());
    const QString lcmsSeul = dossier.filePath("sans-blanc.icc");
    ecrireOctets(lcmsSeul, sansBlanc);
    r.settings.fichierIcc = lcmsSeul;
    p = proofRecipe(recordDe(photo), r, nullptr);
    ASSERT_TRUE(p.ok) << p.error.toStdString() << " " << lcmsSeul.toStdString();
    EXPECT_EQ(p.displayConversion, 1) << lcmsSeul.toStdString();
    EXPECT_EQ(p.displayNote, "Aperçu converti par Ardelune");
    // The converted picture is tagged sRGB, not with the custom profile, so that its pixels and
    // its colour space agree on screen.
    EXPECT_EQ(p.image.colorSpace(), QColorSpace(QColorSpace::SRgb));
}

}  // namespace
}  // namespace vantorel::exporter
