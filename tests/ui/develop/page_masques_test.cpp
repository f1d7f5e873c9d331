// The masks page: its frame and creation buttons, when the creation area
// shows, the list's signals routed to the mask operations, the controls
// shown per mask type once the event loop has turned, the selected mask's
// title and block, and the page's controls read back into the mask.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "engine/model/develop_json.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/rail_outils.h"
#include "ui/develop/curve_plot.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/detourage/outil_detourage.h"
#include "ui/develop/tools/masques/mask_layers_panel.h"
#include "ui/develop/tools/masques/outil_masques.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"

namespace vantorel {
namespace {

using Type = engine::LocalMask::Type;
using Op = engine::LocalMask::ComponentOp;

// Fields not passed keep the LocalMask defaults. An empty name matters to the title test, where an
// unnamed mask is shown under a numbered label.
engine::LocalMask masque(Type type, const std::string& nom = "") {
    engine::LocalMask m;
    m.type = type;
    m.name = nom;
    return m;
}

// Fixture shared by the tests of the masks page. A test must call ouvrir() before any other
// helper, since the helpers dereference vue, which stays null until then. masques() reads the
// session's masks in memory, while stockes() and etapes() read what reached the catalogue, so a
// test can tell a change on screen from a saved one.
class PageMasques : public arl_dev::DevTest {
protected:
    // A view on a photo of these masks (the file need not decode).
    void ouvrir(const std::vector<engine::LocalMask>& masques) {
        // The masks go in as JSON stored with the photo and are loaded back by setPhoto(), so a
        // test starts from what survives that round trip, not from the structures it built.
        engine::DevelopParams p;
        p.masks = masques;
        c = catalogue();
        r = photo(*c, dossier.file("a.dng"), engine::toJson(p));
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->onToolRailSelected(QStringLiteral("masks"));
        vue->show();
        QCoreApplication::processEvents();
    }
    // Looks up a child by object name at any depth of the view. The result is null when the name
    // is absent or belongs to a widget of another class, so asking for the wrong T looks the same
    // as a missing widget.
    template <class T = QWidget>
    T* w(const char* nom) const {
        return vue->findChild<T*>(QLatin1String(nom));
    }
    // The page is reached as the parent of its caption, so that caption has to stay a direct child
    // of the page for montre() and the layout checks to look at the right widget.
    QWidget* page() const { return w("maskListCaption")->parentWidget(); }
    // Visible on the page as far as the page itself decides.
    bool montre(const QWidget* x) const { return x != nullptr && x->isVisibleTo(page()); }
    QWidget* creation() const { return w("maskCreation"); }
    MaskLayersPanel* panneau() const { return vue->outil<OutilMasques>().controlesMasque().panneau; }
    const std::vector<engine::LocalMask>& masques() const { return vue->session().params().masks; }
    // Waits for pending writes before reading, otherwise a step just committed could be missed.
    // The catalogue's list is walked backwards, so the result runs from oldest to newest and
    // back() is the latest step.
    std::vector<std::string> etapes() {
        std::vector<std::string> libelles;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        auto h = c->developHistory(r.id, 100);
        for (auto it = h.rbegin(); it != h.rend(); ++it) libelles.push_back(it->label);
        return libelles;
    }
    // Reads the photo's saved settings after the pending writes are done. If the writes or the
    // parsing fail, the test is marked as failed but p is still returned, so a caller that indexes
    // masks[] relies on the photo having them.
    engine::DevelopParams stockes() {
        engine::DevelopParams p;
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        EXPECT_TRUE(engine::fromJson(stocke(*c, r.id), &p, nullptr));
        return p;
    }
    // Finds a creation button by its libelleCourt property because text() is empty on these
    // buttons. Returns null when no button carries the label.
    QPushButton* boutonCreation(const QString& libelle) const {
        for (QPushButton* b : vue->findChildren<QPushButton*>())
            if (b->property("libelleCourt").toString() == libelle) return b;
        return nullptr;
    }
    // Selects mask i as the list would, then lets the event loop turn once.
    void choisir(int i) {
        vue->outil<OutilMasques>().selectMask(i);
        // Part of the page's visibility is settled in the event loop after a selection. Without
        // this turn a check would see the state in between, which the header test looks at on
        // purpose.
        QCoreApplication::processEvents();
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    // Declared last, so it is destroyed first, while the fixture still holds the catalogue the
    // view was given.
    std::unique_ptr<DevelopView> vue;
};

TEST_F(PageMasques, PageFrameInItsOrder) {
    ouvrir({});
    auto* pile = w<QStackedWidget>("retoucheModules");
    ASSERT_NE(pile, nullptr);
    // The page index comes from RailOutils, so reordering the tools does not break the test as
    // long as the stack and the rail agree.
    auto* zone = pile->widget(RailOutils::page(QStringLiteral("masks")))->findChild<QScrollArea*>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->widget(), page());
    EXPECT_EQ(pile->currentIndex(), RailOutils::page(QStringLiteral("masks")));

