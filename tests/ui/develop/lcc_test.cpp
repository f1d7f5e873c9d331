// Flat field from a reference frame, revealed defects turned into heal spots
// and the film base of a negative, driven through the view.

#include <QLabel>
#include "ui/develop/outils_curseur.h"
#include <QPushButton>

#include <cmath>

#include "engine/ops/geometry/flat_field.h"
#include "tests/ui/develop/pipettes_support.h"
#include "ui/develop/tools/correcteur/defauts_correcteur.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/carte_defauts.h"
#include "ui/develop/tools/optique/outil_optique.h"
#include "ui/develop/tools/correcteur/outil_correcteur.h"
#include "ui/develop/tools/negatif/outil_negatif.h"
#include "ui/develop/tools/pipettes/outil_pipettes.h"

namespace vantorel {
namespace {

using arl_dev::base;

// A diffusing plate lit brighter in its centre, with dark dust discs at the
// normalised points given.
std::shared_ptr<ImageBuffer> plaque(int w, int h, const std::vector<QPointF>& poussieres) {
    // The colours passed don't matter, as the loops below write each pixel.
    auto b = base(w, h, {0, 0, 0}, {0, 0, 0}, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Offsets of the pixel's centre from the plate's centre, between -0.5 and 0.5 on both
            // axes.
            const double u = (x + 0.5) / w - 0.5;
            const double v = (y + 0.5) / h - 0.5;
            // 0.55 at the centre, about 0.385 in the corners, where u² + v² nears 0.5. The smooth
            // fall is what the fit has to model; the dust is the sharp part left over.
            double niveau = 0.55 * (1.0 - 0.6 * (u * u + v * v));
            // Distances are taken in pixels, so a disc stays round on a plate that isn't square.
            // Inside a radius of 5 pixels the level drops by 40 %.
            for (const QPointF& p : poussieres)
                if (std::hypot(x + 0.5 - p.x() * w, y + 0.5 - p.y() * h) < 5.0) niveau *= 0.6;
            // A different scale per channel gives the plate a warm cast. The highest value is
            // about 0.55 * 65535 = 36044, so it fits the 16 bits without clipping.
            const std::array<double, 3> teinte{1.0, 0.95, 0.85};
            for (int k = 0; k < 3; ++k)
                b->pixels[(size_t(y) * w + x) * 3 + k] = uint16_t(std::lround(niveau * teinte[k] * 65535));
        }
    return b;
}

// A map of `fond` with bright squares of side `cote` at the pixel corners given.
QImage carte(int w, int h, const std::vector<QPoint>& coins, int cote, int niveau = 255, int fond = 0) {
    // With no corners given, the map is plain `fond`, and neither `cote` nor `niveau` has an
    // effect. The squares are grey, so red, green and blue hold the same value.
    QImage m(w, h, QImage::Format_RGB32);
    m.fill(qRgb(fond, fond, fond));
    for (const QPoint& p : coins)
        for (int y = p.y(); y < p.y() + cote; ++y)
            for (int x = p.x(); x < p.x() + cote; ++x) m.setPixel(x, y, qRgb(niveau, niveau, niveau));
    return m;
}

TEST(ComposantesDefauts, TouchOnlyBySidesAndExceedTheThreshold) {
    struct Cas {
        const char* nom;
        QImage carte;
        int composantes;
        int64_t pixels;  // of the first
    };
    // Two lone pixels that meet diagonally. The expected count is 0: they are not joined into one,
    // and neither makes a component alone.
    QImage coin = carte(10, 10, {}, 1);
    coin.setPixel(2, 2, qRgb(255, 255, 255));
    coin.setPixel(3, 3, qRgb(255, 255, 255));  // touches the first by a corner only
    // A grey square at 152 and one at 153 in red with no green or blue. Only the second is found,
    // with its 3 x 3 = 9 pixels, so the test value is the red channel and the limit lies between
    // the two.
    QImage seuils = carte(20, 10, {{1, 1}}, 3, 152);
    for (int y = 5; y < 8; ++y)
        for (int x = 10; x < 13; ++x) seuils.setPixel(x, y, qRgb(153, 0, 0));
    // The last case is one component of 4,369,920 pixels, which the search must get through
    // without a call depth that grows with the area.
    const Cas cas[] = {
        {"corner", coin, 0, 0},
        {"152 is not a defect, 153 is", seuils, 1, 9},
        {"all bright is one", carte(2560, 1707, {}, 1, 0, 200), 1, int64_t(2560) * 1707},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const std::vector<ComposanteDefaut> c = composantesDefauts(k.carte);
        ASSERT_EQ(int(c.size()), k.composantes);
        // The first case gives an empty list, on which front() is not allowed.
        if (!c.empty()) EXPECT_EQ(c.front().pixels, k.pixels);
    }
    // Strongest (largest sum of red) first, centroids weighted by red.
    QImage deux = carte(40, 20, {{2, 2}}, 2, 200);
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 24; ++x) deux.setPixel(x, y, qRgb(x == 20 ? 255 : 160, 0, 0));
    const std::vector<ComposanteDefaut> c = composantesDefauts(deux);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].pixels, 16);
    EXPECT_DOUBLE_EQ(c[0].sommeR, 4 * 255 + 12 * 160);
    // The brighter left column pulls the centre to x = 62640 / 2940, about 21.31, where an
    // unweighted mean would give 21.5. The rows are alike, so y stays at 11.5.
    EXPECT_NEAR(c[0].sommeXR / c[0].sommeR, (4 * 255 * 20.0 + 4 * 160 * (21 + 22 + 23)) / (4 * 255 + 12 * 160), 1e-12);
    EXPECT_DOUBLE_EQ(c[0].sommeYR / c[0].sommeR, 11.5);
    EXPECT_EQ(c[1].pixels, 4);
}

