// The live interface-language switch: the process-wide hook, the refusal
// test, and the replacement of the running window by one built in the new
// language, carrying what the user was looking at.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include "catalog/catalog.h"
#include "catalog/photo_filter.h"
#include "export/export_queue.h"
#include "ui/develop/develop_session.h"
#include "ui/library/library_model.h"
#include "ui/library/restriction_volet.h"
#include "ui/library/views/filter_drawer.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/shell/seconde_fenetre.h"
#include "ui/shell/widgets/langue.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace vantorel {

// Rebuilds the main window in another language while the program runs. A request is refused with a
// reason, or goes through a hook that waits one event-loop turn, closes open dialogs and pop-ups
// step by step, then swaps the window inside the owner's unique_ptr. The view is captured as photo
// ids and plain values, since the old window's rows and widgets do not survive it, and the open
// catalogue travels as a shared handle. The new window restores in two phases: source and criteria
// first, then selection, scroll position and space once the awaited listing has come in.
struct MainWindow::FiltreBascule {
    FilterDrawer::Filter criteres;
    RestrictionVolet restriction;
};

namespace {

// Turns of the event loop left to modal dialogs and pop-ups to close.
constexpr int kEssaisBascule = 20;

}  // namespace

// The hook keeps the raw pointer to the owning unique_ptr, so that unique_ptr must outlive the
// hook; calling this with null clears the hook before the owner goes.
void MainWindow::brancherBasculeLangue(std::unique_ptr<MainWindow>* porteur) {
    if (porteur == nullptr) {
        langue::gesteBascule() = {};
        return;
    }
    langue::gesteBascule() = [porteur](const QString& code) {
        // Never inside the caller's stack: its dialog or menu is gone by then.
        QTimer::singleShot(0, QCoreApplication::instance(), [porteur, code] { etapeBascule(porteur, code, 0); });
    };
}

void MainWindow::etapeBascule(std::unique_ptr<MainWindow>* porteur, const QString& code, int essai) {
    // Tested again on each turn, and the hook first: once it has been cleared, a step still queued
    // stops here without dereferencing the owner.
    if (!langue::gesteBascule() || porteur == nullptr || !*porteur) return;
    // Attempts 0 to 19 may each close one widget; attempt 20 skips this block and lets
    // basculerLangue refuse if a modal dialog is still open. With an obstacle nothing is closed,
    // and basculerLangue reports the reason.
    if ((*porteur)->obstacleBascule().isEmpty() && essai < kEssaisBascule) {
        // A modal dialog or a pop-up menu runs its own loop, maybe inside a
        // handler of the window: it is closed, and the switch waits for that
        // loop to return before the window goes.
        QWidget* ouvert = QApplication::activeModalWidget();
        // A modal dialog comes before a pop-up, so one widget is closed per turn.
        if (ouvert == nullptr) ouvert = QApplication::activePopupWidget();
        if (ouvert != nullptr) {
            if (auto* dialogue = qobject_cast<QDialog*>(ouvert))
                dialogue->reject();
            else
                ouvert->close();
            // The timer's context is the application, not the window, because the step must not
            // depend on the window it may replace.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [porteur, code, essai] { etapeBascule(porteur, code, essai + 1); });
            return;
        }
    }
    basculerLangue(*porteur, code);
}

// An empty string means the switch may go ahead. The text is put between parentheses in the status
// messages, so it stays a short clause without a capital.
QString MainWindow::obstacleBascule() const {
    const bool travail = importEnCours() || d->lotThread_.fil != nullptr || d->lrcatThread_.fil != nullptr ||
                         d->doublonsThread_.fil != nullptr || d->autoThread_.fil != nullptr ||
                         d->sorties->preparationEditionExterne ||
                         (d->sorties->exportQueue != nullptr && d->sorties->exportQueue->isRunning()) ||
                         !d->tachesFenetre.vide();
    if (travail) return tr("un import, un lot, un export ou une sauvegarde est en cours");
    if (d->catalog && d->catalog->refuseIfReadOnly()) return tr("le catalogue est ouvert en lecture seule");
    return QString();
}

