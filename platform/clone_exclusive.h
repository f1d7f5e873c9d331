#pragma once
// An exclusive copy of a file that shares its blocks with the source where the
// file system can (a reflink on btrfs or XFS), otherwise a byte copy. The
// target is always a new file; nothing of an existing one is touched.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace vantorel::platform {

// Sees every piece of a byte copy, in file order, once, while it is written.
// Runs on a thread of its own; the pieces stay valid only during the call.
using CopyObserver = std::function<void(const char* data, std::size_t size)>;

// What a copy did: whether the bytes went through this process (and so
// through the observer), the source's status on its open descriptor before
// the first and after the last byte, and the target's once synced.
struct CopyReport {
    bool byteCopy = false;
    struct ::stat sourceBefore {};
    struct ::stat sourceAfter {};
    struct ::stat target {};
};

// Creates target with O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600, and fills it from
// source (opened without following a last-component link): FICLONE first,
// then a byte copy whose writeback starts as it goes; the target is synced
// once, at the end, before it is reported. False with the system's message
// in *error when anything fails; a target it created is removed again. The
// observer only sees a byte copy. Any thread.
bool cloneOrCopyExclusive(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string* error = nullptr, const CopyObserver& observer = {},
                          CopyReport* report = nullptr);

}  // namespace vantorel::platform
