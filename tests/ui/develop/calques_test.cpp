// The analysis overlays of the develop view: the clipping overlay and its
// thresholds, the newest request winning, results dropped once the overlay is
// off, the focus heat map through its installable source, the defects image,
// the threshold view of a slider drag and the EDR switch that stays off.

#include "tests/ui/develop/core_support.h"
#include "tests/ui/develop/image_ecran_support.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/calques_developpement.h"
#include "ui/develop/controles_edr.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/develop_view_calques.h"
#include "ui/develop/tools/aides_affichage/outil_aides_affichage.h"
#include "ui/shell/widgets/ecretage.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <atomic>
#include <vector>

using arl_dev::attendre;
using arl_dev::DevTest;
using vantorel::DevelopView;

namespace {

QImage uni(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// A sharpness map double: the image's size, one colour, and a count of calls.
std::atomic<int> gAppelsCarte{0};
QImage carteVerte(const QImage& image) {
    ++gAppelsCarte;
    QImage c(image.size(), QImage::Format_ARGB32);
    c.fill(qRgba(0, 255, 0, 255));
    return c;
}

class Calques : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1200, 800);
        vue_->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        vue_.reset();
    }
    // Waits until no overlay task runs and their finished slots have run.
    bool calme() {
        return attendre([&] { return !vue_->scheduler().calquesEnCours(); }, 5000) &&
               (QCoreApplication::processEvents(), true);
    }
    std::unique_ptr<DevelopView> vue_;
};

} // namespace

TEST_F(Calques, SeuilsDuMasqueDEcretage) {
    struct Cas {
        QRgb pixel;
        QRgb attendu;
    } cas[] = {
        {qRgb(255, 2, 100), qRgba(255, 0, 0, 255)},  // highlights win over a dark channel
        {qRgb(250, 250, 250), qRgba(255, 0, 0, 255)},
        {qRgb(100, 252, 3), qRgba(255, 0, 0, 255)},
        {qRgb(249, 4, 100), qRgba(0, 0, 255, 255)},
        {qRgb(3, 3, 3), qRgba(0, 0, 255, 255)},
        {qRgb(249, 5, 100), 0u},
        {qRgb(128, 128, 128), 0u},
    };
    QImage image(int(std::size(cas)), 1, QImage::Format_RGB32);
    for (int i = 0; i < int(std::size(cas)); ++i) image.setPixel(i, 0, cas[i].pixel);
    arl_dev::poserImageEcran(*vue_, image, 1, 1);
    ASSERT_FALSE(vue_->outil<vantorel::OutilAidesAffichage>().ecretageActif());
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    EXPECT_TRUE(QSettings().value(QStringLiteral("affichage/ecretage")).toBool());
    ASSERT_TRUE(calme());
    const QImage m = vue_->canvas().masqueEcretage();
    ASSERT_EQ(m.size(), image.size());
    for (int i = 0; i < int(std::size(cas)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.pixel(i, 0), cas[i].attendu);
    }
    // The state outlives the view.
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    EXPECT_FALSE(QSettings().value(QStringLiteral("affichage/ecretage")).toBool());
    QSettings().setValue(QStringLiteral("affichage/ecretage"), true);
    EXPECT_TRUE(DevelopView().outil<vantorel::OutilAidesAffichage>().ecretageActif());
}

TEST_F(Calques, LaDerniereDemandeGagneEtUnResultatApresExtinctionEstIgnore) {
    // Two renders in quick succession: two tasks, only the newest is kept.
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    const quint64 avant = vue_->calques().revisionEcretage();
    arl_dev::poserImageEcran(*vue_, uni(400, 300, qRgb(255, 255, 255)), 1, 1);
    vue_->outil<vantorel::OutilAidesAffichage>().lancerEcretage();
    arl_dev::poserImageEcran(*vue_, uni(200, 100, qRgb(0, 0, 0)), 2, 2);
    vue_->outil<vantorel::OutilAidesAffichage>().lancerEcretage();
    EXPECT_EQ(vue_->calques().revisionEcretage(), avant + 2);
    ASSERT_TRUE(calme());
    ASSERT_EQ(vue_->canvas().masqueEcretage().size(), QSize(200, 100));
    EXPECT_EQ(vue_->canvas().masqueEcretage().pixel(10, 10), qRgba(0, 0, 255, 255));

    // J turns it off while a task runs: the result never lands.
    vue_->calques().poserEcretage(true, QImage());
    arl_dev::poserImageEcran(*vue_, uni(3000, 2000, qRgb(255, 255, 255)), 3, 3);
    vue_->outil<vantorel::OutilAidesAffichage>().lancerEcretage();
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    ASSERT_TRUE(calme());
    EXPECT_TRUE(vue_->canvas().masqueEcretage().isNull());

    // On without a displayed render: no task, no overlay.
    arl_dev::poserImageEcran(*vue_, QImage(), 0, 0);
    const quint64 serie = vue_->calques().revisionEcretage();
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    EXPECT_EQ(vue_->calques().revisionEcretage(), serie);
    EXPECT_TRUE(vue_->canvas().masqueEcretage().isNull());
}

