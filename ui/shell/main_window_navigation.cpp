// Catalogue opening and adoption, the library's list handling, command
// targets and the moves between the window's spaces.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "auto/vues/panneau_auto.h"

#include "ui/develop/develop_view.h"

#include "ui/library/restriction_volet.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/publish/albums_panel.h"
#include "ui/publish/galleries_panel.h"

#include "catalog/catalog.h"
#include "catalog/text_search.h"
#include "metadata/remplissage_empreintes.h"
#include "ui/library/library_model.h"
#include "ui/library/prechargement_vignettes.h"
#include "ui/library/magasin_culling.h"
#include "ui/library/views/active_criteria_bar.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/survey_view.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace vantorel {

// ---- catalogue

bool MainWindow::openCatalogPath(const QString& path) {
    if (importEnCours() || d->autoThread_.thread != nullptr) {
        QMessageBox::information(this, tr("Travail en cours"),
                                 tr("Attendez la fin de l'import ou de la retouche auto avant de changer de catalogue."));
        return false;
    }
    std::string erreur;
    OpenError genre = OpenError::None;
    std::unique_ptr<Catalog> ouvert = Catalog::open(path.toStdString(), &erreur, &genre);
    if (ouvert) {
        adoptCatalog(std::shared_ptr<Catalog>(std::move(ouvert)), path);
        return true;
    }
    if (genre == OpenError::Corrupt) return handleCorruptCatalog(path, QString::fromStdString(erreur));
    QMessageBox::critical(this, tr("Catalogue"), tr("Ouverture impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
    return false;
}

bool MainWindow::handleCorruptCatalog(const QString& path, const QString& reason) {
    QMessageBox boite(this);
    boite.setIcon(QMessageBox::Warning);
    boite.setWindowTitle(tr("Catalogue corrompu"));
    boite.setText(tr("Le catalogue «\u00a0%1\u00a0» est corrompu et ne peut pas être ouvert normalement.")
                      .arg(QFileInfo(path).fileName()));
    boite.setInformativeText(tr("Vous pouvez l'ouvrir en lecture seule (aucune modification possible) ou le réparer "
                                "vers un nouveau catalogue (l'original n'est jamais modifié).\n\n%1")
                                 .arg(reason));
    QPushButton* lecture = boite.addButton(tr("Ouvrir en lecture seule"), QMessageBox::AcceptRole);
    QPushButton* reparer = boite.addButton(tr("Réparer…"), QMessageBox::ActionRole);
    boite.addButton(QMessageBox::Cancel)->setText(tr("Annuler"));
    boite.setObjectName(QStringLiteral("catalogueCorrompu"));
    boite.exec();
    if (boite.clickedButton() != lecture && boite.clickedButton() != reparer) return false;
    std::string erreur;
    std::unique_ptr<Catalog> ouvert = Catalog::openReadOnly(path.toStdString(), &erreur);
    if (boite.clickedButton() == lecture) {
        if (!ouvert) {
            QMessageBox::critical(this, tr("Catalogue"),
                                  tr("Ouverture en lecture seule impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
            return false;
        }
        adoptCatalog(std::shared_ptr<Catalog>(std::move(ouvert)), path);
        return true;
    }
    if (!ouvert) {
        QMessageBox::critical(this, tr("Réparer le catalogue"),
                              tr("Lecture du catalogue impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
        return false;
    }
    // The repair flow releases it; the open catalogue stays as it is.
    d->catalogueAReparer = std::shared_ptr<Catalog>(std::move(ouvert));
    repairCatalogInteractive(d->catalogueAReparer.get());
    return false;
}

void MainWindow::arreterTachesCatalogue() {
    // The window's own jobs on the previous catalogue stop before the switch;
    // a listing still running keeps its own handle and is dropped on arrival.
    for (Private::Travailleur* t : {&d->lotThread_, &d->lrcatThread_, &d->doublonsThread_})
        if (t->annulation != nullptr) t->annulation->store(true);
    if (d->remplissageEmpreintes) d->remplissageEmpreintes->arreter();
}

void MainWindow::adoptCatalog(std::shared_ptr<Catalog> nouveau, const QString& path) {
    if (!nouveau) return;
    const bool lectureSeule = nouveau->refuseIfReadOnly();
    const bool session = nouveau->isSessionMode();
    d->modeAuto.catalogueReferenceAuto.clear();
    d->modeAuto.rappelRevueAuto = {};
    d->bibliotheque.rappelApresListe = {};
    d->bibliotheque.generationAttendue = 0;
    d->imports.derniersImportes.clear();
    d->imports.triImportsEnAttente.clear();  // ids of the previous catalogue
    d->imports.drapeauxAvantTri.clear();
    d->marquesEnAttente.clear();  // shown for the previous catalogue's writes
    d->relisterApresEcritures = false;
    // Recorded batches name photos of the previous catalogue by id.
    oublierLots();
    if (d->sourceListe != nullptr) d->sourceListe->setCatalog(nullptr);
    arreterTachesCatalogue();

    // The previous catalogue closes when its last holder lets go: here, or
    // when the last task still holding it ends.
    std::shared_ptr<taches::EcrivainCatalogue> ancienEcrivain = std::move(d->ecrivain);
    d->ecrivain = std::make_shared<taches::EcrivainCatalogue>();
    d->catalog = std::move(nouveau);
    // The develop view closes its photo into the catalogue it came from.
    if (d->developView != nullptr) d->developView->setCatalog(d->catalog, d->ecrivain);
    // The previous catalogue's queued writes (that closing among them) end
    // before its writer goes.
    if (ancienEcrivain) ancienEcrivain->vider();
    ancienEcrivain.reset();

    if (!lectureSeule) {
        if (!d->remplissageEmpreintes) d->remplissageEmpreintes = std::make_unique<retrouver::RemplissageEmpreintes>(5000, 50);
        d->remplissageEmpreintes->demarrer(d->catalog);
    }
    d->bibliotheque.source.setCollection(-1);
    d->bibliotheque.source.setDossier(QString());
    if (d->bibliotheque.restrictionVolet) *d->bibliotheque.restrictionVolet = RestrictionVolet();
    d->bibliotheque.restrictionEnAttente = false;
    d->developpement.photo.oublier();

    // Holders first, in a fixed order: the model, then the list source.
    // The list source delivers the rows (applyFilters below): the model
    // starts empty instead of listing the whole library a second time.
    d->libraryModel->setCatalog(d->catalog, d->sourceListe == nullptr);
    if (d->sourceListe != nullptr) d->sourceListe->setCatalog(d->catalog, d->ecrivain);
    majRejeteesParLeTri();
    if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->setCatalog(d->catalog, d->ecrivain);
    if (d->bibliotheque.foldersPanel != nullptr) d->bibliotheque.foldersPanel->setCatalog(d->catalog);
    if (d->albumsPanel != nullptr) d->albumsPanel->setCatalog(d->catalog);
    if (d->galleriesPanel != nullptr) d->galleriesPanel->setCatalog(d->catalog);
    if (d->bibliotheque.keywordsPanel != nullptr) d->bibliotheque.keywordsPanel->setCatalog(d->catalog, d->ecrivain);
    // The summary of no photo, on the new catalogue: the panel lets the
    // previous one go even while its column is hidden.
    if (d->bibliotheque.metadataPanel != nullptr) {
        d->bibliotheque.metadataPanel->setEcrivain(d->ecrivain);
        d->bibliotheque.metadataPanel->setPhotos(d->catalog, {});
    }
    d->bibliotheque.infosEnRetard = false;

    d->pageStack->setCurrentIndex(PageGrille);
    d->bibliotheque.grid->setFocus(Qt::OtherFocusReason);
    d->coquille.importAction->setEnabled(!lectureSeule && d->services.import != nullptr);
    if (d->bibliotheque.sessionBanner != nullptr) {
        if (session) {
            d->bibliotheque.sessionBanner->setText(
                tr("Session%1: %2").arg(theme::kNbsp, QFileInfo(path).completeBaseName()));
            d->bibliotheque.sessionBanner->show();
        } else {
            d->bibliotheque.sessionBanner->clear();
            d->bibliotheque.sessionBanner->hide();
        }
    }
    d->coquille.importerSessionAction->setEnabled(!lectureSeule && session);
    QString etat;
    QSettings reglages;
    if (lectureSeule) {
        etat = tr("Catalogue ouvert en lecture seule (corruption détectée)");
    } else {
        reglages.setValue(QStringLiteral("catalog/last"), QFileInfo(path).absoluteFilePath());
    }
    addToRecents(path);
    installerSurveillanceDossiers();
    updateStatus(etat, Ordinaire);
    syncRailToStack();
    if (d->sourceListe != nullptr) applyFilters();
    QPointer<JustifiedGridView> grille(d->bibliotheque.grid);
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(d->thumbLoader, d->libraryModel, [grille] {
            return grille ? grille->plageAffichee() : std::pair<int, int>(0, -1);
        }))
        pre->relancer();
    applyLibraryEnvHooks();
}

void MainWindow::majRejeteesParLeTri() {
    if (d->libraryModel != nullptr) d->libraryModel->refreshBlurBadgePrefs(true);
    if (d->bibliotheque.filterDrawer == nullptr) return;
    QList<qint64> ids;
    if (d->catalog) {
        autotri::MagasinCulling magasin;
        if (magasin.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(d->catalog->catalogPath()))))
            for (auto it = magasin.raisons.cbegin(); it != magasin.raisons.cend(); ++it) ids << it.key();
    }
    d->bibliotheque.filterDrawer->rejeteesParLeTri = std::move(ids);
}

void MainWindow::brancherTiroir() {
    if (d->bibliotheque.filterDrawer == nullptr) return;
    connect(d->bibliotheque.filterDrawer, &FilterDrawer::clearSearchRequested, this, [this] {
        if (d->coquille.searchField != nullptr) d->coquille.searchField->clear();
    });
    connect(d->bibliotheque.filterDrawer, &FilterDrawer::filterChanged, this, [this] {
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) applyFilters();
        updateFilterButton();
    });
    connect(d->bibliotheque.filterDrawer, &FilterDrawer::criteriaChanged, this, [this] { updateFilterButton(); });
    connect(d->bibliotheque.filterDrawer, &FilterDrawer::smartAlbumCreated, this, [this](qint64, const QString& nom) {
        updateStatus(tr("Album intelligent «\u00a0%1\u00a0» créé").arg(nom), Ordinaire);
    });
}

// ---- list handling

void MainWindow::brancherListe() {
    brancherTiroir();
    connect(d->sourceListe, &SourceListe::listReady, this,
            [this](quint64 generation, const PhotoFilter& filtre, SourceListe::Lignes lignes) {
                surListePrete(generation, filtre, std::move(lignes));
            });
    connect(d->bibliotheque.grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { surSelectionGrille(); });
    connect(d->bibliotheque.grid, &JustifiedGridView::activated, this, &MainWindow::enterDetail);
    connect(d->bibliotheque.grid, &JustifiedGridView::doubleClicked, this, &MainWindow::enterDetail);
    for (auto signal : {&QAbstractItemModel::modelReset}) connect(d->libraryModel, signal, this, [this] {
            majCompte();
            QTimer::singleShot(0, this, [this] {
                if (d->pageStack == nullptr) return;
                updateGridToolbarSelection();
                if (d->pageStack->currentIndex() == PageDetail && d->libraryModel->rowCount() == 0) showLibrarySpace();
            });
            resynchroniserPhotoDeveloppement();
        });
    connect(d->libraryModel, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { d->developpement.photo.avantReset(d->pageStack->currentIndex() == PageDeveloppement); });
    connect(d->libraryModel, &QAbstractItemModel::rowsInserted, this, [this] { majCompte(); });
    // A model that lists again on its own (a reload) is restricted once more,
    // in one queued pass however many resets come.
    auto restreindreEnFile = [this] {
        if (d->bibliotheque.applicationRestrictionEnAttente || !restrictionVoletActive()) return;
        d->bibliotheque.applicationRestrictionEnAttente = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                d->bibliotheque.applicationRestrictionEnAttente = false;
                appliquerRestrictionVolet();
            },
            Qt::QueuedConnection);
    };
    connect(d->libraryModel, &QAbstractItemModel::modelReset, this, restreindreEnFile);
    connect(d->libraryModel, &QAbstractItemModel::rowsInserted, this, restreindreEnFile);
    brancherVolets();
    connect(d->libraryModel, &QAbstractItemModel::rowsRemoved, this, [this] { majCompte(); });
}

