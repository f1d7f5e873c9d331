// The selection's develop batch commands through the window: quarter turns,
// the legacy-heal count and its action, heal modernisation, the rendering
// update, the paste from the previous photo, virtual copies, and the
// read-only refusal.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_espace_bibliotheque.h"
#include "ui/shell/controleur_espace_lots.h"

#include "auto/reglages_lot.h"
#include "engine/model/develop_json.h"

#include <QAction>
#include <QSettings>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using lots_test::Fenetre;

// Runs each batch command on a small catalogue whose photos are given chosen settings, then checks
// three traces: the status message, the stored settings and the history or undo entry. The usual
// path is poser() to store the texts, choisir() to select rows, the command, then attendreFin(),
// since the writing is done by a batch that ends later. Commands that are refused start no batch
// and are checked straight away. Photos with unreadable settings are mixed in to show that they
// are counted and keep their text unchanged. A text that should be readable but is not fails the
// test here, yet the test goes on with whatever p holds.
engine::DevelopParams lire(const std::string& json) {
    engine::DevelopParams p;
    EXPECT_TRUE(engine::fromCatalogJson(json, &p, nullptr)) << json;
    return p;
}

// Builds settings with one heal spot per value given and everything else at its default. The
// render value decides whether a spot counts as legacy.
std::string avecRetouches(std::initializer_list<int> rendus) {
    engine::DevelopParams p;
    for (int r : rendus) {
        engine::HealSpot h;
        h.render = r;
        p.heals.push_back(h);
    }
    return engine::toJson(p);
}

// The exposure is a string where a number is expected, so the settings are rejected as a whole.
// The tests compare this exact text afterwards to prove that nothing rewrote it.
const std::string kIllisible = "{\"v\":1,\"tone\":{\"exposure\":\"x\"}}";

TEST(LotsCommandes, PivoterADroiteCompteLesIllisiblesEtSeDefait) {
    Fenetre w(3);
    w.poser({"{}", kIllisible, engine::toJson(engine::DevelopParams())});
    w.choisir();
    const std::vector<int64_t> ids = w.ids();
    w.effacerEtat();
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Pivoter à droite\u00a0: 2 photos pivotées, 1 ignorée\u00a0: réglages "
                                                 "illisibles")))
        << w.etat().toStdString();
    EXPECT_EQ(lire(w.stocke(ids[0])).geometry.quarterTurns, 1);
    // The skipped photo keeps its text character for character, rather than being replaced by
    // default settings with a turn added.
    EXPECT_EQ(w.stocke(ids[1]), kIllisible);
    EXPECT_EQ(w.cat().developHistory(ids[2], 1).at(0).label, "Pivoter à droite");
    // The selection survives the reload that follows the batch.
    EXPECT_EQ(w.f.espaceBibliotheque().selectedRecords().size(), 3);

    w.f.espaceLots().rotateSelection(-1);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(lire(w.stocke(ids[0])).geometry.quarterTurns, 0);
    // Turning back restores the value, 1 - 1 = 0, but it is a new batch with its own undo entry
    // and does not cancel the first one.
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 2u);
    EXPECT_EQ(w.f.lotsAAnnuler().back().libelle, QStringLiteral("Pivoter à gauche"));

    // Row 1 is the unreadable photo. With no photo turned, the status says there is nothing to do
    // instead of giving a count of zero.
    w.choisir({1});
    w.effacerEtat();
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Pivoter à droite\u00a0: rien à faire dans la sélection")));
    w.choisir({0});
    // clearSelection() leaves the current index alone, so this also checks that a current photo
    // does not stand in for a selection.
    w.f.grille()->selectionModel()->clearSelection();
    w.effacerEtat();
    w.f.espaceLots().rotateSelection(1);
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Pivoter à droite\u00a0: aucune photo sélectionnée")));
}

