// The annotation tool on a session, without the view: its mode, strokes
// drawn in the target's normalised coordinates, the eraser, the layer stored
// in the catalogue (never over a text that did not load), and what a photo
// change clears.

#include <QPainter>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "tests/support/ecart_images.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/annotations/outil_annotations.h"

namespace vantorel {
namespace {

// Drives the annotation tool through the same press, move and release calls a view would make,
// then checks both the layer in memory and the text stored in the catalogue. SetUp gives the
// session a catalogue and an open photo, so the tool starts with an empty layer and a photo id to
// store under. Saves go through the session, which is why the tests check ecrituresFaites before
// they read the catalogue back. Messages, page requests and repaint requests are observed as
// signals, and their spies are created before the call expected to emit them.
class OutilAnnotationsTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        session.setPhoto(photo(*c, dossier.file("a.dng"), engine::toJson(engine::DevelopParams())));
    }

    std::shared_ptr<Catalog> c;
    DevelopSession session;
    // Holds a reference to session, so it must be declared after it: members are destroyed in
    // reverse order and the tool goes first.
    OutilAnnotations outil{session};
    // Away from the origin and twice as wide as high, so a forgotten offset or swapped axes change
    // the result. A point normalises as ((x - 100) / 400, (y - 50) / 200).
    const QRect cible{100, 50, 400, 200};
};

TEST_F(OutilAnnotationsTest, AStrokeTakesAPointEveryThreePixelsClampedToTheTarget) {
    EXPECT_FALSE(outil.appuyer(QPointF(300, 150), cible)) << "not in annotation mode";
    QSignalSpy pages(&outil, &OutilAnnotations::pageDemandee);
    outil.entrer();
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(0).toString(), QStringLiteral("export"));
    EXPECT_FALSE(outil.appuyer(QPointF(90, 150), cible)) << "outside the target";
    EXPECT_FALSE(outil.appuyer(QPointF(300, 150), QRect())) << "no target";
    EXPECT_FALSE(outil.deplacer(QPointF(300, 150), cible)) << "no stroke";

    // (300, 150) becomes (200 / 400, 100 / 200), which is (0.5, 0.5), the first point of the
    // stroke.
    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    EXPECT_TRUE(outil.enTrace());
    // A move of 2 pixels is still accepted, so deplacer returning true does not mean that a point
    // was added.
    EXPECT_TRUE(outil.deplacer(QPointF(302, 150), cible));
    EXPECT_EQ(outil.traitEnCours().size(), 1) << "under 3 pixels";
    // (340, 190) gives 240 / 400 = 0.6 and 140 / 200 = 0.7.
    EXPECT_TRUE(outil.deplacer(QPointF(340, 190), cible));
    // Outside the target a stroke goes on, unlike a press, which is refused there: x gives 600 /
    // 400 = 1.5, held to 1, and y gives -40 / 200 = -0.2, held to 0.
    EXPECT_TRUE(outil.deplacer(QPointF(700, 10), cible));
    ASSERT_EQ(outil.traitEnCours().size(), 3);
    EXPECT_EQ(outil.traitEnCours()[0], QPointF(0.5, 0.5));
    EXPECT_EQ(outil.traitEnCours()[1], QPointF(0.6, 0.7));
    EXPECT_EQ(outil.traitEnCours()[2], QPointF(1.0, 0.0));
    EXPECT_TRUE(outil.relacher());
    EXPECT_FALSE(outil.enTrace());
    ASSERT_EQ(outil.calque().strokes.size(), 1);
    EXPECT_EQ(outil.calque().strokes[0].points.size(), 3);
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    // The comparison is on the exact text, so key order, the default colour 0 and width 1, and
    // whole numbers written without decimals are all part of what is checked.
    EXPECT_EQ(c->annotations(session.photo()->id),
              R"({"strokes":[{"couleur":0,"epaisseur":1,"points":[[0.5,0.5],[0.6,0.7],[1,0]]}],"v":1})")
        << "each stroke is stored at once";
    EXPECT_FALSE(outil.relacher()) << "no stroke left";

    EXPECT_TRUE(outil.quitter(true));
    EXPECT_FALSE(outil.actif());
    EXPECT_FALSE(outil.quitter(true));
    EXPECT_EQ(outil.calque().strokes.size(), 1) << "leaving keeps the layer";
}

