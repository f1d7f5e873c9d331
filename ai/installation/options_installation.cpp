/*
 * Reads the installation switches from the environment.
 */
#include "ai/installation/options_installation.h"

namespace vantorel {

OptionsInstallation lireOptionsInstallation() {
    OptionsInstallation o;
    o.installationModeles = qgetenv("ARL_INSTALLATION_MODELES");
    return o;
}

int delaiInactiviteTransfertMs() {
    static const int delai = [] {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue("ARL_DELAI_INACTIVITE_MS", &ok);
        // An unset, non-numeric, zero or negative value falls back to 60000.
        return ok && v > 0 ? v : 60000;
    }();
    return delai;
}

}  // namespace vantorel
