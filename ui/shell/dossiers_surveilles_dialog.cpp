/*
 * Shows the service's folder list and sends an edit straight back as a changed copy of that
 * folder's Reglage, so there is nothing to confirm on closing. The path stored in the current row
 * is the key: options are read and written by looking it up in the service. Data flows from
 * service to widgets through rafraichirLignes for the rows and lireOptionsDuReglage for the form,
 * and from widgets to service through appliquerOptions. Signal blockers keep the first flow from
 * setting off the second.
 */
#include "ui/shell/dossiers_surveilles_dialog.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QTimer>

#include "engine/model/develop_json.h"
#include "presets/libelles_presets.h"
#include "presets/preset_store.h"
#include "ui/shell/dossiers_surveilles.h"
#include "ui/shell/widgets/formulation.h"

namespace vantorel {

// Builds the widgets, connects them, then fills them with a first rafraichirLignes, which needs
// them to exist already. A null service is accepted: the dialog opens with an empty list and its
// handlers do nothing.
DossiersSurveillesDialog::DossiersSurveillesDialog(DossiersSurveilles* service, QWidget* parent)
    : QDialog(parent), service_(service) {
    setWindowTitle(tr("Dossiers surveillés"));
    setMinimumWidth(560);
    auto* colonne = new QVBoxLayout(this);

    caseSurveillanceActive_ = new QCheckBox(tr("Surveillance active"), this);
    caseSurveillanceActive_->setObjectName(QStringLiteral("caseSurveillanceActive"));
    poserAideWidget(caseSurveillanceActive_,
                    tr("Les nouveaux fichiers des dossiers ci-dessous entrent au catalogue dès que leur copie est "
                       "terminée. Rien n'est importé pendant un autre import ou un lot Auto.") +
                        QLatin1Char(' ') + tr("Décochez pour suspendre tous les dossiers sans perdre leurs réglages."));
    // The box has the opposite sense of the service's flag: checked means not suspended.
    connect(caseSurveillanceActive_, &QCheckBox::toggled, this, [this](bool actif) {
        if (service_) service_->setSuspenduGlobalement(!actif);
    });
    colonne->addWidget(caseSurveillanceActive_);

    listeDossiers_ = new QListWidget(this);
    listeDossiers_->setObjectName(QStringLiteral("listeDossiers"));
    listeDossiers_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(listeDossiers_, &QListWidget::itemSelectionChanged, this, &DossiersSurveillesDialog::selectionChangee);
    colonne->addWidget(listeDossiers_, 1);

    auto* rangee = new QHBoxLayout;
    boutonAjouter_ = new QPushButton(tr("Ajouter…"), this);
    boutonAjouter_->setObjectName(QStringLiteral("boutonAjouter"));
    connect(boutonAjouter_, &QPushButton::clicked, this, &DossiersSurveillesDialog::choisirDossier);
    boutonRetirer_ = new QPushButton(tr("Retirer"), this);
    boutonRetirer_->setObjectName(QStringLiteral("boutonRetirer"));
    connect(boutonRetirer_, &QPushButton::clicked, this, &DossiersSurveillesDialog::retirerDossier);
    boutonSuspendre_ = new QPushButton(tr("Suspendre"), this);
    boutonSuspendre_->setObjectName(QStringLiteral("boutonSuspendre"));
    connect(boutonSuspendre_, &QPushButton::clicked, this, &DossiersSurveillesDialog::basculerSuspension);
    rangee->addWidget(boutonAjouter_);
    rangee->addWidget(boutonRetirer_);
    rangee->addWidget(boutonSuspendre_);
    rangee->addStretch();
    colonne->addLayout(rangee);

    groupeOptions_ = new QGroupBox(tr("Options du dossier sélectionné"), this);
    groupeOptions_->setObjectName(QStringLiteral("groupeOptions"));
    auto* formulaire = new QFormLayout(groupeOptions_);
    formulaire->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    caseRecursif_ = new QCheckBox(tr("Inclure les sous-dossiers"), groupeOptions_);
    caseRecursif_->setObjectName(QStringLiteral("caseRecursif"));
    connect(caseRecursif_, &QCheckBox::toggled, this, &DossiersSurveillesDialog::appliquerOptions);
    formulaire->addRow(caseRecursif_);
    radioReferencer_ = new QRadioButton(tr("Référencer sur place"), groupeOptions_);
    radioReferencer_->setObjectName(QStringLiteral("radioReferencer"));
    // The default is set before the connection below, so it does not call appliquerOptions.
    radioReferencer_->setChecked(true);
    // Connecting one radio button is enough: in the exclusive group a change of mode toggles both,
    // and a second connection would store the options twice. radioCopier_ already has its new
    // state when this signal arrives.
    connect(radioReferencer_, &QRadioButton::toggled, this, &DossiersSurveillesDialog::appliquerOptions);
    formulaire->addRow(radioReferencer_);
    radioCopier_ = new QRadioButton(tr("Copier vers un dossier…"), groupeOptions_);
    radioCopier_->setObjectName(QStringLiteral("radioCopier"));
    formulaire->addRow(radioCopier_);
    auto* mode = new QButtonGroup(this);
    mode->addButton(radioReferencer_);
    mode->addButton(radioCopier_);

    auto* destination = new QHBoxLayout;
    ligneDestination_ = new QLineEdit(groupeOptions_);
    ligneDestination_->setObjectName(QStringLiteral("ligneDestination"));
    ligneDestination_->setReadOnly(true);
    ligneDestination_->setPlaceholderText(tr("dossier de destination"));
    boutonDestination_ = new QPushButton(tr("Choisir…"), groupeOptions_);
    boutonDestination_->setObjectName(QStringLiteral("boutonDestination"));
    connect(boutonDestination_, &QPushButton::clicked, this, &DossiersSurveillesDialog::choisirDestination);
    destination->addWidget(ligneDestination_, 1);
    destination->addWidget(boutonDestination_);
    formulaire->addRow(tr("Destination\u00a0:"), destination);

    // Makes one text row of the form. textEdited fires when the user types and not on setText, so
    // filling the fields from a setting stores nothing, while a keystroke stores the options at
    // once.
    auto ligne = [this, formulaire](const char* nom, const QString& libelle, const QString& indication) {
        auto* champ = new QLineEdit(groupeOptions_);
        champ->setObjectName(QLatin1String(nom));
        champ->setPlaceholderText(indication);
        connect(champ, &QLineEdit::textEdited, this, &DossiersSurveillesDialog::appliquerOptions);
        formulaire->addRow(libelle, champ);
        return champ;
    };
    champMotsCles_ = ligne("champMotsCles", tr("Mots-clés\u00a0:"), tr("voyage/espagne, portrait"));
    champMotsCles_->setToolTip(
        tr("Séparez les mots-clés par des virgules, les niveaux de hiérarchie par «\u00a0/\u00a0»."));
    champAuteur_ = ligne("champAuteur", tr("Auteur\u00a0:"), tr("nom de l'auteur des photos"));
    champDroits_ = ligne("champDroits", tr("Droits\u00a0:"), tr("© année, nom"));

    comboPreset_ = new QComboBox(groupeOptions_);
    comboPreset_->setObjectName(QStringLiteral("comboPreset"));
    comboPreset_->setToolTip(tr("Applique ces réglages à chaque photo importée depuis ce dossier."));
    // Row 0 stands for no preset, so preset k of the two lists below sits at row k + 1 of the
    // combo.
    comboPreset_->addItem(tr("Aucun préréglage"));
    const QString racine = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
    // The presets are read once, here: one added to the store while this dialog exists does not
    // appear in it.
    for (const presets::LightroomPreset& p : presets::PresetStore(racine.toStdString()).loadAll(nullptr)) {
        const QString nom = libellePresetTraduit(p.group, p.name);
        comboPreset_->addItem(p.group.empty()
                                  ? nom
                                  : libelleGroupePresetTraduit(groupeRangementPreset(p.group, p.name)) +
                                        QStringLiteral(" / ") + nom);
        // Both lists must grow together and in the order of the combo rows, because
        // appliquerOptions uses one index for the two.
        presetsDisponibles_.push_back(p.params);
        // The identifier saved in the setting is built from the untranslated group and name,
        // unlike the row's text, so a saved preset is still found after a change of interface
        // language.
        identifiantsPresets_ << (p.group.empty() ? QString::fromStdString(p.name)
                                                 : QString::fromStdString(p.group) + QStringLiteral(" / ") +
                                                       QString::fromStdString(p.name));
    }
    // Connected after the filling, since adding the first item already moves the current index
    // from -1 to 0.
    connect(comboPreset_, &QComboBox::currentIndexChanged, this, &DossiersSurveillesDialog::appliquerOptions);
    formulaire->addRow(tr("Préréglage\u00a0:"), comboPreset_);
    colonne->addWidget(groupeOptions_);

    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutons->button(QDialogButtonBox::Close)->setText(tr("Fermer"));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    colonne->addWidget(boutons);

    if (service_) {
        connect(service_, &DossiersSurveilles::reglagesChange, this, &DossiersSurveillesDialog::rafraichirLignes);
        connect(service_, &DossiersSurveilles::etatsChange, this, &DossiersSurveillesDialog::rafraichirLignes);
    }
    // The timer is not stopped when the dialog is hidden; showEvent still refreshes so that the
    // rows are not up to 500 ms old when it reappears.
    minuterieRafraichissement_ = new QTimer(this);
    minuterieRafraichissement_->setInterval(500);
    connect(minuterieRafraichissement_, &QTimer::timeout, this, &DossiersSurveillesDialog::rafraichirLignes);
    minuterieRafraichissement_->start();
    rafraichirLignes();
}

void DossiersSurveillesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    rafraichirLignes();
}

