// The develop view's canvas as the user meets it: zoom levels and factors,
// anchored zoom, loading stages and their indicator, the status relay,
// render refusals, download progress and what the canvas paints.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/indicateur_chargement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QLocale>
#include <QHBoxLayout>
#include <QSlider>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cmath>

using arl_dev::attendre;
using arl_dev::DevTest;
using vantorel::DevelopView;

namespace {

// No-break space expected in the sizes, durations and labels that are compared exactly below.
const QString kNbVue = QStringLiteral("\u00a0");

// A single-colour image: giving each layer its own colour lets one probed pixel tell which of them
// was painted.
QImage uniVue(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// Milliseconds on the steady clock, used to move a stage's start time into the past instead of
// sleeping.
qint64 maintenantMsVue() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

vantorel::PhotoRecord photoVue() {
    vantorel::PhotoRecord r;
    r.id = 7;
    r.file_path = std::string("/photos/a.dng");
    r.file_name = std::string("a.dng");
    return r;
}

// Each test gets a fresh, shown view of a fixed size. The tests then set its state directly,
// through the session, canvas, zoom or scheduler, and read back texts, geometry or grabbed pixels.
class ToileVue : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        ancienne_ = QLocale();
        // Set before the view is built, so that every text it makes, from construction on, finds
        // the French default.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1400, 900);
        // The view has to be shown: Qt reports isVisible() as false for a child whose parent
        // window is hidden, and several tests check the indicator that way.
        vue_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The view goes first, while the locale it was built under is still in place.
        vue_.reset();
        QLocale::setDefault(ancienne_);
    }
    // A photo being opened, with its loading record.
    std::shared_ptr<vantorel::EtatChargement> ouvrir() {
        auto etat = std::make_shared<vantorel::EtatChargement>();
        vue_->session().photo() = photoVue();
        vue_->canvas().poserChargement(etat);
        return etat;
    }
    std::unique_ptr<DevelopView> vue_;
    QLocale ancienne_;
};

} // namespace

TEST_F(ToileVue, NiveauxEtFacteursDeZoom) {
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(90, 90, 90)));
    const double ajuste = vue_->zoom().fitFactor();
    // Fit must lie well above the 0.05 floor, or the requests near fit in the table below would
    // run into that limit instead.
    ASSERT_GT(ajuste, 0.06);
    ASSERT_LT(ajuste, 1.0);
    QSignalSpy zoom(vue_.get(), &DevelopView::zoomChange);

    // Levels run from 0 (fit) to 3 (400 %). A request outside is brought back to the nearest end:
    // 7 becomes 3 and -2 becomes 0.
    vue_->zoom().setZoom(7, nullptr);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 3);
    EXPECT_DOUBLE_EQ(vue_->zoom().zoomFactor(), 4.0);
    EXPECT_EQ(vue_->canvas().libelleZoom(), QStringLiteral("400 %"));
    vue_->zoom().setZoom(-2, nullptr);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 0);
    // Returning to fit also puts the focus back at the centre of the photo.
    EXPECT_EQ(vue_->canvas().focus().x(), 0.5);
    EXPECT_EQ(vue_->canvas().focus().y(), 0.5);
    EXPECT_EQ(vue_->canvas().libelleZoom(), QStringLiteral("Adapter"));
    EXPECT_EQ(zoom.count(), 2);

    // Continuous factors are held between 0.05 and 4.0. A request 0.9 % above or 0.5 % below fit
    // becomes 0.0, the value that stands for fit, while 0.37 passes unchanged.
    struct Cas {
        double demande, attendu;
    } cas[] = {{0.03, 0.05}, {5.0, 4.0}, {0.37, 0.37}, {ajuste * 1.009, 0.0}, {ajuste * 0.995, 0.0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.demande);
        vue_->zoom().setZoom(2, nullptr);  // a level first: a request near fit must go back to fit
        vue_->zoom().setZoomContinuous(c.demande, nullptr);
        EXPECT_DOUBLE_EQ(vue_->canvas().zoomContinu(), c.attendu);
        if (c.attendu == 0.0) EXPECT_EQ(vue_->canvas().niveauZoom(), 0);
    }
    vue_->zoom().setZoomContinuous(0.37, nullptr);
    EXPECT_EQ(vue_->canvas().libelleZoom(), QStringLiteral("37 %"));
    vue_->session().photo() = photoVue();
    EXPECT_EQ(vue_->badgeText(), QStringLiteral("a.dng  \u00b7  37 %"));
}

