// The library's listing: the source and filters, the sources panel's restriction, the selection and its targets, the filter pop-up and the information column.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_bibliotheque.h"

#include "auto/vues/panneau_auto.h"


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

// Stores the addresses of both arguments, so the window and its private part must stay alive for
// as long as the controller is used.
ControleurEspaceBibliotheque::ControleurEspaceBibliotheque(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

// Hands the filter drawer the ids that have a reason in the culling store kept beside the
// catalogue.
void ControleurEspaceBibliotheque::majRejeteesParLeTri() {
    if (d->libraryModel != nullptr) d->libraryModel->refreshBlurBadgePrefs(true);
    if (filterDrawer == nullptr) return;
    QList<qint64> ids;
    if (d->catalog) {
        autotri::MagasinCulling magasin;
        if (magasin.charger(autotri::MagasinCulling::cheminPourCatalogue(QString::fromStdString(d->catalog->catalogPath()))))
            for (auto it = magasin.raisons.cbegin(); it != magasin.raisons.cend(); ++it) ids << it.key();
    }
    // Assigned even when no catalogue is open or the store can't be loaded: the empty list then
    // replaces the ids of the previous catalogue.
    filterDrawer->rejeteesParLeTri = std::move(ids);
}

// The lambdas capture `this` while the connections are tied to fenetre_, so the controller has to
// live as long as those connections can fire. The same holds for brancherListe and brancherVolets.
void ControleurEspaceBibliotheque::brancherTiroir() {
    if (filterDrawer == nullptr) return;
    QObject::connect(filterDrawer, &FilterDrawer::clearSearchRequested, fenetre_, [this] {
        if (d->coquille.searchField != nullptr) d->coquille.searchField->clear();
    });
    QObject::connect(filterDrawer, &FilterDrawer::filterChanged, fenetre_, [this] {
        // The drawer can report a change before a model and a list source exist; the button is
        // refreshed even then.
        if (d->libraryModel != nullptr && d->sourceListe != nullptr) applyFilters();
        fenetre_->updateFilterButton();
    });
    QObject::connect(filterDrawer, &FilterDrawer::criteriaChanged, fenetre_, [this] { fenetre_->updateFilterButton(); });
    QObject::connect(filterDrawer, &FilterDrawer::smartAlbumCreated, fenetre_, [this](qint64, const QString& nom) {
        d->etat->updateStatus(tr("Album intelligent «\u00a0%1\u00a0» créé").arg(nom), Ordinaire);
    });
}

// Connects the list source, the grid and the model to their handlers. It uses d->sourceListe, grid
// and d->libraryModel without a test, so they must exist before the call.
void ControleurEspaceBibliotheque::brancherListe() {
    brancherTiroir();
    QObject::connect(d->sourceListe, &SourceListe::listReady, fenetre_,
            [this](quint64 generation, const PhotoFilter& filtre, SourceListe::Lignes lignes) {
                surListePrete(generation, filtre, std::move(lignes));
            });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, fenetre_,
            [this] { surSelectionGrille(); });
    QObject::connect(grid, &JustifiedGridView::activated, fenetre_, [this](const QModelIndex& index) { d->developpement->enterDetail(index); });
    QObject::connect(grid, &JustifiedGridView::doubleClicked, fenetre_, [this](const QModelIndex& index) { d->developpement->enterDetail(index); });
    for (auto signal : {&QAbstractItemModel::modelReset}) QObject::connect(d->libraryModel, signal, fenetre_, [this] {
            d->etat->majCompte();
            // Put off to the next turn of the event loop, so that the other handlers of the reset
            // have run before the selection and the row count are read.
            QTimer::singleShot(0, fenetre_, [this] {
                if (d->pageStack == nullptr) return;
                updateGridToolbarSelection();
                // The detail page has nothing to show once the list is empty, so the library comes
                // back.
                if (d->pageStack->currentIndex() == PageDetail && d->libraryModel->rowCount() == 0) fenetre_->showLibrarySpace();
            });
            d->developpement->resynchroniserPhotoDeveloppement();
        });
    // Noted before the reset, while the row and the id of the developed photo still belong
    // together; the modelReset handler above then looks the photo up again.
    QObject::connect(d->libraryModel, &QAbstractItemModel::modelAboutToBeReset, fenetre_,
            [this] { d->developpement->photo.avantReset(d->pageStack->currentIndex() == PageDeveloppement); });
    QObject::connect(d->libraryModel, &QAbstractItemModel::rowsInserted, fenetre_, [this] { d->etat->majCompte(); });
    // A model that lists again on its own (a reload) is restricted once more,
    // in one queued pass however many resets come.
    auto restreindreEnFile = [this] {
        // The flag stays up from the first request until the queued pass starts, so ten insertions
        // in a row queue one pass.
        if (applicationRestrictionEnAttente || !restrictionVoletActive()) return;
        applicationRestrictionEnAttente = true;
        // Queued because the pass may call setRows, which must not happen inside the model's own
        // reset or insertion signal.
        QMetaObject::invokeMethod(
            fenetre_,
            [this] {
                // Lowered before the pass runs, so that a change made to the model by the pass
                // itself can queue another one.
                applicationRestrictionEnAttente = false;
                appliquerRestrictionVolet();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(d->libraryModel, &QAbstractItemModel::modelReset, fenetre_, restreindreEnFile);
    QObject::connect(d->libraryModel, &QAbstractItemModel::rowsInserted, fenetre_, restreindreEnFile);
    brancherVolets();
    QObject::connect(d->libraryModel, &QAbstractItemModel::rowsRemoved, fenetre_, [this] { d->etat->majCompte(); });
}

// Receives a list asked for through requestList. It notes the selection by id, replaces the rows,
// puts pending marks back, restores the selection, then runs the callback left by
// relisterBibliotheque if this is the list it waits for.
void ControleurEspaceBibliotheque::surListePrete(quint64 generation, const PhotoFilter& filter, SourceListe::Lignes rows) {
    // A list of a catalogue that is no longer the window's is dropped.
    if (!rows || d->sourceListe == nullptr || d->sourceListe->catalogue() != d->catalog) return;
    // Ids rather than rows: after setRows the same row number may hold another photo.
    QList<qint64> gardes;
    if (QItemSelectionModel* sel = grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* r = d->libraryModel->recordAt(i.row())) gardes << r->id;
    // The list source knows nothing of the panel's restriction, as baseFilter passes on only the
    // case of genre 7, so the rows are sieved here before the model gets them.
    if (restrictionVoletActive()) {
        std::vector<PhotoRecord> lignesGardees;
        lignesGardees.reserve(rows->size());
        for (const PhotoRecord& r : *rows)
            if (restrictionVolet->retient(r)) lignesGardees.push_back(r);
        d->libraryModel->setRows(filter, std::move(lignesGardees));
    } else {
        d->libraryModel->setRows(filter, std::move(rows));  // read in place, not copied
    }
    // Marks whose write is still queued: the listing may have been read before it.
    reposerMarques();
    // selectionDesIds leaves out photos that the new list lacks, so the selection may shrink but
    // never moves to other photos.
    if (!gardes.isEmpty() && grid->selectionModel() != nullptr)
        grid->selectionModel()->select(selectionDesIds(gardes), QItemSelectionModel::ClearAndSelect);
    // With generation 7 awaited, list 6 leaves the callback in place, list 7 runs it, and list 8
    // drops it without running it, since its scroll position belonged to an older state.
    if (rappelApresListe && generation >= generationAttendue) {
        // Taken out of the member before it is called, so relisterBibliotheque finds the slot free
        // again.
        std::function<void()> rappel = std::exchange(rappelApresListe, {});
        if (generation == generationAttendue) rappel();
    }
    fenetre_->actualiserEnteteBibliotheque();
}

void ControleurEspaceBibliotheque::surSelectionGrille() {
    updateGridToolbarSelection();
    // The Auto review details the only selected photo.
    if (d->modeAuto->panneauAuto != nullptr) {
        const QList<qint64> ids = selectedIds();
        // The review panel gets -1 both for an empty selection and for several photos.
        d->modeAuto->panneauAuto->selectionRevue(ids.size() == 1 ? ids.first() : -1);
    }
    // The panel counts its scope only while it is seen.
    if (d->modeAuto->panneauAuto != nullptr && d->modeAuto->panneauAuto->isVisible()) d->modeAuto->panneauAuto->majCompte();
}

// Turns ids into a selection of the model's present rows. Ids that are not listed are skipped, and
// the order of `ids` doesn't matter because the rows are sorted first.
QItemSelection ControleurEspaceBibliotheque::selectionDesIds(const QList<qint64>& ids) const {
    std::vector<int> lignes;
    lignes.reserve(size_t(ids.size()));
    for (qint64 id : ids) {
        const int ligne = d->libraryModel->rowForId(id);
        if (ligne >= 0) lignes.push_back(ligne);
    }
    std::sort(lignes.begin(), lignes.end());
    // Runs of neighbouring rows as ranges: a select-all is one range.
    QItemSelection selection;
    // Rows 3, 4, 5, 9 give the ranges 3-5 and 9-9. The test `<= lignes[j] + 1` also accepts an
    // equal row, so a duplicate id stays inside its range.
    for (size_t i = 0; i < lignes.size();) {
        size_t j = i;
        while (j + 1 < lignes.size() && lignes[j + 1] <= lignes[j] + 1) ++j;
        selection.select(d->libraryModel->index(lignes[i]), d->libraryModel->index(lignes[j]));
        i = j + 1;
    }
    return selection;
}

// Builds the filter from the search field, the stacking action, the panel's restriction and the
// source. Both ways of listing, applyFilters and applyFiltersNow, start from it, as does
// relisterBibliotheque.
PhotoFilter ControleurEspaceBibliotheque::baseFilter() const {
    PhotoFilter f;
    const bool revue = bool(d->modeAuto->retourRevueAuto);
    // A restriction of genre 7 counts only while it is active; during an Auto review it no longer
    // changes rejectedView, though twins and stacks stay unfolded.
    const bool rejetees = restrictionVoletActive() && restrictionVolet->genre == 7;
    f.rejectedView = rejetees && !revue ? 2 : 0;
    // The typed text goes into the filter only in the first search mode, or when there is no mode
    // selector; in another mode searchText keeps its default.
    if (d->coquille.searchModeCombo == nullptr || d->coquille.searchModeCombo->currentIndex() == 0)
        f.searchText = d->coquille.searchField != nullptr ? d->coquille.searchField->text().trimmed().toStdString()
                                                          : std::string();
    // The review and the rejected view list each photo by itself, so neither JPEG twins nor stacks
    // are folded there, whatever the action says.
    f.hideJpegTwins = d->coquille.empilerRawJpegAction != nullptr && d->coquille.empilerRawJpegAction->isChecked() &&
                      !revue && !rejetees;
    f.collapseStacks = !revue && !rejetees;
    source.appliquer(f);
    return f;
}

// Genre 0 means no restriction. An album or a folder as source suspends the restriction without
// erasing it, which is why the handlers below reset it themselves.
bool ControleurEspaceBibliotheque::restrictionVoletActive() const {
    return restrictionVolet && restrictionVolet->genre != 0 &&
           source.sourceEntiere();
}

// Applies the restriction to rows the model already holds, for lists that did not come through
// surListePrete. It reads no catalogue: rows are copied, sieved and set again.
void ControleurEspaceBibliotheque::appliquerRestrictionVolet() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr || !restrictionVoletActive()) return;
    const int n = d->libraryModel->rowCount();
    if (n == 0) return;
    std::vector<PhotoRecord> gardees;
    gardees.reserve(size_t(n));
    bool toutPasse = true;
    for (int r = 0; r < n; ++r) {
        const PhotoRecord* rec = d->libraryModel->recordAt(r);
        if (rec == nullptr) continue;
        if (restrictionVolet->retient(*rec))
            gardees.push_back(*rec);
        else
            toutPasse = false;
    }
    // This ends the cycle: setRows below can make the model signal a reset, which queues another
    // pass, and that pass finds nothing left to remove and stops here.
    if (toutPasse) return;
    // Read before setRows, while the selected indexes still point at their photos.
    QSet<qint64> choisis;
    if (QItemSelectionModel* sel = grid->selectionModel())
        for (const QModelIndex& i : sel->selectedIndexes())
            if (const PhotoRecord* rec = d->libraryModel->recordAt(i.row())) choisis.insert(rec->id);
    // The model's own filter is given back unchanged, because only the rows differ.
    d->libraryModel->setRows(d->libraryModel->filter(), std::move(gardees));
    if (!choisis.isEmpty() && grid->selectionModel() != nullptr) {
        QItemSelection selection;
        for (qint64 id : choisis) {
            const int ligne = d->libraryModel->rowForId(id);
            if (ligne >= 0) selection.select(d->libraryModel->index(ligne), d->libraryModel->index(ligne));
        }
        grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    fenetre_->actualiserEnteteBibliotheque();
}

// Connects the sources and folders panels, either of which may be absent. Album, folder and
// restriction exclude one another, and the three sur...Choisi(e) handlers keep it so by clearing
// the other two.
void ControleurEspaceBibliotheque::brancherVolets() {
    if (sourcesPanel != nullptr) {
        QObject::connect(sourcesPanel, &SourcesPanel::albumsDemandes, fenetre_, &MainWindow::ouvrirAlbums);
        QObject::connect(sourcesPanel, &SourcesPanel::navigationDemandee, fenetre_,
                &MainWindow::abandonnerRevueAuto);
        QObject::connect(sourcesPanel, &SourcesPanel::galeriesDemandees, fenetre_, &MainWindow::ouvrirGaleries);
        QObject::connect(sourcesPanel, &SourcesPanel::reconnexionDemandee, fenetre_,
                [this] { d->imports->reconnecterDossier(); });
        QObject::connect(sourcesPanel, &SourcesPanel::statusMessage, fenetre_,
                [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); });
        QObject::connect(sourcesPanel, &SourcesPanel::collectionSelected, fenetre_,
                [this](qint64 id) { surCollectionChoisie(id); });
        QObject::connect(sourcesPanel, &SourcesPanel::restrictionChoisie, fenetre_,
                [this](const RestrictionVolet& restriction) { surRestrictionChoisie(restriction); });
        QObject::connect(sourcesPanel, &SourcesPanel::restrictionRecomptee, fenetre_,
                [this](const RestrictionVolet& restriction) { surRestrictionRecomptee(restriction); });
        QObject::connect(sourcesPanel, &SourcesPanel::personnesEntrees, fenetre_, [this] {
            const int page = d->pageStack->currentIndex();
            if (page == PageAlbums || page == PageGaleries) {
                // Remembers where the user came from, so that personnesQuittees can return to the
                // albums or the galleries; from another page there is nothing to return to.
                d->coquille.retourEspace = d->pageStack->currentWidget();
                fenetre_->showLibrarySpace();
            } else {
                d->coquille.retourEspace = nullptr;
            }
            fenetre_->majEtatVidePersonnes();
        });
        QObject::connect(sourcesPanel, &SourcesPanel::personnesQuittees, fenetre_, [this] {
            QWidget* retour = d->coquille.retourEspace.data();
            // Cleared before a page is opened, so the remembered page serves for one return only.
            d->coquille.retourEspace = nullptr;
            // The remembered widget is compared by its index in the stack, and the page is
            // reopened through the window's own method rather than by switching the stack.
            if (retour != nullptr && d->pageStack->indexOf(retour) == PageAlbums) fenetre_->ouvrirAlbums();
            if (retour != nullptr && d->pageStack->indexOf(retour) == PageGaleries) fenetre_->ouvrirGaleries();
            fenetre_->majEtatVidePersonnes();
        });
        QObject::connect(sourcesPanel, &SourcesPanel::sousPageChangee, fenetre_, [this] {
            fenetre_->majRevenirBibliotheque();
            fenetre_->majEtatVidePersonnes();
        });
        QObject::connect(sourcesPanel, &SourcesPanel::retourClique, fenetre_, [this] {
            const int page = d->pageStack->currentIndex();
            if (page != PageAlbums && page != PageGaleries) return;
            // Going back by hand cancels the remembered page; otherwise leaving the people later
            // would reopen the albums or the galleries.
            d->coquille.retourEspace = nullptr;
            fenetre_->showLibrarySpace();
        });
    }
    if (foldersPanel != nullptr)
        QObject::connect(foldersPanel, &FoldersPanel::folderSelected, fenetre_, [this](const QString& chemin) { surDossierChoisi(chemin); });
}

// Makes an album the source. The review call comes first because baseFilter, reached through
// applyFilters at the end, depends on the review's state.
void ControleurEspaceBibliotheque::surCollectionChoisie(qint64 id) {
    fenetre_->abandonnerRevueAuto();
    source.setCollection(id);
    // The object is reset in place and the pointer kept, as the restriction handlers do nothing
    // without one.
    if (restrictionVolet) *restrictionVolet = RestrictionVolet();
    if (!source.dossier().isEmpty()) {
        source.setDossier(QString());
        // The folders panel is brought in line only if a folder was chosen; its highlight would
        // otherwise still name a folder that no longer filters.
        if (foldersPanel != nullptr) foldersPanel->selectFolder(QString());
    }
    d->coquille.retourEspace = nullptr;
    fenetre_->showLibrarySpace();
    applyFilters();
}

void ControleurEspaceBibliotheque::surRestrictionChoisie(const RestrictionVolet& restriction) {
    // Ignored while a review callback is set, so a choice in the panel can't replace the list
    // under review.
    if (d->modeAuto->rappelRevueAuto || !restrictionVolet) return;
    *restrictionVolet = restriction;
    if (restriction.genre == 7 && filterDrawer != nullptr) {
        // The rejected view shows every rejected photo, whatever flag was chosen.
        FilterDrawer::Filter f = filterDrawer->filter();
        f.flag = 0;
        filterDrawer->setFilter(f);
    }
    // Needed for the restriction to take effect: restrictionVoletActive demands the whole library,
    // thus no album and, just below, no folder.
    source.setCollection(-1);
    if (!source.dossier().isEmpty()) {
        source.setDossier(QString());
        if (foldersPanel != nullptr) foldersPanel->selectFolder(QString());
    }
    d->coquille.retourEspace = nullptr;
    fenetre_->showLibrarySpace();
    applyFilters();
    // Comes after the list request, and a restriction without a label leaves the status line as it
    // is.
    if (!restriction.libelle.isEmpty()) d->etat->updateStatus(restriction.libelle, Ordinaire);
}

// The same restriction with fresh contents, for instance after a recount. The source, the page and
// the drawer stay as they are, unlike in surRestrictionChoisie.
void ControleurEspaceBibliotheque::surRestrictionRecomptee(const RestrictionVolet& restriction) {
    if (d->modeAuto->rappelRevueAuto || !restrictionVolet) return;
    *restrictionVolet = restriction;
    // Only the grid page lists again at once; elsewhere restrictionEnAttente records that the
    // shown list is behind the restriction.
    if (d->pageStack != nullptr && d->pageStack->currentIndex() == PageGrille)
        applyFilters();
    else
        restrictionEnAttente = true;
}

// Makes a folder the source, and clears the album and the restriction in turn.
void ControleurEspaceBibliotheque::surDossierChoisi(const QString& chemin) {
    fenetre_->abandonnerRevueAuto();
    source.setDossier(chemin);
    // The sources panel goes back to all photos only if it held an album or a restriction; moving
    // from one folder to another leaves it alone.
    if (source.collection() != -1 ||
        (restrictionVolet && restrictionVolet->genre != 0)) {
        source.setCollection(-1);
        if (restrictionVolet) *restrictionVolet = RestrictionVolet();
        if (sourcesPanel != nullptr) sourcesPanel->selectAllPhotos();
    }
    d->coquille.retourEspace = nullptr;
    fenetre_->showLibrarySpace();
    applyFilters();
}

// Asks for the list and returns; the rows arrive later through listReady in surListePrete. Until
// then the model still holds the previous list.
void ControleurEspaceBibliotheque::applyFilters() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    d->sourceListe->requestList(f);
}

