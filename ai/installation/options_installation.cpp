#include "ai/installation/options_installation.h"

namespace vantorel {

OptionsInstallation lireOptionsInstallation() {
    OptionsInstallation o;
    o.installationModeles = qgetenv("ARL_INSTALLATION_MODELES");
    return o;
}

}  // namespace vantorel
