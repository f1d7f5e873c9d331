// rename(2) and renameat(2) as the export library sees them in these tests: the system's,
// unless a test asks it to fail for one kind of temporary file (a full
// folder, a file system that refuses the replacement).

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/export/metadata_test_support.h"

namespace vantorel::testexport {
std::atomic<const char*> gSuffixeRenommageEchoue{nullptr};
}

namespace {

bool renommageRefuse(const char* depuis) {
    const char* suffixe = vantorel::testexport::gSuffixeRenommageEchoue.load();
    if (suffixe == nullptr || depuis == nullptr) return false;
    const std::size_t n = std::strlen(depuis), m = std::strlen(suffixe);
    return n >= m && std::strcmp(depuis + n - m, suffixe) == 0;
}

}  // namespace

extern "C" int renameat(int dossierDepuis, const char* depuis, int dossierVers, const char* vers) noexcept {
    if (renommageRefuse(depuis)) {
        errno = EACCES;
        return -1;
    }
    return int(::syscall(SYS_renameat2, dossierDepuis, depuis, dossierVers, vers, 0));
}

extern "C" int rename(const char* depuis, const char* vers) noexcept {
    return renameat(AT_FDCWD, depuis, AT_FDCWD, vers);
}
