// Output commands: contact sheet, slideshow, print and the upload of one
// photo to the maker's render-feedback service. Their features are reached
// through the window's services; without one, the entry stays disabled.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_sorties.h"

#include "retour/envoi_ardelune.h"
#include "ui/retour/envoi_dialogue.h"
#include "ui/shell/service_impression.h"

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/shell/widgets/theme.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>

namespace vantorel {

namespace {

// Prepares photos and settings for output and hands them to a print service or a sending dialog.
// The sheet, slideshow and print commands take their photos from photosDesSorties, while the
// upload works on a single selected photo. The contact sheet alone runs in the background:
// planchesEnCours marks its folder as busy from the launch until one of the two callbacks clears
// it. A command returns early without a catalogue, and reports an empty choice in the status line.
// This key remembers the last folder chosen for a sheet.
const QString kCleDossierPlanche = QStringLiteral("print/dir");

} // namespace

// A selection counts from two photos up; below that, the rows of the model are taken instead. With
// 1 photo selected out of 200 listed, the result is the 200. The records are copied, so a
// background task can keep them while the model changes.
QList<PhotoRecord> ControleurSorties::photosDesSorties() const {
    QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.size() >= 2) return photos;
    photos.clear();
    if (d->libraryModel == nullptr) return photos;
    const int lignes = d->libraryModel->rowCount();
    photos.reserve(lignes);
    for (int i = 0; i < lignes; ++i)
        if (const PhotoRecord* r = d->libraryModel->recordAt(i)) photos << *r;
    return photos;
}

// Checks, folder choice and messages happen here, before the launch; the task gets copies of what
// it needs and touches no widget.
void ControleurSorties::makeContactSheet() {
    ServiceImpression* service = d->services.impression.get();
    if (!d->catalog || service == nullptr) return;
    const QList<PhotoRecord> photos = photosDesSorties();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Planche-contact%1: aucune photo").arg(theme::kNbsp));
        return;
    }
    const QString dossier = QFileDialog::getExistingDirectory(
        fenetre_, tr("Dossier de la planche-contact"), QSettings().value(kCleDossierPlanche, QDir::homePath()).toString(),
        QFileDialog::ShowDirsOnly);
    // Cancelling gives an empty path, and the remembered folder is then left unchanged.
    if (dossier.isEmpty()) return;
    QSettings().setValue(kCleDossierPlanche, dossier);

    // One sheet at a time per folder: both would write the same file.
    const QString cle = QDir(dossier).absolutePath();
    if (planchesEnCours.contains(cle)) {
        d->etat->updateStatus(tr("Planche-contact%1: une planche est déjà en cours dans ce dossier (%2)").arg(theme::kNbsp, cle));
        return;
    }
    // The sheet is written in a private folder beside its place and moved
    // there once complete: a failed run leaves nothing behind, and an
    // earlier sheet stays whole until the new one replaces it.
    QDir().mkpath(cle);
    // Being on the same volume as the target matters, as a rename does not work across volumes.
    // QTemporaryDir cannot be copied, hence the shared pointer in the task's capture.
    auto provisoire = std::make_shared<QTemporaryDir>(QDir(dossier).filePath(QStringLiteral(".planche-contact-XXXXXX")));
    // Also catches a failed mkpath, whose result is not read.
    if (!provisoire->isValid()) {
        d->etat->updateStatus(tr("Planche-contact%1: échec").arg(theme::kNbsp));
        QMessageBox boite(QMessageBox::Warning, tr("Planche-contact"),
                          tr("Dossier de destination inaccessible%1: %2").arg(theme::kNbsp, cle), QMessageBox::Ok, fenetre_);
        // The message holds a path, which plain text shows as it is even if it contains something
        // that looks like markup.
        boite.setTextFormat(Qt::PlainText);
        boite.exec();
        return;
    }

    // 5 columns by 6 rows give 30 places on a page.
    ReglagesPlancheContact reglages;
    reglages.colonnes = 5;
    reglages.lignes = 6;
    reglages.titre = QStringLiteral("Ardelune Studio");
    reglages.legendes = true;
    reglages.margeMm = 12;
    reglages.dossier = provisoire->path();
    reglages.nomFichier = QStringLiteral("planche-contact.pdf");
    const QString final = QDir(cle).filePath(reglages.nomFichier);
    // Built before the launch, so the task has a translated message ready if the move fails.
    const QString echecEcriture = tr("Impossible d'écrire le PDF%1: %2").arg(theme::kNbsp, final);
    d->etat->updateStatus(tr("Génération de la planche-contact (%1)…").arg(compteEtNom(int(photos.size()), tr("photo"))));

    // Marked before the launch, so that a second request for this folder is refused from now on.
    // Both callbacks must remove it, or the folder would stay refused.
    planchesEnCours.insert(cle);
    // Neither callback reads jeton; their copies keep it alive until they are destroyed.
    auto jeton = d->tachesFenetre.ouvrir(tr("Planche-contact"));
    d->travaux(taches::Pool::Vignettes)
        .lancerAvecEchec(
            [service, photos, reglages, provisoire, final, echecEcriture](const CancelToken&) {
                ResultatPlancheContact r = service->genererPlancheContact(photos, reglages);
                if (r.reussi) {
                    // Replaces an earlier sheet in one step.
                    std::error_code ec;
                    // The overload with an error code does not throw, so a failed move becomes an
                    // ordinary failed result with its own message.
                    std::filesystem::rename(std::filesystem::path(r.cheminPdf.toStdString()),
                                            std::filesystem::path(final.toStdString()), ec);
                    if (ec) {
                        r.reussi = false;
                        r.erreur = echecEcriture;
                    }
                    // The path reported by the service lies in the temporary folder, which is
                    // about to go.
                    r.cheminPdf = r.reussi ? final : QString();
                }
                // Removes the folder now. If the service throws, this line is skipped and the
                // destructor does it when the last shared pointer goes.
                provisoire->remove();
                return r;
            },
            [this, cle, jeton](const ResultatPlancheContact& resultat) {
                // Comes before the error test, so that a failed sheet can be tried again in the
                // same folder.
                planchesEnCours.remove(cle);
                if (!resultat.reussi) {
                    QMessageBox boite(QMessageBox::Warning, tr("Planche-contact"), resultat.erreur, QMessageBox::Ok,
                                      fenetre_);
                    boite.setTextFormat(Qt::PlainText);
                    boite.exec();
                    return;
                }
                d->etat->updateStatus(tr("Planche-contact%1: %2 → %3")
                                 .arg(theme::kNbsp, compteEtNom(resultat.pages, tr("page")), resultat.cheminPdf));
                QDesktopServices::openUrl(QUrl::fromLocalFile(resultat.cheminPdf));
            },
            [this, cle, jeton](const std::exception& e) {
                planchesEnCours.remove(cle);
                d->synchro->signalerEchecTache(tr("Planche-contact"), e);
            });
}

