// The haze pipette on a view: the colour taken from the displayed image
// (pure blue, a pale red, a corner's 9 pixels), the fog of the current
// setting removed through a ramp depth map, one history step, and Escape
// armed and not armed. The atmosphere block's checkable button is stood in
// by a button of the same object name.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

#include <cmath>
#include <fstream>

#include "engine/model/depth_map.h"
#include "engine/ops/effects/depth_light.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/tools/selections_ia/outil_selections_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/masques/outil_masques.h"

namespace vantorel {
namespace {

using arl_dev::attendre;
using arl_dev::DevTest;

// Holds a shown view on a one-photo catalogue with the pipette button already checked, that is,
// armed. Tests put their own picture on screen, then either go through the event filter with clic
// and touche or call the colour take directly.
class Pipette : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        original = dossier.file("a.dng");
        // Three bytes are no decodable picture, so what is on screen comes from the image each
        // test sets.
        std::ofstream(original, std::ios::binary) << "raw";
        r = photo(*c, original);
        vue = std::make_unique<DevelopView>();
        vue->setCatalog(c);
        vue->setPhoto(r);
        vue->resize(1400, 900);
        vue->show();
        QCoreApplication::processEvents();
        // Loading must be over before a test sets its image, or a late result could replace it.
        ASSERT_TRUE(attendre([&] { return !vue->chargement().enCours(); }));
        bouton = vue->findChild<QPushButton*>(QStringLiteral("atmospherePipette"));
        // Uses the view's own button when there is one. A created one is a child of the view, so
        // it can be found by its object name and is deleted with the view.
        if (bouton == nullptr) {
            bouton = new QPushButton(vue.get());
            bouton->setObjectName(QStringLiteral("atmospherePipette"));
            bouton->setCheckable(true);
        }
        bouton->setChecked(true);
    }
    // The button goes with the view, so bouton must not be used after this.
    void TearDown() override { vue.reset(); }

    // One flat colour, so the sample is the same wherever the pipette lands.
    void afficher(const QColor& couleur) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(couleur);
        arl_dev::poserImageAffichee(*vue, image);
    }
    // Calls the filter directly, without Qt's event delivery. True means the pipette consumed the
    // key, false that the view may handle it as usual; clic follows the same convention.
    bool touche(int k) {
        QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
        return vue->outil<OutilSelectionsIA>().filtrerEvenementPipetteVoile(&ev);
    }
    bool clic(const QPointF& p) {
        QMouseEvent ev(QEvent::MouseButtonPress, p, vue->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
        return vue->outil<OutilSelectionsIA>().filtrerEvenementPipetteVoile(&ev);
    }
    QPointF centre() { return QRectF(vue->outil<OutilMasques>().afficheMasques()).center(); }
    // A reference to the session's live settings: writing through it sets up the case, and reading
    // it after a take shows the result.
    engine::DevelopParams::Atmosphere& atmo() { return vue->session().params().atmosphere; }
    // Waits for the session's writes to end before reading, otherwise the label could be that of
    // an earlier step. Gives an empty string when the photo has no history.
    std::string derniere() {
        EXPECT_TRUE(arl_dev::ecrituresFaites(vue->session()));
        const auto h = c->developHistory(r.id, 1);
        return h.empty() ? std::string() : h.front().label;
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    std::string original;
    std::unique_ptr<DevelopView> vue;
    QPushButton* bouton = nullptr;
};

TEST_F(Pipette, TakesHueAndSaturationAsOneStep) {
    struct Cas {
        QColor pixel;
        double teinte, saturation;
    };
    // HSV saturation 0.3 (200, 140, 140) gives 50; a grey keeps the hue.
    for (const Cas& k : {Cas{QColor(0, 0, 255), 240, 100}, Cas{QColor(200, 140, 140), 0, 50},
                         Cas{QColor(120, 120, 120), 77, 0}}) {
        SCOPED_TRACE(k.pixel.name().toStdString());
        afficher(k.pixel);
        atmo().teinte = 77;
        // Each take unchecks the button, so every round has to arm it again.
        bouton->setChecked(true);
        ASSERT_TRUE(clic(centre()));
        EXPECT_NEAR(atmo().teinte, k.teinte, 0.05);
        EXPECT_NEAR(atmo().saturation, k.saturation, 0.05);
        EXPECT_FALSE(bouton->isChecked()) << "one take disarms";
        EXPECT_EQ(derniere(), "Atmosphère · couleur prise sur la photo");
    }
    EXPECT_FALSE(clic(centre())) << "disarmed: an ordinary click";
}

// The 9 pixels of a corner: a blue 3 x 3 corner in red gives pure blue.
TEST_F(Pipette, CornerAveragesNinePixels) {
    // Blue covers exactly the 3 x 3 corner, so a sample reaching one pixel further would mix in
    // red and move the hue away from 240.
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) image.setPixelColor(x, y, QColor(0, 0, 255));
    arl_dev::poserImageAffichee(*vue, image);
    vue->outil<OutilSelectionsIA>().prendreCouleurVoile(QPointF(0, 0), nullptr);
    EXPECT_NEAR(atmo().teinte, 240, 0.05);
    EXPECT_NEAR(atmo().saturation, 100, 0.05);
}

