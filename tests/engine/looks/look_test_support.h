#pragma once
// RGB look records built in code for the look tests.
#include <cmath>
#include <string>

#include "engine/looks/look_profile.h"

namespace vantorel::engine::looks::testlook {

// The identity grid: each sample the index x 65535 / (n - 1), rounded.
inline TableRgb3D tableIdentite(uint32_t n = 32) {
    TableRgb3D t;
    t.divisions = n;
    t.samples.resize(std::size_t(n) * n * n * 3);
    std::size_t i = 0;
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t g = 0; g < n; ++g)
            for (uint32_t b = 0; b < n; ++b)
                for (uint32_t v : {r, g, b}) t.samples[i++] = uint16_t(std::lround(v * 65535.0 / (n - 1)));
    calculerEmpreintesRgb(t);
    return t;
}

// A warming table: red up, blue down by a fixed step (clamped).
inline TableRgb3D tableChaude(uint32_t n = 32) {
    TableRgb3D t = tableIdentite(n);
    for (std::size_t i = 0; i < t.samples.size(); i += 3) {
        t.samples[i] = uint16_t(std::min(65535, t.samples[i] + 4000));
        t.samples[i + 2] = uint16_t(std::max(0, t.samples[i + 2] - 4000));
    }
    calculerEmpreintesRgb(t);
    return t;
}

inline constexpr const char* kNatifsVides = R"({"attributs":{},"autres":[],"courbes":{}})";

inline ProfilLookDonnees lookRgb(TableRgb3D t = tableChaude(), const std::string& recette = "rgb-operator-v1") {
    ProfilLookDonnees d;
    d.typeTable = 1;
    d.intensiteReglable = false;
    d.tableRgb = std::move(t);
    d.parametresNatifs = kNatifsVides;
    d.recette = recette;
    return d;
}

}  // namespace vantorel::engine::looks::testlook
