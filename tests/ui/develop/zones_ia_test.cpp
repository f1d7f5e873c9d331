// The AI zones under the sliders: the tint, sizes, crop and advice text;
// then on a view with a ramp depth map, the depth zones against an
// independent sampling, the overlay's show, hide delay and fade, a
// maintained show, and the measure that disables the landscape sliders.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <optional>

#include "engine/model/depth_map.h"
#include "engine/ops/effects/depth_light.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/tools/paysage/outil_paysage.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/selections_ia/zones_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/shell/widgets/slider_row.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::DevTest;

const QString kNb = QStringLiteral("\u00a0");

// The part of the photo a slider's zone covered when the tool last measured
// it; none for a slider the tool does not measure.
std::optional<double> partMesuree(const OutilSelectionsIA& outil, const SliderRow* curseur) {
    for (const ZoneCurseur& z : outil.zonesCurseurs())
        if (z.curseur.data() == curseur) return z.part;
    return std::nullopt;
}

TEST(ZonesIA, TintIsPremultipliedRedAtMost110) {
    QImage zone(3, 1, QImage::Format_Grayscale8);
    zone.scanLine(0)[0] = 255;
    zone.scanLine(0)[1] = 128;
    zone.scanLine(0)[2] = 0;
    const QImage t = teinterZone(zone);
    ASSERT_EQ(t.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb* p = reinterpret_cast<const QRgb*>(t.constScanLine(0));
    EXPECT_EQ(p[0], qRgba(110, 30, 30, 110));
    EXPECT_EQ(p[1], qRgba(55, 15, 15, 55));
    EXPECT_EQ(p[2], qRgba(0, 0, 0, 0));
    EXPECT_TRUE(teinterZone(QImage()).isNull());
}

TEST(ZonesIA, SizesAdviceAndCrop) {
    struct Cas {
        int w, h, zw, zh;
    };
    for (const Cas& c : {Cas{10000, 1, 512, 2}, Cas{3, 2, 512, 341}, Cas{4000, 6000, 341, 512}, Cas{1, 1, 512, 512}})
        EXPECT_EQ(tailleZonePour(c.w, c.h), QSize(c.zw, c.zh)) << c.w << "x" << c.h;

    struct Avis {
        double part;
        QString pourcent;
    };
    for (const Avis& a : {Avis{0.015, "2" + kNb + "%"}, Avis{0.006, "1" + kNb + "%"},
                          Avis{0.004, "moins de 1" + kNb + "%"}, Avis{0.0, "moins de 1" + kNb + "%"}})
        EXPECT_EQ(texteAvisZone("Ciel", a.part), "Ciel sur " + a.pourcent + " de la photo" + kNb +
                                                     ": effet à peine visible.")
            << a.part;

    QImage image(100, 50, QImage::Format_Grayscale8);
    image.fill(0);
    engine::DevelopParams::Geometry g;
    g.cropLeft = 0.105, g.cropTop = 0.2, g.cropRight = 0.5, g.cropBottom = 0.9;
    EXPECT_EQ(recadrerCommeAffichage(image, g, false).size(), QSize(40, 35));  // x 10, ceil(39.5), ceil(35)
    EXPECT_EQ(recadrerCommeAffichage(image, g, true).size(), image.size()) << "crop mode shows the whole frame";
    for (int i = 0; i < 4; ++i) {
        engine::DevelopParams::Geometry t = g;
        if (i == 0) t.angleDeg = 2;
        if (i == 1) t.flipV = true;
        if (i == 2) t.quarterTurns = 1;
        if (i == 3) t.perspHorz = -5;
        EXPECT_EQ(recadrerCommeAffichage(image, t, false).size(), image.size()) << i;
    }
}

class Zones : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        original = dossier.file("a.dng");
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original);
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(attendre([&] { return !vue->chargement().enCours(); }));
        // The depth, portrait and landscape rows, made after the first frame, are there.
        vue->construction().avancerTout(true);
        arl_dev::poserImageAffichee(*vue, QImage(1500, 1000, QImage::Format_RGB32));
    }
    void TearDown() override { vue.reset(); }

    // depth = row / (H - 1), as the depth tools write it.
    void ecrireRampe(int w, int h) {
        ai::CarteProfondeur m{w, h, {}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) m.valeurs.push_back(float(y) / float(h - 1));
        std::string erreur;
        ASSERT_TRUE(
            ai::ecrireCarteProfondeurPng(vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(), m, &erreur, false))
            << erreur;
    }
    SliderRow* curseur(const char* nom) { return vue->findChild<SliderRow*>(QLatin1String(nom)); }
    OutilSelectionsIA& sel() { return vue->outil<OutilSelectionsIA>(); }
    FonduSuperposition& fondu() { return vue->calques().fonduZone(); }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::string original;
    std::unique_ptr<DevelopView> vue;
};