MainWindow::EtatBascule MainWindow::etatPourBascule() const {
    EtatBascule etat;
    if (d->catalog) etat.cheminCatalogue = QString::fromStdString(d->catalog->catalogPath());
    if (d->pageStack != nullptr) {
        // Codes read back by reprendreApresListe: 1 develop, 2 detail, 3 compare, 4 survey. It
        // does nothing for 5 (home) and 0 (other pages), which leaves the page reached by the
        // adoption.
        switch (d->pageStack->currentIndex()) {
        case PageDeveloppement:
            etat.espace = 1;
            if (const DevelopSession* session = d->sessionDeveloppement())
                etat.photoDeveloppement = session->idPhoto().value_or(-1);
            break;
        case PageDetail: etat.espace = 2; break;
        case PageComparaison: etat.espace = 3; break;
        case PageEnquete: etat.espace = 4; break;
        case PageAccueil: etat.espace = 5; break;
        default: etat.espace = 0; break;
        }
    }
    if (d->bibliotheque->grid != nullptr && d->libraryModel != nullptr) {
        if (QItemSelectionModel* choix = d->bibliotheque->grid->selectionModel()) {
            // Photo ids are kept instead of rows: the new window lists the library afresh, and a
            // row number could then point at another photo.
            const QModelIndexList indexes = choix->selectedIndexes();
            etat.selection.reserve(indexes.size());
            for (const QModelIndex& i : indexes)
                if (const PhotoRecord* r = d->libraryModel->recordAt(i.row())) etat.selection << r->id;
            const QModelIndex courant = choix->currentIndex();
            if (courant.isValid())
                if (const PhotoRecord* r = d->libraryModel->recordAt(courant.row())) etat.photoCourante = r->id;
        }
        etat.defilement = d->bibliotheque->grid->verticalScrollBar()->value();
        etat.grilleAvecInfos = d->bibliotheque->grid->disposition() == JustifiedGridView::Disposition::Carree;
    }
    etat.collection = d->bibliotheque->source.collection();
    etat.texteCollection = d->bibliotheque->source.dossier();
    if (d->coquille.searchField != nullptr) etat.recherche = d->coquille.searchField->text();
    etat.secondeFenetreOuverte = d->secondeFenetre != nullptr && d->secondeFenetre->isVisible();
    etat.espaceTravail = d->menus->captureLayout();
    // Without both the drawer and a restriction, filtre stays null and the restoration leaves the
    // new window's criteria alone. The shared const copy makes duplicating the state cheap.
    if (d->bibliotheque->filterDrawer != nullptr && d->bibliotheque->restrictionVolet)
        etat.filtre = std::make_shared<const FiltreBascule>(
            FiltreBascule{d->bibliotheque->filterDrawer->filter(), *d->bibliotheque->restrictionVolet});
    return etat;
}

