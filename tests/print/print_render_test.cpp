/*
 * Checks the image steps that come before printing: sharpening, conversion to a printer profile,
 * full-size rendering and the previews of the contact sheet. Sharpening is compared byte for byte
 * with a slow reference written here, and the profile conversion with the colours given by the
 * transicc tool. Rendering is run along two roads, in memory and through a PNG file, which must
 * give the same pixels. The failure cases look at what is left behind: an untouched image, a null
 * one or a message. Parts that need sample photos, system profiles or outside tools are skipped
 * when these are absent.
 */
#include "print/print_render.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/print/print_test_support.h"
#include "tests/support/chemin_construction.h"
#include "tests/support/jpegs_reduits.h"

namespace vantorel::print {
namespace {

using namespace test;

// The definition, plane by plane, the obvious way.
QImage accentuationReference(const QImage& entree, int strength, int dpi) {
    // A strength below 1 means no sharpening, and the image goes back as it came.
    if (strength < 1) return entree;
    // The blur radius grows with the resolution and stays between 1 and 3: 150 and 300 dpi give 1,
    // 450 and 600 give 2, 900 gives 3, and 2400 would give 8 but is held at 3.
    const int r = std::clamp(int(std::lround(dpi / 300.0)), 1, 3);
    // Strengths above 100 count as 100, which gives a factor of 1.2; 55 gives 0.66.
    const float a = float(std::min(strength, 100)) / 100.0f * 1.2f;
    QImage img = entree.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    // Both sides must be larger than twice the radius. A 3 × 3 image passes at radius 1 (3 > 2),
    // but a 4 × 4 one at radius 2 is returned unchanged (4 is not > 4).
    if (w <= 2 * r || h <= 2 * r) return entree;
    // Three planes of the image's size: the brightness, its blur along the rows, then that blur
    // taken down the columns. Together the two passes make a square box average.
    std::vector<float> l(std::size_t(w) * h), rb(l.size()), cb(l.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            // The three weights add up to 1, so a grey pixel keeps its own level as brightness.
            l[std::size_t(y) * w + x] = 0.299f * float(qRed(p)) + 0.587f * float(qGreen(p)) + 0.114f * float(qBlue(p));
        }
    // Each term is multiplied by this weight as it is added, instead of dividing the sum at the
    // end. The order of the float operations is part of the definition, since another rounding
    // could change a byte in the exact comparison.
    const float wt = 1.0f / float(2 * r + 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            // Positions outside the image are clamped, so the edge pixel is repeated: at x = 0
            // with radius 1 the samples are 0, 0 and 1.
            for (int k = -r; k <= r; ++k) s += l[std::size_t(y) * w + std::clamp(x + k, 0, w - 1)] * wt;
            rb[std::size_t(y) * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            // The column pass reads the finished row pass and writes to a separate plane; working
            // in place would mix blurred and unblurred values.
            for (int k = -r; k <= r; ++k) s += rb[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x] * wt;
            cb[std::size_t(y) * w + x] = s;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            // The brightness minus its local average is the detail to amplify. The same amount
            // goes to red, green and blue, so the differences between the channels stay as they
            // are unless one of them is clipped.
            const float d = a * (l[std::size_t(y) * w + x] - cb[std::size_t(y) * w + x]);
            // The sum is clamped to 0 to 255 before the conversion, which cuts the fraction
            // instead of rounding: 173.47 becomes 173.
            auto c = [&](int v) { return int(std::clamp(float(v) + d, 0.0f, 255.0f)); };
            img.setPixel(x, y, qRgba(c(qRed(p)), c(qGreen(p)), c(qBlue(p)), qAlpha(p)));
        }
    // Alpha was carried over as it was, and the result returns in the format of the input so that
    // the two can be compared directly.
    return img.convertToFormat(entree.format());
}

// A flat grey square with one different pixel at index side / 2, the true centre when the side is
// odd.
QImage grisCentre(int cote, int centre) {
    QImage img(cote, cote, QImage::Format_RGB32);
    img.fill(qRgb(128, 128, 128));
    img.setPixel(cote / 2, cote / 2, qRgb(centre, centre, centre));
    return img;
}

TEST(PrintSharpen, SmallImagesAndStrengths) {
    struct Case {
        const char* nom;
        QImage image;
        int strength, dpi;
        int bord, centre;  // expected grey levels; -1: unchanged
    };
    // In the 3 × 3 case the edge repetition makes every average cover the bright pixel once: 128 +
    // 22 / 9 = 130.44. The border becomes 128 - 1.2 × 2.44 = 125.07, cut to 125, and the centre
    // 150 + 1.2 × 19.56 = 173.47, cut to 173. Strength 150 gives the same as 100. The last two
    // images are too small for their radius.
    const Case cases[] = {
        {"3x3 force 100", grisCentre(3, 150), 100, 300, 125, 173},
        {"3x3 force 150", grisCentre(3, 150), 150, 300, 125, 173},
        {"3x3 force 0", grisCentre(3, 150), 0, 300, -1, -1},
        {"4x4 a 600 ppp", grisCentre(4, 150), 100, 600, -1, -1},
        {"2x2 a 300 ppp", grisCentre(2, 150), 100, 300, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        QImage img = c.image;
        // The function changes the image it is given, so the case keeps the original for the
        // comparison.
        sharpenForPrint(img, c.strength, c.dpi);
        EXPECT_EQ(img.format(), c.image.format());
        if (c.bord < 0) {
            EXPECT_EQ(img, c.image);
            continue;
        }
        const int m = img.width() / 2;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int attendu = (x == m && y == m) ? c.centre : c.bord;
                EXPECT_EQ(img.pixel(x, y), qRgb(attendu, attendu, attendu)) << x << "," << y;
            }
    }
}

TEST(PrintSharpen, SameBytesAsTheDefinition) {
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // reproduced.
    std::mt19937 alea(7);
    struct Case {
        int w, h, strength, dpi;
        QImage::Format format;
    };
    // The sizes and resolutions cover the three radii, the cap at 2400 dpi and three pixel
    // formats. 7 × 7 at radius 3 and a height of 3 at radius 1 are the smallest sides that are
    // still sharpened. Long thin images make the edge handling weigh on a large share of the
    // pixels.
    const Case cases[] = {
        {67, 41, 100, 300, QImage::Format_RGB32},  {64, 33, 55, 600, QImage::Format_ARGB32},
        {19, 90, 80, 900, QImage::Format_RGB888},  {7, 7, 100, 2400, QImage::Format_RGB32},
        {5, 200, 30, 150, QImage::Format_RGB32},   {301, 3, 100, 300, QImage::Format_RGB888},
        {23, 29, 100, 450, QImage::Format_ARGB32}, {6, 9, 100, 600, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.strength << " " << c.dpi);
        QImage img(c.w, c.h, QImage::Format_ARGB32);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                img.setPixel(x, y, qRgba(int(alea() % 256), int(alea() % 256), int(alea() % 256), int(alea() % 256)));
        // The pixels are drawn with alpha, then converted, so that the ARGB32 cases also check
        // that transparency survives.
        img = img.convertToFormat(c.format);
        // The reference is computed first because the call below overwrites the image.
        const QImage attendu = accentuationReference(img, c.strength, c.dpi);
        sharpenForPrint(img, c.strength, c.dpi);
        EXPECT_EQ(img.format(), c.format);
        EXPECT_EQ(img, attendu);
    }
}

// 11811 dots per metre is 300 dpi (300 / 0.0254). It is set here so that the test can see whether
// a conversion keeps the resolution along with the size.
QImage aplat(QRgb couleur) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(couleur);
    img.setDotsPerMeterX(11811);
    img.setDotsPerMeterY(11811);
    return img;
}

TEST(PrintIcc, ALutPrinterProfileIsAppliedThroughLittleCms) {
    QTemporaryDir dossier;
    const QString profil = dossier.filePath("imprimante-echange.icc");
    ASSERT_TRUE(ecrireProfilEchange(profil));
    // Qt alone cannot read this kind of profile: the conversion must not
    // rest on it.
    EXPECT_FALSE(QColorSpace::fromIccProfile(lireOctets(profil)).isValid());

    QImage rouge = aplat(qRgb(255, 0, 0));
    QString erreur;
    ASSERT_TRUE(applyIccProfile(rouge, profil, &erreur)) << erreur.toStdString();
    // The conversion must hand back the same format, size and resolution, since only the colours
    // are meant to change.
    EXPECT_EQ(rouge.format(), QImage::Format_RGB32);
    EXPECT_EQ(rouge.size(), QSize(8, 6));
    EXPECT_EQ(rouge.dotsPerMeterX(), 11811);
    EXPECT_EQ(rouge.dotsPerMeterY(), 11811);
    // The patch is one flat colour, so any of its pixels would do.
    const QRgb vu = rouge.pixel(3, 3);
    // Red came out as the profile's green (the Lab grid's interpolation
    // keeps it within a few levels of pure).
    EXPECT_LE(qRed(vu), 16);
    EXPECT_GE(qGreen(vu), 245);
    EXPECT_LE(qBlue(vu), 16);

    // Beside lcms2's own calculator on the same patch.
    const QString transicc = outil("transicc");
    // What precedes does not depend on this tool and has already been checked when the test is
    // skipped here.
    if (transicc.isEmpty()) GTEST_SKIP() << "transicc (liblcms2-utils) not installed";
    QProcess p;
    // Converts from the built-in sRGB profile to the test's profile with relative colorimetric
    // intent and black point compensation; -n leaves bare numbers that can be split on spaces.
    p.start(transicc, {"-i*sRGB", "-o" + profil, "-t1", "-b", "-n"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("255 0 0\n");
    // Closing the input tells transicc that no more colours follow; otherwise it would wait and
    // the 30 second limit would be reached.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList valeurs = QString::fromUtf8(p.readAllStandardOutput()).simplified().split(' ');
    ASSERT_GE(valeurs.size(), 3) << valeurs.join(' ').toStdString();
    SCOPED_TRACE(testing::Message() << "transicc " << valeurs.join(' ').toStdString() << ", ours " << qRed(vu) << " "
                                    << qGreen(vu) << " " << qBlue(vu));
    // A few levels of difference are allowed, because two conversions may round or interpolate
    // differently on the way.
    EXPECT_NEAR(qRed(vu), valeurs[0].toDouble(), 5.0);
    EXPECT_NEAR(qGreen(vu), valeurs[1].toDouble(), 5.0);
    EXPECT_NEAR(qBlue(vu), valeurs[2].toDouble(), 5.0);
}

TEST(PrintIcc, RefusalsLeaveTheImageInSrgb) {
    QTemporaryDir dossier;
    const QString texte = dossier.filePath("pas-un-profil.icc");
    // A file that can be read but holds no profile, as opposed to the absent one below.
    ASSERT_TRUE(ecrireOctets(texte, QByteArray(400, 'x')));
    const QString absent = dossier.filePath("absent.icc");
    // No writer ever opens the pipe: a reader that waits on it never ends.
    const QString tube = dossier.filePath("tube.icc");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    const QString zeros = dossier.filePath("zeros.icc");
    // Reading this link never reaches an end of file, so a reader that loads everything before
    // checking would not return.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zeros));
    // This message names the file without its folder, unlike the one for an absent file, which
    // gives the whole path.
    const auto nonPris = [](const char* nom) {
        return QStringLiteral("Profil ICC non pris en charge : un profil d'impression RGB est attendu (%1). "
                              "Impression en sRGB.")
            .arg(QLatin1String(nom));
    };
    struct Case {
        QString chemin;
        QString message;
    };
    // An empty message marks a profile that must be accepted.
    const Case cases[] = {
        {absent, "Profil ICC illisible (fichier introuvable ou inaccessible) : " + absent},
        {texte, nonPris("pas-un-profil.icc")},
        {tube, nonPris("tube.icc")},
        {zeros, nonPris("zeros.icc")},
        {"/usr/share/color/icc/colord/Gamma5000K.icc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chemin.toStdString());
        // The system profile may not be installed, and its case is then passed over. A missing
        // file that has a message is still tried, since being absent is what that case is about.
        if (!QFileInfo::exists(c.chemin) && c.message.isEmpty()) continue;
        const QImage avant = aplat(qRgb(200, 30, 60));
        QImage img = avant;
        QString erreur;
        const bool ok = applyIccProfile(img, c.chemin, &erreur);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ok) << erreur.toStdString();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(erreur, c.message);
        // After a refusal the pixels must be those from before, because the caller goes on to
        // print the image in sRGB.
        EXPECT_EQ(img, avant);
    }
    // A grey profile is not an RGB printer profile.
    const QString gris = "/usr/share/color/icc/Gray.icc";
    // This profile belongs to the system, so the check runs only where it is installed. The start
    // of the message is enough to tell the kind of refusal.
    if (QFileInfo::exists(gris)) {
        QImage img = aplat(qRgb(1, 2, 3));
        QString erreur;
        EXPECT_FALSE(applyIccProfile(img, gris, &erreur));
        EXPECT_TRUE(erreur.startsWith("Profil ICC non pris en charge")) << erreur.toStdString();
    }
    QImage img = aplat(qRgb(1, 2, 3));
    // An empty path means that no profile is wanted: the call succeeds, leaves the image alone and
    // does not touch the message, not even to clear it.
    QString erreur = "inchangé";
    EXPECT_TRUE(applyIccProfile(img, QString(), &erreur));
    EXPECT_EQ(erreur, "inchangé");
    EXPECT_EQ(img, aplat(qRgb(1, 2, 3)));
}

TEST(PrintIcc, AnImageWithoutColourSpaceIsTakenAsSrgb) {
    const QString adobe = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
    if (!QFileInfo::exists(adobe)) GTEST_SKIP() << "colord-data not installed";
    // The same pixel values three times: without a colour space, marked as sRGB and marked as
    // Display P3.
    QImage sans = aplat(qRgb(200, 40, 40));
    ASSERT_FALSE(sans.colorSpace().isValid());
    QImage srgb = sans;
    srgb.setColorSpace(QColorSpace(QColorSpace::SRgb));
    QImage p3 = sans;
    p3.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    QString erreur;
    ASSERT_TRUE(applyIccProfile(sans, adobe, &erreur));
    ASSERT_TRUE(applyIccProfile(srgb, adobe, &erreur));
    ASSERT_TRUE(applyIccProfile(p3, adobe, &erreur));
    EXPECT_EQ(sans.pixel(0, 0), srgb.pixel(0, 0));
    // The P3 result has to differ, otherwise the equality above would also hold for code that
    // ignores the image's colour space. The last check shows that a conversion really took place.
    EXPECT_NE(sans.pixel(0, 0), p3.pixel(0, 0));
    EXPECT_NE(sans.pixel(0, 0), qRgb(200, 40, 40));
}

const QString kJpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Canon_EOS_RP__MG_0633.JPG");

TEST(PrintRender, TheExportRendersAtTheAskedLongEdge) {
    if (!QFileInfo::exists(kJpeg)) GTEST_SKIP() << "test photo absent";
    const PhotoRecord photo = photoDe(kJpeg, 1);
    // This size does not take the photo's orientation into account, which does not matter here
    // because only the longer side is used.
    const QSize taille = QImageReader(kJpeg).size();
    struct Case {
        int limite;
        int grandCote;
    };
    const int plein = std::max(taille.width(), taille.height());
    // Zero and a negative limit both mean full size, and a limit above the photo's own size does
    // not enlarge it.
    const Case cases[] = {{800, 800}, {0, plein}, {-5, plein}, {plein * 2, plein}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limite);
        QString erreur;
        const QImage img = renderDevelopedFullRes(photo, c.limite, &erreur, nullptr);
        ASSERT_FALSE(img.isNull()) << erreur.toStdString();
        EXPECT_EQ(std::max(img.width(), img.height()), c.grandCote);
    }
    QString erreur;
    // This token is cancelled from the start, so the render must return a null image with a
    // message and no picture at all.
    CancelToken leve(true);
    EXPECT_TRUE(renderDevelopedFullRes(photo, 400, &erreur, &leve).isNull());
    EXPECT_FALSE(erreur.isEmpty());
    // Cleared so that the next check cannot pass on the message left by the cancelled render.
    erreur.clear();
    EXPECT_TRUE(renderDevelopedFullRes(photoDe("/absent/photo.jpg", 2), 400, &erreur, nullptr).isNull());
    EXPECT_FALSE(erreur.isEmpty());
}

// The picture handed over in memory is the one the PNG file gives back.
TEST(PrintRender, InMemoryRoadGivesThePngRoadsPixels) {
    // A camera JPEG reduced to a long side of 1024, still above the 700
    // limit: the two roads part on what they do, not on the size.
    const QString jpeg = QStringLiteral(ARL_TESTDATA_DIR "/jpeg/Pentax_xist_DL_IMGP6675.JPG");
    // Gathers whatever samples the machine has; the test is skipped only if none is found.
    QStringList fichiers;
    if (QFileInfo::exists(jpeg)) {
        const QString reduit = vantorel::testsupport::jpegReduit(jpeg);
        ASSERT_FALSE(reduit.isEmpty());
        fichiers << reduit;
    }
    QTemporaryDir dossier;
#ifdef ARL_MAKE_DNG
    // The DNG is made during the test from the full-size camera JPEG, and it joins the list only
    // if the tool reports success.
    const QString dng = dossier.filePath("photo.dng");
    if (QFileInfo::exists(jpeg) &&
        lancer(vantorel::testsupport::cheminConstruitQt(ARL_MAKE_DNG), {"--size", "1200x800", jpeg, dng}).code == 0)
        fichiers << dng;
#endif
    const QString rawCrw = QStringLiteral(ARL_TESTDATA_DIR "/raw/Canon_PowerShot_G2_CRW_0305.CRW");
    if (QFileInfo::exists(rawCrw)) fichiers << rawCrw;
    if (fichiers.isEmpty()) GTEST_SKIP() << "test photos absent";
    for (const QString& f : fichiers) {
        // 700 forces a reduction and 0 keeps the full size, so the two roads are compared with and
        // without scaling.
        for (int limite : {700, 0}) {
            SCOPED_TRACE(testing::Message() << f.toStdString() << " " << limite);
            QString e1, e2;
            const QImage memoire = renderDevelopedFullRes(photoDe(f, 1), limite, &e1, nullptr);
            const QImage fichier = detail::renderDevelopedParPng(photoDe(f, 1), limite, &e2, nullptr);
            ASSERT_FALSE(memoire.isNull()) << e1.toStdString();
            ASSERT_FALSE(fichier.isNull()) << e2.toStdString();
            EXPECT_EQ(memoire.format(), fichier.format());
            EXPECT_EQ(memoire.size(), fichier.size());
            // Resolution and colour space are compared apart from the pixels, as they could be
            // lost on one road without changing a single byte of the picture.
            EXPECT_EQ(memoire.dotsPerMeterX(), fichier.dotsPerMeterX());
            EXPECT_EQ(memoire.colorSpace(), fichier.colorSpace());
            const QImage a = memoire.convertToFormat(QImage::Format_RGB888);
            const QImage b = fichier.convertToFormat(QImage::Format_RGB888);
            // The sizes are compared first so that the loop never reads past the rows of the
            // second image.
            bool egales = a.size() == b.size();
            // Rows are compared over width × 3 bytes only: Qt pads each line to a multiple of four
            // bytes, and the padding may hold anything.
            for (int y = 0; egales && y < a.height(); ++y)
                egales = std::equal(a.constScanLine(y), a.constScanLine(y) + a.width() * 3, b.constScanLine(y));
            EXPECT_TRUE(egales);
        }
    }
}

TEST(PrintRender, ContactSheetPreviewSources) {
    if (!QFileInfo::exists(kJpeg)) GTEST_SKIP() << "test photo absent";
    const PhotoRecord photo = photoDe(kJpeg, 1);
    // Shared by both resolvers below, so the expected values add up from one call to the next.
    int appels = 0;
    const ResolveurApercu rouge = [&](const PhotoRecord&, int taille) {
        ++appels;
        QImage img(taille, taille / 2, QImage::Format_RGB32);
        img.fill(Qt::red);
        return img;
    };
    // Stands for a resolver that has no picture to offer; the call is still counted.
    const ResolveurApercu rien = [&](const PhotoRecord&, int) {
        ++appels;
        return QImage();
    };
    CancelToken leve(true);
    // Cancellation is looked at before the resolver is asked, which the counter staying at 0
    // confirms.
    EXPECT_TRUE(apercuFidelePlanche(photo, 200, rouge, &leve).isNull());
    EXPECT_EQ(appels, 0);
    EXPECT_EQ(apercuFidelePlanche(photo, 200, rouge, nullptr).size(), QSize(200, 100));
    EXPECT_EQ(appels, 1);
    // Without a resolver, or when it gives nothing: the file as it is read.
    QImageReader lecteur(kJpeg);
    // Turns the picture according to its orientation mark, as the preview does; a photo taken
    // upright would otherwise not match.
    lecteur.setAutoTransform(true);
    const QImage fichier = lecteur.read();
    // The resolver is asked once and then the file takes over. The file comes back at its own
    // size: the 200 asked for goes to the resolver and does not shrink this picture.
    EXPECT_EQ(apercuFidelePlanche(photo, 200, rien, nullptr), fichier);
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(apercuFidelePlanche(photo, 200, {}, nullptr), fichier);
    EXPECT_TRUE(apercuFidelePlanche(photoDe("/absent/photo.jpg", 3), 200, {}, nullptr).isNull());

    // Bound resources that changed: nothing, even from the resolver.
    QTemporaryDir dossier;
    Ressources r(std::filesystem::path(dossier.path().toStdString()));
    ASSERT_TRUE(r.liaison);
    const PhotoRecord liee = photoDe(kJpeg, 4, r.liaison);
    // The resources change while the resolver is at work, and it still returns a good picture. A
    // null result therefore shows that they are checked again after the resolver has answered.
    const ResolveurApercu avance = [&](const PhotoRecord&, int taille) {
        r.avancer();
        return rouge(liee, taille);
    };
    EXPECT_TRUE(apercuFidelePlanche(liee, 200, avance, nullptr).isNull());
    // A bound rendered file is developed at half size.
    const QImage developpee = apercuFidelePlanche(liee, 200, {}, nullptr);
    ASSERT_FALSE(developpee.isNull());
    EXPECT_EQ(developpee.format(), QImage::Format_RGB888);
    // The longer side is half that of the file, not the 200 asked for; the tolerance of 1 covers
    // the rounding of an odd size.
    EXPECT_NEAR(std::max(developpee.width(), developpee.height()), std::max(fichier.width(), fichier.height()) / 2, 1);
}

}  // namespace
}  // namespace vantorel::print
