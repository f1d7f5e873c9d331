/*
 * Models the uneven illumination of a reference frame as a smooth nine-term surface per channel,
 * then uses it to even out other pictures. lccFit takes medians over a grid of cells, fits, drops
 * the cells that disagree, fits again and scales each surface to a peak of 1. applyLcc multiplies
 * pixels by the limited reciprocal of that surface, and lccDetectDust looks for patches of a frame
 * that are darker than the surface predicts. Positions run from 0 to 1 across width and height
 * separately, so a fit carries over to another resolution.
 */
#include "engine/ops/geometry/flat_field.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/colour.h"
#include "engine/compute/kernel_clones.h"
#include "engine/compute/row_pool.h"

namespace vantorel::engine::ops {

namespace {

// Centre of a grid cell in normalised coordinates with its median per channel. mesuree means that
// enough samples were found; retenue starts true and is cleared for cells that the first fit marks
// as outliers.
struct CelluleLcc {
    double x = 0;
    double y = 0;
    double med[3] = {0, 0, 0};
    bool mesuree = false;
    bool retenue = true;
};

using CoefLcc = std::array<double, 9>;

// Gauss-Jordan with partial pivoting on a 9x9 system; false on a pivot
// below 1e-12.
bool lccResoudre(double a[9][9], double b[9], double x[9]) {
    for (int col = 0; col < 9; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 9; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // No usable pivot means that the cells do not determine all nine coefficients; the caller
        // reports the frame as degenerate.
        if (std::fabs(a[pivot][col]) < 1e-12) return false;
        if (pivot != col) {
            for (int k = 0; k < 9; ++k) std::swap(a[col][k], a[pivot][k]);
            std::swap(b[col], b[pivot]);
        }
        const double inv = 1.0 / a[col][col];
        for (int k = 0; k < 9; ++k) a[col][k] *= inv;
        b[col] *= inv;
        // The column is cleared above the pivot as well as below, so the matrix ends as the
        // identity and b holds the solution without back substitution. Both a and b are
        // overwritten.
        for (int r = 0; r < 9; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0.0) continue;
            for (int k = 0; k < 9; ++k) a[r][k] -= f * a[col][k];
            b[r] -= f * b[col];
        }
    }
    for (int i = 0; i < 9; ++i) x[i] = b[i];
    return true;
}

// The nine terms, centred on the middle of the frame. Their order fixes the meaning of each stored
// coefficient: lccField and the row expansion in applyLcc must change together with it.
void lccBase(double x, double y, double out[9]) {
    const double dx = x - 0.5, dy = y - 0.5, r2 = dx * dx + dy * dy;
    out[0] = 1;
    out[1] = dx;
    out[2] = dy;
    out[3] = dx * dx;
    out[4] = dx * dy;
    out[5] = dy * dy;
    out[6] = r2 * r2;
    out[7] = dx * r2;
    out[8] = dy * r2;
}

// Least squares of one channel over the measured inlier cells.
bool lccAjusterCanal(const std::vector<CelluleLcc>& cells, int canal, CoefLcc& out) {
    double a[9][9] = {};
    double b[9] = {};
    int n = 0;
    for (const CelluleLcc& c : cells) {
        if (!c.mesuree || !c.retenue) continue;
        double f[9];
        lccBase(c.x, c.y, f);
        for (int i = 0; i < 9; ++i) {
            // Accumulates the normal equations: the products of the basis terms on the left, the
            // terms times the measured median on the right.
            for (int k = 0; k < 9; ++k) a[i][k] += f[i] * f[k];
            b[i] += f[i] * c.med[canal];
        }
        ++n;
    }
    // Asks for two cells per unknown, so that the surface is not decided by a handful of cells.
    if (n < 18) return false;
    double x[9];
    if (!lccResoudre(a, b, x)) return false;
    std::copy(x, x + 9, out.begin());
    return true;
}

double lccResidu(const CelluleLcc& c, const CoefLcc* coefs[3]) {
    double worst = 0;
    for (int k = 0; k < 3; ++k) {
        const double f = lccField(*coefs[k], c.x, c.y);
        if (f > 1e-6) worst = std::max(worst, std::fabs(c.med[k] / f - 1.0));
    }
    return worst;
}

double lccMedianeResidus(const std::vector<CelluleLcc>& cells, const CoefLcc* coefs[3], bool inliersOnly,
                         std::vector<double>* tous) {
    std::vector<double> r;
    for (const CelluleLcc& c : cells) {
        if (!c.mesuree || (inliersOnly && !c.retenue)) continue;
        r.push_back(lccResidu(c, coefs));
    }
    // Copied before nth_element reorders r, so the values stay in cell order.
    if (tous != nullptr) *tous = r;
    if (r.empty()) return 0;
    // For an even count this selects the upper of the two middle values.
    std::nth_element(r.begin(), r.begin() + r.size() / 2, r.end());
    return r[r.size() / 2];
}

// Returns false so that a caller can store the message and leave in a single statement; erreur may
// be null.
bool lccEchec(std::string* erreur, const char* message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

}  // namespace

// Compiled twice: fma is one instruction where the CPU has it.
ARL_KERNEL_CLONES
double lccField(const std::array<double, 9>& c, double x, double y) {
    const double dx = x - 0.5, dy = y - 0.5, r2 = dx * dx + dy * dy;
    double f = c[0];
    f = std::fma(c[1], dx, f);
    f = std::fma(c[2], dy, f);
    f = std::fma(c[3], dx * dx, f);
    f = std::fma(c[4], dx * dy, f);
    f = std::fma(c[5], dy * dy, f);
    f = std::fma(c[6], r2 * r2, f);
    f = std::fma(c[7], dx * r2, f);
    f = std::fma(c[8], dy * r2, f);
    return f;
}

double lccGain(const std::array<double, 9>& coef, double x, double y) {
    // The floor of 0.25 limits the gain to 4, so very dark corners are not amplified without
    // bound. A field of 0.5 gives a gain of 2.
    const double g = 1.0 / std::max(lccField(coef, x, y), 0.25);
    return std::clamp(g, 0.01, 4.0);
}

bool lccFit(const ImageF32& image, LccCorrection* out, std::string* erreur) {
    if (out == nullptr) return false;
    const int W = image.width, H = image.height;
    if (W < 64 || H < 64) return lccEchec(erreur, "cadre de référence trop petit (moins de 64 px de côté)");
    const int longCote = std::max(W, H), court = std::min(W, H);
    // The long side gets 48 cells and the short side a proportional number, at least 8: 6000 x
    // 4000 gives 48 x 32 cells of 125 pixels a side.
    const int nCourt = std::max(8, court * 48 / longCote);
    const int C = W >= H ? 48 : nCourt;
    const int R = W >= H ? nCourt : 48;

    std::vector<CelluleLcc> cells(static_cast<std::size_t>(C) * R);
    double somme = 0;
    long long compte = 0;
    bool uneMesuree = false;
    std::vector<float> ech[3];
    for (int r = 0; r < R; ++r) {
        // Computing both bounds from the same formula makes neighbouring cells meet without gap or
        // overlap. The 64-bit product avoids overflow.
        const int y0 = static_cast<int>(static_cast<long long>(H) * r / R);
        const int y1 = static_cast<int>(static_cast<long long>(H) * (r + 1) / R);
        // Large cells are sampled on a coarse lattice: 125 pixels give a step of 15, so 9
        // positions. Below 16 pixels each one is read.
        const int sy = (y1 - y0) >= 16 ? (y1 - y0) / 8 : 1;
        for (int j = 0; j < C; ++j) {
            const int x0 = static_cast<int>(static_cast<long long>(W) * j / C);
            const int x1 = static_cast<int>(static_cast<long long>(W) * (j + 1) / C);
            const int sx = (x1 - x0) >= 16 ? (x1 - x0) / 8 : 1;
            CelluleLcc& cell = cells[static_cast<std::size_t>(r) * C + j];
            cell.x = (x0 + x1) / (2.0 * W);
            cell.y = (y0 + y1) / (2.0 * H);
            for (auto& e : ech) e.clear();
            for (int y = y0; y < y1; y += sy) {
                const float* row = image.row(y);
                for (int x = x0; x < x1; x += sx)
                    for (int k = 0; k < 3; ++k) ech[k].push_back(row[x * 3 + k]);
            }
            const std::size_t n = ech[0].size();
            // On small frames many cells are one pixel wide and have too few samples for a median;
            // they stay unmeasured and out of the fit.
            if (n < 4) continue;
            cell.mesuree = true;
            uneMesuree = true;
            for (int k = 0; k < 3; ++k) {
                // A median keeps a dust speck or a few noisy pixels from shifting the cell.
                std::nth_element(ech[k].begin(), ech[k].begin() + n / 2, ech[k].end());
                cell.med[k] = ech[k][n / 2];
                somme += cell.med[k];
            }
            compte += 3;
        }
    }
    if (!uneMesuree) return lccEchec(erreur, "cadre de référence illisible");
    // Written as a negated comparison so that a NaN average is refused too.
    if (!(somme / static_cast<double>(compte) >= 0.02))
        return lccEchec(erreur,
                        "cadre de référence trop sombre pour mesurer l'éclairement (exposez la plaque diffusante "
                        "vers le gris moyen)");

    // canaux and lus point to the same coefficients in out, so residuals below follow the latest
    // fit. From here on out is being modified, and its content is meaningful only if the function
    // returns true.
    CoefLcc* canaux[3] = {&out->coefR, &out->coefG, &out->coefB};
    const CoefLcc* lus[3] = {&out->coefR, &out->coefG, &out->coefB};
    for (int k = 0; k < 3; ++k)
        if (!lccAjusterCanal(cells, k, *canaux[k]))
            return lccEchec(erreur, "cadre de référence dégénéré (ajustement impossible)");

    const double med = lccMedianeResidus(cells, lus, false, nullptr);
    // A cell is an outlier beyond three times the median residual: a median of 0.01 gives a limit
    // of 0.03. The floor of 0.0001 stops an almost perfect fit from rejecting cells over tiny
    // differences.
    const double limite = 3.0 * std::max(med, 0.0001);
    for (CelluleLcc& c : cells)
        if (c.mesuree && lccResidu(c, lus) > limite) c.retenue = false;

    // Second fit, on the retained cells. It can fail where the first succeeded, if fewer than 18
    // remain.
    for (int k = 0; k < 3; ++k)
        if (!lccAjusterCanal(cells, k, *canaux[k]))
            return lccEchec(erreur, "cadre de référence dégénéré (trop de zones aberrantes)");

    if (lccMedianeResidus(cells, lus, true, nullptr) > 0.15)
        return lccEchec(erreur,
                        "cette photo n'est pas un cadre de référence : son éclairement n'est pas uniforme. "
                        "Photographiez une plaque diffusante (ou une surface blanche uniforme) dans les conditions "
                        "du shooting, ouvrez-la, puis mémorisez-la");

    // Scales each channel so that its largest value over the measured cells is 1. The gain there
    // is then 1, and a corner at half the peak gets 2; the overall brightness and tint of the
    // reference frame drop out.
    for (int k = 0; k < 3; ++k) {
        double plusGrand = -HUGE_VAL;
        for (const CelluleLcc& c : cells)
            if (c.mesuree) plusGrand = std::max(plusGrand, lccField(*canaux[k], c.x, c.y));
        if (!(plusGrand >= 1e-6)) return lccEchec(erreur, "cadre de référence dégénéré (champ nul)");
        for (double& v : *canaux[k]) v /= plusGrand;
    }
    if (erreur != nullptr) erreur->clear();
    return true;
}

void applyLcc(ImageF32& image, const LccCorrection& correction) {
    if (!correction.enabled || image.width <= 0 || image.height <= 0) return;
    // All-zero coefficients mean no correction. Without this test the field of 0 would be raised
    // to 0.25 and the picture brightened four times.
    bool nonNul = false;
    for (const CoefLcc* c : {&correction.coefR, &correction.coefG, &correction.coefB})
        for (double v : *c) nonNul = nonNul || v != 0.0;
    if (!nonNul) return;
    const int W = image.width, H = image.height;
    std::vector<double> dxs(static_cast<std::size_t>(W));
    for (int i = 0; i < W; ++i) dxs[static_cast<std::size_t>(i)] = (i + 0.5) / W - 0.5;
    const CoefLcc* coefs[3] = {&correction.coefR, &correction.coefG, &correction.coefB};
    parallelForRows(H, [&](int ya, int yb) {
        std::vector<double> gains(static_cast<std::size_t>(W) * 3);
        for (int j = ya; j < yb; ++j) {
            const double dy = (j + 0.5) / H - 0.5, dy2 = dy * dy;
            // The model as a quartic in dx for this row.
            double p[3][5];
            for (int k = 0; k < 3; ++k) {
                const CoefLcc& c = *coefs[k];
                // With dy fixed, r2 * r2 expands to dx^4 + 2 dx^2 dy^2 + dy^4, dx * r2 to dx^3 +
                // dx dy^2, and dy * r2 to dy dx^2 + dy^3; each part goes to the coefficient of its
                // power of dx.
                p[k][0] = c[0] + c[2] * dy + c[5] * dy2 + c[6] * dy2 * dy2 + c[8] * dy * dy2;
                p[k][1] = c[1] + c[4] * dy + c[7] * dy2;
                p[k][2] = c[3] + 2.0 * c[6] * dy2 + c[8] * dy;
                p[k][3] = c[7];
                p[k][4] = c[6];
            }
            for (int i = 0; i < W; ++i) {
                const double dx = dxs[static_cast<std::size_t>(i)];
                for (int k = 0; k < 3; ++k) {
                    const double f = (((p[k][4] * dx + p[k][3]) * dx + p[k][2]) * dx + p[k][1]) * dx + p[k][0];
                    // Same limits as lccGain, written as plain comparisons. A NaN field fails the
                    // test and takes the 0.25 floor.
                    const double g = 1.0 / (f > 0.25 ? f : 0.25);
                    gains[static_cast<std::size_t>(i) * 3 + k] = g < 0.01 ? 0.01 : (g > 4.0 ? 4.0 : g);
                }
            }
            float* row = image.row(j);
            for (std::size_t s = 0; s < static_cast<std::size_t>(W) * 3; ++s) {
                const float v = static_cast<float>(static_cast<double>(row[s]) * gains[s]);
                // Negative and NaN results become 0; values above 1 are kept.
                row[s] = v >= 0.0f ? v : 0.0f;
            }
        }
    });
}

std::vector<PoussiereLcc> lccDetectDust(const ImageF32& image, const LccCorrection& correction, int maxTaches,
                                        double sensibilite) {
    std::vector<PoussiereLcc> taches;
    const int W = image.width, H = image.height;
    if (maxTaches <= 0 || W < 64 || H < 64) return taches;
    // Reads one pixel every s in both directions: 6000 x 4000 gives s = 11 and a grid of 545 x
    // 363.
    const int s = std::max(1, std::max(W, H) / 512);
    const int C = std::max(8, W / s), R = std::max(8, H / s);
    std::vector<float> ratio(static_cast<std::size_t>(C) * R);
    for (int r = 0; r < R; ++r) {
        // The minimum of 8 rows can reach past the image on a very elongated frame, so the
        // position is limited to the last row; columns are treated likewise.
        const int py = std::min(s * r, H - 1);
        const double y = (py + 0.5) / H;
        const float* row = image.row(py);
        for (int c = 0; c < C; ++c) {
            const int px = std::min(s * c, W - 1);
            const double x = (px + 0.5) / W;
            const float* p = row + px * 3;
            const float lum = couleur::luma(p[0], p[1], p[2]);
            const double modele = couleur::lumaD(lccField(correction.coefR, x, y), lccField(correction.coefG, x, y),
                                                 lccField(correction.coefB, x, y));
            // Dividing by the model removes the falloff, so an evenly lit area has nearly the same
            // ratio throughout. Where the model is close to zero the neutral value 1 is used.
            ratio[static_cast<std::size_t>(r) * C + c] = modele > 1e-6 ? static_cast<float>(lum / modele) : 1.0f;
        }
    }
    std::vector<float> copie = ratio;
    std::nth_element(copie.begin(), copie.begin() + copie.size() / 2, copie.end());
    const float m = copie[copie.size() / 2];
    // The threshold is relative to the median ratio: sensibilite 0.05 keeps nodes more than 5 %
    // darker than it. A larger value therefore finds fewer spots.
    const float t = m * (1.0f - static_cast<float>(sensibilite));

    std::vector<unsigned char> vu(ratio.size(), 0);
    std::vector<int> pile;
    for (int r = 0; r < R; ++r) {
        for (int c = 0; c < C; ++c) {
            const std::size_t i0 = static_cast<std::size_t>(r) * C + c;
            if (vu[i0] || !(ratio[i0] < t)) continue;
            vu[i0] = 1;
            // Flood fill with an explicit stack, so large patches cannot exhaust the call stack.
            // Nodes are marked when pushed, which puts each on the stack once.
            pile.assign(1, static_cast<int>(i0));
            long long n = 0, sc = 0, sr = 0;
            float plusPetit = ratio[i0];
            while (!pile.empty()) {
                const int i = pile.back();
                pile.pop_back();
                const int cc = i % C, rr = i / C;
                ++n;
                sc += cc;
                sr += rr;
                plusPetit = std::min(plusPetit, ratio[static_cast<std::size_t>(i)]);
                const int voisins[4][2] = {{cc + 1, rr}, {cc - 1, rr}, {cc, rr + 1}, {cc, rr - 1}};
                for (const auto& v : voisins) {
                    // The column test must come before the index is computed, or a step off the
                    // right edge would land on the start of the next row.
                    if (v[0] < 0 || v[0] >= C || v[1] < 0 || v[1] >= R) continue;
                    const std::size_t k = static_cast<std::size_t>(v[1]) * C + v[0];
                    if (vu[k] || !(ratio[k] < t)) continue;
                    vu[k] = 1;
                    pile.push_back(static_cast<int>(k));
                }
            }
            // A patch of a single node is dropped as noise.
            if (n < 2) continue;
            PoussiereLcc p;
            p.x = (static_cast<double>(sc) / n + 0.5) * s / W;
            p.y = (static_cast<double>(sr) / n + 0.5) * s / H;
            // Radius of a disc with the same area as the patch, widened by 1.6 and given as a
            // fraction of the width. Fifty nodes at s = 11 and W = 6000 give about 0.0117.
            p.rayon = std::max(std::sqrt(n / 3.14159265) * 1.6 * s / W, 0.004);
            // Relative depth of the darkest node: a ratio of 0.7 against a median of 1 gives 0.3.
            p.force = m > 1e-6f ? 1.0 - plusPetit / m : 0.0;
            taches.push_back(p);
        }
    }
    // Sorting by depth first makes the cut to maxTaches keep the most visible spots; equal ones
    // stay in scan order.
    std::stable_sort(taches.begin(), taches.end(),
                     [](const PoussiereLcc& a, const PoussiereLcc& b) { return a.force > b.force; });
    if (static_cast<int>(taches.size()) > maxTaches) taches.resize(static_cast<std::size_t>(maxTaches));
    return taches;
}

}  // namespace vantorel::engine::ops