TEST_F(OutilAnnotationsTest, TheEraserRemovesTheTopmostStrokeWithinOnePercentAndAChoiceDisarmsIt) {
    outil.entrer();
    // The second stroke passes through y = 0.5 and the third is a single point just below it, so
    // one click can reach both.
    outil.poserCalque({{{0.1, 0.1}, {0.2, 0.2}}, {{0.5, 0.5}, {0.6, 0.5}}, {{0.5, 0.505}}});
    outil.poserGomme(true);
    // The point (0.3, 0.3) is about 0.14 from the nearest stroke end, (0.2, 0.2). The press is
    // taken all the same, so the result does not tell whether anything was erased.
    EXPECT_TRUE(outil.appuyer(QPointF(100 + 0.3 * 400, 50 + 0.3 * 200), cible)) << "far from any stroke";
    EXPECT_EQ(outil.calque().strokes.size(), 3);
    // (0.504, 0.5) lies on the second stroke and about 0.0064 from the third, since the offsets
    // are 0.004 and 0.005. Both are within 0.01, and the one drawn last goes although the other is
    // nearer.
    EXPECT_TRUE(outil.appuyer(QPointF(100 + 0.504 * 400, 50 + 0.5 * 200), cible));
    ASSERT_EQ(outil.calque().strokes.size(), 2);
    EXPECT_EQ(outil.calque().strokes[1].points.front(), QPointF(0.5, 0.5)) << "the later stroke went first";
    EXPECT_FALSE(outil.enTrace()) << "the eraser draws nothing";
    EXPECT_TRUE(outil.gomme()) << "it stays armed across clicks";

    outil.setAnnotColor(1);
    EXPECT_FALSE(outil.gomme());
    EXPECT_EQ(outil.couleur(), 1);
    outil.setAnnotErase(true);
    // Values out of range are brought to the nearest end instead of being refused: width 7 becomes
    // 2, and colour -4 below becomes 0.
    outil.setAnnotWidth(7);
    EXPECT_FALSE(outil.gomme());
    EXPECT_EQ(outil.epaisseur(), 2);
    outil.setAnnotColor(-4);
    EXPECT_EQ(outil.couleur(), 0);
}

TEST_F(OutilAnnotationsTest, ClearingStoresTheEmptyLayerOnlyWhenThereWereStrokes) {
    const std::int64_t id = session.photo()->id;
    // Written straight to the catalogue without a load, so the tool's own layer stays empty and
    // any save by the tool would replace this text.
    ASSERT_TRUE(c->setAnnotations(id, "sentinelle"));
    outil.clearAnnotations();
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    EXPECT_EQ(c->annotations(id), "sentinelle") << "nothing to clear, nothing stored";
    outil.poserCalque({{{0.2, 0.2}}});
    QSignalSpy etats(&outil, &OutilAnnotations::etatChange);
    outil.clearAnnotations();
    ASSERT_TRUE(arl_dev::ecrituresFaites(session));
    // A cleared layer is stored as an empty object, not as a text with an empty list of strokes.
    EXPECT_EQ(c->annotations(id), "{}");
    EXPECT_GE(etats.count(), 1);
    outil.setAnnotationsVisible(false);
    EXPECT_FALSE(outil.visibles());
}

