#pragma once
// The catalogue store: one SQLite file (".vtcat") per library, opened through
// vantorel::Catalog. Every method takes the object's mutex around its work on
// the connection, prepares, binds, steps and finalises its statements within
// the call, never throws, and reports failure by its result plus an optional
// French message. One object may be used from several threads at once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <optional>
#include <span>
#include <vector>

#include "catalog/backup_records.h"
#include "catalog/collection_records.h"
#include "catalog/photo_record.h"
#include "catalog/publish_records.h"
#include "catalog/stack_records.h"
#include "catalog/session_records.h"
#include "catalog/sidebar_records.h"
#include "catalog/photo_filter.h"
#include "engine/model/cancel_token.h"

struct sqlite3;

namespace vantorel {

namespace resources {
class CatalogResources;
}
namespace detail {
class CatalogLock;
class DeferredDevelopTexts;
}

// Why Catalog::open did not open a file. Untouched when the path belongs to a
// recovery set, so callers initialise it before the call.
enum class OpenError : std::int32_t {
    None = 0,             // the plain open path was taken
    OpenFailed = 1,       // sqlite3_open_v2 failed
    NotACatalogue = 2,    // the switch to WAL failed: not a usable SQLite database
    Corrupt = 3,          // the quick check did not answer "ok"
    MigrationFailed = 4,  // a migration or the foreign-key switch failed
    InUse = 5,            // another process holds the catalogue open for writing
};

// "file:" URI of a path: ASCII letters, digits, "/", "-", "." and "_" kept,
// every other byte percent-encoded ("%" and two upper-case hex digits); then
// "?" and the query when it is neither null nor empty.
std::string sqliteFileUri(const std::string& path, const char* query);

class Catalog {
public:
    // Current schema version of a catalogue file.
    static constexpr int kSchemaVersion = 21;
    // Oldest version whose tables and columns are those of kSchemaVersion
    // (later versions only add indexes): openExistingForImport accepts it.
    static constexpr int kSameTablesSinceVersion = 20;
    // How long a statement of any connection the program opens waits for a
    // lock held by another connection before it fails as busy.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens or creates a catalogue read-write: WAL journal, quick check,
    // migration to kSchemaVersion, foreign keys on. A path inside a recovery set
    // goes through openExistingForImport (writable) instead. Null on failure,
    // with the message in *error and, on the plain path, the reason in *code.
    // Writable connections hold the writer's lock beside the file
    // (catalog_lock.h): one held by another process refuses the opening at
    // once (OpenError::InUse); connections of this process share it.
    static std::unique_ptr<Catalog> open(const std::string& path, std::string* error = nullptr,
                                         OpenError* code = nullptr);

    // Opens a file that already exists at a version from
    // kSameTablesSinceVersion to kSchemaVersion, without creating, migrating
    // or repairing it; refuses symbolic links. keepJournals
    // keeps SQLite's WAL (or a persistent rollback journal) after closing.
    static std::unique_ptr<Catalog> openExistingForImport(const std::string& path, bool writable,
                                                          std::string* error = nullptr,
                                                          bool keepJournals = false);

    // Opens read-only without quick check or migration. With a WAL beside the
    // file (inside a recovery set: always) a plain read-only connection reads
    // it with the main file. Otherwise, or when that connection cannot read,
    // the main file is read as immutable (later changes by other processes
    // unseen, no companion file made), and readNoticeText() says when a WAL
    // holding data was left aside. A writer's lock never refuses it, but while
    // a writer holds the file it is never read as immutable.
    static std::unique_ptr<Catalog> openReadOnly(const std::string& path, std::string* error = nullptr);

    // Empty when the library shown is whole; else why it may be incomplete
    // (a read-only opening that had to leave the WAL aside).
    const std::string& readNoticeText() const { return readNotice; }

    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    // sqlite3_exec of one or several statements, without lock (callers hold
    // the mutex or run before the object is shared).
    bool exec(const char* sql, std::string* error = nullptr);

    // "PRAGMA quick_check;" answers exactly "ok" on its first row. No lock.
    bool checkIntegrity();

    // True when a write must be refused (read-only connection or a live
    // import suspension), with the refusal text in *error.
    bool refuseIfReadOnly(std::string* error = nullptr) const;

    // Highest applied migration, 0 for a new file or on failure. Locks.
    int schemaVersion();

    // Brings the file up to kSchemaVersion, one transaction per version.
    // Called by open only, before foreign keys are turned on and without the
    // mutex held. True when the file is at kSchemaVersion or above.
    bool migrate(std::string* error = nullptr);

    // Switches to session mode: stored photo paths become relative to the
    // binding's source root, else to the catalogue's folder (no trailing "/").
    // Takes no lock: called while opening or creating, before the object is shared.
    void enableSessionRoot();

    // Develop text with each generated-pixel string ("px") and camera-rendering
    // profile object ("boitierTramevoile") of 4096 bytes or more stored once in
    // param_blobs by SHA-256 and replaced by a reference ("px@",
    // "boitierTramevoile@"). Unchanged when there is nothing to move, on a
    // read-only or suspended connection, or when a blob cannot be written.
    // Takes no lock: writing methods call it under theirs.
    std::string externaliserParams(const std::string& json);

