// The rules between the dialog's options (quality, depth, gain map,
// transparency, the upscale model and its installation, the ICC file) and
// its three notes: DNG, upscale warning, generative retouching.
#include "ui/export/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>

#include "ai/installation/model_installer.h"
#include "ai/model_store.h"
#include "engine/color/color_transform.h"
#include "engine/decode/raw/raw_decoder.h"
#include "export/icc_embedding.h"
#include "export/output_size.h"
#include "export/watermark_frame.h"
#include "ui/library/generatif.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The presence test, the installation and the note all go through this constant, so they speak of
// the same model.
constexpr ai::ModelId kModeleAgrandissementDialogue = ai::kModeleAgrandissement2x;

// The store is asked at each call and the answer is not kept here, so a model that arrives while
// the dialog is open is taken into account at the next update.
bool modeleAgrandissementPresent() {
    return ai::ModelStore(ai::ModelStore::racineParDefaut()).present(kModeleAgrandissementDialogue);
}

// The separator of the notes: a no-break space, a colon and a space.
QString separateurRegles() { return theme::kNbsp + QStringLiteral(": "); }

}  // namespace

// Quality counts for formats 0, 3 and 4 alone. Hiding the spin box leaves its value alone, so it
// returns unchanged with one of those formats.
void ExportDialog::updateQualityVisibility() {
    const int format = exportFormat->currentData().toInt();
    const bool visible = format == 0 || format == 3 || format == 4;
    qualityLabel->setVisible(visible);
    qualitySpin->setVisible(visible);
}

// Leaves the depth to the user for formats 1 and 2, and fixes it at 16 for 5 and 6 and at 8 for
// the rest. The forced value replaces the earlier choice: 16 chosen in TIFF becomes 8 on switching
// to JPEG, and stays 8 on going back.
void ExportDialog::updateDepthEnabled() {
    const int format = exportFormat->currentData().toInt();
    auto forcer = [this](int bits) {
        // The depth follows from the format here and is not a choice of the user, so the combo
        // changes without emitting its signal.
        const bool bloque = depthCombo->blockSignals(true);
        const int i = depthCombo->findData(bits);
        depthCombo->setCurrentIndex(i >= 0 ? i : 0);
        depthCombo->blockSignals(bloque);
    };
    if (format == 1 || format == 2) {
        depthCombo->setEnabled(true);
        depthCombo->setToolTip(
            QDialog::tr("Exporte en 16 bits par canal pour l'archivage ou la retouche (TIFF et PNG)."));
    } else if (format == 5 || format == 6) {
        depthCombo->setEnabled(false);
        forcer(16);
        depthCombo->setToolTip(QDialog::tr("Les DNG sont écrits en 16 bits par canal."));
    } else {
        depthCombo->setEnabled(false);
        forcer(8);
        depthCombo->setToolTip(QDialog::tr("Le 16 bits n'existe qu'en TIFF et en PNG."));
    }
}

// Sets what can be clicked and the tooltip that explains why. The ticks themselves do not move;
// settings() drops them for a format that cannot use them.
void ExportDialog::updateGainMapEnabled() {
    if (!gainMapCheck) return;
    const int format = exportFormat->currentData().toInt();
    gainMapCheck->setEnabled(format == 0);
    gainMapCheck->setToolTip(format == 0 ? QDialog::tr("Ajoute au JPEG une carte de gain qui éclaire les hautes "
                                                       "lumières sur un écran HDR compatible.")
                                         : QDialog::tr("La carte de gain HDR n'existe que pour le JPEG."));
    if (!exportFondTransparent) return;
    // The same test as in settings(), so the box is available exactly for the formats where its
    // tick counts.
    const bool alpha = exporter::formatPorteAlpha(exporter::ExportSettings::Format(format));
    exportFondTransparent->setEnabled(alpha);
    if (alpha)
        exportFondTransparent->setToolTip(QDialog::tr("Rend le fond transparent autour du sujet détouré de chaque photo."));
    else if (format == 0)
        exportFondTransparent->setToolTip(
            QDialog::tr("Le JPEG ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.").arg(theme::kNbsp));
    else
        exportFondTransparent->setToolTip(
            QDialog::tr("Ce format ne porte pas de transparence%1: choisissez PNG, TIFF ou WebP.").arg(theme::kNbsp));
}

