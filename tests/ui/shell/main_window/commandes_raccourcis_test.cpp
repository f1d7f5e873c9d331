// The shortcut-bearing actions offscreen: the "raccourcis/<object name or
// text>" values and the "defautRaccourci" mark, the display order of
// actionsRaccourcis, the view shortcuts reaching the grid toolbar, and the
// time a shortcut takes to reach its action; the develop view's keys as
// commands whose changed shortcut reaches the view.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "ui/shell/controleur_menus.h"
#include "tests/ui/shell/main_window/commandes_acces.h"

#include "ui/develop/develop_view.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/shell/commands/cle_raccourci.h"
#include "ui/shell/commands/command_registry.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include "tests/support/attente_evenements.h"

namespace vantorel {
namespace {

using CTR = CommandesTestAccess;

// SetUp calls this first because a widget needs a living QApplication and a default-constructed
// QSettings takes its location from the application's names.
QApplication& raccourcisApplication() { return testsfenetre::application(); }

// The parent owns the action, but parenting does not put it in the widget's actions(); a test that
// presses the key must also call addAction. An empty `touche` leaves the action without a
// shortcut, and an empty `nom` makes its settings key fall back to the text.
QAction* raccAction(QObject* parent, const QString& texte, const QString& touche, const QString& nom = QString()) {
    auto* a = new QAction(texte, parent);
    if (!touche.isEmpty()) a->setShortcut(QKeySequence(touche, QKeySequence::PortableText));
    if (!nom.isEmpty()) a->setObjectName(nom);
    return a;
}

class RaccourcisTest : public ::testing::Test {
protected:
    // The settings outlive a window, so each test starts from an empty store. The flag has to be
    // written after clear(), which would remove it.
    void SetUp() override {
        raccourcisApplication();
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    }
    // A "raccourcis/" value left behind would be read by the next window that is constructed, in
    // whatever test builds it.
    void TearDown() override { QSettings().clear(); }
};

TEST_F(RaccourcisTest, KeyIsTheObjectNameElseTheTextWithoutAmpersands) {
    QAction nomme(QStringLiteral("&Texte"));
    nomme.setObjectName(QStringLiteral("actionNommee"));
    // Qt shows "&&" as one literal ampersand, yet the key drops both characters. The spaces on
    // either side of them remain, hence the double space in the expected key.
    QAction texte(QStringLiteral(" &Zoom && avant "));
    EXPECT_EQ(cleRaccourci(&nomme), QStringLiteral("actionNommee"));
    EXPECT_EQ(cleRaccourci(&texte), QStringLiteral(" Zoom  avant "));  // not trimmed
    EXPECT_EQ(cleRaccourci(nullptr), QString());
}

TEST_F(RaccourcisTest, StoredValuesReplaceShortcutsAndDefaultsAreRecordedOnce) {
    MainWindow f;
    QAction* nommee =
        raccAction(&f, QStringLiteral("Exporter"), QStringLiteral("Ctrl+E"), QStringLiteral("actionExporter"));
    QAction* vide = raccAction(&f, QStringLiteral("Imprimer"), QStringLiteral("Ctrl+P"));
    // Both texts give the key "Jumelle" once the ampersand is removed, so one stored value changes
    // the two actions while each records its own default.
    QAction* jumelle1 = raccAction(&f, QStringLiteral("&Jumelle"), QStringLiteral("Ctrl+J"));
    QAction* jumelle2 = raccAction(&f, QStringLiteral("Jumelle"), QStringLiteral("Ctrl+Shift+J"));
    // Without a built-in shortcut an action does not take part: the value stored for "Nue" is
    // ignored and no default is recorded.
    QAction* sansTouche = raccAction(&f, QStringLiteral("Nue"), QString());
    QAction* sansTexte = raccAction(&f, QString(), QStringLiteral("Ctrl+9"), QStringLiteral("actionMuette"));
    QAction* libre = raccAction(&f, QStringLiteral("Libre"), QStringLiteral("Ctrl+L"));
    QSettings s;
    s.setValue(QStringLiteral("raccourcis/actionExporter"), QStringLiteral("Ctrl+Shift+X"));
    s.setValue(QStringLiteral("raccourcis/Exporter"), QStringLiteral("Ctrl+Alt+1"));  // text key: not this action's
    // An empty value differs from a missing one: here the shortcut is removed, whereas "Libre",
    // which has no stored key, keeps Ctrl+L.
    s.setValue(QStringLiteral("raccourcis/Imprimer"), QString());
    s.setValue(QStringLiteral("raccourcis/Jumelle"), QStringLiteral("Alt+J"));
    s.setValue(QStringLiteral("raccourcis/Nue"), QStringLiteral("Ctrl+U"));
    s.setValue(QStringLiteral("raccourcis/actionMuette"), QStringLiteral("Ctrl+M"));
    s.sync();

    // The actions above were created after the window's constructor had applied the stored values,
    // so the pass is run again by hand.
    f.menus().appliquerRaccourcisPersonnalises();
    // The default is recorded for "Libre" too, although nothing replaces its shortcut.
    // "actionMuette" has a shortcut and a stored value but no text, and is left as it was.
    const struct {
        QAction* action;
        const char* raccourci;
        const char* defaut;  // null: no property
    } cas[] = {
        {nommee, "Ctrl+Shift+X", "Ctrl+E"}, {vide, "", "Ctrl+P"},          {jumelle1, "Alt+J", "Ctrl+J"},
        {jumelle2, "Alt+J", "Ctrl+Shift+J"}, {sansTouche, "", nullptr},      {sansTexte, "Ctrl+9", nullptr},
        {libre, "Ctrl+L", "Ctrl+L"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.action->text().toStdString() + " / " + c.action->objectName().toStdString());
        EXPECT_EQ(c.action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(c.raccourci));
        // toString() gives an empty string for a missing property as well as for an empty one, so
        // absence is tested with isValid().
        if (c.defaut == nullptr)
            EXPECT_FALSE(c.action->property("defautRaccourci").isValid());
        else
            EXPECT_EQ(c.action->property("defautRaccourci").toString(), QString::fromLatin1(c.defaut));
    }

    // The object name holds when the text changes with the language.
    nommee->setText(QStringLiteral("Export"));
    nommee->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    s.setValue(QStringLiteral("raccourcis/actionExporter"), QStringLiteral("Ctrl+Shift+Y"));
    s.sync();
    f.menus().appliquerRaccourcisPersonnalises();
    EXPECT_EQ(nommee->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
    EXPECT_EQ(nommee->property("defautRaccourci").toString(), QStringLiteral("Ctrl+E"));  // first default kept

    // Cleared by an empty value, still shortcut-bearing.
    EXPECT_TRUE(f.menus().actionsRaccourcis().contains(vide));
    // "Nue" has neither a shortcut nor a recorded default. The next one has Ctrl+9 but no text,
    // which is enough to leave it out.
    EXPECT_FALSE(f.menus().actionsRaccourcis().contains(sansTouche));
    EXPECT_FALSE(f.menus().actionsRaccourcis().contains(sansTexte));
}

TEST_F(RaccourcisTest, TheWindowsOwnActionsTakeTheirStoredValuesAtConstruction) {
    // The value must be stored before the window exists, since this test never calls
    // appliquerRaccourcisPersonnalises itself.
    QSettings().setValue(QStringLiteral("raccourcis/Pivoter à droite"), QStringLiteral("Ctrl+R"));
    MainWindow f;
    QAction* pivoter = nullptr;
    for (QAction* a : f.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Pivoter à droite")) pivoter = a;
    ASSERT_NE(pivoter, nullptr);
    EXPECT_EQ(pivoter->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(pivoter->property("defautRaccourci").toString(), QStringLiteral("Ctrl+Shift+Right"));
}

// The order follows code units, not the alphabet of a language: B (66), Z (90), a (97), É (201).
// "&Bleu" is compared without its ampersand.
TEST_F(RaccourcisTest, ActionsRaccourcisSortByUtf16TextAndKeepOnlyShortcutBearingOnes) {
    MainWindow f;
    QAction* z = raccAction(&f, QStringLiteral("Zoom"), QStringLiteral("Ctrl+Shift+F1"));
    QAction* a = raccAction(&f, QStringLiteral("abricot"), QStringLiteral("Ctrl+Shift+F2"));
    QAction* e = raccAction(&f, QStringLiteral("Élan"), QStringLiteral("Ctrl+Shift+F3"));
    QAction* b = raccAction(&f, QStringLiteral("&Bleu"), QString());
    // Sets by hand the state that an empty stored value leaves: no shortcut, but a recorded
    // default. "Aucun" has neither and must be missing from the list.
    b->setProperty("defautRaccourci", QStringLiteral("Ctrl+B"));  // cleared by the user
    QAction* aucun = raccAction(&f, QStringLiteral("Aucun"), QString());
    const QList<QAction*> liste = f.menus().actionsRaccourcis();
    QList<QAction*> notres;
    // The list also holds the window's own actions; picking ours out of it keeps their relative
    // order.
    for (QAction* x : liste)
        if (x == z || x == a || x == e || x == b || x == aucun) notres << x;
    EXPECT_EQ(notres, (QList<QAction*>{b, z, a, e}));
    // Checks neighbours over the whole list, the window's own actions included. Equal texts are
    // allowed, hence LE rather than LT.
    for (int i = 1; i < liste.size(); ++i) {
        QString avant = liste.at(i - 1)->text(), apres = liste.at(i)->text();
        avant.remove(QLatin1Char('&'));
        apres.remove(QLatin1Char('&'));
        EXPECT_LE(QString::compare(avant, apres), 0) << avant.toStdString() << " / " << apres.toStdString();
    }
}

TEST_F(RaccourcisTest, ViewShortcutsReachTheGridToolbarWhenTheyChange) {
    MainWindow f;
    GridToolbar* barre = CTR::barre(f);
    ASSERT_NE(barre, nullptr);
    QAction* vues[4];
    // The test's actions take the four view slots before brancherVues is called, so that the later
    // changes come from them. They start without a shortcut.
    for (int i = 0; i < 4; ++i) {
        vues[i] = raccAction(&f, GridToolbar::libelleVue(GridToolbar::Vue(i)), QString());
        CTR::vue(f, i, vues[i]);
    }
    CTR::brancherVues(f);
    vues[2]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));
    // The tooltip carries the platform's own spelling of the keys, so the expected text is built
    // with NativeText instead of being written out.
    const QString natif = QKeySequence(QStringLiteral("Ctrl+Alt+C")).toString(QKeySequence::NativeText);
    EXPECT_TRUE(barre->boutonVue(GridToolbar::Vue::Comparer)->toolTip().contains(natif))
        << barre->boutonVue(GridToolbar::Vue::Comparer)->toolTip().toStdString();
    // Slot 2 is Comparer and slot 3 is Detail: a change to one must not show up on the other's
    // button.
    EXPECT_FALSE(barre->boutonVue(GridToolbar::Vue::Detail)->toolTip().contains(natif));
    vues[3]->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    EXPECT_TRUE(barre->boutonVue(GridToolbar::Vue::Detail)
                    ->toolTip()
                    .contains(QKeySequence(QStringLiteral("Ctrl+Alt+D")).toString(QKeySequence::NativeText)));
}

// Figure (taken on a loaded machine): from the key press to the action's
// handler, through the window's shortcut map and the speed-edit filter.
TEST_F(RaccourcisTest, AShortcutReachesItsActionWithinOneFrame) {
    MainWindow f;
    QAction* cible = raccAction(&f, QStringLiteral("Cible"), QStringLiteral("Ctrl+Shift+F12"));
    cible->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action is added to a widget; being a child of the window is
    // not enough.
    f.addAction(cible);
    QElapsedTimer chrono;
    std::vector<qint64> durees;
    QObject::connect(cible, &QAction::triggered, &f, [&] { durees.push_back(chrono.nsecsElapsed()); });
    f.show();
    QApplication::setActiveWindow(&f);
    // A shortcut with the window context fires only while its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (int i = 0; i < 40; ++i) {
        // Restarted for each press, so a duration covers one press and not the sum of them.
        chrono.start();
        QTest::keyClick(&f, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Exactly one trigger per press; a lost or doubled one would also make the index used for the
    // median wrong.
    ASSERT_EQ(durees.size(), 40u);
    std::sort(durees.begin(), durees.end());
    std::printf("[mesure] raccourci -> action : mediane %.3f ms, max %.3f ms (machine chargee)\n",
                durees[20] / 1e6, durees.back() / 1e6);
    // The durations are in nanoseconds, so the limit is 16 ms, about one frame at 60 Hz. The
    // median is tested and the maximum only printed, so one slow press does not fail the test.
    EXPECT_LT(durees[20], 16'000'000);
}

TEST_F(RaccourcisTest, AChangedShortcutReachesTheDevelopCommandAndTheOldKeyNoLonger) {
    MainWindow f;
    CommandRegistry* registre = f.registreCommandes();
    DevelopView* vue = f.vueDeveloppement();
    ASSERT_NE(registre, nullptr);
    ASSERT_NE(vue, nullptr);
    const CommandRegistry::Command* retour = registre->find(QStringLiteral("developpement.retour-grille"));
    ASSERT_NE(retour, nullptr);
    EXPECT_EQ(retour->category, QStringLiteral("Développement"));
    EXPECT_EQ(retour->defaultShortcut, QKeySequence(Qt::Key_G));
    ASSERT_NE(registre->find(QStringLiteral("developpement.remplissage-generatif")), nullptr);

    // The spy counts over the whole test: 1 after G, still 1 after the replaced G, 2 after L.
    QSignalSpy retours(vue, &DevelopView::backRequested);
    QTest::keyClick(vue, Qt::Key_G);
    EXPECT_EQ(retours.count(), 1);

    ASSERT_TRUE(registre->setShortcut(QStringLiteral("developpement.retour-grille"), QKeySequence(Qt::Key_L)));
    QTest::keyClick(vue, Qt::Key_G);
    EXPECT_EQ(retours.count(), 1);  // the old key does nothing any more
    QTest::keyClick(vue, Qt::Key_L);
    EXPECT_EQ(retours.count(), 2);

    // Stored, the changed key comes back with the next window.
    registre->saveOverrides();
    // Built after saveOverrides, because the stored shortcuts are read during construction. It has
    // its own develop view, hence the second spy.
    MainWindow suivante;
    QSignalSpy retoursSuivants(suivante.vueDeveloppement(), &DevelopView::backRequested);
    QTest::keyClick(suivante.vueDeveloppement(), Qt::Key_L);
    EXPECT_EQ(retoursSuivants.count(), 1);
}

} // namespace
} // namespace vantorel
