#pragma once
// Free helpers of whole-catalogue copies: the online backup into a new file,
// file identity checks and the length-prefixed encoding of the logical digest.
// None of them locks or keeps state; any thread may call them.

#include <cstddef>
#include <cstdint>
#include <string>

struct sqlite3;

namespace vantorel {

// Copies every page of the source connection's "main" database, in one
// online-backup step, into a new file at dest: created exclusively with
// permissions 0600 without following a link, in a parent folder that must
// exist and must not itself be a symbolic link (a link further up is resolved
// and the copy made at the canonical location). The file's identity (device,
// inode) must hold from creation to the end of the copy. keepJournals keeps
// the copy's WAL and rollback journal after closing. Nothing is deleted on
// failure. Takes no lock: callers serialise the source connection themselves.
bool backupConnectionToNewFile(sqlite3* source, const std::string& dest, std::string* error = nullptr,
                               bool keepJournals = false);

// lstat of path shows a regular file (not a link) with exactly this device and
// inode. Both numbers are compared whole (Linux device ids exceed 32 bits).
bool isSameRegularFile(const std::string& path, std::uint64_t device, std::uint64_t inode);

// True only when path + "-journal" provably does not exist (lstat fails with
// ENOENT); a journal that exists or cannot be examined gives false.
bool rollbackJournalAbsent(const std::string& path);

// Appends the decimal byte length, ":" and the bytes: the L(x) encoding of the
// logical digest.
void appendLengthPrefixed(std::string* buffer, const char* bytes, std::size_t length);

}  // namespace vantorel
