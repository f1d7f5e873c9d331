#pragma once
// The writer's lock of a catalogue: the file "<catalogue>.lock" beside it,
// held with flock(2) by the one process that writes the catalogue, from its
// first writable connection to the close of its last one. The kernel lets it
// go when the process ends, a crash included, so no stale lock outlives its
// holder; the holder removes the file when it lets go. The connections of one
// process share one hold. Any thread.

#include <memory>
#include <string>

namespace vantorel::detail {

class CatalogLock;

// The path of the lock file of the catalogue at catalogPath: beside the file
// the path names once symbolic links are resolved.
std::string catalogLockPath(const std::string& catalogPath);

// Takes the writer's lock of the catalogue at catalogPath, or shares this
// process's hold of it. Null, with a French message naming the holder in
// *error, when another process holds it (refused within about 0.1 s). When
// no lock file can be made or locked (a folder without write access, a file
// system without locks) the hold is empty and SQLite's own locks arbitrate.
std::shared_ptr<CatalogLock> takeCatalogLock(const std::string& catalogPath, std::string* error);

// True while a writer (this process or another) holds the lock of the
// catalogue at catalogPath. Never creates the lock file.
bool catalogWriterAlive(const std::string& catalogPath);

}  // namespace vantorel::detail