// Gives the filter straight to the model, past the list source. surListePrete takes no part, so
// the header is refreshed here, and the panel's restriction is left to the pass queued by the
// model's signals.
void ControleurEspaceBibliotheque::applyFiltersNow() {
    if (d->libraryModel == nullptr || d->sourceListe == nullptr) return;
    const PhotoFilter f = baseFilter();
    signalerRechercheRefusee(f);
    d->libraryModel->setFilter(f);
    fenetre_->actualiserEnteteBibliotheque();
}

// Only reports: the caller still sends its request. Compiling the text serves to obtain the error
// message, and the compiled result is dropped.
void ControleurEspaceBibliotheque::signalerRechercheRefusee(const PhotoFilter& f) {
    // A search beyond what the catalogue can compare lists nothing: the
    // empty grid is explained, never taken for an empty library.
    if (f.searchText.empty()) return;
    std::string erreur;
    if (!compileRechercheTexteBornee(f.searchText, &erreur))
        d->etat->updateStatus(tr("Recherche refusée%1: %2").arg(theme::kNbsp, QString::fromStdString(erreur)), Important);
}

// Sums up the selection for the toolbar: its size, the common rating and the common flag.
void ControleurEspaceBibliotheque::updateGridToolbarSelection() {
    if (gridToolbar == nullptr || grid == nullptr ||
        grid->selectionModel() == nullptr)
        return;
    const QModelIndexList choisis = grid->selectionModel()->selectedIndexes();
    const int n = int(choisis.size());
    gridToolbar->setNombreSelection(n);
    if (d->coquille.spaceEditButton != nullptr) d->coquille.spaceEditButton->setEnabled(n > 0);
    if (n == 0) {
        gridToolbar->setSelectionState(0, 0);
        return;
    }
    bool premier = true, noteMelee = false, drapeauMele = false;
    int note = 0, drapeau = 0;
    for (const QModelIndex& i : choisis) {
        const PhotoRecord* r = d->libraryModel->recordAt(i.row());
        if (r == nullptr) continue;
        // The first readable record sets the reference values; the others are compared with it and
        // not with each other, which is enough to detect a difference.
        if (premier) {
            note = r->rating;
            drapeau = r->flag;
            premier = false;
            continue;
        }
        noteMelee = noteMelee || r->rating != note;
        drapeauMele = drapeauMele || r->flag != drapeau;
    }
    // Ratings 3, 3, 5 give -1, and differing flags give 2. A common negative rating is shown as 0,
    // which keeps -1 for mixed ratings.
    gridToolbar->setSelectionState(noteMelee ? -1 : std::max(note, 0), drapeauMele ? 2 : drapeau);
}

