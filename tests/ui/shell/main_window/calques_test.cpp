// The develop view's overlays as the window drives them: the focus-mask
// entry switches the view's focus overlay over the sharpness map of the
// window's services, and an appearance change reaches the view's floating
// glass.
#include <QAction>
#include <QApplication>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "platform/fenetre_native.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/shell/main_window.h"
#include "ui/shell/services.h"
#include "ui/shell/widgets/modes_apparence.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

// The appearance lives in process-wide variables that these tests and the window change. The
// fixture saves the three values and puts them back, so that a test cannot alter the look seen by
// the next one.
class CalquesFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        QSettings().clear();
        theme_ = theme::detail::gTheme;
        verre_ = theme::detail::gVerre;
        opaque_ = verre::detail::gOpaque;
    }
    void TearDown() override {
        theme::detail::gTheme = theme_;
        theme::detail::gVerre = verre_;
        verre::detail::gOpaque = opaque_;
        // The published scene is global too and names a view that was destroyed with the test's
        // window, so it is withdrawn here.
        verreflottant::publierScene(nullptr, nullptr);
    }
    int theme_ = 0;
    bool verre_ = false, opaque_ = false;
};

// Searches the window's whole object tree by visible text and returns the first match, or null.
// The text must be exact, so a renamed entry has to be renamed in the tests too.
QAction* entree(MainWindow& f, const QString& texte) {
    for (QAction* a : f.findChildren<QAction*>())
        if (a->text() == texte) return a;
    return nullptr;
}

// The overlay is checked as off first, since setChecked signals a change only when the state
// really differs.
TEST_F(CalquesFenetreTest, LEntreeMasqueDeMiseAuPointPiloteLaVue) {
    MainWindow f;
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    QAction* a = entree(f, QStringLiteral("Masque de mise au point"));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(vue->outil<OutilAidesAffichage>().focusActif());
    a->setChecked(true);
    EXPECT_TRUE(vue->outil<OutilAidesAffichage>().focusActif());
    a->setChecked(false);
    EXPECT_FALSE(vue->outil<OutilAidesAffichage>().focusActif());
}

// Stands in for the sharpness map: a uniform image of the same size as its input, which lets the
// test below recognise the result by its size.
QImage carteBleue(const QImage& image) {
    QImage c(image.size(), QImage::Format_ARGB32);
    c.fill(qRgba(0, 0, 255, 255));
    return c;
}

TEST_F(CalquesFenetreTest, LaVueRecoitLaCarteDeNetteteDesServices) {
    Services avecCarte;
    avecCarte.carteNettete = &carteBleue;
    // Runs the same steps without a map, then with one, on a new window each time. The first pass
    // shows that the overlay really comes from the service.
    for (const bool carte : {false, true}) {
        SCOPED_TRACE(carte);
        // The conditional yields a copy of avecCarte or an empty Services, so the window never
        // takes over the original.
        MainWindow f(carte ? avecCarte : Services{});
        DevelopView* vue = f.vueDeveloppement();
        ASSERT_NE(vue, nullptr);
        QImage photo(120, 80, QImage::Format_RGB32);
        photo.fill(qRgb(90, 90, 90));
        arl_dev::poserImageEcran(*vue, photo, 1, 1);
        entree(f, QStringLiteral("Masque de mise au point"))->setChecked(true);
        // The overlay is computed in the background. The wait covers the computation, and the
        // event pass after it delivers a result that may still be queued for the canvas.
        ASSERT_TRUE(arl_attente::attendreQue([&] { return !vue->scheduler().calquesEnCours(); }, 5000));
        QCoreApplication::processEvents();
        const QImage& masque = vue->canvas().masqueFocus();
        // Without a map both sides are true; with one both are false. The size check then expects
        // the photo's 120 by 80.
        EXPECT_EQ(masque.isNull(), !carte) << "without a map the overlay stays empty";
        if (carte) EXPECT_EQ(masque.size(), photo.size());
    }
}

TEST_F(CalquesFenetreTest, UnChangementDApparenceRetireLaSceneDeVerre) {
    MainWindow f;
    f.resize(1200, 800);
    f.show();
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(vue, nullptr);
    // Turns glass on by hand, and the assertion on actif() confirms it. Without that starting
    // point, finding the glass off at the end would prove nothing about the change.
    theme::detail::gTheme = 1;
    theme::detail::gVerre = true;
    verre::detail::gOpaque = false;
    ASSERT_TRUE(verreflottant::actif());
    const QImage photo(64, 48, QImage::Format_RGB32);
    vue->canvas().majSceneVerre(vue, photo, QRectF(0, 0, 64, 48), QRectF(photo.rect()));
    ASSERT_EQ(verreflottant::vuePubliee(), vue);

    // The classic appearance: no glass, the view withdraws its scene.
    theme::enregistrerModeApparence(3);
    f.appliquerApparence();
    EXPECT_FALSE(verreflottant::actif());
    // The scene is held in two places, the global publication and the view's own canvas, and both
    // must be empty. Clearing just one would leave either a stale view published or an old picture
    // in the canvas.
    EXPECT_EQ(verreflottant::vuePubliee(), nullptr);
    EXPECT_TRUE(vue->canvas().sceneVerre().isNull());
}

}  // namespace
}  // namespace vantorel
