// The dialog's recipe list: stored under "export/recipes", shown in two
// groups (built-in, the user's own), loaded into the form, marked when the
// form moves away, and the commands of the "Gérer…" menu.
#include "ui/export/export_dialog.h"
#include "ui/export/export_dialog_p.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "export/recipes_export.h"

namespace vantorel {

// Clearing the flag on a copy lets ticking a recipe leave its identity unchanged: the comparison
// covers the rest of what the JSON holds, name and subfolder included.
QString cleDeRecette(const exporter::ExportRecipe& recette) {
    exporter::ExportRecipe copie = recette;
    copie.enabled = false;
    return exporter::recipesToJson({copie});
}

// With a fixed name and the default subfolder, two texts can differ only through the settings. A
// field that the JSON does not carry has no influence on the result.
QString cleDeReglages(const exporter::ExportSettings& reglages) {
    exporter::ExportRecipe r;
    r.name = QStringLiteral("-");
    r.settings = reglages;
    return exporter::recipesToJson({r});
}

// Compares texts, so a built-in recipe that is renamed or given other settings counts as the
// user's own from then on, whereas ticking it changes nothing.
bool estRecetteParDefaut(const exporter::ExportRecipe& recette) {
    const QString cle = cleDeRecette(recette);
    for (const exporter::ExportRecipe& d : exporter::defaultRecipes())
        if (cleDeRecette(d) == cle) return true;
    return false;
}

// A missing key or an empty result starts the list from the built-in recipes.
void ExportDialog::loadRecipes() {
    recettes = exporter::recipesFromJson(QSettings().value(QStringLiteral("export/recipes")).toString());
    if (recettes.isEmpty()) recettes = exporter::defaultRecipes();
}

// The commands of the list change `recettes` in memory and do not call this themselves; this is
// the step that makes their changes last.
void ExportDialog::saveRecipes() const {
    QSettings().setValue(QStringLiteral("export/recipes"), exporter::recipesToJson(recettes));
}

// The built-in recipes' names, for the translators (nomAffiche reads them).
[[maybe_unused]] constexpr const char* kNomsRecettesIntegrees[] = {
    QT_TRANSLATE_NOOP("QDialog", "JPEG pleine résolution"),
    QT_TRANSLATE_NOOP("QDialog", "JPEG 2048 px (web)"),
    QT_TRANSLATE_NOOP("QDialog", "TIFF 16 bits (archive)"),
};

// The recipe keeps its source name and only the display is translated. A name without a
// translation, such as one typed by the user, comes back unchanged.
QString ExportDialog::nomAffiche(const exporter::ExportRecipe& r) {
    return QCoreApplication::translate("QDialog", r.name.toUtf8().constData());
}

// Rebuilds all rows from `recettes`, after putting back any built-in recipe that is no longer
// there. Those are appended at the end, so indices held by callers stay valid across the call.
void ExportDialog::refreshRecipeList() {
    // Clearing and filling the list would otherwise emit current-row and item changes for rows
    // that are still being built.
    const bool bloque = exportRecettes->blockSignals(true);
    // Must be read before clear(), which removes the current row.
    const int choisie = selectedRecipeIndex();
    for (const exporter::ExportRecipe& d : exporter::defaultRecipes()) {
        const QString cle = cleDeRecette(d);
        const bool present = std::any_of(recettes.begin(), recettes.end(),
                                         [&cle](const exporter::ExportRecipe& r) { return cleDeRecette(r) == cle; });
        if (!present) recettes.append(d);
    }
    exportRecettes->clear();
    const bool multiple = exportMultiple->isChecked();
    auto entete = [this](const QString& texte) {
        auto* item = new QListWidgetItem(texte, exportRecettes);
        // -1 marks a header: methods that turn a row into a recipe test the index and pass over
        // it.
        item->setData(Qt::UserRole, -1);
        item->setFlags(Qt::NoItemFlags);
        QFont gras = item->font();
        gras.setWeight(QFont::Bold);
        item->setData(Qt::FontRole, gras);
    };
    auto ajouter = [&](int i) {
        const exporter::ExportRecipe& r = recettes[i];
        auto* item = new QListWidgetItem(nomAffiche(r), exportRecettes);
        // Rows and recipe indices differ because of the headers and the two groups. With built-in
        // recipes at 0 and 2 and the user's own at 1, the rows are header, 0, 2, header, 1.
        item->setData(Qt::UserRole, i);
        // Outside multiple mode the rows have no check box, but the recipes keep their enabled
        // flag for the next time.
        if (multiple) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setData(Qt::CheckStateRole, r.enabled ? Qt::Checked : Qt::Unchecked);
        }
        item->setData(Qt::ToolTipRole, QDialog::tr("Sous-dossier%1: %2")
                                           .arg(QStringLiteral("\u00a0"),
                                                r.subfolder.isEmpty() ? QDialog::tr("Destination") : r.subfolder));
    };
    entete(QDialog::tr("Ardelune"));
    for (int i = 0; i < recettes.size(); ++i)
        if (estRecetteParDefaut(recettes[i])) ajouter(i);
    entete(QDialog::tr("Personnels"));
    for (int i = 0; i < recettes.size(); ++i)
        if (!estRecetteParDefaut(recettes[i])) ajouter(i);
    selectionnerRecette(choisie);
    exportRecettes->blockSignals(bloque);
}