// Rows the commands act on: the photo of the page in develop, the grid's selection on the other
// pages. selectedRecords and selectedIds both rest on it, so they follow the same rule.
QList<int> ControleurEspaceBibliotheque::targetRows() const {
    QList<int> lignes;
    if (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement) {
        if (grid == nullptr || grid->selectionModel() == nullptr) return lignes;
        const QModelIndexList choisis = grid->selectionModel()->selectedIndexes();
        lignes.reserve(choisis.size());
        for (const QModelIndex& i : choisis) lignes << i.row();
        return lignes;
    }
    // During a reset the noted row may already belong to another photo, so a command gets no
    // target rather than a wrong one.
    if (d->developpement->photo.resetEnCours()) return lignes;
    const PhotoRecord* r = d->libraryModel->recordAt(d->developpement->photo.ligne());
    // If row 12 now holds photo 40 while the page shows photo 38, ligneCible returns nothing and
    // the command has no target. A missing record counts as id -1, which never matches.
    if (const std::optional<int> ligne = d->developpement->photo.ligneCible(r != nullptr ? r->id : -1)) lignes << *ligne;
    return lignes;
}

// Returns copies, which stay valid when the model replaces its rows; the pointers from recordAt
// are used only inside the loop.
QList<PhotoRecord> ControleurEspaceBibliotheque::selectedRecords() const {
    QList<PhotoRecord> records;
    for (int ligne : targetRows())
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) records << *r;
    return records;
}

