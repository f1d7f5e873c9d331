/*
 * Reads and writes one boolean straight from the settings, the getter and the setter sharing the
 * same key function and caching nothing.
 */
#include "ui/shell/preferences/update_manager.h"

#include <QSettings>

namespace vantorel {

QString UpdateManager::automaticChecksSettingsKey() { return QStringLiteral("misesAJour/verificationAutomatique"); }

bool UpdateManager::automaticChecksEnabled() { return QSettings().value(automaticChecksSettingsKey(), true).toBool(); }

void UpdateManager::setAutomaticChecksEnabled(bool enabled) {
    QSettings().setValue(automaticChecksSettingsKey(), enabled);
}

}  // namespace vantorel
