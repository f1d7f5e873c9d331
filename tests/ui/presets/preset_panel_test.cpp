/*
 * Exercises the preset panel against a real preset store and real settings, both redirected to a
 * temporary directory that the fixture prepares before each test. A test usually writes presets to
 * the store, builds a panel that reads them, then drives the tree through its own signals or
 * synthetic input and checks rows, emitted signals, saved presets and stored settings. Menus and
 * dialogs block the call that opens them, so a timer-driven helper must be queued with answers
 * beforehand. Presets have to be saved before the panel is built or reloaded, since the panel
 * works from the list it last loaded.
 */
#include "ui/presets/preset_panel.h"
#include "tests/support/application_essai.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QWheelEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "engine/model/develop_json.h"
#include "presets/classics_installer.h"
#include "presets/preset_store.h"
#include "tests/ui/presets/texte_qt_lisible.h"
#include "ui/presets/arbre_repliable.h"
#include "ui/presets/preset_import_dialog.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"
#include "tests/support/attente_evenements.h"

namespace vantorel::panneau_presets_test {
namespace {

// The French texts expect a non-breaking space before signs such as ":", "?" and "%". Comparisons
// are exact, so an ordinary space would fail; keeping the character in a named constant makes it
// visible in the expected strings.
const QString kNbsp = QStringLiteral("\u00a0");

// Plays the user: each pop-up menu or modal dialog that appears goes to the
// next answer, in order.
class Repondeur : public QObject {
public:
    using Reponse = std::function<void(QWidget*)>;
    // Consumed from the front, one answer for each window. An answer still queued after the action
    // means that an expected window did not appear, which several tests check with empty().
    std::deque<Reponse> reponses;

    // The timer ticks inside the nested event loop of the open menu or dialog, while the test
    // itself is blocked in the call that opened it. The object must therefore exist, with its
    // answers queued, before that call, and live until it returns.
    Repondeur() {
        minuterie_.setInterval(5);
        connect(&minuterie_, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activePopupWidget();
            // A popup is looked for first, because a menu is a popup and not a modal widget;
            // message boxes are found by the second lookup.
            if (w == nullptr) w = QApplication::activeModalWidget();
            // A window can stay up for several ticks after its answer. Without the comparison with
            // traite_, the next tick would spend the following answer on the same window.
            if (w == nullptr || w == traite_ || reponses.empty() || !w->isVisible()) return;
            traite_ = w;
            // The answer is moved out and removed from the queue before it runs, so the queue
            // already describes what remains while the answer acts on the window.
            Reponse r = std::move(reponses.front());
            reponses.pop_front();
            r(w);
        });
        minuterie_.start();
    }

private:
    QTimer minuterie_;
    // A QPointer turns null when the window is destroyed, so a later window allocated at the same
    // address is not mistaken for the one already answered.
    QPointer<QWidget> traite_;
};

// Chooses the menu's action as the user does (the menu closes with it).
void choisir(QWidget* w, const char* nomAction) {
    auto* menu = qobject_cast<QMenu*>(w);
    ASSERT_NE(menu, nullptr);
    QAction* action = menu->findChild<QAction*>(QString::fromLatin1(nomAction));
    ASSERT_NE(action, nullptr);
    // Return triggers the menu's active action, so the action has to be made active first.
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
}

// Builds a preset with one faithfully mapped setting. That single entry is what the tooltip test
// counts ("1 réglages fidèles, 0 approchés, 0 ignorés") and what the compatibility test expects
// under "Réglages repris".
presets::LightroomPreset preset(const std::string& groupe, const std::string& nom, double exposition = 0.5) {
    presets::LightroomPreset p;
    p.group = groupe;
    p.name = nom;
    p.params.exposure = exposition;
    p.report.mapped = {"Exposure2012"};
    return p;
}

class PresetPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_essai::application();
        ASSERT_TRUE(maison_.isValid());
        // Must precede any use of storeDir(), whose location is expected to follow this variable.
        // The last assertion of SetUp stops the test if the store would fall outside the temporary
        // directory, before anything is written to it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(maison_.path() + QStringLiteral("/data")));
        QCoreApplication::setOrganizationName(QStringLiteral("ArdeluneTests"));
        QCoreApplication::setApplicationName(QStringLiteral("presets"));
        // A default-constructed QSettings uses the organization, application and default format
        // set here, and setPath only affects objects created afterwards. These calls therefore
        // come before the first QSettings().
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, maison_.path() + QStringLiteral("/config"));
        QSettings().clear();
        // The theme is global state that outlives a test, and one test below changes it, so each
        // test starts again from theme 0 and the classic tokens.
        theme::detail::gTheme = 0;
        theme::detail::gJetons = theme::jetonsClassiques();
        ASSERT_TRUE(PresetPanel::storeDir().startsWith(maison_.path()));
    }
    void TearDown() override { QSettings().clear(); }

    // Opens a separate store on the panel's directory each time, so what a test reads back was
    // saved by the panel and is not taken from the panel's own list.
    presets::PresetStore magasin() const { return presets::PresetStore(PresetPanel::storeDir().toStdString()); }
    void enregistrer(const presets::LightroomPreset& p) const { ASSERT_TRUE(magasin().save(p)); }

    static QStringList groupes(const PresetPanel& panneau) {
        QStringList l;
        for (int i = 0; i < panneau.arbreWidget()->topLevelItemCount(); ++i)
            l << panneau.arbreWidget()->topLevelItem(i)->text(0);
        return l;
    }
    // Returns the text of each direct child in display order. The intensity row is also a child of
    // its group, so it would be included while it is shown.
    static QStringList lignes(const QTreeWidgetItem* groupe) {
        QStringList l;
        for (int i = 0; i < groupe->childCount(); ++i) l << groupe->child(i)->text(0);
        return l;
    }
    // Searches groups and presets alike by exact label and returns null when nothing matches. With
    // equal labels just one row is returned, which is why the test on equal labels reaches its
    // rows by index.
    static QTreeWidgetItem* ligne(const PresetPanel& panneau, const QString& texte) {
        const auto trouves = panneau.arbreWidget()->findItems(texte, Qt::MatchExactly | Qt::MatchRecursive);
        return trouves.isEmpty() ? nullptr : trouves.first();
    }

    // Google Test creates a new fixture object for each test, so each one gets its own empty
    // directory, removed when the fixture is destroyed after TearDown.
    QTemporaryDir maison_;
};

