// Before/after comparison of the develop view: the before render and its
// acceptance, the side-by-side modes and their texts, freezing and swapping
// settings, and the painting of the two halves.

#include <QPainter>

#include "engine/model/setting_groups.h"
#include "engine/render/reglages_effectifs.h"
#include "tests/ui/develop/image_ecran_support.h"

#include <gtest/gtest.h>

#include "tests/ui/develop/avant_apres_support.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"

namespace vantorel {
namespace {

using arl_rendu::attendreRendu;

// Drives the before/after tool through a develop view whose renders come from an engine double, so
// the grey at the centre of an image tells which exposure produced it. Tests that wait for a
// before image read the tool's recus() counter first, then trigger the request, then wait for the
// counter to move; reading it after the request could miss a quick answer. The painting test skips
// rendering and puts both images in place itself. The swap tests attach a catalogue, since swapped
// settings go through the session.
class AvantApres : public arl_avant::VueAvant {};

TEST_F(AvantApres, SideBySideRequestsTheBeforeRenderThenNamesItsModeAndIsRefusedWhenZoomedIn) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    ASSERT_TRUE(vue_->outil<OutilAvantApres>().image().isNull()) << "an edited photo has no before image yet";
    // recus() is cumulative, so the tests compare against a starting value and not against zero.
    const quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().montrerCoteACote(1);
    EXPECT_EQ(vue_->outil<OutilAvantApres>().mode(), 1);
    EXPECT_TRUE(vue_->scheduler().messageRendu().isEmpty()) << vue_->scheduler().messageRendu().toStdString();
    // The requested mode is kept at once, but the comparison only counts as active when there is a
    // before image to show.
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().coteACoteActif()) << "nothing to compare until the before image arrives";
    ASSERT_TRUE(attendreAvant(recus));
    // Exposure 0 gives 100 and the photo's own +1.0 gives 140, so the two greys cannot be
    // confused.
    EXPECT_EQ(gris(vue_->outil<OutilAvantApres>().image()), 100) << "the before image is the photo at default settings";
    EXPECT_EQ(gris(vue_->scheduler().image()), 140);
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().coteACoteActif());

    struct Cas {
        int mode;
        bool zoome;
        int modeAttendu;
        QString message;
    };
    // The rows run in order on one view and state carries over. The third row returns to mode 0,
    // so the last starts with side by side off and must stay at 0 while still giving a reason in
    // the message.
    const Cas cas[] = {
        {1, false, 1, QStringLiteral("Avant / Après, gauche et droite (Y)")},
        {2, false, 2, QStringLiteral("Avant / Après, haut et bas (Maj+Y)")},
        {0, false, 0, QString()},
        {1, true, 0, QStringLiteral("Avant/après côte à côte\u00a0: disponible en vue ajustée (Ctrl+0 pour y revenir)")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.message.toStdString());
        vue_->canvas().poserZoom(c.zoome ? 2 : 0, 0.0);
        vue_->outil<OutilAvantApres>().montrerCoteACote(c.mode);
        EXPECT_EQ(vue_->outil<OutilAvantApres>().mode(), c.modeAttendu);
        EXPECT_EQ(vue_->scheduler().messageRendu(), c.message);
        EXPECT_FALSE(vue_->outil<OutilAvantApres>().actif()) << "side by side replaces the full-canvas before display";
    }
    // One result for the first request and none for the four calls of the loop: changing mode,
    // leaving it or being refused reuses the image already held.
    EXPECT_EQ(vue_->outil<OutilAvantApres>().recus(), recus + 1) << "the before image is rendered once";
}

TEST_F(AvantApres, TheFullCanvasToggleRendersTheBeforeImageOnceAndFlipsBack) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    // rendus counts renders made by the engine double, whereas recus counts results that reached
    // the tool; a needless render would show in the former.
    const int rendus = moteur_.rendus.load();
    const quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().basculerAffichage();
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().actif());
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_EQ(gris(vue_->outil<OutilAvantApres>().image()), 100);
    vue_->outil<OutilAvantApres>().basculerAffichage();
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().actif());
    vue_->outil<OutilAvantApres>().basculerAffichage();
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().actif());
    // Lets queued events run, so that a render requested by the third toggle has a chance to be
    // counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(moteur_.rendus.load(), rendus + 1) << "the existing before image is reused";
}

