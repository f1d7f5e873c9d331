// Undo and redo of selection batches: photos edited since are left alone,
// the memory of 50, gesture numbers interleaved with develop steps, the
// refusal while a batch runs, and the lists forgotten on a catalogue switch.
#include "tests/ui/shell/main_window/lots_support.h"
#include "ui/shell/controleur_menus.h"
#include "ui/shell/controleur_espace_lots.h"

#include <semaphore>

namespace vantorel {
namespace {

using lots_test::Fenetre;

// Checks that undo puts back the text a photo had before a batch, and redo the text the batch
// wrote, but only where the catalogue still holds what the last step left. A lot::Bilan carries
// what this needs as parallel lists: ids, avant and apres are matched by position. An undo or redo
// with photos to write runs as a batch of its own, so the tests wait on attendreFin() before
// reading the results. Refusals and undos with nothing to do start no batch and are checked at
// once.
lot::Bilan bilanUnePhoto(int64_t id, const std::string& avant, const std::string& apres) {
    lot::Bilan b;
    b.ids = {id};
    b.avant = {avant};
    b.apres = {apres};
    return b;
}

// Different values of k give different texts, so comparing the stored string is enough to tell
// which step a photo is at.
std::string texte(int k) { return "{\"v\":1,\"tone\":{\"exposure\":" + std::to_string(k) + "}}"; }

TEST(LotsAnnulation, PhotosRetoucheesDepuisLaisseesEtRetablirLesMemes) {
    Fenetre w(5);
    w.choisir();
    const std::vector<int64_t> ids = w.ids();
    // Batches and develop steps draw from one rising counter, which orders them against each
    // other. A number drawn here and another after the batch bracket it: avantLot < batch <
    // apresLot.
    const int64_t avantLot = lot::prochainNumeroGeste();  // a develop step before the batch
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    const int64_t apresLot = lot::prochainNumeroGeste();  // and one after it
    EXPECT_GT(w.f.numeroLotAnnulable(), avantLot);
    EXPECT_LT(w.f.numeroLotAnnulable(), apresLot);
    std::vector<std::string> tournes;
    for (int64_t id : ids) tournes.push_back(w.stocke(id));
    // Two photos are edited in the develop view since.
    ASSERT_TRUE(w.cat().setDevelopParams(ids[1], texte(1)));
    ASSERT_TRUE(w.cat().setDevelopParams(ids[3], texte(3)));

    w.effacerEtat();
    // Photos 1 and 3 no longer hold the rotated text, so 5 - 2 = 3 photos are restored.
    w.f.menus().annuler();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Annulé\u00a0: Pivoter à droite (3 photos), 2 retouchées depuis, "
                                                 "laissées telles quelles")))
        << w.etat().toStdString();
    for (int i : {0, 2, 4}) EXPECT_EQ(w.stocke(ids[size_t(i)]), "{}") << i;
    EXPECT_EQ(w.stocke(ids[1]), texte(1));
    EXPECT_EQ(w.cat().developHistory(ids[0], 1).at(0).label, "Annuler\u00a0: Pivoter à droite");
    EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    ASSERT_EQ(w.f.lotsARetablir().size(), 1u);
    // Only the three photos actually undone move to the redo list, so a redo has no claim on the
    // two edited ones.
    EXPECT_EQ(w.f.lotsARetablir().back().elements.size(), 3u);
    // The redo entry gets a fresh number at the undo. The batch's own number was below apresLot
    // and would place it before steps made since.
    EXPECT_GT(w.f.numeroLotRetablissable(), apresLot);

    w.effacerEtat();
    w.f.menus().retablir();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rétabli\u00a0: Pivoter à droite (3 photos)"))) << w.etat().toStdString();
    for (int i : {0, 2, 4}) EXPECT_EQ(w.stocke(ids[size_t(i)]), tournes[size_t(i)]) << i;
    EXPECT_EQ(w.stocke(ids[3]), texte(3));
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    EXPECT_TRUE(w.f.lotsARetablir().empty());

    // Every photo edited since: nothing to do, and the batch is gone.
    for (int64_t id : ids) ASSERT_TRUE(w.cat().setDevelopParams(id, texte(9)));
    w.effacerEtat();
    w.f.menus().annuler();
    // No photo qualifies, so no batch starts and the outcome can be read without waiting.
    EXPECT_FALSE(w.f.lotEnCours());
    EXPECT_TRUE(w.etat().contains(
        QStringLiteral("Annulé\u00a0: Pivoter à droite, rien à faire\u00a0: photos retouchées depuis")));
    EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    EXPECT_TRUE(w.f.lotsARetablir().empty());
    w.effacerEtat();
    w.f.menus().retablir();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à rétablir")));
}

