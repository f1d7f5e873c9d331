// The status bubble's rules: a confirmation waits behind an error and shows
// once it is closed, errors never expire, the bubble that asks something
// hands over to what waited behind it, and the countdown resumes from where
// the pointer paused it.
#include "ui/shell/controleur_etat.h"

#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(ControleurEtat, AConfirmationWaitsBehindAnErrorAndShowsOnceItIsClosed) {
    ControleurEtat c;
    EXPECT_FALSE(c.attendreDerriereErreur(true, QStringLiteral("avant"), {}));  // no error: it shows at once
    c.montrerErreur();
    EXPECT_EQ(c.genre(), ControleurEtat::Erreur);
    EXPECT_FALSE(c.attendreDerriereErreur(false, QStringLiteral("cachee"), {}));  // error not on screen
    ASSERT_TRUE(c.attendreDerriereErreur(true, QStringLiteral("importées"), {{QStringLiteral("Voir"), {}}}));
    EXPECT_TRUE(c.confirmationEnAttente());

    bool montrer = true;
    EXPECT_FALSE(c.expirer(&montrer));  // errors stay until closed
    EXPECT_FALSE(montrer);
    EXPECT_TRUE(c.visible());
    EXPECT_TRUE(c.garderSurEffacement(false));

    EXPECT_TRUE(c.fermer());
    EXPECT_FALSE(c.visible());
    EXPECT_EQ(c.genre(), ControleurEtat::Confirmation);
    const auto attente = c.prendreAttente();
    ASSERT_TRUE(attente.has_value());
    EXPECT_EQ(attente->texte, QStringLiteral("importées"));
    ASSERT_EQ(attente->actions.size(), 1);
    EXPECT_FALSE(c.prendreAttente().has_value());

    // A new error drops what waited.
    c.montrerErreur();
    c.attendreDerriereErreur(true, QStringLiteral("perdue"), {});
    c.montrerErreur();
    EXPECT_FALSE(c.prendreAttente().has_value());
}

TEST(ControleurEtat, TheAskingBubbleHandsOverToWhatWaitedWhenItExpires) {
    ControleurEtat c;
    EXPECT_EQ(c.montrerConfirmation(false), 6120);  // with its fade-in
    EXPECT_EQ(c.montrerConfirmation(true), 6000);   // replacing a shown one
    c.marquerDemande(true);
    EXPECT_TRUE(c.demandeAffichee(true));
    EXPECT_FALSE(c.demandeAffichee(false));
    EXPECT_TRUE(c.garderSurEffacement(true));
    c.differer(QStringLiteral("éjecter"), {});

    bool montrer = false;
    EXPECT_TRUE(c.expirer(&montrer));
    EXPECT_TRUE(montrer);
    EXPECT_FALSE(c.visible());
    EXPECT_FALSE(c.demande());
    ASSERT_TRUE(c.prendreAttente().has_value());

    // An ordinary confirmation expires without handing over anything, and
    // an empty status line hides it.
    c.montrerConfirmation(false);
    EXPECT_FALSE(c.garderSurEffacement(true));
    EXPECT_TRUE(c.expirer(&montrer));
    EXPECT_FALSE(montrer);
    EXPECT_FALSE(c.fermer());
}

TEST(ControleurEtat, ThePausedCountdownResumesWithWhatWasLeft) {
    ControleurEtat c;
    c.montrerConfirmation(false);
    EXPECT_TRUE(c.suspendre(2500));
    EXPECT_FALSE(c.suspendre(100));  // already paused: the remaining time stays
    EXPECT_EQ(c.reprendre(), std::optional<int>(2500));
    EXPECT_EQ(c.reprendre(), std::nullopt);  // not paused any more

    c.suspendre(0);
    EXPECT_EQ(c.reprendre(), std::optional<int>(1));  // never a zero countdown

    c.suspendre(-1);  // no countdown ran: the last duration is kept
    EXPECT_EQ(c.reprendre(), std::optional<int>(1));

    c.montrerErreur();
    c.suspendre(4000);
    EXPECT_EQ(c.reprendre(), std::nullopt);  // errors do not count down
    EXPECT_FALSE(c.suspendue());
}

} // namespace
} // namespace vantorel
