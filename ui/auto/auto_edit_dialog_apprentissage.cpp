// Learning a style from the "Mode auto" page: the references picked in the
// photo picker or every edited photo of the catalogue, on a worker of its own
// watched by a progress window that stays up until the worker has answered.
#include "ui/auto/auto_edit_dialog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPixmap>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <memory>

#include "auto/auto_edit_worker.h"
#include "auto/vues/autovignettes.h"
#include "auto/vues/selecteur_photos.h"
#include "catalog/catalog.h"
#include "ui/shell/widgets/formulation.h"
#include "ui/shell/widgets/theme.h"
#include "ui/tasks/fil_ouvrier.h"

namespace vantorel {

namespace {

// Limits the thumbnails only. All the chosen references still go to the worker.
constexpr int kVignettesReferencesMax = 6;
// Twice the 72 px width of a cell, so the picture is scaled down to fit, not up.
constexpr int kTailleLectureReference = 144;
const QSize kCaseReference(72, 64);

}  // namespace

// The picker is modal and opens with the photos of the current batch ticked. Refused while a
// learning thread exists, since lancerApprentissage() would turn the choice down anyway.
void AutoEditDialog::nourrir() {
    if (filApprentissage != nullptr) return;
    const std::vector<long long> cochees(lotIds_.begin(), lotIds_.end());
    AutoSelecteurPhotos selecteur(catalog, AutoSelecteurPhotos::Nourrir, cochees, tr("Analyser %1"), this);
    if (selecteur.exec() != QDialog::Accepted) return;
    const std::vector<long long> ids = selecteur.photosCochees();
    // The copy converts between two integer types that are distinct on some platforms, which a
    // vector cannot do implicitly.
    nourrirAvec(std::vector<int64_t>(ids.begin(), ids.end()), selecteur.fichiersCoches());
}

// Replaces the row of reference thumbnails, then starts learning. The row is optional: without it
// learning still starts.
void AutoEditDialog::nourrirAvec(const std::vector<int64_t>& ids, const QStringList& fichiers) {
    if (ids.empty() && fichiers.isEmpty()) return;
    if (rangeeReferences != nullptr && rangeeReferences->layout() != nullptr) {
        QLayout* rangee = rangeeReferences->layout();
        while (QLayoutItem* element = rangee->takeAt(0)) {
            // The stretch at the end of the row has no widget, and deleting the null pointer it
            // returns does nothing.
            delete element->widget();
            delete element;
        }
        // Shared by both loops, catalogue photos first: with 4 of them and 5 files, 4 + 2
        // thumbnails are shown. An id without a record takes no place.
        int montrees = 0;
        if (catalog != nullptr) {
            for (const int64_t id : ids) {
                if (montrees >= kVignettesReferencesMax) break;
                const std::optional<PhotoRecord> photo = catalog->photoById(id);
                if (!photo) continue;
                ajouterVignetteReference(QString::fromStdString(photo->file_path.str()), photo->develop_params.str(),
                                         photo->resources, photo->id);
                ++montrees;
            }
        }
        for (const QString& fichier : fichiers) {
            if (montrees >= kVignettesReferencesMax) break;
            // A file picked outside the catalogue has no stored settings, no resources and no id,
            // so it is read as it stands.
            ajouterVignetteReference(fichier, std::string(), nullptr, -1);
            ++montrees;
        }
        // Added last so the thumbnails stay packed at the start of the row. The clearing above
        // removed the previous one.
        if (auto* horizontale = qobject_cast<QHBoxLayout*>(rangee)) horizontale->addStretch(1);
        rangeeReferences->show();
    }
    lancerApprentissage(true, ids, fichiers);
}

// The cell starts with its failure text, and a null picture simply leaves it there. The read is
// bound to the label itself, and the guard covers a row rebuilt before the picture arrives.
void AutoEditDialog::ajouterVignetteReference(const QString& chemin, const std::string& reglages,
                                              const std::shared_ptr<const resources::CatalogResources>& ressources,
                                              long long id) {
    auto* vignette = new QLabel(rangeeReferences);
    vignette->setFixedSize(kCaseReference);
    vignette->setAlignment(Qt::AlignCenter);
    vignette->setWordWrap(true);
    vignette->setText(tr("Aperçu indisponible"));
    vignette->setToolTip(QFileInfo(chemin).fileName());
    rangeeReferences->layout()->addWidget(vignette);
    const QPointer<QLabel> garde(vignette);
    autovignettes::lancerLecture(
        QPointer<QObject>(vignette), chemin, reglages, kTailleLectureReference,
        [garde](const QImage& image) {
            if (garde.isNull() || image.isNull()) return;
            garde->setPixmap(
                QPixmap::fromImage(image.scaled(kCaseReference, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        },
        ressources, id,
        [garde](const QString& message) {
            if (garde.isNull()) return;
            garde->setPixmap(QPixmap());
            garde->setText(tr("Rendu indisponible"));
            garde->setToolTip(message);
        });
}

// Needs a catalogue because no reference is passed: the worker has to find the edited photos
// itself.
void AutoEditDialog::startLearn() {
    if (catalog == nullptr) return;
    lancerApprentissage(false, {}, {});
}

// Common path of both kinds of learning; depuisReferences picks the worker's job and the texts.
// One learning at a time: a second call returns while filApprentissage is set.
void AutoEditDialog::lancerApprentissage(bool depuisReferences, const std::vector<int64_t>& ids,
                                         const QStringList& fichiers) {
    if (filApprentissage != nullptr) return;
    QObject* contexte = contexteTravaux != nullptr ? contexteTravaux : static_cast<QObject*>(this);

    auto* fenetre = new QProgressDialog(this);
    fenetre->setLabelText(depuisReferences ? tr("Analyse des références…") : tr("Recherche des photos retouchées…"));
    // A 0 to 0 range shows a busy bar until the worker sends a real total.
    fenetre->setRange(0, 0);
    fenetre->setWindowModality(Qt::WindowModal);
    fenetre->setMinimumDuration(0);
    // With either of these left on, reaching the maximum would reset or close the window while the
    // worker is still busy.
    fenetre->setAutoClose(false);
    fenetre->setAutoReset(false);
    auto* annuler = new QPushButton(tr("Annuler"), fenetre);
    annuler->setProperty("arAnnuler", true);
    fenetre->setCancelButton(annuler);
    // Each cancel button the window was given left an Escape shortcut; two
    // of them make Escape ambiguous, so Escape goes through rejected below.
    for (QShortcut* raccourci : fenetre->findChildren<QShortcut*>()) raccourci->setEnabled(false);
    // The window's own link from canceled to cancel would close it at once.
    QObject::disconnect(fenetre, &QProgressDialog::canceled, fenetre, nullptr);
    fenetreApprentissage = fenetre;

    // Shared by the handlers below. Once true, late progress and phase signals no longer overwrite
    // the cancelling text.
    auto annulationDemandee = std::make_shared<bool>(false);
    if (boutonScan != nullptr) boutonScan->setEnabled(false);
    if (boutonNourrir != nullptr) boutonNourrir->setEnabled(false);

    auto* travailleur = new AutoEditWorker(catalogue_);
    if (depuisReferences) {
        travailleur->referenceIds = ids;
        travailleur->referencePaths = fichiers;
    }
    auto* fil = new taches::FilOuvrier(travailleur, QStringLiteral("Apprentissage auto"));
    filApprentissage = fil;
    travailleurApprentissage = travailleur;

    const QPointer<QProgressDialog> garde(fenetre);
    connect(travailleur, &AutoEditWorker::progress, contexte, [garde, annulationDemandee](int fait, int total) {
        if (*annulationDemandee || garde.isNull()) return;
        garde->setMaximum(std::max(total, 0));
        // On a modal progress window setValue() may process pending events, so no code after it
        // should count on garde still being valid.
        garde->setValue(fait);
    });
    connect(travailleur, &AutoEditWorker::phase, contexte, [garde, annulationDemandee](const QString& libelle) {
        if (*annulationDemandee || garde.isNull()) return;
        garde->setLabelText(libelle + QStringLiteral("…"));
        // A new phase has no total yet, so the bar returns to busy until the next progress signal.
        garde->setRange(0, 0);
    });
    // Only asks the worker to stop. The window stays until learnFinished or the end of the thread
    // removes it.
    connect(fenetre, &QProgressDialog::canceled, fenetre, [this, fil, garde, annuler, annulationDemandee] {
        if (*annulationDemandee) return;
        *annulationDemandee = true;
        if (filApprentissage == fil && travailleurApprentissage != nullptr)
            travailleurApprentissage->annule.store(true);
        annuler->setEnabled(false);
        if (!garde.isNull()) garde->setLabelText(tr("Annulation en cours…"));
    });
    // A dialog is hidden before rejected is emitted, so a window closed early is shown again here.
    // Escape has not requested the cancel yet and triggers it through canceled; a second Escape
    // only brings the window back. The arTermine property lets the real end through.
    connect(fenetre, &QDialog::rejected, fenetre, [garde, annulationDemandee] {
        if (garde.isNull() || garde->property("arTermine").toBool()) return;
        if (!*annulationDemandee) emit garde->canceled();
        garde->show();
    });
    // Connected first, so the result is taken in before the link below lets the thread end.
    connect(travailleur, &AutoEditWorker::learnFinished, contexte,
            [this, depuisReferences](bool ok, const QString& message, const QString& profilJson) {
                finApprentissage(depuisReferences, ok, message, profilJson);
            });
    // The job has reported: its thread's loop may end.
    connect(travailleur, &AutoEditWorker::learnFinished, contexte, [this, fil] {
        if (filApprentissage == fil) fil->quitter();
    });
    fil->quandFini(contexte, [this, fil] {
        if (filApprentissage != fil) return;  // let go by arreterFil
        filApprentissage = nullptr;
        travailleurApprentissage = nullptr;
        delete fil;  // the worker with it
        // A worker that ended without its final signal still frees the window.
        if (!fenetreApprentissage.isNull()) {
            fenetreApprentissage->setProperty("arTermine", true);
            fenetreApprentissage->deleteLater();
            fenetreApprentissage.clear();
        }
        refreshScan();
        majEtats();
    });
    // Shown and fully connected before the thread starts, so that no early signal is lost.
    fenetre->show();
    if (depuisReferences)
        fil->demarrer([travailleur] { travailleur->runLearnFromReferences(); });
    else
        fil->demarrer([travailleur] { travailleur->runLearn(); });
}

// Takes in the worker's answer. The current profile is replaced only when the new one has been
// parsed; on a failure, a cancel or unreadable JSON it stays untouched and just the message
// changes.
void AutoEditDialog::finApprentissage(bool depuisReferences, bool ok, const QString& message,
                                      const QString& profilJson) {
    if (!fenetreApprentissage.isNull()) {
        // Set before the window goes, so the rejected handler does not bring it back.
        fenetreApprentissage->setProperty("arTermine", true);
        fenetreApprentissage->reset();
        fenetreApprentissage->hide();
        fenetreApprentissage->deleteLater();
        fenetreApprentissage.clear();
    }
    bool pris = false;
    autoedit::StyleProfile appris;
    if (ok && autoedit::profileFromJson(profilJson.toStdString(), &appris)) {
        // Learning replaces the style, not the user's own choices. Strength, preset and manual
        // targets carry over: a strength of 70 stays 70, while a first profile starts at 100.
        appris.fidelite = profil.palier != 0 ? profil.fidelite : 100.0;
        appris.reglagesBase = profil.reglagesBase;
        appris.apprisLe = QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
        profil = appris;
        profilModifie_ = true;
        refreshFromProfile();
        // A preview on screen was computed from the previous profile.
        invalidatePreview();
        pris = true;
    }
    QString texte = message;
    if (ok && !pris) texte = tr("Profil illisible%1: le profil précédent est conservé.").arg(theme::kNbsp);
    if (pris && profil.reglagesBase.ciblesManuelles)
        texte +=
            tr(" Vos cibles posées à la main restent prioritaires%1: décochez «\u00a0Mes cibles\u00a0» pour utiliser "
               "celles qui viennent d'être apprises.")
                .arg(theme::kNbsp);
    if (libelleStatut != nullptr) {
        libelleStatut->setText(texte);
        poserAideWidget(libelleStatut, QString());
    }
    // Learning from the whole catalogue writes here only on success; learning from references also
    // reports its failures here.
    if ((pris || depuisReferences) && resultatNourrir != nullptr) {
        resultatNourrir->setText(texte);
        resultatNourrir->show();
    }
    // The thread is still registered at this point, so the quandFini callback makes these two
    // calls again after clearing it.
    refreshScan();
    majEtats();
    emit apprentissageTermine(pris);
}

}  // namespace vantorel
