#pragma once
// Export diagnostics: per-photo stage timings written while ARL_DIAG_EXPORT
// is exactly "1" and the calling thread has a current photo. Lines go to the
// file named by ARL_DIAG_EXPORT_FICHIER (appended) or to standard error:
// "[diag-export] t=%.1f fil=%d photo=%s <message>". Any thread; never throws.

#include <cstdint>
#include <string>

namespace vantorel::diag {

// Read once per process.
bool exportActif();

// One printf-style line (message cut at 511 bytes), only while diagnostics
// are on and a photo is current on this thread.
void tracerExport(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
// The photo this thread is exporting; empty when none.
std::string& photoCourante();
// Process CPU time (user + system), milliseconds.
double tempsCpuMs();
}  // namespace detail

// A stage timer: runs when diagnostics are on and a photo is current at
// construction; its end writes "etage=%s ms=%.1f cpu_ms=%.0f" once. The name
// is kept by pointer: pass a literal.
class ChronoEtape {
public:
    explicit ChronoEtape(const char* etage);
    ~ChronoEtape();
    ChronoEtape(const ChronoEtape&) = delete;
    ChronoEtape& operator=(const ChronoEtape&) = delete;

    void fin();  // ends once; later calls and the destructor do nothing

private:
    const char* etage_;
    bool actif_ = false;
    int64_t debut_ = 0;
    double cpuDebutMs_ = 0;
};

}  // namespace vantorel::diag

namespace vantorel::engine {
// Ends a stage timer before the end of its block.
inline void finChronometrage(diag::ChronoEtape& chrono) { chrono.fin(); }
}  // namespace vantorel::engine
