// The dialog's own handlers: the wiring of its controls, watermark kind,
// frame colour, profile choice, destination, acceptance, size fields, the
// event filter of the recipe list and the watermark field, and the fitting
// to the screen (its sections column has no scroll bar).
#include "ui/export/export_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include "ai/installation/model_installer.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

// Call it once, after all these controls exist: a second call would connect every handler twice.
// Qt runs the slots of a signal in the order they were connected, and the format and profile
// combos, which have several, depend on that order below.
void ExportDialog::brancher() {
    connect(upscaleInstallBtn, &QPushButton::clicked, this, &ExportDialog::installerModeleAgrandissement);
    connect(upscaleInstallCancelBtn, &QPushButton::clicked, this, [this] {
        // This only asks the installer to stop and does not wait for it. The button is disabled at
        // once so that the request is not repeated while the installation winds down.
        if (!installateurAgrandissement) return;
        installateurAgrandissement->demanderAnnulation();
        upscaleInstallCancelBtn->setEnabled(false);
        upscaleNote->setText(QDialog::tr("Annulation en cours…"));
    });
    connect(watermarkImageChoisir, &QPushButton::clicked, this, [this] {
        const QString choisi =
            demanderFichier(QDialog::tr("Image du filigrane"), watermarkImage->text(), QDialog::tr("Images PNG (*.png)"));
        if (!choisi.isEmpty()) watermarkImage->setText(choisi);
    });
    connect(watermarkKind, &QComboBox::currentIndexChanged, this, &ExportDialog::majFiligrane);
    connect(borderColor, &QPushButton::clicked, this, [this] {
        const QString titre = QDialog::tr("Couleur du cadre");
        const QColor c = invites.couleur ? invites.couleur(couleurCadre, this, titre)
                                         : QColorDialog::getColor(couleurCadre, this, titre);
        if (c.isValid()) poserCouleurCadre(c);
    });
    // The box decides whether enabled recipes count at all, so the list, the button label and the
    // summaries all have to follow it.
    connect(exportMultiple, &QCheckBox::toggled, this, [this] {
        refreshRecipeList();
        updateExportButtonLabel();
        majResumes();
    });
    // The controls that depend on the format are updated first, so markCustom runs on a form that
    // already agrees with the new format.
    connect(exportFormat, &QComboBox::currentIndexChanged, this, [this] {
        updateQualityVisibility();
        updateDepthEnabled();
        updateGainMapEnabled();
        markCustom();
    });
    connect(gainMapCheck, &QCheckBox::toggled, this, &ExportDialog::markCustom);
    connect(exportFondTransparent, &QCheckBox::toggled, this, &ExportDialog::markCustom);
    connect(qualitySpin, &QSpinBox::valueChanged, this, &ExportDialog::markCustom);
    connect(depthCombo, &QComboBox::currentIndexChanged, this, &ExportDialog::markCustom);
    connect(resizeModeCombo, &QComboBox::currentIndexChanged, this, [this] {
        updateResizeVisibility();
        updateUpscaleAvertissement();
        markCustom();
    });
    // Shared by the size fields and the upscale choice, because the upscale warning has to be
    // worked out again whenever one of them changes.
    auto avertirEtMarquer = [this] {
        updateUpscaleAvertissement();
        markCustom();
    };
    connect(resizeSizeSpin, &QSpinBox::valueChanged, this, avertirEtMarquer);
    connect(resizeHeightSpin, &QSpinBox::valueChanged, this, avertirEtMarquer);
    connect(maxMegaPixelsSpin, &QDoubleSpinBox::valueChanged, this, avertirEtMarquer);
    connect(upscaleCombo, &QComboBox::currentIndexChanged, this, avertirEtMarquer);
    connect(resolutionCombo, &QComboBox::currentTextChanged, this, &ExportDialog::markCustom);
    connect(exportProfil, &QComboBox::currentIndexChanged, this, &ExportDialog::onProfilChange);
    connect(exportProfilIccChoisir, &QPushButton::clicked, this, &ExportDialog::choisirFichierIcc);
    connect(exportIntention, &QComboBox::currentIndexChanged, this, &ExportDialog::markCustom);
    connect(exportFormat, &QComboBox::currentIndexChanged, this, [this] {
        updateProfilIccVisibility();
        updateDngNote();
    });
    // Connected after onProfilChange, so it runs once a file chooser has closed and the combo
    // holds either the accepted entry or the restored one. The restoring itself emits no signal.
    connect(exportProfil, &QComboBox::currentIndexChanged, this, &ExportDialog::updateDngNote);
    connect(sharpenSpin, &QSpinBox::valueChanged, this, &ExportDialog::markCustom);
    connect(destinationEdit, &QLineEdit::textChanged, this, &ExportDialog::updateExportEnabled);
    connect(exportRecettes, &QListWidget::itemChanged, this, &ExportDialog::onRecipeItemChanged);
    connect(exportRecettes, &QListWidget::currentRowChanged, this, [this](int ligne) {
        // The recipe's index comes from the item's data, not from its row. A row of -1 means that
        // nothing is current: no recipe is loaded, but a proof is still requested, then from the
        // form.
        if (ligne >= 0)
            if (QListWidgetItem* item = exportRecettes->item(ligne)) loadRecipeIntoForm(item->data(Qt::UserRole).toInt());
        requestProof();
    });
    // Clicking the row that is already current emits no currentRowChanged, so this connection is
    // what loads the recipe again after the form was edited by hand.
    connect(exportRecettes, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { loadRecipeIntoForm(item->data(Qt::UserRole).toInt()); });
    connect(proofButton, &QPushButton::clicked, this, &ExportDialog::requestProof);
}

