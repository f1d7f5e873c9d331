#pragma once
// What the export dialog's files share: the canonical texts that compare
// recipes and settings.

#include <QString>

#include "export/export_settings.h"

namespace vantorel {

// The recipes JSON of the recipe alone, its enabled flag cleared.
QString cleDeRecette(const exporter::ExportRecipe& recette);
// The recipes JSON of a recipe named "-" that carries the settings: exactly
// the settings a recipe stores.
QString cleDeReglages(const exporter::ExportSettings& reglages);
// One of the built-in recipes, unchanged (name and subfolder included).
bool estRecetteParDefaut(const exporter::ExportRecipe& recette);

}  // namespace vantorel