TEST_F(ToileVue, ZoomAncreSousLePointeur) {
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(90, 90, 90)));
    const QRect r = vue_->zoom().rectAjusteApercu();
    // A point a third into the photo, far from its edges.
    const QPointF pointeur(r.left() + r.width() / 3.0, r.top() + r.height() / 2.5);
    const auto avant = vue_->zoom().imagePointAtDev(pointeur);
    vue_->zoom().setZoom(1, &pointeur);
    const auto apres = vue_->zoom().imagePointAtDev(pointeur);
    EXPECT_NEAR(apres[0], avant[0], 1e-9);
    EXPECT_NEAR(apres[1], avant[1], 1e-9);
    // A render counts as half the size of the photo at 100 %, so 3000 px wide gives 6000.
    EXPECT_DOUBLE_EQ(apres[2], 6000.0);  // the displayed size at 100 %
    // At the photo's corner the focus is held so that the photo covers the zone.
    const QPointF coin(r.left(), r.top());
    // Back to fit first, which recentres the focus: the corner zoom must not start from the
    // previous anchor.
    vue_->zoom().setZoom(0, nullptr);
    vue_->zoom().setZoom(2, &coin);
    const QRectF e = vue_->zoom().zoomDisplayRect();
    // Edges at or beyond those of the zone mean that no strip of background shows at the left or
    // top.
    EXPECT_LE(e.left(), vue_->zoom().imageZone().left());
    EXPECT_LE(e.top(), vue_->zoom().imageZone().top());
    // Without a render nothing moves the focus.
    arl_dev::poserImageAffichee(*vue_, QImage());
    vue_->zoom().setZoom(0, nullptr);
    vue_->zoom().setZoom(1, &coin);
    EXPECT_EQ(vue_->canvas().focus().x(), 0.5);
    // With no image to measure against, the answer is the centre, 0.5, even for a pointer at the
    // corner.
    EXPECT_EQ(vue_->zoom().imagePointAtDev(coin)[0], 0.5);
}

TEST_F(ToileVue, RecadrageResteAjuste) {
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(90, 90, 90)));
    vantorel::engine::DevelopParams::Geometry g;
    vue_->outil<vantorel::OutilRecadrage>().poserEtat(true, g);
    // Each of the three ways to zoom is tried in crop mode, and each must leave both the level and
    // the continuous factor at fit.
    vue_->zoom().setZoom(2, nullptr);
    vue_->zoom().setZoomContinuous(1.5, nullptr);
    vue_->zoom().zoomBy(2.0);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 0);
    EXPECT_EQ(vue_->canvas().zoomContinu(), 0.0);
    EXPECT_FALSE(vue_->zoom().zoomActive());
    EXPECT_TRUE(vue_->aideCanevas().startsWith(QStringLiteral("Entrée")));
    vue_->session().photo() = photoVue();
    EXPECT_EQ(vue_->badgeText(), QStringLiteral("a.dng  \u00b7  recadrage (0,00°, libre)"));
    // A fifth of the width by the full height: on a 3000 x 2000 render that is 600 x 2000, taller
    // than wide, hence portrait.
    g.cropTop = 0.0;
    g.cropBottom = 1.0;
    g.cropLeft = 0.4;
    g.cropRight = 0.6;
    vue_->outil<vantorel::OutilRecadrage>().poserEtat(true, g);
    EXPECT_TRUE(vue_->outil<vantorel::OutilRecadrage>().cadrePortrait());
    const QRectF c = vue_->outil<vantorel::OutilRecadrage>().cropRectOnScreen();
    const QRect r = vue_->zoom().rectAjusteApercu();
    // Crop bounds are fractions of the photo, mapped onto the fitted rectangle: the left edge
    // falls at 0.4 of its width and the crop covers 0.2 of it.
    EXPECT_NEAR(c.left(), r.left() + 0.4 * r.width(), 1e-9);
    EXPECT_NEAR(c.width(), 0.2 * r.width(), 1e-9);
}

