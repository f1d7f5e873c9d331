/*
 * Drives a stack of job bars docked in a host window, and the card that describes one job at a
 * time. A job is registered with a rank, a bar and a function returning its current record;
 * showing it places the bar, and hover, focus, a click or a call by rank opens the card filled
 * from that record. The fixture keeps the records in a table, so a test edits an entry and
 * refreshes to see the card follow. Fades, the corridor check and the withdrawal after a success
 * need the event loop, so those tests wait on a condition with a time limit.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/attente_ronde.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/pile_travaux.h"
#include "platform/fenetre_native.h"
#include "ui/shell/widgets/langue.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "tests/support/attente_evenements.h"

using namespace vantorel;
using arl_test::ApparenceTest;

namespace {

// A record with the first fields set, the rest empty.
DetailTravail fiche(const QString& titre, const QString& etat = {}, bool attente = false, bool annulable = false,
                    bool annulationEnCours = false, bool ininterruptible = false) {
    // The flags are positional: fiche("Import", "5 sur 9", false, true) is a job that is not
    // waiting and can be cancelled. Cancel callback, help text and extra actions stay empty until
    // a test sets them.
    DetailTravail d;
    d.titre = titre;
    d.etat = etat;
    d.attente = attente;
    d.annulable = annulable;
    d.annulationEnCours = annulationEnCours;
    d.ininterruptible = ininterruptible;
    return d;
}

} // namespace

// Members are built before SetUp runs and destroyed in reverse order, so the pile goes before the
// host it was given.
class PileTest : public ApparenceTest {
protected:
    void SetUp() override {
        ApparenceTest::SetUp();
        FonduSuperposition::animationsInertes();  // decided outside any proof argument
        vantorel::langue::installer("fr");          // the source texts
        hote.resize(1000, 700);
        hote.show();
        hote.activateWindow();
        // Keyboard focus exists only in an active window, which the focus tests rely on. A failure
        // here is fatal, so gtest skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&hote));
    }

    // Registers a job without showing it; montrer does that. The host owns the bar as its Qt
    // parent, and traits only keeps a pointer to it.
    BarreChargement* barre(int rang) {
        auto* b = new BarreChargement(QStringLiteral("Travail %1").arg(rang), &hote, 10000, 10);
        b->setProperty("arPassagerCoin", true);
        b->definirRedemarrageALAffichage(false);
        // The record is looked up at call time, not copied at registration, so later edits to
        // details reach the card. A rank with no entry yields a default record.
        pile.ajouter(rang, b, [this, rang] { return details.value(rang); });
        traits[rang] = b;
        return b;
    }

    QWidget* trait(int rang) { return traits.value(rang); }
    QLabel* etat() { return pile.carte()->findChild<QLabel*>("carteTravailEtat"); }
    QLabel* titre() { return pile.carte()->findChild<QLabel*>("carteTravailTexte"); }
    QToolButton* annuler() { return pile.carte()->findChild<QToolButton*>("carteTravailAnnuler"); }
    // A closing card stays unhidden while it fades out, so visibility alone would report it as
    // still open.
    bool carteOuverte() { return !pile.carte()->isHidden() && !pile.fonduCarte()->enDisparition; }

    // Sends the enter event without moving the real pointer. Tests that depend on where the
    // pointer rests must also set QCursor.
    void survoler(int rang) {
        QEnterEvent entree(QPointF(5, 5), QPointF(5, 5), trait(rang)->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(trait(rang), &entree);
    }

    QApplication& app_ = arl_test::application();  // before any widget member
    QWidget hote;
    PileTravaux pile{&hote};
    QHash<int, DetailTravail> details;
    QHash<int, QWidget*> traits;
};

TEST_F(PileTest, BarsDockInTheCornerOrInARowInsideTheAnchor) {
    // Registered in the order 3, 1, 2, so the corner place that 1 takes below does not come from
    // the registration order.
    barre(3);
    barre(1);
    barre(2);
    QSignalSpy geometrie(&pile, &PileTravaux::geometrieChangee);
    pile.montrer(1);
    pile.montrer(3);
    // One signal for each bar shown; registering the three bars sent none after the spy's start,
    // and 2 stays hidden.
    EXPECT_EQ(geometrie.count(), 2);
    EXPECT_TRUE(pile.present(1));
    EXPECT_FALSE(pile.present(2));
    EXPECT_FALSE(pile.present(9));
    struct Case {
        const char* quoi;
        QRect ancre;
        bool enLigne;
        QPoint un, trois;
    } const cases[] = {
        {"no anchor", QRect(), false, {846, 680}, {846, 664}},
        {"anchor 500 wide", QRect(QPoint(300, 650), QPoint(799, 679)), true, {654, 657}, {508, 657}},
        {"anchor 200 wide", QRect(QPoint(300, 650), QPoint(499, 679)), false, {846, 680}, {846, 664}},
        {"anchor just wide enough", QRect(QPoint(0, 0), QPoint(291, 9)), true, {146, -3}, {0, -3}},
    };
    // Corner: x = 1000 - 140 - 14 = 846, y = 700 - 10 - 10 = 680, and the next bar is 16 px
    // higher. Row: each bar takes 146 px from the anchor's right, so 800 - 146 = 654, then 508,
    // with y = 650 + (30 - 10) / 2 - 3 = 657. Two bars need 292 px, hence a row at exactly 292 and
    // the corner at 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoi);
        // Setting the anchor moves the bars at once, as the positions are read with no event loop
        // turn in between. A null rectangle counts as no anchor.
        pile.definirAncre([r = c.ancre] { return r; });
        EXPECT_EQ(pile.enLigne(), c.enLigne);
        EXPECT_EQ(trait(1)->pos(), c.un);
        EXPECT_EQ(trait(3)->pos(), c.trois);
        EXPECT_EQ(trait(1)->size(), QSize(140, 10));
        EXPECT_TRUE(trait(2)->isHidden());
    }
    // The stack follows a resize of its host.
    pile.definirAncre({});
    // The same margins apply to the new size: 800 - 154 = 646 and 500 - 20 = 480.
    hote.resize(800, 500);
    EXPECT_EQ(trait(1)->pos(), QPoint(646, 480));
}

TEST_F(PileTest, CardSitsAboveTheBarsAndAboveObstaclesInItsColumn) {
    barre(1);
    details[1] = fiche("Import de 120 photos", "12 sur 120", false, true);
    pile.montrer(1);
    pile.ouvrirInterne(1, true);
    ASSERT_TRUE(carteOuverte());
    QFrame* carte = pile.carte();
    EXPECT_EQ(carte->width(), 320);
    EXPECT_EQ(carte->x(), 1000 - 320 - 14);
    // The card ends 8 px above the bar at y 680. QRect::bottom() is the last row inside the
    // rectangle, hence the extra 1: 671.
    EXPECT_EQ(carte->geometry().bottom(), 680 - 8 - 1);
    // Only the first obstacle counts: the card ends 8 px above its top, at 400 - 8 - 1 = 391. The
    // second lies left of the card's column, which starts at x 666, and the third is empty.
    pile.definirObstacles([] { return QList<QRect>{QRect(0, 400, 1000, 40), QRect(0, 100, 10, 10), QRect()}; });
    pile.placerCarte();
    EXPECT_EQ(carte->geometry().bottom(), 391);
    // Taller than the free space: at the top.
    pile.definirObstacles([] { return QList<QRect>{QRect(600, 20, 400, 10)}; });
    pile.placerCarte();
    EXPECT_EQ(carte->y(), 0);
    struct Case {
        int largeurHote;
        int largeurCarte;
    } const cases[] = {{150, 140}, {168, 140}, {300, 272}, {348, 320}, {1200, 320}};
    pile.definirObstacles({});
    // The width is the host's less 14 px on both sides, held between 140 and 320: 300 gives 272,
    // 150 would give 122 and becomes 140, 1200 stops at 320.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.largeurHote);
        hote.resize(c.largeurHote, 700);
        pile.placerCarte();
        EXPECT_EQ(carte->width(), c.largeurCarte);
    }
    // In a row the card's right edge follows the bars.
    hote.resize(1000, 700);
    pile.definirAncre([] { return QRect(QPoint(300, 650), QPoint(799, 679)); });
    // No placerCarte call here: changing the anchor has to move the open card along with the bars.
    EXPECT_EQ(carte->geometry().right(), trait(1)->geometry().right());
}

TEST_F(PileTest, CompactAndFullCards) {
    barre(4);
    barre(2);
    int declenche = 0;
    details[4] = fiche("Aperçus", "3 sur 40", true, false, false, true);
    details[2] = fiche("Export de 12 photos", "2 sur 12", false, true);
    details[2].aideAnnuler = "Arrêter l'export";
    details[2].actions = {{"Ouvrir le dossier", "ouvrirDossier", [&] { ++declenche; }}, {"Journal", "journal", nullptr}};
    pile.montrer(4);
    pile.montrer(2);

    // A waiting job opened without a pin shows just the round indicator. Its title, state and the
    // note on interruption move to the tooltip, and the card shrinks to its minimum width.
    pile.ouvrirInterne(4, false);
    EXPECT_TRUE(pile.compacte());
    EXPECT_FALSE(pile.epinglee());
    EXPECT_TRUE(titre()->isHidden());
    EXPECT_TRUE(etat()->isHidden());
    EXPECT_TRUE(annuler()->isHidden());
    EXPECT_FALSE(pile.carte()->findChild<AttenteRonde*>("carteTravailRond")->isHidden());
    EXPECT_EQ(pile.carte()->toolTip(), "Aperçus\n3 sur 40\nCette étape ne peut pas être interrompue.");
    EXPECT_EQ(pile.carte()->width(), pile.carte()->minimumSizeHint().width());

    // The same card is refilled for another job, so what the compact form set (tooltip, hidden
    // labels, visible indicator) has to be undone.
    pile.ouvrirInterne(2, true);
    EXPECT_FALSE(pile.compacte());
    EXPECT_TRUE(pile.epinglee());
    EXPECT_TRUE(pile.carte()->toolTip().isEmpty());
    EXPECT_FALSE(titre()->isHidden());
    EXPECT_EQ(titre()->toolTip(), "Export de 12 photos");
    EXPECT_EQ(pile.carte()->accessibleName(), "Export de 12 photos");
    EXPECT_EQ(etat()->text(), "2 sur 12");
    EXPECT_TRUE(pile.carte()->findChild<AttenteRonde*>("carteTravailRond")->isHidden());
    EXPECT_FALSE(annuler()->isHidden());
    EXPECT_TRUE(annuler()->isEnabled());
    EXPECT_EQ(annuler()->toolTip(), "Arrêter l'export");
    EXPECT_TRUE(annuler()->property("arAnnuler").toBool());
    auto* ouvrir = pile.carte()->findChild<QToolButton*>("ouvrirDossier");
    ASSERT_NE(ouvrir, nullptr);
    EXPECT_NE(pile.carte()->findChild<QToolButton*>("journal"), nullptr);
    ouvrir->click();
    EXPECT_EQ(declenche, 1);
    // A refill replaces the buttons instead of adding to them.
    details[2].actions.removeLast();
    pile.rafraichir();
    // A widget released with deleteLater stays a child until its DeferredDelete event is
    // delivered. Without this flush, findChildren could still count the old buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pile.carte()->findChildren<QToolButton*>("ouvrirDossier").size(), 1);
    EXPECT_EQ(pile.carte()->findChild<QToolButton*>("journal"), nullptr);
    // A long title is elided in the middle to fit 1000 px: 320 - 144.
    details[2].titre = QString(200, QLatin1Char('a')) + "fin";
    pile.rafraichir();
    EXPECT_TRUE(titre()->text().endsWith("fin"));
    EXPECT_LE(titre()->fontMetrics().horizontalAdvance(titre()->text()), 176);
}

TEST_F(PileTest, CancelButtonStatesAndClick) {
    barre(1);
    int demandes = 0;
    details[1] = fiche("Import", "5 sur 9", false, true);
    details[1].aideAnnuler = "Arrêter l'import";
    // Plays a job that accepts the request but has not stopped yet: it can no longer be cancelled,
    // and cancelling is in progress.
    details[1].annuler = [&] {
        ++demandes;
        details[1].annulable = false;
        details[1].annulationEnCours = true;
    };
    pile.montrer(1);
    pile.ouvrirInterne(1, true);
    ASSERT_TRUE(annuler()->isEnabled());
    annuler()->click();
    EXPECT_EQ(demandes, 1);
    // No rafraichir call: the click itself has to refill the card after running the callback. The
    // button stays visible but disabled, so a second request cannot be sent.
    EXPECT_EQ(etat()->text(), "Annulation en cours…");
    EXPECT_FALSE(annuler()->isHidden());
    EXPECT_FALSE(annuler()->isEnabled());
    // An uninterruptible step hides the button even while cancelling.
    details[1].ininterruptible = true;
    pile.rafraichir();
    EXPECT_TRUE(annuler()->isHidden());
}

TEST_F(PileTest, CardTextsComeFromTheEnglishCatalogue) {
    ASSERT_TRUE(vantorel::langue::installer("en"));
    // A second pile is built after the language change, so the texts fixed at construction, such
    // as the button's, are in English too.
    PileTravaux anglaise(&hote);
    auto* b = new QWidget(&hote);
    anglaise.ajouter(7, b, [] {
        return fiche("Previews", "2 of 9", true, false, false, true);
    });
    anglaise.montrer(7);
    anglaise.ouvrirInterne(7, true);
    EXPECT_EQ(anglaise.carte()->findChild<QToolButton*>("carteTravailAnnuler")->text(), "Cancel");
    EXPECT_EQ(anglaise.carte()->toolTip(), "Previews\n2 of 9\nThis step cannot be interrupted.");
    // Fills the card straight from a record, without a registered job. The state was left empty,
    // and the cancelling text takes its place.
    anglaise.remplirCarte(fiche("Import", {}, false, false, true));
    EXPECT_EQ(anglaise.carte()->findChild<QLabel*>("carteTravailEtat")->text(), "Cancelling…");
    // Back to the source language, since the installed one outlives this test.
    vantorel::langue::installer("fr");
}

TEST_F(PileTest, EscapeAndKeysOnAPassenger) {
    barre(1);
    details[1] = fiche("Import", "", false, true);
    pile.montrer(1);
    // The filter is called directly to read its answer: false lets the bar handle the key, true
    // consumes it.
    QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(pile.eventFilter(trait(1), &echap));  // no card: the passenger gets it
    // Tab onto the passenger opens its card, unpinned; Escape there closes it.
    trait(1)->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(pile.ouvert(), 1);
    EXPECT_FALSE(pile.epinglee());
    EXPECT_TRUE(pile.eventFilter(trait(1), &echap));
    EXPECT_EQ(pile.ouvert(), -1);
    // The job is closed at once but the card still has to fade, so its hiding is awaited before
    // Return reopens it.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return pile.carte()->isHidden(); }, 2000));
    // Return pins it and takes the focus to the cancel button.
    QTest::keyClick(trait(1), Qt::Key_Return);
    EXPECT_TRUE(carteOuverte());
    EXPECT_TRUE(pile.epinglee());
    // Needs the record to be cancellable: a hidden or disabled button could not take the focus.
    EXPECT_EQ(QApplication::focusWidget(), annuler());
    // Escape inside the card gives the focus back to the passenger.
    QTest::keyClick(annuler(), Qt::Key_Escape);
    EXPECT_EQ(pile.ouvert(), -1);
    EXPECT_FALSE(pile.epinglee());
    EXPECT_EQ(QApplication::focusWidget(), trait(1));
}

TEST_F(PileTest, UnpinnedCardClosesAfterTheCorridorDelay) {
    barre(1);
    details[1] = fiche("Aperçus", "", true, false, false, true);
    pile.montrer(1);
    auto* couloir = pile.findChild<QTimer*>();
    ASSERT_NE(couloir, nullptr);
    EXPECT_EQ(couloir->interval(), 120);

    survoler(1);
    ASSERT_TRUE(carteOuverte());
    EXPECT_FALSE(pile.epinglee());
    // Pointer in the gap between the bar and the card: the check re-arms
    // itself and the card stays.
    const QRect carte = pile.carte()->geometry();
    // Makes sure there is a real gap. The pointer is then put 3 px above the bar, inside the 8 px
    // that separate it from the card.
    ASSERT_LT(carte.bottom() + 2, trait(1)->y());
    QCursor::setPos(hote.mapToGlobal(QPoint(trait(1)->x() + 20, trait(1)->y() - 3)));
    // Lets the pointer move be handled before the Leave event is sent by hand.
    QCoreApplication::processEvents();
    QSignalSpy verifications(couloir, &QTimer::timeout);
    QEvent sortie(QEvent::Leave);
    QCoreApplication::sendEvent(trait(1), &sortie);
    // Two timeouts prove the re-arming: a single check that left the card open would stop at one.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return verifications.count() >= 2; }, 3000));
    EXPECT_TRUE(carteOuverte());

    // Pointer gone: closed once 120 ms have passed.
    QCursor::setPos(hote.mapToGlobal(QPoint(10, 10)));
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    QCoreApplication::sendEvent(trait(1), &sortie);
    ASSERT_TRUE(arl_attente::attendreQue([&] { return pile.ouvert() == -1; }, 3000));
    // Less than 120 because a coarse Qt timer may fire 5 % early, at 114 ms.
    EXPECT_GE(t.elapsed(), 110);

    // A click pins it: leaving does not close it.
    QTest::mouseClick(trait(1), Qt::LeftButton);
    EXPECT_TRUE(pile.epinglee());
    QCoreApplication::sendEvent(trait(1), &sortie);
    // Cleared so that the wait sees a check made after this leave; without one, a card still open
    // would prove nothing.
    verifications.clear();
    ASSERT_TRUE(arl_attente::attendreQue([&] { return verifications.count() >= 1; }, 3000));
    EXPECT_EQ(pile.ouvert(), 1);
    // Hover never unpins it.
    survoler(1);
    EXPECT_TRUE(pile.epinglee());
}

TEST_F(PileTest, SuccessSettlesAfterTwoHundredMsUnlessShownAgain) {
    barre(1);
    barre(3);
    pile.montrer(1);
    pile.montrer(3);
    QSignalSpy geometrie(&pile, &PileTravaux::geometrieChangee);
    pile.retirerApresSucces(1);
    // The job stops counting as present at once, though its bar is still on screen and holds its
    // place until the delayed step.
    EXPECT_FALSE(pile.present(1));
    EXPECT_EQ(trait(3)->pos(), QPoint(846, 664));  // keeps its place while 1 fades
    ASSERT_TRUE(geometrie.wait(2000));
    EXPECT_TRUE(trait(1)->isHidden());
    EXPECT_EQ(trait(3)->pos(), QPoint(846, 680));

    // Shown again within 200 ms: back in place, the delayed step does nothing.
    pile.retirerApresSucces(3);
    pile.montrer(3);
    // Cleared after montrer, whose own signal must not count; what is left to observe is the
    // cancelled step.
    geometrie.clear();
    bool passe = false;
    // 300 ms go past the 200 ms delay, so a step that was still pending would have fired and sent
    // its signal.
    QTimer::singleShot(300, &hote, [&] { passe = true; });
    ASSERT_TRUE(arl_attente::attendreQue([&] { return passe; }, 3000));
    EXPECT_EQ(geometrie.count(), 0);
    EXPECT_FALSE(trait(3)->isHidden());
    EXPECT_TRUE(pile.present(3));
}

TEST_F(PileTest, RemovingTheOpenJobClosesItsCardAndClosesTheGap) {
    barre(1);
    barre(3);
    pile.montrer(1);
    pile.montrer(3);
    pile.ouvrirInterne(1, true);
    // Unlike the withdrawal after a success, this one takes effect at once: the checks below run
    // without the event loop.
    pile.retirer(1);
    EXPECT_EQ(pile.ouvert(), -1);
    EXPECT_TRUE(trait(1)->isHidden());
    EXPECT_EQ(trait(3)->pos(), QPoint(846, 680));
    pile.ouvrirInterne(1, true);  // hidden jobs open nothing
    EXPECT_EQ(pile.ouvert(), -1);
}

TEST_F(PileTest, CardColoursFollowEachAppearance) {
    struct Case {
        const char* mode;
        int theme;
        bool opaque;
        const char* attendu;
    } const cases[] = {
        {"classique", 0, true, "background: #ff232322; border: 1px solid #ff2b2b29; border-radius: 8px; }"
                               "#carteTravailTexte { color: #ffe6e4e0;"},
        {"verre", 1, false, "background: #e61c1c1c; border: 1px solid #1affffff;"},
        {"verre", 1, true, "background: #ff1c1c1c; border: 1px solid #ff383838;"},
        {"gris", 1, true, "background: #ff2c2c2c; border: 1px solid #ff383838;"},
        {"nuit", 1, true, "background: #ff1c1c1c; border: 1px solid #ff383838; border-radius: 8px; }"
                          "#carteTravailTexte { color: #ffffffff; background: transparent; }"
                          "#carteTravailEtat { color: #ff999999;"},
        {"jour", 2, true, "background: #fff4f4f4; border: 1px solid #ffd0d0d0; border-radius: 8px; }"
                          "#carteTravailTexte { color: #ff1c1c1c; background: transparent; }"
                          "#carteTravailEtat { color: #ff5a5a5a;"},
    };
    // Colours are written #AARRGGBB: e6 is 230 / 255, about 90 % opaque, and 1a about 10 %. The
    // glass appearance uses them only when opacity is not forced; the opaque case has ff
    // throughout.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.opaque ? " opaque" : ""));
        QSettings().setValue("apparence/mode", c.mode);
        theme::poserTheme(c.theme);
        verre::detail::gOpaque = c.opaque;
        // Called last, because the sheet is rebuilt from the mode, theme and opacity set just
        // above.
        theme::rafraichirApparence(false);
        EXPECT_TRUE(pile.carte()->styleSheet().contains(c.attendu)) << pile.carte()->styleSheet().toStdString();
    }
    // A process-wide flag, so it must not keep the value of a case. The checks in the loop are
    // non-fatal, so this line is reached even when one fails.
    verre::detail::gOpaque = true;
}
