/*
 * Fills a newly created target from a regular source file, sharing blocks through FICLONE or else
 * copying bytes. In the byte copy, one loop reads a piece, publishes it to TemoinCopie and writes
 * it, while the observer's thread looks at the same buffer. A ring of slots and two counters under
 * one mutex link the two threads, and the copying side waits when the ring is full. Each later
 * step runs only if the ones before succeeded, so the first error is the one reported.
 */
#include "platform/clone_exclusive.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vantorel::platform {

namespace {

constexpr std::size_t kCaseCopie = std::size_t(1) << 20;
constexpr std::size_t kCasesCopie = 4;
// Writeback of the target is started every this many bytes, so the final
// fsync finds most of the file already on its way to the disk.
constexpr off_t kFenetreEcriture = off_t(8) << 20;

bool echecClone(std::string* error, const char* what, int err) {
    if (error) *error = std::string(what) + " : " + std::strerror(err);
    return false;
}

class DescripteurClone {
public:
    explicit DescripteurClone(int fd) : fd_(fd) {}
    ~DescripteurClone() {
        if (fd_ >= 0) ::close(fd_);
    }
    DescripteurClone(const DescripteurClone&) = delete;
    DescripteurClone& operator=(const DescripteurClone&) = delete;
    int get() const { return fd_; }
    // Closes early so the caller can see a close error; fd_ becomes -1 even on failure, so the
    // destructor cannot close the same number again.
    int fermer() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

ssize_t lireClone(int fd, char* buf, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

bool ecrireClone(int fd, const char* data, std::size_t n, int* err) {
    for (std::size_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return (*err = errno), false;
        // A write that makes no progress becomes EIO, as retrying it could loop forever.
        if (w == 0) return (*err = EIO), false;
        done += std::size_t(w);
    }
    return true;
}

// The pieces read go to the observer's thread while this one writes them;
// a slot is read into again only once the observer has seen it.
class TemoinCopie {
public:
    explicit TemoinCopie(const CopyObserver& observer)
        : observer_(observer), cases_(observer ? kCasesCopie : 1, std::vector<char>(kCaseCopie)) {
        // Started in the constructor body, once every member the thread uses is initialised.
        if (observer_) fil_ = std::thread([this] { boucle(); });
    }
    ~TemoinCopie() { terminer(); }
    TemoinCopie(const TemoinCopie&) = delete;
    TemoinCopie& operator=(const TemoinCopie&) = delete;

    // The slot for the next piece, once free.
    std::vector<char>& prochaineCase() {
        if (observer_) {
            std::unique_lock<std::mutex> l(m_);
            // Full at four unseen pieces: with publiees_ 6 and vues_ 2 the copying side waits; at
            // vues_ 3, slot 6 % 4 = 2 is free again.
            libre_.wait(l, [&] { return publiees_ - vues_ < kCasesCopie; });
        }
        return cases_[publiees_ % cases_.size()];
    }
    void publier(std::size_t n) {
        if (!observer_) return;
        {
            std::lock_guard<std::mutex> l(m_);
            tailles_[publiees_ % kCasesCopie] = n;
            ++publiees_;
        }
        pret_.notify_one();
    }
    void terminer() {
        if (!fil_.joinable()) return;
        {
            std::lock_guard<std::mutex> l(m_);
            fin_ = true;
        }
        pret_.notify_one();
        fil_.join();
    }

private:
    void boucle() {
        for (;;) {
            const char* data = nullptr;
            std::size_t n = 0;
            {
                std::unique_lock<std::mutex> l(m_);
                pret_.wait(l, [&] { return vues_ < publiees_ || fin_; });
                // fin_ alone does not end the loop: pieces already published are still shown
                // first, so terminer returns only after the observer has seen them.
                if (vues_ == publiees_) return;
                data = cases_[vues_ % kCasesCopie].data();
                n = tailles_[vues_ % kCasesCopie];
            }
            // Called without the lock so the copy can go on; vues_ moves only afterwards, which
            // keeps the slot from being overwritten meanwhile.
            observer_(data, n);
            {
                std::lock_guard<std::mutex> l(m_);
                ++vues_;
            }
            libre_.notify_one();
        }
    }

    const CopyObserver& observer_;
    std::vector<std::vector<char>> cases_;
    std::size_t tailles_[kCasesCopie] = {};
    std::mutex m_;
    std::condition_variable pret_, libre_;
    uint64_t publiees_ = 0, vues_ = 0;
    bool fin_ = false;
    std::thread fil_;
};

bool copieOctetsClone(int in, int out, const CopyObserver& observer, int* err) {
    TemoinCopie temoin(observer);
    off_t ecrits = 0, lances = 0;
    for (;;) {
        std::vector<char>& c = temoin.prochaineCase();
        const ssize_t r = lireClone(in, c.data(), c.size());
        if (r < 0) return (*err = errno), false;
        if (r == 0) return true;
        temoin.publier(std::size_t(r));
        if (!ecrireClone(out, c.data(), std::size_t(r), err)) return false;
        ecrits += r;
        // With full 1 MiB pieces this first holds after the eighth: writeback of the range from 0
        // to 8 MiB is started and lances moves to 8 MiB.
        if (ecrits - lances >= kFenetreEcriture) {
            // Only a hint: the fsync at the end reports any failure.
            (void)::sync_file_range(out, lances, ecrits - lances, SYNC_FILE_RANGE_WRITE);
            lances = ecrits;
        }
    }
}

}  // namespace

bool cloneOrCopyExclusive(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string* error, const CopyObserver& observer, CopyReport* report) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
    // refuses it before any target is created.
    DescripteurClone in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) return echecClone(error, "source illisible", errno);
    CopyReport local;
    CopyReport& r = report ? *report : local;
    r = CopyReport{};
    if (::fstat(in.get(), &r.sourceBefore) != 0) return echecClone(error, "source illisible", errno);
    if (!S_ISREG(r.sourceBefore.st_mode)) return echecClone(error, "source illisible", EINVAL);
    DescripteurClone out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return echecClone(error, "copie exclusive impossible", errno);

    int err = 0;
    bool ok = ::ioctl(out.get(), FICLONE, in.get()) == 0;
    // Any FICLONE error leads to the byte copy, and both descriptors are still at offset 0.
    if (!ok) {
        r.byteCopy = true;
        ok = copieOctetsClone(in.get(), out.get(), observer, &err);
    }
    if (ok && ::fstat(in.get(), &r.sourceAfter) != 0) ok = false, err = errno;
    if (ok && ::fsync(out.get()) != 0) ok = false, err = errno;
    if (ok && ::fstat(out.get(), &r.target) != 0) ok = false, err = errno;
    if (ok && out.fermer() != 0) ok = false, err = errno;
    // Reached only after O_EXCL created the target, so an existing file that made the open fail is
    // not unlinked.
    if (!ok) {
        ::unlink(target.c_str());
        return echecClone(error, "copie exclusive impossible", err ? err : EIO);
    }
    return true;
}

}  // namespace vantorel::platform
