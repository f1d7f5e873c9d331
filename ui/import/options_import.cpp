/*
 * Wraps qEnvironmentVariable without a default: an unset variable gives a null QString, for which
 * isEmpty() holds.
 */
#include "ui/import/options_import.h"

#include <QtGlobal>

namespace vantorel::options_import {

QString dossierDepart() { return qEnvironmentVariable("ARL_IMPORT_DIR"); }

QString catalogueLightroomDepart() { return qEnvironmentVariable("ARL_LRCAT_PATH"); }

}  // namespace vantorel::options_import
