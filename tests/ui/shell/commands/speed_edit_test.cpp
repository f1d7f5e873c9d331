/*
 * Drives a SpeedEdit by direct calls and by Qt events sent through an application event filter,
 * and checks what it passes to its adjuster. A drag starts with a key press or an armed command,
 * turns the horizontal distance from its start into a total, and ends with a final call or without
 * one. VitesseEssai gathers window, registry and recorded calls, so a test reads the outcome from
 * appels, from finales() or from the overlay. Tests that send events install the filter on the
 * application first and remove it at the end.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/speed_edit.h"

#include <QAction>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <tuple>
#include <vector>
#include "tests/support/attente_evenements.h"

using vantorel::CommandRegistry;
using vantorel::SpeedEdit;

namespace {

using Appel = std::tuple<QString, double, bool>;

// A shown 1000 x 800 window, the default speed-edit commands, an active
// context and an adjuster that records its calls.
struct VitesseEssai {
    // The window and the registry stand before vitesse because its initialiser takes their
    // addresses, and members are built in declaration order.
    QWidget fenetre;
    CommandRegistry registre;
    SpeedEdit vitesse{&registre, &fenetre};
    // Read by the predicate at the moment it is asked, so a test can switch the context off and on
    // without setting a new predicate.
    bool actif = true;
    std::vector<Appel> appels;
    VitesseEssai() {
        vantorel::registerDefaultSpeedEdits(registre);
        // An ordinary action beside the speed edits, there to show that being registered is not
        // enough for a command to be armed.
        registre.registerAction("fichier.ouvrir", "Fichier", nullptr);
        vitesse.setActiveContextPredicate([this] { return actif; });
        vitesse.setAdjuster([this](const QString& p, double v, bool f) { appels.emplace_back(p, v, f); });
        // The overlay's expected position is worked out from this size.
        fenetre.resize(1000, 800);
        fenetre.show();
    }
    // Counts the calls whose last element is true, which are the commits; the running updates of a
    // drag carry false.
    int finales() const {
        int n = 0;
        for (const Appel& a : appels) n += std::get<2>(a) ? 1 : 0;
        return n;
    }
};

QKeySequence toucheVe(Qt::Key k) { return QKeySequence(k); }

// Only the global x changes while the local position stays at (10, 10), so a drag can follow these
// moves only through global coordinates. No button is held, and sendEvent returns after the event
// has been handled, so results can be checked right away.
void deplacerVe(QWidget* w, double xGlobal) {
    QMouseEvent e(QEvent::MouseMove, QPointF(10, 10), QPointF(xGlobal, 10), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void activerVe(QWidget& w) {
    w.activateWindow();
    // A failed assertion returns from this helper only; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

} // namespace

class SpeedEditTest : public arl_commandes::CommandesTest {};

TEST_F(SpeedEditTest, DragHandsOnTheTotalSinceItsStartAndCommitsOnce) {
    VitesseEssai e;
    QSignalSpy signaux(&e.vitesse, &SpeedEdit::adjusted);
    ASSERT_TRUE(e.vitesse.keyPressed(toucheVe(Qt::Key_E), false, 100));
    EXPECT_TRUE(e.vitesse.dragging());
    // The press alone reports nothing: the first call comes with the first move.
    EXPECT_TRUE(e.appels.empty());
    EXPECT_TRUE(e.vitesse.overlay()->isVisible());
    EXPECT_EQ(e.vitesse.overlay()->text(), QString::fromUtf8("Exposition   Δ +0.00"));

    // Exposure moves by 0.005 a pixel from the start at 100: 140 gives 40 pixels and 0.2, 100
    // gives 0, and 30 gives -70 pixels and -0.35. Each call holds the whole distance, not the step
    // since the last move.
    e.vitesse.mouseMovedTo(140);
    e.vitesse.mouseMovedTo(100);
    e.vitesse.mouseMovedTo(30);
    // Repeats of the held key are swallowed; another key neither starts nor ends.
    EXPECT_TRUE(e.vitesse.keyPressed(toucheVe(Qt::Key_E), true, 500));
    EXPECT_FALSE(e.vitesse.keyPressed(toucheVe(Qt::Key_S), false, 500));
    EXPECT_FALSE(e.vitesse.keyReleased(toucheVe(Qt::Key_S)));
    EXPECT_EQ(e.vitesse.commandId(), "speededit.exposition");
    EXPECT_EQ(e.vitesse.overlay()->text(), QString::fromUtf8("Exposition   Δ -0.35"));
    EXPECT_TRUE(e.vitesse.keyReleased(toucheVe(Qt::Key_E)));
    // The first release ended the drag, so the second finds nothing to end and is not consumed.
    EXPECT_FALSE(e.vitesse.keyReleased(toucheVe(Qt::Key_E)));
    EXPECT_FALSE(e.vitesse.overlay()->isVisible());

    // Three moves and one commit. The commit repeats the last total, and neither the repeat of E
    // nor the S key in between adds a call.
    const std::vector<Appel> attendus = {
        {"exposure", 0.2, false}, {"exposure", 0.0, false}, {"exposure", -0.35, false}, {"exposure", -0.35, true}};
    ASSERT_EQ(e.appels.size(), attendus.size());
    for (size_t i = 0; i < attendus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(e.appels[i]), std::get<0>(attendus[i]));
        // Steps of 0.005 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(std::get<1>(e.appels[i]), std::get<1>(attendus[i]), 1e-12);
        EXPECT_EQ(std::get<2>(e.appels[i]), std::get<2>(attendus[i]));
        // The signal carries the same total and final flag as the adjuster call with the same
        // index, as its arguments 1 and 2.
        EXPECT_NEAR(signaux.at(int(i)).at(1).toDouble(), std::get<1>(attendus[i]), 1e-12);
        EXPECT_EQ(signaux.at(int(i)).at(2).toBool(), std::get<2>(attendus[i]));
    }
}

TEST_F(SpeedEditTest, NothingStartsOutsideItsContext) {
    VitesseEssai e;
    // The inactive context stops both ways in, the key and the armed command.
    e.actif = false;
    EXPECT_FALSE(e.vitesse.keyPressed(toucheVe(Qt::Key_E), false, 0));
    EXPECT_FALSE(e.vitesse.armCommand("speededit.exposition", 0));
    e.actif = true;
    EXPECT_FALSE(e.vitesse.keyPressed(toucheVe(Qt::Key_E), true, 0));  // a repeat never starts
    EXPECT_FALSE(e.vitesse.keyPressed(toucheVe(Qt::Key_Q), false, 0));
    // Known to the registry, but not as a speed edit; the next id is not known at all. Both are
    // refused alike.
    EXPECT_FALSE(e.vitesse.armCommand("fichier.ouvrir", 0));
    EXPECT_FALSE(e.vitesse.armCommand("inconnu", 0));
    // beginDrag is called for its effect, so the refusal of an unknown id is read from dragging().
    e.vitesse.beginDrag("inconnu", 0);
    EXPECT_FALSE(e.vitesse.dragging());

    // The context is active here, so it is the lack of a registry that leaves the key without a
    // command.
    SpeedEdit sansRegistre(nullptr, nullptr);
    sansRegistre.setActiveContextPredicate([] { return true; });
    EXPECT_FALSE(sansRegistre.keyPressed(toucheVe(Qt::Key_E), false, 0));
    // With no predicate set the context counts as inactive, and a valid key in a filled registry
    // still starts nothing.
    SpeedEdit sansPredicat(&e.registre, nullptr);
    EXPECT_FALSE(sansPredicat.contextActive());
    EXPECT_FALSE(sansPredicat.keyPressed(toucheVe(Qt::Key_E), false, 0));
}

TEST_F(SpeedEditTest, ArmedDragEndsOnTheReleaseOfItsKey) {
    VitesseEssai e;
    ASSERT_TRUE(e.vitesse.armCommand("speededit.contraste", 10));
    // A running drag is not replaced: the second command is refused and the first keeps its id and
    // its origin.
    EXPECT_FALSE(e.vitesse.armCommand("speededit.exposition", 10));
    EXPECT_EQ(e.vitesse.commandId(), "speededit.contraste");
    e.vitesse.mouseMovedTo(14);
    // Though no key press started this drag, it is bound to the shortcut of its command: E does
    // not end it, C does.
    EXPECT_FALSE(e.vitesse.keyReleased(toucheVe(Qt::Key_E)));
    EXPECT_TRUE(e.vitesse.keyReleased(toucheVe(Qt::Key_C)));
    ASSERT_EQ(e.appels.size(), 2u);
    // Contrast moves by 0.25 a pixel, so 14 - 10 = 4 pixels give exactly 1.0 and the tuples can be
    // compared without a tolerance. The two calls are the move and the commit.
    EXPECT_EQ(e.appels.back(), Appel("contrast", 1.0, true));

    ASSERT_TRUE(e.vitesse.armCommand("speededit.saturation", 0));
    e.vitesse.endDrag(false);
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(e.appels.size(), 2u);  // no final call without commit
    ASSERT_TRUE(e.vitesse.armCommand("speededit.saturation", 0));
    e.vitesse.endDrag(true);
    // A commit is sent even when the mouse has not moved, with a total of 0.
    EXPECT_EQ(e.appels.back(), Appel("saturation", 0.0, true));
}

TEST_F(SpeedEditTest, RebindingMovesTheDragToTheNewKey) {
    VitesseEssai e;
    ASSERT_TRUE(e.registre.setShortcut("speededit.exposition", toucheVe(Qt::Key_R)));
    // The key is looked up in the registry as it stands now, so the former shortcut starts
    // nothing.
    EXPECT_FALSE(e.vitesse.keyPressed(toucheVe(Qt::Key_E), false, 0));
    ASSERT_TRUE(e.vitesse.keyPressed(toucheVe(Qt::Key_R), false, 0));
    // The release is matched against the new shortcut too; otherwise letting go of E would end a
    // drag that R holds.
    EXPECT_FALSE(e.vitesse.keyReleased(toucheVe(Qt::Key_E)));
    EXPECT_TRUE(e.vitesse.dragging());
    EXPECT_TRUE(e.vitesse.keyReleased(toucheVe(Qt::Key_R)));
}

TEST_F(SpeedEditTest, OverlaySitsCentredAtFourFifthsOfTheWindow) {
    VitesseEssai e;
    // A fixed size keeps the expected position independent of the font and of the length of the
    // text.
    e.vitesse.overlay()->setFixedSize(200, 40);
    ASSERT_TRUE(e.vitesse.keyPressed(toucheVe(Qt::Key_T), false, 0));
    // Horizontally (1000 - 200) / 2 = 400. Vertically the centre lies at 800 * 4 / 5 = 640, less
    // half the height of 40, which gives 620.
    EXPECT_EQ(e.vitesse.overlay()->geometry(), QRect(400, 620, 200, 40));
    e.vitesse.mouseMovedTo(-3);
    EXPECT_EQ(e.vitesse.overlay()->text(), QString::fromUtf8("Température   Δ -0.75"));
    // Now x would be (100 - 200) / 2 = -50 and is held at 0, while y is 24 - 20 = 4 and needs no
    // limit.
    e.fenetre.resize(100, 30);
    e.vitesse.updateOverlay();
    EXPECT_EQ(e.vitesse.overlay()->pos(), QPoint(0, 4));  // never above or left of the window
    EXPECT_EQ(e.vitesse.overlay()->objectName(), "speedEditOverlay");
    // The overlay must not catch the mouse, since it lies over the window in which the drag takes
    // place.
    EXPECT_TRUE(e.vitesse.overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(e.vitesse.overlay()->styleSheet().contains("rgba(35, 35, 34, 0.920)"))
        << e.vitesse.overlay()->styleSheet().toStdString();
}

TEST_F(SpeedEditTest, ApplicationEventsDriveTheDragAndTheMouseGrab) {
    VitesseEssai e;
    // A filter on the application sees events before the widgets they are sent to, so the window
    // needs no handlers of its own.
    qApp->installEventFilter(&e.vitesse);
    activerVe(e.fenetre);
    // A key event has no position, so the drag takes its origin from the cursor, here x = 300.
    QCursor::setPos(300, 10);
    QTest::keyPress(&e.fenetre, Qt::Key_S);
    ASSERT_TRUE(e.vitesse.dragging());
    // The grab keeps moves coming to the window when the pointer leaves it. It has to be given
    // back when the drag ends, as checked below.
    EXPECT_EQ(QWidget::mouseGrabber(), &e.fenetre);
    deplacerVe(&e.fenetre, 307.5);  // rounds to 308
    // The last argument marks the event as an auto-repeat. Neither the repeated press nor the
    // repeated release may restart or end the drag.
    QTest::simulateEvent(&e.fenetre, true, Qt::Key_S, Qt::NoModifier, "s", true);
    QTest::simulateEvent(&e.fenetre, false, Qt::Key_S, Qt::NoModifier, "s", true);
    EXPECT_TRUE(e.vitesse.dragging());
    QTest::keyRelease(&e.fenetre, Qt::Key_S);
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ASSERT_EQ(e.appels.size(), 2u);
    // From 300 to the rounded 308 is 8 pixels, at 0.25 each 2.0. Without the rounding it would be
    // 1.875.
    EXPECT_EQ(e.appels[0], Appel("saturation", 2.0, false));
    EXPECT_EQ(e.appels[1], Appel("saturation", 2.0, true));

    // Plain keys only; typing is never taken over.
    QTest::keyPress(&e.fenetre, Qt::Key_E, Qt::ShiftModifier);
    EXPECT_FALSE(e.vitesse.dragging());
    QTest::keyRelease(&e.fenetre, Qt::Key_E, Qt::ShiftModifier);
    // With the focus in a text field the same plain E must arrive as a letter, so both the drag
    // state and the text are checked.
    auto* champ = new QLineEdit(&e.fenetre);
    champ->show();
    champ->setFocus();
    QTest::keyClick(champ, Qt::Key_E);
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(champ->text(), "e");
    delete champ;
    // Outside a drag, mouse moves go on to the widgets.
    deplacerVe(&e.fenetre, 50);
    EXPECT_EQ(e.appels.size(), 2u);
    qApp->removeEventFilter(&e.vitesse);
}

// Under X a held key repeats as a release and a press of one server time,
// marked as repeats or not: either way the drag goes on with the total since
// the first press. The real release, with nothing at its instant after it,
// commits once; a press after it starts a new drag.
TEST_F(SpeedEditTest, RepeatsOfTheHeldKeyAsXDeliversThemKeepTheDragGoing) {
    VitesseEssai e;
    qApp->installEventFilter(&e.vitesse);
    activerVe(e.fenetre);
    // Sends an E event with a chosen repeat mark and timestamp, which together decide whether a
    // release is real.
    auto envoyer = [&](QEvent::Type type, bool repetee, quint64 instant) {
        QKeyEvent ev(type, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"), repetee);
        ev.setTimestamp(instant);
        QApplication::sendEvent(&e.fenetre, &ev);
    };
    QCursor::setPos(100, 10);
    envoyer(QEvent::KeyPress, false, 1000);
    ASSERT_TRUE(e.vitesse.dragging());
    // Marked and unmarked pairs are mixed, so the repeat flag alone cannot tell a repeat from a
    // real release; the shared instant does.
    const struct {
        bool marquee;
        quint64 instant;
    } paires[] = {{true, 1660}, {false, 1700}, {false, 1740}, {true, 1780}, {false, 1820}};
    double x = 100;
    for (const auto& p : paires) {
        SCOPED_TRACE(p.instant);
        x += 20;
        deplacerVe(&e.fenetre, x);
        envoyer(QEvent::KeyRelease, p.marquee, p.instant);
        envoyer(QEvent::KeyPress, p.marquee, p.instant);
        EXPECT_TRUE(e.vitesse.dragging());
        // The origin stays at 100 through each pair: the first gives 0.005 * 20 = 0.1, the last
        // 0.5. A restart at the pair would bring the total back to 0.
        EXPECT_NEAR(e.vitesse.accumulated(), 0.005 * (x - 100), 1e-12);
    }
    deplacerVe(&e.fenetre, 200);
    EXPECT_EQ(e.vitesse.overlay()->text(), QString::fromUtf8("Exposition   Δ +0.50"));
    EXPECT_EQ(e.finales(), 0);

    // This release cannot be told from the first half of a repeat until no press of the same
    // instant follows, so the drag ends a little later, from the event loop.
    envoyer(QEvent::KeyRelease, false, 2000);
    deplacerVe(&e.fenetre, 400);  // after the release: not followed
    ASSERT_TRUE(arl_attente::attendreQue([&] { return !e.vitesse.dragging(); }, 5000));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    ASSERT_EQ(e.finales(), 1);
    // The total is frozen at the release: the move to 400 would have made it 1.5.
    EXPECT_NEAR(std::get<1>(e.appels.back()), 0.5, 1e-12);

    envoyer(QEvent::KeyPress, false, 3000);
    ASSERT_TRUE(e.vitesse.dragging());
    envoyer(QEvent::KeyRelease, false, 3100);
    envoyer(QEvent::KeyPress, false, 3150);  // another instant: a new press
    // The press at 3150 settles the release still pending from 3100: that drag commits first, then
    // a new one starts.
    EXPECT_EQ(e.finales(), 2);
    EXPECT_TRUE(e.vitesse.dragging());
    // Without a timestamp there is no instant to compare a later press with, so nothing is held
    // back.
    envoyer(QEvent::KeyRelease, false, 0);  // no server time: ends at once
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(e.finales(), 3);
    qApp->removeEventFilter(&e.vitesse);
}

// A key that is also an enabled action's shortcut still starts the drag
// where speed edit may act, and stays the action's shortcut elsewhere.
TEST_F(SpeedEditTest, ASpeedEditKeySharedWithAnActionReachesSpeedEdit) {
    VitesseEssai e;
    QAction action(QStringLiteral("Exporter"), &e.fenetre);
    action.setShortcut(toucheVe(Qt::Key_E));
    // The action has to belong to the window for its shortcut to work there; otherwise the count
    // of 0 below would prove nothing.
    e.fenetre.addAction(&action);
    QSignalSpy declenchee(&action, &QAction::triggered);
    qApp->installEventFilter(&e.vitesse);
    activerVe(e.fenetre);

    QTest::keyPress(&e.fenetre, Qt::Key_E);
    EXPECT_TRUE(e.vitesse.dragging());
    // A repeat during the drag must not set off the action either.
    QTest::simulateEvent(&e.fenetre, true, Qt::Key_E, Qt::NoModifier, "e", true);
    QTest::keyRelease(&e.fenetre, Qt::Key_E);
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(declenchee.count(), 0);
    EXPECT_EQ(e.finales(), 1);

    // With the context off, the same key goes back to the action, which fires once and starts no
    // drag.
    e.actif = false;
    QTest::keyClick(&e.fenetre, Qt::Key_E);
    EXPECT_FALSE(e.vitesse.dragging());
    EXPECT_EQ(declenchee.count(), 1);
    qApp->removeEventFilter(&e.vitesse);
}

// The key release of a drag is lost when the focus leaves: the drag ends
// without its commit and the mouse is free again.
TEST_F(SpeedEditTest, LosingActivationEndsTheDragWithoutCommit) {
    VitesseEssai e;
    // Stands for some other window: its deactivation must leave the drag in fenetre alone.
    QWidget autre;
    qApp->installEventFilter(&e.vitesse);
    activerVe(e.fenetre);
    // Each row gives a way of changing the activation and whether it ends the drag. The events are
    // sent by hand, so the outcome does not hang on a window manager.
    const struct {
        const char* cas;
        std::function<void()> perdre;
        bool finit;
    } cas[] = {
        {"application inactive",
         [] {
             QApplicationStateChangeEvent ev(Qt::ApplicationInactive);
             QApplication::sendEvent(qApp, &ev);
         },
         true},
        {"fenetre desactivee",
         [&e] {
             QEvent ev(QEvent::WindowDeactivate);
             QApplication::sendEvent(&e.fenetre, &ev);
         },
         true},
        {"autre fenetre desactivee",
         [&autre] {
             QEvent ev(QEvent::WindowDeactivate);
             QApplication::sendEvent(&autre, &ev);
         },
         false},
        {"application active",
         [] {
             QApplicationStateChangeEvent ev(Qt::ApplicationActive);
             QApplication::sendEvent(qApp, &ev);
         },
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        e.appels.clear();
        // After a row that ends the drag, C has had no release. The next press must still start a
        // new drag.
        QTest::keyPress(&e.fenetre, Qt::Key_C);
        ASSERT_TRUE(e.vitesse.dragging());
        ASSERT_EQ(QWidget::mouseGrabber(), &e.fenetre);
        deplacerVe(&e.fenetre, QCursor::pos().x() + 8);
        c.perdre();
        EXPECT_EQ(e.vitesse.dragging(), !c.finit);
        EXPECT_EQ(QWidget::mouseGrabber(), c.finit ? nullptr : &e.fenetre);
        EXPECT_EQ(e.vitesse.overlay()->isVisible(), !c.finit);
        // A drag that went on is ended by its key here, so the next row starts with none running.
        if (!c.finit) QTest::keyRelease(&e.fenetre, Qt::Key_C);
        EXPECT_EQ(e.finales(), c.finit ? 0 : 1);
        // The move always makes one call. A lost drag stops at that one, and a drag ended by its
        // key adds the commit as a second.
        EXPECT_EQ(e.appels.size(), c.finit ? 1u : 2u);
    }
    qApp->removeEventFilter(&e.vitesse);
}