TEST(LotsCommandes, RetouchesHeriteesInfobulleEtModernisation) {
    Fenetre w(4);
    // Renders -1, 0 and 1 count as legacy and 2 does not. The rows therefore hold 2, 1 and 0
    // legacy heals, and the last one cannot be read.
    w.poser({avecRetouches({0, 1}), avecRetouches({-1, 2}), avecRetouches({2}), kIllisible});
    QAction* action = w.f.actionModerniserRetouches();
    ASSERT_NE(action, nullptr);
    // One row has only up-to-date heals and the other is unreadable. Neither adds to the count, so
    // the action is disabled and its tooltip gives the reason.
    w.choisir({2, 3});
    w.f.espaceLots().updateModernizeHealsAction();
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(action->toolTip(), QStringLiteral("La sélection ne contient aucune retouche héritée."));
    w.choisir();
    // This only counts and writes nothing: 2 + 1 = 3 heals on 2 photos, the same figures the
    // tooltip and the batch report below.
    const MainWindow::RetouchesHeritees comptes = w.f.espaceLots().modernizeHealsLot();
    EXPECT_EQ(comptes.photos, 2u);
    EXPECT_EQ(comptes.retouches, 3u);
    w.f.espaceLots().updateModernizeHealsAction();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_EQ(action->toolTip(), QStringLiteral("Repasse 3 retouches dans le rendu amélioré, sur 2 photos."));

    w.effacerEtat();
    action->trigger();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("3 retouches modernisées sur 2 photos"))) << w.etat().toStdString();
    // The test makes no update call after the batch, so the action has to be refreshed by the
    // command itself.
    EXPECT_FALSE(action->isEnabled());
    const std::vector<int64_t> ids = w.ids();
    EXPECT_EQ(compterRetouchesHeritees(w.stocke(ids[0])), 0);
    EXPECT_EQ(w.stocke(ids[3]), kIllisible);
    // An empty history shows that a photo with nothing to modernise was not written at all, not
    // even with identical settings.
    EXPECT_TRUE(w.cat().developHistory(ids[2], -1).empty());

    w.effacerEtat();
    // The command is called directly because triggering a disabled QAction does nothing, and the
    // status for an empty result would go unchecked.
    w.f.espaceLots().modernizeHealsOnSelection();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Moderniser les retouches\u00a0: rien à faire dans la sélection")));
}

TEST(LotsCommandes, MettreAJourLeRenduVersionNeuf) {
    Fenetre w(4);
    engine::DevelopParams v7;
    v7.renderVersion = 7;
    v7.exposure = 0.3;
    engine::DevelopParams v9;
    v9.renderVersion = 9;
    // One row for each case: no settings, an older version, the current version and unreadable.
    // The first two are updated, the third is left alone and the last is ignored, hence 2 photos
    // and 1 ignored.
    w.poser({"{}", engine::toJson(v7), engine::toJson(v9), kIllisible});
    w.choisir();
    const std::vector<int64_t> ids = w.ids();
    w.effacerEtat();
    w.f.espaceLots().mettreAJourLeRendu();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rendu version 9 sur 2 photos, 1 ignorée\u00a0: réglages illisibles")))
        << w.etat().toStdString();
    EXPECT_EQ(lire(w.stocke(ids[0])).renderVersion, 9);
    // The update does more than raise the version number: the exposure of 0.3 stored under version
    // 7 reads 0 afterwards.
    EXPECT_DOUBLE_EQ(lire(w.stocke(ids[1])).exposure, 0);
    EXPECT_TRUE(w.cat().developHistory(ids[2], -1).empty());
    EXPECT_EQ(w.cat().developHistory(ids[1], 1).at(0).label, "Rendu version 9");
    // The undo entry carries the command's name while the photo's history carries the resulting
    // version, so the two labels differ.
    EXPECT_EQ(w.f.lotsAAnnuler().back().libelle, QStringLiteral("Mettre à jour le rendu"));
}

TEST(LotsCommandes, CollerDeLaPrecedenteLaissePhotoIllisible) {
    Fenetre w(4);
    engine::DevelopParams source;
    source.exposure = 1.25;
    source.geometry.cropLeft = 0.3;
    engine::DevelopParams propre;
    propre.exposure = -2;
    propre.contrast = 40;
    w.poser({engine::toJson(source), engine::toJson(propre), kIllisible, "{}"});
    const std::vector<int64_t> ids = w.ids();
    // The choice of groups to paste persists in QSettings. Removing it makes the test use the
    // defaults, whatever an earlier run left there.
    QSettings().remove(QStringLiteral("developpement/groupesColler"));

    // Row 0 has no photo before it, so the command stops with a message and no batch to wait for.
    w.choisir({0});
    w.effacerEtat();
    w.f.espaceLots().pasteSettingsFromPreviousPhoto();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Coller de la précédente\u00a0: pas de photo avant celle-ci")));

    // With several photos selected, all take the settings of the one before the first of them,
    // here row 0, and not each its own neighbour's.
    w.choisir({1, 2, 3});
    w.effacerEtat();
    w.f.espaceLots().pasteSettingsFromPreviousPhoto();
    ASSERT_TRUE(w.attendreFin());
    const QString nom = QString::fromStdString(w.cat().photoById(ids[0])->file_name);
    EXPECT_TRUE(w.etat().contains(
        QStringLiteral("Réglages de %1 collés sur 2 photos, 1 ignorée\u00a0: réglages illisibles").arg(nom)))
        << w.etat().toStdString();
    const engine::DevelopParams apres = lire(w.stocke(ids[1]));
    EXPECT_DOUBLE_EQ(apres.exposure, 1.25);
    EXPECT_DOUBLE_EQ(apres.contrast, 0);            // tones come whole from the source
    EXPECT_DOUBLE_EQ(apres.geometry.cropLeft, 0);   // geometry is not pasted by default
    EXPECT_EQ(w.stocke(ids[2]), kIllisible);        // its other edits are not lost
    EXPECT_DOUBLE_EQ(lire(w.stocke(ids[3])).exposure, 1.25);
    EXPECT_EQ(w.cat().developHistory(ids[3], 1).at(0).label, "Réglages de la photo précédente");

    // The source itself cannot be read.
    w.choisir({3});
    // The first paste changed rows 1 and 3, so the starting texts are put back. Row 3 now follows
    // the unreadable row 2, which becomes the source.
    w.poser({engine::toJson(source), engine::toJson(propre), kIllisible, "{}"});
    w.choisir({3});
    w.effacerEtat();
    w.f.espaceLots().pasteSettingsFromPreviousPhoto();
    EXPECT_FALSE(w.f.lotEnCours());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Coller de la précédente\u00a0: réglages illisibles")));
}

