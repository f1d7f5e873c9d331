// The cursor tools' rules and the tool rail on the tools alone, without the
// view: one picker armed at a time, the hand leaving every mode, which tool
// owns the pointer and its cursor, heal mode opened from the heal page, the
// annotation mode refused without a photo; the rail's pages and the tool
// kept waiting while a geometry change settles.

#include <QSignalSpy>
#include <QStringList>
#include <QStackedWidget>
#include <QWidget>

#include <functional>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/shell/widgets/tool_rail.h"

namespace vantorel {
namespace {

// Exercises the pointer tools through one fixture that owns every tool as a plain object over a
// single DevelopSession, then hands them to OutilsCurseur or RailOutils as a struct of pointers.
// The callbacks a view would supply are lambdas that count calls or store the requested page. A
// test therefore reads results in the tools' own flags, in those counters and in the cursor shape
// of a bare QWidget. The rail tests add a seven-page stack and a module string the rail reads and
// writes through its hooks. Crop and annotation modes are refused until the session has been given
// a photo.
class OutilsCurseurTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        // The base fixture has to be set up first: the catalogue and the folder behind dossier are
        // used on the very next lines.
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        // The record is only prepared here. The session gets it when a test calls setPhoto, which
        // is what lets the refusals without a photo be checked.
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        // The lambdas read the fixture's members at each call, so a test can flip zoome between
        // two choices and the next cursor follows it.
        curseurs.poserLiens({.hote = &hote,
                             .zoomeAuDelaAjuste = [this] { return zoome; },
                             .entrerRecadrage = [this] { ++entreesRecadrage; },
                             .quitterRecadrage = [this] { ++sortiesRecadrage; },
                             .terminerPages = [this] { ++pagesFaites; },
                             .choisirPage = [this](const QString& id) { pageChoisie = id; }});
    }
    // Each picker flag adds 0 or 1, while outilCible() is a number and counts once for any nonzero
    // value. With "tsl" armed it is 2, and the sum is still 1.
    int armees() const {
        return int(pipettes.blancs()) + int(pipettes.ciblee()) + int(pipettes.harmonisation()) +
               int(pipettes.negatif()) + int(pipettes.outilCible() != 0);
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    // Declared ahead of the tools because each one takes it by reference in its constructor.
    // Members die in reverse order, so the session also outlives them.
    DevelopSession session;
    DevelopCanvas toile;
    QWidget hote;
    OutilPipettes pipettes{session};
    OutilRecadrage recadrage{session};
    OutilCorrecteur correcteur{session};
    OutilRemplissageGeneratif remplissage{session};
    OutilMasques masques{session};
    OutilAnnotations annotations{session};
    OutilSelectionsIA selections{session};
    OutilAvantApres avantApres{session};
    // The pointers are positional and refer to the members above, so this struct has to stay below
    // the tools, and curseurs below it in turn.
    OutilsCurseur::Outils outils{&pipettes, &recadrage, &correcteur, &remplissage, &masques,
                                 &annotations, &selections, &toile, &avantApres};
    OutilsCurseur curseurs{outils};
    // Answers the zoomeAuDelaAjuste callback. It decides whether the resting cursor is an open
    // hand or an arrow.
    bool zoome = false;
    int entreesRecadrage = 0, sortiesRecadrage = 0, pagesFaites = 0;
    QString pageChoisie;
};

// No picker is disarmed between two cases, so from the second one on a sum of 1 shows that arming
// the new kind dropped the previous one.
TEST_F(OutilsCurseurTest, ArmingAPickerKindDisarmsTheOthers) {
    struct Cas {
        const char* sorte;
        std::function<bool(const OutilPipettes&)> armee;
    };
    // "wb" comes twice: first with nothing armed, then right after "tsl", which covers the way
    // back from a targeted tool to a plain picker.
    const Cas cas[] = {
        {"wb", [](const OutilPipettes& p) { return p.blancs(); }},
        {"harmonisation", [](const OutilPipettes& p) { return p.harmonisation(); }},
        {"negatif", [](const OutilPipettes& p) { return p.negatif(); }},
        {"tsl", [](const OutilPipettes& p) { return p.outilCible() == 2; }},
        {"wb", [](const OutilPipettes& p) { return p.blancs(); }},
    };
    // The spy is never cleared, so last() is the announcement of the latest change. The emptiness
    // check in the loop is an ASSERT because last() on an empty list is invalid.
    QSignalSpy annonces(&curseurs, &OutilsCurseur::outilChange);
    for (const Cas& k : cas) {
        curseurs.armerPipette(QString::fromLatin1(k.sorte));
        EXPECT_TRUE(k.armee(pipettes)) << k.sorte;
        EXPECT_EQ(armees(), 1) << k.sorte;
        EXPECT_EQ(pipettes.dernierePipette(), QString::fromLatin1(k.sorte));
        EXPECT_EQ(curseurs.outil(), QStringLiteral("pipette")) << k.sorte;
        EXPECT_TRUE(curseurs.pipetteArmee()) << k.sorte;
        EXPECT_EQ(hote.cursor().shape(), Qt::CrossCursor) << k.sorte;
        ASSERT_FALSE(annonces.isEmpty());
        EXPECT_EQ(annonces.last().at(0).toString(), QStringLiteral("pipette"));
    }
    // The targeted picker from the white-balance one, then off again.
    curseurs.basculerCiblee();
    // The loop ended with "wb" armed, so this toggle both arms the targeted picker and drops the
    // white one. The second toggle finds it armed and turns it off.
    EXPECT_TRUE(pipettes.ciblee());
    EXPECT_FALSE(pipettes.blancs());
    EXPECT_EQ(armees(), 1);
    curseurs.basculerCiblee();
    EXPECT_EQ(armees(), 0);
    // The arrow is expected because zoome is still false. Past the fit, the resting cursor would
    // be the open hand.
    EXPECT_EQ(hote.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(curseurs.outil(), QStringLiteral("select"));
}

TEST_F(OutilsCurseurTest, TheHandLeavesEveryModeAndSelectRestsTheCursor) {
    curseurs.armerPipette(QStringLiteral("wb"));
    // The flags are set on the tools directly, not through curseurs, so the armed picker is not
    // dropped and three modes are on at once for the hand to clear.
    correcteur.poserActif(true);
    masques.poserModeActif(true);
    // pipetteArmee() is not the picker's own flag: the white picker is still armed here, yet the
    // answer is false while heal or masks is active.
    EXPECT_FALSE(curseurs.pipetteArmee()) << "heal and masks keep the pointer";
    EXPECT_TRUE(curseurs.armesSansPipette());
    QSignalSpy annonces(&curseurs, &OutilsCurseur::outilChange);
    // Arming the picker may already have called the quitterRecadrage callback, so the count is
    // taken now and only an increase is asked for.
    const int sorties = sortiesRecadrage;

    // This one choice has to clear the picker, heal and masks, and also call the crop exit, even
    // though the crop tool was never active in this test.
    curseurs.choisirOutil(QStringLiteral("hand"));
    EXPECT_EQ(armees(), 0);
    EXPECT_FALSE(correcteur.actif());
    EXPECT_FALSE(masques.modeActif());
    EXPECT_GT(sortiesRecadrage, sorties);
    EXPECT_TRUE(toile.outilMain());
    EXPECT_EQ(curseurs.outil(), QStringLiteral("hand"));
    EXPECT_EQ(hote.cursor().shape(), Qt::OpenHandCursor);
    ASSERT_FALSE(annonces.isEmpty());
    EXPECT_EQ(annonces.last().at(0).toString(), QStringLiteral("hand"));

    // Selecting drops the hand; the resting cursor is a hand only when zoomed
    // past the fit.
    for (bool z : {false, true}) {
        // Set before the choice, since the cursor is worked out during choisirOutil. With z true
        // the shape is an open hand although outilMain() is false.
        zoome = z;
        curseurs.choisirOutil(QStringLiteral("select"));
        EXPECT_FALSE(toile.outilMain());
        EXPECT_EQ(curseurs.outil(), QStringLiteral("select"));
        EXPECT_EQ(hote.cursor().shape(), z ? Qt::OpenHandCursor : Qt::ArrowCursor) << z;
    }
    // "pipette" re-arms the last kind, a second time disarms it.
    curseurs.choisirOutil(QStringLiteral("pipette"));
    // The last kind survives being disarmed by the hand and by select: it is still the "wb" armed
    // at the start of the test.
    EXPECT_TRUE(pipettes.blancs());
    curseurs.choisirOutil(QStringLiteral("pipette"));
    EXPECT_EQ(armees(), 0);
}

TEST_F(OutilsCurseurTest, HealOpensFromTheHealPageAndTheCropChoiceAsksTheView) {
    // The value held by the heal page, which entering heal mode must carry over into
    // outilRetouche.
    correcteur.page().outilCorrecteur = 1;
    curseurs.armerPipette(QStringLiteral("wb"));
    curseurs.choisirOutil(QStringLiteral("heal"));
    EXPECT_TRUE(correcteur.actif());
    EXPECT_EQ(correcteur.page().outilRetouche, correcteur.page().outilCorrecteur);
    EXPECT_GT(pagesFaites, 0) << "the tool pages are made first";
    // Two questions with different answers while a picker and heal are both on: pipetteArmee()
    // gives the pointer to heal, whereas outil() names the picker first.
    EXPECT_FALSE(curseurs.pipetteArmee());
    EXPECT_EQ(curseurs.outil(), QStringLiteral("pipette")) << "an armed picker still names the cursor";
    // Disarming the pickers leaves heal mode on, so outil() falls through to "heal".
    curseurs.desarmerPipettes();
    EXPECT_EQ(curseurs.outil(), QStringLiteral("heal"));
    curseurs.quitterCorrecteur();
    EXPECT_FALSE(correcteur.actif());

    curseurs.choisirOutil(QStringLiteral("crop"));
    // Choosing "crop" goes through the entrerRecadrage callback, which only counts here. The
    // method of the same name on curseurs is what activates the crop tool.
    EXPECT_EQ(entreesRecadrage, 1);
}

TEST_F(OutilsCurseurTest, AnnotationModeNeedsAPhotoAndLeavesTheOtherModes) {
    // The hand is on before the refused attempt, so its going shows that the other modes are left
    // before the photo is looked for.
    toile.poserOutilMain(true);
    curseurs.entrerAnnotations();
    EXPECT_FALSE(annotations.actif());
    EXPECT_FALSE(toile.outilMain()) << "the hand goes even when refused";

    // Same call as above, now with a photo. The picker and the masks mode are turned on first so
    // that entering has something to clear.
    session.setPhoto(r);
    curseurs.armerPipette(QStringLiteral("wb"));
    masques.poserModeActif(true);
    curseurs.entrerAnnotations();
    EXPECT_TRUE(annotations.actif());
    EXPECT_FALSE(pipettes.blancs());
    EXPECT_FALSE(masques.modeActif());
    EXPECT_EQ(hote.cursor().shape(), Qt::CrossCursor);
    curseurs.quitterAnnotations(false);
    EXPECT_FALSE(annotations.actif());
    // The picker was dropped on entry and not restored on exit, so the cursor goes back to the
    // resting arrow and not to the cross.
    EXPECT_EQ(hote.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(OutilsCurseurTest, MasksModeNeedsAMaskAndLeavesCropHealAndTheWhitePicker) {
    session.setPhoto(r);
    struct Cas {
        int masques;
        bool modeAttendu;
    };
    // The order matters because both cases share the fixture. Without masks the mode stays off, so
    // the second call enters it, and the case with two masks leaves it on for the toggle after the
    // loop.
    for (const Cas& cas : {Cas{0, false}, Cas{2, true}}) {
        session.params().masks.resize(size_t(cas.masques));
        // -1 stands for no selected mask. With two masks the toggle then picks index 0, and with
        // none it stays at -1.
        masques.selectionner(-1);
        correcteur.poserActif(true);
        curseurs.armerPipette(QStringLiteral("wb"));
        // Cleared on each pass, or the "masks" left by the first case would satisfy the check of
        // the second.
        pageChoisie.clear();
        const int sorties = sortiesRecadrage;

        curseurs.basculerMasques();
        EXPECT_EQ(masques.modeActif(), cas.modeAttendu) << cas.masques;
        EXPECT_FALSE(correcteur.actif()) << cas.masques;
        EXPECT_FALSE(pipettes.blancs()) << cas.masques;
        EXPECT_GT(sortiesRecadrage, sorties) << "crop mode is left first";
        // The page is asked for even when the mode is refused for want of a mask.
        EXPECT_EQ(pageChoisie, QStringLiteral("masks")) << cas.masques;
        EXPECT_EQ(masques.selectionne(), cas.modeAttendu ? 0 : -1) << "the first mask is picked when none is";
    }
    // A second toggle leaves the mode and shows the edit page.
    QSignalSpy pages(&masques, &OutilMasques::pageDemandee);
    // Leaving asks for its page through the masks tool's own pageDemandee signal, whereas entering
    // used the choisirPage callback. That is why a spy is needed here.
    curseurs.basculerMasques();
    EXPECT_FALSE(masques.modeActif());
    ASSERT_FALSE(pages.isEmpty());
    EXPECT_EQ(pages.last().at(0).toString(), QStringLiteral("edit"));
}

TEST_F(OutilsCurseurTest, CropModeNeedsAPhotoAndDropsTheOtherModesFlags) {
    toile.poserOutilMain(true);
    curseurs.entrerRecadrage();
    EXPECT_FALSE(recadrage.actif()) << "no photo";
    EXPECT_FALSE(toile.outilMain()) << "the hand goes even when refused";
    // Exactly one call, made although the mode is then refused: the pages are built before the
    // photo is checked.
    EXPECT_EQ(pagesFaites, 1) << "the tool pages are made first";

    session.setPhoto(r);
    session.params().masks.resize(1);
    masques.poserModeActif(true);
    correcteur.poserActif(true);
    curseurs.armerPipette(QStringLiteral("wb"));
    avantApres.poserActif(true);
    // A nonzero mode is set so that the 0 read after entering crop is a reset and not just the
    // starting value.
    avantApres.poserMode(2);
    QSignalSpy annonces(&curseurs, &OutilsCurseur::outilChange);
    curseurs.entrerRecadrage();
    EXPECT_TRUE(recadrage.actif());
    EXPECT_FALSE(masques.modeActif());
    EXPECT_FALSE(correcteur.actif());
    EXPECT_FALSE(pipettes.blancs());
    EXPECT_FALSE(avantApres.actif());
    EXPECT_EQ(avantApres.mode(), 0);
    // The draft is compared with the whole geometry, not one field, since crop mode edits this
    // copy and not the settings themselves.
    EXPECT_EQ(recadrage.brouillon(), session.params().geometry) << "the draft starts from the settings";
    ASSERT_FALSE(annonces.isEmpty());
    EXPECT_EQ(annonces.last().at(0).toString(), QStringLiteral("crop"));

    // Entering again changes nothing.
    recadrage.brouillon().quarterTurns = 1;
    // The draft now differs from the settings by one quarter turn. Had the second entry started
    // afresh, the settings' geometry would have been copied over it and the 1 lost.
    curseurs.entrerRecadrage();
    EXPECT_EQ(recadrage.brouillon().quarterTurns, 1);
}

TEST_F(OutilsCurseurTest, TheRailShowsEachToolsPageAndKeepsAToolWaitingForTheGeometry) {
    // The rail is given the same tool pointers and reaches its cursor tools through
    // rail.curseurs(), so the fixture's curseurs object takes no part in this test.
    RailOutils rail(outils);
    QStackedWidget pile;
    // The indexes 0 to 6 must exist for the pages checked below, since QStackedWidget ignores an
    // index out of range. The stack becomes the parent of each page and deletes it.
    for (int i = 0; i < 7; ++i) pile.addWidget(new QWidget);
    QString module = QStringLiteral("edit");
    bool geometrie = false, presetsMontres = false;
    // The hooks capture the locals by reference: the rail moves module itself, and the test steers
    // it by changing geometrie between two calls.
    rail.poserLiens({.hote = &hote,
                     .afficherPresets = [&](bool visible) { presetsMontres = visible; },
                     .moduleActif = [&] { return module; },
                     .poserModuleActif = [&](const QString& id) { module = id; },
                     .pages = [&] { return &pile; },
                     .geometrieEnCours = [&] { return geometrie; }});
    const QStringList ordre = {QStringLiteral("presets"), QStringLiteral("edit"),    QStringLiteral("crop"),
                               QStringLiteral("heal"),    QStringLiteral("masks"),   QStringLiteral("history"),
                               QStringLiteral("export")};
    ToolRail* widget = rail.installer(&hote, ordre, QStringLiteral("edit"));
    ASSERT_EQ(widget, rail.rail());
    EXPECT_EQ(widget->objectName(), QStringLiteral("barreModules"));

    // marque is the button lit on the rail, which can differ from the tool's id. "genfill" shows
    // page 2 and lights "heal", while the active module is still recorded as "genfill".
    struct Cas {
        const char* id;
        int page;
        const char* marque;
    };
    // "edit" comes last on purpose of the checks that follow: they expect the module to be "edit"
    // and the stack to be on page 0.
    for (const Cas& k : {Cas{"crop", 1, "crop"}, Cas{"heal", 2, "heal"}, Cas{"genfill", 2, "heal"},
                         Cas{"masks", 3, "masks"}, Cas{"history", 4, "history"}, Cas{"export", 6, "export"},
                         Cas{"edit", 0, "edit"}}) {
        EXPECT_EQ(RailOutils::page(QString::fromLatin1(k.id)), k.page) << k.id;
        rail.montrer(QString::fromLatin1(k.id));
        EXPECT_EQ(pile.currentIndex(), k.page) << k.id;
        EXPECT_EQ(module, QString::fromLatin1(k.id));
        EXPECT_EQ(widget->activeId(), QString::fromLatin1(k.marque)) << k.id;
    }
    // "presets" goes to the afficherPresets hook and changes neither the module nor the stack,
    // although it has a button like the others.
    rail.montrer(QStringLiteral("presets"));
    EXPECT_TRUE(presetsMontres);
    EXPECT_EQ(module, QStringLiteral("edit")) << "the presets column is no page";

    // A tool chosen while the geometry settles waits; crop mode ending drops it.
    geometrie = true;
    masques.poserModeActif(false);
    // With the geometry busy, the choice is only recorded in enAttente() and the stack stays on
    // page 0.
    rail.choisir(QStringLiteral("history"));
    EXPECT_EQ(rail.enAttente(), QStringLiteral("history"));
    EXPECT_EQ(pile.currentIndex(), 0);
    // The waiting tool is dropped before geometrie goes back to false, so the move to page 4 below
    // can only come from the second choice.
    rail.oublierAttente();
    EXPECT_TRUE(rail.enAttente().isEmpty());
    geometrie = false;
    rail.choisir(QStringLiteral("history"));
    EXPECT_EQ(pile.currentIndex(), 4);
    EXPECT_TRUE(rail.enAttente().isEmpty());
}

TEST_F(OutilsCurseurTest, TheRailEntersAndLeavesCropModeWithoutTheView) {
    RailOutils rail(outils);
    QStackedWidget pile;
    for (int i = 0; i < 7; ++i) pile.addWidget(new QWidget);
    QString module = QStringLiteral("edit");
    int rendus = 0, rognees = 0;
    // The presets and geometry hooks are left out of this set, so choisir also has to work when
    // they were not supplied.
    rail.poserLiens({.hote = &hote,
                     .moduleActif = [&] { return module; },
                     .poserModuleActif = [&](const QString& id) { module = id; },
                     .pages = [&] { return &pile; },
                     .rendre = [&] { ++rendus; },
                     .imageRognee = [&] { ++rognees; }});
    rail.installer(&hote, {QStringLiteral("edit"), QStringLiteral("crop"), QStringLiteral("history")},
                   QStringLiteral("edit"));
    // Lets the page requests of the crop tool reach the rail, with no view in between to relay
    // them.
    QObject::connect(&recadrage, &OutilRecadrage::pageDemandee, &rail, &RailOutils::montrer);
    rail.quitterRecadrage(true);
    EXPECT_EQ(rendus, 0) << "nothing to leave outside crop mode";

    session.setPhoto(r);
    rail.choisir(QStringLiteral("crop"));
    ASSERT_TRUE(recadrage.actif());
    EXPECT_EQ(pile.currentIndex(), 1);
    // Placed after crop mode was entered, so first() below is the announcement made on leaving it,
    // "select", whatever the choice of "history" may announce later.
    QSignalSpy annonces(&rail.curseurs(), &OutilsCurseur::outilChange);
    // Another tool leaves crop mode keeping the frame; no image was shown, none is cut.
    rail.choisir(QStringLiteral("history"));
    EXPECT_FALSE(recadrage.actif());
    EXPECT_EQ(rendus, 1);
    EXPECT_EQ(rognees, 0);
    EXPECT_EQ(pile.currentIndex(), 4);
    ASSERT_FALSE(annonces.isEmpty());
    EXPECT_EQ(annonces.first().at(0).toString(), QStringLiteral("select"));

    rail.choisir(QStringLiteral("crop"));
    ASSERT_TRUE(recadrage.actif());
    // Leaving directly, with no other tool chosen, goes back to "edit" on page 0. It asks for a
    // render as well, hence 2 in all.
    rail.quitterRecadrage(false);
    EXPECT_FALSE(recadrage.actif());
    EXPECT_EQ(module, QStringLiteral("edit"));
    EXPECT_EQ(pile.currentIndex(), 0);
    EXPECT_EQ(rendus, 2);
}

}  // namespace
}  // namespace vantorel