    // The page, top to bottom, then the selected mask's block from the overlay switch down.
    auto* lPage = qobject_cast<QVBoxLayout*>(page()->layout());
    ASSERT_NE(lPage, nullptr);
    // A null widget gives -2 and a widget outside the layout gives -1. Both fail the strict
    // increase from -1 below, so a missing item is reported under its own name and not taken for a
    // valid position.
    const auto indice = [](QLayout* l, QWidget* x) { return x != nullptr ? l->indexOf(x) : -2; };
    // The null entry stands for the layers panel, which is reached through the mask controls and
    // not by object name. Its place in the array is its expected place on the page.
    const char* const ordrePage[] = {"maskListCaption", "maskCreateNewBtn", "maskCreation", nullptr, "maskEnCours",
                                     "maskReglagesSelection"};
    int precedent = -1;
    for (const char* nom : ordrePage) {
        SCOPED_TRACE(nom != nullptr ? nom : "panneau");
        const int i = indice(lPage, nom != nullptr ? w(nom) : panneau());
        EXPECT_GT(i, precedent);
        precedent = i;
    }
    QWidget* bloc = w("maskReglagesSelection");
    QLayout* lBloc = bloc->layout();
    EXPECT_EQ(indice(lBloc, w("maskOverlayToggle")), 0);
    const char* const ordreBloc[] = {"maskOverlayToggle",   "maskShapeHeader",      "maskFeatherRow",
                                     "maskEdgeRow",         "compOpRow",            "maskRadialFeatherRow",
                                     "maskLuminanceMinRow", "maskDepthNearRow",     "maskDepthFarRow",
                                     "maskBrushBlock",      "maskAdjustmentTitle",
                                     "maskOpacityRow",      "maskStandardSection",  "maskEffetsSection",
                                     "maskAdvancedLuminanceSection"};
    precedent = -1;
    for (const char* nom : ordreBloc) {
        SCOPED_TRACE(nom);
        const int i = indice(lBloc, w(nom));
        EXPECT_GT(i, precedent);
        precedent = i;
    }
    // After the loop, precedent is the index of the last name, so this says nothing follows the
    // advanced luminance section. With the index 0 check above, both ends of the block are pinned,
    // while an unlisted item in between would pass because the loop asks just for increasing
    // positions.
    EXPECT_EQ(precedent, lBloc->count() - 1);
    // The depth feather sits in the depth-light block's advanced area.
    QWidget* avances = vue->findChild<QWidget*>(QStringLiteral("lumiereAvances"));
    ASSERT_NE(avances, nullptr);
    EXPECT_GE(avances->layout()->indexOf(w("maskDepthFeatherRow")), 0);

    // "Standard" holds the four sub-sections, in order, marked as sub-modules.
    auto* standard = w<CollapsibleSection>("maskStandardSection");
    QList<QString> sous;
    // findChildren() searches at every depth, so a foldable section nested inside one of the four
    // would also end up in this list and break the equality.
    for (auto* s : standard->findChildren<CollapsibleSection*>()) sous.append(s->objectName());
    EXPECT_EQ(sous, QList<QString>({"maskLightSection", "maskColorSection", "maskCurveSection",
                                    "maskTargetedSection"}));
    // The parent's parent has to be the section itself, which means exactly one container lies
    // between a row and the section that folds it.
    EXPECT_EQ(w("maskExposureRow")->parentWidget()->parentWidget(), w("maskLightSection"));
    EXPECT_EQ(w("maskCurvePlot")->parentWidget()->parentWidget(), w("maskCurveSection"));
    EXPECT_EQ(w("maskCommonLuminanceMinRow")->parentWidget()->parentWidget(), w("maskAdvancedLuminanceSection"));