// Stops at the first row carrying the index; when there is none, the current row stays as it is.
void ExportDialog::selectionnerRecette(int index) {
    for (int ligne = 0; ligne < exportRecettes->count(); ++ligne) {
        if (exportRecettes->item(ligne)->data(Qt::UserRole).toInt() == index) {
            exportRecettes->setCurrentRow(ligne);
            return;
        }
    }
}

// Answers -1 for no list, no current row, a header, or an index past the end of `recettes`. The
// last case occurs after a deletion: with the last of five recipes removed, the old row still says
// 4 while the size is 4.
int ExportDialog::selectedRecipeIndex() const {
    const QListWidgetItem* item = exportRecettes ? exportRecettes->currentItem() : nullptr;
    if (!item) return -1;
    const int index = item->data(Qt::UserRole).toInt();
    return index >= 0 && index < recettes.size() ? index : -1;
}

bool ExportDialog::recetteIdentiqueAuFormulaire(int index) const {
    if (index < 0 || index >= recettes.size()) return false;
    const exporter::ExportSettings f = imageSettingsFromForm();
    const exporter::ExportSettings& r = recettes[index].settings;
    // The upscale is compared on its own besides the JSON, so a difference there counts whatever
    // the text carries.
    return f.agrandissementIA == r.agrandissementIA && cleDeReglages(f) == cleDeReglages(r);
}

// The first match wins, so among recipes with identical settings the lowest index is returned.
int ExportDialog::recetteDuFormulaire() const {
    for (int i = 0; i < recettes.size(); ++i)
        if (recetteIdentiqueAuFormulaire(i)) return i;
    return -1;
}

void ExportDialog::loadRecipeIntoForm(int index) {
    if (index < 0 || index >= recettes.size()) return;
    setFormFromSettings(recettes[index].settings);
    const bool bloque = exportRecettes->blockSignals(true);
    // Resetting the text of each recipe row removes a "(modifié)" left by markCustom. Headers
    // carry -1 and keep their title.
    for (int ligne = 0; ligne < exportRecettes->count(); ++ligne) {
        QListWidgetItem* item = exportRecettes->item(ligne);
        const int i = item->data(Qt::UserRole).toInt();
        if (i >= 0 && i < recettes.size()) item->setText(nomAffiche(recettes[i]));
    }
    selectionnerRecette(index);
    exportRecettes->blockSignals(bloque);
}

// Ignores changes made while the form is being loaded. Only the row's text changes; the recipe
// keeps its stored settings until updateSelectedRecipeFromSettings.
void ExportDialog::markCustom() {
    if (chargementEnCours || !exportRecettes) return;
    const int index = selectedRecipeIndex();
    if (index < 0) return;
    const bool bloque = exportRecettes->blockSignals(true);
    // Built from the recipe's name rather than the row's text, so several edits in a row do not
    // pile up the mark. Signals are blocked because setText would emit an item change.
    exportRecettes->currentItem()->setText(QDialog::tr("%1 (modifié)").arg(nomAffiche(recettes[index])));
    exportRecettes->blockSignals(bloque);
}

// An item change can concern something other than the tick, so the state is read afresh from the
// row. Headers drop out through their index of -1.
void ExportDialog::onRecipeItemChanged(QListWidgetItem* item) {
    if (!item || !exportMultiple->isChecked()) return;
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= recettes.size()) return;
    recettes[index].enabled = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
    updateExportButtonLabel();
}

// Rebuilds the option describing the row so that the style can tell where it draws the check box,
// which varies from one style to another.
bool ExportDialog::surCaseDeRecette(const QPoint& pos) const {
    if (!exportMultiple->isChecked()) return false;
    QListWidgetItem* item = exportRecettes->itemAt(pos);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) return false;
    QStyleOptionViewItem option;
    option.initFrom(exportRecettes);
    option.rect = exportRecettes->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.font = item->font();
    const QRect caseRect =
        exportRecettes->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, exportRecettes);
    // Three pixels of tolerance on each side: a box 16 pixels wide answers over 22.
    return caseRect.adjusted(-3, -3, 3, 3).contains(pos);
}

void ExportDialog::newRecipeFromSettings() {
    QString nom = QDialog::tr("Nouveau préréglage");
    QString sousDossier;
    if (!editRecipeMeta(&nom, &sousDossier)) return;
    exporter::ExportRecipe r;
    r.name = nom;
    r.subfolder = sousDossier;
    r.enabled = true;
    r.settings = imageSettingsFromForm();
    recettes.append(r);
    // Still valid after the refresh, which can only append behind it; the row itself exists only
    // once the list is rebuilt.
    const int index = int(recettes.size()) - 1;
    refreshRecipeList();
    selectionnerRecette(index);
    updateExportButtonLabel();
    requestProof();
}

