#pragma once
// The switches of the platform layer.

#include <QString>

namespace vantorel::options_plateforme {

// ARL_CARTE_SIMULEE: a folder shown as the only memory card; read at each
// call, so that a change during the run is followed.
QString carteSimulee();

}  // namespace vantorel::options_plateforme
