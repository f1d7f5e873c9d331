/*
 * Shows the registry's commands in a sortable table and lets the user assign, remove, reset,
 * import or export shortcuts. Rows carry the command id as data; the slots go from the current row
 * to that id and on to the registry, which applies and stores a change at once, and the table is a
 * copy refreshed afterwards. A single change redraws one row, while a full reset or an import
 * rebuilds the list through reload. Since reload ends by clearing the status line, success
 * messages are set after it.
 */
#include "ui/shell/commands/shortcut_editor_dialog.h"

#include "engine/model/file_access.h"
#include "ui/shell/commands/command_registry.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vantorel {

namespace {

// Rows of one context keep the registry's order, whatever the sort.
class LigneEditeur : public QTreeWidgetItem {
public:
    explicit LigneEditeur(int rang) : rang_(rang) {}
    // Called by the tree while sorting. Rows with equal text in the sort column fall back to their
    // rank: sorted by context, ranks 2 and 3 of one menu stay in that order. An item outside a
    // tree compares by column 0.
    bool operator<(const QTreeWidgetItem& autre) const override {
        const int colonne = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int c = text(colonne).localeAwareCompare(autre.text(colonne));
        if (c != 0) return c < 0;
        const auto* ligne = dynamic_cast<const LigneEditeur*>(&autre);
        return ligne && rang_ < ligne->rang_;
    }

private:
    int rang_;
};

void remplirRaccourciEditeur(QTreeWidgetItem* item, const CommandRegistry::Command& c) {
    item->setText(2, c.shortcut.isEmpty() ? ShortcutEditorDialog::tr("-") : c.shortcut.toString(QKeySequence::NativeText));
    QFont police = item->font(2);
    // The normal weight is set explicitly, because the same row is refilled after a reset and must
    // lose its bold.
    police.setWeight(c.shortcut != c.defaultShortcut ? QFont::Bold : QFont::Normal);
    item->setFont(2, police);
}

} // namespace

ShortcutEditorDialog::ShortcutEditorDialog(CommandRegistry* registry, QWidget* parent)
    : QDialog(parent), registry_(registry) {
    setWindowTitle(tr("Raccourcis clavier"));
    setModal(true);
    resize(720, 560);
    // The widgets must exist before reload fills them. With a null registry reload returns at
    // once, leaving an empty table and the disabled controls set up by buildUi.
    buildUi();
    reload();
}

