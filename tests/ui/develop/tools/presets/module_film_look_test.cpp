/*
 * Drives the film effect module, one widget class built either for halation or for diffusion,
 * along the path its values take. Settings go in through poserDepuis() without any signal and come
 * back out through lireDans(), which writes only the effect's own group. Edits made with the
 * keyboard or by a double click on the title report reglageModifie first and reglageValide once
 * for the finished step. Each test builds its own modules, so no state passes between them.
 */
#include "tests/ui/develop/core_support.h"

#include "engine/model/develop_params.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/shell/widgets/slider_row.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include "tests/support/attente_gtest.h"

namespace vantorel {
namespace {

class FilmLookTest : public arl_dev::DevTest {
protected:
    // Listens to both signals of one module. Counting starts when it is built, so a test creates
    // it before the loading it wants to find silent, or after the loading it wants left out.
    struct Espions {
        explicit Espions(ModuleFilmLook& m)
            : modifies(&m, &ModuleFilmLook::reglageModifie), valides(&m, &ModuleFilmLook::reglageValide) {}
        QSignalSpy modifies, valides;
    };
};

// What each effect is built with and reads and writes.
struct CasEffet {
    ModuleFilmLook::Effet effet;
    const char* section;
    const char* titre;
    // This and the next field are the object names of the two slider rows, used to find them
    // inside the module.
    const char* quantite;
    const char* seuil;
    // The threshold a new module shows before any settings are loaded.
    double seuilDefaut;
};

const CasEffet kEffets[] = {
    {ModuleFilmLook::EffetHalation, "section-edition-halation", "Halation", "cinemaHalation", "cinemaSeuilHalation", 20},
    {ModuleFilmLook::EffetDiffusion, "section-edition-diffusion", "Diffusion", "cinemaDiffusion",
     "cinemaSeuilDiffusion", 30},
};

TEST_F(FilmLookTest, EachEffectReadsAndWritesOnlyItsOwnGroup) {
    for (const CasEffet& cas : kEffets) {
        SCOPED_TRACE(cas.titre);
        ModuleFilmLook m(cas.effet);
        EXPECT_EQ(m.objectName(), QString::fromUtf8(cas.section));
        EXPECT_EQ(m.titre(), QString::fromUtf8(cas.titre));
        ASSERT_NE(m.findChild<SliderRow*>(QString::fromUtf8(cas.quantite)), nullptr);
        ASSERT_NE(m.findChild<SliderRow*>(QString::fromUtf8(cas.seuil)), nullptr);
        EXPECT_EQ(m.curseurSeuil()->value(), cas.seuilDefaut);
        EXPECT_FALSE(m.hasActivity());

        engine::DevelopParams p;
        p.halation.amount = 35.5;  // a preset's value the step-1 row cannot show
        // Both groups get values that differ from each other and from the expected defaults, so a
        // module reading or writing the wrong group is noticed.
        p.halation.threshold = 61;
        p.diffusion.amount = 12;
        p.diffusion.threshold = 44;
        Espions espions(m);
        m.poserDepuis(p);
        EXPECT_EQ(espions.modifies.count(), 0);
        EXPECT_EQ(espions.valides.count(), 0);
        EXPECT_TRUE(m.hasActivity());

        engine::DevelopParams lu;
        // The amount has to come back as exactly 35.5. A value taken from the slider, which moves
        // in steps of 1, could not give that, so loading must not round what is stored.
        m.lireDans(&lu);
        const bool halation = cas.effet == ModuleFilmLook::EffetHalation;
        // The other effect's group in lu was never loaded, so it must still hold these defaults
        // after the read.
        const engine::DevelopParams defaut;
        EXPECT_EQ(lu.halation.amount, halation ? 35.5 : defaut.halation.amount);
        EXPECT_EQ(lu.halation.threshold, halation ? 61 : defaut.halation.threshold);
        EXPECT_EQ(lu.diffusion.amount, halation ? defaut.diffusion.amount : 12);
        EXPECT_EQ(lu.diffusion.threshold, halation ? defaut.diffusion.threshold : 44);
        m.lireDans(nullptr);  // changes nothing and does not crash
    }
}

TEST_F(FilmLookTest, TheActivityMarkFollowsTheAmountOnly) {
    ModuleFilmLook m(ModuleFilmLook::EffetHalation);
    engine::DevelopParams p;
    p.halation.amount = 35;
    m.poserDepuis(p);
    EXPECT_TRUE(m.hasActivity());
    // The amount goes to 0 while the threshold moves far from its default of 20, so a mark that
    // looked at the threshold would stay on.
    p.halation.amount = 0;
    p.halation.threshold = 90;
    m.poserDepuis(p);
    EXPECT_FALSE(m.hasActivity());

    // The threshold moved alone by the user: a preview, no mark.
    Espions espions(m);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    // The row is a composite widget, and the key press has to go to the slider inside it.
    QWidget* piste = m.curseurSeuil()->findChild<QAbstractSlider*>();
    ASSERT_NE(piste, nullptr);
    piste->setFocus(Qt::TabFocusReason);
    // One key step moves the threshold from 90 to 91. The change is reported at once, while the
    // commit waits for the delay below.
    QTest::keyClick(piste, Qt::Key_Right);
    EXPECT_EQ(m.curseurSeuil()->value(), 91);
    EXPECT_EQ(espions.modifies.count(), 1);
    EXPECT_FALSE(m.hasActivity());
    // The key step commits once, 600 ms later, under the effect's name.
    QTRY_COMPARE_WITH_TIMEOUT(espions.valides.count(), 1, 2000);
    EXPECT_EQ(espions.valides.at(0).at(0).toString(), QStringLiteral("Halation"));

    QWidget* pisteQuantite = m.curseurQuantite()->findChild<QAbstractSlider*>();
    pisteQuantite->setFocus(Qt::TabFocusReason);
    // The amount was 0, so a single step is enough to turn the mark on.
    QTest::keyClick(pisteQuantite, Qt::Key_Right);
    EXPECT_TRUE(m.hasActivity());
}

TEST_F(FilmLookTest, ADoubleClickOnTheTitleResetsBothValuesAsOneStep) {
    ModuleFilmLook m(ModuleFilmLook::EffetDiffusion);
    engine::DevelopParams p;
    p.diffusion.amount = 40;
    p.diffusion.threshold = 55;
    m.poserDepuis(p);
    m.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m));
    // Created after the values are loaded and the window is shown, so the counts below come from
    // the double click alone.
    Espions espions(m);
    // On the title, which hands the click to the header.
    QWidget* titre = m.titleLabel();
    QTest::mouseDClick(titre, Qt::LeftButton, {}, titre->rect().center());
    ASSERT_EQ(espions.valides.count(), 1);
    EXPECT_EQ(espions.valides.at(0).at(0).toString(), QStringLiteral("Diffusion"));
    // Two rows change but the module reports one modification, so listeners handle the reset once,
    // with both values already in place.
    EXPECT_EQ(espions.modifies.count(), 1);
    EXPECT_EQ(m.curseurQuantite()->value(), 0);
    EXPECT_EQ(m.curseurSeuil()->value(), 30);
    EXPECT_FALSE(m.hasActivity());
    engine::DevelopParams lu;
    // The amount starts at 99 so that the 0 expected below must have been written by lireDans()
    // and cannot be a default left untouched.
    lu.diffusion.amount = 99;
    m.lireDans(&lu);
    EXPECT_EQ(lu.diffusion.amount, 0);
    EXPECT_EQ(lu.diffusion.threshold, engine::DevelopParams().diffusion.threshold);
}

}  // namespace
}  // namespace vantorel
