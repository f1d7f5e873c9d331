/*
 * Drives real SliderRow widgets with synthetic mouse, key, wheel and accessibility input, then
 * checks their value, shown text and signals. The fixture owns one window with a column layout; a
 * test adds its rows first, shows the window if it needs geometry or focus, and then acts on the
 * inner slider, spin box or label, reached through small lookup helpers. Two signals carry the
 * contract: valueChanged previews each user change, and editingFinished commits once per gesture,
 * either at once or after a delay that another row's gesture cuts short. The last test leaves the
 * rows aside and checks the text style sheet builder against global theme tokens.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/slider_row.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <vector>
#include "tests/support/attente_gtest.h"
#include "tests/support/attente_evenements.h"

using arl_test::ApparenceTest;

namespace vantorel {
namespace {

// These lookups go through the QObject tree, so the tests need no accessor on the row. Each takes
// the first match, which relies on a row holding a single slider and a single spin box.
QSlider* piste(SliderRow& r) { return r.findChild<QSlider*>(); }
QDoubleSpinBox* boite(SliderRow& r) { return r.findChild<QDoubleSpinBox*>(); }
// The spin box creates its own line edit; keys and clicks meant for the text go there, not to the
// box.
QLineEdit* edition(SliderRow& r) { return boite(r)->findChild<QLineEdit*>(); }
QLabel* libelle(SliderRow& r) { return r.findChild<QLabel*>(QStringLiteral("sliderRowLabel")); }

// Finds the deferred commit timer by its settings, 600 ms and single shot, because it has no name
// to search by. Changing the delay in the row makes this return nullptr, which the key burst test
// asserts against before using the pointer.
QTimer* minuteurCommit(SliderRow& r) {
    for (QTimer* t : r.findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
        if (t->interval() == 600 && t->isSingleShot()) return t;
    return nullptr;
}

// Rebuilds by hand the style option a slider paints itself with, since QSlider::initStyleOption is
// protected. The fields must match the slider's real state, or the style would place the handle
// somewhere other than where the widget hit-tests it.
QStyleOptionSlider optionPiste(QSlider* s) {
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    // As QSlider does: a style sheet's ":horizontal" rules read this state.
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    opt.upsideDown = s->invertedAppearance();
    // Set after initFrom, which copies the widget's own direction, so the geometry runs left to
    // right whatever the locale.
    opt.direction = Qt::LeftToRight;
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    return opt;
}

// Returns the handle or groove rectangle in the slider's own coordinates, ready for use as a mouse
// position. It depends on the current value and size, so take it again after either changes.
QRect rectPiste(QSlider* s, QStyle::SubControl partie) {
    const QStyleOptionSlider opt = optionPiste(s);
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, partie, s);
}

// Delivers one mouse event straight to the widget and returns once it is handled, so signals
// raised by it can be checked on the next line. Nothing is synthesised around it: a double click
// needs its own press and release events, and a drag needs its moves.
void souris(QWidget* w, QEvent::Type type, QPointF pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Qt's convention: the button set describes the state after the event, so a release leaves
    // none held. A move names no causing button but still reports the left one as held, without
    // which it would not count as a drag.
    const Qt::MouseButtons boutons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton bouton = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), bouton, boutons, mods);
    QApplication::sendEvent(w, &e);
}

// Which signal of which row came, in order.
struct Journal {
    std::vector<QString> entrees;
    // The row is the context object, so the connection ends with the row, while the lambdas point
    // back at this Journal. The Journal must therefore stay in place for as long as the row can
    // still emit.
    void suivre(SliderRow* r, const QString& nom) {
        QObject::connect(r, &SliderRow::valueChanged, r, [this, nom](double v) {
            // Numbers use QString's short format, so 1.0 is logged as "valeur 1".
            entrees.push_back(nom + QStringLiteral(".valeur ") + QString::number(v));
        });
        QObject::connect(r, &SliderRow::editingFinished, r,
                         [this, nom] { entrees.push_back(nom + QStringLiteral(".commit")); });
    }
};

class SliderRowTest : public ApparenceTest {
protected:
    // The base set-up runs before the first widget is built, as a QWidget cannot exist without a
    // QApplication.
    void SetUp() override {
        ApparenceTest::SetUp();
        fenetre = std::make_unique<QWidget>();
        colonne = new QVBoxLayout(fenetre.get());
        // The width decides how many pixels the track has, and so how far the pixel offsets used
        // in the drag tests move a value.
        fenetre->resize(300, 400);
    }
    // The window is the parent and deletes the row, so tests keep plain pointers and must not
    // delete them. The last argument is the step, which also sets the decimals: 0.01 gives two, 1
    // gives none.
    SliderRow* rangee(const QString& texte, double mini, double maxi, double defaut, double pas) {
        auto* r = new SliderRow(texte, mini, maxi, defaut, pas, fenetre.get());
        colonne->addWidget(r);
        return r;
    }
    // Waits for exposure because layouts are only settled on a shown window; handle and groove
    // rectangles taken earlier would be wrong. A failed ASSERT here returns from this helper
    // alone, not from the calling test.
    void montrer() {
        fenetre->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fenetre.get()));
    }
    std::unique_ptr<QWidget> fenetre;
    QVBoxLayout* colonne = nullptr;
};

// ---- Gestures

TEST_F(SliderRowTest, DragsCommitOnceAndOnlyWhenTheValueMoved) {
    SliderRow* r = rangee("Contraste", -100, 100, 0, 1);
    montrer();
    QSlider* s = piste(*r);
    QSignalSpy valeurs(r, &SliderRow::valueChanged), commits(r, &SliderRow::editingFinished);
    // The value starts at 0 in the middle of -100 to 100, so there is room to drag either way.
    const QPointF centre = QPointF(rectPiste(s, QStyle::SC_SliderHandle).center());

    // There and back: previews, no commit.
    souris(s, QEvent::MouseButtonPress, centre);
    // Moves one pixel at a time, so each new value is previewed. Of the 60 moves in both
    // directions more than 20 must signal, which leaves room for neighbouring pixels that round to
    // the same value.
    for (int dx = 1; dx <= 30; ++dx) souris(s, QEvent::MouseMove, centre + QPointF(dx, 0));
    for (int dx = 29; dx >= 0; --dx) souris(s, QEvent::MouseMove, centre + QPointF(dx, 0));
    souris(s, QEvent::MouseButtonRelease, centre);
    EXPECT_GT(valeurs.count(), 20);
    EXPECT_EQ(commits.count(), 0);
    // The drag ends on the value it began with, which is why the release had nothing to commit:
    // the comparison is between the start and the end of the gesture, not between previews.
    EXPECT_EQ(r->value(), 0.0);

    // A drag that ends elsewhere: one commit, at the release.
    valeurs.clear();
    souris(s, QEvent::MouseButtonPress, centre);
    souris(s, QEvent::MouseMove, centre + QPointF(40, 0));
    EXPECT_EQ(commits.count(), 0);
    souris(s, QEvent::MouseButtonRelease, centre + QPointF(40, 0));
    EXPECT_EQ(commits.count(), 1);
    EXPECT_GT(r->value(), 0.0);
    // The last preview already carried the final value, so a listener that follows previews needs
    // no extra update at the commit.
    EXPECT_EQ(valeurs.last().at(0).toDouble(), r->value());
}

TEST_F(SliderRowTest, AKeyBurstCommitsOnce600MsAfterTheLastStep) {
    SliderRow* r = rangee("Clarté", 0, 100, 0, 1);
    montrer();
    QSlider* s = piste(*r);
    QTimer* minuteur = minuteurCommit(*r);
    ASSERT_NE(minuteur, nullptr);
    QSignalSpy valeurs(r, &SliderRow::valueChanged), commits(r, &SliderRow::editingFinished);
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(s, Qt::Key_Right);
        // Every step restarts the deferred commit.
        EXPECT_TRUE(minuteur->isActive());
        // Just after a restart nearly all of the 600 ms remain. A timer that was started once and
        // left running would drop below 500 in a slow burst; the margin of 100 ms absorbs a slow
        // machine.
        EXPECT_GT(minuteur->remainingTime(), 500);
    }
    QElapsedTimer depuis;
    depuis.start();
    EXPECT_EQ(valeurs.count(), 10);
    EXPECT_EQ(r->value(), 10.0);
    EXPECT_EQ(commits.count(), 0);
    // Spins the event loop, without which the timer could not fire. No commit was counted just
    // before, so this waits for the first one.
    ASSERT_TRUE(commits.wait(3000));
    // Measured from just after the last key. 550 rather than 600 allows for that gap and for Qt's
    // coarse timers, which may fire about 5 percent early, here 30 ms.
    EXPECT_GE(depuis.elapsed(), 550);
    EXPECT_EQ(commits.count(), 1);

    // Shift+arrow is a page step (ten steps), Home and End the ends.
    QTest::keyClick(s, Qt::Key_Right, Qt::ShiftModifier);
    // One page step of ten from the 10 reached by the burst.
    EXPECT_EQ(r->value(), 20.0);
    QTest::keyClick(s, Qt::Key_Home);
    EXPECT_EQ(r->value(), 0.0);
    QTest::keyClick(s, Qt::Key_End);
    EXPECT_EQ(r->value(), 100.0);
}

// A listener must see A's change closed before B's begins, otherwise both would blend into one
// edit. The journal checks the order across the two rows, which separate spies could not show.
TEST_F(SliderRowTest, APressOnAnotherRowCommitsTheWaitingOneFirst) {
    SliderRow* a = rangee("A", 0, 100, 0, 1);
    SliderRow* b = rangee("B", 0, 100, 0, 1);
    montrer();
    Journal j;
    j.suivre(a, "A");
    j.suivre(b, "B");
    QTest::keyClick(piste(*a), Qt::Key_Right);  // A waits for its deferred commit
    const QRect g = rectPiste(piste(*b), QStyle::SC_SliderGroove);
    // B stands at 0 with its handle at the left end, so a press four pixels from the right end is
    // far from the handle and changes the value at once.
    souris(piste(*b), QEvent::MouseButtonPress, QPointF(g.right() - 4, g.center().y()));
    souris(piste(*b), QEvent::MouseButtonRelease, QPointF(g.right() - 4, g.center().y()));
    // A minimum, since B may signal more than one value between press and release. The first three
    // entries and the last one are fixed.
    ASSERT_GE(j.entrees.size(), 4u);
    EXPECT_EQ(j.entrees[0], "A.valeur 1");
    EXPECT_EQ(j.entrees[1], "A.commit");
    EXPECT_TRUE(j.entrees[2].startsWith("B.valeur"));
    EXPECT_EQ(j.entrees.back(), "B.commit");
    // A's timer must be stopped by the early commit, or A would commit a second time when the 600
    // ms ran out.
    EXPECT_FALSE(minuteurCommit(*a)->isActive());
}

// Covers a change that enters through the spin box's own setValue, with no event to announce it. B
// must still settle A first, and must still report 5 while A's listeners run, because they may
// read all rows and would otherwise record B's change under A's commit.
TEST_F(SliderRowTest, AValueReachingABoxWithoutAGestureCommitsTheWaitingRowWithTheOldValueShown) {
    SliderRow* a = rangee("A", 0, 100, 0, 1);
    SliderRow* b = rangee("B", 0, 100, 5, 1);
    montrer();
    std::vector<double> bPendantCommitA;
    QObject::connect(a, &SliderRow::editingFinished, a, [&] { bPendantCommitA.push_back(b->value()); });
    Journal j;
    j.suivre(a, "A");
    j.suivre(b, "B");
    QTest::keyClick(piste(*a), Qt::Key_Right);
    boite(*b)->setValue(9);  // no press nor key in B's box first
    ASSERT_EQ(bPendantCommitA.size(), 1u);
    EXPECT_EQ(bPendantCommitA[0], 5.0);
    // All four entries are there without the event loop having run, so a value entered in the box
    // commits at once instead of waiting for the timer.
    EXPECT_EQ(j.entrees, (std::vector<QString>{"A.valeur 1", "A.commit", "B.valeur 9", "B.commit"}));
    EXPECT_EQ(b->value(), 9.0);
}

TEST_F(SliderRowTest, TypedValuesCommitAtOnceAndTheSameValueDoesNothing) {
    SliderRow* r = rangee("Exposition", -5, 5, 0, 0.01);
    montrer();
    QSignalSpy valeurs(r, &SliderRow::valueChanged), commits(r, &SliderRow::editingFinished);
    // Types as a user does: the click gives focus, the selection makes the keys replace the old
    // text, and Return takes the value.
    auto taper = [&](const QString& texte) {
        QLineEdit* e = edition(*r);
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClicks(e, texte);
        QTest::keyClick(e, Qt::Key_Return);
    };
    taper("1,25");
    EXPECT_EQ(r->value(), 1.25);
    EXPECT_EQ(valeurs.count(), 1);
    EXPECT_EQ(commits.count(), 1);
    // Return on an unchanged value neither previews nor commits, so confirming twice creates no
    // empty edit.
    taper("1,25");
    EXPECT_EQ(valeurs.count(), 1);
    EXPECT_EQ(commits.count(), 1);
    // The track counts whole steps, not row units: 1.25 / 0.01 = 125.
    EXPECT_EQ(piste(*r)->value(), 125);
}

TEST_F(SliderRowTest, DoubleClicksOnLabelAndTrackReset) {
    SliderRow* r = rangee("Vibrance", -100, 100, 10, 1);
    montrer();
    QSignalSpy valeurs(r, &SliderRow::valueChanged), commits(r, &SliderRow::editingFinished);
    const QPointF milieu(libelle(*r)->width() / 2.0, libelle(*r)->height() / 2.0);
    souris(libelle(*r), QEvent::MouseButtonDblClick, milieu);  // at its default: nothing
    EXPECT_EQ(valeurs.count(), 0);
    EXPECT_EQ(commits.count(), 0);

    // setValue is silent, so the counts below come from the double click alone: one preview of 10
    // and one commit.
    r->setValue(-40);
    souris(libelle(*r), QEvent::MouseButtonDblClick, milieu);
    EXPECT_EQ(r->value(), 10.0);
    ASSERT_EQ(valeurs.count(), 1);
    EXPECT_EQ(valeurs.at(0).at(0).toDouble(), 10.0);
    EXPECT_EQ(commits.count(), 1);

    // On the track: one reset, and the moves of that click change nothing
    // until the release.
    r->setValue(70);
    QSlider* s = piste(*r);
    // Taken after setValue(70), as the handle now sits there. Press and release on it leave the
    // value at 70 and therefore commit nothing.
    const QPointF centre = QPointF(rectPiste(s, QStyle::SC_SliderHandle).center());
    souris(s, QEvent::MouseButtonPress, centre);
    souris(s, QEvent::MouseButtonRelease, centre);
    souris(s, QEvent::MouseButtonDblClick, centre);
    EXPECT_EQ(r->value(), 10.0);
    // The button is still down after a double click, so a small hand movement arrives as a drag.
    // If it were followed, 60 pixels to the left would undo the reset.
    souris(s, QEvent::MouseMove, centre + QPointF(-60, 0));
    EXPECT_EQ(r->value(), 10.0);
    souris(s, QEvent::MouseButtonRelease, centre);
    // One commit from the label and one from the track; the plain click before the double click
    // adds none.
    EXPECT_EQ(commits.count(), 2);
}

// The line edit has its own undo, which would swallow the keys. Here the window has actions for
// them, so the action must win, and must fire once rather than both from the row and from the
// shortcut system.
TEST_F(SliderRowTest, UndoAndRedoKeysInTheBoxTriggerTheWindowsActionOnceAndKeepTheTypedText) {
    SliderRow* r = rangee("Ombres", -100, 100, 0, 1);
    auto* annuler = new QAction(fenetre.get());
    annuler->setObjectName("menuAnnuler");
    // Sets every key the platform binds to undo, so the first of them, used below, is sure to
    // match.
    annuler->setShortcuts(QKeySequence::Undo);
    fenetre->addAction(annuler);
    auto* retablir = new QAction(fenetre.get());
    retablir->setObjectName("menuRetablir");
    retablir->setShortcuts(QKeySequence::Redo);
    fenetre->addAction(retablir);
    montrer();
    QSignalSpy annulations(annuler, &QAction::triggered), retablissements(retablir, &QAction::triggered);
    QSignalSpy commits(r, &SliderRow::editingFinished);
    QLineEdit* e = edition(*r);
    e->setFocus();
    QTest::mouseClick(e, Qt::LeftButton);
    e->selectAll();
    QTest::keyClicks(e, "37");
    const QKeySequence touche = QKeySequence::keyBindings(QKeySequence::Undo).value(0);
    QTest::keySequence(e, touche);
    EXPECT_EQ(annulations.count(), 1);
    // The typed value was taken and committed first; the text stays.
    EXPECT_EQ(r->value(), 37.0);
    EXPECT_EQ(commits.count(), 1);
    // The typed 37 is shown again in the box's own format: sign, no-break space, digits. The line
    // edit's undo would have brought back the former text.
    EXPECT_EQ(e->text(), QStringLiteral("+\u00a037"));
    QTest::keySequence(e, QKeySequence::keyBindings(QKeySequence::Redo).value(0));
    EXPECT_EQ(retablissements.count(), 1);
    // Still one: the redo key must not reach the undo action.
    EXPECT_EQ(annulations.count(), 1);
}

// The counterpart without window actions: the key falls through to the line edit, which takes back
// the typed digit.
TEST_F(SliderRowTest, UndoKeysWithoutAnActionStayWithTheBox) {
    SliderRow* r = rangee("Ombres", -100, 100, 0, 1);
    montrer();
    QLineEdit* e = edition(*r);
    QTest::mouseClick(e, Qt::LeftButton);
    e->selectAll();
    QTest::keyClicks(e, "5");
    QTest::keySequence(e, QKeySequence::keyBindings(QKeySequence::Undo).value(0));
    EXPECT_NE(e->text(), QStringLiteral("5"));  // the line edit undid its own typing
}

// ---- The value box

TEST_F(SliderRowTest, TheBoxReadsTypographicInputAndShowsCommasAndSigns) {
    // One range spans zero and the other starts at it. That decides whether a plus sign is shown,
    // so both are needed for the display table below.
    SliderRow* bipolaire = rangee("Exposition", -5, 5, 0, 0.01);
    SliderRow* positive = rangee("Clarté", 0, 2000, 0, 0.01);
    montrer();
    struct Saisie {
        SliderRow* rangee;
        QString texte;
        double attendu;
    };
    // The texts cover a real minus sign (U+2212), a comma or a point as decimal mark, surrounding
    // blanks, and narrow (U+202F) or normal (U+00A0) no-break spaces between thousands. Each
    // expected value differs from the one before it in the same row, so an entry that was refused
    // would be noticed.
    const Saisie saisies[] = {
        {bipolaire, QStringLiteral("\u22121,5"), -1.5},
        {bipolaire, QStringLiteral("1.5"), 1.5},
        {bipolaire, QStringLiteral(" 2,25 "), 2.25},
        {positive, QStringLiteral("1\u202f234,5"), 1234.5},
        {positive, QStringLiteral("1\u00a0002,75"), 1002.75},
    };
    for (const Saisie& s : saisies) {
        SCOPED_TRACE(s.texte.toStdString());
        QLineEdit* e = edition(*s.rangee);
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        // Puts the whole text in at once, so it is judged complete and not character by character
        // as with typed keys.
        e->insert(s.texte);  // pasted
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(s.rangee->value(), s.attendu);
    }
    struct Affichage {
        SliderRow* rangee;
        double valeur;
        QString texte;
    };
    // Zero carries no sign. In the range that spans zero 0.5 reads with a plus, in the positive
    // one without, so a sign appears where both directions are possible.
    const Affichage affichages[] = {
        {bipolaire, 0.0, QStringLiteral("0,00")},
        {bipolaire, -0.5, QStringLiteral("\u2212\u00a00,50")},
        {bipolaire, 0.5, QStringLiteral("+\u00a00,50")},
        {positive, 0.5, QStringLiteral("0,50")},
    };
    for (const Affichage& a : affichages) {
        a.rangee->setValue(a.valeur);
        EXPECT_EQ(boite(*a.rangee)->text(), a.texte) << a.valeur;
    }
    SliderRow* entiere = rangee("Contraste", -100, 100, 0, 1);
    entiere->setValue(-12);
    // A step of 1 drops the decimals but keeps the typographic minus and its no-break space.
    EXPECT_EQ(boite(*entiere)->text(), QStringLiteral("\u2212\u00a012"));
}

TEST_F(SliderRowTest, TheWheelChangesNothingAndScrollsThePanel) {
    SliderRow* r = rangee("Saturation", -100, 100, 0, 1);
    montrer();
    // Well inside the range, so a wheel turn that was handled could move the value and would not
    // be hidden by a limit.
    r->setValue(20);
    QSignalSpy valeurs(r, &SliderRow::valueChanged);
    for (QWidget* cible : {static_cast<QWidget*>(piste(*r)), static_cast<QWidget*>(boite(*r))}) {
        const QPointF pos(cible->width() / 2.0, cible->height() / 2.0);
        // An angle delta of 120 is one notch of an ordinary wheel.
        QWheelEvent roue(pos, cible->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(cible, &roue);
        // Ignored: the application hands a real wheel turn on to the panel.
        EXPECT_FALSE(roue.isAccepted());
    }
    EXPECT_EQ(r->value(), 20.0);
    EXPECT_EQ(valeurs.count(), 0);
}

// ---- The track

TEST_F(SliderRowTest, APressFarFromTheHandleJumpsAndDragsWithoutASecondClick) {
    SliderRow* r = rangee("Texture", -100, 100, 0, 1);
    montrer();
    QSlider* s = piste(*r);
    QSignalSpy appuis(s, &QSlider::sliderPressed);
    const QRect g = rectPiste(s, QStyle::SC_SliderGroove);
    const QRect h = rectPiste(s, QStyle::SC_SliderHandle);
    // Three quarters along the groove, while the handle is in the middle at 0, so the press lands
    // clear of the handle.
    const int x = g.left() + g.width() * 3 / 4;
    souris(s, QEvent::MouseButtonPress, QPointF(x, g.center().y()));
    EXPECT_EQ(appuis.count(), 1);
    EXPECT_TRUE(s->isSliderDown());
    // The jump centres the handle under the pointer, hence half its width off the position and its
    // full width off the travel. With a groove 200 wide starting at 0 and a handle 16 wide, x is
    // 150, the position 142 and the travel 184, which gives 154 steps above -100, so 54.
    const int attendu = QStyle::sliderValueFromPosition(s->minimum(), s->maximum(), x - g.left() - h.width() / 2,
                                                        g.width() - h.width(), false);
    EXPECT_EQ(s->value(), attendu);
    const int avant = s->value();
    souris(s, QEvent::MouseMove, QPointF(x + 20, g.center().y()));
    // The same press goes on as a drag, with no second click on the handle.
    EXPECT_GT(s->value(), avant);
    souris(s, QEvent::MouseButtonRelease, QPointF(x + 20, g.center().y()));
    EXPECT_FALSE(s->isSliderDown());

    // Near the handle (within the 20-pixel grip): the value stays.
    const double centre = rectPiste(s, QStyle::SC_SliderHandle).center().x();
    const int v = s->value();
    souris(s, QEvent::MouseButtonPress, QPointF(centre + 8, g.center().y()));
    EXPECT_EQ(s->value(), v);
    souris(s, QEvent::MouseButtonRelease, QPointF(centre + 8, g.center().y()));
}

// Fine dragging scales the pointer's distance from an anchor. When Alt changes in mid-drag, the
// anchor has to move to the current point, or the distance already covered would be counted again
// at the other speed.
TEST_F(SliderRowTest, AltDragsAtATenthOfThePointersSpeedAndReanchorsWithoutAJump) {
    SliderRow* r = rangee("Texture", -100, 100, 0, 0.01);
    r->resize(300, 40);
    montrer();
    QSlider* s = piste(*r);
    const QRect g = rectPiste(s, QStyle::SC_SliderGroove);
    const int largeur = rectPiste(s, QStyle::SC_SliderHandle).width();
    // Steps per pixel of handle travel. A step of 0.01 makes 20000 steps, so a travel of 200
    // pixels has 100 steps per pixel. The double keeps the fraction that integer division would
    // lose.
    const double unitesParPixel = double(s->maximum() - s->minimum()) / (g.width() - largeur);
    const QPointF centre = QPointF(rectPiste(s, QStyle::SC_SliderHandle).center());

    souris(s, QEvent::MouseButtonPress, centre, Qt::AltModifier);
    souris(s, QEvent::MouseMove, centre + QPointF(100, 0), Qt::AltModifier);
    // 100 pixels with Alt: the handle moves ten (from its left edge's pixel).
    EXPECT_NEAR(s->value(), 10 * unitesParPixel, unitesParPixel);
    const int fin = s->value();
    // Alt released halfway: no jump, then full speed from there.
    souris(s, QEvent::MouseMove, centre + QPointF(100, 0));
    EXPECT_EQ(s->value(), fin);
    souris(s, QEvent::MouseMove, centre + QPointF(110, 0));
    // Ten more pixels at full speed, counted from where the fine drag stopped.
    EXPECT_NEAR(s->value(), fin + 10 * unitesParPixel, unitesParPixel);
    souris(s, QEvent::MouseButtonRelease, centre + QPointF(110, 0));
}

TEST_F(SliderRowTest, TheFocusRingShowsForKeyboardFocusOnly) {
    SliderRow* r = rangee("Grain", 0, 100, 0, 1);
    montrer();
    fenetre->activateWindow();
    // Qt delivers focus events to widgets of the active window, so the ring cannot be tested
    // before activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenetre.get()));
    piste(*r)->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(r->focusRingVisible());
    // Setting focus on a widget that already has it sends no new event, so it is cleared first to
    // let the Tab reason arrive.
    piste(*r)->clearFocus();
    piste(*r)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(r->focusRingVisible());
}

// ---- Accessibility

TEST_F(SliderRowTest, TheTrackIsAValueControlWhoseStepsCommitLikeKeySteps) {
    SliderRow* r = rangee("Exposition", -5, 5, 0, 0.01);
    montrer();
    r->setValue(0.5);
    // Qt keeps the interface in its own cache and owns it, so the test does not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(piste(*r));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Exposition"));
    // The spoken value follows the default locale, with the row's two decimals.
    EXPECT_EQ(a->text(QAccessible::Value), QLocale().toString(0.5, 'f', 2));
    QAccessibleValueInterface* v = a->valueInterface();
    ASSERT_NE(v, nullptr);
    // Numbers are in row units. The track itself holds 50 for 0.5, and its limits are -500 and
    // 500.
    EXPECT_DOUBLE_EQ(v->currentValue().toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(v->minimumValue().toDouble(), -5.0);
    EXPECT_DOUBLE_EQ(v->maximumValue().toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(v->minimumStepSize().toDouble(), 0.01);

    QSignalSpy commits(r, &SliderRow::editingFinished);
    QAccessibleActionInterface* actions = a->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    // Two steps up and one down: 0.50, 0.51, 0.52, 0.51. All three share one deferred commit, just
    // as a burst of keys does.
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(r->value(), 0.51);
    EXPECT_EQ(commits.count(), 0);
    ASSERT_TRUE(commits.wait(3000));
    EXPECT_EQ(commits.count(), 1);

    // A value set by an assistive tool changes the row at once but also waits for the timer, so
    // the count is still 1 until the next wait.
    v->setCurrentValue(-2.5);
    EXPECT_DOUBLE_EQ(r->value(), -2.5);
    EXPECT_EQ(commits.count(), 1);
    ASSERT_TRUE(commits.wait(3000));
    EXPECT_EQ(commits.count(), 2);

    // An integer row reads without decimals; other sliders keep Qt's own.
    SliderRow* entiere = rangee("Contraste", -100, 100, 12, 1);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(piste(*entiere))->text(QAccessible::Value), QLocale().toString(12));
    // A plain slider outside any row keeps Qt's interface, which has a value but no increase
    // action. The row's interface must not take over sliders elsewhere in the application.
    QSlider ordinaire;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&ordinaire)->valueInterface() != nullptr, true);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&ordinaire)->actionInterface()->actionNames().contains(
                  QAccessibleActionInterface::increaseAction()),
              false);
}

// ---- Clipping view while dragging

TEST_F(SliderRowTest, AltAsksForTheClippingViewWhileTheTrackIsHeld) {
    SliderRow* r = rangee("Hautes lumières", -100, 100, 0, 1);
    montrer();
    Qt::KeyboardModifiers clavier = Qt::AltModifier;
    // Replaces the keyboard state by a variable held by reference, so the test can press and
    // release Alt between polls without a real key. The variable must outlive the drag.
    r->poserLecteurModificateurs([&] { return clavier; });
    r->setEcretageAuGeste(ecretage::HautesLumieres);
    QSignalSpy vues(r, &SliderRow::apercuEcretageGeste);
    QSlider* s = piste(*r);
    const QPointF centre = QPointF(rectPiste(s, QStyle::SC_SliderHandle).center());

    souris(s, QEvent::MouseButtonPress, centre, Qt::AltModifier);
    // The press asks for the view immediately, without waiting for a poll. Asserting the count
    // also protects the indexed reads that follow.
    ASSERT_EQ(vues.count(), 1);
    EXPECT_EQ(vues.at(0).at(0).value<ecretage::Cote>(), ecretage::HautesLumieres);
    // Alt released during the drag: the poll turns it off within 40 ms.
    clavier = Qt::NoModifier;
    ASSERT_TRUE(vues.wait(1000));
    EXPECT_EQ(vues.at(1).at(0).value<ecretage::Cote>(), ecretage::Aucun);
    clavier = Qt::AltModifier;
    ASSERT_TRUE(vues.wait(1000));
    EXPECT_EQ(vues.at(2).at(0).value<ecretage::Cote>(), ecretage::HautesLumieres);
    // Alt still counts as held here, so the final switch-off comes from the release alone. A drag
    // must not leave the view on.
    souris(s, QEvent::MouseButtonRelease, centre);
    ASSERT_EQ(vues.count(), 4);
    EXPECT_EQ(vues.at(3).at(0).value<ecretage::Cote>(), ecretage::Aucun);

    // A row without a side never asks.
    SliderRow* autre = rangee("Texture", -100, 100, 0, 1);
    // Alt is reported throughout, so the silence can only come from the row having no clipping
    // side.
    autre->poserLecteurModificateurs([] { return Qt::AltModifier; });
    QSignalSpy aucune(autre, &SliderRow::apercuEcretageGeste);
    souris(piste(*autre), QEvent::MouseButtonPress, QPointF(rectPiste(piste(*autre), QStyle::SC_SliderHandle).center()));
    EXPECT_EQ(aucune.count(), 0);
}

// ---- Label

TEST_F(SliderRowTest, KnownLabelsTakeTheirShortFormsAndOthersShortenWordByWord) {
    // Font metrics need a running application, so it is requested before the font is read.
    arl_test::application();
    QFont police = QApplication::font();
    // A pixel size keeps the widths independent of screen resolution. All limits below are
    // measured with the same metrics, so the test holds for whatever font is installed.
    police.setPixelSize(12);
    const QFontMetrics m(police);
    const std::pair<const char*, const char*> connues[] = {
        {"Hautes lumières", "H. lumières"},       {"Contraste sigmoïde", "C. sigmoïde"},
        {"Corr. du voile", "Corr. voile"},        {"Exposition (IL)", "Exposition IL"},
        {"Réserve (IL)", "Réserve IL"},           {"Contour progressif", "Contour prog."},
        {"Plage lum. min", "Plage min"},          {"Plage lum. max", "Plage max"},
        {"Saturation min", "Sat. min"},           {"Décalage luminosité", "Décal. lumin."},
        {"Décalage saturation", "Décal. satur."}, {"Décalage teinte", "Décal. teinte"},
        {"Étendue luminosité", "Étend. lumin."},  {"Étendue saturation", "Étend. satur."},
        {"Étendue teinte", "Étend. teinte"},      {"Uniformité chroma", "Unif. chroma"},
        {"Uniformité luminosité", "Unif. lumin."}, {"Uniformité teinte", "Unif. teinte"},
        {"Teinte des ombres", "Teinte ombres"},   {"Aigue-marine", "Cyan"},
        {"Netteté de capture", "Netteté capt."},  {"Rayon de capture", "Rayon capt."},
        {"Bruit luminance", "Bruit lumin."},      {"Bruit couleur", "Bruit coul."},
        {"Adoucissement", "Adouciss."},           {"Fidélité au style", "Fidélité"},
        {"Force du profil", "Force profil"},
    };
    // Guards against a pair lost or added without thought while the table is edited.
    ASSERT_EQ(std::size(connues), 27u);
    for (const auto& [longue, courte] : connues) {
        const QString l = QString::fromUtf8(longue), c = QString::fromUtf8(courte);
        SCOPED_TRACE(l.toStdString());
        // If the short form were not narrower, the full text would fit in its width and be
        // returned, and the next check would fail for a misleading reason.
        ASSERT_LT(m.horizontalAdvance(c), m.horizontalAdvance(l));
        // The limit is inclusive: a text exactly as wide as the space counts as fitting, for the
        // short form here and for the full one below.
        EXPECT_EQ(SliderRow::abbreviate(l, m.horizontalAdvance(c), m), c);
        EXPECT_EQ(SliderRow::abbreviate(l, m.horizontalAdvance(l), m), l);  // fits: unchanged
    }
    // The cascade after the short form: initials, then three letters, then
    // an elided text.
    const QString ombres = QStringLiteral("Teinte des ombres");
    EXPECT_EQ(SliderRow::abbreviate(ombres, m.horizontalAdvance("T. ombres"), m), "T. ombres");
    EXPECT_EQ(SliderRow::abbreviate(ombres, m.horizontalAdvance("T. omb."), m), "T. omb.");
    // One pixel less than the last readable form needs, which forces the ellipsis (U+2026).
    const QString elide = SliderRow::abbreviate(ombres, m.horizontalAdvance("T. omb.") - 1, m);
    EXPECT_TRUE(elide.endsWith(QChar(0x2026))) << elide.toStdString();
    // A single word with no listed short form goes straight to its first three letters.
    EXPECT_EQ(SliderRow::abbreviate("Clarté", m.horizontalAdvance("Cla."), m), "Cla.");
    EXPECT_TRUE(SliderRow::abbreviate("Clarté", m.horizontalAdvance("Cla.") - 1, m).endsWith(QChar(0x2026)));
    // A width of 0 leaves the text whole instead of reducing it to an ellipsis.
    EXPECT_EQ(SliderRow::abbreviate("Clarté", 0, m), "Clarté");
}

TEST_F(SliderRowTest, TheRowShortensItsLabelToItsWidthAndKeepsTheFullTextInItsTooltip) {
    SliderRow* r = rangee("Teinte des ombres", -100, 100, 0, 1);
    fenetre->resize(120, 60);
    montrer();
    EXPECT_NE(r->displayedLabel(), QStringLiteral("Teinte des ombres"));
    fenetre->resize(400, 60);
    // The label is recomputed when the layout passes on the new size, which may take a few turns
    // of the event loop, so this retries instead of comparing once.
    QTRY_COMPARE(r->displayedLabel(), QStringLiteral("Teinte des ombres"));
    r->setToolTip(QStringLiteral("Teinte donnée aux ombres."));
    // The tooltip is built from three lines: the full label, the text given to setToolTip, and the
    // reset hint. The full label stays there even when the row shows a shortened one.
    EXPECT_EQ(libelle(*r)->toolTip(),
              QStringLiteral("Teinte des ombres\nTeinte donnée aux ombres.\nDouble-clic\u00a0: réinitialiser"));
    // Assistive tools get the help text without the other two tooltip lines, and the box is named
    // by the full label.
    EXPECT_EQ(piste(*r)->accessibleDescription(), QStringLiteral("Teinte donnée aux ombres."));
    EXPECT_EQ(boite(*r)->accessibleName(), QStringLiteral("Teinte des ombres"));
}

// ---- Tint and values

TEST_F(SliderRowTest, TheValueCountsAsModifiedFromHalfItsLastShownDecimal) {
    struct Cas {
        double pas, valeur;
        bool modifie;
    };
    // The default is 0. With a step of 1 the limit is 0.5, with 0.01 it is 0.005; just below it
    // the box still reads as zero, so a tint would contradict the number shown.
    const Cas cas[] = {{1, 0.49, false}, {1, 0.5, true}, {0.01, 0.0049, false}, {0.01, 0.005, true}};
    const QString couleurModifiee = theme::detail::gJetons.brandhi.name();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.valeur);
        SliderRow* r = rangee("Noirs", -100, 100, 0, c.pas);
        r->setValue(c.valeur);
        // The tint is looked for in the style sheet's text, so the row need not be shown. The
        // colour comes from the current tokens, not from a fixed value.
        EXPECT_EQ(boite(*r)->styleSheet().contains("color:" + couleurModifiee + ";"), c.modifie);
        EXPECT_EQ(boite(*r)->decimals(), c.pas < 1 ? 2 : 0);
    }
}

// Values loaded from elsewhere may be finer than the step. The row has to hand them back
// untouched, because a commit on one row makes its listeners read the others, and a rounded
// reading would alter settings nobody edited.
TEST_F(SliderRowTest, LoadedValuesTheRowCannotShowAreKeptExactlyUntilTheUserChangesTheRow) {
    SliderRow* teinte = rangee("Teinte", -100, 100, 0, 1);
    SliderRow* dose = rangee("Dose", 0, 1, 0, 0.01);
    SliderRow* autre = rangee("Clarté", 0, 100, 0, 1);
    montrer();
    QSignalSpy valeurs(teinte, &SliderRow::valueChanged), commits(teinte, &SliderRow::editingFinished);
    teinte->setValue(3.7);
    dose->setValue(0.125);
    EXPECT_EQ(teinte->value(), 3.7);
    EXPECT_EQ(boite(*teinte)->text(), QStringLiteral("+\u00a04"));  // only the display rounds
    EXPECT_EQ(dose->value(), 0.125);
    EXPECT_EQ(valeurs.count(), 0);

    // Another row's gesture commits, and its owner reads every row.
    std::vector<double> lues;
    QObject::connect(autre, &SliderRow::editingFinished, autre, [&] {
        lues.push_back(teinte->value());
        lues.push_back(dose->value());
    });
    // Leaves this row waiting, so the press on the next line commits it. The listener then reads
    // 3.7 and 0.125 while a gesture is just opening on one of those very rows.
    QTest::keyClick(piste(*autre), Qt::Key_Right);
    souris(piste(*teinte), QEvent::MouseButtonPress, QPointF(rectPiste(piste(*teinte), QStyle::SC_SliderHandle).center()));
    souris(piste(*teinte), QEvent::MouseButtonRelease, QPointF(rectPiste(piste(*teinte), QStyle::SC_SliderHandle).center()));
    // A single pair also shows that the waiting row committed once.
    EXPECT_EQ(lues, (std::vector<double>{3.7, 0.125}));
    // Pressing the handle without moving it keeps the value, commits nothing.
    EXPECT_EQ(teinte->value(), 3.7);
    EXPECT_EQ(commits.count(), 0);
    // Opening and closing a gesture on the box alone changes nothing either.
    teinte->beginUserGesture(false);
    teinte->flushPendingCommit();
    EXPECT_EQ(commits.count(), 0);
    EXPECT_EQ(teinte->value(), 3.7);

    // The user's own step: from what the track shows.
    QTest::keyClick(piste(*dose), Qt::Key_Right);
    // 0.125 is 12.5 steps, shown on the track as 13; one step more is 14, so 0.14 and not 0.135.
    EXPECT_DOUBLE_EQ(dose->value(), 0.14);
    QTest::keyClick(piste(*teinte), Qt::Key_Right);
    // Likewise 3.7 stands at 4 on the track, and the step leads to 5, not 4.7.
    EXPECT_EQ(teinte->value(), 5.0);
    // Commits now instead of after the delay.
    teinte->flushPendingCommit();
    EXPECT_EQ(commits.count(), 1);
}

TEST_F(SliderRowTest, SetValueClampsSignalsNothingAndLeavesAGestureOpen) {
    SliderRow* r = rangee("Clarté", -100, 100, 250, 1);
    EXPECT_EQ(r->value(), 100.0);  // the default is clamped too
    QSignalSpy valeurs(r, &SliderRow::valueChanged), commits(r, &SliderRow::editingFinished);
    r->beginUserGesture(false);
    r->setValue(-500);
    EXPECT_EQ(r->value(), -100.0);
    EXPECT_EQ(valeurs.count(), 0);
    r->flushPendingCommit();  // the gesture was still open: it moved from 100
    // Start and end are compared, 100 against -100, so even a change made by setValue counts if it
    // falls inside an open gesture.
    EXPECT_EQ(commits.count(), 1);
    r->beginUserGesture(false);
    r->setValue(20);
    // Drops the gesture opened at -100, so the flush that follows finds nothing to commit although
    // the value is now 20.
    r->cancelPendingCommit();
    r->flushPendingCommit();
    EXPECT_EQ(commits.count(), 1);
}

// ---- Text style sheet

TEST_F(ApparenceTest, TextStyleSheetRules) {
    // The builder reads this global token at each call, so it is set before the cases. It is the
    // label padding in pixels that the expected texts below contain.
    theme::detail::gJetons.comp = 1;
    const QString dis = theme::detail::gJetons.txtdis.name();
    struct Cas {
        const char* selecteur;
        int px;
        const char* extra;
        QString attendu;  // the declarations before the colour
    };
    // Each expected text is used in both the normal and the disabled block. A size of 0 writes no
    // font-size at all.
    const Cas cas[] = {
        // An extra text gets its missing ";"; an empty one adds nothing.
        {"QPushButton", 0, "", ""},
        {"QPushButton", 11, "margin:0", "margin:0;font-size:11px;"},
        // Labels: bottom padding unless padding is given...
        {"QLabel", 11, "", "padding-top:0px;padding-bottom:1px;font-size:11px;"},
        {"QLabel", 11, "padding:2px;", "padding:2px;font-size:11px;"},
        // ...and at size 0 "padding:0;" becomes the padding on both sides,
        {"QLabel", 0, "font-weight:600;padding:0;margin:0;", "font-weight:600;padding-top:1px;padding-bottom:1px;margin:0;"},
        // no padding at all without it; never for other selectors.
        {"QLabel", 0, "margin:0;", "margin:0;"},
        {"QDoubleSpinBox", 12, "padding:0;", "padding:0;font-size:12px;"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.selecteur + std::string(" ") + c.extra);
        const QString s = QLatin1String(c.selecteur);
        // The two blocks differ in colour alone: the one passed in, where QColor(1, 2, 3) prints
        // as #010203, and the theme's disabled colour.
        EXPECT_EQ(theme::feuilleStyleTexte(s, QColor(1, 2, 3), c.px, QLatin1String(c.extra)),
                  s + "{" + c.attendu + "color:#010203;}" + s + ":disabled{" + c.attendu + "color:" + dis + ";}");
    }
    // A theme whose label compensation is 0 keeps "padding:0;".
    theme::detail::gJetons.comp = 0;
    EXPECT_EQ(theme::feuilleStyleTexte("QLabel", QColor(1, 2, 3), 0, "padding:0;"),
              "QLabel{padding:0;color:#010203;}QLabel:disabled{padding:0;color:" + dis + ";}");
}

}  // namespace
}  // namespace vantorel
