// HSV look-table texts: any bytes decoded; an accepted table has divisions in
// range and exactly its samples, and its own text decodes back to the same
// fingerprint. A refusal leaves one message and the table untouched.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "presets/look_table.h"

ARL_FUZZ_SEEDS({
    vantorel::engine::dcp::TableHsv t;
    t.teintes = 6;
    t.saturations = 3;
    t.valeurs = 2;
    t.encodageSrgb = true;
    for (int i = 0; i < 6 * 3 * 2 * 3; ++i) t.donnees.push_back(float(i % 7) * 0.25f - 0.5f);
    arl_fuzz::seed("table", vantorel::presets::encoderTableLook(t));
    t.valeurs = 0;
    t.donnees.resize(6 * 3 * 3);
    std::string texte = vantorel::presets::encoderTableLook(t);
    for (std::size_t i = 7; i < texte.size(); i += 9) texte.insert(i, "\n ");
    arl_fuzz::seed("table_lignes", texte);
})

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantorel::presets;
    const std::string texte(reinterpret_cast<const char*>(data), size);
    vantorel::engine::dcp::TableHsv t;
    t.teintes = 999;
    std::string erreur;
    if (!decoderTableLook(texte, &t, &erreur)) {
        if (erreur.empty() || t.teintes != 999 || !t.donnees.empty()) std::abort();
        return 0;
    }
    if (!erreur.empty() || t.teintes < 1 || t.teintes > 360 || t.saturations < 2 || t.saturations > 256 ||
        t.valeurs < 1 || t.valeurs > 256 || t.donnees.size() != std::size_t(t.teintes) * t.saturations * t.valeurs * 3)
        std::abort();
    vantorel::engine::dcp::TableHsv relu;
    if (!decoderTableLook(encoderTableLook(t), &relu, nullptr)) std::abort();
    if (empreinteTableLook(relu) != empreinteTableLook(t) || empreinteTableLook(t).size() != 32) std::abort();
    return 0;
}
