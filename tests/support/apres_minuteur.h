#pragma once
// Proof that a timer of the code under test did nothing: Qt fires timers of
// one kind and length in the order they were started, so once a timer of
// the same length and kind started after the code's own has fired, the
// code's has fired too. A test waits for that event instead of a guessed time.

#include <QEventLoop>
#include <QTimer>

namespace arl_attente {

// Runs the event loop until a single-shot timer of `ms` and `type`, started
// now, has fired; false if it did not within `ms` and five seconds more.
inline bool apresMinuteur(int ms, Qt::TimerType type) {
    QTimer minuteur;
    minuteur.setSingleShot(true);
    minuteur.setTimerType(type);
    QTimer garde;
    garde.setSingleShot(true);
    QEventLoop boucle;
    bool parti = false;
    QObject::connect(&minuteur, &QTimer::timeout, &boucle, [&] {
        parti = true;
        boucle.quit();
    });
    QObject::connect(&garde, &QTimer::timeout, &boucle, &QEventLoop::quit);
    minuteur.start(ms);
    garde.start(ms + 5000);
    boucle.exec();
    return parti;
}

// The kind QTimer::singleShot gives that length: coarse from 2 s.
inline bool apresMinuteur(int ms) { return apresMinuteur(ms, ms >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer); }

}  // namespace arl_attente
