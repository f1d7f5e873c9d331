#pragma once
// How long the thread of an object takes to handle an event posted to it:
// the tests' measure of a thread that goes on while a write waits elsewhere.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <memory>

namespace vantorel::testsupport {

// Events are posted to `cible` one after the other, each once the one before
// was handled by its thread (this one), until one is handled within
// `viseMs` or `budgetMs` have passed in all: the shortest wait in
// milliseconds, -1 when none was handled within the budget. A thread held
// for seconds (by a write waiting for a lock) shows in every wait; its own
// work of the moment (a listing laid out, a first paint) in one at most.
inline qint64 delaiEvenement(QObject* cible, qint64 viseMs = 100, int budgetMs = 2000) {
    const QDeadlineTimer limite(budgetMs);
    qint64 meilleur = -1;
    while (!limite.hasExpired()) {
        auto traite = std::make_shared<bool>(false);
        QElapsedTimer horloge;
        horloge.start();
        QMetaObject::invokeMethod(cible, [traite] { *traite = true; }, Qt::QueuedConnection);
        while (!*traite && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        if (!*traite) break;
        meilleur = meilleur < 0 ? horloge.elapsed() : std::min(meilleur, horloge.elapsed());
        if (meilleur < viseMs) break;
    }
    return meilleur;
}

}  // namespace vantorel::testsupport
