#include "application_commandes.h"

#include "app/instantane_widget.h"
#include "ui/shell/commands/command_palette.h"
#include "ui/shell/commands/shortcut_editor_dialog.h"

#include <QTreeWidget>

TEST(InstantanesCommandes, PaletteAndShortcutsAreWidgetSnapshots) {
    arl_commandes::application();
    const std::unique_ptr<QWidget> palette = vantorel::demarrage::construireWidgetInstantane("palette");
    auto* p = qobject_cast<vantorel::CommandPalette*>(palette.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->visibleLabels(), QStringList{QString::fromUtf8("Corr. du voile (réglage)")});
    const std::unique_ptr<QWidget> raccourcis = vantorel::demarrage::construireWidgetInstantane("shortcuts");
    ASSERT_NE(qobject_cast<vantorel::ShortcutEditorDialog*>(raccourcis.get()), nullptr);
    EXPECT_EQ(raccourcis->findChild<QTreeWidget*>()->topLevelItemCount(), 13);
    EXPECT_EQ(vantorel::demarrage::construireWidgetInstantane("preferences"), nullptr);
    EXPECT_EQ(vantorel::theme::kNbsp, QString(QChar(0x00A0)));
}
