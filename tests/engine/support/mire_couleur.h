#pragma once
// Colour accuracy on a photographed ColorChecker (24 patches): the patches
// located from the centres of three corner patches and refined where the
// picture is flattest, each patch's middle third averaged in linear light,
// CIE L*a*b* under D50 (Bradford from D65 for sRGB), CIEDE2000, and the
// exposure in EV between two pictures. Shared by the accuracy tests and the
// measuring tool.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::testmire {

constexpr int kPatches = 24;
constexpr int kNeutre5 = 21;  // D04
constexpr int kBlanc = 18;    // D01
constexpr const char* kNomsPatches[kPatches] = {"A01", "A02", "A03", "A04", "A05", "A06", "B01", "B02",
                                                "B03", "B04", "B05", "B06", "C01", "C02", "C03", "C04",
                                                "C05", "C06", "D01", "D02", "D03", "D04", "D05", "D06"};

// A picture in linear sRGB, interleaved RGB.
struct ImageLineaire {
    int largeur = 0;
    int hauteur = 0;
    std::vector<float> rvb;
    const float* pixel(int x, int y) const { return rvb.data() + (std::size_t(y) * largeur + x) * 3; }
};

inline double srgbVersLineaire(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
inline double lineaireVersSrgb(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// 8-bit sRGB bytes (3 per pixel) to linear light.
inline ImageLineaire depuisOctetsSrgb(int largeur, int hauteur, const std::uint8_t* octets) {
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) table[i] = float(srgbVersLineaire(i / 255.0));
    ImageLineaire im;
    im.largeur = largeur;
    im.hauteur = hauteur;
    im.rvb.resize(std::size_t(largeur) * hauteur * 3);
    for (std::size_t i = 0; i < im.rvb.size(); ++i) im.rvb[i] = table[octets[i]];
    return im;
}

// 16-bit linear samples (3 per pixel) to floats.
inline ImageLineaire depuisLineaire16(int largeur, int hauteur, const std::uint16_t* echantillons) {
    ImageLineaire im;
    im.largeur = largeur;
    im.hauteur = hauteur;
    im.rvb.resize(std::size_t(largeur) * hauteur * 3);
    for (std::size_t i = 0; i < im.rvb.size(); ++i) im.rvb[i] = echantillons[i] / 65535.0f;
    return im;
}

struct Lab {
    double L = 0, a = 0, b = 0;
    double chroma() const { return std::hypot(a, b); }
};

inline double luminance(const std::array<double, 3>& rvb) {
    return 0.2126729 * rvb[0] + 0.7151522 * rvb[1] + 0.0721750 * rvb[2];
}

// Linear sRGB (D65) to L*a*b* D50, Bradford adaptation.
inline Lab labD50(const std::array<double, 3>& rvb) {
    // sRGB to XYZ D50 through Bradford (the ICC's matrix).
    constexpr double m[9] = {0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786,
                             0.0606169, 0.0139322, 0.0971045, 0.7141733};
    const double x = m[0] * rvb[0] + m[1] * rvb[1] + m[2] * rvb[2];
    const double y = m[3] * rvb[0] + m[4] * rvb[1] + m[5] * rvb[2];
    const double z = m[6] * rvb[0] + m[7] * rvb[1] + m[8] * rvb[2];
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(x / 0.96422), fy = f(y), fz = f(z / 0.82521);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIEDE2000 (kL = kC = kH = 1).
inline double ciede2000(const Lab& p, const Lab& q) {
    constexpr double pi = 3.14159265358979323846;
    const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
    const double cm = (c1 + c2) / 2;
    const double cm7 = std::pow(cm, 7);
    const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
    const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
    auto teinte = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = std::atan2(b, a) * 180 / pi;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = teinte(p.b, a1), h2 = teinte(q.b, a2);
    const double dL = q.L - p.L, dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(dh * pi / 360);
    const double Lm = (p.L + q.L) / 2, cpm = (c1p + c2p) / 2;
    double hm = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) > 180) hm += hm < 360 ? 360 : -360;
        hm /= 2;
    }
    const double t = 1 - 0.17 * std::cos((hm - 30) * pi / 180) + 0.24 * std::cos(2 * hm * pi / 180) +
                     0.32 * std::cos((3 * hm + 6) * pi / 180) - 0.20 * std::cos((4 * hm - 63) * pi / 180);
    const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double cpm7 = std::pow(cpm, 7);
    const double rc = 2 * std::sqrt(cpm7 / (cpm7 + std::pow(25.0, 7)));
    const double sl = 1 + 0.015 * std::pow(Lm - 50, 2) / std::sqrt(20 + std::pow(Lm - 50, 2));
    const double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
    const double rt = -std::sin(2 * dTheta * pi / 180) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

