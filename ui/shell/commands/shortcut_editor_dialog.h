#pragma once
// The shortcut editor: every command of the registry with its context and
// shortcut; one command gets a new key combination, one or all go back to
// their defaults, and the whole set is exported to or imported from a JSON
// file. Each change goes to the registry at once (which applies and stores
// it), so the dialog has only a Close button. Interface thread only.

#include <QDialog>
#include <QString>

class QKeySequenceEdit;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vantorel {

class CommandRegistry;

class ShortcutEditorDialog : public QDialog {
    Q_OBJECT
public:
    // The command id of a row, in column 0.
    static constexpr int kRoleId = Qt::UserRole + 1;

    // `registry` may be null: then every operation does nothing.
    explicit ShortcutEditorDialog(CommandRegistry* registry, QWidget* parent = nullptr);

    void buildUi();
    // Refills the list in registry order, sorted by context, keeping the
    // selected command.
    void reload();
    void onSelectionChanged();
    // Gives the key editor's combination to the selected command; a
    // combination held by another command is refused in a warning box.
    void assignCurrent();
    void resetCurrent();
    void refreshRow(const QString& id);
    // Writes the set through a temporary file; a failed write or commit is
    // reported and leaves any previous file whole.
    void exportSet();
    void importSet();
    // After a Yes to the question box.
    void resetAll();
    // The selected command's id; empty when no row is current.
    QString currentId() const;

    // A dialog without parent owning a registry of sample commands.
    static ShortcutEditorDialog* demo();

private:
    CommandRegistry* registry_;
    QTreeWidget* list_ = nullptr;
    QKeySequenceEdit* keyEdit_ = nullptr;
    QLabel* selection_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* assign_ = nullptr;
    QPushButton* reset_ = nullptr;
};

} // namespace vantorel