QList<qint64> ControleurEspaceBibliotheque::selectedIds() const {
    const QList<int> lignes = targetRows();
    QList<qint64> ids;
    ids.reserve(lignes.size());
    for (int ligne : lignes)
        if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) ids << r->id;
    return ids;
}

// Reloads the model on the spot and restores selection, current photo and scroll position. All
// three are read before reload, because the old indexes mean nothing afterwards.
void ControleurEspaceBibliotheque::rechargerGrilleEnGardantEtat() {
    if (d->libraryModel == nullptr) return;
    QItemSelectionModel* sel = grid != nullptr ? grid->selectionModel() : nullptr;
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
    const int defilement = grid->verticalScrollBar()->value();
    d->libraryModel->reload();
    sel->select(selectionDesIds(ids), QItemSelectionModel::ClearAndSelect);
    if (idCourant >= 0) {
        const int l = d->libraryModel->rowForId(idCourant);
        // NoUpdate moves only the current photo; another flag could undo the selection restored
        // just above.
        if (l >= 0) sel->setCurrentIndex(d->libraryModel->index(l), QItemSelectionModel::NoUpdate);
    }
    // Set last, since changing the current index can make the view scroll to it.
    grid->verticalScrollBar()->setValue(defilement);
}

// Lists again through the list source, or by a direct reload when there is none. surListePrete
// restores the selection; the callback left here does the rest.
void ControleurEspaceBibliotheque::relisterBibliotheque() {
    if (d->libraryModel == nullptr) return;
    if (d->sourceListe == nullptr) {
        rechargerGrilleEnGardantEtat();
        return;
    }
    // In the background: the delivery keeps the selection; the current photo
    // and the scroll position come back once the list is in.
    const quint64 generation = d->sourceListe->requestList(baseFilter());
    QItemSelectionModel* sel = grid != nullptr ? grid->selectionModel() : nullptr;
    if (sel == nullptr || rappelApresListe) return;
    // The request is still under way, so the model holds the old rows and the current index can
    // still be turned into an id.
    const PhotoRecord* courant = sel->currentIndex().isValid() ? d->libraryModel->recordAt(sel->currentIndex().row()) : nullptr;
    const qint64 idCourant = courant != nullptr ? courant->id : -1;
    const int defilement = grid->verticalScrollBar()->value();
    // Ties the callback to this very request, so that an earlier list still on its way doesn't use
    // it up.
    generationAttendue = generation;
    // Holds the id and the position by value: the photo's row is looked up again on arrival, and
    // if it is gone only the scroll position returns.
    rappelApresListe = [this, idCourant, defilement] {
        if (grid == nullptr || grid->selectionModel() == nullptr) return;
        const int ligne = idCourant >= 0 ? d->libraryModel->rowForId(idCourant) : -1;
        if (ligne >= 0)
            grid->selectionModel()->setCurrentIndex(d->libraryModel->index(ligne),
                                                                    QItemSelectionModel::NoUpdate);
        grid->verticalScrollBar()->setValue(defilement);
    };
}

