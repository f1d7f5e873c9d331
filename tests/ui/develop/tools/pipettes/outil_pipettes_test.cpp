// The pickers tool on a session, without the view: each switch flips its own
// picker, the target tool toggles by kind and takes no press when off, the
// loupe's mean, and what a photo change clears.

#include <functional>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/shell/widgets/color_loupe.h"

#include <QWidget>

namespace vantorel {
namespace {

// Gives each test a session with a stored photo already open and a pickers tool built on that
// session alone, with no owner widget and no view links.
class OutilPipettesTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        // The catalogue goes in before the photo, which is a record made in that same catalogue
        // with default settings. The write check on the history later reads this record by its id.
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        session.setPhoto(r);
    }
    // Each armed picker adds one, so 1 means exactly one of the four is on. The target tool is not
    // counted, which is why the tests read outilCible() or the return value of armerOutilCible()
    // for it.
    int armees() const {
        return int(outil.blancs()) + int(outil.ciblee()) + int(outil.harmonisation()) + int(outil.negatif());
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    // Declared after the session it refers to, so it is built later and destroyed first.
    OutilPipettes outil{session};
};

TEST_F(OutilPipettesTest, EachSwitchFlipsItsPickerAndTheTargetToolTogglesByKind) {
    EXPECT_FALSE(outil.uneArmee());
    EXPECT_EQ(outil.dernierePipette(), QStringLiteral("wb"));
    struct Cas {
        const char* nom;
        std::function<bool()> basculer;
        std::function<bool()> arme;
    };
    // Each row pairs a switch with the getter that must follow it. The switch returns the new
    // state: true on the first call, false on the second, so every row leaves its picker off for
    // the next one.
    const Cas cas[] = {
        {"blancs", [&] { return outil.basculerBlancs(); }, [&] { return outil.blancs(); }},
        {"ciblee", [&] { return outil.basculerCiblee(); }, [&] { return outil.ciblee(); }},
        {"harmonisation", [&] { return outil.basculerHarmonisation(); }, [&] { return outil.harmonisation(); }},
        {"negatif", [&] { return outil.basculerNegatif(); }, [&] { return outil.negatif(); }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        EXPECT_TRUE(k.basculer());
        EXPECT_TRUE(k.arme());
        EXPECT_EQ(armees(), 1) << "a switch touches its own picker only";
        EXPECT_TRUE(outil.uneArmee());
        EXPECT_FALSE(k.basculer());
        EXPECT_EQ(armees(), 0);
    }

    // The return value is the kind armed after the call, with 0 for off. The calls here run 0 to
    // 1, 1 to 2, then 2 to 0, since only asking for the current kind again turns the tool off.
    EXPECT_EQ(outil.armerOutilCible(1), 1);
    EXPECT_FALSE(outil.uneArmee()) << "the tone-curve tool is no picker";
    EXPECT_EQ(outil.armerOutilCible(2), 2) << "another kind replaces it";
    EXPECT_TRUE(outil.uneArmee()) << "the HSL tool picks";
    EXPECT_EQ(outil.armerOutilCible(2), 0) << "the same kind disarms";
}

TEST_F(OutilPipettesTest, TheTargetToolTakesNoPressWhenOffOrWithoutAPhoto) {
    // Comparing the whole JSON text catches a change to any serialised setting, not just the ones
    // the target tool edits.
    const std::string avant = engine::toJson(session.params());
    const QPointF p(40, 30);
    const double gris[3] = {128, 128, 128};
    EXPECT_FALSE(outil.appuyerOutilCible(p, gris, false));
    EXPECT_EQ(engine::toJson(session.params()), avant);
    outil.armerOutilCible(2);
    session.clearPhoto();
    // A fresh reference is taken once the photo is closed, so the comparison below covers only the
    // press, move and release and not what closing does to the settings.
    const std::string ferme = engine::toJson(session.params());
    EXPECT_FALSE(outil.appuyerOutilCible(p, gris, false));
    EXPECT_FALSE(outil.outilCibleGlisse());
    EXPECT_FALSE(outil.glisserOutilCible(p + QPointF(60, 0)));
    EXPECT_TRUE(outil.relacherOutilCible().isEmpty());
    EXPECT_EQ(engine::toJson(session.params()), ferme);
    // The writes must be finished before the history is read. Otherwise an empty history could
    // just mean that a step was still waiting to be stored.
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(c->developHistory(r.id, 10).size(), 0u);
}

TEST_F(OutilPipettesTest, TheLoupeTakesTheMeanOfTheFiveByFivePixelsClippedToTheImage) {
    // Left half black, right half white (250).
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 200; ++y)
        for (int x = 150; x < 300; ++x) image.setPixel(x, y, qRgb(250, 250, 250));
    struct Cas {
        double x, y;
        QPoint pixel;
        int rouge;
    };
    // The position is a fraction of the image size. 0.5 x 300 gives column 150, and the mean is 3
    // x 250 / 5 = 150. 0.499 x 300 = 149.7 is cut to 149, which gives 2 x 250 / 5 = 100. 1.0 would
    // give column 300 and is held at 299. A red of -1 marks a row where the loupe must be hidden.
    const Cas cas[] = {
        {0.5, 0.5, {150, 100}, 150},     // columns 148..152: three white of five
        {0.499, 0.5, {149, 100}, 100},   // 147..151: two white
        {0.0, 0.0, {0, 0}, 0},           // the corner's 3 x 3
        {1.0, 1.0, {299, 199}, 250},     // the far edge stays inside
        {1.01, 0.5, {-1, -1}, -1},       // off the image: hidden
        {0.5, -0.2, {-1, -1}, -1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.y);
        outil.majLoupe(image, k.x, k.y);
        EXPECT_EQ(outil.pixelLoupe(), k.pixel);
        EXPECT_EQ(outil.loupeVisible(), k.rouge >= 0);
        if (k.rouge >= 0) {
            EXPECT_EQ(qRed(outil.couleurLoupe()), k.rouge);
        }
    }
    // The first call shows the loupe, so the null image that follows has something to hide.
    outil.majLoupe(image, 0.5, 0.5);
    outil.majLoupe(QImage(), 0.5, 0.5);
    EXPECT_FALSE(outil.loupeVisible());
}

TEST_F(OutilPipettesTest, APhotoChangeDisarmsEverythingButKeepsTheLastKind) {
    // The four pickers and the target tool are all armed together, which the tool allows, so a
    // single photo change has to clear every one of them.
    outil.basculerBlancs();
    outil.basculerCiblee();
    outil.basculerHarmonisation();
    outil.basculerNegatif();
    outil.armerOutilCible(1);
    outil.poserDernierePipette(QStringLiteral("negatif"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    outil.majLoupe(image, 0.5, 0.5);
    ASSERT_TRUE(outil.loupeVisible());

    session.setPhoto(photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams())));
    EXPECT_EQ(armees(), 0);
    EXPECT_EQ(outil.outilCible(), 0);
    EXPECT_FALSE(outil.loupeVisible());
    EXPECT_EQ(outil.pixelLoupe(), QPoint(-1, -1));
    EXPECT_EQ(outil.dernierePipette(), QStringLiteral("negatif"));

    // Closing the photo without opening another is a separate path and has to disarm as well.
    outil.basculerNegatif();
    session.clearPhoto();
    EXPECT_FALSE(outil.negatif());
}

TEST_F(OutilPipettesTest, TheBubbleFollowsThePointerAndHidesOnTogglesAndPhotoChanges) {
    QWidget vue;
    // A second tool on the same session, this time with an owner widget. The widget is declared
    // first so that it outlives the tool.
    OutilPipettes avecVue(session, &vue);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(10, 120, 200));
    // Without a position (or an owner widget) there is no bubble.
    avecVue.majLoupe(image, 0.5, 0.5);
    // Each tool lacks one of the two conditions: avecVue has an owner but was given no position,
    // while outil has a position but no owner.
    outil.majLoupe(image, 0.5, 0.5, QPoint(100, 100));
    EXPECT_EQ(avecVue.bulleLoupe(), nullptr);
    EXPECT_EQ(outil.bulleLoupe(), nullptr);