// Drives the flat-field and heal tools on a view whose dialog label and button are replaced by the
// fixture's own. A tool answers in two places: `etiquette` for the dialog's text, etat() for the
// scheduler's message. Tests check both where both are written.
class LccTest : public arl_dev::VuePipettesTest {
protected:
    void SetUp() override {
        // Must come first: it makes `vue`, which the widgets below take as parent. The view then
        // owns and deletes them, so the two members are plain pointers.
        VuePipettesTest::SetUp();
        etiquette = new QLabel(vue.get());
        memoriser = new QPushButton(QStringLiteral("Mémoriser"), vue.get());
        vue->outil<OutilOptique>().etatLcc().etat = etiquette;
        vue->outil<OutilOptique>().etatLcc().memoriser = memoriser;
    }
    QString etat() const { return vue->scheduler().messageRendu(); }
    // True at once if no fit is running, so a test that wants to prove a fit started has to check
    // ajustementEnCours before calling this.
    bool finir() {
        return arl_dev::attendre([&] { return !vue->outil<OutilOptique>().etatLcc().ajustementEnCours; }, 30000);
    }
    // Turns the defects view on over `m` in heal mode.
    void montrer(const QImage& m) {
        // The map is placed on the canvas by hand and lancer is not called, so the retouch works
        // on exactly `m` and not on a map computed from the picture.
        vue->outil<OutilCorrecteur>().poserActif(true);
        vue->calques().poserDefautsActifs(true);
        vue->canvas().poserMasqueDefauts(m);
    }
    QLabel* etiquette = nullptr;
    QPushButton* memoriser = nullptr;
};

