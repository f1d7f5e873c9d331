#pragma once
// One catalogue's sync with the other machines of a store: push stamps what
// changed here since this machine's last file and rewrites that file; pull
// merges every other machine's file field by field (newest stamp wins, ties
// to the earlier machine in identifier order), writes the winners into the
// catalogue, logs the conflicts and rewrites this machine's file; status
// compares without writing. Photos are matched by their stable key, virtual
// copies never take part. Built for one run on one worker thread; the
// catalogue takes its own lock in each call. A pull after a push of the same
// engine reuses the push's snapshot and record when the catalogue file, its
// log and this machine's file are as the push left them, and then leaves
// that file untouched when no other machine's value won.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "upkeep/sync_record.h"
#include "upkeep/sync_store.h"

namespace vantorel {
class Catalog;
}

namespace vantorel::sync {

struct LocalPhoto {
    std::int64_t photoId = -1;
    std::string fileName;
    std::int64_t fileSize = 0;
    std::string capturedAt;
    std::map<Field, std::string> values;  // all nine fields
};

struct DifferenceEntry {
    std::string photoKey;
    std::string fileName;
    Field field = Field::Rating;
    std::string localValue;
    std::string localStamp;  // empty when never stamped here
    std::string remoteValue;
    std::string remoteStamp;
    std::string remoteMachine;
};

class Engine {
public:
    struct PushResult {
        std::int32_t photoCount = 0;
        std::int32_t stampedFields = 0;
    };
    struct PullResult {
        std::int32_t applied = 0;
        std::int32_t keptLocal = 0;
        // Seconds spent reading the other machines' files (read, parsed,
        // converted), merging them with this machine's record, and writing
        // the winners, the conflicts and this machine's file.
        double secondesLecture = 0;
        double secondesFusion = 0;
        double secondesEcriture = 0;
        std::int32_t remoteWins = 0;
        std::int32_t missingCount = 0;
        std::vector<std::string> missingKeys;
        std::vector<ConflictEntry> conflicts;
    };
    struct StatusReport {
        std::vector<std::string> localOnly;
        std::vector<std::string> remoteOnly;
        std::vector<DifferenceEntry> differences;
    };

    Engine(Catalog& catalog, Store& store, std::string machineId);

    // What this machine would write now, from the catalogue and its previous file.
    MachineDelta buildLocalDelta(const MachineDelta& previous, const std::string& now);
    // The other machines' files in identifier order (this machine's left out).
    bool loadRemotes(std::vector<MachineDelta>* remotes, std::string* error);

    // `now` is one nowIso text for the run; results are filled on success only.
    bool push(const std::string& now, PushResult* result, std::string* error);
    bool pull(const std::string& now, PullResult* result, std::string* error);
    bool status(const std::string& now, StatusReport* report, std::string* error);

private:
    using Snapshot = std::map<std::string, LocalPhoto>;
    Snapshot snapshot();
    // Moves the snapshot's values into the record (the snapshot keeps its
    // photos, without values).
    MachineDelta applyDeltaRule(Snapshot& snap, const MachineDelta& previous, const std::string& now,
                                std::int32_t* stamped) const;
    bool readOwn(MachineDelta* previous, std::string* error);
    struct PendingWrite {
        const LocalPhoto* photo;
        Field field;
        std::string value;
    };
    bool writeValue(const LocalPhoto& photo, Field field, const std::string& value, std::string* error);
    // The pull's writes, in their order; values of one field and text batched.
    bool writeValues(const std::vector<PendingWrite>& writes, std::string* error);

    // Identity, size and times of the catalogue file and its log; empty
    // when the file cannot be looked up.
    std::string catalogFingerprint() const;

    Catalog& catalog_;
    Store& store_;
    std::string machineId_;
    // What the push leaves to the pull of the same run: its snapshot (the
    // values let go, the record holds them), the record it wrote, the
    // catalogue's fingerprint taken before the snapshot and the version of
    // the file once written. While neither has changed, the delta rule over
    // that snapshot and file gives the record again, stamp for stamp.
    struct Kept {
        Snapshot snapshot;
        MachineDelta written;
        std::string catalog;
        std::string ownFile;
    };
    std::optional<Kept> kept_;
};

}  // namespace vantorel::sync