// A depth zone's measure grid against a bilinear sampling of the map
// written here, through the background weight of the live settings.
TEST_F(Zones, DepthZoneMatchesAnIndependentBilinearSampling) {
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masqueCarteProfondeur(128, 96, [](float, float, float) { return 1.f; }).isNull())
        << "no map yet";
    const int W = 7, H = 5;
    ecrireRampe(W, H);
    engine::DevelopParams::LumiereProfondeur& g = vue->session().params().lumiereProfondeur;
    g.transition = 40;
    g.fondu = 20;
    const QImage z = vue->outil<OutilSelectionsIA>().masqueCarteProfondeur(
        128, 96, [&g](float d, float, float) { return engine::ops::poidsArrierePlan(d, g); });
    ASSERT_EQ(z.size(), QSize(128, 96));
    ASSERT_EQ(z.format(), QImage::Format_Grayscale8);
    int ecartMax = 0, bas = 255, haut = 0;
    for (int y = 0; y < 96; ++y) {
        // The map is a ramp along rows: the bilinear depth is the row mix.
        const double sy = std::clamp((y + 0.5) / 96.0 * H - 0.5, 0.0, double(H - 1));
        const int y0 = int(std::floor(sy)), y1 = std::min(y0 + 1, H - 1);
        const double d = (y0 * (1 - (sy - y0)) + y1 * (sy - y0)) / double(H - 1);
        const int attendu = int(std::lround(std::clamp(double(engine::ops::poidsArrierePlan(float(d), g)), 0.0, 1.0) * 255));
        for (int x = 0; x < 128; ++x) ecartMax = std::max(ecartMax, std::abs(int(z.constScanLine(y)[x]) - attendu));
        bas = std::min(bas, int(z.constScanLine(y)[0]));
        haut = std::max(haut, int(z.constScanLine(y)[0]));
    }
    EXPECT_LE(ecartMax, 1);
    EXPECT_LT(bas, 20) << "the near rows are foreground";
    EXPECT_GT(haut, 235) << "the far rows are background";

    // An unusable map makes every depth zone null.
    std::ofstream(vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString(), std::ios::binary | std::ios::trunc) << "not a png";
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().masqueCarteProfondeur(128, 96, [](float, float, float) { return 1.f; }).isNull());
}

// A lens-blur slider tints its zone: shown, with the 1.4 s delay that a
// release restarts; a hide fades it out and the first paint after the fade
// releases the overlay; the delay's end hides it; a new photo at once.
TEST_F(Zones, SliderShowsItsZoneThenItFades) {
    SliderRow* plan = curseur("flouObjectifPlan");
    ASSERT_NE(plan, nullptr);
    emit plan->valueChanged(30);
    EXPECT_FALSE(sel().zoneVisible()) << "no map, no zone";

    ecrireRampe(6, 4);
    vue->session().params().flouObjectif.pdc = 20;
    emit plan->valueChanged(45);
    ASSERT_TRUE(sel().zoneVisible());
    EXPECT_EQ(sel().texteZone(), "Zone nette");
    const qsizetype declarees = vue->outil<OutilSelectionsIA>().zonesCurseurs().size();
    vue->declarerZonesIA();
    EXPECT_EQ(vue->outil<OutilSelectionsIA>().zonesCurseurs().size(), declarees) << "each slider once";
    const QImage& calque = vue->outil<OutilSelectionsIA>().imageZone();
    EXPECT_EQ(calque.size(), QSize(512, 341)) << "from the 1500 x 1000 display image";
    EXPECT_EQ(calque.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(fondu().cible(), 1.0);
    ASSERT_NE(sel().minuteurZone(), nullptr);
    EXPECT_TRUE(sel().minuteurZone()->isActive());
    EXPECT_TRUE(sel().minuteurZone()->isSingleShot());
    EXPECT_EQ(sel().minuteurZone()->interval(), 1400);
    // The sharp zone is opaque-most around the focus plane, clear far from it.
    int aMin = 255, aMax = 0;
    for (int y = 0; y < calque.height(); y += 8) {
        const int a = qAlpha(calque.pixel(256, y));
        aMin = std::min(aMin, a), aMax = std::max(aMax, a);
    }
    EXPECT_EQ(aMax, 110);
    EXPECT_LT(aMin, 20);

    sel().minuteurZone()->stop();
    emit plan->editingFinished();
    EXPECT_TRUE(sel().minuteurZone()->isActive()) << "a release waits the full delay again";
    vue->outil<OutilSelectionsIA>().retirerZone(false);
    EXPECT_FALSE(sel().zoneVisible());
    EXPECT_FALSE(sel().minuteurZone()->isActive());
    EXPECT_EQ(fondu().cible(), 0.0);
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().imageZone().isNull()) << "kept for the fade-out";
    emit plan->editingFinished();
    EXPECT_FALSE(sel().minuteurZone()->isActive()) << "nothing shown: no delay to restart";

    QImage toile(200, 100, QImage::Format_ARGB32_Premultiplied);
    {
        fondu().poser(0.5);
        QPainter p(&toile);
        vue->peindreZonesIA(p, toile.rect());
    }
    EXPECT_FALSE(vue->outil<OutilSelectionsIA>().imageZone().isNull()) << "still fading";
    {
        fondu().poser(0.0);
        QPainter p(&toile);
        vue->peindreZonesIA(p, toile.rect());
    }
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().imageZone().isNull()) << "released once faded out";

    emit plan->valueChanged(60);
    ASSERT_TRUE(sel().zoneVisible());
    sel().minuteurZone()->start(0);  // the delay runs out
    ASSERT_TRUE(attendre([&] { return !sel().zoneVisible(); }));
    EXPECT_EQ(fondu().cible(), 0.0);

    emit plan->valueChanged(65);
    ASSERT_TRUE(sel().zoneVisible());
    vue->setPhoto(r);
    EXPECT_FALSE(sel().zoneVisible());
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().imageZone().isNull());
    EXPECT_EQ(fondu().valeur(), 0.0);
}

