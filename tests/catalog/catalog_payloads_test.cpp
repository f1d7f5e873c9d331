/*
 * Checks how Catalog takes large values out of develop-parameter JSON, keeps them in param_blobs
 * and puts them back. externaliserParams swaps a payload for a key ending in "@" whose value is
 * the SHA-256 of that payload, and rehydraterParams turns the reference back into the same text.
 * The fixture opens a new catalogue in a temporary directory, while RawDb connections look at or
 * change the file from outside. The later tests follow stored payloads through reopening,
 * migration and vacuumParamBlobs, which may delete a payload once no row refers to it.
 */
#include <string>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "catalog/resources/resource_files.h"
#include "tests/catalog/catalog_test_access.h"
#include "tests/support/catalog_generator.h"
#include "tests/support/attente_sqlite_comptee.h"

namespace vantorel {
namespace {

using testsupport::RawDb;
using testsupport::syntheticBase64;
using testsupport::TempDir;

// Compact JSON with no space after a colon: the tests compare whole strings, and pixels written
// after `"px": ` are not moved. The argument goes in unescaped, so it must hold no quote or
// backslash.
std::string payloadPixelsText(const std::string& px) { return "{\"genFill\":[{\"id\":1,\"px\":\"" + px + "\"}],\"v\":1}"; }

// A camera-rendering profile object whose strings hold braces, brackets and
// escaped quotes, padded to about `bytes` bytes.
std::string payloadProfileObject(std::size_t bytes, char fill = 'a') {
    // The model value ends in an escaped quote, a brace and an escaped backslash. A scan that
    // counts braces inside strings, or takes the closing quote for an escaped one, would end the
    // object at the wrong place.
    std::string obj = "{\"model\":\"X-T5 \\\"}\\\\\",\"notes\":\"{[}]\",\"table\":[";
    // Stops about 20 bytes short, which leaves room for the 9 bytes that open "pad" and the 2 that
    // close the object. For 6000, the table ends between 5980 and 5983, the fill runs to 5998 and
    // the result is 6000 bytes long.
    for (int i = 0; obj.size() + 20 < bytes; ++i) obj += (i ? "," : "") + std::to_string(i % 997);
    obj += "],\"pad\":\"";
    while (obj.size() + 2 < bytes) obj += fill;
    return obj + "\"}";
}

class CatalogPayloads : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests can use cat without
    // checking it again.
    void SetUp() override {
        cat = Catalog::open(path);
        ASSERT_TRUE(cat);
    }
    // Reads through a connection of its own, so it sees what has been committed to the file and
    // not the state held by cat.
    std::int64_t blobBytes(const std::string& key) {
        RawDb db(path, SQLITE_OPEN_READONLY);
        return db.integer("SELECT bytes FROM param_blobs WHERE key='" + key + "';");
    }

