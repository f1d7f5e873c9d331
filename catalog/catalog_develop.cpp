// Develop settings of a photo and its history steps. Writers move large
// payloads to param_blobs inside the same write transaction as the row that
// references them: a vacuum on another connection (itself a write
// transaction) then sees either both or neither, never a reference whose blob
// it has just judged unreferenced.

#include <chrono>
#include <limits>
#include <unordered_map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog/catalog.h"
#include "catalog/param_payloads.h"
#include "catalog/resources/resource_files.h"
#include "catalog/sqlite_statement.h"
#include "engine/model/json_bounds.h"

namespace vantorel {

namespace {

// The three writers below share these two statements. Their parameter order differs: here ?1 is
// the text and ?2 the photo id, while the history insert takes the id first.
constexpr const char* kDevelopUpdateSql = "UPDATE photos SET develop_params=?1 WHERE id=?2;";
constexpr const char* kDevelopHistoryInsertSql =
    "INSERT INTO develop_history(photo_id, label, params_json) VALUES(?1,?2,?3);";

}  // namespace

// Stores what externaliserParams returns, not json itself, so readers have to pass the column
// through rehydraterParams. The previous value is not compared and no history step is added. An id
// without a row updates nothing and still gives true, because only done() is tested.
bool Catalog::setDevelopParams(std::int64_t photoId, const std::string& json) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return false;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    const std::string stored = externaliserParams(json);
    {
        sqlite::Statement st(db, kDevelopUpdateSql);
        if (!st.ok()) return false;
        st.bindText(1, stored);
        st.bindInt64(2, photoId);
        if (!st.done()) return false;
    }
    return tx.commit(nullptr);
}

// Leaves photos.develop_params alone, so the current settings and the newest step may differ
// afterwards. setDevelopParamsWithHistory changes both together.
bool Catalog::appendDevelopHistory(std::int64_t photoId, const std::string& json, const std::string& label) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return false;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    const std::string stored = externaliserParams(json);
    {
        sqlite::Statement st(db, kDevelopHistoryInsertSql);
        if (!st.ok()) return false;
        st.bindInt64(1, photoId);
        st.bindText(2, label);
        st.bindText(3, stored);
        if (!st.done()) return false;
    }
    return tx.commit(nullptr);
}

// Compare-and-set: json is written only if the photo still holds expectedJson. Comparison, update
// and history insert share one transaction, so a failure at any step commits neither the settings
// nor the step.
bool Catalog::setDevelopParamsWithHistory(std::int64_t photoId, const std::string& json, const std::string& label,
                                          const std::string& expectedJson) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(nullptr)) return false;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    {
        // Fails closed: a missing or changed photo writes nothing.
        sqlite::Statement read(db, "SELECT develop_params FROM photos WHERE id=?1;");
        if (!read.ok()) return false;
        read.bindInt64(1, photoId);
        if (!read.next()) return false;
        // The comparison is on exact text after the payloads are put back. The same settings with
        // other spacing or key order count as changed.
        if (rehydraterParams(read.columnText(0)) != expectedJson) return false;
    }
    const std::string stored = externaliserParams(json);
    {
        sqlite::Statement update(db, kDevelopUpdateSql);
        if (!update.ok()) return false;
        update.bindText(1, stored);
        update.bindInt64(2, photoId);
        // The count has to be read before the insert below, since sqlite3_changes64 reports the
        // latest completed write.
        if (!update.done() || sqlite3_changes64(db) != 1) return false;
    }
    {
        sqlite::Statement insert(db, kDevelopHistoryInsertSql);
        if (!insert.ok()) return false;
        insert.bindInt64(1, photoId);
        insert.bindText(2, label);
        // With empty settings the photo's row stays empty, but the history step holds an empty
        // JSON object.
        insert.bindText(3, stored.empty() ? std::string("{}") : stored);
        if (!insert.done()) return false;
    }
    return tx.commit(nullptr);
}

