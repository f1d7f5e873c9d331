#pragma once
// Numbers of foreign texts in the "C" numeric locale, never the user's: one
// glibc locale object made once for the process (std::call_once) and kept.
// Every function is reentrant; any thread.

#include <string>

namespace vantorel::presets {

// strtod in the "C" locale: leading white space skipped, the longest numeric
// prefix read (hexadecimal, "inf" and "nan" included, as strtod does).
// *fin (when not null) points past what was read; 0 with *fin == texte when
// nothing was. errno is left as the caller had it. texte must not be null.
double lireDoubleC(const char* texte, char** fin);

// One double through printf's format (e.g. "%g", "%.10g") with a "." point
// whatever the user's locale. The format must take exactly one double.
std::string formaterNombreC(const char* format, double valeur);

}  // namespace vantorel::presets
