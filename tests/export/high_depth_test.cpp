// The 16-bit render of an export: the engine's stages with a 16-bit
// quantisation, the look checks and their messages, the GPU section switch,
// and the comparison with the 8-bit render on a camera DNG made from a real
// photo.

#include "export/high_depth.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "catalog/resources/catalog_resources.h"
#include "engine/compute/block_cache.h"
#include "engine/compute/compute_backend.h"
#include "engine/decode/raw/raw_decoder.h"
#include "engine/looks/look_prepare.h"
#include "engine/render/pipeline.h"
#include "engine/render/render.h"
#include "export/output_render.h"
#include "tests/catalog/resources/resources_fixture.h"
#include "tests/engine/support/engine_options_support.h"
#include "tests/support/chemin_construction.h"

namespace vantorel::exporter {
namespace {

using engine::DevelopParams;
using engine::PrimairesSortie;

// A photo-like linear source: gradients, edges and some saturated colour.
ImageBuffer sourceEssai(int w, int h, ImageBuffer::ColorState etat = ImageBuffer::LinearSRGB) {
    ImageBuffer b;
    b.width = w;
    b.height = h;
    // Only a label: the numbers are the same for every state, and the renderer decides from the
    // label how to read them.
    b.colorState = etat;
    b.pixels.resize(std::size_t(w) * h * 3);
    // A fixed seed, so two calls with the same size give the same picture and separate renders can
    // be compared.
    uint32_t graine = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            graine = graine * 1664525u + 1013904223u;
            // The top 10 bits of the generator, so noise from 0 to 1023, shared by the three
            // channels of a pixel.
            const int bruit = int(graine >> 22);
            const bool bord = ((x / 9) + (y / 7)) % 2 == 0;
            uint16_t* p = b.pixels.data() + (std::size_t(y) * w + x) * 3;
            // Red rises with x, green with y and blue along the diagonal. In a picture 96 wide,
            // red at x = 48 is 30000 plus noise, and 3000 more in every other 9 x 7 cell, which
            // makes the edges.
            p[0] = uint16_t(std::min(65535, x * 60000 / w + bruit + (bord ? 3000 : 0)));
            p[1] = uint16_t(std::min(65535, y * 40000 / h + bruit));
            p[2] = uint16_t(std::min(65535, 2000 + (x + y) * 20000 / (w + h) + bruit));
        }
    return b;
}

// Exposure, tone, curves, HSL, grading, sharpening, noise reduction,
// vignette and grain: a photographer's usual edit.
DevelopParams reglagesTypiques(int version) {
    DevelopParams p;
    // The one value that changes between calls. All the others are fixed, so a test can compare
    // versions on the same edit.
    p.renderVersion = version;
    p.temperature = 6;
    p.tint = -3;
    p.exposure = 0.35;
    p.contrast = 18;
    p.highlights = -35;
    p.shadows = 28;
    p.whites = 8;
    p.blacks = -6;
    p.vibrance = 12;
    p.saturation = -4;
    // A light S curve on the 0 to 255 scale: 64 goes down to 58 and 192 up to 200.
    p.master = {{0, 0}, {64, 58}, {192, 200}, {255, 255}};
    p.red = {{0, 0}, {128, 134}, {255, 255}};
    p.hsl[0] = {4, 10, -5};
    p.hsl[5] = {-8, 15, 6};
    p.colorGrading.shadows = {220, 12, 0};
    p.colorGrading.highlights = {45, 10, 0};
    p.detail.sharpenAmount = 45;
    p.detail.luminanceNoise = 20;
    p.detail.colorNoise = 25;
    p.vignette.amount = -18;
    p.grain.amount = 12;
    return p;
}

// A 16-bit sample brought to 8 bits.
int en8(uint16_t v) { return (int(v) * 255 + 32767) / 65535; }

// Largest difference between the 16-bit render quantised to 8 bits and the
// 8-bit render.
int ecartMax(const HighDepthOutput& seize, const engine::RenderOutput& huit) {
    EXPECT_EQ(seize.width, huit.width);
    EXPECT_EQ(seize.height, huit.height);
    EXPECT_EQ(seize.samples.size(), huit.rgb.size());
    int ecart = 0;
    // A size mismatch above is reported without stopping the function, so the loop stays within
    // the shorter of the two. A 16-bit sample of 32768 compares as (32768 x 255 + 32767) / 65535 =
    // 128.
    for (std::size_t i = 0; i < std::min(seize.samples.size(), huit.rgb.size()); ++i)
        ecart = std::max(ecart, std::abs(en8(seize.samples[i]) - int(huit.rgb[i])));
    return ecart;
}

// A freed block of the size asked for, left dirty: the 16-bit samples and
// the RGBX64 export picture are made in it, and every sample is written.
void* blocSaleGarde(std::size_t octets) {
    void* bloc = engine::pageAlignedAlloc(octets, false);
    // Every sample that is not written later would read 0xA5A5, so a gap cannot pass for black.
    std::memset(bloc, 0xA5, octets);
    engine::pageAlignedFree(bloc, octets);
    // The block is already freed, so the pointer serves only to compare addresses and must not be
    // read through.
    return bloc;
}

TEST(HighDepth, SixteenBitOutputsReuseAKeptBlockAndWriteEverySample) {
    engine::ImageF32 image(1500, 1000);
    // Runs through all 65536 levels again and again, each as k / 65535, so every sample has one
    // exact expected value.
    for (std::size_t i = 0; i < image.data.size(); ++i) image.data[i] = float(i % 65536) / 65535.0f;
    const void* bloc = blocSaleGarde(image.data.size() * sizeof(uint16_t));
    const HighDepthOutput q = detail::quantifier16(image);
    // Shows that the output really sits in the dirty block. In fresh zeroed memory the check of
    // every sample would miss the unwritten ones whose value is 0.
    EXPECT_EQ(static_cast<const void*>(q.samples.data()), bloc);
    ASSERT_EQ(q.samples.size(), image.data.size());
    for (std::size_t i = 0; i < q.samples.size(); ++i) ASSERT_EQ(q.samples[i], uint16_t(i % 65536)) << i;

    // The export picture of a 16-bit TIFF: R, G, B and 65535 in every pixel,
    // the same samples as the render quantised on its own.
    const ImageBuffer source = sourceEssai(1500, 1000);
    // The same source and settings go through the plain 16-bit render and then through the export,
    // which must agree sample for sample.
    const DevelopParams p = reglagesTypiques(9);
    const HighDepthOutput attendu = renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    ASSERT_EQ(attendu.samples.size(), std::size_t(1500) * 1000 * 3);
    ExportSettings s;
    s.format = ExportSettings::Tiff;
    s.depth = 16;
    // Declared outside the block because it is compared after the picture has been destroyed.
    std::size_t gardesAvant = 0;
    {
        const detail::RenduBrut brut =
            detail::rendreImageBrute(PhotoRecord{}, s, source, p, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(brut.image.format(), QImage::Format_RGBX64);
        for (int y = 0; y < brut.image.height(); ++y) {
            // Rows are reached through the picture's own stride, while the expected samples are
            // packed with 3 per pixel and no padding.
            const auto* ligne = reinterpret_cast<const uint16_t*>(brut.image.constScanLine(y));
            for (int x = 0; x < brut.image.width(); ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(ligne[4 * x + c], c == 3 ? 65535 : attendu.samples[(std::size_t(y) * 1500 + x) * 3 + c])
                        << x << "," << y << " " << c;
        }
        // Read while the picture is still alive, as the last step of the block, so its memory is
        // not counted yet.
        gardesAvant = engine::etatBlocsGardes().octets;
    }
    // Its block goes back to the engine's cache with the picture.
    EXPECT_GE(engine::etatBlocsGardes().octets, gardesAvant + std::size_t(1500) * 1000 * 8);
}

// At every level (ctest runs this once per ARL_SIMD level): each sample on
// and beside the rounding edges (k + 0.5) / 65535 gives floor(c * 65535 +
// 0.5) with the multiply and the add rounded apart, in both layouts.
TEST(HighDepth, QuantisationMatchesItsFormulaAtEveryRoundingEdge) {
    std::vector<float> valeurs;
    for (int k = 0; k < 65536; ++k) {
        const float bord = (float(k) + 0.5f) / 65535.0f;
        // For each level the nearest float below the edge, the edge itself and the nearest float
        // above. The last edge lies above 1, so it also tests the clamp.
        valeurs.insert(valeurs.end(), {std::nextafter(bord, 0.0f), bord, std::nextafter(bord, 2.0f)});
    }
    // 65536 x 3 = 196608 values lose three, which leaves 65535 pixels, an odd width.
    valeurs.resize(valeurs.size() / 3 * 3 - 3);  // a width whose rows end off the vector step
    engine::ImageF32 image(int(valeurs.size() / 3), 1);
    std::copy(valeurs.begin(), valeurs.end(), image.data.begin());
    const HighDepthOutput q = detail::quantifier16(image);
    std::vector<uint16_t> rgbx(std::size_t(image.width) * 4);
    // The last argument is the row stride in samples, not in bytes or pixels.
    detail::quantifier16Rgbx(image, rgbx.data(), rgbx.size());
    ASSERT_EQ(q.samples.size(), valeurs.size());
    for (std::size_t i = 0; i < valeurs.size(); ++i) {
        // volatile forces the product to be rounded to a float before the addition. Otherwise the
        // compiler could fuse the two operations and round once, and some edges would land on the
        // other side.
        volatile float produit = std::min(std::max(valeurs[i], 0.0f), 1.0f) * 65535.0f;
        const auto attendu = uint16_t(int(produit + 0.5f));
        ASSERT_EQ(q.samples[i], attendu) << i << " " << valeurs[i];
        // Maps a packed index to the 4-sample layout: i = 7 is channel 1 of pixel 2, found at 2 x
        // 4 + 1 = 9.
        ASSERT_EQ(rgbx[i / 3 * 4 + i % 3], attendu) << i;
    }
}

TEST(HighDepth, QuantisationToSixteenBits) {
    engine::ImageF32 image(3, 2);
    // Values out of range on both sides, NaN, both infinities and the smallest steps near 0.
    const float valeurs[] = {1.2f, -0.1f, 0.5f, 0.0f, 1.0f, std::nanf(""), 0.25f, 1.0f / 65535.0f,
                             0.4999f / 65535.0f, -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::infinity(), 0.75f};
    // 0.5 gives 32767.5, rounded up to 32768, and 0.75 gives 49151.25, rounded down to 49151. NaN
    // and minus infinity become 0.
    const uint16_t attendus[] = {65535, 0, 32768, 0, 65535, 0, 16384, 1, 0, 0, 65535, 49151};
    // Twelve values fill four of the six pixels, so the loop below judges only the first 12 of the
    // 18 samples.
    std::copy(std::begin(valeurs), std::end(valeurs), image.data.begin());
    const HighDepthOutput q = detail::quantifier16(image);
    EXPECT_EQ(q.width, 3);
    EXPECT_EQ(q.height, 2);
    ASSERT_EQ(q.samples.size(), 18u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(q.samples[i], attendus[i]) << "sample " << i;
    EXPECT_TRUE(q.error.empty());
    // An empty picture gives an empty result.
    EXPECT_TRUE(detail::quantifier16(engine::ImageF32()).samples.empty());

    // The 4-sample form: the same samples, a fourth of 65535, rows at their
    // stride and the padding between them left alone.
    const std::size_t pas = 3 * 4 + 2;
    // Each row has 12 samples and 2 of padding. All start at 7, so a write past the end of a row
    // leaves a trace.
    std::vector<uint16_t> rgbx(pas * 2, 7);
    detail::quantifier16Rgbx(image, rgbx.data(), pas);
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 0; x < 3; ++x) {
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(rgbx[y * pas + 4 * x + c], q.samples[(y * 3 + x) * 3 + c]) << y << " " << x << " " << c;
            // The fourth sample is full scale, not 0, in every pixel.
            EXPECT_EQ(rgbx[y * pas + 4 * x + 3], 65535);
        }
    // Index 12 is the first sample after the three pixels, where a write running over would land
    // first.
    for (std::size_t y = 0; y < 2; ++y) EXPECT_EQ(rgbx[y * pas + 12], 7) << "padding";
}

TEST(HighDepth, FloatConversionDisplayEncodingAndCurves) {
    ImageBuffer b = sourceEssai(4, 3, ImageBuffer::LinearRec2020);
    // The two ends of the range must give exactly 1 and 0.
    b.pixels[0] = 65535;
    b.pixels[1] = 0;
    engine::ImageF32 f = detail::versFlottant(b);
    ASSERT_EQ(f.width, 4);
    ASSERT_EQ(f.height, 3);
    EXPECT_FLOAT_EQ(f.data[0], 1.0f);
    EXPECT_EQ(f.data[1], 0.0f);
    EXPECT_NEAR(f.data[5], b.pixels[5] / 65535.0f, 1e-7f);  // no change of primaries
    // One sample short of width x height x 3: the conversion returns an empty picture and does not
    // read past the end.
    b.pixels.pop_back();
    EXPECT_TRUE(detail::versFlottant(b).empty());

    // The display encoding of the render (the sRGB curve, tabulated).
    engine::ImageF32 g(1, 1);
    // Black, a middle grey and white. The grey must come out near 0.461, with a tolerance wide
    // enough for a tabulated curve.
    g.data = {0.0f, 0.18f, 1.0f};
    detail::versAffichage(g);
    EXPECT_EQ(g.data[0], 0.0f);
    EXPECT_NEAR(g.data[1], 1.055f * std::pow(0.18f, 1 / 2.4f) - 0.055f, 2e-4f);
    EXPECT_FLOAT_EQ(g.data[2], 1.0f);

    // Curves: identities change nothing, a master curve lifts the middle.
    DevelopParams p;
    engine::ImageF32 h(1, 1);
    h.data = {0.25f, 0.5f, 0.75f};
    // Called first with the default curves, which must leave 0.5 bit for bit the same.
    detail::appliquerCourbes(h, p);
    EXPECT_EQ(h.data[1], 0.5f);
    // 128 goes to 160, so 0.5 should come out near 0.63. The check asks only for more than 0.55,
    // which leaves the interpolation free.
    p.master = {{0, 0}, {128, 160}, {255, 255}};
    detail::appliquerCourbes(h, p);
    EXPECT_GT(h.data[1], 0.55f);
}

TEST(HighDepth, SectionSwitchIsExactlyOne) {
    const auto sans = [](const char* v) {
        return engine::testopt::optionsWith({{"ARL_EXPORT16_SANS_SECTION", v}}).export16WithoutSection;
    };
    EXPECT_TRUE(sans("1"));
    // The text must be exactly "1": words, spaces around it and longer numbers leave the section
    // on.
    for (const char* v : {"true", "", "0", "1 ", " 1", "yes", "11"}) EXPECT_FALSE(sans(v)) << v;
    EXPECT_FALSE(sans(nullptr));
}

// The 8-bit and 16-bit renders run the same stages: versions, primaries and
// settings that touch every stage family.
TEST(HighDepth, MatchesTheEightBitRenderWithinOneLevel) {
    const ImageBuffer source = sourceEssai(96, 64);
    struct Case {
        const char* what;
        DevelopParams p;
        PrimairesSortie primaires;
        // The ISO handed to both renders. Only the automatic noise case sets it.
        float iso;
    };
    DevelopParams sigmoide = reglagesTypiques(9);
    // Each variant starts from the typical edit and changes only the stage it is named after, so a
    // failure points to that stage.
    sigmoide.renderCurveMode = 1;
    DevelopParams nb = reglagesTypiques(4);
    nb.bwEnabled = true;
    nb.bwMix = {10, 0, -10, 20, 0, 5, 0, 0};
    DevelopParams autoIso = reglagesTypiques(6);
    autoIso.detail.autoNoise = true;
    const Case cases[] = {
        {"neutral, version 1", DevelopParams{}, PrimairesSortie::Srgb, 0},
        {"typical, version 1", reglagesTypiques(1), PrimairesSortie::Srgb, 0},
        {"typical, version 2, Display P3", reglagesTypiques(2), PrimairesSortie::DisplayP3, 0},
        {"typical, version 7, Adobe RGB", reglagesTypiques(7), PrimairesSortie::AdobeRgb, 0},
        {"typical, version 10, ProPhoto", reglagesTypiques(10), PrimairesSortie::ProPhoto, 0},
        {"sigmoid", sigmoide, PrimairesSortie::Srgb, 0},
        {"black and white", nb, PrimairesSortie::Srgb, 0},
        {"automatic noise at ISO 3200", autoIso, PrimairesSortie::Srgb, 3200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both calls get the same arguments in the same order, so the quantisation should be the
        // only difference between them.
        const HighDepthOutput seize = renderHighDepth(source, c.p, nullptr, c.iso, c.primaires, false, nullptr, nullptr);
        ASSERT_EQ(seize.error, "");
        const engine::RenderOutput huit =
            engine::render(source, c.p, nullptr, c.iso, c.primaires, false, nullptr, nullptr);
        ASSERT_EQ(huit.error, "");
        // Rounding to 16 bits and then to 8 can fall on the other side of a tie from rounding to 8
        // directly, hence one level and not zero.
        EXPECT_LE(ecartMax(seize, huit), 1);
    }
}

TEST(HighDepth, UnusableSourcesAndCancellationGiveNothing) {
    const DevelopParams v1 = reglagesTypiques(1);
    // A buffer one sample short, one that claims four channels and an empty one have the wrong
    // shape. The last two have the right shape but a colour state that version 1 does not render.
    ImageBuffer courte = sourceEssai(8, 8);
    courte.pixels.pop_back();
    ImageBuffer quatre = sourceEssai(8, 8);
    quatre.channels = 4;
    ImageBuffer vide;
    const ImageBuffer affichage = sourceEssai(8, 8, ImageBuffer::DisplaySRGB);
    const ImageBuffer rec2020 = sourceEssai(8, 8, ImageBuffer::LinearRec2020);
    for (const ImageBuffer* b : std::vector<const ImageBuffer*>{&courte, &quatre, &vide, &affichage, &rec2020}) {
        const HighDepthOutput r = renderHighDepth(*b, v1, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
        EXPECT_EQ(r.width, 0);
        EXPECT_TRUE(r.samples.empty());
        // No pixels and no message: a caller that tests only the error would take this for a
        // success, so the samples have to be tested too.
        EXPECT_EQ(r.error, "");
    }
    // Linear Rec.2020 renders from version 2 on.
    EXPECT_FALSE(renderHighDepth(rec2020, reglagesTypiques(2), nullptr, 0, PrimairesSortie::Srgb, false, nullptr,
                                 nullptr)
                     .samples.empty());
    // Already cancelled before the render starts. The result looks the same as for an unusable
    // source.
    const CancelToken annule(true);
    const HighDepthOutput r =
        renderHighDepth(sourceEssai(8, 8), v1, &annule, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.error, "");
}

TEST(HighDepth, LookChecksAndTheirMessages) {
    const ImageBuffer source = sourceEssai(8, 6);
    DevelopParams p = reglagesTypiques(9);
    // Makes a context whose source and composed settings both equal q. It agrees with a render of
    // q, so each case below breaks one thing only.
    const auto prepare = [&](const DevelopParams& q) {
        engine::looks::LookPrepare l;
        l.reglagesSource = q;
        l.reglagesComposes = q;
        return l;
    };
    struct Case {
        const char* what;
        engine::looks::LookPrepare look;
        DevelopParams reglages;
        PrimairesSortie primaires;
        std::string message;
    };
    DevelopParams autres = p;
    // A tenth of exposure is enough to make the context belong to other settings.
    autres.exposure += 0.1;
    engine::looks::LookPrepare rgb = prepare(p);
    rgb.profil = std::make_shared<engine::looks::ProfilLookDonnees>();
    // The profile is held through a pointer to const. The object itself was made non-const, so
    // writing to it through the cast is valid.
    const_cast<engine::looks::ProfilLookDonnees&>(*rgb.profil).typeTable = 1;
    engine::looks::LookPrepare enErreur = prepare(p);
    enErreur.erreur = "Profil Look illisible";
    engine::looks::LookPrepare experimental = prepare(p);
    // Nothing else in this context is wrong, so the refusal comes from this flag alone.
    experimental.interieursActifs = true;
    DevelopParams parContenu = p;
    // The settings name a look by its content, and the context agrees with them but holds no
    // profile. Matching settings are therefore not enough.
    parContenu.profilLookId = "look-sha256:" + std::string(64, 'e');
    const std::vector<Case> cases = {
        {"prepared for other settings", prepare(autres), p, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"content look without its data", prepare(parContenu), parContenu, PrimairesSortie::Srgb,
         "Contexte Look préparé pour d'autres réglages"},
        {"context in error", enErreur, p, PrimairesSortie::Srgb, "Profil Look illisible"},
        {"experimental composition without a bench copy", experimental, p, PrimairesSortie::Srgb,
         "Composition expérimentale réservée à une copie de banc vérifiée"},
        {"RGB look in Display P3", rgb, p, PrimairesSortie::DisplayP3, "Sortie RGB large gamut non qualifiée"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HighDepthOutput r =
            renderHighDepth(source, c.reglages, nullptr, 0, c.primaires, false, nullptr, &c.look);
        EXPECT_EQ(r.error, c.message);
        // A refusal carries a message and still no pixels, unlike the silent results for unusable
        // sources.
        EXPECT_TRUE(r.samples.empty());
        EXPECT_EQ(r.width, 0);
        // The 8-bit render refuses alike.
        EXPECT_EQ(engine::render(source, c.reglages, nullptr, 0, c.primaires, false, nullptr, &c.look).error,
                  c.message);
    }
    // The same look in sRGB renders.
    const engine::looks::LookPrepare ok = prepare(p);
    // The matching context without any of the faults above, to show that the checks let a good one
    // through.
    EXPECT_EQ(renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &ok).error, "");
}

// A look whose composed settings name a depth map that the context lacks:
// the 16-bit render refuses rather than render without it.
TEST(HighDepth, MissingDepthMapOfTheEffectiveSettings) {
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string catalogue = (set.dir / "catalogue.vtcat").string(), err;
    const auto ressources = resources::CatalogResources::openForCatalog(&catalogue, &err);
    ASSERT_TRUE(ressources) << err;
    DevelopParams p = reglagesTypiques(9);
    // The resources are bound before the look is prepared, because the context copies the settings
    // and is later compared with them.
    engine::lierRessourcesCatalogue(&p, ressources, 5, "");
    engine::looks::LookPrepare look =
        engine::looks::preparerLook(p, engine::looks::ProfilLookStore(""), nullptr, {});
    ASSERT_EQ(look.erreur, "");
    const ImageBuffer source = sourceEssai(8, 6);
    // The untouched context renders without error, so the refusal below can only come from the two
    // changes that follow.
    EXPECT_EQ(renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &look).error, "");
    look.profil = std::make_shared<engine::looks::ProfilLookDonnees>();
    // Only the composed settings name this map; p does not. The check must look at what the look
    // produces and not just at the settings passed in.
    look.reglagesComposes.flouObjectif.carte = "depth:" + std::string(64, 'f');
    const HighDepthOutput r = renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, &look);
    EXPECT_EQ(r.error, "Carte restaurée absente de la préparation haute profondeur");
    // The message comes with no samples, so a picture without the blur cannot be exported by
    // mistake.
    EXPECT_TRUE(r.samples.empty());
}

// A GPU backend that opens every residency and runs nothing itself: the CPU
// code runs every stage. Counts the residencies and can run a task when one
// opens.
class GpuFactice final : public compute::Backend {
public:
    // Counts openings only. Closing a residency does not lower it, so a test can read it after the
    // render.
    int residences = 0;
    // Runs inside beginResident, when the render is under way, which gives a test a fixed point at
    // which to change something.
    std::function<void()> aLOuverture;

    int kind() const override { return 1; }
    std::string name() const override { return "factice"; }
    // The calls that work on plain memory go to the real CPU backend, so their pixels are true
    // results.
    void gaussianBlur(const float* s, float* d, int w, int h, float sigma) override {
        cpu_->gaussianBlur(s, d, w, h, sigma);
    }
    void luminanceDenoise(const float* s, float* d, int w, int h, float k) override {
        cpu_->luminanceDenoise(s, d, w, h, k);
    }
    void rgbToLuminance(const float* rgb, float* l, int w, int h) override { cpu_->rgbToLuminance(rgb, l, w, h); }
    bool detailStage(float* rgb, int w, int h, const compute::DetailStageParams& p) override {
        return cpu_->detailStage(rgb, w, h, p);
    }
    bool presenceStage(float* rgb, int w, int h, const compute::PresenceStageParams& p) override {
        return cpu_->presenceStage(rgb, w, h, p);
    }
    compute::ResidentImage* beginResident(float*, int, int) override {
        ++residences;
        if (aLOuverture) aLOuverture();
        // The caller owns this object until it hands it back to endResident, which deletes it. It
        // holds none of the pixels.
        return new compute::ResidentImage;
    }
    void endResident(compute::ResidentImage* image) override { delete image; }
    // Success with nothing copied. No stage ever ran on the resident image, so the pixels in host
    // memory are already the right ones.
    bool flushResident(compute::ResidentImage*) override { return true; }
    // false means that the stage was not run here, which leaves it to the CPU code. The same holds
    // for the other resident stages below.
    bool detailStage(compute::ResidentImage*, const compute::DetailStageParams&) override { return false; }
    bool presenceStage(compute::ResidentImage*, const compute::PresenceStageParams&) override { return false; }
    bool hslMixStage(compute::ResidentImage*, const compute::HslMixStageParams&) override { return false; }
    bool satVibStage(compute::ResidentImage*, const compute::SatVibStageParams&) override { return false; }
    bool bwMixStage(compute::ResidentImage*, const compute::BwMixStageParams&) override { return false; }
    bool exposureStage(compute::ResidentImage*, const compute::ExposureStageParams&) override { return false; }
    bool toneStage(compute::ResidentImage*, const compute::ToneStageParams&) override { return false; }
    bool supportsToneShoulders() const override { return false; }
    bool supportsToneV7() const override { return false; }
    bool sigmoidStage(compute::ResidentImage*, const compute::SigmoidStageParams&) override { return false; }
    bool epauleStage(compute::ResidentImage*, const compute::EpauleStageParams&) override { return false; }
    bool curvesStage(compute::ResidentImage*, const compute::CurvesStageParams&) override { return false; }
    bool toDisplayStage(compute::ResidentImage*, const compute::DisplayStageParams&) override { return false; }
    double lastGpuMs() const override { return 0; }

private:
    std::unique_ptr<compute::Backend> cpu_ = compute::makeCpuBackend();
};

// Installs the fake GPU with no minimum cost for the test's life.
class HighDepthSection : public testing::Test {
protected:
    void SetUp() override {
        engine::setComputeBackend(&gpu);
        // With no minimum cost even a 40 x 30 picture is large enough for the GPU path.
        engine::setComputeMinCost(0);
    }
    void TearDown() override {
        // The engine was given the address of a member of this fixture, so it is withdrawn here,
        // before the fixture is destroyed.
        engine::setComputeBackend(nullptr);
        engine::setComputeMinCost(5e7);
    }
    // The switches as this process reads them (the ctest runs set them).
    static bool sansSection() { return engine::engineOptions().export16WithoutSection; }
    static bool timing() { return engine::engineOptions().timing; }
    GpuFactice gpu;
};

TEST_F(HighDepthSection, OpensTheResidencyUnlessSwitchedOff) {
    const ImageBuffer source = sourceEssai(40, 30);
    const DevelopParams p = reglagesTypiques(7);
    // Capture covers this render alone, so lines from the later ones cannot satisfy or spoil the
    // checks on it.
    testing::internal::CaptureStderr();
    const HighDepthOutput r = renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    const std::string journal = testing::internal::GetCapturedStderr();
    ASSERT_EQ(r.error, "");
    // The size in the line is that of the source, 40 x 30, so a line about another picture would
    // not match.
    const std::string ligne = "[ARL_TIMING] residence_gpu ouverte (40x30), export 16 bits, etages "
                              "exposition..texture_clarte\n";
    if (sansSection()) {
        // With the section off the backend is not asked at all, and no line is written either.
        EXPECT_EQ(gpu.residences, 0);
        EXPECT_EQ(journal.find("residence_gpu"), std::string::npos);
    } else {
        // One opening covers the whole run of stages. A count above 1 would mean that the section
        // had been split.
        EXPECT_EQ(gpu.residences, 1);
        if (timing()) {
            EXPECT_NE(journal.find(ligne), std::string::npos) << journal;
            EXPECT_EQ(journal.find("zero copie hote"), std::string::npos);  // not the 8-bit render's line
        }
    }
    // The 8-bit render opens its own whatever the switch.
    const int avant = gpu.residences;
    EXPECT_EQ(engine::render(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr).error, "");
    // Compared with the count before the call, since that count is 0 or 1 depending on the switch.
    EXPECT_EQ(gpu.residences, avant + 1);

    // The CPU backend refuses the residency.
    engine::setComputeBackend(nullptr);
    const auto cpu = compute::makeCpuBackend();
    engine::setComputeBackend(cpu.get());
    testing::internal::CaptureStderr();
    // A refused residency is not an error: the render goes on without it.
    EXPECT_EQ(renderHighDepth(source, p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr).error, "");
    const std::string refus = testing::internal::GetCapturedStderr();
    // The refusal can be seen only when timing lines are on. Without them the empty error above is
    // the only evidence.
    if (timing() && !sansSection()) {
        EXPECT_NE(refus.find("[ARL_TIMING] residence_gpu refusee (40x30), export 16 bits"), std::string::npos) << refus;
    }
    if (sansSection()) {
        EXPECT_EQ(refus.find("residence_gpu"), std::string::npos);
    }
}

// The resources change while the stages run: the render ends with the
// context's current error instead of pixels made with stale resources.
TEST_F(HighDepthSection, ResourcesChangedDuringTheRender) {
    if (sansSection()) GTEST_SKIP() << "the change is made when the residency opens";
    testres::TempDir tmp;
    testres::RecoverySet set(tmp.path());
    set.seal();
    std::string catalogue = (set.dir / "catalogue.vtcat").string(), err;
    const auto ressources = resources::CatalogResources::openForCatalog(&catalogue, &err);
    ASSERT_TRUE(ressources) << err;
    DevelopParams p = reglagesTypiques(9);
    engine::lierRessourcesCatalogue(&p, ressources, 5, "");
    // The change is made from inside the render, after its start and before its end. Made earlier,
    // it would test the preparation instead.
    gpu.aLOuverture = [&] {
        testres::writeFile(set.dir / "autre", "x");
        resources::StableFile change = resources::readStable(set.dir / "autre", 10);
        // An invented identity, so that what is reported to the resources differs from what was
        // read from the file.
        change.identity = "1:2:3:4:5:6:7";
        ressources->observe(set.dir / "autre", change);
    };
    const HighDepthOutput r =
        renderHighDepth(sourceEssai(16, 12), p, nullptr, 0, PrimairesSortie::Srgb, false, nullptr, nullptr);
    // Proves that the hook ran. Without this opening nothing would have changed during the render.
    EXPECT_EQ(gpu.residences, 1);
    EXPECT_EQ(r.error, "Ressource restaurée modifiée, nouvelle préparation requise");
    EXPECT_TRUE(r.samples.empty());
}

// The fault the shared stage runner prevents: the 16-bit export of a photo
// drifting from its 8-bit export. A 3000 x 2000 camera DNG made from a real
// photo, typical settings, every pixel within one 8-bit level.
TEST(HighDepthCamera, SixteenBitExportMatchesTheEightBitRenderOnACameraDng) {
#ifndef ARL_MAKE_DNG
    GTEST_SKIP() << "make-dng absent (../shared/tools/make-dng)";
#else
    const std::filesystem::path photo = std::filesystem::path(ARL_TESTDATA_DIR) / "jpeg" / "Nikon_D3100_DSC_0007.JPG";
    // The photo is optional test data, so its absence skips the test and does not fail it.
    if (!std::filesystem::exists(photo)) GTEST_SKIP() << "photo absente : " << photo;
    testres::TempDir tmp;
    const std::string dng = (tmp.path() / "photo.dng").string();
    // The paths are in single quotes because the command goes through a shell, where a space would
    // split them.
    const std::string commande = std::string("'") + vantorel::testsupport::cheminConstruit(ARL_MAKE_DNG) +
                                 "' --size 3000x2000 '" + photo.string() + "' '" + dng + "' > /dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0) << commande;
    DecodeOptions o;
    // Full resolution: half size would not give the 3000 x 2000 checked below.
    o.halfSize = false;
    o.useCameraWb = true;
    o.demosaic = DecodeOptions::Menon;
    o.primaries = DecodeOptions::SRGB;
    std::string erreur;
    const auto source = RawDecoder::decode(dng, o, &erreur);
    ASSERT_TRUE(source) << erreur;
    // The size is checked before anything is rendered, so a decoder that cropped the picture would
    // be named here and not show up as a difference in pixels.
    ASSERT_EQ(source->width, 3000);
    ASSERT_EQ(source->height, 2000);
    // An early and a later render version, on the same decoded source.
    for (int version : {1, 9}) {
        SCOPED_TRACE(version);
        const DevelopParams p = reglagesTypiques(version);
        const HighDepthOutput seize =
            renderHighDepth(*source, p, nullptr, 100, PrimairesSortie::Srgb, true, nullptr, nullptr);
        ASSERT_EQ(seize.error, "");
        // The same source, ISO and flags as the 16-bit render above, so only the depth differs.
        const engine::RenderOutput huit =
            engine::render(*source, p, nullptr, 100, PrimairesSortie::Srgb, true, nullptr, nullptr);
        ASSERT_EQ(huit.error, "");
        EXPECT_LE(ecartMax(seize, huit), 1);

        // The export's 16-bit picture holds the render's samples exactly.
        PhotoRecord photo;
        // Must be the ISO given to the renders above, since the export takes it from the record.
        photo.iso = 100;
        ExportSettings s;
        s.format = ExportSettings::Tiff;
        s.depth = 16;
        // Has to lead to the same primaries as the sRGB render above, or the exact comparison
        // would fail.
        s.profile = 0;
        QString message;
        const QImage image =
            detail::renderToOutputImage(photo, s, *source, p, nullptr, &message, nullptr, nullptr, nullptr);
        ASSERT_FALSE(image.isNull()) << message.toStdString();
        ASSERT_EQ(image.format(), QImage::Format_RGBX64);
        ASSERT_EQ(image.width(), seize.width);
        // Counted and checked once at the end: 3000 x 2000 x 3 is 18 million samples, and a report
        // for each would bury the result.
        std::size_t differents = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* l = reinterpret_cast<const uint16_t*>(image.constScanLine(y));
            // The render is packed with 3 samples per pixel and the picture has 4, so each side
            // steps through the row at its own width. The multiplication is done in size_t.
            const uint16_t* attendu = seize.samples.data() + std::size_t(y) * std::size_t(seize.width) * 3;
            for (int x = 0; x < image.width(); ++x)
                for (int c = 0; c < 3; ++c) differents += l[4 * x + c] != attendu[3 * x + c];
        }
        // Zero and not a tolerance: the export should only repack the samples, so any difference
        // means that the two paths have parted.
        EXPECT_EQ(differents, 0u);
    }
#endif
}

}  // namespace
}  // namespace vantorel::exporter
