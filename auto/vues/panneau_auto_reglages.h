#pragma once
// What the Auto panel's pages and settings share: the culling settings as
// JSON, the label of the default retouching preset and the white-balance
// names. Interface thread only.

#include <QJsonObject>
#include <QString>

#include "ui/library/reglages_culling.h"

namespace vantorel {

// The ten keys of the culling settings, in their order.
QJsonObject jsonCulling(const autotri::ReglagesCulling& r);
// The translated label of the default retouching preset.
QString libellePresetDefaut();
// 0 "Boîtier", 1 "Automatique", 2 "Boîtier ajusté", 3 "Conserver la balance
// actuelle"; empty for another index.
QString nomBalance(int i);

}  // namespace vantorel
