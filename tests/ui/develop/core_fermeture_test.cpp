// Closing the photo, switching catalogues, re-reading after an outside
// change, and the resource files watched.

#include <QFileSystemWatcher>
#include <QSignalSpy>

#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/reglages_effectifs.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::DevTest;

std::string exposition(double ev) {
    engine::DevelopParams p;
    p.exposure = ev;
    return engine::toJson(p);
}

TEST_F(DevTest, ClearPhotoLeavesNoPhotoDefaultsAndNoHistory) {
    auto c = catalogue();
    const PhotoRecord r = photo(*c, dossier.file("a.dng"), exposition(1));
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(r);
    QSignalSpy zoom(&vue, &DevelopView::zoomChange);
    const quint64 gen = vue.session().photoGen();
    vue.clearPhoto();
    EXPECT_FALSE(vue.idPhotoAffichee());
    EXPECT_EQ(vue.session().photoGen(), gen + 1);
    EXPECT_EQ(vue.session().params(), engine::DevelopParams());
    EXPECT_EQ(vue.session().annulations().size(), 0);
    EXPECT_FALSE(vue.session().etatCourantValide());
    EXPECT_EQ(zoom.count(), 1);
    // Nothing to commit to without a photo.
    vue.onParamsCommitted(QStringLiteral("x"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    EXPECT_EQ(stocke(*c, r.id), exposition(1));
}

TEST_F(DevTest, ClearPhotoWhileTheBaseLoadsDropsItsResult) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    auto c = catalogue();
    const PhotoRecord r = photo(*c, colorchart);
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(r);
    vue.clearPhoto();
    ASSERT_TRUE(attendre([&] { return vantorel::taches::occupes(vue.scheduler().poolDecodage()) == 0; }));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(vue.scheduler().base(), nullptr);
    EXPECT_TRUE(vue.scheduler().messageRendu().isEmpty());
}

TEST_F(DevTest, ClosingInCropModeCommitsTheCropToThePhotosOwnCatalogue) {
    auto premier = catalogue("premier.vtcat");
    auto second = catalogue("second.vtcat");
    const PhotoRecord r = photo(*premier, dossier.file("a.dng"), exposition(1));
    // The second catalogue holds a photo with the same id.
    const PhotoRecord autre = photo(*second, dossier.file("b.dng"), exposition(2));
    ASSERT_EQ(autre.id, r.id);

    for (int maniere = 0; maniere < 3; ++maniere) {
        SCOPED_TRACE(maniere);
        DevelopView vue;
        vue.setCatalog(premier);
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
        vue.setPhoto(*premier->photoById(r.id));
        engine::DevelopParams::Geometry brouillon = vue.session().params().geometry;
        brouillon.cropLeft = 0.1 + 0.1 * maniere;
        vue.outil<OutilRecadrage>().poserEtat(true, brouillon);
        if (maniere == 0) vue.clearPhoto();
        if (maniere == 1) vue.setCatalog(second);
        if (maniere == 2) vue.setCatalog(nullptr);
        // Closing the photo queues its commit; a switch drains it.
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
        engine::DevelopParams p;
        ASSERT_TRUE(engine::fromJson(stocke(*premier, r.id), &p, nullptr));
        EXPECT_DOUBLE_EQ(p.geometry.cropLeft, 0.1 + 0.1 * maniere);
        EXPECT_EQ(premier->developHistory(r.id, 1).front().label, "Recadrage");
        EXPECT_EQ(stocke(*second, autre.id), exposition(2));
        EXPECT_FALSE(vue.idPhotoAffichee());
    }
}

TEST_F(DevTest, SetCatalogTakesTheHandleAndNeverWritesIntoTheNewOne) {
    auto premier = catalogue("premier.vtcat");
    auto second = catalogue("second.vtcat");
    const PhotoRecord r = photo(*premier, dossier.file("a.dng"), exposition(1));
    const PhotoRecord autre = photo(*second, dossier.file("b.dng"), exposition(2));
    DevelopView vue;
    vue.setCatalog(premier);
    vue.setPhoto(r);
    std::weak_ptr<Catalog> temoin = premier;
    vue.setCatalog(second);
    EXPECT_EQ(vue.session().catalog(), second);
    // A commit after the switch has no photo to go to.
    vue.onParamsCommitted(QStringLiteral("x"));
    EXPECT_EQ(stocke(*second, autre.id), exposition(2));
    EXPECT_EQ(stocke(*premier, r.id), exposition(1));
    // The view holds the catalogue it works on: it outlives the window's handle.
    vue.setCatalog(premier);
    premier.reset();
    EXPECT_FALSE(temoin.expired());
    EXPECT_EQ(proxy::magasinActif(), proxy::magasinPourCatalogue(temoin.lock()->catalogPath()));
    vue.setCatalog(nullptr);
    EXPECT_TRUE(temoin.expired());
    EXPECT_EQ(proxy::magasinActif(), nullptr);
}

TEST_F(DevTest, ResynchronisingReadsOnlyAChangedText) {
    auto c = catalogue();
    const PhotoRecord r = photo(*c, dossier.file("a.dng"), exposition(1));
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(r);
    engine::DevelopParams p = vue.session().params();
    p.exposure = 1.5;
    vue.session().params() = p;
    vue.panneauEdition().montrerReglages();
    vue.onParamsCommitted(QStringLiteral("Exposition"));
    ASSERT_EQ(vue.session().annulations().size(), 1);

    // Same text (read behind the commit's write): nothing changes, not even the lists.
    vue.resynchroniserDepuisCatalogue();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    EXPECT_EQ(vue.session().annulations().size(), 1);
    EXPECT_DOUBLE_EQ(vue.session().params().exposure, 1.5);

    // A batch wrote new settings: they are read and become the recorded state.
    ASSERT_TRUE(c->setDevelopParams(r.id, exposition(-1)));
    vue.resynchroniserDepuisCatalogue();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    EXPECT_DOUBLE_EQ(vue.session().params().exposure, -1);
    EXPECT_EQ(vue.session().annulations().size(), 0);
    EXPECT_EQ(vue.session().etatCourant().toStdString(), exposition(-1));
    EXPECT_EQ(vue.session().photo()->develop_params.str(), exposition(-1));

    // "{}" gives what the unedited photo renders with everywhere else.
    ASSERT_TRUE(c->setDevelopParams(r.id, "{}"));
    vue.resynchroniserDepuisCatalogue();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    EXPECT_EQ(vue.session().params(), reglagesEffectifsVierges(*vue.session().photo(), nullptr).params);

    // Unreadable text: said, and recorded all the same.
    ASSERT_TRUE(c->setDevelopParams(r.id, "{pas lisible"));
    vue.resynchroniserDepuisCatalogue();
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue.session()));
    EXPECT_TRUE(vue.scheduler().messageRendu().endsWith(QStringLiteral(") après une commande de lot")));
    EXPECT_EQ(vue.session().etatCourant(), QStringLiteral("{pas lisible"));
}

