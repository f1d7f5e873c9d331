// The depth-light pad: moves by mouse, keys and double-click with their
// signals, the depth under the light, the preview (its lanes against the
// plain loop, byte for byte) and the painting of a disabled pad.

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "engine/ops/effects/depth_light.h"
#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/volets_support.h"
#include "ui/develop/tools/profondeur/apercu_lumiere.h"
#include "ui/develop/tools/profondeur/pave_lumiere.h"

namespace {

using vantorel::PaveLumiere;
namespace al = vantorel::aperculumiere;

// The size of v is not checked against w x h, so a test can also build a map whose depths do not
// fill it.
std::shared_ptr<const PaveLumiere::Carte> carte(int w, int h, const std::vector<float>& v) {
    auto c = std::make_shared<PaveLumiere::Carte>();
    c->largeur = w;
    c->hauteur = h;
    c->profondeurs = v;
    return c;
}

// A depth ramp, near at the left to far at the right.
std::shared_ptr<const PaveLumiere::Carte> rampe(int w, int h) {
    // Row-major, y * w + x. The divisor below is w - 1, so w must be at least 2; with w = 30,
    // column 15 holds 15/29.
    std::vector<float> v(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) v[std::size_t(y) * w + x] = float(x) / float(w - 1);
    return carte(w, h, v);
}

// Fixture that writes the pad's two signals into one journal, so that a test can check their
// values, their number and their order relative to each other.
class Pave : public arl_dev::DevTest {
protected:
    PaveLumiere pave_;
    QStringList journal_;
    void SetUp() override {
        DevTest::SetUp();
        // Gives 318 x 211 inside the 1 px margin; the expected rectangles and the pixel samples in
        // the tests start from this size.
        pave_.resize(320, 213);
        QObject::connect(&pave_, &PaveLumiere::sourceDeplacee, [this](double x, double y, double z) {
            // Three fixed decimals make the entries comparable as text, whatever rounding the trip
            // through widget pixels leaves behind.
            journal_ << QStringLiteral("deplacee %1 %2 %3").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3).arg(z, 0, 'f', 3);
        });
        QObject::connect(&pave_, &PaveLumiere::sourceValidee, [this] { journal_ << QStringLiteral("validee"); });
    }
    void souris(QEvent::Type type, const QPointF& p, Qt::MouseButton b = Qt::LeftButton) {
        // On a release the set of held buttons must be empty, as Qt reports it once the button is
        // up. Delivery is synchronous, so the journal is complete when this returns.
        QMouseEvent e(type, p, pave_.mapToGlobal(p), b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&pave_, &e);
    }
    // Reads the image rectangle on each call, so the point stays right after a map or a setting
    // has changed the layout.
    QPointF versPave(double x, double y) const {
        return PaveLumiere::versPave(pave_.rectImageCourant(), QPointF(x, y));
    }
};

TEST_F(Pave, SansCarteLaPoigneeBougeAvecLaProfondeurStockee) {
    PaveLumiere::Reglage r;
    r.sourceProfondeur = 0.3;
    r.sourceX = 0.25;
    r.sourceY = 7;  // clamped
    pave_.setReglage(r);
    EXPECT_EQ(pave_.source(), QPointF(0.25, 1.0));
    EXPECT_DOUBLE_EQ(pave_.aspect(), 1.5);
    EXPECT_TRUE(pave_.vignette().isNull());
    // 318 x 211 inside the 1 px margin is wider than 3:2: the height holds.
    EXPECT_EQ(pave_.rectImageCourant(), QRectF(1 + (318 - 211 * 1.5) / 2, 1, 211 * 1.5, 211));
    // x = -1 is clamped to 0. With no map to read, the signal repeats the stored depth 0.3, and no
    // validation follows a move made by code.
    pave_.deplacerVers(QPointF(-1, 0.4));
    EXPECT_EQ(journal_, QStringList{"deplacee 0.000 0.400 0.300"});
    EXPECT_EQ(pave_.reglage().sourceX, 0.0);
    EXPECT_EQ(pave_.reglage().sourceY, 0.4);

    // An unusable map is no map.
    pave_.setCarte(carte(3, 2, {0.1f, 0.2f}));
    // A 3 x 2 map needs six depths and got two, so the pad keeps none; the static lookup below
    // answers -1 for an empty map.
    EXPECT_EQ(pave_.carte(), nullptr);
    EXPECT_TRUE(pave_.vignette().isNull());
    EXPECT_EQ(PaveLumiere::profondeurEn(PaveLumiere::Carte{}, QPointF(0.5, 0.5)), -1);
}

