// The gallery wizard's form: presets, the custom mark, the enable and
// visibility rules, the remembered settings.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/publish/publier_test_support.h"
#include "ui/publish/gallery_wizard.h"

using namespace vantorel;

namespace {

class WizardFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        arl_publier::application();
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

TEST_F(WizardFormTest, PresetsWriteTheirValuesAndAnyChangeTurnsToCustom) {
    GalleryWizard w(12, nullptr, nullptr, -1);
    auto* preset = enfant<QComboBox>(w, "galeriePreset");
    auto* taille = enfant<QComboBox>(w, "galerieTaille");
    auto* telechargement = enfant<QComboBox>(w, "galerieTelechargement");
    auto* zip = enfant<QCheckBox>(w, "galerieZip");
    auto* filigrane = enfant<QCheckBox>(w, "galerieFiligrane");
    auto* opacite = enfant<QSpinBox>(w, "galerieFiligraneOpacite");
    auto* position = enfant<QComboBox>(w, "galerieFiligranePosition");
    auto* tailleFiligrane = enfant<QSpinBox>(w, "galerieFiligraneTaille");
    auto* motDePasse = enfant<QCheckBox>(w, "galerieMotDePasse");
    EXPECT_EQ(preset->currentText(), QStringLiteral("Personnalisé"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Galerie web"));

    // Delivery first, so that protected proofs must change every value back.
    preset->setCurrentIndex(preset->findText(QStringLiteral("Livraison")));
    EXPECT_EQ(preset->currentText(), QStringLiteral("Livraison"));
    EXPECT_EQ(taille->currentData().toInt(), 2048);
    EXPECT_EQ(telechargement->currentText(), QStringLiteral("Pleine résolution"));
    EXPECT_TRUE(zip->isChecked());
    EXPECT_TRUE(zip->isEnabled());
    EXPECT_FALSE(filigrane->isChecked());
    EXPECT_FALSE(opacite->isEnabled());
    EXPECT_FALSE(motDePasse->isChecked());

    preset->setCurrentIndex(preset->findText(QStringLiteral("Épreuves protégées")));
    EXPECT_EQ(preset->currentText(), QStringLiteral("Épreuves protégées"));
    EXPECT_EQ(taille->currentData().toInt(), 1600);
    EXPECT_EQ(telechargement->currentText(), QStringLiteral("Désactivé"));
    EXPECT_FALSE(zip->isChecked());
    EXPECT_FALSE(zip->isEnabled());
    EXPECT_TRUE(filigrane->isChecked());
    EXPECT_TRUE(opacite->isEnabled());
    EXPECT_EQ(opacite->value(), 40);
    EXPECT_EQ(position->currentText(), QStringLiteral("En bas à droite"));
    EXPECT_EQ(tailleFiligrane->value(), 22);
    EXPECT_TRUE(motDePasse->isChecked());
    EXPECT_TRUE(enfant<QLineEdit>(w, "galerieAccesMotDePasse")->isEnabled());

    // Each of these changes, made by hand, turns the preset to custom.
    const std::vector<std::function<void()>> changements = {
        [&] { opacite->setValue(41); },
        [&] { tailleFiligrane->setValue(23); },
        [&] { position->setCurrentIndex(0); },
        [&] { taille->setCurrentIndex(3); },
        [&] { filigrane->setChecked(false); },
        [&] { motDePasse->setChecked(false); },
        [&] { telechargement->setCurrentIndex(1); },
    };
    for (size_t i = 0; i < changements.size(); ++i) {
        preset->setCurrentIndex(preset->findText(QStringLiteral("Épreuves protégées")));
        ASSERT_EQ(preset->currentData().toInt(), 0) << i;
        changements[i]();
        EXPECT_EQ(preset->currentText(), QStringLiteral("Personnalisé")) << i;
    }
    // Choosing custom changes nothing.
    telechargement->setCurrentIndex(2);
    zip->setChecked(true);
    preset->setCurrentIndex(1);
    preset->setCurrentIndex(0);
    EXPECT_EQ(opacite->value(), 40);
}

TEST_F(WizardFormTest, DriveDestinationTurnsThePasswordOffAndFillsTheLocalFolder) {
    ASSERT_TRUE(QDir(maison->path()).mkpath(QStringLiteral("Google Drive")));
    GalleryWizard w(12, nullptr, nullptr, -1);
    w.show();
    auto* preset = enfant<QComboBox>(w, "galeriePreset");
    auto* dest = enfant<QComboBox>(w, "galerieDestination");
    auto* motDePasse = enfant<QCheckBox>(w, "galerieMotDePasse");
    auto* local = enfant<QLineEdit>(w, "galerieDossierLocal");
    auto* chemin = enfant<QLineEdit>(w, "galerieCheminServeur");
    preset->setCurrentIndex(1);
    ASSERT_TRUE(motDePasse->isChecked());
    EXPECT_TRUE(chemin->isVisible());  // local folder with a password

    const int drive = dest->findText(QStringLiteral("Google Drive, Google Drive"));
    ASSERT_GE(drive, 0);
    dest->setCurrentIndex(drive);
    EXPECT_FALSE(motDePasse->isChecked());
    EXPECT_FALSE(motDePasse->isEnabled());
    EXPECT_EQ(motDePasse->toolTip(),
              QStringLiteral("Le mot de passe exige un serveur web. Sur Google Drive, réglez le partage depuis Drive."));
    EXPECT_EQ(local->text(), maison->path() + QStringLiteral("/Google Drive/Galeries Ardelune"));
    EXPECT_FALSE(local->isEnabled());
    EXPECT_FALSE(chemin->isVisible());
    EXPECT_EQ(preset->currentText(), QStringLiteral("Personnalisé"));

    // Applied with the drive chosen, the preset stays shown with the box off.
    preset->setCurrentIndex(1);
    EXPECT_EQ(preset->currentText(), QStringLiteral("Épreuves protégées"));
    EXPECT_FALSE(motDePasse->isChecked());

    dest->setCurrentIndex(0);
    EXPECT_TRUE(motDePasse->isEnabled());
    EXPECT_TRUE(motDePasse->toolTip().isEmpty());
    EXPECT_TRUE(local->isEnabled());
}

TEST_F(WizardFormTest, SettingsRoundTripAndDefaults) {
    {
        GalleryWizard w(3, nullptr, nullptr, -1);
        EXPECT_EQ(enfant<QLineEdit>(w, "galerieDossierLocal")->text(),
                  QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                      .filePath(QStringLiteral("Ardelune Galeries")));
        EXPECT_EQ(enfant<QComboBox>(w, "galerieTaille")->currentData().toInt(), 2048);
        EXPECT_EQ(enfant<QSpinBox>(w, "galerieFiligraneOpacite")->value(), 45);
        EXPECT_EQ(enfant<QSpinBox>(w, "galerieFiligraneTaille")->value(), 28);
        EXPECT_EQ(enfant<QComboBox>(w, "galerieFiligranePosition")->currentData().toInt(), 8);
        EXPECT_TRUE(enfant<QCheckBox>(w, "galerieBadge")->isChecked());
        EXPECT_TRUE(enfant<QCheckBox>(w, "galerieCommentaires")->isChecked());
        EXPECT_TRUE(enfant<QCheckBox>(w, "galerieEcarter")->isChecked());
        EXPECT_EQ(enfant<QLineEdit>(w, "galerieAccesUtilisateur")->text(), QStringLiteral("client"));

        enfant<QLineEdit>(w, "galerieStudio")->setText(QStringLiteral("Studio Lumière"));
        enfant<QLineEdit>(w, "galerieEmail")->setText(QStringLiteral("a@b.fr"));
        enfant<QLineEdit>(w, "galerieDossierLocal")->setText(QStringLiteral("/tmp/galeries"));
        enfant<QComboBox>(w, "galerieTaille")->setCurrentIndex(3);
        enfant<QCheckBox>(w, "galerieBadge")->setChecked(false);
        enfant<QLineEdit>(w, "galerieFiligraneTexte")->setText(QStringLiteral("© Lumière"));
        enfant<QSpinBox>(w, "galerieFiligraneOpacite")->setValue(12);
        enfant<QSpinBox>(w, "galerieFiligraneTaille")->setValue(61);
        enfant<QComboBox>(w, "galerieFiligranePosition")->setCurrentIndex(4);
        enfant<QCheckBox>(w, "galerieCommentaires")->setChecked(false);
        enfant<QCheckBox>(w, "galerieEcarter")->setChecked(false);
        enfant<QLineEdit>(w, "galerieTitre")->setText(QStringLiteral("Non retenu"));
        w.saveSettings();
    }
    QSettings s;
    EXPECT_EQ(s.value(QStringLiteral("gallery/largeEdge")).toInt(), 3200);
    EXPECT_EQ(s.value(QStringLiteral("gallery/wmPosition")).toInt(), 4);
    EXPECT_EQ(s.value(QStringLiteral("gallery/lastProfile")).toString(), QString());
    EXPECT_FALSE(s.contains(QStringLiteral("gallery/title")));
    GalleryWizard w(3, nullptr, nullptr, -1);
    EXPECT_EQ(enfant<QLineEdit>(w, "galerieStudio")->text(), QStringLiteral("Studio Lumière"));
    EXPECT_EQ(enfant<QLineEdit>(w, "galerieEmail")->text(), QStringLiteral("a@b.fr"));
    EXPECT_EQ(enfant<QLineEdit>(w, "galerieDossierLocal")->text(), QStringLiteral("/tmp/galeries"));
    EXPECT_EQ(enfant<QComboBox>(w, "galerieTaille")->currentData().toInt(), 3200);
    EXPECT_FALSE(enfant<QCheckBox>(w, "galerieBadge")->isChecked());
    EXPECT_EQ(enfant<QLineEdit>(w, "galerieFiligraneTexte")->text(), QStringLiteral("© Lumière"));
    EXPECT_EQ(enfant<QSpinBox>(w, "galerieFiligraneOpacite")->value(), 12);
    EXPECT_EQ(enfant<QSpinBox>(w, "galerieFiligraneTaille")->value(), 61);
    EXPECT_EQ(enfant<QComboBox>(w, "galerieFiligranePosition")->currentData().toInt(), 4);
    EXPECT_FALSE(enfant<QCheckBox>(w, "galerieCommentaires")->isChecked());
    EXPECT_FALSE(enfant<QCheckBox>(w, "galerieEcarter")->isChecked());
    EXPECT_TRUE(enfant<QLineEdit>(w, "galerieTitre")->text().isEmpty());

    // A stored size or position that matches no item keeps the default.
    s.setValue(QStringLiteral("gallery/largeEdge"), 1234);
    s.setValue(QStringLiteral("gallery/wmPosition"), 42);
    GalleryWizard v(3, nullptr, nullptr, -1);
    EXPECT_EQ(enfant<QComboBox>(v, "galerieTaille")->currentData().toInt(), 2048);
    EXPECT_EQ(enfant<QComboBox>(v, "galerieFiligranePosition")->currentData().toInt(), 8);
}

TEST_F(WizardFormTest, OpensWithinItsBudget) {
    QElapsedTimer t;
    t.start();
    GalleryWizard w(12, nullptr, nullptr, -1);
    w.show();
    const qint64 ms = t.elapsed();
    std::printf("wizard opened in %lld ms\n", static_cast<long long>(ms));
    EXPECT_LE(ms, 200);
}

}  // namespace

namespace {

// Fills the next list dialog from the event loop its exec runs.
void repondreListe(const QString& titre, const QString& nom, int quota, bool* vu) {
    auto* sonde = new QTimer;
    const QDeadlineTimer limite(10000);
    sonde->setInterval(5);
    QObject::connect(sonde, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if (limite.hasExpired()) {
            if (w) static_cast<QDialog*>(w)->reject();
            sonde->deleteLater();
            sonde->stop();
            return;
        }
        if (!w || w->windowTitle() != titre) return;
        sonde->stop();
        sonde->deleteLater();
        *vu = true;
        if (auto* m = qobject_cast<QMessageBox*>(w)) return m->accept();
        w->findChild<QLineEdit*>(QStringLiteral("listeNom"))->setText(nom);
        w->findChild<QSpinBox*>(QStringLiteral("listeQuota"))->setValue(quota);
        static_cast<QDialog*>(w)->accept();
    });
    sonde->start();
}

TEST_F(WizardFormTest, ClientListsAreEditedInPlaceAndReadInOrder) {
    GalleryWizard w(12, nullptr, nullptr, -1);
    w.show();
    auto* listes = enfant<QListWidget>(w, "galerieListes");
    auto* aide = enfant<QLabel>(w, "galerieListesAide");
    auto* modifier = enfant<QPushButton>(w, "galerieListeModifier");
    EXPECT_FALSE(listes->isVisible());
    EXPECT_TRUE(aide->isVisible());
    EXPECT_EQ(aide->text(), QStringLiteral("Aucune liste\u00a0: le client fait une sélection unique, sans quota."));
    EXPECT_FALSE(modifier->isEnabled());

    struct Cas {
        QString nom;
        int quota;
        QString texte;
    } cas[] = {{QStringLiteral("  Album  "), 40, QStringLiteral("Album, 40 photos")},
               {QStringLiteral("Tirages"), 0, QStringLiteral("Tirages, sans quota")}};
    for (const Cas& c : cas) {
        bool vu = false;
        repondreListe(QStringLiteral("Nouvelle liste"), c.nom, c.quota, &vu);
        w.editSelectionList(true);
        ASSERT_TRUE(vu);
        EXPECT_EQ(listes->currentItem()->text(), c.texte);
    }
    EXPECT_TRUE(listes->isVisible());
    EXPECT_FALSE(aide->isVisible());
    EXPECT_TRUE(modifier->isEnabled());

    // A nameless list is refused and changes nothing.
    bool vu = false;
    bool avertie = false;
    repondreListe(QStringLiteral("Modifier la liste"), QStringLiteral("   "), 3, &vu);
    repondreListe(QStringLiteral("Liste"), QString(), 0, &avertie);
    w.editSelectionList(false);
    ASSERT_TRUE(vu);
    ASSERT_TRUE(avertie);
    EXPECT_EQ(listes->count(), 2);
    EXPECT_EQ(listes->item(1)->text(), QStringLiteral("Tirages, sans quota"));

    const QList<gallery::SelectionList> lues = w.selectionListsFromUi();
    ASSERT_EQ(lues.size(), 2);
    EXPECT_EQ(lues.at(0).name, QStringLiteral("Album"));
    EXPECT_EQ(lues.at(0).quota, 40);
    EXPECT_EQ(lues.at(1).name, QStringLiteral("Tirages"));
    EXPECT_EQ(lues.at(1).quota, 0);

    listes->setCurrentRow(0);
    w.removeSelectionList();
    w.removeSelectionList();
    EXPECT_EQ(listes->count(), 0);
    EXPECT_FALSE(listes->isVisible());
    EXPECT_TRUE(aide->isVisible());
    EXPECT_TRUE(w.selectionListsFromUi().isEmpty());
}

}  // namespace
