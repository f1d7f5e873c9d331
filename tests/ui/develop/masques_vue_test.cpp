// The develop view's local masks as the user meets them: the mask frame
// under crop and orientation, the list operations with their single history
// step and fold remapping, components, the gradient gestures and handles,
// the field and its thumbnails, the overlay, and the proof scenario's gate.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"
#include "tests/ui/develop/preuves/preuve_degrade.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/model/develop_json.h"
#include "engine/ops/geometry/geometry.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/shell/widgets/preuve.h"
#include "tests/support/ecart_images.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;
using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// RGB32 has no alpha, so the render is opaque whatever the alpha of the colour given.
QImage uniMasques(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Pixels of a linear gradient's lines that the last paint blended from its
// kept layer (0 when it drew them straight).
std::int64_t lignesGardees(DevelopView& vue) {
    // The state belongs to the view's mask tool and describes its last paint only, so this must be
    // read before another paint replaces it.
    const bandes::CalqueBandes& l = vue.outil<OutilMasques>().etat().lignes;
    return l.peintAuDernier() ? l.pixelsGardes() : 0;
}

// Fixture: a shown 1400 by 900 view on one catalogued photo, displaying a uniform grey render of
// 1500 by 1000. Many tests write masks and geometry straight into the session, which adds no
// history step by itself; the steps counted are then those the tool commits.
class MasquesVue : public DevTest {
protected:
    // The catalogue is given before the photo, and the known render is put last, once the events
    // of showing and resizing have been handled. Each test thus starts from the same 3:2 picture
    // with its layout done.
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        arl_dev::poserImageAffichee(*vue, uniMasques(1500, 1000, qRgb(90, 90, 90)));
    }
    // The view is destroyed while the catalogue and the test's folder still exist.
    void TearDown() override { vue.reset(); }

    // This is the session's live list, not a copy. A reference to one of its elements does not
    // survive an operation that grows, shrinks or replaces the list.
    std::vector<engine::LocalMask>& masks() { return vue->session().params().masks; }
    // The pending writes must be finished first, or the count would miss a step just committed.
    // The query stops at 200 entries, so comparisons such as h + 1 hold only below that.
    size_t historique() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        return c->developHistory(r.id, 200).size();
    }
    // Asks for the newest entry alone and gives its label, or an empty string when the photo has
    // no history.
    std::string derniere() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }
    // The stored value is a comma-separated list of mask indices under a key made from the photo's
    // id. A missing key reads as an empty string, so tests for removal ask contains() instead.
    QString replisStockes() { return QSettings().value(QStringLiteral("masques/replies/%1").arg(r.id)).toString(); }
    // The widget point of a normalised mask point.
    QPointF ecran(double u, double v) {
        // The normalised point is first spread over the target rectangle, in the mask frame, then
        // taken through the photo's orientation to the widget. With a rectangle starting at 100
        // and 800 wide, u = 0.5 gives 500 before orientation. Values outside 0 to 1 give points
        // off the frame.
        const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
        return vue->outil<OutilMasques>().depuisRepereMasques(QPointF(rr.left() + u * rr.width(), rr.top() + v * rr.height()));
    }
    void souris(QEvent::Type t, const QPointF& p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Qt's convention: a move is caused by no button though the left one is held, and a
        // release names the left button though it is no longer held. A handler testing either
        // field then sees what a real mouse sends.
        const Qt::MouseButton b = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons tenus = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, p, vue->mapToGlobal(p), b, tenus, m);
        // sendEvent delivers before it returns, so a test can look at the tool's state right after
        // each press, move or release.
        QApplication::sendEvent(vue.get(), &e);
    }
    // A whole gesture: the press, a move to the midpoint, a move to the end, and the release at
    // that same end. The modifiers are held throughout.
    void glisser(const QPointF& a, const QPointF& b, Qt::KeyboardModifiers m = Qt::NoModifier) {
        souris(QEvent::MouseButtonPress, a, m);
        souris(QEvent::MouseMove, (a + b) / 2, m);
        souris(QEvent::MouseMove, b, m);
        souris(QEvent::MouseButtonRelease, b, m);
    }
    // Only the shape is set; opacity, inversion and the adjustments keep the defaults of
    // LocalMask.
    engine::LocalMask radial(double cx, double cy, double rx, double ry, double feather) {
        engine::LocalMask m;
        m.type = Type::Radial;
        m.cx = cx, m.cy = cy, m.rx = rx, m.ry = ry, m.feather = feather;
        return m;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

// ---- Frame

TEST_F(MasquesVue, FrameFollowsCropTurnsFlipsAndStraightening) {
    // One geometry and whether its mask transform must be the identity. A crop alone keeps the
    // identity, because it moves and resizes the target rectangle without turning anything; a
    // turn, a flip or a straightening angle does not.
    struct Cas {
        const char* nom;
        std::function<void(engine::DevelopParams::Geometry&)> poser;
        bool identite;
    };
    const Cas cas[] = {
        {"neutre", [](auto&) {}, true},
        {"recadre", [](auto& g) { g.cropLeft = 0.25, g.cropRight = 0.75, g.cropTop = 0.1; }, true},
        {"quart", [](auto& g) { g.quarterTurns = 1; }, false},
        {"miroir", [](auto& g) { g.flipH = true; }, false},
        {"redresse", [](auto& g) { g.angleDeg = 8; }, false},
        {"tout", [](auto& g) { g.quarterTurns = 3, g.flipV = true, g.angleDeg = -5, g.cropLeft = 0.2, g.cropBottom = 0.7; },
         false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        engine::DevelopParams::Geometry& g = vue->session().params().geometry;
        // g refers to the session's own geometry, so the last case has to be cleared before this
        // one is laid on it.
        g = {};
        k.poser(g);
        const QRect d = vue->outil<OutilMasques>().afficheMasques();
        QRect rr;
        // The call gives the transform and also writes the frame's rectangle through the pointer;
        // the two must agree with what maskTargetRect gives for the current display.
        const QTransform t = vue->outil<OutilMasques>().repereMasquesVersEcran(d, &rr);
        EXPECT_EQ(t.isIdentity(), k.identite);
        EXPECT_EQ(rr, vue->outil<OutilMasques>().maskTargetRect());
        // Corners and the centre land where the engine's mapping puts them.
        for (const QPointF uv : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1), QPointF(0, 1), QPointF(0.5, 0.5)}) {
            double x = 0, y = 0;
            // The engine gives the point as a fraction of the render, which may fall outside 0 to
            // 1. With the crop from 0.25 to 0.75, u = 0 gives x = -0.5, half a display width left
            // of the display.
            ASSERT_TRUE(engine::ops::pointRenduDepuisTrameLibre(g, 1500, 1000, uv.x(), uv.y(), &x, &y));
            const QPointF attendu(d.left() + x * d.width(), d.top() + y * d.height());
            // The rectangles are in whole pixels, so the two ways of computing a point may differ
            // by a fraction of a pixel or a little more.
            EXPECT_LT(distance(ecran(uv.x(), uv.y()), attendu), 1.5) << uv.x() << " " << uv.y();
        }
        // Round trips.
        for (const QPointF p : {QPointF(300, 200), QPointF(811.5, 433.25), QPointF(1200, 850)})
            EXPECT_LT(distance(vue->outil<OutilMasques>().versRepereMasques(vue->outil<OutilMasques>().depuisRepereMasques(p)), p), 1e-6);
    }
    // Cropped but not turned: R reaches past the display on the cropped sides.
    vue->session().params().geometry = {};
    // Only the right half of the photo is displayed, so the whole frame is about twice as wide as
    // the display and starts one display width to its left. The check asks for more than half a
    // width, and for the right edges to coincide.
    vue->session().params().geometry.cropLeft = 0.5;
    const QRect d = vue->outil<OutilMasques>().afficheMasques();
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    EXPECT_LT(rr.left(), d.left() - d.width() / 2);
    EXPECT_EQ(rr.right(), d.right());
    // Crop mode: identity and the fitted display, even zoomed.
    vue->session().params().geometry.quarterTurns = 1;
    // The quarter turn set just before would give a turned mask frame outside crop mode, so the
    // identity found below comes from the mode.
    vue->outilsCurseur().entrerRecadrage();
    ASSERT_TRUE(vue->outil<OutilRecadrage>().actif());
    EXPECT_TRUE(vue->outil<OutilMasques>().maskTransform().isIdentity());
    EXPECT_EQ(vue->outil<OutilMasques>().maskTargetRect(), vue->outil<OutilMasques>().afficheMasques());
}

