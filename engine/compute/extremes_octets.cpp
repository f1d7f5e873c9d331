#include "engine/compute/extremes_octets.h"

#include "engine/compute/simd.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vantorel::engine {

namespace {

using simd::B16;

// Bytes at 0 and at 255 of a row, by position in a period of `periode`
// bytes (3 for RGB888, 4 for 32-bit pixels): sixteen byte lanes counted at
// once, widened to 64 bits before they can wrap.
template <int Periode>
void compterExtremesPeriode(const std::uint8_t* ligne, int octets, std::uint64_t (&zeros)[4], std::uint64_t (&pleins)[4]) {
    constexpr int kVecteurs = Periode == 3 ? 3 : 1;  // 48 or 16 bytes per block
    constexpr int kBloc = 16 * kVecteurs;
    const int blocs = octets / kBloc;
    int fait = 0;
    while (fait < blocs) {
        const int lot = std::min(255, blocs - fait);
        B16 z[kVecteurs] = {}, p[kVecteurs] = {};
        const std::uint8_t* s = ligne + std::size_t(fait) * kBloc;
        for (int b = 0; b < lot; ++b, s += kBloc) {
            for (int k = 0; k < kVecteurs; ++k) {
                B16 v;
                std::memcpy(&v, s + 16 * k, 16);
                z[k] -= reinterpret_cast<B16>(v == 0);
                p[k] -= reinterpret_cast<B16>(v == 255);
            }
        }
        for (int k = 0; k < kVecteurs; ++k)
            for (int j = 0; j < 16; ++j) {
                const int canal = (16 * k + j) % Periode;
                zeros[canal] += z[k][j];
                pleins[canal] += p[k][j];
            }
        fait += lot;
    }
    for (int i = blocs * kBloc; i < octets; ++i) {
        const int canal = i % Periode;
        zeros[canal] += ligne[i] == 0;
        pleins[canal] += ligne[i] == 255;
    }
}

}  // namespace

void compterExtremesOctets(const std::uint8_t* ligne, int octets, int periode, std::uint64_t (&zeros)[4],
                           std::uint64_t (&pleins)[4]) {
    if (periode == 3)
        compterExtremesPeriode<3>(ligne, octets, zeros, pleins);
    else
        compterExtremesPeriode<4>(ligne, octets, zeros, pleins);
}

}  // namespace vantorel::engine
