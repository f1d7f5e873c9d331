#pragma once
// The duplicate search of a catalogue: hashes the master photos that have no
// hash yet, stores each hash with the photo's blur variance, then groups
// every hashed master (groupDuplicates, capture times at most 3 s apart).
// Runs on a thread of its own.

#include "auto/duplicate_groups.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vantorel {

class Catalog;

// The picture the search hashes from a photo file: a camera RAW's embedded
// preview, any other file through Qt's readers (format from the content),
// upright, read reduced to a long side of about 256 pixels (JPEG: by its DCT
// scaling). Null when the file is missing, not a regular file, larger than
// 2 GiB, undecodable, or announces more than 2^28 pixels. Any thread.
QImage imageAEmpreinter(const std::string& chemin);

class DuplicateFinder : public QObject {
    Q_OBJECT

public:
    // Keeps the catalogue handle until it is deleted; the threshold is
    // clamped to 0..64.
    DuplicateFinder(std::shared_ptr<Catalog> catalog, int hammingThreshold, QObject* parent = nullptr);

    int hammingThreshold() const { return seuil_; }
    // Stops the search before its next photo; any thread.
    void cancel() { annule_.store(true); }
    // Also stops when `drapeau` is raised: a flag of the caller's that lives
    // as long as the search.
    void suivreAnnulation(const std::atomic<bool>& drapeau) { externe_ = &drapeau; }

public slots:
    // The whole search, once, on the finder's thread; always ends with
    // finished.
    void run();

signals:
    // done counts the photos examined, from 1, total those that needed a
    // hash; every 8 photos and at the last.
    void progress(int done, int total);
    // hashed: the photos whose hash this run stored. A write the catalogue
    // refused (read-only, import in progress) ends the search: no group,
    // and its message in erreur (empty otherwise). After a cancellation the
    // list is empty.
    void finished(const std::vector<DuplicateGroup>& groups, int hashed, const QString& erreur);

private:
    bool annule() const { return annule_.load() || (externe_ != nullptr && externe_->load()); }

    std::shared_ptr<Catalog> catalog_;
    int seuil_;
    std::atomic<bool> annule_{false};
    const std::atomic<bool>* externe_ = nullptr;
};

}  // namespace vantorel