// Brings the upscale widgets in line with three facts: whether the model is present, whether an
// installation is running, and whether its cancellation was requested. It is called again at each
// of those turns, so it sets every state afresh instead of relying on the previous one.
void ExportDialog::updateUpscaleEnabled() {
    if (!upscaleCombo) return;
    const bool installe = modeleAgrandissementPresent();
    const bool enCours = installateurAgrandissement && installateurAgrandissement->enCours();
    const bool annulation = installateurAgrandissement && installateurAgrandissement->annulationDemandee();
    upscaleCombo->setEnabled(installe);
    // Without the model the choice returns to 0 silently, so that the missing model does not pass
    // for an edit by the user.
    if (!installe) {
        const bool bloque = upscaleCombo->blockSignals(true);
        const int i = upscaleCombo->findData(0);
        upscaleCombo->setCurrentIndex(i >= 0 ? i : 0);
        upscaleCombo->blockSignals(bloque);
        upscaleCombo->setToolTip(QDialog::tr("Le modèle d'agrandissement n'est pas installé sur cet ordinateur."));
    } else {
        upscaleCombo->setToolTip(
            QDialog::tr("Agrandit par un réseau local, ×2, ×4 ou ×6. Comptez 1,5 s par mégapixel produit."));
    }
    bool nonInstallable = false;
    if (upscaleInstallBtn) {
        upscaleInstallBtn->setVisible(!installe && !enCours);
        upscaleInstallBtn->setEnabled(!installe && !enCours);
        // The question is put to ModelInstaller only while the button is offered, since the
        // conditions before it stop the evaluation. The answer then picks the text of the note
        // below.
        nonInstallable = !installe && !enCours &&
                         ModelInstaller::retenirSiNonInstallable(kModeleAgrandissementDialogue, upscaleInstallBtn);
    }
    if (upscaleInstallBar) upscaleInstallBar->setVisible(enCours);
    if (upscaleInstallCancelBtn) {
        upscaleInstallCancelBtn->setVisible(enCours);
        // After a cancellation request the button stays visible until the installation ends, but
        // cannot be pressed twice.
        upscaleInstallCancelBtn->setEnabled(enCours && !annulation);
    }
    if (upscaleNote) {
        upscaleNote->setVisible(!installe || enCours);
        // During an installation the note belongs to surProgressionInstallation, and rewriting it
        // here would erase the progress. The return also skips the upscale warning below.
        if (enCours) return;
        upscaleNote->setText(installe         ? QString()
                             : nonInstallable ? ModelInstaller::texteNonInstallable()
                                              : QDialog::tr("Modèle non installé sur cet ordinateur. Une seule fois suffit."));
        // The callback handed over runs this whole method again, so the widgets are set from the
        // state at that moment.
        if (!installe)
            ServiceInstallation::instance()->habiller(kModeleAgrandissementDialogue, upscaleNote, upscaleInstallBtn,
                                                      [this] { updateUpscaleEnabled(); });
    }
    updateUpscaleAvertissement();
}

// Warns when the chosen upscale would have no effect, judging each selected photo or, with no
// selection, the proof photo. Photos with an unknown size are left out of the count.
void ExportDialog::updateUpscaleAvertissement() {
    if (!upscaleAvertissement) return;
    // Goes through the form's settings rather than the combo, so a disabled combo already reads as
    // 0 and hides the warning.
    const exporter::ExportSettings s = imageSettingsFromForm();
    std::vector<std::pair<int, int>> candidats;
    if (!photosSelection.empty()) {
        for (const PhotoRecord& p : photosSelection)
            if (p.width > 0 && p.height > 0) candidats.emplace_back(p.width, p.height);
    } else if (aPhotoEpreuve && photoEpreuve.width >= 1 && photoEpreuve.height >= 1) {
        candidats.emplace_back(photoEpreuve.width, photoEpreuve.height);
    }
    // Indexed by the combo's value: 0 for none, then 1, 2 and 3 for ×2, ×4 and ×6. The range test
    // below must come before this table is read.
    const int facteurs[] = {0, 2, 4, 6};
    auto cacher = [this] {
        upscaleAvertissement->hide();
        upscaleAvertissement->clear();
    };
    if (candidats.empty() || s.agrandissementIA < 1 || s.agrandissementIA > 3) return cacher();
    int ignores = 0;
    for (const auto& [l, h] : candidats) {
        int nl = 0;
        int nh = 0;
        // A true answer is what counts a photo as one whose upscale is ignored; the sizes written
        // to nl and nh are not used here.
        if (exporter::detail::tailleCibleExport(l, h, s, nl, nh)) ++ignores;
    }
    if (ignores == 0) return cacher();
    const int facteur = facteurs[s.agrandissementIA];
    QString texte;
    // Three wordings: with 1 photo ignored out of 3, "certaines photos"; with a single photo, its
    // own size is quoted; with all of several photos, no size is given because it could differ
    // from one to the next.
    if (ignores < int(candidats.size()))
        texte = QDialog::tr("L'agrandissement ×%1 sera ignoré pour certaines photos%2: la taille demandée ne dépasse "
                            "pas leur taille d'origine.")
                    .arg(facteur)
                    .arg(theme::kNbsp);
    else if (candidats.size() == 1)
        texte = QDialog::tr("L'agrandissement ×%1 sera ignoré%2: la taille demandée ne dépasse pas la taille "
                            "d'origine (%3 × %4).")
                    .arg(facteur)
                    .arg(theme::kNbsp)
                    .arg(candidats[0].first)
                    .arg(candidats[0].second);
    else
        texte = QDialog::tr("L'agrandissement ×%1 sera ignoré%2: la taille demandée ne dépasse pas la taille d'origine.")
                    .arg(facteur)
                    .arg(theme::kNbsp);
    upscaleAvertissement->setText(texte);
    upscaleAvertissement->show();
}

