#pragma once
// Crash reports and abrupt-end detection. `installer` prepares, once per
// process and before any other thread starts, a plain-text report that the
// handlers of the fatal signals and the terminate handler write into the log
// folder ("plantage-<stamp>-pid<pid>.log"); the run marker
// "session-en-cours" lets the next start tell that this run ended abruptly.
// Nothing here reports a failure: a folder or file that cannot be written is
// left as it is.

#include <optional>
#include <string>

namespace vantorel::plantage {

// The user's log folder.
std::string dossierParDefaut();

// Prepares the report in `dossier` for `version` and installs the handlers of
// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and the terminate handler.
void installer(const std::string& dossier, const std::string& version);

// The report's path, empty before `installer`.
std::string cheminRapport();

// Writes the run marker in `dossier` and remembers it. Main thread.
void ouvrirSession(const std::string& dossier, const std::string& version);

// Deletes the remembered run marker; nothing without one. Main thread.
void fermerSession();

// When the marker left in `dossier` tells of a run that ended abruptly, moves
// it to "fermeture-brutale-<stamp>[-N].log" and returns its content; no value
// when there is no marker or its process still runs. Before `ouvrirSession`.
std::optional<std::string> sessionPrecedenteBrutale(const std::string& dossier);

}  // namespace vantorel::plantage
