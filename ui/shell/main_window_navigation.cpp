// Catalogue opening and adoption, the library's list handling, command
// targets and the moves between the window's spaces.
#include "ui/shell/main_window.h"

#include "ui/develop/develop_view.h"

#include "ui/library/restriction_volet.h"
#include "ui/library/views/folders_panel.h"
#include "ui/library/views/sources_panel.h"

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
    if (importEnCours() || autoThread_.thread != nullptr) {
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
    boite.setText(tr("Le catalogue « %1 » est corrompu et ne peut pas être ouvert normalement.")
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
    catalogueAReparer = std::shared_ptr<Catalog>(std::move(ouvert));
    repairCatalogInteractive(catalogueAReparer.get());
    return false;
}

void MainWindow::arreterTachesCatalogue() {
    // The window's own jobs on the previous catalogue stop before the switch;
    // a listing still running keeps its own handle and is dropped on arrival.
    for (Travailleur* t : {&lotThread_, &lrcatThread_, &doublonsThread_})
        if (t->annulation != nullptr) t->annulation->store(true);
    if (remplissageEmpreintes) remplissageEmpreintes->arreter();
}

void MainWindow::adoptCatalog(std::shared_ptr<Catalog> nouveau, const QString& path) {
    if (!nouveau) return;
    const bool lectureSeule = nouveau->refuseIfReadOnly();
    const bool session = nouveau->isSessionMode();
    catalogueReferenceAuto.clear();
    rappelRevueAuto = {};
    rappelApresListe = {};
    generationAttendue = 0;
    derniersImportes.clear();
    triImportsEnAttente.clear();  // ids of the previous catalogue
    drapeauxAvantTri.clear();
    // Recorded batches name photos of the previous catalogue by id.
    oublierLots();
    if (sourceListe != nullptr) sourceListe->setCatalog(nullptr);
    arreterTachesCatalogue();

    // The previous catalogue closes when its last holder lets go: here, or
    // when the last task still holding it ends.
    catalog = std::move(nouveau);
    // The develop view closes its photo into the catalogue it came from.
    if (developView != nullptr) developView->setCatalog(catalog);

    if (!lectureSeule) {
        if (!remplissageEmpreintes) remplissageEmpreintes = std::make_unique<retrouver::RemplissageEmpreintes>(5000, 50);
        remplissageEmpreintes->demarrer(catalog);
    }
    collectionCourante = -1;
    dossierCourant.clear();
    if (restrictionVolet) *restrictionVolet = RestrictionVolet();
    restrictionEnAttente = false;
    ligneDeveloppement = -1;
    photoDeveloppement = -1;

    // Holders first, in a fixed order: the model, then the list source.
    // The list source delivers the rows (applyFilters below): the model
    // starts empty instead of listing the whole library a second time.
    libraryModel->setCatalog(catalog, sourceListe == nullptr);
    if (sourceListe != nullptr) sourceListe->setCatalog(catalog);
    majRejeteesParLeTri();
    if (sourcesPanel != nullptr) sourcesPanel->setCatalog(catalog);
    if (foldersPanel != nullptr) foldersPanel->setCatalog(catalog);
    if (keywordsPanel != nullptr) keywordsPanel->setCatalog(catalog);

    pageStack->setCurrentIndex(PageGrille);
    grid->setFocus(Qt::OtherFocusReason);
    importAction->setEnabled(!lectureSeule && serviceImport() != nullptr);
    if (sessionBanner != nullptr) {
        if (session) {
            sessionBanner->setText(tr("Session%1: %2").arg(theme::kNbsp, QFileInfo(path).completeBaseName()));
            sessionBanner->show();
        } else {
            sessionBanner->clear();
            sessionBanner->hide();
        }
    }
    importerSessionAction->setEnabled(!lectureSeule && session);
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
    if (sourceListe != nullptr) applyFilters();
    QPointer<JustifiedGridView> grille(grid);
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(thumbLoader, libraryModel, [grille] {
            return grille ? grille->plageAffichee() : std::pair<int, int>(0, -1);
        }))
        pre->relancer();
    applyLibraryEnvHooks();
}

void MainWindow::majRejeteesParLeTri() {
    if (libraryModel != nullptr) libraryModel->refreshBlurBadgePrefs(true);
    if (filterDrawer == nullptr) return;
    QList<qint64> ids;
    if (catalog) {
        autotri::MagasinCulling magasin;
        if (magasin.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(catalog->catalogPath()))))
            for (auto it = magasin.raisons.cbegin(); it != magasin.raisons.cend(); ++it) ids << it.key();
    }
    filterDrawer->rejeteesParLeTri = std::move(ids);
}

