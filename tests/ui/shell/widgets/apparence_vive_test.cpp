/*
 * Checks that a change of theme, density or accent reaches widgets that already exist. A typical
 * test sets the stored mode and the theme globals, calls rafraichirApparence, then reads back
 * sheets, palettes, fonts, heights or painted pixels. With false the refresh finishes before it
 * returns; with true it treats visible widgets at once and queues hidden ones in global lists,
 * which appliquerEnAttente empties pass by pass, styles before widgets. A generation number ties
 * those passes to the refresh that asked for them. As this state belongs to the whole process, the
 * fixture resets it around each of its tests.
 */
#include "tests/ui/shell/widgets/application_de_test.h"

#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barres_progression.h"
#include "ui/shell/widgets/controles_peints.h"
#include "ui/shell/widgets/feuilles_style.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/style_demarrage.h"
#include "platform/fenetre_native.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include "tests/support/attente_evenements.h"

namespace vantorel {
// Stand-in for the photo grid, which the refresh recognises by class name.
class JustifiedGridView : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;
};
} // namespace vantorel

using namespace vantorel::theme;
using arl_test::ApparenceTest;

namespace {

// A sheet that names the current theme, so a stale one shows.
QString feuilleDuTheme() { return QStringLiteral("QLabel { color: %1; }").arg(detail::gJetons.txt.name()); }

} // namespace

// Starts each test in the classic theme with the application sheet already applied, so the first
// refresh of a test is a real switch from a known state.
class RestylageTest : public ApparenceTest {
protected:
    // The base class must go first: it creates the application and clears the settings, which
    // would erase the mode written here.
    void SetUp() override {
        ApparenceTest::SetUp();
        vantorel::FonduSuperposition::animationsInertes();  // decided outside any proof argument
        QSettings().setValue("apparence/mode", "classique");
        appliquerStyleApplication(&arl_test::application(), 0, false);
    }
    // Raising the generation first makes any pass still waiting in the event loop outdated, as a
    // pass returns without work when its number is not the current one. The lists are then emptied
    // so their sizes start from zero in the next test.
    void TearDown() override {
        // Leave no deferred pass behind for the next test.
        ++detail::gGenerationApparence;
        detail::gStylesEnAttente.clear();
        detail::gGestesEnAttente.clear();
        detail::gApparenceEnAttente.clear();
        ApparenceTest::TearDown();
    }
    // Switches to studio dark, as the mode store does before the refresh.
    static void versStudio() {
        // The setting and the theme global are changed together, but nothing is restyled yet. The
        // caller chooses between an immediate and a deferred refresh afterwards.
        QSettings().setValue("apparence/mode", "nuit");
        poserTheme(1);
    }
};

namespace {

} // namespace

// Registering twice on one widget must replace the callable, not stack a second record; otherwise
// an outdated sheet or gesture would run again at each refresh.
TEST_F(RestylageTest, RegistrationKeepsOneRecordWithTheLatestCallable) {
    QWidget w;
    int premier = 0;
    int second = 0;
    reappliquerApparence(&w, [] { return QStringLiteral("QWidget { color: red; }"); });
    reappliquerApparence(&w, [] { return QStringLiteral("QWidget { color: blue; }"); });
    EXPECT_EQ(w.findChildren<StyleApparence*>().size(), 1);
    EXPECT_EQ(w.styleSheet(), "QWidget { color: blue; }");
    attacherGesteApparence(&w, [&] { ++premier; });
    attacherGesteApparence(&w, [&] { ++second; });
    EXPECT_EQ(w.findChildren<GesteApparence*>().size(), 1);
    EXPECT_EQ(premier, 1);  // each runs once when attached
    EXPECT_EQ(second, 1);
    // The refresh tells replacement from accumulation: the first counter stays at 1 because its
    // callable is gone, while the second goes from 1 to 2.
    versStudio();
    rafraichirApparence(false);
    EXPECT_EQ(premier, 1);
    EXPECT_EQ(second, 2);
}

