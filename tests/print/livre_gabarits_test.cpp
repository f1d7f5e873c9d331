/*
 * Checks a photo book's page templates and its pre-print findings in millimetres, without
 * rendering or writing a file. The first tests derive templates from a project and apply one to a
 * page index, comparing the whole project afterwards. The later ones build cells by hand, pass
 * them to livreControler with a list of catalogue records and an optional size callback, then read
 * the findings and the message made from them. A cell's photo is an index into that list, and -1
 * marks an empty cell.
 */
#include "print/livre_gabarits.h"

#include <gtest/gtest.h>

namespace vantorel::print {
namespace {

// Each component is checked on its own to 1e-9 mm, so rounding in the margin arithmetic passes and
// a failure tells which side differs. Failures are reported at these lines, not at the caller's.
void expectRectMm(const QRectF& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-9);
    EXPECT_NEAR(r.y(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

FreeCell celluleControle(double x, double y, double w, double h, int photo, FitMode fit = Fill,
                         const QString& legende = {}) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = photo;
    c.ajustement = fit;
    c.caption = legende;
    return c;
}

PhotoRecord photoControle(std::int64_t id, const char* nom) {
    PhotoRecord p;
    p.id = id;
    p.file_name = std::string(nom);
    return p;
}

TEST(LivreGabarits, BookTemplatesEndTheList) {
    const LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 20);
    const QList<LivreGabarit> g = livreGabarits(p);
    const QList<FreeTemplate> integres = builtInTemplates();
    ASSERT_EQ(g.size(), integres.size() + 4);
    for (int i = 0; i < integres.size(); ++i) {
        EXPECT_EQ(g[i].nom, integres[i].nom);
        ASSERT_EQ(g[i].page.cellules.size(), integres[i].cellules.size());
        for (const FreeCell& c : g[i].page.cellules) {
            // The page is 200 mm square with a 5 mm margin, so cells must lie between 5 and 195 on
            // both axes. The area grows by 1e-9 because a cell ending at 195 plus a rounding error
            // would otherwise fail.
            EXPECT_TRUE(QRectF(5, 5, 190, 190).adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(c.rect)) << c.rect.x();
            EXPECT_EQ(c.photo, -1);
        }
        EXPECT_TRUE(g[i].page.textes.isEmpty());
    }
    const int n = int(integres.size());
    EXPECT_EQ(g[n].nom, QStringLiteral("Pleine page à fond perdu"));
    ASSERT_EQ(g[n].page.cellules.size(), 1);
    // The full-bleed cell ignores the margin and runs 3 mm past the trim on each side: it starts
    // at -3 and measures 200 + 2 × 3 = 206.
    expectRectMm(g[n].page.cellules[0].rect, -3, -3, 206, 206);
    EXPECT_EQ(g[n + 1].nom, QStringLiteral("Deux côte à côte"));
    ASSERT_EQ(g[n + 1].page.cellules.size(), 2);
    // Two cells share the 190 mm between the margins with a 4 mm gap: (190 - 4) / 2 = 93, and the
    // second starts at 5 + 93 + 4 = 102.
    expectRectMm(g[n + 1].page.cellules[0].rect, 5, 5, 93, 190);
    expectRectMm(g[n + 1].page.cellules[1].rect, 102, 5, 93, 190);
    EXPECT_EQ(g[n + 2].nom, "Texte seul");
    ASSERT_EQ(g[n + 2].page.textes.size(), 1);
    EXPECT_TRUE(g[n + 2].page.cellules.isEmpty());
    expectRectMm(g[n + 2].page.textes[0].rect, 5, 5, 190, 190);
    EXPECT_EQ(g[n + 2].page.textes[0].role, Libre);
    EXPECT_EQ(g[n + 2].page.textes[0].taille_pt, 14);
    EXPECT_EQ(g[n + 3].nom, "Titre avec une photo");
    ASSERT_EQ(g[n + 3].page.textes.size(), 1);
    expectRectMm(g[n + 3].page.textes[0].rect, 5, 5, 190, 16);
    EXPECT_EQ(g[n + 3].page.textes[0].role, Titre);
    EXPECT_EQ(g[n + 3].page.textes[0].taille_pt, 24);
    EXPECT_EQ(g[n + 3].page.textes[0].align_h, 1);
    EXPECT_EQ(g[n + 3].page.textes[0].align_v, 1);
    ASSERT_EQ(g[n + 3].page.cellules.size(), 1);
    // The title ends at 5 + 16 = 21; after a 4 mm gap the photo starts at 25 and takes the 170 mm
    // left down to 195.
    expectRectMm(g[n + 3].page.cellules[0].rect, 5, 25, 190, 170);
    for (int i = n; i < g.size(); ++i)
        for (const FreeCell& c : g[i].page.cellules) {
            EXPECT_EQ(c.photo, -1);
            EXPECT_EQ(c.ajustement, Fill);
        }

    LivreProjet large = p;
    // Templates follow the project's own margin. With 20 mm the title keeps its 16 mm and ends at
    // 36, so the photo starts at 40, is 200 - 40 = 160 wide and 180 - 40 = 140 high.
    large.marge_securite_mm = 20;
    expectRectMm(livreGabarits(large).last().page.cellules[0].rect, 20, 40, 160, 140);
}

TEST(LivreGabarits, ApplyToCoverPagesAndNothingElse) {
    const LivreProjet depart = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 4);
    const LivreGabarit g = livreGabarits(depart).last();
    struct Cas {
        int index;
        int page;  // -1 the cover, -2 nothing
    };
    // Index 0 is the cover and index i is pages[i - 1], so with four pages 4 is the last valid
    // index. 5 and -1 must leave the project as it was.
    for (const Cas c : {Cas{0, -1}, Cas{4, 3}, Cas{1, 0}, Cas{5, -2}, Cas{-1, -2}}) {
        SCOPED_TRACE(c.index);
        LivreProjet p = depart;
        livreAppliquerGabarit(p, c.index, g);
        LivreProjet attendu = depart;
        if (c.page == -1) attendu.couverture = g.page;
        if (c.page >= 0) attendu.pages[c.page] = g.page;
        // Comparing whole projects also catches a change to a page other than the target.
        EXPECT_EQ(p, attendu);
    }
}

TEST(LivreControles, MissingResolutionAndOverlapInOrder) {
    LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 4);
    // The project's photos and the catalogue records below are matched by position. The record
    // with id -1 at position 0 stands for a photo gone from the catalogue, which makes the cover
    // cell a missing one.
    p.photos = {{1, 0, "/a/gone.jpg", "gone.jpg"}, {2, 0, "/a/small.jpg", "small.jpg"}, {3, 0, "/a/big.jpg", "big.jpg"}};
    p.couverture.cellules = {celluleControle(0, 0, 100, 100, 0)};
    p.pages[0].cellules = {celluleControle(0, 0, 200, 200, 1)};
    // Cells 1 and 2 meet at x = 50 without sharing any area, while the third covers 40 to 60 and
    // cuts 10 mm into both. It holds no photo, yet it still counts for overlaps.
    p.pages[1].cellules = {celluleControle(0, 0, 50, 50, 2), celluleControle(50, 0, 50, 50, 2),
                           celluleControle(40, 40, 20, 20, -1)};
    const QList<PhotoRecord> photos = {photoControle(-1, ""), photoControle(2, "small.jpg"),
                                       photoControle(3, "big.jpg")};
    QList<QString> appels;
    const LivreControle r = livreControler(p, photos, [&](const PhotoRecord& ph) {
        appels.append(QString::fromStdString(ph.file_name.str()));
        return ph.id == 2 ? QSize(1000, 800) : QSize(3000, 2000);
    });
    // The size is asked once per cell that has a usable record, in page order: big.jpg comes twice
    // for its two cells, and the missing photo is not measured.
    EXPECT_EQ(appels, (QList<QString>{"small.jpg", "big.jpg", "big.jpg"}));
    ASSERT_EQ(r.manquantes.size(), 1);
    ASSERT_EQ(r.resolutions.size(), 1);
    EXPECT_EQ(r.resolutions[0].page, "page 1");
    EXPECT_EQ(r.resolutions[0].cellule, 1);
    // 800 × 25.4 / 200 = 101.6, cut down to 101 rather than rounded.
    EXPECT_EQ(r.resolutions[0].ppp, 101);  // 800 px over 200 mm, the smaller side with Fill
    ASSERT_EQ(r.chevauchements.size(), 2);  // cells 1-3 and 2-3; 1 and 2 only share an edge
    EXPECT_EQ(r.chevauchements[0].page, "page 2");
    EXPECT_EQ(r.chevauchements[0].celluleA, 1);
    EXPECT_EQ(r.chevauchements[0].celluleB, 3);
    const QStringList lignes = r.message().split('\n');
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_EQ(lignes[0], QStringLiteral("Photo disparue du catalogue, couverture, cellule 1\u00a0: gone.jpg."));
    EXPECT_EQ(lignes[1], QStringLiteral("Résolution insuffisante, page 1, cellule 1 (small.jpg)\u00a0: 101 ppp utiles, "
                                        "150 ppp au minimum."));
    EXPECT_EQ(lignes[2], QStringLiteral("Chevauchement, page 2\u00a0: cellules 1 et 3."));
    EXPECT_EQ(lignes[3], QStringLiteral("Chevauchement, page 2\u00a0: cellules 2 et 3."));
}

