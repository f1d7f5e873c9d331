#include "platform/options_plateforme.h"

#include <QtGlobal>

namespace vantorel::options_plateforme {

QString carteSimulee() { return qEnvironmentVariable("ARL_CARTE_SIMULEE"); }

}  // namespace vantorel::options_plateforme
