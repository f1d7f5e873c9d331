// The develop view's deferred build: the first frame comes before the colour
// panel's and the curve editor's contents, the rows of the closed tones,
// presence, detail, negative, grain, vignetting, targeted colour and
// harmonisation sections, the crop, heal, history and export pages, the depth,
// portrait and landscape sections and the masks page, which are made in
// slices after it, or at once by whatever needs them.

#include "ui/develop/tools/detail/outil_detail.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/outils_curseur.h"
#include "ui/develop/tools/couleur/outil_couleur.h"
#include "ui/develop/tools/pointage/outil_pointage.h"
#include "ui/develop/tools/presets/outil_presets.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/develop/tools/masques/composition_masques.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/tools/selections_ia/carte_ia.h"
#include "ui/develop/color_panel.h"
#include "ui/develop/color_wheel.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/curve_editor.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/selections_ia/onglet_ia.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/pile_reglages.h"
#include "ui/develop/tools/presets/presets_grain.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;
using Type = engine::LocalMask::Type;

// The masks page is entry 3 of the tool stack. Its widget is there from the start, but empty, so
// callers look for a scroll area inside it to tell whether the page has been made. The result is
// null if the stack itself is not found.
QWidget* pageMasques(DevelopView& vue) {
    auto* pile = vue.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
    return pile != nullptr ? pile->widget(3) : nullptr;
}

// Drops the polish requests still queued for widgets made while no event
// loop ran, in one pass: else each dying widget walks the whole queue.
void oublierPolissages() { QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest); }

// The crop, heal, history and export pages of the stack.
constexpr int kPagesOutils[] = {1, 2, 4, 6};

// How many of those pages are made (their scroll area stands in them).
int pagesOutilsFaites(DevelopView& vue) {
    auto* pile = vue.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
    int n = 0;
    // The stack holds a widget at each of these indices from the start, so the test is for a
    // scroll area inside it. The count runs from 0, nothing made, to 4.
    for (int i : kPagesOutils)
        if (pile->widget(i)->findChild<QScrollArea*>() != nullptr) ++n;
    return n;
}

// The depth, portrait and landscape sections, by what their builders make.
constexpr const char* kSectionsProfondeur[] = {"section-edition-flou-objectif", "section-edition-portrait",
                                               "section-edition-paysage", "flouObjectifSection", "atmosphereBloc",
                                               "lumiereProfondeurBloc", "portraitSection", "paysageSection",
                                               "profondeurTete"};

// The edit sections whose rows wait while closed, and a widget of their rows.
struct LignesAttendues {
    const char* id;
    // Returns a widget from the section's rows, or null while they are not made. The lambdas below
    // capture nothing, which lets them convert to this plain function pointer.
    QWidget* (*ligne)(const PanneauEdition&);
};
// Several tests loop over this table to check that the listed sections start empty, fill when
// asked and leave one another alone. A section whose rows become deferred needs an entry here to
// be covered. The accessors are called afresh at each check, because the pointers they read change
// when the rows are made.
const LignesAttendues kLignesDifferees[] = {
    {"edition-couleur-ciblee", [](const PanneauEdition& pe) -> QWidget* { return pe.ciblee.ajouterCiblee; }},
    {"edition-harmonisation", [](const PanneauEdition& pe) -> QWidget* { return pe.harmonisation.modeHarmonisation; }},
    {"edition-tons", [](const PanneauEdition& pe) -> QWidget* { return pe.ligne("blacks"); }},
    {"edition-presence", [](const PanneauEdition& pe) -> QWidget* { return pe.ligne("dehaze"); }},
    {"edition-detail", [](const PanneauEdition& pe) -> QWidget* { return pe.reglagesDetail.modeBruit; }},
    {"edition-negatif", [](const PanneauEdition& pe) -> QWidget* { return pe.ligne("negative.trimYellow"); }},
    {"edition-grain", [](const PanneauEdition& pe) -> QWidget* { return pe.ligne("grain.chroma"); }},
    {"edition-vignettage", [](const PanneauEdition& pe) -> QWidget* { return pe.ligne("vignette.highlightContrast"); }},
};

// Whether the rows of edit section `id` stand in its content (or in the
// Effects tab's card that borrows them); its header is there either way.
bool lignesFaites(DevelopView& vue, const char* id) {
    // The row must be found inside the section or the Effects tab, not just exist. A row not made
    // yet is null, for which isAncestorOf answers false, and so does an id that is absent from the
    // table.
    auto* section = qobject_cast<CollapsibleSection*>(vue.panneauEdition().section(QLatin1String(id)));
    if (section == nullptr || section->content() == nullptr) return false;
    const PanneauEdition& pe = vue.panneauEdition();
    for (const auto& [idSection, ligne] : kLignesDifferees)
        if (QLatin1String(idSection) == QLatin1String(id))
            return section->content()->isAncestorOf(ligne(pe)) || pe.onglets.ongletIA->isAncestorOf(ligne(pe));
    return false;
}

// Counts how many of the nine names above can be found in the view. Tests use 0 to mean that no
// builder has run yet.
int sectionsProfondeurFaites(DevelopView& vue) {
    int n = 0;
    for (const char* nom : kSectionsProfondeur)
        if (vue.findChild<QWidget*>(QLatin1String(nom)) != nullptr) ++n;
    return n;
}

// Records, at the view's first paint, whether its build was finished.
class PremierePeinture : public QObject {
public:
    // Installed as an event filter on the view, so it must be created before show() or the first
    // paint would be missed.
    explicit PremierePeinture(DevelopView* vue) : vue_(vue) { vue->installEventFilter(this); }
    bool peinte = false;
    // The starting values are the opposite of what the test expects, so a record that was never
    // filled in fails instead of passing by default.
    bool termineeALaPeinture = true;
    bool pageVideALaPeinture = false;
    bool couleursEnAttenteALaPeinture = false;
    bool courbeEnAttenteALaPeinture = false;
    int pagesOutilsALaPeinture = -1;
    int sectionsProfondeurALaPeinture = -1;
    bool lignesEnAttenteALaPeinture = false;
    // A filter sees the event before the view does, so this is the state in which the first frame
    // is drawn. peinte limits the record to the first paint, as later ones would find more of the
    // build done.
    bool eventFilter(QObject* objet, QEvent* e) override {
        if (objet == vue_ && e->type() == QEvent::Paint && !peinte) {
            peinte = true;
            // Their headers stand in the column, their contents empty.
            lignesEnAttenteALaPeinture = true;
            // The flag starts true and one section is enough to clear it: a missing header, a
            // widget already in the content, or an accessor that no longer returns null.
            for (const auto& [id, ligne] : kLignesDifferees) {
                auto* section = qobject_cast<CollapsibleSection*>(vue_->panneauEdition().section(QLatin1String(id)));
                if (section == nullptr || !section->content()->findChildren<QWidget*>().isEmpty() ||
                    ligne(vue_->panneauEdition()) != nullptr)
                    lignesEnAttenteALaPeinture = false;
            }
            termineeALaPeinture = vue_->construction().terminee();
            pageVideALaPeinture = pageMasques(*vue_)->findChild<QScrollArea*>() == nullptr;
            pagesOutilsALaPeinture = pagesOutilsFaites(*vue_);
            sectionsProfondeurALaPeinture = sectionsProfondeurFaites(*vue_);
            const ColorPanel* couleurs = vue_->panneauEdition().couleur.couleurs;
            // Three independent signs must agree that the colour rows are waiting: the panel's own
            // flag, a null slider, and two widgets of the grading and calibration parts that
            // cannot be found.
            couleursEnAttenteALaPeinture = !couleurs->contenusConstruits() && couleurs->curseurSaturation(0) == nullptr &&
                                       vue_->findChild<QWidget*>(QStringLiteral("gradingPalette")) == nullptr &&
                                       vue_->findChild<QComboBox*>(QStringLiteral("calibrationPrimaire")) == nullptr;
            // Their headers and the mixer's mode row stand in the column already.
            for (const char* nom : {"section-edition-melangeur-hsl", "section-edition-color-grading",
                                    "section-edition-etalonnage", "hslModeSaturation"})
                if (vue_->findChild<QWidget*>(QLatin1String(nom)) == nullptr) couleursEnAttenteALaPeinture = false;
            const PanneauEdition& pe = vue_->panneauEdition();
            // The section itself must exist while its plot, its render curve list and its channel
            // button do not, so the column already has its header at the first frame.
            courbeEnAttenteALaPeinture = !pe.courbe.courbes->contenusConstruits() && pe.courbe.courbes->plot() == nullptr &&
                                         pe.courbe.rendu == nullptr && pe.courbe.sectionCourbe != nullptr &&
                                         vue_->findChild<QWidget*>(QStringLiteral("courbeCanalMaitre")) == nullptr;
        }
        // Returning false passes the event on; returning true would swallow the paint.
        return false;
    }

private:
    DevelopView* vue_;
};

