#pragma once
// One AI mask component that the Lightroom readers translated without its
// plane: the plane is computed on the photo later and stored into the
// component named here.

#include <cstddef>

namespace vantorel::lrcat {

struct MasqueIAACalculer {
    std::size_t masque = 0;      // index of the mask in the settings' mask list
    std::size_t composante = 0;  // index of the component within that mask
    int genre = 0;               // 1 subject, 2 sky, 3 depth range
    double bas = 0;              // depth range: lower limit of full effect, 0..1 (0 otherwise)
    double haut = 1;             // depth range: upper limit of full effect, bas..1 (1 otherwise)
    double fondu = 0;            // depth range: soft edge on each side, 0..1 (0 otherwise)
    bool operator==(const MasqueIAACalculer&) const = default;
};

}  // namespace vantorel::lrcat