TEST_F(LccTest, AFittedFrameIsMemorisedWithItsDustAndARefusalKeepsTheEarlierOne) {
    // The photo stays open with no decoded pixels, which must be answered at once, without
    // starting a fit.
    vue->scheduler().base().reset();
    vue->outil<OutilOptique>().fitLccFromCurrent();
    EXPECT_EQ(etiquette->text(),
              QStringLiteral("Image pas encore décodée\u00a0: attendez la fin du chargement puis recommencez."));
    EXPECT_FALSE(vue->outil<OutilOptique>().etatLcc().ajustementEnCours);

    // The discs are centred near pixels (115, 102) and (269, 154), well apart and away from the
    // edges.
    vue->scheduler().base() = plaque(384, 256, {{0.3, 0.4}, {0.7, 0.6}});
    vue->outil<OutilOptique>().fitLccFromCurrent();
    EXPECT_TRUE(vue->outil<OutilOptique>().etatLcc().ajustementEnCours);
    EXPECT_FALSE(memoriser->isEnabled());
    EXPECT_EQ(memoriser->text(), QStringLiteral("Ajustement…"));
    EXPECT_EQ(etiquette->text(), QStringLiteral("Ajustement du cadre de référence en cours…"));
    // A marker text: had the second call started a fit or written a refusal, the label would no
    // longer read this.
    etiquette->setText(QStringLiteral("témoin"));
    vue->outil<OutilOptique>().fitLccFromCurrent();  // refused while one runs
    EXPECT_EQ(etiquette->text(), QStringLiteral("témoin"));
    ASSERT_TRUE(finir());
    EXPECT_TRUE(memoriser->isEnabled());
    EXPECT_EQ(memoriser->text(), QStringLiteral("Mémoriser"));
    ASSERT_TRUE(vue->outil<OutilOptique>().etatLcc().cadre);
    // A copy, kept to compare with what is held after the refused fit below.
    const engine::LccCorrection cadre = *vue->outil<OutilOptique>().etatLcc().cadre;
    EXPECT_EQ(cadre.refName, "absente.dng");
    EXPECT_EQ(etat(), QStringLiteral("Cadre LCC mémorisé (absente.dng)"));
    // The modelled field falls off towards the corners as the plate does.
    EXPECT_GT(engine::ops::lccGain(cadre.coefG, 0.02, 0.02), engine::ops::lccGain(cadre.coefG, 0.5, 0.5) * 1.2);
    const auto& poussieres = vue->outil<OutilOptique>().etatLcc().poussieresCadre;
    ASSERT_EQ(poussieres.size(), 2u);
    for (const QPointF& attendu : {QPointF(0.3, 0.4), QPointF(0.7, 0.6)}) {
        // The order of the spots is left open, so each expected one is searched for; the count of
        // 2 above rules out extra ones. The tolerance of 0.02 is about 8 pixels across and 5 down.
        const bool trouvee = std::any_of(poussieres.begin(), poussieres.end(), [&](const engine::ops::PoussiereLcc& p) {
            return std::fabs(p.x - attendu.x()) < 0.02 && std::fabs(p.y - attendu.y()) < 0.02;
        });
        EXPECT_TRUE(trouvee) << attendu.x() << ", " << attendu.y();
    }

    // At 32 pixels a side the frame is under the minimum of 64. The refusal comes through the same
    // wait as a success, and must leave the earlier frame held.
    vue->scheduler().base() = base(32, 32, {30000, 30000, 30000}, {30000, 30000, 30000}, 0);
    vue->outil<OutilOptique>().fitLccFromCurrent();
    ASSERT_TRUE(finir());
    // The same reason ends both messages; only their beginnings differ.
    const QString raison = QStringLiteral("cadre de référence trop petit (moins de 64 px de côté)");
    EXPECT_EQ(etat(), QStringLiteral("Cadre LCC refusé\u00a0: ") + raison);
    EXPECT_EQ(etiquette->text(), QStringLiteral("Cadre refusé\u00a0: ") + raison);
    ASSERT_TRUE(vue->outil<OutilOptique>().etatLcc().cadre);
    EXPECT_EQ(*vue->outil<OutilOptique>().etatLcc().cadre, cadre);

    vue->clearPhoto();
    vue->outil<OutilOptique>().fitLccFromCurrent();
    EXPECT_EQ(etiquette->text(), QStringLiteral("Aucune photo ouverte."));
}

