/*
 * One process-wide counter is shared by the tiled run and its progress readers.
 */
#include "ai/avancement_deflou.h"

namespace vantorel::ai {

namespace {
CompteurTuiles gTuiles;
}  // namespace

CompteurTuiles& tuilesDeflou() { return gTuiles; }

void avancementDeflou(int* faites, int* total) { gTuiles.lire(faites, total); }

}  // namespace vantorel::ai
