// The AI steps on the output picture with a fake model runner: the pass
// sequences and limits of the upscale, its messages, the picture left as it
// was after every failure, and the blend of the output denoise.

#include "export/output_ai.h"

#include <gtest/gtest.h>

#include <QColorSpace>

#include <cmath>

#include "export/output_size.h"
#include "tests/export/output_stages_support.h"
#include "tests/ai/presence_executeur.h"

namespace vantorel::exporter::detail {
namespace {

using testexport::ModelesFactices;

// A single static store shared by the tests, so the returned reference outlives each call. Its
// folder is made up: which models count as installed is decided in each test by the fake's
// `installes`.
const ai::ModelStore& magasin() {
    static const ai::ModelStore m("/magasin-factice");
    return m;
}

// A small picture with a different colour on every pixel.
QImage motif(int w, int h, QImage::Format format = QImage::Format_RGB888) {
    // Drawn in 8 bits whatever `format` asks for, so a 16-bit picture carries the same values as
    // its 8-bit twin and the two can be compared. The factors 37 and 53 are odd, so red differs
    // for each x below 256 and green for each y. Pixel (2, 3) is red 74, green 159, blue 53.
    QImage im(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) im.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y * 7 + 11) % 256));
    // Display P3 rather than the usual sRGB: a step that drops the profile or resets it to sRGB
    // then shows up in the colour space checks.
    im.setColorSpace(QColorSpace::DisplayP3);
    return im.convertToFormat(format);
}

