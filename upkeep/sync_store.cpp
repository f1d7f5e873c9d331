/*
 * Keeps sync data as files in a shared folder and gives the local installation and its catalogues
 * stable identifiers. Reads go through readWholeFile, which bounds the size and treats a missing
 * file as a normal result. Writes go through writeFileAtomically, so a reader sees the old text or
 * the new one. The folder operations that return a bool check the folder first, since a missing
 * folder would otherwise look like a missing file. Identifiers are saved before they are returned.
 * Failures travel as false or an empty string, with the reason in an optional error text.
 */
#include "upkeep/sync_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>

namespace vantorel::sync {

namespace {

// Returns false whatever happens, so a caller can report and leave in one return statement. A null
// error just drops the message.
bool echecMagasin(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// "/a" and "/a/" both give "/a/x" for the name "x". An empty folder gives "x", relative to the
// current directory.
std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string systemText(int code) { return std::strerror(code); }

// Closes a descriptor on every way out.
struct Fd {
    // A negative value means nothing to close. Setting it back to -1 hands the closing over to the
    // caller.
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// write may take fewer bytes than asked, so the loop advances past what was accepted and tries
// again with the rest. A signal that interrupts the call is not a failure.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Makes a rename durable by syncing the directory entry itself. It reports nothing, because the
// new file is already in place by then. A bare file name has an empty parent, hence ".".
void syncFolderOf(const std::string& path) {
    const std::string parent = std::filesystem::path(path).parent_path().string();
    Fd dir{::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

std::string machineFileName(const std::string& machineId) { return "machine-" + machineId + ".json"; }

FolderStore::FolderStore(std::string folder) : folder_(std::move(folder)) {}

// A path that exists but is not a directory gets the same message as a missing one. stat follows
// symbolic links, so a link to a directory passes.
bool FolderStore::checkFolder(std::string* error) const {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return echecMagasin(error, "dossier de synchronisation introuvable : " + folder_);
        return echecMagasin(error, "dossier de synchronisation illisible : " + folder_ + " (" + systemText(errno) + ")");
    }
    if (!S_ISDIR(st.st_mode)) return echecMagasin(error, "dossier de synchronisation introuvable : " + folder_);
    return true;
}

bool FolderStore::listMachines(std::vector<std::string>* ids, std::string* error) {
    if (ids) ids->clear();
    if (!checkFolder(error)) return false;
    DIR* dir = ::opendir(folder_.c_str());
    if (dir == nullptr) return echecMagasin(error, "dossier de synchronisation illisible : " + folder_);
    static const std::string prefix = "machine-", suffix = ".json";
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) break;  // the end, or an error: what was gathered stands
        const std::string name = entry->d_name;
        // The name must be longer than prefix plus suffix, 8 + 5 = 13 characters. This refuses
        // "machine-.json", whose identifier would be empty, and keeps the suffix position from
        // going below zero. A leftover "machine-ab.json.tmp" fails on the suffix.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat st {};
        if (::stat(join(folder_, name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // For "machine-ab.json", 15 characters long, this takes 15 - 8 - 5 = 2 characters from
        // position 8: "ab".
        if (ids) ids->push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
    }
    ::closedir(dir);
    return true;
}

bool readWholeFile(const std::string& path, std::string* content, bool* exists, std::string* error,
                   std::int64_t maxBytes) {
    // Outputs are reset first, so every failure leaves an empty content and *exists false. Both
    // pointers may be null.
    if (content) content->clear();
    if (exists) *exists = false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        return echecMagasin(error, "dossier de synchronisation illisible : " + path + " (" + systemText(errno) + ")");
    }
    // O_NONBLOCK keeps the open from waiting for a writer if the path has become a pipe. The type
    // check on the open descriptor then refuses it.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        if (errno == ENOENT) return true;  // gone since the look-up
        return echecMagasin(error, "lecture impossible : " + path);
    }
    // Type and size are taken again from the descriptor, because the path may have been replaced
    // between stat and open.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode))
        return echecMagasin(error, "lecture impossible : " + path + " (pas un fichier ordinaire)");
    if (st.st_size > maxBytes) return echecMagasin(error, "fichier de synchronisation trop volumineux : " + path);
    std::string data;
    // One byte more than the size looked up: the read that finds the end
    // needs no larger copy of a text of hundreds of megabytes.
    data.resize(std::size_t(std::min<std::int64_t>(st.st_size, maxBytes) + 1));
    std::size_t got = 0;
    for (;;) {
        if (got == data.size()) {
            // The file may have grown since the look-up: read on, within the bound.
            if (std::int64_t(data.size()) >= maxBytes + 1) break;
            data.resize(std::min<std::size_t>(std::size_t(maxBytes) + 1, data.size() + 65536));
        }
        const ssize_t n = ::read(f.fd, data.data() + got, data.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return echecMagasin(error, "lecture impossible : " + path);
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    if (std::int64_t(got) > maxBytes) return echecMagasin(error, "fichier de synchronisation trop volumineux : " + path);
    data.resize(got);
    if (content) *content = std::move(data);
    if (exists) *exists = true;
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error) {
    const std::string temporary = path + ".tmp";
    {
        // O_TRUNC reuses a temporary file left by an interrupted write. O_NOFOLLOW makes the open
        // fail if a symbolic link stands at that name, so the text is not written through it.
        Fd f{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644)};
        if (f.fd < 0) return echecMagasin(error, "écriture impossible : " + temporary);
        // The data must reach the disk before the rename. Otherwise a crash could leave the final
        // name on an empty or partial file.
        if (!writeAll(f.fd, text.data(), text.size()) || ::fsync(f.fd) != 0)
            return echecMagasin(error, "écriture incomplète : " + temporary);
        const int fd = f.fd;
        // Released before the explicit close, so that the destructor does not close the same
        // number again. The close is done by hand because some file systems, network ones above
        // all, report a failed write only there.
        f.fd = -1;
        if (::close(fd) != 0) return echecMagasin(error, "écriture incomplète : " + temporary);
    }
    // rename replaces the target atomically here: one attempt, and on failure
    // the previous file stays where it was.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int code = errno;
        ::unlink(temporary.c_str());
        return echecMagasin(error, "renommage impossible vers " + path + " (" + systemText(code) + ")");
    }
    syncFolderOf(path);
    return true;
}

bool FolderStore::readMachine(const std::string& machineId, MachineDelta* out, bool* exists, std::string* error) {
    // Without this check, an unmounted share would give ENOENT on the file and pass for a machine
    // that has never synced.
    if (!checkFolder(error)) return false;
    std::string content;
    bool present = false;
    if (!readWholeFile(join(folder_, machineFileName(machineId)), &content, &present, error)) return false;
    if (!present) {
        if (out) {
            *out = MachineDelta();
            out->machineId = machineId;
        }
        if (exists) *exists = false;
        return true;
    }
    if (!MachineDelta::fromJson(content, out, error)) return false;
    if (exists) *exists = true;
    return true;
}

// Built from stat alone, without reading the file. A rename brings in another inode, and the times
// cover an inode number that is reused or a file rewritten in place. The nanoseconds are not
// padded, so the text is fit for comparing for equality, not for ordering.
std::string FolderStore::machineVersion(const std::string& machineId) {
    struct stat st {};
    if (::stat(join(folder_, machineFileName(machineId)).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) + ':' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ':' +
           std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec);
}

bool FolderStore::writeMachine(const MachineDelta& delta, std::string* error) {
    if (!checkFolder(error)) return false;
    return writeFileAtomically(join(folder_, machineFileName(delta.machineId)), delta.toJson(), error);
}

// The log is one JSON array, so appending means reading it whole, adding the entries and replacing
// the file. The read is bound by kMaxSyncFileBytes.
bool FolderStore::appendConflicts(const std::string& machineId, const std::vector<ConflictEntry>& entries,
                                  std::string* error) {
    using nlohmann::json;
    if (entries.empty()) return true;
    if (!checkFolder(error)) return false;
    const std::string path = join(folder_, "conflicts-" + machineId + ".json");
    std::string content;
    bool present = false;
    if (!readWholeFile(path, &content, &present, error)) return false;
    json log = json::array();
    if (!content.empty()) {
        // Exceptions are turned off: malformed text comes back as a discarded value instead of
        // throwing.
        json old = json::parse(content, nullptr, false, false);
        if (!old.is_discarded() && old.is_array()) log = std::move(old);
    }
    json added = json::parse(conflictsToJson(entries), nullptr, false, false);
    for (auto& e : added) log.push_back(std::move(e));
    // The replace handler substitutes invalid UTF-8 in a string, where the default one would
    // throw.
    return writeFileAtomically(path, log.dump(2, ' ', false, json::error_handler_t::replace), error);
}

namespace {

// Each character carries 4 random bits, 128 in all: a draw ending in 0x2B is masked to 11 and
// gives 'b'. If the device throws halfway, the fallback rewrites all 32 characters.
std::string newMachineId() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(32, '0');
    try {
        std::random_device device("/dev/urandom");
        for (char& c : id) c = kHex[device() & 0xF];
    } catch (...) {
        // No system device: a generator seeded from the clock and the address space.
        std::seed_seq seeds{std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()),
                            std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()),
                            std::uint64_t(reinterpret_cast<std::uintptr_t>(&id)), std::uint64_t(::getpid())};
        std::mt19937_64 generator(seeds);
        for (char& c : id) c = kHex[generator() & 0xF];
    }
    return id;
}

}  // namespace

std::string loadOrCreateMachineId(const std::string& path, std::string* error) {
    if (error) error->clear();
    {
        std::string content;
        bool exists = false;
        std::string why;
        if (!readWholeFile(path, &content, &exists, &why, 4096)) {
            // An identity that exists but cannot be read is not replaced by a new one.
            if (error) *error = "identité de cette machine illisible : " + why;
            return {};
        }
        if (exists) {
            // "ab12\r\n" is cut to "ab12\r", then trimmed to "ab12". A file whose first line is
            // blank counts as having no identity and gets a new one below.
            std::string line = content.substr(0, content.find('\n'));
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                                     line.back() == '\n'))
                line.pop_back();
            if (!line.empty()) return line;
        }
    }
    const std::string id = newMachineId();
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The result is not tested here: if the folder cannot be made, the write below fails and gives
    // the reason.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string why;
    if (!writeFileAtomically(path, id + "\n", &why)) {
        if (error) *error = "identité de cette machine impossible à enregistrer : " + why;
        return {};
    }
    return id;
}

