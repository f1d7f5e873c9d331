#include "ui/publish/options_publier.h"

#include <cstdlib>

namespace vantorel {

namespace {

OptionsPublier& enregistrement() {
    static OptionsPublier options = lireOptionsPublier([](const char* nom) { return std::getenv(nom); });
    return options;
}

}  // namespace

OptionsPublier lireOptionsPublier(const std::function<const char*(const char*)>& variable) {
    OptionsPublier o;
    const char* demo = variable("ARL_PUBLISHED_SET_DEMO");
    o.ensembleDemo = demo != nullptr && *demo != '\0';
    return o;
}

const OptionsPublier& optionsPublier() { return enregistrement(); }

void poserOptionsPublier(const OptionsPublier& options) { enregistrement() = options; }

}  // namespace vantorel
