// The pickers' samplers, the white-balance eyedropper, the Kelvin field and
// the temperature anchor.

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <cmath>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/ops/camera/wb_anchors.h"
#include "engine/ops/geometry/flat_field.h"
#include "engine/ops/stage_descriptor.h"
#include "engine/render/balance_par_rendu.h"
#include "engine/render/pipeline.h"
#include "engine/render/stages.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/pipettes/echantillonnage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/balance_blancs/outil_balance_blancs.h"

namespace vantorel {
namespace {


using arl_dev::base;

TEST(Echantillonneurs, TheBoxRepeatsTheEdgesAndEmptyImagesAreRefused) {
    QImage affichee(10, 10, QImage::Format_RGB888);  // converted on the way
    affichee.fill(Qt::black);
    affichee.setPixelColor(0, 0, QColor(250, 100, 25));
    double r = 0, g = 0, b = 0;
    ASSERT_TRUE(echantillonnerImageAffichee(affichee, 0.0, 0.0, &r, &g, &b));
    EXPECT_DOUBLE_EQ(r, 250 * 9 / 25.0);  // the corner counts nine times
    EXPECT_DOUBLE_EQ(g, 100 * 9 / 25.0);
    EXPECT_DOUBLE_EQ(b, 25 * 9 / 25.0);
    ASSERT_TRUE(echantillonnerImageAffichee(affichee, 0.99, 0.99, &r, &g, &b));
    EXPECT_DOUBLE_EQ(r, 0.0);
    EXPECT_FALSE(echantillonnerImageAffichee(QImage(), 0.5, 0.5, &r, &g, &b));

    auto source = base(10, 10, {0, 0, 0}, {0, 0, 0}, 0);
    source->pixels[0] = 65535;
    const engine::DevelopParams neutres;
    double rgb[3];
    ASSERT_TRUE(echantillonnerSource(*source, neutres, 0.0, 0.0, false, rgb));
    EXPECT_DOUBLE_EQ(rgb[0], 9 / 25.0);
    EXPECT_DOUBLE_EQ(rgb[1], 0.0);
    EXPECT_FALSE(echantillonnerSource(ImageBuffer(), neutres, 0.5, 0.5, false, rgb));
}

TEST(Echantillonneurs, SourceSamplesCarryTheFlatFieldAndTheNegativeOnlyWhenAsked) {
    auto source = base(20, 20, {20000, 20000, 20000}, {20000, 20000, 20000}, 0);
    engine::DevelopParams p;
    p.lcc.coefR = {1.2, 0.3, 0.1, 0.2, 0, 0, 0, 0, 0};
    p.lcc.coefG = {1, 0, 0, 0, 0, 0, 0, 0, 0};  // a flat field of 1: unchanged
    p.lcc.coefB = p.lcc.coefG;
    double rgb[3];
    ASSERT_TRUE(echantillonnerSource(*source, p, 0.3, 0.6, false, rgb));
    const double gain = engine::ops::lccGain(p.lcc.coefR, 0.3, 0.6);
    ASSERT_NE(gain, 1.0);
    EXPECT_NEAR(rgb[0], 20000 / 65535.0 * gain, 1e-12);
    EXPECT_NEAR(rgb[1], 20000 / 65535.0, 1e-12);

    // A negative without a film base, or not asked for, leaves the values.
    p = engine::DevelopParams();
    p.negative.mode = 1;
    ASSERT_TRUE(echantillonnerSource(*source, p, 0.5, 0.5, true, rgb));
    EXPECT_NEAR(rgb[0], 20000 / 65535.0, 1e-12);
    p.negative.baseR = p.negative.baseG = p.negative.baseB = 0.6;
    ASSERT_TRUE(echantillonnerSource(*source, p, 0.5, 0.5, false, rgb));
    EXPECT_NEAR(rgb[0], 20000 / 65535.0, 1e-12);
    ASSERT_TRUE(echantillonnerSource(*source, p, 0.5, 0.5, true, rgb));
    EXPECT_GT(std::fabs(rgb[0] - 20000 / 65535.0), 1e-3);
}

TEST(Echantillonneurs, TheImageAnchorTakesOnlyUsablePixels) {
    // Grey (neutral) pixels with clipped and black ones left out.
    auto b = base(100, 10, {65535, 65535, 65535}, {30000, 30000, 30000}, 50);
    const engine::wb::TemperatureAnchor a = ancreDepuisImage(*b);
    const engine::wb::TemperatureAnchor gris = engine::wb::anchorFromNeutralMeans(0.5, 0.5, 0.5, false);
    ASSERT_TRUE(a.valid);
    EXPECT_TRUE(a.estimated);
    EXPECT_NEAR(a.kelvins, gris.kelvins, 1e-6);
    EXPECT_FALSE(ancreDepuisImage(*base(100, 10, {0, 0, 0}, {600, 600, 600}, 50)).valid);
    // Fewer than one pixel in a hundred: no anchor.
    auto rare = base(100, 100, {0, 0, 0}, {0, 0, 0}, 0);
    for (int i = 0; i < 99 * 3; ++i) rare->pixels[size_t(i)] = 30000;
    EXPECT_FALSE(ancreDepuisImage(*rare).valid);
    for (int k = 0; k < 3; ++k) rare->pixels[99 * 3 + k] = 30000;
    EXPECT_TRUE(ancreDepuisImage(*rare).valid);
}

TEST(Echantillonneurs, TheAutomaticBalanceOfTheBaseNeutralisesItsCast) {
    EXPECT_FALSE(balanceAutomatique(ImageBuffer()).found);
    const engine::ops::WhiteBalanceSliders gris = balanceAutomatique(*base(40, 30, {20000, 20000, 20000}, {}, 40));
    ASSERT_TRUE(gris.found);
    EXPECT_NEAR(gris.temperature, 0, 0.5);
    EXPECT_NEAR(gris.tint, 0, 0.5);
    const auto chaud = balanceAutomatique(*base(40, 30, {26000, 20000, 14000}, {}, 40));
    const auto froid = balanceAutomatique(*base(40, 30, {14000, 20000, 26000}, {}, 40));
    ASSERT_TRUE(chaud.found && froid.found);
    EXPECT_GT(std::fabs(chaud.temperature), 5);
    EXPECT_LT(chaud.temperature * froid.temperature, 0) << "opposite casts, opposite corrections";
}

using BalanceTest = arl_dev::VuePipettesTest;

// The base is warm on its left half and neutral grey on its right half: a
// pick gives the grey's answer (that of a base grey all over) only where the
// click lands on the right half of the base, whatever the geometry between
// them.
TEST_F(BalanceTest, TheEyedropperReadsTheBaseUnderTheClickThroughTheGeometry) {
    struct Cas {
        const char* nom;
        engine::DevelopParams::Geometry g;
        std::vector<QPointF> points;
        int neutres;  // how many of the points land on grey
    };
    engine::DevelopParams::Geometry aucune;
    engine::DevelopParams::Geometry rognee;
    rognee.cropLeft = 0.5;  // only the grey half shows
    engine::DevelopParams::Geometry miroir;
    miroir.flipH = true;
    engine::DevelopParams::Geometry quart;
    quart.quarterTurns = 1;
    engine::DevelopParams::Geometry troisQuarts;
    troisQuarts.quarterTurns = 3;
    const std::vector<QPointF> hautBas{{0.5, 0.2}, {0.5, 0.8}};
    const Cas cas[] = {
        {"aucune", aucune, {{0.8, 0.5}}, 1},
        {"aucune, gauche", aucune, {{0.2, 0.5}}, 0},
        {"rognée", rognee, {{0.2, 0.5}}, 1},
        {"miroir", miroir, {{0.2, 0.5}}, 1},
        {"quart", quart, hautBas, 1},
        {"trois quarts", troisQuarts, hautBas, 1},
    };
    poser(base(60, 40, {30000, 30000, 30000}, {30000, 30000, 30000}, 0), aucune);
    vue->outil<OutilBalanceBlancs>().pipetteA(ecran(0.5, 0.5));
    const double tGris = vue->session().params().temperature;
    const double uGris = vue->session().params().tint;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        poser(base(60, 40, {40000, 20000, 10000}, {30000, 30000, 30000}, 30), k.g);
        int neutres = 0;
        for (const QPointF& q : k.points) {
            vue->session().params().temperature = 99;
            vue->session().params().tint = 99;
            const size_t avant = historique();
            vue->outil<OutilBalanceBlancs>().pipetteA(ecran(q.x(), q.y()));
            EXPECT_EQ(historique(), avant + 1);
            ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
            EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Balance des blancs");
            EXPECT_TRUE(vue->session().balanceMesureeAuCommit());
            const double t = vue->session().params().temperature;
            const double u = vue->session().params().tint;
            if (std::fabs(t - tGris) < 1e-9 && std::fabs(u - uGris) < 1e-9) ++neutres;
        }
        EXPECT_EQ(neutres, k.neutres);
    }
}

TEST_F(BalanceTest, BlackClippedOrOutsidePicksChangeNothing) {
    const std::array<uint16_t, 3> noir{0, 30000, 30000};
    const std::array<uint16_t, 3> ecrete{65535, 65000, 65100};
    for (const auto& pixel : {noir, ecrete}) {
        poser(base(60, 40, pixel, pixel, 0), {});
        vue->scheduler().messageRendu().clear();
        const size_t avant = historique();
        vue->outil<OutilBalanceBlancs>().pipetteA(ecran(0.5, 0.5));
        EXPECT_EQ(vue->scheduler().messageRendu(),
                  QStringLiteral("Zone illisible pour la balance des blancs (noire ou écrêtée\u00a0?)"));
        EXPECT_EQ(historique(), avant);
        EXPECT_DOUBLE_EQ(vue->session().params().temperature, 0.0);
    }
    poser(base(60, 40, {30000, 30000, 30000}, {30000, 30000, 30000}, 0), {});
    const size_t avant = historique();
    vue->outil<OutilBalanceBlancs>().pipetteA(ecran(1.2, 0.5));
    vue->outil<OutilBalanceBlancs>().pipetteA(ecran(0.5, -0.1));
    vue->scheduler().base().reset();
    vue->outil<OutilBalanceBlancs>().pipetteA(ecran(0.5, 0.5));
    EXPECT_EQ(historique(), avant);
}

TEST_F(BalanceTest, KelvinEntryCommitsTheRoundedSliderValueOnce) {
    const size_t avant = historique();
    vue->outil<OutilBalanceBlancs>().appliquerKelvins(6000);  // no anchor yet
    EXPECT_EQ(historique(), avant);
    vue->outil<OutilBalanceBlancs>().prendreAncre({5000, false, true});
    vue->outil<OutilBalanceBlancs>().majKelvins();  // the field answers once the anchor is shown
    vue->outil<OutilBalanceBlancs>().appliquerKelvins(6000);
    EXPECT_DOUBLE_EQ(vue->session().params().temperature, 37.0);
    EXPECT_EQ(historique(), avant + 1);
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue->session()));
    EXPECT_EQ(c->developHistory(r.id, 1).front().label, "Balance des blancs");
    vue->outil<OutilBalanceBlancs>().appliquerKelvins(6010);  // still 37
    EXPECT_EQ(historique(), avant + 1);
    vue->outil<OutilBalanceBlancs>().appliquerKelvins(5000);
    EXPECT_DOUBLE_EQ(vue->session().params().temperature, 0.0);
    EXPECT_EQ(historique(), avant + 2);
}

