// One worker object on a thread of its own, for a job that reports through
// queued signals: the worker moves to the thread, the job runs first when the
// thread starts, and the owner stops it within a bound. Past the bound the
// thread is left to end on its own, and the worker and the thread are freed
// once it has. Created, started and stopped on one thread (the interface's).
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace vantorel::taches {

class FilOuvrier {
public:
    // Takes the worker (without parent) and moves it to a new thread, not
    // started yet.
    explicit FilOuvrier(QObject* travailleur, const QString& nom = QString());
    // Ends the loop, waits without limit and deletes the worker.
    ~FilOuvrier();
    FilOuvrier(const FilOuvrier&) = delete;
    FilOuvrier& operator=(const FilOuvrier&) = delete;

    QObject* travailleur() const { return travailleur_; }
    // Starts the thread (inherited priority); `travail` runs on it first.
    void demarrer(std::function<void()> travail);
    // Starts the thread (inherited priority) for `travail` alone: the thread
    // ends once it has returned, with no loop after it. An event loop the
    // job runs itself turns as usual until quitter() or arreter().
    void demarrerSansBoucle(std::function<void()> travail);
    // Ends the thread's loop once the running job has returned.
    void quitter();
    // `fin` runs on the thread of `contexte` once the thread has ended,
    // never after `contexte` is gone.
    void quandFini(QObject* contexte, std::function<void()> fin);
    bool fini() const;

    // Ends the loop and waits at most `ms` ms. True when the thread stopped:
    // the worker and the thread are deleted now. Otherwise false: the thread
    // goes on alone, and the worker and the thread are deleted once it ends.
    static bool arreter(std::unique_ptr<FilOuvrier> fil, int ms);

private:
    std::unique_ptr<QThread> fil_;
    QObject* travailleur_ = nullptr;
};

}  // namespace vantorel::taches
