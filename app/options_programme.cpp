#include "app/options_programme.h"

#include <QtGlobal>

namespace vantorel::demarrage {

const OptionsProgramme& optionsProgramme() {
    static const OptionsProgramme options = [] {
        OptionsProgramme o;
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
        o.delaiPretRevue = ok && delai >= 0 && delai < 120000 ? delai : -1;
        const int pose = qEnvironmentVariable("ARL_REVUE_POSE").toInt(&ok);
        o.poseRevue = ok && pose >= 0 && pose < 120000 ? pose : -1;
        const int widget = qEnvironmentVariable("ARL_SNAPSHOT_WIDGET_DELAI").toInt(&ok);
        o.delaiInstantaneWidget = ok && widget >= 0 && widget < 120000 ? widget : -1;
        const auto donnee = [](const char* nom) -> std::optional<QString> {
            if (!qEnvironmentVariableIsSet(nom)) return std::nullopt;
            return qEnvironmentVariable(nom);
        };
        const auto un = [](const char* nom) { return qEnvironmentVariable(nom) == QLatin1String("1"); };
        o.fermerFenetre = un("ARL_FENETRE_FERMER");
        o.reglagesIsoles = qEnvironmentVariableIsSet("ARL_PREFS_ISOLEES");
        o.reglagesPreuve = donnee("ARL_PREUVE_REGLAGES");
        o.installerClassiques = un("ARL_INSTALLER_CLASSICS");
        o.langue = donnee("ARL_LANGUE");
        const int fenetre = qEnvironmentVariable("ARL_SNAPSHOT_DELAI").toInt(&ok);
        o.delaiInstantaneFenetre = ok && fenetre >= 0 ? fenetre : -1;
        o.instantaneMenuTri = un("ARL_SNAP_SORTMENU");
        o.instantaneActif = un("ARL_SNAPSHOT_ACTIVE");
        o.densite = donnee("ARL_DENSITY");
        o.magasinPresets = QString::fromLocal8Bit(qgetenv("ARL_PRESETS_DIR"));
        return o;
    }();
    return options;
}

QByteArray versionBanc() { return qgetenv("ARL_BENCH_VERSION"); }

}  // namespace vantorel::demarrage
