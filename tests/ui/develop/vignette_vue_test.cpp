// One picture of a RAW at every size: the develop view's render of each real
// RAW of the test material, unedited, against the grid's thumbnail, the
// preview pyramid's level and the render of the photo's proxy, all made
// through the program's own code and compared at the thumbnail's size; and
// the true shape of a photo of non-square pixels on the develop canvas.

#include <QFileInfo>
#include <QSignalSpy>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/raw/raw_decoder.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/develop_loading.h"
#include "engine/proxy/proxy_file.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/reglages_effectifs.h"
#include "engine/render/render.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_view_rendu_outils.h"
#include "ui/library/preview_pyramid.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

namespace fs = std::filesystem;

constexpr int kTaille = 360;

// `image` brought to `taille` by exact area averaging: each output pixel
// the mean of the source area it covers, partial pixels weighted.
std::vector<double> moyenneParAires(const QImage& image, QSize taille) {
    const QImage src = image.convertToFormat(QImage::Format_RGB888);
    const int W = src.width(), H = src.height(), w = taille.width(), h = taille.height();
    // Weights of source columns (or rows) for each output column (or row).
    auto poids = [](int n, int m) {
        std::vector<std::vector<std::pair<int, double>>> p(static_cast<size_t>(m));
        const double pas = double(n) / m;
        for (int o = 0; o < m; ++o) {
            const double debut = o * pas, fin = (o + 1) * pas;
            for (int i = int(debut); i < n && i < fin; ++i) {
                const double part = std::min(fin, i + 1.0) - std::max(debut, double(i));
                if (part > 0) p[size_t(o)].emplace_back(i, part / pas);
            }
        }
        return p;
    };
    const auto px = poids(W, w), py = poids(H, h);
    std::vector<double> lignes(size_t(H) * w * 3, 0.0);
    for (int y = 0; y < H; ++y) {
        const uchar* l = src.constScanLine(y);
        for (int o = 0; o < w; ++o)
            for (const auto& [i, k] : px[size_t(o)])
                for (int c = 0; c < 3; ++c) lignes[(size_t(y) * w + o) * 3 + c] += k * l[i * 3 + c];
    }
    std::vector<double> out(size_t(h) * w * 3, 0.0);
    for (int o = 0; o < h; ++o)
        for (const auto& [j, k] : py[size_t(o)])
            for (size_t x = 0; x < size_t(w) * 3; ++x) out[size_t(o) * w * 3 + x] += k * lignes[size_t(j) * w * 3 + x];
    return out;
}

// Mean absolute difference over R, G and B of `a` and `b`, both brought to
// `taille` by area averaging.
double ecartMoyen(const QImage& a, const QImage& b, QSize taille) {
    const std::vector<double> x = moyenneParAires(a, taille), y = moyenneParAires(b, taille);
    double somme = 0;
    for (size_t i = 0; i < x.size(); ++i) somme += std::abs(x[i] - y[i]);
    return somme / double(x.size());
}

double rapport(QSize s) { return double(s.width()) / s.height(); }