void MainWindow::brancherTiroir() {
    if (filterDrawer == nullptr) return;
    connect(filterDrawer, &FilterDrawer::clearSearchRequested, this, [this] {
        if (searchField != nullptr) searchField->clear();
    });
    connect(filterDrawer, &FilterDrawer::filterChanged, this, [this] {
        if (libraryModel != nullptr && sourceListe != nullptr) applyFilters();
        updateFilterButton();
    });
    connect(filterDrawer, &FilterDrawer::criteriaChanged, this, [this] { updateFilterButton(); });
    connect(filterDrawer, &FilterDrawer::smartAlbumCreated, this, [this](qint64, const QString& nom) {
        updateStatus(tr("Album intelligent « %1 » créé").arg(nom), Ordinaire);
    });
}

// ---- list handling

void MainWindow::brancherListe() {
    brancherTiroir();
    connect(sourceListe, &SourceListe::listReady, this,
            [this](quint64 generation, const PhotoFilter& filtre, SourceListe::Lignes lignes) {
                surListePrete(generation, filtre, std::move(lignes));
            });
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { surSelectionGrille(); });
    connect(grid, &JustifiedGridView::activated, this, &MainWindow::enterDetail);
    connect(grid, &JustifiedGridView::doubleClicked, this, &MainWindow::enterDetail);
    for (auto signal : {&QAbstractItemModel::modelReset}) connect(libraryModel, signal, this, [this] {
            majCompte();
            QTimer::singleShot(0, this, [this] {
                if (pageStack == nullptr) return;
                updateGridToolbarSelection();
                if (pageStack->currentIndex() == PageDetail && libraryModel->rowCount() == 0) showLibrarySpace();
            });
            resynchroniserPhotoDeveloppement();
        });
    connect(libraryModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        resetModeleEnCours = true;
        ligneAResynchroniser = ligneDeveloppement;
        photoAResynchroniser =
            pageStack->currentIndex() == PageDeveloppement && ligneDeveloppement >= 0 ? photoDeveloppement : -1;
    });
    connect(libraryModel, &QAbstractItemModel::rowsInserted, this, [this] { majCompte(); });
    // A model that lists again on its own (a reload) is restricted once more,
    // in one queued pass however many resets come.
    auto restreindreEnFile = [this] {
        if (applicationRestrictionEnAttente || !restrictionVoletActive()) return;
        applicationRestrictionEnAttente = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                applicationRestrictionEnAttente = false;
                appliquerRestrictionVolet();
            },
            Qt::QueuedConnection);
    };
    connect(libraryModel, &QAbstractItemModel::modelReset, this, restreindreEnFile);
    connect(libraryModel, &QAbstractItemModel::rowsInserted, this, restreindreEnFile);
    brancherVolets();
    connect(libraryModel, &QAbstractItemModel::rowsRemoved, this, [this] { majCompte(); });
}

void MainWindow::surListePrete(quint64 generation, const PhotoFilter& filter, SourceListe::Lignes rows) {
    // A list of a catalogue that is no longer the window's is dropped.
    if (!rows || sourceListe == nullptr || sourceListe->catalogue() != catalog) return;
    QList<qint64> gardes;
    if (QItemSelectionModel* sel = grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* r = libraryModel->recordAt(i.row())) gardes << r->id;
    std::vector<PhotoRecord> lignesGardees;
    if (restrictionVoletActive()) {
        lignesGardees.reserve(rows->size());
        for (const PhotoRecord& r : *rows)
            if (restrictionVolet->retient(r)) lignesGardees.push_back(r);
    } else {
        lignesGardees = *rows;
    }
    libraryModel->setRows(filter, std::move(lignesGardees));
    if (!gardes.isEmpty() && grid->selectionModel() != nullptr)
        grid->selectionModel()->select(selectionDesIds(gardes), QItemSelectionModel::ClearAndSelect);
    if (rappelApresListe && generation >= generationAttendue) {
        std::function<void()> rappel = std::exchange(rappelApresListe, {});
        if (generation == generationAttendue) rappel();
    }
    actualiserEnteteBibliotheque();
}

void MainWindow::surSelectionGrille() { updateGridToolbarSelection(); }

QItemSelection MainWindow::selectionDesIds(const QList<qint64>& ids) const {
    std::vector<int> lignes;
    lignes.reserve(size_t(ids.size()));
    for (qint64 id : ids) {
        const int ligne = libraryModel->rowForId(id);
        if (ligne >= 0) lignes.push_back(ligne);
    }
    std::sort(lignes.begin(), lignes.end());
    // Runs of neighbouring rows as ranges: a select-all is one range.
    QItemSelection selection;
    for (size_t i = 0; i < lignes.size();) {
        size_t j = i;
        while (j + 1 < lignes.size() && lignes[j + 1] <= lignes[j] + 1) ++j;
        selection.select(libraryModel->index(lignes[i]), libraryModel->index(lignes[j]));
        i = j + 1;
    }
    return selection;
}

