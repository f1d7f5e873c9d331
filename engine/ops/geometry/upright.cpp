/*
 * Estimates how far a picture leans or converges and builds the correction that straightens it.
 * Line segments, plus an optional horizon candidate, vote on a level angle, while the vertical and
 * horizontal segment families each yield a vanishing point; homographieUpright turns one or both
 * points into a row-major 3x3 matrix from source to corrected coordinates. Hand-drawn guides skip
 * the detection and join at that same step. The homography code uses centred coordinates in which
 * half the longest side is 1 and a point with zero third component lies at infinity.
 * autoPerspective stands apart, with its own line search that gives slider-like amounts instead of
 * a matrix.
 */
#include "engine/ops/geometry/upright.h"

#include <algorithm>
#include <cmath>

#include "engine/compute/colour.h"

namespace vantorel::engine::ops {

namespace {

constexpr double kUprightPi = 3.14159265358979323846;

double uprightDeg(double rad) { return rad * 180.0 / kUprightPi; }

// Axial distance in degrees between two undirected lines.
double uprightEcart(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 180.0);
    // Lines have no direction, so the distance wraps at 180: 89 and -89 differ by 178, which
    // becomes 2.
    if (d > 90) d = 180 - d;
    return d;
}

double uprightNorme(const PointHomogene& p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); }

// The normalised line through a segment's end points.
PointHomogene uprightLigne(const SegmentLigne& s) {
    PointHomogene l{s.y1 - s.y2, s.x2 - s.x1, s.x1 * s.y2 - s.x2 * s.y1};
    const double n = std::hypot(l[0], l[1]);
    // A zero-length segment gives three zeros and stays so, which lets it add nothing to a
    // least-squares sum. Otherwise the scaling makes the product with a point (x, y, 1) the
    // distance from that point to the line.
    if (n > 0)
        for (double& v : l) v /= n;
    return l;
}

PointHomogene uprightCroix(const PointHomogene& a, const PointHomogene& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Row-major, and a positive angle turns +x towards +y: 90 degrees sends (1, 0) to (0, 1).
std::array<double, 9> uprightRotation(double degres) {
    const double t = degres * kUprightPi / 180.0;
    return {std::cos(t), -std::sin(t), 0, std::sin(t), std::cos(t), 0, 0, 0, 1};
}

// The angle is the tilt in degrees from the line's own axis, so votes from both families share one
// scale and can be compared directly.
struct UprightVote {
    double angle, poids;
    bool vertical;
};

}  // namespace

