/*
 * Keeps the commands in one growing list and reaches them by position: a hash maps ids to places,
 * and a second list holds the places of the speed edits. Registration appends and nothing is
 * removed, so a stored position stays valid. A new shortcut goes into the list first, then to the
 * QAction, and the settings are rewritten from the whole list. Only differences from the defaults
 * are stored or exported. Commands must be registered before loadOverrides, which touches only
 * those already entered.
 */
#include "ui/shell/commands/command_registry.h"

#include "engine/model/setting_fields.h"

#include <QAction>
#include <QJsonValue>
#include <QSet>
#include <QSettings>

namespace vantorel {

namespace {

const QString kGroupeRaccourcis = QStringLiteral("raccourcis");

QString texteSansEsperluettes(const QString& texte) {
    QString t = texte;
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

// A hand-edited INI line with an unquoted comma reads back as a list.
QString texteRegle(const QVariant& valeur) {
    // QSettings splits an unquoted "Ctrl+K, Ctrl+C" into two items; joined with ", " they form the
    // portable text of one two-step sequence again.
    if (valeur.typeId() == QMetaType::QStringList) return valeur.toStringList().join(QStringLiteral(", "));
    return valeur.toString();
}

// Qt reads a text it cannot parse ("foo", "Ctrl+") as a key it does not know,
// which shows as "" and matches no key press: that is no shortcut.
QKeySequence sequencePortable(const QString& texte) {
    if (texte.isEmpty()) return {};
    const QKeySequence sequence = QKeySequence::fromString(texte, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        // One unknown key voids the whole sequence, so "Ctrl+K, foo" gives no shortcut rather than
        // a shortened one.
        if (sequence[i].key() == Qt::Key_unknown) return {};
    }
    return sequence;
}

} // namespace

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

QString CommandRegistry::slug(const QString& texte) {
    // Form D splits é into e and a combining accent, which the loop drops. A letter with no such
    // decomposition, like œ, counts as a separator: "cœur" gives "c-ur".
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    QString resultat;
    resultat.reserve(decompose.size());
    bool separateur = false;
    for (const QChar c : decompose) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        const QChar minuscule = c.toLower();
        const char16_t u = minuscule.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // The hyphen waits for the next kept character, so separators at either end leave
            // none: "Mode Détails…" gives "mode-details". Text with nothing to keep gives an empty
            // string.
            if (separateur && !resultat.isEmpty()) resultat += QLatin1Char('-');
            resultat += minuscule;
            separateur = false;
        } else {
            separateur = true;
        }
    }
    return resultat;
}

QString CommandRegistry::idLibre(const QString& id) const {
    if (!index_.contains(id)) return id;
    // With "a" and "a-2" both taken, a second "a" becomes "a-3".
    for (int n = 2;; ++n) {
        const QString candidat = id + QLatin1Char('-') + QString::number(n);
        if (!index_.contains(candidat)) return candidat;
    }
}

int CommandRegistry::ajouter(Command commande) {
    // The size before the append is the new element's position. The id is read before the move
    // empties the command.
    const int position = int(commands_.size());
    index_.insert(commande.id, position);
    if (commande.kind == 1) speedEdits_.append(position);
    commands_.append(std::move(commande));
    return position;
}

// Label and default shortcut are copied from the action now, so both must be set on it beforehand.
// The action must outlive its use here: the pointer is not cleared when it is deleted.
QString CommandRegistry::registerAction(const QString& id, const QString& category, QAction* action) {
    Command c;
    c.id = idLibre(id);
    c.label = action ? texteSansEsperluettes(action->text()) : c.id;
    c.category = category;
    c.kind = 0;
    c.defaultShortcut = action ? action->shortcut() : QKeySequence();
    c.shortcut = c.defaultShortcut;
    c.action = action;
    const QString utilise = c.id;
    ajouter(std::move(c));
    return utilise;
}

