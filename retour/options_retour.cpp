/*
 * Reads one tuning value through a caller-supplied lookup, so a test can feed it text without
 * touching the environment, and caches the process-wide result.
 */
#include "retour/options_retour.h"

#include <QByteArray>

#include <cstdlib>

namespace vantorel::retour {

OptionsRetour lireOptionsRetour(const std::function<const char*(const char*)>& variable) {
    OptionsRetour o;
    if (const char* texte = variable("ARL_RETOUR_ATTENTE_MS")) {
        bool ok = false;
        const int ms = QByteArray(texte).toInt(&ok);
        // "1001", "-5" or "abc" leaves the default of 1000 in place; nothing is clamped.
        if (ok && ms >= 0 && ms <= 1000) o.attenteMs = ms;
    }
    return o;
}

const OptionsRetour& optionsRetour() {
    static const OptionsRetour options = lireOptionsRetour([](const char* nom) { return std::getenv(nom); });
    return options;
}

}  // namespace vantorel::retour