TEST_F(PresetPanelTest, BuiltInEditPresetParsesDiffersFromTheDefaultsAndIsFiledAsLooks) {
    const std::optional<presets::LightroomPreset> edition = presetEditionIntegre();
    ASSERT_TRUE(edition.has_value());
    EXPECT_EQ(edition->name, "Ardelune Edit");
    EXPECT_EQ(edition->group, "Looks");
    // Comparing the JSON forms covers whatever settings the serializer writes, so the preset must
    // change at least one of them from its default.
    EXPECT_NE(engine::toJson(edition->params), engine::toJson(engine::DevelopParams{}));
}

// The preset keeps its stored group "Looks" in the list while the tree files it under "Couleur"
// and labels it "Rendu signature": display names and stored names are separate.
TEST_F(PresetPanelTest, EmptyStoreShowsOnlyTheBuiltInEditPresetUnderCouleur) {
    const PresetPanel panneau;
    EXPECT_EQ(groupes(panneau), QStringList{QStringLiteral("Couleur")});
    EXPECT_EQ(lignes(panneau.arbreWidget()->topLevelItem(0)), QStringList{QStringLiteral("Rendu signature")});
    ASSERT_EQ(panneau.presetsAffiches().size(), 1u);
    EXPECT_EQ(panneau.presetsAffiches()[0].group, "Looks");
    EXPECT_EQ(panneau.arbreWidget()->objectName(), QStringLiteral("presetsArbre"));
}

