// The output render's own steps: output sharpening against the unsharp-mask
// formula, the colour spaces attached and converted to, and the source
// decoding of an export (look check, decode budget, failures).
#include <gtest/gtest.h>

#include <QColorSpace>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "engine/decode/png_writer.h"
#include "engine/model/develop_json.h"
#include "export/export_photo.h"
#include "export/high_depth.h"
#include "engine/render/pipeline.h"
#include "export/output_render.h"
#include "export/recipes_export.h"
#include "export/source_decoding.h"
#include "tests/engine/decode/decode_budget_support.h"
#include "tests/export/decodage_partage_support.h"
#include "tests/export/export_photo_support.h"

namespace vantorel::exporter::detail {
namespace {

using namespace testexport;

// The bytes of the file at chemin, empty when it cannot be read.
QByteArray octetsDuFichier(const QString& chemin) {
    // Opening stays inside the expression so that a missing file gives an empty array, not a
    // failure. Two unreadable files would therefore compare equal, which is why callers check the
    // reference bytes or the export result first.
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The formula, plainly: luminance, 3 x 3 box mean with edges repeated,
// each channel + a (L - B), clamped and truncated; L in exact thousandths,
// so that L - B is exactly 0 where the nine pixels are equal.
template <class T>
void accentuerReference(std::vector<double>& r, std::vector<double>& g, std::vector<double>& b, int w, int h,
                        int amount, double maximum) {
    // The luminance plane is computed in full before any channel is written. The channels are
    // updated in place below, so taking L on the fly would mix sharpened neighbours into the box
    // sum.
    std::vector<double> l(std::size_t(w) * h);
    // The weights 299, 587 and 114 add up to 1000, so a grey of 90 gives exactly 90000. The
    // channels hold whole numbers, so these products and their nine-pixel sums are exact in double
    // precision.
    for (std::size_t i = 0; i < l.size(); ++i) l[i] = 299 * r[i] + 587 * g[i] + 114 * b[i];
    // The amount is clamped to 0..100 and scaled to a gain of at most 1.5: 40 gives 0.6, while 100
    // and 150 both give 1.5.
    const double a = std::clamp(amount, 0, 100) / 100.0 * 1.5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double somme = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    somme += l[std::size_t(std::clamp(y + dy, 0, h - 1)) * w + std::clamp(x + dx, 0, w - 1)];
            const std::size_t i = std::size_t(y) * w + x;
            // Multiplying L by 9 instead of dividing the sum by 9 keeps the difference in whole
            // numbers. The divisor 9000 then takes out both the nine pixels and the thousandths.
            const double d = a * (9 * l[i] - somme) / 9000;
            // The same luminance difference goes to all three channels. Clamping comes before
            // truncation, so the result stays within 0..maximum: 250 plus 35 ends at 255 in 8
            // bits.
            for (auto* c : {&r, &g, &b}) (*c)[i] = std::floor(std::clamp((*c)[i] + d, 0.0, maximum));
        }
}

TEST(OutputSharpening, FollowsTheUnsharpMaskAtBothDepths) {
    // The fixed seed gives the same picture on each run, so a failing coordinate can be found
    // again.
    std::mt19937 alea(5);
    // At 67 pixels an RGB888 row has 201 bytes of samples, which QImage pads to 204. Code that
    // took the rows as contiguous would drift by three bytes per row.
    const int w = 67, h = 45;  // more than one band of rows, odd sizes
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGBX64,
                                        QImage::Format_RGBA64}) {
        SCOPED_TRACE(int(format));
        const bool seize = format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64;
        QImage image(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v = int(alea() % 256);
                // Alpha runs from 100 to 166 across the row, so in the formats that store it a
                // sharpening that touched or reset alpha shows up in the check further down.
                image.setPixelColor(x, y, QColor::fromRgb(v, (v * 7 + x) % 256, (y * 11 + x * 3) % 256, 100 + x));
            }
        std::vector<double> r(std::size_t(w) * h), g(r.size()), b(r.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgba64 p = image.pixelColor(x, y).rgba64();
                const std::size_t i = std::size_t(y) * w + x;
                // The reference starts from what the format stored, read back from the picture,
                // not from the values drawn above. 16-bit formats are compared on the 0..65535
                // scale and 8-bit ones on 0..255.
                r[i] = seize ? p.red() : p.red8();
                g[i] = seize ? p.green() : p.green8();
                b[i] = seize ? p.blue() : p.blue8();
            }
        for (const int amount : {40, 150}) {
            // Each amount works on a fresh copy, because image must stay as it was for the second
            // amount and for the alpha comparison.
            QImage travail = image;
            std::vector<double> rr = r, gg = g, bb = b;
            accentuerReference<double>(rr, gg, bb, w, h, amount, seize ? 65535 : 255);
            if (seize)
                accentuerSortie16(travail, amount);
            else
                accentuerSortie8(travail, amount);
            EXPECT_EQ(travail.format(), format);
            int ecarts = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const QRgba64 p = travail.pixelColor(x, y).rgba64();
                    const std::size_t i = std::size_t(y) * w + x;
                    const double got[3] = {double(seize ? p.red() : p.red8()), double(seize ? p.green() : p.green8()),
                                           double(seize ? p.blue() : p.blue8())};
                    const double want[3] = {rr[i], gg[i], bb[i]};
                    for (int c = 0; c < 3; ++c) {
                        // Single against double precision: one level at most, rarely.
                        ASSERT_LE(std::abs(got[c] - want[c]), 1.0) << x << "," << y;
                        // Exact mismatches are counted apart from the tolerance of one level, so a
                        // bias that shifted many samples by one would still fail.
                        ecarts += got[c] != want[c];
                    }
                    EXPECT_EQ(travail.pixelColor(x, y).alpha(), image.pixelColor(x, y).alpha());
                }
            // The picture has 67 x 45 x 3 = 9045 samples, so the integer division gives 90 and at
            // most 89 of them may differ.
            EXPECT_LT(ecarts, w * h * 3 / 100);
        }
        // 150 is 100.
        QImage cent = image, centCinquante = image;
        seize ? accentuerSortie16(cent, 100) : accentuerSortie8(cent, 100);
        seize ? accentuerSortie16(centCinquante, 150) : accentuerSortie8(centCinquante, 150);
        EXPECT_EQ(cent, centCinquante);
    }
    // Two pixels or less in one direction: untouched.
    QImage etroite = imageEssai(2, 50);
    const QImage avant = etroite;
    accentuerSortie8(etroite, 100);
    EXPECT_EQ(etroite, avant);
}

