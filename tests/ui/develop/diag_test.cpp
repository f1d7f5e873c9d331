// Developer instruments of the develop view: the render and paint traces on
// standard error, the proof program's gesture scenario and its steps run once
// a photo's base has loaded, and finished results handed to the render
// scheduler's lanes.

#include "ui/tasks/taches.h"
#include "tests/ui/develop/environnement_support.h"
#include "tests/ui/develop/rendu_test_support.h"
#include "tests/support/apres_minuteur.h"
#include "tests/ui/develop/preuves/etapes_preuve.h"

#include "ui/develop/develop_view.h"
#include "ui/develop/diagnostics_rendu.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/rendu_avant.h"
#include "ui/shell/widgets/collapsible_section.h"
#include "ui/develop/tools/avant_apres/outil_avant_apres.h"
#include "ui/develop/tools/recadrage/outil_recadrage.h"

#include <QRegularExpression>
#include <QTest>

#include <set>

using arl_dev::CaptureErreur;
using arl_dev::Env;
using arl_rendu::attendreRendu;
using arl_rendu::MoteurTest;
using vantorel::DevelopView;
using vantorel::ImageBuffer;
using vantorel::PhotoRecord;
namespace rendu = vantorel::rendu;

namespace {

QImage uniDiag(int w, int h, QRgb c) {
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// Each test gets its own engine and builds its view late, through ouvrir(), so that the
// environment variables it sets are in place when the view is constructed.
class Diag : public arl_dev::DevTest {
protected:
    void SetUp() override {
        arl_dev::DevTest::SetUp();
        rendu::MoteurRendu::installer(moteur_.moteur());
    }
    void TearDown() override {
        // The order matters: the view goes first so that it can ask for no more work, then the
        // running tasks and the preview writes are waited for, and the engine is uninstalled last.
        // Uninstalled earlier, it could vanish under a task still using it.
        vue_.reset();
        vantorel::taches::attendreTout();
        vantorel::taches::attendrePool(rendu::poolEcritureApercus());
        rendu::MoteurRendu::installer(nullptr);
    }
    // A view (made after the test set its variables), a photo whose file the
    // decoder refuses, and a base of the test's own.
    void ouvrir() {
        vue_ = std::make_unique<DevelopView>();
        vue_->resize(1000, 700);
        vue_->show();
        const QString chemin = QString::fromStdString(dossier.file("a.dng"));
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a photo");
        f.close();
        PhotoRecord r;
        r.id = 3;
        r.file_path = chemin.toStdString();
        vue_->setPhoto(r);
        // The refused load has to be over before the test puts in its own base, otherwise its
        // outcome could still arrive after the replacement. The event pass that follows lets
        // through what was already queued.
        ASSERT_TRUE(attendreRendu([&] { return !vue_->scheduler().chargementBaseEnCours(); }));
        QCoreApplication::processEvents();
        vue_->scheduler().base() = std::make_shared<ImageBuffer>(arl_rendu::tamponUni(120, 80));
    }

    MoteurTest moteur_;
    std::unique_ptr<DevelopView> vue_;
};

}  // namespace

TEST_F(Diag, AnEmptyValueTurnsTracesOnAndPaintsAreCountedPerSecond) {
    CaptureErreur erreur;
    {
        // The variable is gone again at the end of this block, yet the traces are expected after
        // it: the view settles whether it traces while it is being opened.
        Env e("ARL_DIAG_RENDU", "");
        ouvrir();
    }
    const QRegularExpression ligne(QStringLiteral("^\\[diag-peinture\\] t=(\\d+) ms (\\d+) paintEvent/s$"),
                                   QRegularExpression::MultilineOption);
    // Each second's line counts that second's paints: under load a first
    // second may pass without one, so the lines are read until one counts.
    const auto peinte = [&] {
        // Each poll asks for a repaint, so there is something to count however long the wait
        // lasts.
        vue_->update();
        QRegularExpressionMatchIterator it = ligne.globalMatch(QString::fromStdString(erreur.jusquIci()));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // The first line with a paint decides. Its time must be at least 900 ms, which leaves
            // a little slack below one full second; an earlier one would fail every poll until the
            // wait runs out.
            if (m.captured(2).toInt() >= 1) return m.captured(1).toLongLong() >= 900;
        }
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(peinte, 15000)) << erreur.texte();

