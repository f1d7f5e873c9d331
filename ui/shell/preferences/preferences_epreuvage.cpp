// The soft-proofing section: the target profile and, per target, the intent,
// the gamut alert and the paper simulation, kept pending until apply; and the
// reduced dialog that shows only these controls.

#include "ui/shell/preferences/preferences_dialog.h"

#include "engine/color/color_transform.h"
#include "engine/color/soft_proof.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vantorel {

namespace {

// Looks the text up in the "EpreuvageReglages" context instead of the dialog's own, the same
// context the QT_TRANSLATE_NOOP entries further down are marked with.
QString trE(const char* texte) { return QCoreApplication::translate("EpreuvageReglages", texte); }

const QString kCleCible = QStringLiteral("epreuvage/cible");
const QString kCleFichier = QStringLiteral("epreuvage/fichier");

// Where the file dialog starts without a chosen file.
QString dossierProfils() {
    // The home folder is returned without a check that it exists.
    const QString systeme = QStringLiteral("/usr/share/color/icc");
    if (QFileInfo(systeme).isDir()) return systeme;
    return QDir::homePath() + QStringLiteral("/.local/share/icc");
}

}  // namespace

// Builds the controls and connects them last, so that filling the intent list reaches no slot. The
// profile list stays empty here; remplirProfilsEpreuvage fills it.
CollapsibleSection* PreferencesDialog::buildEpreuvageSection(QWidget* parent) {
    const QString id = QStringLiteral("preferences-epreuvage");
    auto* section = new CollapsibleSection(id, tr("Épreuvage écran (avancé)"), parent, false);
    section->setObjectName(QStringLiteral("epreuvageSection"));
    section->setHeaderToolTip(tr("Règle l'épreuvage écran, que le menu Affichage allume. Il montre l'image comme le "
                                 "profil choisi la rendrait, sans toucher aux réglages, à l'historique ni à l'export."));
    // Folds the section only while nothing is stored for it under "sections/", so a stored state
    // is left as it is.
    if (!QSettings().contains(QStringLiteral("sections/") + id)) section->setExpandedSansPersister(false);

    contenuEpreuvage = new QWidget(section);
    auto* forme = new QFormLayout(contenuEpreuvage);
    forme->setLabelAlignment(Qt::AlignLeft);
    forme->setContentsMargins(9, 4, 9, 4);
    epreuvageProfil = new QComboBox(contenuEpreuvage);
    epreuvageProfil->setObjectName(QStringLiteral("epreuvageProfil"));
    epreuvageProfil->setMinimumHeight(28);
    poserAideWidget(epreuvageProfil, tr("Choisit le profil que l'épreuvage simule%1: un espace standard, le profil "
                                        "réglé dans le dialogue Imprimer, ou un fichier ICC.")
                                         .arg(theme::kNbsp));
    forme->addRow(tr("Profil cible%1:").arg(theme::kNbsp), epreuvageProfil);
    epreuvageIntention = new QComboBox(contenuEpreuvage);
    epreuvageIntention->setObjectName(QStringLiteral("epreuvageIntention"));
    epreuvageIntention->setMinimumHeight(28);
    // Long intent and file names shrink with the form instead of clipping its labels.
    for (QComboBox* c : {epreuvageProfil, epreuvageIntention}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    // The item data, 0 or 1, is the value kept in ReglagesCible::intention and searched with
    // findData; the row order carries no meaning.
    epreuvageIntention->addItem(trE("Perceptuelle"), 0);
    epreuvageIntention->addItem(trE("Colorimétrie relative, compensation du point noir"), 1);
    poserAideWidget(epreuvageIntention, tr("«%1Perceptuelle%1» comprime toutes les couleurs, «%1Colorimétrie "
                                           "relative%1» écrête celles hors gamut.")
                                            .arg(theme::kNbsp));
    forme->addRow(tr("Intention de rendu%1:").arg(theme::kNbsp), epreuvageIntention);
    epreuvageAlerte = new QCheckBox(tr("Alerte de gamut"), contenuEpreuvage);
    epreuvageAlerte->setObjectName(QStringLiteral("epreuvageAlerte"));
    epreuvageAlerte->setMinimumHeight(28);
    poserAideWidget(epreuvageAlerte, tr("Peint en gris les pixels que le profil ne peut pas reproduire. La part hors "
                                        "gamut s'affiche sur l'image."));
    forme->addRow(epreuvageAlerte);
    epreuvagePapier = new QCheckBox(tr("Simuler le papier et l'encre"), contenuEpreuvage);
    epreuvagePapier->setObjectName(QStringLiteral("epreuvagePapier"));
    epreuvagePapier->setMinimumHeight(28);
    forme->addRow(epreuvagePapier);
    epreuvageNote = new QLabel(contenuEpreuvage);
    epreuvageNote->setObjectName(QStringLiteral("epreuvageNote"));
    epreuvageNote->setWordWrap(true);
    epreuvageNote->hide();
    forme->addRow(epreuvageNote);
    section->setContent(contenuEpreuvage);

    // Two signals share the work. currentIndexChanged follows a change of row and shows the
    // target; activated comes only from the user's pick, even of the row already current, so
    // filling the list from code never opens the file dialog.
    connect(epreuvageProfil, &QComboBox::currentIndexChanged, this, &PreferencesDialog::changerCibleEpreuvage);
    connect(epreuvageProfil, &QComboBox::activated, this, &PreferencesDialog::activerElementCible);
    connect(epreuvageIntention, &QComboBox::currentIndexChanged, this, [this](int) { noterReglageEpreuvage(); });
    connect(epreuvageAlerte, &QCheckBox::toggled, this, [this](bool) { noterReglageEpreuvage(); });
    connect(epreuvagePapier, &QCheckBox::toggled, this, [this](bool) { noterReglageEpreuvage(); });
    return section;
}

// Rebuilds the list around cibleEpreuvage, which it reads but never changes. The blocker is
// essential: clear() would otherwise announce index -1, whose missing data converts to 0, and
// changerCibleEpreuvage would switch the target to sRGB before the current one is looked up.
void PreferencesDialog::remplirProfilsEpreuvage() {
    const QSignalBlocker bloque(epreuvageProfil);
    epreuvageProfil->clear();
    epreuvageProfil->addItem(QStringLiteral("sRGB"), 0);
    epreuvageProfil->addItem(QStringLiteral("Display P3"), 1);
    epreuvageProfil->addItem(QStringLiteral("Adobe RGB (1998)"), 2);
    epreuvageProfil->addItem(QStringLiteral("ProPhoto RGB"), 3);
    const QString impression = epreuvage::profilImpressionRegle();
    // Targets 4 and 5 have a row only when their profile is set, so a row number is not a target
    // number. With a chosen file and no print profile, target 5 sits on row 4. Go through the item
    // data.
    if (!impression.isEmpty())
        epreuvageProfil->addItem(trE("Profil d'impression (%1)").arg(QFileInfo(impression).fileName()), 4);
    if (!fichierEpreuvage.isEmpty()) epreuvageProfil->addItem(QFileInfo(fichierEpreuvage).fileName(), 5);
    // -1 marks a command, not a target: it must never reach cibleEpreuvage.
    epreuvageProfil->addItem(trE("Fichier ICC…"), -1);
    const int i = epreuvageProfil->findData(cibleEpreuvage);
    epreuvageProfil->setCurrentIndex(i >= 0 ? i : 0);
}

// Makes a target current and loads its settings into the controls. The profile is resolved before
// anything is assigned, so on failure the earlier target, its key and the controls are untouched,
// and the caller only has to set the profile box back.
bool PreferencesDialog::afficherEpreuvageCible(int cible, QString* erreur) {
    QString message;
    const auto profil = epreuvage::profilDeCible(cible, fichierEpreuvage, &message);
    if (!profil) {
        if (erreur) *erreur = message;
        return false;
    }
    cibleEpreuvage = cible;
    cleCibleEpreuvage = epreuvage::cleDeCible(cible, fichierEpreuvage);
    // Pending edits win over the stored settings, so going to another target and back before apply
    // loses nothing.
    const epreuvage::ReglagesCible reglages = reglagesEnAttente.contains(cleCibleEpreuvage)
                                                  ? reglagesEnAttente.value(cleCibleEpreuvage)
                                                  : epreuvage::lireReglagesCible(cleCibleEpreuvage);
    const std::vector<uint8_t> octets(profil->icc.begin(), profil->icc.end());
    const EpreuvageEcran::CapacitePapier capacite = EpreuvageEcran::capacitePapier(octets);
    {
        // Without the blockers, each assignment would run noterReglageEpreuvage under the new key
        // while some controls still show the earlier target, and a target merely looked at would
        // gain a pending entry.
        const QSignalBlocker b1(epreuvageIntention);
        const QSignalBlocker b2(epreuvageAlerte);
        const QSignalBlocker b3(epreuvagePapier);
        const int i = epreuvageIntention->findData(reglages.intention);
        epreuvageIntention->setCurrentIndex(i >= 0 ? i : 0);
        epreuvageAlerte->setChecked(reglages.alerte);
        epreuvagePapier->setEnabled(capacite.possible);
        // The box is shown unchecked when the profile has no usable paper data, but the wish
        // itself is kept: noterReglageEpreuvage ignores a disabled box.
        epreuvagePapier->setChecked(reglages.papier && capacite.possible);
    }
    if (capacite.possible) {
        poserAideWidget(epreuvagePapier, tr("Simule le blanc du papier et le noir de l'encre du profil."));
    } else {
        // The explanation arrives as French source text. These entries must match it character for
        // character to be translated; a text that matches none is shown as received.
        static const char* const connues[] = {
            QT_TRANSLATE_NOOP("EpreuvageReglages", "Profil illisible, la simulation du papier est impossible."),
            QT_TRANSLATE_NOOP("EpreuvageReglages", "Ce profil décrit un écran ou un espace de travail. Il ne porte "
                                                   "ni papier ni encre à simuler."),
            QT_TRANSLATE_NOOP("EpreuvageReglages", "Ce profil ne porte pas le point blanc de son papier. La "
                                                   "simulation du papier est impossible."),
            QT_TRANSLATE_NOOP("EpreuvageReglages", "Ce profil ne porte pas le point noir de son encre. La simulation "
                                                   "du papier est impossible."),
        };
        QString raison = QString::fromStdString(capacite.explication);
        for (const char* c : connues)
            if (raison == QString::fromUtf8(c)) raison = trE(c);
        poserAideWidget(epreuvagePapier, raison);
    }
    // Refills only when the box shows another target, as after a call from code. When the call
    // comes from the box's own change, the two already agree and the list is not rebuilt.
    if (epreuvageProfil->currentData().toInt() != cible) remplirProfilsEpreuvage();
    poserNoteEpreuvage(QString());
    return true;
}

// On failure cibleEpreuvage still holds the earlier target, so refilling the list puts the box
// back on it. The file entry is left to activerElementCible, which runs on the user's pick.
void PreferencesDialog::changerCibleEpreuvage(int index) {
    const int cible = epreuvageProfil->itemData(index).toInt();
    if (cible == -1) return;
    QString erreur;
    if (!afficherEpreuvageCible(cible, &erreur)) {
        poserNoteEpreuvage(erreur);
        remplirProfilsEpreuvage();
    }
}

void PreferencesDialog::activerElementCible(int index) {
    if (epreuvageProfil->itemData(index).toInt() != -1) return;
    const QString chemin = QFileDialog::getOpenFileName(this, tr("Profil ICC d'épreuvage"),
                                                        fichierEpreuvage.isEmpty() ? dossierProfils() : fichierEpreuvage,
                                                        tr("Profils ICC (*.icc *.icm)"));
    // On cancel the box already stands on the file entry; refilling brings it back to the target
    // in use.
    if (chemin.isEmpty()) {
        remplirProfilsEpreuvage();
        return;
    }
    QString erreur;
    // Needed for a failure while showing the target, which only fills erreur; a file that cannot
    // be read has already set the note.
    if (!choisirFichierEpreuvage(chemin, &erreur)) poserNoteEpreuvage(erreur);
}

// Takes a file as target 5, or leaves the earlier choice in place. The file is read once before
// any member changes.
bool PreferencesDialog::choisirFichierEpreuvage(const QString& chemin, QString* erreur) {
    std::string message;
    if (!ColorTransform::lireProfilEpreuve(chemin.toStdString(), &message)) {
        const QString texte = QString::fromStdString(message);
        if (erreur) *erreur = texte;
        poserNoteEpreuvage(texte);
        remplirProfilsEpreuvage();
        return false;
    }
    const QString precedent = fichierEpreuvage;
    // Set before the call, since both the profile and the settings key of target 5 are derived
    // from this path; put back below if the target cannot be shown.
    fichierEpreuvage = chemin;
    if (afficherEpreuvageCible(5, erreur)) {
        // If the box already stood on target 5, afficherEpreuvageCible did not refill the list and
        // the row would keep the earlier file's name.
        remplirProfilsEpreuvage();
        return true;
    }
    fichierEpreuvage = precedent;
    remplirProfilsEpreuvage();
    return false;
}

// Records the controls as the shown target's pending settings; nothing reaches the store. An empty
// key means that no target has been shown yet.
void PreferencesDialog::noterReglageEpreuvage() {
    if (cleCibleEpreuvage.isEmpty()) return;
    epreuvage::ReglagesCible r;
    if (reglagesEnAttente.contains(cleCibleEpreuvage))
        r = reglagesEnAttente.value(cleCibleEpreuvage);
    else
        r.papier = epreuvage::lireReglagesCible(cleCibleEpreuvage).papier;
    r.intention = epreuvageIntention->currentData().toInt();
    r.alerte = epreuvageAlerte->isChecked();
    if (epreuvagePapier->isEnabled()) r.papier = epreuvagePapier->isChecked();
    reglagesEnAttente.insert(cleCibleEpreuvage, r);
}

void PreferencesDialog::poserNoteEpreuvage(const QString& texte) {
    epreuvageNote->setText(texte);
    epreuvageNote->setVisible(!texte.isEmpty());
}

// Drops pending edits and reloads from the store. The file path must be read before the list is
// filled, because target 5 has a row only when that path is not empty.
void PreferencesDialog::chargerEpreuvage() {
    reglagesEnAttente.clear();
    fichierEpreuvage = QSettings().value(kCleFichier).toString();
    const int stockee = epreuvage::cibleRetenue();
    remplirProfilsEpreuvage();
    if (epreuvageProfil->findData(stockee) >= 0) {
        // Falls back to sRGB without a message when the stored target has a row but its profile
        // cannot be loaded. The store keeps its value until apply.
        if (!afficherEpreuvageCible(stockee)) afficherEpreuvageCible(0);
    } else {
        afficherEpreuvageCible(0);
    }
    remplirProfilsEpreuvage();
    poserNoteEpreuvage(QString());
}

QStringList PreferencesDialog::ciblesEpreuvageChangees() {
    QStringList cles;
    for (auto it = reglagesEnAttente.cbegin(); it != reglagesEnAttente.cend(); ++it) {
        // An entry can equal the stored settings, for instance after the alert was switched on and
        // off again; it is then neither remembered nor written.
        if (it.value() == epreuvage::lireReglagesCible(it.key())) continue;
        const QString base = QStringLiteral("epreuvage/cibles/") + it.key();
        // All three keys of a target are remembered, even if one value differs. A further
        // per-target setting needs its key here too, or cancel would not bring it back.
        memoriserCleOuverture(base + QStringLiteral("/intention"));
        memoriserCleOuverture(base + QStringLiteral("/alerte"));
        memoriserCleOuverture(base + QStringLiteral("/papier"));
        cles << it.key();
    }
    return cles;
}

// Writes what differs and returns whether anything did. The earlier target comes in as an argument
// because the store may already have been written to during the same apply.
bool PreferencesDialog::appliquerEpreuvage(QSettings& r, int cibleAvant, const QStringList& ciblesChangees) {
    bool change = false;
    // A stored target that could not be shown is replaced by the one shown.
    if (cibleEpreuvage != cibleAvant) {
        // With 4 stored but 0 shown, 0 is written and the call returns true, even if the user
        // touched nothing.
        r.setValue(kCleCible, cibleEpreuvage);
        change = true;
    }
    // An absent key reads as an empty string, so having no file chosen writes nothing.
    if (r.value(kCleFichier).toString() != fichierEpreuvage) {
        r.setValue(kCleFichier, fichierEpreuvage);
        change = true;
    }
    for (const QString& cle : ciblesChangees) {
        epreuvage::ecrireReglagesCible(cle, reglagesEnAttente.value(cle));
        change = true;
    }
    return change;
}

QCheckBox* PreferencesDialog::afficherEpreuvageSeulement(bool enabled) {
    // The box's object name doubles as the mark that the dialog is already reduced; on a second
    // call `enabled` is ignored.
    if (auto* existante = findChild<QCheckBox*>(QStringLiteral("epreuvageActiver"))) return existante;
    setWindowTitle(tr("Épreuvage écran"));
    setObjectName(QStringLiteral("epreuvageDialogue"));
    // Hidden, not deleted: the other pages' controls stay alive, so the members pointing to them
    // remain valid.
    listeSections->hide();
    pilePages->hide();
    // Relies on the dialog's top layout being a QVBoxLayout; the cast gives null for another kind.
    auto* principal = qobject_cast<QVBoxLayout*>(layout());
    auto* activer = new QCheckBox(tr("Activer l’épreuvage"), this);
    activer->setObjectName(QStringLiteral("epreuvageActiver"));
    activer->setChecked(enabled);
    principal->insertWidget(0, activer);
    // Reparenting takes the form out of the section's layout.
    contenuEpreuvage->setParent(this);
    contenuEpreuvage->setMinimumHeight(0);
    contenuEpreuvage->setMaximumHeight(QWIDGETSIZE_MAX);
    principal->insertWidget(1, contenuEpreuvage);
    // setParent hides a widget, so the form has to be shown again explicitly.
    contenuEpreuvage->show();
    setMinimumSize(440, 0);
    // The height is taken after the list and pages are hidden and the form inserted, so it fits
    // the reduced content.
    resize(480, sizeHint().height());
    return activer;
}

}  // namespace vantorel
