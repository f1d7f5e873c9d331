#pragma once
// The model-free half of the landscape segmenter that runs on the engine's
// vector lanes (engine/compute/simd.h, so ARL_SIMD reaches it).

#include "ai/segmenteur_semantique.h"

namespace vantorel::ai {

// Fills *analyse (reset first, dureeMs kept) from the panoptic graph's
// outputs for a largeur x hauteur image: `logits` holds 251 values per query
// (250 categories, then no object), `masques` hm x wm mask logits per query.
// A query is kept when its best category is not "no object" and its softmax
// probability is above 0.85; each class map is the share of the class's
// detections in a softmax over the kept detections and a background logit
// of 0, and a pixel's segment the category of its strongest detection when
// that one outweighs the background. The vector levels and the plain one
// give the same bits. Any thread.
void remplirAnalyseSemantique(const float* logits, const float* masques, int requetes, int largeurMasques,
                              int hauteurMasques, int largeur, int hauteur, AnalyseSemantique* analyse);

}  // namespace vantorel::ai
