/*
 * Replaces files so that a reader finds either the old content or the complete new one, and turns
 * GPS coordinates and rationals into numbers and back. writeFileAtomic drives the first half: it
 * sweeps the folder for leftovers, fills a temporary beside the target, flushes it, renames it and
 * flushes the folder, in that order. readSidecar and writeSidecar only forward to the metadata
 * backend. The set of folders already swept is shared by all threads and guarded by a mutex.
 * Coordinates and rationals are both parsed through parseUnsignedDecimal, which accepts no sign.
 */
#include "metadata/sidecar.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "metadata/metadata_backend.h"

namespace vantorel::metadata {

namespace {

constexpr std::string_view kPacketHeader = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
constexpr std::string_view kPacketTrailer = "\n<?xpacket end=\"w\"?>\n";
// The lengths are part of the file layout, so an accidental edit of these texts stops the build.
static_assert(kPacketHeader.size() == 54 && kPacketTrailer.size() == 21);
static_assert(kEmptyXmpDocument.size() == 170);

// Always returns false, so a caller can set the message and leave in one return statement; error
// may be null.
bool sidecarFail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Eight letters or digits for a temporary name no other writer can guess.
std::string temporaryNameSuffix() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A short read counts as a failure too: the fallback then overwrites all eight bytes.
    unsigned char raw[8];
    if (::getrandom(raw, sizeof raw, 0) != ssize_t(sizeof raw)) {
        // Without the kernel's generator: time, process and a counter still
        // differ between concurrent writers; O_EXCL settles any collision.
        static std::atomic<std::uint64_t> counter{0};
        std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          (std::uint64_t(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9e3779b97f4a7c15ULL);
        // Each round multiplies x, which carries its low bits upwards, and keeps the top byte,
        // where most of them have mixed.
        for (unsigned char& c : raw) {
            x ^= x >> 29;
            x *= 0xbf58476d1ce4e5b9ULL;
            c = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s;
    // sizeof counts the terminating null, hence the minus 1, leaving 62 characters. Byte 200 gives
    // index 14, the letter o.
    for (unsigned char c : raw) s += kAlphabet[c % (sizeof kAlphabet - 1)];
    return s;
}

// write may take fewer bytes than asked, so the loop advances by what was taken until nothing is
// left. On false, part of the bytes may already be in the file.
bool writeAllBytes(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // Interrupted by a signal before any byte was taken: the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// Flushes the folder entry of a renamed file. Best effort: some file
// systems refuse fsync on a folder, and the file itself is already replaced.
void syncParentFolder(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part; its folder is the current one.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

constexpr std::string_view kTemporaryExtension = ".iiotmp";
// Must equal the number of bytes drawn in temporaryNameSuffix, or the sweep no longer recognises
// the names written here.
constexpr std::size_t kTemporarySuffixLength = 8;

// "<file>.<8 letters or digits>.iiotmp", as writeFileAtomic names them.
bool isSidecarTemporaryName(std::string_view name) {
    // Dot, suffix and extension make 1 + 8 + 7 = 16 characters. The name must be longer, so at
    // least one character of the original file name precedes them.
    const std::size_t tail = 1 + kTemporarySuffixLength + kTemporaryExtension.size();
    if (name.size() <= tail || name.substr(name.size() - kTemporaryExtension.size()) != kTemporaryExtension)
        return false;
    const std::string_view random = name.substr(name.size() - tail + 1, kTemporarySuffixLength);
    if (name[name.size() - tail] != '.') return false;
    for (const char c : random)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

constexpr std::int64_t kStaleTemporarySeconds = 3600;

// Sweeps the folder of `path` for stale temporaries the first time this
// process writes there: one listing per folder and run, whatever the
// number of sidecars written in it.
void sweepFolderOnce(const std::string& path) {
    // Normalising lets "a/./b/x.xmp" and "a/b/x.xmp" share one entry. It works on the text alone
    // and does not resolve links.
    std::string folder = std::filesystem::path(path).parent_path().lexically_normal().string();
    if (folder.empty()) folder = ".";
    static std::mutex mutex;
    static std::unordered_set<std::string> swept;
    {
        // The lock covers the set only, so a slow listing does not hold up writers in other
        // folders. The folder is marked before its sweep, so a sweep that fails is not repeated in
        // this run.
        std::lock_guard lock(mutex);
        if (!swept.insert(folder).second) return;
    }
    removeStaleSidecarTemporaries(folder, kStaleTemporarySeconds);
}

}  // namespace

int removeStaleSidecarTemporaries(const std::string& folder, std::int64_t ageSeconds) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    // On success the stream owns fd, which stays usable for the calls relative to the folder
    // below; on failure it must still be closed here.
    DIR* list = ::fdopendir(fd);
    if (list == nullptr) {
        ::close(fd);
        return 0;
    }
    // With an age of 3600 and a clock at 10000 the limit is 6400: a file changed at 6400 is
    // removed, one changed at 6401 stays.
    const std::time_t limit = std::time(nullptr) - std::time_t(ageSeconds);
    int removed = 0;
    while (const dirent* e = ::readdir(list)) {
        if (!isSidecarTemporaryName(e->d_name)) continue;
        struct stat st {};
        // The entry itself: a link or anything but a plain file is not ours.
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (st.st_mtim.tv_sec > limit) continue;  // maybe another writer's, in progress
        if (::unlinkat(fd, e->d_name, 0) == 0) ++removed;
    }
    ::closedir(list);  // closes fd too
    return removed;
}

std::string sidecarPathFor(const std::string& imagePath) {
    std::filesystem::path p(imagePath);
    // Only the last extension goes: "a/IMG.01.NEF" becomes "a/IMG.01.xmp". A name without one
    // simply gains ".xmp".
    p.replace_extension(".xmp");
    return p.string();
}

std::optional<XmpData> readSidecar(const std::string& sidecarPath, std::string* error) {
    return metadataBackend()->readSidecar(sidecarPath, error);
}

bool writeSidecar(const std::string& sidecarPath, const XmpData& data, std::string* error) {
    return metadataBackend()->writeSidecar(sidecarPath, data, error);
}

std::string wrapXmpPacket(const std::string& xmpText) {
    std::string out;
    out.reserve(kPacketHeader.size() + xmpText.size() + kPacketTrailer.size());
    out.append(kPacketHeader).append(xmpText).append(kPacketTrailer);
    return out;
}

bool writeFileAtomic(const std::string& path, const std::string& bytes, std::string* error) {
    struct stat existing {};
    // Looked up before the write because the old mode is gone after the rename. A missing target
    // just means there are no bits to copy.
    const bool replacing = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    // A fresh name each time, created exclusively and never through a link:
    // a file or link planted beside the sidecar cannot redirect the write,
    // and two writers never share a temporary.
    sweepFolderOnce(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 32 && fd < 0; ++attempt) {
        // The temporary sits in the target's own folder because rename cannot cross file systems.
        temporary = path + "." + temporaryNameSuffix() + std::string(kTemporaryExtension);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another draw; a missing folder or a refused
        // permission would fail the same way 32 times.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return sidecarFail(error, "ecriture du sidecar impossible (" + path + ")");

    bool written = writeAllBytes(fd, bytes);
    // The replaced file's permission bits; failure to set them (file systems
    // without modes) does not stop the write.
    if (written && replacing) (void)::fchmod(fd, existing.st_mode & 07777);
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (written && ::fsync(fd) != 0) written = false;
    // Closed even after a failed write, so the descriptor is not leaked; some file systems report
    // a write error only here.
    if (::close(fd) != 0) written = false;
    if (!written) {
        ::unlink(temporary.c_str());
        return sidecarFail(error, "ecriture du sidecar interrompue (" + path + ")");
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept before the unlink, which may overwrite errno.
        const int code = errno;
        ::unlink(temporary.c_str());
        return sidecarFail(error, "remplacement du sidecar impossible (" + path + ") : " +
                                      std::system_category().message(code));
    }
    syncParentFolder(path);
    return true;
}

// Gives an empty string for infinities and NaN. The sign goes into the letter alone, and zero
// counts as N or E.
std::string formatXmpGpsCoordinate(double degrees, bool isLatitude) {
    if (!std::isfinite(degrees)) return {};
    const char hemisphere = isLatitude ? (degrees < 0 ? 'S' : 'N') : (degrees < 0 ? 'W' : 'E');
    const double m = std::fabs(degrees);
    double d = std::trunc(m);
    // For 48.8566, d is 48 and t is 51396000, which prints as "48,51.396000N". Rounding to whole
    // millionths before splitting keeps minutes and decimals consistent.
    const long long t = std::llround((m - d) * 60 * 1000000);  // minutes in millionths
    long long minutes = t / 1000000;
    // Rounding can reach a full 60 minutes: 10.99999999999 gives t = 60000000, which must become
    // 11 degrees and 0 minutes.
    if (t >= 60000000) {
        d += 1;
        minutes -= 60;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0f,%lld.%06lld%c", d, minutes, t % 1000000, hemisphere);
    return buf;
}

// Collects whole digits in an integer, exact up to 64 bits, and the decimals in a double. It does
// not depend on the locale; signs, blanks and exponents are refused.
std::optional<double> parseUnsignedDecimal(const std::string& text) {
    std::uint64_t integer = 0;
    double wide = 0;  // takes over where the integer would overflow
    bool overflow = false, point = false;
    double fraction = 0, weight = 0.1;
    int digits = 0;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        // A second point also ends up here and is refused.
        if (c < '0' || c > '9') return std::nullopt;
        const int v = c - '0';
        ++digits;
        if (point) {
            fraction += v * weight;
            weight *= 0.1;
        } else if (!overflow && integer <= (UINT64_MAX - std::uint64_t(v)) / 10) {
            integer = integer * 10 + std::uint64_t(v);
        } else {
            // Reached once the next digit would exceed 64 bits, as with a 6 after
            // 1844674407370955161. The value so far moves to the double, and the remaining whole
            // digits follow it there.
            if (!overflow) wide = double(integer);
            overflow = true;
            wide = wide * 10 + v;
        }
    }
    // Refuses "" and ".", while "5." and ".5" pass.
    if (digits == 0) return std::nullopt;
    return (overflow ? wide : double(integer)) + fraction;
}

// "28/10" gives 2.8. Only the first slash splits, so "1/2/3" fails on its denominator "2/3".
std::optional<double> parseXmpRational(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return parseUnsignedDecimal(text);
    const auto num = parseUnsignedDecimal(text.substr(0, slash));
    const auto den = parseUnsignedDecimal(text.substr(slash + 1));
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
}

std::optional<double> parseXmpGpsCoordinate(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
        --end;
    std::size_t begin = 0;
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    if (begin == end) return std::nullopt;
    std::string body = text.substr(begin, end - begin);
    // The sign comes from the letter alone, since a minus is refused with the digits. A lone "N"
    // leaves an empty part, refused below.
    double sign = 1;
    switch (body.back()) {
        case 'N': case 'E': case 'n': case 'e': body.pop_back(); break;
        case 'S': case 'W': case 's': case 'w': body.pop_back(); sign = -1; break;
        default: break;
    }
    std::vector<std::string> parts;
    std::size_t from = 0;
    // Yields at least one part and keeps empty ones, so "48," is refused for its empty second
    // part.
    for (;;) {
        const std::size_t comma = body.find(',', from);
        parts.push_back(body.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (parts.size() > 3) return std::nullopt;
    static constexpr double kDivisors[3] = {1, 60, 3600};
    double value = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto v = parseUnsignedDecimal(parts[i]);
        if (!v) return std::nullopt;
        // "48,51,23.76N" adds 48 + 0.85 + 0.0066 = 48.8566.
        value += *v / kDivisors[i];
    }
    return value * sign;
}

}  // namespace vantorel::metadata
