// An unedited photo shows in the develop view as its thumbnail and its
// export show it, and a RAW's highlights reach its gain map.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/decode/raw/camera_data.h"
#include "export/export_photo.h"
#include "export/gain_map.h"
#include "merge/dng_ecriture.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/thumbnail_loader.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::DevTest;

// Pictures of different sizes brought to one small grid by area averaging.
constexpr int kLargeurGrille = 16;

QImage grille(const QImage& image, int hauteur) {
    return image.convertToFormat(QImage::Format_RGB888)
        .scaled(kLargeurGrille, hauteur, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Largest channel difference between two grids, their outer cells left out.
int ecartMax(const QImage& a, const QImage& b) {
    int ecart = 0;
    for (int y = 1; y + 1 < a.height(); ++y)
        for (int x = 1; x + 1 < a.width(); ++x)
            for (int c = 0; c < 3; ++c)
                ecart = std::max(ecart, std::abs(int(a.constScanLine(y)[x * 3 + c]) - int(b.constScanLine(y)[x * 3 + c])));
    return ecart;
}

class RenduVierge : public DevTest {
protected:
    // The view's own render of the photo once its base has loaded.
    QImage renduVue(const PhotoRecord& r, const std::shared_ptr<Catalog>& c) {
        DevelopView vue;
        vue.resize(1400, 1000);
        vue.setCatalog(c);
        vue.setPhoto(r);
        EXPECT_TRUE(attendre([&] { return !vue.scheduler().image().isNull(); }, 60000));
        return vue.scheduler().image();
    }

    // The largest thumbnail, made from the loader's full linear master.
    QImage vignette(const PhotoRecord& r) {
        QTemporaryDir cache;
        ThumbnailLoader chargeur(nullptr, 1, cache.path());
        QSignalSpy pret(&chargeur, &ThumbnailLoader::thumbnailReady);
        chargeur.request(r.id, QString::fromStdString(r.file_path.str()), ThumbnailLoader::kCoteMaitre,
                         QString::fromStdString(r.develop_params.str()), nullptr);
        EXPECT_TRUE(attendre([&] { return !pret.isEmpty(); }, 60000));
        return pret.isEmpty() ? QImage() : pret.first().at(1).value<QImage>();
    }

    QString exporter(const PhotoRecord& r, exporter::ExportSettings s) {
        s.destinationDir = QString::fromStdString(dossier.file("sortie"));
        QDir().mkpath(s.destinationDir);
        s.overwrite = true;
        s.metadata = 0;
        const exporter::ExportResult e = exporter::exportPhoto(r, s, nullptr, nullptr);
        EXPECT_TRUE(e.ok) << e.error.toStdString();
        return e.outputPath;
    }
};

TEST_F(RenduVierge, DevelopViewThumbnailAndExportAgreeForAnUneditedJpegAndRaw) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    auto c = catalogue();
    for (const char* relatif : {"jpeg/Olympus_C-5050_PB180005.JPG", "raw/colorchart.dng"}) {
        SCOPED_TRACE(relatif);
        const PhotoRecord r = photo(*c, arl_dev::testdata(relatif));
        ASSERT_EQ(r.develop_params.str(), "{}");
        const QImage vue = renduVue(r, c);
        const QImage petite = vignette(r);
        exporter::ExportSettings s;
        s.format = exporter::ExportSettings::Png;
        const QImage exportee(exporter(r, s));
        ASSERT_FALSE(vue.isNull());
        ASSERT_FALSE(petite.isNull());
        ASSERT_FALSE(exportee.isNull());
        const int h = std::max(1, int(std::lround(kLargeurGrille * double(exportee.height()) / exportee.width())));
        const QImage gv = grille(vue, h), gp = grille(petite, h), ge = grille(exportee, h);
        // The half-size base and the full decode sample the chart's edges
        // apart by up to two levels of a cell at the camera rendering's
        // brightness.
        EXPECT_LE(ecartMax(gv, ge), 2) << "develop view against export";
        EXPECT_LE(ecartMax(gp, ge), 2) << "thumbnail against export";
    }
}

// The colour chart shot again 1.6 stops brighter: its light patches clip on
// the sensor, and the unedited render keeps them above display white.
TEST_F(RenduVierge, GainMapExportOfAnUneditedRawCarriesItsHighlights) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    std::string erreur;
    std::optional<DonneesCapteur> capteur = lireDonneesCapteur(colorchart, &erreur);
    ASSERT_TRUE(capteur) << erreur;
    const double noir = capteur->niveauxNoir.empty() ? 0.0 : capteur->niveauxNoir[0];
    for (uint16_t& v : capteur->echantillons)
        v = uint16_t(std::clamp(noir + (v - noir) * 3.0, 0.0, double(capteur->niveauBlanc)));
    const std::string clair = dossier.file("clair.dng");
    ASSERT_TRUE(merge::ecrireDngMosaique(clair, *capteur, merge::DngExif{}, &erreur)) << erreur;

    auto c = catalogue();
    const PhotoRecord r = photo(*c, clair);
    exporter::ExportSettings s;
    s.format = exporter::ExportSettings::Jpeg;
    s.hdrGainMap = true;
    QFile fichier(exporter(r, s));
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    exporter::gainmap::InfoConteneur info;
    QString message;
    ASSERT_TRUE(exporter::gainmap::analyserConteneur(fichier.readAll(), &info, &message)) << message.toStdString();
    EXPECT_GT(info.metadonnees.gainMapMax, 0.1f);
}

}  // namespace
}  // namespace vantorel
