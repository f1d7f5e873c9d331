// The export of one photo: the files each format writes as outside tools
// read them, the names taken, the stages reported, the failures, exports
// racing for one name, the transparent background inside a frame, a missing
// original exported from its proxy, and a custom ICC profile really applied.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QImageWriter>
#include <QRegularExpression>

#include <atomic>
#include <barrier>
#include <thread>

#include "engine/color/color_transform.h"
#include "engine/proxy/proxy_store.h"
#include "export/gain_map.h"
#include "export/icc_embedding.h"
#include "export/output_names.h"
#include "export/recipes_export.h"
#include "metadata/original_image.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter {
namespace {

using namespace testexport;

// Runs whole exports into temporary folders and checks the files, names, messages and stages that
// come out. Most tests go through `exportPhoto` from a small JPEG; others hand a ready picture to
// `detail::exportRendered`, which leaves the decode out. Files that are not pictures serve to show
// that a refusal comes before the decode, because a later one would give the decoder's message
// instead. The results are read back with Qt and, where installed, with outside tools whose
// absence drops their checks. Fakes, the active proxy store and cancel tokens are set before the
// export that is to meet them.
ExportSettings reglagesVers(const QString& dossier, ExportSettings::Format format = ExportSettings::Jpeg) {
    ExportSettings s;
    s.destinationDir = dossier;
    s.format = format;
    return s;
}

// Joins both streams, so that a check finds its text whichever one the tool prints to, and a
// failure message shows everything.
QString sortieDe(const Sortie& s) { return QString::fromUtf8(s.sortie + s.erreurs); }

TEST(ExportPhotoFiles, FormatsProfilesAndDepthsAsOutsideToolsReadThem) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 120, 80);
    // Each row sets a format with its depth, profile index and quality. The quality is compared
    // for JPEG alone, and the description is a fragment sought in the name of the embedded
    // profile.
    const struct Cas {
        ExportSettings::Format format;
        int depth, profile, quality;
        const char* extension;
        const char* description;  // of the embedded profile
    } cas[] = {
        {ExportSettings::Jpeg, 8, 0, 90, "jpg", "sRGB"},
        {ExportSettings::Jpeg, 8, 2, 75, "jpg", "Adobe"},
        {ExportSettings::Tiff, 16, 3, 90, "tif", "ProPhoto"},
        {ExportSettings::Tiff, 8, 0, 90, "tif", "sRGB"},
        {ExportSettings::Png, 16, 1, 90, "png", "P3"},
        {ExportSettings::Png, 8, 0, 90, "png", "sRGB"},
        {ExportSettings::WebP, 8, 0, 80, "webp", "sRGB"},
        {ExportSettings::Avif, 8, 0, 80, "avif", "sRGB"},
    };
    // The pointers refer to entries of `cas`, which lives until the end of the test, so they stay
    // valid in the second loop.
    std::vector<std::pair<const Cas*, QString>> pourExiftool;
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.extension << " " << c.depth << " bits, profile " << c.profile);
        ExportSettings s = reglagesVers(dossier.filePath(QString("sortie%1").arg(n++)), c.format);
        s.depth = c.depth;
        s.profile = c.profile;
        s.quality = c.quality;
        const QByteArray ecrivain = detail::formatEtExtension(c.format).nom;
        // A format whose Qt plugin is missing is not simply skipped: its case checks the refusal
        // message instead and then moves on to the next.
        if (!QImageWriter::supportedImageFormats().contains(ecrivain)) {
            const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, QStringLiteral("Format %1 non disponible dans cette installation (plugin d'image "
                                              "manquant).")
                                   .arg(QString::fromLatin1(ecrivain).toUpper()));
            continue;
        }
        const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.outputPath, QDir(s.destinationDir).filePath(QString("IMG_0042.") + c.extension));
        // The folder must hold the exported file and nothing else; `fichiersDe` also lists hidden
        // files, so a forgotten temporary one would show.
        EXPECT_EQ(fichiersDe(s.destinationDir), QStringList{QFileInfo(r.outputPath).fileName()});
        const QImage relue = lireImage(r.outputPath);
        EXPECT_EQ(relue.size(), QSize(120, 80));
        EXPECT_EQ(profilIccIncorpore(r.outputPath, c.format).isEmpty(), false);

        if (const QString identify = outil("identify"); !identify.isEmpty()) {
            // Asks for width, height, quality, JPEG sampling, resolution and its unit, on one
            // line. A JPEG of quality 75 is expected to contain " 75 2x2,1x1,1x1 ", that is,
            // colour stored at half the resolution both ways.
            const Sortie id = lancer(identify, {"-format", "%w %h %Q %[jpeg:sampling-factor] %x %U", r.outputPath});
            const QString texte = QString::fromUtf8(id.sortie);
            EXPECT_TRUE(texte.startsWith("120 80 ")) << "exit " << id.code << ": " << sortieDe(id).toStdString();
            if (c.format == ExportSettings::Jpeg) {
                EXPECT_TRUE(texte.contains(QString(" %1 2x2,1x1,1x1 ").arg(c.quality))) << texte.toStdString();
            }
            // The resolution is not checked for WebP and AVIF, here or in the exiftool pass below.
            if (c.format != ExportSettings::WebP && c.format != ExportSettings::Avif)
                EXPECT_TRUE(texte.contains("300 PixelsPerInch")) << texte.toStdString();
        }
        // Read by exiftool after the loop, every file in one run.
        pourExiftool.push_back({&c, r.outputPath});
        if (c.format == ExportSettings::Tiff) {
            if (const QString tiffinfo = outil("tiffinfo"); !tiffinfo.isEmpty()) {
                const QString t = sortieDe(lancer(tiffinfo, {r.outputPath}));
                EXPECT_TRUE(t.contains(QString("Bits/Sample: %1").arg(c.depth))) << t.toStdString();
                EXPECT_TRUE(t.contains("Samples/Pixel: 3")) << t.toStdString();
            }
        }
        if (c.format == ExportSettings::Png) {
            if (const QString pngcheck = outil("pngcheck"); !pngcheck.isEmpty()) {
                const Sortie p = lancer(pngcheck, {"-v", r.outputPath});
                EXPECT_EQ(p.code, 0) << sortieDe(p).toStdString();
                // pngcheck counts the bits of a whole pixel: 8 bits per channel read "24-bit RGB"
                // and 16 read "48-bit RGB".
                EXPECT_TRUE(sortieDe(p).contains(QString("%1-bit RGB").arg(3 * c.depth))) << sortieDe(p).toStdString();
                EXPECT_TRUE(sortieDe(p).contains("iCCP")) << sortieDe(p).toStdString();
            }
        }
        if (c.format == ExportSettings::WebP) {
            if (const QString webpinfo = outil("webpinfo"); !webpinfo.isEmpty()) {
                const Sortie w = lancer(webpinfo, {r.outputPath});
                EXPECT_EQ(w.code, 0) << sortieDe(w).toStdString();
                EXPECT_TRUE(sortieDe(w).contains("ICCP")) << sortieDe(w).toStdString();
                EXPECT_TRUE(sortieDe(w).contains("XMP")) << sortieDe(w).toStdString();
            }
        }
    }
    QStringList chemins;
    for (const auto& [c, chemin] : pourExiftool) chemins << chemin;
    const QHash<QString, QJsonObject> lus = exiftoolPlusieurs(chemins);
    // A file without a reading is passed over in the loop below. With exiftool installed this
    // count must match, or an unreadable export would go unnoticed.
    if (!outil("exiftool").isEmpty()) EXPECT_EQ(lus.size(), chemins.size());
    for (const auto& [c, chemin] : pourExiftool) {
        SCOPED_TRACE(testing::Message() << c->extension << " " << c->depth << " bits, profile " << c->profile);
        const QJsonObject meta = lus.value(chemin);
        if (!meta.isEmpty()) {
            EXPECT_TRUE(texteJson(meta, "ICC_Profile:ProfileDescription").contains(c->description))
                << texteJson(meta, "ICC_Profile:ProfileDescription").toStdString();
            // The make may sit in the EXIF block or, failing that, in the XMP; either place is
            // accepted, and the resolution below is read the same way.
            QString marque = texteJson(meta, "IFD0:Make");
            if (marque.isEmpty()) marque = texteJson(meta, "XMP-tiff:Make");
            EXPECT_EQ(marque, "Ardelune Essais");
            if (c->format != ExportSettings::WebP && c->format != ExportSettings::Avif) {
                QString dpi = texteJson(meta, "IFD0:XResolution");
                if (dpi.isEmpty()) dpi = texteJson(meta, "XMP-tiff:XResolution");
                EXPECT_EQ(dpi, "300");
            }
        }
    }
}