    // Develop text with every known reference replaced by its payload;
    // references to missing blobs stay as they are. Takes no lock.
    std::string rehydraterParams(const std::string& json) const;
    // The same through the given connection (a read's, see lecture()).
    std::string rehydraterParams(const std::string& json, sqlite3* connexion) const;

    // Externalises the profiles already stored inline in photos, history,
    // snapshots and import baselines. Runs inside migration 19's transaction.
    bool externaliserChargesExistantes(std::string* error = nullptr);

    // Number of stored payloads, 0 on failure. Locks.
    std::int64_t paramBlobCount();

    // Deletes the payloads that no develop text references any more, deciding
    // and deleting under one write transaction. Returns the rows deleted (0 on
    // refusal or failure, with the message in *error). Locks.
    std::int64_t vacuumParamBlobs(std::string* error = nullptr);

    // ---- Photo records and develop settings storage
    // Writes refuse on a read-only connection or under an import suspension;
    // methods with an error text then give the refusal text. "Develop text" is
    // the compact JSON of engine::toJson: writers store it with its large
    // payloads moved to param_blobs (in the same transaction as the row), readers
    // return it rehydrated.
    using FlagChange = catalog_records::FlagChange;
    using BatchInsertItem = catalog_records::BatchInsertItem;
    using BatchInsertResult = catalog_records::BatchInsertResult;
    using FolderCount = catalog_records::FolderCount;
    using DevelopHistoryEntry = catalog_records::DevelopHistoryEntry;
    using DevelopHistoryWrite = catalog_records::DevelopHistoryWrite;
    using DevelopWriteOutcome = catalog_records::DevelopWriteOutcome;
    using ResumeProfilBoitier = catalog_records::ResumeProfilBoitier;

    // Path as stored in file_path: relative to the session root for a path
    // strictly below it in a session catalogue, otherwise unchanged. No lock.
    std::string toStoredPath(const std::string& absolutePath) const;
    // Absolute path of a stored file_path: absolute and empty texts unchanged;
    // a relative one through the resource binding when there is one (empty
    // when the binding refuses it), else below the session root. No lock.
    std::string toResolvedPath(const std::string& stored) const;
    // Gives the record this catalogue's binding and resolves its file_path.
    void resolveRecordPath(PhotoRecord& record) const;

    // Inserts a master photo from the record's path, name, extension (stored in
    // lower case), size, capture time and shooting data; the other columns
    // take their defaults and the quick fingerprint of the file (read before
    // locking) when it is local. A path a master already has returns that
    // photo's id, sets *alreadyPresent and leaves the row untouched. An empty
    // path is refused ("chemin de fichier vide : photo ignorée").
    std::optional<std::int64_t> addPhoto(const PhotoRecord& record, std::string* error = nullptr,
                                         bool* alreadyPresent = nullptr);
    // addPhoto for many records in one transaction; a record that fails is
    // reported in its item and the others go on. ok is false when nothing was
    // stored (refusal, begin, prepare or commit failure, message in *error).
    BatchInsertResult addPhotosBatch(const std::vector<PhotoRecord>& records, std::string* error = nullptr);
    // The photo with its stack size, rehydrated develop text and resolved
    // path; empty for an unknown id or on failure.
    std::optional<PhotoRecord> photoById(std::int64_t id);
    // photoById for many ids in one query: the records in the order of ids,
    // unknown ids skipped, each id once. Empty on failure.
    std::vector<PhotoRecord> photosByIds(const std::vector<std::int64_t>& ids);
    // The flag of each photo of `ids`, in one query that reads no other
    // column: unknown ids skipped, in no particular order. Empty on failure.
    std::vector<std::pair<std::int64_t, int>> flagsByIds(const std::vector<std::int64_t>& ids);
    // The resolved file path and the file name of each photo of `ids`, in one
    // query that reads no other column: unknown ids skipped, each id once, in
    // no particular order. Empty on failure.
    struct PhotoPath {
        std::int64_t id = 0;
        std::string file_path, file_name;
    };
    std::vector<PhotoPath> photoPathsByIds(const std::vector<std::int64_t>& ids);
    // The ids among `ids` (ascending, each once) whose stored develop text
    // holds one of the needles. Payloads kept in param_blobs are not searched.
    // Nothing on failure; an empty list for no needle.
    std::optional<std::vector<std::int64_t>> photosWithDevelopTextContaining(const std::vector<std::int64_t>& ids,
                                                                             const std::vector<std::string>& needles);
    // The IPTC fields that the photos of `ids` share (unknown ids skipped,
    // each id once; a NULL field reads as empty), in one aggregate query that
    // reads no record. Nothing on failure.
    std::optional<IptcCommon> commonIptcOfPhotos(const std::vector<std::int64_t>& ids);
    // Number of photo rows (virtual copies included), 0 on failure.
    std::int64_t photoCount();
    // Stored folders (not resolved) with their photo counts, in byte order.
    std::vector<FolderCount> listFolders();
    // True when the statement ran, also for an unknown id; false when refused
    // or out of range (rating 0..5, flag -1..1).
    bool setRating(std::int64_t id, int rating);
    bool setFlag(std::int64_t id, int flag);
    bool setColorLabel(std::int64_t id, const std::string& label);
    // All or nothing: every photo must still have its expected flag.
    bool setFlagsIfUnchanged(const std::vector<FlagChange>& changes);
    // setRating, setFlag and setColorLabel of many photos in one transaction
    // (one disk sync for a whole selection): all or nothing; false when
    // refused, out of range or on failure. Unknown ids are skipped.
    bool setRatingOfPhotos(const std::vector<std::int64_t>& ids, int rating);
    bool setFlagOfPhotos(const std::vector<std::int64_t>& ids, int flag);
    bool setColorLabelOfPhotos(const std::vector<std::int64_t>& ids, const std::string& label);
    // Writes the fields chosen by mask on every photo, in one transaction.
    bool setIptcOnPhotos(const std::vector<std::int64_t>& ids, const IptcFields& fields, const IptcMask& mask,
                         std::string* error = nullptr);
    // Deletes the photos with everything that cascades from them (virtual
    // copies included), repairs stack covers and drops emptied stacks. Returns
    // the number of photo rows that disappeared, 0 on refusal or failure.
    std::int64_t removeFromCatalog(const std::vector<std::int64_t>& ids, std::string* error = nullptr);