// Path of the current row, or an empty string when there is none. It comes from the item's data
// because the visible text also holds the state and the last error.
QString DossiersSurveillesDialog::selection() const {
    const QListWidgetItem* item = listeDossiers_->currentItem();
    return item == nullptr ? QString() : item->data(Qt::UserRole).toString();
}

// Rebuilds the rows from the service and restores the current one by its path. The form is left
// alone unless that row has gone, so a refresh in the middle of typing does not disturb the text
// or the cursor. Once the service is destroyed the last rows stay as they were.
void DossiersSurveillesDialog::rafraichirLignes() {
    if (!service_) return;
    const QString courant = selection();
    const QVector<DossiersSurveilles::EtatDossier> etats = service_->etats();
    {
        // Clearing and reselecting would otherwise emit itemSelectionChanged, and selectionChangee
        // would call this method again in the middle of the rebuild.
        const QSignalBlocker bloque(listeDossiers_);
        listeDossiers_->clear();
        for (const DossiersSurveilles::EtatDossier& e : etats) {
            QString texte = e.chemin + QLatin1Char('\n') + DossiersSurveilles::texteEtat(e);
            if (!e.derniereErreur.isEmpty())
                texte += QLatin1Char('\n') + tr("Dernière erreur\u00a0: %1").arg(e.derniereErreur);
            auto* item = new QListWidgetItem(texte, listeDossiers_);
            item->setData(Qt::UserRole, e.chemin);
            item->setToolTip(e.chemin);
            if (e.chemin == courant) listeDossiers_->setCurrentItem(item);
        }
        // Reached on the first filling or when the current folder was removed. The signals are
        // blocked, so the form has to be loaded by hand for the new current row; otherwise it
        // would show one folder's options and store them in another.
        if (listeDossiers_->currentItem() == nullptr && listeDossiers_->count() > 0) {
            listeDossiers_->setCurrentRow(0);
            lireOptionsDuReglage();
        }
    }
    {
        // Without the blocker, setChecked would send the service's own state back to it as if the
        // user had clicked.
        const QSignalBlocker bloque(caseSurveillanceActive_);
        caseSurveillanceActive_->setChecked(!service_->suspenduGlobalement());
    }
    const bool ligne = listeDossiers_->currentItem() != nullptr;
    boutonRetirer_->setEnabled(ligne);
    boutonSuspendre_->setEnabled(ligne);
    groupeOptions_->setEnabled(ligne);
    const QString chemin = selection();
    // The button offers the opposite of the folder's present state. With no current row the path
    // is empty and the text stays as it was.
    for (const DossiersSurveilles::EtatDossier& e : etats)
        if (e.chemin == chemin) boutonSuspendre_->setText(e.actif ? tr("Suspendre") : tr("Reprendre"));
}

