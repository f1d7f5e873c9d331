// Keys and wheel turns through the tool registry, on the tools alone: Delete
// and Backspace clear the generative fill's painted mask first, then remove
// the heal tool's selected spot; the wheel steps the fill's brush first, then
// resizes the selected spot or the heal brush; a tool off, nothing selected
// or painted, another key or Ctrl leaves the event to the next one.

#include <vector>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/outil_developpement.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"

namespace vantorel {
namespace {

// Both tools are registered as pointers to members and work on the one session. The session is
// declared before them and the registry after, so the registry is destroyed first and the session
// outlives the tools.
class EntreeRegistre : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        engine::DevelopParams p;
        // Three different radii give each test spots to remove, and the first one, 0.02, is the
        // starting point of the wheel test.
        for (double rayon : {0.02, 0.05, 0.08}) {
            engine::HealSpot s;
            s.radius = rayon;
            p.heals.push_back(s);
        }
        r = photo(*c, dossier.file("a.dng"), engine::toJson(p));
        session.setPhoto(r);
        remplissage.poserCible([] { return QRectF(100, 50, 200, 100); });
        remplissage.poserCalcul([] { return false; });
        // The order of registration is the order in which the tools are offered an event, so the
        // fill must be added before the heal tool for the priorities tested below.
        registre.ajouter(&remplissage);
        registre.ajouter(&correcteur);
    }
    size_t spots() const { return session.params().heals.size(); }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilRemplissageGeneratif remplissage{session};
    OutilCorrecteur correcteur{session};
    RegistreOutils registre;
};

TEST_F(EntreeRegistre, TheHealToolTakesTheKeyOnlyWithASelectedSpot) {
    struct Cas {
        bool actif;
        int selection;
        int touche;
        bool prise;
    };
    // A selection of -1 means no spot. The rows share one session, so removals add up: the fifth
    // row removes index 1 of three spots, the sixth index 0 of the two left.
    const Cas cas[] = {
        {false, 1, Qt::Key_Delete, false}, {true, -1, Qt::Key_Delete, false}, {true, 1, Qt::Key_Escape, false},
        {true, 1, Qt::Key_X, false},       {true, 1, Qt::Key_Delete, true},    {true, 0, Qt::Key_Backspace, true},
    };
    size_t attendus = spots();
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.actif << " " << k.selection << " " << k.touche);
        correcteur.poserActif(k.actif);
        correcteur.selectionner(k.selection);
        // The registry returns the tool that took the key, or null when none did, so both the
        // taker and the effect on the spots can be checked.
        OutilDeveloppement* preneur = registre.touche(k.touche, Qt::NoModifier);
        EXPECT_EQ(preneur, k.prise ? static_cast<OutilDeveloppement*>(&correcteur) : nullptr);
        if (k.prise) --attendus;
        EXPECT_EQ(spots(), attendus);
    }
    EXPECT_EQ(attendus, 1u);
}

TEST_F(EntreeRegistre, ThePaintedFillMaskGoesBeforeTheSelectedSpot) {
    // Both tools are on and both have something to delete, so only the registry's order decides
    // which one acts.
    remplissage.poserActif(true);
    correcteur.poserActif(true);
    correcteur.selectionner(0);
    // The point lies inside the target rectangle given in SetUp, x 100 to 300 and y 50 to 150, so
    // a press and a release leave a painted stroke.
    remplissage.appuyer(QPointF(150, 80));
    remplissage.relacher();
    ASSERT_TRUE(remplissage.masquePeint());

    EXPECT_EQ(registre.touche(Qt::Key_Delete, Qt::NoModifier), &remplissage);
    EXPECT_FALSE(remplissage.masquePeint());
    EXPECT_EQ(spots(), 3u) << "the spot waits for the next press";
    EXPECT_EQ(registre.touche(Qt::Key_Backspace, Qt::NoModifier), &correcteur);
    EXPECT_EQ(spots(), 2u);

    // The fill off keeps its strokes from the key.
    remplissage.appuyer(QPointF(150, 80));
    remplissage.relacher();
    remplissage.poserActif(false);
    // The heal tool is still on and would take the key if a spot were selected. Without a
    // selection, a null result shows that both tools declined.
    correcteur.selectionner(-1);
    EXPECT_EQ(registre.touche(Qt::Key_Delete, Qt::NoModifier), nullptr);
    EXPECT_TRUE(remplissage.masquePeint());
}

TEST_F(EntreeRegistre, TheWheelStepsTheFillBrushThenResizesTheSpotOrTheHealBrush) {
    EXPECT_EQ(registre.tourner(1, Qt::NoModifier), nullptr) << "no tool on";
    correcteur.poserActif(true);
    correcteur.selectionner(0);
    struct Cas {
        int sens;
        Qt::KeyboardModifiers mods;
        bool prise;
        double rayon;
    };
    // Each row starts from the radius the former one left. A plain turn moves it by 0.006 and one
    // with Alt by 0.001: 0.020, 0.026, 0.027, 0.026. Ctrl changes nothing, and the last plain turn
    // returns to 0.020.
    const Cas cas[] = {
        {1, Qt::NoModifier, true, 0.026},     {1, Qt::AltModifier, true, 0.027},
        {-1, Qt::AltModifier, true, 0.026},   {1, Qt::ControlModifier, false, 0.026},
        {-1, Qt::NoModifier, true, 0.020},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.sens << " " << int(k.mods));
        OutilDeveloppement* preneur = registre.tourner(k.sens, k.mods);
        EXPECT_EQ(preneur, k.prise ? static_cast<OutilDeveloppement*>(&correcteur) : nullptr);
        // The tolerance absorbs the rounding of repeated additions and subtractions.
        EXPECT_NEAR(session.params().heals.front().radius, k.rayon, 1e-12);
    }

    // Nothing selected: the heal brush, within its bounds.
    correcteur.selectionner(-1);
    const double taille = correcteur.taille();
    EXPECT_EQ(registre.tourner(1, Qt::NoModifier), &correcteur);
    EXPECT_NEAR(correcteur.taille(), taille + 0.006, 1e-12);
    // A hundred steps of 0.006 add up to 0.6, more than enough to reach the lower bound, where the
    // size must stop at 0.001 instead of passing zero.
    for (int i = 0; i < 100; ++i) registre.tourner(-1, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(correcteur.taille(), 0.001);
    EXPECT_NEAR(session.params().heals.front().radius, 0.020, 1e-12) << "the spots stay";

    // The fill, before heal in the registry, takes the turn.
    remplissage.poserActif(true);
    // The heal tool stays on, so its unchanged size below proves that a turn goes to one tool
    // only.
    const double rayon = remplissage.rayon();
    EXPECT_EQ(registre.tourner(1, Qt::NoModifier), &remplissage);
    EXPECT_GT(remplissage.rayon(), rayon);
    EXPECT_DOUBLE_EQ(correcteur.taille(), 0.001);
    // With both tools on, neither may take a turn with Ctrl, so the null result leaves it free for
    // zooming.
    EXPECT_EQ(registre.tourner(1, Qt::ControlModifier), nullptr) << "Ctrl zooms";
}

}  // namespace
}  // namespace vantorel
