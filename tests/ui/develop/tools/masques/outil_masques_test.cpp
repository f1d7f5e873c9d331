// The masks tool on a session, without the view: its mode and the pages it
// asks for, the selection checked against the session's masks, the overlay,
// the presses that refuse until the shapes exist, and the list operations
// with what they ask of their owner through the links.

#include <QSettings>
#include <QSignalSpy>

#include "tests/ui/develop/core_support.h"
#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {
namespace {

// Drives the masks tool against a real develop session and checks what comes out through its Qt
// signals, its getters and its callbacks. The first fixture writes masks straight into the
// session's parameters and installs no links, so its tests isolate mode, selection, overlay and
// undo. The second opens a photo and installs links that only record, so each list operation can
// be checked by its recorded label as well as by the resulting mask list. In both fixtures the
// tool holds on to the session given at construction, so the session is declared first and
// destroyed last.
class OutilMasquesTest : public arl_dev::DevTest {
protected:
    // Replaces the whole list with n default masks and commits nothing, so a test that needs an
    // undo state must call commit itself. n must not be negative, because it is cast to size_t.
    void masques(int n) { session.params().masks.assign(size_t(n), engine::LocalMask()); }

    DevelopSession session;
    OutilMasques outil{session};
};

TEST_F(OutilMasquesTest, ModeAsksForItsPageAndLeavingDropsTheOverlayAndPress) {
    QSignalSpy pages(&outil, &OutilMasques::pageDemandee);
    QSignalSpy ouvert(&outil, &OutilMasques::modeOuvert);
    QSignalSpy repeint(&outil, &OutilMasques::repeindre);
    bool actifALOuverture = false;
    // Samples the mode while the signal is being emitted. Reading it after basculerMode returns
    // could not show that the mode was already on when listeners ran.
    QObject::connect(&outil, &OutilMasques::modeOuvert, &outil, [&] { actifALOuverture = outil.modeActif(); });

    outil.basculerMode();
    EXPECT_TRUE(outil.modeActif());
    EXPECT_TRUE(actifALOuverture) << "the owner leaves the other modes once this one is on";
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("masks"));
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(repeint.count(), 1);

    // The overlay needs the mode and a valid selected mask, so both are set up before it is
    // switched on. Otherwise the later check that leaving drops it would prove nothing.
    masques(1);
    outil.selectionner(0);
    ASSERT_TRUE(outil.basculerSuperposition());
    EXPECT_TRUE(outil.superposition());

    outil.basculerMode();
    EXPECT_FALSE(outil.modeActif());
    EXPECT_FALSE(outil.superposition());
    EXPECT_EQ(outil.partie(), OutilMasques::Aucune);
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.at(1).at(0).toString(), QStringLiteral("edit"));
    EXPECT_EQ(ouvert.count(), 1);
    EXPECT_EQ(outil.selectionne(), 0) << "leaving the mode keeps the selection";

    // Leaving again still shows the edit page, as the window's Escape expects.
    outil.quitterMode();
    // The page request goes out even though the mode was already off, so quitterMode does not
    // return early in that case.
    EXPECT_EQ(pages.count(), 3);
    EXPECT_EQ(pages.at(2).at(0).toString(), QStringLiteral("edit"));
}

TEST_F(OutilMasquesTest, AValidSelectionNeedsTheModeAndAMaskOfTheSession) {
    struct Cas {
        bool mode;
        int masques;
        int index;
        bool valide;
    };
    // With two masks the valid indices are 0 and 1. Index 2 and -1 fail on range, the fifth row
    // fails only because the mode is off, and the last because the list is empty.
    const Cas cas[] = {
        {true, 2, 0, true},  {true, 2, 1, true},   {true, 2, 2, false},
        {true, 2, -1, false}, {false, 2, 0, false}, {true, 0, 0, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.masques << " " << c.index);
        masques(c.masques);
        outil.poserModeActif(c.mode);
        // An out of range index is accepted here without complaint. It is masqueValideSelectionne
        // that compares it with the session's masks.
        outil.selectionner(c.index);
        EXPECT_EQ(outil.masqueValideSelectionne(), c.valide);
        // The same tool serves all the rows, so the overlay may already be on from an earlier one.
        // Reading it just before the toggle lets a valid row expect a flip and a refused row
        // expect no change.
        const bool avant = outil.superposition();
        EXPECT_EQ(outil.basculerSuperposition(), c.valide);
        EXPECT_EQ(outil.superposition(), c.valide ? !avant : avant);
    }
}

