/*
 * Drives a collapsible section through its setters and through synthetic mouse events, then checks
 * its state, its stored flag, its signals and its child widgets. The open state outlives a section
 * object in two places, both looked up by section id: the settings under "sections/" and a record
 * of the toggles made in this process. The fixture empties that record before each test, and a
 * test empties it again to imitate the next run. Solo mode and the theme are shared state too, so
 * they are set before the action or the section that depends on them.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/collapsible_section.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using arl_test::ApparenceTest;

namespace vantorel {
namespace {

class SectionTest : public ApparenceTest {
protected:
    // Animations skipped: open and close apply at once.
    arl_test::Arguments selftest{{"--selftest"}};
    // The toggle record outlives the sections, so a toggle made by one test would otherwise decide
    // the initial state of a section with the same id in the next.
    void SetUp() override {
        ApparenceTest::SetUp();
        CollapsibleSection::oublierBasculesDeLaSession();
    }
    // A key that was never written also reads as false, because an empty QVariant converts to
    // false.
    static bool stocke(const char* id) { return QSettings().value(QStringLiteral("sections/") + id).toBool(); }
    // The event is delivered synchronously, so its effects can be checked on return. A release
    // reports no button still held, as with a real mouse; the other types report the left one.
    static void cliquerEnTete(CollapsibleSection& s, QEvent::Type type) {
        QMouseEvent e(type, QPointF(40, 10), s.header()->mapToGlobal(QPointF(40, 10)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.header(), &e);
    }
};

TEST_F(SectionTest, InitialStateFollowsTheStoreAndTheRun) {
    // Built closed: closed at every start, whatever is stored...
    QSettings().setValue("sections/ferme", true);
    EXPECT_FALSE(CollapsibleSection("ferme", "F", nullptr, false).isExpanded());
    // ...until a section of that id is toggled in this run.
    {
        CollapsibleSection s("ferme", "F", nullptr, false);
        s.setExpanded(true);
    }
    // The toggled section is already destroyed, so the open state can only come from outside the
    // object.
    EXPECT_TRUE(CollapsibleSection("ferme", "F", nullptr, false).isExpanded());

    // Built open with nothing stored: open; closed by the user: closed from then on.
    {
        CollapsibleSection s("ouvert", "O", nullptr, true);
        EXPECT_TRUE(s.isExpanded());
        EXPECT_FALSE(s.aUnEtatPersiste());
        s.setExpanded(false);
    }
    // With the record emptied, only the store can close this section: the stored false wins over
    // the constructor's true, whereas the stored true for "ferme" above did not win over its
    // false.
    CollapsibleSection::oublierBasculesDeLaSession();  // as in the next run
    EXPECT_FALSE(CollapsibleSection("ouvert", "O", nullptr, true).isExpanded());
}

TEST_F(SectionTest, ChangesAreStoredAndSignalledOnce) {
    CollapsibleSection s("a", "A", nullptr, true);
    auto* contenu = new QLabel("contenu");
    s.setContent(contenu);
    QSignalSpy bascules(&s, &CollapsibleSection::toggled);
    s.setExpanded(true);  // unchanged
    EXPECT_EQ(bascules.count(), 0);
    s.setExpanded(false);
    ASSERT_EQ(bascules.count(), 1);
    EXPECT_FALSE(bascules.at(0).at(0).toBool());
    EXPECT_FALSE(stocke("a"));
    EXPECT_TRUE(contenu->isHidden());  // reduced motion in tests: at once
    EXPECT_EQ(s.hauteurAnimee(), 0);

    // Not collapsible: opens at once, writes and signals nothing.
    s.setRepliable(false);
    // The section was closed just before, so this shows that losing collapsibility forces it open
    // while the stored value stays false.
    EXPECT_TRUE(s.isExpanded());
    EXPECT_FALSE(contenu->isHidden());
    EXPECT_TRUE(s.chevron()->isHidden());
    EXPECT_FALSE(stocke("a"));
    EXPECT_EQ(bascules.count(), 1);
    // A close request is ignored as long as the section is not collapsible.
    s.setExpanded(false);
    EXPECT_TRUE(s.isExpanded());
    // A release on its header is still consumed.
    cliquerEnTete(s, QEvent::MouseButtonRelease);
    EXPECT_TRUE(s.isExpanded());

    // Without persisting: nothing stored, nothing signalled.
    s.setRepliable(true);
    s.setExpandedSansPersister(false);
    EXPECT_FALSE(s.isExpanded());
    EXPECT_FALSE(stocke("a"));
    EXPECT_EQ(bascules.count(), 1);
}

TEST_F(SectionTest, SoloModeClosesTheOpenSiblingsOnly) {
    QSettings().setValue("sections/modeSolo", true);
    // The sections are children of these two stack widgets, which delete them.
    QWidget parent, autre;
    auto* a = new CollapsibleSection("sa", "A", &parent, false);
    auto* b = new CollapsibleSection("sb", "B", &parent, true);
    auto* c = new CollapsibleSection("sc", "C", &parent, true);
    auto* d = new CollapsibleSection("sd", "D", &autre, true);
    QStringList ordre;
    // One list shared by the four sections records the order between them, which separate spies
    // could not show.
    for (auto* s : {a, b, c, d})
        QObject::connect(s, &CollapsibleSection::toggled, s,
                         [&ordre, s](bool ouvert) { ordre << s->id() + (ouvert ? "+" : "-"); });
    a->setExpanded(true);
    // Open siblings close, signal and store before the requested section announces itself; d has
    // another parent and is left alone.
    EXPECT_EQ(ordre, (QStringList{"sb-", "sc-", "sa+"}));
    EXPECT_FALSE(stocke("sb"));
    EXPECT_FALSE(stocke("sc"));
    EXPECT_TRUE(d->isExpanded());
}

TEST_F(SectionTest, DoubleClickTogglesTwiceAndAsksOneReset) {
    CollapsibleSection s("dc", "D", nullptr, true);
    s.reinitAuDoubleClic = true;
    QSignalSpy bascules(&s, &CollapsibleSection::toggled);
    QSignalSpy reinit(&s, &CollapsibleSection::resetRequested);
    // Qt delivers the second press of a double click as a double-click event, hence this sequence.
    // The state goes open, closed, open, and a single reset is requested.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease})
        cliquerEnTete(s, t);
    EXPECT_EQ(bascules.count(), 2);
    EXPECT_TRUE(s.isExpanded());
    EXPECT_EQ(reinit.count(), 1);
}

TEST_F(SectionTest, SummaryShowsOnlyWhileClosed) {
    CollapsibleSection s("r", "Titre", nullptr, true);
    s.setSummary("3 réglages");
    EXPECT_FALSE(s.summaryShown());
    EXPECT_TRUE(s.summaryLabel()->toolTip().isEmpty());
    s.setExpanded(false);
    EXPECT_TRUE(s.summaryShown());
    EXPECT_EQ(s.summaryLabel()->text(), "3 réglages");
    // In subtitle mode a long summary is elided at the right.
    s.setResumeSousTitre(true);
    s.resize(160, 60);
    // The section is not shown here, so the label gets its narrow width by hand; 200 characters
    // cannot fit in 80 pixels.
    s.summaryLabel()->resize(80, 14);
    s.setSummary(QString(200, QChar('x')));
    EXPECT_TRUE(s.summaryLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(s.summaryLabel()->toolTip(), QString(200, QChar('x')));
}

TEST_F(SectionTest, ActivityMarkFollowsTheTheme) {
    CollapsibleSection classique("act", "A", nullptr, true);
    // isVisible() is true only once the top-level widget is shown, so without this call the checks
    // on the children would fail.
    classique.show();
    classique.setHasActivity(true);
    EXPECT_TRUE(classique.activityDot()->isVisible());
    EXPECT_FALSE(classique.trait()->isVisible());
    theme::poserTheme(1);
    CollapsibleSection studio("act2", "B", nullptr, true);
    studio.show();
    studio.setHasActivity(true);
    EXPECT_FALSE(studio.activityDot()->isVisible());
    EXPECT_TRUE(studio.trait()->isVisible());
    EXPECT_EQ(studio.trait()->width(), 2);
    // The reset button shows only while the header is hovered.
    EXPECT_FALSE(studio.resetButton()->isVisible());
}

TEST_F(SectionTest, ContentReplacedOrRemovedIsDeletedLater) {
    CollapsibleSection s("c", "C", nullptr, true);
    QPointer<QLabel> premier = new QLabel("1");
    s.setContent(premier);
    EXPECT_EQ(premier->parentWidget(), &s);
    s.setContent(nullptr);
    // Removal only schedules the deletion. No event loop runs here, so the deferred delete is
    // flushed by hand below, and the QPointer then turns null.
    EXPECT_FALSE(premier.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(premier.isNull());
    EXPECT_EQ(s.content(), nullptr);
    EXPECT_EQ(s.hauteurNaturelleContenu(), 0);
}

TEST_F(SectionTest, HeaderLooks) {
    CollapsibleSection s("h", "H", nullptr, true);
    EXPECT_EQ(s.feuilleEnTete(), "#collapsibleHeader{background:#232322;border-top:1px solid #272725;"
                                 "border-bottom:1px solid #272725;}");
    s.setStyleVoletAuto(true);
    EXPECT_EQ(s.feuilleEnTete(), "QWidget#collapsibleHeader{background:transparent;border:0;padding:0;}");
    s.setStyleVoletAuto(false);
    // 0x23 + 8 = 0x2b and 0x22 + 8 = 0x2a, so #232322 becomes #2b2b2a.
    s.setSousModule(true);  // both colours raised by 8
    EXPECT_TRUE(s.feuilleEnTete().startsWith("#collapsibleHeader{background:#2b2b2a;"));
    theme::poserTheme(2);
    EXPECT_EQ(couleurFondRangee(false, 0.0), QColor(0xf4, 0xf4, 0xf4));
    EXPECT_EQ(couleurFondRangee(true, 0.0), QColor(0xe6, 0xe6, 0xe6));
    // Halfway between 244 and 230 is 237, or about 0.929 as a fraction. The tolerance is smaller
    // than one 8-bit step (about 0.004).
    const QColor moitie = couleurFondRangee(false, 0.5);
    EXPECT_NEAR(moitie.redF(), (0xf4 + 0xe6) / 2.0 / 255.0, 1e-3);
}

}  // namespace
}  // namespace vantorel
