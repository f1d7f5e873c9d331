// The optics tool on a session, without the view: the lens line's six texts
// and its one lookup per lens request, the flat field's operations and what
// they ask of the view through their links, the frame's dust as heal spots,
// and the camera profile's removal.

#include <QLabel>

#include <memory>

#include "tests/ui/develop/attente_support.h"
#include "tests/ui/develop/core_support.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/panneau_edition.h"
#include "ui/develop/tools/optique/outil_optique.h"

namespace vantorel {
namespace {

using Info = OutilOptique::InfoOptique;

// The rows show what the four flags mean, in order: the lens database is there, the camera body is
// found in it, the lens is found in it, and the correction recorded by the camera is used. An
// empty lens name wins over the flags, as the first row has the first three set and still reads as
// not detected.
TEST(LibelleOptique, TheSixTextsWithANoBreakSpaceBeforeTheirColon) {
    const QString n = QStringLiteral("EF 50mm f/1.8");
    const struct {
        QString objectif;
        Info info;
        QString attendu;
    } cas[] = {
        {QString(), {true, true, true, false}, QStringLiteral("Objectif non détecté")},
        {n, {true, false, false, true},
         n + QStringLiteral(". Objectif absent de la base Lensfun\u00a0: correction enregistrée par le boîtier appliquée.")},
        {n, {false, true, true, false}, n + QStringLiteral(". Base d'objectifs Lensfun absente\u00a0: aucune correction.")},
        {n, {true, true, true, false}, n},
        {n, {true, false, true, false},
         n + QStringLiteral(". Boîtier absent de la base Lensfun\u00a0: facteur de recadrage pris sur l'objectif, "
                            "correction appliquée.")},
        {n, {true, true, false, false}, n + QStringLiteral(". Objectif absent de la base Lensfun\u00a0: aucune correction.")},
    };
    for (const auto& c : cas) EXPECT_EQ(OutilOptique::libelleInfoOptique(c.objectif, c.info), c.attendu);
}

// The file chooser counts its calls and answers nothing.
struct InvitesComptees : InvitesPages {
    // Lets a test prove that the chooser was not opened, which an empty answer alone could not
    // tell from a cancelled choice.
    int appels = 0;
    QString choisirFichier(QWidget*, const QString&, const QString&, const QString&) override {
        ++appels;
        return QString();
    }
};

// Gives the tool a real session but a panel reduced to the one label it writes to. The links
// append to a journal, so a test checks which requests were made and also their order, and the
// heal spots are kept aside for a closer look.
class OutilOptiqueTest : public arl_dev::DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        c = catalogue();
        session.setCatalog(c);
        session.setPhoto(photo(*c, "/photos/plaque.dng"));
        // The panel and the flat-field state receive pointers to labels owned by the fixture, so
        // the texts can be read without building the panel.
        panneau.optique.infoOptique = &ligne;
        outil.etatLcc().etat = &etiquette;
        OutilOptique::Liens liens;
        liens.panneau = [this] { return &panneau; };
        liens.modifier = [this] { journal << QStringLiteral("modifier"); };
        liens.valider = [this](const QString& l) { journal << QStringLiteral("valider ") + l; };
        liens.synchroniser = [this] { journal << QStringLiteral("synchroniser"); };
        liens.rendre = [this] { journal << QStringLiteral("rendre"); };
        liens.ajouterRetouches = [this](const std::vector<engine::HealSpot>& s, const QString& l) {
            retouches = s;
            journal << QStringLiteral("retouches ") + l;
        };
        liens.invites = [this] { return &invites; };
        outil.poserLiens(std::move(liens));
    }

    std::shared_ptr<Catalog> c;
    DevelopSession session;
    PanneauEdition panneau;
    QLabel ligne;
    QLabel etiquette;
    InvitesComptees invites;
    // Declared after the session, the panel, the labels and the prompts, so it is destroyed before
    // the objects it points to.
    OutilOptique outil{ContexteOutil{session}};
    QStringList journal;
    std::vector<engine::HealSpot> retouches;
};

