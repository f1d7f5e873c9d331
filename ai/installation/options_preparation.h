#pragma once
// The preparation supervisor's switch, read from the environment here alone.

#include <QByteArray>

namespace vantorel {

// The value of ARL_PREPARATION, empty when unset.
QByteArray valeurArlPreparation();

}  // namespace vantorel
