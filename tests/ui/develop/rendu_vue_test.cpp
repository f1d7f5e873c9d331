// The develop view's render road driven through the view, with the engine
// double: renders the tests make slow, failing or cancellable.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QSlider>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "ui/tasks/taches.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "ui/develop/develop_canvas.h"
#include "ui/develop/develop_view.h"
#include "ui/develop/construction_panneau.h"
#include "ui/develop/toile_geometrie.h"
#include "ui/shell/widgets/theme.h"
#include "ui/develop/etat_geste.h"
#include "ui/develop/histogram_panel.h"
#include "ui/develop/prefetch_voisins.h"
#include "ui/develop/render_scheduler.h"
#include "ui/library/preview_pyramid.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;
using arl_rendu::MoteurTest;

class RenduVue : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        rendu::MoteurRendu::installer(moteur_.moteur());
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(800, 600);
    }
    void TearDown() override {
        vue_.reset();
        // Jobs the view does not wait for (gesture previews, the prefetch,
        // the preview store) still call the double: let them end first.
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
    }

    QString fichier(const std::string& nom) {
        const QString p = QString::fromStdString(dossier.file(nom));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo");
        return p;
    }

    PhotoRecord photo(const std::string& nom, const std::string& reglages = "{}", int64_t id = 1) {
        PhotoRecord r;
        r.id = id;
        r.file_path = fichier(nom).toStdString();
        r.develop_params = reglages;
        return r;
    }

    // Opens a photo whose file the real decoder refuses, then gives the view
    // a base of its own, as the base-loaded handler would.
    void ouvrir(const PhotoRecord& r, int largeur = 120, int hauteur = 80) {
        vue_->setPhoto(r);
        ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().chargementBaseEnCours(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(vue_->scheduler().base(), nullptr);
        vue_->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(largeur, hauteur));
    }

    bool calme() const {
        return !vue_->scheduler().apercuEnCours() && !vue_->scheduler().gesteEnCours() && !vue_->scheduler().pleineResEnCours() &&
               !vue_->scheduler().maitreEnCours();
    }
    // Calm, and no render waiting for its delay either.
    bool auRepos() const {
        return calme() && !vue_->scheduler().apercuEnAttente() && !vue_->scheduler().pleineResEnAttente();
    }
    // The pause after which the next gesture starts at the top of the ladder.
    bool pauseDeGeste() {
        constexpr qint64 kPauseEchelleMs = 300;
        return attendreRendu([&] { return vue_->scheduler().etatGeste().chrono.elapsed() >= kPauseEchelleMs; });
    }
    // The paints asked for so far, made now.
    static void peindreLesDemandes() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }

    static int gris(const QImage& i) { return qGray(i.pixel(i.width() / 2, i.height() / 2)); }

    // A gesture: exposure steps, each to its shown preview, until `fini`
    // holds (at most 12); false when it does not, or a step never shows.
    bool glisserJusqua(engine::DevelopParams& p, const std::function<bool()>& fini) {
        for (int i = 0; i < 12 && !fini(); ++i) {
            p.exposure += 0.05;
            vue_->session().params() = p;
            vue_->scheduleRender();
            vue_->scheduleDragPreview();
            if (!attendreRendu([&] { return vue_->scheduler().revisions().affichee == vue_->scheduler().revisions().demandee; }))
                return false;
        }
        return fini();
    }

    // One gesture step to `exposition`: true once its preview is on screen
    // (and no render since).
    bool montrerApercuGeste(double exposition) {
        engine::DevelopParams p = vue_->session().params();
        p.exposure = exposition;
        vue_->session().params() = p;
        vue_->scheduleRender();
        vue_->scheduleDragPreview();
        return attendreRendu([&] { return !vue_->scheduler().gesteEnCours() && !vue_->scheduler().image().isNull(); }) &&
               vue_->scheduler().revisions().rendue < vue_->scheduler().revisions().affichee;
    }

    MoteurTest moteur_;
    std::unique_ptr<DevelopView> vue_;
};

TEST_F(RenduVue, ABurstOfRequestsStartsOneRenderEightyMillisecondsAfterTheLast) {
    ouvrir(photo("a.dng"));
    QElapsedTimer depuisDernier;
    for (int i = 0; i < 20; ++i) {
        vue_->scheduleRender();
        depuisDernier.start();
        QTest::qWait(10);
    }
    EXPECT_EQ(moteur_.rendus.load(), 0) << "nothing starts while requests keep coming";
    ASSERT_TRUE(attendreRendu([&] { return moteur_.rendus.load() > 0; }));
    EXPECT_GE(depuisDernier.elapsed(), 75);
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    EXPECT_EQ(moteur_.rendus.load(), 1);
    EXPECT_EQ(vue_->scheduler().revisions().affichee, vue_->scheduler().revisions().demandee);
    // Its store into the preview pyramid is pending.
    EXPECT_FALSE(vue_->scheduler().stockage().chemin.isEmpty());
}

TEST_F(RenduVue, ARequestDuringARenderCancelsItAndOneRenderFollowsWithTheSettingsOfThatMoment) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 280);
    moteur_.delaiMs = 2000;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().apercuEnCours() && moteur_.enCours.load() > 0; }));
    engine::DevelopParams p = vue_->session().params();
    p.exposure = 1.0;
    vue_->session().params() = p;
    moteur_.delaiMs = 20;
    vue_->scheduleRender();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    EXPECT_LT(t.elapsed(), 1500) << "the first render stopped at its cancel flag";
    EXPECT_EQ(moteur_.annules.load(), 1);
    EXPECT_EQ(moteur_.rendus.load(), 2);
    EXPECT_EQ(moteur_.maxEnCours.load(), 1) << "never two renders of the view at once";
    EXPECT_EQ(gris(vue_->scheduler().image()), 140);
}

