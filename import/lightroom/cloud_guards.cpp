/*
 * Builds callbacks that later tell whether a file is still in the state recorded for it, by
 * comparing fingerprints; a standard exception while reading one gives false instead of reaching
 * the caller.
 */
#include "import/lightroom/cloud_guards.h"

#include <sys/stat.h>

#include <exception>
#include <optional>

namespace vantorel::lrcat {

namespace {

bool fichierPresent(const std::string& path) {
    struct ::stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::function<bool()> cloudOriginalGuard(const std::string& path, const FileFingerprint& proven) {
    return [path, proven] {
        try {
            return fileFingerprint(path, true) == proven;
        } catch (const std::exception&) {
            return false;
        }
    };
}

// The state is taken now, not at the guard's first call. If no fingerprint could be read, the
// guard holds only while the path stays absent.
std::function<bool()> cloudFileStateGuard(const std::string& path) {
    std::optional<FileFingerprint> avant;
    bool absent = false;
    try {
        avant = fileFingerprint(path, false);
    } catch (const std::exception&) {
        // Absent, or there but not a regular file: only the first may stay so.
        absent = !fichierPresent(path);
    }
    return [path, avant, absent] {
        try {
            if (avant) return fileFingerprint(path, false) == *avant;
            return absent && !fichierPresent(path);
        } catch (const std::exception&) {
            return false;
        }
    };
}

}  // namespace vantorel::lrcat
