#pragma once
// A camera colour model (the unit of the per-photo fit and of the per-camera
// model files) and the sensor/JPEG proxy grid of one photo.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ops/camera/camera_rendering_state.h"

namespace vantorel::engine::ops {

struct ModeleBoitier {
    std::array<double, 9> matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};  // W-space to Rec. 2020, row by row
    boitier::Table hueSat;  // no data: no table
    TonBoitier tone;
    std::string origin;     // "repli-neutre", "repli-spectral", "profil-modele+jpeg", ...
    std::string model;      // camera model
    bool valid = false;     // false: no model
};

// Averaged sensor and JPEG cells of one photo on the same grid.
struct ProxyBoitier {
    int nx = 0;
    int ny = 0;
    std::vector<Rvb> capteur;         // nx × ny sensor triples (W-space), cell cx + nx × cy
    std::vector<std::uint8_t> sature; // nx × ny: 1 when the cell holds clipped samples
    std::vector<Rvb> jpeg;            // nx × ny linear Rec. 2020 triples; empty: no JPEG proxy
    int monochromes = 0;              // cells whose JPEG triple is grey
};

}  // namespace vantorel::engine::ops
