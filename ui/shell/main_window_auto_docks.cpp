// The assisted-culling dock and the Auto panel as the window hosts them:
// their contexts, the answers to the panel's signals, and the review cycle
// that saves the library state when a review starts and restores it when it
// ends.
#include "ui/shell/main_window.h"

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

#include <mutex>

namespace vantorel {

namespace {

std::mutex gVerrouDocks;
std::shared_ptr<ServiceDocksAuto> gServiceDocks;

}  // namespace

void installerServiceDocksAuto(std::shared_ptr<ServiceDocksAuto> service) {
    std::lock_guard lock(gVerrouDocks);
    gServiceDocks = std::move(service);
}

std::shared_ptr<ServiceDocksAuto> serviceDocksAuto() {
    std::lock_guard lock(gVerrouDocks);
    return gServiceDocks;
}

void MainWindow::construireDocksAuto(QMenu* menu) {
    const std::shared_ptr<ServiceDocksAuto> service = serviceDocksAuto();
    if (!service) return;
    auto idsSelection = [this] {
        QList<qint64> ids;
        for (const PhotoRecord& r : selectedRecords()) ids << r.id;
        return ids;
    };

    ContexteTriAssiste tri;
    tri.catalogue = [this] { return catalog.get(); };
    tri.selection = idsSelection;
    tri.drapeauxModifies = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, false); };
    dockTriAssiste = service->creerDockTriAssiste(this, std::move(tri));
    if (dockTriAssiste != nullptr) menu->addAction(dockTriAssiste->toggleViewAction());

    ContextePanneauAuto contexte;
    contexte.catalogue = [this] { return catalog.get(); };
    contexte.selection = idsSelection;
    contexte.photosListees = [this] {
        QList<qint64> ids;
        if (libraryModel == nullptr) return ids;
        for (int ligne = 0; ligne < libraryModel->rowCount(); ++ligne)
            if (const PhotoRecord* r = libraryModel->recordAt(ligne)) ids << r->id;
        return ids;
    };
    contexte.photosModifiees = [this](const QList<qint64>& ids) { photosModifieesParAuto(ids, true); };
    contexte.message = [this](const QString& texte) { updateStatus(texte, Ordinaire); };
    contexte.rejetsActualises = [this](const QList<qint64>&) {
        majRejeteesParLeTri();
        actualiserListesAuto();
    };
    contexte.dernierImport = [this] { return derniersImportes; };
    contexte.montrerPhotos = [this](const QList<qint64>& ids) { montrerPhotosPourRevue(ids); };

    ReponsesPanneauAuto reponses;
    reponses.albumRejeteesActualise = [this] { actualiserListesAuto(); };
    reponses.revueDemandee = [this] { surRevueDemandee(); };
    reponses.revueQuittee = [this] { surRevueQuittee(); };
    reponses.referenceCalee = [this] { majMenuAuto(); };
    reponses.defautRetabli = [this] { catalogueReferenceAuto.clear(); };
    reponses.sensibiliteCullingChanged = [this] {
        if (libraryModel != nullptr) libraryModel->refreshBlurBadgePrefs(false);
    };
    const PanneauAutoCree cree = service->creerPanneauAuto(this, std::move(contexte), std::move(reponses));
    dockPanneauAuto = cree.dock;
    barreRevueAuto = cree.barreRevue;

    // The review bar sits directly above the pages.
    if (barreRevueAuto != nullptr && pageStack != nullptr && pageStack->parentWidget() != nullptr)
        if (auto* disposition = qobject_cast<QBoxLayout*>(pageStack->parentWidget()->layout())) {
            disposition->insertWidget(disposition->indexOf(pageStack), barreRevueAuto);
            barreRevueAuto->hide();
        }
    if (dockPanneauAuto == nullptr) return;
    if (grid != nullptr) grid->viewport()->installEventFilter(this);
    dockPanneauAuto->installEventFilter(this);
    installEventFilter(this);
    connect(dockPanneauAuto, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (retoucheAutoTopButton != nullptr) retoucheAutoTopButton->setChecked(visible);
    });
    QAction* bascule = dockPanneauAuto->toggleViewAction();
    bascule->setText(tr("Panneau Auto"));
    menu->addAction(bascule);
}