    // Current develop text of a photo; true also when no row has that id.
    bool setDevelopParams(std::int64_t photoId, const std::string& json);
    // Stores json with a history step only while the photo's text is still
    // byte for byte expectedJson; all or nothing.
    bool setDevelopParamsWithHistory(std::int64_t photoId, const std::string& json, const std::string& label,
                                     const std::string& expectedJson);
    // setDevelopParamsWithHistory of many photos, in order, in one
    // transaction (one disk sync), each photo in its own savepoint: a changed
    // or missing photo and a failed write leave only that photo unwritten.
    // Starts no further photo once budgetMicros have passed since the call
    // took the lock (a negative budget: no limit; the first is always tried):
    // the lock and the write lock are held about that long, plus one photo
    // and the commit. Returns the outcomes of the photos tried, in order: a
    // prefix of writes, at least one long when writes is not empty. A refusal
    // or a failed begin makes every photo Failed; a failed commit (or a
    // transaction SQLite rolled back) every Written one.
    std::vector<DevelopWriteOutcome> setDevelopParamsWithHistoryBatch(std::span<const DevelopHistoryWrite> writes,
                                                                      const std::string& label,
                                                                      std::int64_t budgetMicros = -1);
    bool appendDevelopHistory(std::int64_t photoId, const std::string& json, const std::string& label);
    // Newest first, at most maxCount steps (a negative count: all of them).
    std::vector<DevelopHistoryEntry> developHistory(std::int64_t photoId, int maxCount);
    // developHistory(id, 1) of every listed photo in one statement: each
    // photo's newest step, by photo id; a photo without a step has no entry.
    // Empty on failure.
    std::unordered_map<std::int64_t, DevelopHistoryEntry> newestDevelopSteps(const std::vector<std::int64_t>& photoIds);
    bool aHistoriqueDeveloppement(std::int64_t photoId) const;
    // Summary of the first inline camera-rendering profile object of a develop
    // text; empty without one or when it is not closed. Pure; any thread.
    static std::optional<ResumeProfilBoitier> resumerProfilBoitier(const std::string& json);
    // ---- end of photo records and develop settings storage

    // ---- Collections and keywords
    // Collections (kind 0 manual, 1 smart, 2 set) and keywords form two trees
    // whose top-level rows have parent id -1. Writes that take no error text
    // return false without one when refused (read-only or import suspended).
    using CollectionRecord = vantorel::CollectionRecord;
    using KeywordRecord = vantorel::KeywordRecord;

    // New collection under parentId (not checked). A smart collection's rules
    // must compile ("règles invalides : " and the compiler's message); other
    // kinds store the rules text as given. Nothing on failure, with SQLite's
    // message (a kind outside 0..2 fails the table's check).
    std::optional<std::int64_t> createCollection(const std::string& name, int kind, std::int64_t parentId,
                                                 const std::string& rulesJson, std::string* error = nullptr);
    // True when the statement ran, whether or not a row changed.
    bool renameCollection(std::int64_t collectionId, const std::string& name);
    // Explicit cover; photoId below 1 clears it. True only when a row changed.
    bool setCollectionCover(std::int64_t collectionId, std::int64_t photoId);
    // Rules that do not compile are refused and nothing is written; the
    // collection's kind is not consulted.
    bool setCollectionRules(std::int64_t collectionId, const std::string& rulesJson);
    // Deletes the collection and every collection beneath it, at any depth,
    // with their memberships; the photos stay. Ends on cyclic parent links.
    bool deleteCollection(std::int64_t collectionId);
    // Every collection by parent id, then name without regard to case, with
    // the count of its stored members and its cover: the explicit cover while
    // still a member, else the member added last (ties: highest photo id).
    // excludeRejected leaves photos flagged -1 out of both. Empty on failure.
    std::vector<CollectionRecord> listCollections(bool excludeRejected);
    // Only manual collections take members; adding one twice succeeds and
    // keeps its first added_at. False for another kind or a missing collection.
    bool addToCollection(std::int64_t collectionId, std::int64_t photoId);
    bool removeFromCollection(std::int64_t collectionId, std::int64_t photoId);

