/*
 * Drives the curve editor through its public calls and through simulated mouse gestures, then
 * checks what lands in the develop settings, in QSettings and in the pre-curve store file. A curve
 * goes in with setParams, is held in an editable form with points at 0 and 255, and comes out with
 * applyTo, where an identity curve becomes an empty list. Editors share state through QSettings
 * and one static store path, so several tests build a second editor to prove that something was
 * saved. The store path has to be set before an editor that uses it is built.
 */
#include "tests/ui/develop/core_support.h"

#include "engine/model/develop_params.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/precourbes.h"
#include "ui/shell/widgets/slider_row.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QStyleOptionComboBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace vantorel {
namespace {

using Courbe = std::vector<engine::CurvePoint>;
// The identity on the 0 to 255 scale. The editor shows it for an empty curve, so tests compare
// against these two points when they mean "untouched".
const Courbe kDiag{{0, 0}, {255, 255}};

class CurveEditorTest : public arl_dev::DevTest {
protected:
    // One folder for each test, because the test framework builds a new fixture object every time.
    // It is removed with the fixture, after TearDown has run.
    QTemporaryDir dossier;
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // The path is static, so every editor in the process uses it. Setting it here, before a
        // test builds its first editor, keeps saved sets inside the temporary folder.
        CurveEditor::definirCheminMagasinPreCourbes(dossier.filePath(QStringLiteral("precourbes.json")));
    }
    // A static path outlives the fixture. It is reset while the folder still exists, so that no
    // later editor is left pointing into a deleted one.
    void TearDown() override { CurveEditor::definirCheminMagasinPreCourbes(QString()); }

    // Moves a plot point as the user would: press on it, drag, release.
    static void glisserPoint(CurvePlot* plot, double x, double y, double nx, double ny) {
        // Curve coordinates are converted with the plot's current size, so the plot must have its
        // final size before this is called. Rounding to whole pixels can shift the result by a
        // fraction of a unit.
        const QPoint de = plot->toScreen(x, y).toPoint();
        const QPoint a = plot->toScreen(nx, ny).toPoint();
        QTest::mousePress(plot, Qt::LeftButton, {}, de);
        // A move event names no button of its own. The held left button goes in the buttons state,
        // which is how a widget tells a drag from a plain hover.
        QMouseEvent deplacement(QEvent::MouseMove, QPointF(a), plot->mapToGlobal(QPointF(a)), Qt::NoButton,
                                Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &deplacement);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, a);
    }
    // Replaces the curve in one step instead of by mouse. setPoints emits no signal by itself, so
    // committed is emitted by hand to make the editor take the points over.
    static void editerPlot(CurveEditor& e, const Courbe& points) {
        e.plot()->setPoints(points);
        emit e.plot()->committed();
    }
};

// Stored curves may be empty, unsorted or partial, and ensureEditable turns them into something
// the plot can edit. Points are sorted, and missing ends are added at the height of the nearest
// point: {10,20} gives {0,20}. Of two inputs almost equal, 100 and 100.0000005, the first listed
// is kept. A single NaN discards the whole curve for the identity.
TEST_F(CurveEditorTest, EditableFormsAndStoredForms) {
    struct Cas {
        Courbe stockee;
        Courbe editable;
    } cas[] = {
        {{}, kDiag},
        {{{10, 20}, {240, 230}}, {{0, 20}, {10, 20}, {240, 230}, {255, 230}}},
        {{{255, 255}, {100, 50}, {100.0000005, 90}, {0, 0}}, {{0, 0}, {100, 50}, {255, 255}}},
        {{{128, 128}}, {{0, 128}, {128, 128}, {255, 128}}},
        {{{100, 40}, {std::nan(""), 5}, {200, 250}}, kDiag},
    };
    for (const Cas& c : cas) EXPECT_EQ(CurveEditor::ensureEditable(c.stockee), c.editable) << c.stockee.size();
    // The identity is stored as an empty list. Lifting one end by 5 is enough for the points to be
    // stored as they are.
    EXPECT_TRUE(CurveEditor::normalizedForStore(kDiag).empty());
    EXPECT_EQ(CurveEditor::normalizedForStore(Courbe{{0, 5}, {255, 255}}), (Courbe{{0, 5}, {255, 255}}));
}

