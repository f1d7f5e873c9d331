#pragma once
// The fine-detail zone pass: a second look at a small selection. It finds a
// zone around the selected pixels, has the caller render that zone at up to
// 1024 pixels, selects the object again there (from the user's clicks when
// some fall inside, else from the resampled selection), mattes the zone and
// returns the merged fine edges as a patch for the mask.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ai/detoureur.h"
#include "ai/image_tools.h"
#include "ai/segmenteur.h"
#include "engine/model/raster_mask.h"

namespace vantorel::ai {

struct ClicNormalise {
    double x = 0;
    double y = 0;
    bool inclus = true;
};

struct EntreePasseDetail {
    engine::ops::RasterMaskData selection;  // weights of 128 or more are selected
    std::vector<ClicNormalise> clics;
    double rapport = 1;  // image width / height
    // Renders the zone at exactly largeur x hauteur as an RGB plane.
    std::function<PlanF32(const engine::ops::RasterRect& zone, int largeur, int hauteur)> rendu;
    Segmenteur* segmenteur = nullptr;  // may be null
    Detoureur* detoureur = nullptr;    // without it the pass does nothing
    const std::atomic<bool>* annulation = nullptr;
};

struct SortiePasseDetail {
    engine::ops::RasterRustine rustine{{0, 0, 1, 1}, 0, 0, {}};  // empty: no patch
    engine::ops::RasterRect zone{0, 0, 1, 1};
    bool annule = false;
    std::string erreur;
    double dureeMs = 0;  // written on every true return
};

// The zone worth a closer look for a largeur x hauteur byte mask covering
// `cadre` of the image; none when the selection is empty, its box covers
// more than 40 % of the image, or the zone would cover 80 % or more.
std::optional<engine::ops::RasterRect> zoneDeDetail(const unsigned char* poids, int largeur, int hauteur,
                                                    const engine::ops::RasterRect& cadre, double rapport);
std::optional<engine::ops::RasterRect> zoneDeDetail(const engine::ops::RasterMaskData& masque, double rapport);
// The pixel size giving the zone a longer side of `cote`; 0 x 0 for an
// invalid zone or cote below 1.
void dimensionsZone(const engine::ops::RasterRect& zone, double rapport, int cote, int* largeur, int* hauteur);
// The zone of an image resampled to largeur x hauteur (area mean when
// reducing, bilinear when enlarging).
PlanF32 decouperZone(const PlanF32& image, const engine::ops::RasterRect& zone, int largeur, int hauteur);
// The clicks inside the zone, in its pixels; empty without an inclusion click.
std::vector<PointDeSelection> clicsDansLaZone(const std::vector<ClicNormalise>& clics,
                                              const engine::ops::RasterRect& zone, int largeur, int hauteur);
// The selection resampled over the zone, one channel 0..1.
PlanF32 selectionDansLaZone(const engine::ops::RasterMaskData& selection, const engine::ops::RasterRect& zone,
                            int largeur, int hauteur);
// The matte kept inside the selection widened by about 1.2 % of the side;
// the selection itself when the matte disagrees with it.
PlanF32 fusionnerBordsFins(const PlanF32& matte, const PlanF32& selection);
// A one-channel plane as a patch of at most 1024 on its longer side.
engine::ops::RasterRustine rustineDepuisMatte(const PlanF32& plan, const engine::ops::RasterRect& zone);
// The whole pass on the caller's thread; true when it ran to its end (with
// or without a patch), false on failure or cancellation.
bool executerPasseDetail(const EntreePasseDetail& entree, SortiePasseDetail* sortie);

}  // namespace vantorel::ai