QString CommandRegistry::registerSpeedEdit(const QString& id, const QString& label, const QString& paramId,
                                           const QKeySequence& key, double step) {
    Command c;
    c.id = idLibre(id);
    c.label = label;
    c.category = tr("Édition rapide");
    c.kind = 1;
    c.defaultShortcut = key;
    c.shortcut = key;
    c.paramId = paramId;
    c.step = step;
    const QString utilise = c.id;
    ajouter(std::move(c));
    return utilise;
}

const CommandRegistry::Command* CommandRegistry::find(const QString& id) const {
    const auto it = index_.constFind(id);
    return it == index_.constEnd() ? nullptr : &commands_.at(*it);
}

CommandRegistry::Command* CommandRegistry::mutableFind(const QString& id) {
    const auto it = index_.constFind(id);
    return it == index_.constEnd() ? nullptr : &commands_[*it];
}

QKeySequence CommandRegistry::shortcut(const QString& id) const {
    const Command* c = find(id);
    return c ? c->shortcut : QKeySequence();
}

QKeySequence CommandRegistry::defaultShortcut(const QString& id) const {
    const Command* c = find(id);
    return c ? c->defaultShortcut : QKeySequence();
}

QString CommandRegistry::speedEditForKey(const QKeySequence& key) const {
    // A removed shortcut is an empty sequence, so without this test an empty key would match the
    // first speed edit that lost its own.
    if (key.isEmpty()) return {};
    for (const int position : speedEdits_) {
        const Command& c = commands_.at(position);
        if (c.shortcut == key) return c.id;
    }
    return {};
}

QString CommandRegistry::speedEditLabel(const QString& paramId) const {
    for (const int position : speedEdits_) {
        const Command& c = commands_.at(position);
        if (c.paramId == paramId) return c.label;
    }
    return {};
}

QString CommandRegistry::conflictFor(const QKeySequence& key, const QString& id) const {
    if (key.isEmpty()) return {};
    const Command* moi = find(id);
    // An unknown id is judged as an action. Only commands of this kind are compared, so a speed
    // edit on E and an action on E can coexist.
    const int genre = moi ? moi->kind : 0;
    for (const Command& c : commands_) {
        if (c.kind == genre && c.shortcut == key && c.id != id) return c.id;
    }
    return {};
}

void CommandRegistry::applyToAction(const Command& commande) const {
    if (commande.action) commande.action->setShortcut(commande.shortcut);
}

bool CommandRegistry::setShortcut(const QString& id, const QKeySequence& key) {
    Command* c = mutableFind(id);
    if (!c) return false;
    // The command's own current key is no conflict, so assigning it again succeeds.
    if (!key.isEmpty() && !conflictFor(key, id).isEmpty()) return false;
    c->shortcut = key;
    applyToAction(*c);
    saveOverrides();
    emit shortcutChanged(id, key);
    return true;
}

void CommandRegistry::resetToDefault(const QString& id) {
    Command* c = mutableFind(id);
    if (!c) return;
    c->shortcut = c->defaultShortcut;
    applyToAction(*c);
    saveOverrides();
    emit shortcutChanged(id, c->shortcut);
}

void CommandRegistry::resetAll() {
    // A slot on shortcutChanged must not register commands: the append could move the list under
    // this loop. The settings are written once, after the last signal.
    for (Command& c : commands_) {
        c.shortcut = c.defaultShortcut;
        applyToAction(c);
        emit shortcutChanged(c.id, c.shortcut);
    }
    saveOverrides();
}

int CommandRegistry::overrideCount() const {
    int n = 0;
    for (const Command& c : commands_) n += c.shortcut != c.defaultShortcut ? 1 : 0;
    return n;
}

