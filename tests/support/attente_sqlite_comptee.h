#pragma once
// SQLite's waits for a lock counted instead of slept, while one of these
// lives: every connection of the process, open or opened later, goes through
// the default VFS's sleep, which adds the time asked and returns at once.
// SQLite's busy handler counts its time-out in the sleeps it asked for, so a
// connection still gives up after its whole time-out, only without the wall
// time; `demandeMs()` tells how much it asked for.

#include <sqlite3.h>

#include <atomic>
#include <cstdint>

namespace vantorel::testsupport {

class AttenteSqliteComptee {
public:
    AttenteSqliteComptee() : vfs_(sqlite3_vfs_find(nullptr)), sommeil_(vfs_->xSleep) {
        demandeUs_ = 0;
        vfs_->xSleep = [](sqlite3_vfs*, int us) {
            demandeUs_ += us;
            return us;
        };
    }
    ~AttenteSqliteComptee() { vfs_->xSleep = sommeil_; }
    AttenteSqliteComptee(const AttenteSqliteComptee&) = delete;
    AttenteSqliteComptee& operator=(const AttenteSqliteComptee&) = delete;

    // Milliseconds of sleep asked for since this was made (or last reset).
    static double demandeMs() { return static_cast<double>(demandeUs_.load()) / 1000.0; }
    static void remettreAZero() { demandeUs_ = 0; }

private:
    sqlite3_vfs* vfs_;
    int (*sommeil_)(sqlite3_vfs*, int);
    static inline std::atomic<std::int64_t> demandeUs_{0};
};

}  // namespace vantorel::testsupport