TEST_F(CurveEditorTest, SettingsRoundTripCarriesTheParametricCurveUnchanged) {
    CurveEditor e;
    QSignalSpy edites(&e, &CurveEditor::curvesEdited);
    QSignalSpy valides(&e, &CurveEditor::curvesCommitted);
    engine::DevelopParams p;
    // Some values are far outside any plausible range on purpose: the editor has to carry this
    // curve through without clamping or rounding it.
    p.parametricCurve = {12.5, -300, 7, 1e6, 3, 97, -1};
    p.master = {{10, 20}, {240, 230}};
    p.red = {{0, 0}, {255, 255}};
    p.blue = {{0, 0}, {128, 150}, {255, 255}};
    e.setParams(p);
    engine::DevelopParams sortie;
    // Filled beforehand so that the later check on red proves applyTo overwrites old points
    // instead of leaving them when the editor's curve is the identity.
    sortie.red = {{1, 1}};
    e.applyTo(&sortie);
    EXPECT_EQ(sortie.parametricCurve, p.parametricCurve);
    // What comes back is the editable form, not the two points given: ends are added at 0 and 255
    // with the heights 20 and 230.
    EXPECT_EQ(sortie.master, (Courbe{{0, 20}, {10, 20}, {240, 230}, {255, 230}}));
    EXPECT_TRUE(sortie.red.empty());
    EXPECT_TRUE(sortie.green.empty());
    EXPECT_EQ(sortie.blue, p.blue);
    // A null target is accepted and ignored.
    e.applyTo(nullptr);
    // Resetting clears the parametric curve along with the point curves, and the plot goes back to
    // the identity.
    e.reinitialiser();
    e.applyTo(&sortie);
    EXPECT_TRUE(sortie.master.empty() && sortie.blue.empty());
    EXPECT_EQ(sortie.parametricCurve, engine::ParametricCurve{});
    EXPECT_EQ(e.plot()->points(), kDiag);
    // Both spies were attached before setParams, so these zeros cover loading as well as
    // resetting. Neither counts as a user edit, which keeps opening a photo from causing a commit.
    EXPECT_EQ(edites.count(), 0);
    EXPECT_EQ(valides.count(), 0);
}

TEST_F(CurveEditorTest, ColourOverlaysFollowTheRedCurveOnTheMasterView) {
    CurveEditor e;
    HistogramPanel::Histogram h;
    for (int i = 0; i < 256; ++i) {
        // The four channels get different shapes, and each has counts in its inner bins. A channel
        // with only zeros there could come out empty after scaling and blur the checks below.
        h.luma[std::size_t(i)] = quint32(i);
        h.red[std::size_t(i)] = quint32(255 - i);
        h.green[std::size_t(i)] = 10;
        h.blue[std::size_t(i)] = quint32(i % 7);
    }
    e.definirHistogramme(h);
    EXPECT_FALSE(e.plot()->histogramme().empty());
    // All curves are still the identity, so the master view has only the luma histogram and no
    // colour overlay.
    EXPECT_TRUE(e.plot()->histogrammesCouleur()[0].empty());
    // A red point moved: the master view shows the three colour curves.
    e.setChannel(CurveEditor::Red);
    EXPECT_EQ(e.plot()->couleurTrace(), CurveEditor::channelColor(CurveEditor::Red));
    // The middle point is 32 units above the diagonal, well past the 0.5 tolerance used further
    // down.
    editerPlot(e, {{0, 0}, {128, 160}, {255, 255}});
    EXPECT_TRUE(e.plot()->histogrammesCouleur()[0].empty());  // not on a colour channel
    e.setChannel(CurveEditor::Master);
    EXPECT_FALSE(e.plot()->histogrammesCouleur()[0].empty());
    // Blue was never edited, yet its overlay is there too: one changed colour curve brings up the
    // whole set.
    EXPECT_FALSE(e.plot()->histogrammesCouleur()[2].empty());
    // Back within 0.5 of the diagonal: the overlays go.
    e.setChannel(CurveEditor::Red);
    // 128.4 is 0.4 away from the diagonal, just inside the tolerance, so red counts as untouched
    // again.
    editerPlot(e, {{0, 0}, {128, 128.4}, {255, 255}});
    e.setChannel(CurveEditor::Master);
    EXPECT_TRUE(e.plot()->histogrammesCouleur()[0].empty());
    e.effacerHistogramme();
    EXPECT_TRUE(e.plot()->histogramme().empty());
}