TEST_F(ToileVue, EtapesPublieesUneFoisParChangement) {
    auto etat = ouvrir();
    etat->publier(0, 3);
    const qint64 t = etat->changementApercuMs.load();
    etat->publier(0, 3);  // the same stage: nothing appended, time kept
    etat->publier(5, 4);  // any track but 1 is the preview's
    etat->publier(1, 6);
    // Pairs of track and stage. The repeated (0, 3) appears once, and the stage sent on track 5 is
    // filed under 0.
    const QList<std::pair<int, int>> attendu = {{0, 3}, {0, 4}, {1, 6}};
    EXPECT_EQ(vue_->canvas().etapesPubliees(), attendu);
    EXPECT_GE(etat->changementApercuMs.load(), t);
    // The published stages belong to the loading record, so removing it empties the list.
    vue_->canvas().poserChargement(nullptr);
    EXPECT_TRUE(vue_->canvas().etapesPubliees().isEmpty());
    vue_->chargement().publier(0, 3);  // no record: nothing happens
    EXPECT_FALSE(vue_->chargement().enCours());
}

TEST_F(ToileVue, DecodageLongEtEchec) {
    auto etat = ouvrir();
    QSignalSpy relais(vue_.get(), &DevelopView::messageModeAuto);
    vue_->chargement().publier(0, 3);
    // Has to follow the publication: a new stage sets its own start time, which would overwrite
    // this one. 3500 ms back makes the count read 3.
    etat->changementApercuMs.store(maintenantMsVue() - 3500);
    // Storing the time alone notifies nobody; majZone works the texts out again from the record.
    vue_->chargement().majZone();
    const QString attendu = QStringLiteral("Décodage… 3") + kNbVue + QStringLiteral("s");
    QWidget* indicateur = vue_->chargement().indicateur();
    ASSERT_NE(indicateur, nullptr);
    EXPECT_TRUE(indicateur->isVisible());
    // Same text in two forms: a capital first letter on the indicator, lower case on the canvas,
    // where it becomes a part of the badge.
    EXPECT_EQ(indicateur->toolTip(), attendu);
    EXPECT_EQ(vue_->canvas().texteChargement(), QStringLiteral("décodage… 3") + kNbVue + QStringLiteral("s"));
    EXPECT_TRUE(vue_->chargement().enCours());
    // Stop belongs to the download, stage 2; decoding offers no button.
    EXPECT_FALSE(vue_->chargement().indicateur()->boutonStop()->isVisible());
    // The indicator sits at the top right of the image zone.
    const QRect z = vue_->zoom().imageZone();
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
    // the extra 1 after the 13 px margin.
    EXPECT_EQ(indicateur->geometry().right(), z.right() - 13 - 1);
    EXPECT_EQ(indicateur->geometry().top(), z.top() + 8);
    // While in progress the hint is withheld.
    EXPECT_TRUE(vue_->aideCanevas().isEmpty());

    // Stage 9 is final: the indicator hides and its timer stops, and the failure stays readable in
    // the badge.
    vue_->chargement().publier(0, 9);
    EXPECT_FALSE(indicateur->isVisible());
    EXPECT_EQ(vue_->canvas().texteChargement(), QStringLiteral("Impossible de décoder cette photo"));
    EXPECT_FALSE(vue_->chargement().indicateur()->minuteurActif());
    EXPECT_TRUE(vue_->badgeText().contains(QStringLiteral("Impossible de décoder cette photo")));
    vue_->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(relais.count(), 0);  // a stage text is never relayed
}

