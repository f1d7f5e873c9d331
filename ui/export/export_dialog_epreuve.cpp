// The dialog's summaries, its export button and the live proof: one recipe
// rendered on a thread of its own exactly as its export would encode it;
// each request cancels the previous one and only the latest is shown.
#include "ui/export/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include "metadata/formulation_comptes.h"
#include "ui/library/views/identite.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Returns 0 while the multiple-export box is off or not yet built, whatever recipes are enabled,
// so callers can read 0 as a plain export of the form. With three recipes enabled and the box
// unticked the answer is 0; ticking it gives 3.
int recettesActivesEpreuve(const QList<exporter::ExportRecipe>& recettes, const QCheckBox* multiple) {
    if (!multiple || !multiple->isChecked()) return 0;
    return int(std::count_if(recettes.begin(), recettes.end(), [](const exporter::ExportRecipe& r) { return r.enabled; }));
}

}  // namespace

// The two counts are shown side by side and not multiplied: 12 photos with 3 enabled recipes read
// as 12 × 3. The null test lets handlers call this before the button exists.
void ExportDialog::updateExportButtonLabel() {
    if (!exporterPhotos) return;
    const int n = recettesActivesEpreuve(recettes, exportMultiple);
    const QString photos = compteEtNom(nombrePhotos, QDialog::tr("photo"));
    exporterPhotos->setText(n > 0 ? QDialog::tr("Exporter %1 × %2").arg(photos, compteEtNom(n, QDialog::tr("préréglage")))
                                  : QDialog::tr("Exporter %1").arg(photos));
}

// The controls are used below mostly without null tests, so the section count is what tells that
// the form is complete. Adding or removing a section means changing the 9 too, or every summary
// stops updating. The method only reads the form, so repeated calls are harmless.
void ExportDialog::majResumes() {
    if (sectionList.size() != 9 || !exportRecettes) return;
    const QString virgule = QStringLiteral(", ");

    QStringList e;
    const QString dossier = destinationEdit->text().trimmed();
    // Only the last component of the path is shown: a destination ending in "Photos/Web" is summed
    // up as "Web".
    e << (dossier.isEmpty() ? QDialog::tr("Aucun dossier choisi") : QDir(dossier).dirName());
    const int n = recettesActivesEpreuve(recettes, exportMultiple);
    if (n > 0) e << QDialog::tr("%1 en sous-dossiers").arg(compteEtNom(n, QDialog::tr("préréglage")));
    if (overwriteCheck->isChecked()) e << QDialog::tr("remplace l'existant");
    sectionEmplacement->setSummary(e.join(virgule));

    sectionNommage->setSummary(suffixEdit->text().isEmpty() ? QDialog::tr("Nom d'origine")
                                                             : QDialog::tr("Nom d'origine + «\u00a0%1\u00a0»").arg(suffixEdit->text()));

    QStringList f;
    f << exportFormat->currentText();
    // isHidden looks at the spin box's own state, whereas isVisibleTo also fails when an ancestor
    // is hidden. The last test therefore keeps the quality in the summary when only a container of
    // the field is hidden.
    if (qualitySpin->isVisibleTo(this) || qualityLabel->isVisibleTo(this) || !qualitySpin->isHidden())
        f << QDialog::tr("qualité %1%2%").arg(qualitySpin->value()).arg(theme::kNbsp);
    if (depthCombo->isEnabled() && depthCombo->currentData().toInt() == 16) f << QDialog::tr("16 bits");
    f << exportProfil->currentText();
    sectionFichier->setSummary(f.join(virgule));

    QStringList d;
    QString taille = resizeModeCombo->currentText();
    const int mode = resizeModeCombo->currentData().toInt();
    // Modes 1 to 4 take one length, 5 takes both and 6 takes the megapixel field; mode 0 adds
    // nothing. Mode 5 with 2000 and 1500 appends "2000 × 1500 px". The megapixels use the field's
    // own text, which keeps its decimals and suffix as displayed.
    if (mode >= 1 && mode <= 4)
        taille += QStringLiteral(" %1 px").arg(resizeSizeSpin->value());
    else if (mode == 5)
        taille += QStringLiteral(" %1 × %2 px").arg(resizeSizeSpin->value()).arg(resizeHeightSpin->value());
    else if (mode == 6)
        taille += QStringLiteral(" %1").arg(maxMegaPixelsSpin->text());
    d << taille << QDialog::tr("%1 ppp").arg(resolutionCombo->currentText());
    // A choice left in a disabled combo is not announced.
    if (upscaleCombo && upscaleCombo->isEnabled() && upscaleCombo->currentData().toInt() != 0)
        d << upscaleCombo->currentText();
    sectionDimension->setSummary(d.join(virgule));

    sectionNettete->setSummary(sharpenSpin->value() == 0 ? QDialog::tr("Aucune")
                                                         : QDialog::tr("Accentuation %1").arg(sharpenSpin->value()));

    QStringList m;
    m << metadataCombo->currentText();
    if (exportIdentite && exportIdentite->isEnabled() && exportIdentite->isChecked()) m << QDialog::tr("identité ajoutée");
    sectionMetadonnees->setSummary(m.join(virgule));

    QStringList w;
    if (watermarkKind->currentData().toInt() == 1)
        w << (watermarkImage->text().isEmpty() ? QDialog::tr("Aucun filigrane")
                                               : QDialog::tr("Image %1").arg(QFileInfo(watermarkImage->text()).fileName()));
    else
        w << (watermarkText->text().isEmpty() ? QDialog::tr("Aucun filigrane") : watermarkText->text());
    if (borderWidth->value() > 0) w << QDialog::tr("cadre %1 px").arg(borderWidth->value());
    sectionFiligrane->setSummary(w.join(virgule));

    sectionApres->setSummary(exportApres->currentText());

    const int index = selectedRecipeIndex();
    sectionEpreuve->setSummary(index >= 0 ? nomAffiche(recettes[index])
                                          : QDialog::tr("Sélectionnez un préréglage de l'utilisateur"));
}

