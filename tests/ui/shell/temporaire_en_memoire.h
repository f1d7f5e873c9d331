#pragma once
// The test process's temporary folder is /dev/shm when TMPDIR is not set and
// /dev/shm is writable: the window tests write settings, previews and
// catalogues often, and a memory file system spares them the disk's inode
// searches and syncs. Set while the program loads, before main, so that
// fixtures built before the first test use it too; the programs these tests
// start inherit it.

#include <cstdlib>

#include "tests/support/dossier_rapide.h"

namespace vantorel::testsfenetre {

inline const bool kTemporaireEnMemoire = [] {
    const char* tmpdir = std::getenv("TMPDIR");
    if ((tmpdir != nullptr && *tmpdir != '\0') || !testsupport::memoireEcrivable()) return false;
    return ::setenv("TMPDIR", "/dev/shm", 0) == 0;
}();

}  // namespace vantorel::testsfenetre
