// Canvas geometry of the develop view: fitting, factors, the focus held over
// the view, point mapping and the photo-size slider scale.

#include "ui/develop/toile_geometrie.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantorel::toile;

TEST(ToileGeometrie, AjusteCentreAvecDivisionEntiere) {
    struct Cas {
        QSize taille;
        QRect zone;
        QRect attendu;
    } cas[] = {
        {{300, 200}, {20, 20, 600, 600}, {20, 120, 600, 400}},
        {{200, 300}, {0, 0, 601, 300}, {200, 0, 200, 300}},   // (601 - 200) / 2 = 200
        {{3, 2}, {10, 10, 0, 0}, {10, 10, 1, 1}},             // empty zone counts as 1 x 1
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << c.taille.width() << "x" << c.taille.height());
        EXPECT_EQ(rectAjuste(c.taille, c.zone), c.attendu);
    }
}

TEST(ToileGeometrie, MargeDeLaZoneLibre) {
    EXPECT_EQ(zoneAvecMarge(QRect(0, 0, 400, 300), false), QRect(20, 20, 360, 260));
    EXPECT_EQ(zoneAvecMarge(QRect(0, 0, 400, 80), false), QRect(0, 0, 400, 80));   // lower than 81: no margin
    EXPECT_EQ(zoneAvecMarge(QRect(0, 0, 80, 300), false), QRect(0, 0, 80, 300));   // narrower than 81
    EXPECT_EQ(zoneAvecMarge(QRect(0, 0, 80, 300), true), QRect(20, 20, 40, 260));  // glass: only the height counts
}

TEST(ToileGeometrie, PleineResolutionAuCadre) {
    EXPECT_FALSE(pleineResAuCadre(QSize(), QSize(100, 100)));
    EXPECT_TRUE(pleineResAuCadre(QSize(6000, 4000), QSize()));
    EXPECT_TRUE(pleineResAuCadre(QSize(6000, 4000), QSize(1500, 1000)));
    EXPECT_TRUE(pleineResAuCadre(QSize(6000, 4001), QSize(1500, 1000)));  // within the tolerance
    // A stale crop: the 1:1 render is square, the preview 3:2.
    EXPECT_FALSE(pleineResAuCadre(QSize(4000, 4000), QSize(1500, 1000)));
    EXPECT_EQ(tailleReference(QSize(4000, 4000), QSize(1500, 1000), false), QSize(3000, 2000));
    EXPECT_EQ(tailleReference(QSize(), QSize(), false), QSize(-1, -1));
}

TEST(ToileGeometrie, FacteursDeZoom) {
    EXPECT_DOUBLE_EQ(facteurAjuste(QSize(-1, -1), QRect(0, 0, 100, 100)), 1.0);
    EXPECT_DOUBLE_EQ(facteurAjuste(QSize(3000, 2000), QRect()), 1.0);
    EXPECT_DOUBLE_EQ(facteurAjuste(QSize(3000, 2000), QRect(0, 0, 600, 600)), 0.2);
    EXPECT_DOUBLE_EQ(facteurAjuste(QSize(300000, 2000), QRect(0, 0, 600, 600)), 0.01);  // never below 0.01
    EXPECT_DOUBLE_EQ(facteurZoom(0, 0.0, 0.2), 0.2);
    EXPECT_DOUBLE_EQ(facteurZoom(3, 0.0, 0.2), 4.0);
    EXPECT_DOUBLE_EQ(facteurZoom(3, 0.37, 0.2), 0.37);
}

