// Delete and Backspace through the tool registry, on the tools alone: the
// generative fill's painted mask is cleared first, then the heal tool's
// selected spot is removed; a tool off, nothing selected or painted, or
// another key leaves the key to the next one.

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

// Puts both tools in one registry and sends it keys; registre.touche returns the tool that took
// the key, or null. The setup gives the session a photo with three heal spots, and the tests
// follow their count in the session's parameters, so a removal is seen where it is stored and not
// in the tool. The registry is declared last, hence destroyed before the tools whose addresses it
// was given.
class ToucheSupprimer : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        engine::DevelopParams p;
        for (double rayon : {0.02, 0.05, 0.08}) {
            engine::HealSpot s;
            s.radius = rayon;
            p.heals.push_back(s);
        }
        r = photo(*c, dossier.file("a.dng"), engine::toJson(p));
        session.setPhoto(r);
        // The target covers x from 100 to 300 and y from 50 to 150, so the presses at (150, 80)
        // below land inside it.
        remplissage.poserCible([] { return QRectF(100, 50, 200, 100); });
        remplissage.poserCalcul([] { return false; });
        // The fill is added before the heal tool, and it is the one that takes Delete when both
        // have something to remove.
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

TEST_F(ToucheSupprimer, TheHealToolTakesTheKeyOnlyWithASelectedSpot) {
    struct Cas {
        bool actif;
        int selection;
        int touche;
        bool prise;
    };
    // The rows share one session. The four refused ones leave three spots, the Delete row removes
    // index 1 and leaves two, and the Backspace row removes index 0 and leaves one.
    const Cas cas[] = {
        {false, 1, Qt::Key_Delete, false}, {true, -1, Qt::Key_Delete, false}, {true, 1, Qt::Key_Escape, false},
        {true, 1, Qt::Key_X, false},       {true, 1, Qt::Key_Delete, true},    {true, 0, Qt::Key_Backspace, true},
    };
    size_t attendus = spots();
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.actif << " " << k.selection << " " << k.touche);
        // Both are set again for each row, so no row depends on the selection that a removal left
        // behind.
        correcteur.poserActif(k.actif);
        correcteur.selectionner(k.selection);
        OutilDeveloppement* preneur = registre.touche(k.touche, Qt::NoModifier);
        EXPECT_EQ(preneur, k.prise ? static_cast<OutilDeveloppement*>(&correcteur) : nullptr);
        if (k.prise) --attendus;
        EXPECT_EQ(spots(), attendus);
    }
    EXPECT_EQ(attendus, 1u);
}

TEST_F(ToucheSupprimer, ThePaintedFillMaskGoesBeforeTheSelectedSpot) {
    remplissage.poserActif(true);
    correcteur.poserActif(true);
    correcteur.selectionner(0);
    // A press and a release at one point are enough to paint a mask, no move is needed.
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
    // The heal tool is still active here; with no spot selected it refuses the key too, so the
    // null answer shows that both tools let it pass.
    correcteur.selectionner(-1);
    EXPECT_EQ(registre.touche(Qt::Key_Delete, Qt::NoModifier), nullptr);
    EXPECT_TRUE(remplissage.masquePeint());
}

}  // namespace
}  // namespace vantorel