TEST_F(OutilMasquesTest, EndingPointingThatIsNotOnOnlyRefreshesItsCheckBox) {
    QSignalSpy repeint(&outil, &OutilMasques::repeindre);
    QSignalSpy termine(&outil, &OutilMasques::pointageTermine);
    // No pointing was started, so the cancel must emit neither the end signal nor a repaint
    // request.
    outil.annulerPointage();
    EXPECT_EQ(termine.count(), 0);
    EXPECT_EQ(repeint.count(), 0);
}

// An undo state ends a gradient being drawn (keeping it armed) and drops the
// mask a re-placing gradient saved; without a drawing nothing else changes.
TEST_F(OutilMasquesTest, AnUndoStateEndsTheGradientDrawnAndDropsTheSavedMask) {
    auto c = catalogue();
    session.setCatalog(c);
    session.setPhoto(photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams())));
    for (bool tirage : {true, false}) {
        // One commit with one mask, then one with two, so the undo below goes back from two masks
        // to one.
        masques(1);
        ASSERT_TRUE(session.commit(QStringLiteral("Masque")));
        masques(2);
        ASSERT_TRUE(session.commit(QStringLiteral("Masque")));
        outil.poserModeActif(true);
        // Selects the mask that the undo removes, while selectionAvantTirage holds 0. The two
        // values differ so that the final check can tell a restored selection from an untouched
        // one.
        outil.selectionner(1);
        outil.etat().degradeArme = true;
        outil.etat().tirage = tirage;
        outil.etat().degradeCible = -1;
        outil.etat().selectionAvantTirage = 0;
        outil.etat().poseSauvegarde = engine::LocalMask();
        ASSERT_TRUE(session.undo());
        EXPECT_FALSE(outil.tirageDegradeEnCours()) << tirage;
        EXPECT_TRUE(outil.degradeArme()) << tirage;
        EXPECT_FALSE(outil.etat().poseSauvegarde.has_value()) << tirage;
        EXPECT_EQ(session.params().masks.size(), 1u) << tirage;
        // Without a drawing the index stays at 1 although one mask is left: undo does not clamp
        // the selection.
        EXPECT_EQ(outil.selectionne(), tirage ? 0 : 1) << "a drawing gives the selection back";
    }
    EXPECT_TRUE(arl_dev::ecrituresFaites(session));
}

TEST_F(OutilMasquesTest, AnotherPhotoForgetsTheSelectionButNotTheMode) {
    masques(2);
    outil.poserModeActif(true);
    outil.selectionner(1);
    outil.selectionnerComposant(1);
    outil.poserGlissement(9);
    outil.poserPartie(5);
    ASSERT_TRUE(outil.basculerSuperposition());

    outil.oublierPhoto();
    EXPECT_EQ(outil.selectionne(), -1);
    EXPECT_EQ(outil.glissement(), 0);
    EXPECT_EQ(outil.outil(), 0);
    EXPECT_FALSE(outil.superposition());
    EXPECT_EQ(outil.partie(), OutilMasques::Aucune);
    EXPECT_TRUE(outil.modeActif());
    // The component index survives the change of photo, unlike the mask index, which goes back to
    // -1.
    EXPECT_EQ(outil.composantSelectionne(), 1);
}