// Writes many photos in one transaction, each under its own savepoint, so one failing photo does
// not undo the others. Outcomes follow the order of writes, but the list can be shorter: photos
// not reached within the budget, or after a lost transaction, have no entry. Outcomes are final
// only after the commit.
std::vector<Catalog::DevelopWriteOutcome> Catalog::setDevelopParamsWithHistoryBatch(
    std::span<const DevelopHistoryWrite> writes, const std::string& label, std::int64_t budgetMicros) {
    using Outcome = DevelopWriteOutcome;
    std::vector<Outcome> outcomes;
    if (writes.empty()) return outcomes;
    const std::vector<Outcome> allFailed(writes.size(), Outcome::Failed);
    std::lock_guard lock(mutex);
    // Taken after the lock, so time spent waiting for another thread does not use up the budget.
    const auto start = std::chrono::steady_clock::now();
    if (refuseIfReadOnly(nullptr)) return allFailed;
    sqlite::Transaction tx(db);
    if (!tx.ok()) return allFailed;
    sqlite::Statement read(db, "SELECT develop_params FROM photos WHERE id=?1;");
    sqlite::Statement update(db, kDevelopUpdateSql);
    sqlite::Statement insert(db, kDevelopHistoryInsertSql);
    if (!read.ok() || !update.ok() || !insert.ok()) return allFailed;
    // Turns earlier successes into failures once the transaction is lost. Changed entries stay as
    // they are, since those photos were not written anyway.
    const auto failWritten = [&outcomes] {
        for (Outcome& o : outcomes)
            if (o == Outcome::Written) o = Outcome::Failed;
    };
    for (const DevelopHistoryWrite& w : writes) {
        // The first photo is tried whatever the budget, so repeated calls can advance. A negative
        // budget means no limit; 0 stops after one photo.
        if (!outcomes.empty() && budgetMicros >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::microseconds(budgetMicros))
            break;
        if (!sqlite::exec(db, "SAVEPOINT develop_photo;", nullptr)) {
            outcomes.push_back(Outcome::Failed);
            break;
        }
        // Fails closed, as setDevelopParamsWithHistory: a missing or changed
        // photo writes nothing.
        Outcome outcome = Outcome::Failed;
        read.bindInt64(1, w.photoId);
        // Three results matter: a row is compared, no row means the photo is gone and counts as
        // Changed, and an error code leaves the outcome at Failed.
        const int rc = read.step();
        if (rc == SQLITE_DONE) {
            outcome = Outcome::Changed;
        } else if (rc == SQLITE_ROW) {
            const bool same = rehydraterParams(read.columnText(0)) == w.expectedJson;
            // The column text has been used by now; resetting ends the read before the same row is
            // updated.
            read.reset();
            if (!same) {
                outcome = Outcome::Changed;
            } else {
                const std::string stored = externaliserParams(w.json);
                // A payload write that rolled the transaction back must not
                // let the row's update commit on its own.
                if (sqlite3_get_autocommit(db)) {
                    outcomes.push_back(Outcome::Failed);
                    failWritten();
                    return outcomes;
                }
                update.bindText(1, stored);
                update.bindInt64(2, w.photoId);
                if (update.done() && sqlite3_changes64(db) == 1) {
                    insert.bindInt64(1, w.photoId);
                    insert.bindText(2, label);
                    insert.bindText(3, stored.empty() ? std::string("{}") : stored);
                    if (insert.done()) outcome = Outcome::Written;
                }
            }
        }
        // Statements are reused for the next photo, and SQLite refuses to release a savepoint
        // while a write statement is still in progress.
        read.reset();
        update.reset();
        insert.reset();
        if (outcome == Outcome::Written && !sqlite::exec(db, "RELEASE develop_photo;", nullptr))
            outcome = Outcome::Failed;
        // ROLLBACK TO undoes the photo's writes but keeps the savepoint open, hence the RELEASE
        // after it. This also covers a failed RELEASE above.
        if (outcome != Outcome::Written) sqlite::exec(db, "ROLLBACK TO develop_photo; RELEASE develop_photo;", nullptr);
        outcomes.push_back(outcome);
        // Some errors (a full disk, an I/O error) roll the whole transaction
        // back: what this call wrote before is gone too.
        if (sqlite3_get_autocommit(db)) {
            failWritten();
            return outcomes;
        }
    }
    if (!tx.commit(nullptr)) failWritten();
    return outcomes;
}

// Newest first, ordered by id rather than by created_at. An empty list stands for no history as
// well as for a failed read.
std::vector<Catalog::DevelopHistoryEntry> Catalog::developHistory(std::int64_t photoId, int maxCount) {
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    sqlite::Statement st(db,
                         "SELECT id, created_at, label, params_json FROM develop_history WHERE photo_id=?1 "
                         "ORDER BY id DESC LIMIT ?2;");
    if (!st.ok()) return {};
    st.bindInt64(1, photoId);
    // SQLite reads a negative LIMIT as no limit, and 0 gives no steps.
    st.bindInt(2, maxCount);
    std::vector<DevelopHistoryEntry> steps;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // Payloads are looked up on the connection that read the row, not on the writers' one.
        steps.push_back({st.columnInt64(0), st.columnText(1), st.columnText(2), rehydraterParams(st.columnText(3), db)});
    }
    // An error midway drops the steps already collected, so a cut-off history is not taken for a
    // full one.
    if (rc != SQLITE_DONE) return {};
    return steps;
}

