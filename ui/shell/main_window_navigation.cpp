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
    // An import or an automatic retouch blocks the change here. The other catalogue jobs do not:
    // adoptCatalog asks them to stop through arreterTachesCatalogue.
    if (importEnCours() || d->autoThread_.fil != nullptr) {
        QMessageBox::information(this, tr("Travail en cours"),
                                 tr("Attendez la fin de l'import ou de la retouche auto avant de changer de catalogue."));
        return false;
    }
    std::string erreur;
    OpenError genre = OpenError::None;
    std::unique_ptr<Catalog> ouvert = Catalog::open(path.toStdString(), &erreur, &genre);
    // The current catalogue is replaced only once the new one is open, so a failure below leaves
    // the window as it was.
    if (ouvert) {
        adoptCatalog(std::shared_ptr<Catalog>(std::move(ouvert)), path);
        return true;
    }
    // Corruption alone offers read-only opening or repair; other errors are reported and end here.
    if (genre == OpenError::Corrupt) return handleCorruptCatalog(path, QString::fromStdString(erreur));
    QMessageBox::critical(this, tr("Catalogue"), tr("Ouverture impossible%1:\n%2").arg(theme::kNbsp, QString::fromStdString(erreur)));
    return false;
}

// Returns true only when the catalogue was adopted read-only. Starting a repair returns false,
// because the window's catalogue has not changed.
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
    // Cancel and closing the box both end here, before the file is opened.
    if (boite.clickedButton() != lecture && boite.clickedButton() != reparer) return false;
    std::string erreur;
    // Both remaining choices read the damaged file, so it is opened read-only once, before they
    // part.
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
    // The repair gets a bare pointer; ownership stays in catalogueAReparer, which must keep the
    // handle for as long as the repair uses it.
    repairCatalogInteractive(d->catalogueAReparer.get());
    return false;
}

// Raises the cancel flags and does not join the threads: a job ends when it next reads its flag,
// and may outlive this call. A null flag means there is nothing to cancel.
void MainWindow::arreterTachesCatalogue() {
    // The window's own jobs on the previous catalogue stop before the switch;
    // a listing still running keeps its own handle and is dropped on arrival.
    for (Private::Travailleur* t : {&d->lotThread_, &d->lrcatThread_, &d->doublonsThread_})
        if (t->annulation != nullptr) t->annulation->store(true);
    if (d->remplissageEmpreintes) d->remplissageEmpreintes->arreter();
}