// The photo and its flag must be set before the calls that follow, since requestProof tests the
// flag and copies the photo.
void ExportDialog::setProofPhoto(const PhotoRecord& photo) {
    photoEpreuve = photo;
    aPhotoEpreuve = true;
    updateProvenanceNote();
    updateUpscaleAvertissement();
    updateDngNote();
    requestProof();
}

void ExportDialog::setSelectionPhotos(const std::vector<PhotoRecord>& photos) {
    // When the caller passes the dialog's own list back, the copy is skipped and only the notes
    // are refreshed. No proof is requested here, as it depends on the proof photo alone.
    if (&photos != &photosSelection) photosSelection = photos;
    updateUpscaleAvertissement();
    updateProvenanceNote();
    updateDngNote();
}

void ExportDialog::requestProof() {
    if (!proofInfoLabel) return;
    if (!aPhotoEpreuve) {
        proofInfoLabel->setText(QDialog::tr("Sélectionnez une photo pour afficher son épreuve."));
        proofImageLabel->clear();
        return;
    }
    exporter::ExportRecipe recette;
    const int index = selectedRecipeIndex();
    // A selected recipe is proofed from its stored settings, not from the form. Without a
    // selection a temporary recipe is made from the form's image settings, so manual changes can
    // be proofed too.
    if (index >= 0) {
        recette = recettes[index];
    } else {
        recette.name = QDialog::tr("Réglages manuels");
        recette.settings = imageSettingsFromForm();
    }
    proofInfoLabel->setText(QDialog::tr("Calcul de l'épreuve de «\u00a0%1\u00a0»…").arg(nomAffiche(recette)));
    // The photo and the recipe are captured by value, because the dialog may change both while the
    // thread is working. The second function touches widgets and so has to run on the interface
    // thread; the first must not use the dialog at all.
    tacheEpreuve.lancer(
        [photo = photoEpreuve, recette](const CancelToken& jeton) {
            return exporter::proofRecipe(photo, recette, &jeton);
        },
        [this](const exporter::RecipeProof& epreuve) { onProofReady(epreuve); });
}

void ExportDialog::onProofReady(const exporter::RecipeProof& proof) {
    // The old image is cleared as well, so that an earlier proof never stands beside the error.
    // Both texts go into a single arg call, which keeps a percent sequence inside the error from
    // being taken as a placeholder.
    if (!proof.ok) {
        proofImageLabel->clear();
        proofInfoLabel->setText(QDialog::tr("Épreuve indisponible%1: %2").arg(theme::kNbsp, proof.error));
        return;
    }
    proofImageLabel->setPixmap(QPixmap::fromImage(proof.image));
    // The label takes the image's exact size, so the proof is neither stretched nor reduced.
    proofImageLabel->resize(proof.image.size());
    const double k = double(proof.encodedBytes) / 1024.0;
    // The unit is chosen before rounding: 524288 bytes give 512 Kio, and 1572864 bytes are 1536
    // Kio, shown as 1.5 Mio.
    const QString taille = k >= 1024.0 ? QDialog::tr("%1 Mio").arg(k / 1024.0, 0, 'f', 1)
                                       : QDialog::tr("%1 Kio").arg(k, 0, 'f', 0);
    QString info = QDialog::tr("%1 · %2 × %3 px · ~%4 · épreuve réelle (compression comprise), zoom 100 %")
                       .arg(proof.formatName)
                       .arg(proof.width)
                       .arg(proof.height)
                       .arg(taille);
    if (!proof.displayNote.isEmpty()) info += QLatin1Char('\n') + proof.displayNote;
    proofInfoLabel->setText(info);
}

}  // namespace vantorel
