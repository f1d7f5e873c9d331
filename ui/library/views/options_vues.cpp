/*
 * Turns environment variables into switches and a path; a switch compares raw bytes, so unset,
 * empty or "true" mean off.
 */
#include "ui/library/views/options_vues.h"

#include <QFile>
#include <QtGlobal>

namespace vantorel::options_vues {

bool accueilHorsEcran() { return qgetenv("ARL_ACCUEIL") == "1"; }

QString catalogueMetadonnees() { return QFile::decodeName(qgetenv("ARL_METADATA_CATALOG")); }

bool demoMetadonnees() { return qgetenv("ARL_METADATA_DEMO") == "1"; }

}  // namespace vantorel::options_vues
