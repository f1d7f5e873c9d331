/*
 * Tests the start screen with its choice of models, the arithmetic of the quick adjustments, the
 * welcome page and the emblem's drawing. The start screen works on state shared by the whole
 * process: QSettings, two environment variables, the reference fingerprints and the single
 * installation service. The fixture therefore sets that state before each test, swaps in an
 * installer that only reports a missing source, and waits for the queue to be idle on both sides.
 * Choices go from the boxes to the settings when the screen closes, and the queue then starts from
 * what was saved.
 */
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "ai/installation/model_installer.h"
#include "ai/model_catalogue.h"
#include "engine/model/develop_params.h"
#include "tests/ui/library/views/vues_test_support.h"
#include "ui/library/views/ecran_accueil.h"
#include "ui/library/views/embleme_ardelune.h"
#include "ui/library/views/quick_develop_dialog.h"
#include "ui/library/views/welcome_view.h"

namespace vantorel {
namespace {

using namespace arl_vues;

// Three packages come from a verified source and the background queue may
// run, unless a test says otherwise.
class AccueilTest : public VuesTest {
protected:
    // The shared state is set from scratch: a seen mark or a choice of packages stored by another
    // test would change what the screen offers.
    void SetUp() override {
        VuesTest::SetUp();
        QSettings().clear();
        qputenv("ARL_INSTALLATION_MODELES", "1");
        // The queue the screen starts installs nothing here.
        ServiceInstallation::instance()->remplacerInstallateur(
            [](ai::ModelId, const ai::ModelStore&, const ai::ProgressionInstallation&, const std::function<bool()>&) {
                ai::RapportInstallation r;
                r.etat = ai::EtatInstallation::SourceIndisponible;
                r.message = "aucune source dans ce test";
                return r;
            });
        // A run begun earlier must be over before the fingerprints change under it.
        ASSERT_TRUE(attendreFileAuRepos());
        const std::string empreinte(64, 'a');
        // A package is offered only if it has a reference fingerprint: these three entries give
        // the three boxes the tests count.
        ASSERT_TRUE(ai::poserEmpreintesDeReference({{"denoise-nafnet.dtmodel", empreinte},
                                                    {"upscale-realplksr.dtmodel", empreinte},
                                                    {"face-landmarks-mediapipe.dtmodel", empreinte}}));
    }
    void TearDown() override {
        // EXPECT and not ASSERT: a queue that stays busy fails the test, but the variables and
        // fingerprints must still be restored for the next one.
        EXPECT_TRUE(attendreFileAuRepos());
        qunsetenv("ARL_INSTALLATION_MODELES");
        ai::poserEmpreintesDeReference({});
        qunsetenv("ARL_ACCUEIL");
        VuesTest::TearDown();
    }
    // Keeps the event loop turning while it waits, in slices of at most 5 ms, so that work handed
    // to this thread can complete. The state is read once more at the end, so a run still going
    // after ten seconds gives false.
    static bool attendreFileAuRepos() {
        const QDeadlineTimer fin(10000);
        while (ServiceInstallation::instance()->enCours() && !fin.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !ServiceInstallation::instance()->enCours();
    }
    // Several cards use the same object name; the models card's text is the last one found. Gives
    // an empty string when there is none.
    QString descriptionModeles(const EcranAccueil& accueil) {
        const QList<QLabel*> libelles = accueil.findChildren<QLabel*>(QStringLiteral("accueilCarteDescription"));
        return libelles.isEmpty() ? QString() : libelles.last()->text();
    }
};

// The models card offers only what will be installed: without a background
// queue, or without a verified source, it says so and lists nothing, and the
// stored choice stays.
TEST_F(AccueilTest, TheModelsCardPromisesOnlyWhatThisBuildDoes) {
    // The no-break space that French puts before a colon, built from its code because it looks
    // like an ordinary space in the source.
    const QString nb(QChar(0x00a0));
    {
        EcranAccueil accueil;
        EXPECT_EQ(accueil.casesModeles().size(), 3);
        EXPECT_TRUE(descriptionModeles(accueil).startsWith(QStringLiteral("Téléchargés en arrière-plan")));
    }
    // A choice made earlier, which closing the screen must leave alone in both cases, although
    // there is no box to read it from.
    QSettings().setValue(ServiceInstallation::kClePaquetsChoisis, QStringList{QStringLiteral("denoise-nafnet.dtmodel")});
    struct Cas {
        const char* nom;
        bool file, sources;
        QString texte;
    } cas[] = {
        {"sans file", false, true,
         "Rien n'est téléchargé en arrière-plan" + nb +
             ": chaque modèle s'installe une seule fois, depuis l'outil qui s'en sert, puis tout fonctionne hors "
             "connexion."},
        {"sans source", true, false,
         "Cette version ne connaît aucune source vérifiée pour les modèles d'IA" + nb +
             ": aucun n'est téléchargé, et les outils qui en ont besoin restent indisponibles."},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        qputenv("ARL_INSTALLATION_MODELES", c.file ? "1" : "0");
        // Nothing puts the fingerprints back within the loop, so the case without sources has to
        // stay last.
        if (!c.sources) ASSERT_TRUE(ai::poserEmpreintesDeReference({}));
        EcranAccueil accueil;
        EXPECT_TRUE(accueil.casesModeles().isEmpty());
        // The screen has not been shown yet, so isVisible() would be false in any case;
        // isVisibleTo tells whether the box would appear with it.
        EXPECT_FALSE(accueil.caseTous()->isVisibleTo(&accueil));
        EXPECT_EQ(descriptionModeles(accueil), c.texte);
        accueil.show();
        // Escape goes through the same saving as any closing: an empty set of boxes must not be
        // stored as "no package wanted".
        QTest::keyClick(&accueil, Qt::Key_Escape);
        EXPECT_EQ(QSettings().value(ServiceInstallation::kClePaquetsChoisis).toStringList(),
                  QStringList{QStringLiteral("denoise-nafnet.dtmodel")});
    }
}

TEST_F(AccueilTest, OfferedOffscreenOnlyWithTheVariableExactlyOne) {
    const struct {
        // Null means that the variable is not set at all, which is distinct from any text.
        const char* valeur;
        bool propose;
    } cases[] = {{nullptr, false}, {"1", true}, {"true", false}, {"01", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valeur ? c.valeur : "absent");
        if (c.valeur)
            qputenv("ARL_ACCUEIL", c.valeur);
        else
            qunsetenv("ARL_ACCUEIL");
        EXPECT_EQ(EcranAccueil::aProposer(), c.propose);
    }
    qputenv("ARL_ACCUEIL", "1");
    // Once the screen has been seen, even the variable at 1 does not bring it back.
    QSettings().setValue(QStringLiteral("demarrage/accueilVu"), true);
    EXPECT_FALSE(EcranAccueil::aProposer());
}

TEST_F(AccueilTest, TheGlobalBoxFollowsTheModelsAndNeverClicksToPartial) {
    EcranAccueil accueil;
    ASSERT_EQ(accueil.casesModeles().size(), 3);
    EXPECT_EQ(accueil.casesModeles().value(QStringLiteral("upscale-realplksr.dtmodel"))->text(),
              QStringLiteral("Upscaling"));
    EXPECT_EQ(accueil.casesModeles().value(QStringLiteral("face-landmarks-mediapipe.dtmodel"))->text(),
              QStringLiteral("Face masks"));
    EXPECT_EQ(accueil.caseTous()->checkState(), Qt::Checked) << "every package by default";
    accueil.casesModeles().value(QStringLiteral("denoise-nafnet.dtmodel"))->setChecked(false);
    EXPECT_EQ(accueil.caseTous()->checkState(), Qt::PartiallyChecked);
    // From the partial state a click ticks all the models, and the next one clears them all; the
    // boxes follow, as the choice read back shows (three, then none).
    accueil.caseTous()->click();
    EXPECT_EQ(accueil.caseTous()->checkState(), Qt::Checked);
    EXPECT_EQ(accueil.lireChoixModeles().size(), 3);
    accueil.caseTous()->click();
    EXPECT_TRUE(accueil.lireChoixModeles().isEmpty());
}

TEST_F(AccueilTest, EscapeStoresTheChoicesMarksSeenAndStartsTheInstallation) {
    // Created before the screen, so that the end of the run it starts cannot be missed.
    QSignalSpy fins(ServiceInstallation::instance(), &ServiceInstallation::terminee);
    EcranAccueil accueil;
    accueil.caseTous()->click();  // all off
    accueil.show();
    QTest::keyClick(&accueil, Qt::Key_Escape);
    // Escape counts as a rejection for the dialog, yet everything below is stored as though it had
    // been accepted.
    EXPECT_EQ(accueil.result(), QDialog::Rejected);
    const QSettings reglages;
    EXPECT_TRUE(reglages.value(QStringLiteral("import/correctionsObjectifAuto")).toBool());
    EXPECT_TRUE(reglages.value(QStringLiteral("demarrage/accueilVu")).toBool());
    EXPECT_EQ(reglages.value(QStringLiteral("interface/mode")).toString(), QStringLiteral("expert"));
    // The key must exist: an empty list means that nothing is wanted, whereas no stored choice
    // means every package. toStringList() gives an empty list for both.
    EXPECT_TRUE(reglages.contains(ServiceInstallation::kClePaquetsChoisis));
    EXPECT_TRUE(reglages.value(ServiceInstallation::kClePaquetsChoisis).toStringList().isEmpty());
    // The queue started on the saved empty choice: nothing planned, the run ends at once.
    ASSERT_TRUE(fins.wait(5000));
    EXPECT_EQ(ServiceInstallation::instance()->aInstaller(), 0);
    // Kept in the installer's order, unknown keys dropped.
    EcranAccueil::poserModelesSelectionnes({QStringLiteral("face-embedding-sface.dtmodel"), QStringLiteral("zzz"),
                                            QStringLiteral("denoise-nafnet.dtmodel")});
    // The saved order was face, zzz, denoise. The face-embedding package is kept although it has
    // no fingerprint here and so no box: only keys unknown to the catalogue are dropped.
    EXPECT_EQ(EcranAccueil::modelesSelectionnes(),
              (QList<QString>{QStringLiteral("denoise-nafnet.dtmodel"), QStringLiteral("face-embedding-sface.dtmodel")}));
}

TEST_F(AccueilTest, TheDialogNeverOutgrowsTheScreen) {
    EcranAccueil accueil;
    accueil.show();
    // Unfolds the list first, since that is when the dialog wants the most height.
    accueil.basculerListeModeles();
    const int disponible = accueil.screen()->availableGeometry().height();
    // A margin of 32 below the available height, with a floor for tiny screens: 1080 gives at most
    // 1048, and anything under 192 gives 160.
    EXPECT_LE(accueil.height(), std::max(disponible, 192) - 32);
    EXPECT_FALSE(accueil.listeModeles()->isHidden());
    accueil.basculerListeModeles();
    EXPECT_TRUE(accueil.listeModeles()->isHidden());
}

TEST(QuickDevelop, DeltasAddAndClampToEachRange) {
    struct Case {
        const char* nom;
        double depart;
        // In order: exposure, contrast, highlights, shadows, clarity, vibrance.
        QuickDevelopDialog::Deltas d;
        // A pointer to member, so that each row names the one setting it moves and checks.
        double engine::DevelopParams::*champ;
        double attendu;
    };
    const Case cases[] = {
        {"exposure up to +5", 4.5, {2, 0, 0, 0, 0, 0}, &engine::DevelopParams::exposure, 5.0},
        {"exposure down to -5", -4.5, {-2, 0, 0, 0, 0, 0}, &engine::DevelopParams::exposure, -5.0},
        {"contrast to 100", 80, {0, 50, 0, 0, 0, 0}, &engine::DevelopParams::contrast, 100},
        {"vibrance to -100", -90, {0, 0, 0, 0, 0, -50}, &engine::DevelopParams::vibrance, -100},
        {"shadows within range", 10, {0, 0, 0, 25, 0, 0}, &engine::DevelopParams::shadows, 35},
        {"clarity", 0, {0, 0, 0, 0, -30, 0}, &engine::DevelopParams::clarity, -30},
        {"highlights", -60, {0, 0, -50, 0, 0, 0}, &engine::DevelopParams::highlights, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        engine::DevelopParams p;
        p.*c.champ = c.depart;
        // A setting no delta touches, given a value other than its neighbours' to reveal a stray
        // write.
        p.temperature = 12;
        QuickDevelopDialog::applyTo(&p, c.d);
        EXPECT_DOUBLE_EQ(p.*c.champ, c.attendu);
        EXPECT_EQ(p.temperature, 12) << "other settings untouched";
    }
    // A null target is accepted and does nothing; the test passes by not crashing.
    QuickDevelopDialog::applyTo(nullptr, {1, 1, 1, 1, 1, 1});
}

TEST_F(VuesTest, WelcomeWordMarkStaysCentredAtTwoFifths) {
    WelcomeView vue;
    QSignalSpy nouveau(&vue, &WelcomeView::newCatalogRequested), ouvrir(&vue, &WelcomeView::openCatalogRequested);
    for (const QSize taille : {QSize(900, 600), QSize(1500, 1000)}) {
        vue.resize(taille);
        const WelcomeView::Marque m = vue.marque();
        // Two fifths of the height: 240 for 600 and 400 for 1000.
        EXPECT_EQ(m.ligne, 2 * taille.height() / 5);
        // Twice the left edge plus the width equals the page width when centred. One unit is
        // allowed for rounding: a mark 301 wide on 900 starts at 299, and 598 + 301 = 899.
        EXPECT_LE(std::abs(2 * m.x + m.largeur - taille.width()), 1);
        EXPECT_GT(m.largeur, m.premier);
    }
    const auto boutons = vue.findChildren<QPushButton*>();
    ASSERT_EQ(boutons.size(), 2);
    // Clicks both without relying on their order; each signal must then have come exactly once.
    for (QPushButton* b : boutons) b->click();
    EXPECT_EQ(nouveau.size(), 1);
    EXPECT_EQ(ouvrir.size(), 1);
}

TEST_F(VuesTest, TheEmblemIsTheSameAtEveryPaintAndFollowsItsSize) {
    auto dessin = [](int s, int cote) {
        QImage image(cote, cote, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels: without this fill the comparisons below would depend
        // on leftover memory.
        image.fill(Qt::transparent);
        QPainter p(&image);
        EmblemeArdelune::peindre(p, s);
        return image;
    };
    EXPECT_EQ(dessin(60, 60), dessin(60, 60));
    // Both surfaces are 80 wide and only the size passed differs; an emblem measured from the
    // surface would come out identical.
    EXPECT_NE(dessin(60, 80), dessin(80, 80)) << "geometry from the size given, not the surface";
    EXPECT_EQ(qAlpha(dessin(60, 60).pixel(0, 0)), 0) << "corners outside the tile stay transparent";
    // One pixel less on the same surface must already change the drawing.
    EXPECT_NE(dessin(56, 60), dessin(55, 60));
}

}  // namespace
}  // namespace vantorel
