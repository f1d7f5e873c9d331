/*
 * Writes timing and memory lines about the photo a thread is working on, to a file or stderr.
 * PorteePhoto puts the photo's name in a thread-local string, and that name is the switch:
 * tracerExport and the timers do nothing on a thread where it is empty. Messages are formatted
 * before the journal mutex is taken, then written and flushed under it, so lines from different
 * threads do not mix.
 */
#include "engine/compute/diag_export.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/compute/engine_options.h"

namespace vantorel::diag {

namespace {

int64_t diagNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first caller's time becomes the origin for the whole process; later arguments are ignored.
int64_t diagOrigin(int64_t now) {
    static const int64_t t0 = now;
    return t0;
}

std::mutex& diagJournalMutex() {
    static std::mutex m;
    return m;
}

// Under the journal mutex.
FILE* diagStream() {
    // Chosen once, at the first line: a failed open or check means stderr until exit.
    static FILE* const f = [] {
        const std::string& path = engine::engineOptions().diagExportFile;
        if (path.empty()) return stderr;
        // A regular file only, never a link: a FIFO there would hold the
        // first line until a reader came, a link would be written through.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                              0644);
        if (fd < 0) return stderr;
        struct stat st {};
        const int flags = ::fcntl(fd, F_GETFL);
        // Non-blocking mode served only the open, and is dropped once the file is known to be
        // regular.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            // On success the stream owns fd, so the close below is reached only on failure.
            if (FILE* file = ::fdopen(fd, "a")) return file;
        }
        ::close(fd);
        return stderr;
    }();
    return f;
}

// Under the journal mutex: threads are numbered in the order of their first line.
int diagThreadNumber() {
    static std::mutex counterMutex;
    static int next = 0;
    // 0 means not numbered yet, so a thread takes the counter's lock once.
    thread_local int n = 0;
    if (n == 0) {
        std::lock_guard<std::mutex> lock(counterMutex);
        n = ++next;
    }
    return n;
}

}  // namespace

bool exportActif() { return engine::engineOptions().diagExport; }

std::string& detail::photoCourante() {
    thread_local std::string photo;
    return photo;
}

double detail::tempsCpuMs() {
    // Covers all threads of the process, so a step's cpu_ms can exceed its ms.
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

double detail::empreinteMo() {
    const int fd = ::open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1.0;
    char texte[4096];
    ssize_t n = ::read(fd, texte, sizeof texte - 1);
    ::close(fd);
    if (n <= 0) return -1.0;
    texte[n] = '\0';
    // "Rss:" and "Swap:" lines, in kB.
    long long rssKo = -1, swapKo = -1;
    for (const char* ligne = texte; ligne != nullptr && *ligne != '\0';) {
        // The colon matters, as it keeps "SwapPss:" from matching. Both lines must be found:
        // 204800 kB and 51200 kB give 250.
        if (std::strncmp(ligne, "Rss:", 4) == 0) rssKo = std::atoll(ligne + 4);
        else if (std::strncmp(ligne, "Swap:", 5) == 0) swapKo = std::atoll(ligne + 5);
        ligne = std::strchr(ligne, '\n');
        if (ligne != nullptr) ++ligne;
    }
    if (rssKo < 0 || swapKo < 0) return -1.0;
    return static_cast<double>(rssKo + swapKo) / 1024.0;
}

double detail::picResidentMo() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return -1.0;
    // Linux reports ru_maxrss in kilobytes.
    return static_cast<double>(u.ru_maxrss) * 1024.0 / (1024.0 * 1024.0);
}

void detail::tracerMemoireActif(const char* point) {
    // Tested here as well as in tracerExport, because the arguments below would otherwise be
    // measured for nothing.
    if (detail::photoCourante().empty()) return;
    tracerExport("memoire=%s empreinte_mo=%.0f pic_resident_mo=%.0f", point, detail::empreinteMo(),
                 detail::picResidentMo());
}

PorteePhoto::PorteePhoto(std::string photo) {
    // A scope nested in another on the same thread stays inactive, so the outer name holds and
    // only the outer scope writes a total.
    if (!exportActif() || !detail::photoCourante().empty()) return;
    actif_ = true;
    precedente_ = detail::photoCourante();
    // An empty name would switch tracing off, hence the "?".
    detail::photoCourante() = photo.empty() ? std::string("?") : std::move(photo);
    debut_ = diagNowNs();
    tracerMemoire("debut");
}

PorteePhoto::~PorteePhoto() {
    if (!actif_) return;
    try {
        tracerMemoire("fin");
        tracerExport("etage=total_photo ms=%.1f", static_cast<double>(diagNowNs() - debut_) / 1e6);
    } catch (...) {
        // Diagnostics never disturb the work they time.
    }
    // Kept outside the try so that the name is cleared even if a line fails.
    detail::photoCourante().swap(precedente_);
}

void tracerExport(const char* format, ...) {
    if (!exportActif() || detail::photoCourante().empty()) return;
    // Longer messages are cut at 511 bytes.
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    const int64_t now = diagNowNs();
    const int64_t t0 = diagOrigin(now);
    try {
        std::lock_guard<std::mutex> lock(diagJournalMutex());
        FILE* f = diagStream();
        std::fprintf(f, "[diag-export] t=%.1f fil=%d photo=%s %s\n", static_cast<double>(now - t0) / 1e6,
                     diagThreadNumber(), detail::photoCourante().c_str(), message);
        std::fflush(f);
    } catch (...) {
        // Diagnostics never disturb the work they time.
    }
}

void ChronoEtape::demarrer() {
    if (detail::photoCourante().empty()) return;
    actif_ = true;
    debut_ = diagNowNs();
    cpuDebutMs_ = detail::tempsCpuMs();
}

// Clearing actif_ makes a second call write nothing until demarrer() runs again.
void ChronoEtape::fin() {
    if (!actif_) return;
    actif_ = false;
    const double ms = static_cast<double>(diagNowNs() - debut_) / 1e6;
    const double cpuMs = detail::tempsCpuMs() - cpuDebutMs_;
    tracerExport("etage=%s ms=%.1f cpu_ms=%.0f", etage_, ms, cpuMs);
}

}  // namespace vantorel::diag
