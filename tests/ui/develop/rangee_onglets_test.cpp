// The module-card header row and the segmented tab bar: hover fill with and
// without animation, pressed and open rows, the title's elision, the title
// font, and the segment's keyboard focus ring.

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/volets_support.h"
#include "ui/develop/barre_onglets.h"
#include "ui/develop/tools/selections_ia/rangee_ia.h"
#include "ui/develop/segment_onglet.h"
#include "ui/shell/widgets/collapsible_section.h"

namespace {

using arl_volets::Apparence;
using arl_volets::ThemePose;
using vantorel::RangeeIA;
using vantorel::SegmentOnglet;

class Rangees : public arl_dev::DevTest {};

// grab() renders the widget even while it is hidden, so the row tests read pixels without showing
// a window.
QImage rendre(QWidget& w) { return w.grab().toImage(); }

// sendEvent runs the handler before it returns, so the hover state can be read on the next line,
// with no real cursor involved.
void entrer(QWidget& w) {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&w, &e);
}

void sortir(QWidget& w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &e);
}

TEST_F(Rangees, LeSurvolEstImmediatQuandLesAnimationsSontReduites) {
    ThemePose sombre(Apparence::sombre);
    RangeeIA r(QStringLiteral("Grain"));
    r.resize(260, 30);
    // With animations, a hover eases in over 120 ms.
    ASSERT_FALSE(vantorel::reglages::reduireLesAnimations());
    entrer(r);
    EXPECT_TRUE(r.animationEnCours());
    // Read straight after the enter event: the run has begun but cannot have reached the full fill
    // yet.
    EXPECT_LT(r.survol(), 1.0);
    r.viserSurvol(1.0);  // already heading there: the run goes on
    EXPECT_TRUE(r.animationEnCours());
    EXPECT_TRUE(arl_dev::attendre([&] { return !r.animationEnCours(); }, 2000));
    EXPECT_EQ(r.survol(), 1.0);
    sortir(r);
    // The fade-out has to end here, so that the second half starts from a row at rest with no run
    // left over.
    EXPECT_TRUE(arl_dev::attendre([&] { return !r.animationEnCours(); }, 2000));

    // From here to the end of the test the setting reads as reduced, so enter and leave must jump
    // straight to 1.0 and 0.0.
    arl_volets::AnimationsReduites reduites;
    ASSERT_TRUE(vantorel::reglages::reduireLesAnimations());
    entrer(r);
    EXPECT_EQ(r.survol(), 1.0);
    EXPECT_FALSE(r.animationEnCours());
    // (240, 8) is 20 px from the right edge of the 260 px row, well past the short title, so it
    // shows the plain fill.
    EXPECT_EQ(rendre(r).pixelColor(240, 8), QColor(58, 58, 58));
    sortir(r);
    EXPECT_EQ(r.survol(), 0.0);
    EXPECT_EQ(rendre(r).pixelColor(240, 8), QColor(28, 28, 28));
}

TEST_F(Rangees, RangeeFermeePresseeEtRangeeOuverte) {
    struct Cas {
        Apparence apparence;
        QColor base, survol;
    } cas[] = {
        {Apparence::sombre, QColor(28, 28, 28), QColor(58, 58, 58)},
        {Apparence::clair, QColor(244, 244, 244), QColor(230, 230, 230)},
    };
    // Held for the whole test: a fill still easing in would give an in-between colour in the exact
    // comparisons below.
    arl_volets::AnimationsReduites reduites;
    for (const Cas& c : cas) {
        // Posed before the row is built; locals are destroyed in reverse order, so the row goes
        // before its theme does.
        ThemePose t(c.apparence);
        RangeeIA r(QStringLiteral("Halo"));
        r.resize(260, 30);
        r.setDown(true);
        EXPECT_EQ(rendre(r).pixelColor(240, 8), c.survol);  // pressed and closed: the full hover colour
        r.setOuverte(true);
        EXPECT_EQ(rendre(r).pixelColor(240, 8), c.base);  // an open row is never pressed nor hovered
        // Released first, so that the next check on the open row is about hover alone.
        r.setDown(false);
        entrer(r);
        EXPECT_EQ(rendre(r).pixelColor(240, 8), c.base);
        // No new enter event is sent: the hover received while the row was open must have been
        // remembered, and shows once it closes.
        r.setOuverte(false);
        EXPECT_EQ(rendre(r).pixelColor(240, 8), c.survol);
    }
    ThemePose classique(Apparence::classique);
    const vantorel::theme::Jetons& j = vantorel::theme::detail::gJetons;
    RangeeIA r(QStringLiteral("Halo"));
    r.resize(260, 30);
    EXPECT_EQ(rendre(r).pixelColor(240, 8), j.island);
    r.setDown(true);
    EXPECT_EQ(rendre(r).pixelColor(240, 8), j.hoverbg);
}

TEST_F(Rangees, LeTitreLongEstElideAvantLaMargeDesSections) {
    for (Apparence a : {Apparence::classique, Apparence::sombre}) {
        ThemePose t(a);
        RangeeIA r(QStringLiteral("Diffusion lumineuse des hautes lumières très longue pour la rangée"));
        const int W = 240, R = vantorel::CollapsibleSection::largeurReinit();
        r.resize(W, 30);
        const QImage image = rendre(r);
        const QColor fond = image.pixelColor(W - 12, 6);
        // The title starts at x = 26 and is W - R - 49 wide, so with W = 240 it ends at 217 - R.
        const int finTitre = 26 + (W - R - 49);
        int encreApres = 0, encreAvant = 0;
        for (int y = 3; y < 27; ++y) {
            // Any pixel unlike the background counts as ink. The scan stops 20 px short of the
            // right edge.
            for (int x = finTitre; x < W - 20; ++x) encreApres += image.pixelColor(x, y) != fond;
            for (int x = finTitre - 30; x < finTitre; ++x) encreAvant += image.pixelColor(x, y) != fond;
        }
        EXPECT_EQ(encreApres, 0);
        // Without this check, a row that drew no title at all would pass the one above.
        EXPECT_GT(encreAvant, 0);  // the ellipsis, right before the margin
    }
}