    // Creation area: caption, shapes, the assisted block with its two rows, "Plage".
    QLayout* lCreation = creation()->layout();
    EXPECT_LT(indice(lCreation, w("maskFormes")), indice(lCreation, w("maskAssistees")));
    EXPECT_LT(indice(lCreation, w("maskAssistees")), indice(lCreation, w("maskPlageBtn")));
    QLayout* lAssistees = w("maskAssistees")->layout();
    EXPECT_EQ(indice(lAssistees, w("maskAssisteesHaut")), 0);
    EXPECT_EQ(indice(lAssistees, w("maskAssisteesBas")), 1);
}

TEST_F(PageMasques, CreationButtonsAndWhatTheyStart) {
    // What a click is expected to do: add a mask at once, arm a gradient to be drawn, or start the
    // object brush. The type column is compared just for Masque, as the other two effects create
    // no mask at the click.
    enum Effet { Masque, Degrade, Objet };
    struct Cas {
        const char* libelle;
        const char* nomAccessible;
        Type type;
        Effet effet;
    };
    const Cas cas[] = {
        {"Pinceau", "Pinceau", Type::Brush, Masque},
        {"Linéaire", "Dégradé linéaire", Type::Linear, Degrade},
        {"Radial", "Dégradé radial", Type::Radial, Degrade},
        {"Objet", "Objet au pinceau", Type::Brush, Objet},
    };
    ouvrir({});
    // The buttons are compared by position with the table above, so the two orders must change
    // together.
    QList<QPushButton*> formes = w("maskFormes")->findChildren<QPushButton*>();
    ASSERT_EQ(formes.size(), 4);
    EXPECT_EQ(formes[3]->objectName(), "maskObjetBtn");
    EXPECT_EQ(formes[3]->toolTip(), "Peignez grossièrement l'objet sur la photo\u00a0: un modèle local sur cet "
                                    "ordinateur en trouve le contour. Échap pour annuler.");
    for (int i = 0; i < 4; ++i) {
        const Cas& k = cas[i];
        SCOPED_TRACE(k.libelle);
        QPushButton* b = boutonCreation(QString::fromUtf8(k.libelle));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b, formes[i]);
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_EQ(b->accessibleName(), QString::fromUtf8(k.nomAccessible));
        EXPECT_EQ(b->accessibleDescription(), b->toolTip());
        EXPECT_FALSE(b->icon().isNull());
        // Icon, label line and 15 px of room: never smaller than its hint.
        QFont f = b->font();
        // The size is set on a copy of the font, so the metrics match the small label size while
        // the button's own font is left alone.
        f.setPixelSize(theme::detail::gJetons.fontpetite);
        const QFontMetricsF fm(f);
        const QSize hint = b->sizeHint();
        // The label height is rounded up before it is added. An ascent and descent of 13.2
        // together become 14, which gives 22 + 14 + 15 = 51, the floor checked on the next line.
        EXPECT_EQ(hint.height(), 22 + int(std::ceil(fm.ascent() + fm.descent())) + 15);
        EXPECT_GE(hint.height(), 22 + 14 + 15);
        EXPECT_GE(hint.width(), 30);
        EXPECT_EQ(b->minimumSizeHint(), hint);
        EXPECT_EQ(b->minimumHeight(), hint.height());

        // Counted again on each pass because the brush case has already added a mask by the time
        // the later buttons are clicked.
        const std::size_t avant = masques().size();
        b->click();
        if (k.effet == Degrade) {
            EXPECT_EQ(masques().size(), avant);
            EXPECT_TRUE(vue->outil<OutilMasques>().degradeArme());
            // Disarmed at once so that the next button starts without a gradient waiting to be
            // drawn.
            vue->outil<OutilMasques>().desarmerDegrade();
        } else if (k.effet == Objet) {
            // No model here: the brush says so and no mask is made.
            EXPECT_EQ(masques().size(), avant);
            EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masquesIA().attentePointageModele);
            EXPECT_FALSE(vue->outil<OutilDetourage>().messageDetourage().isEmpty());
        } else {
            ASSERT_EQ(masques().size(), avant + 1);
            EXPECT_EQ(masques().back().type, k.type);
        }
    }
    // Checked, the accent (a pure red here) shows behind the icon and label.
    QPushButton* pinceau = boutonCreation(QStringLiteral("Pinceau"));
    const QColor accent = theme::detail::gJetons.acc;
    // gJetons is shared by the whole process, so the accent is put back as soon as both images are
    // taken. grab() paints before it returns, so restoring it there does not alter the images.
    theme::detail::gJetons.acc = QColor(255, 0, 0);
    // The button is made checkable for the two images and set back afterwards, so the checked look
    // can be compared with the resting one on the same widget.
    pinceau->setCheckable(true);
    const QImage repos = pinceau->grab().toImage();
    pinceau->setChecked(true);
    const QImage coche = pinceau->grab().toImage();
    theme::detail::gJetons.acc = accent;
    // Sampled 4 px from the left edge at mid height, to read the background and not the icon or
    // the label.
    const QPoint bord(4, repos.height() / 2);
    const QColor avant(repos.pixel(bord)), apres(coche.pixel(bord));
    // Red minus green measures the tint and ignores brightness. A grey of (60, 60, 60) gives 0 and
    // a tinted (130, 40, 40) gives 90, which clears the margin of 40, while a pixel that is merely
    // lighter does not.
    EXPECT_GT(apres.red() - apres.green(), avant.red() - avant.green() + 40)
        << qPrintable(avant.name()) << " " << qPrintable(apres.name());
    pinceau->setCheckable(false);
    EXPECT_EQ(boutonCreation(QStringLiteral("Pinceau"))->toolTip(),
              QStringLiteral("Peignez sur l'image pour créer un masque pinceau (Alt\u00a0: gomme)."));