void MainWindow::restaurerApresBascule(const EtatBascule& etat) {
    d->menus->applyLayout(etat.espaceTravail);
    // The open handle is reused only when it belongs to the recorded path; otherwise the catalogue
    // is opened again by its path.
    const bool repris = !etat.cheminCatalogue.isEmpty() && etat.catalogueOuvert &&
                        QString::fromStdString(etat.catalogueOuvert->catalogPath()) == etat.cheminCatalogue;
    if (repris)
        adoptCatalog(etat.catalogueOuvert, etat.cheminCatalogue);
    else if (etat.cheminCatalogue.isEmpty() || !openCatalogPath(etat.cheminCatalogue)) {
        d->etat->updateStatus(tr("Langue de l'interface changée"));
        return;
    }
    // What the adoption's listing, still running, asked for.
    const bool parTiroir = d->bibliotheque->filterDrawer != nullptr && d->sourceListe != nullptr &&
                           d->sourceListe->tiroir() == d->bibliotheque->filterDrawer;
    const PhotoFilter listeAdoption =
        parTiroir ? d->bibliotheque->filterDrawer->photoFilter(d->bibliotheque->baseFilter()) : PhotoFilter();
    // Set after the adoption, which resets the collection to -1 and the folder to empty. The
    // adoption's criteria were read just above, before this changes them.
    d->bibliotheque->source.setCollection(etat.collection);
    d->bibliotheque->source.setDossier(etat.texteCollection);
    if (d->coquille.searchField != nullptr) {
        // Filling in the text must not set off the field's own search signals; the listing is
        // requested once, further down.
        const QSignalBlocker bloque(d->coquille.searchField);
        d->coquille.searchField->setText(etat.recherche);
    }
    if (etat.filtre) {
        if (d->bibliotheque->filterDrawer != nullptr) d->bibliotheque->filterDrawer->setFilter(etat.filtre->criteres);
        if (!d->bibliotheque->restrictionVolet) d->bibliotheque->restrictionVolet = std::make_unique<RestrictionVolet>();
        *d->bibliotheque->restrictionVolet = etat.filtre->restriction;
    }
    if (d->bibliotheque->grid != nullptr)
        d->bibliotheque->grid->setDisposition(etat.grilleAvecInfos ? JustifiedGridView::Disposition::Carree
                                                                  : JustifiedGridView::Disposition::Photo);
    // The callback outlives this call, so it captures a copy and not the reference received.
    EtatBascule suite = etat;
    suite.catalogueOuvert.reset();  // the window holds it now
    // Installed after adoptCatalog, which clears this callback, and before a listing is requested
    // or awaited.
    d->bibliotheque->rappelApresListe = [this, suite] { reprendreApresListe(suite); };
    if (d->sourceListe == nullptr) {
        // With no list source no listing will arrive, so the second phase runs at once. The
        // exchange empties the member first, so the callback cannot run a second time.
        std::exchange(d->bibliotheque->rappelApresListe, {})();
        return;
    }
    // The drawer lists one request at a time: when the adoption's listing
    // already lists the recorded source and criteria, it is the one awaited
    // (a second would only start once the first has ended).
    if (parTiroir && d->sourceListe->enCours() > 0 && !d->bibliotheque->filterDrawer->visualActive() &&
        listeAdoption == d->bibliotheque->filterDrawer->photoFilter(d->bibliotheque->baseFilter()))
        d->bibliotheque->generationAttendue = d->sourceListe->generation();
    else
        d->bibliotheque->generationAttendue = d->sourceListe->requestList(d->bibliotheque->baseFilter());
}

void MainWindow::reprendreApresListe(const EtatBascule& etat) {
    // Another catalogue may have been opened before the listing came in; the recorded ids would
    // then name unrelated photos.
    if (!d->catalog || QString::fromStdString(d->catalog->catalogPath()) != etat.cheminCatalogue) return;
    if (d->bibliotheque->grid != nullptr && d->libraryModel != nullptr &&
        d->bibliotheque->grid->selectionModel() != nullptr) {
        QItemSelectionModel* choix = d->bibliotheque->grid->selectionModel();
        choix->select(d->bibliotheque->selectionDesIds(etat.selection), QItemSelectionModel::ClearAndSelect);
        const int courante = etat.photoCourante >= 0 ? d->libraryModel->rowForId(etat.photoCourante) : -1;
        // NoUpdate moves the current item without touching the selection just restored. A photo
        // that is no longer listed gives -1 and is skipped.
        if (courante >= 0) choix->setCurrentIndex(d->libraryModel->index(courante), QItemSelectionModel::NoUpdate);
        // Comes after the current item, because a view may scroll to show a new current item.
        d->bibliotheque->grid->verticalScrollBar()->setValue(etat.defilement);
    }
    const auto ligneDe = [this](qint64 id) {
        return id >= 0 && d->libraryModel != nullptr ? d->libraryModel->rowForId(id) : -1;
    };
    switch (etat.espace) {
    case 1:
        if (const int ligne = ligneDe(etat.photoDeveloppement); ligne >= 0) d->developpement->showDetailForRow(ligne);
        break;
    case 2:
        // ouvrirConsultation(0) opens the grid's current row, so it is called only if the photo
        // made current above is still listed.
        if (ligneDe(etat.photoCourante) >= 0) ouvrirConsultation(0);
        break;
    // Compare and survey read the restored selection and accept entry from the grid page, where
    // adoptCatalog left the window. If too few photos remain, they show their hint and stay on the
    // grid.
    case 3: enterCompare(false); break;
    case 4: enterSurvey(false); break;
    default: break;
    }
    if (etat.secondeFenetreOuverte && d->menus->secondeFenetreAction != nullptr)
        d->menus->secondeFenetreAction->setChecked(true);
    d->etat->updateStatus(tr("Langue de l'interface changée"));
    surPageChangee();  // the grid toolbar follows the page shown
}

