/*
 * Reads the ARL_PREPARATION environment variable afresh at each call.
 */
#include "ai/installation/options_preparation.h"

namespace vantorel {

QByteArray valeurArlPreparation() { return qgetenv("ARL_PREPARATION"); }

}  // namespace vantorel
