#pragma once
// Colour and forward matrices computed from measured sensor sensitivities,
// one row per camera, the lookup of a camera by make and model (with its
// other names), and the DNG-style profile built from one row: the spectral
// fall-back of camera-matched rendering.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ops/camera/dcp_profile.h"

namespace vantorel::engine::ops {

struct MatricesBoitier {
    std::string make;   // as the maker spells it ("Sony")
    std::string model;  // "ILCE-7M3"
    std::array<double, 9> colorMatrix1{};    // XYZ -> camera, illuminant A, row by row
    std::array<double, 9> colorMatrix2{};    // XYZ -> camera, D65
    std::array<double, 9> forwardMatrix1{};  // white-balanced camera -> XYZ (D50), illuminant A
    std::array<double, 9> forwardMatrix2{};  // the same for D65
};

// The 52 rows in lookup order (read once from the compiled-in table; any
// thread). Writes 52 into count when it is not null.
const MatricesBoitier* tableSpectrale(std::size_t* count);

// True when the row carries measured values: a row whose four matrices are
// all zero is known by name only and gives no spectral fall-back.
bool matricesSpectralesMesurees(const MatricesBoitier& row);

// The row of a camera, or null. Names compare word by word, upper-cased,
// without a repeated make, a leading "EOS" or a trailing "DIGITAL"; other
// names of a camera go through the alias table. An empty make matches any.
const MatricesBoitier* trouverMatricesSpectrales(std::string_view make, std::string_view model);
// The same for one text holding make and model ("Sony ILCE-7M3"), split at
// each word boundary in turn, then tried whole with an empty make.
const MatricesBoitier* trouverMatricesSpectralesBoitier(std::string_view makeAndModel);

// A profile "Matrices spectrales (rawtoaces)" for the row: both colour and
// forward matrices (marked present when measured), illuminants 17 (A) and
// 21 (D65), no maps, no tone curve, no baseline exposure.
dcp::DcpProfile profilDcpSpectral(const MatricesBoitier& row);

}  // namespace vantorel::engine::ops