TEST_F(ToileVue, TelechargementNuageEtArret) {
    auto etat = ouvrir();
    // Stored before the stage is published, so the size is already there when the texts are made.
    etat->tailleTelechargement.store(24600000);
    vue_->chargement().publier(0, 2);
    QPushButton* stop = vue_->chargement().indicateur()->boutonStop();
    EXPECT_TRUE(stop->isVisible());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_EQ(stop->toolTip(),
              QStringLiteral("Téléchargement de l'original (fichier de 24,6") + kNbVue + QStringLiteral("Mo)"));
    EXPECT_EQ(vue_->canvas().texteChargement(),
              QStringLiteral("téléchargement depuis le cloud (24,6") + kNbVue + QStringLiteral("Mo)…"));
    // The click only raises a flag in the shared record. The button stays visible but disabled
    // while the download stage lasts, so the request can't be sent twice.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_TRUE(etat->arretDemande.load());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->toolTip(), QStringLiteral("Annulation en cours…"));
    // Leaving the download stage is what removes the button.
    vue_->chargement().publier(0, 3);
    EXPECT_FALSE(stop->isVisible());
}

TEST_F(ToileVue, EtapePleineResolutionSeulementAuZoom) {
    auto etat = ouvrir();
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(90, 90, 90)));
    // Stage 8 has no text, so the preview's track is silent and whatever shows below comes from
    // track 1.
    etat->publier(0, 8);
    vue_->chargement().publier(1, 6);
    // At fit the 1:1 render isn't on screen, so its progress is neither shown nor counted as
    // loading.
    EXPECT_FALSE(vue_->chargement().enCours());
    EXPECT_TRUE(vue_->canvas().texteChargement().isEmpty());
    vue_->zoom().setZoom(1, nullptr);
    // Nothing new is published between here and the end: the same record gives a text or none
    // depending on the zoom alone.
    vue_->chargement().majZone();
    EXPECT_TRUE(vue_->chargement().enCours());
    EXPECT_EQ(vue_->canvas().texteChargement(), QStringLiteral("décodage 1:1…"));
    vue_->zoom().setZoom(0, nullptr);
    vue_->chargement().majZone();
    EXPECT_TRUE(vue_->canvas().texteChargement().isEmpty());
}

TEST_F(ToileVue, RefusDeRenduEtRelais) {
    ouvrir();
    arl_dev::poserImageAffichee(*vue_, uniVue(300, 200, qRgb(10, 200, 10)));
    // Three layers in three colours, green render, red quick preview and blue 1:1 render, are in
    // place so that the refusal has something to remove.
    vue_->scheduler().apercuRapide() = uniVue(300, 200, qRgb(200, 10, 10));
    vue_->canvas().poserPleineRes(uniVue(600, 400, qRgb(10, 10, 200)), true);
    QSignalSpy image(vue_.get(), &DevelopView::displayImageChanged);
    QSignalSpy relais(vue_.get(), &DevelopView::messageModeAuto);
    vue_->afficherRefusRendu("profil introuvable");
    ASSERT_EQ(image.count(), 1);
    // The null image in the signal tells listeners that no render is on display any more.
    EXPECT_TRUE(image.at(0).at(0).value<QImage>().isNull());
    const QString message = QStringLiteral("Rendu indisponible") + kNbVue + QStringLiteral(": profil introuvable");
    EXPECT_EQ(vue_->scheduler().messageRendu(), message);
    EXPECT_TRUE(vue_->badgeText().endsWith(message));
    // Nothing is left to paint: the background only.
    const QImage vu = vue_->grab().toImage();
    const QPoint centre = vue_->zoom().rectAjusteApercu().center();
    EXPECT_NE(vu.pixel(centre), qRgb(10, 200, 10));
    EXPECT_NE(vu.pixel(centre), qRgb(200, 10, 10));
    // Relayed once, however often the canvas paints.
    vue_->relayerStatut();
    vue_->repaint();
    QCoreApplication::processEvents();
    // ASSERT and not EXPECT, because the next line reads the first entry and would be out of range
    // on an empty list.
    ASSERT_EQ(relais.count(), 1);
    EXPECT_EQ(relais.at(0).at(0).toString(), message);
}

