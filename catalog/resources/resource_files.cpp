/*
 * Reads, hashes and writes resource files, refusing those whose status changes during the work.
 * The read side opens the path, takes the status, consumes the bytes, then compares the status of
 * both descriptor and path with the first one; readStable keeps the bytes, while fingerprint only
 * hashes them. readRelative puts a check of the path text and a walk for links in front of that.
 * Reading reports failure by throwing std::runtime_error, whereas writing returns false and fills
 * an optional message.
 */
#include "catalog/resources/resource_files.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <QCoreApplication>
#include <QString>

namespace vantorel::resources {

namespace {

// The read functions throw these texts untranslated; messages given to resFail go through
// diagnostic.
constexpr const char* kResAbsentOuLien = "Ressource absente ou lien refusé";
constexpr const char* kResInstable = "Ressource irrégulière, trop grande ou modifiée pendant sa lecture";
constexpr std::size_t kResHashPiece = std::size_t(1) << 20;  // SHA-256 fed in 1 MiB pieces
constexpr std::size_t kResFingerprintPiece = 65536;

bool resFail(std::string* error, const char* message) {
    if (error) *error = diagnostic(message);
    return false;
}

// Closes a descriptor on every path out of a scope; close() of a file that
// was written is checked separately where it matters.
class ResFd {
public:
    explicit ResFd(int fd) : fd_(fd) {}
    ~ResFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Two owners of one descriptor would close its number twice, and the second close could hit a
    // file opened in between.
    ResFd(const ResFd&) = delete;
    ResFd& operator=(const ResFd&) = delete;
    int get() const { return fd_; }
    // Gives up ownership: the destructor then sees -1 and does nothing. writeExclusive needs this
    // to close the file itself and look at the result.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The change time is compared as well because a program can set the modification time back after
// writing. As a consequence, a mere change of permissions during a read also counts as a change.
bool resSameStatus(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens without following a last-component link and without blocking on a
// pipe, then takes the status that the identity is built from.
int resOpenRegular(const std::filesystem::path& path, struct ::stat* s1) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(kResAbsentOuLien);
    // fstat describes the file actually opened, whatever the path leads to by now. No ResFd owns
    // the descriptor yet, so it is closed by hand before the throw.
    if (::fstat(fd, s1) != 0 || !S_ISREG(s1->st_mode) || s1->st_size < 0) {
        ::close(fd);
        throw std::runtime_error(kResInstable);
    }
    return fd;
}

// The open file and then the name must still show the status taken before
// reading: same device, inode, size and times.
void resRequireUnchanged(int fd, const std::filesystem::path& path, const struct ::stat& s1) {
    struct ::stat s2 {};
    struct ::stat s3 {};
    if (::fstat(fd, &s2) != 0 || !resSameStatus(s1, s2)) throw std::runtime_error(kResInstable);
    // lstat reports a link itself and not its target, so a path replaced by a link to the very
    // same file is refused too.
    if (::lstat(path.c_str(), &s3) != 0 || !resSameStatus(s2, s3)) throw std::runtime_error(kResInstable);
}

StableFile resResult(const struct ::stat& s1) {
    StableFile out;
    out.identity = stableIdentity(s1);
    out.device = static_cast<int64_t>(s1.st_dev);
    out.inode = static_cast<uint64_t>(s1.st_ino);
    out.size = static_cast<int64_t>(s1.st_size);
    return out;
}

}  // namespace

// The source text is the lookup key, so rewording a message detaches it from its existing
// translation.
std::string diagnostic(const std::string& message) {
    return QCoreApplication::translate("CatalogResources", message.c_str(), nullptr, -1).toStdString();
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
    // A destructor does not run when its constructor throws, so the context is freed here.
    // EVP_MD_CTX_free accepts null, which covers a failed allocation.
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("SHA-256 indisponible");
    }
}

Sha256Stream::~Sha256Stream() { EVP_MD_CTX_free(ctx_); }

void Sha256Stream::update(const char* data, std::size_t n) {
    while (n > 0) {
        const std::size_t piece = n < kResHashPiece ? n : kResHashPiece;
        if (EVP_DigestUpdate(ctx_, data, piece) != 1) throw std::runtime_error("SHA-256 indisponible");
        data += piece;
        n -= piece;
    }
}

std::string Sha256Stream::hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_, md, &len) != 1 || len != 32) throw std::runtime_error("SHA-256 indisponible");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(64, '0');
    for (unsigned i = 0; i < 32; ++i) {
        // High nibble first: byte 0x3c becomes '3' then 'c'.
        out[2 * i] = digits[md[i] >> 4];
        out[2 * i + 1] = digits[md[i] & 0x0f];
    }
    return out;
}

std::string sha256(const std::string& bytes) {
    Sha256Stream h;
    h.update(bytes.data(), bytes.size());
    return h.hex();
}

ssize_t readRetrying(int fd, char* buf, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, buf, n);
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

