// The presets tool's film choice and grain presets on a session without the
// view: the film is stored at full strength in one step, ends a preset's
// dose, and waits while the panel is being filled; with no edit panel the
// grain and profile operations leave the settings alone.

#include <QSignalSpy>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/presets/outil_presets.h"

namespace vantorel {
namespace {

class GrainFilmTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        session.setCatalog(c);
        session.setPhoto(r);
        presets.poserLiens({.enSynchronisation = [this] { return remplissage; },
                            .editer = [this] { ++editions; },
                            .terminerLignes = [this](const QString& id) { terminees << id; }});
    }
    // The writes are the catalogue writer's: the n-th one waited for.
    bool ecrites(QSignalSpy& valides, int n) {
        return arl_dev::attendre([&] { return valides.count() >= n; }, 30000);
    }
    // A step of our own, stored after whatever the tool asked before it.
    void temoin(QSignalSpy& valides) {
        ASSERT_TRUE(session.commit(QStringLiteral("Témoin")));
        ASSERT_TRUE(ecrites(valides, 1));
    }
    // The label of the photo's last stored step.
    std::string dernierLibelle() {
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilPresets presets{session};
    bool remplissage = false;
    int editions = 0;
    QStringList terminees;
};

TEST_F(GrainFilmTest, AChosenFilmIsOneStepAtFullStrengthAndEndsTheDose) {
    session.params().filmSim.strength = 40;
    session.poserDosagePresetActif();
    QSignalSpy valides(&session, &DevelopSession::committed);
    presets.choisirFilm(QStringLiteral("film-a"));
    EXPECT_EQ(session.params().filmSim.clut, "film-a");
    EXPECT_EQ(session.params().filmSim.strength, 100);
    EXPECT_FALSE(session.dosagePresetActif());
    EXPECT_EQ(editions, 1);
    ASSERT_TRUE(ecrites(valides, 1));
    EXPECT_EQ(dernierLibelle(), "Simulation de film");
    engine::DevelopParams lu;
    ASSERT_TRUE(engine::fromJson(stocke(*c, r.id), &lu, nullptr));
    EXPECT_EQ(lu.filmSim.clut, "film-a");
    EXPECT_EQ(lu.filmSim.strength, 100);

    // The look removed is a step of its own.
    presets.choisirFilm(QString());
    EXPECT_TRUE(session.params().filmSim.clut.empty());
    ASSERT_TRUE(ecrites(valides, 2));
    EXPECT_EQ(editions, 2);
    EXPECT_EQ(dernierLibelle(), "Simulation de film");
}

TEST_F(GrainFilmTest, AFilmChosenWhileThePanelIsFilledIsIgnored) {
    remplissage = true;
    QSignalSpy valides(&session, &DevelopSession::committed);
    presets.choisirFilm(QStringLiteral("film-a"));
    EXPECT_TRUE(session.params().filmSim.clut.empty());
    EXPECT_EQ(editions, 0);
    temoin(valides);
    EXPECT_EQ(valides.count(), 1);
    EXPECT_EQ(dernierLibelle(), "Témoin");
}

TEST_F(GrainFilmTest, WithoutAnEditPanelGrainAndProfileLeaveTheSettingsAlone) {
    session.params().grain.amount = 12;
    const std::string avant = engine::toJson(session.params());
    QSignalSpy valides(&session, &DevelopSession::committed);
    presets.appliquerPresetGrain(2);
    EXPECT_EQ(terminees, QStringList{QStringLiteral("edition-grain")}) << "the deferred rows are asked for first";
    presets.synchroniserPresetGrain();
    presets.majSuggestionGrain();
    presets.remplirProfilsLook();
    presets.synchroniserProfilLook();
    presets.majIntensiteProfil();
    EXPECT_EQ(engine::toJson(session.params()), avant);
    EXPECT_EQ(editions, 0);
    temoin(valides);
    EXPECT_EQ(valides.count(), 1);
    EXPECT_EQ(dernierLibelle(), "Témoin");
}

}  // namespace
}  // namespace vantorel
