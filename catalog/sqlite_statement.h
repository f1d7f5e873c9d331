#pragma once
// Internal SQLite layer of the catalogue: a prepared statement finalised by its
// destructor and a write transaction rolled back unless committed. Only the
// .cpp files of the catalogue and of the people and visual indexes include
// this header. Neither type locks: the catalogue holds its mutex around them,
// the two indexes use each of their connections from one thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

namespace vantorel {

// Prepares one statement, binds the texts in order to ?1, ?2, ... as transient
// copies, steps once and finalises. True only when the step reports
// SQLITE_DONE. Reports no text: callers read sqlite3_errmsg(db) if they want one.
bool execWithTextParams(sqlite3* db, const char* sql, const std::vector<std::string>& values);

namespace sqlite {

// sqlite3_errmsg of the connection, "erreur SQLite" without one; after a
// step that a refused bind stopped, that bind's message (once).
std::string lastError(sqlite3* db);

// sqlite3_exec of one or several statements; on failure *error (when not null)
// receives SQLite's message.
bool exec(sqlite3* db, const char* sql, std::string* error);

// sqlite3_open_v2 of name with flags, then, when a handle was made, a busy
// time-out of Catalog::kBusyTimeoutMs: a lock another connection holds is
// waited for rather than failing at once. SQLite's result code.
int openWaiting(const std::string& name, sqlite3** db, int flags);

// "[1,2,3]": a list of ids bound as one text and read with json_each, so that
// one statement serves any number of ids.
std::string idsJson(const std::vector<std::int64_t>& ids);

class Statement {
public:
    // Prepares sql (length -1); ok() tells whether it prepared.
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    // Binders by 1-based index; texts are bound as transient copies with their
    // exact byte length (embedded NULs kept). A bind that SQLite refuses (a
    // text over its length limit, an index out of range) is kept: step() then
    // runs nothing and returns its code, and lastError gives its message.
    void bindInt64(int index, std::int64_t value);
    void bindInt(int index, int value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view value);
    void bindNull(int index);

    // sqlite3_step's result code, or that of the first refused bind.
    int step();
    // step() == SQLITE_ROW, for read loops.
    bool next() { return step() == SQLITE_ROW; }
    // step() == SQLITE_DONE, for writes.
    bool done() { return step() == SQLITE_DONE; }
    // Resets the statement and clears its bindings for another use.
    void reset();

    std::int64_t columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    // NULL reads as the empty text.
    std::string columnText(int column) const;
    bool columnIsNull(int column) const;

private:
    void checkBind(int rc);

    sqlite3_stmt* stmt_ = nullptr;
    int bindRc_ = SQLITE_OK;
    std::string bindError_;
};

// "BEGIN IMMEDIATE;" at construction; "ROLLBACK;" at destruction unless
// commit() succeeded. A write lock held elsewhere is waited for up to the
// connection's busy time-out, then the begin fails.
class Transaction {
public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // True when "BEGIN IMMEDIATE;" succeeded; error() then holds nothing.
    bool ok() const { return active_; }
    // SQLite's message of the failed begin.
    const std::string& error() const { return beginError_; }
    // "COMMIT;"; on failure *error receives SQLite's message and the
    // destructor rolls back.
    bool commit(std::string* error);
    // Explicit "ROLLBACK;" (its own failure ignored).
    void rollback();

private:
    sqlite3* db_;
    bool active_ = false;
    std::string beginError_;
};

}  // namespace sqlite
}  // namespace vantorel
