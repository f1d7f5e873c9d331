#pragma once
// Camera Raw look profiles: an XMP file whose crs:PresetType is "Look", a
// named hue/saturation/value table with the develop settings applied with it
// (its hidden settings), recognised and converted into look-profile data.
// Keeps nothing between calls; any thread, but not from inside a look-name
// resolver (the hidden settings go through the XMP preset conversion).

#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::presets {

// The value of the attribute crs:<nom>="..." found at the start of the text
// or after a blank (space, tab, line feed, vertical tab, form feed, carriage
// return), up to the next double quote, as written (no entity decoding).
// Empty without such an attribute or without its closing quote. A longer
// name that only ends or starts with nom is never taken for it.
std::string lireAttributCrs(const std::string& xmp, const std::string& nom);

// crs:PresetType is "Look", or the text is a standalone RGB-table profile.
bool estProfilLook(const std::string& xmp);

// Converts an HSV look: type 0, nom (first rdf:li of the crs:Name element,
// else the attribute, entities replaced), origine "Converti du profil Look
// « nom » de Camera Raw.", intensiteReglable (false only for SupportsAmount
// "False"), the table named by crs:LookTable (empty without one) and the
// hidden settings. False with *out untouched and the message in *error
// (when given): "ce fichier n'est pas un profil Look de Camera Raw", "profil
// à table RVB, non pris en charge", "table du profil introuvable" or the
// table decoder's message. Never throws.
bool convertirLookCameraRaw(const std::string& xmp, engine::looks::ProfilLookDonnees* out, std::string* error);

}  // namespace vantorel::presets
