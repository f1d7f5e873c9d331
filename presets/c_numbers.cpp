#include "presets/c_numbers.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <mutex>

namespace vantorel::presets {

namespace {

// Null when glibc cannot make it (out of memory): callers then fall back to
// the plain functions, whose "C" locale is the default of a program that
// never called setlocale.
locale_t localeNumeriqueC() {
    static std::once_flag once;
    static locale_t loc = static_cast<locale_t>(nullptr);
    std::call_once(once, [] { loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr)); });
    return loc;
}

}  // namespace

double lireDoubleC(const char* texte, char** fin) {
    const int errnoAppelant = errno;
    char* bout = nullptr;
    const locale_t loc = localeNumeriqueC();
    const double v = loc ? strtod_l(texte, &bout, loc) : strtod(texte, &bout);
    errno = errnoAppelant;
    if (fin) *fin = bout;
    return v;
}

std::string formaterNombreC(const char* format, double valeur) {
    char tampon[64];
    const locale_t loc = localeNumeriqueC();
    // uselocale changes the calling thread's locale only.
    const locale_t avant = loc ? uselocale(loc) : static_cast<locale_t>(nullptr);
    const int n = snprintf(tampon, sizeof tampon, format, valeur);
    if (loc) uselocale(avant);
    if (n < 0) return std::string();
    if (size_t(n) < sizeof tampon) return std::string(tampon, size_t(n));
    std::string grand(size_t(n) + 1, '\0');
    if (loc) uselocale(loc);
    snprintf(grand.data(), grand.size(), format, valeur);
    if (loc) uselocale(avant);
    grand.resize(size_t(n));
    return grand;
}

}  // namespace vantorel::presets