    // Id of the last keyword of a path ("Voyage/Italie/Rome", "|" also
    // separates, spaces around names ignored), creating missing levels. On
    // failure nothing is kept and *error gets "chemin de mot-clé vide ou
    // illisible : " and the path as passed (or the refusal text).
    std::optional<std::int64_t> ensureKeywordPath(const std::string& path, std::string* error = nullptr);
    bool assignKeyword(std::int64_t photoId, std::int64_t keywordId);
    bool unassignKeyword(std::int64_t photoId, std::int64_t keywordId);
    // Full "/"-joined path of every keyword assigned to the photo, ordered
    // without regard to case. Empty when there is none or on failure.
    std::vector<std::string> keywordPathsForPhoto(std::int64_t photoId);
    // The same paths for every photo that has keywords, in two reads of the
    // tables (unordered within a photo): what keywordPathsForPhoto gives for
    // each, a keyword whose parents loop or are missing giving no path.
    std::unordered_map<std::int64_t, std::vector<std::string>> keywordPathsByPhoto();
    // Every keyword by parent id, then name without regard to case.
    std::vector<KeywordRecord> keywordTree();
    // Resolves every path (creating missing keywords) and assigns each to
    // every photo, all in one transaction: on any failure nothing is kept and
    // *error gets "mot-clé illisible : " and the path, or SQLite's message.
    bool assignKeywordsBatch(const std::vector<std::int64_t>& photoIds, const std::vector<std::string>& paths,
                             std::string* error = nullptr);
    // ---- end of collections and keywords

    // ---- Figures and batch writes of the library's side panels
    using SourceCounts = vantorel::SourceCounts;
    using KeywordPathCount = vantorel::KeywordPathCount;

    // The sources panel's figures for the bound `since` ("yyyy-MM-ddTHH:mm:ss",
    // UTC, compared as text): rejected photos, recent imports, capture months
    // and recently edited photos. Three short reads, the mutex released
    // between them. False (and *out emptied) when a statement fails.
    bool sourceCounts(const std::string& since, SourceCounts* out);
    // Id of the last keyword of a path, split as ensureKeywordPath splits it,
    // without creating anything: empty when a level is missing, when the path
    // has no level or on failure.
    std::optional<std::int64_t> findKeywordPath(const std::string& path);
    // Removes the keyword of `path` (found, never created) from every photo,
    // its parents and sub-keywords staying, in one transaction. A path the
    // catalogue does not hold removes nothing and succeeds; a path without
    // any level fails with "mot-clé illisible : " and the path.
    bool unassignKeywordBatch(const std::vector<std::int64_t>& photoIds, const std::string& path,
                              std::string* error = nullptr);
    // Adds the photos to a manual collection in one transaction, ids of
    // missing photos skipped, members kept. Returns how many distinct photos
    // of the list are members afterwards; nothing on refusal, for a missing
    // collection or another kind, or on failure, with the reason in *error.
    std::optional<std::int64_t> addToCollectionBatch(std::int64_t collectionId,
                                                     const std::vector<std::int64_t>& photoIds,
                                                     std::string* error = nullptr);
    // Every full keyword path assigned to the photos with the number of
    // assignments found (one per photo that carries it), in byte order of the
    // path. Chains whose parent links loop give no path. Empty on failure.
    std::vector<KeywordPathCount> keywordPathCounts(const std::vector<std::int64_t>& photoIds);
    // ---- end of side panels

    // ---- Backups, restores, recovery copies and repair
    // Copies the whole database through the online backup, in one step under
    // the mutex, into a new file created exclusively at dest (see
    // backupConnectionToNewFile in catalog_backup.h). Read-only connections
    // may be backed up too.
    bool backupTo(const std::string& dest, std::string* error = nullptr);

    // For a validated read-only connection only: digests this catalogue, backs
    // it up to dest, then opens the copy immutable and requires it to pass the
    // quick check and reproduce the digest, its identity unchanged. The copy
    // stays on disk when a check fails.
    bool copyValidatedSnapshotToNewFile(const std::string& dest, std::string* error = nullptr);

    // Replaces the whole content of this writable catalogue (schema included)
    // by that of the archive, opened read-only. Locks.
    bool restoreFrom(const std::string& archive, std::string* error = nullptr);

    // Replaces the whole content of this writable catalogue by that of a
    // read-only snapshot without companion files (-wal, -shm, -journal), both
    // files still the ones their objects were opened on. Locks both objects.
    bool restoreFromSnapshot(Catalog& snapshot, std::string* error = nullptr);

    // Opens read-only the byte copy of source placed at copy (with the same
    // -wal and -shm companions), after proving it a distinct file with the
    // same content, no rollback journal involved and the source unchanged
    // meanwhile. The copy takes the source's recovery-set binding; a session
    // copy stores paths against the source's root. Null on failure.
    static std::unique_ptr<Catalog> openReadOnlyCopyForRecovery(const std::string& copy, const std::string& source,
                                                                std::string* error = nullptr);

    // Lower-case hex SHA-256 of the schema and of every table's rows in a
    // layout-independent form: equal for two files with the same schema text
    // and values, whatever their pages or journal. Streamed, in flat memory.
    // Empty on failure. Locks for the whole walk.
    std::string logicalDataDigest(std::string* error = nullptr);