    // "Plage" offers colour and luminance ranges, tooltips shown.
    QMenu* menu = w<QPushButton>("maskPlageBtn")->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->toolTipsVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    for (auto [action, type] : {std::pair{menu->actions()[0], Type::Color}, std::pair{menu->actions()[1], Type::Luminance}}) {
        EXPECT_FALSE(action->toolTip().isEmpty());
        action->trigger();
        EXPECT_EQ(masques().back().type, type);
    }
    // Three steps: the brush click and the two range actions. Arming a gradient and starting the
    // object brush left no trace in the history.
    EXPECT_EQ(etapes(), std::vector<std::string>({"Masque ajouté", "Masque ajouté", "Masque ajouté"}));
}

// The area is open when there is no mask, closes when a mask is being edited, and can be held open
// by the user's request, kept in the creationDemandee property. The request has to be dropped
// whenever the area closes, or the next list update would open it again.
TEST_F(PageMasques, CreationAreaOpensEmptyClosesOnEditAndStaysOpenOnlyWhenAsked) {
    ouvrir({});
    EXPECT_TRUE(montre(creation()));
    boutonCreation(QStringLiteral("Pinceau"))->click();
    EXPECT_FALSE(montre(creation()));
    vue->outil<OutilMasques>().deleteSelectedMask();
    EXPECT_TRUE(masques().empty());
    EXPECT_TRUE(montre(creation()));

    vue->outil<OutilMasques>().addMask(Type::Brush);
    vue->outil<OutilMasques>().addMask(Type::Radial);
    EXPECT_FALSE(montre(creation()));
    // Two masks exist and the last one added is selected, so from here the area can open just
    // through the button.
    auto* creer = w<QPushButton>("maskCreateNewBtn");
    creer->click();
    EXPECT_TRUE(montre(creation()));
    EXPECT_TRUE(creation()->property("creationDemandee").toBool());
    // An update that neither adds nor changes the selection keeps it open.
    vue->outil<OutilMasques>().reloadMaskList();
    EXPECT_TRUE(montre(creation()));
    // Selection -1 with no new mask: left as the user left it.
    emit panneau()->layersUpdated(2, -1, -1);
    EXPECT_TRUE(montre(creation()));
    // Another mask selected: closed, and the request forgotten.
    vue->outil<OutilMasques>().selectMask(0);
    EXPECT_FALSE(montre(creation()));
    EXPECT_FALSE(creation()->property("creationDemandee").toBool());
    // A list update after closing shows that the request is really gone: had the property stayed
    // true, the area would come back here.
    vue->outil<OutilMasques>().reloadMaskList();
    EXPECT_FALSE(montre(creation()));
    // The button toggles.
    creer->click();
    creer->click();
    EXPECT_FALSE(montre(creation()));
    EXPECT_FALSE(creation()->property("creationDemandee").toBool());
    // Choosing a row in the list closes it too.
    creer->click();
    // Mask 0 is selected at this point, so row 1 is a real change of selection and the signal has
    // to both select it and close the area.
    emit panneau()->layerSelected(1);
    EXPECT_FALSE(montre(creation()));
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
}