bool readExactlyToEnd(int fd, char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = readRetrying(fd, buf + got, n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    // One more read must report the end of the file; a file that has grown yields a byte here and
    // is refused. With n = 0 this is the only read made.
    char extra = 0;
    return readRetrying(fd, &extra, 1) == 0;
}

std::string fnv64(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Without the cast, a signed char such as 0xE9 would be sign-extended and flip the upper
        // 56 bits of h as well.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    // Sixteen digits and the terminator. Zero padding keeps the length constant for small hash
    // values.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The device number is printed whole: Linux dev_t is 64 bits wide and a
// narrowed value could make two volumes look alike.
std::string stableIdentity(const struct ::stat& st) {
    // Seven numbers of at most 20 characters, six colons and the terminator need 147 bytes, so
    // nothing is cut off.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%" PRId64 ":%" PRIu64 ":%" PRId64 ":%" PRId64 ":%" PRId64 ":%" PRId64
                  ":%" PRId64,
                  static_cast<int64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                  static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
                  static_cast<int64_t>(st.st_ctim.tv_nsec));
    return buf;
}

StableFile readStable(const std::filesystem::path& path, uint64_t maxBytes) {
    struct ::stat s1 {};
    ResFd fd(resOpenRegular(path, &s1));
    // Tested before the allocation, so maxBytes also bounds the memory used. The cast is sound
    // because resOpenRegular refuses negative sizes.
    if (static_cast<uint64_t>(s1.st_size) > maxBytes) throw std::runtime_error(kResInstable);

    std::string bytes(static_cast<std::size_t>(s1.st_size), '\0');
    if (!readExactlyToEnd(fd.get(), bytes.data(), bytes.size())) throw std::runtime_error(kResInstable);
    resRequireUnchanged(fd.get(), path, s1);

    StableFile out = resResult(s1);
    out.sha256 = sha256(bytes);
    out.bytes = std::move(bytes);
    return out;
}

StableFile fingerprint(const std::filesystem::path& path) {
    struct ::stat s1 {};
    ResFd fd(resOpenRegular(path, &s1));
    Sha256Stream h;
    // A fixed buffer keeps memory use independent of the file size, which has no limit here.
    std::string buf(kResFingerprintPiece, '\0');
    uint64_t total = 0;
    for (;;) {
        const ssize_t r = readRetrying(fd.get(), buf.data(), buf.size());
        if (r < 0) throw std::runtime_error(kResInstable);
        if (r == 0) break;
        h.update(buf.data(), static_cast<std::size_t>(r));
        total += static_cast<uint64_t>(r);
    }
    // A file that shrank or grew while being read gives a total other than the size taken at the
    // start.
    if (total != static_cast<uint64_t>(s1.st_size)) throw std::runtime_error(kResInstable);
    resRequireUnchanged(fd.get(), path, s1);

    StableFile out = resResult(s1);
    out.sha256 = h.hex();
    return out;
}

bool isSafeRelativePath(const std::filesystem::path& p) {
    if (p.empty() || p.has_root_directory() || p.has_root_name()) return false;
    // Compared as text: path equality treats "a//b" and "a/b" as the same.
    if (p.native() != p.lexically_normal().native()) return false;
    // Still needed after the comparison above: "a/../b" normalises to "b" and is already refused,
    // but "../x" and "." are their own normal forms.
    for (const auto& part : p) {
        if (part == "." || part == "..") return false;
    }
    return true;
}

void requireNoLinks(const std::filesystem::path& root, const std::filesystem::path& relative) {
    std::filesystem::path at = root;
    for (const auto& part : relative) {
        // For "a/b" this examines root/a, then root/a/b. The folders in between matter because
        // O_NOFOLLOW in the later open covers the last component only.
        at /= part;
        struct ::stat st {};
        if (::lstat(at.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
            throw std::runtime_error("Lien ou ressource restaurée absente");
    }
}

StableFile readRelative(const std::filesystem::path& root, const std::filesystem::path& relative,
                        uint64_t maxBytes) {
    // The text is checked first, so the walk below never meets a ".." that would climb out of
    // root.
    if (!isSafeRelativePath(relative)) throw std::runtime_error("Chemin relatif de ressource invalide");
    requireNoLinks(root, relative);
    return readStable(root / relative, maxBytes);
}

bool writeExclusive(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
    std::error_code ec;
    // Made absolute so that a bare file name still has a parent folder to open.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return resFail(error, "Dossier de ressources inaccessible");
    const std::filesystem::path folder = absolute.parent_path();
    const std::filesystem::path name = path.filename();

    ResFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return resFail(error, "Dossier de ressources inaccessible");
    struct ::stat d {};
    if (::fstat(dir.get(), &d) != 0) return resFail(error, "Création exclusive de ressource impossible");
    // Creating relative to the open descriptor puts the file in the folder examined above, even if
    // its path is renamed meanwhile. O_EXCL makes an existing name fail, so nothing is
    // overwritten.
    ResFd file(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return resFail(error, "Création exclusive de ressource impossible");

    bool ok = true;
    struct ::stat f {};
    if (::fstat(file.get(), &f) != 0) ok = false;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than offered, so done advances by the count returned. A
        // result of zero counts as failure, which keeps the loop from spinning.
        const ssize_t w = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<std::size_t>(w);
    }
    if (ok && ::fsync(file.get()) != 0) ok = false;
    if (ok) {
        // The name must still lead to the file written, and the folder path
        // to the folder it was written in.
        struct ::stat named {};
        struct ::stat folderNow {};
        if (::fstatat(dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != f.st_dev || named.st_ino != f.st_ino)
            ok = false;
        else if (::lstat(folder.c_str(), &folderNow) != 0 || folderNow.st_dev != d.st_dev ||
                 folderNow.st_ino != d.st_ino)
            ok = false;
    }
    // The result counts because a file system may report a delayed write error at close.
    if (::close(file.release()) != 0) ok = false;
    // The new name is stored in the folder, so syncing the file alone would not ensure that the
    // entry survives a crash.
    if (::fsync(dir.get()) != 0) ok = false;
    if (!ok) return resFail(error, "Écriture ou synchronisation de ressource impossible");
    return true;
}

// Makes a folder's entries durable, not the contents of the files in it. O_DIRECTORY makes the
// open fail on anything else.
bool syncDirectory(const std::filesystem::path& folder, std::string* error) {
    ResFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return resFail(error, "Dossier de ressources inaccessible");
    if (::fsync(dir.get()) != 0) return resFail(error, "Synchronisation du dossier de ressources impossible");
    return true;
}

}  // namespace vantorel::resources
