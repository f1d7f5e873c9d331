#include "engine/ops/camera/camera_rendering_stages.h"

#include <gtest/gtest.h>
#include <atomic>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/compute/row_pool.h"
#include "engine/ops/tone_color/tone.h"
#include "engine/ops/tone_color/vibrance.h"
#include "tests/engine/support/engine_options_support.h"

namespace vantorel::engine::ops {
namespace {

using Mat = std::array<double, 9>;

constexpr Mat kIdentiteEtapes = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A state that changes nothing by itself: identity matrices, no tables, no
// finishing.
Etat etatNeutre() {
    Etat e;
    e.matrix = kIdentiteEtapes;
    e.entree = kIdentiteEtapes;
    e.matrixInverse = kIdentiteEtapes;
    e.contraste = 0;
    e.vibrance = 0;
    for (int i = 0; i < 32; ++i) e.tone.noeuds[i] = {(i + 1) / 32.0, (i + 1) / 32.0};
    return e;
}

boitier::Table tableTeintes() {
    boitier::Table t;
    t.hue_divisions = 6;
    t.sat_divisions = 3;
    t.val_divisions = 2;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j) t.data.push_back({4.0 * i - 10, 0.9 + 0.05 * j + 0.02 * k, 1.0 - 0.03 * i});
    return t;
}

// Exports table whose node at axis value v holds 0.8 v, 0.7 v + 0.05, 0.9 v.
std::shared_ptr<const GrilleBoitier> grilleExports() {
    auto g = std::make_shared<GrilleBoitier>();
    g->donnees.resize(GrilleBoitier::kEntrees * 3);
    const auto axe = [](int n) { return std::pow(n * std::cbrt(4.0) / 48.0, 3.0); };
    for (int i = 0; i < 49; ++i)
        for (int j = 0; j < 49; ++j)
            for (int k = 0; k < 49; ++k) {
                float* e = g->donnees.data() + (static_cast<std::size_t>(i * 49 + j) * 49 + k) * 3;
                e[0] = static_cast<float>(0.8 * axe(i));
                e[1] = static_cast<float>(0.7 * axe(j) + 0.05);
                e[2] = static_cast<float>(0.9 * axe(k));
            }
    return g;
}

// Residual table on sRGB-encoded axes: node (i, j, k) holds a slightly
// cross-mixed colour.
std::shared_ptr<const GrilleBoitier> grilleResiduelle() {
    auto g = std::make_shared<GrilleBoitier>();
    g->donnees.resize(GrilleBoitier::kEntrees * 3);
    for (int i = 0; i < 49; ++i)
        for (int j = 0; j < 49; ++j)
            for (int k = 0; k < 49; ++k) {
                float* e = g->donnees.data() + (static_cast<std::size_t>(i * 49 + j) * 49 + k) * 3;
                const double r = i / 48.0, v = j / 48.0, b = k / 48.0;
                e[0] = static_cast<float>(0.9 * r + 0.1 * v);
                e[1] = static_cast<float>(0.95 * v + 0.05 * b);
                e[2] = static_cast<float>(0.85 * b + 0.1 * r);
            }
    return g;
}

ImageF32 image(int w, int h, float bas = -0.05f, float haut = 1.3f) {
    ImageF32 im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = im.row(y) + 3 * x;
            const float fx = w > 1 ? static_cast<float>(x) / (w - 1) : 0.5f;
            const float fy = h > 1 ? static_cast<float>(y) / (h - 1) : 0.5f;
            p[0] = bas + (haut - bas) * fx;
            p[1] = bas + (haut - bas) * (0.3f + 0.7f * fy) * (1 - 0.5f * fx);
            p[2] = bas + (haut - bas) * (1 - fy) * 0.8f;
        }
    return im;
}

bool identiques(const ImageF32& a, const ImageF32& b) {
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
}

// The float a double result is stored as, with one float step of slack for
// results that the stage reaches through an equal formula in another order.
void attendreFloat(float obtenu, double attendu, const char* quoi) {
    const float f = static_cast<float>(attendu);
    if (std::isnan(attendu)) {
        EXPECT_TRUE(std::isnan(obtenu)) << quoi;
        return;
    }
    EXPECT_LE(std::fabs(obtenu - f), std::fabs(std::nextafter(f, 2 * f + 1) - f)) << quoi << " attendu " << attendu;
}

// Where a stage runs the single-precision sRGB transfers: within 1e-5
// relative of the double formula, plus 1e-6 near black (a fifteenth of a
// 16-bit level).
void attendreTransfert(float obtenu, double attendu, const char* quoi) {
    if (std::isnan(attendu)) {
        EXPECT_TRUE(std::isnan(obtenu)) << quoi;
        return;
    }
    EXPECT_LE(std::fabs(obtenu - attendu), 1e-5 * std::fabs(attendu) + 1e-6) << quoi << " attendu " << attendu;
}

// Where a stage runs eight pixels at a time in single precision: within 1e-5
// of the pixel's largest channel (grand), or one 16-bit level of the sRGB
// encoding for a value in 0..1; a value that is not finite as it is.
void attendreLanes(float obtenu, double attendu, double grand, const char* quoi) {
    if (!std::isfinite(attendu)) {
        EXPECT_TRUE(std::isnan(obtenu) == std::isnan(attendu) && std::isinf(obtenu) == std::isinf(attendu) &&
                    (std::isnan(attendu) || (obtenu > 0) == (attendu > 0)))
            << quoi << ": " << obtenu << " for " << attendu;
        return;
    }
    const double d = std::fabs(obtenu - attendu);
    const double niveaux = std::fabs(encoderSrgbBoitier(std::clamp<double>(obtenu, 0, 1)) -
                                     encoderSrgbBoitier(std::clamp(attendu, 0.0, 1.0))) * 65535;
    EXPECT_TRUE(d <= 1e-5 * grand || (attendu >= 0 && attendu <= 1 && niveaux <= 1))
        << quoi << ": " << obtenu << " for " << attendu << " (" << niveaux << " levels)";
}

double plusGrand(const Rvb& v) { return std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])}); }

