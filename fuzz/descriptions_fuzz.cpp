// Typed descriptions on arbitrary bytes: never crashes, normalised forms are
// stable, and every recognised term names categories of the COCO table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ai/descriptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::ai;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    const std::string f = normaliserMot(texte);
    if (normaliserMot(f) != f || (!f.empty() && (f.front() == ' ' || f.back() == ' '))) std::abort();
    const Description d = interpreterDescription(texte);
    for (const TermeDecrit& t : d.termes)
        for (int c : t.categories)
            if (*nomCategorieCoco(c) == '\0') std::abort();
    const std::string m = messageMotsInconnus(d);
    if (m.empty() != d.inconnus.empty()) std::abort();
    return 0;
}