TEST(ExportPhotoFiles, CustomProfileIsReallyApplied) {
    applicationGraphique();
    const QString icc = "/usr/share/color/icc/colord/SwappedRedAndGreen.icc";
    if (!QFileInfo::exists(icc)) GTEST_SKIP() << "colord-data absent: " << icc.toStdString();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("rouge.jpg");
    ecrirePhotoJpeg(photo, 64, 48, QColor(255, 0, 0));
    ExportSettings s = reglagesVers(dossier.filePath("sortie"));
    // Profile 4 selects the custom file named by `fichierIcc`; the test needs a profile that
    // changes colours visibly, so that one merely embedded and not applied is caught.
    s.profile = 4;
    s.fichierIcc = icc;
    // The highest quality keeps JPEG losses small, as the pixel is compared with thresholds and
    // then sent through the profile again.
    s.quality = 100;
    const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The profile's own bytes are in the file.
    EXPECT_EQ(profilIccIncorpore(r.outputPath, ExportSettings::Jpeg), lireOctets(icc));
    // The stored pixels are red seen through the swapped profile: green.
    const QImage relue = lireImage(r.outputPath).convertToFormat(QImage::Format_RGB888);
    // The centre pixel of the 64 x 48 picture, three bytes per pixel. It points into `relue`,
    // which has to live until the values have been handed to transicc.
    const uchar* p = relue.constScanLine(24) + 32 * 3;
    EXPECT_LT(p[0], 40);
    EXPECT_GT(p[1], 200);
    // And the profile takes them back to red.
    const QString transicc = outil("transicc");
    // The checks above have already run at this point; without the tool just the way back to red
    // is left out, and the test shows as skipped.
    if (transicc.isEmpty()) GTEST_SKIP() << "transicc absent (liblcms2-utils)";
    QProcess proc;
    proc.start(transicc, {"-i", icc, "-o", "*sRGB", "-n"});
    ASSERT_TRUE(proc.waitForStarted());
    proc.write(QString("%1 %2 %3\n").arg(p[0]).arg(p[1]).arg(p[2]).toLatin1());
    // transicc reads colours until its input ends, so without closing it the process would keep
    // waiting and `waitForFinished` would time out.
    proc.closeWriteChannel();
    ASSERT_TRUE(proc.waitForFinished());
    const QStringList lignes = QString::fromLatin1(proc.readAllStandardOutput()).trimmed().split('\n');
    // The result is taken from the last line, whatever was printed before it, and must consist of
    // three numbers.
    const QStringList v = lignes.last().simplified().split(' ');
    ASSERT_EQ(v.size(), 3) << lignes.last().toStdString();
    EXPECT_GT(v[0].toDouble(), 230);
    EXPECT_LT(v[1].toDouble(), 25);
    EXPECT_LT(v[2].toDouble(), 25);
}