void MainWindow::surListePrete(quint64 generation, const PhotoFilter& filter, SourceListe::Lignes rows) {
    // A list of a catalogue that is no longer the window's is dropped.
    if (!rows || d->sourceListe == nullptr || d->sourceListe->catalogue() != d->catalog) return;
    QList<qint64> gardes;
    if (QItemSelectionModel* sel = d->bibliotheque.grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* r = d->libraryModel->recordAt(i.row())) gardes << r->id;
    if (restrictionVoletActive()) {
        std::vector<PhotoRecord> lignesGardees;
        lignesGardees.reserve(rows->size());
        for (const PhotoRecord& r : *rows)
            if (d->bibliotheque.restrictionVolet->retient(r)) lignesGardees.push_back(r);
        d->libraryModel->setRows(filter, std::move(lignesGardees));
    } else {
        d->libraryModel->setRows(filter, std::move(rows));  // read in place, not copied
    }
    // Marks whose write is still queued: the listing may have been read before it.
    reposerMarques();
    if (!gardes.isEmpty() && d->bibliotheque.grid->selectionModel() != nullptr)
        d->bibliotheque.grid->selectionModel()->select(selectionDesIds(gardes), QItemSelectionModel::ClearAndSelect);
    if (d->bibliotheque.rappelApresListe && generation >= d->bibliotheque.generationAttendue) {
        std::function<void()> rappel = std::exchange(d->bibliotheque.rappelApresListe, {});
        if (generation == d->bibliotheque.generationAttendue) rappel();
    }
    actualiserEnteteBibliotheque();
}