// Opens the filter pop-up under its button, or closes it if it is already open.
void ControleurEspaceBibliotheque::showFilterPopup() {
    if (filterPopup == nullptr || d->coquille.filterButton == nullptr) return;
    if (filterPopup->isVisible()) {
        hideFilterPopup();
        return;
    }
    filterPopup->setFixedWidth(320);
    // The height is computed after the width is fixed, because it depends on how the contents fit
    // into 320 pixels.
    filterPopup->adjustSize();
    filterPopup->resize(320, filterPopup->sizeHint().height());
    const QPoint ancre = d->coquille.filterButton->mapTo(
        fenetre_, QPoint(d->coquille.filterButton->width(), d->coquille.filterButton->height() + 4));
    // Aligns the right edge with the button but keeps 6 pixels from the window's sides. A button
    // ending at 895 in a window 900 wide gives min(575, 574) = 574. In a window too narrow for
    // both margins, the left one wins.
    const int x = std::max(6, std::min(ancre.x() - 320, fenetre_->width() - 326));
    const int y = std::max(6, std::min(ancre.y(), fenetre_->height() - filterPopup->height() - 6));
    filterPopup->move(x, y);
    filterPopup->show();
    filterPopup->raise();
    fenetre_->updateFilterButton();
    // Lets the window see the whole application's events while the pop-up is open; hideFilterPopup
    // takes the filter off again.
    qApp->installEventFilter(fenetre_);
}

