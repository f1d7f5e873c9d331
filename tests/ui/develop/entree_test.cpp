// The develop view's canvas input as the user meets it: which tool a press,
// a wheel turn, a pinch or a key goes to, the Escape cascade, the cursor
// tools and pickers, and the colour sample under an armed picker.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/remplissage_generatif/outil_remplissage_generatif.h"
#include "ui/shell/widgets/collapsible_section.h"

#include <QAction>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include "engine/model/develop_json.h"
#include "ui/develop/tools/annotations/outil_annotations.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"

using arl_dev::attendre;
using arl_dev::DevTest;
using vantorel::DevelopView;

namespace {

// The whole message, compared character for character, with the non-breaking space that French
// sets before a colon.
const QString kRienADeplacer = QStringLiteral(
    "Rien à déplacer\u00a0: l'image tient entière dans la zone. Zoomez (molette ou Z) pour la parcourir.");

QImage uniEntree(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// The path names no existing file. Tests write this record straight into the session instead of
// calling setPhoto, which gives the tools a photo to work on without opening one.
vantorel::PhotoRecord photoEntree() {
    vantorel::PhotoRecord r;
    r.id = 11;
    r.file_path = std::string("/absente/a.dng");
    r.file_name = std::string("a.dng");
    return r;
}

// Most tests here send synthetic events to a shown view that displays a plain grey image and has
// no catalogue. State is set directly on the session and tools where a test needs a combination or
// a starting point, and read back from them after the event.
class Entree : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1400, 900);
        vue_->show();
        // The pending show and layout events run before the image is placed, so the image zone the
        // tests aim at is based on the real widget size.
        QCoreApplication::processEvents();
        arl_dev::poserImageAffichee(*vue_, uniEntree(3000, 2000, qRgb(90, 90, 90)));
    }
    void TearDown() override { vue_.reset(); }

    // Asked for afresh on each call, since the zone depends on the image and the layout of the
    // moment.
    QPointF centre() const { return QPointF(vue_->zoom().imageZone().center()); }

    // As in Qt, b is the button that changed and tenus the buttons held after the event: a press
    // names its button in both, a move has no changed button, and a release leaves tenus without
    // the released one. The event is sent directly, so its effects are in place on return.
    void souris(QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons tenus, const QPointF& p,
                Qt::KeyboardModifiers m = Qt::NoModifier) {
        QMouseEvent e(t, p, vue_->mapToGlobal(p), b, tenus, m);
        QApplication::sendEvent(vue_.get(), &e);
    }
    void glisser(Qt::MouseButton b, const QPointF& de, const QPointF& a) {
        souris(QEvent::MouseButtonPress, b, b, de);
        souris(QEvent::MouseMove, Qt::NoButton, b, a);
        souris(QEvent::MouseButtonRelease, b, Qt::NoButton, a);
    }
    // An angle of 120 is one notch of an ordinary wheel. A trackpad may report pixels instead,
    // which is why both deltas can be given separately.
    bool molette(const QPointF& p, int angle, Qt::KeyboardModifiers m = Qt::NoModifier, int pixels = 0) {
        QWheelEvent e(p, vue_->mapToGlobal(p), QPoint(0, pixels), QPoint(0, angle), Qt::NoButton, m, Qt::NoScrollPhase,
                      false);
        // Cleared first, because a Qt event starts out accepted: the value returned then tells
        // whether the view really took the turn.
        e.setAccepted(false);
        QApplication::sendEvent(vue_.get(), &e);
        return e.isAccepted();
    }
    double facteur() const { return vue_->zoom().zoomFactor(); }
    // The mask, heal and annotation modes set on the tools, none of the
    // switches' effects.
    void poserModes(bool masque, bool correcteur, bool annotation) {
        // Setting the modes directly also allows combinations that the switches exclude, such as
        // masks together with heal, and opens no page.
        vue_->outil<vantorel::OutilMasques>().poserModeActif(masque);
        vue_->outil<vantorel::OutilCorrecteur>().poserActif(correcteur);
        vue_->outil<vantorel::OutilAnnotations>().poserActif(annotation);
    }

    std::unique_ptr<DevelopView> vue_;
};

}  // namespace

TEST_F(Entree, HandToolAtFitExplainsAndPansOnlyWhenZoomedIn) {
    vue_->outilsCurseur().choisirOutil(QStringLiteral("hand"));
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("hand"));
    QTest::mouseClick(vue_.get(), Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    EXPECT_EQ(vue_->scheduler().messageRendu(), kRienADeplacer);
    EXPECT_FALSE(vue_->canvas().panEnCours());
    // The focus is a fraction of the image, so 0.5 is its middle: at the fit, a click with the
    // hand must leave it there.
    EXPECT_DOUBLE_EQ(vue_->canvas().focus().x(), 0.5);

    vue_->zoom().setZoom(1);
    const QPointF avant = vue_->canvas().focus();
    glisser(Qt::LeftButton, centre(), centre() + QPointF(120, 80));
    const QPointF apres = vue_->canvas().focus();
    EXPECT_LT(apres.x(), avant.x());  // dragging right shows what lies left
    EXPECT_LT(apres.y(), avant.y());
    EXPECT_FALSE(vue_->canvas().panEnCours());
}

