#include "plugin/options_extensions.h"

#include <QtGlobal>

namespace vantorel::plugin {

QStringList dossiersDeLEnvironnement() {
    return qEnvironmentVariable("ARL_PLUGINS_DIR").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

}  // namespace vantorel::plugin
