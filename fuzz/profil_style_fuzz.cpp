// The learned style profile beside a catalogue, on arbitrary bytes: never
// crashes, and an accepted profile's text reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "auto/edition_auto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::autoedit;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    StyleProfile profil;
    std::string erreur;
    if (!profileFromJson(texte, &profil, &erreur)) return 0;
    StyleProfile relu;
    if (!profileFromJson(toJson(profil), &relu, &erreur)) std::abort();
    if (relu.palier != profil.palier || relu.baseSeule != profil.baseSeule || toJson(relu) != toJson(profil))
        std::abort();
    return 0;
}
