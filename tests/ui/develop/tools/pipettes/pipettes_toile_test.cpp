// The pickers tool's canvas input and overlay, without the view: which press
// each armed picker takes, Escape's order, the target tool's drag and commit
// through the move and release, the loupe following the pointer, and the HSL
// hint painted over the canvas.

#include <functional>
#include <vector>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

#include <QImage>
#include <QPainter>

namespace vantorel {
namespace {

using Sorte = OutilPipettes::Sorte;

// Replaces the view with links that only write down what the tool asks for. Nothing is carried out
// in return, so a test must change the armed state itself when it needs the view's answer.
class PipettesToileTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams()));
        session.setPhoto(r);
        // pointImage is left unset and the tool gets no render scheduler, so this fixture can test
        // presses and drags but has no pixels to sample. The loupe test builds its own tool for
        // that.
        OutilPipettes::Liens l;
        l.toileOccupee = [this] { return occupee; };
        l.choisir = [this](Sorte s, const QPointF& p) { choix.push_back({s, p}); };
        l.basculer = [this](Sorte s) { bascules.push_back(s); };
        l.rearmerCible = [this](OutilPipettes::TargetTool t) { rearmes.push_back(t); };
        l.cibleModifiee = [this](OutilPipettes::TargetTool t) { modifiees.push_back(t); };
        l.zoneImage = [] { return QRect(0, 0, 320, 200); };
        outil.poserLiens(std::move(l));
    }
    // The same button fills both button fields of the gesture. The helper serves for moves and
    // releases too, since the tool method that receives the gesture decides what it means.
    static GesteToile appui(QPointF p, Qt::MouseButton b = Qt::LeftButton) { return {p, b, b, Qt::NoModifier}; }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    DevelopCanvas toile;
    // Built from the session and the canvas, so it has to stay declared after both.
    OutilPipettes outil{ContexteOutil{session, nullptr, &toile}, nullptr};
    bool occupee = false;
    std::vector<std::pair<Sorte, QPointF>> choix;
    std::vector<Sorte> bascules;
    std::vector<int> rearmes;
    std::vector<int> modifiees;
};

TEST_F(PipettesToileTest, AnArmedPickerTakesALeftPressOnlyWhenNoOtherModeOwnsTheCanvas) {
    struct Cas {
        const char* nom;
        std::function<bool()> basculer;
        Sorte sorte;
    } const cas[] = {
        {"ciblee", [&] { return outil.basculerCiblee(); }, Sorte::Ciblee},
        {"harmonisation", [&] { return outil.basculerHarmonisation(); }, Sorte::Harmonisation},
        {"negatif", [&] { return outil.basculerNegatif(); }, Sorte::Negatif},
        {"blancs", [&] { return outil.basculerBlancs(); }, Sorte::Blancs},
    };
    // The fractional position shows that the point reaches the link unrounded.
    const QPointF p(41.5, 17.25);
    EXPECT_FALSE(outil.appuyerToile(appui(p))) << "nothing armed";
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Only one picker is armed in each round, because the round ends by switching it off. The
        // list is emptied so that the single entry expected belongs to this picker.
        choix.clear();
        ASSERT_TRUE(k.basculer());
        EXPECT_FALSE(outil.appuyerToile(appui(p, Qt::RightButton)));
        occupee = true;
        EXPECT_FALSE(outil.appuyerToile(appui(p))) << "crop, masks or heal mode keeps the press";
        occupee = false;
        EXPECT_TRUE(outil.appuyerToile(appui(p)));
        ASSERT_EQ(choix.size(), 1u);
        EXPECT_EQ(choix[0].first, k.sorte);
        EXPECT_EQ(choix[0].second, p);
        EXPECT_FALSE(k.basculer());
    }
    // Two armed at once: the targeted picker goes first, white balance last.
    outil.basculerBlancs();
    outil.basculerNegatif();
    choix.clear();
    EXPECT_TRUE(outil.appuyerToile(appui(p)));
    ASSERT_EQ(choix.size(), 1u);
    EXPECT_EQ(choix[0].first, Sorte::Negatif);
}

TEST_F(PipettesToileTest, EscapeDisarmsTheTargetToolFirstThenTheArmedPicker) {
    EXPECT_FALSE(outil.toucheToile(Qt::Key_Escape, Qt::NoModifier)) << "nothing armed";
    outil.basculerHarmonisation();
    EXPECT_FALSE(outil.toucheToile(Qt::Key_Space, Qt::NoModifier));
    outil.armerOutilCible(1);
    EXPECT_TRUE(outil.toucheToile(Qt::Key_Escape, Qt::NoModifier));
    // Escape does not disarm the tool directly: it passes the armed kind to the link, and asking
    // for the same kind again is what turns it off.
    EXPECT_EQ(rearmes, std::vector<int>{1});
    EXPECT_TRUE(bascules.empty());
    // The link only recorded the request, so the target tool is still armed. This call with the
    // same kind toggles it off, and the next Escape can then reach the harmonisation picker.
    outil.armerOutilCible(1);
    EXPECT_TRUE(outil.toucheToile(Qt::Key_Escape, Qt::NoModifier));
    ASSERT_EQ(bascules.size(), 1u);
    EXPECT_EQ(bascules[0], Sorte::Harmonisation);
}