void ControleurEspaceBibliotheque::hideFilterPopup() {
    if (filterPopup != nullptr && filterPopup->isVisible())
        filterPopup->hide();
    // Done even when the pop-up is already hidden, so the application filter doesn't outlive it;
    // removing a filter that isn't installed does nothing.
    qApp->removeEventFilter(fenetre_);
    fenetre_->updateFilterButton();
}

void ControleurEspaceBibliotheque::togglePanel() {
    if (leftSidebar == nullptr) return;
    const bool voir = !leftSidebar->isVisible();
    leftSidebar->setVisible(voir);
    // The action takes the new state from the sidebar, so both agree even when the call didn't
    // come from the action.
    d->coquille.panelAction->setChecked(voir);
    fenetre_->syncRailToStack();
}

// Shows or hides the information column and brings its button into line, whether or not the button
// started the change.
void ControleurEspaceBibliotheque::setInfosOpen(bool open) {
    if (infosPanel == nullptr) return;
    infosPanel->setVisible(open);
    if (d->coquille.infosButton->isChecked() != open) {
        // Without the blocker, setChecked would emit the button's signals and could lead back
        // here.
        const QSignalBlocker bloque(d->coquille.infosButton);
        d->coquille.infosButton->setChecked(open);
    }
    if (open && gridSplitter != nullptr) {
        const QList<int> tailles = gridSplitter->sizes();
        const int premier = tailles.isEmpty() ? 230 : tailles.first();
        // A splitter 1400 wide with a first column of 230 gives 230, 890 and 280. At 600 the floor
        // of 480 leaves the middle 200; the sum of 710 exceeds the width, and QSplitter shrinks
        // the parts to fit.
        gridSplitter->setSizes(
            {premier, std::max(gridSplitter->width() - premier, 480) - 280, 280});
    }
    fenetre_->syncRailToStack();
}