TEST_F(ToileVue, TexteEnCoursJamaisRelaye) {
    QSignalSpy relais(vue_.get(), &DevelopView::messageModeAuto);
    // A status text still in progress is not announced to the window.
    vue_->afficherRefusRendu("…");
    vue_->relayerStatut();
    QCoreApplication::processEvents();
    EXPECT_EQ(relais.count(), 0);
}

TEST_F(ToileVue, PeintureAjusteeEtApercuRapide) {
    // No photo and no preview: background only, no status bar, the default hint as description.
    QImage vu = vue_->grab().toImage();
    const QRect r0 = vue_->zoom().rectAjusteApercu();
    // The second point lies 30 px below the top of the zone, under the place of the 26 px status
    // bar, so both pixels are plain background.
    EXPECT_EQ(vu.pixel(r0.center()), vu.pixel(vue_->zoom().imageZone().topLeft() + QPoint(2, 30)));
    EXPECT_EQ(vue_->accessibleDescription(), vue_->aideCanevas());
    EXPECT_FALSE(vue_->aideCanevas().isEmpty());

    // A photo loading with only its cached preview.
    ouvrir();
    vue_->scheduler().apercuRapide() = uniVue(300, 200, qRgb(200, 10, 10));
    vue_->chargement().publier(0, 3);
    EXPECT_TRUE(vue_->badgeText().endsWith(QStringLiteral("décodage…  \u00b7  aperçu en cache")));
    EXPECT_TRUE(vue_->chargement().indicateur()->toolTip().endsWith(QStringLiteral("aperçu en cache")));
    vu = vue_->grab().toImage();
    const QRect r = vue_->zoom().rectAjusteApercu();
    // As long as there is no render, the quick preview is what fills the fitted rectangle.
    EXPECT_EQ(vu.pixel(r.center()), qRgb(200, 10, 10));

    // The render replaces it, fitted in the free zone.
    arl_dev::poserImageAffichee(*vue_, uniVue(300, 200, qRgb(10, 200, 10)));
    vu = vue_->grab().toImage();
    EXPECT_EQ(vu.pixel(r.center()), qRgb(10, 200, 10));
    // One point just inside the corner and one just outside: together they pin the painted edge to
    // within a few pixels.
    EXPECT_EQ(vu.pixel(r.topLeft() + QPoint(2, 2)), qRgb(10, 200, 10));
    EXPECT_NE(vu.pixel(r.topLeft() - QPoint(3, 3)), qRgb(10, 200, 10));
}

TEST_F(ToileVue, PeintureZoomeeEtTuile) {
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 10));
    for (int y = 0; y < 1000; ++y)
        for (int x = 0; x < 1500; ++x) image.setPixel(x, y, qRgb(200, 10, 10));  // top-left quarter red
    arl_dev::poserImageAffichee(*vue_, image);
    // 100 % centred on the photo's top-left quarter.
    vue_->zoom().setZoom(1, nullptr);
    // Level 1 with a continuous factor of 0.0, so the level decides. These setters act on the
    // canvas directly, and the focus is then checked by clampFocus.
    vue_->canvas().poserZoom(1, 0.0);
    // Middle of the red quarter. At 100 % that quarter covers 3000 x 2000 px, so the centre of the
    // view is far from its borders.
    vue_->canvas().poserFocus(QPointF(0.25, 0.25));
    vue_->zoom().clampFocus();
    const QImage vu = vue_->grab().toImage();
    const QPoint c = vue_->zoom().zoneLibre().center();
    EXPECT_EQ(vu.pixel(c), qRgb(200, 10, 10));
    EXPECT_TRUE(vue_->aideCanevas().contains(QStringLiteral("Ctrl+0")));
    // The 1:1 render, when valid and in frame, is drawn instead.
    vue_->canvas().poserPleineRes(uniVue(6000, 4000, qRgb(10, 10, 200)), true);
    EXPECT_TRUE(vue_->canvas().pleineResAuCadre(vue_->scheduler().image().size()));
    EXPECT_EQ(vue_->grab().toImage().pixel(c), qRgb(10, 10, 200));
    // A stale crop: another aspect, the preview stays the reference.
    vue_->canvas().poserPleineRes(uniVue(4000, 4000, qRgb(10, 10, 200)), true);
    EXPECT_FALSE(vue_->canvas().pleineResAuCadre(vue_->scheduler().image().size()));
    // The square image is left out of the reference, which falls back to twice the render: 2 x
    // 3000 by 2 x 2000.
    EXPECT_EQ(vue_->canvas().tailleReference(vue_->scheduler().image().size()), QSize(6000, 4000));
}