TEST(ExportPhotoNames, PlannedPathsNumberingResumeAndOverwrite) {
    applicationGraphique();
    // These first paths belong to files that do not exist: planning works from the record and the
    // settings, without reading the photo.
    PhotoRecord cr3;
    cr3.file_path = "/photos/IMG_0042.CR3";
    cr3.file_name = "IMG_0042.CR3";
    ExportSettings tiff = reglagesVers("/sorties", ExportSettings::Tiff);
    tiff.suffix = "-archive";
    EXPECT_EQ(plannedOutputPath(cr3, tiff), "/sorties/IMG_0042-archive.tif");
    PhotoRecord points;
    // This record has a path but no `file_name`, so the name comes from the path. The last
    // extension alone is replaced, and "a.b.c" stays whole.
    points.file_path = "/photos/a.b.c.jpg";
    EXPECT_EQ(plannedOutputPath(points, reglagesVers("/s")), "/s/a.b.c.jpg");
    // With a recipe in the settings, the plan follows the recipe: its subfolder, its suffix and
    // its format.
    ExportSettings avecRecettes = reglagesVers("/racine");
    ExportRecipe web;
    web.subfolder = "Web";
    web.settings.suffix = "-web";
    avecRecettes.recipes = {web};
    EXPECT_EQ(plannedOutputPath(cr3, avecRecettes), "/racine/Web/IMG_0042-web.jpg");

    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 48, 32);
    const QString sortie = dossier.filePath("sortie");
    QDir().mkpath(sortie);
    // The plain name and "-2" are both taken, so the export has to arrive at "-3". The old
    // contents are plain text, which makes an overwritten file easy to tell.
    ecrireOctets(sortie + "/IMG_0042.jpg", "ancien");
    ecrireOctets(sortie + "/IMG_0042-2.jpg", "ancien");
    // A temporary file left by a crash is stale.
    ecrireOctets(sortie + "/IMG_0042-3.jpg.arl-tmp", "reste");
    ExportSettings s = reglagesVers(sortie);
    const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.outputPath, sortie + "/IMG_0042-3.jpg");
    EXPECT_EQ(fichiersDe(sortie), (QStringList{"IMG_0042-2.jpg", "IMG_0042-3.jpg", "IMG_0042.jpg"}));
    EXPECT_EQ(lireOctets(sortie + "/IMG_0042.jpg"), "ancien");

    // Resume: the planned file is there, nothing is decoded or written.
    ExportSettings reprise = s;
    reprise.reprise = true;
    // The photo named here does not exist, so success is possible only if the skip is decided
    // before the file is opened.
    const ExportResult sautee = exportPhoto(recordDe(dossier.filePath("ailleurs/IMG_0042.jpg")), reprise, nullptr, nullptr);
    EXPECT_TRUE(sautee.ok && sautee.skipped) << sautee.error.toStdString();
    const ExportResult r2 = exportPhoto(recordDe(photo), reprise, nullptr, nullptr);
    EXPECT_TRUE(r2.ok && r2.skipped);
    // Resuming looks for the plain planned name and returns it, although a numbered export of the
    // same photo is there too.
    EXPECT_EQ(r2.outputPath, sortie + "/IMG_0042.jpg");
    EXPECT_EQ(lireOctets(sortie + "/IMG_0042.jpg"), "ancien");
    // Overwrite replaces it (and resume then plays no part).
    reprise.overwrite = true;
    const ExportResult r3 = exportPhoto(recordDe(photo), reprise, nullptr, nullptr);
    ASSERT_TRUE(r3.ok && !r3.skipped) << r3.error.toStdString();
    EXPECT_EQ(r3.outputPath, sortie + "/IMG_0042.jpg");
    EXPECT_FALSE(lireImage(r3.outputPath).isNull());
    // An overwrite also goes through a temporary file, and none may remain once it is done.
    EXPECT_EQ(fichiersDe(sortie).filter(".arl-tmp"), QStringList());
}