TEST_F(LccTest, ApplyAndClearCommitOnlyWhenThereIsSomethingToDo) {
    // Counts are compared with this start value, so the test does not depend on what opening the
    // photo put in the history.
    const size_t avant = historique();
    vue->outil<OutilOptique>().applyStoredLcc();
    EXPECT_TRUE(etiquette->text().startsWith(QStringLiteral("Rien à appliquer\u00a0: mémorisez d'abord")));
    vue->outil<OutilOptique>().clearLcc();
    EXPECT_EQ(etiquette->text(), QStringLiteral("Aucune correction LCC sur cette photo\u00a0: rien à retirer."));
    EXPECT_EQ(historique(), avant);

    engine::LccCorrection cadre;
    // Each channel has its own coefficients, so a mix-up between channels would fail the
    // comparison below.
    cadre.coefR = {1, 0.1, 0, -0.2, 0, 0, 0, 0, 0};
    cadre.coefG = {1, 0, 0.1, 0, 0, -0.2, 0, 0, 0};
    cadre.coefB = {1, 0, 0, 0, 0, 0, -0.1, 0, 0};
    cadre.refName = "plaque.dng";
    vue->outil<OutilOptique>().etatLcc().cadre = cadre;
    etiquette->setText(QStringLiteral("Cadre mémorisé."));
    vue->outil<OutilOptique>().applyStoredLcc();
    // The held frame is not enabled itself; applying copies it to the photo with that flag turned
    // on, and nothing else changed.
    engine::LccCorrection attendu = cadre;
    attendu.enabled = true;
    EXPECT_EQ(vue->session().params().lcc, attendu);
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "LCC");
    EXPECT_TRUE(etiquette->text().endsWith(QStringLiteral(" Correction appliquée à cette photo.")));

    // Disabled but still holding coefficients: cleared and committed.
    vue->session().params().lcc.enabled = false;
    // Turning the flag off by hand added no history entry, so the second one counted below is the
    // clear's own.
    vue->outil<OutilOptique>().clearLcc();
    EXPECT_EQ(vue->session().params().lcc, engine::LccCorrection());
    EXPECT_EQ(historique(), avant + 2);
    EXPECT_EQ(dernierLibelle(), "LCC");
    EXPECT_TRUE(etiquette->text().endsWith(QStringLiteral(" Correction retirée de cette photo.")));
}

TEST_F(LccTest, TheFramesDustBecomesHealSpotsAfterTheExistingOnes) {
    vue->scheduler().base() = plaque(200, 150, {});
    vue->outil<OutilOptique>().proposeLccDust();
    EXPECT_TRUE(etiquette->text().startsWith(QStringLiteral("Aucun cadre mémorisé")));
    // A default frame is enough: the answer now depends on the dust list, which is still empty.
    vue->outil<OutilOptique>().etatLcc().cadre = engine::LccCorrection();
    vue->outil<OutilOptique>().proposeLccDust();
    EXPECT_EQ(etiquette->text(),
              QStringLiteral("Aucune poussière détectée sur ce cadre de référence\u00a0: rien à proposer au correcteur."));
    EXPECT_TRUE(vue->session().params().heals.empty());

    // One spot is there beforehand, so the added ones start at index 1, and the selection must
    // land on the first added, not on the old one.
    vue->session().params().heals.push_back(engine::HealSpot());
    // The third value is the radius: 0.01 is kept as it is, 0.4 is brought down to 0.25.
    vue->outil<OutilOptique>().etatLcc().poussieresCadre = {{0.25, 0.5, 0.01, 0.9}, {0.75, 0.3, 0.4, 0.5}};
    const size_t avant = historique();
    vue->outil<OutilOptique>().proposeLccDust();
    const std::vector<engine::HealSpot>& h = vue->session().params().heals;
    ASSERT_EQ(h.size(), 3u);
    EXPECT_DOUBLE_EQ(h[1].cx, 0.25);
    EXPECT_DOUBLE_EQ(h[1].cy, 0.5);
    EXPECT_DOUBLE_EQ(h[1].radius, 0.01);
    EXPECT_DOUBLE_EQ(h[2].radius, 0.25);  // limited
    EXPECT_EQ(h[1].mode, 1);
    EXPECT_EQ(h[1].render, 2);
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 1);
    // Both spots go in as a single history entry.
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "Poussières (LCC)");
    EXPECT_EQ(etat(), QStringLiteral("2 poussières proposées au correcteur"));
    EXPECT_EQ(etiquette->text(),
              QStringLiteral("2 poussières ajoutées au correcteur\u00a0: ouvrez l'outil Correcteur pour les ajuster."));
}

