#pragma once
// Writes the current settings of an Auto mode as the preferences and the Auto
// panel change them. Interface thread (QSettings).

#include <QJsonObject>
#include <QString>

namespace vantorel {

// Stores `objet` as compact JSON bytes under "autoModes/" + mode + "/courant".
void ecrireReglagesModeAuto(const QString& mode, const QJsonObject& objet);

}  // namespace vantorel