    // The order of these members matters: path is built from dir, and cat, declared last, is
    // destroyed first, while the directory still exists.
    TempDir dir;
    std::string path = dir.file("c.vtcat");
    std::unique_ptr<Catalog> cat;
};

TEST_F(CatalogPayloads, PixelsMoveFrom4096BytesAndComeBackByteForByte) {
    // One character below the limit, so the text comes back unchanged and no row is written.
    const std::string small = payloadPixelsText(syntheticBase64(4095, 1));
    EXPECT_EQ(cat->externaliserParams(small), small);
    EXPECT_EQ(cat->paramBlobCount(), 0);

    // Padding counts towards the limit: 4094 characters plus "==" make the 4096 that are moved.
    const std::string px = syntheticBase64(4094, 2) + "==";
    const std::string text = payloadPixelsText(px);
    const std::string stored = cat->externaliserParams(text);
    // The key is the hash of the Base64 text as written, not of the bytes it encodes.
    const std::string key = resources::sha256(px);
    EXPECT_EQ(stored, "{\"genFill\":[{\"id\":1,\"px@\":\"" + key + "\"}],\"v\":1}");
    EXPECT_EQ(cat->paramBlobCount(), 1);
    EXPECT_EQ(blobBytes(key), 4096);
    EXPECT_EQ(cat->rehydraterParams(stored), text);

    // Equal payloads share one row, wherever they stand.
    const std::string other = "{\"a\":{\"px\":\"" + px + "\"},\"b\":{\"px\":\"" + px + "\"}}";
    const std::string otherStored = cat->externaliserParams(other);
    EXPECT_EQ(otherStored, "{\"a\":{\"px@\":\"" + key + "\"},\"b\":{\"px@\":\"" + key + "\"}}");
    EXPECT_EQ(cat->paramBlobCount(), 1);
    EXPECT_EQ(cat->rehydraterParams(otherStored), other);
}

TEST_F(CatalogPayloads, MalformedPixelStringsStayInline) {
    const std::string body = syntheticBase64(5000, 3);
    // The first five hold 5000 Base64 characters, well over the limit, so it is their form and not
    // their size that keeps them inline.
    const std::string cases[] = {
        payloadPixelsText(body.substr(0, 2500) + "-" + body.substr(2500)),  // outside the Base64 set
        payloadPixelsText(body + "==="),                                    // three pad characters
        payloadPixelsText(body + "=A"),                                     // data after padding
        "{\"px\":\"" + body,                                         // no closing quote
        "{\"px\": \"" + body + "\"}",                                // not the compact form
        "{\"px\":" + std::string("123") + "}",
    };
    for (const std::string& text : cases) EXPECT_EQ(cat->externaliserParams(text), text);
    EXPECT_EQ(cat->paramBlobCount(), 0);
}

TEST_F(CatalogPayloads, ProfileIsCutAtItsRealClosingBrace) {
    const std::string profile = payloadProfileObject(6000);
    // The "tone" member after the profile makes a wrong cut visible: one brace too early or too
    // late would change the text expected below.
    const std::string text = "{\"boitierTramevoile\":" + profile + ",\"tone\":{\"exposure\":0.5},\"v\":1}";
    const std::string stored = cat->externaliserParams(text);
    const std::string key = resources::sha256(profile);
    EXPECT_EQ(stored, "{\"boitierTramevoile@\":\"" + key + "\",\"tone\":{\"exposure\":0.5},\"v\":1}");
    EXPECT_EQ(blobBytes(key), std::int64_t(profile.size()));
    EXPECT_EQ(cat->rehydraterParams(stored), text);

    // A profile and pixels in one text, each moved once.
    const std::string px = syntheticBase64(8192, 4);
    // Another size and fill give this profile another hash, so it gets its own row: one profile
    // from above, this one and the pixels make 3.
    const std::string both = "{\"boitierTramevoile\":" + payloadProfileObject(7000, 'b') + ",\"genFill\":[{\"px\":\"" + px +
                             "\"}],\"v\":1}";
    const std::string bothStored = cat->externaliserParams(both);
    EXPECT_EQ(bothStored.find(px), std::string::npos);
    EXPECT_EQ(cat->paramBlobCount(), 3);
    EXPECT_EQ(cat->rehydraterParams(bothStored), both);

    // The first lacks the profile's last brace, and the second closes a bracket that was never
    // opened, its 5000 spaces making it large. The third is well formed, but its profile is only 7
    // bytes long.
    const std::string unclosed[] = {
        "{\"boitierTramevoile\":" + profile.substr(0, profile.size() - 1),
        "{\"boitierTramevoile\":{\"a\":[1,2]]" + std::string(5000, ' ') + "}}",
        "{\"boitierTramevoile\":{\"a\":1}}",
    };
    for (const std::string& t : unclosed) EXPECT_EQ(cat->externaliserParams(t), t);
    EXPECT_EQ(cat->paramBlobCount(), 3);
}

TEST_F(CatalogPayloads, InvalidOrUnknownReferencesStayAsTheyAre) {
    const std::string px = syntheticBase64(4096, 5);
    const std::string key = resources::sha256(px);
    // Makes sure the payload really is stored. Without it, the altered keys below would stay as
    // they are merely because nothing was there to find.
    ASSERT_NE(cat->externaliserParams(payloadPixelsText(px)), payloadPixelsText(px));
    std::string upper = key;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // A reference needs exactly 64 lower-case hex digits and a stored row: these have 63 digits,
    // upper case, keys this test never stored, and 65 digits.
    const std::string cases[] = {
        "{\"px@\":\"" + key.substr(0, 63) + "\"}",
        "{\"px@\":\"" + upper + "\"}",
        "{\"px@\":\"" + std::string(64, 'f') + "\"}",
        "{\"boitierTramevoile@\":\"" + std::string(64, '0') + "\"}",
        "{\"px@\":\"" + key + "0\"}",
    };
    for (const std::string& text : cases) EXPECT_EQ(cat->rehydraterParams(text), text);
    // The untouched key is resolved, even when its member is not the first, which shows that the
    // cases above fail because of their keys.
    EXPECT_EQ(cat->rehydraterParams("{\"x\":1,\"px@\":\"" + key + "\"}"), "{\"x\":1,\"px\":\"" + px + "\"}");
}

TEST_F(CatalogPayloads, NothingMovesOnAReadOnlyOrSuspendedConnection) {
    const std::string text = payloadPixelsText(syntheticBase64(5000, 6));
    CatalogTestAccess::suspendre(*cat);
    EXPECT_EQ(cat->externaliserParams(text), text);
    CatalogTestAccess::reprendre(*cat);
    // The writing connection is closed before the file is opened read-only. The count of 0 at the
    // end covers both attempts, as a row written during the suspension would still be there.
    cat.reset();
    auto viewer = Catalog::openReadOnly(path);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->externaliserParams(text), text);
    EXPECT_EQ(viewer->paramBlobCount(), 0);
}

