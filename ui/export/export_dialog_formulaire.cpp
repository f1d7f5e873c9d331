// The dialog's form as export settings, and its memory under the settings
// group "export".
#include "ui/export/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

#include "export/watermark_frame.h"
#include "ui/library/views/identite.h"

namespace vantorel {

namespace {

// Makes the item carrying `valeur` current, else the first one.
void choisirParDonneeFormulaire(QComboBox* combo, int valeur) {
    // findData answers -1 for a value no item carries; index 0 then stands in, so a stored value
    // the list no longer offers still leaves a readable choice.
    const int i = combo->findData(valeur);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// Reads the resolution typed in the editable combo. Empty text, text with other characters,
// negative numbers and numbers above 2147483647 all give 0: "300" gives 300, "300 ppp" gives 0.
// The text is parsed on 64 bits so that the range test sees an oversized number before the cast to
// int.
int resolutionDuTexteFormulaire(const QString& texte) {
    bool ok = false;
    const qlonglong v = texte.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > std::numeric_limits<int32_t>::max()) return 0;
    return int(v);
}

// `bas` must not exceed `haut`, as std::clamp requires. An opacity of 130 with the bounds 0 and
// 100 becomes 100.
int bornerFormulaire(int v, int bas, int haut) { return std::clamp(v, bas, haut); }

// Negative values become -1 (automatic), capped at `haut`.
int automatiqueOuFormulaire(int v, int haut) { return v < 0 ? -1 : std::min(v, haut); }

}  // namespace

// Composes the path under the user's Pictures folder without creating anything; loadFromSettings
// uses it when no destination was stored.
QString dossierExportParDefaut() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
        .filePath(QStringLiteral("Ardelune Exports"));
}

// Reads the widgets and changes none of them. Options that the current format or installation
// rules out are filtered here, because the update methods often only disable a widget and leave
// its value in place.
exporter::ExportSettings ExportDialog::settings() const {
    exporter::ExportSettings s;
    s.format = exporter::ExportSettings::Format(exportFormat->currentData().toInt());
    s.quality = qualitySpin->value();
    s.depth = depthCombo->currentData().toInt();
    s.resizeMode = resizeModeCombo->currentData().toInt();
    // The size travels through resizeMode and its own fields; the long edge is still stored
    // separately by saveToSettings.
    s.longEdge = 0;
    // resizeSizeSpin serves as edge, width or height depending on the mode, and resizeHeightSpin
    // counts in mode 5 alone. With 1200 in the shared spin, mode 3 gives resizeWidth 1200 and mode
    // 4 gives resizeHeight 1200; the fields of the other modes keep their defaults.
    switch (s.resizeMode) {
    case 1:
    case 2: s.resizeEdge = resizeSizeSpin->value(); break;
    case 3: s.resizeWidth = resizeSizeSpin->value(); break;
    case 4: s.resizeHeight = resizeSizeSpin->value(); break;
    case 5:
        s.resizeWidth = resizeSizeSpin->value();
        s.resizeHeight = resizeHeightSpin->value();
        break;
    case 6: s.maxMegaPixels = maxMegaPixelsSpin->value(); break;
    default: break;
    }
    // A disabled combo counts as 0: updateUpscaleEnabled disables it while the model is not
    // installed.
    s.agrandissementIA = upscaleCombo && upscaleCombo->isEnabled() ? upscaleCombo->currentData().toInt() : 0;
    s.resolutionPpp = resolutionDuTexteFormulaire(resolutionCombo->currentText());
    s.profile = exportProfil->currentData().toInt();
    // The dialog remembers cheminIcc even when another profile is chosen, so the path and the
    // intent leave the form only with profile 4.
    if (s.profile == 4) {
        s.fichierIcc = cheminIcc;
        s.intentionRendu = exportIntention->currentData().toInt();
    }
    s.destinationDir = destinationEdit->text();
    s.suffix = suffixEdit->text();
    s.overwrite = overwriteCheck->isChecked();
    s.outputSharpening = sharpenSpin->value();
    s.watermarkText = watermarkText->text();
    s.watermarkAnchor = watermarkAnchor->currentData().toInt();
    s.watermarkKind = watermarkKind->currentData().toInt();
    s.watermarkSize = watermarkSizeSpin->value();
    s.watermarkImage = watermarkImage->text();
    s.watermarkOpacity = watermarkOpacity->value();
    s.watermarkMargin = watermarkMargin->value();
    s.borderWidth = borderWidth->value();
    s.borderColor = couleurCadre;
    s.metadata = metadataCombo->currentData().toInt();
    // The box can stay checked under another format, since updateGainMapEnabled only disables it.
    // The format test keeps the option out of that export while the user finds the tick again on
    // return to JPEG.
    s.hdrGainMap = gainMapCheck->isChecked() && s.format == exporter::ExportSettings::Jpeg;
    s.fondTransparent = exportFondTransparent->isChecked() && exporter::formatPorteAlpha(s.format);
    // This choice is read straight from the stored settings, not from the form. Any stored value
    // other than 1 counts as 0.
    s.ordreDebruitageIA = QSettings().value(QStringLiteral("export/ordreDebruitageIA"), 0).toInt() == 1 ? 1 : 0;
    if (exportIdentite && exportIdentite->isEnabled() && exportIdentite->isChecked()) {
        s.auteur = identite::auteurParDefaut();
        s.copyright = identite::copyrightParDefaut();
    }
    s.recipes.clear();
    if (exportMultiple->isChecked()) {
        for (const exporter::ExportRecipe& r : recettes) {
            if (!r.enabled) continue;
            exporter::ExportRecipe copie = r;
            copie.settings.ordreDebruitageIA = s.ordreDebruitageIA;
            copie.settings.auteur = s.auteur;
            copie.settings.copyright = s.copyright;
            s.recipes.push_back(copie);
        }
    }
    return s;
}

