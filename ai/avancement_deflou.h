#pragma once
// The deblur's tile counters: how many tiles of the running deblur are done
// and how many it plans; 0 of 0 while none runs. Any thread.

#include "ai/compteur_tuiles.h"

namespace vantorel::ai {

// Reads the two counters together (either pointer may be null).
void avancementDeflou(int* faites, int* total);

// The counters the tiled run updates.
CompteurTuiles& tuilesDeflou();

}  // namespace vantorel::ai
