#pragma once
// The import dialogs' switches (ARL_* environment variables of their
// scripted runs), read at each call: the dialogs read the environment
// nowhere else.

#include <QString>

namespace vantorel::options_import {

// ARL_IMPORT_DIR: the folder a new import dialog lists at once; empty when unset.
QString dossierDepart();

// ARL_LRCAT_PATH: the Lightroom catalogue a new import dialog previews at
// once; empty when unset.
QString catalogueLightroomDepart();

}  // namespace vantorel::options_import
