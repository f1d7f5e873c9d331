// The review views (survey, compare, detail), the welcome views, the metadata
// panel and the map, as the main window connects them.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QScrollArea>
#include <QTimer>

#include "ai/installation/model_installer.h"
#include "auto/vues/panneau_auto.h"
#include "catalog/catalog.h"
#include "ui/library/library_model.h"
#include "ui/library/views/compare_view.h"
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/keywords_panel.h"
#include "ui/library/views/map_dialog.h"
#include "ui/library/views/metadata_panel.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/survey_view.h"
#include "ui/library/views/welcome_view.h"

namespace vantorel {

// Connects the review views, the welcome view and the side panels to the window, and carries
// ratings and flags given in a review to the catalogue. A mark is shown at once as pending,
// written through the catalogue's write queue, then replaced by what the catalogue holds. The
// survey, comparison and detail views are refreshed together, so they agree on a photo whichever
// of them it was marked in. The map and the first-run screen, opened from here too, are modal
// dialogs.
void MainWindow::brancherVuesRevue() {
    connect(d->welcomeView, &WelcomeView::newCatalogRequested, this, &MainWindow::newCatalog);
    connect(d->welcomeView, &WelcomeView::openCatalogRequested, this, &MainWindow::openCatalog);

    connect(d->surveyView, &SurveyView::ratingRequested, this, &MainWindow::noterDepuisRevue);
    connect(d->surveyView, &SurveyView::flagRequested, this, &MainWindow::marquerDepuisRevue);
    connect(d->surveyView, &SurveyView::closed, this, &MainWindow::leaveReviewView);
    connect(d->surveyView, &SurveyView::openInLoupe, this, [this](qint64 id) {
        // The review is left before the row is looked up, and a photo that is not listed in the
        // model opens nothing.
        leaveReviewView();
        const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(id) : -1;
        if (ligne >= 0) d->developpement->showDetailForRow(ligne);
    });
    // A survey opened from the develop page leaves the grid's selection alone.
    connect(d->surveyView, &SurveyView::photoRetiree, this, [this](qint64 id) {
        if (d->coquille.revueDepuisDeveloppement) return;
        // -1 stands for both a missing model and a photo that is not listed, for example one
        // filtered out since; the selection is then left alone.
        const int ligne = d->libraryModel != nullptr ? d->libraryModel->rowForId(id) : -1;
        if (ligne >= 0 && d->bibliotheque->grid != nullptr)
            d->bibliotheque->grid->selectionModel()->select(d->libraryModel->index(ligne),
                                                           QItemSelectionModel::Deselect);
    });
    // The comparison and the detail are two instances of one class and share these connections.
    // Moving from photo to photo is connected for the detail alone.
    for (CompareView* vue : {d->compareView, d->detailView}) {
        connect(vue, &CompareView::ratingRequested, this, &MainWindow::noterDepuisRevue);
        connect(vue, &CompareView::flagRequested, this, &MainWindow::marquerDepuisRevue);
        connect(vue, &CompareView::closed, this, &MainWindow::leaveReviewView);
    }
    connect(d->detailView, &CompareView::navigationDemandee, this, &MainWindow::ouvrirConsultation);

    connect(d->bibliotheque->metadataPanel, &MetadataPanel::statusMessage, this,
            [this](const QString& texte) { d->etat->updateStatus(texte); });
    if (d->bibliotheque->grid != nullptr && d->bibliotheque->grid->selectionModel() != nullptr)
        connect(d->bibliotheque->grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { d->bibliotheque->suivreSelectionInfos(); });
    if (d->bibliotheque->infosPanel != nullptr) d->bibliotheque->infosPanel->installEventFilter(this);
    // A row read again (rating, flag, label, undo) is the summary's photo
    // read again; thumbnails name their roles and change nothing there.
    if (d->libraryModel != nullptr)
        connect(d->libraryModel, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& haut, const QModelIndex& bas, const QList<int>& roles) {
                    // By Qt's convention an empty role list means that everything in the rows may
                    // have changed.
                    if (roles.isEmpty()) d->bibliotheque->suivreLignesInfos(haut.row(), bas.row());
                });

    // The rest concerns the keywords panel alone, so connections that do not depend on it belong
    // above this return.
    if (d->bibliotheque->keywordsPanel == nullptr) return;
    connect(d->bibliotheque->keywordsPanel, &KeywordsPanel::keywordsChanged, this, [this] {
        // A keyword change can alter which photos match the current filters, so they are applied
        // again before the optional XMP write.
        d->bibliotheque->applyFilters();
        maybeAutoWriteXmp();
    });
    connect(d->bibliotheque->keywordsPanel, &KeywordsPanel::statusMessage, this,
            [this](const QString& texte) { d->etat->updateStatus(texte, Ordinaire); });
}