void ShortcutEditorDialog::buildUi() {
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(12, 12, 12, 12);
    mise->setSpacing(12);

    list_ = new QTreeWidget(this);
    const QString aide = tr("Réassignez un raccourci en sélectionnant une commande puis en saisissant la "
                            "combinaison. Les conflits sont refusés. Les modifications s'appliquent immédiatement.");
    poserAideWidget(this, aide);
    poserAideWidget(list_, aide);
    list_->setColumnCount(3);
    list_->setHeaderLabels({tr("Commande"), tr("Contexte"), tr("Raccourci")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSortingEnabled(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    mise->addWidget(list_, 1);
    // Connected while the list is still empty: the slot uses widgets that are created further
    // down.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &ShortcutEditorDialog::onSelectionChanged);

    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    selection_ = new QLabel(tr("Aucune commande sélectionnée"), this);
    selection_->setMinimumWidth(180);
    ligne->addWidget(selection_, 1);
    keyEdit_ = new QKeySequenceEdit(this);
    // The hint belongs to the line edit inside QKeySequenceEdit. A 150-pixel hint gives a width of
    // 28 + 150 = 178; a 100-pixel one, or no line edit, gives 160.
    const auto* champ = keyEdit_->findChild<QLineEdit*>();
    const QString indication = champ ? champ->placeholderText() : QString();
    keyEdit_->setMinimumWidth(
        indication.isEmpty() ? 160 : std::max(160, 28 + keyEdit_->fontMetrics().horizontalAdvance(indication)));
    // One combination only (Qt 6.4 has no maximum sequence length): keep the first.
    const auto premiereCombinaison = [this] {
        const QKeySequence s = keyEdit_->keySequence();
        // "Ctrl+K, Ctrl+C" becomes "Ctrl+K". Setting it emits keySequenceChanged and enters this
        // lambda again, where a count of 1 ends the recursion.
        if (s.count() > 1) keyEdit_->setKeySequence(QKeySequence(s[0]));
    };
    connect(keyEdit_, &QKeySequenceEdit::keySequenceChanged, this, premiereCombinaison);
    connect(keyEdit_, &QKeySequenceEdit::editingFinished, this, premiereCombinaison);
    ligne->addWidget(keyEdit_);
    assign_ = new QPushButton(tr("Assigner"), this);
    connect(assign_, &QPushButton::clicked, this, &ShortcutEditorDialog::assignCurrent);
    ligne->addWidget(assign_);
    reset_ = new QPushButton(tr("Réinitialiser"), this);
    connect(reset_, &QPushButton::clicked, this, &ShortcutEditorDialog::resetCurrent);
    ligne->addWidget(reset_);
    mise->addLayout(ligne);

    status_ = new QLabel(this);
    status_->setStyleSheet(QStringLiteral("color:%1;").arg(theme::detail::gJetons.txtdim.name()));
    mise->addWidget(status_);

    auto* bas = new QHBoxLayout;
    auto* exporter = new QPushButton(tr("Exporter le jeu…"), this);
    connect(exporter, &QPushButton::clicked, this, &ShortcutEditorDialog::exportSet);
    bas->addWidget(exporter);
    auto* importer = new QPushButton(tr("Importer un jeu…"), this);
    connect(importer, &QPushButton::clicked, this, &ShortcutEditorDialog::importSet);
    bas->addWidget(importer);
    auto* toutes = new QPushButton(tr("Tout réinitialiser"), this);
    connect(toutes, &QPushButton::clicked, this, &ShortcutEditorDialog::resetAll);
    bas->addWidget(toutes);
    bas->addStretch(1);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so it arrives as rejected. Nothing is rolled back, since each
    // change was applied when it was made.
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bas->addWidget(boutons);
    mise->addLayout(bas);

    // No row is selected yet, so this disables the editing controls; it comes last because it
    // touches the field, the buttons and both labels.
    onSelectionChanged();
}

void ShortcutEditorDialog::reload() {
    if (!registry_) return;
    // The id is kept, not the item, because clear() deletes the items.
    const QString retenu = currentId();
    const bool tri = list_->isSortingEnabled();
    // With sorting on, each insertion would look for its sorted place; off, rows are appended and
    // sorted afterwards.
    list_->setSortingEnabled(false);
    list_->clear();
    int rang = 0;
    for (const CommandRegistry::Command& c : registry_->commands()) {
        auto* item = new LigneEditeur(rang++);
        item->setText(0, c.label);
        item->setData(0, kRoleId, c.id);
        item->setText(1, c.category);
        remplirRaccourciEditeur(item, c);
        list_->addTopLevelItem(item);
    }
    list_->setSortingEnabled(tri);
    list_->sortByColumn(1, Qt::AscendingOrder);
    if (!retenu.isEmpty()) {
        for (int i = 0; i < list_->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list_->topLevelItem(i);
            if (item->data(0, kRoleId).toString() == retenu) {
                list_->setCurrentItem(item);
                break;
            }
        }
    }
    // Needed when no row was selected before, as no item is then restored; it also clears the
    // status line.
    onSelectionChanged();
}

QString ShortcutEditorDialog::currentId() const {
    const QTreeWidgetItem* item = list_ ? list_->currentItem() : nullptr;
    return item ? item->data(0, kRoleId).toString() : QString();
}

// Brings the controls in line with the current row. A sequence typed but not assigned is lost
// here, replaced by the command's registered one.
void ShortcutEditorDialog::onSelectionChanged() {
    const CommandRegistry::Command* c = registry_ ? registry_->find(currentId()) : nullptr;
    keyEdit_->setEnabled(c != nullptr);
    assign_->setEnabled(c != nullptr);
    reset_->setEnabled(c != nullptr);
    keyEdit_->setKeySequence(c ? c->shortcut : QKeySequence());
    selection_->setText(c ? tr("Commande\u00a0: %1").arg(c->label) : tr("Aucune commande sélectionnée"));
    status_->clear();
}

void ShortcutEditorDialog::assignCurrent() {
    const QString id = currentId();
    if (!registry_ || id.isEmpty()) return;
    const QKeySequence sequence = keyEdit_->keySequence();
    // An empty field is a valid request: it skips the conflict test and removes the shortcut.
    if (!sequence.isEmpty()) {
        // setShortcut refuses a conflict too, but only returns false; asking first gives the
        // holder's id, so that the message can name it. The typed sequence stays in the field.
        const QString autre = registry_->conflictFor(sequence, id);
        if (!autre.isEmpty()) {
            const CommandRegistry::Command* detenteur = registry_->find(autre);
            QMessageBox::warning(this, tr("Conflit de raccourci"),
                                 tr("«\u00a0%1\u00a0» est déjà attribué à «\u00a0%2\u00a0». Choisissez une autre combinaison ou "
                                    "réinitialisez d'abord l'autre commande.")
                                     .arg(sequence.toString(QKeySequence::NativeText),
                                          detenteur ? detenteur->label : autre),
                                 QMessageBox::Ok);
            return;
        }
    }
    if (registry_->setShortcut(id, sequence)) {
        refreshRow(id);
        status_->setText(tr("Raccourci mis à jour et appliqué."));
    }
}

void ShortcutEditorDialog::resetCurrent() {
    const QString id = currentId();
    if (!registry_ || id.isEmpty()) return;
    registry_->resetToDefault(id);
    refreshRow(id);
    // refreshRow updates the table only, so the field is reloaded separately.
    keyEdit_->setKeySequence(registry_->shortcut(id));
    status_->setText(tr("Raccourci réinitialisé."));
}

void ShortcutEditorDialog::refreshRow(const QString& id) {
    const CommandRegistry::Command* c = registry_ ? registry_->find(id) : nullptr;
    if (!c) return;
    // Rows move with sorting, so a row number says nothing about the registry position and the row
    // has to be searched by id.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kRoleId).toString() == id) {
            remplirRaccourciEditeur(item, *c);
            // With sorting active the new text may move the row, so the loop does not go on after
            // the change.
            return;
        }
    }
}

void ShortcutEditorDialog::resetAll() {
    if (!registry_) return;
    const auto reponse = QMessageBox::question(this, tr("Tout réinitialiser"),
                                               tr("Rétablir tous les raccourcis par défaut\u00a0?"),
                                               QMessageBox::Yes | QMessageBox::No);
    if (reponse != QMessageBox::Yes) return;
    registry_->resetAll();
    reload();
    status_->setText(tr("Tous les raccourcis ont été réinitialisés."));
}

void ShortcutEditorDialog::exportSet() {
    if (!registry_) return;
    const QString chemin = QFileDialog::getSaveFileName(this, tr("Exporter le jeu de raccourcis"),
                                                        QStringLiteral("raccourcis-ardelune.json"),
                                                        tr("Jeu de raccourcis (*.json)"));
    if (chemin.isEmpty()) return;
    // Through a temporary file: a failed write never leaves half a set, and
    // success is only reported once the file is in place. The explicit flush
    // matters: Qt 6.4's commit does not notice a short final write (disk
    // full) and would rename a truncated file into place.
    QSaveFile fichier(chemin);
    bool ecrit = fichier.open(QIODevice::WriteOnly | QIODevice::Text);
    if (ecrit) {
        // Only changed shortcuts are in the text. With none changed, "raccourcis" is an empty
        // object, which applyJson still accepts and which puts every command back to its default
        // on import.
        const QByteArray texte = QJsonDocument(registry_->toJson()).toJson(QJsonDocument::Indented);
        // The tests run left to right and stop at the first failure. Without commit, QSaveFile
        // throws its temporary file away, so a file already at that path keeps its old content.
        ecrit = fichier.write(texte) == texte.size() && fichier.flush() && fichier.commit();
    }
    if (!ecrit) {
        QMessageBox::warning(this, tr("Export impossible"),
                             tr("Écriture impossible (disque plein ou dossier en lecture seule\u00a0?)."));
        return;
    }
    status_->setText(tr("Jeu exporté\u00a0: %1").arg(chemin));
}

// Reading, parsing and the check for the "raccourcis" object come before any shortcut changes, so
// a failure at those steps leaves the registry as it was.
void ShortcutEditorDialog::importSet() {
    if (!registry_) return;
    const QString chemin = QFileDialog::getOpenFileName(this, tr("Importer un jeu de raccourcis"), QString(),
                                                        tr("Jeu de raccourcis (*.json)"));
    if (chemin.isEmpty()) return;
    // A regular file of at most 1 MiB: a FIFO or a device is refused at once.
    std::string octets;
    if (engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), std::size_t(1) << 20, octets) !=
        engine::LectureFichier::ok) {
        QMessageBox::warning(this, tr("Import impossible"), tr("Lecture impossible du fichier choisi."));
        return;
    }
    QJsonParseError erreurJson;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(octets), &erreurJson);
    // A document such as [1, 2] parses without error but is no object, hence the second test.
    if (erreurJson.error != QJsonParseError::NoError || !document.isObject()) {
        QMessageBox::warning(this, tr("Import impossible"),
                             tr("Fichier JSON invalide\u00a0: %1").arg(erreurJson.errorString()));
        return;
    }
    QStringList rapport;
    QString erreur;
    // True does not mean that each member was taken: skipped ones are listed in rapport and shown
    // after the table is rebuilt.
    if (!registry_->applyJson(document.object(), &rapport, &erreur)) {
        QMessageBox::warning(this, tr("Import impossible"), erreur);
        return;
    }
    reload();
    if (!rapport.isEmpty()) QMessageBox::information(this, tr("Import terminé"), rapport.join(QLatin1Char('\n')));
    status_->setText(tr("Jeu importé."));
}

