/*
 * Checks that the colour panel carries settings to its sliders and wheels and back without loss,
 * and that it reports user edits but stays silent on loads. Settings enter through setParams and
 * leave through applyTo, which writes the panel's own fields and leaves the others as they were. A
 * user's move emits colorEdited while it lasts and colorCommitted when it ends, and a palette
 * scheme may then derive the other wheels from the shadows wheel. The chosen scheme is kept in
 * QSettings, so panels built later in the same test start from it.
 */
#include "tests/ui/develop/core_support.h"

#include "engine/model/develop_params.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/pile_reglages.h"
#include "ui/shell/widgets/color_loupe.h"
#include "ui/shell/widgets/slider_row.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace vantorel {
namespace {

class ColorPanelTest : public arl_dev::DevTest {
protected:
    // Counts both signals of one panel from the moment it is built. Tests therefore create it
    // after the set-up calls whose signals must not be counted.
    struct Espions {
        explicit Espions(ColorPanel& p)
            : edites(&p, &ColorPanel::colorEdited), valides(&p, &ColorPanel::colorCommitted) {}
        QSignalSpy edites, valides;
    };
};

// Gives the fields differing values so that two swapped controls show up in a round trip. Band 0
// gets {-11, 90, 0} and band 7 gets {10, 41, 10.5}, which also covers negative and fractional
// values.
engine::DevelopParams reglagesVaries() {
    engine::DevelopParams p;
    for (std::size_t b = 0; b < 8; ++b) p.hsl[b] = {double(b) * 3 - 11, 90 - double(b) * 7, double(b) * 1.5};
    p.colorGrading.shadows = {30, 40, -12};
    p.colorGrading.midtones = {-30, 150, 5};  // wrapped and clamped on the way in
    p.colorGrading.highlights = {725, 12.5, 33};
    p.colorGrading.global = {359, 0, -100};
    p.colorGrading.blending = 77;
    p.colorGrading.balance = -41;
    p.shadowTint = 18;
    p.redHue = -7;
    p.redSaturation = 9;
    p.greenHue = 21;
    p.greenSaturation = -33;
    p.blueHue = 45;
    p.blueSaturation = 64;
    return p;
}

// Loads the settings, collects them into a fresh object and compares; the spies are in place
// before the load, so a signal sent by setParams would be counted.
TEST_F(ColorPanelTest, RoundTripIsExactAndSilent) {
    ColorPanel panneau;
    Espions espions(panneau);
    const engine::DevelopParams p = reglagesVaries();
    panneau.setParams(p);
    EXPECT_EQ(espions.edites.count(), 0);
    EXPECT_EQ(espions.valides.count(), 0);
    engine::DevelopParams sortie;
    sortie.splitToning.shadowHue = 123;  // untouched by the panel
    panneau.applyTo(&sortie);
    EXPECT_EQ(sortie.hsl, p.hsl);
    EXPECT_EQ(sortie.colorGrading.shadows, p.colorGrading.shadows);
    // Hue -30 comes back as -30 + 360 = 330 and amount 150 is held at 100, while the third value
    // passes unchanged.
    EXPECT_EQ(sortie.colorGrading.midtones, (engine::ColorGradeWheel{330, 100, 5}));
    // Hue 725 comes back as 725 - 2 * 360 = 5.
    EXPECT_EQ(sortie.colorGrading.highlights, (engine::ColorGradeWheel{5, 12.5, 33}));
    EXPECT_EQ(sortie.colorGrading.global, p.colorGrading.global);
    EXPECT_EQ(sortie.colorGrading.blending, 77);
    EXPECT_EQ(sortie.colorGrading.balance, -41);
    EXPECT_EQ(sortie.shadowTint, 18);
    EXPECT_EQ(sortie.redHue, -7);
    EXPECT_EQ(sortie.greenSaturation, -33);
    EXPECT_EQ(sortie.blueSaturation, 64);
    EXPECT_EQ(sortie.splitToning.shadowHue, 123);
    // A null target must be accepted and ignored.
    panneau.applyTo(nullptr);
    // The loupes followed the wheels: the shadows handle sits on an orange.
    const QColor ombres = panneau.loupe(0)->couleur();
    ASSERT_TRUE(ombres.isValid());
    EXPECT_GT(ombres.red(), ombres.blue());
    EXPECT_EQ(panneau.loupe(0)->echantillon().size(), QSize(5, 5));
    // The loupe and the wheel must agree: a radius of 2 around the handle covers the same 5 by 5
    // square that the loupe samples.
    EXPECT_EQ(ombres, panneau.roue(0)->couleurSelectionnee(2));
}

// Drags the shadows wheel with scheme 4 chosen and checks the two derived wheels, the signal
// counts and the loupes. It also shows that derivation runs from the shadows wheel and not from
// the midtones wheel.
TEST_F(ColorPanelTest, ComplementaryPaletteDerivesTheOtherWheelsOnEachMove) {
    ColorPanel panneau;
    // The scheme is chosen before the spies exist, so the counts below come from the drag alone.
    panneau.choisirSchemaPalette(4);
    Espions espions(panneau);
    ColorWheel* ombres = panneau.roue(0);
    // A real drag to hue 30, amount 40.
    const double r = ombres->rayonDisque() * 0.4;
    const double t = 30.0 * M_PI / 180.0;
    // The wheel's centre is at 32, 32. Screen y grows downwards while hues turn anticlockwise,
    // hence the minus sign on the sine.
    const QPointF cible(32 + r * std::cos(t), 32 - r * std::sin(t));
    QTest::mousePress(ombres, Qt::LeftButton, {}, QPoint(32, 32));
    // The event is built by hand because QTest moves the mouse to whole pixels, and rounding the
    // target would break the 1e-9 tolerances below.
    QMouseEvent deplacement(QEvent::MouseMove, cible, ombres->mapToGlobal(cible), Qt::NoButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(ombres, &deplacement);
    EXPECT_NEAR(ombres->teinte(), 30, 1e-9);
    EXPECT_NEAR(ombres->saturation(), 40, 1e-9);
    // Highlights take the opposite hue, 30 + 180 = 210, with the same amount. Midtones keep hue 30
    // with three tenths of the amount, 40 * 0.3 = 12.
    EXPECT_NEAR(panneau.roue(2)->teinte(), 210, 1e-9);
    EXPECT_NEAR(panneau.roue(2)->saturation(), 40, 1e-9);
    EXPECT_NEAR(panneau.roue(1)->teinte(), 30, 1e-9);
    EXPECT_NEAR(panneau.roue(1)->saturation(), 12, 1e-9);
    EXPECT_EQ(espions.edites.count(), 2);  // press and move
    // A commit is held back until the button is released, so a whole drag ends in a single one.
    EXPECT_EQ(espions.valides.count(), 0);
    // The derived wheels' loupes were refreshed: highlights now show a blue.
    const QColor hautes = panneau.loupe(2)->couleur();
    EXPECT_GT(hautes.blue(), hautes.red());
    QTest::mouseRelease(ombres, Qt::LeftButton, {}, cible.toPoint());
    EXPECT_EQ(espions.valides.count(), 1);
    // Moving the midtones wheel by hand re-derives nothing.
    panneau.roue(1)->setFromPos(QPointF(32, 10));
    // Highlights still at 210 show that the midtones move did not start a new derivation.
    EXPECT_NEAR(panneau.roue(2)->teinte(), 210, 1e-9);
}

// Switches schemes over known wheels and follows the signals, the palette's name, the checked
// button and the stored value together.
TEST_F(ColorPanelTest, ChoosingSchemesEmitsOnlyWhenTheWheelsMove) {
    ColorPanel panneau;
    engine::DevelopParams p;
    p.colorGrading.shadows = {30, 40, 0};
    p.colorGrading.highlights = {100, 5, 0};
    panneau.setParams(p);
    Espions espions(panneau);
    // Scheme 0 derives nothing: highlights stay at 100 and no edit is sent, yet the choice is
    // still written to QSettings.
    panneau.choisirSchemaPalette(0);
    EXPECT_EQ(espions.edites.count(), 0);
    EXPECT_NEAR(panneau.roue(2)->teinte(), 100, 1e-9);
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/paletteSchema")).toInt(), 0);
    // Scheme 4 moves highlights from hue 100 to 30 + 180 = 210, which counts as one edit and one
    // commit, as there is no drag to wait for.
    panneau.choisirSchemaPalette(4);
    EXPECT_EQ(espions.edites.count(), 1);
    EXPECT_EQ(espions.valides.count(), 1);
    EXPECT_NEAR(panneau.roue(2)->teinte(), 210, 1e-9);
    EXPECT_EQ(panneau.nomPalette()->text(), QStringLiteral("Complémentaire"));
    EXPECT_TRUE(panneau.groupePalette()->button(4)->isChecked());
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/paletteSchema")).toInt(), 4);
    panneau.choisirSchemaPalette(9);  // invalid: nothing
    EXPECT_EQ(panneau.schemaPalette(), 4);
    // setParams does not apply the scheme.
    panneau.setParams(p);
    // Scheme 4 is still chosen here, but loaded settings win: highlights show the stored 100 and
    // not the derived 210. Otherwise opening a photo would alter its settings.
    EXPECT_NEAR(panneau.roue(2)->teinte(), 100, 1e-9);
    // A click on a scheme button chooses it.
    QTest::mouseClick(panneau.groupePalette()->button(6), Qt::LeftButton);
    EXPECT_EQ(panneau.schemaPalette(), 6);

    // The scheme is read back at start, an invalid one ignored.
    ColorPanel suivant;
    EXPECT_EQ(suivant.schemaPalette(), 6);
    // A stored value outside the known schemes makes the next panel fall back to 0, with its
    // button checked and its name shown.
    QSettings().setValue(QStringLiteral("develop/paletteSchema"), 12);
    ColorPanel invalide;
    EXPECT_EQ(invalide.schemaPalette(), 0);
    EXPECT_TRUE(invalide.groupePalette()->button(0)->isChecked());
    EXPECT_EQ(invalide.nomPalette()->text(), QStringLiteral("Aucune"));
}

// The mode buttons and the pages are numbered differently: button 1 shows page 0, button 0 shows
// page 1 and button 2 shows page 2. A change to either order must keep this mapping.
TEST_F(ColorPanelTest, MixerModesAndBandGradients) {
    ColorPanel panneau;
    EXPECT_TRUE(panneau.boutonMode(1)->isChecked());  // "Saturation"
    EXPECT_EQ(panneau.pagesMelangeur()->currentIndex(), 0);
    QTest::mouseClick(panneau.boutonMode(0), Qt::LeftButton);  // "Teinte"
    EXPECT_EQ(panneau.pagesMelangeur()->currentIndex(), 1);
    QTest::mouseClick(panneau.boutonMode(2), Qt::LeftButton);
    EXPECT_EQ(panneau.pagesMelangeur()->currentIndex(), 2);
    EXPECT_EQ(panneau.curseurSaturation(4)->toolTip(), QStringLiteral("Saturation, bande aigue-marine"));

    // Hue mode of "Vert" (120): nine stops from hue 90 to 150.
    const auto teinte = panneau.curseurTeinte(3)->trackGradient();
    // The size is asserted before the stops are indexed. Nine stops over 60 degrees are 7.5 apart,
    // so stop 4 falls on the band's own hue, 90 + 4 * 7.5 = 120.
    ASSERT_EQ(teinte.size(), 9);
    EXPECT_EQ(teinte.front().second, QColor::fromHsl(90, 170, 118));
    EXPECT_EQ(teinte[4].second, QColor::fromHsl(120, 170, 118));
    EXPECT_EQ(teinte.back().second, QColor::fromHsl(150, 170, 118));
    // "Rouge" wraps below 0; 7.5 steps round halves away from zero.
    const auto rouge = panneau.curseurTeinte(0)->trackGradient();
    // The band is centred on 0, so its first stop is 0 - 30, wrapped to 330. The next is -22.5,
    // rounded to -23 and wrapped to 337.
    EXPECT_EQ(rouge.front().second, QColor::fromHsl(330, 170, 118));
    EXPECT_EQ(rouge[1].second, QColor::fromHsl(337, 170, 118));  // -22.5 rounds to -23
    const auto lum = panneau.curseurLuminance(6)->trackGradient();
    // In luminance mode hue 285 and saturation 140 stay fixed and the lightness runs from 42 to
    // 205.
    EXPECT_EQ(lum.front().second, QColor::fromHsl(285, 140, 42));
    EXPECT_EQ(lum.back().second, QColor::fromHsl(285, 140, 205));

    // Edits reach the owner; a silent load does not.
    Espions espions(panneau);
    // The slider's signals are emitted directly, which tests the panel's connections without
    // depending on how a row handles the mouse.
    emit panneau.curseurTeinte(2)->valueChanged(5);
    emit panneau.curseurTeinte(2)->editingFinished();
    EXPECT_EQ(espions.edites.count(), 1);
    EXPECT_EQ(espions.valides.count(), 1);
}

// Covers the two ways a panel's contents are rearranged from outside: a picker button put into the
// mixer's mode row, and the calibration section taken out for use elsewhere.
TEST_F(ColorPanelTest, PickerGoesFirstAndCalibrationDetachesOnce) {
    ColorPanel panneau;
    auto* pipette = new QPushButton(QStringLiteral("P"));
    // A null picker must add nothing; if it did, the real one would not share the row's first two
    // places with the mode button below.
    panneau.poserPipetteMelangeur(nullptr);
    panneau.poserPipetteMelangeur(pipette);
    auto* rangee = panneau.boutonMode(1)->parentWidget();
    EXPECT_EQ(rangee->layout()->itemAt(0)->widget(), pipette);
    EXPECT_EQ(rangee->layout()->itemAt(1)->widget(), panneau.boutonMode(1));

    auto* disposition = qobject_cast<QVBoxLayout*>(panneau.layout());
    ASSERT_EQ(disposition->count(), 3);
    QWidget* etalonnage = panneau.detacherEtalonnage();
    ASSERT_NE(etalonnage, nullptr);
    EXPECT_EQ(disposition->count(), 2);
    // A second call returns the same widget and takes nothing more out of the layout, so callers
    // need not remember whether they already detached it.
    EXPECT_EQ(panneau.detacherEtalonnage(), etalonnage);
    EXPECT_EQ(disposition->count(), 2);
    QWidget ailleurs;
    auto* v = new QVBoxLayout(&ailleurs);
    // Adding the section to this layout makes ailleurs its parent. As ailleurs is declared after
    // the panel, it is destroyed first and takes the section with it.
    v->addWidget(etalonnage);
    EXPECT_EQ(etalonnage->parentWidget(), &ailleurs);

    // The primaries' pages follow the combo.
    panneau.choixPrimaire()->setCurrentIndex(2);
    EXPECT_EQ(panneau.pagesPrimaires()->currentIndex(), 2);
}

// The help text is kept in a dynamic property and the tooltip must begin with it, though more text
// may follow. The expected string uses no-break spaces inside the French quotation marks.
TEST_F(ColorPanelTest, LoupeHelpNamesItsColumnAndSquare) {
    ColorPanel panneau;
    EXPECT_EQ(panneau.loupe(1)->property("aideLoupe").toString(),
              QStringLiteral("Montre la couleur choisie pour «\u00a0tons moyens\u00a0», moyennée sur 5 pixels de côté."));
    EXPECT_TRUE(panneau.loupe(1)->toolTip().startsWith(panneau.loupe(1)->property("aideLoupe").toString()));
}

}  // namespace
}  // namespace vantorel
