/*
 * Reads, copies and identifies files in a way that detects a change made meanwhile. The common
 * method is to take a file's status on an open descriptor, pass its bytes through SHA-256, then
 * take the status again and compare. fileIdentity does this for one file; the paired identities,
 * the copy and the verified read build on it. Large files and pairs of files use a second thread,
 * and failures there are carried back to the calling thread before they are thrown. The folder
 * helpers apply the same distrust of links to directories.
 */
#include "import/lightroom/recovery_files.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>
#include <memory>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalog/resources/resource_files.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/voie_serie.h"
#include "engine/model/json_bounds.h"
#include "platform/clone_exclusive.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRfAbsent = "Ressource absente ou lien symbolique refusé";
constexpr const char* kRfModifie = "Fichier modifié pendant le contrôle";
constexpr const char* kRfTropGrande = "Ressource trop grande";
constexpr const char* kRfInaccessible = "Ressource inaccessible pendant sa lecture";
constexpr const char* kRfLecture = "Ressource modifiée pendant sa lecture";
constexpr const char* kRfCompagnon = "Compagnon inattendu dans une archive autonome";

// Owns one descriptor and closes it on leaving the scope, also when an exception is thrown. Not
// copyable, since two owners would close the same number twice.
class RfDescripteur {
public:
    explicit RfDescripteur(int fd) : fd_(fd) {}
    ~RfDescripteur() {
        if (fd_ >= 0) ::close(fd_);
    }
    RfDescripteur(const RfDescripteur&) = delete;
    RfDescripteur& operator=(const RfDescripteur&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads to the end in 64 KiB pieces and hashes each. False when a read fails.
bool rfHacherALaSuite(int fd, resources::Sha256Stream& h) {
    alignas(64) char buf[65536] = {};
    for (;;) {
        const ssize_t r = resources::readRetrying(fd, buf, sizeof buf);
        if (r < 0) return false;
        if (r == 0) return true;
        h.update(buf, std::size_t(r));
    }
}

// Large files: a serial lane reads into a few 1 MiB slots while this thread
// hashes the slots already filled, so the copy out of the page cache
// overlaps the digest; without a thread for the lane, one read after the
// other. False when a read fails.
constexpr off_t kRfTaillePipeline = off_t(8) << 20;
constexpr std::size_t kRfCase = std::size_t(1) << 20;
// Bounds the memory of one digest to 4 MiB of slots, whatever the file size.
constexpr int kRfCases = 4;

// Slots form a ring indexed by two growing counters, with 0 <= produites - consommees <= 4. The
// reader owns a slot until it raises produites, the hashing thread until it raises consommees, so
// the bytes are read and hashed outside the mutex and only the counters and flags need it. Slots
// are hashed in the order they were filled, as the digest requires.
bool rfHacherEnPipeline(int fd, resources::Sha256Stream& h) {
    std::vector<std::vector<char>> cases(kRfCases, std::vector<char>(kRfCase));
    std::size_t remplies[kRfCases] = {};
    std::mutex m;
    std::condition_variable pret, libre;
    uint64_t produites = 0, consommees = 0;
    bool fin = false, echec = false, arret = false;
    // After what the reader shares: it ends first. The reader waits for this
    // thread to free its slots, so it never runs here.
    engine::VoieSerie lecture;
    // Nothing has been read from fd yet, so the plain loop still starts at the same position.
    if (!lecture.demarrer()) return rfHacherALaSuite(fd, h);
    lecture.confier([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> l(m);
                libre.wait(l, [&] { return produites - consommees < kRfCases || arret; });
                if (arret) return;
            }
            std::vector<char>& c = cases[produites % kRfCases];
            std::size_t n = 0;
            bool eof = false, err = false;
            // A read may return less than asked, so the slot is filled by repeated reads until it
            // is full, the file ends or a read fails.
            while (n < c.size()) {
                const ssize_t r = resources::readRetrying(fd, c.data() + n, c.size() - n);
                if (r < 0) err = true;
                if (r <= 0) {
                    eof = true;
                    break;
                }
                n += std::size_t(r);
            }
            std::lock_guard<std::mutex> l(m);
            remplies[produites % kRfCases] = n;
            // An empty last pass publishes no slot. A file of exactly 8 MiB gives 8 slots and then
            // a pass with n = 0 that only sets fin; with one byte more, the ninth slot holds that
            // byte and is published together with fin.
            if (n > 0) ++produites;
            if (eof) {
                fin = true;
                echec = err;
            }
            pret.notify_one();
            if (eof) return;
        }
    });
    bool digestOk = true;
    for (;;) {
        std::size_t n = 0;
        const char* data = nullptr;
        {
            std::unique_lock<std::mutex> l(m);
            pret.wait(l, [&] { return consommees < produites || fin; });
            // The wait ends with equal counters only when fin is set, so slots filled before the
            // end, or before a failed read, are still hashed first.
            if (consommees == produites) break;
            n = remplies[consommees % kRfCases];
            data = cases[consommees % kRfCases].data();
        }
        if (digestOk) {
            try {
                h.update(data, n);
            } catch (const std::exception&) {
                digestOk = false;  // the reader must still end
            }
        }
        std::lock_guard<std::mutex> l(m);
        ++consommees;
        libre.notify_one();
    }
    {
        std::lock_guard<std::mutex> l(m);
        arret = true;
        libre.notify_one();
    }
    // The lane uses this function's locals by reference, so it has to finish before the throw or
    // the return; echec is then read without the mutex.
    lecture.attendre();
    if (!digestOk) throw std::runtime_error("SHA-256 indisponible");
    return !echec;
}

