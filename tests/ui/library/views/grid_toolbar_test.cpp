/*
 * Checks the symbols, tooltips and icons of the barres functions, then the grid toolbar alone,
 * then the toolbar floated over a real grid. The toolbar follows one pattern: setters change what
 * it shows without emitting, while clicks and slider moves emit requests for the owner to act on.
 * Once floating, it reserves a strip at the bottom of the grid by raising the maximum of the
 * scroll bar, and draws a blurred copy of the grid behind itself. That copy is made on demand and
 * goes stale when the grid paints, so the tests ask for it, repaint the grid and ask again.
 */
#include "ui/library/views/grid_toolbar.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/barres.h"
#include "ui/library/views/justified_grid_view.h"
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// The symbol test and the remembered answers outlive a test, so both are reset here even after a
// failed assertion. The cache is emptied last, so no answer from the fake test stays behind.
class BarreTest : public VuesTest {
protected:
    void TearDown() override {
        barres::detail::definirTestSymbole(nullptr);
        barres::detail::oublierSymboles();
        VuesTest::TearDown();
    }
};

// At namespace scope because the plain function below cannot capture; a test sets it to zero
// before counting.
int gQuestionsSymbole = 0;
// Plays a symbol set that lacks exactly these two names and has all the others.
bool sansGrilleNiBande(const QString& nom) {
    ++gQuestionsSymbole;
    return nom != QLatin1String("square.grid.3x1.below.line.grid.1x2") && nom != QLatin1String("squares.below.rectangle");
}

TEST_F(BarreTest, SymbolsFallBackWhenTheSetLacksThem) {
    EXPECT_EQ(barres::table().size(), 15u);
    // Each row must sit at the index equal to its own function number; a row inserted out of place
    // fails here.
    for (size_t i = 0; i < barres::table().size(); ++i) EXPECT_EQ(barres::table()[i].fonction, int(i));
    // Answers remembered from the real set would otherwise keep the fake test from being asked.
    barres::detail::oublierSymboles();
    barres::detail::definirTestSymbole(sansGrilleNiBande);
    gQuestionsSymbole = 0;
    EXPECT_EQ(barres::symbole(barres::GrillePhoto, false), "rectangle.grid.2x2");
    EXPECT_EQ(barres::symbole(barres::GrillePhoto, true), "rectangle.grid.2x2");
    EXPECT_EQ(barres::symbole(barres::BandeVignettes, false), "rectangle.bottomthird.inset.filled");
    // Three lookups, two questions: the active and inactive forms of GrillePhoto share one name
    // and so one remembered answer.
    EXPECT_EQ(gQuestionsSymbole, 2);  // once per name
    EXPECT_EQ(barres::symbole(barres::GrilleCarree, false), "square.grid.2x2");
    EXPECT_EQ(gQuestionsSymbole, 2);  // no fallback: the set is not asked
    barres::detail::definirTestSymbole(nullptr);
    // Without this the remembered fallback "rectangle.grid.2x2" would still be returned below.
    barres::detail::oublierSymboles();
    EXPECT_EQ(barres::symbole(barres::GrillePhoto, false), "square.grid.3x1.below.line.grid.1x2");
    EXPECT_EQ(barres::symbole(barres::Noter, true), "star.fill");
    EXPECT_EQ(barres::symbole(barres::EnleverDrapeau, true), "flag.slash");
}

