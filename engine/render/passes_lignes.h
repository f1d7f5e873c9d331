#pragma once
// The row forms of the render's pointwise stages: what a stage does to one
// row for a context's settings, with the bits of the stage run on the whole
// image on the CPU. The stage loop takes runs of such stages through each
// row at once (one pass over memory instead of one per stage); the cached
// render takes a resumed run through them with its quantisation.

#include <cstddef>
#include <functional>
#include <vector>

#include "engine/compute/render_types.h"
#include "engine/compute/suite_lignes.h"

namespace vantorel::engine {

struct ContexteRendu;

// One stage's work on the w pixels of image row y (3 w floats), in place.
using PasseLigne = SuiteLignes;

enum class FormeEtage {
    Neutre,  // leaves the image as it is for these settings
    Lignes,  // its passes were appended, in order
    Image,   // runs on the whole image only (a neighbourhood, a measure, a GPU or AI form)
};

// Stage s (0..30) of a render of the checked context on a width x height
// image: its row passes appended to `passes` (nothing for Neutre and Image).
// `neural`: the AI detail tools are allowed. Throws what the stages'
// preparations throw. Any thread; the passes may run on several threads at
// once.
FormeEtage formeEtage(int s, const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural,
                      int width, int height, std::vector<PasseLigne>& passes);

// Stage s's work as one function of each sample's value alone, with the
// bits of its row passes, appended to `fonctions` when its form for these
// settings is one (nothing when the stage leaves the image as it is).
// False, appending nothing, when its form is another. Throws as formeEtage.
bool formeEchantillons(int s, const ContexteRendu& contexte, PrimairesSortie primaries, float iso, bool neural,
                       int width, int height, std::vector<std::function<void(float*, std::size_t)>>& fonctions);

}  // namespace vantorel::engine
