// The canvas's zoom and pan on their own: the image zone left by the panels,
// the zoom calls with what they ask of the view around them, and the focus
// anchored under a widget point.

#include <QWidget>

#include <cmath>

#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/develop/zoom_toile.h"

namespace vantorel {
namespace {

// The panel pointers are handed over through dispo_, and a test can change it after zoom_ is
// built: the next imageZone() call has to follow the change.
class ZoomToileTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        // The three panels tile the 1000 × 700 view without overlap: the bar takes the top 40
        // pixels, the develop panel the right 200 and the filmstrip the bottom 100. The expected
        // rectangles below rest on these numbers.
        vue_.resize(1000, 700);
        barre_ = new QWidget(&vue_);
        barre_->setGeometry(0, 0, 800, 40);
        panneau_ = new QWidget(&vue_);
        panneau_->setGeometry(800, 0, 200, 700);
        bande_ = new QWidget(&vue_);
        bande_->setGeometry(0, 600, 800, 100);
        dispo_.barreOutils = barre_;
        dispo_.panneauDev = panneau_;
        dispo_.panneauFilmstrip = bande_;
        vue_.show();
        rendus_.image() = QImage(3000, 2000, QImage::Format_RGB32);
        // The lambdas read and count through this, so a test can flip recadrage_ at any moment and
        // zoom_ sees the new value at its next question.
        zoom_.poserLiens({.recadrageActif = [this] { return recadrage_; },
                          .quitterComparaison = [this] { ++comparaisons_; },
                          .pleineResolution = [this] { ++pleinesRes_; },
                          .zoomChange = [this] { ++annonces_; }});
    }

    // Order matters here: zoom_ is built from vue_, toile_, rendus_ and dispo_, so it comes after
    // them and is destroyed before them. The three panels are children of vue_, which deletes
    // them.
    QWidget vue_;
    QWidget* barre_ = nullptr;
    QWidget* panneau_ = nullptr;
    QWidget* bande_ = nullptr;
    DispositionDeveloppement dispo_;
    DevelopCanvas toile_;
    RenderScheduler rendus_;
    ZoomToile zoom_{&vue_, toile_, rendus_, dispo_};
    bool recadrage_ = false;
    int comparaisons_ = 0, pleinesRes_ = 0, annonces_ = 0;
};

TEST_F(ZoomToileTest, TheImageZoneIsWhatThePanelsLeave) {
    // Width 1000 - 200 = 800, top 40, height 700 - 40 - 100 = 560.
    EXPECT_EQ(zoom_.imageZone(), QRect(0, 40, 800, 560));
    EXPECT_TRUE(zoom_.imageZone().contains(zoom_.zoneLibre()));
    bande_->hide();  // a hidden filmstrip gives its height back
    EXPECT_EQ(zoom_.imageZone(), QRect(0, 40, 800, 660));
    // A null pointer counts as no panel, even though the widget itself is still a visible child of
    // vue_. With the filmstrip still hidden, the whole view is left.
    dispo_.panneauDev = nullptr;
    dispo_.barreOutils = nullptr;
    EXPECT_EQ(zoom_.imageZone(), QRect(0, 0, 1000, 700));
}