// Finds the rotation that levels the picture by weighted voting: smooth the votes into two
// histograms, pick the best shared tilt, then average the votes around it. The confidence is the
// share of the total weight that agrees. It may be set while fiable stays false, and the angle is
// filled in only when fiable is true.
MesureNiveau mesurerNiveau(const std::vector<SegmentLigne>& segments, const CandidatHorizon* horizon) {
    MesureNiveau res;
    std::vector<UprightVote> votes;
    double T = 0;
    double longest = 0;
    for (const SegmentLigne& s : segments) {
        longest = std::max(longest, s.longueur);
        // The order of the end points carries no meaning, so the angle is folded into -90 to 90:
        // 178 becomes -2.
        double t = uprightDeg(std::atan2(s.y2 - s.y1, s.x2 - s.x1));
        while (t >= 90) t -= 180;
        while (t < -90) t += 180;
        const double u = std::fabs(t);
        double w = s.longueur;
        UprightVote v{};
        if (u <= 20) {
            // Beyond 5 degrees the weight falls off quickly, since a steep line is more likely a
            // real slope than a tilt. At 10 degrees the factor is exp(-4), about 0.018.
            if (u > 5) w *= std::exp(-((u - 5) / 2.5) * ((u - 5) / 2.5));
            v = {t, w, false};
        } else if (u >= 70) {
            const double xm = (s.x1 + s.x2) / 2;
            // Uprights near the left and right edges lean through perspective even in a level
            // picture, so they count less: at the centre the factor is 0.7, at xm = 1 about 0.013.
            w *= 0.7 * std::exp(-4 * xm * xm);
            // Moves the angle to a tilt from the vertical: 88 becomes -2, the same value a
            // horizontal takes when the whole picture is turned by -2.
            v = {t > 0 ? t - 90 : t + 90, w, true};
        } else {
            continue;
        }
        if (!(w > 1e-6)) continue;
        votes.push_back(v);
        T += w;
    }
    bool verticalesPermises = true;
    double S0 = 0;
    if (horizon && horizon->trouve && std::fabs(horizon->angle) <= 20) {
        // A very coherent horizon outranks the uprights: they still vote, but can no longer
        // confine the search to their own peak.
        if (horizon->coherence >= 0.85) verticalesPermises = false;
        const double f = std::clamp((horizon->coherence - 0.5) * 2, 0.0, 1.0);
        // The horizon's weight rises with the square of its coherence above 0.5: 0.75 gives 0.75,
        // 1 gives 3, and 0.5 or less adds no vote.
        double w = 3 * f * f;
        const double a = std::fabs(horizon->angle);
        if (a > 5) w *= std::exp(-((a - 5) / 2.5) * ((a - 5) / 2.5));
        if (w > 1e-6) {
            votes.push_back({horizon->angle, w, false});
            T += w;
            S0 = 2 * horizon->coherence;
        }
    }
    res.votes = int32_t(votes.size());
    if (votes.empty() || !(T > 0)) return res;

    // Bins of 0.02 degree from -20 to 20, with bin 1000 at zero. Each vote is spread as a Gaussian
    // of 0.15 degree, cut at five sigmas, so that nearly equal angles reinforce each other.
    constexpr int kBins = 2001;
    std::vector<double> hh(kBins, 0.0), hv(kBins, 0.0);
    const auto binAngle = [](int i) { return -20 + 0.02 * i; };
    for (const UprightVote& v : votes) {
        std::vector<double>& h = v.vertical ? hv : hh;
        const int lo = std::max(0, int(std::floor((v.angle - 0.75 + 20) / 0.02)) - 1);
        const int hi = std::min(kBins - 1, int(std::ceil((v.angle + 0.75 + 20) / 0.02)) + 1);
        for (int i = lo; i <= hi; ++i) {
            const double z = (v.angle - binAngle(i)) / 0.15;
            if (std::fabs(z) < 5) h[std::size_t(i)] += v.poids * std::exp(-0.5 * z * z);
        }
    }
    int wi = 0;
    for (int i = 1; i < kBins; ++i)
        if (hv[std::size_t(i)] > hv[std::size_t(wi)]) wi = i;
    const double wAngle = binAngle(wi);
    double Wv = 0;
    int nv = 0;
    for (const UprightVote& v : votes)
        if (v.vertical && std::fabs(v.angle - wAngle) <= 0.5) {
            Wv += v.poids;
            ++nv;
        }
    // At least two uprights within half a degree of their peak, weighing 0.3 together, restrict
    // the search below to one degree around that peak. Without vertical votes the peak index stays
    // 0, but the weight is then 0 and the restriction is off.
    const bool C = verticalesPermises && Wv >= 0.3 && nv >= 2;
    double bestScore = -1;
    double B = 0;
    for (int i = 0; i < kBins; ++i) {
        if (C && std::fabs(binAngle(i) - wAngle) > 1) continue;
        // Adding the square roots before squaring rewards agreement between the families: 1 and 1
        // score 4, while 2 and 0 score only 2.
        const double r = std::sqrt(hh[std::size_t(i)]) + std::sqrt(hv[std::size_t(i)]);
        if (r * r > bestScore) {
            bestScore = r * r;
            B = binAngle(i);
        }
    }
    // The histogram only locates the cluster; the weighted mean of the votes within half a degree
    // gives an angle finer than the bin width.
    double sw = 0, swa = 0;
    int k = 0;
    for (const UprightVote& v : votes)
        if (std::fabs(v.angle - B) <= 0.5) {
            sw += v.poids;
            swa += v.poids * v.angle;
            ++k;
        }
    S0 = std::max(S0, longest);
    if (!(sw > 0)) return res;
    res.confiance = sw / T;
    // A lone vote is accepted only if a long segment or a coherent horizon backs it, and the
    // agreeing weight must reach 0.25 in either case.
    if ((S0 < 0.6 && k <= 1) || sw < 0.25) return res;
    res.fiable = res.confiance >= 0.2 || (C && res.confiance >= 0.12);
    // The sign flips because the result is the correction, not the tilt: lines leaning by 2 ask
    // for a rotation of -2.
    if (res.fiable) res.angle = -swa / sw;
    return res;
}

