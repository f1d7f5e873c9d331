#include "catalog/quick_fingerprint.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace vantorel::catalog_empreinte {

namespace {

constexpr int64_t kQuickWhole = 262144;  // files up to this size are hashed whole
constexpr int64_t kQuickPiece = 131072;  // else the first and last piece of this size

struct QuickEvpFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Reads exactly n bytes at offset; false on an error or an early end.
bool quickReadAt(int fd, unsigned char* buf, std::size_t n, int64_t offset) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, off_t(offset) + off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += std::size_t(r);
    }
    return true;
}

std::string quickDigest(int fd) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return {};
    const int64_t size = int64_t(end);

    std::unique_ptr<EVP_MD_CTX, QuickEvpFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    unsigned char sizeBytes[8];
    for (int i = 0; i < 8; ++i) sizeBytes[i] = uint8_t(uint64_t(size) >> (8 * i));
    if (EVP_DigestUpdate(ctx.get(), sizeBytes, 8) != 1) return {};

    std::vector<unsigned char> buf(std::size_t(size <= kQuickWhole ? size : kQuickPiece));
    auto feed = [&](int64_t offset, std::size_t n) {
        return n == 0 || (quickReadAt(fd, buf.data(), n, offset) &&
                          EVP_DigestUpdate(ctx.get(), buf.data(), n) == 1);
    };
    if (size <= kQuickWhole) {
        if (!feed(0, std::size_t(size))) return {};
    } else if (!feed(0, std::size_t(kQuickPiece)) || !feed(size - kQuickPiece, std::size_t(kQuickPiece))) {
        return {};
    }

    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1 || len != 32) return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "q1:";
    for (unsigned i = 0; i < len; ++i) {
        out += digits[md[i] >> 4];
        out += digits[md[i] & 0x0f];
    }
    return out;
}

}  // namespace

std::string empreinteRapide(const std::string& path) {
    if (path.empty()) return {};
    // Non-blocking and regular files only: a FIFO without a writer would hold
    // the caller in open(), a device in read().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    struct ::stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    std::string out = quickDigest(fd);
    ::close(fd);
    return out;
}

std::string empreinteRapideSiLocale(const std::string& path) {
    if (path.empty()) return {};
    struct ::stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // A file whose blocks are not all allocated (a cloud placeholder) would be
    // downloaded by reading it.
    if (st.st_size < 1 || int64_t(st.st_blocks) * 512 >= int64_t(st.st_size)) return empreinteRapide(path);
    return {};
}

bool estEmpreinteRapide(const std::string& text) {
    if (text.size() != 67 || text.compare(0, 3, "q1:") != 0) return false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace vantorel::catalog_empreinte
