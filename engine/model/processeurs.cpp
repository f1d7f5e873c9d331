/*
 * Counts usable processors from the affinity mask of one thread, id 0 standing for the calling
 * one.
 */
#include "engine/model/processeurs.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace vantorel::engine {

namespace {

int compter(pid_t qui) {
    cpu_set_t jeu;
    CPU_ZERO(&jeu);
    if (sched_getaffinity(qui, sizeof jeu, &jeu) == 0) {
        const int n = CPU_COUNT(&jeu);
        if (n > 0) return n;
    }
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace

int processeursDisponibles() { return compter(0); }

int processeursDuProcessus() {
    // The main thread's id is the process's.
    static const int n = compter(::getpid());
    return n;
}

}  // namespace vantorel::engine