TEST_F(Entree, ClickDuringSideBySideEndsItAndDoesNothingElse) {
    // The last argument is the mode, 1 for side by side, and the image stands for the "before"
    // picture. The hand is chosen as well so that a click passed on to it would leave its message
    // behind.
    vue_->outil<vantorel::OutilAvantApres>().poserEtat(uniEntree(3000, 2000, qRgb(10, 10, 10)), false, 1);
    vue_->outilsCurseur().choisirOutil(QStringLiteral("hand"));
    QTest::mouseClick(vue_.get(), Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    EXPECT_EQ(vue_->outil<vantorel::OutilAvantApres>().mode(), 0);
    EXPECT_TRUE(vue_->scheduler().messageRendu().isEmpty());  // the hand tool's message did not come
}

TEST_F(Entree, MiddleDragPansWhenZoomedInWhateverPickerIsArmed) {
    vue_->session().photo() = photoEntree();
    vue_->zoom().setZoom(2);
    vue_->outilsCurseur().armerPipette(QStringLiteral("wb"));
    ASSERT_TRUE(vue_->outil<vantorel::OutilPipettes>().blancs());
    const QPointF avant = vue_->canvas().focus();
    // The middle button is tested with a picker armed on purpose: panning by it must not depend on
    // the tool. Dragging left by 100 pixels moves the focus to the right.
    glisser(Qt::MiddleButton, centre(), centre() - QPointF(100, 0));
    EXPECT_GT(vue_->canvas().focus().x(), avant.x());

    // A left press goes to the armed picker, not to a pan.
    const QPointF pose = vue_->canvas().focus();
    // Same drag with the left button: the focus must stay where the middle drag left it, since the
    // picker consumes the press.
    glisser(Qt::LeftButton, centre(), centre() - QPointF(100, 0));
    EXPECT_DOUBLE_EQ(vue_->canvas().focus().x(), pose.x());
}

TEST_F(Entree, WheelZoomsOverTheImageOnlyAndNeverOverPanelControls) {
    const double ajuste = vue_->zoom().fitFactor();
    EXPECT_TRUE(molette(centre(), 120));
    // One notch multiplies the factor by 1.18, starting from the fit.
    EXPECT_NEAR(facteur(), ajuste * 1.18, 1e-9);
    // With a zero angle the pixel delta decides, and its sign gives the direction. The step back
    // has to land within 1.1 per cent of the fit, not exactly on it.
    EXPECT_TRUE(molette(centre(), 0, Qt::NoModifier, -50));  // a trackpad's pixel delta: one step
    EXPECT_NEAR(facteur(), ajuste, 0.011 * ajuste);

    const QRect z = vue_->zoom().imageZone();
    ASSERT_LT(z.right() + 3, vue_->width());
    vue_->zoom().setZoom(0);
    // Three pixels past the right edge is outside the image but, as asserted above, still inside
    // the view. The turn must be neither accepted nor turned into a zoom; the zoom was reset first
    // so that the second check means something.
    EXPECT_FALSE(molette(QPointF(z.right() + 3, z.center().y()), 120));
    EXPECT_FALSE(vue_->zoom().zoomActive());

    // Factories rather than ready widgets: each control is made as a child of the view, laid over
    // the middle of the image and deleted before the next, so that one control at a time lies
    // under the pointer.
    const std::vector<std::function<QWidget*(QWidget*)>> controles = {
        [](QWidget* v) { return new QPushButton(QStringLiteral("x"), v); },
        [](QWidget* v) { return new QSlider(Qt::Horizontal, v); },
        [](QWidget* v) { return new QScrollArea(v); },
        [](QWidget* v) { return new vantorel::CollapsibleSection(QStringLiteral("essai"), QStringLiteral("Essai"), v); },
    };
    for (const auto& fabrique : controles) {
        QWidget* w = fabrique(vue_.get());
        w->setGeometry(QRect(z.center() - QPoint(60, 20), QSize(120, 40)));
        w->show();
        // The event goes to the view itself, not to the control, so the view has to find out what
        // lies under the pointer and decline the turn.
        EXPECT_FALSE(molette(centre(), 120)) << w->metaObject()->className();
        EXPECT_FALSE(vue_->zoom().zoomActive()) << w->metaObject()->className();
        delete w;
    }
}

TEST_F(Entree, PinchZoomsFromTheCurrentFactor) {
    const double ajuste = vue_->zoom().fitFactor();
    // The gesture's value is a relative change: 0.5 means half as large again, so the factor
    // becomes 1.5 times the current one, here the fit.
    QNativeGestureEvent e(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre(),
                          centre(), vue_->mapToGlobal(centre()), 0.5, QPointF());
    QApplication::sendEvent(vue_.get(), &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_NEAR(facteur(), ajuste * 1.5, 1e-9);
}

TEST_F(Entree, DoubleClickTogglesZoomUnlessAToolIsArmed) {
    vue_->session().photo() = photoEntree();
    vue_->outilsCurseur().basculerCiblee();
    // With the picker armed, the double click is spent on the pick. As the pick disarms it, the
    // same double click afterwards toggles the zoom, to level 1 and then back to the fit.
    QTest::mouseDClick(vue_.get(), Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    EXPECT_FALSE(vue_->zoom().zoomActive());
    // The pick took its colour and disarmed the picker.
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().ciblee());
    QTest::mouseDClick(vue_.get(), Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    EXPECT_EQ(vue_->canvas().niveauZoom(), 1);
    QTest::mouseDClick(vue_.get(), Qt::LeftButton, Qt::NoModifier, centre().toPoint());
    EXPECT_FALSE(vue_->zoom().zoomActive());
}

TEST_F(Entree, HealWheelResizesTheSelectedSpotWithinItsBounds) {
    struct Cas {
        double rayon;
        int angle;
        Qt::KeyboardModifiers mods;
        double attendu;
    };
    // From a radius of 0.05, a notch with Alt gives the fine step to 0.051, and one without Alt
    // the coarse step down to 0.044. The other rows hit the bounds: 0.248 stops at 0.25, 0.0015
    // stops at 0.001, and a spot already at 0.001 stays there while the turn still counts as
    // taken.
    const Cas cas[] = {
        {0.05, 120, Qt::AltModifier, 0.051},
        {0.05, -120, Qt::NoModifier, 0.044},
        {0.248, 120, Qt::NoModifier, 0.25},
        {0.0015, -120, Qt::AltModifier, 0.001},
        {0.001, -120, Qt::NoModifier, 0.001},
    };
    for (const Cas& c : cas) {
        vantorel::engine::DevelopParams p;
        vantorel::engine::HealSpot s;
        s.radius = c.rayon;
        p.heals = {s};
        // The spot has to be in the parameters before it is selected, since the selection is an
        // index into that list.
        vue_->session().params() = p;
        poserModes(false, true, false);
        vue_->outil<vantorel::OutilCorrecteur>().selectionner(0);
        EXPECT_TRUE(molette(centre(), c.angle, c.mods));
        EXPECT_NEAR(vue_->session().params().heals.front().radius, c.attendu, 1e-12) << c.rayon << " " << c.angle;
        // The wheel serves one purpose at a time: while it resizes a spot it must not zoom as
        // well.
        EXPECT_FALSE(vue_->zoom().zoomActive());
    }
}

TEST_F(Entree, AWheelEventWithoutDeltaChangesNoBrushAndNoZoom) {
    vantorel::engine::DevelopParams p;
    vantorel::engine::HealSpot s;
    s.radius = 0.05;
    p.heals = {s};
    vue_->session().params() = p;
    poserModes(false, true, false);
    vue_->outil<vantorel::OutilCorrecteur>().selectionner(0);
    const double taille = vue_->outil<vantorel::OutilCorrecteur>().taille();
    // A trackpad's scroll phases start and end with no delta.
    EXPECT_FALSE(molette(centre(), 0, Qt::NoModifier, 0));
    EXPECT_DOUBLE_EQ(vue_->session().params().heals.front().radius, 0.05);
    EXPECT_DOUBLE_EQ(vue_->outil<vantorel::OutilCorrecteur>().taille(), taille);
    poserModes(false, false, false);
    EXPECT_FALSE(molette(centre(), 0, Qt::NoModifier, 0));
    EXPECT_FALSE(vue_->zoom().zoomActive());
}

TEST_F(Entree, DeleteRemovesTheSelectedHealSpotOnlyInHealMode) {
    vue_->session().photo() = photoEntree();
    vantorel::engine::DevelopParams p;
    for (double rayon : {0.02, 0.05, 0.08}) {
        vantorel::engine::HealSpot s;
        s.radius = rayon;
        p.heals.push_back(s);
    }
    vue_->session().params() = p;
    // A reference into the session, so each check sees the list as the key press left it.
    const auto& spots = vue_->session().params().heals;
    vue_->outil<vantorel::OutilCorrecteur>().selectionner(1);
    QTest::keyClick(vue_.get(), Qt::Key_Delete);
    EXPECT_EQ(spots.size(), 3u) << "heal mode off";
    poserModes(false, true, false);
    QTest::keyClick(vue_.get(), Qt::Key_Delete);
    ASSERT_EQ(spots.size(), 2u);
    // Removing index 1 moves the 0.08 spot into its place. The selection stays on that index, so
    // Backspace removes 0.08 next and leaves the 0.02 spot.
    EXPECT_DOUBLE_EQ(spots[1].radius, 0.08);
    QTest::keyClick(vue_.get(), Qt::Key_Backspace);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_DOUBLE_EQ(spots[0].radius, 0.02);
    // Index -1 means no selection. With one spot left and heal mode still on, the key must not
    // fall back to the first spot.
    vue_->outil<vantorel::OutilCorrecteur>().selectionner(-1);
    QTest::keyClick(vue_.get(), Qt::Key_Delete);
    EXPECT_EQ(spots.size(), 1u) << "nothing selected";
}

TEST_F(Entree, EscapeCancelsOneThingAtATimeThenGoesBack) {
    QSignalSpy retour(vue_.get(), &DevelopView::backRequested);
    vue_->session().photo() = photoEntree();
    poserModes(true, false, false);
    vue_->outilsCurseur().basculerCiblee();
    ASSERT_TRUE(vue_->outil<vantorel::OutilPipettes>().ciblee());
    ASSERT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());  // this picker leaves mask mode alone

    // The first Escape ends the picker, the second the mask mode, and the third, with nothing left
    // to cancel, asks to go back. The signal count is checked after each press so that no press
    // does two things.
    QTest::keyClick(vue_.get(), Qt::Key_Escape);
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().ciblee());
    EXPECT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_EQ(retour.count(), 0);
    QTest::keyClick(vue_.get(), Qt::Key_Escape);
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_EQ(retour.count(), 0);
    QTest::keyClick(vue_.get(), Qt::Key_Escape);
    EXPECT_EQ(retour.count(), 1);

    // Then the target tool, heal, mask and annotation modes, one per press.
    poserModes(true, true, true);
    vue_->outilsCurseur().armerOutilCible(1);
    // The position in this list is the expected order of cancelling. A new mode in the cascade
    // needs an entry at its place here.
    const std::vector<std::function<bool()>> ordre = {
        [&] { return vue_->outil<vantorel::OutilPipettes>().outilCible() != 0; },
        [&] { return vue_->outil<vantorel::OutilCorrecteur>().actif(); },
        [&] { return vue_->outil<vantorel::OutilMasques>().modeActif(); },
        [&] { return vue_->outil<vantorel::OutilAnnotations>().actif(); },
    };
    for (size_t i = 0; i < ordre.size(); ++i) {
        ASSERT_TRUE(ordre[i]()) << i;
        QTest::keyClick(vue_.get(), Qt::Key_Escape);
        EXPECT_FALSE(ordre[i]()) << i;
        // Each press must end its own entry and leave all the later ones on.
        for (size_t j = i + 1; j < ordre.size(); ++j) EXPECT_TRUE(ordre[j]()) << i << " " << j;
    }
    EXPECT_EQ(retour.count(), 1);
    QTest::keyClick(vue_.get(), Qt::Key_Escape);
    EXPECT_EQ(retour.count(), 2);
}

TEST_F(Entree, KeysOutsideCropModeReachTheirOperations) {
    vue_->session().photo() = photoEntree();
    QSignalSpy retour(vue_.get(), &DevelopView::backRequested);
    QSignalSpy photo(vue_.get(), &DevelopView::photoChangeRequested);

    // Z goes from the fit to level 1, Plus and Minus move one level up and down, and Space goes
    // back to the fit, so the before and after keys start unzoomed.
    QTest::keyClick(vue_.get(), Qt::Key_Z);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 1);
    QTest::keyClick(vue_.get(), Qt::Key_Plus);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 2);
    QTest::keyClick(vue_.get(), Qt::Key_Minus);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 1);
    QTest::keyClick(vue_.get(), Qt::Key_Space);
    EXPECT_FALSE(vue_->zoom().zoomActive());

    QTest::keyClick(vue_.get(), Qt::Key_B);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAvantApres>().actif());
    // Backslash does the same as B, so it ends what B began.
    QTest::keyClick(vue_.get(), Qt::Key_Backslash);
    EXPECT_FALSE(vue_->outil<vantorel::OutilAvantApres>().actif());
    QTest::keyClick(vue_.get(), Qt::Key_Y);
    EXPECT_EQ(vue_->outil<vantorel::OutilAvantApres>().mode(), 1);
    // Shift+Y changes from mode 1 straight to mode 2, and pressed again in mode 2 it turns the
    // comparison off.
    QTest::keyClick(vue_.get(), Qt::Key_Y, Qt::ShiftModifier);
    EXPECT_EQ(vue_->outil<vantorel::OutilAvantApres>().mode(), 2);
    QTest::keyClick(vue_.get(), Qt::Key_Y, Qt::ShiftModifier);
    EXPECT_EQ(vue_->outil<vantorel::OutilAvantApres>().mode(), 0);
    QTest::keyClick(vue_.get(), Qt::Key_J);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAidesAffichage>().ecretageActif());

    QTest::keyClick(vue_.get(), Qt::Key_W);
    EXPECT_TRUE(vue_->outil<vantorel::OutilPipettes>().blancs());
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("pipette"));
    // Without a mask K opens the masks page and leaves the picker; there is
    // nothing for the mask mode to hold yet.
    QTest::keyClick(vue_.get(), Qt::Key_K);
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().blancs());
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_EQ(vue_->moduleActif(), QStringLiteral("masks"));
    // A single default mask is enough: K now has something to select, so it turns the mode on and
    // picks index 0.
    vue_->session().params().masks.resize(1);
    QTest::keyClick(vue_.get(), Qt::Key_K);
    EXPECT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_EQ(vue_->outil<vantorel::OutilMasques>().selectionne(), 0);
    // With no tool remembered, the heal key opens the generative fill.
    QTest::keyClick(vue_.get(), Qt::Key_H);
    EXPECT_TRUE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    EXPECT_FALSE(vue_->outil<vantorel::OutilCorrecteur>().actif());
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
    QTest::keyClick(vue_.get(), Qt::Key_H);
    EXPECT_FALSE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    QTest::keyClick(vue_.get(), Qt::Key_A);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAnnotations>().actif());
    QTest::keyClick(vue_.get(), Qt::Key_A);
    EXPECT_FALSE(vue_->outil<vantorel::OutilAnnotations>().actif());

    QTest::keyClick(vue_.get(), Qt::Key_Left);
    QTest::keyClick(vue_.get(), Qt::Key_Right);
    ASSERT_EQ(photo.count(), 2);
    // The signal carries the direction: -1 for the previous photo, 1 for the next.
    EXPECT_EQ(photo.at(0).at(0).toInt(), -1);
    EXPECT_EQ(photo.at(1).at(0).toInt(), 1);
    QTest::keyClick(vue_.get(), Qt::Key_G);
    EXPECT_EQ(retour.count(), 1);

    // Ctrl combinations are the window's shortcuts.
    QTest::keyClick(vue_.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(vue_->outil<vantorel::OutilAvantApres>().actif());
}

