#pragma once
// The command palette: a small modal dialog where the user types part of a
// name and runs a command from the keyboard. It lists the window's actions,
// the other commands of the registry (speed edit included) and the develop
// settings; matching ignores case and accents and also looks at an English
// alias. It only chooses: after exec, the caller runs chosenAction, or opens
// the setting named by a chosenId "reglage.<key>", or arms speed edit.
// Interface thread only.

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QLineEdit;
class QListWidget;

namespace vantorel {

class CommandRegistry;

class CommandPalette : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QString shortcut;          // native text, empty when none
        QAction* action = nullptr; // not owned; null for speed edit and settings
        QString id;                // registry id, "reglage.<key>", or empty
        QString alias;             // English name, searched like the label
    };

    // The window's actions first (each once, separators and text-less ones
    // left out), then the registry's other commands. `registry` may be null.
    CommandPalette(const QList<QAction*>& actions, CommandRegistry* registry, QWidget* parent = nullptr);

    // Adds entries not yet present (same action, or same non-empty id); a
    // present one only takes the alias when it had none. Filters again.
    void ajouterEntrees(const QList<Entry>& entrees);
    // The develop settings: "<name> (réglage)" in the interface language,
    // id "reglage.<key>", the Lightroom name as alias.
    static QList<Entry> entriesReglages();

    // Rows for a search text: entries whose folded label, or else alias,
    // contains the folded trimmed text, in entry order; disabled actions are
    // left out. Row 0 becomes current.
    void refilter(const QString& texte);
    QStringList visibleLabels() const;
    // Chooses the first row labelled exactly `texte`; false when none.
    bool chooseByLabel(const QString& texte);
    void commitCurrent();
    // Moves the current row by `delta`, clamped to the list.
    void moveSelection(int delta);

    QAction* chosenAction() const { return chosenAction_; }
    QString chosenId() const { return chosenId_; }

    // A self-contained palette over sample commands, filtered on "dehaze".
    static CommandPalette* demo();

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;

private:
    void ajouterEntree(const Entry& entree);
    void choisirLigne(int ligne);

    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QList<Entry> entries_;
    QList<QString> labelsPlies_;  // folded label of each entry
    QList<QString> aliasPlies_;   // folded alias of each entry
    QList<int> visible_;
    QAction* chosenAction_ = nullptr;
    QString chosenId_;
};

} // namespace vantorel