// A flat area has L - B = 0: every flat grey level and colour comes out as
// it went in, at both depths and the strongest amount, while an edge is
// still sharpened.
TEST(OutputSharpening, FlatAreasStayExactlyAsTheyAre) {
    // At 7 x 5 the picture is more than two pixels in both directions, so it does not fall under
    // the case that is left untouched and the flat result really comes from the formula.
    const auto plat = [](QImage::Format format, QRgba64 couleur) {
        QImage image(7, 5, format);
        image.fill(QColor::fromRgba64(couleur));
        return image;
    };
    // The loop covers 256 levels in two formats, 512 pictures. Counting the changed ones gives a
    // single message instead of one per level.
    int changees = 0;
    for (int v = 0; v < 256; ++v)
        for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32}) {
            QImage image = plat(format, QRgba64::fromRgba(quint8(v), quint8(v), quint8(v), 255));
            const QImage avant = image;
            accentuerSortie8(image, 100);
            changees += image != avant;
        }
    EXPECT_EQ(changees, 0) << "flat 8-bit grey levels moved";
    // These colours sit where a tiny rounding residue would show. With truncation, a channel of 1
    // that received -0.0001 would become 0, so L - B has to be exactly zero, not merely small.
    for (const QRgba64 c : {QRgba64::fromRgba64(23130, 23130, 23130, 65535), QRgba64::fromRgba64(65535, 1, 40000, 65535),
                            QRgba64::fromRgba64(1, 2, 3, 65535), QRgba64::fromRgba64(65534, 65534, 65534, 65535)}) {
        QImage image = plat(QImage::Format_RGBX64, c);
        const QImage avant = image;
        accentuerSortie16(image, 100);
        EXPECT_EQ(image, avant) << c.red() << " " << c.green() << " " << c.blue();
    }
    for (const QRgb c : {qRgb(90, 90, 90), qRgb(200, 17, 64), qRgb(255, 255, 0)}) {
        QImage image = plat(QImage::Format_RGB888, QRgba64::fromArgb32(c));
        const QImage avant = image;
        accentuerSortie8(image, 100);
        EXPECT_EQ(image, avant) << qRed(c) << " " << qGreen(c) << " " << qBlue(c);
    }
    // A vertical edge from 90 to 160: both sides overshoot, the far columns stay.
    QImage bord(8, 4, QImage::Format_RGB888);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) bord.setPixel(x, y, x < 4 ? qRgb(90, 90, 90) : qRgb(160, 160, 160));
    accentuerSortie8(bord, 100);
    // By the formula, column 3 has a box mean of (90 + 90 + 160) / 3 = 113.33, so L - B is -23.33
    // and 1.5 times that is -35, giving 55. Column 4 gains 35 and reaches 195. Only the direction
    // is checked here.
    EXPECT_LT(qRed(bord.pixel(3, 1)), 90);
    EXPECT_GT(qRed(bord.pixel(4, 1)), 160);
    // The outer columns see only their own level, since the repeated edge adds no other value to
    // their box.
    EXPECT_EQ(qRed(bord.pixel(0, 1)), 90);
    EXPECT_EQ(qRed(bord.pixel(7, 1)), 160);
}