// Presets with an empty group go to the user's group, and the ones saved here with a group name go
// to Couleur, even when that name matches another heading, as "Mon gris" shows.
TEST_F(PresetPanelTest, GroupsOrderLabelsAndTheStoredEditPreset) {
    ASSERT_EQ(classics::installer(PresetPanel::storeDir()).erreur, QString());
    enregistrer(preset("", "Zèbre"));
    enregistrer(preset("", "Abricot"));
    enregistrer(preset("Noir et blanc", "Mon gris"));  // named by no table: shown under Couleur
    enregistrer(preset("Studio", "Ardelune Edit", 1.0));  // a stored copy hides the built-in one
    const PresetPanel panneau;

    EXPECT_EQ(groupes(panneau), (QStringList{QStringLiteral("Couleur"), QStringLiteral("Noir et blanc"),
                                             QStringLiteral("Paramètres prédéfinis de l'utilisateur")}));
    const QStringList couleur = lignes(panneau.arbreWidget()->topLevelItem(0));
    EXPECT_TRUE(couleur.contains(QStringLiteral("Mon gris")));
    EXPECT_EQ(couleur.count(QStringLiteral("Rendu signature")), 1);
    const auto& affiches = panneau.presetsAffiches();
    EXPECT_EQ(std::count_if(affiches.begin(), affiches.end(), [](const auto& p) { return p.name == "Ardelune Edit"; }), 1);
    // A preset row stores its position in presetsAffiches() plus one, so 1 is removed before
    // indexing. The exposure of 1.0 proves that the row leads to the stored copy and not to the
    // built-in preset.
    EXPECT_DOUBLE_EQ(affiches[std::size_t(ligne(panneau, QStringLiteral("Rendu signature"))->data(0, Qt::UserRole).toInt() - 1)]
                         .params.exposure,
                     1.0);
    // The 2 are "Mon gris" and "Rendu signature"; the 28 others come from the installed classics.
    // Adding or moving a classic changes this count or the list checked just below.
    EXPECT_EQ(couleur.size(), 28 + 2);
    EXPECT_EQ(lignes(panneau.arbreWidget()->topLevelItem(1)),
              (QStringList{QStringLiteral("Argent classique"), QStringLiteral("Charbon profond"),
                           QStringLiteral("Platine ancien")}));
    EXPECT_EQ(lignes(panneau.arbreWidget()->topLevelItem(2)), (QStringList{QStringLiteral("Abricot"), QStringLiteral("Zèbre")}));
    for (const QTreeWidgetItem* groupe : {panneau.arbreWidget()->topLevelItem(0), panneau.arbreWidget()->topLevelItem(1)}) {
        const QStringList l = lignes(groupe);
        // Labels follow the locale's order, not the byte order, so accented names sort where a
        // French reader expects them. Starting at 1 compares each row with the one before it.
        for (int i = 1; i < l.size(); ++i) EXPECT_LE(QString::localeAwareCompare(l[i - 1], l[i]), 0) << l[i].toStdString();
    }
    EXPECT_EQ(ligne(panneau, QStringLiteral("Mon gris"))->toolTip(0),
              QStringLiteral("1 réglages fidèles, 0 approchés, 0 ignorés"));
    const QTreeWidgetItem* groupe = panneau.arbreWidget()->topLevelItem(1);
    EXPECT_FALSE(groupe->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(groupe->data(0, Qt::UserRole + 1).toString(), QStringLiteral("Noir et blanc"));
    // Because preset rows count from 1, 0 is free to mean "not a preset"; using it as an index
    // after subtracting 1 would be out of range.
    EXPECT_EQ(groupe->data(0, Qt::UserRole).toInt(), 0);
}

// Both presets carry a group name, so they land in Couleur and the user's group, left without
// presets, has no heading. Sorting by label must be stable: "Même" from A stays ahead of "Même"
// from B.
TEST_F(PresetPanelTest, EqualLabelsKeepStoreOrderAndEmptyGroupsGetNoRow) {
    enregistrer(preset("A", "Même", 0.1));
    enregistrer(preset("B", "Même", 0.2));
    const PresetPanel panneau;
    EXPECT_EQ(groupes(panneau), QStringList{QStringLiteral("Couleur")});
    const QTreeWidgetItem* couleur = panneau.arbreWidget()->topLevelItem(0);
    ASSERT_EQ(lignes(couleur), (QStringList{QStringLiteral("Même"), QStringLiteral("Même"), QStringLiteral("Rendu signature")}));
    const auto& liste = panneau.presetsAffiches();
    EXPECT_EQ(liste[std::size_t(couleur->child(0)->data(0, Qt::UserRole).toInt() - 1)].group, "A");
    EXPECT_EQ(liste[std::size_t(couleur->child(1)->data(0, Qt::UserRole).toInt() - 1)].group, "B");
}

TEST_F(PresetPanelTest, PresetWithoutEffectIsDisabledExplainedAndNeverChosen) {
    presets::LightroomPreset inerte;
    inerte.name = "Profil seul";
    inerte.report.approximated = {"Look/Name (profil Adobe Color non appliqué)"};
    // Checks the premise first: if the store stopped treating this preset as having no effect, the
    // failure would show here and not in the panel's checks.
    ASSERT_TRUE(presets::PresetStore::sansEffet(inerte));
    enregistrer(inerte);
    PresetPanel panneau;
    QTreeWidgetItem* item = ligne(panneau, QStringLiteral("Profil seul"));
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(item->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(item->toolTip(0), QStringLiteral("Sans effet dans Ardelune") + kNbsp +
                                    QStringLiteral(": Lightroom n'en appliquait qu'un profil absent de Ardelune"));
    QSignalSpy choisi(&panneau, &PresetPanel::presetChosen);
    // A disabled row would not receive a real click, so the signal is emitted by hand to check
    // that the panel's own handler refuses the row as well.
    emit panneau.arbreWidget()->itemClicked(item, 0);
    EXPECT_EQ(choisi.count(), 0);
    EXPECT_EQ(panneau.ligneIntensite(), nullptr);
}

TEST_F(PresetPanelTest, FoldingIsRememberedAcrossRebuildsAndRestarts) {
    enregistrer(preset("", "Perso"));
    // The setting lists the folded groups by key, not by displayed label; "@utilisateur" is the
    // key of the user's group.
    QStringList attendu{QStringLiteral("@utilisateur")};
    {
        PresetPanel panneau;
        QTreeWidgetItem* utilisateur = panneau.arbreWidget()->topLevelItem(1);
        ASSERT_TRUE(utilisateur->isExpanded());
        const int hauteurOuverte = panneau.arbreWidget()->sizeHint().height();
        emit panneau.arbreWidget()->itemClicked(utilisateur, 0);  // a group row's click folds it
        EXPECT_FALSE(utilisateur->isExpanded());
        // The height hint counts visible rows, so folding has to lower it at once.
        EXPECT_LT(panneau.arbreWidget()->sizeHint().height(), hauteurOuverte);
        EXPECT_EQ(QSettings().value(QStringLiteral("presets/groupesReplies")).toStringList(), attendu);

        // Stored as a plain text, which any write would turn into a list:
        // the rebuild only reads it.
        QSettings().setValue(QStringLiteral("presets/groupesReplies"), QStringLiteral("@utilisateur"));
        panneau.reload();
        EXPECT_FALSE(panneau.arbreWidget()->topLevelItem(1)->isExpanded());
        EXPECT_TRUE(panneau.arbreWidget()->topLevelItem(0)->isExpanded());
        EXPECT_EQ(QSettings().value(QStringLiteral("presets/groupesReplies")).typeId(), QMetaType::QString);
        // "autre" matches no group of this panel. Unfolding the user's group later must remove its
        // own key and leave this one, so the final list is exactly "autre".
        QSettings().setValue(QStringLiteral("presets/groupesReplies"),
                             QStringList{QStringLiteral("@utilisateur"), QStringLiteral("autre")});
    }
    // Stands for a restart: the first panel has been destroyed with its scope, so the folded state
    // can come only from the settings.
    PresetPanel relance;
    QTreeWidgetItem* utilisateur = relance.arbreWidget()->topLevelItem(1);
    EXPECT_FALSE(utilisateur->isExpanded());
    utilisateur->setExpanded(true);
    EXPECT_EQ(QSettings().value(QStringLiteral("presets/groupesReplies")).toStringList(), QStringList{QStringLiteral("autre")});
}

TEST_F(PresetPanelTest, HoverClickAndTheIntensityRow) {
    enregistrer(preset("", "Un", 0.7));
    enregistrer(preset("", "Deux", -0.3));
    PresetPanel panneau;
    QSignalSpy survol(&panneau, &PresetPanel::presetHovered);
    QSignalSpy finSurvol(&panneau, &PresetPanel::hoverEnded);
    QSignalSpy choisi(&panneau, &PresetPanel::presetChosen);
    QSignalSpy change(&panneau, &PresetPanel::intensiteChangee);
    QSignalSpy valide(&panneau, &PresetPanel::intensiteValidee);
    ArbreRepliable* arbre = panneau.arbreWidget();
    QTreeWidgetItem* un = ligne(panneau, QStringLiteral("Un"));
    QTreeWidgetItem* deux = ligne(panneau, QStringLiteral("Deux"));

    emit arbre->itemEntered(un, 0);
    ASSERT_EQ(survol.count(), 1);
    EXPECT_DOUBLE_EQ(survol[0][0].value<engine::DevelopParams>().exposure, 0.7);
    // Three different events end a preview, and the counter follows them: entering a group row
    // gives 1, leaving the panel gives 2, and entering the intensity row further down gives 3.
    emit arbre->itemEntered(arbre->topLevelItem(0), 0);
    EXPECT_EQ(finSurvol.count(), 1);
    QEvent sortie(QEvent::Leave);
    QCoreApplication::sendEvent(&panneau, &sortie);
    EXPECT_EQ(finSurvol.count(), 2);

    emit arbre->itemClicked(un, 0);
    ASSERT_EQ(choisi.count(), 1);
    EXPECT_DOUBLE_EQ(choisi[0][0].value<engine::DevelopParams>().exposure, 0.7);
    EXPECT_EQ(choisi[0][1].toString(), QStringLiteral("Un"));
    QTreeWidgetItem* intensite = panneau.ligneIntensite();
    ASSERT_NE(intensite, nullptr);
    EXPECT_EQ(intensite->parent(), un->parent());
    EXPECT_EQ(intensite->parent()->indexOfChild(intensite), un->parent()->indexOfChild(un) + 1);
    // An exact comparison, not a bit test: the row is enabled so that its slider works, but it can
    // be neither selected nor edited.
    EXPECT_EQ(intensite->flags(), Qt::ItemIsEnabled);
    emit arbre->itemEntered(intensite, 0);  // not a preset
    EXPECT_EQ(finSurvol.count(), 3);
    auto* curseur = qobject_cast<SliderRow*>(arbre->itemWidget(intensite, 0));
    ASSERT_NE(curseur, nullptr);
    EXPECT_EQ(curseur->objectName(), QStringLiteral("presetIntensite"));
    EXPECT_DOUBLE_EQ(curseur->value(), 100);
    EXPECT_EQ(curseur->toolTip(), QStringLiteral("Dose l'effet du preset, de 0 à 100") + kNbsp + QStringLiteral("%"));
    emit curseur->valueChanged(40);
    ASSERT_EQ(change.count(), 1);
    EXPECT_DOUBLE_EQ(change[0][0].toDouble(), 40);
    // editingFinished is emitted without a value, so the 35 reported by the panel must come from
    // the slider's current state. The 40 above was only a signal argument.
    curseur->setValue(35);
    emit curseur->editingFinished();
    ASSERT_EQ(valide.count(), 1);
    EXPECT_DOUBLE_EQ(valide[0][0].toDouble(), 35);

    // One intensity row at a time, gone on masquer, reload and effacerSelection.
    const int lignesAvant = un->parent()->childCount();
    emit arbre->itemClicked(deux, 0);
    EXPECT_EQ(un->parent()->childCount(), lignesAvant);
    EXPECT_EQ(panneau.ligneIntensite()->parent()->indexOfChild(panneau.ligneIntensite()),
              deux->parent()->indexOfChild(deux) + 1);
    QPointer<SliderRow> ancien(qobject_cast<SliderRow*>(arbre->itemWidget(panneau.ligneIntensite(), 0)));
    panneau.masquerIntensite();
    EXPECT_EQ(panneau.ligneIntensite(), nullptr);
    EXPECT_EQ(deux->parent()->childCount(), lignesAvant - 1);
    // A slider released with deleteLater() survives until its deferred deletion is delivered. No
    // event loop is running here, so the test delivers it by hand before checking that the widget
    // is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ancien.isNull());

    emit arbre->itemClicked(deux, 0);
    panneau.reload();
    EXPECT_EQ(panneau.ligneIntensite(), nullptr);

    // The row is looked up again by label because reload() may have replaced the items that `un`
    // and `deux` point to.
    emit arbre->itemClicked(ligne(panneau, QStringLiteral("Deux")), 0);
    arbre->setCurrentItem(ligne(panneau, QStringLiteral("Deux")));
    // Changing the current row normally starts a preview, so clearing it must be silent: the sum
    // of the three counters may not move. The tree's signals must also be unblocked again
    // afterwards, or later clicks would be lost.
    const int signaux = survol.count() + finSurvol.count() + choisi.count();
    panneau.effacerSelection();
    EXPECT_EQ(panneau.ligneIntensite(), nullptr);
    EXPECT_EQ(arbre->currentItem(), nullptr);
    EXPECT_TRUE(arbre->selectedItems().isEmpty());
    EXPECT_FALSE(arbre->signalsBlocked());
    EXPECT_EQ(survol.count() + finSurvol.count() + choisi.count(), signaux);
}

TEST_F(PresetPanelTest, KeyboardChoosesPresetsOnlyAndPreviewsTheCurrentRow) {
    enregistrer(preset("", "Clavier", 0.4));
    QScrollArea colonne;
    // Allocated with new because setWidget() gives ownership to the scroll area, which deletes the
    // panel.
    auto* panneau = new PresetPanel;
    colonne.setWidget(panneau);
    colonne.setWidgetResizable(true);
    colonne.resize(300, 400);
    colonne.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&colonne));
    QSignalSpy choisi(panneau, &PresetPanel::presetChosen);
    QSignalSpy survol(panneau, &PresetPanel::presetHovered);
    ArbreRepliable* arbre = panneau->arbreWidget();
    arbre->setFocus();
    colonne.activateWindow();
    QApplication::setActiveWindow(&colonne);
    // Focus reaches the tree only once the window system has activated the window, so the test
    // waits for it before sending keys.
    ASSERT_TRUE(arl_attente::attendreQue([&] { return arbre->hasFocus(); }));

    QTreeWidgetItem* groupe = arbre->topLevelItem(1);
    arbre->setCurrentItem(groupe);
    const bool ouvert = groupe->isExpanded();
    // On a group row, Return must neither choose anything nor fold the group, unlike a mouse
    // click, which folds it.
    QTest::keyClick(arbre, Qt::Key_Return);
    EXPECT_EQ(choisi.count(), 0);
    EXPECT_EQ(groupe->isExpanded(), ouvert);

    const int survolsAvant = survol.count();
    arbre->setCurrentItem(ligne(*panneau, QStringLiteral("Clavier")));
    ASSERT_EQ(survol.count(), survolsAvant + 1);  // keyboard navigation previews
    EXPECT_DOUBLE_EQ(survol.last()[0].value<engine::DevelopParams>().exposure, 0.4);
    // Key_Enter is the keypad key, distinct from Key_Return used above, so the panel has to handle
    // it as well.
    QTest::keyClick(arbre, Qt::Key_Enter);
    ASSERT_EQ(choisi.count(), 1);
    EXPECT_EQ(choisi[0][1].toString(), QStringLiteral("Clavier"));
    EXPECT_NE(panneau->ligneIntensite(), nullptr);
}