void MainWindow::surSelectionGrille() {
    updateGridToolbarSelection();
    // The Auto review details the only selected photo.
    if (d->modeAuto.panneauAuto != nullptr) {
        const QList<qint64> ids = selectedIds();
        d->modeAuto.panneauAuto->selectionRevue(ids.size() == 1 ? ids.first() : -1);
    }
    // The panel counts its scope only while it is seen.
    if (d->modeAuto.panneauAuto != nullptr && d->modeAuto.panneauAuto->isVisible()) d->modeAuto.panneauAuto->majCompte();
}

QItemSelection MainWindow::selectionDesIds(const QList<qint64>& ids) const {
    std::vector<int> lignes;
    lignes.reserve(size_t(ids.size()));
    for (qint64 id : ids) {
        const int ligne = d->libraryModel->rowForId(id);
        if (ligne >= 0) lignes.push_back(ligne);
    }
    std::sort(lignes.begin(), lignes.end());
    // Runs of neighbouring rows as ranges: a select-all is one range.
    QItemSelection selection;
    for (size_t i = 0; i < lignes.size();) {
        size_t j = i;
        while (j + 1 < lignes.size() && lignes[j + 1] <= lignes[j] + 1) ++j;
        selection.select(d->libraryModel->index(lignes[i]), d->libraryModel->index(lignes[j]));
        i = j + 1;
    }
    return selection;
}

PhotoFilter MainWindow::baseFilter() const {
    PhotoFilter f;
    const bool revue = bool(d->modeAuto.retourRevueAuto);
    const bool rejetees = restrictionVoletActive() && d->bibliotheque.restrictionVolet->genre == 7;
    f.rejectedView = rejetees && !revue ? 2 : 0;
    if (d->coquille.searchModeCombo == nullptr || d->coquille.searchModeCombo->currentIndex() == 0)
        f.searchText = d->coquille.searchField != nullptr ? d->coquille.searchField->text().trimmed().toStdString()
                                                          : std::string();
    f.hideJpegTwins = d->coquille.empilerRawJpegAction != nullptr && d->coquille.empilerRawJpegAction->isChecked() &&
                      !revue && !rejetees;
    f.collapseStacks = !revue && !rejetees;
    d->bibliotheque.source.appliquer(f);
    return f;
}

bool MainWindow::restrictionVoletActive() const {
    return d->bibliotheque.restrictionVolet && d->bibliotheque.restrictionVolet->genre != 0 &&
           d->bibliotheque.source.sourceEntiere();
}

void MainWindow::appliquerRestrictionVolet() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr || !restrictionVoletActive()) return;
    const int n = d->libraryModel->rowCount();
    if (n == 0) return;
    std::vector<PhotoRecord> gardees;
    gardees.reserve(size_t(n));
    bool toutPasse = true;
    for (int r = 0; r < n; ++r) {
        const PhotoRecord* rec = d->libraryModel->recordAt(r);
        if (rec == nullptr) continue;
        if (d->bibliotheque.restrictionVolet->retient(*rec))
            gardees.push_back(*rec);
        else
            toutPasse = false;
    }
    if (toutPasse) return;
    QSet<qint64> choisis;
    if (QItemSelectionModel* sel = d->bibliotheque.grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* rec = d->libraryModel->recordAt(i.row())) choisis.insert(rec->id);
    d->libraryModel->setRows(d->libraryModel->filter(), std::move(gardees));
    if (!choisis.isEmpty() && d->bibliotheque.grid->selectionModel() != nullptr) {
        QItemSelection selection;
        for (qint64 id : choisis) {
            const int ligne = d->libraryModel->rowForId(id);
            if (ligne >= 0) selection.select(d->libraryModel->index(ligne), d->libraryModel->index(ligne));
        }
        d->bibliotheque.grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    actualiserEnteteBibliotheque();
}