// Control characters and line separators in a photo's name or in a suffix
// become "_" in the file written, as planned.
TEST(ExportPhotoNames, ControlCharactersAndNewlinesBecomeUnderscores) {
    applicationGraphique();
    QTemporaryDir dossier;
    // One underscore replaces each character, so "\r\n" in a suffix becomes two. The list covers
    // ASCII controls, DEL, U+0085 and the two Unicode separators, and the accented letter shows
    // that ordinary text outside ASCII is kept.
    const struct {
        QString nomPhoto, suffixe, attendu;
    } cas[] = {
        {QStringLiteral("deux\nlignes.jpg"), QString(), QStringLiteral("deux_lignes.jpg")},
        {QStringLiteral("tab\tbip\adel\x7f.jpg"), QString(), QStringLiteral("tab_bip_del_.jpg")},
        {QStringLiteral("c1\u0085sep\u2028par\u2029.jpg"), QString(), QStringLiteral("c1_sep_par_.jpg")},
        {QStringLiteral("accent-é.jpg"), QStringLiteral("-web\r\n"), QStringLiteral("accent-é-web__.jpg")},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.attendu.toStdString());
        const QString photo = dossier.filePath(c.nomPhoto);
        ecrirePhotoJpeg(photo, 16, 12);
        const QString sortie = dossier.filePath("sortie");
        QDir().mkpath(sortie);
        ExportSettings s = reglagesVers(sortie);
        s.suffix = c.suffixe;
        const PhotoRecord record = recordDe(photo);
        // The planned path must already be the cleaned one. If the plan and the file written
        // differed, a resumed export would look for the wrong name.
        EXPECT_EQ(plannedOutputPath(record, s), sortie + QLatin1Char('/') + c.attendu);
        const ExportResult r = exportPhoto(record, s, nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.outputPath, sortie + QLatin1Char('/') + c.attendu);
        EXPECT_TRUE(QFileInfo::exists(r.outputPath));
        QDir(sortie).removeRecursively();
    }
}

TEST(ExportPhotoNames, SuffixAndDestinationRefusedBeforeTheDecode) {
    applicationGraphique();
    QTemporaryDir dossier;
    // Not a photo: a refusal that needs no picture comes first.
    const QString photo = dossier.filePath("IMG_1.jpg");
    ecrireOctets(photo, "pas une photo");
    // The settings name no destination, which is refused as such and not taken for the current
    // folder.
    ExportSettings s = reglagesVers("");
    EXPECT_EQ(exportPhoto(recordDe(photo), s, nullptr, nullptr).error,
              "Aucun dossier de destination n'a été indiqué.");
    s = reglagesVers(dossier.filePath("sortie"));
    // Pasted into a file name, this suffix would lead out of the destination folder. It is refused
    // outright, not cleaned like the control characters.
    s.suffix = "/../../evade";
    EXPECT_EQ(exportPhoto(recordDe(photo), s, nullptr, nullptr).error,
              "Suffixe de nom de fichier refusé : /../../evade");
    // A destination under a file cannot be made.
    ecrireOctets(dossier.filePath("fichier"), "x");
    s = reglagesVers(dossier.filePath("fichier/sous"));
    // A ready picture is passed because the file on disk cannot be decoded, and the failure to
    // create the folder is what has to come out here.
    const ImageBuffer source = sourceRampe(8, 8);
    EXPECT_EQ(detail::exportRendered(recordDe(photo), s, source, engine::DevelopParams(), nullptr, nullptr).error,
              QStringLiteral("Impossible de créer le dossier de destination : %1").arg(s.destinationDir));
    // Cancelled: nothing else.
    CancelToken annule(true);
    // The token is cancelled from the start. The same unreadable photo gives "Export annulé." and
    // not a decoding error, so the cancellation is looked at first.
    const ExportResult r = exportPhoto(recordDe(photo), reglagesVers(dossier.filePath("sortie")), &annule, nullptr);
    EXPECT_EQ(r.error, "Export annulé.");
    EXPECT_TRUE(r.warnings.isEmpty());
    // The decoder's own message otherwise.
    const ExportResult illisible = exportPhoto(recordDe(photo), reglagesVers(dossier.filePath("sortie")), nullptr, nullptr);
    EXPECT_TRUE(illisible.error.startsWith("Décodage impossible : ")) << illisible.error.toStdString();
    // Both outcomes are accepted, no folder or an empty one; what counts is that the failed
    // exports left no file.
    EXPECT_FALSE(QFileInfo::exists(dossier.filePath("sortie")) && !fichiersDe(dossier.filePath("sortie")).isEmpty());
}