// The order matters: forget what refers to the old catalogue, detach the list source, swap
// catalogue and writer, drain the old writer, hand the new pair to the model and panels, then
// request the listing. A null catalogue is ignored and changes nothing.
void MainWindow::adoptCatalog(std::shared_ptr<Catalog> nouveau, const QString& path) {
    if (!nouveau) return;
    // Both flags are read now because nouveau is moved from further down.
    const bool lectureSeule = nouveau->refuseIfReadOnly();
    const bool session = nouveau->isSessionMode();
    d->modeAuto->catalogueReferenceAuto.clear();
    d->modeAuto->rappelRevueAuto = {};
    // A pending callback was waiting for a listing of the previous catalogue. A caller that wants
    // one for the new catalogue must install it after this call, as restaurerApresBascule does.
    d->bibliotheque->rappelApresListe = {};
    d->bibliotheque->generationAttendue = 0;
    d->imports->derniersImportes.clear();
    d->imports->triImportsEnAttente.clear();  // ids of the previous catalogue
    d->imports->drapeauxAvantTri.clear();
    d->marquesEnAttente.clear();  // shown for the previous catalogue's writes
    d->relisterApresEcritures = false;
    // Recorded batches name photos of the previous catalogue by id.
    d->lots->oublierLots();
    // Detached before the swap so that the list source does not go on working for the old
    // catalogue; it gets the new one below, together with its writer.
    if (d->sourceListe != nullptr) d->sourceListe->setCatalog(nullptr);
    arreterTachesCatalogue();

    // The previous catalogue closes when its last holder lets go: here, or
    // when the last task still holding it ends.
    std::shared_ptr<taches::EcrivainCatalogue> ancienEcrivain = std::move(d->ecrivain);
    // Each catalogue gets its own writer. The old one is kept in a local variable because closing
    // the develop view's photo may still queue a write to it.
    d->ecrivain = std::make_shared<taches::EcrivainCatalogue>();
    d->catalog = std::move(nouveau);
    // The develop view closes its photo into the catalogue it came from.
    if (d->developView != nullptr) d->developView->setCatalog(d->catalog, d->ecrivain);
    // The previous catalogue's queued writes (that closing among them) end
    // before its writer goes.
    if (ancienEcrivain) ancienEcrivain->vider();
    // Let go only after the queue has been emptied, and before the panels receive the new writer.
    ancienEcrivain.reset();

    if (!lectureSeule) {
        // Created at the first writable adoption and reused by later ones; a read-only catalogue
        // does not start it.
        if (!d->remplissageEmpreintes) d->remplissageEmpreintes = std::make_unique<retrouver::RemplissageEmpreintes>(5000, 50);
        d->remplissageEmpreintes->demarrer(d->catalog);
    }
    // Source, restriction and develop photo refer to entries of the previous catalogue, so they go
    // back to none before the first listing is requested.
    d->bibliotheque->source.setCollection(-1);
    d->bibliotheque->source.setDossier(QString());
    if (d->bibliotheque->restrictionVolet) *d->bibliotheque->restrictionVolet = RestrictionVolet();
    d->bibliotheque->restrictionEnAttente = false;
    d->developpement->photo.oublier();

    // Holders first, in a fixed order: the model, then the list source.
    // The list source delivers the rows (applyFilters below): the model
    // starts empty instead of listing the whole library a second time.
    d->libraryModel->setCatalog(d->catalog, d->sourceListe == nullptr);
    if (d->sourceListe != nullptr) d->sourceListe->setCatalog(d->catalog, d->ecrivain);
    d->bibliotheque->majRejeteesParLeTri();
    if (d->bibliotheque->sourcesPanel != nullptr) d->bibliotheque->sourcesPanel->setCatalog(d->catalog, d->ecrivain);
    if (d->bibliotheque->foldersPanel != nullptr) d->bibliotheque->foldersPanel->setCatalog(d->catalog);
    if (d->albumsPanel != nullptr) d->albumsPanel->setCatalog(d->catalog);
    if (d->galleriesPanel != nullptr) d->galleriesPanel->setCatalog(d->catalog);
    if (d->bibliotheque->keywordsPanel != nullptr) d->bibliotheque->keywordsPanel->setCatalog(d->catalog, d->ecrivain);
    // The summary of no photo, on the new catalogue: the panel lets the
    // previous one go even while its column is hidden.
    if (d->bibliotheque->metadataPanel != nullptr) {
        d->bibliotheque->metadataPanel->setEcrivain(d->ecrivain);
        d->bibliotheque->metadataPanel->setPhotos(d->catalog, {});
    }
    d->bibliotheque->infosEnRetard = false;

    // The adoption ends on the grid whatever page was shown before; callers that want another page
    // move there afterwards.
    d->pageStack->setCurrentIndex(PageGrille);
    d->bibliotheque->grid->setFocus(Qt::OtherFocusReason);
    d->coquille.importAction->setEnabled(!lectureSeule && d->services.import != nullptr);
    if (d->bibliotheque->sessionBanner != nullptr) {
        if (session) {
            // completeBaseName drops only the last suffix: a file named noces.v2.db is shown as
            // noces.v2.
            d->bibliotheque->sessionBanner->setText(
                tr("Session%1: %2").arg(theme::kNbsp, QFileInfo(path).completeBaseName()));
            d->bibliotheque->sessionBanner->show();
        } else {
            d->bibliotheque->sessionBanner->clear();
            d->bibliotheque->sessionBanner->hide();
        }
    }
    // Needs a session that can be written: a session catalogue opened read-only shows its banner
    // but leaves this action disabled.
    d->coquille.importerSessionAction->setEnabled(!lectureSeule && session);
    QString etat;
    QSettings reglages;
    if (lectureSeule) {
        etat = tr("Catalogue ouvert en lecture seule (corruption détectée)");
    } else {
        // A catalogue opened read-only is not stored as the last one, though it still joins the
        // recent list below. The path is made absolute so that it does not depend on the working
        // directory.
        reglages.setValue(QStringLiteral("catalog/last"), QFileInfo(path).absoluteFilePath());
    }
    addToRecents(path);
    installerSurveillanceDossiers();
    d->etat->updateStatus(etat, Ordinaire);
    syncRailToStack();
    // Requested once the model, the list source and the panels hold the new catalogue, since the
    // list source fills the model that was left empty above.
    if (d->sourceListe != nullptr) d->bibliotheque->applyFilters();
    // The callback may be called after the grid has gone; the guarded pointer then yields the
    // range 0 to -1, which is empty.
    QPointer<JustifiedGridView> grille(d->bibliotheque->grid);
    if (PrechargementVignettes* pre = PrechargementVignettes::pour(d->thumbLoader, d->libraryModel, [grille] {
            return grille ? grille->plageAffichee() : std::pair<int, int>(0, -1);
        }))
        pre->relancer();
    // Emitted last, so listeners find the catalogue, its writer and the panels in place. The rows
    // themselves may still be on their way.
    Q_EMIT catalogueAdopte();
}



