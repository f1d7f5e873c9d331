#include "presets/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vantorel::presets {

BoundedRead readBoundedFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return BoundedRead::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return BoundedRead::Unreadable;
    }
    if (std::uintmax_t(st.st_size) > maxBytes) {
        ::close(fd);
        return BoundedRead::TooLarge;
    }
    bytes.resize(std::size_t(st.st_size) + 1);  // one spare byte shows a file that grew
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > maxBytes) {
                ::close(fd);
                bytes.clear();
                return BoundedRead::TooLarge;
            }
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            bytes.clear();
            return BoundedRead::Unreadable;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return BoundedRead::Ok;
}

bool readLightroomPresetFile(const std::filesystem::path& path, std::string& text, std::string* error) {
    switch (readBoundedFile(path, kMaxLightroomPresetBytes, text)) {
    case BoundedRead::Ok: return true;
    case BoundedRead::Unreadable:
        if (error) *error = path.filename().string() + " : fichier illisible";
        return false;
    case BoundedRead::TooLarge:
        if (error) *error = path.filename().string() + " : plus de 16 Mio, non lu";
        return false;
    }
    return false;
}

}  // namespace vantorel::presets