// The probe that the export asks instead of the list of every writer.
TEST(ExportPhotoNames, WriterProbeAgreesWithQtsListOfWriters) {
    applicationGraphique();
    const QList<QByteArray> liste = QImageWriter::supportedImageFormats();
    for (const char* nom : {"jpeg", "png", "tiff", "webp", "avif", "bmp", "pas-un-format", ""}) {
        SCOPED_TRACE(nom);
        // The empty name is expected to be refused whatever Qt lists; for the other names the
        // probe has to give the same answer as the list.
        EXPECT_EQ(detail::ecrivainDisponible(nom), !QByteArray(nom).isEmpty() && liste.contains(nom));
    }
}

TEST(ExportPhotoNames, MissingWriterFailsBeforeTheDecode) {
    applicationGraphique();
    // JPEG stands for "nothing is missing". When both plugins are absent the loop keeps the last
    // one it saw, WebP.
    ExportSettings::Format absent = ExportSettings::Jpeg;
    for (ExportSettings::Format f : {ExportSettings::Avif, ExportSettings::WebP})
        if (!QImageWriter::supportedImageFormats().contains(detail::formatEtExtension(f).nom)) absent = f;
    if (absent == ExportSettings::Jpeg) GTEST_SKIP() << "every writer is installed";
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_1.jpg");
    ecrireOctets(photo, "pas une photo");
    const ExportResult r = exportPhoto(recordDe(photo), reglagesVers(dossier.filePath("sortie"), absent), nullptr, nullptr);
    EXPECT_EQ(r.error, QStringLiteral("Format %1 non disponible dans cette installation (plugin d'image manquant).")
                           .arg(QString::fromLatin1(detail::formatEtExtension(absent).nom).toUpper()));
    EXPECT_TRUE(fichiersDe(dossier.filePath("sortie")).isEmpty());
    // A recipe of that format fails alone, before the decode that the other needs.
    ExportRecipe manque, jpeg;
    manque.settings.format = absent;
    // Results come back in the order of the recipes. The first fails for its format and the second
    // for the unreadable photo, so one recipe's failure does not end the others or lend them its
    // message.
    const QList<ExportResult> recettes =
        exportPhotoRecipes(recordDe(photo), {manque, jpeg}, dossier.filePath("recettes"), false, false, nullptr, nullptr);
    ASSERT_EQ(recettes.size(), 2);
    EXPECT_EQ(recettes[0].error, r.error);
    EXPECT_TRUE(recettes[1].error.startsWith("Décodage impossible : ")) << recettes[1].error.toStdString();
}

TEST(ExportPhotoNames, OverwriteKeepsTheOldFileWhenTheRenameFails) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 48, 32);
    const QString sortie = dossier.filePath("sortie");
    QDir().mkpath(sortie);
    ecrireOctets(sortie + "/IMG_0042.jpg", "version precedente");
    ExportSettings s = reglagesVers(sortie);
    s.overwrite = true;
    {
        // As long as this object lives, the rename that finishes the export fails with EACCES; the
        // block ends it before the folder is inspected.
        const RenommageEchoue panne(".arl-tmp");
        const ExportResult r = exportPhoto(recordDe(photo), s, nullptr, nullptr);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "Impossible de finaliser le fichier exporté\u00a0: " + sortie + "/IMG_0042.jpg (" +
                               QString::fromLocal8Bit(std::strerror(EACCES)) + ")");
    }
    // The old file still has its contents, so it was not removed or truncated ahead of the rename,
    // and the list below shows that the temporary file was cleared away.
    EXPECT_EQ(lireOctets(sortie + "/IMG_0042.jpg"), "version precedente");
    EXPECT_EQ(fichiersDe(sortie), QStringList{"IMG_0042.jpg"});
}

TEST(ExportPhotoNames, AFileThatAppearsBeforeTheRenameIsNeverReplaced) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_0042.jpg");
    ecrirePhotoJpeg(photo, 48, 32);
    const QString sortie = dossier.filePath("sortie");
    // Another program writes the chosen name while the export writes its file.
    const RappelEtape rappel = [&](Etape e) {
        // The writing stage is reported once the export has chosen its name, so the file created
        // here appears between that choice and the final rename.
        if (e == Etape::Ecriture) ecrireOctets(sortie + "/IMG_0042.jpg", "arrive entre-temps");
    };
    const ExportResult r = exportPhoto(recordDe(photo), reglagesVers(sortie), nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The export does not fail on the name that was taken meanwhile; it moves on to the next
    // number and leaves the other program's file alone.
    EXPECT_EQ(r.outputPath, sortie + "/IMG_0042-2.jpg");
    EXPECT_EQ(lireOctets(sortie + "/IMG_0042.jpg"), "arrive entre-temps");
    EXPECT_FALSE(lireImage(r.outputPath).isNull());
    EXPECT_EQ(fichiersDe(sortie), (QStringList{"IMG_0042-2.jpg", "IMG_0042.jpg"}));
}

