#pragma once
// Film simulation: a 3D colour look-up table applied to the display-range
// image, and the process-wide cache through which renders obtain tables by
// identifier.

#include <functional>
#include <memory>
#include <string>

#include "engine/compute/image_f32.h"
#include "engine/model/clut3d.h"
#include "engine/model/look_groups.h"

namespace vantorel::engine::ops {

// Recolours the image in place through `table` with trilinear interpolation,
// blended by sim.strength (0..100, clamped; 100 = the table alone). Does
// nothing when sim.clut is empty, the strength is <= 0 or not a number, or
// the table is null or not usable (size < 2 or not size^3 * 3 values).
// Samples are clamped to [0, 1] on the way in and out (NaN reads as 0).
// Any thread.
void applyFilmSim(ImageF32& image, const FilmSimulation& sim, const Clut3D* table);

}  // namespace vantorel::engine::ops

namespace vantorel::engine::filmsim {

// Turns a film-simulation identifier into a table; null when there is none.
// Called outside the cache's lock, possibly on several render threads at once.
using Loader = std::function<std::shared_ptr<const Clut3D>(const std::string&)>;

// Replaces the loader (an empty function leaves none). Any thread; a load
// already running keeps the loader it started with.
void setLoader(Loader loader);

// The table of `id`: cached (then most recently used), or loaded now and
// recorded with put(). Null for an empty id, for an id whose load failed
// since the last clearCache() (not retried), and without a loader. The cache
// keeps the 4 most recently used tables and the 16 latest failures; a
// returned table stays alive while the caller holds it. Any thread.
std::shared_ptr<const Clut3D> acquire(const std::string& id);

// Records a load result: a table becomes the most recently used entry (and
// its id no longer counts as failed); null marks the id as failed. An empty
// id does nothing. Any thread.
void put(const std::string& id, std::shared_ptr<const Clut3D> table);

// Forgets every table and every failure. Any thread.
void clearCache();

}  // namespace vantorel::engine::filmsim