// With fog on, the colour is the sample with the fog at that point taken out.
TEST_F(Pipette, FogOfTheSettingIsRemoved) {
    // A map 4 wide and 3 high whose rows hold depths 0, 0.5 and 1 from top to bottom.
    ai::CarteProfondeur m{4, 3, {}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) m.valeurs.push_back(float(y) / 2.f);
    // The map is written where the depth tool expects the photo's map, and the setting's carte
    // names that same path.
    const std::string chemin = vue->outil<OutilProfondeur>().cheminCarteFlouAttendu().toStdString();
    ASSERT_TRUE(ai::ecrireCarteProfondeurPng(chemin, m, nullptr, false));
    engine::DevelopParams::Atmosphere& a = atmo();
    a.densite = 70;
    a.teinte = 30;
    a.saturation = 40;
    a.carte = chemin;
    const QColor vu(150, 170, 200);
    afficher(vu);
    const QPointF photo(0.5, 0.9);  // bottom row: depth 1
    // A copy, because the take overwrites hue and saturation in the live settings that a refers
    // to, while the expected colour needs the fog as it was before.
    const engine::DevelopParams::Atmosphere avant = a;
    // The first point picks the sample on the displayed image, the second the place in the photo
    // where the fog is evaluated. They differ in height: 0.5 falls on the middle row, 0.9 on the
    // bottom one.
    vue->outil<OutilSelectionsIA>().prendreCouleurVoile(QPointF(0.5, 0.5), &photo);

    // The cap at 0.9 keeps the divisor 1 - voile at 0.1 or more.
    const double voile = std::min(double(engine::ops::voileAtmosphere(1.f, 0.9f, avant)), 0.9);
    ASSERT_GT(voile, 0.05) << "the far plane is fogged";
    float K[3];
    engine::ops::couleurVoile(avant.teinte, avant.saturation, K);
    double sans[3];
    // Hides the fixture's catalogue c for the rest of this test.
    const double c[3] = {vu.redF(), vu.greenF(), vu.blueF()};
    for (int i = 0; i < 3; ++i) {
        // Undoes the mix seen = clean * (1 - voile) + K * voile, in linear light (power 2.2). With
        // seen 0.5, voile 0.5 and K 0.6, clean is (0.5 - 0.3) / 0.5 = 0.4.
        const double l = (std::pow(c[i], 2.2) - voile * K[i]) / (1 - voile);
        // Removing the fog can leave the 0 to 1 range. A negative value must become 0 before the
        // root, since pow of a negative base with a fractional exponent is NaN.
        sans[i] = l < 0 ? 0 : std::pow(std::min(l, 1.0), 1 / 2.2);
    }
    const QColor attendu = QColor::fromRgbF(float(sans[0]), float(sans[1]), float(sans[2]));
    EXPECT_NEAR(a.teinte, attendu.hsvHueF() * 360, 0.1);
    EXPECT_NEAR(a.saturation, std::min(attendu.hsvSaturationF() / 0.6 * 100, 100.0), 0.1);
    // The sample as displayed has HSV saturation 50 / 200 = 0.25, or about 41.7 on this scale. The
    // result must be more than 1 away from it, so a take that skipped the fog removal cannot pass.
    EXPECT_GT(std::abs(a.saturation - std::min(vu.hsvSaturationF() / 0.6 * 100, 100.0)), 1.0)
        << "not the fogged colour on screen";
    EXPECT_FALSE(a.empreinteCarte.empty()) << "the map of the photo, with its fingerprint";
}

TEST_F(Pipette, EscapeAndClicksOutside) {
    afficher(Qt::blue);
    // The photo's rectangle in the view; a point 20 pixels beyond its top left corner is off the
    // picture.
    const QRect A = vue->outil<OutilMasques>().afficheMasques();
    EXPECT_FALSE(clic(QPointF(A.left() - 20, A.top() - 20))) << "outside the photo: let through";
    EXPECT_TRUE(bouton->isChecked()) << "still armed";
    EXPECT_FALSE(touche(Qt::Key_A));
    // Sets the cross by hand, so the check after Escape proves that the key changed the cursor.
    vue->setCursor(Qt::CrossCursor);
    EXPECT_TRUE(touche(Qt::Key_Escape));
    EXPECT_FALSE(bouton->isChecked());
    EXPECT_NE(vue->cursor().shape(), Qt::CrossCursor) << "the cursor is restored";
    EXPECT_FALSE(touche(Qt::Key_Escape)) << "not armed: let through";
    // Through the view's own filter.
    bouton->setChecked(true);
    // Sent to the view itself rather than through touche, so this also covers the path from the
    // view to the pipette's filter. sendEvent delivers before it returns, which lets the event
    // live on the stack.
    QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(vue.get(), &echap);
    EXPECT_FALSE(bouton->isChecked());
}

}  // namespace
}  // namespace vantorel