// Where the chart lies: the centres of A01 (top left), A06 (top right) and
// D01 (bottom left) as fractions of the picture's width and height, the
// patch side as a fraction of the width, and which patches lie whole in the
// picture (a chart cut by the frame).
struct GeometrieMire {
    double a01x, a01y, a06x, a06y, d01x, d01y;
    double cote;
    std::uint32_t visibles = (1u << kPatches) - 1;
    bool visible(int p) const { return (visibles >> p) & 1u; }
};

// Make-dng's picture of Nikon_D3100_DSC_0007.JPG, and that photo.
inline constexpr GeometrieMire kMireNikonD3100{0.1600, 0.2017, 0.8133, 0.2050, 0.1622, 0.7833, 0.114};
// colorchart.dng: the classic side of the Passport, in the lower half.
inline constexpr GeometrieMire kMireColorchart{0.4089, 0.5441, 0.7220, 0.5337, 0.4048, 0.8036, 0.049};
// Canon_PowerShot_G2_CRW_0305.CRW: row A and columns 5 and 6 lie outside.
inline constexpr GeometrieMire kMireG2{0.2115, -0.1855, 1.2435, -0.1953, 0.2180, 0.6395, 0.18,
                                       (0xFu << 6) | (0xFu << 12) | (0xFu << 18)};

// The geometry named "nikon", "colorchart" or "g2"; none for another name.
inline std::optional<GeometrieMire> mireNommee(const std::string& nom) {
    if (nom == "nikon") return kMireNikonD3100;
    if (nom == "colorchart") return kMireColorchart;
    if (nom == "g2") return kMireG2;
    return std::nullopt;
}

struct Patch {
    std::array<double, 3> rvb{};  // mean linear sRGB of the middle third
    double ecartType = 0;         // of the luminance over that square, relative to its mean
    double cx = 0, cy = 0, demi = 0;  // the square: centre and half side, in pixels
    bool mesure = false;
};

namespace detail {

// Running sums of R, G, B, luminance and its square over a rectangle of the
// picture, so that any square inside it is summed in four lookups: the
// search below tries a few hundred squares per patch.
class SommesRegion {
public:
    SommesRegion(const ImageLineaire& im, int x0, int y0, int x1, int y1)
        : x0_(std::max(0, x0)), y0_(std::max(0, y0)), x1_(std::min(im.largeur - 1, x1)),
          y1_(std::min(im.hauteur - 1, y1)) {
        if (x1_ < x0_ || y1_ < y0_) return;
        pas_ = std::size_t(x1_ - x0_ + 2);
        t_.assign(pas_ * std::size_t(y1_ - y0_ + 2), {});
        for (int y = y0_; y <= y1_; ++y) {
            std::array<double, 5> ligne{};
            const std::array<double, 5>* haut = &t_[std::size_t(y - y0_) * pas_];
            std::array<double, 5>* ici = &t_[std::size_t(y - y0_ + 1) * pas_];
            for (int x = x0_; x <= x1_; ++x) {
                const float* v = im.pixel(x, y);
                const double l = luminance({v[0], v[1], v[2]});
                ligne[0] += v[0];
                ligne[1] += v[1];
                ligne[2] += v[2];
                ligne[3] += l;
                ligne[4] += l * l;
                const std::size_t i = std::size_t(x - x0_ + 1);
                for (int k = 0; k < 5; ++k) ici[i][k] = haut[i][k] + ligne[k];
            }
        }
    }

    bool couvre(int x0, int y0, int x1, int y1) const {
        return !t_.empty() && x0 >= x0_ && y0 >= y0_ && x1 <= x1_ && y1 <= y1_;
    }