TEST_F(OutilAnnotationsTest, AStoredTextThatDoesNotLoadIsNeverSavedOver) {
    const std::int64_t id = session.photo()->id;
    // The hostile layer of 20,000 strokes: beyond the bounds, not shown.
    const std::filesystem::path hostile =
        std::filesystem::path(ARL_TESTDATA_DIR) / "hostile" / "annotations_20k_strokes.json";
    // If the file cannot be opened the string stays empty, and the loop below skips that case.
    std::ifstream f(hostile, std::ios::binary);
    const std::string vingtMille((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Three ways to fail: a version other than 1, truncated JSON, and a well-formed layer with too
    // many strokes. Each message is only the expected beginning, so the parser's own detail may
    // vary.
    const struct {
        std::string texte;
        QString message;
    } cas[] = {
        {R"({"strokes":[{"points":[[0.1,0.1]]}],"v":2})", QStringLiteral("Annotations illisibles (")},
        {"{\"strokes\":[", QStringLiteral("Annotations illisibles (")},
        {vingtMille, QStringLiteral("Annotations non affichées (20\u202f000 traits, au-delà des 2\u202f000 qu'une photo "
                                    "peut porter)\u00a0: modification désactivée pour cette photo")},
    };
    for (const auto& [texte, message] : cas) {
        if (texte.empty()) continue;  // test material absent
        ASSERT_TRUE(c->setAnnotations(id, texte));
        // Created anew for each case, so the count of 1 belongs to this load alone.
        QSignalSpy messages(&outil, &OutilAnnotations::message);
        outil.loadAnnotations();
        EXPECT_TRUE(outil.calque().strokes.isEmpty());
        EXPECT_FALSE(outil.editable());
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.at(0).at(0).toString().startsWith(message)) << texte.substr(0, 60);

        outil.entrer();
        EXPECT_TRUE(outil.appuyer(QPointF(300, 150), cible)) << "the click is taken";
        EXPECT_FALSE(outil.enTrace()) << "but draws nothing";
        // Puts a stroke in memory despite the failed load, so that the save, the clear and the
        // exit that follow each have something they could write. None of them may touch the stored
        // text.
        outil.poserCalque({{{0.2, 0.2}}});
        EXPECT_FALSE(outil.saveAnnotations());
        outil.clearAnnotations();
        EXPECT_TRUE(outil.quitter(true));
        ASSERT_TRUE(arl_dev::ecrituresFaites(session));
        EXPECT_EQ(c->annotations(id), texte) << "the unreadable text is kept as it was";
    }
    // A text that loads makes the tool editable again, so the refusal lasts only as long as the
    // text that caused it.
    ASSERT_TRUE(c->setAnnotations(id, R"({"strokes":[{"couleur":2,"epaisseur":0,"points":[[0.25,0.75]]}],"v":1})"));
    outil.loadAnnotations();
    EXPECT_TRUE(outil.editable());
    ASSERT_EQ(outil.calque().strokes.size(), 1);
    EXPECT_EQ(outil.calque().strokes[0].couleur, 2);
}

TEST_F(OutilAnnotationsTest, APhotoChangeClearsTheLayerAndTheStrokeButKeepsTheMode) {
    outil.entrer();
    outil.poserCalque({{{0.1, 0.1}}});
    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    // The change comes in the middle of a stroke. The release below then returns false, so a
    // stroke begun on one photo cannot land on the next.
    session.setPhoto(photo(*c, dossier.file("b.dng"), engine::toJson(engine::DevelopParams())));
    EXPECT_TRUE(outil.calque().strokes.isEmpty());
    EXPECT_TRUE(outil.traitEnCours().isEmpty());
    EXPECT_FALSE(outil.enTrace());
    EXPECT_TRUE(outil.actif());
    EXPECT_FALSE(outil.relacher());
}

// A stroke past the bounds is dropped with a message.
TEST_F(OutilAnnotationsTest, AStrokePastTheBoundsIsDroppedAndTheMessageSaysWhy) {
    outil.entrer();
    QList<OutilAnnotations::Trait> traits;
    // Fills the layer exactly to its limit with strokes that all sit at (0.1, 0.1), which lets a
    // single eraser click find one later.
    for (int i = 0; i < AnnotationLayer::kTraitsMax; ++i) traits.append({{0.1, 0.1}});
    outil.poserCalque(traits);
    QSignalSpy messages(&outil, &OutilAnnotations::message);
    // The press is accepted even with a full layer; the limit is applied at the release, which
    // still returns true because it ended a stroke.
    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    EXPECT_TRUE(outil.relacher());
    EXPECT_EQ(outil.calque().strokes.size(), AnnotationLayer::kTraitsMax);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.at(0).at(0).toString(),
              QStringLiteral("Trait non ajouté\u00a0: une photo porte 2\u202f000 traits au plus\u00a0; effacez-en pour en "
                             "tracer d'autres"));
    outil.poserGomme(true);
    // Removes one stroke and leaves room for exactly one more, so the next release adds its stroke
    // and the message count stays at 1.
    ASSERT_TRUE(outil.appuyer(QPointF(100 + 0.1 * 400, 50 + 0.1 * 200), cible));
    outil.poserGomme(false);
    ASSERT_TRUE(outil.appuyer(QPointF(300, 150), cible));
    EXPECT_TRUE(outil.relacher());
    EXPECT_EQ(outil.calque().strokes.size(), AnnotationLayer::kTraitsMax) << "one erased, one drawn";
    EXPECT_EQ(messages.count(), 1);
}

// Many strokes are never painted in the paint handler: the picture is made
// on a worker, then a repaint shows it whole.
TEST_F(OutilAnnotationsTest, ALargeLayerIsPaintedFromAPictureMadeOffTheInterfaceThread) {
    QList<OutilAnnotations::Trait> traits;
    // The ends move towards each other by the same step, so the middle of each stroke is (0.5,
    // 0.5). In the target that is pixel (300, 150), the one sampled below.
    for (int i = 0; i < 500; ++i) traits.append({{0.1 + 0.001 * i, 0.1}, {0.9 - 0.001 * i, 0.9}});
    outil.poserCalque(traits);
    const auto peindre = [&] {
        QImage i(600, 300, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        QPainter p(&i);
        outil.peindre(p, cible);
        return i;
    };
    // Set up before the first paint, so that a repaint request following it cannot be missed.
    QSignalSpy repeindre(&outil, &OutilAnnotations::repeindre);
    const QImage avant = peindre();
    EXPECT_EQ(qAlpha(avant.pixel(300, 150)), 0) << "nothing painted on the spot";
    ASSERT_TRUE(repeindre.wait(20000));
    const QImage apres = peindre();
    EXPECT_EQ(qAlpha(apres.pixel(300, 150)), 255);
    // A separate layer with the same strokes, painted directly, serves as the reference for the
    // picture made on the worker.
    AnnotationLayer neuf;
    neuf.strokes = outil.calque().strokes;
    QImage direct(600, 300, QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is compared.
        QPainter p(&direct);
        neuf.paint(p, cible);
    }
    // One level per channel is allowed, as composing through an intermediate picture can round
    // differently from painting directly.
    EXPECT_LE(tests::ecartCanaux(apres, direct), 1) << "what paint shows";
    EXPECT_FALSE(outil.renduEnCours());
}

}  // namespace
}  // namespace vantorel