TEST_F(Entree, CropModeKeepsZoomArrowAndBeforeKeysFromTheCanvas) {
    vue_->session().photo() = photoEntree();
    QTest::keyClick(vue_.get(), Qt::Key_R);
    ASSERT_TRUE(vue_->outil<vantorel::OutilRecadrage>().actif());
    QSignalSpy photo(vue_.get(), &DevelopView::photoChangeRequested);
    // Each of these keys has an effect on the canvas outside crop mode. Here they must change
    // neither zoom, comparison, clipping display nor photo; Escape then leaves crop mode.
    for (const Qt::Key k : {Qt::Key_Z, Qt::Key_Plus, Qt::Key_B, Qt::Key_Y, Qt::Key_Left, Qt::Key_J})
        QTest::keyClick(vue_.get(), k);
    EXPECT_FALSE(vue_->zoom().zoomActive());
    EXPECT_FALSE(vue_->outil<vantorel::OutilAvantApres>().actif());
    EXPECT_EQ(vue_->outil<vantorel::OutilAvantApres>().mode(), 0);
    EXPECT_FALSE(vue_->outil<vantorel::OutilAidesAffichage>().ecretageActif());
    EXPECT_EQ(photo.count(), 0);
    QTest::keyClick(vue_.get(), Qt::Key_Escape);
    EXPECT_FALSE(vue_->outil<vantorel::OutilRecadrage>().actif());
}

