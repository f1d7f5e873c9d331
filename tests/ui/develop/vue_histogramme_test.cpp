// The histogram above the develop panel: fed with the displayed render,
// emptied with the photo, its lamps driving the view's clipping display and
// its shooting-data line taken from the photo.

#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

#include <numeric>
#include <string>

#include <gtest/gtest.h>

#include "engine/model/develop_json.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/tasks/taches.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;
using arl_rendu::MoteurTest;

// Tests drive a shown DevelopView whose renders come from the engine supplied by MoteurTest, and
// read the results from the HistogramPanel found inside it. The exposure given to photo() decides
// the uniform grey of the render, and rendu() tells when that grey has reached both the
// scheduler's image and the panel. Renders arrive later than setPhoto, so counts and tooltips are
// read only after attendreRendu. The engine is installed before the view is built and removed
// after the view and its background work are gone.
class VueHistogramme : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        rendu::MoteurRendu::installer(std::make_shared<rendu::MoteurRendu>(*moteur_.moteur()));
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1200, 800);
        vue_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(vue_.get()));
        panneau_ = vue_->findChild<HistogramPanel*>();
        ASSERT_NE(panneau_, nullptr);
    }
    void TearDown() override {
        // The view goes first so that it starts no more work; the waits then drain tasks and
        // preview writes before the engine is taken away.
        vue_.reset();
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
    }

    // A real JPEG, rendered by the double as a uniform grey that follows the
    // exposure: +4 EV burns every pixel to 255.
    PhotoRecord photo(std::int64_t id, double exposition, float iso, float focale, float ouverture, float pose) {
        PhotoRecord r;
        r.id = id;
        r.file_path = arl_dev::testdata("jpeg/Canon_EOS5D-MIII__K6A7944.JPG");
        engine::DevelopParams p;
        p.exposure = exposition;
        r.develop_params = engine::toJson(p);
        r.iso = iso;
        r.focal_len = focale;
        r.aperture = ouverture;
        r.shutter = pose;
        return r;
    }
    // Checks the image and the histogram together, so a new image with old counts does not pass.
    // The null test must precede pixel(0, 0).
    bool rendu(std::uint8_t gris) const {
        const QImage& image = vue_->scheduler().image();
        return panneau_->hasData && !image.isNull() && qRed(image.pixel(0, 0)) == gris &&
               panneau_->histogram.luma[gris] > 0;
    }

    MoteurTest moteur_;
    std::unique_ptr<DevelopView> vue_;
    // Owned by the view: dangling once vue_ is reset.
    HistogramPanel* panneau_ = nullptr;
};

TEST_F(VueHistogramme, ItSitsAboveThePagesAndFollowsTheDisplayedRender) {
    EXPECT_EQ(panneau_->height(), 123);
    auto* pages = vue_->findChild<QStackedWidget*>(QStringLiteral("retoucheModules"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(panneau_->parentWidget(), pages->parentWidget());
    // Both geometries are relative to the parent checked just above, which makes them comparable.
    EXPECT_LT(panneau_->geometry().bottom(), pages->geometry().top());

    vue_->setPhoto(photo(1, 4.0, 100, 35, 2.8f, 1.0f / 250));
    EXPECT_EQ(panneau_->ligneExif(), QStringLiteral("ISO 100 · 35 mm · f/2,8 · 1/250 s"));
    ASSERT_TRUE(attendreRendu([&] { return rendu(255); }));
    const auto& h = panneau_->histogram;
    // Each counted pixel falls in one luma bin, so the sum is the pixel total; red[255] equal to
    // it means that all of them are burnt.
    const quint64 pixels = std::accumulate(h.luma.begin(), h.luma.end(), quint64(0));
    EXPECT_EQ(h.red[255], pixels);
    // The counts are those of the whole displayed render.
    const QImage& image = vue_->scheduler().image();
    const QString aide = panneau_->toolTipAt(panneau_->lampButtonRect(true).center());
    // Only the last three digits are compared, so the way the tooltip groups thousands does not
    // matter: 960000 would be looked up as "000".
    EXPECT_TRUE(aide.contains(QString::number(quint64(image.width()) * image.height()).right(3))) << aide.toStdString();
    EXPECT_TRUE(aide.contains(QStringLiteral("à 255 sur le canal rouge"))) << aide.toStdString();

    // A new photo: the old data is forgotten at once, the new render comes in.
    vue_->setPhoto(photo(2, 0.0, 0, 0, 0, 0));
    // Read before any wait, so the reset has to happen inside setPhoto.
    EXPECT_FALSE(panneau_->hasData);
    // Zero stands for a missing value and shows as a dash.
    EXPECT_EQ(panneau_->ligneExif(), QStringLiteral("ISO — · — mm · f/— · — s"));
    ASSERT_TRUE(attendreRendu([&] { return rendu(100); }));
    EXPECT_EQ(panneau_->histogram.red[255], 0u);

    vue_->clearPhoto();
    EXPECT_FALSE(panneau_->hasData);
    EXPECT_FALSE(panneau_->courbesAffichees());
}

TEST_F(VueHistogramme, ALampClickTogglesTheViewsClippingDisplayAndTheLampsFollowIt) {
    // The starting state is read, not assumed; later checks are relative to it.
    const bool avant = vue_->outil<OutilAidesAffichage>().ecretageActif();
    EXPECT_EQ(panneau_->ecretageAffiche(), avant);
    vue_->setPhoto(photo(1, 4.0, 200, 50, 4, 2));
    ASSERT_TRUE(attendreRendu([&] { return rendu(255); }));

    QTest::mouseClick(panneau_, Qt::LeftButton, Qt::NoModifier, panneau_->clickZoneRect(true).center());
    EXPECT_EQ(vue_->outil<OutilAidesAffichage>().ecretageActif(), !avant);
    EXPECT_EQ(panneau_->ecretageAffiche(), !avant);
    // The click was on the other lamp's zone: this one must reflect the same state.
    EXPECT_EQ(panneau_->toolTipAt(panneau_->lampButtonRect(false).center()).section(QLatin1Char('\n'), 0, 0),
              HistogramPanel::aideClic(!avant));
    // The view's own toggle (the J key) reaches the lamps too.
    vue_->outil<OutilAidesAffichage>().basculerEcretage();
    // Two toggles, one from each side, lead back to the starting state.
    EXPECT_EQ(vue_->outil<OutilAidesAffichage>().ecretageActif(), avant);
    EXPECT_EQ(panneau_->ecretageAffiche(), avant);
}

}  // namespace
}  // namespace vantorel
