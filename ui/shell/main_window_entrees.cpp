// Library entry commands: the requests of the grid toolbar and the develop
// view reach the export, and metadata changes reach the XMP sidecars.
#include "ui/shell/main_window.h"

#include <QEvent>
#include <QFuture>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QSettings>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "catalog/catalog.h"
#include "metadata/formulation_comptes.h"
#include "metadata/xmp_sync.h"
#include "ui/develop/develop_view.h"
#include "ui/library/library_model.h"
#include "ui/library/views/grid_toolbar.h"
#include "ui/library/views/justified_grid_view.h"
#include "ui/library/views/sources_panel.h"
#include "ui/library/views/volet_personnes.h"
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
        if (objet == hote_ && evenement->type() == QEvent::Resize) setGeometry(0, 0, hote_->width(), hote_->height());
        return false;
    }
    QLabel* message = nullptr;
    QPushButton* action = nullptr;

private:
    QWidget* hote_;
};

}  // namespace

void MainWindow::brancherEntrees() {
    if (gridToolbar != nullptr) connect(gridToolbar, &GridToolbar::exportDemande, this, &MainWindow::exportSelection);
    poserServiceExport(serviceExport);  // the export buttons follow the service
    if (developView != nullptr) {
        connect(developView, &DevelopView::exportNumeriqueDemande, this, &MainWindow::exportSelection);
        connect(developView, &DevelopView::exportAgrandissementDemande, this,
                [this] { exporterPhotos(selectedRecords(), true); });
    }
    if (developView != nullptr) connect(developView, &DevelopView::livrePhotoDemande, this, &MainWindow::livreSelection);
    if (galeriesPublieesButton != nullptr) {
        galeriesPublieesButton->setEnabled(serviceGalerie != nullptr);
        connect(galeriesPublieesButton, &QPushButton::clicked, this, &MainWindow::openPublishedSet);
    }
    for (BoutonAuto* bouton : {retoucheAutoTopButton, retoucheAutoButton})
        if (bouton != nullptr) connect(bouton, &QToolButton::clicked, this, &MainWindow::cliquerAuto);
    majBoutonsAuto();

    if (etatVidePersonnes == nullptr && grid != nullptr) {
        auto* etat = new EtatVidePersonnes(grid);
        etatVidePersonnes = etat;
        // Photos to analyse: the people analysis, which this build does not
        // have; none: the import.
        connect(etat->action, &QPushButton::clicked, this, [this] {
            if (!catalog || sourcesPanel == nullptr) return;
            if (catalog->photoCount() == 0 && importAction != nullptr && importAction->isEnabled()) importAction->trigger();
            majEtatVidePersonnes();
        });
    }
    if (libraryModel != nullptr) {
        connect(libraryModel, &QAbstractItemModel::modelReset, this, [this] { majEtatVidePersonnes(); });
        connect(libraryModel, &QAbstractItemModel::rowsInserted, this, [this] { majEtatVidePersonnes(); });
        connect(libraryModel, &QAbstractItemModel::rowsRemoved, this, [this] { majEtatVidePersonnes(); });
    }
    if (sourcesPanel != nullptr && sourcesPanel->voletPersonnes() != nullptr)
        connect(sourcesPanel->voletPersonnes(), &VoletPersonnes::personnesRelues, this,
                [this] { majEtatVidePersonnes(); });
}