TEST_F(AvantApres, CopyFreezesTheCurrentSettingsAndSwappingTwiceRestoresThemWithTwoHistorySteps) {
    auto c = catalogue();
    vue_->setCatalog(c);
    const PhotoRecord r = photo(*c, fichier("a.dng"), reglages(1.0));
    ouvrir(r);

    // Exposures through this test, as current/frozen: 1.0/1.0 after the copy, -1.0/1.0 after the
    // edit, 1.0/-1.0 after the first swap, and -1.0/1.0 after the second.
    quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().copierCourant();
    ASSERT_TRUE(vue_->outil<OutilAvantApres>().reglagesAvant().has_value());
    EXPECT_DOUBLE_EQ(vue_->outil<OutilAvantApres>().reglagesAvant()->exposure, 1.0);
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_EQ(gris(vue_->outil<OutilAvantApres>().image()), 140) << "the before image shows the frozen settings";
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().actif()) << "freezing does not change the display";

    // Edit, then swap: the frozen settings come back as the current ones.
    engine::DevelopParams p = vue_->session().params();
    p.exposure = -1.0;
    vue_->session().params() = p;
    // Read again because the copy's own result has already moved the counter; with the old value
    // the wait would end at once.
    recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().permuter();
    EXPECT_DOUBLE_EQ(vue_->session().params().exposure, 1.0);
    EXPECT_DOUBLE_EQ(vue_->outil<OutilAvantApres>().reglagesAvant()->exposure, -1.0);
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_EQ(gris(vue_->outil<OutilAvantApres>().image()), 60);
    vue_->outil<OutilAvantApres>().permuter();
    EXPECT_DOUBLE_EQ(vue_->session().params().exposure, -1.0);
    // The main image showed 140 when the photo was opened, so waiting for 60 as well as for idle
    // renders keeps an earlier image from passing for the result of the second swap.
    ASSERT_TRUE(attendreRendu([&] { return calme() && gris(vue_->scheduler().image()) == 60; }));

    int permutations = 0;
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue_->session()));
    // Only steps with the swap's label are counted, so other history entries do not affect the
    // total.
    for (const auto& h : c->developHistory(r.id, 50)) permutations += h.label == "Permuter avant/après";
    EXPECT_EQ(permutations, 2);
    engine::DevelopParams stocke;
    ASSERT_TRUE(arl_dev::ecrituresFaites(vue_->session()));
    // The local variable hides the fixture's helper of the same name, hence the explicit this->.
    ASSERT_TRUE(engine::fromCatalogJson(this->stocke(*c, r.id), &stocke, nullptr));
    EXPECT_DOUBLE_EQ(stocke.exposure, -1.0) << "each swap is stored";
}

TEST_F(AvantApres, SwappingWithoutFrozenSettingsMakesTheCurrentSettingsThoseOfTheUneditedPhoto) {
    auto c = catalogue();
    vue_->setCatalog(c);
    ouvrir(photo(*c, fichier("a.dng"), reglages(1.5)));
    vue_->outil<OutilAvantApres>().permuter();
    // Compares the whole set of settings, not just the exposure, with those computed for this
    // photo without edits.
    EXPECT_EQ(vue_->session().params(), reglagesEffectifsVierges(*vue_->session().photo(), nullptr).params);
    ASSERT_TRUE(vue_->outil<OutilAvantApres>().reglagesAvant().has_value());
    EXPECT_DOUBLE_EQ(vue_->outil<OutilAvantApres>().reglagesAvant()->exposure, 1.5);
}

TEST_F(AvantApres, ABeforeResultForAPhotoNoLongerOpenIsDropped) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    // The delay keeps the first photo's before render pending while the second photo is opened.
    moteur_.delaiMs = 300;
    const quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().copierCourant();
    vue_->setPhoto(photoLibre("b.dng", reglages(0.5), 2));
    // A dropped result still advances the counter, which lets the test wait for it and then check
    // that neither image nor frozen settings remain.
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().image().isNull());
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().reglagesAvant().has_value());
}