TEST_F(RenduVue, AFailedRenderShowsItsRefusalAndNoImage) {
    ouvrir(photo("a.dng"));
    {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.erreur = "Profil refusé";
    }
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return moteur_.rendus.load() == 1 && calme(); }));
    QTest::qWait(50);
    EXPECT_TRUE(vue_->scheduler().image().isNull());
    EXPECT_TRUE(vue_->scheduler().messageRendu().contains("Profil refusé")) << vue_->scheduler().messageRendu().toStdString();
}

TEST_F(RenduVue, MemoryExhaustionInARenderIsAFailedRenderAndTheNextOneWorks) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    moteur_.epuise = true;
    vue_->canvas().poserZoom(1, 0.0);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return moteur_.rendus.load() >= 2 && calme(); }));
    EXPECT_TRUE(vue_->scheduler().image().isNull());
    EXPECT_FALSE(vue_->canvas().pleineResValide());
    moteur_.epuise = false;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && vue_->canvas().pleineResValide() && calme(); }));
}

// The fitted render and the 1:1 render are shown in the bytes the engine
// returned: a copy would hold a second picture at the peak.
TEST_F(RenduVue, TheShownRendersKeepTheEnginesBytes) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    ASSERT_NE(moteur_.octetsDernierRendu.load(), nullptr);
    EXPECT_EQ(static_cast<const void*>(vue_->scheduler().image().constBits()),
              moteur_.octetsDeLargeur(vue_->scheduler().image().width()))
        << "fitted render";
    const int avant = moteur_.rendus.load();
    vue_->canvas().poserZoom(1, 0.0);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->canvas().pleineResValide() && calme(); }));
    ASSERT_GT(moteur_.rendus.load(), avant);
    EXPECT_EQ(vue_->canvas().pleineRes().width(), 240);
    EXPECT_EQ(static_cast<const void*>(vue_->canvas().pleineRes().constBits()), moteur_.octetsDeLargeur(240))
        << "1:1 render";
}

TEST_F(RenduVue, AFailedQuickPreviewNeverRefusesNorDropsTheRender) {
    // The quick preview of the next opening fails only once the real render
    // of the base is running.
    std::atomic<bool> renduParti{false};
    {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.pendantApercu = [&] {
            for (int i = 0; i < 5000 && !renduParti.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::string("Réglages du profil Look illisibles");
        };
    }
    ouvrir(photo("a.dng"));
    moteur_.delaiMs = 400;
    vue_->scheduler().changerDelais(0, 280);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().apercuEnCours() && moteur_.enCours.load() > 0; }));
    renduParti = true;
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    EXPECT_EQ(moteur_.apercus.load(), 1);
    EXPECT_EQ(moteur_.rendus.load(), 1) << "the render was shown, not dropped and redone";
    EXPECT_FALSE(vue_->scheduler().messageRendu().contains("Look")) << vue_->scheduler().messageRendu().toStdString();
}

TEST_F(RenduVue, ADragRunsOneGestureJobAtATimeAndShowsTheLastSettings) {
    ouvrir(photo("a.dng"));
    moteur_.delaiMs = 100;
    engine::DevelopParams p = vue_->session().params();
    for (int i = 1; i <= 30; ++i) {
        p.exposure = i / 30.0;
        vue_->session().params() = p;
        vue_->scheduleRender();
        vue_->scheduleDragPreview();
        QTest::qWait(10);
    }
    ASSERT_TRUE(attendreRendu([&] { return auRepos() && !vue_->scheduler().image().isNull() && moteur_.rendus.load() > 0; }));
    EXPECT_EQ(moteur_.maxGestesEnCours.load(), 1) << "never two gesture jobs together";
    // One job, then one replay per completion: far fewer jobs than steps.
    EXPECT_GE(moteur_.rendusCache.load(), 2);
    EXPECT_LE(moteur_.rendusCache.load(), 8);
    EXPECT_EQ(gris(vue_->scheduler().image()), 140) << "the last step is on screen";
    EXPECT_EQ(vue_->scheduler().revisions().affichee, vue_->scheduler().revisions().demandee);
}

// A gesture preview on screen paints exactly what filling the canvas and
// drawing the preview over it paints, the background left around it only.
TEST_F(RenduVue, AGesturePreviewPaintsAsOverAFilledCanvas) {
    for (const QSize base : {QSize(120, 80), QSize(61, 97)}) {
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(800, 600);
        ouvrir(photo("a.dng"), base.width(), base.height());
        // No half-size render comes to replace the preview meanwhile.
        vue_->scheduler().changerDelais(60000, 60000);
        ASSERT_TRUE(montrerApercuGeste(0.5));
        const QImage vue = vue_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect z = vue_->zoom().imageZone();
        const QRect d = toile::rectAjuste(vue_->scheduler().image().size(), vue_->zoom().zoneLibre());
        ASSERT_TRUE(z.contains(d)) << "the preview inside the canvas";
        QImage attendue(vue.size(), QImage::Format_RGB32);
        attendue.fill(Qt::black);
        {
            QPainter q(&attendue);
            q.fillRect(z, theme::detail::gJetons.fondalt);
            q.drawImage(d, vue_->scheduler().image());
        }
        // Compared over the preview and a ring of background around it, off
        // the widgets laid over the canvas.
        QRegion comparee(d.adjusted(-8, -8, 8, 8).intersected(z));
        for (QWidget* w : vue_->findChildren<QWidget*>())
            if (w->isVisible()) comparee -= QRect(w->mapTo(vue_.get(), QPoint(0, 0)), w->size());
        int differents = 0, dansApercu = 0;
        for (const QRect& r : comparee)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (d.contains(x, y)) ++dansApercu;
                    if (vue.pixel(x, y) != attendue.pixel(x, y)) ++differents;
                }
        EXPECT_EQ(dansApercu, d.width() * d.height()) << "the whole preview compared";
        EXPECT_EQ(differents, 0) << base.width() << "x" << base.height();
        EXPECT_NE(vue.pixel(d.center()), attendue.pixel(z.topLeft())) << "the preview is not the background";
    }
}