std::string machineIdForCatalogue(const std::string& identityPath, const std::string& cataloguePath,
                                  std::string* error) {
    const std::string installation = loadOrCreateMachineId(identityPath, error);
    if (installation.empty()) return {};
    std::error_code ec;
    // Resolves links and dots, so "/p/./cat" and "/p/cat" find the same entry in the list.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(cataloguePath, ec);
    if (ec) canonical = std::filesystem::absolute(cataloguePath, ec);
    const std::string catalogue = canonical.string();
    // The list holds one entry a line, so a path with a line break cannot be stored in it.
    if (catalogue.empty() || catalogue.find_first_of("\n\r") != std::string::npos) {
        if (error) *error = "chemin de catalogue inutilisable pour la synchronisation : " + cataloguePath;
        return {};
    }
    // One reader and writer of the list at a time among this installation's processes.
    Fd verrou{::open(identityPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
    if (verrou.fd >= 0) ::flock(verrou.fd, LOCK_EX);
    const std::string listPath = identityPath + ".catalogues";
    std::string content;
    bool exists = false;
    std::string why;
    if (!readWholeFile(listPath, &content, &exists, &why, std::int64_t(1) << 20)) {
        if (error) *error = "identité de cette machine illisible : " + why;
        return {};
    }
    bool installationTaken = false;
    for (std::size_t start = 0; start < content.size();) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        const std::string_view line(content.data() + start, end - start);
        start = end + 1;
        const std::size_t tab = line.find('\t');
        // Lines without a tab or with an empty identifier are passed over but stay in the file.
        // The first tab separates the fields, so a path may itself contain tabs.
        if (tab == std::string_view::npos || tab == 0) continue;
        const std::string_view id = line.substr(0, tab);
        if (line.substr(tab + 1) == catalogue) return std::string(id);
        installationTaken |= id == installation;
    }
    // With an empty list, the first catalogue gets the installation's identifier. Once a line
    // carries it, a second catalogue gets a new one.
    const std::string id = installationTaken ? newMachineId() : installation;
    // Keeps the new entry from being glued to a last line that has no line break.
    if (!content.empty() && content.back() != '\n') content += '\n';
    content += id + "\t" + catalogue + "\n";
    if (!writeFileAtomically(listPath, content, &why)) {
        if (error) *error = "identité de cette machine impossible à enregistrer : " + why;
        return {};
    }
    return id;
}

// Always UTC, though the text carries no zone mark: 86400 gives "1970-01-02T00:00:00".
std::string isoFromEpochSeconds(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &parts);
    return buffer;
}

std::string nowIso() {
    using namespace std::chrono;
    return isoFromEpochSeconds(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

}  // namespace vantorel::sync