PhotoFilter MainWindow::baseFilter() const {
    PhotoFilter f;
    const bool revue = bool(retourRevueAuto);
    const bool rejetees = restrictionVoletActive() && restrictionVolet->genre == 7;
    f.rejectedView = rejetees && !revue ? 2 : 0;
    if (searchModeCombo == nullptr || searchModeCombo->currentIndex() == 0)
        f.searchText = searchField != nullptr ? searchField->text().trimmed().toStdString() : std::string();
    f.collectionId = collectionCourante;
    f.folderPrefix = dossierCourant.toStdString();
    f.hideJpegTwins = empilerRawJpegAction != nullptr && empilerRawJpegAction->isChecked() && !revue && !rejetees;
    f.collapseStacks = !revue && !rejetees;
    f.sortKey = triCourant;
    f.sortDescending = triDecroissant;
    return f;
}

bool MainWindow::restrictionVoletActive() const {
    return restrictionVolet && restrictionVolet->genre != 0 && collectionCourante == -1 && dossierCourant.isEmpty();
}

void MainWindow::appliquerRestrictionVolet() {
    if (libraryModel == nullptr || sourceListe == nullptr || !restrictionVoletActive()) return;
    const int n = libraryModel->rowCount();
    if (n == 0) return;
    std::vector<PhotoRecord> gardees;
    gardees.reserve(size_t(n));
    bool toutPasse = true;
    for (int r = 0; r < n; ++r) {
        const PhotoRecord* rec = libraryModel->recordAt(r);
        if (rec == nullptr) continue;
        if (restrictionVolet->retient(*rec))
            gardees.push_back(*rec);
        else
            toutPasse = false;
    }
    if (toutPasse) return;
    QSet<qint64> choisis;
    if (QItemSelectionModel* sel = grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* rec = libraryModel->recordAt(i.row())) choisis.insert(rec->id);
    libraryModel->setRows(libraryModel->filter(), std::move(gardees));
    if (!choisis.isEmpty() && grid->selectionModel() != nullptr) {
        QItemSelection selection;
        for (qint64 id : choisis) {
            const int ligne = libraryModel->rowForId(id);
            if (ligne >= 0) selection.select(libraryModel->index(ligne), libraryModel->index(ligne));
        }
        grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    actualiserEnteteBibliotheque();
}

void MainWindow::brancherVolets() {
    if (sourcesPanel != nullptr) {
        connect(sourcesPanel, &SourcesPanel::albumsDemandes, this, &MainWindow::ouvrirAlbums);
        connect(sourcesPanel, &SourcesPanel::navigationDemandee, this, &MainWindow::abandonnerRevueAuto);
        connect(sourcesPanel, &SourcesPanel::galeriesDemandees, this, &MainWindow::ouvrirGaleries);
        connect(sourcesPanel, &SourcesPanel::statusMessage, this,
                [this](const QString& texte) { updateStatus(texte, Ordinaire); });
        connect(sourcesPanel, &SourcesPanel::collectionSelected, this, &MainWindow::surCollectionChoisie);
        connect(sourcesPanel, &SourcesPanel::restrictionChoisie, this, &MainWindow::surRestrictionChoisie);
        connect(sourcesPanel, &SourcesPanel::restrictionRecomptee, this, &MainWindow::surRestrictionRecomptee);
        connect(sourcesPanel, &SourcesPanel::personnesEntrees, this, [this] {
            const int page = pageStack->currentIndex();
            if (page == PageAlbums || page == PageGaleries) {
                retourEspace = pageStack->currentWidget();
                showLibrarySpace();
            } else {
                retourEspace = nullptr;
            }
            majEtatVidePersonnes();
        });
        connect(sourcesPanel, &SourcesPanel::personnesQuittees, this, [this] {
            QWidget* retour = retourEspace.data();
            retourEspace = nullptr;
            if (retour != nullptr && pageStack->indexOf(retour) == PageAlbums) ouvrirAlbums();
            if (retour != nullptr && pageStack->indexOf(retour) == PageGaleries) ouvrirGaleries();
            majEtatVidePersonnes();
        });
        connect(sourcesPanel, &SourcesPanel::sousPageChangee, this, [this] {
            majRevenirBibliotheque();
            majEtatVidePersonnes();
        });
        connect(sourcesPanel, &SourcesPanel::retourClique, this, [this] {
            const int page = pageStack->currentIndex();
            if (page != PageAlbums && page != PageGaleries) return;
            retourEspace = nullptr;
            showLibrarySpace();
        });
    }
    if (foldersPanel != nullptr) connect(foldersPanel, &FoldersPanel::folderSelected, this, &MainWindow::surDossierChoisi);
}

void MainWindow::surCollectionChoisie(qint64 id) {
    abandonnerRevueAuto();
    collectionCourante = id;
    if (restrictionVolet) *restrictionVolet = RestrictionVolet();
    if (!dossierCourant.isEmpty()) {
        dossierCourant.clear();
        if (foldersPanel != nullptr) foldersPanel->selectFolder(QString());
    }
    retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
}

void MainWindow::surRestrictionChoisie(const RestrictionVolet& restriction) {
    if (rappelRevueAuto || !restrictionVolet) return;
    *restrictionVolet = restriction;
    if (restriction.genre == 7 && filterDrawer != nullptr) {
        // The rejected view shows every rejected photo, whatever flag was chosen.
        FilterDrawer::Filter f = filterDrawer->filter();
        f.flag = 0;
        filterDrawer->setFilter(f);
    }
    collectionCourante = -1;
    if (!dossierCourant.isEmpty()) {
        dossierCourant.clear();
        if (foldersPanel != nullptr) foldersPanel->selectFolder(QString());
    }
    retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
    if (!restriction.libelle.isEmpty()) updateStatus(restriction.libelle, Ordinaire);
}

void MainWindow::surRestrictionRecomptee(const RestrictionVolet& restriction) {
    if (rappelRevueAuto || !restrictionVolet) return;
    *restrictionVolet = restriction;
    if (pageStack != nullptr && pageStack->currentIndex() == PageGrille)
        applyFilters();
    else
        restrictionEnAttente = true;
}

void MainWindow::surDossierChoisi(const QString& chemin) {
    abandonnerRevueAuto();
    dossierCourant = chemin;
    if (collectionCourante != -1 || (restrictionVolet && restrictionVolet->genre != 0)) {
        collectionCourante = -1;
        if (restrictionVolet) *restrictionVolet = RestrictionVolet();
        if (sourcesPanel != nullptr) sourcesPanel->selectAllPhotos();
    }
    retourEspace = nullptr;
    showLibrarySpace();
    applyFilters();
}

void MainWindow::applyFilters() {
    if (libraryModel == nullptr || sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    sourceListe->requestList(f);
}

void MainWindow::applyFiltersNow() {
    if (libraryModel == nullptr || sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    libraryModel->setFilter(f);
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
    if (gridToolbar == nullptr || grid == nullptr || grid->selectionModel() == nullptr) return;
    const QModelIndexList choisis = grid->selectionModel()->selectedIndexes();
    const int n = int(choisis.size());
    gridToolbar->setNombreSelection(n);
    if (spaceEditButton != nullptr) spaceEditButton->setEnabled(n > 0);
    if (n == 0) {
        gridToolbar->setSelectionState(0, 0);
        return;
    }
    bool premier = true, noteMelee = false, drapeauMele = false;
    int note = 0, drapeau = 0;
    for (const QModelIndex& i : choisis) {
        const PhotoRecord* r = libraryModel->recordAt(i.row());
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
    gridToolbar->setSelectionState(noteMelee ? -1 : std::max(note, 0), drapeauMele ? 2 : drapeau);
}

// ---- targets

QList<int> MainWindow::targetRows() const {
    QList<int> lignes;
    if (pageStack == nullptr || pageStack->currentIndex() != PageDeveloppement) {
        if (grid == nullptr || grid->selectionModel() == nullptr) return lignes;
        const QModelIndexList choisis = grid->selectionModel()->selectedIndexes();
        lignes.reserve(choisis.size());
        for (const QModelIndex& i : choisis) lignes << i.row();
        return lignes;
    }
    if (resetModeleEnCours) return lignes;
    const PhotoRecord* r = libraryModel->recordAt(ligneDeveloppement);
    if (photoDeveloppement >= 0 && r != nullptr && r->id == photoDeveloppement) lignes << ligneDeveloppement;
    return lignes;
}

QList<PhotoRecord> MainWindow::selectedRecords() const {
    QList<PhotoRecord> records;
    for (int ligne : targetRows())
        if (const PhotoRecord* r = libraryModel->recordAt(ligne)) records << *r;
    return records;
}

// ---- develop page

void MainWindow::openDetailCurrent() {
    if (!catalog || pageStack->currentIndex() == PageDeveloppement) return;
    const QModelIndex courant = grid->currentIndex();
    if (courant.isValid())
        showDetailForRow(courant.row());
    else if (libraryModel->rowCount() > 0)
        showDetailForRow(0);
}

void MainWindow::enterDetail(const QModelIndex& index) {
    if (index.isValid()) showDetailForRow(index.row());
}

void MainWindow::showDetailForRow(int row) {
    const PhotoRecord* r = libraryModel != nullptr ? libraryModel->recordAt(row) : nullptr;
    if (!catalog || r == nullptr) return;
    ligneDeveloppement = row;
    photoDeveloppement = r->id;
    setGridShortcutsEnabled(true);
    if (developView != nullptr) {
        developView->setPhoto(*r);
        developView->setFilmstripCurrentRow(row);
    }
    setDetailNeighbors();
    pageStack->setCurrentIndex(PageDeveloppement);
    pageStack->currentWidget()->setFocus(Qt::OtherFocusReason);
    updateStatus(QString(), Ordinaire);
}

void MainWindow::navigateDetail(int delta) {
    const int suivante = ligneDeveloppement + delta;
    if (suivante < 0 || suivante >= libraryModel->rowCount()) return;
    const PhotoRecord* r = libraryModel->recordAt(suivante);
    if (r == nullptr) return;
    ligneDeveloppement = suivante;
    photoDeveloppement = r->id;
    grid->setCurrentIndex(libraryModel->index(suivante));
    if (developView != nullptr) {
        developView->setPhoto(*r);
        developView->setFilmstripCurrentRow(suivante);
    }
    setDetailNeighbors();
    updateStatus(QString(), Ordinaire);
}

void MainWindow::resynchroniserPhotoDeveloppement() {
    if (pageStack != nullptr && pageStack->currentIndex() == PageDeveloppement && photoAResynchroniser >= 0) {
        const int ligne = libraryModel->rowForId(photoAResynchroniser);
        if (ligne >= 0) {
            ligneDeveloppement = ligne;
            if (developView != nullptr) developView->setFilmstripCurrentRow(ligne);
            setDetailNeighbors();
        } else if (libraryModel->rowCount() == 0) {
            ligneDeveloppement = -1;
            photoDeveloppement = -1;
            if (developView != nullptr) developView->clearPhoto();
            pageStack->setCurrentIndex(PageGrille);
            grid->setFocus(Qt::OtherFocusReason);
        } else {
            resetModeleEnCours = false;
            showDetailForRow(std::max(std::min(ligneAResynchroniser, libraryModel->rowCount() - 1), 0));
        }
    }
    photoAResynchroniser = -1;
    ligneAResynchroniser = -1;
    resetModeleEnCours = false;
}

void MainWindow::leaveDetail() {
    const std::optional<qint64> affichee = developView != nullptr ? developView->idPhotoAffichee() : std::nullopt;
    const qint64 id = affichee ? *affichee : -1;
    pageStack->setCurrentIndex(PageGrille);
    rechargerGrilleEnGardantEtat();
    const int ligne = id >= 0 ? libraryModel->rowForId(id) : -1;
    if (ligne >= 0 && grid->currentIndex().row() != ligne) grid->setCurrentIndex(libraryModel->index(ligne));
    grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::rechargerGrilleEnGardantEtat() {
    if (libraryModel == nullptr) return;
    QItemSelectionModel* sel = grid != nullptr ? grid->selectionModel() : nullptr;
    if (sel == nullptr) {
        libraryModel->reload();
        return;
    }
    QList<qint64> ids;
    const QModelIndexList choisis = sel->selectedIndexes();
    ids.reserve(choisis.size());
    for (const QModelIndex& i : choisis)
        if (const PhotoRecord* r = libraryModel->recordAt(i.row())) ids.push_back(r->id);
    const PhotoRecord* courant = sel->currentIndex().isValid() ? libraryModel->recordAt(sel->currentIndex().row()) : nullptr;
    const qint64 idCourant = courant != nullptr ? courant->id : -1;
    const int defilement = grid->verticalScrollBar()->value();
    libraryModel->reload();
    sel->select(selectionDesIds(ids), QItemSelectionModel::ClearAndSelect);
    if (idCourant >= 0) {
        const int l = libraryModel->rowForId(idCourant);
        if (l >= 0) sel->setCurrentIndex(libraryModel->index(l), QItemSelectionModel::NoUpdate);
    }
    grid->verticalScrollBar()->setValue(defilement);
}

void MainWindow::relisterBibliotheque() {
    if (libraryModel == nullptr) return;
    if (sourceListe == nullptr) {
        rechargerGrilleEnGardantEtat();
        return;
    }
    // In the background: the delivery keeps the selection; the current photo
    // and the scroll position come back once the list is in.
    const quint64 generation = sourceListe->requestList(baseFilter());
    QItemSelectionModel* sel = grid != nullptr ? grid->selectionModel() : nullptr;
    if (sel == nullptr || rappelApresListe) return;
    const PhotoRecord* courant = sel->currentIndex().isValid() ? libraryModel->recordAt(sel->currentIndex().row()) : nullptr;
    const qint64 idCourant = courant != nullptr ? courant->id : -1;
    const int defilement = grid->verticalScrollBar()->value();
    generationAttendue = generation;
    rappelApresListe = [this, idCourant, defilement] {
        if (grid == nullptr || grid->selectionModel() == nullptr) return;
        const int ligne = idCourant >= 0 ? libraryModel->rowForId(idCourant) : -1;
        if (ligne >= 0) grid->selectionModel()->setCurrentIndex(libraryModel->index(ligne), QItemSelectionModel::NoUpdate);
        grid->verticalScrollBar()->setValue(defilement);
    };
}

// ---- library space and panels

void MainWindow::showLibrarySpace() {
    if (restrictionEnAttente) {
        restrictionEnAttente = false;
        applyFilters();
    }
    setGridShortcutsEnabled(true);
    pageStack->setCurrentIndex(catalog ? PageGrille : PageAccueil);
    grid->setFocus(Qt::OtherFocusReason);
}

void MainWindow::revenirALaBibliotheque() {
    if (filterPopup != nullptr && filterPopup->isVisible()) {
        hideFilterPopup();
        return;
    }
    if (searchPopup != nullptr && searchPopup->isVisible()) searchPopup->hide();
}

void MainWindow::majRevenirBibliotheque() {
    if (revenirBibliothequeAction != nullptr) revenirBibliothequeAction->setEnabled(false);
}

void MainWindow::majRetoursEspaces() {}

void MainWindow::abandonnerRevueAuto() {
    rappelRevueAuto = {};
    rappelApresListe = {};
}

void MainWindow::ouvrirAlbums() {
    abandonnerRevueAuto();
    if (pageStack != nullptr) pageStack->setCurrentIndex(PageAlbums);
}

void MainWindow::ouvrirGaleries() {
    abandonnerRevueAuto();
    if (pageStack != nullptr) pageStack->setCurrentIndex(PageGaleries);
}

void MainWindow::showFilterPopup() {
    if (filterPopup == nullptr || filterButton == nullptr) return;
    if (filterPopup->isVisible()) {
        hideFilterPopup();
        return;
    }
    filterPopup->setFixedWidth(320);
    filterPopup->adjustSize();
    filterPopup->resize(320, filterPopup->sizeHint().height());
    const QPoint ancre = filterButton->mapTo(this, QPoint(filterButton->width(), filterButton->height() + 4));
    const int x = std::max(6, std::min(ancre.x() - 320, width() - 326));
    const int y = std::max(6, std::min(ancre.y(), height() - filterPopup->height() - 6));
    filterPopup->move(x, y);
    filterPopup->show();
    filterPopup->raise();
    updateFilterButton();
    qApp->installEventFilter(this);
}

void MainWindow::hideFilterPopup() {
    if (filterPopup != nullptr && filterPopup->isVisible()) filterPopup->hide();
    qApp->removeEventFilter(this);
    updateFilterButton();
}

void MainWindow::togglePanel() {
    if (leftSidebar == nullptr) return;
    const bool voir = !leftSidebar->isVisible();
    leftSidebar->setVisible(voir);
    panelAction->setChecked(voir);
    syncRailToStack();
}

void MainWindow::setInfosOpen(bool open) {
    if (infosPanel == nullptr) return;
    infosPanel->setVisible(open);
    if (infosButton->isChecked() != open) {
        const QSignalBlocker bloque(infosButton);
        infosButton->setChecked(open);
    }
    if (open && gridSplitter != nullptr) {
        const QList<int> tailles = gridSplitter->sizes();
        const int premier = tailles.isEmpty() ? 230 : tailles.first();
        gridSplitter->setSizes({premier, std::max(gridSplitter->width() - premier, 480) - 280, 280});
    }
    syncRailToStack();
}

// ---- review pages

bool MainWindow::canEnterReviewView(bool fromDevelop) {
    if (!catalog) return false;
    const int page = pageStack->currentIndex();
    if (page == PageGrille || (page == PageDeveloppement && fromDevelop)) {
        revueDepuisDeveloppement = page == PageDeveloppement;
        return true;
    }
    return false;
}

void MainWindow::setGridShortcutsEnabled(bool enabled) {
    for (QAction* a : gridShortcuts) a->setEnabled(enabled);
}

void MainWindow::enterSurvey(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    const QList<PhotoRecord> records = selectedRecords();
    if (records.size() > 1) {
        surveyView->setPhotos(records.mid(0, 12));
        setGridShortcutsEnabled(false);
        pageStack->setCurrentIndex(PageEnquete);
        surveyView->setFocus(Qt::OtherFocusReason);
        return;
    }
    updateStatus(revueDepuisDeveloppement ? tr("Vue enquête : sélectionnez de 2 à 12 photos dans le bandeau du bas (N)")
                                          : tr("Vue enquête : sélectionnez de 2 à 12 photos (N)"),
                 Ordinaire);
}

void MainWindow::enterCompare(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    const QList<PhotoRecord> records = selectedRecords();
    if (records.size() != 2 || compareView == nullptr) {
        updateStatus(tr("Sélectionnez deux photos à comparer"), Ordinaire);
        return;
    }
    compareView->setPhotos(records[0], records[1]);
    setGridShortcutsEnabled(false);
    pageStack->setCurrentIndex(PageComparaison);
    compareView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ouvrirConsultation(int offset) {
    if (libraryModel == nullptr || libraryModel->rowCount() == 0) {
        updateStatus(tr("Choisissez une photo à consulter"), Ordinaire);
        return;
    }
    int cible = std::max(grid->currentIndex().isValid() ? grid->currentIndex().row() : 0, 0) + offset;
    cible = std::max(std::min(cible, libraryModel->rowCount() - 1), 0);
    if (libraryModel->recordAt(cible) == nullptr) return;
    grid->selectionModel()->setCurrentIndex(libraryModel->index(cible), QItemSelectionModel::NoUpdate);
    revueDepuisDeveloppement = false;
    setGridShortcutsEnabled(false);
    if (detailView != nullptr) detailView->setPhoto(*libraryModel->recordAt(cible));
    pageStack->setCurrentIndex(PageDetail);
    if (detailView != nullptr) detailView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::leaveReviewView() {
    setGridShortcutsEnabled(true);
    rechargerGrilleEnGardantEtat();
    if (revueDepuisDeveloppement && ligneDeveloppement >= 0 && ligneDeveloppement < libraryModel->rowCount()) {
        revueDepuisDeveloppement = false;
        showDetailForRow(ligneDeveloppement);
        return;
    }
    revueDepuisDeveloppement = false;
    pageStack->setCurrentIndex(PageGrille);
    grid->setFocus(Qt::OtherFocusReason);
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
    const int page = pageStack->currentIndex();
    if (catalog && page != PageGrille) {
        if (page == PageDeveloppement) {
            leaveDetail();
        } else if (page == PageComparaison || page == PageEnquete || page == PageDetail) {
            revueDepuisDeveloppement = false;
            leaveReviewView();
        } else {
            showLibrarySpace();
        }
    }
    grid->setDisposition(squareCells ? JustifiedGridView::Disposition::Carree : JustifiedGridView::Disposition::Photo);
    surPageChangee();
}

void MainWindow::surPageChangee() {
    syncRailToStack();
    if (gridToolbar != nullptr && pageStack != nullptr) {
        const int page = pageStack->currentIndex();
        GridToolbar::Vue vue = GridToolbar::Vue::Aucune;
        if (page == PageGrille)
            vue = grid->disposition() == JustifiedGridView::Disposition::Carree ? GridToolbar::Vue::GrilleCarree
                                                                                : GridToolbar::Vue::GrillePhoto;
        else if (page == PageComparaison)
            vue = GridToolbar::Vue::Comparer;
        else if (page == PageDetail)
            vue = GridToolbar::Vue::Detail;
        gridToolbar->setVueActive(vue);
        gridToolbar->setVisible(vue != GridToolbar::Vue::Aucune);
        // The toolbar floats over the bottom of the compare and detail views:
        // they keep that band free, captions included.
        for (CompareView* v : {compareView, detailView})
            if (v != nullptr && v->reserveBas != gridToolbar->height() + 36) {
                v->reserveBas = gridToolbar->height() + 36;
                v->update();
            }
        if (libraryHeaderZone != nullptr) libraryHeaderZone->setVisible(vue != GridToolbar::Vue::Aucune);
    }
    majRevenirBibliotheque();
    majRetoursEspaces();
    majEtatVidePersonnes();
    ajusterChassisRetouche();
    if (centralWidget_ != nullptr) centralWidget_->update();
}

// ---- event filter

bool MainWindow::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    if ((objet == statusBubble || objet == statusBubbleFermer) &&
        (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::FocusIn || t == QEvent::FocusOut))
        gererPauseBulle(objet, evenement);
    if (t == QEvent::Paint && (objet == centralWidget_ || objet == this) && verreflottant::actif() &&
        (pageStack == nullptr || pageStack->currentIndex() != PageDeveloppement)) {
        auto* cible = static_cast<QWidget*>(objet);
        if (objet == centralWidget_) majSceneBiblio();
        QPainter painter(cible);
        peindreFondVerreBiblio(painter, cible);
        return false;
    }
    if (objet == retoucheToolbar && t == QEvent::Resize) QTimer::singleShot(0, this, [this] { placerCapsule(); });
    if (objet == criteriaBar && (t == QEvent::ShowToParent || t == QEvent::HideToParent)) {
        if (libraryHeader != nullptr) libraryHeader->setVisible(t == QEvent::ShowToParent);
        return false;
    }
    const bool barreHaute = objet == retoucheToolbar || objet == leftSidebar ||
                            (objet != nullptr && objet->objectName() == QLatin1String("retoucheRetour"));
    if (barreHaute && (t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonPress)) {
        auto* souris = static_cast<QMouseEvent*>(evenement);
        if (souris->button() == Qt::LeftButton && souris->position().y() < 48) {
            if (t == QEvent::MouseButtonDblClick) {
                minuterieDoubleClic.invalidate();
                basculerPleinEcranParLaBarre();
                return true;
            }
            if (minuterieDoubleClic.isValid() &&
                minuterieDoubleClic.elapsed() <= QApplication::doubleClickInterval()) {
                minuterieDoubleClic.restart();
                return true;
            }
            minuterieDoubleClic.restart();
            return windowHandle() != nullptr && windowHandle()->startSystemMove();
        }
    }
    if (filterPopup != nullptr && filterPopup->isVisible()) {
        if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
            if (QApplication::activePopupWidget() != nullptr) return false;
            hideFilterPopup();
            return true;
        }
        if (t == QEvent::MouseButtonPress) {
            const QPoint global = static_cast<QMouseEvent*>(evenement)->globalPosition().toPoint();
            QWidget* sous = QApplication::widgetAt(global);
            const bool dedans = sous != nullptr && clicDansPopover(filterPopup, sous);
            if (!dedans) {
                filterPopup->hide();
                qApp->removeEventFilter(this);
                updateFilterButton();
                if (sous != nullptr && (sous == filterButton || filterButton->isAncestorOf(sous))) return true;
            }
        }
    }
    if (objet == searchField && (t == QEvent::FocusIn || t == QEvent::FocusOut)) {
        setGridShortcutsEnabled(t == QEvent::FocusOut);
        return false;
    }
    if (objet == searchField && t == QEvent::KeyPress && static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
        if (searchPopup != nullptr) searchPopup->hide();
        if (searchToggle != nullptr) searchToggle->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (objet == grid && t == QEvent::KeyPress) {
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
    if (centralWidget_ == nullptr || libraryModel == nullptr || !verreflottant::actif() || width() < 1) return;
    const bool developpement = pageStack != nullptr && pageStack->currentIndex() == PageDeveloppement;
    int ligne = 0;
    if (developpement && ligneDeveloppement >= 0)
        ligne = ligneDeveloppement;
    else if (grid != nullptr && grid->currentIndex().isValid())
        ligne = grid->currentIndex().row();
    const int lignes = libraryModel->rowCount();
    QPixmap image;
    if (lignes > 0)
        image = libraryModel->index(std::clamp(ligne, 0, lignes - 1)).data(Qt::DecorationRole).value<QPixmap>();
    const QString cle = QStringLiteral("%1|%2x%3|%4")
                            .arg(image.cacheKey())
                            .arg(width())
                            .arg(height())
                            .arg(theme::detail::gTheme);
    if (cle == cleSceneBiblio) {
        if (!developpement && verreflottant::vuePubliee() != this && !sceneBiblio.isNull())
            verreflottant::publierScene(this, &sceneBiblio);
        return;
    }
    cleSceneBiblio = cle;
    QImage fond(std::max(width() / 4, 1), std::max(height() / 4, 1), QImage::Format_ARGB32_Premultiplied);
    fond.fill(theme::detail::gJetons.fond);
    if (!image.isNull()) {
        QPainter p(&fond);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF couvre = QSizeF(image.size()).scaled(QSizeF(fond.size()), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(QPointF((fond.width() - couvre.width()) / 2, (fond.height() - couvre.height()) / 2), couvre),
                     image, QRectF(image.rect()));
    }
    sceneBiblio = verreflottant::flouter(fond, 15);
    if (!developpement) verreflottant::publierScene(this, &sceneBiblio);
    centralWidget_->update();
}

void MainWindow::peindreFondVerreBiblio(QPainter& painter, QWidget* widget) {
    if (widget == nullptr) return;
    if (!sceneBiblio.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPoint position = widget == this ? QPoint() : widget->mapTo(this, QPoint());
        painter.drawImage(QRectF(-position.x(), -position.y(), width(), height()), sceneBiblio);
    }
    painter.fillRect(widget->rect(), QColor(16, 16, 18, 185));
}

} // namespace vantorel
