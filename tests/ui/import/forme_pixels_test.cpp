// A photo of non-square pixels (the Kodak DC120: 848 x 976 sensor sites,
// each 1.53 times wider than high) imported as the import does it: the
// catalogue, the grid's layout, its tooltip and its thumbnail all give the
// picture's true 1301 x 976 shape.
#include "tests/ui/import/import_support.h"

#include <QThread>

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "import/import_worker.h"
#include "ui/library/library_model.h"
#include "ui/library/thumbnail_loader.h"
#include "ui/library/views/justified_grid_view.h"

namespace vantorel {
namespace {

using arl_import::attendre;
using arl_import::ImportTest;

constexpr double kRapport = 1301.0 / 976;

TEST_F(ImportTest, NonSquarePixelsGiveThePicturesShapeInTheCatalogueAndTheGrid) {
    const QString source = arl_import::testdata("raw/Kodak_DC120_P003908.KDC");
    if (!QFileInfo::exists(source)) GTEST_SKIP() << "test material absent";
    const QString photo = sous("DC120.KDC");
    ASSERT_TRUE(QFile::copy(source, photo));
    std::string erreur;
    std::shared_ptr<Catalog> catalogue = Catalog::open(sous("c.vtcat").toStdString(), &erreur);
    ASSERT_TRUE(catalogue) << erreur;

    ImportOptions options;
    options.files = {photo};
    options.versionRendu = 13;
    options.dematricage = QStringLiteral("menon");
    {
        ImportWorker travail(catalogue, options);
        QThread fil;
        travail.moveToThread(&fil);
        QObject::connect(&fil, &QThread::started, &travail, [&] { travail.run(); fil.quit(); }, Qt::DirectConnection);
        fil.start();
        ASSERT_TRUE(fil.wait(120000));
    }
    const std::vector<PhotoRecord> photos = catalogue->listPhotos(PhotoFilter{});
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].width, 1301);
    EXPECT_EQ(photos[0].height, 976);
    EXPECT_TRUE(LibraryModel::tooltipFor(photos[0]).contains(QStringLiteral("1301 \u00d7 976")));

    ThumbnailLoader chargeur(nullptr, 3, sous("cache"));
    LibraryModel modele(&chargeur);
    modele.setCatalog(catalogue);
    ASSERT_TRUE(attendre([&] { return modele.rowCount() == 1; }));
    EXPECT_NEAR(modele.data(modele.index(0), LibraryModel::AspectRole).toDouble(), kRapport, 0.001);

    // The grid lays the cell out in that shape, and the thumbnail fills it.
    JustifiedGridView grille;
    grille.resize(900, 700);
    grille.setModel(&modele);
    grille.show();
    ASSERT_TRUE(attendre([&] { return !grille.visualRect(modele.index(0)).isEmpty(); }));
    const QRect cellule = grille.visualRect(modele.index(0));
    EXPECT_NEAR(double(cellule.width()) / cellule.height(), kRapport, 0.05);
    QPixmap vignette;
    ASSERT_TRUE(attendre(
        [&] {
            vignette = modele.data(modele.index(0), Qt::DecorationRole).value<QPixmap>();
            return std::max(vignette.width(), vignette.height()) == modele.palierVignette();  // the rendered one
        },
        60000));
    EXPECT_NEAR(double(vignette.width()) / vignette.height(), kRapport, 0.01);
}

}  // namespace
}  // namespace vantorel
