#pragma once
// The stop state of one culling run, shared by the object that started it and
// the run's work: a stop flag read before each pass and the analyser running
// a pass, published under a lock so that a stop also reaches it between
// photos and never reaches a destroyed one.

#include <atomic>
#include <mutex>

#include "auto/tri/analyseur_tri.h"

namespace vantorel {

struct ArretAnalyse {
    std::atomic<bool> demande{false};
    std::mutex verrou;
    tri::AnalyseurTri* analyseur = nullptr;  // guarded by verrou

    // Any thread: raises the flag, then the published analyser's own.
    void arreter() {
        demande.store(true);
        std::lock_guard<std::mutex> garde(verrou);
        if (analyseur != nullptr) analyseur->arretDemande.store(true);
    }
    void publier(tri::AnalyseurTri* a) {
        std::lock_guard<std::mutex> garde(verrou);
        analyseur = a;
    }
};

// The analysis of one pass under `arret`. The analyser clears its own flag as
// a pass starts, so the progress callback carries a stop asked meanwhile over
// to it: the pass then ends after the photo in hand.
inline tri::BilanTri analyserSousArret(tri::AnalyseurTri& analyseur, ArretAnalyse& arret,
                                       const std::vector<tri::PhotoATrier>& photos,
                                       const std::function<void(int32_t, int32_t)>& progression) {
    return analyseur.analyser(photos, [&](int32_t faites, int32_t total) {
        if (arret.demande.load()) analyseur.arretDemande.store(true);
        if (progression) progression(faites, total);
    });
}

}  // namespace vantorel