void MainWindow::brancherVolets() {
    if (d->bibliotheque.sourcesPanel != nullptr) {
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::albumsDemandes, this, &MainWindow::ouvrirAlbums);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::navigationDemandee, this,
                &MainWindow::abandonnerRevueAuto);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::galeriesDemandees, this, &MainWindow::ouvrirGaleries);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::reconnexionDemandee, this,
                &MainWindow::reconnecterDossier);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::statusMessage, this,
                [this](const QString& texte) { updateStatus(texte, Ordinaire); });
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::collectionSelected, this,
                &MainWindow::surCollectionChoisie);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::restrictionChoisie, this,
                &MainWindow::surRestrictionChoisie);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::restrictionRecomptee, this,
                &MainWindow::surRestrictionRecomptee);
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::personnesEntrees, this, [this] {
            const int page = d->pageStack->currentIndex();
            if (page == PageAlbums || page == PageGaleries) {
                d->coquille.retourEspace = d->pageStack->currentWidget();
                showLibrarySpace();
            } else {
                d->coquille.retourEspace = nullptr;
            }
            majEtatVidePersonnes();
        });
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::personnesQuittees, this, [this] {
            QWidget* retour = d->coquille.retourEspace.data();
            d->coquille.retourEspace = nullptr;
            if (retour != nullptr && d->pageStack->indexOf(retour) == PageAlbums) ouvrirAlbums();
            if (retour != nullptr && d->pageStack->indexOf(retour) == PageGaleries) ouvrirGaleries();
            majEtatVidePersonnes();
        });
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::sousPageChangee, this, [this] {
            majRevenirBibliotheque();
            majEtatVidePersonnes();
        });
        connect(d->bibliotheque.sourcesPanel, &SourcesPanel::retourClique, this, [this] {
            const int page = d->pageStack->currentIndex();
            if (page != PageAlbums && page != PageGaleries) return;
            d->coquille.retourEspace = nullptr;
            showLibrarySpace();
        });
    }
    if (d->bibliotheque.foldersPanel != nullptr)
        connect(d->bibliotheque.foldersPanel, &FoldersPanel::folderSelected, this, &MainWindow::surDossierChoisi);
}

void MainWindow::surCollectionChoisie(qint64 id) {
    abandonnerRevueAuto();
    d->bibliotheque.source.setCollection(id);
    if (d->bibliotheque.restrictionVolet) *d->bibliotheque.restrictionVolet = RestrictionVolet();
    if (!d->bibliotheque.source.dossier().isEmpty()) {
        d->bibliotheque.source.setDossier(QString());
        if (d->bibliotheque.foldersPanel != nullptr) d->bibliotheque.foldersPanel->selectFolder(QString());
    }
    d->coquille.retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
}

void MainWindow::surRestrictionChoisie(const RestrictionVolet& restriction) {
    if (d->modeAuto.rappelRevueAuto || !d->bibliotheque.restrictionVolet) return;
    *d->bibliotheque.restrictionVolet = restriction;
    if (restriction.genre == 7 && d->bibliotheque.filterDrawer != nullptr) {
        // The rejected view shows every rejected photo, whatever flag was chosen.
        FilterDrawer::Filter f = d->bibliotheque.filterDrawer->filter();
        f.flag = 0;
        d->bibliotheque.filterDrawer->setFilter(f);
    }
    d->bibliotheque.source.setCollection(-1);
    if (!d->bibliotheque.source.dossier().isEmpty()) {
        d->bibliotheque.source.setDossier(QString());
        if (d->bibliotheque.foldersPanel != nullptr) d->bibliotheque.foldersPanel->selectFolder(QString());
    }
    d->coquille.retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
    if (!restriction.libelle.isEmpty()) updateStatus(restriction.libelle, Ordinaire);
}

void MainWindow::surRestrictionRecomptee(const RestrictionVolet& restriction) {
    if (d->modeAuto.rappelRevueAuto || !d->bibliotheque.restrictionVolet) return;
    *d->bibliotheque.restrictionVolet = restriction;
    if (d->pageStack != nullptr && d->pageStack->currentIndex() == PageGrille)
        applyFilters();
    else
        d->bibliotheque.restrictionEnAttente = true;
}

void MainWindow::surDossierChoisi(const QString& chemin) {
    abandonnerRevueAuto();
    d->bibliotheque.source.setDossier(chemin);
    if (d->bibliotheque.source.collection() != -1 ||
        (d->bibliotheque.restrictionVolet && d->bibliotheque.restrictionVolet->genre != 0)) {
        d->bibliotheque.source.setCollection(-1);
        if (d->bibliotheque.restrictionVolet) *d->bibliotheque.restrictionVolet = RestrictionVolet();
        if (d->bibliotheque.sourcesPanel != nullptr) d->bibliotheque.sourcesPanel->selectAllPhotos();
    }
    d->coquille.retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
}

void MainWindow::applyFilters() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    d->sourceListe->requestList(f);
}

void MainWindow::applyFiltersNow() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    d->libraryModel->setFilter(f);
    actualiserEnteteBibliotheque();
}

void MainWindow::signalerRechercheRefusee(const PhotoFilter& f) {
    // A search beyond what the catalogue can compare lists nothing: the
    // empty grid is explained, never taken for an empty library.
    if (f.searchText.empty()) return;
    std::string erreur;
    if (!compileRechercheTexteBornee(f.searchText, &erreur))
        updateStatus(tr("Recherche refusée%1: %2").arg(theme::kNbsp, QString::fromStdString(erreur)), Important);
}

void MainWindow::updateGridToolbarSelection() {
    if (d->bibliotheque.gridToolbar == nullptr || d->bibliotheque.grid == nullptr ||
        d->bibliotheque.grid->selectionModel() == nullptr)
        return;
    const QModelIndexList choisis = d->bibliotheque.grid->selectionModel()->selectedIndexes();
    const int n = int(choisis.size());
    d->bibliotheque.gridToolbar->setNombreSelection(n);
    if (d->coquille.spaceEditButton != nullptr) d->coquille.spaceEditButton->setEnabled(n > 0);
    if (n == 0) {
        d->bibliotheque.gridToolbar->setSelectionState(0, 0);
        return;
    }
    bool premier = true, noteMelee = false, drapeauMele = false;
    int note = 0, drapeau = 0;
    for (const QModelIndex& i : choisis) {
        const PhotoRecord* r = d->libraryModel->recordAt(i.row());
        if (r == nullptr) continue;
        if (premier) {
            note = r->rating;
            drapeau = r->flag;
            premier = false;
            continue;
        }
        noteMelee = noteMelee || r->rating != note;
        drapeauMele = drapeauMele || r->flag != drapeau;
    }
    d->bibliotheque.gridToolbar->setSelectionState(noteMelee ? -1 : std::max(note, 0), drapeauMele ? 2 : drapeau);
}

