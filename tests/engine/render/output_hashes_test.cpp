// Output hashes of a table of renders and decodes: every settings group away
// from neutral in turn, every render version, the output primaries, the real
// RAW files (decoded, then rendered), each render with one row-pool
// participant, with several, and with several in the polled pieces of a
// render that a token may cancel. Moving or reshaping engine code must leave
// every byte as it was; a change of output that is meant shows here first.
//
// To print the table again (paste it over kAttendu below):
//   ARL_IMPRIMER_EMPREINTES=1 build/tests/vt_engine_tests --gtest_filter='OutputHashes.*'
// Rows that need the shared test material (or the rawtherapee-data profiles)
// skip when it is absent.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/compute/row_pool.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/decode/rendered_image.h"
#include "engine/model/develop_params.h"
#include "engine/model/image_buffer.h"
#include "engine/decode/dcp_file.h"
#include "engine/ops/effects/film_sim.h"
#include "engine/decode/lut_files.h"
#include "engine/model/raster_mask.h"
#include "engine/render/render.h"
#include "tests/catalog/resources/test_png.h"
#include "tests/engine/ops/camera/dcp_test_support.h"

namespace vantorel::engine {
namespace {

namespace fs = std::filesystem;

// Expected hashes: FNV-1a 64 over width, height (4 bytes each, little end
// first) and the output bytes.
const std::map<std::string, uint64_t> kAttendu = {
    {"neutre", 0xd76bb09e3d5a257aull},
    {"exposition-tons", 0xb829a97ccaa089baull},
    {"balance-blancs", 0xe2ca72328b0bc37eull},
    {"courbes", 0x7a029d9ed276b370ull},
    {"hsl", 0x3006e5a7d7b3a36full},
    {"noir-blanc", 0x09252d8ad1e159e2ull},
    {"etalonnage", 0x20efcf2f73eb3421ull},
    {"virage-partiel", 0x8037e1ca46ea10c4ull},
    {"vibrance-saturation", 0x705fd908a7bcc78bull},
    {"calibration", 0xee61e78cd693802eull},
    {"dehaze-positif", 0x903f34d477e8998eull},
    {"dehaze-negatif", 0xc1465141b6c5f0edull},
    {"nettete", 0x46e6d9fb90783284ull},
    {"reduction-bruit", 0x2fa943953bac8731ull},
    {"reduction-bruit-auto-iso", 0x4349ca0fa093dc34ull},
    {"nettete-capture", 0x2b7b8aac17a49d02ull},
    {"defringe", 0xf73838d252fade79ull},
    {"texture-clarte", 0x29906e4dc685b5afull},
    {"simulation-film", 0x4c94f5b922360f9aull},
    {"grain", 0x752181b3a6bc88e0ull},
    {"vignette", 0xdd41d8b15096ddb3ull},
    {"vignette-claire", 0xb62ba3dcefc2ba6aull},
    {"negatif-couleur", 0xe462bca722d42ccfull},
    {"negatif-nb", 0xf2394d451f552f62ull},
    {"couleur-ciblee", 0xead6cbbb7aea54faull},
    {"accord-modele", 0x03806a8fccd24ba5ull},
    {"geometrie-redressement-recadrage", 0xd8a4e732bdd74388ull},
    {"geometrie-miroirs-quarts", 0xd970066c709db564ull},
    {"geometrie-perspective", 0x112287e64691fbd3ull},
    {"geometrie-rotation-aspect-echelle", 0xa975f47453735b31ull},
    {"objectif-embarque", 0x4a816acd1905e14eull},
    {"objectif-base-lensfun", 0x8221cbbb1876fe80ull},
    {"champ-plat", 0xcd07e613abc0315bull},
    {"masque-lineaire-reglages", 0x33413d100caa4cd7ull},
    {"masque-radial-effets", 0x01c66bea39778359ull},
    {"masque-pinceau-luminance-couleur", 0x3ecba1c5ffb89620ull},
    {"masque-raster-composantes", 0x99929106b0e2e6e2ull},
    {"masque-profondeur", 0x51352a6bb5587232ull},
    {"correcteur-clone-soin-resynthese", 0x03bcbc1b31b16dbfull},
    {"remplissage-generatif", 0xdfe4b9d0ba97dcddull},
    {"portrait", 0x76f107c819fac4a3ull},
    {"relief", 0x998e43bad592b9b1ull},
    {"relief-negatif", 0x6a83f43abaa893d3ull},
    {"paysage", 0xcf6a8ecfae7d6a5aull},
    {"accent", 0x36e9ea35d8e9bcafull},
    {"lumiere-profondeur", 0x087ae9d27e45570bull},
    {"atmosphere", 0x18ee6cfc9177c763ull},
    {"atmosphere-brume", 0x1a0b24cfa519c9daull},
    {"flou-objectif", 0x1526967bf49d7687ull},
    {"detourage", 0x85019f303e7267b3ull},
    {"detourage-couleur", 0xc2d0da62251d7b73ull},
    {"halation", 0x15fa643dd264cfffull},
    {"diffusion", 0xad630c16ee83b653ull},
    {"courbe-sigmoide", 0xeeb533215da185afull},
    {"version-1", 0x88440a5adef8bf3dull},
    {"version-1-sigmoide", 0x73efd8dcd8d9279eull},
    {"version-2", 0xe391ea14cb2586e2ull},
    {"version-2-sigmoide", 0xb00e986b69a5d7b0ull},
    {"version-3", 0xac6837b63e8c3690ull},
    {"version-3-sigmoide", 0xafe3e5fdcd166a72ull},
    {"version-4", 0xf491864187a8881full},
    {"version-4-sigmoide", 0xee8cca442aed7501ull},
    {"version-5", 0x23a74a7481e3cfcfull},
    {"version-5-sigmoide", 0xa5add3deb87809e9ull},
    {"version-6", 0x88b264f8922f1181ull},
    {"version-6-sigmoide", 0x4b5d21befdd74f8aull},
    {"version-7", 0x5bb9cae40c160e7bull},
    {"version-7-sigmoide", 0x64d2e5771607baaaull},
    {"version-8", 0x3e7a83f06e76a886ull},
    {"version-8-sigmoide", 0x4b5d21befdd74f8aull},
    {"version-9", 0x3e7a83f06e76a886ull},
    {"version-9-sigmoide", 0x4b5d21befdd74f8aull},
    {"version-10", 0x02b0f95b5674946eull},
    {"version-10-sigmoide", 0x4b5d21befdd74f8aull},
    {"version-11", 0x0d4c112068f0c0b5ull},
    {"version-11-sigmoide", 0xc2e0f8b54318eeb1ull},
    {"version-12", 0x3e7a83f06e76a886ull},
    {"version-12-sigmoide", 0x4b5d21befdd74f8aull},
    {"version-13", 0xd22d7bfaf353deeaull},
    {"version-13-sigmoide", 0x737e4efbd5171e28ull},
    {"version-14", 0x0d4c112068f0c0b5ull},
    {"version-14-sigmoide", 0xc2e0f8b54318eeb1ull},
    {"profil-dcp-version-2", 0xb4f2d5a597852453ull},
    {"profil-dcp-version-12", 0x3ae4bd0840a34fd7ull},
    {"sortie-display-p3", 0x207878485bda46fdull},
    {"sortie-adobe-rgb", 0x1451b5c02ca827b5ull},
    {"sortie-prophoto", 0x38c8c8fc15639e2full},
    {"source-rec2020", 0xdb9dedde5ae58bd2ull},
    {"decodage-colorchart.dng", 0xa17db7d5d0b8f70aull},
    {"rendu-colorchart.dng", 0xfbb51fb7c70bb1d1ull},
    {"decodage-Canon_EOS_D30.CRW", 0x097766d2c4450419ull},
    {"rendu-Canon_EOS_D30.CRW", 0x04cbac58ef7fdd98ull},
    {"decodage-Canon_PowerShot_G2_CRW_0305.CRW", 0xdf9d73233448dee8ull},
    {"rendu-Canon_PowerShot_G2_CRW_0305.CRW", 0x9ab840468c10fc50ull},
    {"decodage-Canon_PowerShot_S40_CRW_0113.CRW", 0x77bb3f475f8d764bull},
    {"rendu-Canon_PowerShot_S40_CRW_0113.CRW", 0xc1e1d514a4c8e531ull},
    {"decodage-Kodak_DC120_P003908.KDC", 0xeb0963d84fc12097ull},
    {"rendu-Kodak_DC120_P003908.KDC", 0xea5e35884b43ba7dull},
    {"decodage-Kodak_DC120_P003913.KDC", 0xdfd86570471e0c1dull},
    {"rendu-Kodak_DC120_P003913.KDC", 0xe3edf8ef533e2bc4ull},
    {"decodage-Kodak_DC50_DC0008L.KDC", 0xeb869d3519e88390ull},
    {"rendu-Kodak_DC50_DC0008L.KDC", 0x052cd6b2e77ba928ull},
    {"table-luts/3dl/ocio_crosstalk.3dl", 0x284a2536a3a4ff7eull},
    {"cube-luts/3dl/ocio_crosstalk.3dl", 0xe0ea60fff46dacafull},
    {"table-luts/3dl/ocio_discreet-3d-lut.3dl", 0xe2d9248007d8ac78ull},
    {"cube-luts/3dl/ocio_discreet-3d-lut.3dl", 0x7784f9f3210feccbull},
    {"table-luts/3dl/ocio_lustre_33x33x33.3dl", 0xc3ed0bf8b9998fbcull},
    {"cube-luts/3dl/ocio_lustre_33x33x33.3dl", 0x388c6fe7b100e894ull},
    {"image-jpeg/Olympus_C-5050_PB180005.JPG", 0x5394b6ec0b107499ull},
    {"image-jpeg/Canon_EOS_RP__MG_0633.JPG", 0xf16169ab5dfcbd68ull},
    {"profil-dcp", 0xcd81db4078706798ull},
};

// FNV-1a: the byte is XORed in before the multiplication, which wraps modulo 2^64, and that order
// matters for matching the table. The start value h lets calls be chained, so hashing a header and
// then the data equals hashing the two end to end. With n of 0 the result is h itself.
uint64_t empreinteFnv(const void* data, std::size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// The two dimensions are written out byte by byte, so the header is the same on any host; 64 x 44
// gives 40 00 00 00 2c 00 00 00 in hex. They keep apart pictures with equal bytes but another
// shape, such as 2 x 6 and 3 x 4. The data is hashed as it lies in memory and n counts bytes, not
// samples.
uint64_t empreinteImage(int32_t w, int32_t h, const void* data, std::size_t n) {
    const uint8_t entete[8] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24),
                               uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), uint8_t(h >> 24)};
    return empreinteFnv(data, n, empreinteFnv(entete, 8));
}