// ---- list handling

















// ---- targets




// ---- develop page









// ---- library space and panels

void MainWindow::showLibrarySpace() {
    // A restriction change left pending takes effect on the return to the library. The flag is
    // lowered first so that the listing is not requested twice.
    if (d->bibliotheque->restrictionEnAttente) {
        d->bibliotheque->restrictionEnAttente = false;
        d->bibliotheque->applyFilters();
    }
    setGridShortcutsEnabled(true);
    // Without a catalogue there is nothing to list, and the home page is shown instead of the
    // grid.
    d->pageStack->setCurrentIndex(d->catalog ? PageGrille : PageAccueil);
    d->bibliotheque->grid->setFocus(Qt::OtherFocusReason);
}

// Closes one layer per call: with both pop-ups open, the first call closes the filter and the
// second the search.
void MainWindow::revenirALaBibliotheque() {
    if (d->bibliotheque->filterPopup != nullptr && d->bibliotheque->filterPopup->isVisible()) {
        d->bibliotheque->hideFilterPopup();
        return;
    }
    if (d->coquille.searchPopup != nullptr && d->coquille.searchPopup->isVisible()) d->coquille.searchPopup->hide();
}

void MainWindow::majRevenirBibliotheque() {
    if (d->coquille.revenirBibliothequeAction != nullptr) d->coquille.revenirBibliothequeAction->setEnabled(false);
}

void MainWindow::majRetoursEspaces() {}

// Without this, a listing that arrives late could run its callback and pull the user away from the
// page just opened. It also drops the second phase of a language switch still waiting for its
// listing.
void MainWindow::abandonnerRevueAuto() {
    d->modeAuto->rappelRevueAuto = {};
    d->bibliotheque->rappelApresListe = {};
}

void MainWindow::ouvrirAlbums() {
    abandonnerRevueAuto();
    // Collections change from many places: the tiles are read again on entry.
    if (d->albumsPanel != nullptr) d->albumsPanel->refresh();
    if (d->pageStack != nullptr) d->pageStack->setCurrentIndex(PageAlbums);
}

void MainWindow::ouvrirGaleries() {
    // Same precaution as for the albums, before the page changes.
    abandonnerRevueAuto();
    if (d->galleriesPanel != nullptr) d->galleriesPanel->refresh();
    if (d->pageStack != nullptr) d->pageStack->setCurrentIndex(PageGaleries);
}





// ---- review pages

bool MainWindow::canEnterReviewView(bool fromDevelop) {
    // A test with a side effect: on success it records where the review starts, which
    // leaveReviewView uses to choose the way back. On refusal the record is left untouched.
    if (!d->catalog) return false;
    const int page = d->pageStack->currentIndex();
    // Entry is from the grid, or from develop when the caller says so. From develop with
    // fromDevelop false, or from another review page, the answer is no.
    if (page == PageGrille || (page == PageDeveloppement && fromDevelop)) {
        d->coquille.revueDepuisDeveloppement = page == PageDeveloppement;
        return true;
    }
    return false;
}

void MainWindow::setGridShortcutsEnabled(bool enabled) {
    // Review pages and the search field turn these actions off so that their keys do not act on
    // the grid meanwhile. A path that disables them must lead to one that enables them again.
    for (QAction* a : d->menus->gridShortcuts) a->setEnabled(enabled);
}

void MainWindow::enterSurvey(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    // The records are taken by value before the page changes, so the view does not depend on the
    // grid's later selection.
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.size() > 1) {
        // At most twelve photos are shown: 15 selected give the first 12, while 5 give all 5.
        d->surveyView->setPhotos(records.mid(0, 12));
        setGridShortcutsEnabled(false);
        d->pageStack->setCurrentIndex(PageEnquete);
        d->surveyView->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Reached with no photo or a single one. The page has not changed, and the wording follows the
    // origin just recorded by canEnterReviewView.
    d->etat->updateStatus(d->coquille.revueDepuisDeveloppement
                     ? tr("Vue enquête\u00a0: sélectionnez de 2 à 12 photos dans le bandeau du bas (N)")
                     : tr("Vue enquête\u00a0: sélectionnez de 2 à 12 photos (N)"),
                 Ordinaire);
}

