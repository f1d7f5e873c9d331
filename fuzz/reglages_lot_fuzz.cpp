// Develop texts of the catalogue reach the selection batches' per-photo
// steps as they are stored (imported catalogues included): every step must
// take any byte string without fault, the legacy-heal count must agree with
// the modernisation on every text the develop reader accepts, and what a
// step writes must read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "auto/reglages_lot.h"
#include "engine/model/develop_json.h"
#include "engine/model/setting_groups.h"

namespace {

bool relisible(const std::string& json, vantorel::engine::DevelopParams* p) {
    return vantorel::engine::fromJson(json, p, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    engine::DevelopParams lu;
    const bool lisible = relisible(texte, &lu);

    const int heritees = compterRetouchesHeritees(texte);
    std::string modernise;
    const int changees = moderniserRetouches(texte, &modernise);
    if (heritees < 0 || changees < 0) std::abort();
    if (lisible && heritees != changees) std::abort();
    if (changees > 0) {
        engine::DevelopParams p;
        if (!relisible(modernise, &p) || compterRetouchesHeritees(modernise) != 0) std::abort();
    }

    for (int sens : {-1, 1, 2}) {
        std::string tourne;
        const int r = tournerReglagesQuartDeTour(texte, sens, &tourne);
        if (r < 0 || r > 2) std::abort();
        engine::DevelopParams p;
        if (r == 0 && (!relisible(tourne, &p) || p.geometry.quarterTurns < 0 || p.geometry.quarterTurns > 3))
            std::abort();
    }

    const lot::Calcul rendu = calculRenduVersion9(texte);
    engine::DevelopParams p;
    if (rendu.statut == 0 && (!relisible(rendu.json, &p) || p.renderVersion != 9)) std::abort();

    engine::DevelopParams source;
    source.exposure = 0.5;
    const lot::Calcul colle = calculCollage(source, engine::kGroupesCollerParDefaut, texte);
    if (colle.statut == 0 && !relisible(colle.json, &p)) std::abort();
    if (colle.statut == 2 && lisible) std::abort();
    return 0;
}
