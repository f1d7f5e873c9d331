// The batches' undo memory: its cap, the redo list emptied by a new batch,
// and a batch moving from one list to the other as it is undone and redone.
#include "ui/shell/controleur_lots.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

ControleurLots::Lot lot(qint64 numero, size_t elements = 1) {
    ControleurLots::Lot l;
    l.libelle = QStringLiteral("lot %1").arg(numero);
    l.numero = numero;
    for (size_t i = 0; i < elements; ++i) l.elements.push_back({qint64(i + 1), "{}", "{\"exposure\":1}"});
    return l;
}

TEST(ControleurLots, KeepsTheNewestBatchesUpToItsCapAndIgnoresEmptyOnes) {
    ControleurLots c;
    c.enregistrer(lot(1, 0));
    EXPECT_EQ(c.numeroAnnulable(), 0);
    for (qint64 n = 1; n <= MainWindow::kLotsMemorises + 3; ++n) c.enregistrer(lot(n));
    ASSERT_EQ(c.aAnnuler().size(), size_t(MainWindow::kLotsMemorises));
    EXPECT_EQ(c.aAnnuler().front().numero, 4);
    EXPECT_EQ(c.numeroAnnulable(), MainWindow::kLotsMemorises + 3);
    EXPECT_EQ(c.numeroRetablissable(), 0);
}

TEST(ControleurLots, UndoneBatchesCanBeRedoneUntilANewOneIsRecorded) {
    ControleurLots c;
    c.enregistrer(lot(1));
    c.enregistrer(lot(2));
    std::optional<ControleurLots::Lot> pris = c.prendre(true);
    ASSERT_TRUE(pris);
    EXPECT_EQ(pris->numero, 2);
    EXPECT_EQ(c.numeroAnnulable(), 1);
    pris->numero = 3;  // restored as a new gesture
    c.rendre(true, std::move(*pris));
    EXPECT_EQ(c.numeroRetablissable(), 3);
    EXPECT_FALSE(c.prendre(false)->elements.empty());
    EXPECT_FALSE(c.prendre(false).has_value());

    c.rendre(true, lot(4));
    c.enregistrer(lot(5));
    EXPECT_TRUE(c.aRetablir().empty());
    c.rendre(true, lot(6));
    c.oublierRetablissements();
    EXPECT_EQ(c.numeroRetablissable(), 0);
    c.oublier();
    EXPECT_TRUE(c.aAnnuler().empty());
    EXPECT_FALSE(c.prendre(true).has_value());
}

} // namespace
} // namespace vantorel