// findChildren sees only the widgets that exist at the time of the call, so the whole form must be
// built first; a control added later would not refresh the summaries. The search is recursive and
// also reaches the line edits inside spin boxes, so one change may call majResumes several times.
void ExportDialog::brancherResumes() {
    for (QComboBox* c : findChildren<QComboBox*>()) {
        connect(c, &QComboBox::currentIndexChanged, this, &ExportDialog::majResumes);
        // An editable combo can change its text without changing its index, hence the second
        // signal.
        connect(c, &QComboBox::currentTextChanged, this, &ExportDialog::majResumes);
    }
    for (QSpinBox* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, &ExportDialog::majResumes);
    for (QDoubleSpinBox* s : findChildren<QDoubleSpinBox*>())
        connect(s, &QDoubleSpinBox::valueChanged, this, &ExportDialog::majResumes);
    for (QLineEdit* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, &ExportDialog::majResumes);
    for (QCheckBox* b : findChildren<QCheckBox*>()) connect(b, &QCheckBox::toggled, this, &ExportDialog::majResumes);
    connect(exportRecettes, &QListWidget::itemChanged, this, &ExportDialog::majResumes);
    connect(exportRecettes, &QListWidget::currentRowChanged, this, &ExportDialog::majResumes);
}

QString ExportDialog::demanderFichier(const QString& titre, const QString& depart, const QString& filtre) {
    if (invites.fichier) return invites.fichier(this, titre, depart, filtre);
    return QFileDialog::getOpenFileName(this, titre, depart, filtre);
}

// The unused fields are hidden but keep their contents, so switching the kind back and forth loses
// nothing. The value 1 selects the image here as in majResumes.
void ExportDialog::majFiligrane() {
    const bool image = watermarkKind->currentData().toInt() == 1;
    watermarkText->setVisible(!image);
    watermarkImage->setVisible(image);
    watermarkImageChoisir->setVisible(image);
}

void ExportDialog::poserCouleurCadre(const QColor& couleur) {
    couleurCadre = couleur;
    QPixmap pastille(14, 14);
    pastille.fill(couleur);
    QPainter p(&pastille);
    QColor trait(131, 134, 142);
    // The outline is drawn in a translucent white or black for themes 1 and 2, and in solid grey
    // otherwise, so that the swatch keeps an edge whatever colour fills it.
    if (theme::detail::gTheme == 1) trait = QColor(255, 255, 255, 41);
    else if (theme::detail::gTheme == 2) trait = QColor(0, 0, 0, 41);
    p.setPen(QPen(trait, 1));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 13 by 13
    // exactly follows the edge of the 14 by 14 pixmap.
    p.drawRect(QRect(0, 0, 13, 13));
    p.end();
    borderColor->setIcon(QIcon(pastille));
}

