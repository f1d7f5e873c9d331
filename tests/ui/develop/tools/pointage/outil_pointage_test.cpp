// The pointing tool without the view: its refusals shown in the hint, the
// buttons and hint following the masks tool's armed kind, and the click
// (one per arming, only inside the masks' target) that starts the landscape
// analysis at the point's place.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <vector>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {
namespace {

// One recorded request for an analysis. The place u, v is a fraction of the masks' target, and it
// matters only when auPoint is true. The link fills the fields by position, so their order must
// match its arguments.
struct Lancement {
    ai::ClasseSemantique classe;
    bool auPoint;
    double u, v;
};

// Builds the few widgets the tool updates and links it to real masks, selection and cutout tools.
// No photo is opened here, since the first refusal test needs a session without one.
class OutilPointageTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        // The label and the buttons belong to vue, which deletes them. The links pass only vue, so
        // the object names are what identifies these widgets to the tool.
        info = new QLabel(&vue);
        info->setObjectName(QStringLiteral("maskPointageInfo"));
        // The order matters: coches() turns a button's place into a kind by adding 1, so the
        // second button, the sky's, has to match the value of Ciel.
        for (const char* nom : {"maskSujetBtn", "maskCielBtn", "maskArrierePlanBtn", "maskFaceBtn", "maskPaysageBtn"}) {
            auto* b = new QPushButton(&vue);
            b->setObjectName(QLatin1String(nom));
            b->setCheckable(true);
            boutons.push_back(b);
        }
        OutilPointage::Liens l;
        l.vue = &vue;
        l.masques = &masques;
        l.selections = &selections;
        l.detourage = &detourage;
        // The target covers x from 100 to 299 and y from 50 to 149. The positions clicked in the
        // tests are chosen around these edges.
        l.cibleMasques = [] { return QRect(100, 50, 200, 100); };
        // The identity keeps canvas and mask coordinates the same, so the expected fractions can
        // be worked out from the click alone.
        l.versRepereMasques = [](const QPointF& p) { return p; };
        l.lancerSelectionSemantique = [this](ai::ClasseSemantique classe, bool auPoint, double u, double v) {
            lancements.push_back({classe, auPoint, u, v});
        };
        outil.poserLiens(std::move(l));
    }
    // Lists the kinds whose buttons are checked, not just the first one, so a button left checked
    // from an earlier kind makes the comparison fail.
    std::vector<int> coches() const {
        std::vector<int> v;
        for (int i = 0; i < int(boutons.size()); ++i)
            if (boutons[size_t(i)]->isChecked()) v.push_back(i + 1);
        return v;
    }
    static GesteToile clic(QPointF p, Qt::MouseButton b = Qt::LeftButton) { return {p, b, b, Qt::NoModifier}; }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    QWidget vue;
    QLabel* info = nullptr;
    std::vector<QAbstractButton*> boutons;
    OutilMasques masques{session};
    OutilSelectionsIA selections{session};
    OutilDetourage detourage{ContexteOutil{session}};
    OutilPointage outil{ContexteOutil{session}, nullptr};
    std::vector<Lancement> lancements;
};

TEST_F(OutilPointageTest, ArmingIsRefusedWithItsReasonWithoutAPhotoOrARender) {
    struct Cas {
        const char* nom;
        bool photo;
        QString raison;
    } const cas[] = {
        {"no photo", false, QStringLiteral("Ouvrez d'abord une photo.")},
        {"no render", true, QStringLiteral("Attendez le premier rendu de la photo, puis choisissez le masque.")},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        if (k.photo) session.setPhoto(r);
        for (OutilPointage::Genre g : {OutilPointage::Sujet, OutilPointage::Ciel, OutilPointage::ElementPaysage}) {
            // The hint is emptied before each attempt, so the text found afterwards was written by
            // this call and not by the previous kind.
            info->clear();
            outil.armer(g);
            EXPECT_EQ(outil.genre(), OutilPointage::Aucun);
            EXPECT_EQ(info->text(), k.raison);
            EXPECT_TRUE(coches().empty());
        }
    }
}

