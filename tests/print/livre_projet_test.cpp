/*
 * Checks the data model behind a photo book: the format, font and role tables, the spine and cover
 * geometry, the default project, its repair and the matching of its photos with known records. The
 * geometry tests compare rectangles in millimetres on the flat cover, which runs from the back
 * through the spine to the front. The repair tests start from a valid project, spoil one thing,
 * then normalise twice to show that the second pass has nothing left to do. Cells refer to photos
 * by index in the project's list, so the tests on repair and on matching both guard that index.
 */
#include "print/livre_projet.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel::print {
namespace {

// The photo is an index into the project's photo list, and -1 marks an empty cell. The other
// fields keep the defaults of FreeCell.
FreeCell celluleLivre(double x, double y, double w, double h, int photo = -1) {
    FreeCell c;
    c.rect = QRectF(x, y, w, h);
    c.photo = photo;
    return c;
}

// A project that needs no repair: its single cell points at index 0, the one photo in the list. It
// has to stay valid, since the repair cases read a true result as proof that their own change was
// noticed.
LivreProjet projetNormal() {
    LivreProjet p = livreNouveau(QStringLiteral("Vacances"), QStringLiteral("carre-20"), 20);
    p.photos = {{1, 10, QStringLiteral("/a/1.jpg"), QStringLiteral("1.jpg")}};
    p.pages[0].cellules = {celluleLivre(5, 5, 100, 100, 0)};
    return p;
}

// Sums such as 200 + 1.2 are not exact in binary, so the sides are compared within a tolerance
// instead of for equality.
void expectRectLivre(const QRectF& r, double x, double y, double w, double h) {
    EXPECT_NEAR(r.x(), x, 1e-9);
    EXPECT_NEAR(r.y(), y, 1e-9);
    EXPECT_NEAR(r.width(), w, 1e-9);
    EXPECT_NEAR(r.height(), h, 1e-9);
}

TEST(LivreModele, FormatsAndNames) {
    const QList<LivreFormat> f = livreFormats();
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[0].id, "carre-20");
    EXPECT_EQ(f[1].libelle, QStringLiteral("Carré 21 × 21 cm"));
    EXPECT_EQ(f[2].id, "a4-paysage");
    LivreProjet p;
    p.format = QStringLiteral("a4-portrait");
    EXPECT_EQ(livreFormatFermeMm(p), QSizeF(210, 280));
    p.format = QStringLiteral("A4-portrait");  // case-sensitive
    // An id that is not in the table falls back to 200 × 200, the size of the first format,
    // instead of an empty size.
    EXPECT_EQ(livreFormatFermeMm(p), QSizeF(200, 200));
    EXPECT_EQ(livrePoliceNom(Produit), "Hanken Grotesk");
    // A value outside the enum, as a damaged project could hold, still gets a readable name; the
    // role below is tried the same way.
    EXPECT_EQ(livrePoliceNom(LivrePolice(7)), QStringLiteral("Police du système"));
    EXPECT_EQ(livreRoleNom(Legende), QStringLiteral("Légende"));
    EXPECT_EQ(livreRoleNom(LivreRoleTexte(9)), "Texte libre");
}

TEST(LivreModele, SpineCoverAndZones) {
    LivreProjet p;
    p.format = QStringLiteral("carre-20");
    p.pages.resize(21);
    // Two pages make a sheet and an odd last page adds no thickness: 21 pages and 20 pages both
    // count as 10 sheets, and 1.2 mm over 10 sheets is 0.12 mm a sheet.
    EXPECT_NEAR(livreDosMm(p), 1.2, 1e-12);
    p.pages.resize(20);
    EXPECT_NEAR(livreDosMm(p), 1.2, 1e-12);
    // Back, spine and front side by side: 200 + 1.2 + 200 = 401.2.
    EXPECT_NEAR(livreCouverturePlateMm(p).width(), 401.2, 1e-9);
    const ZonesCouverture z = livreZonesCouverture(p);
    // The back cover lies on the left and the front on the right, as on a cover laid open with its
    // outside up. The zones share their edges and stop at the trim size, without bleed.
    expectRectLivre(z.quatrieme, 0, 0, 200, 200);
    expectRectLivre(z.dos, 200, 0, 1.2, 200);
    expectRectLivre(z.premiere, 201.2, 0, 200, 200);
    expectRectLivre(z.ensemble, 0, 0, 401.2, 200);
}