    // The sums over [x0, x1] × [y0, y1], bounds included, inside the region.
    std::array<double, 5> somme(int x0, int y0, int x1, int y1) const {
        const auto& a = t_[std::size_t(y1 - y0_ + 1) * pas_ + std::size_t(x1 - x0_ + 1)];
        const auto& b = t_[std::size_t(y0 - y0_) * pas_ + std::size_t(x1 - x0_ + 1)];
        const auto& c = t_[std::size_t(y1 - y0_ + 1) * pas_ + std::size_t(x0 - x0_)];
        const auto& d = t_[std::size_t(y0 - y0_) * pas_ + std::size_t(x0 - x0_)];
        std::array<double, 5> r{};
        for (int k = 0; k < 5; ++k) r[k] = a[k] - b[k] - c[k] + d[k];
        return r;
    }

private:
    int x0_, y0_, x1_, y1_;
    std::size_t pas_ = 0;
    std::vector<std::array<double, 5>> t_;
};

// Mean linear RGB and the relative spread of luminance over a square, from
// the region's sums when it covers the square.
inline Patch moyenneCarre(const ImageLineaire& im, double cx, double cy, double demi, const SommesRegion* region) {
    Patch p;
    const int x0 = std::max(0, int(std::lround(cx - demi))), x1 = std::min(im.largeur - 1, int(std::lround(cx + demi)));
    const int y0 = std::max(0, int(std::lround(cy - demi))), y1 = std::min(im.hauteur - 1, int(std::lround(cy + demi)));
    if (x1 < x0 || y1 < y0) return p;
    std::array<double, 5> s{};
    if (region != nullptr && region->couvre(x0, y0, x1, y1)) {
        s = region->somme(x0, y0, x1, y1);
    } else {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const float* v = im.pixel(x, y);
                for (int c = 0; c < 3; ++c) s[c] += v[c];
                const double l = luminance({v[0], v[1], v[2]});
                s[3] += l;
                s[4] += l * l;
            }
        }
    }
    const double n = double(x1 - x0 + 1) * double(y1 - y0 + 1);
    for (int c = 0; c < 3; ++c) p.rvb[c] = s[c] / n;
    const double m = s[3] / n;
    p.ecartType = std::sqrt(std::max(0.0, s[4] / n - m * m)) / std::max(m, 1e-6);
    p.cx = cx;
    p.cy = cy;
    p.demi = demi;
    p.mesure = true;
    return p;
}

}  // namespace detail

// The 24 patches: each centre from the geometry, moved by up to a sixth of
// the side to where the middle third varies least (peers crop their frames
// a few pixels apart), then averaged there. Patches outside the picture or
// marked not visible stay unmeasured.
inline std::array<Patch, kPatches> mesurerPatches(const ImageLineaire& im, const GeometrieMire& g) {
    std::array<Patch, kPatches> r{};
    const double cote = g.cote * im.largeur;
    const double demi = cote / 6;
    const int pas = std::max(1, int(cote / 48));
    const int portee = int(cote / 6);
    for (int p = 0; p < kPatches; ++p) {
        if (!g.visible(p)) continue;
        const int ligne = p / 6, colonne = p % 6;
        const double fx = g.a01x + (g.a06x - g.a01x) * colonne / 5.0 + (g.d01x - g.a01x) * ligne / 3.0;
        const double fy = g.a01y + (g.a06y - g.a01y) * colonne / 5.0 + (g.d01y - g.a01y) * ligne / 3.0;
        const double cx = fx * im.largeur, cy = fy * im.hauteur;
        Patch meilleur;
        double critere = std::numeric_limits<double>::infinity();
        const detail::SommesRegion region(im, int(std::lround(cx - portee - demi)) - 1,
                                          int(std::lround(cy - portee - demi)) - 1,
                                          int(std::lround(cx + portee + demi)) + 1,
                                          int(std::lround(cy + portee + demi)) + 1);
        for (int dy = -portee; dy <= portee; dy += pas) {
            for (int dx = -portee; dx <= portee; dx += pas) {
                const double x = cx + dx, y = cy + dy;
                if (x - demi < 0 || y - demi < 0 || x + demi > im.largeur - 1 || y + demi > im.hauteur - 1) continue;
                const Patch essai = detail::moyenneCarre(im, x, y, demi, &region);
                // The flattest square, with a light pull toward the nominal centre.
                const double c = essai.ecartType + 0.002 * std::hypot(dx, dy) / std::max(1.0, demi);
                if (essai.mesure && c < critere) {
                    critere = c;
                    meilleur = essai;
                }
            }
        }
        r[p] = meilleur;
    }
    return r;
}

