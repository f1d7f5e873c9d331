// The develop view's deferred build: the first frame comes before the masks
// page, which is made in slices after it, or at once by whatever needs it.

#include "ui/develop/develop_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>

#include <functional>
#include <memory>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/construction_differee.h"
#include "ui/develop/mask_layers_panel.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

using arl_dev::DevTest;
using Type = engine::LocalMask::Type;

QWidget* pageMasques(DevelopView& vue) {
    auto* pile = vue.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
    return pile != nullptr ? pile->widget(3) : nullptr;
}

// Records, at the view's first paint, whether its build was finished.
class PremierePeinture : public QObject {
public:
    explicit PremierePeinture(DevelopView* vue) : vue_(vue) { vue->installEventFilter(this); }
    bool peinte = false;
    bool termineeALaPeinture = true;
    bool pageVideALaPeinture = false;
    bool eventFilter(QObject* objet, QEvent* e) override {
        if (objet == vue_ && e->type() == QEvent::Paint && !peinte) {
            peinte = true;
            termineeALaPeinture = vue_->constructionTerminee();
            pageVideALaPeinture = pageMasques(*vue_)->findChild<QScrollArea*>() == nullptr;
        }
        return false;
    }

private:
    DevelopView* vue_;
};

TEST_F(DevTest, FirstFrameComesBeforeTheMasksPageWhichSlicesThenFinish) {
    construction_differee::compterTranchesPourTest(true);
    DevelopView vue;
    EXPECT_FALSE(vue.constructionTerminee());
    EXPECT_EQ(vue.findChild<QWidget*>(QStringLiteral("maskCreateNewBtn")), nullptr);
    // Nothing is queued before the view is shown.
    QCoreApplication::processEvents();
    EXPECT_FALSE(vue.constructionTerminee());

    PremierePeinture peinture(&vue);
    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.constructionTerminee(); }));
    construction_differee::compterTranchesPourTest(false);
    ASSERT_TRUE(peinture.peinte);
    EXPECT_FALSE(peinture.termineeALaPeinture);
    EXPECT_TRUE(peinture.pageVideALaPeinture);

    // One step per slice, each a bounded share of the page's widgets.
    const std::vector<int>& tranches = vue.tranchesConstructionPourTest();
    ASSERT_GE(tranches.size(), 10u);
    int total = 0;
    for (int n : tranches) total += n;
    EXPECT_GT(total, 300);
    QStringList parTranche;
    for (int n : tranches) parTranche << QString::number(n);
    for (std::size_t i = 0; i < tranches.size(); ++i)
        EXPECT_LE(tranches[i], 120) << "slice " << i << ": " << parTranche.join(QLatin1Char(' ')).toStdString();
    EXPECT_NE(vue.findChild<QWidget*>(QStringLiteral("maskCreateNewBtn")), nullptr);
    EXPECT_NE(pageMasques(vue)->findChild<QWidget*>(QStringLiteral("section-edition-portrait")), nullptr);
}

// A dump of the widgets under the view: each one's class, name, explicit
// hidden state, accessible name and path of child indices among the
// widgets; each parent's other objects by class (their order is not the
// tree's); then the tab order (the focus chain's widgets that Tab reaches)
// and the view's actions.
QStringList arbre(DevelopView& vue) {
    QStringList lignes;
    const std::function<void(QWidget*, const QString&)> parcourir = [&](QWidget* parent, const QString& chemin) {
        int i = 0;
        QStringList autres;
        for (QObject* enfant : parent->children()) {
            auto* w = qobject_cast<QWidget*>(enfant);
            if (w == nullptr) {
                autres << QLatin1String(enfant->metaObject()->className()) + QLatin1Char(' ') + enfant->objectName();
                continue;
            }
            const QString c = chemin + QLatin1Char('/') + QString::number(i++);
            lignes << c + QLatin1Char(' ') + QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                          w->objectName() + (w->isHidden() ? QStringLiteral(" cache ") : QStringLiteral(" ")) +
                          w->accessibleName();
            parcourir(w, c);
        }
        autres.sort();
        if (!autres.isEmpty()) lignes << chemin + QStringLiteral(" objets ") + autres.join(QLatin1Char(','));
    };
    parcourir(&vue, QString());
    for (QWidget* w = vue.nextInFocusChain(); w != &vue; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            lignes << QStringLiteral("focus ") + QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') +
                      w->objectName();
    for (QAction* a : vue.actions()) lignes << QStringLiteral("action ") + a->text();
    return lignes;
}

TEST_F(DevTest, FinishedDeferredBuildIsTheTreeBuiltAtOnce) {
    DevelopView::poserConstructionDiffereePourTest(false);
    auto direct = std::make_unique<DevelopView>();
    DevelopView::poserConstructionDiffereePourTest(true);
    EXPECT_TRUE(direct->constructionTerminee());
    DevelopView differee;
    ASSERT_FALSE(differee.constructionTerminee());
    differee.terminerConstruction();
    ASSERT_TRUE(differee.constructionTerminee());
    const QStringList a = arbre(*direct);
    const QStringList b = arbre(differee);
    EXPECT_GT(a.size(), 2000);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i].toStdString(), b[i].toStdString()) << "line " << i << " after " << a[std::max<qsizetype>(0, i - 1)].toStdString();
}