TEST_F(MasquesVue, FrameBeforeTheFirstRenderAndOnThePhotosEdge) {
    // With a null render there is no picture size to read, and the frame must still have the
    // photo's 3:2 shape. The tolerance of 0.01 covers a rectangle rounded to whole pixels.
    arl_dev::poserImageAffichee(*vue, QImage());
    const QRect d = vue->outil<OutilMasques>().afficheMasques();
    EXPECT_NEAR(double(d.width()) / d.height(), 1.5, 0.01);
    EXPECT_EQ(vue->outil<OutilMasques>().maskTargetRect(), d);
    arl_dev::poserImageAffichee(*vue, uniMasques(1500, 1000, qRgb(9, 9, 9)));
    // A press on R's last column counts as on the photo, one pixel past it not.
    vue->session().params().masks = {};
    vue->outil<OutilMasques>().addMask(Type::Brush);
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    // QRect::right() is left + width - 1, so it is the last column inside the rectangle. A brush
    // mask has no handles: a press on the photo gives 8 and one off it gives 0.
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(QPointF(rr.right(), rr.center().y())), 8);
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(QPointF(rr.right() + 1, rr.center().y())), 0);
}

// ---- List

TEST_F(MasquesVue, EachListOperationIsOneHistoryStep) {
    // Steps are counted from here, so whatever opening the photo has recorded does not matter.
    const size_t h0 = historique();
    vue->outil<OutilMasques>().addMask(Type::Linear);
    ASSERT_EQ(masks().size(), 1u);
    EXPECT_EQ(historique(), h0 + 1);
    EXPECT_EQ(derniere(), "Masque ajouté");
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_TRUE(vue->outil<OutilMasques>().modeActif());
    // A new linear gradient starts with its two ends at 0.2 and 0.8 of the frame's height.
    EXPECT_DOUBLE_EQ(masks()[0].y1, 0.2);
    EXPECT_DOUBLE_EQ(masks()[0].y2, 0.8);

    vue->outil<OutilMasques>().addMask(Type::Luminance);
    EXPECT_DOUBLE_EQ(masks()[1].lumMin, 0.4);
    // The name is kept character for character, markup signs included; it is neither escaped nor
    // stripped when stored.
    vue->outil<OutilMasques>().renameMask(1, QStringLiteral("Ciel <b>clair</b>"));
    EXPECT_EQ(masks()[1].name, "Ciel <b>clair</b>");
    EXPECT_EQ(derniere(), "Masque renommé");
    const size_t h1 = historique();
    vue->outil<OutilMasques>().renameMask(1, QStringLiteral("Ciel <b>clair</b>"));  // same text: nothing
    vue->outil<OutilMasques>().setMaskVisible(1, true);                             // already visible: nothing
    vue->outil<OutilMasques>().renameMask(7, QStringLiteral("x"));                  // out of range
    // A call that changes nothing, or names a mask that does not exist, must leave no entry, or
    // undo would have steps without effect.
    EXPECT_EQ(historique(), h1);

    vue->outil<OutilMasques>().setMaskVisible(1, false);
    EXPECT_EQ(derniere(), "Masque masqué");
    vue->outil<OutilMasques>().setMaskVisible(1, true);
    EXPECT_EQ(derniere(), "Masque affiché");
    // Inverting also selects the mask it acts on: the operations before it were on mask 1, and the
    // selection ends on 0.
    vue->outil<OutilMasques>().setMaskInverted(0, true);
    EXPECT_TRUE(masks()[0].inverted);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_EQ(derniere(), "Masque");

    // The copy goes right after its source, at index 2 for source 1, keeps the same name and
    // becomes the selected mask.
    vue->outil<OutilMasques>().duplicateMask(1);
    ASSERT_EQ(masks().size(), 3u);
    EXPECT_EQ(masks()[2].name, masks()[1].name);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 2);
    EXPECT_EQ(derniere(), "Masque dupliqué");

    const size_t h2 = historique();
    // The selected mask was the last of three, index 2. With two left, the index is brought down
    // to 1, so the selection stays on an existing mask.
    vue->outil<OutilMasques>().deleteSelectedMask();
    EXPECT_EQ(masks().size(), 2u);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);  // clamped to the new last
    EXPECT_EQ(derniere(), "Masque supprimé");
    // After the first deletion the other mask has moved to index 0, so the same call removes it
    // too. With the list empty the selection is -1 and the mask mode is left.
    vue->outil<OutilMasques>().deleteMaskAt(0);
    vue->outil<OutilMasques>().deleteMaskAt(0);
    EXPECT_TRUE(masks().empty());
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), -1);
    EXPECT_FALSE(vue->outil<OutilMasques>().modeActif());
    // One step for each of the three deletions since h2. The further deletion below finds no
    // selection and adds none.
    EXPECT_EQ(historique(), h2 + 3);
    vue->outil<OutilMasques>().deleteSelectedMask();
    EXPECT_EQ(historique(), h2 + 3);

    // Undo brings the list back.
    vue->undo();
    // Undo takes back one step only, the last deletion, so one mask returns and not three.
    EXPECT_EQ(masks().size(), 1u);
}

TEST_F(MasquesVue, ReorderTakesOnlyAPermutation) {
    for (double x : {0.1, 0.2, 0.3}) {
        vue->outil<OutilMasques>().addMask(Type::Radial);
        // The centre's abscissa serves as a mark, 0.1, 0.2 and 0.3, by which the order can be read
        // back after a move.
        masks().back().cx = x;
    }
    vue->outil<OutilMasques>().selectMask(0);
    const size_t h = historique();
    const auto ordre = [&] {
        std::vector<double> v;
        for (const auto& m : masks()) v.push_back(m.cx);
        return v;
    };
    // Each list breaks one rule of a permutation of 0 to 2: too short, too long, an index
    // repeated, an index past the end, or a negative one. All must be refused before anything
    // moves, since a repeated index would lose a mask.
    for (const QList<int>& refuse : {QList<int>{0, 1}, QList<int>{0, 1, 2, 0}, QList<int>{0, 0, 1},
                                     QList<int>{2, 2, 2}, QList<int>{0, 1, 3}, QList<int>{-1, 0, 1}}) {
        EXPECT_FALSE(vue->outil<OutilMasques>().reorderMasks(refuse)) << refuse.size();
        EXPECT_EQ(ordre(), (std::vector<double>{0.1, 0.2, 0.3}));
    }
    EXPECT_EQ(historique(), h);
    // Folds and the selection follow the masks.
    vue->outil<OutilMasques>().noterRepliMasque(0, false);
    // The second argument tells whether the mask is open: false records the fold, true takes it
    // away.
    vue->outil<OutilMasques>().noterRepliMasque(2, false);
    // Entry i of the list is the old index of the mask that goes to position i. With {2, 0, 1} old
    // mask 2 comes first, giving 0.3, 0.1, 0.2. The selected old mask 0 is now at 1; the folded
    // old masks 0 and 2 are now at 1 and 0, stored in rising order as "0,1".
    EXPECT_TRUE(vue->outil<OutilMasques>().reorderMasks({2, 0, 1}));
    EXPECT_EQ(ordre(), (std::vector<double>{0.3, 0.1, 0.2}));
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
    EXPECT_EQ(replisStockes(), QStringLiteral("0,1"));
    EXPECT_EQ(historique(), h + 1);
    EXPECT_EQ(derniere(), "Masques réordonnés");
}

