// The develop page's photo across the model's resets: found again at its new
// row, replaced by the nearest row when it went, the page emptied when
// nothing is listed; and no develop target while a reset runs.
#include "ui/shell/controleur_developpement.h"

#include <gtest/gtest.h>

#include <map>

namespace vantorel {
namespace {

using Suite = ControleurDeveloppement::Suite;

TEST(ControleurDeveloppement, ThePhotoIsFoundAgainReplacedOrDroppedAfterAReset) {
    struct Cas {
        const char* nom;
        std::map<qint64, int> lignesApres;  // id -> row once listed again
        int lignes;
        Suite suite;
        int ligne;
    };
    const Cas cas[] = {
        {"moved", {{42, 3}, {7, 0}}, 5, Suite::Retrouvee, 3},
        {"gone, clamped to the last row", {{7, 0}}, 4, Suite::Voisine, 3},
        {"gone, same row", {{7, 0}}, 20, Suite::Voisine, 8},
        {"nothing listed", {}, 0, Suite::Vide, -1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ControleurDeveloppement d;
        d.montrer(8, 42);
        d.avantReset(true);
        EXPECT_TRUE(d.resetEnCours());
        EXPECT_EQ(d.ligneCible(42), std::nullopt);  // no target during the reset
        const auto r = d.resynchroniser(
            true,
            [&](qint64 id) {
                const auto it = c.lignesApres.find(id);
                return it == c.lignesApres.end() ? -1 : it->second;
            },
            c.lignes);
        EXPECT_EQ(r.suite, c.suite);
        EXPECT_EQ(r.ligne, c.ligne);
        if (c.suite == Suite::Retrouvee) EXPECT_EQ(d.ligne(), c.ligne);
        if (c.suite == Suite::Vide) EXPECT_EQ(d.photo(), -1);
        d.finirResynchro();
        EXPECT_FALSE(d.resetEnCours());
        // The notes are gone: a second pass does nothing.
        EXPECT_EQ(d.resynchroniser(true, [](qint64) { return 0; }, 5).suite, Suite::Rien);
    }
}

TEST(ControleurDeveloppement, OffThePageOrWithoutAPhotoTheResetChangesNothing) {
    ControleurDeveloppement d;
    d.montrer(2, 9);
    d.avantReset(false);  // the grid was shown
    int appels = 0;
    EXPECT_EQ(d.resynchroniser(true, [&](qint64) { return ++appels; }, 5).suite, Suite::Rien);
    EXPECT_EQ(appels, 0);
    d.finirResynchro();

    d.oublier();
    d.avantReset(true);
    EXPECT_EQ(d.resynchroniser(true, [](qint64) { return 1; }, 5).suite, Suite::Rien);
}

TEST(ControleurDeveloppement, TheTargetIsThePagesRowWhileItHoldsThePagesPhoto) {
    ControleurDeveloppement d;
    EXPECT_EQ(d.ligneCible(-1), std::nullopt);
    d.montrer(4, 77);
    EXPECT_EQ(d.ligneCible(77), std::optional<int>(4));
    EXPECT_EQ(d.ligneCible(78), std::nullopt);  // another photo came to the row

    EXPECT_EQ(d.ligneVoisine(1, 10), 5);
    EXPECT_EQ(d.ligneVoisine(-4, 10), 0);
    EXPECT_EQ(d.ligneVoisine(-5, 10), -1);
    EXPECT_EQ(d.ligneVoisine(6, 10), -1);
    EXPECT_EQ(d.voisines(), std::make_pair(3, 5));
}

} // namespace
} // namespace vantorel