// The options are loaded first, then the refresh updates the suspend button for the new row. The
// refresh blocks the list's signals, so this does not recurse.
void DossiersSurveillesDialog::selectionChangee() {
    lireOptionsDuReglage();
    rafraichirLignes();
}

// Loads the current folder's setting into the form. With no row the controls are disabled and keep
// their last values.
void DossiersSurveillesDialog::lireOptionsDuReglage() {
    const QString chemin = selection();
    const bool ligne = !chemin.isEmpty();
    groupeOptions_->setEnabled(ligne);
    boutonRetirer_->setEnabled(ligne);
    boutonSuspendre_->setEnabled(ligne);
    if (!service_ || !ligne) return;
    for (const DossiersSurveilles::Reglage& r : service_->dossiers()) {
        if (r.chemin != chemin) continue;
        // Without these blockers the first changed box would run appliquerOptions while the other
        // widgets still show the previous folder, and mix the two settings.
        const QSignalBlocker b1(caseRecursif_), b2(radioReferencer_), b3(radioCopier_), b4(champMotsCles_),
            b5(champAuteur_), b6(champDroits_), b7(comboPreset_);
        caseRecursif_->setChecked(r.recursif);
        // Both calls are needed: in an exclusive group, unchecking the checked button has no
        // effect, so the switch is made by whichever call passes true.
        radioReferencer_->setChecked(!r.copier);
        radioCopier_->setChecked(r.copier);
        ligneDestination_->setText(r.destination);
        champMotsCles_->setText(r.motsCles.join(QStringLiteral(", ")));
        champAuteur_->setText(r.auteur);
        champDroits_->setText(r.droits);
        // indexOf gives -1 for an empty or unknown name, which lands on row 0; a name at position
        // 2 selects row 3.
        comboPreset_->setCurrentIndex(1 + int(identifiantsPresets_.indexOf(r.presetNom)));
        return;
    }
}