TEST_F(OutilPointageTest, TheButtonsAndTheHintFollowTheArmedKind) {
    session.setPhoto(r);
    masques.armerPointage(OutilPointage::Ciel);
    // The signal is sent by hand after arming. No signal is sent after annulerPointage() further
    // down, so cancelling has to bring the buttons and the hint up to date by itself.
    emit masques.pointageChange();
    EXPECT_EQ(coches(), std::vector<int>{OutilPointage::Ciel});
    EXPECT_EQ(info->text(), QStringLiteral("Cliquez sur le ciel dans la photo. Échap pour annuler."));
    masques.armerPointage(OutilPointage::Personne);
    emit masques.pointageChange();
    EXPECT_EQ(coches(), std::vector<int>{OutilPointage::Personne});
    EXPECT_EQ(info->text(), QStringLiteral("Cliquez sur une personne dans la photo. Échap pour annuler."));
    masques.annulerPointage();
    EXPECT_TRUE(coches().empty());
    EXPECT_TRUE(info->text().isEmpty());
}

TEST_F(OutilPointageTest, TheClickStartsOneAnalysisInsideTheTargetAndDisarms) {
    session.setPhoto(r);
    EXPECT_FALSE(outil.appuyerToile(clic({150, 100}))) << "nothing armed";
    // Armed through the masks tool because outil.armer() would refuse: this session has a photo
    // but no render.
    masques.armerPointage(OutilPointage::ElementPaysage);
    EXPECT_FALSE(outil.appuyerToile(clic({150, 100}, Qt::RightButton)));
    // The point (20, 20) lies left of and above the target. The press is still taken, so it cannot
    // fall through to another tool, but nothing starts and the user can try again.
    EXPECT_TRUE(outil.appuyerToile(clic({20, 20}))) << "the click is the tool's even off the target";
    EXPECT_TRUE(lancements.empty());
    EXPECT_EQ(outil.genre(), OutilPointage::ElementPaysage) << "a click off the target keeps the arming";

    // The place is measured from the target's corner: (150 - 100) / 200 = 0.25 and (125 - 50) /
    // 100 = 0.75.
    EXPECT_TRUE(outil.appuyerToile(clic({150, 125})));
    ASSERT_EQ(lancements.size(), 1u);
    EXPECT_TRUE(lancements[0].auPoint);
    EXPECT_DOUBLE_EQ(lancements[0].u, 0.25);
    EXPECT_DOUBLE_EQ(lancements[0].v, 0.75);
    EXPECT_EQ(outil.genre(), OutilPointage::Aucun) << "one click per arming";
    // The same click again is not taken, as the first one used up the arming.
    EXPECT_FALSE(outil.appuyerToile(clic({150, 125})));

    masques.armerPointage(OutilPointage::Ciel);
    // The last pixel inside the target: 100 + 200 - 1 = 299 and 50 + 100 - 1 = 149.
    EXPECT_TRUE(outil.appuyerToile(clic({299, 149})));
    ASSERT_EQ(lancements.size(), 2u);
    EXPECT_EQ(lancements[1].classe, ai::ClasseSemantique::Ciel);
    EXPECT_FALSE(lancements[1].auPoint) << "the sky is the whole photo's";
}

TEST_F(OutilPointageTest, WithoutItsLinksItTakesNothing) {
    OutilPointage seul{ContexteOutil{session}, nullptr};
    session.setPhoto(r);
    masques.armerPointage(OutilPointage::Sujet);
    // The armed kind is kept by the masks tool. A tool that was never linked to it reads Aucun
    // although a kind is armed there, and its own armer() cannot replace that kind.
    EXPECT_EQ(seul.genre(), OutilPointage::Aucun);
    EXPECT_FALSE(seul.appuyerToile(clic({150, 100})));
    seul.armer(OutilPointage::Ciel);
    EXPECT_EQ(masques.pointage(), OutilPointage::Sujet);
}

}  // namespace
}  // namespace vantorel