    // Creates a fresh catalogue at destination (a new file, never the
    // catalogue itself under any spelling) and copies into it, table by table
    // in one transaction, every row still readable here; ids are kept and
    // foreign keys stay off during the copy. Reads the file through a
    // connection of its own (WAL included when it can be read), neither using
    // this object's connection nor its mutex, so it may run on a worker thread.
    // progress (may be empty) and the cancel flag (may be null, polled before
    // each table and row) are used on the calling thread. Per-table problems
    // are in the report; *error is set when the destination cannot be made,
    // the source cannot be opened, the copy did not commit or the result
    // fails its quick check.
    RepairReport repairTo(const std::string& destination, std::string* error = nullptr,
                          const RepairProgressCallback& progress = {},
                          const CancelToken* cancel = nullptr) const;
    // ---- end of backups, restores, recovery copies and repair

    // ---- Stacks, virtual copies, snapshots and photo facts
    // Writes refuse on a read-only connection or under an import suspension,
    // with the refusal text when they take an error text.
    using SnapshotRecord = catalog_records::SnapshotRecord;
    using CameraDefault = catalog_records::CameraDefault;
    using PhotoPosition = catalog_records::PhotoPosition;
    using PhotoText = catalog_records::PhotoText;

    // A second row showing the same file, attached to the master of photoId
    // (the photo itself, or its master when it is a copy), named "Copie " and
    // the master's copy count plus one, with the source's row texts, develop
    // settings and import baseline. "photo introuvable" for an unknown id.
    std::optional<std::int64_t> createVirtualCopy(std::int64_t photoId, std::string* error = nullptr);
    // The virtual copies of the given masters that are not themselves in the
    // list, in the order of their masters, then by id; each once. Empty on
    // failure.
    std::vector<std::int64_t> virtualCopiesOf(const std::vector<std::int64_t>& masterIds);
    // Named copy of develop settings, stored with its payloads moved out.
    // Nothing when refused or when the photo does not exist.
    std::optional<std::int64_t> createSnapshot(std::int64_t photoId, const std::string& name,
                                               const std::string& paramsJson);
    // Newest first, texts rehydrated; empty on failure.
    std::vector<SnapshotRecord> snapshots(std::int64_t photoId);

    // Stacks group photos in ascending stack position (ties by id) under a
    // cover that is always a member: every change re-elects a cover that left
    // (lowest position, then lowest id) and removes emptied stacks, in the
    // same transaction.
    // New folded stack of the photos in list order (positions 0, 1, ...),
    // covered by the first; taking photos from other stacks. All or nothing.
    std::optional<std::int64_t> createStack(const std::vector<std::int64_t>& photoIds, std::string* error = nullptr);
    // Appends the photo after the stack's last member.
    bool addToStack(std::int64_t stackId, std::int64_t photoId, std::string* error = nullptr);
    // True also for a photo in no stack or an unknown id.
    bool removeFromStack(std::int64_t photoId, std::string* error = nullptr);
    // Fails with "la photo n'appartient pas a cette pile" unless the photo is a member.
    bool setStackCover(std::int64_t stackId, std::int64_t photoId, std::string* error = nullptr);
    // True also for an unknown stack.
    bool setStackCollapsed(std::int64_t stackId, bool collapsed, std::string* error = nullptr);
    // Empty when the stack does not exist.
    std::optional<bool> stackCollapsed(std::int64_t stackId);
    // Members in stack order, built as photoById builds a photo.
    std::vector<PhotoRecord> stackMembers(std::int64_t stackId);
    // Deletes the stack; its members leave it. True also for an unknown stack.
    bool destroyStack(std::int64_t stackId, std::string* error = nullptr);

    // Camera defaults: develop settings for a body (model matched exactly),
    // optionally a lens and an ISO range (a bound of 0 is open). Saving the
    // same model, lens and bounds again replaces settings and mask in place.
    // "modele d'appareil vide" for an empty model. Returns the row id.
    std::optional<std::int64_t> setCameraDefault(const std::string& cameraModel, const std::string& lens,
                                                 float isoMin, float isoMax, const std::string& paramsJson,
                                                 std::int64_t groupsMask, std::string* error = nullptr);
    // The candidate with the highest score (2 for a named lens, 1 for an ISO
    // range), then the latest update, then the highest id; empty for none.
    std::optional<CameraDefault> bestCameraDefaultFor(const std::string& cameraModel, const std::string& lens,
                                                      float iso);
    // By model and lens without regard to case, then ISO bounds.
    std::vector<CameraDefault> listCameraDefaults();
    // True also for an unknown id; false (no text) when refused.
    bool removeCameraDefault(std::int64_t id);

    // One position per photo, replaced on a second write; "position non
    // enregistrée (photo inconnue ?)" when the photo does not exist.
    bool setPhotoPosition(std::int64_t photoId, double lat, double lon, std::optional<double> altitude,
                          const std::string& source, std::string* error = nullptr);
    std::optional<PhotoPosition> photoPosition(std::int64_t photoId);
    std::int64_t positionCount();

    // Perceptual hash (all 64 bits kept) and blur variance of a photo.
    bool setPhash(std::int64_t photoId, std::uint64_t hash, std::string* error = nullptr);
    bool setBlurVar(std::int64_t photoId, double variance, std::string* error = nullptr);
    // Masters without a hash, by id, with resolved paths (copies are never hashed).
    std::vector<PhotoText> photosNeedingPhash();
    // Hashed masters by id.
    std::vector<PhashEntry> phashEntries();

