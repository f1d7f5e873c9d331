#pragma once
// Tiled application of a plane-to-plane processing: the source is cut into
// overlapping tiles, each tile processed, and the results blended back with
// ramps over the overlaps. The planning helpers tell how a size is cut; the
// restoration parameters say how a restoration graph is loaded and applied.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "ai/compteur_tuiles.h"
#include "ai/image_tools.h"
#include "ai/tenseur.h"
#include "engine/model/cancel_token.h"

namespace vantorel::ai {

// Phase timings in seconds, accumulated (the caller zeroes the record).
struct RelevePhasesRestauration {
    double decoupe = 0;       // cutting tiles out of the source
    double traitement = 0;    // inside the per-tile processing
    double assemblage = 0;    // blending and the final normalisation
    int32_t tuiles = 0;       // processing calls
    double preparationEntree = 0;  // building a tile's input tensor
    double inference = 0;          // the session run of a tile
    double conversionSortie = 0;   // checking and converting a tile's output
    double chargement = 0;         // loading the restoration session
};

struct OptionsTuilage {
    int32_t cote = 0;          // tile side in source pixels; below 1: no tiling
    int32_t recouvrement = 0;  // requested margin; negative counts as 0
    int32_t facteur = 1;       // result size / source size, at least 1
    bool tailleFixe = false;   // every tile cote x cote, mirrored past the edges
    const CancelToken* annulation = nullptr;  // polled before each tile
    RelevePhasesRestauration* releve = nullptr;
};

struct GeometrieTuilage {
    int32_t tuilesX = 0;
    int32_t tuilesY = 0;
    int64_t tuiles = 0;
    int64_t pixelsTraites = 0;     // handed to the processing, padding included
    int64_t pixelsImage = 0;
    int64_t pixelsRembourres = 0;  // processed pixels outside the image
    int64_t pixelsRedondants = 0;  // image pixels processed more than once
    int32_t pas = 0;               // step between tile origins
    int32_t marge = 0;             // effective margin
};

// The plan appliquerParTuiles follows; zeros for a width or height below 1.
GeometrieTuilage geometrieTuilage(int largeur, int hauteur, const OptionsTuilage& options);
// The plan of a grid of whole tiles whose last tile lies against the far
// edge, for planning and diagnostics.
GeometrieTuilage geometrieGrilleColleeAuxBords(int largeur, int hauteur, const OptionsTuilage& options);
// The number of processing calls appliquerParTuiles makes.
int nombreDeTuiles(int largeur, int hauteur, const OptionsTuilage& options);

using TraitementPlan = std::function<bool(const PlanF32&, PlanF32*, std::string*)>;

// Applies `traitement` to the whole source or to each tile, tiles row by row,
// and writes the blended result (source size x facteur, with the channel
// count the processing returns) to *destination, which is written only on
// success. The results of one tile row are kept, and the output rows that no
// later tile reaches are finished in one pass over them (the weights are
// known from the tile layout); rows the next tile row reaches keep their
// sums so far. The bits are those of whole-image accumulators. False with a French message in
// *erreur (when not null) on bad input, a failed processing or a cancel.
bool appliquerParTuiles(const PlanF32& source, const OptionsTuilage& options, const TraitementPlan& traitement,
                        PlanF32* destination, std::string* erreur);

// How a restoration graph is loaded and applied.
struct ParametresRestauration {
    int32_t cote = 512;
    int32_t facteur = 1;
    int32_t canauxEntree = 3;
    int32_t canauxSortie = 3;
    int32_t recouvrement = 32;
    bool cpuSeulement = false;
    bool conserverMoyenne = false;  // scale each tile's output to its input's mean
    int32_t fils = 1;               // intra-operation threads (0: the runtime's choice)
    bool borner = true;             // clamp outputs to [0, 1]
    bool mlProgram = false;
    bool rapide = false;
    std::string unites = "ALL";
    OptionsGraphe graphe;
    CompteurTuiles* tuiles = nullptr;  // borrowed; planned at the start, one per tile done
};

// Fills the record from the model's catalogue entry (margin: cote / 16, at
// least 8); false for a null record or an unknown model.
bool parametresDuCatalogue(ModelId id, ParametresRestauration* p);

}  // namespace vantorel::ai