// A half-size render stopped on its way (as a drag's preview stops one of
// older settings) does not paint the picture again, at most the status bar
// over it; one that lands repaints the view.
TEST_F(RenduVue, AStoppedHalfSizeRenderDoesNotRepaintThePicture) {
    struct Peintures : QObject {
        QRegion peinte;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) peinte += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } peintures;
    ouvrir(photo("a.dng"));
    vue_->show();
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return calme() && !vue_->scheduler().image().isNull(); }));
    QTest::qWait(50);
    const qint64 cle = vue_->scheduler().image().cacheKey();
    const quint64 affichee = vue_->scheduler().revisions().affichee;
    moteur_.delaiMs = 2000;
    engine::DevelopParams p = vue_->session().params();
    p.exposure = 0.7;
    vue_->session().params() = p;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().apercuEnCours(); }));
    QTest::qWait(30);
    vue_->installEventFilter(&peintures);
    vue_->scheduler().apercu().interrompre();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().apercuEnCours(); }));
    peindreLesDemandes();
    EXPECT_TRUE(peintures.peinte.subtracted(toile::barreStatut(vue_->zoom().imageZone())).isEmpty())
        << "only the status bar, at most";
    EXPECT_EQ(vue_->scheduler().image().cacheKey(), cle);
    EXPECT_EQ(vue_->scheduler().revisions().affichee, affichee);
    EXPECT_GE(moteur_.annules.load(), 1);
    moteur_.delaiMs = 0;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return calme() && vue_->scheduler().revisions().affichee > affichee; }));
    EXPECT_TRUE(attendreRendu([&] {
        return peintures.peinte.contains(toile::rectAjuste(vue_->scheduler().image().size(), vue_->zoom().zoneLibre()));
    })) << "a render that lands is painted";
    vue_->removeEventFilter(&peintures);
}

// A gesture preview changes the canvas alone: the panels beside it are not
// painted again (the histogram shows the new picture's), only the image zone is.
TEST_F(RenduVue, AGesturePreviewRepaintsTheCanvasAlone) {
    struct Peintures : QObject {
        std::map<QObject*, QRegion> peinte;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) peinte[o] += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } peintures;
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(60000, 60000);
    vue_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vue_.get()));
    // The panels' sections are built in idle turns and painted as they come.
    ASSERT_TRUE(attendreRendu([&] { return vue_->construction().terminee(); }));
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QRect z = vue_->zoom().imageZone();
    std::vector<QWidget*> dehors;
    for (QWidget* w : vue_->findChildren<QWidget*>())
        if (w->isVisible() && !qobject_cast<HistogramPanel*>(w) &&
            !QRect(w->mapTo(vue_.get(), QPoint(0, 0)), w->size()).intersects(z)) {
            w->installEventFilter(&peintures);
            dehors.push_back(w);
        }
    ASSERT_FALSE(dehors.empty()) << "panels beside the canvas";
    vue_->installEventFilter(&peintures);
    ASSERT_TRUE(montrerApercuGeste(0.5));
    EXPECT_TRUE(attendreRendu([&] {
        return peintures.peinte[vue_.get()].contains(toile::rectAjuste(vue_->scheduler().image().size(), vue_->zoom().zoneLibre()));
    })) << "the preview is painted";
    peindreLesDemandes();
    EXPECT_TRUE(peintures.peinte[vue_.get()].subtracted(z).isEmpty()) << "nothing of the view beside the canvas";
    for (QWidget* w : dehors) {
        EXPECT_TRUE(peintures.peinte[w].isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        w->removeEventFilter(&peintures);
    }
    vue_->removeEventFilter(&peintures);
}

// The half-size render comes with its copy at the size the canvas paints it
// at, made beside it: its landing reduces nothing on the interface thread,
// and the copy is the one the canvas would have made.
TEST_F(RenduVue, AHalfSizeRenderLandsWithTheCopyTheCanvasPaints) {
    ouvrir(photo("a.dng"), 2000, 1300);
    vue_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vue_.get()));
    QTest::qWait(50);
    const int avant = vue_->canvas().miniaturesCalculees();
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return calme() && !vue_->scheduler().image().isNull(); }));
    peindreLesDemandes();
    const QImage image = vue_->scheduler().image();
    const QSize cible = DevelopCanvas::tailleMiniature(image.size(), vue_->zoom().zoneLibre(), vue_->devicePixelRatioF());
    ASSERT_LT(cible.width(), image.width()) << "painted smaller than rendered";
    EXPECT_EQ(vue_->canvas().miniaturesCalculees(), avant) << "no reduction on the interface thread";
    EXPECT_EQ(vue_->canvas().minifiee(image, cible), DevelopCanvas::reduire(image, cible));
    EXPECT_EQ(vue_->canvas().miniaturesCalculees(), avant) << "the painted copy is the one made beside the render";
}

