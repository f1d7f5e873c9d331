#pragma once
// Hand-offs between threads that ThreadSanitizer cannot see: Qt's thread
// pools and event queues synchronise inside QtCore, which is not built with
// the sanitizer. The sender marks a hand-off object before posting, the
// receiver marks it when it starts; outside a ThreadSanitizer build both are
// nothing.

#if defined(__SANITIZE_THREAD__)
#define ARL_PASSAGE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ARL_PASSAGE_TSAN 1
#endif
#endif

#ifdef ARL_PASSAGE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace vantorel::passage {

// Everything this thread did so far happens before what follows recu(adresse).
inline void envoye(const void* adresse) {
#ifdef ARL_PASSAGE_TSAN
    __tsan_release(const_cast<void*>(adresse));
#else
    (void)adresse;
#endif
}

inline void recu(const void* adresse) {
#ifdef ARL_PASSAGE_TSAN
    __tsan_acquire(const_cast<void*>(adresse));
#else
    (void)adresse;
#endif
}

}  // namespace vantorel::passage