// Makes the blurred backdrop of the glass surfaces from the thumbnail of the current photo, and
// rebuilds it only when something it depends on has changed.
void ControleurEspaceBibliotheque::majSceneBiblio() {
    if (d->coquille.centralWidget_ == nullptr || d->libraryModel == nullptr || !verreflottant::actif() || fenetre_->width() < 1)
        return;
    const bool developpement = d->pageStack != nullptr && d->pageStack->currentIndex() == PageDeveloppement;
    // Without a developed or current photo, the first row supplies the picture.
    int ligne = 0;
    if (developpement && d->developpement->photo.ligne() >= 0)
        ligne = d->developpement->photo.ligne();
    else if (grid != nullptr && grid->currentIndex().isValid())
        ligne = grid->currentIndex().row();
    const int lignes = d->libraryModel->rowCount();
    QPixmap image;
    // The row is clamped because the list may have become shorter than the remembered row; with no
    // rows the picture stays null.
    if (lignes > 0)
        image = d->libraryModel->index(std::clamp(ligne, 0, lignes - 1)).data(Qt::DecorationRole).value<QPixmap>();
    // Picture, window size and theme decide the result. cacheKey changes with the pixmap's
    // contents, so a thumbnail that arrives later for the same row causes a rebuild.
    const QString cle = QStringLiteral("%1|%2x%3|%4")
                            .arg(image.cacheKey())
                            .arg(fenetre_->width())
                            .arg(fenetre_->height())
                            .arg(theme::detail::gTheme);
    if (cle == cleSceneBiblio) {
        // The scene is still right but another view's is published, so it is published again
        // without a new blur.
        if (!developpement && verreflottant::vuePubliee() != fenetre_ && !sceneBiblio.isNull())
            verreflottant::publierScene(fenetre_, &sceneBiblio);
        return;
    }
    cleSceneBiblio = cle;
    // Painted at a quarter of the window's size, 400 by 250 for 1600 by 1000, which makes the blur
    // cheaper; the lower bound of 1 avoids an empty image in a tiny window.
    QImage fond(std::max(fenetre_->width() / 4, 1), std::max(fenetre_->height() / 4, 1), QImage::Format_ARGB32_Premultiplied);
    // The theme's background colour remains as the whole scene when there is no thumbnail.
    fond.fill(theme::detail::gJetons.fond);
    if (!image.isNull()) {
        QPainter p(&fond);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Covers the area without distortion: a thumbnail of 300 by 200 becomes 400 by about 267
        // in 400 by 250, and the negative offset cuts some 8 pixels off both top and bottom.
        const QSizeF couvre = QSizeF(image.size()).scaled(QSizeF(fond.size()), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRectF(QPointF((fond.width() - couvre.width()) / 2, (fond.height() - couvre.height()) / 2), couvre),
                     image, QRectF(image.rect()));
    }
    sceneBiblio = verreflottant::flouter(fond, 15);
    // On the develop page the scene is kept for later but not published.
    if (!developpement) verreflottant::publierScene(fenetre_, &sceneBiblio);
    d->coquille.centralWidget_->update();
}