TEST_F(MasquesVue, FoldsFollowDeletesAndCopiesAndReadLeniently) {
    for (int i = 0; i < 4; ++i) vue->outil<OutilMasques>().addMask(Type::Linear);
    vue->outil<OutilMasques>().noterRepliMasque(1, false);
    vue->outil<OutilMasques>().noterRepliMasque(3, false);
    EXPECT_EQ(replisStockes(), QStringLiteral("1,3"));
    // Deleting mask 1 drops its own fold and moves later ones down by one, so "1,3" becomes "2".
    vue->outil<OutilMasques>().deleteMaskAt(1);
    EXPECT_EQ(replisStockes(), QStringLiteral("2"));
    // This was the last folded mask. The key is removed rather than left with an empty value, so
    // photos without folds leave nothing in the settings.
    vue->outil<OutilMasques>().deleteMaskAt(2);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("masques/replies/%1").arg(r.id)));

    masks().resize(2);
    vue->outil<OutilMasques>().noterRepliMasque(1, false);
    // The copy of mask 0 is inserted at index 1 and pushes the folded mask to 2. The copy itself
    // starts open, hence "2" alone.
    vue->outil<OutilMasques>().duplicateMask(0);
    EXPECT_EQ(replisStockes(), QStringLiteral("2"));
    vue->outil<OutilMasques>().noterRepliMasque(2, true);
    EXPECT_FALSE(QSettings().contains(QStringLiteral("masques/replies/%1").arg(r.id)));

    // Another view reading a hand-edited value keeps only the sound parts.
    QSettings().setValue(QStringLiteral("masques/replies/%1").arg(r.id), QStringLiteral("4,,x,-2,1,99999999999"));
    // A second view is needed because the first already holds its own set of folds. Empty parts,
    // text, a negative number and one too large for an int are dropped. 4 is kept although the
    // photo never had five masks: the reading does not compare with the list's length.
    DevelopView autre;
    autre.setCatalog(c);
    autre.setPhoto(r);
    EXPECT_EQ(autre.outil<OutilMasques>().masquesReplies(), (QSet<int>{1, 4}));
}

TEST_F(MasquesVue, SelectionAndOverlaySwitch) {
    vue->outil<OutilMasques>().addMask(Type::Linear);
    vue->outil<OutilMasques>().addMask(Type::Radial);
    // An index past the end clears the selection and leaves the mask mode, as -1 would.
    vue->outil<OutilMasques>().selectMask(5);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), -1);
    EXPECT_FALSE(vue->outil<OutilMasques>().modeActif());
    // The first call on an unselected mask selects it and shows its overlay; a second on the same
    // mask hides it. A call on another mask moves the selection there and shows it, and -1 clears
    // both.
    vue->outil<OutilMasques>().basculerAffichageMasque(1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
    EXPECT_TRUE(vue->outil<OutilMasques>().superposition());
    vue->outil<OutilMasques>().basculerAffichageMasque(1);
    EXPECT_FALSE(vue->outil<OutilMasques>().superposition());
    vue->outil<OutilMasques>().basculerAffichageMasque(0);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_TRUE(vue->outil<OutilMasques>().superposition());
    vue->outil<OutilMasques>().basculerAffichageMasque(-1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), -1);
    EXPECT_FALSE(vue->outil<OutilMasques>().superposition());
    // K on a list without selection selects the first mask.
    vue->outilsCurseur().basculerMasques();
    EXPECT_TRUE(vue->outil<OutilMasques>().modeActif());
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    vue->outilsCurseur().basculerMasques();
    EXPECT_FALSE(vue->outil<OutilMasques>().modeActif());
}

// ---- Components

TEST_F(MasquesVue, ComponentsCarryTheShapeOverAndKeepTheirSelectionInRange) {
    vue->outil<OutilMasques>().addMaskComponent(Type::Color, Op::Add);  // no selection: a new mask
    ASSERT_EQ(masks().size(), 1u);
    EXPECT_EQ(derniere(), "Masque ajouté");
    EXPECT_TRUE(masks()[0].components.empty());

    // Distinct values replace the default shape, so that those found in the first component can
    // only have been carried over from the mask.
    masks()[0] = radial(0.3, 0.6, 0.2, 0.1, 0.4);
    vue->outil<OutilMasques>().selectMask(0);
    // A mask without components is defined by its own shape. Adding the first one turns that shape
    // into component 0, with operation Add, and puts the new one at index 1: one call, two
    // components.
    vue->outil<OutilMasques>().addMaskComponent(Type::Luminance, Op::Sub);
    const auto& k = masks()[0].components;
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0].type, Type::Radial);
    EXPECT_EQ(k[0].op, Op::Add);
    EXPECT_DOUBLE_EQ(k[0].cx, 0.3);
    EXPECT_DOUBLE_EQ(k[0].feather, 0.4);
    EXPECT_EQ(k[1].type, Type::Luminance);
    EXPECT_EQ(k[1].op, Op::Sub);
    // A luminance component starts from the same lower bound, 0.4, as a new luminance mask.
    EXPECT_DOUBLE_EQ(k[1].lumMin, 0.4);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 1);
    EXPECT_EQ(derniere(), "Composante ajoutée");

    const size_t h = historique();
    // Here the type and the operation come as plain integers after the mask's index, so values
    // outside the known ones have to be refused, and without a history step.
    vue->outil<OutilMasques>().ajouterComposanteAuMasque(0, 5, 0);   // not a component type
    vue->outil<OutilMasques>().ajouterComposanteAuMasque(3, 2, 0);   // no such mask
    EXPECT_EQ(historique(), h);
    vue->outil<OutilMasques>().ajouterComposanteAuMasque(0, 2, 2);   // intersect is chosen later: add
    EXPECT_EQ(masks()[0].components.back().op, Op::Add);
    vue->outil<OutilMasques>().ajouterComposanteAuMasque(0, 1, 1);   // a gradient is drawn on the canvas
    EXPECT_EQ(masks()[0].components.size(), 3u);
    EXPECT_TRUE(vue->outil<OutilMasques>().degradeArmeEffectif());
    vue->outil<OutilMasques>().annulerTirageDegrade(false);

    vue->outil<OutilMasques>().selectMaskComponent(0, 99);
    // There are three components, so an index of 99 is brought back to the last one, 2.
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 2);
    // As with masks, changing a component selects it: the selection goes from 2 to 1.
    vue->outil<OutilMasques>().setComponentInverted(0, 1, true);
    EXPECT_TRUE(masks()[0].components[1].invert);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 1);
    EXPECT_EQ(derniere(), "Masque");
    // Deleting component 0 shifts the others down, and the selection lands on the new component 0.
    vue->outil<OutilMasques>().deleteComponentAt(0, 0);
    EXPECT_EQ(masks()[0].components.size(), 2u);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 0);
    EXPECT_EQ(derniere(), "Composante supprimée");
    vue->outil<OutilMasques>().deleteSelectedComponent();
    vue->outil<OutilMasques>().deleteSelectedComponent();
    // With its last component gone the mask stays in the list, and the component selection returns
    // to -1.
    EXPECT_TRUE(masks()[0].components.empty());
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), -1);
    EXPECT_EQ(masks()[0].type, Type::Radial);  // its own shape defines it again
}

// ---- Hit test and handles

TEST_F(MasquesVue, HitTestPrecedence) {
    masks() = {radial(0.5, 0.5, 0.2, 0.1, 0.5)};
    vue->outil<OutilMasques>().selectMask(0);
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    // In this test c is the ellipse's centre in the mask frame and hides the fixture's catalogue
    // of the same name.
    const QPointF c(rr.left() + 0.5 * rr.width(), rr.top() + 0.5 * rr.height());
    // The horizontal half-axis in pixels: rx is a fraction of the frame's width, ry one of its
    // height.
    const double a = 0.2 * rr.width();
    // The expected numbers are the tool's part codes: 3 for the centre and the inside, 4 and 5 for
    // the left and right edges, 7 for the bottom edge, 9 for the feather point, 0 for nothing. The
    // linear start gives 1.
    struct Cas {
        QPointF p;
        int attendu;
    };
    const Cas cas[] = {
        {c, 3},
        {c + QPointF(a, 0), 5},
        {c - QPointF(a, 0), 4},
        {c + QPointF(0, 0.1 * rr.height()), 7},
        {c + QPointF(0.5 * a, 0), 9},          // wider than tall: the feather point on the right
        {c + QPointF(0.5 * a + 20, 2), 3},     // inside the ellipse, away from every handle
        {c + QPointF(a + 30, 0), 0},
    };
    // The points are built in the mask frame, while the hit test takes widget points, hence the
    // conversion.
    for (const Cas& k : cas) EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(vue->outil<OutilMasques>().depuisRepereMasques(k.p)), k.attendu) << k.p.x();
    // Feather point and an edge both within 9 px: the feather wins.
    masks()[0].feather = 0.02;
    // The feather point lies at (1 - feather) times the radius. For a frame 1000 px wide the
    // half-axis is 200 px and the point is at 196, exactly where the press is, with the edge only
    // 4 px away.
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(vue->outil<OutilMasques>().depuisRepereMasques(c + QPointF(a - 4, 0))), 9);
    // A taller radial has its feather point above the centre.
    masks()[0] = radial(0.5, 0.5, 0.05, 0.4, 0.5);
    // With ry = 0.4 and feather 0.5 the point is (1 - 0.5) * 0.4 = 0.2 of the height above the
    // centre.
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(vue->outil<OutilMasques>().depuisRepereMasques(c - QPointF(0, 0.2 * rr.height()))), 9);
    // Linear: both ends within 9 px gives the start.
    engine::LocalMask l;
    l.type = Type::Linear;
    // The ends are 0.002 of the width apart, 2 px on a frame of 1000, so both are within reach of
    // one press.
    l.x1 = 0.5, l.y1 = 0.5, l.x2 = 0.502, l.y2 = 0.5;
    masks() = {l};
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(vue->outil<OutilMasques>().depuisRepereMasques(c)), 1);
    // Luminance: no handle.
    masks()[0].type = Type::Luminance;
    EXPECT_EQ(vue->outil<OutilMasques>().hitTestMask(vue->outil<OutilMasques>().depuisRepereMasques(c)), 0);
}