Rvb fois(const Mat& m, const Rvb& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
            m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The colour stage's pull of sensor values near the decoder's white toward
// the neutral of their luminance: the share from the decoder values p (the
// channel closest to the white entree × (1, 1, 1)), 0 up to 0.85 of it, a
// smoothstep to 1 at it; then the Rec. 2020 luminance blend of the colour c.
Rvb versNeutreAttendu(const Etat& e, const Rvb& p, Rvb c) {
    const Rvb cam = fois(e.entree, p);
    const Rvb blanc = fois(e.entree, {1, 1, 1});
    const double q = std::max({cam[0] / blanc[0], cam[1] / blanc[1], cam[2] / blanc[2]});
    if (!(q > 0.85)) return c;
    const double u = std::min((q - 0.85) / 0.15, 1.0);
    const double t = static_cast<float>(u * u * (3 - 2 * u));
    const double y = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
    for (double& x : c) x += t * (y - x);
    return c;
}

TEST(CameraRenderingStages, CropFrames) {
    struct Cas {
        int w, h;
        std::array<double, 4> cadre;
        int x0, y0, x1, y1;  // kept rectangle
        bool memeBloc;       // cropped within the image's own block
    };
    const Cas cas[] = {
        {8, 10, {0, 0, 1, 1}, 0, 0, 8, 10, true},
        {400, 2, {0.001, 0, 1, 1}, 0, 0, 400, 2, true},          // rounds to the whole image
        {8, 10, {0.25, 0.1, 0.75, 0.9}, 2, 1, 6, 9, true},
        {4, 4, {0.125, 0.375, 0.875, 1}, 1, 2, 4, 4, true},      // halves round away from zero
        {8, 10, {0.5, 0.2, 0.5, 0.8}, 0, 0, 8, 10, true},        // empty frame: uncropped
        {8, 10, {0.7, 0.2, 0.3, 0.8}, 0, 0, 8, 10, true},        // reversed frame: uncropped
        // Rows moved down in waves, on several threads.
        {300, 200, {0.02, 0.05, 0.97, 0.9}, 6, 10, 291, 180, true},
        {64, 40, {0, 0, 0.5, 0.5}, 0, 0, 32, 20, true},
        {16, 20, {0, 0, 1, 0.5}, 0, 0, 16, 10, true},
        {16, 20, {0, 0.5, 1, 1}, 0, 10, 16, 20, true},
        // One pixel off the left of many rows: one row per wave, too many
        // waves, a new image.
        {2000, 600, {0.0005, 0, 1, 1}, 1, 0, 2000, 600, false},
    };
    RowPool pool(3);
    const ScopedRowPool portee(pool);
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.cadre[0] << "," << c.cadre[1] << ","
                                        << c.cadre[2] << "," << c.cadre[3]);
        Etat e = etatNeutre();
        e.crop = c.cadre;
        const ImageF32 avant = image(c.w, c.h, 0.1f, 0.8f);  // below the sensor's white
        ImageF32 im = avant;
        const float* tampon = im.data.data();
        appliquerCouleurBoitier(im, e);
        ASSERT_EQ(im.width, c.x1 - c.x0);
        ASSERT_EQ(im.height, c.y1 - c.y0);
        ASSERT_EQ(im.data.size(), static_cast<std::size_t>(im.width) * im.height * 3);
        EXPECT_EQ(im.data.data() == tampon, c.memeBloc);
        for (int y = 0; y < im.height; ++y)
            ASSERT_EQ(0, std::memcmp(im.row(y), avant.row(y + c.y0) + 3 * c.x0, sizeof(float) * 3 * im.width))
                << "row " << y;
    }
}

TEST(CameraRenderingStages, ColourMatricesAndHueTable) {
    Etat e = etatNeutre();
    e.matrix = {1.2, -0.1, -0.1, 0.05, 0.9, 0.05, 0.0, -0.2, 1.2};
    e.entree = {0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.1, 0.1, 0.8};
    e.hueSat = tableTeintes();
    struct Cas {
        const char* nom;
        bool exports;
    };
    for (const Cas& c : {Cas{"table", false}, Cas{"exports: no table", true}}) {
        SCOPED_TRACE(c.nom);
        if (c.exports) e.calibration = grilleExports();
        const ImageF32 avant = image(7, 3);
        ImageF32 im = avant;
        appliquerCouleurBoitier(im, e);
        for (std::size_t i = 0; i < avant.data.size(); i += 3) {
            // Entree first, then the camera matrix.
            const Rvb p{avant.data[i], avant.data[i + 1], avant.data[i + 2]};
            Rvb v = fois(e.matrix, fois(e.entree, p));
            if (!c.exports) v = boitier::teinte(v, e.hueSat);
            // Stored as floats before the pull toward neutral.
            for (double& x : v) x = static_cast<float>(x);
            v = versNeutreAttendu(e, p, v);
            for (int k = 0; k < 3; ++k) attendreFloat(im.data[i + k], v[k], "couleur");
        }
    }
}

// Without the hue table, the colour stage's one matrix (the camera matrix
// times the input matrix) in double and the pull toward neutral, written
// plainly: the same bits on a row of many lane groups and a remainder, with
// values below black, at and past the white.
TEST(CameraRenderingStages, MatrixAndNeutralPullOfEveryPixelBitForBit) {
    Etat e = etatNeutre();
    e.matrix = {1.2, -0.1, -0.1, 0.05, 0.9, 0.05, 0.0, -0.2, 1.2};
    e.entree = {0.6, 0.3, 0.1, 0.2, 0.7, 0.1, 0.1, 0.1, 0.8};
    e.hueSat = tableTeintes();
    e.calibration = grilleExports();  // the exports table: no hue table
    Mat m{}, versBlanc{};
    for (int l = 0; l < 3; ++l)
        for (int c = 0; c < 3; ++c)
            m[l * 3 + c] = e.matrix[l * 3] * e.entree[c] + e.matrix[l * 3 + 1] * e.entree[3 + c] +
                           e.matrix[l * 3 + 2] * e.entree[6 + c];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            versBlanc[i * 3 + j] = e.entree[i * 3 + j] / (e.entree[i * 3] + e.entree[i * 3 + 1] + e.entree[i * 3 + 2]);
    RowPool pool(3);
    const ScopedRowPool portee(pool);
    ImageF32 avant = image(37, 9, -0.05f, 1.1f);
    // A few samples not finite or huge among the groups of eight.
    const float speciaux[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, 3e38f, -1e30f, 0.999f};
    for (int k = 0; k < 6; ++k) avant.data[std::size_t(k) * 97 + 1] = speciaux[k];
    ImageF32 im = avant;
    appliquerCouleurBoitier(im, e);
    ImageF32 attendu = avant;
    for (std::size_t i = 0; i < avant.data.size(); i += 3) {
        const float* p = &avant.data[i];
        float* q = &attendu.data[i];
        const Rvb c = fois(m, {p[0], p[1], p[2]});
        for (int k = 0; k < 3; ++k) q[k] = static_cast<float>(c[k]);
        const Rvb w = fois(versBlanc, {p[0], p[1], p[2]});
        const double s = std::max({w[0], w[1], w[2]});
        if (!(s > 0.85)) continue;
        const double u = std::min((s - 0.85) / (1.0 - 0.85), 1.0);
        const double t = static_cast<float>(u * u * (3 - 2 * u));
        const double y = 0.2627 * q[0] + 0.678 * q[1] + 0.0593 * q[2];
        for (int k = 0; k < 3; ++k) q[k] = static_cast<float>(q[k] + t * (y - q[k]));
    }
    EXPECT_TRUE(identiques(im, attendu));
}