TEST_F(Entree, NReachesTheCanvasBeforeAWindowShortcut) {
    QMainWindow fenetre;
    vue_->setParent(&fenetre);
    fenetre.setCentralWidget(vue_.get());
    auto* action = new QAction(&fenetre);
    // The shortcut uses the same key as the canvas. Qt normally gives a matching shortcut
    // precedence over the focused widget, unless that widget claims the key when asked through a
    // ShortcutOverride event.
    action->setShortcut(QKeySequence(Qt::Key_N));
    fenetre.addAction(action);
    QSignalSpy declenche(action, &QAction::triggered);
    fenetre.show();
    fenetre.activateWindow();
    vue_->setFocus();
    // Shortcuts and key presses depend on the focus, so the test waits until the view really has
    // it; otherwise a shortcut that did not fire would prove nothing.
    ASSERT_TRUE(attendre([&] { return vue_->hasFocus(); }, 2000));
    vue_->session().photo() = photoEntree();

    QTest::keyClick(vue_.get(), Qt::Key_N);
    EXPECT_EQ(declenche.count(), 0);
    EXPECT_TRUE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    QTest::keyClick(vue_.get(), Qt::Key_N);
    EXPECT_FALSE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    // setCentralWidget handed the view to the window. It is taken back before the window is
    // destroyed at the end of the test, or the window would delete it and the fixture's unique_ptr
    // would delete it a second time.
    vue_->setParent(nullptr);
}