void ExportDialog::onProfilChange() {
    // The order of the tests matters, since the last one opens a chooser. It is reached only for
    // the entry whose data is 4, when the form is not being loaded and no ICC path is known yet.
    // In the other cases the new entry is accepted directly and becomes the one to return to.
    if (exportProfil->currentData().toInt() != 4 || chargementEnCours || !cheminIcc.isEmpty() || choisirFichierIcc()) {
        indexProfilPrecedent = exportProfil->currentIndex();
        updateProfilIccVisibility();
        markCustom();
        return;
    }
    // The chooser was cancelled, so the combo goes back to the last accepted entry. If that was
    // index 0, it shows index 0 again and the form is not marked custom. Signals are blocked to
    // keep this method from being entered again, and the former blocking state is put back
    // afterwards in case a caller had set it.
    const bool bloque = exportProfil->blockSignals(true);
    exportProfil->setCurrentIndex(indexProfilPrecedent);
    updateProfilIccVisibility();
    exportProfil->blockSignals(bloque);
}

void ExportDialog::chooseDestination() {
    const QString depart = destinationEdit->text().isEmpty() ? dossierExportParDefaut() : destinationEdit->text();
    const QString titre = QDialog::tr("Dossier de destination");
    const QString choisi = invites.dossier
                               ? invites.dossier(this, titre, depart)
                               : QFileDialog::getExistingDirectory(this, titre, depart, QFileDialog::ShowDirsOnly);
    // A cancelled chooser leaves the destination as it was. Otherwise textChanged updates the
    // export button, so nothing more is needed here.
    if (!choisi.isEmpty()) destinationEdit->setText(choisi);
}

void ExportDialog::updateExportEnabled() {
    // Spaces alone count as no folder, the same test as in onAccept.
    if (exporterPhotos) exporterPhotos->setEnabled(!destinationEdit->text().trimmed().isEmpty());
}

void ExportDialog::onAccept() {
    if (destinationEdit->text().trimmed().isEmpty()) {
        QMessageBox::information(this, QDialog::tr("Exporter"), QDialog::tr("Choisissez un dossier de destination."),
                                 QMessageBox::Ok);
        return;
    }
    // Both saves come before accept, which ends the modal run and hands control back to the
    // caller. A refused acceptance returns earlier and stores nothing.
    saveToSettings();
    saveRecipes();
    accept();
}

// Mode 5 shows both lengths with the sign between them, modes 1 to 4 only the first, and mode 6
// the megapixels alone. The row as a whole, label included, goes away only in mode 0.
void ExportDialog::updateResizeVisibility() {
    const int mode = resizeModeCombo->currentData().toInt();
    resizeSizeSpin->setVisible(mode >= 1 && mode <= 5);
    resizeTimesLabel->setVisible(mode == 5);
    resizeHeightSpin->setVisible(mode == 5);
    maxMegaPixelsSpin->setVisible(mode == 6);
    ligneVisible(resizeSizeRow, mode != 0);
}

// The form layout holding the widget is searched for because the sections have separate ones.
// Hiding the row rather than the widget takes its label along. indexOf finds only direct items of
// a layout, so pass the row's own widget, such as resizeSizeRow, and not a field inside it; a
// widget that is not found changes nothing.
void ExportDialog::ligneVisible(QWidget* widget, bool visible) {
    for (QFormLayout* f : findChildren<QFormLayout*>()) {
        if (f->indexOf(widget) >= 0) {
            f->setRowVisible(widget, visible);
            return;
        }
    }
}

void ExportDialog::ouvrirAgrandissement() {
    // The section is found by its object name, which must stay the same as the one given when it
    // is built. It is opened before the focus is set, because a hidden control cannot take the
    // focus at once.
    if (auto* s = findChild<CollapsibleSection*>(QStringLiteral("exportSectionDimension"))) s->setExpanded(true);
    if (upscaleCombo) upscaleCombo->setFocus(Qt::OtherFocusReason);
}

bool ExportDialog::afficherDossierApresExport() const { return exportApres && exportApres->currentData().toInt() == 1; }