TEST_F(BalanceTest, TheAnchorIsEstimatedInTheBackgroundAndDroppedAfterAPhotoSwitch) {
    poser(base(60, 40, {30000, 30000, 30000}, {30000, 30000, 30000}, 0), {});
    QSignalSpy pret(&vue->outil<OutilBalanceBlancs>(), &OutilBalanceBlancs::ancrePrete);
    vue->outil<OutilBalanceBlancs>().lancerPourPhotoOuverte();
    ASSERT_TRUE(pret.wait(10000));
    EXPECT_TRUE(vue->outil<OutilBalanceBlancs>().ancre().valid);
    EXPECT_TRUE(vue->outil<OutilBalanceBlancs>().ancre().estimated);
    EXPECT_NEAR(vue->outil<OutilBalanceBlancs>().ancre().kelvins,
                engine::wb::anchorFromNeutralMeans(30000 / 65535.0, 30000 / 65535.0, 30000 / 65535.0, false).kelvins,
                1e-6);

    // An all-black image without camera data gives no anchor.
    poser(base(60, 40, {0, 0, 0}, {0, 0, 0}, 0), {});
    vue->outil<OutilBalanceBlancs>().lancerPourPhotoOuverte();
    ASSERT_TRUE(pret.wait(10000));
    EXPECT_FALSE(vue->outil<OutilBalanceBlancs>().ancre().valid);

    // A result for a photo no longer open is dropped.
    const quint64 ancienne = vue->session().photoGen();
    vue->setPhoto(photo(*c, dossier.file("autre.dng")));
    vue->outil<OutilBalanceBlancs>().recevoir({5000, false, true}, ancienne);
    EXPECT_FALSE(vue->outil<OutilBalanceBlancs>().ancre().valid);
    EXPECT_EQ(pret.count(), 2);
}