// Writes the whole form into the current folder's setting, whichever widget changed.
void DossiersSurveillesDialog::appliquerOptions() {
    const QString chemin = selection();
    if (!service_ || chemin.isEmpty()) return;
    for (const DossiersSurveilles::Reglage& r : service_->dossiers()) {
        if (r.chemin != chemin) continue;
        // Starting from a copy keeps what the form does not edit, such as actif and the path.
        DossiersSurveilles::Reglage copie = r;
        copie.recursif = caseRecursif_->isChecked();
        const bool copier = radioCopier_->isChecked();
        // Copying counts once a destination is known. Choosing the copy mode with an empty line
        // stores copier = false; definirDestination then calls back here and it becomes true.
        copie.copier = copier && !ligneDestination_->text().isEmpty();
        copie.destination = copier ? ligneDestination_->text() : QString();
        copie.motsCles.clear();
        // "voyage/espagne, , portrait " gives "voyage/espagne" and "portrait": blank parts are
        // dropped, and the slash stays inside the keyword.
        for (const QString& partie : champMotsCles_->text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString mot = partie.trimmed();
            if (!mot.isEmpty()) copie.motsCles << mot;
        }
        copie.auteur = champAuteur_->text().trimmed();
        copie.droits = champDroits_->text().trimmed();
        const int i = comboPreset_->currentIndex();
        if (i <= 0 || i > int(presetsDisponibles_.size())) {
            copie.presetNom.clear();
            copie.presetJson.clear();
        } else {
            copie.presetNom = identifiantsPresets_.at(i - 1);
            // The parameters themselves are stored beside the name, as they were when the dialog
            // read the presets.
            copie.presetJson = QString::fromStdString(engine::toJson(presetsDisponibles_[std::size_t(i - 1)]));
        }
        // The same call adds a folder or changes one, the path telling which. It may alter the
        // list being walked, hence the return right after it.
        service_->ajouterDossier(copie);
        return;
    }
}

