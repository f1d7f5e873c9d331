/*
 * Gathers window actions, registry commands and extra entries into one searchable list and records
 * which entry the user picks. entries_, labelsPlies_ and aliasPlies_ run in parallel by index, and
 * refilter rebuilds visible_, which maps each list row back to an entry. Typing in the search
 * field triggers refilter, while Enter or a click leads to choisirLigne, which stores the action
 * and id and accepts the dialog. The command itself is not run here; the caller reads the choice
 * afterwards.
 */
#include "ui/shell/commands/command_palette.h"

#include "ui/shell/commands/command_delegate.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/commands/reglages_noms.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorel {

namespace {

QString texteActionPalette(const QAction* action) {
    QString t = action->text();
    t.remove(QLatin1Char('&'));
    return t.trimmed();
}

QString natifPalette(const QKeySequence& sequence) { return sequence.toString(QKeySequence::NativeText); }

// Case and accents ignored: decomposed, non-spacing marks dropped, lower case.
QString plierPalette(const QString& texte) {
    // Form D splits an accented letter into base and mark, so "Développement" folds to
    // "developpement". Labels, aliases and the typed text all pass through here, which is what
    // makes them comparable.
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    QString resultat;
    resultat.reserve(decompose.size());
    for (const QChar c : decompose) {
        if (c.category() != QChar::Mark_NonSpacing) resultat += c;
    }
    return resultat.toLower();
}

// Ids outside these four get an empty alias and can be found by label only.
QString aliasEditionRapide(const QString& id) {
    if (id == QLatin1String("speededit.exposition")) return QStringLiteral("Exposure");
    if (id == QLatin1String("speededit.contraste")) return QStringLiteral("Contrast");
    if (id == QLatin1String("speededit.saturation")) return QStringLiteral("Saturation");
    if (id == QLatin1String("speededit.temperature")) return QStringLiteral("Temp");
    return {};
}

QString std2qPalette(std::string_view texte) { return QString::fromUtf8(texte.data(), qsizetype(texte.size())); }

// A setting's name in the interface language.
QString nomReglagePalette(const reglagesnoms::Equivalent& r) {
    // translate() reads up to a terminating null, which a pointer with a size does not promise;
    // the QByteArray copy adds one. Without a translation the French source comes back unchanged.
    const QByteArray source(r.nomFrancais.data(), qsizetype(r.nomFrancais.size()));
    return QCoreApplication::translate("vantorel::reglagesnoms", source.constData());
}

} // namespace

CommandPalette::CommandPalette(const QList<QAction*>& actions, CommandRegistry* registry, QWidget* parent)
    : QDialog(parent) {
    // Actions already listed. An action that appears several times in the input gives one entry,
    // and the registry pass below uses the set to recognise it.
    QSet<QAction*> prises;
    for (QAction* action : actions) {
        if (!action || action->isSeparator() || prises.contains(action)) continue;
        const QString label = texteActionPalette(action);
        if (label.isEmpty()) continue;
        prises.insert(action);
        // The id stays empty until the registry pass finds the same action.
        ajouterEntree({label, natifPalette(action->shortcut()), action, {}, {}});
    }
    if (registry) {
        for (const CommandRegistry::Command& c : registry->commands()) {
            // Already listed from the window: the entry keeps its label and shortcut and only
            // gains the registry id, so that choosing it fills chosenId_ too.
            if (c.action && prises.contains(c.action)) {
                for (Entry& e : entries_) {
                    if (e.action == c.action) {
                        e.id = c.id;
                        break;
                    }
                }
                continue;
            }
            // A registered action that was not in the list given to the constructor still gets an
            // entry, under its own text or else the registry label.
            if (c.action) {
                prises.insert(c.action);
                QString label = texteActionPalette(c.action);
                if (label.isEmpty()) label = c.label;
                if (label.isEmpty()) continue;
                ajouterEntree({label, natifPalette(c.shortcut), c.action, c.id, {}});
                continue;
            }
            if (c.label.isEmpty()) continue;
            const QString label = c.category.isEmpty() ? c.label : tr("%1 (%2)").arg(c.label, c.category);
            // Commands without an action are known by id alone. The category goes into the label,
            // so typing it finds them as well.
            ajouterEntree({label, natifPalette(c.shortcut), nullptr, c.id, aliasEditionRapide(c.id)});
        }
    }

    setWindowTitle(tr("Palette de commandes"));
    setModal(true);
    setFixedWidth(560);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(14, 14, 14, 14);
    mise->setSpacing(10);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Rechercher une commande…"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(30);
    // The search field keeps the keyboard focus all along and the list never takes it, so the
    // arrow, page and Enter keys are caught here and applied to the list.
    search_->installEventFilter(this);
    mise->addWidget(search_);

    list_ = new QListWidget(this);
    list_->setUniformItemSizes(true);
    // setItemDelegate does not take ownership; the parent frees the delegate.
    list_->setItemDelegate(new CommandDelegate(list_));
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setMinimumHeight(320);
    mise->addWidget(list_);

    connect(search_, &QLineEdit::textChanged, this, &CommandPalette::refilter);
    // A click has already made its row current.
    connect(list_, &QListWidget::itemClicked, this, [this] { choisirLigne(list_->currentRow()); });

    theme::reappliquerApparence(this, [] {
        using theme::detail::gJetons;
        return QStringLiteral("\nQDialog { background: %2; border: 1px solid %3; border-radius: 10px; }\n"
                              "QLineEdit {\n  background: %4; border: 1px solid %3; border-radius: 6px;\n"
                              "  padding: 5px 8px; color: %5; font-size: 14px;\n}\n"
                              "QLineEdit:focus { border: 1px solid %1; }\n"
                              "QListWidget { background: %6; color: %5; border: 1px solid %3; border-radius: 6px; }\n"
                              "QListWidget::item { padding: 4px 10px; }\n")
            .arg(gJetons.acc.name(), gJetons.panel.name(), gJetons.bord.name(), gJetons.input.name(),
                 gJetons.txt.name(), gJetons.deep.name());
    });

    // No text has changed yet, so the first fill has to be asked for. An empty search lists every
    // entry whose action is not disabled.
    refilter(QString());
    search_->setFocus();
}