TEST(LivreControles, MeasuresAndSilentCases) {
    struct Cas {
        const char* nom;
        FreeCell cellule;
        QSize px;
        int ppp;  // 0: no finding
    };
    // Resolution is pixels × 25.4 / mm, truncated. Fit takes the denser side, 1100 × 25.4 / 200 =
    // 139, and Fill the other, 500 × 25.4 / 200 = 63. A caption takes 12 pt (4.2333 mm) off the
    // height: 590 pixels over 100 mm give 149, but 143 over the full 104.2333. A 4 mm cell with a
    // caption has no height left, so nothing is reported and no division by zero may occur.
    const Cas cas[] = {
        {"remplir 254", celluleControle(0, 0, 200, 200, 0, Fill), {3000, 2000}, 0},
        {"adapter, le plus grand côté", celluleControle(0, 0, 200, 200, 0, Fit), {1100, 500}, 139},
        {"remplir, le plus petit côté", celluleControle(0, 0, 200, 200, 0, Fill), {1100, 500}, 63},
        {"légende retirée de la hauteur", celluleControle(0, 0, 200, 104.2333333333, 0, Fill, "x"), {5000, 590}, 149},
        {"sans légende", celluleControle(0, 0, 200, 104.2333333333, 0, Fill), {5000, 590}, 143},
        {"hauteur imprimée nulle", celluleControle(0, 0, 200, 4, 0, Fill, "x"), {10, 10}, 0},
        {"taille inconnue", celluleControle(0, 0, 200, 200, 0, Fill), {-1, -1}, 0},
        {"indice hors liste", celluleControle(0, 0, 200, 200, 3, Fill), {10, 10}, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        LivreProjet p;
        p.pages.resize(2);
        p.pages[1].cellules = {c.cellule};
        const LivreControle r =
            livreControler(p, {photoControle(5, "p.jpg")}, [&](const PhotoRecord&) { return c.px; });
        if (c.ppp == 0) {
            EXPECT_TRUE(r.resolutions.isEmpty());
            EXPECT_TRUE(r.message().isEmpty());
        } else {
            ASSERT_EQ(r.resolutions.size(), 1);
            EXPECT_EQ(r.resolutions[0].ppp, c.ppp);
            EXPECT_EQ(r.resolutions[0].page, "page 2");
            EXPECT_EQ(r.resolutions[0].fichier, "p.jpg");
        }
    }
    // Without a size function the record's own size serves.
    LivreProjet p;
    p.pages.resize(2);
    p.pages[0].cellules = {celluleControle(0, 0, 254, 254, 0, Fill)};
    PhotoRecord petite = photoControle(5, "p.jpg");
    petite.width = 1000;
    petite.height = 1000;
    // 1000 pixels over 254 mm (10 inches) give exactly 100. value(0) yields a default entry if no
    // finding was made, so the test then fails on the number instead of reading past the list.
    EXPECT_EQ(livreControler(p, {petite}, {}).resolutions.value(0).ppp, 100);
}

}  // namespace
}  // namespace vantorel::print