// A photo open in the session, and links that count what the tool asks.
class OutilMasquesListe : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"));
        session.setCatalog(c);
        session.setPhoto(r);
        OutilMasques::Liens l;
        // Records the label without committing to the session, so the length of validations is the
        // number of steps the tool asked for.
        l.valider = [this](const QString& libelle) { validations.append(libelle); };
        l.rendre = [this] { ++rendus; };
        l.remapper = [this](const QList<int>& table) { tables.append(table); };
        // The tool gets the flag's address, so a test can change synchronisation later without
        // installing the links again.
        l.synchronisation = &synchronisation;
        outil.poserLiens(std::move(l));
    }
    // Runs while the session and the tool still exist, since the fixture's members are destroyed
    // after TearDown.
    void TearDown() override { EXPECT_TRUE(arl_dev::ecrituresFaites(session)); }
    // Gives the session's live vector, the one the tool edits. Adding or removing masks can
    // invalidate references to its elements, so the tests index it afresh.
    std::vector<engine::LocalMask>& masks() { return session.params().masks; }
    std::vector<std::string> noms() {
        std::vector<std::string> n;
        for (const auto& m : masks()) n.push_back(m.name);
        return n;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilMasques outil{session};
    QStringList validations;
    int rendus = 0;
    QList<QList<int>> tables;
    bool synchronisation = false;
};

