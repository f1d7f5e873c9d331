// Commit of an edit, the undo and redo lists, and the settings renders draw.

#include <QSignalSpy>

#include "auto/lot.h"
#include "catalog/resources/catalog_resources.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;

// The fixture opens one catalogue photo at exposure 0.25 in a DevelopView, and the tests check
// three things against each other: the live settings in the session, the text stored in the
// catalogue, and the undo and redo lists. A commit goes from the live settings through the view
// into the catalogue, which also gains a history step. Writes may end after the call that asks for
// them, so ecrituresFaites must come before a read of the catalogue. The crop and generative fill
// tools change what an undo or a render does.
class HistoriqueTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        engine::DevelopParams p;
        p.exposure = 0.25;
        ouvert = engine::toJson(p);
        r = photo(*c, dossier.file("a.dng"), ouvert);
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        // Tests compare the stored text with this one after an undo, so it must be the text the
        // session works from, not the one first given to the catalogue.
        ouvert = vue->session().etatCourant().toStdString();  // with the lens identity filled
    }
    // Sets the exposure and commits it under a label.
    void commit(double ev, const QString& libelle = QStringLiteral("Exposition")) {
        engine::DevelopParams p = vue->session().params();
        p.exposure = ev;
        vue->session().params() = p;
        // As an edit made outside the controls does: the rows show it first.
        vue->panneauEdition().montrerReglages();
        // The wait that follows shows that pending writes have ended, not that they succeeded: the
        // refused store test also goes through here, and its catalogue stays unchanged.
        vue->onParamsCommitted(libelle);
        // Stored before the test reads on.
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    }
    // Parses the catalogue's JSON, so it checks what was written and not what the session holds.
    // Unreadable text is recorded as a failure without stopping the test.
    double expositionStockee() {
        engine::DevelopParams p;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        EXPECT_TRUE(engine::fromJson(stocke(*c, r.id), &p, nullptr));
        return p.exposure;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::string ouvert;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(HistoriqueTest, FirstCommitMakesOneUndoEntryAndUndoRedoStoreTheirStates) {
    QSignalSpy commits(vue.get(), &DevelopView::paramsCommitted);
    QSignalSpy points(vue.get(), &DevelopView::gesteAnnulableEnregistre);
    commit(1.0);
    EXPECT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toLongLong(), r.id);
    EXPECT_EQ(points.count(), 1);
    EXPECT_EQ(vue->session().annulations().size(), 1);
    EXPECT_DOUBLE_EQ(expositionStockee(), 1.0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Exposition");

    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.25);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(stocke(*c, r.id), ouvert);
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Annuler");
    EXPECT_EQ(vue->session().annulations().size(), 0);
    EXPECT_EQ(vue->session().retablissements().size(), 1);
    EXPECT_EQ(points.count(), 1);  // undo records no undo point

    vue->redo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.0);
    EXPECT_DOUBLE_EQ(expositionStockee(), 1.0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Rétablir");
    EXPECT_EQ(vue->session().annulations().size(), 1);
    EXPECT_EQ(vue->session().retablissements().size(), 0);
    EXPECT_EQ(commits.count(), 3);
}

// Each commit pushes the state before it, so 205 commits push 0.25, then 0.01 up to 2.04. The
// limit of 200 drops 0.25 and 0.01 to 0.04, which leaves 0.05 as the oldest. From the live 2.05,
// 200 undos therefore end at 0.05.
TEST_F(HistoriqueTest, UndoListKeepsTheNewest200AndANewCommitEmptiesRedo) {
    for (int i = 1; i <= 205; ++i) commit(i / 100.0);
    EXPECT_EQ(vue->session().annulations().size(), 200);
    for (int i = 0; i < 200; ++i) vue->undo();
    // The five oldest states (the opened one and the first four commits) are gone.
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.05);
    // The list is empty, so this does nothing. It must not push onto redo either, or the next redo
    // would give 0.05 again and not 0.06.
    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.05);
    vue->redo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.06);
    commit(3.0);
    EXPECT_EQ(vue->session().retablissements().size(), 0);
    vue->redo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 3.0);
}

TEST_F(HistoriqueTest, GestureNumbersGrowWithEveryMove) {
    commit(1.0);
    // Batches and edits draw from one growing counter, so comparing numbers tells which gesture
    // came last. The order here is premier, then lot, then the second commit.
    const qint64 premier = vue->session().numeroAnnulable();
    EXPECT_GT(premier, 0);
    const qint64 lot = lot::prochainNumeroGeste();  // a batch drawn meanwhile
    commit(2.0);
    EXPECT_GT(vue->session().numeroAnnulable(), lot);
    vue->undo();
    EXPECT_GT(vue->session().numeroRetablissable(), lot);
    EXPECT_EQ(vue->session().numeroAnnulable(), premier);
}

