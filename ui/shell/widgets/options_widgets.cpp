/*
 * Queries the environment afresh in each function and caches nothing.
 */
#include "ui/shell/widgets/options_widgets.h"

#include <QtGlobal>

namespace vantorel::options_widgets {

QString preuvePanneauAuto() { return qEnvironmentVariable("ARL_PREUVE_PANNEAU_AUTO"); }

// Text that is not a number counts as 0, hence false.
bool affichageNonGere() { return qEnvironmentVariableIntValue("ARL_AFFICHAGE_NON_GERE") == 1; }

std::optional<QString> densite() {
    // Separates unset from set but empty.
    if (!qEnvironmentVariableIsSet("ARL_DENSITY")) return std::nullopt;
    return qEnvironmentVariable("ARL_DENSITY");
}

bool verreHorsEcran() { return qgetenv("ARL_VERRE") == "1"; }

}  // namespace vantorel::options_widgets
