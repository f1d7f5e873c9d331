/*
 * Stores collections and keywords in SQLite and reads them back as records or as "a/b/c" paths.
 * Both form trees through a parent id, with -1 above the top keywords, and the code that walks
 * them has to end even when parent links loop. Each writing method takes the catalogue mutex and
 * refuses a read-only catalogue before it touches the database. Work of several statements runs in
 * a transaction that is committed last, so an early return keeps nothing. Single and batch keyword
 * creation share one unlocked helper, which relies on the caller's lock and transaction.
 */
#include <algorithm>
// Collections (manual, smart and sets) with their members and covers, and the
// keyword tree with its assignments to photos.

#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/keyword_paths.h"
#include "catalog/smart_rules.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kCollectionsBadRulesText = "règles invalides : ";
constexpr const char* kCollectionsBadPathText = "chemin de mot-clé vide ou illisible : ";
constexpr const char* kCollectionsBatchBadPathText = "mot-clé illisible : ";

// UNION, not UNION ALL: each id enters once, so parent links that loop back
// (damaged or imported data) end the recursion instead of running forever.
constexpr const char* kCollectionsDeleteSubtree =
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT c.id FROM collections c JOIN sub ON c.parent_id = sub.id) "
    "DELETE FROM collections WHERE id IN (SELECT id FROM sub);";

// F of the listing: the same text in the count and in both cover lookups.
std::string collectionsListSql(bool excludeRejected) {
    // Goes inside each subquery, so the count and the cover leave out the same photos. A null flag
    // fails the comparison too and is left out with the rejected ones.
    const std::string f = excludeRejected ? " AND p.flag <> -1" : "";
    // listCollections reads these columns by position, so both change together. The cover is the
    // chosen photo while it is still a member that passes the filter; otherwise the member added
    // last, the higher photo_id winning a tie; otherwise NULL. Counts come from collection_photos
    // alone: the rules of a smart collection are not evaluated here.
    return "SELECT c.id, c.parent_id, c.name, c.kind, c.rules_json,"
           " (SELECT COUNT(*) FROM collection_photos cp JOIN photos p ON p.id=cp.photo_id"
           " WHERE cp.collection_id=c.id" + f + "),"
           " COALESCE((SELECT cp.photo_id FROM collection_photos cp JOIN photos p ON p.id=cp.photo_id"
           " WHERE cp.collection_id=c.id AND cp.photo_id=c.cover_photo_id" + f + "),"
           " (SELECT cp.photo_id FROM collection_photos cp JOIN photos p ON p.id=cp.photo_id"
           " WHERE cp.collection_id=c.id" + f + " ORDER BY cp.added_at DESC, cp.photo_id DESC LIMIT 1))"
           " FROM collections c ORDER BY c.parent_id, c.name COLLATE NOCASE, c.id;";
}

// Climbs from each assigned keyword to the top. `vus` lists the ids already
// climbed through (",3,7,"), so a parent link that loops ends the climb; such
// a chain never reaches parent -1 and gives no path.
constexpr const char* kCollectionsKeywordPaths =
    "WITH RECURSIVE chemin(id, parent_id, nom, vus) AS ("
    "SELECT k.id, k.parent_id, k.name, ',' || k.id || ',' FROM photo_keywords pk "
    "JOIN keywords k ON k.id = pk.keyword_id WHERE pk.photo_id = ?1 "
    "UNION ALL SELECT p.id, p.parent_id, p.name || '/' || c.nom, c.vus || p.id || ',' "
    "FROM keywords p JOIN chemin c ON p.id = c.parent_id "
    "WHERE c.parent_id <> -1 AND instr(c.vus, ',' || p.id || ',') = 0) "
    "SELECT nom FROM chemin WHERE parent_id = -1 AND nom IS NOT NULL ORDER BY nom COLLATE NOCASE;";

bool collectionsFail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// One write statement with two integer parameters; true when it completed.
bool collectionsExecIds(sqlite3* db, const char* sql, std::int64_t first, std::int64_t second) {
    sqlite::Statement st(db, sql);
    if (!st.ok()) return false;
    st.bindInt64(1, first);
    st.bindInt64(2, second);
    // Completing without changing a row is a success too, so adding an existing link or removing a
    // missing one gives true.
    return st.done();
}

}  // namespace

// Cuts at "/" and "|" alike, trims spaces around each name and drops empty names: " Lieux / New
// York||Centre " gives Lieux, New York and Centre. Only the space character is trimmed, and spaces
// inside a name stay. A path of nothing but separators and spaces gives an empty list.
std::vector<std::string> splitKeywordPath(const std::string& path) {
    std::vector<std::string> names;
    std::string current;
    auto flush = [&] {
        while (!current.empty() && current.back() == ' ') current.pop_back();
        if (!current.empty()) names.push_back(std::move(current));
        // Needed after the move as well, since a moved-from string has no guaranteed content.
        current.clear();
    };
    for (const char c : path) {
        if (c == '/' || c == '|') {
            flush();
        } else if (c != ' ' || !current.empty()) {
            current += c;
        }
    }
    // No separator follows the last name, so it is still waiting here.
    flush();
    return names;
}