TEST(ExportPhotoNames, TwoExportsOfOneNameNeverShareAFile) {
    applicationGraphique();
    QTemporaryDir dossier;
    // Two photos named alike in two folders, told apart by their colour.
    const QString rouge = dossier.filePath("a/IMG_0001.jpg"), bleue = dossier.filePath("b/IMG_0001.jpg");
    QDir().mkpath(dossier.filePath("a"));
    QDir().mkpath(dossier.filePath("b"));
    ecrirePhotoJpeg(rouge, 160, 120, QColor(220, 30, 30));
    ecrirePhotoJpeg(bleue, 160, 120, QColor(30, 30, 220));
    // A race shows up only under some timings, hence fifty rounds, each in a fresh folder where
    // both exports want the same first name.
    for (int tour = 0; tour < 50; ++tour) {
        SCOPED_TRACE(tour);
        const QString sortie = dossier.filePath(QString("sortie%1").arg(tour));
        ExportResult resultats[2];
        // Holds each thread until both have arrived, so that the exports start as close together
        // as possible. Each writes to its own slot of `resultats`, which is read after the joins
        // and needs no lock.
        std::barrier depart(2);
        auto tache = [&](int i) {
            depart.arrive_and_wait();
            resultats[i] = exportPhoto(recordDe(i == 0 ? rouge : bleue), reglagesVers(sortie), nullptr, nullptr);
        };
        std::thread t0(tache, 0), t1(tache, 1);
        t0.join();
        t1.join();
        ASSERT_TRUE(resultats[0].ok) << resultats[0].error.toStdString();
        ASSERT_TRUE(resultats[1].ok) << resultats[1].error.toStdString();
        ASSERT_NE(resultats[0].outputPath, resultats[1].outputPath);
        // One export gets the plain name and the other "-2", in either order; a skipped number or
        // a leftover temporary file would fail here.
        ASSERT_EQ(fichiersDe(sortie), (QStringList{"IMG_0001-2.jpg", "IMG_0001.jpg"}));
        for (int i = 0; i < 2; ++i) {
            const QImage im = lireImage(resultats[i].outputPath).convertToFormat(QImage::Format_RGB888);
            ASSERT_EQ(im.size(), QSize(160, 120));
            // The centre pixel shows whose picture each reported path really holds. The colours
            // differ by 190 between red and blue, so a margin of 100 leaves room for JPEG losses.
            const uchar* p = im.constScanLine(60) + 80 * 3;
            if (i == 0)
                EXPECT_GT(p[0], p[2] + 100);
            else
                EXPECT_GT(p[2], p[0] + 100);
        }
    }
}

