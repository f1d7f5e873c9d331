#pragma once
// Free helpers of the develop view's subject cut-out: restricting a matte
// to a designated zone, turning a matte into a raster mask, and the texts
// the cut-out writes. Any thread.

#include <QString>

#include "ai/image_tools.h"
#include "engine/model/raster_mask.h"

namespace vantorel {

// The matte restricted to the zone: kept over the zone widened by about
// 1.2 % of the long side, faded to zero outside; the zone's own samples
// when the matte covers less than half of it; the matte itself for an
// unusable matte or an empty zone.
ai::PlanF32 matteDansLaZone(const ai::PlanF32& matte, const engine::ops::RasterMaskData& zone);

// A one-channel matte as a raster mask, at the smallest of 256, 384, 512,
// 768 and 1024 that keeps the edge band within 1.5 times its width (else the
// matte's size). Empty for an unusable plane.
engine::ops::RasterMaskData delimitationPlanMasque(const ai::PlanF32& matte);

// "Sujet détouré : 42,4 % de l'image, en 2,5 s." and the object wording.
QString texteSujetDetoure(double part, double dureeMs, bool objet);
// The installer's progress: "%1…" for an unknown total, else whole mebibytes.
QString texteProgressionInstallation(const QString& libelle, qint64 fait, qint64 total);

}  // namespace vantorel