// The halves, captions and divider painted into a rectangle of 1201 x 700
// with previews of 1000 x 667: the divider sits at the middle.
TEST_F(AvantApres, TheDividerSitsAtTheMiddleAndEachHalfShowsItsImage) {
    // Two flat colours, so any pixel inside a half identifies its image whatever the scaling.
    QImage avant(1000, 667, QImage::Format_RGB888);
    avant.fill(QColor(200, 30, 30));
    QImage apres(1000, 667, QImage::Format_RGB888);
    apres.fill(QColor(30, 30, 200));
    arl_dev::poserImageAffichee(*vue_, apres);
    vue_->outil<OutilAvantApres>().poserEtat(avant, false, 1);
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().coteACoteActif());

    const QRect r(50, 40, 1201, 700);
    struct Cas {
        int mode;
        QPoint trait, horsTrait1, horsTrait2, centreAvant, centreApres;
    };
    // In mode 1 the divider is at x = 649, leaving 599 columns before it (50 to 648) and 601 after
    // (650 to 1250). In mode 2 it is at y = 389, with 349 rows above and 350 below. The divider
    // points lie near an edge of the rectangle, outside the fitted images, so the neighbouring
    // pixels keep the black fill and prove the line is one pixel thick.
    const Cas cas[] = {
        {1, {649, 45}, {648, 45}, {650, 45}, {349, 390}, {951, 390}},
        {2, {60, 389}, {60, 388}, {60, 390}, {650, 215}, {650, 565}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.mode);
        vue_->outil<OutilAvantApres>().poserEtat(avant, false, c.mode);
        QImage toile(1300, 800, QImage::Format_RGB32);
        toile.fill(Qt::black);
        {
            // The painter lives in its own block so that painting has ended before the pixels are
            // read.
            QPainter p(&toile);
            vue_->outil<OutilAvantApres>().peindreCoteACote(p, r, vue_->devicePixelRatioF());
        }
        EXPECT_NE(toile.pixel(c.trait), qRgb(0, 0, 0)) << "the divider";
        EXPECT_EQ(toile.pixel(c.horsTrait1), qRgb(0, 0, 0));
        EXPECT_EQ(toile.pixel(c.horsTrait2), qRgb(0, 0, 0));
        EXPECT_EQ(toile.pixel(c.centreAvant), avant.pixel(0, 0)) << "before on the left or top";
        EXPECT_EQ(toile.pixel(c.centreApres), apres.pixel(0, 0)) << "after on the right or bottom";
    }
}

// The loading indicator waits for the before image while it is asked for,
// and stops once it is on screen, or once its render was refused.
TEST_F(AvantApres, TheLoadingIndicatorStopsWhenTheBeforeImageArrivesOrIsRefused) {
    ouvrir(photoLibre("a.dng", reglages(1.0)));
    auto* indicateur = vue_->findChild<IndicateurChargement*>(QStringLiteral("indicateurChargement"));
    ASSERT_NE(indicateur, nullptr);
    // Opening a photo may itself show the indicator, so it must be hidden first for its return to
    // mean the before image.
    ASSERT_TRUE(attendreRendu([&] { return indicateur->isHidden(); }));

    moteur_.delaiMs = 200;  // the before render takes a while
    quint64 recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().montrerCoteACote(1);
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().enCours());
    EXPECT_FALSE(indicateur->isHidden()) << "waiting for the before image";
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().image().isNull());
    EXPECT_TRUE(indicateur->isHidden()) << "the before image is there";
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().coteACoteActif());

    // Refused: the wait ends with the reason instead of a spinner left turning.
    {
        // The error text is set under the double's mutex, released at the end of the block before
        // the next render is requested.
        std::lock_guard<std::mutex> l(moteur_.verrou);
        moteur_.erreur = "moteur indisponible";
    }
    recus = vue_->outil<OutilAvantApres>().recus();
    vue_->outil<OutilAvantApres>().copierCourant();
    // The indicator's state is refreshed by hand here before it is checked.
    vue_->chargement().majZone();
    EXPECT_FALSE(indicateur->isHidden());
    // A refused render also counts as a received result, so the wait ends even though no image
    // comes; the earlier before image is gone too.
    ASSERT_TRUE(attendreAvant(recus));
    EXPECT_TRUE(vue_->outil<OutilAvantApres>().image().isNull());
    EXPECT_FALSE(vue_->outil<OutilAvantApres>().enCours());
    EXPECT_TRUE(indicateur->isHidden());
    EXPECT_TRUE(vue_->scheduler().messageRendu().startsWith(QStringLiteral("Avant indisponible")))
        << vue_->scheduler().messageRendu().toStdString();
}

}  // namespace
}  // namespace vantorel
