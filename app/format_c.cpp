/*
 * Formats printf arguments under the "C" locale of the calling thread. Both public functions just
 * open and close the argument list; formatCListe measures, writes, then puts the thread's former
 * locale back before returning.
 */
#include "app/format_c.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace vantorel::demarrage {

namespace {

std::string formatCListe(const char* format, va_list args) {
    // The thread's locale is switched to "C" for this call only.
    static const locale_t kLocaleC = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t avant = uselocale(kLocaleC);
    va_list copie;
    // Measuring uses up the list it is given, so it gets a copy and `args` stays fresh for the
    // writing pass.
    va_copy(copie, args);
    const int n = std::vsnprintf(nullptr, 0, format, copie);
    va_end(copie);
    std::string texte;
    if (n > 0) {
        // vsnprintf also writes a final null: "12.5" needs 5 bytes, then is cut back to 4.
        texte.resize(size_t(n) + 1);
        std::vsnprintf(texte.data(), texte.size(), format, args);
        texte.resize(size_t(n));
    }
    uselocale(avant);
    return texte;
}

}  // namespace

std::string formatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string texte = formatCListe(format, args);
    va_end(args);
    return texte;
}

void ecrireC(std::ostream& flux, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string texte = formatCListe(format, args);
    va_end(args);
    flux << texte;
    flux.flush();
}

}  // namespace vantorel::demarrage