// Opens on the same photos as a contact sheet would use: the selection from two photos up, else
// the whole list.
void ControleurSorties::diaporamaSelection() {
    ServiceImpression* service = d->services.impression.get();
    if (!d->catalog || service == nullptr) return;
    const QList<PhotoRecord> photos = photosDesSorties();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Diaporama%1: aucune photo").arg(theme::kNbsp));
        return;
    }
    service->ouvrirDiaporama(fenetre_, QString::fromStdString(d->catalog->catalogPath()), photos);
}

void ControleurSorties::ouvrirImpression(bool libre) {
    ServiceImpression* service = d->services.impression.get();
    if (!d->catalog || service == nullptr) return;
    const QList<PhotoRecord> photos = photosDesSorties();
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Imprimer%1: aucune photo").arg(theme::kNbsp));
        return;
    }
    service->ouvrirImpression(fenetre_, photos, libre);
}

// Needs a real selection and does not fall back to the whole list. With several photos selected,
// the first one is sent. Its record is read again from the catalogue by id, so the settings are
// those stored there, not the copy held by the view.
void ControleurSorties::declencherEnvoiArdelune() {
    if (!d->catalog || d->libraryModel == nullptr) return;
    const QList<PhotoRecord> choisies = d->bibliotheque->selectedRecords();
    if (choisies.isEmpty()) {
        d->etat->updateStatus(tr("Envoi à %1%2: aucune photo sélectionnée").arg(QStringLiteral("Ardelune"), theme::kNbsp));
        return;
    }
    const std::optional<PhotoRecord> photo = d->catalog->photoById(choisies.first().id);
    if (!photo) return;
    const QString chemin = QString::fromStdString(photo->file_path.str());
    if (!QFileInfo::exists(chemin)) {
        d->etat->updateStatus(tr("Envoi impossible%1: fichier original introuvable (%2)")
                         .arg(theme::kNbsp, QString::fromStdString(photo->file_name.str())));
        return;
    }
    EnvoiArdelune demande;
    demande.cheminFichier = chemin;
    const std::string texte = photo->develop_params.str();
    // An empty text and an empty JSON object both mean that the photo has no settings; the default
    // ones are then written out in full.
    const bool sansReglages = texte.empty() || texte == "{}";
    engine::DevelopParams reglages;
    demande.reglages = QString::fromStdString(sansReglages ? engine::toJson(engine::DevelopParams{}) : texte);
    // The version comes from the settings when they can be read. Without settings, or when reading
    // fails, it is 1.
    demande.versionRendu = !sansReglages && engine::fromJson(texte, &reglages, nullptr) ? reglages.renderVersion : 1;
    demande.boitierMarque = QString::fromStdString(photo->camera_make.str());
    demande.boitierModele = QString::fromStdString(photo->camera_model.str());
    demande.versionApplication = QCoreApplication::applicationVersion();
    if (d->services.ligneBuild) demande.versionApplication += QStringLiteral(" (%1)").arg(d->services.ligneBuild());
    // A sending function supplied by the services replaces the built-in dialog.
    if (d->services.envoi) {
        d->services.envoi(fenetre_, demande);
        return;
    }
    EnvoiArdeluneDialog dialogue(demande, fenetre_);
    dialogue.exec();
}

} // namespace vantorel