// Walks down from the top, finding or inserting one level at a time, and returns the id of the
// deepest. For "A/B" with A stored as 4 and B unknown, B is inserted under parent 4 and its new id
// returned. A failure can come after upper levels were inserted, so the caller must hold the mutex
// and an open transaction.
std::optional<std::int64_t> ensureKeywordPathUnlocked(sqlite3* db, const std::string& path) {
    const std::vector<std::string> names = splitKeywordPath(path);
    if (names.empty()) return std::nullopt;
    std::int64_t parent = -1;
    for (const std::string& name : names) {
        std::optional<std::int64_t> found;
        {
            sqlite::Statement find(db, "SELECT id FROM keywords WHERE parent_id = ?1 AND name = ?2;");
            if (!find.ok()) return std::nullopt;
            find.bindInt64(1, parent);
            find.bindText(2, name);
            const int rc = find.step();
            if (rc == SQLITE_ROW) {
                found = find.columnInt64(0);
            } else if (rc != SQLITE_DONE) {
                // An error is not the same as "not found": going on would insert a keyword that
                // may already exist.
                return std::nullopt;
            }
        }
        if (!found) {
            sqlite::Statement insert(db, "INSERT INTO keywords(parent_id, name) VALUES(?1, ?2);");
            if (!insert.ok()) return std::nullopt;
            insert.bindInt64(1, parent);
            insert.bindText(2, name);
            if (!insert.done()) return std::nullopt;
            // Belongs to the insert just made because the caller's lock keeps other threads'
            // inserts off this connection.
            found = sqlite3_last_insert_rowid(db);
        }
        parent = *found;
    }
    return parent;
}

std::optional<std::int64_t> Catalog::createCollection(const std::string& name, int kind, std::int64_t parentId,
                                                      const std::string& rulesJson, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    // Compiled only to learn whether the rules are valid; the JSON text itself is what gets
    // stored. For other kinds the text is stored without this test.
    if (kind == kCollectionSmart) {
        std::string why;
        if (!compileSmartRules(rulesJson, &why)) {
            collectionsFail(error, kCollectionsBadRulesText + why);
            return std::nullopt;
        }
    }
    sqlite::Statement st(db, "INSERT INTO collections(parent_id, name, kind, rules_json) VALUES(?1, ?2, ?3, ?4);");
    if (st.ok()) {
        st.bindInt64(1, parentId);
        st.bindText(2, name);
        st.bindInt(3, kind);
        st.bindText(4, rulesJson);
        if (st.done()) return sqlite3_last_insert_rowid(db);
    }
    // Reached when either the prepare or the insert failed, while the connection still has the
    // message.
    collectionsFail(error, sqlite::lastError(db));
    return std::nullopt;
}

bool Catalog::renameCollection(std::int64_t collectionId, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    sqlite::Statement st(db, "UPDATE collections SET name = ?1 WHERE id = ?2;");
    if (!st.ok()) return false;
    st.bindText(1, name);
    st.bindInt64(2, collectionId);
    // An id that matches no collection also gives true, since the UPDATE completes without
    // changing a row.
    return st.done();
}

bool Catalog::setCollectionCover(std::int64_t collectionId, std::int64_t photoId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    sqlite::Statement st(db, "UPDATE collections SET cover_photo_id = ?1 WHERE id = ?2;");
    if (!st.ok()) return false;
    // Ids below 1 clear the choice, and the listing then picks a cover itself. Membership is not
    // tested here: a photo outside the collection is stored, but the listing passes over it.
    if (photoId < 1) {
        st.bindNull(1);
    } else {
        st.bindInt64(1, photoId);
    }
    st.bindInt64(2, collectionId);
    // SQLite counts a matched row even when its value stays the same, so 0 means an unknown
    // collection. done comes first because a failed statement would leave the count of an earlier
    // one.
    return st.done() && sqlite3_changes(db) > 0;
}

bool Catalog::setCollectionRules(std::int64_t collectionId, const std::string& rulesJson) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    // Comes before the UPDATE, so invalid rules cannot replace the stored ones.
    if (!compileSmartRules(rulesJson)) return false;
    sqlite::Statement st(db, "UPDATE collections SET rules_json = ?1 WHERE id = ?2;");
    if (!st.ok()) return false;
    st.bindText(1, rulesJson);
    st.bindInt64(2, collectionId);
    return st.done();
}

