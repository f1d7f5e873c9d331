// The automatic white balance (applied only to the photo it started on,
// never in black and white) and the Kelvin read-out beside the Temperature
// slider; the hue sliders' track colours.

#include <QDoubleSpinBox>
#include <QLocale>

#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/tone_color/white_balance.h"
#include "engine/render/pipeline.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"

namespace vantorel {
namespace {

using arl_dev::base;
using BalanceAuto = arl_dev::VuePipettesTest;

// A warm cast: more red than blue.
std::shared_ptr<ImageBuffer> chaude() { return base(60, 40, {36000, 30000, 22000}, {36000, 30000, 22000}, 0); }

// The expected sliders come from calling the measurement directly on the same warm pixels, so the
// test checks that the tool applies that result unchanged rather than pinning hard-coded numbers.
TEST_F(BalanceAuto, AppliesTheMeasuredBalanceToItsPhotoAsOneStep) {
    poser(chaude(), {});
    const size_t avant = historique();
    vue->outil<OutilBalanceBlancs>().lancerAuto();
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilBalanceBlancs>().autoEnCours(); }));
    // The flag clearing only says that the measurement has ended; the event loop runs once more so
    // that anything still queued is delivered before the session is read.
    QCoreApplication::processEvents();
    engine::DevelopParams sansConversion;
    sansConversion.renderVersion = 1;
    // The pixels go to float under otherwise default parameters with renderVersion 1, and the
    // expected result depends on that conversion. The exact comparisons below hold only while the
    // tool measures the same float values.
    const engine::ops::WhiteBalanceSliders attendu =
        engine::ops::autoWhiteBalance(engine::toFloat(*chaude(), sansConversion));
    ASSERT_TRUE(attendu.found);
    EXPECT_DOUBLE_EQ(vue->session().params().temperature, attendu.temperature);
    EXPECT_DOUBLE_EQ(vue->session().params().tint, attendu.tint);
    // Temperature and tint change together in a single history entry, so one undo step covers
    // both.
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "Balance des blancs");
    EXPECT_TRUE(vue->session().balanceMesureeAuCommit());
    EXPECT_TRUE(vue->scheduler().messageRendu().isEmpty());
}

// Two separate guards are covered: a measurement already running when the photo changes, and a
// request made while black and white is on.
TEST_F(BalanceAuto, AResultForAPhotoLeftOrInBlackAndWhiteChangesNothing) {
    poser(chaude(), {});
    vue->outil<OutilBalanceBlancs>().lancerAuto();
    const PhotoRecord b = photo(*c, dossier.file("b.dng"));
    // The switch comes before the wait, so the measurement started on the first photo finishes
    // while another one is open. Waiting first would test an ordinary application instead.
    vue->setPhoto(b);
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue->outil<OutilBalanceBlancs>().autoEnCours(); }));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(vue->session().params().temperature, 0.0);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    // The sliders alone could hide a change that was written and then reset, so the new photo's
    // stored history is searched too, once its writes are done.
    for (const auto& e : c->developHistory(b.id, -1)) EXPECT_NE(e.label, "Balance des blancs");

    finirTaches();
    poser(chaude(), {});
    vue->session().params().bwEnabled = true;
    vue->outil<OutilBalanceBlancs>().lancerAuto();
    // There is no wait here: a refused request never raises the running flag, so it must already
    // be false when lancerAuto returns.
    EXPECT_FALSE(vue->outil<OutilBalanceBlancs>().autoEnCours());
}

TEST_F(BalanceAuto, TheKelvinReadOutFollowsTheAnchor) {
    QDoubleSpinBox* champ = vue->panneauEdition().balance.champKelvins;
    ASSERT_NE(champ, nullptr);
    // The anchor's fields are kelvins, estimated and valid, in that order. This one is a camera
    // value, so the field shows no prefix.
    vue->outil<OutilBalanceBlancs>().prendreAncre({5234.6, false, true});
    vue->outil<OutilBalanceBlancs>().majKelvins();
    EXPECT_TRUE(champ->isEnabled());
    EXPECT_EQ(champ->prefix(), QString());
    EXPECT_DOUBLE_EQ(champ->value(), std::round(engine::wb::kelvinsForSlider({5234.6, false, true}, 0)));
    // The tooltip rounds 5234.6 to 5235 and formats it with the default locale, so the expected
    // number goes through QLocale as well to get the same digit grouping.
    EXPECT_EQ(champ->toolTip(), QStringLiteral("La balance du boîtier indique\u00a0: %1 K à la prise de vue.")
                                    .arg(QLocale().toString(5235)));

    vue->outil<OutilBalanceBlancs>().prendreAncre({6100, true, true});
    vue->outil<OutilBalanceBlancs>().majKelvins();
    EXPECT_EQ(champ->prefix(), QStringLiteral("≈ "));
    EXPECT_TRUE(champ->toolTip().startsWith(QStringLiteral("La température est estimée d'après l'image\u00a0: ≈ ")));

    // With no photo open, the field must be disabled and show a dash, not keep the estimate of
    // about 6100 K set above.
    vue->clearPhoto();
    vue->outil<OutilBalanceBlancs>().majKelvins();
    EXPECT_FALSE(champ->isEnabled());
    EXPECT_EQ(champ->text(), QStringLiteral("-"));
    EXPECT_EQ(champ->toolTip(), QStringLiteral("Température en kelvins\u00a0: aucune photo ouverte"));
}

// Stops run from complement to hue: -30 wraps to 330, and its opposite is 330 - 180 = 150. For 180
// the opposite is 360, which wraps to 0.
TEST(DegradeTeinte, TheTrackRunsFromTheComplementThroughGreyToTheHue) {
    const QGradientStops s = degradeSaturationTeinte(-30);
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].second.hslHue(), 150);
    EXPECT_EQ(s[2].second.hslHue(), 330);
    EXPECT_EQ(s[1].second.hslSaturation(), 0);
    EXPECT_EQ(s[2].second.hslSaturation(), 170);
    EXPECT_EQ(s[2].second.lightness(), 118);
    EXPECT_EQ(degradeSaturationTeinte(180)[0].second.hslHue(), 0);
}

}  // namespace
}  // namespace vantorel
