#include "platform/clone_exclusive.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::platform {

namespace {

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
    int fermer() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

bool copieOctetsClone(int in, int out, int* err) {
    std::vector<char> buf(std::size_t(1) << 20);
    for (;;) {
        const ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return (*err = errno), false;
        if (r == 0) return true;
        for (ssize_t done = 0; done < r;) {
            const ssize_t w = ::write(out, buf.data() + done, std::size_t(r - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return (*err = errno), false;
            done += w;
        }
    }
}

}  // namespace

bool cloneOrCopyExclusive(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::string* error) {
    DescripteurClone in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0) return echecClone(error, "source illisible", errno);
    struct ::stat st {};
    if (::fstat(in.get(), &st) != 0) return echecClone(error, "source illisible", errno);
    if (!S_ISREG(st.st_mode)) return echecClone(error, "source illisible", EINVAL);
    DescripteurClone out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return echecClone(error, "copie exclusive impossible", errno);

    int err = 0;
    bool ok = ::ioctl(out.get(), FICLONE, in.get()) == 0;
    if (!ok) ok = copieOctetsClone(in.get(), out.get(), &err);
    if (ok && ::fsync(out.get()) != 0) ok = false, err = errno;
    if (ok && out.fermer() != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(target.c_str());
        return echecClone(error, "copie exclusive impossible", err ? err : EIO);
    }
    return true;
}

}  // namespace vantorel::platform