// Follows a whole deferred build: nothing runs before the view is shown, the first paint finds the
// contents waiting, and the slices then make them in bounded steps. The three parts share one
// view, so their order matters.
TEST_F(DevTest, FirstFrameComesBeforeTheColourRowsAndTheMasksPageWhichSlicesThenFinish) {
    DevelopView vue;
    // The widgets each slice makes, in order.
    std::vector<int> tranches;
    qsizetype avantTranche = 0;
    // The observer is called before and after each slice. The difference between the two widget
    // counts is what that slice made, nested widgets included.
    vue.construction().observerTranches([&](bool avant) {
        const qsizetype n = vue.findChildren<QWidget*>().size();
        if (avant)
            avantTranche = n;
        else
            tranches.push_back(int(n - avantTranche));
    });
    EXPECT_FALSE(vue.construction().terminee());
    EXPECT_EQ(vue.findChild<QWidget*>(QStringLiteral("maskCreateNewBtn")), nullptr);
    // Nothing is queued before the view is shown.
    QCoreApplication::processEvents();
    // The event loop ran once and the build is still unfinished, so constructing a view does not
    // by itself start the slices.
    EXPECT_FALSE(vue.construction().terminee());

    // Created before show() so that the first paint cannot slip past it.
    PremierePeinture peinture(&vue);
    vue.resize(1600, 1000);
    vue.show();
    // Waits for the slices to run from the event loop; the assertion stops the test here if they
    // do not finish, since the checks below need the completed view.
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    // The observer refers to locals declared after the view, which are destroyed before it, so it
    // is removed as soon as the build is over.
    vue.construction().observerTranches({});
    ASSERT_TRUE(peinture.peinte);
    EXPECT_FALSE(peinture.termineeALaPeinture);
    EXPECT_TRUE(peinture.pageVideALaPeinture);
    EXPECT_TRUE(peinture.couleursEnAttenteALaPeinture);
    EXPECT_TRUE(peinture.courbeEnAttenteALaPeinture);
    EXPECT_EQ(peinture.pagesOutilsALaPeinture, 0);
    EXPECT_EQ(peinture.sectionsProfondeurALaPeinture, 0);
    EXPECT_TRUE(peinture.lignesEnAttenteALaPeinture);

    // One step per slice, each a bounded share of the page's widgets.
    ASSERT_GE(tranches.size(), 10u);
    int total = 0;
    for (int n : tranches) total += n;
    // A lower bound on the total keeps the limit per slice meaningful: slices that made almost
    // nothing would satisfy it too.
    EXPECT_GT(total, 300);
    QStringList parTranche;
    for (int n : tranches) parTranche << QString::number(n);
    // A slice runs between two passes of the event loop, so a large one would hold up input and
    // painting. If one passes 120 widgets, the message lists the sizes of them all to show where
    // work could be moved.
    for (std::size_t i = 0; i < tranches.size(); ++i)
        EXPECT_LE(tranches[i], 120) << "slice " << i << ": " << parTranche.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("maskCreateNewBtn")), nullptr);
    // Finding the widgets is not enough: they have to stand in the masks page, where a build at
    // once puts them.
    for (const char* nom : kSectionsProfondeur)
        EXPECT_TRUE(pageMasques(vue)->isAncestorOf(vue.findChild<QWidget*>(QLatin1String(nom)))) << nom;
    EXPECT_NE(vue.panneauEdition().onglets.ongletIA->carte(QStringLiteral("atmosphere")), nullptr);
    EXPECT_TRUE(vue.panneauEdition().couleur.couleurs->contenusConstruits());
    EXPECT_NE(vue.findChild<QComboBox*>(QStringLiteral("calibrationPrimaire")), nullptr);
    EXPECT_TRUE(vue.panneauEdition().courbe.courbes->contenusConstruits());
    for (const char* nom : {"courbePreCourbe", "courbeCanalB", "courbeSplitTeinte"})
        EXPECT_TRUE(vue.panneauEdition().courbe.courbes->isAncestorOf(vue.findChild<QWidget*>(QLatin1String(nom)))) << nom;
    EXPECT_TRUE(vue.panneauEdition().courbe.courbes->isAncestorOf(vue.panneauEdition().ligne("renderCurve.sigmoidContrast")));
    for (const auto& [id, nom] : kLignesDifferees) EXPECT_TRUE(lignesFaites(vue, id)) << id;
    EXPECT_EQ(pagesOutilsFaites(vue), 4);
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("cropAngleSlider")), nullptr);
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("apercuDynamiqueEtat")), nullptr);
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("annotExportPsdBtn")), nullptr);
}

