// The gallery wizard's commit: the set options written and read back, the
// free slug, the output folder, and accept's refusals in their order.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "catalog/catalog.h"
#include "tests/ui/publish/publier_test_support.h"
#include "ui/publish/gallery_profiles.h"
#include "ui/publish/gallery_wizard.h"

using namespace vantorel;

namespace {

// Closes the next modal message box and keeps its title and text.
struct Avertissement {
    QString titre;
    QString texte;
};
void releverAvertissement(Avertissement* lu) {
    auto* sonde = new QTimer;
    const QDeadlineTimer limite(10000);
    sonde->setInterval(5);
    QObject::connect(sonde, &QTimer::timeout, [=] {
        auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (m == nullptr && !limite.hasExpired()) return;
        sonde->stop();
        sonde->deleteLater();
        if (m == nullptr) return;
        lu->titre = m->windowTitle();
        lu->texte = m->text();
        m->accept();
    });
    sonde->start();
}

class WizardAcceptTest : public arl_publier::PublierTest {
protected:
    void SetUp() override {
        PublierTest::SetUp();
        maison = std::make_unique<arl_publier::MaisonTemporaire>();
        ASSERT_TRUE(maison->isValid());
    }
    void TearDown() override { maison.reset(); }
    template <class T>
    static T* enfant(const GalleryWizard& w, const char* nom) {
        return arl_publier::enfantNomme<T>(w, nom);
    }
    std::unique_ptr<arl_publier::MaisonTemporaire> maison;
};

TEST(WizardSetOptions, PackWritesOnlyWhatDiffersAndUnpackRestoresTheDefaults) {
    gallery::GalleryConfig c;
    c.title = QStringLiteral("Mariage");
    c.slug = QStringLiteral("mariage");
    c.downloadMode = 2;
    c.selectionLists = {{QStringLiteral("Album"), 40}};
    c.password = QStringLiteral("secret");
    c.serverPath = QStringLiteral("/srv/www");
    const QString texte = GalleryWizard::packSetOptions(c, 1600);
    EXPECT_FALSE(texte.contains(QLatin1Char(' ')));
    EXPECT_FALSE(texte.contains(QLatin1Char('\n')));
    const QJsonObject o = QJsonDocument::fromJson(texte.toUtf8()).object();
    for (const char* absente : {"allowComments", "allowReject", "watermarkEnabled", "watermarkText", "watermark",
                                "watermarkOpacity", "password", "serverPath", "passwordUser"})
        EXPECT_FALSE(o.contains(QLatin1String(absente))) << absente;
    EXPECT_FALSE(texte.contains(QStringLiteral("secret")));
    EXPECT_EQ(o.value(QStringLiteral("largeEdge")).toInt(), 1600);
    EXPECT_EQ(o.value(QStringLiteral("metadataMode")).toInt(), 1);
    EXPECT_FALSE(o.value(QStringLiteral("includeRatingLabel")).toBool(true));
    EXPECT_TRUE(texte.contains(QStringLiteral("\"largeEdge\":1600")));

    gallery::GalleryConfig lu;
    lu.allowComments = false;
    lu.watermarkEnabled = true;
    int bord = 0;
    GalleryWizard::unpackSetOptions(texte, &lu, &bord);
    EXPECT_EQ(bord, 1600);
    EXPECT_TRUE(lu.allowComments);
    EXPECT_TRUE(lu.allowReject);
    EXPECT_FALSE(lu.watermarkEnabled);
    EXPECT_EQ(lu.downloadMode, 2);
    ASSERT_EQ(lu.selectionLists.size(), 1);
    EXPECT_EQ(lu.selectionLists.at(0).quota, 40);

    // A watermark and refusals are written, and read back.
    c.watermarkEnabled = true;
    c.watermarkText = QStringLiteral("© Studio");
    c.watermarkOpacity = 60;
    c.allowReject = false;
    gallery::GalleryConfig retour;
    GalleryWizard::unpackSetOptions(GalleryWizard::packSetOptions(c, 2048), &retour, nullptr);
    EXPECT_TRUE(retour.watermarkEnabled);
    EXPECT_EQ(retour.watermarkText, QStringLiteral("© Studio"));
    EXPECT_EQ(retour.watermarkOpacity, 60);
    EXPECT_FALSE(retour.allowReject);
}

TEST(WizardSetOptions, UnpackingOddTextsFallsBack) {
    struct Cas {
        const char* json;
        int mode;
        int listes;
    } cas[] = {{"{\"downloadMode\":5}", 0, 0},
               {"pas du json", 0, 0},
               {"[1,2]", 0, 0},
               {"{\"downloadMode\":1,\"selectionLists\":[{\"name\":\"\"},{\"quota\":3},{\"name\":\" A \"}]}", 1, 1}};
    for (const Cas& k : cas) {
        gallery::GalleryConfig c;
        c.title = QStringLiteral("Avant");
        c.subtitle = QStringLiteral("s");
        c.badgeUrl = QStringLiteral("https://x");
        c.selectionLists = {{QStringLiteral("vieille"), 1}};
        int bord = 1234;
        GalleryWizard::unpackSetOptions(QString::fromUtf8(k.json), &c, &bord);
        EXPECT_EQ(c.title, QStringLiteral("Avant")) << k.json;
        EXPECT_TRUE(c.subtitle.isEmpty()) << k.json;
        EXPECT_TRUE(c.badgeUrl.isEmpty()) << k.json;
        EXPECT_EQ(bord, 1234);
        EXPECT_EQ(c.downloadMode, k.mode) << k.json;
        ASSERT_EQ(c.selectionLists.size(), k.listes) << k.json;
        if (k.listes == 1) {
            EXPECT_EQ(c.selectionLists.at(0).name, QStringLiteral(" A "));
            EXPECT_EQ(c.selectionLists.at(0).quota, 0);
        }
    }
}

TEST_F(WizardAcceptTest, TheFreeSlugSkipsSetsFoldersAndProofNumbers) {
    Catalog::PublishedSetRecord e;
    e.name = "Galerie";
    e.type = "galerie";
    e.remotePath = "galerie";
    ASSERT_TRUE(catalogue->createPublishedSet(e));
    QTemporaryDir sortie;
    ASSERT_TRUE(QDir(sortie.path()).mkdir(QStringLiteral("galerie-2")));
    EXPECT_EQ(GalleryWizard::slugDisponible(QStringLiteral("Galerie"), sortie.path(), catalogue.get()),
              QStringLiteral("galerie-3"));
    // A slug that still numbers proofs (its set deleted) is never given again.
    ASSERT_TRUE(catalogue->setGalleryProofNumber("galerie-3", photo(QStringLiteral("a.jpg")), 1));
    EXPECT_EQ(GalleryWizard::slugDisponible(QStringLiteral("Galerie"), sortie.path(), catalogue.get()),
              QStringLiteral("galerie-4"));
    // A broken link is an entry of that name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nulle/part"), QDir(sortie.path()).filePath(QStringLiteral("galerie-4"))));
    EXPECT_EQ(GalleryWizard::slugDisponible(QStringLiteral("Galerie"), sortie.path(), catalogue.get()),
              QStringLiteral("galerie-5"));
    // Without catalogue only the folder counts; without folder either, the base.
    EXPECT_EQ(GalleryWizard::slugDisponible(QStringLiteral("Galerie"), sortie.path(), nullptr),
              QStringLiteral("galerie"));
    EXPECT_EQ(GalleryWizard::slugDisponible(QStringLiteral("Galerie"), QString(), nullptr), QStringLiteral("galerie"));
}

TEST_F(WizardAcceptTest, ABlankTitleBecomesGalerieAndALocalRunWritesIntoTheFolder) {
    QTemporaryDir sortie;
    GalleryWizard w(4, nullptr, catalogue.get(), -1);
    enfant<QLineEdit>(w, "galerieTitre")->setText(QStringLiteral("   "));
    enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(false);
    enfant<QLineEdit>(w, "galerieDossierLocal")->setText(QStringLiteral("  ") + sortie.path() + QStringLiteral(" "));
    // The zip box is ignored when downloads are off.
    auto* telechargement = enfant<QComboBox>(w, "galerieTelechargement");
    telechargement->setCurrentIndex(telechargement->findData(0));
    auto* zip = enfant<QCheckBox>(w, "galerieZip");
    zip->setEnabled(true);
    zip->setChecked(true);
    w.accept();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    const GalleryJob::Options& o = w.resultOptions();
    EXPECT_EQ(o.config.title, QStringLiteral("Galerie"));
    EXPECT_EQ(o.config.slug, QStringLiteral("galerie"));
    EXPECT_EQ(o.localDir, sortie.path());
    EXPECT_FALSE(o.publishRemote);
    EXPECT_FALSE(o.config.zipAll);
    EXPECT_FALSE(o.config.passwordEnabled);
    EXPECT_EQ(o.config.badgeLabel, QStringLiteral("Ardelune Studio"));
    EXPECT_TRUE(o.config.badgeUrl.startsWith(QStringLiteral("https://")));
    EXPECT_EQ(o.catalog, catalogue.get());
}

TEST_F(WizardAcceptTest, ACloudDriveOrNoFolderChoosesTheOutputFolder) {
    {
        GalleryWizard w(1, nullptr, nullptr, -1);
        enfant<QLineEdit>(w, "galerieDossierLocal")->setText(QString());
        EXPECT_EQ(w.outputDir(), GalleryWizard::defaultGalleriesDir());
    }
    ASSERT_TRUE(QDir(maison->path()).mkdir(QStringLiteral("Google Drive")));
    GalleryWizard w(1, nullptr, nullptr, -1);
    auto* destination = enfant<QComboBox>(w, "galerieDestination");
    const int i = destination->findText(QStringLiteral("Google Drive"), Qt::MatchContains);
    ASSERT_GE(i, 0);
    destination->setCurrentIndex(i);
    EXPECT_EQ(w.outputDir(), QDir(maison->path()).filePath(QStringLiteral("Google Drive")) +
                                 QStringLiteral("/Galeries Ardelune"));
}

TEST_F(WizardAcceptTest, RefusalsKeepTheDialogOpenWithTheirTexts) {
    struct Cas {
        const char* nom;
        std::function<void(GalleryWizard&)> poser;
        QString titre;
        QString texte;
    };
    const auto nb = arl_publier::kNb;
    const Cas cas[] = {
        {"watermark of spaces",
         [](GalleryWizard& w) {
             enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(true);
             enfant<QLineEdit>(w, "galerieFiligraneTexte")->setText(QStringLiteral("   "));
         },
         QStringLiteral("Filigrane"),
         QStringLiteral("Le filigrane est activé mais son texte est vide") + nb +
             QStringLiteral(": aucune image ne serait marquée. Saisir le texte, ou décocher le filigrane.")},
        {"empty password",
         [](GalleryWizard& w) {
             enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(false);
             enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(true);
             enfant<QLineEdit>(w, "galerieAccesMotDePasse")->clear();
         },
         QStringLiteral("Mot de passe"), QStringLiteral("Le mot de passe de la galerie est vide.")},
        {"no server path",
         [](GalleryWizard& w) {
             enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(false);
             enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(true);
             enfant<QLineEdit>(w, "galerieAccesMotDePasse")->setText(QStringLiteral("p"));
             enfant<QLineEdit>(w, "galerieCheminServeur")->setText(QStringLiteral("  "));
         },
         QStringLiteral("Chemin serveur requis"),
         QStringLiteral("Le mot de passe génère un fichier .htaccess qui exige le chemin absolu du dossier sur le "
                        "serveur. Renseigner le champ «") + nb + QStringLiteral("Chemin serveur") + nb +
             QStringLiteral("».")},
    };
    for (const Cas& k : cas) {
        GalleryWizard w(3, nullptr, nullptr, -1);
        w.show();
        k.poser(w);
        Avertissement lu;
        releverAvertissement(&lu);
        w.accept();
        EXPECT_EQ(lu.titre, k.titre) << k.nom;
        EXPECT_EQ(lu.texte, k.texte) << k.nom;
        EXPECT_TRUE(w.isVisible()) << k.nom;
        EXPECT_NE(w.result(), QDialog::Accepted) << k.nom;
    }
}

TEST_F(WizardAcceptTest, ServerProfilesWithoutPathOrHostAreRefused) {
    PublishProfile sansChemin;
    sansChemin.id = QStringLiteral("aaaa0001");
    sansChemin.name = QStringLiteral("Sans chemin");
    sansChemin.host = QStringLiteral("127.0.0.1");
    sansChemin.user = QStringLiteral("u");
    sansChemin.keyFile = QStringLiteral("/cle");
    PublishProfile sansHote = sansChemin;
    sansHote.id = QStringLiteral("aaaa0002");
    sansHote.name = QStringLiteral("Sans hôte");
    sansHote.host.clear();
    gallery_profiles::save({sansChemin, sansHote});
    const auto nb = arl_publier::kNb;
    struct Cas {
        QString profil;
        bool motDePasse;
        QString titre;
        QString texte;
    } cas[] = {{sansChemin.id, true, QStringLiteral("Chemin serveur requis"),
                QStringLiteral("Le profil «") + nb + QStringLiteral("Sans chemin") + nb + QStringLiteral("» n'a pas de «") +
                    nb + QStringLiteral("chemin absolu serveur") + nb +
                    QStringLiteral("». Le renseigner (Modifier…) pour protéger la galerie par mot de passe.")},
               {sansHote.id, false, QStringLiteral("Profil invalide"), QStringLiteral("Le profil de publication est incomplet.")}};
    for (const Cas& k : cas) {
        GalleryWizard w(3, nullptr, nullptr, -1);
        w.show();
        w.reloadProfiles(k.profil);
        ASSERT_FALSE(w.localOnly()) << k.titre.toStdString();
        enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(false);
        enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(k.motDePasse);
        enfant<QLineEdit>(w, "galerieAccesMotDePasse")->setText(QStringLiteral("p"));
        Avertissement lu;
        releverAvertissement(&lu);
        w.accept();
        EXPECT_EQ(lu.titre, k.titre);
        EXPECT_EQ(lu.texte, k.texte);
        EXPECT_NE(w.result(), QDialog::Accepted);
    }
}

TEST_F(WizardAcceptTest, APasswordGetsASaltAndAServerProfileItsTarget) {
    PublishProfile p;
    p.id = QStringLiteral("0a1b2c3d");
    p.name = QStringLiteral("Hébergeur");
    p.protocol = 1;
    p.host = QStringLiteral("127.0.0.1");
    p.port = 2222;
    p.user = QStringLiteral("photo");
    p.keyFile = QStringLiteral("/cle/id_ed25519");
    p.remoteDir = QStringLiteral("/srv/galeries");
    p.serverAbsPath = QStringLiteral("/var/www/galeries");
    p.publicBaseUrl = QStringLiteral("https://exemple.invalid/galeries");
    gallery_profiles::save({p});
    GalleryWizard w(3, nullptr, nullptr, -1);
    w.reloadProfiles(p.id);
    ASSERT_FALSE(w.localOnly());
    enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(false);
    enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(true);
    enfant<QLineEdit>(w, "galerieAccesUtilisateur")->setText(QStringLiteral("  marie "));
    enfant<QLineEdit>(w, "galerieAccesMotDePasse")->setText(QStringLiteral(" p4ss "));
    bool demande = false;
    w.setDemandeMotDePasse([&demande](QWidget*, const QString&, const QString&) {
        demande = true;
        return std::optional<QString>();
    });
    w.accept();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(demande) << "a key file is never asked for a password";
    const GalleryJob::Options& o = w.resultOptions();
    EXPECT_TRUE(o.config.passwordEnabled);
    EXPECT_EQ(o.config.passwordUser, QStringLiteral("marie"));
    EXPECT_EQ(o.config.password, QStringLiteral(" p4ss "));
    EXPECT_EQ(o.config.serverPath, p.serverAbsPath);
    ASSERT_EQ(o.config.passwordSalt.size(), 8);
    for (QChar ch : o.config.passwordSalt)
        EXPECT_TRUE((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')));
    EXPECT_TRUE(o.publishRemote);
    EXPECT_EQ(o.target.kind, publish::Target::Sftp);
    EXPECT_EQ(o.target.host, p.host);
    EXPECT_EQ(o.target.port, 2222);
    EXPECT_EQ(o.target.remoteDir, p.remoteDir);
    EXPECT_TRUE(o.target.password.isEmpty());
    EXPECT_EQ(o.publicBaseUrl, p.publicBaseUrl);
    // Nothing of the gallery password reaches the settings.
    QSettings().sync();
    QFile reglages(QSettings().fileName());
    ASSERT_TRUE(reglages.open(QIODevice::ReadOnly));
    EXPECT_FALSE(reglages.readAll().contains("p4ss"));
}

TEST_F(WizardAcceptTest, ACancelledServerPasswordKeepsTheDialogOpen) {
    PublishProfile p;
    p.id = QStringLiteral("1a2b3c4d");
    p.name = QStringLiteral("FTP");
    p.host = QStringLiteral("127.0.0.1");
    p.user = QStringLiteral("photo");
    p.rememberPassword = false;
    gallery_profiles::save({p});
    GalleryWizard w(3, nullptr, nullptr, -1);
    w.show();
    w.reloadProfiles(p.id);
    enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(false);
    enfant<QCheckBox>(w, "galerieMotDePasse")->setChecked(false);
    QString libelle;
    int demandes = 0;
    std::optional<QString> reponse;
    w.setDemandeMotDePasse([&](QWidget*, const QString& titre, const QString& l) {
        ++demandes;
        EXPECT_EQ(titre, QStringLiteral("Mot de passe du serveur"));
        libelle = l;
        return reponse;
    });
    w.accept();
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(libelle, QStringLiteral("Mot de passe pour photo@127.0.0.1") + arl_publier::kNb + QStringLiteral(":"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.result(), QDialog::Accepted);
    reponse = QStringLiteral("mdp");
    w.accept();
    ASSERT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.resultOptions().target.kind, publish::Target::Ftps);
    EXPECT_EQ(w.resultOptions().target.password, QStringLiteral("mdp"));
}

TEST_F(WizardAcceptTest, APublishedSetOnlyCloses) {
    GalleryWizard w(0, nullptr, catalogue.get(), 0);
    EXPECT_TRUE(w.publishedSetMode());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ensemble publié"));
    auto* creer = enfant<QPushButton>(w, "galerieCreer");
    EXPECT_TRUE(creer->isHidden());
    EXPECT_EQ(enfant<QPushButton>(w, "galerieAnnuler")->text(), QStringLiteral("Fermer"));
    enfant<QCheckBox>(w, "galerieFiligrane")->setChecked(true);
    enfant<QLineEdit>(w, "galerieFiligraneTexte")->clear();
    w.accept();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(w.resultOptions().config.title.isEmpty());
    GalleryWizard nouvelle(2, nullptr, catalogue.get(), -1);
    EXPECT_EQ(nouvelle.windowTitle(), QStringLiteral("Galerie web"));
    EXPECT_FALSE(enfant<QPushButton>(nouvelle, "galerieCreer")->isHidden());
}

}  // namespace
