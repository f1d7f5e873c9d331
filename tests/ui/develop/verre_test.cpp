// The floating glass scene of the develop view (built only when glass is
// on and what it shows changed, published again when another view took the
// glass), its withdrawal on an appearance change, and the stacking of the
// overlays that float over the canvas.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

#include <QToolButton>

#include <QFrame>
#include <QLabel>
#include <QPainter>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/verre_flottant.h"

using arl_dev::DevTest;
using vantorel::DevelopView;
namespace vf = vantorel::verreflottant;

namespace {

QImage uni(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// Floating glass on (studio dark, glass, translucent) for one test.
class Verre : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        theme_ = vantorel::theme::detail::gTheme;
        verre_ = vantorel::theme::detail::gVerre;
        opaque_ = vantorel::verre::detail::gOpaque;
        poserVerre(true);
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1400, 900);
        vue_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        vue_.reset();
        vf::publierScene(nullptr, nullptr);
        vantorel::theme::detail::gTheme = theme_;
        vantorel::theme::detail::gVerre = verre_;
        vantorel::verre::detail::gOpaque = opaque_;
    }
    static void poserVerre(bool actif) {
        vantorel::theme::detail::gTheme = 1;
        vantorel::theme::detail::gVerre = actif;
        vantorel::verre::detail::gOpaque = false;
        ASSERT_EQ(vf::actif(), actif);
    }
    std::unique_ptr<DevelopView> vue_;
    int theme_ = 0;
    bool verre_ = false, opaque_ = false;
};

} // namespace

TEST_F(Verre, SceneFloueAuQuartPublieeUneFoisParEtat) {
    const QImage photo = uni(600, 400, qRgb(230, 20, 20));
    const QRectF cible(200, 100, 900, 600);
    vue_->canvas().majSceneVerre(vue_.get(), photo, cible, QRectF(photo.rect()));
    const QImage& scene = vue_->canvas().sceneVerre();
    ASSERT_EQ(scene.size(), QSize(350, 225));
    EXPECT_EQ(vf::vuePubliee(), vue_.get());
    EXPECT_EQ(vue_->canvas().cleSceneVerre(),
              QStringLiteral("%1|200,100,900,600|0,0,600,400|1400x900|1").arg(photo.cacheKey()));
    // The photo covers the whole scene (stretched behind, in place on top).
    for (const QPoint& p : {QPoint(2, 2), QPoint(175, 112), QPoint(347, 222)}) {
        SCOPED_TRACE(p.x());
        const QColor c = scene.pixelColor(p);
        EXPECT_GT(c.red(), 200);
        EXPECT_LT(c.green(), 50);
    }

    // Another widget took the glass: the same paint publishes ours again,
    // without rebuilding it.
    const qint64 cle = scene.cacheKey();
    QWidget autre;
    const QImage sienne = uni(10, 10, qRgb(0, 0, 0));
    vf::publierScene(&autre, &sienne);
    vue_->canvas().majSceneVerre(vue_.get(), photo, cible, QRectF(photo.rect()));
    EXPECT_EQ(vf::vuePubliee(), vue_.get());
    EXPECT_EQ(vue_->canvas().sceneVerre().cacheKey(), cle);
    // Any change of the target rebuilds it.
    vue_->canvas().majSceneVerre(vue_.get(), photo, cible.translated(1, 0), QRectF(photo.rect()));
    EXPECT_NE(vue_->canvas().sceneVerre().cacheKey(), cle);
}

TEST_F(Verre, LaPeintureDuCanevasPublieLaScene) {
    arl_dev::poserImageAffichee(*vue_, uni(600, 400, qRgb(20, 20, 230)));
    vue_->repaint();
    EXPECT_EQ(vf::vuePubliee(), vue_.get());
    ASSERT_FALSE(vue_->canvas().sceneVerre().isNull());
    EXPECT_GT(vue_->canvas().sceneVerre().pixelColor(175, 112).blue(), 200);
}

TEST_F(Verre, TailleMinimaleEtVerreEteint) {
    const QImage photo = uni(60, 40, qRgb(1, 2, 3));
    // Inside a window, the view takes any size its parent gives it.
    QWidget fenetre;
    vue_->setParent(&fenetre);
    vue_->setMinimumSize(0, 0);
    vue_->resize(3, 50);
    ASSERT_EQ(vue_->size(), QSize(3, 50));
    vue_->canvas().majSceneVerre(vue_.get(), photo, QRectF(0, 0, 3, 2), QRectF(photo.rect()));
    EXPECT_EQ(vue_->canvas().sceneVerre().size(), QSize(1, 12));

    // Glass turned off: the scene is withdrawn and no paint publishes one.
    poserVerre(false);
    vue_->actualiserVerre();
    EXPECT_EQ(vf::vuePubliee(), nullptr);
    EXPECT_TRUE(vue_->canvas().sceneVerre().isNull());
    vue_->canvas().majSceneVerre(vue_.get(), photo, QRectF(0, 0, 3, 2), QRectF(photo.rect()));
    EXPECT_TRUE(vue_->canvas().sceneVerre().isNull());
    EXPECT_EQ(vf::vuePubliee(), nullptr);
    // Back on: the next paint builds it again.
    poserVerre(true);
    vue_->actualiserVerre();
    vue_->canvas().majSceneVerre(vue_.get(), photo, QRectF(0, 0, 3, 2), QRectF(photo.rect()));
    EXPECT_EQ(vf::vuePubliee(), vue_.get());
    vue_.reset();
}