    avecVue.majLoupe(image, 0.5, 0.5, QPoint(300, 200));
    // This pointer is used until the end of the test, so the bubble must be hidden and shown
    // again, not deleted and rebuilt.
    ColorLoupe* bulle = avecVue.bulleLoupe();
    ASSERT_NE(bulle, nullptr);
    EXPECT_EQ(bulle->mode(), ColorLoupe::Bulle);
    EXPECT_TRUE(bulle->isVisible());
    // The bubble sits 20 pixels right of and below the pointer: 300 + 20 and 200 + 20.
    EXPECT_EQ(bulle->pos(), QPoint(320, 220));
    EXPECT_EQ(bulle->couleur().rgb(), qRgb(10, 120, 200));
    EXPECT_EQ(bulle->echantillon().size(), QSize(5, 5));
    // A radius of 2 around the centre pixel gives the 5 x 5 sample: 2 x 2 + 1.
    EXPECT_EQ(bulle->rayon(), 2);
    struct Cas {
        const char* quoi;
        std::function<void()> faire;
    } const cas[] = {
        {"toggle", [&] { avecVue.basculerBlancs(); }},
        {"target tool", [&] { avecVue.armerOutilCible(2); }},
        {"leaving", [&] { avecVue.masquerLoupe(); }},
        {"photo change", [&] { session.setPhoto(photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams()))); }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        // The bubble is shown again before each action, so its being hidden afterwards can only
        // come from that action.
        avecVue.majLoupe(image, 0.2, 0.2, QPoint(50, 60));
        ASSERT_TRUE(bulle->isVisible());
        k.faire();
        EXPECT_TRUE(bulle->isHidden());
    }
    EXPECT_EQ(avecVue.bulleLoupe(), bulle);  // made once
}

}  // namespace
}  // namespace vantorel