TEST_F(OutilOptiqueTest, TheLensLineLooksUpOncePerLensRequest) {
    // With a blank lens there is nothing to ask the database, so the text is set at once and the
    // lookup count stays at 0.
    session.params().lens = engine::LensCorrection();
    outil.majInfoOptique();
    EXPECT_EQ(ligne.text(), QStringLiteral("Objectif non détecté"));
    EXPECT_EQ(outil.recherchesOptique(), 0);

    // An invented name, so the outcome does not hang on which lenses the installed database knows.
    const QString nom = QStringLiteral("Objectif Imaginaire 999mm");
    // A reference into the session's settings: the changes made through it below are what the next
    // majInfoOptique reads.
    engine::LensCorrection& l = session.params().lens;
    l.cameraMaker = "Canon";
    l.cameraModel = "Canon EOS 5D Mark II";
    l.lensModel = nom.toStdString();
    l.focalLen = 999;
    outil.majInfoOptique();
    EXPECT_EQ(ligne.text(), nom) << "the name alone until the database answers";
    EXPECT_TRUE(outil.rechercheOptiqueEnCours());
    outil.majInfoOptique();
    EXPECT_EQ(outil.recherchesOptique(), 1) << "no second lookup while one runs";
    ASSERT_TRUE(arl_dev::attendre([&] { return !outil.rechercheOptiqueEnCours(); }, 20000));
    // Two answers are right, depending on the machine: with a Lensfun database the body is found
    // and the lens is not, and without one all four flags are false.
    const QStringList attendus = {OutilOptique::libelleInfoOptique(nom, {true, true, false, false}),
                                  OutilOptique::libelleInfoOptique(nom, {false, false, false, false})};
    EXPECT_TRUE(attendus.contains(ligne.text())) << ligne.text().toStdString();

    // The on/off switch is not part of the request, so flipping it reuses the answer and the count
    // stays at 1. The focal length is part of it, so going from 999 to 998 starts a second lookup.
    l.enabled = !l.enabled;  // the lookup asks with the correction on either way
    outil.majInfoOptique();
    EXPECT_EQ(outil.recherchesOptique(), 1);
    l.focalLen = 998;
    outil.majInfoOptique();
    EXPECT_EQ(outil.recherchesOptique(), 2);
    // Waits for the second lookup too, so that it has ended before the fixture is torn down.
    ASSERT_TRUE(arl_dev::attendre([&] { return !outil.rechercheOptiqueEnCours(); }, 20000));
}

// Each row calls one operation that lacks what it needs; it may explain itself in the label but
// must leave the journal, the correction and the fit flag untouched. The rows share one session,
// and the one that changes the render version comes last so that the others run with the version
// the session started with.
TEST_F(OutilOptiqueTest, WithoutTheirInputTheOperationsAskNothingOfTheView) {
    const struct {
        const char* nom;
        std::function<void()> appel;
        QString debutEtiquette;
    } cas[] = {
        {"apply without a frame", [&] { outil.applyStoredLcc(); }, QStringLiteral("Rien à appliquer")},
        {"clear without a correction", [&] { outil.clearLcc(); }, QStringLiteral("Aucune correction LCC")},
        {"dust without a frame", [&] { outil.proposeLccDust(); }, QStringLiteral("Aucun cadre mémorisé")},
        {"fit without a decoded image", [&] { outil.fitLccFromCurrent(); }, QStringLiteral("Image pas encore décodée")},
        {"profile removal without a profile", [&] { outil.clearDcpProfile(); }, QString()},
        {"profile in render version 1",
         [&] {
             session.params().renderVersion = 1;
             outil.chooseDcpProfile();
         },
         QString()},
    };
    for (const auto& k : cas) {
        SCOPED_TRACE(k.nom);
        // Emptied before each call, so a message from the row before cannot satisfy the check.
        etiquette.clear();
        k.appel();
        EXPECT_TRUE(journal.isEmpty()) << journal.join(QStringLiteral(", ")).toStdString();
        // Every text starts with the empty string, so the two profile rows put no condition on the
        // label.
        EXPECT_TRUE(etiquette.text().startsWith(k.debutEtiquette)) << etiquette.text().toStdString();
        EXPECT_EQ(session.params().lcc, engine::LccCorrection());
        EXPECT_FALSE(outil.etatLcc().ajustementEnCours);
    }
    // Render version 1 is turned away before the file chooser opens, not after a file was picked.
    EXPECT_EQ(invites.appels, 0);
}