// Steps that each wait for their preview, as a slow drag does: the
// half-size render that comes due meanwhile follows the preview (after a
// pause) instead of sharing its cores, and the next step's preview stops it.
TEST_F(RenduVue, TheHalfSizeRenderWaitsForTheReducedPreviewAndTheNextPreviewStopsIt) {
    ouvrir(photo("a.dng"));
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    const int avant = moteur_.rendus.load();
    // Longer than the render delay: the delay ends while each preview runs.
    moteur_.delaiMs = 250;
    engine::DevelopParams p = vue_->session().params();
    const int etapes = 3;
    for (int i = 1; i <= etapes; ++i) {
        p.exposure = double(i) / etapes;
        vue_->session().params() = p;
        vue_->scheduleRender();
        vue_->scheduleDragPreview();
        ASSERT_TRUE(attendreRendu([&] {
            return vue_->scheduler().revisions().affichee == vue_->scheduler().revisions().demandee;
        })) << "step " << i;
        if (i < etapes) {
            ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().apercuEnCours() && moteur_.enCours.load() > 0; }))
                << "the half-size render of step " << i << " follows its preview";
        }
    }
    ASSERT_TRUE(attendreRendu([&] {
        return calme() && vue_->scheduler().revisions().rendue == vue_->scheduler().revisions().demandee;
    }));
    EXPECT_EQ(moteur_.rendusPendantGeste.load(), 0) << "no half-size render began beside a reduced preview";
    EXPECT_GE(moteur_.annules.load(), etapes - 1) << "each step's preview stopped the render of the step before";
    EXPECT_GE(moteur_.rendus.load() - avant, etapes);
    EXPECT_EQ(gris(vue_->scheduler().image()), 140) << "the last settings, refined, are on screen";
}

// The render delay ends while each preview runs: the half-size render then
// waits for a pause after the preview is shown, so that steps following
// their previews at once never start it.
TEST_F(RenduVue, TheHalfSizeRenderDueDuringAPreviewWaitsForAPauseAfterIt) {
    ouvrir(photo("a.dng"));
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    const int avant = moteur_.rendus.load();
    moteur_.delaiMs = 250;  // longer than the 80 ms render delay
    engine::DevelopParams p = vue_->session().params();
    for (int i = 1; i <= 3; ++i) {
        p.exposure = double(i) / 3;
        vue_->session().params() = p;
        vue_->scheduleRender();
        vue_->scheduleDragPreview();
        ASSERT_TRUE(attendreRendu([&] {
            return vue_->scheduler().revisions().affichee == vue_->scheduler().revisions().demandee;
        })) << "step " << i;
        EXPECT_FALSE(vue_->scheduler().apercuEnCours()) << "step " << i << ": no render right after the preview";
        EXPECT_TRUE(vue_->scheduler().apercuEnAttente()) << "step " << i << ": the render waits for a pause";
    }
    EXPECT_EQ(moteur_.rendus.load(), avant) << "no half-size render began during the steps";
    ASSERT_TRUE(attendreRendu([&] {
        return calme() && vue_->scheduler().revisions().rendue == vue_->scheduler().revisions().demandee;
    }));
    EXPECT_EQ(moteur_.rendus.load() - avant, 1) << "one render after the pause";
    EXPECT_EQ(gris(vue_->scheduler().image()), 140) << "the last settings, refined, are on screen";
}

// Slow frames walk the ladder down; the next gesture, back at the top after
// a pause, walks down onto the bases the first one built.
// A reduced preview of older settings (the one warming the bases after a
// render) holds back no render of newer ones.
TEST_F(RenduVue, AReducedPreviewOfOlderSettingsDoesNotHoldBackTheHalfSizeRender) {
    ouvrir(photo("a.dng"));
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    moteur_.delaiMs = 1500;
    engine::DevelopParams p = vue_->session().params();
    p.exposure = 0.5;
    vue_->session().params() = p;
    vue_->scheduleRender();
    vue_->scheduleDragPreview();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().gesteEnCours() && moteur_.gestesEnCours.load() > 0; }));
    p.exposure = 1.0;
    vue_->session().params() = p;
    vue_->scheduleRender();
    vue_->scheduleDragPreview();
    ASSERT_TRUE(attendreRendu([&] { return moteur_.rendusPendantGeste.load() > 0; }))
        << "the render of the newest settings starts beside the older preview";
    moteur_.delaiMs = 0;
    ASSERT_TRUE(attendreRendu([&] {
        return calme() && vue_->scheduler().revisions().affichee == vue_->scheduler().revisions().demandee;
    }));
    EXPECT_EQ(gris(vue_->scheduler().image()), 140);
}