TEST_F(HistoriqueTest, UndoInCropModeFirstResetsTheDraft) {
    commit(1.0);
    engine::DevelopParams::Geometry brouillon = vue->session().params().geometry;
    brouillon.cropLeft = 0.2;
    vue->outil<OutilRecadrage>().poserEtat(true, brouillon);
    EXPECT_TRUE(vue->outil<OutilRecadrage>().annulationLocaleEnAttente());
    // This undo is spent on the draft: exposure stays 1.0 and the list keeps its entry. The next
    // one finds nothing pending in the tool and goes back to 0.25.
    vue->undo();
    EXPECT_FALSE(vue->outil<OutilRecadrage>().annulationLocaleEnAttente());
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.0);
    EXPECT_EQ(vue->session().annulations().size(), 1);
    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 0.25);
}

TEST_F(HistoriqueTest, RefusedStoreIsSaidAndChangesNothingElse) {
    commit(1.0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    QSignalSpy commits(vue.get(), &DevelopView::paramsCommitted);
    const size_t historique = c->developHistory(r.id, -1).size();
    const std::string avant = stocke(*c, r.id);
    {
        // Writes stay suspended while this handle lives. commit waits for the writer before the
        // block ends, so the attempt meets the suspension and cannot go through after it.
        std::shared_ptr<void> suspension = c->suspendWritesForImport();
        commit(2.0);
    }
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)"));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);  // the live edit stays
    EXPECT_EQ(stocke(*c, r.id), avant);
    EXPECT_EQ(vue->session().photo()->develop_params.str(), avant);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, -1).size(), historique);
    // The one entry comes from the first commit. A refused store adds none, as the catalogue never
    // held that state.
    EXPECT_EQ(vue->session().annulations().size(), 1);
    EXPECT_EQ(commits.count(), 0);
}

// The measured balance mark counts for one commit: the first reports it, the second does not. The
// settings before a commit follow the stored state, 0.25 and then 1.0.
TEST_F(HistoriqueTest, CommitRemembersTheStoredSettingsAndTheMeasuredBalance) {
    vue->session().noterBalanceMesuree();
    commit(1.0);
    EXPECT_DOUBLE_EQ(vue->session().reglagesAvantCommit().exposure, 0.25);
    EXPECT_TRUE(vue->session().balanceMesureeAuCommit());
    commit(2.0);
    EXPECT_DOUBLE_EQ(vue->session().reglagesAvantCommit().exposure, 1.0);
    EXPECT_FALSE(vue->session().balanceMesureeAuCommit());
    // Without a photo nothing is stored, and the measured flag is used up.
    vue->session().noterBalanceMesuree();
    vue->clearPhoto();
    vue->onParamsCommitted(QStringLiteral("x"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The record is read again because r still has the text from SetUp, while the catalogue has
    // moved on to exposure 2.0.
    vue->setPhoto(*c->photoById(r.id));
    commit(3.0);
    EXPECT_FALSE(vue->session().balanceMesureeAuCommit());
}

TEST_F(HistoriqueTest, UnreadableStoredSettingsAreKeptInTheHistoryBeforeTheFirstCommit) {
    const std::string illisible = "{\"exposure\": 1.5, \"tone\": [\xc3\xa9 coupé";
    ASSERT_TRUE(c->setDevelopParams(r.id, illisible));
    vue->setPhoto(*c->photoById(r.id));
    commit(0.5);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // Newest first: the commit's own step, then the copy saved before it. The copy must match the
    // damaged text exactly, since the commit replaces that text in the stored settings.
    const auto h = c->developHistory(r.id, 2);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].label, "Exposition");
    EXPECT_EQ(h[1].label, "Réglages illisibles conservés");
    EXPECT_EQ(h[1].params_json, illisible);
    EXPECT_DOUBLE_EQ(expositionStockee(), 0.5);
    // Readable settings are never copied so.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const size_t n = c->developHistory(r.id, -1).size();
    commit(0.6);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, -1).size(), n + 1);
    // And when the copy cannot be kept, the commit does not overwrite them.
    ASSERT_TRUE(c->setDevelopParams(r.id, illisible));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    vue->setPhoto(*c->photoById(r.id));
    {
        // With writes suspended the copy cannot be saved, so the damaged text must still be the
        // stored one afterwards.
        std::shared_ptr<void> suspension = c->suspendWritesForImport();
        commit(0.7);
    }
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(stocke(*c, r.id), illisible);
}

