#pragma once
// A child program kept in its own process group, so that signalling the
// group also ends what it started, and confined by bubblewrap ("bwrap"):
// the file system read-only but for the folders it may write, a private
// /tmp, folders hidden behind empty ones, and no network unless allowed.
// Any thread.

#include <QString>
#include <QStringList>

class QProcess;

namespace vantorel::plateforme {

// The child calls setpgid(0, 0) before it runs its program.
void placerDansUnGroupe(QProcess& processus);
// kill(-groupe, signal); nothing for a group of 0 or less.
void signalerGroupe(qint64 groupe, int signal);

struct ConfinementPossible {
    bool disponible = false;
    QString raison;  // why not, in French
    QString programme;  // the bwrap found on PATH
};

// Whether a bwrap is on PATH and makes its namespaces here (one trial run
// per bwrap found, in the life of the process).
ConfinementPossible confinementPossible();

struct OptionsConfinement {
    QString dossierPlugin;  // bound writable: the program's own folder
    QStringList dossiersCaches;  // each covered by an empty tmpfs
    QStringList dossiersEcriture;  // bound writable
    bool reseau = false;  // false: a network namespace of its own
};

// The arguments of bwrap before the confined program: the child dies with
// its parent, in a new session and a process namespace of its own (so that
// what it starts ends with it), / read-only, /dev and /proc of its own, a
// private /tmp. Folders that do not exist are left out.
QStringList argumentsConfinement(const OptionsConfinement& options);

}  // namespace vantorel::plateforme