void MainWindow::majEtatVidePersonnes() {
    auto* etat = static_cast<EtatVidePersonnes*>(etatVidePersonnes);
    if (etat == nullptr) return;
    const bool montrer = sourcesPanel != nullptr && sourcesPanel->personnesOuvertes() && catalog &&
                         pageStack != nullptr && pageStack->currentIndex() == PageGrille && libraryModel != nullptr &&
                         libraryModel->rowCount() == 0;
    VoletPersonnes* volet = sourcesPanel != nullptr ? sourcesPanel->voletPersonnes() : nullptr;
    if (!montrer || (volet != nullptr && !volet->personnesAffichees().isEmpty())) {
        etat->hide();
        return;
    }
    QString texte;
    QString bouton;
    bool actif = true;
    if (catalog->photoCount() == 0) {
        texte = tr("Ce catalogue ne contient aucune photo.");
        bouton = tr("Importer des photos");
        actif = importAction != nullptr && importAction->isEnabled();
    } else if (volet != nullptr) {
        // The face model is not part of this build: the panel's own word.
        if (auto* mot = volet->findChild<QLabel*>(QStringLiteral("volet.personnes.vide"))) texte = mot->text();
    }
    etat->message->setText(texte);
    etat->action->setText(bouton);
    etat->action->setEnabled(actif);
    etat->action->setVisible(!bouton.isEmpty());
    if (QWidget* hote = etat->parentWidget()) etat->setGeometry(0, 0, hote->width(), hote->height());
    etat->show();
    etat->raise();
}

void MainWindow::cliquerAuto() {
    if (!catalog || libraryModel == nullptr) {
        updateStatus(tr("Auto%1: ouvrez d'abord un catalogue").arg(theme::kNbsp), Ordinaire);
        return;
    }
    // The Auto panel is not part of this build: nothing to show or hide.
}

void MainWindow::majBoutonsAuto() {
    const bool enCours = autoThread_.thread != nullptr;
    const QString suite = enCours ? QStringLiteral("\n") + tr("Auto en cours…") : QString();
    const QString nomAccessible = tr("Ouvrir ou fermer le panneau Auto");
    if (auto* bouton = findChild<QToolButton*>(QStringLiteral("retoucheAuto"))) {
        bouton->setAccessibleName(nomAccessible);
        poserAideWidget(bouton, tr("Ouvre ou ferme le panneau Auto. Choisissez un mode puis appliquez-le aux photos "
                                   "visées.") +
                                    suite);
    }
    if (retoucheAutoTopButton != nullptr) {
        retoucheAutoTopButton->setAccessibleName(nomAccessible);
        QString aide;
        if (!catalog)
            aide = tr("Ouvrez un catalogue pour utiliser l'Auto.");
        else if (catalog->isReadOnly() || catalog->writesSuspended())
            aide = tr("Le catalogue est en lecture seule.");
        else
            aide = tr("Ouvre ou ferme le panneau Auto. Appui long, clic droit ou touche Menu%1: paramètres.")
                       .arg(theme::kNbsp);
        poserAideWidget(retoucheAutoTopButton, aide + suite);
    }
    if (minuterieBoutonsAuto == nullptr) {
        minuterieBoutonsAuto = new QTimer(this);
        minuterieBoutonsAuto->setSingleShot(true);
        minuterieBoutonsAuto->setInterval(120);
        connect(minuterieBoutonsAuto, &QTimer::timeout, this, &MainWindow::majBoutonsAuto);
    }
    if (enCours) minuterieBoutonsAuto->start();
}

void MainWindow::importFolder() {
    if (!catalog) {
        QMessageBox::information(
            this, tr("Import"),
            tr("Créez d'abord un catalogue (%1).").arg(QKeySequence(QKeySequence::New).toString(QKeySequence::NativeText)),
            QMessageBox::Ok);
        return;
    }
    ServiceImport* service = serviceImport();
    if (service == nullptr || !ensureWritable()) return;
    ImportRequest demande;
    if (service->demander(this, catalog, &demande)) startImport(demande);
}

void MainWindow::poserServiceLivre(std::shared_ptr<ServiceLivrePhoto> service) {
    serviceLivre = std::move(service);
    if (livreAction != nullptr) livreAction->setEnabled(serviceLivre != nullptr);
}

