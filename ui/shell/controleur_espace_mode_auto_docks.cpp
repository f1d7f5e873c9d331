// The assisted-culling dock and the Auto panel as the window hosts them:
// their contexts, the answers to the panel's signals, and the review cycle
// that saves the library state when a review starts and restores it when it
// ends.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "ui/develop/develop_session.h"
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

// Connects the culling dock and the Auto panel to the window through callbacks that read the
// catalogue, selection and list at the moment of the call. Changes they report come back through
// photosModifieesParAuto and actualiserListesAuto, which refresh rows, lists and sidecars. A
// review is a round trip: surRevueDemandee stores the library state in rappelRevueAuto,
// montrerPhotosPourRevue replaces the sources and filters, and surRevueQuittee runs the stored
// function. The state has to be stored before the filters are replaced. Page, selection and scroll
// position return last, through rappelApresListe, because they need the restored list.
void ControleurEspaceModeAuto::construireDocksAuto(QMenu* menu) {
    const std::shared_ptr<ServiceDocksAuto> service = d->services.docksAuto;
    if (!service) return;
    auto idsSelection = [this] {
        QList<qint64> ids;
        for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) ids << r.id;
        return ids;
    };

    ContexteTriAssiste tri;
    tri.catalogue = [this] { return d->catalog; };
    tri.selection = idsSelection;
    // The false leaves an open develop session alone after a flag change; the panel's own callback
    // passes true.
    tri.drapeauxModifies = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, false); };
    dockTriAssiste = service->creerDockTriAssiste(fenetre_, std::move(tri));
    if (dockTriAssiste != nullptr) menu->addAction(dockTriAssiste->toggleViewAction());

    ContextePanneauAuto contexte;
    // The panel receives a bare pointer, without a share in ownership: it must ask again rather
    // than keep it across a catalogue change.
    contexte.catalogue = [this] { return d->catalog.get(); };
    contexte.selection = idsSelection;
    // Walks the rows of the current list in their order, so filters and restrictions apply; a row
    // without a record is skipped.
    contexte.photosListees = [this] {
        QList<qint64> ids;
        if (d->libraryModel == nullptr) return ids;
        for (int ligne = 0; ligne < d->libraryModel->rowCount(); ++ligne)
            if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) ids << r->id;
        return ids;
    };
    contexte.photosModifiees = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, true); };
    contexte.message = [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); };
    contexte.rejetsActualises = [this](const QList<qint64>&) {
        // The rejected photos are updated first, so that the lists requested next are built after
        // that change.
        d->bibliotheque->majRejeteesParLeTri();
        actualiserListesAuto();
    };
    contexte.dernierImport = [this] { return d->imports->derniersImportes; };
    contexte.montrerPhotos = [this](const QList<qint64>& ids) { montrerPhotosPourRevue(ids); };

    ReponsesPanneauAuto reponses;
    reponses.albumRejeteesActualise = [this] { actualiserListesAuto(); };
    reponses.revueDemandee = [this] { surRevueDemandee(); };
    reponses.revueQuittee = [this] { surRevueQuittee(); };
    reponses.referenceCalee = [this] { majMenuAuto(); };
    reponses.defautRetabli = [this] { catalogueReferenceAuto.clear(); };
    reponses.sensibiliteCullingChanged = [this] {
        if (d->libraryModel != nullptr) d->libraryModel->refreshBlurBadgePrefs(false);
    };
    const PanneauAutoCree cree = service->creerPanneauAuto(fenetre_, std::move(contexte), std::move(reponses));
    dockPanneauAuto = cree.dock;
    // The cast gives null for a dock of another type. dockPanneauAuto then still hosts it, while
    // ouvrirPanneauAuto does nothing and the menu entry is disabled.
    panneauAuto = qobject_cast<PanneauAuto*>(cree.dock);
    barreRevueAuto = cree.barreRevue;

    // The review bar sits directly above the pages.
    if (barreRevueAuto != nullptr && d->pageStack != nullptr && d->pageStack->parentWidget() != nullptr)
        if (auto* disposition = qobject_cast<QBoxLayout*>(d->pageStack->parentWidget()->layout())) {
            // Inserting at the stack's own index pushes the pages down one place: with the stack
            // at 2, the bar takes 2 and the stack moves to 3.
            disposition->insertWidget(disposition->indexOf(d->pageStack), barreRevueAuto);
            barreRevueAuto->hide();
        }
    // Tested after the bar is placed, because the service can return a bar without a dock.
    if (dockPanneauAuto == nullptr) return;
    // The filter goes on the viewport because a scroll area receives its mouse events there, not
    // on the grid itself.
    if (d->bibliotheque->grid != nullptr) d->bibliotheque->grid->viewport()->installEventFilter(fenetre_);
    dockPanneauAuto->installEventFilter(fenetre_);
    fenetre_->installEventFilter(fenetre_);
    // Follows the dock itself, so the top button stays in step however the dock is shown or
    // closed.
    QObject::connect(dockPanneauAuto, &QDockWidget::visibilityChanged, fenetre_, [this](bool visible) {
        if (d->coquille.retoucheAutoTopButton != nullptr) d->coquille.retoucheAutoTopButton->setChecked(visible);
    });
    QAction* bascule = dockPanneauAuto->toggleViewAction();
    bascule->setText(tr("Panneau Auto"));
    menu->addAction(bascule);
}

