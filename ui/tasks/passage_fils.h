#pragma once
// Hand-offs between threads that ThreadSanitizer cannot see: Qt's thread
// pools and event queues synchronise inside QtCore, which is not built with
// the sanitizer. The sender marks a hand-off object before posting, the
// receiver marks it when it starts; outside a ThreadSanitizer build both are
// nothing. With them, the posted event of this library.

#if defined(__SANITIZE_THREAD__)
#define ARL_PASSAGE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ARL_PASSAGE_TSAN 1
#endif
#endif

#include <QCoreApplication>
#include <QEvent>

#include <functional>
#include <utility>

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

namespace vantorel {

// An event carrying a function to run on its receiver's thread; the
// receiver's event() marks the hand-off before reading it.
class EvenementFonction : public QEvent {
public:
    explicit EvenementFonction(std::function<void()> f) : QEvent(type()), fonction(std::move(f)) {}
    static QEvent::Type type() {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    std::function<void()> fonction;
};

// Runs f on the thread of `cible` from its event loop, `cible` being an
// object whose event() runs EvenementFonction (ThumbnailLoader); dropped
// with `cible`.
template <typename F>
void posterSurFil(QObject* cible, F&& f) {
    auto* e = new EvenementFonction(std::function<void()>(std::forward<F>(f)));
    passage::envoye(e);
    QCoreApplication::postEvent(cible, e);
}

}  // namespace vantorel