TEST_F(MasquesVue, HandleDragsSetShapeValuesWithTheirLimits) {
    masks() = {radial(0.5, 0.5, 0.2, 0.1, 0.5)};
    vue->outil<OutilMasques>().selectMask(0);
    const size_t h = historique();
    // An edge dragged to the centre stops at the least radius.
    glisser(ecran(0.7, 0.5), ecran(0.5, 0.5));
    EXPECT_DOUBLE_EQ(masks()[0].rx, 0.02);
    EXPECT_EQ(historique(), h + 1);
    EXPECT_EQ(derniere(), "Masque");
    // The part being dragged is back to 0 after the release, so the next move drags nothing.
    EXPECT_EQ(vue->outil<OutilMasques>().partie(), 0);
    // The feather ring: beyond the centre 1, on the edge 0, halfway 0.5.
    masks()[0] = radial(0.5, 0.5, 0.3, 0.1, 0.5);
    // u is where the feather point is dropped. The result is 1 - (u - 0.5) / 0.3, held between 0
    // and 1: 0.4 gives 1.33, cut to 1; 0.8 gives 0; 0.65 gives 0.5.
    struct Cas {
        double u;
        double feather;
    };
    for (const Cas& k : {Cas{0.4, 1.0}, Cas{0.8, 0.0}, Cas{0.65, 0.5}}) {
        const engine::LocalMask m = masks()[0];
        // The press has to land on the feather point, at 0.5 + 0.5 * 0.3 = 0.65. In the last case
        // the drag ends where it began, so it also checks that taking the handle does not shift
        // the value.
        const double fx = m.cx + (1 - m.feather) * m.rx;
        glisser(ecran(fx, 0.5), ecran(k.u, 0.5));
        EXPECT_NEAR(masks()[0].feather, k.feather, 1e-9) << k.u;
        // The next case computes its press point from the mask, so the starting feather is put
        // back.
        masks()[0].feather = 0.5;
    }
    // A press on a radial away from its handles re-places nothing.
    masks()[0] = radial(0.5, 0.5, 0.1, 0.1, 0.5);
    const engine::LocalMask avant = masks()[0];
    const size_t h2 = historique();
    // Unlike a linear mask, an existing radial is not drawn anew by a drag on empty photo; both
    // its shape and the history must stay as they were.
    glisser(ecran(0.9, 0.9), ecran(0.8, 0.8));
    EXPECT_EQ(masks()[0], avant);
    EXPECT_EQ(historique(), h2);
}

TEST_F(MasquesVue, LinearReplacingAndItsShortClick) {
    engine::LocalMask l;
    l.type = Type::Linear;
    l.x1 = 0.5, l.y1 = 0.2, l.x2 = 0.5, l.y2 = 0.8;
    masks() = {l};
    vue->outil<OutilMasques>().selectMask(0);
    const size_t h = historique();
    // A click off the handles restores the gradient and commits nothing.
    souris(QEvent::MouseButtonPress, ecran(0.2, 0.5));
    // The release is 2 px from the press, too short for a drag. The press had begun to lay a new
    // gradient, so the old one must come back in every field, not only in its ends.
    souris(QEvent::MouseButtonRelease, ecran(0.2, 0.5) + QPointF(2, 0));
    EXPECT_EQ(masks()[0], l);
    EXPECT_EQ(historique(), h);
    // A drag lays a new gradient, full at the press.
    glisser(ecran(0.2, 0.3), ecran(0.6, 0.7));
    // The press sets (x2, y2), the end where the gradient is full, and the release sets (x1, y1),
    // where it reaches zero.
    EXPECT_NEAR(masks()[0].x2, 0.2, 0.002);
    EXPECT_NEAR(masks()[0].y2, 0.3, 0.002);
    EXPECT_NEAR(masks()[0].x1, 0.6, 0.002);
    EXPECT_NEAR(masks()[0].y1, 0.7, 0.002);
    EXPECT_EQ(historique(), h + 1);
}

// ---- Gradient gestures

TEST_F(MasquesVue, GradientToolStatesWithClicksAndCancels) {
    const size_t h = historique();
    // The second argument is the mask that receives the gradient as a component; -1 asks for a new
    // mask.
    vue->outil<OutilMasques>().armerDegrade(Type::Linear, -1, Op::Add);
    EXPECT_TRUE(vue->outil<OutilMasques>().degradeArmeEffectif());
    EXPECT_TRUE(vue->outil<OutilMasques>().modeActif());
    // A click under 4 px adds nothing and keeps the tool armed.
    souris(QEvent::MouseButtonPress, ecran(0.3, 0.3));
    EXPECT_TRUE(vue->outil<OutilMasques>().tirageDegradeEnCours());
    // The press already puts a provisional mask in the list, so that the drag can be seen. The
    // short release must take it out again, without a history step.
    EXPECT_EQ(masks().size(), 1u);
    souris(QEvent::MouseButtonRelease, ecran(0.3, 0.3) + QPointF(3, 0));
    EXPECT_TRUE(masks().empty());
    EXPECT_TRUE(vue->outil<OutilMasques>().degradeArmeEffectif());
    EXPECT_EQ(historique(), h);
    // A press outside the photo is left to the other tools.
    EXPECT_FALSE(vue->outil<OutilMasques>().commencerTirageDegrade(QPointF(2, 2)));
    // A drag makes the mask, disarms and commits once.
    glisser(ecran(0.3, 0.2), ecran(0.7, 0.8));
    ASSERT_EQ(masks().size(), 1u);
    EXPECT_NEAR(masks()[0].x2, 0.3, 0.002);
    EXPECT_NEAR(masks()[0].y1, 0.8, 0.002);
    // One gradient per arming: after a successful drag the tool has to be armed again, while a
    // short click leaves it armed.
    EXPECT_FALSE(vue->outil<OutilMasques>().degradeArme());
    EXPECT_EQ(historique(), h + 1);
    EXPECT_EQ(derniere(), "Masque ajouté");

    // Escape during a drag that adds a component restores the mask exactly.
    masks()[0] = radial(0.5, 0.5, 0.2, 0.2, 0.5);
    vue->outil<OutilMasques>().selectMask(0);
    const engine::LocalMask avant = masks()[0];
    vue->outil<OutilMasques>().armerDegrade(Type::Radial, 0, Op::Sub);
    // The press turns the mask's own radial into component 0 and makes the drawn one component 1,
    // which is why two are seen during the drag.
    souris(QEvent::MouseButtonPress, ecran(0.3, 0.3));
    souris(QEvent::MouseMove, ecran(0.4, 0.4));
    EXPECT_EQ(masks()[0].components.size(), 2u);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 1);
    QTest::keyClick(vue.get(), Qt::Key_Escape);
    // The button is still down when Escape is pressed, so its release arrives after the cancel. It
    // must neither bring the component back nor commit anything.
    souris(QEvent::MouseButtonRelease, ecran(0.4, 0.4));
    EXPECT_EQ(masks()[0], avant);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), -1);
    EXPECT_FALSE(vue->outil<OutilMasques>().degradeArme());
    EXPECT_EQ(historique(), h + 1);

    // Shift: a circle on screen, equal radii in target pixels.
    vue->outil<OutilMasques>().armerDegrade(Type::Radial, -1, Op::Add);
    // The drag covers 0.1 of the width and 0.05 of the height; the larger in pixels gives the
    // radius. On a frame of 1200 by 800 that is 120 px against 40, so both radii are 120 px: rx =
    // 0.1 and ry = 0.15.
    glisser(ecran(0.5, 0.5), ecran(0.6, 0.55), Qt::ShiftModifier);
    ASSERT_EQ(masks().size(), 2u);
    const QRect rr = vue->outil<OutilMasques>().maskTargetRect();
    EXPECT_NEAR(masks()[1].rx * rr.width(), masks()[1].ry * rr.height(), 1e-6);
    EXPECT_NEAR(masks()[1].rx, 0.1, 0.002);

    // A component tool armed for mask 1 goes dead once the list changes.
    masks().push_back(radial(0.2, 0.2, 0.1, 0.1, 0.5));
    vue->outil<OutilMasques>().selectMask(2);
    vue->outil<OutilMasques>().armerDegrade(Type::Linear, 2, Op::Add);
    EXPECT_TRUE(vue->outil<OutilMasques>().degradeArmeEffectif());
    // The tool was armed for index 2 of three masks. With the first one erased only 0 and 1
    // remain, so its target no longer exists and the effective state turns false by itself.
    masks().erase(masks().begin());
    vue->outil<OutilMasques>().selectMask(1);
    EXPECT_FALSE(vue->outil<OutilMasques>().degradeArmeEffectif());
    const size_t n = masks().size();
    // The press falls on empty photo, where a live tool would start drawing. A dead one must start
    // no drag and add no mask.
    souris(QEvent::MouseButtonPress, ecran(0.5, 0.5));
    EXPECT_FALSE(vue->outil<OutilMasques>().tirageDegradeEnCours());
    souris(QEvent::MouseButtonRelease, ecran(0.5, 0.5));
    EXPECT_EQ(masks().size(), n);
}