TEST(OutputRender, ColourSpacesAndWarnings) {
    EXPECT_EQ(espaceDeSortie(engine::PrimairesSortie::Srgb), QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(espaceDeSortie(engine::PrimairesSortie::DisplayP3), QColorSpace(QColorSpace::DisplayP3));
    // The render's Adobe RGB has the Adobe primaries but the sRGB transfer curve. It is therefore
    // not the named AdobeRgb space, and a picture in it still needs a conversion before it can
    // carry that profile.
    const QColorSpace adobe = espaceDeSortie(engine::PrimairesSortie::AdobeRgb);
    EXPECT_EQ(adobe.primaries(), QColorSpace::Primaries::AdobeRgb);
    EXPECT_EQ(adobe.transferFunction(), QColorSpace::TransferFunction::SRgb);
    EXPECT_EQ(espaceDeSortie(engine::PrimairesSortie::ProPhoto).primaries(), QColorSpace::Primaries::ProPhotoRgb);
    QString w;
    // An empty warning adds nothing, and the separator appears only between two texts, so callers
    // can pass on a warning without testing it.
    ajouterAvertissement(w, "");
    EXPECT_TRUE(w.isEmpty());
    ajouterAvertissement(w, "a");
    ajouterAvertissement(w, "b");
    EXPECT_EQ(w, "a | b");
    ExportSettings s;
    // The depth setting does not always decide: JPEG and WebP stay at 8 bits when 16 is asked, and
    // the mosaic DNG takes 16 when 8 is asked. The TIFF and PNG cases follow the setting.
    for (const auto& [format, depth, attendu] :
         {std::tuple{ExportSettings::Jpeg, 16, 8}, {ExportSettings::Tiff, 16, 16}, {ExportSettings::Png, 8, 8},
          {ExportSettings::DngMosaique, 8, 16}, {ExportSettings::WebP, 16, 8}}) {
        s.format = format;
        s.depth = depth;
        EXPECT_EQ(profondeurDeSortie(s), attendu);
    }
}

TEST(OutputRender, RenderVersionOneRendersSrgbAndConvertsAtTheEnd) {
    applicationGraphique();
    ExportSettings s;
    s.profile = 2;
    engine::DevelopParams p;
    p.renderVersion = 1;
    PhotoRecord photo;
    RenduBrut brut = rendreImageBrute(photo, s, sourceRampe(16, 8), p, nullptr, nullptr, nullptr, nullptr);
    // With render version 1 the raw render stays in sRGB although the output profile is Adobe RGB.
    // The conversion is left to finirImageSortie, whose result is checked just below.
    EXPECT_EQ(brut.primaires, engine::PrimairesSortie::Srgb);
    const QImage fin = finirImageSortie(std::move(brut), s, p, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fin.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    // From here on p has version 9, where the same settings render straight into the Adobe RGB
    // primaries. The custom profile cases below keep this version.
    p.renderVersion = 9;
    EXPECT_EQ(rendreImageBrute(photo, s, sourceRampe(16, 8), p, nullptr, nullptr, nullptr, nullptr).primaires,
              engine::PrimairesSortie::AdobeRgb);
    // A custom profile narrower than sRGB renders in sRGB, a wider one than
    // Adobe RGB in ProPhoto; either way through the 16-bit render.
    const struct {
        const char* fichier;
        engine::PrimairesSortie primaires;
    } perso[] = {{"/usr/share/color/icc/colord/Rec709.icc", engine::PrimairesSortie::Srgb},
                 {"/usr/share/color/icc/colord/ProPhotoRGB.icc", engine::PrimairesSortie::ProPhoto}};
    for (const auto& c : perso) {
        // These profiles come from the system, so a machine without one leaves out that case
        // without failing the test.
        if (!QFileInfo::exists(c.fichier)) continue;
        s.profile = 4;
        s.fichierIcc = c.fichier;
        const RenduBrut b = rendreImageBrute(photo, s, sourceRampe(16, 8), p, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(b.primaires, c.primaires) << c.fichier;
        // The unfinished picture keeps 16 bits even though the output has 8, so the conversion to
        // the custom profile starts from the finer samples. The reduction to RGB888 shows only
        // after finirImageSortie.
        EXPECT_EQ(b.image.format(), QImage::Format_RGBX64) << c.fichier;
        const QImage finie = finirImageSortie(b, s, p, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(finie.format(), QImage::Format_RGB888) << c.fichier;
    }
    s.fichierIcc = "/nulle/part.icc";
    QString erreur;
    // A profile that fails is reported twice, by a null image and by the error text. Only the
    // start of the text is compared, since what follows gives the particular cause.
    EXPECT_TRUE(rendreImageBrute(photo, s, sourceRampe(16, 8), p, nullptr, &erreur, nullptr, nullptr).image.isNull());
    EXPECT_TRUE(erreur.startsWith("Export impossible avec ce profil ICC. ")) << erreur.toStdString();
}

TEST(ExportDecode, SettingsLookAndFailures) {
    applicationGraphique();
    QTemporaryDir dossier;
    const QString photo = dossier.filePath("IMG_1.jpg");
    ecrirePhotoJpeg(photo, 30, 20);
    // An empty settings string and an empty JSON object both mean default settings and not an
    // error, so the current default render version is expected in each case.
    for (const char* json : {"", "{}"}) {
        const DecodedSource s = decodeAndParse(recordDe(photo, json), nullptr);
        ASSERT_TRUE(imageSourceUtilisable(s.image)) << json << " " << s.error.toStdString();
        EXPECT_EQ(s.image->width, 30);
        EXPECT_EQ(s.params.renderVersion, engine::DevelopParams().renderVersion);
    }
    engine::DevelopParams p;
    p.exposure = 0.5;
    const DecodedSource reglee = decodeAndParse(recordDe(photo, engine::toJson(p)), nullptr);
    EXPECT_DOUBLE_EQ(reglee.params.exposure, 0.5);
    // Settings that cannot be parsed stop the export with this message. Falling back to defaults
    // would export the photo with the wrong look.
    EXPECT_EQ(decodeAndParse(recordDe(photo, "{pas du json"), nullptr).error, "Réglages du profil Look illisibles");
    const DecodedSource absente = decodeAndParse(recordDe(dossier.filePath("absente.jpg")), nullptr);
    EXPECT_FALSE(absente.image);
    EXPECT_TRUE(absente.error.startsWith("Décodage impossible : ")) << absente.error.toStdString();
    // The token is cancelled before the call on a file that decodes well, so the error can only
    // come from the cancellation check.
    CancelToken annule(true);
    EXPECT_EQ(decodeAndParse(recordDe(photo), &annule).error, "Export annulé.");
}

// An export waiting for room in the decode budget stops waiting when it is
// cancelled, at once, and leaves the reservation held by another as it was.
TEST(ExportDecode, CancelledWhileWaitingForTheDecodeBudget) {
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const testdecode::BudgetFixe budget(1);
    // The token and the result are shared with the worker thread by reference. The result is read
    // only after join, so it needs no lock.
    CancelToken annule;
    DecodedSource resultat;
    for (const auto& [demosaique, base] : {std::pair{"menon", false}, {"menon", true}, {"ahd", false}}) {
        SCOPED_TRACE(std::string(demosaique) + (base ? " base" : ""));
        // The token was cancelled by the turn before. Without the reset, the next decode would
        // stop before it ever waited for room.
        annule.reset();
        engine::DevelopParams p;
        p.demosaic = demosaique;
        // This reservation takes the whole budget of 1, so the decode in the thread has to wait.
        // It is released at the end of each turn, after the thread has been joined.
        const engine::ReservationDecodage tenue(1);
        std::thread t([&] { resultat = decodeAndParse(recordDe(raw, engine::toJson(p)), &annule, base); });
        // The outcome is kept and asserted only after join. An ASSERT that failed here would
        // return with the thread still joinable, and its destructor would end the whole process.
        const bool attend = testdecode::attendreQue([] { return testdecode::attentes(1); });
        // The clock starts once the wait has been looked for, so the limit of one second covers
        // just the reaction to the cancellation and the end of the thread.
        const auto t0 = std::chrono::steady_clock::now();
        annule.cancel();
        t.join();
        ASSERT_TRUE(attend);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        EXPECT_FALSE(resultat.image);
        EXPECT_TRUE(resultat.base.empty());
        EXPECT_EQ(resultat.error, "Export annulé.");
        // The one unit and the one holder left are those of tenue. The cancelled decode must have
        // left the queue without taking or giving back anything.
        const engine::EtatBudgetDecodage e = engine::etatBudgetDecodage();
        EXPECT_EQ(e.reserve, 1u);
        EXPECT_EQ(e.detenteurs, 1);
        EXPECT_EQ(e.enAttente, 0);
    }
    // Free again: the RAW decodes.
    annule.reset();
    // The budget is still 1 but no reservation is held any more, so a decode on its own must get
    // through.
    engine::DevelopParams p;
    p.demosaic = "menon-ca";
    const DecodedSource libre = decodeAndParse(recordDe(raw, engine::toJson(p)), &annule);
    EXPECT_TRUE(imageSourceUtilisable(libre.image)) << libre.error.toStdString();
}

// The 16-bit picture quantised in the render's own block holds the samples
// the former road wrote into a block of its own: sizes around the row spans
// (the first 32 rows alone, then spans growing by half), samples out of
// range and NaN.
TEST(OutputRender, SixteenBitPictureInTheRenderBlockKeepsTheSamples) {
    std::mt19937 alea(11);
    std::uniform_real_distribution<float> valeur(-0.25f, 1.25f);
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {5, 31}, {3, 32}, {9, 33}, {33, 100}, {64, 257}, {2, 1000}, {500, 1500}}) {
        engine::ImageF32 rendu(w, h);
        for (float& v : rendu.data) v = valeur(alea);
        // The NaN goes in after the random fill, or it would be overwritten. The middle index
        // exists in each size tested, down to 1 x 1.
        rendu.data[rendu.data.size() / 2] = std::nanf("");
        std::vector<uint16_t> attendu(std::size_t(w) * std::size_t(h) * 4);
        // The expected samples must be taken before the next line, which moves the float render
        // into the picture. The stride counts samples, four per pixel, not bytes.
        quantifier16Rgbx(rendu, attendu.data(), std::size_t(w) * 4);
        const QImage image = imageDepuisRendu16(std::move(rendu));
        ASSERT_EQ(image.format(), QImage::Format_RGBX64) << w << "x" << h;
        ASSERT_EQ(image.width(), w);
        ASSERT_EQ(image.height(), h);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(image.constScanLine(y), attendu.data() + std::size_t(y) * w * 4, std::size_t(w) * 8), 0)
                << w << "x" << h << " row " << y;
    }
    // An empty render gives a null picture, which callers can test like any other failure.
    EXPECT_TRUE(imageDepuisRendu16(engine::ImageF32()).isNull());
}

// A real RAW through the 16-bit export render: the bytes of the former road
// (the float render quantised into a picture of its own).
TEST(OutputRender, SixteenBitRenderOfARealRawKeepsItsBytes) {
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const PhotoRecord photo = recordDe(raw);
    // The decode is shared and held by const reference, so the test must not alter it.
    const DecodedSource& source = decodageExportPartage(photo);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    ExportSettings s;
    s.format = ExportSettings::Tiff;
    s.depth = 16;
    s.profile = 2;
    const RenduBrut brut = rendreImageBrute(photo, s, *source.image, source.params, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(brut.image.format(), QImage::Format_RGBX64);
    const HighDepthFloat rendu =
        renderHighDepthFloat(*source.image, source.params, nullptr, photo.iso, brut.primaires, true, nullptr, nullptr);
    ASSERT_TRUE(rendu.error.empty()) << rendu.error;
    const int w = rendu.image.width, h = rendu.image.height;
    ASSERT_EQ(brut.image.width(), w);
    ASSERT_EQ(brut.image.height(), h);
    std::vector<uint16_t> attendu(std::size_t(w) * std::size_t(h) * 4);
    quantifier16Rgbx(rendu.image, attendu.data(), std::size_t(w) * 4);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(brut.image.constScanLine(y), attendu.data() + std::size_t(y) * w * 4, std::size_t(w) * 8), 0)
            << "row " << y;
}

// A RAW file decoded for a one-shot export: on the own Bayer road its rows
// become the render's float base, sample for sample what toFloat makes of
// the 16-bit decode (the 16-bit rounding kept); a file LibRaw's road decodes
// keeps its 16-bit image.
TEST(ExportDecode, RawRowsBaseIsTheFloatOfTheSixteenBitDecode) {
    // The flag tells which road is expected: true for files that give a float base, false for the
    // one that must keep its 16-bit image even though a base is asked for.
    const struct {
        const char* fichier;
        bool base;
    } cas[] = {{"colorchart.dng", true}, {"Canon_EOS_D30.CRW", true}, {"Kodak_DC120_P003908.KDC", false}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.fichier);
        const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/") + QString::fromLatin1(c.fichier);
        if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
        const PhotoRecord photo = recordDe(raw);
        const DecodedSource seize = decodeAndParse(photo, nullptr);
        ASSERT_TRUE(imageSourceUtilisable(seize.image)) << seize.error.toStdString();
        // The last argument asks for the float base. It is a request only, so sourceUtilisable is
        // used here, which accepts a source with a base and no image.
        DecodedSource lignes = decodeAndParse(photo, nullptr, true);
        ASSERT_TRUE(sourceUtilisable(lignes)) << lignes.error.toStdString();
        if (!c.base) {
            EXPECT_TRUE(lignes.base.empty());
            ASSERT_TRUE(lignes.image);
            // The buffers are compared inside EXPECT_TRUE so that a mismatch does not print whole
            // pictures of samples.
            EXPECT_TRUE(lignes.image->pixels == seize.image->pixels);
            continue;
        }
        // When the base is there the image pointer is null, so code that receives such a source
        // must not reach for image first.
        ASSERT_FALSE(lignes.image);
        // The colour state travels beside the base because finishFloatBase needs it, and there is
        // no image left to read it from.
        EXPECT_EQ(lignes.baseState, seize.image->colorState);
        ASSERT_EQ(lignes.base.width, seize.image->width);
        ASSERT_EQ(lignes.base.height, seize.image->height);
        for (const int version : {1, seize.params.renderVersion}) {
            engine::DevelopParams p = seize.params;
            p.renderVersion = version;
            // finishFloatBase works in place, so each render version gets its own copy of the
            // base. Finishing the same base twice would apply the first version's result to the
            // second.
            engine::ImageF32 base = lignes.base;
            engine::finishFloatBase(base, lignes.baseState, p);
            const engine::ImageF32 attendu = engine::toFloat(*seize.image, p);
            ASSERT_EQ(base.data.size(), attendu.data.size());
            // The floats are compared bit for bit, so not even a last-digit difference is
            // accepted.
            EXPECT_EQ(std::memcmp(base.data.data(), attendu.data.data(), base.data.size() * sizeof(float)), 0)
                << "render version " << version;
        }
    }
}

