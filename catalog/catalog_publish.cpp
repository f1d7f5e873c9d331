// Published gallery sets with their photos and log, gallery proof numbers and
// the comments clients send back. One statement per method, no transaction.

#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/sqlite_statement.h"

namespace vantorel {

namespace {

// Each method here holds the catalogue's mutex for its whole run and prepares one statement on the
// shared connection. Writers first ask refuseIfReadOnly, then prepare, bind and step, and report
// trouble through their bool or optional result. The id returned by createPublishedSet is the key
// that the photo and log methods take, while proof numbers and comments hang on a gallery slug
// instead. Readers collect rows into records and give back an empty result when stepping breaks
// off, so a partial list is never returned.
constexpr const char* kPublishCreateText =
    "échec de création de l'ensemble publié (disque plein ou catalogue verrouillé ?) : ";
// Like the other texts ending in a colon, a prefix: the connection's last error message is
// appended to it.
constexpr const char* kPublishPhotoText = "échec d'écriture de l'état publié (disque plein ou catalogue verrouillé ?) : ";
constexpr const char* kPublishLogText = "échec d'écriture du journal de publication : ";
constexpr const char* kPublishProofText =
    "échec d'écriture du numéro d'épreuve (disque plein ou catalogue verrouillé ?) : ";
constexpr const char* kPublishCommentText =
    "échec d'enregistrement du commentaire du client (disque plein ou catalogue verrouillé ?) : ";
// Used alone, without a database message, because the number is refused before a statement exists.
constexpr const char* kPublishBadProofText = "numero d'epreuve invalide";

// readPublishedSetRow reads these ten columns by position, 0 to 9, so a column added or moved here
// must be moved there too. It is a macro so that the preprocessor's neighbouring literals join
// into one SQL string.
#define ARL_PUBLISH_SET_COLUMNS \
    "id, name, type, profile_id, remote_path, public_url, source_collection_id, options, created_at, updated_at"
// Serves both the SELECTs, read by position in readGalleryCommentRows, and the INSERT in
// setGalleryComment, whose VALUES list must keep the same order.
#define ARL_PUBLISH_COMMENT_COLUMNS \
    "gallery_slug, photo_id, sent_at, list_name, client_name, proof_number, comment, imported_at"

// The result is always false, so a bool method can report and leave in one return statement. A
// null error pointer is accepted and the message dropped.
bool publishFail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

Catalog::PublishedSetRecord readPublishedSetRow(const sqlite::Statement& st) {
    Catalog::PublishedSetRecord r;
    r.id = st.columnInt64(0);
    r.name = st.columnText(1);
    r.type = st.columnText(2);
    r.profileId = st.columnText(3);
    r.remotePath = st.columnText(4);
    r.publicUrl = st.columnText(5);
    // A NULL source collection becomes -1; publishBindSet makes the reverse conversion.
    r.sourceCollectionId = st.columnIsNull(6) ? -1 : st.columnInt64(6);
    r.options = st.columnText(7);
    r.createdAt = st.columnText(8);
    r.updatedAt = st.columnText(9);
    return r;
}

// Columns 1..7 of the insert and the update, in the same order.
void publishBindSet(sqlite::Statement& st, const Catalog::PublishedSetRecord& set) {
    st.bindText(1, set.name);
    st.bindText(2, set.type);
    st.bindText(3, set.profileId);
    st.bindText(4, set.remotePath);
    st.bindText(5, set.publicUrl);
    // Any negative id is stored as NULL, so a set saved with -5 reads back as -1. Zero counts as
    // an ordinary id.
    if (set.sourceCollectionId < 0) {
        st.bindNull(6);
    } else {
        st.bindInt64(6, set.sourceCollectionId);
    }
    st.bindText(7, set.options);
}

// Expects a statement prepared with ARL_PUBLISH_COMMENT_COLUMNS and already bound, and steps it to
// the end.
std::vector<Catalog::GalleryCommentRecord> readGalleryCommentRows(sqlite::Statement& st) {
    std::vector<Catalog::GalleryCommentRecord> out;
    int rc;
    // The last code is kept after the loop, since it alone tells the normal end of the rows from
    // an error.
    while ((rc = st.step()) == SQLITE_ROW) {
        Catalog::GalleryCommentRecord r;
        r.gallerySlug = st.columnText(0);
        r.photoId = st.columnInt64(1);
        r.sentAt = st.columnText(2);
        r.listName = st.columnText(3);
        r.clientName = st.columnText(4);
        r.proofNumber = st.columnInt(5);
        r.comment = st.columnText(6);
        r.importedAt = st.columnText(7);
        out.push_back(std::move(r));
    }
    // Rows gathered before a failed step are discarded; the caller sees the same empty list as for
    // no comments.
    if (rc != SQLITE_DONE) return {};
    return out;
}

}  // namespace

// Only the seven fields bound by publishBindSet are stored; the id and both timestamps in the
// record passed in are ignored.
std::optional<std::int64_t> Catalog::createPublishedSet(const PublishedSetRecord& set, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return std::nullopt;
    sqlite::Statement st(db,
                         "INSERT INTO published_sets(name, type, profile_id, remote_path, public_url, "
                         "source_collection_id, options) VALUES(?1,?2,?3,?4,?5,?6,?7);");
    if (!st.ok()) {
        // The result of publishFail must not be returned directly here: its false would convert to
        // an optional holding 0, which reads as a valid id.
        publishFail(error, sqlite::lastError(db));
        return std::nullopt;
    }
    publishBindSet(st, set);
    if (!st.done()) {
        publishFail(error, kPublishCreateText + sqlite::lastError(db));
        return std::nullopt;
    }
    // SQLite keeps this value per connection, and the next insert overwrites it, so it has to be
    // read while the lock is still held.
    return sqlite3_last_insert_rowid(db);
}

// Overwrites all seven editable fields of the row with set.id, so the caller passes a complete
// record, not just the changes. created_at is left alone and updated_at is stamped by SQLite in
// UTC.
bool Catalog::updatePublishedSet(const PublishedSetRecord& set, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db,
                         "UPDATE published_sets SET name=?1, type=?2, profile_id=?3, remote_path=?4, public_url=?5, "
                         "source_collection_id=?6, options=?7, updated_at=strftime('%Y-%m-%dT%H:%M:%S','now') "
                         "WHERE id=?8;");
    if (!st.ok()) return publishFail(error, sqlite::lastError(db));
    publishBindSet(st, set);
    // The id follows the seven shared parameters, hence number 8.
    st.bindInt64(8, set.id);
    if (!st.done()) return publishFail(error, sqlite::lastError(db));
    // SQLite counts matched rows even when the new values equal the old ones, so saving an
    // unchanged set still gives true. An unknown id gives 0 and thus false, without a message
    // written at this point.
    return sqlite3_changes64(db) > 0;
}

