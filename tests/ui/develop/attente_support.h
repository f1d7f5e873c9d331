#pragma once
// The event loop run until a state holds: shared by the develop view's tests
// and its capture programs.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace arl_dev {

// Runs the event loop until `fait` holds or `ms` ran out; true when it held.
inline bool attendre(const std::function<bool()>& fait, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!fait()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace arl_dev