void MainWindow::livreSelection() {
    if (!catalog || !serviceLivre) return;
    QList<PhotoRecord> photos = selectedRecords();
    if (photos.size() < 2) {
        photos.clear();
        if (libraryModel != nullptr)
            for (int ligne = 0; ligne < libraryModel->rowCount(); ++ligne)
                if (const PhotoRecord* r = libraryModel->recordAt(ligne)) photos << *r;
    }
    if (photos.isEmpty()) {
        updateStatus(tr("Livre photo : aucune photo"), Ordinaire);
        return;
    }
    serviceLivre->ouvrir(this, QString::fromStdString(catalog->catalogPath()), photos);
}

void MainWindow::poserServiceGalerie(std::shared_ptr<ServiceGalerie> service) {
    serviceGalerie = std::move(service);
    if (ensemblePublieAction != nullptr) ensemblePublieAction->setEnabled(serviceGalerie != nullptr);
    if (galeriesPublieesButton != nullptr) galeriesPublieesButton->setEnabled(serviceGalerie != nullptr);
}

void MainWindow::openPublishedSet() {
    if (!catalog || !serviceGalerie) return;
    const std::vector<Catalog::PublishedSetRecord> ensembles = catalog->listPublishedSets();
    if (ensembles.empty()) {
        updateStatus(tr("Aucun ensemble publié pour l'instant"), Ordinaire);
        QMessageBox::information(this, tr("Ensembles publiés"),
                                 tr("Aucune galerie n'a encore été publiée. Publiez une galerie (Photo > Galerie "
                                    "web…) : elle apparaîtra ici comme ensemble republiable."),
                                 QMessageBox::Ok);
        return;
    }
    QStringList entrees;
    for (const Catalog::PublishedSetRecord& e : ensembles)
        entrees << QString::fromStdString(e.name.empty() ? e.remotePath : e.name);
    bool choisi = false;
    const QString texte = QInputDialog::getItem(this, tr("Ensembles publiés"),
                                                tr("Rouvrir un ensemble publié (état et republication) :"), entrees, 0,
                                                false, &choisi);
    if (!choisi) return;
    // Two sets of one text: the first listed, the smaller id.
    const qsizetype rang = entrees.indexOf(texte);
    if (rang < 0) return;
    serviceGalerie->rouvrirEnsemble(this, catalog.get(), ensembles[size_t(rang)].id);
}

void MainWindow::maybeAutoWriteXmp() {
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    ecrireSidecarsXmp(selectedRecords());
}

void MainWindow::maybeAutoWriteXmp(const QList<qint64>& ids) {
    if (!catalog || ids.isEmpty()) return;
    if (!QSettings().value(QStringLiteral("xmp/ecritureAuto"), false).toBool()) return;
    QList<PhotoRecord> photos;
    for (qint64 id : ids)
        if (std::optional<PhotoRecord> p = catalog->photoById(id)) photos << *p;
    ecrireSidecarsXmp(photos);
}

void MainWindow::ecrireSidecarsXmp(const QList<PhotoRecord>& photos) {
    if (!catalog || photos.isEmpty()) return;
    updateStatus(tr("Écriture de %1 XMP…").arg(compteEtNom(int(photos.size()), tr("sidecar"))), Ordinaire);
    // The task keeps the catalogue it started with, even across a switch.
    std::shared_ptr<Catalog> catalogue = catalog;
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [catalogue, photos] { return XmpSync::writeSidecars(*catalogue, photos); })
        .then(this, [this](const XmpSync::WriteReport& r) {
            updateStatus(tr("Sidecars XMP : %1 %2, %3 %4")
                             .arg(QString::number(r.written), accorderAdjectif(r.written, tr("écrit")),
                                  QString::number(r.unchanged), accorderAdjectif(r.unchanged, tr("inchangé"))),
                         Ordinaire);
            if (!r.errors.isEmpty())
                QMessageBox::warning(this, tr("Erreurs d'écriture XMP"), r.errors.mid(0, 10).join(QLatin1Char('\n')));
        });
}

}  // namespace vantorel
