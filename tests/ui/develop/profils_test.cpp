// The sensor chromatic-aberration suffix on another method, the camera
// profiles found for a model (capped, cached per model), choosing and
// removing a profile, and the camera-profile line with its tooltip.

#include "tests/ui/develop/panneau_edition_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "engine/decode/raw/camera_data.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/profils_boitier.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/tools/optique/outil_optique.h"

namespace vantorel {
namespace {

// The file chooser answers what the test sets and records where it started.
struct InvitesFichier : InvitesPages {
    // Returned as the chosen path. Left empty, it plays the part of a cancelled chooser.
    QString reponse;
    // Optional and owned by the test: the string it points to has to live as long as the chooser
    // may be opened.
    QString *depart = nullptr;
    QString choisirFichier(QWidget*, const QString&, const QString& d, const QString&) override {
        if (depart != nullptr) *depart = d;
        return reponse;
    }
};

// Fixture that moves the camera profile folder into the test's temporary folder and answers the
// file chooser through choix. Tests fill the folder with fichier(), then open a photo of a given
// model and rendering version with ouvrir().
class Profils : public arl_dev::PanneauTest {
protected:
    void SetUp() override {
        // The base goes first, since the view and the temporary folder used below come from it.
        // The variable is then set before dossierProfilsBoitier() is asked for the root.
        PanneauTest::SetUp();
        ancienXdg = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dossier.file("donnees")));
        racine = dossierProfilsBoitier();
        // Stops here if the root is not under the temporary folder, before a test can write
        // profiles into the user's own data.
        ASSERT_TRUE(racine.startsWith(QString::fromStdString(dossier.file("donnees"))));
        auto invites = std::make_unique<InvitesFichier>();
        // The raw pointer is taken before the move, because the view's pages own the object
        // afterwards. choix is valid for as long as they keep it.
        choix = invites.get();
        vue->pagesOutils().invites = std::move(invites);
    }
    void TearDown() override {
        qputenv("XDG_DATA_HOME", ancienXdg);
        PanneauTest::TearDown();
    }
    // Creates an empty file and its parent folders, which is enough for a search that goes by
    // name. A failed ASSERT leaves this helper only; the calling test goes on.
    void fichier(const QString& relatif) {
        const QString chemin = racine + QLatin1Char('/') + relatif;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(chemin).path()));
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void ouvrir(const std::string& chemin, const std::string& modele, int version) {
        r = photo(*c, chemin, "{}", modele);
        r.camera_model = modele;  // the record as the library gives it, model read
        vue->setPhoto(r);
        // Set after setPhoto, which brings in the photo's own settings. The panel is then
        // refreshed because this direct write tells it nothing.
        vue->session().params().renderVersion = version;
        vue->panneauEdition().montrerReglages();
    }
    QString info() { return pe().profilHdr.infoDcp->text(); }

    QByteArray ancienXdg;
    QString racine;
    InvitesFichier* choix = nullptr;
};

TEST_F(Profils, TheSensorAberrationCheckKeepsAnotherMethodAndStillCommits) {
    // "ahd" is not one of the methods with a "-ca" variant here: ticking the box commits a step
    // but leaves the method's name alone. With "menon-ca", further down, the base method is read
    // back as "menon".
    vue->session().params().demosaic = "ahd";
    pe().reglagesDetail.caCapteur->setEnabled(true);
    pe().reglagesDetail.caCapteur->setChecked(true);
    EXPECT_EQ(stockes().demosaic, "ahd");
    EXPECT_EQ(etapes(), std::vector<std::string>{"Correction AC du capteur"});
    EXPECT_EQ(vue->outil<OutilOptique>().voieDeBaseCourante(), "ahd");
    EXPECT_FALSE(vue->outil<OutilOptique>().voieBayerCourante());
    vue->session().params().demosaic = "menon-ca";
    EXPECT_EQ(vue->outil<OutilOptique>().voieDeBaseCourante(), "menon");
    EXPECT_TRUE(vue->outil<OutilOptique>().voieBayerCourante());
}