void CommandRegistry::saveOverrides() const {
    QSettings reglages;
    reglages.beginGroup(kGroupeRaccourcis);
    // Only keys that are ids of this registry: the preferences keep theirs here too.
    const QStringList presentes = reglages.childKeys();
    for (const QString& cle : presentes) {
        // Clearing the registry's own keys first lets an override that went back to its default
        // disappear from the store.
        if (index_.contains(cle)) reglages.remove(cle);
    }
    for (const Command& c : commands_) {
        // An id with "/" is a sub-key the list above does not show.
        if (c.id.contains(QLatin1Char('/'))) reglages.remove(c.id);
        // A removed shortcut differs from a non-empty default and is written as "", which
        // loadOverrides tells apart from a missing key.
        if (c.shortcut != c.defaultShortcut)
            reglages.setValue(c.id, c.shortcut.toString(QKeySequence::PortableText));
    }
    reglages.endGroup();
}

void CommandRegistry::loadOverrides() {
    QSettings reglages;
    reglages.beginGroup(kGroupeRaccourcis);
    const QStringList liste = reglages.childKeys();
    const QSet<QString> presentes(liste.begin(), liste.end());
    for (Command& c : commands_) {
        const bool present =
            c.id.contains(QLatin1Char('/')) ? reglages.contains(c.id) : presentes.contains(c.id);
        // A command without a stored key keeps its current shortcut; it is not put back to its
        // default.
        if (!present) continue;
        c.shortcut = sequencePortable(texteRegle(reglages.value(c.id)));
        applyToAction(c);
    }
    reglages.endGroup();
}

QJsonObject CommandRegistry::toJson() const {
    QJsonObject raccourcis;
    for (const Command& c : commands_) {
        if (c.shortcut != c.defaultShortcut)
            raccourcis.insert(c.id, c.shortcut.toString(QKeySequence::PortableText));
    }
    QJsonObject document;
    document.insert(QStringLiteral("version"), 1);
    document.insert(QStringLiteral("raccourcis"), raccourcis);
    return document;
}

bool CommandRegistry::applyJson(const QJsonObject& set, QStringList* messages, QString* error) {
    const QJsonValue valeur = set.value(QStringLiteral("raccourcis"));
    // Checked before resetAll, so that a refused document leaves the shortcuts as they were.
    if (!valeur.isObject()) {
        if (error) *error = tr("Fichier de raccourcis invalide (clé «\u00a0raccourcis\u00a0» absente).");
        return false;
    }
    const QJsonObject membres = valeur.toObject();
    // This already stores and announces the defaults; accepted members are laid over them further
    // down, and a rejected one is then already in its final state.
    resetAll();

    struct Membre {
        QString nom;
        int position = -1;  // -1: no such command
        QKeySequence sequence;
        bool accepte = false;
    };
    QList<Membre> liste;
    liste.reserve(membres.size());
    // QJsonObject iterates in key order, so the earlier of two members is the one whose id sorts
    // first, not the one written first in the file.
    for (auto it = membres.begin(); it != membres.end(); ++it) {
        Membre m;
        m.nom = it.key();
        const auto trouve = index_.constFind(m.nom);
        if (trouve != index_.constEnd()) {
            m.position = *trouve;
            m.accepte = true;
            // A value that is not a string reads as "" and removes the shortcut.
            m.sequence = sequencePortable(it.value().toString());
        }
        liste.append(m);
    }

    // The state the set asks for: members at their sequence, the rest at
    // their default. A member still colliding with a command of its kind is
    // put back to its default, which may in turn collide with a member that
    // took that key; repeat until nothing changes. Between two members that
    // ask for one key, the earlier one keeps it.
    const int n = int(commands_.size());
    QList<QKeySequence> etat(n);
    // Index in liste of the member that sets this command's key, or -1 while the command stands at
    // its default.
    QList<int> membreDe(n, -1);
    for (int i = 0; i < n; ++i) etat[i] = commands_.at(i).defaultShortcut;
    for (int i = 0; i < liste.size(); ++i) {
        if (liste.at(i).position < 0) continue;
        etat[liste.at(i).position] = liste.at(i).sequence;
        membreDe[liste.at(i).position] = i;
    }
    // For each kind, the positions that hold a key in the wanted state. This lets two commands
    // swap: with defaults Ctrl+1 and Ctrl+2, each asking for the other's key, each key has one
    // holder and both pass.
    QHash<QKeySequence, QList<int>> detenteurs[2];
    for (int i = 0; i < n; ++i) {
        if (!etat.at(i).isEmpty()) detenteurs[commands_.at(i).kind == 1 ? 1 : 0][etat.at(i)].append(i);
    }
    // Say member 0 asks for Ctrl+1, the default of member 1's command, and member 1 asks for
    // Ctrl+3, the default of a third command. Pass one rejects member 1, whose command returns to
    // Ctrl+1; pass two then rejects member 0; pass three changes nothing. A member is rejected at
    // most once, so the loop ends.
    for (bool change = true; change;) {
        change = false;
        for (int i = 0; i < liste.size(); ++i) {
            Membre& m = liste[i];
            if (!m.accepte || m.sequence.isEmpty()) continue;
            const int genre = commands_.at(m.position).kind == 1 ? 1 : 0;
            bool collision = false;
            for (const int autre : detenteurs[genre].value(m.sequence)) {
                // A holder at its default beats a member; between members the lower index wins.
                if (autre != m.position && (membreDe.at(autre) < 0 || membreDe.at(autre) < i)) {
                    collision = true;
                    break;
                }
            }
            if (!collision) continue;
            m.accepte = false;
            membreDe[m.position] = -1;
            detenteurs[genre][m.sequence].removeOne(m.position);
            const QKeySequence& defaut = commands_.at(m.position).defaultShortcut;
            etat[m.position] = defaut;
            if (!defaut.isEmpty()) detenteurs[genre][defaut].append(m.position);
            change = true;
        }
    }

    for (const Membre& m : liste) {
        if (m.position < 0) {
            if (messages) messages->append(tr("Commande inconnue ignorée\u00a0: %1").arg(m.nom));
            continue;
        }
        Command& c = commands_[m.position];
        if (!m.accepte) {
            if (messages)
                messages->append(tr("Conflit ignoré pour «\u00a0%1\u00a0» (%2).")
                                     .arg(c.label, m.sequence.toString(QKeySequence::NativeText)));
            continue;
        }
        c.shortcut = m.sequence;
        applyToAction(c);
        emit shortcutChanged(c.id, c.shortcut);
    }
    // resetAll stored the bare defaults, so the accepted members need this second write.
    saveOverrides();
    return true;
}