TEST_F(CurveEditorTest, AdvancedSectionStartsFoldedAndTakesWidgets) {
    CurveEditor e;
    EXPECT_FALSE(e.reglagesAvancesDeplies());
    // Building the editor is enough to write the key, so the folded default is in the settings
    // before anyone touches the section.
    EXPECT_TRUE(QSettings().contains(QStringLiteral("sections/courbe-avance")));
    auto* w = new QWidget;
    // The null entry must be skipped. The widget becomes a descendant of the editor, and Qt's
    // parent ownership then deletes it, so the test does not.
    e.ajouterReglagesAvances({nullptr, w});
    EXPECT_TRUE(e.isAncestorOf(w));
    e.setReglagesAvancesDeplies(true);
    EXPECT_TRUE(e.reglagesAvancesDeplies());
    // Unfolding was saved to QSettings, so an editor built afterwards starts unfolded.
    CurveEditor suivant;
    EXPECT_TRUE(suivant.reglagesAvancesDeplies());
}

// In a column as narrow as the develop panel's, the pre-curve menu shows its
// default item whole beside its two buttons.
TEST_F(CurveEditorTest, ThePreCurveMenuShowsPersonnaliseWhole) {
    QWidget colonne;
    auto* l = new QVBoxLayout(&colonne);
    // Without margins the editor gets the full 236 pixels. Default margins would narrow the menu
    // and test another width.
    l->setContentsMargins(0, 0, 0, 0);
    auto* e = new CurveEditor(&colonne);
    l->addWidget(e);
    colonne.resize(236, 800);
    colonne.show();
    // The layout runs on posted events. The menu has its real width only once these are processed.
    QCoreApplication::processEvents();
    QComboBox* menu = e->menuPreCourbes();
    ASSERT_EQ(menu->currentText(), QString::fromUtf8("Personnalisé"));
    QStyleOptionComboBox option;
    // initFrom copies only what any widget has, such as rectangle, state and font metrics. The
    // combo box text has to be set separately.
    option.initFrom(menu);
    option.currentText = menu->currentText();
    // The style is asked for the edit field alone, since the menu's own width also includes its
    // frame and arrow and would hide a clipped text.
    const QRect champ = menu->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, menu);
    EXPECT_GE(champ.width(), menu->fontMetrics().horizontalAdvance(menu->currentText()))
        << "field " << champ.width() << " px in a menu of " << menu->width();
}