void MainWindow::enterCompare(bool fromDevelop) {
    if (!canEnterReviewView(fromDevelop)) return;
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    // Exactly two are required: with three selected nothing is compared and the hint is shown,
    // unlike the survey, which cuts a long selection.
    if (records.size() != 2 || d->compareView == nullptr) {
        d->etat->updateStatus(tr("Sélectionnez deux photos à comparer"), Ordinaire);
        return;
    }
    d->compareView->setPhotos(records[0], records[1]);
    setGridShortcutsEnabled(false);
    d->pageStack->setCurrentIndex(PageComparaison);
    d->compareView->setFocus(Qt::OtherFocusReason);
}

// The offset counts from the grid's current row: 0 opens that photo, 1 the next and -1 the
// previous. Unlike compare and survey, it does not test the page it is called from.
void MainWindow::ouvrirConsultation(int offset) {
    if (d->libraryModel == nullptr || d->libraryModel->rowCount() == 0) {
        d->etat->updateStatus(tr("Choisissez une photo à consulter"), Ordinaire);
        return;
    }
    // With no current item the count starts at row 0. From row 4, an offset of 1 aims at row 5.
    int cible =
        std::max(d->bibliotheque->grid->currentIndex().isValid() ? d->bibliotheque->grid->currentIndex().row() : 0, 0) +
        offset;
    // Kept within the list: of 10 rows, target 12 becomes 9 and -1 becomes 0. The empty list was
    // turned away above, so the upper bound is at least 0.
    cible = std::max(std::min(cible, d->libraryModel->rowCount() - 1), 0);
    // The model may have no record for a valid row; leaving here keeps the page and the current
    // item as they were.
    if (d->libraryModel->recordAt(cible) == nullptr) return;
    // The grid follows the photo consulted, while NoUpdate keeps a multiple selection intact.
    d->bibliotheque->grid->selectionModel()->setCurrentIndex(d->libraryModel->index(cible),
                                                            QItemSelectionModel::NoUpdate);
    // Leaving the detail view goes back to the grid, so a develop origin left over from an earlier
    // review must not remain.
    d->coquille.revueDepuisDeveloppement = false;
    setGridShortcutsEnabled(false);
    if (d->detailView != nullptr) d->detailView->setPhoto(*d->libraryModel->recordAt(cible));
    d->pageStack->setCurrentIndex(PageDetail);
    if (d->detailView != nullptr) d->detailView->setFocus(Qt::OtherFocusReason);
}

void MainWindow::leaveReviewView() {
    setGridShortcutsEnabled(true);
    // Reloaded before the way back is chosen, because the test below compares the develop row with
    // the refreshed row count.
    d->bibliotheque->rechargerGrilleEnGardantEtat();
    // Develop is reopened only if its row still exists: row 9 in a list now 8 rows long leads to
    // the grid instead. Row -1 means that no photo is held.
    if (d->coquille.revueDepuisDeveloppement && d->developpement->photo.ligne() >= 0 &&
        d->developpement->photo.ligne() < d->libraryModel->rowCount()) {
        d->coquille.revueDepuisDeveloppement = false;
        d->developpement->showDetailForRow(d->developpement->photo.ligne());
        return;
    }
    d->coquille.revueDepuisDeveloppement = false;
    d->pageStack->setCurrentIndex(PageGrille);
    d->bibliotheque->grid->setFocus(Qt::OtherFocusReason);
}

// View numbers: 0 photo grid, 1 square grid, 2 compare, 3 detail of the current photo. Another
// number is ignored.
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
    // Saved even when no page change follows, so the choice of cells is kept in the settings in
    // every case.
    QSettings().setValue(QStringLiteral("grille/disposition"), squareCells ? QStringLiteral("carree") : QStringLiteral("photo"));
    const int page = d->pageStack->currentIndex();
    if (d->catalog && page != PageGrille) {
        // Each space is left by its own way out, which undoes what entering it set up; changing
        // the page index alone would leave the grid shortcuts disabled after a review.
        if (page == PageDeveloppement) {
            d->developpement->leaveDetail();
        } else if (page == PageComparaison || page == PageEnquete || page == PageDetail) {
            // Cleared first, otherwise leaveReviewView could reopen the develop page when the grid
            // was asked for.
            d->coquille.revueDepuisDeveloppement = false;
            leaveReviewView();
        } else {
            showLibrarySpace();
        }
    }
    d->bibliotheque->grid->setDisposition(squareCells ? JustifiedGridView::Disposition::Carree
                                                     : JustifiedGridView::Disposition::Photo);
    // Going from photo cells to square ones on the grid keeps the same page, so no page change
    // would tell the toolbar which button is active.
    surPageChangee();
}

