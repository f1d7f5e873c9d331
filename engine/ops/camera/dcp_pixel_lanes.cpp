// The DCP map application on eight lanes.
#include <cstring>

#include "engine/compute/simd.h"
#include "engine/ops/camera/dcp_pixel.h"

namespace vantorel::engine::dcp::pixel {

namespace {

#if ARL_SIMD_X86 && !defined(__clang__)  // clang refuses eight-lane values across its inlined helpers
ARL_SIMD_AVX2 void appliquer8Avx2(const TablePrete& p, float intensite, simd::F8& R, simd::F8& G, simd::F8& B,
                                  const simd::I8& actif) {
    voies::appliquer<simd::F8, simd::I8>(p, intensite, R, G, B, actif);
}
#endif

// Lanes 4 h to 4 h + 3 of an eight-lane vector, and back.
template <class Q, class V>
Q moitie(const V& v, int h) {
    Q q;
    std::memcpy(&q, reinterpret_cast<const char*>(&v) + 16 * h, 16);
    return q;
}
template <class Q, class V>
void poser(V& v, int h, const Q& q) {
    std::memcpy(reinterpret_cast<char*>(&v) + 16 * h, &q, 16);
}

}  // namespace

void appliquer8(const TablePrete& p, float intensite, simd::F8& R, simd::F8& G, simd::F8& B, const simd::I8& actif,
                simd::Niveau niveau) {
#if ARL_SIMD_X86 && !defined(__clang__)
    if (niveau >= simd::Niveau::avx2 && simd::niveauProcesseur() >= simd::Niveau::avx2)
        return appliquer8Avx2(p, intensite, R, G, B, actif);
#endif
    (void)niveau;
    for (int h = 0; h < 2; ++h) {
        simd::F4 r = moitie<simd::F4>(R, h), g = moitie<simd::F4>(G, h), b = moitie<simd::F4>(B, h);
        appliquer4(p, intensite, r, g, b, moitie<simd::I4>(actif, h));
        poser(R, h, r), poser(G, h, g), poser(B, h, b);
    }
}

}  // namespace vantorel::engine::dcp::pixel
