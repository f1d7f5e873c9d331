#pragma once
// An exclusive copy of a file that shares its blocks with the source where the
// file system can (a reflink on btrfs or XFS), otherwise a byte copy. The
// target is always a new file; nothing of an existing one is touched.

#include <filesystem>
#include <string>

namespace vantorel::platform {

// Creates target with O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600, and fills it from
// source (opened without following a last-component link): FICLONE first,
// then a byte copy; the target is synced before it is reported. False with
// the system's message in *error when anything fails; a target it created is
// removed again. Any thread.
bool cloneOrCopyExclusive(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string* error = nullptr);

}  // namespace vantorel::platform