// A dump of the widgets under the view: each one's class, name, explicit
// hidden state, accessible name, value (slider rows) or list width (combos)
// and path of child indices among the widgets; each parent's other objects by class (their order is not the
// tree's); then the tab order (the focus chain's widgets that Tab reaches)
// and the view's actions.
QStringList arbre(DevelopView& vue) {
    // The dump is compared line by line between two views, so it leaves out what may differ
    // between equal trees, such as addresses. An explicit hidden state is recorded instead of
    // visibility, because the views compared need not be shown.
    QStringList lignes;
    // Held in a std::function because the lambda calls itself through the captured name.
    const std::function<void(QWidget*, const QString&)> parcourir = [&](QWidget* parent, const QString& chemin) {
        int i = 0;
        QStringList autres;
        for (QObject* enfant : parent->children()) {
            auto* w = qobject_cast<QWidget*>(enfant);
            if (w == nullptr) {
                // Layouts, actions and other objects that are not widgets are collected apart and
                // get no index, so a difference in their order does not shift the widgets' paths.
                autres << QLatin1String(enfant->metaObject()->className()) + QLatin1Char(' ') + enfant->objectName();
                continue;
            }
            const QString c = chemin + QLatin1Char('/') + QString::number(i++);
            QString valeur;
            // The value is part of the dump so that rows made late with default values, instead of
            // the session's, count as a difference.
            if (auto* ligne = qobject_cast<SliderRow*>(w)) valeur = QStringLiteral(" = %1").arg(ligne->value());
            if (auto* liste = qobject_cast<QComboBox*>(w))
                valeur = QStringLiteral(" liste %1 %2").arg(liste->view()->minimumWidth()).arg(liste->minimumContentsLength());
            lignes << c + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                          w->objectName() + (w->isHidden() ? QStringLiteral(" cache ") : QStringLiteral(" ")) +
                          w->accessibleName() + valeur;
            parcourir(w, c);
        }
        // Sorted because these objects may be created in another order by the slices while the set
        // of them is the same.
        autres.sort();
        if (!autres.isEmpty()) lignes << chemin + QStringLiteral(" objets ") + autres.join(QLatin1Char(','));
    };
    parcourir(&vue, QString());
    // The focus chain is a ring, so the walk begins after the view and ends on coming back to it.
    // Rows inserted late must be put in their place in this ring, or Tab would visit them last.
    for (QWidget* w = vue.nextInFocusChain(); w != &vue; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            lignes << QStringLiteral("focus ") + QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                      w->objectName();
    for (QAction* a : vue.actions()) lignes << QStringLiteral("action ") + a->text();
    return lignes;
}

// Builds one view at once and one in steps, then compares their dumps. This is what allows a
// builder to be deferred: the finished result must not depend on when it ran.
TEST_F(DevTest, FinishedDeferredBuildIsTheTreeBuiltAtOnce) {
    // The switch applies to views built after it, so it is turned off for a single construction
    // and back on at once. Left off, it would make the next view complete from the start and the
    // comparison empty of meaning.
    ConstructionPanneau::poserDiffereePourTest(false);
    auto direct = std::make_unique<DevelopView>();
    ConstructionPanneau::poserDiffereePourTest(true);
    EXPECT_TRUE(direct->construction().terminee());
    DevelopView differee;
    ASSERT_FALSE(differee.construction().terminee());
    // Runs the remaining steps now, without showing the view or waiting for the event loop.
    differee.construction().avancerTout(true);
    ASSERT_TRUE(differee.construction().terminee());
    const QStringList a = arbre(*direct);
    const QStringList b = arbre(differee);
    // Guards against two dumps that are equal because both are nearly empty.
    EXPECT_GT(a.size(), 2000);
    // The depth, portrait and landscape sections are in it, and in the tab order.
    for (const char* nom : {" QWidget flouObjectifSection", " QWidget atmosphereBloc", " QWidget portraitSection",
                            " QWidget paysageSection", " vantorel::CurvePlot ", "focus QComboBox courbePreCourbe",
                            " vantorel::SliderRow netteteCaptureRow", "focus QComboBox noiseModeCombo",
                            "focus QCheckBox reliefVisagesCheck", " QWidget sectionContent-edition-negatif",
                            "focus QToolButton courbeCanalR", "focus QPushButton portraitAnalyser",
                            "focus QLineEdit paysageDecrireChamp", "focus QPushButton flouObjectifEstimer"})
        EXPECT_TRUE(std::any_of(b.begin(), b.end(), [nom](const QString& l) { return l.contains(QLatin1String(nom)); }))
            << nom;
    // The sizes are asserted first, since the loop uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    // Stops at the first difference and prints the line before it, which shows where in the tree
    // the two builds part.
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << "line " << i << " after " << a[std::max<qsizetype>(0, i - 1)].toStdString();
}

// Every entry point that needs the masks page makes it first.
TEST_F(DevTest, EntryPointsFinishTheBuildBeforeTheyUseIt) {
    // One way into the masks page: appel uses it on a fresh view, and attendu checks that it had
    // its effect and did not merely trigger the build.
    struct Entree {
        const char* nom;
        std::function<void(DevelopView&)> appel;
        std::function<bool(DevelopView&)> attendu;
    };
    // The entries cover tools, tabs, buttons and analyses that work on widgets of the masks page.
    // A new function that touches those widgets belongs here, since on a fresh view they do not
    // exist.
    const Entree entrees[] = {
        {"outil masques",
         [](DevelopView& v) { v.selectToolUi(QStringLiteral("masks")); },
         [](DevelopView& v) {
             auto* pile = v.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
             // The page must be both shown and filled; switching the stack alone would show an
             // empty page.
             return pile->currentIndex() == 3 && pageMasques(v)->findChild<QScrollArea*>() != nullptr;
         }},
        {"onglet Effets",
         [](DevelopView& v) { v.choisirOngletEdition(true); },
         [](DevelopView& v) {
             auto* s = v.findChild<QWidget*>(QStringLiteral("section-edition-portrait"));
             // The atmosphere card stands between halation and vignetting, its rows borrowed.
             const OngletIA* onglet = v.panneauEdition().onglets.ongletIA;
             const QList<CarteIA*> cartes = onglet->cartes();
             const CarteIA* atmosphere = onglet->carte(QStringLiteral("atmosphere"));
             // The size is checked before index 3 is read. The density row must be inside the
             // card, which shows that the card borrowed it from the masks page.
             return s != nullptr && pageMasques(v)->isAncestorOf(s) && cartes.size() > 4 && cartes[3] == atmosphere &&
                    atmosphere->isAncestorOf(v.findChild<QWidget*>(QStringLiteral("atmosphereDensite")));
         }},
        {"bouton Profondeur des masques",
         [](DevelopView& v) { v.outil<OutilMasques>().composition().ouvrirAnalyse(QStringLiteral("edition-flou-objectif"), true); },
         [](DevelopView& v) {
             auto* s = v.findChild<CollapsibleSection*>(QStringLiteral("section-edition-flou-objectif"));
             auto* flou = v.findChild<CollapsibleSection*>(QStringLiteral("profondeur-flou"));
             // Called with true, the analysis opens with the section and its inner blur block
             // folded, so both are expected closed although their contents exist.
             return s != nullptr && pageMasques(v)->isAncestorOf(s) && !s->isExpanded() && flou != nullptr &&
                    !flou->isExpanded() && flou->isAncestorOf(v.findChild<QWidget*>(QStringLiteral("flouObjectifEstimer")));
         }},
        {"bouton Visage des masques",
         [](DevelopView& v) { v.outil<OutilMasques>().composition().ouvrirAnalyse(QStringLiteral("edition-portrait"), false); },
         [](DevelopView& v) {
             auto* s = v.findChild<CollapsibleSection*>(QStringLiteral("section-edition-portrait"));
             // Called with false, the section must be visible and unfolded, in contrast to the
             // depth entry above.
             return s != nullptr && pageMasques(v)->isAncestorOf(s) && !s->isHidden() && s->isExpanded() &&
                    s->isAncestorOf(v.findChild<QWidget*>(QStringLiteral("portraitSection")));
         }},
        {"estimation de la profondeur",
         [](DevelopView& v) { v.outil<OutilProfondeur>().lancerEstimationProfondeur(); },
         [](DevelopView& v) {
             auto* s = v.findChild<QWidget*>(QStringLiteral("flouObjectifSection"));
             return s != nullptr && pageMasques(v)->isAncestorOf(s);
         }},
        {"analyse ouverte",
         [](DevelopView& v) { v.outil<OutilMasques>().composition().ouvrirAnalyse(QStringLiteral("edition-paysage"), false); },
         [](DevelopView& v) {
             auto* s = v.findChild<QWidget*>(QStringLiteral("section-edition-paysage"));
             return s != nullptr && pageMasques(v)->isAncestorOf(s) && !s->isHidden();
         }},
        {"pointage du sujet",
         [](DevelopView& v) { v.outil<OutilPointage>().armer(OutilPointage::Sujet); },
         [](DevelopView& v) {
             // Without a photo it is refused, in the page's hint.
             auto* info = v.findChild<QLabel*>(QStringLiteral("maskPointageInfo"));
             // A refusal is written in a label of the masks page, so the page has to be made even
             // when the request cannot be carried out.
             return info != nullptr && !info->isHidden() && info->text() == QStringLiteral("Ouvrez d'abord une photo.");
         }},
        {"sélection d'objets",
         [](DevelopView& v) { v.outil<OutilSelectionsIA>().toggleSegDesignation(); },
         [](DevelopView& v) { return v.findChild<QAbstractButton*>(QStringLiteral("maskSegBtn")) != nullptr; }},
        {"masque en cours",
         [](DevelopView& v) { v.outil<OutilSelectionsIA>().montrerMasqueEnCours(true); },
         [](DevelopView& v) {
             auto* l = v.findChild<QWidget*>(QStringLiteral("maskEnCours"));
             return l != nullptr && !l->isHidden();
         }},
    };
    // Each entry gets a view of its own, because the first one to finish a build would hide that a
    // later one does not.
    for (const Entree& e : entrees) {
        QSettings().clear();  // the Effects tab, once chosen, is built at once next time
        DevelopView vue;
        // If the view were already complete, the entry would pass without proving anything.
        ASSERT_FALSE(vue.construction().terminee()) << e.nom;
        e.appel(vue);
        // These entries finish the whole build and not just the masks page, unlike the tool page
        // entries of the next test.
        EXPECT_TRUE(vue.construction().terminee()) << e.nom;
        EXPECT_TRUE(e.attendu(vue)) << e.nom;
    }
}

// Whatever shows or fills a tool page makes the four pages first, and only
// them: the masks page still waits for its slices.
TEST_F(DevTest, ToolPageEntryPointsMakeThePagesFirst) {
    // appel opens or fills a tool page on a fresh view, and pageAffichee is the index the stack
    // must then show.
    struct Entree {
        const char* nom;
        std::function<void(DevelopView&)> appel;
        int pageAffichee;  // -1: the stack is not looked at
    };
    // Several names lead to one page: heal and genfill both show page 2, export and annotations
    // both show page 6. The last entries reach the pages' controls without a check on the stack.
    const Entree entrees[] = {
        {"outil recadrage", [](DevelopView& v) { v.selectToolUi(QStringLiteral("crop")); }, 1},
        {"outil correcteur", [](DevelopView& v) { v.selectToolUi(QStringLiteral("heal")); }, 2},
        {"remplissage génératif", [](DevelopView& v) { v.selectToolUi(QStringLiteral("genfill")); }, 2},
        {"rail correcteur", [](DevelopView& v) { v.onToolRailSelected(QStringLiteral("heal")); }, 2},
        {"rail historique", [](DevelopView& v) { v.onToolRailSelected(QStringLiteral("history")); }, 4},
        {"rail export", [](DevelopView& v) { v.onToolRailSelected(QStringLiteral("export")); }, 6},
        {"rail annotations", [](DevelopView& v) { v.onToolRailSelected(QStringLiteral("annotations")); }, 6},
        {"mode annotations", [](DevelopView& v) { v.outilsCurseur().entrerAnnotations(); }, -1},
        {"mode correcteur", [](DevelopView& v) { v.outilsCurseur().entrerCorrecteur(); }, -1},
        {"contrôles des pages",
         [](DevelopView& v) {
             (void)v.pagesOutils();
             // The controls can be read right after the call above, whose result is discarded
             // because asking for the pages is what makes them.
             EXPECT_NE(v.outil<OutilRecadrage>().page().redressement, nullptr);
         },
         -1},
    };
    for (const Entree& e : entrees) {
        QSettings().clear();
        DevelopView vue;
        ASSERT_EQ(pagesOutilsFaites(vue), 0) << e.nom;
        e.appel(vue);
        // The four pages are made together, whichever one was asked for, so the count goes
        // straight from 0 to 4.
        EXPECT_EQ(pagesOutilsFaites(vue), 4) << e.nom;
        EXPECT_EQ(pageMasques(vue)->findChild<QScrollArea*>(), nullptr) << e.nom;
        if (e.pageAffichee >= 0)
            EXPECT_EQ(vue.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"))->currentIndex(),
                      e.pageAffichee)
                << e.nom;
    }
    // The edit page and the presets column need none of them.
    DevelopView vue;
    vue.selectToolUi(QStringLiteral("edit"));
    vue.onToolRailSelected(QStringLiteral("presets"));
    // Choosing the edit page or the presets must not cost the making of pages that stay out of
    // sight.
    EXPECT_EQ(pagesOutilsFaites(vue), 0);
}

// The pages made late show the settings as they stand then, and the heal
// page the tool last used, as a build at once does.
TEST_F(DevTest, ToolPagesMadeLateShowTheSessionAndTheLastHealTool) {
    // Pairs the tool name stored in QSettings with the index the heal page must start on.
    struct Cas {
        const char* outilStocke;
        int outilAttendu;
    };
    // The index does not follow the order of the rows: cloner gives 1, resynthese 2 and corriger
    // 0. Settings are cleared for each case and written before the view is built, as the view
    // reads them then.
    for (const Cas& c : {Cas{"cloner", 1}, Cas{"resynthese", 2}, Cas{"corriger", 0}, Cas{"", 3}}) {
        SCOPED_TRACE(c.outilStocke);
        QSettings().clear();
        if (*c.outilStocke != '\0') QSettings().setValue(QStringLiteral("correcteur/outil"), c.outilStocke);
        DevelopView vue;
        ASSERT_EQ(pagesOutilsFaites(vue), 0);
        // Read with the view: what opens the heal page decides by it.
        vue.construction().avancer(vantorel::ConstructionPanneau::Etape::Pages, true);
        // Making the pages must leave the tool as it was read from the settings and not reset it
        // to the page's first button.
        EXPECT_EQ(vue.outil<OutilCorrecteur>().page().outilCorrecteur, c.outilAttendu);
    }

    // The second half uses a new view with cleared settings and lets the slices make the pages,
    // instead of asking for them directly.
    QSettings().clear();
    DevelopView vue;
    engine::DevelopParams& p = vue.session().params();
    p.geometry.angleDeg = 7.5;
    p.heals = {engine::HealSpot{}, engine::HealSpot{}, engine::HealSpot{}};
    // Both calls normally fill controls that do not exist yet. They must do no harm and must not
    // make the pages either, which the count of 0 below confirms.
    vue.outil<OutilRecadrage>().syncCropControlsFromDraft();
    vue.outil<OutilCorrecteur>().reloadHealList();
    ASSERT_EQ(pagesOutilsFaites(vue), 0);
    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    const ControlesCorrecteur& pg = vue.outil<OutilCorrecteur>().page();
    ASSERT_NE(vue.outil<OutilRecadrage>().page().redressement, nullptr);
    // The slider was made after the angle was set, so 7.5 can only have come from the session at
    // that time; the same goes for the three spots in the list.
    EXPECT_DOUBLE_EQ(vue.outil<OutilRecadrage>().page().redressement->value(), 7.5);
    ASSERT_NE(pg.listeRetouches, nullptr);
    EXPECT_EQ(pg.listeRetouches->count(), 3);
}

// Settings that reach the crop page between its two steps (its first
// controls made, its transformation rows not yet) fill what is made, and the
// rest of the build gives the rows the settings.
TEST_F(DevTest, SettingsReachTheCropPageBetweenItsTwoSteps) {
    // The crop page is made in two steps, and this test stops the build between them to change the
    // settings there.
    QSettings().clear();
    DevelopView vue;
    vue.resize(1600, 1000);
    vue.show();
    // True after the first step and before the second: the angle slider can be found and the
    // perspective slider cannot.
    const auto entreDeuxEtapes = [&] {
        return vue.findChild<QWidget*>(QStringLiteral("cropAngleSlider")) != nullptr &&
               vue.findChild<QWidget*>(QStringLiteral("perspVSlider")) == nullptr;
    };
    // One pass of the event loop at a time: each runs at most one slice.
    QElapsedTimer t;
    t.start();
    // The loop also ends if the build finishes or ten seconds pass, so a missed state makes the
    // assertion below fail instead of hanging the test.
    while (!entreDeuxEtapes() && !vue.construction().terminee() && t.elapsed() < 10000)
        QCoreApplication::processEvents();
    ASSERT_TRUE(entreDeuxEtapes());
    engine::DevelopParams& p = vue.session().params();
    p.geometry.angleDeg = 4.5;
    p.geometry.perspVert = 30;
    // At this point the call can fill the angle slider, while the perspective value has no row to
    // go to and stays in the session.
    vue.outil<OutilRecadrage>().syncCropControlsFromDraft();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    const ControlesRecadrage& pg = vue.outil<OutilRecadrage>().page();
    EXPECT_DOUBLE_EQ(pg.redressement->value(), 4.5);
    // The row made by the second step must show 30 although the sync ran before it existed.
    EXPECT_DOUBLE_EQ(pg.transformations[0]->value(), 30);
}

// The masks set on the session before the page exists show in it once made.
TEST_F(DevTest, MasksSetBeforeThePageExistsShowInItOnceMade) {
    // Sets up masks, a selection and a sync while the page is missing, then lets the slices make
    // it. The page must end up as if it had been there during those calls.
    DevelopView vue;
    engine::LocalMask m;
    m.type = Type::Radial;
    m.name = "Ciel";
    m.adjust.exposure = 1.5;
    m.adjust.clarity = -30;
    vue.session().params().masks = {m, m};
    // The two masks are copies apart from the name, so the name tells which one is listed at index
    // 1.
    vue.session().params().masks[1].name = "Sol";
    vue.outil<OutilMasques>().selectMask(1);
    vue.outil<OutilMasques>().reloadMaskList();
    vue.outil<OutilMasques>().syncMaskControls();
    // The selection is held by the tool and not by the list widget, so it is already 1 before the
    // list exists.
    ASSERT_EQ(vue.outil<OutilMasques>().selectionne(), 1);
    ASSERT_FALSE(vue.construction().terminee());

    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    auto* liste = vue.findChild<MaskLayersPanel*>();
    ASSERT_NE(liste, nullptr);
    // The size is asserted before the layer at index 1 is read.
    ASSERT_EQ(liste->layers().size(), 2);
    EXPECT_EQ(liste->layers()[1].name, QStringLiteral("Sol"));
    EXPECT_EQ(liste->selectedParam(), 1);
    auto* exposition = vue.findChild<SliderRow*>(QStringLiteral("maskExposureRow"));
    auto* clarte = vue.findChild<SliderRow*>(QStringLiteral("maskClarityRow"));
    ASSERT_NE(exposition, nullptr);
    ASSERT_NE(clarte, nullptr);
    EXPECT_DOUBLE_EQ(exposition->value(), 1.5);
    EXPECT_DOUBLE_EQ(clarte->value(), -30);
    // The settings block for a selected mask must be visible, as the selection was made before
    // there was a block to show.
    EXPECT_FALSE(vue.findChild<QWidget*>(QStringLiteral("maskReglagesSelection"))->isHidden());
}

// A press on a colour section's header or chevron makes the panel's rows,
// and only them, before the section opens over them.
TEST_F(DevTest, PressOnAColourHeaderMakesItsRowsBeforeItOpens) {
    // Covers the three colour sections, each through its header and through its chevron, with a
    // new view every time because the first press already makes the rows of all three.
    const struct {
        const char* section;
        bool parChevron;
    } cas[] = {{"section-edition-melangeur-hsl", false}, {"section-edition-color-grading", false},
               {"section-edition-etalonnage", false},    {"section-edition-melangeur-hsl", true},
               {"section-edition-color-grading", true},  {"section-edition-etalonnage", true}};
    for (const auto& [nomSection, parChevron] : cas) {
        const std::string nom = std::string(nomSection) + (parChevron ? " (chevron)" : " (en-tête)");
        QSettings().clear();
        // Sections remember within a run whether they were opened. Without this reset a section
        // opened by one case would start open in the next, and its rows would be made with the
        // view.
        CollapsibleSection::oublierBasculesDeLaSession();
        DevelopView vue;
        const ColorPanel* couleurs = vue.panneauEdition().couleur.couleurs;
        ASSERT_FALSE(couleurs->contenusConstruits()) << nom;
        auto* section = vue.findChild<CollapsibleSection*>(QLatin1String(nomSection));
        ASSERT_NE(section, nullptr) << nom;
        ASSERT_FALSE(section->isExpanded()) << nom;
        // The two widgets have different pointer types, so one is cast to give the conditional a
        // common type.
        QWidget* tete = parChevron ? static_cast<QWidget*>(section->chevron()) : section->header();
        const QPointF p(tete->width() / 2.0, tete->height() / 2.0);
        QMouseEvent appui(QEvent::MouseButtonPress, p, tete->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(tete, &appui);
        // Checked between press and release: the rows must exist before the section starts to
        // open, or it would open on an empty content.
        EXPECT_TRUE(couleurs->contenusConstruits()) << nom;
        EXPECT_FALSE(vue.construction().terminee()) << nom;  // the masks page still waits
        QMouseEvent relache(QEvent::MouseButtonRelease, p, tete->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tete, &relache);
        // The release completes the click, and only then is the section expected to be open, with
        // slider rows inside.
        EXPECT_TRUE(section->isExpanded()) << nom;
        EXPECT_GT(section->content()->findChildren<SliderRow*>().size(), 0) << nom;
    }
    // Clears what the last case left open, so that later tests start with closed sections.
    CollapsibleSection::oublierBasculesDeLaSession();
}

// A colour section left open in this run makes the rows with the view.
TEST_F(DevTest, AColourSectionLeftOpenMakesTheRowsAtOnce) {
    // The first view lives in its own scope and is gone before the second is built, so the open
    // state can only have come from what the run remembers.
    CollapsibleSection::oublierBasculesDeLaSession();
    {
        DevelopView vue;
        vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-color-grading"))->setExpanded(true);
    }
    DevelopView vue;
    EXPECT_TRUE(vue.findChild<CollapsibleSection*>(QStringLiteral("section-edition-color-grading"))->isExpanded());
    EXPECT_TRUE(vue.panneauEdition().couleur.couleurs->contenusConstruits());
    // The wheel is already there without an event loop pass or a call to advance the build.
    EXPECT_NE(vue.panneauEdition().couleur.couleurs->roue(0), nullptr);
    CollapsibleSection::oublierBasculesDeLaSession();
}

// Before the colour rows exist, the settings pass over them both ways; once
// made they show the session's values and give them back.
TEST_F(DevTest, ColourSettingsWaitForTheirRowsAndShowInThemOnceMade) {
    // montrerReglages sends the session to the controls and lireReglages collects it back. While
    // the rows are missing, the collect must leave their fields alone, or it would replace the
    // user's colours with defaults.
    DevelopView vue;
    PanneauEdition& pe = vue.panneauEdition();
    ASSERT_FALSE(pe.couleur.couleurs->contenusConstruits());
    engine::DevelopParams& p = vue.session().params();
    p.hsl[2].sat = 40;
    p.hsl[5].hue = -25;
    p.colorGrading.shadows.hue = 210;
    p.colorGrading.shadows.sat = 30;
    p.colorGrading.blending = 70;
    p.shadowTint = -12;
    p.blueSaturation = 18;
    // A copy is kept because p refers to the session's own settings, which are overwritten further
    // down.
    const engine::DevelopParams attendu = p;
    vue.panneauEdition().montrerReglages();
    vue.panneauEdition().lireReglages();
    EXPECT_EQ(p.hsl[2].sat, 40);
    EXPECT_EQ(p.hsl[5].hue, -25);
    EXPECT_EQ(p.colorGrading.shadows.hue, 210);
    EXPECT_EQ(p.colorGrading.blending, 70);
    EXPECT_EQ(p.shadowTint, -12);
    EXPECT_EQ(p.blueSaturation, 18);

    // Makes the rows without showing the view. They must pick up the values by themselves, since
    // montrerReglages is not called again.
    vue.construction().avancerTout(true);
    ASSERT_TRUE(pe.couleur.couleurs->contenusConstruits());
    EXPECT_DOUBLE_EQ(pe.couleur.couleurs->curseurSaturation(2)->value(), 40);
    EXPECT_DOUBLE_EQ(pe.couleur.couleurs->curseurTeinte(5)->value(), -25);
    EXPECT_NEAR(pe.couleur.couleurs->roue(0)->teinte(), 210, 1e-9);
    EXPECT_NEAR(pe.couleur.couleurs->roue(0)->saturation(), 30, 1e-9);
    // The session is reset to defaults before the collect, so the values found afterwards must
    // have come from the controls.
    p = engine::DevelopParams();
    vue.panneauEdition().lireReglages();
    EXPECT_EQ(p.hsl[2].sat, attendu.hsl[2].sat);
    EXPECT_EQ(p.hsl[5].hue, attendu.hsl[5].hue);
    // The wheel's values are compared with a small tolerance and the sliders' exactly.
    EXPECT_NEAR(p.colorGrading.shadows.hue, 210, 1e-9);
    EXPECT_NEAR(p.colorGrading.shadows.sat, 30, 1e-9);
    EXPECT_EQ(p.colorGrading.blending, 70);
    EXPECT_EQ(p.shadowTint, -12);
    EXPECT_EQ(p.blueSaturation, 18);
}

// Settings set before the depth, portrait and landscape sections exist pass
// over them both ways and show in them once the slices made them.
TEST_F(DevTest, DepthPortraitAndLandscapeSettingsShowInTheirSectionsOnceMade) {
    // Goes through the same two stages as the colour test for six sliders spread over five groups
    // of settings, this time with the slices run by the event loop.
    QSettings().clear();
    DevelopView vue;
    ASSERT_EQ(sectionsProfondeurFaites(vue), 0);
    engine::DevelopParams& p = vue.session().params();
    struct Cas {
        const char* ligne;
        // Points into the session's settings, so the same entry serves to set the value and to
        // check later that nothing changed it.
        double* champ;
        double valeur;
    };
    const Cas cas[] = {{"flouObjectifIntensite", &p.flouObjectif.intensite, 73},
                       {"flouObjectifPdc", &p.flouObjectif.pdc, 22},
                       {"portraitLissage", &p.portrait.lissage, 40},
                       {"lumiereIntensite", &p.lumiereProfondeur.intensite, 35},
                       {"atmosphereDensite", &p.atmosphere.densite, 25},
                       {"paysageHeureDoree", &p.paysage.heureDoree, 30}};
    for (const Cas& c : cas) *c.champ = c.valeur;
    vue.panneauEdition().montrerReglages();
    vue.panneauEdition().lireReglages();
    // The collect ran without any of these rows, so a changed value would mean that it wrote the
    // default of a missing control.
    for (const Cas& c : cas) EXPECT_EQ(*c.champ, c.valeur) << c.ligne;
    // Showing and collecting the settings must not make the sections as a side effect.
    ASSERT_EQ(sectionsProfondeurFaites(vue), 0);

    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    for (const Cas& c : cas) {
        auto* ligne = vue.findChild<SliderRow*>(QLatin1String(c.ligne));
        ASSERT_NE(ligne, nullptr) << c.ligne;
        EXPECT_DOUBLE_EQ(ligne->value(), c.valeur) << c.ligne;
        // Checks the session too: filling a new row must not send a value back and alter the
        // photo's settings.
        EXPECT_EQ(*c.champ, c.valeur) << c.ligne;
    }
    const CarteIA* atmosphere = vue.panneauEdition().onglets.ongletIA->carte(QStringLiteral("atmosphere"));
    ASSERT_NE(atmosphere, nullptr);
    // The card has to notice a density set before it existed and mark itself as modified.
    EXPECT_TRUE(atmosphere->modifiee());
}


// Presses `tete` with the left button, then releases it, as a click does.
void cliquer(QWidget* tete) {
    // Aims at the middle of the widget, so the click lands on it whatever its size.
    const QPointF p(tete->width() / 2.0, tete->height() / 2.0);
    QMouseEvent appui(QEvent::MouseButtonPress, p, tete->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, so the effects can be checked as soon as the function returns,
    // with no event loop pass that might also run a slice.
    QApplication::sendEvent(tete, &appui);
    QMouseEvent relache(QEvent::MouseButtonRelease, p, tete->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(tete, &relache);
}

// Whatever opens the curve section or reaches its contents on a fresh view
// makes them, and only them (the masks page still waits), and they show
// the right thing at once.
TEST_F(DevTest, CurveEntryPointsMakeItsContentsFirst) {
    // The appearance is global to the process, so its value is noted here and put back after the
    // entry that changes it.
    const int themeAvant = theme::detail::gTheme;
    struct Entree {
        const char* nom;
        std::function<void(DevelopView&)> appel;
        std::function<bool(DevelopView&)> attendu;
        // True for entries that must make the curve's contents and nothing more. Entries that run
        // the whole build themselves set it to false.
        bool seule = true;  // the rest of the build still waits
    };
    // Open means unfolded, with the plot inside the section and the render curve list inside the
    // editor, so contents made in the wrong place fail.
    const auto ouverte = [](DevelopView& v) {
        const PanneauEdition& pe = v.panneauEdition();
        return pe.courbe.sectionCourbe->isExpanded() && pe.courbe.sectionCourbe->content()->isAncestorOf(pe.courbe.courbes->plot()) &&
               pe.courbe.courbes->isAncestorOf(pe.courbe.rendu);
    };
    const Entree entrees[] = {
        {"en-tête de la section", [](DevelopView& v) { cliquer(v.panneauEdition().courbe.sectionCourbe->header()); },
         ouverte},
        {"chevron de la section", [](DevelopView& v) { cliquer(v.panneauEdition().courbe.sectionCourbe->chevron()); },
         ouverte},
        {"palette : Courbe", [](DevelopView& v) { EXPECT_TRUE(v.ouvrirReglage(QStringLiteral("courbe"))); }, ouverte},
        {"canal rouge",
         [](DevelopView& v) {
             // The channel is chosen while there is no plot or button to show it; the contents
             // made next must start on red, with its button checked and its trace colour.
             v.panneauEdition().courbe.courbes->setChannel(CurveEditor::Red);
             v.construction().avancerTout(true);
         },
         [](DevelopView& v) {
             const CurveEditor* e = v.panneauEdition().courbe.courbes;
             auto* r = v.findChild<QToolButton*>(QStringLiteral("courbeCanalR"));
             return e->channel() == CurveEditor::Red && r != nullptr && r->isChecked() &&
                    e->plot()->couleurTrace() == CurveEditor::channelColor(CurveEditor::Red);
         },
         false},
        {"réglages de courbe dépliés",
         [](DevelopView& v) { v.panneauEdition().courbe.courbes->setReglagesAvancesDeplies(true); },
         [](DevelopView& v) {
             const PanneauEdition& pe = v.panneauEdition();
             // The choice is checked in three places: the editor's state, the skew row it reveals,
             // and the stored setting that later views can read.
             return pe.courbe.courbes->reglagesAvancesDeplies() &&
                    pe.courbe.courbes->isAncestorOf(pe.ligne("renderCurve.sigmoidSkew")) &&
                    QSettings().value(QStringLiteral("sections/courbe-avance")).toBool();
         }},
        {"changement d'apparence",
         [](DevelopView& v) {
             // The appearance changes while the contents are missing, so the refresh cannot
             // restyle them. They have to take the new look when they are made.
             theme::poserTheme(0);
             theme::rafraichirApparence(false);
             v.construction().avancerTout(true);
         },
         [](DevelopView& v) {
             // Made after the change, the buttons wear the classic look.
             auto* r = v.findChild<QToolButton*>(QStringLiteral("courbeCanalR"));
             return r != nullptr && r->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !r->icon().isNull() &&
                    r->styleSheet().contains(QStringLiteral("border-radius:5px"));
         },
         false},
    };
    for (const Entree& e : entrees) {
        QSettings().clear();
        CollapsibleSection::oublierBasculesDeLaSession();
        DevelopView vue;
        const PanneauEdition& pe = vue.panneauEdition();
        // The contents must be missing and the section closed before the call, or the entry would
        // pass on its own.
        ASSERT_FALSE(pe.courbe.courbes->contenusConstruits()) << e.nom;
        ASSERT_FALSE(pe.courbe.sectionCourbe->isExpanded()) << e.nom;
        e.appel(vue);
        EXPECT_TRUE(pe.courbe.courbes->contenusConstruits()) << e.nom;
        EXPECT_TRUE(e.attendu(vue)) << e.nom;
        if (e.seule) EXPECT_FALSE(vue.construction().terminee()) << e.nom;
        // Restored while the view is still alive and before the next one is built, so that no
        // other entry runs under the changed appearance.
        if (theme::detail::gTheme != themeAvant) {
            theme::poserTheme(themeAvant);
            theme::rafraichirApparence(false);
        }
    }
    CollapsibleSection::oublierBasculesDeLaSession();
}

// Curves, a histogram and the render curve set before the contents exist:
// a collect keeps them in the session; once made, the contents show them.
TEST_F(DevTest, CurvesSetBeforeTheContentsShowInThemOnceMade) {
    // Sets three kinds of data that the missing contents would show: point curves, a histogram and
    // the render curve. Each must wait somewhere and appear once the plot and rows exist.
    DevelopView vue;
    PanneauEdition& pe = vue.panneauEdition();
    ASSERT_FALSE(pe.courbe.courbes->contenusConstruits());
    engine::DevelopParams& p = vue.session().params();
    // Neither curve is a plain diagonal, so a plot showing a default curve cannot pass for either
    // of them.
    const std::vector<engine::CurvePoint> maitre{{0, 10}, {96, 80}, {255, 240}};
    const std::vector<engine::CurvePoint> rouge{{0, 0}, {128, 150}, {255, 255}};
    p.master = maitre;
    p.red = rouge;
    p.renderCurveMode = 1;
    p.sigmoidContrast = 2.0;
    p.sigmoidSkew = -0.4;
    vue.panneauEdition().montrerReglages();
    // The mark on the section's header must work from the settings, as it is visible while the
    // section is closed and empty.
    EXPECT_TRUE(pe.courbe.sectionCourbe->hasActivity());
    HistogramPanel::Histogram h;
    h.luma.fill(3);
    // The histogram is not part of the settings, so the editor has to keep it until there is a
    // plot to receive it.
    pe.courbe.courbes->definirHistogramme(h);
    vue.panneauEdition().lireReglages();
    EXPECT_EQ(p.master, maitre);
    EXPECT_EQ(p.red, rouge);
    // A channel without a curve must stay empty; a collect that wrote a default curve for it would
    // change the settings without an edit.
    EXPECT_TRUE(p.green.empty());
    EXPECT_EQ(p.renderCurveMode, 1);
    EXPECT_DOUBLE_EQ(p.sigmoidContrast, 2.0);
    EXPECT_DOUBLE_EQ(p.sigmoidSkew, -0.4);
    ASSERT_FALSE(pe.courbe.courbes->contenusConstruits());

    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    ASSERT_NE(pe.courbe.courbes->plot(), nullptr);
    EXPECT_EQ(pe.courbe.courbes->plot()->points(), maitre);
    EXPECT_FALSE(pe.courbe.courbes->plot()->histogramme().empty());
    EXPECT_EQ(pe.courbe.rendu->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(pe.ligne("renderCurve.sigmoidContrast")->value(), 2.0);
    EXPECT_DOUBLE_EQ(pe.ligne("renderCurve.sigmoidSkew")->value(), -0.4);
    EXPECT_TRUE(pe.ligne("renderCurve.sigmoidContrast")->isEnabled());
    // Switching the channel shows that the red curve was kept along with the master one and not
    // just the curve on display.
    cliquer(vue.findChild<QToolButton*>(QStringLiteral("courbeCanalR")));
    EXPECT_EQ(pe.courbe.courbes->plot()->points(), rouge);
    // With the session emptied, the collect has to rebuild both curves and the render curve's
    // values from the contents alone.
    p = engine::DevelopParams();
    vue.panneauEdition().lireReglages();
    EXPECT_EQ(p.master, maitre);
    EXPECT_EQ(p.red, rouge);
    EXPECT_EQ(p.renderCurveMode, 1);
    EXPECT_DOUBLE_EQ(p.sigmoidContrast, 2.0);
}

// A curve section left open in this run makes its contents with the view
// (before any paint), in the tree and tab order of a build at once.
TEST_F(DevTest, ACurveSectionLeftOpenMakesItsContentsAtOnce) {
    // Opens the section in one view and expects the next to build its contents immediately, then
    // finishes the build and compares it with one made at once.
    CollapsibleSection::oublierBasculesDeLaSession();
    {
        DevelopView vue;
        vue.panneauEdition().courbe.sectionCourbe->setExpanded(true);
    }
    ConstructionPanneau::poserDiffereePourTest(false);
    // Built while the section is still remembered as open, so both views start with the same
    // section unfolded and their dumps can be compared.
    auto direct = std::make_unique<DevelopView>();
    ConstructionPanneau::poserDiffereePourTest(true);
    DevelopView vue;
    const PanneauEdition& pe = vue.panneauEdition();
    EXPECT_TRUE(pe.courbe.sectionCourbe->isExpanded());
    EXPECT_TRUE(pe.courbe.courbes->contenusConstruits());
    EXPECT_TRUE(pe.courbe.courbes->isAncestorOf(pe.courbe.rendu));
    // An open curve section brings its own contents forward and leaves the rest of the build to
    // the slices.
    EXPECT_FALSE(vue.construction().terminee());
    vue.construction().avancerTout(true);
    const QStringList a = arbre(*direct);
    const QStringList b = arbre(vue);
    // Making the contents early changes the order of creation, so the tree and the tab order are
    // compared once more with those of a build at once.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << "line " << i;
    CollapsibleSection::oublierBasculesDeLaSession();
}

// A view that opens on the Effects tab makes its masks page at once; the
// rest of its build still follows the first frame in slices.
TEST_F(DevTest, AViewOpenedOnTheEffectsTabFinishesItsBuildInSlices) {
    { DevelopView(nullptr).choisirOngletEdition(true); }
    // A temporary view above chose the Effects tab and was destroyed; this one opens on that tab
    // because the choice was kept.
    DevelopView vue;
    ASSERT_NE(pageMasques(vue)->findChild<QScrollArea*>(), nullptr);
    // The masks page came early without completing the build, so the other deferred parts must
    // still be waiting here.
    ASSERT_FALSE(vue.construction().terminee());
    vue.resize(1600, 1000);
    vue.show();
    EXPECT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    for (const auto& [id, nom] : kLignesDifferees) EXPECT_TRUE(lignesFaites(vue, id)) << id;
    // Building part of the view out of turn must not make the slices skip the rest: the deferred
    // rows and the four tool pages are there at the end.
    EXPECT_EQ(pagesOutilsFaites(vue), 4);
    // The grain and vignetting cards hold their rows from the first frame.
    const PanneauEdition& pe = vue.panneauEdition();
    // The first pair spells out its type because the element type of the braced list is deduced
    // from it; the second can then be written with plain braces.
    for (const auto& [carte, ligne] : {std::pair<const char*, QWidget*>{"grain", pe.ligne("grain.chroma")},
                                       {"vignettage", pe.ligne("vignette.highlightContrast")}}) {
        ASSERT_NE(pe.onglets.ongletIA->carte(QLatin1String(carte)), nullptr) << carte;
        EXPECT_TRUE(pe.onglets.ongletIA->carte(QLatin1String(carte))->isAncestorOf(ligne)) << carte;
    }
}

// Whatever opens a section with deferred rows or reaches its
// rows on a fresh view makes that section's rows, and only them, before it
// opens; rows made in a content on screen show at once.
TEST_F(DevTest, ClosedSectionRowsAreMadeByWhatReachesThem) {
    // Expects the section unfolded and its rows in place, the result shared by the entries that
    // open a section.
    const auto ouverte = [](DevelopView& v, const char* id) {
        auto* section = qobject_cast<CollapsibleSection*>(v.panneauEdition().section(QLatin1String(id)));
        return section->isExpanded() && lignesFaites(v, id);
    };
    const auto tete = [](DevelopView& v, const char* id) {
        return qobject_cast<CollapsibleSection*>(v.panneauEdition().section(QLatin1String(id)))->header();
    };
    // Besides opening a section, the entries include commands that write to a row or read one,
    // such as a preset or an exposure step. Such commands have to make the rows first, or they
    // would act on null controls.
    const struct {
        const char* nom;
        const char* id;  // the section whose rows it makes
        std::function<void(DevelopView&)> appel;
        std::function<bool(DevelopView&)> attendu;
    } entrees[] = {
        {"en-tête Harmonisation", "edition-harmonisation",
         [&](DevelopView& v) { cliquer(tete(v, "edition-harmonisation")); },
         [&](DevelopView& v) { return ouverte(v, "edition-harmonisation"); }},
        {"chevron Couleur ciblée", "edition-couleur-ciblee",
         [](DevelopView& v) {
             cliquer(qobject_cast<CollapsibleSection*>(v.panneauEdition().section(QStringLiteral("edition-couleur-ciblee")))
                         ->chevron());
         },
         [&](DevelopView& v) { return ouverte(v, "edition-couleur-ciblee"); }},
        {"palette : Couleur ciblée", "edition-couleur-ciblee",
         [](DevelopView& v) { v.ouvrirReglage(QStringLiteral("couleur-ciblee")); },
         [&](DevelopView& v) { return ouverte(v, "edition-couleur-ciblee"); }},
        {"suppression de la correction", "edition-couleur-ciblee",
         [](DevelopView& v) { v.outil<OutilCouleur>().supprimerCibleeSelectionnee(); },
         [](DevelopView& v) { return v.panneauEdition().ciblee.listeCiblees != nullptr; }},
        {"en-tête Tons", "edition-tons", [&](DevelopView& v) { cliquer(tete(v, "edition-tons")); },
         [&](DevelopView& v) { return ouverte(v, "edition-tons"); }},
        {"chevron Négatif", "edition-negatif",
         [](DevelopView& v) {
             cliquer(qobject_cast<CollapsibleSection*>(v.panneauEdition().section(QStringLiteral("edition-negatif")))->chevron());
         },
         [&](DevelopView& v) { return ouverte(v, "edition-negatif"); }},
        {"palette : Netteté", "edition-detail", [](DevelopView& v) { v.ouvrirReglage(QStringLiteral("detail-nettete")); },
         [&](DevelopView& v) { return ouverte(v, "edition-detail"); }},
        {"palette : Vibrance", "edition-presence",
         [](DevelopView& v) { v.ouvrirReglage(QStringLiteral("presence-vibrance")); },
         [&](DevelopView& v) { return ouverte(v, "edition-presence"); }},
        {"pas d'exposition", "edition-tons",
         [this](DevelopView& v) {
             // An exposure step needs an open photo, so this entry builds a catalogue and opens a
             // file through the fixture, which is why the lambda captures this.
             const std::shared_ptr<Catalog> c = catalogue();
             v.setCatalog(c);
             v.setPhoto(photo(*c, dossier.file("a.dng")));
             v.panneauEdition().pousser(QStringLiteral("exposure"), 0.5, false);
         },
         [](DevelopView& v) {
             const SliderRow* exposition = v.panneauEdition().ligne("exposure");
             // The row and the session must both say 0.5, which shows that the step went through
             // the new row and was not lost when it was made.
             return exposition != nullptr && exposition->value() == 0.5 &&
                    v.session().params().exposure == 0.5;
         }},
        {"choix du dématriçage", "edition-detail",
         [this](DevelopView& v) {
             const std::shared_ptr<Catalog> c = catalogue();
             v.setCatalog(c);
             v.setPhoto(photo(*c, dossier.file("a.dng")));
             // The session already holds menon-ca when AC is applied. The same value must be there
             // afterwards, with the caCapteur control made on the way.
             v.session().params().demosaic = "menon-ca";
             v.panneauEdition().montrerReglages();
             v.outil<OutilDetail>().appliquerDematricage(QStringLiteral("AC"));
         },
         [](DevelopView& v) {
             return v.panneauEdition().reglagesDetail.caCapteur != nullptr && v.session().params().demosaic == "menon-ca";
         }},
        {"preset de grain", "edition-grain", [](DevelopView& v) { v.outil<OutilPresets>().appliquerPresetGrain(1); },
         [](DevelopView& v) {
             // The preset's second value must be shown by the size row, so the rows were made
             // before the preset was written to them.
             return v.panneauEdition().ligne("grain.size") != nullptr &&
                    v.panneauEdition().ligne("grain.size")->value() == presetsGrain()[1].valeurs[1] &&
                    v.panneauEdition().onglets.ongletIA->carte(QStringLiteral("grain")) != nullptr;
         }},
        {"ouverte par le code, à l'écran", "edition-harmonisation",
         [](DevelopView& v) {
             // The view is on screen and the enclosing advanced section is unfolded first.
             // isVisible needs every parent to be visible, so without that the last checks would
             // fail whatever the rows did.
             v.resize(1600, 1000);
             v.show();
             v.findChild<CollapsibleSection*>(QStringLiteral("section-edition-avance"))->setExpandedSansPersister(true);
             qobject_cast<CollapsibleSection*>(v.panneauEdition().section(QStringLiteral("edition-harmonisation")))
                 ->setExpandedSansPersister(true);
         },
         [&](DevelopView& v) {
             return ouverte(v, "edition-harmonisation") && v.panneauEdition().harmonisation.modeHarmonisation->isVisible() &&
                    v.panneauEdition().harmonisation.pagesHarmonisation->isVisible();
         }},
    };
    for (const auto& e : entrees) {
        QSettings().clear();
        CollapsibleSection::oublierBasculesDeLaSession();
        DevelopView vue;
        // Starts from a view in which none of the listed sections has rows, otherwise the
        // comparison after the call could not tell which ones the call made.
        for (const auto& [id, nom] : kLignesDifferees) ASSERT_FALSE(lignesFaites(vue, id)) << e.nom << " " << id;
        e.appel(vue);
        EXPECT_TRUE(e.attendu(vue)) << e.nom;
        // Compares every listed section with the one the entry names: that one must have its rows
        // and the others must still lack them.
        for (const auto& [id, nom] : kLignesDifferees)
            EXPECT_EQ(lignesFaites(vue, id), QLatin1String(id) == QLatin1String(e.id)) << e.nom << " " << id;
        EXPECT_FALSE(vue.construction().terminee()) << e.nom;
    }
    CollapsibleSection::oublierBasculesDeLaSession();
}

// Before the targeted colour and harmonisation rows exist, the settings pass
// over them both ways; once made they show the session and give it back.
TEST_F(DevTest, TargetedAndHarmonisationSettingsWaitForTheirRowsAndShowInThemOnceMade) {
    // The list and the strength row are both null at first, so what follows starts from a panel
    // without these controls.
    DevelopView vue;
    PanneauEdition& pe = vue.panneauEdition();
    ASSERT_EQ(pe.ciblee.listeCiblees, nullptr);
    ASSERT_EQ(pe.ligne("matchLook.strength"), nullptr);
    engine::DevelopParams& p = vue.session().params();
    p.targetedColors.resize(2);
    p.targetedColors[1].name = "Ciel";
    p.targetedColors[1].satShift = -25;
    p.targetedColors[1].hueRange = 50;
    p.targetedIsolation = 1;
    p.matchLook.enabled = true;
    p.matchLook.strength = 40;
    // The selected correction is held beside the controls and not in the settings, and the list
    // must take it as its current row when it is made.
    pe.ciblee.cibleeSelection = 1;
    const engine::DevelopParams attendu = p;
    vue.panneauEdition().montrerReglages();
    vue.panneauEdition().lireReglages();
    // Tests the fields that the rows could damage. It is used before they exist and after they
    // have given the values back.
    const auto memes = [&attendu](const engine::DevelopParams& q) {
        return q.targetedColors.size() == 2 && q.targetedColors[1].name == "Ciel" &&
               q.targetedColors[1].satShift == attendu.targetedColors[1].satShift &&
               q.targetedColors[1].hueRange == attendu.targetedColors[1].hueRange && q.targetedIsolation == 1 &&
               q.matchLook.enabled && q.matchLook.strength == 40;
    };
    EXPECT_TRUE(memes(p));

    vue.construction().avancerTout(true);
    ASSERT_NE(pe.ciblee.listeCiblees, nullptr);
    ASSERT_EQ(pe.ciblee.listeCiblees->count(), 2);
    EXPECT_EQ(pe.ciblee.listeCiblees->item(1)->text(), QStringLiteral("Ciel"));
    // Row 1 must be current, so the sliders show the second correction, -25 and 50, and not the
    // first one's defaults.
    EXPECT_EQ(pe.ciblee.listeCiblees->currentRow(), 1);
    EXPECT_DOUBLE_EQ(pe.ligne("targetedColor.satShift")->value(), -25);
    EXPECT_DOUBLE_EQ(pe.ligne("targetedColor.hueRange")->value(), 50);
    EXPECT_TRUE(pe.ciblee.isolerPlage->isChecked());
    // The help line counts the corrections, so it must be refreshed when the rows are made and not
    // just when a correction is added.
    EXPECT_EQ(pe.ciblee.aideCiblee->text(), QStringLiteral("2 corrections ciblées."));
    EXPECT_DOUBLE_EQ(pe.ligne("matchLook.strength")->value(), 40);
    EXPECT_TRUE(pe.ligne("matchLook.strength")->isEnabled());
    // Collecting from the new rows must give the same settings again; a list filled after the
    // sliders, for instance, could write one correction's values into another.
    vue.panneauEdition().lireReglages();
    EXPECT_TRUE(memes(p));
}

// The tones, presence, detail and negative rows likewise: a collect before
// they exist keeps the session's values, never the rows' defaults; made in
// the slices after a sync, they show the session and give it back.
TEST_F(DevTest, EditRowSettingsWaitForTheirRowsAndShowInThemOnceMade) {
    // Spans several sections in one session: exposure, vibrance, sharpening, noise, relief and
    // negative, whose rows are made in separate steps.
    DevelopView vue;
    PanneauEdition& pe = vue.panneauEdition();
    ASSERT_EQ(pe.ligne("exposure"), nullptr);
    ASSERT_EQ(pe.ligne("negative.trimCyan"), nullptr);
    engine::DevelopParams& p = vue.session().params();
    p.exposure = 1.25;
    p.vibrance = -30;
    p.detail.sharpenAmount = 80;
    p.detail.sharpenDetail = 60;
    // autoNoise set with profiledNoise left off is what entry 1 of the noise list stands for, as
    // checked after the build.
    p.detail.autoNoise = true;
    p.relief.epargnerVisages = true;
    p.negative.mode = 1;
    p.negative.trimCyan = 15;
    const engine::DevelopParams attendu = p;
    vue.panneauEdition().montrerReglages();
    // Without the rows, a collect that read defaults would replace an exposure of 1.25 here, so
    // the comparison follows at once.
    vue.panneauEdition().lireReglages();
    const auto memes = [&attendu](const engine::DevelopParams& q) {
        return q.exposure == attendu.exposure && q.vibrance == attendu.vibrance &&
               q.detail.sharpenAmount == attendu.detail.sharpenAmount &&
               q.detail.sharpenDetail == attendu.detail.sharpenDetail && q.detail.autoNoise &&
               !q.detail.profiledNoise && q.relief.epargnerVisages && q.negative.mode == 1 &&
               q.negative.trimCyan == attendu.negative.trimCyan;
    };
    EXPECT_TRUE(memes(p));

    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.construction().terminee(); }));
    EXPECT_DOUBLE_EQ(pe.ligne("exposure")->value(), 1.25);
    EXPECT_DOUBLE_EQ(pe.ligne("vibrance")->value(), -30);
    EXPECT_DOUBLE_EQ(pe.ligne("detail.sharpenAmount")->value(), 80);
    EXPECT_DOUBLE_EQ(pe.ligne("detail.sharpenDetail")->value(), 60);
    EXPECT_EQ(pe.reglagesDetail.modeBruit->currentIndex(), 1);
    EXPECT_TRUE(pe.reglagesDetail.epargnerVisages->isChecked());
    EXPECT_EQ(pe.negatif.modeNegatif->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(pe.ligne("negative.trimCyan")->value(), 15);
    // Beyond its value, the row must have the right visibility: with the negative mode at 1 the
    // trim row and the film row are shown.
    EXPECT_FALSE(pe.ligne("negative.trimCyan")->isHidden());
    EXPECT_FALSE(pe.negatif.rangeeFilmNegatif->isHidden());
    // The rows now exist, so this collect reads them, and the settings must come out as they went
    // in.
    vue.panneauEdition().lireReglages();
    EXPECT_TRUE(memes(p));
}

// A section with deferred rows left open in this run makes its
// rows with the view (before any paint), in the tree and tab order of a
// build at once.
TEST_F(DevTest, ASectionLeftOpenMakesItsRowsAtOnce) {
    // Takes each listed section in turn, since bringing one forward changes the creation order in
    // its own way and each case could upset the tab order differently.
    for (const auto& [id, nom] : kLignesDifferees) {
        QSettings().clear();
        CollapsibleSection::oublierBasculesDeLaSession();
        {
            DevelopView vue;
            // setExpanded remembers the opening for the run, which is what this test needs.
            qobject_cast<CollapsibleSection*>(vue.panneauEdition().section(QLatin1String(id)))->setExpanded(true);
            oublierPolissages();
        }
        ConstructionPanneau::poserDiffereePourTest(false);
        // Built after the section was left open, so it unfolds the same section as the deferred
        // view it is compared with.
        auto direct = std::make_unique<DevelopView>();
        ConstructionPanneau::poserDiffereePourTest(true);
        DevelopView vue;
        EXPECT_TRUE(qobject_cast<CollapsibleSection*>(vue.panneauEdition().section(QLatin1String(id)))->isExpanded()) << id;
        // Only the section left open may have rows at this point; the other listed sections still
        // wait for their steps.
        for (const auto& [autre, n] : kLignesDifferees)
            EXPECT_EQ(lignesFaites(vue, autre), QLatin1String(autre) == QLatin1String(id)) << id << " " << autre;
        vue.construction().avancerTout(true);
        const QStringList a = arbre(*direct);
        const QStringList b = arbre(vue);
        ASSERT_EQ(a.size(), b.size()) << id;
        for (qsizetype i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << id << " line " << i;
        // Done before the two views go out of scope at the end of the pass, as their destruction
        // is what the queued requests would slow down.
        oublierPolissages();
    }
    CollapsibleSection::oublierBasculesDeLaSession();
}

}  // namespace
}  // namespace vantorel