// Sensor values at the decoder's white render neutral whatever colour the
// matrix gives that white (a fit that carries its own balance): fully at the
// white, not at all below 0.85 of it, at the same luminance.
TEST(CameraRenderingStages, ValuesAtTheSensorsWhiteRenderNeutral) {
    Etat e = etatNeutre();
    // The matrix takes the decoder's white to a cyan, as a fit to a JPEG
    // balanced for tungsten light does under daylight multipliers.
    e.matrix = {0.6, -0.05, 0.1, 0.0, 1.15, -0.1, -0.06, -0.27, 2.6};
    e.entree = {0.9, 0.05, 0.05, 0.05, 0.9, 0.05, 0.0, 0.1, 0.9};
    // Camera values (entree × the decoder's values), the decoder's white at
    // (1, 1, 1) since entree's rows sum to 1.
    struct Cas {
        Rvb camera;
        double part;  // expected share of neutral
    };
    const Cas cas[] = {
        {{1, 1, 1}, 1},           // the decoder's white
        {{1, 0.6, 0.3}, 1},       // one channel at the white: no colour left in it
        {{0.925, 0.5, 0.4}, 0.5}, // halfway up the ramp
        {{0.8, 0.8, 0.8}, 0},     // below 0.85 of the white
        {{0.3, 0.5, 0.2}, 0},
    };
    const Mat versDecodeur = *mat3::inverse(e.entree);
    ImageF32 im(static_cast<int>(std::size(cas)), 1);
    std::vector<Rvb> decodees;
    for (std::size_t i = 0; i < std::size(cas); ++i) {
        decodees.push_back(fois(versDecodeur, cas[i].camera));
        for (int k = 0; k < 3; ++k) im.data[3 * i + k] = static_cast<float>(decodees.back()[k]);
    }
    appliquerCouleurBoitier(im, e);
    for (std::size_t i = 0; i < std::size(cas); ++i) {
        SCOPED_TRACE(i);
        const Rvb c = fois(e.matrix, cas[i].camera);
        const double y = 0.2627 * c[0] + 0.678 * c[1] + 0.0593 * c[2];
        const float* r = im.data.data() + 3 * i;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], c[k] + cas[i].part * (y - c[k]), 2e-6);
        EXPECT_NEAR(0.2627 * r[0] + 0.678 * r[1] + 0.0593 * r[2], y, 2e-6);
    }
    // A row where nothing reaches the white passes bit for bit as before.
    ImageF32 sous = image(9, 2, 0.05f, 0.8f);
    const ImageF32 avant = sous;
    appliquerCouleurBoitier(sous, e);
    for (std::size_t i = 0; i < avant.data.size(); i += 3) {
        const Rvb c = fois(mat3::product(e.matrix, e.entree), {avant.data[i], avant.data[i + 1], avant.data[i + 2]});
        for (int k = 0; k < 3; ++k) EXPECT_EQ(sous.data[i + k], static_cast<float>(c[k]));
    }
}

// The colour stage runs the table eight pixels at a time in single precision
// where the CPU has AVX2: against the double form, pixel by pixel (the table
// moves hue and saturation, whose error scales with the largest channel).
TEST(CameraRenderingStages, HueTableEightLanesWithinToleranceOfTheDoubleForm) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> canal(-0.1f, 1.6f);
    const float inf = std::numeric_limits<float>::infinity();
    const float bords[] = {0.0f, -0.0f, 1e-40f, 1e-6f, 1.0f, 4.0f, 1e30f, inf, -inf, std::nanf(""), 3e38f, -3e38f};
    struct Cas {
        const char* nom;
        int teintes, saturations, valeurs;
        bool srgb;
    };
    for (const Cas& c : {Cas{"sRGB value", 72, 5, 5, true}, Cas{"linear value", 36, 4, 3, false},
                         Cas{"one value layer", 6, 3, 1, true}}) {
        SCOPED_TRACE(c.nom);
        Etat e = etatNeutre();
        e.matrix = {1.25, -0.15, -0.1, -0.05, 1.1, -0.05, 0.0, -0.12, 1.12};
        e.entree = {0.7, 0.2, 0.1, 0.1, 0.8, 0.1, 0.05, 0.1, 0.85};
        e.hueSat.hue_divisions = c.teintes;
        e.hueSat.sat_divisions = c.saturations;
        e.hueSat.val_divisions = c.valeurs;
        e.hueSat.srgb_value = c.srgb;
        for (int k = 0; k < c.valeurs; ++k)
            for (int i = 0; i < c.teintes; ++i)
                for (int j = 0; j < c.saturations; ++j)
                    e.hueSat.data.push_back({std::sin(i * 0.9) * 8, 0.9 + 0.06 * j - 0.02 * k, 1.05 - 0.04 * k});
        ImageF32 avant(67, 9);
        for (std::size_t i = 0; i < avant.data.size(); ++i) {
            avant.data[i] = canal(gen) * (i % 5 == 0 ? 0.01f : 1.0f);
            if (i % 41 == 0) avant.data[i] = bords[(i / 41) % std::size(bords)];
        }
        for (std::size_t i = 0; i + 3 <= avant.data.size(); i += 3 * 13)
            avant.data[i + 1] = avant.data[i + 2] = avant.data[i];  // greys
        ImageF32 im = avant;
        appliquerCouleurBoitier(im, e);
        const Mat m = mat3::product(e.matrix, e.entree);  // the stage's one matrix
        for (std::size_t i = 0; i < avant.data.size(); i += 3) {
            const Rvb p{avant.data[i], avant.data[i + 1], avant.data[i + 2]};
            Rvb v = boitier::teinte(fois(m, p), e.hueSat);
            // Beyond the float range (the extreme edges) the stage only has to come through.
            if (std::isfinite(plusGrand(v)) && plusGrand(v) > std::numeric_limits<float>::max()) continue;
            v = versNeutreAttendu(e, p, v);
            for (int k = 0; k < 3; ++k) attendreLanes(im.data[i + k], v[k], plusGrand(v), "couleur");
        }
    }
}

// The tone step of the exports table for given highlight amounts (b: the
// desaturation, cp: the power-shoulder blend).
Rvb tonExports(const Etat& e, const Rvb& p, double b, double cp) {
    const Rvb t = fois(e.matrixInverse, p);
    const double v = std::max({t[0], t[1], t[2]});
    if (v <= 1) return interpolerGrilleExports(*e.calibration, t);
    const Rvb l = interpolerGrilleExports(*e.calibration, {t[0] / v, t[1] / v, t[2] / v});
    Rvb q = etirerAvecEpaule(l, v);
    const Rvb qp = etirerAvecEpaulePuissance(l, v);
    for (int i = 0; i < 3; ++i) q[i] += cp * (qp[i] - q[i]);
    const double s = std::clamp(((v - std::min({t[0], t[1], t[2]})) / v - 0.04) / 0.11, 0.0, 1.0);
    const double d = (1 - s * s * (3 - 2 * s)) * b * std::min(std::log2(v), 1.0);
    const double y = 0.2627 * q[0] + 0.678 * q[1] + 0.0593 * q[2];
    if (d > 0)
        for (double& x : q) x += d * (y - x);
    return q;
}