// Appends to the three parallel lists together; adding to entries_ alone would shift the search
// texts against their entries.
void CommandPalette::ajouterEntree(const Entry& entree) {
    entries_.append(entree);
    labelsPlies_.append(plierPalette(entree.label));
    aliasPlies_.append(plierPalette(entree.alias));
}

void CommandPalette::ajouterEntrees(const QList<Entry>& entrees) {
    for (const Entry& nouvelle : entrees) {
        int trouvee = -1;
        for (int i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_.at(i);
            // Same action or same non-empty id means same command. An empty id never matches,
            // otherwise all entries without one would count as duplicates.
            if ((nouvelle.action && e.action == nouvelle.action) || (!nouvelle.id.isEmpty() && e.id == nouvelle.id)) {
                trouvee = i;
                break;
            }
        }
        if (trouvee < 0) {
            ajouterEntree(nouvelle);
        } else if (entries_.at(trouvee).alias.isEmpty()) {
            // A known entry only takes over a missing alias. Its label stays, so just the folded
            // alias needs updating.
            entries_[trouvee].alias = nouvelle.alias;
            aliasPlies_[trouvee] = plierPalette(nouvelle.alias);
        }
    }
    // Applies the current search to the enlarged list; the selection returns to the first row.
    refilter(search_->text());
}

QList<CommandPalette::Entry> CommandPalette::entriesReglages() {
    QList<Entry> entrees;
    entrees.reserve(qsizetype(reglagesnoms::equivalents.size()));
    for (const reglagesnoms::Equivalent& r : reglagesnoms::equivalents) {
        // The Lightroom name beside it, unless it is the name already shown.
        const QString nom = nomReglagePalette(r);
        const QString lightroom = std2qPalette(r.nomLightroom);
        // Without an action, a chosen setting reaches the caller only through its id, "reglage."
        // followed by the key.
        entrees.append({tr("%1 (réglage)").arg(nom), {}, nullptr, QStringLiteral("reglage.") + std2qPalette(r.cle),
                        nom == lightroom ? QString() : lightroom});
    }
    return entrees;
}

void CommandPalette::refilter(const QString& texte) {
    const QString aiguille = plierPalette(texte.trimmed());
    list_->setUpdatesEnabled(false);
    list_->clear();
    visible_.clear();
    for (int i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_.at(i);
        // Tested at each refilter only: an action enabled while the palette is open shows up after
        // the next keystroke.
        if (e.action && !e.action->isEnabled()) continue;
        // A match anywhere in either text is enough: "Expos" folds to "expos" and finds the entry
        // whose alias is "Exposure".
        if (!aiguille.isEmpty() && !labelsPlies_.at(i).contains(aiguille) && !aliasPlies_.at(i).contains(aiguille))
            continue;
        auto* item = new QListWidgetItem(e.label);
        item->setData(CommandDelegate::kRoleRaccourci, e.shortcut);
        item->setData(CommandDelegate::kRoleAlias, e.alias);
        list_->addItem(item);
        // Appended in step with the list item, so that row n of the list is entry visible_[n].
        visible_.append(i);
    }
    // Enter right after typing then takes the first match.
    if (list_->count() > 0) list_->setCurrentRow(0);
    list_->setUpdatesEnabled(true);
}