// The reference colours of colorchecker-24-lab-d50.csv, in patch order.
inline std::optional<std::array<Lab, kPatches>> lireReferenceLab(const std::string& chemin) {
    std::ifstream f(chemin);
    if (!f) return std::nullopt;
    std::array<Lab, kPatches> r{};
    std::array<bool, kPatches> lu{};
    std::string ligne;
    while (std::getline(f, ligne)) {
        if (ligne.empty() || ligne[0] == '#') continue;
        std::stringstream s(ligne);
        std::string champ[5];
        for (auto& c : champ) std::getline(s, c, ',');
        for (int p = 0; p < kPatches; ++p) {
            if (champ[0] != kNomsPatches[p]) continue;
            try {
                r[p] = {std::stod(champ[2]), std::stod(champ[3]), std::stod(champ[4])};
                lu[p] = true;
            } catch (...) {
                return std::nullopt;
            }
        }
    }
    for (bool b : lu)
        if (!b) return std::nullopt;
    return r;
}

struct Ecarts {
    std::array<double, kPatches> de{};  // NaN where unmeasured
    double moyenne = 0, maximum = 0;
    int mesures = 0;
};

inline Ecarts ecarts(const std::array<Lab, kPatches>& a, const std::array<Lab, kPatches>& b,
                     const std::array<Patch, kPatches>& mesures) {
    Ecarts e;
    double somme = 0;
    for (int p = 0; p < kPatches; ++p) {
        if (!mesures[p].mesure) {
            e.de[p] = std::nan("");
            continue;
        }
        e.de[p] = ciede2000(a[p], b[p]);
        somme += e.de[p];
        e.maximum = std::max(e.maximum, e.de[p]);
        ++e.mesures;
    }
    e.moyenne = e.mesures > 0 ? somme / e.mesures : std::nan("");
    return e;
}

inline std::array<Lab, kPatches> labs(const std::array<Patch, kPatches>& patches, double gain = 1.0) {
    std::array<Lab, kPatches> r{};
    for (int p = 0; p < kPatches; ++p)
        r[p] = labD50({patches[p].rvb[0] * gain, patches[p].rvb[1] * gain, patches[p].rvb[2] * gain});
    return r;
}

// The gain on linear light that brings neutral 5's L* to `L`.
inline double gainPourL(const Patch& neutre, double L) {
    const double fy = (L + 16) / 116;
    const double y = fy > 6.0 / 29 ? fy * fy * fy : (fy - 16.0 / 116) * 3 * 6.0 * 6.0 / 29 / 29;
    const double mesure = luminance(neutre.rvb);
    return mesure > 0 ? y / mesure : 1.0;
}

// The six grey patches' largest C* (those measured).
inline double chromaGrisMax(const std::array<Lab, kPatches>& l, const std::array<Patch, kPatches>& mesures) {
    double m = 0;
    for (int p = 18; p < 24; ++p)
        if (mesures[p].mesure) m = std::max(m, l[p].chroma());
    return m;
}

// log2 of the ratio of mean linear luminances, `im` against `reference`.
inline double ecartEv(const ImageLineaire& im, const ImageLineaire& reference) {
    auto moyenne = [](const ImageLineaire& x) {
        double s = 0;
        const std::size_t n = std::size_t(x.largeur) * x.hauteur;
        for (std::size_t i = 0; i < n; ++i)
            s += luminance({x.rvb[3 * i], x.rvb[3 * i + 1], x.rvb[3 * i + 2]});
        return n > 0 ? s / double(n) : 0.0;
    };
    return std::log2(std::max(moyenne(im), 1e-9) / std::max(moyenne(reference), 1e-9));
}

}  // namespace vantorel::testmire