void MainWindow::surPageChangee() {
    syncRailToStack();
    if (d->bibliotheque->gridToolbar != nullptr && d->pageStack != nullptr) {
        const int page = d->pageStack->currentIndex();
        // Pages not matched below, the survey among them, keep Aucune, which hides both the
        // toolbar and the library header.
        GridToolbar::Vue vue = GridToolbar::Vue::Aucune;
        if (page == PageGrille)
            vue = d->bibliotheque->grid->disposition() == JustifiedGridView::Disposition::Carree
                      ? GridToolbar::Vue::GrilleCarree
                      : GridToolbar::Vue::GrillePhoto;
        else if (page == PageComparaison)
            vue = GridToolbar::Vue::Comparer;
        else if (page == PageDetail)
            vue = GridToolbar::Vue::Detail;
        d->bibliotheque->gridToolbar->setVueActive(vue);
        d->bibliotheque->gridToolbar->setVisible(vue != GridToolbar::Vue::Aucune);
        // The toolbar floats over the bottom of the compare and detail views:
        // they keep that band free, captions included.
        for (CompareView* v : {d->compareView, d->detailView})
            if (v != nullptr && v->reserveBas != d->bibliotheque->gridToolbar->height() + 36) {
                // Written and repainted only when the height differs: a toolbar 44 pixels high
                // reserves 80, and a second call at that height costs no repaint.
                v->reserveBas = d->bibliotheque->gridToolbar->height() + 36;
                v->update();
            }
        if (d->bibliotheque->libraryHeaderZone != nullptr)
            d->bibliotheque->libraryHeaderZone->setVisible(vue != GridToolbar::Vue::Aucune);
    }
    // These run even without a toolbar, since they depend on the page and not on the bar.
    majRevenirBibliotheque();
    majRetoursEspaces();
    majEtatVidePersonnes();
    ajusterChassisRetouche();
    if (d->coquille.centralWidget_ != nullptr) d->coquille.centralWidget_->update();
}

// ---- event filter