TEST_F(BarreTest, TooltipsAndAccessibleTexts) {
    const QString base = QStringLiteral("Grille photo\u00a0: chaque image garde ses proportions");
    EXPECT_EQ(barres::infobulle(barres::GrillePhoto, QKeySequence()), base);
    const QKeySequence seq(Qt::CTRL | Qt::Key_1);
    // Native key text differs between platforms, so the expected string is built with the same
    // conversion.
    EXPECT_EQ(barres::infobulle(barres::GrillePhoto, seq),
              base + QStringLiteral(" (") + seq.toString(QKeySequence::NativeText) + QLatin1Char(')'));
    // Retenir shows its own fixed key and ignores the sequence passed in; Noter has no tooltip at
    // all, even with a sequence.
    EXPECT_EQ(barres::infobulle(barres::Retenir, seq), "Retenir (P)");
    EXPECT_TRUE(barres::infobulle(barres::Noter, seq).isEmpty());
    EXPECT_EQ(barres::infobulle(barres::Zoom100, {}), "Afficher à 100 %");
    EXPECT_EQ(barres::infobulleNote(1), "Noter 1 étoile. Recliquer la note courante l'enlève.");
    EXPECT_EQ(barres::infobulleNote(3), "Noter 3 étoiles. Recliquer la note courante l'enlève.");

    QLabel w;
    w.setToolTip(QStringLiteral("avant"));
    barres::marquer(&w, barres::Noter, seq);
    EXPECT_EQ(w.accessibleName(), "Noter");
    // A function without a tooltip leaves the one already on the widget, though the accessible
    // name is still set.
    EXPECT_EQ(w.toolTip(), "avant");
    barres::poserProprietes(&w, barres::EnleverDrapeau);
    EXPECT_EQ(w.property("fonctionBarre").toInt(), 8);
    EXPECT_EQ(w.property("symbole").toString(), "flag.slash");
    QLabel v;
    barres::poserProprietes(&v, barres::Noter);
    EXPECT_EQ(v.property("symboleActif").toString(), "star.fill");
    QLabel u;
    barres::poserProprietes(&u, barres::EnleverDrapeau);
    // EnleverDrapeau has the same symbol in both states, so the property is left unset, which
    // isValid() tells apart from an empty string.
    EXPECT_FALSE(u.property("symboleActif").isValid());
    // A null widget must be accepted by both calls; reaching the next line is the check.
    barres::marquer(nullptr, barres::Retenir, seq);
    barres::poserProprietes(nullptr, barres::Retenir);
    barres::marquer(&u, barres::Rejeter, {});
    EXPECT_EQ(u.toolTip(), "Rejeter (X)");
    EXPECT_EQ(u.accessibleDescription(), "Rejeter (X)");
}

TEST_F(BarreTest, StateIconsHaveEveryModeAtBothRatios) {
    const QIcon icone = barres::iconeEtats(barres::Retenir, 13, sf::Graisse::Regular, sf::couleursEtatsDuTheme());
    // Four modes by two states give eight combinations, each with its own pair of pixmaps, one per
    // ratio.
    for (const auto mode : {QIcon::Normal, QIcon::Active, QIcon::Selected, QIcon::Disabled})
        for (const auto etat : {QIcon::Off, QIcon::On}) EXPECT_EQ(icone.availableSizes(mode, etat).size(), 2) << mode << etat;
}

class ToolbarTest : public VuesTest {
protected:
    GridToolbar barre;
};

TEST_F(ToolbarTest, StarsFlagsAndSize) {
    QSignalSpy notes(&barre, &GridToolbar::ratingRequested);
    QSignalSpy drapeaux(&barre, &GridToolbar::flagRequested);
    QSignalSpy tailles(&barre, &GridToolbar::thumbSizeChanged);
    barre.setSelectionState(3, 0);
    // Clicking the star of the current rating clears it: 3 is shown, star 3 is clicked, and 0 is
    // both shown and requested.
    barre.etoile(3)->click();
    EXPECT_EQ(barre.note(), 0);
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(barre.etoile(i)->filled);
    // The first click left the rating at 0, so 3 is put back. Neither setter call emits, hence
    // exactly two requests, 0 and then 5.
    barre.setSelectionState(3, 0);
    barre.etoile(5)->click();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0][0].toInt(), 0);
    EXPECT_EQ(notes[1][0].toInt(), 5);

    barre.setSelectionState(2, -1);
    EXPECT_TRUE(barre.etoile(2)->filled);
    EXPECT_TRUE(barre.etoile(2)->property("filled").toBool());
    EXPECT_FALSE(barre.etoile(3)->filled);
    EXPECT_TRUE(barre.boutonDrapeau(GridToolbar::FlagButton::Rejeter)->isChecked());
    EXPECT_FALSE(barre.boutonDrapeau(GridToolbar::FlagButton::Retenir)->isChecked());
    // The flag button followed the value -1 without a request being emitted, so the owner can
    // update the bar without hearing its own change back.
    EXPECT_TRUE(drapeaux.isEmpty());
    // A checked pick clicked again stays checked and asks again.
    barre.setSelectionState(2, 1);
    barre.boutonDrapeau(GridToolbar::FlagButton::Retenir)->click();
    EXPECT_TRUE(barre.boutonDrapeau(GridToolbar::FlagButton::Retenir)->isChecked());
    barre.boutonDrapeau(GridToolbar::FlagButton::Enlever)->click();
    ASSERT_EQ(drapeaux.size(), 2);
    EXPECT_EQ(drapeaux[0][0].toInt(), 1);
    EXPECT_EQ(drapeaux[1][0].toInt(), 0);

    // Values are clamped to 120..380, so 50 gives 120 and 1000 gives 380, and the setter stays
    // silent.
    barre.setThumbSize(50);
    EXPECT_EQ(barre.thumbSize(), 120);
    barre.setThumbSize(1000);
    EXPECT_EQ(barre.thumbSize(), 380);
    EXPECT_TRUE(tailles.isEmpty());
    // Moving the slider itself does emit, once for each new value.
    barre.curseurTaille()->setValue(250);
    barre.curseurTaille()->setValue(251);
    EXPECT_EQ(tailles.size(), 2);
}