TEST(CameraRenderingStages, ToneHighlightAmountsFollowExposureWithinToleranceOfTheDoubleForm) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Cas {
        const char* nom;
        double ev;
        bool epaule, desaturer;
        double b, cp;  // expected amounts
    };
    const Cas cas[] = {
        {"ev 0", 0, true, true, 0, 0},
        {"ev -1", -1, true, true, 0, 0},
        {"ev NaN", nan, true, true, 0, 0},
        {"ev inf", std::numeric_limits<double>::infinity(), true, true, 0, 0},
        {"ev 0.5", 0.5, true, true, 0.5, 0.5},
        {"ev 1", 1, true, true, 1, 1},
        {"ev 3", 3, true, true, 1, 1},
        {"ev 4", 4, true, true, 0.5, 0.5},
        {"ev 5", 5, true, true, 0, 0},
        {"ev 2, no power shoulder", 2, false, true, 1, 0},
        {"ev 2, no desaturation", 2, true, false, 0, 0},
    };
    Etat e = etatNeutre();
    e.matrixInverse = {1.1, -0.05, -0.05, -0.02, 1.04, -0.02, 0, -0.1, 1.1};
    e.calibration = grilleExports();
    e.equilibreRouges = 0.3;
    e.equilibreVerts = -0.2;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        e.calibrationFlag = c.epaule;
        e.notIlce7rm3 = c.desaturer;
        // Bright weakly saturated highlights, saturated ones and mid-tones.
        const ImageF32 avant = image(9, 4, 0.2f, 2.6f);
        ImageF32 im = avant;
        appliquerTonBoitier(im, e, c.ev);
        for (std::size_t i = 0; i < avant.data.size(); i += 3) {
            const Rvb q = boitier::equilibrerRougeVert(
                tonExports(e, {avant.data[i], avant.data[i + 1], avant.data[i + 2]}, c.b, c.cp), 0.3, -0.2);
            for (int k = 0; k < 3; ++k) attendreLanes(im.data[i + k], q[k], plusGrand(q), "ton");
        }
    }
}

// With an exports table the tone stage runs eight pixels at a time in single
// precision where the CPU has AVX2, highlight shoulder included: against each
// pixel alone (the double form).
TEST(CameraRenderingStages, ExportsToneEightLanesWithinToleranceOfTheDoubleForm) {
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> canal(-0.05f, 1.25f);
    const float inf = std::numeric_limits<float>::infinity();
    const float bords[] = {0.0f, -0.0f, 1e-40f, 1e-6f, 1.0f, 3.0f, 1e30f, inf, -inf, std::nanf("")};
    Etat e = etatNeutre();
    e.calibration = grilleExports();
    e.matrixInverse = {1.1, -0.05, -0.05, -0.02, 1.04, -0.02, 0, -0.1, 1.1};
    e.notIlce7rm3 = true;
    e.calibrationFlag = true;
    for (const std::array<double, 2> equilibre : {std::array<double, 2>{0.4, 0.25}, std::array<double, 2>{0, -0.6},
                                                  std::array<double, 2>{0, 0}}) {
        e.equilibreRouges = equilibre[0];
        e.equilibreVerts = equilibre[1];
        ImageF32 avant(61, 7);
        for (std::size_t i = 0; i < avant.data.size(); ++i) {
            avant.data[i] = canal(gen) * (i % 7 == 0 ? 0.02f : 1.0f);
            if (i % 43 == 0) avant.data[i] = bords[(i / 43) % std::size(bords)];
        }
        // Greys, in the shoulder and out of it: the inverse matrix keeps them
        // grey to within its rounding.
        for (std::size_t p = 5; p < avant.data.size() / 3; p += 11)
            avant.data[3 * p] = avant.data[3 * p + 1] = avant.data[3 * p + 2] = 1.3f * std::fabs(canal(gen));
        ImageF32 im = avant;
        appliquerTonBoitier(im, e, 1.5);
        for (std::size_t i = 0; i < avant.data.size(); i += 3) {
            ImageF32 seul(1, 1);
            seul.data = {avant.data[i], avant.data[i + 1], avant.data[i + 2]};
            appliquerTonBoitier(seul, e, 1.5);
            const Rvb v = {seul.data[0], seul.data[1], seul.data[2]};
            for (int k = 0; k < 3; ++k) attendreLanes(im.data[i + k], v[k], plusGrand(v), "ton");
        }
    }
}

// A caller's row pass handed each row once, after the tone of that row and
// with the image otherwise as the tone alone leaves it.
TEST(CameraRenderingStages, ToneHandsEachRowOnceToTheCallersPass) {
    RowPool pool(3);
    ScopedRowPool choisi(pool);
    for (const bool grille : {false, true}) {
        SCOPED_TRACE(grille);
        Etat e = etatNeutre();
        if (grille) {
            e.calibration = grilleExports();
            e.matrixInverse = {1.1, -0.05, -0.05, -0.02, 1.04, -0.02, 0, -0.1, 1.1};
        }
        e.equilibreRouges = 0.3;
        const ImageF32 avant = image(37, 23, 0.0f, 2.2f);
        ImageF32 seul = avant, suivi = avant;
        appliquerTonBoitier(seul, e, 1.5);
        struct Passe {
            const ImageF32* image;
            mutable std::vector<std::atomic<int>> vues;
        } passe{&suivi, std::vector<std::atomic<int>>(23)};
        const SuiteLigne moitie = [](const void* d, float* ligne, std::size_t w) {
            const auto* q = static_cast<const Passe*>(d);
            q->vues[std::size_t((ligne - q->image->data.data()) / std::ptrdiff_t(3 * w))]++;
            for (std::size_t i = 0; i < 3 * w; ++i) ligne[i] *= 0.5f;
        };
        appliquerTonBoitier(suivi, e, 1.5, moitie, &passe);
        for (const std::atomic<int>& v : passe.vues) EXPECT_EQ(v.load(), 1);
        for (float& v : seul.data) v *= 0.5f;
        EXPECT_EQ(std::memcmp(suivi.data.data(), seul.data.data(), seul.data.size() * sizeof(float)), 0);
    }
}