TEST_F(ZoomToileTest, ZoomCallsAskTheViewForWhatTheyNeed) {
    enum Appel { Niveau, Continu, Par };
    struct Cas {
        const char* nom;
        bool recadrage;
        Appel appel;
        double valeur;  // a level, a factor, or a multiple of the fit factor
        int niveau;
        double continuSurAjuste;  // expected factor over the fit factor (0: none)
        int annonces, pleinesRes, comparaisons;
        Qt::CursorShape curseur;
    };
    // Two patterns run through the rows. A full-resolution render is asked for exactly where the
    // open hand shows, that is, where the photo is larger than the fit. An accepted factor leaves
    // the comparison, even one that ends up as the fit, while a level does not. A refused call
    // changes and announces nothing.
    const Cas cas[] = {
        {"level 1", false, Niveau, 1, 1, 0.0, 1, 1, 0, Qt::OpenHandCursor},
        {"level 9 is held at 3", false, Niveau, 9, 3, 0.0, 1, 1, 0, Qt::OpenHandCursor},
        {"fit", false, Niveau, 0, 0, 0.0, 1, 0, 0, Qt::ArrowCursor},
        {"crop mode refuses a level", true, Niveau, 2, 0, 0.0, 0, 0, 0, Qt::ArrowCursor},
        {"a factor near fit fits", false, Continu, 1.005, 0, 0.0, 1, 0, 1, Qt::ArrowCursor},
        {"a factor beyond fit", false, Continu, 1.5, 0, 1.5, 1, 1, 1, Qt::OpenHandCursor},
        {"a factor below fit", false, Continu, 0.5, 0, 0.5, 1, 0, 1, Qt::ArrowCursor},
        {"crop mode refuses a factor", true, Continu, 1.5, 0, 0.0, 0, 0, 0, Qt::ArrowCursor},
        {"twice from fit", false, Par, 2.0, 0, 2.0, 1, 1, 1, Qt::OpenHandCursor},
        {"no ratio", false, Par, 0.0, 0, 0.0, 0, 0, 0, Qt::ArrowCursor},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The rows share one canvas, so each starts again from the fit; "twice from fit" would
        // otherwise multiply the previous row's factor.
        toile_.poserZoom(0, 0.0);
        vue_.setCursor(Qt::ArrowCursor);
        recadrage_ = k.recadrage;
        comparaisons_ = pleinesRes_ = annonces_ = 0;
        const double ajuste = zoom_.fitFactor();
        // With a fit factor of 0, each expected product would be 0 too and the factor rows would
        // prove nothing.
        ASSERT_GT(ajuste, 0.0);
        if (k.appel == Niveau)
            zoom_.setZoom(int(k.valeur));
        else if (k.appel == Continu)
            zoom_.setZoomContinuous(k.valeur * ajuste);
        else
            zoom_.zoomBy(k.valeur);
        EXPECT_EQ(toile_.niveauZoom(), k.niveau);
        // A factor of 1.5 times the fit is stored as given, but 1.005 times is close enough to be
        // taken as the fit itself, stored as 0.
        EXPECT_NEAR(toile_.zoomContinu(), k.continuSurAjuste * ajuste, 1e-9);
        EXPECT_EQ(annonces_, k.annonces);
        EXPECT_EQ(pleinesRes_, k.pleinesRes);
        EXPECT_EQ(comparaisons_, k.comparaisons);
        EXPECT_EQ(vue_.cursor().shape(), k.curseur);
        EXPECT_EQ(zoom_.zoomActive(), toile_.zoomDemande() && !k.recadrage);
        // The "below fit" row tells the two questions apart: at half the fit factor the zoom is
        // active, yet not beyond the fit.
        EXPECT_EQ(zoom_.zoomeAuDelaAjuste(), zoom_.zoomActive() && zoom_.zoomFactor() > ajuste);
    }
}

TEST_F(ZoomToileTest, AZoomKeepsTheImagePointUnderItsAnchor) {
    const QRect ajuste = zoom_.rectAjusteApercu();
    EXPECT_TRUE(zoom_.zoneLibre().contains(ajuste));
    EXPECT_EQ(zoom_.annotTargetRect(), ajuste);
    // QRect::center() rounds down to a whole pixel, so adding 0.5 lands at most half a pixel from
    // the true middle; hence the loose tolerance of 1e-3.
    const std::array<double, 4> centre = zoom_.imagePointAtDev(QPointF(ajuste.center()) + QPointF(0.5, 0.5));
    EXPECT_NEAR(centre[0], 0.5, 1e-3);
    EXPECT_NEAR(centre[1], 0.5, 1e-3);

    // The anchor is off centre on both axes: a zoom that ignored it and grew around the middle
    // would move this point and fail.
    const QPointF ancre(ajuste.left() + ajuste.width() * 0.4, ajuste.top() + ajuste.height() * 0.45);
    const std::array<double, 4> avant = zoom_.imagePointAtDev(ancre);
    zoom_.setZoom(1, &ancre);
    const std::array<double, 4> apres = zoom_.imagePointAtDev(ancre);
    EXPECT_NEAR(apres[0], avant[0], 1e-6);
    EXPECT_NEAR(apres[1], avant[1], 1e-6);
    EXPECT_EQ(zoom_.annotTargetRect(), toile::enPixels(zoom_.zoomDisplayRect()));

    // A pan far past the edge is held so that the photo still covers the zone.
    toile_.commencerPan(QPoint(0, 0));
    // The pan started at (0, 0), so this asks for a shift of 100000 pixels right and down, which
    // would uncover the left and top edges.
    zoom_.deplacerPan(QPoint(100000, 100000));
    EXPECT_LE(zoom_.zoomDisplayRect().left(), zoom_.imageZone().left());
    EXPECT_LE(zoom_.zoomDisplayRect().top(), zoom_.imageZone().top());
    // QRect::right() is left + width - 1, so 799 for this zone of 800 pixels; hence a strict
    // comparison here.
    EXPECT_GT(zoom_.zoomDisplayRect().right(), zoom_.imageZone().right());
}

}  // namespace
}  // namespace vantorel