void MainWindow::photosModifieesParAuto(const QList<qint64>& ids, bool resynchroniser) {
    QList<PhotoRecord> lues;
    for (qint64 id : ids) {
        const int ligne = libraryModel != nullptr ? libraryModel->rowForId(id) : -1;
        if (ligne >= 0) libraryModel->refreshRow(ligne);
        if (catalog)
            if (std::optional<PhotoRecord> p = catalog->photoById(id)) lues << std::move(*p);
    }
    updateGridToolbarSelection();
    if (resynchroniser && developView != nullptr)
        if (const std::optional<qint64> affichee = developView->idPhotoAffichee())
            if (ids.contains(*affichee)) developView->resynchroniserDepuisCatalogue();
    if (QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) writeXmpSidecarsFor(lues);
}

void MainWindow::actualiserListesAuto() {
    if (sourcesPanel != nullptr) sourcesPanel->refresh();
    if (libraryModel != nullptr && sourceListe != nullptr) sourceListe->requestList(baseFilter());
}

void MainWindow::montrerPhotosPourRevue(const QList<qint64>& ids) {
    collectionCourante = -1;
    dossierCourant.clear();
    if (searchField != nullptr) searchField->clear();
    if (filterDrawer != nullptr) filterDrawer->setFilter(FilterDrawer::Filter());
    if (!restrictionVolet) restrictionVolet = std::make_unique<RestrictionVolet>();
    *restrictionVolet = RestrictionVolet();
    restrictionVolet->genre = 6;
    restrictionVolet->libelle = tr("Relecture Auto");
    restrictionVolet->ids = QSet<qint64>(ids.begin(), ids.end());
    showLibrarySpace();
    if (libraryModel != nullptr && sourceListe != nullptr) sourceListe->requestList(baseFilter());
}

void MainWindow::surRevueDemandee() {
    if (rappelRevueAuto || !catalog) return;
    rappelApresListe = {};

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
    auto etat = std::make_shared<EtatBibliotheque>();
    etat->catalogue = catalog->catalogPath();
    etat->collection = collectionCourante;
    etat->dossier = dossierCourant;
    etat->recherche = searchField != nullptr ? searchField->text() : QString();
    if (filterDrawer != nullptr) etat->filtre = filterDrawer->filter();
    if (restrictionVolet) etat->restriction = *restrictionVolet;
    etat->page = pageStack != nullptr ? pageStack->currentWidget() : nullptr;
    if (developView != nullptr && pageStack != nullptr && pageStack->currentIndex() == PageDeveloppement)
        etat->photoDeveloppee = developView->idPhotoAffichee().value_or(-1);
    for (const PhotoRecord& r : selectedRecords()) etat->selection << r.id;
    if (grid != nullptr) etat->defilement = grid->verticalScrollBar()->value();

    auto memeCatalogue = [this, etat] { return catalog && catalog->catalogPath() == etat->catalogue; };
    rappelRevueAuto = [this, etat, memeCatalogue] {
        if (!memeCatalogue()) return;
        collectionCourante = etat->collection;
        dossierCourant = etat->dossier;
        if (searchField != nullptr) {
            const QSignalBlocker bloque(searchField);
            searchField->setText(etat->recherche);
        }
        if (filterDrawer != nullptr) filterDrawer->setFilter(etat->filtre);
        if (!restrictionVolet) restrictionVolet = std::make_unique<RestrictionVolet>();
        *restrictionVolet = etat->restriction;
        rappelApresListe = [this, etat, memeCatalogue] {
            if (!memeCatalogue()) return;
            if (etat->page == developView && etat->photoDeveloppee >= 0 && developView != nullptr) {
                const int ligne = libraryModel != nullptr ? libraryModel->rowForId(etat->photoDeveloppee) : -1;
                if (ligne >= 0)
                    showDetailForRow(ligne);
                else
                    showLibrarySpace();
            } else if (etat->page && pageStack != nullptr) {
                pageStack->setCurrentWidget(etat->page);
            }
            if (grid == nullptr || libraryModel == nullptr) return;
            QItemSelectionModel* choix = grid->selectionModel();
            choix->clearSelection();
            for (qint64 id : etat->selection) {
                const int ligne = libraryModel->rowForId(id);
                if (ligne >= 0) choix->select(libraryModel->index(ligne, 0), QItemSelectionModel::Select);
            }
            grid->verticalScrollBar()->setValue(etat->defilement);
        };
        if (sourceListe != nullptr)
            generationAttendue = sourceListe->requestList(baseFilter());
        else
            std::exchange(rappelApresListe, {})();
    };
}

void MainWindow::surRevueQuittee() {
    std::function<void()> rappel = std::exchange(rappelRevueAuto, {});
    if (rappel) rappel();
}

}  // namespace vantorel
