// Virtual copies, snapshots of develop settings, and stacks with their
// elected cover.

#include <string>
#include <unordered_set>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/photo_rows.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kStacksMissingPhotoText = "photo introuvable";
constexpr const char* kStacksBaselineText = "copie de la provenance d'import impossible";
constexpr const char* kStacksEmptyText = "pile vide : au moins une photo requise";
constexpr const char* kStacksCancelledText = "photo introuvable : empilement annule";
constexpr const char* kStacksNotMemberText = "la photo n'appartient pas a cette pile";

// The copy takes the source's row (the source may itself be a copy) but
// neither its stack, hashes nor fingerprint; develop_params keeps its payload
// references as stored.
constexpr const char* kStacksCopyRowSql =
    "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, "
    "lens, iso, aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, develop_params, "
    "title, caption, copyright, creator, master_id, copy_name) "
    "SELECT file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, lens, iso, "
    "aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, develop_params, title, "
    "caption, copyright, creator, ?1, ?2 FROM photos WHERE id=?3;";

// Shared with the photo removal, which runs the same two statements.
constexpr const char* kStacksReelectCoversSql =
    "UPDATE stacks SET cover_photo_id = (SELECT p.id FROM photos p WHERE p.stack_id = stacks.id ORDER BY "
    "p.stack_pos, p.id LIMIT 1) WHERE cover_photo_id IS NULL OR NOT EXISTS (SELECT 1 FROM photos p WHERE p.id = "
    "stacks.cover_photo_id AND p.stack_id = stacks.id);";
constexpr const char* kStacksDropEmptySql =
    "DELETE FROM stacks WHERE NOT EXISTS (SELECT 1 FROM photos WHERE photos.stack_id = stacks.id);";

// Writes the message where the caller asked for one and hands back the failure value, so a method
// can report and return in one statement. Callers returning an optional name T explicitly, since
// the {} they pass gives the compiler nothing to deduce it from.
template <typename T>
T stacksFail(std::string* error, const std::string& message, T result) {
    if (error) *error = message;
    return result;
}

// Every stack gets back a cover among its members and empty stacks go. Best
// effort: a stale cover still reads, and the next stack change repairs it.
void stacksTidy(sqlite3* db) {
    // A cover that is still a member stays. Otherwise the member with the lowest stack_pos wins,
    // then the lowest id: with photo 12 at position 0 and photo 9 at position 1, 12 is elected. A
    // stack without members gets NULL here and goes in the next statement.
    sqlite::exec(db, kStacksReelectCoversSql, nullptr);
    sqlite::exec(db, kStacksDropEmptySql, nullptr);
}

// Tidies and commits; a failed commit rolls back with its message.
bool stacksTidyAndCommit(sqlite3* db, sqlite::Transaction& tx, std::string* error) {
    // Runs before the commit, so the membership change and the cover it calls for become visible
    // together.
    stacksTidy(db);
    std::string message;
    if (!tx.commit(&message)) {
        tx.rollback();
        return stacksFail(error, message, false);
    }
    return true;
}

}  // namespace

// Returns the copies that the caller has not already listed, grouped by master in input order and
// by id within each group. With masterIds {3, 5, 3}, where 5 and 8 are the copies of 3 and 5 has
// none, the result is {8}: 5 is already listed and the second 3 is skipped. A failed prepare gives
// the same empty result as no copies.
std::vector<std::int64_t> Catalog::virtualCopiesOf(const std::vector<std::int64_t>& masterIds) {
    std::lock_guard lock(mutex);
    std::vector<std::int64_t> copies;
    if (masterIds.empty()) return copies;
    const std::unordered_set<std::int64_t> listed(masterIds.begin(), masterIds.end());
    std::unordered_set<std::int64_t> seenMasters;
    // One indexed lookup per master (idx_photos_master): never a catalogue scan.
    sqlite::Statement st(db, "SELECT id FROM photos WHERE master_id=?1 ORDER BY id;");
    if (!st.ok()) return {};
    for (const std::int64_t master : masterIds) {
        if (!seenMasters.insert(master).second) continue;
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        st.reset();
        st.bindInt64(1, master);
        while (st.next()) {
            const std::int64_t copy = st.columnInt64(0);
            if (listed.count(copy) == 0) copies.push_back(copy);
        }
    }
    return copies;
}