TEST(LotsCommandes, FinDeLotRelitSesLignesSurPlaceSaufTournerEtCopies) {
    // A settings batch leaves the listing as it was: its rows are read again
    // in place, every one, with no new listing; turns and new copies list
    // the library again.
    Fenetre w(120);
    const std::vector<int64_t> ids = w.ids();
    int remises = 0;
    // modelReset is what tells a new listing from rows refreshed in place, so counting it is
    // enough to separate the two behaviours.
    QObject::connect(w.f.modele(), &QAbstractItemModel::modelReset, [&] { ++remises; });
    struct Cas {
        const char* nom;
        std::function<void()> commande;
        bool relistee;
    };
    // The cases run in this order on the same window and their effects add up. Only the last one
    // changes the number of rows.
    const Cas cas[] = {
        {"rendu version 9", [&] { w.f.espaceLots().mettreAJourLeRendu(); }, false},
        {"pivoter", [&] { w.f.espaceLots().rotateSelection(1); }, true},
        {"copies virtuelles", [&] { w.f.espaceLots().createVirtualCopiesOnSelection(); }, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        w.choisir({0, 5, 100, 119});
        // Set to zero after the selection and just before the command, so that only resets from
        // this case are counted.
        remises = 0;
        c.commande();
        ASSERT_TRUE(w.attendreFin());
        // A new listing may arrive after the batch has ended, so it is waited for. Where none is
        // expected the condition holds at once, and the 50 ms below give an unwanted reset time to
        // show up.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return c.relistee ? remises > 0 : true; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(remises > 0, c.relistee);
        // Every row, on screen or not, holds what the catalogue holds.
        int justes = 0;
        for (int l = 0; l < w.f.modele()->rowCount(); ++l) {
            const PhotoRecord* r = w.f.modele()->recordAt(l);
            if (r->develop_params.str() == w.stocke(r->id)) ++justes;
        }
        // Comparing the count with the number of rows gives one failure for the whole listing
        // instead of one per stale row.
        EXPECT_EQ(justes, w.f.modele()->rowCount());
    }
    // 120 photos plus one copy for each of the 4 selected.
    EXPECT_EQ(w.f.modele()->rowCount(), 124);
    // Row 119 was in every selection. Its text must have changed, or the row comparison above
    // could pass with nothing written.
    EXPECT_NE(w.stocke(ids[119]), "{}");
}

TEST(LotsCommandes, CopiesVirtuellesEtCatalogueEnLectureSeule) {
    Fenetre w(3);
    w.choisir({0, 2});
    w.effacerEtat();
    w.f.espaceLots().createVirtualCopiesOnSelection();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("2 copies virtuelles créées"))) << w.etat().toStdString();
    EXPECT_EQ(w.cat().photoCount(), 5);
    // The catalogue has its 3 + 2 = 5 photos at the end of the batch, but the model catches up
    // later, so its row count is waited for.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.modele()->rowCount() == 5; }, 5000));

    // The path is copied first, because the same file is reopened read-only and adopted in place
    // of the catalogue that supplies it.
    const QString chemin = QString::fromStdString(w.cat().catalogPath());
    w.f.adoptCatalog(std::shared_ptr<Catalog>(Catalog::openReadOnly(chemin.toStdString())), chemin);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return w.f.modele()->rowCount() == 5; }, 5000));
    w.choisir();
    w.effacerEtat();
    w.f.espaceLots().rotateSelection(1);
    EXPECT_FALSE(w.f.lotEnCours());
    EXPECT_TRUE(w.etat().contains(
        QStringLiteral("Catalogue en lecture seule (corruption détectée)\u00a0: modification impossible")));
    w.f.espaceLots().createVirtualCopiesOnSelection();
    // Creating copies adds photos instead of editing settings, so it is checked apart from the
    // rotation: the count stays at 5.
    EXPECT_EQ(w.cat().photoCount(), 5);
}

}  // namespace
}  // namespace vantorel
