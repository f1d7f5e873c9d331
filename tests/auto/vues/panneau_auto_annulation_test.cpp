// Undo of the Auto panel's last pass: a batch pass's settings put back with
// their history steps unless the photo changed since, the stack of passes
// per mode, and a culling pass's flags in one conditional transaction.
#include "tests/auto/vues/panneau_auto_support.h"
#include "tests/auto/vues/ouvrier_auto_double.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTreeWidget>

#include "tests/support/attente_gtest.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/library/magasin_culling.h"

namespace vantorel::essaisannulation {
namespace {

using essaispanneau::Contexte;
using essaispanneau::OuvrierDouble;

// Every expected status text puts this non-breaking space before its colon; an ordinary space
// there would make the exact comparisons fail.
const QString kNbsp = QStringLiteral("\u00a0");

// A missing photo and unreadable settings both give -100, a value no pass here writes, so a failed
// read cannot pass for the default exposure of 0.
double exposition(Catalog& c, qint64 id) {
    const std::optional<PhotoRecord> r = c.photoById(id);
    if (!r) return -100;
    engine::DevelopParams p;
    std::string erreur;
    return engine::fromCatalogJson(r->develop_params.str(), &p, &erreur) ? p.exposure : -100;
}

class AnnulationTest : public essaispanneau::AvecOuvrierDouble {
protected:
    // The ASSERT macros return from the function they stand in, so the helper is void and its
    // callers wrap it in ASSERT_NO_FATAL_FAILURE; otherwise the test would go on after a pass that
    // never started.
    static void passer(PanneauAuto& p, int mode, const QList<qint64>& ids) {
        p.choisirMode(mode);
        ASSERT_TRUE(p.appliquerA(ids));
        QTRY_VERIFY_WITH_TIMEOUT(!p.passageEnCours(), 20000);
    }
    // Crop double without a crop: it adds 0.25 EV where the retouching double adds 0.5, so the
    // stored exposure tells which mode wrote a photo.
    static ModeEditing recadrage() {
        ModeEditing m;
        m.calculer = [](const PhotoRecord&, const QJsonObject&, engine::DevelopParams* d) {
            d->exposure += 0.25;
            return true;
        };
        return m;
    }
};

TEST_F(AnnulationTest, ACropPassComesBackExceptThePhotoEditedSince) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto p(c.fabriquer(), nullptr);
    p.setModeEditing(recadrage());
    const QList<qint64> ids(ce.ids.begin(), ce.ids.end());
    ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Editing, ids));
    engine::DevelopParams main;
    main.exposure = 2;
    // Written straight to the catalogue once the pass is over: e now holds 2 instead of the pass's
    // 0.25, which is what marks it as changed since.
    ASSERT_TRUE(ce.catalogue->setDevelopParams(ce.ids[4], engine::toJson(main)));
    // Connected after the pass, so the count of 1 checked below belongs to the undo alone.
    QSignalSpy quittee(&p, &PanneauAuto::revueQuittee);

    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_EQ(p.libelleDuPassage(), "Dernier passage annulé" + kNbsp + ": 4 photos rendues, 1 modifiée depuis, laissée.");
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[i]), 0) << i;
        // With a limit of one step, the history gives the undo's own step: putting settings back
        // adds to the history instead of erasing the pass from it.
        const auto etapes = ce.catalogue->developHistory(ce.ids[i], 1);
        ASSERT_EQ(etapes.size(), 1u);
        EXPECT_EQ(etapes[0].label, "Annulation du recadrage");
    }
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[4]), 2);
    EXPECT_TRUE(p.photosDuDernierPassage().isEmpty());
    EXPECT_TRUE(p.modifieesPassage().isEmpty());
    EXPECT_EQ(quittee.count(), 1);
    EXPECT_TRUE(p.ecrituresPassage().isEmpty());
    // -1 means that the mode has no pass left to undo. Photo e, left as it was, does not keep the
    // pass on the stack, so the second call returns false.
    EXPECT_EQ(p.dernierLotDuMode(PanneauAuto::Editing), -1);
    EXPECT_FALSE(p.annulerDernierPassage());
}

TEST_F(AnnulationTest, TwoUndosTakeBackTheTwoLatestPassesOfTheMode) {
    essaisvues::CatalogueEssai ce({"a.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto p(c.fabriquer(), nullptr);
    // Each pass starts from the stored settings, so the exposure goes 0, 0.5, 1.0, and the two
    // undos must walk back through 0.5 to 0.
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Retouching, {ce.ids[0]}));
    ASSERT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 1.0);
    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 0.5);
    EXPECT_EQ(ce.catalogue->developHistory(ce.ids[0], 1).at(0).label, "Annulation du rendu");
    // The 0.5 now stored was put there by the first undo, yet it must still count as the older
    // pass's own write, or the photo would be left as changed since.
    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 0);
    EXPECT_FALSE(p.annulerDernierPassage());
}