// Reduces the form to what describes the image, which is what a recipe keeps. Destination,
// overwriting, resuming, nested recipes and identity belong to one export or to the user; left in,
// they would end up in the recipes saved from the form and in the settings compared with them.
exporter::ExportSettings ExportDialog::imageSettingsFromForm() const {
    exporter::ExportSettings s = settings();
    s.destinationDir.clear();
    s.overwrite = false;
    s.reprise = false;
    s.recipes.clear();
    s.auteur.clear();
    s.copyright.clear();
    return s;
}

// Loads a recipe's settings into the widgets; destination, overwriting and identity are left as
// the user set them. While chargementEnCours is true, markCustom returns at once, so the signals
// raised by these setters do not mark the recipe as modified.
void ExportDialog::setFormFromSettings(const exporter::ExportSettings& s) {
    chargementEnCours = true;
    choisirParDonneeFormulaire(exportFormat, s.format);
    choisirParDonneeFormulaire(depthCombo, s.depth);
    choisirParDonneeFormulaire(resizeModeCombo, s.resizeMode);
    qualitySpin->setValue(s.quality);
    // Zero or less means the size was not given: the spin box keeps what it shows. Larger values
    // stop at 60000, so 70000 becomes 60000.
    auto poserTaille = [](QSpinBox* spin, int v) {
        if (v > 0) spin->setValue(std::min(v, 60000));
    };
    switch (s.resizeMode) {
    case 1:
    case 2: poserTaille(resizeSizeSpin, s.resizeEdge); break;
    case 3: poserTaille(resizeSizeSpin, s.resizeWidth); break;
    case 4: poserTaille(resizeSizeSpin, s.resizeHeight); break;
    case 5:
        poserTaille(resizeSizeSpin, s.resizeWidth);
        poserTaille(resizeHeightSpin, s.resizeHeight);
        break;
    case 6:
        if (s.maxMegaPixels > 0) maxMegaPixelsSpin->setValue(s.maxMegaPixels);
        break;
    default: break;
    }
    if (upscaleCombo) choisirParDonneeFormulaire(upscaleCombo, s.agrandissementIA);
    resolutionCombo->setCurrentText(QString::number(std::max(0, int(s.resolutionPpp))));
    // The path must be in place before the profile is chosen, since the check that follows looks
    // at it. Settings without a path leave the dialog's own cheminIcc alone.
    if (s.profile == 4 && !s.fichierIcc.isEmpty()) {
        cheminIcc = s.fichierIcc;
        choisirParDonneeFormulaire(exportIntention, s.intentionRendu);
    }
    choisirParDonneeFormulaire(exportProfil, s.profile);
    // Profile 4 has no meaning without a file, so the first profile of the list replaces it.
    if (exportProfil->currentData().toInt() == 4 && cheminIcc.isEmpty()) exportProfil->setCurrentIndex(0);
    // Keeps the remembered index in step with the combo after a change made by code, as
    // appliquerProfilIcc does too.
    indexProfilPrecedent = exportProfil->currentIndex();
    afficherFichierIcc();
    suffixEdit->setText(s.suffix);
    sharpenSpin->setValue(s.outputSharpening);
    watermarkText->setText(s.watermarkText);
    choisirParDonneeFormulaire(watermarkAnchor, s.watermarkAnchor);
    // -1 stands for automatic and 0 is an ordinary value: -7 becomes -1, 0 stays 0, 140 becomes
    // 100.
    watermarkSizeSpin->setValue(automatiqueOuFormulaire(s.watermarkSize, 100));
    choisirParDonneeFormulaire(watermarkKind, s.watermarkKind);
    watermarkImage->setText(s.watermarkImage);
    watermarkOpacity->setValue(bornerFormulaire(s.watermarkOpacity, 0, 100));
    watermarkMargin->setValue(automatiqueOuFormulaire(s.watermarkMargin, 25));
    borderWidth->setValue(std::max(0, int(s.borderWidth)));
    poserCouleurCadre(s.borderColor);
    majFiligrane();
    choisirParDonneeFormulaire(metadataCombo, s.metadata);
    gainMapCheck->setChecked(s.hdrGainMap);
    exportFondTransparent->setChecked(s.fondTransparent);
    // The flag drops once all values are in place, and the rules between options then run on the
    // finished form. They may still correct it: a depth of 16 with format 0 is brought back to 8
    // by updateDepthEnabled.
    chargementEnCours = false;
    updateQualityVisibility();
    updateDepthEnabled();
    updateGainMapEnabled();
    updateUpscaleEnabled();
    updateResizeVisibility();
}

