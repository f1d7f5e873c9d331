// Library entry commands: the requests of the grid toolbar and the develop
// view reach the export, and metadata changes reach the XMP sidecars.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"

#include <QEvent>
#include <QInputDialog>
#include <QKeySequence>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QSettings>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/xmp_sync.h"
#include "ui/library/library_model.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/volet_personnes.h"
#include "ui/shell/options_fenetre.h"
#include "ui/shell/service_galerie.h"
#include "ui/shell/service_livre.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The message and action laid over the grid when the people view lists no
// photo. It covers its host and follows the host's size; hidden at first.
class EtatVidePersonnes final : public QWidget {
public:
    // Needs a non-null host, which becomes both parent and watched object. The geometry is set
    // once here because the filter only reacts to later resizes.
    explicit EtatVidePersonnes(QWidget* hote) : QWidget(hote), hote_(hote) {
        setObjectName(QStringLiteral("personnes.etatVide"));
        setAttribute(Qt::WA_TranslucentBackground);
        auto* colonne = new QVBoxLayout(this);
        colonne->setContentsMargins(32, 32, 32, 32);
        colonne->setSpacing(14);
        colonne->addStretch();
        message = new QLabel(this);
        message->setObjectName(QStringLiteral("personnes.etatVide.message"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        // The style is given as a function, not a finished string, so the colour and size tokens
        // are read when it is called. The text is two pixels larger than the small font token.
        theme::reappliquerApparence(message, [] {
            return QStringLiteral("color:%1; font-size:%2px; background:transparent;")
                .arg(theme::detail::gJetons.txtdim.name())
                .arg(theme::detail::gJetons.fontpetite + 2);
        });
        colonne->addWidget(message);
        action = new QPushButton(this);
        action->setObjectName(QStringLiteral("personnes.etatVide.action"));
        action->setCursor(Qt::PointingHandCursor);
        colonne->addWidget(action, 0, Qt::AlignHCenter);
        colonne->addStretch();
        hote_->installEventFilter(this);
        setGeometry(0, 0, hote_->width(), hote_->height());
        hide();
    }
    bool eventFilter(QObject* objet, QEvent* evenement) override {
        // No layout of the host manages this widget, so it has to copy the host's size itself at
        // each resize.
        if (objet == hote_ && evenement->type() == QEvent::Resize) setGeometry(0, 0, hote_->width(), hote_->height());
        // False lets the event go on to the host, which still has its own resize work to do.
        return false;
    }
    QLabel* message = nullptr;
    QPushButton* action = nullptr;

private:
    // Not owned: the host is the Qt parent, and it is the host that deletes this widget.
    QWidget* hote_;
};

}  // namespace

// Connects the library's entry points, testing each part since a window may lack some of them. It
// is meant to run once: a second call would connect the lambdas again, and one click on export
// would then export twice. Services must be in place beforehand, because the export and gallery
// buttons read their presence here.
void MainWindow::brancherEntrees() {
    if (d->bibliotheque->gridToolbar != nullptr)
        connect(d->bibliotheque->gridToolbar, &GridToolbar::exportDemande, this, [this] { d->sorties->exportSelection(); });
    if (d->bibliotheque->gridToolbar != nullptr)  // the export button follows the service
        if (auto* bouton = d->bibliotheque->gridToolbar->findChild<QToolButton*>(QStringLiteral("gridtoolbar.export")))
            bouton->setEnabled(d->services.exportation != nullptr);
    if (d->bibliotheque->galeriesPublieesButton != nullptr) {
        d->bibliotheque->galeriesPublieesButton->setEnabled(d->services.galerie != nullptr);
        connect(d->bibliotheque->galeriesPublieesButton, &QPushButton::clicked, this, &MainWindow::openPublishedSet);
    }
    for (BoutonAuto* bouton : {d->coquille.retoucheAutoTopButton, d->coquille.retoucheAutoButton})
        if (bouton != nullptr) connect(bouton, &QToolButton::clicked, this, &MainWindow::cliquerAuto);
    majBoutonsAuto();

    // Created once, as a child of the grid it covers. majEtatVidePersonnes casts the stored
    // pointer back to this class, so no other type of widget may be put in that field.
    if (d->bibliotheque->etatVidePersonnes == nullptr && d->bibliotheque->grid != nullptr) {
        auto* etat = new EtatVidePersonnes(d->bibliotheque->grid);
        d->bibliotheque->etatVidePersonnes = etat;
        // Photos to analyse: the people analysis; none: the import.
        connect(etat->action, &QPushButton::clicked, this, [this] {
            // Tested at the click, not at the connection, because the catalogue can be closed or
            // replaced in between.
            if (!d->catalog || d->bibliotheque->sourcesPanel == nullptr) return;
            if (d->catalog->photoCount() > 0) {
                if (VoletPersonnes* volet = d->bibliotheque->sourcesPanel->voletPersonnes()) volet->lancerAnalyse();
            } else if (d->coquille.importAction != nullptr && d->coquille.importAction->isEnabled()) {
                d->coquille.importAction->trigger();
            }
            // Refreshed at once, so the message matches what the click has just started or brought
            // in.
            majEtatVidePersonnes();
        });
    }
    if (d->libraryModel != nullptr) {
        // The message depends on the model having no row, so a reset, an insertion and a removal
        // can each change whether it shows.
        connect(d->libraryModel, &QAbstractItemModel::modelReset, this, [this] { majEtatVidePersonnes(); });
        connect(d->libraryModel, &QAbstractItemModel::rowsInserted, this, [this] { majEtatVidePersonnes(); });
        connect(d->libraryModel, &QAbstractItemModel::rowsRemoved, this, [this] { majEtatVidePersonnes(); });
    }
    if (d->bibliotheque->sourcesPanel != nullptr && d->bibliotheque->sourcesPanel->voletPersonnes() != nullptr) {
        VoletPersonnes* volet = d->bibliotheque->sourcesPanel->voletPersonnes();
        volet->setModeleIdentiteImpose(optionsFenetre().modeleIdentitePersonnes);
        // The people panel's signals matter too: an analysis can start, advance or end without the
        // grid's row count changing.
        connect(volet, &VoletPersonnes::personnesRelues, this, [this] { majEtatVidePersonnes(); });
        connect(volet, &VoletPersonnes::progressionAnalyse, this, [this] { majEtatVidePersonnes(); });
        connect(volet, &VoletPersonnes::analyseTerminee, this, [this] { majEtatVidePersonnes(); });
    }
}

// Decides from the present state alone, so it can be called after any change and in any order. The
// overlay needs the people view open, a catalogue, the grid page in front and a model with no row.
// The cases then run in order: no photo at all offers the import, a running analysis shows text
// only, listed people hide the overlay, an available model offers the analysis, and otherwise the
// panel's own message explains what is lacking.
void MainWindow::majEtatVidePersonnes() {
    auto* etat = static_cast<EtatVidePersonnes*>(d->bibliotheque->etatVidePersonnes);
    if (etat == nullptr) return;
    const bool montrer = d->bibliotheque->sourcesPanel != nullptr && d->bibliotheque->sourcesPanel->personnesOuvertes() &&
                         d->catalog && d->pageStack != nullptr && d->pageStack->currentIndex() == PageGrille &&
                         d->libraryModel != nullptr && d->libraryModel->rowCount() == 0;
    // Looked up with its own null test, since this line also runs when the sources panel is
    // absent.
    VoletPersonnes* volet =
        d->bibliotheque->sourcesPanel != nullptr ? d->bibliotheque->sourcesPanel->voletPersonnes() : nullptr;
    if (!montrer) {
        etat->hide();
        return;
    }
    QString texte;
    QString bouton;
    bool actif = true;
    if (d->catalog->photoCount() == 0) {
        texte = tr("Ce catalogue ne contient aucune photo.");
        bouton = tr("Importer des photos");
        // The button triggers the import action, so it is greyed out whenever that action is
        // missing or disabled.
        actif = d->coquille.importAction != nullptr && d->coquille.importAction->isEnabled();
    } else if (volet == nullptr) {
        etat->hide();
        return;
    } else if (volet->analyseEnCours()) {
        texte = tr("Analyse des visages en cours…");
    } else if (!volet->personnesAffichees().isEmpty()) {
        // People are already listed, so the empty grid calls for no analysis and the overlay gives
        // way.
        etat->hide();
        return;
    } else if (volet->modeleDisponible()) {
        texte = volet->indexExiste() ? tr("Aucune personne trouvée pour l'instant.")
                                     : tr("Aucune analyse des visages pour ce catalogue.");
        bouton = tr("Analyser les visages");
    } else {
        texte = volet->messageModele();
    }
    etat->message->setText(texte);
    etat->action->setText(bouton);
    etat->action->setEnabled(actif);
    // Cases that set no button text have nothing to offer: during an analysis only the message is
    // shown, and the button left from an earlier state disappears.
    etat->action->setVisible(!bouton.isEmpty());
    if (QWidget* hote = etat->parentWidget()) etat->setGeometry(0, 0, hote->width(), hote->height());
    etat->show();
    // Raised after showing, so that it lies above the grid's other child widgets.
    etat->raise();
}

// Opens or closes the Auto panel; no Auto processing starts here. Without a catalogue or a library
// model the click only leaves a message in the status line, and without a panel it has no effect.
void MainWindow::cliquerAuto() {
    if (!d->catalog || d->libraryModel == nullptr) {
        d->etat->updateStatus(tr("Auto%1: ouvrez d'abord un catalogue").arg(theme::kNbsp), Ordinaire);
        return;
    }
    if (QDockWidget* panneau = d->modeAuto->dockPanneauAuto) panneau->setVisible(!panneau->isVisible());
}

// Sets the state and help of the Auto buttons from the panel, the catalogue and the worker thread.
// While the thread pointer is set, each pass arms a 120 ms timer that calls this method again; the
// first pass that finds it null drops the "in progress" line and lets the timer rest.
void MainWindow::majBoutonsAuto() {
    const bool enCours = d->autoThread_.fil != nullptr;
    const QString suite = enCours ? QStringLiteral("\n") + tr("Auto en cours…") : QString();
    const QString nomAccessible = tr("Ouvrir ou fermer le panneau Auto");
    // Without the Auto panel the two buttons would open nothing.
    const bool panneau = d->modeAuto->dockPanneauAuto != nullptr;
    const QString sansPanneau = tr("Le panneau Auto n'est pas encore disponible dans cette version.");
    // This button is found by its object name and may not exist. It needs only the panel, whereas
    // the top button below also needs an open catalogue.
    if (auto* bouton = findChild<QToolButton*>(QStringLiteral("retoucheAuto"))) {
        bouton->setAccessibleName(nomAccessible);
        bouton->setEnabled(panneau);
        poserAideWidget(bouton, panneau ? tr("Ouvre ou ferme le panneau Auto. Choisissez un mode puis appliquez-le "
                                             "aux photos visées.") +
                                              suite
                                        : sansPanneau);
    }
    if (d->coquille.retoucheAutoTopButton != nullptr) {
        d->coquille.retoucheAutoTopButton->setAccessibleName(nomAccessible);
        d->coquille.retoucheAutoTopButton->setEnabled(panneau && d->catalog);
        // The first reason that applies wins: no catalogue, then no panel, then a catalogue that
        // takes no writes. The last one changes only the help; the button stays enabled, so the
        // panel can still be opened.
        QString aide;
        if (!d->catalog)
            aide = tr("Ouvrez un catalogue pour utiliser l'Auto.");
        else if (!panneau)
            aide = sansPanneau;
        else if (d->catalog->isReadOnly() || d->catalog->writesSuspended())
            aide = tr("Le catalogue est en lecture seule.");
        else
            aide = tr("Ouvre ou ferme le panneau Auto. Appui long, clic droit ou touche Menu%1: paramètres.")
                       .arg(theme::kNbsp);
        poserAideWidget(d->coquille.retoucheAutoTopButton, aide + suite);
    }
    // Made on the first pass and reused, so repeated calls do not pile up timers. Being
    // single-shot, it stops unless a pass starts it again.
    if (d->modeAuto->minuterieBoutonsAuto == nullptr) {
        d->modeAuto->minuterieBoutonsAuto = new QTimer(this);
        d->modeAuto->minuterieBoutonsAuto->setSingleShot(true);
        d->modeAuto->minuterieBoutonsAuto->setInterval(120);
        connect(d->modeAuto->minuterieBoutonsAuto, &QTimer::timeout, this, &MainWindow::majBoutonsAuto);
    }
    if (enCours) d->modeAuto->minuterieBoutonsAuto->start();
}

// Starts an import only when a catalogue is open, the import service exists, the catalogue accepts
// writes and the request is confirmed, in that order. The user is thus not asked to fill in a
// request that could not be written.
void MainWindow::importFolder() {
    if (!d->catalog) {
        QMessageBox::information(
            this, tr("Import"),
            tr("Créez d'abord un catalogue (%1).").arg(QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText)),
            QMessageBox::Ok);
        return;
    }
    ServiceImport* service = d->services.import.get();
    // The service is tested first, so the read-only message appears only where an import would
    // otherwise have been possible.
    if (service == nullptr || !ensureWritable()) return;
    ImportRequest demande;
    if (service->demander(this, d->catalog, &demande)) d->imports->startImport(demande);
}

