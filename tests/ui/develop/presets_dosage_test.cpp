// Presets on the open photo: a hover previews without storing, a second
// preset is laid over the settings without the first, a dose is one labelled
// step until any other commit ends it, a stored preset is said once with the
// settings before it, a refused store says so and records nothing.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QSignalSpy>

#include <array>

#include "presets/preset_arithmetic.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/presets/outil_presets.h"

namespace vantorel {
namespace {

using arl_dev::PanneauTest;

class PresetsDosage : public PanneauTest {
protected:
    static engine::DevelopParams exposition(double ev) {
        engine::DevelopParams p;
        p.exposure = ev;
        return p;
    }
    static engine::DevelopParams contraste(double c) {
        engine::DevelopParams p;
        p.contrast = c;
        return p;
    }
};

TEST_F(PresetsDosage, HoverPreviewsOverTheSettingsWithoutTheLastPresetAndStoresNothing) {
    engine::DevelopParams depart;
    depart.saturation = 12;
    vue->appliquerReglages(depart, QStringLiteral("Saturation"));
    vue->outil<OutilPresets>().appliquerSuperpose(exposition(1.0), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.0);
    const size_t pas = etapes().size();

    vue->outil<OutilPresets>().survoler(contraste(40));
    ASSERT_TRUE(vue->session().paramsApercu());
    EXPECT_DOUBLE_EQ(vue->session().paramsApercu()->contrast, 40);
    EXPECT_DOUBLE_EQ(vue->session().paramsApercu()->exposure, 0.0);  // A taken out
    EXPECT_DOUBLE_EQ(vue->session().paramsApercu()->saturation, 12);
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.0);
    EXPECT_EQ(etapes().size(), pas);
    vue->outil<OutilPresets>().montrerApercu(std::nullopt);
    EXPECT_FALSE(vue->session().paramsApercu());

