#pragma once
// One run of the render's stages with the context a run outside a whole
// render uses (contexteEtages: the look checks that need neither params nor
// a bench copy, the look prepared from the default store when none is given).

#include <string>

#include "engine/render/pipeline.h"

namespace vantorel::engine::testrun {

inline bool etagesSeuls(ImageF32& image, const DevelopParams& params, int first, const CancelToken* cancel,
                        PrimairesSortie primaries, int end, const looks::LookPrepare* prepared, std::string* error) {
    ContexteRendu contexte;
    if (!contexteEtages(params, primaries, prepared, contexte, error)) return false;
    return runStages(image,
                     {.contexte = contexte, .firstStage = first, .endStage = end, .cancel = cancel,
                      .primaries = primaries},
                     error);
}

}  // namespace vantorel::engine::testrun
