/*
 * Runs the SQLite wrapper against a real database file: statements with bound values, a one-shot
 * helper taking text parameters, and a scoped transaction. The fixture gives a test its own file
 * and an empty table t, so counts start from zero. Failures are read from return values and
 * SQLite's message texts.
 */
#include <string>

#include <gtest/gtest.h>

#include "catalog/sqlite_statement.h"
#include "tests/support/catalog_generator.h"

namespace vantorel {
namespace {

using testsupport::RawDb;
using testsupport::TempDir;

class SqliteLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(db.exec("PRAGMA journal_mode=WAL;"
                            "CREATE TABLE t(id INTEGER PRIMARY KEY, n INTEGER NOT NULL, s TEXT, r REAL);"));
    }
    // Declaration order matters: path is built from dir and db opens path. Destruction runs the
    // other way, so db goes before dir.
    TempDir dir;
    std::string path = dir.file("t.db");
    RawDb db{path};
};

TEST_F(SqliteLayer, StatementBindsByIndexAndReadsTextsWhole) {
    {
        sqlite::Statement ins(db.get(), "INSERT INTO t(n, s, r) VALUES(?1, ?2, ?3);");
        ASSERT_TRUE(ins.ok());
        // The explicit length keeps the NUL and the b; built from the literal alone, the string
        // would stop at "a".
        const std::string withNul("a\0b", 3);
        // 2^40 does not fit in 32 bits, so a narrowing bind or read would change it.
        ins.bindInt64(1, std::int64_t(1) << 40);
        ins.bindText(2, withNul);
        ins.bindDouble(3, 0.25);
        EXPECT_TRUE(ins.done());
        // The statement must be reset before it can take new values and run a second time.
        ins.reset();
        ins.bindInt(1, 7);
        ins.bindText(2, "");
        ins.bindNull(3);
        EXPECT_TRUE(ins.done());
    }
    sqlite::Statement sel(db.get(), "SELECT n, s, r FROM t ORDER BY id;");
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.columnInt64(0), std::int64_t(1) << 40);
    EXPECT_EQ(sel.columnText(1), std::string("a\0b", 3));
    EXPECT_EQ(sel.columnDouble(2), 0.25);
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.columnInt(0), 7);
    EXPECT_FALSE(sel.columnIsNull(1));  // an empty text is bound as text, not NULL
    EXPECT_TRUE(sel.columnIsNull(2));
    EXPECT_EQ(sel.columnText(2), "");
    EXPECT_FALSE(sel.next());

    sqlite::Statement bad(db.get(), "SELECT x FROM nowhere;");
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.step(), SQLITE_MISUSE);
    EXPECT_EQ(sqlite::lastError(db.get()), "no such table: nowhere");
}

TEST_F(SqliteLayer, ExecWithTextParamsLetsAffinityTurnTextsIntoIntegers) {
    EXPECT_TRUE(execWithTextParams(db.get(), "INSERT INTO t(n, s) VALUES(?1, ?2);", {"42", "quarante-deux"}));
    EXPECT_EQ(db.text("SELECT typeof(n) || ':' || n || ':' || s FROM t;"), "integer:42:quarante-deux");
    EXPECT_FALSE(execWithTextParams(db.get(), "INSERT INTO t(n) VALUES(?1);", {}));  // NOT NULL fails
    EXPECT_FALSE(execWithTextParams(db.get(), "INSERT INTO missing VALUES(?1);", {"1"}));
    EXPECT_FALSE(execWithTextParams(db.get(), "SELECT n FROM t;", {}));  // a row, not completion
}

TEST_F(SqliteLayer, TransactionRollsBackUnlessCommitted) {
    {
        sqlite::Transaction tx(db.get());
        ASSERT_TRUE(tx.ok());
        // The insert succeeds inside the transaction, so the zero count below comes from the
        // rollback.
        ASSERT_TRUE(db.exec("INSERT INTO t(n) VALUES(1);"));
    }
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM t;"), 0);
    {
        sqlite::Transaction tx(db.get());
        ASSERT_TRUE(db.exec("INSERT INTO t(n) VALUES(2);"));
        std::string error;
        EXPECT_TRUE(tx.commit(&error)) << error;
    }
    EXPECT_EQ(db.integer("SELECT n FROM t;"), 2);
}

TEST_F(SqliteLayer, TransactionFailsAtOnceWhenAnotherConnectionWrites) {
    RawDb other(path);
    // IMMEDIATE takes the write lock now. A plain deferred BEGIN on db would still succeed and
    // fail only at its first write.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
    sqlite::Transaction tx(db.get());
    EXPECT_FALSE(tx.ok());
    EXPECT_EQ(tx.error(), "database is locked");
    std::string error;
    // Committing a transaction that never began fails and hands back the opening error.
    EXPECT_FALSE(tx.commit(&error));
    EXPECT_EQ(error, "database is locked");
    ASSERT_TRUE(other.exec("ROLLBACK;"));
}

}  // namespace
}  // namespace vantorel