// The decodable RAWs at the top of the test material.
std::vector<std::string> rawsDecodables() {
    std::vector<std::string> out;
    const fs::path dossier = fs::path(ARL_TESTDATA_DIR) / "raw";
    if (!fs::is_directory(dossier)) return out;
    for (const auto& e : fs::directory_iterator(dossier)) {
        const std::string chemin = e.path().string();
        if (e.is_regular_file() && RawDecoder::isRawFile(chemin) && RawDecoder::readMetadata(chemin, nullptr))
            out.push_back(chemin);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class VignetteVue : public arl_dev::DevTest {
protected:
    void TearDown() override {
        taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
    }

    // The develop view's render of the photo, once it is displayed.
    QImage renduVue(DevelopView& vue, const PhotoRecord& r) {
        vue.setPhoto(r);
        const bool rendu = arl_dev::attendre(
            [&] {
                return vue.scheduler().base() && !vue.scheduler().image().isNull() &&
                       vue.scheduler().revisions().affichee >= vue.scheduler().revisions().demandee;
            },
            120000);
        EXPECT_TRUE(rendu);
        return vue.scheduler().image();
    }

    // The grid's thumbnail of the photo, from a loader of its own.
    QImage vignette(qint64 id, const std::string& chemin, const std::string& reglages) {
        ThumbnailLoader chargeur(nullptr, 3, QString::fromStdString(dossier.file("vignettes-" + std::to_string(id))));
        QSignalSpy pretes(&chargeur, &ThumbnailLoader::thumbnailReady);
        chargeur.request(id, QString::fromStdString(chemin), kTaille, QString::fromStdString(reglages), nullptr);
        for (int i = 0; i < 600 && pretes.isEmpty(); ++i) pretes.wait(200);
        EXPECT_FALSE(pretes.isEmpty());
        return pretes.isEmpty() ? QImage() : pretes.last().at(1).value<QImage>();
    }
};

// A render result as a picture that owns its bytes.
QImage imageDuRendu(const engine::RenderOutput& sortie) {
    const ImageRgb rgb = renderOutputToImageRgb(sortie);
    if (rgb.isNull()) return {};
    return QImage(rgb.rgb8.data(), rgb.width, rgb.height, rgb.width * 3, QImage::Format_RGB888).copy();
}

// What the develop view shows of an unedited RAW, blank or with the
// settings an import writes, is what its thumbnail, its preview level and
// its proxy's render show, whatever the render's numbers are.
TEST_F(VignetteVue, EveryRawShowsOnePictureAtEverySize) {
    const std::vector<std::string> raws = rawsDecodables();
    if (raws.size() < 5) GTEST_SKIP() << "test material absent";
    auto c = catalogue();
    DevelopView vue;
    vue.resize(1200, 900);
    vue.setCatalog(c);
    int compares = 0;
    for (const std::string& chemin : raws) {
        SCOPED_TRACE(chemin);
        const float iso = RawDecoder::readMetadata(chemin, nullptr)->iso;
        const PhotoRecord r = photo(*c, chemin, "{}", "", iso);
        const std::string importes = engine::toJson(reglagesEffectifsVierges(r, nullptr).params);
        // The proxy a missing original is developed from: made from the file
        // alone, so once for both settings.
        proxy::MagasinProxys magasin(dossier.file("proxys-" + std::to_string(compares)));
        std::string erreur;
        ASSERT_TRUE(magasin.construire(r.id, chemin, 13, &erreur, nullptr, 1600)) << erreur;
        const auto entete = magasin.trouverParId(r.id);
        ASSERT_TRUE(entete);
        const auto image = proxy::lireProxy(entete->chemin, nullptr, &erreur);
        ASSERT_TRUE(image) << erreur;
        QImage vueVierge;
        for (const std::string& reglages : {std::string("{}"), importes}) {
            SCOPED_TRACE(reglages == "{}" ? "blank settings" : "stored settings");
            ASSERT_TRUE(c->setDevelopParams(r.id, reglages));
            ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
            const QImage vue_ = renduVue(vue, *c->photoById(r.id));
            ASSERT_FALSE(vue_.isNull());
            if (vueVierge.isNull()) vueVierge = vue_;
            ++compares;

            const QImage v = vignette(compares, chemin, reglages);
            ASSERT_FALSE(v.isNull());
            EXPECT_LE(std::max(v.width(), v.height()), kTaille);
            EXPECT_NEAR(rapport(v.size()), rapport(vue_.size()), 0.01);
            const QSize taille = v.size();
            EXPECT_LE(ecartMoyen(v, vue_, taille), 3.0) << "thumbnail";

            // The proxy rendered with the view's settings.
            const QImage duProxy = imageDuRendu(engine::render(*image, vue.effectiveRenderParams(), nullptr, iso,
                                                               engine::PrimairesSortie::Srgb, false, nullptr, nullptr));
            ASSERT_FALSE(duProxy.isNull());
            EXPECT_LE(ecartMoyen(duProxy, vue_, taille), 3.0) << "proxy";
        }
        // The pyramid's level of the photo file alone: its default picture.
        PreviewPyramid::Config config;
        config.cacheDir = QString::fromStdString(dossier.file("pyramide"));
        PreviewPyramid pyramide(config);
        const QImage niveau = pyramide.thumbnail(QString::fromStdString(chemin), kTaille);
        ASSERT_FALSE(niveau.isNull());
        EXPECT_NEAR(rapport(niveau.size()), rapport(vueVierge.size()), 0.01);
        // Compared at half the thumbnail's size: a level is a smooth scaling
        // of the render, whose resampling alone moves fine texture by a few levels.
        EXPECT_LE(ecartMoyen(niveau, vueVierge, niveau.size().scaled(kTaille / 2, kTaille / 2, Qt::KeepAspectRatio)), 3.0)
            << "preview level";
    }
    EXPECT_GE(compares, 10);
}

// The Kodak DC120's 848 x 976 sensor sites are 1.53 times wider than high:
// the develop view shows a 1301 x 976 picture, and paints it so.
TEST_F(VignetteVue, NonSquarePixelsKeepThePicturesShapeOnTheCanvas) {
    const std::string chemin = arl_dev::testdata("raw/Kodak_DC120_P003908.KDC");
    if (!QFileInfo::exists(QString::fromStdString(chemin))) GTEST_SKIP() << "test material absent";
    auto c = catalogue();
    DevelopView vue;
    vue.resize(1200, 900);
    vue.show();
    vue.setCatalog(c);
    const QImage image = renduVue(vue, photo(*c, chemin, "{}", "", 0));
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(rapport(image.size()), 1301.0 / 976, 0.01);
    const QRect peinte = vue.zoom().rectAjusteApercu();
    ASSERT_FALSE(peinte.isEmpty());
    EXPECT_NEAR(rapport(peinte.size()), 1301.0 / 976, 0.02);
}

}  // namespace
}  // namespace vantorel
