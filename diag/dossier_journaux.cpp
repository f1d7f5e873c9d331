#include "diag/dossier_journaux.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vantorel::diag {

namespace {

std::string dossierPersonnel() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

}  // namespace

std::string dossierJournauxParDefaut() {
    const char* etat = std::getenv("XDG_STATE_HOME");
    // The XDG rule: a relative value is to be ignored.
    const std::string base = etat && etat[0] == '/' ? std::string(etat) : dossierPersonnel() + "/.local/state";
    return base + "/Ardelune/Ardelune Studio/Logs";
}

}  // namespace vantorel::diag
