// The import dialog's memory cards and drops: the card row, opening a card
// (copy mode, recursive scan of its DCIM folder), its removal, and the
// folders and files dragged onto the dialog or its grid.
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>

#include "import/bilan_carte.h"
#include "platform/volumes_amovibles.h"
#include "ui/import/import_dialog.h"
#include "ui/shell/widgets/formulation.h"

namespace vantorel {

// Binds the dialog to a removable card, or to files dropped on it, and hands either one to the
// scan. ouvrirSurCarte records the card in racineCarte, forces copy mode and loads its DCIM
// folder. While racineCarte is set the dialog is in card mode: onVolumeRetire flags the removal
// and quitterParcoursCarte ends the mode. A drop ends card mode first, then scans the dropped
// paths; when the scan reports that the drop was a folder, onDepotEstUnDossier loads it as the
// source.
void ImportDialog::majRangeeCartes() {
    if (carteCombo == nullptr) return;
    const QList<VolumeAmovible> cartes = VolumesAmovibles::partage()->cartes();
    {
        const QSignalBlocker bloque(carteCombo);
        carteCombo->clear();
        for (const VolumeAmovible& v : cartes) {
            QString texte = v.nom;
            if (v.octetsTotal > 0) texte += QStringLiteral(" · ") + import_logic::formaterVolume(v.octetsTotal, QLocale());
            carteCombo->addItem(texte, v.racine);
        }
        const int i = carteCombo->findData(racineCarte);
        if (!racineCarte.isEmpty() && i >= 0) carteCombo->setCurrentIndex(i);
    }
    carteRangee->setVisible(!cartes.isEmpty());
}

// Returns false, with nothing changed, when no volume matches the root or when it has no DCIM
// folder.
bool ImportDialog::ouvrirSurCarte(const QString& racine) {
    bool trouve = false;
    const VolumeAmovible v = VolumesAmovibles::partage()->volumePour(racine, &trouve);
    if (!trouve || v.dcim.isEmpty()) return false;
    racineCarte = v.racine;
    nomCarte = v.nom;
    carteRetiree = false;
    majRangeeCartes();
    {
        // Set silently: onRecursifBascule would rescan the folder still held in dossierSource, and
        // loadFolder below reads the new state anyway.
        const QSignalBlocker bloque(recursifCheck);
        recursifCheck->setChecked(true);
    }
    copieRadio->setChecked(true);
    referenceRadio->setEnabled(false);
    referenceRadio->setToolTip(tr("Les photos d'une carte doivent être copiées avant de la retirer."));
    // Only an empty pattern is filled in, so a pattern already typed is kept.
    if (renommageEdit->text().trimmed().isEmpty()) renommageEdit->setText(QStringLiteral("{date}-{seq}"));
    verifierCheck->show();
    carteInfo->setText(tr("Carte «\u00a0%1\u00a0»\u00a0: dossier DCIM détecté (%2).").arg(v.nom, v.dcim));
    poserAideWidget(carteInfo, tr("Copie les photos vers la destination et les vérifie avant de les cataloguer."));
    carteInfo->show();
    sourceEdit->setText(v.dcim);
    loadFolder(v.dcim);
    onModeChanged();
    updateCounter();
    refreshRenamePreview();
    return true;
}

// Does nothing outside card mode, so callers need not test for it. The grid is left as it is.
void ImportDialog::quitterParcoursCarte() {
    if (racineCarte.isEmpty()) return;
    racineCarte.clear();
    nomCarte.clear();
    carteRetiree = false;
    referenceRadio->setEnabled(true);
    referenceRadio->setToolTip(tr("Les fichiers restent où ils sont\u00a0; rien n'est copié ni déplacé."));
    verifierCheck->hide();
    carteInfo->hide();
    updateCounter();
}

// racineCarte stays set, so the dialog remains in card mode with its grid; opening the card again
// through ouvrirSurCarte clears carteRetiree.
void ImportDialog::onVolumeRetire(const QString& racine) {
    if (racineCarte.isEmpty() || racine != racineCarte) return;
    carteRetiree = true;
    carteInfo->setText(tr("La carte «\u00a0%1\u00a0» a été retirée. Rebranchez-la pour importer ses photos.").arg(nomCarte));
    carteInfo->show();
    updateCounter();
}

// URLs that are not local files are skipped, and a drop with no local file returns false. The grid
// is not reset here: dropped files join those already listed.
bool ImportDialog::accepterDepot(const QMimeData* donnees) {
    if (!depotPorteDesPhotos(donnees)) return false;
    QList<QString> chemins;
    for (const QUrl& url : donnees->urls())
        if (url.isLocalFile()) chemins << url.toLocalFile();
    oublierLeSurvol();
    if (!chemins.isEmpty()) {
        quitterParcoursCarte();
        lancerScan(QString(), recursifCheck->isChecked(), chemins, true);
    }
    return !chemins.isEmpty();
}

void ImportDialog::dragEnterEvent(QDragEnterEvent* e) {
    if (depotPorteDesPhotos(e->mimeData()))
        e->acceptProposedAction();
    else
        QDialog::dragEnterEvent(e);
}

void ImportDialog::dragMoveEvent(QDragMoveEvent* e) {
    if (depotPorteDesPhotos(e->mimeData()))
        e->acceptProposedAction();
    else
        QDialog::dragMoveEvent(e);
}

void ImportDialog::dropEvent(QDropEvent* e) {
    if (accepterDepot(e->mimeData()))
        e->acceptProposedAction();
    else
        QDialog::dropEvent(e);
}

// A drop's answer that comes back after the source has changed carries an old generation and is
// ignored.
void ImportDialog::onDepotEstUnDossier(int gen, const QString& dossier) {
    if (gen != generation) return;
    sourceEdit->setText(dossier);
    loadFolder(dossier);
}

}  // namespace vantorel
