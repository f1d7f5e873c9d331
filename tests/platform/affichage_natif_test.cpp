/*
 * Checks that the display helpers give neutral answers on the offscreen platform, for a real
 * window and for null, and that a profile subscription calls back until it is stopped. Both tests
 * first go through the shared application, which must exist before a window is made or a screen
 * signal emitted.
 */
#include "platform/affichage_natif.h"

#include "tests/platform/application_plateforme.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vantorel;

TEST(AffichageNatif, WindowsHereAreNeverConvertedBySystem) {
    arl_plateforme::application();
    QWindow fenetre;
    fenetre.resize(50, 50);
    fenetre.show();
    EXPECT_FALSE(affichage::conversionDisponible());
    for (QWindow* w : {&fenetre, static_cast<QWindow*>(nullptr)}) {
        EXPECT_FALSE(affichage::etiqueterSrgb(w));
        EXPECT_TRUE(affichage::profilIcc(w).isEmpty());
        EXPECT_TRUE(affichage::descriptionEcran(w).isNull());
    }
}

TEST(AffichageNatif, ScreenChangesCallBackUntilUnsubscribed) {
    QGuiApplication& app = arl_plateforme::application();
    QScreen* ecran = QGuiApplication::primaryScreen();
    ASSERT_NE(ecran, nullptr);
    int appels = 0;
    const std::function<void()> arreter = affichage::suivreProfils([&appels] { ++appels; });
    // Emitting the signals by hand needs no real screen change: three emissions must give three
    // calls.
    emit app.primaryScreenChanged(ecran);
    emit app.screenAdded(ecran);
    emit app.screenRemoved(ecran);
    EXPECT_EQ(appels, 3);
    arreter();
    arreter();  // twice: harmless
    emit app.primaryScreenChanged(ecran);
    EXPECT_EQ(appels, 3);

    const std::function<void()> rien = affichage::suivreProfils({});
    ASSERT_TRUE(rien);
    rien();
}
