#include "catalog/deferred_develop_texts.h"

#include <atomic>
#include <cstring>
#include <optional>

#include <sqlite3.h>

#include "catalog/catalog.h"
#include "catalog/param_payloads.h"
#include "catalog/sqlite_statement.h"

namespace vantorel::detail {

namespace {

// Above this many owed texts a batch is settled by one pass over the table
// rather than one query per photo.
constexpr std::size_t kDeferredScanFrom = 256;
// Texts read in one query by a load that follows the previous one.
constexpr std::size_t kDeferredReadAhead = 256;

constexpr const char* kDeferredGuardSql =
    "CREATE TEMP TRIGGER IF NOT EXISTS arl_garde_reglages_maj BEFORE UPDATE OF develop_params, id ON main.photos "
    "WHEN OLD.develop_params IS NOT NEW.develop_params OR OLD.id IS NOT NEW.id "
    "BEGIN SELECT arl_garder_reglages(OLD.id, OLD.develop_params); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS arl_garde_reglages_sup BEFORE DELETE ON main.photos "
    "BEGIN SELECT arl_garder_reglages(OLD.id, OLD.develop_params); END;";

// Past this many changes in one epoch a new one starts (the log's memory).
constexpr std::size_t kDeferredLogCap = std::size_t(1) << 21;

// Epochs unique in the process: a mark of one catalogue never matches another.
std::uint64_t deferredNewEpoch() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The connection's update hook: every row inserted, updated or deleted
// through it (a row a REPLACE deletes is not told, nor needed: it is gone). A
// hook rather than triggers: a trigger would give each write statement a
// statement journal of its own.
void deferredNoteChangeHook(void* self, int, const char* base, const char* table, sqlite3_int64 rowid) {
    if (std::strcmp(table, "photos") != 0 || std::strcmp(base, "main") != 0) return;
    static_cast<DeferredDevelopTexts*>(self)->noteChange(rowid);
}

std::string deferredTextOf(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char*>(t), std::size_t(sqlite3_value_bytes(v))) : std::string();
}

void deferredKeepOldFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* self = static_cast<DeferredDevelopTexts*>(sqlite3_user_data(ctx));
    sqlite3_result_null(ctx);
    if (argc != 2) return;
    try {
        self->keepOld(sqlite3_value_int64(argv[0]), argv[1]);
    } catch (...) {
        sqlite3_result_error_nomem(ctx);
    }
}

std::string deferredRehydrated(const Catalog& catalog, std::string stored) {
    if (payloads::hasReferenceForm(stored)) return catalog.rehydraterParams(stored);
    return stored;
}

std::string deferredRehydrated(const Catalog& catalog, std::string stored, sqlite3* db) {
    if (payloads::hasReferenceForm(stored)) return catalog.rehydraterParams(stored, db);
    return stored;
}

}  // namespace

DevelopTextBatch* DeferredDevelopTexts::newBatch(std::vector<std::int64_t> ids) {
    auto* batch = new DevelopTextBatch(shared_from_this(), std::move(ids));
    std::lock_guard lock(registry_);
    batches_.push_back(batch);
    liveBatches_.store(batches_.size(), std::memory_order_release);
    return batch;
}

void DeferredDevelopTexts::forget(DevelopTextBatch* batch) noexcept {
    std::lock_guard lock(registry_);
    std::erase(batches_, batch);
    liveBatches_.store(batches_.size(), std::memory_order_release);
}

