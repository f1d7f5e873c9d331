// RGB look text and native-parameter readers on arbitrary text: never crash;
// an accepted RGB look is canonical (it writes back to the same bytes) and
// its table evaluates without leaving [0, 1]. With ARL_FUZZ_SEED_DIR set, a
// valid look text is written there as a seed and the process ends.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/looks/look_profile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vantorel::engine::looks;
    const char* dossier = std::getenv("ARL_FUZZ_SEED_DIR");
    if (dossier == nullptr) return 0;
    ProfilLookDonnees d;
    d.typeTable = 1;
    d.recette = "rgb-operator-v1";
    d.parametresNatifs = R"({"attributs":{"Version":"15.4"},"autres":[],"courbes":{}})";
    TableRgb3D& t = d.tableRgb;
    t.divisions = 32;
    for (uint32_t r = 0; r < 32; ++r)
        for (uint32_t g = 0; g < 32; ++g)
            for (uint32_t b = 0; b < 32; ++b)
                for (uint32_t v : {r, g, b}) t.samples.push_back(uint16_t((v * 65535 + 16) / 31));
    calculerEmpreintesRgb(t);
    std::ofstream(std::string(dossier) + "/identite.json", std::ios::binary) << ecrireJsonRgb(d);
    std::ofstream(std::string(dossier) + "/natifs.json", std::ios::binary) << d.parametresNatifs;
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::engine::looks;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    bool actif = false;
    std::string erreur;
    if (!qualifierParametresRgb(texte, &actif, &erreur) && erreur.empty()) std::abort();
    vantorel::engine::DevelopParams p;
    traduireInterieursRgb(texte, &p, nullptr);

    ProfilLookDonnees d;
    if (!lireJsonRgb(texte, &d, &erreur)) {
        if (erreur.empty()) std::abort();
        return 0;
    }
    if (ecrireJsonRgb(d) != texte || !verifierEmpreintesRgb(d.tableRgb, nullptr)) std::abort();
    DoseRgb dose;
    if (preparerDoseRgb(d.tableRgb, 1.0, &dose, nullptr)) {
        float px[3] = {0.3f, 2.0f, -0.5f};
        if (evaluerPixelProPhoto(d.tableRgb, dose, px))
            for (float v : px)
                if (!(v >= 0 && v <= 1)) std::abort();
    }
    return 0;
}