TEST_F(Entree, PickersArmOneAtATimeAndTheCursorToolFollows) {
    vue_->session().photo() = photoEntree();
    QSignalSpy outils(vue_.get(), &DevelopView::cursorToolChanged);
    struct Cas {
        const char* sorte;
        std::function<bool()> arme;
    };
    // "tsl" is not a flag of its own but target tool number 2, and a kind that is not known, such
    // as "autre", arms white balance.
    const Cas cas[] = {
        {"harmonisation", [&] { return vue_->outil<vantorel::OutilPipettes>().harmonisation(); }},
        {"negatif", [&] { return vue_->outil<vantorel::OutilPipettes>().negatif(); }},
        {"tsl", [&] { return vue_->outil<vantorel::OutilPipettes>().outilCible() == 2; }},
        {"wb", [&] { return vue_->outil<vantorel::OutilPipettes>().blancs(); }},
        {"autre", [&] { return vue_->outil<vantorel::OutilPipettes>().blancs(); }},
    };
    for (const Cas& c : cas) {
        vue_->outilsCurseur().armerPipette(QString::fromLatin1(c.sorte));
        EXPECT_TRUE(c.arme()) << c.sorte;
        // The kinds are armed one after another without disarming in between, so a sum of 1 shows
        // that each new one switched the previous one off. The target tool counts here just for
        // the value 2.
        const int armes = int(vue_->outil<vantorel::OutilPipettes>().blancs()) + int(vue_->outil<vantorel::OutilPipettes>().ciblee()) +
                          int(vue_->outil<vantorel::OutilPipettes>().harmonisation()) + int(vue_->outil<vantorel::OutilPipettes>().negatif()) +
                          int(vue_->outil<vantorel::OutilPipettes>().outilCible() == 2);
        EXPECT_EQ(armes, 1) << c.sorte;
        EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("pipette"));
        ASSERT_FALSE(outils.isEmpty());
        EXPECT_EQ(outils.last().at(0).toString(), QStringLiteral("pipette"));
    }

    // "pipette" again disarms; once more re-arms the last kind.
    vue_->outilsCurseur().armerPipette(QStringLiteral("negatif"));
    // The name "pipette" acts as a toggle. Disarming falls back to "select" but keeps the kind in
    // memory, so the next call arms the negative picker again and not the default one.
    vue_->outilsCurseur().choisirOutil(QStringLiteral("pipette"));
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().negatif());
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("select"));
    vue_->outilsCurseur().choisirOutil(QStringLiteral("pipette"));
    EXPECT_TRUE(vue_->outil<vantorel::OutilPipettes>().negatif());

    // White balance leaves mask and heal modes; the three others do not.
    vue_->outilsCurseur().desarmerPipettes();
    poserModes(true, false, false);
    vue_->outilsCurseur().basculerHarmonisation();
    EXPECT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());
    // Harmonisation goes off first, so that the loss of mask mode after the next line can be put
    // down to white balance alone.
    vue_->outilsCurseur().basculerHarmonisation();
    vue_->outilsCurseur().basculerBlancs();
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
    poserModes(false, true, false);
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("pipette"));
    // White balance is still armed at this point: the first call turns it off, and the second arms
    // it again, which is what must end heal mode.
    vue_->outilsCurseur().basculerBlancs();
    vue_->outilsCurseur().basculerBlancs();
    EXPECT_FALSE(vue_->outil<vantorel::OutilCorrecteur>().actif());

    vue_->outilsCurseur().choisirOutil(QStringLiteral("hand"));
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().blancs());
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("hand"));
    // An unknown name leaves the hand and falls back to "select" instead of being ignored.
    vue_->outilsCurseur().choisirOutil(QStringLiteral("n'importe"));
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("select"));
}