TEST_F(ToolbarTest, SelectionCountAndViews) {
    auto* label = barre.findChild<QLabel*>(QStringLiteral("gridtoolbar.selection"));
    ASSERT_TRUE(label);
    // The label follows French agreement: 0 and 1 take the singular, the plural starts at 2.
    EXPECT_EQ(label->text(), "0 sélectionnée");
    barre.setNombreSelection(1);
    EXPECT_EQ(label->text(), "1 sélectionnée");
    barre.setNombreSelection(2);
    EXPECT_EQ(label->text(), "2 sélectionnées");
    barre.setNombreSelection(0);
    EXPECT_EQ(label->text(), "0 sélectionnée");

    EXPECT_TRUE(barre.boutonVue(GridToolbar::Vue::GrillePhoto)->isChecked());
    barre.setVueActive(GridToolbar::Vue::Aucune);
    // Aucune has no button, so all four must be off. The cast relies on the views being numbered 0
    // to 3.
    for (int v = 0; v < 4; ++v) {
        EXPECT_FALSE(barre.boutonVue(GridToolbar::Vue(v))->isChecked());
        EXPECT_FALSE(barre.boutonVue(GridToolbar::Vue(v))->property("actif").toBool());
    }
    const QString avant = barre.boutonVue(GridToolbar::Vue::Detail)->toolTip();
    // A shortcut given for Aucune has no button to go to and must not spill onto another one.
    barre.setRaccourciVue(GridToolbar::Vue::Aucune, QKeySequence(Qt::Key_D));
    EXPECT_EQ(barre.boutonVue(GridToolbar::Vue::Detail)->toolTip(), avant);
    barre.setRaccourciVue(GridToolbar::Vue::Detail, QKeySequence(Qt::Key_D));
    EXPECT_TRUE(barre.boutonVue(GridToolbar::Vue::Detail)->toolTip().endsWith(" (D)"));

    // A click asks for the view; the check stays with the active one until the owner says.
    barre.setVueActive(GridToolbar::Vue::GrillePhoto);
    QSignalSpy vues(&barre, &GridToolbar::vueDemandee);
    barre.boutonVue(GridToolbar::Vue::Comparer)->click();
    ASSERT_EQ(vues.size(), 1);
    EXPECT_EQ(vues[0][0].value<GridToolbar::Vue>(), GridToolbar::Vue::Comparer);
    EXPECT_TRUE(barre.boutonVue(GridToolbar::Vue::GrillePhoto)->isChecked());
    EXPECT_FALSE(barre.boutonVue(GridToolbar::Vue::Comparer)->isChecked());
    EXPECT_EQ(GridToolbar::libelleVue(GridToolbar::Vue::GrilleCarree), "Grille avec informations");
    EXPECT_TRUE(GridToolbar::libelleVue(GridToolbar::Vue::Aucune).isEmpty());
    EXPECT_EQ(barre.sizeHint(), QSize(660, 49));
}

TEST_F(ToolbarTest, RoundedShape) {
    barre.resize(400, 49);
    barre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&barre));
    // On the top row the rounded corner starts at x = 12, while at half height the very first
    // column is already inside.
    EXPECT_TRUE(barre.mask().contains(QPoint(12, 0)));
    EXPECT_FALSE(barre.mask().contains(QPoint(11, 0)));
    EXPECT_TRUE(barre.mask().contains(QPoint(0, 24)));
    const int w = barre.width();  // at least the row's minimum width
    // Mirror of the left corner: the pixel opposite x = 12 is w - 1 - 12, that is w - 13.
    EXPECT_TRUE(barre.mask().contains(QPoint(w - 13, 0)));
    EXPECT_FALSE(barre.mask().contains(QPoint(w - 12, 0)));
    // The radius cannot exceed half the height. At 30 it drops to 15, and the first pixel of the
    // top row moves from 12 to 9.
    barre.setFixedHeight(30);
    barre.resize(400, 30);
    QCoreApplication::processEvents();
    EXPECT_TRUE(barre.mask().contains(QPoint(9, 0)));   // radius 15
    EXPECT_FALSE(barre.mask().contains(QPoint(8, 0)));
}