void MainWindow::actualiserVuesRevue(qint64 photoId) {
    if (!d->catalog) return;
    // Read from the catalogue rather than from the model, so it also works for a photo the current
    // list does not contain. If the photo is gone, the views keep what they show.
    const std::optional<PhotoRecord> r = d->catalog->photoById(photoId);
    if (!r) return;
    d->surveyView->updatePhoto(*r);
    d->compareView->updatePhoto(*r);
    d->detailView->updatePhoto(*r);
}

// The views show the mark at once; once the write ended they are given the
// photo as the catalogue holds it, so a refused write shows the unchanged
// value.
void MainWindow::marquerDansRevue(GenreLot genre, qint64 photoId, const std::string& valeur, const QString& echec) {
    if (!d->catalog || photoId < 0) return;
    // Shows the new value as pending and returns a ticket, which the completion handler below
    // gives back. With a stored rating of 3 and a 5 given, the views show 5 at once; if the write
    // is refused they return to 3.
    const std::uint64_t enAttente = d->bibliotheque->montrerMarques(genre, {{photoId, valeur}});
    if (d->libraryModel != nullptr)
        if (const PhotoRecord* r = d->libraryModel->recordAt(d->libraryModel->rowForId(photoId))) {
            d->surveyView->updatePhoto(*r);
            d->compareView->updatePhoto(*r);
            d->detailView->updatePhoto(*r);
        }
    // Shared by the two functions below: the write fills it and the completion reads it. It stays
    // empty if the photo can no longer be read.
    auto stockee = std::make_shared<std::optional<PhotoRecord>>();
    if (genre == GenreLot::Drapeau) d->relisterApresEcritures = true;
    ecrireAuCatalogue(
        [genre, photoId, valeur, stockee](Catalog& c) {
            // Anything other than a rating is treated as a flag, so a new kind of mark would need
            // its own case here. The value is the decimal text made by the two callers below,
            // which std::stoi reads back. The photo is read again in the same job, whether or not
            // the write succeeded.
            const bool ecrit = genre == GenreLot::Note ? c.setRating(photoId, std::stoi(valeur))
                                                       : c.setFlag(photoId, std::stoi(valeur));
            *stockee = c.photoById(photoId);
            // An empty string means success; any other text reaches the completion handler as a
            // refusal.
            return ecrit ? std::string() : std::string("refusée");
        },
        [this, genre, photoId, stockee, echec, enAttente](const QString& refus) {
            // The pending mark is released first, on success and on refusal alike, so that it does
            // not cover the stored value shown further down.
            d->bibliotheque->lacherMarques(enAttente);
            if (!refus.isEmpty()) d->etat->updateStatus(echec, Important);
            if (!*stockee) return;
            // The automatic panel's choices are refreshed only when a flag was really stored;
            // ratings do not concern it.
            if (genre == GenreLot::Drapeau && refus.isEmpty() && d->modeAuto->panneauAuto != nullptr)
                d->modeAuto->panneauAuto->actualiserChoixRevue();
            const PhotoRecord& r = **stockee;
            // The value comes from the photo read back, not from the one requested, which is what
            // undoes the display after a refusal.
            d->bibliotheque->afficherMarque(genre, photoId, genre == GenreLot::Note ? std::to_string(r.rating) : std::to_string(r.flag));
            d->surveyView->updatePhoto(r);
            d->compareView->updatePhoto(r);
            d->detailView->updatePhoto(r);
        });
}

void MainWindow::noterDepuisRevue(qint64 photoId, int note) {
    marquerDansRevue(GenreLot::Note, photoId, std::to_string(note), tr("Note non enregistrée"));
}

void MainWindow::marquerDepuisRevue(qint64 photoId, int drapeau) {
    marquerDansRevue(GenreLot::Drapeau, photoId, std::to_string(drapeau), tr("Drapeau non enregistré"));
    // Comes after the marking because that call sets the request to list again; ratings make no
    // such request.
    relisterSiEcrit();
}

// Works on the selected photos: no selection ends it silently, while a selection without any
// position is explained in the status bar.
void MainWindow::ouvrirCarte() {
    const QList<PhotoRecord> records = d->bibliotheque->selectedRecords();
    if (records.isEmpty()) return;
    // The pins are collected before the dialog is built, so an empty map is never opened.
    const QList<MapDialog::Pin> pins = collectMapPins(d->catalog.get(), records);
    if (pins.isEmpty()) {
        d->etat->updateStatus(tr("Carte : aucune photo géolocalisée dans la sélection (synchronisez une trace GPX d'abord)"));
        return;
    }
    MapDialog carte(pins, this);
    carte.exec();
}

// Shows the first-run screen or schedules the background installation, not both in one call: the
// branch with the screen returns before the timer is set. The timer is tied to the window, so
// closing it within the two seconds cancels the start.
void MainWindow::proposerAccueil() {
    if (EcranAccueil::aProposer()) {
        EcranAccueil accueil(this);
        accueil.exec();
        return;
    }
    // The chosen models install in the background once the window has settled.
    QTimer::singleShot(2000, this, [] { ServiceInstallation::instance()->demarrer(QString(), {}); });
}

}  // namespace vantorel
