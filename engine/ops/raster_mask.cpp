#include "engine/ops/raster_mask.h"