void DossiersSurveillesDialog::choisirDossier() {
    const QString chemin = QFileDialog::getExistingDirectory(this, tr("Dossier à surveiller"), QDir::homePath(),
                                                             QFileDialog::ShowDirsOnly);
    if (!chemin.isEmpty()) ajouterDossier(chemin);
}

// Adds a folder with the default options, then makes its row current so that the form shows it.
void DossiersSurveillesDialog::ajouterDossier(const QString& chemin) {
    if (!service_ || chemin.isEmpty()) return;
    DossiersSurveilles::Reglage r;
    r.chemin = chemin;
    service_->ajouterDossier(r);
    rafraichirLignes();
    // The rows are compared with the absolute path, as the given one may be relative.
    const QString absolu = QFileInfo(chemin).absoluteFilePath();
    for (int i = 0; i < listeDossiers_->count(); ++i)
        if (listeDossiers_->item(i)->data(Qt::UserRole).toString() == absolu) {
            // This selection is not blocked: selectionChangee loads the form and rebuilds the
            // rows, so the loop must stop here.
            listeDossiers_->setCurrentRow(i);
            break;
        }
}

void DossiersSurveillesDialog::choisirDestination() {
    if (!service_) return;
    const QString depart = ligneDestination_->text().isEmpty() ? QDir::homePath() : ligneDestination_->text();
    const QString chemin =
        QFileDialog::getExistingDirectory(this, tr("Dossier de destination"), depart, QFileDialog::ShowDirsOnly);
    if (!chemin.isEmpty()) definirDestination(chemin);
}

void DossiersSurveillesDialog::definirDestination(const QString& chemin) {
    if (chemin.isEmpty()) return;
    // The line is filled before appliquerOptions reads it; with an empty line the copy mode would
    // not be stored.
    ligneDestination_->setText(chemin);
    {
        // Checking the copy button unchecks this one, whose signal would store the options a first
        // time. The explicit call below does it once, and also covers a new destination when the
        // copy mode was already on.
        const QSignalBlocker b(radioReferencer_);
        radioCopier_->setChecked(true);
    }
    appliquerOptions();
}

// The row is not removed here: it goes at the next refresh, from the service's signals or the
// timer.
void DossiersSurveillesDialog::retirerDossier() {
    const QString chemin = selection();
    if (service_ && !chemin.isEmpty()) service_->retirerDossier(chemin);
}

void DossiersSurveillesDialog::basculerSuspension() {
    if (!service_) return;
    const QString chemin = selection();
    for (const DossiersSurveilles::Reglage& r : service_->dossiers())
        if (r.chemin == chemin) {
            // The other options come from the stored setting and not from the form, so suspending
            // a folder changes actif alone.
            DossiersSurveilles::Reglage copie = r;
            copie.actif = !copie.actif;
            service_->ajouterDossier(copie);
            return;
        }
}

}  // namespace vantorel

#include "moc_dossiers_surveilles_dialog.cpp"
