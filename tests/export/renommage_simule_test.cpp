// rename(2) as the export library sees it in these tests: the system's,
// unless a test asks it to fail for one kind of temporary file (a full
// folder, a file system that refuses the replacement).

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

#include "tests/export/metadata_test_support.h"

namespace vantorel::testexport {
std::atomic<const char*> gSuffixeRenommageEchoue{nullptr};
}

extern "C" int rename(const char* depuis, const char* vers) noexcept {
    const char* suffixe = vantorel::testexport::gSuffixeRenommageEchoue.load();
    if (suffixe != nullptr && depuis != nullptr) {
        const std::size_t n = std::strlen(depuis), m = std::strlen(suffixe);
        if (n >= m && std::strcmp(depuis + n - m, suffixe) == 0) {
            errno = EACCES;
            return -1;
        }
    }
    return ::renameat(AT_FDCWD, depuis, AT_FDCWD, vers);
}
