/*
 * Checks that the widget snapshots "palette", "shortcuts" and "preferences" are built as the real
 * dialog classes, the palette showing one entry and the shortcut list thirteen.
 */
#include "tests/ui/shell/commands/application_commandes.h"

#include "app/instantane_widget.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"
#include "ui/shell/preferences/preferences_dialog.h"

#include <QTreeWidget>

TEST(InstantanesCommandes, PaletteAndShortcutsAreWidgetSnapshots) {
    // Widgets need a QApplication, and this plain TEST has no fixture to bring one, so this call
    // comes first.
    arl_commandes::application();
    const std::unique_ptr<QWidget> palette = vantorel::demarrage::construireWidgetInstantane("palette");
    auto* p = qobject_cast<vantorel::CommandPalette*>(palette.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->visibleLabels(), QStringList{QString::fromUtf8("Corr. du voile (réglage)")});
    const std::unique_ptr<QWidget> raccourcis = vantorel::demarrage::construireWidgetInstantane("shortcuts");
    ASSERT_NE(qobject_cast<vantorel::ShortcutEditorDialog*>(raccourcis.get()), nullptr);
    // The editor's own test expects the same thirteen rows from demo(), so both numbers change
    // together.
    EXPECT_EQ(raccourcis->findChild<QTreeWidget*>()->topLevelItemCount(), 13);
    const std::unique_ptr<QWidget> preferences = vantorel::demarrage::construireWidgetInstantane("preferences");
    EXPECT_NE(qobject_cast<vantorel::PreferencesDialog*>(preferences.get()), nullptr);
    EXPECT_EQ(vantorel::theme::kNbsp, QString(QChar(0x00A0)));
}