TEST(ExportPhotoStages, ReportedInOrderAndUpscaleLeftOutWhenTheResizeReduces) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_7.jpg");
    ecrirePhotoJpeg(photo, 40, 30);
    // Stands in for the upscaling models and records the calls made to them; `installe` has to
    // stay alive as long as the exports need it.
    ModelesFactices modeles;
    const ModelesFactices::Installe installe(modeles);
    std::vector<Etape> etapes;
    const RappelEtape rappel = [&](Etape e) { etapes.push_back(e); };

    ExportResult r = exportPhoto(recordDe(photo), reglagesVers(dossier.filePath("a")), nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(etapes, (std::vector<Etape>{Etape::Rendu, Etape::Ecriture}));

    etapes.clear();
    ExportSettings x2 = reglagesVers(dossier.filePath("b"));
    x2.agrandissementIA = 1;
    r = exportPhoto(recordDe(photo), x2, nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The render stage is reported a second time after the upscale, because the work goes on from
    // the enlarged picture.
    EXPECT_EQ(etapes, (std::vector<Etape>{Etape::Rendu, Etape::AgrandissementIA, Etape::Rendu, Etape::Ecriture}));
    // Setting 1 doubles the picture, 40 x 30 to 80 x 60, with a single call to the model.
    EXPECT_EQ(lireImage(r.outputPath).size(), QSize(80, 60));
    EXPECT_EQ(modeles.appels.size(), 1u);

    // The resize reduces the picture anyway: no upscale at all.
    etapes.clear();
    modeles.appels.clear();
    x2.destinationDir = dossier.filePath("c");
    x2.resizeMode = 1;
    // An edge of 20 is below the photo's own 40, so doubling to 80 first would be wasted work. The
    // export goes straight to 20 x 15 and the model is not called.
    x2.resizeEdge = 20;
    r = exportPhoto(recordDe(photo), x2, nullptr, &rappel);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(etapes, (std::vector<Etape>{Etape::Rendu, Etape::Ecriture}));
    EXPECT_TRUE(modeles.appels.empty());
    EXPECT_EQ(lireImage(r.outputPath).size(), QSize(20, 15));
}

TEST(ExportPhotoAlpha, TransparentBackgroundFollowsThePictureInsideTheFrame) {
    applicationGraphique();
    QTemporaryDir dossier;
    const ImageBuffer source = sourceRampe(64, 48);
    // The left quarter is the subject.
    engine::DevelopParams p;
    auto& m = p.detourage.sujet;
    m.width = 64;
    m.height = 48;
    // The mask has the size of the source, so its columns match the picture's one to one: 0 to 15
    // are the subject and the rest is background.
    m.weights.assign(64 * 48, 0);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x) m.weights[std::size_t(y) * 64 + x] = 255;
    PhotoRecord photo = recordDe(dossier.filePath("IMG_5.jpg"));
    ExportSettings s = reglagesVers(dossier.filePath("png"), ExportSettings::Png);
    s.fondTransparent = true;
    // Eight pixels on each side turn 64 x 48 into 80 x 64. The mask has to be shifted by the same
    // 8 pixels to stay on its subject.
    s.borderWidth = 8;
    s.metadata = 0;
    const ExportResult r = detail::exportRendered(photo, s, source, p, nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.warnings.isEmpty()) << r.warnings.toStdString();
    const QImage im = lireImage(r.outputPath).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(im.size(), QSize(80, 64));
    const auto alpha = [&](int x, int y) { return int(im.constScanLine(y)[4 * x + 3]); };
    // The frame is opaque all round; the subject ends a quarter into the picture.
    for (const auto& [x, y] : {std::pair{1, 1}, {78, 32}, {40, 62}, {3, 40}}) EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
    // Inside the frame the subject covers columns 8 to 23. The points at 18, 29 and 58 stay clear
    // of its edge, where the alpha may be soft; without the shift the subject would end at 15 and
    // the first point would be transparent.
    EXPECT_EQ(alpha(8 + 10, 32), 255);
    EXPECT_EQ(alpha(8 + 21, 32), 0);
    EXPECT_EQ(alpha(8 + 50, 32), 0);

    // A format without alpha neither applies it nor warns; no mask warns.
    s.format = ExportSettings::Jpeg;
    // Each variant writes to its own folder, so the names do not run into one another.
    s.destinationDir = dossier.filePath("jpeg");
    const ExportResult jpeg = detail::exportRendered(photo, s, source, p, nullptr, nullptr);
    ASSERT_TRUE(jpeg.ok);
    EXPECT_TRUE(jpeg.warnings.isEmpty());
    s.format = ExportSettings::Png;
    s.destinationDir = dossier.filePath("sans");
    // Default settings hold no subject mask. The export then succeeds with a warning, and the file
    // has no alpha channel at all instead of one that is opaque everywhere.
    const ExportResult sans = detail::exportRendered(photo, s, source, engine::DevelopParams(), nullptr, nullptr);
    ASSERT_TRUE(sans.ok);
    EXPECT_EQ(sans.warnings, "Fond transparent non appliqué\u00a0: la photo n'a pas de sujet détouré.");
    EXPECT_FALSE(lireImage(sans.outputPath).hasAlphaChannel());
}

TEST(ExportPhotoProxy, MissingOriginalIsExportedFromItsProxyWithANote) {
    applicationGraphique();
    // French typography puts a no-break space before the colon, between thousands and before the
    // unit; an ordinary space in the message would fail the comparison.
    const QChar nb(0x00A0);
    EXPECT_EQ(detail::noteOriginalAbsent(2048, 1365, 6000, 4000),
              QString("Original introuvable") + nb + ": exporté depuis l'aperçu dynamique, résolution limitée à 2" + nb +
                  "048 × 1" + nb + "365" + nb + "px (original" + nb + ": 6" + nb + "000 × 4" + nb + "000" + nb + "px).");
    // An original size of 0 x 0 means that it is not known, and the part in brackets is left out.
    EXPECT_EQ(detail::noteOriginalAbsent(300, 200, 0, 0),
              QString("Original introuvable") + nb + ": exporté depuis l'aperçu dynamique, résolution limitée à 300 × 200" +
                  nb + "px.");

    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_9.jpg");
    ecrirePhotoJpeg(photo, 600, 400);
    const std::string catalogue = dossier.filePath("cat.vtcat").toStdString();
    std::string erreur;
    // The proxy is built for id 9 with a longest edge of 300, so 600 x 400 becomes 300 x 200. This
    // must happen while the original still exists.
    ASSERT_TRUE(proxy::magasinPourCatalogue(catalogue)->construire(9, photo.toStdString(), 6, &erreur, nullptr, 300))
        << erreur;
    proxy::definirMagasinActif(catalogue);
    // With the original gone, the export has the proxy as its one source of pixels.
    ASSERT_TRUE(QFile::remove(photo));
    PhotoRecord record = recordDe(photo);
    // The proxy is found by the record's id, which has to be the one it was built under.
    record.id = 9;
    ExportSettings s = reglagesVers(dossier.filePath("sortie"));
    s.metadata = 0;
    const ExportResult r = exportPhoto(record, s, nullptr, nullptr);
    // Called before the assertions, since a failing ASSERT leaves the test at once and the store
    // chosen above would remain active for later tests in the process.
    proxy::definirMagasinActif("");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lireImage(r.outputPath).size(), QSize(300, 200));
    // The note must come first; other warnings may follow it. It also gives the original's 600 x
    // 400, although that file no longer exists.
    EXPECT_TRUE(r.warnings.startsWith(detail::noteOriginalAbsent(300, 200, 600, 400))) << r.warnings.toStdString();
}