// A one-shot export of a RAW file (through exportPhoto or a single recipe)
// renders the base of its rows: the files of the 16-bit source's road, for
// 8-bit and 16-bit outputs. Two recipes still share one 16-bit decode.
// A 16-bit TIFF whose writer quantises the render as it writes has the
// bytes of the file written from the finished picture, in the render's own
// space and in the named ones, with its metadata and resolution.
TEST(OutputRender, SixteenBitTiffQuantisedByItsWriterHasThePicturesBytes) {
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const PhotoRecord photo = recordDe(raw);
    const DecodedSource& source = decodageExportPartage(photo);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    QTemporaryDir dossier;
    for (const int profil : {0, 1, 2, 3}) {
        SCOPED_TRACE(profil);
        ExportSettings s;
        s.format = ExportSettings::Tiff;
        s.depth = 16;
        s.profile = profil;
        s.resolutionPpp = 240;
        // The two roads write into separate folders, so the second file can neither overwrite the
        // first nor be renamed because of it.
        s.destinationDir = dossier.filePath(QStringLiteral("image%1").arg(profil));
        ASSERT_TRUE(QDir().mkpath(s.destinationDir));
        QString erreur, avis;
        QImage image = renderToOutputImage(photo, s, *source.image, source.params, nullptr, &erreur, nullptr, &avis,
                                           nullptr);
        ASSERT_FALSE(image.isNull()) << erreur.toStdString();
        // The resolution must be set before writing, since the file takes it from the picture. On
        // the other road the export gets it from the same setting.
        poserResolution(image, s.resolutionPpp);
        // The warnings gathered while rendering are handed on in avis, so that both roads can be
        // compared on their warnings too. The image is moved in and must not be used afterwards.
        const ExportResult parImage =
            ecrireImageSortie(photo, s, std::move(image), false, nullptr, avis, nullptr, nullptr);
        ASSERT_TRUE(parImage.ok) << parImage.error.toStdString();
        const QByteArray attendu = octetsDuFichier(parImage.outputPath);
        // A file that could not be read gives zero bytes, and two of those would be equal. The
        // size check rules that out before the comparison.
        ASSERT_GT(attendu.size(), 1000);
        s.destinationDir = dossier.filePath(QStringLiteral("rendu%1").arg(profil));
        const ExportResult parRendu = exportRendered(photo, s, *source.image, source.params, nullptr, nullptr);
        ASSERT_TRUE(parRendu.ok) << parRendu.error.toStdString();
        EXPECT_TRUE(octetsDuFichier(parRendu.outputPath) == attendu);
        EXPECT_EQ(parRendu.warnings, parImage.warnings);
    }
}