TEST_F(RenduVue, AGestureWalkingDownTheLadderReusesTheRungBasesOfTheGestureBefore) {
    ouvrir(photo("a.dng"), 2400, 1600);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    moteur_.delaiMs = 60;  // over the 40 ms budget of a frame
    engine::DevelopParams p = vue_->session().params();
    const auto derniereLargeur = [&] {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        return moteur_.basesGestes.empty() ? 0 : moteur_.basesGestes.back().first;
    };
    const auto geste = [&](int jusqua) { return glisserJusqua(p, [&] { return derniereLargeur() == jusqua; }); };
    ASSERT_TRUE(geste(1080)) << "the first gesture walks down to the last rung";
    std::shared_ptr<ImageBuffer> garde;
    for (const auto& b : vue_->scheduler().etatGeste().basesEchelons)
        if (b->width == 1440) garde = b;
    ASSERT_TRUE(garde) << "the 1440-pixel rung's base is kept";
    ASSERT_TRUE(attendreRendu([&] { return calme(); }));
    ASSERT_TRUE(pauseDeGeste());
    {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.basesGestes.clear();
    }
    ASSERT_TRUE(geste(1440));
    std::lock_guard<std::mutex> l(moteur_.verrou);
    EXPECT_EQ(moteur_.basesGestes.front().first, 1920) << "back at the top";
    EXPECT_EQ(moteur_.basesGestes.back().second, static_cast<const void*>(garde->pixels.data()))
        << "the second gesture renders the base the first one built";
}

// The warm-up after the first render makes the bases of the rungs a slow
// gesture walks down to: the first gesture renders those bases, building none.
TEST_F(RenduVue, TheWarmUpMakesTheBasesOfTheRungsBelowForTheFirstGesture) {
    ouvrir(photo("a.dng"), 2400, 1600);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    std::map<int, const void*> avance;
    for (const auto& b : vue_->scheduler().etatGeste().basesEchelons) avance[b->width] = b->pixels.data();
    ASSERT_EQ(avance.size(), 3u) << "the top rung's base and those of the two rungs below";
    ASSERT_TRUE(avance.count(1920) && avance.count(1440) && avance.count(1080));
    {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.basesGestes.clear();
    }
    moteur_.delaiMs = 60;  // over the 40 ms budget of a frame
    engine::DevelopParams p = vue_->session().params();
    ASSERT_TRUE(glisserJusqua(p, [&] {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        return !moteur_.basesGestes.empty() && moteur_.basesGestes.back().first == 1080;
    }));
    std::lock_guard<std::mutex> l(moteur_.verrou);
    for (const auto& [largeur, pixels] : moteur_.basesGestes) {
        ASSERT_TRUE(avance.count(largeur)) << largeur;
        EXPECT_EQ(pixels, avance[largeur]) << "the " << largeur << "-pixel rung renders the base made ahead";
    }
}

// Each rung renders into a cache of its own, kept from one gesture to the
// next: the second gesture's frames at a rung follow the first one's in
// that rung's cache, whatever the rungs in between rendered. A new base,
// and another photo, start from empty caches.
TEST_F(RenduVue, EachRungKeepsItsRenderCacheAcrossGesturesUntilTheBaseChanges) {
    ouvrir(photo("a.dng"), 2400, 1600);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    moteur_.delaiMs = 60;  // over the 40 ms budget of a frame
    engine::DevelopParams p = vue_->session().params();
    const auto caches = [&] {
        std::lock_guard<std::mutex> l(moteur_.verrou);
        return moteur_.cachesGestes;
    };
    const auto geste = [&](int jusqua) {
        return glisserJusqua(p, [&] { return !caches().empty() && caches().back().first == jusqua; });
    };
    const auto pause = [&] {
        ASSERT_TRUE(attendreRendu([&] { return calme(); }));
        ASSERT_TRUE(pauseDeGeste());
    };
    ASSERT_TRUE(geste(1080)) << "the first gesture walks down to the last rung";
    std::map<int, uint64_t> servis;  // per rung, the renders its cache served
    for (const auto& [largeur, n] : caches()) servis[largeur] = n;
    ASSERT_EQ(servis.size(), 3u) << "three rungs rendered";
    pause();
    const size_t debut = caches().size();
    ASSERT_TRUE(geste(1440));
    const std::vector<std::pair<int, uint64_t>> second = caches();
    ASSERT_EQ(second[debut].first, 1920) << "back at the top";
    for (size_t i = debut; i < second.size(); ++i) {
        EXPECT_EQ(second[i].second, servis[second[i].first] + 1)
            << "frame " << i << " at " << second[i].first << " px follows that rung's last one";
        servis[second[i].first] = second[i].second;
    }

    // A new half-size base: its first preview renders into a new cache.
    pause();
    vue_->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(2400, 1600));
    const size_t avantBase = caches().size();
    ASSERT_TRUE(geste(1920));
    EXPECT_EQ(caches()[avantBase].second, 1u) << "an empty cache for the new base";
    EXPECT_TRUE(vue_->scheduler().etatGeste().cachesRendu);

    ASSERT_TRUE(attendreRendu([&] { return calme(); }));
    vue_->setPhoto(photo("b.dng", "{}", 2));
    EXPECT_FALSE(vue_->scheduler().etatGeste().cachesRendu) << "another photo drops the caches";
}

TEST_F(RenduVue, ZoomLoadsOneMasterAndRendersItAtFullResolution) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    moteur_.porteDecode.fermer();
    vue_->canvas().poserZoom(1, 0.0);
    vue_->scheduleRender();
    vue_->ensureFullMaster();
    ASSERT_TRUE(attendreRendu([&] { return moteur_.porteDecode.arrivees() == 1; }));
    // Asked again while the master loads.
    vue_->scheduleRender();
    vue_->ensureFullMaster();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    moteur_.porteDecode.ouvrir();
    ASSERT_TRUE(attendreRendu([&] { return vue_->canvas().pleineResValide() && calme(); }));
    EXPECT_EQ(moteur_.decodes.load(), 1) << "zooming in twice quickly loads one master";
    ASSERT_TRUE(vue_->scheduler().maitre().image);
    EXPECT_EQ(vue_->canvas().pleineRes().size(), QSize(240, 160));

    // Zoomed out, the next 1:1 request renders nothing.
    vue_->canvas().poserZoom(0, 0.0);
    const int avant = moteur_.rendus.load();
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return calme(); }));
    QTest::qWait(30);
    EXPECT_EQ(moteur_.rendus.load(), avant + 1) << "only the preview";
}