TEST(LotsAnnulation, CinquanteLotsGardesEtUnAvantVideRevientEnAccolades) {
    Fenetre w(2);
    const int64_t id = w.ids()[0];
    // 51 recorded steps of one photo: the oldest leaves.
    for (int k = 1; k <= 51; ++k) w.f.espaceLots().enregistrerLot(QStringLiteral("Lot %1").arg(k), bilanUnePhoto(id, texte(k - 1), texte(k)));
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 50u);
    EXPECT_EQ(w.f.lotsAAnnuler().front().libelle, QStringLiteral("Lot 2"));
    // Recording fills the list without running a batch, so the catalogue is brought to the last
    // step by hand. Otherwise the first undo would take the photo for one edited since.
    ASSERT_TRUE(w.cat().setDevelopParams(id, texte(51)));
    for (int k = 0; k < 50; ++k) {
        w.f.menus().annuler();
        ASSERT_TRUE(w.attendreFin()) << k;
    }
    // Lot 51 gives back texte(50), and so on down to Lot 2, which gives back texte(1). texte(0) is
    // out of reach because it left with Lot 1.
    EXPECT_EQ(w.stocke(id), texte(1));
    EXPECT_EQ(w.f.lotsARetablir().size(), 50u);
    w.effacerEtat();
    w.f.menus().annuler();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Rien à annuler")));

    // A new batch empties the redo list.
    w.f.espaceLots().enregistrerLot(QStringLiteral("Nouveau"), bilanUnePhoto(id, texte(1), texte(70)));
    EXPECT_TRUE(w.f.lotsARetablir().empty());
    // Lists of different lengths or without photos are not recorded.
    lot::Bilan boiteux = bilanUnePhoto(id, "a", "b");
    // ids and avant still hold one entry each, so the texts can no longer be paired by position.
    boiteux.apres.clear();
    w.f.espaceLots().enregistrerLot(QStringLiteral("Boiteux"), boiteux);
    w.f.espaceLots().enregistrerLot(QStringLiteral("Vide"), lot::Bilan());
    EXPECT_EQ(w.f.lotsAAnnuler().back().libelle, QStringLiteral("Nouveau"));

    // A photo without settings before the batch gets "{}" back.
    const int64_t autre = w.ids()[1];
    ASSERT_TRUE(w.cat().setDevelopParams(autre, ""));
    // The catalogue was written directly, so the model is reloaded before the photo's row is
    // looked up and selected.
    w.f.modele()->reload();
    w.choisir({w.f.modele()->rowForId(autre)});
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(w.f.lotsAAnnuler().back().elements.at(0).avant, "{}");
    w.f.menus().annuler();
    ASSERT_TRUE(w.attendreFin());
    EXPECT_EQ(w.stocke(autre), "{}");
}

TEST(LotsAnnulation, AnnulerPendantUnLotNeToucheAucuneListe) {
    Fenetre w(3);
    w.choisir();
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    auto porte = std::make_shared<std::binary_semaphore>(0);
    w.f.espaceLots().lancerLotDeveloppement(
        QStringLiteral("Long"), QStringLiteral("Long"), w.f.espaceLots().elementsDeLaSelection(),
        [porte](const std::string& j) {
            // The first photo blocks here until the test opens the gate. Each photo then hands the
            // permit on, so a single release lets all three through.
            porte->acquire();
            porte->release();
            // Status 1 leaves the photo as it is, so this batch adds no entry to the undo list.
            return lot::Calcul{1, j, 0};
        },
        [](const lot::Bilan&) {}, false, false);
    w.effacerEtat();
    w.f.menus().annuler();
    EXPECT_TRUE(w.etat().contains(QStringLiteral("Une commande de lot est déjà en cours…")));
    // The refusal comes before any entry is taken from the list: the rotation can still be undone
    // later.
    EXPECT_EQ(w.f.lotsAAnnuler().size(), 1u);
    EXPECT_TRUE(w.f.lotsARetablir().empty());
    porte->release();
    ASSERT_TRUE(w.attendreFin());

    // Adopting another catalogue forgets both lists.
    w.f.espaceLots().rotateSelection(1);
    ASSERT_TRUE(w.attendreFin());
    w.f.menus().annuler();
    ASSERT_TRUE(w.attendreFin());
    // The second rotation made two entries and its undo moved one across, so both lists hold
    // something for the switch to clear.
    ASSERT_EQ(w.f.lotsAAnnuler().size(), 1u);
    ASSERT_EQ(w.f.lotsARetablir().size(), 1u);
    ASSERT_TRUE(w.f.openCatalogPath(lots_test::catalogue(w.dossier, "autre.vtcat", 3)));
    // Entries name photos by id, and ids can repeat from one catalogue to another, so a kept entry
    // could be applied to a different photo.
    EXPECT_TRUE(w.f.lotsAAnnuler().empty());
    EXPECT_TRUE(w.f.lotsARetablir().empty());
}

}  // namespace
}  // namespace vantorel