TEST(OutputRender, OneShotRawExportsKeepTheSixteenBitRoadsBytes) {
    // The reference files come from exportRendered on a shared 16-bit decode. exportPhoto and a
    // single recipe, which decode for themselves, must give the same bytes, and then two recipes
    // run together must match the files of the recipes run alone.
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    const PhotoRecord photo = recordDe(raw);
    const DecodedSource& source = decodageExportPartage(photo);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    QTemporaryDir dossier;
    QList<ExportRecipe> deux;
    for (const auto& [format, profondeur] :
         {std::pair{ExportSettings::Jpeg, 8}, {ExportSettings::Tiff, 16}, {ExportSettings::Png, 16}}) {
        SCOPED_TRACE(int(format));
        ExportSettings s;
        s.format = format;
        s.depth = profondeur;
        s.metadata = 0;
        s.destinationDir = dossier.filePath(QStringLiteral("seize%1").arg(int(format)));
        const ExportResult ancien = exportRendered(photo, s, *source.image, source.params, nullptr, nullptr);
        ASSERT_TRUE(ancien.ok) << ancien.error.toStdString();
        const QByteArray attendu = octetsDuFichier(ancien.outputPath);
        ASSERT_FALSE(attendu.isEmpty());
        s.destinationDir = dossier.filePath(QStringLiteral("unique%1").arg(int(format)));
        const ExportResult unique = exportPhoto(photo, s, nullptr, nullptr);
        ASSERT_TRUE(unique.ok) << unique.error.toStdString();
        EXPECT_TRUE(octetsDuFichier(unique.outputPath) == attendu);
        ExportRecipe recette;
        // The format number makes the name and subfolder unique, so the recipes written under one
        // root do not meet.
        recette.name = QStringLiteral("r%1").arg(int(format));
        recette.subfolder = recette.name;
        recette.settings = s;
        const QList<ExportResult> seule =
            exportPhotoRecipes(photo, {recette}, dossier.filePath(QStringLiteral("recette")), true, false, nullptr,
                               nullptr);
        ASSERT_EQ(seule.size(), 1);
        ASSERT_TRUE(seule[0].ok) << seule[0].error.toStdString();
        EXPECT_TRUE(octetsDuFichier(seule[0].outputPath) == attendu);
        // JPEG and TIFF are kept for the joint run, one output at 8 bits and one at 16, so both
        // depths are drawn from the same decode.
        if (format != ExportSettings::Png) deux.append(recette);
    }
    const QList<ExportResult> ensemble =
        exportPhotoRecipes(photo, deux, dossier.filePath(QStringLiteral("deux")), true, false, nullptr, nullptr);
    ASSERT_EQ(ensemble.size(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ensemble[i].ok) << ensemble[i].error.toStdString();
        // The file of the recipe run alone is found again from the root folder, the recipe's
        // subfolder and the file name. This relies on the results coming back in the order of the
        // recipes.
        const QString seul = dossier.filePath(QStringLiteral("recette/") + deux[i].subfolder + QLatin1Char('/') +
                                              QFileInfo(ensemble[i].outputPath).fileName());
        EXPECT_TRUE(octetsDuFichier(ensemble[i].outputPath) == octetsDuFichier(seul)) << i;
    }
}