// Paints a widget's part of the scene, then a dark veil. The veil is drawn even without a scene,
// so the widget still gets a background.
void ControleurEspaceBibliotheque::peindreFondVerreBiblio(QPainter& painter, QWidget* widget) {
    if (widget == nullptr) return;
    if (!sceneBiblio.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // mapTo expects a parent of the widget, so the window itself is given the origin directly.
        const QPoint position = widget == fenetre_ ? QPoint() : widget->mapTo(fenetre_, QPoint());
        // The small scene is stretched to the full window and shifted back by the widget's
        // position: for a widget at (200, 50) it starts at (-200, -50). Neighbouring widgets
        // therefore show one continuous picture.
        painter.drawImage(QRectF(-position.x(), -position.y(), fenetre_->width(), fenetre_->height()), sceneBiblio);
    }
    painter.fillRect(widget->rect(), QColor(16, 16, 18, 185));
}

// Passes the selection to the metadata and keyword panels, or only notes that they are behind
// while the column is hidden.
void ControleurEspaceBibliotheque::suivreSelectionInfos() {
    // A select-all of a large library read while hidden would hold every
    // selection change for nothing.
    // A catalogue switch is taken at once, so the panel holds no closed one.
    if (infosPanel != nullptr && infosPanel->isHidden() &&
        metadataPanel->catalogue() == d->catalog) {
        // isHidden is true only if the column itself was hidden; a column that is merely on a page
        // not in view is still updated.
        infosEnRetard = true;
        return;
    }
    infosEnRetard = false;
    metadataPanel->setPhotos(d->catalog, selectedIds());
    if (keywordsPanel != nullptr) keywordsPanel->setPhotos(selectedRecords());
}
// Refreshes the metadata after a change to rows premiere to derniere, both included. It acts only
// when the panel shows exactly one photo of the open catalogue and that photo lies in the range.
void ControleurEspaceBibliotheque::suivreLignesInfos(int premiere, int derniere) {
    MetadataPanel* panneau = metadataPanel;
    if (panneau == nullptr || panneau->ids().size() != 1 || panneau->catalogue() != d->catalog) return;
    const int ligne = d->libraryModel->rowForId(panneau->ids().front());
    if (ligne < premiere || ligne > derniere) return;
    // A hidden column is only marked as behind, as in suivreSelectionInfos.
    if (infosPanel != nullptr && infosPanel->isHidden())
        infosEnRetard = true;
    else
        panneau->actualiserInfos(d->libraryModel->recordAt(ligne));
}

} // namespace vantorel
