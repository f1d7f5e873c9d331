#include "auto/image_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/ops/tone_color/white_balance.h"

namespace vantorel::autoedit {

namespace {

constexpr int kBinsHistogramme = 2048;
constexpr int kBinsLumaCellules = 128;
constexpr int kSecteurs = 7;
constexpr std::size_t kPointsMinimum = 200;
constexpr double kRayonDensite = 0.08;

// log2(linear a / linear b) of two bytes, in single precision as the chroma
// points take it; 0 where either is 0 (never used there).
const std::vector<float>& tableRapports() {
    static const std::vector<float> table = [] {
        const std::array<float, 256>& lin = tableLineaire();
        std::vector<float> t(256 * 256, 0.0f);
        for (int a = 1; a < 256; ++a)
            for (int b = 1; b < 256; ++b) t[std::size_t(a) * 256 + std::size_t(b)] = std::log2(lin[a] / lin[b]);
        return t;
    }();
    return table;
}

double log2Rapport(double a, double b) { return std::log2((a + 1e-6) / (b + 1e-6)); }

// The k-th smallest (k from 0) of non-negative doubles, NaN excluded: their
// bit patterns sort as the values do, so a histogram of the top 16 bits
// finds the bin of the k-th, and only that bin is selected among.
double kiemePlusPetit(const std::vector<double>& v, std::size_t k, std::vector<double>& candidats) {
    thread_local std::vector<uint32_t> histogramme(1u << 16);
    std::fill(histogramme.begin(), histogramme.end(), 0u);
    const auto haut = [](double x) {
        uint64_t b;
        std::memcpy(&b, &x, sizeof b);
        return uint32_t(b >> 48);
    };
    for (double x : v) ++histogramme[haut(x)];
    std::size_t cumul = 0;
    uint32_t bin = 0;
    for (; bin < histogramme.size(); ++bin) {
        if (cumul + histogramme[bin] > k) break;
        cumul += histogramme[bin];
    }
    candidats.clear();
    for (double x : v)
        if (haut(x) == bin) candidats.push_back(x);
    std::nth_element(candidats.begin(), candidats.begin() + std::ptrdiff_t(k - cumul), candidats.end());
    return candidats[k - cumul];
}

}  // namespace

const std::array<float, 256>& tableLineaire() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[std::size_t(i)] = float(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

std::array<double, 12> enTableau(const Features& f) {
    return {f.p5,         f.p25,        f.p50,      f.p75,           f.p95,           f.dynamicRange,
            f.saturation, f.logRedBlue, f.logGreenMagenta, f.whiteFraction, f.isoStops, f.focalStops};
}

std::array<double, 12> enTableau(const GlobalAdjustments& g) {
    return {g.exposure,    g.contrast, g.highlights, g.shadows,    g.whites,  g.blacks,
            g.temperature, g.tint,     g.vibrance,   g.saturation, g.clarity, g.texture};
}

CentreDominante centreDeDominante(const std::vector<std::array<float, 2>>& points,
                                  const std::vector<uint32_t>& indices, std::array<double, 2> depart) {
    CentreDominante r;
    if (indices.empty()) return r;
    // Visited in ascending point index: ties at the k-th distance go to the
    // lower indices, and the means do not depend on the selection's order.
    std::vector<uint32_t> triees;
    const std::vector<uint32_t>* ordre = &indices;
    if (!std::is_sorted(indices.begin(), indices.end())) {
        triees = indices;
        std::sort(triees.begin(), triees.end());
        ordre = &triees;
    }
    const std::vector<uint32_t>& ix = *ordre;
    const std::size_t n = ix.size();
    const std::size_t k = std::max<std::size_t>(1, std::size_t(0.15 * double(n)));
    thread_local std::vector<double> d, selection;
    d.resize(n);
    double cx = depart[0], cy = depart[1];
    for (int passe = 0; passe < 6; ++passe) {
        for (std::size_t i = 0; i < n; ++i) {
            const std::array<float, 2>& p = points[ix[i]];
            const double dx = p[0] - cx, dy = p[1] - cy;
            const double d2 = dx * dx + dy * dy;
            d[i] = std::isnan(d2) ? std::numeric_limits<double>::infinity() : d2;  // a strict order for the selection
        }
        const double seuil = kiemePlusPetit(d, k - 1, selection);
        // Those strictly nearer first, then the ties at the k-th distance in
        // ascending index until k are taken.
        std::size_t pris = 0;
        double sx = 0, sy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // Without a branch: about half the points are taken.
            const double pris1 = d[i] < seuil ? 1.0 : 0.0;
            sx += pris1 * points[ix[i]][0];
            sy += pris1 * points[ix[i]][1];
            pris += d[i] < seuil ? 1 : 0;
        }
        for (std::size_t i = 0; i < n && pris < k; ++i) {
            if (d[i] != seuil) continue;
            sx += points[ix[i]][0];
            sy += points[ix[i]][1];
            ++pris;
        }
        cx = sx / double(k);
        cy = sy / double(k);
    }
    std::size_t proches = 0;
    for (uint32_t i : ix) {
        const double dx = points[i][0] - cx, dy = points[i][1] - cy;
        if (dx * dx + dy * dy <= kRayonDensite * kRayonDensite) ++proches;
    }
    r.x = cx;
    r.y = cy;
    r.densite = double(proches) / double(n);
    r.ok = true;
    return r;
}

ImageStats computeStats(const uint8_t* rgb, int width, int height, unsigned long stride) {
    ImageStats s;
    if (rgb == nullptr || width < 1 || height < 1 || stride < 3ul * static_cast<unsigned long>(width)) return s;
    const std::array<float, 256>& lin = tableLineaire();
    const std::vector<float>& rapports = tableRapports();

    const double pixels = double(width) * double(height);
    const int pas = std::max(1, int(std::floor(std::sqrt(pixels / 120000.0))));
    const int demiL = std::max(1, width / 2), demiH = std::max(1, height / 2);

    std::array<uint32_t, kBinsHistogramme> histogramme{};
    std::size_t echantillons = 0, noirs = 0, blancs = 0, satures = 0, moyens = 0;
    double sommeSaturation = 0, sommeR = 0, sommeG = 0, sommeB = 0;
    std::array<double, 4> quartR{}, quartB{};
    std::array<std::size_t, 4> quartN{};
    // Kept per thread: the next preview measured there reuses their memory.
    thread_local std::vector<std::array<float, 2>> points;
    thread_local std::vector<std::array<uint8_t, 3>> visites;
    thread_local std::vector<uint32_t> indices;
    points.clear();
    points.reserve(130000);
    visites.clear();
    visites.reserve(std::size_t((width + pas - 1) / pas) * std::size_t((height + pas - 1) / pas));

    for (int y = 0; y < height; y += pas) {
        const uint8_t* ligne = rgb + std::size_t(y) * stride;
        const int quartY = y >= demiH ? 2 : 0;
        for (int x = 0; x < width; x += pas) {
            const uint8_t* p = ligne + std::size_t(x) * 3;
            visites.push_back({p[0], p[1], p[2]});
            const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
            const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
            ++echantillons;
            ++histogramme[std::size_t(std::clamp(int(luma * kBinsHistogramme), 0, kBinsHistogramme - 1))];
            if (luma <= 2.0 / 255.0) ++noirs;
            if (luma >= 250.0 / 255.0) ++blancs;
            if (mx > 0.04) {
                sommeSaturation += (mx - mn) / mx;
                ++satures;
            }
            if (mx >= 0.02 && mx <= 0.98) {
                sommeR += r;
                sommeG += g;
                sommeB += b;
                ++moyens;
                const int q = quartY + (x >= demiL ? 1 : 0);
                quartR[std::size_t(q)] += r;
                quartB[std::size_t(q)] += b;
                ++quartN[std::size_t(q)];
            }
            if (luma >= 0.06 && mx <= 0.95 && p[0] != 0 && p[1] != 0 && p[2] != 0)
                points.push_back({rapports[std::size_t(p[0]) * 256 + p[1]], rapports[std::size_t(p[2]) * 256 + p[1]]});
        }
    }

    const double n = double(echantillons);
    std::size_t cumul = 0, suivant = 0;
    for (int j = 0; j < kBinsHistogramme && suivant < kPercentiles.size(); ++j) {
        cumul += histogramme[std::size_t(j)];
        while (suivant < kPercentiles.size() && double(cumul) >= kPercentiles[suivant] / 100.0 * n) {
            const double centre = std::max((j + 0.5) / kBinsHistogramme, 1e-9);
            s.logLumaPercentiles[suivant] = std::max(std::log2(centre), -11.0);
            ++suivant;
        }
    }

    struct Somme {
        double luma = 0, r = 0, g = 0, b = 0;
        uint32_t n = 0;
    };
    std::vector<Somme> cellules(std::size_t(kBinsLumaCellules) * kSecteurs);
    constexpr double deuxPi = 2.0 * std::numbers::pi;
    // Flat areas repeat a colour from sample to sample: its cell is kept.
    uint32_t precedent = 0xFFFFFFFFu;
    std::size_t cellule = 0;
    for (const std::array<uint8_t, 3>& p : visites) {
        const uint32_t couleur = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        const double luma = 0.2126 * (p[0] / 255.0) + 0.7152 * (p[1] / 255.0) + 0.0722 * (p[2] / 255.0);
        const float lr = lin[p[0]], lg = lin[p[1]], lb = lin[p[2]];
        if (couleur != precedent) {
            const int bin = std::clamp(int(luma * kBinsLumaCellules), 0, kBinsLumaCellules - 1);
            int secteur = 0;
            if (lr > 0 && lg > 0 && lb > 0) {
                const double cx = rapports[std::size_t(p[0]) * 256 + p[1]];
                const double cy = rapports[std::size_t(p[2]) * 256 + p[1]];
                if (std::hypot(cx, cy) >= 0.1)
                    secteur = 1 + std::clamp(int((std::atan2(cy, cx) + std::numbers::pi) / deuxPi * 6.0), 0, 5);
            }
            cellule = std::size_t(bin) * kSecteurs + std::size_t(secteur);
            precedent = couleur;
        }
        Somme& c = cellules[cellule];
        c.luma += luma;
        c.r += lr;
        c.g += lg;
        c.b += lb;
        ++c.n;
    }
    for (const Somme& c : cellules) {
        if (c.n == 0) continue;
        const double m = c.n;
        s.cells.push_back({float(c.luma / m), float(c.r / m), float(c.g / m), float(c.b / m), c.n});
    }

    if (satures >= 1) s.meanSaturation = sommeSaturation / double(satures);
    if (moyens > 0) {
        const double m = double(moyens);
        const double r = sommeR / m, g = sommeG / m, b = sommeB / m;
        s.logRedBlue = log2Rapport(r, b);
        s.logGreenMagenta = log2Rapport(g, std::sqrt(std::max(r * b, 0.0)));
    }
    s.blackFraction = double(noirs) / n;
    s.whiteFraction = double(blancs) / n;
    for (std::size_t q = 0; q < 4; ++q)
        if (quartN[q] > 0) s.quadrantLogRedBlue[q] = log2Rapport(quartR[q] / double(quartN[q]), quartB[q] / double(quartN[q]));

    if (points.size() >= kPointsMinimum) {
        indices.resize(points.size());
        for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = uint32_t(i);
        double mx = 0, my = 0;
        for (const std::array<float, 2>& p : points) {
            mx += p[0];
            my += p[1];
        }
        mx /= double(points.size());
        my /= double(points.size());
        const CentreDominante depuisOrigine = centreDeDominante(points, indices, {0.0, 0.0});
        const CentreDominante depuisMoyenne = centreDeDominante(points, indices, {mx, my});
        const CentreDominante& c = depuisMoyenne.densite > depuisOrigine.densite ? depuisMoyenne : depuisOrigine;
        s.castLogRG = c.x;
        s.castLogBG = c.y;
        s.castDensity = c.densite;
        s.hasCast = true;
        if (std::hypot(c.x, c.y) > 1e-9) {
            std::size_t deCote = 0;
            for (const std::array<float, 2>& p : points)
                if (p[0] * c.x + p[1] * c.y > 0) ++deCote;
            s.castCoherence = double(deCote) / double(points.size());
        }
    }
    s.valid = true;
    return s;
}

void curseursNeutralisants(double logRG, double logBG, int renderVersion, double* temperature, double* tint) {
    double t = 0, n = 0;
    if (std::isfinite(logRG) && std::isfinite(logBG)) {
        if (renderVersion <= 1) {
            t = (logBG - logRG) / 0.9 * 100.0;
            n = -(logRG + logBG) * 0.5 / 0.45 * 100.0;
        } else {
            const double r = std::exp2(logRG), g = 1.0, b = std::exp2(logBG);
            const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
            const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
            const double cx = X / (X + Y + Z), cy = Y / (X + Y + Z);
            const auto blanc = [](double temp, double* x, double* y) { engine::ops::cat16SceneWhiteXy(temp, 0, x, y); };
            double xw = 0, yw = 0;
            blanc(-250, &xw, &yw);
            if (cx >= xw) {
                t = -250;
            } else {
                blanc(250, &xw, &yw);
                if (cx < xw) {
                    t = 250;
                } else {
                    double lo = -250, hi = 250;
                    for (int i = 0; i < 48; ++i) {
                        const double mi = (lo + hi) / 2;
                        blanc(mi, &xw, &yw);
                        if (cx < xw)
                            lo = mi;
                        else
                            hi = mi;
                    }
                    t = (lo + hi) / 2;
                }
            }
            blanc(t, &xw, &yw);
            n = (cy - yw) / 0.00045;
        }
    }
    if (temperature != nullptr) *temperature = std::clamp(t, -250.0, 250.0);
    if (tint != nullptr) *tint = std::clamp(n, -100.0, 100.0);
}

double dosageBalance(double ecart, double coherence) {
    if (!(ecart > 10) || !std::isfinite(ecart)) return 1.0;
    const double c = std::isfinite(coherence) && coherence > 0 ? std::min(coherence, 1.0) : 0.0;
    return (10.0 + (ecart - 10.0) * 0.25 * (1.0 - c)) / ecart;
}

BalanceAuto balanceAuto(const ImageStats& stats, int renderVersion) {
    BalanceAuto b;
    if (!stats.valid || !stats.hasCast) return b;
    curseursNeutralisants(stats.castLogRG, stats.castLogBG, renderVersion, &b.temperature, &b.teinte);
    b.ecart = std::hypot(b.temperature, b.teinte);
    b.coherence = std::clamp((stats.castCoherence - 0.5) / 0.4, 0.0, 1.0);
    b.dosage = dosageBalance(b.ecart, b.coherence);
    b.temperatureDosee = b.temperature * b.dosage;
    b.teinteDosee = b.teinte * b.dosage;
    b.valide = true;
    return b;
}

GlobalAdjustments globalAdjustments(const engine::DevelopParams& p) {
    return {p.exposure,    p.contrast, p.highlights, p.shadows,    p.whites,  p.blacks,
            p.temperature, p.tint,     p.vibrance,   p.saturation, p.clarity, p.texture};
}

bool hasGlobalEdits(const engine::DevelopParams& p) {
    for (double v : {p.temperature, p.tint, p.exposure, p.contrast, p.highlights, p.shadows, p.whites, p.blacks,
                     p.texture, p.clarity, p.vibrance, p.saturation, p.grain.amount})
        if (v != 0) return true;
    return !p.filmSim.clut.empty();
}

Features featuresOf(const ImageStats& s, double iso, double focalLengthMm) {
    const std::array<double, 9>& p = s.logLumaPercentiles;
    Features f;
    f.p5 = p[1];
    f.p25 = p[3];
    f.p50 = p[4];
    f.p75 = p[5];
    f.p95 = p[7];
    f.dynamicRange = p[8] - p[0];
    f.saturation = s.meanSaturation;
    f.logRedBlue = s.logRedBlue;
    f.logGreenMagenta = s.logGreenMagenta;
    f.whiteFraction = s.whiteFraction;
    f.isoStops = iso > 0 ? std::log2(std::max(iso, 25.0) / 100.0) : 0.0;
    f.focalStops = focalLengthMm > 0 ? std::log2(std::max(focalLengthMm, 8.0) / 35.0) : 0.0;
    return f;
}

}  // namespace vantorel::autoedit