// The colour chart as the view renders it, through its camera-matched
// rendering and its default look. The eyedropper on the chart's grey patch
// reads the base there and inverts the white balance where it acts: the
// patch is then exactly grey out of the white balance and stays grey
// through the camera-matched rendering, whatever the exposure; the look's
// creative toning after it is the photographer's and is not undone.
class BalanceCharte : public arl_dev::DevTest {
protected:
    static constexpr double kGrisEssai[3] = {0.2, 0.18, 0.15};
    static QPointF ecran(const DevelopView& vue, QPointF q) {
        const std::array<double, 4> o = vue.zoom().imagePointAtDev(QPointF(0, 0));
        const std::array<double, 4> u = vue.zoom().imagePointAtDev(QPointF(1, 1));
        return QPointF((q.x() - o[0]) / (u[0] - o[0]), (q.y() - o[1]) / (u[1] - o[1]));
    }
    static bool rendu(DevelopView& vue) {
        return arl_dev::attendre(
            [&] { return vue.scheduler().revisions().affichee >= vue.scheduler().revisions().demandee; }, 60000);
    }
    // The base colour rgb as the render's stages [0, fin) leave it with
    // `params`: its red and blue log ratios to green.
    static std::array<double, 2> apres(const double rgb[3], ImageBuffer::ColorState etat,
                                       const engine::DevelopParams& params, engine::Etage fin) {
        engine::ImageF32 patch = engine::ImageF32::sansZeros(2, 2);
        for (std::size_t i = 0; i < patch.data.size(); i += 3)
            for (int k = 0; k < 3; ++k) patch.data[i + std::size_t(k)] = float(rgb[k]);
        engine::finishFloatBase(patch, etat, params);
        engine::ContexteRendu contexte;
        std::string erreur;
        EXPECT_TRUE(engine::contexteEtages(params, engine::PrimairesSortie::Srgb, nullptr, contexte, &erreur)) << erreur;
        const engine::SectionGpu cpu{.ouvrir = false};
        EXPECT_TRUE(engine::runStages(patch, {.contexte = contexte, .firstStage = 0, .endStage = int(fin), .section = &cpu},
                                      &erreur))
            << erreur;
        return {std::log(patch.data[0] / patch.data[1]), std::log(patch.data[2] / patch.data[1])};
    }
};

