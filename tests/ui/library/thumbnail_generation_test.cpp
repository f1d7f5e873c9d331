// Thumbnails made for real: decoding, rendering, rendered files, embedded
// previews, files not stored locally, and look checks with their watching.

#include "ui/library/thumbnail_loader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>

#include "catalog/photo_record.h"
#include "ui/tasks/taches.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/looks/look_store.h"
#include "engine/proxy/develop_loading.h"
#include "engine/render/render.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "engine/preview/faithful_preview.h"
#include "engine/render/reglages_effectifs.h"
#include "tests/engine/looks/look_test_support.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/places_lecture_nuage.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

// The loader flips this bit in the settings' hash to mark an interim picture, so the receiver can
// tell it from the final one. This works as long as the hash itself leaves bit 63 clear.
constexpr quint64 kProvisoire = quint64(1) << 63;

// Settings with a look at render version 9, where RGB looks render.
std::string reglagesAvecLook(const std::string& id) {
    // The id is written as given, without a check, so tests can also pass malformed ones.
    engine::DevelopParams p;
    p.renderVersion = 9;
    p.profilLookId = id;
    return engine::toJson(p);
}

// Sets the access and modification times together. A failed assertion here leaves only this
// helper, and the calling test goes on.
void vieillirFichier(const QString& chemin, int secondes) {
    const time_t t = ::time(nullptr) - secondes;
    utimbuf b{t, t};
    ASSERT_EQ(::utime(QFile::encodeName(chemin).constData(), &b), 0);
}

// A file whose content is not on the disk: a size without allocated blocks.
bool ecrirePlaceholder(const QString& chemin, qint64 taille) {
    QFile f(chemin);
    // Growing an empty file by its size alone writes no data, which leaves a hole where the
    // content would be.
    return f.open(QIODevice::WriteOnly) && f.resize(taille);
}

// The bytes the process has read so far (every thread's read calls).
int64_t octetsLusParLeProcessus() {
    // The kernel's rchar counter also includes reads served from the page cache, so a second read
    // of a file shows even when the disk is not touched. It covers the whole process, hence the
    // need for quiet before each measure.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    // Files under /proc report a size of 0, so the content is read in one go and split, without
    // relying on the size to find the end.
    for (const QByteArray& ligne : io.readAll().split('\n'))
        if (ligne.startsWith("rchar:")) return ligne.mid(6).trimmed().toLongLong();
    return -1;
}

// A JPEG of the test picture with noise, large on disk (about a byte a pixel).
bool ecrireJpegBruite(const QString& chemin, int w, int h) {
    QImage image = imagePhoto(w, h);
    // A fixed seed gives two files of the same size the same noise, so their thumbnails can be
    // compared pixel by pixel.
    uint32_t graine = 12345;
    for (int y = 0; y < h; ++y) {
        uchar* ligne = image.scanLine(y);
        for (int x = 0; x < 3 * w; ++x) {
            graine = graine * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the noise runs from -16 to 15; a value of 250
            // with 15 added would be 265 and is held at 255. The high bits are used because the
            // low bits of such a generator repeat after short periods.
            ligne[x] = uchar(std::clamp(int(ligne[x]) + int(graine >> 27) - 16, 0, 255));
        }
    }
    return ecrire(chemin, octetsJpeg(image));
}

class ThumbnailGenerationTest : public VignettesTest {
protected:
    void SetUp() override {
        VignettesTest::SetUp();
        // The loader writes into the test's own cache folder, which lets a test open a second
        // loader on the same files.
        chargeur = std::make_unique<ThumbnailLoader>(nullptr, 3, cache.chemin());
    }
    void TearDown() override {
        // The loader goes before the base fixture is taken down, and while the folders it works in
        // still exist.
        chargeur.reset();
        VignettesTest::TearDown();
    }
    // The final (not provisional) thumbnail of a photo.
    QImage attendreVignette(QSignalSpy& spy, qint64 id, int ms = 20000) {
        QImage trouvee;
        attendre(
            [&] {
                for (const auto& a : spy)
                    if (a[0].toLongLong() == id && (a[2].toULongLong() & kProvisoire) == 0) trouvee = a[1].value<QImage>();
                return !trouvee.isNull();
            },
            ms);
        return trouvee;
    }

    Dossier photos, cache;
    // Declared after the folders, so it is destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<ThumbnailLoader> chargeur;
};

