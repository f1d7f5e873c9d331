// The slideshow editor's project files and video export.
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>

#include "diaporama/diaporama_fichiers.h"
#include "ui/diaporama/diaporama_dialog.h"
#include "ui/diaporama/diaporama_dialog_p.h"
#include "ui/tasks/taches.h"

namespace vantorel {

namespace {

// Saves and reopens slideshow projects and exports them to MP4, either blocking or as a background
// job. The methods that ask for a path hand it to a counterpart that does the work, leaving its
// outcome in etat_ or dernierExport_. Each save or export first copies the name field into
// projet_. Both export routes share exportEnCours_, so one runs at a time; the background one
// reports through recevoirEtapeExport, whose end step releases the export state before
// conclureExportVideo tells the user.
const QChar kInsecableProjets(0x00A0);

// A box that does not block the caller: it closes itself, and tests find it
// by its object name.
void boiteNonBloquante(QWidget* parent, QMessageBox::Icon icone, const QString& texte, const char* nomObjet) {
    auto* boite = new QMessageBox(icone, DiaporamaDialog::tr("Diaporama"), texte, QMessageBox::Ok, parent);
    boite->setObjectName(QLatin1String(nomObjet));
    // show() returns at once, so the box outlives this function; without this attribute closed
    // boxes would pile up under the parent until it is destroyed.
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setWindowModality(Qt::WindowModal);
    boite->show();
}

}  // namespace

QString DiaporamaDialog::dossierProjets() const {
    if (!cheminCatalogue_.isEmpty()) return diaporama::diaporamasDirPourCatalogue(cheminCatalogue_);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void DiaporamaDialog::enregistrer() {
    // Copied before the chooser opens, because the suggested path is built from projet_.nom.
    projet_.nom = nom_->text();
    const QString chemin = QFileDialog::getSaveFileName(this, tr("Enregistrer le projet de diaporama"),
                                                        diaporama::diaporamaCheminProjet(dossierProjets(), projet_.nom),
                                                        tr("Diaporamas Ardelune (*.json)"));
    if (chemin.isEmpty()) return;
    // enregistrerVers leaves its error in etat_, so the box reads the text back from there.
    if (!enregistrerVers(chemin)) QMessageBox::critical(this, tr("Diaporama"), etat_->text(), QMessageBox::Ok);
}

bool DiaporamaDialog::enregistrerVers(const QString& chemin) {
    projet_.nom = nom_->text();
    QString erreur;
    const bool ok = diaporama::diaporamaEnregistrer(projet_, chemin, &erreur);
    if (ok) {
        // Changes on success only: after a failed save the previous project path stays.
        fichierProjet_ = chemin;
        etat_->setText(tr("Projet enregistré dans%1: %2").arg(kInsecableProjets, chemin));
    } else {
        etat_->setText(erreur);
    }
    return ok;
}

void DiaporamaDialog::ouvrir() {
    const QString chemin = QFileDialog::getOpenFileName(this, tr("Ouvrir un projet de diaporama"), dossierProjets(),
                                                        tr("Diaporamas Ardelune (*.json)"));
    if (chemin.isEmpty()) return;
    if (!ouvrirDepuis(chemin)) QMessageBox::critical(this, tr("Diaporama"), etat_->text(), QMessageBox::Ok);
}

bool DiaporamaDialog::ouvrirDepuis(const QString& chemin) {
    // Loaded into a local first, so that a failed open changes only the status line and keeps the
    // current project, path and view.
    diaporama::DiaporamaProjet p;
    QString erreur;
    if (!diaporama::diaporamaOuvrir(chemin, &p, &erreur)) {
        etat_->setText(erreur);
        return false;
    }
    projet_ = p;
    fichierProjet_ = chemin;
    viderCacheApercus();
    indexVue_ = projet_.entrees.isEmpty() ? -1 : 0;
    nom_->setText(projet_.nom);
    resolution_ = diaporama::diaporamaResoudrePhotos(projet_, photosContexte_);
    reconstruireListe();
    rechargerPanneau();
    rechargerApercu();
    rechargerEtat();
    // Set after rechargerEtat so that this message is the one left showing. Missing photos do not
    // make the opening fail.
    if (!resolution_.manquantes.isEmpty())
        etat_->setText(tr("Projet rouvert. Photos introuvables dans le catalogue%1: %2")
                           .arg(kInsecableProjets, resolution_.manquantes.join(QStringLiteral(", "))));
    return true;
}

void DiaporamaDialog::setSourceImages(const diaporama::SourceImages& source) {
    source_ = source;
    // The cache key describes the photo, not the image source, so previews from the old source
    // would still be found.
    viderCacheApercus();
    demandeEnVol_.clear();  // a job in flight renders from the old source
    rechargerApercu();
}

void DiaporamaDialog::exporter() {
    const QChar nb = kInsecableProjets;
    if (projet_.entrees.isEmpty()) {
        QMessageBox::information(
            this, tr("Diaporama"),
            tr("Aucune photo à exporter%1: ouvrez un projet ou relancez le diaporama depuis une sélection de photos.").arg(nb));
        return;
    }
    if (!resolution_.manquantes.isEmpty()) {
        const auto reponse = QMessageBox::warning(
            this, tr("Diaporama"),
            tr("Photos introuvables dans le catalogue%1:\n\n%2\n\nElles seront sautées à l'export. Exporter quand même%1?")
                .arg(nb, resolution_.manquantes.join(QStringLiteral(", "))),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (reponse != QMessageBox::Yes) return;
    }
    projet_.nom = nom_->text();
    QString chemin = QFileDialog::getSaveFileName(
        this, tr("Enregistrer la vidéo du diaporama"),
        QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(projet_.nom + QStringLiteral(".mp4")),
        tr("Vidéo MP4 (*.mp4)"));
    if (chemin.isEmpty()) return;
    // "film" becomes "film.mp4" and "film.mov" becomes "film.mov.mp4", while "film.MP4" is kept.
    if (!chemin.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive)) chemin += QStringLiteral(".mp4");
    lancerExportVideo(chemin);
}

void DiaporamaDialog::lancerExportVideo(const QString& chemin) {
    // exportEnCours_ is also set by the synchronous export, which has no etatExport_. A refused
    // call returns silently.
    if (exportEnCours_ || etatExport_) return;
    exportEnCours_ = true;
    projet_.nom = nom_->text();
    // Shared by the dialog, the job and the cancel handlers, so the token outlives the reset of
    // etatExport_.
    auto etat = std::make_shared<TravailExport>();
    etatExport_ = etat;

    // The range 0 to 0 shows a busy bar until the first step brings a total.
    auto* dialogue = new QProgressDialog(tr("Export de la vidéo…"), QString(), 0, 0, this);
    dialogue->setObjectName(QStringLiteral("diaporamaProgressionExport"));
    dialogue->setWindowModality(Qt::WindowModal);
    dialogue->setMinimumDuration(0);
    // Otherwise reaching the maximum would reset and hide the dialog before the export's end
    // arrives.
    dialogue->setAutoReset(false);
    dialogue->setAutoClose(false);
    auto* annuler = new QPushButton(tr("Annuler"), dialogue);
    annuler->setProperty("arAnnuler", true);
    dialogue->setCancelButton(annuler);
    // By default canceled also resets and hides the dialog; it has to stay visible until the job
    // has really stopped.
    disconnect(dialogue, &QProgressDialog::canceled, dialogue, &QProgressDialog::cancel);
    progression_ = dialogue;
    const QPointer<QProgressDialog> garde(dialogue);
    connect(dialogue, &QProgressDialog::canceled, this, [this, etat, garde, annuler] {
        etat->annule.cancel();
        if (!garde) return;
        annuler->setEnabled(false);
        garde->setLabelText(tr("Annulation en cours…"));
    });
    // Closing or Escape hides the dialog, so it counts as a cancel and the dialog is shown again.
    // The token test avoids a second canceled signal, and arTermine lets the final close through.
    connect(dialogue, &QDialog::rejected, this, [etat, garde] {
        if (!garde || garde->property("arTermine").toBool()) return;
        if (!etat->annule.cancelled()) emit garde->canceled();
        garde->show();
    });
    dialogue->show();

    // The job works on copies, as the interface thread may change the members meanwhile.
    const diaporama::DiaporamaProjet projet = projet_;
    const QList<PhotoRecord> photos = photosContexte_;
    const diaporama::SourceImages source = source_;
    // Progress steps are built by position, so they depend on the field order of EtapeExport. The
    // end step is sent after a cancelled or failed export too, since it alone closes the progress
    // dialog.
    tacheExport_->lancerParEtapes<EtapeExport>(
        [chemin, projet, photos, source, etat](const CancelToken&, const taches::Envois<EtapeExport>& envois) {
            EtapeExport fin;
            fin.fin = true;
            fin.resultat = diaporama::diaporamaExporter(
                chemin, projet, photos,
                [&envois](int fait, int total, const QString& texte) { envois.envoyer({false, fait, total, texte, {}}); },
                &etat->annule, source);
            envois.envoyer(fin);
        },
        [this, chemin](EtapeExport e) { recevoirEtapeExport(e, chemin); });
}

void DiaporamaDialog::recevoirEtapeExport(const EtapeExport& e, const QString& chemin) {
    // Read before the state is released and the dialog closed: close() emits canceled, which sets
    // the token even after a normal end.
    const bool annule = etatExport_ && etatExport_->annule.cancelled();
    if (!e.fin) {
        // Late steps are dropped after a cancel, so that they do not overwrite the cancelling
        // label.
        if (progression_ && !annule) {
            // At least 1, because a maximum of 0 would bring back the busy bar. With a total of 5,
            // a count of 7 shows as 5 and -1 as 0.
            const int total = std::max(e.total, 1);
            progression_->setMaximum(total);
            progression_->setLabelText(e.texte);
            // Last: on the shown modal dialog it runs the pending events,
            // the export's end among them, which lets the dialog go.
            progression_->setValue(e.fait < 0 ? 0 : std::min(e.fait, total));
        }
        return;
    }
    etatExport_.reset();
    exportEnCours_ = false;
    dernierExport_ = e.resultat;
    if (progression_) {
        // Must come before close(), or the rejected handler would show the dialog again.
        progression_->setProperty("arTermine", true);
        progression_->close();
        // Deferred because this call may be running inside setValue of the same dialog.
        progression_->deleteLater();
        progression_.clear();
    }
    rechargerEtat();
    conclureExportVideo(chemin, annule);
}

void DiaporamaDialog::conclureExportVideo(const QString& chemin, bool annule) {
    // Success is tested before the cancel, so a cancel that came too late still reports the
    // finished video.
    if (dernierExport_.ok) {
        QString texte = tr("Vidéo exportée dans%1: %2").arg(kInsecableProjets, chemin) + QLatin1Char('\n') +
                        dernierExport_.controles.join(QLatin1Char('\n'));
        if (!dernierExport_.avertissement.isEmpty()) texte += QLatin1Char('\n') + dernierExport_.avertissement;
        boiteNonBloquante(this, QMessageBox::Information, texte, "diaporamaBilanExport");
    } else if (annule) {
        etat_->setText(tr("Export annulé."));
    } else {
        boiteNonBloquante(this, QMessageBox::Critical, dernierExport_.message, "diaporamaEchecExport");
    }
}

// Blocks the caller, with no progress callback and no cancel token. It opens no box: the details
// stay in dernierExport_.
bool DiaporamaDialog::exporterVideoVers(const QString& chemin) {
    if (exportEnCours_) return false;
    exportEnCours_ = true;
    projet_.nom = nom_->text();
    dernierExport_ = diaporama::diaporamaExporter(chemin, projet_, photosContexte_, {}, nullptr, source_);
    exportEnCours_ = false;
    rechargerEtat();
    return dernierExport_.ok;
}

}  // namespace vantorel