bool MainWindow::eventFilter(QObject* objet, QEvent* evenement) {
    const QEvent::Type t = evenement->type();
    // The bubble's pause follows both pointer and keyboard focus. The event is not consumed and
    // goes through the tests below.
    if ((objet == d->etat->statusBubble || objet == d->etat->statusBubbleFermer) &&
        (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::FocusIn || t == QEvent::FocusOut))
        d->etat->gererPauseBulle(objet, evenement);
    if (t == QEvent::Paint && (objet == d->coquille.centralWidget_ || objet == this) && verreflottant::actif() &&
        (d->pageStack == nullptr || d->pageStack->currentIndex() != PageDeveloppement)) {
        // The backdrop is painted before the widget's own content. Returning false lets that
        // painting follow, and the painter is destroyed on return, before the widget opens its
        // own.
        auto* cible = static_cast<QWidget*>(objet);
        // The scene is refreshed for the central widget only; a paint of the window itself uses it
        // as it stands.
        if (objet == d->coquille.centralWidget_) d->bibliotheque->majSceneBiblio();
        QPainter painter(cible);
        d->bibliotheque->peindreFondVerreBiblio(painter, cible);
        return false;
    }
    if (objet == d->coquille.retoucheToolbar && t == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { placerCapsule(); });
    // A summary marked late is brought up to date when its panel becomes visible.
    if (objet == d->bibliotheque->infosPanel && t == QEvent::ShowToParent && d->bibliotheque->infosEnRetard)
        d->bibliotheque->suivreSelectionInfos();
    // The library header appears and disappears together with the criteria bar.
    if (objet == d->bibliotheque->criteriaBar && (t == QEvent::ShowToParent || t == QEvent::HideToParent)) {
        if (d->bibliotheque->libraryHeader != nullptr)
            d->bibliotheque->libraryHeader->setVisible(t == QEvent::ShowToParent);
        return false;
    }
    const bool barreHaute = objet == d->coquille.retoucheToolbar || objet == d->bibliotheque->leftSidebar ||
                            (objet != nullptr && objet->objectName() == QLatin1String("retoucheRetour"));
    if (barreHaute && (t == QEvent::MouseButtonDblClick || t == QEvent::MouseButtonPress)) {
        auto* souris = static_cast<QMouseEvent*>(evenement);
        // Only the top 48 pixels act as a title bar, in the coordinates of the widget hit: a left
        // press at y 20 on the sidebar moves the window, one at y 200 reaches the sidebar as
        // usual.
        if (souris->button() == Qt::LeftButton && souris->position().y() < 48) {
            if (t == QEvent::MouseButtonDblClick) {
                // The timer is invalidated so that the next press counts as a first one and can
                // move the window again.
                d->coquille.minuterieDoubleClic.invalidate();
                basculerPleinEcranParLaBarre();
                return true;
            }
            // A press soon after another may belong to a double click, and starting a system move
            // would take the mouse away from it. With an interval of 400 ms, a press 250 ms after
            // the first is consumed and restarts the count, while one after 600 ms starts a move.
            if (d->coquille.minuterieDoubleClic.isValid() &&
                d->coquille.minuterieDoubleClic.elapsed() <= QApplication::doubleClickInterval()) {
                d->coquille.minuterieDoubleClic.restart();
                return true;
            }
            d->coquille.minuterieDoubleClic.restart();
            // The event is consumed only if the platform accepted the move; otherwise it goes on
            // to the widget.
            return windowHandle() != nullptr && windowHandle()->startSystemMove();
        }
    }
    if (d->bibliotheque->filterPopup != nullptr && d->bibliotheque->filterPopup->isVisible()) {
        if (t == QEvent::KeyPress && static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
            // A list or menu opened from within the filter gets Escape first; the filter closes on
            // the next one.
            if (QApplication::activePopupWidget() != nullptr) return false;
            d->bibliotheque->hideFilterPopup();
            return true;
        }
        if (t == QEvent::MouseButtonPress) {
            // The event may come from another widget, so the click is located on screen and not in
            // the coordinates of its receiver.
            const QPoint global = static_cast<QMouseEvent*>(evenement)->globalPosition().toPoint();
            QWidget* sous = QApplication::widgetAt(global);
            const bool dedans = sous != nullptr && clicDansPopover(d->bibliotheque->filterPopup, sous);
            if (!dedans) {
                d->bibliotheque->filterPopup->hide();
                // With the pop-up closed there is no more need to watch the whole application's
                // events. Filters installed on individual widgets stay in place.
                qApp->removeEventFilter(this);
                updateFilterButton();
                // Consumed on the filter button, whose click would otherwise reopen the pop-up
                // just closed. A click elsewhere outside closes it and still reaches its target.
                if (sous != nullptr &&
                    (sous == d->coquille.filterButton || d->coquille.filterButton->isAncestorOf(sous)))
                    return true;
            }
        }
    }
    if (objet == d->coquille.searchField && (t == QEvent::FocusIn || t == QEvent::FocusOut)) {
        // While the field has focus, typed letters must stay text: N, for instance, is also the
        // survey key. Losing focus turns the shortcuts back on.
        setGridShortcutsEnabled(t == QEvent::FocusOut);
        return false;
    }
    if (objet == d->coquille.searchField && t == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evenement)->key() == Qt::Key_Escape) {
        if (d->coquille.searchPopup != nullptr) d->coquille.searchPopup->hide();
        // Moving the focus to the toggle makes the field lose it, which enables the grid shortcuts
        // again through the test above.
        if (d->coquille.searchToggle != nullptr) d->coquille.searchToggle->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (objet == d->bibliotheque->grid && t == QEvent::KeyPress) {
        auto* touche = static_cast<QKeyEvent*>(evenement);
        // Tab and Shift+Tab toggle the panel instead of moving the focus. Shift is masked out, so
        // a combination with Ctrl or Alt fails the test and goes to the default handling.
        if ((touche->key() == Qt::Key_Tab || touche->key() == Qt::Key_Backtab) &&
            (touche->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            d->bibliotheque->togglePanel();
            return true;
        }
    }
    return QMainWindow::eventFilter(objet, evenement);
}

// The choice is read from the window's actual state, so full screen entered by another route is
// left here too.
void MainWindow::basculerPleinEcranParLaBarre() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

// ---- glass backdrop of the library



} // namespace vantorel