// The row runs two groups of eight side by side, and a branch one group
// needs (a highlight shoulder, a dark colour to balance, a lane left to the
// one-pixel form) runs for both: each pixel must keep the bits it gets in a
// group of its own, whichever group needed the branch.
TEST(CameraRenderingStages, ExportsTonePairedGroupsGiveTheBitsOfSingleGroups) {
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> moyen(0.05f, 0.9f), vif(0.0f, 2.5f), sombre(0.0f, 0.03f);
    Etat e = etatNeutre();
    e.calibration = grilleExports();
    e.matrixInverse = {1.1, -0.05, -0.05, -0.02, 1.04, -0.02, 0, -0.1, 1.1};
    e.notIlce7rm3 = true;
    e.calibrationFlag = true;
    e.equilibreRouges = 0.4;
    e.equilibreVerts = 0.25;
    // Kinds of eight-pixel groups: mid-tones only, highlights past 1, dark colours, one NaN among mid-tones.
    const auto groupe = [&](int sorte, float* p) {
        for (int i = 0; i < 24; ++i) p[i] = sorte == 1 ? vif(gen) : sorte == 2 ? sombre(gen) : moyen(gen);
        if (sorte == 3) p[7] = std::nanf("");
    };
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            ImageF32 ligne(16, 1);
            groupe(a, ligne.data.data());
            groupe(b, ligne.data.data() + 24);
            ImageF32 premier(8, 1), second(8, 1);
            std::copy_n(ligne.data.begin(), 24, premier.data.begin());
            std::copy_n(ligne.data.begin() + 24, 24, second.data.begin());
            appliquerTonBoitier(ligne, e, 1.5);
            appliquerTonBoitier(premier, e, 1.5);
            appliquerTonBoitier(second, e, 1.5);
            EXPECT_EQ(std::memcmp(ligne.data.data(), premier.data.data(), 24 * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(ligne.data.data() + 24, second.data.data(), 24 * sizeof(float)), 0);
        }
}

TEST(CameraRenderingStages, ToneWithoutExportsIsTheCameraCurve) {
    Etat e = etatNeutre();
    for (int i = 0; i < 32; ++i) {
        const double x = std::pow((i + 1) / 32.0, 2.0) * 2;
        e.tone.noeuds[i] = {x, std::min(std::sqrt(x / 2), 1.0)};
    }
    e.tone.chroma = {1, 1.1, 1.2, 1.1, 1, 0.9, 0.8, 0.7};
    e.notIlce7rm3 = true;  // has no effect without the exports table
    const ImageF32 avant = image(11, 2, -0.1f, 3.0f);
    ImageF32 im = avant;
    appliquerTonBoitier(im, e, 2.0);
    for (std::size_t i = 0; i < avant.data.size(); i += 3) {
        const Rvb q = evaluerCourbeBoitier(e.tone, {avant.data[i], avant.data[i + 1], avant.data[i + 2]});
        for (int k = 0; k < 3; ++k) attendreFloat(im.data[i + k], q[k], "courbe");
    }
}

TEST(CameraRenderingStages, DisplayGamutCompression) {
    struct Cas {
        const char* nom;
        Rvb p;
    };
    const Cas cas[] = {
        {"grey", {0.5, 0.5, 0.5}},
        {"saturated green (negative red)", {0.05, 0.6, 0.05}},
        {"deep blue", {0.0, 0.0, 0.7}},
        {"bright red (above 1)", {0.9, 0.1, 0.05}},
        {"in gamut", {0.3, 0.35, 0.25}},
    };
    const Mat m = {1.660491f,     -0.5876411f, -0.07284986f, -0.12455048f, 1.1328999f,
                   -0.008349423f, -0.018150764f, -0.1005789f, 1.1187297f};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ImageF32 im(1, 1);
        for (int k = 0; k < 3; ++k) im.data[k] = static_cast<float>(c.p[k]);
        versAffichageBoitier(im);
        const Rvb s = fois(m, {static_cast<float>(c.p[0]), static_cast<float>(c.p[1]), static_cast<float>(c.p[2])});
        const double lum = std::clamp(0.2126 * s[0] + 0.7152 * s[1] + 0.0722 * s[2], 0.0, 1.0);
        const double mn = std::min({s[0], s[1], s[2]}), mx = std::max({s[0], s[1], s[2]});
        if (mn >= 0 && mx <= 1) {
            for (int k = 0; k < 3; ++k) attendreFloat(im.data[k], s[k], "in gamut");
        } else {
            const float lo = std::min({im.data[0], im.data[1], im.data[2]});
            const float hi = std::max({im.data[0], im.data[1], im.data[2]});
            // Single precision: the pull lands within a few rounding steps of the edge.
            constexpr float kBord = 4e-7f;
            EXPECT_GE(lo, -kBord);
            EXPECT_LE(hi, 1 + kBord);
            EXPECT_TRUE(std::fabs(lo) < kBord || std::fabs(hi - 1) < kBord) << lo << " " << hi;  // just far enough
            EXPECT_NEAR(0.2126 * im.data[0] + 0.7152 * im.data[1] + 0.0722 * im.data[2], lum, 1e-6);
        }
    }
    ImageF32 gris(1, 1);
    gris.data = {0.5f, 0.5f, 0.5f};
    versAffichageBoitier(gris);
    for (float v : gris.data) EXPECT_NEAR(v, 0.5f, 1e-6f);

    // Each pixel on its own: a row whose pixels 4..6 repeat pixels 0..2 gets
    // the same bits for both, and a lone pixel the same as within a row. Out
    // of gamut on every side, and not finite.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const std::array<std::array<float, 3>, 12> pixels = {{{0.05f, 0.6f, 0.05f},
                                                          {0.9f, 0.1f, 0.05f},
                                                          {0.3f, 0.35f, 0.25f},
                                                          {0.0f, 0.0f, 0.7f},
                                                          {1.4f, 1.2f, 1.3f},
                                                          {-0.2f, -0.1f, -0.3f},
                                                          {nan, 0.5f, 0.5f},
                                                          {inf, 0.2f, 0.1f},
                                                          {2.0f, 0.0f, 0.0f},
                                                          {0.5f, 0.5f, 0.5f},
                                                          {1e-40f, 0.0f, -0.0f},
                                                          {0.0f, 1.0f, 0.0f}}};
    for (std::size_t debut = 0; debut + 3 <= pixels.size(); debut += 3) {
        ImageF32 ligne(7, 1);
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 3; ++k) ligne.data[3 * i + k] = pixels[debut + (i % 4) % 3][k];
        ligne.data[9] = 0.7f, ligne.data[10] = -0.05f, ligne.data[11] = 0.2f;
        const ImageF32 source = ligne;
        versAffichageBoitier(ligne);
        EXPECT_EQ(std::memcmp(ligne.data.data(), ligne.data.data() + 12, 9 * sizeof(float)), 0) << debut;
        for (int i = 0; i < 7; ++i) {
            ImageF32 seul(1, 1);
            seul.data = {source.data[3 * i], source.data[3 * i + 1], source.data[3 * i + 2]};
            versAffichageBoitier(seul);
            EXPECT_EQ(std::memcmp(seul.data.data(), ligne.data.data() + 3 * i, 3 * sizeof(float)), 0)
                << debut << " " << i;
        }
    }
    // Groups of four wholly inside the gamut (one with a NaN channel, which
    // nothing pulls), then one that leaves it: each pixel as alone.
    const std::array<std::array<float, 3>, 9> dedans = {{{0.3f, 0.35f, 0.25f},
                                                         {0.5f, 0.5f, 0.5f},
                                                         {0.2f, 0.2f, 0.21f},
                                                         {0.8f, 0.75f, 0.7f},
                                                         {0.4f, nan, 0.4f},
                                                         {0.0f, 0.0f, 0.0f},
                                                         {1.0f, 1.0f, 1.0f},
                                                         {0.1f, 0.12f, 0.09f},
                                                         {0.05f, 0.6f, 0.05f}}};
    ImageF32 ligne(9, 1);
    for (int i = 0; i < 9; ++i)
        for (int k = 0; k < 3; ++k) ligne.data[3 * i + k] = dedans[i][k];
    versAffichageBoitier(ligne);
    for (int i = 0; i < 9; ++i) {
        ImageF32 seul(1, 1);
        seul.data = {dedans[i][0], dedans[i][1], dedans[i][2]};
        versAffichageBoitier(seul);
        EXPECT_EQ(std::memcmp(seul.data.data(), ligne.data.data() + 3 * i, 3 * sizeof(float)), 0) << i;
    }
}

