#pragma once
// The upload library's switches, read from the environment once, at the
// first call of optionsRetour(); nothing else in retour/ reads them.

#include <functional>

namespace vantorel::retour {

struct OptionsRetour {
    // ARL_RETOUR_ATTENTE_MS (ms, 0 to 1000): the shortest pause after a 429
    // and the wait before another try after a 5xx or a broken connection.
    // 1000 when unset or unusable; a server's longer pause is kept.
    int attenteMs = 1000;
};

// `variable` returns a switch's text, or null when it is unset. Pure.
OptionsRetour lireOptionsRetour(const std::function<const char*(const char*)>& variable);

// The environment's, read once; any thread.
const OptionsRetour& optionsRetour();

}  // namespace vantorel::retour