    // B is laid over the settings without A, not over A.
    vue->outil<OutilPresets>().appliquerSuperpose(contraste(40), QStringLiteral("B"));
    EXPECT_DOUBLE_EQ(stockes().contrast, 40);
    EXPECT_DOUBLE_EQ(stockes().exposure, 0.0);
    EXPECT_DOUBLE_EQ(stockes().saturation, 12);
    EXPECT_EQ(etapes().back(), "Preset\u00a0: B");
}

TEST_F(PresetsDosage, ALaidPresetDropsTheFilmSimulationEvenInThePreview) {
    vue->session().params().filmSim.clut = "film-x";
    vue->onParamsCommitted(QStringLiteral("Simulation de film"));
    vue->outil<OutilPresets>().survoler(exposition(0.5));
    ASSERT_TRUE(vue->session().paramsApercu());
    EXPECT_TRUE(vue->session().paramsApercu()->filmSim.clut.empty());
    vue->outil<OutilPresets>().appliquerSuperpose(exposition(0.5), QStringLiteral("A"));
    EXPECT_TRUE(stockes().filmSim.clut.empty());
}

TEST_F(PresetsDosage, ADoseIsOneLabelledStepUntilAnotherCommitEndsIt) {
    vue->outil<OutilPresets>().appliquerSuperpose(exposition(2.0), QStringLiteral("Nuit"));
    ASSERT_TRUE(vue->session().dosagePresetActif());

    // A live dose stores nothing; a committed one is one step, labelled with
    // the rounded percent and a no-break space.
    const size_t pas = etapes().size();
    vue->outil<OutilPresets>().doser(25, false);
    EXPECT_DOUBLE_EQ(vue->session().params().exposure,
                     presets::doserPreset(engine::DevelopParams{}, exposition(2.0), 0.25).exposure);
    EXPECT_EQ(etapes().size(), pas);
    vue->outil<OutilPresets>().doser(39.6, true);
    EXPECT_DOUBLE_EQ(stockes().exposure, presets::doserPreset(engine::DevelopParams{}, exposition(2.0), 0.396).exposure);
    ASSERT_EQ(etapes().size(), pas + 1);
    EXPECT_EQ(etapes().back(), "Preset\u00a0: Nuit (40\u00a0%)");
    EXPECT_TRUE(vue->session().dosagePresetActif());  // doses may follow
    vue->outil<OutilPresets>().doser(0, true);
    EXPECT_DOUBLE_EQ(stockes().exposure, 0.0);
    vue->outil<OutilPresets>().doser(100, true);
    EXPECT_DOUBLE_EQ(stockes().exposure, 2.0);

    // Any other commit ends the dose; a later request does nothing.
    vue->session().params().contrast = 10;
    vue->onParamsCommitted(QStringLiteral("Contraste"));
    EXPECT_FALSE(vue->session().dosagePresetActif());
    const size_t apres = etapes().size();
    vue->outil<OutilPresets>().doser(50, true);
    EXPECT_EQ(etapes().size(), apres);
    EXPECT_DOUBLE_EQ(stockes().exposure, 2.0);

    // Settings changed behind the dose's back end it at the next request.
    vue->outil<OutilPresets>().appliquerSuperpose(exposition(1.0), QStringLiteral("Jour"));
    ASSERT_TRUE(vue->session().dosagePresetActif());
    vue->session().params().saturation = 30;
    vue->outil<OutilPresets>().doser(50, true);
    EXPECT_FALSE(vue->session().dosagePresetActif());
}

TEST_F(PresetsDosage, AStoredPresetIsSaidOnceWithTheSettingsBeforeIt) {
    vue->appliquerReglages(exposition(0.7), QStringLiteral("Exposition"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    QSignalSpy dits(vue.get(), &DevelopView::paramsCommitted);
    vue->outil<OutilPresets>().appliquerPreset(contraste(25), QStringLiteral("Doux"));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    ASSERT_EQ(dits.count(), 1);
    EXPECT_EQ(dits.at(0).at(0).toLongLong(), r.id);
    EXPECT_DOUBLE_EQ(vue->session().reglagesAvantCommit().exposure, 0.7);
    EXPECT_DOUBLE_EQ(stockes().contrast, 25);
    EXPECT_EQ(etapes().back(), "Preset\u00a0: Doux");
}

TEST_F(PresetsDosage, ARefusedStoreSaysSoAndRecordsNothing) {
    std::string erreur;
    std::shared_ptr<Catalog> lecture = Catalog::openReadOnly(c->catalogPath(), &erreur);
    ASSERT_TRUE(lecture) << erreur;
    vue->setCatalog(lecture);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    vue->setPhoto(*lecture->photoById(r.id));
    const size_t pas = etapes().size();
    const qsizetype annulations = vue->session().annulations().size();
    QSignalSpy dits(vue.get(), &DevelopView::paramsCommitted);
    vue->outil<OutilPresets>().appliquerSuperpose(exposition(1.5), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(vue->session().params().exposure, 1.5);  // shown
    EXPECT_EQ(vue->scheduler().messageRendu(),
              QStringLiteral("Échec d'enregistrement des réglages (catalogue en lecture seule\u00a0?)"));
    EXPECT_EQ(etapes().size(), pas);
    EXPECT_EQ(vue->session().annulations().size(), annulations);
    EXPECT_EQ(dits.count(), 0);
}

// Grain presets: an index outside 0..6 changes nothing; Tri-X 400 sets its
// five values and commits "Grain".
TEST_F(PresetsDosage, GrainPresetsSetTheirFiveValuesAndCommitOnce) {
    const size_t pas = etapes().size();
    for (int hors : {7, -1}) vue->outil<OutilPresets>().appliquerPresetGrain(hors);
    EXPECT_EQ(etapes().size(), pas);
    EXPECT_DOUBLE_EQ(vue->session().params().grain.amount, engine::DevelopParams{}.grain.amount);
    vue->outil<OutilPresets>().appliquerPresetGrain(3);
    const auto& g = stockes().grain;
    EXPECT_EQ((std::array<double, 5>{g.amount, g.size, g.frequency, g.tonal, g.chroma}),
              (std::array<double, 5>{35, 30, 55, 65, 0}));
    ASSERT_EQ(etapes().size(), pas + 1);
    EXPECT_EQ(etapes().back(), "Grain");
}

}  // namespace
}  // namespace vantorel