// Unset, empty and exactly "0" mean compare; any other text, even "false", switches to printing.
bool imprimerTable() {
    const char* v = std::getenv("ARL_IMPRIMER_EMPREINTES");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

// The lens-database correction runs lensfun's own arithmetic, whose last
// bits differ between machines with the same packages (two values seen, with
// the same database and lookup); either is the same code.
const std::map<std::string, uint64_t> kAttenduAutreMachine = {
    {"objectif-base-lensfun", 0xe4e391941bbc7715ull},
};

// Checks one row against the table, or prints it in the table's form.
void verifier(const std::string& nom, uint64_t obtenu) {
    // Printing returns before any lookup, so in that mode a row cannot fail here, though the other
    // expectations of the tests still apply. The padding to 16 digits gives the same form as the
    // entries of kAttendu.
    if (imprimerTable()) {
        std::printf("    {\"%s\", 0x%016llxull},\n", nom.c_str(), static_cast<unsigned long long>(obtenu));
        return;
    }
    const auto it = kAttendu.find(nom);
    if (it == kAttendu.end()) {
        // A row added to a test without an entry in the table lands here. The failure is not
        // fatal, so the remaining rows are still checked.
        ADD_FAILURE() << nom << ": no expected hash (print the table again, see the top of this file)";
        return;
    }
    char texte[32];
    std::snprintf(texte, sizeof texte, "0x%016llx", static_cast<unsigned long long>(obtenu));
    const auto autre = kAttenduAutreMachine.find(nom);
    // The second value is accepted for the names listed in that small map and no others; for them
    // too, a third value falls through to the main expectation and fails.
    if (autre != kAttenduAutreMachine.end() && obtenu == autre->second) return;
    EXPECT_EQ(obtenu, it->second) << nom << " now hashes to " << texte;
}

// A 64 x 44 linear source: smooth ramps, saturated patches, a clipped
// highlight, deep shadows and a fine hashed texture for the detail stages.
ImageBuffer sourceEmpreintes(ImageBuffer::ColorState etat = ImageBuffer::LinearSRGB) {
    // The size is tied to the table: patches below are placed in pixels of this 64 x 44 grid, and
    // the dimensions enter the hashes.
    constexpr int w = 64, h = 44;
    ImageBuffer src;
    src.width = w;
    src.height = h;
    src.colorState = etat;
    src.pixels.resize(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = src.pixels.data() + (std::size_t(y) * w + x) * 3;
            // Unsigned arithmetic wraps, and the shift by 20 keeps the top 12 of 32 bits. Pixel
            // (0, 0) gives 0 and pixel (1, 0) gives 2654435761 >> 20 = 2531. The texture depends
            // on the position alone, so it is the same in each run.
            const uint32_t bruit = (uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u) >> 20;  // 0..4095
            // Red climbs from 1500 to 53500 across the width, green from 1200 to 41200 down the
            // height, and blue falls by 24000 across while gaining 9000 downwards. Neighbouring
            // pixels therefore cover many hues and levels.
            double r = 1500 + 52000.0 * x / (w - 1), g = 1200 + 40000.0 * y / (h - 1),
                   b = 30000 - 24000.0 * x / (w - 1) + 9000.0 * y / (h - 1);
            // The patches replace the ramp but still receive the texture added below. Their
            // rectangles do not overlap, so the order of these tests has no effect.
            if (x >= 8 && x < 16 && y >= 6 && y < 14) r = 42000, g = 6000, b = 4000;       // red
            if (x >= 20 && x < 28 && y >= 6 && y < 14) r = 5000, g = 30000, b = 7000;      // green
            if (x >= 32 && x < 40 && y >= 6 && y < 14) r = 4000, g = 9000, b = 38000;      // blue
            if (x >= 44 && x < 52 && y >= 6 && y < 14) r = 36000, g = 26000, b = 18000;    // skin
            if (x >= 52 && y >= 30) r = g = b = 65535;                                     // clipped
            if (x < 6 && y >= 36) r = 60, g = 50, b = 80;                                  // near black
            // The limit is applied before the conversion because a double beyond the range of
            // uint16_t has no defined result. It matters in the clipped patch, where 65535 plus
            // the texture would overflow; the highest ramp value, 53500 + 4095 = 57595, fits.
            p[0] = uint16_t(std::min(65535.0, r + bruit));
            // The XOR gives green a texture unlike that of red: where bruit is 0, red gains 0 and
            // green gains 0x5a5 = 1445. Blue takes half the amplitude, at most 2047. The three
            // channels thus carry colour noise as well as luminance noise.
            p[1] = uint16_t(std::min(65535.0, g + (bruit ^ 0x5a5u)));
            p[2] = uint16_t(std::min(65535.0, b + (bruit >> 1)));
        }
    return src;
}

// A 12 x 8 raster mask holding an ellipse, its edge softened by `bord`.
ops::RasterMaskData masqueEllipse(double cx, double cy, double rx, double ry, double bord) {
    // Centre and radii are in cells of the 12 x 8 raster, not in fractions of the picture.
    ops::RasterMaskData m;
    m.width = 12;
    m.height = 8;
    m.weights.resize(96);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            // Cells exactly on the ellipse count as inside. With centre (6, 4) and radii 4 and
            // 2.5, the row y = 4 is filled from x = 2 to x = 10, where dx is -1 and 1; x = 11
            // gives 1.5625 and stays 0.
            m.weights[std::size_t(y) * 12 + x] = dx * dx + dy * dy <= 1 ? 255 : 0;
        }
    m.bord = bord;
    // This comes last because it works on the mask it is given, so the size, the weights and bord
    // must already be in place.
    ops::rasterMaskPreparerBord(&m);
    return m;
}