// Photos without history are absent from the map. For ids 7 and 8, where 7 has steps 3 and 9 and 8
// has none, the inner query gives 9 and NULL; NULL matches no id, so the map holds only key 7.
// Repeated ids give one entry.
std::unordered_map<std::int64_t, Catalog::DevelopHistoryEntry> Catalog::newestDevelopSteps(
    const std::vector<std::int64_t>& photoIds) {
    if (photoIds.empty()) return {};
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    // Each photo's newest step through the photo index, as developHistory.
    sqlite::Statement st(db,
                         "SELECT photo_id, id, created_at, label, params_json FROM develop_history WHERE id IN "
                         "(SELECT (SELECT h.id FROM develop_history h WHERE h.photo_id = j.value ORDER BY h.id DESC "
                         "LIMIT 1) FROM json_each(?1) j);");
    if (!st.ok()) return {};
    st.bindText(1, sqlite::idsJson(photoIds));
    std::unordered_map<std::int64_t, DevelopHistoryEntry> steps;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        steps.emplace(st.columnInt64(0), DevelopHistoryEntry{st.columnInt64(1), st.columnText(2), st.columnText(3),
                                                             rehydraterParams(st.columnText(4), db)});
    }
    if (rc != SQLITE_DONE) return {};
    return steps;
}

bool Catalog::aHistoriqueDeveloppement(std::int64_t photoId) const {
    // Catalog objects are never const-constructed; the lock is part of reading.
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    // EXISTS gives one row holding 0 or 1 and can stop at the first step found.
    sqlite::Statement st(db, "SELECT EXISTS(SELECT 1 FROM develop_history WHERE photo_id=?1);");
    if (!st.ok()) return false;
    st.bindInt64(1, photoId);
    return st.next() && st.columnInt(0) != 0;
}

// Summarises the first object in json that follows the inline form of payload kind 1. No such
// form, or an object without an end, gives nullopt. Text that is delimited but does not parse
// still gives a fingerprint and a size, with the other fields left at their defaults.
std::optional<Catalog::ResumeProfilBoitier> Catalog::resumerProfilBoitier(const std::string& json) {
    const std::string_view form = payloads::kKinds[1].inlineForm;
    const std::size_t at = json.find(form);
    if (at == std::string::npos) return std::nullopt;
    // The form's last character is the object's first: a form of 10 characters found at 20 gives
    // open = 29. The end is exclusive, so end - open is the object's length.
    const std::size_t open = at + form.size() - 1;
    const std::size_t end = payloads::objectEnd(json, open);
    if (end == std::string::npos) return std::nullopt;

    const std::string object = json.substr(open, end - open);
    ResumeProfilBoitier summary;
    summary.fingerprint = resources::sha256(object);
    summary.bytes = std::int64_t(object.size());
    // Parsing with exceptions off yields a discarded value on bad input, which is_object() then
    // rejects.
    const nlohmann::json parsed = nlohmann::json::parse(object, nullptr, false);
    if (parsed.is_object() && engine::jsonProfondeurAuPlus(parsed)) {
        if (auto it = parsed.find("model"); it != parsed.end() && it->is_string()) summary.model = it->get<std::string>();
        if (auto it = parsed.find("origine"); it != parsed.end() && it->is_string()) {
            summary.origine = it->get<std::string>();
        }
        if (auto it = parsed.find("version"); it != parsed.end()) {
            // A version that does not fit the field is as unusable as a text.
            constexpr auto kMin = std::int64_t(std::numeric_limits<std::int32_t>::min());
            constexpr auto kMax = std::int64_t(std::numeric_limits<std::int32_t>::max());
            // Unsigned has to be tested first, because is_number_integer() is true for unsigned
            // values too. Read as signed, 18446744073709551615 would become -1 and pass the range
            // check.
            if (it->is_number_unsigned()) {
                const auto v = it->get<std::uint64_t>();
                if (v <= std::uint64_t(kMax)) summary.version = std::int32_t(v);
            } else if (it->is_number_integer()) {
                const auto v = it->get<std::int64_t>();
                if (v >= kMin && v <= kMax) summary.version = std::int32_t(v);
            }
        }
    }
    return summary;
}

}  // namespace vantorel