// ---- Brush on the canvas

TEST_F(MasquesVue, BrushStrokeIsOneHistoryStepWithEvenDabs) {
    vue->outil<OutilMasques>().addMask(Type::Brush);
    const size_t h = historique();
    // The stroke is horizontal, so the spacing of the dabs can be read from x alone.
    glisser(ecran(0.2, 0.5), ecran(0.6, 0.5));
    const auto& dabs = masks()[0].dabs;
    // The stroke is 0.4 long with a dab every 0.0125, a quarter of the 0.05 radius, so about 33
    // dabs are expected.
    ASSERT_GE(dabs.size(), 30u);
    // The last dab is left out of the spacing check: it is checked on its own, against the release
    // point, and its distance to the one before need not be a whole step.
    for (size_t i = 1; i + 1 < dabs.size(); ++i) EXPECT_NEAR(dabs[i].x - dabs[i - 1].x, 0.0125, 1e-9);
    EXPECT_NEAR(dabs.back().x, 0.6, 0.002);
    EXPECT_DOUBLE_EQ(dabs[0].radius, 0.05);
    EXPECT_FALSE(dabs[0].erase);
    EXPECT_FALSE(vue->outil<OutilMasques>().traitPinceau().enCours);
    EXPECT_EQ(historique(), h + 1);
    EXPECT_EQ(derniere(), "Masque");
    // Alt erases.
    glisser(ecran(0.3, 0.5), ecran(0.4, 0.5), Qt::AltModifier);
    EXPECT_TRUE(masks()[0].dabs.back().erase);
}

// ---- Field and thumbnails

TEST_F(MasquesVue, FieldSizesAndTheEmptySelection) {
    EXPECT_TRUE(vue->outil<OutilMasques>().rasterizeMaskField(QSize(100, 100)).isNull());
    // With nothing selected the fingerprint is one fixed number.
    EXPECT_EQ(vue->outil<OutilMasques>().maskFieldFingerprint(), 1469598103934665603ull);
    vue->outil<OutilMasques>().addMask(Type::Linear);
    struct Cas {
        QSize demande;
        QSize champ;
    };
    const double dpr = vue->devicePixelRatioF();
    // The expected sizes hold at one device pixel per unit only, so on another screen ratio the
    // test stops here.
    ASSERT_EQ(dpr, 1.0);
    // The longer side is limited to 1536 and the other follows: 4000 by 1000 is scaled by 0.384 to
    // 1536 by 384. A tiny request is raised to 2 by 2, one within the limits is kept, and one with
    // an empty side gives a null image, of size 0 by 0.
    for (const Cas& k : {Cas{{4000, 1000}, {1536, 384}}, Cas{{1, 1}, {2, 2}}, Cas{{300, 200}, {300, 200}},
                         Cas{{0, 10}, {0, 0}}}) {
        const QImage f = vue->outil<OutilMasques>().rasterizeMaskField(k.demande);
        EXPECT_EQ(f.size(), k.champ) << k.demande.width();
        if (!f.isNull()) EXPECT_EQ(f.format(), QImage::Format_ARGB32_Premultiplied);
    }
    // Opacity 0: a transparent image, not a null one.
    masks()[0].opacity = 0;
    const QImage vide = vue->outil<OutilMasques>().rasterizeMaskField(QSize(20, 20));
    ASSERT_FALSE(vide.isNull());
    // Row 19 of 20 is below the gradient's full end at 0.8, so at normal opacity this pixel would
    // be tinted; only the opacity can make its alpha 0.
    EXPECT_EQ(qAlpha(vide.pixel(10, 19)), 0);
}

TEST_F(MasquesVue, ImageFieldsSampleThePictureWhereItIsShown) {
    engine::LocalMask lum;
    lum.type = Type::Luminance;
    // A hard-edged range from 0.4 up: the grey 200 is 200 / 255 = 0.78 and falls inside, black
    // falls outside.
    lum.lumMin = 0.4, lum.lumMax = 1.0, lum.lumFeather = 0;
    masks() = {lum};
    vue->outil<OutilMasques>().selectMask(0);
    // Makes the field again at each call, so it follows the geometry and the picture set just
    // before. It reads the middle row at column u * 200; u must stay below 1.
    const auto alpha = [&](double u) {
        const QImage f = vue->outil<OutilMasques>().rasterizeMaskField(QSize(200, 100));
        return qAlpha(f.pixel(int(u * 200), 50));
    };
    // Cropped to the left half, all light: only that half of the frame is lit.
    vue->session().params().geometry.cropRight = 0.5;
    // The render of a crop holds only the cropped part, hence 750 px for half of 1500. The field
    // still covers the whole photo: u = 0.25 finds a picture to sample, u = 0.75 lies outside the
    // crop and stays empty.
    arl_dev::poserImageAffichee(*vue, uniMasques(750, 1000, qRgb(200, 200, 200)));
    EXPECT_EQ(alpha(0.25), 80);
    EXPECT_EQ(alpha(0.75), 0);
    // Mirrored: the render's right half is the source's left half.
    vue->session().params().geometry = {};
    vue->session().params().geometry.flipH = true;
    QImage moitie = uniMasques(1500, 1000, qRgb(0, 0, 0));
    // The temporary painter ends with the statement, so the image is no longer being painted on
    // when it is copied or read.
    QPainter(&moitie).fillRect(750, 0, 750, 1000, QColor(200, 200, 200));
    // Taken once the geometry is already changed, so that the difference below can come from the
    // new picture alone.
    const quint64 avant = vue->outil<OutilMasques>().maskFieldFingerprint();
    arl_dev::poserImageAffichee(*vue, moitie);
    EXPECT_NE(vue->outil<OutilMasques>().maskFieldFingerprint(), avant);  // a new picture, a new key
    // Under the mirror u = 0.1 of the source is shown at 0.9 of the render, in the light half; u =
    // 0.9 is shown at 0.1, in the black one.
    EXPECT_EQ(alpha(0.1), 80);
    EXPECT_EQ(alpha(0.9), 0);
}