// On refusal it returns false, leaves the window in place and gives the reason to raison when that
// is not null. On success the unique_ptr holds a different window, so earlier pointers to the old
// one are dangling.
bool MainWindow::basculerLangue(std::unique_ptr<MainWindow>& fenetre, const QString& code, QString* raison) {
    if (!fenetre) return false;
    QString motif = fenetre->obstacleBascule();
    if (motif.isEmpty() && QApplication::activeModalWidget() != nullptr) motif = tr("un dialogue est ouvert");
    if (!motif.isEmpty()) {
        if (raison != nullptr) *raison = motif;
        fenetre->zoneEtat().updateStatus(tr("La langue changera au prochain lancement (%1)").arg(motif));
        return false;
    }
    // Menus can be nested, and closing the innermost exposes its parent: three open levels take
    // three passes and the fourth stops. The bound of 8 prevents an endless loop on a pop-up that
    // will not close.
    for (int i = 0; i < 8; ++i) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) break;
        popup->close();
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialogue = qobject_cast<QDialog*>(w); dialogue != nullptr && dialogue->isVisible()) dialogue->reject();

    EtatBascule etat = fenetre->etatPourBascule();
    // This extra holder keeps the catalogue open while the old window is destroyed, so the new one
    // can adopt it without reopening.
    etat.catalogueOuvert = fenetre->d->catalog;
    const QRect place = fenetre->geometry();
    const bool placeNormale =
        !(fenetre->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    // Deleted after the state was captured, since its visibility is part of that state. The member
    // is cleared first so that nothing reaches it during the deletion.
    if (SecondeFenetre* seconde = fenetre->d->secondeFenetre.data()) {
        fenetre->d->secondeFenetre = nullptr;
        seconde->hide();
        delete seconde;
    }
    const bool quitterAvecLaDerniere = QGuiApplication::quitOnLastWindowClosed();
    // Between the old window and the new one none is visible, and Qt could otherwise take that for
    // the end of the application. The former setting is put back after show().
    QGuiApplication::setQuitOnLastWindowClosed(false);
    Services services = fenetre->d->services;  // the new window gets the same
    {
        // The old window is destroyed at the end of this block, before the language is installed.
        // Until the new one is built the caller's pointer is null.
        std::unique_ptr<MainWindow> ancienne = std::move(fenetre);
        ancienne->d->enBascule = true;  // no closing backup
        ancienne->hide();
    }
    // Must come before the construction, where texts are translated as widgets are created.
    langue::installer(code);
    fenetre = std::make_unique<MainWindow>(std::move(services));
    fenetre->restaurerApresBascule(etat);
    etat.catalogueOuvert.reset();
    // A geometry restored before the first show may land a title bar lower:
    // the new window takes the old one's place exactly.
    if (placeNormale) fenetre->setGeometry(place);
    fenetre->show();
    fenetre->raise();
    fenetre->activateWindow();
    QGuiApplication::setQuitOnLastWindowClosed(quitterAvecLaDerniere);
    return true;
}

void MainWindow::demanderLangue(const QString& code) {
    const QString motif = obstacleBascule();
    if (!motif.isEmpty()) {
        d->etat->updateStatus(tr("La langue changera au prochain lancement (%1)").arg(motif));
        return;
    }
    // The hook defers the work, so this window is still alive when the call returns; false means
    // that no live switch was started.
    if (!langue::demanderBascule(code)) d->etat->updateStatus(tr("La langue changera au prochain lancement"));
}

}  // namespace vantorel