TEST(ExportPhotoMetadata, AnOriginalsXmpSetAsideIsNamedInTheWarnings) {
    applicationGraphique();
    const QString fixture = QStringLiteral(ARL_TESTDATA_DIR "/hostile/orig_tiff_xmp_20k_props.tif");
    if (!QFileInfo::exists(fixture)) GTEST_SKIP() << "test material absent: " << fixture.toStdString();
    QTemporaryDir dossier;
    const QString notice = QString::fromUtf8(metadata::kOriginalXmpBeyondBounds) + QLatin1Char('.');
    // The packet is embedded after the writer in one format, given to the encoder in the other.
    for (const ExportSettings::Format format : {ExportSettings::Jpeg, ExportSettings::Avif}) {
        SCOPED_TRACE(int(format));
        // A format that this installation cannot write is passed over, so the loop may cover just
        // one of the two.
        if (!detail::refusFormat(format).isEmpty()) continue;
        const ExportResult r =
            exportPhoto(recordDe(fixture), reglagesVers(dossier.filePath(QString::number(int(format))), format),
                        nullptr, nullptr);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // Setting the metadata aside does not stop the export: the picture itself is written at
        // its full size.
        EXPECT_EQ(lireImage(r.outputPath).size(), QSize(16, 16));
        // Warnings are joined by " | ". Splitting them requires the notice to be an entry of its
        // own and not a fragment of another.
        EXPECT_TRUE(r.warnings.split(QStringLiteral(" | ")).contains(notice)) << r.warnings.toStdString();
    }
    // An original whose packet was read says nothing of it.
    const QString photo = dossier.filePath("IMG_1.jpg");
    ecrirePhotoJpeg(photo, 60, 40);
    // Gives the photo an XMP packet that can be read; without one, the missing notice would prove
    // nothing.
    poserMetadonnees(photo, {{"Xmp.dc.subject", "montagne"}});
    const ExportResult r = exportPhoto(recordDe(photo), reglagesVers(dossier.filePath("lu")), nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.warnings.contains(QStringLiteral("XMP de l'original"))) << r.warnings.toStdString();
}

TEST(ExportPhotoGainMap, HdrJpegCarriesAMapWithoutGainInTheFrame) {
    applicationGraphique();
    QTemporaryDir dossier;
    const ImageBuffer source = sourceRampe(400, 300);
    ExportSettings s = reglagesVers(dossier.filePath("hdr"));
    s.hdrGainMap = true;
    // The frame adds 20 pixels on each side, so 400 x 300 becomes 440 x 340. The gain map is a
    // quarter of that in each direction, 110 x 85, which makes the frame five map pixels wide.
    s.borderWidth = 20;
    s.metadata = 0;
    engine::DevelopParams p;
    p.renderVersion = 9;
    p.exposure = 2;  // highlights above display white
    const ExportResult r = detail::exportRendered(recordDe(dossier.filePath("IMG_3.jpg")), s, source, p, nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QByteArray octets = lireOctets(r.outputPath);
    gainmap::InfoConteneur info;
    QString erreur;
    ASSERT_TRUE(gainmap::analyserConteneur(octets, &info, &erreur)) << erreur.toStdString() << " " << r.warnings.toStdString();
    EXPECT_EQ(QSize(info.largeurPrimaire, info.hauteurPrimaire), QSize(440, 340));
    EXPECT_EQ(QSize(info.largeurGainMap, info.hauteurGainMap), QSize(110, 85));
    // The map is a complete JPEG of its own inside the file, cut out at the position and length
    // that the container's reading gave.
    const QImage carte = QImage::fromData(octets.mid(info.positionGainMap, info.tailleGainMap), "JPEG");
    ASSERT_FALSE(carte.isNull());
    const QImage gris = carte.convertToFormat(QImage::Format_Grayscale8);
    // The frame's five outer map pixels hold no gain (JPEG ringing aside, at
    // the edge of the brightest part).
    for (int y = 0; y < gris.height(); ++y)
        for (int x : {0, 1, gris.width() - 2, gris.width() - 1}) EXPECT_LE(gris.constScanLine(y)[x], 8) << x << "," << y;
    // A map of zeros would pass the frame check above. The middle row must therefore hold a clear
    // gain somewhere, well over the 8 tolerated in the frame.
    int maxi = 0;
    for (int x = 0; x < gris.width(); ++x) maxi = std::max(maxi, int(gris.constScanLine(42)[x]));
    EXPECT_GT(maxi, 40) << info.metadonnees.gainMapMax;
}

}  // namespace
}  // namespace vantorel::exporter
