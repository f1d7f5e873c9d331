/*
 * Lowers the scheduling claims of the calling thread in three degrees, on Linux only. A refusal is
 * not reported to the caller; marquerFilInactif answers one by falling back to niceness 19.
 */
#include "platform/fil_calcul.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vantorel::reglages {

void marquerFilDeCalcul() {
#if defined(__linux__)
    sched_param parametre{};
    parametre.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parametre);
#endif
}

void marquerFilDeFond() {
    marquerFilDeCalcul();
#if defined(__linux__)
    // On Linux the niceness is the thread's own.
    const auto fil = static_cast<id_t>(::syscall(SYS_gettid));
    // getpriority may return -1 as a real niceness, so only errno tells a failure. A thread at 0
    // goes to 5, one at 10 stays there.
    errno = 0;
    const int actuelle = getpriority(PRIO_PROCESS, fil);
    if (errno == 0 && actuelle < kGentillesseFond) setpriority(PRIO_PROCESS, fil, kGentillesseFond);
#endif
}

void marquerFilInactif() {
#if defined(__linux__)
    sched_param parametre{};
    parametre.sched_priority = 0;
    if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parametre) != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
    // ioprio_set(IOPRIO_WHO_PROCESS, this thread, IOPRIO_CLASS_IDLE << 13).
    constexpr int kQuiProcessus = 1;
    constexpr int kClasseInactive = 3;
    ::syscall(SYS_ioprio_set, kQuiProcessus, 0, kClasseInactive << 13);
#endif
}

}  // namespace vantorel::reglages