    // Every master by id with its content fingerprint (empty when unknown).
    std::vector<EmpreinteContenuEntree> empreintesContenu();
    // Stores (photo id, fingerprint) pairs, all or nothing.
    bool setEmpreintesContenu(const std::vector<PhotoText>& fingerprints, std::string* error = nullptr);
    // Gives each photo and its virtual copies a new absolute path (with file
    // name and lower-case extension), all or nothing. A pair with an empty
    // path, or a path another master already has, is skipped. *relinked
    // receives the number of pairs that changed a row.
    bool rattacherOriginaux(const std::vector<PhotoText>& relinks, int* relinked = nullptr,
                            std::string* error = nullptr);
    // Moves every stored path equal to oldPrefix or below it (oldPrefix then
    // "/") to newPrefix, comparing stored texts as they are; file names stay.
    // A master whose new path another master has keeps its path, and so do
    // its virtual copies. *changed receives the rows changed. All or nothing.
    bool replacePathPrefix(const std::string& oldPrefix, const std::string& newPrefix, int* changed = nullptr,
                           std::string* error = nullptr);

    // Annotation layer JSON of a photo, "{}" when it has none.
    std::string annotations(std::int64_t photoId);
    // An empty text or "{}" removes the layer.
    bool setAnnotations(std::int64_t photoId, const std::string& json, std::string* error = nullptr);
    // ---- end of stacks, virtual copies, snapshots and photo facts

    // ---- Publishing and gallery records
    // One statement each, under the mutex; writes refuse on a read-only
    // connection or under an import suspension with the refusal text.
    using PublishedSetRecord = catalog_records::PublishedSetRecord;
    using PublishedPhotoRecord = catalog_records::PublishedPhotoRecord;
    using PublishedLogEntry = catalog_records::PublishedLogEntry;
    using GalleryProofNumberRecord = catalog_records::GalleryProofNumberRecord;
    using GalleryCommentRecord = catalog_records::GalleryCommentRecord;

    // The record's id and dates are ignored; returns the new id.
    std::optional<std::int64_t> createPublishedSet(const PublishedSetRecord& set, std::string* error = nullptr);
    // Rewrites the row of set.id and moves its update time; false without a
    // text when no row has that id.
    bool updatePublishedSet(const PublishedSetRecord& set, std::string* error = nullptr);
    // With its published photos and log.
    bool deletePublishedSet(std::int64_t setId, std::string* error = nullptr);
    std::vector<PublishedSetRecord> listPublishedSets();
    std::optional<PublishedSetRecord> publishedSetById(std::int64_t setId);
    // By ascending photo id.
    std::vector<PublishedPhotoRecord> publishedPhotos(std::int64_t setId);
    // Inserts or replaces the photo's remote name, fingerprint and time; the
    // set must exist, the photo need not.
    bool setPublishedPhoto(std::int64_t setId, std::int64_t photoId, const std::string& remoteName,
                           const std::string& fingerprint, std::string* error = nullptr);
    bool removePublishedPhoto(std::int64_t setId, std::int64_t photoId, std::string* error = nullptr);
    bool appendPublishedLog(std::int64_t setId, const std::string& summary, std::string* error = nullptr);
    // Newest first, at most maxCount lines (negative: all).
    std::vector<PublishedLogEntry> publishedLog(std::int64_t setId, int maxCount);

    // By ascending number.
    std::vector<GalleryProofNumberRecord> galleryProofNumbers(const std::string& gallerySlug);
    // A photo keeps the first number it was given in a gallery (a later call
    // succeeds and changes nothing); a number below 1 fails with "numero
    // d'epreuve invalide", one another photo of the gallery holds fails.
    bool setGalleryProofNumber(const std::string& gallerySlug, std::int64_t photoId, int proofNumber,
                               std::string* error = nullptr);
    // Stores or replaces the comment of its key (slug, photo, sentAt); an
    // empty comment deletes that key's row.
    bool setGalleryComment(const GalleryCommentRecord& comment, std::string* error = nullptr);
    // Newest sentAt first, then proof number, then photo id.
    std::vector<GalleryCommentRecord> galleryComments(const std::string& gallerySlug);
    // Newest sentAt first.
    std::vector<GalleryCommentRecord> galleryCommentsForPhoto(std::int64_t photoId);
    // ---- end of publishing and gallery records

    // ---- Imports, develop baselines and sessions
    // Writes refuse on a read-only connection or under an import suspension.
    using DevelopState = catalog_records::DevelopState;
    using DevelopImportChange = catalog_records::DevelopImportChange;
    using DevelopImportResult = catalog_records::DevelopImportResult;
    using SessionMergeReport = vantorel::SessionMergeReport;
    // Receives the archive path and the develop texts read before any change;
    // false (with its message) cancels the import.
    using DevelopImportArchiver =
        std::function<bool(const std::string& archivePath, const std::vector<DevelopState>& states, std::string* error)>;