// A widget with its own font keeps its size and weight but changes family when that family was the
// application's. A font from another family is left alone.
TEST_F(RestylageTest, OwnFontsInTheOldFamilyFollowTheNewOne) {
    QWidget fenetre;
    auto* suit = new QLabel("suit", &fenetre);
    QFont hanken = QApplication::font();
    hanken.setPixelSize(20);
    hanken.setBold(true);
    suit->setFont(hanken);
    auto* garde = new QLabel("garde", &fenetre);
    garde->setFont(QFont("DejaVu Serif", 9));
    // Precondition: the label counts as using the old family only if the application really starts
    // with it.
    ASSERT_EQ(hanken.family(), "Hanken Grotesk");
    versStudio();
    rafraichirApparence(false);
    // Read from the application after the refresh, so the test does not depend on which studio
    // family is in use.
    const QString studio = QApplication::font().family();
    EXPECT_NE(studio, "Hanken Grotesk");
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    EXPECT_EQ(suit->font().family(), studio);
    EXPECT_EQ(suit->font().pixelSize(), 20);
    EXPECT_TRUE(suit->font().bold());
    EXPECT_EQ(garde->font().family(), "DejaVu Serif");
    // And back: the studio family was the application's, so it follows again.
    poserTheme(0);
    rafraichirApparence(false);
    EXPECT_EQ(suit->font().family(), "Hanken Grotesk");
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
}

// A deferred refresh treats what is on screen before it returns and leaves closed pages to the
// event loop, so their number does not delay the switch.
TEST_F(RestylageTest, VisibleWidgetsAtOnceHiddenPagesThroughTheEventLoop) {
    QWidget fenetre;
    auto* visible = new QLabel("visible", &fenetre);
    reappliquerApparence(visible, feuilleDuTheme);
    fenetre.show();
    QWidget page;  // a closed page, never shown yet
    auto* cache = new QLabel("cache", &page);
    reappliquerApparence(cache, feuilleDuTheme);
    // This child has no registered sheet of its own, so it is expected in the list of widgets, not
    // in the list of styles.
    auto* enfant = new QLabel("enfant", cache);
    const QString avant = cache->styleSheet();

    versStudio();
    rafraichirApparence(true);
    EXPECT_EQ(visible->styleSheet(), feuilleDuTheme());
    EXPECT_EQ(cache->styleSheet(), avant);  // not yet: the switch did not wait for it
    EXPECT_TRUE(detail::gApparenceEnAttente.contains(enfant));
    // Waiting turns the event loop, which is what lets the deferred passes run; 2000 ms is an
    // upper limit, not a fixed delay.
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cache->styleSheet() == feuilleDuTheme(); }, 2000));
    EXPECT_TRUE(arl_attente::attendreQue([] { return detail::gApparenceEnAttente.isEmpty(); }, 2000));
    // Confirms that the two themes give different sheets, without which the earlier comparisons
    // would prove nothing.
    EXPECT_NE(cache->styleSheet(), avant);
}

namespace {

// Counts the style changes a widget receives.
class CompteRepolis : public QObject {
public:
    // The counter watches from outside and returns false from its filter, so the widget still
    // receives every event. It counts only from its construction on, so build it after the first
    // polish.
    explicit CompteRepolis(QWidget* w) { w->installEventFilter(this); }
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::StyleChange) ++n;
        return false;
    }
};

} // namespace

