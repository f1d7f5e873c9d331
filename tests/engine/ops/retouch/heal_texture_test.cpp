// Heal and clone spots on textured pictures, judged as a photographer would:
// the spot's disc has the level and the texture of its surroundings, no edge
// stands out more than the picture's own, and the spot looks the same at the
// view's size and at the export's. With ARL_IMAGES_CORRECTEUR naming a
// folder, the pictures before and after are written there as PNG files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/decode/image_file.h"
#include "engine/decode/png_writer.h"
#include "engine/ops/flou_boite.h"
#include "engine/ops/retouch/heal.h"

namespace vantorel::engine::ops {
namespace {

namespace fs = std::filesystem;

float versLineaire(uint8_t v) {
    const float c = float(v) / 255.f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

uint8_t versSrgb8(float v) {
    v = std::clamp(v, 0.f, 1.f);
    const float c = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.f / 2.4f) - 0.055f;
    return uint8_t(std::lround(c * 255.f));
}

// A deterministic value in [-1, 1] per pixel and salt.
float alea(int x, int y, uint32_t sel) {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ sel * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xffffff) / float(0x7fffff) - 1.f;
}

// The level of the textures: brighter to the right and down with `pente`,
// else even.
float niveau(float u, float v, bool pente) { return pente ? 0.10f + 0.20f * u + 0.06f * v : 0.2f; }

// Grain over the level with a slow wave: a brown texture in linear light,
// every channel with some grain of its own. Drawn at `echelle` times the
// size of the picture it stands for, so that a 2x box reduction of the
// large one gives the small one exactly.
ImageF32 textureSynthetique(int W, int H, bool pente, int echelle = 1) {
    ImageF32 im(W * echelle, H * echelle);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (x + 0.5f) / float(W), v = (y + 0.5f) / float(H);
            const float fond = niveau(u, v, pente) *
                               (1.f + 0.06f * std::sin(6.2832f * (x / 53.f + 0.7f * std::sin(6.2832f * y / 171.f))));
            for (int j = 0; j < echelle; ++j)
                for (int i = 0; i < echelle; ++i) {
                    float* p = im.row(y * echelle + j) + std::size_t(x * echelle + i) * 3;
                    const float commun = alea(x * echelle + i, y * echelle + j, 1);
                    const float teinte[3] = {1.f, 0.78f, 0.55f};
                    for (int c = 0; c < 3; ++c)
                        p[c] = fond * teinte[c] *
                               (1.f + 0.16f * commun + 0.05f * alea(x * echelle + i, y * echelle + j, 2 + c));
                }
        }
    return im;
}

ImageF32 reduireDeMoitie(const ImageF32& f) {
    ImageF32 r(f.width / 2, f.height / 2);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c)
                r.row(y)[3 * x + c] = 0.25f * (f.row(2 * y)[6 * x + c] + f.row(2 * y)[6 * x + 3 + c] +
                                               f.row(2 * y + 1)[6 * x + c] + f.row(2 * y + 1)[6 * x + 3 + c]);
    return r;
}

// One channel's mean over the (2r + 1) x (2r + 1) window, edges clamped.
std::vector<float> moyenneLocale(const ImageF32& im, int c, int r) {
    std::vector<float> plan(std::size_t(im.width) * im.height);
    for (std::size_t i = 0; i < plan.size(); ++i) plan[i] = im.data[i * 3 + c];
    flouBoite(plan, im.width, im.height, r);
    return plan;
}