    // Opens an import record for a run from sourceDir; its id, or -1 when
    // refused or on failure.
    std::int64_t beginImport(const std::string& sourceDir);
    // Stamps the record's end time and photo count; failures are ignored.
    void finishImport(std::int64_t importId, int photoCount);
    // Keeps the photo's stored develop text as its import baseline, only while
    // that text still equals json and the photo has no history step; a
    // baseline is never replaced. True when one was recorded.
    bool recordImportDevelopBaseline(std::int64_t photoId, const std::string& json);
    // The photo's import baseline, rehydrated; empty without one or on failure.
    std::optional<std::string> importDevelopBaseline(std::int64_t photoId);
    // importDevelopBaseline of every listed photo in one statement, by photo
    // id; a photo without a baseline has no entry. Empty on failure.
    std::unordered_map<std::int64_t, std::string> importDevelopBaselines(const std::vector<std::int64_t>& photoIds);
    // Suspends every write of this object until the last copy of the token is
    // destroyed (on any thread). For an importer writing the same file through
    // its own connection. Takes no lock.
    std::shared_ptr<void> suspendWritesForImport();
    // The same token in one atomic step, only while no import holds writes
    // suspended and the connection is writable; null otherwise. Two importers
    // racing for it cannot both get one.
    std::shared_ptr<void> trySuspendWritesForImport();
    // Every develop text of the catalogue: current settings, history steps,
    // snapshots, camera defaults and import baselines, in that order, each by
    // its key. Empty with SQLite's message on failure. Locks.
    std::vector<DevelopState> developStatesForImport(std::string* error = nullptr);
    // The same for a caller that already holds the catalogue mutex.
    std::vector<DevelopState> developStatesForImportUnlocked(std::string* error = nullptr);
    // Applies the planned develop texts, each with a history step, in one
    // transaction, holding the mutex throughout: first the catalogue is copied
    // to a new file at archivePath and handed with its develop texts to the
    // archiver, then each photo is checked against the plan and written, and
    // every written photo's original is checked again before the commit. A
    // stop inside the loop (cancellation, a photo changed since the plan, a
    // failed write) commits the photos written before it with ok false; any
    // other failure writes nothing. Only the archiver is required; cancelled
    // and progress (photos written, changes) run on the calling thread.
    DevelopImportResult applyDevelopImport(const std::vector<DevelopImportChange>& changes,
                                           const std::string& archivePath, const std::function<bool()>& cancelled,
                                           const std::function<void(int, int)>& progress,
                                           const DevelopImportArchiver& archiver);

    // Creates the session folder parent/name with its "Capture", "Selection",
    // "Sortie" and "Corbeille" folders and the session catalogue
    // parent/name/name.vtcat (user_version 1, photo paths stored relative to
    // the folder), and returns it open. Null on failure; folders made before
    // a failure stay. *catalogPath receives the file's path.
    static std::unique_ptr<Catalog> createSession(const std::string& parent, const std::string& name,
                                                  std::string* error = nullptr, std::string* catalogPath = nullptr);
    // Brings this session's photos into master in one transaction: new masters
    // with their ratings, labels, develop texts and IPTC texts, virtual copies,
    // import baselines, keyword links and stacks. A master photo already at
    // the same path is counted as a duplicate and left untouched (its session
    // copies are added to it). Reads the session under its own lock, then
    // writes holding only the master's. The session is not changed.
    SessionMergeReport mergeInto(Catalog& master, std::string* error = nullptr);
    // ---- end of imports, develop baselines and sessions

    // ---- Photo filter queries
    // A PhotoFilter (catalog/photo_filter.h) compiled into one SQL query over
    // `photos`: its criteria through their smart-collection rule form, plus the
    // rejected view, the source collection, RAW+JPEG twins and collapsed
    // stacks. Every value is bound; only fixed texts are spliced.
    struct PhotoQuery {
        std::string withClause;           // leading WITH clause, or empty
        std::string joins;                // joins right after "FROM photos", or empty
        std::string where;                // " WHERE rating >= ?" then " AND ..." conditions
        std::vector<std::string> params;  // texts for every "?": head (with, joins) first, then where
    };

    // Field whose missing values countWithoutValue counts; other values count nothing.
    enum class FilterField : std::int32_t {
        CameraModel = 0,
        Lens = 1,
        FocalLength = 2,
        Aperture = 3,
        Shutter = 4,
        Iso = 5,
        CaptureDate = 6,
        Dimensions = 7,
    };

    // Field of suggestions; other values give no suggestion.
    enum class SuggestionField : std::int32_t {
        CameraModel = 0,
        Lens = 1,
        Extension = 2,
        KeywordPath = 3,
        Folder = 4,
    };

    // A value (UTF-8) and the number of photos that carry it.
    struct Suggestion {
        std::string value;
        std::int64_t count = 0;
    };

