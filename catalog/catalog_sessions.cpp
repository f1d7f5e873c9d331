// Session catalogues: creation in their own folder, and their merge into a
// master catalogue in one transaction.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/keyword_paths.h"
#include "catalog/photo_rows.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

constexpr const char* kSessionsBadNameText = "nom de session invalide (vide ou contenant « / »)";
constexpr const char* kSessionsSameCatalogueText = "fusion impossible : la session et la cible sont le meme catalogue";
constexpr const char* kSessionsMasterReadOnlyText = "catalogue maitre en lecture seule : fusion refusee";
constexpr const char* kSessionsBeginText = "transaction maitre impossible (catalogue verrouillé ?)";
constexpr const char* kSessionsCommitText = "échec d'écriture de la fusion (disque plein ou catalogue verrouillé ?)";

// createSession makes one directory per entry, and the session folder itself appears as their
// parent. An entry added here reaches only sessions created afterwards.
constexpr const char* kSessionsSubfolders[] = {"Capture", "Selection", "Sortie", "Corbeille"};

// The order of the default photo listing: capture date (undated last), file
// name, each virtual copy after its master, then id.
const std::string kSessionsListSql = std::string("SELECT ") + photo_rows::kColumns +
                                     " FROM photos ORDER BY captured_at IS NULL, captured_at ASC, file_name, "
                                     "IFNULL(master_id, id), master_id IS NOT NULL, id;";

// Fifteen values, without the rating, settings or texts, which kSessionsUpdateSql writes once the
// row is known to be new. The conflict clause covers master rows only: a path already held by a
// master row changes nothing and raises no error, while any other refused constraint still fails.
// An empty capture date becomes NULL.
constexpr const char* kSessionsInsertSql =
    "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, camera_make, camera_model, lens, iso, "
    "aperture, shutter, focal_len, width, height, orientation) "
    "VALUES(?1,?2,?3,?4,NULLIF(?5,''),?6,?7,?8,?9,?10,?11,?12,?13,?14,?15) "
    "ON CONFLICT(file_path) WHERE master_id IS NULL DO NOTHING;";
// Virtual copies carry their master's file_path, so without the master_id condition this could
// return a copy's id.
constexpr const char* kSessionsLookupSql = "SELECT id FROM photos WHERE file_path=?1 AND master_id IS NULL;";
constexpr const char* kSessionsUpdateSql =
    "UPDATE photos SET rating=?1, flag=?2, color_label=?3, develop_params=?4, title=?5, caption=?6, copyright=?7, "
    "creator=?8 WHERE id=?9;";
// Has no conflict clause, so each copy is a new row or an error. Unlike the masters' insert it
// also carries imported_at, and it writes the rating, settings and texts in the same statement.
constexpr const char* kSessionsCopySql =
    "INSERT INTO photos(file_path, file_name, ext, file_size, captured_at, imported_at, camera_make, camera_model, "
    "lens, iso, aperture, shutter, focal_len, width, height, orientation, rating, flag, color_label, "
    "develop_params, title, caption, copyright, creator, master_id, copy_name) "
    "VALUES(?1,?2,?3,?4,NULLIF(?5,''),?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,?22,?23,?24,"
    "?25,?26);";
constexpr const char* kSessionsBaselineSql = "INSERT INTO import_develop_baselines(photo_id, params_json) VALUES(?1,?2);";
constexpr const char* kSessionsLinkSql = "INSERT OR IGNORE INTO photo_keywords(photo_id, keyword_id) VALUES(?1,?2);";
// The stack row comes first, without a cover, because the members need its id; the cover is filled
// in last.
constexpr const char* kSessionsStackSql = "INSERT INTO stacks DEFAULT VALUES;";
constexpr const char* kSessionsStackMemberSql = "UPDATE photos SET stack_id=?1, stack_pos=?2 WHERE id=?3;";
constexpr const char* kSessionsStackCoverSql = "UPDATE stacks SET cover_photo_id=?1 WHERE id=?2;";

// One session photo as the merge carries it. The camera reals are kept as
// stored (doubles): the record's floats would round 1/16000 s.
struct SessionsPhoto {
    PhotoRecord record;
    double iso = 0;
    double aperture = 0;
    double shutter = 0;
    double focalLen = 0;
    std::vector<std::string> keywordPaths;
    // Empty when the session holds no baseline for the photo; the merge then writes none.
    std::optional<std::string> baseline;
};

