#include "automation/options_automatisation.h"

#include <QFile>

#include <cstdlib>

namespace vantorel::controle {

OptionsAutomatisation lireOptionsAutomatisation(const std::function<const char*(const char*)>& variable) {
    OptionsAutomatisation o;
    if (const char* texte = variable("ARL_CONTROLE_DOSSIER")) o.dossierControle = QFile::decodeName(texte);
    return o;
}

OptionsAutomatisation optionsAutomatisation() {
    return lireOptionsAutomatisation([](const char* nom) { return std::getenv(nom); });
}

}  // namespace vantorel::controle
