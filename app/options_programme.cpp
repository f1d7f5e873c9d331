#include "app/options_programme.h"

#include <QtGlobal>

namespace vantorel::demarrage {

const OptionsProgramme& optionsProgramme() {
    static const OptionsProgramme options = [] {
        OptionsProgramme o;
        o.sansSoupcon = qEnvironmentVariableIsSet("ARL_SANS_SOUPCON");
        o.verifierSortiesCouleurs = qEnvironmentVariableIsSet("ARL_VERIFIER_SORTIES_COULEURS");
        return o;
    }();
    return options;
}

}  // namespace vantorel::demarrage
