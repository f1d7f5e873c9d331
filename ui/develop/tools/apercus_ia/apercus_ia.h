#pragma once
// The deblur quick pass's reduction of the AI previews.

#include "engine/model/image_buffer.h"

namespace vantorel {

namespace apercus_ia {

// Longer side of the deblur's quick pass: ARL_DEFLOU_APERCU_COTE when it is a
// positive integer, else 1344.
int coteApercuDeflou();
// The base reduced by box averaging so that its longer side is `cote`: each
// pixel averages its block of source pixels per channel, rounded to 16 bits;
// channels and colour state kept. A copy when the base is not larger.
ImageBuffer reduireParBoites(const ImageBuffer& base, int cote);

}  // namespace apercus_ia
}  // namespace vantorel