TEST_F(ToileVue, FonduDEcretage) {
    arl_dev::poserImageAffichee(*vue_, uniVue(300, 200, qRgb(10, 200, 10)));
    QImage masque(300, 200, QImage::Format_ARGB32_Premultiplied);
    // Fully opaque, so at the end of the fade the pixel is pure magenta with no green mixed in.
    masque.fill(qRgb(255, 0, 255));
    vue_->calques().poserEcretage(true, masque);
    vue_->repaint();
    // The pixel can only be probed once the fade is complete; earlier it would hold a blend of
    // both colours.
    ASSERT_TRUE(attendre([&] { return vue_->calques().fonduClip().valeur() >= 1.0; }, 3000));
    EXPECT_EQ(vue_->grab().toImage().pixel(vue_->zoom().rectAjusteApercu().center()), qRgb(255, 0, 255));
    // Turned off: it fades out, then its image is released.
    vue_->calques().poserEcretage(false, masque);
    // The mask has to outlive the switch, as there would be nothing left to fade otherwise. Each
    // poll repaints, so the fade is followed through to the release.
    ASSERT_TRUE(attendre([&] {
        vue_->repaint();
        return vue_->canvas().masqueEcretage().isNull();
    }, 3000));
    EXPECT_LE(vue_->calques().fonduClip().valeur(), 0.004);
    EXPECT_EQ(vue_->grab().toImage().pixel(vue_->zoom().rectAjusteApercu().center()), qRgb(10, 200, 10));
}

TEST_F(ToileVue, MiniatureJamaisPlusGrandeEtMiseEnCache) {
    const QImage a = uniVue(800, 600, qRgb(1, 2, 3));
    const QImage b = uniVue(800, 600, qRgb(4, 5, 6));
    // Equal cache keys mean the same image data, so the source came back without a copy being
    // scaled. The same goes for a larger target and for one with a zero side.
    EXPECT_EQ(vue_->canvas().minifiee(a, QSize(800, 600)).cacheKey(), a.cacheKey());
    EXPECT_EQ(vue_->canvas().minifiee(a, QSize(1600, 1200)).cacheKey(), a.cacheKey());
    EXPECT_EQ(vue_->canvas().minifiee(a, QSize(0, 10)).cacheKey(), a.cacheKey());
    const qint64 ka = vue_->canvas().minifiee(a, QSize(400, 300)).cacheKey();
    // Both sources have the same size and the same target: the cache must tell them apart by image
    // and keep the two results together.
    const qint64 kb = vue_->canvas().minifiee(b, QSize(400, 300)).cacheKey();
    EXPECT_EQ(vue_->canvas().minifiee(a, QSize(400, 300)).size(), QSize(400, 300));
    // Alternating the two images rescales neither.
    EXPECT_EQ(vue_->canvas().minifiee(a, QSize(400, 300)).cacheKey(), ka);
    EXPECT_EQ(vue_->canvas().minifiee(b, QSize(400, 300)).cacheKey(), kb);
    EXPECT_EQ(vue_->canvas().minifiee(b, QSize(400, 300)).pixel(10, 10), qRgb(4, 5, 6));
}

