#include "platform/fil_calcul.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace vantorel::reglages {

void marquerFilDeCalcul() {
#if defined(__linux__)
    sched_param parametre{};
    parametre.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &parametre);
#endif
}

}  // namespace vantorel::reglages
