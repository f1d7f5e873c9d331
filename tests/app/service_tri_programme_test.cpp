// The program's assisted culling behind the window's services: the dock the
// window gets, and the sort of an import whose signals reach the window's
// side in order.
#include "app/service_tri_programme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QDeadlineTimer>

#include "auto/vues/panneau_auto.h"
#include "tests/auto/vues/panneau_auto_support.h"
#include "auto/vues/tri_assiste_dock.h"
#include "tests/auto/vues/tri_vues_support.h"
#include "ui/shell/service_docks_auto.h"

namespace vantorel {
namespace {

TEST(ServiceTriProgramme, TheWindowGetsTheCullingDockOnItsRight) {
    essaisvues::application();
    QMainWindow fenetre;
    const std::shared_ptr<ServiceDocksAuto> service = serviceDocksAutoProgramme();
    ASSERT_TRUE(service);
    essaisvues::CatalogueEssai c({"a.jpg"});
    // The dock receives a function that fetches the catalogue, not the catalogue itself. It
    // captures c by reference, so c has to stay alive while the dock can call it.
    ContexteTriAssiste ctx;
    ctx.catalogue = [&c] { return c.catalogue; };
    QDockWidget* dock = service->creerDockTriAssiste(&fenetre, std::move(ctx));
    auto* tri = qobject_cast<TriAssisteDock*>(dock);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(fenetre.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    EXPECT_EQ(dock->toggleViewAction()->text(), QStringLiteral("Tri assisté"));
    // No photo has been given to the dock, so the analysis must refuse to start, and the state
    // text tells the user what to do.
    EXPECT_FALSE(tri->lancerAnalyse());
    EXPECT_EQ(tri->texteEtat(), QStringLiteral("Sélectionnez des photos dans la grille, puis relancez l'analyse."));
}

TEST(ServiceTriProgramme, TheWindowGetsTheAutoPanelWhoseSignalsReachItsAnswers) {
    essaispanneau::preparer();
    QMainWindow fenetre;
    const std::shared_ptr<ServiceDocksAuto> service = serviceDocksAutoProgramme();
    int defauts = 0, quittees = 0;
    // The window's side of the panel: callbacks that the service ties to the panel's signals. They
    // capture the counters above by reference.
    ReponsesPanneauAuto reponses;
    reponses.defautRetabli = [&defauts] { ++defauts; };
    reponses.revueQuittee = [&quittees] { ++quittees; };
    const PanneauAutoCree cree = service->creerPanneauAuto(&fenetre, {}, std::move(reponses));
    auto* panneau = qobject_cast<PanneauAuto*>(cree.dock);
    ASSERT_NE(panneau, nullptr);
    EXPECT_EQ(panneau->objectName(), QStringLiteral("dockAuto"));
    EXPECT_EQ(fenetre.dockWidgetArea(panneau), Qt::RightDockWidgetArea);
    // The dock is created hidden, although it already has its place on the right.
    EXPECT_TRUE(panneau->isHidden());
    ASSERT_NE(cree.barreRevue, nullptr);
    EXPECT_EQ(cree.barreRevue->objectName(), QStringLiteral("autoRevueBibliotheque"));
    // One signal is emitted directly, the other comes from a click on the real button. Each must
    // reach its own callback exactly once.
    emit panneau->defautRetabli();
    auto* quitter = panneau->findChild<QPushButton*>(QStringLiteral("autoQuitterRevue"));
    ASSERT_NE(quitter, nullptr);
    quitter->click();
    EXPECT_EQ(defauts, 1);
    EXPECT_EQ(quittees, 1);
    // Without a catalogue, the panel says so.
    EXPECT_EQ(panneau->raisonInactif(), QStringLiteral("Auto\u00a0: ouvrez d'abord un catalogue."));
}

TEST(ServiceTriProgramme, TheAutoPanelCropsWithTheCropSettingsAndItsSeededSets) {
    essaispanneau::preparer();
    QMainWindow fenetre;
    // An empty context and empty callbacks are enough to build the panel and change its mode.
    const PanneauAutoCree cree = serviceDocksAutoProgramme()->creerPanneauAuto(&fenetre, {}, {});
    auto* panneau = qobject_cast<PanneauAuto*>(cree.dock);
    ASSERT_NE(panneau, nullptr);
    panneau->choisirMode(PanneauAuto::Editing);
    EXPECT_NE(panneau->findChild<QWidget*>(QStringLiteral("recadrageAutoReglages")), nullptr);
    // The sets are read once the panel exists, by the key of its mode. Two names are looked for
    // and not the whole list, so further sets do not break the test.
    const QStringList jeux = jeuxDuMode(PanneauAuto::cleMode(PanneauAuto::Editing));
    EXPECT_TRUE(jeux.contains(QStringLiteral("Carré 1/1")));
    EXPECT_TRUE(jeux.contains(QStringLiteral("Story 9/16")));
}

TEST(ServiceTriProgramme, TheSortOfAnImportReportsItsPhasesThenKeepsTheMeasuredPhotos) {
    essaisvues::application();
    const QDir source(QStringLiteral(ARL_TESTDATA_DIR "/jpeg"));
    const QStringList jpeg = source.entryList({QStringLiteral("*.JPG")}, QDir::Files);
    if (jpeg.size() < 2) GTEST_SKIP() << "no test JPEGs in " << ARL_TESTDATA_DIR;
    essaisvues::CatalogueEssai c({"a.jpg", "b.jpg"});
    std::vector<tri::PhotoATrier> photos;
    // Puts real photos where the catalogue expects its two files. QFile::copy does not overwrite,
    // hence the removal first. The skip above guarantees two JPEGs, so jpeg[i] stays in range for
    // both ids.
    for (size_t i = 0; i < c.ids.size(); ++i) {
        const QString chemin = QString::fromStdString(c.catalogue->photoById(c.ids[i])->file_path.str());
        QFile::remove(chemin);
        ASSERT_TRUE(QFile::copy(source.filePath(jpeg[int(i)]), chemin));
        photos.push_back({c.ids[i], chemin, "{}", QString(), nullptr});
    }
    // Owns the sorter made by the factory, so nothing deletes it by hand. It also serves as the
    // receiver of both connections.
    QObject parent;
    ImportTriAssiste* tri = fabriqueTriAssisteProgramme()(&parent);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->parent(), &parent);
    QStringList phases;
    // -1 means that no end was reported. The end signal replaces it with the sum of its three
    // counts, which cannot be mistaken for it.
    int fin = -1;
    QList<qint64> retenus;
    QObject::connect(tri, &ImportTriAssiste::phaseChangee, &parent, [&](const QString& p) { phases << p; });
    QObject::connect(tri, &ImportTriAssiste::termine, &parent,
                     [&](int r, int j, int s, const QList<qint64>& ir, const QList<qint64>&) {
                         fin = r + j + s;
                         retenus = ir;
                     });
    // An empty list is refused with false, and the same object must still accept a real run
    // afterwards.
    EXPECT_FALSE(tri->lancer(QString::fromStdString(c.cheminCatalogue()), {}));
    ASSERT_TRUE(tri->lancer(QString::fromStdString(c.cheminCatalogue()), photos));
    EXPECT_TRUE(tri->occupe());
    const QDeadlineTimer limite(60000);
    // Waits for the end signal and for occupe() to fall, as the two need not happen together.
    // Events are processed here because the signals are delivered through this thread's loop; the
    // deadline stops a run that hangs.
    while ((fin < 0 || tri->occupe()) && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(tri->occupe());
    EXPECT_EQ(phases, QStringList({QStringLiteral("Tri rapide"), QStringLiteral("Analyse des yeux")}));
    // Both photos were classed, whichever of the three counts they fell into; the next line says
    // that both were kept, in catalogue order.
    EXPECT_EQ(fin, 2);
    EXPECT_EQ(retenus, QList<qint64>({c.ids[0], c.ids[1]}));
}

}  // namespace
}  // namespace vantorel
