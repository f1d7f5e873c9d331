// Auto-mode batches: the worker on its thread with its progress dialog, the
// end with its report, the return to the settings from before, the release
// of the job, and the Auto applied to the selection.
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_p.h"
#include "ui/shell/controleur_espace_mode_auto.h"

#include "auto/auto_edit_worker.h"
#include "catalog/catalog.h"
#include "engine/model/file_access.h"
#include "metadata/formulation_comptes.h"
#include "ui/library/library_model.h"
#include "ui/library/views/sources_panel.h"
#include "ui/shell/progression_annulable.h"
#include "ui/shell/widgets/bouton_auto.h"
#include "ui/shell/widgets/theme.h"

#include <QFile>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <mutex>
#include <utility>

namespace vantorel {

// Runs auto-edit jobs on a worker thread, shows their progress in a window-modal dialog, and ends
// them with a status text. A batch also ends with a report, from which the user can ask for a
// second job that puts the earlier settings back. Both kinds start in the same order: dialog,
// worker and its fields, commencer, connections, and demarrer last, so that no signal is missed.
// d->autoThread_ holds the current job and a pointer to its cancel flag, while FinModeAuto carries
// a batch's results from the worker's signals to the end handler.
ControleurEspaceModeAuto::ControleurEspaceModeAuto(MainWindow& fenetre, MainWindow::Private& prive) : fenetre_(&fenetre), d(&prive) {}

namespace {

// What one batch leaves for its end: the lists of ecrituresFaites, and what
// the worker's thread reads of the batch's catalogue for the report, so that
// the interface thread never lists the whole catalogue.
struct FinModeAuto {
    // These three lists are filled and read on the window's thread, so they stay outside the
    // mutex. They are passed on together if the user asks for the earlier settings back.
    QList<qint64> ids;
    QList<QString> avant;
    QList<QString> ecrits;
    // Guards the four fields below, written on the worker's thread and read on the window's.
    std::mutex verrou;
    QList<QString> chemins;
    QList<QString> reglages;
    // Shared and const, so the report receives the whole listing without copying it.
    std::shared_ptr<const std::vector<PhotoRecord>> photos;
    bool couleurPosee = false;  // the flagged photos carry the batch's colour label
};

} // namespace

bool ControleurEspaceModeAuto::photoDeveloppementOuverte() const {
    // The order matters: cibleDeveloppement is tested before it is called, and only once the
    // develop view is shown.
    return d->menus->developpementAffiche() && d->developpement->cibleDeveloppement &&
           d->developpement->cibleDeveloppement->photoOuverte();
}

bool ControleurEspaceModeAuto::autoEcrivable() const { return d->catalog && !d->catalog->refuseIfReadOnly(); }

namespace {

// The largest style profile read.
constexpr std::size_t kProfilStyleOctetsMax = std::size_t(4) << 20;

}  // namespace

QString ControleurEspaceModeAuto::lireProfilStyle() const {
    const QString chemin = d->bibliotheque->styleProfilePath();
    std::string texte;
    // No path, and any read result other than ok, both give an empty string, so the caller cannot
    // tell a missing profile from an unreadable one. The cap of 4 << 20 is 4,194,304 bytes.
    if (chemin.isEmpty() || engine::lireFichierRegulier(QFile::encodeName(chemin).toStdString(), kProfilStyleOctetsMax,
                                                         texte) != engine::LectureFichier::ok)
        return QString();
    return QString::fromUtf8(texte.data(), qsizetype(texte.size()));
}

QProgressDialog* ControleurEspaceModeAuto::creerProgressionModeAuto(const QString& libelle, int n) {
    auto* dialogue = new QProgressDialog(libelle, tr("Annuler"), 0, n, fenetre_);
    dialogue->setObjectName(QStringLiteral("modeAutoProgression"));
    dialogue->setWindowModality(Qt::WindowModal);
    // Zero removes Qt's default wait of a few seconds, so short jobs show their dialog too.
    dialogue->setMinimumDuration(0);
    // Left on, auto close and auto reset would end the dialog as soon as the value reached the
    // maximum, while the worker may still have labels to set and records to list.
    dialogue->setAutoClose(false);
    dialogue->setAutoReset(false);
    poserBoutonAnnulerProgression(dialogue);
    progressionModeAuto = dialogue;
    QObject::connect(dialogue, &QObject::destroyed, fenetre_, [this, dialogue] {
        // A finished dialog goes through deleteLater and may die after the next one is registered.
        // If A is destroyed while the member already points to B, the comparison keeps B. The
        // captured pointer is only compared, never dereferenced.
        if (progressionModeAuto == dialogue) progressionModeAuto = nullptr;
    });
    return dialogue;
}

void ControleurEspaceModeAuto::lancerLotModeAuto(const std::vector<int64_t>& ids, const QString& profilJson, bool includeEdited,
                                   const QString& libelleCouleur, bool baseSeule, const ReglagesAuto* reglages) {
    ServiceAutoEdition* service = d->services.autoEdition.get();
    // All the refusals come before the dialog is created, so a refused call leaves nothing on
    // screen.
    if (ids.empty() || !d->catalog || service == nullptr || fenetre_->modeAutoEnCours()) return;
    const int n = int(ids.size());
    const QString libelle = (reglages != nullptr ? tr("Auto sur %1…") : tr("Retouche auto de %1…"))
                                .arg(compteEtNom(n, tr("photo")));
    QProgressDialog* dialogue = creerProgressionModeAuto(libelle, n);

    // The job keeps the catalogue it starts on: it writes, labels and reports
    // there even when the window has moved to another one meanwhile.
    const std::shared_ptr<Catalog> source = d->catalog;
    AutoEditWorker* ouvrier = service->creerOuvrier(source);
    // The fields are filled while the thread has not started, so they need no lock. They must not
    // be changed from here once demarrer has run.
    ouvrier->profileJson = profilJson;
    ouvrier->ids = ids;
    ouvrier->includeEdited = includeEdited;
    ouvrier->baseOnly = baseSeule;
    ouvrier->avecReglagesAuto = reglages != nullptr;
    // Copied because the pointer belongs to the caller: appliquerAutoALaSelection passes the
    // address of a local that is gone long before the job ends. The flag above tells the worker
    // whether the copy means anything.
    if (reglages != nullptr) ouvrier->reglagesAuto = *reglages;
    taches::FilOuvrier& fil = d->autoThread_.commencer(ouvrier, QStringLiteral("auto"));
    // Points into the worker itself. The dialog's cancel handler goes through this pointer, so it
    // must be set for each new job.
    d->autoThread_.annulation = &ouvrier->annule;
    fenetre_->majBoutonsAuto();

    // Shared by the handlers below, which run at different times and on two threads; the last one
    // released frees it.
    auto fin = std::make_shared<FinModeAuto>();
    QPointer<QProgressDialog> garde(dialogue);
    brancherProgressionModeAuto(ouvrier, dialogue);
    QObject::connect(ouvrier, &AutoEditWorker::ecrituresFaites, fenetre_,
            [fin](const QList<qlonglong>& i, const QStringList& a, const QStringList& e) {
                fin->ids = i;
                fin->avant = a;
                fin->ecrits = e;
            });
    // On the worker's thread, before the end handler's call is posted: the
    // colour label on the flagged photos, then what the report shows of
    // them and the catalogue's records. The window waits on none of it.
    QObject::connect(
        ouvrier, &AutoEditWorker::applyFinished, ouvrier,
        [fin, source, libelleCouleur](int, int, int, const QList<qlonglong>& signales) {
            bool couleur = false;
            // With no label asked for or no photo flagged, the catalogue is not written and
            // couleur stays false.
            if (!libelleCouleur.isEmpty() && !signales.isEmpty()) {
                const std::vector<int64_t> marques(signales.begin(), signales.end());
                couleur = source->setColorLabelOfPhotos(marques, libelleCouleur.toStdString());
            }
            QList<QString> chemins, reglagesSignales;
            // Both lists get one entry per flagged id, even if the photo is gone: for three ids
            // with the second missing, the paths are a, empty, c. Skipping it would shift the
            // entries after it.
            for (qlonglong id : signales) {
                const std::optional<PhotoRecord> r = source->photoById(id);
                chemins << (r ? QString::fromStdString(r->file_path) : QString());
                reglagesSignales << (r ? QString::fromStdString(r->develop_params.str()) : QStringLiteral("{}"));
            }
            auto photos = std::make_shared<const std::vector<PhotoRecord>>(source->listPhotos(PhotoFilter()));
            // Taken only after the slow catalogue reads, so the window's thread never waits on
            // them, just on four moves.
            std::lock_guard<std::mutex> verrou(fin->verrou);
            fin->chemins = std::move(chemins);
            fin->reglages = std::move(reglagesSignales);
            fin->photos = std::move(photos);
            fin->couleurPosee = couleur;
        },
        Qt::DirectConnection);
    QObject::connect(ouvrier, &AutoEditWorker::applyFinished, fenetre_,
            [this, garde, fin, source, libelleCouleur, ids](int appliquees, int ignorees, int illisibles,
                                                             const QList<qlonglong>& /*signales*/,
                                                             const QStringList& noms,
                                                             const QStringList& raisons, bool annule) {
                // The guard is null if the dialog was destroyed first; the rest of the end still
                // runs.
                if (garde) {
                    garde->reset();
                    garde->deleteLater();
                }
                // Ids have a meaning only in their own catalogue, so the lists are refreshed only
                // if the window still shows the one the job wrote to. The status and the report
                // come in either case.
                const bool ici = source == d->catalog;
                bool couleurPosee = false;
                {
                    std::lock_guard<std::mutex> verrou(fin->verrou);
                    couleurPosee = fin->couleurPosee;
                }
                // The report names the label only when it was really set on the flagged photos.
                const QString couleur = couleurPosee ? libelleCouleur : QString();
                if (appliquees > 0 && ici) d->lots->finDeLotDeveloppement(ids);
                QString texte = tr("Retouche auto\u00a0: %1 %2")
                                    .arg(compteEtNom(appliquees, tr("photo")),
                                         accorderAdjectif(appliquees, tr("réglée")));
                if (!noms.isEmpty()) texte += tr(", %1 à vérifier").arg(noms.size());
                d->etat->updateStatus(texte, Ordinaire);

                // Fetched again rather than captured, since this runs long after the start.
                // Without the service the status text above is still shown and only the report is
                // dropped.
                ServiceAutoEdition* service = d->services.autoEdition.get();
                if (service == nullptr) return;
                RapportModeAuto rapport;
                rapport.ecrites = appliquees;
                rapport.ignorees = ignorees;
                rapport.illisibles = illisibles;
                rapport.nomsSignales = noms;
                rapport.raisonsSignalees = raisons;
                rapport.annule = annule;
                rapport.libelleCouleur = couleur;
                {
                    // The lock ends with this block, before exec, so it is not held while the
                    // report is open.
                    std::lock_guard<std::mutex> verrou(fin->verrou);
                    rapport.cheminsSignales = fin->chemins;
                    rapport.reglagesSignales = fin->reglages;
                    rapport.photos = fin->photos;
                }
                // The report's callback only notes the request. The return starts after exec has
                // come back, not from inside the open report.
                auto retourDemande = std::make_shared<bool>(false);
                QDialog* dialogueRapport = service->creerRapport(rapport, fenetre_, [retourDemande] { *retourDemande = true; });
                if (dialogueRapport == nullptr) return;
                // The report deletes itself when closed, so it must not be used after exec.
                dialogueRapport->setAttribute(Qt::WA_DeleteOnClose);
                dialogueRapport->exec();
                // Uses source and not d->catalog: events were handled during exec, and the window
                // may have opened another catalogue.
                if (*retourDemande) lancerRetourModeAutoSur(source, fin->ids, fin->avant, fin->ecrits);
            });
    // Quit from the window's thread, behind the calls the job posted to it.
    QObject::connect(ouvrier, &AutoEditWorker::applyFinished, d->autoThread_.suivi.get(), [f = &fil] { f->quitter(); });
    brancherFinModeAuto();
    fil.demarrer([ouvrier] { ouvrier->runApply(); });
}

void ControleurEspaceModeAuto::lancerRetourModeAuto(const QList<qint64>& ids, const QList<QString>& avant,
                                      const QList<QString>& ecrits) {
    // Acts on the catalogue open now; a null one is turned away by the callee.
    lancerRetourModeAutoSur(d->catalog, ids, avant, ecrits);
}

void ControleurEspaceModeAuto::brancherProgressionModeAuto(AutoEditWorker* ouvrier, QProgressDialog* dialogue) {
    QPointer<QProgressDialog> garde(dialogue);
    QObject::connect(ouvrier, &AutoEditWorker::phase, fenetre_, [garde](const QString& nom) {
        if (garde) garde->setLabelText(nom + QStringLiteral("…"));
    });
    QObject::connect(ouvrier, &AutoEditWorker::progress, fenetre_, [garde](int fait, int total) {
        if (!garde) return;
        // The maximum is set before the value so that the value falls in range. A negative total
        // becomes 0, which Qt shows as a busy indicator.
        garde->setMaximum(std::max(total, 0));
        // On a modal dialog setValue processes pending events, so other handlers can run inside
        // this call. Nothing is done with the dialog after it.
        garde->setValue(fait);
    });
    QObject::connect(dialogue, &QProgressDialog::canceled, fenetre_, [this] {
        // Cancelling only raises the flag. The dialog stays until the worker's finished signal,
        // which also reports what was done before the stop.
        if (d->autoThread_.annulation != nullptr) d->autoThread_.annulation->store(true);
    });
}

void ControleurEspaceModeAuto::lancerRetourModeAutoSur(std::shared_ptr<Catalog> cible, const QList<qint64>& ids,
                                         const QList<QString>& avant, const QList<QString>& ecrits) {
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (ids.isEmpty() || !cible || service == nullptr) return;
    // autoThread_ holds one job at a time, so one still running is let go first, where
    // lancerLotModeAuto would refuse to start.
    if (fenetre_->modeAutoEnCours()) libererModeAutoMaintenant();
    QProgressDialog* dialogue = creerProgressionModeAuto(tr("Retour aux réglages d'avant…"), int(ids.size()));

    AutoEditWorker* ouvrier = service->creerOuvrier(cible);
    ouvrier->restoreIds = ids;
    ouvrier->restoreAvant = avant;
    ouvrier->restoreEcrits = ecrits;
    taches::FilOuvrier& fil = d->autoThread_.commencer(ouvrier, QStringLiteral("auto"));
    d->autoThread_.annulation = &ouvrier->annule;
    fenetre_->majBoutonsAuto();

    QPointer<QProgressDialog> garde(dialogue);
    brancherProgressionModeAuto(ouvrier, dialogue);
    // Copied because the handler runs later and ids is only a reference to the caller's list.
    const std::vector<int64_t> liste(ids.begin(), ids.end());
    QObject::connect(ouvrier, &AutoEditWorker::restoreFinished, fenetre_,
            [this, garde, cible, liste](int restaurees, int modifiees, int echecs, bool annule) {
                if (garde) {
                    garde->reset();
                    garde->deleteLater();
                }
                // The same test as at the end of a batch: refreshed only if something was restored
                // and the window still shows that catalogue.
                if (restaurees > 0 && cible == d->catalog) d->lots->finDeLotDeveloppement(liste);
                QString texte = tr("Retouche auto%1: %2 %3 à leurs réglages d'avant")
                                    .arg(theme::kNbsp, compteEtNom(restaurees, tr("photo")),
                                         accorderAdjectif(restaurees, tr("revenue")));
                if (modifiees == 1)
                    texte += tr(", 1 retouchée depuis, laissée telle quelle");
                else if (modifiees > 1)
                    texte += tr(", %1 retouchées depuis, laissées telles quelles").arg(modifiees);
                if (echecs > 0)
                    texte += tr(", %1 d'écriture (catalogue verrouillé ou disque plein%2?)")
                                 .arg(compteEtNom(echecs, tr("échec")), theme::kNbsp);
                if (annule) texte += tr(", retour annulé");
                d->etat->updateStatus(texte, Ordinaire);
            });
    QObject::connect(ouvrier, &AutoEditWorker::restoreFinished, d->autoThread_.suivi.get(), [f = &fil] { f->quitter(); });
    brancherFinModeAuto();
    fil.demarrer([ouvrier] { ouvrier->runRestore(); });
}

void ControleurEspaceModeAuto::brancherFinModeAuto() {
    // The notice of a job let go is dropped with it: it never frees the current one.
    d->autoThread_.fil->quandFini(d->autoThread_.suivi.get(), [this] {
        // The job is closed before the buttons are updated, so that they reflect the state without
        // it.
        d->autoThread_.finir();
        fenetre_->majBoutonsAuto();
    });
}

void ControleurEspaceModeAuto::libererModeAutoMaintenant() {
    // With no job there is nothing to release and the buttons are left alone.
    if (d->autoThread_.fil == nullptr) return;
    d->autoThread_.liberer();
    fenetre_->majBoutonsAuto();
}

void ControleurEspaceModeAuto::appliquerAutoALaSelection() {
    if (!d->catalog || !fenetre_->ensureWritable() || d->libraryModel == nullptr) return;
    ServiceAutoEdition* service = d->services.autoEdition.get();
    if (service == nullptr) return;
    std::vector<int64_t> ids;
    for (const PhotoRecord& r : d->bibliotheque->selectedRecords()) ids.push_back(r.id);
    if (ids.empty()) {
        d->etat->updateStatus(tr("Auto%1: aucune photo sélectionnée").arg(theme::kNbsp), Ordinaire);
        return;
    }
    // lancerLotModeAuto would refuse without a word here; this test comes first so that the user
    // is told why nothing starts.
    if (fenetre_->modeAutoEnCours()) {
        d->etat->updateStatus(tr("Retouche auto déjà en cours…"), Ordinaire);
        return;
    }
    const ReglagesAuto reglages = service->lirePour(QString::fromStdString(d->catalog->catalogPath()));
    // No style profile and no colour label, photos already edited included, and not limited to the
    // base. The non-null settings also select the "Auto sur" wording of the dialog.
    lancerLotModeAuto(ids, QString(), true, QString(), false, &reglages);
}


} // namespace vantorel