// The grain of a real photo's wooden table (dark figure, pale scratches and
// specks) over the level: in linear light, each channel's departure from its
// local mean in units of its local deviation, so that the slow bands and the
// changes of contrast along the board are set apart and every part is like
// every other. Empty when the photo is missing.
ImageF32 texturePhoto(bool pente) {
    const fs::path chemin = fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Olympus_C-5050_PB180005.JPG";
    if (!fs::is_regular_file(chemin)) return {};
    std::string erreur;
    const auto lue = lireImageFichier(chemin.string(), &erreur);
    const int W = 1024, H = 256, X0 = 200;
    if (!lue || lue->bits != 8 || lue->modele != ImageLue::Rvb || lue->width < X0 + W || lue->height < H) return {};
    ImageF32 bois(W, H), carres(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) {
                const float v = versLineaire(lue->octets[(std::size_t(y) * lue->width + X0 + x) * 3 + c]);
                bois.row(y)[3 * x + c] = v;
                carres.row(y)[3 * x + c] = v * v;
            }
    ImageF32 im(W, H);
    const float teinte[3] = {1.f, 0.62f, 0.38f};
    for (int c = 0; c < 3; ++c) {
        const std::vector<float> m = moyenneLocale(bois, c, 12), m2 = moyenneLocale(carres, c, 12);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const std::size_t i = std::size_t(y) * W + x;
                const float ecart = std::sqrt(std::max(m2[i] - m[i] * m[i], 0.f)) + 1e-4f;
                const float z = std::clamp((bois.row(y)[3 * x + c] - m[i]) / ecart, -4.f, 4.f);
                im.row(y)[3 * x + c] = niveau((x + 0.5f) / W, (y + 0.5f) / H, pente) * teinte[c] * (1.f + 0.18f * z);
            }
    }
    return im;
}

// The linear 16-bit picture the develop view proposes sources on.
ImageBuffer base16(const ImageF32& im) {
    ImageBuffer b;
    b.width = im.width;
    b.height = im.height;
    b.pixels.resize(im.data.size());
    for (std::size_t i = 0; i < im.data.size(); ++i)
        b.pixels[i] = uint16_t(std::lround(std::clamp(im.data[i], 0.f, 1.f) * 65535.f));
    return b;
}