TEST_F(RenduVue, AtOneToOneTheVisibleAreaIsATileUnlessTheGeometryTurns) {
    moteur_.largeur = 1200;  // the half-size base; the master is twice that
    moteur_.hauteur = 800;
    ouvrir(photo("a.dng"), 1200, 800);
    vue_->scheduler().changerDelais(0, 600000);  // no 1:1 render covers the tiles
    vue_->canvas().poserZoom(1, 0.0);
    vue_->ensureFullMaster();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().maitre().image != nullptr && calme(); }));

    // Any straightening: reduced previews only.
    engine::DevelopParams p = vue_->session().params();
    engine::DevelopParams tourne = p;
    tourne.geometry.angleDeg = 2;
    vue_->session().params() = tourne;
    EXPECT_FALSE(vue_->scheduler().tuilePossible());
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return calme() && !vue_->scheduler().image().isNull(); }));
    EXPECT_EQ(moteur_.tuiles.load(), 0);

    vue_->session().params() = p;
    ASSERT_TRUE(vue_->scheduler().tuilePossible());
    // Nothing of the image visible (a hidden view): no tile can be cut, and
    // the gesture road settles instead of asking for a refinement forever.
    const int avant = moteur_.rendusCache.load();
    vue_->scheduleRender();
    // A road that asked for refinements forever would start one more job on
    // each delivery (the 1:1 render waits for its long delay here).
    const auto pose = [&] { return calme() && !vue_->scheduler().apercuEnAttente(); };
    ASSERT_TRUE(attendreRendu(pose));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pose());
    EXPECT_LE(moteur_.rendusCache.load() - avant, 3);
    EXPECT_EQ(moteur_.tuiles.load(), 0);

    vue_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vue_.get()));
    if (vue_->zoom().zoomDisplayRect().intersected(QRectF(vue_->zoom().imageZone())).isEmpty()) GTEST_SKIP() << "the canvas gives no zoomed rectangle yet";
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->canvas().tuile().isNull() && calme(); }));
    QTest::qWait(50);
    ASSERT_TRUE(attendreRendu([&] { return calme(); }));
    EXPECT_EQ(vue_->canvas().revisionTuile(), vue_->scheduler().revisions().demandee);
    const QRectF visible = vue_->zoom().zoomDisplayRect().intersected(QRectF(vue_->zoom().imageZone()));
    EXPECT_LE(vue_->canvas().tuile().width(), int(std::ceil(visible.width())) + 1);
    EXPECT_LE(vue_->canvas().tuile().height(), int(std::ceil(visible.height())) + 1);
    // A simplified tile is refined once for its request; an exact one is not.
    const int tuiles = moteur_.tuiles.load();
    EXPECT_GE(tuiles, 1);
    EXPECT_LE(tuiles, 2);
    if (tuiles == 2) EXPECT_TRUE(vue_->canvas().tuileFidele());
}

TEST_F(RenduVue, AMasterOrALoadOfAnotherDemosaicIsDroppedAndDecodedAgain) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    vue_->canvas().poserZoom(1, 0.0);
    engine::DevelopParams p = vue_->session().params();
    p.demosaic = "menon";
    vue_->session().params() = p;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->canvas().pleineResValide() && calme(); }));
    ASSERT_EQ(moteur_.decodes.load(), 1);

    // A master in place: another method drops it.
    p.demosaic = "menon-ca";
    vue_->session().params() = p;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->canvas().pleineResValide() && calme(); }));
    EXPECT_EQ(moteur_.decodes.load(), 2);

    // A load running: its result is dropped and the new method decoded.
    moteur_.porteDecode.fermer();
    const int arrivees = moteur_.porteDecode.arrivees();
    p.demosaic = "vng";
    vue_->session().params() = p;
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu(
        [&] { return vue_->scheduler().maitreEnCours() && moteur_.porteDecode.arrivees() == arrivees + 1; }));
    p.demosaic = "dcb";
    vue_->session().params() = p;
    vue_->scheduleRender();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    moteur_.porteDecode.ouvrir();
    ASSERT_TRUE(attendreRendu([&] { return vue_->canvas().pleineResValide() && calme(); }));
    EXPECT_EQ(moteur_.decodes.load(), 4);
    std::lock_guard<std::mutex> l(moteur_.verrou);
    const std::vector<rendu::CleDematricage>& vus = moteur_.dematricagesVus;
    ASSERT_EQ(vus.size(), 4u);
    EXPECT_EQ(vus[0].methode, DecodeOptions::Menon);
    EXPECT_FALSE(vus[0].correctionCa);
    EXPECT_TRUE(vus[1].correctionCa);
    EXPECT_EQ(vus[2].methode, DecodeOptions::Vng);
    EXPECT_EQ(vus[3].methode, DecodeOptions::Dcb);
}

