// The parts of the window that the screen review tour reaches.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScrollArea>

#include "ui/library/views/justified_grid_view.h"
#include "ui/publish/albums_panel.h"
#include "ui/shell/dossiers_surveilles.h"
#include "ui/shell/service_auto_edition.h"

namespace vantorel {

// Gives outside code direct pointers to widgets, models and the catalogue held behind the window's
// private side. Nearly all of these methods just read a field at the moment of the call: the
// caller owns nothing, may get null, and should ask again rather than keep a pointer across a
// catalogue switch. The holders themselves, such as d->bibliotheque, are dereferenced untested and
// must exist first.
Catalog* MainWindow::cataloguePourRevue() const { return d->catalog.get(); }
QMenu* MainWindow::menuApparencePourRevue() const { return d->bibliotheque->themeMenu; }
QMenu* MainWindow::menuTriPourRevue() const { return d->bibliotheque->sortMenu; }
SourcesPanel* MainWindow::panneauSourcesPourRevue() const { return d->bibliotheque->sourcesPanel; }
QWidget* MainWindow::popupFiltresPourRevue() const { return d->bibliotheque->filterPopup; }
FilterDrawer* MainWindow::tiroirFiltresPourRevue() const { return d->bibliotheque->filterDrawer; }
QWidget* MainWindow::voletInfosPourRevue() const { return d->bibliotheque->infosPanel; }
QWidget* MainWindow::pageAlbumsPourRevue() const { return d->albumsPanel; }
PanneauAuto* MainWindow::panneauAutoPourRevue() const { return d->modeAuto->panneauAuto; }
JustifiedGridView* MainWindow::grillePourRevue() const { return d->bibliotheque->grid; }

QItemSelectionModel* MainWindow::selectionGrillePourRevue() const {
    return d->bibliotheque->grid != nullptr ? d->bibliotheque->grid->selectionModel() : nullptr;
}

LibraryModel* MainWindow::modelePourRevue() const { return d->libraryModel; }
CommandRegistry* MainWindow::registreCommandesPourRevue() const { return d->commandRegistry; }

// The cast gives null both when the field is null and when it holds an object of another class, so
// one null test covers both.
DossiersSurveilles* MainWindow::dossiersSurveillesPourRevue() const {
    return qobject_cast<DossiersSurveilles*>(d->surveillanceDossiers);
}

// Needs both the service and an open catalogue, otherwise returns null. The page receives the
// shared catalogue handle, not a raw pointer.
QDialog* MainWindow::creerPageAutoPourRevue(int photos) {
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (service == nullptr || !d->catalog) return nullptr;
    return service->creerPage(d->catalog, QString(), photos, this);
}

}  // namespace vantorel