TEST_F(MasquesVue, ThumbnailsAreCachedByField) {
    masks() = {radial(0.5, 0.5, 0.3, 0.3, 0), radial(0.2, 0.2, 0.1, 0.1, 0.5)};
    masks()[0].opacity = 50;  // field alpha 40
    vue->outil<OutilMasques>().selectMask(1);
    const QList<QImage> a = vue->outil<OutilMasques>().vignettesMasques();
    ASSERT_EQ(a.size(), 2);
    // The thumbnails are made for every mask, and the user's selection must be the same
    // afterwards.
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
    EXPECT_EQ(a[0].format(), QImage::Format_ARGB32);
    const QRgb centre = a[0].pixel(a[0].width() / 2, a[0].height() / 2);
    // The thumbnail stretches the field's alpha from 0 to 80 onto 0 to 255: half opacity gives 40,
    // and 40 * 255 / 80 = 127.5, cut to 127. The red is checked apart, since this format does not
    // multiply colours by alpha.
    EXPECT_EQ(qAlpha(centre), 127);
    EXPECT_EQ(qRed(centre), 244);
    // Unchanged masks keep their images; a changed one alone is rebuilt.
    masks()[1].cx = 0.6;
    const QList<QImage> b = vue->outil<OutilMasques>().vignettesMasques();
    // A cache key identifies the image data itself, so equal keys prove the image was reused and
    // not merely drawn alike.
    EXPECT_EQ(b[0].cacheKey(), a[0].cacheKey());
    EXPECT_NE(b[1].cacheKey(), a[1].cacheKey());
}

// ---- Overlay

