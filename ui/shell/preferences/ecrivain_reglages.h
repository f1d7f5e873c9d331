#pragma once
// The settings flush of the interface thread, done on the writes' pool.
//
// A settings object changes the shared in-memory copy of its file at once:
// every reader of the program sees the new values. Only the write to disk
// (a synced temporary file renamed over the old one) is slow; the interface
// hands the object over here instead of letting it flush when destroyed.
// Flushes run one after the other on the writes' pool, in the order they
// were handed over; those waiting together are written as one. The program
// waits for them at quit.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QSettings;

namespace vantorel::preferences {

class EcrivainReglages : public QObject {
    Q_OBJECT
public:
    // The program's one writer, created on first use (interface thread) and
    // never destroyed: the pools are waited for at the program's end.
    static EcrivainReglages& instance();

    // Takes `reglages` (created on the interface thread, its changes made)
    // and flushes it on the writes' pool, after every flush handed before.
    void differer(std::unique_ptr<QSettings> reglages);

    // Waits until every flush handed over so far is on disk (or failed);
    // false when one failed since the last call. Not from the writes' pool.
    bool attendre();

    // Flushes that failed since the program started.
    std::uint64_t echecs() const;

signals:
    // A flush failed: the file named is not up to date on disk. Emitted on
    // the interface thread.
    void ecritureEchouee(const QString& fichier);

private:
    EcrivainReglages();
    void vider();

    mutable std::mutex verrou_;
    std::condition_variable fin_;
    std::vector<std::unique_ptr<QSettings>> enAttente_;
    bool enCours_ = false;      // a flush is queued on the pool or running
    bool echecRecent_ = false;  // since the last attendre()
    std::uint64_t echecs_ = 0;
};

}  // namespace vantorel::preferences
