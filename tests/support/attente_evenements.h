#pragma once
// Waits of the tests that wake on the events they wait for. QTest::qWait and
// QTest::qWaitFor sleep up to 10 ms between two passes over the events, so a
// chain of hand-offs between a worker and the interface thread moves one link
// per sleep; these block in the event loop instead, and a posted event or a
// timer wakes them at once.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace arl_attente {

// One pass over the events of this thread: those waiting now, or, when there
// are none, the first to come within 5 ms (a state another thread changes
// without an event is looked at again after 5 ms).
inline void passeEvenements() {
    if (QCoreApplication::instance() == nullptr) {
        QThread::msleep(5);  // no event loop to wake on
        return;
    }
    QTimer reveil;
    reveil.setSingleShot(true);
    reveil.setTimerType(Qt::PreciseTimer);
    reveil.start(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// QTest::qWaitFor, `predicat` asked after each pass over the events: true
// as soon as it holds, false when it still does not after `timeout` ms.
template <typename Predicat>
[[nodiscard]] bool attendreQue(Predicat predicat, int timeout = 5000) {
    if (predicat()) return true;
    const QDeadlineTimer fin(timeout, Qt::PreciseTimer);
    do {
        passeEvenements();
        if (predicat()) return true;
    } while (!fin.hasExpired());
    return predicat();
}

}  // namespace arl_attente
