/*
 * Shows the setting groups as check boxes and turns their state into a bit mask and back. Each box
 * carries its group's bit as a property; masque() reads the boxes, and the opening mask and the
 * chooser's entries set them through poserMasque(). Named subsets live in QSettings as a map from
 * name to mask, with a copy in the dialog that the chooser looks names up in. Accepting just
 * closes the dialog: the result is whatever masque() then returns.
 */
#include "ui/shell/copie_reglages_dialog.h"

#include "engine/model/setting_groups.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace vantorel {

namespace {
// The groups' names by bit, marked for the translation tools in the dialog's
// context (the record's table names them in its own library, without Qt).
constexpr const char* kLibellesGroupes[12] = {
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Balance des blancs"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Tons"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Présence"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Courbes"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Couleur (HSL, grading, étalonnage)"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Noir et blanc"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Effets (grain, vignette)"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Géométrie (recadrage)"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Détail (netteté, bruit)"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Masques locaux"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Optique (Lensfun)"),
    QT_TRANSLATE_NOOP("vantorel::CopieReglagesDialog", "Correcteur"),
};
// The loop stops at the first difference or at the end of a, so equality there means both strings
// ended together: "Ton" against "Tons" stops on 0 against 's' and gives false.
constexpr bool memesTextes(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}
// The bit is tested before it is used as an index, so a table entry beyond the twelve labels gives
// false instead of a read outside the array.
constexpr bool libellesAccordes() {
    for (const engine::GroupeReglagesLibelle& g : engine::kGroupesReglages)
        if (g.bit >= 12 || !memesTextes(kLibellesGroupes[g.bit], g.libelle)) return false;
    return true;
}
// Renaming a group in the record's table, or giving it bit 12 or more, stops the build until the
// labels above are brought into line.
static_assert(libellesAccordes(), "the dialog's group names follow the record's table");

const QString kCleSousEnsembles = QStringLiteral("developpement/sousEnsemblesColler");
// Indices 0 to 3 are the fixed entries, so this must change together with the addItems list in the
// constructor and the cases of choisirEntree().
constexpr int kPremierSousEnsemble = 4;
}  // namespace

QVariantMap CopieReglagesDialog::sousEnsemblesEnregistres() { return QSettings().value(kCleSousEnsembles).toMap(); }

CopieReglagesDialog::CopieReglagesDialog(const QString& nomSource, std::function<unsigned()> groupesModifies,
                                         unsigned masqueInitial, QWidget* parent)
    : QDialog(parent), groupesModifies_(std::move(groupesModifies)) {
    setObjectName(QStringLiteral("copieReglages"));
    setWindowTitle(tr("Copier les réglages"));
    setModal(true);
    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(new QLabel(tr("Groupes à emporter depuis %1%2:").arg(nomSource, theme::kNbsp), this));
    for (const engine::GroupeReglagesLibelle& g : engine::kGroupesReglages) {
        auto* c = new QCheckBox(tr(kLibellesGroupes[g.bit]), this);
        // The bit travels with the box, so masque() and poserMasque() do not depend on the order
        // of the boxes: bit 3 is stored as 8.
        c->setProperty("bitGroupe", 1u << g.bit);
        colonne->addWidget(c);
        cases_ << c;
    }
    poserMasque(masqueInitial);

    auto* rangee = new QHBoxLayout;
    rangee->setContentsMargins(0, 8, 0, 0);
    rangee->addWidget(new QLabel(tr("Sous-ensemble\u00a0:"), this));
    choix_ = new QComboBox(this);
    choix_->setObjectName(QStringLiteral("copieReglages.sousEnsemble"));
    choix_->addItems({tr("- choisir -"), tr("Tout"), tr("Aucun"), tr("Modifié")});
    sousEnsembles_ = sousEnsemblesEnregistres();
    choix_->addItems(sousEnsembles_.keys());  // a QMap lists its keys in ascending order
    rangee->addWidget(choix_, 1);
    enregistrer_ = new QPushButton(tr("Enregistrer…"), this);
    enregistrer_->setToolTip(tr("Mémorise les cases cochées comme sous-ensemble nommé"));
    rangee->addWidget(enregistrer_);
    colonne->addLayout(rangee);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    boutons->button(QDialogButtonBox::Ok)->setText(tr("Copier"));
    boutons->button(QDialogButtonBox::Cancel)->setText(tr("Annuler"));
    colonne->addWidget(boutons);

    // activated fires on a user's choice, even of the entry already shown, so a subset can be
    // applied again after boxes were changed by hand, and filling the list from code checks
    // nothing.
    connect(choix_, &QComboBox::activated, this, &CopieReglagesDialog::choisirEntree);
    connect(enregistrer_, &QPushButton::clicked, this, &CopieReglagesDialog::demanderNom);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// With the boxes of bits 0, 1 and 3 checked the result is 1 | 2 | 8 = 11; no box checked gives 0.
unsigned CopieReglagesDialog::masque() const {
    unsigned m = 0;
    for (const QCheckBox* c : cases_)
        if (c->isChecked()) m |= c->property("bitGroupe").toUInt();
    return m;
}

// Bits of m that no box carries are dropped, so masque() can return less than was passed in.
void CopieReglagesDialog::poserMasque(unsigned m) {
    for (QCheckBox* c : cases_) c->setChecked((m & c->property("bitGroupe").toUInt()) != 0);
}

void CopieReglagesDialog::choisirEntree(int index) {
    switch (index) {
    case 0: return;
    case 1: poserMasque(engine::kTousLesGroupes); return;
    case 2: poserMasque(0); return;
    case 3:
        // A separate flag is needed because 0 is a valid answer (nothing modified). Without a
        // callback the mask is 0, which unchecks the boxes.
        if (!modifiesConnus_) {
            modifies_ = groupesModifies_ ? groupesModifies_() : 0;
            modifiesConnus_ = true;
        }
        poserMasque(modifies_);
        return;
    default:
        if (index < kPremierSousEnsemble || index >= choix_->count()) return;
        // Looked up by text, not by position: a name saved in this dialog is appended to the
        // chooser but sorted in the map. With A and C stored, saving B lists A, C, B while the map
        // holds A, B, C.
        poserMasque(sousEnsembles_.value(choix_->itemText(index), 0u).toUInt());
    }
}

bool CopieReglagesDialog::enregistrerSousEnsemble(const QString& nom) {
    const QString cle = nom.trimmed();
    if (cle.isEmpty()) return false;
    QSettings reglages;
    // The stored map is read again rather than written from the dialog's copy, so subsets saved
    // elsewhere since opening are kept.
    QVariantMap tous = reglages.value(kCleSousEnsembles).toMap();
    tous.insert(cle, masque());
    reglages.setValue(kCleSousEnsembles, tous);
    sousEnsembles_.insert(cle, masque());
    bool present = false;
    for (int i = 0; i < choix_->count() && !present; ++i) present = choix_->itemText(i) == cle;
    if (!present) choix_->addItem(cle);
    return true;
}

// ok tells a cancelled prompt from a confirmed one; a confirmed blank name is turned down by
// enregistrerSousEnsemble().
void CopieReglagesDialog::demanderNom() {
    bool ok = false;
    const QString nom = QInputDialog::getText(this, tr("Enregistrer le sous-ensemble"),
                                              tr("Nom de la recette de copie\u00a0:"), QLineEdit::Normal,
                                              QString(), &ok);
    if (ok) enregistrerSousEnsemble(nom);
}

}  // namespace vantorel

#include "moc_copie_reglages_dialog.cpp"