// Name, subfolder and tick are kept. The rebuilt list drops the "(modifié)" mark. A built-in
// recipe changed this way moves to the user's group, and the refresh adds the original one back.
void ExportDialog::updateSelectedRecipeFromSettings() {
    const int index = selectedRecipeIndex();
    if (index < 0) return;
    recettes[index].settings = imageSettingsFromForm();
    refreshRecipeList();
    requestProof();
}

void ExportDialog::renameSelectedRecipe() {
    const int index = selectedRecipeIndex();
    if (index < 0) return;
    // The dialog edits copies, so cancelling leaves the recipe untouched.
    QString nom = recettes[index].name;
    QString sousDossier = recettes[index].subfolder;
    if (!editRecipeMeta(&nom, &sousDossier)) return;
    recettes[index].name = nom;
    recettes[index].subfolder = sousDossier;
    refreshRecipeList();
}

void ExportDialog::duplicateSelectedRecipe() {
    const int index = selectedRecipeIndex();
    if (index < 0) return;
    exporter::ExportRecipe copie = recettes[index];
    copie.name = QDialog::tr("%1 (copie)").arg(recettes[index].name);
    // Inserted right behind its source, whose index does not move. The refresh first reselects the
    // source, then the next line moves the selection to the copy.
    recettes.insert(index + 1, copie);
    refreshRecipeList();
    selectionnerRecette(index + 1);
    updateExportButtonLabel();
}

void ExportDialog::deleteSelectedRecipe() {
    const int index = selectedRecipeIndex();
    // Built-in recipes cannot be deleted; refreshRecipeList would add them back anyway.
    if (index < 0 || estRecetteParDefaut(recettes[index])) return;
    recettes.removeAt(index);
    // The old row index is reused for the selection: after deleting recipe 1 of four, the recipe
    // that moved into place 1 becomes current.
    refreshRecipeList();
    updateExportButtonLabel();
    requestProof();
}

// Both pointers must be valid: they supply the initial texts and are written only on success.
// False means cancelled or left without a name, and the caller then changes nothing.
bool ExportDialog::editRecipeMeta(QString* name, QString* subfolder) {
    QDialog boite(this);
    boite.setObjectName(QStringLiteral("exportRecetteMeta"));
    boite.setWindowTitle(QDialog::tr("Préréglage d'export"));
    auto* f = new QFormLayout(&boite);
    auto* nomEdit = new QLineEdit(*name, &boite);
    nomEdit->setObjectName(QStringLiteral("exportRecetteNom"));
    f->addRow(QDialog::tr("Nom%1:").arg(QStringLiteral("\u00a0")), nomEdit);
    auto* dossierEdit = new QLineEdit(*subfolder, &boite);
    dossierEdit->setObjectName(QStringLiteral("exportRecetteSousDossier"));
    dossierEdit->setPlaceholderText(QDialog::tr("(racine de la destination)"));
    dossierEdit->setToolTip(
        QDialog::tr("Ce préréglage écrit dans ce sous-dossier. Laissez vide pour écrire dans la destination."));
    f->addRow(QDialog::tr("Sous-dossier%1:").arg(QStringLiteral("\u00a0")), dossierEdit);
    // The export refuses a subfolder that leaves the destination: say so
    // here, while the name can still be corrected.
    auto* refus = new QLabel(&boite);
    refus->setObjectName(QStringLiteral("exportRecetteRefus"));
    refus->setWordWrap(true);
    refus->hide();
    f->addRow(refus);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &boite);
    boutons->button(QDialogButtonBox::Ok)->setText(QDialog::tr("Valider"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QDialog::tr("Annuler"));
    f->addRow(boutons);
    // OK closes the box only if the subfolder is accepted; otherwise the reason appears and the
    // focus returns to the field. Capturing by reference works because exec() below keeps these
    // local variables alive while the box is open.
    connect(boutons, &QDialogButtonBox::accepted, &boite, [&] {
        const QString raison = exporter::detail::refusSousDossier(dossierEdit->text().trimmed());
        if (!raison.isEmpty()) {
            refus->setText(raison);
            refus->show();
            dossierEdit->setFocus(Qt::OtherFocusReason);
            return;
        }
        boite.accept();
    });
    connect(boutons, &QDialogButtonBox::rejected, &boite, &QDialog::reject);
    // Any edit makes the shown reason outdated, so it disappears until the next attempt.
    connect(dossierEdit, &QLineEdit::textChanged, refus, &QLabel::hide);
    if (boite.exec() != QDialog::Accepted) return false;
    const QString nom = nomEdit->text().trimmed();
    // A name made of spaces alone is empty once trimmed and counts as a cancellation.
    if (nom.isEmpty()) return false;
    *name = nom;
    *subfolder = dossierEdit->text().trimmed();
    return true;
}

}  // namespace vantorel