TEST_F(PresetPanelTest, WheelPreviewsTheRowUnderThePointerAndFocusLossEndsTheHover) {
    enregistrer(preset("", "Sous le pointeur", 0.9));
    PresetPanel panneau;
    panneau.resize(300, 300);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    ArbreRepliable* arbre = panneau.arbreWidget();
    QSignalSpy survol(&panneau, &PresetPanel::presetHovered);
    QSignalSpy finSurvol(&panneau, &PresetPanel::hoverEnded);

    const QPoint centre = arbre->visualItemRect(ligne(panneau, QStringLiteral("Sous le pointeur"))).center();
    QCursor::setPos(arbre->viewport()->mapToGlobal(centre));
    // Some platforms do not let a program move the pointer. The row under the wheel is found from
    // the pointer's position, so the test is skipped there instead of failing.
    if (arbre->viewport()->mapFromGlobal(QCursor::pos()) != centre) GTEST_SKIP() << "no pointer to place here";
    QCoreApplication::processEvents();  // the pointer's own move may hover the row
    survol.clear();
    // An angle delta of -120 is one ordinary wheel notch downwards. The event must stay
    // unaccepted, since Qt passes only ignored wheel events on to the parent that scrolls.
    QWheelEvent roue(QPointF(centre), QPointF(arbre->viewport()->mapToGlobal(centre)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(arbre->viewport(), &roue);
    EXPECT_FALSE(roue.isAccepted());  // the column's scroll area scrolls
    ASSERT_TRUE(arl_attente::attendreQue([&] { return survol.count() >= 1; }));
    EXPECT_DOUBLE_EQ(survol.last()[0].value<engine::DevelopParams>().exposure, 0.9);

    // Losing focus ends the preview only when the mouse is outside the panel: under the mouse 0
    // signals are expected, otherwise 1. Qt normally keeps WA_UnderMouse up to date itself;
    // setting it by hand fixes each case whatever the real pointer does.
    const struct {
        bool sousLaSouris;
        int finsAttendues;
    } cas[] = {{true, 0}, {false, 1}};
    for (const auto& c : cas) {
        finSurvol.clear();
        panneau.setAttribute(Qt::WA_UnderMouse, c.sousLaSouris);
        QFocusEvent perte(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(arbre, &perte);
        EXPECT_EQ(finSurvol.count(), c.finsAttendues) << c.sousLaSouris;
    }
}

TEST_F(PresetPanelTest, ContextMenuGuardsClassicsAndNeedsAnOpenPhoto) {
    ASSERT_EQ(classics::installer(PresetPanel::storeDir()).erreur, QString());
    enregistrer(preset("", "Perso"));
    PresetPanel panneau;
    panneau.resize(300, 1200);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    ArbreRepliable* arbre = panneau.arbreWidget();
    // Opens the menu on the given row and reports whether the update action is enabled, then
    // closes the menu without choosing. An empty result means that the menu or the action was not
    // found, which the caller tells apart from a disabled action.
    const auto etatMiseAJour = [&](const QString& texte) {
        std::optional<bool> actif;
        Repondeur repondeur;
        repondeur.reponses.push_back([&](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (menu == nullptr) return;
            if (auto* a = menu->findChild<QAction*>(QStringLiteral("presetMettreAJour"))) actif = a->isEnabled();
            menu->close();
        });
        const QRect r = arbre->visualItemRect(ligne(panneau, texte));
        emit arbre->customContextMenuRequested(r.center());
        return actif;
    };
    const struct {
        const char* libelle;
        bool photoOuverte;
        bool attendu;
    } cas[] = {
        {"Argent classique", true, false},  // a classic
        {"Rendu signature", true, false},   // the built-in edit preset
        {"Perso", true, true},
        {"Perso", false, false},            // no photo open
    };
    for (const auto& c : cas) {
        // An empty function stands for "no photo open". Both branches of the conditional need one
        // common type, hence the explicit std::function around the lambda.
        panneau.fournisseurReglages = c.photoOuverte ? std::function([] { return std::optional(engine::DevelopParams{}); })
                                                     : std::function<std::optional<engine::DevelopParams>()>();
        const std::optional<bool> actif = etatMiseAJour(QString::fromUtf8(c.libelle));
        ASSERT_TRUE(actif.has_value()) << c.libelle;
        EXPECT_EQ(*actif, c.attendu) << c.libelle << " " << c.photoOuverte;
    }
}

TEST_F(PresetPanelTest, UpdateWritesTheCurrentSettingsAndReportsAFailure) {
    enregistrer(preset("", "Perso", 0.5));
    PresetPanel panneau;
    panneau.resize(300, 600);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    engine::DevelopParams actuels;
    actuels.exposure = -1.25;
    // `actuels` is captured by reference, so changing its exposure later in the test changes what
    // the panel receives without installing the function again.
    panneau.fournisseurReglages = [&] { return std::optional(actuels); };
    QSignalSpy finSurvol(&panneau, &PresetPanel::hoverEnded);

    // Queues the menu choice first, then the answers for the dialogs that follow it. The emit
    // returns once these are closed, so results can be read straight afterwards.
    const auto mettreAJour = [&](std::deque<Repondeur::Reponse> suite) {
        Repondeur repondeur;
        repondeur.reponses.push_back([](QWidget* w) { choisir(w, "presetMettreAJour"); });
        for (auto& r : suite) repondeur.reponses.push_back(std::move(r));
        emit panneau.arbreWidget()->customContextMenuRequested(
            panneau.arbreWidget()->visualItemRect(ligne(panneau, QStringLiteral("Perso"))).center());
        EXPECT_TRUE(repondeur.reponses.empty());
    };

    QString question;
    mettreAJour({[&](QWidget* w) {
        auto* boite = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(boite, nullptr);
        question = boite->text();
        // Cancel is the default button, so pressing Return by reflex does not overwrite the
        // preset.
        EXPECT_EQ(boite->defaultButton(), boite->button(QMessageBox::Cancel));
        boite->button(QMessageBox::Yes)->click();
    }});
    EXPECT_GE(finSurvol.count(), 1);
    EXPECT_EQ(question, QStringLiteral("Remplacer les réglages de «\u00a0Perso\u00a0»") + kNbsp +
                            QStringLiteral("? Les photos déjà retouchées restent inchangées."));
    const auto relus = magasin().loadAll();
    // One preset remains: the update replaces the saved one and adds no second. Its conversion
    // report is kept while its settings change from 0.5 to -1.25.
    ASSERT_EQ(relus.size(), 1u);
    EXPECT_DOUBLE_EQ(relus[0].params.exposure, -1.25);
    EXPECT_EQ(relus[0].report.mapped, std::vector<std::string>{"Exposure2012"});
    // Reloaded: the panel shows the new settings.
    const auto& affiches = panneau.presetsAffiches();
    EXPECT_TRUE(std::any_of(affiches.begin(), affiches.end(), [](const auto& p) { return p.params.exposure == -1.25; }));

    // Cancel writes nothing.
    actuels.exposure = 2;
    mettreAJour({[](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Cancel)->click(); }});
    // The current exposure is 2, so still reading -1.25 from the store proves that nothing was
    // saved after Cancel.
    EXPECT_DOUBLE_EQ(magasin().loadAll()[0].params.exposure, -1.25);

    // A store that cannot be written: the warning carries its text, the tree stays.
    ASSERT_TRUE(QDir(PresetPanel::storeDir()).removeRecursively());
    // An ordinary file now occupies the directory's path, so the store can neither create its
    // directory nor write a preset in it.
    QFile bouchon(PresetPanel::storeDir());
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    // Kept only to compare addresses: finding the same item afterwards shows that a failed update
    // did not rebuild the tree.
    const QTreeWidgetItem* avant = panneau.arbreWidget()->topLevelItem(0);
    QString titre, message;
    // Two dialogs are expected in this order: the confirmation, answered Yes, then the warning
    // about the failed save.
    mettreAJour({[](QWidget* w) { qobject_cast<QMessageBox*>(w)->button(QMessageBox::Yes)->click(); },
                 [&](QWidget* w) {
                     auto* boite = qobject_cast<QMessageBox*>(w);
                     ASSERT_NE(boite, nullptr);
                     titre = boite->windowTitle();
                     message = boite->text();
                     boite->button(QMessageBox::Ok)->click();
                 }});
    EXPECT_EQ(titre, QStringLiteral("Preset non enregistré"));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(panneau.arbreWidget()->topLevelItem(0), avant);
}

// The detailed text has three fixed sections, and an empty one reads "Aucun" instead of being left
// out. "Approché" has two approximations, so that section gets two lines and the introductory
// sentence changes.
TEST_F(PresetPanelTest, CompatibilityReportListsEachSettingOrAucun) {
    presets::LightroomPreset approche = preset("", "Approché");
    approche.report.approximated = {"Clarity2012 (approché)", "Texture"};
    enregistrer(approche);
    enregistrer(preset("", "Fidèle"));
    PresetPanel panneau;
    panneau.resize(300, 600);
    panneau.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panneau));
    const struct {
        const char* libelle;
        const char* informatif;
        const char* detail;
    } cas[] = {
        {"Fidèle", "Aucun écart de conversion signalé pour ce preset.",
         "Réglages repris\nExposure2012\n\nApproximations\nAucun\n\nNon repris ou sans effet\nAucun"},
        {"Approché",
         "Certains réglages utilisent une approximation ou ne sont pas repris. Le rendu peut différer de Lightroom.",
         "Réglages repris\nExposure2012\n\nApproximations\nClarity2012 (approché)\nTexture\n\nNon repris ou sans effet\nAucun"},
    };
    for (const auto& c : cas) {
        QString titre, texte, informatif, detail;
        Repondeur repondeur;
        repondeur.reponses.push_back([](QWidget* w) { choisir(w, "presetCompatibilite"); });
        repondeur.reponses.push_back([&](QWidget* w) {
            auto* boite = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(boite, nullptr);
            titre = boite->windowTitle();
            texte = boite->text();
            informatif = boite->informativeText();
            detail = boite->detailedText();
            boite->accept();
        });
        emit panneau.arbreWidget()->customContextMenuRequested(
            panneau.arbreWidget()->visualItemRect(ligne(panneau, QString::fromUtf8(c.libelle))).center());
        EXPECT_EQ(titre, QStringLiteral("Compatibilité Lightroom"));
        EXPECT_EQ(texte, QString::fromUtf8(c.libelle));
        EXPECT_EQ(informatif, QString::fromUtf8(c.informatif));
        EXPECT_EQ(detail, QString::fromUtf8(c.detail));
    }
}