TEST_F(ThumbnailGenerationTest, RenderedOnceThenServedFromMemoryAndFile) {
    const QString photo = photos.fichier(QStringLiteral("a.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 1200, 800));
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    chargeur->request(1, photo, 360, QStringLiteral("{}"), nullptr);
    const QImage vignette = attendreVignette(prete, 1);
    ASSERT_FALSE(vignette.isNull());
    // The requested size is the long edge: 1200 x 800 at 360 gives 360 x 240.
    EXPECT_EQ(vignette.size(), QSize(360, 240));
    EXPECT_EQ(coinRouge(vignette), 0);
    // The same hash names the rendered file and finds the picture in memory; the settings text
    // must be exactly the one requested.
    const quint64 hash = empreinteReglages("{}", nullptr);
    const QString fichier = chargeur->cheminVignetteRendue(photo, hash, 360);
    EXPECT_TRUE(QFile::exists(fichier));
    EXPECT_TRUE(chargeur->hasMaster(photo));
    EXPECT_FALSE(chargeur->vignetteEnMemoire(1, hash, 360).isNull());

    // Another size of the same photo renders from the cached master.
    chargeur->request(1, photo, 200, QStringLiteral("{}"), nullptr);
    // One signal for each request: with no pyramid level stored beforehand, no interim picture
    // comes between them.
    ASSERT_TRUE(attendre([&] { return prete.size() == 2; }));
    EXPECT_EQ(prete[1][1].value<QImage>().width(), 200);

    // A second loader on the same folder finds the file without decoding,
    // and refreshes its time.
    vieillirFichier(fichier, 7200);
    // A new loader starts with an empty memory, so only the file can spare it the decoding.
    ThumbnailLoader autre(nullptr, 3, cache.chemin());
    QSignalSpy autrePrete(&autre, &ThumbnailLoader::thumbnailReadyVersionnee);
    autre.request(1, photo, 360, QStringLiteral("{}"), nullptr);
    const QImage relue = attendreVignette(autrePrete, 1);
    EXPECT_EQ(relue.size(), QSize(360, 240));
    EXPECT_FALSE(autre.hasMaster(photo));
    // The file was made two hours old above, so a time less than a minute old can only have been
    // set when it was served.
    EXPECT_LT(QFileInfo(fichier).lastModified().secsTo(QDateTime::currentDateTime()), 60);
}

// Asked as the library asks them, the request first, a JPEG's quick preview
// and its thumbnail come from one read of the file: no more of it is read
// than for the thumbnail alone, which is the same picture.
TEST_F(ThumbnailGenerationTest, AJpegsQuickPreviewAndItsThumbnailShareOneRead) {
    // Two files with the same pixels are used because a second request for one file would find the
    // master and the thumbnail left by the first.
    const QString seule = photos.fichier(QStringLiteral("seule.jpg"));
    const QString deux = photos.fichier(QStringLiteral("deux.jpg"));
    ASSERT_TRUE(ecrireJpegBruite(seule, 3000, 2000));
    ASSERT_TRUE(ecrireJpegBruite(deux, 3000, 2000));
    const int64_t taille = QFileInfo(deux).size();
    // The file must be large enough for a second read to stand out from the small reads that
    // happen around it.
    ASSERT_GT(taille, 1 << 20);
    // The headers are read beforehand: each is read once per process.
    ASSERT_EQ(chargeur->pyramide().nativeLongEdge(seule), 3000);
    ASSERT_EQ(chargeur->pyramide().nativeLongEdge(deux), 3000);
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    QSignalSpy apercus(chargeur.get(), &ThumbnailLoader::apercuRapide);
    // A counter that cannot be read gives -1; the test stops here instead of comparing differences
    // of -1.
    ASSERT_GE(octetsLusParLeProcessus(), 0);

    // The counter belongs to the whole process, so work still running from before would be added
    // to the first measure.
    ASSERT_TRUE(taches::attendreTout(10000));
    int64_t depart = octetsLusParLeProcessus();
    chargeur->request(1, seule, 360, QStringLiteral("{}"), nullptr);
    const QImage vignetteSeule = attendreVignette(prete, 1);
    ASSERT_TRUE(taches::attendreTout(10000)) << "the request's work ended";
    const int64_t luSeule = octetsLusParLeProcessus() - depart;
    ASSERT_FALSE(vignetteSeule.isNull());
    // Shows that the counter really sees the decode. If it missed it, both measures would be near
    // zero and the comparison below would prove nothing.
    EXPECT_GE(luSeule, taille * 9 / 10);

    depart = octetsLusParLeProcessus();
    chargeur->request(2, deux, 360, QStringLiteral("{}"), nullptr);
    chargeur->demanderApercuRapide(2, deux, 360, 0, false);  // never from a rendered file
    const QImage vignette = attendreVignette(prete, 2);
    ASSERT_TRUE(attendre([&] { return !apercus.isEmpty(); }));
    ASSERT_TRUE(taches::attendreTout(10000)) << "the work ended";
    const int64_t luDeux = octetsLusParLeProcessus() - depart;
    // With a file of 6,000,000 bytes the margin is 1,500,000, while a separate read for the
    // preview would add the full 6,000,000.
    EXPECT_LT(luDeux, luSeule + taille / 4) << "read " << luDeux << " bytes, " << luSeule << " for the thumbnail alone";
    EXPECT_EQ(vignette, vignetteSeule);
    const QImage apercu = apercus[0][1].value<QImage>();
    EXPECT_EQ(apercus[0][0].toLongLong(), 2);
    EXPECT_EQ(apercu.size(), QSize(360, 240));
    EXPECT_EQ(coinRouge(apercu), 0);
    // The shared read still leaves the master that the thumbnail needs for other sizes.
    EXPECT_TRUE(chargeur->hasMaster(deux));

    // Alone, the quick preview reads the file for itself, as before.
    const QString trois = photos.fichier(QStringLiteral("trois.jpg"));
    // Orientation 6 stands the picture upright: 3000 x 2000 is shown as 2000 x 3000, so at 360 it
    // becomes 240 x 360 with the red corner at the top right.
    ASSERT_TRUE(ecrireJpeg(trois, 3000, 2000, 6));
    chargeur->demanderApercuRapide(3, trois, 360, 0, false);
    ASSERT_TRUE(attendre([&] { return apercus.size() == 2; }));
    EXPECT_EQ(apercus[1][1].value<QImage>().size(), QSize(240, 360));
    EXPECT_EQ(coinRouge(apercus[1][1].value<QImage>()), 1);
    // A quick preview asked for alone leaves no master behind, so a later thumbnail has to decode
    // the file.
    EXPECT_FALSE(chargeur->hasMaster(trois));
}

TEST_F(ThumbnailGenerationTest, RawPhotosRenderFromAHalfSizeMaster) {
    const QString dng = photos.fichier(QStringLiteral("r.dng"));
    ASSERT_TRUE(ecrireDng(dng, 600, 400));
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    chargeur->request(2, dng, 120, QStringLiteral("{}"), nullptr);
    const QImage vignette = attendreVignette(prete, 2);
    // Half of 600 x 400 is 300 x 200, still more than the 120 x 80 wanted, so nothing has to be
    // enlarged.
    EXPECT_EQ(vignette.size(), QSize(120, 80));
}

// An unedited RAW's settings are prepared from its file while its master
// decodes: the thumbnail is the one those settings give, read first.
TEST_F(ThumbnailGenerationTest, UneditedRawsRenderWithTheSettingsPreparedFromTheirFile) {
    const QString source = QStringLiteral(ARL_TESTDATA_DIR "/raw/Canon_PowerShot_G2_CRW_0305.CRW");
    if (!QFile::exists(source)) GTEST_SKIP() << "test material absent";
    const QString crw = photos.fichier(QStringLiteral("g2.CRW"));  // a path no preparation was kept for
    ASSERT_TRUE(QFile::copy(source, crw));
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    chargeur->request(1, crw, 200, QStringLiteral("{}"), nullptr);
    const QImage vignette = attendreVignette(prete, 1);
    ASSERT_FALSE(vignette.isNull());

    // The record repeats what the loader starts from, empty settings and the ISO of the header, so
    // that the expected settings are worked out here before any rendering.
    PhotoRecord photo;
    photo.id = 1;
    photo.file_path = crw.toStdString();
    photo.develop_params = "{}";
    photo.iso = RawDecoder::readMetadata(crw.toStdString(), nullptr)->iso;  // the catalogue's, from the header
    engine::DevelopParams params;
    ASSERT_TRUE(reglagesPourRendu(photo, &params, nullptr));
    EXPECT_EQ(params.renderVersion, 13);  // the camera rendering was prepared
    // A separate folder and loader keep the reference from being served out of what the first
    // loader has just stored.
    Dossier autreCache;
    ThumbnailLoader seul(nullptr, 3, autreCache.chemin());
    ThumbnailLoader::JetonRequete jeton;
    jeton.taille = 200;
    QString raison;
    const QImage attendue = seul.generate(1, crw, 200, QStringLiteral("{}"), params, jeton, &raison);
    ASSERT_FALSE(attendue.isNull()) << raison.toStdString();
    // Images in different formats do not compare equal even with the same pixels, so both are
    // brought to one format first.
    EXPECT_EQ(vignette.convertToFormat(QImage::Format_RGB888), attendue.convertToFormat(QImage::Format_RGB888));
}

// A RAW much larger than a thumbnail: its thumbnail, rendered over a small
// master, is the develop view's picture of it (its half-size picture rendered
// with its settings) reduced.
TEST_F(ThumbnailGenerationTest, ALargeRawsThumbnailIsItsDevelopPictureReduced) {
    const QString dng = photos.fichier(QStringLiteral("grand.dng"));
    ASSERT_TRUE(ecrireDng(dng, 3000, 2000));
    PhotoRecord photo;
    photo.file_path = dng.toStdString();
    photo.develop_params = "{}";
    engine::DevelopParams params;
    ASSERT_TRUE(reglagesPourRendu(photo, &params, nullptr));
    const auto base = loadLinearForDevelop(photo.file_path.str(), true, nullptr, DecodeOptions::Auto, false, nullptr);
    ASSERT_TRUE(base);
    const engine::RenderOutput sortie =
        engine::render(*base, params, nullptr, 0, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_TRUE(sortie.error.empty()) << sortie.error;
    // The image only wraps the render's buffer, so the output must outlive it. The row length is
    // given because the rows are packed, while by default each row is taken to be padded to a
    // multiple of 4 bytes.
    const QImage vue(sortie.rgb.data(), sortie.width, sortie.height, sortie.width * 3, QImage::Format_RGB888);

    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    chargeur->request(1, dng, 360, QStringLiteral("{}"), nullptr);
    const QImage vignette = attendreVignette(prete, 1);
    ASSERT_EQ(vignette.size(), QSize(360, 240));
    // Both pictures are 3:2, so forcing the exact size distorts nothing and lets the pixels be
    // matched one to one.
    const QImage reduite = vue.scaled(vignette.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB888);
    const QImage v = vignette.convertToFormat(QImage::Format_RGB888);
    double somme = 0;
    for (int y = 0; y < v.height(); ++y)
        for (int x = 0; x < v.width() * 3; ++x) somme += std::abs(int(v.constScanLine(y)[x]) - int(reduite.constScanLine(y)[x]));
    // The mean difference over the 360 x 240 x 3 = 259,200 channel values may reach 3 levels out
    // of 255. Being a mean, it lets single pixels along edges differ more.
    EXPECT_LE(somme / (double(v.width()) * v.height() * 3), 3.0);
}

TEST_F(ThumbnailGenerationTest, PyramidLevelsGiveAnInterimPictureAndAFallback) {
    const QString photo = photos.fichier(QStringLiteral("b.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 800, 600));
    // The levels are built before the request, so that there is something to show while the photo
    // is being rendered.
    chargeur->pyramide().generateAll(photo);
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    chargeur->request(3, photo, 120, QStringLiteral("{}"), nullptr);
    ASSERT_TRUE(attendreVignette(prete, 3).width() == 120);
    ASSERT_GE(prete.size(), 2);
    const quint64 hash = empreinteReglages("{}", nullptr);
    EXPECT_EQ(prete[0][2].toULongLong(), hash ^ kProvisoire);  // provisional, first
    // The interim picture already has the requested size, not that of the level it was made from.
    EXPECT_EQ(prete[0][1].value<QImage>().width(), 120);
    EXPECT_EQ(prete.last()[2].toULongLong(), hash);

    // A photo that no longer decodes shows its cached level, kept nowhere.
    const QString illisible = photos.fichier(QStringLiteral("illisible.jpg"));
    ASSERT_TRUE(ecrire(illisible, QByteArray(5000, 'z')));
    const int niveaux[2] = {PreviewPyramid::Quarter, PreviewPyramid::Eighth};
    // The levels are stored from a separate image, since the file itself cannot be decoded to
    // build them. A quarter of 800 x 600 is 200 x 150, enough for a thumbnail of 120.
    chargeur->pyramide().deriveEtStocke(illisible, imagePhoto(800, 600), niveaux, 2);
    chargeur->request(4, illisible, 120, QStringLiteral("{}"), nullptr);
    // The fallback arrives without the provisional bit, since no better picture will follow; with
    // the bit set, this wait would run out.
    const QImage repli = attendreVignette(prete, 4);
    EXPECT_EQ(repli.width(), 120);
    // Kept under the settings' hash, the fallback would later be served as if it were a real
    // render, even once the file could be read again.
    EXPECT_FALSE(QFile::exists(chargeur->cheminVignetteRendue(illisible, hash, 120)));
    EXPECT_TRUE(chargeur->vignetteEnMemoire(4, hash, 120).isNull());
}

TEST_F(ThumbnailGenerationTest, EmbeddedPreviews) {
    struct Case {
        const char* quoi;
        int orientationRaw;
        int orientationApercu;  // EXIF orientation inside the embedded JPEG
        QSize taille;
        // Corners are counted clockwise from the top left: orientation 6 brings the red corner to
        // 1, orientation 3 to 2 and orientation 8 to 3.
        int coin;               // where the red corner lands
    };
    const Case cas[] = {
        {"upright", 1, 1, QSize(150, 100), 0},
        {"the RAW's 6 turns a preview without its own", 6, 1, QSize(100, 150), 1},
        {"the RAW's 8", 8, 1, QSize(100, 150), 3},
        {"the RAW's 3", 3, 1, QSize(150, 100), 2},
        {"the preview's own orientation wins", 1, 3, QSize(150, 100), 2},
    };
    for (const Case& c : cas) {
        SCOPED_TRACE(c.quoi);
        const QString dng = photos.fichier(QStringLiteral("p%1%2.dng").arg(c.orientationRaw).arg(c.orientationApercu));
        // The sensor picture is only 60 x 40, so a result of 150 x 100 can only come from the 600
        // x 400 preview.
        ASSERT_TRUE(ecrireDng(dng, 60, 40, 600, 400, c.orientationRaw, c.orientationApercu));
        const QImage apercu = ThumbnailLoader::apercuIntegre(dng, 150);
        EXPECT_EQ(apercu.size(), c.taille);
        EXPECT_EQ(coinRouge(apercu), c.coin);
    }
    const QString sansApercu = photos.fichier(QStringLiteral("nu.dng"));
    ASSERT_TRUE(ecrireDng(sansApercu, 64, 40));
    // Without an embedded preview the answer is null; the sensor data is not rendered in its
    // place.
    EXPECT_TRUE(ThumbnailLoader::apercuIntegre(sansApercu, 150).isNull());
    // A JPEG gives its own pixels, oriented.
    const QString jpeg = photos.fichier(QStringLiteral("o.jpeg"));
    ASSERT_TRUE(ecrireJpeg(jpeg, 300, 200, 6));
    const QImage tournee = ThumbnailLoader::apercuIntegre(jpeg, 150);
    EXPECT_EQ(tournee.size(), QSize(100, 150));
    EXPECT_EQ(coinRouge(tournee), 1);
    const QString png = photos.fichier(QStringLiteral("x.png"));
    ASSERT_TRUE(imagePhoto(30, 20).save(png));
    // The PNG can be read, but it is neither a RAW nor a JPEG, so it gives no preview here.
    EXPECT_TRUE(ThumbnailLoader::apercuIntegre(png, 150).isNull());
}

// A RAW's embedded preview stands in for its picture only when it is large
// enough and of the picture's shape; otherwise the photo waits for its render.
TEST_F(ThumbnailGenerationTest, EmbeddedPreviewsThatAreNoStandInAreRefused) {
    struct Case {
        const char* quoi;
        int w, h, previewW, previewH, orientationRaw, orientationApercu, taille;
        bool garde;
    };
    // A preview 90 wide is refused for a thumbnail of 150 and kept for one of 80. For a 3:2
    // picture (1.5), 616 x 400 is 1.54, under 3 % off, while 640 x 360 is 1.78. With orientation 6
    // the picture stands 2:3, but a preview turned by its own 3 stays 3:2.
    const Case cas[] = {
        {"large enough, the same shape", 60, 40, 600, 400, 1, 1, 360, true},
        {"tiny beside the thumbnail", 60, 40, 90, 60, 1, 1, 150, false},
        {"as large as a small thumbnail", 60, 40, 90, 60, 1, 1, 80, true},
        {"tiny beside a large thumbnail", 60, 40, 240, 160, 1, 1, 720, false},
        {"16:9 for a 3:2 picture", 60, 40, 640, 360, 1, 1, 360, false},
        {"within 3 % of the shape", 60, 40, 616, 400, 1, 1, 360, true},
        {"its own orientation against the RAW's", 60, 40, 600, 400, 6, 3, 360, false},
        {"a picture of non-square pixels", 40, 40, 600, 400, 1, 1, 360, false},
    };
    for (const Case& c : cas) {
        SCOPED_TRACE(c.quoi);
        // The two 90 x 60 cases get the same name; the file is simply written again with the same
        // content, and only the requested size differs.
        const QString dng = photos.fichier(QStringLiteral("s%1x%2-%3-%4.dng").arg(c.previewW).arg(c.previewH).arg(c.w).arg(c.orientationRaw));
        ASSERT_TRUE(ecrireDng(dng, c.w, c.h, c.previewW, c.previewH, c.orientationRaw, c.orientationApercu));
        EXPECT_EQ(!ThumbnailLoader::apercuIntegre(dng, c.taille).isNull(), c.garde);
    }
    // The rule itself, on the header's upright size (none: any shape).
    EXPECT_TRUE(ThumbnailLoader::apercuFidele(QSize(400, 300), EnteteNatif{1301, 976, 100, false}, 360));
    EXPECT_FALSE(ThumbnailLoader::apercuFidele(QSize(80, 60), EnteteNatif{1301, 976, 100, false}, 360));
    // 848 / 976 is about 0.87, a standing picture against a lying preview.
    EXPECT_FALSE(ThumbnailLoader::apercuFidele(QSize(400, 300), EnteteNatif{848, 976, 100, false}, 360));
    // An empty header leaves no shape to compare, but the size still counts: 400 on the long edge
    // is enough for 360.
    EXPECT_TRUE(ThumbnailLoader::apercuFidele(QSize(300, 400), EnteteNatif{}, 360));
    EXPECT_FALSE(ThumbnailLoader::apercuFidele(QSize(), EnteteNatif{}, 360));
}

// A FIFO or a link to a device named like a JPEG gives no quick preview, at
// once: its reader never holds a pool thread, so the loader (and the
// window) can always close.
TEST_F(ThumbnailGenerationTest, QuickPreviewsOfANamedPipeOrADeviceAreRefusedAtOnce) {
    const QString tube = photos.fichier(QStringLiteral("tube.jpg"));
    // Opening a pipe for reading blocks until someone opens it for writing, which nobody does
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    const QString zero = photos.fichier(QStringLiteral("zero.jpg"));
    // A read of this device never reaches an end, so a reader that waits for the end of the file
    // would not come back.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    EXPECT_TRUE(ThumbnailLoader::apercuIntegre(tube, 150).isNull());
    EXPECT_TRUE(ThumbnailLoader::apercuIntegre(zero, 150).isNull());

    const QString jpeg = photos.fichier(QStringLiteral("vrai.jpg"));
    ASSERT_TRUE(ecrireJpeg(jpeg, 300, 200));
    QSignalSpy apercus(chargeur.get(), &ThumbnailLoader::apercuRapide);
    chargeur->demanderApercuRapide(1, tube, 150, 0, false);
    chargeur->demanderApercuRapide(2, zero, 150, 0, false);
    chargeur->demanderApercuRapide(3, jpeg, 150, 0, false);
    ASSERT_TRUE(attendre([&] { return !apercus.isEmpty(); }));
    // The real JPEG was asked for last, yet its preview is the first to arrive: the other two gave
    // none and did not hold it up.
    EXPECT_EQ(apercus[0][0].toLongLong(), 3);
    const auto debut = std::chrono::steady_clock::now();
    chargeur.reset();
    // A reader stuck in the pipe or the device would keep the destructor waiting far beyond this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::milliseconds(2000));
    vider();
    // Counted once the loader is gone, so a late preview of either refused file would still show.
    EXPECT_EQ(apercus.size(), 1);
}

TEST_F(ThumbnailGenerationTest, FastPreviewsOfFilesNotStoredLocallyComeOnlyFromRenderedFiles) {
    QSignalSpy apercus(chargeur.get(), &ThumbnailLoader::apercuRapide);
    const QString dng = photos.fichier(QStringLiteral("f.dng"));
    ASSERT_TRUE(ecrireDng(dng, 60, 40, 600, 400));
    chargeur->demanderApercuRapide(1, dng, 200, 0, true);
    ASSERT_TRUE(apercus.wait(5000));
    EXPECT_EQ(apercus[0][1].value<QImage>().width(), 200);
    EXPECT_TRUE(apercus[0][3].toBool());

    const QString nuage = photos.fichier(QStringLiteral("nuage.jpg"));
    // The size is that of a real photo, but no blocks are allocated, which is how the loader
    // recognises content that is not stored locally.
    ASSERT_TRUE(ecrirePlaceholder(nuage, 3 << 20));
    chargeur->demanderApercuRapide(2, nuage, 200, 7, true);
    // That no preview comes can only be checked once the work has ended; a count taken earlier
    // would pass too soon.
    ASSERT_TRUE(taches::attendreTout(5000)) << "the request's work ended";
    vider();
    EXPECT_EQ(apercus.size(), 1);
    // Path, hash 7 and size 200 are the same as in the request, so the repeated request finds this
    // file. The original still has no content, so the picture cannot come from it.
    ASSERT_TRUE(imagePhoto(300, 200).save(chargeur->cheminVignetteRendue(nuage, 7, 200), "JPG"));
    chargeur->demanderApercuRapide(2, nuage, 200, 7, true);
    ASSERT_TRUE(apercus.wait(5000));
    EXPECT_EQ(apercus[1][0].toLongLong(), 2);
    EXPECT_EQ(apercus[1][1].value<QImage>().width(), 200);
}

TEST(PlacesDeLectureNuageTest, LocalFilesSkipTheGatePlaceholdersAreReadThrough) {
    Dossier d;
    PlacesDeLectureNuage places;
    const QString local = d.fichier(QStringLiteral("local.jpg"));
    ASSERT_TRUE(ecrireJpeg(local, 64, 64));
    // The result is 0 when there is nothing to fetch, for a local or an absent file, 1 when the
    // file was read through and 2 when the caller cancelled.
    EXPECT_EQ(ThumbnailLoader::hydraterFichier(local, true, {}, places), 0);
    EXPECT_EQ(ThumbnailLoader::hydraterFichier(d.fichier(QStringLiteral("absent")), true, {}, places), 0);
    const QString nuage = d.fichier(QStringLiteral("nuage.raf"));
    ASSERT_TRUE(ecrirePlaceholder(nuage, 3 << 20));
    EXPECT_EQ(ThumbnailLoader::hydraterFichier(nuage, false, {}, places), 1);
    EXPECT_EQ(ThumbnailLoader::hydraterFichier(nuage, false, [] { return true; }, places), 2);
    int questions = 0;
    // The callback says no twice and yes the third time, so a result of 2 proves that it is asked
    // again during the work and not only at the start.
    EXPECT_EQ(ThumbnailLoader::hydraterFichier(nuage, false, [&] { return ++questions > 2; }, places), 2);
    // Every outcome above, cancellation included, has given its place back; a lost one would leave
    // fewer for later readers.
    EXPECT_EQ(places.actives(), 0);
}

TEST(PlacesDeLectureNuageTest, BackgroundReadersKeepATurnForTheForegroundAndNeverPassIt) {
    // Four turns in all, one of them out of reach of background readers, so the three taken next
    // are the most they can hold.
    PlacesDeLectureNuage places(4, 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(places.entrer(false, {}));
    // The fourth turn is the foreground's.
    std::atomic<bool> fondEntre{false};
    // The loop after the start waits until this reader is counted as waiting. Without it the
    // checks below could run before the thread had asked for a turn.
    std::thread fond([&] {
        EXPECT_TRUE(places.entrer(false, {}));
        fondEntre = true;
    });
    while (places.enAttente(false) == 0) std::this_thread::yield();
    // Taken while the background reader is already waiting: the reserved turn goes to the
    // foreground although it came later.
    ASSERT_TRUE(places.entrer(true, {}));
    EXPECT_FALSE(fondEntre.load());
    // A foreground reader waiting for a turn passes before the background one.
    std::atomic<int> ordre{0}, rangAvant{-1}, rangFond{-1};
    std::thread avant([&] {
        EXPECT_TRUE(places.entrer(true, {}));
        rangAvant = ordre++;
    });
    while (places.enAttente(true) == 0) std::this_thread::yield();
    // Two exits bring 4 active readers down to 2, which would be room enough for the background
    // reader. The waiting foreground reader has to go first, and with it there are 3 again, so the
    // background one keeps waiting.
    places.sortir();
    places.sortir();
    while (rangAvant.load() < 0) std::this_thread::yield();
    // This exit leaves 2 active readers, under the background limit of 3, and the background
    // reader can enter at last.
    places.sortir();
    fond.join();
    rangFond = ordre++;
    avant.join();
    EXPECT_EQ(rangAvant.load(), 0);
    EXPECT_EQ(rangFond.load(), 1);
    while (places.actives() > 0) places.sortir();

    // Cancelling a waiting reader ends its wait within about 50 ms.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(places.entrer(true, {}));
    std::atomic<bool> annule{false};
    std::chrono::steady_clock::time_point fin;
    // All four turns are taken and none is given back, so only the cancellation can end this wait,
    // and entrer must then return false.
    std::thread attente([&] {
        EXPECT_FALSE(places.entrer(false, [&] { return annule.load(); }));
        // Written by the thread and read after the join, which orders the two, so this needs no
        // atomic.
        fin = std::chrono::steady_clock::now();
    });
    while (places.enAttente(false) == 0) std::this_thread::yield();
    const auto debut = std::chrono::steady_clock::now();
    annule = true;
    attente.join();
    // The limit is ten times the expected delay, which leaves room for a busy machine.
    EXPECT_LT(fin - debut, std::chrono::milliseconds(500));
    // A reader that gives up must also leave the waiting count, or others would go on making way
    // for it.
    EXPECT_EQ(places.enAttente(false), 0);
}

TEST(LimiteOpenMpTest, LimitsTheCallingThreadAndRestores) {
    if (!ThumbnailLoader::LimiteOpenMp::disponible()) GTEST_SKIP() << "no OpenMP runtime loaded";
    const int avant = ThumbnailLoader::LimiteOpenMp::courant();
    {
        // The limit lasts as long as the object, so the inner braces decide when the former value
        // returns.
        ThumbnailLoader::LimiteOpenMp limite(1);
        EXPECT_EQ(ThumbnailLoader::LimiteOpenMp::courant(), 1);
    }
    EXPECT_EQ(ThumbnailLoader::LimiteOpenMp::courant(), avant);
    { ThumbnailLoader::LimiteOpenMp rien(0); }
    // A limit of 0 must leave the thread's setting as it was found.
    EXPECT_EQ(ThumbnailLoader::LimiteOpenMp::courant(), avant);
}

// Looks from a store of the test's own.
class ThumbnailLookTest : public ThumbnailGenerationTest {
protected:
    void SetUp() override {
        ThumbnailGenerationTest::SetUp();
        // Only the parent folder exists at this point; one test relies on the store folder being
        // absent until it creates it.
        racine = magasinDossier.chemin() + QStringLiteral("/store");
        const QByteArray texte = QFile::encodeName(racine);
        // Set after the loader is built but before any request, so these tests rely on the store's
        // root being read when a look is needed.
        magasinOptions = std::make_unique<engine::testopt::Variables>(
            std::initializer_list<engine::testopt::Variable>{{"ARL_LOOK_STORE_ROOT", texte.constData()}});
    }
    void TearDown() override {
        // The loader ends before the variable is withdrawn, so none of its work can look for the
        // store elsewhere in between.
        ThumbnailGenerationTest::TearDown();
        magasinOptions.reset();
    }
    // Publishing creates the look in the test's store and gives its id. A failure is reported
    // without stopping the test, so a caller that builds a path from the id checks that it is not
    // empty.
    std::string publier() {
        std::string id, erreur;
        engine::looks::ProfilLookStore magasin(racine.toStdString());
        EXPECT_TRUE(magasin.publier(engine::looks::testlook::lookRgb(), &id, &erreur)) << erreur;
        return id;
    }
    // The watcher is found among the loader's child objects, which shows the watched paths without
    // any accessor in the loader.
    QFileSystemWatcher* surveillant() { return chargeur->findChild<QFileSystemWatcher*>(); }

    Dossier magasinDossier;
    QString racine;
    std::unique_ptr<engine::testopt::Variables> magasinOptions;
};

TEST_F(ThumbnailLookTest, OnlyStoreIdsNameALookFile) {
    const QString photo = photos.fichier(QStringLiteral("a.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 64, 48));
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    QSignalSpy echecs(chargeur.get(), &ThumbnailLoader::echecVignette);
    // Each id breaks the form of 64 lowercase hexadecimal digits: a path, uppercase letters, one
    // digit too few, and a path added after a full digest.
    const std::string ids[] = {"look-sha256:../../../../etc/passwd", "look-sha256:" + std::string(64, 'A'),
                               "look-sha256:" + std::string(63, 'a'), "look-sha256:" + std::string(64, 'a') + "/x"};
    qint64 photoId = 10;
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        chargeur->request(photoId, photo, 64, QString::fromStdString(reglagesAvecLook(id)), nullptr);
        // Ids start at 10, so photoId - 9 is the number of refusals expected so far: 1 for the
        // first photo, 4 for the last.
        ASSERT_TRUE(attendre([&] { return refus.size() == photoId - 9; }));
        EXPECT_EQ(refus.last()[1].toString(), QStringLiteral("Identifiant ou racine de profil immuable invalide"));
        EXPECT_EQ(echecs.last()[1].toInt(), 4);
        ++photoId;
    }
    vider();
    // A malformed id must be refused before a path is built from it; otherwise settings could make
    // the loader watch files outside the store.
    EXPECT_TRUE(surveillant()->files().isEmpty());
    EXPECT_TRUE(surveillant()->directories().isEmpty());
}

TEST_F(ThumbnailLookTest, ReplacingALookFileInvalidatesEveryPhotoUsingIt) {
    const std::string id = publier();
    ASSERT_FALSE(id.empty());
    // The prefix "look-sha256:" is 12 characters long; the digest after it is the file's name.
    const QString fichierLook = racine + QLatin1Char('/') + QString::fromStdString(id.substr(12)) + QStringLiteral(".json");
    ASSERT_TRUE(QFile::exists(fichierLook));
    const QString reglages = QString::fromStdString(reglagesAvecLook(id));
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReadyVersionnee);
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    QSignalSpy modifiee(chargeur.get(), &ThumbnailLoader::ressourceLookModifiee);
    for (qint64 i = 1; i <= 2; ++i) {
        const QString photo = photos.fichier(QStringLiteral("l%1.jpg").arg(i));
        ASSERT_TRUE(ecrireJpeg(photo, 96, 64));
        chargeur->request(i, photo, 64, reglages, nullptr);
    }
    // Refusals are counted too, so a refused look ends the wait at once and the next check can
    // print its reason.
    ASSERT_TRUE(attendre([&] { return prete.size() + refus.size() == 2; }));
    EXPECT_EQ(refus.size(), 0) << (refus.isEmpty() ? std::string() : refus[0][1].toString().toStdString());
    // Watching begins some time after the render is asked for; a replacement made before that
    // would go unnoticed.
    ASSERT_TRUE(attendre([&] { return surveillant()->files().contains(fichierLook); }));

    // Written aside, then renamed over the look.
    QFile f(fichierLook);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenu = f.readAll();
    f.close();
    const QString temporaire = fichierLook + QStringLiteral(".tmp");
    ASSERT_TRUE(ecrire(temporaire, contenu));
    // The new file has the same content, so it is the replacement itself that must be noticed. On
    // Linux the watch follows the old file and is dropped with it, which is why the path is
    // checked again at the end.
    ASSERT_EQ(::rename(QFile::encodeName(temporaire).constData(), QFile::encodeName(fichierLook).constData()), 0);
    ASSERT_TRUE(attendre([&] {
        // One replacement can be reported several times, so distinct photo ids are compared and
        // not the number of signals.
        QSet<qint64> vues;
        for (const auto& a : modifiee) vues.insert(a[0].toLongLong());
        return vues == QSet<qint64>{1, 2};
    }));
    EXPECT_GE(chargeur->generationDependance(1), 1u);  // once per watcher report
    // The settings text has not changed and neither has its hash, so the old picture would still
    // be found unless the loader removed it.
    EXPECT_TRUE(chargeur->vignetteEnMemoire(1, empreinteReglages(reglages.toStdString(), nullptr), 64).isNull());
    EXPECT_TRUE(attendre([&] { return surveillant()->files().contains(fichierLook); }));
}

TEST_F(ThumbnailLookTest, ALookAppearingInAFolderThatDidNotExistIsNoticed) {
    const std::string id = "look-sha256:" + std::string(64, 'b');
    const QString photo = photos.fichier(QStringLiteral("a.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 64, 48));
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    QSignalSpy modifiee(chargeur.get(), &ThumbnailLoader::ressourceLookModifiee);
    chargeur->request(5, photo, 64, QString::fromStdString(reglagesAvecLook(id)), nullptr);
    ASSERT_TRUE(refus.wait(10000));  // no such look yet
    // The store folder does not exist, so the watch has to fall on its parent, which does.
    ASSERT_TRUE(attendre([&] { return surveillant()->directories().contains(magasinDossier.chemin()); }));
    // Creating the folder is enough for the signal even though no look is in it yet; the photo can
    // then be asked for again.
    ASSERT_TRUE(QDir().mkpath(racine));
    ASSERT_TRUE(modifiee.wait(5000));
    EXPECT_EQ(modifiee[0][0].toLongLong(), 5);
}

TEST_F(ThumbnailLookTest, AStoredLookOnAnUndecodablePhotoIsRefused) {
    const std::string id = publier();
    // The look exists and its id is well formed, so the refusal can only be about the photo, whose
    // 3000 bytes are no JPEG.
    const QString illisible = photos.fichier(QStringLiteral("x.jpg"));
    ASSERT_TRUE(ecrire(illisible, QByteArray(3000, 'q')));
    QSignalSpy refus(chargeur.get(), &ThumbnailLoader::renduRefuse);
    chargeur->request(6, illisible, 64, QString::fromStdString(reglagesAvecLook(id)), nullptr);
    ASSERT_TRUE(refus.wait(10000));
    EXPECT_EQ(refus[0][1].toString(), QStringLiteral("L'original ne peut pas être décodé pour ce profil Look."));
}

TEST_F(ThumbnailGenerationTest, DestroyingTheLoaderStopsRawDecodes) {
    const QString a = photos.fichier(QStringLiteral("a.dng")), b = photos.fichier(QStringLiteral("b.dng"));
    // Large enough that a decode read straight from the sensor data lasts
    // past the wait for it to start.
    ASSERT_TRUE(ecrireDng(a, 6000, 4000));
    ASSERT_TRUE(ecrireDng(b, 6000, 4000));
    // The spy outlives the loader, so it can still be read after the reset below.
    QSignalSpy prete(chargeur.get(), &ThumbnailLoader::thumbnailReady);
    chargeur->request(1, a, 360, QStringLiteral("{}"), nullptr);
    chargeur->request(2, b, 360, QStringLiteral("{}"), nullptr);
    // At least one decode must be under way; otherwise the loader would be destroyed before there
    // was anything to interrupt.
    ASSERT_TRUE(attendre([&] { return chargeur->pyramide().constructionsEnCours() >= 1; }));
    const auto debut = std::chrono::steady_clock::now();
    // The reset in TearDown then finds an empty pointer and does nothing.
    chargeur.reset();
    const auto duree = std::chrono::steady_clock::now() - debut;
    // Only decodes that stop midway allow this: waiting for pictures of 24 million pixels to
    // finish would take longer.
    EXPECT_LT(duree, std::chrono::milliseconds(1000));
    vider();
    // An interrupted decode must not pass off a partial picture as a thumbnail.
    EXPECT_EQ(prete.size(), 0);
}

}  // namespace
}  // namespace vantorel