TEST_F(Entree, LoupeSamplesTheMeanUnderAnArmedPickerOnly) {
    // Left half black, right half white: a pixel at the border averages both.
    QImage image = uniEntree(300, 200, qRgb(0, 0, 0));
    for (int y = 0; y < 200; ++y)
        for (int x = 150; x < 300; ++x) image.setPixel(x, y, qRgb(250, 250, 250));
    arl_dev::poserImageAffichee(*vue_, image);
    vue_->session().photo() = photoEntree();
    const QPointF c = centre();

    // With no picker armed the move still records that the pointer is over the image, but no pixel
    // is sampled, and (-1, -1) stands for that.
    souris(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, c);
    EXPECT_EQ(vue_->outil<vantorel::OutilPipettes>().pixelLoupe(), QPoint(-1, -1));  // nothing armed
    EXPECT_TRUE(vue_->canvas().pointeurDansZone());

    vue_->outilsCurseur().armerPipette(QStringLiteral("wb"));
    souris(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, c);
    const QPoint px = vue_->outil<vantorel::OutilPipettes>().pixelLoupe();
    ASSERT_GE(px.x(), 0);
    // The first two values are fractions of the image's width and height. Multiplied by 300 and
    // 200 and rounded down, they give the pixel the loupe must report.
    const std::array<double, 4> a = vue_->zoom().imagePointAtDev(c);
    EXPECT_EQ(px, QPoint(int(std::floor(a[0] * 300)), int(std::floor(a[1] * 200))));
    // A 5 x 5 window across the border mixes black and white columns.
    const int blancs = std::clamp(px.x() + 2, 149, 299) - 149;
    EXPECT_NEAR(qRed(vue_->outil<vantorel::OutilPipettes>().couleurLoupe()), 250.0 * std::clamp(blancs, 0, 5) / 5.0, 1.0);

    // The picker is still armed, so it is the mask mode that has to clear the sample.
    poserModes(true, false, false);
    souris(QEvent::MouseMove, Qt::NoButton, Qt::NoButton, c);
    EXPECT_EQ(vue_->outil<vantorel::OutilPipettes>().pixelLoupe(), QPoint(-1, -1));
}