// ---- targets

QList<int> MainWindow::targetRows() const {
    QList<int> lignes;
    if (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement) {
        if (d->bibliotheque.grid == nullptr || d->bibliotheque.grid->selectionModel() == nullptr) return lignes;
        const QModelIndexList choisis = d->bibliotheque.grid->selectionModel()->selectedIndexes();
        lignes.reserve(choisis.size());
        for (const QModelIndex& i : choisis) lignes << i.row();
        return lignes;
    }
    if (d->developpement.photo.resetEnCours()) return lignes;
    const PhotoRecord* r = d->libraryModel->recordAt(d->developpement.photo.ligne());
    if (const std::optional<int> ligne = d->developpement.photo.ligneCible(r != nullptr ? r->id : -1)) lignes << *ligne;
    return lignes;
}

QList<PhotoRecord> MainWindow::selectedRecords() const {
    QList<PhotoRecord> records;
    for (int ligne : targetRows())
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) records << *r;
    return records;
}

QList<qint64> MainWindow::selectedIds() const {
    const QList<int> lignes = targetRows();
    QList<qint64> ids;
    ids.reserve(lignes.size());
    for (int ligne : lignes)
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) ids << r->id;
    return ids;
}

// ---- develop page

void MainWindow::openDetailCurrent() {
    if (!d->catalog || d->pageStack->currentIndex() == PageDeveloppement) return;
    const QModelIndex courant = d->bibliotheque.grid->currentIndex();
    if (courant.isValid())
        showDetailForRow(courant.row());
    else if (d->libraryModel->rowCount() > 0)
        showDetailForRow(0);
}

void MainWindow::enterDetail(const QModelIndex& index) {
    if (index.isValid()) showDetailForRow(index.row());
}

void MainWindow::showDetailForRow(int row) {
    const PhotoRecord* r = d->libraryModel != nullptr ? d->libraryModel->recordAt(row) : nullptr;
    if (!d->catalog || r == nullptr) return;
    d->developpement.photo.montrer(row, r->id);
    if (PanneauAuto* panneau = d->modeAuto.panneauAuto)
        if (d->modeAuto.barreRevueAuto != nullptr && !d->modeAuto.barreRevueAuto->isHidden())
            panneau->selectionRevue(r->id);
    setGridShortcutsEnabled(true);
    assurerVueDeveloppement();
    if (d->developView != nullptr) {
        d->developView->setPhoto(*r);
        d->developView->setFilmstripCurrentRow(row);
    }
    setDetailNeighbors();
    d->pageStack->setCurrentIndex(PageDeveloppement);
    d->pageStack->currentWidget()->setFocus(Qt::OtherFocusReason);
    updateStatus(QString(), Ordinaire);
}

void MainWindow::navigateDetail(int delta) {
    const int suivante = d->developpement.photo.ligneVoisine(delta, d->libraryModel->rowCount());
    if (suivante < 0) return;
    const PhotoRecord* r = d->libraryModel->recordAt(suivante);
    if (r == nullptr) return;
    d->developpement.photo.montrer(suivante, r->id);
    if (PanneauAuto* panneau = d->modeAuto.panneauAuto)
        if (d->modeAuto.barreRevueAuto != nullptr && !d->modeAuto.barreRevueAuto->isHidden())
            panneau->selectionRevue(r->id);
    d->bibliotheque.grid->setCurrentIndex(d->libraryModel->index(suivante));
    if (d->developView != nullptr) {
        d->developView->setPhoto(*r);
        d->developView->setFilmstripCurrentRow(suivante);
    }
    setDetailNeighbors();
    updateStatus(QString(), Ordinaire);
}

void MainWindow::resynchroniserPhotoDeveloppement() {
    const bool surLaPage = d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
    const ControleurDeveloppement::Resynchro r = d->developpement.photo.resynchroniser(
        surLaPage, [this](qint64 id) { return d->libraryModel->rowForId(id); },
        surLaPage ? d->libraryModel->rowCount() : 0);
    switch (r.suite) {
    case ControleurDeveloppement::Suite::Retrouvee:
        if (d->developView != nullptr) d->developView->setFilmstripCurrentRow(r.ligne);
        setDetailNeighbors();
        break;
    case ControleurDeveloppement::Suite::Vide:
        if (d->developView != nullptr) d->developView->clearPhoto();
        d->pageStack->setCurrentIndex(PageGrille);
        d->bibliotheque.grid->setFocus(Qt::OtherFocusReason);
        break;
    case ControleurDeveloppement::Suite::Voisine:
        showDetailForRow(r.ligne);
        break;
    case ControleurDeveloppement::Suite::Rien:
        break;
    }
    d->developpement.photo.finirResynchro();
}

