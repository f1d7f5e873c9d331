#pragma once
// Proof that a timer of the code under test did nothing: Qt fires timers of
// one kind in the order of their deadlines, so once a timer of the same
// length and kind started after the code's own has fired, the code's has
// fired too. A test waits for that event instead of a guessed time.

#include <QSignalSpy>
#include <QTimer>

namespace arl_attente {

// Runs the event loop until a single-shot timer of `ms`, of the kind
// QTimer::singleShot gives that length (coarse from 2 s), started now, has
// fired; false if it did not within `ms` and five seconds more.
inline bool apresMinuteur(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.setTimerType(ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer);
    QSignalSpy fin(&t, &QTimer::timeout);
    t.start(ms);
    return fin.wait(ms + 5000);
}

}  // namespace arl_attente
