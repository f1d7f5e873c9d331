// The recipes JSON text kept in the settings, read and written again.

#include <cstdint>

#include "export/export_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::exporter;
    const QList<ExportRecipe> recipes =
        recipesFromJson(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Once read, a list survives its own JSON.
    const QString json = recipesToJson(recipes);
    if (recipesToJson(recipesFromJson(json)) != json) __builtin_trap();
    return 0;
}