// Each step feeds the next: find the root master, number the name, insert the row, then copy the
// baseline under the new id. Settings and baseline come from photoId itself, even when it is a
// copy, while master_id points at the root.
std::optional<std::int64_t> Catalog::createVirtualCopy(std::int64_t photoId, std::string* error) {
    using Result = std::optional<std::int64_t>;
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;

    // The name's count, the row and its baseline in one transaction: a copy
    // never exists without the baseline its source had.
    sqlite::Transaction tx(db);
    if (!tx.ok()) return stacksFail<Result>(error, tx.error(), {});
    std::int64_t masterId = -1;
    {
        // Keeps copies one level deep: copying photo 7, itself a copy of 3, gives masterId 3, and
        // so does copying 3. virtualCopiesOf matches master_id directly and does not descend.
        sqlite::Statement st(db, "SELECT IFNULL(master_id, id) FROM photos WHERE id=?1;");
        if (!st.ok()) return stacksFail<Result>(error, sqlite::lastError(db), {});
        st.bindInt64(1, photoId);
        if (!st.next()) return stacksFail<Result>(error, kStacksMissingPhotoText, {});
        masterId = st.columnInt64(0);
    }
    std::int64_t existing = 0;
    {
        sqlite::Statement st(db, "SELECT COUNT(*) FROM photos WHERE master_id=?1;");
        if (st.ok()) {
            st.bindInt64(1, masterId);
            if (st.next()) existing = st.columnInt64(0);
        }
    }
    // With two existing copies of the master the new one is "Copie 3", whichever photo of the
    // family it was made from.
    const std::string name = "Copie " + std::to_string(existing + 1);

    std::int64_t copyId = -1;
    {
        sqlite::Statement insert(db, kStacksCopyRowSql);
        if (!insert.ok()) return stacksFail<Result>(error, sqlite::lastError(db), {});
        insert.bindInt64(1, masterId);
        insert.bindText(2, name);
        insert.bindInt64(3, photoId);
        if (!insert.done()) return stacksFail<Result>(error, sqlite::lastError(db), {});
        // Without a source row the INSERT ... SELECT succeeds and inserts nothing; the rowid read
        // next would then belong to some earlier insert.
        if (sqlite3_changes64(db) == 0) return stacksFail<Result>(error, kStacksMissingPhotoText, {});
        // Read before the baseline insert, which may change the connection's last rowid.
        copyId = sqlite3_last_insert_rowid(db);
    }
    {
        sqlite::Statement baseline(db,
                                   "INSERT INTO import_develop_baselines(photo_id, params_json) SELECT ?1, "
                                   "params_json FROM import_develop_baselines WHERE photo_id=?2;");
        // A source with no baseline selects no row, so the insert adds none and still counts as
        // copied. A statement error abandons the whole copy.
        bool copied = baseline.ok();
        if (copied) {
            baseline.bindInt64(1, copyId);
            baseline.bindInt64(2, photoId);
            copied = baseline.done();
        }
        if (!copied) {
            tx.rollback();
            return stacksFail<Result>(error, kStacksBaselineText, {});
        }
    }
    std::string message;
    if (!tx.commit(&message)) {
        tx.rollback();
        return stacksFail<Result>(error, message, {});
    }
    return copyId;
}