TEST(LivreModele, NewProjectCoverCellsAndTitle) {
    const LivreProjet p = livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), 20);
    ASSERT_EQ(p.pages.size(), 20);
    ASSERT_EQ(p.couverture.cellules.size(), 2);
    // A 3 mm bleed goes on the outer edges and none towards the spine: the back runs from -3 to
    // 200, the front from 201.2 to 404.2, and the height is 200 + 2 × 3 = 206. The spine is left
    // uncovered.
    expectRectLivre(p.couverture.cellules[0].rect, -3, -3, 203, 206);
    expectRectLivre(p.couverture.cellules[1].rect, 201.2, -3, 203, 206);
    for (const FreeCell& c : p.couverture.cellules) {
        EXPECT_EQ(c.photo, -1);
        EXPECT_EQ(c.ajustement, Fill);
        EXPECT_TRUE(c.caption.isEmpty());
    }
    ASSERT_EQ(p.couverture.textes.size(), 1);
    const LivreTexte& t = p.couverture.textes[0];
    // The title box is the front cover inset by 5 mm on all sides: 201.2 + 5 = 206.2, and 200 - 2
    // × 5 = 190.
    expectRectLivre(t.rect, 206.2, 5, 190, 190);
    EXPECT_EQ(t.role, Titre);
    EXPECT_EQ(t.taille_pt, 40);
    EXPECT_EQ(t.align_h, 1);
    EXPECT_EQ(t.align_v, 1);
    EXPECT_EQ(t.couleur, QColor(0, 0, 0));
    EXPECT_TRUE(t.texte.isEmpty());
    EXPECT_TRUE(p.photos.isEmpty());
    // Neither the name nor the format is normalised here.
    EXPECT_EQ(livreNouveau(QStringLiteral(" "), QStringLiteral("a5"), 2).format, "a5");

    // An odd count is rounded down to an even one, then raised to at least 2: 7 gives 6, while 1,
    // 0 and the negative counts all give 2.
    const std::pair<int, int> comptes[] = {{7, 6}, {1, 2}, {0, 2}, {-5, 2}, {-8, 2}, {4, 4}};
    for (const auto& [demande, attendu] : comptes)
        EXPECT_EQ(livreNouveau(QStringLiteral("x"), QStringLiteral("carre-20"), demande).pages.size(), attendu)
            << demande;
}