TEST_F(CurveEditorTest, AChosenPreCurveIsAppliedOnceThenFallsBackToCustom) {
    CurveEditor e;
    QSignalSpy edites(&e, &CurveEditor::curvesEdited);
    QSignalSpy valides(&e, &CurveEditor::curvesCommitted);
    // Choosing a pre-curve replaces the curves in one go and reports it as one edit and one
    // commit, so it makes a single undo step for whoever listens.
    e.choisirPreCourbe(QStringLiteral("film-s"));
    EXPECT_EQ(e.courbe(CurveEditor::Master), precourbes::integree(QStringLiteral("film-s"))->jeu.maitre);
    EXPECT_EQ(e.courbe(CurveEditor::Red), kDiag);
    EXPECT_EQ(edites.count(), 1);
    EXPECT_EQ(valides.count(), 1);
    EXPECT_EQ(e.menuPreCourbes()->currentData().toString(), QStringLiteral("film-s"));
    EXPECT_FALSE(e.boutonSupprimer()->isEnabled());
    // A new photo whose curves still match keeps the choice.
    engine::DevelopParams p;
    // Writes the current curves out and loads them back, as for a photo with the same settings.
    // setParams compares the curves with the chosen set and keeps the choice when they match.
    e.applyTo(&p);
    e.setParams(p);
    EXPECT_EQ(e.preCourbeChoisie(), QStringLiteral("film-s"));

    // A real drag of one master point: "Personnalisé", curves as edited.
    const CurvePlot* plot = e.plot();
    // Must come before the drag, which converts curve units to pixels. At 300 pixels wide with
    // margins of 10, one pixel is 255/280, about 0.91 units.
    e.plot()->resize(300, 300);
    glisserPoint(e.plot(), 128, 132, 128, 170);
    EXPECT_TRUE(e.preCourbeChoisie().isEmpty());
    EXPECT_EQ(e.menuPreCourbes()->currentIndex(), 0);
    EXPECT_EQ(e.courbe(CurveEditor::Master), plot->points());
    // The drag aims at 170, but the bound is only 160, which leaves room for pixel rounding and
    // for pressing slightly beside the point.
    EXPECT_GT(e.courbe(CurveEditor::Master)[3].y, 160);

    // Choosing "Personnalisé" without a scheme changes nothing and says nothing.
    edites.clear();
    e.choisirPreCourbe(QString());
    EXPECT_EQ(edites.count(), 0);
}