// The display conversion in single precision against its double form (the
// matrix, then the pull toward luminance written plainly), over a row of
// pseudo-random pixels in and out of gamut: within 1e-6 of each pixel's size.
TEST(CameraRenderingStages, DisplayConversionWithinSinglePrecisionOfTheDoubleForm) {
    const Mat m = {1.660491f,     -0.5876411f, -0.07284986f, -0.12455048f, 1.1328999f,
                   -0.008349423f, -0.018150764f, -0.1005789f, 1.1187297f};
    std::mt19937 alea(135);
    std::uniform_real_distribution<float> u(-0.05f, 1.2f);
    ImageF32 im(4099, 1);
    for (float& v : im.data) v = u(alea);
    const ImageF32 source = im;
    versAffichageBoitier(im);
    for (std::size_t i = 0; i < source.data.size(); i += 3) {
        const float* p = &source.data[i];
        const Rvb c = fois(m, {p[0], p[1], p[2]});
        const double lum = std::clamp(0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2], 0.0, 1.0);
        double k = 1;
        for (const double v : c) {
            if (v < 0) k = std::min(k, lum / std::max(lum - v, 1e-9));
            else if (v > 1) k = std::min(k, (1 - lum) / std::max(v - lum, 1e-9));
        }
        const double taille = std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]);
        for (int l = 0; l < 3; ++l) {
            const double attendu = lum + k * (c[l] - lum), ecart = std::fabs(im.data[i + l] - attendu);
            ASSERT_LE(ecart, 1e-6 * taille + 1e-9) << "pixel " << i / 3 << " channel " << l;
        }
    }
}

double gainLitteral(double v, double g) {
    return encoderSrgbBoitier(std::clamp(decoderSrgbBoitier(std::max(v, 0.0)) * g, 0.0, 1.0));
}

// The gains run the single-precision transfers where the power-segment
// shortcut does not apply: within the transfer tolerance of the formula.
TEST(CameraRenderingStages, FinishingGainsWithinTransferToleranceAndNeutrality) {
    Etat e = etatNeutre();
    // Neutral finishing: bit-identical, NaN included.
    ImageF32 im = image(13, 5, -0.2f, 1.4f);
    im.data[4] = std::numeric_limits<float>::quiet_NaN();
    const ImageF32 avant = im;
    appliquerSoupconBoitier(im, e, CameraProfile{}, true, 0);
    EXPECT_TRUE(identiques(im, avant));

    // Gains against the formula as written, across every segment boundary.
    e.gains = {1.3, 0.7, 2.0};
    ImageF32 rampe(1000, 1);
    for (int i = 0; i < 1000; ++i)
        for (int k = 0; k < 3; ++k) rampe.data[3 * i + k] = static_cast<float>(-0.1 + 1.3 * i / 999.0 + 0.0001 * k);
    rampe.data[0] = std::numeric_limits<float>::quiet_NaN();
    const ImageF32 source = rampe;
    appliquerSoupconBoitier(rampe, e, CameraProfile{}, true, 0);
    for (std::size_t i = 0; i < source.data.size(); ++i)
        attendreTransfert(rampe.data[i], gainLitteral(source.data[i], e.gains[i % 3]), "gain");

    // Eight pixels at a time where the CPU allows, the rest one value at a
    // time: pixel i + 8 of a row holds pixel i's values and gets its bits.
    const float inf = std::numeric_limits<float>::infinity();
    const float bords[] = {0.0f,  -0.0f, 1e-40f, -1e-40f, 0.0031308f, 0.04045f, 0.05f, 0.0500001f,
                           0.3f,  0.998f, 0.999f, 0.9995f, 1.0f,       1.0001f,  1.5f,  1e30f,
                           -0.5f, inf,   -inf,   std::nanf(""), 0.02f, 0.0404f, 0.0406f, 0.7f};
    for (const std::array<double, 3>& g :
         {std::array<double, 3>{1.04, 1, 0.97}, {0.5, 2.0, 1.3}, {1.0005, 0.9995, 1.02}}) {
        e.gains = g;
        ImageF32 paire(15, 1);
        for (int i = 0; i < 7; ++i)
            for (int c = 0; c < 3; ++c)
                paire.data[3 * i + c] = paire.data[3 * (i + 8) + c] = bords[(3 * i + c) % std::size(bords)];
        paire.data[21] = 0.6f, paire.data[22] = 1.2f, paire.data[23] = -0.1f;
        const ImageF32 entree = paire;
        appliquerSoupconBoitier(paire, e, CameraProfile{}, true, 0);
        EXPECT_EQ(std::memcmp(paire.data.data(), paire.data.data() + 24, 21 * sizeof(float)), 0) << g[0];
        for (std::size_t i = 0; i < entree.data.size(); ++i)
            attendreTransfert(paire.data[i], gainLitteral(entree.data[i], g[i % 3]), "gain bord");
    }
}