// Two RAW files of different sizes exported in turn in one process, at both
// depths: each gets the pixels of its own first export, whatever block the
// one before left behind.
TEST(OutputRender, PhotosExportedInTurnKeepTheirOwnPixels) {
    applicationGraphique();
    const QString a = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    const QString b = QStringLiteral(ARL_TESTDATA_DIR "/raw/Canon_EOS_D30.CRW");
    if (!QFileInfo::exists(a) || !QFileInfo::exists(b)) GTEST_SKIP() << "test material absent";
    for (const auto& [format, profondeur] : {std::pair{ExportSettings::Tiff, 16}, {ExportSettings::Jpeg, 8}}) {
        QTemporaryDir dossier;
        ExportSettings s;
        s.format = format;
        s.depth = profondeur;
        s.metadata = 0;
        s.overwrite = true;
        // The lambda changes destinationDir in the shared settings at each call. It uses EXPECT
        // because ASSERT needs a function returning void; a failed export should then show up as a
        // null picture below.
        const auto exporter = [&](const QString& raw, const QString& sousDossier) {
            s.destinationDir = dossier.filePath(sousDossier);
            const ExportResult r = exportPhoto(recordDe(raw), s, nullptr, nullptr);
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            return lireImage(r.outputPath);
        };
        // Declarators in one declaration are initialised from left to right, so the exports really
        // run in the order a, b, a, b. The second round of each photo follows an export of the
        // other size.
        const QImage a1 = exporter(a, "a1"), b1 = exporter(b, "b1"), a2 = exporter(a, "a2"), b2 = exporter(b, "b2");
        ASSERT_FALSE(a1.isNull());
        ASSERT_FALSE(b1.isNull());
        // Different sizes are what the test rests on: with equal ones, a block left over from the
        // photo before would fit by chance.
        EXPECT_NE(a1.size(), b1.size());
        EXPECT_EQ(a2, a1) << profondeur;
        EXPECT_EQ(b2, b1) << profondeur;
    }
}

