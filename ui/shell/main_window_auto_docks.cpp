// The assisted-culling dock and the Auto panel as the window hosts them:
// their contexts, the answers to the panel's signals, and the review cycle
// that saves the library state when a review starts and restores it when it
// ends.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/service_docks_auto.h"
#include "ui/shell/widgets/bouton_auto.h"

#include <QSettings>
#include <QAction>
#include <QBoxLayout>
#include <QDockWidget>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace vantorel {

// Builds the two docks through the optional ServiceDocksAuto, then carries out what they ask for.
// The contexts handed to the service are callbacks, so a dock reads the catalogue, the selection
// and the listed rows at the time of its call. Changes made by a dock come back through
// photosModifieesParAuto. A review rests on two stored closures: rappelRevueAuto puts the filters
// back and requests the list, and rappelApresListe then restores the page, selection and scroll
// position, which depend on the rows of that list.
void MainWindow::construireDocksAuto(QMenu* menu) {
    const std::shared_ptr<ServiceDocksAuto> service = d->services.docksAuto;
    if (!service) return;
    auto idsSelection = [this] {
        QList<qint64> ids;
        for (const PhotoRecord& r : selectedRecords()) ids << r.id;
        return ids;
    };

    ContexteTriAssiste tri;
    tri.catalogue = [this] { return d->catalog.get(); };
    tri.selection = idsSelection;
    // With false, a change from this dock refreshes the rows but does not reload the photo shown
    // in the develop view; the panel below passes true.
    tri.drapeauxModifies = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, false); };
    d->dockTriAssiste = service->creerDockTriAssiste(this, std::move(tri));
    if (d->dockTriAssiste != nullptr) menu->addAction(d->dockTriAssiste->toggleViewAction());

    ContextePanneauAuto contexte;
    contexte.catalogue = [this] { return d->catalog.get(); };
    contexte.selection = idsSelection;
    contexte.photosListees = [this] {
        QList<qint64> ids;
        if (d->libraryModel == nullptr) return ids;
        // Follows the order of the model's rows and skips a row that has no record to give.
        for (int ligne = 0; ligne < d->libraryModel->rowCount(); ++ligne)
            if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) ids << r->id;
        return ids;
    };
    contexte.photosModifiees = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, true); };
    contexte.message = [this](const QString& texte) { updateStatus(texte, Ordinaire); };
    // The ids are not needed here, because the lists are refreshed as a whole. The rejected photos
    // are updated first so that the lists are requested after that change.
    contexte.rejetsActualises = [this](const QList<qint64>&) {
        majRejeteesParLeTri();
        actualiserListesAuto();
    };
    contexte.dernierImport = [this] { return d->derniersImportes; };
    contexte.montrerPhotos = [this](const QList<qint64>& ids) { montrerPhotosPourRevue(ids); };

    ReponsesPanneauAuto reponses;
    reponses.albumRejeteesActualise = [this] { actualiserListesAuto(); };
    reponses.revueDemandee = [this] { surRevueDemandee(); };
    reponses.revueQuittee = [this] { surRevueQuittee(); };
    reponses.referenceCalee = [this] { majMenuAuto(); };
    reponses.defautRetabli = [this] { d->catalogueReferenceAuto.clear(); };
    reponses.sensibiliteCullingChanged = [this] {
        if (d->libraryModel != nullptr) d->libraryModel->refreshBlurBadgePrefs(false);
    };
    const PanneauAutoCree cree = service->creerPanneauAuto(this, std::move(contexte), std::move(reponses));
    d->dockPanneauAuto = cree.dock;
    d->barreRevueAuto = cree.barreRevue;

    // The review bar sits directly above the pages.
    if (d->barreRevueAuto != nullptr && d->pageStack != nullptr && d->pageStack->parentWidget() != nullptr)
        if (auto* disposition = qobject_cast<QBoxLayout*>(d->pageStack->parentWidget()->layout())) {
            // Inserting at the stack's own index pushes the stack down by one: with the stack at
            // 1, the bar takes 1 and the stack moves to 2. If the layout does not hold the stack
            // directly, indexOf gives -1 and the bar goes to the end.
            disposition->insertWidget(disposition->indexOf(d->pageStack), d->barreRevueAuto);
            d->barreRevueAuto->hide();
        }
    if (d->dockPanneauAuto == nullptr) return;
    // The filter goes on the viewport because a scroll area receives its mouse and drop events
    // there, not on the view itself.
    if (d->grid != nullptr) d->grid->viewport()->installEventFilter(this);
    d->dockPanneauAuto->installEventFilter(this);
    installEventFilter(this);
    // Qt also sends this signal when the dock is tabbed behind another one, so the top button is
    // unchecked then too, not just when the dock is closed.
    connect(d->dockPanneauAuto, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (d->retoucheAutoTopButton != nullptr) d->retoucheAutoTopButton->setChecked(visible);
    });
    QAction* bascule = d->dockPanneauAuto->toggleViewAction();
    bascule->setText(tr("Panneau Auto"));
    menu->addAction(bascule);
}