TEST_F(CatalogPayloads, LargePayloadIsRestoredExactly) {
    // A megabyte of generated pixels, as a generative fill of a large area.
    const std::string text = payloadPixelsText(syntheticBase64(1 << 20, 7) + "=");
    const std::string stored = cat->externaliserParams(text);
    // What remains is 27 characters before the key, the 64 of the key and 10 after it: 101 in
    // place of more than a million.
    EXPECT_LT(stored.size(), 200u);
    cat.reset();
    // A new connection has to read the payload from the file, so nothing kept in memory by the
    // first can help.
    auto reopened = Catalog::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->rehydraterParams(stored), text);
}

TEST_F(CatalogPayloads, MigrationMovesStoredProfilesOutOfLine) {
    cat.reset();
    const std::string old = dir.file("v18.vtcat");
    ASSERT_TRUE(testsupport::createCatalogAtVersion(old, 18, nullptr));
    const std::string profile = payloadProfileObject(5000);
    const std::string withProfile = "{\"boitierTramevoile\":" + profile + ",\"v\":1}";
    const std::string pixelsOnly = payloadPixelsText(syntheticBase64(5000, 8));
    {
        // The block closes this connection before Catalog::open migrates the file. Rows 1 and 2
        // are checked by id afterwards.
        RawDb db(old);
        ASSERT_EQ(db.insertPhoto("/p/a.RAF", withProfile), 1);
        ASSERT_EQ(db.insertPhoto("/p/b.RAF", pixelsOnly), 2);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db.get(),
                                     "INSERT INTO develop_history(photo_id, params_json) VALUES(1,?1);"
                                     "",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(st, 1, withProfile.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
    }
    std::string error;
    auto migrated = Catalog::open(old, &error);
    ASSERT_TRUE(migrated) << error;
    // The photo and its history hold the same profile, so they share one row. The 5000 pixel
    // characters of photo 2 would be moved by externaliserParams, yet the migration leaves them
    // inline.
    EXPECT_EQ(migrated->paramBlobCount(), 1);
    RawDb db(old, SQLITE_OPEN_READONLY);
    const std::string reference = "{\"boitierTramevoile@\":\"" + resources::sha256(profile) + "\",\"v\":1}";
    EXPECT_EQ(db.text("SELECT develop_params FROM photos WHERE id=1;"), reference);
    EXPECT_EQ(db.text("SELECT params_json FROM develop_history;"), reference);
    // Only rows carrying a profile are rewritten by the migration.
    EXPECT_EQ(db.text("SELECT develop_params FROM photos WHERE id=2;"), pixelsOnly);
    EXPECT_EQ(migrated->rehydraterParams(reference), withProfile);
}

TEST_F(CatalogPayloads, VacuumKeepsWhatIsStillReferenced) {
    const std::string onlyPhoto = syntheticBase64(4096, 10);
    const std::string inSnapshot = syntheticBase64(4096, 11);
    const std::string inDefault = syntheticBase64(4096, 12);
    const std::string text1 = "{\"a\":{\"px\":\"" + onlyPhoto + "\"},\"b\":{\"px\":\"" + inSnapshot +
                              "\"},\"c\":{\"px\":\"" + inDefault + "\"}}";
    const std::string stored1 = cat->externaliserParams(text1);
    const std::string storedSnapshot = cat->externaliserParams(payloadPixelsText(inSnapshot));
    const std::string storedDefault = cat->externaliserParams(payloadPixelsText(inDefault));
    // The last two calls found their payloads already stored by the first, so three texts with
    // five pixel strings leave three rows.
    ASSERT_EQ(cat->paramBlobCount(), 3);
    {
        RawDb db(path);
        ASSERT_EQ(db.insertPhoto("/p/1.NEF", stored1), 1);
        ASSERT_EQ(db.insertPhoto("/p/2.NEF"), 2);
        // With the photo inserted above, this puts a reference in each of the four places the test
        // covers: photos, history, snapshots and camera defaults.
        ASSERT_TRUE(db.exec("INSERT INTO develop_history(photo_id, params_json) VALUES(1,'" + stored1 + "');"
                            "INSERT INTO snapshots(photo_id, name, params_json) VALUES(2,'s','" + storedSnapshot +
                            "');INSERT INTO camera_defaults(camera_model, params_json) VALUES('Z 8','" +
                            storedDefault + "');"));
    }
    std::string error;
    EXPECT_EQ(cat->vacuumParamBlobs(&error), 0) << error;
    // The history of photo 1 holds the same references, so freeing a payload also needs that
    // history row to go with the photo. inSnapshot was in the deleted text too, but the snapshot
    // of photo 2 still keeps it.
    ASSERT_TRUE(cat->exec("DELETE FROM photos WHERE id=1;"));
    EXPECT_EQ(cat->vacuumParamBlobs(&error), 1) << error;
    EXPECT_EQ(cat->paramBlobCount(), 2);
    EXPECT_EQ(cat->rehydraterParams(storedSnapshot), payloadPixelsText(inSnapshot));
    EXPECT_EQ(cat->rehydraterParams(storedDefault), payloadPixelsText(inDefault));
}

TEST_F(CatalogPayloads, VacuumFailsAtOnceWhileAnotherConnectionWrites) {
    // SQLite's busy time-out counted rather than slept.
    testsupport::AttenteSqliteComptee attente;
    ASSERT_NE(cat->externaliserParams(payloadPixelsText(syntheticBase64(4096, 13))), "");
    RawDb other(path);
    // Takes the write lock without changing anything, which is enough to keep the vacuum from
    // starting its own write.
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE;"));
    std::string error;
    // A return of 0 can mean nothing to delete or a failure; the error text tells them apart.
    EXPECT_EQ(cat->vacuumParamBlobs(&error), 0);
    EXPECT_EQ(error, "database is locked");
    ASSERT_TRUE(other.exec("ROLLBACK;"));
    EXPECT_EQ(cat->paramBlobCount(), 1);
    // The payload was an orphan all along, so the same call deletes it once the lock is gone.
    EXPECT_EQ(cat->vacuumParamBlobs(&error), 1);
}

// Once the vacuum has gathered the references and lists the stored payloads,
// another connection stores a photo that references an orphan payload. No
// stored reference may end up without its payload.
TEST_F(CatalogPayloads, VacuumNeverLeavesADanglingReference) {
    const std::string px = syntheticBase64(4096, 14);
    const std::string stored = cat->externaliserParams(payloadPixelsText(px));
    ASSERT_NE(stored, payloadPixelsText(px));

    struct Race {
        std::string path;
        std::string stored;
        int attempts = 0;
        int written = 0;
    } race{path, stored};
    // SQLite calls this as a statement starts, on the thread that runs the vacuum, so the second
    // writer steps in at a fixed point without any threads or timing. A lambda passed as a C
    // callback cannot capture, hence the state passed through ctx.
    auto onStatement = [](unsigned, void* ctx, void*, void* sql) -> int {
        // Matches the vacuum's query by how its text begins. If that query is reworded, attempts
        // stays 0 and the assertion after the vacuum fails instead of the race going untested.
        if (std::string_view(static_cast<const char*>(sql)).rfind("SELECT key FROM param_blobs", 0) != 0) return 0;
        auto* r = static_cast<Race*>(ctx);
        RawDb other(r->path);
        ++r->attempts;
        if (other.insertPhoto("/p/photo.NEF", r->stored) > 0) ++r->written;
        return 0;
    };
    sqlite3* db = CatalogTestAccess::db(*cat);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, &race);
    std::string error;
    const std::int64_t deleted = cat->vacuumParamBlobs(&error);
    // Removes the callback before the later statements on this connection, and before race goes
    // out of scope.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    ASSERT_EQ(race.attempts, 1);

    RawDb check(path, SQLITE_OPEN_READONLY);
    const std::int64_t referencing = check.integer("SELECT COUNT(*) FROM photos;");
    EXPECT_EQ(referencing, race.written);
    // Both outcomes are valid. If the photo got in, the vacuum must have kept the payload; if the
    // lock shut it out, the orphan must be gone.
    if (referencing > 0) {
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(cat->rehydraterParams(stored), payloadPixelsText(px));
    } else {
        EXPECT_EQ(deleted, 1);
    }
}

}  // namespace
}  // namespace vantorel