// Follows one visible and one folded row under the same styled page. Setting the page's sheet must
// not restyle the folded row at once, nor cause the visible row to be restyled twice.
TEST_F(RestylageTest, AStyledPageTakesItsNewSheetAndItsHiddenRowsFollowOnceLater) {
    QWidget fenetre;
    auto* page = new QWidget(&fenetre);
    auto* vue = new QLabel("vue", page);
    auto* replie = new QWidget(page);
    auto* dedans = new QLabel("dedans", replie);
    auto* l = new QVBoxLayout(page);
    l->addWidget(vue);
    l->addWidget(replie);
    reappliquerApparence(page, feuilleDuTheme);
    fenetre.show();
    // Hiding after the show leaves the inner label polished but invisible, the state of a section
    // the user has folded. A label never shown would not have been polished yet.
    replie->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dedans->testAttribute(Qt::WA_WState_Polished));
    // Counting starts here, after the first show, so the style changes of that show are not
    // included.
    CompteRepolis compteVue(vue);
    CompteRepolis compteDedans(dedans);
    int rappelsVue = 0;
    int rappelsDedans = 0;
    // Attaching runs the callable once, so both counters begin at 1 and a value of 2 later means
    // exactly one refresh call.
    attacherGesteApparence(vue, [&] { ++rappelsVue; });
    attacherGesteApparence(dedans, [&] { ++rappelsDedans; });
    const QColor avant = vue->palette().color(QPalette::WindowText);

    versStudio();
    const QColor studio = detail::gJetons.txt;
    // If both themes had the same text colour, the palette checks below would pass without any
    // restyling.
    ASSERT_NE(studio, avant);
    rafraichirApparence(true);
    // The visible row follows the page's new sheet at once; the folded one
    // is left to the deferred passes, which re-polish it once.
    EXPECT_EQ(page->styleSheet(), feuilleDuTheme());
    EXPECT_EQ(vue->palette().color(QPalette::WindowText), studio);
    // Exactly one: the new page sheet and the refresh itself must not each polish the visible row.
    EXPECT_EQ(compteVue.n, 1);
    EXPECT_EQ(compteDedans.n, 0);
    EXPECT_EQ(rappelsVue, 2);
    EXPECT_EQ(rappelsDedans, 1);
    EXPECT_TRUE(detail::gApparenceEnAttente.contains(dedans));
    EXPECT_TRUE(arl_attente::attendreQue([] { return !detail::apparenceEnAttente(); }, 2000));
    EXPECT_EQ(compteDedans.n, 1);
    EXPECT_EQ(rappelsDedans, 2);
    // Still 2 after the deferred passes, which must not come back to a widget already treated
    // during the switch.
    EXPECT_EQ(rappelsVue, 2);
    EXPECT_EQ(dedans->palette().color(QPalette::WindowText), studio);
}

// Heights set while polishing depend on the density, which a sheet's text need not mention. The
// refresh must therefore reach the button even when its page's sheet comes out identical.
TEST_F(RestylageTest, ADensityChangeReachesTheWidgetsOfAStyledPageWhoseSheetStays) {
    QWidget fenetre;
    auto* page = new QWidget(&fenetre);
    page->setObjectName("pageFixe");
    auto* bouton = new QPushButton("Appliquer", page);
    (new QVBoxLayout(page))->addWidget(bouton);
    (new QVBoxLayout(&fenetre))->addWidget(page);
    // The callable returns the same text under every density, so a changed sheet cannot be what
    // updates the button.
    reappliquerApparence(page, [] { return QStringLiteral("#pageFixe { background: transparent; }"); });
    fenetre.show();
    QSettings().setValue("interface/densite", "compact");
    rafraichirApparence(false);
    const int compact = bouton->minimumHeight();
    QSettings().setValue("interface/densite", "confortable");
    rafraichirApparence(false);
    // Gives the expected height without writing a number: it has never known the compact density.
    // It is never shown, so it must be polished explicitly.
    QPushButton temoin("Appliquer");  // polished under the new density alone
    temoin.ensurePolished();
    // Shows that the two densities differ for this button; otherwise the equality below would hold
    // even if nothing was updated.
    EXPECT_NE(temoin.minimumHeight(), compact);
    EXPECT_EQ(bouton->minimumHeight(), temoin.minimumHeight());
}

// Two quick switches leave passes from both in the event loop. The older ones must do nothing, and
// the lists must belong to the newer refresh alone.
TEST_F(RestylageTest, OnlyTheNewestRefreshRunsItsDeferredPasses) {
    QWidget page;
    auto* cache = new QLabel("cache", &page);
    reappliquerApparence(cache, feuilleDuTheme);
    versStudio();
    rafraichirApparence(true);
    const int ancienne = detail::gGenerationApparence;
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    rafraichirApparence(true);
    EXPECT_EQ(detail::gGenerationApparence, ancienne + 1);
    // One entry, not two: the second refresh does not add the same style again to what the first
    // had queued.
    ASSERT_EQ(detail::gStylesEnAttente.size(), 1);
    const qsizetype attente = detail::gApparenceEnAttente.size();
    // Called directly with the old number to play the late pass without relying on timing; both
    // lists must keep their size.
    detail::appliquerEnAttente(ancienne);  // the older pass finds the counter moved on
    EXPECT_EQ(detail::gStylesEnAttente.size(), 1);
    EXPECT_EQ(detail::gApparenceEnAttente.size(), attente);
    EXPECT_TRUE(arl_attente::attendreQue([&] { return cache->styleSheet() == feuilleDuTheme(); }, 2000));
    EXPECT_TRUE(cache->styleSheet().contains(detail::gJetons.txt.name()));
}