bool Catalog::deleteCollection(std::int64_t collectionId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    // Takes the collections nested below as well. It is one statement, so SQLite removes the whole
    // subtree or nothing.
    sqlite::Statement st(db, kCollectionsDeleteSubtree);
    if (!st.ok()) return false;
    st.bindInt64(1, collectionId);
    return st.done();
}

std::vector<Catalog::CollectionRecord> Catalog::listCollections(bool excludeRejected) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<CollectionRecord> out;
    sqlite::Statement st(db, collectionsListSql(excludeRejected).c_str());
    // An empty list therefore stands for a failed query as well as for no collections.
    if (!st.ok()) return out;
    while (st.next()) {
        CollectionRecord r;
        r.id = st.columnInt64(0);
        r.parentId = st.columnInt64(1);
        r.name = st.columnText(2);
        r.kind = st.columnInt(3);
        r.rulesJson = st.columnText(4);
        r.photoCount = st.columnInt64(5);
        // -1 tells the caller that the collection has no photo to show.
        r.coverPhotoId = st.columnIsNull(6) ? -1 : st.columnInt64(6);
        out.push_back(std::move(r));
    }
    return out;
}

bool Catalog::addToCollection(std::int64_t collectionId, std::int64_t photoId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    // Keeps the test of the kind and the insert in one unit, so the kind cannot change between
    // them.
    sqlite::Transaction tx(db);
    if (!tx.ok()) return false;
    // Stays -1 when the id has no row. Only kCollectionManual goes on to the insert.
    int kind = -1;
    {
        sqlite::Statement st(db, "SELECT kind FROM collections WHERE id = ?1;");
        if (!st.ok()) return false;
        st.bindInt64(1, collectionId);
        if (st.next()) kind = st.columnInt(0);
    }
    if (kind != kCollectionManual) return false;
    if (!collectionsExecIds(db,
                            "INSERT OR IGNORE INTO collection_photos(collection_id, photo_id) VALUES(?1, ?2);",
                            collectionId, photoId)) {
        return false;
    }
    return tx.commit(nullptr);
}

bool Catalog::removeFromCollection(std::int64_t collectionId, std::int64_t photoId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    return collectionsExecIds(db, "DELETE FROM collection_photos WHERE collection_id = ?1 AND photo_id = ?2;",
                              collectionId, photoId);
}

std::optional<std::int64_t> Catalog::ensureKeywordPath(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    // Tested first so that an empty path is refused without opening a transaction.
    if (splitKeywordPath(path).empty()) {
        collectionsFail(error, kCollectionsBadPathText + path);
        return std::nullopt;
    }
    // One transaction, so that a failure halfway leaves no orphan levels.
    sqlite::Transaction tx(db);
    if (!tx.ok()) {
        collectionsFail(error, tx.error());
        return std::nullopt;
    }
    const std::optional<std::int64_t> id = ensureKeywordPathUnlocked(db, path);
    if (!id) {
        collectionsFail(error, kCollectionsBadPathText + path);
        return std::nullopt;
    }
    // The id is handed out only after the commit, because a rollback would leave it pointing at
    // nothing.
    if (!tx.commit(error)) return std::nullopt;
    return id;
}

bool Catalog::assignKeyword(std::int64_t photoId, std::int64_t keywordId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    return collectionsExecIds(db, "INSERT OR IGNORE INTO photo_keywords(photo_id, keyword_id) VALUES(?1, ?2);",
                              photoId, keywordId);
}

bool Catalog::unassignKeyword(std::int64_t photoId, std::int64_t keywordId) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly()) return false;
    return collectionsExecIds(db, "DELETE FROM photo_keywords WHERE photo_id = ?1 AND keyword_id = ?2;", photoId,
                              keywordId);
}

std::vector<std::string> Catalog::keywordPathsForPhoto(std::int64_t photoId) {
    const Lecture lu = lecture();
    // Hides the member of the same name, so the query runs on the connection that lecture() gave.
    // lu is declared before the statement and so outlives it.
    sqlite3* const db = lu.db;
    std::vector<std::string> out;
    sqlite::Statement st(db, kCollectionsKeywordPaths);
    if (!st.ok()) return out;
    st.bindInt64(1, photoId);
    while (st.next()) {
        if (!st.columnIsNull(0)) out.push_back(st.columnText(0));
    }
    return out;
}

