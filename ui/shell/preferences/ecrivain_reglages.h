#pragma once
// The settings flush of the interface thread, done on a thread of its own.
//
// A settings object changes the shared in-memory copy of its file at once:
// every reader of the program sees the new values. Only the write to disk
// (a synced temporary file renamed over the old one) is slow; the interface
// hands the object over here instead of letting it flush when destroyed.
// Flushes run one after the other on a thread of the writer's own (never
// queued behind a catalogue write), in the order they were handed over;
// those waiting together are written as one. The program waits for them at
// quit.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QSettings;

namespace vantorel::taches {
class FilNomme;
}

namespace vantorel::preferences {

class EcrivainReglages : public QObject {
    Q_OBJECT
public:
    // The program's one writer, created on first use (interface thread) and
    // never destroyed: the pools are waited for at the program's end.
    static EcrivainReglages& instance();

    // Takes `reglages` (created on the interface thread, its changes made)
    // and flushes it on the writer's thread, after every flush handed before.
    void differer(std::unique_ptr<QSettings> reglages);

    // Waits until every flush handed over so far is on disk (or failed);
    // false when one failed since the last call.
    bool attendre();
    // The same, leaving the failures to be told to attendre(): a settings
    // object opened while changes wait would flush them on its own thread,
    // beside the writer.
    void attendreVide();

    // Flushes that failed since the program started.
    std::uint64_t echecs() const;

signals:
    // A flush failed: the file named is not up to date on disk. Emitted on
    // the interface thread.
    void ecritureEchouee(const QString& fichier);

private:
    EcrivainReglages();
    ~EcrivainReglages() override;
    void boucle();

    mutable std::mutex verrou_;
    std::condition_variable travail_;  // something to flush
    std::condition_variable fin_;      // nothing left to flush
    std::vector<std::unique_ptr<QSettings>> enAttente_;
    bool enCours_ = false;      // a flush is running
    bool echecRecent_ = false;  // since the last attendre()
    std::uint64_t echecs_ = 0;
    std::unique_ptr<taches::FilNomme> fil_;  // last: started once the rest is ready
};

}  // namespace vantorel::preferences