// Code that grabs an image straight after the refresh needs every widget finished, hidden ones
// included, with no turn of the event loop.
TEST_F(RestylageTest, OffscreenRefreshReturnsWithNothingPending) {
    QWidget page;
    auto* cache = new QLabel("cache", &page);
    reappliquerApparence(cache, feuilleDuTheme);
    // More than the 300 widgets a deferred pass takes, so treating a single slice would not be
    // enough to empty the list.
    for (int i = 0; i < 400; ++i) new QLabel(&page);
    versStudio();
    rafraichirApparence(false);
    EXPECT_TRUE(detail::gStylesEnAttente.isEmpty());
    EXPECT_TRUE(detail::gApparenceEnAttente.isEmpty());
    EXPECT_EQ(cache->styleSheet(), feuilleDuTheme());
    EXPECT_EQ(arl_test::application().styleSheet(), feuilleStyleApplication(1));
}

// The time budget of a pass, set for one test.
struct BudgetTranche {
    // Saves the old budget before replacing it, and the destructor puts it back even when a failed
    // ASSERT leaves the test early. Zero means no time limit.
    explicit BudgetTranche(double ms) : avant(detail::gBudgetTrancheMs) { detail::gBudgetTrancheMs = ms; }
    ~BudgetTranche() { detail::gBudgetTrancheMs = avant; }
    double avant;
};

// Calls the passes by hand, without turning the event loop, so that each one's effect on the list
// can be measured.
TEST_F(RestylageTest, HiddenWidgetsArePolishedThreeHundredAtATime) {
    const BudgetTranche sansLimite(0);  // the count alone
    QWidget page;
    std::vector<std::unique_ptr<QWidget>> seuls;
    for (int i = 0; i < 650; ++i) {
        // Separate top-level labels owned by the vector, so the test can destroy them all later
        // while they are still pending. They are polished first so that they need a new polish
        // after the switch.
        seuls.push_back(std::make_unique<QLabel>("x"));
        seuls.back()->ensurePolished();
    }
    versStudio();
    rafraichirApparence(true);
    const int g = detail::gGenerationApparence;
    // Pending styles take a pass of their own; running it first leaves only widgets for the passes
    // counted below.
    if (!detail::gStylesEnAttente.isEmpty()) detail::appliquerEnAttente(g);
    const qsizetype n = detail::gApparenceEnAttente.size();
    ASSERT_GE(n, 650);
    // The upper bound also guarantees that the third pass finishes the list: with 660 entries the
    // sizes are 360, 60, then 0.
    ASSERT_LT(n, 900);  // the test's widgets and a few of the application's own
    detail::appliquerEnAttente(g);
    EXPECT_EQ(detail::gApparenceEnAttente.size(), n - 300);
    detail::appliquerEnAttente(g);
    EXPECT_EQ(detail::gApparenceEnAttente.size(), n - 600);
    detail::appliquerEnAttente(g);
    EXPECT_EQ(detail::gApparenceEnAttente.size(), std::max<qsizetype>(n - 900, 0));
    // Widgets destroyed while pending leave empty entries that are skipped.
    rafraichirApparence(true);
    EXPECT_TRUE(detail::gApparenceEnAttente.isEmpty());  // same sheet: nothing deferred
    QSettings().setValue("apparence/mode", "jour");
    poserTheme(2);
    rafraichirApparence(true);
    seuls.clear();
    EXPECT_TRUE(arl_attente::attendreQue([] { return detail::gApparenceEnAttente.isEmpty(); }, 2000));
}

