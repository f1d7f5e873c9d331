#pragma once
// Settings of the Auto modes as the preferences, the Auto panel and the
// library's blur badge share them: one compact JSON object per mode and
// name under "autoModes/<mode>/<name>". Interface thread (QSettings).

#include <QJsonObject>
#include <QString>

namespace vantorel {

// "autoModes/" + mode + "/" + nom.
QString cleModeAuto(const QString& mode, const QString& nom);
// The JSON object stored under `cle`; an empty object when the value is
// absent, empty or not a JSON object.
QJsonObject lireObjetJsonReglage(const QString& cle);
// The current settings of an Auto mode (its "courant" object).
QJsonObject reglagesCourantsModeAuto(const QString& mode);
// Stores `reglages` as the mode's "courant" object, compact JSON bytes.
void ecrireReglagesModeAuto(const QString& mode, const QJsonObject& reglages);

}  // namespace vantorel
