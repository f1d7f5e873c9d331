// The default road of a RAW file judged by its picture: a camera DNG made
// from a real ColorChecker photo against that photo, two real ColorChecker
// shots against the chart's reference colours, the grey patches under the
// white balance taken on neutral 5, the camera's own JPEG in mean
// luminance, and the develop view's picture against the export's. The
// bounds are the figures this road reaches today: a change that makes the
// picture worse fails here even where no output hash covers it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

#include "engine/render/balance_par_rendu.h"
#include "tests/engine/support/jpeg_memoire.h"
#include "tests/engine/support/mire_rendu.h"
#include "tests/support/dng_make_dng.h"
#include "tests/support/chemin_construction.h"

namespace fs = std::filesystem;
using namespace vantorel;
using namespace vantorel::testmire;

namespace {

const fs::path kRaw = fs::path(ARL_TESTDATA_DIR) / "raw";
const fs::path kReference = fs::path(ARL_TESTDATA_DIR) / ".." / "data" / "colorchecker-24-lab-d50.csv";
const fs::path kPhotoNikon = fs::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D3100_DSC_0007.JPG";

std::string resume(const Ecarts& e) {
    char t[96];
    std::snprintf(t, sizeof t, "dE00 moyen %.2f, max %.2f sur %d", e.moyenne, e.maximum, e.mesures);
    return t;
}

// The camera DNG make-dng writes of the Nikon photo, made once per run.
const fs::path& dngSynthetique() {
    static const fs::path chemin = testsupport::ecrireDngMakeDng(kPhotoNikon, "3000x2000", "exactitude");
    return chemin;
}

// The export's decode of each RAW file at its default settings, made once
// per run: the default render starts from it, and the grey patches render it
// again under another balance; no case changes it.
struct BaseParDefaut {
    engine::DevelopParams reglages;
    std::optional<ImageBuffer> image;
    std::string erreur;
};
const BaseParDefaut& baseParDefautPartagee(const fs::path& chemin) {
    static std::map<std::string, BaseParDefaut> faites;
    auto it = faites.find(chemin.string());
    if (it == faites.end()) {
        BaseParDefaut b;
        b.reglages = reglagesParDefaut(chemin.string());
        b.image = decoderCommeLExport(chemin.string(), b.reglages, false, &b.erreur);
        it = faites.emplace(chemin.string(), std::move(b)).first;
    }
    return it->second;
}

// The default render of each RAW file (rendreParDefaut's), made once per
// run: several cases measure the same renders, which none of them changes.
const std::optional<ImageLineaire>& renduParDefautPartage(const fs::path& chemin, std::string* erreur) {
    struct Rendu {
        std::optional<ImageLineaire> image;
        std::string erreur;
    };
    static std::map<std::string, Rendu> faits;
    auto it = faits.find(chemin.string());
    if (it == faits.end()) {
        Rendu r;
        const BaseParDefaut& base = baseParDefautPartagee(chemin);
        if (base.image)
            r.image = rendreDepuis(*base.image, base.reglages, &r.erreur);
        else
            r.erreur = base.erreur;
        it = faits.emplace(chemin.string(), std::move(r)).first;
    }
    if (!it->second.image && erreur) *erreur = it->second.erreur;
    return it->second.image;
}

// The photo as make-dng read it: its samples as stored (its EXIF turn, 8,
// undone).
std::optional<ImageLineaire> photoSource(std::string* erreur) { return lireImage(kPhotoNikon.string(), erreur, 8); }

// L*a*b* D50 to linear sRGB: the inverse of labD50.
std::array<double, 3> srgbDepuisLab(const Lab& l) {
    const double fy = (l.L + 16) / 116, fx = fy + l.a / 500, fz = fy - l.b / 200;
    auto inv = [](double f) { return f > 6.0 / 29 ? f * f * f : (f - 16.0 / 116) * 3 * 36.0 / 841; };
    const double x = inv(fx) * 0.96422, y = inv(fy), z = inv(fz) * 0.82521;
    return {3.1338561 * x - 1.6168667 * y - 0.4906146 * z, -0.9787684 * x + 1.9161415 * y + 0.0334540 * z,
            0.0719453 * x - 0.2289914 * y + 1.4052427 * z};
}

// A ColorChecker drawn from its reference colours, its six grey patches
// exactly neutral, on a dark surround, as a JPEG; the geometry it is drawn
// with.
constexpr GeometrieMire kMireDessinee{0.16, 0.2, 0.84, 0.2, 0.16, 0.8, 0.1};
std::vector<uint8_t> mireDessinee(const std::array<Lab, kPatches>& reference, int w, int h) {
    std::vector<uint8_t> rgb(std::size_t(w) * h * 3, 30);
    const int demi = int(kMireDessinee.cote * w / 2);
    for (int p = 0; p < kPatches; ++p) {
        Lab l = reference[p];
        if (p >= 18) l.a = l.b = 0;
        std::array<uint8_t, 3> octets{};
        const auto lin = srgbDepuisLab(l);
        for (int c = 0; c < 3; ++c) octets[c] = uint8_t(std::lround(lineaireVersSrgb(lin[c]) * 255));
        const int ligne = p / 6, colonne = p % 6;
        const int cx = int((kMireDessinee.a01x + (kMireDessinee.a06x - kMireDessinee.a01x) * colonne / 5.0) * w);
        const int cy = int((kMireDessinee.a01y + (kMireDessinee.d01y - kMireDessinee.a01y) * ligne / 3.0) * h);
        for (int y = cy - demi; y < cy + demi; ++y)
            for (int x = cx - demi; x < cx + demi; ++x)
                for (int c = 0; c < 3; ++c) rgb[(std::size_t(y) * w + x) * 3 + c] = octets[c];
    }
    return rgb;
}

// Box means of a picture over a grid of `w` × `h` cells.
ImageLineaire reduire(const ImageLineaire& im, int w, int h) {
    ImageLineaire r;
    r.largeur = w;
    r.hauteur = h;
    r.rvb.assign(std::size_t(w) * h * 3, 0.0f);
    for (int cy = 0; cy < h; ++cy)
        for (int cx = 0; cx < w; ++cx) {
            const int x0 = cx * im.largeur / w, x1 = std::max(x0 + 1, (cx + 1) * im.largeur / w);
            const int y0 = cy * im.hauteur / h, y1 = std::max(y0 + 1, (cy + 1) * im.hauteur / h);
            double s[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) s[c] += im.pixel(x, y)[c];
            const double n = double(x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3; ++c) r.rvb[(std::size_t(cy) * w + cx) * 3 + c] = float(s[c] / n);
        }
    return r;
}

}  // namespace