// The row refresh and the catalogue read are independent. A photo outside the current list has row
// -1, so no row is refreshed, but its record is still read and can get its sidecar. An id the
// catalogue does not return is left out of the sidecars.
void MainWindow::photosModifieesParAuto(const QList<qint64>& ids, bool resynchroniser) {
    QList<PhotoRecord> lues;
    for (qint64 id : ids) {
        const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(id) : -1;
        if (ligne >= 0) d->libraryModel->refreshRow(ligne);
        if (d->catalog)
            if (std::optional<PhotoRecord> p = d->catalog->photoById(id)) lues << std::move(*p);
    }
    updateGridToolbarSelection();
    // The develop view reloads just when its own photo changed: for ids 4 and 9 it reloads while
    // showing 9, and stays as it is while showing 7.
    if (resynchroniser && d->developView != nullptr)
        if (const std::optional<qint64> affichee = d->developView->idPhotoAffichee())
            if (ids.contains(*affichee)) d->developView->resynchroniserDepuisCatalogue();
    // Read at each call and off by default, so a change of this setting applies from the next
    // modification without a restart.
    if (QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) writeXmpSidecarsFor(lues);
}

void MainWindow::actualiserListesAuto() {
    if (d->sourcesPanel != nullptr) d->sourcesPanel->refresh();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->sourceListe->requestList(baseFilter());
}

// The collection, folder, search text and drawer filter are emptied first, so that none of them
// hides a photo the review wants to show. This overwrites the state of the library, which is why
// surRevueDemandee has to save it beforehand.
void MainWindow::montrerPhotosPourRevue(const QList<qint64>& ids) {
    d->bibliotheque.setCollection(-1);
    d->bibliotheque.setDossier(QString());
    if (d->searchField != nullptr) d->searchField->clear();
    if (d->filterDrawer != nullptr) d->filterDrawer->setFilter(FilterDrawer::Filter());
    if (!d->restrictionVolet) d->restrictionVolet = std::make_unique<RestrictionVolet>();
    *d->restrictionVolet = RestrictionVolet();
    // The volet was just reset to its defaults, so nothing from an earlier restriction remains
    // beside the three fields set here.
    d->restrictionVolet->genre = 6;
    d->restrictionVolet->libelle = tr("Relecture Auto");
    // The set drops duplicates and the order of the ids; it says which photos are shown, not how
    // they are sorted.
    d->restrictionVolet->ids = QSet<qint64>(ids.begin(), ids.end());
    showLibrarySpace();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->sourceListe->requestList(baseFilter());
}

