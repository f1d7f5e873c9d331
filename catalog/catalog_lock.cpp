#include "catalog/catalog_lock.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::detail {

namespace {

// Attempts at a lock held for an instant by a reader's probe.
constexpr int kLockAttempts = 5;
constexpr auto kLockPause = std::chrono::milliseconds(20);

using LockKey = std::pair<dev_t, ino_t>;

}  // namespace

class CatalogLock {
public:
    CatalogLock() = default;
    CatalogLock(int fd, std::string path, LockKey key) : fd_(fd), path_(std::move(path)), key_(key) {}
    ~CatalogLock();
    CatalogLock(const CatalogLock&) = delete;
    CatalogLock& operator=(const CatalogLock&) = delete;
    // The process that took it: a child made by fork alone shares no hold.
    pid_t owner() const { return pid_; }

private:
    int fd_ = -1;
    std::string path_;
    LockKey key_{};
    pid_t pid_ = ::getpid();
};

namespace {

// This process's holds, by lock file. flock belongs to one open file
// description, so a second open of the same lock file by this process would
// conflict with the first: every connection of the process shares one hold.
struct LockHolds {
    std::mutex mutex;
    std::map<LockKey, std::weak_ptr<CatalogLock>> holds;
};

LockHolds& lockHolds() {
    static LockHolds* h = new LockHolds;  // never destroyed: holds may end during exit
    return *h;
}

std::string lockHolderText(int fd) {
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while (text.size() < 1024 && (n = ::pread(fd, buffer, sizeof buffer, off_t(text.size()))) > 0)
        text.append(buffer, std::size_t(n));
    std::string pid, host;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.rfind("pid ", 0) == 0) pid = line.substr(4);
        if (line.rfind("hote ", 0) == 0) host = line.substr(5);
        start = end + 1;
    }
    if (pid.empty()) return {};
    return " (processus " + pid + (host.empty() ? std::string() : " sur " + host) + ")";
}

std::string lockHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

void lockWriteHolder(int fd) {
    const std::string text = "pid " + std::to_string(::getpid()) + "\nhote " + lockHostName() + "\n";
    if (::ftruncate(fd, 0) != 0) return;
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
}

bool lockSameEntry(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

CatalogLock::~CatalogLock() {
    if (fd_ < 0) return;
    LockHolds& h = lockHolds();
    std::lock_guard<std::mutex> guard(h.mutex);
    const auto it = h.holds.find(key_);
    if (it != h.holds.end() && it->second.expired()) h.holds.erase(it);
    // Removed while still held, so that a process waiting on this file sees
    // it gone once it gets the lock, and tries again on a new one.
    struct ::stat named {};
    if (pid_ == ::getpid() && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == key_.first &&
        named.st_ino == key_.second)
        ::unlink(path_.c_str());
    ::close(fd_);
}

std::string catalogLockPath(const std::string& catalogPath) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::weakly_canonical(catalogPath, ec);
    return (ec || real.empty() ? catalogPath : real.string()) + ".lock";
}

std::shared_ptr<CatalogLock> takeCatalogLock(const std::string& catalogPath, std::string* error) {
    const std::string path = catalogLockPath(catalogPath);
    LockHolds& h = lockHolds();
    std::unique_lock<std::mutex> guard(h.mutex);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        bool writable = true;
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            writable = false;
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd < 0) return std::make_shared<CatalogLock>();
        struct ::stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return std::make_shared<CatalogLock>();
        }
        const LockKey key{opened.st_dev, opened.st_ino};
        if (const auto it = h.holds.find(key); it != h.holds.end()) {
            if (std::shared_ptr<CatalogLock> held = it->second.lock(); held && held->owner() == ::getpid()) {
                ::close(fd);
                return held;
            }
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct ::stat named {};
            if (::lstat(path.c_str(), &named) != 0 || !lockSameEntry(opened, named)) {
                // Let go and removed by its holder between our open and lock.
                ::close(fd);
                continue;
            }
            if (writable) lockWriteHolder(fd);
            auto hold = std::make_shared<CatalogLock>(fd, path, key);
            h.holds[key] = hold;
            return hold;
        }
        const int why = errno;
        if (why != EWOULDBLOCK && why != EINTR) {
            ::close(fd);
            return std::make_shared<CatalogLock>();
        }
        if (attempt + 1 == kLockAttempts) {
            if (error)
                *error = "le catalogue « " + catalogPath +
                         " » est déjà ouvert par une autre instance d'Ardelune Studio" + lockHolderText(fd) +
                         "\u00A0; fermez-la avant de l'ouvrir ici";
            ::close(fd);
            return nullptr;
        }
        ::close(fd);
        // Not under the holds' lock: a hold of this process may be ending.
        guard.unlock();
        std::this_thread::sleep_for(kLockPause);
        guard.lock();
    }
    return std::make_shared<CatalogLock>();
}

bool catalogWriterAlive(const std::string& catalogPath) {
    const std::string path = catalogLockPath(catalogPath);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // A writer's exclusive hold refuses a shared one, this process's own too.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace vantorel::detail