RedressementAuto autoDeskew(const ImageF32& image) {
    RedressementAuto r;
    if (image.width < 32 || image.height < 32) return r;
    const CandidatHorizon horizon = detecterHorizon(image);
    const MesureNiveau m = mesurerNiveau(detecterSegments(image), &horizon);
    r.trouve = m.fiable;
    r.confiance = m.confiance;
    r.angle = m.fiable ? std::clamp(m.angle, -45.0, 45.0) : 0.0;
    return r;
}

// Estimates convergence with a Hough transform on a reduced luma image. Strong lines of one family
// are crossed in pairs, and the median inverse distance of the crossings becomes an amount from
// -100 to 100 for each axis.
PerspectiveAuto autoPerspective(const ImageF32& image) {
    PerspectiveAuto res;
    const int W = image.width, H = image.height;
    if (W < 64 || H < 64) return res;
    // Rounds up so that the longest side keeps at most 720 samples: 6000 pixels give a step of 9
    // and 666 samples. Pixels are picked, not averaged.
    const int d = (std::max(W, H) + 719) / 720;
    const int sw = W / d, sh = H / d;
    if (sw < 32 || sh < 32) return res;
    std::vector<float> L(std::size_t(sw) * sh);
    for (int y = 0; y < sh; ++y) {
        const float* row = image.row(y * d);
        for (int x = 0; x < sw; ++x) {
            const float* p = row + 3 * std::size_t(x) * d;
            L[std::size_t(y) * sw + x] = couleur::luma(p[0], p[1], p[2]);
        }
    }
    // 73 angles from -18 to 18 degrees in half-degree steps, and 121 offsets from -1.2 to 1.2 in
    // steps of 0.02.
    constexpr int kA = 73, kB = 121;
    std::array<double, kA> cs{}, sn{}, tn{};
    for (int k = 0; k < kA; ++k) {
        const double t = (-18 + 0.5 * k) * kUprightPi / 180.0;
        cs[std::size_t(k)] = std::cos(t);
        sn[std::size_t(k)] = std::sin(t);
        tn[std::size_t(k)] = std::tan(t);
    }
    const double hxs = (sw - 1) / 2.0, hys = (sh - 1) / 2.0;
    const auto pass = [&](bool vertical, int* count) -> double {
        std::vector<double> acc(std::size_t(kA) * kB, 0.0);
        for (int y = 1; y + 1 < sh; ++y)
            for (int x = 1; x + 1 < sw; ++x) {
                const auto at = [&](int xx, int yy) { return double(L[std::size_t(yy) * sw + xx]); };
                const double gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                                  (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
                const double gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                                  (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
                const double v = std::sqrt(gx * gx + gy * gy);
                if (v < 0.08) continue;
                // Keeps an edge only if its gradient is at least twice as strong across the wanted
                // direction as along it, so each pass sees its own family.
                if (vertical ? std::fabs(gx) < 2 * std::fabs(gy) : std::fabs(gy) < 2 * std::fabs(gx)) continue;
                // Each axis is scaled by its own half size, so both run from -1 to 1 and the
                // angles here are not pixel angles unless the image is square.
                const double xn = (x - hxs) / hxs, yn = (y - hys) / hys;
                for (int k = 0; k < kA; ++k) {
                    const double E = vertical ? xn * cs[std::size_t(k)] - yn * sn[std::size_t(k)]
                                              : yn * cs[std::size_t(k)] + xn * sn[std::size_t(k)];
                    if (std::fabs(E) > 1.2) continue;
                    const int b = std::clamp(int((E + 1.2) / 2.4 * 120 + 0.5), 0, 120);
                    acc[std::size_t(k) * kB + std::size_t(b)] += v;
                }
            }
        struct Pic {
            double theta, rho, force;
        };
        std::vector<Pic> pics;
        std::vector<uint8_t> off(acc.size(), 0);
        for (int n = 0; n < 6; ++n) {
            int best = -1;
            for (std::size_t i = 0; i < acc.size(); ++i)
                if (!off[i] && acc[i] > 0 && (best < 0 || acc[i] > acc[std::size_t(best)])) best = int(i);
            if (best < 0) break;
            const int k = best / kB, b = best % kB;
            pics.push_back({(-18 + 0.5 * k) * kUprightPi / 180.0, b * 2.4 / 120 - 1.2, acc[std::size_t(best)]});
            // Blanks two cells on each side of the peak, so the next round finds another line
            // rather than the shoulder of this one.
            for (int kk = std::max(0, k - 2); kk <= std::min(kA - 1, k + 2); ++kk)
                for (int bb = std::max(0, b - 2); bb <= std::min(kB - 1, b + 2); ++bb)
                    off[std::size_t(kk) * kB + std::size_t(bb)] = 1;
        }
        std::vector<double> records;
        const double seuil = pics.empty() ? 0 : 0.4 * pics[0].force;
        std::vector<Pic> forts;
        for (const Pic& p : pics)
            if (p.force >= seuil) forts.push_back(p);
        for (std::size_t i = 0; i < forts.size(); ++i)
            for (std::size_t j = i + 1; j < forts.size(); ++j) {
                const double ti = std::tan(forts[i].theta), tj = std::tan(forts[j].theta);
                if (std::fabs(tj - ti) < 0.001) continue;
                const double ei = forts[i].rho / std::cos(forts[i].theta), ej = forts[j].rho / std::cos(forts[j].theta);
                if (std::fabs(ei - ej) < 0.15) continue;
                // For the vertical family, a line is x = e + y tan(theta), so two lines meet at y
                // = (ei - ej) / (tj - ti). Pairs nearly parallel, too close together or meeting
                // within 1.05 of the centre are dropped as poor evidence of perspective.
                const double q = (ei - ej) / (tj - ti);
                if (std::fabs(q) < 1.05) continue;
                records.push_back(-1 / q);
            }
        *count = int(records.size());
        if (records.empty()) return 0;
        std::sort(records.begin(), records.end());
        // The median keeps a few stray pairs from deciding the result; with an even count it is
        // the upper of the two middle values.
        return records[records.size() / 2];
    };
    int nv = 0, nh = 0;
    // A crossing at q = 4 records -0.25 and gives -50. Crossings nearer than 2 reach the clamp,
    // and amounts up to 2, meaning crossings at 100 or beyond, count as no correction below.
    const double pv = std::clamp(200 * pass(true, &nv), -100.0, 100.0);
    const double ph = std::clamp(200 * pass(false, &nh), -100.0, 100.0);
    res.verticale = std::fabs(pv) > 2 && nv > 0 ? pv : 0;
    res.horizontale = std::fabs(ph) > 2 && nh > 0 ? ph : 0;
    res.lignes = nv + nh;
    res.trouve = res.verticale != 0 || res.horizontale != 0;
    return res;
}

// Unit eigenvector of the smallest eigenvalue, by Jacobi rotations. The matrix must be symmetric.
// The sign of the result is arbitrary, and a zero matrix yields (1, 0, 0).
PointHomogene vecteurPropreMinimal(const std::array<double, 9>& m) {
    std::array<double, 9> a = m;
    std::array<double, 9> v{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const auto at = [](std::array<double, 9>& x, int r, int c) -> double& { return x[std::size_t(r * 3 + c)]; };
    static constexpr int kPaires[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int sweep = 0; sweep < 60; ++sweep) {
        const double off = at(a, 0, 1) * at(a, 0, 1) + at(a, 0, 2) * at(a, 0, 2) + at(a, 1, 2) * at(a, 1, 2);
        if (off < 1e-30) break;
        for (const auto& pq : kPaires) {
            const int p = pq[0], q = pq[1];
            const double apq = at(a, p, q);
            if (std::fabs(apq) < 1e-300) continue;
            const double theta = (at(a, q, q) - at(a, p, p)) / (2 * apq);
            // The smaller root of the rotation equation, so |t| is at most 1 and the turn at most
            // 45 degrees, which keeps the sweeps converging.
            const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
            const double c = 1 / std::sqrt(t * t + 1), s = t * c;
            // a = J^T a J and v = v J with J_pp = J_qq = c, J_pq = s, J_qp = -s.
            for (int k = 0; k < 3; ++k) {
                const double akp = at(a, k, p), akq = at(a, k, q);
                at(a, k, p) = c * akp - s * akq;
                at(a, k, q) = s * akp + c * akq;
            }
            for (int k = 0; k < 3; ++k) {
                const double apk = at(a, p, k), aqk = at(a, q, k);
                at(a, p, k) = c * apk - s * aqk;
                at(a, q, k) = s * apk + c * aqk;
            }
            for (int k = 0; k < 3; ++k) {
                const double vkp = at(v, k, p), vkq = at(v, k, q);
                at(v, k, p) = c * vkp - s * vkq;
                at(v, k, q) = s * vkp + c * vkq;
            }
        }
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (at(a, i, i) < at(a, best, best)) best = i;
    return {at(v, 0, best), at(v, 1, best), at(v, 2, best)};
}

// The point closest to all the lines: it minimises the weighted sum of squared line-point products
// over unit vectors, so parallel lines lead to a point at infinity without a special case. Lines
// beyond the end of poids weigh 1.
PointHomogene pointMoindresCarres(const std::vector<SegmentLigne>& lignes, const std::vector<double>& poids) {
    std::array<double, 9> m{};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const PointHomogene l = uprightLigne(lignes[i]);
        const double w = i < poids.size() ? poids[i] : 1.0;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[std::size_t(r * 3 + c)] += w * l[std::size_t(r)] * l[std::size_t(c)];
    }
    return vecteurPropreMinimal(m);
}

// Builds the matrix that sends the vertical vanishing point to infinity along y and the horizontal
// one to infinity along x. Either point may be absent, but not both. On failure *out is left
// untouched, which callers rely on when they fall back to another matrix.
bool homographieUpright(const std::optional<PointHomogene>& vertical, const std::optional<PointHomogene>& horizontal,
                        double hx, double hy, std::array<double, 9>* out) {
    if (!out || (!vertical && !horizontal)) return false;
    PointHomogene V{}, Hp{};
    const auto normaliser = [](double a, double b) -> std::pair<double, double> {
        const double n = std::hypot(a, b);
        if (n < 1e-12) return {0, 0};
        return {a / n, b / n};
    };
    if (vertical && horizontal) {
        V = *vertical;
        Hp = *horizontal;
    } else if (vertical) {
        V = *vertical;
        const auto [t, u] = std::fabs(V[2]) > 1e-12 ? normaliser(V[0] / V[2], V[1] / V[2]) : normaliser(V[0], V[1]);
        // With one family only, the other is taken as the perpendicular direction at infinity, so
        // its lines are levelled without any convergence of their own.
        Hp = {std::fabs(u), u < 0 ? t : -t, 0};
    } else {
        Hp = *horizontal;
        const auto [e, d] = std::fabs(Hp[2]) > 1e-12 ? normaliser(Hp[0] / Hp[2], Hp[1] / Hp[2]) : normaliser(Hp[0], Hp[1]);
        V = {e < 0 ? d : -d, std::fabs(e), 0};
    }
    const double l = V[0], h = V[1], g = V[2];
    const double r = Hp[0], o = Hp[1], m = Hp[2];
    const double Lx = h * m - g * o, Ly = g * r - l * m, Lz = l * o - h * r;
    const double Ln = std::sqrt(Lx * Lx + Ly * Ly + Lz * Lz);
    // (Lx, Ly, Lz) is the line through both vanishing points. If it passes through the centre it
    // cannot be scaled to (p, q, 1), the bottom row that sends both points to infinity while the
    // centre stays fixed.
    if (Ln < 1e-15 || std::fabs(Lz) < 1e-9 * Ln) return false;
    const double p = Lx / Lz, q = Ly / Lz;
    // Opposite directions name the same vanishing point, so V is turned towards +y and Hp towards
    // +x; otherwise the result could come out mirrored or upside down.
    const double B = h < 0 ? -l : l, C = h < 0 ? -h : h;
    const double D = std::hypot(B, C);
    const double M = std::fabs(r), E = r < 0 ? -o : o;
    const double F = std::hypot(M, E);
    if (D < 1e-12 || F < 1e-12) return false;
    // The sine of the angle between the two directions. Below 0.2, about 11.5 degrees, making them
    // perpendicular would shear the picture too far.
    const double G = (M / F) * (C / D) - (B / D) * (E / F);
    if (G < 0.2) return false;
    for (double sx : {-1.0, 1.0})
        for (double sy : {-1.0, 1.0})
            if (!(1 + p * sx * hx + q * sy * hy > 0.05)) return false;
    const double a00 = C / (D * G), a01 = -B / (D * G), a10 = -E / (F * G), a11 = M / (F * G);
    const double cx[4] = {-hx, hx, hx, -hx}, cy[4] = {-hy, -hy, hy, hy};
    double X[4], Y[4];
    for (int i = 0; i < 4; ++i) {
        const double w = p * cx[i] + q * cy[i] + 1;
        X[i] = (a00 * cx[i] + a01 * cy[i]) / w;
        Y[i] = (a10 * cx[i] + a11 * cy[i]) / w;
    }
    double S = 0;
    // Shoelace area of the warped frame. The scale then restores the original area: a frame grown
    // fourfold gets s = 0.5.
    for (int i = 0; i < 4; ++i) S += X[i] * Y[(i + 1) % 4] - X[(i + 1) % 4] * Y[i];
    S /= 2;
    const double S0 = 4 * hx * hy;
    if (!(0.05 * S0 < S && S <= 20 * S0)) return false;
    const double s = std::sqrt(S0 / S);
    const std::array<double, 9> res{s * a00, s * a01, 0, s * a10, s * a11, 0, p, q, 1};
    for (double v : res)
        if (!std::isfinite(v)) return false;
    *out = res;
    return true;
}

bool uprightDepuisGuides(const std::vector<DevelopParams::Geometry::Guide>& guides, double width, double height,
                         std::array<double, 9>* out) {
    if (width < 2 || height < 2 || !out) return false;
    // Guides are fractions of the frame. For 3001 by 2001 pixels R is 1500, so the right edge
    // lands at x = 1 and the bottom edge at y = 0.667, matching hx and hy below.
    const double R = std::max(width - 1, height - 1) / 2;
    std::vector<SegmentLigne> verticales, horizontales;
    for (const auto& g : guides) {
        SegmentLigne s;
        s.x1 = (g.x1 * (width - 1) - (width - 1) / 2) / R;
        s.y1 = (g.y1 * (height - 1) - (height - 1) / 2) / R;
        s.x2 = (g.x2 * (width - 1) - (width - 1) / 2) / R;
        s.y2 = (g.y2 * (height - 1) - (height - 1) / 2) / R;
        s.longueur = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        if (!(s.longueur >= 0.001)) continue;
        const double angle = uprightDeg(std::atan2(s.y2 - s.y1, s.x2 - s.x1));
        (uprightEcart(angle, 90) <= 45 ? verticales : horizontales).push_back(s);
    }
    const auto famille = [](const std::vector<SegmentLigne>& f) -> std::optional<PointHomogene> {
        if (f.empty()) return std::nullopt;
        // A single guide fixes a direction but no convergence, so its vanishing point is put at
        // infinity.
        if (f.size() == 1) return PointHomogene{f[0].x2 - f[0].x1, f[0].y2 - f[0].y1, 0};
        return pointMoindresCarres(f, std::vector<double>(f.size(), 1.0));
    };
    const double k = (width - 1) / (height - 1);
    const double hx = std::min(k, 1.0), hy = k >= 1 ? 1 / k : 1.0;
    return homographieUpright(famille(verticales), famille(horizontales), hx, hy, out);
}

// Finds the vanishing point that the greatest total segment length points to, then refits it on
// the agreeing segments. The point and its measures are filled in even when valide ends up false,
// so callers must test that flag.
PointFuite pointFuiteDesSegments(const std::vector<SegmentLigne>& segments, bool vertical) {
    PointFuite res;
    const double ref = vertical ? 90 : 0;
    std::vector<SegmentLigne> sel;
    for (const SegmentLigne& s : segments)
        if (uprightEcart(uprightDeg(std::atan2(s.y2 - s.y1, s.x2 - s.x1)), ref) <= 30) sel.push_back(s);
    if (sel.empty()) return res;
    std::stable_sort(sel.begin(), sel.end(),
                     [](const SegmentLigne& a, const SegmentLigne& b) { return a.longueur > b.longueur; });
    // Only the 40 longest propose candidates, at most 40 directions and 780 crossings, but every
    // selected segment counts towards their support.
    const std::size_t top = std::min<std::size_t>(sel.size(), 40);
    std::vector<PointHomogene> lines(top);
    for (std::size_t i = 0; i < top; ++i) lines[i] = uprightLigne(sel[i]);
    const double sinUnDegre = std::sin(kUprightPi / 180.0);
    const auto coherent = [&](const SegmentLigne& s, const PointHomogene& p) -> int {
        const double ax = s.x2 - s.x1, ay = s.y2 - s.y1;
        const double mx = (s.x1 + s.x2) / 2, my = (s.y1 + s.y2) / 2;
        // Direction from the segment's midpoint to the candidate. Written without a division, it
        // also works at infinity, where p[2] is 0 and the midpoint drops out. A segment agrees if
        // it lies within one degree of that direction.
        const double bx = p[0] - mx * p[2], by = p[1] - my * p[2];
        const double na = std::hypot(ax, ay), nb = std::hypot(bx, by);
        if (na < 1e-12 || nb < 1e-12) return -1;
        return std::min(std::fabs(ax * by - ay * bx) / (na * nb), 1.0) < sinUnDegre ? 1 : 0;
    };
    const auto support = [&](const PointHomogene& p) {
        double sum = 0;
        for (const SegmentLigne& s : sel)
            if (coherent(s, p) == 1) sum += s.longueur;
        return sum;
    };
    double bestSupport = -1;
    PointHomogene best{0, 1, 0};
    const auto essayer = [&](const PointHomogene& p) {
        const double sup = support(p);
        if (sup > bestSupport) {
            bestSupport = sup;
            best = p;
        }
    };
    for (std::size_t i = 0; i < top; ++i) {
        essayer({sel[i].x2 - sel[i].x1, sel[i].y2 - sel[i].y1, 0});
        for (std::size_t j = i + 1; j < top; ++j) {
            PointHomogene x = uprightCroix(lines[i], lines[j]);
            const double n = uprightNorme(x);
            if (n < 1e-12) continue;
            for (double& v : x) v /= n;
            essayer(x);
        }
    }
    if (!(bestSupport > 0)) return res;
    std::vector<SegmentLigne> inliers;
    for (const SegmentLigne& s : sel)
        if (coherent(s, best) == 1) inliers.push_back(s);
    PointHomogene pt = best;
    if (inliers.size() >= 2) {
        std::vector<double> w;
        for (const auto& s : inliers) w.push_back(s.longueur);
        const PointHomogene ls = pointMoindresCarres(inliers, w);
        if (uprightNorme(ls) >= 1e-12) pt = ls;
    }
    res.x = pt[0];
    res.y = pt[1];
    res.w = pt[2];
    res.segments = int32_t(inliers.size());
    double lo = 1e300, hi = -1e300;
    for (const auto& s : inliers) {
        res.longueurTotale += s.longueur;
        // Spread of the midpoints across the family's direction; lines bunched together fix their
        // crossing poorly, hence the minimum of 0.15 below.
        const double m = vertical ? (s.x1 + s.x2) / 2 : (s.y1 + s.y2) / 2;
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    res.etendue = inliers.empty() ? 0 : hi - lo;
    const double n = uprightNorme(pt);
    const bool infini = std::fabs(pt[2]) < 1e-12 * n;
    const bool loin = infini || std::hypot(pt[0] / pt[2], pt[1] / pt[2]) > 1.05;
    double dx = pt[0], dy = pt[1];
    if (std::fabs(pt[2]) > 1e-12) {
        dx = pt[0] / pt[2];
        dy = pt[1] / pt[2];
    }
    const bool direction = std::hypot(dx, dy) > 0 && uprightEcart(uprightDeg(std::atan2(dy, dx)), ref) <= 30;
    res.valide = loin && direction && res.segments >= 2 && res.etendue >= 0.15 && res.longueurTotale >= 0.35;
    return res;
}

// Fills slots 1, 3, 4 and 5 of the result, from level rotation to full correction. Slot 4 falls
// back on slot 3 and slot 5 on slot 4, so they must be computed in this order. A slot with neither
// a solution nor a fallback keeps its flag as initialised.
UprightResult uprightDepuisSegments(const std::vector<SegmentLigne>& segments, double aspect,
                                    const CandidatHorizon* horizon) {
    UprightResult r;
    const MesureNiveau niveau = mesurerNiveau(segments, horizon);
    const PointFuite pv = pointFuiteDesSegments(segments, true);
    const PointFuite ph = pointFuiteDesSegments(segments, false);
    r.verticales = pv.valide ? pv.segments : 0;
    r.horizontales = ph.valide ? ph.segments : 0;
    r.angleNiveau = niveau.fiable ? niveau.angle : 0;
    const double hx = std::min(aspect, 1.0), hy = aspect >= 1 ? 1 / aspect : 1.0;
    const std::optional<PointHomogene> V =
        pv.valide ? std::optional<PointHomogene>(PointHomogene{pv.x, pv.y, pv.w}) : std::nullopt;
    const std::optional<PointHomogene> Hz =
        ph.valide ? std::optional<PointHomogene>(PointHomogene{ph.x, ph.y, ph.w}) : std::nullopt;
    if (niveau.fiable) {
        r.matrices[3] = uprightRotation(r.angleNiveau);
        r.valides[3] = true;
    }
    bool verticalesResolues = false;
    if (V && homographieUpright(V, std::nullopt, hx, hy, &r.matrices[4])) {
        r.valides[4] = true;
        verticalesResolues = true;
    } else if (niveau.fiable) {
        r.matrices[4] = r.matrices[3];
        r.valides[4] = true;
    }
    if ((V || Hz) && homographieUpright(V, Hz, hx, hy, &r.matrices[5])) {
        r.valides[5] = true;
    } else if (verticalesResolues || niveau.fiable) {
        r.matrices[5] = r.matrices[4];
        r.valides[5] = true;
    }
    bool horizontalePrend = false;
    if (Hz) {
        const double n = std::sqrt(ph.x * ph.x + ph.y * ph.y + ph.w * ph.w);
        // Slot 1 takes the horizontal point only when it is at infinity or at least 3 units away,
        // so strong sideways convergence is left alone there, while slot 5 corrects it too.
        horizontalePrend = std::fabs(ph.w) < 1e-12 * n || std::hypot(ph.x / ph.w, ph.y / ph.w) >= 3;
    }
    if ((V || horizontalePrend) &&
        homographieUpright(V, horizontalePrend ? Hz : std::nullopt, hx, hy, &r.matrices[1])) {
        r.valides[1] = true;
    } else if (niveau.fiable) {
        r.matrices[1] = r.matrices[3];
        r.valides[1] = true;
    }
    return r;
}

UprightResult analyserUpright(const ImageF32& image) {
    if (image.width < 32 || image.height < 32) return {};
    const CandidatHorizon horizon = detecterHorizon(image);
    return uprightDepuisSegments(detecterSegments(image), double(image.width) / double(image.height), &horizon);
}

}  // namespace vantorel::engine::ops