TEST(LivreModele, NormalisationRepairs) {
    // The change spoils a valid project and the check looks at the repaired value; the name labels
    // the failures.
    struct Cas {
        const char* nom;
        std::function<void(LivreProjet&)> changer;
        std::function<void(const LivreProjet&)> verifier;
    };
    const Cas cas[] = {
        {"format", [](LivreProjet& p) { p.format = QStringLiteral("a5"); },
         [](const LivreProjet& p) { EXPECT_EQ(p.format, "carre-20"); }},
        {"nom blanc", [](LivreProjet& p) { p.nom = QStringLiteral("   "); },
         [](const LivreProjet& p) { EXPECT_EQ(p.nom, "Livre sans titre"); }},
        {"dpi", [](LivreProjet& p) { p.dpi = 200; }, [](const LivreProjet& p) { EXPECT_EQ(p.dpi, 300); }},
        {"fond perdu", [](LivreProjet& p) { p.fond_perdu_mm = 12; },
         [](const LivreProjet& p) { EXPECT_EQ(p.fond_perdu_mm, 10); }},
        {"fond perdu négatif", [](LivreProjet& p) { p.fond_perdu_mm = -2; },
         [](const LivreProjet& p) { EXPECT_EQ(p.fond_perdu_mm, 0); }},
        {"marge", [](LivreProjet& p) { p.marge_securite_mm = -1; },
         [](const LivreProjet& p) { EXPECT_EQ(p.marge_securite_mm, 0); }},
        {"marge haute", [](LivreProjet& p) { p.marge_securite_mm = 25; },
         [](const LivreProjet& p) { EXPECT_EQ(p.marge_securite_mm, 20); }},
        {"épaisseur", [](LivreProjet& p) { p.epaisseur_feuille_mm = 0; },
         [](const LivreProjet& p) { EXPECT_EQ(p.epaisseur_feuille_mm, 0.01); }},
        {"épaisseur haute", [](LivreProjet& p) { p.epaisseur_feuille_mm = 3; },
         [](const LivreProjet& p) { EXPECT_EQ(p.epaisseur_feuille_mm, 2); }},
        {"pages vides", [](LivreProjet& p) { p.pages.clear(); },
         [](const LivreProjet& p) { EXPECT_EQ(p.pages.size(), 2); }},
        {"pages impaires",
         [](LivreProjet& p) {
             // The third page gets a cell so that the check can tell where the missing page goes:
             // it must be added blank at the end, leaving the filled page at its index.
             p.pages.resize(3);
             p.pages[2].cellules = {celluleLivre(1, 1, 1, 1)};
         },
         [](const LivreProjet& p) {
             ASSERT_EQ(p.pages.size(), 4);
             EXPECT_EQ(p.pages[2].cellules.size(), 1);
             EXPECT_TRUE(p.pages[3].cellules.isEmpty());
         }},
        {"photo hors liste",
         [](LivreProjet& p) {
             // With five photos the valid indexes are 0 to 4, so 5 is the first one past the end.
             // A negative index other than -1 is brought back to -1 as well, and the cover cells
             // follow the same rule as the pages.
             p.photos.resize(5);
             p.pages[0].cellules = {celluleLivre(0, 0, 1, 1, 5), celluleLivre(0, 0, 1, 1, -3)};
             p.couverture.cellules[0].photo = 9;
         },
         [](const LivreProjet& p) {
             EXPECT_EQ(p.pages[0].cellules[0].photo, -1);
             EXPECT_EQ(p.pages[0].cellules[1].photo, -1);
             EXPECT_EQ(p.couverture.cellules[0].photo, -1);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        LivreProjet p = projetNormal();
        c.changer(p);
        // The result says whether something was changed. The second call below must return false,
        // which shows that a repaired value is itself accepted.
        EXPECT_TRUE(livreNormaliser(p));
        c.verifier(p);
        EXPECT_FALSE(livreNormaliser(p));
    }
}

TEST(LivreModele, NormalisationKeepsWhatIsValid) {
    LivreProjet p = projetNormal();
    // Only a name made wholly of blanks is replaced; spaces around a real name are kept as typed.
    p.nom = QStringLiteral("  Été  ");
    p.dpi = 600;
    p.photos.resize(5);
    // A cell lying far off the page is not moved or dropped, and -1 and 4 are the two ends of the
    // valid index range for five photos. The two pages left below are the smallest count accepted.
    p.pages[0].cellules = {celluleLivre(-50, 900, 1, 1, -1), celluleLivre(0, 0, 1, 1, 4)};
    p.pages.resize(2);
    const LivreProjet avant = p;
    EXPECT_FALSE(livreNormaliser(p));
    EXPECT_EQ(p, avant);
    EXPECT_EQ(p.nom, "  Été  ");
    // 150 is accepted like 600 above, whereas 200 is replaced by 300 in the repair cases.
    p.dpi = 150;
    EXPECT_FALSE(livreNormaliser(p));
}

TEST(LivreModele, ResolvesPhotosByIdThenSizeAndPath) {
    LivreProjet p;
    // The first two values are the id and the file size, followed by the path and the name shown
    // to the user.
    p.photos = {{7, 100, QStringLiteral("/x/a.jpg"), QStringLiteral("a.jpg")},
                {8, 200, QStringLiteral("/x/é.jpg"), QStringLiteral("é.jpg")},
                {9, 300, QStringLiteral("/x/c.jpg"), QStringLiteral("c.jpg")}};
    // The id alone is enough here: the path differs from the project's and the match still holds.
    PhotoRecord a;
    a.id = 7;
    a.file_path = std::string("/autre/a.jpg");
    PhotoRecord b;  // re-imported: a new id, same size and path
    b.id = 42;
    b.file_size = 200;
    b.file_path = QStringLiteral("/x/é.jpg").toStdString();
    PhotoRecord c;  // the same path, another size
    c.id = 43;
    c.file_size = 301;
    c.file_path = std::string("/x/c.jpg");
    // The records are given in reverse order on purpose: the result must follow the order of the
    // project's photos, not that of the records.
    const LivrePhotosResolues r = livreResoudrePhotos(p, {c, b, a});
    ASSERT_EQ(r.photos.size(), 3);
    EXPECT_EQ(r.photos[0].id, 7);
    EXPECT_EQ(r.photos[1].id, 42);
    // An unmatched photo keeps its place with the id -1. Dropping it would shift the ones after it
    // and the cells' indexes would point at the wrong pictures.
    EXPECT_EQ(r.photos[2].id, -1);
    EXPECT_EQ(r.manquantes, QStringList{"c.jpg (/x/c.jpg)"});
    const LivrePhotosResolues vide = livreResoudrePhotos(LivreProjet{}, {a});
    EXPECT_TRUE(vide.photos.isEmpty());
    EXPECT_TRUE(vide.manquantes.isEmpty());
}

}  // namespace
}  // namespace vantorel::print