ShortcutEditorDialog* ShortcutEditorDialog::demo() {
    // Built with no registry because the registry becomes a child of the dialog; so do the
    // actions, and deleting the dialog frees them. The dialog has no parent, so the caller must
    // delete it.
    auto* dialogue = new ShortcutEditorDialog(nullptr, nullptr);
    auto* registre = new CommandRegistry(dialogue);
    struct Echantillon {
        const char* texte;
        const char* categorie;
        const char* raccourci;
    };
    static constexpr Echantillon kEchantillons[] = {
        {QT_TR_NOOP("Nouveau catalogue"), QT_TR_NOOP("Fichier"), "Ctrl+N"},
        {QT_TR_NOOP("Importer des photos…"), QT_TR_NOOP("Fichier"), "Ctrl+Shift+I"},
        {QT_TR_NOOP("Exporter…"), QT_TR_NOOP("Développement"), "Ctrl+Shift+E"},
        {QT_TR_NOOP("Copier les réglages…"), QT_TR_NOOP("Développement"), "Ctrl+Shift+C"},
        {QT_TR_NOOP("Coller les réglages"), QT_TR_NOOP("Développement"), "Ctrl+Shift+V"},
        {QT_TR_NOOP("Palette de commandes"), QT_TR_NOOP("Navigation"), "Ctrl+K"},
        {QT_TR_NOOP("Mode Grille"), QT_TR_NOOP("Navigation"), "Ctrl+1"},
        {QT_TR_NOOP("Mode Détails"), QT_TR_NOOP("Navigation"), "Ctrl+2"},
        {QT_TR_NOOP("Plein écran"), QT_TR_NOOP("Affichage"), "Ctrl+Meta+F"},
    };
    for (const Echantillon& e : kEchantillons) {
        const QString texte = tr(e.texte);
        const QString categorie = tr(e.categorie);
        auto* action = new QAction(texte, dialogue);
        // Set before registration, because registerAction copies the action's shortcut as the
        // default. No overrides are loaded, so no row starts in bold.
        action->setShortcut(QKeySequence(QString::fromLatin1(e.raccourci), QKeySequence::NativeText));
        // Untranslated, "Mode Grille" under "Navigation" gets the id "navigation.mode-grille"; as
        // the id is built from translated text, it changes with the language.
        registre->registerAction(CommandRegistry::slug(categorie) + QLatin1Char('.') + CommandRegistry::slug(texte),
                                 categorie, action);
    }
    registerDefaultSpeedEdits(*registre);
    dialogue->registry_ = registre;
    // The constructor's reload found no registry, so the rows are created here.
    dialogue->reload();
    return dialogue;
}

} // namespace vantorel

#include "moc_shortcut_editor_dialog.cpp"
