#pragma once
// Per-photo fit of a camera colour model to the JPEG the camera embedded in
// its RAW file: from the sensor and JPEG cells of one photo, a 3×3 matrix, an
// optional hue/saturation table and a tone with chroma factors whose
// rendering of the sensor cells reproduces the JPEG cells; a fixed sequence
// of attempts from the fullest model down to tone-only models; and the
// tempering of a fitted tone when the camera's dynamic-range optimiser was on.
//
// Every function is pure: it reads its arguments, keeps no state and may run
// on any thread. No function throws: a fit that cannot be made gives an
// invalid model (or no matrix) and the caller moves on.

#include <array>
#include <optional>
#include <vector>

#include "engine/ops/camera/camera_model.h"
#include "engine/ops/camera/camera_proxy.h"
#include "engine/ops/camera/camera_profile_fit.h"

namespace vantorel::engine::ops {


// Rec. 2020 luminance.
double luminanceBoitier(const Rvb& c);

// The rendering every fit must beat: max(s, 0)·t/L with L its luminance and
// t = min(1, T(1.1339716828170365·L)), T(u) = u(1 + u/1.8051736480508431)/(1 + u);
// black when L ≤ 0.
Rvb rendreBoitierParDefaut(const Rvb& s);

// The model's rendering of a sensor triple: matrix, table (identity without
// one), then the tone (luminance curve and chroma blend).
Rvb rendreModeleBoitier(const ModeleBoitier& modele, const Rvb& s);

// A (sensor, JPEG) pair fit for colour: every component finite, sensor
// components in (0.001, 1.5), JPEG components in (0.004, 0.98), JPEG
// luminance in [0.015, 0.85).
bool paireProxyUtilisable(const Rvb& s, const Rvb& j);

// Ridge fit of the 3×3 matrix carrying luminance-normalised sensor triples
// onto luminance-normalised JPEG triples, over the pairs not held out
// (positions 0, 3, 6... are held out). Nothing when the normal equations are
// singular or ill-conditioned (trace × Σ|diag of the inverse| above 1e6), or
// when an entry of the solution is not finite or reaches 8 in magnitude.
std::optional<Matrice3> ajusterMatriceProxy(const std::vector<PaireCouleur>& paires);

// One fit attempt on the proxy. With a valid start model its matrix and table
// are kept and only the tone is fitted; otherwise a matrix is fitted and two
// candidates (with and without a hue/saturation table) compete. filtreVoisins
// skips cells whose 3×3 neighbourhood spans more than 3× in luminance;
// varianteTon 0 matches quantiles, 1 takes bin medians; sansSatures skips
// clipped cells; droActif tests the highlights with the tempered tone. The
// result is valid only when it beats the default rendering by 30 % on the
// held-out colour pairs with a mean squared error of at most 0.01; its origin
// is left empty.
ModeleBoitier ajusterRenduJpeg(const ProxyBoitier& proxy, const ModeleBoitier* start, bool filtreVoisins, int varianteTon,
                               bool sansSatures, bool droActif);

// Tone-only fit on a fixed colour model (its matrix and table are kept).
// monochrome compares luminances only and leaves the chroma factors alone.
// Valid only when the result beats the default rendering by 30 % on the
// held-out cells, in linear and in gamma-encoded values.
ModeleBoitier ajusterTonPartiel(const ProxyBoitier& proxy, ModeleBoitier base, bool monochrome);

// The tone brought under Sony's rendering with the optimiser off: each knot
// lowered to the reference curve, the last segment kept within the
// reference's shoulder. The input is returned unchanged when the result is
// not a valid tone or still lies more than 1e-5 above the reference anywhere
// over 0.18·2^-14 … 0.18·2^10.
TonBoitier abaisserTonDro(const TonBoitier& tone);

// The reference tone above (32 knots, chroma factors 1).
const TonBoitier& tonReferenceDroSony();


// The attempt sequence: full fits started from the per-camera model (when
// given) then from nothing, tone variant 0 then 1, first with clipped cells
// then without; then a tone-only fit on the per-camera or fall-back model.
// The first valid result is returned with its origin ("profil-modele+jpeg",
// "ajustement-jpeg", "ajustement-jpeg-partiel" or "jpeg-monochrome+ton"),
// its tone tempered when the optimiser mode is active. Invalid when the proxy
// has no JPEG cells or no attempt succeeds: the caller keeps its fall-back.
ModeleBoitier ajusterSequenceJpeg(const ProxyBoitier& proxy, const ModeleBoitier* modeleCamera,
                                  const ModeleBoitier& repli, int modeDro);

// Highlight guard of a fitted candidate: a tone whose scene range is narrow
// (last knot below 1.5 times the first) must not render the cells with JPEG
// luminance ≥ 0.85 worse than the default rendering. True when the candidate
// may stay.
bool hautesLumieresAcceptables(const ProxyBoitier& proxy, const ModeleBoitier& candidat, bool droActif);

}  // namespace vantorel::engine::ops