TEST(CameraRenderingStages, FinishingToneAttenuatedByExposure) {
    struct Cas {
        double ev;
        bool ilce7cr;
        double facteur;  // applied to the positive highlights and whites
    };
    const Cas cas[] = {{0.5, true, 0.5}, {1, true, 0}, {3, true, 0}, {0, true, 1},
                       {-1, true, 1},    {0.5, false, 1}};
    for (const Cas& c : cas) {
        for (const std::array<double, 2> hb : {std::array<double, 2>{40, 30}, std::array<double, 2>{-40, -30}}) {
            SCOPED_TRACE(testing::Message() << "ev " << c.ev << " ILCE-7CR " << c.ilce7cr << " " << hb[0]);
            Etat e = etatNeutre();
            e.isIlce7cr = c.ilce7cr;
            e.contraste = 3;
            e.vibrance = 21;
            e.saturation = -5;
            e.hautesLumieres = hb[0];
            e.blancs = hb[1];
            ImageF32 im = image(16, 6, 0.0f, 1.0f);
            ImageF32 attendu = im;
            appliquerSoupconBoitier(im, e, CameraProfile{}, true, c.ev);
            const double f = hb[0] > 0 ? c.facteur : 1.0;
            applyTone(attendu, {3, hb[0] * f, 0, hb[1] * f, 0, false, false, false, false});
            applyVibranceSaturation(attendu, 21, -5);
            EXPECT_TRUE(identiques(im, attendu));
        }
    }
}

TEST(CameraRenderingStages, FinishingResidualTableWithinToleranceOfTheDoubleForm) {
    Etat e = etatNeutre();
    e.correction = grilleResiduelle();
    ImageF32 im = image(10, 3, 0.0f, 1.0f);
    const ImageF32 avant = im;
    try {
        appliquerSoupconBoitier(im, e, CameraProfile{}, false, 0);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& err) {
        EXPECT_STREQ(err.what(), "Correction résiduelle de banc réservée à la sortie sRGB");
    }
    EXPECT_TRUE(identiques(im, avant));
    appliquerSoupconBoitier(im, e, CameraProfile{}, true, 0);
    for (std::size_t i = 0; i < avant.data.size(); i += 3) {
        const Rvb q = interpolerGrilleResiduelle(*e.correction, {avant.data[i], avant.data[i + 1], avant.data[i + 2]});
        for (int k = 0; k < 3; ++k) attendreLanes(im.data[i + k], q[k], plusGrand(q), "résiduel");
    }
}

// The residual table eight pixels at a time in single precision where the
// CPU has AVX2, against the double form pixel by pixel.
TEST(CameraRenderingStages, ResidualTableEightLanesWithinToleranceOfTheDoubleForm) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> canal(-0.1f, 1.1f);
    const float inf = std::numeric_limits<float>::infinity();
    const float bords[] = {0.0f, -0.0f, 1e-40f, 1.0f, 47.0f / 48.0f, 1e30f, inf, -inf, std::nanf("")};
    const auto grille = grilleResiduelle();
    std::vector<float> ligne(3 * 83);
    for (std::size_t i = 0; i < ligne.size(); ++i) {
        ligne[i] = canal(gen);
        if (i % 29 == 0) ligne[i] = bords[(i / 29) % std::size(bords)];
    }
    const std::vector<float> avant = ligne;
    const std::size_t fait = boitier::residuelleHuit(*grille, ligne.data(), ligne.size() / 3);
    EXPECT_EQ(fait % 8, 0u);
    for (std::size_t i = 0; i < 3 * fait; i += 3) {
        const Rvb v = interpolerGrilleResiduelle(*grille, {avant[i], avant[i + 1], avant[i + 2]});
        for (int k = 0; k < 3; ++k) attendreLanes(ligne[i + k], v[k], plusGrand(v), "résiduelle");
    }
    EXPECT_EQ(std::memcmp(ligne.data() + 3 * fait, avant.data() + 3 * fait, (ligne.size() - 3 * fait) * sizeof(float)), 0);
}

TEST(CameraRenderingStages, GainOverrideText) {
    struct Cas {
        const char* texte;
        bool valide;
    };
    const Cas cas[] = {
        {"1.2,1,0.8", true},          {" 1.2 , 1 ,0.8  ", true},    {"0.5,2,1.0\t", true},
        {"1.2,1", false},             {"1,1,1,1", false},           {"1;1;1", false},
        {"0.49,1,1", false},          {"1,1,2.01", false},          {"1,1,1x", false},
        {"1,0,1,1", false},           {"1 ,1, 1.5e0", true},        {"nan,1,1", false},
        {"inf,1,1", false},           {"1,,1", false},              {"", false},
    };
    for (const Cas& c : cas) {
        std::array<double, 3> g{7, 7, 7};
        EXPECT_EQ(detail::lireGainsBoitier(c.texte, g), c.valide) << '"' << c.texte << '"';
        if (!c.valide) {
            EXPECT_EQ(g, (std::array<double, 3>{7, 7, 7}));
        }
    }
    std::array<double, 3> g{};
    ASSERT_TRUE(detail::lireGainsBoitier(" 1.25 , 0.75,1 ", g));
    EXPECT_EQ(g, (std::array<double, 3>{1.25, 0.75, 1}));
}

TEST(CameraRenderingStages, GainOverrideReplacesProfileGainsAndSpeaksOnce) {
    const Etat neutre = etatNeutre();
    Etat remplace = etatNeutre();
    remplace.gains = {1.25, 1, 0.75};
    const ImageF32 source = image(6, 4, 0.0f, 1.0f);
    ImageF32 attendu = source;
    appliquerSoupconBoitier(attendu, remplace, CameraProfile{}, true, 0);

    testing::internal::CaptureStderr();
    ImageF32 a = source;
    {
        const testopt::Variables gains{{"ARL_GAINS_RVB_BOITIER", "1.25, 1 ,0.75 "}};
        appliquerSoupconBoitier(a, neutre, CameraProfile{}, true, 0);
    }
    ImageF32 b = source;
    {
        const testopt::Variables gains{{"ARL_GAINS_RVB_BOITIER", "1,1"}};  // invalid: the state's gains
        appliquerSoupconBoitier(b, remplace, CameraProfile{}, true, 0);
    }
    const std::string sortie = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(identiques(a, attendu));
    EXPECT_TRUE(identiques(b, attendu));
    EXPECT_EQ(sortie, "boitier-gains-rvb ARL_GAINS_RVB_BOITIER=1.2500,1.0000,0.7500 remplace les gains du json\n");
}