// No row count is consulted, unlike in updatePublishedSet: the result tells whether the DELETE
// ran, not whether the set existed.
bool Catalog::deletePublishedSet(std::int64_t setId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db, "DELETE FROM published_sets WHERE id=?1;");
    if (!st.ok()) return false;
    st.bindInt64(1, setId);
    return st.done();
}

std::vector<Catalog::PublishedSetRecord> Catalog::listPublishedSets() {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT " ARL_PUBLISH_SET_COLUMNS " FROM published_sets ORDER BY id;");
    if (!st.ok()) return {};
    std::vector<PublishedSetRecord> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back(readPublishedSetRow(st));
    if (rc != SQLITE_DONE) return {};
    return out;
}

// An unknown id and a failed read both come back as nullopt.
std::optional<Catalog::PublishedSetRecord> Catalog::publishedSetById(std::int64_t setId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db, "SELECT " ARL_PUBLISH_SET_COLUMNS " FROM published_sets WHERE id=?1;");
    if (!st.ok()) return std::nullopt;
    st.bindInt64(1, setId);
    // The columns may be read only once the statement stands on a row.
    if (!st.next()) return std::nullopt;
    return readPublishedSetRow(st);
}

std::vector<Catalog::PublishedPhotoRecord> Catalog::publishedPhotos(std::int64_t setId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT photo_id, remote_name, fingerprint, published_at FROM published_photos WHERE "
                         "set_id=?1 ORDER BY photo_id;");
    if (!st.ok()) return {};
    st.bindInt64(1, setId);
    std::vector<PublishedPhotoRecord> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        // Filled by position: the SELECT order must match the member order of
        // PublishedPhotoRecord. Three of the four values are texts, so a swap among them would
        // still compile.
        out.push_back({st.columnInt64(0), st.columnText(1), st.columnText(2), st.columnText(3)});
    }
    if (rc != SQLITE_DONE) return {};
    return out;
}