TEST_F(Pave, TouchesFlechesEtMajuscule) {
    // A single cell gives the depth 0.7 wherever the light goes, so each expected move ends in
    // 0.700.
    pave_.setCarte(carte(1, 1, {0.7f}));
    // A plain arrow moves by 0.02 and one with Shift by 0.1, held within 0 to 1: 0.95 + 0.1 would
    // be 1.05 and stops at 1.0.
    struct Cas {
        Qt::Key cle;
        Qt::KeyboardModifiers mods;
        QPointF depart, arrivee;
    } cas[] = {
        {Qt::Key_Right, Qt::ShiftModifier, {0.95, 0.5}, {1.0, 0.5}},
        {Qt::Key_Left, Qt::NoModifier, {0.5, 0.5}, {0.48, 0.5}},
        {Qt::Key_Up, Qt::NoModifier, {0.5, 0.01}, {0.5, 0.0}},
        {Qt::Key_Down, Qt::ShiftModifier, {0.5, 0.5}, {0.5, 0.6}},
        {Qt::Key_Left, Qt::ShiftModifier, {0.05, 0.5}, {0.0, 0.5}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(int(c.cle));
        PaveLumiere::Reglage r;
        r.sourceX = c.depart.x();
        r.sourceY = c.depart.y();
        pave_.setReglage(r);
        // Cleared after the settings are put in place, so that the two entries expected below come
        // from the key press alone.
        journal_.clear();
        QTest::keyClick(&pave_, c.cle, c.mods);
        EXPECT_NEAR(pave_.source().x(), c.arrivee.x(), 1e-12);
        EXPECT_NEAR(pave_.source().y(), c.arrivee.y(), 1e-12);
        ASSERT_EQ(journal_.size(), 2);
        EXPECT_EQ(journal_[0], QStringLiteral("deplacee %1 %2 0.700")
                                   .arg(c.arrivee.x(), 0, 'f', 3)
                                   .arg(c.arrivee.y(), 0, 'f', 3));
        EXPECT_EQ(journal_[1], QStringLiteral("validee"));
    }
    journal_.clear();
    // Sent by hand rather than through QTest, to read the event's accepted flag afterwards: a key
    // the pad does not use must stay free for its parents.
    QKeyEvent autre(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&pave_, &autre);
    EXPECT_FALSE(autre.isAccepted());
    EXPECT_TRUE(journal_.isEmpty());
}

TEST_F(Pave, GlisserPuisDoubleClicRecentre) {
    pave_.setCarte(rampe(30, 20));
    const QPointF p = versPave(0.2, 0.25);
    souris(QEvent::MouseButtonPress, p);
    EXPECT_TRUE(pave_.glisse());
    souris(QEvent::MouseMove, versPave(0.4, 0.25));
    souris(QEvent::MouseButtonRelease, versPave(0.4, 0.25));
    souris(QEvent::MouseButtonDblClick, versPave(0.4, 0.25));
    // Qt ends a double-click with a release of its own. The double-click has already validated, so
    // this release must add nothing: five entries, not six.
    souris(QEvent::MouseButtonRelease, versPave(0.4, 0.25));
    EXPECT_FALSE(pave_.glisse());
    ASSERT_EQ(journal_.size(), 5);
    // Only the position is compared here; the depth read from the ramp is checked further down.
    EXPECT_TRUE(journal_[0].startsWith(QStringLiteral("deplacee 0.200 0.250")));
    EXPECT_TRUE(journal_[1].startsWith(QStringLiteral("deplacee 0.400 0.250")));
    EXPECT_EQ(journal_[2], QStringLiteral("validee"));
    EXPECT_TRUE(journal_[3].startsWith(QStringLiteral("deplacee 0.500 0.500")));
    EXPECT_EQ(journal_[4], QStringLiteral("validee"));
    EXPECT_EQ(pave_.source(), QPointF(0.5, 0.5));
    // The depth aimed at is the 3 x 3 mean around the cell under the light.
    EXPECT_DOUBLE_EQ(pave_.reglage().sourceProfondeur, PaveLumiere::profondeurEn(*pave_.carte(), {0.5, 0.5}));
    // x = 0.5 on 30 columns falls in column 15. The mean of columns 14, 15 and 16 is 15/29, and
    // the rows of the ramp are all alike.
    EXPECT_NEAR(pave_.reglage().sourceProfondeur, 15.0 / 29.0, 1e-6);

    // Another button neither drags nor moves.
    journal_.clear();
    souris(QEvent::MouseButtonPress, p, Qt::RightButton);
    souris(QEvent::MouseMove, versPave(0.9, 0.9), Qt::RightButton);
    EXPECT_FALSE(pave_.glisse());
    EXPECT_TRUE(journal_.isEmpty());
}

TEST_F(Pave, LesReglagesPendantUnGlisserGardentLaPositionSousLaSouris) {
    // While the button is held the pointer owns the position: settings coming from outside must
    // not pull the light away from it, but their other fields are taken.
    pave_.setCarte(rampe(30, 20));
    souris(QEvent::MouseButtonPress, versPave(0.2, 0.3));
    // A QImage copy shares its pixels until one side is written, so this keeps the old picture
    // even when the pad recomputes its own.
    const QImage avant = pave_.vignette();
    PaveLumiere::Reglage r;
    r.sourceX = 0.8;
    r.sourceY = 0.9;
    r.chaleurSource = 80;
    r.porteeImage = 70;
    pave_.setReglage(r);
    // A tolerance is needed because the position went to widget pixels and back.
    EXPECT_NEAR(pave_.source().x(), 0.2, 1e-9);
    EXPECT_NEAR(pave_.source().y(), 0.3, 1e-9);
    EXPECT_NEAR(pave_.reglage().sourceX, 0.2, 1e-9);
    EXPECT_EQ(pave_.reglage().chaleurSource, 80);
    EXPECT_NE(pave_.vignette(), avant);  // the warmth and reach show at once
    souris(QEvent::MouseButtonRelease, versPave(0.2, 0.3));
    // The same settings again, now with no drag under way: the position 0.8, 0.9 refused above is
    // taken.
    pave_.setReglage(r);
    EXPECT_EQ(pave_.source(), QPointF(0.8, 0.9));
}

TEST_F(Pave, ProfondeurEnEtHauteurPourLargeur) {
    EXPECT_FLOAT_EQ(PaveLumiere::profondeurEn(*carte(1, 1, {0.42f}), {0.9, 0.1}), 0.42f);
    // 4 x 3: a corner averages 4 cells, an edge 6, the inside 9; x = 1 is the last column.
    const auto m = carte(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_DOUBLE_EQ(PaveLumiere::profondeurEn(*m, {0.0, 0.0}), (0 + 1 + 4 + 5) / 4.0);
    EXPECT_DOUBLE_EQ(PaveLumiere::profondeurEn(*m, {1.0, 1.0}), (6 + 7 + 10 + 11) / 4.0);
    // x = 0.3 on 4 columns is column 1 and y = 0 is row 0, so columns 0 to 2 of rows 0 and 1 are
    // averaged.
    EXPECT_DOUBLE_EQ(PaveLumiere::profondeurEn(*m, {0.3, 0.0}), (0 + 1 + 2 + 4 + 5 + 6) / 6.0);
    EXPECT_DOUBLE_EQ(PaveLumiere::profondeurEn(*m, {0.5, 0.5}), (1 + 2 + 3 + 5 + 6 + 7 + 9 + 10 + 11) / 9.0);
    // Points outside the image are clamped first: x = -0.2 becomes column 0 and y = 2 the last
    // row, which leaves the four cells of the bottom left corner.
    EXPECT_DOUBLE_EQ(PaveLumiere::profondeurEn(*m, {-0.2, 2}), (4 + 5 + 8 + 9) / 4.0);

    // The height follows the width but is held between 120 and 320.
    EXPECT_EQ(pave_.heightForWidth(50), 120);
    EXPECT_EQ(pave_.heightForWidth(200), 200);
    EXPECT_EQ(pave_.heightForWidth(500), 320);
    EXPECT_TRUE(pave_.hasHeightForWidth());
    EXPECT_EQ(pave_.sizeHint(), QSize(220, 220));
    EXPECT_EQ(pave_.minimumSizeHint(), QSize(120, 120));
    // The largest rectangle of that aspect, centred: 100 wide at 2:1 is 50 high, which leaves 25
    // above and below. An aspect of 0 takes the whole area instead.
    EXPECT_EQ(PaveLumiere::rectImage(QRectF(0, 0, 100, 100), 2.0), QRectF(0, 25, 100, 50));
    EXPECT_EQ(PaveLumiere::rectImage(QRectF(0, 0, 100, 100), 0.0), QRectF(0, 0, 100, 100));
    // A rectangle without width cannot be divided by, so the answer is the centre. In the next
    // case y is (100 - 10) / 50 = 1.8, clamped to 1.
    EXPECT_EQ(PaveLumiere::versImage(QRectF(10, 10, 0, 50), {3, 3}), QPointF(0.5, 0.5));
    EXPECT_EQ(PaveLumiere::versImage(QRectF(10, 10, 100, 50), {60, 100}), QPointF(0.5, 1.0));
}

TEST_F(Pave, CouleurDApercuDUnPixel) {
    // Full warmth mirrors the cold case below: red is about 1.35 times green and blue about 0.65
    // times.
    EXPECT_EQ(al::couleur(0.5f, 1.0f, 100), 0xffba8959u);  // 186, 137, 89
    EXPECT_EQ(al::couleur(0.5f, 1.0f, 500), 0xffba8959u);  // warmth clamped
    EXPECT_EQ(al::couleur(0.0f, 0.0f, 0), qRgb(65, 65, 65));  // 0.8 x 0.32 = 0.256
    EXPECT_EQ(al::couleur(1.0f, 1.0f, -100), qRgb(33, 50, 68));  // 0.198 x (0.65, 1, 1.35)
    // A depth that is not a number must still give a defined, opaque black.
    EXPECT_EQ(al::couleur(std::numeric_limits<float>::quiet_NaN(), 1.0f, 0), qRgb(0, 0, 0));

    // The same pixel in the pad: a flat map at 0.5, weight 1 under the light.
    pave_.setCarte(carte(6, 4, std::vector<float>(24, 0.5f)));
    PaveLumiere::Reglage r;
    r.chaleurSource = 100;
    r.sourceX = 0.5;
    r.sourceY = 0.5;
    r.sourceProfondeur = 0.5;
    pave_.setReglage(r);
    const QImage& v = pave_.vignette();
    ASSERT_FALSE(v.isNull());
    EXPECT_EQ(v.format(), QImage::Format_RGB32);
    // The rectangle has fractional edges, 1.75 to 318.25 across, and is rounded outwards: the
    // preview is 318 x 211 pixels.
    EXPECT_EQ(v.size(), pave_.rectImageCourant().toAlignedRect().size());
    EXPECT_EQ(v.pixel(v.width() / 2, v.height() / 2), qRgb(186, 137, 89));
}

TEST(ApercuLumiere, LesVoiesDonnentLesOctetsDeLaBouclePlaine) {
    // The fixed seed gives the same depths on each run, so a mismatch can be reproduced.
    std::mt19937 alea(84);
    std::uniform_real_distribution<float> u01(0, 1);
    // Odd widths leave a remainder after whole groups of lanes, and 64 leaves none for the usual
    // lane counts. The last rows add an aspect of zero, an infinite one and settings far out of
    // range.
    struct Cas {
        int largeur, hauteur;
        double x, y, z, douceur, portee, porteeZ, chaleur;
        float aspect;
    } cas[] = {
        {317, 211, 0.5, 0.5, 0.5, 50, 45, 30, 0, 1.5f},
        {101, 67, 0.1, 0.9, 0.2, 0, 100, 100, 100, 1.5f},
        {64, 64, 0.97, 0.03, 0.9, 100, 2, 0, -100, 1.0f},
        {7, 5, 0.3, 0.6, 0.0, 25, 60, 15, 33, 0.0f},
        {33, 40, -3, 4, 2, 500, -10, 1e9, 1e6, std::numeric_limits<float>::infinity()},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.largeur);
        std::vector<float> z(std::size_t(c.largeur) * c.hauteur);
        for (float& d : z) d = u01(alea);
        // Special depths, where vector and scalar minimum, maximum and comparison most easily
        // disagree. The smallest case has 35 cells, so the indices 3, 17, 22 and 34 stay distinct
        // and inside.
        z[3] = std::numeric_limits<float>::quiet_NaN();
        z[z.size() / 2] = std::numeric_limits<float>::infinity();
        z[z.size() / 2 + 5] = -std::numeric_limits<float>::infinity();
        z[z.size() - 1] = 1e30f;
        al::Lumiere l;
        l.sourceX = c.x;
        l.sourceY = c.y;
        l.sourceProfondeur = c.z;
        l.douceurSource = c.douceur;
        l.porteeImage = c.portee;
        l.porteeProfondeur = c.porteeZ;
        l.chaleurSource = c.chaleur;
        std::vector<std::uint32_t> voies(z.size()), plaine(z.size());
        al::calculer(z.data(), c.largeur, c.hauteur, l, c.aspect, voies.data(), c.largeur);
        // The last argument selects the plain loop; everything else must match the call above.
        al::calculer(z.data(), c.largeur, c.hauteur, l, c.aspect, plaine.data(), c.largeur, true);
        // Bytes rather than values: the two paths must agree exactly, with no tolerance for
        // rounding.
        EXPECT_EQ(std::memcmp(voies.data(), plaine.data(), voies.size() * 4), 0);

        std::vector<float> pv(c.largeur), pp(c.largeur);
        for (int i = 0; i < c.hauteur; ++i) {
            // The row is sampled at its centre: of 5 rows, the first is at 0.1 and the last at
            // 0.9.
            const float v = (i + 0.5f) / c.hauteur;
            al::poidsLigne(z.data() + std::size_t(i) * c.largeur, c.largeur, v, l, c.aspect, pv.data());
            al::poidsLigneSimple(z.data() + std::size_t(i) * c.largeur, c.largeur, v, l, c.aspect, pp.data());
            // As floats, two equal NaN would compare as different, and 0 and -0 as the same; the
            // bytes avoid both. The row number tells where the paths part.
            ASSERT_EQ(std::memcmp(pv.data(), pp.data(), pv.size() * 4), 0) << "ligne " << i;
        }
    }
}

TEST_F(Pave, UnPaveDesactiveEstVoileSaufSonCadreEtSaPoignee) {
    // Must come before the first grab: the expected colours are read from the tokens of the theme
    // posed here.
    arl_volets::ThemePose classique(arl_volets::Apparence::classique);
    const vantorel::theme::Jetons& j = vantorel::theme::detail::gJetons;
    pave_.setCarte(rampe(30, 20));
    pave_.deplacerVers({0.5, 0.5});
    const QRectF ir = pave_.rectImageCourant();
    // Six pixels right of the light's centre lies on the handle's stroke, whose plain colour is
    // compared below.
    const QPoint poignee = PaveLumiere::versPave(ir, {0.5, 0.5}).toPoint() + QPoint(6, 0);
    const QPoint image(int(ir.left()) + 12, int(ir.top()) + 12);  // between dots
    const QImage actif = pave_.grab().toImage();
    EXPECT_EQ(actif.pixelColor(poignee), j.poignee);
    // The enabled pad shows the preview pixel for pixel, so subtracting the aligned rectangle's
    // corner gives the matching preview pixel.
    EXPECT_EQ(actif.pixel(image), pave_.vignette().pixel(image - ir.toAlignedRect().topLeft()));

    pave_.setEnabled(false);
    const QImage inactif = pave_.grab().toImage();
    // Exactly the disabled colour, not a blend: the veil must not cover the handle.
    EXPECT_EQ(inactif.pixelColor(poignee), j.handledis);
    const QColor v = QColor(pave_.vignette().pixel(image - ir.toAlignedRect().topLeft()));
    const QColor f = inactif.pixelColor(image);
    // The veil is 55 % of the input background over 45 % of the picture: 200 under a background of
    // 40 gives 90 + 22 = 112. The tolerance absorbs rounding to 8 bits.
    EXPECT_NEAR(f.red(), 0.45 * v.red() + 0.55 * j.input.red(), 1.5);
    EXPECT_NEAR(f.green(), 0.45 * v.green() + 0.55 * j.input.green(), 1.5);
    // The frame outline keeps its full ink.
    EXPECT_EQ(inactif.pixelColor(pave_.width() / 2, 0), actif.pixelColor(pave_.width() / 2, 0));
}

TEST_F(Pave, AnneauDeFocusAuClavierSeulement) {
    pave_.show();
    // Qt gives keyboard focus only inside the active window, so without this the focus reasons
    // below would not reach the pad.
    QApplication::setActiveWindow(&pave_);
    pave_.setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(pave_.focusClavier());
    const QImage souris = pave_.grab().toImage();
    // Focus has to be dropped first: setting it on a widget that already has it sends no new focus
    // event, and the Tab reason would go unseen.
    pave_.clearFocus();
    pave_.setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(pave_.focusClavier());
    const QImage clavier = pave_.grab().toImage();
    const QPoint c = PaveLumiere::versPave(pave_.rectImageCourant(), pave_.source()).toPoint();
    // Both pictures are taken with focus, so only the ring can differ: it shows 12 pixels from the
    // light and has not spread as far as 40.
    EXPECT_NE(clavier.pixel(c + QPoint(12, 0)), souris.pixel(c + QPoint(12, 0)));
    EXPECT_EQ(clavier.pixel(c + QPoint(40, 0)), souris.pixel(c + QPoint(40, 0)));
    pave_.clearFocus();
    EXPECT_FALSE(pave_.focusClavier());
    EXPECT_EQ(pave_.objectName(), QStringLiteral("lumierePave"));
    EXPECT_EQ(pave_.accessibleName(), QStringLiteral("Position de la lumière"));
    EXPECT_EQ(pave_.toolTip(), QStringLiteral("Glissez la poignée pour placer la lumière. Double-clic\u00a0: recentrer."));
}

} // namespace