// Brings the window up to date after photos were changed from a dock. resynchroniser also reloads
// the develop session, and is meant for changes that reach the photo's settings.
void ControleurEspaceModeAuto::photosModifieesParAuto(const QList<qint64>& ids, bool resynchroniser) {
    QList<PhotoRecord> lues;
    for (qint64 id : ids) {
        // -1 stands for a photo absent from the current list: it has no row to refresh, yet it is
        // still read from the catalogue below.
        const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(id) : -1;
        if (ligne >= 0) d->libraryModel->refreshRow(ligne);
        // Records come from the catalogue rather than the model, so photos outside the current
        // filter get their sidecars too. An id the catalogue does not find is left out.
        if (d->catalog)
            if (std::optional<PhotoRecord> p = d->catalog->photoById(id)) lues << std::move(*p);
    }
    d->bibliotheque->updateGridToolbarSelection();
    // The session reloads only if its photo is among the changed ones: with photo 9 open, ids 4
    // and 7 leave it as it is.
    if (DevelopSession* session = d->sessionDeveloppement(); resynchroniser && session != nullptr)
        if (const std::optional<qint64> affichee = session->idPhoto())
            if (ids.contains(*affichee)) session->resynchroniser();
    // Sidecars are written only when this setting is on; an absent setting counts as off.
    if (QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) d->synchro->writeXmpSidecarsFor(lues);
}

void ControleurEspaceModeAuto::actualiserListesAuto() {
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->refresh();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->sourceListe->requestList(d->bibliotheque->baseFilter());
}