bool ExportDialog::eventFilter(QObject* objet, QEvent* evenement) {
    // The list's mouse events arrive at its viewport, so that is the object to compare with.
    if (exportRecettes && objet == exportRecettes->viewport()) {
        const QEvent::Type type = evenement->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto* souris = static_cast<QMouseEvent*>(evenement);
            if (souris->button() == Qt::LeftButton) {
                const QPoint pos = souris->position().toPoint();
                // A press on a recipe's box toggles it here and is consumed, so the list neither
                // selects the row nor loads that recipe into the form. A double click counts as
                // another press, so two quick clicks toggle twice. The item is used without a null
                // test: surCaseDeRecette must answer true only over an item.
                if (surCaseDeRecette(pos)) {
                    QListWidgetItem* item = exportRecettes->itemAt(pos);
                    const bool coche = item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
                    item->setData(Qt::CheckStateRole, coche ? Qt::Unchecked : Qt::Checked);
                    pressionSurCase = true;
                    return true;
                }
            }
        } else if (type == QEvent::MouseButtonRelease && pressionSurCase) {
            // The release belonging to a consumed press is consumed too; otherwise the list would
            // receive half a click.
            pressionSurCase = false;
            return true;
        }
    } else if (watermarkText && objet == watermarkText && evenement->type() == QEvent::FocusIn &&
               watermarkText->text().isEmpty()) {
        if (watermarkText->completer()) {
            // The list of suggestions opens once the focus event has been fully handled. The
            // conditions are tested again because the text or the completer may have changed in
            // between, and the timer is dropped if the field is destroyed.
            QTimer::singleShot(0, watermarkText, [this] {
                if (watermarkText->completer() && watermarkText->text().isEmpty()) watermarkText->completer()->complete();
            });
        }
        QTimer::singleShot(0, this, [this] {
            // A true answer means the identity may have changed, so the placeholder and the
            // identity box are read afresh. This too waits for the focus change to end.
            if (identite::demanderUneFois(this)) {
                watermarkText->setPlaceholderText(identite::indicationCopyright());
                majCaseIdentite();
            }
        });
    }
    // The focus event is passed on, so the field still handles it normally.
    return QDialog::eventFilter(objet, evenement);
}

void ExportDialog::majCaseIdentite() {
    if (!exportIdentite) return;
    const QString auteur = identite::auteurParDefaut();
    // With a known author the box is enabled but its tick is left alone, as that is the user's
    // choice. Without one it is unticked as well as disabled, so that no tick remains on an
    // identity that does not exist.
    if (!auteur.isEmpty()) {
        exportIdentite->setText(
            QDialog::tr("Compléter auteur et copyright vides%1: %2").arg(theme::kNbsp, identite::copyrightParDefaut()));
        exportIdentite->setEnabled(true);
        return;
    }
    exportIdentite->setText(QDialog::tr("Ajouter mon nom et mon copyright (Réglages › Métadonnées)"));
    exportIdentite->setChecked(false);
    exportIdentite->setEnabled(false);
}

void ExportDialog::poserHauteurMaximale(int hauteur) { hauteurMaximaleImposee = hauteur; }

int ExportDialog::hauteurDisponible() const {
    // An imposed height is used as it is, while the screen's is reduced by 28 pixels: 1040
    // available give 1012. Without a screen the result is 820.
    if (hauteurMaximaleImposee > 0) return hauteurMaximaleImposee;
    if (QScreen* ecran = screen()) return ecran->availableGeometry().height() - 28;
    return 820;
}

void ExportDialog::ajusterHauteur() {
    // The layout is activated first so that sizeHint reflects sections folded or opened just
    // before.
    if (layout()) layout()->activate();
    const int hauteurCible = std::min(hauteurDisponible(), sizeHint().height());
    // The width only grows, so folding a section does not narrow the window, whereas the height
    // follows the content both ways.
    const int largeurCible = std::max(width(), sizeHint().width());
    if (isVisible() && width() == largeurCible && height() == hauteurCible) return;
    // The minimum height wins over the limit: with 1012 available and a hint of 1300 the target is
    // 1012, but a minimum of 1100 would give 1100.
    resize(largeurCible, std::max(hauteurCible, minimumSizeHint().height()));
}

// Folds open sections in list order, sparing the one passed in, and stops as soon as the dialog
// fits. Passing null spares none. If the spared section is too tall by itself, everything else
// ends up folded and ajusterHauteur limits the height.
void ExportDialog::tenirDansLEcran(CollapsibleSection* garder) {
    if (layout()) layout()->activate();
    for (CollapsibleSection* s : sectionList) {
        if (sizeHint().height() <= hauteurDisponible()) break;
        if (s != garder && s->isExpanded()) {
            s->setExpanded(false);
            // The size hint has to be recomputed after each fold, or the next test would use the
            // old height and fold more sections than needed.
            if (layout()) layout()->activate();
        }
    }
    // The resize waits for the next turn of the event loop, so that layout changes still queued
    // are taken into account.
    QTimer::singleShot(0, this, [this] { ajusterHauteur(); });
}

}  // namespace vantorel