TEST_F(Verre, LesSurcouchesRestentAuDessus) {
    auto* barre = new QFrame;
    barre->setMinimumHeight(30);
    vue_->installerBarreOutils(barre);
    QWidget* indicateur = vue_->chargement().indicateur();
    ASSERT_NE(indicateur, nullptr);
    auto dessus = [&] {
        QList<QWidget*> enfants;
        for (QObject* o : vue_->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) enfants << w;
        return enfants;
    };
    // From the bottom up: the tool bar, the proofing button, the indicator.
    QList<QWidget*> ordre{barre};
    if (QWidget* epreuve = vue_->outil<vantorel::OutilEpreuvage>().bouton()) ordre << epreuve;
    ordre << indicateur;
    const auto auDessus = [&](const QList<QWidget*>& e) { return e.mid(e.size() - ordre.size()); };
    vue_->ordonnerSurcouches();
    QList<QWidget*> e = dessus();
    ASSERT_GE(e.size(), ordre.size());
    EXPECT_EQ(auDessus(e), ordre);

    // A new child raised above the indicator is put back under the overlays.
    auto* nouveau = new QLabel(QStringLiteral("x"), vue_.get());
    nouveau->raise();
    ASSERT_EQ(dessus().last(), nouveau);
    vue_->ordonnerSurcouches();
    e = dessus();
    EXPECT_EQ(auDessus(e), ordre);
    EXPECT_LT(e.indexOf(nouveau), e.indexOf(barre));
    // In order already: nothing moves.
    const QList<QWidget*> avant = dessus();
    vue_->ordonnerSurcouches();
    EXPECT_EQ(dessus(), avant);
}

// The right-hand panel and the presets column paint the frosted photo
// behind them under their content, so that their labels read over a photo
// zoomed in under them; without glass they paint none of it.
TEST_F(Verre, LesPanneauxLaterauxMontrentLaPhotoDepolieDerriereEux) {
    const QImage photo = uni(600, 400, qRgb(230, 20, 20));
    vue_->canvas().majSceneVerre(vue_.get(), photo, QRectF(vue_->rect()), QRectF(photo.rect()));
    QWidget* droite = nullptr;
    QWidget* gauche = nullptr;
    for (QWidget* w : vue_->findChildren<QWidget*>(QStringLiteral("devPanel")))
        (w->property("colonnePresets").toBool() ? gauche : droite) = w;
    ASSERT_NE(droite, nullptr);
    ASSERT_NE(gauche, nullptr);
    for (QWidget* panneau : {droite, gauche}) {
        SCOPED_TRACE(panneau == droite ? "droite" : "gauche");
        ASSERT_GT(panneau->height(), 40);
        // Its last rows hold no child widget.
        const QImage vu = panneau->grab().toImage();
        const QColor c = vu.pixelColor(vu.width() / 2, vu.height() - 8);
        EXPECT_GT(c.red(), c.green() + 40) << qPrintable(c.name());
    }
    poserVerre(false);
    vue_->actualiserVerre();
    const QImage vu = droite->grab().toImage();
    const QColor c = vu.pixelColor(vu.width() / 2, vu.height() - 8);
    EXPECT_LT(c.red(), c.green() + 10) << qPrintable(c.name());
}

// Side by side under glass: both halves stay in the free zone, off the
// panels, as the fitted photo does.
TEST_F(Verre, AvantApresCoteACoteDansLaZoneLibre) {
    const QImage avant = uni(1000, 667, qRgb(200, 30, 30));
    const QImage apres = uni(1000, 667, qRgb(30, 30, 200));
    arl_dev::poserImageAffichee(*vue_, apres);
    vue_->outil<vantorel::OutilAvantApres>().poserEtat(avant, false, 1);
    ASSERT_TRUE(vue_->outil<vantorel::OutilAvantApres>().coteACoteActif());
    const QRect libre = vue_->zoom().zoneLibre();
    ASSERT_LT(libre.width(), vue_->zoom().imageZone().width()) << "the panels float over the image zone";
    QImage vu(vue_->size(), QImage::Format_RGB32);
    vu.fill(Qt::black);
    vue_->render(&vu, QPoint(), QRegion(), QWidget::RenderFlags());  // the canvas alone, without the panels
    QRect dessinees[2];
    for (int y = 0; y < vu.height(); ++y)
        for (int x = 0; x < vu.width(); ++x) {
            const QRgb p = vu.pixel(x, y);
            if (p == avant.pixel(0, 0)) dessinees[0] |= QRect(x, y, 1, 1);
            if (p == apres.pixel(0, 0)) dessinees[1] |= QRect(x, y, 1, 1);
        }
    for (const QRect& r : dessinees) {
        EXPECT_FALSE(r.isEmpty());
        EXPECT_TRUE(libre.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    EXPECT_LT(dessinees[0].right(), dessinees[1].left()) << "before on the left";
}