TEST_F(ToileVue, CurseurDeTailleEtGlissement) {
    auto* barre = new QWidget;
    new QHBoxLayout(barre);
    vue_->installerBarreFilmstrip(barre);
    auto* curseur = vue_->findChild<QSlider*>(QStringLiteral("zoomPhoto"));
    ASSERT_NE(curseur, nullptr);
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(90, 90, 90)));
    // Placing the image directly doesn't go through the zoom commands, so the slider is brought in
    // line by hand.
    vue_->zoom().synchroniserCurseurZoom();
    const double ajuste = vue_->zoom().fitFactor();
    EXPECT_EQ(curseur->value(), 0);
    EXPECT_EQ(curseur->toolTip(),
              QStringLiteral("Taille de la photo") + kNbVue + QStringLiteral(": %1 %").arg(std::lround(100 * ajuste)));
    vue_->zoom().setZoom(1, nullptr);
    // The scale is logarithmic, from fit at 0 to 400 % at 1000. With a fit of 0.2, 100 % would sit
    // at 1000 x ln 5 / ln 20, about 537.
    EXPECT_EQ(curseur->value(), int(std::lround(1000 * std::log(1.0 / ajuste) / std::log(4.0 / ajuste))));
    EXPECT_EQ(curseur->toolTip(), QStringLiteral("Taille de la photo") + kNbVue + QStringLiteral(": 100 %"));
    // Back to 0: fit.
    curseur->setValue(0);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 0);
    EXPECT_FALSE(vue_->zoom().zoomActive());
    curseur->setValue(1000);
    EXPECT_DOUBLE_EQ(vue_->canvas().zoomContinu(), 4.0);

    // A pan drag moves the focus by the pointer's travel at the current factor.
    vue_->zoom().setZoom(1, nullptr);
    const QPointF avant = vue_->canvas().focus();
    // The first call gives the drag its starting point; only the second one has a travel to apply.
    vue_->zoom().deplacerPan(QPoint(0, 0));
    vue_->zoom().deplacerPan(QPoint(-60, -30));
    const QPointF apres = vue_->canvas().focus();
    // The focus moves against the pointer: 60 px to the left on a photo 6000 px wide adds 0.01,
    // and 30 px up on 4000 adds 0.0075.
    EXPECT_NEAR(apres.x() - avant.x(), 60.0 / 6000.0, 1e-12);
    EXPECT_NEAR(apres.y() - avant.y(), 30.0 / 4000.0, 1e-12);
    vue_->zoom().deplacerPan(QPoint(100000, 100000));  // held inside the photo
    EXPECT_GT(vue_->zoom().zoomDisplayRect().right(), vue_->zoom().imageZone().right());

    // A photo so small that fit is 400 % or more: the slider always means fit.
    vue_->zoom().setZoom(0, nullptr);
    arl_dev::poserImageAffichee(*vue_, uniVue(40, 30, qRgb(90, 90, 90)));
    vue_->zoom().synchroniserCurseurZoom();
    // At 100 % this photo is 80 x 60, so even 400 % fits in the zone. The slider's range from fit
    // to 400 % is then empty, and position 700 must fall back to 0.
    ASSERT_GE(vue_->zoom().fitFactor(), 4.0);
    curseur->setValue(700);
    EXPECT_EQ(vue_->canvas().niveauZoom(), 0);
    EXPECT_EQ(vue_->canvas().zoomContinu(), 0.0);
    EXPECT_EQ(curseur->value(), 0);
}