TEST_F(PageMasques, ListSignalsReachTheOperationsAndOutOfRangeOnesAreIgnored) {
    ouvrir({masque(Type::Luminance, "a"), masque(Type::Brush, "b"), masque(Type::Color, "c")});
    const std::vector<engine::LocalMask> avant = masques();
    // Three masks make 0 to 2 the valid rows. The calls below cover a row past the end, a negative
    // row and a component type outside the known ones, and must leave the masks and the history
    // untouched.
    emit panneau()->deleteRequested(5);
    emit panneau()->deleteRequested(-1);
    emit panneau()->componentAddRequested(0, 5, 0);
    emit panneau()->componentAddRequested(3, 2, 0);
    emit panneau()->componentAddRequested(-1, 2, 0);
    emit panneau()->componentSelected(4, 0);
    EXPECT_EQ(masques(), avant);
    EXPECT_TRUE(etapes().empty());

    // A subtracted brush component on a mask not selected: selected first.
    vue->outil<OutilMasques>().selectMask(2);
    // The arguments are the mask row, the component type and the operation: here mask 0, type 2
    // for a brush and operation 1 for a subtraction. Mask 2 was selected just before, so a
    // selection of 0 afterwards can only come from this signal.
    emit panneau()->componentAddRequested(0, 2, 1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    // The mask's own shape is carried over as the first component.
    ASSERT_EQ(masques()[0].components.size(), 2u);
    EXPECT_EQ(masques()[0].components[0].type, Type::Luminance);
    EXPECT_EQ(masques()[0].components[1].type, Type::Brush);
    EXPECT_EQ(masques()[0].components[1].op, Op::Sub);
    EXPECT_EQ(etapes().back(), "Composante ajoutée");

    // A gradient type arms the gradient for that mask instead.
    vue->outil<OutilMasques>().selectMask(2);
    // Type 1 is the linear gradient. Arming selects mask 1 but adds no component yet, since the
    // gradient still has to be drawn on the photo.
    emit panneau()->componentAddRequested(1, 1, 1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
    EXPECT_TRUE(vue->outil<OutilMasques>().degradeArme());
    EXPECT_TRUE(masques()[1].components.empty());
    vue->outil<OutilMasques>().desarmerDegrade();

    // A component chosen on another mask selects that mask first.
    emit panneau()->componentSelected(0, 0);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 0);
    vue->outil<OutilMasques>().selectMask(2);
    // Component 1 is the brush added above. The mask has to be selected before the component,
    // because the component index is meaningless on mask 2.
    emit panneau()->componentSelected(0, 1);
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 0);
    EXPECT_EQ(vue->outil<OutilMasques>().composantSelectionne(), 1);

    // Deleting a row deletes that mask.
    emit panneau()->deleteRequested(1);
    // Removing "b" at row 1 moves "c" from row 2 to row 1, so the name check shows that the right
    // mask went and the order of the rest held.
    ASSERT_EQ(masques().size(), 2u);
    EXPECT_EQ(masques()[1].name, "c");
    EXPECT_EQ(etapes().back(), "Masque supprimé");
}

