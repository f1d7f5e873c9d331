#pragma once
// Where the machine files live: an abstract store and the shared folder that
// holds them ("machine-<id>.json", "conflicts-<id>.json"), the machine's own
// identity kept outside that folder, and the time stamps of sync. Each
// machine writes only its own two files, through a synced temporary file
// renamed over the old one, so that others read either the old or the new
// text. One thread at a time per object; no state besides the folder path.

#include <cstdint>
#include <string>
#include <vector>

#include "upkeep/sync_record.h"

namespace vantorel::sync {

class Store {
public:
    virtual ~Store() = default;
    // Identifiers of the machine files present, unsorted.
    virtual bool listMachines(std::vector<std::string>* ids, std::string* error) = 0;
    // A missing file gives a fresh record for machineId and *exists false.
    virtual bool readMachine(const std::string& machineId, MachineDelta* out, bool* exists, std::string* error) = 0;
    virtual bool writeMachine(const MachineDelta& delta, std::string* error) = 0;
    // Appends to the machine's conflicts log (nothing touched for no entries).
    virtual bool appendConflicts(const std::string& machineId, const std::vector<ConflictEntry>& entries,
                                 std::string* error) = 0;
    // What tells one version of a machine file from another (identity, size,
    // times): equal non-empty texts mean the file was not replaced or written
    // in between. Empty when missing or unknown, which never matches.
    virtual std::string machineVersion(const std::string& machineId) {
        (void)machineId;
        return {};
    }
};

// The largest sync file read: a machine file of a few hundred thousand
// photos with their develop settings.
inline constexpr std::int64_t kMaxSyncFileBytes = std::int64_t(1) << 30;

class FolderStore : public Store {
public:
    // Keeps the path; never creates the folder (a share that is not mounted
    // must not pass for an empty folder): every operation on a missing
    // folder fails with "dossier de synchronisation introuvable : <folder>".
    explicit FolderStore(std::string folder);

    bool listMachines(std::vector<std::string>* ids, std::string* error) override;
    bool readMachine(const std::string& machineId, MachineDelta* out, bool* exists, std::string* error) override;
    bool writeMachine(const MachineDelta& delta, std::string* error) override;
    bool appendConflicts(const std::string& machineId, const std::vector<ConflictEntry>& entries,
                         std::string* error) override;
    std::string machineVersion(const std::string& machineId) override;

    const std::string& folder() const { return folder_; }

private:
    bool checkFolder(std::string* error) const;
    std::string folder_;
};

// "machine-" + id + ".json".
std::string machineFileName(const std::string& machineId);

// Reads a whole regular file of at most maxBytes (opened non-blocking).
// Only a missing file (ENOENT) gives *exists false; any other failure to
// look it up fails with "dossier de synchronisation illisible : <path> (<why>)",
// a file that opens but cannot be read with "lecture impossible : <path>".
bool readWholeFile(const std::string& path, std::string* content, bool* exists, std::string* error,
                   std::int64_t maxBytes = kMaxSyncFileBytes);

// Writes path + ".tmp", syncs it, renames it over path once and syncs the
// folder. On any failure the file at path is left as it was.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error);

// This installation's identifier (32 lowercase hexadecimal characters),
// read from the first line of the file at path (trailing blanks removed), or
// made and saved there (its folder created, through a synced temporary
// file). Empty when a new identifier cannot be kept, or when the file
// exists but cannot be read, with the reason in *error: a sync must not go
// on under an identity the next run forgets.
std::string loadOrCreateMachineId(const std::string& path, std::string* error = nullptr);

// The identifier under which one catalogue of this installation syncs. Two
// catalogues under one identifier would overwrite each other's machine
// file, so each catalogue (by its canonical path) gets its own, listed in
// identityPath + ".catalogues" ("<id>\t<path>" a line). The first catalogue
// listed takes the installation's identifier of loadOrCreateMachineId, so
// that the machine file it has already written stays its own; any other
// one gets a new identifier. Empty, with the reason, when the identifier
// cannot be read or kept (as loadOrCreateMachineId).
std::string machineIdForCatalogue(const std::string& identityPath, const std::string& cataloguePath,
                                  std::string* error = nullptr);

// The current time, UTC, "%Y-%m-%dT%H:%M:%S".
std::string nowIso();
// The same form for a time in seconds since 1970.
std::string isoFromEpochSeconds(std::int64_t seconds);

}  // namespace vantorel::sync
