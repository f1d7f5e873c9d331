// The registry of develop tools offers canvas input in its order and stops at
// the first tool that takes it; it finds a tool by name or by type, and each
// tool's overlay is painted, lowest layer first, then first tool lowest.

#include <QImage>
#include <QPainter>

#include <vector>

#include <gtest/gtest.h>

#include "tests/support/application_essai.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/outil_developpement.h"

namespace vantorel {
namespace {

// A tool that takes presses left of `limite` and paints a column of its colour.
class OutilEssaiRegistre : public OutilDeveloppement {
public:
    OutilEssaiRegistre(DevelopSession& s, QString nom, double limite, QColor couleur, int couche = 0)
        : OutilDeveloppement(s), nom_(std::move(nom)), limite_(limite), couleur_(couleur), couche_(couche) {}
    QString identifiant() const override { return nom_; }
    // Counts the offer before deciding, so a refused press is counted too and the test can tell
    // which tools were asked.
    bool appuyerToile(const GesteToile& g) override {
        ++appuis;
        return g.position.x() < limite_;
    }
    // Just the tool named "b" takes Escape, so the key has to pass the tool before it in the
    // registry.
    bool toucheToile(int touche, Qt::KeyboardModifiers) override { return touche == Qt::Key_Escape && nom_ == "b"; }
    // Covers the whole 2 x 1 image, so the colour left at the end is that of the last tool
    // painted.
    void peindreSurcouche(QPainter& p) const override {
        p.fillRect(0, 0, 2, 1, couleur_);
        ordrePeint.push_back(nom_);
    }
    int couchePeinture() const override { return couche_; }
    void oublierGestes() override { ++oublis; }
    int appuis = 0;
    int oublis = 0;

private:
    QString nom_;
    double limite_;
    QColor couleur_;
    int couche_;

public:
    // Shared by all the tools, so that their calls form one sequence. It also outlives each test,
    // so a test that reads it must clear it before painting.
    inline static std::vector<QString> ordrePeint;
};

TEST(RegistreOutilsTest, OffersInputInOrderAndStopsAtTheTaker) {
    arl_essai::application();
    DevelopSession session;
    OutilEssaiRegistre a(session, "a", 10, Qt::red), b(session, "b", 50, Qt::blue);
    RegistreOutils registre;
    registre.ajouter(&a);
    registre.ajouter(&b);
    registre.ajouter(&a);  // added once only
    ASSERT_EQ(registre.outils().size(), 2u);

    struct Cas {
        double x;
        OutilDeveloppement* preneur;
        int appuisA, appuisB;
    };
    // The counts add up over the rows. At 5 the first tool takes the press and the second is not
    // asked; at 30 the first refuses and the second takes it (2 and 1); at 90 both are asked and
    // both refuse (3 and 2).
    const Cas cas[] = {{5, &a, 1, 0}, {30, &b, 2, 1}, {90, nullptr, 3, 2}};
    for (const Cas& c : cas) {
        GesteToile g;
        g.position = QPointF(c.x, 0);
        g.bouton = Qt::LeftButton;
        EXPECT_EQ(registre.appuyer(g), c.preneur) << c.x;
        EXPECT_EQ(a.appuis, c.appuisA) << c.x;
        EXPECT_EQ(b.appuis, c.appuisB) << c.x;
    }
    EXPECT_EQ(registre.touche(Qt::Key_Escape, Qt::NoModifier), &b);
    EXPECT_EQ(registre.touche(Qt::Key_A, Qt::NoModifier), nullptr);
    // The test tool does not override the move handler, so the base class's refusal is what comes
    // back here.
    EXPECT_EQ(registre.deplacer(GesteToile{}), nullptr);

    EXPECT_EQ(registre.trouver("b"), &b);
    EXPECT_EQ(registre.trouver("c"), nullptr);
    // Both tools have this type; the search by type returns the first one added.
    EXPECT_EQ(registre.trouver<OutilEssaiRegistre>(), &a);

    // Unlike input, this reaches both tools and does not stop at the first.
    registre.oublierGestes();
    EXPECT_EQ(a.oublis, 1);
    EXPECT_EQ(b.oublis, 1);

    QImage image(2, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&image);
        registre.peindreSurcouches(p);
    }
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::blue)) << "the last tool paints over the first";
}

// Painting follows the layers, input the registry's order.
TEST(RegistreOutilsTest, PaintsByLayerThenInRegistryOrder) {
    arl_essai::application();
    DevelopSession session;
    OutilEssaiRegistre haut(session, "haut", 10, Qt::green, 2), bas(session, "bas", 10, Qt::red, -1),
        a(session, "a", 10, Qt::blue, 0), b(session, "b", 10, Qt::yellow, 0);
    RegistreOutils registre;
    // The order of adding differs from the layers on purpose, so sorting by layer and keeping the
    // registry's order give different results. All four tools would take a press at 5, so the
    // taker shows the order of input.
    for (OutilEssaiRegistre* o : {&haut, &a, &bas, &b}) registre.ajouter(o);

    GesteToile g;
    g.position = QPointF(5, 0);
    g.bouton = Qt::LeftButton;
    EXPECT_EQ(registre.appuyer(g), &haut) << "input keeps the registry's order";

    OutilEssaiRegistre::ordrePeint.clear();
    QImage image(2, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        registre.peindreSurcouches(p);
    }
    // Layers -1, 0, 0 and 2. The two tools on layer 0 keep the order in which they were added, a
    // before b, so the sort must not reorder equals.
    const std::vector<QString> attendu{"bas", "a", "b", "haut"};
    EXPECT_EQ(OutilEssaiRegistre::ordrePeint, attendu);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::green)) << "the highest layer paints last";
}

}  // namespace
}  // namespace vantorel
