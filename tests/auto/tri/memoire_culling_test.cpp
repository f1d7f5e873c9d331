// The writing side of the Auto culling memory, fed with the pass's own records.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include "auto/tri/culling.h"
#include "ui/library/magasin_culling.h"

namespace vantorel::autotri {
namespace {

using Entree = MagasinCulling::Entree;

// States come first, then reasons, each with the earlier value before the new one. Swapping two
// arguments of the same type would still compile.
Entree entree(qint64 id, int avant, int pose, const QString& raisonAvant, const QString& raison) {
    Entree e;
    e.id = id;
    e.avant = avant;
    e.pose = pose;
    e.raisonAvant = raisonAvant;
    e.raison = raison;
    return e;
}

TEST(MemoireCullingTest, PassMeasuresManualChoicesAndUndo) {
    MagasinCulling m;
    m.raisons.insert(2, QStringLiteral("Choix manuel"));
    m.raisons.insert(5, QStringLiteral("ancienne"));
    // A reason given by the pass replaces the old one, as for 2, and an empty one removes it, as
    // for 5. The earlier reasons stay in the entries for the undo.
    m.poserPassage({entree(1, 0, -1, QString(), raisonFloue()), entree(2, 0, -1, QStringLiteral("Choix manuel"), raisonRafale()),
                    entree(5, 0, 1, QStringLiteral("ancienne"), QString())});
    EXPECT_EQ(m.raisons.value(1), raisonFloue());
    EXPECT_EQ(m.raisons.value(2), raisonRafale());
    EXPECT_FALSE(m.raisons.contains(5));
    EXPECT_EQ(m.dernierPassage.size(), 3);

    MesureCulling a;
    a.id = 1;
    a.valide = true;
    a.nettete = 33.5;
    MesureCulling b = a;
    b.id = 2;
    b.nettete = -1;
    MesureCulling c = a;
    c.id = 3;
    c.valide = false;
    // The copy still carries a sharpness of 33.5, so only the flag can keep it out.
    MesureCulling d = a;
    d.id = 4;
    d.nettete = std::numeric_limits<double>::infinity();
    // Old values are planted for 2 and 3 so that the checks prove a rejected measure erases what
    // was there, rather than merely not being added.
    m.nettetes.insert(2, 10);
    m.nettetes.insert(3, 10);
    m.poserMesures(QList<MesureCulling>{a, b, c, d});
    EXPECT_EQ(m.nettetes.value(1), 33.5);
    EXPECT_FALSE(m.nettetes.contains(2));
    EXPECT_FALSE(m.nettetes.contains(3));
    EXPECT_FALSE(m.nettetes.contains(4));

    // Besides clearing the reason, a manual choice takes the photo out of the last pass. Otherwise
    // the undo below would bring back its earlier text.
    m.poserChoixManuels({entree(2, 0, 0, QString(), QString())});
    EXPECT_FALSE(m.raisons.contains(2));
    for (const Entree& e : m.dernierPassage) EXPECT_NE(e.id, 2);

    // The undo restores raisonAvant for the entries that remain: 5 gets its old text back, while 1
    // had none and loses its key.
    m.oublierDernierPassage();
    EXPECT_TRUE(m.dernierPassage.isEmpty());
    EXPECT_FALSE(m.raisons.contains(1));
    EXPECT_EQ(m.raisons.value(5), QStringLiteral("ancienne"));
    EXPECT_FALSE(m.raisons.contains(2));  // a manual choice stays
}

TEST(MemoireCullingTest, SaveThenLoadGivesTheSameMemory) {
    QTemporaryDir dossier;
    MagasinCulling jamais;
    // No path has been set through charger or chemin, so there is nowhere to save.
    EXPECT_FALSE(jamais.enregistrer());

    const QString chemin = MagasinCulling::cheminPourCatalogue(dossier.filePath(QStringLiteral("c.vtcat")));
    EXPECT_TRUE(chemin.endsWith(QStringLiteral("c.vtcat.tri-auto.json")));
    MagasinCulling m;
    // Loading succeeds although no file exists yet, and it gives the store the path that
    // enregistrer uses.
    ASSERT_TRUE(m.charger(chemin));
    m.raisons.insert(7, raisonFloue() + QStringLiteral(", ") + raisonYeuxFermes());
    m.nettetes.insert(7, 12.25);
    // A negative id and a sharpness of 0 must both survive the trip; 0 is a real value, not an
    // absent one.
    m.nettetes.insert(-3, 0);
    m.poserPassage({entree(9, 1, -1, QString(), raisonRafale()), entree(7, -1, 0, QStringLiteral("x"), QString())});
    ASSERT_TRUE(m.enregistrer());

    MagasinCulling lu;
    ASSERT_TRUE(lu.charger(chemin));
    EXPECT_EQ(lu.raisons, m.raisons);
    EXPECT_EQ(lu.nettetes, m.nettetes);
    ASSERT_EQ(lu.dernierPassage.size(), 2);
    // The pass comes back in its recorded order, 9 before 7, not sorted by id.
    EXPECT_EQ(lu.dernierPassage[0].id, 9);
    EXPECT_EQ(lu.dernierPassage[0].avant, 1);
    EXPECT_EQ(lu.dernierPassage[0].pose, -1);
    EXPECT_EQ(lu.dernierPassage[0].raison, raisonRafale());
    EXPECT_EQ(lu.dernierPassage[1].raisonAvant, QStringLiteral("x"));

    // A folder where the file should be: the save fails, nothing is lost.
    MagasinCulling bloque;
    // The path is set directly, without charger, and lies in a directory the test never creates,
    // so the write cannot succeed.
    bloque.chemin = dossier.filePath(QStringLiteral("absent/m.tri-auto.json"));
    EXPECT_FALSE(bloque.enregistrer());
}

}  // namespace
}  // namespace vantorel::autotri