TEST_F(RenduVue, NeighboursArePrefetchedWithTheirOwnStoredSettings) {
    const PhotoRecord ouverte = photo("ouverte.dng");
    const PhotoRecord avant = photo("avant.dng", R"({"v":1,"tone":{"exposure":2}})", 2);
    const PhotoRecord apres = photo("apres.dng", "{}", 3);
    vue_->setPhoto(ouverte);
    // Before the base: the list is only kept.
    vue_->setNeighbors({avant, ouverte, apres});
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().chargementBaseEnCours(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(moteur_.decodes.load(), 0);
    vue_->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(120, 80));
    vue_->lancerPrefetchVoisins();
    const auto etat = vue_->scheduler().prefetch().magasin;
    const QString pa = QString::fromStdString(avant.file_path.str());
    const QString pb = QString::fromStdString(apres.file_path.str());
    PreviewPyramid pyramide;
    ASSERT_TRUE(attendreRendu([&] {
        return rendu::MagasinMaitres::lire(etat, pa) && rendu::MagasinMaitres::lire(etat, pb) &&
               pyramide.isCached(pb, PreviewPyramid::Eighth);
    }));
    EXPECT_EQ(moteur_.decodes.load(), 2) << "the open photo is not prefetched";
    const QImage niveau = pyramide.cachedLevel(pa, 1);
    ASSERT_FALSE(niveau.isNull());
    EXPECT_NEAR(gris(niveau), 180, 6) << "the edited neighbour's levels show its own settings";
    EXPECT_NEAR(gris(pyramide.cachedLevel(pb, 1)), 100, 6);
}

TEST_F(RenduVue, AStepToAPrefetchedNeighbourShowsItsRenderAtOnceWithoutDecodingOrRenderingAgain) {
    const std::string prefetches = R"({"v":1,"demosaic":"menon","tone":{"exposure":2}})";
    const struct {
        const char* cas;
        std::string reglagesAuPas;
        bool reutilise;
        int gris;
    } cas[] = {
        {"as prefetched", prefetches, true, 180},
        {"edited since", R"({"v":1,"demosaic":"menon","tone":{"exposure":1}})", false, 140},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(800, 600);
        ouvrir(photo("ouverte.dng"));
        // The opening adds the record's lens names and the preferred demosaic
        // to the settings: the prefetch renders with them too.
        PhotoRecord voisin = photo("voisin.dng", prefetches, 2);
        voisin.camera_make = "Nikon";
        voisin.camera_model = "D3100";
        voisin.lens = "18-55mm";
        voisin.focal_len = 35;
        QSettings().setValue(QStringLiteral("rendu/dematricage"), QStringLiteral("dcb"));
        vue_->setNeighbors({voisin});
        const QString chemin = QString::fromStdString(voisin.file_path.str());
        const auto magasin = vue_->scheduler().prefetch().magasin;
        ASSERT_TRUE(attendreRendu([&] {
            QMutexLocker l(&magasin->verrou);
            return magasin->rendus.contains(chemin);
        }));
        const int decodes = moteur_.decodes.load(), rendus = moteur_.rendus.load(), apercus = moteur_.apercus.load();
        voisin.develop_params = c.reglagesAuPas;
        vue_->setPhoto(voisin);
        EXPECT_EQ(!vue_->scheduler().apercuRapide().isNull(), c.reutilise) << "on screen before any event";
        // The preview store's read runs beside the render and may start after
        // the render has ended.
        ASSERT_TRUE(attendreRendu([&] {
            return !vue_->scheduler().image().isNull() && calme() && !vue_->scheduler().apercuInitial().enCours();
        }));
        EXPECT_EQ(vue_->scheduler().base(), rendu::MagasinMaitres::lire(magasin, chemin));
        EXPECT_EQ(moteur_.decodes.load(), decodes) << "the prefetched decode is the base";
        EXPECT_EQ(moteur_.rendus.load() - rendus, c.reutilise ? 0 : 1);
        EXPECT_EQ(moteur_.apercus.load() - apercus, c.reutilise ? 0 : 1) << "the preview store is read only without";
        EXPECT_EQ(gris(vue_->scheduler().image()), c.gris);
        EXPECT_EQ(vue_->session().params().demosaic, "dcb");
        QSettings().remove(QStringLiteral("rendu/dematricage"));
        vue_.reset();
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
    }
}

TEST_F(RenduVue, PreviewLevelsAreWrittenEvenWithASingleGlobalPoolThread) {
    // Writing levels scales images through Qt, which hands work to the
    // global pool and waits for it: a writer that held the pool's only
    // thread would wait forever.
    const int fils = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    moteur_.largeur = 1600;
    moteur_.hauteur = 1200;
    ouvrir(photo("ouverte.dng"), 1600, 1200);
    const PhotoRecord a = photo("a.dng", "{}", 2), b = photo("b.dng", "{}", 3);
    vue_->setNeighbors({a, b});
    PreviewPyramid pyramide;
    const bool ecrits = attendreRendu([&] {
        return pyramide.isCached(QString::fromStdString(a.file_path.str()), PreviewPyramid::Eighth) &&
               pyramide.isCached(QString::fromStdString(b.file_path.str()), PreviewPyramid::Eighth);
    });
    QThreadPool::globalInstance()->setMaxThreadCount(fils);
    EXPECT_TRUE(ecrits);
}

