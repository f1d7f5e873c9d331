#pragma once
// Export diagnostics: per-photo stage timings written while ARL_DIAG_EXPORT
// is exactly "1" and the calling thread has a current photo. Lines go to the
// file named by ARL_DIAG_EXPORT_FICHIER (appended) or to standard error:
// "[diag-export] t=%.1f fil=%d photo=%s <message>". Any thread; never throws.

#include <cstdint>
#include <string>

namespace vantorel::diag {

// The engine options' diagExport: when off, a timer, a line and a memory
// line cost one test of this flag each.
bool exportActif();

// One printf-style line (message cut at 511 bytes), only while diagnostics
// are on and a photo is current on this thread.
void tracerExport(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
// The photo this thread is exporting; empty when none.
std::string& photoCourante();
// Process CPU time (user + system), milliseconds.
double tempsCpuMs();
// Process footprint: Rss plus Swap of /proc/self/smaps_rollup, MiB; -1 when unreadable.
double empreinteMo();
// Peak resident size (ru_maxrss, KiB on Linux), MiB.
double picResidentMo();
}  // namespace detail

namespace detail {
void tracerMemoireActif(const char* point);
}  // namespace detail

// One line "memoire=<point> empreinte_mo=%.0f pic_resident_mo=%.0f", under
// the same conditions as tracerExport.
inline void tracerMemoire(const char* point) {
    if (exportActif()) detail::tracerMemoireActif(point);
}

// A stage timer: runs when diagnostics are on and a photo is current at
// construction; its end writes "etage=%s ms=%.1f cpu_ms=%.0f" once. The name
// is kept by pointer: pass a literal.
class ChronoEtape {
public:
    explicit ChronoEtape(const char* etage) : etage_(etage) {
        if (exportActif()) demarrer();
    }
    ~ChronoEtape() {
        if (actif_) fin();
    }
    ChronoEtape(const ChronoEtape&) = delete;
    ChronoEtape& operator=(const ChronoEtape&) = delete;

    void fin();  // ends once; later calls and the destructor do nothing

private:
    void demarrer();  // runs when a photo is current

    const char* etage_;
    bool actif_ = false;
    int64_t debut_ = 0;
    double cpuDebutMs_ = 0;
};

// The export of one photo on this thread: while it lives, the thread's
// current photo is `photo` ("?" when empty) and lines are written. Only the
// outermost scope of a thread takes effect; it writes the memory lines
// "debut" and "fin" and "etage=total_photo ms=%.1f", and restores the
// thread's photo when it ends, exceptions included.
class PorteePhoto {
public:
    explicit PorteePhoto(std::string photo);
    ~PorteePhoto();
    PorteePhoto(const PorteePhoto&) = delete;
    PorteePhoto& operator=(const PorteePhoto&) = delete;

private:
    bool actif_ = false;
    std::string precedente_;
    int64_t debut_ = 0;
};

}  // namespace vantorel::diag

namespace vantorel::engine {
// Ends a stage timer before the end of its block.
inline void finChronometrage(diag::ChronoEtape& chrono) { chrono.fin(); }
}  // namespace vantorel::engine