// Lets a failure be a single return: the message is stored only if the caller passed a string, and
// result goes back unchanged. T is spelled out where nullptr must become a unique_ptr.
template <typename T>
T sessionsFail(std::string* error, const std::string& message, T result) {
    if (error) *error = message;
    return result;
}

// Runs write() inside one savepoint, undone entirely when it returns false;
// *why then receives SQLite's message of the failing step.
template <typename Write>
bool sessionsInSavepoint(sqlite3* db, std::string* why, Write write) {
    // The savepoint nests in the merge's transaction, so one photo or stack can fail without
    // losing the others. If it cannot be opened, write() is not run.
    if (!sqlite::exec(db, "SAVEPOINT merge_photo;", why)) return false;
    // RELEASE only folds the work into the outer transaction; nothing is durable before the final
    // commit.
    if (write() && sqlite::exec(db, "RELEASE merge_photo;", why)) return true;
    // Read before the rollback, whose own result would replace the connection's last error. why
    // must not be null, unlike the error pointers elsewhere.
    if (why->empty()) *why = sqlite::lastError(db);
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; the RELEASE removes
    // it, or the next photo's savepoint would nest inside it.
    sqlite::exec(db, "ROLLBACK TO merge_photo; RELEASE merge_photo;", nullptr);
    return false;
}

// Binds seven consecutive parameters from first, in the order both INSERT texts share. With first
// = 9 it fills ?9 to ?15 of the master insert, with first = 10 it fills ?10 to ?16 of the copy
// insert. Reordering columns in either text means changing this too.
void sessionsBindFacts(sqlite::Statement& st, int first, const SessionsPhoto& p) {
    const PhotoRecord& r = p.record;
    st.bindDouble(first, p.iso);
    st.bindDouble(first + 1, p.aperture);
    st.bindDouble(first + 2, p.shutter);
    st.bindDouble(first + 3, p.focalLen);
    st.bindInt(first + 4, r.width);
    st.bindInt(first + 5, r.height);
    st.bindInt(first + 6, r.orientation);
}

}  // namespace

// Checks the name, requires the folder to be absent, builds the subfolders, then opens a catalogue
// file inside. Any failure returns null with the reason in error; catalogPath is written only on
// success.
std::unique_ptr<Catalog> Catalog::createSession(const std::string& parent, const std::string& name,
                                                std::string* error, std::string* catalogPath) {
    namespace fs = std::filesystem;
    // A NUL would cut the name short at the system call and place the session elsewhere.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return sessionsFail<std::unique_ptr<Catalog>>(error, kSessionsBadNameText, nullptr);
    }
    const fs::path folder = fs::path(parent) / name;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as an occupied name, where
    // status() would report it as not found. A type of none means the query itself failed; that
    // case goes on to create_directories.
    const fs::file_type type = fs::symlink_status(folder, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::none) {
        return sessionsFail<std::unique_ptr<Catalog>>(
            error, "un dossier « " + name + " » existe deja a cet emplacement", nullptr);
    }
    for (const char* sub : kSessionsSubfolders) {
        const fs::path dir = folder / sub;
        fs::create_directories(dir, ec);
        if (ec) {
            return sessionsFail<std::unique_ptr<Catalog>>(
                error, "creation du dossier de session impossible (" + dir.string() + " : " + ec.message() + ")",
                nullptr);
        }
    }
    // Folder and file share the name: parent "/photos" and name "Noel" give
    // "/photos/Noel/Noel.vtcat".
    const std::string file = (folder / (name + ".vtcat")).string();
    std::unique_ptr<Catalog> session = open(file, error);
    if (!session) return nullptr;
    // SQLite keeps user_version in the database header, so the value stays with the file after
    // this connection closes.
    if (!session->exec("PRAGMA user_version=1;", error)) return nullptr;
    session->enableSessionRoot();
    if (catalogPath) *catalogPath = file;
    return session;
}