TEST_F(Calques, MasqueDeMiseAuPointSelonLaCarteInstallee) {
    arl_dev::poserImageEcran(*vue_, uni(300, 200, qRgb(90, 90, 90)), 1, 1);
    // No sharpness map in the build: on, but nothing to lay over.
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(true);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAidesAffichage>().focusActif());
    ASSERT_TRUE(calme());
    EXPECT_TRUE(vue_->canvas().masqueFocus().isNull());
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(false);

    gAppelsCarte = 0;
    vue_->outil<vantorel::OutilAidesAffichage>().poserCarteNettete(&carteVerte);
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(true);
    ASSERT_TRUE(calme());
    ASSERT_EQ(vue_->canvas().masqueFocus().size(), QSize(300, 200));
    EXPECT_EQ(gAppelsCarte.load(), 1);
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(true);  // unchanged: nothing recomputed
    ASSERT_TRUE(calme());
    EXPECT_EQ(gAppelsCarte.load(), 1);
    // Drawn over the photo once faded in.
    ASSERT_TRUE(attendre([&] {
        vue_->repaint();
        const QImage g = vue_->grab().toImage();
        return g.pixel(vue_->zoom().rectAjusteApercu().center()) == qRgb(0, 255, 0);
    }, 3000));

    // Switched off while a newer map is computed: the old one fades out and
    // the late map never comes back.
    arl_dev::poserImageEcran(*vue_, uni(600, 400, qRgb(90, 90, 90)), 2, 2);
    vue_->outil<vantorel::OutilAidesAffichage>().lancerFocus();
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(false);
    ASSERT_TRUE(calme());
    ASSERT_TRUE(attendre([&] {
        vue_->repaint();
        return vue_->canvas().masqueFocus().isNull();
    }, 3000));
    EXPECT_EQ(vue_->grab().toImage().pixel(vue_->zoom().rectAjusteApercu().center()), qRgb(90, 90, 90));
}

TEST_F(Calques, UnResultatDeDefautsNulGardeLImagePrecedente) {
    vue_->calques().poserDefautsActifs(true);
    vue_->calques().poserCleDefautsDemandes(11);
    vue_->calques().lancerDefauts(uni(50, 40, qRgb(1, 2, 3)));
    ASSERT_TRUE(attendre([&] { return !vue_->canvas().masqueDefauts().isNull(); }, 5000));
    EXPECT_EQ(vue_->calques().cleDefautsAffiches(), 11);
    const qint64 cle = vue_->canvas().masqueDefauts().cacheKey();

    vue_->calques().poserDefautsActifs(true);

    vue_->calques().poserCleDefautsDemandes(12);
    vue_->calques().lancerDefauts(QImage());
    ASSERT_TRUE(attendre([&] { return vue_->calques().cleDefautsAffiches() == 12; }, 5000));
    EXPECT_EQ(vue_->canvas().masqueDefauts().cacheKey(), cle);

    // Off: a late result is dropped whole.
    vue_->calques().poserDefautsActifs(true);
    vue_->calques().poserCleDefautsDemandes(13);
    vue_->calques().lancerDefauts(uni(10, 10, qRgb(9, 9, 9)));
    vue_->calques().poserDefautsActifs(false);
    vue_->calques().poserCleDefautsDemandes(13);
    ASSERT_TRUE(attendre([&] { return !vue_->scheduler().defauts().enCours(); }, 5000));
    QCoreApplication::processEvents();  // its delivery, queued before the work ended
    EXPECT_EQ(vue_->calques().cleDefautsAffiches(), 12);
    EXPECT_EQ(vue_->canvas().masqueDefauts().cacheKey(), cle);
}