QStringList CommandPalette::visibleLabels() const {
    QStringList labels;
    labels.reserve(list_->count());
    for (int i = 0; i < list_->count(); ++i) labels.append(list_->item(i)->text());
    return labels;
}

void CommandPalette::choisirLigne(int ligne) {
    // An empty list has current row -1, so Enter with no match does nothing and the palette stays
    // open.
    if (ligne < 0 || ligne >= visible_.size()) return;
    const Entry& e = entries_.at(visible_.at(ligne));
    chosenAction_ = e.action;
    chosenId_ = e.id;
    accept();
}

bool CommandPalette::chooseByLabel(const QString& texte) {
    // Searches only the rows shown. A label that is filtered out or belongs to a disabled action
    // gives false, and of two equal labels the first wins.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->text() == texte) {
            list_->setCurrentRow(i);
            choisirLigne(i);
            return true;
        }
    }
    return false;
}

void CommandPalette::commitCurrent() { choisirLigne(list_->currentRow()); }

void CommandPalette::moveSelection(int delta) {
    const int n = list_->count();
    if (n == 0) return;
    const int actuelle = std::max(list_->currentRow(), 0);
    // Stops at both ends without wrapping: Page Up from row 3 aims at -5 and lands on row 0.
    list_->setCurrentRow(std::clamp(actuelle + delta, 0, n - 1));
}

bool CommandPalette::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet != search_ || evenement->type() != QEvent::KeyPress) return QDialog::eventFilter(objet, evenement);
    switch (static_cast<QKeyEvent*>(evenement)->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitCurrent();
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_PageUp:
        moveSelection(-8);
        return true;
    case Qt::Key_PageDown:
        moveSelection(8);
        return true;
    default:
        // Other keys go on to the search field, so typing and cursor movement within the text
        // still work.
        return false;
    }
}

void CommandPalette::showEvent(QShowEvent* evenement) {
    QDialog::showEvent(evenement);
    if (QWidget* parent = parentWidget()) {
        const QRect fenetre = parent->window()->geometry();
        // Centred across the parent's window, 80 pixels below its top: a window at x 100 and 1400
        // wide puts the 560-pixel palette at 100 + 420 = 520. Negative positions are raised to 0.
        move(std::max(0, fenetre.x() + (fenetre.width() - width()) / 2), std::max(0, fenetre.y() + 80));
    }
    search_->setFocus();
}

CommandPalette* CommandPalette::demo() {
    // Created without a parent because the palette does not exist yet; it is handed over below and
    // takes the sample actions with it when deleted.
    auto* registre = new CommandRegistry;
    struct Echantillon {
        const char* label;
        const char* categorie;
        const char* raccourci;
        bool listee;
    };
    static constexpr Echantillon kEchantillons[] = {
        {QT_TR_NOOP("Importer des photos…"), QT_TR_NOOP("Fichier"), "Ctrl+Shift+I", true},
        {QT_TR_NOOP("Exporter…"), QT_TR_NOOP("Développement"), "Ctrl+Shift+E", true},
        {QT_TR_NOOP("Copier les réglages…"), QT_TR_NOOP("Développement"), "Ctrl+Shift+C", true},
        {QT_TR_NOOP("Carte…"), QT_TR_NOOP("Métadonnées"), "", true},
        {QT_TR_NOOP("Mode Grille"), QT_TR_NOOP("Navigation"), "Ctrl+1", true},
        {QT_TR_NOOP("Ranger la fenêtre"), QT_TR_NOOP("Espaces de travail"), "", false},
    };
    QList<QAction*> actions;
    for (const Echantillon& e : kEchantillons) {
        const QString label = tr(e.label);
        const QString categorie = tr(e.categorie);
        auto* action = new QAction(label, registre);
        if (*e.raccourci) action->setShortcut(QKeySequence(QString::fromLatin1(e.raccourci), QKeySequence::NativeText));
        registre->registerAction(CommandRegistry::slug(categorie) + QLatin1Char('.') + CommandRegistry::slug(label),
                                 categorie, action);
        // An unlisted sample reaches the palette through the registry alone, which exercises the
        // constructor's second pass.
        if (e.listee) actions.append(action);
    }
    // Has to come before the palette is built, since the constructor reads the registry only once.
    registerDefaultSpeedEdits(*registre);
    auto* palette = new CommandPalette(actions, registre, nullptr);
    registre->setParent(palette);
    palette->ajouterEntrees(entriesReglages());
    // Fires textChanged, so the demo opens already filtered.
    palette->search_->setText(QStringLiteral("dehaze"));
    return palette;
}

} // namespace vantorel

#include "moc_command_palette.cpp"