// Creates the installer at the first request and keeps it for the next ones, so its signals are
// connected once and progress is not handled twice. The dialog is its parent and deletes it. A
// request during a running installation does nothing.
void ExportDialog::installerModeleAgrandissement() {
    if (!installateurAgrandissement) {
        installateurAgrandissement = new ModelInstaller(this);
        connect(installateurAgrandissement, &ModelInstaller::progression, this,
                &ExportDialog::surProgressionInstallation);
        connect(installateurAgrandissement, &ModelInstaller::termine, this, &ExportDialog::surFinInstallation);
    } else if (installateurAgrandissement->enCours()) {
        return;
    }
    // If the installation does not start, the widgets stay as they were.
    if (!installateurAgrandissement->lancer(kModeleAgrandissementDialogue)) return;
    demarrerChargement(upscaleInstallBar);
    if (upscaleNote) {
        upscaleNote->setText(QDialog::tr("Téléchargement…"));
        upscaleNote->show();
    }
    // Comes last, once the installation is running: the button gives way to the bar and the cancel
    // button, and the text just set in the note is left in place.
    updateUpscaleEnabled();
}

void ExportDialog::surProgressionInstallation(const QString& phase, qint64 fait, qint64 total) {
    // Reports can still arrive after a cancellation request; they no longer touch the bar or the
    // note.
    if (installateurAgrandissement && installateurAgrandissement->annulationDemandee()) return;
    // The phase arrives as translated text and is recognised by its ending. The same context and
    // source text as the sender's are needed, or a download would be shown as an unknown phase.
    const bool telechargement = phase.endsWith(QCoreApplication::translate("QObject", "Téléchargement"));
    if (upscaleInstallBar) {
        if (telechargement && total > 0) {
            upscaleInstallBar->setRange(0, 1000);
            // Multiplying first, on 64 bits, keeps the fraction that an integer division would
            // lose: 30000000 bytes out of 120000000 give 250 on the scale of 1000.
            upscaleInstallBar->setValue(int(fait * 1000 / total));
        } else {
            // An empty range makes Qt show a busy indicator, for phases without a measurable
            // amount or a download of unknown size.
            upscaleInstallBar->setRange(0, 0);
        }
    }
    if (!upscaleNote) return;
    const QLocale locale;
    const QString nb = theme::kNbsp;
    // With no known total, only the amount received is shown. Megabytes are decimal: 12345678
    // bytes read as 12.3, with the separator of the user's locale.
    if (telechargement && total < 1)
        upscaleNote->setText(QCoreApplication::translate("QObject", "Téléchargement%1: %2%1Mo reçus")
                                 .arg(nb, locale.toString(double(fait) / 1e6, 'f', 1)));
    else if (telechargement)
        upscaleNote->setText(QCoreApplication::translate("QObject", "Téléchargement%1: %2%1Mo sur %3%1Mo")
                                 .arg(nb, locale.toString(double(fait) / 1e6, 'f', 1),
                                      locale.toString(double(total) / 1e6, 'f', 1)));
    else
        upscaleNote->setText(QStringLiteral("%1…").arg(phase));
}