TEST_F(ToileVue, BarreDOutilsEtIndicateur) {
    auto* barre = new QWidget;
    auto* l = new QHBoxLayout(barre);
    l->setContentsMargins(10, 4, 10, 4);
    auto* a = new QPushButton(QStringLiteral("A"));
    auto* b = new QPushButton(QStringLiteral("B"));
    auto* c = new QPushButton(QStringLiteral("C"));
    l->addWidget(a);
    l->addWidget(b);
    // The stretch puts all the spare width between B and C, which makes that the gap the indicator
    // is expected to take.
    l->addStretch(1);
    l->addWidget(c);
    barre->setMinimumHeight(40);
    vue_->installerBarreOutils(barre);
    QCoreApplication::processEvents();
    vue_->alignerPanneauImage();
    // The image zone starts under the tool bar.
    EXPECT_EQ(vue_->zoom().imageZone().top(), barre->geometry().bottom() + 1);
    EXPECT_EQ(barre->height(), 40);
    EXPECT_GE(barre->property("reserveGauche").toInt(), 0);

    // Loading: the indicator sits in the widest gap from the right, centred on the bar.
    auto etat = ouvrir();
    vue_->chargement().publier(0, 3);
    // Forces the layout to run now: the indicator is placed from the buttons' geometry, which must
    // be up to date.
    barre->layout()->activate();
    vue_->chargement().placerIndicateur();
    QWidget* indicateur = vue_->chargement().indicateur();
    ASSERT_TRUE(indicateur->isVisible());
    const QRect g = indicateur->geometry();
    // 8 px to the left of C. The button's position is relative to the bar, so the bar's x is added
    // to compare it in the view's coordinates.
    EXPECT_EQ(g.right(), barre->x() + c->geometry().left() - 8 - 1);
    EXPECT_EQ(g.top(), barre->y() + (barre->height() - g.height()) / 2);
    // It stays over the bar.
    EXPECT_EQ(vue_->children().indexOf(indicateur) > vue_->children().indexOf(barre), true);
}

TEST_F(ToileVue, BarreDeStatutPeinteSurEchec) {
    ouvrir();
    arl_dev::poserImageAffichee(*vue_, uniVue(300, 200, qRgb(10, 200, 10)));
    const QRect z = vue_->zoom().imageZone();
    // Sampled before the failure is published, as the reference for plain background. At 3 px from
    // the left it stays within the 10 px margin, clear of any letter.
    const QRgb fond = vue_->grab().toImage().pixel(z.left() + 3, z.top() + 12);
    vue_->chargement().publier(0, 12);
    const QImage vu = vue_->grab().toImage();
    EXPECT_NE(vu.pixel(z.left() + 3, z.top() + 12), fond);  // the bar across the top of the zone
    EXPECT_EQ(vu.pixel(z.left() + 3, z.top() + 30), fond);  // 26 px high
    EXPECT_EQ(vue_->canvas().texteChargement(), QStringLiteral("Rendu impossible"));
}

TEST_F(ToileVue, TuileDeZoomEtLegendeAvant) {
    arl_dev::poserImageAffichee(*vue_, uniVue(3000, 2000, qRgb(10, 200, 10)));
    vue_->zoom().setZoom(1, nullptr);
    // A sharper tile of the middle of the photo is drawn over the preview.
    vue_->canvas().poserTuile(uniVue(750, 500, qRgb(10, 10, 200)), {0.45, 0.45, 0.1, 0.1});
    const QPoint c = vue_->zoom().zoneLibre().center();
    QImage vu = vue_->grab().toImage();
    EXPECT_EQ(vu.pixel(c), qRgb(10, 10, 200));
    // 300 px below the centre is past the tile's half height of 200, so the preview must show
    // there.
    EXPECT_EQ(vu.pixel(c + QPoint(0, 300)), qRgb(10, 200, 10));  // the tile is 400 px high at 100 %
    // A valid 1:1 render replaces both.
    vue_->canvas().poserPleineRes(uniVue(6000, 4000, qRgb(200, 200, 10)), true);
    EXPECT_EQ(vue_->grab().toImage().pixel(c), qRgb(200, 200, 10));

    // Before/after as a whole-image toggle at fit: the before image with its caption.
    vue_->zoom().setZoom(0, nullptr);
    vue_->session().photo() = photoVue();
    vue_->outil<vantorel::OutilAvantApres>().poserEtat(uniVue(3000, 2000, qRgb(200, 10, 200)), true, 0);
    vu = vue_->grab().toImage();
    const QRect r = vue_->zoom().rectAjusteApercu();
    // The before image has the size of the render but another colour, so the centre tells which of
    // the two is painted.
    EXPECT_EQ(vu.pixel(r.center()), qRgb(200, 10, 200));
    EXPECT_NE(vu.pixel(r.center().x(), r.bottom() - 12), qRgb(200, 10, 200));  // the "Avant" caption
    EXPECT_TRUE(vue_->badgeText().endsWith(QStringLiteral("  \u00b7  avant")));
}