// Works in phases: read the session into memory, insert its masters, then its virtual copies, then
// attach baselines, keywords and stacks, then commit. The order matters because each phase looks
// up ids recorded by the earlier ones. Read committed before the counts: after an abandoned merge
// they still describe work that was rolled back.
Catalog::SessionMergeReport Catalog::mergeInto(Catalog& master, std::string* error) {
    SessionMergeReport report;
    if (error) error->clear();
    if (&master == this) return sessionsFail(error, kSessionsSameCatalogueText, report);
    // An early refusal that spares reading the session; the test is repeated once the master's
    // lock is held.
    if (master.refuseIfReadOnly(nullptr)) return sessionsFail(error, kSessionsMasterReadOnlyText, report);

    // The session is read completely, under its own lock only, before the
    // master's lock is taken: the two mutexes are never held together.
    std::vector<SessionsPhoto> photos;
    {
        std::lock_guard lock(mutex);
        sqlite::Statement st(db, kSessionsListSql.c_str());
        if (!st.ok()) return sessionsFail(error, sqlite::lastError(db), report);
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
            SessionsPhoto p;
            photo_rows::readRow(st, &p.record);
            // Positions 10 to 13 depend on the column order of photo_rows::kColumns, so a column
            // added there before them shifts all four.
            p.iso = st.columnDouble(10);
            p.aperture = st.columnDouble(11);
            p.shutter = st.columnDouble(12);
            p.focalLen = st.columnDouble(13);
            // Path and settings pass through the session's own conversions here and through the
            // master's toStoredPath and externaliserParams when written, each catalogue handling
            // its own stored form.
            resolveRecordPath(p.record);
            p.record.develop_params = rehydraterParams(p.record.develop_params);
            photos.push_back(std::move(p));
        }
        // The loop also ends on an error. Without this test a session read halfway would be merged
        // as if complete.
        if (rc != SQLITE_DONE) return sessionsFail(error, sqlite::lastError(db), report);
    }
    for (SessionsPhoto& p : photos) {
        p.keywordPaths = keywordPathsForPhoto(p.record.id);
        p.baseline = importDevelopBaseline(p.record.id);
    }

    // Held until the function returns, which is why the keyword step below calls the Unlocked
    // variant. The transaction is declared after the lock and so is destroyed before the mutex is
    // released.
    std::lock_guard lock(master.mutex);
    if (master.refuseIfReadOnly(nullptr)) return sessionsFail(error, kSessionsMasterReadOnlyText, report);
    sqlite3* const mdb = master.db;
    sqlite::Transaction tx(mdb);
    if (!tx.ok()) return sessionsFail(error, tx.error().empty() ? kSessionsBeginText : tx.error(), report);

    // All nine statements are prepared before the first write, so one that does not fit the
    // master's schema stops the merge with no row touched. Each is then reused through reset().
    sqlite::Statement insert(mdb, kSessionsInsertSql);
    sqlite::Statement lookup(mdb, kSessionsLookupSql);
    sqlite::Statement update(mdb, kSessionsUpdateSql);
    sqlite::Statement copy(mdb, kSessionsCopySql);
    sqlite::Statement baseline(mdb, kSessionsBaselineSql);
    sqlite::Statement link(mdb, kSessionsLinkSql);
    sqlite::Statement stack(mdb, kSessionsStackSql);
    sqlite::Statement member(mdb, kSessionsStackMemberSql);
    sqlite::Statement cover(mdb, kSessionsStackCoverSql);
    if (!insert.ok() || !lookup.ok() || !update.ok() || !copy.ok() || !baseline.ok() || !link.ok() || !stack.ok() ||
        !member.ok() || !cover.ok()) {
        const std::string why = sqlite::lastError(mdb);
        tx.rollback();
        return sessionsFail(error, why, report);
    }
    // An I/O error or a full disk may end the whole transaction; what
    // followed would then commit statement by statement. The merge stops.
    const auto transactionLost = [&]() { return sqlite3_get_autocommit(mdb) != 0; };
    // Ends the merge as a whole. Callers pass the SQLite message as an argument, so it is fetched
    // before the rollback can replace it.
    const auto abandon = [&](const std::string& why) {
        tx.rollback();
        report.committed = false;
        return sessionsFail(error, why, report);
    };

    // Filled by new masters, duplicates and virtual copies. A session id absent from it was not
    // merged, and whatever depends on it is skipped.
    std::unordered_map<std::int64_t, std::int64_t> target;  // session id -> master id
    std::unordered_set<std::int64_t> inserted;              // session masters that became new photos
    for (const SessionsPhoto& p : photos) {
        const PhotoRecord& r = p.record;
        // Masters get a pass of their own so that every copy, handled in the next loop, can find
        // its master's new id whatever the list order.
        if (r.master_id != -1) continue;
        // The same string serves the insert and the duplicate lookup; two different forms would
        // make the lookup miss the row that caused the conflict.
        const std::string stored = master.toStoredPath(r.file_path);
        std::int64_t newId = -1;
        bool existed = false;
        std::string why;
        // The insert and the update of its work land together or not at all:
        // a photo whose rating or settings could not be written is a failure.
        const bool ok = sessionsInSavepoint(mdb, &why, [&]() {
            insert.reset();
            insert.bindText(1, stored);
            insert.bindText(2, r.file_name);
            insert.bindText(3, photo_rows::storedExt(r.ext));
            insert.bindInt64(4, r.file_size);
            insert.bindText(5, r.captured_at);
            insert.bindText(6, r.camera_make);
            insert.bindText(7, r.camera_model);
            insert.bindText(8, r.lens);
            sessionsBindFacts(insert, 9, p);
            if (!insert.done()) return false;
            // No changed row means the conflict clause applied: the path is already in the master.
            // Returning true closes an empty savepoint, and the existing row's rating and settings
            // stay untouched.
            if (sqlite3_changes64(mdb) == 0) {
                existed = true;
                return true;
            }
            // Valid only after the test above: an ignored insert leaves the rowid of some earlier
            // insert here.
            newId = sqlite3_last_insert_rowid(mdb);
            update.reset();
            update.bindInt(1, r.rating);
            update.bindInt(2, r.flag);
            update.bindText(3, r.color_label);
            update.bindText(4, master.externaliserParams(r.develop_params));
            update.bindText(5, r.title);
            update.bindText(6, r.caption);
            update.bindText(7, r.copyright);
            update.bindText(8, r.creator);
            update.bindInt64(9, newId);
            // An UPDATE that matches no row is still a success for SQLite, so the count must be
            // checked as well.
            return update.done() && sqlite3_changes64(mdb) == 1;
        });
        insert.reset();
        update.reset();
        if (!ok) {
            ++report.failed;
            // Rolling back the savepoint is enough for an ordinary failure, and the loop goes on.
            // Autocommit being on again means SQLite has already ended the transaction, taking the
            // earlier photos with it.
            if (transactionLost()) return abandon(why);
            continue;
        }
        if (!existed) {
            ++report.imported;
            target[r.id] = newId;
            inserted.insert(r.id);
            continue;
        }
        lookup.reset();
        lookup.bindText(1, stored);
        // A missing row and a failed read both give -1, and the photo then counts as failed.
        const std::int64_t existing = lookup.next() ? lookup.columnInt64(0) : -1;
        lookup.reset();
        if (existing < 0) {
            ++report.failed;
            if (transactionLost()) return abandon(sqlite::lastError(mdb));
            continue;
        }
        // Duplicates are mapped too, so their virtual copies have a master to attach to. If
        // session photo 7 matches master row 42, target[7] is 42 but 7 stays out of inserted: a
        // copy of 7 is created under 42, while 42 gains no keywords or stack.
        target[r.id] = existing;
        ++report.duplicates;
        report.duplicatePaths.push_back(r.file_path);
    }

    for (const SessionsPhoto& p : photos) {
        const PhotoRecord& r = p.record;
        if (r.master_id == -1) continue;
        const auto masterIt = target.find(r.master_id);
        // The copy's master failed above, so there is no row to attach it to; the copy is skipped
        // without adding to failed.
        if (masterIt == target.end()) continue;
        std::string why;
        std::int64_t newId = -1;
        const bool ok = sessionsInSavepoint(mdb, &why, [&]() {
            copy.reset();
            copy.bindText(1, master.toStoredPath(r.file_path));
            copy.bindText(2, r.file_name);
            copy.bindText(3, photo_rows::storedExt(r.ext));
            copy.bindInt64(4, r.file_size);
            copy.bindText(5, r.captured_at);
            copy.bindText(6, r.imported_at);
            copy.bindText(7, r.camera_make);
            copy.bindText(8, r.camera_model);
            copy.bindText(9, r.lens);
            sessionsBindFacts(copy, 10, p);
            copy.bindInt(17, r.rating);
            copy.bindInt(18, r.flag);
            copy.bindText(19, r.color_label);
            copy.bindText(20, master.externaliserParams(r.develop_params));
            copy.bindText(21, r.title);
            copy.bindText(22, r.caption);
            copy.bindText(23, r.copyright);
            copy.bindText(24, r.creator);
            copy.bindInt64(25, masterIt->second);
            copy.bindText(26, r.copy_name);
            // Copies are not tested for duplicates: one whose master already existed is inserted
            // as well, and counts as new for carried.
            if (!copy.done()) return false;
            newId = sqlite3_last_insert_rowid(mdb);
            return true;
        });
        copy.reset();
        if (!ok) {
            ++report.failed;
            if (transactionLost()) return abandon(why);
            continue;
        }
        target[r.id] = newId;
        ++report.virtualCopies;
    }

    // Baselines, keywords and stacks go to new photos only: a duplicate keeps
    // everything it had.
    const auto carried = [&](const PhotoRecord& r) -> std::int64_t {
        const auto it = target.find(r.id);
        if (it == target.end()) return -1;
        // In target but not in inserted marks a duplicate master. Copies pass this test because
        // each one in target was created by this merge.
        if (r.master_id == -1 && !inserted.count(r.id)) return -1;
        return it->second;
    };

    for (const SessionsPhoto& p : photos) {
        if (!p.baseline) continue;
        const std::int64_t id = carried(p.record);
        if (id < 0) continue;
        baseline.reset();
        baseline.bindInt64(1, id);
        baseline.bindText(2, master.externaliserParams(*p.baseline));
        // Stricter than the photo loops: a single baseline that cannot be written abandons the
        // whole merge, even with the transaction still open.
        if (!baseline.done()) return abandon(sqlite::lastError(mdb));
    }
    baseline.reset();

    for (const SessionsPhoto& p : photos) {
        const std::int64_t id = carried(p.record);
        if (id < 0) continue;
        for (const std::string& keywordPath : p.keywordPaths) {
            // Gives the id of the path's keyword in the master, since session keyword ids mean
            // nothing there. A path that yields no id is skipped and the photo stays.
            const std::optional<std::int64_t> keywordId = ensureKeywordPathUnlocked(mdb, keywordPath);
            if (!keywordId) {
                if (transactionLost()) return abandon(sqlite::lastError(mdb));
                continue;
            }
            link.reset();
            link.bindInt64(1, id);
            link.bindInt64(2, *keywordId);
            // INSERT OR IGNORE also succeeds when the link is already there, so keywordLinks
            // counts accepted links, not strictly new rows.
            if (link.done()) {
                ++report.keywordLinks;
            } else if (transactionLost()) {
                return abandon(sqlite::lastError(mdb));
            }
        }
    }
    link.reset();

    std::map<std::int64_t, std::vector<std::pair<std::int32_t, std::int64_t>>> groups;  // session stack -> (pos, id)
    for (const SessionsPhoto& p : photos) {
        if (p.record.stack_id < 1) continue;
        const std::int64_t id = carried(p.record);
        if (id >= 0) groups[p.record.stack_id].emplace_back(p.record.stack_pos, id);
    }
    for (auto& group : groups) {
        std::vector<std::pair<std::int32_t, std::int64_t>>& members = group.second;
        // Duplicates are left out of the groups, so a session stack of three with two duplicates
        // has one member left and no stack is made.
        if (members.size() < 2) continue;
        // Pairs compare by position first, then by master id, which settles equal positions.
        std::sort(members.begin(), members.end());
        std::string why;
        // A stack is made whole or not at all.
        const bool ok = sessionsInSavepoint(mdb, &why, [&]() {
            stack.reset();
            if (!stack.done()) return false;
            const std::int64_t stackId = sqlite3_last_insert_rowid(mdb);
            for (std::size_t i = 0; i < members.size(); ++i) {
                member.reset();
                member.bindInt64(1, stackId);
                // Positions are renumbered from 0 to close the gaps left by absent members: 0, 2
                // and 5 become 0, 1 and 2.
                member.bindInt(2, int(i));
                member.bindInt64(3, members[i].second);
                if (!member.done()) return false;
            }
            cover.reset();
            // The cover is the first member in sorted order, which is also the one given position
            // 0.
            cover.bindInt64(1, members.front().second);
            cover.bindInt64(2, stackId);
            return cover.done();
        });
        stack.reset();
        member.reset();
        cover.reset();
        // A stack that fails is left out of the report and its photos remain, unstacked.
        if (ok) {
            ++report.stacksCreated;
        } else if (transactionLost()) {
            return abandon(why);
        }
    }

    std::string commitError;
    // Nothing of the merge is durable until this succeeds, so committed is set only afterwards.
    if (!tx.commit(&commitError)) return abandon(commitError.empty() ? kSessionsCommitText : commitError);
    report.committed = true;
    return report;
}

}  // namespace vantorel