// Pins which models run, in which order and on what input size. The fake records each call, so the
// plan of passes can be read back from `appels` without any real model.
TEST(OutputUpscale, PassSequencesByFactorAndInstalledModels) {
    struct Case {
        const char* what;
        int facteur;
        std::vector<ai::ModelId> installes;
        std::vector<ModelesFactices::Appel> passes;  // expected model calls
    };
    // Model 1 doubles and model 2 multiplies by four; the sizes are those a pass receives, not
    // those it gives. For x6 with both: 100 x 80 becomes 400 x 320, is reduced to 300 x 240, and
    // the last x2 pass gives 600 x 480. With model 1 alone, two x2 passes reach the same 400 x 320
    // first.
    const std::vector<Case> cases = {
        {"x2", 2, {1, 2}, {{1, 100, 80}}},
        {"x4 with the x4 model: one pass", 4, {1, 2}, {{2, 100, 80}}},
        {"x4 with only the x2 model: two passes", 4, {1}, {{1, 100, 80}, {1, 200, 160}}},
        {"x4 with only the x4 model", 4, {2}, {{2, 100, 80}}},
        {"x6 with the x4 model: x4, down to x3, x2", 6, {1, 2}, {{2, 100, 80}, {1, 300, 240}}},
        {"x6 without it: x2, x2, down to x3, x2", 6, {1}, {{1, 100, 80}, {1, 200, 160}, {1, 300, 240}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelesFactices modeles;
        modeles.installes = c.installes;
        // Declared after `modeles`, so it is destroyed before the fake it refers to. Keep this
        // order in new tests.
        ModelesFactices::Installe installe(modeles);
        QImage image = motif(100, 80);
        QString message;
        ASSERT_TRUE(agrandirParApprentissage(image, c.facteur, magasin(), &message, nullptr))
            << message.toStdString();
        EXPECT_EQ(image.size(), QSize(100 * c.facteur, 80 * c.facteur));
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // Must stop the test here: the loop below indexes `appels` with the expected count and
        // would read past its end if a pass were absent.
        ASSERT_EQ(modeles.appels.size(), c.passes.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(modeles.appels[i].modele, c.passes[i].modele) << i;
            EXPECT_EQ(modeles.appels[i].largeur, c.passes[i].largeur) << i;
            EXPECT_EQ(modeles.appels[i].hauteur, c.passes[i].hauteur) << i;
        }
    }
}

// The fake repeats each sample over a 2 x 2 block, so anything else found in the result, such as
// swapped channels, shifted rows or lost rounding, comes from the conversions around the model.
TEST(OutputUpscale, PixelsGoThroughThePlaneUnchanged) {
    ModelesFactices modeles;
    ModelesFactices::Installe installe(modeles);
    const QImage source = motif(7, 5);
    QImage image = source;
    ASSERT_TRUE(agrandirParApprentissage(image, 2, magasin(), nullptr, nullptr));
    // 7 x 5 becomes 14 x 10, and integer division finds the source pixel: (13, 9) comes from (6,
    // 4). The odd width also makes a row of 21 bytes, which QImage pads to 24, so a copy that
    // ignores the padding shifts the rows.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x) ASSERT_EQ(image.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;

    // A 16-bit picture comes back in 8 bits, its 8-bit values kept.
    QImage seize = motif(7, 5, QImage::Format_RGBX64);
    // Widening to 16 bits multiplies a value by 257, so going back to 8 is exact: 74 becomes
    // 19018, then 74 again.
    ASSERT_TRUE(agrandirParApprentissage(seize, 2, magasin(), nullptr, nullptr));
    EXPECT_EQ(seize.format(), QImage::Format_RGB888);
    EXPECT_EQ(seize.pixel(13, 9), source.pixel(6, 4));
}

// Each refusal is checked three ways: its exact text, the number of model calls made before it,
// and the picture, which must not keep the result of a pass that succeeded before a later one
// failed.
TEST(OutputUpscale, FailuresLeaveThePictureAsItWas) {
    const QString absent =
        QStringLiteral("Le modele d'agrandissement n'est pas installe. Il se telecharge une fois, depuis les preferences.");
    struct Case {
        const char* what;
        int largeur, hauteur, facteur;
        std::vector<ai::ModelId> installes;
        int echecAuAppel;
        int facteurFaux;  // the x2 model scales by this instead (0: by 2)
        QString message;
        std::size_t appels;
    };
    // `echecAuAppel` is the zero-based call that fails, -1 for none; the failing call is counted
    // too, so 1 gives two calls. The limit applies to the final size: 6000 x 4000 x 16 is 384
    // million pixels. x6 ends with an x2 pass, so the x4 model alone is refused before anything
    // runs.
    const std::vector<Case> cases = {
        {"factor 3", 50, 40, 3, {1, 2}, -1, 0, QStringLiteral("Facteur d'agrandissement inconnu\u00a0: x3."), 0},
        {"factor 8", 50, 40, 8, {1, 2}, -1, 0, QStringLiteral("Facteur d'agrandissement inconnu\u00a0: x8."), 0},
        {"x4 of 6000 x 4000 is 384 Mpx", 6000, 4000, 4, {1, 2}, -1, 0,
         QStringLiteral("L'agrandissement x4 produirait 384 Mpx, au-dela de la limite de 120 Mpx. Rognez davantage, ou "
                        "choisissez un facteur plus petit."),
         0},
        {"x6 of 4000 x 3000 is 432 Mpx", 4000, 3000, 6, {1, 2}, -1, 0,
         QStringLiteral("L'agrandissement x6 produirait 432 Mpx, au-dela de la limite de 120 Mpx. Rognez davantage, ou "
                        "choisissez un facteur plus petit."),
         0},
        // Exactly 120 Mpx passes the limit and stops at the missing models.
        {"x2 of 6000 x 5000 is exactly 120 Mpx", 6000, 5000, 2, {}, -1, 0, absent, 0},
        {"no model", 50, 40, 2, {}, -1, 0, absent, 0},
        {"x2 with only the x4 model", 50, 40, 2, {2}, -1, 0, absent, 0},
        {"x6 with only the x4 model", 50, 40, 6, {2}, -1, 0, absent, 0},
        {"x4 without models", 50, 40, 4, {}, -1, 0, absent, 0},
        {"first of two passes fails", 50, 40, 4, {1}, 0, 0, QStringLiteral("panne du modele"), 1},
        {"second of two passes fails", 50, 40, 4, {1}, 1, 0, QStringLiteral("panne du modele"), 2},
        {"last pass of x6 fails", 50, 40, 6, {1, 2}, 1, 0, QStringLiteral("panne du modele"), 2},
        {"a model of another scale", 50, 40, 2, {1}, -1, 3,
         QStringLiteral("L'agrandissement a rendu une taille inattendue."), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModelesFactices modeles;
        modeles.installes = c.installes;
        modeles.echecAuAppel = c.echecAuAppel;
        // The hook sees the plane after the fake has doubled it, hence the division by 2: 50 x 40
        // arrives as 100 x 80 and leaves as 150 x 120.
        if (c.facteurFaux != 0)
            modeles.retouche = [&](ai::PlanF32& p) {
                const ai::PlanF32 copie = p;
                p.width = p.width / 2 * c.facteurFaux;
                p.height = p.height / 2 * c.facteurFaux;
                // The samples are resized with the dimensions, three per pixel, so the plane stays
                // consistent and only its size is unexpected.
                p.data.assign(std::size_t(p.width) * p.height * 3, 0.5f);
            };
        ModelesFactices::Installe installe(modeles);
        // Large pictures stay uninitialised: no pass reads them.
        QImage image = c.largeur > 1000 ? QImage(c.largeur, c.hauteur, QImage::Format_RGB888) : motif(c.largeur, c.hauteur);
        // Shares its pixels with `image` until one of them is written to; QImage then detaches, so
        // this copy keeps the former content.
        const QImage avant = image;
        QString message;
        EXPECT_FALSE(agrandirParApprentissage(image, c.facteur, magasin(), &message, nullptr));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(modeles.appels.size(), c.appels);
        EXPECT_EQ(image.size(), avant.size());
        // Only the small pictures are compared by content, since the large ones never had their
        // pixels set.
        if (c.largeur <= 1000) {
            EXPECT_EQ(image, avant);
        }
    }
    // A null picture is a success with nothing to do, even with no fake installed and no place for
    // a message.
    QImage nulle;
    EXPECT_TRUE(agrandirParApprentissage(nulle, 2, magasin(), nullptr, nullptr));
    EXPECT_TRUE(nulle.isNull());
    // Factors 0 and 1 do nothing and succeed, without asking for models.
    for (int f : {0, 1, -4}) {
        ModelesFactices modeles;
        modeles.installes = {};
        ModelesFactices::Installe installe(modeles);
        QImage image = motif(9, 9);
        const QImage avant = image;
        // A negative factor counts as no enlargement, unlike 3 or 8 above, which are refused with
        // a message.
        EXPECT_TRUE(agrandirParApprentissage(image, f, magasin(), nullptr, nullptr)) << f;
        EXPECT_EQ(image, avant);
        EXPECT_TRUE(modeles.appels.empty());
    }
}

// Calls a single pass directly. Its message names the model that is absent, where the whole
// upscale gives one general text for any absent model.
TEST(OutputUpscale, OnePassReportsTheRunnersMessage) {
    ModelesFactices modeles;
    modeles.installes = {ai::kModeleAgrandissement2x};
    ModelesFactices::Installe installe(modeles);
    QImage image = motif(6, 4);
    const QImage avant = image;
    QString message;
    EXPECT_FALSE(passeAgrandissement(image, ai::kModeleAgrandissement4x, magasin(), &message, nullptr));
    EXPECT_EQ(message.toStdString(), "le modele « Agrandissement 4x » n'est pas installe. Il se telecharge une fois, "
                                     "depuis les preferences.");
    EXPECT_EQ(image, avant);
    // Takes the fake away while `installe` still lives, so it has to come after the checks that
    // need it. From here even the x2 model, listed in `installes`, is reported as not installed.
    arl_test::installerExecuteurEtPresence(nullptr);  // no runtime: every pass ends with the store's message
    EXPECT_FALSE(passeAgrandissement(image, ai::kModeleAgrandissement2x, magasin(), &message, nullptr));
    EXPECT_EQ(message.toStdString(), "le modele « Agrandissement 2x » n'est pas installe. Il se telecharge une fois, "
                                     "depuis les preferences.");
}

// The fake answers 0.8 for every sample, so the blend can be computed by hand: red 74 at strength
// 50 gives halfway between 74 and 204, that is 139.
TEST(OutputDenoise, BlendAtItsStrength) {
    ModelesFactices modeles;
    modeles.valeurDebruitee = 0.8f;
    ModelesFactices::Installe installe(modeles);
    const QImage source = motif(6, 5);
    for (double force : {0.0, 50.0, 100.0, 150.0, -10.0}) {
        SCOPED_TRACE(force);
        // One fake serves all the strengths; without this the calls of the previous round would be
        // counted again.
        modeles.appels.clear();
        engine::DevelopParams::Detail d;
        d.neuralNoise = true;
        d.neuralStrength = force;
        QImage image = source;
        ASSERT_TRUE(debruitageIaSurImageDeSortie(image, d, nullptr, nullptr));
        if (force <= 0) {
            EXPECT_TRUE(modeles.appels.empty());  // nothing runs
            EXPECT_EQ(image, source);
            continue;
        }
        ASSERT_EQ(modeles.appels.size(), 1u);
        EXPECT_EQ(modeles.appels[0].modele, ai::kModeleDebruitage);
        // Strengths above 100 are held at 100, so 150 gives the model's value alone, 204 in 8
        // bits.
        const float s = float(std::min(force, 100.0) / 100.0);
        EXPECT_EQ(image.format(), QImage::Format_RGB888);
        EXPECT_EQ(image.colorSpace(), source.colorSpace());
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) {
                const int a = qRed(source.pixel(x, y));
                // Computed in float on purpose: red 37 at strength 50 falls on 120.5, where the
                // last bit decides between 120 and 121.
                const float attendu = float(a) / 255.0f + s * (0.8f - float(a) / 255.0f);
                EXPECT_EQ(qRed(image.pixel(x, y)), int(std::roundf(attendu * 255.0f))) << x << "," << y;
            }
    }
    // Off: nothing runs.
    engine::DevelopParams::Detail off;
    off.neuralNoise = false;
    QImage image = source;
    modeles.appels.clear();
    EXPECT_TRUE(debruitageIaSurImageDeSortie(image, off, nullptr, nullptr));
    EXPECT_TRUE(modeles.appels.empty());
}

TEST(OutputDenoise, SixteenBitsStayInSixteenBits) {
    ModelesFactices modeles;
    modeles.valeurDebruitee = 0.25f;
    // Not finite model samples keep the picture's.
    modeles.retouche = [](ai::PlanF32& p) { p.data[0] = std::nanf(""); };
    ModelesFactices::Installe installe(modeles);
    QImage image(3, 2, QImage::Format_RGBA64);
    image.fill(QColor::fromRgba64(40000, 20000, 10000, 65535));
    engine::DevelopParams::Detail d;
    d.neuralNoise = true;
    d.neuralStrength = 50;
    ASSERT_TRUE(debruitageIaSurImageDeSortie(image, d, nullptr, nullptr));
    EXPECT_EQ(image.format(), QImage::Format_RGBX64);
    // Four 16-bit values per pixel: index 3 is the alpha of the first pixel and index 4 + 1 the
    // green of the second.
    const auto* p = reinterpret_cast<const quint16*>(image.constScanLine(0));
    EXPECT_EQ(p[3], 65535);  // alpha
    // Halfway between 20000 and 16383.75 is 18191.875, stored as 18192. A detour through 8 bits
    // could only give multiples of 257, such as 17990 or 18247, so this value proves the full
    // depth was kept.
    EXPECT_EQ(p[4 + 1], quint16(std::roundf((20000.0f / 65535.0f + 0.5f * (0.25f - 20000.0f / 65535.0f)) * 65535.0f)));
    // `data[0]`, made NaN by the hook, is the red of the first pixel; its neighbours are blended
    // as usual.
    EXPECT_EQ(p[0], 40000);  // NaN from the model: the sample is kept
}

TEST(OutputDenoise, FailuresLeaveThePictureAsItWas) {
    engine::DevelopParams::Detail d;
    d.neuralNoise = true;
    d.neuralStrength = 60;
    const QImage source = motif(6, 5);
    {
        ModelesFactices modeles;
        modeles.echecAuAppel = 0;
        ModelesFactices::Installe installe(modeles);
        QImage image = source;
        QString message;
        EXPECT_FALSE(debruitageIaSurImageDeSortie(image, d, &message, nullptr));
        EXPECT_EQ(message, QStringLiteral("panne du modele"));
        EXPECT_EQ(image, source);
    }
    {
        ModelesFactices modeles;
        // 6 x 5 comes back as 5 x 5 with its 75 samples, so the buffer agrees with its size and
        // only the change of dimensions is left to detect.
        modeles.retouche = [](ai::PlanF32& p) {
            p.width -= 1;
            p.data.resize(std::size_t(p.width) * p.height * 3);
        };
        ModelesFactices::Installe installe(modeles);
        QImage image = source;
        QString message;
        EXPECT_FALSE(debruitageIaSurImageDeSortie(image, d, &message, nullptr));
        EXPECT_EQ(message, QStringLiteral("Le débruitage a changé les dimensions de l'image."));
        EXPECT_EQ(image, source);
    }
    {
        // No runtime: the store's not-installed message.
        QImage image = source;
        // Relies on the guards of the two blocks above having ended with their scope; a fake still
        // installed here would run the denoise instead.
        QString message;
        EXPECT_FALSE(debruitageIaSurImageDeSortie(image, d, &message, nullptr));
        EXPECT_EQ(message.toStdString(), "le modele « Debruitage RGB (NAFNet) » n'est pas installe. Il se telecharge "
                                         "une fois, depuis les preferences.");
        EXPECT_EQ(image, source);
    }
}

// Starts from settings for which the answer is yes, then changes one thing per case, so each
// refusal can only come from that change.
TEST(OutputDenoise, MovedToTheOutputOnlyWhenEverythingHolds) {
    ModelesFactices modeles;
    ModelesFactices::Installe installe(modeles);
    ExportSettings base;
    base.ordreDebruitageIA = 1;
    base.resizeMode = 1;
    base.resizeEdge = 2000;
    engine::DevelopParams p;
    p.detail.neuralNoise = true;
    p.detail.neuralStrength = 40;
    EXPECT_TRUE(secondOrdreSApplique(6000, 4000, base, p));
    struct Case {
        const char* what;
        std::function<void(ExportSettings&, engine::DevelopParams&)> change;
    };
    // An edge of 8000 is larger than the 6000 of the source, and exports are not enlarged this
    // way, so no reduction is left to denoise after.
    const Case cases[] = {
        {"denoise in the render", [](ExportSettings& s, engine::DevelopParams&) { s.ordreDebruitageIA = 0; }},
        {"denoise off", [](ExportSettings&, engine::DevelopParams& q) { q.detail.neuralNoise = false; }},
        {"strength 0", [](ExportSettings&, engine::DevelopParams& q) { q.detail.neuralStrength = 0; }},
        {"an AI upscale", [](ExportSettings& s, engine::DevelopParams&) { s.agrandissementIA = 1; }},
        {"no reduction", [](ExportSettings& s, engine::DevelopParams&) { s.resizeEdge = 8000; }},
        {"full size", [](ExportSettings& s, engine::DevelopParams&) { s.resizeMode = 0; }},
    };
    for (const Case& c : cases) {
        // Fresh copies for each case, otherwise the changes would pile up and hide which one
        // caused the refusal.
        ExportSettings s = base;
        engine::DevelopParams q = p;
        c.change(s, q);
        EXPECT_FALSE(secondOrdreSApplique(6000, 4000, s, q)) << c.what;
    }
    // Done last, because the installed fake is changed in place and the cases above need its
    // models.
    modeles.installes = {};
    EXPECT_FALSE(secondOrdreSApplique(6000, 4000, base, p)) << "model not installed";
}

TEST(ExportTargetSize, ModesAndRounding) {
    struct Case {
        const char* what;
        int w, h;
        int mode, edge, width, height;
        double mpx;
        int longEdge;
        bool resize;
        int nw, nh;
    };
    // Modes 1 to 6 are long edge, short edge, width, height, box and megapixels. The box takes the
    // tighter ratio: 3000 x 2000 into 1000 x 1000 is a third, and 666.67 rounds to 667. For 12 Mpx
    // from 24 the ratio is the square root of one half, giving 4243 x 2828. A height of 10 reduced
    // a hundredfold is 0.1, raised to 1; 3 halved is 1.5, rounded to 2.
    const Case cases[] = {
        {"long edge 3000", 6000, 4000, 1, 3000, 0, 0, 0, 0, true, 3000, 2000},
        {"long edge equal", 6000, 4000, 1, 6000, 0, 0, 0, 0, false, 0, 0},
        {"never enlarges", 6000, 4000, 1, 8000, 0, 0, 0, 0, false, 0, 0},
        {"older long edge", 6000, 4000, 0, 0, 0, 0, 0, 2048, true, 2048, 1365},
        {"mode 0 without it", 6000, 4000, 0, 3000, 0, 0, 0, 0, false, 0, 0},
        {"short edge", 6000, 4000, 2, 1000, 0, 0, 0, 0, true, 1500, 1000},
        {"width", 3000, 2000, 3, 0, 1500, 0, 0, 0, true, 1500, 1000},
        {"height", 3000, 2000, 4, 0, 0, 500, 0, 0, true, 750, 500},
        {"box", 3000, 2000, 5, 0, 1000, 1000, 0, 0, true, 1000, 667},
        {"box needs both", 3000, 2000, 5, 0, 1000, 0, 0, 0, false, 0, 0},
        {"12 Mpx", 6000, 4000, 6, 0, 0, 0, 12, 0, true, 4243, 2828},
        {"30 Mpx", 6000, 4000, 6, 0, 0, 0, 30, 0, false, 0, 0},
        {"0 Mpx", 6000, 4000, 6, 0, 0, 0, 0, 0, false, 0, 0},
        {"edge 0", 6000, 4000, 1, 0, 0, 0, 0, 0, false, 0, 0},
        {"unknown mode", 6000, 4000, 7, 3000, 3000, 3000, 12, 0, false, 0, 0},
        {"a side rounds to 0", 10000, 10, 1, 100, 0, 0, 0, 0, true, 100, 1},
        {"half rounds away from zero", 1000, 3, 1, 500, 0, 0, 0, 0, true, 500, 2},
        {"empty source", 0, 4000, 1, 100, 0, 0, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExportSettings s;
        s.resizeMode = c.mode;
        s.resizeEdge = c.edge;
        s.resizeWidth = c.width;
        s.resizeHeight = c.height;
        s.maxMegaPixels = c.mpx;
        s.longEdge = c.longEdge;
        // No real size is negative, so -7 still there afterwards shows that a refusal leaves the
        // outputs untouched.
        int nw = -7, nh = -7;
        EXPECT_EQ(tailleCibleExport(c.w, c.h, s, nw, nh), c.resize);
        if (c.resize) {
            EXPECT_EQ(nw, c.nw);
            EXPECT_EQ(nh, c.nh);
        } else {
            EXPECT_EQ(nw, -7);
            EXPECT_EQ(nh, -7);
        }
    }
}

}  // namespace
}  // namespace vantorel::exporter::detail