// Builds the camera description that the version 13 rows put, as dumped text, into
// cameraProfile.boitierTramevoile. The json type keeps the keys of an object sorted, so the text
// does not depend on the order in which they are written here.
nlohmann::json texteBoitier() {
    nlohmann::json knots = nlohmann::json::array();
    // Knot i is the pair (i / 16, 0.98 * (i / 32)^0.8), rising in both coordinates. The first is
    // (0.0625, 0.06125), since (1 / 32)^0.8 is 1 / 16, and the last is (2, 0.98). Starting at 1
    // leaves out a knot at zero.
    for (int i = 1; i <= 32; ++i) knots.push_back({i / 16.0, 0.98 * std::pow(i / 32.0, 0.8)});
    // The rows of both matrices sum to 1, so a triple of equal values stays equal when multiplied
    // by either; keep that when changing a coefficient, or greys take on a tint of their own.
    return nlohmann::json{{"version", 13},
                          {"model", "TEST-EMPREINTES"},
                          {"matrix", {{1.1, -0.05, -0.05}, {0.02, 0.95, 0.03}, {0, -0.08, 1.08}}},
                          {"entree", {{0.9, 0.1, 0}, {0.05, 0.9, 0.05}, {0, 0.1, 0.9}}},
                          {"tone", {{"knots", knots}}},
                          {"crop", {0.0625, 0.125, 0.9375, 1.0}},
                          {"gainRouge", 1.05},
                          {"gainBleu", 0.95},
                          {"equilibreRouges", 0.3},
                          {"saturation", 6}};
}

// Many settings groups at once, moderately: the row run at every version.
void reglagesVaries(DevelopParams& p) {
    // These values are shared by the version rows, the output primaries rows, the Rec.2020 source
    // row and the renders of the RAW files, so an edit here can move the hashes of all of them at
    // once. The render version and the curve mode are left to the caller.
    p.exposure = 0.4, p.contrast = 25, p.highlights = -35, p.shadows = 30, p.whites = 8, p.blacks = -12;
    p.temperature = 12, p.tint = -6;
    p.texture = 20, p.clarity = 15, p.dehaze = 12, p.vibrance = 25, p.saturation = -8;
    p.master = {{0, 6}, {128, 138}, {255, 250}};
    p.parametricCurve.darks = 12;
    p.hsl[0] = {8, -12, 4};
    p.hsl[4] = {-10, 20, -6};
    p.colorGrading.midtones = {35, 18, 0};
    p.splitToning.shadowHue = 220, p.splitToning.shadowSaturation = 20;
    p.redHue = 6, p.blueSaturation = 10;
    p.detail.sharpenAmount = 40, p.detail.luminanceNoise = 20, p.detail.colorNoise = 25;
    p.captureSharpen.amount = 30;
    p.defringe.amount = 20;
    p.grain.amount = 25;
    p.vignette.amount = -25;
}

// Holds a path, not pixels. Rows copy it into a depth mask, the depth light, the atmosphere or the
// lens blur, so the file has to stay on disk until the last row has been rendered.
struct Scene {
    std::string carte;  // a depth map: near on the left, far on the right
};

using Reglage = std::function<void(DevelopParams&, const Scene&)>;

// One render of the table. The name is the key in kAttendu, and the function edits fresh settings
// whose version has already been set. The defaults describe the common case: no ISO given, sRGB
// output, linear sRGB source and no outside profile.
struct LigneRendu {
    std::string nom;
    int version;
    Reglage reglage;
    float iso = 0;
    PrimairesSortie primaires = PrimairesSortie::Srgb;
    bool rec2020 = false;      // source in linear Rec.2020
    bool profilsDcp = false;   // needs the rawtherapee-data profiles
};

// Refers to a profile file by path, so a row using it must set profilsDcp to be skipped when the
// file is absent. It must also set rec2020, because the matrix below expects a source with those
// primaries.
CameraProfile profilDcp() {
    CameraProfile c;
    c.dcp = dcptest::kProfilDoubleLook;
    // Rec.2020 to sRGB, the camera matrix of a linear Rec.2020 source.
    c.camToSrgb = {1.660491, -0.587641, -0.072850, -0.124550, 1.132900, -0.008349, -0.018151, -0.100579, 1.118730};
    // Multipliers relative to green, which stays at 1.
    c.wbMul = {2.1, 1.0, 1.4};
    return c;
}

// A common starting shape returned by value: each caller changes its own copy, so an edit for one
// mask cannot leak into the next.
LocalMask masqueRadial() {
    LocalMask m;
    m.type = LocalMask::Type::Radial;
    m.cx = 0.45, m.cy = 0.55, m.rx = 0.35, m.ry = 0.3, m.feather = 0.6;
    return m;
}