std::optional<std::int64_t> Catalog::createSnapshot(std::int64_t photoId, const std::string& name,
                                                    const std::string& paramsJson) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return std::nullopt;
    // The payload blobs and the row that references them commit together.
    sqlite::Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    std::int64_t id = -1;
    {
        sqlite::Statement st(db, "INSERT INTO snapshots(photo_id, name, params_json) VALUES(?1,?2,?3);");
        if (!st.ok()) return std::nullopt;
        st.bindInt64(1, photoId);
        st.bindText(2, name);
        st.bindText(3, externaliserParams(paramsJson));
        if (!st.done()) return std::nullopt;
        id = sqlite3_last_insert_rowid(db);
    }
    if (!tx.commit(nullptr)) return std::nullopt;
    return id;
}

// Newest id first. A read that stops on an error gives an empty list, not a partial one.
std::vector<Catalog::SnapshotRecord> Catalog::snapshots(std::int64_t photoId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT id, name, params_json, created_at FROM snapshots WHERE photo_id=?1 ORDER BY id DESC;");
    if (!st.ok()) return {};
    st.bindInt64(1, photoId);
    std::vector<SnapshotRecord> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        out.push_back({st.columnInt64(0), st.columnText(1), rehydraterParams(st.columnText(2)), st.columnText(3)});
    }
    if (rc != SQLITE_DONE) return {};
    return out;
}

// Positions follow the list order, and one failing photo undoes the whole stack. Photos taken from
// another stack leave it, and the tidy then elects that stack a new cover if needed or removes it
// if emptied. A repeated id keeps its last position: {4, 9, 4} puts 9 at 1 and 4 at 2, so 9
// becomes the cover.
std::optional<std::int64_t> Catalog::createStack(const std::vector<std::int64_t>& photoIds, std::string* error) {
    using Result = std::optional<std::int64_t>;
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    if (photoIds.empty()) return stacksFail<Result>(error, kStacksEmptyText, {});

    sqlite::Transaction tx(db);
    if (!tx.ok()) return stacksFail<Result>(error, tx.error(), {});
    if (!sqlite::exec(db, "INSERT INTO stacks DEFAULT VALUES;", error)) return std::nullopt;
    const std::int64_t stackId = sqlite3_last_insert_rowid(db);
    {
        sqlite::Statement st(db, "UPDATE photos SET stack_id=?1, stack_pos=?2 WHERE id=?3;");
        if (!st.ok()) return stacksFail<Result>(error, sqlite::lastError(db), {});
        for (std::size_t i = 0; i < photoIds.size(); ++i) {
            st.reset();
            st.bindInt64(1, stackId);
            st.bindInt64(2, std::int64_t(i));
            st.bindInt64(3, photoIds[i]);
            // An unknown id is not an SQL error: the update succeeds with no row changed, so the
            // count has to be checked as well.
            if (!st.done() || sqlite3_changes64(db) == 0) {
                st.reset();
                tx.rollback();
                return stacksFail<Result>(error, kStacksCancelledText, {});
            }
        }
    }
    if (!stacksTidyAndCommit(db, tx, error)) return std::nullopt;
    return stackId;
}

// Appends the photo: after positions 0, 1 and 4 it gets 5, and in a stack without members MAX is
// NULL, so it gets -1 + 1 = 0. A photo already in the stack moves to the end, since its own
// position counts in the MAX.
bool Catalog::addToStack(std::int64_t stackId, std::int64_t photoId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return stacksFail(error, tx.error(), false);
    {
        sqlite::Statement st(db,
                             "UPDATE photos SET stack_id=?1, stack_pos=(SELECT COALESCE(MAX(stack_pos),-1)+1 FROM "
                             "photos WHERE stack_id=?1) WHERE id=?2;");
        if (!st.ok()) return stacksFail(error, sqlite::lastError(db), false);
        st.bindInt64(1, stackId);
        st.bindInt64(2, photoId);
        // An unknown stack fails here on the foreign key.
        if (!st.done()) return stacksFail(error, sqlite::lastError(db), false);
        if (sqlite3_changes64(db) == 0) return stacksFail(error, kStacksMissingPhotoText, false);
    }
    return stacksTidyAndCommit(db, tx, error);
}