TEST_F(OutilOptiqueTest, TheMemorisedFrameIsAppliedAndRemovedAsOneStepEach) {
    engine::LccCorrection cadre;
    // One coefficient per channel, each at a different index, so that swapped channels or a
    // partial copy would fail.
    cadre.coefR[0] = 0.1;
    cadre.coefG[4] = -0.2;
    cadre.coefB[8] = 0.3;
    cadre.refName = "plaque.dng";
    outil.etatLcc().cadre = cadre;
    outil.applyStoredLcc();
    const engine::LccCorrection& lcc = session.params().lcc;
    // The test did not set enabled on the frame; applying it is what must leave the correction
    // switched on.
    EXPECT_TRUE(lcc.enabled);
    EXPECT_EQ(lcc.coefR, cadre.coefR);
    EXPECT_EQ(lcc.coefG, cadre.coefG);
    EXPECT_EQ(lcc.coefB, cadre.coefB);
    EXPECT_EQ(lcc.refName, "plaque.dng");
    // The panel is refilled and the render requested before the step is committed, and "modifier"
    // is not asked for.
    EXPECT_EQ(journal, QStringList({"synchroniser", "rendre", "valider LCC"}));
    EXPECT_TRUE(etiquette.text().endsWith(QStringLiteral(" Correction appliquée à cette photo.")));

    journal.clear();
    outil.clearLcc();
    // Removal restores the whole default correction, the reference name included, and does not
    // merely switch it off.
    EXPECT_EQ(session.params().lcc, engine::LccCorrection());
    EXPECT_EQ(journal, QStringList({"synchroniser", "rendre", "valider LCC"}));
}

TEST_F(OutilOptiqueTest, TheFramesDustIsHandedToTheHealToolWithItsRadiusLimited) {
    // A frame with default coefficients still counts as memorised. Without one, proposeLccDust
    // refuses, as the test of missing inputs shows.
    outil.etatLcc().cadre = engine::LccCorrection();
    outil.etatLcc().poussieresCadre = {{0.25, 0.5, 0.01, 0.9}, {0.75, 0.3, 0.4, 0.5}, {0.5, 0.5, 0.0, 0.1}};
    outil.proposeLccDust();
    EXPECT_EQ(journal, QStringList({"retouches Poussières (LCC)"}));
    ASSERT_EQ(retouches.size(), 3u);
    // Radii are held between 0.001 and 0.25: 0.01 passes unchanged, 0.4 comes down to 0.25 and 0.0
    // goes up to 0.001. The source offset follows the limited radius, so the second spot gets 2.5
    // * 0.25 = 0.625 and not 2.5 * 0.4 = 1.
    const struct {
        double cx, cy, rayon;
    } attendus[] = {{0.25, 0.5, 0.01}, {0.75, 0.3, 0.25}, {0.5, 0.5, 0.001}};
    for (size_t i = 0; i < retouches.size(); ++i) {
        SCOPED_TRACE(i);
        const engine::HealSpot& s = retouches[i];
        EXPECT_DOUBLE_EQ(s.cx, attendus[i].cx);
        EXPECT_DOUBLE_EQ(s.cy, attendus[i].cy);
        EXPECT_DOUBLE_EQ(s.radius, attendus[i].rayon);
        // Without a base the source is beside the spot.
        EXPECT_DOUBLE_EQ(s.dx, 2.5 * attendus[i].rayon);
        EXPECT_DOUBLE_EQ(s.dy, 0.0);
        EXPECT_EQ(s.mode, 1);
        EXPECT_EQ(s.render, 2);
    }
    EXPECT_EQ(etiquette.text(),
              QStringLiteral("3 poussières ajoutées au correcteur\u00a0: ouvrez l'outil Correcteur pour les ajuster."));
}

TEST_F(OutilOptiqueTest, RemovingTheCameraProfileResetsItAndCommitsOnce) {
    engine::CameraProfile& p = session.params().cameraProfile;
    p.dcp = "/profils/boitier.dcp";
    // An identity matrix differs from the value-initialised one expected after the reset, so a
    // matrix left in place would be noticed.
    p.camToSrgb = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    p.wbMul = {2, 1, 1.5};
    p.baselineExposure = 0.5;
    outil.clearDcpProfile();
    EXPECT_TRUE(p.dcp.empty());
    // The multipliers go back to 1, which leaves the channels as they are, while the matrix goes
    // back to its empty value.
    EXPECT_EQ(p.wbMul, (decltype(p.wbMul){1, 1, 1}));
    EXPECT_EQ(p.camToSrgb, decltype(p.camToSrgb){});
    EXPECT_DOUBLE_EQ(p.baselineExposure, 0.0);
    EXPECT_EQ(journal, QStringList({"modifier", "valider Profil d'appareil"}));
    journal.clear();
    // With the profile path already empty, a second removal must not add another step to the
    // history.
    outil.clearDcpProfile();
    EXPECT_TRUE(journal.isEmpty());
}

}  // namespace
}  // namespace vantorel