void ExportDialog::surFinInstallation(bool reussi, const QString& message) {
    // Has to run first: it sets the bar's visibility and the note's text, so the result of the
    // installation written below would otherwise be overwritten.
    updateUpscaleEnabled();
    ModelInstaller::habiller(installateurAgrandissement, upscaleInstallBtn, QDialog::tr("Installer le modèle"),
                             ModelInstaller::aideParDefaut());
    if (!upscaleNote) return;
    // A failure without a message leaves the note as updateUpscaleEnabled has just set it.
    if (!reussi) {
        if (!message.isEmpty()) {
            upscaleNote->setText(message);
            upscaleNote->show();
        }
        return;
    }
    if (BarreChargement* barre = upscaleInstallBar) {
        barre->terminer();
        // Removes the effect of an earlier fade, so the bar starts fully opaque, then shows it
        // again in case the update above hid it.
        barre->setGraphicsEffect(nullptr);
        barre->show();
        // When animations are off, the bar disappears at once.
        if (FonduSuperposition::animationsInertes()) {
            barre->hide();
        } else {
            auto* effet = new QGraphicsOpacityEffect(barre);
            // The bar takes ownership of the effect, and a later setGraphicsEffect deletes it.
            barre->setGraphicsEffect(effet);
            auto* animation = new QPropertyAnimation(effet, "opacity", barre);
            animation->setDuration(180);
            animation->setStartValue(1.0);
            animation->setEndValue(0.0);
            animation->setEasingCurve(QEasingCurve::InOutQuad);
            connect(animation, &QPropertyAnimation::finished, barre, [barre, effet] {
                // If another effect has replaced this one, the bar is in use again and the end of
                // this older fade must not hide it.
                if (barre->graphicsEffect() != effet) return;
                barre->hide();
                barre->setGraphicsEffect(nullptr);
            });
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    const QString installe = QDialog::tr("Modèle installé.");
    upscaleNote->setText(installe);
    upscaleNote->show();
    // As a child of the note, the timer disappears with it, so the callback cannot run on a
    // deleted label.
    auto* minuteur = new QTimer(upscaleNote);
    minuteur->setSingleShot(true);
    QLabel* note = upscaleNote;
    // The message is kept while the pointer rests on it, with a new check every 120 ms. The text
    // is compared because another message may have been written in the meantime: that one stays,
    // and only the timer goes away.
    connect(minuteur, &QTimer::timeout, note, [note, minuteur, installe] {
        if (note->text() == installe && note->underMouse()) {
            minuteur->start(120);
            return;
        }
        if (note->text() == installe) {
            note->clear();
            note->hide();
        }
        minuteur->deleteLater();
    });
    minuteur->start(6000);
}

// The entry for profile 4 shows the name of the chosen file without its folder:
// "/profils/papier.icc" gives "Fichier ICC (papier.icc)". If the combo has no such entry, only the
// visibility is updated.
void ExportDialog::afficherFichierIcc() {
    const int i = exportProfil->findData(4);
    if (i >= 0)
        exportProfil->setItemText(i, cheminIcc.isEmpty()
                                         ? QDialog::tr("Fichier ICC…")
                                         : QDialog::tr("Fichier ICC (%1)").arg(QFileInfo(cheminIcc).fileName()));
    updateProfilIccVisibility();
}

// The file dialog opens in the folder of the current profile, else in the system's ICC folder if
// it exists, else in the home folder. False covers both a cancelled choice and a refused file, but
// only the refusal shows a message.
bool ExportDialog::choisirFichierIcc() {
    QString depart;
    if (!cheminIcc.isEmpty())
        depart = QFileInfo(cheminIcc).absolutePath();
    else if (QDir(QStringLiteral("/usr/share/color/icc")).exists())
        depart = QStringLiteral("/usr/share/color/icc");
    else
        depart = QDir::homePath();
    const QString choisi = demanderFichier(QDialog::tr("Choisir un profil ICC de sortie"), depart,
                                           QDialog::tr("Profils ICC (*.icc *.icm *.ICC *.ICM)"));
    if (choisi.isEmpty()) return false;
    QString raison;
    const bool ok = appliquerProfilIcc(choisi, &raison);
    if (!ok) QMessageBox::warning(this, QDialog::tr("Profil ICC refusé"), raison, QMessageBox::Ok);
    return ok;
}

// The file is read before anything changes, so a refused one leaves the previous path and
// selection in place. `erreur` may be null when the caller does not want the reason.
bool ExportDialog::appliquerProfilIcc(const QString& chemin, QString* erreur) {
    std::string raison;
    if (!ColorTransform::lireProfilSortie(chemin.toStdString(), &raison)) {
        if (erreur) *erreur = QString::fromStdString(raison);
        return false;
    }
    cheminIcc = chemin;
    // The entry is selected without a signal, so the follow-up is done by hand below: the
    // remembered index, the label, the "(modifié)" mark and a new proof.
    const bool bloque = exportProfil->blockSignals(true);
    const int i = exportProfil->findData(4);
    exportProfil->setCurrentIndex(i);
    exportProfil->blockSignals(bloque);
    indexProfilPrecedent = i;
    afficherFichierIcc();
    markCustom();
    requestProof();
    return true;
}

// Shows the ICC button, intent row and note for profile 4 alone. The note gives, in order of
// precedence, why the file cannot be read, why the format cannot carry it, or the profile's
// description.
void ExportDialog::updateProfilIccVisibility() {
    if (!exportProfil || !exportProfilIccNote) return;
    const bool icc = exportProfil->currentData().toInt() == 4;
    if (exportProfilIccChoisir) exportProfilIccChoisir->setVisible(icc);
    if (ligneIntention) ligneVisible(ligneIntention, icc);
    if (!icc) {
        exportProfilIccNote->clear();
        exportProfilIccNote->hide();
        return;
    }
    std::string raison;
    // The file is read again at each call, so one that was moved or damaged since it was chosen
    // shows its reason here.
    const auto profil = ColorTransform::lireProfilSortie(cheminIcc.toStdString(), &raison);
    QString texte;
    if (!profil) {
        texte = QString::fromStdString(raison);
    } else {
        texte = profil->description.empty()
                    ? QDialog::tr("Profil valide, il sera incorporé au fichier.")
                    : QDialog::tr("%1, profil incorporé au fichier.").arg(QString::fromStdString(profil->description));
        // A valid profile may still not suit the format, in which case the text prepared above is
        // replaced.
        const int format = exportFormat->currentData().toInt();
        if (format == 5 || format == 6) {
            texte = QDialog::tr("Ce profil s'incorpore en JPEG, PNG, TIFF ou WebP, pas en DNG. Choisissez l'un de ces "
                                "formats pour l'exporter.");
        } else {
            const QByteArray octets(reinterpret_cast<const char*>(profil->octets.data()), qsizetype(profil->octets.size()));
            // An empty answer means the format accepts these bytes and the description stays.
            if (!exporter::refusProfilIccPourFormat(exporter::ExportSettings::Format(format), octets).isEmpty())
                texte = QDialog::tr("Ce profil s'incorpore en JPEG, PNG, TIFF ou WebP, pas en AVIF. Choisissez l'un de "
                                    "ces formats pour l'exporter.");
        }
    }
    exportProfilIccNote->setText(texte);
    exportProfilIccNote->show();
}

// Counts the photos that are not RAW files, then uses that count twice: to grey out format 6 when
// it could export none of them, and to word the note. Without a selection, the proof photo alone
// is examined.
void ExportDialog::updateDngNote() {
    if (!exportDngNote || !exportFormat) return;
    // Pointers into the dialog's own records, used during this call only, so no record is copied.
    std::vector<const PhotoRecord*> photos;
    if (!photosSelection.empty())
        for (const PhotoRecord& p : photosSelection) photos.push_back(&p);
    else if (aPhotoEpreuve)
        photos.push_back(&photoEpreuve);
    int nonRaw = 0;
    for (const PhotoRecord* p : photos)
        if (!RawDecoder::isRawFile(p->file_path.str())) ++nonRaw;
    // With no photo at all both counts are 0 and would be equal; the first test keeps format 6
    // available in that case.
    const bool aucunRaw = !photos.empty() && nonRaw == int(photos.size());
    // Greying out a single entry needs the combo's item model; with another kind of model the cast
    // gives null and the entry stays as it is.
    if (auto* modele = qobject_cast<QStandardItemModel*>(exportFormat->model())) {
        const int i = exportFormat->findData(6);
        if (QStandardItem* item = i >= 0 ? modele->item(i) : nullptr) {
            item->setEnabled(!aucunRaw);
            item->setToolTip(aucunRaw ? QDialog::tr("Aucune photo de la sélection n'est un fichier RAW.") : QString());
        }
    }
    const QString sep = separateurRegles();
    const int format = exportFormat->currentData().toInt();
    QString texte;
    if (format == 6) {
        texte = QDialog::tr("Copie des données du capteur, pour les fichiers RAW seulement. Vos réglages ne s'y "
                            "appliquent pas, ni la taille, la netteté, le filigrane ou le profil. Les coordonnées GPS "
                            "ne sont pas recopiées. Les capteurs X-Trans et Foveon ne sont pas pris en charge.");
        // The extra sentence follows the count: for 5 photos, 5 not RAW gives the general
        // sentence, 1 the singular, 3 the plural with its number, and 0 adds nothing.
        if (aucunRaw)
            texte += QLatin1Char(' ') + QDialog::tr("Aucune photo de la sélection n'est un fichier RAW.");
        else if (nonRaw == 1)
            texte += QLatin1Char(' ') + QDialog::tr("1 photo de la sélection n'est pas un fichier RAW") + sep +
                     QDialog::tr("elle ne sera pas exportée.");
        else if (nonRaw > 1)
            texte += QLatin1Char(' ') +
                     QDialog::tr("%1 photos de la sélection ne sont pas des fichiers RAW").arg(nonRaw) + sep +
                     QDialog::tr("elles ne seront pas exportées.");
    } else if (format == 5) {
        texte = QDialog::tr("Image développée avec vos réglages, enregistrée en DNG linéaire 16 bits dans les "
                            "primaires du profil choisi. Les données de prise de vue sont recopiées, sans les "
                            "coordonnées GPS.");
        // A profile from a file cannot go with this format, so the note names the profiles that
        // can.
        if (exportProfil && exportProfil->currentData().toInt() == 4)
            texte += QLatin1Char(' ') + QDialog::tr("Un fichier ICC ne se déclare pas dans un DNG") + sep +
                     QDialog::tr("choisissez sRGB, Display P3, Adobe RGB ou ProPhoto RGB.");
    }
    exportDngNote->setText(texte);
    // The other formats leave the text empty, which hides the note.
    ligneVisible(exportDngNote, !texte.isEmpty());
}

// Counts the photos with a generative fill in their development settings. Without a selection the
// proof photo is the only one known, which calls for a separate wording when several photos are to
// be exported.
void ExportDialog::updateProvenanceNote() {
    if (!provenanceNote) return;
    int n = 0;
    int total = 0;
    if (!photosSelection.empty()) {
        total = int(photosSelection.size());
        for (const PhotoRecord& p : photosSelection)
            if (aRemplissageGeneratif(p.develop_params.str())) ++n;
    } else if (aPhotoEpreuve && aRemplissageGeneratif(photoEpreuve.develop_params.str())) {
        // The other photos have not been examined, so the text speaks of the first one alone and
        // avoids a count such as "1 des 12".
        if (nombrePhotos > 1) {
            provenanceNote->setText(
                QDialog::tr("La première des %1 photos porte une retouche générative").arg(nombrePhotos) +
                theme::kNbsp + QDialog::tr(": son fichier exporté le signalera dans ses métadonnées."));
            provenanceNote->show();
            return;
        }
        n = 1;
        total = 1;
    }
    // An empty text, for no such photo, hides the note.
    const QString texte = texteProvenance(n, total);
    provenanceNote->setText(texte);
    provenanceNote->setVisible(!texte.isEmpty());
}

// The order of the tests matters: a single photo is handled before n equal to 1, or it would read
// "1 des 1 photos". With a total of 5, n at 1 gives the singular, 5 gives "Les 5 photos" and 2
// gives "2 des 5 photos"; n below 1 gives an empty text.
QString ExportDialog::texteProvenance(int n, int total) {
    const QString sep = separateurRegles();
    if (n < 1) return {};
    if (total <= 1)
        return QDialog::tr("Cette photo porte une retouche générative") + sep +
               QDialog::tr("le fichier exporté le signalera dans ses métadonnées.");
    if (n == 1)
        return QDialog::tr("1 des %1 photos porte une retouche générative").arg(total) + sep +
               QDialog::tr("le fichier exporté le signalera dans ses métadonnées.");
    const QString fin = QDialog::tr("les fichiers exportés le signaleront dans leurs métadonnées.");
    if (n >= total) return QDialog::tr("Les %1 photos portent une retouche générative").arg(total) + sep + fin;
    return QDialog::tr("%1 des %2 photos portent une retouche générative").arg(n).arg(total) + sep + fin;
}

}  // namespace vantorel