// Opens one photo with a mask of each type in the table, then selects them in turn in the same
// view. A control left visible by the previous type therefore shows up as a failure of the next
// one.
TEST_F(PageMasques, ControlsShownPerMaskTypeOnceTheEventLoopTurned) {
    struct Cas {
        Type type;
        bool entete, affinage, plageLum, plageCouleur, pinceau, profondeur, lumAvancee;
    };
    // The row order is also the mask index used by choisir(i), since the list is built from this
    // table.
    const Cas cas[] = {
        {Type::Linear, false, false, false, false, false, false, true},
        {Type::Radial, false, false, false, false, false, false, true},
        {Type::Brush, true, true, false, false, true, false, true},
        {Type::Luminance, true, true, true, false, false, false, false},
        {Type::Color, true, true, false, true, false, false, false},
        {Type::Depth, false, false, false, false, false, true, false},
    };
    std::vector<engine::LocalMask> liste;
    for (const Cas& k : cas) liste.push_back(masque(k.type));
    ouvrir(liste);
    for (int i = 0; i < int(std::size(cas)); ++i) {
        const Cas& k = cas[i];
        SCOPED_TRACE(int(k.type));
        choisir(i);
        EXPECT_EQ(montre(w("maskShapeHeader")), k.entete);
        EXPECT_EQ(montre(w("maskFeatherRow")), k.affinage);
        EXPECT_EQ(montre(w("maskEdgeRow")), k.affinage);
        EXPECT_EQ(montre(w("maskLuminanceMinRow")), k.plageLum);
        EXPECT_EQ(montre(vue->outil<OutilMasques>().controlesMasque().hueDeg), k.plageCouleur);
        EXPECT_EQ(montre(w("maskBrushBlock")), k.pinceau);
        // isHidden() reads the row's own flag, so the answer does not depend on whether the area
        // around it is folded, which montre() would take into account.
        EXPECT_EQ(!w("maskDepthFeatherRow")->isHidden(), k.profondeur);  // in the depth light's advanced area
        EXPECT_EQ(montre(w("maskAdvancedLuminanceSection")), k.lumAvancee);
        EXPECT_FALSE(montre(w("maskRadialFeatherRow")));
        EXPECT_FALSE(montre(w("maskDepthNearRow")));
        EXPECT_FALSE(montre(w("maskOverlayToggle")));
        EXPECT_TRUE(montre(w("maskReglagesSelection")));
        EXPECT_TRUE(montre(w("maskStandardSection")));
        // Their own flags are read here too, so the test holds whether the "Standard" section is
        // folded or not.
        for (const char* sous : {"maskLightSection", "maskColorSection", "maskCurveSection", "maskTargetedSection"})
            EXPECT_FALSE(w(sous)->isHidden()) << sous;
        EXPECT_FALSE(montre(vue->outil<OutilMasques>().controlesMasque().aucunMasque));
    }
    // Selecting -1 leaves no mask selected, and the controls that were visible for the last mask
    // must go.
    vue->outil<OutilMasques>().selectMask(-1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(montre(w("maskShapeHeader")));
    EXPECT_FALSE(montre(w("maskAdjustmentTitle")));
    EXPECT_FALSE(montre(w("maskStandardSection")));
}

// Checks two moments on purpose. Right after the signal the header already describes the selected
// component, and after one turn of the event loop it is hidden because a gradient has no header.
// Using choisir() here would skip the first moment.
TEST_F(PageMasques, HeaderFollowsTheSelectedComponentThenHidesForAGradient) {
    engine::LocalMask lum = masque(Type::Luminance);
    engine::LocalMask::Component lineaire;
    lineaire.type = Type::Linear;
    lineaire.invert = true;
    lum.components.push_back(lineaire);
    ouvrir({lum});
    vue->outil<OutilMasques>().selectMask(0);
    emit panneau()->componentSelected(0, 0);
    EXPECT_TRUE(montre(w("maskShapeHeader")));
    EXPECT_EQ(w<QLabel>("maskShapeTitle")->text(), QStringLiteral("Dégradé linéaire"));
    EXPECT_TRUE(w<QCheckBox>("maskShapeInvert")->isChecked());
    QCoreApplication::processEvents();
    EXPECT_FALSE(montre(w("maskShapeHeader")));

    // "Inverser" acts on the selected component, else on the mask.
    w<QCheckBox>("maskShapeInvert")->click();
    EXPECT_FALSE(masques()[0].components[0].invert);
    EXPECT_FALSE(masques()[0].inverted);
}

TEST_F(PageMasques, OperationBoxStoresTheComponentOperation) {
    engine::LocalMask m = masque(Type::Brush);
    // Both components start from the defaults, which include the Add operation, so a later Inter
    // on component 1 can be told from an unchanged component 0.
    m.components.resize(2);
    m.components[1].type = Type::Radial;
    ouvrir({m, masque(Type::Brush)});
    auto* op = w<QComboBox>("compOpCombo");
    ASSERT_EQ(op->count(), 3);
    EXPECT_EQ(op->itemText(2), QStringLiteral("Intersecter"));

    // Without components the box changes nothing.
    choisir(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's choice. The test
    // emits it by hand to reach the code that stores the operation.
    op->setCurrentIndex(2);
    emit op->activated(2);
    EXPECT_TRUE(etapes().empty());

    choisir(0);
    // The operation goes to the selected component, so it has to be chosen after the mask. Index
    // 2, "Intersecter", must then be stored as Inter on component 1 alone, in one history step.
    emit panneau()->componentSelected(0, 1);
    op->setCurrentIndex(2);
    emit op->activated(2);
    EXPECT_EQ(masques()[0].components[1].op, Op::Inter);
    EXPECT_EQ(masques()[0].components[0].op, Op::Add);
    EXPECT_EQ(etapes(), std::vector<std::string>({"Masque"}));
    EXPECT_EQ(stockes().masks[0].components[1].op, Op::Inter);
}

TEST_F(PageMasques, TitleShowsTheNameAsPlainTextOrTheDefaultLabel) {
    ouvrir({masque(Type::Brush, "un"), masque(Type::Brush, "<b>Ciel</b> & co"), masque(Type::Radial)});
    auto* titre = w<QLabel>("maskAdjustmentTitle");
    choisir(2);
    EXPECT_TRUE(montre(titre));
    // The default label counts from 1, so the unnamed mask at index 2 reads "Masque 3".
    EXPECT_EQ(titre->text(), QStringLiteral("Masque 3"));
    vue->outil<OutilMasques>().renameMask(2, QStringLiteral("Horizon"));
    // Read without a turn of the event loop: the title has to follow a rename directly.
    EXPECT_EQ(titre->text(), QStringLiteral("Horizon"));
    choisir(1);
    EXPECT_EQ(titre->text(), QStringLiteral("<b>Ciel</b> & co"));
    // Plain text format makes QLabel print the tags of a mask name literally. With automatic
    // detection, "<b>Ciel</b>" would be rendered in bold and the name shown would differ from the
    // one stored.
    EXPECT_EQ(titre->textFormat(), Qt::PlainText);
    EXPECT_EQ(w<QLabel>("maskShapeTitle")->textFormat(), Qt::PlainText);
}

TEST_F(PageMasques, BrushEraseButtonDrivesTheEraserBox) {
    ouvrir({masque(Type::Brush)});
    choisir(0);
    auto* ajouter = w<QPushButton>("brushAddBtn");
    auto* supprimer = w<QPushButton>("brushSubBtn");
    // The checkbox holds the eraser state but is not shown. The two buttons are its visible face,
    // so they must exclude each other and keep the box in step.
    auto* gomme = qobject_cast<QCheckBox*>(vue->outil<OutilMasques>().controlesMasque().gommePinceau);
    ASSERT_NE(gomme, nullptr);
    EXPECT_TRUE(ajouter->isChecked());
    EXPECT_FALSE(gomme->isChecked());
    EXPECT_FALSE(montre(gomme));
    supprimer->click();
    EXPECT_FALSE(ajouter->isChecked());
    EXPECT_TRUE(gomme->isChecked());
    ajouter->click();
    EXPECT_FALSE(supprimer->isChecked());
    EXPECT_FALSE(gomme->isChecked());
}

TEST_F(PageMasques, ControlsAreReadBackIntoTheSelectedMask) {
    engine::LocalMask radial = masque(Type::Radial);
    radial.feather = 0.333;
    engine::LocalMask lum = masque(Type::Luminance);
    lum.lumMin = 0.2;
    engine::LocalMask::Component lineaire;
    lineaire.type = Type::Linear;
    lum.components.push_back(lineaire);
    ouvrir({radial, lum, masque(Type::Brush)});
    ControlesMasque& cm = vue->outil<OutilMasques>().controlesMasque();

    // A feather the row shows rounded survives a commit; a real change is taken.
    choisir(0);
    EXPECT_NEAR(cm.feather->value(), 33.3, 1e-9);
    // The row shows 33.3 for a stored 0.333. Setting 33 counts as the same feather after rounding,
    // so the commit keeps 0.333, whereas 40 is a real change and is stored as 0.4. Without this
    // rule, a commit made for another control would wear down the precision of the feather.
    cm.feather->setValue(33);
    vue->onParamsCommitted(QStringLiteral("Essai"));
    EXPECT_DOUBLE_EQ(stockes().masks[0].feather, 0.333);
    cm.feather->setValue(40);
    vue->onParamsCommitted(QStringLiteral("Essai"));
    EXPECT_DOUBLE_EQ(stockes().masks[0].feather, 0.4);

    // With a linear component selected, the luminance rows write nothing.
    choisir(1);
    emit panneau()->componentSelected(1, 0);
    // The rows are set to 70 while a linear component is selected. Neither the mask's 0.2 nor the
    // component's default 0 may move, since the rows do not describe that component.
    cm.lumMin->setValue(70);
    vue->onParamsCommitted(QStringLiteral("Essai"));
    EXPECT_DOUBLE_EQ(stockes().masks[1].lumMin, 0.2);
    EXPECT_DOUBLE_EQ(stockes().masks[1].components[0].lumMin, 0.0);

    // Deblur: 0 switches it off at the default strength, 40 on at 40.
    choisir(2);
    struct Cas {
        double valeur;
        bool actif;
        double force;
    };
    // The slider's 0 means off and is not stored as a strength: force goes back to 100. A value of
    // 40 sets actif and stores 40 as it is.
    for (const Cas& k : {Cas{0, false, 100}, Cas{40, true, 40}}) {
        cm.deflou->setValue(k.valeur);
        emit cm.deflou->editingFinished();
        const engine::LocalMask::Effets::DeflouMasque d = stockes().masks[2].effets.deflou;
        EXPECT_EQ(d.actif, k.actif);
        EXPECT_EQ(d.force, k.force);
    }
    EXPECT_EQ(etapes().back(), "Masque");

    // Adjustments and the identity curve.
    cm.exposure->setValue(1.25);
    cm.tcHueShift->setValue(-30);
    cm.grainAmount->setValue(12);
    cm.opacite->setValue(60);
    // A straight line from (0, 0) to (255, 255) changes no tone and is stored as an empty curve,
    // so a mask with an untouched curve stays free of curve data.
    cm.courbe->setPoints({{0, 0}, {255, 255}});
    cm.rangeLumMin->setValue(25);
    vue->onParamsCommitted(QStringLiteral("Essai"));
    const engine::LocalMask pinceau = stockes().masks[2];
    EXPECT_EQ(pinceau.adjust.exposure, 1.25);
    EXPECT_EQ(pinceau.adjust.tcHueShift, -30);
    EXPECT_EQ(pinceau.effets.grain.amount, 12);
    EXPECT_EQ(pinceau.opacity, 60);
    EXPECT_TRUE(pinceau.adjust.curve.empty());
    // Units differ between controls: the range row's 25 is stored as the fraction 0.25, while the
    // opacity of 60 is stored as 60.
    EXPECT_DOUBLE_EQ(pinceau.rangeLumMin, 0.25);
    // The other masks kept theirs.
    EXPECT_EQ(stockes().masks[0].adjust.exposure, 0);
}

TEST_F(PageMasques, RefinementRowWithoutPhotoOnlyRefreshesTheField) {
    ouvrir({masque(Type::Brush)});
    choisir(0);
    // The mask is chosen while the photo is still there, then the photo is cleared. Moving the row
    // must start the pulsation but write no step, as there is no photo to save to.
    vue->clearPhoto();
    SliderRow* contour = vue->outil<OutilMasques>().controlesMasque().featherRadius;
    emit contour->valueChanged(40);
    EXPECT_TRUE(vue->outil<OutilMasques>().pulsation());
    EXPECT_TRUE(etapes().empty());
}

TEST_F(PageMasques, AtmosphereHelpFollowsTheDepthMap) {
    ouvrir({});
    SliderRow* densite = w<SliderRow>("maskEffetAtmosphereRow");
    SliderRow* portee = w<SliderRow>("maskEffetAtmospherePorteeRow");
    // The photo has no map yet.
    EXPECT_TRUE(densite->toolTip().startsWith(QStringLiteral("Cette photo n'a pas encore de carte de profondeur")));
    vue->outil<OutilMasques>().majAideAtmosphereMasque(true);
    // The text for a photo with a map is kept so the last checks can show that the switch restores
    // it exactly. Without a map both rows share one explanation; with a map each has its own.
    const QString specifique = densite->toolTip();
    EXPECT_TRUE(specifique.contains(QStringLiteral("carte de profondeur de la photo")));
    vue->outil<OutilMasques>().majAideAtmosphereMasque(false);
    EXPECT_TRUE(densite->toolTip().startsWith(QStringLiteral("Cette photo n'a pas encore de carte de profondeur")));
    EXPECT_EQ(portee->toolTip(), densite->toolTip());
    vue->outil<OutilMasques>().majAideAtmosphereMasque(true);
    EXPECT_EQ(densite->toolTip(), specifique);
    EXPECT_NE(portee->toolTip(), specifique);
}

TEST_F(PageMasques, OverlaySwitchMirrorsTheOverlay) {
    ouvrir({});
    auto* bascule = w<QCheckBox>("maskOverlayToggle");
    // With no mask there is nothing to overlay, so the switch must spring back to unchecked and
    // the overlay must stay off.
    bascule->setChecked(true);
    EXPECT_FALSE(bascule->isChecked());
    EXPECT_FALSE(vue->outil<OutilMasques>().superposition());

    vue->outil<OutilMasques>().addMask(Type::Brush);
    vue->outil<OutilMasques>().addMask(Type::Brush);
    vue->outil<OutilMasques>().selectMask(-1);
    // Masks exist but none is selected. Turning the switch on selects mask 1, the last one added,
    // so that the overlay has a mask to show.
    bascule->setChecked(true);
    EXPECT_EQ(vue->outil<OutilMasques>().superposition(), bascule->isChecked());
    EXPECT_EQ(vue->outil<OutilMasques>().selectionne(), 1);
    EXPECT_FALSE(montre(bascule));
}

TEST_F(PageMasques, FoldingTheSelectedMaskHidesItsBlock) {
    ouvrir({masque(Type::Brush), masque(Type::Radial)});
    choisir(1);
    EXPECT_TRUE(montre(w("maskReglagesSelection")));
    // Folding the row hides the settings block while mask 1 stays selected, and unfolding brings
    // it back. The event loop turns before each check because the visibility is settled there.
    emit panneau()->expansionToggled(1, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(montre(w("maskReglagesSelection")));
    emit panneau()->expansionToggled(1, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(montre(w("maskReglagesSelection")));
}

}  // namespace
}  // namespace vantorel
