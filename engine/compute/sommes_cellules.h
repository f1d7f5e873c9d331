#pragma once
// The cells' running sums of a statistics walk over packed 8-bit RGB
// samples: each sample adds its luma and its three linear values to the sums
// of its cell, each sum taken in sample order, so the bits are those of the
// plain walk at every vector level. Any thread.

#include <cstddef>
#include <cstdint>

namespace vantorel::engine {

// One cell's sums, added to.
struct alignas(32) SommesCellule {
    double luma = 0;  // the samples' luma
    double r = 0, g = 0, b = 0;  // their linear values
};

// A sample's terms by byte: for the red byte v {wr * v / 255.0, lin[v], 0,
// 0}, the green {wg * v / 255.0, 0, lin[v], 0}, the blue {wb * v / 255.0, 0,
// 0, lin[v]}; a sample adds (rouge + vert) + bleu, lane by lane, which is
// the luma's (wr u_r + wg u_g) + wb u_b and each linear value itself.
struct TermesCellules {
    alignas(32) double rouge[256][4];
    alignas(32) double vert[256][4];
    alignas(32) double bleu[256][4];
};

// Built once per process from the luma weights {wr, wg, wb} and lin.
void remplirTermesCellules(const double poids[3], const float lin[256], TermesCellules& t);

// Sample i is octets[i] = r | g << 8 | b << 16 (the top byte ignored) in
// cell cellules[i], i < n: adds its terms to sommes[cellules[i]] and 1 to
// comptes[cellules[i]].
void sommerCellules(const uint32_t* octets, const uint16_t* cellules, std::size_t n, const TermesCellules& t,
                    SommesCellule* sommes, uint32_t* comptes);

}  // namespace vantorel::engine