    // Without the variable the view traces nothing: the instruments are off
    // and keep no clock that would print the paint rate.
    CaptureErreur rien;
    // The new view is constructed before the assignment destroys the traced one, and by then the
    // variable is no longer set.
    vue_ = std::make_unique<DevelopView>();
    vue_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(vue_.get()));
    vue_->update();
    // Delivers the posted repaint at once, so a trace of it would already be in the captured text
    // when the checks below read it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_FALSE(vue_->diagnostics().actif());
    EXPECT_TRUE(vue_->diagnostics().findChildren<QTimer*>().isEmpty());
    EXPECT_EQ(rien.texte().find("[diag-"), std::string::npos);
}

TEST_F(Diag, TheJournalKeepsSixtyFourRequestsAndADisplayReportsThemInOrder) {
    Env e("ARL_DIAG_RENDU", "1");
    ouvrir();
    // Ten minutes for both delays: no render falls due during the loop, so no display can take
    // entries out of the journal while it is being filled.
    vue_->scheduler().changerDelais(600000, 600000);
    const quint64 depart = vue_->scheduler().revisions().demandee;
    for (int i = 0; i < 65; ++i) vue_->scheduleRender();
    // A reference to the live journal, not a copy: the last check of the test reads the same map
    // after the display has emptied it.
    const QMap<quint64, qint64>& journal = vue_->diagnostics().journal();
    ASSERT_EQ(journal.size(), 64);
    // The 65 requests are numbered depart + 1 to depart + 65. With room for 64, the first one has
    // been dropped.
    EXPECT_EQ(journal.firstKey(), depart + 2);
    EXPECT_EQ(journal.lastKey(), depart + 65);

    CaptureErreur erreur;
    // Just the first delay drops to zero, so the next request is shown while the second stays ten
    // minutes away.
    vue_->scheduler().changerDelais(0, 600000);
    vue_->scheduleRender();
    ASSERT_TRUE(attendreRendu([&] { return vue_->scheduler().revisions().affichee == depart + 66; }));
    const QString t = QString::fromStdString(erreur.texte());
    // The delay may carry a minus sign here on purpose: a negative one still matches and then
    // fails the check in the loop, instead of being skipped as an unknown line.
    const QRegularExpression ligne(QStringLiteral(
        "^\\[diag-rendu\\] t=\\d+ ms révision (\\d+) affichée \\((affinage demi-taille|aperçu rapide)\\), "
        "(-?\\d+) ms après la demande$"));
    std::vector<quint64> vues;
    for (const QString& l : t.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = ligne.match(l);
        if (!m.hasMatch()) continue;
        vues.push_back(m.captured(1).toULongLong());
        EXPECT_GE(m.captured(3).toLongLong(), 0);
    }
    // The 66th request pushed the oldest out: 64 lines, oldest first.
    ASSERT_EQ(vues.size(), 64u) << t.toStdString();
    for (size_t i = 0; i < vues.size(); ++i) EXPECT_EQ(vues[i], depart + 3 + i);
    // Showing one revision settles the older requests too, so nothing is left waiting in the
    // journal.
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(Diag, TheGestureScenarioRunsOncePerViewAndOnlyWhenAsked) {
    CaptureErreur erreur;
    Env e("ARL_DIAG_RENDU", "1");
    ouvrir();
    // Its steps ten times sooner than in a capture: the first after 300 ms.
    constexpr double kEchelle = 0.1;
    vantorel::lancerScenarioGestes(*vue_, kEchelle);  // the scenario variable is not set
    {
        Env s("ARL_DIAG_RENDU_SCENARIO", "");
        vantorel::lancerScenarioGestes(*vue_, kEchelle);
        // The second call comes while the variable is still set, so what must stop it is the
        // view's record that its scenario has been taken.
        vantorel::lancerScenarioGestes(*vue_, kEchelle);
    }
    // The first step's timer, and a second run's, were started before this one.
    ASSERT_TRUE(arl_attente::apresMinuteur(300));
    const std::string t = erreur.texte();
    // The text spans two lines: the gesture's name must be followed directly by a requested
    // revision, which shows that the gesture really led to a render request.
    const std::string pas = "geste : rotation à gauche (bouton Rotate)\n[diag-rendu]   révision demandée : ";
    const size_t premier = t.find(pas);
    ASSERT_NE(premier, std::string::npos) << t;
    EXPECT_EQ(t.find(pas, premier + 1), std::string::npos);
}

TEST_F(Diag, ProofStepsAfterTheBaseHasLoaded) {
    ouvrir();
    const double ajuste = vue_->zoom().fitFactor();
    // The fit itself, a value below it and a text that is no number: none of them may switch the
    // zoom on.
    for (const char* v : {"1", "0.5", "abc"}) {
        Env e("ARL_PREUVE_ZOOM", v);
        vantorel::lancerEtapesPreuve(*vue_);
        EXPECT_FALSE(vue_->zoom().zoomActive()) << v;
    }
    {
        Env e("ARL_PREUVE_ZOOM", "2");
        vantorel::lancerEtapesPreuve(*vue_);
        // The variable is a multiple of the fit factor, not of the image's pixels. Zoom level 0
        // then goes back to the fit, so the steps that follow start unzoomed.
        EXPECT_NEAR(vue_->zoom().zoomFactor(), 2.0 * ajuste, 1e-9);
        vue_->zoom().setZoom(0);
    }
    {
        Env e("ARL_PREUVE_LOT2", "avant");
        vantorel::lancerEtapesPreuve(*vue_);
        EXPECT_TRUE(vue_->outil<vantorel::OutilAvantApres>().actif());
    }
    {
        Env e("ARL_PREUVE_LOT2", "decodage");
        vantorel::lancerEtapesPreuve(*vue_);
        EXPECT_EQ(vue_->diagnostics().etatChargementPreuve(), QStringLiteral("decodage"));
    }

    std::map<QString, vantorel::CollapsibleSection*> sections;
    for (const char* id : {"detail", "courbe", "autre"}) {
        // The view is the parent and deletes the sections; the map just borrows the pointers.
        auto* s = new vantorel::CollapsibleSection(QString::fromLatin1(id), QString::fromLatin1(id), vue_.get());
        s->setObjectName(QStringLiteral("section-") + QString::fromLatin1(id));
        sections[QString::fromLatin1(id)] = s;
    }
    {
        // The blank entry between the commas must be passed over without stopping the list, so
        // "courbe" still opens. Both variables are gone before the sections unfold, so the list
        // has to be read at launch and not when the timer fires. The 250 is brought down to 100 in
        // the crop draft.
        Env e("ARL_DEVELOP_DEPLIER", "detail, ,courbe");
        Env p("ARL_DEVELOP_PERSP", "250");
        vantorel::lancerEtapesPreuve(*vue_);
    }
    EXPECT_FALSE(sections[QStringLiteral("detail")]->isExpanded());  // after 300 ms only
    ASSERT_TRUE(attendreRendu([&] { return sections[QStringLiteral("detail")]->isExpanded(); }, 2000));
    EXPECT_TRUE(sections[QStringLiteral("courbe")]->isExpanded());
    EXPECT_FALSE(sections[QStringLiteral("autre")]->isExpanded());
    EXPECT_TRUE(vue_->outil<vantorel::OutilRecadrage>().actif());
    EXPECT_DOUBLE_EQ(vue_->outil<vantorel::OutilRecadrage>().brouillon().perspVert, 100.0);

    // Nothing runs without a base.
    vue_->scheduler().base() = nullptr;
    // The perspective step above left crop mode on. It has to be off here, or the last check could
    // not tell whether the step ran without a base.
    vue_->leaveCropMode(false);
    Env e("ARL_DEVELOP_CROPROT", "1");
    vantorel::lancerEtapesPreuve(*vue_);
    EXPECT_FALSE(vue_->outil<vantorel::OutilRecadrage>().actif());
}

TEST_F(Diag, TheProofProgramRunsItsStepsOnTheViewsSignalsOnly) {
    Env d("ARL_DIAG_RENDU", "1");
    ouvrir();
    {
        // The view itself runs no proof step.
        Env e("ARL_PREUVE_ZOOM", "2");
        // With the variable set but nothing connected yet, the signal must have no effect. The
        // same signal after the connection zooms within the emit itself, so the check needs no
        // wait.
        emit vue_->basePrete();
        EXPECT_FALSE(vue_->zoom().zoomActive());
        vantorel::brancherEtapesPreuve(*vue_);
        emit vue_->basePrete();
        EXPECT_TRUE(vue_->zoom().zoomActive());
    }
    {
        Env s("ARL_DIAG_RENDU_SCENARIO", "");
        emit vue_->affinageAffiche();
    }
    // The first refined render took the view's one scenario.
    EXPECT_FALSE(vue_->diagnostics().prendreScenario());
}

// Finished results handed to the scheduler's lanes: the quick first preview
// and the 1:1 render are kept only under the refusal epoch they carry.
TEST_F(Diag, InjectedResultsReachTheirSlotsOnlyUnderTheCurrentEpoch) {
    ouvrir();
    vantorel::RenderScheduler& s = vue_->scheduler();
    EXPECT_EQ(s.delaiApercu(), 80);
    EXPECT_EQ(s.delaiPleineRes(), 280);
    // Long delays keep the scheduler's own renders away, so what lands in the slots below comes
    // from the injected results alone.
    s.changerDelais(600000, 600000);
    EXPECT_EQ(s.delaiApercu(), 600000);

    const auto apercuInitial = [&](const QImage& image, quint64 etiquette) {
        vantorel::ResultatImageLook r;
        r.image = image;
        // The photo generation is the current one, which leaves the epoch tag as the single reason
        // for a result to be refused.
        r.photoGen = vue_->session().photoGen();
        r.epoqueRefus = etiquette;
        s.apercuInitial().lancer([r](const vantorel::CancelToken&) { return r; },
                                 [&s](const vantorel::ResultatImageLook& livre) { s.prendreApercuInitial(livre); });
    };
    const auto plein = [&](const QImage& image, quint64 etiquette) {
        // The full resolution result carries no epoch itself, so the tag goes into the scheduler's
        // stamp, and it has to be there before the lane starts.
        s.tamponPleineRes = vantorel::TamponRendu{etiquette, nullptr, 0};
        s.pleineRes().lancer([image](const vantorel::CancelToken*) { return vantorel::SortieRendu{image, std::string()}; },
                             [&s](vantorel::SortieRendu sortie, bool perime) { emit s.pleineResFinie(sortie, perime); });
    };

    const quint64 epoque = s.epoqueRefus();
    const QImage rouge = uniDiag(60, 40, qRgb(200, 0, 0));
    apercuInitial(rouge, epoque + 1);
    // Waiting for the lane to finish and then for the queued events gives the refused result time
    // to arrive. Without both, an empty slot would prove nothing.
    ASSERT_TRUE(attendreRendu([&] { return !s.apercuInitial().enCours(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.apercuRapide().isNull());
    apercuInitial(rouge, epoque);
    ASSERT_TRUE(attendreRendu([&] { return !s.apercuRapide().isNull(); }, 2000));
    EXPECT_EQ(s.apercuRapide().pixel(1, 1), qRgb(200, 0, 0));

    const QImage bleu = uniDiag(240, 160, qRgb(0, 0, 200));
    // The tag need not be newer by one: a different value is enough for the canvas to stay empty.
    plein(bleu, epoque + 7);
    ASSERT_TRUE(attendreRendu([&] { return !s.pleineResEnCours(); }, 2000));
    EXPECT_TRUE(vue_->canvas().pleineRes().isNull());
    plein(bleu, epoque);
    ASSERT_TRUE(attendreRendu([&] { return !vue_->canvas().pleineRes().isNull(); }, 2000));
    EXPECT_TRUE(vue_->canvas().pleineResValide());
}