// A pass past its budget stops after the style or widget it is on (one at
// least, so passes always progress); the rest stays first in its list, the
// widgets shallowest first, and later passes finish the work.
TEST_F(RestylageTest, ABudgetEndsAPassEarlyWithTheRestFirst) {
    // So short that any real work exceeds it, which makes each pass stop after one item whatever
    // the speed of the machine.
    const BudgetTranche budget(1e-9);
    QWidget page;
    std::vector<QLabel*> styles;
    for (int i = 0; i < 3; ++i) {
        styles.push_back(new QLabel("style", &page));
        reappliquerApparence(styles.back(), feuilleDuTheme);
    }
    // Gives the tree two levels below the page: the frame at depth 1 and its labels at depth 2, so
    // that the depth order can be observed.
    auto* cadre = new QWidget(&page);
    for (int i = 0; i < 4; ++i) new QLabel("fils", cadre);
    page.ensurePolished();
    for (QWidget* w : page.findChildren<QWidget*>()) w->ensurePolished();
    versStudio();
    rafraichirApparence(true);
    const int g = detail::gGenerationApparence;

    const qsizetype nStyles = detail::gStylesEnAttente.size();
    ASSERT_GE(nStyles, 3);
    // Kept before the pass because this entry must become the first one once the current first is
    // done.
    const QPointer<StyleApparence> deuxieme = detail::gStylesEnAttente[1];
    detail::appliquerEnAttente(g);
    ASSERT_EQ(detail::gStylesEnAttente.size(), nStyles - 1);
    EXPECT_EQ(detail::gStylesEnAttente.first(), deuxieme);
    // Starts at 1 for the pass already run above, so the total must equal the number of styles,
    // one for each pass.
    int passes = 1;
    while (!detail::gStylesEnAttente.isEmpty()) {
        detail::appliquerEnAttente(g);
        ++passes;
    }
    EXPECT_EQ(passes, nStyles);
    for (QLabel* l : styles) EXPECT_EQ(l->styleSheet(), feuilleDuTheme());

    // Widgets: one per pass, the shallowest of the slice first.
    const qsizetype nWidgets = detail::gApparenceEnAttente.size();
    ASSERT_GE(nWidgets, 6);
    ASSERT_TRUE(detail::gApparenceEnAttente.contains(cadre));
    detail::appliquerEnAttente(g);
    ASSERT_EQ(detail::gApparenceEnAttente.size(), nWidgets - 1);
    // Counts the ancestors: 0 for the page, 1 for the frame, 2 for its labels. A null pointer also
    // gives 0, so an entry whose widget is gone can be compared.
    const auto profondeur = [](const QWidget* w) {
        int n = 0;
        for (const QWidget* p = w ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget()) ++n;
        return n;
    };
    // What remains of the slice after one widget: 11 when 12 were pending, 299 when 400 were. The
    // depth order is checked only within this part of the list.
    const qsizetype resteTranche = std::min<qsizetype>(nWidgets, 300) - 1;
    for (qsizetype i = 1; i < resteTranche; ++i)
        EXPECT_LE(profondeur(detail::gApparenceEnAttente[i - 1].data()), profondeur(detail::gApparenceEnAttente[i].data()))
            << i;
    // Without the limit, the next pass takes the rest of the slice at once.
    detail::gBudgetTrancheMs = 0;
    detail::appliquerEnAttente(g);
    // With 12 widgets pending at first, 12 - 1 - 11 leaves none; with 400, 400 - 1 - 299 would
    // leave 100 for later passes.
    EXPECT_EQ(detail::gApparenceEnAttente.size(), std::max<qsizetype>(nWidgets - 1 - resteTranche, 0));
    EXPECT_TRUE(arl_attente::attendreQue([] { return detail::gApparenceEnAttente.isEmpty(); }, 2000));
}

// Some widgets are adjusted by object name, class name or dynamic property instead of a registered
// sheet. The same three widgets go through all the cases, so each case must also undo the previous
// one.
TEST_F(RestylageTest, NamedWidgetsFollowTheDensityAndTheTokens) {
    QWidget fenetre;
    auto* entete = new QWidget(&fenetre);
    entete->setObjectName("espaceHeader");
    auto* grille = new vantorel::JustifiedGridView(&fenetre);
    auto* catalogue = new QWidget(&fenetre);
    catalogue->setProperty("apparenceFondCatalogue", true);
    catalogue->setProperty("fondVerreTransparent", true);
    struct Case {
        const char* densite;
        // The last two cases differ only in the opaque flag: the catalogue becomes transparent in
        // glass mode only when that flag is false.
        const char* mode;
        int theme;
        bool opaque;
        int hauteur;
        bool transparent;
    } const cases[] = {
        {"compact", "classique", 0, true, 36, false},
        {"normale", "nuit", 1, true, 36, false},
        {"confortable", "verre", 1, false, 48, true},
        {"confortable", "verre", 1, true, 48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.densite) + " " + c.mode);
        QSettings().setValue("interface/densite", c.densite);
        QSettings().setValue("apparence/mode", c.mode);
        poserTheme(c.theme);
        vantorel::verre::detail::gOpaque = c.opaque;
        rafraichirApparence(false);
        EXPECT_EQ(entete->minimumHeight(), c.hauteur);
        // A scroll area shows its content on its viewport, so the background colour has to be on
        // the viewport's palette, not just on the view's.
        EXPECT_EQ(grille->viewport()->palette().color(QPalette::Window), detail::gJetons.fond);
        EXPECT_EQ(catalogue->palette().color(QPalette::Base),
                  c.transparent ? QColor(Qt::transparent) : detail::gJetons.deep);
    }
    // The fixture does not reset this flag, so the test restores it for those that follow.
    vantorel::verre::detail::gOpaque = true;
}