// Gives the paths of the whole catalogue from two queries: the keyword table is loaded into
// memory, paths are built there and each is kept for reuse. Photos without a usable path get no
// entry, and the paths of a photo are not sorted, unlike those of keywordPathsForPhoto.
std::unordered_map<std::int64_t, std::vector<std::string>> Catalog::keywordPathsByPhoto() {
    std::lock_guard<std::mutex> lock(mutex);
    std::unordered_map<std::int64_t, std::vector<std::string>> out;
    struct Mot {
        std::int64_t parent;
        std::string nom;
    };
    std::unordered_map<std::int64_t, Mot> mots;
    {
        sqlite::Statement st(db, "SELECT id, parent_id, name FROM keywords;");
        if (!st.ok()) return out;
        while (st.next()) mots[st.columnInt64(0)] = {st.columnInt64(1), st.columnText(2)};
    }
    // Each keyword's path once: up to a root, none through a loop or a
    // missing parent.
    std::unordered_map<std::int64_t, std::optional<std::string>> chemins;
    // Climbs from id until it meets a keyword already solved or a top one, then builds the names
    // on the way down. The returned reference stays valid while chemins grows, because an
    // unordered_map does not move its elements.
    const auto chemin = [&](std::int64_t id) -> const std::optional<std::string>& {
        if (const auto it = chemins.find(id); it != chemins.end()) return it->second;
        std::vector<std::int64_t> montee;
        std::optional<std::string> trouve;
        // Tells whether the climb reached a definite end. An ancestor already solved as having no
        // path counts as one: connu is true, trouve stays empty, and the keywords below it get no
        // path either.
        bool connu = false;
        for (std::int64_t k = id;;) {
            if (const auto it = chemins.find(k); it != chemins.end()) {
                trouve = it->second;
                connu = true;
                break;
            }
            // A parent loop: with 5 under 6 and 6 under 5, the climb meets 5 again and stops with
            // connu false, so both are stored without a path.
            if (std::find(montee.begin(), montee.end(), k) != montee.end()) break;
            const auto m = mots.find(k);
            if (m == mots.end()) break;
            montee.push_back(k);
            if (m->second.parent == -1) {
                trouve = std::string();
                connu = true;
                break;
            }
            k = m->second.parent;
        }
        // Down again from the highest keyword met, each one's path kept.
        for (auto it = montee.rbegin(); it != montee.rend(); ++it) {
            if (connu && trouve) {
                const std::string& nom = mots[*it].nom;
                // The parent test matters when a top keyword has an empty name: its child still
                // gets the separator, as in "/Paris".
                trouve = trouve->empty() && mots[*it].parent == -1 ? nom : *trouve + "/" + nom;
            }
            // Failures are kept too, so a damaged chain is climbed once and not again for each
            // photo that uses it.
            chemins[*it] = connu ? trouve : std::nullopt;
        }
        // An id absent from keywords was never climbed; operator[] then creates an entry without a
        // path.
        return chemins[id];
    };
    sqlite::Statement st(db, "SELECT photo_id, keyword_id FROM photo_keywords;");
    if (!st.ok()) return out;
    while (st.next()) {
        const std::optional<std::string>& c = chemin(st.columnInt64(1));
        if (c) out[st.columnInt64(0)].push_back(*c);
    }
    return out;
}

std::vector<Catalog::KeywordRecord> Catalog::keywordTree() {
    const Lecture lu = lecture();
    sqlite3* const db = lu.db;
    std::vector<KeywordRecord> out;
    // The result is a flat list: keywords of one parent stand together, sorted without regard to
    // ASCII case, with the id settling ties. The caller builds the tree from parentId.
    sqlite::Statement st(db, "SELECT id, parent_id, name FROM keywords ORDER BY parent_id, name COLLATE NOCASE, id;");
    if (!st.ok()) return out;
    while (st.next()) {
        KeywordRecord r;
        r.id = st.columnInt64(0);
        r.parentId = st.columnInt64(1);
        r.name = st.columnText(2);
        out.push_back(std::move(r));
    }
    return out;
}

bool Catalog::assignKeywordsBatch(const std::vector<std::int64_t>& photoIds, const std::vector<std::string>& paths,
                                  std::string* error) {
    std::lock_guard<std::mutex> lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // Covers all paths and photos: a bad third path also undoes the keywords and links of the
    // first two.
    sqlite::Transaction tx(db);
    if (!tx.ok()) return collectionsFail(error, tx.error());
    sqlite::Statement link(db, "INSERT OR IGNORE INTO photo_keywords(photo_id, keyword_id) VALUES(?1, ?2);");
    if (!link.ok()) return collectionsFail(error, sqlite::lastError(db));
    for (const std::string& path : paths) {
        // Resolved once per path, before the photos, so the keyword is created even when photoIds
        // is empty. Two paths and three photos make at most six links.
        const std::optional<std::int64_t> keywordId = ensureKeywordPathUnlocked(db, path);
        if (!keywordId) return collectionsFail(error, kCollectionsBatchBadPathText + path);
        for (const std::int64_t photoId : photoIds) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            link.reset();
            link.bindInt64(1, photoId);
            link.bindInt64(2, *keywordId);
            if (!link.done()) return collectionsFail(error, sqlite::lastError(db));
        }
    }
    return tx.commit(error);
}

}  // namespace vantorel