// Fills the whole form from the group "export", each missing key having its own default. Unlike
// setFormFromSettings, it also restores the destination, the overwriting, the action after export
// and the identity box.
void ExportDialog::loadFromSettings() {
    QSettings r;
    r.beginGroup(QStringLiteral("export"));
    chargementEnCours = true;
    // The default applies to a missing key alone; a stored text that is not a number reads as 0.
    auto entier = [&r](const char* cle, int defaut) { return r.value(QString::fromLatin1(cle), defaut).toInt(); };
    choisirParDonneeFormulaire(exportFormat, entier("format", 0));
    qualitySpin->setValue(entier("quality", 90));
    choisirParDonneeFormulaire(depthCombo, entier("depth", 8));

    // Older settings kept the long edge alone under "longEdge".
    const int ancienBord = entier("longEdge", 0);
    int mode = entier("resizeMode", 0);
    int taille = entier("resizeEdge", 2048);
    // The old key counts only while "resizeMode" has never been written. A stored longEdge of 1600
    // alone gives mode 1 with 1600; once saveToSettings has run, the mode key exists and the old
    // one is ignored.
    if (!r.contains(QStringLiteral("resizeMode")) && ancienBord > 0) {
        mode = 1;
        taille = ancienBord;
    }
    choisirParDonneeFormulaire(resizeModeCombo, mode);
    // Read back from the combo, because an unknown stored mode has just been replaced by the first
    // item.
    const int modeChoisi = resizeModeCombo->currentData().toInt();
    // Modes 3 and 5 show a width in the shared spin box. With resizeEdge 2048 and resizeWidth
    // 1200, mode 5 shows 1200 and mode 4 shows 2048.
    if (r.contains(QStringLiteral("resizeWidth")) && (modeChoisi == 3 || modeChoisi == 5)) taille = entier("resizeWidth", 0);
    resizeSizeSpin->setValue(bornerFormulaire(taille, 1, 60000));
    resizeHeightSpin->setValue(bornerFormulaire(entier("resizeHeight", 2048), 1, 60000));
    maxMegaPixelsSpin->setValue(r.value(QStringLiteral("maxMegaPixels"), 12.0).toDouble());
    if (upscaleCombo) choisirParDonneeFormulaire(upscaleCombo, entier("agrandissementIA", 0));
    resolutionCombo->setCurrentText(QString::number(entier("resolutionPpp", 300)));
    // Read before the profile, whose fallback below depends on whether a path exists.
    cheminIcc = r.value(QStringLiteral("profileIccFile")).toString();
    choisirParDonneeFormulaire(exportIntention, entier("profileIntent", 0));
    choisirParDonneeFormulaire(exportProfil, entier("profile", 0));
    if (exportProfil->currentData().toInt() == 4 && cheminIcc.isEmpty()) exportProfil->setCurrentIndex(0);
    indexProfilPrecedent = exportProfil->currentIndex();
    afficherFichierIcc();
    destinationEdit->setText(r.value(QStringLiteral("destinationDir"), dossierExportParDefaut()).toString());
    suffixEdit->setText(r.value(QStringLiteral("suffix")).toString());
    sharpenSpin->setValue(entier("sharpen", 0));
    watermarkText->setText(r.value(QStringLiteral("watermark")).toString());
    choisirParDonneeFormulaire(watermarkAnchor, entier("watermarkAnchor", 8));
    watermarkSizeSpin->setValue(automatiqueOuFormulaire(entier("watermarkSize", -1), 100));
    choisirParDonneeFormulaire(watermarkKind, entier("watermarkKind", 0));
    watermarkImage->setText(r.value(QStringLiteral("watermarkImage")).toString());
    watermarkOpacity->setValue(bornerFormulaire(entier("watermarkOpacity", 50), 0, 100));
    watermarkMargin->setValue(automatiqueOuFormulaire(entier("watermarkMargin", -1), 25));
    borderWidth->setValue(std::max(0, entier("borderWidth", 0)));
    // A stored text that is not a colour gives an invalid QColor, and white takes its place.
    const QColor couleur(r.value(QStringLiteral("borderColor"), QStringLiteral("#ffffff")).toString());
    poserCouleurCadre(couleur.isValid() ? couleur : QColor(255, 255, 255));
    majFiligrane();
    choisirParDonneeFormulaire(metadataCombo, entier("metadata", 1));
    overwriteCheck->setChecked(r.value(QStringLiteral("overwrite"), false).toBool());
    gainMapCheck->setChecked(r.value(QStringLiteral("hdrGainMap"), false).toBool());
    exportFondTransparent->setChecked(r.value(QStringLiteral("fondTransparent"), false).toBool());
    choisirParDonneeFormulaire(exportApres, entier("apres", 0));
    // A disabled box is shown unchecked whatever was stored; saveToSettings takes care not to
    // record that state.
    if (exportIdentite)
        exportIdentite->setChecked(exportIdentite->isEnabled() &&
                                   r.value(QStringLiteral("completerIdentite"), true).toBool());
    chargementEnCours = false;
    r.endGroup();
    updateQualityVisibility();
    updateDepthEnabled();
    updateGainMapEnabled();
    updateUpscaleEnabled();
    updateResizeVisibility();
    updateExportEnabled();
}