TEST_F(BalanceCharte, TheGreyPatchIsGreyWhereTheBalanceActsAndThroughTheCameraRendering) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    auto c = catalogue();
    const PhotoRecord r = photo(*c, colorchart);
    DevelopView vue;
    vue.resize(1400, 1000);
    vue.show();
    vue.setCatalog(c);
    vue.setPhoto(r);
    ASSERT_TRUE(arl_dev::attendre([&] { return !vue.scheduler().image().isNull() && vue.scheduler().base(); }, 60000));
    ASSERT_TRUE(rendu(vue));
    const ImageBuffer& base = *vue.scheduler().base();
    ASSERT_TRUE(engine::ops::traitsVersion(vue.effectiveRenderParams().renderVersion).boitier)
        << "the chart renders with its camera-matched rendering";
    const QPointF gris(0.469, 0.804);  // neutral 8 of the classic chart
    double rgb[3];
    ASSERT_TRUE(moyenneBoite(base, gris.x(), gris.y(), rgb));
    {
        const std::array<double, 2> e = apres(rgb, base.colorState, vue.effectiveRenderParams(), engine::Etage::Grading);
        EXPECT_GT(std::max(std::fabs(e[0]), std::fabs(e[1])), 0.1) << "the shot's own balance leaves the patch warm";
    }

    double temperature[2], teinte[2];
    const double expositions[2] = {0.0, 1.0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(expositions[i]);
        vue.session().params().exposure = expositions[i];
        vue.session().params().temperature = 0;
        vue.session().params().tint = 0;
        vue.scheduleRender();
        ASSERT_TRUE(rendu(vue));
        vue.outil<OutilBalanceBlancs>().pipetteA(ecran(vue, gris));
        temperature[i] = vue.session().params().temperature;
        teinte[i] = vue.session().params().tint;
        // Grey out of the white balance, and still grey through every stage
        // before the colour grading of the default look.
        for (const engine::Etage fin : {engine::Etage::Optique, engine::Etage::Grading}) {
            const std::array<double, 2> e = apres(rgb, base.colorState, vue.effectiveRenderParams(), fin);
            EXPECT_LT(std::max(std::fabs(e[0]), std::fabs(e[1])), 2e-3) << e[0] << " " << e[1];
        }
    }
    // The exposure acts after the white balance: the same answer.
    EXPECT_NEAR(temperature[1], temperature[0], 1e-9);
    EXPECT_NEAR(teinte[1], teinte[0], 1e-9);

    // Creative toning after the balance leaves the pick alone...
    vue.session().params().colorGrading.global.hue = 40;
    vue.session().params().colorGrading.global.sat = 60;
    vue.session().params().temperature = 0;
    vue.session().params().tint = 0;
    vue.outil<OutilBalanceBlancs>().pipetteA(ecran(vue, gris));
    EXPECT_NEAR(vue.session().params().temperature, temperature[0], 1e-9);
    EXPECT_NEAR(vue.session().params().tint, teinte[0], 1e-9);
    // ...where a search through the whole render would undo it.
    const engine::ops::WhiteBalanceSliders parRendu =
        engine::whiteBalanceThroughRender(rgb, base.colorState, vue.effectiveRenderParams()).sliders;
    EXPECT_GT(std::fabs(parRendu.temperature - temperature[0]) + std::fabs(parRendu.tint - teinte[0]), 5.0);
}

