#pragma once
// Shared by the libFuzzer targets: the seeding step and small file helpers.
//
// scripts/fuzz runs each target once with ARL_FUZZ_SEED_DIR set before
// fuzzing it; a target that makes seeds in code declares them with
// ARL_FUZZ_SEEDS({ ... arl_fuzz::seed("name", bytes); ... }), which writes
// them into that folder and exits. Without the variable the block is skipped.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace arl_fuzz {

inline const char* seedDir() { return std::getenv("ARL_FUZZ_SEED_DIR"); }

inline void seed(const std::string& name, const std::string& bytes) {
    const char* dir = seedDir();
    if (dir == nullptr || bytes.empty()) return;
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Every regular file of ../shared/testdata/<folder> whose name ends with one
// of the suffixes (case-insensitive) and is at most maxBytes, as a seed.
inline void seedTestdata(const std::string& folder, const std::vector<std::string>& suffixes,
                         std::uintmax_t maxBytes = 1 << 20) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(ARL_TESTDATA_DIR) / folder;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec) || e.file_size(ec) > maxBytes) continue;
        std::string name = e.path().filename().string();
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& s : suffixes)
            if (lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0) {
                seed(folder + "_" + name, readFile(e.path()));
                break;
            }
    }
}

// A private scratch folder of the process (under /dev/shm when it can), for
// readers that take a path; removed at exit. Folders that processes which
// ended without exiting (a crash, a timeout) left are removed when the next
// one is made.
inline const std::filesystem::path& scratchDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm"
                                                                                     : std::filesystem::temp_directory_path();
        const std::string prefixe = "arl-fuzz-";
        for (const auto& e : std::filesystem::directory_iterator(base, ec)) {
            const std::string nom = e.path().filename().string();
            if (nom.rfind(prefixe, 0) != 0) continue;
            const long pid = std::strtol(nom.c_str() + prefixe.size(), nullptr, 10);
            if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(e.path(), ec);
        }
        std::filesystem::path d = base / (prefixe + std::to_string(::getpid()));
        std::filesystem::create_directories(d, ec);
        std::atexit([] {
            std::error_code e2;
            std::filesystem::remove_all(scratchDir(), e2);
        });
        return d;
    }();
    return dir;
}

inline bool writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return bool(f);
}

}  // namespace arl_fuzz

#define ARL_FUZZ_SEEDS(...)                                          \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {             \
        if (arl_fuzz::seedDir() == nullptr) return 0;                \
        __VA_ARGS__                                                  \
        std::exit(0);                                                \
    }
