/*
 * Reads the environment anew at each call; an unset variable reads as empty, so diagnosticFenetre
 * gives false and animationsReduitesEnEssai true.
 */
#include "platform/options_plateforme.h"

#include <QtGlobal>

namespace vantorel::options_plateforme {

QString carteSimulee() { return qEnvironmentVariable("ARL_CARTE_SIMULEE"); }

bool diagnosticFenetre() { return qgetenv("ARL_DIAG_FENETRE") == "1"; }

bool animationsReduitesEnEssai() { return qgetenv("ARL_REDUIRE_ANIMATIONS") != "0"; }

}  // namespace vantorel::options_plateforme