// The grid in a host, the bar floated over it.
class FlotteTest : public VuesTest {
protected:
    void SetUp() override {
        VuesTest::SetUp();
        hote.resize(1000, 600);
        auto* couche = new QVBoxLayout(&hote);
        // Without margins the grid fills the host, so the expected positions follow from 1000 x
        // 600 alone.
        couche->setContentsMargins(0, 0, 0, 0);
        grille = new JustifiedGridView(&hote);
        // Keeps the viewport width the same whether or not there is anything to scroll.
        grille->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        couche->addWidget(grille);
        hote.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&hote));
    }
    QWidget hote;
    JustifiedGridView* grille = nullptr;
    // Has no parent until flotterSur hands it to the host, which then deletes it; a test using
    // this fixture must therefore float it.
    GridToolbar* barre = new GridToolbar;
    // Content height that the bar reads through a callback, so a test can change it after
    // floating.
    int contenu = 1000;
};

TEST_F(FlotteTest, FloatsCentredAndLetsTheLastRowClearIt) {
    barre->flotterSur(grille, [this] { return contenu; }, &hote);
    ASSERT_TRUE(barre->flottant());
    EXPECT_EQ(barre->parentWidget(), &hote);
    const int d = barre->largeurContenu();
    // Centred across, with its top at 600 - 49 - 16 = 535: the bar is 49 high and stays 16 above
    // the bottom edge.
    EXPECT_EQ(barre->geometry(), QRect((1000 - d) / 2, 600 - 49 - 16, d, 49));
    EXPECT_EQ(hote.minimumWidth(), d + 24);
    ASSERT_TRUE(barre->ombre());
    EXPECT_EQ(barre->ombre()->geometry(), barre->geometry().adjusted(-28, -20, 28, 36));
    // Bar height plus bottom gap: 49 + 16.
    EXPECT_EQ(barre->reserveBasse(), 65);
    EXPECT_EQ(grille->verticalScrollBar()->maximum(), 465);  // 1000 + 65 - 600

    // The grid resets its range on every relayout: the bar puts its maximum back.
    grille->updateScrollBars();
    EXPECT_EQ(grille->verticalScrollBar()->maximum(), 465);
    contenu = 400;
    // The bar is not told that the content changed, so it is asked to recompute. 400 + 65 - 600 is
    // negative, and the maximum stops at 0.
    barre->ajusterDefilement();
    EXPECT_EQ(grille->verticalScrollBar()->maximum(), 0);

    // A second call changes nothing.
    GridToolbar::Ombre* ombre = barre->ombre();
    QWidget autre;
    // Had these arguments been taken, the wanted maximum would be 5000 + 65 - 600 = 4465 instead
    // of 0.
    barre->flotterSur(grille, [] { return 5000; }, &autre);
    EXPECT_EQ(barre->parentWidget(), &hote);
    EXPECT_EQ(barre->ombre(), ombre);
    EXPECT_EQ(barre->maximumVoulu(), 0);

    // Hiding the bar hides its shadow.
    barre->hide();
    EXPECT_FALSE(ombre->isVisible());
}

TEST_F(FlotteTest, BlurredBackgroundIsRebuiltAfterTheGridPaints) {
    poserTheme(1);
    barre->resize(400, 49);
    barre->flotterSur(grille, [this] { return contenu; }, &hote);
    const QImage fond = barre->fondFloute();
    const double ratio = barre->devicePixelRatioF();
    ASSERT_FALSE(fond.isNull());
    // The image is sized in device pixels: at a ratio of 2 the 49 rows become 98.
    EXPECT_EQ(fond.size(), QSize(int(std::lround(barre->width() * ratio)), int(std::lround(49 * ratio))));
    EXPECT_EQ(fond.devicePixelRatio(), ratio);
    EXPECT_FALSE(barre->fondAFaire());  // the capture's own paints do not mark it
    // repaint() paints at once, unlike update(), so the flag can be read on the next line.
    grille->viewport()->repaint();
    EXPECT_TRUE(barre->fondAFaire());
    barre->fondFloute();
    EXPECT_FALSE(barre->fondAFaire());

    // The shadow is built once for its size, pixel ratio and colour.
    QImage ecran = barre->ombre()->grab().toImage();
    const QImage premier = barre->ombre()->cache();
    ASSERT_FALSE(premier.isNull());
    EXPECT_EQ(premier.devicePixelRatio(), ratio);
    barre->ombre()->grab();
    // An equal key means the second paint reused the same image instead of building another.
    EXPECT_EQ(barre->ombre()->cache().cacheKey(), premier.cacheKey());
    // Under the bar itself the shadow is cut away; below it, it shows.
    const QPointF sous(28 + 200, 20 + 24), dessous(28 + 200, 20 + 49 + 10);
    EXPECT_EQ(qAlpha(premier.pixel((sous * ratio).toPoint())), 0);
    EXPECT_GT(qAlpha(premier.pixel((dessous * ratio).toPoint())), 0);
    Q_UNUSED(ecran);
}

}  // namespace
}  // namespace vantorel