TEST_F(HistoriqueTest, LiveEditEndsAHoverPreview) {
    engine::DevelopParams survol;
    survol.exposure = 4;
    // While this optional is set, renders use it in place of the live settings. The live exposure
    // is never touched, so it is back at 0.25 once the preview ends.
    vue->session().paramsApercu() = survol;
    EXPECT_DOUBLE_EQ(vue->effectiveRenderParams().exposure, 4);
    vue->onParamsEdited();
    EXPECT_DOUBLE_EQ(vue->effectiveRenderParams().exposure, 0.25);
}

TEST_F(HistoriqueTest, EffectiveRenderSettings) {
    engine::DevelopParams p = vue->session().params();
    p.geometry.cropLeft = 0.1;
    p.geometry.angleDeg = 3;
    p.grain.amount = 40;
    p.vignette.amount = -20;
    vue->session().params() = p;

    // Live settings; a catalogue without restored resources binds none.
    engine::DevelopParams e = vue->effectiveRenderParams();
    EXPECT_DOUBLE_EQ(e.geometry.cropLeft, 0.1);
    EXPECT_FALSE(e.hasCatalogResources);

    // Generative fill: geometry, grain and vignette at their defaults.
    vue->outil<OutilRemplissageGeneratif>().poserActif(true);
    e = vue->effectiveRenderParams();
    EXPECT_EQ(e.geometry, engine::DevelopParams().geometry);
    EXPECT_EQ(e.grain, engine::DevelopParams().grain);
    EXPECT_EQ(e.vignette, engine::DevelopParams().vignette);
    EXPECT_DOUBLE_EQ(e.exposure, 0.25);
    // Switched off before crop mode starts, so that its resets cannot mix with the next case,
    // where grain must come out at 40.
    vue->outil<OutilRemplissageGeneratif>().poserActif(false);

    // Crop mode: the draft's geometry over the whole frame; grain and vignette stay.
    engine::DevelopParams::Geometry brouillon = p.geometry;
    // The draft's crop runs from 0.1 to 0.6, yet the render gets 0 and 1: it takes the draft's
    // angle but draws the picture outside the crop too.
    brouillon.angleDeg = -5;
    brouillon.cropRight = 0.6;
    vue->outil<OutilRecadrage>().poserEtat(true, brouillon);
    e = vue->effectiveRenderParams();
    EXPECT_DOUBLE_EQ(e.geometry.angleDeg, -5);
    EXPECT_DOUBLE_EQ(e.geometry.cropLeft, 0);
    EXPECT_DOUBLE_EQ(e.geometry.cropRight, 1);
    EXPECT_DOUBLE_EQ(e.grain.amount, 40);
    vue->outil<OutilRecadrage>().poserEtat(false, p.geometry);

    // No photo: the plain copy, unbound.
    vue->clearPhoto();
    e = vue->effectiveRenderParams();
    EXPECT_EQ(e.resourcesPhotoId, -1);
    EXPECT_FALSE(e.hasCatalogResources);
}

TEST_F(HistoriqueTest, UnreadableUndoOrRedoEntryIsDroppedAloneAndNothingIsPushed) {
    commit(1.0);
    commit(2.0);
    // This pushes the state held until now, exposure 2.0, and holds the given text instead. The
    // commit of 3.0 then pushes that text, so the list reads 0.25, 1.0, 2.0, unreadable.
    vue->session().recordUndoPoint("{\"exposure\": coupé");  // held as the state on screen
    commit(3.0);                                    // so the newest undo entry is unreadable
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const size_t historique = c->developHistory(r.id, -1).size();
    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 3.0);
    EXPECT_EQ(vue->session().retablissements().size(), 0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, -1).size(), historique);
    vue->undo();  // the entry before it is intact
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
    ASSERT_EQ(vue->session().retablissements().size(), 1);

    // The same on the redo side: an unreadable state on screen goes onto redo.
    vue->session().recordUndoPoint("pas du json");
    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
    ASSERT_EQ(vue->session().retablissements().size(), 1);
    const auto annulations = vue->session().annulations().size();
    // Redo drops that entry without pushing the current state onto undo; otherwise a later undo
    // would lead to the state already on screen.
    vue->redo();
    EXPECT_EQ(vue->session().retablissements().size(), 0);
    EXPECT_EQ(vue->session().annulations().size(), annulations);
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
}