TEST_F(MasquesVue, OverlayDrawsFieldOutlineAndHandles) {
    masks() = {radial(0.5, 0.5, 0.25, 0.25, 0)};
    vue->outil<OutilMasques>().selectMask(0);
    vue->outil<OutilMasques>().basculerAffichageMasque(0);
    // The fade is set to its end, so the field is fully shown at once and the test need not wait
    // for an animation.
    vue->calques().fonduMaskField().poser(1.0);
    ASSERT_TRUE(vue->outil<OutilMasques>().maskFieldVisible());
    QImage toile(400, 300, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::black);
    {
        // The painter has its own block because it must have ended before the pixels are read.
        QPainter p(&toile);
        vue->outil<OutilMasques>().paintMaskOverlay(p, QRect(0, 0, 400, 300));
    }
    // Tint inside the ellipse, nothing far outside it, a white handle at the centre.
    const QRgb dedans = toile.pixel(200, 200);
    // The ellipse is centred on (200, 150) with a vertical radius of 0.25 * 300 = 75 px, so (200,
    // 200) is inside it, 50 px below the centre handle and 25 px from the edge.
    EXPECT_GT(qBlue(dedans), qRed(dedans));
    EXPECT_EQ(toile.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(toile.pixel(200, 150), qRgb(255, 255, 255));
    // Later paints of the unchanged field and outline (each drawn once into
    // device pixels, then only blended through the parts it covers) look the
    // same, every pixel and channel, with a soft edge and its dashed ring too.
    const auto peindre = [&] {
        // A fresh black canvas each time: painting over the previous result would add the tints up
        // and make the comparison meaningless.
        QImage i(400, 300, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::black);
        QPainter p(&i);
        vue->outil<OutilMasques>().paintMaskOverlay(p, QRect(0, 0, 400, 300));
        return i;
    };
    const auto ecart = tests::ecartCanaux;
    for (double flou : {0.0, 0.5}) {
        masks()[0].feather = flou;
        // The reference for each softness is its first paint, and the hard edge already has one in
        // toile. The three later paints may differ by two levels at most, which leaves room for
        // rounding when a kept layer is blended.
        const QImage premiere = flou == 0.0 ? toile : peindre();
        for (int passe = 0; passe < 3; ++passe) EXPECT_LE(ecart(peindre(), premiere), 2) << flou << " " << passe;
    }
    // A linear gradient's lines cross the whole frame.
    const engine::LocalMask rond = masks()[0];
    // The same mask is turned into a linear one in place, so what was kept for the radial must not
    // be used for it.
    masks()[0].type = Type::Linear;
    masks()[0].x1 = 0.3, masks()[0].y1 = 0.2, masks()[0].x2 = 0.6, masks()[0].y2 = 0.7;
    const QImage lineaire = peindre();
    EXPECT_NE(lineaire.pixel(390, 290), qRgb(0, 0, 0));  // tinted past the second line
    for (int passe = 0; passe < 3; ++passe) EXPECT_LE(ecart(peindre(), lineaire), 2) << "lineaire " << passe;
    masks()[0] = rond;
    masks()[0].feather = 0;
    // A depth mask shows no field.
    masks()[0].type = Type::Depth;
    EXPECT_FALSE(vue->outil<OutilMasques>().maskFieldVisible());

    // The aim circle: nothing under a radius of 1, the dotted ring only well inside.
    const auto viser = [&](double r, double interieur) {
        QImage i(100, 100, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        QPainter p(&i);
        vue->outil<OutilMasques>().paintAimCircle(p, QPointF(50, 50), r, interieur);
        return i;
    };
    const QImage rien = viser(0.9, 0);
    bool vierge = true;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) vierge = vierge && qAlpha(rien.pixel(x, y)) == 0;
    EXPECT_TRUE(vierge);
    // Counts the touched pixels among 72 points, one every 5 degrees, on a circle of the given
    // radius. A dotted ring touches only some of them, hence more than 10, while the solid circle
    // must touch more than 60.
    const auto anneau = [](const QImage& i, double rayon) {
        int touches = 0;
        for (int k = 0; k < 72; ++k) {
            const double a = k * M_PI / 36;
            touches += qAlpha(i.pixel(int(std::lround(50 + rayon * std::cos(a))),
                                      int(std::lround(50 + rayon * std::sin(a))))) > 0;
        }
        return touches;
    };
    EXPECT_GT(anneau(viser(30, 15), 15), 10);
    EXPECT_EQ(anneau(viser(30, 0), 15), 0);
    EXPECT_EQ(anneau(viser(30, 29.5), 15), 0);  // within 1 px of the radius: no dotted ring
    EXPECT_GT(anneau(viser(30, 0), 30), 60);
}

// A linear gradient's lines, unchanged, are drawn once and then blended
// through thin cells along them: the painted frame stays the one drawn
// straight within one level, under a zoom and at two device pixels a unit
// too, and the cells hold a small part of the frame.
TEST_F(MasquesVue, KeptLinearLinesPaintTheFrameDrawnStraight) {
    struct Cas {
        double x1, y1, x2, y2;
        double echelle;  // painter scale (a zoom)
        double dpr;
        double fondu;    // field shown or faded out
    };
    const Cas cas[] = {
        {0.3, 0.2, 0.6, 0.7, 1, 1, 0},    {0.1, 0.5, 0.9, 0.52, 1, 1, 0}, {0.5, 0.1, 0.52, 0.9, 1, 1, 0},
        {0.2, 0.3, 0.7, 0.8, 1.5, 1, 0},  {0.3, 0.2, 0.6, 0.7, 1, 2, 0},  {0.2, 0.3, 0.7, 0.8, 1, 1, 1},
    };
    const auto ecart = tests::ecartCanaux;
    for (const Cas& k : cas) {
        engine::LocalMask m;
        m.type = Type::Linear;
        m.x1 = k.x1, m.y1 = k.y1, m.x2 = k.x2, m.y2 = k.y2;
        masks() = {m};
        vue->outil<OutilMasques>().selectMask(0);
        vue->outil<OutilMasques>().basculerAffichageMasque(0);
        vue->calques().fonduMaskField().poser(k.fondu);
        const QSize taille(900, 600);
        // The rectangle is in painter units: under a scale of 1.5, 600 by 400 units fill the
        // canvas of 900 by 600. In this test r is that rectangle and hides the fixture's photo
        // record.
        const QRect r(0, 0, int(taille.width() / k.echelle), int(taille.height() / k.echelle));
        const auto peindre = [&] {
            // At a ratio of 2 the canvas has 1800 by 1200 real pixels while the painter still
            // counts 900 by 600 units.
            QImage i(taille * k.dpr, QImage::Format_ARGB32_Premultiplied);
            i.setDevicePixelRatio(k.dpr);
            const int largeur = i.width();
            for (int y = 0; y < i.height(); ++y) {
                auto* l = reinterpret_cast<QRgb*>(i.scanLine(y));
                // The background varies from pixel to pixel, so a layer laid one pixel off or
                // blended twice changes the result; on a plain colour it could pass unseen.
                for (int x = 0; x < largeur; ++x) l[x] = qRgb((x * 3) & 255, (y * 2) & 255, 90);
            }
            QPainter p(&i);
            p.scale(k.echelle, k.echelle);
            vue->outil<OutilMasques>().paintMaskOverlay(p, r);
            return i;
        };
        // The first paint after a change draws straight and serves as the reference. Reading the
        // counter before the next paint matters, since each paint replaces it.
        const QImage droite = peindre();
        EXPECT_EQ(lignesGardees(*vue), 0) << "new lines are drawn straight";
        QImage gardee = peindre();
        if (k.fondu > 0) gardee = peindre();  // the field is kept from its third paint
        const std::int64_t gardes = lignesGardees(*vue);
        EXPECT_GT(gardes, 0) << k.x1 << " " << k.echelle << " " << k.dpr;
        // Keeping the lines pays only if few pixels are blended: the cells must cover less than a
        // quarter of the canvas.
        EXPECT_LT(double(gardes), 0.25 * droite.width() * droite.height()) << k.x1 << " " << k.echelle;
        EXPECT_LE(ecart(gardee, droite), 1) << k.x1 << " " << k.y2 << " " << k.echelle << " " << k.dpr;
        // A moved handle draws the lines straight again, where they now are.
        masks()[0].x2 += 0.05;
        const QImage deplacee = peindre();
        EXPECT_EQ(lignesGardees(*vue), 0);
        // The shift of 0.05 is 45 px of a 900 px frame. A difference above 100 levels shows that
        // the lines moved, not just that their edges were rounded otherwise.
        EXPECT_GT(ecart(deplacee, droite), 100);
    }
}

TEST_F(MasquesVue, KeptLinearFieldFilledWhereUniformPaintsTheBlendedFrame) {
    // Each case states whether the field has areas of one tint that can be filled instead of
    // blended. Under a quarter turn none is filled, and the picture must still be the same.
    struct Cas {
        const char* nom;
        double x1, y1, x2, y2;
        double echelle;  // painter scale (a zoom)
        std::function<void(engine::LocalMask&, engine::DevelopParams::Geometry&)> poser;
        bool aplats;     // the field has runs of one tint to fill
    };
    const auto rien = [](engine::LocalMask&, engine::DevelopParams::Geometry&) {};
    const Cas cas[] = {
        {"diagonale", 0.3, 0.2, 0.6, 0.7, 1, rien, true},
        {"verticale", 0.5, 0.2, 0.5, 0.6, 1, rien, true},
        {"horizontale", 0.2, 0.5, 0.7, 0.5, 1, rien, true},
        {"sans transition", 0.4, 0.4, 0.4001, 0.4001, 1, rien, true},
        {"hors du cadre", -0.4, -0.3, -0.2, -0.1, 1, rien, true},
        {"zoom", 0.2, 0.3, 0.7, 0.8, 1.5, rien, true},
        {"fondu, inverse", 0.2, 0.3, 0.7, 0.8, 1,
         [](auto& m, auto&) { m.featherRadius = 20, m.inverted = true, m.opacity = 60; }, true},
        {"recadre", 0.2, 0.3, 0.7, 0.8, 1, [](auto&, auto& g) { g.cropLeft = 0.2, g.cropBottom = 0.7; }, true},
        {"miroir", 0.1, 0.1, 0.4, 0.3, 1, [](auto&, auto& g) { g.flipH = true; }, true},
        {"demi-tour, zoom", 0.1, 0.1, 0.4, 0.3, 1.25, [](auto&, auto& g) { g.quarterTurns = 2; }, true},
        {"quart", 0.3, 0.2, 0.6, 0.7, 1, [](auto&, auto& g) { g.quarterTurns = 1; }, false},
    };
    const auto ecart = tests::ecartCanaux;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        engine::LocalMask m;
        m.type = Type::Linear;
        m.x1 = k.x1, m.y1 = k.y1, m.x2 = k.x2, m.y2 = k.y2;
        engine::DevelopParams::Geometry& g = vue->session().params().geometry;
        g = {};
        // Called after the ends are set and the geometry is cleared, so a case can alter either
        // one without inheriting from the case before.
        k.poser(m, g);
        masks() = {m};
        vue->outil<OutilMasques>().selectMask(0);
        vue->outil<OutilMasques>().basculerAffichageMasque(0);
        vue->calques().fonduMaskField().poser(1.0);
        // The canvas has the widget's size because the transform and the target rectangle used
        // below are in widget coordinates.
        const QSize taille(1400, 900);
        const auto peindre = [&] {
            QImage i(taille, QImage::Format_ARGB32_Premultiplied);
            const int largeur = i.width();
            for (int y = 0; y < i.height(); ++y) {
                auto* l = reinterpret_cast<QRgb*>(i.scanLine(y));
                for (int x = 0; x < largeur; ++x) l[x] = qRgb((x * 3) & 255, (y * 2) & 255, 90);
            }
            QPainter p(&i);
            p.scale(k.echelle, k.echelle);
            // Combining with true keeps the zoom already set: a point goes through the mask
            // transform first and is scaled after.
            p.setTransform(vue->outil<OutilMasques>().maskTransform(), true);
            vue->outil<OutilMasques>().paintMaskOverlay(p, vue->outil<OutilMasques>().maskTargetRect());
            return i;
        };
        // Filling is switched off while the references are made: the first paint drawn straight,
        // then the third, blended from the kept field. Switched on for the fourth, it works from
        // that same kept field, so the two must agree exactly.
        vue->outil<OutilMasques>().etat().aplats = (false);
        const QImage droite = peindre();
        peindre();
        const QImage melangee = peindre();  // the field is kept from its third paint
        EXPECT_EQ(vue->outil<OutilMasques>().etat().pixelsAplats, 0);
        vue->outil<OutilMasques>().etat().aplats = (true);
        const QImage remplie = peindre();
        EXPECT_EQ(ecart(remplie, melangee), 0);
        if (k.aplats) {
            EXPECT_GT(vue->outil<OutilMasques>().etat().pixelsAplats, 0);
        } else {
            EXPECT_EQ(vue->outil<OutilMasques>().etat().pixelsAplats, 0);
        }
        // Unzoomed, the kept field lies where the one drawn straight does
        // (flipped with the photo); where a hard edge of the field runs
        // under the kept lines, each rounds once more.
        if (k.echelle == 1) EXPECT_LE(ecart(remplie, droite), 2);
    }
}

