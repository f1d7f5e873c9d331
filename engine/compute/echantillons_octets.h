#pragma once
// One row of a statistics walk over 8-bit RGB samples: each sample's luma,
// chroma point, cell and counts. The same bits at every vector level. Any
// thread.

#include <array>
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

// Sample i is the three bytes at ligne + i * pasOctets, i < colonnes. With
// u = byte / 255.0 and luma = 0.2126 u_r + 0.7152 u_g + 0.0722 u_b (double,
// in that order), writes:
// - points[i] = {rapports[g * 256 + r], rapports[g * 256 + b]};
// - garde[i] = 1 when luma >= 0.06, u_max <= 0.95 and no byte is 0, else 0;
// - cellules[i] = bin * 7 + sector, bin = int(luma * 128) within 0..127; the
//   sector 0 when a byte is 0 or the point lies within 0.1 of the origin,
//   else 1..6 by the signs of y, sqrt(3) x - y and sqrt(3) x + y; where they
//   lie within rounding of a border, bin * 7 | kSecteurAReprendre;
// - ++histogramme[int(luma * 2048) within 0..2047];
// and counts luma <= 2/255 (noirs), luma >= 250/255 (blancs), u_max > 0.04
// (satures), bytes max 6..249 (moyens). Returns how many cells it marked.
std::size_t echantillonnerLigne(const uint8_t* ligne, std::size_t pasOctets, std::size_t colonnes,
                                std::size_t colonneDroite, const float* rapports, std::array<float, 2>* points,
                                uint8_t* garde, uint16_t* cellules, uint32_t* histogramme, ComptesEchantillons& c);

}  // namespace vantorel::engine