TEST_F(OutilMasquesListe, EachListOperationIsOneStepAndARenderThroughTheLinks) {
    QSignalSpy pages(&outil, &OutilMasques::pageDemandee);
    outil.addMask(engine::LocalMask::Type::Radial);
    ASSERT_EQ(masks().size(), 1u);
    EXPECT_EQ(outil.selectionne(), 0);
    EXPECT_TRUE(outil.modeActif());
    EXPECT_EQ(masks()[0].rx, 0.3);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("masks"));
    EXPECT_EQ(validations, QStringList{QStringLiteral("Masque ajouté")});
    EXPECT_EQ(rendus, 1);

    outil.renameMask(0, QStringLiteral("a"));
    outil.renameMask(0, QStringLiteral("a"));
    outil.duplicateMask(0);
    outil.renameMask(1, QStringLiteral("b"));
    EXPECT_EQ(noms(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(outil.selectionne(), 1);
    // The four steps are the add, the first rename to "a", the duplicate and the rename to "b".
    EXPECT_EQ(validations.size(), 4) << "renaming to the same name is no step";

    outil.deleteMaskAt(0);
    EXPECT_EQ(noms(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(outil.selectionne(), 0);
    ASSERT_FALSE(tables.isEmpty());
    // The table is indexed by old position and holds the new one, or -1 for a deleted mask. Here
    // old mask 0 is gone and old mask 1 is now 0, which is also how the selection went from 1 to
    // 0.
    EXPECT_EQ(tables.last(), (QList<int>{-1, 0})) << "the owner's targets follow the list";
    EXPECT_EQ(validations.last(), QStringLiteral("Masque supprimé"));
}

// A click designation's raster: a raster mask takes it in place; any other
// index (out of range, or a shape mask) gets a new raster mask in masks mode.
TEST_F(OutilMasquesListe, ASelectionRasterReplacesARasterMaskOrAddsOne) {
    int coupes = 0;
    OutilMasques::Liens l;
    l.valider = [this](const QString& libelle) { validations.append(libelle); };
    l.rendre = [this] { ++rendus; };
    l.couperCorrecteur = [&] { ++coupes; };
    outil.poserLiens(std::move(l));
    engine::LocalMask forme;
    forme.type = engine::LocalMask::Type::Radial;
    // Pushed directly rather than through addMask, so no step, render or mode change is counted
    // before the loop.
    masks().push_back(forme);
    engine::ops::RasterMaskData raster;
    raster.width = 2;
    raster.height = 1;
    raster.bord = 12.0;

    struct Cas {
        // The rows run in order on one growing list. From one radial mask, -1 appends index 1, 0
        // hits the radial and appends index 2, 1 is now a raster and is replaced with the size
        // still 3, and 7 is past the end and appends index 3.
        int index, attendu;
        size_t taille;
        // A running total over the rows, not a count for one call, which is why it stays at 2 for
        // the replacement.
        int coupes;
    };
    // -1 and the shape mask add masks 1 and 2; then mask 1 is replaced.
    for (const Cas& k : {Cas{-1, 1, 2, 1}, Cas{0, 2, 3, 2}, Cas{1, 1, 3, 2}, Cas{7, 3, 4, 3}}) {
        const int etapes = int(validations.size());
        EXPECT_EQ(outil.poserMasqueSelection(k.index, raster), k.attendu) << k.index;
        ASSERT_EQ(masks().size(), k.taille) << k.index;
        EXPECT_EQ(masks()[size_t(k.attendu)].type, engine::LocalMask::Type::Raster);
        EXPECT_EQ(masks()[size_t(k.attendu)].raster.width, 2);
        EXPECT_EQ(masks()[size_t(k.attendu)].raster.bord, 12.0);
        EXPECT_EQ(outil.selectionne(), k.attendu);
        EXPECT_TRUE(outil.modeActif());
        EXPECT_EQ(coupes, k.coupes) << "only a new mask leaves heal mode";
        EXPECT_EQ(int(validations.size()), etapes + 1) << "one step";
        EXPECT_EQ(validations.last(), QStringLiteral("Sélection automatique"));
    }
    EXPECT_EQ(masks()[0].type, engine::LocalMask::Type::Radial) << "a shape mask is never overwritten";
    EXPECT_EQ(rendus, 4);
}

TEST_F(OutilMasquesListe, AReorderIsAPermutationAndTheFoldsFollowIt) {
    for (int i = 0; i < 3; ++i) outil.addMask(engine::LocalMask::Type::Luminance);
    outil.renameMask(0, QStringLiteral("a"));
    outil.renameMask(1, QStringLiteral("b"));
    outil.renameMask(2, QStringLiteral("c"));
    // Passing false folds the mask: its index is then expected in masquesReplies after the
    // reorder.
    outil.noterRepliMasque(0, false);
    // Adding masks left the last one selected. Mask 0 is chosen so that the reorder has to move
    // both the selection and the fold.
    outil.selectMask(0);
    const qsizetype pas = validations.size();

    // In turn: too short for three masks, 0 given twice, 3 past the end, and a negative index.
    // Each must leave the names and the step count untouched.
    const QList<QList<int>> refusees = {{0, 1}, {0, 0, 1}, {0, 1, 3}, {-1, 0, 1}};
    for (const QList<int>& ordre : refusees) {
        SCOPED_TRACE(ordre.size());
        EXPECT_FALSE(outil.reorderMasks(ordre));
    }
    EXPECT_EQ(noms(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(validations.size(), pas);

    // The order lists old indices by new position, the reverse of the remapper table. {2, 0, 1}
    // puts old mask 2 first, giving c, a, b; read the other way it would give b, c, a.
    ASSERT_TRUE(outil.reorderMasks({2, 0, 1}));
    EXPECT_EQ(noms(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(outil.selectionne(), 1) << "the selected mask stays selected";
    EXPECT_EQ(outil.masquesReplies(), QSet<int>{1}) << "the folded mask's fold moves with it";
    // The folds are also stored in the settings under the photo's id, so the stored index must
    // follow the reorder too.
    EXPECT_EQ(QSettings().value(QStringLiteral("masques/replies/%1").arg(r.id)).toString(), QStringLiteral("1"));
    EXPECT_EQ(validations.size(), pas + 1);
}

TEST_F(OutilMasquesListe, WithoutACanvasTheFrameIsEmptyAndNoPointMaps) {
    // Adding the mask also selects it and turns the mode on, so the refusals below come from the
    // missing canvas and not from a missing mask.
    outil.addMask(engine::LocalMask::Type::Linear);
    EXPECT_TRUE(outil.maskTargetRect().isEmpty());
    QPointF uv;
    EXPECT_FALSE(outil.pointMasqueNormalise(QPointF(10, 10), &uv));
    EXPECT_FALSE(outil.appuyerMasque(QPointF(10, 10)));
    EXPECT_FALSE(outil.rasterizeMaskField(QSize(16, 16)).isNull()) << "a field needs no canvas";
}

TEST_F(OutilMasquesListe, WhileTheOwnerFillsItsControlsASelectionIsRefused) {
    outil.addMask(engine::LocalMask::Type::Radial);
    outil.addMask(engine::LocalMask::Type::Radial);
    // The second add left mask 1 selected. While the flag is up selectMask(0) changes nothing, and
    // the same call takes effect once it is down.
    synchronisation = true;
    outil.selectMask(0);
    EXPECT_EQ(outil.selectionne(), 1);
    synchronisation = false;
    outil.selectMask(0);
    EXPECT_EQ(outil.selectionne(), 0);
}

}  // namespace
}  // namespace vantorel