// The kept field blended one byte a pixel by our own code lands on the
// bytes Qt's blend of the same kept field gives, on photos turned, flipped,
// cropped and zoomed, faded and inverted, on both canvas formats.
TEST_F(MasquesVue, KeptFieldBlendedByCoveragePaintsWhatQtPaints) {
    // Each case gives a canvas format and says whether our own blend must handle it. A half turn
    // does at normal scale but not at 1.25, and a quarter turn does not.
    struct Cas {
        const char* nom;
        double x1, y1, x2, y2;
        double echelle;
        double fondu;
        QImage::Format format;
        bool parCouverture;  // false: under a turn or a clip between pixels, through Qt
        std::function<void(engine::LocalMask&, engine::DevelopParams::Geometry&)> poser;
    };
    const auto rien = [](engine::LocalMask&, engine::DevelopParams::Geometry&) {};
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    const Cas cas[] = {
        {"diagonale", 0.2, 0.3, 0.7, 0.8, 1, 1, argb, true, rien},
        {"diagonale, opaque", 0.2, 0.3, 0.7, 0.8, 1, 1, QImage::Format_RGB32, true, rien},
        {"fondu a moitie, inverse", 0.2, 0.3, 0.7, 0.8, 1, 0.5, argb, true,
         [](auto& m, auto&) { m.featherRadius = 20, m.inverted = true, m.opacity = 60; }},
        {"recadre", 0.2, 0.3, 0.7, 0.8, 1, 1, argb, true, [](auto&, auto& g) { g.cropLeft = 0.2, g.cropBottom = 0.7; }},
        {"miroir", 0.1, 0.1, 0.4, 0.3, 1, 1, QImage::Format_RGB32, true, [](auto&, auto& g) { g.flipH = true; }},
        {"demi-tour", 0.1, 0.1, 0.4, 0.3, 1, 1, argb, true, [](auto&, auto& g) { g.quarterTurns = 2; }},
        {"demi-tour, zoom", 0.1, 0.1, 0.4, 0.3, 1.25, 1, argb, false, [](auto&, auto& g) { g.quarterTurns = 2; }},
        {"quart", 0.3, 0.2, 0.6, 0.7, 1, 1, argb, false, [](auto&, auto& g) { g.quarterTurns = 1; }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        engine::LocalMask m;
        m.type = Type::Linear;
        m.x1 = k.x1, m.y1 = k.y1, m.x2 = k.x2, m.y2 = k.y2;
        engine::DevelopParams::Geometry& g = vue->session().params().geometry;
        g = {};
        k.poser(m, g);
        masks() = {m};
        vue->outil<OutilMasques>().selectMask(0);
        vue->outil<OutilMasques>().basculerAffichageMasque(0);
        vue->calques().fonduMaskField().poser(k.fondu);
        const auto peindre = [&] {
            QImage i(QSize(1400, 900), k.format);
            const int largeur = i.width();
            for (int y = 0; y < i.height(); ++y) {
                auto* l = reinterpret_cast<QRgb*>(i.scanLine(y));
                // Here blue varies too, so the blend is compared over many background values in
                // all three channels.
                for (int x = 0; x < largeur; ++x) l[x] = qRgb((x * 3) & 255, (y * 2) & 255, (x + y) & 255);
            }
            QPainter p(&i);
            p.scale(k.echelle, k.echelle);
            p.setTransform(vue->outil<OutilMasques>().maskTransform(), true);
            vue->outil<OutilMasques>().paintMaskOverlay(p, vue->outil<OutilMasques>().maskTargetRect());
            return i;
        };
        // With this switch off the kept field goes through Qt. The three paints bring it to the
        // kept state; turning the switch on then changes the blending alone.
        vue->outil<OutilMasques>().etat().couverture = (false);
        const QImage droite = peindre();
        peindre();
        const QImage qt = peindre();  // kept from the third paint
        vue->outil<OutilMasques>().etat().couverture = (true);
        const QImage nous = peindre();
        // The comparison below walks both images with the width and height of the first, so the
        // sizes have to match beforehand.
        ASSERT_EQ(qt.size(), nous.size());
        bool memes = true;
        for (int y = 0; y < qt.height() && memes; ++y)
            memes = std::memcmp(qt.constScanLine(y), nous.constScanLine(y), size_t(qt.width()) * 4) == 0;
        EXPECT_TRUE(memes);
        // Equal pixels alone would not tell which way was taken, since falling back on Qt gives
        // them too.
        EXPECT_EQ(vue->outil<OutilMasques>().etat().parCouverture, k.parCouverture);
        if (k.echelle == 1) EXPECT_LE(tests::ecartCanaux(nous, droite), 2);
    }
}

// ---- Proof scenario

TEST_F(MasquesVue, ProofScenarioRunsFromTheRefinedRenderOnlyOnAnArmedView) {
    qputenv("ARL_PREUVE_DEGRADE_TIRAGE", "tirer");
    autoriserCrochetsEcriture(true);
    testing::internal::CaptureStderr();
    // The product's view announces the refined render and runs nothing.
    Q_EMIT vue->affinageAffiche();
    EXPECT_FALSE(vue->outil<OutilMasques>().etat().preuveLancee);
    // Armed, the same signal starts the scenario, posted, once for the photo
    // (here without the page's button).
    brancherPreuveDegrade(*vue);
    Q_EMIT vue->affinageAffiche();
    // The flag is raised while the signal is being handled, but the scenario itself is posted and
    // runs only once the events are processed.
    EXPECT_TRUE(vue->outil<OutilMasques>().etat().preuveLancee);
    QCoreApplication::processEvents();
    const std::string lignes = testing::internal::GetCapturedStderr();
    // The permission and the variable belong to the whole process, so they are put back before the
    // checks, whatever these find.
    autoriserCrochetsEcriture(false);
    qunsetenv("ARL_PREUVE_DEGRADE_TIRAGE");
    EXPECT_NE(lignes.find("ARL_PREUVE_DEGRADE_TIRAGE tirer : avant masques=0"), std::string::npos) << lignes;
    EXPECT_NE(lignes.find("ARL_PREUVE_DEGRADE_TIRAGE tirer : bouton introuvable"), std::string::npos) << lignes;
    // The second search starts one character past the first match, so it finds only a repeat. If
    // there were no first match, the position would wrap to 0 and this check would pass, but the
    // check for "avant masques=0" above would have failed.
    EXPECT_EQ(lignes.find("tirer : avant", lignes.find("tirer : avant") + 1), std::string::npos) << "once";
    EXPECT_TRUE(masks().empty());
}

TEST_F(MasquesVue, ProofScenarioActsOnlyWhereWriteHooksMay) {
    qputenv("ARL_PREUVE_DEGRADE_TIRAGE", "tirer");
    autoriserCrochetsEcriture(false);
    testing::internal::CaptureStderr();
    lancerPreuveDegrade(*vue);
    // Asked twice on purpose, then the events are processed, so that anything posted despite the
    // refusal would have run before the list is checked.
    lancerPreuveDegrade(*vue);
    QCoreApplication::processEvents();
    const std::string refus = testing::internal::GetCapturedStderr();
    EXPECT_NE(refus.find("ARL_PREUVE_DEGRADE_TIRAGE ignore : reserve aux preuves et aux reglages isoles\n"),
              std::string::npos);
    EXPECT_TRUE(masks().empty());

    // Allowed: the scenario clicks the page's button and draws the gradient.
    autoriserCrochetsEcriture(true);
    // The button stands for the one on the page: it has the accessible name and arms the linear
    // tool when clicked. The view owns it, so it is deleted with the view.
    auto* bouton = new QPushButton(vue.get());
    bouton->setAccessibleName(QStringLiteral("Dégradé linéaire"));
    QObject::connect(bouton, &QPushButton::clicked, vue.get(), [this] { vue->outil<OutilMasques>().armerDegrade(Type::Linear, -1, Op::Add); });
    testing::internal::CaptureStderr();
    // Called directly, the scenario has written its whole report when it returns, so no events
    // need processing before the capture is read.
    preuveTirageDegrade(*vue, QStringLiteral("tirer"));
    const std::string lignes = testing::internal::GetCapturedStderr();
    autoriserCrochetsEcriture(false);
    qunsetenv("ARL_PREUVE_DEGRADE_TIRAGE");
    EXPECT_NE(lignes.find("ARL_PREUVE_DEGRADE_TIRAGE tirer : avant masques=0"), std::string::npos) << lignes;
    // The click only arms the tool; the mask comes with the drag, so the count goes from 0 here to
    // 1 after the release.
    EXPECT_NE(lignes.find("ARL_PREUVE_DEGRADE_TIRAGE tirer : apres clic du bouton masques=0"), std::string::npos);
    EXPECT_NE(lignes.find("tirer : apres tirage et relache masques=1"), std::string::npos);
    EXPECT_NE(lignes.find("derniere=\"Masque ajouté\" arme=0 tirage=0"), std::string::npos);
    // The drag goes from (0.3, 0.2) to (0.7, 0.8). The press is the full end, with weight 1, and
    // the release the zero end, with weight 0.
    EXPECT_NE(lignes.find("lineaire plein (x2,y2)=(0.300 ; 0.200) nul (x1,y1)=(0.700 ; 0.800) poids au depart=1.00 "
                          "poids a l'arrivee=0.00"),
              std::string::npos)
        << lignes;
    ASSERT_EQ(masks().size(), 1u);
    // The scenario also sets an exposure on the new mask, and this value must be found in the
    // session itself, not only in the report.
    EXPECT_DOUBLE_EQ(masks()[0].adjust.exposure, 2.4);
}

}  // namespace
}  // namespace vantorel
