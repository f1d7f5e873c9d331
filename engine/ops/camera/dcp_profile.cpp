/*
 * Turns a camera profile and a DCP profile into a few 3x3 matrices and up to two prepared tables,
 * then runs them over a linear Rec. 2020 image in place. interpolationWeight finds how far to
 * blend the two calibrations, dcpPreparer builds the matrices with that weight, and
 * applyCameraProfileDcp shares the result between rows. Its checks all come before the first pixel
 * is written, so a failed one leaves the image unchanged. The set-up keeps pointers into the
 * profile, which has to stay alive and unmodified while the rows run.
 */
#include "engine/ops/camera/dcp_profile.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/color/output_primaries.h"
#include "engine/compute/mat3.h"
#include "engine/compute/row_pool.h"
#include "engine/ops/camera/dcp_pixel.h"

namespace vantorel::engine::dcp {

double cctFromXy(double x, double y) {
    // Inverse slope of the line from (0.332, 0.1858) to the point. For x = 0.3127, y = 0.3290, n
    // is about 0.1348 and the cubic gives about 6505 K.
    const double n = (x - 0.332) / (0.1858 - y);
    return 449.0 * n * n * n + 3525.0 * n * n + 6823.3 * n + 5520.33;
}

namespace {

// Calibration temperature of an EXIF light-source code; 0 when it has none.
double dcpTemperatureIlluminant(uint32_t code) {
    // Indexed by the code itself, so the 25 entries and the bound below go together: 17 gives
    // 2850, 21 gives 6500. A 0 entry makes interpolationWeight give up on the temperatures.
    static constexpr double k[25] = {0,    5500, 4200, 2850, 5500, 0,    0,    0,    0,    5500, 6000, 7500, 6430,
                                     4870, 3900, 3200, 0,    2850, 4870, 6770, 5500, 6500, 7500, 5000, 3200};
    return code < 25 ? k[code] : 0.0;
}

}  // namespace

// The matrix that turns the neutral into a chromaticity depends on the weight, and the weight on
// the temperature of that chromaticity, so the two are refined in turn.
double interpolationWeight(const DcpProfile& p, const double neutre[3]) {
    // Without two usable calibrations there is nothing to blend: the first one wins if it has a
    // matrix, else the second.
    if (!p.hasColorMatrix1 || !p.hasColorMatrix2 || p.calibrationIlluminant1 == 0 || p.calibrationIlluminant2 == 0)
        return p.hasColorMatrix1 ? 0.0 : 1.0;
    const double t1 = dcpTemperatureIlluminant(p.calibrationIlluminant1);
    const double t2 = dcpTemperatureIlluminant(p.calibrationIlluminant2);
    // Equal temperatures would divide by zero in the weight below.
    if (!(t1 > 0) || !(t2 > 0) || t1 == t2) return 1.0;
    double w = 0.5;
    // Four passes from the midpoint; a break keeps the weight reached so far.
    for (int i = 0; i < 4; ++i) {
        const Mat3d m = dcpmath::melange(p.colorMatrix1, p.colorMatrix2, w);
        const std::optional<Mat3d> inv = mat3::inverse(m, 1e-12);
        if (!inv) break;
        double xyz[3];
        mat3::apply(*inv, neutre, xyz);
        const double somme = xyz[0] + xyz[1] + xyz[2];
        // Written as a negation so that a NaN sum also stops here, before the division.
        if (!(somme > 0)) break;
        const double t = std::clamp(cctFromXy(xyz[0] / somme, xyz[1] / somme), std::min(t1, t2), std::max(t1, t2));
        // Linear in reciprocal temperature, not in kelvin: between 2850 K and 6500 K, 5000 K gives
        // about 0.77, where a linear blend would give 0.59.
        w = std::clamp((1.0 / t - 1.0 / t1) / (1.0 / t2 - 1.0 / t1), 0.0, 1.0);
    }
    return w;
}

void appliquerTableHsv(const TableHsv& table, float intensite, float* rgb) {
    // The negated comparison also turns away a NaN intensity.
    if (!(intensite > 0) || !table.valide()) return;
    if (!std::isfinite(rgb[0]) || !std::isfinite(rgb[1]) || !std::isfinite(rgb[2])) return;
    // The table is prepared again at each call; the image loop prepares its tables once and calls
    // appliquer8 instead.
    const pixel::TablePrete t = pixel::preparer(table);
    pixel::appliquer(t, intensite, rgb);
}

}  // namespace vantorel::engine::dcp