// The fog zone shows at least the fog of density 60: a faint setting looks
// as 60 does, a thicker one follows the setting. The depth planes and the
// lit zone come from the depth light's rows.
TEST_F(Zones, FogAndDepthLightRowsShowTheirZones) {
    ecrireRampe(8, 6);
    SliderRow* densite = curseur("atmosphereDensite");
    ASSERT_NE(densite, nullptr);
    engine::DevelopParams::Atmosphere& a = vue->session().params().atmosphere;
    const auto zone = [&](double d) {
        a.densite = d;
        emit densite->valueChanged(d);
        EXPECT_EQ(sel().texteZone(), "Brouillard");
        return vue->outil<OutilSelectionsIA>().imageZone();
    };
    const QImage faible = zone(10), soixante = zone(60), epais = zone(80);
    ASSERT_FALSE(faible.isNull());
    EXPECT_EQ(faible, soixante);
    EXPECT_NE(epais, soixante);
    EXPECT_GT(qAlpha(epais.pixel(10, epais.height() - 1)), qAlpha(soixante.pixel(10, soixante.height() - 1)))
        << "the far rows are thicker";

    struct Rangee {
        const char* curseur;
        const char* nom;
    };
    for (const Rangee& r : {Rangee{"lumiereAvantPlan", "Avant-plan"}, Rangee{"lumiereTransition", "Arrière-plan"},
                            Rangee{"lumiereChaleur", "Avant-plan"}, Rangee{"lumierePorteeImage", "Zone éclairée"}}) {
        SCOPED_TRACE(r.curseur);
        SliderRow* s = curseur(r.curseur);
        ASSERT_NE(s, nullptr);
        vue->outil<OutilSelectionsIA>().retirerZone(true);
        emit s->valueChanged(s->value());
        ASSERT_TRUE(sel().zoneVisible());
        EXPECT_EQ(sel().texteZone(), r.nom);
    }
    // Near rows are foreground: tinted at the top for "Avant-plan", not at the bottom.
    emit curseur("lumiereAvantPlan")->valueChanged(0.5);
    const QImage& avant = vue->outil<OutilSelectionsIA>().imageZone();
    EXPECT_EQ(qAlpha(avant.pixel(5, 0)), 110);
    EXPECT_EQ(qAlpha(avant.pixel(5, avant.height() - 1)), 0);
}

// A maintained show ignores the delay and the releases; only a hide or a
// new show ends it. In the before view nothing is painted.
TEST_F(Zones, MaintainedZoneStaysUntilHidden) {
    QImage zone(64, 48, QImage::Format_Grayscale8);
    zone.fill(255);
    vue->outil<OutilSelectionsIA>().afficherZone(zone, "Sujet", true);
    ASSERT_TRUE(sel().zoneVisible());
    EXPECT_TRUE(sel().zoneMaintenue());
    EXPECT_FALSE(sel().minuteurZone()->isActive());
    sel().relancerZone();
    EXPECT_FALSE(sel().minuteurZone()->isActive());
    EXPECT_EQ(vue->outil<OutilSelectionsIA>().imageZone().pixel(10, 10), qRgba(110, 30, 30, 110));

    fondu().poser(1.0);
    QImage toile(64, 48, QImage::Format_ARGB32_Premultiplied);
    toile.fill(Qt::transparent);
    {
        QPainter p(&toile);
        vue->peindreZonesIA(p, toile.rect());
    }
    EXPECT_EQ(qAlpha(toile.pixel(32, 24)), 110) << "painted at full fade";

    vue->outil<OutilSelectionsIA>().retirerZone(false);
    EXPECT_FALSE(sel().zoneVisible());
    EXPECT_FALSE(sel().zoneMaintenue());
    EXPECT_EQ(fondu().cible(), 0.0);
    vue->outil<OutilSelectionsIA>().retirerZone(true);
    EXPECT_TRUE(vue->outil<OutilSelectionsIA>().imageZone().isNull());
    EXPECT_EQ(fondu().valeur(), 0.0);
    vue->outil<OutilSelectionsIA>().afficherZone(QImage(), "rien", false);
    EXPECT_FALSE(sel().zoneVisible()) << "a null zone shows nothing";
}

