#pragma once
// File primitives of the recovery sets: a file's identity with its content
// digest, a whole-file read proven stable, folder syncs, the check that an
// archived catalogue has no SQLite companion, a folder's identity, and the
// private temporary folders of the restores. No state; any thread.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace vantorel::lrcat {

// A file time as fstat gives it.
struct FileTime {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;

    bool operator==(const FileTime& other) const = default;
};

// One regular file as fstat saw it, with the SHA-256 of its bytes.
struct FileIdentity {
    int64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    FileTime modified;  // st_mtim
    FileTime changed;   // st_ctim
    std::string sha256;  // 64 lower-case hex digits

    bool operator==(const FileIdentity& other) const = default;
};

// A folder as lstat saw it right after it was made.
struct DirectoryIdentity {
    int64_t device = 0;
    uint64_t inode = 0;
};

inline constexpr uint64_t kRecoveryResourceMaxBytes = 2097152;    // look files, external resources
inline constexpr uint64_t kRecoveryManifestMaxBytes = 16777216;   // a recovery manifest

// Opens without following a link and without blocking, hashes in 64 KiB
// pieces and requires the status unchanged after the last byte. Throws
// std::runtime_error "Ressource absente ou lien symbolique refusé" or
// "Fichier modifié pendant le contrôle".
FileIdentity fileIdentity(const std::filesystem::path& path);

// Runs `premier` and `second` side by side on the engine's row pool (one
// after the other when it has no thread free) and returns once both ended;
// when both throw, premier's exception is the one thrown.
void lrCoteACote(const std::function<void()>& premier, const std::function<void()>& second);

// fileIdentity of both files, taken side by side; when both fail, first's
// failure is the one thrown.
std::pair<FileIdentity, FileIdentity> fileIdentities(const std::filesystem::path& first,
                                                     const std::filesystem::path& second);

// The identity of a status taken on an open descriptor, with the digest of
// the bytes that were read from, or written to, that same descriptor.
FileIdentity identityFromStatus(const struct ::stat& st, std::string sha256);

// Copies source into the new private file target (platform::cloneOrCopyExclusive)
// and gives the identities of both, source first, as they stand after it.
// A byte copy digests what it reads, which is what it writes: the source's
// identity comes from the copy's own descriptor, unchanged from its first
// byte to its last, and the target's from its descriptor once synced. A
// file-system clone passes no byte here; both files are then read again.
// Throws copyFailed when the copy fails, changed when the source changed
// during a byte copy, or the messages of fileIdentity.
std::pair<FileIdentity, FileIdentity> copyWithIdentities(const std::filesystem::path& source,
                                                         const std::filesystem::path& target,
                                                         const char* copyFailed, const char* changed);

// The bytes of a file of at most maxBytes, read after its identity and proven
// to be that same content. Throws "Ressource trop grande", "Ressource
// inaccessible pendant sa lecture", "Ressource modifiée pendant sa lecture"
// or the messages of fileIdentity.
std::string readVerifiedFile(const std::filesystem::path& path, uint64_t maxBytes);

// fsync of a folder opened without following a link; false with a
// translated message in *error.
bool syncFolder(const std::filesystem::path& folder, std::string* error = nullptr);

// Throws "Compagnon inattendu dans une archive autonome" unless "-wal",
// "-shm" and "-journal" beside the catalogue are all proven absent.
void checkNoCompanionFiles(const std::string& catalogPath);
void checkNoCompanionFiles(const std::filesystem::path& catalogPath);

// True when path is, without a link, the folder recorded.
bool sameDirectory(const std::filesystem::path& path, const DirectoryIdentity& recorded);
// lstat of a folder; false when it is not one.
bool directoryIdentity(const std::filesystem::path& path, DirectoryIdentity* out);

// A JSON text of a recovery set or of develop settings, parsed; throws the
// JSON library's error, or "Texte JSON de récupération trop imbriqué" past
// the nesting bound every reader of outside JSON applies.
nlohmann::json parseRecoveryJson(const std::string& text);

// True when a develop text cannot name a look or an outside file: none of the
// keys that do ("profilLook", "dcp", "clut", "path", "carte", "...Path")
// appears in it, nor a \u escape that could spell one. The reference walks
// skip such texts unparsed (large mask arrays cost more to parse than the
// whole archive costs to copy).
bool cannotHoldReferences(const std::string& text);

// *error = the translated message, when error is given.
void setRecoveryError(std::string* error, const std::string& message);

// A private folder "<prefix><pid>-<counter>" in the temporary folder, mode
// 0700 whatever the umask, removed with everything in it when the object
// ends. Throws createFailed when a creation fails otherwise than on an
// existing name, protectFailed after 100 names taken or when chmod fails.
class PrivateWorkFolder {
public:
    PrivateWorkFolder(const char* prefix, std::atomic<uint64_t>& counter, const char* createFailed,
                      const char* protectFailed);
    ~PrivateWorkFolder();
    PrivateWorkFolder(const PrivateWorkFolder&) = delete;
    PrivateWorkFolder& operator=(const PrivateWorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace vantorel::lrcat