namespace vantorel::engine::ops {

namespace {

using dcp::Mat3d;
namespace dcpm = dcp::dcpmath;

constexpr Mat3d kDcpBradfordCone{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
constexpr double kDcpD50[3] = {0.96422, 1.0, 0.82521};
// XYZ from the chromaticity (0.3127, 0.3290) at Y = 1: x / y and (1 - x - y) / y.
constexpr double kDcpD65[3] = {0.3127 / 0.3290, 1.0, 0.3583 / 0.3290};
constexpr Mat3d kDcpXyzD50VersProPhoto{1.3459433, -0.2556075, -0.0511118, -0.5445989, 1.5081673,
                                       0.0205351, 0,          0,          1.2118128};
constexpr Mat3d kDcpProPhotoVersXyzD50{0.7976749, 0.1351917, 0.0313534, 0.2880402, 0.7118741,
                                       0.0000857, 0,         0,         0.82521};
constexpr Mat3d kDcpRec2020VersXyz{0.6369580483012911, 0.14461690358620835, 0.16888097516417208,
                                   0.262700212011267,  0.6779980715188709,  0.05930171646986195,
                                   0,                  0.028072693049087435, 1.0609850577107909};

// Inverted on first use and then shared; initialisation of a local static is thread-safe.
const Mat3d& dcpXyzVersRec2020() {
    static const Mat3d inv = *mat3::inverse(kDcpRec2020VersXyz);
    return inv;
}

// Adapts XYZ from white a to white b by scaling each cone response by b / a, so a maps exactly
// onto b up to rounding. No cone response of a may be zero.
Mat3d dcpBradford(const double a[3], const double b[3]) {
    double ca[3], cb[3];
    mat3::apply(kDcpBradfordCone, a, ca);
    mat3::apply(kDcpBradfordCone, b, cb);
    const Mat3d d{cb[0] / ca[0], 0, 0, 0, cb[1] / ca[1], 0, 0, 0, cb[2] / ca[2]};
    const Mat3d inv = *mat3::inverse(kDcpBradfordCone);
    return mat3::product(inv, mat3::product(d, kDcpBradfordCone));
}

// The set-up of the pixel loop; false when a check fails.
struct DcpPrepa {
    // pre leads from the image to ProPhoto and post back again; direct is their product, for
    // profiles without a table to apply in between.
    std::array<float, 9> pre{}, post{}, direct{};
    // Null means no such table; otherwise these point into the caller's DcpProfile.
    const dcp::TableHsv* carte1 = nullptr;
    const dcp::TableHsv* carte2 = nullptr;
    const dcp::TableHsv* look = nullptr;
    float poids = 0;
};

// Writes to out after the last check that can fail, so false leaves it at its defaults.
bool dcpPreparer(const CameraProfile& camera, const dcp::DcpProfile& p, bool appliquerLook, DcpPrepa& out) {
    if (camera.dcp.empty() || (!p.hasColorMatrix1 && !p.hasColorMatrix2)) return false;
    double somme = 0;
    for (double c : camera.camToSrgb) somme += std::abs(c);
    // Rejects an all-zero matrix, and a NaN sum through the negation.
    if (!(somme >= 1e-9)) return false;
    Mat3d srgbVers2020{};
    for (int i = 0; i < 9; ++i) srgbVers2020[std::size_t(i)] = kMatSrgbToRec2020[std::size_t(i)];
    // The image is already in Rec. 2020, so the camera values are recovered by inverting the whole
    // camera to Rec. 2020 path.
    const Mat3d c = mat3::product(srgbVers2020, camera.camToSrgb);
    const std::optional<Mat3d> inverseC = mat3::inverse(c, 1e-12);
    if (!inverseC) return false;
    const Mat3d& cInv = *inverseC;
    double neutre[3];
    // A neutral surface has camera values inverse to its white-balance gains: a gain of 2 gives
    // 0.5. A gain at or near zero counts as 1.
    for (int i = 0; i < 3; ++i) neutre[i] = camera.wbMul[std::size_t(i)] > 1e-9 ? 1.0 / camera.wbMul[std::size_t(i)] : 1.0;
    const double w = dcp::interpolationWeight(p, neutre);
    Mat3d camVersXyz{};
    // Forward matrices lead to D50 directly and take precedence; one alone is used whatever the
    // weight.
    if (p.hasForwardMatrix1 || p.hasForwardMatrix2) {
        camVersXyz = p.hasForwardMatrix1 && p.hasForwardMatrix2 ? dcpm::melange(p.forwardMatrix1, p.forwardMatrix2, w)
                     : p.hasForwardMatrix1                     ? p.forwardMatrix1
                                                               : p.forwardMatrix2;
    } else {
        // Colour matrices go from XYZ to camera values, hence the inversion below.
        const Mat3d cm = p.hasColorMatrix1 && p.hasColorMatrix2 ? dcpm::melange(p.colorMatrix1, p.colorMatrix2, w)
                         : p.hasColorMatrix1                     ? p.colorMatrix1
                                                                 : p.colorMatrix2;
        const std::optional<Mat3d> inverseCm = mat3::inverse(cm, 1e-12);
        if (!inverseCm) return false;
        const Mat3d& cmInv = *inverseCm;
        double xyz[3];
        mat3::apply(cmInv, neutre, xyz);
        if (!(xyz[1] > 0)) return false;
        // White point scaled to Y = 1, the form of kDcpD50; the check above keeps the division
        // valid.
        const double blanc[3] = {xyz[0] / xyz[1], 1.0, xyz[2] / xyz[1]};
        // Undoes the white balance first: (1, 1, 1) becomes neutre, then its XYZ, then a multiple
        // of D50.
        const Mat3d diag{neutre[0], 0, 0, 0, neutre[1], 0, 0, 0, neutre[2]};
        camVersXyz = mat3::product(dcpBradford(blanc, kDcpD50), mat3::product(cmInv, diag));
    }
    // Products apply from right to left: Rec. 2020 to camera, to XYZ D50, to ProPhoto.
    const Mat3d pre = mat3::product(kDcpXyzD50VersProPhoto, mat3::product(camVersXyz, cInv));
    const Mat3d post = mat3::product(dcpXyzVersRec2020(), mat3::product(dcpBradford(kDcpD50, kDcpD65), kDcpProPhotoVersXyzD50));
    const Mat3d direct = mat3::product(post, pre);
    for (std::size_t i = 0; i < 9; ++i) {
        out.pre[i] = float(pre[i]);
        out.post[i] = float(post[i]);
        out.direct[i] = float(direct[i]);
    }
    if (p.hueSatMap1.valide()) out.carte1 = &p.hueSatMap1;
    if (p.hueSatMap2.valide()) out.carte2 = &p.hueSatMap2;
    if (appliquerLook && p.lookTable.valide()) out.look = &p.lookTable;
    out.poids = float(w);
    return true;
}

// in and out must not overlap, since out[0] is written before in[0] is read again. Negative
// results become 0, but NaN passes through std::max in this argument order.
inline void dcpMatrice3(const std::array<float, 9>& m, const float* in, float* out) {
    out[0] = std::max(m[0] * in[0] + m[1] * in[1] + m[2] * in[2], 0.0f);
    out[1] = std::max(m[3] * in[0] + m[4] * in[1] + m[5] * in[2], 0.0f);
    out[2] = std::max(m[6] * in[0] + m[7] * in[1] + m[8] * in[2], 0.0f);
}

}  // namespace

void applyCameraProfileDcp(ImageF32& image, const CameraProfile& camera, const dcp::DcpProfile& profil,
                           bool appliquerLook) {
    if (image.width <= 0 || image.height <= 0) return;
    DcpPrepa s;
    if (!dcpPreparer(camera, profil, appliquerLook, s)) return;
    // Map 2 alone when map 1 is not valid; map 2 blends in only with a weight.
    // Both maps share their divisions and the lookup is linear in the
    // entries, so the two are blended once here rather than at every pixel.
    dcp::pixel::TablePrete primaire{}, look{};
    dcp::TableHsv melange;
    bool cartes = false;
    // With both maps valid and a weight of 0, the next branch takes map 1 unblended.
    if (s.carte1 != nullptr && s.carte2 != nullptr && s.poids > 0) {
        melange = *s.carte1;
        const float w = s.poids;
        // Map 2 is read at map 1's indices, so it needs at least as many entries.
        for (std::size_t i = 0; i < melange.donnees.size(); ++i)
            melange.donnees[i] = s.carte1->donnees[i] * (1.0f - w) + s.carte2->donnees[i] * w;
        primaire = dcp::pixel::preparer(melange);
        cartes = true;
    } else if (s.carte1 != nullptr || s.carte2 != nullptr) {
        primaire = dcp::pixel::preparer(s.carte1 != nullptr ? *s.carte1 : *s.carte2);
        cartes = true;
    }
    if (s.look != nullptr) look = dcp::pixel::preparer(*s.look);
    const bool tables = cartes || s.look != nullptr;
    const std::size_t w = std::size_t(image.width);
    const simd::Niveau niveau = simd::niveau();
    auto lignes = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* px = image.row(y);
            if (!tables) {
                for (std::size_t x = 0; x < w; ++x, px += 3) {
                    // The loop header still advances px on continue, so the next pixel stays
                    // aligned.
                    if (!std::isfinite(px[0]) || !std::isfinite(px[1]) || !std::isfinite(px[2])) continue;
                    const float in[3] = {px[0], px[1], px[2]};
                    dcpMatrice3(s.direct, in, px);
                }
                continue;
            }
            // Eight pixels at a time: matrices per pixel, the maps in lanes.
            for (std::size_t x = 0; x < w; x += 8) {
                // The last group may be short: a width of 19 gives 8, 8 and 3. Unused lanes keep
                // actif at 0.
                const int n = int(std::min<std::size_t>(8, w - x));
                simd::F8 R{}, G{}, B{};
                simd::I8 actif{};
                for (int l = 0; l < n; ++l) {
                    const float* q = px + 3 * l;
                    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) continue;
                    float v[3];
                    dcpMatrice3(s.pre, q, v);
                    // Finite input can still overflow in the matrix; such a pixel stays inactive
                    // and keeps its value.
                    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
                    R[l] = v[0], G[l] = v[1], B[l] = v[2];
                    // All bits set, the form of a true lane in a vector mask.
                    actif[l] = -1;
                }
                if (cartes) dcp::pixel::appliquer8(primaire, 1.0f, R, G, B, actif, niveau);
                // The look table works on the output of the hue maps, so this order matters.
                if (s.look != nullptr) dcp::pixel::appliquer8(look, 1.0f, R, G, B, actif, niveau);
                for (int l = 0; l < n; ++l) {
                    if (!actif[l]) continue;
                    const float v[3] = {R[l], G[l], B[l]};
                    dcpMatrice3(s.post, v, px + 3 * l);
                }
                px += 3 * n;
            }
        }
    };
    parallelForRows(image.height, lignes);
}

}  // namespace vantorel::engine::ops