// O_NONBLOCK keeps the open from hanging on a FIFO, which the callers then reject as not regular.
// O_NOFOLLOW refuses a link in the last component only; links in parent folders are followed.
int rfOuvrir(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }

// The change time is compared as well because a program can set the modification time back after
// writing. The access time is left out, since reading the file may itself move it.
bool rfMemeStatut(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

FileIdentity identityFromStatus(const struct ::stat& st, std::string sha256) {
    FileIdentity id;
    id.device = static_cast<int64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.size = static_cast<int64_t>(st.st_size);
    id.modified = {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
    id.changed = {static_cast<int64_t>(st.st_ctim.tv_sec), static_cast<int64_t>(st.st_ctim.tv_nsec)};
    id.sha256 = std::move(sha256);
    return id;
}

// Both statuses come from the same descriptor, so they concern the file that was hashed even if
// the path is given to another one meanwhile. The path itself is not looked at again here.
FileIdentity fileIdentity(const fs::path& path) {
    RfDescripteur fd(rfOuvrir(path));
    if (fd.get() < 0) throw std::runtime_error(kRfAbsent);
    struct ::stat s1 {};
    if (::fstat(fd.get(), &s1) != 0 || !S_ISREG(s1.st_mode)) throw std::runtime_error(kRfModifie);
    resources::Sha256Stream h;
    // From 8 MiB up, overlapping the reads with the digest is worth a thread; both ways give the
    // same digest.
    const bool lu = s1.st_size >= kRfTaillePipeline ? rfHacherEnPipeline(fd.get(), h) : rfHacherALaSuite(fd.get(), h);
    if (!lu) throw std::runtime_error(kRfModifie);
    struct ::stat s2 {};
    if (::fstat(fd.get(), &s2) != 0 || !rfMemeStatut(s1, s2)) throw std::runtime_error(kRfModifie);
    return identityFromStatus(s1, h.hex());
}

// Each call is caught on the thread that ran it, so a failure of one neither stops the other nor
// escapes into the pool. Checking the two slots in order afterwards is what gives premier's
// exception priority. The loop over debut..fin also covers the case where one thread receives both
// rows.
void lrCoteACote(const std::function<void()>& premier, const std::function<void()>& second) {
    std::exception_ptr echecs[2];
    engine::ParallelOptions deux;
    deux.maxThreads = 2;
    engine::parallelForRows(2, [&](int debut, int fin) {
        for (int k = debut; k < fin; ++k) {
            try {
                (k == 0 ? premier : second)();
            } catch (...) {
                echecs[k] = std::current_exception();
            }
        }
    }, deux);
    for (const std::exception_ptr& e : echecs)
        if (e) std::rethrow_exception(e);
}

std::pair<FileIdentity, FileIdentity> fileIdentities(const fs::path& first, const fs::path& second) {
    FileIdentity a, b;
    lrCoteACote([&] { a = fileIdentity(first); }, [&] { b = fileIdentity(second); });
    return {std::move(a), std::move(b)};
}

std::pair<FileIdentity, FileIdentity> copyWithIdentities(const fs::path& source, const fs::path& target,
                                                         const char* copyFailed, const char* changed) {
    resources::Sha256Stream digest;
    bool digestOk = true;
    uint64_t seen = 0;
    platform::CopyReport report;
    const bool copied = platform::cloneOrCopyExclusive(
        source, target, nullptr,
        [&](const char* data, std::size_t n) {
            // A digest failure is only noted, so no exception passes through the copy routine; it
            // is thrown after the copy has returned.
            if (!digestOk) return;
            try {
                digest.update(data, n);
                seen += n;
            } catch (const std::exception&) {
                digestOk = false;
            }
        },
        &report);
    if (!copied) throw std::runtime_error(copyFailed);
    // The digest above covers the file only after a byte copy. After a clone it is dropped and
    // both files are hashed from disk.
    if (!report.byteCopy) {
        return fileIdentities(source, target);
    }
    if (!digestOk) throw std::runtime_error("SHA-256 indisponible");
    // The unchanged status alone does not show that all the bytes were passed on, so the count
    // must match both sizes: for a source of 5000 bytes, seen and the target's size must be 5000
    // too.
    if (!rfMemeStatut(report.sourceBefore, report.sourceAfter) ||
        seen != static_cast<uint64_t>(report.sourceBefore.st_size) ||
        seen != static_cast<uint64_t>(report.target.st_size))
        throw std::runtime_error(changed);
    const std::string sha = digest.hex();
    // One digest serves both, as the same bytes were read from the source and written to the
    // target.
    return {identityFromStatus(report.sourceAfter, sha), identityFromStatus(report.target, sha)};
}

// Works in three passes: identity, read, identity again. The bytes are returned only if their
// digest matches the first pass and the path still leads to the same unchanged file at the end.
std::string readVerifiedFile(const fs::path& path, uint64_t maxBytes) {
    const FileIdentity first = fileIdentity(path);
    // Checked before the buffer is allocated, so an oversized file costs no memory. A file of
    // exactly maxBytes is accepted.
    if (static_cast<uint64_t>(first.size) > maxBytes) throw std::runtime_error(kRfTropGrande);
    std::string bytes(static_cast<std::size_t>(first.size), '\0');
    bool lu = false;
    {
        RfDescripteur fd(rfOuvrir(path));
        if (fd.get() < 0) throw std::runtime_error(kRfInaccessible);
        struct ::stat st {};
        // The path is opened a second time and may lead elsewhere by now, so device, inode and
        // size must match the first pass before anything is read into a buffer of that size.
        if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<int64_t>(st.st_dev) == first.device &&
            static_cast<uint64_t>(st.st_ino) == first.inode && static_cast<int64_t>(st.st_size) == first.size) {
            lu = resources::readExactlyToEnd(fd.get(), bytes.data(), bytes.size());
        }
    }
    if (!lu || resources::sha256(bytes) != first.sha256) throw std::runtime_error(kRfLecture);
    FileIdentity again;
    try {
        again = fileIdentity(path);
    } catch (const std::runtime_error&) {
        // The file was readable a moment ago, so any failure here is reported as a change during
        // the read.
        throw std::runtime_error(kRfLecture);
    }
    if (!(again == first)) throw std::runtime_error(kRfLecture);
    return bytes;
}

// Syncing a file does not by itself make its name durable; the folder entry needs its own fsync
// after a file is created or renamed in it.
bool syncFolder(const fs::path& folder, std::string* error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        setRecoveryError(error, "Dossier de ressources inaccessible");
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) setRecoveryError(error, "Synchronisation du dossier de ressources impossible");
    return ok;
}