// The remaining positions are not renumbered: taking position 1 out of 0, 1, 2 leaves 0 and 2,
// which still sort correctly. A photo in no stack, or an unknown id, counts as success. When the
// last member leaves, the tidy removes the stack.
bool Catalog::removeFromStack(std::int64_t photoId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return stacksFail(error, tx.error(), false);
    {
        sqlite::Statement st(db, "UPDATE photos SET stack_id=NULL, stack_pos=0 WHERE id=?1;");
        if (!st.ok()) return stacksFail(error, sqlite::lastError(db), false);
        st.bindInt64(1, photoId);
        if (!st.done()) return stacksFail(error, sqlite::lastError(db), false);
    }
    return stacksTidyAndCommit(db, tx, error);
}

// The membership test sits inside the UPDATE, so zero changed rows covers an unknown stack, an
// unknown photo and a photo of another stack alike. The photo's position stays as it was, and
// later tidies keep this choice while the photo remains a member.
bool Catalog::setStackCover(std::int64_t stackId, std::int64_t photoId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db,
                         "UPDATE stacks SET cover_photo_id=?1 WHERE id=?2 AND EXISTS (SELECT 1 FROM photos WHERE "
                         "id=?1 AND stack_id=?2);");
    if (!st.ok()) return stacksFail(error, sqlite::lastError(db), false);
    st.bindInt64(1, photoId);
    st.bindInt64(2, stackId);
    if (!st.done()) return stacksFail(error, sqlite::lastError(db), false);
    if (sqlite3_changes64(db) == 0) return stacksFail(error, kStacksNotMemberText, false);
    return true;
}

// An unknown stack changes nothing and still returns true, unlike in setStackCover.
bool Catalog::setStackCollapsed(std::int64_t stackId, bool collapsed, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db, "UPDATE stacks SET collapsed=?1 WHERE id=?2;");
    if (!st.ok()) return stacksFail(error, sqlite::lastError(db), false);
    st.bindInt(1, collapsed ? 1 : 0);
    st.bindInt64(2, stackId);
    if (!st.done()) return stacksFail(error, sqlite::lastError(db), false);
    return true;
}

// nullopt means an unknown stack or a failed read, which callers must keep apart from false, an
// expanded stack.
std::optional<bool> Catalog::stackCollapsed(std::int64_t stackId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT collapsed FROM stacks WHERE id=?1;");
    if (!st.ok()) return std::nullopt;
    st.bindInt64(1, stackId);
    if (!st.next()) return std::nullopt;
    return st.columnInt(0) != 0;
}

std::vector<PhotoRecord> Catalog::stackMembers(std::int64_t stackId) {
    static const std::string sql = std::string("SELECT ") + photo_rows::kColumns + ", " +
                                   photo_rows::kStackSizeExpr +
                                   " FROM photos WHERE stack_id=?1 ORDER BY stack_pos, id;";
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, sql.c_str());
    if (!st.ok()) return {};
    st.bindInt64(1, stackId);
    std::vector<PhotoRecord> members;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        PhotoRecord record;
        photo_rows::readRow(st, &record);
        // Index 30 is the size expression appended after kColumns, so it holds while kColumns
        // lists exactly 30 columns (0 to 29). A column added there must move this index too.
        record.stack_size = st.columnInt(30);
        resolveRecordPath(record);
        record.develop_params = rehydraterParams(record.develop_params);
        members.push_back(std::move(record));
    }
    if (rc != SQLITE_DONE) return {};
    return members;
}

// No tidy is needed, as the other stacks keep their members and covers. An unknown id also returns
// true.
bool Catalog::destroyStack(std::int64_t stackId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db, "DELETE FROM stacks WHERE id=?1;");
    if (!st.ok()) return stacksFail(error, sqlite::lastError(db), false);
    st.bindInt64(1, stackId);
    if (!st.done()) return stacksFail(error, sqlite::lastError(db), false);
    return true;
}

}  // namespace vantorel
