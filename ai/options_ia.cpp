/*
 * Reads environment variables into a plain struct at each call and keeps nothing between calls, so
 * a changed variable shows in the next read. The processor count is passed straight through from
 * the engine.
 */
#include "ai/options_ia.h"

#include "engine/model/processeurs.h"


#include <algorithm>
#include <cstdlib>

namespace vantorel::ai {

namespace {

// Copies the text at once, since the pointer from getenv may stop being valid after a later change
// to the environment.
std::optional<std::string> lue(const char* nom) {
    const char* v = std::getenv(nom);
    return v != nullptr ? std::optional<std::string>(v) : std::nullopt;
}

std::string texte(const char* nom) { return lue(nom).value_or(std::string()); }

}  // namespace

OptionsIA lireOptionsIA() {
    OptionsIA o;
    o.cacheModeles = lue("ARL_CACHE_MODELES");
    o.modelesEmbarques = lue("ARL_MODELES_EMBARQUES");
    o.modelesIntegres = lue("ARL_MODELES_INTEGRES");
    o.sourceModeles = texte("ARL_SOURCE_MODELES");
    o.delaisEssaisMs = lue("ARL_DELAIS_ESSAIS_MS");
    o.modeleDeflou = texte("ARL_MODELE_DEFLOU");
    o.modeleNafnet = texte("ARL_MODELE_NAFNET");
    o.visuelMagasin = texte("ARL_VISUEL_MAGASIN");
    o.deflouProcesseur = lue("ARL_DEFLOU_PROCESSEUR");
    o.personnesModele = texte("ARL_PERSONNES_MODELE");
    o.coremlUnites = texte("ARL_COREML_UNITS");
    o.cacheCoreml = texte("ARL_CACHE_COREML");
    // Presence alone turns these three on: an empty text or "0" counts as on.
    o.ortVerbeux = lue("ARL_ORT_VERBOSE").has_value();
    o.coremlPlan = lue("ARL_COREML_PLAN").has_value();
    o.coremlAccuFp16 = lue("ARL_COREML_ACCU_FP16").has_value();
    return o;
}

int processeursPermisIA() { return engine::processeursDuProcessus(); }

}  // namespace vantorel::ai