void MainWindow::leaveDetail() {
    const std::optional<qint64> affichee = d->developView != nullptr ? d->developView->idPhotoAffichee() : std::nullopt;
    const qint64 id = affichee ? *affichee : -1;
    d->pageStack->setCurrentIndex(PageGrille);
    rechargerGrilleEnGardantEtat();
    const int ligne = id >= 0 ? d->libraryModel->rowForId(id) : -1;
    if (ligne >= 0 && d->bibliotheque.grid->currentIndex().row() != ligne)
        d->bibliotheque.grid->setCurrentIndex(d->libraryModel->index(ligne));
    d->bibliotheque.grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::rechargerGrilleEnGardantEtat() {
    if (d->libraryModel == nullptr) return;
    QItemSelectionModel* sel = d->bibliotheque.grid != nullptr ? d->bibliotheque.grid->selectionModel() : nullptr;
    if (sel == nullptr) {
        d->libraryModel->reload();
        return;
    }
    QList<qint64> ids;
    const QModelIndexList choisis = sel->selectedIndexes();
    ids.reserve(choisis.size());
    for (const QModelIndex& i : choisis)
        if (const PhotoRecord* r = d->libraryModel->recordAt(i.row())) ids.push_back(r->id);
    const PhotoRecord* courant = sel->currentIndex().isValid() ? d->libraryModel->recordAt(sel->currentIndex().row()) : nullptr;
    const qint64 idCourant = courant != nullptr ? courant->id : -1;
    const int defilement = d->bibliotheque.grid->verticalScrollBar()->value();
    d->libraryModel->reload();
    sel->select(selectionDesIds(ids), QItemSelectionModel::ClearAndSelect);
    if (idCourant >= 0) {
        const int l = d->libraryModel->rowForId(idCourant);
        if (l >= 0) sel->setCurrentIndex(d->libraryModel->index(l), QItemSelectionModel::NoUpdate);
    }
    d->bibliotheque.grid->verticalScrollBar()->setValue(defilement);
}

void MainWindow::relisterBibliotheque() {
    if (d->libraryModel == nullptr) return;
    if (d->sourceListe == nullptr) {
        rechargerGrilleEnGardantEtat();
        return;
    }
    // In the background: the delivery keeps the selection; the current photo
    // and the scroll position come back once the list is in.
    const quint64 generation = d->sourceListe->requestList(baseFilter());
    QItemSelectionModel* sel = d->bibliotheque.grid != nullptr ? d->bibliotheque.grid->selectionModel() : nullptr;
    if (sel == nullptr || d->bibliotheque.rappelApresListe) return;
    const PhotoRecord* courant = sel->currentIndex().isValid() ? d->libraryModel->recordAt(sel->currentIndex().row()) : nullptr;
    const qint64 idCourant = courant != nullptr ? courant->id : -1;
    const int defilement = d->bibliotheque.grid->verticalScrollBar()->value();
    d->bibliotheque.generationAttendue = generation;
    d->bibliotheque.rappelApresListe = [this, idCourant, defilement] {
        if (d->bibliotheque.grid == nullptr || d->bibliotheque.grid->selectionModel() == nullptr) return;
        const int ligne = idCourant >= 0 ? d->libraryModel->rowForId(idCourant) : -1;
        if (ligne >= 0)
            d->bibliotheque.grid->selectionModel()->setCurrentIndex(d->libraryModel->index(ligne),
                                                                    QItemSelectionModel::NoUpdate);
        d->bibliotheque.grid->verticalScrollBar()->setValue(defilement);
    };
}

// ---- library space and panels

void MainWindow::showLibrarySpace() {
    if (d->bibliotheque.restrictionEnAttente) {
        d->bibliotheque.restrictionEnAttente = false;
        applyFilters();
    }
    setGridShortcutsEnabled(true);
    d->pageStack->setCurrentIndex(d->catalog ? PageGrille : PageAccueil);
    d->bibliotheque.grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::revenirALaBibliotheque() {
    if (d->bibliotheque.filterPopup != nullptr && d->bibliotheque.filterPopup->isVisible()) {
        hideFilterPopup();
        return;
    }
    if (d->coquille.searchPopup != nullptr && d->coquille.searchPopup->isVisible()) d->coquille.searchPopup->hide();
}

void MainWindow::majRevenirBibliotheque() {
    if (d->coquille.revenirBibliothequeAction != nullptr) d->coquille.revenirBibliothequeAction->setEnabled(false);
}

void MainWindow::majRetoursEspaces() {}

void MainWindow::abandonnerRevueAuto() {
    d->modeAuto.rappelRevueAuto = {};
    d->bibliotheque.rappelApresListe = {};
}

void MainWindow::ouvrirAlbums() {
    abandonnerRevueAuto();
    // Collections change from many places: the tiles are read again on entry.
    if (d->albumsPanel != nullptr) d->albumsPanel->refresh();
    if (d->pageStack != nullptr) d->pageStack->setCurrentIndex(PageAlbums);
}

void MainWindow::ouvrirGaleries() {
    abandonnerRevueAuto();
    if (d->galleriesPanel != nullptr) d->galleriesPanel->refresh();
    if (d->pageStack != nullptr) d->pageStack->setCurrentIndex(PageGaleries);
}

void MainWindow::showFilterPopup() {
    if (d->bibliotheque.filterPopup == nullptr || d->coquille.filterButton == nullptr) return;
    if (d->bibliotheque.filterPopup->isVisible()) {
        hideFilterPopup();
        return;
    }
    d->bibliotheque.filterPopup->setFixedWidth(320);
    d->bibliotheque.filterPopup->adjustSize();
    d->bibliotheque.filterPopup->resize(320, d->bibliotheque.filterPopup->sizeHint().height());
    const QPoint ancre = d->coquille.filterButton->mapTo(
        this, QPoint(d->coquille.filterButton->width(), d->coquille.filterButton->height() + 4));
    const int x = std::max(6, std::min(ancre.x() - 320, width() - 326));
    const int y = std::max(6, std::min(ancre.y(), height() - d->bibliotheque.filterPopup->height() - 6));
    d->bibliotheque.filterPopup->move(x, y);
    d->bibliotheque.filterPopup->show();
    d->bibliotheque.filterPopup->raise();
    updateFilterButton();
    qApp->installEventFilter(this);
}

void MainWindow::hideFilterPopup() {
    if (d->bibliotheque.filterPopup != nullptr && d->bibliotheque.filterPopup->isVisible())
        d->bibliotheque.filterPopup->hide();
    qApp->removeEventFilter(this);
    updateFilterButton();
}

void MainWindow::togglePanel() {
    if (d->bibliotheque.leftSidebar == nullptr) return;
    const bool voir = !d->bibliotheque.leftSidebar->isVisible();
    d->bibliotheque.leftSidebar->setVisible(voir);
    d->coquille.panelAction->setChecked(voir);
    syncRailToStack();
}

void MainWindow::setInfosOpen(bool open) {
    if (d->bibliotheque.infosPanel == nullptr) return;
    d->bibliotheque.infosPanel->setVisible(open);
    if (d->coquille.infosButton->isChecked() != open) {
        const QSignalBlocker bloque(d->coquille.infosButton);
        d->coquille.infosButton->setChecked(open);
    }
    if (open && d->bibliotheque.gridSplitter != nullptr) {
        const QList<int> tailles = d->bibliotheque.gridSplitter->sizes();
        const int premier = tailles.isEmpty() ? 230 : tailles.first();
        d->bibliotheque.gridSplitter->setSizes(
            {premier, std::max(d->bibliotheque.gridSplitter->width() - premier, 480) - 280, 280});
    }
    syncRailToStack();
}

// ---- review pages

bool MainWindow::canEnterReviewView(bool fromDevelop) {
    if (!d->catalog) return false;
    const int page = d->pageStack->currentIndex();
    if (page == PageGrille || (page == PageDeveloppement && fromDevelop)) {
        d->coquille.revueDepuisDeveloppement = page == PageDeveloppement;
        return true;
    }
    return false;
}

void MainWindow::setGridShortcutsEnabled(bool enabled) {
    for (QAction* a : d->menus.gridShortcuts) a->setEnabled(enabled);
}

void MainWindow::enterSurvey(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    const QList<PhotoRecord> records = selectedRecords();
    if (records.size() > 1) {
        d->surveyView->setPhotos(records.mid(0, 12));
        setGridShortcutsEnabled(false);
        d->pageStack->setCurrentIndex(PageEnquete);
        d->surveyView->setFocus(Qt::OtherFocusReason);
        return;
    }
    updateStatus(d->coquille.revueDepuisDeveloppement
                     ? tr("Vue enquête\u00a0: sélectionnez de 2 à 12 photos dans le bandeau du bas (N)")
                     : tr("Vue enquête\u00a0: sélectionnez de 2 à 12 photos (N)"),
                 Ordinaire);
}

void MainWindow::enterCompare(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    const QList<PhotoRecord> records = selectedRecords();
    if (records.size() != 2 || d->compareView == nullptr) {
        updateStatus(tr("Sélectionnez deux photos à comparer"), Ordinaire);
        return;
    }
    d->compareView->setPhotos(records[0], records[1]);
    setGridShortcutsEnabled(false);
    d->pageStack->setCurrentIndex(PageComparaison);
    d->compareView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ouvrirConsultation(int offset) {
    if (d->libraryModel == nullptr || d->libraryModel->rowCount() == 0) {
        updateStatus(tr("Choisissez une photo à consulter"), Ordinaire);
        return;
    }
    int cible =
        std::max(d->bibliotheque.grid->currentIndex().isValid() ? d->bibliotheque.grid->currentIndex().row() : 0, 0) +
        offset;
    cible = std::max(std::min(cible, d->libraryModel->rowCount() - 1), 0);
    if (d->libraryModel->recordAt(cible) == nullptr) return;
    d->bibliotheque.grid->selectionModel()->setCurrentIndex(d->libraryModel->index(cible),
                                                            QItemSelectionModel::NoUpdate);
    d->coquille.revueDepuisDeveloppement = false;
    setGridShortcutsEnabled(false);
    if (d->detailView != nullptr) d->detailView->setPhoto(*d->libraryModel->recordAt(cible));
    d->pageStack->setCurrentIndex(PageDetail);
    if (d->detailView != nullptr) d->detailView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::leaveReviewView() {
    setGridShortcutsEnabled(true);
    rechargerGrilleEnGardantEtat();
    if (d->coquille.revueDepuisDeveloppement && d->developpement.photo.ligne() >= 0 &&
        d->developpement.photo.ligne() < d->libraryModel->rowCount()) {
        d->coquille.revueDepuisDeveloppement = false;
        showDetailForRow(d->developpement.photo.ligne());
        return;
    }
    d->coquille.revueDepuisDeveloppement = false;
    d->pageStack->setCurrentIndex(PageGrille);
    d->bibliotheque.grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::basculerVue(int view) {
    switch (view) {
    case 0: afficherGrille(false); break;
    case 1: afficherGrille(true); break;
    case 2: enterCompare(false); break;
    case 3: ouvrirConsultation(0); break;
    default: break;
    }
}

void MainWindow::afficherGrille(bool squareCells) {
    QSettings().setValue(QStringLiteral("grille/disposition"), squareCells ? QStringLiteral("carree") : QStringLiteral("photo"));
    const int page = d->pageStack->currentIndex();
    if (d->catalog && page != PageGrille) {
        if (page == PageDeveloppement) {
            leaveDetail();
        } else if (page == PageComparaison || page == PageEnquete || page == PageDetail) {
            d->coquille.revueDepuisDeveloppement = false;
            leaveReviewView();
        } else {
            showLibrarySpace();
        }
    }
    d->bibliotheque.grid->setDisposition(squareCells ? JustifiedGridView::Disposition::Carree
                                                     : JustifiedGridView::Disposition::Photo);
    surPageChangee();
}

void MainWindow::surPageChangee() {
    syncRailToStack();
    if (d->bibliotheque.gridToolbar != nullptr && d->pageStack != nullptr) {
        const int page = d->pageStack->currentIndex();
        GridToolbar::Vue vue = GridToolbar::Vue::Aucune;
        if (page == PageGrille)
            vue = d->bibliotheque.grid->disposition() == JustifiedGridView::Disposition::Carree
                      ? GridToolbar::Vue::GrilleCarree
                      : GridToolbar::Vue::GrillePhoto;
        else if (page == PageComparaison)
            vue = GridToolbar::Vue::Comparer;
        else if (page == PageDetail)
            vue = GridToolbar::Vue::Detail;
        d->bibliotheque.gridToolbar->setVueActive(vue);
        d->bibliotheque.gridToolbar->setVisible(vue != GridToolbar::Vue::Aucune);
        // The toolbar floats over the bottom of the compare and detail views:
        // they keep that band free, captions included.
        for (CompareView* v : {d->compareView, d->detailView})
            if (v != nullptr && v->reserveBas != d->bibliotheque.gridToolbar->height() + 36) {
                v->reserveBas = d->bibliotheque.gridToolbar->height() + 36;
                v->update();
            }
        if (d->bibliotheque.libraryHeaderZone != nullptr)
            d->bibliotheque.libraryHeaderZone->setVisible(vue != GridToolbar::Vue::Aucune);
    }
    majRevenirBibliotheque();
    majRetoursEspaces();
    majEtatVidePersonnes();
    ajusterChassisRetouche();
    if (d->coquille.centralWidget_ != nullptr) d->coquille.centralWidget_->update();
}

// ---- event filter

bool MainWindow::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    if ((objet == d->etat.statusBubble || objet == d->etat.statusBubbleFermer) &&
        (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::FocusIn || t == QEvent::FocusOut))
        gererPauseBulle(objet, evenement);
    if (t == QEvent::Paint && (objet == d->coquille.centralWidget_ || objet == this) && verreflottant::actif() &&
        (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement)) {
        auto* cible = static_cast<QWidget*>(objet);
        if (objet == d->coquille.centralWidget_) majSceneBiblio();
        QPainter painter(cible);
        peindreFondVerreBiblio(painter, cible);
        return false;
    }
    if (objet == d->coquille.retoucheToolbar && t == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placerCapsule(); });
    if (objet == d->bibliotheque.infosPanel && t == QEvent::ShowToParent && d->bibliotheque.infosEnRetard)
        suivreSelectionInfos();
    if (objet == d->bibliotheque.criteriaBar && (t == QEvent::ShowToParent || t == QEvent::HideToParent)) {
        if (d->bibliotheque.libraryHeader != nullptr)
            d->bibliotheque.libraryHeader->setVisible(t == QEvent::ShowToParent);
        return false;
    }
    const bool barreHaute = objet == d->coquille.retoucheToolbar || objet == d->bibliotheque.leftSidebar ||
                            (objet != nullptr && objet->objectName() == QLatin1String("retoucheRetour"));
    if (barreHaute && (t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonPress)) {
        auto* souris = static_cast<QMouseEvent*>(evenement);
        if (souris->button() == Qt::LeftButton && souris->position().y() < 48) {
            if (t == QEvent::MouseButtonDblClick) {
                d->coquille.minuterieDoubleClic.invalidate();
                basculerPleinEcranParLaBarre();
                return true;
            }
            if (d->coquille.minuterieDoubleClic.isValid() &&
                d->coquille.minuterieDoubleClic.elapsed() <= QApplication::doubleClickInterval()) {
                d->coquille.minuterieDoubleClic.restart();
                return true;
            }
            d->coquille.minuterieDoubleClic.restart();
            return windowHandle() != nullptr && windowHandle()->startSystemMove();
        }
    }
    if (d->bibliotheque.filterPopup != nullptr && d->bibliotheque.filterPopup->isVisible()) {
        if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
            if (QApplication::activePopupWidget() != nullptr) return false;
            hideFilterPopup();
            return true;
        }
        if (t == QEvent::MouseButtonPress) {
            const QPoint global = static_cast<QMouseEvent*>(evenement)->globalPosition().toPoint();
            QWidget* sous = QApplication::widgetAt(global);
            const bool dedans = sous != nullptr && clicDansPopover(d->bibliotheque.filterPopup, sous);
            if (!dedans) {
                d->bibliotheque.filterPopup->hide();
                qApp->removeEventFilter(this);
                updateFilterButton();
                if (sous != nullptr &&
                    (sous == d->coquille.filterButton || d->coquille.filterButton->isAncestorOf(sous)))
                    return true;
            }
        }
    }
    if (objet == d->coquille.searchField && (t == QEvent::FocusIn || t == QEvent::FocusOut)) {
        setGridShortcutsEnabled(t == QEvent::FocusOut);
        return false;
    }
    if (objet == d->coquille.searchField && t == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
        if (d->coquille.searchPopup != nullptr) d->coquille.searchPopup->hide();
        if (d->coquille.searchToggle != nullptr) d->coquille.searchToggle->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (objet == d->bibliotheque.grid && t == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        if ((touche->key() == Qt::Key_Tab || touche->key() == Qt::Key_Backtab) &&
            (touche->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            togglePanel();
            return true;
        }
    }
    return QMainWindow::eventFilter(objet, evenement);
}

void MainWindow::basculerPleinEcranParLaBarre() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

// ---- glass backdrop of the library

void MainWindow::majSceneBiblio() {
    if (d->coquille.centralWidget_ == nullptr || d->libraryModel == nullptr || !verreflottant::actif() || width() < 1)
        return;
    const bool developpement = d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
    int ligne = 0;
    if (developpement && d->developpement.photo.ligne() >= 0)
        ligne = d->developpement.photo.ligne();
    else if (d->bibliotheque.grid != nullptr && d->bibliotheque.grid->currentIndex().isValid())
        ligne = d->bibliotheque.grid->currentIndex().row();
    const int lignes = d->libraryModel->rowCount();
    QPixmap image;
    if (lignes > 0)
        image = d->libraryModel->index(std::clamp(ligne, 0, lignes - 1)).data(Qt::DecorationRole).value<QPixmap>();
    const QString cle = QStringLiteral("%1|%2x%3|%4")
                            .arg(image.cacheKey())
                            .arg(width())
                            .arg(height())
                            .arg(theme::detail::gTheme);
    if (cle == d->bibliotheque.cleSceneBiblio) {
        if (!developpement && verreflottant::vuePubliee() != this && !d->bibliotheque.sceneBiblio.isNull())
            verreflottant::publierScene(this, &d->bibliotheque.sceneBiblio);
        return;
    }
    d->bibliotheque.cleSceneBiblio = cle;
    QImage fond(std::max(width() / 4, 1), std::max(height() / 4, 1), QImage::Format_ARGB32_Premultiplied);
    fond.fill(theme::detail::gJetons.fond);
    if (!image.isNull()) {
        QPainter p(&fond);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF couvre = QSizeF(image.size()).scaled(QSizeF(fond.size()), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(QPointF((fond.width() - couvre.width()) / 2, (fond.height() - couvre.height()) / 2), couvre),
                     image, QRectF(image.rect()));
    }
    d->bibliotheque.sceneBiblio = verreflottant::flouter(fond, 15);
    if (!developpement) verreflottant::publierScene(this, &d->bibliotheque.sceneBiblio);
    d->coquille.centralWidget_->update();
}

void MainWindow::peindreFondVerreBiblio(QPainter& painter, QWidget* widget) {
    if (widget == nullptr) return;
    if (!d->bibliotheque.sceneBiblio.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPoint position = widget == this ? QPoint() : widget->mapTo(this, QPoint());
        painter.drawImage(QRectF(-position.x(), -position.y(), width(), height()), d->bibliotheque.sceneBiblio);
    }
    painter.fillRect(widget->rect(), QColor(16, 16, 18, 185));
}

} // namespace vantorel