void registerDefaultSpeedEdits(CommandRegistry& registry) {
    struct Ligne {
        const char* id;
        const char* label;
        const engine::SettingField& reglage;  // its id is the speed edit's parameter
        Qt::Key touche;
        // At 0.005 a 100-pixel drag moves the setting by 0.5, at 0.25 by 25.
        double pas;
    };
    // The array is constexpr, so champReglage must yield fields of static storage.
    // QT_TRANSLATE_NOOP only marks the labels; tr translates them in the loop.
    static constexpr Ligne kLignes[] = {
        {"speededit.exposition", QT_TRANSLATE_NOOP("vantorel::CommandRegistry", "Exposition"),
         engine::champReglage("exposure"), Qt::Key_E, 0.005},
        {"speededit.contraste", QT_TRANSLATE_NOOP("vantorel::CommandRegistry", "Contraste"),
         engine::champReglage("contrast"), Qt::Key_C, 0.25},
        {"speededit.saturation", QT_TRANSLATE_NOOP("vantorel::CommandRegistry", "Saturation"),
         engine::champReglage("saturation"), Qt::Key_S, 0.25},
        {"speededit.temperature", QT_TRANSLATE_NOOP("vantorel::CommandRegistry", "Température"),
         engine::champReglage("temperature"), Qt::Key_T, 0.25},
    };
    for (const Ligne& l : kLignes) {
        registry.registerSpeedEdit(QString::fromLatin1(l.id), CommandRegistry::tr(l.label),
                                   QString::fromLatin1(l.reglage.id), QKeySequence(l.touche), l.pas);
    }
}

} // namespace vantorel

#include "moc_command_registry.cpp"
