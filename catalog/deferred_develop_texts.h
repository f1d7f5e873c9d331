#pragma once
// Internal: the catalogue's side of the develop texts its listings owe (see
// develop_text.h) and of the writes its listings follow (listing_reuse.h). Only the catalogue's own .cpp files include this header.
//
// Locks, always taken in this order: access_ (the catalogue pointer), the
// catalogue's mutex, registry_ (the live batches). A text is read under the
// first and the catalogue's read lock (its mutex, or its reads' own
// connection while a write holds it); a write runs under its mutex and, through
// the temporary triggers installed on its connection, keeps the old text of
// the rows it changes or deletes for every live batch before the change.
// The same object counts the photos rows each write touches, for the
// listings that take over an earlier one's records; changesLock_ is taken
// last and alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalog/develop_text_batch.h"
#include "catalog/listing_reuse.h"

struct sqlite3;
struct sqlite3_value;

namespace vantorel {

class Catalog;
struct PhotoFilter;

namespace detail {

class DeferredDevelopTexts final : public DevelopTextSource,
                                   public std::enable_shared_from_this<DeferredDevelopTexts> {
public:
    explicit DeferredDevelopTexts(Catalog* catalog) : catalog_(catalog) {}

    // A new batch for the listed photos, registered. Caller holds the
    // catalogue's mutex.
    DevelopTextBatch* newBatch(std::vector<std::int64_t> ids);
    // True once the old texts are kept on every write of this connection
    // (installs the triggers on first call). Caller holds the catalogue's mutex.
    bool guardWrites(sqlite3* db);
    // Reads every text still owed. Caller holds the catalogue's mutex.
    void settleAll();
    // The catalogue goes away: settles what is owed and forgets it.
    void detach();

    void load(DevelopTextBatch& batch, std::uint32_t index) override;
    void forget(DevelopTextBatch* batch) noexcept override;

    // The triggers' function: the row's stored text is about to change or go.
    void keepOld(std::int64_t photoId, sqlite3_value* storedText);

    // The photos rows changed through this connection, for the listings that
    // take over an earlier one's records (listing_reuse.h). The mark of a
    // listing read now, zero when the changes cannot be followed (sets the
    // connection's update hook on first call; a commit by another
    // connection, seen in PRAGMA data_version, starts a new epoch). Caller
    // holds the mutex.
    ListingMark markChanges(sqlite3* db);
    // The ids changed since `mark` (a mark of the current epoch), appended to
    // `ids`; false when the mark is of another epoch. Caller holds the mutex.
    bool changedSince(const ListingMark& mark, std::vector<std::int64_t>& ids);
    // The update hook's call: the row of this id was written.
    void noteChange(std::int64_t photoId);
    // The content was replaced (a restore): no earlier mark holds.
    void forgetChanges();

    // Catalog::listPhotos and listPhotosAfter (catalog_queries.cpp).
    static std::vector<PhotoRecord> list(const Catalog& catalog, const PhotoFilter& filter,
                                         const std::vector<PhotoRecord>* previous, const ListingMark& previousMark,
                                         ListingMark* mark);

private:
    std::mutex access_;
    Catalog* catalog_;
    // The batch and the last index the previous load covered (under
    // access_): a load of the index after it reads the next ones too.
    const DevelopTextBatch* lastBatch_ = nullptr;
    std::uint32_t lastIndex_ = 0;
    std::mutex registry_;
    std::vector<DevelopTextBatch*> batches_;
    std::atomic<std::size_t> liveBatches_{0};
    bool guarded_ = false;
    // Under changesLock_: the epoch, the ids written in it in order (one
    // per change), the connection's data_version when last read.
    std::mutex changesLock_;
    std::uint64_t epoch_ = 0;
    std::vector<std::int64_t> changeLog_;
    std::int64_t dataVersion_ = -1;
    bool watching_ = false;  // the connection's update hook is set
};

}  // namespace detail
}  // namespace vantorel
