#pragma once
// The background export queue: one job (photos + export settings) runs at a
// time on 1 to 4 tasks of the export pool (ui/tasks/); jobs handed in meanwhile
// wait, oldest first, and start by themselves when the running one ends.
//
// The queue lives on the UI thread, and every member function is called
// there. Its signals (except lotDemarre, and finished of an empty job) are
// emitted on pool threads; the end-of-job signals are emitted by the job's
// last task while it holds the job's mutex, so every receiver, the queue's
// own slot included, must be connected with queued delivery (the automatic
// connection to an object of the UI thread is). The queue's own slot on
// finished marks it idle; the next waiting job starts from an event that the
// last task posts after finished, so every receiver gets a job's finished
// before the next job's lotDemarre.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "catalog/photo_record.h"
#include "engine/model/cancel_token.h"
#include "export/export_result.h"
#include "export/export_settings.h"
#include "ui/tasks/taches.h"

namespace vantorel {

class Catalog;

namespace exporter::detail {
// A stage callback that calls `emettre` on its first call and on every call
// whose stage differs from the previous one (A, A, B, B, A gives A, B, A).
RappelEtape rappelSansRepetition(std::function<void(Etape)> emettre);
// The failure line of a photo: "<file> : <error>" (a no-break space before
// the colon), "échec inconnu" standing for an empty error.
QString ligneEchecExport(const QString& fichier, const QString& erreur);
}  // namespace exporter::detail

class ExportQueue : public QObject {
    Q_OBJECT

public:
    // A waiting job: copies of the caller's photos, in the caller's order,
    // settings, and the catalogue they come from (may be null).
    struct Job {
        QList<PhotoRecord> photos;
        exporter::ExportSettings settings;
        std::shared_ptr<Catalog> catalogue;
    };

    // The state of one started job, shared by its tasks.
    struct BatchState {
        std::atomic<int> next{0};     // index of the next photo to claim
        std::atomic<int> started{0};  // photos handed to a task so far
        std::atomic<int> active{0};   // tasks not yet finished
        QMutex mutex;                 // guards what follows, and the end-of-job signals
        int exported = 0;
        int skipped = 0;
        QList<QString> errors;        // "file : message", one per failed photo
        QList<QString> outputPaths;   // written files
        QList<QString> warningLines;  // "file : warnings", one per written photo with warnings
    };

    explicit ExportQueue(QObject* parent = nullptr);
    // Raises the running job's cancel flag and returns only when every task
    // of that job has ended; waiting jobs are dropped without a signal.
    ~ExportQueue() override;

    // Idle with nothing waiting: starts the job at once and returns true (an
    // empty list then emits finished(0, 0, {}) at once). Otherwise false: an
    // empty list is ignored, any other is appended to the waiting jobs. With
    // a catalogue (held until the job ends), each photo's keywords are read
    // from it on the task that exports it, unless the settings copy no metadata.
    bool enqueue(const QList<PhotoRecord>& photos, const exporter::ExportSettings& settings,
                 std::shared_ptr<Catalog> catalogue = nullptr);

    // Drops the waiting jobs; when a job runs, raises its cancel flag: its
    // tasks claim no further photo and it still ends with outputsReady and
    // finished.
    void cancel();

    bool isRunning() const { return running_.load(); }
    int pendingCount() const { return int(pending_.size()); }
    // cancel() reached a running job; stays true until the next job starts.
    bool cancelRequested() const { return cancelRequested_.load(); }

    // The number of tasks for a job of `photos` photos under the setting
    // "export/parallelisme": 2 when missing; 1 when not a number or below 1;
    // else the setting, never more than the photos nor 4.
    static int taskCount(int photos);

public slots:
    // Starts the oldest waiting job (after lotDemarre) unless a job runs or nothing waits.
    void demarrerSuivant();

signals:
    void lotDemarre(int total);
    void progress(int done, int total, const QString& currentFile);
    void etapeChangee(const QString& currentFile, int etape);
    void finished(int exported, int skipped, const QList<QString>& errors);
    void outputsReady(const QList<QString>& outputPaths);
    void avertissements(const QList<QString>& lignes);

private:
    void demarrer(Job job);
    void surFinDeLot();

    QList<Job> pending_;
    std::shared_ptr<CancelToken> cancelFlag_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancelRequested_{false};
    // The running job's tasks; last, so that it goes first.
    taches::GroupeTaches taches_{this, taches::Pool::Exports};
};

}  // namespace vantorel