// A left press on the image goes to the tools in their order: an armed
// picker first (one colour per arming), then the target tool, whose drag the
// release ends; masks mode keeps the press from both.
TEST_F(Entree, ALeftPressGoesToTheArmedPickerThenToTheTargetTool) {
    vue_->session().photo() = photoEntree();
    const QPointF c = centre();
    const auto& couleurs = vue_->session().params().targetedColors;
    // The picker and the target tool are armed together, so that the presses below show which of
    // them comes first.
    vue_->outilsCurseur().basculerCiblee();
    vue_->outilsCurseur().armerOutilCible(2);
    ASSERT_TRUE(vue_->outil<vantorel::OutilPipettes>().ciblee());
    ASSERT_EQ(vue_->outil<vantorel::OutilPipettes>().outilCible(), 2);

    poserModes(true, false, false);
    souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, c);
    souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, c);
    // Both ways of taking the press are checked: no colour picked and no drag begun.
    EXPECT_TRUE(couleurs.empty()) << "masks mode keeps the press";
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().outilCibleGlisse());
    poserModes(false, false, false);

    souris(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, c);
    souris(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, c);
    EXPECT_TRUE(couleurs.empty()) << "a right press picks nothing";

    souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, c);
    // The picker takes one colour and disarms itself, which leaves the way free for the target
    // tool on the next press.
    EXPECT_EQ(couleurs.size(), 1u);
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().ciblee());
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().outilCibleGlisse()) << "the picker took the press";
    souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, c);

    souris(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, c);
    // Still one colour: the second press starts a drag and picks nothing, and the release ends
    // that drag.
    EXPECT_EQ(couleurs.size(), 1u);
    EXPECT_TRUE(vue_->outil<vantorel::OutilPipettes>().outilCibleGlisse()) << "then the target tool takes it";
    souris(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, c + QPointF(40, 0));
    souris(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, c + QPointF(40, 0));
    EXPECT_FALSE(vue_->outil<vantorel::OutilPipettes>().outilCibleGlisse());
}

// Straightening by wheel and a selected heal spot's resize store their steps
// in the catalogue's history.
class EntreeCatalogue : public DevTest {
protected:
    // The catalogue is set before the photo so that the photo is opened with a history to write
    // to. The file does not exist, so the image is put in by hand, and last, so that opening the
    // photo cannot replace it.
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        r = photo(*c, dossier.file("absente.dng"));
        vue = std::make_unique<DevelopView>();
        vue->resize(1400, 900);
        vue->show();
        vue->setCatalog(c);
        vue->setPhoto(r);
        arl_dev::poserImageAffichee(*vue, uniEntree(3000, 2000, qRgb(90, 90, 90)));
    }
    bool molette(int angle, Qt::KeyboardModifiers m = Qt::NoModifier) {
        const QPointF p(vue->zoom().imageZone().center());
        QWheelEvent e(p, vue->mapToGlobal(p), QPoint(), QPoint(0, angle), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vue.get(), &e);
        return e.isAccepted();
    }
    std::shared_ptr<vantorel::Catalog> c;
    vantorel::PhotoRecord r;
    std::unique_ptr<DevelopView> vue;
};

