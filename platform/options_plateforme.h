#pragma once
// The switches of the platform layer.

#include <QString>

namespace vantorel::options_plateforme {

// ARL_CARTE_SIMULEE: a folder shown as the only memory card; read at each
// call, so that a change during the run is followed.
QString carteSimulee();

// ARL_DIAG_FENETRE exactly "1": the native window's diagnostics lines on
// standard error. Read at each call.
bool diagnosticFenetre();

// ARL_REDUIRE_ANIMATIONS other than "0" (unset included): test and self-test
// runs reduce the animations. Read at each call.
bool animationsReduitesEnEssai();

}  // namespace vantorel::options_plateforme