    // Replaces query with the filter's query; false when the source collection
    // is missing or of an unknown kind, or when its rules or the filter's own
    // rules do not compile. Reads the source collection without locking: the
    // caller holds the catalogue's mutex (or has not shared the object yet).
    bool buildPhotoQuery(const PhotoFilter& filter, PhotoQuery& query) const;
    // Every matching photo in display order (sortKey then, for equal keys, a
    // master before its virtual copies, then id), with its stack size, its
    // has_jpeg mark when hideJpegTwins is set, rehydrated develop text and
    // resolved path. An unknown sortKey sorts by capture date. Empty when
    // nothing matches or on any failure. Reads through lecture().
    std::vector<PhotoRecord> listPhotos(const PhotoFilter& filter) const;
    // Number of matching photos; 0 on failure. Reads through lecture().
    std::int64_t countPhotos(const PhotoFilter& filter) const;
    // Photos matching the filter without its own criterion on the field that
    // have no value for it (empty text, number 0 or less, no capture date, no
    // dimensions); 0 on failure. Reads through lecture().
    std::int64_t countWithoutValue(const PhotoFilter& filter, FilterField field) const;
    // At most limit values of the field, most frequent first, then by value;
    // keyword paths are "/"-joined names from the top level, each counting the
    // photos tagged with that very keyword. Independent of any filter. Empty
    // for a limit below 1 or on failure. Locks.
    std::vector<Suggestion> suggestions(SuggestionField field, int limit) const;
    // Rule text of a smart collection selecting what the filter shows inside
    // its source collection (reglesAvecPortee of photo_filter.h). Never fails;
    // locks only around the read of the source collection.
    CriteriaRules smartRulesForFilter(const PhotoFilter& filter) const;
    // ---- end of photo filter queries

    // State fixed at opening (session mode excepted, which only turns on).
    const std::string& catalogPath() const { return path; }
    bool isReadOnly() const { return readOnly; }
    // True while an import holds writes suspended (suspendWritesForImport).
    bool writesSuspended() const { return importSuspension->load() > 0; }
    // How many suspension tokens are alive (copies of one count once).
    int suspensionsImport() const { return importSuspension->load(); }
    // The catalogue's own SQLite connection, for tools that inspect or
    // instrument the file with SQLite itself (traces, limits, pragmas). The
    // catalogue's calls lock it; such a caller takes no lock and must not run
    // beside them.
    sqlite3* connexionSqlite() const { return db; }
    bool keepsJournals() const { return keepJournals; }
    bool isSessionMode() const { return sessionMode; }
    const std::string& sessionRootPath() const { return sessionRoot; }
    const std::shared_ptr<const resources::CatalogResources>& catalogResources() const { return resources; }

private:
    friend class detail::DeferredDevelopTexts;

    Catalog(sqlite3* connection, std::string filePath);

    // The connection of a read and the lock that keeps it: the catalogue's
    // own when its mutex is free at once; else, while a write holds it (it
    // may be waiting for another program's lock for seconds), a read-only
    // connection of its own on the same WAL file, which sees what was
    // committed; else the catalogue's own, waited for.
    // Names the thread of a read on the catalogue's own connection while it
    // lasts.
    class MarqueLecteur {
    public:
        MarqueLecteur() = default;
        explicit MarqueLecteur(std::atomic<std::thread::id>* lecteur) : lecteur_(lecteur) {
            lecteur_->store(std::this_thread::get_id(), std::memory_order_release);
        }
        MarqueLecteur(MarqueLecteur&& o) noexcept : lecteur_(std::exchange(o.lecteur_, nullptr)) {}
        MarqueLecteur& operator=(MarqueLecteur&& o) noexcept {
            if (this != &o) {
                effacer();
                lecteur_ = std::exchange(o.lecteur_, nullptr);
            }
            return *this;
        }
        ~MarqueLecteur() { effacer(); }

    private:
        void effacer() {
            if (lecteur_) lecteur_->store(std::thread::id(), std::memory_order_release);
            lecteur_ = nullptr;
        }
        std::atomic<std::thread::id>* lecteur_ = nullptr;
    };
    struct Lecture {
        std::unique_lock<std::mutex> verrou;
        sqlite3* db = nullptr;
        // Cleared before the lock is let go.
        MarqueLecteur marque;
    };
    Lecture lecture() const;
    // A listing's read: as lecture(), but while another read (not a write)
    // holds the catalogue's own connection it waits for it, so that the
    // develop texts can stay in the file.
    Lecture lectureDeListe() const;

    // Session check shared by the openers: reads PRAGMA user_version and, for
    // a session, switches session mode on; false with the message when a
    // restored session carries no provenance root.
    bool markSessionIfAny(std::string* error);

    std::shared_ptr<const resources::CatalogResources> resources;
    sqlite3* db = nullptr;
    std::string path;
    std::uint64_t fileDevice = 0;
    std::uint64_t fileInode = 0;
    mutable std::mutex mutex;
    // The thread of the read holding `mutex` through lecture(), if any.
    mutable std::atomic<std::thread::id> lecteurPrincipal{};
    // The reads' own connection, opened at the first read that needs it;
    // never opened for a file that is not in WAL mode.
    mutable std::mutex mutexLecture;
    mutable sqlite3* dbLecture = nullptr;
    mutable bool lectureSepareeImpossible = false;
    bool readOnly = false;
    std::string readNotice;
    bool keepJournals = false;
    std::shared_ptr<std::atomic<int>> importSuspension;
    bool sessionMode = false;
    std::string sessionRoot;
    // Develop texts owed to the listings still alive (develop_text.h).
    std::shared_ptr<detail::DeferredDevelopTexts> deferredTexts;
    // The writer's lock of a writable connection; let go after the close.
    std::shared_ptr<detail::CatalogLock> writerLock;
};

}  // namespace vantorel
