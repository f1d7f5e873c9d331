// The base correction of the selection and the auto-edit page: opening it,
// handing it a new selection, and its end (the learned profile saved beside
// the catalogue, the batch of an accepted page).
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include "catalog/catalog.h"
#include "ui/shell/widgets/theme.h"

#include <QMessageBox>
#include <QSaveFile>
#include <QStackedWidget>

#include <utility>

namespace vantorel {

// Starts the learned correction of library photos, either at once on the base alone or through a
// page embedded in the window's page stack. Both entries first need an open, writable catalogue
// and a library model. The direct path gathers the selected ids and hands them to
// lancerLotModeAuto. The page path leaves the ids with the page until it finishes; the handler
// then takes the page out of the stack, saves a changed profile and, if the page was accepted,
// starts the batch. pageAuto holds the open page, so a second request returns to it.
void ControleurEspaceModeAuto::corrigerLaBase() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    // An open develop photo takes precedence over the library selection. The return stands outside
    // the inner test, so no library batch starts behind that photo.
    if (photoDeveloppementOuverte()) {
        if (autoDeveloppement) autoDeveloppement->baseAutomatique();
        return;
    }
    if (fenetre_->modeAutoEnCours()) {
        d->etat->updateStatus(tr("Retouche auto déjà en cours…"), Ordinaire);
        return;
    }
    std::vector<int64_t> ids;
    for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) ids.push_back(r.id);
    if (ids.empty()) {
        d->etat->updateStatus(tr("Corriger la base%1: sélectionnez des photos dans la bibliothèque").arg(theme::kNbsp),
                     Ordinaire);
        return;
    }
    // An accepted page fills the third and fourth places with includeEdited() and flagLabel();
    // here they are false and empty. The true in fifth place is what separates a base run from the
    // page's batch.
    lancerLotModeAuto(ids, lireProfilStyle(), false, QString(), true, nullptr);
}

void ControleurEspaceModeAuto::autoEditSelection() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (service == nullptr || d->pageStack == nullptr) return;
    if (fenetre_->modeAutoEnCours()) {
        d->etat->updateStatus(tr("Retouche auto déjà en cours…"), Ordinaire);
        return;
    }
    std::vector<int64_t> ids;
    const QList<PhotoRecord> selection = d->bibliotheque->selectedRecords();
    for (const PhotoRecord& r : selection) ids.push_back(r.id);
    // A page behind another one receives the current selection, then comes forward. A page already
    // in front keeps its batch untouched.
    if (pageAuto) {
        if (d->pageStack->currentWidget() != pageAuto) {
            PageModeAuto::remplacerLotSiDifferent(pageAuto, ids);
            d->pageStack->setCurrentWidget(pageAuto);
        }
        return;
    }
    // No return follows: the page still opens, with a count of 0 and an empty batch, and photos
    // can be chosen there.
    if (ids.empty())
        d->etat->updateStatus(tr("Retouche auto%1: aucune photo sélectionnée, choisissez-les dans le mode auto")
                         .arg(theme::kNbsp),
                     Ordinaire);

    PageModeAuto* page = service->creerPage(d->catalog, lireProfilStyle(), int(selection.size()), fenetre_);
    if (page == nullptr) return;
    // Qt defers this deletion, so the finished handler can still read the page.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setLotIds(ids);
    // Without window flags the dialog becomes a plain child widget that the stack can embed.
    page->setWindowFlags(Qt::WindowFlags());
    page->setModal(false);
    page->setObjectName(QStringLiteral("autoPage"));
    pageAuto = page;
    d->pageStack->addWidget(page);
    // The page belongs to the catalogue it opened on: its profile is saved
    // beside that catalogue and its batch runs only while it is still open.
    const std::weak_ptr<Catalog> source = d->catalog;
    // Read now, since a catalogue change before the page ends would give another path.
    const QString cheminProfil = d->bibliotheque->styleProfilePath();
    QObject::connect(page, &QDialog::finished, fenetre_, [this, page, source, cheminProfil](int resultat) {
        // Done before removeWidget, which would otherwise let the stack pick the next page itself.
        if (d->pageStack->currentWidget() == page) fenetre_->showLibrarySpace();
        d->pageStack->removeWidget(page);
        if (pageAuto == page) pageAuto = nullptr;

        // A level of 0 blocks both the save and the batch. The result code is tested for the batch
        // alone, so a changed profile is also saved when the page is rejected.
        const int palier = page->palier();
        if (page->profilModifie() && palier != 0 && !cheminProfil.isEmpty()) {
            // Written whole beside the catalogue, and said saved only once
            // the new file has replaced the old one.
            QSaveFile fichier(cheminProfil);
            const QByteArray octets = page->profileJson().toUtf8();
            // The steps stop at the first failure. If 900 of 1000 bytes are written, commit is not
            // reached and QSaveFile leaves the old profile in place.
            const bool ecrit = fichier.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                               fichier.write(octets) == octets.size() && fichier.commit();
            if (ecrit) {
                d->etat->updateStatus(tr("Profil de style enregistré à côté du catalogue"), Ordinaire);
            } else {
                QMessageBox::warning(
                    fenetre_, tr("Profil de style"),
                    tr("Échec d'écriture du profil de style (%1)%2: dossier en lecture seule ou disque plein%2?")
                        .arg(cheminProfil, theme::kNbsp));
            }
        }
        // The ids belong to the catalogue the page opened on; if another has replaced it, the
        // batch is dropped.
        if (resultat == QDialog::Accepted && palier != 0 && source.lock() == d->catalog)
            lancerLotModeAuto(page->lotIds(), page->profileJson(), page->includeEdited(), page->flagLabel(), false,
                              nullptr);
    });
    d->pageStack->setCurrentWidget(page);
    page->show();
}

} // namespace vantorel