void ecrirePng(const ImageF32& im, const std::string& nom) {
    const char* dossier = std::getenv("ARL_IMAGES_CORRECTEUR");
    if (dossier == nullptr || *dossier == '\0') return;
    std::vector<uint8_t> octets(im.data.size());
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = versSrgb8(im.data[i]);
    const std::vector<uint8_t> png = encodePng({octets.data(), im.width, im.height, 3, 8, 0});
    fs::create_directories(dossier);
    std::ofstream(fs::path(dossier) / (nom + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

double luminance(const ImageF32& im, int x, int y) {
    const float* p = im.row(y) + std::size_t(x) * 3;
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// A circular spot's place in pixels: centre and radius.
struct Cercle {
    double cx, cy, r;
};

Cercle cercleDe(const HealSpot& s, const ImageF32& im) { return {s.cx * im.width, s.cy * im.height, s.radius * im.width}; }

// Calls f(x, y, d, angle) for every pixel whose distance to the centre, in
// radii, is below dMax.
template <class F>
void parcourir(const ImageF32& im, const Cercle& c, double dMax, F&& f) {
    const int x0 = std::max(0, int(c.cx - dMax * c.r) - 1), x1 = std::min(im.width - 1, int(c.cx + dMax * c.r) + 1);
    const int y0 = std::max(0, int(c.cy - dMax * c.r) - 1), y1 = std::min(im.height - 1, int(c.cy + dMax * c.r) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double ex = x + 0.5 - c.cx, ey = y + 0.5 - c.cy;
            const double d = std::hypot(ex, ey) / c.r;
            if (d < dMax) f(x, y, d, std::atan2(ey, ex));
        }
}

// Level and texture of the disc (d < 1) against its surroundings
// (1.25 <= d < 2): the luminance means, and the variances around the plane
// that fits the surroundings (the picture's own gradient set apart).
struct Bilan {
    double moyenneDisque, moyenneAlentour, varianceDisque, varianceAlentour;
};

Bilan bilan(const ImageF32& im, const Cercle& c) {
    // Least squares of a + b x + c y over the surroundings.
    std::array<double, 9> m{};
    std::array<double, 3> t{};
    parcourir(im, c, 2.0, [&](int x, int y, double d, double) {
        if (d < 1.25) return;
        const double v[3] = {1.0, x - c.cx, y - c.cy}, l = luminance(im, x, y);
        for (int i = 0; i < 3; ++i) {
            t[i] += v[i] * l;
            for (int j = 0; j < 3; ++j) m[3 * i + j] += v[i] * v[j];
        }
    });
    // Cramer's rule for the 3 x 3 system.
    const auto det = [](const std::array<double, 9>& a) {
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
               a[2] * (a[3] * a[7] - a[4] * a[6]);
    };
    const double D = det(m);
    double coef[3];
    for (int k = 0; k < 3; ++k) {
        std::array<double, 9> a = m;
        for (int i = 0; i < 3; ++i) a[3 * i + k] = t[i];
        coef[k] = det(a) / D;
    }
    double s[2] = {0, 0}, s2[2] = {0, 0}, n[2] = {0, 0};
    parcourir(im, c, 2.0, [&](int x, int y, double d, double) {
        if (d >= 1.0 && d < 1.25) return;
        const int k = d < 1.0 ? 0 : 1;
        const double l = luminance(im, x, y);
        const double e = l - (coef[0] + coef[1] * (x - c.cx) + coef[2] * (y - c.cy));
        s[k] += l;
        s2[k] += e * e;
        n[k] += 1;
    });
    return {s[0] / n[0], s[1] / n[1], s2[0] / n[0], s2[1] / n[1]};
}

// The step of the luminance across a circle of the spot, relative to the
// level there: the difference of the means of the bands 0.15 radius inside
// and outside, taken in eight sectors and averaged over them (an edge runs
// around the spot, the grain does not), the largest over circles of 0.4 to
// 1.2 radii.
double marche(const ImageF32& im, const Cercle& c) {
    constexpr int kSecteurs = 8;
    constexpr double kBande = 0.15;
    double pire = 0;
    for (double rho = 0.4; rho <= 1.2001; rho += 0.1) {
        double s[2][kSecteurs] = {}, n[2][kSecteurs] = {};
        parcourir(im, c, rho + kBande, [&](int x, int y, double d, double angle) {
            if (d < rho - kBande) return;
            const int k = d < rho ? 0 : 1;
            const int secteur = std::min(kSecteurs - 1, int((angle + M_PI) / (2 * M_PI) * kSecteurs));
            s[k][secteur] += luminance(im, x, y);
            n[k][secteur] += 1;
        });
        double ecarts = 0, niveau = 0, nNiveau = 0;
        int secteurs = 0;
        for (int i = 0; i < kSecteurs; ++i) {
            if (n[0][i] < 1 || n[1][i] < 1) continue;
            ecarts += std::abs(s[1][i] / n[1][i] - s[0][i] / n[0][i]);
            niveau += s[1][i];
            nNiveau += n[1][i];
            ++secteurs;
        }
        if (secteurs > 0) pire = std::max(pire, ecarts / secteurs / (niveau / nNiveau));
    }
    return pire;
}

// The fixture's own steps: the same measure on the untouched picture, at the
// spot and on a grid of places of the same radius.
double marchePropre(const ImageF32& im, const Cercle& c) {
    double pire = marche(im, c);
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 5; ++i) {
            const Cercle ailleurs{im.width * i / 6.0, im.height * j / 4.0, c.r};
            if (ailleurs.cx < 1.25 * c.r || ailleurs.cx > im.width - 1.25 * c.r || ailleurs.cy < 1.25 * c.r ||
                ailleurs.cy > im.height - 1.25 * c.r)
                continue;
            pire = std::max(pire, marche(im, ailleurs));
        }
    return pire;
}

// A round spot of the current generation, edge half soft, full opacity.
HealSpot spotRond(int mode, double cx, double cy, double rayon) {
    HealSpot s;
    s.mode = mode, s.cx = cx, s.cy = cy, s.radius = rayon;
    return s;
}

TEST(HealTexture, HealAndCloneBlendIntoATexturedArea) {
    struct Cas {
        const char* nom;
        bool photo, pente;
        int mode;
        double cx, cy, rayon;
        // Source as the develop view proposes it, or this offset in radii
        // (to the right: brighter on the gradient).
        bool propose;
        double decalage;
    };
    // A clone copies its source as it is: on an even level. A heal matches
    // the level of the spot's edge: on the gradient, the second time from a
    // brighter place.
    const Cas cas[] = {
        {"synthese-corriger", false, true, 1, 0.45, 0.5, 0.05, true, 0},
        {"synthese-corriger-source-claire", false, true, 1, 0.3, 0.5, 0.05, false, 2.5},
        {"synthese-cloner", false, false, 0, 0.45, 0.5, 0.05, true, 0},
        {"bois-corriger", true, true, 1, 0.45, 0.5, 0.05, true, 0},
        {"bois-corriger-source-claire", true, true, 1, 0.3, 0.5, 0.05, false, 2.5},
        {"bois-cloner", true, false, 0, 0.45, 0.5, 0.05, true, 0},
    };
    const ImageF32 fixtures[2][2] = {{textureSynthetique(640, 480, false), textureSynthetique(640, 480, true)},
                                     {texturePhoto(false), texturePhoto(true)}};
    bool sansPhoto = false;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const ImageF32& avant = fixtures[k.photo][k.pente];
        if (avant.empty()) {
            sansPhoto = true;
            continue;
        }
        HealSpot s = spotRond(k.mode, k.cx, k.cy, k.rayon);
        if (k.propose) {
            ASSERT_TRUE(autoPickHealSource(base16(avant), s, 0, &s.dx, &s.dy));
        } else {
            s.dx = k.decalage * k.rayon;
        }
        ImageF32 apres = avant;
        applyHeal(apres, {s}, nullptr);
        ecrirePng(avant, std::string(k.nom) + "-avant");
        ecrirePng(apres, std::string(k.nom) + "-apres");
        const Cercle c = cercleDe(s, apres);
        const Bilan b = bilan(apres, c);
        EXPECT_NEAR(b.moyenneDisque / b.moyenneAlentour, 1.0, 0.05);
        EXPECT_NEAR(b.varianceDisque / b.varianceAlentour, 1.0, 0.05);
        EXPECT_LE(marche(apres, c), marchePropre(avant, c));
    }
    // The measures see a hard disc 8 % brighter than its surroundings.
    {
        const ImageF32& synthese = fixtures[0][1];
        ImageF32 clair = synthese;
        const Cercle c{320, 240, 32};
        parcourir(clair, c, 1.0, [&](int x, int y, double, double) {
            for (int ch = 0; ch < 3; ++ch) clair.row(y)[3 * x + ch] *= 1.08f;
        });
        const Bilan b = bilan(clair, c);
        EXPECT_GT(b.moyenneDisque / b.moyenneAlentour, 1.05);
        EXPECT_GT(marche(clair, c), marchePropre(synthese, c));
    }
    if (sansPhoto) GTEST_SKIP() << "the wood cases need " << ARL_TESTDATA_DIR << "/jpeg";
}

TEST(HealTexture, TheViewAndTheExportShowTheSameSpot) {
    // The view renders a base of half the export's size; the source is the
    // one the view proposes on its base, so that it falls on the same
    // pixels at both sizes.
    const ImageF32 exportAvant = textureSynthetique(640, 480, true, 2);
    const ImageF32 vueAvant = reduireDeMoitie(exportAvant);
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        HealSpot s = spotRond(mode, 0.55, 0.45, 0.06);
        ASSERT_TRUE(autoPickHealSource(base16(vueAvant), s, 0, &s.dx, &s.dy));
        ImageF32 vue = vueAvant, exporte = exportAvant;
        applyHeal(vue, {s}, nullptr);
        applyHeal(exporte, {s}, nullptr);
        const ImageF32 reduit = reduireDeMoitie(exporte);
        ecrirePng(vue, std::string("vue-") + (mode == 1 ? "corriger" : "cloner"));
        ecrirePng(reduit, std::string("export-reduit-") + (mode == 1 ? "corriger" : "cloner"));
        const Cercle c = cercleDe(s, vue);
        double ecart = 0, niveau = 0, pire = 0;
        parcourir(vue, c, 1.0, [&](int x, int y, double, double) {
            const double a = luminance(vue, x, y), b = luminance(reduit, x, y);
            ecart += std::abs(a - b);
            niveau += a;
            pire = std::max(pire, std::abs(a - b) / a);
        });
        EXPECT_LT(ecart / niveau, 0.005);
        EXPECT_LT(pire, 0.03);
        const Bilan bv = bilan(vue, c), be = bilan(reduit, c);
        EXPECT_NEAR(bv.moyenneDisque / be.moyenneDisque, 1.0, 0.005);
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
