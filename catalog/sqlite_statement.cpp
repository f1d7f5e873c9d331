/*
 * Runs SQLite statements and transactions through owning objects that free or roll back in their
 * destructors. A failed bind is not reported at once: the Statement keeps it, the next step()
 * returns it instead of running, and lastError() then gives its message. That path depends on a
 * per-thread record, so lastError() must be called on the same thread, before another Statement is
 * created on that connection.
 */
#include "catalog/sqlite_statement.h"

#include "catalog/catalog.h"

namespace vantorel {

bool execWithTextParams(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
    sqlite::Statement st(db, sql);
    if (!st.ok()) return false;
    // SQLite numbers placeholders from 1, so values[0] goes to index 1. A placeholder left without
    // a value reads as NULL.
    for (std::size_t i = 0; i < values.size(); ++i) st.bindText(int(i) + 1, values[i]);
    return st.done();
}

namespace sqlite {

namespace {

// The message of a bind refused on this thread, for the lastError call that
// follows the failed step: SQLite clears its own error at the next bind.
struct StatementBindFailure {
    sqlite3* db = nullptr;
    std::string message;
};
// Holds one failure per thread, tagged with its connection so that lastError() does not report it
// for another one.
thread_local StatementBindFailure statementBindFailure;

}  // namespace

// Gives "[3,7]" for 3 and 7, and "[]" for an empty list. The reserve is only an estimate; longer
// ids make the text grow.
std::string idsJson(const std::vector<std::int64_t>& ids) {
    std::string text = "[";
    text.reserve(ids.size() * 8 + 2);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ids[i]);
    }
    text += ']';
    return text;
}

std::string lastError(sqlite3* db) {
    if (db != nullptr && statementBindFailure.db == db) {
        // The kept message is handed out once; a second call falls back to SQLite's own.
        statementBindFailure.db = nullptr;
        return std::move(statementBindFailure.message);
    }
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg && *msg ? std::string(msg) : std::string("erreur SQLite");
}

// SQLite can set *db even when opening fails, so the caller has to close it in both cases.
int openWaiting(const std::string& name, sqlite3** db, int flags) {
    const int rc = sqlite3_open_v2(name.c_str(), db, flags, nullptr);
    if (*db != nullptr) sqlite3_busy_timeout(*db, Catalog::kBusyTimeoutMs);
    return rc;
}

bool exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc == SQLITE_OK) return true;
    if (error) *error = msg ? std::string(msg) : lastError(db);
    // SQLite allocated the message, so it must free it; null is accepted.
    sqlite3_free(msg);
    return false;
}

Statement::Statement(sqlite3* db, const char* sql) {
    if (statementBindFailure.db == db) statementBindFailure.db = nullptr;  // a new statement: the old failure was not read
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        // On failure stmt_ stays null and step() answers SQLITE_MISUSE.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::checkBind(int rc) {
    // Only the first failure is kept. The message is copied now because a later bind on the
    // connection would replace it.
    if (rc == SQLITE_OK || bindRc_ != SQLITE_OK || stmt_ == nullptr) return;
    bindRc_ = rc;
    const char* msg = sqlite3_errmsg(sqlite3_db_handle(stmt_));
    bindError_ = msg && *msg ? msg : sqlite3_errstr(rc);
}

void Statement::bindInt64(int index, std::int64_t value) { checkBind(sqlite3_bind_int64(stmt_, index, value)); }
void Statement::bindInt(int index, int value) { checkBind(sqlite3_bind_int(stmt_, index, value)); }
void Statement::bindDouble(int index, double value) { checkBind(sqlite3_bind_double(stmt_, index, value)); }
void Statement::bindNull(int index) { checkBind(sqlite3_bind_null(stmt_, index)); }

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
void Statement::bindText(int index, std::string_view value) {
    // An empty view may carry a null data pointer, which SQLite would bind as NULL.
    checkBind(sqlite3_bind_text64(stmt_, index, value.empty() ? "" : value.data(), value.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8));
}

int Statement::step() {
    if (!stmt_) return SQLITE_MISUSE;
    // Running anyway would treat the refused value as NULL and could read or write the wrong rows.
    if (bindRc_ != SQLITE_OK) {
        statementBindFailure = {sqlite3_db_handle(stmt_), bindError_};
        return bindRc_;
    }
    return sqlite3_step(stmt_);
}

// Clears the bound values too, so each placeholder must be bound again before the next step().
void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bindRc_ = SQLITE_OK;
    bindError_.clear();
}

std::int64_t Statement::columnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }
int Statement::columnInt(int column) const { return sqlite3_column_int(stmt_, column); }
double Statement::columnDouble(int column) const { return sqlite3_column_double(stmt_, column); }
bool Statement::columnIsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::columnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return {};
    // The length is read after the text, which may convert the value, and it preserves embedded
    // zero bytes.
    return std::string(text, std::size_t(sqlite3_column_bytes(stmt_, column)));
}

// IMMEDIATE takes the write lock at the start, so a busy database fails here and not at a later
// write. The message waits in beginError_ for commit().
Transaction::Transaction(sqlite3* db) : db_(db) { active_ = exec(db_, "BEGIN IMMEDIATE;", &beginError_); }

Transaction::~Transaction() {
    if (active_) rollback();
}

bool Transaction::commit(std::string* error) {
    if (!active_) {
        if (error) *error = beginError_.empty() ? std::string("aucune transaction ouverte") : beginError_;
        return false;
    }
    // A failed COMMIT leaves active_ set, so the destructor still rolls back.
    if (!exec(db_, "COMMIT;", error)) return false;
    active_ = false;
    return true;
}

void Transaction::rollback() {
    if (!active_) return;
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    active_ = false;
}

}  // namespace sqlite
}  // namespace vantorel