// A 16-bit PNG export of a real RAW is the file the former road wrote: the
// picture's RGB samples packed into a buffer of their own, then encoded.
TEST(OutputRender, SixteenBitPngOfARealRawKeepsItsBytes) {
    applicationGraphique();
    const QString raw = QStringLiteral(ARL_TESTDATA_DIR "/raw/colorchart.dng");
    if (!QFileInfo::exists(raw)) GTEST_SKIP() << "absent: " << raw.toStdString();
    QTemporaryDir dossier;
    ExportSettings s;
    s.format = ExportSettings::Png;
    s.depth = 16;
    s.metadata = 0;
    s.destinationDir = dossier.path();
    const PhotoRecord photo = recordDe(raw);
    const ExportResult r = exportPhoto(photo, s, nullptr, nullptr);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QFile fichier(r.outputPath);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray ecrit = fichier.readAll();

    const DecodedSource& source = decodageExportPartage(photo);
    ASSERT_TRUE(imageSourceUtilisable(source.image)) << source.error.toStdString();
    QImage image =
        renderToOutputImage(photo, s, *source.image, source.params, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(image.format(), QImage::Format_RGBX64);
    // The resolution has to be on the picture before the PNG options below read its dots per
    // metre, or the file headers would differ.
    poserResolution(image, s.resolutionPpp);
    const std::size_t w = std::size_t(image.width());
    std::vector<uint16_t> rgb16(w * 3 * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* l = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
        // Each pixel has four samples in the picture and three in the buffer, so the fourth is
        // dropped. With w = 10, pixel 2 of row 1 is read from sample 8 of its row and written from
        // index (10 + 2) x 3 = 36.
        for (std::size_t x = 0; x < w; ++x) std::copy_n(l + 4 * x, 3, rgb16.data() + (std::size_t(y) * w + x) * 3);
    }
    engine::PngOptions options;
    options.dotsPerMeterX = image.dotsPerMeterX();
    options.dotsPerMeterY = image.dotsPerMeterY();
    // The profile is taken from the finished picture, so the expected file embeds the space the
    // samples were really converted to.
    const QByteArray icc = image.colorSpace().iccProfile();
    options.iccProfile.assign(icc.begin(), icc.end());
    const std::vector<uint8_t> attendu =
        engine::encodePng({rgb16.data(), image.width(), image.height(), 3, 16, 0}, options, nullptr);
    ASSERT_FALSE(attendu.empty());
    // The whole file is compared, so the profile, the resolution and the compressed stream must
    // agree as well as the pixels.
    EXPECT_EQ(ecrit, QByteArray(reinterpret_cast<const char*>(attendu.data()), qsizetype(attendu.size())));
}

}  // namespace
}  // namespace vantorel::exporter::detail