TEST_F(CurveEditorTest, SplitToneSchemeFollowsRedEditsAndIntensityDoses) {
    CurveEditor e;
    e.choisirPreCourbe(QStringLiteral("cle-haute"));
    // Attached after the pre-curve is chosen, so that only commits from the split-tone calls are
    // counted.
    QSignalSpy valides(&e, &CurveEditor::curvesCommitted);
    e.definirTeinteSplitTone(0);
    EXPECT_EQ(valides.count(), 0);  // no scheme: hue alone does not apply
    // The editor is never shown, so isVisible would be false whatever its state. isVisibleTo tells
    // whether the slider would appear if the editor did.
    EXPECT_FALSE(e.curseurTeinte()->isVisibleTo(&e));
    e.choisirSplitTone(4);
    EXPECT_EQ(valides.count(), 1);
    EXPECT_TRUE(e.curseurTeinte()->isVisibleTo(&e));
    // At hue 0 and full intensity the scheme raises red by 20 in the shadows and lowers it by 20
    // in the highlights: 48 gives 68 and 208 gives 188, while 128 stays put.
    EXPECT_EQ(e.courbe(CurveEditor::Red), (Courbe{{0, 0}, {48, 68}, {128, 128}, {208, 188}, {255, 255}}));
    // The scheme acts on the colour curves, and the master stays that of the pre-curve. The two
    // choices therefore combine.
    EXPECT_EQ(e.courbe(CurveEditor::Master), precourbes::integree(QStringLiteral("cle-haute"))->jeu.maitre);
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/precourbe/splitTone")).toInt(), 4);
    EXPECT_EQ(e.menuSplitTone()->currentIndex(), 4);

    // A red edit drops the scheme, keeps the pre-curve (its master matches).
    e.setChannel(CurveEditor::Red);
    // Only the shadow point differs from the scheme, 80 instead of 68. That is enough for the
    // curves to stop matching it, and the saved preference goes back to 0 as well.
    editerPlot(e, {{0, 0}, {48, 80}, {128, 128}, {208, 188}, {255, 255}});
    EXPECT_EQ(e.schemaSplitTone(), 0);
    EXPECT_EQ(e.menuSplitTone()->currentIndex(), 0);
    EXPECT_EQ(QSettings().value(QStringLiteral("develop/precourbe/splitTone")).toInt(), 0);
    EXPECT_EQ(e.preCourbeChoisie(), QStringLiteral("cle-haute"));
    EXPECT_EQ(e.courbe(CurveEditor::Red)[1].y, 80);  // the edit is kept

    // Scheme 0 after 0: nothing.
    valides.clear();
    e.choisirSplitTone(0);
    EXPECT_EQ(valides.count(), 0);
    // Intensity 0 with a pre-curve: every curve is the diagonal.
    e.definirIntensite(0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(e.courbe(CurveEditor::Channel(c)), kDiag) << c;
    // A value that is not a number falls back to 100, while a finite one beyond the range is
    // clamped, so 900 gives 200.
    e.definirIntensite(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(e.intensite(), 100);
    e.definirIntensite(900);
    EXPECT_DOUBLE_EQ(e.curseurIntensite()->value(), 200);
}

TEST_F(CurveEditorTest, PreferencesAreReadBackWithTheirRules) {
    // QSettings objects on the same store within a process see each other's changes at once, so
    // values set here are visible to the editors built below.
    QSettings reglages;
    // Three raw stored values, then what the editor must make of them. An unknown scheme becomes
    // 0, a hue wraps around the circle (-30 gives 330, 725 gives 5) and an intensity is clamped to
    // 0 to 200. Unusable numbers give the defaults, 210 and 100.
    struct Cas {
        QVariant schema, teinte, intensite;
        int schemaLu;
        double teinteLue, intensiteLue;
    } cas[] = {
        {12, -30, 250, 0, 330, 200},
        {6, 725.0, -5, 6, 5, 0},
        {QStringLiteral("x"), QStringLiteral("nan"), QStringLiteral("inf"), 0, 210, 100},
    };
    for (const Cas& c : cas) {
        reglages.setValue(QStringLiteral("develop/precourbe/splitTone"), c.schema);
        reglages.setValue(QStringLiteral("develop/precourbe/teinte"), c.teinte);
        reglages.setValue(QStringLiteral("develop/precourbe/intensite"), c.intensite);
        // Built inside the loop because the preferences are read when an editor is constructed.
        CurveEditor e;
        EXPECT_EQ(e.schemaSplitTone(), c.schemaLu);
        EXPECT_DOUBLE_EQ(e.teinteSplitTone(), c.teinteLue);
        EXPECT_DOUBLE_EQ(e.intensite(), c.intensiteLue);
        // The controls must show the corrected values too, not only the getters.
        EXPECT_DOUBLE_EQ(e.curseurTeinte()->value(), c.teinteLue);
        EXPECT_EQ(e.menuSplitTone()->currentIndex(), c.schemaLu);
    }
}

TEST_F(CurveEditorTest, MenuHasGroupHeadersAndUserSets) {
    CurveEditor e;
    QComboBox* menu = e.menuPreCourbes();
    // Flags and fonts belong to the items of a standard item model, which the generic combo box
    // interface does not expose.
    auto* modele = qobject_cast<QStandardItemModel*>(menu->model());
    ASSERT_NE(modele, nullptr);
    EXPECT_EQ(menu->itemText(0), QStringLiteral("Personnalisé"));
    QStringList entetes;
    int choix = 0;
    for (int i = 0; i < menu->count(); ++i) {
        const QStandardItem* item = modele->item(i);
        // A group header is an entry with a text but no flags, so it cannot be selected. Flagless
        // entries without a text are not counted as headers.
        if (item->flags() == Qt::NoItemFlags && !menu->itemText(i).isEmpty()) {
            entetes << menu->itemText(i);
            EXPECT_TRUE(menu->itemData(i).toString().isEmpty());
            EXPECT_EQ(item->font().weight(), QFont::Bold);
        }
        // A real choice carries its identifier as item data. Headers carry none, which keeps them
        // out of this count.
        if (!menu->itemData(i).toString().isEmpty()) ++choix;
    }
    EXPECT_EQ(entetes, precourbes::groupesIntegres());
    // The number of built-in sets, to be updated whenever one is added or removed.
    EXPECT_EQ(choix, 14);
    // Every split-tone scheme shows its icon.
    for (int i = 0; i < e.menuSplitTone()->count(); ++i) EXPECT_FALSE(e.menuSplitTone()->itemIcon(i).isNull()) << i;
    // The current curves saved under a new group.
    editerPlot(e, {{0, 0}, {100, 140}, {255, 255}});
    // A name made only of spaces is refused, and nothing is saved.
    EXPECT_FALSE(e.enregistrerPreCourbe(QStringLiteral("   ")));
    ASSERT_TRUE(e.enregistrerPreCourbe(QStringLiteral("Mon look")));
    // Identifiers of user sets start with "u:", which sets them apart from built-in ones such as
    // "mat".
    EXPECT_TRUE(e.preCourbeChoisie().startsWith(QStringLiteral("u:")));
    EXPECT_EQ(menu->currentText(), QStringLiteral("Mon look"));
    EXPECT_TRUE(e.boutonSupprimer()->isEnabled());
    // The header is directly above because this is the only user set. With a second one the
    // position could differ.
    EXPECT_EQ(menu->itemText(menu->currentIndex() - 1), QStringLiteral("Mes pré-courbes"));
    // Another editor reads it back.
    CurveEditor autre;
    EXPECT_GE(autre.menuPreCourbes()->findText(QStringLiteral("Mon look")), 0);
    // Built-ins cannot be deleted; the user's can.
    e.choisirPreCourbe(QStringLiteral("mat"));
    EXPECT_FALSE(e.supprimerPreCourbeChoisie());
    // The identifier comes from the other editor's store, so finding it here also shows that it
    // survived the trip through the file.
    e.choisirPreCourbe(autre.magasin()->liste().at(0).id);
    ASSERT_TRUE(e.supprimerPreCourbeChoisie());
    EXPECT_EQ(menu->currentIndex(), 0);
    // The group header leaves the menu with its last set.
    EXPECT_LT(menu->findText(QStringLiteral("Mes pré-courbes")), 0);
    EXPECT_FALSE(e.supprimerPreCourbeChoisie());
}

TEST_F(CurveEditorTest, SaveAndDeleteReportAFailedWrite) {
    CurveEditor e;
    // Saved first so that the store file exists and there is a set to try to delete later.
    ASSERT_TRUE(e.enregistrerPreCourbe(QStringLiteral("Gardée")));
    const QString chemin = CurveEditor::cheminMagasinPreCourbes();
    // A folder in place of the file: no write can land.
    ASSERT_TRUE(QFile::remove(chemin));
    ASSERT_TRUE(QDir().mkpath(chemin));
    EXPECT_FALSE(e.enregistrerPreCourbe(QStringLiteral("Perdue")));
    // The set whose write failed must not stay in the menu, or the user would believe it saved.
    EXPECT_LT(e.menuPreCourbes()->findText(QStringLiteral("Perdue")), 0);
    e.choisirPreCourbe(e.magasin()->liste().at(0).id);
    // The deletion cannot be written either, so the set remains both listed and chosen, in line
    // with what the user was told.
    EXPECT_FALSE(e.supprimerPreCourbeChoisie());
    EXPECT_GE(e.menuPreCourbes()->findText(QStringLiteral("Gardée")), 0);
    EXPECT_FALSE(e.preCourbeChoisie().isEmpty());
}

TEST_F(CurveEditorTest, ABrokenStoreFileIsKeptAsideWhenTheEditorSaves) {
    const QString chemin = CurveEditor::cheminMagasinPreCourbes();
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The JSON stops in the middle of an entry, so it cannot be parsed. The enclosing block
        // closes the file, which flushes it to disk before the editor reads it.
        f.write("{\"precourbes\": [ {\"id\": \"u:1\", \"nom\": \"A\" ");
    }
    CurveEditor e;
    EXPECT_LT(e.menuPreCourbes()->findText(QStringLiteral("Mes pré-courbes")), 0);
    // Saving works in spite of the unreadable file, which is first put aside next to the store
    // under another name, so what the user had in it is not overwritten.
    ASSERT_TRUE(e.enregistrerPreCourbe(QStringLiteral("Neuve")));
    QFile aside(QFileInfo(chemin).dir().filePath(QStringLiteral("precourbes.illisible.json")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().startsWith("{\"precourbes\": [ {\"id\": \"u:1\""));
}

}  // namespace
}  // namespace vantorel