// Every entry point that needs the masks page makes it first.
TEST_F(DevTest, EntryPointsFinishTheBuildBeforeTheyUseIt) {
    struct Entree {
        const char* nom;
        std::function<void(DevelopView&)> appel;
        std::function<bool(DevelopView&)> attendu;
    };
    const Entree entrees[] = {
        {"outil masques",
         [](DevelopView& v) { v.selectToolUi(QStringLiteral("masks")); },
         [](DevelopView& v) {
             auto* pile = v.findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
             return pile->currentIndex() == 3 && pageMasques(v)->findChild<QScrollArea*>() != nullptr;
         }},
        {"onglet Effets",
         [](DevelopView& v) { v.choisirOngletEdition(true); },
         [](DevelopView& v) {
             auto* s = v.findChild<QWidget*>(QStringLiteral("section-edition-portrait"));
             return s != nullptr && pageMasques(v)->isAncestorOf(s);
         }},
        {"analyse ouverte",
         [](DevelopView& v) { v.ouvrirAnalyseMasque(QStringLiteral("edition-paysage"), false); },
         [](DevelopView& v) {
             auto* s = v.findChild<QWidget*>(QStringLiteral("section-edition-paysage"));
             return s != nullptr && pageMasques(v)->isAncestorOf(s) && !s->isHidden();
         }},
        {"pointage du sujet",
         [](DevelopView& v) { v.armerPointageMasque(DevelopView::PointageSujet); },
         [](DevelopView& v) {
             // Without a photo it is refused, in the page's hint.
             auto* info = v.findChild<QLabel*>(QStringLiteral("maskPointageInfo"));
             return info != nullptr && !info->isHidden() && info->text() == QStringLiteral("Ouvrez d'abord une photo.");
         }},
        {"sélection d'objets",
         [](DevelopView& v) { v.toggleSegDesignation(); },
         [](DevelopView& v) { return v.findChild<QAbstractButton*>(QStringLiteral("maskSegBtn")) != nullptr; }},
        {"masque en cours",
         [](DevelopView& v) { v.montrerMasqueEnCours(true); },
         [](DevelopView& v) {
             auto* l = v.findChild<QWidget*>(QStringLiteral("maskEnCours"));
             return l != nullptr && !l->isHidden();
         }},
    };
    for (const Entree& e : entrees) {
        QSettings().clear();  // the Effects tab, once chosen, is built at once next time
        DevelopView vue;
        ASSERT_FALSE(vue.constructionTerminee()) << e.nom;
        e.appel(vue);
        EXPECT_TRUE(vue.constructionTerminee()) << e.nom;
        EXPECT_TRUE(e.attendu(vue)) << e.nom;
    }
}

// The masks set on the session before the page exists show in it once made.
TEST_F(DevTest, MasksSetBeforeThePageExistsShowInItOnceMade) {
    DevelopView vue;
    engine::LocalMask m;
    m.type = Type::Radial;
    m.name = "Ciel";
    m.adjust.exposure = 1.5;
    m.adjust.clarity = -30;
    vue.session().params().masks = {m, m};
    vue.session().params().masks[1].name = "Sol";
    vue.selectMask(1);
    vue.reloadMaskList();
    vue.syncMaskControls();
    ASSERT_EQ(vue.maskSel(), 1);
    ASSERT_FALSE(vue.constructionTerminee());

    vue.resize(1600, 1000);
    vue.show();
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.constructionTerminee(); }));
    auto* liste = vue.findChild<MaskLayersPanel*>();
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->layers().size(), 2);
    EXPECT_EQ(liste->layers()[1].name, QStringLiteral("Sol"));
    EXPECT_EQ(liste->selectedParam(), 1);
    auto* exposition = vue.findChild<SliderRow*>(QStringLiteral("maskExposureRow"));
    auto* clarte = vue.findChild<SliderRow*>(QStringLiteral("maskClarityRow"));
    ASSERT_NE(exposition, nullptr);
    ASSERT_NE(clarte, nullptr);
    EXPECT_DOUBLE_EQ(exposition->value(), 1.5);
    EXPECT_DOUBLE_EQ(clarte->value(), -30);
    EXPECT_FALSE(vue.findChild<QWidget*>(QStringLiteral("maskReglagesSelection"))->isHidden());
}

}  // namespace
}  // namespace vantorel