TEST_F(PresetPanelTest, TreeHeightFollowsItsRowsAndItsStyleFollowsTheTheme) {
    enregistrer(preset("", "Un"));
    enregistrer(preset("", "Deux"));
    PresetPanel panneau;
    ArbreRepliable* arbre = panneau.arbreWidget();
    // Two groups and three presets, all open: five rows of one height.
    const int ligneHauteur = arbre->hauteurContenu() / 5;
    EXPECT_GT(ligneHauteur, 10);
    EXPECT_EQ(arbre->hauteurContenu(), 5 * ligneHauteur);
    arbre->topLevelItem(0)->setExpanded(false);
    // Folding Couleur removes its single preset: 5 - 1 = 4 rows. Hiding the user's group then
    // removes its heading and two presets: 4 - 3 = 1.
    EXPECT_EQ(arbre->hauteurContenu(), 4 * ligneHauteur);
    arbre->topLevelItem(1)->setHidden(true);
    EXPECT_EQ(arbre->hauteurContenu(), ligneHauteur);
    EXPECT_EQ(arbre->sizeHint().height(), arbre->hauteurContenu() + arbre->contentsMargins().top() +
                                              arbre->contentsMargins().bottom());

    const struct {
        int theme;
        const char* survol;
    } cas[] = {{0, "rgba(255,255,255,0.05)"}, {1, "rgba(255, 255, 255, 0.059)"}, {2, "rgba(0, 0, 0, 0.059)"}};
    for (const auto& c : cas) {
        // The style sheet is built from the global theme at the time of the call, so the theme is
        // set before each call and put back to 0 after the loop.
        theme::detail::gTheme = c.theme;
        const QString feuille = feuilleArbreRepliable();
        EXPECT_TRUE(feuille.contains(QStringLiteral("QTreeWidget::item:hover{background:%1;border-radius:6px;}")
                                         .arg(QString::fromLatin1(c.survol))))
            << feuille.toStdString();
    }
    theme::detail::gTheme = 0;
    // This rule selects the tree by its object name, so renaming "presetsArbre" would stop it from
    // applying.
    EXPECT_TRUE(arbre->styleSheet().endsWith(QStringLiteral("QTreeWidget#presetsArbre > QWidget#qt_scrollarea_viewport"
                                                            "{background:transparent;}")));
}