// Inserts the photo's state in the set or replaces the one already there, so publishing again
// needs no prior removal.
bool Catalog::setPublishedPhoto(std::int64_t setId, std::int64_t photoId, const std::string& remoteName,
                                const std::string& fingerprint, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // The conflict target needs a unique index or primary key on exactly (set_id, photo_id), or
    // the statement does not prepare. "excluded" is the row the insert proposed, so published_at
    // is renewed even when the fingerprint is the same.
    sqlite::Statement st(db,
                         "INSERT INTO published_photos(set_id, photo_id, remote_name, fingerprint, published_at) "
                         "VALUES(?1,?2,?3,?4,strftime('%Y-%m-%dT%H:%M:%S','now')) ON CONFLICT(set_id, photo_id) DO "
                         "UPDATE SET remote_name=excluded.remote_name, fingerprint=excluded.fingerprint, "
                         "published_at=excluded.published_at;");
    if (!st.ok()) return publishFail(error, sqlite::lastError(db));
    st.bindInt64(1, setId);
    st.bindInt64(2, photoId);
    st.bindText(3, remoteName);
    st.bindText(4, fingerprint);
    if (!st.done()) return publishFail(error, kPublishPhotoText + sqlite::lastError(db));
    return true;
}

bool Catalog::removePublishedPhoto(std::int64_t setId, std::int64_t photoId, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db, "DELETE FROM published_photos WHERE set_id=?1 AND photo_id=?2;");
    if (!st.ok()) return false;
    st.bindInt64(1, setId);
    st.bindInt64(2, photoId);
    return st.done();
}

// Only the set and the summary are supplied; the id and the "at" value that publishedLog reads are
// left to the table.
bool Catalog::appendPublishedLog(std::int64_t setId, const std::string& summary, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    sqlite::Statement st(db, "INSERT INTO published_log(set_id, summary) VALUES(?1,?2);");
    // Joins a failed prepare and a failed step into one flag, so both are reported with the same
    // prefix.
    bool written = st.ok();
    if (written) {
        st.bindInt64(1, setId);
        st.bindText(2, summary);
        written = st.done();
    }
    if (!written) return publishFail(error, kPublishLogText + sqlite::lastError(db));
    return true;
}

std::vector<Catalog::PublishedLogEntry> Catalog::publishedLog(std::int64_t setId, int maxCount) {
    std::lock_guard lock(mutex);
    // The descending id puts the latest entries first, and the limit then cuts off the oldest:
    // with ids 1 to 5 and maxCount 2, entries 5 and 4 are returned.
    sqlite::Statement st(db, "SELECT id, at, summary FROM published_log WHERE set_id=?1 ORDER BY id DESC LIMIT ?2;");
    if (!st.ok()) return {};
    st.bindInt64(1, setId);
    st.bindInt(2, maxCount);  // SQLite reads a negative limit as none
    std::vector<PublishedLogEntry> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back({st.columnInt64(0), st.columnText(1), st.columnText(2)});
    if (rc != SQLITE_DONE) return {};
    return out;
}

// Sorted by number, not by photo; numbers may have gaps, as nothing here renumbers them.
std::vector<Catalog::GalleryProofNumberRecord> Catalog::galleryProofNumbers(const std::string& gallerySlug) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT photo_id, proof_number, assigned_at FROM gallery_proof_numbers WHERE "
                         "gallery_slug=?1 ORDER BY proof_number;");
    if (!st.ok()) return {};
    st.bindText(1, gallerySlug);
    std::vector<GalleryProofNumberRecord> out;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) out.push_back({st.columnInt64(0), st.columnInt(1), st.columnText(2)});
    if (rc != SQLITE_DONE) return {};
    return out;
}

