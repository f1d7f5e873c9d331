/*
 * Filters setting changes by namespace and key, ignores the value, and restarts a timer for the
 * two keys that matter.
 */
#include "platform/suivi_portail.h"

#include <QMetaObject>
#include <QTimer>

namespace vantorel::plateforme {

SuiviPortail::SuiviPortail(QTimer* minuterie) : QObject(minuterie), minuterie_(minuterie) {}

void SuiviPortail::reglageChange(const QString& espace, const QString& cle, const QDBusVariant&) {
    if (espace != QLatin1String("org.freedesktop.appearance")) return;
    if (cle != QLatin1String("accent-color") && cle != QLatin1String("color-scheme")) return;
    // The timer keeps its interval; a change while it runs starts the wait again.
    QMetaObject::invokeMethod(minuterie_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

} // namespace vantorel::plateforme

#include "moc_suivi_portail.cpp"
