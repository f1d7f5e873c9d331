/*
 * Tells whether settings text carries generative fills by a cheap key search first, then a parse
 * that has the last word.
 */
#include "ui/library/generatif.h"

#include "engine/model/develop_json.h"
#include "engine/model/develop_params.h"

namespace vantorel {

bool aRemplissageGeneratif(const std::string& reglages) {
    if (reglages.find("\"genFills\"") == std::string::npos) return false;
    engine::DevelopParams params;
    return engine::fromJson(reglages, &params, nullptr) && !params.genFills.empty();
}

}  // namespace vantorel
