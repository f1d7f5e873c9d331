/*
 * Reads the switches from the environment at each call; an unset, malformed or out-of-range delay
 * falls back to 10000 ms.
 */
#include "plugin/options_extensions.h"

#include <QtGlobal>

namespace vantorel::plugin {

QStringList dossiersDeLEnvironnement() {
    return qEnvironmentVariable("ARL_PLUGINS_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

int delaiSessionMs() {
    bool ok = false;
    const int ms = qEnvironmentVariable("ARL_PLUGINS_DELAI_MS").toInt(&ok);
    return ok && ms >= 1 && ms <= 10000 ? ms : 10000;
}

}  // namespace vantorel::plugin
