/*
 * Recognises proof runs by looking in the application's arguments at each call, and keeps one
 * process-wide atomic flag for the write hooks.
 */
#include "ui/shell/widgets/preuve.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>

namespace vantorel {

namespace {
std::atomic<bool> gCrochetsEcriture{false};
}  // namespace

void autoriserCrochetsEcriture(bool autorises) { gCrochetsEcriture.store(autorises); }

bool crochetsEcritureAutorises() { return gCrochetsEcriture.load(); }

bool modePreuveActif() {
    // QCoreApplication::arguments() needs an application object, so a call made before one exists
    // answers false.
    if (QCoreApplication::instance() == nullptr) return false;
    const QStringList args = QCoreApplication::arguments();
    return args.contains(QLatin1String("--snapshot")) || args.contains(QLatin1String("--snapshot-widget")) ||
           args.contains(QLatin1String("--selftest"));
}

} // namespace vantorel
