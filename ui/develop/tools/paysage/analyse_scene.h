#pragma once
// The scene analysis of the landscape section without its widgets: the
// settings the photo is rendered with, the task body that analyses it with
// the landscape model and keeps the sky and vegetation masks, and the text
// of its result. Any thread unless said.

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "ai/image_tools.h"
#include "ai/segmenteur_semantique.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/model/raster_mask.h"

namespace vantorel {

struct PaysageResult {
    engine::DevelopParams::Paysage paysage;  // analysed, the masks found, sliders 0
    double partCiel = 0;
    double partVegetation = 0;
    QString erreur;  // empty on success and on cancellation
    bool annulee = false;
    double dureeMs = 0;
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;
};

struct TacheAnalyseScene {
    std::shared_ptr<ai::SegmenteurSemantique> segmenteur;  // may be empty: asked from the pool
    std::string racineMagasin;
    std::shared_ptr<ai::ArretSemantique> arret;
    std::shared_ptr<ImageBuffer> base;
    engine::DevelopParams reglages;  // from reglagesPourAnalyseScene
    float iso = 0;
    // Turns a class mask of the analysis into the raster mask kept in the
    // settings; must be set.
    std::function<engine::ops::RasterMaskData(const ai::PlanF32&)> delimitation;
};

// The live settings with geometry, grain, vignette, lens blur, the landscape
// and relief groups back to their defaults and no local masks or fills.
engine::DevelopParams reglagesPourAnalyseScene(const engine::DevelopParams& reglages);
// The task body (worker thread).
PaysageResult executerAnalyseScene(const TacheAnalyseScene& tache);
// "Scène analysée en 2,5 s : ciel sur 31 %, aucune végétation détectée."
// with no-break spaces before ":" and "%".
QString texteSceneAnalysee(const PaysageResult& r);

}  // namespace vantorel
