#pragma once
// What the gesture previews and zoom tiles of the open photo keep between two
// jobs: the reduced bases and the buffers they were made from, the render
// caches the jobs reuse, the ladder of preview sizes and the requests they
// answered. Owned by the render scheduler; the UI thread only (the jobs
// receive shared copies of the caches and bases).

#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/image_buffer.h"
#include "engine/render/gesture_preview.h"
#include "ui/develop/develop_view_rendu_outils.h"

namespace vantorel {

namespace engine {
struct RenderCache;
struct CacheContexteTuile;
}  // namespace engine

struct EtatGeste {
    // Reduced previews: the reduced base the last preview used, the one of
    // the ladder's top rung, the half-size base both were made from.
    std::shared_ptr<ImageBuffer> dragSource;
    std::shared_ptr<ImageBuffer> basePremierNiveau;
    std::weak_ptr<ImageBuffer> sourceBases;
    // One reduced base per rung of the ladder, so that each gesture walking
    // down finds the bases the previous ones built.
    std::vector<std::shared_ptr<ImageBuffer>> basesEchelons;
    // The running preview's half-size base and reduced base, the previous
    // preview's reduced base, and their identities (rendu::identiteImage).
    std::weak_ptr<ImageBuffer> sourceEnCours;
    const ImageBuffer* baseEnCours = nullptr;
    const ImageBuffer* basePrecedente = nullptr;
    quint64 idBaseEnCours = 0;
    quint64 idBasePrecedente = 0;
    int quartsTour = -1;  // quarter turns of the last preview, -1 before one
    int grandCote = 0;    // long side the last preview was asked at
    // The request revision the last job started under; a refinement asked
    // for the next job, and the revision the last refinement answered.
    quint64 revision = 0;
    bool affinageDemande = false;
    quint64 revisionAffinage = 0;
    // A reduced preview is running; the half-size render that came due
    // meanwhile waits for it and a pause after it, so that the two never
    // share the cores.
    bool apercuReduitEnVol = false;
    bool renduApresApercu = false;
    // Render caches of the previews (one per rung) and plain tiles, and of
    // the refinements.
    std::shared_ptr<engine::CachesApercuGeste> cachesRendu;
    std::shared_ptr<engine::RenderCache> cacheRenduAffinage;
    // Tiles' context: its caches, its reduced base and the base it was made from.
    std::shared_ptr<engine::CacheContexteTuile> cacheContexteTuile;
    std::shared_ptr<engine::CacheContexteTuile> cacheContexteAffinage;
    std::shared_ptr<ImageBuffer> baseContexteTuile;
    std::weak_ptr<ImageBuffer> sourceContexteTuile;
    rendu::SignaturesTuiles signaturesTuiles;
    // The ladder of preview sizes and the time since the last request or
    // the last preview delivered, whichever is later.
    engine::EchelleApercuGeste echelle;
    QElapsedTimer chrono;
};

}  // namespace vantorel