bool DeferredDevelopTexts::guardWrites(sqlite3* db) {
    if (guarded_) return true;
    if (sqlite3_create_function_v2(db, "arl_garder_reglages", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                   deferredKeepOldFn, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return false;
    }
    if (sqlite::exec(db, kDeferredGuardSql, nullptr)) {
        guarded_ = true;
    } else if (sqlite3_db_readonly(db, "main") == 1) {
        // Nothing can change through this connection: nothing to keep.
        guarded_ = true;
    }
    return guarded_;
}

ListingMark DeferredDevelopTexts::markChanges(sqlite3* db) {
    std::lock_guard lock(changesLock_);
    // Set again at each listing: a hook set by anyone else in between may
    // have left writes untold.
    const bool held = sqlite3_update_hook(db, deferredNoteChangeHook, this) == this;
    watching_ = true;
    sqlite::Statement st(db, "PRAGMA data_version;");
    if (!st.ok() || !st.next()) return {};
    const std::int64_t version = st.columnInt64(0);
    if (epoch_ == 0 || !held || version != dataVersion_ || changeLog_.size() >= kDeferredLogCap) {
        epoch_ = deferredNewEpoch();
        changeLog_.clear();
        dataVersion_ = version;
    }
    return {epoch_, changeLog_.size()};
}

bool DeferredDevelopTexts::changedSince(const ListingMark& mark, std::vector<std::int64_t>& ids) {
    std::lock_guard lock(changesLock_);
    if (mark.epoch == 0 || mark.epoch != epoch_ || mark.changes > changeLog_.size()) return false;
    ids.insert(ids.end(), changeLog_.begin() + std::ptrdiff_t(mark.changes), changeLog_.end());
    return true;
}

void DeferredDevelopTexts::noteChange(std::int64_t photoId) {
    std::lock_guard lock(changesLock_);
    if (epoch_ != 0) changeLog_.push_back(photoId);
}

void DeferredDevelopTexts::forgetChanges() {
    std::lock_guard lock(changesLock_);
    epoch_ = 0;
    changeLog_.clear();
}

void DeferredDevelopTexts::keepOld(std::int64_t photoId, sqlite3_value* stored) {
    if (liveBatches_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard lock(registry_);
    std::optional<std::string> old;
    for (DevelopTextBatch* batch : batches_) {
        batch->forEachOwed(photoId, [&](std::uint32_t index) {
            if (!old) old = deferredRehydrated(*catalog_, deferredTextOf(stored));
            batch->fill(index, *old);
        });
    }
}

void DeferredDevelopTexts::load(DevelopTextBatch& batch, std::uint32_t index) {
    std::lock_guard access(access_);
    if (!catalog_) return;
    // While a write holds the catalogue (waiting, perhaps, for another
    // program's lock), the text is read through the reads' connection: a
    // text still owed is the committed one, and a write that changes the row
    // keeps that same text first (the slot keeps the first text it gets).
    const Catalog::Lecture lecture = catalog_->lecture();
    sqlite3* const db = lecture.db;
    if (batch.text(index)) return;
    // A listing read in order (a sync, an export of every photo) asks for
    // the next text next: the owed ones ahead come in the same query. A
    // text still owed is the row's current one (a change keeps the old one
    // first), so reading it early gives what reading it later would.
    const bool suite = &batch == lastBatch_ && index == lastIndex_ + 1;
    std::vector<std::int64_t> ids;
    std::uint32_t fin = index;
    for (std::uint32_t i = index; i < batch.size() && ids.size() < (suite ? kDeferredReadAhead : 1u); ++i) {
        if (batch.text(i)) continue;
        ids.push_back(batch.id(i));
        fin = i;
    }
    lastBatch_ = &batch;
    lastIndex_ = fin;
    if (ids.size() == 1) {
        sqlite::Statement st(db, "SELECT develop_params FROM photos WHERE id = ?1;");
        if (!st.ok()) return;
        st.bindInt64(1, batch.id(index));
        if (!st.next()) return;
        batch.fill(index, deferredRehydrated(*catalog_, st.columnText(0), db));
        return;
    }
    sqlite::Statement st(db,
                         "SELECT id, develop_params FROM photos WHERE id IN (SELECT value FROM json_each(?1));");
    if (!st.ok()) return;
    st.bindText(1, sqlite::idsJson(ids));
    while (st.next()) {
        const std::int64_t id = st.columnInt64(0);
        std::optional<std::string> texte;
        batch.forEachOwed(id, [&](std::uint32_t k) {
            if (!texte) texte = deferredRehydrated(*catalog_, st.columnText(1), db);
            batch.fill(k, *texte);
        });
    }
}

void DeferredDevelopTexts::settleAll() {
    forgetChanges();
    std::lock_guard lock(registry_);
    for (DevelopTextBatch* batch : batches_) {
        if (batch->owed() >= kDeferredScanFrom) {
            sqlite::Statement st(catalog_->db, "SELECT id, develop_params FROM photos;");
            while (st.ok() && st.next()) {
                batch->forEachOwed(st.columnInt64(0), [&](std::uint32_t index) {
                    batch->fill(index, deferredRehydrated(*catalog_, st.columnText(1)));
                });
            }
        }
        sqlite::Statement one(catalog_->db, "SELECT develop_params FROM photos WHERE id = ?1;");
        for (std::uint32_t i = 0; one.ok() && i < batch->size(); ++i) {
            if (batch->text(i)) continue;
            one.reset();
            one.bindInt64(1, batch->id(i));
            if (one.next()) batch->fill(i, deferredRehydrated(*catalog_, one.columnText(0)));
        }
    }
}

void DeferredDevelopTexts::detach() {
    std::lock_guard access(access_);
    if (!catalog_) return;
    {
        std::lock_guard lock(catalog_->mutex);
        settleAll();
        std::lock_guard changes(changesLock_);
        if (watching_) sqlite3_update_hook(catalog_->db, nullptr, nullptr);
        watching_ = false;
    }
    catalog_ = nullptr;
}

}  // namespace vantorel::detail