TEST_F(RenduVue, OpeningAnotherPhotoBeforeTheBaseCameDropsTheFirstBase) {
    // The first photo's base is in the neighbour store: its load ends at
    // once; the second one's file cannot be decoded.
    const PhotoRecord a = photo("a.dng");
    const PhotoRecord b = photo("b.dng", "{}", 2);
    rendu::MagasinMaitres::inserer(vue_->scheduler().prefetch().magasin, QString::fromStdString(a.file_path.str()),
                                 std::make_shared<ImageBuffer>(arl_rendu::tamponUni(120, 80)));
    vue_->setPhoto(a);
    vue_->setPhoto(b);
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().chargementBaseEnCours(); }));
    ASSERT_TRUE(attendreRendu([&] { return vantorel::taches::occupes(vue_->scheduler().poolDecodage()) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(vue_->scheduler().base(), nullptr) << "the first photo's base never arrives for the second";
    EXPECT_EQ(vue_->scheduler().revisions().demandee, 0u) << "no render was asked for the first base";
}

TEST_F(RenduVue, AMasterLoadOfThePreviousPhotoNeverBecomesTheMasterOfTheNext) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    moteur_.porteDecode.fermer();
    vue_->canvas().poserZoom(1, 0.0);
    vue_->ensureFullMaster();
    ASSERT_TRUE(attendreRendu([&] { return moteur_.porteDecode.arrivees() == 1; }));
    ouvrir(photo("b.dng", "{}", 2));
    moteur_.porteDecode.ouvrir();
    ASSERT_TRUE(attendreRendu([&] { return vantorel::taches::occupes(vue_->scheduler().poolDecodage()) == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(vue_->scheduler().maitre().image, nullptr);
    EXPECT_FALSE(vue_->scheduler().maitreEnCours());
    EXPECT_EQ(moteur_.decodes.load(), 1);
    EXPECT_FALSE(vue_->canvas().pleineResValide());
}

TEST_F(RenduVue, ThePreviewWaitingForItsStoreIsWrittenBeforeTheViewIsGone) {
    const PhotoRecord r = photo("a.dng");
    ouvrir(r);
    vue_->scheduler().changerDelais(0, 280);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    ASSERT_EQ(vue_->scheduler().stockage().chemin, QString::fromStdString(r.file_path.str()));
    vue_.reset();
    PreviewPyramid pyramide;
    const QString chemin = QString::fromStdString(r.file_path.str());
    EXPECT_TRUE(pyramide.isCached(chemin, PreviewPyramid::Half) && pyramide.isCached(chemin, PreviewPyramid::Eighth))
        << "the store queued by the view's end ran to its end before the view went";
}

TEST_F(RenduVue, DestroyingTheViewDuringLoadsReturnsAtOnce) {
    ouvrir(photo("a.dng"));
    vue_->scheduler().changerDelais(0, 0);
    moteur_.delaiMs = 5000;
    moteur_.porteDecode.fermer();
    vue_->canvas().poserZoom(1, 0.0);
    vue_->scheduleRender();
    vue_->setNeighbors({photo("v.dng", "{}", 9)});
    ASSERT_TRUE(attendreRendu([&] {
        return vue_->scheduler().apercuEnCours() && vue_->scheduler().maitreEnCours() &&
               moteur_.porteDecode.arrivees() >= 1;
    }));
    // The decode, which no flag stops, ends once this thread sleeps in the
    // view's destruction; the render must stop at its flag.
    const pid_t principal = arl_essai::filCourant();
    std::thread ouvreur([&] {
        arl_essai::attendreFilEndormi(principal);
        moteur_.porteDecode.ouvrir();
    });
    QElapsedTimer t;
    t.start();
    vue_.reset();
    const qint64 fermeture = t.elapsed();
    moteur_.porteDecode.ouvrir();
    ouvreur.join();
    EXPECT_LT(fermeture, 1500) << "the running render stopped at its cancel flag";
    // Late completions find no view: every pool's work ends, then what it
    // posted is delivered.
    ASSERT_TRUE(taches::attendreTout(30000));
    QCoreApplication::processEvents();
}

// The photo-size slider's read-out follows the scale the photo is drawn at:
// the fitted one once the render is there, 100 % at 1:1, the fitted one
// again after the view grows.
TEST_F(RenduVue, ThePhotoSizeReadOutShowsTheRealScale) {
    auto* barre = new QWidget;
    new QHBoxLayout(barre);
    vue_->installerBarreFilmstrip(barre);
    auto* curseur = vue_->findChild<QSlider*>(QStringLiteral("zoomPhoto"));
    ASSERT_NE(curseur, nullptr);
    vue_->show();
    ouvrir(photo("a.dng"), 1200, 800);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().image().isNull() && calme(); }));
    const auto texte = [](double facteur) {
        return QStringLiteral("Taille de la photo\u00a0: %1 %").arg(std::lround(100 * facteur));
    };
    const double ajuste = vue_->zoom().fitFactor();
    ASSERT_LT(ajuste, 0.9) << "a photo larger than the view";
    ASSERT_TRUE(attendreRendu([&] { return curseur->toolTip() == texte(vue_->zoom().fitFactor()); }))
        << curseur->toolTip().toStdString();
    vue_->zoom().setZoom(1, nullptr);
    EXPECT_EQ(curseur->toolTip(), texte(1.0));
    vue_->zoom().setZoom(0, nullptr);
    EXPECT_EQ(curseur->toolTip(), texte(ajuste));
    vue_->resize(1400, 1000);
    ASSERT_TRUE(attendreRendu([&] { return vue_->zoom().fitFactor() > ajuste; }));
    EXPECT_TRUE(attendreRendu([&] { return curseur->toolTip() == texte(vue_->zoom().fitFactor()); }))
        << curseur->toolTip().toStdString();
}

}  // namespace
}  // namespace vantorel