// Compares a busy bar, a measured bar and a corner bar through their geometry and their pixels,
// then checks when the ring's animation runs.
TEST_F(RestylageTest, ProgressBarsAreThinPaintedAndCornerBarsShorter) {
    QWidget fenetre;
    auto* v = new QVBoxLayout(&fenetre);
    auto* occupee = new QProgressBar;
    // In Qt, a range of 0 to 0 means a busy bar with no known progress.
    occupee->setRange(0, 0);
    auto* mesuree = new QProgressBar;
    mesuree->setRange(0, 100);
    mesuree->setValue(50);
    auto* coin = new QProgressBar;
    coin->setProperty("arPassagerCoin", true);
    coin->setRange(0, 0);
    // Adding the bars to the layout gives them the window as parent, which then owns and deletes
    // them.
    for (QProgressBar* b : {occupee, mesuree, coin}) v->addWidget(b);
    fenetre.resize(300, 120);
    rafraichirApparence(false);
    fenetre.show();
    QCoreApplication::processEvents();
    EXPECT_NE(arl_test::application().findChild<FiltreBarresProgression*>("arlFiltreBarres"), nullptr);
    struct Case {
        QProgressBar* barre;
        int hauteur;
    } const cases[] = {{occupee, 18}, {mesuree, 18}, {coin, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.barre->height(), c.hauteur);
        EXPECT_FALSE(c.barre->isTextVisible());
        EXPECT_EQ(c.barre->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // One painter for each bar: a second would draw over the first.
        EXPECT_EQ(c.barre->findChildren<AttenteProgression*>().size(), 1);
    }
    const Jetons& j = detail::gJetons;
    // Measured: a 4 px track centred in 18 px, filled to half.
    const QImage m = mesuree->grab().toImage();
    // A 4 px track centred in 18 px covers rows 7 to 10, so row 8 is inside it and row 3 above it.
    // At 50 of 100, a quarter of the width is filled and three quarters is not.
    EXPECT_EQ(m.pixelColor(m.width() / 4, 8), j.txt);
    EXPECT_EQ(m.pixelColor(3 * m.width() / 4, 8), j.bord);
    EXPECT_EQ(m.pixelColor(m.width() / 4, 3), m.pixelColor(m.width() / 4, 0));  // the bar's own background
    // Corner: the bare track, nothing filled.
    const QImage k = coin->grab().toImage();
    // In 10 px the track covers rows 3 to 6. This bar is busy too, yet it shows the plain track
    // without a ring.
    EXPECT_EQ(k.pixelColor(k.width() / 4, 4), j.bord);
    // Busy: the ring at the left edge, nothing further right; it turns.
    const QImage o = occupee->grab().toImage();
    const QColor fond = o.pixelColor(o.width() - 1, 0);
    int encre = 0;
    // Counts the pixels that differ from the background in a 14 by 14 square; a threshold avoids
    // depending on the ring's exact antialiasing.
    for (int y = 2; y < 16; ++y)
        for (int x = 0; x < 14; ++x) encre += o.pixelColor(x, y) != fond;
    EXPECT_GT(encre, 20);
    for (int x = 16; x < o.width(); x += 7) EXPECT_EQ(o.pixelColor(x, 9), fond) << x;
    auto* peintre = occupee->findChild<AttenteProgression*>();
    EXPECT_TRUE(peintre->tourne());
    EXPECT_FALSE(mesuree->findChild<AttenteProgression*>()->tourne());
    EXPECT_TRUE(arl_attente::attendreQue([&] { return peintre->angle() > 20; }, 3000));
    occupee->hide();
    // Hiding the bar stops the animation, so an invisible bar does not keep waking the event loop.
    EXPECT_FALSE(peintre->tourne());
    // A bar made after the first refresh is prepared when it is polished.
    auto* tardive = new QProgressBar;
    // Text is switched on deliberately: finding it off later proves that the bar was prepared,
    // with no new refresh.
    tardive->setTextVisible(true);
    v->addWidget(tardive);
    tardive->show();
    EXPECT_EQ(tardive->maximumHeight(), 18);
    EXPECT_FALSE(tardive->isTextVisible());
    EXPECT_EQ(tardive->findChildren<AttenteProgression*>().size(), 1);
}

TEST_F(RestylageTest, ReducedMotionLeavesTheRingStillAtZero) {
    // Must exist before the bar is prepared and shown, and stays until the test ends; its
    // destructor removes the argument again.
    arl_test::Arguments preuve({"--selftest"});  // test programs under --selftest ask for reduced motion
    QWidget fenetre;
    auto* v = new QVBoxLayout(&fenetre);
    auto* occupee = new QProgressBar;
    occupee->setRange(0, 0);
    v->addWidget(occupee);
    rafraichirApparence(false);
    fenetre.show();
    // Paints immediately instead of waiting for the event loop, so the ring has had its chance to
    // start before it is checked.
    occupee->repaint();
    auto* peintre = occupee->findChild<AttenteProgression*>();
    ASSERT_NE(peintre, nullptr);
    EXPECT_FALSE(peintre->tourne());
    EXPECT_EQ(peintre->angle(), 0.0);
}

TEST_F(RestylageTest, ANewSystemAccentRepaintsTheStudioIndicators) {
    struct Case {
        // The first accent comes back at the end, to check that returning to a colour already used
        // works as well as moving to a new one.
        QColor accent;
    } const cases[] = {{QColor(200, 30, 90)}, {QColor(20, 160, 60)}, {QColor(200, 30, 90)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accent.name().toStdString());
        detail::gAccentSysteme = c.accent;
        versStudio();
        rafraichirApparence(false);
        // The returned string is a file path: the application sheet must contain it, and the image
        // is loaded from it below.
        const QString coche = studio::imageIndicateur(studio::Indicateur::Case, {true, false, false, false});
        EXPECT_TRUE(arl_test::application().styleSheet().contains(coche));
        // This point lies in the coloured part of the ticked box, so it must have the exact accent
        // and not a shade left from the previous one.
        EXPECT_EQ(QImage(coche).pixelColor(3, 12), c.accent);
    }
}

// Runs without the fixture, so it creates the application and sets the classic colours itself.
TEST(PeintresProgression, ThinBarClampsItsFractionAndKeepsFourPixels) {
    arl_test::application();
    detail::gJetons = jetonsClassiques();
    struct Case {
        double fraction;
        bool debutRempli;
        bool finRempli;
    } const cases[] = {{-0.5, false, false}, {0.5, true, false}, {1.7, true, true}, {std::nan(""), false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        QImage image(100, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block destroys the painter before the image is read, so the drawing is
            // complete.
            QPainter p(&image);
            peindreBarreProgression(p, QRectF(0, 0, 100, 10), c.fraction);
        }
        const QColor piste = detail::gJetons.bord;
        const QColor plein = detail::gJetons.txt;
        // On a 100 px bar, 0.5 fills up to x = 50: the point at 10 is filled and the one at 90
        // still shows the track.
        EXPECT_EQ(image.pixelColor(10, 4), c.debutRempli ? plein : piste);
        EXPECT_EQ(image.pixelColor(90, 5), c.finRempli ? plein : piste);
        EXPECT_EQ(image.pixelColor(50, 2).alpha(), 0);  // rows 3 to 6 only
        EXPECT_EQ(image.pixelColor(50, 7).alpha(), 0);
        EXPECT_EQ(image.pixelColor(0, 3).alpha() < 255, true);  // rounded corner
    }
}

#include "apparence_vive_test.moc"
