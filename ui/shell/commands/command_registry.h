#pragma once
// The table of the window's user commands: every menu and window action under
// a stable text id with its default and current shortcut, and the speed-edit
// commands (a plain key held while the mouse drags a develop setting). The
// user's changed shortcuts are kept as overrides in the settings group
// "raccourcis" (one key per overridden command id, the sequence in portable
// text, "" for a removed shortcut) and exchanged as a JSON shortcut set:
// {"version": 1, "raccourcis": {id: sequence, ...}}.
// Interface thread only.

#include <QHash>
#include <QJsonObject>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;

namespace vantorel {

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    struct Command {
        QString id;
        QString label;     // action text without "&", trimmed; the id without action
        QString category;  // menu title, or "Édition rapide" for speed edit
        int kind = 0;      // 0 runs an action, 1 speed edit
        QKeySequence defaultShortcut;
        QKeySequence shortcut;
        QAction* action = nullptr;  // not owned; null for speed edit
        QString paramId;            // speed edit: "exposure", "contrast"...
        double step = 0.0;          // speed edit: setting change per pixel
    };

    explicit CommandRegistry(QObject* parent = nullptr);

    // Id fragment of a text: accents dropped, lower-case a-z and 0-9 runs
    // joined by single hyphens ("Copier les réglages…" -> copier-les-reglages).
    static QString slug(const QString& texte);

    // Enter a command; a taken id gets "-2", "-3"... The id used is returned.
    QString registerAction(const QString& id, const QString& category, QAction* action);
    QString registerSpeedEdit(const QString& id, const QString& label, const QString& paramId,
                              const QKeySequence& key, double step);

    // Null for an unknown id; valid until the next registration.
    const Command* find(const QString& id) const;
    Command* mutableFind(const QString& id);
    // Every command, in registration order.
    const QList<Command>& commands() const { return commands_; }

    // Empty for an unknown id.
    QKeySequence shortcut(const QString& id) const;
    QKeySequence defaultShortcut(const QString& id) const;

    // The first speed-edit command whose current key is `key`; empty if none.
    QString speedEditForKey(const QKeySequence& key) const;
    // The interface name of the first speed-edit command that moves
    // `paramId` ("exposure" -> "Exposition"); empty if none.
    QString speedEditLabel(const QString& paramId) const;
    // Another command of the same kind as `id` that holds `key`; empty when
    // none or when `key` is empty. Kinds never conflict with each other.
    QString conflictFor(const QKeySequence& key, const QString& id) const;

    // Gives the command's current shortcut to its action, if any.
    void applyToAction(const Command& commande) const;

    // Assigns a sequence (empty removes the shortcut), applies and stores it;
    // false for an unknown id or a conflict, then nothing changes.
    bool setShortcut(const QString& id, const QKeySequence& key);
    void resetToDefault(const QString& id);
    void resetAll();
    int overrideCount() const;

    // Writes or reads this registry's own keys of "raccourcis"; other keys of
    // the group are left alone. Loading checks nothing and emits nothing.
    void saveOverrides() const;
    void loadOverrides();

    QJsonObject toJson() const;
    // Imports a set: every command back to its default, then the set's
    // members. Conflicts are judged on the resulting state, so that a set
    // written by toJson comes back whole; members that still collide, and
    // unknown ids, are skipped with a line in `messages`. False, with
    // `error`, only when the document has no "raccourcis" object.
    bool applyJson(const QJsonObject& set, QStringList* messages, QString* error);

signals:
    void shortcutChanged(const QString& id, const QKeySequence& key);

private:
    QString idLibre(const QString& id) const;
    int ajouter(Command commande);

    QList<Command> commands_;
    QHash<QString, int> index_;
    QList<int> speedEdits_;  // positions of kind 1, in registration order
};

// Enters the four speed-edit commands: "speededit.exposition" (E, 0.005 per
// pixel), "speededit.contraste" (C), "speededit.saturation" (S) and
// "speededit.temperature" (T), the last three 0.25 per pixel.
void registerDefaultSpeedEdits(CommandRegistry& registry);

} // namespace vantorel