// Made from a real photo through a known camera model, the DNG's colour
// tags give that photo back: the default render matches it patch by patch
// and in exposure.
TEST(ColourAccuracy, SyntheticDngRendersAsItsSourcePhoto) {
    if (dngSynthetique().empty()) GTEST_SKIP() << "make-dng or the Nikon photo absent";
    std::string erreur;
    const auto source = photoSource(&erreur);
    ASSERT_TRUE(source) << erreur;
    const auto rendu = rendreParDefaut(dngSynthetique().string(), &erreur);
    ASSERT_TRUE(rendu) << erreur;
    const auto ps = mesurerPatches(*source, kMireNikonD3100);
    const auto pr = mesurerPatches(*rendu, kMireNikonD3100);
    const auto ls = labs(ps), lr = labs(pr);
    const Ecarts e = ecarts(ls, lr, pr);
    ASSERT_EQ(e.mesures, kPatches);
    EXPECT_LE(e.moyenne, 0.95) << resume(e);
    EXPECT_LE(e.maximum, 2.75) << resume(e);
    const double ev = std::log2(luminance(pr[kNeutre5].rvb) / luminance(ps[kNeutre5].rvb));
    EXPECT_NEAR(ev, 0.0, 0.10) << "neutre 5";
    // At the as-shot balance, which is the scene's, the grey patches keep
    // the source's own (small) chroma.
    for (int p = 18; p < 24; ++p) EXPECT_NEAR(lr[p].chroma(), ls[p].chroma(), 1.0) << kNomsPatches[p];
}

