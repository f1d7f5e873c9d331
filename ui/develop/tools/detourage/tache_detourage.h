#pragma once
// Free helpers of the develop view's subject cut-out: restricting a matte
// to a designated zone, turning a matte into a raster mask, and the texts
// the cut-out writes. Any thread.

#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include "ai/detoureur.h"
#include "ai/image_tools.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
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

// The result of one cut-out task.
struct DetourageResult {
    engine::ops::RasterMaskData masque;  // empty when nothing was cut out
    double part = 0;                     // share of matte values above one half
    double dureeMs = 0;                  // set when the matting ran to its end
    bool annule = false;
    QString erreur;
    std::shared_ptr<ai::Detoureur> detoureur;  // the model used, for the view to keep
};

// What a cut-out task captures at launch. The cancel record's first flag is
// raised to stop; the second tells that the model is loading.
struct TacheDetourage {
    struct Annulation {
        ai::ArretDetourage arret;
        std::atomic<bool> chargement{false};
    };
    std::shared_ptr<ai::Detoureur> detoureur;  // cached model, may be empty
    std::shared_ptr<std::atomic<int>> etape;   // 10 model, 11 render, 12 mask
    std::string racineMagasin;
    std::shared_ptr<Annulation> annulation;
    std::shared_ptr<ImageBuffer> base;
    engine::DevelopParams reglages;  // already the analysis settings
    float iso = 0;
    engine::ops::RasterMaskData zone;  // empty for the whole photo
};

// The cut-out task body (worker thread): the model from the pool when none
// was captured, a render at 2048 pixels, the matte restricted to the zone,
// and the raster mask when at least 0.2 % of the matte is subject.
DetourageResult executerDetourage(const TacheDetourage& tache);

// "Sujet détouré : 42,4 % de l'image, en 2,5 s." and the object wording.
QString texteSujetDetoure(double part, double dureeMs, bool objet);
// The installer's progress: "%1…" for an unknown total, else whole mebibytes.
QString texteProgressionInstallation(const QString& libelle, qint64 fait, qint64 total);

}  // namespace vantorel