// Stores the raw state of the widgets rather than the result of settings(), so an option that the
// current format rules out, such as the gain map tick, is found again at the next opening.
void ExportDialog::saveToSettings() const {
    QSettings r;
    r.beginGroup(QStringLiteral("export"));
    const int choisie = selectedRecipeIndex();
    r.setValue(QStringLiteral("multiple"), exportMultiple->isChecked());
    r.setValue(QStringLiteral("prereglage"), choisie);
    // The index is -1 and the name empty when no recipe is selected; the test also keeps the list
    // from being read at -1.
    r.setValue(QStringLiteral("prereglageNom"), choisie >= 0 ? recettes[choisie].name : QString());
    r.remove(QStringLiteral("preset"));
    r.setValue(QStringLiteral("apres"), exportApres->currentData().toInt());
    // loadFromSettings unchecks a disabled box, so saving it in that state would replace the
    // user's stored choice with false.
    if (exportIdentite && exportIdentite->isEnabled())
        r.setValue(QStringLiteral("completerIdentite"), exportIdentite->isChecked());
    r.setValue(QStringLiteral("format"), exportFormat->currentData().toInt());
    r.setValue(QStringLiteral("quality"), qualitySpin->value());
    r.setValue(QStringLiteral("depth"), depthCombo->currentData().toInt());
    const int mode = resizeModeCombo->currentData().toInt();
    r.setValue(QStringLiteral("resizeMode"), mode);
    // The shared spin box goes under both keys: loading takes "resizeWidth" for modes 3 and 5 and
    // "resizeEdge" for the others. In mode 4 the height therefore comes back through "resizeEdge",
    // while "resizeHeight" holds the second spin box.
    r.setValue(QStringLiteral("resizeEdge"), resizeSizeSpin->value());
    r.setValue(QStringLiteral("resizeWidth"), resizeSizeSpin->value());
    r.setValue(QStringLiteral("resizeHeight"), resizeHeightSpin->value());
    r.setValue(QStringLiteral("maxMegaPixels"), maxMegaPixelsSpin->value());
    if (upscaleCombo) r.setValue(QStringLiteral("agrandissementIA"), upscaleCombo->currentData().toInt());
    r.setValue(QStringLiteral("resolutionPpp"), resolutionDuTexteFormulaire(resolutionCombo->currentText()));
    // The old key stays filled for mode 1 and is 0 for the other modes, which loading reads as no
    // long edge.
    r.setValue(QStringLiteral("longEdge"), mode == 1 ? resizeSizeSpin->value() : 0);
    r.setValue(QStringLiteral("profile"), exportProfil->currentData().toInt());
    r.setValue(QStringLiteral("profileIccFile"), cheminIcc);
    r.setValue(QStringLiteral("profileIntent"), exportIntention->currentData().toInt());
    r.setValue(QStringLiteral("destinationDir"), destinationEdit->text());
    r.setValue(QStringLiteral("suffix"), suffixEdit->text());
    r.setValue(QStringLiteral("sharpen"), sharpenSpin->value());
    r.setValue(QStringLiteral("watermark"), watermarkText->text());
    r.setValue(QStringLiteral("watermarkAnchor"), watermarkAnchor->currentData().toInt());
    r.setValue(QStringLiteral("watermarkSize"), watermarkSizeSpin->value());
    r.setValue(QStringLiteral("watermarkKind"), watermarkKind->currentData().toInt());
    r.setValue(QStringLiteral("watermarkImage"), watermarkImage->text());
    r.setValue(QStringLiteral("watermarkOpacity"), watermarkOpacity->value());
    r.setValue(QStringLiteral("watermarkMargin"), watermarkMargin->value());
    r.setValue(QStringLiteral("borderWidth"), borderWidth->value());
    // name() writes the colour as #rrggbb, the form loadFromSettings parses; an alpha value would
    // not be kept.
    r.setValue(QStringLiteral("borderColor"), couleurCadre.name());
    r.setValue(QStringLiteral("metadata"), metadataCombo->currentData().toInt());
    r.setValue(QStringLiteral("overwrite"), overwriteCheck->isChecked());
    r.setValue(QStringLiteral("hdrGainMap"), gainMapCheck->isChecked());
    r.setValue(QStringLiteral("fondTransparent"), exportFondTransparent->isChecked());
    r.endGroup();
}

}  // namespace vantorel