TEST_F(LccTest, RevealedDefectsKeepTheFortyStrongest) {
    poser(base(600, 400, {20000, 20000, 20000}, {20000, 20000, 20000}, 0), {});
    // The defects view is still off, so the answer is to turn it on. With the view on and an
    // all-black map, the next call gives a different message and adds nothing either.
    vue->outil<OutilCorrecteur>().defauts().retoucherReveles();
    EXPECT_EQ(etat(), QStringLiteral("Cochez d'abord «\u00a0Afficher les défauts\u00a0»\u00a0: le bouton retouche ce que la "
                                     "révélation montre."));
    montrer(carte(600, 400, {}, 1));
    vue->outil<OutilCorrecteur>().defauts().retoucherReveles();
    EXPECT_EQ(etat(), QStringLiteral("Aucun défaut révélé au seuil courant\u00a0: rien à retoucher."));
    EXPECT_TRUE(vue->session().params().heals.empty());

    // 55 blobs on an 11 x 5 grid, the first ones largest.
    QImage m = carte(600, 400, {}, 1);
    // Columns are 50 pixels apart and rows 70, so no squares touch, and the last one starts at
    // (520, 310), inside the 600 x 400 map.
    for (int i = 0; i < 55; ++i) {
        // The first 40 sum 16 * 255 = 4080 in red, the other 15 only 4 * 255 = 1020. This leaves
        // no tie at the cut between the 40th and the 41st.
        const int cote = i < 40 ? 4 : 2;
        for (int y = 0; y < cote; ++y)
            for (int x = 0; x < cote; ++x) m.setPixel(20 + (i % 11) * 50 + x, 30 + (i / 11) * 70 + y, qRgb(255, 0, 0));
    }
    montrer(m);
    const size_t avant = historique();
    vue->outil<OutilCorrecteur>().defauts().retoucherReveles();
    const std::vector<engine::HealSpot>& h = vue->session().params().heals;
    // The radius check at the end proves that the right 40 were kept: a large square gives about
    // 3.6 pixels, a small one would give about 1.8.
    ASSERT_EQ(h.size(), 40u);
    EXPECT_EQ(etat(), QStringLiteral("40 défauts ajoutés au correcteur (les 40 plus marqués sur 55 révélés)"));
    EXPECT_EQ(historique(), avant + 1);
    EXPECT_EQ(dernierLibelle(), "Défauts révélés");
    EXPECT_EQ(vue->outil<OutilCorrecteur>().selection(), 0);
    // A 16-pixel blob: 1.6 sqrt(16 / pi) pixels of the 600.
    for (const engine::HealSpot& s : h) EXPECT_NEAR(s.radius, 1.6 * std::sqrt(16 / M_PI) / 600, 1e-9);
}

// The map shows the displayed picture; a blob's spot lands on the base pixel
// under it, whatever the geometry between them.
TEST_F(LccTest, RevealedDefectsAreMappedToTheBaseThroughTheGeometry) {
    // Each case pairs a point of the displayed picture with the base point it comes from.
    struct Cas {
        const char* nom;
        engine::DevelopParams::Geometry g;
        QPointF affiche;  // blob centre, normalised in the displayed picture
        QPointF attendu;  // the same point on the base
        QSize taille;     // of the displayed picture and the map
    };
    // Only the right half of the base shows, 200 pixels wide: the middle of the display is 0.5 +
    // 0.5 * 0.5 = 0.75 on the base.
    engine::DevelopParams::Geometry rognee;
    rognee.cropLeft = 0.5;
    engine::DevelopParams::Geometry miroir;
    miroir.flipH = true;
    // A clockwise turn: the base's x becomes the display's y, so (0.25, 0.5) shows at (0.5, 0.25)
    // and the sides swap to 200 x 400.
    engine::DevelopParams::Geometry quart;
    quart.quarterTurns = 1;
    const Cas cas[] = {
        {"none", {}, {0.25, 0.5}, {0.25, 0.5}, {400, 200}},
        {"crop", rognee, {0.5, 0.5}, {0.75, 0.5}, {200, 200}},
        {"flip", miroir, {0.25, 0.5}, {0.75, 0.5}, {400, 200}},
        {"quarter turn", quart, {0.5, 0.25}, {0.25, 0.5}, {200, 400}},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Spots are added after the existing ones, so the list is emptied for h[0] to be this
        // case's spot.
        vue->session().params().heals.clear();
        poser(base(400, 200, {20000, 20000, 20000}, {20000, 20000, 20000}, 0), k.g, k.taille);
        const QSize taille = k.taille;
        // A 10 x 10 blob centred on the point.
        const QPoint coin(int(std::lround(k.affiche.x() * taille.width())) - 5,
                          int(std::lround(k.affiche.y() * taille.height())) - 5);
        // The square runs 5 pixels either side of the point: for the first case it starts at (95,
        // 95) and its centre is (100, 100).
        montrer(carte(taille.width(), taille.height(), {coin}, 10));
        vue->outil<OutilCorrecteur>().defauts().retoucherReveles();
        const std::vector<engine::HealSpot>& h = vue->session().params().heals;
        ASSERT_EQ(h.size(), 1u);
        // One base pixel of tolerance on each axis, hence the different divisors.
        EXPECT_NEAR(h[0].cx, k.attendu.x(), 1.0 / 400);
        EXPECT_NEAR(h[0].cy, k.attendu.y(), 1.0 / 200);
        // 100 pixels of the map: the same 1.6 sqrt(100 / pi) pixels on the base.
        EXPECT_NEAR(h[0].radius * 400, 1.6 * std::sqrt(100 / M_PI), 0.01);
    }
}