TEST_F(EntreeCatalogue, TenQuickWheelNotchesInCropModeMakeOneStraighteningStep) {
    vue->outilsCurseur().entrerRecadrage();
    ASSERT_TRUE(vue->outil<vantorel::OutilRecadrage>().actif());
    // Entering crop mode or opening the photo may still have writes under way. They are waited for
    // before counting, so the history's size is a stable starting point.
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    const size_t avant = c->developHistory(r.id, 100).size();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(molette(120));
    // A notch turns the crop by 0.25 degrees, so ten make 2.5. This is the draft; the session's
    // parameters are checked once the step has been stored.
    EXPECT_NEAR(vue->outil<vantorel::OutilRecadrage>().brouillon().angleDeg, 2.5, 1e-9);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 100).size(), avant);  // nothing before the pause
    // The ten notches end up as one entry, written after the wheel has rested, and not as ten.
    ASSERT_TRUE(attendre([&] { return c->developHistory(r.id, 100).size() == avant + 1; }, 3000));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Redressement");
    EXPECT_NEAR(vue->session().params().geometry.angleDeg, 2.5, 1e-9);

    // Alt makes the step finer: 0.05 degrees, down from 2.5 to 2.45.
    molette(-120, Qt::AltModifier);
    EXPECT_NEAR(vue->outil<vantorel::OutilRecadrage>().brouillon().angleDeg, 2.45, 1e-9);
    // 200 notches would add 50 degrees and reach 52.45, so the draft must stop at its limit of 45.
    for (int i = 0; i < 200; ++i) molette(120);
    EXPECT_DOUBLE_EQ(vue->outil<vantorel::OutilRecadrage>().brouillon().angleDeg, 45.0);
    // The Alt notch and the 200 that follow come without a pause, so together they add one more
    // entry. The wait accepts two or more; once the writes are done, the exact count shows that no
    // third entry came in.
    ASSERT_TRUE(attendre([&] { return c->developHistory(r.id, 100).size() >= avant + 2; }, 3000));
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 100).size(), avant + 2);
}

TEST_F(EntreeCatalogue, OpeningAPhotoDropsTheStrokeInProgress) {
    vue->outilsCurseur().entrerAnnotations();
    ASSERT_TRUE(vue->outil<vantorel::OutilAnnotations>().actif());
    const QPoint c = vue->zoom().imageZone().center();
    QTest::mousePress(vue.get(), Qt::LeftButton, Qt::NoModifier, c);
    // Reopening the same record between press and release is enough: the stroke belongs to the
    // photo as it was opened before. The release that follows must neither finish it nor start
    // another on the new annotation layer.
    vue->setPhoto(r);  // an arrow key while the button is held
    QTest::mouseRelease(vue.get(), Qt::LeftButton, Qt::NoModifier, c + QPoint(40, 0));
    EXPECT_TRUE(vue->outil<vantorel::OutilAnnotations>().calque().strokes.isEmpty());
}

TEST_F(Entree, MaskAndFillModesLeaveTheModesTheyExcludeBeforeTheirPage) {
    vue_->session().photo() = photoEntree();
    vue_->session().params().masks.resize(1);
    poserModes(false, true, false);
    // Goes through the real switch, unlike poserModes, because the exclusion of heal and the
    // change of page are what is being tested. A mask was added first, since mask mode needs one
    // to select.
    vue_->outilsCurseur().basculerMasques();
    EXPECT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_FALSE(vue_->outil<vantorel::OutilCorrecteur>().actif());
    EXPECT_EQ(vue_->moduleActif(), QStringLiteral("masks"));  // after heal's "edit"

    vue_->outil<vantorel::OutilRemplissageGeneratif>().basculer();
    EXPECT_TRUE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
    // Leaving mask mode must not be what decides the page: the fill's own page has to be the one
    // left showing, and the cursor tool has to follow.
    EXPECT_EQ(vue_->moduleActif(), QStringLiteral("genfill"));  // the fill's own page
    EXPECT_EQ(vue_->outilsCurseur().outil(), QStringLiteral("genfill"));

    // Mask mode leaves heal only: the fill stays on.
    vue_->outilsCurseur().basculerMasques();
    EXPECT_TRUE(vue_->outil<vantorel::OutilMasques>().modeActif());
    EXPECT_TRUE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    // The hand ends both modes together, although neither of the two had ended the other.
    vue_->outilsCurseur().choisirOutil(QStringLiteral("hand"));
    EXPECT_FALSE(vue_->outil<vantorel::OutilRemplissageGeneratif>().actif());
    EXPECT_FALSE(vue_->outil<vantorel::OutilMasques>().modeActif());
}