TEST_F(PipettesToileTest, TheTargetToolDragMovesTheBandAndItsLeftReleaseCommitsOneStep) {
    outil.armerOutilCible(2);
    // No render to sample: the press on the canvas is not taken.
    EXPECT_FALSE(outil.appuyerToile(appui({50, 50})));
    // The refused press began no drag, so the move and the release are left to others even though
    // the tool is armed.
    EXPECT_FALSE(outil.deplacerToile(appui({90, 50})));
    EXPECT_FALSE(outil.relacherToile(appui({90, 50})));

    const double rouge[3] = {220, 30, 30};
    // Passing the colour directly avoids the need for a render, and from here on the canvas moves
    // and releases have a drag to act on.
    ASSERT_TRUE(outil.appuyerOutilCible({50, 50}, rouge, false));
    const int bande = outil.bandeCible();
    // The band becomes an array index below. A negative value turned into size_t would read far
    // outside the array, so the test stops here.
    ASSERT_GE(bande, 0);
    const double avant = session.params().hsl[size_t(bande)].sat;
    // The drag goes from x = 50 to x = 90, and the settings change during the move, before
    // anything is stored.
    EXPECT_TRUE(outil.deplacerToile(appui({90, 50})));
    EXPECT_GT(session.params().hsl[size_t(bande)].sat, avant) << "right raises the saturation";
    EXPECT_EQ(modifiees, std::vector<int>{2});
    // Only the left button ends the drag. A right release is not taken and leaves it running.
    EXPECT_FALSE(outil.relacherToile(appui({90, 50}, Qt::RightButton)));
    EXPECT_TRUE(outil.outilCibleGlisse());
    EXPECT_TRUE(outil.relacherToile(appui({90, 50})));
    EXPECT_FALSE(outil.outilCibleGlisse());
    EXPECT_FALSE(outil.deplacerToile(appui({120, 50}))) << "the drag ended";
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    // The single step comes from the left release. Waiting for the writes first makes the count
    // reliable.
    EXPECT_EQ(c->developHistory(r.id, 10).size(), 1u);
}

TEST_F(PipettesToileTest, TheOverlayIsTheHslHintAndNothingWhenTheToolIsOff) {
    // Counts the pixels the overlay touched: the image starts fully transparent, so any pixel with
    // some alpha was painted. The painter is ended before the pixels are read.
    const auto peindre = [&] {
        QImage image(320, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        outil.peindreSurcouche(p);
        p.end();
        int peints = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) peints += qAlpha(image.pixel(x, y)) != 0;
        return peints;
    };
    EXPECT_EQ(peindre(), 0);
    outil.armerOutilCible(1);
    EXPECT_EQ(peindre(), 0) << "the curve tool has no hint";
    outil.armerOutilCible(2);
    EXPECT_GT(peindre(), 100);
    occupee = true;  // a mode that keeps the press leaves the hint
    EXPECT_GT(peindre(), 100);
    // The tool was armed and painting just before, so the empty overlay comes from closing the
    // photo.
    session.clearPhoto();
    EXPECT_EQ(peindre(), 0);
}

TEST_F(PipettesToileTest, TheLoupeFollowsAMoveOnlyWithAPickerArmedOverTheImageZone) {
    RenderScheduler rendus;
    // The render is a tenth of the 320 x 200 image zone. The point (160, 100) becomes the
    // fractions 0.5 and 0.5, and so the pixel (16, 10).
    rendus.image() = QImage(32, 20, QImage::Format_RGB32);
    rendus.image().fill(qRgb(10, 200, 30));
    // A separate tool on the same session, because the fixture's own has no render scheduler to
    // read an image from.
    OutilPipettes avecRendu{ContexteOutil{session, &rendus, &toile}, nullptr};
    OutilPipettes::Liens l;
    l.toileOccupee = [this] { return occupee; };
    l.zoneImage = [] { return QRect(0, 0, 320, 200); };
    l.pointImage = [](const QPointF& p) { return std::array<double, 4>{p.x() / 320.0, p.y() / 200.0, 0, 0}; };
    avecRendu.poserLiens(std::move(l));
    const QPointF dedans(160, 100);
    struct Cas {
        const char* quoi;
        bool armer, occupe;
        QPointF p;
        bool visible;
    } const cas[] = {
        {"nothing armed", false, false, dedans, false},
        {"armed over the image", true, false, dedans, true},
        {"another mode owns the canvas", true, true, dedans, false},
        {"off the image zone", true, false, QPointF(400, 100), false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        // The switch is a toggle, so it is called only when the state differs from the wanted one.
        // Over the four rows it runs once, at the second.
        if (k.armer != avecRendu.blancs()) avecRendu.basculerBlancs();
        occupee = k.occupe;
        // In the last row this shows the loupe at (160, 100), and the move to x = 400, past the
        // zone's 320, then has to hide it.
        avecRendu.survolerToile(dedans);  // shown first where it can be
        EXPECT_FALSE(avecRendu.deplacerToile(appui(k.p, Qt::NoButton))) << "a move is never taken";
        EXPECT_EQ(avecRendu.loupeVisible(), k.visible);
        if (k.visible) {
            EXPECT_EQ(avecRendu.pixelLoupe(), QPoint(16, 10));
            EXPECT_EQ(avecRendu.couleurLoupe(), qRgb(10, 200, 30));
        }
    }
    session.clearPhoto();
    // Closing the photo disarmed the picker, so this toggle arms it again. With the canvas free
    // and the point inside the zone, the lack of a photo is the only reason left to stay hidden.
    avecRendu.basculerBlancs();
    occupee = false;
    avecRendu.survolerToile(dedans);
    EXPECT_FALSE(avecRendu.loupeVisible()) << "no photo";
}

}  // namespace
}  // namespace vantorel