TEST_F(DevTest, WithoutResourcesNothingIsWatched) {
    auto c = catalogue();
    const PhotoRecord r = photo(*c, dossier.file("a.dng"));
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(r);
    ASSERT_NE(vue.scheduler().surveillant(), nullptr);
    EXPECT_TRUE(vue.scheduler().surveillant()->files().isEmpty());
}

// A photo of a restored catalogue, opened without that catalogue: its own
// binding gives the files watched and the resources every render draws.
TEST_F(DevTest, ChangedRestoredResourceRefusesRendering) {
    testres::TempDir racine;
    testres::RecoverySet jeu(racine.path());
    const std::string look = jeu.addLook(R"({"nom":"look"})");
    jeu.seal();
    std::string chemin = (jeu.dir / "catalogue.vtcat").string();
    std::string erreur;
    std::shared_ptr<const resources::CatalogResources> liaison =
        resources::CatalogResources::openForCatalog(&chemin, &erreur);
    ASSERT_TRUE(liaison) << erreur;

    PhotoRecord r;
    r.id = 7;
    r.file_path = dossier.file("a.dng");
    r.develop_params = exposition(1);
    r.resources = liaison;
    DevelopView vue;
    vue.setPhoto(r);
    const QStringList surveilles = vue.scheduler().surveillant()->files() +
                                   vue.scheduler().surveillant()->directories();
    EXPECT_FALSE(surveilles.isEmpty());
    engine::DevelopParams e = vue.effectiveRenderParams();
    EXPECT_TRUE(e.hasCatalogResources);
    EXPECT_EQ(e.resourcesPhotoId, 7);
    EXPECT_EQ(e.resourcesOriginalPath, r.file_path.str());

    const std::string fichierLook = (jeu.dir / "look-resources" / (look.substr(12) + ".json")).string();
    ASSERT_TRUE(surveilles.contains(QString::fromStdString(jeu.dir.string() + "/look-resources")) ||
                surveilles.contains(QString::fromStdString(fichierLook)))
        << surveilles.join(' ').toStdString();
    // The failed load of the absent original says so first (stage 9), and
    // its end clears the status text: the change is made after it.
    ASSERT_TRUE(attendre([&] { return vue.canvas().etapesPubliees().contains(std::make_pair(0, 9)); }, 20000));
    testres::writeFile(fichierLook, R"({"nom":"autre"})");
    // Under a shortage of inotify instances Qt polls once a second instead.
    EXPECT_TRUE(attendre([&] {
        return vue.scheduler().messageRendu() ==
               QStringLiteral("Rendu indisponible\u00a0: Ressource restaurée modifiée, nouvelle préparation requise");
    }, 20000)) << "watched: " << surveilles.join(' ').toStdString()
               << " message: " << vue.scheduler().messageRendu().toStdString();
}

}  // namespace
}  // namespace vantorel
