// The heal tool's revealed defects on a session, without the view: spots
// added in one commit (the preview taken up only outside a sync), the map's
// components mapped to spots, and the refusals without a canvas or overlays.

#include <QStringList>

#include <cmath>

#include "catalog/catalog.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"

namespace vantorel {
namespace {

// Tests how revealed defects become heal spots, from a weighted component of the defect map to
// spots added to the session. The fixture links the tool to counters and a list of labels in place
// of the view, so each test can see which callbacks ran. Adding spots selects the first new one
// and asks for one commit, whereas converting a component only fills in a spot.
class DefautsCorrecteurTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        r = photo(*c, dossier.file("a.dng"));
        outil.defauts().poserLiens({.synchronisation = [this] { return enSynchro; },
                                    .apercuRepris = [this] { ++reprises; },
                                    .valider = [this](const QString& l) { validations << l; },
                                    .repeindre = [this] { ++repeints; }});
    }

    std::shared_ptr<Catalog> c;
    PhotoRecord r;
    DevelopSession session;
    OutilCorrecteur outil{session};
    // Read through the link at the moment of the call, so a test switches the sync state just by
    // setting it.
    bool enSynchro = false;
    int reprises = 0;
    int repeints = 0;
    QStringList validations;
};

TEST_F(DefautsCorrecteurTest, AddedSpotsAreSelectedAndCommittedThePreviewTakenUpOutsideASync) {
    session.setPhoto(r);
    engine::HealSpot a, b;
    a.radius = 0.02;
    b.radius = 0.04;
    for (bool synchro : {false, true}) {
        SCOPED_TRACE(synchro ? "during a sync" : "outside a sync");
        enSynchro = synchro;
        reprises = 0;
        validations.clear();
        // The second pass starts with the spots added by the first, so the expected selection and
        // size are relative to this count.
        const size_t avant = session.params().heals.size();
        outil.defauts().ajouterRetouches({a, b}, QStringLiteral("Poussières"));
        ASSERT_EQ(session.params().heals.size(), avant + 2);
        EXPECT_DOUBLE_EQ(session.params().heals[avant + 1].radius, 0.04);
        EXPECT_EQ(outil.selection(), int(avant)) << "the first added spot";
        EXPECT_EQ(reprises, synchro ? 0 : 1);
        EXPECT_EQ(validations, QStringList{QStringLiteral("Poussières")});
    }
}

TEST_F(DefautsCorrecteurTest, AComponentBecomesASpotAtItsCentroidThroughTheZone) {
    // A 3x3 blob centred on pixel (9, 4) of a 20x10 map; without a base the
    // map's own size stands for it, the geometry is the identity.
    ComposanteDefaut blob;
    // Nine pixels of weight 200 give a total of 1800 and an x sum of 16200, so the centroid is
    // 16200 / 1800 = 9. Half a pixel is added to reach the pixel's centre, hence 9.5 / 20.
    blob.pixels = 9;
    blob.sommeR = 9 * 200.0;
    blob.sommeXR = blob.sommeR * 9;
    blob.sommeYR = blob.sommeR * 4;
    // A disc of 9 pixels has a radius of about 1.69; enlarged 1.6 times and divided by the map
    // width of 20, it comes to about 0.135.
    const double rayon = 1.6 * std::sqrt(9.0 / M_PI) / 20.0;
    struct Cas {
        const char* nom;
        QRectF zone;
        double cx, cy, rayon;
    };
    // The zone places the map within the picture. The radius is a fraction of the width, so the
    // right half halves it, while the lower quarter leaves it alone and only moves cy to 0.75 +
    // 0.25 * 0.45 = 0.8625.
    const Cas cas[] = {
        {"whole picture", QRectF(0, 0, 1, 1), 9.5 / 20, 4.5 / 10, rayon},
        {"right half", QRectF(0.5, 0, 0.5, 1), 0.5 + 0.5 * 9.5 / 20, 4.5 / 10, rayon * 0.5},
        {"lower quarter", QRectF(0, 0.75, 1, 0.25), 9.5 / 20, 0.75 + 0.25 * 4.5 / 10, rayon},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        engine::HealSpot s;
        ASSERT_TRUE(outil.defauts().spotDepuisComposante(blob, QSize(20, 10), k.zone, &s));
        EXPECT_NEAR(s.cx, k.cx, 1e-9);
        EXPECT_NEAR(s.cy, k.cy, 1e-9);
        EXPECT_NEAR(s.radius, k.rayon, 1e-9);
        EXPECT_EQ(s.mode, 1);
    }
    engine::HealSpot s;
    // A component without weight has no centroid, since its sums would be divided by zero; it is
    // refused instead.
    EXPECT_FALSE(outil.defauts().spotDepuisComposante(ComposanteDefaut{}, QSize(20, 10), QRectF(0, 0, 1, 1), &s))
        << "no weight";
    EXPECT_FALSE(outil.defauts().spotDepuisComposante(blob, QSize(0, 10), QRectF(0, 0, 1, 1), &s)) << "empty map";
}

TEST_F(DefautsCorrecteurTest, WithoutCanvasOrOverlaysNothingIsComputedOrAdded) {
    session.setPhoto(r);
    const size_t avant = session.params().heals.size();
    // Without a canvas the source is a null image, and the two calls below end with no spot,
    // commit or repaint.
    EXPECT_TRUE(outil.defauts().source(nullptr, nullptr).isNull());
    outil.defauts().lancer();
    outil.defauts().retoucherReveles();
    EXPECT_EQ(session.params().heals.size(), avant);
    EXPECT_TRUE(validations.isEmpty());
    EXPECT_EQ(repeints, 0);
}

}  // namespace
}  // namespace vantorel