TEST_F(HistoriqueTest, UndoStateInCropModeReplacesTheDraftAndTurnsTheLockedRatio) {
    struct Cas {
        int tours;
        double rapport;
    };
    // An odd number of quarter turns swaps width and height, so the locked ratio is inverted: 1.5
    // becomes 1 / 1.5, about 0.667, for 1 and 3 turns. It stays 1.5 for 0 and 2.
    for (const Cas& k : {Cas{1, 1.0 / 1.5}, Cas{2, 1.5}, Cas{3, 1.0 / 1.5}, Cas{0, 1.5}}) {
        SCOPED_TRACE(k.tours);
        engine::DevelopParams etat = vue->session().params();
        etat.geometry.quarterTurns = k.tours;
        etat.geometry.cropLeft = 0.3;
        engine::DevelopParams::Geometry brouillon = vue->session().params().geometry;
        // The draft starts each round at 0 turns, whatever the session holds, so the turn applied
        // is exactly k.tours.
        brouillon.quarterTurns = 0;
        vue->outil<OutilRecadrage>().poserEtat(true, brouillon);
        vue->outil<OutilRecadrage>().page().rapportFige = 1.5;
        vue->session().applyUndoRedoState(QString::fromStdString(engine::toJson(etat)), QStringLiteral("Annuler"));
        EXPECT_NEAR(vue->outil<OutilRecadrage>().page().rapportFige, k.rapport, 1e-12);
        EXPECT_EQ(vue->outil<OutilRecadrage>().brouillon().quarterTurns, k.tours);
        EXPECT_DOUBLE_EQ(vue->outil<OutilRecadrage>().brouillon().cropLeft, 0.3);
        vue->outil<OutilRecadrage>().poserEtat(false, etat.geometry);
    }
    // Outside crop mode the locked ratio is left alone.
    engine::DevelopParams etat = vue->session().params();
    // Picks a turn count of the other parity than 0 or 1 already there, so a ratio that wrongly
    // followed the turn would show as about 0.667.
    etat.geometry.quarterTurns = etat.geometry.quarterTurns == 1 ? 0 : 1;
    vue->outil<OutilRecadrage>().page().rapportFige = 1.5;
    vue->session().applyUndoRedoState(QString::fromStdString(engine::toJson(etat)), QStringLiteral("Annuler"));
    EXPECT_DOUBLE_EQ(vue->outil<OutilRecadrage>().page().rapportFige, 1.5);
    EXPECT_EQ(vue->session().params().geometry.quarterTurns, etat.geometry.quarterTurns);
}

TEST_F(HistoriqueTest, RestoringAStepCommitsItAndCanBeUndone) {
    commit(1.0, QStringLiteral("Exposition"));
    commit(2.0, QStringLiteral("Contraste"));
    const auto h = c->developHistory(r.id, 2);
    ASSERT_EQ(h[1].label, "Exposition");
    engine::DevelopParams survol;
    survol.exposure = 4;
    vue->session().paramsApercu() = survol;

    // Restoring appends a new step and does not rewind the history. It also ends the preview of
    // exposure 4, which would otherwise keep hiding the restored settings in renders.
    vue->outil<OutilHistorique>().restoreHistoryEntry(h[1].id);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.0);
    EXPECT_DOUBLE_EQ(expositionStockee(), 1.0);
    EXPECT_FALSE(vue->session().paramsApercu().has_value());
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Retour\u00a0: Exposition");
    vue->undo();
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
    // The undo's step is stored before the broken one is written beside the writer.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));

    // Unknown, negative and unreadable steps change nothing.
    ASSERT_TRUE(c->appendDevelopHistory(r.id, "{\"exposure\": coupé", "Cassé"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const qint64 casse = c->developHistory(r.id, 1).front().id;
    const size_t n = c->developHistory(r.id, -1).size();
    // A negative id, a step whose text does not parse, and an id 1000 past the newest step: none
    // may add to the history.
    for (qint64 id : {qint64(-1), casse, casse + 1000}) {
        vue->outil<OutilHistorique>().restoreHistoryEntry(id);
        ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
        EXPECT_EQ(c->developHistory(r.id, -1).size(), n);
    }
    // A step older than the newest 200 is out of reach.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(c->appendDevelopHistory(r.id, ouvert, "Remplissage"));
    vue->outil<OutilHistorique>().restoreHistoryEntry(h[1].id);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 2.0);
}

TEST_F(HistoriqueTest, HoveringAnEmptyOrUnreadableStepKeepsThePreview) {
    engine::DevelopParams p = vue->session().params();
    p.exposure = 3;
    // A valid preview at exposure 3 comes first, so that keeping it can be told apart from having
    // none; neither text below may clear or change it.
    vue->outil<OutilHistorique>().previewParamsJson(QString::fromStdString(engine::toJson(p)));
    ASSERT_TRUE(vue->session().paramsApercu().has_value());
    for (const QString& texte : {QString(), QStringLiteral("{\"exposure\": coupé")}) {
        vue->outil<OutilHistorique>().previewParamsJson(texte);
        ASSERT_TRUE(vue->session().paramsApercu().has_value());
        EXPECT_DOUBLE_EQ(vue->session().paramsApercu()->exposure, 3);
    }
}

}  // namespace
}  // namespace vantorel