// SQLite would take a journal or WAL found beside the database into account when opening it, so
// the catalogue file alone would no longer determine the content.
void checkNoCompanionFiles(const std::string& catalogPath) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        struct ::stat st {};
        const std::string companion = catalogPath + suffix;
        // lstat also sees a dangling link. An error other than ENOENT, such as a refused access,
        // proves nothing about absence and therefore throws too.
        if (::lstat(companion.c_str(), &st) == 0 || errno != ENOENT) throw std::runtime_error(kRfCompagnon);
    }
}

void checkNoCompanionFiles(const fs::path& catalogPath) { checkNoCompanionFiles(catalogPath.string()); }

// On failure *out is left untouched. A link to a folder is refused, because lstat describes the
// link itself.
bool directoryIdentity(const fs::path& path, DirectoryIdentity* out) {
    struct ::stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (out) *out = {static_cast<int64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

// Device and inode tell whether the folder was replaced by another of the same name; changes to
// its contents do not matter here.
bool sameDirectory(const fs::path& path, const DirectoryIdentity& recorded) {
    DirectoryIdentity now;
    return directoryIdentity(path, &now) && now.device == recorded.device && now.inode == recorded.inode;
}

bool cannotHoldReferences(const std::string& text) {
    for (const char* needle : {"\\u", "profilLook", "dcp", "clut", "path", "carte", "Path"})
        if (text.find(needle) != std::string::npos) return false;
    return true;
}

nlohmann::json parseRecoveryJson(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text);
    if (!engine::jsonProfondeurAuPlus(j)) throw std::runtime_error("Texte JSON de récupération trop imbriqué");
    return j;
}

void setRecoveryError(std::string* error, const std::string& message) {
    if (error) *error = resources::diagnostic(message);
}

// The process id separates running processes and the shared counter separates folders within one,
// so a taken name is normally a folder left behind; it is never reused, and the next number is
// tried.
PrivateWorkFolder::PrivateWorkFolder(const char* prefix, std::atomic<uint64_t>& counter, const char* createFailed,
                                     const char* protectFailed) {
    const fs::path temp = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const uint64_t n = counter.fetch_add(1);
        const fs::path candidate = temp / (std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(n));
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            path_ = candidate;
            break;
        }
        struct ::stat st {};
        // errno is tested first, before lstat can overwrite it. A name held by something other
        // than a folder stops the search at once.
        if (errno != EEXIST || ::lstat(candidate.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw std::runtime_error(createFailed);
    }
    if (path_.empty()) throw std::runtime_error(protectFailed);
    // The destructor does not run when a constructor throws, so the new folder has to be removed
    // here.
    if (::chmod(path_.c_str(), 0700) != 0) {
        std::error_code ec;
        fs::remove_all(path_, ec);
        throw std::runtime_error(protectFailed);
    }
}

PrivateWorkFolder::~PrivateWorkFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor; what could
    // not be removed stays in the temporary folder.
    if (!path_.empty()) fs::remove_all(path_, ec);
}

}  // namespace vantorel::lrcat
