/*
 * Checks that the engine's faithful preview lookup, once the library's services are installed,
 * returns pictures the library has already stored, either pyramid levels or rendered thumbnails.
 * The services stay installed beyond the call that sets them, so the fixture replaces them with an
 * empty set after each test.
 */
#include "ui/library/services_vignettes.h"

#include "engine/preview/faithful_preview.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/ui/library/vignettes_test_support.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {
namespace {

using namespace arl_vignettes;

class ServicesVignettesTest : public VignettesTest {
protected:
    void TearDown() override {
        installerServicesApercus({});
        VignettesTest::TearDown();
    }
};

TEST_F(ServicesVignettesTest, FaithfulPreviewsReadThePyramidAndTheRenderedThumbnails) {
    Dossier photos, cache;
    const QString photo = photos.fichier(QStringLiteral("a.jpg"));
    ASSERT_TRUE(ecrireJpeg(photo, 1600, 1200));
    const std::string chemin = photo.toStdString();
    std::string erreur;
    installerServicesVignettes();
    // Nothing is stored yet: the lookup gives a null image although the photo itself could be
    // decoded.
    EXPECT_TRUE(apercuFideleEnCache(chemin, "{}", 300, cache.chemin().toStdString(), &erreur, nullptr, 1, nullptr)
                    .isNull());

    // Levels stored by a pyramid of that folder are found.
    PreviewPyramid::Config c;
    c.cacheDir = cache.chemin();
    PreviewPyramid(c).storeRenderedPreview(photo, imagePhoto(1600, 1200));
    const ImageRgb niveau =
        apercuFideleEnCache(chemin, "{}", 300, cache.chemin().toStdString(), &erreur, nullptr, 1, nullptr);
    EXPECT_EQ(erreur, "");
    ASSERT_FALSE(niveau.isNull());
    // From 1600 x 1200 the quarter is 400 x 300, and the eighth, 200 x 150, would be too small.
    EXPECT_EQ(niveau.width, 400);  // the quarter level: the smallest reaching 300
    EXPECT_EQ(niveau.height, 300);

    // A photo with only a rendered thumbnail of its settings.
    const QString autre = photos.fichier(QStringLiteral("b.jpg"));
    ASSERT_TRUE(ecrireJpeg(autre, 640, 480));
    // The hash is part of the stored file's path, so it has to come from the same "{}" that the
    // lookup receives.
    const uint64_t hash = empreinteReglages("{}", nullptr);
    ASSERT_TRUE(imagePhoto(720, 540).save(ThumbnailLoader::cheminVignetteRendue(cache.chemin(), autre, hash, 720), "JPG"));
    const ImageRgb vignette = apercuFideleEnCache(autre.toStdString(), "{}", 300, cache.chemin().toStdString(), &erreur,
                                                  nullptr, 2, nullptr);
    // A larger stored thumbnail serves the request for 300 and keeps its own size.
    EXPECT_EQ(vignette.width, 720);

    // The default folder is the pyramid's own choice.
    const QByteArray dossier = QFile::encodeName(cache.chemin());
    // The folder argument below is empty, so the level is found through this variable. The bytes
    // are held in a named variable declared first, which keeps the pointer valid for as long as
    // the options exist.
    const engine::testopt::Variables options{{"ARL_CACHE_APERCUS", dossier.constData()}};
    installerServicesVignettes();
    EXPECT_EQ(apercuFideleEnCache(chemin, "{}", 300, "", &erreur, nullptr, 1, nullptr).width, 400);
}

TEST(LocaliserDiagnosticLook, UntranslatedTextsComeBackUnchanged) {
    EXPECT_EQ(localiserDiagnosticLook("Magasin Look immuable absent ou inaccessible"),
              QStringLiteral("Magasin Look immuable absent ou inaccessible"));
    EXPECT_EQ(localiserDiagnosticLook(""), QString());
}

}  // namespace
}  // namespace vantorel
