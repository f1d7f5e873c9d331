#pragma once
// Where tests put the temporary files they write and sync often: /dev/shm, a
// memory file system, when it is writable, else the system's temporary folder.

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace vantorel::testsupport {

inline bool memoireEcrivable() {
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0;
}

inline std::filesystem::path dossierTemporaireRapide() {
    return memoireEcrivable() ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
}

}  // namespace vantorel::testsupport