// Builds the rows afresh on each call: first single settings groups, then the versions, the camera
// profile, the output primaries and the Rec.2020 source. Rows do not depend on each other, since
// each function receives new settings, so their order affects just the order of printing. A new
// row needs a unique name and an entry in kAttendu.
std::vector<LigneRendu> lignesRendu() {
    std::vector<LigneRendu> l;
    // Fills in name, version and settings; the other fields keep their defaults. A row that needs
    // an ISO value, other primaries or another source is therefore built by hand further down.
    auto ajouter = [&](std::string nom, Reglage r, int version = 14) {
        LigneRendu ligne;
        ligne.nom = std::move(nom);
        ligne.version = version;
        ligne.reglage = std::move(r);
        l.push_back(std::move(ligne));
    };
    // Leaves the settings as constructed. It is the baseline of the table and the one version 14
    // row excused from having to differ from the neutral picture.
    ajouter("neutre", [](DevelopParams&, const Scene&) {});
    ajouter("exposition-tons", [](DevelopParams& p, const Scene&) {
        p.exposure = 0.7, p.contrast = 30, p.highlights = -40, p.shadows = 35, p.whites = 10, p.blacks = -15;
    });
    ajouter("balance-blancs", [](DevelopParams& p, const Scene&) { p.temperature = 20, p.tint = -10; });
    // Master, red and blue get different point lists on a scale of 0 to 255, for example 100 to
    // 120 in red, so swapping two channels would change the hash. The parametric curve is set as
    // well, which covers both kinds of curve in one row.
    ajouter("courbes", [](DevelopParams& p, const Scene&) {
        p.master = {{0, 10}, {128, 140}, {255, 250}};
        p.red = {{0, 0}, {100, 120}, {255, 255}};
        p.blue = {{0, 12}, {255, 240}};
        p.parametricCurve.darks = 20, p.parametricCurve.lights = -10, p.parametricCurve.highlights = 15;
    });
    ajouter("hsl", [](DevelopParams& p, const Scene&) {
        p.hsl[0] = {10, -20, 5};
        p.hsl[3] = {-15, 30, -10};
        p.hsl[5] = {0, 20, 15};
    });
    // The mix has eight entries with both signs and one zero, so a shifted index changes the
    // result.
    ajouter("noir-blanc", [](DevelopParams& p, const Scene&) {
        p.bwEnabled = true;
        p.bwMix = {10, -20, 30, 0, 15, -10, 5, 20};
    });
    ajouter("etalonnage", [](DevelopParams& p, const Scene&) {
        ColorGrading& g = p.colorGrading;
        g.shadows = {220, 30, -5}, g.midtones = {40, 20, 0}, g.highlights = {60, 25, 5}, g.global = {10, 10, 0};
        g.blending = 60, g.balance = 10;
    });
    ajouter("virage-partiel", [](DevelopParams& p, const Scene&) {
        p.splitToning = {50, 30, 220, 25, -20};
    });
    ajouter("vibrance-saturation", [](DevelopParams& p, const Scene&) { p.vibrance = 40, p.saturation = -15; });
    ajouter("calibration", [](DevelopParams& p, const Scene&) {
        p.shadowTint = 10, p.redHue = 15, p.redSaturation = -10, p.greenHue = -8, p.greenSaturation = 12;
        p.blueHue = 5, p.blueSaturation = 20;
    });
    ajouter("dehaze-positif", [](DevelopParams& p, const Scene&) { p.dehaze = 35; });
    ajouter("dehaze-negatif", [](DevelopParams& p, const Scene&) { p.dehaze = -25; });
    ajouter("nettete", [](DevelopParams& p, const Scene&) {
        p.detail.sharpenAmount = 60, p.detail.sharpenRadius = 1.2, p.detail.sharpenDetail = 40;
    });
    ajouter("reduction-bruit", [](DevelopParams& p, const Scene&) {
        p.detail.luminanceNoise = 40, p.detail.colorNoise = 50;
    });
    {
        // Written out because ajouter has no ISO parameter. The row turns on automatic noise
        // reduction without giving any strength, and 1600 is handed to render as the sensitivity.
        LigneRendu r;
        r.nom = "reduction-bruit-auto-iso";
        r.version = 14;
        r.reglage = [](DevelopParams& p, const Scene&) { p.detail.autoNoise = true; };
        r.iso = 1600;
        l.push_back(r);
    }
    ajouter("nettete-capture", [](DevelopParams& p, const Scene&) {
        p.captureSharpen.amount = 50, p.captureSharpenRadius = 1.5;
    });
    ajouter("defringe", [](DevelopParams& p, const Scene&) { p.defringe = {40, 300}; });
    ajouter("texture-clarte", [](DevelopParams& p, const Scene&) { p.texture = 40, p.clarity = -30; });
    // The name must be the one registered in SetUpTestSuite; the table is found by this string,
    // not by a file.
    ajouter("simulation-film", [](DevelopParams& p, const Scene&) { p.filmSim = {"empreintes-film", 70}; });
    ajouter("grain", [](DevelopParams& p, const Scene&) { p.grain = {50, 30, 60, 20, 30}; });
    ajouter("vignette", [](DevelopParams& p, const Scene&) { p.vignette = {-40, 40, 60, 20, 30}; });
    ajouter("vignette-claire", [](DevelopParams& p, const Scene&) { p.vignette = {35, 55, 30, -40, 0}; });
    // The three base values differ, unlike those of the black and white row below, which gives one
    // value to all channels.
    ajouter("negatif-couleur", [](DevelopParams& p, const Scene&) {
        p.negative.mode = 1;
        p.negative.baseR = 0.55, p.negative.baseG = 0.38, p.negative.baseB = 0.26;
        p.negative.trimCyan = 10, p.negative.trimYellow = -15;
    });
    ajouter("negatif-nb", [](DevelopParams& p, const Scene&) {
        p.negative.mode = 2;
        p.negative.baseR = p.negative.baseG = p.negative.baseB = 0.45;
    });
    // The two entries take different roads: the first shifts hue, saturation and luminance around
    // its reference colour, while the second sets the skin flag and the three uniformity amounts.
    ajouter("couleur-ciblee", [](DevelopParams& p, const Scene&) {
        TargetedColor t;
        t.refR = 0.7, t.refG = 0.2, t.refB = 0.15;
        t.hueShift = 25, t.satShift = -30, t.lumShift = 15;
        TargetedColor peau;
        peau.refR = 0.55, peau.refG = 0.4, peau.refB = 0.3;
        peau.skin = true, peau.uniHue = 40, peau.uniChroma = 30, peau.uniLum = 20;
        p.targetedColors = {t, peau};
    });
    // The statistics of both pictures are given as numbers, so the row needs no reference image
    // and depends on no measuring code.
    ajouter("accord-modele", [](DevelopParams& p, const Scene&) {
        MatchLook& m = p.matchLook;
        m.enabled = true, m.strength = 80;
        m.srcMean = {0.4, 0.5, 0.45}, m.srcStd = {0.2, 0.2, 0.25};
        m.refMean = {0.55, 0.48, 0.4}, m.refStd = {0.25, 0.18, 0.2};
    });
    // Geometry can change the size of the output. That is covered too, because the hash starts
    // with the width and height of the picture that render returned.
    ajouter("geometrie-redressement-recadrage", [](DevelopParams& p, const Scene&) {
        p.geometry.angleDeg = 5, p.geometry.cropLeft = 0.1, p.geometry.cropTop = 0.05, p.geometry.cropBottom = 0.9;
    });
    ajouter("geometrie-miroirs-quarts", [](DevelopParams& p, const Scene&) {
        p.geometry.flipH = true, p.geometry.quarterTurns = 1;
    });
    // Both perspective directions are set together, with opposite signs, and limiterCadre is on.
    ajouter("geometrie-perspective", [](DevelopParams& p, const Scene&) {
        p.geometry.perspVert = 30, p.geometry.perspHorz = -20, p.geometry.limiterCadre = true;
    });
    ajouter("geometrie-rotation-aspect-echelle", [](DevelopParams& p, const Scene&) {
        p.geometry.rotation = 3, p.geometry.aspect = 20, p.geometry.echelle = 110, p.geometry.decalageX = 10;
    });
    // The coefficients are supplied in the settings, so this row uses no lens names, unlike the
    // next one, which gives names, a focal length and an aperture for a database lookup.
    ajouter("objectif-embarque", [](DevelopParams& p, const Scene&) {
        p.lens.enabled = true;
        p.lens.embarquee.avecVignetage = true;
        p.lens.embarquee.vignetage = {0.6, -0.1, 0, 0, 0};
        p.lens.embarquee.avecDistorsion = true;
        p.lens.embarquee.distorsion = {0.03, -0.01, 0, 0};
    });
    // This name is also the key in kAttenduAutreMachine; renaming the row means changing it in
    // both maps.
    ajouter("objectif-base-lensfun", [](DevelopParams& p, const Scene&) {
        p.lens.enabled = true;
        p.lens.cameraMaker = "Canon";
        p.lens.cameraModel = "Canon EOS 5D Mark II";
        p.lens.lensModel = "Canon EF 24-70mm f/2.8L USM";
        p.lens.focalLen = 24, p.lens.aperture = 4;
    });
    // The three coefficient lists differ in their first value and in which later terms are
    // non-zero, so exchanging two channels or two terms would show.
    ajouter("champ-plat", [](DevelopParams& p, const Scene&) {
        p.lcc.enabled = true;
        p.lcc.coefR = {0.9, 0.05, -0.04, 0.02, 0, 0, 0, 0, 0};
        p.lcc.coefG = {0.95, 0, 0.03, 0, 0.01, 0, 0, 0, 0};
        p.lcc.coefB = {0.85, -0.02, 0, 0, 0, 0.02, 0, 0, 0};
    });
    // No type is set, so the mask is of the default kind, described by its two end points. A
    // single mask carries tone, colour, curve and targeted-colour adjustments together.
    ajouter("masque-lineaire-reglages", [](DevelopParams& p, const Scene&) {
        LocalMask m;
        m.x1 = 0.1, m.y1 = 0.2, m.x2 = 0.8, m.y2 = 0.9;
        m.adjust.exposure = 0.8, m.adjust.contrast = 20, m.adjust.highlights = -30, m.adjust.shadows = 25;
        m.adjust.saturation = 30, m.adjust.temperature = 20, m.adjust.clarity = 25;
        m.adjust.curve = {{0, 10}, {255, 245}};
        m.adjust.tcHue = 20, m.adjust.tcHueShift = 30, m.adjust.tcSatShift = 20;
        p.masks = {m};
    });
    // Four copies of the same radial mask, each with a different effect. Inversion with a feather
    // radius, and edge handling, are tried on the second and third, so those mask options are
    // covered along the way.
    ajouter("masque-radial-effets", [](DevelopParams& p, const Scene&) {
        LocalMask a = masqueRadial();
        a.effets.grain = {40, 30, 50, 10, 20};
        LocalMask b = masqueRadial();
        b.cx = 0.7, b.inverted = true, b.featherRadius = 30;
        b.effets.halation.amount = 50;
        LocalMask c = masqueRadial();
        c.cy = 0.3, c.edgeAmount = 40;
        c.effets.diffusion.amount = 45;
        LocalMask d = masqueRadial();
        d.effets.atmosphere.densite = 40;
        d.adjust.exposure = -0.5;
        p.masks = {a, b, c, d};
    });
    // Three ways of selecting pixels in one row: painted dabs, a luminance range and a hue range.
    // The last dab lies between the first two and is the one with its final flag set, so both
    // values of that flag meet in the same place.
    ajouter("masque-pinceau-luminance-couleur", [](DevelopParams& p, const Scene&) {
        LocalMask pinceau;
        pinceau.type = LocalMask::Type::Brush;
        pinceau.dabs = {{0.3, 0.4, 0.08, 0.5, 1, 1, false}, {0.4, 0.45, 0.08, 0.3, 0.7, 1, false},
                        {0.35, 0.42, 0.04, 0.8, 1, 1, true}};
        pinceau.adjust.exposure = 0.6;
        LocalMask lum;
        lum.type = LocalMask::Type::Luminance;
        lum.lumMin = 0.5, lum.lumMax = 0.9, lum.lumFeather = 0.2;
        lum.adjust.saturation = -40;
        LocalMask couleur;
        couleur.type = LocalMask::Type::Color;
        couleur.hueDeg = 220, couleur.hueRange = 40, couleur.satMin = 0.15;
        couleur.adjust.temperature = -30;
        // The opacity is lowered on this mask alone; the other two keep the default.
        couleur.opacity = 70;
        p.masks = {pinceau, lum, couleur};
    });
    // The first mask takes its weights from a raster with a softened edge. The second is built
    // from components: a radial shape with the default operation, a left-to-right linear one with
    // Sub and a luminance range with Inter.
    ajouter("masque-raster-composantes", [](DevelopParams& p, const Scene&) {
        LocalMask r;
        r.type = LocalMask::Type::Raster;
        r.raster = masqueEllipse(6, 4, 4, 2.5, 30);
        r.adjust.exposure = 0.5;
        LocalMask c;
        LocalMask::Component radial;
        radial.type = LocalMask::Type::Radial;
        radial.cx = 0.5, radial.cy = 0.5, radial.rx = 0.4, radial.ry = 0.4;
        LocalMask::Component lin;
        lin.op = LocalMask::ComponentOp::Sub;
        lin.x1 = 0, lin.y1 = 0, lin.x2 = 1, lin.y2 = 0;
        LocalMask::Component lum;
        lum.type = LocalMask::Type::Luminance;
        lum.op = LocalMask::ComponentOp::Inter;
        lum.lumMin = 0.2, lum.lumMax = 0.8;
        c.components = {radial, lin, lum};
        c.adjust.contrast = 40, c.adjust.saturation = 25;
        p.masks = {r, c};
    });
    // The map is read from the path in the scene. Its bytes run from 20 to 239, so the limits 0.4
    // to 1 with a feather of 0.2 are meant to split the picture, not to cover it whole.
    ajouter("masque-profondeur", [](DevelopParams& p, const Scene& s) {
        LocalMask m;
        m.type = LocalMask::Type::Depth;
        m.depth.map = s.carte, m.depth.min = 0.4, m.depth.max = 1, m.depth.feather = 0.2;
        m.adjust.exposure = -0.7;
        p.masks = {m};
    });
    // Modes 0, 1 and 2 are each used, along with a spot drawn as a stroke. The seed is fixed, as a
    // hash needs a repeatable result.
    ajouter("correcteur-clone-soin-resynthese", [](DevelopParams& p, const Scene&) {
        HealSpot clone;
        clone.mode = 0, clone.cx = 0.3, clone.cy = 0.3, clone.radius = 0.08, clone.dx = 0.2;
        HealSpot soin;
        soin.mode = 1, soin.cx = 0.6, soin.cy = 0.6, soin.radius = 0.1, soin.dx = -0.2, soin.dy = 0.05;
        HealSpot resynthese;
        resynthese.mode = 2, resynthese.cx = 0.2, resynthese.cy = 0.75, resynthese.radius = 0.07, resynthese.seed = 7;
        HealSpot trait;
        trait.mode = 1, trait.radius = 0.04, trait.dx = 0.1, trait.dy = -0.1;
        trait.stroke = {{0.5, 0.2}, {0.7, 0.35}};
        // Copied after soin is complete, so it inherits the mode, radius and offsets and differs
        // in its centre and in render = 0. Keep the copy after those assignments.
        HealSpot ancien = soin;
        ancien.cx = 0.8, ancien.cy = 0.3, ancien.render = 0;
        p.heals = {clone, soin, resynthese, trait, ancien};
    });
    // The patch is a made-up 4 x 4 picture of 48 bytes. The values wrap at 256: i = 6 gives 233
    // and i = 7 gives 270, stored as 14.
    ajouter("remplissage-generatif", [](DevelopParams& p, const Scene&) {
        GenFillSettings f;
        f.side = 4;
        f.px.resize(4 * 4 * 3);
        for (std::size_t i = 0; i < f.px.size(); ++i) f.px[i] = uint8_t(i * 37 + 11);
        f.wx = 0.2, f.wy = 0.25, f.ws = 0.3;
        // The second fill shares the pixels but moves horizontally and adds a mask, which covers
        // the masked and the unmasked case side by side.
        GenFillSettings masque = f;
        masque.wx = 0.55, masque.mask = masqueEllipse(6, 4, 5, 3, 0);
        p.genFills = {f, masque};
    });
    // The face count, the box, the masks and the blemish list are written in by hand, so the row
    // exercises the retouching amounts without first having to find a face.
    ajouter("portrait", [](DevelopParams& p, const Scene&) {
        PortraitSettings& po = p.portrait;
        po.visages = 1;
        po.boite = {0.2, 0.2, 0.8, 0.8}, po.echelle = 0.5;
        po.peau = masqueEllipse(6, 4, 4, 3, 0), po.visage = masqueEllipse(6, 4, 5, 3.5, 0);
        po.blancs = masqueEllipse(4, 3, 1.5, 1, 0), po.masqueIris = masqueEllipse(8, 3, 1.5, 1, 0);
        po.masqueCernes = masqueEllipse(6, 5, 3, 1, 0);
        po.lissage = 50, po.brillance = 30, po.eclairer = 40, po.blancYeux = 30, po.iris = 20, po.cernes = 25;
        po.imperfections = 80;
        po.taches = {{0.45, 0.5, 0.05, 0.1, 0, 0.9}};
    });
    ajouter("relief", [](DevelopParams& p, const Scene&) { p.relief.force = 45; });
    ajouter("relief-negatif", [](DevelopParams& p, const Scene&) { p.relief.force = -35; });
    // The sky and vegetation masks are given along with the analysis flag. They sit at the top and
    // bottom of the raster, and the sky mask alone has a softened edge.
    ajouter("paysage", [](DevelopParams& p, const Scene&) {
        p.paysage.analyse = true;
        p.paysage.ciel = 60, p.paysage.vegetation = 50, p.paysage.heureDoree = 40;
        p.paysage.masqueCiel = masqueEllipse(6, 1, 7, 2, 20);
        p.paysage.masqueVegetation = masqueEllipse(6, 7, 7, 2, 0);
    });
    ajouter("accent", [](DevelopParams& p, const Scene&) {
        p.accent = {70, true, 0.3, 12, -6};
    });
    // Unlike the plain depth effects below, this one also receives a mask, zoneIncluse, next to
    // the depth map.
    ajouter("lumiere-profondeur", [](DevelopParams& p, const Scene& s) {
        LumiereProfondeurSettings& l = p.lumiereProfondeur;
        l.intensite = 60, l.sourceX = 0.3, l.chaleurSource = 20;
        l.avant = 0.6, l.arriere = -0.4, l.chaleurAvant = 25;
        l.zoneIncluse = masqueEllipse(6, 4, 5, 3, 0);
        l.carte = s.carte;
    });
    ajouter("atmosphere", [](DevelopParams& p, const Scene& s) {
        p.atmosphere.densite = 60, p.atmosphere.teinte = 200;
        p.atmosphere.carte = s.carte;
    });
    ajouter("atmosphere-brume", [](DevelopParams& p, const Scene& s) {
        p.atmosphere.densite = 50, p.atmosphere.brume = true;
        p.atmosphere.carte = s.carte;
    });
    ajouter("flou-objectif", [](DevelopParams& p, const Scene& s) {
        p.flouObjectif.actif = true, p.flouObjectif.intensite = 80, p.flouObjectif.plan = 20, p.flouObjectif.pdc = 10;
        p.flouObjectif.carte = s.carte;
    });
    // This row and the next try two values of fond, 1 with a blur and 2 with a colour; the subject
    // mask is the same ellipse with and without a soft edge.
    ajouter("detourage", [](DevelopParams& p, const Scene&) {
        p.detourage.sujet = masqueEllipse(6, 4, 4, 3, 30);
        p.detourage.fond = 1, p.detourage.flou = 100;
    });
    ajouter("detourage-couleur", [](DevelopParams& p, const Scene&) {
        p.detourage.sujet = masqueEllipse(6, 4, 4, 3, 0);
        p.detourage.fond = 2, p.detourage.couleur = {0.2, 0.4, 0.9};
    });
    ajouter("halation", [](DevelopParams& p, const Scene&) { p.halation = {60, 15}; });
    ajouter("diffusion", [](DevelopParams& p, const Scene&) { p.diffusion = {55, 25}; });
    ajouter("courbe-sigmoide", [](DevelopParams& p, const Scene&) {
        p.renderCurveMode = 1, p.sigmoidContrast = 2, p.sigmoidSkew = 0.3;
    });
    // Gives 28 rows, two for each version. The number is captured by value because the functions
    // run later, when the loop variable is gone.
    for (int v = 1; v <= 14; ++v) {
        ajouter("version-" + std::to_string(v), [v](DevelopParams& p, const Scene&) {
            reglagesVaries(p);
            // Version 13 alone receives the camera description, here and in the sigmoid row.
            if (v == 13) p.cameraProfile.boitierTramevoile = texteBoitier().dump();
        }, v);
        ajouter("version-" + std::to_string(v) + "-sigmoide", [v](DevelopParams& p, const Scene&) {
            reglagesVaries(p);
            // Set after reglagesVaries, which does not touch the curve mode; everything else
            // matches the row above, so the two differ by the curve alone.
            p.renderCurveMode = 1;
            if (v == 13) p.cameraProfile.boitierTramevoile = texteBoitier().dump();
        }, v);
    }
    // The same profile and exposure at two render versions. Both rows disappear from the run when
    // the profile file is absent, and their entries in kAttendu then go unused.
    for (int v : {2, 12}) {
        LigneRendu r;
        r.nom = "profil-dcp-version-" + std::to_string(v);
        r.version = v;
        r.reglage = [](DevelopParams& p, const Scene&) {
            p.cameraProfile = profilDcp();
            p.exposure = 0.3;
        };
        r.rec2020 = true;
        r.profilsDcp = true;
        l.push_back(r);
    }
    // The settings and source are those of the row version-14, so these hashes differ from it
    // through the output primaries alone.
    const struct {
        const char* nom;
        PrimairesSortie primaires;
    } sorties[] = {{"sortie-display-p3", PrimairesSortie::DisplayP3},
                   {"sortie-adobe-rgb", PrimairesSortie::AdobeRgb},
                   {"sortie-prophoto", PrimairesSortie::ProPhoto}};
    for (const auto& s : sorties) {
        LigneRendu r;
        r.nom = s.nom;
        r.version = 14;
        r.reglage = [](DevelopParams& p, const Scene&) { reglagesVaries(p); };
        r.primaires = s.primaires;
        l.push_back(r);
    }
    {
        // The samples are the same numbers as in the sRGB source; just the colour state differs.
        // No conversion takes place when the source is made, so the render sees other colours and
        // the hash differs from version-14.
        LigneRendu r;
        r.nom = "source-rec2020";
        r.version = 14;
        r.reglage = [](DevelopParams& p, const Scene&) { reglagesVaries(p); };
        r.rec2020 = true;
        l.push_back(r);
    }
    return l;
}