// Clears the collection, folder, search text and drawer filter before restricting the list, since
// any of them left in place could hide photos under review.
void ControleurEspaceModeAuto::montrerPhotosPourRevue(const QList<qint64>& ids) {
    d->bibliotheque->source.setCollection(-1);
    d->bibliotheque->source.setDossier(QString());
    if (d->coquille.searchField != nullptr) d->coquille.searchField->clear();
    if (d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->filterDrawer->setFilter(FilterDrawer::Filter());
    // The restriction is created on first use, then reset to a blank value so that no field of an
    // earlier one survives beside the three set below.
    if (!d->bibliotheque->restrictionVolet) d->bibliotheque->restrictionVolet = std::make_unique<RestrictionVolet>();
    *d->bibliotheque->restrictionVolet = RestrictionVolet();
    d->bibliotheque->restrictionVolet->genre = 6;
    d->bibliotheque->restrictionVolet->libelle = tr("Relecture Auto");
    // A set drops duplicates and order: 5, 5, 8 becomes 5 and 8, so the ids choose the photos but
    // not their order.
    d->bibliotheque->restrictionVolet->ids = QSet<qint64>(ids.begin(), ids.end());
    fenetre_->showLibrarySpace();
    if (d->libraryModel != nullptr && d->sourceListe != nullptr) d->sourceListe->requestList(d->bibliotheque->baseFilter());
}

// Stores the library state once per review. A filled rappelRevueAuto means a review is under way;
// storing again would save the review's own list as the state to return to.
void ControleurEspaceModeAuto::surRevueDemandee() {
    if (rappelRevueAuto || !d->catalog) return;
    // Drops a restoration still waiting for its list, which would otherwise change the page and
    // selection during the new review.
    d->bibliotheque->rappelApresListe = {};

    // -1 stands for no collection or no developed photo. The page is a QPointer, so it turns null
    // if that page is deleted during the review.
    struct EtatBibliotheque {
        std::string catalogue;
        qint64 collection = -1;
        QString dossier;
        QString recherche;
        FilterDrawer::Filter filtre;
        RestrictionVolet restriction;
        QPointer<QWidget> page;
        qint64 photoDeveloppee = -1;
        QList<qint64> selection;
        int defilement = 0;
    };
    // Shared because the restoring functions keep using it after this method has returned.
    auto etat = std::make_shared<EtatBibliotheque>();
    etat->catalogue = d->catalog->catalogPath();
    etat->collection = d->bibliotheque->source.collection();
    etat->dossier = d->bibliotheque->source.dossier();
    etat->recherche = d->coquille.searchField != nullptr ? d->coquille.searchField->text() : QString();
    if (d->bibliotheque->filterDrawer != nullptr) etat->filtre = d->bibliotheque->filterDrawer->filter();
    if (d->bibliotheque->restrictionVolet) etat->restriction = *d->bibliotheque->restrictionVolet;
    etat->page = d->pageStack != nullptr ? d->pageStack->currentWidget() : nullptr;
    // Only the develop view itself notes a photo (not the page held before it is made).
    if (const DevelopSession* session = d->sessionDeveloppement();
        session != nullptr && d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement)
        etat->photoDeveloppee = session->idPhoto().value_or(-1);
    // Kept as ids, because row numbers change when the list is reloaded.
    for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) etat->selection << r.id;
    if (d->bibliotheque->grid != nullptr) etat->defilement = d->bibliotheque->grid->verticalScrollBar()->value();

    // Checked at both stages of the return, since the catalogue can change during the review or
    // while the list loads; the saved ids mean nothing in another one.
    auto memeCatalogue = [this, etat] { return d->catalog && d->catalog->catalogPath() == etat->catalogue; };
    // First stage of the return: puts back the sources and filters, then requests the list. The
    // second stage waits in rappelApresListe.
    rappelRevueAuto = [this, etat, memeCatalogue] {
        if (!memeCatalogue()) return;
        d->bibliotheque->source.setCollection(etat->collection);
        d->bibliotheque->source.setDossier(etat->dossier);
        if (d->coquille.searchField != nullptr) {
            // Blocks the field's signals so that nothing reacts to the text before the drawer
            // filter and the restriction are back.
            const QSignalBlocker bloque(d->coquille.searchField);
            d->coquille.searchField->setText(etat->recherche);
        }
        if (d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->filterDrawer->setFilter(etat->filtre);
        if (!d->bibliotheque->restrictionVolet) d->bibliotheque->restrictionVolet = std::make_unique<RestrictionVolet>();
        *d->bibliotheque->restrictionVolet = etat->restriction;
        // Put in place before the list is requested, so the answer finds it ready.
        d->bibliotheque->rappelApresListe = [this, etat, memeCatalogue] {
            if (!memeCatalogue()) return;
            // The photo is looked up again by id in the new list; if it is no longer there, the
            // library is shown instead. Without a developed photo, the saved page simply returns
            // if it still exists.
            if (etat->photoDeveloppee >= 0 && etat->page && d->sessionDeveloppement() != nullptr) {
                const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(etat->photoDeveloppee) : -1;
                if (ligne >= 0)
                    d->developpement->showDetailForRow(ligne);
                else
                    fenetre_->showLibrarySpace();
            } else if (etat->page && d->pageStack != nullptr) {
                d->pageStack->setCurrentWidget(etat->page);
            }
            if (d->bibliotheque->grid == nullptr || d->libraryModel == nullptr) return;
            QItemSelectionModel* choix = d->bibliotheque->grid->selectionModel();
            choix->clearSelection();
            // Rows are added one at a time to the cleared selection. With 3 and 8 saved and 8 no
            // longer listed, only 3 is selected.
            for (qint64 id : etat->selection) {
                const int ligne = d->libraryModel->rowForId(id);
                if (ligne >= 0) choix->select(d->libraryModel->index(ligne, 0), QItemSelectionModel::Select);
            }
            // Qt limits the value to the bar's range: a saved 4000 stops at 2500 if the list now
            // scrolls no further.
            d->bibliotheque->grid->verticalScrollBar()->setValue(etat->defilement);
        };
        // The request's return value is kept as the generation the callback waits for. Without a
        // list source nothing would answer, so the callback runs at once, its slot emptied first.
        if (d->sourceListe != nullptr)
            d->bibliotheque->generationAttendue = d->sourceListe->requestList(d->bibliotheque->baseFilter());
        else
            std::exchange(d->bibliotheque->rappelApresListe, {})();
    };
}

void ControleurEspaceModeAuto::surRevueQuittee() {
    // Emptied before the call, so leaving twice restores once and a later review can store a new
    // state.
    std::function<void()> rappel = std::exchange(rappelRevueAuto, {});
    if (rappel) rappel();
}

}  // namespace vantorel