TEST_F(LccTest, AWholeBrightMapGivesTheLargestRadius) {
    poser(base(400, 300, {20000, 20000, 20000}, {20000, 20000, 20000}, 0), {});
    // No squares, and a background of 255: the whole map is one blob of 120,000 pixels. Its radius
    // would be about 313 pixels, or 0.78 of the width, so the limit of 0.25 applies.
    montrer(carte(400, 300, {}, 1, 0, 255));
    vue->outil<OutilCorrecteur>().defauts().retoucherReveles();
    ASSERT_EQ(vue->session().params().heals.size(), 1u);
    EXPECT_DOUBLE_EQ(vue->session().params().heals[0].radius, 0.25);
    // Singular wording, and no mention of the strongest, since nothing was left out.
    EXPECT_EQ(etat(), QStringLiteral("1 défaut ajouté au correcteur"));
}

TEST_F(LccTest, TheFilmBaseIsReadUnderTheClickAndKeepsABlackAndWhiteMode) {
    engine::DevelopParams::Geometry rognee;
    rognee.cropLeft = 0.5;  // only the right half, the film border, shows
    struct Cas {
        const char* nom;
        int mode;
        int attendu;
    };
    for (const Cas& k : {Cas{"off becomes colour", 0, 1}, Cas{"black and white stays", 2, 2}}) {
        SCOPED_TRACE(k.nom);
        // The base is dark up to column 30 and film-coloured beyond. With the crop, a click at 0.2
        // falls at 0.5 + 0.2 * 0.5 = 0.6 of the base, column 36, on the film. Taken without the
        // crop it would be column 12 and read 5000.
        poser(base(60, 40, {5000, 5000, 5000}, {52000, 30000, 18000}, 30), rognee);
        vue->session().params().negative.mode = k.mode;
        // Turns the film base picker on; a successful reading must turn it off again, which is
        // checked below.
        vue->outilsCurseur().basculerNegatif();
        ASSERT_TRUE(vue->outil<OutilPipettes>().negatif());
        const size_t avant = historique();
        vue->outil<OutilNegatif>().poserBaseFilmA(ecran(0.2, 0.5));
        const engine::NegativeConversion& n = vue->session().params().negative;
        // The base is stored as a fraction of the 16-bit range, so 52000 becomes about 0.793.
        EXPECT_NEAR(n.baseR, 52000 / 65535.0, 1e-9);
        EXPECT_NEAR(n.baseG, 30000 / 65535.0, 1e-9);
        EXPECT_NEAR(n.baseB, 18000 / 65535.0, 1e-9);
        EXPECT_EQ(n.mode, k.attendu);
        EXPECT_FALSE(vue->outil<OutilPipettes>().negatif());
        EXPECT_EQ(historique(), avant + 1);
        EXPECT_EQ(dernierLibelle(), "Négatif");
    }
    // Outside the picture, or on black film, nothing changes.
    poser(base(60, 40, {0, 0, 0}, {0, 0, 0}, 0), {});
    // Taken again after the loop, whose two readings each added an entry. The first click below
    // lies past the right edge, the second on pixels at 0.
    const size_t avant = historique();
    vue->outil<OutilNegatif>().poserBaseFilmA(ecran(1.3, 0.5));
    vue->outil<OutilNegatif>().poserBaseFilmA(ecran(0.5, 0.5));
    EXPECT_EQ(historique(), avant);
}

}  // namespace
}  // namespace vantorel
