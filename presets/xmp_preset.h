#pragma once
// Camera Raw and Lightroom XMP presets, and the Camera Raw settings of one
// photo written as XMP, converted into develop settings with a report of
// what was carried over faithfully, approximately or not at all. The text is
// scanned, not parsed as a document: malformed XML is not refused, and what
// the scanners find is used. Keeps nothing between calls; any thread,
// several at once.

#include <optional>
#include <string>
#include <string_view>

#include "presets/lightroom_preset.h"
#include "presets/photo_context.h"

namespace vantorel::presets {

// The preset of an XMP text (bytes, UTF-8 expected, not checked). contexte:
// the photo the settings belong to (null for a preset file): its anchor,
// tint, orientation, camera, lens, shape and per-photo flag. Values are taken
// as read, without bounds. Empty on failure with, when erreur is not null,
// "XMP vide" or "aucune cle Camera Raw (crs) trouvee dans le XMP"; erreur is
// untouched on success. The name stays empty when the text names nothing.
std::optional<LightroomPreset> parseLightroomXmp(const std::string& xmp, std::string* erreur = nullptr,
                                                 const PhotoContext* contexte = nullptr);

// The decoded text of the first "<RDF:li>" (or "<RDF:li " + attributes) item
// of an element's content, whatever its language; empty when there is none.
std::optional<std::string> lirePremierLi(std::string_view contenu, std::string_view prefixeRdf);

// strtod in the "C" locale from the start of the text (leading blanks
// skipped, the longest numeric prefix read, the rest ignored); 0 when there
// is no number or it is not finite.
double lireNombreSouple(std::string_view texte);

}  // namespace vantorel::presets