TEST_F(Calques, VueDeSeuilPendantUnGlissement) {
    QImage image = uni(300, 200, qRgb(252, 100, 3));
    arl_dev::poserImageAffichee(*vue_, image);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste().isNull());

    vue_->outil<vantorel::OutilAidesAffichage>().poserCoteGeste(vantorel::ecretage::HautesLumieres);
    const QImage& vueSeuil = vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste();
    ASSERT_FALSE(vueSeuil.isNull());
    EXPECT_EQ(vueSeuil, vantorel::ecretage::masqueGeste(image, vantorel::ecretage::HautesLumieres, 250, 4));
    const qint64 cle = vueSeuil.cacheKey();
    // Repaints of the same render reuse it; the canvas shows it over the photo.
    vue_->repaint();
    EXPECT_EQ(vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste().cacheKey(), cle);
    EXPECT_EQ(vue_->grab().toImage().pixel(vue_->zoom().rectAjusteApercu().center()), qRgb(255, 0, 0));

    // The other side is another view; a new render another one again.
    vue_->outil<vantorel::OutilAidesAffichage>().poserCoteGeste(vantorel::ecretage::BassesLumieres);
    EXPECT_EQ(vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste().pixel(5, 5), qRgb(255, 255, 0));
    arl_dev::poserImageAffichee(*vue_, uni(300, 200, qRgb(2, 2, 2)));
    EXPECT_EQ(vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste().pixel(5, 5), qRgb(0, 0, 0));

    // Releasing the slider drops the view at once.
    vue_->outil<vantorel::OutilAidesAffichage>().poserCoteGeste(vantorel::ecretage::Aucun);
    EXPECT_EQ(vue_->calques().coteGeste(), 0);
    EXPECT_TRUE(vue_->outil<vantorel::OutilAidesAffichage>().masqueGeste().isNull());
    EXPECT_EQ(vue_->grab().toImage().pixel(vue_->zoom().rectAjusteApercu().center()), qRgb(2, 2, 2));
}

namespace {
std::vector<QString> gMessages;
void noterMessage(QtMsgType, const QMessageLogContext&, const QString& m) { gMessages.push_back(m); }
} // namespace

TEST_F(Calques, LaCaseEdrRevientEteinteSansRienJournaliser) {
    QCheckBox caseEdr(QStringLiteral("Aperçu HDR (EDR)"));
    QLabel note;
    note.hide();
    vue_->outil<vantorel::OutilAidesAffichage>().poserControles(&caseEdr, &note);
    const QString base = caseEdr.property("infobulleBase").toString();
    ASSERT_FALSE(base.isEmpty());
    EXPECT_FALSE(caseEdr.isEnabled());
    const QString attendue = base + QStringLiteral("\n\n") + note.text().trimmed();
    EXPECT_EQ(caseEdr.toolTip(), attendue);
    EXPECT_TRUE(note.text().contains(QStringLiteral("indisponible\u00a0:")));

    gMessages.clear();
    const QtMessageHandler ancien = qInstallMessageHandler(noterMessage);
    caseEdr.setChecked(true);  // only possible from code: the box is disabled
    qInstallMessageHandler(ancien);
    EXPECT_FALSE(caseEdr.isChecked());
    EXPECT_FALSE(caseEdr.isEnabled());
    EXPECT_FALSE(vue_->outil<vantorel::OutilAidesAffichage>().edrActif());
    EXPECT_TRUE(note.isHidden());
    // Not a macOS window layer: the native request does nothing and says nothing.
    EXPECT_EQ(vue_->outil<vantorel::OutilAidesAffichage>().edr().nombreInfos(), 0);
    EXPECT_TRUE(gMessages.empty()) << gMessages.front().toStdString();
    // Any later update leaves the same tooltip, never a note added twice.
    vue_->outil<vantorel::OutilAidesAffichage>().mettreAJourEdr();
    EXPECT_EQ(caseEdr.toolTip(), attendue);
    vue_->outil<vantorel::OutilAidesAffichage>().poserControles(nullptr, nullptr);
}

TEST_F(Calques, ChaqueRenduAccepteRelanceLesCalquesAllumes) {
    if (sansFichiersDeTest()) GTEST_SKIP() << "test files missing";
    auto c = catalogue();
    ASSERT_TRUE(c);
    const vantorel::PhotoRecord r = photo(*c, colorchart);
    gAppelsCarte = 0;
    vue_->outil<vantorel::OutilAidesAffichage>().poserCarteNettete(&carteVerte);
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(true);
    vue_->setCatalog(c);
    vue_->setPhoto(r);
    // The overlays follow the displayed render, at its size.
    ASSERT_TRUE(attendre([&] {
        const QImage& image = vue_->scheduler().image();
        return !image.isNull() && !vue_->scheduler().calquesEnCours() &&
               vue_->canvas().masqueEcretage().size() == image.size() &&
               vue_->canvas().masqueFocus().size() == image.size();
    }, 20000));
    EXPECT_GE(gAppelsCarte.load(), 1);
    // Off, a later render starts nothing.
    vue_->outil<vantorel::OutilAidesAffichage>().basculerEcretage();
    vue_->outil<vantorel::OutilAidesAffichage>().poserFocus(false);
    const quint64 serie = vue_->calques().revisionEcretage();
    const int appels = gAppelsCarte.load();
    vue_->scheduleRender();
    const quint64 revision = vue_->scheduler().revisions().demandee;
    ASSERT_TRUE(attendre([&] { return vue_->scheduler().revisions().affichee >= revision && !vue_->scheduler().apercuEnCours(); },
                         20000));
    EXPECT_EQ(vue_->calques().revisionEcretage(), serie);
    EXPECT_EQ(gAppelsCarte.load(), appels);
}