TEST_F(Profils, AModelsProfilesAreCappedMatchedAndKeptUntilTheChooserOpens) {
    // 18 files here and 12 in the next folder make 30 matches, and the list stops at 24: all 18 of
    // Ardelune, then 6 of Camera Profiles. The second batch also covers a subfolder, a lower-case
    // model and an upper-case extension.
    for (int i = 0; i < 18; ++i) fichier(QStringLiteral("Ardelune/Nikon D90 %1.dcp").arg(i));
    for (int i = 0; i < 12; ++i) fichier(QStringLiteral("Camera Profiles/sous/nikon d90 v%1.DCP").arg(i));
    fichier(QStringLiteral("Ardelune/Canon EOS R5.dcp"));
    fichier(QStringLiteral("Ardelune/Nikon D90 notes.txt"));
    // The spaces around the model are ignored. A model made of spaces alone finds nothing, instead
    // of matching every file.
    const QStringList trouves = profilsDcpPourBoitier(QStringLiteral("  Nikon D90 "));
    EXPECT_EQ(trouves.size(), 24);
    for (const QString& t : trouves) EXPECT_TRUE(t.contains(QStringLiteral("d90"), Qt::CaseInsensitive)) << t.toStdString();
    EXPECT_EQ(trouves.filter(QStringLiteral("/Ardelune/")).size(), 18) << "the folders in their order";
    EXPECT_TRUE(profilsDcpPourBoitier(QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(profilsDcpPourBoitier(QStringLiteral("EOS R5")).size(), 1);

    // The walk is kept per model until asked again.
    fichier(QStringLiteral("Ardelune/EOS R5 portrait.dcp"));
    // The new file also matches, yet the count stays at 1 because the list kept for this model is
    // returned. Passing true walks the folders again and finds both.
    EXPECT_EQ(profilsDcpPourBoitier(QStringLiteral("EOS R5")).size(), 1);
    EXPECT_EQ(profilsDcpPourBoitier(QStringLiteral("EOS R5"), true).size(), 2);
}

TEST_F(Profils, TheProfileLineSaysWhatActsAndEndsTheButtonsTooltip) {
    ouvrir(dossier.file("a.dng"), "EOS R6", 1);
    const QString base = QStringLiteral("Développe les couleurs avec un profil DCP de votre machine (version de rendu 2).");
    // The fixed part of the tooltip is held in a property, so each update can rebuild the whole
    // text from it.
    EXPECT_EQ(pe().profilHdr.profilDcp->property("infobulleBase").toString(), base);
    vue->outil<OutilOptique>().updateDcpInfo();
    EXPECT_EQ(info(), QStringLiteral("Disponible en version de rendu 2 uniquement."));
    EXPECT_FALSE(pe().profilHdr.profilDcp->isEnabled());
    EXPECT_FALSE(pe().profilHdr.retirerDcp->isEnabled());
    EXPECT_EQ(pe().profilHdr.profilDcp->toolTip(), base + QStringLiteral("\n\n") + info());

    // Written straight into the live settings, so updateDcpInfo() has to be called for the line
    // and the buttons to follow. The same holds for each change below.
    vue->session().params().renderVersion = 2;
    vue->outil<OutilOptique>().updateDcpInfo();
    EXPECT_TRUE(info().startsWith(QStringLiteral("Aucun profil\u00a0: rendu couleur intégré.")));
    EXPECT_TRUE(pe().profilHdr.profilDcp->isEnabled());

    fichier(QStringLiteral("Ardelune/EOS R6 standard.dcp"));
    fichier(QStringLiteral("Ardelune/EOS R6 vif.dcp"));
    // The forced walk replaces any list kept for EOS R6 from before these two files existed.
    // Without it the line could still report no profile.
    ASSERT_EQ(profilsDcpPourBoitier(QStringLiteral("EOS R6"), true).size(), 2);
    ASSERT_EQ(vue->session().photo()->camera_model, "EOS R6");
    vue->outil<OutilOptique>().updateDcpInfo();
    // Either file may be the one named, so the comparison stops at "EOS R6 ", which both names
    // share.
    EXPECT_TRUE(info().startsWith(QStringLiteral("Aucun profil appliqué. 2 profils pour ce boîtier trouvés sur cette machine, dont «\u00a0EOS R6 "))) << info().toStdString();
    EXPECT_TRUE(info().contains(QStringLiteral("«\u00a0EOS R6 ")));

    // No file exists at this path. The line shows the bare file name, and the remove button is
    // enabled all the same so that the user can drop the profile.
    vue->session().params().cameraProfile.dcp = (racine + QStringLiteral("/parti.dcp")).toStdString();
    vue->outil<OutilOptique>().updateDcpInfo();
    EXPECT_EQ(info(), QStringLiteral("«\u00a0parti.dcp\u00a0»\u00a0: fichier illisible ou déplacé, profil IGNORÉ."));
    EXPECT_TRUE(pe().profilHdr.retirerDcp->isEnabled());
    // Still the base and one message after four updates: the text is replaced, not appended to the
    // previous one.
    EXPECT_EQ(pe().profilHdr.profilDcp->toolTip(), base + QStringLiteral("\n\n") + info());
}

TEST_F(Profils, RemovingAProfileResetsItsColourInOneStep) {
    // A reference into the live settings. These values are not committed, so the removal below is
    // the only step in the history.
    engine::CameraProfile& p = vue->session().params().cameraProfile;
    p.dcp = "/x/y.dcp";
    p.camToSrgb = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    p.wbMul = {2, 1, 1.5};
    p.baselineExposure = 0.5;
    vue->outil<OutilOptique>().clearDcpProfile();
    const engine::CameraProfile s = stockes().cameraProfile;
    EXPECT_TRUE(s.dcp.empty());
    // A removed profile leaves a matrix of zeros, white balance multipliers of 1 and no exposure
    // offset, not the values it had brought.
    EXPECT_EQ(s.camToSrgb, (std::array<double, 9>{}));
    EXPECT_EQ(s.wbMul, (std::array<double, 3>{1, 1, 1}));
    EXPECT_EQ(s.baselineExposure, 0.0);
    EXPECT_EQ(etapes(), std::vector<std::string>{"Profil d'appareil"});
    vue->outil<OutilOptique>().clearDcpProfile();
    EXPECT_EQ(etapes().size(), 1u) << "nothing to remove";
}

TEST_F(Profils, ChoosingAProfileNeedsVersionTwoAndTheRawsCameraColour) {
    // Version 1 is refused before anything is stored, even though the chooser has an answer ready.
    ouvrir(dossier.file("a.dng"), "Leica", 1);
    choix->reponse = QStringLiteral("/profils/leica.dcp");
    vue->outil<OutilOptique>().chooseDcpProfile();
    EXPECT_EQ(vue->scheduler().messageRendu(), QStringLiteral("Le profil DCP demande la version de rendu 2"));
    EXPECT_TRUE(etapes().empty());

    // With the version accepted, the next obstacle is the photo itself: its camera colour cannot
    // be read, so the profile is refused and the settings stay empty.
    vue->session().params().renderVersion = 2;
    vue->outil<OutilOptique>().chooseDcpProfile();
    EXPECT_TRUE(vue->scheduler().messageRendu().startsWith(QStringLiteral("Profil DCP impossible\u00a0: ")));
    EXPECT_TRUE(vue->session().params().cameraProfile.dcp.empty()) << "an unreadable RAW refuses any profile";
    EXPECT_TRUE(etapes().empty());

    // The rest needs a real RAW. The test is then reported as skipped, although the checks above
    // have run.
    if (sansFichiersDeTest()) GTEST_SKIP() << "colorchart.dng absent";
    fichier(QStringLiteral("Ardelune/Leica M9 classique.dcp"));
    ouvrir(colorchart, "M9", 2);
    QString depart;
    choix->depart = &depart;
    // An empty answer cancels the choice, but the chooser has already recorded its starting path,
    // which is the first profile found for "M9".
    choix->reponse.clear();
    vue->outil<OutilOptique>().chooseDcpProfile();
    EXPECT_EQ(depart, racine + QStringLiteral("/Ardelune/Leica M9 classique.dcp")) << "the chooser opens on the first";
    EXPECT_TRUE(etapes().empty()) << "cancelled";

    // There is no file at this path either. The choice is stored nonetheless, with the colour read
    // from the RAW, and the line then reports the profile as ignored.
    choix->reponse = QStringLiteral("/profils/m9.dcp");
    vue->outil<OutilOptique>().chooseDcpProfile();
    std::string erreur;
    const auto couleur = lireCouleurBoitier(colorchart, &erreur);
    ASSERT_TRUE(couleur) << erreur;
    const engine::CameraProfile s = stockes().cameraProfile;
    EXPECT_EQ(s.dcp, "/profils/m9.dcp");
    // The 3 x 3 matrix is stored flat, row after row: row 0, column 1 is at index 1, and row 2,
    // column 2 at 2 * 3 + 2 = 8.
    EXPECT_EQ(s.camToSrgb[1], couleur->matrice[0][1]);
    EXPECT_EQ(s.camToSrgb[8], couleur->matrice[2][2]);
    EXPECT_EQ(s.wbMul[0], couleur->balanceBoitier[0]);
    EXPECT_EQ(etapes(), std::vector<std::string>{"Profil d'appareil"});
    EXPECT_EQ(info(), QStringLiteral("«\u00a0m9.dcp\u00a0»\u00a0: fichier illisible ou déplacé, profil IGNORÉ."));
}

}  // namespace
}  // namespace vantorel