TEST_F(Rangees, PoliceDuTitreSelonLeTheme) {
    // Built before either theme is posed, so policeTitre() has to follow theme changes made after
    // construction.
    RangeeIA r(QStringLiteral("Grain"));
    {
        ThemePose t(Apparence::classique);
        const QFont f = r.policeTitre();
        EXPECT_EQ(f.pixelSize(), vantorel::theme::detail::gJetons.fontsect);
        EXPECT_EQ(f.weight(), QFont::Bold);
        EXPECT_EQ(f.capitalization(), QFont::AllUppercase);
        EXPECT_DOUBLE_EQ(f.letterSpacing(), 104);
    }
    {
        ThemePose t(Apparence::clair);
        const QFont f = r.policeTitre();
        EXPECT_EQ(f.weight(), QFont::Medium);
        EXPECT_EQ(f.capitalization(), QFont::MixedCase);
    }
    EXPECT_EQ(r.sizeHint(), QSize(200, 30));
    EXPECT_EQ(r.accessibleName(), QStringLiteral("Grain"));
    // Nothing resized this row and no layout holds it, so the height of 30 comes from the row
    // itself.
    EXPECT_EQ(r.height(), 30);
}

TEST_F(Rangees, LeSegmentNeMontreSonAnneauQuAuClavier) {
    ThemePose t(Apparence::sombre);
    QWidget fenetre;
    // The window on the stack owns the bar, and through it the layout and both segments, so
    // nothing is deleted by hand.
    auto* barre = new vantorel::BarreOnglets(&fenetre);
    auto* l = new QHBoxLayout(barre);
    l->setContentsMargins(0, 0, 0, 0);
    auto* standard = new SegmentOnglet(QStringLiteral("Standard"), barre);
    auto* effets = new SegmentOnglet(QStringLiteral("Effets"), barre);
    l->addWidget(standard);
    l->addWidget(effets);
    barre->resize(240, 26);
    fenetre.resize(240, 26);
    fenetre.show();
    // hasFocus() is true only in the active window, so the focus checks below depend on this.
    QApplication::setActiveWindow(&fenetre);
    standard->setChecked(true);
    effets->setChecked(true);
    EXPECT_FALSE(standard->isChecked());  // exclusive

    effets->setFocus(Qt::ActiveWindowFocusReason);
    ASSERT_TRUE(effets->hasFocus());
    EXPECT_FALSE(effets->focusClavier());
    // The reference image: the segment is checked and focused here, as it is in the later grabs,
    // so only the ring can make them differ.
    const QImage sansAnneau = rendre(*effets);
    // Focus must leave first, or the Tab reason would never reach the segment.
    effets->clearFocus();
    effets->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(effets->focusClavier());
    const QImage avecAnneau = rendre(*effets);
    EXPECT_NE(avecAnneau, sansAnneau);
    // Only the ring on (4, 4, W - 8, H - 8) differs: pixels within a pixel of its outline.
    QPainterPath anneau;
    // For a height of 26 this gives 21 / 2 - 1.5 = 9, half of the ring's height of 18, so its ends
    // are full half circles.
    const double rayon = (effets->height() - 5) / 2.0 - 1.5;
    anneau.addRoundedRect(QRectF(4, 4, effets->width() - 8, effets->height() - 8), rayon, rayon);
    QPainterPathStroker trait;
    // A 3 px stroke reaches 1.5 px to each side of the outline, which leaves room for antialiased
    // edges.
    trait.setWidth(3);
    const QPainterPath bande = trait.createStroke(anneau);
    int differents = 0, horsAnneau = 0;
    for (int y = 0; y < avecAnneau.height(); ++y)
        for (int x = 0; x < avecAnneau.width(); ++x) {
            if (avecAnneau.pixel(x, y) == sansAnneau.pixel(x, y)) continue;
            ++differents;
            // The pixel's centre is tested, not its top-left corner, which would shift the band by
            // half a pixel.
            const QPointF c(x + 0.5, y + 0.5);
            horsAnneau += !bande.contains(c);
        }
    // With a radius of 9, each straight side is W - 26 long, so the count passes only if about
    // both long sides are drawn.
    EXPECT_GT(differents, 2 * (effets->width() - 30));
    EXPECT_EQ(horsAnneau, 0);
    // Moving the focus must clear the flag on the segment that loses it as well as set it on the
    // one that gains it.
    standard->setFocus(Qt::BacktabFocusReason);
    EXPECT_FALSE(effets->focusClavier());
    EXPECT_TRUE(standard->focusClavier());
    standard->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(standard->focusClavier());  // already focused: no new focus event
    standard->clearFocus();
    standard->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(standard->focusClavier());
    // The earlier Tab focus must leave no trace: the latest reason decides, and the image matches
    // the reference exactly.
    effets->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(rendre(*effets), sansAnneau);

    const QFontMetrics fm(standard->font());
    EXPECT_EQ(standard->sizeHint(), QSize(fm.horizontalAdvance(QStringLiteral("Standard")) + 32, 26));
    EXPECT_EQ(barre->height(), 26);
}

} // namespace