// Two or more selected photos make the book; with fewer, the whole current list is used. In a list
// of 40 rows, one selected photo gives 40 photos and two selected give just those two.
void MainWindow::livreSelection() {
    if (!d->catalog || !d->services.livre) return;
    QList<PhotoRecord> photos = d->bibliotheque->selectedRecords();
    if (photos.size() < 2) {
        // A single selected photo is dropped first, because the loop over the rows adds it again
        // and it would appear twice.
        photos.clear();
        if (d->libraryModel != nullptr)
            for (int ligne = 0; ligne < d->libraryModel->rowCount(); ++ligne)
                if (const PhotoRecord* r = d->libraryModel->recordAt(ligne)) photos << *r;
    }
    if (photos.isEmpty()) {
        d->etat->updateStatus(tr("Livre photo\u00a0: aucune photo"), Ordinaire);
        return;
    }
    d->services.livre->ouvrir(this, QString::fromStdString(d->catalog->catalogPath()), photos);
}

void MainWindow::openPublishedSet() {
    if (!d->catalog || !d->services.galerie) return;
    const std::vector<Catalog::PublishedSetRecord> ensembles = d->catalog->listPublishedSets();
    if (ensembles.empty()) {
        d->etat->updateStatus(tr("Aucun ensemble publié pour l'instant"), Ordinaire);
        QMessageBox::information(this, tr("Ensembles publiés"),
                                 tr("Aucune galerie n'a encore été publiée. Publiez une galerie (Photo > Galerie "
                                    "web…)\u00a0: elle apparaîtra ici comme ensemble republiable."),
                                 QMessageBox::Ok);
        return;
    }
    QStringList entrees;
    // An unnamed set is shown by its remote path. One entry is added per set, in the same order,
    // so a position in entrees is also a position in ensembles.
    for (const Catalog::PublishedSetRecord& e : ensembles)
        entrees << QString::fromStdString(e.name.empty() ? e.remotePath : e.name);
    bool choisi = false;
    // The list is not editable, so an accepted text is one of the entries. The dialog returns that
    // text and not its position, which is why it is searched for afterwards.
    const QString texte = QInputDialog::getItem(this, tr("Ensembles publiés"),
                                                tr("Rouvrir un ensemble publié (état et republication)\u00a0:"), entrees, 0,
                                                false, &choisi);
    if (!choisi) return;
    // Two sets of one text: the first listed, the smaller id.
    const qsizetype rang = entrees.indexOf(texte);
    if (rang < 0) return;
    d->services.galerie->rouvrirEnsemble(this, d->catalog.get(), d->ecrivain, ensembles[size_t(rang)].id);
}

// Writes sidecars for the current selection when the setting is on; it counts as off until it has
// been stored.
void MainWindow::maybeAutoWriteXmp() {
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    ecrireSidecarsXmp(d->bibliotheque->selectedRecords());
}

// For changes to known photos, whatever the selection is by now. The records are read again from
// the catalogue, so the sidecars receive its present values, and an id that no longer has a record
// is skipped.
void MainWindow::maybeAutoWriteXmp(const QList<qint64>& ids) {
    if (!d->catalog || ids.isEmpty()) return;
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    QList<PhotoRecord> photos;
    for (qint64 id : ids)
        if (std::optional<PhotoRecord> p = d->catalog->photoById(id)) photos << *p;
    ecrireSidecarsXmp(photos);
}

void MainWindow::ecrireSidecarsXmp(const QList<PhotoRecord>& photos) {
    // Through the window's XMP jobs: those sharing a sidecar run in turn.
    if (!d->catalog || photos.isEmpty()) return;
    d->synchro->writeXmpSidecarsFor(photos);
}

}  // namespace vantorel
