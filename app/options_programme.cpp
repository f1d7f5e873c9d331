/*
 * Builds the switch record in a lambda that initialises a function-local static. C++ runs that
 * initialiser once even if first calls race, so later changes to the environment go unseen.
 */
#include "app/options_programme.h"

#include <QtGlobal>

namespace vantorel::demarrage {

const OptionsProgramme& optionsProgramme() {
    static const OptionsProgramme options = [] {
        OptionsProgramme o;
        // Presence alone counts for the boolean switches: a variable set to "0" or to nothing
        // still turns its switch on.
        o.sansSoupcon = qEnvironmentVariableIsSet("ARL_SANS_SOUPCON");
        o.verifierSortiesCouleurs = qEnvironmentVariableIsSet("ARL_VERIFIER_SORTIES_COULEURS");
        o.revueEcrans = qEnvironmentVariableIsSet("ARL_REVUE_ECRANS");
        o.dossierRevue = qEnvironmentVariable("ARL_REVUE_ECRANS");
        o.revuePlanche = qEnvironmentVariableIsSet("ARL_REVUE_PLANCHE");
        o.revueEtendue = qEnvironmentVariableIsSet("ARL_REVUE_L7");
        o.dossierCopiesRevue = qEnvironmentVariable("ARL_REVUE_COPIES");
        o.revueSections = qEnvironmentVariableIsSet("ARL_REVUE_SECTIONS");
        o.revueParcoursMasques = qEnvironmentVariableIsSet("ARL_REVUE_PARCOURS_MASQUES");
        bool ok = false;
        const int delai = qEnvironmentVariable("ARL_REVUE_DELAI_PRET").toInt(&ok);
        // An unset variable or plain text also converts to 0, so ok tells them from a real 0: "0"
        // gives 0, while "abc", "-5" and "120000" give -1.
        o.delaiPretRevue = ok && delai >= 0 && delai < 120000 ? delai : -1;
        const int pose = qEnvironmentVariable("ARL_REVUE_POSE").toInt(&ok);
        o.poseRevue = ok && pose >= 0 && pose < 120000 ? pose : -1;
        const int widget = qEnvironmentVariable("ARL_SNAPSHOT_WIDGET_DELAI").toInt(&ok);
        o.delaiInstantaneWidget = ok && widget >= 0 && widget < 120000 ? widget : -1;
        o.preuvePassagers = qEnvironmentVariableIsSet("ARL_PREUVE_PASSAGERS");
        o.scenarioPassagers = qEnvironmentVariable("ARL_PREUVE_PASSAGERS");
        const int passagers = qEnvironmentVariable("ARL_PREUVE_PASSAGERS_DELAI").toInt(&ok);
        // An unusable value keeps the 9000 default here instead of -1.
        if (ok && passagers >= 0 && passagers < 120000) o.delaiPreuvePassagers = passagers;
        return o;
    }();
    return options;
}

}  // namespace vantorel::demarrage
