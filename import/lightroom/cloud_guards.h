#pragma once
// The checks the catalogue runs just before it writes a change of the cloud
// import: the original must still be the file that was proven (or, for a
// base-render change, in the state it was in when the change was planned).
// Each guard takes its fingerprint again when called; any thread.

#include <functional>
#include <string>

#include "import/lightroom/cloud_library.h"

namespace vantorel::lrcat {

// True while a fresh fingerprint with digest of path equals proven in all
// its fields; false on any error.
std::function<bool()> cloudOriginalGuard(const std::string& path, const FileFingerprint& proven);

// Takes the file's state now (without digest): the guard is true while the
// file is still in that state, or still absent when it was absent.
std::function<bool()> cloudFileStateGuard(const std::string& path);

}  // namespace vantorel::lrcat
