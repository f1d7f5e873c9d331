/*
 * Checks the accessible interface given to checkable buttons in place of Qt's own: which widgets
 * receive it, what role, name and state it reports, and what its actions do to the button. The
 * fixture installs it on the shared application before each test. Qt keeps one interface per
 * object once it has been asked for, so the order in which a button gets its text, becomes
 * checkable and is polished decides which interface a query returns. The tests therefore query
 * before and after show(), or polish the button first.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "ui/shell/commands/boutons_cochables.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>

#include <typeinfo>

namespace {

QAccessibleInterface* interfaceBc(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// Recognises the interface by its run-time type name, which contains the class name even when
// mangled, so the class itself need not be visible here. If that class is renamed, this string
// must follow, or the negative checks would hold without proving anything.
bool estCochable(QAccessibleInterface* i) {
    return i && std::string(typeid(*i).name()).find("BoutonCochable") != std::string::npos;
}

} // namespace

class BoutonsCochablesTest : public arl_commandes::CommandesTest {
protected:
    void SetUp() override {
        CommandesTest::SetUp();
        vantorel::accessibilite::installerBoutonsCochables();
        // The second call checks that installing again changes nothing; the setup also repeats for
        // every test in the same process.
        vantorel::accessibilite::installerBoutonsCochables();
    }
};

TEST_F(BoutonsCochablesTest, OnlyCheckableButtonsWithoutMenuAreTaken) {
    QWidget fenetre;
    auto* simple = new QPushButton("Ok", &fenetre);
    auto* outilMenu = new QToolButton(&fenetre);
    outilMenu->setCheckable(true);
    QMenu menu;
    // setMenu() does not take ownership, so one menu on the stack can serve both buttons.
    outilMenu->setMenu(&menu);
    auto* poussoirMenu = new QPushButton("Plus", &fenetre);
    poussoirMenu->setCheckable(true);
    poussoirMenu->setMenu(&menu);
    auto* bascule = new QPushButton("Filtre", &fenetre);
    bascule->setCheckable(true);
    auto* radio = new QRadioButton("Un", &fenetre);
    EXPECT_FALSE(estCochable(interfaceBc(simple)));
    EXPECT_EQ(interfaceBc(simple)->role(), QAccessible::Button);
    EXPECT_FALSE(estCochable(interfaceBc(outilMenu)));
    EXPECT_FALSE(estCochable(interfaceBc(poussoirMenu)));
    // QRadioButton makes itself checkable in its constructor, so it has the new interface before
    // the window is shown, unlike the push button below.
    EXPECT_TRUE(estCochable(interfaceBc(radio)));
    EXPECT_FALSE(estCochable(interfaceBc(&fenetre)));
    // Given its text before it became checkable, the button already has Qt's
    // interface; polishing (at the first show) hands it over.
    EXPECT_FALSE(estCochable(interfaceBc(bascule)));
    fenetre.show();
    EXPECT_TRUE(estCochable(interfaceBc(bascule)));
    EXPECT_EQ(interfaceBc(bascule)->role(), QAccessible::CheckBox);
    EXPECT_FALSE(estCochable(interfaceBc(simple)));
}

TEST_F(BoutonsCochablesTest, RolesStatesAndNames) {
    QWidget fenetre;
    auto* a = new QPushButton("&&Co", &fenetre);
    auto* b = new QPushButton("&Grille", &fenetre);
    auto* c = new QCheckBox("Fin&", &fenetre);
    auto* radio = new QRadioButton("&Un", &fenetre);
    a->setCheckable(true);
    b->setCheckable(true);
    fenetre.show();
    // The role is worked out at each query: an exclusive button reads as a radio button, and goes
    // back to a check box when the property is cleared.
    a->setAutoExclusive(true);
    EXPECT_EQ(interfaceBc(a)->role(), QAccessible::RadioButton);
    a->setAutoExclusive(false);
    EXPECT_EQ(interfaceBc(a)->role(), QAccessible::CheckBox);
    EXPECT_EQ(interfaceBc(radio)->role(), QAccessible::RadioButton);
    EXPECT_EQ(interfaceBc(c)->role(), QAccessible::CheckBox);

    // "&&" stands for a literal ampersand, a single "&" before a letter only marks the shortcut
    // and disappears, and a trailing "&" marks nothing and is kept.
    EXPECT_EQ(interfaceBc(a)->text(QAccessible::Name), "&Co");
    EXPECT_EQ(interfaceBc(b)->text(QAccessible::Name), "Grille");
    EXPECT_EQ(interfaceBc(c)->text(QAccessible::Name), "Fin&");
    b->setAccessibleName("Mode grille");
    EXPECT_EQ(interfaceBc(b)->text(QAccessible::Name), "Mode grille");

    b->setChecked(true);
    QAccessible::State etat = interfaceBc(b)->state();
    EXPECT_TRUE(etat.checkable);
    EXPECT_TRUE(etat.checked);
    EXPECT_FALSE(etat.pressed);
    c->setTristate(true);
    c->setCheckState(Qt::PartiallyChecked);
    etat = interfaceBc(c)->state();
    // The partial state is reported as mixed only, never as checked at the same time.
    EXPECT_TRUE(etat.checkStateMixed);
    EXPECT_FALSE(etat.checked);
    a->setDown(true);
    EXPECT_TRUE(interfaceBc(a)->state().pressed);
}

TEST_F(BoutonsCochablesTest, PressAndToggleActionsClickEnabledButtonsOnly) {
    QWidget fenetre;
    auto* b = new QPushButton("Filtre", &fenetre);
    b->setCheckable(true);
    // Polishing is enough to hand the interface over, so the window need not be shown.
    b->ensurePolished();
    QAccessibleActionInterface* actions = interfaceBc(b)->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList noms = actions->actionNames();
    ASSERT_GE(noms.size(), 2);
    EXPECT_EQ(noms.at(0), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(noms.at(1), QAccessibleActionInterface::toggleAction());

    QSignalSpy bascule(b, &QPushButton::toggled);
    QSignalSpy clic(b, &QPushButton::clicked);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(b->isChecked());
    EXPECT_EQ(bascule.count(), 1);
    // One toggled and one clicked signal show that the action goes through a real click;
    // setChecked() would emit toggled alone, and slots connected to clicked would not run.
    EXPECT_EQ(clic.count(), 1);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(b->isChecked());

    b->setEnabled(false);
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(b->isChecked());
    // Still 2, one for the toggle action and one for the press action: the press on the disabled
    // button added none.
    EXPECT_EQ(clic.count(), 2);
}