TEST_F(AnnulationTest, ARetouchingPassUnderACropPassIsUndoneAndTheCropStays) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto p(c.fabriquer(), nullptr);
    p.setModeEditing(recadrage());
    ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Retouching, {ce.ids[0]}));
    ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Editing, {ce.ids[1]}));
    // Undo works on the chosen mode. The last call of passer() left the panel in Editing, so
    // Retouching has to be chosen again to reach the older pass.
    p.choisirMode(PanneauAuto::Retouching);
    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[0]), 0);
    EXPECT_DOUBLE_EQ(exposition(*ce.catalogue, ce.ids[1]), 0.25);
    EXPECT_EQ(p.dernierLotDuMode(PanneauAuto::Retouching), -1);
    EXPECT_GE(p.dernierLotDuMode(PanneauAuto::Editing), 0);
    // The crop pass's review is another mode's: it stays.
    EXPECT_EQ(p.photosDuDernierPassage(), QList<qint64>{ce.ids[1]});
    EXPECT_EQ(p.modifieesPassage(), QList<qint64>{ce.ids[1]});
}

TEST_F(AnnulationTest, ACullingPassGivesBackEachFlagThatIsStillItsOwn) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg", "c.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto p(c.fabriquer(), nullptr);
    QTemporaryDir sansModeles;
    p.setRacineModeles(sansModeles.path());
    p.setChargeurImages(essaisvues::chargeurNettetes({}));
    // Already rejected before the pass: its undo has to give back -1 here, not clear the flag to 0
    // as for a and b.
    ASSERT_TRUE(ce.catalogue->setFlag(ce.ids[2], -1));
    const QList<qint64> ids(ce.ids.begin(), ce.ids.end());
    ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Culling, ids));
    ASSERT_EQ(p.drapeauxPosesPassage().size(), 3);
    // b set by hand to the flag the pass gave it counts as unchanged.
    ASSERT_TRUE(ce.catalogue->setFlag(ce.ids[1], p.drapeauxPosesPassage().value(ce.ids[1])));
    ASSERT_TRUE(p.triAnnulable(*ce.catalogue));
    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_EQ(p.libelleDuPassage(), "Dernier passage annulé" + kNbsp + ": 3 photos rendues.");
    EXPECT_EQ(ce.catalogue->photoById(ce.ids[0])->flag, 0);
    EXPECT_EQ(ce.catalogue->photoById(ce.ids[1])->flag, 0);
    EXPECT_EQ(ce.catalogue->photoById(ce.ids[2])->flag, -1);
    EXPECT_FALSE(p.revueEnAttente());
    EXPECT_TRUE(p.drapeauxPosesPassage().isEmpty());
    EXPECT_FALSE(p.triAnnulable(*ce.catalogue));
    EXPECT_FALSE(p.annulerDernierPassage());
}

TEST_F(AnnulationTest, EveryCullingPhotoReflaggedByHandIsLeft) {
    essaisvues::CatalogueEssai ce({"a.jpg", "b.jpg"});
    Contexte c;
    c.catalogue = ce.catalogue;
    PanneauAuto p(c.fabriquer(), nullptr);
    QTemporaryDir sansModeles;
    p.setRacineModeles(sansModeles.path());
    p.setChargeurImages(essaisvues::chargeurNettetes({}));
    ASSERT_NO_FATAL_FAILURE(passer(p, PanneauAuto::Culling, QList<qint64>(ce.ids.begin(), ce.ids.end())));
    // Each flag is turned to something other than what the pass set (1 becomes -1, the rest become
    // 1), so no photo still carries the pass's flag.
    for (qint64 id : ce.ids) ASSERT_TRUE(ce.catalogue->setFlag(id, p.drapeauxPosesPassage().value(id) == 1 ? -1 : 1));
    ASSERT_TRUE(p.annulerDernierPassage());
    EXPECT_EQ(p.libelleDuPassage(), "Dernier passage annulé" + kNbsp + ": 0 photo rendue, 2 modifiées depuis, laissées.");
    autotri::MagasinCulling memoire;
    // Read from the file into a new store. An undo that gives back no flag still uses up the pass:
    // its entries and reasons are gone from disk, and a second undo finds nothing.
    memoire.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(ce.cheminCatalogue())));
    EXPECT_TRUE(memoire.dernierPassage.isEmpty());
    EXPECT_TRUE(memoire.raisons.isEmpty());
    EXPECT_FALSE(p.annulerDernierPassage());
}

}  // namespace
}  // namespace vantorel::essaisannulation
