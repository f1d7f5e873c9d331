/*
 * Finds which stages bound the GPU residency and decides whether a stage inside it must first wait
 * for queued GPU work. The bounds come from one scan of the stage descriptors, and both public
 * bounds and the wait decision read that same result.
 */
#include "engine/render/render_residency.h"

#include <utility>

#include "engine/render/stages.h"

namespace vantorel::engine {

namespace {

std::pair<int, int> residenceBornes() {
    static const std::pair<int, int> bornes = [] {
        int debut = -1, fin = -1;
        // Gaps are allowed: the range runs from the first to the last stage with a gpuPrend,
        // whatever lies between. With none, both bounds stay -1 and every stage from 0 up counts
        // as outside.
        for (int s = 0; s < kNombreEtages; ++s)
            if (descripteurEtage(s).gpuPrend != nullptr) {
                if (debut < 0) debut = s;
                fin = s;
            }
        return std::pair{debut, fin};
    }();
    return bornes;
}

}  // namespace

int residenceDebut() { return residenceBornes().first; }
int residenceFin() { return residenceBornes().second; }

bool residenceDoitAttendre(int stage, const ops::ContexteResidence& c) {
    if (stage < residenceDebut() || stage > residenceFin()) return false;
    const ops::DescripteurEtage& d = descripteurEtage(stage);
    if (!d.actif(c.reglages, c.traits)) return false;
    // Reached only by active stages, since an inactive one leaves the image alone. A null gpuPrend
    // means CPU work, hence a wait.
    return d.gpuPrend == nullptr || !d.gpuPrend(c);
}

bool residenceDoitAttendre(int stage, const DevelopParams& e, bool neural, bool composition,
                           const compute::Backend& backend) {
    const ops::TraitsVersion traits = ops::traitsVersion(e.renderVersion);
    return residenceDoitAttendre(stage, {e, traits, neural, composition, backend});
}

}  // namespace vantorel::engine