// The sky slider's measure: under 2 % it is disabled with its advice line;
// before an analysis, or above 2 %, it is left as its section set it.
TEST_F(Zones, SmallSkyDisablesItsSliderWithAnAdviceLine) {
    const QList<SliderRow*>& paysage = vue->outil<OutilPaysage>().scene().curseurs;
    ASSERT_GE(paysage.size(), 2);
    SliderRow* ciel = paysage[0];
    ASSERT_EQ(ciel->objectName(), "paysageCiel");
    auto* avis = ciel->parentWidget()->findChild<QLabel*>("paysageCielAvis");
    ASSERT_NE(avis, nullptr);
    auto* l = qobject_cast<QBoxLayout*>(ciel->parentWidget()->layout());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->indexOf(avis), l->indexOf(ciel) + 1);
    vue->outil<OutilSelectionsIA>().majZonesCurseurs();
    EXPECT_EQ(partMesuree(vue->outil<OutilSelectionsIA>(), ciel), -1.0) << "no analysis yet";
    EXPECT_FALSE(partMesuree(vue->outil<OutilSelectionsIA>(), nullptr).has_value());

    engine::DevelopParams::Paysage& p = vue->session().params().paysage;
    struct Cas {
        int pixels;  // of 128 x 96 at 255
        bool petite;
        QString pourcent;
    };
    for (const Cas& k : {Cas{185, true, "2" + kNb + "%"}, Cas{74, true, "1" + kNb + "%"},
                         Cas{49, true, "moins de 1" + kNb + "%"}, Cas{0, true, "moins de 1" + kNb + "%"},
                         Cas{369, false, {}}}) {
        SCOPED_TRACE(k.pixels);
        std::vector<uint8_t> w(128 * 96, 0);
        std::fill(w.begin(), w.begin() + k.pixels, uint8_t(255));
        p.analyse = true;
        p.masqueCiel.width = 128, p.masqueCiel.height = 96;
        p.masqueCiel.weights = k.pixels ? w : std::vector<uint8_t>{};
        ciel->setEnabled(true);
        vue->outil<OutilSelectionsIA>().majZonesCurseurs();
        EXPECT_NEAR(partMesuree(vue->outil<OutilSelectionsIA>(), ciel).value_or(-1), k.pixels / 12288.0, 1e-9);
        EXPECT_EQ(ciel->isEnabled(), !k.petite);
        EXPECT_EQ(avis->isVisibleTo(ciel->parentWidget()), k.petite);
        if (k.petite) {
            EXPECT_EQ(avis->text(), "Ciel sur " + k.pourcent + " de la photo" + kNb + ": effet à peine visible.");
        }
    }
    p.analyse = false;
    ciel->setEnabled(false);
    vue->outil<OutilSelectionsIA>().majZonesCurseurs();
    EXPECT_FALSE(ciel->isEnabled()) << "the measure never enables";
    EXPECT_FALSE(avis->isVisibleTo(ciel->parentWidget()));

    // The section's state update enables its sliders, then the measure
    // disables a small zone's.
    p.analyse = true;
    p.masqueCiel.weights = std::vector<uint8_t>(128 * 96, 1);
    vue->outil<OutilPaysage>().majEtatPaysage();
    EXPECT_FALSE(ciel->isEnabled());
    EXPECT_TRUE(avis->isVisibleTo(ciel->parentWidget()));
    p.analyse = false;
    vue->outil<OutilPaysage>().majEtatPaysage();
    EXPECT_TRUE(ciel->isEnabled());
    EXPECT_FALSE(avis->isVisibleTo(ciel->parentWidget()));

    // The moved slider shows nothing before an analysis.
    ciel->setEnabled(true);
    emit ciel->valueChanged(25);
    EXPECT_FALSE(sel().zoneVisible());
}

}  // namespace
}  // namespace vantorel