void MainWindow::surRevueDemandee() {
    // A callback already in place means a review is running. Saving again would record the
    // review's own restricted list as the state to go back to.
    if (d->rappelRevueAuto || !d->catalog) return;
    // Drops the second half of an earlier restoration still waiting for its list, which would
    // otherwise move the page and selection during the new review.
    d->rappelApresListe = {};

    struct EtatBibliotheque {
        // Photo and collection ids have a meaning within one catalogue, so the state is tied to
        // its path and dropped if another one is open when the review ends.
        std::string catalogue;
        qint64 collection = -1;
        QString dossier;
        QString recherche;
        FilterDrawer::Filter filtre;
        RestrictionVolet restriction;
        // Turns null if the page is destroyed during the review; the page is then left alone.
        QPointer<QWidget> page;
        qint64 photoDeveloppee = -1;
        QList<qint64> selection;
        int defilement = 0;
    };
    // Shared because both closures need it: the second one runs after surRevueQuittee has let go
    // of the first.
    auto etat = std::make_shared<EtatBibliotheque>();
    etat->catalogue = d->catalog->catalogPath();
    etat->collection = d->bibliotheque.collection();
    etat->dossier = d->bibliotheque.dossier();
    etat->recherche = d->searchField != nullptr ? d->searchField->text() : QString();
    if (d->filterDrawer != nullptr) etat->filtre = d->filterDrawer->filter();
    if (d->restrictionVolet) etat->restriction = *d->restrictionVolet;
    etat->page = d->pageStack != nullptr ? d->pageStack->currentWidget() : nullptr;
    // Stays -1 when another page is in front or the develop view shows no photo.
    if (d->developView != nullptr && d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement)
        etat->photoDeveloppee = d->developView->idPhotoAffichee().value_or(-1);
    for (const PhotoRecord& r : selectedRecords()) etat->selection << r.id;
    if (d->grid != nullptr) etat->defilement = d->grid->verticalScrollBar()->value();

    auto memeCatalogue = [this, etat] { return d->catalog && d->catalog->catalogPath() == etat->catalogue; };
    d->rappelRevueAuto = [this, etat, memeCatalogue] {
        if (!memeCatalogue()) return;
        d->bibliotheque.setCollection(etat->collection);
        d->bibliotheque.setDossier(etat->dossier);
        if (d->searchField != nullptr) {
            // Blocked so that putting the text back does not set off a search while the filter and
            // restriction are still those of the review.
            const QSignalBlocker bloque(d->searchField);
            d->searchField->setText(etat->recherche);
        }
        if (d->filterDrawer != nullptr) d->filterDrawer->setFilter(etat->filtre);
        // If nothing was restricted before the review, the saved value is a default
        // RestrictionVolet, and assigning it removes the review's ids.
        if (!d->restrictionVolet) d->restrictionVolet = std::make_unique<RestrictionVolet>();
        *d->restrictionVolet = etat->restriction;
        // Rows can be looked up by id once the restored list is in the model, so this part waits.
        // The catalogue is compared again because it may change during that wait.
        d->rappelApresListe = [this, etat, memeCatalogue] {
            if (!memeCatalogue()) return;
            // The develop page needs its photo as well as its widget. The row is looked up again,
            // since the photo may have moved in the list; if it is no longer listed, the library
            // is shown instead.
            if (etat->page == d->developView && etat->photoDeveloppee >= 0 && d->developView != nullptr) {
                const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(etat->photoDeveloppee) : -1;
                if (ligne >= 0)
                    showDetailForRow(ligne);
                else
                    showLibrarySpace();
            } else if (etat->page && d->pageStack != nullptr) {
                d->pageStack->setCurrentWidget(etat->page);
            }
            if (d->grid == nullptr || d->libraryModel == nullptr) return;
            QItemSelectionModel* choix = d->grid->selectionModel();
            choix->clearSelection();
            // Ids that left the list are skipped: with 3, 8 and 12 saved and 8 gone, 3 and 12 are
            // selected.
            for (qint64 id : etat->selection) {
                const int ligne = d->libraryModel->rowForId(id);
                if (ligne >= 0) choix->select(d->libraryModel->index(ligne, 0), QItemSelectionModel::Select);
            }
            // The scroll bar limits the value to its range, so a shorter list ends up at its
            // bottom.
            d->grid->verticalScrollBar()->setValue(etat->defilement);
        };
        // The number returned by the request is kept as the generation to expect. Without a list
        // source no answer would come, so the second closure runs at once, taken out of its member
        // first so that it runs a single time.
        if (d->sourceListe != nullptr)
            d->generationAttendue = d->sourceListe->requestList(baseFilter());
        else
            std::exchange(d->rappelApresListe, {})();
    };
}

void MainWindow::surRevueQuittee() {
    // Emptied before the call, so leaving twice restores once and a new review can be started
    // afterwards, even when the callback gave up because the catalogue changed.
    std::function<void()> rappel = std::exchange(d->rappelRevueAuto, {});
    if (rappel) rappel();
}

}  // namespace vantorel
