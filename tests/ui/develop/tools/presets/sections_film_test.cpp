// The presets tool's film-look sections on a session without the view, over
// an edit panel of the test's own: the film list is handed to the owner with
// its strength row hidden, the grain and vignette sections are registered
// with their rows, a grain preset chosen sets the five rows (not while the
// panel is being filled), and the diffusion and halation modules commit
// under their section.

#include <QComboBox>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/tools/panneau_seul_support.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/presets/module_film_look.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/presets/film_sim_panel.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

class SectionsFilmTest : public arl_dev::PanneauSeulTest {
protected:
    void SetUp() override {
        PanneauSeulTest::SetUp();
        colonneStandard();
        presets.poserLiens(
            {.edition = [this] { return &pe; },
             .enSynchronisation = [this] { return remplissage; },
             .editer = [this] { ++editions; },
             .terminerLignes = [this](const QString& id) { terminees << id; },
             .films = [this] { return pe.film.films; },
             .creerLigne =
                 [this](const char* id) { return creerLigne(id); },
             .sectionDifferee = [this](const QString& id, std::function<QList<QWidget*>()> construire,
                                       std::function<void()> apres) {
                 sections[id] = construire();
                 apres();
             },
             .synchroniserSection = [this](const QString& id) { synchronisees << id; },
             .valider = [this](const QString& libelle) { validees << libelle; },
             .filmsFaits = [this](FilmSimPanel* films) { recus = films; }});
        presets.construireSectionsFilm();
    }

    OutilPresets presets{session};
    bool remplissage = false;
    int editions = 0;
    QStringList terminees;
    QStringList synchronisees;
    QStringList validees;
    FilmSimPanel* recus = nullptr;
    std::map<QString, QList<QWidget*>> sections;
};

TEST_F(SectionsFilmTest, TheFilmListAndTheSectionsAreMadeWithTheirRows) {
    ASSERT_NE(pe.film.films, nullptr);
    EXPECT_EQ(recus, pe.film.films);
    ASSERT_NE(pe.ligne("filmSim.strength"), nullptr);
    EXPECT_TRUE(pe.ligne("filmSim.strength")->isHidden());
    ASSERT_NE(pe.film.suggestionGrain, nullptr);
    EXPECT_TRUE(pe.film.suggestionGrain->isHidden());

    // Grain: the preset combo, then the five rows; vignetting: five rows.
    ASSERT_EQ(sections.count(QStringLiteral("edition-grain")), 1u);
    const QList<QWidget*>& grain = sections[QStringLiteral("edition-grain")];
    ASSERT_EQ(grain.size(), 6);
    EXPECT_EQ(grain[0], pe.film.presetGrain);
    for (std::size_t i = 0; i < std::size(kLignesGrain); ++i) EXPECT_EQ(grain[qsizetype(i) + 1], pe.ligne(kLignesGrain[i]));
    EXPECT_EQ(pe.film.presetGrain->count(), int(presetsGrain().size()) + 1);
    ASSERT_EQ(sections.count(QStringLiteral("edition-vignettage")), 1u);
    EXPECT_EQ(sections[QStringLiteral("edition-vignettage")].size(), 5);
    EXPECT_NE(pe.ligne("vignette.highlightContrast"), nullptr);
    EXPECT_EQ(synchronisees, (QStringList{QStringLiteral("edition-grain"), QStringLiteral("edition-vignettage")}));

    // Diffusion and halation stand in the column, registered as sections.
    ASSERT_NE(pe.film.diffusion, nullptr);
    ASSERT_NE(pe.film.halation, nullptr);
    QStringList ids;
    for (const SectionEnregistree& s : pe.sections) ids << s.id;
    EXPECT_TRUE(ids.contains(QStringLiteral("edition-diffusion")));
    EXPECT_TRUE(ids.contains(QStringLiteral("edition-halation")));
    emit pe.film.halation->reglageModifie();
    emit pe.film.halation->reglageValide(QStringLiteral("Halation"));
    EXPECT_EQ(editions, 1);
    EXPECT_EQ(validees, QStringList{QStringLiteral("Halation")});
}

TEST_F(SectionsFilmTest, AGrainPresetChosenSetsTheRowsButNotWhileThePanelIsFilled) {
    const PresetGrain& preset = presetsGrain()[2];
    QSignalSpy valides(&session, &DevelopSession::committed);
    remplissage = true;
    emit pe.film.presetGrain->activated(3);
    EXPECT_DOUBLE_EQ(pe.ligne("grain.amount")->value(), 0) << "ignored while filled";
    EXPECT_EQ(editions, 0);

    remplissage = false;
    emit pe.film.presetGrain->activated(3);
    for (std::size_t i = 0; i < std::size(kLignesGrain); ++i)
        EXPECT_DOUBLE_EQ(pe.ligne(kLignesGrain[i])->value(), preset.valeurs[i]) << kLignesGrain[i];
    EXPECT_EQ(pe.film.presetGrain->currentIndex(), 3) << "the combo follows the rows";
    EXPECT_EQ(editions, 1);
    ASSERT_TRUE(arl_dev::attendre([&] { return valides.count() >= 1; }, 30000));
    const auto h = c->developHistory(r.id, 1);
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.front().label, "Grain");
}

}  // namespace
}  // namespace vantorel
