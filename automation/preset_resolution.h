#pragma once
// What automation names in one argument, a name or the path of a JSON file:
// a develop preset, or an export recipe. French messages with ordinary
// spaces. Any thread; the recipe names read the application's settings.

#include <QString>

#include "engine/model/develop_params.h"
#include "export/export_settings.h"

namespace vantorel::controle {

// True when the argument ends with ".json", in any case: a file path.
bool estCheminJson(const QString& argument);

// A ".json" file: its top-level "params" object read as develop settings
// over what *params holds ("Preset illisible : %1 (%2)", "Preset illisible :
// %1 ne porte pas d'objet « params ».", "Preset illisible : réglages refusés
// dans %1 (%2)"). A name: the settings of the first preset of the store at
// `dossierMagasin` whose name equals it exactly ("Preset introuvable : « %1 »
// n'est pas dans le magasin (%2)."). False with the message in *message
// (when not null); *params is then not to be used.
bool resoudrePreset(const QString& argument, const QString& dossierMagasin, engine::DevelopParams* params,
                    QString* message);

// A ".json" file: the first recipe it holds ("Recette illisible : %1 (%2)",
// "Recette illisible : %1 ne porte aucune recette."). A name: the first of
// the stored recipes ("export/recipes", else the default recipes) whose name
// equals it in any case, or the first of them for an empty name ("Recette
// introuvable : « %1 ». Recettes connues : « a », « b »."). False with the
// message; *recette unchanged.
bool trouverRecette(const QString& argument, exporter::ExportRecipe* recette, QString* message);

}  // namespace vantorel::controle