// Without creative toning, the inverse where the balance acts and a search
// of the sliders that make the patch render grey through every per-pixel
// stage give the same sliders: nothing between the white balance and the
// display moves a neutral.
TEST_F(BalanceCharte, WithoutCreativeToningTheInverseIsWhatTheRenderSearchFinds) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    auto c = catalogue();
    const PhotoRecord r = photo(*c, colorchart);
    DevelopView vue;
    vue.setCatalog(c);
    vue.setPhoto(r);
    ASSERT_TRUE(arl_dev::attendre([&] { return vue.scheduler().base() != nullptr; }, 60000));
    const ImageBuffer& base = *vue.scheduler().base();
    // No creative profile (the default one tones greys warm through a
    // colour grading), no grading of its own.
    engine::DevelopParams p = vue.effectiveRenderParams();
    p.profilLookId.clear();
    p.colorGrading = {};
    p.splitToning = {};
    ASSERT_EQ(std::fabs(apres((const double*)kGrisEssai, base.colorState, p, engine::Etage::Nombre)[0] -
                        apres((const double*)kGrisEssai, base.colorState, p, engine::Etage::Grading)[0]),
              0.0);
    struct Cas {
        const char* nom;
        QPointF point;
    };
    const Cas cas[] = {{"blanc", {0.406, 0.804}}, {"gris 8", {0.469, 0.804}}, {"gris 6.5", {0.532, 0.804}}, {"gris 5", {0.595, 0.804}}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        double rgb[3];
        ASSERT_TRUE(moyenneBoite(base, k.point.x(), k.point.y(), rgb));
        const engine::ops::WhiteBalanceSliders inverse = balancePourNeutre(rgb, base.colorState, p);
        const engine::ops::WhiteBalanceSliders cherche = engine::whiteBalanceThroughRender(rgb, base.colorState, p).sliders;
        ASSERT_TRUE(inverse.found);
        ASSERT_TRUE(cherche.found);
        EXPECT_NEAR(inverse.temperature, cherche.temperature, 0.5);
        EXPECT_NEAR(inverse.tint, cherche.tint, 0.5);
    }
}

TEST(BalanceCamera, AColourChartRawTakesItsAnchorFromTheCamera) {
    const std::string chemin = arl_dev::testdata("raw/colorchart.dng");
    if (!QFile::exists(QString::fromStdString(chemin))) GTEST_SKIP() << "no " << chemin;
    const engine::wb::TemperatureAnchor a = OutilBalanceBlancs::calculer(chemin, ImageBuffer());
    ASSERT_TRUE(a.valid);
    EXPECT_FALSE(a.estimated);
    EXPECT_GT(a.kelvins, 2000);
    EXPECT_LT(a.kelvins, 12000);
}

}  // namespace
}  // namespace vantorel
