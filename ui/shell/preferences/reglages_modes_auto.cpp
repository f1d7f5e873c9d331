/*
 * Stores one Auto mode's current settings object under the key cleModeAuto builds, replacing
 * whatever that key held before.
 */
#include "ui/shell/preferences/reglages_modes_auto.h"

#include <QJsonDocument>
#include <QSettings>

#include "ui/library/reglages_mode_auto.h"

namespace vantorel {

void ecrireReglagesModeAuto(const QString& mode, const QJsonObject& objet) {
    QSettings().setValue(cleModeAuto(mode, QStringLiteral("courant")),
                         QJsonDocument(objet).toJson(QJsonDocument::Compact));
}

}  // namespace vantorel