TEST(ToileGeometrie, PointSousLePointeurResteEnPlaceAuZoom) {
    const QRect libre(20, 20, 800, 600);
    const QSize ref(4000, 3000);
    const QRect vue(0, 0, 840, 640);
    // Fit layout: the photo is 800 x 600 at (20, 20).
    const QRectF ajuste(20, 20, 800, 600);
    const QPointF pointeur(220, 170);
    const PointImage a = pointImage(pointeur, ajuste);
    EXPECT_DOUBLE_EQ(a.x, 0.25);
    EXPECT_DOUBLE_EQ(a.y, 0.25);
    QPointF f = focusAncre({a.x, a.y}, pointeur, libre, 1.0, ref, {0.5, 0.5});
    f = borneFocus(f, 1.0, ref, libre, vue);
    const PointImage apres = pointImage(pointeur, rectZoom(1.0, libre, f, ref));
    EXPECT_NEAR(apres.x, 0.25, 1e-12);
    EXPECT_NEAR(apres.y, 0.25, 1e-12);
    // At the corner the focus must move so that the photo keeps covering the view.
    QPointF coin = focusAncre({0.0, 0.0}, QPointF(420, 320), libre, 1.0, ref, {0.5, 0.5});
    coin = borneFocus(coin, 1.0, ref, libre, vue);
    const QRectF e = rectZoom(1.0, libre, coin, ref);
    EXPECT_LE(e.left(), vue.left());
    EXPECT_LE(e.top(), vue.top());
    EXPECT_GE(e.right(), vue.right() + 1);
}

TEST(ToileGeometrie, FocusParAxe) {
    const QRect libre(20, 20, 800, 600);
    const QRect vue(0, 0, 840, 640);
    // A panorama at factor 0.5: 2000 x 250 displayed; wider than the view,
    // lower than the free zone: x can pan, y is centred.
    const QPointF f = borneFocus({0.9, 0.1}, 0.5, QSize(4000, 500), libre, vue);
    EXPECT_DOUBLE_EQ(f.y(), 0.5);
    const double hi = 1.0 - (0 + 840 + 1 - 420.0) / 2000.0;
    EXPECT_DOUBLE_EQ(f.x(), hi);
    // Between the free zone and the view: held inside the free zone only.
    const QPointF g = borneFocus({0.0, 0.5}, 1.0, QSize(820, 100), libre, vue);
    EXPECT_DOUBLE_EQ(g.x(), 800.0 / 2.0 / 820.0);
    // No reference: the focus is left alone.
    EXPECT_EQ(borneFocus({0.1, 0.9}, 1.0, QSize(-1, -1), libre, vue), QPointF(0.1, 0.9));
}

TEST(ToileGeometrie, PointImageEtPixels) {
    const PointImage p = pointImage({5, 5}, QRectF(0, 0, 0.5, 10));
    EXPECT_DOUBLE_EQ(p.x, 0.5);
    EXPECT_DOUBLE_EQ(p.y, 0.5);
    EXPECT_DOUBLE_EQ(p.w, 0.5);
    const PointImage dehors = pointImage({-50, 250}, QRectF(0, 0, 100, 100));  // not clamped
    EXPECT_DOUBLE_EQ(dehors.x, -0.5);
    EXPECT_DOUBLE_EQ(dehors.y, 2.5);
    EXPECT_EQ(enPixels(QRectF(10.4, 10.6, 100.0, 50.0)), QRect(10, 11, 100, 50));
    EXPECT_EQ(enPixels(QRectF(-0.6, 0.0, 10.6, 5.0)), QRect(-1, 0, 11, 5));
}

TEST(ToileGeometrie, CurseurTailleDePhoto) {
    EXPECT_EQ(positionCurseur(0.25, 0.25, false), 0);
    EXPECT_EQ(positionCurseur(0.25, 4.0, true), 1000);
    EXPECT_EQ(positionCurseur(0.25, 1.0, true), 500);
    EXPECT_EQ(positionCurseur(5.0, 8.0, true), 0);   // fit factor of 4 or more: always fit
    EXPECT_DOUBLE_EQ(facteurCurseur(0.25, 0), 0.0);
    EXPECT_DOUBLE_EQ(facteurCurseur(4.0, 500), 0.0);
    EXPECT_NEAR(facteurCurseur(0.25, 500), 1.0, 1e-12);
    for (int v : {1, 137, 640, 999}) EXPECT_EQ(positionCurseur(0.3, facteurCurseur(0.3, v), true), v);
}
