#include "export/export_queue.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSettings>

#include <algorithm>

#include "catalog/catalog.h"
#include "export/export_photo.h"

namespace vantorel {

namespace {

// One shared copy of a job's photos, settings and catalogue, whatever its task count.
struct FileLot {
    QList<PhotoRecord> photos;
    exporter::ExportSettings settings;
    std::shared_ptr<Catalog> catalogue;
};

QString fileNomPhoto(const PhotoRecord& photo) {
    const std::string& nom = photo.file_name.empty() ? photo.file_path : photo.file_name;
    const QString texte = QString::fromUtf8(nom.data(), qsizetype(nom.size()));
    return photo.file_name.empty() ? QFileInfo(texte).fileName() : texte;
}

// One task of a job: claims photos from the shared index until none is left
// or the job is cancelled; the last task to end reports the job's end.
void fileTache(ExportQueue* queue, std::shared_ptr<const FileLot> lot, std::shared_ptr<const CancelToken> annulation,
               std::shared_ptr<ExportQueue::BatchState> etat) {
    const int total = int(lot->photos.size());
    for (int i = etat->next.fetch_add(1); i < total; i = etat->next.fetch_add(1)) {
        if (annulation->cancelled()) break;
        const PhotoRecord& photo = lot->photos[i];
        const QString fichier = fileNomPhoto(photo);
        const int done = etat->started.fetch_add(1);
        emit queue->progress(done, total, fichier);
        const exporter::RappelEtape rappel = exporter::detail::rappelSansRepetition(
            [queue, &fichier](exporter::Etape etape) { emit queue->etapeChangee(fichier, int(etape)); });
        exporter::ExportResult r;
        try {
            if (lot->catalogue && lot->settings.metadata != 0 && photo.id >= 0) {
                PhotoRecord avecMots = photo;
                avecMots.keyword_paths = lot->catalogue->keywordPathsForPhoto(photo.id);
                r = exporter::exportPhoto(avecMots, lot->settings, annulation.get(), &rappel);
            } else {
                r = exporter::exportPhoto(photo, lot->settings, annulation.get(), &rappel);
            }
        } catch (...) {
            // An export that throws (out of memory) fails alone; the job goes on.
            r = exporter::ExportResult();
        }
        if (annulation->cancelled() && !r.ok) continue;
        const QMutexLocker verrou(&etat->mutex);
        if (r.ok && r.skipped) {
            ++etat->skipped;
        } else if (r.ok) {
            ++etat->exported;
            etat->outputPaths.append(r.outputPath);
            if (!r.warnings.isEmpty())
                etat->warningLines.append(fichier + QChar(0x00A0) + QStringLiteral(": ") + r.warnings);
        } else {
            etat->errors.append(exporter::detail::ligneEchecExport(fichier, r.error));
        }
    }
    if (etat->active.fetch_sub(1) != 1) return;
    // Held while emitting: every receiver gets these through queued delivery.
    const QMutexLocker verrou(&etat->mutex);
    emit queue->progress(etat->exported + etat->skipped + int(etat->errors.size()), total, QString());
    emit queue->outputsReady(etat->outputPaths);
    if (!etat->warningLines.isEmpty()) emit queue->avertissements(etat->warningLines);
    emit queue->finished(etat->exported, etat->skipped, etat->errors);
    // The next job starts from an event posted only now, behind the finished
    // event of every receiver: none sees the next job begin before this one ends.
    QMetaObject::invokeMethod(queue, &ExportQueue::demarrerSuivant, Qt::QueuedConnection);
}

}  // namespace

namespace exporter::detail {

RappelEtape rappelSansRepetition(std::function<void(Etape)> emettre) {
    auto dernier = std::make_shared<std::atomic<int>>(-1);
    return [dernier, emettre = std::move(emettre)](Etape etape) {
        if (dernier->exchange(int(etape)) != int(etape)) emettre(etape);
    };
}

QString ligneEchecExport(const QString& fichier, const QString& erreur) {
    const QString raison = erreur.isEmpty() ? ExportQueue::tr("échec inconnu") : erreur;
    return ExportQueue::tr("%1\u00a0: %2").arg(fichier, raison);
}

}  // namespace exporter::detail

ExportQueue::ExportQueue(QObject* parent) : QObject(parent) {
    connect(this, &ExportQueue::finished, this, &ExportQueue::surFinDeLot);
}

ExportQueue::~ExportQueue() {
    pending_.clear();
    if (cancelFlag_) cancelFlag_->cancel();
    // The tasks emit through this object: none outlives its body.
    taches_.attendre();
}

int ExportQueue::taskCount(int photos) {
    const QVariant valeur = QSettings().value(QStringLiteral("export/parallelisme"));
    int n = 2;
    if (valeur.isValid()) {
        bool nombre = false;
        const int lu = valeur.toInt(&nombre);
        n = nombre && lu >= 1 ? lu : 1;
    }
    return std::max(1, std::min({n, photos, 4}));
}

bool ExportQueue::enqueue(const QList<PhotoRecord>& photos, const exporter::ExportSettings& settings,
                          std::shared_ptr<Catalog> catalogue) {
    if (!running_.load() && pending_.isEmpty()) {
        demarrer(Job{photos, settings, std::move(catalogue)});
        return true;
    }
    if (!photos.isEmpty()) pending_.append(Job{photos, settings, std::move(catalogue)});
    return false;
}

void ExportQueue::demarrer(Job job) {
    if (job.photos.isEmpty()) {
        emit finished(0, 0, {});
        return;
    }
    cancelFlag_ = std::make_shared<CancelToken>();
    cancelRequested_.store(false);
    running_.store(true);
    const int taches = taskCount(int(job.photos.size()));
    const auto lot =
        std::make_shared<const FileLot>(FileLot{std::move(job.photos), std::move(job.settings), std::move(job.catalogue)});
    const auto etat = std::make_shared<BatchState>();
    etat->active.store(taches);
    const std::shared_ptr<const CancelToken> annulation = cancelFlag_;
    // The job's own flag stops them (cancel()): they still end, and the last
    // one reports the job's end.
    for (int k = 0; k < taches; ++k)
        taches_.lancer([this, lot, annulation, etat](const CancelToken&) { fileTache(this, lot, annulation, etat); });
}

void ExportQueue::demarrerSuivant() {
    if (running_.load() || pending_.isEmpty()) return;
    Job job = pending_.takeFirst();
    emit lotDemarre(int(job.photos.size()));
    demarrer(std::move(job));
}

void ExportQueue::cancel() {
    pending_.clear();
    if (!running_.load()) return;
    cancelRequested_.store(true);
    if (cancelFlag_) cancelFlag_->cancel();
}

void ExportQueue::surFinDeLot() { running_.store(false); }

}  // namespace vantorel
