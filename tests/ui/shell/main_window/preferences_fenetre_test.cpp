// The preferences from the window: "Préférences…" runs the dialog modally,
// and after it the registry's records carry the shortcuts the actions carry.
#include "tests/ui/shell/main_window/application_fenetre.h"
#include "tests/ui/shell/main_window/commandes_acces.h"

#include "ui/shell/commands/command_registry.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeySequenceEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace vantorel {
namespace {

using CTR = CommandesTestAccess;

// Every test starts from a cleared settings store and leaves it cleared, so a shortcut or budget
// written by one test can't reach the next.
class PreferencesFenetreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsfenetre::application();
        // A plain QSettings() finds its store through the names held by the application object, so
        // application() comes first.
        QSettings().clear();
        QSettings().setValue(QStringLiteral("general/rouvrirDernierCatalogue"), false);
    }
    void TearDown() override { QSettings().clear(); }
};

// Two key schemes meet here: the page stores a shortcut under the action's object name, the
// registry under the action's registered id.
TEST_F(PreferencesFenetreTest, RegistryRecordsFollowThePagesShortcuts) {
    MainWindow f;
    CommandRegistry* registre = CTR::nouveauRegistre(f);
    auto* exporter = new QAction(QStringLiteral("Exporter"), &f);
    exporter->setObjectName(QStringLiteral("actionExporterEssai"));
    exporter->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    auto* imprimer = new QAction(QStringLiteral("Imprimer"), &f);
    imprimer->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    registre->registerAction(QStringLiteral("fichier.exporter"), QStringLiteral("Fichier"), exporter);
    registre->registerAction(QStringLiteral("fichier.imprimer"), QStringLiteral("Fichier"), imprimer);
    // The page's choice for one action, a registry override for the other.
    QSettings().setValue(QStringLiteral("raccourcis/actionExporterEssai"), QStringLiteral("Ctrl+Alt+E"));
    QSettings().setValue(QStringLiteral("raccourcis/fichier.imprimer"), QStringLiteral("Ctrl+Shift+P"));
    // Only the export action is changed by hand. The print action still carries Ctrl+P, so its
    // Ctrl+Shift+P below can only come from the call that follows.
    exporter->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    f.reprendreRaccourcisApresPreferences();
    EXPECT_EQ(exporter->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    EXPECT_EQ(registre->shortcut(QStringLiteral("fichier.exporter")), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    EXPECT_EQ(imprimer->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    EXPECT_EQ(registre->shortcut(QStringLiteral("fichier.imprimer")), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    // The default stays the shortcut held at registration, Ctrl+E, even though the action has
    // since moved to Ctrl+Alt+E.
    EXPECT_EQ(registre->defaultShortcut(QStringLiteral("fichier.exporter")), QKeySequence(QStringLiteral("Ctrl+E")));
}

TEST_F(PreferencesFenetreTest, PreferencesActionRunsTheDialogModally) {
    MainWindow f;
    QAction* preferences = nullptr;
    for (QAction* a : f.findChildren<QAction*>())
        if (a->text() == QString::fromUtf8("Préférences…")) preferences = a;
    ASSERT_NE(preferences, nullptr);
    EXPECT_TRUE(preferences->isEnabled());
    EXPECT_EQ(preferences->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    bool vu = false;
    // Acts on the dialog once it is the modal widget, then presses OK.
    QTimer sonde;
    sonde.setInterval(10);
    // trigger() doesn't return while the dialog is open, so the timer has to be started before it
    // and works from inside the dialog's own event loop.
    QObject::connect(&sonde, &QTimer::timeout, [&] {
        auto* d = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        // Stopped before the click, so that no later tick acts on the dialog a second time.
        sonde.stop();
        vu = !d->findChildren<QKeySequenceEdit*>().isEmpty();
        d->setPreviewMemoryBudgetMo(768);
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    sonde.start();
    preferences->trigger();
    EXPECT_TRUE(vu) << "the window's actions fill the shortcuts page";
    // 768 was set only in the dialog, so finding it in the settings shows that OK stored it.
    EXPECT_EQ(QSettings().value(QStringLiteral("apercus/budgetMemoireMo")).toInt(), 768);
}

}  // namespace
}  // namespace vantorel
