/*
 * Turns environment variables into one options record and keeps a single copy per process, which
 * the getter hands out and the setter overwrites through the same function-local static.
 */
#include "ui/print/options_impression.h"

#include <cstdlib>
#include <cstring>

namespace vantorel {

namespace {

OptionsImpression& enregistrement() {
    static OptionsImpression options = lireOptionsImpression([](const char* nom) { return std::getenv(nom); });
    return options;
}

}  // namespace

OptionsImpression lireOptionsImpression(const std::function<const char*(const char*)>& variable) {
    const auto texte = [&](const char* nom) {
        const char* v = variable(nom);
        return v != nullptr ? QString::fromLocal8Bit(v) : QString();
    };
    OptionsImpression o;
    o.catalogue = texte("ARL_PRINT_CATALOG");
    const char* demo = variable("ARL_PRINT_DEMO");
    // Exactly "1" switches this on; "0" or "true" leave it off, whereas livreDemo below accepts
    // even an empty value.
    o.demo = demo != nullptr && std::strcmp(demo, "1") == 0;
    o.disposition = texte("ARL_PRINT_DISPOSITION");
    o.gabarit = texte("ARL_PRINT_GABARIT");
    o.livreDemo = variable("ARL_LIVRE_DEMO") != nullptr;
    return o;
}

const OptionsImpression& optionsImpression() { return enregistrement(); }

void poserOptionsImpression(const OptionsImpression& options) { enregistrement() = options; }

}  // namespace vantorel
