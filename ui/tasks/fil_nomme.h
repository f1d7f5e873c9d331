// A thread of its own with a name, for work that lives as long as its owner
// (a camera loop, a socket server): either one body run to its end, or an
// event loop that objects are moved to. Owned by one object; the destructor
// ends the loop and waits.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace vantorel::taches {

class FilNomme {
public:
    // An event-loop thread, started at once.
    explicit FilNomme(const QString& nom);
    // A thread that runs corps once, started at once with the caller's priority.
    FilNomme(const QString& nom, std::function<void()> corps);
    ~FilNomme();
    FilNomme(const FilNomme&) = delete;
    FilNomme& operator=(const FilNomme&) = delete;

    // Moves objet (without parent) to this thread.
    void accueillir(QObject* objet);
    // Waits without limit for the body's end, or for the loop ended by quitter().
    void attendre();
    void quitter();
    bool enCours() const;
    QThread* thread() const;

private:
    std::unique_ptr<QThread> fil_;
};

}  // namespace vantorel::taches