// Shared by the three tests below. The film table is registered once, before the first of them
// runs, and stays available by name for the rows that ask for it.
class OutputHashes : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A 3-point film table, registered under the name the rows use.
        auto film = std::make_shared<Clut3D>();
        // The loops append 27 entries of three floats, red varying fastest and blue slowest. The
        // largest values, at r = g = b = 2, are 0.95, 0.88 and 0.8, so the table stays inside 0 to
        // 1. The small cross terms make it more than three separate curves.
        film->size = 3;
        for (int b = 0; b < 3; ++b)
            for (int g = 0; g < 3; ++g)
                for (int r = 0; r < 3; ++r)
                    film->values.insert(film->values.end(), {0.05f + 0.42f * r + 0.03f * b, 0.08f + 0.4f * g,
                                                             0.1f + 0.3f * b + 0.05f * r});
        filmsim::put("empreintes-film", film);
    }
};

// Renders each row three times, with one participant, with four, and with four under a cancel
// token, and requires equal hashes before comparing with the table. The depth map is written first
// and removed at the end, because the rows read it by path.
TEST_F(OutputHashes, RendersOfEverySettingsGroupAndVersion) {
    // The process id in the name keeps test programs running at the same time from overwriting or
    // deleting each other's map.
    const fs::path carte = fs::temp_directory_path() / ("arl-empreintes-" + std::to_string(::getpid()) + ".png");
    {
        std::vector<uint8_t> profondeurs(16 * 4);
        // The depth rises by 14 per column and 3 per row, from 20 to 20 + 210 + 9 = 239, so the
        // values fit a byte without wrapping.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) profondeurs[std::size_t(y) * 16 + x] = uint8_t(20 + 14 * x + 3 * y);
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the first render opens it.
        std::ofstream(carte, std::ios::binary) << testpng::png(16, 4, 8, 0, profondeurs);
    }
    const Scene scene{carte.string()};
    const ImageBuffer srgb = sourceEmpreintes(), rec2020 = sourceEmpreintes(ImageBuffer::LinearRec2020);
    const bool profilsDcp = fs::exists(dcptest::kProfilDoubleLook);

    // The argument counts the workers besides the calling thread, so these pools have one and four
    // participants.
    RowPool seul(0), plusieurs(3);
    DevelopParams neutre14;
    neutre14.renderVersion = 14;
    // The reference for the check that a row has some effect. It is rendered outside the loop's
    // pools, which is harmless as long as the bytes do not depend on the pool, the very thing
    // checked below.
    const RenderOutput neutre = render(srgb, neutre14, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    for (const LigneRendu& ligne : lignesRendu()) {
        SCOPED_TRACE(ligne.nom);
        // Skips this row and goes on; GTEST_SKIP would leave the whole test and lose the rows
        // after it. The message on the output keeps the omission visible.
        if (ligne.profilsDcp && !profilsDcp) {
            std::printf("skipped %s: %s absent\n", ligne.nom.c_str(), dcptest::kProfilDoubleLook.c_str());
            continue;
        }
        // New settings for each row, so nothing carries over from the one before.
        DevelopParams p;
        p.renderVersion = ligne.version;
        ligne.reglage(p, scene);
        uint64_t empreintes[2] = {0, 0};
        RowPool* pools[2] = {&seul, &plusieurs};
        for (int i = 0; i < 2; ++i) {
            // The pool is in force until the end of this pass, then the previous one returns.
            ScopedRowPool portee(*pools[i]);
            const RenderOutput out = render(ligne.rec2020 ? rec2020 : srgb, p, nullptr, ligne.iso, ligne.primaires,
                                            false, nullptr, nullptr);
            // A failed render ends the test here, since a hash of its output would tell nothing
            // about the settings.
            ASSERT_TRUE(out.error.empty()) << out.error;
            ASSERT_GT(out.width, 0);
            empreintes[i] = empreinteImage(out.width, out.height, out.rgb.data(), out.rgb.size());
        }
        EXPECT_EQ(empreintes[0], empreintes[1]) << "one participant and four differ";
        {
            // With a cancel token the passes run in polled pieces of a few rows.
            const CancelToken bas;
            // Nothing cancels the token, so the render must finish and match the result of the
            // same pool without a token. Comparing with that result, and not with the table, shows
            // whether the splitting into pieces is at fault.
            ScopedRowPool portee(plusieurs);
            const RenderOutput out = render(ligne.rec2020 ? rec2020 : srgb, p, &bas, ligne.iso, ligne.primaires,
                                            false, nullptr, nullptr);
            ASSERT_TRUE(out.error.empty()) << out.error;
            EXPECT_EQ(empreinteImage(out.width, out.height, out.rgb.data(), out.rgb.size()), empreintes[1])
                << "polled pieces and whole ranges differ";
        }
        // A group row that leaves the picture neutral would check nothing.
        if (ligne.version == 14 && ligne.nom != "neutre") {
            // Limited to version 14 because neutre was rendered at that version; at another one
            // the picture could differ from it even if the settings did nothing. Both hashes
            // include the size, so a change of dimensions counts as an effect.
            EXPECT_NE(empreintes[1], empreinteImage(neutre.width, neutre.height, neutre.rgb.data(), neutre.rgb.size()))
                << "the row changes nothing";
        }
        // The equalities above are non-fatal, so the table is consulted even after a mismatch. The
        // value used is the one from the pool of four.
        verifier(ligne.nom, empreintes[1]);
    }
    fs::remove(carte);
}

// The real RAW files through the program's own Bayer road, each decode
// hashed, then a reduced copy of it rendered with varied settings.
TEST_F(OutputHashes, RealRawFilesDecodedAndRendered) {
    const fs::path dossier = fs::path(ARL_TESTDATA_DIR) / "raw";
    // Ends the whole test as skipped when the folder is missing. A single missing file inside an
    // existing folder is a failure instead, through the check on the decoded image.
    if (!fs::is_directory(dossier)) GTEST_SKIP() << "test material absent: " << dossier;
    struct Fichier {
        const char* nom;
        bool aberration;  // lateral chromatic aberration correction on
    };
    // The correction is on for some files and off for others, so both roads are covered without
    // decoding any file twice. Each name is part of two keys in kAttendu, one for the decode and
    // one for the render.
    const Fichier fichiers[] = {
        {"colorchart.dng", true},
        {"Canon_EOS_D30.CRW", false},
        {"Canon_PowerShot_G2_CRW_0305.CRW", true},
        {"Canon_PowerShot_S40_CRW_0113.CRW", false},
        {"Kodak_DC120_P003908.KDC", false},
        {"Kodak_DC120_P003913.KDC", false},
        {"Kodak_DC50_DC0008L.KDC", true},
    };
    // One pool of four participants serves the decodes and the renders of this test; comparison
    // between pools is left to the test above.
    RowPool plusieurs(3);
    ScopedRowPool portee(plusieurs);
    for (const Fichier& f : fichiers) {
        SCOPED_TRACE(f.nom);
        // The choices are spelled out, including those that might equal the defaults, so a later
        // change of these defaults does not move the hashes.
        DecodeOptions options;
        options.halfSize = false;
        options.useCameraWb = true;
        options.demosaic = DecodeOptions::Menon;
        options.primaries = DecodeOptions::Rec2020;
        options.highlightRecovery = true;
        options.lateralCa = f.aberration;
        std::string erreur;
        // A failed decode gives a result that tests false, with the reason in erreur, and stops
        // the test before the image is used.
        const auto image = RawDecoder::decode((dossier / f.nom).string(), options, &erreur);
        ASSERT_TRUE(image) << erreur;
        // The pixel count is in 16-bit samples, hence the factor 2 to get bytes. Two hashes per
        // file tell a change in the decoder, which moves both, from one in the render, which moves
        // the second.
        verifier(std::string("decodage-") + f.nom,
                 empreinteImage(image->width, image->height, image->pixels.data(), image->pixels.size() * 2));

        // Every fourth pixel of every fourth row.
        ImageBuffer reduite;
        // The division drops the remainder, which keeps the reads in bounds: a width of 1003 gives
        // 250 columns, and the last one reads source column 996.
        reduite.width = image->width / 4;
        reduite.height = image->height / 4;
        // The colour state has to travel with the samples, or the render would take them for
        // another set of primaries.
        reduite.colorState = image->colorState;
        reduite.pixels.resize(std::size_t(reduite.width) * reduite.height * 3);
        // Samples are picked, not averaged: pixel (2, 1) of the copy is pixel (8, 4) of the
        // decode. This keeps the render short and adds no filter whose changes could move the
        // hash.
        for (int y = 0; y < reduite.height; ++y)
            for (int x = 0; x < reduite.width; ++x)
                for (int c = 0; c < 3; ++c)
                    reduite.pixels[(std::size_t(y) * reduite.width + x) * 3 + c] =
                        image->pixels[(std::size_t(4 * y) * image->width + 4 * x) * 3 + c];
        DevelopParams p;
        p.renderVersion = 14;
        reglagesVaries(p);
        // The sensitivity is a fixed 400 for all the files, not a value taken from the picture.
        const RenderOutput out = render(reduite, p, nullptr, 400, PrimairesSortie::Srgb, false, nullptr, nullptr);
        ASSERT_TRUE(out.error.empty()) << out.error;
        verifier(std::string("rendu-") + f.nom, empreinteImage(out.width, out.height, out.rgb.data(), out.rgb.size()));
    }
}

// Readers of outside files: colour tables, rendered pictures with their
// colour spaces, a camera profile.
TEST_F(OutputHashes, FileReaders) {
    // Looks for the luts folder alone; once it is there, the pictures below are expected too, and
    // a missing one is a failure.
    const fs::path dossier = fs::path(ARL_TESTDATA_DIR);
    if (!fs::is_directory(dossier / "luts")) GTEST_SKIP() << "test material absent: " << dossier;
    // Binary mode keeps the line ends as they are in the file. Opening is not checked here: a file
    // that cannot be read comes back as an empty string and is left to the parser and the size
    // check after it.
    auto lire = [](const fs::path& chemin) {
        std::ifstream f(chemin, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    // The .3dl files as read, and the .cube text of each written and read back.
    for (const char* fichier : {"luts/3dl/ocio_crosstalk.3dl", "luts/3dl/ocio_discreet-3d-lut.3dl",
                                "luts/3dl/ocio_lustre_33x33x33.3dl"}) {
        SCOPED_TRACE(fichier);
        std::string erreur;
        const Clut3D table = ops::parse3dlLut(lire(dossier / fichier), &erreur);
        // A usable table has at least two points per axis; anything smaller is taken as a failed
        // parse and reported with its message.
        ASSERT_GE(table.size, 2u) << erreur;
        // The size stands in for the width, with a height of 1, and the floats are hashed bit for
        // bit, so even a change in the last digit shows. A table of 33 points holds 33 * 33 * 33 *
        // 3 = 107811 floats, or 431244 bytes.
        verifier(std::string("table-") + fichier,
                 empreinteImage(int32_t(table.size), 1, table.values.data(), table.values.size() * sizeof(float)));
        // Writing and reading back covers both directions of the .cube format. The table read back
        // is not compared with the first one, as printed decimals may round; it has a hash of its
        // own.
        const std::string cube = ops::ecrireCubeLut(table);
        const Clut3D relue = ops::parseCubeLut(cube, &erreur);
        ASSERT_GE(relue.size, 2u) << erreur;
        // Combines the hash of the table read back with that of the text, so a change in the
        // writer's formatting shows even when the parsed numbers stay the same.
        verifier(std::string("cube-") + fichier,
                 empreinteImage(int32_t(relue.size), 1, relue.values.data(), relue.values.size() * sizeof(float)) ^
                     empreinteFnv(cube.data(), cube.size()));
    }

    // The two pictures are asked for in different primaries, so the conversion is covered for both
    // targets.
    const struct {
        const char* fichier;
        PrimairesSortie primaires;
    } images[] = {{"jpeg/Olympus_C-5050_PB180005.JPG", PrimairesSortie::Srgb},
                  {"jpeg/Canon_EOS_RP__MG_0633.JPG", PrimairesSortie::DisplayP3}};
    for (const auto& i : images) {
        SCOPED_TRACE(i.fichier);
        std::string erreur;
        // Half size is requested, so the hashes belong to the reduced picture; full size would
        // need other entries in kAttendu.
        OptionsImageRendue options;
        options.demiTaille = true;
        const auto rendue = decoderImageRendue((dossier / i.fichier).string(), i.primaires, options, &erreur);
        ASSERT_TRUE(rendue) << erreur;
        const ImageBuffer& im = rendue->image;
        // The samples are 16 bits wide, so their count is doubled to give bytes.
        verifier(std::string("image-") + i.fichier,
                 empreinteImage(im.width, im.height, im.pixels.data(), im.pixels.size() * 2));
    }

    // A plain return, not a skip, so the checks already made above still count as a passed test.
    if (!fs::exists(dcptest::kProfilDoubleLook)) {
        std::printf("skipped the camera profile: %s absent\n", dcptest::kProfilDoubleLook.c_str());
        return;
    }
    dcp::DcpProfile profil;
    std::string erreur;
    ASSERT_TRUE(dcp::load(dcptest::kProfilDoubleLook, &profil, &erreur)) << erreur;
    // The four matrices are laid end to end in this order, and the order is part of the hash.
    std::vector<double> valeurs;
    for (const dcp::Mat3d* m : {&profil.colorMatrix1, &profil.colorMatrix2, &profil.forwardMatrix1, &profil.forwardMatrix2})
        valeurs.insert(valeurs.end(), m->begin(), m->end());
    // No size header here, unlike the pictures. The value then seeds the loop below, which feeds
    // in the three tables one after another, so one number covers the matrices and the tables. An
    // empty table adds no bytes and leaves h unchanged.
    uint64_t h = empreinteFnv(valeurs.data(), valeurs.size() * sizeof(double));
    for (const dcp::TableHsv* t : {&profil.hueSatMap1, &profil.hueSatMap2, &profil.lookTable})
        h = empreinteFnv(t->donnees.data(), t->donnees.size() * sizeof(float), h);
    verifier("profil-dcp", h);
}

}  // namespace
}  // namespace vantorel::engine
