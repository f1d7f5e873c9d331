/*
 * Reads the preferences' options from environment variables on first request, then keeps them
 * until poserOptionsPreferences replaces them.
 */
#include "ui/shell/preferences/options_preferences.h"

#include <cstdlib>
#include <optional>

namespace vantorel {

namespace {
std::optional<OptionsPreferences>& enregistrement() {
    static std::optional<OptionsPreferences> o;
    return o;
}
}  // namespace

OptionsPreferences lireOptionsPreferences(const std::function<const char*(const char*)>& variable) {
    OptionsPreferences o;
    if (const char* s = variable("ARL_PREFS_SECTION")) o.section = QString::fromLocal8Bit(s);
    // Presence alone counts: a variable set to an empty text still turns it on.
    o.demoRaccourcis = variable("ARL_PREFS_DEMO_RACCOURCIS") != nullptr;
    if (const char* s = variable("ARL_DETOURAGE_MAGASIN")) o.magasinDetourage = QString::fromLocal8Bit(s);
    return o;
}

const OptionsPreferences& optionsPreferences() {
    auto& o = enregistrement();
    // Options set beforehand win: the environment is then not read.
    if (!o) o = lireOptionsPreferences([](const char* nom) -> const char* { return std::getenv(nom); });
    return *o;
}

void poserOptionsPreferences(const OptionsPreferences& options) { enregistrement() = options; }

}  // namespace vantorel