// True does not prove that proofNumber was stored. If photo 7 already holds 3, a call with 5 does
// nothing, returns true and leaves 3; galleryProofNumbers tells the number in force.
bool Catalog::setGalleryProofNumber(const std::string& gallerySlug, std::int64_t photoId, int proofNumber,
                                    std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // Numbers start at 1, so 0 and negatives stop here, before any SQL is run.
    if (proofNumber < 1) return publishFail(error, kPublishBadProofText);
    // A photo keeps the first number it was given; the unique index refuses
    // a number another photo of the gallery holds.
    sqlite::Statement st(db,
                         "INSERT INTO gallery_proof_numbers(gallery_slug, photo_id, proof_number) VALUES(?1,?2,?3) "
                         "ON CONFLICT(gallery_slug, photo_id) DO NOTHING;");
    if (!st.ok()) return publishFail(error, sqlite::lastError(db));
    st.bindText(1, gallerySlug);
    st.bindInt64(2, photoId);
    st.bindInt(3, proofNumber);
    // The conflict clause covers only the (gallery_slug, photo_id) pair, so a number taken by
    // another photo still fails the step and is reported here.
    if (!st.done()) return publishFail(error, kPublishProofText + sqlite::lastError(db));
    return true;
}

// A comment is identified by gallery, photo and sent_at together. The same three values again
// replace the earlier text, while another sent_at adds a second comment for that photo.
bool Catalog::setGalleryComment(const GalleryCommentRecord& comment, std::string* error) {
    std::lock_guard lock(mutex);
    if (refuseIfReadOnly(error)) return false;
    // An empty text means removal, so no empty comment is ever stored by this method. A text of
    // spaces is not empty and is saved.
    if (comment.comment.empty()) {
        sqlite::Statement st(db, "DELETE FROM gallery_comments WHERE gallery_slug=?1 AND photo_id=?2 AND sent_at=?3;");
        if (!st.ok()) return false;
        st.bindText(1, comment.gallerySlug);
        st.bindInt64(2, comment.photoId);
        st.bindText(3, comment.sentAt);
        return st.done();
    }
    // Seven values are bound and the eighth column, imported_at, is stamped by SQLite;
    // comment.importedAt is ignored. A replaced comment gets a new import time.
    sqlite::Statement st(db,
                         "INSERT INTO gallery_comments(" ARL_PUBLISH_COMMENT_COLUMNS
                         ") VALUES(?1,?2,?3,?4,?5,?6,?7,strftime('%Y-%m-%dT%H:%M:%S','now')) ON "
                         "CONFLICT(gallery_slug, photo_id, sent_at) DO UPDATE SET list_name=excluded.list_name, "
                         "client_name=excluded.client_name, proof_number=excluded.proof_number, "
                         "comment=excluded.comment, imported_at=excluded.imported_at;");
    if (!st.ok()) return publishFail(error, sqlite::lastError(db));
    st.bindText(1, comment.gallerySlug);
    st.bindInt64(2, comment.photoId);
    st.bindText(3, comment.sentAt);
    st.bindText(4, comment.listName);
    st.bindText(5, comment.clientName);
    st.bindInt(6, comment.proofNumber);
    st.bindText(7, comment.comment);
    if (!st.done()) return publishFail(error, kPublishCommentText + sqlite::lastError(db));
    return true;
}

std::vector<Catalog::GalleryCommentRecord> Catalog::galleryComments(const std::string& gallerySlug) {
    std::lock_guard lock(mutex);
    // Newest first, comparing sent_at as it was stored; comments with an equal sent_at follow by
    // proof number, then photo id.
    sqlite::Statement st(db,
                         "SELECT " ARL_PUBLISH_COMMENT_COLUMNS
                         " FROM gallery_comments WHERE gallery_slug=?1 ORDER BY sent_at DESC, proof_number, "
                         "photo_id;");
    if (!st.ok()) return {};
    st.bindText(1, gallerySlug);
    return readGalleryCommentRows(st);
}

// Gathers one photo's comments across galleries; the slug settles the order where sent_at is
// equal.
std::vector<Catalog::GalleryCommentRecord> Catalog::galleryCommentsForPhoto(std::int64_t photoId) {
    std::lock_guard lock(mutex);
    sqlite::Statement st(db,
                         "SELECT " ARL_PUBLISH_COMMENT_COLUMNS
                         " FROM gallery_comments WHERE photo_id=?1 ORDER BY sent_at DESC, gallery_slug;");
    if (!st.ok()) return {};
    st.bindInt64(1, photoId);
    return readGalleryCommentRows(st);
}

}  // namespace vantorel

#undef ARL_PUBLISH_SET_COLUMNS
#undef ARL_PUBLISH_COMMENT_COLUMNS
