#include "ui/shell/widgets/preuve.h"

#include <QCoreApplication>
#include <QStringList>

namespace vantorel {

bool modePreuveActif() {
    if (QCoreApplication::instance() == nullptr) return false;
    const QStringList args = QCoreApplication::arguments();
    return args.contains(QLatin1String("--snapshot")) || args.contains(QLatin1String("--snapshot-widget")) ||
           args.contains(QLatin1String("--selftest"));
}

} // namespace vantorel
