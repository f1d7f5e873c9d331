#pragma once
// Dot products of one query with many float vectors, each product and the
// running sum in double precision, element 0 first: the bits of the plain
// loop at every vector level (the AVX2 form runs eight vectors in the lanes
// of two registers, each lane summing its own vector in order; a float times a float is exact
// in double, so a fused multiply-add rounds as the two steps do). Any thread.

#include <cstddef>

namespace vantorel::engine {

// sorties[k] = sum over i < n of double(requete[i]) * double(vecteurs[k][i]).
void produitsScalairesDoubles(const float* requete, std::size_t n, const float* const* vecteurs,
                              std::size_t nombre, double* sorties);

}  // namespace vantorel::engine