// Neutral means neutral: through make-dng's camera (a colour crosstalk,
// white-balance gains, no noise) a chart whose grey patches are exactly
// neutral renders them neutral at the file's as-shot balance, which is the
// scene's, from white to black.
TEST(ColourAccuracy, NeutralPatchesOfACameraDngRenderNeutral) {
    const auto reference = lireReferenceLab(kReference.string());
    if (!reference) GTEST_SKIP() << "reference table absent: " << kReference;
#ifndef ARL_MAKE_DNG
    GTEST_SKIP() << "make-dng absent";
#else
    constexpr int kL = 1536, kH = 1024;
    const std::vector<uint8_t> jpeg = testjpeg::jpegMemoire(kL, kH, mireDessinee(*reference, kL, kH), {.qualite = 98});
    const std::string base = (fs::temp_directory_path() / ("arl-neutres-" + std::to_string(::getpid()))).string();
    {
        std::ofstream f(base + ".jpg", std::ios::binary);
        f.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    const std::string commande = std::string("'") + vantorel::testsupport::cheminConstruit(ARL_MAKE_DNG) +
                                 "' --no-noise --size 1536x1024 '" + base + ".jpg' '" + base + ".dng' > /dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0);
    std::string erreur;
    const auto rendu = rendreParDefaut(base + ".dng", &erreur);
    const auto dessin = lireImage(base + ".jpg", &erreur);
    std::error_code ec;
    fs::remove(base + ".jpg", ec);
    fs::remove(base + ".dng", ec);
    ASSERT_TRUE(rendu && dessin) << erreur;
    const auto p = mesurerPatches(*rendu, kMireDessinee);
    const auto l = labs(p);
    for (int g = 18; g < 24; ++g)
        EXPECT_LE(l[g].chroma(), 0.5) << kNomsPatches[g] << " a " << l[g].a << " b " << l[g].b;
    // And the chart comes back as drawn.
    const auto pd = mesurerPatches(*dessin, kMireDessinee);
    const Ecarts e = ecarts(labs(pd), l, p);
    EXPECT_LE(e.moyenne, 1.2) << resume(e);
    EXPECT_LE(e.maximum, 4.4) << resume(e);
#endif
}

// Two real ColorChecker shots against the chart's measured colours, neutral
// 5 brought to its L*: both peers render colorchart.dng at 16.6 and 15.6,
// the G2 at 6.3 and 6.4.
TEST(ColourAccuracy, RealChartsAgainstTheReferenceColours) {
    const auto reference = lireReferenceLab(kReference.string());
    if (!reference) GTEST_SKIP() << "reference table absent: " << kReference;
    struct Cas {
        const char* fichier;
        GeometrieMire mire;
        double moyenne, maximum;
    };
    for (const Cas& c : {Cas{"colorchart.dng", kMireColorchart, 15.6, 25.5},
                         Cas{"Canon_PowerShot_G2_CRW_0305.CRW", kMireG2, 5.45, 8.75}}) {
        SCOPED_TRACE(c.fichier);
        const fs::path chemin = kRaw / c.fichier;
        if (!fs::exists(chemin)) GTEST_SKIP() << "test material absent: " << chemin;
        std::string erreur;
        const auto& rendu = renduParDefautPartage(chemin, &erreur);
        ASSERT_TRUE(rendu) << erreur;
        const auto p = mesurerPatches(*rendu, c.mire);
        const Ecarts e = ecarts(*reference, labs(p, gainPourL(p[kNeutre5], (*reference)[kNeutre5].L)), p);
        EXPECT_LE(e.moyenne, c.moyenne) << resume(e);
        EXPECT_LE(e.maximum, c.maximum) << resume(e);
    }
}

// On real shots the grey patches are not neutral at the as-shot balance:
// the light was not the one the camera balanced for (the G2's own JPEG
// shows them at C* 10 to 11). Under the white balance taken on neutral 5
// (the eyedropper, through the render) they come out near neutral from
// white to black; what is left is in the data (veiling flare over
// colorchart.dng's dark patches, lifting white's red), bounded by today's
// figures.
TEST(ColourAccuracy, GreyPatchesComeOutNeutralUnderTheBalanceOfNeutral5) {
    struct Cas {
        const char* fichier;
        GeometrieMire mire;
        double chroma;  // the largest grey C*
    };
    for (const Cas& c : {Cas{"colorchart.dng", kMireColorchart, 5.0}, Cas{"Canon_PowerShot_G2_CRW_0305.CRW", kMireG2, 3.3}}) {
        SCOPED_TRACE(c.fichier);
        const fs::path chemin = kRaw / c.fichier;
        if (!fs::exists(chemin)) GTEST_SKIP() << "test material absent: " << chemin;
        std::string erreur;
        const BaseParDefaut& partagee = baseParDefautPartagee(chemin);
        engine::DevelopParams reglages = partagee.reglages;
        const std::optional<ImageBuffer>& base = partagee.image;
        ASSERT_TRUE(base) << partagee.erreur;
        const auto pb = mesurerPatches(depuisLineaire16(base->width, base->height, base->pixels.data()), c.mire);
        ASSERT_TRUE(pb[kNeutre5].mesure);
        const double gris[3] = {pb[kNeutre5].rvb[0], pb[kNeutre5].rvb[1], pb[kNeutre5].rvb[2]};
        const engine::BalanceParRendu b = engine::whiteBalanceThroughRender(gris, base->colorState, reglages);
        ASSERT_TRUE(b.sliders.found);
        reglages.temperature = b.sliders.temperature;
        reglages.tint = b.sliders.tint;
        // The balance changes the render, not the decode: the same base.
        const auto rendu = rendreDepuis(*base, reglages, &erreur);
        ASSERT_TRUE(rendu) << erreur;
        const auto p = mesurerPatches(*rendu, c.mire);
        const auto l = labs(p);
        for (int g = 18; g < 24; ++g) {
            if (!p[g].mesure) continue;
            EXPECT_LE(l[g].chroma(), g == kNeutre5 ? 0.3 : c.chroma) << kNomsPatches[g] << " a " << l[g].a << " b " << l[g].b;
        }
    }
}

// Every RAW of the test material that carries its camera's JPEG renders
// within a quarter of a stop of it in mean luminance.
TEST(ColourAccuracy, RawsRenderAsBrightAsTheirCamerasJpeg) {
    if (!fs::is_directory(kRaw)) GTEST_SKIP() << "test material absent: " << kRaw;
    int vus = 0;
    for (const auto& entree : fs::directory_iterator(kRaw)) {
        if (!entree.is_regular_file() || !RawDecoder::isRawFile(entree.path().string())) continue;
        std::string erreur;
        const auto jpeg = jpegEmbarque(entree.path().string(), &erreur);
        if (!jpeg || jpeg->largeur < 320) continue;
        SCOPED_TRACE(entree.path().filename().string());
        const auto& rendu = renduParDefautPartage(entree.path(), &erreur);
        ASSERT_TRUE(rendu) << erreur;
        EXPECT_NEAR(ecartEv(*rendu, *jpeg), 0.0, 0.12);
        ++vus;
    }
    EXPECT_GE(vus, 3);  // the three CRWs
}

// The develop view renders its half-size base with the settings the export
// renders the full-size decode with: the same picture, once both are brought
// to one small size. A decoder that balanced a file without as-shot
// multipliers on its own average (LibRaw's road, the view's) put a blue cast
// over the D30 here.
TEST(ColourAccuracy, TheDevelopViewShowsTheExportsPicture) {
    if (!fs::is_directory(kRaw)) GTEST_SKIP() << "test material absent: " << kRaw;
    int vus = 0;
    for (const auto& entree : fs::directory_iterator(kRaw)) {
        if (!entree.is_regular_file() || !RawDecoder::isRawFile(entree.path().string())) continue;
        SCOPED_TRACE(entree.path().filename().string());
        std::string erreur;
        const engine::DevelopParams reglages = reglagesParDefaut(entree.path().string());
        const auto& exporte = renduParDefautPartage(entree.path(), &erreur);
        const auto vue = rendreAvec(entree.path().string(), reglages, &erreur, true);
        ASSERT_TRUE(exporte && vue) << erreur;
        // Same shape up to the rounding of the half size.
        EXPECT_NEAR(double(vue->largeur) / vue->hauteur, double(exporte->largeur) / exporte->hauteur, 0.01);
        // Cells of 24 pixels or more: the half-size decode's own sampling
        // offset (a pixel or two on a sharp chart) averages out.
        const int w = 32, h = std::max(1, w * exporte->hauteur / exporte->largeur);
        const ImageLineaire a = reduire(*exporte, w, h), b = reduire(*vue, w, h);
        double somme = 0;
        for (std::size_t i = 0; i < a.rvb.size(); ++i)
            somme += std::fabs(lineaireVersSrgb(a.rvb[i]) - lineaireVersSrgb(b.rvb[i])) * 255;
        EXPECT_LE(somme / double(a.rvb.size()), 3.0) << "niveaux moyens";
        EXPECT_NEAR(ecartEv(b, a), 0.0, 0.1);
        ++vus;
    }
    EXPECT_GE(vus, 7);
}
