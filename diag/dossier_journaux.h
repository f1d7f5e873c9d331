#pragma once
// The user's log folder of the program, shared by the crash reports and the
// freeze log: $XDG_STATE_HOME/Ardelune/Ardelune Studio/Logs, or
// ~/.local/state/Ardelune/Ardelune Studio/Logs when that variable is unset,
// empty or relative. The home folder is $HOME, else the password entry's,
// else "/tmp". Any thread; never fails.

#include <string>

namespace vantorel::diag {

std::string dossierJournauxParDefaut();

}  // namespace vantorel::diag
