#pragma once
// The message shown for a diagnostic of the RGB-look code (converters, look
// store, look preparation, bench copies, archives, renders). Diagnostics are
// French texts that are also the source texts of the "RgbLook" translation
// context; those with a variable part are looked up by their shape. No state;
// any thread (Qt's translation lookup is).

#include <string>

namespace vantorel::presets {

// In this order:
// - "Look/Parameters/<P>" followed by one of the three suffixes " n'est pas
//   un nombre fini", " hors limites", " actif ou inconnu, non pris en charge"
//   (the whole text at least 16 bytes): the translation of
//   "Look/Parameters/%1<suffix>" with P for %1;
// - a text starting with one of the nine known prefixes ("Propriété
//   Lightroom extérieure non prise en charge : "...): the translation of
//   "<prefix>%1" with the rest for %1;
// - otherwise the translation of the whole text, or the text itself.
// UTF-8 in and out; byte-for-byte comparisons.
std::string localiserDiagnosticRgb(const std::string& diagnostic);

}  // namespace vantorel::presets
