#pragma once
// One row of a statistics walk over 8-bit RGB samples: each sample's luma,
// cell and counts, the kept samples' chroma points and grid cells. The same
// bits at every vector level. Any thread.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// Counts of one row, added to.
struct ComptesEchantillons {
    std::size_t noirs = 0, blancs = 0, satures = 0;
    std::size_t moyens[2] = {0, 0};  // left of colonneDroite, from it on
};

// Marks a cell whose sector the caller decides (near the circle or a line).
constexpr uint16_t kSecteurAReprendre = 0x8000;

// The chroma grid of the kept samples: 64 x 64 cells, finest near the
// neutral point where the points crowd.
constexpr int kCotesGrilleChroma = 64;

// A coordinate's column: v / (|v| + 1/8) spread over the grid, in single
// precision; 0 for NaN.
inline int colonneGrilleChroma(float v) {
    const float u = v / (std::fabs(v) + 0.125f);
    const float c = (u + 1.0f) * (0.5f * float(kCotesGrilleChroma));
    return !(c >= 0) ? 0 : c >= float(kCotesGrilleChroma - 1) ? kCotesGrilleChroma - 1 : int(c);
}

// Where one row's results go.
struct SortiesEchantillons {
    uint16_t* cellules = nullptr;       // one a sample
    uint32_t* octets = nullptr;         // one a sample: r | g << 8 | b << 16
    uint32_t* histogrammes = nullptr;   // four histograms of 2048 bins, added to
    std::array<float, 2>* pointsGardes = nullptr;  // the kept samples' points, packed: room for one a sample
    uint16_t* grilleGardes = nullptr;   // their chroma grid cells, packed: room for one a sample
};

struct ResultatLigne {
    std::size_t reprises = 0;  // cells marked kSecteurAReprendre
    std::size_t gardes = 0;    // kept samples
};

// Sample i is the three bytes at ligne + i * pasOctets, i < colonnes. With
// u = byte / 255.0 and luma = 0.2126 u_r + 0.7152 u_g + 0.0722 u_b (double,
// in that order) and its point {rapports[g * 256 + r], rapports[g * 256 + b]}:
// - it is kept when luma >= 0.06, u_max <= 0.95 and no byte is 0; the kept
//   samples' points go, in order, to pointsGardes and their grid cells,
//   colonneGrilleChroma(y) * 64 + colonneGrilleChroma(x), to grilleGardes;
// - cellules[i] = bin * 7 + sector, bin = int(luma * 128) within 0..127; the
//   sector 0 when a byte is 0 or the point lies within 0.1 of the origin,
//   else 1..6 by the signs of y, sqrt(3) x - y and sqrt(3) x + y; where they
//   lie within 1e-6 of a border, bin * 7 | kSecteurAReprendre;
// - ++histogrammes[(i % 4) * 2048 + int(luma * 2048) within 0..2047];
// - octets[i] = r | g << 8 | b << 16, the sample's bytes for later walks;
// and counts luma <= 2/255 (noirs), luma >= 250/255 (blancs), u_max > 0.04
// (satures), bytes max 6..249 (moyens). The packed outputs are written only
// within their first colonnes slots.
ResultatLigne echantillonnerLigne(const uint8_t* ligne, std::size_t pasOctets, std::size_t colonnes,
                                  std::size_t colonneDroite, const float* rapports, const SortiesEchantillons& s,
                                  ComptesEchantillons& c);

}  // namespace vantorel::engine