TEST(CameraRenderingStages, OutputPrimariesWithinTransferToleranceOfTheFormula) {
    const ImageF32 avant = image(9, 3, -0.02f, 1.0f);
    ImageF32 im = avant;
    convertirAffichageBoitier(im, PrimairesSortie::Srgb);
    EXPECT_TRUE(identiques(im, avant));
    try {
        convertirAffichageBoitier(im, static_cast<PrimairesSortie>(4));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& err) {
        EXPECT_STREQ(err.what(), "Primaires de sortie boîtier inconnues");
    }
    EXPECT_TRUE(identiques(im, avant));

    ImageF32 rouge(1, 1);
    rouge.data = {1, 0, 0};
    convertirAffichageBoitier(rouge, PrimairesSortie::DisplayP3);
    for (float v : rouge.data) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_LT(rouge.data[0], 0.95f);  // inside the wider gamut
    EXPECT_GT(rouge.data[1], 0.1f);

    // Every target against its matrix composed with BT.709 to BT.2020.
    const Mat bt2020 = {0.6274039f, 0.32928303f, 0.043313067f, 0.06909729f, 0.9195404f,
                        0.011362316f, 0.01639144f, 0.088013306f, 0.89559525f};
    struct Cas {
        PrimairesSortie p;
        Mat m;
    };
    const Cas cas[] = {
        {PrimairesSortie::DisplayP3,
         {1.3435782f, -0.28217968f, -0.06139858f, -0.065297455f, 1.0757879f, -0.010490463f, 0.002821787f,
          -0.019598495f, 1.0167767f}},
        {PrimairesSortie::AdobeRgb,
         {1.1519784f, -0.09750306f, -0.054475337f, -0.12455048f, 1.1328999f, -0.008349423f, -0.022530382f,
          -0.049806505f, 1.0723369f}},
        {PrimairesSortie::ProPhoto,
         {0.8351933f, 0.048865307f, 0.11594144f, 0.054034572f, 0.9289099f, 0.017055532f, -0.002342039f,
          0.036332153f, 0.9660099f}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(static_cast<int>(c.p));
        ImageF32 x = avant;
        convertirAffichageBoitier(x, c.p);
        for (std::size_t i = 0; i < avant.data.size(); i += 3) {
            const Rvb lin = {decoderSrgbBoitier(avant.data[i]), decoderSrgbBoitier(avant.data[i + 1]),
                             decoderSrgbBoitier(avant.data[i + 2])};
            const Rvb v = fois(c.m, fois(bt2020, lin));
            for (int k = 0; k < 3; ++k)
                attendreTransfert(x.data[i + k], encoderSrgbBoitier(std::clamp(v[k], 0.0, 1.0)), "primaires");
        }
    }
}

// Rows run several pixels per vector and in runs of pixels: a pixel
// converted alone (the one-pixel path) must give the bits it gets inside a
// row, edge values and the runs' ends of a long row included.
TEST(CameraRenderingStages, OutputPrimariesRowsGiveThePixelsOwnBits) {
    ImageF32 bords = image(37, 2, -0.3f, 1.4f);
    const float inf = std::numeric_limits<float>::infinity();
    const float valeurs[] = {0.0f, -0.0f, 1e-40f, 0.04045f, 1.0f, inf, -inf, std::nanf(""), 1e30f};
    for (std::size_t i = 0; i < std::size(valeurs); ++i) bords.data[7 * i + 1] = valeurs[i];
    ImageF32 longue = image(601, 1, -0.3f, 1.4f);
    for (std::size_t i = 0; i < longue.data.size(); i += 97) longue.data[i] = 0.04045f;
    const struct {
        const char* cas;
        const ImageF32& avant;
    } cas[] = {{"edge values", bords}, {"a long row", longue}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        for (const PrimairesSortie p : {PrimairesSortie::DisplayP3, PrimairesSortie::AdobeRgb, PrimairesSortie::ProPhoto}) {
            ImageF32 ligne = c.avant;
            convertirAffichageBoitier(ligne, p);
            for (std::size_t i = 0; i < c.avant.data.size(); i += 3) {
                ImageF32 seul(1, 1);
                seul.data = {c.avant.data[i], c.avant.data[i + 1], c.avant.data[i + 2]};
                convertirAffichageBoitier(seul, p);
                ASSERT_EQ(std::memcmp(seul.data.data(), ligne.data.data() + i, 3 * sizeof(float)), 0)
                    << static_cast<int>(p) << " pixel " << i / 3;
            }
        }
    }
}

TEST(CameraRenderingStages, UnpreparedTextThrowsBeforeAnyPixelChanges) {
    const CameraProfile vide;
    const std::function<void(ImageF32&)> etapes[] = {
        [&](ImageF32& im) { appliquerCouleurBoitier(im, vide); },
        [&](ImageF32& im) { appliquerTonBoitier(im, vide, 1); },
        [&](ImageF32& im) { appliquerSoupconBoitier(im, vide, true, 1); },
    };
    for (const auto& etape : etapes) {
        const ImageF32 avant = image(5, 3);
        ImageF32 im = avant;
        try {
            etape(im);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& err) {
            EXPECT_STREQ(err.what(), "Rendu v13 sans préparation boîtier");
        }
        EXPECT_TRUE(identiques(im, avant));
    }
}

TEST(CameraRenderingStages, ParallelRunMatchesRowByRow) {
    Etat e = etatNeutre();
    e.matrix = {1.2, -0.1, -0.1, 0.05, 0.9, 0.05, 0.0, -0.2, 1.2};
    e.hueSat = tableTeintes();
    e.matrixInverse = {1.1, -0.05, -0.05, -0.02, 1.04, -0.02, 0, -0.1, 1.1};
    e.notIlce7rm3 = true;
    e.calibrationFlag = true;
    e.equilibreRouges = 0.4;
    e.gains = {1.1, 1, 0.9};
    e.contraste = 3;
    e.vibrance = 21;
    e.correction = grilleResiduelle();
    Etat exports = e;
    exports.calibration = grilleExports();
    const auto etapes = [&](ImageF32& im) {
        appliquerCouleurBoitier(im, e);
        appliquerTonBoitier(im, exports, 1.5);
        versAffichageBoitier(im);
        for (float& v : im.data) v = static_cast<float>(encoderSrgbBoitier(std::clamp<double>(v, 0, 1)));
        appliquerSoupconBoitier(im, e, CameraProfile{}, true, 1.5);
        convertirAffichageBoitier(im, PrimairesSortie::AdobeRgb);
    };
    const ImageF32 source = image(48, 37, 0.0f, 2.5f);
    ImageF32 ensemble = source;
    RowPool pool(3);
    {
        ScopedRowPool portee(pool);
        etapes(ensemble);
    }
    // The tone and vibrance operations read only their own pixel, so rows
    // processed one by one must give the same bits.
    for (int y = 0; y < source.height; ++y) {
        ImageF32 ligne(source.width, 1);
        std::memcpy(ligne.row(0), source.row(y), sizeof(float) * 3 * source.width);
        etapes(ligne);
        ASSERT_EQ(0, std::memcmp(ligne.row(0), ensemble.row(y), sizeof(float) * 3 * source.width)) << "row " << y;
    }
}

}  // namespace
}  // namespace vantorel::engine::ops
