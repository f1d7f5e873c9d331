// The Auto culling memory beside a catalogue, as any program may have left
// it: read from a file; every sharpness kept must be finite and not negative.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "ui/library/magasin_culling.h"

ARL_FUZZ_SEEDS({
    arl_fuzz::seed("complet", R"({"version":1,"raisons":{"4":"flou"},"nettetesSujet1024":{"1":33.5,"2":-1,"x":2},)"
                              R"("dernierPassage":[{"id":4,"avant":0,"pose":-1,"raisonAvant":"","raison":"flou"}]})");
    arl_fuzz::seed("vide", "{}");
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto fichier = arl_fuzz::scratchDir() / "memoire.tri-auto.json";
    if (!arl_fuzz::writeFile(fichier, data, size)) return 0;
    vantorel::autotri::MagasinCulling m;
    if (!m.charger(QString::fromStdString(fichier.string()))) return 0;
    for (const double v : std::as_const(m.nettetes))
        if (!std::isfinite(v) || v < 0) std::abort();
    return 0;
}
