#pragma once
// The window's background tasks while they run. Each task holds a token from
// its start until its end handler has run (or its continuation is dropped);
// the token may be released on any thread, also after the window is gone.
// The language switch refuses while any task is listed.

#include <QString>
#include <QStringList>

#include <memory>

namespace vantorel {

class RegistreTaches {
public:
    using Jeton = std::shared_ptr<void>;

    RegistreTaches();
    ~RegistreTaches();
    RegistreTaches(const RegistreTaches&) = delete;
    RegistreTaches& operator=(const RegistreTaches&) = delete;

    // Counts one task named `nom` until the last copy of the token goes.
    Jeton ouvrir(const QString& nom);
    // Names of the running tasks, oldest first.
    QStringList enCours() const;
    bool vide() const;

private:
    struct Etat;
    std::shared_ptr<Etat> etat_;
};

}  // namespace vantorel
