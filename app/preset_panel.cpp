/*
 * Qt derives the folder from the application identity, so set that first.
 */
#include "app/preset_panel.h"

#include <QStandardPaths>

namespace vantorel {

QString PresetPanel::storeDir() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presets");
}

}  // namespace vantorel