TEST_F(PresetPanelTest, ImportDialogAcceptedReloadsTheTree) {
    const QString source = maison_.path() + QStringLiteral("/xmp");
    ASSERT_TRUE(QDir().mkpath(source));
    // The sample is copied alone into a fresh folder so that the scan finds one preset and the
    // counts below can be exact.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ARL_TESTDATA_DIR "/presets/xmp/peva3_Exposure +0.30.xmp"),
                            source + QStringLiteral("/Exposure.xmp")));
    PresetPanel panneau;
    const std::size_t avant = panneau.presetsAffiches().size();
    Repondeur repondeur;
    repondeur.reponses.push_back([&](QWidget* w) {
        auto* dialogue = qobject_cast<PresetImportDialog*>(w);
        ASSERT_NE(dialogue, nullptr);
        dialogue->scanFolder(source);
        dialogue->importChecked();
    });
    panneau.ouvrirImport();
    EXPECT_TRUE(repondeur.reponses.empty());
    // The panel goes from 1 preset, the built-in one, to 2. The store holds just the imported one,
    // because the built-in preset is displayed without being saved.
    EXPECT_EQ(panneau.presetsAffiches().size(), avant + 1);
    EXPECT_EQ(magasin().loadAll().size(), 1u);
}

}  // namespace
}  // namespace vantorel::panneau_presets_test
